// The bounded XML-RPC server: accept with its checks, and connections that
// read each request themselves before the library parses and runs it (the
// library's own reader takes any length, reads past the request and never
// looks at the headers a browser sends).
#include "mtxmlrpc/mtrpcserver.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "mtlog/mtlog.h"
#include "mtrpcrequest.h"
#include "nex/nexclock.h"
#include "nex/nexvos.h"
#include "xmlrpcpp/XmlRpcDispatch.h"
#include "xmlrpcpp/XmlRpcServerMethod.h"
#include "xmlrpcpp/XmlRpcSocket.h"

namespace {

constexpr u32 kAcceptPauseMs = 100;

bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

// When base64 text ends on a full line (values of a multiple of 54 bytes),
// the library's writer leaves a NUL where its last line break belongs. NUL
// is never valid XML, and the library's client copies a reply body as a C
// string, then waits for the rest until it times out. The line break goes
// back in its place; the length stays the same.
void MendNuls(std::string& strXml) { std::replace(strXml.begin(), strXml.end(), '\0', '\n'); }

}  // namespace

// ---- Connections ---------------------------------------------------------------------

class CMtRpcConnection : public XmlRpc::XmlRpcServerConnection {
 public:
  CMtRpcConnection(int fd, CMtRpcServer* pcServer)
      : XmlRpcServerConnection(fd, pcServer, true), m_pcOwner(pcServer) {
    m_qwDeadlineMs = nex::MonotonicMs() + MTRPC_TIMEOUT_MS;
  }

  unsigned handleEvent(unsigned /*eventType*/) override {
    m_pcOwner->EndPass();
    Step s = kDone;
    if (_connectionState == READ_HEADER) {
      s = ReadHeader();
      if (s != kDone) return s == kWait ? XmlRpc::XmlRpcDispatch::ReadableEvent : 0;
    }
    if (_connectionState == READ_REQUEST) {
      s = ReadBody();
      if (s != kDone) return s == kWait ? XmlRpc::XmlRpcDispatch::ReadableEvent : 0;
    }
    if (_connectionState == WRITE_RESPONSE) {
      s = WriteResponse();
      if (s != kDone) return s == kWait ? XmlRpc::XmlRpcDispatch::WritableEvent : 0;
    }
    return XmlRpc::XmlRpcDispatch::ReadableEvent;
  }

  // The time for the request under way (or the next one) ran out.
  bool Expired(u64 qwNowMs) const { return qwNowMs >= m_qwDeadlineMs; }
  u64 DeadlineMs() const { return m_qwDeadlineMs; }
  // Whether bytes of a request came since the last answer.
  bool Started() const { return m_bStarted; }
  // A connection that was answered before and now holds the first bytes of
  // its next request, not read yet: that request has its time from now.
  bool NextRequestWaiting(u64 qwNowMs) {
    char b;
    if (!m_bAnswered || m_bStarted || recv(getfd(), &b, 1, MSG_PEEK | MSG_DONTWAIT) != 1) return false;
    NextRequestStarts(qwNowMs);
    return true;
  }

 protected:
  void executeRequest() override {
    m_pcOwner->RequestSeen();
    std::string method;
    const EmMtRpcBody body = MtRpcCheckBody(_request.data(), _request.size(), MTRPC_NESTING_MAX, &method);
    if (body != emMtRpcBodyOk) {
      MtLogWarn(MTRPC_LOG_TAG, "[%s]%s, refused", m_pcOwner->Name().c_str(), MtRpcBodyText(body));
      generateFaultResponse(MtRpcBodyText(body));
      return;
    }
    // Batching through "system.multicall" nests without bound in the
    // library; only the server's own methods are served.
    if (!m_pcOwner->Serves(method)) {
      MtLogWarn(MTRPC_LOG_TAG, "[%s]method %s is not served", m_pcOwner->Name().c_str(),
                MtRpcLogText(method).c_str());
      generateFaultResponse("unknown method");
      return;
    }
    try {
      XmlRpcServerConnection::executeRequest();
    } catch (const std::exception& e) {
      MtLogWarn(MTRPC_LOG_TAG, "[%s]%s failed: %s", m_pcOwner->Name().c_str(), method.c_str(),
                MtRpcLogText(e.what()).c_str());
      generateFaultResponse("the method failed");
    } catch (...) {
      MtLogWarn(MTRPC_LOG_TAG, "[%s]%s failed", m_pcOwner->Name().c_str(), method.c_str());
      generateFaultResponse("the method failed");
    }
    MendNuls(_response);
  }

 private:
  enum Step { kDone, kWait, kClose };

