// The store's XML-RPC server: its methods, its connections and its task.
#include <errno.h>
#include <strings.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dssinner.h"
#include "dssstore.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtport/mtportrpc.h"
#include "mtutils/mtutils.h"
#include "nex/nexclock.h"
#include "nex/nexinit.h"
#include "nex/nexvos.h"
#include "xmlrpcpp/XmlRpcException.h"
#include "xmlrpcpp/XmlRpcServer.h"
#include "xmlrpcpp/XmlRpcServerConnection.h"
#include "xmlrpcpp/XmlRpcServerMethod.h"
#include "xmlrpcpp/XmlRpcValue.h"

namespace {

using XmlRpc::XmlRpcValue;

constexpr int kMaxBindAttempts = 10;
// Our methods take flat parameters; the library's value parser recurses per
// nested array or struct, on the server task's small stack.
constexpr int kMaxValueNesting = 8;
constexpr double kServeSliceSec = 0.05;

// A key for a log line: printable characters only, cut.
std::string LogKey(const std::string& strKey) {
  std::string out;
  for (size_t i = 0; i < strKey.size() && i < 64; i++) {
    const unsigned char c = static_cast<unsigned char>(strKey[i]);
    out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
  }
  if (strKey.size() > 64) out += "...";
  return out;
}

bool NestsTooDeep(const std::string& strXml) {
  int depth = 0;
  for (size_t i = strXml.find('<'); i != std::string::npos; i = strXml.find('<', i + 1)) {
    const char* p = strXml.c_str() + i;
    if (strncmp(p, "<array", 6) == 0 || strncmp(p, "<struct", 7) == 0) {
      if (++depth > kMaxValueNesting) return true;
    } else if (strncmp(p, "</array", 7) == 0 || strncmp(p, "</struct", 8) == 0) {
      if (depth > 0) depth--;
    }
  }
  return false;
}

bool IEquals(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) b++;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) e--;
  return s.substr(b, e - b);
}

bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

// When base64 text ends on a full line (values of a multiple of 54 bytes),
// the library's writer leaves a NUL where its last line break belongs. NUL
// is never valid XML, and the library's client copies a reply body as a C
// string, then waits for the rest until it times out. The line break goes
// back in its place; the length stays the same.
void MendNuls(std::string& strXml) { std::replace(strXml.begin(), strXml.end(), '\0', '\n'); }

// ---- Connections ---------------------------------------------------------------------

// Reads each request itself, bounded, before the library parses and runs it:
// the library's own reader takes any length, reads past the request and
// never looks at the headers a browser sends.
class CDssRpcConnection : public XmlRpc::XmlRpcServerConnection {
 public:
  CDssRpcConnection(int fd, XmlRpc::XmlRpcServer* pcServer) : XmlRpcServerConnection(fd, pcServer, true) {}

