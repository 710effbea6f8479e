// The REST session state and its lock, routes, the post to dispatch, the
// sign-in state, settings and the registry of web SDK request objects.
#include <openssl/crypto.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>

#include "http_stack/lohttp.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtlog/mtlog.h"
#include "mtrest/mtrestreply.h"
#include "mtrestinner.h"
#include "nex/nexvos.h"

namespace {

SEMHANDLE RestLockHandle() {
  static SEMHANDLE s_hLock = [] {
    SEMHANDLE h = nullptr;
    NexSemBCreate(&h);
    return h;
  }();
  return s_hLock;
}

TRestSession g_tSession{};
TLoHttpCookieEntry g_atCookies[MT_REST_COOKIE_NUM]{};

std::mutex g_cSdkLock;  // the registry and the portrait folder
std::map<u32, TWbSdkRequest*> g_mapSdk;
u32 g_dwNextSdkId = 1;
std::string g_strPortraitPath;

}  // namespace

// ---- Context and routes ------------------------------------------------------------------

namespace {

std::mutex& SignInLock() {
  static auto* s_pc = new std::mutex;
  return *s_pc;
}

std::map<TRestReqContext*, std::string>& SignInRequests() {
  static auto* s_pm = new std::map<TRestReqContext*, std::string>;
  return *s_pm;
}

std::atomic<u32> g_dwInFlight{0};

}  // namespace

void RestNoteHandedOver(TRestReqContext* ptCtx) {
  ptCtx->m_bHandedOver = 1;
  g_dwInFlight++;
}

u32 RestRequestsInFlight() { return g_dwInFlight.load(); }

void RestNoteSignInRequest(TRestReqContext* ptCtx) {
  std::lock_guard<std::mutex> g(SignInLock());
  SignInRequests()[ptCtx] = ptCtx->m_strEventId;
}

void RestCancelSignInRequests() {
  std::map<TRestReqContext*, std::string> mapLive;
  {
    std::lock_guard<std::mutex> g(SignInLock());
    mapLive = SignInRequests();
  }
  // Only the pointer is compared: one freed meanwhile is no longer queued.
  for (const auto& kv : mapLive) {
    if (loHttpCancel(kv.first) == 0) continue;
    MtLogWarn(MT_REST_LOG_TAG, "[RestCancelSignInRequests] no reply yet to the %s request: cancelled, its "
              "connection closed",
              kv.second == "Ev_MT_RestGetPlatformAccountToken_Req" ? "account token" : "platform login");
  }
}

void RestFreeContext(TRestReqContext* ptCtx) {
  if (ptCtx == nullptr) return;
  {
    std::lock_guard<std::mutex> g(SignInLock());
    SignInRequests().erase(ptCtx);
  }
  if (ptCtx->m_bHandedOver != 0) g_dwInFlight--;
  delete[] ptCtx->m_pExtraData;
  if (ptCtx->m_bOwnReqPath != 0) delete[] ptCtx->m_pReqPath;
  delete ptCtx;
}

std::string* RestSaveReqPath(CMtMsg* pcMsg, u16& wCount) {
  std::vector<std::string> vecRoute;
  vecRoute.push_back(pcMsg != nullptr ? pcMsg->GetSessionId() : std::string());
  if (pcMsg != nullptr) {
    while (vecRoute.size() < 0xFFFFu) {
      std::string strHop = pcMsg->PopReqPath();
      if (strHop.empty()) break;
      vecRoute.push_back(strHop);
    }
  }
  wCount = static_cast<u16>(vecRoute.size());
  std::string* pPath = new std::string[wCount];
  for (u16 i = 0; i < wCount; i++) pPath[i] = vecRoute[i];
  return pPath;
}

std::string* RestCopyReqPath(const std::string* pPath, u16 wCount) {
  if (pPath == nullptr || wCount == 0) return nullptr;
  std::string* pCopy = new std::string[wCount];
  for (u16 i = 0; i < wCount; i++) pCopy[i] = pPath[i];
  return pCopy;
}

