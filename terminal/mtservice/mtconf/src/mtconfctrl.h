// CMtConfCtrl, the in-conference control of the call. While the terminal
// takes part in a multipoint conference it keeps the conference as the
// terminal knows it (record, own label, on-line, off-line and status lists,
// chair and speaker, what each decoder channel shows, the select-view
// request, the poll, the picture composition, the VIP list and the password
// handshake), answers the API's queries from that cache, passes the API's
// commands to the adapter ("mtpa", or "mtmc" while the built-in multipoint
// control holds a conference) and turns the adapter's answers into
// notifications for the API.
//
// Every name the object takes is registered and subscribed once, in byte
// order. A handler whose payload is missing or of another type does nothing
// and still reports the message handled (a few say otherwise).
//
// Threads: the service task only (messages, the poll timer and the direct
// calls of the other objects). No lock.
#ifndef MTSERVICE_MTCONF_SRC_MTCONFCTRL_H
#define MTSERVICE_MTCONF_SRC_MTCONFCTRL_H

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "mtservice/mtsrvmodule.h"
#include "mtsrvhandlerutil.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

class CMtCall;

// Names the object registers and subscribes.
#define MT_CONFCTRL_NAME_NUM 149u
// The poll timer.
#define EV_MTCONF_POLL_TIMER 29456u
// Bounds of what the API can hold: lists that do not fit one envelope are
// cut to this many terminals; the VIP list never grows past it.
#define MT_CONFCTRL_API_LIST_MAX 256u
// Texts from peers are cut to these many bytes (whole UTF-8 characters).
#define MT_CONFCTRL_ALIAS_MAX 128u
#define MT_CONFCTRL_E164_MAX 64u
#define MT_CONFCTRL_SMS_MAX 1024u
// The largest envelope the bus carries.
#define MT_CONFCTRL_ENVELOPE_MAX 65535u

// The media processing module's own mute and quiet commands, which the
// multipoint control may order for this terminal. The media-processing
// handler installs them; while none is installed the command goes on the bus
// under "Ev_MT_BLL_CodecMute_Cmd" / "Ev_MT_BLL_CodecQuiet_Cmd", which that
// handler takes the same way. Service task.
struct TMtConfCodecOps {
  u32 (*pfCodecMuteCmd)(CMtMsg* pcMsg);
  u32 (*pfCodecQuietCmd)(CMtMsg* pcMsg);
};
void MtConfSetCodecOps(const TMtConfCodecOps* ptOps);

// The key of a terminal in the lists: (mcu_id, ter_id), mcu_id first.
typedef std::pair<u32, u32> TMtConfKey;

class CMtConfCtrl : public CMtServiceAbstractHandler {
 public:
  // The process's single object; the first call binds it to the instance
  // and the call, later calls ignore their arguments.
  static CMtConfCtrl* GetInstance(CAbstractIns* pcIns, CMtCall* pcCall);
  static CMtConfCtrl* Instance();
  static void DestroyInstance();

  // Registers the names and the poll timer and subscribes the names. 1.
  u32 RegisterMsgHandlers();
  // The registered names in byte order (MT_CONFCTRL_NAME_NUM).
  static std::vector<std::string> Names();
  u32 HandleNexEvent(CMessage* pcMsg) override;

  // Forgets the conference of the ended call (every member cleared, the
  // poll timer killed).
  void ResetConfInfo();
  void ResetConfCtrl() { ResetConfInfo(); }
  // Stores the record the own multipoint control built, writes
  // "emMt_Rt_TConfinfo" and tells the API.
  void SetConfInfo(const mt::TMtConfInfo& tInfo);
  // Sends the own status to the peer while a call is connected. 1.
  u32 OnSendStatusToPeer();
  u32 OnVidChanConnected() { return 1; }

