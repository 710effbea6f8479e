// Helpers of the modules' tests: the API core's platform with a stand-in of
// "dispatch" (app 106) that catches every post, delivery of answers straight
// to a session's instance of "mtapi5.0", and hand-built reply bodies.
#ifndef MTMEETINGMGRAPI_TESTS_MOD_TEST_UTIL_H
#define MTMEETINGMGRAPI_TESTS_MOD_TEST_UTIL_H

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <memory>
#include <string>
#include <vector>

#include "api_test_util.h"
#include "mtbaseapi/mtapimsgins.h"
#include "mtmeetingmgrapi/mtmodframe.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace modtest {

using apitest::Event;
using apitest::Got;
using apitest::Msg;
using apitest::Observer;
using apitest::Peer;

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

// The first name of a subscription list, and its length.
inline bool IsSubscriptionOf(const Got& g, const char* pchFirst, int* pnNames = nullptr) {
  const auto* list = g.Body<mt::TSubsMsgID>();
  if (g.name != "Ev_MT_Subscribe_Cmd" || list == nullptr || list->msgid_size() == 0) return false;
  if (pnNames != nullptr) *pnNames = list->msgid_size();
  return list->msgid(0) == pchFirst;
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
    default: return {0, 0};
  }
}

// Drives every row of a common kind with well-formed, missing and mistyped
// bodies and, where it tests for success, a failure without its payload;
// events(r) hands the reply to the object and gives the events it raised.
// The number of rows driven (special rows are left to their own tests).
template <class F>
u32 CheckEveryRow(const CMtModReplyTable& t, F&& Events) {
  u32 dwRows = 0;
  for (u32 i = 0; i < t.Num(); i++) {
    const TMtModReplyRow& row = t.Rows()[i];
    if (row.byKind == emMtModRpSpecial) continue;
    dwRows++;
    SCOPED_TRACE(row.pchMsg);
    // Well formed: one event of the row's id with its lengths.
    Reply good(row.pchMsg);
    WellFormed(row, good);
    std::vector<Event> ev = Events(good);
    EXPECT_EQ(1u, ev.size());
    if (ev.size() != 1) continue;
    EXPECT_EQ(row.dwEvent, ev[0].id);
    EXPECT_EQ(1u, ev[0].session);
    const TWant want = Lengths(row);
    EXPECT_EQ(want.dwLen1, ev[0].len1);
    EXPECT_EQ(want.dwLen2, ev[0].len2);
    EXPECT_EQ(want.dwLen1 == 0, ev[0].null1);
    EXPECT_EQ(want.dwLen2 == 0, ev[0].null2);
    if (row.byKind == emMtModRpEnd) {
      // An end marker delivers nothing, whatever it carries.
      Reply carrying(row.pchMsg);
      carrying.Add(Err(1000)).Add(U32(1));
      ev = Events(carrying);
      EXPECT_EQ(1u, ev.size());
      if (ev.size() == 1) {
        EXPECT_TRUE(ev[0].null1 && ev[0].null2 && ev[0].len1 == 0 && ev[0].len2 == 0);
      }
      continue;
    }
    // Missing: without its last body nothing is delivered.
    Reply missing(row.pchMsg);
    for (u32 b = 0; b + 1 < good.Msg().GetBodyNum(); b++) missing.Add(*good.Msg().GetBody(b));
    EXPECT_TRUE(Events(missing).empty());
    // Mistyped: body 0 of another type counts as missing.
    Reply mistyped(row.pchMsg);
    mistyped.Add(mt::TS32());
    for (u32 b = 1; b < good.Msg().GetBodyNum(); b++) mistyped.Add(*good.Msg().GetBody(b));
    EXPECT_TRUE(Events(mistyped).empty());
    // A reply that reads body 1 on success delivers a failure without it.
    const bool bTested = row.byKind == emMtModRpEV || row.byKind == emMtModRpPK || row.byKind == emMtModRpET ||
                         row.byKind == emMtModRpER || row.byKind == emMtModRpPR || row.byKind == emMtModRpET32;
    if (bTested) {
      Reply failed(row.pchMsg);
      failed.Add(Err(1001, {9}));
      ev = Events(failed);
      EXPECT_EQ(1u, ev.size());
      if (ev.size() != 1) continue;
      EXPECT_EQ(1001u, ev[0].As1<TRestErrorInfo_Api>().dwErrorId);
      EXPECT_EQ(want.dwLen2 == 4 && row.byKind == emMtModRpET ? 1u : want.dwLen2, ev[0].len2);
      if (row.byKind == emMtModRpER || row.byKind == emMtModRpPR) {
        std::string zero(ev[0].len2, '\0');
        if ((row.wFlags & emMtModFlagOpenMode) != 0) {
          MtModPresetOpenMode(row.ptRec->pchRecord, reinterpret_cast<u8*>(&zero[0]));
        }
        EXPECT_EQ(zero, ev[0].data2);
      }
      if (row.byKind == emMtModRpEV || row.byKind == emMtModRpPK) {
        EXPECT_EQ((row.wFlags & emMtModFlagKeyParam) != 0 ? 9u : 0u, ev[0].As2<u32>());
      }
      if (row.byKind == emMtModRpP || row.byKind == emMtModRpPK || row.byKind == emMtModRpPR) {
        EXPECT_EQ(0u, ev[0].As1<TMgErrKeyPair_Api>().dwKey);
      }
    }
  }
  return dwRows;
}