void RestRestoreReqPath(CMtMsg* pcMsg, const std::string* pPath, u16 wCount) {
  if (pcMsg == nullptr || pPath == nullptr || wCount == 0) return;
  for (int i = wCount - 1; i >= 0; i--) pcMsg->PushReqPath(pPath[i]);
  pcMsg->SetSessionId(pcMsg->PopReqPath());
}

namespace {
std::mutex g_cPostHookLock;
std::function<bool(const CMtMsg&)> g_fnPostHook;

std::atomic<u32> g_dwPostsRefused{0};
std::atomic<u32> g_dwPostsRetried{0};

// How long a refused post waits for room in dispatch's queue, in 1 ms steps:
// the post time-out. A long series (a directory of thousands of users) then
// keeps its pages while dispatch drains its queue.
constexpr u32 kPostWaitSteps = 2000;

bool PostEncoded(const CMtMsg& cMsg) {
  {
    std::lock_guard<std::mutex> g(g_cPostHookLock);
    if (g_fnPostHook && !g_fnPostHook(cMsg)) return true;
  }
  std::vector<u8> vecBuf(MT_MSG_MAX_LEN);
  u16 wLen = static_cast<u16>(MT_MSG_MAX_LEN);
  if (!cMsg.Encode(vecBuf.data(), wLen)) return false;
  for (u32 dwStep = 0;; dwStep++) {
    if (NexPost(MAKEIID(106, 1), EV_MT_MSG, vecBuf.data(), wLen, 0, MAKEIID(MT_REST_APPID, 1), 0,
                2000) == 0) {
      if (dwStep != 0) g_dwPostsRetried++;
      return true;
    }
    // Nothing to wait for when dispatch is gone or the platform is stopping.
    if (dwStep >= kPostWaitSteps || !NexAppExists(106) || NexIsShuttingDown()) break;
    NexDelay(1);
  }
  g_dwPostsRefused++;
  MtLogError(MT_REST_LOG_TAG, "[RestPostToDispatch] %s refused by dispatch (%u refused so far)",
             cMsg.GetMsgId().c_str(), g_dwPostsRefused.load());
  return false;
}
}  // namespace

u32 RestPostRefusedCount() { return g_dwPostsRefused.load(); }
u32 RestPostRetriedCount() { return g_dwPostsRetried.load(); }

void RestSetPostHook(std::function<bool(const CMtMsg&)> fnHook) {
  std::lock_guard<std::mutex> g(g_cPostHookLock);
  g_fnPostHook = std::move(fnHook);
}

bool RestPostToDispatch(const CMtMsg& cMsg) {
  std::string strProbe;
  cMsg.EncodeToString(strProbe);
  if (strProbe.size() <= MT_MSG_MAX_LEN) return PostEncoded(cMsg);
  // Too large for the envelope: the requester still learns that its answer failed.
  MtLogError(MT_REST_LOG_TAG, "[RestPostToDispatch] %s does not fit (%zu bytes), an error reply goes instead",
             cMsg.GetMsgId().c_str(), strProbe.size());
  if (cMsg.GetMsgId().empty()) return false;
  CMtMsg cSmall;
  cSmall.SetMsgId(cMsg.GetMsgId());
  cSmall.SetSessionId(cMsg.GetSessionId());
  cSmall.SetReqPath(cMsg.GetReqPath());
  mt::TRestErrorInfo tErr;
  tErr.set_errorid(10000);
  tErr.set_errorinfo("reply too large");
  cSmall.AddBody(&tErr);
  PostEncoded(cSmall);
  return false;
}

// ---- Session state -------------------------------------------------------------------------

void RestLockCreate() {
  (void)RestLockHandle();
  (void)RestCookieLock();
}

CRestLock::CRestLock() { NexSemTake(RestLockHandle()); }
CRestLock::~CRestLock() { NexSemGive(RestLockHandle()); }

TRestSession& RestSession() { return g_tSession; }

void RestSessionClear() {
  {
    CRestLock cLock;
    memset(&g_tSession, 0, sizeof(g_tSession));
  }
  RestClearCookies();
  RestClearAccountToken();
}

// ---- Cookie store --------------------------------------------------------------------------

