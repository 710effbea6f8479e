// Module 8, access-point side: the sign-in round (candidates, answers,
// retries, change of access point, logout, account anomalies) and the
// backup lists with the fall-back logins.
#include <algorithm>
#include <iterator>

#include "http_stack/lohttp.h"
#include "mtlog/mtlog.h"
#include "mtlog/mtredact.h"
#include "mtmsg/mtmsgnames.h"
#include "mtservice/mtservice.h"
#include "mtsrvagenthandler.h"
#include "mtsrvloginhandler.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structrest.pb.h"

namespace {

const char kClass[] = "CMtServiceLoginHandler";
const u32 kAnomalyElsewhere = 30315;

typedef u32 (CMtServiceLoginHandler::*TApsMember)(CMtMsg*, u32, u32);
struct TApsRow {
  const char* pchName;
  TApsMember pfMember;
};
const TApsRow kApsRows[] = {
    {"Ev_MT_LoginApsSvr_Req", &CMtServiceLoginHandler::OnLoginApsServer},
    {"Ev_MT_ChangeAps_Ntf", &CMtServiceLoginHandler::OnChangeApsNtf},
    {"Ev_MT_BLL_LoginApsSvr_Cmd", &CMtServiceLoginHandler::OnLoginApsServerWithParam},
    {"Ev_MT_BLL_LogoutApsSvr_Cmd", &CMtServiceLoginHandler::OnLogoutApsServer},
    {"Ev_MT_Svr_Login_Cmd", &CMtServiceLoginHandler::OnSvrLoginFromSelf},
    {"Ev_MT_Svr_Logout_Cmd", &CMtServiceLoginHandler::OnSvrLogoutFromSelf},
    {"Ev_MT_LoginApsSvr_Rsp", &CMtServiceLoginHandler::OnLoginApsServerRsp},
    {"Ev_MT_LoginBackUp", &CMtServiceLoginHandler::OnGotoLoginAps},
    {"Ev_MT_GotoLoginAps", &CMtServiceLoginHandler::OnGotoLoginAps},
    {mtmsgname::kIsvUserAnomalyNtf, &CMtServiceLoginHandler::OnUserAnomalyNtf},
};

// Server types whose records the logout clears, in its order.
const u32 kLogoutCleared[] = {mt::emNMS, mt::emNTS,  mt::emSUS,     mt::emStPlatform,
                              mt::emStMeeting, mt::emXNU, mt::emNTP, mt::emVRS,
                              mt::emDCS, mt::emAPS,  mt::emSIP,     mt::emNonH323,
                              mt::emStdH323, mt::emKIS, mt::emNS};

bool CallUp() {
  return MtSrvReadKey<mt::TMtCallLinkSate>("emMt_Rt_CallInfo").call_state() != mt::emCallIdle;
}

std::string AddrText(const mt::TMtAPSSvrAddr& tAddr) { return MtRedactedShortDebugString(tAddr); }

// The console switch: the debug command runs on the console's thread, the
// switch itself is a process-wide flag.
u32 ConsoleTestUseHttp(u32 dwUse) {
  if (dwUse != 0 && !MtSrvApsLegacyAllowed("mtapiusehttp")) {
    MtLogWarn(MT_SRV_LOG_TAG, "[%s::TestUseHttp] refused: legacy platforms are not enabled\n",
              kClass);
    return 0;
  }
  MtSrvApsSetTestUseHttp(dwUse);
  MtLogInfo(MT_SRV_LOG_TAG, "[%s::TestUseHttp]bUse[%d],g_bTestUseHttp[%d]", kClass,
            static_cast<int>(dwUse), static_cast<int>(MtSrvApsTestUseHttp()));
  return 1;
}

}  // namespace

void CMtServiceLoginHandler::RegisterApsHandlers() {
  for (const TApsRow& tRow : kApsRows) RegMsgHandler(tRow.pchName, tRow.pfMember);
  RegNexEventHandler(LOGIN_NEXT_APS_TIMER, &CMtServiceLoginHandler::OnLoginNextApsTimeOut);
  RegNexEventHandler(LOGIN_APS_RETRY_TIMER, &CMtServiceLoginHandler::OnLoginApsTimeOut);
  RegNexEventHandler(APS_KEEPALIVE_TIMER, &CMtServiceLoginHandler::OnAPSKeepAlive);
  RegNexEventHandler(MT_SRV_APS_REPLY_EVENT, &CMtServiceLoginHandler::OnApsReplyEvent);
  RegNexEventHandler(LOGIN_ANOMALY_TIMER, &CMtServiceLoginHandler::OnAnomalyReloginTimeOut);
  MtSrvSetTestUseHttp(&ConsoleTestUseHttp);
}

