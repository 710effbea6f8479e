// Module 8, access-point side: the login attempt, its requests, and the
// reading of the login replies on the service task.
#include <json/value.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "http_stack/httpstack.h"
#include "http_stack/lohttp.h"
#include "mtconfigservice/mtcfgpath.h"
#include "mtlog/mtlog.h"
#include "mtlog/mtredact.h"
#include "mtservice/mtservice.h"
#include "mtsrvapsjson.h"
#include "mtsrvapsreply.h"
#include "mtsrvinner.h"
#include "mtsrvloginhandler.h"
#include "mtutils/mtaddr.h"
#include "mtutils/mttext.h"
#include "nex/nexvos.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"

namespace {

const char kClass[] = "CMtServiceLoginHandler";
const char kQenLoginPath[] = "/aps/v1/login";
const char kGmServersPath[] = "/v5/aps/gm/servers";

// A parameter text built with the HTTP client's encoder, bounded like the
// request buffers (on the heap: task stacks are small).
class CParamText {
 public:
  CParamText() : m_vecBuf(MT_SRV_APS_PARAM_BYTES, '\0') {}
  bool Add(const char* pchName, const std::string& strValue) {
    if (!m_bOk) return false;
    m_bOk = loHttpAppendParam(m_vecBuf.data(), m_vecBuf.size(), pchName, strValue.c_str()) == 0;
    return m_bOk;
  }
  bool Ok() const { return m_bOk; }
  std::string Text() const { return std::string(m_vecBuf.data()); }

 private:
  std::vector<char> m_vecBuf;
  bool m_bOk = true;
};

std::string ApsUrl(const char* pchScheme, const std::string& strHost, u32 dwPort,
                   const char* pchPath) {
  return MtSrvApsUrl(pchScheme, strHost, dwPort, pchPath);
}

void FillClientNonce(TLoHttpDigest* ptDigest) {
  std::random_device cRandom;
  memset(ptDigest->cnonce, 0, sizeof(ptDigest->cnonce));
  for (int i = 0; i < 16; i += 4) {
    const u32 dwWord = cRandom();
    memcpy(ptDigest->cnonce + i, &dwWord, sizeof(dwWord));
  }
}

mt::TServerLoginPort LoginPorts() {
  return MtSrvReadKey<mt::TServerLoginPort>("emMt_Cfg_ServerLoginPort");
}

bool IsQenKind(u32 emKind) { return emKind == mt::emQEN_PLATFORM; }
bool UsesTls(u32 emKind) { return emKind == mt::emCOMM_PLATFORM || emKind == mt::emQEN_PLATFORM; }

}  // namespace

// ---- The attempt ------------------------------------------------------------------------------

u32 CMtServiceLoginHandler::LoginApsAfterCloseSockets() {
  m_tAps.bApsLoginStopped = 0;
  if (m_tAps.bHttpCallBack != 0) {
    MtLogInfo(MT_SRV_LOG_TAG, "[%s::LoginApsAfterCloseSockets] g_bHttpCallBack is false ", kClass);
    return 1;
  }
  // Whatever completes from here on carries a number that is no longer awaited.
  loHttpCloseAll();
  const u32 emKind = MtSrvApsPlatform();
  std::string strHost;
  u32 dwPort = 0;
  mt::TMtAPSSvrAddr tCur;
  if (m_queApsLogin.empty()) {
    m_tAps.bIpSvr = 1;
    tCur = MtSrvReadKey<mt::TMtAPSSvrAddr>("emMt_Rt_CurAPS");
    const mt::TMtAPSAddrFromSrv tList = MtSrvReadKey<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS");
    if (tList.srv_list_size() == 0) {
      MtLogInfo(MT_SRV_LOG_TAG, "[%s::LoginApsServe] tList.size == 0 ", kClass);
      SwitchBackUpAps(TRUE);
      return 1;
    }
    if (m_tAps.bHasCheckApsServerAuth == 0) {
      int nIndex = 0;
      if (!tCur.is_recover() && tCur.is_sort_fininsh()) {
        const u64 qwNext = static_cast<u64>(tCur.priority()) + 1;
        if (qwNext >= static_cast<u64>(tList.srv_list_size())) {
          if (m_tAps.bLoginBackUp != 0) {
            SwitchBackUpAps(FALSE);
            return 1;
          }
        } else {
          nIndex = static_cast<int>(qwNext);
        }
      } else {
        m_tLastApsSvrAddr = tCur;
      }
      tCur = tList.srv_list(nIndex);
    }
    strHost = MtSrvIpToDotted(tCur.aps_login_ip());
    dwPort = tCur.aps_login_port();
  } else {
    const mt::TMtAPSSvr& tFront = m_queApsLogin.front();
    strHost = MtSrvIpToDotted(tFront.aps_login_ip());
    const mt::TServerLoginPort tPorts = LoginPorts();
    tCur.Clear();
    tCur.set_domain(tFront.domain());
    tCur.set_aps_login_ip(tFront.aps_login_ip());
    // The port the login really goes to, so that the keep-alive reaches the
    // same listener with the same scheme.
    tCur.set_aps_login_port(UsesTls(emKind) ? tPorts.https_port() : tPorts.http_port());
    MtSrvWriteKey("emMt_Rt_CurAPS", tCur);
    // The configured address the backup list will be remembered under.
    m_tCurApsSvr = tFront;
    if (m_bHasGetApsServerInfo == 0 && !IsQenKind(emKind)) {
      if (!MtSrvApsLegacyAllowed("platform information request")) {
        RefuseApsAttempt("legacy platforms are not enabled");
        return 1;
      }
      CheckApsAuthenticity(strHost, tPorts.http_port());
      m_bHasGetApsServerInfo = 1;
      return 1;
    }
    if (IsQenKind(emKind) || (MtSrvBussMt() != 0 && m_tAps.bHasCheckApsServerAuth == 0 &&
                              emKind == mt::emBUSS_PLATFORM)) {
      CheckApsAuthenticityAndLogin(strHost, IsQenKind(emKind) ? tPorts.https_port()
                                                              : tPorts.http_port());
      return 1;
    }
    mt::TMtAPSSvr tCand = tFront;
    if (emKind == mt::emCOMM_PLATFORM) {
      dwPort = tPorts.https_port();
      tCand.set_port(dwPort);
    } else {
      dwPort = tPorts.http_port();
    }
    tCur.set_aps_login_port(dwPort);
    m_bHasGetApsServerInfo = 0;
    m_tAps.bIpSvr = tCand.is_ip_svr() ? 1 : 0;
    m_tCurApsSvr = tCand;
    m_queApsLogin.pop_front();
  }
  if (m_bChangeAps == 0 && IsServerLoginEnable(mt::emAPS) == FALSE) {
    MtLogInfo(MT_SRV_LOG_TAG, "[LoginApsServer] FALSE == IsServerLoginEnable(mt::emAPS)\n");
    return 1;
  }
  if (IsQenKind(emKind) || (MtSrvBussMt() != 0 && emKind == mt::emBUSS_PLATFORM)) {
    CheckApsAuthenticityAndLogin(strHost, dwPort);
  } else {
    PlainApsLogin(strHost, dwPort);
  }
  MtSrvWriteKey("emMt_Rt_CurAPS", tCur);
  return 1;
}

