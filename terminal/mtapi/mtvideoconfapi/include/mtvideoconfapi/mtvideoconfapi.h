// The video-conference module of the terminal API: its module functions,
// the conference object's interface and the flat entry points of its
// commands.
//
// The module is created once at service start (after the base API is
// initialised) and destroyed at stop. While it exists every session of the
// base API has a function set of the module with its eight objects
// (conference, camera, monitor, audio, remote control, video on demand,
// multipoint control, snapshot).
//
// Entry points take their arguments and then the session id; they return 1
// when the module is not created, the session has no function set or the
// function set has no object of the interface, else the command's result:
// 0 posted, 1 no route yet, 10200009 the message does not encode, 10200010
// the post failed; a null record or text gives 10200003 and posts nothing,
// except where a command below names its own result.
// They run on the caller's thread, take no lock of the module (the session
// map is read under a reader lock) and never wait for an answer.
//
// The module functions take the API lock (not recursive): called on the
// thread that holds it (from the observer) they return 10100015 instead of
// waiting for ever.
#ifndef MTVIDEOCONFAPI_MTVIDEOCONFAPI_H
#define MTVIDEOCONFAPI_MTVIDEOCONFAPI_H

#include "mtbaseapi/mtbaseapi.h"
#include "mtconvert/mtapirecords.h"
#include "mtvideoconfapi/mtvcids.h"
#include "mtvideoconfapi/mtvcrecords.h"
#include "mtvideoconfapi/mtvcdevice.h"

#define MTVIDEOCONFAPI_VERSION "mtvideoconfapi-1.1.20140317"
#define MT_VC_LOG_TAG "MDL_MTAPI_VC"
#define MT_VC_ERR_SUBMODULE 2
// Error ids of the module (10,200,000 + id).
#define MT_VC_ERR_NOT_CREATED 1
#define MT_VC_ERR_NULL_ARG 3
#define MT_VC_ERR_RANGE 5
#define MT_VC_ERR_ENCODE 9
#define MT_VC_ERR_POST 10
#define MT_VC_MAX_SESSIONS 128
#define MT_VC_FSET_OBJ_NUM 8

// MtMakeErrCode(1, 2, id, 0).
u32 MtVcMakeErrCode(u16 wId);

// ---- The class factory -------------------------------------------------------------------

// Writes null to *ppOut, then compares tClsId with the rows of the id table
// in order; for a class the module builds it constructs the object, calls
// Init and returns the object's QueryInterface for its own interface id (0
// with the caller's only reference). 1 for an unknown class.
u32 MtVcCreateObject(const TMtApiGuid& tClsId, IMtApiIF** ppOut, u32 dwArg);

// ---- The conference object ---------------------------------------------------------------

// Commands post one message and return the post's result (see above). They
// run on any thread at once; the handlers run on the session's API task.
class IMtConf : public IMtApiIF {
 public:
  // Call control. A null text gives 1 (MakeCallCmd, StartSpareCloudRecordCmd).
  virtual u32 MakeCallCmd(const char* pchCalledInfo, u16 wRate, u32 emProtocol) = 0;
  virtual u32 SetupCreateConf(const TMtCallParam_Api* ptParam) = 0;
  virtual u32 AcceptCmd() = 0;
  virtual u32 RejectConfCmd() = 0;
  virtual u32 HangupConfCmd(u32 emReason) = 0;
  virtual u32 CallLinkStateReq() = 0;
  // The analogue telephone line (no module of the system receives these).
  virtual u32 FxoMakeCallCmd(const char* pchNumber) = 0;
  virtual u32 FxoAcceptCmd() = 0;
  virtual u32 FxoRejectCmd() = 0;
  virtual u32 FxoHangupCmd() = 0;
  // The conference signalling service.
  virtual u32 LoginCsvCmd(const TNetAddr_Api* ptAddr, const TMtRegistCsvInfo_Api* ptInfo) = 0;
  virtual u32 LogoutCsvCmd(const TNetAddr_Api* ptAddr) = 0;
  virtual u32 JoinQenConfCmd(const TQenJoinConf_Api* ptJoin) = 0;
  virtual u32 GetQenTerDetailCmd(const TMtUserIdList_Api* ptList) = 0;
  virtual u32 NotifyCsvConfState(const char* pchConfE164, BOOL32 bConnected) = 0;
  virtual u32 NotifyCsvVoiceState(const char* pchConfE164, BOOL32 bMute, BOOL32 bSilence) = 0;
  virtual u32 NotifyCsvShareState(const char* pchConfE164, BOOL32 bShared) = 0;
  virtual u32 NotifyCsvAddUsers(const char* pchConfE164, const TMtUserIdList_Api* ptList) = 0;
  // Spare cloud recording, capabilities, tone dialling.
  virtual u32 StartSpareCloudRecordCmd(const char* pchRecordInfo, u16 wRate, u32 emProtocol) = 0;
  virtual u32 StopSpareCloudRecordCmd(u32 emReason) = 0;
  virtual u32 GetSpareCloudRecordStateReq() = 0;
  virtual u32 SetCallCap(const TMtSendCap_Api* ptSend, const TMtRecvCap_Api* ptRecv, u32 dwValue) = 0;
  // A null text gives 0 and posts nothing.
  virtual u32 PasswordDtmfCmd(const char* pchDigits) = 0;