void CMtServiceLoginHandler::ResetApsState() {
  MtSrvApsClearReplies();
  const u32 dwNextNo = m_tAps.dwNextNo;
  m_tAps = TMtSrvApsState();
  // Numbers keep counting, so that a reply of the previous life stays stale.
  m_tAps.dwNextNo = dwNextNo;
  m_queApsLogin.clear();
  m_dwApsReqSqn = 0;
  m_tLastApsSvrAddr.Clear();
  m_tLoginApsAddr.Clear();
  m_tCurApsSvr.Clear();
  m_tSrvInfoFromAps.Clear();
  m_wSrvChangeFlags = 0;
  m_dwAnomalyRelogins = 0;
  MtSrvSetApsPlatform(mt::emOLD_PLATFORM);
}

bool CMtServiceLoginHandler::ApsTimerArmed(u32 dwTimerId) const {
  switch (dwTimerId) {
    case LOGIN_NEXT_APS_TIMER: return m_cNextApsTimer.IsArmed();
    case LOGIN_APS_RETRY_TIMER: return m_cApsRetryTimer.IsArmed();
    case APS_KEEPALIVE_TIMER: return m_cKeepAliveTimer.IsArmed();
    case APS_DELAY_LOGOUT_TIMER: return m_cDelayLogoutTimer.IsArmed();
    case LOGIN_ANOMALY_TIMER: return m_cAnomalyTimer.IsArmed();
    default: return false;
  }
}

u32 CMtServiceLoginHandler::TestUseHttp(u32 bUse) { return ConsoleTestUseHttp(bUse); }

// ---- The round ----------------------------------------------------------------------------------

u32 CMtServiceLoginHandler::OnLoginApsServerWithParam(CMtMsg* pcMsg, u32, u32) {
  MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnLoginApsServerWithParam]\n", kClass);
  const mt::TMtApsLoginParam* ptParam = MtSrvBodyAs<mt::TMtApsLoginParam>(pcMsg, 0);
  if (ptParam == nullptr) return 1;
  // The password stays in memory (and in the digest); the data share gets
  // the parameters without it.
  m_tAps.strPassword = ptParam->password();
  ResetAnomalies();
  mt::TMtApsLoginParam tStored = *ptParam;
  tStored.clear_password();
  tStored.clear_md5password();
  MtSrvWriteKey("emMt_Cfg_ApsLoginParam", tStored);
  m_bChangeAps = 0;
  MtSrvSetBussMt(MtSrvReadKey<mt::TBOOL32>("emMt_Rt_IsBusiSecSoftMt").value() ? 1 : 0);
  MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnLoginApsServerWithParam]start login aps\n", kClass);
  const bool bOld = MtSrvApsTestUseHttp() != 0 && MtSrvApsLegacyAllowed("mtapiusehttp login");
  SetApsPlatform(bOld ? mt::emOLD_PLATFORM : mt::emQEN_PLATFORM, !bOld);
  mt::TMtSvrType tType;
  tType.set_req_sqn(0);
  tType.set_server_type(mt::emAPS);
  LoginApsWithSvrType(tType);
  return 1;
}

u32 CMtServiceLoginHandler::OnLoginApsServer(CMtMsg*, u32, u32) {
  mt::TMtSvrType tType;
  tType.set_req_sqn(0);
  tType.set_server_type(mt::emAPS);
  LoginApsWithSvrType(tType);
  return 1;
}

u32 CMtServiceLoginHandler::OnSvrLoginFromSelf(CMtMsg* pcMsg, u32, u32) {
  const mt::TMtSvrType* ptType = MtSrvBodyAs<mt::TMtSvrType>(pcMsg, 0);
  if (ptType == nullptr || ptType->server_type() != mt::emAPS) return 0;
  LoginApsWithSvrType(*ptType);
  return 1;
}

u32 CMtServiceLoginHandler::OnSvrLogoutFromSelf(CMtMsg* pcMsg, u32, u32) {
  const mt::TMtSvrType* ptType = MtSrvBodyAs<mt::TMtSvrType>(pcMsg, 0);
  return ptType != nullptr && ptType->server_type() == mt::emAPS ? 1 : 0;
}

void CMtServiceLoginHandler::FillApsQueueFromCfg() {
  const mt::TMtAPSSvrList tCfg = MtSrvReadKey<mt::TMtAPSSvrList>("emMt_Cfg_APSList");
  m_queApsLogin.clear();
  if (tCfg.is_auto_select()) {
    for (const mt::TMtAPSSvr& tSvr : tCfg.srv_addr_list()) {
      if (tSvr.addr_type() == mt::emSrvAddrTypeDefault) m_queApsLogin.push_back(tSvr);
    }
  } else if (tCfg.cur_index() < static_cast<u32>(tCfg.srv_addr_list_size())) {
    m_queApsLogin.push_back(tCfg.srv_addr_list(static_cast<int>(tCfg.cur_index())));
  }
}

