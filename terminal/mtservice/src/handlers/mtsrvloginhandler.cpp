// Module 8: the sign-in module's login records, business-service logins and
// the helpers around them.
#include "mtsrvloginhandler.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <cstdlib>
#include <mutex>

#include "http_stack/httpstack.h"
#include "http_stack/lohttp.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsgnames.h"
#include "mtservice/mtservice.h"
#include "mtsrvagenthandler.h"
#include "mtsrvagentreport.h"
#include "mtsrvpeerops.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structdcs.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace {

const char kClass[] = "CMtServiceLoginHandler";
// The index of a changed-address list is eight bits wide.
const int kChangedAddrMax = 255;

CMtSrvSingleton<CMtServiceLoginHandler>& Module() {
  static CMtSrvSingleton<CMtServiceLoginHandler> s_cModule;
  return s_cModule;
}
std::atomic<u32> g_bBussMt{0};

typedef u32 (CMtServiceLoginHandler::*TLoginMember)(CMtMsg*, u32, u32);
struct TLoginRow {
  const char* pchName;
  TLoginMember pfMember;
};

const TLoginRow kRows[] = {
    {"Ev_MT_BLL_Login_Cmd", &CMtServiceLoginHandler::OnSvrLoginFromSdkCmd},
    {"Ev_MT_BLL_Logout_Cmd", &CMtServiceLoginHandler::OnSvrLogoutFromSdkCmd},
    {"Ev_MT_BLL_Domain_Translation_Rsp", &CMtServiceLoginHandler::OnSvrDomainTranslateRsp},
    {"Ev_MT_Svr_State_Ntf", &CMtServiceLoginHandler::OnSvrStateNtfFromService},
    {mtmsgname::kSetSvrLoginTacticsCfgNtf, &CMtServiceLoginHandler::OnSvSvrLoginTacticsCfgNtf},
    {"Ev_MT_AgentLogInResult_Ntf", &CMtServiceLoginHandler::OnLoginNMSResultNtf},
    {"Ev_MT_BLL_AgentLogIn_Cmd", &CMtServiceLoginHandler::OnLoginNMSCmdMsg},
    {"Ev_MT_BLL_AgentLogOut_Cmd", &CMtServiceLoginHandler::OnLogoutNMSCmd},
    {"Ev_MT_AgentLogOutResult_Ntf", &CMtServiceLoginHandler::OnLogoutNMSNtf},
    {"Ev_MT_BLL_RestPlatformAPILogin_Req", &CMtServiceLoginHandler::OnLoginPlatformAPIReq},
    {"Ev_MT_RestPlatformAPILogin_Rsp", &CMtServiceLoginHandler::OnLoginPlatformAPIRsp},
    {"Ev_MT_BLL_RestPlatformAPILogOut_Cmd", &CMtServiceLoginHandler::OnRenameRow},
    {"Ev_MT_BLL_ImLogin_Req", &CMtServiceLoginHandler::OnLoginXMPPReq},
    {"Ev_MT_BLL_ImLogOut_Cmd", &CMtServiceLoginHandler::OnRenameRow},
    {"Ev_MT_ImLogin_Rsp", &CMtServiceLoginHandler::OnLoginXMPPRsp},
    {"Ev_MT_BLL_BandwidthTest_Cmd", &CMtServiceLoginHandler::OnRenameRow},
    {"Ev_MT_BLL_SrvAddrsChanged_Ntf", &CMtServiceLoginHandler::OnLogoutBussService},
};

// The commands passed on under the name of the service that does the work,
// routing kept.
const TMtSrvRenameRow kRenameRows[] = {
    {"Ev_MT_BLL_RestPlatformAPILogOut_Cmd", "OnLogOutPlatformAPICmd",
     "Ev_MT_RestPlatformAPILogOut_Cmd", EmMtSrvRoute::Unchanged},
    {"Ev_MT_BLL_ImLogOut_Cmd", "OnLogoutXMPPReq", "Ev_MT_ImLogOut_Cmd", EmMtSrvRoute::Unchanged},
    {"Ev_MT_BLL_BandwidthTest_Cmd", "OnLoginNtsCmd", "Ev_MT_BandwidthTest_Cmd",
     EmMtSrvRoute::Unchanged},
};

const char* const kSubsNames[MT_SRV_LOGIN_SUBS_NUM] = {
    "Ev_MT_BLL_Login_Cmd",
    "Ev_MT_BLL_Logout_Cmd",
    "Ev_MT_BLL_Domain_Translation_Rsp",
    "Ev_MT_Svr_State_Ntf",
    "Ev_MT_Svr_Login_Cmd",
    "Ev_MT_Svr_Logout_Cmd",
    "Ev_MT_LoginApsSvr_Req",
    "Ev_MT_LoginApsSvr_Rsp",
    "Ev_MT_ChangeAps_Ntf",
    "Ev_MT_BLL_AgentLogOut_Cmd",
    "Ev_MT_AgentLogOutResult_Ntf",
    "Ev_MT_BLL_RestPlatformAPILogin_Req",
    "Ev_MT_BLL_RestPlatformAPILogOut_Cmd",
    "Ev_MT_BLL_ImLogin_Req",
    "Ev_MT_BLL_ImLogOut_Cmd",
    "Ev_MT_BLL_AgentLogIn_Cmd",
    "Ev_MT_AgentLogInResult_Ntf",
    "Ev_MT_RestPlatformAPILogin_Rsp",
    "Ev_MT_ImLogin_Rsp",
    mtmsgname::kSetSvrLoginTacticsCfgNtf,
    "Ev_MT_BLL_LoginApsSvr_Cmd",
    "Ev_MT_BLL_LogoutApsSvr_Cmd",
    "Ev_MT_BLL_BandwidthTest_Cmd",
    "Ev_MT_GetCsuSipSvrReg_Cmd",
    "Ev_MT_LoginBackUp",
    "Ev_MT_GotoLoginAps",
    "Ev_MT_BLL_SrvAddrsChanged_Ntf",
    "Ev_MtIsv_UserAnomaly_Ntf",
};