bool CMtServiceLoginHandler::SendApsRequest(const std::string& strUrl,
                                            const std::string& strParams, bool bPost, u32 emReq,
                                            u32 dwNo, const TLoHttpDigest* ptDigest) {
  if (strUrl.empty()) return false;
  const bool bCookies = emReq == emApsReqLogin;
  return loHttpRequest(strUrl.c_str(), strParams.c_str(), bPost ? 1 : 0, &MtSrvApsHttpDone,
                       MtSrvApsContext(emReq, dwNo), bCookies ? m_tAps.atCookies : nullptr,
                       bCookies ? 1 : 0, ptDigest) == 0;
}

void CMtServiceLoginHandler::RefuseApsAttempt(const char* pchWhy) {
  MtLogError(MT_SRV_LOG_TAG, "[%s] access-point request not sent: %s\n", kClass, pchWhy);
  m_tAps.bHttpCallBack = 0;
  m_tAps.dwReqNo = 0;
  m_tAps.emReqState = emRequestStart;
  mt::TMtApsLoginErrcode tErr;
  tErr.set_is_sucess(false);
  tErr.set_http_errcode(0);
  m_tAps.tLastErr = tErr;
  m_bHasGetApsServerInfo = 0;
  if (!m_queApsLogin.empty()) m_queApsLogin.pop_front();
  m_tAps.dwAnswered = MtSrvApsNextNo(&m_tAps);
  AnswerApsLogin(tErr);
}

u32 CMtServiceLoginHandler::CheckApsAuthenticity(const std::string& strHost, u32 dwPort) {
  const u32 dwNo = MtSrvApsNextNo(&m_tAps);
  m_tAps.bHttpCallBack = 1;
  m_tAps.dwReqNo = dwNo;
  m_tAps.bQenReq = 0;
  m_tAps.bChangeApsCtx = m_bChangeAps;
  MtLogWarn(MT_SRV_LOG_TAG, "[%s::CheckApsAuthenticity] plain http to %s:%u\n", kClass,
            strHost.c_str(), dwPort);
  if (!SendApsRequest(ApsUrl("http", strHost, dwPort, "/v5/aps/platinfo"), "", false,
                      emApsReqLogin, dwNo, nullptr)) {
    RefuseApsAttempt("platform information URL refused");
  }
  return 1;
}