void CMtServiceLoginHandler::LoginApsWithSvrType(const mt::TMtSvrType& tType) {
  FillApsQueueFromCfg();
  m_dwApsReqSqn = tType.req_sqn();
  m_bChangeAps = 0;
  // A new round is not held up by a request of the previous one: that reply
  // is stale from here on.
  m_tAps.bHttpCallBack = 0;
  m_tAps.dwReqNo = 0;
  m_tAps.dwAnswered = 0;
  m_tAps.bHasCheckApsServerAuth = 0;
  m_tAps.emReqState = emRequestStart;
  m_tAps.dwStaleSeen = 0;
  m_bHasGetApsServerInfo = 0;
  LoginApsAfterCloseSockets();
}

u32 CMtServiceLoginHandler::OnGotoLoginAps(CMtMsg* pcMsg, u32, u32) {
  MtLogInfo(MT_SRV_LOG_TAG, "[%s::%s]\n", kClass,
            pcMsg != nullptr && pcMsg->GetMsgId() == "Ev_MT_LoginBackUp" ? "OnLoginBackUp"
                                                                          : "OnGotoLoginAps");
  LoginApsAfterCloseSockets();
  return 1;
}

u32 CMtServiceLoginHandler::OnLoginApsTimeOut(CMessage* pcMsg) {
  if (!m_cApsRetryTimer.TakeExpiry(pcMsg)) return 1;
  MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnLoginApsTimeOut]\n", kClass);
  LoginApsAfterCloseSockets();
  return 1;
}

u32 CMtServiceLoginHandler::OnLoginApsServerRsp(CMtMsg* pcMsg, u32, u32) {
  MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnLoginApsServerRsp]recieve Ev_MT_LoginApsSvr_Rsp msg \n",
            kClass);
  if (pcMsg == nullptr || pcMsg->GetSeqId() == 0 || pcMsg->GetSeqId() != m_tAps.dwAnswered) {
    MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnLoginApsServerRsp] answer %u is not the latest (%u), "
              "dropped\n", kClass, pcMsg != nullptr ? pcMsg->GetSeqId() : 0u, m_tAps.dwAnswered);
    return 1;
  }
  m_tAps.dwAnswered = 0;
  m_tAps.bHasCheckApsServerAuth = 0;
  const mt::TU32* ptSqn = MtSrvBodyAs<mt::TU32>(pcMsg, 0);
  const mt::TMtApsLoginErrcode* ptErr = MtSrvBodyAs<mt::TMtApsLoginErrcode>(pcMsg, 1);
  if (ptSqn == nullptr || ptErr == nullptr) return 1;
  const mt::TMtApsLoginErrcode tErr = *ptErr;
  if (tErr.is_sucess()) {
    EndApsRound(mt::emLogin_Succ, tErr);
    return 1;
  }
  const mt::TMtAPSSvrAddr tCurNow = MtSrvReadKey<mt::TMtAPSSvrAddr>("emMt_Rt_CurAPS");
  if (MtSrvApsPlatform() == mt::emQEN_PLATFORM && m_tAps.bLoginBackUp == 0) {
    // A configured server that did not answer at all signs in through the
    // list it gave last time.
    const bool bUnreachable = tErr.http_errcode() == 0 && m_bChangeAps == 0 &&
                              m_mapLastSuccessAps.count(tCurNow.aps_login_ip()) != 0 &&
                              MtSrvReadKey<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS").srv_list_size() ==
                                  0;
    if (bUnreachable) {
      MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnLoginApsServerRsp] %s unreachable, backup list\n",
                kClass, MtSrvIpToDotted(tCurNow.aps_login_ip()).c_str());
      ReportServer(mt::emAPS, tCurNow.aps_login_ip(), false);
      m_queApsLogin.clear();
      SwitchBackUpAps(TRUE);
      return 1;
    }
    MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnLoginApsServerRsp]recieve Ev_MT_LoginApsSvr_Rsp msg and "
              "plat is qen, break...\n", kClass);
    EndApsRound(mt::emLogin_Err, tErr);
    return 1;
  }
  if (!m_queApsLogin.empty()) {
    ReportServer(mt::emAPS, tCurNow.aps_login_ip(), false);
    MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnLoginApsServerRsp]recieve Ev_MT_LoginApsSvr_Rsp msg and "
              "m_queApsLogin is not empty, try to LoginApsServer again...\n", kClass);
    LoginApsAfterCloseSockets();
    return 1;
  }
  const u32 dwAps = tErr.aps_errcode();
  if (dwAps == 22001 || dwAps == 22002 || dwAps == 22007) {
    EndApsRound(mt::emLogin_Err, tErr);
    return 1;
  }
  const mt::TMtAPSAddrFromSrv tList = MtSrvReadKey<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS");
  const u32 dwNum = static_cast<u32>(tList.srv_list_size());
  mt::TMtAPSSvrAddr tCur = tCurNow;
  if (m_bChangeAps == 1) {
    if (static_cast<u64>(tCur.priority()) + 1 < m_tLastApsSvrAddr.priority() ||
        m_bRecoverAps == 0) {
      tCur.set_is_recover(false);
      MtSrvWriteKey("emMt_Rt_CurAPS", tCur);
      MtLogInfo(MT_SRV_LOG_TAG, "[OnLoginApsServerRsp]--2-emMt_Rt_CurAPS tCurApsAddr[%s] [%d] [%d]",
                AddrText(tCur).c_str(), static_cast<int>(m_tLastApsSvrAddr.priority()),
                static_cast<int>(m_bRecoverAps));
      m_cApsRetryTimer.Arm(this, MT_SRV_APS_RETRY_MS);
    } else {
      m_cNextApsTimer.Arm(this, tCur.timeout());
    }
    return 1;
  }
  if (tCur.priority() < dwNum) {
    if (!tCur.is_new_aps()) {
      MtLogInfo(MT_SRV_LOG_TAG, "[OnLoginApsServerRsp]--g_bLoginBackUp[%d] next ip \n",
                static_cast<int>(m_tAps.bLoginBackUp));
      if (m_tAps.bLoginBackUp == 1) {
        LoginApsAfterCloseSockets();
      } else {
        PostApsMsg("Ev_MT_GetNextFastIp_Req", nullptr, nullptr, 0);
      }
    } else {
      tCur.set_is_recover(false);
      MtSrvWriteKey("emMt_Rt_CurAPS", tCur);
      MtLogInfo(MT_SRV_LOG_TAG, "[OnLoginApsServerRsp]--1-emMt_Rt_CurAPS tCurApsAddr[%s]",
                AddrText(tCur).c_str());
      LoginApsAfterCloseSockets();
    }
    return 1;
  }
  if (dwNum == 0 && !tCur.is_new_aps()) {
    MtLogInfo(MT_SRV_LOG_TAG, "CMtServiceLoginHandler::OnLoginApsServerRsp start backups \n");
    LoginApsAfterCloseSockets();
    return 1;
  }
  EndApsRound(mt::emLogin_Err, tErr);
  return 1;
}

