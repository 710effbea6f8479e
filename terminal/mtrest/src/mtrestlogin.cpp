// The platform session: account token, login (plain or digest), heartbeat,
// retries, push server, logout, and the service keep-alive.
#include <openssl/rand.h>

#include <cstring>

#include "http_stack/httpstack.h"
#include "http_stack/lohttp.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsgnames.h"
#include "mtmsg/mtsrvreport.h"
#include "mtrestinner.h"
#include "mtutils/mtaddr.h"
#include "nex/nexvos.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "enum.pb.h"

namespace {

const TRestRow& Row(const char* pchMsg) { return *RestFindRow(RestLoginTable(), pchMsg); }

}  // namespace

CMtRestMsgLoginHandler::CMtRestMsgLoginHandler(CAbstractIns* pcIns) {
  SetIns(pcIns);
  RegMsgHandler(mtmsgname::kRestPlatformApiLoginReq, &CMtRestMsgLoginHandler::PlatformLoginMsgHandler);
  RegMsgHandler(mtmsgname::kRestPlatformApiLogOutCmd, &CMtRestMsgLoginHandler::PlatformLogOutMsgHandler);
  RegMsgHandler("Ev_MT_RestGetPlatformAccountToken_Req",
                &CMtRestMsgLoginHandler::GetPlatformAccountTokenMsgHandler);
  RegMsgHandler("Ev_MT_RestGetPlatformAccountToken_Rsp",
                &CMtRestMsgLoginHandler::OnGetPlatformAccountTokenRsp);
  RegMsgHandler("Ev_MT_PushSrvLogin_Req", &CMtRestMsgLoginHandler::PushSrvLoginMsgHandler);
  RegMsgHandler("Ev_MT_PushSrvLogout_Req", &CMtRestMsgLoginHandler::PushSrvLogoutMsgHandler);
  RegMsgHandler("Ev_MT_RestDestoryHandler_Cmd", &CMtRestMsgLoginHandler::DestoryHandlerMsgHandler);
  for (const char* pch : {"Ev_MT_RestApiHeartBeatErr_Ntf", mtmsgname::kRestPlatformApiLoginRsp,
                          "Ev_MT_RestPlatformAPILogin_Sys_Rsp", "Ev_MT_RestUserSessionExpired_Ntf",
                          "Ev_MT_RestUserSSOCookieExpired_Ntf"})
    RegMsgHandler(pch, &CMtRestMsgLoginHandler::OnPlatformLoginResultNtf);
  RegMsgHandler("Ev_MT_RestUserTokenExpired_Ntf", &CMtRestMsgLoginHandler::OnSetRetryGetTokenTimer);
  RegNexEventHandler(EV_REST_TIMER_KEEP_PLATFORM_ALIVE, &CMtRestMsgLoginHandler::OnKeepPlatformSrvAliveTimer);
  RegNexEventHandler(EV_REST_TIMER_SRV_KEEP_ALIVE, &CMtRestMsgLoginHandler::KeepAlive);
  RegNexEventHandler(EV_REST_TIMER_RETRY_LOGIN, &CMtRestMsgLoginHandler::OnRetryPlatformLoginTimer);
  RegNexEventHandler(EV_REST_TIMER_RETRY_TOKEN, &CMtRestMsgLoginHandler::OnRetryGetTokenTimer);
}

CMtRestMsgLoginHandler::~CMtRestMsgLoginHandler() {
  KillTimer(EV_REST_TIMER_KEEP_PLATFORM_ALIVE);
  KillTimer(EV_REST_TIMER_RETRY_LOGIN);
  KillTimer(EV_REST_TIMER_RETRY_TOKEN);
  delete[] m_pReqPath;
}

void CMtRestMsgLoginHandler::SubscribeMsg() {
  Subscribe(RestSubscribeNames(0), "[CMtRestMsgLoginHandler::SubscribeMsg] buffer size too small!");
}

bool CMtRestMsgLoginHandler::SignedOut() {
  CRestLock cLock;
  return RestAddr(mt::emPlatformAPI)[0] == '\0';
}

