// CMtConf, the conference object of a session: its cache of the
// conference state, its registration table, the handlers of the lists,
// members, registration results and cloud meetings, and the commands of
// calls and of the conference signalling service.
//
// Threads: handlers run on the session's API task; commands on any thread.
// Every read and write of the cache happens under the object lock
// (m_cObjLock), which is apart from the reference count; an event is raised
// after the lock is given back, with copies built on the heap, never with
// pointers into the cache.
#ifndef MTVIDEOCONFAPI_SRC_MTCONF_H
#define MTVIDEOCONFAPI_SRC_MTCONF_H

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "mtvideoconfapi/mtvideoconfapi.h"

// RegisterMsgHandlers reads exactly this many rows through the pointer from MtConfRows, so the
// table must never be shorter than this number.
#define MT_CONF_ROW_NUM 113u
#define MT_CONF_MAX_MEMBERS 256u
#define MT_CONF_MAX_STREAMS 256u
// The four limits from members to applicants are separate numbers, although two of them are equal
// now; changing one does not change the others.
#define MT_CONF_MAX_VIP 30u
// The VIP list the chair's command appends to stops here (TMtVipList_Api).
#define MT_CONF_VIP_BOUND 256u
#define MT_CONF_MAX_APPLICANTS 21u
#define MT_CONF_MAX_SEEING 4u
// Size of both the list array and the finished-flag array. A list type that comes from outside
// must be below 3 before it is used as an index.
#define MT_CONF_LIST_TYPES 3u

// Maps keyed by a terminal order by MCU id, then terminal id.
struct TMtIdLess {
  // Gives the strict order std::map needs: {1, 9} comes before {2, 3}, and {2, 3} before {2, 5}.
  // Two ids with the same pair are one key, whatever else the records may hold.
  bool operator()(const TMtId_Api& a, const TMtId_Api& b) const {
    return a.dwMcuId != b.dwMcuId ? a.dwMcuId < b.dwMcuId : a.dwTerId < b.dwTerId;
  }
};

// Declared early because the row below holds a pointer to a member function of the class.
class CMtConf;

// One row of the registration table.
struct TMtConfRow {
  u32 dwNo;           // 1..113
  // The row holds a bare pointer, so the name has to be text that outlives the table, such as a
  // literal.
  const char* pchName;
  u32 dwEvent;        // 0: raises none
  // Every handler has this one signature. It carries no event number, so a handler behind several
  // rows must find its row by the message name.
  u32 (CMtConf::*pfHandler)(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  bool bBuilt;        // the row has its handler
};

// The plain forwarders' rows (their table, for tests).
size_t MtConfForwarderNum();
// The rows in registration order.
const TMtConfRow* MtConfRows();
// The row of a name; null when none.
const TMtConfRow* MtConfRowOf(const std::string& strName);

// A copy of the cached lists, for the dump and for tests.
struct TMtConfCacheCopy {
  // These are true copies, so a reader may walk them without the lock while handlers go on
  // changing the originals.
  std::vector<TMtId_Api> vecVip;
  std::vector<TMtId_Api> vecSpeakerApply, vecChairApply, vecChimeInApply;
  // Indexed by list type; abConfListFinished at the same index belongs to the same list.
  std::vector<TMtConfNameInfo_Api> avecConfList[MT_CONF_LIST_TYPES];
  // This and the plain flags below have no initializers. They are undefined in a fresh local copy
  // until CopyCache has filled it.
  BOOL32 abConfListFinished[MT_CONF_LIST_TYPES];
  // Both terminal maps use the same order, so they can be walked side by side. They are separate
  // maps, so an id in one need not be in the other.
  std::map<TMtId_Api, TMTEntityInfo_Api, TMtIdLess> mapMember;
  std::map<TMtId_Api, TMtEntityStatus_Api, TMtIdLess> mapMemberStatus;
  std::map<u32, TMtId_Api> mapSeeing;
  std::map<std::string, TRtcStream_Api> mapRtcStream;
  TViewTerParam_Api tViewTerParam;
  // The receive status is the one stream status in this copy. Reset does not clear it, so it can
  // be older than the other conference values.
  TMtAssVidStatusList_Api tAssRcvStatus;
  // Of these, none is cleared by Reset; Init sets them all, with recall-dial at 1 and the rest at
  // 0.
  BOOL32 bRecallDial, bInP2PConf, bInMulConf, bIsCalling, bSeeTerAss;
  TMtCallLinkSate_Api tCallLinkState;
  TMtConfInfo_Api tConfInfo;
  TMtId_Api tSelfLabel;
  BOOL32 bVmpOn, bCustomVmpOn;
};

// Adding a cached value touches several places: the member with an initializer, a line in Reset
// or, if it must outlive a conference, in Init, and a field in TMtConfCacheCopy with its line in
// CopyCache if the dump should show it. A value forgotten in both Reset and Init would keep its
// old contents through a restart of the object.
class CMtConf : public IMtConf {
 public:
  CMtConf();
  ~CMtConf() override;

