// The channel manager and its channels fed the names they take, through the
// call's road, with bodies built from the input: byte 0 picks the name (or
// a timer event), then each body is a type byte, a length byte and that many
// bytes of the message. One channel of each type exists; the objects run
// without a bus or data share: posts go nowhere, reads fail.
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "fuzz_call.h"
#include "mtcall.h"
#include "mtchanmgr.h"
#include "mtdss/mtdss.h"
#include "mtmsg/mtmsg.h"
#include "nex/nex.h"
#include "structbase.pb.h"
#include "structconf.pb.h"
#include "structmp.pb.h"

namespace {

const char* const kNames[] = {
    "Ev_Mtpa_ChanConnected_Ntf", "Ev_Mtpa_ChanDisConnected_Ntf", "Ev_Mtpa_FlowControl_Ntf",
    "Ev_Mtpa_ChanRecvState_Ntf", "Ev_MT_BLL_Conf_RemoteLoop_Cmd", "Ev_Mtpa_RemoteLoop_Ntf",
    "Ev_Mtpa_ConfSetChanRcvAddr_Cmd", "Ev_Mtpa_ConfSetChanSndAddr_Cmd", "Ev_Mtpa_SetNatTraversal_Cmd",
    "Ev_MT_BLL_Conf_GetDualStreamSender_Req", "Ev_MT_BLL_Conf_AssSndSream_Status_Req",
    "Ev_MT_BLL_Conf_AssRcvSream_Status_Req", "Ev_Mtpa_DualStreamSender_Ntf", "Ev_Mtpa_McAdjustRes_Ntf",
    "Ev_Mtpa_McAdjustFps_Ntf", "Ev_Mtpa_McReqTerSendAss_Cmd", "Ev_MT_BLL_Conf_MainVideoOff_Cmd",
    "Ev_MT_CodecBweStatus_Ntf", "Ev_MT_BLL_Conf_FeccCameraAutoFocus_Cmd", "Ev_MT_BLL_Conf_FeccCameraSelect_Cmd",
    "Ev_MT_BLL_Conf_FeccCameraFocus_Cmd", "Ev_MT_BLL_Conf_FeccCameraZoom_Cmd", "Ev_MT_BLL_Conf_FeccCameraBright_Cmd",
    "Ev_MT_BLL_Conf_FeccCameraPreset_Cmd", "Ev_MT_BLL_Conf_FeccCameraPantilt_Cmd",
    "Ev_MT_BLL_Conf_FeccVideoSourceSel_Cmd", "Ev_Mtpa_FeccMsg_Ntf", "Ev_Mtpa_PrimoVideoOff_Ntf",
    "Ev_Rtc_SendAssState_Ntf", "Ev_Rtc_RecvAssState_Ntf", "Ev_Mtpa_SomethingElse_Ntf",
    "Ev_MT_BLL_Conf_MtRePortPCEncStatis_Cmd", "Ev_MT_BLL_Conf_PcAssStream_Cmd", "Ev_MT_BLL_Conf_VideoAssStream_Cmd",
    "Ev_MT_BLL_Conf_ChanActive_Cmd", "Ev_MT_CodecNeedKeyFrame_Ntf", "Ev_Mtpa_IFrame_Request_Ntf"};
constexpr size_t kNameNum = std::size(kNames);

std::unique_ptr<google::protobuf::Message> NewBody(uint8_t byType) {
  switch (byType % 12) {
    case 0: return std::make_unique<mt::TMtConfHandle>();
    case 1: return std::make_unique<mt::TMtChanAddr>();
    case 2: return std::make_unique<mt::TMtAVChanParam>();
    case 3: return std::make_unique<mt::TU16>();
    case 4: return std::make_unique<mt::TU32>();
    case 5: return std::make_unique<mt::TBOOL32>();
    case 6: return std::make_unique<mt::TS32>();
    case 7: return std::make_unique<mt::TNetAddr>();
    case 8: return std::make_unique<mt::TMtId>();
    case 9: return std::make_unique<mt::TU8>();
    case 10: return std::make_unique<mt::TCodecBweStatus>();
    default: return std::make_unique<mt::TString>();
  }
}

std::map<u32, u32> OneChannelOfEachType() {
  std::map<u32, u32> mapNum;
  for (u32 t = 0; t < 10; t++) mapNum[t] = 1;
  return mapNum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static CMtCall* const s_pcCall = mtconffuzz::FuzzCall(OneChannelOfEachType());
  CMtCall* pcCall = s_pcCall;
  CMtMsg cMsg;
  const auto vecBodies = mtconffuzz::ReadBodies(data, size, 8, NewBody, &cMsg);
  const uint8_t byPick = data[0];
  if (byPick < kNameNum * 6) {
    cMsg.SetMsgId(kNames[byPick % kNameNum]);
    pcCall->HandleMsg(&cMsg, 0, 0);
  } else {
    static const u16 kEvents[] = {EV_MTCHAN_PRIMVIDOFF_TIMER, EV_MTCHAN_BWE_TIMER, 29446, 29455};
    CMessage cEvent{};
    cEvent.event = kEvents[byPick % 4];
    pcCall->HandleNexEvent(&cEvent);
  }
  return 0;
}
