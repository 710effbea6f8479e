// Module 8, CMtServiceLoginHandler: the sign-in module. It keeps one login
// record per server type with the predecessors from the login tactics
// ("emMt_Cfg_SvrLoginTactics"), logs the types the API names in and out in
// dependency order (asking the user interface to translate names that are
// no address), records the state notifications, forwards the API's
// business-service logins under the internal names and their answers back,
// and logs out of business services whose address changed, holding the
// change back while a call or a data conference runs (timer 29497).
//
// The access-point round (its messages and timers 29476, 29480, 29496) joins
// the registration table later; until then those names find no member.
//
// Passwords and tokens of the payloads reach no log line: lines carry names,
// types and states only.
//
// Service task only: GetInstance, the members and the direct operations;
// the module takes no lock.
#ifndef MTSERVICE_SRC_HANDLERS_MTSRVLOGINHANDLER_H
#define MTSERVICE_SRC_HANDLERS_MTSRVLOGINHANDLER_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include "mtservice/mtsrvmodule.h"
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
#define MT_SRV_LOGIN_DELAY_LOGOUT_MS 20000u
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

  // ---- State, for the access-point round and for tests ---------------------------
  const TSvrLoginItem& SvrLoginItem(u32 dwType) const { return m_atSvrLoginItem[dwType]; }
  const std::set<u32>& WaitLoginSvrs() const { return m_setWaitLoginSvr; }
  u32 SeqNo() const { return m_dwSeqNo; }
  const std::map<u32, mt::TMtAPSAddrCfg>& LastSuccessAps() const { return m_mapLastSuccessAps; }
  const std::map<u32, mt::TMTServerAddress>& DelayedSrvAddrs() const {
    return m_mapDelayedSrvAddrs;
  }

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
};

// The business-terminal flag of the access-point round (reset at Init).
u32 MtSrvBussMt();
void MtSrvSetBussMt(u32 bBussMt);

#endif  // MTSERVICE_SRC_HANDLERS_MTSRVLOGINHANDLER_H