  // The mode argument is not used. Call this before messages are expected, as it is what registers
  // the handlers.
  u32 Init(const u32* pdwMode) override;
  u32 Uninit() override;
  // Answers for the conference class IID; the session id is ignored.
  u32 QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32 dwSessionId) override;

  // ---- Commands ---------------------------------------------------------------------------
  u32 MakeCallCmd(const char* pchCalledInfo, u16 wRate, u32 emProtocol) override;
  u32 SetupCreateConf(const TMtCallParam_Api* ptParam) override;
  u32 AcceptCmd() override;
  u32 RejectConfCmd() override;
  u32 HangupConfCmd(u32 emReason) override;
  u32 CallLinkStateReq() override;
  u32 FxoMakeCallCmd(const char* pchNumber) override;
  u32 FxoAcceptCmd() override;
  u32 FxoRejectCmd() override;
  u32 FxoHangupCmd() override;
  u32 LoginCsvCmd(const TNetAddr_Api* ptAddr, const TMtRegistCsvInfo_Api* ptInfo) override;
  u32 LogoutCsvCmd(const TNetAddr_Api* ptAddr) override;
  u32 JoinQenConfCmd(const TQenJoinConf_Api* ptJoin) override;
  u32 GetQenTerDetailCmd(const TMtUserIdList_Api* ptList) override;
  u32 NotifyCsvConfState(const char* pchConfE164, BOOL32 bConnected) override;
  u32 NotifyCsvVoiceState(const char* pchConfE164, BOOL32 bMute, BOOL32 bSilence) override;
  u32 NotifyCsvShareState(const char* pchConfE164, BOOL32 bShared) override;
  u32 NotifyCsvAddUsers(const char* pchConfE164, const TMtUserIdList_Api* ptList) override;
  u32 StartSpareCloudRecordCmd(const char* pchRecordInfo, u16 wRate, u32 emProtocol) override;
  u32 StopSpareCloudRecordCmd(u32 emReason) override;
  u32 GetSpareCloudRecordStateReq() override;
  u32 SetCallCap(const TMtSendCap_Api* ptSend, const TMtRecvCap_Api* ptRecv, u32 dwValue) override;
  u32 PasswordDtmfCmd(const char* pchDigits) override;

