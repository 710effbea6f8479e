// The flat entry points of the monitor object: check the session, ask its
// function set for the monitor interface, call one method, release.
#include <utility>

#include "mtvcentry.h"

namespace {

template <class F>
u32 WithMonitor(u32 dwSessionId, F&& fn) {
  return MtVcCall<IMtMonitor>(emMtVcCls_Monitor, dwSessionId, std::forward<F>(fn));
}
template <class T, class F>
u32 WithMonitorValue(u32 dwSessionId, T* pOut, F&& fn) {
  return MtVcGetValue<IMtMonitor>(emMtVcCls_Monitor, dwSessionId, pOut, std::forward<F>(fn));
}
template <class T, class F>
u32 WithMonitorRecord(u32 dwSessionId, T* ptOut, F&& fn) {
  return MtVcGetRecord<IMtMonitor>(emMtVcCls_Monitor, dwSessionId, ptOut, std::forward<F>(fn));
}

}  // namespace

u32 VtxMt_VideoAssStreamCmd(BOOL32 bStart, u32 dwSessionId) {
  return WithMonitor(dwSessionId, [&](IMtMonitor* p) { return p->VideoAssStreamCmd(bStart); });
}
u32 VtxMt_StreamMediaStartCmd(s32 nType, s32 nIndex, const TNetAddr_Api* ptRtp, const TNetAddr_Api* ptRtcp,
                              u32 dwSessionId) {
  return WithMonitor(dwSessionId,
                     [&](IMtMonitor* p) { return p->StreamMediaStartCmd(nType, nIndex, ptRtp, ptRtcp); });
}
u32 VtxMt_StreamMediaStopCmd(s32 nType, s32 nIndex, u32 dwSessionId) {
  return WithMonitor(dwSessionId, [&](IMtMonitor* p) { return p->StreamMediaStopCmd(nType, nIndex); });
}
u32 VtxMt_MonitorStartCmd(s32 nType, s32 nIndex, const TRtpRtcpPair_Api* ptAddr, u32 dwSessionId) {
  return WithMonitor(dwSessionId, [&](IMtMonitor* p) { return p->MonitorStartCmd(nType, nIndex, ptAddr); });
}
u32 VtxMt_MonitorStopCmd(s32 nType, s32 nIndex, const TRtpRtcpPair_Api* ptAddr, u32 dwSessionId) {
  return WithMonitor(dwSessionId, [&](IMtMonitor* p) { return p->MonitorStopCmd(nType, nIndex, ptAddr); });
}
u32 VtxMt_RecordStartCmd(s32 nType, s32 nIndex, const TRtpRtcpPair_Api* ptAddr, u32 dwSessionId) {
  return WithMonitor(dwSessionId, [&](IMtMonitor* p) { return p->RecordStartCmd(nType, nIndex, ptAddr); });
}
u32 VtxMt_RecordStopCmd(s32 nType, s32 nIndex, const TRtpRtcpPair_Api* ptAddr, u32 dwSessionId) {
  return WithMonitor(dwSessionId, [&](IMtMonitor* p) { return p->RecordStopCmd(nType, nIndex, ptAddr); });
}
u32 VtxMt_GetMonitorParamCmd(s32 nType, s32 nIndex, u32 dwSessionId) {
  return WithMonitor(dwSessionId, [&](IMtMonitor* p) { return p->GetMonitorParamCmd(nType, nIndex); });
}
u32 VtxMt_SendFastUpdateCmd(s32 emCodecType, s32 emCodecIdx, u32 dwSessionId) {
  return WithMonitor(dwSessionId, [&](IMtMonitor* p) { return p->SendFastUpdateCmd(emCodecType, emCodecIdx); });
}
u32 VtxMt_SetPlayHwndCmd(s32 emCodecType, s32 emCodecIdx, s32 nWnd, u32 dwSessionId) {
  return WithMonitor(dwSessionId, [&](IMtMonitor* p) { return p->SetPlayHwndCmd(emCodecType, emCodecIdx, nWnd); });
}
u32 VtxMt_ClearWindowCmd(s32 emCodecType, s32 emCodecIdx, u32 dwSessionId) {
  return WithMonitor(dwSessionId, [&](IMtMonitor* p) { return p->ClearWindowCmd(emCodecType, emCodecIdx); });
}
u32 VtxMt_VidCapCtrlCmd(s32 emCodecType, s32 emCodecIdx, BOOL32 bStartCap, u32 dwSessionId) {
  return WithMonitor(dwSessionId,
                     [&](IMtMonitor* p) { return p->VidCapCtrlCmd(emCodecType, emCodecIdx, bStartCap); });
}
u32 VtxMt_GrabPicCmd(s32 emCodecType, s32 emCodecIdx, s32 nWnd, u32 dwSessionId) {
  return WithMonitor(dwSessionId, [&](IMtMonitor* p) { return p->GrabPicCmd(emCodecType, emCodecIdx, nWnd); });
}
u32 VtxMt_SavePicCmd(s32 nFirst, s32 nSecond, s32 nThird, const char* pchName, u32 dwSessionId) {
  return WithMonitor(dwSessionId, [&](IMtMonitor* p) { return p->SavePicCmd(nFirst, nSecond, nThird, pchName); });
}
u32 VtxMt_DecOnlyKeyFrameCmd(s32 nType, s32 nIndex, BOOL32 bOnly, u32 dwSessionId) {
  return WithMonitor(dwSessionId, [&](IMtMonitor* p) { return p->DecOnlyKeyFrameCmd(nType, nIndex, bOnly); });
}
u32 VtxMt_GetVidCapDevListCmd(u32 dwSessionId) {
  return WithMonitor(dwSessionId, [](IMtMonitor* p) { return p->GetVidCapDevListCmd(); });
}
u32 VtxMt_GetCurVidCapDevCmd(u32 dwSessionId) {
  return WithMonitor(dwSessionId, [](IMtMonitor* p) { return p->GetCurVidCapDevCmd(); });
}
u32 VtxMt_SetVidCapDevCmd(const TDevInfo_Api* ptDev, u32 dwSessionId) {
  return WithMonitor(dwSessionId, [&](IMtMonitor* p) { return p->SetVidCapDevCmd(ptDev); });
}
u32 VtxMt_PostEmptyCmd(u32 dwSessionId) {
  return WithMonitor(dwSessionId, [](IMtMonitor* p) { return p->PostEmptyCmd(); });
}
u32 VtxMt_SwitchPIPCmd(u32 dwSessionId) {
  return WithMonitor(dwSessionId, [](IMtMonitor* p) { return p->SwitchPIPCmd(); });
}
u32 VtxMt_SetPIPReq(s32 emMode, u32 dwSessionId) {
  return WithMonitor(dwSessionId, [&](IMtMonitor* p) { return p->SetPIPReq(emMode); });
}
u32 VtxMt_GetLocalVideoViewReq(u32 dwSessionId) {
  return WithMonitor(dwSessionId, [](IMtMonitor* p) { return p->GetLocalVideoViewReq(); });
}
u32 VtxMt_QueryPIPReq(u32 dwSessionId) {
  return WithMonitor(dwSessionId, [](IMtMonitor* p) { return p->QueryPIPReq(); });
}
u32 VtxMt_SelectLocalVideoViewCmd(s32 nView, u32 dwSessionId) {
  return WithMonitor(dwSessionId, [&](IMtMonitor* p) { return p->SelectLocalVideoViewCmd(&nView); });
}
u32 VtxMt_StartRecCmd(const TRecordParam_Api* ptParam, u32 dwSessionId) {
  return WithMonitor(dwSessionId, [&](IMtMonitor* p) { return p->StartRecCmd(ptParam); });
}
u32 VtxMt_StopRecCmd(BOOL32 bValue, u32 dwSessionId) {
  return WithMonitor(dwSessionId, [&](IMtMonitor* p) { return p->StopRecCmd(bValue); });
}
u32 VtxMt_PauseRecCmd(BOOL32 bValue, u32 dwSessionId) {
  return WithMonitor(dwSessionId, [&](IMtMonitor* p) { return p->PauseRecCmd(bValue); });
}
u32 VtxMt_ResumeRecCmd(BOOL32 bValue, u32 dwSessionId) {
  return WithMonitor(dwSessionId, [&](IMtMonitor* p) { return p->ResumeRecCmd(bValue); });
}
u32 VtxMt_SetRecAlarmLevelCmd(const TRecordDiskAlarmLevel_Api* ptLevel, u32 dwSessionId) {
  return WithMonitor(dwSessionId, [&](IMtMonitor* p) { return p->SetRecAlarmLevelCmd(ptLevel); });
}
// The value into the caller's cell, 0; the cell stays untouched on failure.
u32 VtxMt_GetLostPackState(u32* pdwOut, u32 dwSessionId) {
  return WithMonitorValue(dwSessionId, pdwOut,
                          [&](IMtMonitor* p) { return p->GetLostPackState(); });
}
u32 VtxMt_GetVidCapDevList(TDevInfoList_Api* ptOut, u32 dwSessionId) {
  return WithMonitorRecord(dwSessionId, ptOut, [&](IMtMonitor* p) { p->GetVidCapDevList(ptOut); });
}
u32 VtxMt_SetAddLogoIntoEncStreamCmd(BOOL32 bAdd, const TMtFullLogoParam_Api* ptLogo, u32 dwSessionId) {
  return WithMonitor(dwSessionId, [&](IMtMonitor* p) { return p->SetAddLogoIntoEncStreamCmd(bAdd, ptLogo); });
}
u32 VtxMt_SetMobilAddLogoIntoEncStreamCmd(BOOL32 bAddIntoStream, const TMtFullLogoParam_Api* patLogo, u8 byLogoNum,
                                          u32 dwSessionId) {
  return WithMonitor(dwSessionId, [&](IMtMonitor* p) {
    return p->SetMobilAddLogoIntoEncStreamCmd(bAddIntoStream, patLogo, byLogoNum);
  });
}
u32 VtxMt_MonitorPicCmd(s32 nFirst, s32 nSecond, BOOL32 bOn, u32 dwSessionId) {
  return WithMonitor(dwSessionId, [&](IMtMonitor* p) { return p->MonitorPicCmd(nFirst, nSecond, bOn); });
}
u32 VtxMt_MonitorPicStatusReq(s32 nFirst, s32 nSecond, u32 dwSessionId) {
  return WithMonitor(dwSessionId, [&](IMtMonitor* p) { return p->MonitorPicStatusReq(nFirst, nSecond); });
}