u32 CMtServiceLoginHandler::CheckApsAuthenticityAndLogin(const std::string& strHost, u32 dwPort) {
  const u32 emKind = MtSrvApsPlatform();
  const bool bQen = IsQenKind(emKind);
  const mt::TMtApsLoginParam tParam = MtSrvReadKey<mt::TMtApsLoginParam>("emMt_Cfg_ApsLoginParam");
  const char* pchPath = bQen ? kQenLoginPath : kGmServersPath;
  const std::string strUrl = ApsUrl(bQen ? "https" : "http", strHost, dwPort, pchPath);
  if (strUrl.empty()) {
    RefuseApsAttempt("URL over 255 characters");
    return 1;
  }
  if (!bQen && !MtSrvApsLegacyAllowed("digest login over plain http")) {
    RefuseApsAttempt("legacy platforms are not enabled");
    return 1;
  }
  CParamText cParams;
  if (bQen) cParams.Add("username", tParam.username());
  const TLoHttpDigest* ptDigest = nullptr;
  if (m_tAps.bHasCheckApsServerAuth != 0) {
    cParams.Add("version", tParam.software_ver());
    cParams.Add("device_type", tParam.model_name());
    cParams.Add("aps_ip", strHost);
    cParams.Add("oem_mark", tParam.oem_info());
    if (!cParams.Ok()) {
      RefuseApsAttempt("login parameters too long");
      return 1;
    }
    const std::string strUri = std::string(pchPath) + "?" + cParams.Text();
    if (strUri.size() > MT_SRV_APS_DIGEST_URI_MAX) {
      RefuseApsAttempt("digest uri over 1024 characters");
      return 1;
    }
    TLoHttpDigest& tDigest = m_tAps.tDigest;
    if (tParam.username().size() > MT_SRV_APS_DIGEST_USER_MAX ||
        !NexStrCopyWhole(tDigest.username, tParam.username().data(), tParam.username().size()) ||
        !NexStrCopyWhole(tDigest.uri, strUri.data(), strUri.size())) {
      RefuseApsAttempt("user name over 64 characters");
      return 1;
    }
    m_tAps.dwNonceCount++;
    NexStrCopy(tDigest.scheme, "Digest");
    FillClientNonce(&tDigest);
    lohttp::CHttpTransfer::GenerateResponse(&tDigest, m_tAps.strPassword.c_str(),
                                            bQen ? "POST" : "GET",
                                            static_cast<int>(m_tAps.dwNonceCount), 0);
    m_tAps.emReqState = emGM_SERVERS_DIGEST;
    ptDigest = &tDigest;
  } else {
    if (!cParams.Ok()) {
      RefuseApsAttempt("login parameters too long");
      return 1;
    }
    // A new unsigned request: its stale challenges count afresh.
    m_tAps.dwStaleSeen = 0;
  }
  const u32 dwNo = MtSrvApsNextNo(&m_tAps);
  m_tAps.bHttpCallBack = 1;
  m_tAps.dwReqNo = dwNo;
  m_tAps.bQenReq = bQen ? 1 : 0;
  m_tAps.bChangeApsCtx = m_bChangeAps;
  MtLogInfo(MT_SRV_LOG_TAG, "[%s::CheckApsAuthenticityAndLogin] %s %s%s\n", kClass,
            bQen ? "POST" : "GET", strUrl.c_str(), ptDigest != nullptr ? " (signed)" : "");
  if (!SendApsRequest(strUrl, cParams.Text(), bQen, emApsReqLogin, dwNo, ptDigest)) {
    RefuseApsAttempt("the HTTP client refused the login request");
  }
  return 1;
}

void CMtServiceLoginHandler::PlainApsLogin(const std::string& strHost, u32 dwPort) {
  if (!MtSrvApsLegacyAllowed("plain login with an MD5 password")) {
    RefuseApsAttempt("legacy platforms are not enabled");
    return;
  }
  const mt::TMtApsLoginParam tParam = MtSrvReadKey<mt::TMtApsLoginParam>("emMt_Cfg_ApsLoginParam");
  char achMd5[33] = {0};
  MtMd5String(m_tAps.strPassword.data(), static_cast<u32>(m_tAps.strPassword.size()), achMd5);
  CParamText cParams;
  cParams.Add("Version", tParam.software_ver());
  cParams.Add("UserName", tParam.username());
  cParams.Add("PassWord", achMd5);
  cParams.Add("OemMark", tParam.oem_info());
  cParams.Add("DeviceType", tParam.model_name());
  cParams.Add("ApsLocalIp", strHost);
  if (!cParams.Ok()) {
    RefuseApsAttempt("login parameters too long");
    return;
  }
  const u32 emKind = MtSrvApsPlatform();
  const std::string strUrl = ApsUrl(UsesTls(emKind) ? "https" : "http", strHost, dwPort,
                                    "/v5/aps/login");
  const u32 dwNo = MtSrvApsNextNo(&m_tAps);
  m_tAps.bHttpCallBack = 1;
  m_tAps.dwReqNo = dwNo;
  m_tAps.bQenReq = 0;
  m_tAps.bChangeApsCtx = m_bChangeAps;
  MtLogInfo(MT_SRV_LOG_TAG, "[%s::LoginApsServer] GET %s\n", kClass, strUrl.c_str());
  if (!SendApsRequest(strUrl, cParams.Text(), false, emApsReqLogin, dwNo, nullptr)) {
    RefuseApsAttempt("the HTTP client refused the login request");
  }
}