u32 CMtRestMsgLoginHandler::NextDelay(u32* pdwDelay) {
  const u32 dwNow = *pdwDelay;
  *pdwDelay = dwNow >= MT_REST_RETRY_MAX_MS / 2 ? MT_REST_RETRY_MAX_MS : dwNow * 2;
  return dwNow;
}

// ---- Account token ------------------------------------------------------------------------

u32 CMtRestMsgLoginHandler::GetPlatformAccountTokenMsgHandler(CMtMsg* pcMsg, u32, u32) {
  MtLogInfo(MT_REST_LOG_TAG, "[CRestService::GetPlatformAccountTokenMsgHandler]");
  const TRestRow& tRow = Row("Ev_MT_RestGetPlatformAccountToken_Req");
  const auto* ptHost = dynamic_cast<const mt::TString*>(pcMsg->GetBody(0));
  if (ptHost == nullptr) return RestSendRow(tRow, pcMsg);  // answers the bad payload
  mt::TMtPlatformApiAddr tApi;
  mtDscGetData("emMt_Rt_PlatformApi", &tApi);
  mt::TPlatformType tType;
  mtDscGetData("emMt_Rt_PlatformType", &tType);
  const std::string strAddr =
      tApi.port() != 0 ? ptHost->value() + ":" + std::to_string(tApi.port()) : ptHost->value();
  {
    CRestLock cLock;
    TRestSession& tSess = RestSession();
    tSess.m_dwHttps = tType.https() ? 1 : 0;
    const std::string strNow = RestAddr(mt::emPlatformAPI);
    if ((strNow.empty() || strNow != ptHost->value()) && strAddr.size() <= MT_REST_ADDR_MAX) {
      for (int n : {mt::emPlatformAPI, mt::emMeetingAPI, mt::emAppAPI}) RestSetAddr(n, strAddr);
    }
  }
  if (strAddr.size() > MT_REST_ADDR_MAX) {
    RestAnswerUnsent(tRow.m_pchMsg, tRow.m_eCtxType, nullptr, MT_REST_ERR_LIMIT,
                     "platform address over 64 characters");
    return 1;
  }
  // Requests still queued on the old connections complete with -1 here.
  loHttpCloseAll();
  if (m_pReqPath == nullptr) m_pReqPath = RestSaveReqPath(pcMsg, m_wReqPathNum);
  RestClearAccountToken();
  TRestSendIn tIn;
  tIn.m_pRoute = m_pReqPath;
  tIn.m_wRouteNum = m_wReqPathNum;
  if (tType.em_platform() == mt::emQEN_PLATFORM) {
    tIn.m_pchPath = "/api/v1/system/token";
    tIn.m_nCallback = emRestCbMeeting;
  }
  MtLogInfo(MT_REST_LOG_TAG, "[CRestService::GetPlatformAccountTokenMsgHandler] achAddr[%s]",
            tIn.m_pchPath != nullptr ? tIn.m_pchPath : tRow.m_pchPath);
  return RestSendRow(tRow, pcMsg, tIn);
}

u32 CMtRestMsgLoginHandler::OnGetPlatformAccountTokenRsp(CMtMsg* pcMsg, u32, u32) {
  const auto* ptErr = dynamic_cast<const mt::TRestErrorInfo*>(pcMsg->GetBody(0));
  if (ptErr == nullptr) return 1;
  if (ptErr->errorid() == 1000) {
    SetTimer(EV_REST_TIMER_KEEP_PLATFORM_ALIVE, MT_REST_HEARTBEAT_MS, 0);
    KillTimer(EV_REST_TIMER_RETRY_TOKEN);
    m_dwTokenDelay = MT_REST_RETRY_FIRST_MS;
    // The fetch stops with an expired token or a logout; a new token brings it back.
    SetTimer(EV_REST_TIMER_GET_COMETD, MT_REST_COMETD_MS, 0);
    MtLogInfo(MT_REST_LOG_TAG,
              "[CMtRestMsgLoginHandler::OnGetPlatformAccountTokenRsp] set Ev_Rest_Timer_KeepPlatformSrvAlive .");
  } else if (SignedOut()) {
    // The answer of a request the logout ended: nothing to retry for.
    MtLogInfo(MT_REST_LOG_TAG, "[CMtRestMsgLoginHandler::OnGetPlatformAccountTokenRsp] signed out, no retry");
  } else {
    SetTimer(EV_REST_TIMER_RETRY_TOKEN, NextDelay(&m_dwTokenDelay), 0);
  }
  return 1;
}