  // ---- State, for the other objects and tests --------------------------------------
  const mt::TMtConfInfo& ConfInfo() const { return m_tConfInfo; }
  const mt::TMtId& LocalLabel() const { return m_tLocalLabel; }
  BOOL32 IsChair() const;
  BOOL32 IsSpeaker() const;
  BOOL32 ChairGranted() const { return m_bChair; }
  BOOL32 IsConfVmp() const { return m_bConfVmp; }
  BOOL32 IsEncPwd() const { return m_bEncPwd; }
  BOOL32 IsPeerSupportFec() const { return m_bPeerSupportFec; }
  const mt::TMtPollInfo& PollInfo() const { return m_tPollInfo; }
  u32 PollIdx() const { return m_dwPollIdx; }
  const mt::TRpMtId& VipList() const { return m_tVipList; }
  size_t OnLineNum() const { return m_mapOnLineTer.size(); }
  mt::TRpMtInfo GetOnLineTerList() const;
  mt::TRpMtEntityStatus GetTerStatusList() const;
  mt::TRpMtSeeing GetSeeingList() const;
  s32 GetRecallDialState(const mt::TMtId& tId) const;
  // The dump of the debug command, as text lines.
  std::vector<std::string> DumpLines() const;
  std::string Show() const;
  // The call state the status rule reads; tests replace it.
  typedef u32 (*TGetCallState)();
  static void SetCallStateSource(TGetCallState pfGet);

  // ---- Text helpers (exposed for tests) --------------------------------------------
  // At most dwMax bytes, cut before a partial character; bytes that are not
  // UTF-8 become '?'.
  static std::string SafeText(const std::string& strText, size_t dwMax);

 private:
  CMtConfCtrl(CAbstractIns* pcIns, CMtCall* pcCall);
  ~CMtConfCtrl() override;

  typedef u32 (CMtConfCtrl::*TMtConfHandler)(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  struct TMtConfRow;
  static const std::vector<TMtConfRow>& Rows();

  // ---- Cached-state operations -------------------------------------------------------
  void AddTerToList(const mt::TMtInfo* ptInfo);
  void AddTerIdToList(const mt::TMtId& tId);
  void DeleteTerFromList(const mt::TMtId& tId);
  void GetSpecTerInfo(const mt::TMtId& tId, mt::TMtInfo& tOut) const;
  void SetTerStatus(const mt::TMtEntityStatus& tStatus);
  void DeleteTerStatus(const mt::TMtId& tId);
  void SetRecallDialState(const mt::TMtId& tId, s32 nState);
  BOOL32 IsRecallDialTer(const mt::TMtId& tId) const;
  void SetConfInfoKey();
  void SendTerListToUI(BOOL32 bOnline);
  u32 CallState() const;
  u32 CallProtocol() const;

  // ---- Posting ----------------------------------------------------------------------------
  // A new message (empty session string) to the adapter; payloads not owned.
  u32 SendToMcOrPa(const char* pchName, std::initializer_list<google::protobuf::Message*> lstBodies = {});
  // A new message (empty session string) to the API side, mode keep.
  u32 PostMsg(const char* pchName, std::initializer_list<google::protobuf::Message*> lstBodies = {});
  // The answer to an API request, on its session string.
  u32 PostAnswerOf(const CMtMsg& tReq, const char* pchName, std::initializer_list<google::protobuf::Message*> lstBodies);
  // Posts *pcMsg after the envelope check: a message over the bus's bound is
  // shortened (lists cut) or, when nothing can be cut, logged and dropped.
  // bAdapter: through GetMcOrPaDst, else mode keep.
  u32 PostChecked(CMtMsg* pcMsg, BOOL32 bAdapter);
  // Pattern D: the received message renamed, session emptied.
  u32 ForwardIn(CMtMsg* pcMsg, const char* pchName, BOOL32 bAdapter);
  // The generic rows: relays that change nothing of the cache.
  u32 OnRelay(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);

  // ---- Queries -------------------------------------------------------------------------
  u32 OnCacheQuery(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnUIGetConfInfo_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnGetCurPollMt_Req(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);

  // ---- Entry and roster ----------------------------------------------------------------
  u32 OnGetTerminalInfo_Rsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnGetAllNameRsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnGetOtherTerNameRsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnMcGetTerNameReq(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnLabelNtf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnTerListRsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnTerJoinNtf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnTerLeftNtf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnOffLineTerListRsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnUIRspPwdCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnMcGetTerPwdReq(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);

  // ---- Chair, speaker, broadcast ----------------------------------------------------------
  u32 OnSeenByAll_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnCancelSeenByAll_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnSpeaker_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnChairRsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnMakeMeChair_Rsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnWithdrawChair_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);

  // ---- Viewing and status ---------------------------------------------------------------
  u32 OnYouAreSeeing_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnUISendThisTer_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnUICancelSendThisTer_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnSendThisTer_Rsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnMcGetTerStatusReq(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnTerGetTerStatus_Rsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnPeerVideoSrcInd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);

  // ---- Chair operations ------------------------------------------------------------------
  u32 OnUIPoll_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnUIDropTerCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnUIChairSpecVip_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnMcRspChairVip_Rsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnMcInfoTerVip_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnUIChairSpecTerSendAss_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);

  // ---- Media control -----------------------------------------------------------------------
  u32 OnUIStartDiscuss_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnUIStartCustomMix_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnUIStartVMP_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnUIStopVMP_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnUISetVMPParam_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnStopVACResult_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnMixResult_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnStartVMPResult_Rsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnStopVMPResult_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnSetVMPParamResult_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnGetVMPParamResult_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnDiscussParam_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnMakeSelfAudio_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnMcSetAudioVolume_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);