// The platform, the API core initialised with the test observer, and app 106
// standing in for dispatch.
class ModuleTest : public apitest::PlatformTest {
 protected:
  bool WithDispatch() const override { return false; }
  void SetUp() override {
    apitest::PlatformTest::SetUp();
    if (HasFatalFailure()) return;
    dispatch_.reset(new Peer(106));
    Init();
  }
  void TearDown() override {
    for (CMtModuleFrame* pc : frames_)
      if (pc->IsCreated()) {
        EXPECT_EQ(0u, pc->Destroy());
      }
    if (VtxMt_IsBSInited()) {
      EXPECT_EQ(0u, VtxMt_BSUninitalize());
    }
    dispatch_.reset();
    apitest::PlatformTest::TearDown();
  }
  // The frames this test creates; destroyed before the API core goes.
  void Track(CMtModuleFrame& cFrame) { frames_.push_back(&cFrame); }
  Peer& dispatch() { return *dispatch_; }

  // Posts straight to the session's instance, as dispatch delivers, and
  // returns once the application has handled it.
  void Deliver(CMtMsg& cMsg, u16 wSession = 1) {
    std::string strBuf;
    ASSERT_TRUE(cMsg.EncodeToString(strBuf));
    const u32 dwBefore = MtApiAppHandledCount();
    ASSERT_EQ(0u, NexPost(MAKEIID(MT_API_APPID, wSession), EV_MT_MSG, strBuf.data(), static_cast<u16>(strBuf.size()),
                          0, MAKEIID(106, 1), 0));
    ASSERT_TRUE(apitest::Eventually([&] { return MtApiAppHandledCount() > dwBefore; }));
  }
  void Deliver(Msg& m, u16 wSession = 1) { Deliver(*m, wSession); }

  // What reached the stand-in of dispatch from posts made before.
  std::vector<Got> Caught(const std::string& strName) {
    dispatch().Settle();
    return dispatch().Named(strName);
  }

  // The source address of the last message of the name the stand-in saw.
  u32 SourceOf(const std::string& strName) {
    dispatch().Settle();
    u32 dwSrc = 0;
    for (const disptest::Got& g : dispatch().Raw()) {
      if (g.name == strName) dwSrc = g.srcIid;
    }
    return dwSrc;
  }

  std::unique_ptr<Peer> dispatch_;
  std::vector<CMtModuleFrame*> frames_;
};

}  // namespace modtest

#endif  // MTMEETINGMGRAPI_TESTS_MOD_TEST_UTIL_H