  Step ReadHeader() {
    char achBuf[MTRPC_HEADER_MAX + 4];
    const size_t room = sizeof(achBuf) - m_strHead.size();
    const ssize_t n = recv(getfd(), achBuf, room, MSG_PEEK);
    if (n == 0) {
      if (!m_strHead.empty())
        MtLogWarn(MTRPC_LOG_TAG, "[%s]client left in the middle of a header", m_pcOwner->Name().c_str());
      return kClose;
    }
    if (n < 0) return WouldBlock() ? kWait : kClose;
    if (!m_bStarted) NextRequestStarts(nex::MonotonicMs());
    // Take the bytes up to the end of the header and leave the body in the
    // socket; the end may straddle what was taken before.
    const size_t tail = std::min<size_t>(m_strHead.size(), 3);
    const std::string win = m_strHead.substr(m_strHead.size() - tail) + std::string(achBuf, static_cast<size_t>(n));
    size_t end = std::string::npos;
    const size_t p1 = win.find("\r\n\r\n");
    const size_t p2 = win.find("\n\n");
    if (p1 != std::string::npos) end = p1 + 4;
    if (p2 != std::string::npos) end = std::min(end, p2 + 2);
    const size_t take = end != std::string::npos ? end - tail : static_cast<size_t>(n);
    const ssize_t got = recv(getfd(), achBuf, take, 0);
    if (got <= 0) return got < 0 && WouldBlock() ? kWait : kClose;
    m_strHead.append(achBuf, static_cast<size_t>(got));
    if (m_strHead.size() > MTRPC_HEADER_MAX) return Refuse(431, "Request Header Fields Too Large");
    if (end == std::string::npos || static_cast<size_t>(got) != take) return kWait;
    const TMtRpcHead head = MtRpcParseHead(m_strHead, MTRPC_BODY_MAX);
    m_strHead.clear();
    if (head.nStatus != 0) return Refuse(head.nStatus, head.pchReason);
    _keepAlive = head.bKeepAlive;
    _contentLength = static_cast<int>(head.dwLength);
    _request.clear();
    _response.clear();
    _connectionState = READ_REQUEST;
    return kDone;
  }

  Step ReadBody() {
    const size_t want = static_cast<size_t>(_contentLength);
    while (_request.size() < want) {
      char achBuf[4096];
      const size_t n = std::min(sizeof(achBuf), want - _request.size());
      const ssize_t got = recv(getfd(), achBuf, n, 0);
      if (got > 0) {
        _request.append(achBuf, static_cast<size_t>(got));
      } else if (got == 0) {
        MtLogWarn(MTRPC_LOG_TAG, "[%s]client left in the middle of a request", m_pcOwner->Name().c_str());
        return kClose;
      } else {
        return WouldBlock() ? kWait : kClose;
      }
    }
    _connectionState = WRITE_RESPONSE;
    return kDone;
  }

  Step WriteResponse() {
    if (_response.empty()) {
      executeRequest();
      _bytesWritten = 0;
      if (_response.empty()) return kClose;
    }
    while (static_cast<size_t>(_bytesWritten) < _response.size()) {
      const ssize_t n = send(getfd(), _response.data() + _bytesWritten, _response.size() - _bytesWritten,
                             MSG_NOSIGNAL);
      if (n > 0) {
        _bytesWritten += static_cast<int>(n);
      } else if (n < 0 && WouldBlock()) {
        return kWait;
      } else {
        return kClose;
      }
    }
    _request.clear();
    _response.clear();
    _bytesWritten = 0;
    _connectionState = READ_HEADER;
    // Idle from here on: the next request must begin within the time, and
    // then has the whole time again.
    m_bStarted = false;
    m_bAnswered = true;
    m_qwDeadlineMs = nex::MonotonicMs() + MTRPC_TIMEOUT_MS;
    return _keepAlive ? kDone : kClose;
  }

  Step Refuse(int nCode, const char* pchReason) {
    MtLogWarn(MTRPC_LOG_TAG, "[%s]request refused: %d %s", m_pcOwner->Name().c_str(), nCode, pchReason);
    char achResp[160];
    const int n = snprintf(achResp, sizeof(achResp),
                           "HTTP/1.1 %d %s\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", nCode, pchReason);
    (void)send(getfd(), achResp, static_cast<size_t>(n), MSG_NOSIGNAL | MSG_DONTWAIT);
    shutdown(getfd(), SHUT_WR);
    // Take what the client already sent, so that closing does not reset the
    // connection before the client read the answer.
    char achDrain[4096];
    for (int i = 0; i < 32; i++) {
      if (recv(getfd(), achDrain, sizeof(achDrain), MSG_DONTWAIT) <= 0) break;
    }
    return kClose;
  }

