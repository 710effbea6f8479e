// One connection per server: connect (directly, through an HTTP proxy or a
// SOCKS5 proxy), TLS, write one request at a time, read and parse the reply,
// follow redirects, keep the connection for the next request.
#include <arpa/inet.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "crypto/crypto.h"
#include "http_stack/httpstack.h"
#include "http_stack/lohttpinner.h"
#include "http_stack/sslAdapter.h"
#include "httpwriter.h"

namespace lohttp {
namespace {

constexpr char kBoundary[] = "----------------------------258d97ac2b79";
// Bytes taken from one connection per read event, so that one fast server
// cannot keep the loop to itself.
constexpr uint64_t kMaxReadPerEvent = 1024 * 1024;

int64_t AdapRecv(int64_t handle, void* buf, int64_t len, int* wouldBlock) {
  int64_t n = len;
  if (liRecv(static_cast<int>(handle), buf, &n) != 0) return -1;
  if (n == 0 && wouldBlock != nullptr) *wouldBlock = 1;
  return n;
}

int64_t AdapSend(int64_t handle, const void* data, int64_t len, int* /*wouldBlock*/) {
  int64_t n = len;
  if (liSend(static_cast<int>(handle), data, &n) != 0) return -1;
  return n;
}

void AdapClose(int64_t handle) { liClose(static_cast<int>(handle)); }

std::string DottedQuadText(uint64_t ip) {
  char buf[32];
  return loIpToStr(buf, sizeof(buf), static_cast<uint32_t>(ip));
}

bool HasCrLf(const std::string& s) {
  for (const char c : s)
    if (c == '\r' || c == '\n') return true;
  return false;
}

struct TOrigin {
  std::string host;
  uint16_t port = 0;
  int tls = 0;
  bool operator==(const TOrigin& o) const {
    return port == o.port && tls == o.tls && loStrCaseCmp(host.c_str(), o.host.c_str()) == 0;
  }
};

TOrigin OriginOf(const std::string& url) {
  TOrigin o;
  ParseUrl(url, &o.host, &o.port, nullptr, nullptr, &o.tls);
  return o;
}

// The header line of a proxy's basic authentication.
std::string ProxyAuthorization(const std::string& user, const std::string& password) {
  return "Proxy-Authorization: Basic " + crypto::base64Encode(user + ":" + password) + "\r\n";
}

bool UrlIsClean(const std::string& url) {
  if (url.empty()) return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

// Resolves a Location value against the URL that got it.
std::string ResolveLocation(const std::string& base, const std::string& loc) {
  if (loc.compare(0, 7, "http://") == 0 || loc.compare(0, 8, "https://") == 0) return loc;
  TOrigin o = OriginOf(base);
  std::string scheme = o.tls ? "https://" : "http://";
  if (loc.compare(0, 2, "//") == 0) return scheme + loc.substr(2);
  std::string authority = o.host;
  if (o.port != (o.tls ? 443 : 80)) authority += ":" + std::to_string(o.port);
  if (!loc.empty() && loc[0] == '/') return scheme + authority + loc;
  std::string path;
  ParseUrl(base, nullptr, nullptr, &path, nullptr, nullptr);
  size_t q = path.find('?');
  if (q != std::string::npos) path.erase(q);
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "/" : path.substr(0, slash + 1);
  return scheme + authority + dir + loc;
}

bool IsRedirectStatus(uint64_t s) {
  return s == 301 || s == 302 || s == 303 || s == 307 || s == 308;
}

}  // namespace

const char* TransferStateName(int state) {
  static const char* const kNames[] = {
      "TRANSFER_STATE_IDLE",          "TRANSFER_STATE_GETTING_HOST_NAME",
      "TRANSFER_STATE_HOST_NAME_RESOLVED", "TRANSFER_STATE_GETTING_DEST_NAME",
      "TRANSFER_STATE_DEST_NAME_RESOLVED", "TRANSFER_STATE_CONNECTING",
      "TRANSFER_STATE_OK",            "TRANSFER_STATE_WAITING_SERVER_CLOSE",
      "TRANSFER_STATE_TLS_HANDSHAKE"};
  return (state >= 0 && state <= 8) ? kNames[state] : "TRANSFER_STATE_UNKNOWN";
}

const char* TransactionStateName(int state) {
  static const char* const kNames[] = {"TRANSACTION_STATE_NONE", "TRANSACTION_STATE_REQUESTING",
                                       "TRANSACTION_STATE_OK"};
  return (state >= 0 && state <= 2) ? kNames[state] : "TRANSACTION_STATE_UNKNOWN";
}

// ---- CHttpTransaction --------------------------------------------------------------

CHttpTransaction::CHttpTransaction(const CHttpRequest& request, void* context)
    : m_cRequest(request), m_pContext(context) {}

CHttpTransaction::CHttpTransaction(CHttpRequest&& request, void* context)
    : m_cRequest(std::move(request)), m_pContext(context) {}

const std::string& CHttpTransaction::CurrentUrl() const {
  return m_sRedirectUrl.empty() ? m_cRequest.m_strUrl : m_sRedirectUrl;
}

void CHttpTransaction::PrintDebugInfo(std::string* out) const {
  *out += "        url: " + HttpUrlForLog(CurrentUrl()) + "\n";
  *out += std::string("        state: ") + TransactionStateName(m_eState) + "\n";
}

// ---- request text -------------------------------------------------------------------

namespace {

std::string PartHead(const TLoHttpFormPart& p) {
  std::string h = std::string("--") + kBoundary + "\r\n";
  h += "Content-Disposition: form-data; name=\"" + p.name + "\"";
  if (p.kind == 1) h += "; filename=\"" + p.fileName + "\"";
  h += "\r\n";
  if (!p.contentType.empty()) h += "Content-Type: " + p.contentType + "\r\n";
  h += "\r\n";
  return h;
}

bool PartFieldOk(const std::string& s) { return s.find_first_of("\r\n\"") == std::string::npos; }

}  // namespace

TWire BuildWire(CHttpTransaction* t, int transferProxyMode, bool transferTls,
                const std::string& proxyUser, const std::string& proxyPassword,
                bool withLogHead) {
  TWire w;
  CHttpRequest& req = t->m_cRequest;
  const std::string& url = t->CurrentUrl();
  const bool redirect = !t->m_sRedirectUrl.empty();
  std::string host, path;
  uint16_t port = 0;
  int tls = 0;
  if (ParseUrl(url, &host, &port, &path, nullptr, &tls) != 0 || host.empty() || !UrlIsClean(url)) {
    w.ok = false;
    return w;
  }
  std::string hostHeader = std::move(host);
  if (port != (tls ? 443 : 80)) {
    hostHeader += ':';
    hostHeader += std::to_string(port);
  }
  const bool viaProxy = req.m_nProxyMode == HTTP_PROXY_HTTP || req.m_nProxyMode == HTTP_PROXY_SOCKS5;
  // A plain request through an HTTP proxy names the whole URL; https goes
  // through a CONNECT tunnel and looks like a direct request.
  const bool absoluteForm = transferProxyMode == HTTP_PROXY_HTTP && !transferTls;

  req.SetHeader("Host", hostHeader);
  const char* connName = viaProxy ? "Proxy-Connection" : "Connection";
  const std::string* conn = req.GetHeader(connName);
  if (conn == nullptr || conn->empty()) req.SetHeader(connName, "keep-alive");
  uint64_t multipartLen = 0;
  if (req.m_bMultipart) {
    for (const auto& p : req.m_lstParts) {
      if (!PartFieldOk(p.name) || !PartFieldOk(p.fileName) || !PartFieldOk(p.contentType)) {
        w.ok = false;
        return w;
      }
      w.partHeads.push_back(PartHead(p));
      int64_t size = p.kind == 1 ? loFileSize(p.data.c_str()) : static_cast<int64_t>(p.data.size());
      if (size < 0) {
        w.ok = false;
        return w;
      }
      w.partSizes.push_back(size);
      multipartLen += w.partHeads.back().size() + static_cast<uint64_t>(size) + 2;
    }
    multipartLen += 2 + 40 + 2 + 2;
    req.SetHeader("Content-Length", std::to_string(multipartLen));
    req.SetHeader("Content-Type", std::string("multipart/form-data; boundary=") + kBoundary);
  } else {
    req.SetHeader("Content-Length", std::to_string(req.m_strBody.size()));
  }
  req.SetHeader("Accept-Encoding", "gzip, deflate");

  // One buffer of the right size: the head is written once per request.
  size_t size = 64 + hostHeader.size() + path.size() + url.size() + t->m_sLastUrl.size() +
                (req.m_bMultipart ? 0 : req.m_strBody.size());
  for (const auto& h : req.m_lstHeaders) size += h.first.size() + h.second.size() + 4;
  w.head.reserve(size);
  const char* method = req.eMethod == HTTP_METHOD_POST ? "POST" : "GET";
  w.head += method;
  w.head += ' ';
  if (absoluteForm) {
    w.head += "http://";
    w.head += hostHeader;
  }
  w.head += path;
  w.head += " HTTP/1.1\r\n";
  if (withLogHead) {
    w.logHead = std::string(method) + " " +
                HttpUrlForLog(absoluteForm ? "http://" + hostHeader + path : path) + " HTTP/1.1\r\n";
  }
  for (const auto& h : req.m_lstHeaders) {
    if (h.first.empty() || HasCrLf(h.first) || HasCrLf(h.second) ||
        h.first.find(':') != std::string::npos) {
      w.ok = false;
      return w;
    }
    const size_t start = w.head.size();
    w.head += h.first;
    w.head += ": ";
    w.head += h.second;
    w.head += "\r\n";
    if (!withLogHead || loStrCaseCmp(h.first.c_str(), "Authorization") == 0 ||
        loStrCaseCmp(h.first.c_str(), "Proxy-Authorization") == 0 ||
        loStrCaseCmp(h.first.c_str(), "Cookie") == 0)
      continue;
    w.logHead.append(w.head, start, std::string::npos);
  }
  if (redirect && !t->m_sLastUrl.empty()) {
    // another origin learns where we came from, not the query (tokens travel there)
    std::string referer = OriginOf(t->m_sLastUrl) == OriginOf(url) ? t->m_sLastUrl
                                                                   : HttpUrlForLog(t->m_sLastUrl);
    if (!UrlIsClean(referer)) {
      w.ok = false;
      return w;
    }
    w.head += "Referer: " + referer + "\r\n";
    if (withLogHead) w.logHead += "Referer: " + HttpUrlForLog(referer) + "\r\n";
  }
  if (absoluteForm && !(proxyUser.empty() && proxyPassword.empty())) {
    w.head += ProxyAuthorization(proxyUser, proxyPassword);
  }
  w.head += "\r\n";
  if (withLogHead) w.logHead += "\r\n";
  if (!req.m_bMultipart) w.head += req.m_strBody;
  return w;
}

// ---- CHttpTransfer ----------------------------------------------------------------------

CHttpTransfer::CHttpTransfer(CHttpTransferManager* manager) : m_pManager(manager) {}

CHttpTransfer::~CHttpTransfer() {
  if (m_pSslAdap && m_pSslAdap->GetState() != lmn_base::SSL_ADAPTER_IDLE) {
    m_pSslAdap->Close();
  } else if (m_fd >= 0) {
    liClose(m_fd);
  }
  m_fd = -1;
}

bool CHttpTransfer::HasInFlight() const {
  return !m_lstTransactions.empty() &&
         m_lstTransactions.front()->m_eState == TRANSACTION_STATE_REQUESTING;
}

void CHttpTransfer::AppendTransaction(const CHttpRequest& request, void* context) {
  m_lstTransactions.push_back(std::make_unique<CHttpTransaction>(request, context));
}

void CHttpTransfer::AppendTransaction(CHttpRequest&& request, void* context) {
  m_lstTransactions.push_back(std::make_unique<CHttpTransaction>(std::move(request), context));
}

void CHttpTransfer::AppendTransaction(std::unique_ptr<CHttpTransaction> transaction) {
  transaction->m_eState = TRANSACTION_STATE_NONE;
  m_lstTransactions.push_back(std::move(transaction));
}

void CHttpTransfer::CompleteFront(int result, int cause, const std::string& detail) {
  if (m_lstTransactions.empty()) return;
  std::unique_ptr<CHttpTransaction> t = std::move(m_lstTransactions.front());
  m_lstTransactions.pop_front();
  m_pManager->Complete(std::move(t), result, cause, detail);
}

void CHttpTransfer::EndAll(int result, int cause, const std::string& detail) {
  while (!m_lstTransactions.empty()) CompleteFront(result, cause, detail);
}

int CHttpTransfer::TakeCloseCause(std::string* detail) {
  const int cause = m_nCloseCause;
  m_nCloseCause = -1;
  if (cause >= 0) return cause;
  switch (m_eState) {
    case TRANSFER_STATE_OK:
    case TRANSFER_STATE_WAITING_SERVER_CLOSE:
      return kLoHttpEndClosed;
    case TRANSFER_STATE_TLS_HANDSHAKE: {
      const long verdict = m_pSslAdap ? m_pSslAdap->VerifyResult() : X509_V_OK;
      if (verdict == X509_V_OK) return kLoHttpEndTls;
      if (verdict == X509_V_ERR_HOSTNAME_MISMATCH || verdict == X509_V_ERR_IP_ADDRESS_MISMATCH)
        return kLoHttpEndCertWrongHost;
      *detail = X509_verify_cert_error_string(verdict);
      return kLoHttpEndCertUntrusted;
    }
    case TRANSFER_STATE_HOST_NAME_RESOLVED:
    case TRANSFER_STATE_DEST_NAME_RESOLVED:
      *detail = "the name did not resolve";
      return kLoHttpEndNoConnection;
    default:
      return kLoHttpEndNoConnection;
  }
}

int CHttpTransfer::Cancel(void* context) {
  int n = 0;
  bool inFlight = false;
  for (auto it = m_lstTransactions.begin(); it != m_lstTransactions.end();) {
    if ((*it)->m_pContext != context) {
      ++it;
      continue;
    }
    if (it == m_lstTransactions.begin() && (*it)->m_eState == TRANSACTION_STATE_REQUESTING) {
      inFlight = true;
      ++it;
      continue;
    }
    std::unique_ptr<CHttpTransaction> t = std::move(*it);
    it = m_lstTransactions.erase(it);
    m_pManager->Complete(std::move(t), -1, kLoHttpEndCancelled);
    ++n;
  }
  if (inFlight) {
    // Its reply can only be read by this connection: closing it is what
    // ends the request at the server too.
    SdkLogPrintf("CHttpTransfer::Cancel: closing the connection of a request in flight \n");
    CompleteFront(-1, kLoHttpEndCancelled);
    ++n;
    CloseSocket();
    if (!m_lstTransactions.empty())
      Reconnect();
    else
      m_eState = TRANSFER_STATE_IDLE;
  } else if (n > 0 && m_lstTransactions.empty() && m_eState != TRANSFER_STATE_OK &&
             m_eState != TRANSFER_STATE_WAITING_SERVER_CLOSE) {
    // Still connecting for nobody.
    CloseSocket();
    m_eState = TRANSFER_STATE_IDLE;
  }
  return n;
}

void CHttpTransfer::CloseSocket() {
  if (m_bTls && m_pSslAdap && m_pSslAdap->GetState() != lmn_base::SSL_ADAPTER_IDLE) {
    m_pSslAdap->Close();  // closes the node through its close callback
  } else if (m_fd >= 0) {
    liClose(m_fd);
  }
  m_fd = -1;
  m_nSocket = -1;
  m_nTunnel = 0;
  m_strTunnelReply.clear();
  m_bMoreBuffered = false;
  m_dwServed = 0;
}

void CHttpTransfer::Step() {
  switch (m_eState) {
    case TRANSFER_STATE_IDLE:
      if (m_lstTransactions.empty()) return;
      if (m_cPeerAddr.m_dwServerIp == kHttpIpUnknown) {
        HttpStackQueueLookup(m_cPeerAddr.m_strHost);
        m_eState = TRANSFER_STATE_GETTING_HOST_NAME;
        return;
      }
      [[fallthrough]];
    case TRANSFER_STATE_HOST_NAME_RESOLVED:
      if (m_cPeerAddr.m_dwServerIp == kHttpIpUnknown) {
        OnEventClose(0);
        return;
      }
      if (m_bUseSock5 && m_cDestAddr.m_dwServerIp == kHttpIpUnknown) {
        HttpStackQueueLookup(m_cDestAddr.m_strHost);
        m_eState = TRANSFER_STATE_GETTING_DEST_NAME;
        return;
      }
      Reconnect();
      return;
    case TRANSFER_STATE_DEST_NAME_RESOLVED:
      if (m_cDestAddr.m_dwServerIp == kHttpIpUnknown) {
        OnEventClose(0);
        return;
      }
      Reconnect();
      return;
    case TRANSFER_STATE_OK:
      if (m_lstTransactions.empty()) return;
      if (m_lstTransactions.front()->m_eState != TRANSACTION_STATE_NONE) return;
      BeginTransaction(m_lstTransactions.front().get());
      return;
    default:
      return;
  }
}

void CHttpTransfer::Reconnect() {
  int node = -1;
  for (int attempt = 0; attempt < 2 && node < 0; ++attempt) {
    if (attempt == 1 && !m_pManager->EvictIdleConnection(this)) break;
    if (!m_bUseSock5) {
      node = liOpen(liKindTcp, 0, 0, &CHttpTransfer::OnLiEvent, this, 0);
      if (node >= 0 && liConnect(node, static_cast<uint32_t>(m_cPeerAddr.m_dwServerIp),
                                 m_cPeerAddr.m_wPort, kHttpConnectTimeoutSec) != 0) {
        SdkLogPrintf("failed to liConnect()! \n");
        m_fd = node;
        m_nCloseCause = kLoHttpEndNoConnection;
        OnEventClose(-1);
        return;
      }
    } else {
      liSock5Param p{};
      p.useSock5 = 1;
      p.destIp = m_cDestAddr.m_dwServerIp;
      p.destPort = m_cDestAddr.m_wPort;
      p.proxyIp = m_cPeerAddr.m_dwServerIp;
      p.proxyPort = m_cPeerAddr.m_wPort;
      p.timeoutSec = kHttpConnectTimeoutSec;
      p.callback = &CHttpTransfer::OnLiEvent;
      p.user = this;
      std::string user = loStrTrim(m_strSock5User.substr(0, 31));
      snprintf(p.username, sizeof(p.username), "%s", user.c_str());
      snprintf(p.password, sizeof(p.password), "%s", m_strSock5Password.substr(0, 31).c_str());
      p.useAuth = p.username[0] != '\0' ? 1 : 0;
      node = liConnectSock5(&p);
    }
  }
  if (node < 0) {
    // no socket to be had: nothing was sent
    m_fd = -1;
    EndAll(0, kLoHttpEndNoConnection, "no socket free");
    m_eState = TRANSFER_STATE_IDLE;
    return;
  }
  m_fd = node;
  m_nSocket = liGetFd(node);
  m_nTunnel = 0;
  m_dwServed = 0;
  m_eState = TRANSFER_STATE_CONNECTING;
  m_qwLastActivity = HttpStackNowMs();
}

void CHttpTransfer::OnLiEvent(int node, int event, int /*error*/, void* user) {
  auto* tr = static_cast<CHttpTransfer*>(user);
  if (tr == nullptr || node != tr->m_fd) return;
  CHttpTransferManager* manager = tr->m_pManager;
  switch (event) {
    case liEvRead:
      if (tr->m_nTunnel == 1) {
        tr->ReadTunnelReply();
      } else if (tr->m_bTls) {
        int st = tr->m_pSslAdap ? tr->m_pSslAdap->GetState() : lmn_base::SSL_ADAPTER_FAILED;
        if (st == lmn_base::SSL_ADAPTER_CONNECTED) {
          tr->ReadResponse();
        } else if (st == lmn_base::SSL_ADAPTER_HANDSHAKING) {
          int now = tr->m_pSslAdap->DoHandshake();
          if (now == lmn_base::SSL_ADAPTER_CONNECTED) {
            tr->m_eState = TRANSFER_STATE_OK;
            tr->Step();
          } else if (now == lmn_base::SSL_ADAPTER_FAILED) {
            tr->OnEventClose(-1);
          }
        } else {
          tr->OnEventClose(-1);
        }
      } else {
        tr->ReadResponse();
      }
      tr->m_qwLastActivity = HttpStackNowMs();
      break;
    case liEvConnect:
      tr->OnConnected();
      break;
    case liEvClose:
      SdkLogPrintf("CHttpTransfer::OnLiEvent close! \n");
      tr->OnEventClose(0);
      break;
    default:
      break;
  }
  manager->FlushCompletions();
}

void CHttpTransfer::OnConnected() {
  m_qwLastActivity = HttpStackNowMs();
  if (m_nProxyMode == HTTP_PROXY_HTTP && m_bTls) {
    SendTunnelRequest();
    return;
  }
  if (m_bTls) {
    StartTls();
    return;
  }
  m_eState = TRANSFER_STATE_OK;
  Step();
}

void CHttpTransfer::StartTls() {
  if (!m_pSslAdap) m_pSslAdap = std::make_unique<lmn_base::COpenSslAdapter>();
  // Through a tunnel the certificate is the destination's, not the proxy's.
  const TPeerAddr& server =
      (m_bUseSock5 || m_nProxyMode == HTTP_PROXY_HTTP) ? m_cDestAddr : m_cPeerAddr;
  std::string name = server.m_strHost.empty() ? DottedQuadText(server.m_dwServerIp)
                                              : server.m_strHost;
  m_pSslAdap->SetSocket(m_nSocket);
  lmn_base::TSslAdapterCallbacks cbs{&AdapRecv, &AdapSend, &AdapClose};
  m_eState = TRANSFER_STATE_TLS_HANDSHAKE;
  if (m_pSslAdap->Connect(m_fd, name.c_str(), lmn_base::SslGetTolerate(), &cbs) != 0) {
    OnEventClose(-1);
  }
}

void CHttpTransfer::SendTunnelRequest() {
  std::string hp = m_cDestAddr.m_strHost + ":" + std::to_string(m_cDestAddr.m_wPort);
  std::string req = "CONNECT " + hp + " HTTP/1.1\r\nHost: " + hp + "\r\n";
  if (!(m_strProxyUser.empty() && m_strProxyPassword.empty())) {
    req += ProxyAuthorization(m_strProxyUser, m_strProxyPassword);
  }
  req += "\r\n";
  m_nTunnel = 1;
  m_strTunnelReply.clear();
  liSetConnecting(m_fd, 1);  // the connect time-out bounds the proxy's answer
  int64_t n = static_cast<int64_t>(req.size());
  if (liSend(m_fd, req.data(), &n) != 0) OnEventClose(0);
}

void CHttpTransfer::ReadTunnelReply() {
  // Byte by byte up to the end of the proxy's head: what follows is the server's.
  while (true) {
    size_t sz = m_strTunnelReply.size();
    if (sz >= 4 && m_strTunnelReply.compare(sz - 4, 4, "\r\n\r\n") == 0) break;
    if (sz > 16 * 1024) {
      OnEventClose(0);
      return;
    }
    char c;
    int64_t n = 1;
    if (liRecv(m_fd, &c, &n) != 0) {
      OnEventClose(0);
      return;
    }
    if (n == 0) return;  // the rest comes later
    m_strTunnelReply.push_back(c);
  }
  CHttpResponse r;
  uint64_t used = 0;
  int ok = ParseReceived(this, m_strTunnelReply.data(), m_strTunnelReply.size(), &r, &used, nullptr);
  bool accepted = ok && used == m_strTunnelReply.size() && r.m_qwStatus >= 200 && r.m_qwStatus < 300;
  m_strTunnelReply.clear();
  if (!accepted) {
    SdkLogPrintf("proxy refused the tunnel (%u) \n", static_cast<unsigned>(r.m_qwStatus));
    OnEventClose(0);
    return;
  }
  m_nTunnel = 2;
  liSetConnecting(m_fd, 0);
  StartTls();
}

int64_t CHttpTransfer::SendBytes(const void* data, uint64_t len) {
  if (m_bTls) {
    if (!m_pSslAdap) return -1;
    return m_pSslAdap->Send(data, static_cast<int64_t>(len));
  }
  int64_t n = static_cast<int64_t>(len);
  if (liSend(m_fd, data, &n) != 0) return -1;
  return n;
}

int64_t CHttpTransfer::RecvBytes(void* buf, uint64_t len) {
  if (m_bTls) {
    if (!m_pSslAdap) return -1;
    return m_pSslAdap->Recv(buf, static_cast<int64_t>(len));
  }
  int64_t n = static_cast<int64_t>(len);
  if (liRecv(m_fd, buf, &n) != 0) return -1;
  return n;
}

void CHttpTransfer::BeginTransaction(CHttpTransaction* t) {
  if (++t->m_nAttempts > 3) {
    // written three times without a reply: the request itself is the trouble
    CompleteFront(-1, kLoHttpEndRefused, "written three times without a reply");
    Step();
    return;
  }
  const bool logOn = SdkLogOn();
  TWire w = BuildWire(t, m_nProxyMode, m_bTls != 0, m_strProxyUser, m_strProxyPassword, logOn);
  if (!w.ok) {
    CompleteFront(-1, kLoHttpEndRefused);
    Step();
    return;
  }
  if (SendBytes(w.head.data(), w.head.size()) < 0) {
    OnEventClose(0);
    return;
  }
  const CHttpRequest& req = t->m_cRequest;
  if (req.m_bMultipart) {
    for (size_t i = 0; i < req.m_lstParts.size(); ++i) {
      const TLoHttpFormPart& p = req.m_lstParts[i];
      if (SendBytes(w.partHeads[i].data(), w.partHeads[i].size()) < 0) {
        OnEventClose(0);
        return;
      }
      if (p.kind == 1) {
        const int64_t size = w.partSizes[i];
        FILE* f = fopen(p.data.c_str(), "rb");
        if (f == nullptr) {
          OnEventClose(0);
          return;
        }
        // exactly the size announced in Content-Length
        char block[4096];
        int64_t left = size;
        bool failed = false;
        while (left > 0) {
          size_t want = left < static_cast<int64_t>(sizeof(block)) ? static_cast<size_t>(left)
                                                                  : sizeof(block);
          size_t got = fread(block, 1, want, f);
          if (got == 0 || SendBytes(block, got) < 0) {
            failed = true;
            break;
          }
          left -= static_cast<int64_t>(got);
        }
        fclose(f);
        if (failed || SendBytes("\r\n", 2) < 0) {
          OnEventClose(0);
          return;
        }
      } else {
        std::string data = p.data + "\r\n";
        if (SendBytes(data.data(), data.size()) < 0) {
          OnEventClose(0);
          return;
        }
      }
    }
    std::string last = std::string("--") + kBoundary + "--\r\n";
    if (SendBytes(last.data(), last.size()) < 0) {
      OnEventClose(0);
      return;
    }
  }
  if (logOn) SdkLogPrintf("Send request\r\n%s", w.logHead.c_str());
  t->m_sLastUrl = t->CurrentUrl();
  t->m_cResponse.Reset();
  t->m_cRawHeader.Reset();
  t->m_bOverrideBody = false;
  t->m_eState = TRANSACTION_STATE_REQUESTING;
  m_qwLastActivity = HttpStackNowMs();
}

void CHttpTransfer::FailInFlight(int result, const std::string& data) {
  if (!m_lstTransactions.empty()) {
    CHttpTransaction* t = m_lstTransactions.front().get();
    t->m_bOverrideBody = true;
    t->m_sOverrideBody = data;
    CompleteFront(result, kLoHttpEndBadReply);
  }
  // The stream can no longer be trusted; what is still queued goes out on a
  // new connection.
  SdkLogPrintf("CHttpTransfer::OnEventClose \n");
  CloseSocket();
  if (!m_lstTransactions.empty())
    Reconnect();
  else
    m_eState = TRANSFER_STATE_IDLE;
}

void CHttpTransfer::AfterReply(bool serverWillClose) {
  if (m_fd < 0) return;  // closed meanwhile
  if (serverWillClose)
    m_eState = TRANSFER_STATE_WAITING_SERVER_CLOSE;
  else
    Step();
}

bool CHttpTransfer::HandleRedirect(const std::string& location, bool serverWillClose) {
  CHttpTransaction* t = m_lstTransactions.front().get();
  const std::string current = t->CurrentUrl();
  std::string target = ResolveLocation(current, location);
  if (!UrlIsClean(target) || t->m_nRedirects >= kHttpMaxRedirects) return false;
  TOrigin from = OriginOf(current);
  TOrigin to = OriginOf(target);
  if (from.tls && !to.tls) return false;  // never from https down to http
  std::string host;
  if (ParseUrl(target, &host, nullptr, nullptr, nullptr, nullptr) != 0 || host.empty())
    return false;
  CHttpTransfer* dest = m_pManager->RouteRequest(t->m_cRequest, target);
  if (dest == nullptr) return false;

  if (!(from == to)) {
    // credentials belong to the origin they were made for
    t->m_cRequest.RemoveHeader("Authorization");
    t->m_cRequest.RemoveHeader("Cookie");
  }
  uint64_t status = t->m_cResponse.m_qwStatus;
  if (status != 307 && status != 308) {
    t->m_cRequest.eMethod = HTTP_METHOD_GET;
    t->m_cRequest.m_strBody.clear();
    if (t->m_cRequest.m_bMultipart) t->m_cRequest.RemoveHeader("Content-Type");
    t->m_cRequest.m_bMultipart = 0;
    t->m_cRequest.m_lstParts.clear();
  }
  t->m_nRedirects++;
  t->m_nRedirectStatus = static_cast<int>(status);
  t->m_sRedirectUrl = target;
  t->m_nAttempts = 0;
  t->m_eState = TRANSACTION_STATE_NONE;
  if (dest == this) {
    AfterReply(serverWillClose);
    return true;
  }
  std::unique_ptr<CHttpTransaction> moved = std::move(m_lstTransactions.front());
  m_lstTransactions.pop_front();
  AfterReply(serverWillClose);
  dest->AppendTransaction(std::move(moved));
  dest->Step();
  return true;
}

void CHttpTransfer::HandleComplete() {
  CHttpTransaction* t = m_lstTransactions.front().get();
  const bool willClose = t->m_cResponse.ServerWillClose();
  ++m_dwServed;
  std::string location;
  if (IsRedirectStatus(t->m_cResponse.m_qwStatus) && t->m_cResponse.HasLocation(&location) &&
      HandleRedirect(location, willClose))
    return;
  t->m_eState = TRANSACTION_STATE_OK;
  int result = t->m_cResponse.Decode() ? 0 : 3;
  CompleteFront(result, result == 0 ? kLoHttpEndReply : kLoHttpEndBadReply);
  AfterReply(willClose);
}

void CHttpTransfer::ReadResponse() {
  if (m_lstTransactions.empty()) {
    OnEventClose(-1);  // nobody asked for these bytes
    return;
  }
  if (m_lstTransactions.front()->m_eState != TRANSACTION_STATE_REQUESTING) {
    OnEventClose(0);  // bytes before our request: start over on a new connection
    return;
  }
  const CHttpTransfer* busyBefore = m_pManager->m_pBusy;
  m_pManager->m_pBusy = this;
  std::string& event = m_strReadBuf;  // kept between reads: no fresh pages each time
  event.clear();
  bool readFailed = false;
  char buf[8192];
  m_bMoreBuffered = false;
  while (true) {
    int64_t n = RecvBytes(buf, sizeof(buf));
    if (n < 0) {
      readFailed = true;
      break;
    }
    if (n == 0) break;
    event.append(buf, static_cast<size_t>(n));
    // A plain socket that gave less than asked has nothing more right now:
    // the next readiness brings the rest, no extra recv to learn it.
    if (!m_bTls && m_nTunnel != 1 && static_cast<size_t>(n) < sizeof(buf)) break;
    if (event.size() >= kMaxReadPerEvent) {
      if (m_bTls && m_pSslAdap && m_pSslAdap->HasBuffered()) {
        m_bMoreBuffered = true;
        seliWake();
      }
      break;
    }
  }
  // A TLS close alert after the data is the peer closing, not a failure.
  const bool peerClosed = readFailed && m_bTls && m_pSslAdap && m_pSslAdap->PeerClosed();
  uint64_t off = 0;
  while (off < event.size()) {
    CHttpTransaction* t = m_lstTransactions.empty() ? nullptr : m_lstTransactions.front().get();
    if (t == nullptr || t->m_eState != TRANSACTION_STATE_REQUESTING) break;
    uint64_t used = 0;
    int ok = ParseReceived(this, event.data() + off, event.size() - off, &t->m_cResponse, &used,
                           &t->m_cRawHeader);
    if (!ok || used == 0) {
      m_pManager->m_pBusy = busyBefore;
      FailInFlight(1, std::string(event));
      return;
    }
    off += used;
    if (t->m_cResponse.GetProgressState() == PROGRESS_OK) {
      if (off < event.size()) {
        m_pManager->m_pBusy = busyBefore;
        FailInFlight(2, std::string(event));
        return;
      }
      HandleComplete();
      break;
    }
  }
  m_pManager->m_pBusy = busyBefore;
  if (peerClosed)
    OnEventClose(0);
  else if (readFailed)
    OnEventClose(-1);
}

void CHttpTransfer::OnEventClose(int result) {
  SdkLogPrintf("CHttpTransfer::OnEventClose \n");
  // Only the server's close: one of ours (a cancel, a time-out) has its cause.
  const bool kept = m_dwServed > 0 && m_eState == TRANSFER_STATE_OK && m_nCloseCause < 0;
  std::string detail;
  const int cause = TakeCloseCause(&detail);
  CloseSocket();
  // A server may close a kept-alive connection as our next request goes
  // out on it (after a 401 challenge, say). When nothing of a reply came
  // back the request is sent once more, on a new connection.
  if (kept && !m_lstTransactions.empty()) {
    CHttpTransaction* t = m_lstTransactions.front().get();
    if (t->m_eState == TRANSACTION_STATE_REQUESTING && !t->m_bResentOnNewConnection &&
        t->m_cResponse.GetProgressState() == PROGRESS_STATUS_LINE && t->m_cRawHeader.Size() == 0) {
      SdkLogPrintf("the kept connection closed under a request: sent again on a new one \n");
      t->m_bResentOnNewConnection = true;
      t->m_eState = TRANSACTION_STATE_NONE;
      Reconnect();
      return;
    }
  }
  if (result != 0 ||
      (m_eState != TRANSFER_STATE_OK && m_eState != TRANSFER_STATE_WAITING_SERVER_CLOSE)) {
    EndAll(result, cause, detail);
    m_eState = TRANSFER_STATE_IDLE;
    return;
  }
  if (!m_lstTransactions.empty() &&
      m_lstTransactions.front()->m_eState == TRANSACTION_STATE_REQUESTING) {
    CHttpTransaction* t = m_lstTransactions.front().get();
    CHttpResponse& r = t->m_cResponse;
    int end;
    int why = kLoHttpEndClosed;
    if (r.GetProgressState() == PROGRESS_BODY && !r.m_bChunked && !r.m_bHasContentLength) {
      end = r.Decode() ? 0 : 3;  // a body that runs until the server closes
      why = end == 0 ? kLoHttpEndReply : kLoHttpEndBadReply;
    } else if (r.GetProgressState() == PROGRESS_STATUS_LINE && t->m_cRawHeader.Size() == 0) {
      end = 0;  // nothing came back
    } else {
      end = -1;  // cut off in the middle of the reply
    }
    CompleteFront(end, why);
  }
  if (!m_lstTransactions.empty())
    Reconnect();
  else
    m_eState = TRANSFER_STATE_IDLE;
}

void CHttpTransfer::PrintDebugInfo(std::string* out) const {
  std::string peer = m_cPeerAddr.m_strHost.empty() ? DottedQuadText(m_cPeerAddr.m_dwServerIp)
                                                   : m_cPeerAddr.m_strHost;
  *out += "    peer address: " + peer + ":" + std::to_string(m_cPeerAddr.m_wPort) + "\n";
  *out += std::string("    state: ") + TransferStateName(m_eState) + "\n";
  int i = 1;
  for (const auto& t : m_lstTransactions) {
    *out += "    " + std::to_string(i++) + "th transaction: \n";
    t->PrintDebugInfo(out);
  }
}

}  // namespace lohttp