  // ---- In-conference control ------------------------------------------------------------
  // Commands: the post's result; a null record gives 10200003, a null text
  // 1, and neither posts; a record with an enum value outside its schema
  // enum is not posted (1).
  // The three reject commands and NotSupportedCmd return 1; SetRecallDial
  // returns 0 without posting when this terminal is not the chair;
  // SetSubMtList returns 1 when the peer keeps no sub-conference list.
  // Getters copy from the cache under the object lock: value getters return
  // the value, record getters fill *ptOut (nothing for a null ptOut). List
  // getters take an in/out count (the array's capacity on the way in) and
  // return 0, 10200003 for a null array or count, 10200005 for a start
  // index beyond the list.
  virtual u32 NotSupportedCmd() = 0;
  virtual u32 GetConfListCmd(u32 dwType) = 0;
  virtual u32 JoinConfCmd(const TMtJoinConfParam_Api* ptParam) = 0;
  virtual u32 CreateConfCmd(const TMtCreateConfParam_Api* ptParam) = 0;
  virtual u32 GetConfDetailCmd(const char* pchConfE164) = 0;
  virtual u32 GetConfListNumCmd() = 0;
  virtual u32 GetOnLineTerListReq() = 0;
  virtual u32 GetOffLineTerListReq() = 0;
  virtual u32 GetConfInfoCmd() = 0;
  virtual u32 GetConfInfoReq() = 0;
  virtual u32 GetSelfLabelReq() = 0;
  virtual u32 SetConfPwdCmd(const char* pchPwd) = 0;
  virtual u32 DropConfTerCmd(const TMtId_Api* ptMt) = 0;
  virtual u32 EndConfCmd() = 0;
  virtual u32 ProlongConfTimeCmd(u16 wTime) = 0;
  virtual u32 InviteTerCmd(const TMtAddr_Api* ptAddr) = 0;
  virtual u32 CallOffLineTerCmd(const TMtId_Api* ptMt) = 0;
  virtual u32 ModifyVmpShowAliasCmd(BOOL32 bShow) = 0;
  virtual u32 ModifyConfNameCmd(const char* pchName) = 0;
  virtual u32 ModifyConfTimeCmd(u16 wTime) = 0;
  virtual u32 SetConfNoDisturb(BOOL32 bEnable) = 0;
  virtual u32 SetConfDumb(BOOL32 bDumb) = 0;
  virtual u32 SetRecallDial(BOOL32 bRecall) = 0;
  virtual u32 GetRecallDial() = 0;
  virtual u32 DetermineRecallDial(u32 dwRecall, const char* pchDialNumber) = 0;
  virtual u32 SetStack(BOOL32 bStand, u32 dwProtocol) = 0;
  virtual u32 StackOnOff(BOOL32 bStart, u32 dwProtocol) = 0;
  virtual u32 AdjustH264Res(const u32* pemRes, u32 dwCount) = 0;
  virtual u32 MainVideoOff() = 0;
  virtual u32 ModifyConfPwdCmd(BOOL32 bUsed, const char* pchPwd) = 0;
  virtual u32 SetAssStreamSendModCmd(u32 dwMode) = 0;
  virtual u32 ApplySpeakerCmd() = 0;
  virtual u32 RejectApplySpeakerCmd() = 0;
  virtual u32 AccpetSpeakerCmd(const TMtId_Api* ptMt) = 0;
  virtual u32 ChairSpecSpeakerCmd(const TMtId_Api* ptMt) = 0;
  virtual u32 ChairWithDrawSpeakerCmd() = 0;
  virtual u32 GetVideoSeeingReq() = 0;
  virtual u32 ApplyChairmanCmd() = 0;
  virtual u32 RejectApplyChairmanCmd() = 0;
  virtual u32 WithDrawChairmanCmd() = 0;
  virtual u32 WhoIsChairCmd() = 0;
  virtual u32 ChairSpecNewChairCmd(const TMtId_Api* ptMt) = 0;
  virtual u32 GetVipList(TMtId_Api* ptList, u32* pdwCount) = 0;
  virtual u32 ChairSpecTerSendAssParamReq() = 0;
  virtual u32 ChairSpecTerSendAssCmd(const TMtId_Api* ptMt) = 0;
  virtual u32 ChairSpecVipCmd(const TMtId_Api* ptList, u32 dwNum) = 0;
  virtual u32 GetGkMtlist() = 0;
  virtual u32 GetVipListReq() = 0;
  virtual u32 SeeSpecTerCmd(const TViewTerParam_Api* ptParam) = 0;
  virtual u32 SeeSpecTerAss(const TMtId_Api* ptMt) = 0;
  virtual u32 CancelSeeTerCmd() = 0;
  virtual u32 ApplyChimeCmd() = 0;
  virtual u32 RejectApplyChimeCmd() = 0;
  virtual u32 AcceptChimeCmd(const TMtId_Api* ptMt) = 0;
  virtual u32 ChairSpecChimeCmd(const TMtId_Api* ptMt) = 0;
  virtual u32 MtChairPollCmd(const TMtPollInfo_Api* ptPoll) = 0;
  virtual u32 GetTerListStatusReq() = 0;
  virtual u32 GetSpecTerStatusCmd(const TMtId_Api* ptMt) = 0;
  virtual u32 StartForceBroadcastCmd() = 0;
  virtual u32 StopForceBroadcastCmd() = 0;
  virtual u32 StartVacCmd() = 0;
  virtual u32 StopVacCmd() = 0;
  virtual u32 StartDiscussCmd() = 0;
  virtual u32 StopDiscussCmd() = 0;
  virtual u32 StartCustomVMPCmd(const TMtCustomVmpParam_Api* ptParam) = 0;
  virtual u32 StopCustomVMPCmd() = 0;
  virtual u32 SetCustomVMPParamCmd(const TMtCustomVmpParam_Api* ptParam) = 0;
  virtual u32 StartConfVMPCmd(const TMtVmpParam_Api* ptParam) = 0;
  virtual u32 StopConfVMPCmd() = 0;
  virtual u32 SetConfVMPParamCmd(const TMtVmpParam_Api* ptParam) = 0;
  virtual u32 GetVMPParamCmd() = 0;
  virtual u32 SetTerMuteCmd(const TMtId_Api* ptMt, BOOL32 bMute) = 0;
  virtual u32 SetTerQuiteCmd(const TMtId_Api* ptMt, BOOL32 bQuiet) = 0;
  virtual u32 SwitchBroadCastStyleCmd(BOOL32 bSingle) = 0;
  virtual u32 SelectVmpCmd(BOOL32 bStart) = 0;
  virtual u32 StartCustomMixCmd(const TMtId_Api* ptList, u8 byCount) = 0;
  virtual u32 StopCustomMixCmd() = 0;
  virtual u32 AddMixMemberCmd(const TMtId_Api* ptList, u8 byCount) = 0;
  virtual u32 RemoveMixMemberCmd(const TMtId_Api* ptList, u8 byCount) = 0;
  virtual u32 MixParamReq() = 0;
  virtual u32 SendConfSmsCmd(const TShortMsg_Api* ptSms) = 0;
  virtual BOOL32 IsInP2PConf() = 0;
  virtual BOOL32 IsInMulConf() = 0;
  virtual BOOL32 IsInConf() = 0;
  virtual BOOL32 IsCalling() = 0;
  virtual void GetAssSndStreamStatus(TMtAssVidStatusList_Api* ptOut) = 0;
  virtual void GetAssRcvStreamStatus(TMtAssVidStatusList_Api* ptOut) = 0;
  virtual BOOL32 GetEncryptState() = 0;
  virtual u32 GetChimeInState() = 0;
  virtual BOOL32 GetCustomMixState() = 0;
  virtual BOOL32 GetVMPState() = 0;
  virtual BOOL32 GetCustomVMPState() = 0;
  virtual BOOL32 GetVacState() = 0;
  virtual void GetPollingMt(TMtId_Api* ptOut) = 0;
  virtual u32 GetPollState() = 0;
  virtual u32 GetSendThisTerParamReq() = 0;
  virtual void GetSendThisTerParam(TViewTerParam_Api* ptOut) = 0;
  virtual u32 GetSendThisTer() = 0;
  virtual BOOL32 GetDiscussState() = 0;
  virtual u32 GetSelectVmpState() = 0;
  virtual u32 GetSeeSpecTerAssState() = 0;
  virtual u32 GetTotalRoomNum() = 0;
  virtual u32 GetUsedRoomNum() = 0;
  virtual u32 GetConfRemainTime() = 0;
  virtual void GetCallMissed(TMtMissCallParam_Api* ptOut) = 0;
  virtual void GetTerLabel(TMtId_Api* ptOut) = 0;
  virtual void GetConfInfo(TMtConfInfo_Api* ptOut) = 0;
  virtual void GetPeerVideoAlias(TRpMtVideoAlias_Api* ptOut) = 0;
  virtual u32 GetPeerVidAliasReq() = 0;
  virtual void GetPeerVideoSrc(TMultiVideoInfo_Api* ptOut) = 0;
  virtual u32 GetPeerVidSrcReq() = 0;
  virtual void GetCallLinkState(TMtCallLinkSate_Api* ptOut) = 0;
  virtual u32 GetAssSndVidStatusReq() = 0;
  virtual u32 GetAssRcvVidStatusReq() = 0;
  virtual void GetSimpleConfInfo(TMtSimpConfInfo_Api* ptOut) = 0;
  virtual void GetSpeaker(TMtId_Api* ptOut) = 0;
  virtual void GetChairman(TMtId_Api* ptOut) = 0;
  virtual void GetSendThisTerMt(TMtId_Api* ptOut) = 0;
  virtual void GetYouAreSeeing(TMtId_Api* ptOut, u32 dwChanIdx) = 0;
  virtual void GetVMPParam(TMtVmpParam_Api* ptOut) = 0;
  virtual void GetCustomVmpParam(TMtCustomVmpParam_Api* ptOut) = 0;
  virtual u32 GetCustomVmpParamReq() = 0;
  virtual void GetMixParam(TMtMixParam_Api* ptOut) = 0;
  virtual u32 GetConfListCount(u32 dwType) = 0;
  virtual u32 GetConfList(u32 dwStartIdx, TMtConfNameInfo_Api* ptList, u32* pdwCount, u32 dwType) = 0;
  virtual void GetPollStateInfo(TMtPollInfo_Api* ptOut) = 0;
  virtual void GetConfDetailInfo(TMtConfDetailInfo_Api* ptOut) = 0;
  virtual u32 GetPollParamReq() = 0;
  virtual u32 GetOnLineTerNum() = 0;
  virtual u32 GetConfMtMember(u32 dwStartIdx, TMTEntityInfo_Api* ptList, u32* pdwCount) = 0;
  virtual void GetEntityInfo(TMTEntityInfo_Api* ptOut, const TMtId_Api* ptMt) = 0;
  virtual u32 GetTerStatusNum() = 0;
  virtual u32 GetConfMtMemberStatus(u32 dwStartIdx, TMtEntityStatus_Api* ptList, u32* pdwCount) = 0;
  virtual u32 GetApplySpeakerNum() = 0;
  virtual u32 GetApplyChairNum() = 0;
  virtual u32 GetApplyChimeInNum() = 0;
  virtual u32 GetApplySpeakerList(u32 dwStartIdx, TMtId_Api* ptList, u32* pdwCount) = 0;
  virtual u32 GetApplyChairList(u32 dwStartIdx, TMtId_Api* ptList, u32* pdwCount) = 0;
  virtual u32 GetApplyChimeInList(u32 dwStartIdx, TMtId_Api* ptList, u32* pdwCount) = 0;
  virtual u32 DataConfCreatedNtf(const char* pchConfName, const char* pchConfE164) = 0;
  virtual u32 P2PJoinDataConfCmd(const char* pchConfName, const char* pchText) = 0;
  virtual void GetSpareCloudRecordState(TCloudRecordState_Api* ptOut) = 0;
  virtual u32 GetCurPollMtReq() = 0;
  virtual u32 GetDualStreamSenderReq() = 0;
  virtual void GetDualStreamSender(TMtId_Api* ptOut) = 0;
  virtual u32 GetEncryptTypeReq() = 0;
  virtual u32 SetSubMtList(BOOL32 bSub) = 0;
  virtual u32 RtcPlayCmd(const TRtcPlayParam_Api* ptParam) = 0;
  virtual u16 GetRtcStreamNum() = 0;
  virtual u32 GetRtcStreamList(TRtcStream_Api* ptList, u16* pwCount) = 0;
};

