/*
 * Holds the control's message table, its single instance and the reset of its conference state.
 * The table drives the rest: RegisterMsgHandlers binds a handler to each incoming name and
 * subscribes to the same names, and OnRelay looks its row up there to learn which bodies to expect
 * and where the message goes. Rows built by S lead to a handler with logic of its own, rows built
 * by R to the shared relay. GetInstance has to run before Instance returns anything, and
 * ResetConfInfo brings the cached state back to that of a new control.
 */
#include "mtconfctrl.h"
#include "mtconfctrlutil.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "mtcall.h"
#include "mtchanmgr.h"
#include "mtconfigservice/mtcfgpath.h"
#include "mtlog/mtlog.h"
#include "mtlog/mtredact.h"
#include "mtsrvpeerops.h"
#include "structbase.pb.h"
#include "structmp.pb.h"

namespace {

// Created by GetInstance and deleted by DestroyInstance; null outside that span.
CMtConfCtrl* g_pcConfCtrl = nullptr;

}  // namespace

using namespace mtconfctrl;

// The table is built on the first call and lives until the process ends, so references and row
// pointers into it stay valid. A new row is registered and subscribed without further code.
// Incoming names must be unique, because OnRelay stops at the first match and would never reach a
// second row with the same name.
const std::vector<CMtConfCtrl::TMtConfRow>& CMtConfCtrl::Rows() {
  typedef CMtConfCtrl C;
  // In a relay row this means that the body is not checked. What follows depends on the mode: kNew
  // and kNtf then leave the body out, while kFwdPa, kFwdApi and kKeep pass the message on with
  // whatever bodies it has. The row for "Ev_Mtpa_ChairInviteFailed_Ntf" relies on the latter.
  const Descriptor* const kNone = nullptr;
  // These pointers serve as type marks: OnRelay compares them with the descriptor of the body that
  // arrived.
  const Descriptor* const kId = mt::TMtId::descriptor();
  const Descriptor* const kBool = mt::TBOOL32::descriptor();
  const Descriptor* const kU16 = mt::TU16::descriptor();
  const Descriptor* const kU32 = mt::TU32::descriptor();
  const Descriptor* const kStr = mt::TString::descriptor();
  const Descriptor* const kIds = mt::TRpMtId::descriptor();
  // Builds a row for a message with its own handler. The second argument is plain text, which
  // OnRelay uses for its log and nothing looks up, so several rows may repeat it, as those for
  // starting a VMP do.
  const auto S = [](const char* in, const char* h, TMtConfHandler pf) {
    // Outgoing name and body types are null, so a handler named in such a row has to check the
    // bodies itself.
    return TMtConfRow{in, h, pf, EmConfRelay::Special, nullptr, nullptr, nullptr};
  };
  // Builds a row that OnRelay carries out from its data alone. For "Ev_MT_BLL_Conf_ReqProlong_Cmd"
  // it checks that body 0 is a TU16, copies it into a new message named "Ev_Mtpa_ReqProlong_Req"
  // and sends that to the adapter. A body of another type is logged and the message goes no
  // further.
  const auto R = [](const char* in, const char* h, EmConfRelay em, const char* out, const Descriptor* b0,
                    const Descriptor* b1) { return TMtConfRow{in, h, &C::OnRelay, em, out, b0, b1}; };
  // The modes differ in destination and in what survives. kNew and kFwdPa go to the adapter, the
  // other three do not. kNew and kNtf copy the declared bodies into a fresh message; kFwdPa and
  // kFwdApi rename the incoming one and clear its session id; kKeep changes nothing but the name.
  const EmConfRelay kNew = EmConfRelay::NewToPa, kFwdPa = EmConfRelay::FwdToPa, kNtf = EmConfRelay::NtfToApi,
                    kFwdApi = EmConfRelay::FwdToApi, kKeep = EmConfRelay::KeepSession;
  // The order of the body types is part of each relay row. The mute and quiet commands expect the
  // terminal first and the flag second, and swapped bodies are refused; where both types are
  // TString, as in the data conference rows, a swap goes unnoticed. Two incoming names may share
  // one outgoing name: stopping a discussion and stopping a custom mix both leave as
  // "Ev_Mtpa_StopMix_Req" without a body, so the receiver cannot tell them apart.
  static const std::vector<TMtConfRow> kRows = {
      // Queries answered from the cache.
      S("Ev_MT_BLL_Conf_PollState_Req", "OnPollState_Req", &C::OnCacheQuery),
      S("Ev_MT_BLL_Conf_MixParam_Req", "OnMixParam_Req", &C::OnCacheQuery),
      S("Ev_MT_BLL_Conf_CustomVmpParam_Req", "OnCustomVmpParam_Req", &C::OnCacheQuery),
      S("Ev_MT_BLL_Conf_ConfInfo_Req", "OnConfInfoReq", &C::OnCacheQuery),
      S("Ev_MT_BLL_Conf_OnLineTerList_Req", "OnLineTerListReq", &C::OnCacheQuery),
      S("Ev_MT_BLL_Conf_GetTerStatusList_Req", "OnGetTerStatusList_Req", &C::OnCacheQuery),
      S("Ev_MT_BLL_Conf_OffLineTerList_Req", "OffLineTerListReq", &C::OnCacheQuery),
      S("Ev_MT_BLL_Conf_TerLabel_Req", "TerLabelReq", &C::OnCacheQuery),
      S("Ev_MT_BLL_Conf_YouAreSeeing_Req", "YouAreSeeingReq", &C::OnCacheQuery),
      S("Ev_MT_BLL_Conf_PeerVideoSrc_Req", "UIGetPeerVideoSrcReq", &C::OnCacheQuery),
      S("Ev_MT_BLL_Conf_PeerVideoAlias_Req", "PeerVideoAliasReq", &C::OnCacheQuery),
      S("Ev_MT_BLL_Conf_IsEnterPassword_Req", "IsEnterPasswordReq", &C::OnCacheQuery),
      S("Ev_MT_BLL_Conf_VipList_Req", "VipList_Req", &C::OnCacheQuery),
      S("Ev_MT_BLL_Conf_ChairSpecTerSendAssParam_Req", "ChairSpecTerSendAssParam_Req", &C::OnCacheQuery),
      S("Ev_MT_BLL_Conf_GetSendThisTerParam_Req", "OnGetSendThisTerParam_Req", &C::OnCacheQuery),
      R("Ev_MT_BLL_Conf_GetConfInfo_Cmd", "OnUIGetConfInfo_Cmd", kNew, "Ev_Mtpa_GetConfInfo_Req", kNone, kNone),
      S("Ev_MT_BLL_Conf_GetCurPollMt_Req", "OnGetCurPollMt_Req", &C::OnGetCurPollMt_Req),
      // Entry and roster.
      S("Ev_Mtpa_GetTerminalInfo_Rsp", "OnGetTerminalInfo_Rsp", &C::OnGetTerminalInfo_Rsp),
      S("Ev_Mtpa_TerGetAllTerName_Rsp", "OnGetAllNameRsp", &C::OnGetAllNameRsp),
      S("Ev_Mtpa_TerGetOhterTerName_Rsp", "OnGetOtherTerNameRsp", &C::OnGetOtherTerNameRsp),
      S("Ev_Mtpa_McGetTerName_Req", "OnMcGetTerNameReq", &C::OnMcGetTerNameReq),
      S("Ev_Mtpa_AssignTerId_Ntf", "OnLabelNtf", &C::OnLabelNtf),
      S("Ev_Mtpa_TerList_Rsp", "OnTerListRsp", &C::OnTerListRsp),
      S("Ev_Mtpa_TerJoin_Ntf", "OnTerJoinNtf", &C::OnTerJoinNtf),
      S("Ev_Mtpa_TerLeft_Ntf", "OnTerLeftNtf", &C::OnTerLeftNtf),
      S("Ev_Mtpa_OffLineTerList_Rsp", "OnOffLineTerListRsp", &C::OnOffLineTerListRsp),
      S("Ev_MT_BLL_Conf_MtRspPassword_Cmd", "OnUIRspPwdCmd", &C::OnUIRspPwdCmd),
      S("Ev_Mtpa_McGetTerPwd_Req", "OnMcGetTerPwdReq", &C::OnMcGetTerPwdReq),
      // Chair, speaker, broadcast.
      R("Ev_MT_BLL_Conf_ApplySpeak_Cmd", "OnUIApplySpeakCmd", kNew, "Ev_Mtpa_ApplyMcSpeak_Req", kNone, kNone),
      R("Ev_MT_BLL_Conf_ChairAgreeSpeak_Cmd", "OnUIBroadcastCmd", kNew, "Ev_Mtpa_Broadcast_Cmd", kId, kNone),
      R("Ev_MT_BLL_Conf_ChairAssignSpeak_Cmd", "OnUIReqBroadcastCmd", kNew, "Ev_Mtpa_Broadcast_Req", kId, kNone),
      R("Ev_MT_BLL_Conf_CancelBroadcast_Cmd", "OnUICancelBroadcastCmd", kNew, "Ev_Mtpa_CancelBroadcast_Cmd", kNone,
        kNone),
      R("Ev_Mtpa_TerApplySpeak_Ntf", "OnApplyChairSpeakNtf", kNtf, "Ev_MT_BLL_Conf_ApplySpeak_Ntf", kId, kNone),
      R("Ev_Mtpa_Broadcast_Rsp", "OnBroadcastRsp", kNtf, "Ev_MT_BLL_Conf_ChairAssignSpeakRes_Ntf", kBool, kNone),
      S("Ev_Mtpa_SeenByAll_Ntf", "OnSeenByAll_Ntf", &C::OnSeenByAll_Ntf),
      S("Ev_Mtpa_CancelSeenByAll_Ntf", "OnCancelSeenByAll_Ntf", &C::OnCancelSeenByAll_Ntf),
      S("Ev_Mtpa_Speaker_Ntf", "OnSpeaker_Ntf", &C::OnSpeaker_Ntf),
      R("Ev_MT_BLL_Conf_ApplyChair_Cmd", "OnUIMakeMeChair_Cmd", kNew, "Ev_Mtpa_MakeMeChair_Req", kNone, kNone),
      R("Ev_MT_BLL_Conf_WithdrawChair_Cmd", "OnUIWithdrawChair_Cmd", kNew, "Ev_Mtpa_WithdrawChair_Cmd", kNone, kNone),
      R("Ev_MT_BLL_Conf_WhoIsChair_Cmd", "OnUIWhoIsChair_Cmd", kNew, "Ev_Mtpa_WhoIsChair_Req", kNone, kNone),
      R("Ev_MT_BLL_Conf_ChairTransfer_Cmd", "OnUIChairTransfer_Cmd", kNew, "Ev_Mtpa_ChairTransfer_Req", kId, kNone),
      S("Ev_Mtpa_ChairPos_Rsp", "OnChairRsp", &C::OnChairRsp),
      S("Ev_Mtpa_MakeMeChair_Rsp", "OnMakeMeChair_Rsp", &C::OnMakeMeChair_Rsp),
      S("Ev_Mtpa_WithdrawChair_Ntf", "OnWithdrawChair_Ntf", &C::OnWithdrawChair_Ntf),
      R("Ev_Mtpa_ChairApply_Ntf", "OnChairApply_Ntf", kNtf, "Ev_MT_BLL_Conf_ApplyChairInd_Ntf", kId, kNone),
      // Viewing, chime-in, terminal status.
      S("Ev_Mtpa_YouAreSeeing_Ntf", "OnYouAreSeeing_Ntf", &C::OnYouAreSeeing_Ntf),
      S("Ev_MT_BLL_Conf_SendThisTer_Cmd", "OnUISendThisTer_Cmd", &C::OnUISendThisTer_Cmd),
      S("Ev_MT_BLL_Conf_CancelSendThisTer_Cmd", "OnUICancelSendThisTer_Cmd", &C::OnUICancelSendThisTer_Cmd),
      R("Ev_Mtpa_SeenByOther_Ntf", "OnSeenByOther_Ntf", kNtf, "Ev_MT_BLL_Conf_SeenByOther_Ntf", kNone, kNone),
      R("Ev_Mtpa_CancelSeenByOther_Ntf", "OnCancelSeenByOther_Ntf", kNtf, "Ev_MT_BLL_Conf_CancelSeenByOther_Ntf", kNone,
        kNone),
      S("Ev_Mtpa_SendThisTer_Rsp", "OnSendThisTer_Rsp", &C::OnSendThisTer_Rsp),
      R("Ev_MT_BLL_Conf_ApplyChiemeIn_Cmd", "OnUIApplyChiemeIn_Cmd", kNew, "Ev_Mtpa_ApplyChiemeIn_Cmd", kNone, kNone),
      R("Ev_MT_BLL_Conf_ChiemeIn_Cmd", "OnUIChiemeIn_Cmd", kNew, "Ev_Mtpa_ChiemeIn_Cmd", kId, kNone),
      R("Ev_Mtpa_ApplyChimeIn_Ntf", "OnApplyChimeIn_Ntf", kNtf, "Ev_MT_BLL_Conf_ApplyChimeIn_Ntf", kId, kNone),
      R("Ev_Mtpa_ChimeInState_Ntf", "OnChimeInState_Ntf", kNtf, "Ev_MT_BLL_Conf_ChimeInState_Ntf", kBool, kNone),
      R("Ev_Mtpa_ChimeFailed_Ntf", "OnChimeFailed_Ntf", kNtf, "Ev_MT_BLL_Conf_ChimeInFailed_Ntf", kNone, kNone),
      R("Ev_MT_BLL_Conf_TerGetTerStatus_Cmd", "OnUITerGetTerStatus_Cmd", kNew, "Ev_Mtpa_TerGetTerStatus_Req", kId,
        kNone),
      S("Ev_Mtpa_McGetTerStatus_Req", "OnMcGetTerStatusReq", &C::OnMcGetTerStatusReq),
      S("Ev_Mtpa_TerGetTerStatus_Rsp", "OnTerGetTerStatus_Rsp", &C::OnTerGetTerStatus_Rsp),
      S("Ev_Mtpa_PeerVideoSrc_Ntf", "OnPeerVideoSrcInd", &C::OnPeerVideoSrcInd),
      // Chair operations.
      S("Ev_MT_BLL_Conf_Poll_Cmd", "OnUIPoll_Cmd", &C::OnUIPoll_Cmd),
      R("Ev_Mtpa_DropTerRej_Ntf", "OnDropTerRejNtf", kNtf, "Ev_MT_BLL_Conf_DropTerReject_Ntf", kNone, kNone),
      S("Ev_MT_BLL_Conf_DropTer_Cmd", "OnUIDropTerCmd", &C::OnUIDropTerCmd),
      R("Ev_MT_BLL_Conf_EndConf_Cmd", "OnUIEndConfCmd", kNew, "Ev_Mtpa_EndConf_Cmd", kNone, kNone),
      R("Ev_MT_BLL_Conf_ChairInviteTer_Cmd", "OnUIChairInviteTer_Cmd", kNew, "Ev_Mtpa_ChairInviteTer_Req",
        mt::TMtAddr::descriptor(), kNone),
      R("Ev_Mtpa_ChairInviteFailed_Ntf", "OnChairInviteFailed_Ntf", kFwdApi, "Ev_MT_BLL_Conf_ChairInviteFailed_Ntf",
        kNone, kNone),
      R("Ev_MT_BLL_Conf_CallOfflineTer_Cmd", "OnUICallOfflineTer_Cmd", kNew, "Ev_Mtpa_CallOfflineTer_Cmd", kId, kNone),
      S("Ev_MT_BLL_Conf_ChairSpecVip_Cmd", "OnUIChairSpecVip_Cmd", &C::OnUIChairSpecVip_Cmd),
      S("Ev_Mtpa_McRspChairVip_Rsp", "OnMcRspChairVip_Rsp", &C::OnMcRspChairVip_Rsp),
      S("Ev_Mtpa_McInfoTerVip_Ntf", "OnMcInfoTerVip_Ntf", &C::OnMcInfoTerVip_Ntf),
      S("Ev_MT_BLL_Conf_ChairSpecTerSendAss_Cmd", "OnUIChairSpecTerSendAss_Cmd", &C::OnUIChairSpecTerSendAss_Cmd),
      // Media control.
      R("Ev_MT_BLL_Conf_StartVAC_Cmd", "OnUIStartVAC_Cmd", kNew, "Ev_Mtpa_StartVAC_Req", kNone, kNone),
      R("Ev_MT_BLL_Conf_StopVAC_Cmd", "OnUIStopVAC_Cmd", kNew, "Ev_Mtpa_StopVAC_Req", kNone, kNone),
      S("Ev_MT_BLL_Conf_StartDiscuss_Cmd", "OnUIStartDiscuss_Cmd", &C::OnUIStartDiscuss_Cmd),
      R("Ev_MT_BLL_Conf_StopDiscuss_Cmd", "OnUIStopDiscuss_Cmd", kNew, "Ev_Mtpa_StopMix_Req", kNone, kNone),
      S("Ev_MT_BLL_Conf_StartCustomMix_Cmd", "OnUIStartCustomMix_Cmd", &C::OnUIStartCustomMix_Cmd),
      R("Ev_MT_BLL_Conf_StopCustomMix_Cmd", "OnUIStopCustomMix_Cmd", kNew, "Ev_Mtpa_StopMix_Req", kNone, kNone),
      S("Ev_MT_BLL_Conf_StartVMP_Cmd", "OnUIStartVMP_Cmd", &C::OnUIStartVMP_Cmd),
      S("Ev_MT_BLL_Conf_StartCustomVMP_Cmd", "OnUIStartVMP_Cmd", &C::OnUIStartVMP_Cmd),
      S("Ev_MT_BLL_Conf_StopVMP_Cmd", "OnUIStopVMP_Cmd", &C::OnUIStopVMP_Cmd),
      S("Ev_MT_BLL_Conf_StopCustomVMP_Cmd", "OnUIStopVMP_Cmd", &C::OnUIStopVMP_Cmd),
      S("Ev_MT_BLL_Conf_SetVMPParam_Cmd", "OnUISetVMPParam_Cmd", &C::OnUISetVMPParam_Cmd),
      S("Ev_MT_BLL_Conf_SetCustomVMPParam_Cmd", "OnUISetVMPParam_Cmd", &C::OnUISetVMPParam_Cmd),
      R("Ev_MT_BLL_Conf_GetVMPParam_Cmd", "OnUIGetVMPParam_Cmd", kNew, "Ev_Mtpa_GetVMPParam_Cmd", kNone, kNone),
      R("Ev_MT_BLL_Conf_MakeTerChimeIn_Cmd", "OnUIMakeTerChimeIn_Cmd", kFwdPa, "Ev_Mtpa_MakeTerChimeIn_Cmd", kIds,
        kNone),
      R("Ev_MT_BLL_Conf_RemoveTerChimeIn_Cmd", "OnUIRemoveTerChimeIn_Cmd", kFwdPa, "Ev_Mtpa_RemoveTerChimeIn_Cmd",
        kIds, kNone),
      R("Ev_Mtpa_StartVACResult_Ntf", "OnStartVACResult_Ntf", kNtf, "Ev_MT_BLL_Conf_StartVACResult_Ntf", kBool, kNone),
      S("Ev_Mtpa_StopVACResult_Ntf", "OnStopVACResult_Ntf", &C::OnStopVACResult_Ntf),
      S("Ev_Mtpa_StartMixResult_Ntf", "OnStartMixResult_Ntf", &C::OnMixResult_Ntf),
      S("Ev_Mtpa_StopMixResult_Ntf", "OnStopMixResult_Ntf", &C::OnMixResult_Ntf),
      S("Ev_Mtpa_StartVMPResult_Rsp", "OnStartVMPResult_Rsp", &C::OnStartVMPResult_Rsp),
      S("Ev_Mtpa_StartCustomVMPResult_Rsp", "OnStartVMPResult_Rsp", &C::OnStartVMPResult_Rsp),
      S("Ev_Mtpa_StopVMPResult_Rsp", "OnStopVMPResult_Ntf", &C::OnStopVMPResult_Ntf),
      S("Ev_Mtpa_StopCustomVMPResult_Rsp", "OnStopVMPResult_Ntf", &C::OnStopVMPResult_Ntf),
      S("Ev_Mtpa_SetVMPParamResult_Rsp", "OnSetVMPParamResult_Ntf", &C::OnSetVMPParamResult_Ntf),
      S("Ev_Mtpa_SetCustomVMPParamResult_Rsp", "OnSetVMPParamResult_Ntf", &C::OnSetVMPParamResult_Ntf),
      S("Ev_Mtpa_GetVMPParamResult_Ntf", "OnGetVMPParamResult_Ntf", &C::OnGetVMPParamResult_Ntf),
      S("Ev_Mtpa_DiscussParam_Ntf", "OnDiscussParam_Ntf", &C::OnDiscussParam_Ntf),
      R("Ev_MT_BLL_Conf_MakeTerMute_Cmd", "OnUIMakeTerMute_Cmd", kNew, "Ev_Mtpa_MakeTerMute_Cmd", kId, kBool),
      R("Ev_MT_BLL_Conf_MakeTerQuiet_Cmd", "OnUIMakeTerQuiet_Cmd", kNew, "Ev_Mtpa_MakeTerQuiet_Cmd", kId, kBool),
      S("Ev_Mtpa_MakeTerMute_Ntf", "OnMakeSelfMute_Ntf", &C::OnMakeSelfAudio_Ntf),
      S("Ev_Mtpa_MakeTerQuiet_Ntf", "OnMakeSelfQuiet_Ntf", &C::OnMakeSelfAudio_Ntf),
      R("Ev_MT_BLL_Conf_SwitchBroadCastStyle_Cmd", "OnSwitchBroadCastStyle_Cmd", kNew,
        "Ev_Mtpa_SwitchBroadCastStyle_Cmd", kBool, kNone),
      R("Ev_MT_BLL_Conf_mtSelectVmp_Cmd", "OnSelectVmp_Cmd", kNew, "Ev_Mtpa_SelectVmp_Req", kBool, kNone),
      R("Ev_Mtpa_SelectVmp_Rsp", "OnSelectVmp_Rsp", kNtf, "Ev_MT_BLL_Conf_SelectVmpResult_Ntf", kBool, kNone),
      R("Ev_MT_BLL_Conf_StartForceBroadcast_Cmd", "OnStartForceBroadcast_Cmd", kNew, "Ev_Mtpa_StartForceBroadcast_Cmd",
        kNone, kNone),
      R("Ev_MT_BLL_Conf_StopForceBroadcast_Cmd", "OnStopForceBroadcast_Cmd", kNew, "Ev_Mtpa_StopForceBroadcast_Cmd",
        kNone, kNone),
      S("Ev_Mtpa_McSetAudioVolume_Cmd", "OnMcSetAudioVolume_Cmd", &C::OnMcSetAudioVolume_Cmd),
      // Record and lifetime notices.
      S("Ev_Mtpa_GetConfInfo_Rsp", "OnGetConfInfo_Rsp", &C::OnGetConfInfo_Rsp),
      R("Ev_MT_BLL_Conf_ReqProlong_Cmd", "OnUIReqProlong_Cmd", kNew, "Ev_Mtpa_ReqProlong_Req", kU16, kNone),
      R("Ev_Mtpa_ReqProlong_Rsp", "OnReqProlong_Rsp", kNtf, "Ev_MT_BLL_Conf_ProlongResult_Ntf", kBool, kNone),
      S("Ev_Mtpa_SimpleConfInfo_Ntf", "OnSimpleConfInfo_Ntf", &C::OnSimpleConfInfo_Ntf),
      R("Ev_Mtpa_ConfWillEnd_Ntf", "OnConfWillEnd_Ntf", kNtf, "Ev_MT_BLL_Conf_ConfWillEnd_Ntf", kU16, kNone),
      R("Ev_Mtpa_ConfFailed_Ntf", "OnConfFailed_Ntf", kNtf, "Ev_MT_BLL_Conf_ConfFailed_Ntf", kU32, kNone),
      R("Ev_Mtpa_ConfDelay_Ntf", "OnConfDelay_Ntf", kNtf, "Ev_MT_BLL_Conf_ConfDelay_Ntf", kU16, kNone),
      R("Ev_MT_BLL_Conf_ModifyVmpShowAlias_Cmd", "OnUIModifyVmpShowAlias_Cmd", kFwdPa, "Ev_Mtpa_ModifyVmpShowAlias_Req",
        kBool, kNone),
      R("Ev_MT_BLL_Conf_ModifyConfName_Cmd", "OnUIModifyConfName_Cmd", kNew, "Ev_Mtpa_ModifyConfName_Req", kStr, kNone),
      S("Ev_MT_BLL_Conf_ModifyConfPwd_Cmd", "OnUIModifyConfPwd_Cmd", &C::OnUIModifyConfPwd_Cmd),
      R("Ev_MT_BLL_Conf_ModifyDualMode_Cmd", "OnUIModifyDualMode_Cmd", kNew, "Ev_Mtpa_ModifyConfDualMode_Req", kU32,
        kNone),
      R("Ev_MT_BLL_Conf_ModifyConfDuration_Cmd", "OnUIModifyConfDuration_Cmd", kNew, "Ev_Mtpa_ModifyDuration_Req", kU16,
        kNone),
      R("Ev_MT_BLL_Conf_SetConfDumb_Cmd", "OnUISetConfDumb_Cmd", kNew, "Ev_Mtpa_SetConfDumb_Req", kBool, kNone),
      R("Ev_MT_BLL_Conf_SetConfNoDisturb_Cmd", "OnUISetConfNoDisturb_Cmd", kNew, "Ev_Mtpa_SetConfNoDisturb_Req", kBool,
        kNone),
      R("Ev_Mtpa_ModifyConf_Rsp", "OnModifyConf_Rsp", kNtf, "Ev_MT_BLL_Conf_ModifyConfResult_Ntf", kU32, kBool),
      S("Ev_Mtpa_McInfoTer_Ntf", "OnMcuInfoTer_Ntf", &C::OnMcuInfoTer_Ntf),
      S("Ev_MT_BLL_Conf_SMS_Cmd", "OnSmsCmd", &C::OnSmsCmd),
      S("Ev_Mtpa_SMS_Ntf", "OnSmsNtf", &C::OnSmsNtf),
      S("Ev_Mtpa_VideoAlias_Req", "OnVideoAlias_Req", &C::OnVideoAlias_Req),
      S("Ev_Mtpa_PeerVideoAlias_Ntf", "OnPeerVideoAliasNtf", &C::OnPeerVideoAliasNtf),
      R("Ev_Mtpa_ConfRestTime_Ntf", "OnConfRestTime_Ntf", kNtf, "Ev_MT_BLL_Conf_RestTime_Ntf", kU16, kNone),
      // Data conference, DTMF, FEC, loss rate, stacks, sub-lists, RTC streams.
      R("Ev_MT_BLL_Conf_DataConfCreatedNtf_Cmd", "OnDataConfCreatedNtf_Cmd", kFwdPa, "Ev_Mtpa_DataConfCreatedNtf_Cmd",
        kStr, kStr),
      R("Ev_MT_BLL_Conf_JoinDataConf_Cmd", "JoinDataConf_Cmd", kFwdPa, "Ev_Mtpa_JoinDataConf_Cmd", kStr, kStr),
      R("Ev_Mtpa_JoinDataConf_Ntf", "JoinDataConf_Ntf", kFwdApi, "Ev_MT_BLL_Conf_JoinDataConf_Ntf", kNone, kNone),
      R("Ev_MT_BLL_Conf_PasswordDtmf_Cmd", "PasswordDtmf_Cmd", kFwdPa, "Ev_Mtpa_PasswordDtmf_Cmd", kStr, kNone),
      S("Ev_Mtpa_PeerIsSupportFec_Ntf", "PeerIsSupportFec_Ntf", &C::PeerIsSupportFec_Ntf),
      S("Ev_Mtpa_McReqLossRate_Cmd", "McReqLossRate_Cmd", &C::McReqLossRate_Cmd),
      R("Ev_MT_BLL_Conf_StackOnOff_Cmd", "OnStackOnOff_Cmd", kFwdPa, "Ev_Mtpa_StackOnOff_Cmd", kU32, kBool),
      S("Ev_MT_BLL_Conf_SetStack_Cmd", "OnSetStack_Cmd", &C::OnSetStack_Cmd),
      S("Ev_MT_BLL_Conf_SubMtList_Cmd", "OnSubMtListCmd", &C::OnSubMtListCmd),
      R("Ev_MT_BLL_RtcPlay_Cmd", "OnRtcPlay_Cmd", kKeep, "Ev_MT_RtcPlay_Cmd", mt::TRtcPlayParam::descriptor(), kNone),
      R("Ev_MT_RtcStreamList_Ntf", "OnRtcStreamList_Ntf", kKeep, "Ev_MT_BLL_RtcStream_Ntf", kNone, kNone),
      R("Ev_MT_RtcStreamAdded_Ntf", "OnRtcStreamAdded_Ntf", kKeep, "Ev_MT_BLL_RtcStreamAdded_Ntf", kNone, kNone),
      R("Ev_MT_RtcStreamLeft_Ntf", "OnRtcStreamLeft_Ntf", kKeep, "Ev_MT_BLL_RtcStreamLeft_Ntf", kNone, kNone),
      // The terminal's state in a cloud meeting, toward the signalling client.
      R("Ev_MT_BLL_Conf_GetQenTerDetail_Cmd", "OnGetQenTerDetailCmd", kKeep, "Ev_MtIsv_GetUserDetail_Cmd", kNone, kNone),
      R("Ev_MT_BLL_Conf_NotifyCsvConfState_Cmd", "OnNotifyCsvConfStateCmd", kKeep, "Ev_MtIsv_NotifyCsvConfState_Ntf",
        kNone, kNone),
      R("Ev_MT_BLL_Conf_NotifyCsvVoiceState_Cmd", "OnNotifyCsvVoiceStateCmd", kKeep, "Ev_MtIsv_NotifyCsvAudState_Ntf",
        kNone, kNone),
      R("Ev_MT_BLL_Conf_NotifyCsvShareState_Cmd", "OnNotifyCsvShareStateCmd", kKeep,
        "Ev_MtIsv_NotifyCsvSharedState_Ntf", kNone, kNone),
      R("Ev_MT_BLL_Conf_NotifyCsvAddUsers_Cmd", "OnNotifyCsvAddUsersCmd", kKeep, "Ev_MtIsv_InviteUser_Cmd", kNone,
        kNone),
      S("Ev_MtIsv_GetUserDetailRst_Ntf", "OnGetQenUserDetailRstNtf", &C::OnGetQenUserDetailRstNtf),
      S("Ev_MtIsv_ConfWillEnd_Ntf", "OnQenConfWillEndNtf", &C::OnQenConfWillEndNtf),
  };
  return kRows;
}