SEMHANDLE RestCookieLock() {
  static SEMHANDLE s_hLock = [] {
    SEMHANDLE h = nullptr;
    NexSemBCreate(&h);
    return h;
  }();
  return s_hLock;
}

TLoHttpCookieEntry* RestCookieStore() { return g_atCookies; }

std::unique_ptr<TLoHttpCookieEntry[]> RestCopyCookies() {
  std::unique_ptr<TLoHttpCookieEntry[]> ptCopy(new TLoHttpCookieEntry[MT_REST_COOKIE_NUM]);
  CRestCookieGuard cGuard;
  memcpy(ptCopy.get(), g_atCookies, sizeof(g_atCookies));
  return ptCopy;
}

void RestClearCookies() {
  CRestCookieGuard cGuard;
  memset(g_atCookies, 0, sizeof(g_atCookies));
}

const char* RestUrlScheme() { return g_tSession.m_dwHttps != 0 ? "https" : "http"; }

char* RestAddr(int nType) {
  static char s_achNone[1] = {0};
  if (nType < 1 || nType > 4) {
    s_achNone[0] = '\0';
    return s_achNone;
  }
  return g_tSession.m_aachAddr[nType];
}

bool RestSetAddr(int nType, const std::string& strAddr) {
  char* pch = RestAddr(nType);
  if (nType < 1 || nType > 4) return false;
  if (strAddr.size() > MT_REST_ADDR_MAX) {
    pch[0] = '\0';
    return false;
  }
  memcpy(pch, strAddr.c_str(), strAddr.size() + 1);
  return true;
}

void RestSaveCookiesOf(const char* headers, uint64_t length) {
  if (headers == nullptr || length == 0) return;
  std::string strCopy(headers, static_cast<size_t>(length));
  CRestCookieGuard cGuard;
  loHttpSaveCookies(g_atCookies, MT_REST_COOKIE_NUM, strCopy.c_str());
}

void RestSaveHeaderCookies(int64_t /*status*/, const char* headers, uint64_t length,
                           void* /*userData*/) {
  RestSaveCookiesOf(headers, length);
}

// ---- Settings ------------------------------------------------------------------------------

bool RestPlainHttpAllowed() {
#ifdef MTREST_ALLOW_PLAIN_HTTP
  return true;
#else
  const char* pch = getenv(MT_REST_ALLOW_HTTP_ENV);
  return pch != nullptr && strcmp(pch, "1") == 0;
#endif
}

void RestOauthPair(u32 dwModel, std::string* pstrKey, std::string* pstrSecret) {
  const bool bPlexion = dwModel == 16;
  const char* pchKey = getenv(bPlexion ? MT_REST_OAUTH_PLEXION_KEY_ENV : MT_REST_OAUTH_KEY_ENV);
  const char* pchSecret =
      getenv(bPlexion ? MT_REST_OAUTH_PLEXION_SECRET_ENV : MT_REST_OAUTH_SECRET_ENV);
  *pstrKey = pchKey != nullptr ? pchKey : (bPlexion ? "Kelvomar" : "Pondrava");
  *pstrSecret = pchSecret != nullptr ? pchSecret : (bPlexion ? "90571364" : "60928413");
}

u32 RestPushPort() {
  const char* pch = getenv(MT_REST_PUSH_PORT_ENV);
  if (pch == nullptr || *pch == '\0') return 0;
  char* pchEnd = nullptr;
  unsigned long dw = strtoul(pch, &pchEnd, 10);
  return (pchEnd != nullptr && *pchEnd == '\0' && dw > 0 && dw < 65536) ? static_cast<u32>(dw) : 0;
}

// ---- Sign-in state -------------------------------------------------------------------------

TRestSignIn& RestSignIn() {
  static TRestSignIn* s_ptSignIn = new TRestSignIn;
  return *s_ptSignIn;
}

void RestStoreAccountToken(const std::string& strToken) {
  TRestSignIn& tSign = RestSignIn();
  std::lock_guard<std::mutex> g(tSign.m_cLock);
  memset(tSign.m_achToken, 0, sizeof(tSign.m_achToken));
  memcpy(tSign.m_achToken, strToken.data(),
         strToken.size() < MT_REST_TOKEN_MAX ? strToken.size() : MT_REST_TOKEN_MAX);
}