// The reason of a registration failure code of the conference signalling
// service (30302..30330 by the table, any other code 6).
u32 MtVcFailReasonFromQenCode(u32 dwErrCode);

// ---- Module functions --------------------------------------------------------------------

// 0 when created, or the failing code; the API lock is taken.
u32 VtxMt_VCCreateInstance();
// 0; 10200001 when not created.
u32 VtxMt_VCDestoryInstance();
BOOL32 VtxMt_VCIsCreated();
// 0 when the session has a function set, 1 when not, 10200001 when the
// module is not created. Takes no lock.
u32 VtxMt_VCCheckSession(u32 dwSessionId);
// The session hooks (called by the API core with its lock held).
u32 VtxMt_VCSessionCreateHook(u32 dwSessionId);
u32 VtxMt_VCSessionDestroyHook(u32 dwSessionId);
// The module's message entry: 0 when the session's function set took the
// message, 1 otherwise (null message, no function set, not created).
u32 VtxMt_VCHandleMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode, u32 dwSessionId);
// 0; 1 for a null callback; 10200001 when not created.
u32 VtxMt_VCSetNotifyCallback(MtNotifyCallback pfCallback);
// 0; 1 without a function set for the session; 10200001 when not created.
u32 VtxMt_VCSetRouteInfo(u32 dwRouteValue, u32 dwSrcIID, u32 dwDstNode, u32 dwDstIID, u32 dwSessionId);
// Console: version and build time.
s32 mtvideoconfapiver();

