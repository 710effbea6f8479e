// CMtCall, the terminal's call: idle, calling, ringing, point-to-point or in
// a multipoint conference. It turns the API's call commands into commands for
// the protocol adapter ("mtpa", or "mtmc" while the built-in multipoint
// control holds a conference), follows the adapter's indications through its
// state machine and reports every change to the API and to
// "emMt_Rt_CallInfo". What it does not register goes to the channel manager
// and then to the in-conference control.
//
// The cloud join runs beside the call, never in it: its meeting number and
// its wait are members of their own, and neither its command, its parameters
// nor its time-out touch the state or the members of a call.
//
// Threads: the service task only (messages, timer events and the direct
// calls of the other modules through the peer operations). No lock.
#ifndef MTSERVICE_MTCONF_SRC_MTCALL_H
#define MTSERVICE_MTCONF_SRC_MTCALL_H

#include <map>
#include <string>

#include "mtservice/mtsrvmodule.h"
#include "mtsrvhandlerutil.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structcontacts.pb.h"

class CMtChanMgr;
class CMtConfCtrl;
class CMtServiceSecHandler;

// The security module of the table, or null when its slot holds another.
CMtServiceSecHandler* MtCallSecHandler();

#define EV_MTCALL_AUTOCALL_TIMER 29457u
#define EV_MTCALL_CREATE_TIMER 29404u
#define EV_MTCALL_JOIN_TIMER 29405u
#define EV_MTCALL_WAIT_MCC_TIMER 29481u
// The cloud join's own wait.
#define EV_MTCALL_QEN_JOIN_TIMER 29489u
#define EV_MTCALL_BANDWIDTH_TIMER 29473u
#define EV_MTCALL_SEC_WAIT_TIMER 29488u
#define MT_CALL_RAS_TIMEOUT_MS 20000u
#define MT_CALL_WAIT_MCC_MS 12000u
#define MT_CALL_AUTOCALL_MS 60000u
#define MT_CALL_BANDWIDTH_MS 5000u
#define MT_CALL_MAX_RATE 8192u
// Names of the message table; the first MT_CALL_SUBS_NUM are subscribed.
#define MT_CALL_NAME_NUM 36u
#define MT_CALL_SUBS_NUM 35u
// History texts are cut to this many bytes.
#define MT_CALL_DESCRIBE_MAX 32u

class CMtCall : public CMtServiceAbstractHandler {
 public:
  static CMtCall* GetInstance(CAbstractIns* pcIns);
  static CMtCall* Instance();
  // Deletes the object (the channel manager and the in-conference control
  // go with it) and clears the pointer.
  static void DestroyInstance();

  // Registers the table, creates the channel manager and the in-conference
  // control, arms the automatic call when it is enabled. 1.
  u32 InitCall();
  // The table in registration order (MT_CALL_NAME_NUM).
  static const char* const* Names();