  // ---- In-conference control: commands and getters ---------------------------------------
  u32 NotSupportedCmd() override;
  // The type picks one of the MT_CONF_LIST_TYPES lists. The same type is then used with
  // GetConfListCount and GetConfList to read the cached result.
  u32 GetConfListCmd(u32 dwType) override;
  u32 JoinConfCmd(const TMtJoinConfParam_Api* ptParam) override;
  u32 CreateConfCmd(const TMtCreateConfParam_Api* ptParam) override;
  u32 GetConfDetailCmd(const char* pchConfE164) override;
  u32 GetConfListNumCmd() override;
  u32 GetOnLineTerListReq() override;
  u32 GetOffLineTerListReq() override;
  u32 GetConfInfoCmd() override;
  u32 GetConfInfoReq() override;
  u32 GetSelfLabelReq() override;
  u32 SetConfPwdCmd(const char* pchPwd) override;
  u32 DropConfTerCmd(const TMtId_Api* ptMt) override;
  u32 EndConfCmd() override;
  // The time is a u16, so 65535 is the largest value a caller can pass; a larger integer would be
  // cut by the conversion at the call.
  u32 ProlongConfTimeCmd(u16 wTime) override;
  u32 InviteTerCmd(const TMtAddr_Api* ptAddr) override;
  u32 CallOffLineTerCmd(const TMtId_Api* ptMt) override;
  u32 ModifyVmpShowAliasCmd(BOOL32 bShow) override;
  u32 ModifyConfNameCmd(const char* pchName) override;
  u32 ModifyConfTimeCmd(u16 wTime) override;
  u32 SetConfNoDisturb(BOOL32 bEnable) override;
  u32 SetConfDumb(BOOL32 bDumb) override;
  u32 SetRecallDial(BOOL32 bRecall) override;
  // Returns the setting itself and not a status. It is 1 after Init and survives Reset.
  u32 GetRecallDial() override;
  u32 DetermineRecallDial(u32 dwRecall, const char* pchDialNumber) override;
  u32 SetStack(BOOL32 bStand, u32 dwProtocol) override;
  u32 StackOnOff(BOOL32 bStart, u32 dwProtocol) override;
  u32 AdjustH264Res(const u32* pemRes, u32 dwCount) override;
  u32 MainVideoOff() override;
  u32 ModifyConfPwdCmd(BOOL32 bUsed, const char* pchPwd) override;
  u32 SetAssStreamSendModCmd(u32 dwMode) override;
  u32 ApplySpeakerCmd() override;
  u32 RejectApplySpeakerCmd() override;
  u32 AccpetSpeakerCmd(const TMtId_Api* ptMt) override;
  u32 ChairSpecSpeakerCmd(const TMtId_Api* ptMt) override;
  u32 ChairWithDrawSpeakerCmd() override;
  u32 GetVideoSeeingReq() override;
  u32 ApplyChairmanCmd() override;
  u32 RejectApplyChairmanCmd() override;
  u32 WithDrawChairmanCmd() override;
  u32 WhoIsChairCmd() override;
  u32 ChairSpecNewChairCmd(const TMtId_Api* ptMt) override;
  // Here the count is passed by pointer, while ChairSpecVipCmd takes it by value.
  u32 GetVipList(TMtId_Api* ptList, u32* pdwCount) override;
  u32 ChairSpecTerSendAssParamReq() override;
  u32 ChairSpecTerSendAssCmd(const TMtId_Api* ptMt) override;
  u32 ChairSpecVipCmd(const TMtId_Api* ptList, u32 dwNum) override;
  u32 GetGkMtlist() override;
  u32 GetVipListReq() override;
  u32 SeeSpecTerCmd(const TViewTerParam_Api* ptParam) override;
  u32 SeeSpecTerAss(const TMtId_Api* ptMt) override;
  u32 CancelSeeTerCmd() override;
  u32 ApplyChimeCmd() override;
  u32 RejectApplyChimeCmd() override;
  u32 AcceptChimeCmd(const TMtId_Api* ptMt) override;
  u32 ChairSpecChimeCmd(const TMtId_Api* ptMt) override;
  u32 MtChairPollCmd(const TMtPollInfo_Api* ptPoll) override;
  u32 GetTerListStatusReq() override;
  u32 GetSpecTerStatusCmd(const TMtId_Api* ptMt) override;
  u32 StartForceBroadcastCmd() override;
  u32 StopForceBroadcastCmd() override;
  u32 StartVacCmd() override;
  u32 StopVacCmd() override;
  u32 StartDiscussCmd() override;
  u32 StopDiscussCmd() override;
  u32 StartCustomVMPCmd(const TMtCustomVmpParam_Api* ptParam) override;
  u32 StopCustomVMPCmd() override;
  u32 SetCustomVMPParamCmd(const TMtCustomVmpParam_Api* ptParam) override;
  u32 StartConfVMPCmd(const TMtVmpParam_Api* ptParam) override;
  u32 StopConfVMPCmd() override;
  u32 SetConfVMPParamCmd(const TMtVmpParam_Api* ptParam) override;
  u32 GetVMPParamCmd() override;
  u32 SetTerMuteCmd(const TMtId_Api* ptMt, BOOL32 bMute) override;
  u32 SetTerQuiteCmd(const TMtId_Api* ptMt, BOOL32 bQuiet) override;
  u32 SwitchBroadCastStyleCmd(BOOL32 bSingle) override;
  u32 SelectVmpCmd(BOOL32 bStart) override;
  // The count is a u8, so one call can name at most 255 terminals. The same holds for adding and
  // removing mix members.
  u32 StartCustomMixCmd(const TMtId_Api* ptList, u8 byCount) override;
  u32 StopCustomMixCmd() override;
  u32 AddMixMemberCmd(const TMtId_Api* ptList, u8 byCount) override;
  u32 RemoveMixMemberCmd(const TMtId_Api* ptList, u8 byCount) override;
  u32 MixParamReq() override;
  u32 SendConfSmsCmd(const TShortMsg_Api* ptSms) override;
  BOOL32 IsInP2PConf() override;
  BOOL32 IsInMulConf() override;
  // There is no member of its own for this answer in the cache, which keeps m_bInP2PConf and
  // m_bInMulConf as two separate flags.
  BOOL32 IsInConf() override;
  BOOL32 IsCalling() override;
  // The send status is cleared by Reset and the receive status is not, so after a Reset the two
  // getters' sources can differ in age.
  void GetAssSndStreamStatus(TMtAssVidStatusList_Api* ptOut) override;
  void GetAssRcvStreamStatus(TMtAssVidStatusList_Api* ptOut) override;
  BOOL32 GetEncryptState() override;
  u32 GetChimeInState() override;
  BOOL32 GetCustomMixState() override;
  BOOL32 GetVMPState() override;
  BOOL32 GetCustomVMPState() override;
  BOOL32 GetVacState() override;
  void GetPollingMt(TMtId_Api* ptOut) override;
  u32 GetPollState() override;
  u32 GetSendThisTerParamReq() override;
  void GetSendThisTerParam(TViewTerParam_Api* ptOut) override;
  u32 GetSendThisTer() override;
  BOOL32 GetDiscussState() override;
  u32 GetSelectVmpState() override;
  u32 GetSeeSpecTerAssState() override;
  u32 GetTotalRoomNum() override;
  u32 GetUsedRoomNum() override;
  u32 GetConfRemainTime() override;
  void GetCallMissed(TMtMissCallParam_Api* ptOut) override;
  void GetTerLabel(TMtId_Api* ptOut) override;
  void GetConfInfo(TMtConfInfo_Api* ptOut) override;
  void GetPeerVideoAlias(TRpMtVideoAlias_Api* ptOut) override;
  u32 GetPeerVidAliasReq() override;
  void GetPeerVideoSrc(TMultiVideoInfo_Api* ptOut) override;
  u32 GetPeerVidSrcReq() override;
  void GetCallLinkState(TMtCallLinkSate_Api* ptOut) override;
  u32 GetAssSndVidStatusReq() override;
  u32 GetAssRcvVidStatusReq() override;
  void GetSimpleConfInfo(TMtSimpConfInfo_Api* ptOut) override;
  void GetSpeaker(TMtId_Api* ptOut) override;
  void GetChairman(TMtId_Api* ptOut) override;
  void GetSendThisTerMt(TMtId_Api* ptOut) override;
  void GetYouAreSeeing(TMtId_Api* ptOut, u32 dwChanIdx) override;
  void GetVMPParam(TMtVmpParam_Api* ptOut) override;
  void GetCustomVmpParam(TMtCustomVmpParam_Api* ptOut) override;
  u32 GetCustomVmpParamReq() override;
  void GetMixParam(TMtMixParam_Api* ptOut) override;
  u32 GetConfListCount(u32 dwType) override;
  // Reads one of the lists from a start index. Handlers may change the list between two calls, so
  // pages fetched one after another need not fit together exactly.
  u32 GetConfList(u32 dwStartIdx, TMtConfNameInfo_Api* ptList, u32* pdwCount, u32 dwType) override;
  void GetPollStateInfo(TMtPollInfo_Api* ptOut) override;
  void GetConfDetailInfo(TMtConfDetailInfo_Api* ptOut) override;
  u32 GetPollParamReq() override;
  u32 GetOnLineTerNum() override;
  u32 GetConfMtMember(u32 dwStartIdx, TMTEntityInfo_Api* ptList, u32* pdwCount) override;
  // The output comes first and the key second, against the usual order of input before output.
  void GetEntityInfo(TMTEntityInfo_Api* ptOut, const TMtId_Api* ptMt) override;
  u32 GetTerStatusNum() override;
  u32 GetConfMtMemberStatus(u32 dwStartIdx, TMtEntityStatus_Api* ptList, u32* pdwCount) override;
  u32 GetApplySpeakerNum() override;
  u32 GetApplyChairNum() override;
  u32 GetApplyChimeInNum() override;
  u32 GetApplySpeakerList(u32 dwStartIdx, TMtId_Api* ptList, u32* pdwCount) override;
  u32 GetApplyChairList(u32 dwStartIdx, TMtId_Api* ptList, u32* pdwCount) override;
  u32 GetApplyChimeInList(u32 dwStartIdx, TMtId_Api* ptList, u32* pdwCount) override;
  u32 DataConfCreatedNtf(const char* pchConfName, const char* pchConfE164) override;
  u32 P2PJoinDataConfCmd(const char* pchConfName, const char* pchText) override;
  void GetSpareCloudRecordState(TCloudRecordState_Api* ptOut) override;
  u32 GetCurPollMtReq() override;
  u32 GetDualStreamSenderReq() override;
  void GetDualStreamSender(TMtId_Api* ptOut) override;
  u32 GetEncryptTypeReq() override;
  u32 SetSubMtList(BOOL32 bSub) override;
  u32 RtcPlayCmd(const TRtcPlayParam_Api* ptParam) override;
  // Count and count pointer are u16 for the streams, while the other list getters use u32. A
  // pointer to a u32 will not compile in GetRtcStreamList.
  u16 GetRtcStreamNum() override;
  u32 GetRtcStreamList(TRtcStream_Api* ptList, u16* pwCount) override;

