// The client: its context, connection attempts and their one outcome each.
#include <chrono>
#include <condition_variable>
#include <cstring>

#include "nex/nex.h"
#include "websocket/wsswrapper.h"
#include "wssinner.h"

CWSSClient::CWSSClient(TRecvCb fnRecv, TClosedCb fnClosed)
    : m_fnClosed(std::move(fnClosed)), m_fnRecv(std::move(fnRecv)) {}

CWSSClient::~CWSSClient() {
  destroyContext();
  if (m_pcOwnContext) {
    // Destroyed on its own worker earlier: join it now.
    m_pcOwnContext->Stop();
    m_pcOwnContext.reset();
  }
}

CWSSContext* CWSSClient::createContext(const TWSSContextParam& tParam, size_t nRxBuffer,
                                       size_t nTxPacket) {
  if (m_pcOwnContext) {
    if (!m_pcOwnContext->Stopping()) return m_pcOwnContext.get();
    // Taken down from its own worker: a new one only from another thread.
    if (m_pcOwnContext->OnWorker()) return nullptr;
    m_pcOwnContext->Stop();
    m_pcOwnContext.reset();
  }
  std::unique_ptr<CWSSContext> pcNew(new CWSSContext);
  static const CWSSConn::TFactory s_tClient{0, nullptr};
  if (!pcNew->Start(tParam, nRxBuffer, nTxPacket, false, s_tClient)) {
    pcNew->Stop();
    return nullptr;
  }
  m_pcOwnContext = std::move(pcNew);
  return m_pcOwnContext.get();
}

void CWSSClient::destroyContext() {
  if (!m_pcOwnContext) return;
  const bool bOnWorker = m_pcOwnContext->OnWorker();
  m_pcOwnContext->Stop();
  if (bOnWorker) return;  // the worker finishes the job; joined later
  m_pcOwnContext.reset();
  m_eAttempt = EAttempt::kIdle;
  m_pAttemptWsi = nullptr;
  Detach();
}

bool CWSSClient::connect(CWSSContext* pcContext, const std::string& strUrl,
                         const std::string& strProtocol, TResultCb fnResult, int nTlsFlags) {
  if (pcContext == nullptr || pcContext != m_pcOwnContext.get() || pcContext->Stopping()) {
    lwsl_err("CWSSClient::connect no context\n");
    return false;
  }
  if (pcContext->OnWorker()) return ConnectOnWorker(strUrl, strProtocol, std::move(fnResult), nTlsFlags);

  struct TWait {
    std::mutex cLock;
    std::condition_variable cCond;
    bool bDone = false;
    bool bResult = false;
  };
  auto ptWait = std::make_shared<TWait>();
  pcContext->postTask(
      [this, ptWait, strUrl, strProtocol, fnResult, nTlsFlags, pcContext](TWSSTaskNode* pNode) {
        const bool b = ConnectOnWorker(strUrl, strProtocol, fnResult, nTlsFlags);
        {
          std::lock_guard<std::mutex> g(ptWait->cLock);
          ptWait->bResult = b;
          ptWait->bDone = true;
        }
        ptWait->cCond.notify_all();
        pcContext->removeTask(pNode);
        return false;
      },
      0);
  std::unique_lock<std::mutex> lk(ptWait->cLock);
  while (!ptWait->bDone) {
    // A context stopped before its worker ran the task never runs it.
    if (pcContext->Stopping()) return false;
    ptWait->cCond.wait_for(lk, std::chrono::milliseconds(50));
  }
  return ptWait->bResult;
}

bool CWSSClient::ConnectOnWorker(const std::string& strUrl, const std::string& strProtocol,
                                 TResultCb fnResult, int nTlsFlags) {
  if (m_eAttempt != EAttempt::kIdle) {
    lwsl_err("CWSSClient::connect a connection is under way or open\n");
    return false;
  }
  if (strUrl.size() > WSS_MAX_URL) {
    lwsl_err("CWSSClient::connect url over %d characters\n", WSS_MAX_URL);
    return false;
  }
  char achUrl[WSS_MAX_URL + 1];
  std::memcpy(achUrl, strUrl.data(), strUrl.size());
  achUrl[strUrl.size()] = '\0';
  const char* pchScheme = nullptr;
  const char* pchAddress = nullptr;
  const char* pchPath = nullptr;
  int nPort = 0;
  if (lws_parse_uri(achUrl, &pchScheme, &pchAddress, &nPort, &pchPath) != 0 ||
      pchScheme == nullptr || pchAddress == nullptr || pchAddress[0] == '\0') {
    lwsl_err("CWSSClient::connect bad url\n");
    return false;
  }
  bool bTls;
  if (std::strcmp(pchScheme, "wss") == 0) {
    bTls = true;
  } else if (std::strcmp(pchScheme, "ws") == 0) {
    bTls = false;
  } else {
    lwsl_err("CWSSClient::connect scheme %s is not ws or wss\n", pchScheme);
    return false;
  }
  char achPath[WSS_MAX_PATH + 1];
  const size_t nPath = std::strlen(pchPath);
  const bool bSlash = nPath > 0 && pchPath[0] == '/';
  if (nPath + (bSlash ? 0 : 1) > WSS_MAX_PATH) {
    lwsl_err("CWSSClient::connect path over %d bytes\n", WSS_MAX_PATH);
    return false;
  }
  std::snprintf(achPath, sizeof(achPath), "%s%s", bSlash ? "" : "/", pchPath);

  lws_client_connect_info tInfo;
  std::memset(&tInfo, 0, sizeof(tInfo));
  tInfo.context = m_pcOwnContext->LibContext();
  tInfo.address = pchAddress;
  tInfo.port = nPort;
  tInfo.path = achPath;
  tInfo.host = pchAddress;
  tInfo.origin = pchAddress;
  tInfo.protocol = strProtocol.empty() ? nullptr : strProtocol.c_str();
  tInfo.local_protocol_name = "nex-protocol";
  tInfo.userdata = static_cast<CWSSConn*>(this);
  // Only "use TLS" is taken from the caller: the flags that relax the
  // peer's verification are never passed to the library.
  (void)nTlsFlags;
  tInfo.ssl_connection = bTls ? LCCSCF_USE_SSL : 0;

  m_fnResult = std::move(fnResult);
  m_eAttempt = EAttempt::kConnecting;
  m_pAttemptWsi = nullptr;
  m_bInConnectCall = true;
  lws* pWsi = lws_client_connect_via_info(&tInfo);
  m_bInConnectCall = false;
  if (m_eAttempt == EAttempt::kIdle) return true;  // failed inside the call, reported
  if (pWsi == nullptr) {
    lwsl_err("CWSSClient::connect lws_client_connect_via_info failed\n");
    m_eAttempt = EAttempt::kIdle;
    return false;
  }
  m_pAttemptWsi = pWsi;
  return true;
}

