// The call object's handlers fed its registered names and timer events with
// bodies built from the input: byte 0 picks the name (or an event), then
// each body is a type byte, a length byte and that many bytes of the
// message. The object runs without a bus or data share: posts go nowhere,
// reads fail and leave the defaults.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "mtcall.h"
#include "mtdss/mtdss.h"
#include "mtmsg/mtmsg.h"
#include "nex/nex.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"

namespace {

std::unique_ptr<google::protobuf::Message> NewBody(uint8_t byType) {
  switch (byType % 14) {
    case 0: return std::make_unique<mt::TU32>();
    case 1: return std::make_unique<mt::TBOOL32>();
    case 2: return std::make_unique<mt::TString>();
    case 3: return std::make_unique<mt::TMtCallParam>();
    case 4: return std::make_unique<mt::TMtJoinConfParam>();
    case 5: return std::make_unique<mt::TMtCreateConfParam>();
    case 6: return std::make_unique<mt::TQenJoinConf>();
    case 7: return std::make_unique<mt::TJoinQenConfParam>();
    case 8: return std::make_unique<mt::TU16>();
    case 9: return std::make_unique<mt::TMtCap>();
    case 10: return std::make_unique<mt::TMtRpRes>();
    case 11: return std::make_unique<mt::TS32>();
    case 12: return std::make_unique<mt::TRpQenUserDetail>();
    default: return std::make_unique<mt::TQenConfWillEndInfo>();
  }
}

CMtCall* Call() {
  static CMtCall* s_pcCall = [] {
    TNexInitParam p;
    NexInitParamSetDefault(&p);
    NexInitEx(&p);
    InitMtMsgLib();
    MtDssSetDisabled(1);
    CMtCall* pc = CMtCall::GetInstance(nullptr);
    pc->InitCall();
    return pc;
  }();
  return s_pcCall;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  CMtCall* pcCall = Call();
  std::vector<std::unique_ptr<google::protobuf::Message>> vecBodies;
  CMtMsg cMsg;
  size_t i = 1;
  while (i + 2 <= size && vecBodies.size() < 6) {
    std::unique_ptr<google::protobuf::Message> pBody = NewBody(data[i]);
    const size_t n = std::min<size_t>(data[i + 1], size - i - 2);
    pBody->ParseFromArray(data + i + 2, static_cast<int>(n));
    cMsg.AddBody(pBody.get());
    vecBodies.push_back(std::move(pBody));
    i += 2 + n;
  }
  const uint8_t byPick = data[0];
  if (byPick < MT_CALL_NAME_NUM * 6) {
    cMsg.SetMsgId(CMtCall::Names()[byPick % MT_CALL_NAME_NUM]);
    pcCall->HandleMsg(&cMsg, 0, 0);
  } else {
    static const u16 kEvents[] = {EV_MTCALL_AUTOCALL_TIMER, EV_MTCALL_CREATE_TIMER, EV_MTCALL_JOIN_TIMER,
                                  EV_MTCALL_WAIT_MCC_TIMER, EV_MTCALL_QEN_JOIN_TIMER, 29999};
    CMessage cEvent{};
    cEvent.event = kEvents[byPick % 6];
    pcCall->HandleNexEvent(&cEvent);
  }
  return 0;
}
