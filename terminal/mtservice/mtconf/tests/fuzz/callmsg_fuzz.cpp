// The call object's handlers fed its registered names and timer events with
// bodies built from the input: byte 0 picks the name (or an event), then
// each body is a type byte, a length byte and that many bytes of the
// message. The object runs without a bus or data share: posts go nowhere,
// reads fail and leave the defaults.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_call.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  CMtCall* pcCall = mtconffuzz::FuzzCall();
  CMtMsg cMsg;
  const auto vecBodies = mtconffuzz::ReadBodies(data, size, 6, NewBody, &cMsg);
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