  // ---- Polling -------------------------------------------------------------------------------
  void PollCmd(const mt::TMtPollInfo* ptNew);
  void OnPollReq();
  void OnPolling();
  void PollStep(const mt::TMtId& tId, const mt::TTerStatus& tStatus);
  void OnChairChanged(BOOL32 bChair);
  u32 OnPollTimer(CMessage* pcMsg);
  void ArmPollTimer();
  u32 KeepMs() const;

  // ---- Record, notices, the rest ----------------------------------------------------------
  u32 OnGetConfInfo_Rsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnSimpleConfInfo_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnUIModifyConfPwd_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnMcuInfoTer_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnSmsCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnSmsNtf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnVideoAlias_Req(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnPeerVideoAliasNtf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 PeerIsSupportFec_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 McReqLossRate_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnSetStack_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnSubMtListCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnGetQenUserDetailRstNtf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnQenConfWillEndNtf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);

  // The password (or its MD5 text on SIP with the MD5 flag) as a body.
  void PasswordBody(const mt::TBytes& tTyped, mt::TBytes* ptOut, BOOL32* pbMd5) const;
  void CleanTerInfo(mt::TMtInfo* ptInfo) const;

  CMtCall* m_pcCall;
  BOOL32 m_bChair = 0;
  mt::TRpMtId m_tVipList;
  // The list held before the chair's last VIP command, for its refusal.
  mt::TRpMtId m_tVipListBefore;
  mt::TMtId m_tLocalLabel;
  BOOL32 m_bNeedEnterPwd = 0;
  mt::TRpMtInfo m_tOffLineTerList;
  mt::TMtConfInfo m_tConfInfo;
  mt::TRpMtVideoAlias m_tPeerVideoAlias;
  mt::TRpVideoInfo m_tPeerVideoSrc;
  std::map<u32, mt::TMtId> m_mapSeeing;
  std::map<TMtConfKey, mt::TMtInfo> m_mapOnLineTer;
  std::map<TMtConfKey, mt::TMtEntityStatus> m_mapTerStatus;
  BOOL32 m_bConfVmp = 0;
  mt::TMtVmpParam m_tCustomVmpParam;
  mt::TViewTerParam m_tViewTerParam;
  BOOL32 m_bSendThisTer = 0;
  mt::TMtPollInfo m_tPollInfo;
  u32 m_dwPollIdx = 0;
  BOOL32 m_bPollingReq = 0;
  mt::TMtId m_tPollingMt;
  mt::TMtId m_tChairSpecAssSender;
  std::vector<std::pair<mt::TMtId, s32>> m_vecRecallDial;
  mt::TTerStatus m_tLocalStatus;
  BOOL32 m_bPeerSupportFec = 0;
  BOOL32 m_bEncPwd = 0;
  // The poll's status request waits at most two keep times for its answer.
  BOOL32 m_bPollWaitAnswer = 0;
  CMtSrvStampedTimer m_cPollTimer{EV_MTCONF_POLL_TIMER};
};

#endif  // MTSERVICE_MTCONF_SRC_MTCONFCTRL_H