// ---- Entry points of the conference commands -------------------------------------------

u32 VtxMt_MakeCallCmd(const char* pchCalledInfo, u16 wRate, u32 emProtocol, u32 dwSessionId);
u32 VtxMt_SetupCreateConf(const TMtCallParam_Api* ptParam, u32 dwSessionId);
u32 VtxMt_AcceptCmd(u32 dwSessionId);
u32 VtxMt_RejectConfCmd(u32 dwSessionId);
u32 VtxMt_HangupConfCmd(u32 emReason, u32 dwSessionId);
u32 VtxMt_CallLinkStateReq(u32 dwSessionId);
u32 VtxMt_FxoMakeCallCmd(const char* pchNumber, u32 dwSessionId);
u32 VtxMt_FxoAcceptCmd(u32 dwSessionId);
u32 VtxMt_FxoRejectCmd(u32 dwSessionId);
u32 VtxMt_FxoHangupCmd(u32 dwSessionId);
u32 VtxMt_LoginCsvCmd(const TNetAddr_Api* ptAddr, const TMtRegistCsvInfo_Api* ptInfo, u32 dwSessionId);
u32 VtxMt_LogoutCsvCmd(const TNetAddr_Api* ptAddr, u32 dwSessionId);
u32 VtxMt_JoinQenConfCmd(const TQenJoinConf_Api* ptJoin, u32 dwSessionId);
u32 VtxMt_GetQenTerDetailCmd(const TMtUserIdList_Api* ptList, u32 dwSessionId);
u32 VtxMt_NotifyCsvConfState(const char* pchConfE164, BOOL32 bConnected, u32 dwSessionId);
u32 VtxMt_NotifyCsvVoiceState(const char* pchConfE164, BOOL32 bMute, BOOL32 bSilence, u32 dwSessionId);
u32 VtxMt_NotifyCsvShareState(const char* pchConfE164, BOOL32 bShared, u32 dwSessionId);
u32 VtxMt_NotifyCsvAddUsers(const char* pchConfE164, const TMtUserIdList_Api* ptList, u32 dwSessionId);
u32 VtxMt_StartSpareCloudRecordCmd(const char* pchRecordInfo, u16 wRate, u32 emProtocol, u32 dwSessionId);
// The command gets the reason 1.
u32 VtxMt_StopSpareCloudRecordCmd(u32 dwSessionId);
u32 VtxMt_GetSpareCloudRecordStateReq(u32 dwSessionId);
u32 VtxMt_SetCallCap(const TMtSendCap_Api* ptSend, const TMtRecvCap_Api* ptRecv, u32 dwValue, u32 dwSessionId);
u32 VtxMt_PasswordDtmfCmd(const char* pchDigits, u32 dwSessionId);