  unsigned handleEvent(unsigned /*eventType*/) override {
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

  // A request began and is not answered after the time-out.
  bool Expired(u64 qwNowMs) const {
    return m_bBusy && qwNowMs - m_qwStartMs >= MTDSS_RPC_REQUEST_TIMEOUT_MS;
  }

 protected:
  void executeRequest() override {
    if (NestsTooDeep(_request)) {
      MtLogWarn(MTDSS_RPC_LOG_TAG, "[DSRpcServer]request nested too deeply, refused");
      generateFaultResponse("request nested too deeply");
      return;
    }
    XmlRpcServerConnection::executeRequest();
    MendNuls(_response);
  }

 private:
  enum Step { kDone, kWait, kClose };

  Step ReadHeader() {
    char achBuf[MTDSS_RPC_HEADER_MAX + 4];
    const size_t room = sizeof(achBuf) - m_strHead.size();
    const ssize_t n = recv(getfd(), achBuf, room, MSG_PEEK);
    if (n == 0) {
      if (!m_strHead.empty()) MtLogWarn(MTDSS_RPC_LOG_TAG, "[DSRpcServer]client left in the middle of a header");
      return kClose;
    }
    if (n < 0) return WouldBlock() ? kWait : kClose;
    if (!m_bBusy) {
      m_bBusy = true;
      m_qwStartMs = nex::MonotonicMs();
    }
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
    if (m_strHead.size() > MTDSS_RPC_HEADER_MAX) return Refuse(431, "Request Header Fields Too Large");
    if (end == std::string::npos || static_cast<size_t>(got) != take) return kWait;
    return ParseHeader();
  }

  Step ParseHeader() {
    bool bHttp10 = false, bClose = false, bKeepAlive = false, bFromPage = false, bBadLength = false;
    bool bChunked = false;
    long long llLength = -1;
    size_t pos = 0;
    for (int line = 0; pos < m_strHead.size(); line++) {
      size_t eol = m_strHead.find('\n', pos);
      if (eol == std::string::npos) eol = m_strHead.size();
      const std::string text = m_strHead.substr(pos, eol - pos);
      pos = eol + 1;
      if (line == 0) {
        bHttp10 = text.find("HTTP/1.0") != std::string::npos;
        continue;
      }
      const size_t colon = text.find(':');
      if (colon == std::string::npos) continue;
      const std::string name = Trim(text.substr(0, colon));
      const std::string value = Trim(text.substr(colon + 1));
      if (IEquals(name, "Origin") || IEquals(name, "Referer")) {
        bFromPage = true;
      } else if (IEquals(name, "Content-Length")) {
        if (llLength >= 0 || value.empty() || value.size() > 12 ||
            value.find_first_not_of("0123456789") != std::string::npos) {
          bBadLength = true;
        } else {
          llLength = std::stoll(value);
        }
      } else if (IEquals(name, "Connection")) {
        bClose = IEquals(value, "close");
        bKeepAlive = IEquals(value, "keep-alive");
      } else if (IEquals(name, "Transfer-Encoding")) {
        bChunked = true;
      }
    }
    m_strHead.clear();
    // A page in a browser can reach loopback; its requests carry one of these.
    if (bFromPage) return Refuse(403, "Forbidden");
    if (bBadLength || bChunked) return Refuse(400, "Bad Request");
    if (llLength < 0) return Refuse(411, "Length Required");
    if (llLength == 0) return Refuse(400, "Bad Request");
    if (llLength > static_cast<long long>(MTDSS_RPC_BODY_MAX)) return Refuse(413, "Payload Too Large");
    _keepAlive = bHttp10 ? bKeepAlive : !bClose;
    _contentLength = static_cast<int>(llLength);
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
        MtLogWarn(MTDSS_RPC_LOG_TAG, "[DSRpcServer]client left in the middle of a request");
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
    m_bBusy = false;
    return _keepAlive ? kDone : kClose;
  }

  Step Refuse(int nCode, const char* pchReason) {
    MtLogWarn(MTDSS_RPC_LOG_TAG, "[DSRpcServer]request refused: %d %s", nCode, pchReason);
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

  std::string m_strHead;
  bool m_bBusy = false;
  u64 m_qwStartMs = 0;
};

// ---- Server --------------------------------------------------------------------------

// The port allocator's loopback server binds 127.0.0.1 only (the library's
// own bindAndListen takes every interface); this one adds the bounded
// connections above.
class CDssRpcServer : public CMtLoopbackRpcServer {
 public:
  bool HasSources() const { return !_disp._sources.empty(); }

  // Closes the connections whose request is overdue. Server task only.
  void SweepStale() {
    const u64 now = nex::MonotonicMs();
    std::vector<CDssRpcConnection*> stale;
    for (const auto& kv : m_mapConns) {
      if (kv.second->Expired(now)) stale.push_back(kv.second);
    }
    for (CDssRpcConnection* c : stale) {
      MtLogWarn(MTDSS_RPC_LOG_TAG, "[DSRpcServer]request not complete after %u ms, connection closed",
                MTDSS_RPC_REQUEST_TIMEOUT_MS);
      c->close();  // deletes it; it leaves the dispatcher and the map
    }
  }

  void removeConnection(XmlRpc::XmlRpcServerConnection* pcConn) override {
    m_mapConns.erase(pcConn);
    XmlRpcServer::removeConnection(pcConn);
  }

 protected:
  XmlRpc::XmlRpcServerConnection* createConnection(int fd) override {
    CDssRpcConnection* c = new CDssRpcConnection(fd, this);
    m_mapConns[c] = c;
    return c;
  }

 private:
  // Keyed by the base: the key is still valid while the base destructor
  // reports the connection's end.
  std::map<XmlRpc::XmlRpcServerConnection*, CDssRpcConnection*> m_mapConns;
};

// ---- Methods -------------------------------------------------------------------------

// Parameter i, or null when it is missing; another type gets a fault reply.
const XmlRpcValue* Param(XmlRpcValue& params, int i, XmlRpcValue::Type eType, const char* pchMethod) {
  if (params.getType() != XmlRpcValue::TypeArray || params.size() <= i) return nullptr;
  const XmlRpcValue& v = params[i];
  if (!v.valid()) return nullptr;
  if (v.getType() != eType) {
    MtLogWarn(MTDSS_RPC_LOG_TAG, "[%s]parameter %d of a wrong type", pchMethod, i + 1);
    throw XmlRpc::XmlRpcException(std::string(pchMethod) + ": parameter " + std::to_string(i + 1) +
                                  " of a wrong type");
  }
  return &v;
}

std::string KeyParam(XmlRpcValue& params, const char* pchMethod) {
  const XmlRpcValue* v = Param(params, 0, XmlRpcValue::TypeString, pchMethod);
  return v != nullptr ? static_cast<const std::string&>(*v) : std::string();
}

void SetStatus(XmlRpcValue& result, u32 dwStatus) {
  result = XmlRpcValue();
  result[0] = static_cast<int>(dwStatus);
}

class CSetData : public XmlRpc::XmlRpcServerMethod {
 public:
  CSetData() : XmlRpcServerMethod("SetData", nullptr) {}
  std::string help() override { return "SetData"; }
  void execute(XmlRpcValue& params, XmlRpcValue& result) override {
    const std::string key = KeyParam(params, "SetData");
    const XmlRpcValue* v = Param(params, 1, XmlRpcValue::TypeBase64, "SetData");
    static const XmlRpcValue::BinaryData s_cEmpty;
    const XmlRpcValue::BinaryData& data = v != nullptr ? static_cast<const XmlRpcValue::BinaryData&>(*v) : s_cEmpty;
    u32 status;
    if (data.size() > MTDSS_VALUE_MAX) {
      status = MTDSS_ERR_TOO_LONG;
    } else {
      std::lock_guard<std::mutex> g(DssStoreLock());
      CDssStore* s = DssStorePtr();
      status = s != nullptr ? s->Set(key, data.data(), static_cast<u32>(data.size())) : MTDSS_ERR_NO_NODE;
    }
    if (status != MTDSS_OK && !data.empty())
      MtLogWarn(MTDSS_LOG_TAG, "[SetData]%s: %u bytes refused with %u", LogKey(key).c_str(),
                static_cast<u32>(data.size()), status);
    SetStatus(result, status);
  }
};

class CGetData : public XmlRpc::XmlRpcServerMethod {
 public:
  CGetData() : XmlRpcServerMethod("GetData", nullptr), m_pbyBuf(new u8[MTDSS_VALUE_MAX]) {}
  std::string help() override { return "GetData"; }
  void execute(XmlRpcValue& params, XmlRpcValue& result) override {
    const std::string key = KeyParam(params, "GetData");
    const XmlRpcValue* c = Param(params, 1, XmlRpcValue::TypeInt, "GetData");
    const int capacity = c != nullptr ? static_cast<const int&>(*c) : 0;
    u32 len = MTDSS_VALUE_MAX;
    u32 r;
    {
      std::lock_guard<std::mutex> g(DssStoreLock());
      CDssStore* s = DssStorePtr();
      r = s != nullptr ? s->Get(key, m_pbyBuf.get(), &len) : MTDSS_ERR_NO_KEY;
    }
    if (r != MTDSS_OK) {
      SetStatus(result, MTDSS_ERR_FAILED);
    } else if (static_cast<s64>(len) > capacity) {
      SetStatus(result, MTDSS_ERR_BUF_SMALL);
      result[1] = static_cast<int>(len);
    } else {
      SetStatus(result, MTDSS_OK);
      result[1] = XmlRpcValue(static_cast<void*>(m_pbyBuf.get()), static_cast<int>(len));
    }
  }

 private:
  std::unique_ptr<u8[]> m_pbyBuf;  // the server task's get buffer
};

class CDelData : public XmlRpc::XmlRpcServerMethod {
 public:
  CDelData() : XmlRpcServerMethod("DelData", nullptr) {}
  std::string help() override { return "DelData"; }
  void execute(XmlRpcValue& params, XmlRpcValue& result) override {
    const std::string key = KeyParam(params, "DelData");
    {
      std::lock_guard<std::mutex> g(DssStoreLock());
      if (CDssStore* s = DssStorePtr()) s->Del(key);
    }
    SetStatus(result, MTDSS_OK);
  }
};

// ---- Server control ------------------------------------------------------------------

struct TDssServerCtrl {
  std::mutex mu;  // serialises InitDSS, StartDSRpcServerTask and QuitDSS
  CDssRpcServer cServer;
  CSetData cSetData;
  CGetData cGetData;
  CDelData cDelData;
  bool bMethodsAdded = false;
  SEMHANDLE hHandshake = nullptr;
  TASKHANDLE hTask = 0;
  std::atomic<bool> bStop{false};
  std::atomic<bool> bBound{false};
};

// Lives until the process ends: the server task may still run at exit.
TDssServerCtrl& Ctrl() {
  static TDssServerCtrl* s_ptCtrl = new TDssServerCtrl;
  return *s_ptCtrl;
}

std::atomic<u16> g_wPortVar{MTDSS_FIRST_PORT};
std::atomic<TDssBindFilter> g_pfBindFilter{nullptr};

u16 NextPort(u16 wPort) {
  const u32 next = static_cast<u32>(wPort) + MtGetRandom(100);
  return next > 0xFFFFu ? static_cast<u16>(MTDSS_FIRST_PORT) : static_cast<u16>(next);
}

void* DssRpcServerTask(void* /*pParam*/) {
  TDssServerCtrl& c = Ctrl();
  u16 port = g_wPortVar.load();
  int fails = 0;
  for (; fails < kMaxBindAttempts; fails++) {
    const TDssBindFilter filter = g_pfBindFilter.load();
    if ((filter == nullptr || !filter(port)) && c.cServer.BindLoopback(port, 5)) break;
    port = NextPort(port);
  }
  g_wPortVar.store(port);
  MtLogInfo(MTDSS_RPC_LOG_TAG, "[RpcServerTask] port =%d, times=%d", port, fails);
  const bool bound = fails < kMaxBindAttempts;
  if (!bound) MtLogWarn(MTDSS_RPC_LOG_TAG, "[RpcServerTask]no port could be bound, the store is not served");
  c.bBound.store(bound);
  c.cServer.enableIntrospection(true);
  NexSemGive(c.hHandshake);
  // Short slices, so that a stop is seen soon and overdue requests are closed.
  while (bound && !c.bStop.load()) {
    c.cServer.work(kServeSliceSec);
    c.cServer.SweepStale();
    if (!c.cServer.HasSources()) NexDelay(50);
  }
  return nullptr;
}

// REQUIRES: c.mu held.
bool StartTaskLocked(TDssServerCtrl& c) {
  c.bStop.store(false);
  c.bBound.store(false);
  c.hTask = NexTaskCreate(&DssRpcServerTask, "DSRpcServerTask", 100, 204800, nullptr, NEX_TASK_JOINABLE, nullptr);
  if (c.hTask == 0) {
    MtLogWarn(MTDSS_LOG_TAG, "[InitDSS]cannot create the server task");
    return false;
  }
  NexSemTake(c.hHandshake);
  return c.bBound.load();
}

// REQUIRES: c.mu held.
void StopTaskLocked(TDssServerCtrl& c) {
  if (c.hTask == 0) return;
  c.bStop.store(true);
  if (!NexTaskJoin(c.hTask, 5000)) {
    MtLogWarn(MTDSS_LOG_TAG, "[DSS]server task did not end, cancelled");
    NexTaskTerminate(c.hTask);
  }
  c.hTask = 0;
  c.cServer.shutdown();
}

}  // namespace

int InitDSS(u16* pwPort) {
  TDssServerCtrl& c = Ctrl();
  std::lock_guard<std::mutex> g(c.mu);
  if (!IsNexInitd()) NexInit(1, 2500, nullptr, 512, 1024);
  // The library writes with write(): a client that left must not end the process.
  NexSockInit();
  MtLogRegModule(MTDSS_LOG_TAG, "mtdss", 0);
  MtLogRegModule(MTDSS_RPC_LOG_TAG, "mtdss", 0);
  MtDssRegCmd();
  if (c.hTask != 0 && c.bBound.load()) {
    if (pwPort != nullptr) *pwPort = g_wPortVar.load();
    return 1;
  }
  if (c.hHandshake == nullptr && !NexSemCCreate(&c.hHandshake, 0, 1)) {
    c.hHandshake = nullptr;
    MtLogWarn(MTDSS_LOG_TAG, "[InitDSS]cannot create the handshake semaphore");
    return 0;
  }
  {
    std::lock_guard<std::mutex> s(DssStoreLock());
    if (DssStorePtr() == nullptr) DssStorePtr() = new CDssStore();
  }
  if (!c.bMethodsAdded) {
    c.cServer.addMethod(&c.cSetData);
    c.cServer.addMethod(&c.cGetData);
    c.cServer.addMethod(&c.cDelData);
    c.bMethodsAdded = true;
  }
  // A task whose binds all failed is still joinable.
  StopTaskLocked(c);
  MtLogInfo(MTDSS_LOG_TAG, "[InitDSS]create rpcserver task!\n");
  const bool bound = StartTaskLocked(c);
  if (pwPort != nullptr) *pwPort = g_wPortVar.load();
  MtLogInfo(MTDSS_LOG_TAG, "[InitDSS]end...\n");
  return bound ? 1 : 0;
}

int StartDSRpcServerTask(u16* pwPort) {
  TDssServerCtrl& c = Ctrl();
  std::lock_guard<std::mutex> g(c.mu);
  bool ready;
  {
    std::lock_guard<std::mutex> s(DssStoreLock());
    ready = DssStorePtr() != nullptr && c.hHandshake != nullptr;
  }
  if (!ready) {
    MtLogWarn(MTDSS_LOG_TAG, "[StartDSRpcServerTask]the store was not started");
    return 0;
  }
  StopTaskLocked(c);
  const bool bound = StartTaskLocked(c);
  if (pwPort != nullptr) *pwPort = g_wPortVar.load();
  return bound ? 1 : 0;
}

void QuitDSS() {
  TDssServerCtrl& c = Ctrl();
  std::lock_guard<std::mutex> g(c.mu);
  MtLogInfo(MTDSS_LOG_TAG, "[QuitDSS]...\n");
  StopTaskLocked(c);
  {
    std::lock_guard<std::mutex> s(DssStoreLock());
    delete DssStorePtr();
    DssStorePtr() = nullptr;
  }
  if (c.hHandshake != nullptr) {
    NexSemDelete(c.hHandshake);
    c.hHandshake = nullptr;
  }
}

void DssSetBindFilter(TDssBindFilter pfFilter) { g_pfBindFilter.store(pfFilter); }
void DssSetPortVar(u16 wPort) { g_wPortVar.store(wPort); }
u16 DssGetPortVar() { return g_wPortVar.load(); }