// The servers of the connection report, in its order.
const u32 kReportOrder[] = {mt::emAPS, mt::emXNU,       mt::emSUS,       mt::emNTS,
                            mt::emSIP, mt::emNTP,       mt::emVOD,       mt::emVRS,
                            mt::emDCS, mt::emStMeeting, mt::emNMS,       mt::emStdH323,
                            mt::emNonH323, mt::emStPlatform};

std::string TypeName(u32 dwType) {
  return mt::EmServerType_IsValid(static_cast<int>(dwType))
             ? mt::EmServerType_Name(static_cast<mt::EmServerType>(dwType))
             : std::to_string(dwType);
}

std::string StateName(u32 dwState) {
  return mt::EmServerState_IsValid(static_cast<int>(dwState))
             ? mt::EmServerState_Name(static_cast<mt::EmServerState>(dwState))
             : std::to_string(dwState);
}

CMtServiceAgentHandler* Agent() {
  return dynamic_cast<CMtServiceAgentHandler*>(
      CMtServiceModulesMgr::GetInstance()->GetModule(emMtSrvModAgent));
}

// Renames and posts with the path and session string kept.
void Forward(CMtMsg* pcMsg, const char* pchName) {
  pcMsg->SetMsgId(pchName);
  CMtServiceAbstractHandler::PostTo(pcMsg, MT_SRV_PATH_KEEP);
}

void GkParamChange() {
  const TMtSrvPeerOps tOps = MtSrvGetPeerOps();
  if (tOps.pfOnGkParamChange == nullptr) {
    MtLogWarn(MT_SRV_LOG_TAG, "[%s] no registration object, gatekeeper change not applied\n",
              kClass);
    return;
  }
  tOps.pfOnGkParamChange(0);
}

void SipRegParamChanged() {
  const TMtSrvPeerOps tOps = MtSrvGetPeerOps();
  if (tOps.pfOnSipRegParamChanged == nullptr) {
    MtLogWarn(MT_SRV_LOG_TAG, "[%s] no registration object, SIP change not applied\n", kClass);
    return;
  }
  tOps.pfOnSipRegParamChanged(0);
}

bool CallRunning() {
  return MtSrvReadKey<mt::TMtCallLinkSate>("emMt_Rt_CallInfo").call_state() != mt::emCallIdle;
}

bool DataConfRunning() { return MtSrvReadKey<mt::TDCSSrvState>("emMt_Rt_DCSSrvState").in_conf(); }

void EndHttpStack() { lohttp::HttpStackEnd(); }

// The stack's threads read the platform clock: they must end before the
// clock's object does at exit.
void StartHttpStack() {
  static std::once_flag s_cOnce;
  loHttpInit();
  std::call_once(s_cOnce, [] { atexit(&EndHttpStack); });
}

}  // namespace

u32 MtSrvBussMt() { return g_bBussMt.load(std::memory_order_acquire); }
void MtSrvSetBussMt(u32 bBussMt) { g_bBussMt.store(bBussMt, std::memory_order_release); }

// ---- The module -------------------------------------------------------------------------------

CMtServiceLoginHandler::CMtServiceLoginHandler(CAbstractIns* pcIns)
    : CMtServiceAbstractHandler(pcIns),
      m_dwSeqNo(0),
      m_bChangeAps(0),
      m_bRecoverAps(0),
      m_bHasGetApsServerInfo(0),
      m_cDelayLogoutTimer(APS_DELAY_LOGOUT_TIMER),
      m_dwApsReqSqn(0),
      m_wSrvChangeFlags(0),
      m_cNextApsTimer(LOGIN_NEXT_APS_TIMER),
      m_cApsRetryTimer(LOGIN_APS_RETRY_TIMER),
      m_cKeepAliveTimer(APS_KEEPALIVE_TIMER) {
  for (u32 i = 0; i < MT_SRV_SVR_TYPE_NUM; i++) ResetItem(i);
}

CMtServiceLoginHandler::~CMtServiceLoginHandler() = default;

CMtServiceLoginHandler* CMtServiceLoginHandler::GetInstance(CAbstractIns* pcIns) {
  return Module().Get(pcIns);
}

CMtServiceAbstractHandler* MtSrvGetLoginModule(CAbstractIns* pcIns) {
  return CMtServiceLoginHandler::GetInstance(pcIns);
}

void CMtServiceLoginHandler::Destroy() {
  MtSrvSetTestUseHttp(nullptr);
  // The platform kind is module-wide state: it ends with the module.
  MtSrvSetApsPlatform(mt::emOLD_PLATFORM);
  delete Module().Take();
}

const char* const* CMtServiceLoginHandler::SubsNames() { return kSubsNames; }

void CMtServiceLoginHandler::RegisterMsgHandlers() {
  for (const TLoginRow& tRow : kRows) RegMsgHandler(tRow.pchName, tRow.pfMember);
  RegNexEventHandler(APS_DELAY_LOGOUT_TIMER, &CMtServiceLoginHandler::OnAPSDelayLogoutTimeOut);
  RegisterApsHandlers();
}

void CMtServiceLoginHandler::Init() {
  MtSrvHandlerRegLogTags();
  RegisterMsgHandlers();
  for (u32 i = 0; i < MT_SRV_SVR_TYPE_NUM; i++) ResetItem(i);
  m_bChangeAps = 0;
  m_bRecoverAps = 0;
  m_bHasGetApsServerInfo = 0;
  ResetApsState();
  MtSrvSetBussMt(0);
  LoadSvrLoginTactics();
  StartHttpStack();
  SubscribeNames(std::vector<std::string>(std::begin(kSubsNames), std::end(kSubsNames)));
  LoadLastSuccessApsAddrCfg();
}

