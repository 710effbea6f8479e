// The video-conference module in the table of operations. Where the bridge's
// form of an entry differs from the module's, a small adapter passes the
// same arguments on.
#include "mtbrvcops.h"

#include <cstring>
#include <memory>

#include "bridge/mtbridgeops.h"
#include "mtvideoconfapi/mtvideoconfapi.h"

namespace {

template <class P, class F>
void Fill(P& pfSlot, F pfOp) {
  if (pfSlot == nullptr) pfSlot = pfOp;
}

u32 VcIsCreated() { return VtxMt_VCIsCreated() ? 1u : 0u; }

// Both capability sets have one layout (see TMtCapSet_Api).
u32 SetCallCap(const TMtCapSet_Api* ptSend, const TMtCapSet_Api* ptRecv, u32 dwValue, u32 dwSessionId) {
  return VtxMt_SetCallCap(ptSend, reinterpret_cast<const TMtRecvCap_Api*>(ptRecv), dwValue, dwSessionId);
}

// The bridge's create record carries the conference name; the module's call
// record takes it in its conference information. The record has no number,
// and the module calls with H.323 whatever it is given.
u32 SetupCreateConf(const TMtCreateConfParam_Api* ptConf, u32 dwSessionId) {
  if (ptConf == nullptr) return 1;
  std::unique_ptr<TMtCallParam_Api> ptCall(new TMtCallParam_Api());
  char(&achName)[sizeof ptCall->tConfBaseInfo.achConfName] = ptCall->tConfBaseInfo.achConfName;
  const size_t nLen = strnlen(ptConf->achConfName, sizeof ptConf->achConfName);
  const size_t nCopy = nLen < sizeof achName - 1 ? nLen : sizeof achName - 1;
  std::memcpy(achName, ptConf->achConfName, nCopy);
  achName[nCopy] = '\0';
  return VtxMt_SetupCreateConf(ptCall.get(), dwSessionId);
}

// The bridge reads the module's flags as 32-bit values.
template <u32 (*pfGet)(BOOL32*, u32)>
u32 GetFlag(u32* pdwOut, u32 dwSessionId) {
  if (pdwOut == nullptr) return 1;
  BOOL32 bValue = 0;
  const u32 dwRet = pfGet(&bValue, dwSessionId);
  if (dwRet == 0) *pdwOut = bValue != 0 ? 1u : 0u;
  return dwRet;
}

// The bridge carries the time as 32 bits; the module's field is 16.
u32 ProlongConfTimeCmd(u32 dwTime, u32 dwSessionId) {
  return VtxMt_ProlongConfTimeCmd(static_cast<u16>(dwTime > 0xFFFFu ? 0xFFFFu : dwTime), dwSessionId);
}

// At most the list's 32 values, whichever count is smaller.
u32 AdjustH264Res(const TMtBrH264ResList* ptRes, u32 dwNum, u32 dwSessionId) {
  if (ptRes == nullptr) return 1;
  u32 adwRes[32];
  u32 dwCount = dwNum < ptRes->byNum ? dwNum : ptRes->byNum;
  if (dwCount > 32) dwCount = 32;
  for (u32 i = 0; i < dwCount; i++) adwRes[i] = static_cast<u32>(ptRes->aemRes[i]);
  return VtxMt_AdjustH264Res(adwRes, dwCount, dwSessionId);
}

// The bridge hands a full composition record; the custom one takes its mode,
// style and members.
u32 StartCustomVMPCmd(const TMtVmpParam_Api* ptParam, u32 dwSessionId) {
  if (ptParam == nullptr) return 1;
  std::unique_ptr<TMtCustomVmpParam_Api> ptCustom(new TMtCustomVmpParam_Api());
  ptCustom->emVmpMode = ptParam->emVmpMode;
  ptCustom->emVmpStyle = ptParam->emVmpStyle;
  const u32 dwMax = sizeof ptCustom->atMtItem / sizeof ptCustom->atMtItem[0];
  ptCustom->dwMtItemNum = ptParam->dwMtItemNum < dwMax ? ptParam->dwMtItemNum : dwMax;
  for (u32 i = 0; i < ptCustom->dwMtItemNum; i++) ptCustom->atMtItem[i] = ptParam->atMtItem[i];
  return VtxMt_StartCustomVMPCmd(ptCustom.get(), dwSessionId);
}

void CopyText(char* pchDst, size_t nDst, const char* pchSrc, size_t nSrc) {
  const size_t nLen = strnlen(pchSrc, nSrc);
  const size_t nCopy = nLen < nDst - 1 ? nLen : nDst - 1;
  std::memcpy(pchDst, pchSrc, nCopy);
  pchDst[nCopy] = '\0';
}

// The module pages its name records, each at its list position; the bridge
// lists base records: name, number and the password flag carry over.
u32 GetConfList(u32 dwStart, TMtBrConfList* ptList, u32* pdwNum, u32 dwType, u32 dwSessionId) {
  if (ptList == nullptr || pdwNum == nullptr) return 1;
  u32 dwCount = *pdwNum > MT_BRIDGE_CONF_LIST_MAX ? MT_BRIDGE_CONF_LIST_MAX : *pdwNum;
  std::unique_ptr<TMtConfNameInfo_Api[]> ptNames(new TMtConfNameInfo_Api[MT_BRIDGE_CONF_LIST_MAX]());
  const u32 dwRet = VtxMt_GetConfList(dwStart, ptNames.get(), &dwCount, dwType, dwSessionId);
  if (dwRet != 0) return dwRet;
  for (u32 i = dwStart; i < dwStart + dwCount && i < MT_BRIDGE_CONF_LIST_MAX; i++) {
    TMtConfBaseInfo_Api& tOut = ptList->atConf[i];
    const TMtConfNameInfo_Api& tIn = ptNames[i];
    CopyText(tOut.achConfName, sizeof tOut.achConfName, tIn.achConfName, sizeof tIn.achConfName);
    CopyText(tOut.achConfNumber, sizeof tOut.achConfNumber, tIn.achConfE164, sizeof tIn.achConfE164);
    tOut.bNeedPwd = tIn.bIsNeedPwd;
  }
  *pdwNum = dwCount;
  return 0;
}

// The bridge carries the far-end com index unsigned; the module's is signed.
u32 FeccCameraFocusCmd(u32 dwIndex, BOOL32 bNear, u32 dwAction, const TMtId_Api* ptMt, u32 dwSessionId) {
  return VtxMt_FeccCameraFocusCmd(static_cast<s32>(dwIndex), bNear, dwAction, ptMt, dwSessionId);
}
u32 FeccCameraAutoFocusCmd(u32 dwIndex, const TMtId_Api* ptMt, u32 dwSessionId) {
  return VtxMt_FeccCameraAutoFocusCmd(static_cast<s32>(dwIndex), ptMt, dwSessionId);
}
u32 FeccCameraZoomCmd(u32 dwIndex, BOOL32 bIn, u32 dwAction, const TMtId_Api* ptMt, u32 dwSessionId) {
  return VtxMt_FeccCameraZoomCmd(static_cast<s32>(dwIndex), bIn, dwAction, ptMt, dwSessionId);
}
u32 FeccCameraBrightCmd(u32 dwIndex, BOOL32 bUp, u32 dwAction, const TMtId_Api* ptMt, u32 dwSessionId) {
  return VtxMt_FeccCameraBrightCmd(static_cast<s32>(dwIndex), bUp, dwAction, ptMt, dwSessionId);
}
u32 FeccCameraPantiltCmd(u32 dwIndex, u32 dwDirection, u32 dwAction, const TMtId_Api* ptMt, u32 dwSessionId) {
  return VtxMt_FeccCameraPantiltCmd(static_cast<s32>(dwIndex), dwDirection, dwAction, ptMt, dwSessionId);
}
u32 FeccVideoSourceSelCmd(u32 dwIndex, u8 bySource, const TMtId_Api* ptMt, u32 dwSessionId) {
  return VtxMt_FeccVideoSourceSelCmd(static_cast<s32>(dwIndex), bySource, ptMt, dwSessionId);
}

// The bridge carries these values as u32; the module's are narrower (the
// speed keeps its low 8 bits as a signed step).
u32 VrsGetFolderInfoCmd(u32 dwValue, u32 dwSessionId) {
  return VtxMt_VrsGetFolderInfoCmd(static_cast<s32>(dwValue), dwSessionId);
}
u32 VODChangeSpeedCmd(u32 dwVodId, u32 dwSpeed, u32 dwSessionId) {
  return VtxMt_VODChangeSpeedCmd(dwVodId, static_cast<s8>(dwSpeed & 0xFFu), dwSessionId);
}

// The bridge's address pair has the module's layout; copied field by field
// all the same.
TRtpRtcpPair_Api PairOf(const TMtBrRtpRtcpPair& t) {
  TRtpRtcpPair_Api tPair{};
  tPair.tRtpAddr = t.tRtpAddr;
  tPair.tRtcpAddr = t.tRtcpAddr;
  return tPair;
}
template <u32 (*pfOp)(s32, s32, const TRtpRtcpPair_Api*, u32)>
u32 WithPair(s32 nType, s32 nIndex, const TMtBrRtpRtcpPair* ptAddr, u32 dwSessionId) {
  if (ptAddr == nullptr) return pfOp(nType, nIndex, nullptr, dwSessionId);
  const TRtpRtcpPair_Api tPair = PairOf(*ptAddr);
  return pfOp(nType, nIndex, &tPair, dwSessionId);
}

// The bridge reads the flag as a BOOL32 cell.
u32 GetLostPackState(BOOL32* pbOut, u32 dwSessionId) {
  if (pbOut == nullptr) return 1;
  u32 dwValue = 0;
  const u32 dwRet = VtxMt_GetLostPackState(&dwValue, dwSessionId);
  if (dwRet == 0) *pbOut = dwValue != 0 ? 1 : 0;
  return dwRet;
}

}  // namespace