u32 CMtServiceLoginHandler::QenApsRegister() {
  if (!MtSrvApsLegacyAllowed("cloud registration")) return 0;
  std::string strHost;
  u32 dwPort = 0;
  const bool bTls = UsesTls(MtSrvApsPlatform());
  if (!m_queApsLogin.empty()) {
    strHost = MtSrvIpToDotted(m_queApsLogin.front().aps_login_ip());
    dwPort = bTls ? LoginPorts().https_port() : LoginPorts().http_port();
  } else {
    const mt::TMtAPSSvrAddr tCur = MtSrvReadKey<mt::TMtAPSSvrAddr>("emMt_Rt_CurAPS");
    strHost = MtSrvIpToDotted(tCur.aps_login_ip());
    dwPort = tCur.aps_login_port();
  }
  CParamText cParams;
  cParams.Add("DeviceId", MtSrvReadKey<mt::TTerminalInfo>("emMt_Rt_TerlInfo").serial_num());
  const u32 dwNo = MtSrvApsNextNo(&m_tAps);
  m_tAps.dwRegisterNo = dwNo;
  m_tAps.bRegisterTls = bTls ? 1 : 0;
  if (!cParams.Ok() || !SendApsRequest(ApsUrl(bTls ? "https" : "http", strHost, dwPort,
                                              "/v5/aps/register"),
                                       cParams.Text(), false, emApsReqRegister, dwNo, nullptr)) {
    m_tAps.dwRegisterNo = 0;
    MtLogError(MT_SRV_LOG_TAG, "[%s::QenApsRegister] request not sent\n", kClass);
  }
  return 1;
}

u32 CMtServiceLoginHandler::PopApsLoginQueue() {
  if (!m_queApsLogin.empty()) m_queApsLogin.pop_front();
  return 1;
}

u32 CMtServiceLoginHandler::SetHasGetApsServerInfo(u32 bHas) {
  m_bHasGetApsServerInfo = bHas;
  return 1;
}

// ---- Replies ------------------------------------------------------------------------------------

u32 CMtServiceLoginHandler::OnApsReplyEvent(CMessage*) {
  for (const TMtSrvApsReply& tReply : MtSrvApsTakeReplies()) {
    switch (tReply.emReq) {
      case emApsReqLogin: ReadLoginReply(tReply); break;
      case emApsReqKeepAlive: ReadKeepAliveReply(tReply); break;
      case emApsReqRegister: ReadRegisterReply(tReply); break;
      default:
        MtLogWarn(MT_SRV_LOG_TAG, "[%s] reply of unknown request kind %u dropped\n", kClass,
                  tReply.emReq);
        break;
    }
  }
  return 1;
}

void CMtServiceLoginHandler::AnswerApsLogin(const mt::TMtApsLoginErrcode& tErr) {
  mt::TU32 tSqn;
  tSqn.set_value(m_dwApsReqSqn);
  mt::TMtApsLoginErrcode tCopy = tErr;
  PostApsMsg("Ev_MT_LoginApsSvr_Rsp", &tSqn, &tCopy, m_tAps.dwAnswered);
}

void CMtServiceLoginHandler::PostApsMsg(const char* pchName, google::protobuf::Message* pcBody0,
                                        google::protobuf::Message* pcBody1, u32 dwSeq) {
  CMtMsg cMsg;
  cMsg.SetMsgId(pchName);
  cMsg.SetSeqId(dwSeq);
  if (pcBody0 != nullptr) cMsg.AddBody(pcBody0);
  if (pcBody1 != nullptr) cMsg.AddBody(pcBody1);
  if (PostMsgToDispatch(&cMsg, MT_SRV_PATH_KEEP, 0) != 1) {
    MtLogError(MT_SRV_LOG_TAG, "[HttpsCallBack] nexpost failed, msg=%s,res=%d\n", pchName, 0);
  }
}

void CMtServiceLoginHandler::SetApsPlatform(u32 emPlatform, bool bHttps) {
  MtSrvSetApsPlatform(emPlatform);
  mt::TPlatformType tType;
  tType.set_em_platform(static_cast<mt::EmPlatform>(emPlatform));
  tType.set_https(bHttps);
  MtSrvWriteKey("emMt_Rt_PlatformType", tType);
}