u32 CMtServiceLoginHandler::SubscribeNames(const std::vector<std::string>& vecNames) {
  mt::TSubsMsgID tList;
  for (const std::string& strName : vecNames) tList.add_msgid(strName);
  if (tList.ByteSizeLong() > MT_SRV_LOGIN_SUBS_BYTES_MAX) {
    MtLogError(MT_SRV_LOG_TAG, "[%s::SubscribeMsg] buffer size too small!", kClass);
    return 0;
  }
  return SubscribeMsg(tList);
}

void CMtServiceLoginHandler::ResetItem(u32 dwType) {
  TSvrLoginItem& tItem = m_atSvrLoginItem[dwType];
  tItem = TSvrLoginItem{};
  tItem.dwSvrType = dwType;
  tItem.emState = mt::emIdle;
  tItem.dwQueryId = MT_SRV_LOGIN_NO_QUERY;
}

void CMtServiceLoginHandler::LoadSvrLoginTactics() {
  const mt::TMtLoginTacticsTable tTable =
      MtSrvReadKey<mt::TMtLoginTacticsTable>("emMt_Cfg_SvrLoginTactics");
  for (const mt::TMtLoginTactic& tTactic : tTable.tactic_items()) {
    const u32 dwType = static_cast<u32>(tTactic.svr_type());
    if (dwType >= MT_SRV_SVR_TYPE_NUM) continue;
    ResetItem(dwType);
    TSvrLoginItem& tItem = m_atSvrLoginItem[dwType];
    const int nNum = std::min<int>(tTactic.predecessor_svr_list_size(), MT_SRV_SVR_TYPE_NUM);
    for (int i = 0; i < nNum; i++) {
      const u32 dwPre = static_cast<u32>(tTactic.predecessor_svr_list(i));
      if (dwPre >= MT_SRV_SVR_TYPE_NUM) continue;
      tItem.adwPreSvr[tItem.dwPreSvrNum++] = dwPre;
    }
  }
}

// ---- Login records ------------------------------------------------------------------------------

bool CMtServiceLoginHandler::PredecessorsLoggedIn(const TSvrLoginItem& tItem) const {
  for (u32 i = 0; i < tItem.dwPreSvrNum; i++) {
    if (m_atSvrLoginItem[tItem.adwPreSvr[i]].emState != mt::emLogin_Succ) return false;
  }
  return true;
}

void CMtServiceLoginHandler::LoginAtAddress(TSvrLoginItem* ptItem) {
  ptItem->dwSeq = m_dwSeqNo++;
  IssueSvrLogin(ptItem->dwSvrType);
  ptItem->emState = mt::emLogging_In;
}

void CMtServiceLoginHandler::StartSvrLogin(TSvrLoginItem* ptItem) {
  if (!PredecessorsLoggedIn(*ptItem)) return;
  const u32 dwType = ptItem->dwSvrType;
  mt::TMTServerAddress tAddr;
  const u32 dwClass = GetServerAddress(dwType, &tAddr);
  // A literal domain has just been stored as the address: it is as usable.
  if (dwClass == MT_SRV_ADDR_USABLE || dwClass == MT_SRV_ADDR_LITERAL) {
    LoginAtAddress(ptItem);
  } else if (dwClass == MT_SRV_ADDR_DOMAIN) {
    ptItem->dwSeq = m_dwSeqNo++;
    ptItem->dwQueryId = (ptItem->dwSeq & 0xFFFFu) | (dwType << 16);
    RequestDomainTranslate(ptItem->dwQueryId, tAddr.domain());
    ptItem->emState = mt::emDnsQuerying;
  } else {
    ptItem->emState = mt::emIdle;
    ReportSvrLoginResult(MT_SRV_LOGIN_ID_NO_ADDR, dwType, mt::emIdle);
  }
}

void CMtServiceLoginHandler::DriveSvrLogin(u32 dwAction, u32 dwType) {
  if (dwType >= MT_SRV_SVR_TYPE_NUM) return;
  TSvrLoginItem& tItem = m_atSvrLoginItem[dwType];
  switch (tItem.emState) {
    case mt::emIdle:
    case mt::emLogin_Err:
      if (dwAction == MT_SRV_LOGIN_ACT_LOGIN) {
        StartSvrLogin(&tItem);
        tItem.dwLastAction = MT_SRV_LOGIN_ACT_LOGIN;
      }
      break;
    case mt::emDnsQuerying:
      if (dwAction == MT_SRV_LOGIN_ACT_LOGIN) {
        tItem.dwQueryId = MT_SRV_LOGIN_NO_QUERY;
        StartSvrLogin(&tItem);
        tItem.dwLastAction = MT_SRV_LOGIN_ACT_LOGIN;
      } else if (dwAction == MT_SRV_LOGIN_ACT_RESOLVED) {
        tItem.dwQueryId = MT_SRV_LOGIN_NO_QUERY;
        if (!PredecessorsLoggedIn(tItem)) return;
        mt::TMTServerAddress tAddr;
        const u32 dwClass = GetServerAddress(dwType, &tAddr);
        if (dwClass == MT_SRV_ADDR_USABLE || dwClass == MT_SRV_ADDR_LITERAL) {
          LoginAtAddress(&tItem);
        } else {
          tItem.emState = mt::emIdle;
          ReportSvrLoginResult(MT_SRV_LOGIN_ID_BAD_TRANSLATION, dwType, mt::emIdle);
        }
        tItem.dwLastAction = MT_SRV_LOGIN_ACT_RESOLVED;
      } else if (dwAction == MT_SRV_LOGIN_ACT_LOGOUT) {
        tItem.dwQueryId = MT_SRV_LOGIN_NO_QUERY;
        tItem.dwSeq = m_dwSeqNo++;
        IssueSvrLogout(dwType);
        tItem.emState = mt::emIdle;
        tItem.dwLastAction = MT_SRV_LOGIN_ACT_LOGOUT;
      }
      break;
    case mt::emLogging_In:
    case mt::emLogin_Succ:
    case mt::emDisconnected:
      if (dwAction == MT_SRV_LOGIN_ACT_LOGIN || dwAction == MT_SRV_LOGIN_ACT_LOGOUT) {
        tItem.dwSeq = m_dwSeqNo++;
        IssueSvrLogout(dwType);
        tItem.emState = mt::emIdle;
        if (dwAction == MT_SRV_LOGIN_ACT_LOGIN) StartSvrLogin(&tItem);
        tItem.dwLastAction = dwAction;
      }
      break;
    default:
      // Logging out (never entered) and values beyond the enumeration.
      break;
  }
}