u32 CMtRestMsgLoginHandler::OnRetryGetTokenTimer(CMessage*) {
  KillTimer(EV_REST_TIMER_RETRY_TOKEN);
  mt::TString tHost;
  {
    CRestLock cLock;
    tHost.set_value(RestAddr(mt::emPlatformAPI));
  }
  CMtMsg cMsg;
  cMsg.SetMsgId("Ev_MT_RestGetPlatformAccountToken_Req");
  cMsg.AddBody(&tHost);
  GetPlatformAccountTokenMsgHandler(&cMsg, 0, 0);
  return 1;
}

u32 CMtRestMsgLoginHandler::OnSetRetryGetTokenTimer(CMtMsg*, u32, u32) {
  MtLogInfo(MT_REST_LOG_TAG, "[CMtRestMsgLoginHandler::OnSetRetryGetTokenTimer]");
  SetTimer(EV_REST_TIMER_RETRY_TOKEN, NextDelay(&m_dwTokenDelay), 0);
  KillTimer(EV_REST_TIMER_GET_COMETD);
  return 1;
}

// ---- Login --------------------------------------------------------------------------------

u32 CMtRestMsgLoginHandler::PlatformLoginMsgHandler(CMtMsg* pcMsg, u32, u32) {
  Login(pcMsg, true);
  return 1;
}

u32 CMtRestMsgLoginHandler::OnRetryPlatformLoginTimer(CMessage*) {
  KillTimer(EV_REST_TIMER_RETRY_LOGIN);
  CMtMsg cMsg;
  cMsg.SetMsgId(mtmsgname::kRestPlatformApiLoginReq);
  mt::TMTMicroBlogLogin tLogin(m_tLoginInfo);
  cMsg.AddBody(&tLogin);
  Login(&cMsg, false);
  return 1;
}