// The call object is only referred to, not owned. It may be null, in which case CallState and
// CallProtocol fall back to fixed values.
CMtConfCtrl::CMtConfCtrl(CAbstractIns* pcIns, CMtCall* pcCall) : CMtServiceAbstractHandler(pcIns), m_pcCall(pcCall) {
  // Gives the flags and the poll index their first values, so a plain member added to the class
  // belongs in that function too.
  ResetConfInfo();
}

CMtConfCtrl::~CMtConfCtrl() {
  // An armed poll timer must not outlive the control that it reports to.
  m_cPollTimer.Cancel(this);
  // Dropped, not deleted: the call object is not the control's to destroy.
  m_pcCall = nullptr;
}

// The arguments count only for the call that creates the control. Later calls return the existing
// one with its first instance and call object, even if others are passed. The pointer is not
// locked, so creation, use and destruction belong on one task.
CMtConfCtrl* CMtConfCtrl::GetInstance(CAbstractIns* pcIns, CMtCall* pcCall) {
  if (g_pcConfCtrl == nullptr) g_pcConfCtrl = new CMtConfCtrl(pcIns, pcCall);
  return g_pcConfCtrl;
}

// Never creates the control: the result is null before the first GetInstance and again after
// DestroyInstance, so callers have to check it.
CMtConfCtrl* CMtConfCtrl::Instance() { return g_pcConfCtrl; }