void CWSSClient::Outcome(bool bConnected) {
  if (bConnected)
    onConnected();
  else
    onConnectFailed();
}

int CWSSClient::OnClientEvent(lws* pWsi, int nReason, void* pIn, size_t) {
  CWSSContext* pcCtx = m_pcOwnContext.get();
  const bool bOurs = m_bInConnectCall || pWsi == m_pAttemptWsi;
  switch (nReason) {
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
      lwsl_err("error %s \n", pIn != nullptr ? static_cast<const char*>(pIn) : "(null)");
      if (pcCtx != nullptr) pcCtx->EraseLive(pWsi);
      if (bOurs && m_eAttempt == EAttempt::kConnecting) {
        Detach();
        m_eAttempt = EAttempt::kIdle;
        m_pAttemptWsi = nullptr;
        Outcome(false);
      }
      return 1;
    case LWS_CALLBACK_CLIENT_FILTER_PRE_ESTABLISH:
      if (!bOurs) return 0;
      Attach(pcCtx, pWsi);
      if (pcCtx != nullptr) pcCtx->AddLive(pWsi);
      onPreEstablish();
      lwsl_notice("LWS_CALLBACK_CLIENT_FILTER_PRE_ESTABLISH \n");
      return 0;
    case LWS_CALLBACK_CLIENT_ESTABLISHED:
      if (!bOurs || m_eAttempt != EAttempt::kConnecting) return 0;
      Attach(pcCtx, pWsi);
      if (pcCtx != nullptr) pcCtx->AddLive(pWsi);
      lwsl_notice("context insert %p %d\n", static_cast<void*>(pWsi), 1);
      NoteAddresses(pWsi);
      m_eAttempt = EAttempt::kOpen;
      if (m_bCloseRequested.exchange(false))
        lws_set_timeout(pWsi, static_cast<pending_timeout>(PENDING_TIMEOUT_USER_REASON_BASE),
                        LWS_TO_KILL_ASYNC);
      onConnected();
      lwsl_notice("LWS_CALLBACK_CLIENT_ESTABLISHED %p %s:%d\n", static_cast<void*>(pWsi),
                  m_strPeerAddr.c_str(), m_wPeerPort);
      return 0;
    case LWS_CALLBACK_CLIENT_CLOSED: {
      lwsl_notice("LWS_CALLBACK_CLIENT_CLOSED %s:%d\n", m_strPeerAddr.c_str(), m_wPeerPort);
      if (pcCtx != nullptr) pcCtx->EraseLive(pWsi);
      lwsl_notice("context erase %p %d\n", static_cast<void*>(pWsi), 0);
      if (!bOurs) return 0;
      const EAttempt eWas = m_eAttempt;
      Detach();
      m_eAttempt = EAttempt::kIdle;
      m_pAttemptWsi = nullptr;
      if (eWas == EAttempt::kOpen)
        onClosed();
      else if (eWas == EAttempt::kConnecting)
        onConnectFailed();
      return 0;
    }
    case LWS_CALLBACK_CLOSED_CLIENT_HTTP:
      // The library ends a handshake it timed out (a server that holds the
      // upgrade) with this and no connection error: still the attempt's one
      // outcome.
      if (pcCtx != nullptr) pcCtx->EraseLive(pWsi);
      if (!bOurs || m_eAttempt != EAttempt::kConnecting) return 0;
      lwsl_err("CWSSClient::connect the handshake ended without an answer\n");
      Detach();
      m_eAttempt = EAttempt::kIdle;
      m_pAttemptWsi = nullptr;
      Outcome(false);
      return 0;
    default:
      return 0;
  }
}

void CWSSClient::onConnectFailed() {
  if (m_fnResult) m_fnResult(false);
}

void CWSSClient::onConnected() {
  if (m_fnResult) m_fnResult(true);
}

void CWSSClient::onText(const char* pData, size_t nLen) {
  if (m_fnRecv) m_fnRecv(pData, static_cast<int>(nLen));
}

void CWSSClient::onBinary(const char*, size_t nLen) {
  lwsl_notice("CWSSClient binary message of %d bytes dropped\n", static_cast<int>(nLen));
}

void CWSSClient::onClosed() {
  if (m_fnClosed) m_fnClosed();
}
