// The flat entry points of the conference commands: check the session, ask
// its function set for the conference interface, call one command, release.
#include "mtvcstate.h"

namespace {

// 1 when the session check fails or the function set has no conference
// object; else the command's result.
template <class F>
u32 WithConf(u32 dwSessionId, F&& fn) {
  if (VtxMt_VCCheckSession(dwSessionId) != 0) return 1;
  IMtFSet* pcFSet = MtVcTakeSessionFSet(dwSessionId);
  if (pcFSet == nullptr) return 1;
  IMtConf* pcConf = MtApiQuery<IMtConf>(pcFSet, MtVcIID(emMtVcCls_Conf));
  u32 dwRet = 1;
  if (pcConf != nullptr) {
    dwRet = fn(pcConf);
    pcConf->Release();
  }
  pcFSet->Release();
  return dwRet;
}

}  // namespace

u32 VtxMt_MakeCallCmd(const char* pchCalledInfo, u16 wRate, u32 emProtocol, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->MakeCallCmd(pchCalledInfo, wRate, emProtocol); });
}
u32 VtxMt_SetupCreateConf(const TMtCallParam_Api* ptParam, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->SetupCreateConf(ptParam); });
}
u32 VtxMt_AcceptCmd(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->AcceptCmd(); });
}
u32 VtxMt_RejectConfCmd(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->RejectConfCmd(); });
}
u32 VtxMt_HangupConfCmd(u32 emReason, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->HangupConfCmd(emReason); });
}
u32 VtxMt_CallLinkStateReq(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->CallLinkStateReq(); });
}
u32 VtxMt_FxoMakeCallCmd(const char* pchNumber, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->FxoMakeCallCmd(pchNumber); });
}
u32 VtxMt_FxoAcceptCmd(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->FxoAcceptCmd(); });
}
u32 VtxMt_FxoRejectCmd(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->FxoRejectCmd(); });
}
u32 VtxMt_FxoHangupCmd(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->FxoHangupCmd(); });
}
u32 VtxMt_LoginCsvCmd(const TNetAddr_Api* ptAddr, const TMtRegistCsvInfo_Api* ptInfo, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->LoginCsvCmd(ptAddr, ptInfo); });
}
u32 VtxMt_LogoutCsvCmd(const TNetAddr_Api* ptAddr, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->LogoutCsvCmd(ptAddr); });
}
u32 VtxMt_JoinQenConfCmd(const TQenJoinConf_Api* ptJoin, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->JoinQenConfCmd(ptJoin); });
}
u32 VtxMt_GetQenTerDetailCmd(const TMtUserIdList_Api* ptList, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->GetQenTerDetailCmd(ptList); });
}
u32 VtxMt_NotifyCsvConfState(const char* pchConfE164, BOOL32 bConnected, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->NotifyCsvConfState(pchConfE164, bConnected); });
}
u32 VtxMt_NotifyCsvVoiceState(const char* pchConfE164, BOOL32 bMute, BOOL32 bSilence, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->NotifyCsvVoiceState(pchConfE164, bMute, bSilence); });
}
u32 VtxMt_NotifyCsvShareState(const char* pchConfE164, BOOL32 bShared, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->NotifyCsvShareState(pchConfE164, bShared); });
}
u32 VtxMt_NotifyCsvAddUsers(const char* pchConfE164, const TMtUserIdList_Api* ptList, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->NotifyCsvAddUsers(pchConfE164, ptList); });
}
u32 VtxMt_StartSpareCloudRecordCmd(const char* pchRecordInfo, u16 wRate, u32 emProtocol, u32 dwSessionId) {
  return WithConf(dwSessionId,
                  [&](IMtConf* p) { return p->StartSpareCloudRecordCmd(pchRecordInfo, wRate, emProtocol); });
}
u32 VtxMt_StopSpareCloudRecordCmd(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->StopSpareCloudRecordCmd(1); });
}
u32 VtxMt_GetSpareCloudRecordStateReq(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->GetSpareCloudRecordStateReq(); });
}
u32 VtxMt_SetCallCap(const TMtSendCap_Api* ptSend, const TMtRecvCap_Api* ptRecv, u32 dwValue, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->SetCallCap(ptSend, ptRecv, dwValue); });
}
u32 VtxMt_PasswordDtmfCmd(const char* pchDigits, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->PasswordDtmfCmd(pchDigits); });
}
