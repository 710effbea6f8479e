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

#define MT_CONF_ROW_NUM 113u
#define MT_CONF_MAX_MEMBERS 256u
#define MT_CONF_MAX_STREAMS 256u
#define MT_CONF_MAX_VIP 30u
#define MT_CONF_MAX_APPLICANTS 21u
#define MT_CONF_MAX_SEEING 4u
#define MT_CONF_LIST_TYPES 3u

// Maps keyed by a terminal order by MCU id, then terminal id.
struct TMtIdLess {
  bool operator()(const TMtId_Api& a, const TMtId_Api& b) const {
    return a.dwMcuId != b.dwMcuId ? a.dwMcuId < b.dwMcuId : a.dwTerId < b.dwTerId;
  }
};

class CMtConf;

// One row of the registration table.
struct TMtConfRow {
  u32 dwNo;           // 1..113
  const char* pchName;
  u32 dwEvent;        // 0: raises none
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
  std::vector<TMtId_Api> vecVip;
  std::vector<TMtId_Api> vecSpeakerApply, vecChairApply, vecChimeInApply;
  std::vector<TMtConfNameInfo_Api> avecConfList[MT_CONF_LIST_TYPES];
  BOOL32 abConfListFinished[MT_CONF_LIST_TYPES];
  std::map<TMtId_Api, TMTEntityInfo_Api, TMtIdLess> mapMember;
  std::map<TMtId_Api, TMtEntityStatus_Api, TMtIdLess> mapMemberStatus;
  std::map<u32, TMtId_Api> mapSeeing;
  std::map<std::string, TRtcStream_Api> mapRtcStream;
  TViewTerParam_Api tViewTerParam;
  TMtAssVidStatusList_Api tAssRcvStatus;
  BOOL32 bRecallDial, bInP2PConf, bInMulConf, bIsCalling, bSeeTerAss;
  TMtCallLinkSate_Api tCallLinkState;
  TMtConfInfo_Api tConfInfo;
  TMtId_Api tSelfLabel;
  BOOL32 bVmpOn, bCustomVmpOn;
};

class CMtConf : public IMtConf {
 public:
  CMtConf();
  ~CMtConf() override;

  u32 Init(const u32* pdwMode) override;
  u32 Uninit() override;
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

  // Logs and maps a registration error code of the signalling service.
  static u32 GetFailReasonFromQenCode(u32 dwErrCode);

  // Registers the 113 rows in table order.
  void RegisterMsgHandlers();
  // Clears the conference state (not the recall-dial setting, the call
  // flags, the see-assistant flag, the list-finished flags or the receive
  // status of the assistant stream).
  void Reset();
  void CopyCache(TMtConfCacheCopy* ptOut);

  // ---- Handlers (registered by name; each returns 1 when handled) --------------------------
  u32 OnMcInfoTerVip_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnMcRspChairVip_Rsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnConfList_Rsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnOnLineTerList_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnTerJoin_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnTerLeft_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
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
  u32 OnApplicant(CMtMsg* pcMsg, std::vector<TMtId_Api>* pvecList);
  u32 PostCommand(const char* pchName, std::initializer_list<google::protobuf::Message*> lstBodies = {});

  // ---- The cache (object lock) ----
  BOOL32 m_bRecallDial = 0;
  BOOL32 m_bInP2PConf = 0;
  BOOL32 m_bInMulConf = 0;
  BOOL32 m_bIsCalling = 0;
  BOOL32 m_bEncrypt = 0;
  BOOL32 m_bChimeIn = 0;
  BOOL32 m_bVmpOn = 0;
  BOOL32 m_bCustomVmpOn = 0;
  BOOL32 m_bVacOn = 0;
  BOOL32 m_bDiscussOn = 0;
  BOOL32 m_bCustomMixOn = 0;
  u32 m_dwPollState = 0;
  BOOL32 m_bSelectVmp = 0;
  BOOL32 m_bSeeTerAss = 0;
  u32 m_dwTotalRoomNum = 0;
  u32 m_dwUsedRoomNum = 0;
  u32 m_dwConfRemainTime = 0;
  TCloudRecordState_Api m_tCloudRecordState{};
  BOOL32 m_abConfListFinished[MT_CONF_LIST_TYPES] = {};
  BOOL32 m_bSendThisTer = 0;
  TViewTerParam_Api m_tViewTerParam{};
  TRpMtVideoAlias_Api m_tPeerVideoAlias{};
  TMultiVideoInfo_Api m_tPeerVideoSrc{};
  TMtMissCallParam_Api m_tMissCall{};
  TMtCallLinkSate_Api m_tCallLinkState{};
  TMtAssVidStatusList_Api m_tAssSndStatus{};
  TMtAssVidStatusList_Api m_tAssRcvStatus{};
  TMtConfDetailInfo_Api m_tConfDetail{};
  TMtId_Api m_tSelfLabel{};
  u32 m_adwUnnamed[19] = {};  // copied out by a getter; nothing writes it
  TMtConfInfo_Api m_tConfInfo{};
  std::vector<TMtId_Api> m_vecVip;
  TMtId_Api m_tPollingMt{};
  TMtId_Api m_tDualStreamSender{};
  TMtCustomVmpParam_Api m_tCustomVmpParam{};
  TMtPollInfo_Api m_tPollInfo{};
  std::map<u32, TMtId_Api> m_mapSeeing;
  std::vector<TMtConfNameInfo_Api> m_avecConfList[MT_CONF_LIST_TYPES];
  std::map<TMtId_Api, TMTEntityInfo_Api, TMtIdLess> m_mapMember;
  std::map<TMtId_Api, TMtEntityStatus_Api, TMtIdLess> m_mapMemberStatus;
  std::vector<TMtId_Api> m_vecSpeakerApply;
  std::vector<TMtId_Api> m_vecChairApply;
  std::vector<TMtId_Api> m_vecChimeInApply;
  std::map<std::string, TRtcStream_Api> m_mapRtcStream;
};

#endif  // MTVIDEOCONFAPI_SRC_MTCONF_H