void CMtServiceLoginHandler::DriveWaitingSvrs(u32 dwAction) {
  // A copy: a login may end in a state change that edits the set.
  const std::set<u32> setWaiting = m_setWaitLoginSvr;
  for (u32 dwType : setWaiting) DriveSvrLogin(dwAction, dwType);
}

u32 CMtServiceLoginHandler::SetSvrLoginState(u32 dwType, u32 dwState) {
  if (dwType >= MT_SRV_SVR_TYPE_NUM || !mt::EmServerState_IsValid(static_cast<int>(dwState))) {
    MtLogWarn(MT_SRV_LOG_TAG, "[%s::SetSvrLoginState] type %u state %u ignored\n", kClass, dwType,
              dwState);
    return 0;
  }
  m_atSvrLoginItem[dwType].emState = dwState;
  m_setWaitLoginSvr.erase(dwType);
  if (dwState != mt::emLogin_Succ) {
    // A server that is not logged in takes its dependants out of the waiting set.
    for (auto it = m_setWaitLoginSvr.begin(); it != m_setWaitLoginSvr.end();) {
      const TSvrLoginItem& tWaiting = m_atSvrLoginItem[*it];
      const u32* pdwEnd = tWaiting.adwPreSvr + tWaiting.dwPreSvrNum;
      if (std::find(tWaiting.adwPreSvr, pdwEnd, dwType) != pdwEnd) {
        it = m_setWaitLoginSvr.erase(it);
      } else {
        ++it;
      }
    }
  }
  SaveServerLoginState(dwType, dwState);
  DriveWaitingSvrs(MT_SRV_LOGIN_ACT_LOGIN);
  return 1;
}

void CMtServiceLoginHandler::PostNew(const char* pchName, google::protobuf::Message* pcBody,
                                     u32 dwSeq) {
  CMtMsg cMsg;
  cMsg.SetMsgId(pchName);
  cMsg.SetSeqId(dwSeq);
  cMsg.AddBody(pcBody);
  PostTo(&cMsg, MT_SRV_PATH_KEEP);
}

void CMtServiceLoginHandler::SetCsuEnable(bool bEnable) {
  mt::TMtCSUAddr tCsu = MtSrvReadKey<mt::TMtCSUAddr>("emMt_Cfg_CSU");
  tCsu.set_is_enable(bEnable);
  MtSrvWriteKey("emMt_Cfg_CSU", tCsu);
  GkParamChange();
}

void CMtServiceLoginHandler::SetSipEnable(bool bEnable) {
  mt::TMtSipSvrAddr tSip = MtSrvReadKey<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr");
  tSip.set_is_enable(bEnable);
  MtSrvWriteKey("emMt_Cfg_SipSvr", tSip);
  SipRegParamChanged();
}

void CMtServiceLoginHandler::IssueSvrLogin(u32 dwType) {
  switch (dwType) {
    case mt::emAPS:
      PostNew("Ev_MT_LoginApsSvr_Req", nullptr, m_dwSeqNo);
      break;
    case mt::emXNU: {
      mt::TImUserLogin tLogin = MtSrvReadKey<mt::TImUserLogin>("emMt_Cfg_LoginIMParam");
      PostNew("Ev_MT_ImLogin_Req", &tLogin, m_dwSeqNo);
      break;
    }
    case mt::emNMS: {
      CMtServiceAgentHandler* pcAgent = Agent();
      if (pcAgent == nullptr) {
        MtLogWarn(MT_SRV_LOG_TAG, "[%s::IssueSvrLogin] no agent module\n", kClass);
        break;
      }
      pcAgent->OnLogInCmd(MtSrvReadKey<mt::TMtNMSAddr>("emMt_Cfg_NMS"));
      break;
    }
    case mt::emNTS:
      PostNew("Ev_MT_BandwidthTest_Cmd", nullptr, m_dwSeqNo);
      break;
    case mt::emNonH323:
    case mt::emStdH323:
      SetCsuEnable(true);
      break;
    case mt::emStPlatform: {
      const mt::TMtLoginPlatformPwdCfg tPwd =
          MtSrvReadKey<mt::TMtLoginPlatformPwdCfg>("emMt_Cfg_LoginPwd");
      const mt::TMTUserInfoFromAps tUser =
          MtSrvReadKey<mt::TMTUserInfoFromAps>("emMt_Rt_UserInfoFromAps");
      if (tPwd.password().empty() || tUser.email().empty()) break;
      mt::TMTMicroBlogLogin tLogin;
      tLogin.set_username(tUser.email());
      tLogin.set_password(tPwd.password());
      PostNew("Ev_MT_RestPlatformAPILogin_Req", &tLogin, m_dwSeqNo);
      break;
    }
    default:
      // The record waits in emLogging_In for a state notification.
      break;
  }
}