void CMtServiceLoginHandler::ReadLoginReply(const TMtSrvApsReply& tReply) {
  if (tReply.dwNo == 0 || tReply.dwNo != m_tAps.dwReqNo) {
    MtLogInfo(MT_SRV_LOG_TAG, "[HttpsCallBack] reply %u of an attempt no longer outstanding "
              "(awaited %u) dropped\n", tReply.dwNo, m_tAps.dwReqNo);
    return;
  }
  m_tAps.dwReqNo = 0;
  m_tAps.bHttpCallBack = 0;
  if (m_tAps.bApsLoginStopped != 0) return;
  m_tAps.dwAnswered = tReply.dwNo;
  const bool bQen = m_tAps.bQenReq != 0;
  const char* pchWho = bQen ? "QenHttpsCallBack" : "HttpsCallBack";
  mt::TMtApsLoginErrcode tErr;
  tErr.set_is_sucess(false);
  tErr.set_http_errcode(tReply.nResult == 0 && tReply.llStatus > 0 && tReply.llStatus < 1000
                            ? static_cast<u32>(tReply.llStatus)
                            : 0);
  if (tReply.nResult == 0 && tReply.llStatus == 200 && !tReply.strBody.empty()) {
    loHttpSaveCookies(m_tAps.atCookies, 1, tReply.strHeaders.c_str());
    if (bQen) {
      ReadQenBody(tReply.strBody);
    } else {
      ReadLegacyBody(tReply.strBody);
    }
    return;
  }
  const u32 dwEnd = MtSrvApsEndCode(tReply.nEnd);
  if (dwEnd != 0) {
    // The reason is for the log; the API gets a code of it.
    const mt::TMtAPSSvrAddr tCur = MtSrvReadKey<mt::TMtAPSSvrAddr>("emMt_Rt_CurAPS");
    MtLogError(MT_SRV_LOG_TAG, "[%s] no reply from the access point %s:%u: %s\n", pchWho,
               MtSrvIpToDotted(tCur.aps_login_ip()).c_str(), tCur.aps_login_port(),
               tReply.strEndText.c_str());
    tErr.set_aps_errcode(dwEnd);
  }
  m_tAps.tLastErr = tErr;
  if (tReply.nResult == 0 && tReply.llStatus == 401) {
    if (tReply.strHeaders.empty()) {
      MtLogWarn(MT_SRV_LOG_TAG, "[%s] dwHeaderLen[%d] ", pchWho, 0);
      AnswerApsLogin(tErr);
      return;
    }
    m_tAps.tDigest = TLoHttpDigest{};
    const char* pchPrefix = !bQen && MtSrvApsPlatform() == mt::emQEN_PLATFORM
                                ? "WWW-Authenticate: Digest_MD5"
                                : "WWW-Authenticate: Digest";
    u32 dwFaults = 0;
    const bool bFound = loHttpParseDigestChallengeEx(tReply.strHeaders.c_str(),
                                                     tReply.strHeaders.size() + 1, pchPrefix,
                                                     &m_tAps.tDigest, &dwFaults) != 0;
    if (!bFound || dwFaults != 0) {
      // No answer to such a challenge could pass: the round ends here, with
      // no signed retry and nothing of the challenge kept.
      if (!bFound) {
        MtLogError(MT_SRV_LOG_TAG, "[%s] 401 without a digest challenge\n", pchWho);
      } else if (dwFaults == kLoHttpDigestUnknownAlgorithm) {
        MtLogError(MT_SRV_LOG_TAG, "[%s] digest challenge with unknown algorithm \"%s\"\n", pchWho,
                   MtSrvLogName(m_tAps.tDigest.algorithm).c_str());
      } else {
        MtLogError(MT_SRV_LOG_TAG, "[%s] unusable digest challenge: %s\n", pchWho,
                   loHttpDigestFaultText(dwFaults).c_str());
      }
      m_tAps.tDigest = TLoHttpDigest{};
      m_tAps.emReqState = emRequestStart;
      m_tAps.bHasCheckApsServerAuth = 0;
      AnswerApsLogin(tErr);
      return;
    }
    m_tAps.bHasCheckApsServerAuth = 1;
    bool bRefused = false;
    if (m_tAps.emReqState == emGM_SERVERS_DIGEST) {
      // A stale nonce is retried once per attempt; a server that keeps
      // answering stale is refusing.
      bRefused = m_tAps.tDigest.stale == 0 || ++m_tAps.dwStaleSeen > 1;
    }
    if (bRefused) {
      tErr.set_aps_errcode(MT_SRV_APS_ERR_PWD);
      m_tAps.tLastErr = tErr;
      if (!m_queApsLogin.empty()) m_queApsLogin.pop_front();
      m_tAps.emReqState = emRequestStart;
      if (bQen) m_tAps.bHasCheckApsServerAuth = 0;
      AnswerApsLogin(tErr);
      return;
    }
    PostApsMsg("Ev_MT_GotoLoginAps", nullptr, nullptr, 0);
    return;
  }
  // A 405 is an answer like any other: no automatic move to an older kind.
  m_bHasGetApsServerInfo = 0;
  if (!m_queApsLogin.empty()) m_queApsLogin.pop_front();
  m_tAps.emReqState = emRequestStart;
  AnswerApsLogin(tErr);
}

bool CMtServiceLoginHandler::RefuseIncompleteReply(const char* pchWho,
                                                   const mt::TMTSrvInfoFromAps& tSrv,
                                                   mt::TMtApsLoginErrcode* ptErr) {
  const std::string strMissing = MtSrvApsMissingServers(tSrv);
  if (strMissing.empty()) return false;
  // Signed in without them, the next steps would only wait for nothing.
  MtLogError(MT_SRV_LOG_TAG, "[%s] a success reply without %s: not signed in\n", pchWho,
             strMissing.c_str());
  ptErr->set_is_sucess(false);
  ptErr->set_aps_errcode(MT_SRV_APS_ERR_INCOMPLETE);
  m_tAps.tLastErr = *ptErr;
  AnswerApsLogin(*ptErr);
  return true;
}

void CMtServiceLoginHandler::ApplyApsAccount(const TMtSrvApsAccount& tAccount) {
  m_tAps.strToken = tAccount.strToken;
  m_tAps.dwKeepAliveMs = tAccount.dwKeepAliveMs;
}