void CMtServiceLoginHandler::PostApsResult(const mt::TMtApsLoginErrcode& tErr, u32 dwIp) {
  mt::TMtApsLoginErrcode tCopy = tErr;
  mt::TMtPlatformInfo tInfo;
  tInfo.set_version(m_tAps.strPlatVersion);
  tInfo.set_ip(dwIp);
  tInfo.set_resource_type(static_cast<mt::EmResourceType>(m_tAps.emResourceType));
  PostApsMsg("Ev_MT_BLL_ApsLoginResult_Ntf", &tCopy, &tInfo, 0);
}

void CMtServiceLoginHandler::EndApsRound(u32 emResult, mt::TMtApsLoginErrcode tErr) {
  PostApsMsg("Ev_MT_ExitAllThread_Req", nullptr, nullptr, 0);
  mt::TMtAPSAddrFromSrv tList = MtSrvReadKey<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS");
  for (mt::TMtAPSSvrAddr& tAddr : *tList.mutable_srv_list()) tAddr.set_is_sort_fininsh(true);
  MtSrvWriteKey("emMt_Rt_APS", tList);
  m_queApsLogin.clear();
  const mt::TMtAPSSvrAddr tCur = MtSrvReadKey<mt::TMtAPSSvrAddr>("emMt_Rt_CurAPS");
  if (tCur.priority() != 0 && tCur.is_new_aps()) m_cNextApsTimer.Arm(this, tCur.timeout());
  if (m_bChangeAps == 0) {
    mt::TU32 tType;
    tType.set_value(mt::emAPS);
    mt::TU32 tState;
    tState.set_value(emResult);
    PostApsMsg(mtmsgname::kSvrStateNtf, &tType, &tState, 0);
  }
  MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnLoginApsServerRsp]m_bChangeAps:%d  tCurApsAddr.is_new_aps():%d "
            "m_bRecoverAps:%d  tCurApsAddr:%s m_tLastApsSvrAddr:%s\n", kClass,
            static_cast<int>(m_bChangeAps), tCur.is_new_aps() ? 1 : 0,
            static_cast<int>(m_bRecoverAps), AddrText(tCur).c_str(),
            AddrText(m_tLastApsSvrAddr).c_str());
  if (m_bChangeAps == 0) {
    m_bChangeAps = 1;
  } else if (!tCur.is_new_aps()) {
    tErr.set_aps_errcode(MT_SRV_APS_ERR_NOT_LISTED);
  } else if (m_tLastApsSvrAddr.priority() < tCur.priority() && m_bRecoverAps == 1) {
    MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnLoginApsServerRsp]tCurApsAddr.priority() >= "
              "m_tLastApsSvrAddr.priority() and return\n", kClass);
    // Signed in all the same: the new session is kept alive.
    if (tErr.is_sucess()) SetAPSKeepAliveTimer();
    return;
  } else if (tCur.priority() == m_tLastApsSvrAddr.priority()) {
    SetCallRegisterEnable(TRUE);
    MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnLoginApsServerRsp]tCurApsAddr.priority() ==  "
              "m_tLastApsSvrAddr.priority() and LoginGk success!\n", kClass);
    if (tErr.is_sucess()) SetAPSKeepAliveTimer();
    return;
  } else {
    tErr.set_aps_errcode(MT_SRV_APS_ERR_CHANGED);
  }
  m_tLoginApsAddr = tCur;
  PostApsResult(tErr, tCur.aps_login_ip());
  if (tErr.aps_errcode() == MT_SRV_APS_ERR_CHANGED) OnLogoutAllServerCmd();
  MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnLoginApsServerRsp]recieve Ev_MT_LoginApsSvr_Rsp msg and notify "
            "ptErrCode:%s\n", kClass, MtRedactedShortDebugString(tErr).c_str());
  ReportServer(mt::emAPS, tCur.aps_login_ip(), tErr.is_sucess());
  if (m_tAps.bLoginBackUp == 0 && m_tAps.bApsListFromServer != 0) {
    UpdateLastSuccessApsAddrCfg();
    m_tAps.bApsListFromServer = 0;
  }
  // Every successful result starts the keep-alive cycle.
  if (tErr.is_sucess()) SetAPSKeepAliveTimer();
}