// Pointers obtained earlier dangle after this. A second call does nothing, since deleting null has
// no effect.
void CMtConfCtrl::DestroyInstance() {
  delete g_pcConfCtrl;
  // Reset so that the next GetInstance builds a new control, this time with the arguments it is
  // given.
  g_pcConfCtrl = nullptr;
}

// Returns the incoming names in alphabetical order, which makes the result independent of how the
// table is arranged. The sort works on a copy, so the rows keep their places.
std::vector<std::string> CMtConfCtrl::Names() {
  std::vector<std::string> vec;
  for (const TMtConfRow& t : Rows()) vec.push_back(t.pchIn);
  std::sort(vec.begin(), vec.end());
  return vec;
}

// Handlers are bound before the subscription goes out, so a message that arrives because of it
// already finds its handler. The result is always 1; it says nothing about whether the single
// registrations succeeded.
u32 CMtConfCtrl::RegisterMsgHandlers() {
  // All rows built by R register the same function here, which is why OnRelay has to search the
  // table by name.
  for (const TMtConfRow& t : Rows()) RegMsgHandler(t.pchIn, t.pfHandler);
  // The poll timer arrives as a task event and not as a named message, so it has no row and does
  // not appear in the subscription.
  RegNexEventHandler(EV_MTCONF_POLL_TIMER, &CMtConfCtrl::OnPollTimer);
  mt::TSubsMsgID tList;
  // The names are gathered first and subscribed with one request instead of one per row.
  for (const std::string& str : Names()) tList.add_msgid(str);
  SubscribeMsg(tList);
  return 1;
}