  // The first request's time runs from the accept; a later one's from its
  // first byte.
  void NextRequestStarts(u64 qwNowMs) {
    m_bStarted = true;
    if (m_bAnswered) m_qwDeadlineMs = qwNowMs + MTRPC_TIMEOUT_MS;
  }

  CMtRpcServer* m_pcOwner;
  std::string m_strHead;
  bool m_bStarted = false;
  bool m_bAnswered = false;
  u64 m_qwDeadlineMs = 0;
};

// ---- Server --------------------------------------------------------------------------

CMtRpcServer::CWake::CWake(CMtRpcServer* pcServer)
    : XmlRpcSource(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), m_pcOwner(pcServer) {
  setKeepOpen(true);
}

CMtRpcServer::CWake::~CWake() {
  if (getfd() >= 0) ::close(getfd());
}

unsigned CMtRpcServer::CWake::handleEvent(unsigned /*eventType*/) {
  uint64_t n = 0;
  if (read(getfd(), &n, sizeof(n)) == static_cast<ssize_t>(sizeof(n))) m_pcOwner->EndPass();
  return XmlRpc::XmlRpcDispatch::ReadableEvent;
}

void CMtRpcServer::CWake::Signal() {
  const uint64_t one = 1;
  if (getfd() >= 0) (void)!write(getfd(), &one, sizeof(one));
}

CMtRpcServer::CMtRpcServer(const char* pchName) : m_strName(pchName != nullptr ? pchName : "RpcServer") {
  // A clock moved by command (a test's) can make a connection's time run out.
  m_qwClockWatch = nex::WatchClock([this] { Wake(); });
}

CMtRpcServer::~CMtRpcServer() {
  nex::UnwatchClock(m_qwClockWatch);
  shutdown();
}

void CMtRpcServer::Wake() { m_cWake.Signal(); }

void CMtRpcServer::WatchWake() {
  if (m_cWake.getfd() < 0) return;
  for (auto& s : _disp._sources) {
    if (s.getSource() == &m_cWake) return;
  }
  _disp.addSource(&m_cWake, XmlRpc::XmlRpcDispatch::ReadableEvent);
}

BOOL32 CMtRpcServer::BindLoopback(u16 wPort) {
  const int fd = NexSockListenOn(NexSockLoopbackOf(NexAddrAnyOf(AF_INET, wPort)), MTRPC_BACKLOG);
  if (fd < 0) return FALSE;
  if (!XmlRpc::XmlRpcSocket::setNonBlocking(fd)) {
    NexSockClose(fd);
    return FALSE;
  }
  setfd(fd);
  _port = XmlRpc::XmlRpcSocket::get_port(fd);
  // What bindAndListen does after its own bind: watch the socket in work().
  _disp.addSource(this, XmlRpc::XmlRpcDispatch::ReadableEvent);
  return TRUE;
}

CMtRpcServer::CListMethods::CListMethods(CMtRpcServer* pcServer)
    : XmlRpcServerMethod("system.listMethods", nullptr), m_pcOwner(pcServer) {}

void CMtRpcServer::CListMethods::execute(XmlRpc::XmlRpcValue& /*params*/, XmlRpc::XmlRpcValue& result) {
  XmlRpc::XmlRpcValue all;
  m_pcOwner->listMethods(all);
  result.setSize(0);
  int n = 0;
  for (int i = 0; all.getType() == XmlRpc::XmlRpcValue::TypeArray && i < all.size(); i++) {
    if (all[i].getType() != XmlRpc::XmlRpcValue::TypeString ||
        !m_pcOwner->Serves(static_cast<const std::string&>(all[i]))) {
      continue;
    }
    result[n++] = all[i];
  }
}

std::string CMtRpcServer::CListMethods::help() { return "List all methods available via this xmlrpc server"; }

void CMtRpcServer::EnableIntrospection() {
  enableIntrospection(true);
  removeMethod("system.listMethods");
  addMethod(&m_cListMethods);
}

void CMtRpcServer::SetMaxConnections(u32 dwMax) { m_dwMaxConns.store(dwMax == 0 ? 1 : dwMax); }

bool CMtRpcServer::Serves(const std::string& strMethod) const {
  if (strMethod == XmlRpc::XmlRpcServerConnection::SYSTEM_MULTICALL) return false;
  return findMethod(strMethod) != nullptr;
}

void CMtRpcServer::AdoptConnection(int nFd) {
  XmlRpc::XmlRpcSocket::setNonBlocking(nFd);
  _disp.addSource(createConnection(nFd), XmlRpc::XmlRpcDispatch::ReadableEvent);
}

