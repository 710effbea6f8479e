// The in-conference control's handlers fed its registered names (through the
// call, which passes them on) and its poll timer, with bodies built from the
// input: byte 0 picks the name (149 and above: the poll timer), then each
// body is a type byte, a length byte and that many bytes of the message.
// Without a bus or data share posts go nowhere and reads fail.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_call.h"
#include "mtcall.h"
#include "mtconfctrl.h"
#include "mtdss/mtdss.h"
#include "mtmsg/mtmsg.h"
#include "nex/nex.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"

namespace {

std::unique_ptr<google::protobuf::Message> NewBody(uint8_t byType) {
  switch (byType % 20) {
    case 0: return std::make_unique<mt::TMtId>();
    case 1: return std::make_unique<mt::TBOOL32>();
    case 2: return std::make_unique<mt::TU32>();
    case 3: return std::make_unique<mt::TU16>();
    case 4: return std::make_unique<mt::TRpMtInfo>();
    case 5: return std::make_unique<mt::TMtInfo>();
    case 6: return std::make_unique<mt::TRpMtId>();
    case 7: return std::make_unique<mt::TMtPollInfo>();
    case 8: return std::make_unique<mt::TViewTerParam>();
    case 9: return std::make_unique<mt::TTerStatus>();
    case 10: return std::make_unique<mt::TMtVmpParam>();
    case 11: return std::make_unique<mt::TMtMixParam>();
    case 12: return std::make_unique<mt::TMtConfInfo>();
    case 13: return std::make_unique<mt::TMtSimpConfInfo>();
    case 14: return std::make_unique<mt::TShortMsg>();
    case 15: return std::make_unique<mt::TBytes>();
    case 16: return std::make_unique<mt::TString>();
    case 17: return std::make_unique<mt::TRpVideoInfo>();
    case 18: return std::make_unique<mt::TRpMtVideoAlias>();
    default: return std::make_unique<mt::TMtAddr>();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  CMtCall* pcCall = mtconffuzz::FuzzCall();
  static const std::vector<std::string> s_vecNames = CMtConfCtrl::Names();
  CMtMsg cMsg;
  const auto vecBodies = mtconffuzz::ReadBodies(data, size, 6, NewBody, &cMsg);
  if (data[0] < s_vecNames.size()) {
    cMsg.SetMsgId(s_vecNames[data[0]]);
    pcCall->HandleMsg(&cMsg, 0, 0);
  } else {
    CMessage cEvent{};
    cEvent.event = EV_MTCONF_POLL_TIMER;
    pcCall->HandleNexEvent(&cEvent);
  }
  return 0;
}