// Lets through the poll timer's event and nothing else. The result is 0 for null or for another
// event, which marks it as not handled here, and 1 for an outdated expiry, which is swallowed.
u32 CMtConfCtrl::HandleNexEvent(CMessage* pcMsg) {
  if (pcMsg == nullptr || pcMsg->event != EV_MTCONF_POLL_TIMER) return 0;
  // A stale expiry of a killed or re-armed poll timer is ours and ignored.
  if (!m_cPollTimer.TakeExpiry(pcMsg)) return 1;
  // Reached only by an expiry that the timer accepted; the base class then finds OnPollTimer
  // through the registration made in RegisterMsgHandlers.
  return CMtServiceAbstractHandler::HandleNexEvent(pcMsg);
}

// Forgets the conference but not the control's wiring: the call object, the registered handlers
// and the call state source stay. It works on the cache alone, posting no notice and not calling
// SetConfInfoKey, so a caller that wants others to learn of the change has to see to that.
void CMtConfCtrl::ResetConfInfo() {
  m_bChair = 0;
  m_bNeedEnterPwd = 0;
  m_bConfVmp = 0;
  m_bSendThisTer = 0;
  m_dwPollIdx = 0;
  m_bPollingReq = 0;
  m_bPeerSupportFec = 0;
  m_bEncPwd = 0;
  m_bPollWaitAnswer = 0;
  m_tVipList.Clear();
  m_tVipListBefore.Clear();
  // Goes in the same pass as the conference record below, because IsChair and IsSpeaker compare
  // the two; clearing just one would leave a new label measured against an old record, or the
  // reverse.
  m_tLocalLabel.Clear();
  m_tOffLineTerList.Clear();
  // Also empties the mixing parameters, which the MixParam query reads from this record.
  m_tConfInfo.Clear();
  m_tPeerVideoAlias.Clear();
  m_tPeerVideoSrc.Clear();
  m_tCustomVmpParam.Clear();
  m_tViewTerParam.Clear();
  m_tPollInfo.Clear();
  m_tPollingMt.Clear();
  m_tChairSpecAssSender.Clear();
  m_tLocalStatus.Clear();
  m_mapSeeing.clear();
  // Queries are still answered after this: the on-line list goes out with no entries rather than
  // as a failure.
  m_mapOnLineTer.clear();
  m_mapTerStatus.clear();
  // From here on GetRecallDialState returns 0 for any terminal, until a new state is set.
  m_vecRecallDial.clear();
  // The poll list and position are gone, so a running timer would come due for a poll that no
  // longer exists. An expiry already queued is then dropped in HandleNexEvent.
  m_cPollTimer.Cancel(this);
}

// Replaces the whole record rather than merging, so a field that tInfo does not carry is lost from
// the cache.
void CMtConfCtrl::SetConfInfo(const mt::TMtConfInfo& tInfo) {
  m_tConfInfo = tInfo;
  // Written before the notice goes out, so a reader that reacts to the notice by looking up the
  // key finds the new record, provided the write succeeded.
  SetConfInfoKey();
  PostMsg("Ev_MT_BLL_Conf_ConfInfo_Ntf", {&m_tConfInfo});
}