void CMtServiceLoginHandler::IssueSvrLogout(u32 dwType) {
  switch (dwType) {
    case mt::emAPS:
      SetCsuEnable(false);
      break;
    case mt::emXNU:
      PostNew("Ev_MT_BLL_ImLogOut_Cmd", nullptr, 0);
      break;
    case mt::emNMS:
      PostNew("Ev_MT_BLL_AgentLogOut_Cmd", nullptr, 0);
      break;
    default:
      break;
  }
}

void CMtServiceLoginHandler::ReportSvrLoginResult(u32 dwId, u32 dwType, u32 dwState) {
  mt::TMtSvrLoginResultToSDK tResult;
  tResult.set_error_id(static_cast<s32>(MT_SRV_LOGIN_ERR(dwId)));
  tResult.set_server_type(static_cast<mt::EmServerType>(dwType));
  tResult.set_server_state(static_cast<mt::EmServerState>(dwState));
  CMtMsg cMsg;
  cMsg.SetMsgId("Ev_MT_BLL_Svr_Login_Result_Ntf");
  cMsg.AddBody(&tResult);
  PostTo(&cMsg, MT_SRV_PATH_POP);
}

void CMtServiceLoginHandler::RequestDomainTranslate(u32 dwQueryId, const std::string& strDomain) {
  mt::TMTDomainTranslateReqToUI tReq;
  tReq.set_query_id(dwQueryId);
  tReq.set_domain(strDomain);
  PostNew("Ev_MT_BLL_Domain_Translation_Req", &tReq, 0);
}

u32 CMtServiceLoginHandler::OnSvrLoginFromSdkCmd(CMtMsg* pcMsg, u32, u32) {
  const mt::TMtSvrListFromSDK* ptList = MtSrvBodyAs<mt::TMtSvrListFromSDK>(pcMsg, 0);
  if (ptList == nullptr) return 0;
  for (int t : ptList->server_list()) DriveSvrLogin(MT_SRV_LOGIN_ACT_LOGOUT, static_cast<u32>(t));
  for (int t : ptList->server_list()) {
    const u32 dwType = static_cast<u32>(t);
    if (dwType >= MT_SRV_SVR_TYPE_NUM) continue;
    const TSvrLoginItem& tItem = m_atSvrLoginItem[dwType];
    for (u32 i = 0; i < tItem.dwPreSvrNum; i++) {
      const u32 dwPre = tItem.adwPreSvr[i];
      const bool bListed = std::find(ptList->server_list().begin(), ptList->server_list().end(),
                                     static_cast<int>(dwPre)) != ptList->server_list().end();
      if (m_atSvrLoginItem[dwPre].emState != mt::emLogin_Succ && !bListed) {
        m_setWaitLoginSvr.insert(dwPre);
      }
    }
    m_setWaitLoginSvr.insert(dwType);
  }
  DriveWaitingSvrs(MT_SRV_LOGIN_ACT_LOGIN);
  return 1;
}

u32 CMtServiceLoginHandler::OnSvrLogoutFromSdkCmd(CMtMsg* pcMsg, u32, u32) {
  const mt::TMtSvrListFromSDK* ptList = MtSrvBodyAs<mt::TMtSvrListFromSDK>(pcMsg, 0);
  if (ptList == nullptr) return 0;
  for (int t : ptList->server_list()) {
    const u32 dwType = static_cast<u32>(t);
    if (dwType >= MT_SRV_SVR_TYPE_NUM) continue;
    DriveSvrLogin(MT_SRV_LOGIN_ACT_LOGOUT, dwType);
    m_setWaitLoginSvr.erase(dwType);
  }
  return 1;
}

u32 CMtServiceLoginHandler::OnSvrDomainTranslateRsp(CMtMsg* pcMsg, u32, u32) {
  const mt::TMTDomainTranslateRspFromUI* ptRsp =
      MtSrvBodyAs<mt::TMTDomainTranslateRspFromUI>(pcMsg, 0);
  if (ptRsp == nullptr || !ptRsp->has_query_id() || !ptRsp->has_ip()) return 0;
  const u32 dwQuery = ptRsp->query_id();
  const u32 dwType = dwQuery >> 16;
  if (dwQuery > 0x11FFFFu || m_atSvrLoginItem[dwType].dwQueryId != dwQuery) {
    MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnSvrDomainTranslateRsp] answer %u matches no query\n", kClass,
              dwQuery);
    return 0;
  }
  SetServerIp(dwType, ptRsp->ip());
  DriveSvrLogin(MT_SRV_LOGIN_ACT_RESOLVED, dwType);
  return 1;
}

u32 CMtServiceLoginHandler::OnSvrStateNtfFromService(CMtMsg* pcMsg, u32, u32) {
  const mt::TU32* ptType = MtSrvBodyAs<mt::TU32>(pcMsg, 0);
  const mt::TU32* ptState = MtSrvBodyAs<mt::TU32>(pcMsg, 1);
  if (ptType != nullptr && ptState != nullptr) {
    // A registration with the signalling service ends a run of anomalies.
    if (ptType->value() == mt::emCsv && ptState->value() == mt::emLogin_Succ) ResetAnomalies();
    SetSvrLoginState(ptType->value(), ptState->value());
  }
  return 1;
}

u32 CMtServiceLoginHandler::OnSvSvrLoginTacticsCfgNtf(CMtMsg*, u32, u32) {
  LoadSvrLoginTactics();
  return 1;
}

// ---- Business services ----------------------------------------------------------------------

u32 CMtServiceLoginHandler::OnLoginNMSCmd(const mt::TMtNMSAddr* ptNms) {
  MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnLoginNMSCmd]...\n", kClass);
  if (ptNms == nullptr) return 1;
  CMtServiceAgentHandler* pcAgent = Agent();
  if (pcAgent == nullptr) {
    MtLogWarn(MT_SRV_LOG_TAG, "[%s::OnLoginNMSCmd] no agent module\n", kClass);
    return 1;
  }
  pcAgent->OnLogInCmd(*ptNms);
  return 1;
}

