// Module 8, CMtServiceLoginHandler: the sign-in module. It keeps one login
// record per server type with the predecessors from the login tactics
// ("emMt_Cfg_SvrLoginTactics"), logs the types the API names in and out in
// dependency order (asking the user interface to translate names that are
// no address), records the state notifications, forwards the API's
// business-service logins under the internal names and their answers back,
// and logs out of business services whose address changed, holding the
// change back while a call or a data conference runs (timer 29497).
//
// The access-point side (round, requests, replies, keep-alive, backup lists;
// timers 29476, 29480, 29496) is in mtsrvapsround.cpp, mtsrvapsproto.cpp and
// mtsrvapskeepalive.cpp.
//
// Passwords and tokens of the payloads reach no log line: lines carry names,
// types and states only.
//
// Service task only: GetInstance, the members and the direct operations;
// the module takes no lock.
#ifndef MTSERVICE_SRC_HANDLERS_MTSRVLOGINHANDLER_H
#define MTSERVICE_SRC_HANDLERS_MTSRVLOGINHANDLER_H

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "mtservice/mtsrvmodule.h"
#include "mtsrvapsreply.h"
#include "mtsrvapsstate.h"
#include "mtsrvhandlerutil.h"
#include "mtsrvsvrinfo.h"
#include "structagent.pb.h"
#include "structcfg.pb.h"

#define MT_SRV_LOGIN_NO_QUERY 0xFFFFFFFFu
// Actions of DriveSvrLogin.
#define MT_SRV_LOGIN_ACT_LOGIN 1u
#define MT_SRV_LOGIN_ACT_RESOLVED 2u
#define MT_SRV_LOGIN_ACT_LOGOUT 3u
// Timers of the module.
#define LOGIN_NEXT_APS_TIMER 29476u
#define LOGIN_APS_RETRY_TIMER 29480u
#define APS_KEEPALIVE_TIMER 29496u
#define APS_DELAY_LOGOUT_TIMER 29497u
// The held-back re-login after an account anomaly.
#define LOGIN_ANOMALY_TIMER 29498u
#define MT_SRV_LOGIN_DELAY_LOGOUT_MS 20000u
// Re-logins after account anomalies in a row (the first at once, then after
// 3000 ms and 6000 ms); one more anomaly is reported and not retried.
#define MT_SRV_LOGIN_ANOMALY_RELOGINS 3u
#define MT_SRV_LOGIN_ANOMALY_WAIT_MS 3000u
// A subscription list is sent only up to this serialized size.
#define MT_SRV_LOGIN_SUBS_BYTES_MAX 4096u
#define MT_SRV_LOGIN_SUBS_NUM 28u
// Error ids of "Ev_MT_BLL_Svr_Login_Result_Ntf".
#define MT_SRV_LOGIN_ID_NO_ADDR 4u
#define MT_SRV_LOGIN_ID_BAD_TRANSLATION 6u

// One login record per server type.
struct TSvrLoginItem {
  u32 dwSvrType;
  u32 dwPreSvrNum;
  u32 adwPreSvr[MT_SRV_SVR_TYPE_NUM];
  u32 emState;  // EmServerState
  u32 dwLastAction;
  u32 dwQueryId;
  u32 dwSeq;
};

class CMtServiceLoginHandler : public CMtServiceAbstractHandler {
 public:
  // The module, created with pcIns on the first call; later calls ignore it.
  static CMtServiceLoginHandler* GetInstance(CAbstractIns* pcIns);
  void Init() override;
  void Destroy() override;

  // The 28 names in their order.
  static const char* const* SubsNames();
  // Posts the subscription of the names when their serialized list takes at
  // most 4096 bytes; otherwise logs and posts nothing. 1 posted.
  u32 SubscribeNames(const std::vector<std::string>& vecNames);