void CMtRestMsgLoginHandler::Login(CMtMsg* pcMsg, bool bFromBus) {
  KillTimer(EV_REST_TIMER_RETRY_LOGIN);
  const TRestRow& tRow = Row(mtmsgname::kRestPlatformApiLoginReq);
  const auto* ptLogin = dynamic_cast<const mt::TMTMicroBlogLogin*>(pcMsg->GetBody(0));
  if (ptLogin == nullptr) {
    RestSendRow(tRow, pcMsg);  // answers the bad payload
    return;
  }
  mt::TBOOL32 tSecure;
  mtDscGetData("emMt_Rt_IsBusiSecSoftMt", &tSecure);
  mt::TPlatformType tType;
  mtDscGetData("emMt_Rt_PlatformType", &tType);
  const mt::EmPlatform ePlatform = tType.em_platform();
  const bool bDigestRoad =
      ePlatform == mt::emQEN_PLATFORM || (ePlatform == mt::emBUSS_PLATFORM && tSecure.value());

  TRestSignIn& tSign = RestSignIn();
  bool bAnswer = false;  // this request answers a challenge
  u32 dwCounter = 0;
  u32 dwFlagA = 0, dwFlagB = 0;
  TLoHttpDigest tDigest{};
  {
    std::lock_guard<std::mutex> g(tSign.m_cLock);
    if (tSign.m_dwRepostsPending > 0 && tSign.m_bHasCheckApsServerAuth != 0) {
      tSign.m_dwRepostsPending--;
      bAnswer = true;
    } else {
      // A new request starts afresh: first without credentials, then at most one answer.
      tSign.m_bHasCheckApsServerAuth = 0;
      tSign.m_bBussPlatform = 0;
    }
    tSign.m_cKeptLogin.Clear();
    tSign.m_cKeptLogin.SetMsgId(pcMsg->GetMsgId());
    tSign.m_cKeptLogin.SetSessionId(pcMsg->GetSessionId());
    tSign.m_cKeptLogin.SetReqPath(pcMsg->GetReqPath());
    tSign.m_tKeptLogin.CopyFrom(*ptLogin);
    tSign.m_bHasKeptLogin = true;
    if (bDigestRoad) dwCounter = ++tSign.m_dwLoginCounter;
    dwFlagA = tSign.m_bHasCheckApsServerAuth;
    dwFlagB = tSign.m_bBussPlatform;
    if (bAnswer) {
      {
        const std::string& user = ptLogin->username();
        NexStrCopyN(tSign.m_tDigest.username, user.data(), user.size());
      }
      tDigest = tSign.m_tDigest;  // the copy goes to the HTTP client, not the state
    }
  }
  if (bFromBus && !bAnswer) {
    m_dwLoginFailures = 0;
    m_bLoginGaveUp = false;
    m_dwLoginDelay = MT_REST_RETRY_FIRST_MS;
  }
  MtLogInfo(MT_REST_LOG_TAG, "[CMtRestMsgLoginHandler::PlatformLoginMsgHandler]");
  m_tLoginInfo.CopyFrom(*ptLogin);
  MtLogInfo(MT_REST_LOG_TAG,
            "[CMtRestMsgLoginHandler::PlatformLoginMsgHandler]bRestBusMt[%d], g_bRestHasCheckApsServerAuth[%d], "
            "g_bRestBussPlatform[%d] em_platform[%s]",
            tSecure.value() ? 1 : 0, static_cast<int>(dwFlagA), static_cast<int>(dwFlagB),
            mt::EmPlatform_Name(ePlatform).c_str());

  TRestSendIn tIn;
  if (m_pReqPath != nullptr) {
    tIn.m_pRoute = m_pReqPath;
    tIn.m_wRouteNum = m_wReqPathNum;
  } else {
    tIn.m_bNoRoute = true;
  }
  const bool bQen = ePlatform == mt::emQEN_PLATFORM;
  if (bQen) tIn.m_nCallback = emRestCbMeeting;
  if (bDigestRoad) {
    tIn.m_pchPath = bQen ? "/api/v1/system/digest_login" : "/api5/slogin";
    tIn.m_nVariant = bQen ? 1 : 2;
    if (bAnswer) {
      NexStrCopy(tDigest.scheme, bQen ? "Digest" : "Digest_SM3");
      NexStrCopy(tDigest.uri, tIn.m_pchPath);
      if (RAND_bytes(reinterpret_cast<unsigned char*>(tDigest.cnonce), 16) != 1) {
        RestDigestLoginSucceeded();  // clears the flags: the next request starts afresh
        RestAnswerUnsent(tRow.m_pchMsg, mt::emPlatformAPI, nullptr, MT_REST_ERR_CRYPTO,
                         "no random bytes for the client nonce");
        return;
      }
      lohttp::CHttpTransfer::GenerateResponse(&tDigest, ptLogin->password().c_str(), "POST",
                                              static_cast<int>(dwCounter), bQen ? 0 : 1);
      tIn.m_nCtxType = mt::emUnknownAPI;
      tIn.m_ptDigest = &tDigest;
    }
  }
  MtLogInfo(MT_REST_LOG_TAG, "[CMtRestMsgLoginHandler::PlatformLoginMsgHandler] achAddr[%s]",
            tIn.m_pchPath != nullptr ? tIn.m_pchPath : tRow.m_pchPath);
  RestSendRow(tRow, pcMsg, tIn);
  OPENSSL_cleanse(&tDigest, sizeof(tDigest));
}