void CMtServiceLoginHandler::ReadQenBody(const std::string& strBody) {
  mt::TMtApsLoginErrcode tErr;
  tErr.set_is_sucess(false);
  tErr.set_http_errcode(200);
  Json::Value tRoot;
  u32 dwCode = 0;
  if (!MtSrvApsParseRoot(strBody, &tRoot) || !MtSrvApsErrorId(tRoot, &dwCode)) {
    MtLogError(MT_SRV_LOG_TAG, "[QenHttpsCallBack] json parse error");
    m_tAps.tLastErr = tErr;
    AnswerApsLogin(tErr);
    return;
  }
  tErr.set_aps_errcode(MapApsErrorCode(dwCode));
  if (dwCode != 0) {
    MtLogWarn(MT_SRV_LOG_TAG, "[QenHttpsCallBack] aps dwError = %u", dwCode);
    m_tAps.tLastErr = tErr;
    AnswerApsLogin(tErr);
    return;
  }
  if (MtSrvJsonNotObject(tRoot, "server_info")) {
    MtLogError(MT_SRV_LOG_TAG, "[QenHttpsCallBack] server_info is error");
    AnswerApsLogin(tErr);
    return;
  }
  const Json::Value tNull;
  const Json::Value* ptSrv = MtSrvJsonMember(tRoot, "server_info");
  const Json::Value& tSrvObj = ptSrv != nullptr ? *ptSrv : tNull;
  const mt::TMtAPSAddrFromSrv tStored = MtSrvReadKey<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS");
  if (m_tAps.emReqState == emGM_SERVERS_DIGEST) m_tAps.emReqState = emRequestStart;
  mt::TMTSrvInfoFromAps tSrv;
  if (tStored.srv_list_size() == 0) {
    const Json::Value* ptList = MtSrvJsonMember(tSrvObj, "aps_backup_list");
    if (ptList == nullptr || ptList->isArray()) {
      if (ParseAndStoreQenAPSAddrs(ptList != nullptr ? *ptList : tNull, &tSrv) &&
          tSrv.aps_list_size() > 0) {
        m_tAps.bApsListFromServer = 1;
        m_tAps.bLoginBackUp = 0;
        m_tAps.bHasCheckApsServerAuth = 0;
        mt::TMTServerAddress tFirst = tSrv.aps_list(0);
        PostApsMsg("Ev_MT_ChangeAps_Ntf", &tFirst, nullptr, 0);
        return;
      }
    } else {
      MtLogError(MT_SRV_LOG_TAG, "[QenHttpsCallBack] aps_backup_list is error");
    }
  }
  tSrv.Clear();
  ParseQenServerInfo(tSrvObj, &tSrv);
  m_tSrvInfoFromAps = tSrv;
  if (RefuseIncompleteReply("QenHttpsCallBack", tSrv, &tErr)) return;
  if (!MtSrvJsonNotObject(tRoot, "mt_info")) {
    u32 dwNum = 0;
    const TMtSrvApsKeyRow* ptRows = MtSrvQenMtInfoRows(&dwNum);
    TMtSrvApsAccount tAccount;
    const Json::Value* ptMt = MtSrvJsonMember(tRoot, "mt_info");
    MtSrvReadAccount(ptMt != nullptr ? *ptMt : tNull, ptRows, dwNum, &tAccount);
    ApplyApsAccount(tAccount);
    tErr.set_is_sucess(true);
    SaveServerAndUserInfoFromApsToDs(m_tSrvInfoFromAps, tAccount.tUser, m_tAps.strPassword);
    SaveUserPrevilegeToDs("");
  }
  AnswerApsLogin(tErr);
}

