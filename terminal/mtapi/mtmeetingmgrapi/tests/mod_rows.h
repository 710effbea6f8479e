// Hand-built reply bodies of the modules' tests and benchmark, without the
// test framework: the result record, values, texts, messages by type name,
// a reply that owns its bodies, and the well-formed bodies of a reply row
// with the data lengths its event has.
#ifndef MTMEETINGMGRAPI_TESTS_MOD_ROWS_H
#define MTMEETINGMGRAPI_TESTS_MOD_ROWS_H

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <memory>
#include <string>
#include <vector>

#include "mtmeetingmgrapi/mtmodframe.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structrest.pb.h"

namespace modtest {

inline mt::TRestErrorInfo Err(u32 dwId, std::vector<u32> vecParams = {}, const std::string& strText = "why") {
  mt::TRestErrorInfo t;
  t.set_errorid(dwId);
  t.set_errorinfo(strText);
  t.set_apitype(mt::emPlatformAPI);
  for (u32 dw : vecParams) t.add_params(dw);
  return t;
}
inline mt::TU32 U32(u32 dw) {
  mt::TU32 t;
  t.set_value(dw);
  return t;
}
inline mt::TBOOL32 Bool(bool b) {
  mt::TBOOL32 t;
  t.set_value(b);
  return t;
}
inline mt::TString Text(const std::string& s) {
  mt::TString t;
  t.set_value(s);
  return t;
}

namespace pb = google::protobuf;

inline std::unique_ptr<pb::Message> NewOf(const std::string& strType) {
  const pb::Descriptor* pt = pb::DescriptorPool::generated_pool()->FindMessageTypeByName(strType);
  if (pt == nullptr) return nullptr;
  return std::unique_ptr<pb::Message>(pb::MessageFactory::generated_factory()->GetPrototype(pt)->New());
}

// A reply that owns copies of its bodies.
class Reply {
 public:
  explicit Reply(const std::string& strName) { m_cMsg.SetMsgId(strName); }
  Reply& Add(const pb::Message& tBody) {
    m_vecBodies.emplace_back(tBody.New());
    m_vecBodies.back()->CopyFrom(tBody);
    m_cMsg.AddBody(m_vecBodies.back().get());
    return *this;
  }
  CMtMsg& Msg() { return m_cMsg; }

 private:
  std::vector<std::unique_ptr<pb::Message>> m_vecBodies;
  CMtMsg m_cMsg;
};

// What a row gives for well-formed bodies: the data lengths by kind.
struct TWant {
  u32 dwLen1, dwLen2;
};

// The bodies a row of a common kind reads, well formed (error id 1000).
inline void WellFormed(const TMtModReplyRow& t, Reply& r) {
  const bool bBool = (t.wFlags & emMtModFlagValBool) != 0;
  auto Rec = [&]() { return NewOf(t.ptRec->pchMessage); };
  switch (t.byKind) {
    case emMtModRpE:
    case emMtModRpP: r.Add(Err(1000)); break;
    case emMtModRpEV:
    case emMtModRpPK:
      r.Add(Err(1000));
      if (bBool) r.Add(Bool(true)); else r.Add(U32(77));
      break;
    case emMtModRpET:
    case emMtModRpET32:
    case emMtModRpET32All: r.Add(Err(1000)).Add(Text("abc")); break;
    case emMtModRpER:
    case emMtModRpPR:
    case emMtModRpERAll:
    case emMtModRpPRAll: r.Add(Err(1000)).Add(*Rec()); break;
    case emMtModRpV: r.Add(U32(5)); break;
    case emMtModRpT:
    case emMtModRpT32: r.Add(Text("abc")); break;
    case emMtModRpR: r.Add(*Rec()); break;
    case emMtModRpVV:
      if ((t.wFlags & emMtModFlagValBool0) != 0) r.Add(Bool(true)); else r.Add(U32(3));
      r.Add(U32(4));
      break;
    case emMtModRpVR: r.Add(U32(3)).Add(*Rec()); break;
    case emMtModRpEV64: {
      mt::TU64 tVersion;
      tVersion.set_value(0x100000002ull);
      r.Add(Err(1000)).Add(tVersion);
      break;
    }
    default: break;
  }
}

inline TWant Lengths(const TMtModReplyRow& t) {
  const u32 e = sizeof(TRestErrorInfo_Api), p = sizeof(TMgErrKeyPair_Api);
  const u32 rec = t.ptRec != nullptr ? t.ptRec->dwSize : 0;
  switch (t.byKind) {
    case emMtModRpE: return {e, 0};
    case emMtModRpP: return {p, 0};
    case emMtModRpEV: return {e, 4};
    case emMtModRpPK: return {p, 4};
    case emMtModRpET: return {e, 4};
    case emMtModRpET32:
    case emMtModRpET32All: return {e, 33};
    case emMtModRpER:
    case emMtModRpERAll: return {e, rec};
    case emMtModRpPR:
    case emMtModRpPRAll: return {p, rec};
    case emMtModRpV: return {4, 0};
    case emMtModRpT: return {4, 0};
    case emMtModRpT32: return {33, 0};
    case emMtModRpR: return {rec, 0};
    case emMtModRpVV: return {4, 4};
    case emMtModRpVR: return {4, rec};
    case emMtModRpEV64: return {e, 8};
    default: return {0, 0};
  }
}

}  // namespace modtest

#endif  // MTMEETINGMGRAPI_TESTS_MOD_ROWS_H