u32 CMtRestMsgLoginHandler::OnPlatformLoginResultNtf(CMtMsg* pcMsg, u32, u32) {
  const auto* ptErr = dynamic_cast<const mt::TRestErrorInfo*>(pcMsg->GetBody(0));
  if (ptErr == nullptr) return 1;
  if (ptErr->errorid() == 1000) {
    m_dwLoginFailures = 0;
    m_dwLoginDelay = MT_REST_RETRY_FIRST_MS;
    return 1;
  }
  if (m_bLoginGaveUp) return 1;
  if (SignedOut()) {
    MtLogInfo(MT_REST_LOG_TAG, "[CMtRestMsgLoginHandler::OnPlatformLoginResultNtf] signed out, no retry");
    return 1;
  }
  if (ptErr->errorid() == 401) {
    m_bLoginGaveUp = true;
    MtLogWarn(MT_REST_LOG_TAG, "[CMtRestMsgLoginHandler::OnPlatformLoginResultNtf] credentials refused, no retry");
    return 1;
  }
  if (++m_dwLoginFailures >= MT_REST_LOGIN_RETRY_LIMIT) {
    m_bLoginGaveUp = true;
    MtLogWarn(MT_REST_LOG_TAG, "[CMtRestMsgLoginHandler::OnPlatformLoginResultNtf] %u failures in a row, no retry",
              m_dwLoginFailures);
    return 1;
  }
  SetTimer(EV_REST_TIMER_RETRY_LOGIN, NextDelay(&m_dwLoginDelay), 0);
  return 1;
}

// ---- Heartbeat and keep-alive ---------------------------------------------------------------

u32 CMtRestMsgLoginHandler::OnKeepPlatformSrvAliveTimer(CMessage*) {
  KillTimer(EV_REST_TIMER_KEEP_PLATFORM_ALIVE);
  TRestSendIn tIn;
  tIn.m_bNameSet = true;  // the heartbeat names no request
  tIn.m_bNoRoute = true;
  RestSendRow(Row("heartbeat"), nullptr, tIn);
  SetTimer(EV_REST_TIMER_KEEP_PLATFORM_ALIVE, MT_REST_HEARTBEAT_MS, 0);
  return 1;
}

u32 CMtRestMsgLoginHandler::KeepAlive(CMessage*) {
  KillTimer(EV_REST_TIMER_SRV_KEEP_ALIVE);
  MtLogDebug(MT_REST_LOG_TAG, "[CMtRestMsgLoginHandler::KeepAlive]");
  CMtSrvReport cReport;
  RestPostToDispatch(cReport.KeepAlive(TRUE, MT_REST_APPID));
  SetTimer(EV_REST_TIMER_SRV_KEEP_ALIVE, MT_REST_KEEP_ALIVE_MS, 0);
  return 1;
}

// ---- Logout -------------------------------------------------------------------------------

u32 CMtRestMsgLoginHandler::PlatformLogOutMsgHandler(CMtMsg*, u32, u32) {
  MtLogInfo(MT_REST_LOG_TAG, "[CMtRestMsgLoginHandler::PlatformLogOutMsgHandler]");
  for (u32 dwTimer : {EV_REST_TIMER_RETRY_TOKEN, EV_REST_TIMER_RETRY_LOGIN, EV_REST_TIMER_GET_COMETD,
                      EV_REST_TIMER_KEEP_PLATFORM_ALIVE})
    KillTimer(dwTimer);
  // A server that drips its reply would keep the connection until it is
  // done; what it says now is stale anyway.
  RestCancelSignInRequests();
  {
    CRestLock cLock;
    RestAddr(mt::emPlatformAPI)[0] = '\0';
    RestSession().m_dwHttps = 0;
  }
  RestClearCookies();
  RestClearAccountToken();
  delete[] m_pReqPath;
  m_pReqPath = nullptr;
  m_wReqPathNum = 0;
  m_tLoginInfo.Clear();
  m_dwTokenDelay = MT_REST_RETRY_FIRST_MS;
  mt::TU32 tServer;
  tServer.set_value(11);
  mt::TU32 tState;
  tState.set_value(0);
  CMtMsg cMsg;
  cMsg.SetMsgId(mtmsgname::kServerStateNtf);
  cMsg.AddBody(&tServer);
  cMsg.AddBody(&tState);
  RestPostToDispatch(cMsg);
  return 1;
}