u32 CMtServiceLoginHandler::OnLoginNMSCmdMsg(CMtMsg* pcMsg, u32, u32) {
  return OnLoginNMSCmd(MtSrvBodyAs<mt::TMtNMSAddr>(pcMsg, 0));
}

u32 CMtServiceLoginHandler::OnLoginNMSResultNtf(CMtMsg* pcMsg, u32, u32) {
  const mt::TNMSLogInResult* ptResult = MtSrvBodyAs<mt::TNMSLogInResult>(pcMsg, 0);
  if (ptResult == nullptr) return 1;
  if (ptResult->login_ok()) {
    SetSvrLoginState(mt::emNMS, mt::emLogin_Succ);
    CMtServiceAgentHandler* pcAgent = Agent();
    if (pcAgent != nullptr) pcAgent->ReportShouldConSrvs();
    ReportConnectedServers();
  } else {
    SetSvrLoginState(mt::emNMS, mt::emLogin_Err);
  }
  Forward(pcMsg, "Ev_MT_BLL_AgentLogInResult_Ntf");
  return 1;
}

u32 CMtServiceLoginHandler::OnLogoutNMSCmd(CMtMsg*, u32, u32) {
  CMtServiceAgentHandler* pcAgent = Agent();
  if (pcAgent == nullptr) {
    MtLogWarn(MT_SRV_LOG_TAG, "[%s::OnLogoutNMSCmd] no agent module\n", kClass);
    return 1;
  }
  pcAgent->OnLogOutCmd();
  return 1;
}

u32 CMtServiceLoginHandler::OnLogoutNMSNtf(CMtMsg* pcMsg, u32, u32) {
  SetSvrLoginState(mt::emNMS, mt::emDisconnected);
  Forward(pcMsg, "Ev_MT_BLL_AgentLogOutResult_Ntf");
  return 1;
}

u32 CMtServiceLoginHandler::OnLoginPlatformAPIReq(CMtMsg* pcMsg, u32, u32) {
  if (pcMsg == nullptr) return 1;
  // The hop of the asker goes onto the path; the body (with the password)
  // travels unread.
  pcMsg->SetMsgId("Ev_MT_RestPlatformAPILogin_Req");
  PostMsgToDispatch(pcMsg, MT_SRV_PATH_PUSH, 0);
  return 1;
}

void CMtServiceLoginHandler::ReportServer(u32 dwType, u32 dwIp, bool bConnected) {
  CMtServiceAgentHandler* pcAgent = Agent();
  if (pcAgent == nullptr) {
    MtLogWarn(MT_SRV_LOG_TAG, "[%s] no agent module, %s not reported\n", kClass,
              TypeName(dwType).c_str());
    return;
  }
  mt::TServerInfos tInfos;
  mt::TServerInfo* ptInfo = tInfos.add_svr_infos();
  ptInfo->set_svr_type(static_cast<mt::EmServerType>(dwType));
  ptInfo->set_svr_ip(MtSrvIpToDotted(dwIp));
  ptInfo->set_is_svr_con(bConnected);
  pcAgent->OnReportConSrvsCmd(tInfos);
}

u32 CMtServiceLoginHandler::OnLoginPlatformAPIRsp(CMtMsg* pcMsg, u32, u32) {
  const mt::TRestErrorInfo* ptErr = MtSrvBodyAs<mt::TRestErrorInfo>(pcMsg, 0);
  if (ptErr == nullptr) return 1;
  const u32 dwErr = ptErr->errorid();
  MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnLoginPlatformAPIRsp] dwErrId=%d, wSubErrId=%d \n", kClass,
            static_cast<int>(dwErr), static_cast<int>(dwErr % 10000));
  const u32 dwIp = MtSrvReadKey<mt::TMtMeetingSvrAddr>("emMt_Rt_MeetingCtrl").ip();
  // The REST application answers exactly 1000 on success.
  const bool bOk = dwErr == 1000;
  SetSvrLoginState(mt::emStPlatform, bOk ? mt::emLogin_Succ : mt::emLogin_Err);
  Forward(pcMsg, "Ev_MT_BLL_RestPlatformAPILogin_Rsp");
  // The meeting server shares the platform's state.
  ReportServer(mt::emStPlatform, dwIp, bOk);
  ReportServer(mt::emStMeeting, dwIp, bOk);
  return 1;
}

u32 CMtServiceLoginHandler::OnRenameRow(CMtMsg* pcMsg, u32, u32) {
  if (pcMsg == nullptr) return 1;
  const TMtSrvRenameRow* ptRow =
      MtSrvFindRenameRow(kRenameRows, static_cast<u32>(std::size(kRenameRows)), pcMsg->GetMsgId());
  if (ptRow == nullptr) return 0;
  MtSrvPostRenamed(pcMsg, *ptRow);
  return 1;
}

u32 CMtServiceLoginHandler::OnLoginXMPPReq(CMtMsg* pcMsg, u32, u32) {
  const mt::TImUserLogin* ptLogin = MtSrvBodyAs<mt::TImUserLogin>(pcMsg, 0);
  if (ptLogin == nullptr) {
    MtLogWarn(MT_SRV_LOG_TAG, "[%s::OnLoginXMPPReq] no TImUserLogin, nothing sent\n", kClass);
    return 1;
  }
  MtSrvWriteKey("emMt_Cfg_LoginIMParam", *ptLogin);
  Forward(pcMsg, "Ev_MT_ImLogin_Req");
  return 1;
}