void CMtServiceLoginHandler::ReadLegacyBody(const std::string& strBody) {
  mt::TMtApsLoginErrcode tErr;
  tErr.set_is_sucess(false);
  tErr.set_http_errcode(200);
  Json::Value tRoot;
  u32 dwCode = 0;
  if (!MtSrvApsParseRoot(strBody, &tRoot) || !MtSrvApsErrorId(tRoot, &dwCode)) {
    MtLogError(MT_SRV_LOG_TAG, "[HttpsCallBack] json parse error");
    m_tAps.tLastErr = tErr;
    AnswerApsLogin(tErr);
    return;
  }
  tErr.set_aps_errcode(MapApsErrorCode(dwCode));
  if (dwCode != 0) {
    m_tAps.tLastErr = tErr;
    AnswerApsLogin(tErr);
    return;
  }
  const Json::Value* ptSino = MtSrvJsonMember(tRoot, "sino_encrypt");
  if (ptSino != nullptr && ptSino->isIntegral()) {
    if (MtSrvApsTestUseHttp() != 0) {
      SetApsPlatform(mt::emOLD_PLATFORM, false);
    } else if (ptSino->asLargestInt() != 0) {
      SetApsPlatform(mt::emBUSS_PLATFORM, false);
    } else {
      SetApsPlatform(mt::emCOMM_PLATFORM, true);
    }
    PostApsMsg("Ev_MT_GotoLoginAps", nullptr, nullptr, 0);
    return;
  }
  if (MtSrvJsonNotObject(tRoot, "m_tSrvInfo")) {
    MtLogError(MT_SRV_LOG_TAG, "[HttpsCallBack] m_tSrvInfo is error");
    AnswerApsLogin(tErr);
    return;
  }
  const Json::Value tNull;
  const Json::Value* ptSrv = MtSrvJsonMember(tRoot, "m_tSrvInfo");
  const Json::Value& tSrvObj = ptSrv != nullptr ? *ptSrv : tNull;
  const mt::TMtAPSAddrFromSrv tStored = MtSrvReadKey<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS");
  if (m_tAps.emReqState == emGM_SERVERS_DIGEST) m_tAps.emReqState = emRequestStart;
  mt::TMTSrvInfoFromAps tSrv;
  if (tStored.srv_list_size() == 0) {
    const Json::Value* ptBackup = MtSrvJsonMember(tSrvObj, "m_tApsBackupList");
    const Json::Value* ptIpList = MtSrvJsonMember(tSrvObj, "m_tApsSrvIpList");
    if (ptBackup != nullptr && ptBackup->isObject()) {
      if (ParseAPSAddrs(*ptBackup, &tSrv) && tSrv.aps_list_size() > 0) {
        m_tAps.bApsListFromServer = 1;
        m_tAps.bLoginBackUp = 0;
        m_tAps.bHasCheckApsServerAuth = 0;
        mt::TMTServerAddress tFirst = tSrv.aps_list(0);
        PostApsMsg("Ev_MT_ChangeAps_Ntf", &tFirst, nullptr, 0);
        return;
      }
    } else if (ptBackup == nullptr && ptIpList != nullptr && ptIpList->isObject()) {
      const Json::Value* ptArr = MtSrvJsonMember(*ptIpList, "m_atArray");
      if (ptArr != nullptr && !ptArr->isArray()) {
        AnswerApsLogin(tErr);
        return;
      }
      const Json::Value* ptSize = MtSrvJsonMember(*ptIpList, "m_dwCurSize");
      int64_t llSize = ptSize != nullptr && ptSize->isIntegral() && ptSize->isInt64()
                           ? ptSize->asInt64()
                           : 0;
      if (llSize < 0) llSize = 0;
      const u32 dwCount = static_cast<u32>(
          std::min<int64_t>(llSize, ptArr != nullptr ? static_cast<int64_t>(ptArr->size()) : 0));
      for (u32 i = 0; i < dwCount; i++) {
        const Json::Value& tElem = (*ptArr)[static_cast<Json::ArrayIndex>(i)];
        if (!tElem.isObject()) continue;
        mt::TMTServerAddress* ptAddr = tSrv.add_aps_list();
        const Json::Value* ptIp = MtSrvJsonMember(tElem, "m_szIpAddr");
        u32 dwIp = 0;
        if (ptIp != nullptr && ptIp->isString() && MtIpStrToNetU32(ptIp->asCString(), &dwIp) == 0) {
          ptAddr->set_ip(dwIp);
        }
        const Json::Value* ptDomain = MtSrvJsonMember(tElem, "m_szNetDomainName");
        if (ptDomain != nullptr && ptDomain->isString()) ptAddr->set_domain(ptDomain->asString());
        const Json::Value* ptPort = MtSrvJsonMember(tElem, "m_wPort");
        if (ptPort != nullptr && ptPort->isIntegral() && ptPort->isInt64() &&
            ptPort->asInt64() >= 0 && ptPort->asInt64() <= 65535) {
          ptAddr->set_port(static_cast<u32>(ptPort->asInt64()));
        }
        ptAddr->set_priority(i);
        ptAddr->set_is_new_aps(false);
        ptAddr->set_is_recover(false);
        ptAddr->set_is_sort_fininsh(false);
      }
      MtLogInfo(MT_SRV_LOG_TAG, "[SRVLOGIN] dwApsNum = %d bIpSvr:%d\n", tSrv.aps_list_size(),
                static_cast<int>(m_tAps.bIpSvr));
      if (dwCount != 0 && m_tAps.bIpSvr == 0) {
        ClearServerAddress(mt::emAPS);
        for (const mt::TMTServerAddress& tAddr : tSrv.aps_list()) {
          SetServerAddress(mt::emAPS, tAddr);
        }
        m_tAps.bLoginBackUp = 0;
        m_tAps.bApsListFromServer = 1;
        mt::TMtAPSAddrFromSrv tList = MtSrvReadKey<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS");
        PostApsMsg("Ev_MT_CheckPing_Req", &tList, nullptr, 0);
        return;
      }
    }
  }
  tSrv.Clear();
  ParseSvrInfoFromAps(tSrvObj, &tSrv);
  m_tSrvInfoFromAps = tSrv;
  if (RefuseIncompleteReply("HttpsCallBack", tSrv, &tErr)) return;
  if (MtSrvJsonNotObject(tRoot, "m_tMtInfo")) {
    AnswerApsLogin(tErr);
    return;
  }
  u32 dwNum = 0;
  const TMtSrvApsKeyRow* ptRows = MtSrvLegacyMtInfoRows(&dwNum);
  TMtSrvApsAccount tAccount;
  const Json::Value* ptMt = MtSrvJsonMember(tRoot, "m_tMtInfo");
  MtSrvReadAccount(ptMt != nullptr ? *ptMt : tNull, ptRows, dwNum, &tAccount);
  ApplyApsAccount(tAccount);
  if (!MtSrvJsonNotObject(tRoot, "m_tPlatformAttr")) {
    const Json::Value* ptAttr = MtSrvJsonMember(tRoot, "m_tPlatformAttr");
    TMtSrvPlatAttr tAttr;
    MtSrvReadPlatAttr(ptAttr != nullptr ? *ptAttr : tNull, &tAttr);
    m_tAps.strPlatVersion = tAttr.strVersion;
    m_tAps.emResourceType = tAttr.emResourceType;
    if (tAttr.bHasSelfBuilt) {
      mt::TMTUserPrevilege tPrev = MtSrvReadKey<mt::TMTUserPrevilege>("emMt_Rt_UserPrevilege");
      tPrev.set_selfbuilt(tAttr.bSelfBuilt);
      tPrev.set_portmedia(tAttr.bPortMedia);
      if (tAttr.bHasConfType) {
        SplitSupportConfType(tAttr.strConfType, &tPrev);
      } else {
        tPrev.set_emconftype(mt::emPltConfTypeInvalid);
      }
      MtSrvWriteKey("emMt_Rt_UserPrevilege", tPrev);
      if (MtSrvReadKey<mt::TBOOL32>("emMt_Rt_IsStMt").value() && tAttr.bSelfBuilt) {
        // Refused, not signed in: this terminal may not use a self-built platform.
        tErr.set_is_sucess(false);
        tErr.set_aps_errcode(MT_SRV_APS_ERR_SELFBUILT);
        m_tAps.tLastErr = tErr;
        AnswerApsLogin(tErr);
        return;
      }
      bool bStand = tAttr.bSelfBuilt;
      if (MtIsMobileOrSecModel()) bStand = false;
      mt::TBOOL32 tStand;
      tStand.set_value(bStand);
      MtSrvWriteKey("emMt_Rt_IsH323StackStand", tStand);
      mt::TU32 tOne;
      tOne.set_value(1);
      CMtMsg cStack;
      cStack.SetMsgId("Ev_Mtpa_SetStack_Cmd");
      cStack.AddBody(&tOne);
      cStack.AddBody(&tStand);
      GetMcOrPaDst(&cStack);
    }
  }
  tErr.set_is_sucess(true);
  SaveServerAndUserInfoFromApsToDs(m_tSrvInfoFromAps, tAccount.tUser, m_tAps.strPassword);
  MtLogInfo(MT_SRV_LOG_TAG, "[SRVLOGIN] SaveUserPrevilegeToDs ");
  SaveUserPrevilegeToDs(tAccount.strPrivileges);
  AnswerApsLogin(tErr);
}