u32 CMtServiceLoginHandler::OnChangeApsNtf(CMtMsg* pcMsg, u32, u32) {
  const mt::TMTServerAddress* ptAddr = MtSrvBodyAs<mt::TMTServerAddress>(pcMsg, 0);
  if (ptAddr == nullptr) return 1;
  m_queApsLogin.clear();
  mt::TMtAPSAddrFromSrv tList = MtSrvReadKey<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS");
  if (!ptAddr->is_new_aps()) {
    int i = -1;
    int j = -1;
    for (int k = 0; k < tList.srv_list_size(); k++) {
      if (i < 0 && tList.srv_list(k).aps_login_ip() == ptAddr->ip()) i = k;
      if (j < 0 && !tList.srv_list(k).is_sort_fininsh()) j = k;
    }
    if (i >= 0 && j >= 0) {
      tList.mutable_srv_list()->SwapElements(i, j);
      tList.mutable_srv_list(j)->set_priority(static_cast<u32>(j));
      tList.mutable_srv_list(i)->set_priority(static_cast<u32>(i));
      tList.mutable_srv_list(j)->set_is_sort_fininsh(true);
      MtSrvWriteKey("emMt_Rt_APS", tList);
    }
  }
  LoginApsAfterCloseSockets();
  return 1;
}

u32 CMtServiceLoginHandler::OnLoginNextApsTimeOut(CMessage* pcMsg) {
  if (!m_cNextApsTimer.TakeExpiry(pcMsg)) return 1;
  MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnLoginNextApsTimeOut] ...!\n", kClass);
  m_cNextApsTimer.Cancel(this);
  if (CallUp()) {
    m_cNextApsTimer.Arm(this, MtSrvReadKey<mt::TMtAPSSvrAddr>("emMt_Rt_CurAPS").timeout());
    return 1;
  }
  LoginApsWhenRegUnreachable(1);
  return 1;
}

u32 CMtServiceLoginHandler::OnLogoutApsServer(CMtMsg*, u32, u32) {
  MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnLogoutApsServer]...\n", kClass);
  mt::TMtSvrStateTable tTable = MtSrvReadKey<mt::TMtSvrStateTable>("emMt_Rt_SvrLoginStatus");
  m_tAps.bApsLoginStopped = 1;
  m_bChangeAps = 0;
  for (mt::TMtSvrState& tState : *tTable.mutable_state_items()) tState.set_svr_state(mt::emIdle);
  if (mtDscSetData("emMt_Rt_SvrLoginStatus", &tTable) != 0) {
    MtLogError(MT_SRV_LOG_TAG, "[OnLogoutApsServer] set emMt_Rt_SvrLoginStatus error");
  }
  PostApsMsg("Ev_MT_BLL_SetSvrLoginStatusRt_Ntf", &tTable, nullptr, 0);
  // The retry timer too: it would sign in again after the logout.
  m_cNextApsTimer.Cancel(this);
  m_cApsRetryTimer.Cancel(this);
  m_cKeepAliveTimer.Cancel(this);
  m_cDelayLogoutTimer.Cancel(this);
  ResetAnomalies();
  m_mapDelayedSrvAddrs.clear();
  m_tAps.bLoginBackUp = 0;
  for (u32 dwType : kLogoutCleared) ClearServerAddress(dwType);
  MtSrvWriteKey("emMt_Rt_CurAPS", mt::TMtAPSSvrAddr());
  MtSrvWriteKey("emMt_Rt_APS", mt::TMtAPSAddrFromSrv());
  m_tSrvInfoFromAps.Clear();
  m_tLoginApsAddr.Clear();
  m_tAps.strToken.clear();
  m_tAps.dwKeepAliveMs = 0;
  CancelApsRequests();
  // The login context: every reply still in flight is stale now.
  m_tAps.bHttpCallBack = 0;
  m_tAps.dwReqNo = 0;
  m_tAps.dwAnswered = 0;
  m_tAps.dwKeepAliveNo = 0;
  m_tAps.dwRegisterNo = 0;
  m_tAps.bIpSvr = 0;
  m_tAps.bChangeApsCtx = 0;
  m_tAps.emReqState = emRequestStart;
  m_tAps.tDigest = TLoHttpDigest{};
  m_tAps.strPassword.clear();
  MtSrvWriteKey("emMt_Rt_UserPrevilege", mt::TMTUserPrevilege());
  MtLogInfo(MT_SRV_LOG_TAG, "[OnLogoutApsServer] end");
  return 1;
}