unsigned CMtRpcServer::acceptConnection() {
  const int fd = accept4(getfd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) {
    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
      // Out of descriptors: stop watching the listener for a moment instead
      // of spinning on it.
      MtLogWarn(MTRPC_LOG_TAG, "[%s]cannot accept (%d), waiting", m_strName.c_str(), errno);
      m_bAcceptPaused = true;
      m_qwAcceptPausedUntil = nex::MonotonicMs() + kAcceptPauseMs;
      return XmlRpc::XmlRpcDispatch::Exception;
    }
    return XmlRpc::XmlRpcDispatch::ReadableEvent;
  }
  EndPass();
  u32 uid = 0;
  const EmNexPeerUser user = NexSockPeerUser(fd, &uid);
  if (user != emNexPeerOwnUser) {
    m_dwRefusedPeers++;
    if (user == emNexPeerOtherUser) {
      MtLogWarn(MTRPC_LOG_TAG, "[%s]connection of another user (uid %u) refused", m_strName.c_str(), uid);
    } else {
      MtLogWarn(MTRPC_LOG_TAG, "[%s]connection refused, the user of its peer is unknown", m_strName.c_str());
    }
    ::close(fd);
    return XmlRpc::XmlRpcDispatch::ReadableEvent;
  }
  if (m_mapConns.size() >= m_dwMaxConns.load()) {
    m_dwRefusedCap++;
    MtLogWarn(MTRPC_LOG_TAG, "[%s]%u connections open, a new one is closed", m_strName.c_str(),
              static_cast<u32>(m_mapConns.size()));
    ::close(fd);
    return XmlRpc::XmlRpcDispatch::ReadableEvent;
  }
  AdoptConnection(fd);
  return XmlRpc::XmlRpcDispatch::ReadableEvent;
}

XmlRpc::XmlRpcServerConnection* CMtRpcServer::createConnection(int nFd) {
  CMtRpcConnection* c = new CMtRpcConnection(nFd, this);
  m_mapConns[c] = c;
  m_dwConns.store(static_cast<u32>(m_mapConns.size()));
  return c;
}

void CMtRpcServer::removeConnection(XmlRpc::XmlRpcServerConnection* pcConn) {
  m_mapConns.erase(pcConn);
  m_dwConns.store(static_cast<u32>(m_mapConns.size()));
  XmlRpcServer::removeConnection(pcConn);
}

void CMtRpcServer::SweepExpired() {
  const u64 now = nex::MonotonicMs();
  std::vector<CMtRpcConnection*> expired;
  for (const auto& kv : m_mapConns) {
    if (kv.second->Expired(now) && !kv.second->NextRequestWaiting(now)) expired.push_back(kv.second);
  }
  for (CMtRpcConnection* c : expired) {
    m_dwTimedOut++;
    if (c->Started()) {
      MtLogWarn(MTRPC_LOG_TAG, "[%s]request not complete after %u ms, connection closed", m_strName.c_str(),
                MTRPC_TIMEOUT_MS);
    } else {
      MtLogInfo(MTRPC_LOG_TAG, "[%s]no request for %u ms, connection closed", m_strName.c_str(), MTRPC_TIMEOUT_MS);
    }
    c->close();  // deletes it; it leaves the dispatcher and the map
  }
}

double CMtRpcServer::PassWait(double dSec) const {
  // A clock that moves only when told wakes the pass through its watcher.
  if (!nex::CurrentClock().RunsByItself()) return dSec;
  const u64 now = nex::MonotonicMs();
  u64 due = UINT64_MAX;
  for (const auto& kv : m_mapConns) due = std::min(due, kv.second->DeadlineMs());
  if (m_bAcceptPaused) due = std::min(due, m_qwAcceptPausedUntil);
  if (due == UINT64_MAX) return dSec;
  const double left = due > now ? static_cast<double>(due - now) / 1000.0 : 0.0;
  return dSec < 0 ? left : std::min(dSec, left);
}

void CMtRpcServer::Serve(double dSec) {
  if (m_bAcceptPaused && nex::MonotonicMs() >= m_qwAcceptPausedUntil) {
    m_bAcceptPaused = false;
    _disp.setSourceEvents(this, XmlRpc::XmlRpcDispatch::ReadableEvent);
  }
  WatchWake();
  if (_disp._sources.empty()) {
    // No descriptor to wait on (the eventfd failed): a bounded sleep.
    NexDelay(static_cast<u32>((dSec < 0 ? 0.05 : dSec) * 1000));
  } else {
    const double wait = PassWait(dSec);
    if (wait != 0) work(wait);
  }
  SweepExpired();
  m_qwPasses++;
}