u32 CMtServiceLoginHandler::OnLoginXMPPRsp(CMtMsg* pcMsg, u32, u32) {
  const mt::TU32* ptCode = MtSrvBodyAs<mt::TU32>(pcMsg, 0);
  if (ptCode == nullptr) return 1;
  const mt::TU32* ptHandle = MtSrvBodyAs<mt::TU32>(pcMsg, 1);
  if (ptHandle == nullptr) return 0;
  MtSrvWriteKey("emMt_Rt_IMHandle", *ptHandle);
  const u32 dwIp = MtSrvReadKey<mt::TMtXMPPInfo>("emMt_Rt_XNU").ip();
  // The instant-messaging service answers exactly 0 on success.
  const bool bOk = ptCode->value() == 0;
  SetSvrLoginState(mt::emXNU, bOk ? mt::emLogin_Succ : mt::emLogin_Err);
  Forward(pcMsg, "Ev_MT_BLL_ImLogin_Rsp");
  ReportServer(mt::emXNU, dwIp, bOk);
  return 1;
}

namespace {

// The registration change of an address-change notification for a call
// server; true when it applied to the entry (also when a call blocked it).
bool ChangeRegistration(CMtServiceLoginHandler* pcModule, u32 dwType) {
  const u32 emProtocol =
      static_cast<u32>(MtSrvReadKey<mt::TMTCallerProtocol>("emMt_Cfg_CallProtocol").protocol());
  MtLogInfo(MT_SRV_LOG_TAG, "[LogoutBussService] protocol[%s]",
            mt::EmConfProtocol_Name(static_cast<mt::EmConfProtocol>(emProtocol)).c_str());
  bool bApplies = dwType == mt::emSIP && emProtocol == mt::emsip;
  if (!bApplies) {
    const bool bStd = MtSrvReadKey<mt::TBOOL32>("emMt_Rt_IsH323StackStand").value();
    MtLogInfo(MT_SRV_LOG_TAG, "[LogoutBussService]323 IsStd323[%d]", bStd ? 1 : 0);
    bApplies = (dwType == mt::emStdH323 && bStd) || (dwType == mt::emNonH323 && !bStd);
  }
  if (!bApplies) return false;
  const mt::TMtCallLinkSate tCall = MtSrvReadKey<mt::TMtCallLinkSate>("emMt_Rt_CallInfo");
  if (tCall.call_state() != mt::emCallIdle) {
    MtLogWarn(MT_SRV_LOG_TAG, "[LogoutBussService]Can't changeGK, callstate[%d]",
              static_cast<int>(tCall.call_state()));
    return true;
  }
  if (MtSrvReadKey<mt::TBOOL32>("emMt_Rt_IsGkRigisted").value()) {
    pcModule->SetCallRegisterEnable(TRUE);
    return true;
  }
  mt::TU32 tProtocol;
  tProtocol.set_value(emProtocol);
  mt::TBOOL32 tOk;
  tOk.set_value(false);
  mt::TU32 tReason;
  tReason.set_value(mt::emUnRegSuc);
  CMtMsg cMsg;
  cMsg.SetMsgId("Ev_MT_BLL_Conf_RegResult_Ntf");
  cMsg.AddBody(&tProtocol);
  cMsg.AddBody(&tOk);
  cMsg.AddBody(&tReason);
  CMtServiceAbstractHandler::PostTo(&cMsg, MT_SRV_PATH_KEEP);
  return true;
}

}  // namespace

u32 CMtServiceLoginHandler::OnLogoutBussService(CMtMsg* pcMsg, u32, u32) {
  MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnLogoutBussService]", kClass);
  const mt::TMTServerAddrs* ptAddrs = MtSrvBodyAs<mt::TMTServerAddrs>(pcMsg, 0);
  if (ptAddrs == nullptr) return 0;
  bool bRegChanged = false;
  const int nNum = std::min(ptAddrs->server_addr_size(), kChangedAddrMax);
  for (int i = 0; i < nNum; i++) {
    const u32 dwType = static_cast<u32>(ptAddrs->server_addr(i).emtype());
    MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnLogoutBussService]byIdx[%d] switch emType[%s] ", kClass, i,
              TypeName(dwType).c_str());
    switch (dwType) {
      case mt::emXNU: {
        mt::TU32 tZero;
        tZero.set_value(0);
        PostNew("Ev_MT_ImLogOut_Cmd", &tZero, 0);
        break;
      }
      case mt::emNMS:
        PostNew("Ev_MT_AgentLogOut_Cmd", nullptr, 0);
        break;
      case mt::emSIP:
      case mt::emNonH323:
      case mt::emStdH323:
        if (!bRegChanged) bRegChanged = ChangeRegistration(this, dwType);
        break;
      case mt::emStPlatform:
        PostNew("Ev_MT_RestPlatformAPILogOut_Cmd", nullptr, 0);
        break;
      case mt::emVRS:
        PostNew("Ev_MT_VrsLogout_Cmd", nullptr, 0);
        break;
      case mt::emDCS:
        if (DataConfRunning()) {
          MtLogWarn(MT_SRV_LOG_TAG, "[OnLogoutBussService] there is a dcs_conf now!");
        } else {
          PostNew("Ev_MT_DCS_Logout_Req", nullptr, 0);
        }
        break;
      default:
        MtLogError(MT_SRV_LOG_TAG, "[LogoutBussService] Can't find the Type[%s]",
                   TypeName(dwType).c_str());
        break;
    }
  }
  return 1;
}

void CMtServiceLoginHandler::HoldBackSrvAddr(u32 dwType, const mt::TMTServerAddress& tAddr) {
  if (dwType >= MT_SRV_SVR_TYPE_NUM) return;
  m_mapDelayedSrvAddrs[dwType] = tAddr;
  m_cDelayLogoutTimer.Arm(this, MT_SRV_LOGIN_DELAY_LOGOUT_MS);
}