std::string RestStoredAccountToken() {
  TRestSignIn& tSign = RestSignIn();
  std::lock_guard<std::mutex> g(tSign.m_cLock);
  return std::string(tSign.m_achToken, strnlen(tSign.m_achToken, MT_REST_TOKEN_MAX));
}

void RestClearAccountToken() {
  TRestSignIn& tSign = RestSignIn();
  std::lock_guard<std::mutex> g(tSign.m_cLock);
  OPENSSL_cleanse(tSign.m_achToken, sizeof(tSign.m_achToken));
}

bool RestTakeDigestChallenge(const char* headers, uint64_t length, const char* prefix,
                             bool bFirstAttempt) {
  TRestSignIn& tSign = RestSignIn();
  std::string strHeaders(headers != nullptr ? headers : "", static_cast<size_t>(length));
  std::unique_ptr<CMtMsg> pcRepost;
  mt::TMTMicroBlogLogin tBody;
  {
    std::lock_guard<std::mutex> g(tSign.m_cLock);
    if (!bFirstAttempt) {
      // A refused digest answer ends the attempt: one digest try per login request.
      tSign.m_bHasCheckApsServerAuth = 0;
      tSign.m_bBussPlatform = 0;
      return false;
    }
    memset(&tSign.m_tDigest, 0, sizeof(tSign.m_tDigest));
    if (loHttpParseDigestChallenge(strHeaders.c_str(), strHeaders.size() + 1, prefix,
                                   &tSign.m_tDigest) != 1 ||
        !tSign.m_bHasKeptLogin) {
      tSign.m_bHasCheckApsServerAuth = 0;
      tSign.m_bBussPlatform = 0;
      return false;
    }
    tSign.m_bHasCheckApsServerAuth = 1;
    tSign.m_bBussPlatform = 1;
    tSign.m_dwRepostsPending++;
    pcRepost.reset(new CMtMsg);
    pcRepost->SetMsgId(tSign.m_cKeptLogin.GetMsgId());
    pcRepost->SetSessionId(tSign.m_cKeptLogin.GetSessionId());
    pcRepost->SetReqPath(tSign.m_cKeptLogin.GetReqPath());
    tBody.CopyFrom(tSign.m_tKeptLogin);
  }
  // Posted outside the lock; the login handler takes it on the "rest" task.
  pcRepost->AddBody(&tBody);
  if (!RestPostToDispatch(*pcRepost)) {
    std::lock_guard<std::mutex> g(tSign.m_cLock);
    if (tSign.m_dwRepostsPending > 0) tSign.m_dwRepostsPending--;
    MtLogError(MT_REST_LOG_TAG, "[RestTakeDigestChallenge] the kept login could not be posted");
    return false;
  }
  return true;
}

void RestSignInReset() {
  RestSessionClear();
  TRestSignIn& tSign = RestSignIn();
  {
    std::lock_guard<std::mutex> g(tSign.m_cLock);
    OPENSSL_cleanse(&tSign.m_tDigest, sizeof(tSign.m_tDigest));
    tSign.m_bHasCheckApsServerAuth = 0;
    tSign.m_bBussPlatform = 0;
    tSign.m_cKeptLogin.Clear();
    std::string* pstrPassword = tSign.m_tKeptLogin.mutable_password();
    if (!pstrPassword->empty()) OPENSSL_cleanse(&(*pstrPassword)[0], pstrPassword->size());
    tSign.m_tKeptLogin.Clear();
    tSign.m_bHasKeptLogin = false;
    tSign.m_dwLoginCounter = 1;
    tSign.m_dwRepostsPending = 0;
  }
  TRestLoginState& tState = RestLoginState();
  for (std::atomic<u32>* pFlag : {&tState.m_bPlatformSession, &tState.m_bMicroBlogSession,
                                  &tState.m_bMeetingSession, &tState.m_bAccountToken})
    pFlag->store(0);
}

