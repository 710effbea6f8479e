// The handlers of the organisation directory, the local address book, the
// call records and the five diagnosis members, fed their registered names:
// the first two bytes pick a name, the third how many bodies (0 to 4), one
// byte per body its type (the row's record type, a single value, a text or
// a result record); the rest is parsed as every body. The observer reads
// every byte it is told, so a length past the data shows.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mtcminner.h"
#include "mtdiaginner.h"
#include "mtmsg/mtmsg.h"

namespace {

u32 Observe(u32, const void* p1, const void* p2, u32 l1, u32 l2, u32) {
  volatile u8 bySum = 0;
  for (u32 i = 0; p1 != nullptr && i < l1; i++) bySum = bySum + static_cast<const u8*>(p1)[i];
  for (u32 i = 0; p2 != nullptr && i < l2; i++) bySum = bySum + static_cast<const u8*>(p2)[i];
  return 0;
}

struct TTarget {
  IMtApiIF* pcObj;
  const TMtModReplyRow* ptRow;
};

const std::vector<TTarget>& Targets() {
  static const std::vector<TTarget>* s_pvec = [] {
    InitMtMsgLib();
    auto* pvec = new std::vector<TTarget>;
    const struct {
      IMtApiIF* (*pfNew)();
      const CMtModReplyTable& (*pfRows)();
    } kMembers[] = {
        {&MtCmNewOrganization, &MtCmOrganizationReplies}, {&MtCmNewLocalContact, &MtCmLocalContactReplies},
        {&MtCmNewCallRecord, &MtCmCallRecordReplies},     {&MtDiagNewCallInfo, &MtDiagCallInfoReplies},
        {&MtDiagNewDeviceInfo, &MtDiagDeviceInfoReplies}, {&MtDiagNewTerminalInfo, &MtDiagTerminalInfoReplies},
        {&MtDiagNewServerInfo, &MtDiagServerInfoReplies}, {&MtDiagNewDetect, &MtDiagDetectReplies},
    };
    for (const auto& m : kMembers) {
      IMtApiIF* pcObj = m.pfNew();
      pcObj->AddRef();
      pcObj->Init(nullptr);
      pcObj->SetNotifyCallback(&Observe);
      const CMtModReplyTable& t = m.pfRows();
      for (u32 i = 0; i < t.Num(); i++) pvec->push_back({pcObj, &t.Rows()[i]});
    }
    return pvec;
  }();
  return *s_pvec;
}

const char* const kTypes[] = {"mt.TU32",          "mt.TS32",          "mt.TBOOL32", "mt.TString",
                              "mt.TRestErrorInfo", "mt.TMTRecordErrInfo", "mt.TU64"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const std::vector<TTarget>& vec = Targets();
  const TTarget& t = vec[(static_cast<size_t>(data[0]) << 8 | data[1]) % vec.size()];
  const u32 dwBodies = data[2] % 5;
  if (size < 3 + dwBodies) return 0;
  const uint8_t* pbyPayload = data + 3 + dwBodies;
  const int nPayload = static_cast<int>(size - 3 - dwBodies);
  CMtMsg cMsg;
  cMsg.SetMsgId(t.ptRow->pchMsg);
  std::vector<std::unique_ptr<google::protobuf::Message>> vecBodies;
  for (u32 i = 0; i < dwBodies; i++) {
    const u8 bySel = data[3 + i] % 8;
    const char* pchType = bySel < 7 ? kTypes[bySel] : (t.ptRow->ptRec != nullptr ? t.ptRow->ptRec->pchMessage : "mt.TU32");
    const google::protobuf::Descriptor* pcDesc =
        google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(pchType);
    if (pcDesc == nullptr) return 0;
    std::unique_ptr<google::protobuf::Message> pcBody(
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(pcDesc)->New());
    if (!pcBody->ParseFromArray(pbyPayload, nPayload)) return 0;
    cMsg.AddBody(pcBody.get());
    vecBodies.push_back(std::move(pcBody));
  }
  t.pcObj->HandleMsg(&cMsg, 0, 0);
  return 0;
}