void MtBrInstallVcOps() {
  TMtBridgeOps t = MtBrGetOps();
#define MTBR_FILL(name) Fill(t.pf_##name, &name)
  Fill(t.pf_VtxMt_VCIsCreated, &VcIsCreated);
  MTBR_FILL(VtxMt_VCCreateInstance);
  MTBR_FILL(VtxMt_VCDestoryInstance);
  // Calls.
  MTBR_FILL(VtxMt_MakeCallCmd);
  MTBR_FILL(VtxMt_AcceptCmd);
  MTBR_FILL(VtxMt_RejectConfCmd);
  MTBR_FILL(VtxMt_HangupConfCmd);
  MTBR_FILL(VtxMt_CallLinkStateReq);
  Fill(t.pf_VtxMt_SetupCreateConf, &SetupCreateConf);
  Fill(t.pf_VtxMt_SetCallCap, &SetCallCap);
  // The conference signalling service.
  MTBR_FILL(VtxMt_JoinQenConfCmd);
  MTBR_FILL(VtxMt_LoginCsvCmd);
  MTBR_FILL(VtxMt_LogoutCsvCmd);
  MTBR_FILL(VtxMt_NotifyCsvConfState);
  // The in-conference control: requests, commands and getters.
  MTBR_FILL(VtxMt_GetConfListCmd);
  MTBR_FILL(VtxMt_JoinConfCmd);
  MTBR_FILL(VtxMt_CreateConfCmd);
  MTBR_FILL(VtxMt_GetConfDetailCmd);
  MTBR_FILL(VtxMt_GetConfListNumCmd);
  MTBR_FILL(VtxMt_GetOnLineTerListReq);
  MTBR_FILL(VtxMt_GetOffLineTerListReq);
  MTBR_FILL(VtxMt_GetConfInfoCmd);
  MTBR_FILL(VtxMt_SetConfPwdCmd);
  MTBR_FILL(VtxMt_DropConfTerCmd);
  MTBR_FILL(VtxMt_EndConfCmd);
  MTBR_FILL(VtxMt_InviteTerCmd);
  MTBR_FILL(VtxMt_CallOffLineTerCmd);
  MTBR_FILL(VtxMt_ModifyConfNameCmd);
  MTBR_FILL(VtxMt_ModifyConfTimeCmd);
  MTBR_FILL(VtxMt_ModifyConfPwdCmd);
  MTBR_FILL(VtxMt_SetStack);
  MTBR_FILL(VtxMt_MainVideoOff);
  MTBR_FILL(VtxMt_SetAssStreamSendModCmd);
  MTBR_FILL(VtxMt_ApplySpeakerCmd);
  MTBR_FILL(VtxMt_AccpetSpeakerCmd);
  MTBR_FILL(VtxMt_ChairSpecSpeakerCmd);
  MTBR_FILL(VtxMt_ChairWithDrawSpeakerCmd);
  MTBR_FILL(VtxMt_GetVideoSeeingReq);
  MTBR_FILL(VtxMt_ApplyChairmanCmd);
  MTBR_FILL(VtxMt_WithDrawChairmanCmd);
  MTBR_FILL(VtxMt_WhoIsChairCmd);
  MTBR_FILL(VtxMt_ChairSpecNewChairCmd);
  MTBR_FILL(VtxMt_CancelSeeTerCmd);
  MTBR_FILL(VtxMt_ApplyChimeCmd);
  MTBR_FILL(VtxMt_AcceptChimeCmd);
  MTBR_FILL(VtxMt_ChairSpecChimeCmd);
  MTBR_FILL(VtxMt_MtChairPollCmd);
  MTBR_FILL(VtxMt_GetSpecTerStatusCmd);
  MTBR_FILL(VtxMt_StartForceBroadcastCmd);
  MTBR_FILL(VtxMt_StopForceBroadcastCmd);
  MTBR_FILL(VtxMt_StartVacCmd);
  MTBR_FILL(VtxMt_StopVacCmd);
  MTBR_FILL(VtxMt_StartDiscussCmd);
  MTBR_FILL(VtxMt_StopDiscussCmd);
  MTBR_FILL(VtxMt_StartConfVMPCmd);
  MTBR_FILL(VtxMt_StopConfVMPCmd);
  MTBR_FILL(VtxMt_SetConfVMPParamCmd);
  MTBR_FILL(VtxMt_GetVMPParamCmd);
  MTBR_FILL(VtxMt_StopCustomVMPCmd);
  MTBR_FILL(VtxMt_SelectVmpCmd);
  MTBR_FILL(VtxMt_SetTerMuteCmd);
  MTBR_FILL(VtxMt_SetTerQuiteCmd);
  MTBR_FILL(VtxMt_SwitchBroadCastStyleCmd);
  MTBR_FILL(VtxMt_SendConfSmsCmd);
  MTBR_FILL(VtxMt_GetEncryptTypeReq);
  MTBR_FILL(VtxMt_SetSubMtList);
  MTBR_FILL(VtxMt_RtcPlayCmd);
  MTBR_FILL(VtxMt_GetChimeInState);
  MTBR_FILL(VtxMt_GetSelectVmpState);
  MTBR_FILL(VtxMt_GetTotalRoomNum);
  MTBR_FILL(VtxMt_GetUsedRoomNum);
  MTBR_FILL(VtxMt_GetConfRemainTime);
  MTBR_FILL(VtxMt_GetAssSndStreamStatus);
  MTBR_FILL(VtxMt_GetAssRcvStreamStatus);
  Fill(t.pf_VtxMt_IsInP2PConf, &GetFlag<&VtxMt_IsInP2PConf>);
  Fill(t.pf_VtxMt_IsInMulConf, &GetFlag<&VtxMt_IsInMulConf>);
  Fill(t.pf_VtxMt_IsInConf, &GetFlag<&VtxMt_IsInConf>);
  Fill(t.pf_VtxMt_IsCalling, &GetFlag<&VtxMt_IsCalling>);
  Fill(t.pf_VtxMt_GetEncryptState, &GetFlag<&VtxMt_GetEncryptState>);
  Fill(t.pf_VtxMt_GetVMPState, &GetFlag<&VtxMt_GetVMPState>);
  Fill(t.pf_VtxMt_GetVacState, &GetFlag<&VtxMt_GetVacState>);
  Fill(t.pf_VtxMt_GetDiscussState, &GetFlag<&VtxMt_GetDiscussState>);
  MTBR_FILL(VtxMt_StackOnOff);
  Fill(t.pf_VtxMt_ProlongConfTimeCmd, &ProlongConfTimeCmd);
  Fill(t.pf_VtxMt_AdjustH264Res, &AdjustH264Res);
  Fill(t.pf_VtxMt_StartCustomVMPCmd, &StartCustomVMPCmd);
  Fill(t.pf_VtxMt_GetConfList, &GetConfList);
  // The camera object.
  MTBR_FILL(VtxMt_CameraPresetReq);
  MTBR_FILL(VtxMt_CameraPantiltCmd);
  MTBR_FILL(VtxMt_CameraFocusCmd);
  MTBR_FILL(VtxMt_CameraAutoFocusCmd);
  MTBR_FILL(VtxMt_CameraZoomCmd);
  MTBR_FILL(VtxMt_CameraBrightCmd);
  MTBR_FILL(VtxMt_CameraBackLightCmd);
  MTBR_FILL(VtxMt_CameraUpgradeCmd);
  MTBR_FILL(VtxMt_CameraVersionReq);
  Fill(t.pf_VtxMt_FeccCameraFocusCmd, &FeccCameraFocusCmd);
  Fill(t.pf_VtxMt_FeccCameraAutoFocusCmd, &FeccCameraAutoFocusCmd);
  Fill(t.pf_VtxMt_FeccCameraZoomCmd, &FeccCameraZoomCmd);
  Fill(t.pf_VtxMt_FeccCameraBrightCmd, &FeccCameraBrightCmd);
  MTBR_FILL(VtxMt_FeccCameraPresetCmd);
  Fill(t.pf_VtxMt_FeccCameraPantiltCmd, &FeccCameraPantiltCmd);
  Fill(t.pf_VtxMt_FeccVideoSourceSelCmd, &FeccVideoSourceSelCmd);
  MTBR_FILL(VtxMt_SetCameraSite);
  MTBR_FILL(VtxMt_GetCameraSite);
  MTBR_FILL(VtxMt_QueryCameraPresetPicReq);
  MTBR_FILL(VtxMt_GetCameraTypeCapsetReq);
  MTBR_FILL(VtxMt_GetCameraTypeCapset);
  // The monitor object.
  MTBR_FILL(VtxMt_VideoAssStreamCmd);
  MTBR_FILL(VtxMt_StreamMediaStartCmd);
  MTBR_FILL(VtxMt_StreamMediaStopCmd);
  Fill(t.pf_VtxMt_MonitorStartCmd, &WithPair<&VtxMt_MonitorStartCmd>);
  Fill(t.pf_VtxMt_MonitorStopCmd, &WithPair<&VtxMt_MonitorStopCmd>);
  Fill(t.pf_VtxMt_RecordStartCmd, &WithPair<&VtxMt_RecordStartCmd>);
  Fill(t.pf_VtxMt_RecordStopCmd, &WithPair<&VtxMt_RecordStopCmd>);
  MTBR_FILL(VtxMt_GetMonitorParamCmd);
  MTBR_FILL(VtxMt_SendFastUpdateCmd);
  Fill(t.pf_VtxMt_GetLostPackState, &GetLostPackState);
  // The audio object.
  MTBR_FILL(VtxMt_Quiet_Cmd);
  MTBR_FILL(VtxMt_Mute_Cmd);
  MTBR_FILL(VtxMt_GetMuteState);
  MTBR_FILL(VtxMt_GetQuietState);
  MTBR_FILL(VtxMt_AudioEnc_Cmd);
  // The video-on-demand object.
  MTBR_FILL(VtxMt_VrsLoginCmd);
  Fill(t.pf_VtxMt_VrsGetFolderInfoCmd, &VrsGetFolderInfoCmd);
  MTBR_FILL(VtxMt_VrsGetPrgsInfoCmd);
  MTBR_FILL(VtxMt_VrsGetRoomListInfoCmd);
  MTBR_FILL(VtxMt_VrsGetReserveRoomListInfoCmd);
  MTBR_FILL(VtxMt_VODPlayCmd);
  MTBR_FILL(VtxMt_GetRunVODInfoReq);
  MTBR_FILL(VtxMt_GetVODInfoReq);
  MTBR_FILL(VtxMt_VODOverCmd);
  MTBR_FILL(VtxMt_VODPauseCmd);
  MTBR_FILL(VtxMt_VODResumeCmd);
  Fill(t.pf_VtxMt_VODChangeSpeedCmd, &VODChangeSpeedCmd);
  MTBR_FILL(VtxMt_VODChangeProcessCmd);
  MTBR_FILL(VtxMt_VODStreamPlayCmd);
  MTBR_FILL(VtxMt_VODStreamOverCmd);
  MTBR_FILL(VtxMt_GetVODStreamInfoReq);
  MTBR_FILL(VtxMt_GetVODStatus);
  MTBR_FILL(VtxMt_GetRunVODInfo);
#undef MTBR_FILL
  MtBrSetOps(&t);
}