void RestDigestLoginSucceeded() {
  TRestSignIn& tSign = RestSignIn();
  std::lock_guard<std::mutex> g(tSign.m_cLock);
  tSign.m_bHasCheckApsServerAuth = 0;
  tSign.m_bBussPlatform = 0;
}

// ---- Web SDK request objects -------------------------------------------------------------

TWbSdkRequest* RestNewSdkRequest(int nApiType, int nWithCookies, const char* pchAddress,
                                 u32* pdwId) {
  TWbSdkRequest* ptReq = wbNewRequest();
  if (ptReq == nullptr) return nullptr;
  if (nApiType == mt::emMeetingAPI || nApiType == mt::emPlatformAPI) {
    // Each lock alone, for a copy; the request is built from the copies.
    wbSetOption(ptReq, emWbOpt_AccountToken, RestStoredAccountToken().c_str());
    const char* pchCookiePath = nApiType == mt::emMeetingAPI ? "/meetingapi" : "/api";
    if (nWithCookies == 1) {
      wbSetOption(ptReq, emWbOpt_Mode, static_cast<int>(emWbMode_Cookie));
      const std::unique_ptr<TLoHttpCookieEntry[]> ptCookies = RestCopyCookies();
      wbSetOption(ptReq, emWbOpt_Cookies, static_cast<const TLoHttpCookieEntry*>(ptCookies.get()),
                  static_cast<int>(MT_REST_COOKIE_NUM), pchCookiePath);
    } else {
      wbSetOption(ptReq, emWbOpt_Mode, static_cast<int>(emWbMode_Plain));
    }
    char achBase[MT_REST_ADDR_MAX + 16] = {0};
    {
      CRestLock cLock;
      if (pchAddress != nullptr && *pchAddress != '\0' && strlen(pchAddress) <= MT_REST_ADDR_MAX) {
        RestSetAddr(mt::emMeetingAPI, pchAddress);
        if (nApiType == mt::emPlatformAPI) RestSetAddr(mt::emPlatformAPI, pchAddress);
      }
      const char* pchBase = RestAddr(nApiType);
      if (pchBase[0] != '\0')
        snprintf(achBase, sizeof(achBase), "%s://%s", RestUrlScheme(), pchBase);
    }
    if (achBase[0] != '\0') wbSetOption(ptReq, emWbOpt_BaseUrl, achBase);
  } else {
    wbSetOption(ptReq, emWbOpt_Mode, static_cast<int>(emWbMode_Plain));
  }
  std::lock_guard<std::mutex> g(g_cSdkLock);
  u32 dwId = g_dwNextSdkId++;
  if (g_dwNextSdkId == 0) g_dwNextSdkId = 1;
  g_mapSdk[dwId] = ptReq;
  if (pdwId != nullptr) *pdwId = dwId;
  return ptReq;
}

bool RestReleaseSdkRequest(TWbSdkRequest* ptReq) {
  if (ptReq == nullptr) return false;
  {
    std::lock_guard<std::mutex> g(g_cSdkLock);
    auto it = g_mapSdk.begin();
    for (; it != g_mapSdk.end(); ++it)
      if (it->second == ptReq) break;
    if (it == g_mapSdk.end()) return false;
    g_mapSdk.erase(it);
  }
  wbFreeResult(ptReq);
  return true;
}

bool RestReleaseSdkRequestById(u32 dwId) {
  TWbSdkRequest* ptReq = nullptr;
  {
    std::lock_guard<std::mutex> g(g_cSdkLock);
    auto it = g_mapSdk.find(dwId);
    if (it == g_mapSdk.end()) return false;
    ptReq = it->second;
    g_mapSdk.erase(it);
  }
  wbFreeResult(ptReq);
  return true;
}

u32 RestSdkRequestCount() {
  std::lock_guard<std::mutex> g(g_cSdkLock);
  return static_cast<u32>(g_mapSdk.size());
}

std::string RestPortraitPath() {
  std::lock_guard<std::mutex> g(g_cSdkLock);
  return g_strPortraitPath;
}

void RestSetPortraitPath(const std::string& strPath) {
  std::lock_guard<std::mutex> g(g_cSdkLock);
  g_strPortraitPath = strPath.substr(0, 256);
}