// ---- Entry points of the in-conference control ------------------------------------------
// Value and record getters write the caller's cell or record and return 0;
// 1 as above (the cell is left untouched), 10200003 for a null cell.
u32 VtxMt_GetConfListCmd(u32 dwType, u32 dwSessionId);
u32 VtxMt_JoinConfCmd(const TMtJoinConfParam_Api* ptParam, u32 dwSessionId);
u32 VtxMt_CreateConfCmd(const TMtCreateConfParam_Api* ptParam, u32 dwSessionId);
u32 VtxMt_GetConfDetailCmd(const char* pchConfE164, u32 dwSessionId);
u32 VtxMt_GetConfListNumCmd(u32 dwSessionId);
u32 VtxMt_GetOnLineTerListReq(u32 dwSessionId);
u32 VtxMt_GetOffLineTerListReq(u32 dwSessionId);
u32 VtxMt_GetConfInfoCmd(u32 dwSessionId);
u32 VtxMt_GetConfInfoReq(u32 dwSessionId);
u32 VtxMt_GetSelfLabelReq(u32 dwSessionId);
u32 VtxMt_SetConfPwdCmd(const char* pchPwd, u32 dwSessionId);
u32 VtxMt_DropConfTerCmd(const TMtId_Api* ptMt, u32 dwSessionId);
u32 VtxMt_EndConfCmd(u32 dwSessionId);
u32 VtxMt_ProlongConfTimeCmd(u16 wTime, u32 dwSessionId);
u32 VtxMt_InviteTerCmd(const TMtAddr_Api* ptAddr, u32 dwSessionId);
u32 VtxMt_CallOffLineTerCmd(const TMtId_Api* ptMt, u32 dwSessionId);
u32 VtxMt_ModifyVmpShowAliasCmd(BOOL32 bShow, u32 dwSessionId);
u32 VtxMt_ModifyConfNameCmd(const char* pchName, u32 dwSessionId);
u32 VtxMt_ModifyConfTimeCmd(u16 wTime, u32 dwSessionId);
u32 VtxMt_SetConfNoDisturb(BOOL32 bEnable, u32 dwSessionId);
u32 VtxMt_SetConfDumb(BOOL32 bDumb, u32 dwSessionId);
u32 VtxMt_SetRecallDial(BOOL32 bRecall, u32 dwSessionId);
u32 VtxMt_GetRecallDial(u32* pdwOut, u32 dwSessionId);
u32 VtxMt_DetermineRecallDial(u32 dwRecall, const char* pchDialNumber, u32 dwSessionId);
u32 VtxMt_SetStack(BOOL32 bStand, u32 dwProtocol, u32 dwSessionId);
u32 VtxMt_StackOnOff(BOOL32 bStart, u32 dwProtocol, u32 dwSessionId);
u32 VtxMt_AdjustH264Res(const u32* pemRes, u32 dwCount, u32 dwSessionId);
u32 VtxMt_MainVideoOff(u32 dwSessionId);
u32 VtxMt_ModifyConfPwdCmd(BOOL32 bUsed, const char* pchPwd, u32 dwSessionId);
u32 VtxMt_SetAssStreamSendModCmd(u32 dwMode, u32 dwSessionId);
u32 VtxMt_ApplySpeakerCmd(u32 dwSessionId);
u32 VtxMt_RejectApplySpeakerCmd(u32 dwSessionId);
u32 VtxMt_AccpetSpeakerCmd(const TMtId_Api* ptMt, u32 dwSessionId);
u32 VtxMt_ChairSpecSpeakerCmd(const TMtId_Api* ptMt, u32 dwSessionId);
u32 VtxMt_ChairWithDrawSpeakerCmd(u32 dwSessionId);
u32 VtxMt_GetVideoSeeingReq(u32 dwSessionId);
u32 VtxMt_ApplyChairmanCmd(u32 dwSessionId);
u32 VtxMt_RejectApplyChairmanCmd(u32 dwSessionId);
u32 VtxMt_WithDrawChairmanCmd(u32 dwSessionId);
u32 VtxMt_WhoIsChairCmd(u32 dwSessionId);
u32 VtxMt_ChairSpecNewChairCmd(const TMtId_Api* ptMt, u32 dwSessionId);
u32 VtxMt_GetVipList(TMtId_Api* ptList, u32* pdwCount, u32 dwSessionId);
u32 VtxMt_ChairSpecTerSendAssParamReq(u32 dwSessionId);
u32 VtxMt_ChairSpecTerSendAssCmd(const TMtId_Api* ptMt, u32 dwSessionId);
u32 VtxMt_ChairSpecVipCmd(const TMtId_Api* ptList, u32 dwNum, u32 dwSessionId);
u32 VtxMt_GetGkMtlist(u32 dwSessionId);
u32 VtxMt_GetVipListReq(u32 dwSessionId);
u32 VtxMt_SeeSpecTerCmd(const TViewTerParam_Api* ptParam, u32 dwSessionId);
u32 VtxMt_SeeSpecTerAss(const TMtId_Api* ptMt, u32 dwSessionId);
u32 VtxMt_CancelSeeTerCmd(u32 dwSessionId);
u32 VtxMt_ApplyChimeCmd(u32 dwSessionId);
u32 VtxMt_RejectApplyChimeCmd(u32 dwSessionId);
u32 VtxMt_AcceptChimeCmd(const TMtId_Api* ptMt, u32 dwSessionId);
u32 VtxMt_ChairSpecChimeCmd(const TMtId_Api* ptMt, u32 dwSessionId);
u32 VtxMt_MtChairPollCmd(const TMtPollInfo_Api* ptPoll, u32 dwSessionId);
u32 VtxMt_GetTerListStatusReq(u32 dwSessionId);
u32 VtxMt_GetSpecTerStatusCmd(const TMtId_Api* ptMt, u32 dwSessionId);
u32 VtxMt_StartForceBroadcastCmd(u32 dwSessionId);
u32 VtxMt_StopForceBroadcastCmd(u32 dwSessionId);
u32 VtxMt_StartVacCmd(u32 dwSessionId);
u32 VtxMt_StopVacCmd(u32 dwSessionId);
u32 VtxMt_StartDiscussCmd(u32 dwSessionId);
u32 VtxMt_StopDiscussCmd(u32 dwSessionId);
u32 VtxMt_StartCustomVMPCmd(const TMtCustomVmpParam_Api* ptParam, u32 dwSessionId);
u32 VtxMt_StopCustomVMPCmd(u32 dwSessionId);
u32 VtxMt_SetCustomVMPParamCmd(const TMtCustomVmpParam_Api* ptParam, u32 dwSessionId);
u32 VtxMt_StartConfVMPCmd(const TMtVmpParam_Api* ptParam, u32 dwSessionId);
u32 VtxMt_StopConfVMPCmd(u32 dwSessionId);
u32 VtxMt_SetConfVMPParamCmd(const TMtVmpParam_Api* ptParam, u32 dwSessionId);
u32 VtxMt_GetVMPParamCmd(u32 dwSessionId);
u32 VtxMt_SetTerMuteCmd(const TMtId_Api* ptMt, BOOL32 bMute, u32 dwSessionId);
u32 VtxMt_SetTerQuiteCmd(const TMtId_Api* ptMt, BOOL32 bQuiet, u32 dwSessionId);
u32 VtxMt_SwitchBroadCastStyleCmd(BOOL32 bSingle, u32 dwSessionId);
u32 VtxMt_SelectVmpCmd(BOOL32 bStart, u32 dwSessionId);
u32 VtxMt_StartCustomMixCmd(const TMtId_Api* ptList, u8 byCount, u32 dwSessionId);
u32 VtxMt_StopCustomMixCmd(u32 dwSessionId);
u32 VtxMt_AddMixMemberCmd(const TMtId_Api* ptList, u8 byCount, u32 dwSessionId);
u32 VtxMt_RemoveMixMemberCmd(const TMtId_Api* ptList, u8 byCount, u32 dwSessionId);
u32 VtxMt_MixParamReq(u32 dwSessionId);
u32 VtxMt_SendConfSmsCmd(const TShortMsg_Api* ptSms, u32 dwSessionId);
u32 VtxMt_IsInP2PConf(BOOL32* pbOut, u32 dwSessionId);
u32 VtxMt_IsInMulConf(BOOL32* pbOut, u32 dwSessionId);
u32 VtxMt_IsInConf(BOOL32* pbOut, u32 dwSessionId);
u32 VtxMt_IsCalling(BOOL32* pbOut, u32 dwSessionId);
u32 VtxMt_GetAssSndStreamStatus(TMtAssVidStatusList_Api* ptOut, u32 dwSessionId);
u32 VtxMt_GetAssRcvStreamStatus(TMtAssVidStatusList_Api* ptOut, u32 dwSessionId);
u32 VtxMt_GetEncryptState(BOOL32* pbOut, u32 dwSessionId);
u32 VtxMt_GetChimeInState(u32* pdwOut, u32 dwSessionId);
u32 VtxMt_GetCustomMixState(BOOL32* pbOut, u32 dwSessionId);
u32 VtxMt_GetVMPState(BOOL32* pbOut, u32 dwSessionId);
u32 VtxMt_GetCustomVMPState(BOOL32* pbOut, u32 dwSessionId);
u32 VtxMt_GetVacState(BOOL32* pbOut, u32 dwSessionId);
u32 VtxMt_GetPollingMt(TMtId_Api* ptOut, u32 dwSessionId);
u32 VtxMt_GetPollState(u32* pdwOut, u32 dwSessionId);
u32 VtxMt_GetSendThisTerParamReq(u32 dwSessionId);
u32 VtxMt_GetSendThisTerParam(TViewTerParam_Api* ptOut, u32 dwSessionId);
u32 VtxMt_GetSendThisTer(u32* pdwOut, u32 dwSessionId);
u32 VtxMt_GetDiscussState(BOOL32* pbOut, u32 dwSessionId);
u32 VtxMt_GetSelectVmpState(u32* pdwOut, u32 dwSessionId);
u32 VtxMt_GetSeeSpecTerAssState(u32* pdwOut, u32 dwSessionId);
u32 VtxMt_GetTotalRoomNum(u32* pdwOut, u32 dwSessionId);
u32 VtxMt_GetUsedRoomNum(u32* pdwOut, u32 dwSessionId);
u32 VtxMt_GetConfRemainTime(u32* pdwOut, u32 dwSessionId);
u32 VtxMt_GetCallMissed(TMtMissCallParam_Api* ptOut, u32 dwSessionId);
u32 VtxMt_GetTerLabel(TMtId_Api* ptOut, u32 dwSessionId);
u32 VtxMt_GetConfInfo(TMtConfInfo_Api* ptOut, u32 dwSessionId);
u32 VtxMt_GetPeerVideoAlias(TRpMtVideoAlias_Api* ptOut, u32 dwSessionId);
u32 VtxMt_GetPeerVidAliasReq(u32 dwSessionId);
u32 VtxMt_GetPeerVideoSrc(TMultiVideoInfo_Api* ptOut, u32 dwSessionId);
u32 VtxMt_GetPeerVidSrcReq(u32 dwSessionId);
u32 VtxMt_GetCallLinkState(TMtCallLinkSate_Api* ptOut, u32 dwSessionId);
u32 VtxMt_GetAssSndVidStatusReq(u32 dwSessionId);
u32 VtxMt_GetAssRcvVidStatusReq(u32 dwSessionId);
u32 VtxMt_GetSimpleConfInfo(TMtSimpConfInfo_Api* ptOut, u32 dwSessionId);
u32 VtxMt_GetSpeaker(TMtId_Api* ptOut, u32 dwSessionId);
u32 VtxMt_GetChairman(TMtId_Api* ptOut, u32 dwSessionId);
u32 VtxMt_GetSendThisTerMt(TMtId_Api* ptOut, u32 dwSessionId);
u32 VtxMt_GetYouAreSeeing(TMtId_Api* ptOut, u32 dwChanIdx, u32 dwSessionId);
u32 VtxMt_GetVMPParam(TMtVmpParam_Api* ptOut, u32 dwSessionId);
u32 VtxMt_GetCustomVmpParam(TMtCustomVmpParam_Api* ptOut, u32 dwSessionId);
u32 VtxMt_GetCustomVmpParamReq(u32 dwSessionId);
u32 VtxMt_GetMixParam(TMtMixParam_Api* ptOut, u32 dwSessionId);
u32 VtxMt_GetConfListCount(u32* pdwOut, u32 dwType, u32 dwSessionId);
u32 VtxMt_GetConfList(u32 dwStartIdx, TMtConfNameInfo_Api* ptList, u32* pdwCount, u32 dwType, u32 dwSessionId);
u32 VtxMt_GetPollStateInfo(TMtPollInfo_Api* ptOut, u32 dwSessionId);
u32 VtxMt_GetConfDetailInfo(TMtConfDetailInfo_Api* ptOut, u32 dwSessionId);
u32 VtxMt_GetPollParamReq(u32 dwSessionId);
u32 VtxMt_GetOnLineTerNum(u32* pdwOut, u32 dwSessionId);
u32 VtxMt_GetConfMtMember(TMTEntityInfo_Api* ptList, u32* pdwCount, u32 dwStartIdx, u32 dwSessionId);
u32 VtxMt_GetEntityInfo(TMTEntityInfo_Api* ptOut, const TMtId_Api* ptMt, u32 dwSessionId);
u32 VtxMt_GetTerStatusNum(u32* pdwOut, u32 dwSessionId);
u32 VtxMt_GetConfMtMemberStatus(u32 dwStartIdx, TMtEntityStatus_Api* ptList, u32* pdwCount, u32 dwSessionId);
u32 VtxMt_GetApplySpeakerNum(u32* pdwOut, u32 dwSessionId);
u32 VtxMt_GetApplyChairNum(u32* pdwOut, u32 dwSessionId);
u32 VtxMt_GetApplyChimeInNum(u32* pdwOut, u32 dwSessionId);
u32 VtxMt_GetApplySpeakerList(u32 dwStartIdx, TMtId_Api* ptList, u32* pdwCount, u32 dwSessionId);
u32 VtxMt_GetApplyChairList(u32 dwStartIdx, TMtId_Api* ptList, u32* pdwCount, u32 dwSessionId);
u32 VtxMt_GetApplyChimeInList(u32 dwStartIdx, TMtId_Api* ptList, u32* pdwCount, u32 dwSessionId);
u32 VtxMt_DataConfCreatedNtf(const char* pchConfName, const char* pchConfE164, u32 dwSessionId);
u32 VtxMt_P2PJoinDataConfCmd(const char* pchConfName, const char* pchText, u32 dwSessionId);
u32 VtxMt_GetSpareCloudRecordState(TCloudRecordState_Api* ptOut, u32 dwSessionId);
u32 VtxMt_GetCurPollMtReq(u32 dwSessionId);
u32 VtxMt_GetDualStreamSenderReq(u32 dwSessionId);
u32 VtxMt_GetDualStreamSender(TMtId_Api* ptOut, u32 dwSessionId);
u32 VtxMt_GetEncryptTypeReq(u32 dwSessionId);
u32 VtxMt_SetSubMtList(BOOL32 bSub, u32 dwSessionId);
u32 VtxMt_RtcPlayCmd(const TRtcPlayParam_Api* ptParam, u32 dwSessionId);
u32 VtxMt_GetRtcStreamNum(u16* pwOut, u32 dwSessionId);
u32 VtxMt_GetRtcStreamList(TRtcStream_Api* ptList, u16* pwCount, u32 dwSessionId);

#endif  // MTVIDEOCONFAPI_MTVIDEOCONFAPI_H