  // ---- Login records ------------------------------------------------------
  u32 OnSvrLoginFromSdkCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnSvrLogoutFromSdkCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnSvrDomainTranslateRsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnSvrStateNtfFromService(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnSvSvrLoginTacticsCfgNtf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);

  // ---- Business services ----------------------------------------------------
  u32 OnLoginNMSResultNtf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnLoginNMSCmdMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnLogoutNMSCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnLogoutNMSNtf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnLoginPlatformAPIReq(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnLoginPlatformAPIRsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  // The platform API logout, the instant-messaging logout and the bandwidth
  // test: renamed for their service, routing kept.
  u32 OnRenameRow(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnLoginXMPPReq(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnLoginXMPPRsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnLogoutBussService(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  // Timer 29497; a stale expiry is ignored.
  u32 OnAPSDelayLogoutTimeOut(CMessage* pcMsg);

  // ---- Direct operations (service task) ----------------------------------------
  // The agent module logs in to the NMS at the address (also called by the
  // configuration handlers after a new NMS configuration). Always 1.
  u32 OnLoginNMSCmd(const mt::TMtNMSAddr* ptNms);
  // The backup lists of "emMt_Cfg_BackUpAPSList" by configured address (an
  // address already present keeps its entry). Always 1.
  u32 LoadLastSuccessApsAddrCfg();
  // The stored state table: 0 when it holds the type as logged in, else 1.
  BOOL32 IsServerLoginEnable(u32 dwType);
  // Stores the state in "emMt_Rt_SvrLoginStatus" and announces the table.
  void SaveServerLoginState(u32 dwType, u32 dwState);
  // Registration of the configured call protocol on or off. Always 1.
  u32 SetCallRegisterEnable(BOOL32 bEnable);
  // The servers in use (state not idle) to the network-management agent.
  void ReportConnectedServers();
  // Holds a changed address back until no call and no data conference runs
  // (a later change of the type replaces it) and arms timer 29497.
  void HoldBackSrvAddr(u32 dwType, const mt::TMTServerAddress& tAddr);

  // ---- Internal operations (service task) ---------------------------------------
  // One action (MT_SRV_LOGIN_ACT_*) on the record of the type, by its state.
  void DriveSvrLogin(u32 dwAction, u32 dwType);
  // DriveSvrLogin for every waiting type, in ascending order.
  void DriveWaitingSvrs(u32 dwAction);
  // The record's new state (a valid EmServerState; 0 and nothing changes
  // otherwise or for a type above 17); dependants of a server that is not
  // logged in leave the waiting set; then the stored table and the waiting
  // servers. 1 done.
  u32 SetSvrLoginState(u32 dwType, u32 dwState);

  // ---- Access-point round ------------------------------------------------------------
  u32 OnLoginApsServerWithParam(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnLoginApsServer(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnSvrLoginFromSelf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnSvrLogoutFromSelf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  // Answers of this module's own replies; one whose number is not the
  // latest answered reply is dropped.
  u32 OnLoginApsServerRsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnChangeApsNtf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  // "Ev_MT_GotoLoginAps" and "Ev_MT_LoginBackUp": the next attempt.
  u32 OnGotoLoginAps(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnLogoutApsServer(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  // At most MT_SRV_LOGIN_ANOMALY_RELOGINS re-logins in a row, counted until
  // the signalling registration succeeds or a new login or logout comes.
  u32 OnUserAnomalyNtf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  // Timer 29498: the held-back re-login.
  u32 OnAnomalyReloginTimeOut(CMessage* pcMsg);
  // Timers 29476, 29480 and 29496; stale expiries are ignored.
  u32 OnLoginNextApsTimeOut(CMessage* pcMsg);
  u32 OnLoginApsTimeOut(CMessage* pcMsg);
  u32 OnAPSKeepAlive(CMessage* pcMsg);
  // Event MT_SRV_APS_REPLY_EVENT: reads and applies the queued replies.
  u32 OnApsReplyEvent(CMessage* pcMsg);

  // ---- Access-point requests and helpers (service task) ------------------------------------
  // One login attempt with the front candidate, or with the stored list.
  u32 LoginApsAfterCloseSockets();
  u32 CheckApsAuthenticity(const std::string& strHost, u32 dwPort);
  u32 CheckApsAuthenticityAndLogin(const std::string& strHost, u32 dwPort);
  u32 QenApsRegister();
  u32 PopApsLoginQueue();
  u32 SetHasGetApsServerInfo(u32 bHas);
  u32 IsApsLoginQueueEmpty() const { return m_queApsLogin.empty() ? 1 : 0; }
  u32 SwitchBackUpAps(BOOL32 bStart);
  u32 UpdateLastSuccessApsAddrCfg();
  u32 SaveLastSuccessApsAddrCfg();
  u32 DeleteNoUseAPSKey();
  BOOL32 LoginApsWhenRegUnreachable(u32 bRecover);
  u32 OnLogoutAllServerCmd();
  BOOL32 IsSvrPredecessorsLoggedIn(u32 dwType) const;
  void LoginSvrWithPredecessors(u32 dwType);
  // The debug switch to plain HTTP; refused (0) unless the legacy setting is on.
  u32 TestUseHttp(u32 bUse);
  void SetAPSKeepAliveTimer();
  BOOL32 CheckTMTSrvInfoFromApsChanges(const mt::TMTSrvInfoFromAps& tNew);
  u32 AddChangedSrvToList(const mt::TMTServerAddress& tAddr, u32 dwType);
  BOOL32 IsCurApsInNewApsList(const mt::TMtAPSSvrAddr& tCur);

  // ---- State, for the access-point round and for tests ---------------------------
  const TSvrLoginItem& SvrLoginItem(u32 dwType) const { return m_atSvrLoginItem[dwType]; }
  const std::set<u32>& WaitLoginSvrs() const { return m_setWaitLoginSvr; }
  u32 SeqNo() const { return m_dwSeqNo; }
  const std::map<u32, mt::TMtAPSAddrCfg>& LastSuccessAps() const { return m_mapLastSuccessAps; }
  const std::map<u32, mt::TMTServerAddress>& DelayedSrvAddrs() const {
    return m_mapDelayedSrvAddrs;
  }
  const TMtSrvApsState& ApsState() const { return m_tAps; }
  const std::deque<mt::TMtAPSSvr>& ApsQueue() const { return m_queApsLogin; }
  u32 ChangeAps() const { return m_bChangeAps; }
  u32 AnomalyRelogins() const { return m_dwAnomalyRelogins; }
  const mt::TMTSrvInfoFromAps& SrvInfoFromAps() const { return m_tSrvInfoFromAps; }
  const mt::TMtAPSSvrAddr& LoginApsAddr() const { return m_tLoginApsAddr; }
  bool ApsTimerArmed(u32 dwTimerId) const;

 private:
  friend class CMtSrvSingleton<CMtServiceLoginHandler>;
  explicit CMtServiceLoginHandler(CAbstractIns* pcIns);
  ~CMtServiceLoginHandler() override;
  void RegisterMsgHandlers();
  void ResetItem(u32 dwType);
  void LoadSvrLoginTactics();
  void StartSvrLogin(TSvrLoginItem* ptItem);
  void LoginAtAddress(TSvrLoginItem* ptItem);
  bool PredecessorsLoggedIn(const TSvrLoginItem& tItem) const;
  void IssueSvrLogin(u32 dwType);
  void IssueSvrLogout(u32 dwType);
  void ReportSvrLoginResult(u32 dwId, u32 dwType, u32 dwState);
  void RequestDomainTranslate(u32 dwQueryId, const std::string& strDomain);
  void PostNew(const char* pchName, google::protobuf::Message* pcBody, u32 dwSeq);
  void ReportServer(u32 dwType, u32 dwIp, bool bConnected);
  void SetCsuEnable(bool bEnable);
  void SetSipEnable(bool bEnable);
  void RegisterApsHandlers();
  void ResetApsState();
  void LoginApsWithSvrType(const mt::TMtSvrType& tType);
  // The configured candidates into m_queApsLogin.
  void FillApsQueueFromCfg();
  void PlainApsLogin(const std::string& strHost, u32 dwPort);
  bool SendApsRequest(const std::string& strUrl, const std::string& strParams, bool bPost,
                      u32 emReq, u32 dwNo, const TLoHttpDigest* ptDigest);
  void ReadLoginReply(const TMtSrvApsReply& tReply);
  void ReadQenBody(const std::string& strBody);
  void ReadLegacyBody(const std::string& strBody);
  void ReadKeepAliveReply(const TMtSrvApsReply& tReply);
  void ReadRegisterReply(const TMtSrvApsReply& tReply);
  void AnswerApsLogin(const mt::TMtApsLoginErrcode& tErr);
  void RefuseApsAttempt(const char* pchWhy);
  void EndApsRound(u32 emResult, mt::TMtApsLoginErrcode tErr);
  void PostApsResult(const mt::TMtApsLoginErrcode& tErr, u32 dwIp);
  void PostApsMsg(const char* pchName, google::protobuf::Message* pcBody0,
                  google::protobuf::Message* pcBody1, u32 dwSeq);
  void SetApsPlatform(u32 emPlatform, bool bHttps);
  void ApplyApsAccount(const TMtSrvApsAccount& tAccount);
  // Answers a success reply that lacks a server the sign-in needs as a
  // failure (MT_SRV_APS_ERR_INCOMPLETE); false when nothing is missing.
  bool RefuseIncompleteReply(const char* pchWho, const mt::TMTSrvInfoFromAps& tSrv,
                             mt::TMtApsLoginErrcode* ptErr);
  // Ends the access-point requests still waiting for a reply, closing their
  // connections (the logout gives up on them).
  void CancelApsRequests();
  void ReloginAfterAnomaly();
  void ResetAnomalies();

  TSvrLoginItem m_atSvrLoginItem[MT_SRV_SVR_TYPE_NUM];
  std::set<u32> m_setWaitLoginSvr;
  u32 m_dwSeqNo;
  u32 m_bChangeAps;
  u32 m_bRecoverAps;
  u32 m_bHasGetApsServerInfo;
  std::map<u32, mt::TMtAPSAddrCfg> m_mapLastSuccessAps;
  mt::TMTServerAddrs m_tChangedSrvAddrs;
  std::map<u32, mt::TMTServerAddress> m_mapDelayedSrvAddrs;
  CMtSrvStampedTimer m_cDelayLogoutTimer;
  // The access-point side.
  std::deque<mt::TMtAPSSvr> m_queApsLogin;
  u32 m_dwApsReqSqn;
  mt::TMtAPSSvrAddr m_tLastApsSvrAddr;
  mt::TMtAPSSvrAddr m_tLoginApsAddr;
  mt::TMtAPSSvr m_tCurApsSvr;
  mt::TMTSrvInfoFromAps m_tSrvInfoFromAps;
  u16 m_wSrvChangeFlags;
  TMtSrvApsState m_tAps;
  CMtSrvStampedTimer m_cNextApsTimer;
  CMtSrvStampedTimer m_cApsRetryTimer;
  CMtSrvStampedTimer m_cKeepAliveTimer;
  u32 m_dwAnomalyRelogins = 0;
  u32 m_dwAnomalyCode = 0;
  CMtSrvStampedTimer m_cAnomalyTimer{LOGIN_ANOMALY_TIMER};
};

// The business-terminal flag of the access-point round (reset at Init).
u32 MtSrvBussMt();
void MtSrvSetBussMt(u32 bBussMt);

#endif  // MTSERVICE_SRC_HANDLERS_MTSRVLOGINHANDLER_H