  u32 HandleMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) override;
  u32 HandleNexEvent(CMessage* pcMsg) override;

  // ---- Entry points of the other modules -----------------------------------------
  u32 OnMakeCall(CMtMsg* pcMsg);
  u32 OnHangupCall(CMtMsg* pcMsg);
  u32 SetCreateJoinParam(const mt::TString& tConfId);
  void AutoCallParamChanged();
  u32 NotifyConfEncType(u32 dwType);
  // False when the call may not be strongly authenticated (logged).
  static BOOL32 PreJudgeStrongAuth(const mt::TMtCallParam& tParam);
  // The security module refused the call: idle is reported with the reason.
  void RefuseMakeCall(u32 dwReason);
  // The release of the console: timers, call record, channels, conference.
  void ResetCall();

  // ---- Computations (tests call them on the service task) ---------------------------
  void AdjustCallParam(mt::TMtCallParam* ptParam, BOOL32 bCaller);
  static std::string GetCurrentMtE164(u32 dwProtocol);
  void AdjustCallBitrate();
  // The create request's video resolution chosen from the bitrate (in place).
  static void AdjustCreateConfParam(mt::TMtCreateConfParam* ptParam);
  mt::TRpMtCap BuildCapSets();
  void AdjustH323CapList();
  void AdjustSipCapList();
  void ModifyAssCapAndSendTopa();
  static void AdjustMainVidCapPri(mt::TVidCapList* ptList, const mt::TVidPriorParam& tPri);
  static void AdjustAudCapPri(mt::TAudCapList* ptList, const mt::TMTAudioPriorCfg& tPri);
  static void LimitVidCapBitrate(mt::TVidCapList* ptList, u16 wRate);
  static void SetCapAppChan(mt::TMtCap* ptCap);
  void AdjustAssCapPri(mt::TMtSendCap* ptSend);

  // ---- History records ---------------------------------------------------------------
  mt::TMTCallRecord RecordRecvOrMissed(const mt::TMtCallParam& tParam, BOOL32 bMissed) const;
  static mt::TMTCallRecord RecordCreateConf(const mt::TMtCreateConfParam& tParam);
  mt::TMTCallRecord RecordJoinConf(const mt::TMtJoinConfParam& tParam) const;
  static mt::TMTCallRecord RecordCreateCall(const mt::TMtCallParam& tParam);
  mt::TMTCallRecord RecordP2PCall(const mt::TMtCallParam& tParam) const;
  // Text cut to at most dwMax bytes, never inside a UTF-8 character.
  static std::string CutUtf8(const std::string& strText, size_t dwMax);

  // ---- Dumps --------------------------------------------------------------------------
  void ShowCallState();
  void ShowCallParam(const mt::TMtCallParam& tParam);
  void ShowCap(u32 dwProtocol);
  void ShowChanMgr();
  void ShowConfCtrl();

  // ---- State, for the other objects and tests ------------------------------------------
  u32 GetCallState() const { return m_emCallState; }
  mt::TMtCallLinkSate GetCallLinkState() const;
  BOOL32 IsCaller() const { return m_bCaller; }
  u32 GetPeerEndpointType() const { return m_emPeerEndpointType; }
  const mt::TString& GetConfE164() const { return m_tConfE164; }
  const mt::TString& GetQenConfE164() const { return m_tQenConfE164; }
  u16 GetCallBitrate() const { return m_wCallbitrate; }
  u16 GetUpBitrate() const { return m_wUpBitrate; }
  u16 GetDownBitrate() const { return m_wDownBitrate; }
  BOOL32 IsAudioOnly() const { return m_bAudioOnly; }
  BOOL32 IsAutoRetry() const { return m_bAutoRetry; }
  BOOL32 GetRecallDial() const { return m_bRecallDial; }
  BOOL32 IsCreateConf() const { return m_bCreateConf; }
  void ClearCreateConf() { m_bCreateConf = 0; }
  BOOL32 IsPeerSupportSubConfList() const { return m_bPeerSupportSubConfList; }
  u32 GetConfProtocol() const { return m_emConfProtocol; }
  u32 GetPeerVendor() const { return m_dwPeerVendor; }
  const mt::TRpMtAddr& CreateConfMtList() const { return m_tCreateConfMtList; }
  // Test seams for the in-conference control.
  void SetStateForTest(u32 dwState) { m_emCallState = dwState; }
  void SetCreateConfForTest(BOOL32 bCreate, const mt::TRpMtAddr& tList) {
    m_bCreateConf = bCreate;
    m_tCreateConfMtList = tList;
  }
  void SetPeerSupportSubConfListForTest(BOOL32 b) { m_bPeerSupportSubConfList = b; }
  const mt::TRpMtCap& CurH323Cap() const { return m_tCurH323Cap; }
  const mt::TRpMtCap& CurSipCap() const { return m_tCurSipCap; }
  const mt::TRpMtCap& CapList() const { return m_tCapList; }
  CMtChanMgr* ChanMgr() const { return m_pcChanMgr; }
  // The channel-count table (type to count). The product keeps it empty, so
  // a call runs without channel objects; a test seeds it before the call
  // object is made.
  const std::map<u32, u32>& GetChanNum() const { return m_mapChanNum; }
  static void SeedChanNumForTest(const std::map<u32, u32>& mapNum);
  CMtConfCtrl* ConfCtrl() const { return m_pcConfCtrl; }
  bool IsTimerArmed(u32 dwTimer) const;
  // Test seams: rates and protocol as a flow would leave them.
  void SetRates(u16 wCall, u16 wUp, u16 wDown) {
    m_wCallbitrate = wCall;
    m_wUpBitrate = wUp;
    m_wDownBitrate = wDown;
    m_bAudioOnly = 0;
  }
  void SetProtocol(u32 dwProtocol) { m_emConfProtocol = dwProtocol; }
  void SetPeerVendorForTest(u32 dwVendor) { m_dwPeerVendor = dwVendor; }
  void SetCapSets(const mt::TRpMtCap& tH323, const mt::TRpMtCap& tSip) {
    m_tCurH323Cap = tH323;
    m_tCurSipCap = tSip;
  }

 private:
  explicit CMtCall(CAbstractIns* pcIns);
  ~CMtCall() override;
  void RegisterMsgHandlers();

  // ---- Handlers (each returns 1 unless its row says otherwise) ----------------------------
  u32 OnMakeCallCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnAcceptCallCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnHangupCallCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnRejectCall(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnSetCallCap(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnJoinConf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnJoinConfRsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnCreateConfReq(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnCreateConfRsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnConfListReq(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnDetailConfReq(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnDetailConfRsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnRoomPoolReq(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnRoomPoolRsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnCallincomingInd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnCallConnectedInd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnCallDisConnectedInd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnCallMissed(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnMccStart(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnP2pToMultiCall_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnNotifyConfType_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnUpLoadBitrateLessThan64_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnStackInitFailedReason_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnAdjustH264CapRes_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnSetRecallDial_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnDetermineRecallDial_Rsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnStartSpareCloudRecord_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnStopSpareCloudRecord_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnGetSpareCloudRecordState_Req(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnCallLinkStateReq(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnGetEncryptTypeReq(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnJoinQenConfCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnJoinQenConfParamNtf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnQenConfOutNtf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnInvitedFromCsvNtf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnConfListRsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);

  u32 OnAutoCall(CMessage* pcMsg);
  u32 OnCreateConfTimeout(CMessage* pcMsg);
  u32 OnJoinConfTimeout(CMessage* pcMsg);
  u32 OnWaitForMccStartTimeout(CMessage* pcMsg);
  u32 OnQenJoinTimeout(CMessage* pcMsg);
  u32 OnDebugEvent(CMessage* pcMsg);

  // ---- Steps ------------------------------------------------------------------------------
  u32 OnAcceptCall();
  void CallLinkStateNotify();
  void HangupToMtpa(u32 dwReason);
  void ReleaseCallProcess();
  void ReleaseWhenMakeCall(u32 dwReason);
  void ResetCallInfo();
  void PostRecord(const mt::TMTCallRecord& tRecord);
  void PostCallMissed(const mt::TMtCallParam& tParam);
  void PostAgentStatus(u32 dwState, const std::string& strConfE164);
  void PostCodecRelease();
  void ArmAutoCallIfEnabled(BOOL32 bNeedRetry);
  bool IsKnownPeer(const std::string& strAlias);
  void SetState(u32 dwState) { m_emCallState = dwState; }
  CMtSrvStampedTimer* TimerOf(u32 dwEvent);

  CMtChanMgr* m_pcChanMgr = nullptr;
  CMtConfCtrl* m_pcConfCtrl = nullptr;
  u32 m_emCallState = mt::emCallIdle;
  BOOL32 m_bCaller = 1;
  u32 m_emDisReason = mt::emDisconnect_End;
  u32 m_emConfProtocol = mt::emsip;
  BOOL32 m_bEncrypt = 0;
  std::string m_strPeerVersionId;
  std::string m_strPeerProductId;
  mt::TNetAddr m_tPeerAddr;
  mt::TRpMtAlias m_tPeerAlias;
  u32 m_emPeerEndpointType = mt::emEndpointTypeMT;
  mt::TMTTime m_tConfEstablishedTime;
  BOOL32 m_bPeerStack5p0 = 0;
  BOOL32 m_bCreateConf = 0;
  mt::TRpMtAddr m_tCreateConfMtList;
  mt::TString m_tConfE164;
  mt::TMtCallParam m_tCallParam;
  mt::TCloudRecordState m_tCloudRecordState;
  u16 m_wCallbitrate = 0;
  u16 m_wUpBitrate = 0;
  u16 m_wDownBitrate = 0;
  u16 m_wPeerDownBitrate = 0;
  BOOL32 m_bRateFromConnect = 0;
  BOOL32 m_bAudioOnly = 0;
  BOOL32 m_bAutoRetry = 1;
  u32 m_dwAutoCallInterval = MT_CALL_AUTOCALL_MS;
  BOOL32 m_bRecallDial = 1;
  u32 m_dwPeerVendor = 0;
  std::map<u32, u32> m_mapChanNum;
  mt::TRpMtCap m_tCapList;
  mt::TMtCap m_tCap;
  mt::TRpMtCap m_tCurH323Cap;
  mt::TRpMtCap m_tCurSipCap;
  u32 m_emEncryptType = 0;
  BOOL32 m_bPeerSupportSubConfList = 0;
  BOOL32 m_bDialJoin = 0;
  // The cloud join's meeting number, kept apart from the call's.
  mt::TString m_tQenConfE164;

  CMtSrvStampedTimer m_cAutoCallTimer{EV_MTCALL_AUTOCALL_TIMER};
  CMtSrvStampedTimer m_cCreateTimer{EV_MTCALL_CREATE_TIMER};
  CMtSrvStampedTimer m_cJoinTimer{EV_MTCALL_JOIN_TIMER};
  CMtSrvStampedTimer m_cWaitMccTimer{EV_MTCALL_WAIT_MCC_TIMER};
  CMtSrvStampedTimer m_cQenJoinTimer{EV_MTCALL_QEN_JOIN_TIMER};
};

#endif  // MTSERVICE_MTCONF_SRC_MTCALL_H