void CMtServiceLoginHandler::CancelApsRequests() {
  const struct {
    u32 emReq;
    u32 dwNo;
    const char* pchWhat;
  } atOut[] = {{emApsReqLogin, m_tAps.dwReqNo, "login"},
               {emApsReqKeepAlive, m_tAps.dwKeepAliveNo, "keep-alive"},
               {emApsReqRegister, m_tAps.dwRegisterNo, "registration"}};
  for (const auto& t : atOut) {
    // A server that drips its reply would otherwise keep the connection
    // until it is done; what it says now is stale anyway.
    if (t.dwNo != 0 && loHttpCancel(MtSrvApsContext(t.emReq, t.dwNo)) > 0) {
      MtLogWarn(MT_SRV_LOG_TAG,
                "[OnLogoutApsServer] no reply yet to the %s request %u: cancelled, its connection "
                "closed\n",
                t.pchWhat, t.dwNo);
    }
  }
}

u32 CMtServiceLoginHandler::OnUserAnomalyNtf(CMtMsg* pcMsg, u32, u32) {
  MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnUserAnomalyNtf] ... ", kClass);
  const mt::TU32* ptCode = MtSrvBodyAs<mt::TU32>(pcMsg, 1);
  if (ptCode == nullptr) return 0;
  mt::TU32 tCode = *ptCode;
  if (ptCode->value() == kAnomalyElsewhere) {
    PostApsMsg(mtmsgname::kConfQenUserAnomalyNtf, &tCode, nullptr, 0);
    MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnIsvUserAnomalyNtf] user login remote,no need relogin ",
              kClass);
    return 1;
  }
  if (m_cAnomalyTimer.IsArmed()) {
    MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnUserAnomalyNtf] a re-login is already waiting\n", kClass);
    return 1;
  }
  if (m_dwAnomalyRelogins >= MT_SRV_LOGIN_ANOMALY_RELOGINS) {
    // A service that refuses again and again is not asked forever: the
    // user hears of it once, and no more re-logins follow.
    if (m_dwAnomalyRelogins == MT_SRV_LOGIN_ANOMALY_RELOGINS) {
      m_dwAnomalyRelogins++;
      MtLogWarn(MT_SRV_LOG_TAG, "[%s::OnUserAnomalyNtf] anomaly %u after %u re-logins, no more\n",
                kClass, ptCode->value(), MT_SRV_LOGIN_ANOMALY_RELOGINS);
      PostApsMsg(mtmsgname::kConfQenUserAnomalyNtf, &tCode, nullptr, 0);
    } else {
      MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnUserAnomalyNtf] re-logins given up, ignored\n", kClass);
    }
    return 1;
  }
  m_dwAnomalyCode = ptCode->value();
  m_dwAnomalyRelogins++;
  if (m_dwAnomalyRelogins == 1) {
    ReloginAfterAnomaly();
  } else {
    // 3000 ms before the second, 6000 ms before the third.
    m_cAnomalyTimer.Arm(this, MT_SRV_LOGIN_ANOMALY_WAIT_MS << (m_dwAnomalyRelogins - 2));
  }
  return 1;
}

u32 CMtServiceLoginHandler::OnAnomalyReloginTimeOut(CMessage* pcMsg) {
  if (!m_cAnomalyTimer.TakeExpiry(pcMsg)) return 1;
  ReloginAfterAnomaly();
  return 1;
}