void CMtServiceLoginHandler::ReadRegisterReply(const TMtSrvApsReply& tReply) {
  if (tReply.dwNo == 0 || tReply.dwNo != m_tAps.dwRegisterNo) {
    MtLogInfo(MT_SRV_LOG_TAG, "[QenApsRegisterCallBack] reply %u no longer awaited, dropped\n",
              tReply.dwNo);
    return;
  }
  m_tAps.dwRegisterNo = 0;
  if (tReply.nResult != 0 || tReply.llStatus != 200) {
    MtLogWarn(MT_SRV_LOG_TAG,
              "[QenApsRegisterCallBack]recieve nError[%d] http dwCode[%d] , try another ip\n",
              tReply.nResult, static_cast<int>(tReply.llStatus));
    PostApsMsg("Ev_MT_GotoLoginAps", nullptr, nullptr, 0);
    return;
  }
  Json::Value tRoot;
  u32 dwCode = 0;
  if (!MtSrvApsParseRoot(tReply.strBody, &tRoot) || !MtSrvApsErrorId(tRoot, &dwCode)) {
    MtLogError(MT_SRV_LOG_TAG, "[QenApsRegisterCallBack] json parse error");
    return;
  }
  if (dwCode != 0) {
    mt::TMtApsLoginErrcode tErr;
    tErr.set_is_sucess(false);
    tErr.set_http_errcode(200);
    tErr.set_aps_errcode(MapApsErrorCode(dwCode));
    m_tAps.tLastErr = tErr;
    PostApsMsg("Ev_MT_GotoLoginAps", nullptr, nullptr, 0);
    return;
  }
  // New credentials only from a reply that came over TLS; a plain reply
  // could have been planted on the way.
  mt::TMtApsLoginParam tParam = MtSrvReadKey<mt::TMtApsLoginParam>("emMt_Cfg_ApsLoginParam");
  const Json::Value* ptE164 = MtSrvJsonMember(tRoot, "m_szE164NO");
  const Json::Value* ptPwd = MtSrvJsonMember(tRoot, "m_szPwdMd5");
  if (m_tAps.bRegisterTls == 0) {
    MtLogWarn(MT_SRV_LOG_TAG, "[QenApsRegisterCallBack] reply over plain http, credentials kept\n");
  } else {
    if (ptE164 != nullptr && ptE164->isString()) tParam.set_username(ptE164->asString());
    if (ptPwd != nullptr && ptPwd->isString()) m_tAps.strPassword = ptPwd->asString();
    tParam.clear_password();
    tParam.clear_md5password();
    MtSrvWriteKey("emMt_Cfg_ApsLoginParam", tParam);
  }
  PostApsMsg("Ev_MT_GotoLoginAps", nullptr, nullptr, 0);
}