u32 CMtServiceLoginHandler::OnAPSDelayLogoutTimeOut(CMessage* pcMsg) {
  if (!m_cDelayLogoutTimer.TakeExpiry(pcMsg)) {
    MtLogInfo(MT_SRV_LOG_TAG, "[OnAPSDelayLogoutTimeOut] stale expiry ignored\n");
    return 1;
  }
  KillTimer(APS_DELAY_LOGOUT_TIMER);
  const bool bDcsInConf = DataConfRunning();
  const bool bInCall = !bDcsInConf && CallRunning();
  MtLogInfo(MT_SRV_LOG_TAG, "[OnAPSDelayLogoutTimeOut] dcs_inConf[%d], bInConf[%d] \n",
            bDcsInConf ? 1 : 0, bInCall ? 1 : 0);
  if (bDcsInConf || bInCall) {
    m_cDelayLogoutTimer.Arm(this, MT_SRV_LOGIN_DELAY_LOGOUT_MS);
    return 1;
  }
  m_tChangedSrvAddrs.Clear();
  for (const auto& tPair : m_mapDelayedSrvAddrs) {
    const mt::TMTServerAddress& tAddr = tPair.second;
    mt::TMTServerAddr* ptOut = m_tChangedSrvAddrs.add_server_addr();
    ptOut->set_emtype(static_cast<mt::EmServerType>(tPair.first));
    ptOut->set_domain(tAddr.domain());
    if (tAddr.has_ip()) ptOut->set_ipv4(tAddr.ip());
    ptOut->set_port(tAddr.port());
    SetServerAddress(tPair.first, tAddr, &m_tAps.strPassword);
  }
  m_mapDelayedSrvAddrs.clear();
  CMtMsg cMsg;
  cMsg.SetMsgId("Ev_MT_BLL_SrvAddrsChanged_Ntf");
  cMsg.AddBody(&m_tChangedSrvAddrs);
  PostMsgToDispatch(&cMsg, MT_SRV_PATH_KEEP, 0);
  return 1;
}

// ---- Helpers of the login ------------------------------------------------------------------------

u32 CMtServiceLoginHandler::LoadLastSuccessApsAddrCfg() {
  MtLogInfo(MT_SRV_LOG_TAG, "[%s::LoadLastSuccessApsAddrCfg] ...\n", kClass);
  const mt::TMtAPSAddrCfgs tCfgs = MtSrvReadKey<mt::TMtAPSAddrCfgs>("emMt_Cfg_BackUpAPSList");
  for (const mt::TMtAPSAddrCfg& tCfg : tCfgs.cfg_svr_list()) {
    m_mapLastSuccessAps.emplace(tCfg.aps_cfg_ip(), tCfg);
  }
  return 1;
}

BOOL32 CMtServiceLoginHandler::IsServerLoginEnable(u32 dwType) {
  const mt::TMtSvrStateTable tTable = MtSrvReadKey<mt::TMtSvrStateTable>("emMt_Rt_SvrLoginStatus");
  for (const mt::TMtSvrState& tState : tTable.state_items()) {
    if (static_cast<u32>(tState.svr_type()) == dwType) {
      return tState.svr_state() == mt::emLogin_Succ ? FALSE : TRUE;
    }
  }
  return TRUE;
}

void CMtServiceLoginHandler::SaveServerLoginState(u32 dwType, u32 dwState) {
  if (dwType >= MT_SRV_SVR_TYPE_NUM || !mt::EmServerState_IsValid(static_cast<int>(dwState))) return;
  mt::TMtSvrStateTable tTable = MtSrvReadKey<mt::TMtSvrStateTable>("emMt_Rt_SvrLoginStatus");
  mt::TMtSvrState* ptItem = nullptr;
  for (mt::TMtSvrState& tState : *tTable.mutable_state_items()) {
    if (static_cast<u32>(tState.svr_type()) == dwType) {
      ptItem = &tState;
      break;
    }
  }
  if (ptItem == nullptr) {
    ptItem = tTable.add_state_items();
    ptItem->set_svr_type(static_cast<mt::EmServerType>(dwType));
  }
  ptItem->set_svr_state(static_cast<mt::EmServerState>(dwState));
  if (mtDscSetData("emMt_Rt_SvrLoginStatus", &tTable) != 0) {
    MtLogError(MT_SRV_LOG_TAG, "[SaveServerLoginState] set emMt_Rt_SvrLoginStatus[%s][%s] ",
               TypeName(dwType).c_str(), StateName(dwState).c_str());
  }
  PostNew("Ev_MT_BLL_SetSvrLoginStatusRt_Ntf", &tTable, 0);
}

u32 CMtServiceLoginHandler::SetCallRegisterEnable(BOOL32 bEnable) {
  const mt::EmConfProtocol emProtocol =
      MtSrvReadKey<mt::TMTCallerProtocol>("emMt_Cfg_CallProtocol").protocol();
  if (emProtocol == mt::emsip) {
    SetSipEnable(bEnable != 0);
  } else if (emProtocol == mt::em323) {
    SetCsuEnable(bEnable != 0);
  }
  return 1;
}

void CMtServiceLoginHandler::ReportConnectedServers() {
  mt::TServerInfos tInfos;
  for (u32 dwType : kReportOrder) {
    const u32 emState = m_atSvrLoginItem[dwType].emState;
    if (emState == mt::emIdle) continue;
    mt::TServerInfo* ptInfo = tInfos.add_svr_infos();
    ptInfo->set_svr_type(static_cast<mt::EmServerType>(dwType));
    ptInfo->set_svr_ip(dwType == mt::emNMS
                           ? MtSrvIpToDotted(MtSrvReadKey<mt::TMtNMSAddr>("emMt_Cfg_NMS").ip())
                           : MtSrvGetSvrIpStr(dwType));
    ptInfo->set_is_svr_con(emState == mt::emLogin_Succ);
  }
  CMtServiceAgentHandler* pcAgent = Agent();
  if (pcAgent == nullptr) {
    MtLogWarn(MT_SRV_LOG_TAG, "[%s::ReportConnectedServers] no agent module\n", kClass);
    return;
  }
  pcAgent->OnReportConSrvsCmd(tInfos);
}