  // Logs and maps a registration error code of the signalling service.
  static u32 GetFailReasonFromQenCode(u32 dwErrCode);

  // Registers the 113 rows in table order.
  void RegisterMsgHandlers();
  // Clears the conference state (not the recall-dial setting, the call
  // flags, the see-assistant flag, the list-finished flags or the receive
  // status of the assistant stream).
  void Reset();
  // Takes the object lock itself. Cached values without a field in TMtConfCacheCopy, such as
  // m_tPollInfo or m_tMissCall, do not appear in the copy.
  void CopyCache(TMtConfCacheCopy* ptOut);

  // ---- Handlers (registered by name; each returns 1 when handled) --------------------------
  u32 OnMcInfoTerVip_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  // The handlers are public because the registration table is filled outside the class and needs
  // their addresses. A new one needs a table row as well as its declaration, or no message will
  // reach it.
  u32 OnMcRspChairVip_Rsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnConfList_Rsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnOnLineTerList_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnTerJoin_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnTerLeft_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  // Speaker, chairman and chime-in applications have a handler and a vector each, but the vectors
  // share one type.
  u32 OnApplySpeak_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnHasApplyChair_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnApplyChimeIn_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnVideoSeeingPos_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnGetSpecTerStatus_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnGetTerStatusList_Rsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnRegResult_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnRtcStream(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnJoinQenConfParam_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnGetQenUserDetail_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnNtCsvAddUserRst_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnRcvInvitedFromCsv_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnQenConfOut_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnQenUserAnomaly_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnQenConfWillEnd_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  // Call state, cached values, results, conference parts and forwarders.
  u32 OnLinkState_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnLinkState_Rsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  // Knows its message just by name at run time. MtConfRowOf turns that name into the row, and the
  // row holds the event number.
  u32 OnForward(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnDualStreamSender_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnMissedCall_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnCachedBool(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnAssStreamStatus(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnPollState_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnPollingMt_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnGetConfDetailInfo_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnConfRoomNum_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnConfInfo_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnConfWillEnd_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnPeerVideoSrc_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnCustomVmpParam_Rsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnPeerVideoAlias_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnSendThisTer_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnSpareCloudRecordState_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnStartStopResult(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnTerLabel_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnSimpleConfInfo_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnConfRole_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnSelfChairOrNot_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnGetVMPParamResult_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnMixParam_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnGkRegMtList_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);

 private:
  // The list is a parameter because the three applicant vectors have the same type. pvecList
  // points into the cache, so it may be read or changed only under the object lock.
  u32 OnApplicant(CMtMsg* pcMsg, std::vector<TMtId_Api>* pvecList);
  // The default empty list lets a command without arguments pass just its name. The array behind
  // an initializer_list ends with the calling expression, so the list must not be stored.
  u32 PostCommand(const char* pchName, std::initializer_list<google::protobuf::Message*> lstBodies = {});
  // Two plain strings stand side by side here and in the two helpers below. The compiler will not
  // notice if method and message name are exchanged.
  u32 PostCustomVmp(const char* pchMethod, const char* pchName, const TMtCustomVmpParam_Api* ptParam);
  u32 PostConfVmp(const char* pchMethod, const char* pchName, const TMtVmpParam_Api* ptParam);
  u32 PostMix(const char* pchMethod, const char* pchName, const TMtId_Api* ptList, u8 byCount);
  // The body is not in this header, so a source file that calls this must also see the template's
  // definition. It takes the vector by reference: when that is a cache member, the object lock has
  // to cover the whole call.
  template <class T>
  u32 PageApplicants(const std::vector<T>& vecList, u32 dwStartIdx, T* ptList, u32* pdwCount);

  // ---- The cache (object lock) ----
  BOOL32 m_bRecallDial = 0;
  // This flag and the next two describe the call and not the conference. Reset leaves them as they
  // are, so code that resets after a call has ended must set them itself.
  BOOL32 m_bInP2PConf = 0;
  BOOL32 m_bInMulConf = 0;
  BOOL32 m_bIsCalling = 0;
  // From here to m_bCustomMixOn the flags belong to the running conference, and Reset sets them to
  // 0.
  BOOL32 m_bEncrypt = 0;
  BOOL32 m_bChimeIn = 0;
  BOOL32 m_bVmpOn = 0;
  BOOL32 m_bCustomVmpOn = 0;
  BOOL32 m_bVacOn = 0;
  BOOL32 m_bDiscussOn = 0;
  BOOL32 m_bCustomMixOn = 0;
  u32 m_dwPollState = 0;
  BOOL32 m_bSelectVmp = 0;
  // Placed among conference values but not cleared by Reset; only Init sets it back to 0.
  BOOL32 m_bSeeTerAss = 0;
  u32 m_dwTotalRoomNum = 0;
  u32 m_dwUsedRoomNum = 0;
  u32 m_dwConfRemainTime = 0;
  TCloudRecordState_Api m_tCloudRecordState{};
  // Reset empties the lists in m_avecConfList but keeps these flags, so a set flag next to an
  // empty list can simply mean that a Reset came after the list was finished.
  BOOL32 m_abConfListFinished[MT_CONF_LIST_TYPES] = {};
  BOOL32 m_bSendThisTer = 0;
  TViewTerParam_Api m_tViewTerParam{};
  TRpMtVideoAlias_Api m_tPeerVideoAlias{};
  TMultiVideoInfo_Api m_tPeerVideoSrc{};
  TMtMissCallParam_Api m_tMissCall{};
  // Cleared by Reset while the call flags stay, so the link state and m_bIsCalling have to be
  // brought into line by whoever calls Reset.
  TMtCallLinkSate_Api m_tCallLinkState{};
  TMtAssVidStatusList_Api m_tAssSndStatus{};
  // Left alone by both Reset and Init; after construction it changes only when something stores a
  // new status.
  TMtAssVidStatusList_Api m_tAssRcvStatus{};
  TMtConfDetailInfo_Api m_tConfDetail{};
  // Goes back to an all-zero id on Reset, as do the polling terminal and the dual-stream sender.
  TMtId_Api m_tSelfLabel{};
  u32 m_adwUnnamed[19] = {};  // copied out by a getter; nothing writes it
  TMtConfInfo_Api m_tConfInfo{};
  std::vector<TMtId_Api> m_vecVip;
  TMtId_Api m_tPollingMt{};
  TMtId_Api m_tDualStreamSender{};
  TMtCustomVmpParam_Api m_tCustomVmpParam{};
  TMtPollInfo_Api m_tPollInfo{};
  // Look keys up with find: operator[] on a missing key would insert a zero id and so change the
  // cache during a read.
  std::map<u32, TMtId_Api> m_mapSeeing;
  std::vector<TMtConfNameInfo_Api> m_avecConfList[MT_CONF_LIST_TYPES];
  // Members and their status are stored apart, so removing a terminal from one map leaves its
  // entry in the other unless that is erased too.
  std::map<TMtId_Api, TMTEntityInfo_Api, TMtIdLess> m_mapMember;
  std::map<TMtId_Api, TMtEntityStatus_Api, TMtIdLess> m_mapMemberStatus;
  std::vector<TMtId_Api> m_vecSpeakerApply;
  std::vector<TMtId_Api> m_vecChairApply;
  std::vector<TMtId_Api> m_vecChimeInApply;
  // Ordered by the text of the key, not by arrival, so a new stream can land between two existing
  // ones and shift positions counted from the start.
  std::map<std::string, TRtcStream_Api> m_mapRtcStream;
};

#endif  // MTVIDEOCONFAPI_SRC_MTCONF_H
