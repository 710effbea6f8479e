// The flat entry points of the conference commands: check the session, ask
// its function set for the conference interface, call one command, release.
#include <utility>

#include "mtvcentry.h"

namespace {

template <class F>
u32 WithConf(u32 dwSessionId, F&& fn) {
  return MtVcCall<IMtConf>(emMtVcCls_Conf, dwSessionId, std::forward<F>(fn));
}
template <class T, class F>
u32 WithConfValue(u32 dwSessionId, T* pOut, F&& fn) {
  return MtVcGetValue<IMtConf>(emMtVcCls_Conf, dwSessionId, pOut, std::forward<F>(fn));
}
template <class T, class F>
u32 WithConfRecord(u32 dwSessionId, T* ptOut, F&& fn) {
  return MtVcGetRecord<IMtConf>(emMtVcCls_Conf, dwSessionId, ptOut, std::forward<F>(fn));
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

// ---- In-conference control --------------------------------------------------------------

u32 VtxMt_GetConfListCmd(u32 dwType, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->GetConfListCmd(dwType); });
}
u32 VtxMt_JoinConfCmd(const TMtJoinConfParam_Api* ptParam, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->JoinConfCmd(ptParam); });
}
u32 VtxMt_CreateConfCmd(const TMtCreateConfParam_Api* ptParam, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->CreateConfCmd(ptParam); });
}
u32 VtxMt_GetConfDetailCmd(const char* pchConfE164, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->GetConfDetailCmd(pchConfE164); });
}
u32 VtxMt_GetConfListNumCmd(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->GetConfListNumCmd(); });
}
u32 VtxMt_GetOnLineTerListReq(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->GetOnLineTerListReq(); });
}
u32 VtxMt_GetOffLineTerListReq(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->GetOffLineTerListReq(); });
}
u32 VtxMt_GetConfInfoCmd(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->GetConfInfoCmd(); });
}
u32 VtxMt_GetConfInfoReq(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->GetConfInfoReq(); });
}
u32 VtxMt_GetSelfLabelReq(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->GetSelfLabelReq(); });
}
u32 VtxMt_SetConfPwdCmd(const char* pchPwd, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->SetConfPwdCmd(pchPwd); });
}
u32 VtxMt_DropConfTerCmd(const TMtId_Api* ptMt, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->DropConfTerCmd(ptMt); });
}
u32 VtxMt_EndConfCmd(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->EndConfCmd(); });
}
u32 VtxMt_ProlongConfTimeCmd(u16 wTime, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->ProlongConfTimeCmd(wTime); });
}
u32 VtxMt_InviteTerCmd(const TMtAddr_Api* ptAddr, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->InviteTerCmd(ptAddr); });
}
u32 VtxMt_CallOffLineTerCmd(const TMtId_Api* ptMt, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->CallOffLineTerCmd(ptMt); });
}
u32 VtxMt_ModifyVmpShowAliasCmd(BOOL32 bShow, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->ModifyVmpShowAliasCmd(bShow); });
}
u32 VtxMt_ModifyConfNameCmd(const char* pchName, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->ModifyConfNameCmd(pchName); });
}
u32 VtxMt_ModifyConfTimeCmd(u16 wTime, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->ModifyConfTimeCmd(wTime); });
}
u32 VtxMt_SetConfNoDisturb(BOOL32 bEnable, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->SetConfNoDisturb(bEnable); });
}
u32 VtxMt_SetConfDumb(BOOL32 bDumb, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->SetConfDumb(bDumb); });
}
u32 VtxMt_SetRecallDial(BOOL32 bRecall, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->SetRecallDial(bRecall); });
}
u32 VtxMt_GetRecallDial(u32* pdwOut, u32 dwSessionId) {
  return WithConfValue(dwSessionId, pdwOut, [&](IMtConf* p) { return p->GetRecallDial(); });
}
u32 VtxMt_DetermineRecallDial(u32 dwRecall, const char* pchDialNumber, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->DetermineRecallDial(dwRecall, pchDialNumber); });
}
u32 VtxMt_SetStack(BOOL32 bStand, u32 dwProtocol, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->SetStack(bStand, dwProtocol); });
}
u32 VtxMt_StackOnOff(BOOL32 bStart, u32 dwProtocol, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->StackOnOff(bStart, dwProtocol); });
}
u32 VtxMt_AdjustH264Res(const u32* pemRes, u32 dwCount, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->AdjustH264Res(pemRes, dwCount); });
}
u32 VtxMt_MainVideoOff(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->MainVideoOff(); });
}
u32 VtxMt_ModifyConfPwdCmd(BOOL32 bUsed, const char* pchPwd, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->ModifyConfPwdCmd(bUsed, pchPwd); });
}
u32 VtxMt_SetAssStreamSendModCmd(u32 dwMode, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->SetAssStreamSendModCmd(dwMode); });
}
u32 VtxMt_ApplySpeakerCmd(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->ApplySpeakerCmd(); });
}
u32 VtxMt_RejectApplySpeakerCmd(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->RejectApplySpeakerCmd(); });
}
u32 VtxMt_AccpetSpeakerCmd(const TMtId_Api* ptMt, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->AccpetSpeakerCmd(ptMt); });
}
u32 VtxMt_ChairSpecSpeakerCmd(const TMtId_Api* ptMt, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->ChairSpecSpeakerCmd(ptMt); });
}
u32 VtxMt_ChairWithDrawSpeakerCmd(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->ChairWithDrawSpeakerCmd(); });
}
u32 VtxMt_GetVideoSeeingReq(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->GetVideoSeeingReq(); });
}
u32 VtxMt_ApplyChairmanCmd(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->ApplyChairmanCmd(); });
}
u32 VtxMt_RejectApplyChairmanCmd(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->RejectApplyChairmanCmd(); });
}
u32 VtxMt_WithDrawChairmanCmd(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->WithDrawChairmanCmd(); });
}
u32 VtxMt_WhoIsChairCmd(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->WhoIsChairCmd(); });
}
u32 VtxMt_ChairSpecNewChairCmd(const TMtId_Api* ptMt, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->ChairSpecNewChairCmd(ptMt); });
}
u32 VtxMt_GetVipList(TMtId_Api* ptList, u32* pdwCount, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->GetVipList(ptList, pdwCount); });
}
u32 VtxMt_ChairSpecTerSendAssParamReq(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->ChairSpecTerSendAssParamReq(); });
}
u32 VtxMt_ChairSpecTerSendAssCmd(const TMtId_Api* ptMt, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->ChairSpecTerSendAssCmd(ptMt); });
}
u32 VtxMt_ChairSpecVipCmd(const TMtId_Api* ptList, u32 dwNum, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->ChairSpecVipCmd(ptList, dwNum); });
}
u32 VtxMt_GetGkMtlist(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->GetGkMtlist(); });
}
u32 VtxMt_GetVipListReq(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->GetVipListReq(); });
}
u32 VtxMt_SeeSpecTerCmd(const TViewTerParam_Api* ptParam, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->SeeSpecTerCmd(ptParam); });
}
u32 VtxMt_SeeSpecTerAss(const TMtId_Api* ptMt, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->SeeSpecTerAss(ptMt); });
}
u32 VtxMt_CancelSeeTerCmd(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->CancelSeeTerCmd(); });
}
u32 VtxMt_ApplyChimeCmd(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->ApplyChimeCmd(); });
}
u32 VtxMt_RejectApplyChimeCmd(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->RejectApplyChimeCmd(); });
}
u32 VtxMt_AcceptChimeCmd(const TMtId_Api* ptMt, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->AcceptChimeCmd(ptMt); });
}
u32 VtxMt_ChairSpecChimeCmd(const TMtId_Api* ptMt, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->ChairSpecChimeCmd(ptMt); });
}
u32 VtxMt_MtChairPollCmd(const TMtPollInfo_Api* ptPoll, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->MtChairPollCmd(ptPoll); });
}
u32 VtxMt_GetTerListStatusReq(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->GetTerListStatusReq(); });
}
u32 VtxMt_GetSpecTerStatusCmd(const TMtId_Api* ptMt, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->GetSpecTerStatusCmd(ptMt); });
}
u32 VtxMt_StartForceBroadcastCmd(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->StartForceBroadcastCmd(); });
}
u32 VtxMt_StopForceBroadcastCmd(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->StopForceBroadcastCmd(); });
}
u32 VtxMt_StartVacCmd(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->StartVacCmd(); });
}
u32 VtxMt_StopVacCmd(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->StopVacCmd(); });
}
u32 VtxMt_StartDiscussCmd(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->StartDiscussCmd(); });
}
u32 VtxMt_StopDiscussCmd(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->StopDiscussCmd(); });
}
u32 VtxMt_StartCustomVMPCmd(const TMtCustomVmpParam_Api* ptParam, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->StartCustomVMPCmd(ptParam); });
}
u32 VtxMt_StopCustomVMPCmd(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->StopCustomVMPCmd(); });
}
u32 VtxMt_SetCustomVMPParamCmd(const TMtCustomVmpParam_Api* ptParam, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->SetCustomVMPParamCmd(ptParam); });
}
u32 VtxMt_StartConfVMPCmd(const TMtVmpParam_Api* ptParam, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->StartConfVMPCmd(ptParam); });
}
u32 VtxMt_StopConfVMPCmd(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->StopConfVMPCmd(); });
}
u32 VtxMt_SetConfVMPParamCmd(const TMtVmpParam_Api* ptParam, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->SetConfVMPParamCmd(ptParam); });
}
u32 VtxMt_GetVMPParamCmd(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->GetVMPParamCmd(); });
}
u32 VtxMt_SetTerMuteCmd(const TMtId_Api* ptMt, BOOL32 bMute, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->SetTerMuteCmd(ptMt, bMute); });
}
u32 VtxMt_SetTerQuiteCmd(const TMtId_Api* ptMt, BOOL32 bQuiet, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->SetTerQuiteCmd(ptMt, bQuiet); });
}
u32 VtxMt_SwitchBroadCastStyleCmd(BOOL32 bSingle, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->SwitchBroadCastStyleCmd(bSingle); });
}
u32 VtxMt_SelectVmpCmd(BOOL32 bStart, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->SelectVmpCmd(bStart); });
}
u32 VtxMt_StartCustomMixCmd(const TMtId_Api* ptList, u8 byCount, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->StartCustomMixCmd(ptList, byCount); });
}
u32 VtxMt_StopCustomMixCmd(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->StopCustomMixCmd(); });
}
u32 VtxMt_AddMixMemberCmd(const TMtId_Api* ptList, u8 byCount, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->AddMixMemberCmd(ptList, byCount); });
}
u32 VtxMt_RemoveMixMemberCmd(const TMtId_Api* ptList, u8 byCount, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->RemoveMixMemberCmd(ptList, byCount); });
}
u32 VtxMt_MixParamReq(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->MixParamReq(); });
}
u32 VtxMt_SendConfSmsCmd(const TShortMsg_Api* ptSms, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->SendConfSmsCmd(ptSms); });
}
u32 VtxMt_IsInP2PConf(BOOL32* pbOut, u32 dwSessionId) {
  return WithConfValue(dwSessionId, pbOut, [&](IMtConf* p) { return p->IsInP2PConf(); });
}
u32 VtxMt_IsInMulConf(BOOL32* pbOut, u32 dwSessionId) {
  return WithConfValue(dwSessionId, pbOut, [&](IMtConf* p) { return p->IsInMulConf(); });
}
u32 VtxMt_IsInConf(BOOL32* pbOut, u32 dwSessionId) {
  return WithConfValue(dwSessionId, pbOut, [&](IMtConf* p) { return p->IsInConf(); });
}
u32 VtxMt_IsCalling(BOOL32* pbOut, u32 dwSessionId) {
  return WithConfValue(dwSessionId, pbOut, [&](IMtConf* p) { return p->IsCalling(); });
}
u32 VtxMt_GetAssSndStreamStatus(TMtAssVidStatusList_Api* ptOut, u32 dwSessionId) {
  return WithConfRecord(dwSessionId, ptOut, [&](IMtConf* p) { p->GetAssSndStreamStatus(ptOut); });
}
u32 VtxMt_GetAssRcvStreamStatus(TMtAssVidStatusList_Api* ptOut, u32 dwSessionId) {
  return WithConfRecord(dwSessionId, ptOut, [&](IMtConf* p) { p->GetAssRcvStreamStatus(ptOut); });
}
u32 VtxMt_GetEncryptState(BOOL32* pbOut, u32 dwSessionId) {
  return WithConfValue(dwSessionId, pbOut, [&](IMtConf* p) { return p->GetEncryptState(); });
}
u32 VtxMt_GetChimeInState(u32* pdwOut, u32 dwSessionId) {
  return WithConfValue(dwSessionId, pdwOut, [&](IMtConf* p) { return p->GetChimeInState(); });
}
u32 VtxMt_GetCustomMixState(BOOL32* pbOut, u32 dwSessionId) {
  return WithConfValue(dwSessionId, pbOut, [&](IMtConf* p) { return p->GetCustomMixState(); });
}
u32 VtxMt_GetVMPState(BOOL32* pbOut, u32 dwSessionId) {
  return WithConfValue(dwSessionId, pbOut, [&](IMtConf* p) { return p->GetVMPState(); });
}
u32 VtxMt_GetCustomVMPState(BOOL32* pbOut, u32 dwSessionId) {
  return WithConfValue(dwSessionId, pbOut, [&](IMtConf* p) { return p->GetCustomVMPState(); });
}
u32 VtxMt_GetVacState(BOOL32* pbOut, u32 dwSessionId) {
  return WithConfValue(dwSessionId, pbOut, [&](IMtConf* p) { return p->GetVacState(); });
}
u32 VtxMt_GetPollingMt(TMtId_Api* ptOut, u32 dwSessionId) {
  return WithConfRecord(dwSessionId, ptOut, [&](IMtConf* p) { p->GetPollingMt(ptOut); });
}
u32 VtxMt_GetPollState(u32* pdwOut, u32 dwSessionId) {
  return WithConfValue(dwSessionId, pdwOut, [&](IMtConf* p) { return p->GetPollState(); });
}
u32 VtxMt_GetSendThisTerParamReq(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->GetSendThisTerParamReq(); });
}
u32 VtxMt_GetSendThisTerParam(TViewTerParam_Api* ptOut, u32 dwSessionId) {
  return WithConfRecord(dwSessionId, ptOut, [&](IMtConf* p) { p->GetSendThisTerParam(ptOut); });
}
u32 VtxMt_GetSendThisTer(u32* pdwOut, u32 dwSessionId) {
  return WithConfValue(dwSessionId, pdwOut, [&](IMtConf* p) { return p->GetSendThisTer(); });
}
u32 VtxMt_GetDiscussState(BOOL32* pbOut, u32 dwSessionId) {
  return WithConfValue(dwSessionId, pbOut, [&](IMtConf* p) { return p->GetDiscussState(); });
}
u32 VtxMt_GetSelectVmpState(u32* pdwOut, u32 dwSessionId) {
  return WithConfValue(dwSessionId, pdwOut, [&](IMtConf* p) { return p->GetSelectVmpState(); });
}
u32 VtxMt_GetSeeSpecTerAssState(u32* pdwOut, u32 dwSessionId) {
  return WithConfValue(dwSessionId, pdwOut, [&](IMtConf* p) { return p->GetSeeSpecTerAssState(); });
}
u32 VtxMt_GetTotalRoomNum(u32* pdwOut, u32 dwSessionId) {
  return WithConfValue(dwSessionId, pdwOut, [&](IMtConf* p) { return p->GetTotalRoomNum(); });
}
u32 VtxMt_GetUsedRoomNum(u32* pdwOut, u32 dwSessionId) {
  return WithConfValue(dwSessionId, pdwOut, [&](IMtConf* p) { return p->GetUsedRoomNum(); });
}
u32 VtxMt_GetConfRemainTime(u32* pdwOut, u32 dwSessionId) {
  return WithConfValue(dwSessionId, pdwOut, [&](IMtConf* p) { return p->GetConfRemainTime(); });
}
u32 VtxMt_GetCallMissed(TMtMissCallParam_Api* ptOut, u32 dwSessionId) {
  return WithConfRecord(dwSessionId, ptOut, [&](IMtConf* p) { p->GetCallMissed(ptOut); });
}
u32 VtxMt_GetTerLabel(TMtId_Api* ptOut, u32 dwSessionId) {
  return WithConfRecord(dwSessionId, ptOut, [&](IMtConf* p) { p->GetTerLabel(ptOut); });
}
u32 VtxMt_GetConfInfo(TMtConfInfo_Api* ptOut, u32 dwSessionId) {
  return WithConfRecord(dwSessionId, ptOut, [&](IMtConf* p) { p->GetConfInfo(ptOut); });
}
u32 VtxMt_GetPeerVideoAlias(TRpMtVideoAlias_Api* ptOut, u32 dwSessionId) {
  return WithConfRecord(dwSessionId, ptOut, [&](IMtConf* p) { p->GetPeerVideoAlias(ptOut); });
}
u32 VtxMt_GetPeerVidAliasReq(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->GetPeerVidAliasReq(); });
}
u32 VtxMt_GetPeerVideoSrc(TMultiVideoInfo_Api* ptOut, u32 dwSessionId) {
  return WithConfRecord(dwSessionId, ptOut, [&](IMtConf* p) { p->GetPeerVideoSrc(ptOut); });
}
u32 VtxMt_GetPeerVidSrcReq(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->GetPeerVidSrcReq(); });
}
u32 VtxMt_GetCallLinkState(TMtCallLinkSate_Api* ptOut, u32 dwSessionId) {
  return WithConfRecord(dwSessionId, ptOut, [&](IMtConf* p) { p->GetCallLinkState(ptOut); });
}
u32 VtxMt_GetAssSndVidStatusReq(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->GetAssSndVidStatusReq(); });
}
u32 VtxMt_GetAssRcvVidStatusReq(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->GetAssRcvVidStatusReq(); });
}
u32 VtxMt_GetSimpleConfInfo(TMtSimpConfInfo_Api* ptOut, u32 dwSessionId) {
  return WithConfRecord(dwSessionId, ptOut, [&](IMtConf* p) { p->GetSimpleConfInfo(ptOut); });
}
u32 VtxMt_GetSpeaker(TMtId_Api* ptOut, u32 dwSessionId) {
  return WithConfRecord(dwSessionId, ptOut, [&](IMtConf* p) { p->GetSpeaker(ptOut); });
}
u32 VtxMt_GetChairman(TMtId_Api* ptOut, u32 dwSessionId) {
  return WithConfRecord(dwSessionId, ptOut, [&](IMtConf* p) { p->GetChairman(ptOut); });
}
u32 VtxMt_GetSendThisTerMt(TMtId_Api* ptOut, u32 dwSessionId) {
  return WithConfRecord(dwSessionId, ptOut, [&](IMtConf* p) { p->GetSendThisTerMt(ptOut); });
}
u32 VtxMt_GetYouAreSeeing(TMtId_Api* ptOut, u32 dwChanIdx, u32 dwSessionId) {
  return WithConfRecord(dwSessionId, ptOut, [&](IMtConf* p) { p->GetYouAreSeeing(ptOut, dwChanIdx); });
}
u32 VtxMt_GetVMPParam(TMtVmpParam_Api* ptOut, u32 dwSessionId) {
  return WithConfRecord(dwSessionId, ptOut, [&](IMtConf* p) { p->GetVMPParam(ptOut); });
}
u32 VtxMt_GetCustomVmpParam(TMtCustomVmpParam_Api* ptOut, u32 dwSessionId) {
  return WithConfRecord(dwSessionId, ptOut, [&](IMtConf* p) { p->GetCustomVmpParam(ptOut); });
}
u32 VtxMt_GetCustomVmpParamReq(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->GetCustomVmpParamReq(); });
}
u32 VtxMt_GetMixParam(TMtMixParam_Api* ptOut, u32 dwSessionId) {
  return WithConfRecord(dwSessionId, ptOut, [&](IMtConf* p) { p->GetMixParam(ptOut); });
}
u32 VtxMt_GetConfListCount(u32* pdwOut, u32 dwType, u32 dwSessionId) {
  return WithConfValue(dwSessionId, pdwOut, [&](IMtConf* p) { return p->GetConfListCount(dwType); });
}
u32 VtxMt_GetConfList(u32 dwStartIdx, TMtConfNameInfo_Api* ptList, u32* pdwCount, u32 dwType, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->GetConfList(dwStartIdx, ptList, pdwCount, dwType); });
}
u32 VtxMt_GetPollStateInfo(TMtPollInfo_Api* ptOut, u32 dwSessionId) {
  return WithConfRecord(dwSessionId, ptOut, [&](IMtConf* p) { p->GetPollStateInfo(ptOut); });
}
u32 VtxMt_GetConfDetailInfo(TMtConfDetailInfo_Api* ptOut, u32 dwSessionId) {
  return WithConfRecord(dwSessionId, ptOut, [&](IMtConf* p) { p->GetConfDetailInfo(ptOut); });
}
u32 VtxMt_GetPollParamReq(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->GetPollParamReq(); });
}
u32 VtxMt_GetOnLineTerNum(u32* pdwOut, u32 dwSessionId) {
  return WithConfValue(dwSessionId, pdwOut, [&](IMtConf* p) { return p->GetOnLineTerNum(); });
}
u32 VtxMt_GetConfMtMember(TMTEntityInfo_Api* ptList, u32* pdwCount, u32 dwStartIdx, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->GetConfMtMember(dwStartIdx, ptList, pdwCount); });
}
u32 VtxMt_GetEntityInfo(TMTEntityInfo_Api* ptOut, const TMtId_Api* ptMt, u32 dwSessionId) {
  return WithConfRecord(dwSessionId, ptOut, [&](IMtConf* p) { p->GetEntityInfo(ptOut, ptMt); });
}
u32 VtxMt_GetTerStatusNum(u32* pdwOut, u32 dwSessionId) {
  return WithConfValue(dwSessionId, pdwOut, [&](IMtConf* p) { return p->GetTerStatusNum(); });
}
u32 VtxMt_GetConfMtMemberStatus(u32 dwStartIdx, TMtEntityStatus_Api* ptList, u32* pdwCount, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->GetConfMtMemberStatus(dwStartIdx, ptList, pdwCount); });
}
u32 VtxMt_GetApplySpeakerNum(u32* pdwOut, u32 dwSessionId) {
  return WithConfValue(dwSessionId, pdwOut, [&](IMtConf* p) { return p->GetApplySpeakerNum(); });
}
u32 VtxMt_GetApplyChairNum(u32* pdwOut, u32 dwSessionId) {
  return WithConfValue(dwSessionId, pdwOut, [&](IMtConf* p) { return p->GetApplyChairNum(); });
}
u32 VtxMt_GetApplyChimeInNum(u32* pdwOut, u32 dwSessionId) {
  return WithConfValue(dwSessionId, pdwOut, [&](IMtConf* p) { return p->GetApplyChimeInNum(); });
}
u32 VtxMt_GetApplySpeakerList(u32 dwStartIdx, TMtId_Api* ptList, u32* pdwCount, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->GetApplySpeakerList(dwStartIdx, ptList, pdwCount); });
}
u32 VtxMt_GetApplyChairList(u32 dwStartIdx, TMtId_Api* ptList, u32* pdwCount, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->GetApplyChairList(dwStartIdx, ptList, pdwCount); });
}
u32 VtxMt_GetApplyChimeInList(u32 dwStartIdx, TMtId_Api* ptList, u32* pdwCount, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->GetApplyChimeInList(dwStartIdx, ptList, pdwCount); });
}
u32 VtxMt_DataConfCreatedNtf(const char* pchConfName, const char* pchConfE164, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->DataConfCreatedNtf(pchConfName, pchConfE164); });
}
u32 VtxMt_P2PJoinDataConfCmd(const char* pchConfName, const char* pchText, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->P2PJoinDataConfCmd(pchConfName, pchText); });
}
u32 VtxMt_GetSpareCloudRecordState(TCloudRecordState_Api* ptOut, u32 dwSessionId) {
  return WithConfRecord(dwSessionId, ptOut, [&](IMtConf* p) { p->GetSpareCloudRecordState(ptOut); });
}
u32 VtxMt_GetCurPollMtReq(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->GetCurPollMtReq(); });
}
u32 VtxMt_GetDualStreamSenderReq(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->GetDualStreamSenderReq(); });
}
u32 VtxMt_GetDualStreamSender(TMtId_Api* ptOut, u32 dwSessionId) {
  return WithConfRecord(dwSessionId, ptOut, [&](IMtConf* p) { p->GetDualStreamSender(ptOut); });
}
u32 VtxMt_GetEncryptTypeReq(u32 dwSessionId) {
  return WithConf(dwSessionId, [](IMtConf* p) { return p->GetEncryptTypeReq(); });
}
u32 VtxMt_SetSubMtList(BOOL32 bSub, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->SetSubMtList(bSub); });
}
u32 VtxMt_RtcPlayCmd(const TRtcPlayParam_Api* ptParam, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->RtcPlayCmd(ptParam); });
}
u32 VtxMt_GetRtcStreamNum(u16* pwOut, u32 dwSessionId) {
  return WithConfValue(dwSessionId, pwOut, [&](IMtConf* p) { return p->GetRtcStreamNum(); });
}
u32 VtxMt_GetRtcStreamList(TRtcStream_Api* ptList, u16* pwCount, u32 dwSessionId) {
  return WithConf(dwSessionId, [&](IMtConf* p) { return p->GetRtcStreamList(ptList, pwCount); });
}
