// Module 5: media processing.
#include "mtsrvmphandler.h"

#include "enum.pb.h"
#include "mtlog/mtlog.h"
#include "mtservice/mtservice.h"
#include "mtsrvinner.h"
#include "mtsrvpeerops.h"
#include "structbase.pb.h"

namespace {

const char kClass[] = "CMtServiceMpHandler";

CMtSrvSingleton<CMtServiceMpHandler>& Module() {
  static CMtSrvSingleton<CMtServiceMpHandler> s_cModule;
  return s_cModule;
}

bool IsEncoder(s32 nComp) { return nComp == mt::emVidMainEncoder || nComp == mt::emVidAssEncoder; }
bool IsDecoder(s32 nComp) { return nComp == mt::emVidMainDecoder || nComp == mt::emVidAssDecoder; }

}  // namespace

CMtServiceMpHandler::CMtServiceMpHandler(CAbstractIns*)
    : CMtSrvFwdModule(MtSrvFwdTable(emMtSrvModMp)) {}

CMtServiceMpHandler::~CMtServiceMpHandler() = default;

CMtServiceMpHandler* CMtServiceMpHandler::GetInstance() { return Module().Get(nullptr); }

CMtServiceAbstractHandler* MtSrvGetMpModule(CAbstractIns*) {
  return CMtServiceMpHandler::GetInstance();
}

void CMtServiceMpHandler::Destroy() { delete Module().Take(); }

u32 CMtServiceMpHandler::OnStep(const TMtSrvFwdRow& tRow, CMtMsg* pcMsg) {
  switch (tRow.byStep) {
    case emStepMpMute:
      return OnSwitchCmd(pcMsg, true);
    case emStepMpQuiet:
      return OnSwitchCmd(pcMsg, false);
    case emStepMpSetHwnd:
      return OnSetHWNDCmd(pcMsg);
    case emStepMpClearWindow:
      return OnClearWindowCmd(pcMsg);
    case emStepMpMobilLogo:
      MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnSetMobilAddLogoIntoStreamParamCmd]...\n", kClass);
      MtSrvFwdPost(Table(), tRow, pcMsg);
      return 1;
    default:
      MtSrvFwdPost(Table(), tRow, pcMsg);
      return 1;
  }
}

u32 CMtServiceMpHandler::OnCodecMuteCmd(CMtMsg* pcMsg, u32, u32) { return OnSwitchCmd(pcMsg, true); }

u32 CMtServiceMpHandler::OnCodecQuietCmd(CMtMsg* pcMsg, u32, u32) {
  return OnSwitchCmd(pcMsg, false);
}

u32 CMtServiceMpHandler::OnSwitchCmd(CMtMsg* pcMsg, bool bMute) {
  const char* pchName = bMute ? "OnCodecMuteCmd" : "OnCodecQuietCmd";
  mt::TBOOL32* ptOn = MtSrvBodyAs<mt::TBOOL32>(pcMsg, 0);
  if (ptOn == nullptr) {
    MtLogWarn(MT_SRV_LOG_TAG, "[%s::%s] payload 0 is no TBOOL32, ignored\n", kClass, pchName);
    return 0;
  }
  // The payload belongs to the received record, which outlives both posts.
  MtSrvPostFresh(bMute ? "Ev_MT_CodecMute_Cmd" : "Ev_MT_CodecQuiet_Cmd", {ptOn});
  MtSrvPostFresh(bMute ? "Ev_MT_BLL_CodecMute_Ntf" : "Ev_MT_BLL_CodecQuiet_Ntf", {ptOn});
  // Stored before the status goes out: the status reads the flag back.
  if (mtDscSetData(bMute ? MT_SRV_MP_MUTE_KEY : MT_SRV_MP_QUIET_KEY, ptOn) != 0) {
    MtLogWarn(MT_SRV_LOG_TAG, "[%s::%s] store of the flag failed\n", kClass, pchName);
  }
  const TMtSrvPeerOps tOps = MtSrvGetPeerOps();
  const u32 dwState = tOps.pfGetCallState != nullptr ? tOps.pfGetCallState() : 0;
  if (dwState == mt::emCallConnected || dwState == mt::emCallP2P || dwState == mt::emCallMCC) {
    if (tOps.pfSendStatusToPeer != nullptr) {
      tOps.pfSendStatusToPeer();
    } else if (!m_bNoStatusLogged) {
      m_bNoStatusLogged = true;
      MtLogWarn(MT_SRV_LOG_TAG, "[%s::%s] no conference control, status not sent to the peer\n",
                kClass, pchName);
    }
  }
  return 1;
}

u32 CMtServiceMpHandler::OnSetHWNDCmd(CMtMsg* pcMsg) {
  mt::TS32* ptComp = MtSrvBodyAs<mt::TS32>(pcMsg, 0);
  mt::TS32* ptIndex = MtSrvBodyAs<mt::TS32>(pcMsg, 1);
  mt::TS32* ptWnd = MtSrvBodyAs<mt::TS32>(pcMsg, 2);
  if (ptComp == nullptr || ptIndex == nullptr || ptWnd == nullptr) {
    MtLogWarn(MT_SRV_LOG_TAG, "[%s::OnSetHWNDCmd] payloads 0 to 2 are not three TS32, ignored\n",
              kClass);
    return 0;
  }
  if (IsEncoder(ptComp->value())) {
    MtSrvPostFresh("Ev_MT_CodecSetPreviewHWND_Cmd", {ptComp, ptIndex, ptWnd});
  } else if (IsDecoder(ptComp->value())) {
    MtSrvPostFresh("Ev_MT_CodecSetPlayHWND_Cmd", {ptComp, ptIndex, ptWnd});
  }
  MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnSetHWNDCmd] codectype=%d, codecid=%d, hwnd=%d", kClass,
            ptComp->value(), ptIndex->value(), ptWnd->value());
  return 1;
}

u32 CMtServiceMpHandler::OnClearWindowCmd(CMtMsg* pcMsg) {
  if (pcMsg->GetBody(0) == nullptr || pcMsg->GetBody(1) == nullptr) return 0;
  mt::TS32* ptComp = MtSrvBodyAs<mt::TS32>(pcMsg, 0);
  mt::TS32* ptIndex = MtSrvBodyAs<mt::TS32>(pcMsg, 1);
  if (ptComp == nullptr || ptIndex == nullptr) {
    MtLogWarn(MT_SRV_LOG_TAG, "[%s::OnClearWindowCmd] payloads 0 and 1 are not two TS32, ignored\n",
              kClass);
    return 0;
  }
  if (IsDecoder(ptComp->value())) {
    MtSrvPostFresh("Ev_MT_CodecClearWindow_Cmd", {ptComp, ptIndex});
  }
  MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnClearWindowCmd] codectype=%d, codecid=%d", kClass,
            ptComp->value(), ptIndex->value());
  return 1;
}