void CMtServiceLoginHandler::ReloginAfterAnomaly() {
  MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnUserAnomalyNtf] re-login %u after anomaly %u\n", kClass,
            m_dwAnomalyRelogins, m_dwAnomalyCode);
  const mt::TMtApsLoginParam tParam = MtSrvReadKey<mt::TMtApsLoginParam>("emMt_Cfg_ApsLoginParam");
  mt::TMTMicroBlogLogin tLogin;
  tLogin.set_username(tParam.username());
  tLogin.set_password(m_tAps.strPassword);
  PostApsMsg(mtmsgname::kRestPlatformApiLoginReq, &tLogin, nullptr, 0);
  const mt::TMtCsvAddr tCsv = MtSrvReadKey<mt::TMtCsvAddr>("emMt_Rt_Csv");
  mt::TNetAddr tAddr;
  tAddr.set_ip(tCsv.ip());
  tAddr.set_port(tCsv.tls_port());
  mt::TMtRegistCsvInfo tInfo;
  tInfo.set_force_register(true);
  PostApsMsg(mtmsgname::kIsvLoginCmd, &tAddr, &tInfo, 0);
}

void CMtServiceLoginHandler::ResetAnomalies() {
  m_dwAnomalyRelogins = 0;
  m_cAnomalyTimer.Cancel(this);
}

// ---- Backup lists and fall-back logins ---------------------------------------------------------

u32 CMtServiceLoginHandler::SwitchBackUpAps(BOOL32 bStart) {
  const mt::TMtAPSSvrAddr tCur = MtSrvReadKey<mt::TMtAPSSvrAddr>("emMt_Rt_CurAPS");
  if (bStart) {
    auto it = m_mapLastSuccessAps.find(tCur.aps_login_ip());
    bool bUsable = it != m_mapLastSuccessAps.end() &&
                   it->second.addrs_from_srv().srv_list_size() > 0;
    // A remembered plain-http kind is used only while legacy platforms are on.
    if (bUsable && it->second.platform() != mt::emQEN_PLATFORM &&
        it->second.platform() != mt::emCOMM_PLATFORM &&
        !MtSrvApsLegacyAllowed("remembered legacy access points")) {
      bUsable = false;
    }
    if (bUsable) {
      const mt::TMtAPSAddrCfg& tCfg = it->second;
      m_tAps.bLoginBackUp = 1;
      MtSrvWriteKey("emMt_Rt_APS", tCfg.addrs_from_srv());
      const u32 emKind = static_cast<u32>(tCfg.platform());
      // Both TLS kinds keep the REST traffic on TLS.
      SetApsPlatform(emKind, emKind == mt::emCOMM_PLATFORM || emKind == mt::emQEN_PLATFORM);
      MtLogInfo(MT_SRV_LOG_TAG, "[%s::SwitchBackUpAps] aps_ip_info \n [%s]", kClass,
                MtRedactedShortDebugString(tCfg).c_str());
      LoginApsAfterCloseSockets();
    } else {
      MtLogWarn(MT_SRV_LOG_TAG, "[%s::SwitchBackUpAps] cfg_aps_ip is Unavailable! "
                "http_errcode[%d]", kClass, static_cast<int>(m_tAps.tLastErr.http_errcode()));
      PostApsResult(m_tAps.tLastErr, tCur.aps_login_ip());
    }
    return 1;
  }
  m_tAps.bLoginBackUp = 0;
  mt::TU32 tType;
  tType.set_value(mt::emAPS);
  mt::TU32 tState;
  tState.set_value(mt::emLogin_Err);
  PostApsMsg(mtmsgname::kSvrStateNtf, &tType, &tState, 0);
  PostApsResult(m_tAps.tLastErr, tCur.aps_login_ip());
  MtSrvWriteKey("emMt_Rt_APS", mt::TMtAPSAddrFromSrv());
  MtLogWarn(MT_SRV_LOG_TAG, "[%s::SwitchBackUpAps] stop login aps backup! g_tApsLoginErrcode[%s]",
            kClass, MtRedactedShortDebugString(m_tAps.tLastErr).c_str());
  return 1;
}

u32 CMtServiceLoginHandler::UpdateLastSuccessApsAddrCfg() {
  const mt::TMtAPSAddrFromSrv tList = MtSrvReadKey<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS");
  if (tList.srv_list_size() < 1) {
    MtLogInfo(MT_SRV_LOG_TAG, "[%s::UpdateLastSuccessApsAddrCfg] srv_list_size < 1 \n", kClass);
    return 1;
  }
  mt::TMtAPSAddrCfg tCfg;
  tCfg.set_platform(static_cast<mt::EmPlatform>(MtSrvApsPlatform()));
  tCfg.set_aps_cfg_ip(m_tCurApsSvr.aps_login_ip());
  *tCfg.mutable_addrs_from_srv() = tList;
  m_mapLastSuccessAps[tCfg.aps_cfg_ip()] = tCfg;
  return SaveLastSuccessApsAddrCfg();
}

u32 CMtServiceLoginHandler::SaveLastSuccessApsAddrCfg() {
  mt::TMtAPSAddrCfgs tCfgs;
  for (const auto& tPair : m_mapLastSuccessAps) *tCfgs.add_cfg_svr_list() = tPair.second;
  CMtMsg cMsg;
  cMsg.SetMsgId("Ev_MT_BLL_SetLastSuccessApsAddrCfg_Cmd");
  cMsg.AddBody(&tCfgs);
  PostMsgToDispatch(&cMsg, MT_SRV_PATH_KEEP, 0);
  return 1;
}