// ---- Push server --------------------------------------------------------------------------

u32 CMtRestMsgLoginHandler::PushSrvLoginMsgHandler(CMtMsg* pcMsg, u32, u32) {
  const TRestRow& tRow = Row("Ev_MT_PushSrvLogin_Req");
  const auto* ptReq = dynamic_cast<const mt::TMTPushSrvReq*>(pcMsg->GetBody(0));
  if (ptReq == nullptr) return RestSendRow(tRow, pcMsg);
  const u32 dwIp = ptReq->srvip();
  snprintf(m_achPushSrvAddr, sizeof(m_achPushSrvAddr), "%u.%u.%u.%u", dwIp & 0xFF, (dwIp >> 8) & 0xFF,
           (dwIp >> 16) & 0xFF, (dwIp >> 24) & 0xFF);
  // The push server's address has no port; tests give one through the setting.
  const u32 dwPort = RestPushPort();
  if (dwPort != 0) {
    const size_t n = strlen(m_achPushSrvAddr);
    snprintf(m_achPushSrvAddr + n, sizeof(m_achPushSrvAddr) - n, ":%u", dwPort);
  }
  TRestSendIn tIn;
  tIn.m_pchAddr = m_achPushSrvAddr;
  return RestSendRow(tRow, pcMsg, tIn);
}

u32 CMtRestMsgLoginHandler::PushSrvLogoutMsgHandler(CMtMsg* pcMsg, u32, u32) {
  TRestSendIn tIn;
  tIn.m_pchAddr = m_achPushSrvAddr;
  return RestSendRow(Row("Ev_MT_PushSrvLogout_Req"), pcMsg, tIn);
}

u32 CMtRestMsgLoginHandler::DestoryHandlerMsgHandler(CMtMsg* pcMsg, u32, u32) {
  const auto* ptId = dynamic_cast<const mt::TU32*>(pcMsg->GetBody(0));
  if (ptId == nullptr || ptId->value() == 0) {
    MtLogWarn(MT_REST_LOG_TAG, "[CMtRestMsgLoginHandler::DestoryHandlerMsgHandler] no request id");
    return 1;
  }
  // Only a live registered id is freed; a number is never taken for an address.
  if (!RestReleaseSdkRequestById(ptId->value()))
    MtLogWarn(MT_REST_LOG_TAG, "[CMtRestMsgLoginHandler::DestoryHandlerMsgHandler] %u is no live request",
              ptId->value());
  return 1;
}

// ---- restusehttp --------------------------------------------------------------------------

s32 CMtRestMsgLoginHandler::UseHttp(u32 dwFlag) {
  if (CMtRestMsgHandlerMgr::LoginHandler() == nullptr) return static_cast<s32>(dwFlag);
  mt::TMtPlatformApiAddr tApi;
  mtDscGetData("emMt_Rt_PlatformApi", &tApi);
  mt::TU32 tHttpPort;
  mtDscGetData("emMt_Rt_RestHttpPort", &tHttpPort);
  char achIp[16] = {};
  MtIpU32ToStr(tApi.ip(), achIp);
  NexPrintf(1, 0, "restusehttp: platform %s\n", achIp);
  const u32 dwPort = dwFlag != 0 ? tHttpPort.value() : tApi.port();
  const std::string strAddr = std::string(achIp) + ":" + std::to_string(dwPort);
  CRestLock cLock;
  TRestSession& tSess = RestSession();
  tSess.m_dwHttps = dwFlag != 0 ? 0 : 1;
  for (int n : {mt::emPlatformAPI, mt::emMeetingAPI, mt::emAppAPI}) RestSetAddr(n, strAddr);
  return 1;
}