u32 CMtServiceLoginHandler::DeleteNoUseAPSKey() {
  MtLogInfo(MT_SRV_LOG_TAG, "[%s::DeleteNoUseAPSKey]", kClass);
  for (auto it = m_mapLastSuccessAps.begin(); it != m_mapLastSuccessAps.end();) {
    const u32 dwKey = it->first;
    const bool bUsed = std::any_of(m_queApsLogin.begin(), m_queApsLogin.end(),
                                   [dwKey](const mt::TMtAPSSvr& t) { return t.aps_login_ip() == dwKey; });
    if (bUsed) {
      ++it;
      continue;
    }
    MtLogInfo(MT_SRV_LOG_TAG, "--CMtServiceLoginHandler::DeleteNoUseAPSKey erase--[%d]",
              static_cast<int>(dwKey));
    it = m_mapLastSuccessAps.erase(it);
  }
  return 1;
}

BOOL32 CMtServiceLoginHandler::LoginApsWhenRegUnreachable(u32 bRecover) {
  MtLogInfo(MT_SRV_LOG_TAG, "[%s::LoginApsWhenRegUnreachable] ...[%d]!\n", kClass,
            static_cast<int>(bRecover));
  if (CallUp()) {
    SetCallRegisterEnable(TRUE);
    return FALSE;
  }
  MtSrvWriteKey("emMt_Rt_CurAPS", m_tLoginApsAddr);
  if (m_tLoginApsAddr.is_new_aps()) {
    m_tLoginApsAddr.set_is_recover(true);
    MtSrvWriteKey("emMt_Rt_CurAPS", m_tLoginApsAddr);
  }
  m_bRecoverAps = bRecover;
  LoginApsAfterCloseSockets();
  m_cKeepAliveTimer.Cancel(this);
  m_cDelayLogoutTimer.Cancel(this);
  m_mapDelayedSrvAddrs.clear();
  return TRUE;
}

u32 CMtServiceLoginHandler::OnLogoutAllServerCmd() {
  MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnLogoutAllServerCmd] ...!\n", kClass);
  mt::TU32 tZero;
  tZero.set_value(0);
  PostApsMsg("Ev_MT_ImLogOut_Cmd", &tZero, nullptr, 0);
  PostApsMsg("Ev_MT_AgentLogOut_Cmd", nullptr, nullptr, 0);
  PostApsMsg(mtmsgname::kRestPlatformApiLogOutCmd, nullptr, nullptr, 0);
  if (MtSrvReadKey<mt::TBOOL32>("emMt_Rt_IsGkRigisted").value()) {
    SetCallRegisterEnable(FALSE);
  } else {
    mt::TU32 tProtocol;
    tProtocol.set_value(static_cast<u32>(
        MtSrvReadKey<mt::TMTCallerProtocol>("emMt_Cfg_CallProtocol").protocol()));
    mt::TBOOL32 tOk;
    tOk.set_value(false);
    mt::TU32 tReason;
    tReason.set_value(mt::emUnRegSuc);
    CMtMsg cMsg;
    cMsg.SetMsgId("Ev_MT_BLL_Conf_RegResult_Ntf");
    cMsg.AddBody(&tProtocol);
    cMsg.AddBody(&tOk);
    cMsg.AddBody(&tReason);
    PostMsgToDispatch(&cMsg, MT_SRV_PATH_KEEP, 0);
  }
  PostApsMsg("Ev_MT_VrsLogout_Cmd", nullptr, nullptr, 0);
  PostApsMsg("Ev_MT_DCS_Logout_Req", nullptr, nullptr, 0);
  return 1;
}

BOOL32 CMtServiceLoginHandler::IsSvrPredecessorsLoggedIn(u32 dwType) const {
  if (dwType >= MT_SRV_SVR_TYPE_NUM) return FALSE;
  return PredecessorsLoggedIn(m_atSvrLoginItem[dwType]) ? TRUE : FALSE;
}

void CMtServiceLoginHandler::LoginSvrWithPredecessors(u32 dwType) {
  if (dwType >= MT_SRV_SVR_TYPE_NUM) return;
  const TSvrLoginItem& tItem = m_atSvrLoginItem[dwType];
  mt::TMtSvrListFromSDK tList;
  for (u32 i = 0; i < tItem.dwPreSvrNum; i++) {
    if (m_atSvrLoginItem[tItem.adwPreSvr[i]].emState != mt::emLogin_Succ) {
      tList.add_server_list(static_cast<mt::EmServerType>(tItem.adwPreSvr[i]));
    }
  }
  tList.add_server_list(static_cast<mt::EmServerType>(dwType));
  PostApsMsg("Ev_MT_BLL_Login_Cmd", &tList, nullptr, 0);
}
