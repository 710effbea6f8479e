// The transfer manager, request routing and the stack's two threads.
#include <arpa/inet.h>
#include <netdb.h>
#include <pthread.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <system_error>
#include <thread>

#include <openssl/ssl.h>

#include "http_stack/httpstack.h"
#include "http_stack/lohttp.h"
#include "http_stack/lohttpinner.h"
#include "http_stack/sslAdapter.h"
#include "nex/nexclock.h"

namespace lohttp {
namespace {

struct TLookup {
  std::string name;
  uint64_t address = kHttpIpUnknown;
};

struct TPendingRequest {
  CHttpRequest request;
  void* context;
};

// Stack globals; the manager, the transfers and the pending requests are
// guarded by the stack lock, the look-ups by their own mutex (a look-up
// never takes the stack lock). Never destroyed: the threads, look-ups among
// them, may still run while the process exits.
struct TStackGlobals {
  CHttpTransferManager* manager = nullptr;
  std::atomic<loHttpCompletionCallback> globalCallback{nullptr};
  std::atomic<bool> running{false};
  std::atomic<bool> init{false};
  std::mutex initMutex;
  std::thread* loopThread = nullptr;
  std::deque<TPendingRequest> pendingRequests;
  std::mutex lookupMutex;
  // Under lookupMutex: whether look-ups start at once (the stack runs), the
  // ones queued before it did, those that ended, and the stack's start the
  // running ones belong to (each end moves it on).
  bool lookupsRun = false;
  std::deque<TLookup> pendingLookups;
  std::deque<TLookup> finishedLookups;
  uint64_t lookupGeneration = 0;
  std::atomic<HttpResolveFn> resolver{nullptr};
  uint64_t transferNo = 0;
  std::atomic<uint64_t> loopPasses{0};
  // Ended transactions waiting for their callbacks (under the stack lock);
  // the count is read without it.
  std::vector<CHttpTransferManager::TPending> completions;
  std::atomic<uint64_t> completionsQueued{0};
  // Callbacks run one at a time under this mutex, never under the stack lock.
  std::mutex completionMutex;
  // The batch being delivered (under completionMutex): swapped with
  // completions, so neither side allocates once both have grown.
  std::vector<CHttpTransferManager::TPending> delivering;
};

TStackGlobals& G() {
  static TStackGlobals* g = new TStackGlobals;
  return *g;
}

uint64_t SystemResolve(const std::string& name) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &res) != 0 || res == nullptr)
    return kHttpIpUnknown;
  uint64_t ip = kHttpIpUnknown;
  for (addrinfo* a = res; a != nullptr; a = a->ai_next) {
    if (a->ai_family == AF_INET && a->ai_addr != nullptr) {
      ip = reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
      break;
    }
  }
  freeaddrinfo(res);
  return ip;
}

uint64_t DottedQuad(const std::string& host) {
  in_addr a{};
  if (inet_pton(AF_INET, host.c_str(), &a) == 1) return a.s_addr;
  return kHttpIpUnknown;
}

// want: DottedQuad(host), read once by the caller for all transfers.
bool AddressMatches(const TPeerAddr& have, const std::string& host, uint64_t want, uint16_t port) {
  if (have.m_wPort != port) return false;
  if (have.m_dwServerIp != kHttpIpUnknown && have.m_dwServerIp == want) return true;
  return have.m_strHost == host;
}

bool Clean(const std::string& s, bool allowSpace) {
  for (unsigned char c : s) {
    if (c == '\r' || c == '\n' || c == 0) return false;
    if (!allowSpace && (c <= 0x20 || c == 0x7f)) return false;
  }
  return true;
}

// Requests the stack will not write: a URL with blanks or control bytes, a
// header that could split the head.
bool RequestIsWritable(const CHttpRequest& r) {
  if (r.m_strUrl.empty() || !Clean(r.m_strUrl, false)) return false;
  if (r.eMethod != HTTP_METHOD_GET && r.eMethod != HTTP_METHOD_POST) return false;
  if (r.m_nProxyMode < HTTP_PROXY_NONE || r.m_nProxyMode > HTTP_PROXY_SOCKS5) return false;
  for (const auto& h : r.m_lstHeaders) {
    if (h.first.empty() || !Clean(h.first, false) || h.first.find(':') != std::string::npos ||
        !Clean(h.second, true))
      return false;
  }
  if (r.m_nProxyMode != HTTP_PROXY_NONE &&
      (r.m_strProxyHost.empty() || !Clean(r.m_strProxyHost, false) || r.m_wProxyPort == 0))
    return false;
  return true;
}

thread_local bool t_delivering = false;
// The transaction whose callback runs on this thread (loHttpEndCause).
thread_local const CHttpTransaction* t_ending = nullptr;

// Runs the callbacks of ended transactions, in the order they ended, on the
// calling thread, without the stack lock: the release hook of the stack lock
// (HttpStackSetReleaseHook), so whoever lets go of the lock last delivers what
// its work ended before it goes on. When another thread is delivering, this
// one waits for it (that thread may take these callbacks too).
void DeliverCompletions() {
  if (t_delivering) return;  // a callback's own stack calls: the outer loop goes on
  if (G().completionsQueued.load() == 0) return;
  std::lock_guard<std::mutex> cl(G().completionMutex);
  t_delivering = true;
  std::vector<CHttpTransferManager::TPending>& batch = G().delivering;
  for (bool first = true;; first = false) {
    // Looked at without the lock first: the thread a callback woke is
    // likely in the stack right now, and whoever queues next delivers it.
    if (!first && G().completionsQueued.load() == 0) break;
    {
      std::lock_guard<HttpStackMutex> g(HttpStackLock());
      batch.swap(G().completions);
      G().completionsQueued.store(0);
    }
    if (batch.empty()) break;
    for (auto& p : batch) {
      CHttpTransaction* t = p.transaction.get();
      loHttpCompletionCallback cb = t->m_cRequest.m_pfnCallback;
      if (cb == nullptr) cb = G().globalCallback.load(std::memory_order_acquire);
      if (cb == nullptr) continue;
      const char* body =
          t->m_bOverrideBody ? t->m_sOverrideBody.c_str() : t->m_cResponse.m_cBody.Data();
      uint64_t bodyLen =
          t->m_bOverrideBody ? t->m_sOverrideBody.size() : t->m_cResponse.m_cBody.Size();
      t_ending = t;
      cb(p.result, static_cast<int64_t>(t->m_cResponse.m_qwStatus), body, bodyLen,
         t->m_cRawHeader.Data(), t->m_cRawHeader.Size(), t->m_pContext);
      t_ending = nullptr;
    }
    batch.clear();
  }
  t_delivering = false;
}

// The network thread delivers right before it waits (seliSetBeforeWait), so
// that the thread it wakes with a callback finds the lock free.
thread_local bool t_networkThread = false;
// The shortest sleep of the loop once a time-out fell due.
constexpr int kMinPassMs = 20;
// The loop's pass on a clock that moves only when told.
constexpr int kManualClockPassMs = 200;

void ReleaseHook() {
  if (!t_networkThread) DeliverCompletions();
}

// RAII: the stack lock for one operation; the completions it queued run when
// the thread lets go of the lock (DeliverCompletions).
class CStackCall {
 public:
  explicit CStackCall(CHttpTransferManager* m) : m_guard(HttpStackLock()), m_pManager(m) {}
  ~CStackCall() {
    if (m_pManager != nullptr) m_pManager->FlushCompletions();
  }
  CStackCall(const CStackCall&) = delete;
  CStackCall& operator=(const CStackCall&) = delete;

 private:
  std::lock_guard<HttpStackMutex> m_guard;
  CHttpTransferManager* m_pManager;
};

// How long the loop may sleep: until the next time-out falls due (an idle
// connection's, a connect's), with no limit while none is armed; every new
// piece of work wakes it. On a clock moved by command (a test's) it passes
// every 200 ms as it always did, so a time-out due at the same moment as a
// caller's own timer still comes after it.
int PassWaitMs() {
  if (!nex::CurrentClock().RunsByItself()) return kManualClockPassMs;
  std::lock_guard<HttpStackMutex> g(HttpStackLock());
  uint64_t due = seliNextDueMs();
  if (G().manager != nullptr) due = std::min(due, G().manager->NextTimeoutMs());
  if (due == UINT64_MAX) return -1;
  const uint64_t now = HttpStackNowMs();
  // A time-out due now was handled by the pass before; the floor keeps a
  // disagreement between the two from spinning.
  if (due <= now) return kMinPassMs;
  return static_cast<int>(std::min<uint64_t>(due - now, INT32_MAX));
}

void LoopThread() {
  pthread_setname_np(pthread_self(), "HttpStackLoop");
  t_networkThread = true;
  while (G().running.load(std::memory_order_acquire)) {
    // Completions ended by the last pass are delivered before the wait
    // (seliSetBeforeWait).
    seliSelectFor(PassWaitMs());
    {
      std::lock_guard<HttpStackMutex> g(HttpStackLock());
      if (G().manager != nullptr) {
        CStackCall call(G().manager);
        G().manager->ProcessResolvedNames();
        G().manager->CheckIdleTimeout();
        G().manager->ProcessBufferedReads();
        if (!G().pendingRequests.empty()) {
          std::deque<TPendingRequest> work;
          work.swap(G().pendingRequests);
          for (auto& p : work) AddRequest(G().manager, std::move(p.request), p.context);
        }
      }
    }
    G().loopPasses.fetch_add(1, std::memory_order_release);
  }
  DeliverCompletions();
}

// Each look-up runs on a thread of its own, detached: getaddrinfo cannot be
// cut short, so a name whose server never answers would otherwise hold every
// look-up behind it and the stack's end. An answer that comes after the end
// of the start that asked for it is dropped.
// REQUIRES: lookupMutex held.
void StartLookupLocked(TLookup lookup) {
  const uint64_t generation = G().lookupGeneration;
  try {
    std::thread([generation, lookup]() mutable {
      pthread_setname_np(pthread_self(), "HttpResolver");
      const HttpResolveFn fn = G().resolver.load(std::memory_order_acquire);
      lookup.address = fn != nullptr ? fn(lookup.name) : SystemResolve(lookup.name);
      std::lock_guard<std::mutex> lk(G().lookupMutex);
      if (generation != G().lookupGeneration) return;
      G().finishedLookups.push_back(std::move(lookup));
      seliWake();
    }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the name did not resolve.
    G().finishedLookups.push_back(std::move(lookup));
    seliWake();
  }
}

}  // namespace

// ---- manager ---------------------------------------------------------------------------

CHttpTransferManager::CHttpTransferManager() {
  HttpStackLockInit();
  HttpStackSetReleaseHook(&ReleaseHook);
}

CHttpTransferManager::~CHttpTransferManager() {
  std::lock_guard<HttpStackMutex> g(HttpStackLock());
  m_lstTransfers.clear();
}

CHttpTransfer* CHttpTransferManager::NewTransfer() {
  m_lstTransfers.push_back(std::make_unique<CHttpTransfer>(this));
  CHttpTransfer* t = m_lstTransfers.back().get();
  t->m_qwTransferNo = ++G().transferNo;
  return t;
}

CHttpTransfer* CHttpTransferManager::FindGeneric(int mode, const std::string& peerHost,
                                                 uint16_t peerPort, const std::string& destHost,
                                                 uint16_t destPort, const std::string& user,
                                                 const std::string& password, bool tls) {
  // A tunnel (SOCKS5, or CONNECT for https through an HTTP proxy) leads to one
  // destination; a plain HTTP proxy connection serves any.
  const bool tunnel = mode == HTTP_PROXY_SOCKS5 || (mode == HTTP_PROXY_HTTP && tls);
  CHttpTransfer* idle = nullptr;
  const uint64_t peerIp = DottedQuad(peerHost);
  const uint64_t destIp = tunnel ? DottedQuad(destHost) : kHttpIpUnknown;
  for (auto& up : m_lstTransfers) {
    CHttpTransfer* t = up.get();
    if (t->m_eState == TRANSFER_STATE_IDLE) {
      if (idle == nullptr && t->m_lstTransactions.empty()) idle = t;
      continue;
    }
    if (t->m_nProxyMode != mode || (t->m_bTls != 0) != tls) continue;
    if (!AddressMatches(t->m_cPeerAddr, peerHost, peerIp, peerPort)) continue;
    if (mode == HTTP_PROXY_SOCKS5 &&
        (t->m_strSock5User != user || t->m_strSock5Password != password))
      continue;
    if (mode == HTTP_PROXY_HTTP &&
        (t->m_strProxyUser != user || t->m_strProxyPassword != password))
      continue;
    if (tunnel && !AddressMatches(t->m_cDestAddr, destHost, destIp, destPort)) continue;
    return t;
  }
  CHttpTransfer* t = idle != nullptr ? idle : NewTransfer();
  t->m_nProxyMode = mode;
  t->m_cPeerAddr.m_dwServerIp = peerIp;
  t->m_cPeerAddr.m_wPort = peerPort;
  t->m_cPeerAddr.m_strHost = peerHost;
  t->m_cDestAddr = TPeerAddr();
  if (mode != HTTP_PROXY_NONE) {
    t->m_cDestAddr.m_dwServerIp = DottedQuad(destHost);
    t->m_cDestAddr.m_wPort = destPort;
    t->m_cDestAddr.m_strHost = destHost;
  }
  t->m_bUseSock5 = mode == HTTP_PROXY_SOCKS5 ? 1 : 0;
  t->m_strSock5User = mode == HTTP_PROXY_SOCKS5 ? user : std::string();
  t->m_strSock5Password = mode == HTTP_PROXY_SOCKS5 ? password : std::string();
  t->m_strProxyUser = mode == HTTP_PROXY_HTTP ? user : std::string();
  t->m_strProxyPassword = mode == HTTP_PROXY_HTTP ? password : std::string();
  t->m_bTls = tls ? 1 : 0;
  if (tls && !t->m_pSslAdap) t->m_pSslAdap = std::make_unique<lmn_base::COpenSslAdapter>();
  return t;
}

CHttpTransfer* CHttpTransferManager::FindTransfer(const std::string& host, uint16_t port,
                                                  bool tls) {
  return FindGeneric(HTTP_PROXY_NONE, host, port, std::string(), 0, std::string(), std::string(),
                     tls);
}

CHttpTransfer* CHttpTransferManager::FindSock5Transfer(const std::string& proxyHost,
                                                       uint16_t proxyPort,
                                                       const std::string& destHost,
                                                       uint16_t destPort, const std::string& user,
                                                       const std::string& password, bool tls) {
  return FindGeneric(HTTP_PROXY_SOCKS5, proxyHost, proxyPort, destHost, destPort, user, password,
                     tls);
}

CHttpTransfer* CHttpTransferManager::FindProxyTransfer(const std::string& proxyHost,
                                                       uint16_t proxyPort,
                                                       const std::string& destHost,
                                                       uint16_t destPort, const std::string& user,
                                                       const std::string& password, bool tls) {
  return FindGeneric(HTTP_PROXY_HTTP, proxyHost, proxyPort, destHost, destPort, user, password,
                     tls);
}

CHttpTransfer* CHttpTransferManager::RouteRequest(const CHttpRequest& request,
                                                  const std::string& url) {
  std::string host;
  uint16_t port = 0;
  int tls = 0;
  if (ParseUrl(url, &host, &port, nullptr, nullptr, &tls) != 0 || host.empty()) return nullptr;
  switch (request.m_nProxyMode) {
    case HTTP_PROXY_SOCKS5:
      return FindSock5Transfer(request.m_strProxyHost, request.m_wProxyPort, host, port,
                               request.m_strProxyUser, request.m_strProxyPassword, tls != 0);
    case HTTP_PROXY_HTTP:
      return FindProxyTransfer(request.m_strProxyHost, request.m_wProxyPort, host, port,
                               request.m_strProxyUser, request.m_strProxyPassword, tls != 0);
    default:
      return FindTransfer(host, port, tls != 0);
  }
}

void CHttpTransferManager::CloseAll() {
  CStackCall call(this);
  for (auto& t : m_lstTransfers) {
    if (t->m_eState != TRANSFER_STATE_IDLE || !t->m_lstTransactions.empty()) {
      t->SetCloseCause(kLoHttpEndCancelled);
      t->OnEventClose(-1);
    }
  }
}

int CHttpTransferManager::Cancel(void* context) {
  CStackCall call(this);
  int n = 0;
  for (auto& t : m_lstTransfers) n += t->Cancel(context);
  std::deque<TPendingRequest>& pending = G().pendingRequests;
  for (auto it = pending.begin(); it != pending.end();) {
    if (it->context != context) {
      ++it;
      continue;
    }
    Complete(std::make_unique<CHttpTransaction>(it->request, it->context), -1, kLoHttpEndCancelled);
    it = pending.erase(it);
    ++n;
  }
  return n;
}

void CHttpTransferManager::DumpDebugInfo() {
  CStackCall call(this);
  if (m_lstTransfers.empty()) {
    SdkLogPrintf("%s", "no debug information! \n");
    return;
  }
  std::string out = "\n";
  int i = 1;
  for (auto& t : m_lstTransfers) {
    out += std::to_string(i++) + "th transfer: \n";
    t->PrintDebugInfo(&out);
  }
  SdkLogPrintf("%s", out.c_str());
}

void CHttpTransferManager::ProcessResolvedNames() {
  CStackCall call(this);
  {
    // most passes have none: no list is made for them
    std::lock_guard<std::mutex> lk(G().lookupMutex);
    if (G().finishedLookups.empty()) return;
  }
  std::deque<TLookup> done;
  {
    std::lock_guard<std::mutex> lk(G().lookupMutex);
    done.swap(G().finishedLookups);
  }
  for (auto& up : m_lstTransfers) {
    CHttpTransfer* t = up.get();
    const bool peer = t->m_eState == TRANSFER_STATE_GETTING_HOST_NAME;
    const bool dest = t->m_eState == TRANSFER_STATE_GETTING_DEST_NAME;
    if (!peer && !dest) continue;
    const std::string& name = peer ? t->m_cPeerAddr.m_strHost : t->m_cDestAddr.m_strHost;
    for (auto it = done.begin(); it != done.end(); ++it) {
      if (it->name != name) continue;
      if (peer) {
        t->m_cPeerAddr.m_dwServerIp = it->address;
        t->m_eState = TRANSFER_STATE_HOST_NAME_RESOLVED;
      } else {
        t->m_cDestAddr.m_dwServerIp = it->address;
        t->m_eState = TRANSFER_STATE_DEST_NAME_RESOLVED;
      }
      done.erase(it);
      t->Step();
      break;
    }
  }
  // Results nobody waits for any more (their transfer was closed) are dropped.
}

void CHttpTransferManager::CheckIdleTimeout() {
  CStackCall call(this);
  uint64_t now = HttpStackNowMs();
  for (auto& up : m_lstTransfers) {
    CHttpTransfer* t = up.get();
    if (t->m_eState != TRANSFER_STATE_OK && t->m_eState != TRANSFER_STATE_WAITING_SERVER_CLOSE &&
        t->m_eState != TRANSFER_STATE_TLS_HANDSHAKE)
      continue;
    if (now >= t->m_qwLastActivity && now - t->m_qwLastActivity >= kHttpIdleTimeoutMs) {
      SdkLogPrintf("idle time out \n");
      t->SetCloseCause(kLoHttpEndIdle);
      t->OnEventClose(-1);
    }
  }
}

uint64_t CHttpTransferManager::NextTimeoutMs() const {
  uint64_t due = UINT64_MAX;
  for (const auto& up : m_lstTransfers) {
    const CHttpTransfer* t = up.get();
    // the transfers CheckIdleTimeout looks at
    if (t->m_eState != TRANSFER_STATE_OK && t->m_eState != TRANSFER_STATE_WAITING_SERVER_CLOSE &&
        t->m_eState != TRANSFER_STATE_TLS_HANDSHAKE)
      continue;
    due = std::min(due, t->m_qwLastActivity + kHttpIdleTimeoutMs);
  }
  return due;
}

void CHttpTransferManager::ProcessBufferedReads() {
  CStackCall call(this);
  for (auto& up : m_lstTransfers) {
    CHttpTransfer* t = up.get();
    if (!t->m_bMoreBuffered) continue;
    t->m_bMoreBuffered = false;
    if (t->m_fd >= 0 && t->m_bTls && t->m_pSslAdap &&
        t->m_pSslAdap->GetState() == lmn_base::SSL_ADAPTER_CONNECTED)
      t->ReadResponse();
  }
}

bool CHttpTransferManager::EvictIdleConnection(const CHttpTransfer* except) {
  CHttpTransfer* pick = nullptr;
  for (auto& up : m_lstTransfers) {
    CHttpTransfer* t = up.get();
    if (t == except || t == m_pBusy || t->m_eState != TRANSFER_STATE_OK ||
        !t->m_lstTransactions.empty())
      continue;
    if (pick == nullptr || t->m_qwLastActivity < pick->m_qwLastActivity) pick = t;
  }
  if (pick == nullptr) return false;
  pick->OnEventClose(0);
  return true;
}

void CHttpTransferManager::Complete(std::unique_ptr<CHttpTransaction> transaction, int result,
                                    int cause, const std::string& detail) {
  transaction->m_nEnd = cause;
  transaction->m_sEndText = loHttpEndName(cause);
  if (!detail.empty()) transaction->m_sEndText += ": " + detail;
  std::lock_guard<HttpStackMutex> g(HttpStackLock());
  G().completions.push_back(TPending{std::move(transaction), result});
  G().completionsQueued.fetch_add(1);
}

void CHttpTransferManager::FlushCompletions() {
  // Under the stack lock nothing runs: the last release delivers.
  if (!HttpStackLock().HeldByThisThread()) DeliverCompletions();
}

// ---- stack entry points ------------------------------------------------------------------

CHttpTransferManager* HttpStackGetManager() {
  std::lock_guard<HttpStackMutex> g(HttpStackLock());
  if (G().manager == nullptr) G().manager = new CHttpTransferManager;
  return G().manager;
}

loHttpCompletionCallback HttpStackGlobalCallback() {
  return G().globalCallback.load(std::memory_order_acquire);
}

void HttpStackInit(loHttpCompletionCallback cb) {
  std::lock_guard<std::mutex> ig(G().initMutex);
  if (G().init) {
    if (cb != nullptr) G().globalCallback.store(cb, std::memory_order_release);
    return;
  }
  // OpenSSL registers its clean-up at exit when it is first started. Started
  // here, before a caller registers the stack's end at exit, that clean-up
  // runs after the loop thread is joined, and the thread's own OpenSSL state
  // (its error queue and random generators) goes with the thread.
  OPENSSL_init_ssl(0, nullptr);
  HttpStackLockInit();
  seliSetBeforeWait(&DeliverCompletions);
  if (!seliIsInit()) seliInit(8);
  G().globalCallback.store(cb, std::memory_order_release);
  HttpStackGetManager();
  G().running.store(true, std::memory_order_release);
  G().loopThread = new std::thread(LoopThread);
  {
    std::lock_guard<std::mutex> lk(G().lookupMutex);
    G().lookupsRun = true;
    std::deque<TLookup> queued;
    queued.swap(G().pendingLookups);
    for (auto& l : queued) StartLookupLocked(std::move(l));
  }
  G().init.store(true, std::memory_order_release);
}

bool HttpStackIsInit() { return G().init.load(std::memory_order_acquire); }

CHttpTransferManager* HttpStackFindManager() {
  std::lock_guard<HttpStackMutex> g(HttpStackLock());
  return G().manager;
}

void HttpStackEnd() {
  std::lock_guard<std::mutex> ig(G().initMutex);
  if (!G().init) return;
  {
    // Look-ups still running are not waited for: their answers are dropped.
    std::lock_guard<std::mutex> lk(G().lookupMutex);
    G().lookupsRun = false;
    ++G().lookupGeneration;
  }
  G().running.store(false, std::memory_order_release);
  seliWake();
  G().loopThread->join();
  delete G().loopThread;
  G().loopThread = nullptr;
  {
    std::lock_guard<HttpStackMutex> g(HttpStackLock());
    if (G().manager != nullptr) {
      // Nothing is dropped silently: what is still queued ends with -1.
      CStackCall call(G().manager);
      G().manager->CloseAll();
      for (auto& p : G().pendingRequests)
        G().manager->Complete(std::make_unique<CHttpTransaction>(p.request, p.context), -1,
                              kLoHttpEndCancelled);
      G().pendingRequests.clear();
    }
    delete G().manager;
    G().manager = nullptr;
    seliEnd();
  }
  {
    std::lock_guard<std::mutex> lk(G().lookupMutex);
    G().pendingLookups.clear();
    G().finishedLookups.clear();
  }
  G().init.store(false, std::memory_order_release);
}

bool AddRequest(CHttpTransferManager* manager, CHttpRequest request, void* context) {
  if (manager == nullptr) manager = HttpStackGetManager();
  CStackCall call(manager);
  CHttpRequest& copy = request;
  if (RequestIsWritable(copy)) {
    std::string host, path;
    int hasPath = 0;
    if (ParseUrl(copy.m_strUrl, &host, nullptr, &path, &hasPath, nullptr) == 0 && !hasPath) {
      // no path: "/" goes where the host part ends
      size_t start = copy.m_strUrl.find("://");
      start = start == std::string::npos ? 0 : start + 3;
      size_t end = copy.m_strUrl.find_first_of("?#", start);
      copy.m_strUrl.insert(end == std::string::npos ? copy.m_strUrl.size() : end, "/");
    }
    CHttpTransfer* t = manager->RouteRequest(copy, copy.m_strUrl);
    if (t != nullptr) {
      if (t->TransactionCount() < static_cast<size_t>(kHttpMaxQueued)) {
        t->AppendTransaction(std::move(copy), context);
        t->Step();
        return true;
      }
      SdkLogPrintf("too many request, drop! \n");
    } else {
      SdkLogPrintf("request refused: bad url %s \n", HttpUrlForLog(copy.m_strUrl).c_str());
    }
  } else {
    SdkLogPrintf("request refused: not writable \n");
  }
  // refused or dropped: the caller still hears of it, once
  manager->Complete(std::make_unique<CHttpTransaction>(copy, context), -1, kLoHttpEndRefused);
  return false;
}

void HttpStackQueueRequest(const CHttpRequest& request, void* context) {
  {
    std::lock_guard<HttpStackMutex> g(HttpStackLock());
    G().pendingRequests.push_back(TPendingRequest{request, context});
  }
  HttpStackWakeLoop();
}

bool AddGetRequest(CHttpTransferManager* manager, const std::string& url, void* context) {
  if (manager == nullptr) manager = HttpStackGetManager();
  CStackCall call(manager);
  std::string u = url;
  std::string host;
  uint16_t port = 0;
  int hasPath = 0;
  int tls = 0;
  if (ParseUrl(u, &host, &port, nullptr, &hasPath, &tls) != 0 || host.empty()) return true;
  if (!hasPath) u += "/";
  CHttpRequest r(u, HTTP_METHOD_GET, std::string(), 0, nullptr);
  if (!RequestIsWritable(r)) return true;
  CHttpTransfer* t = manager->FindTransfer(host, port, tls != 0);
  t->AppendTransaction(r, context);
  t->Step();
  return true;
}

void HttpStackWakeLoop() { seliWake(); }

const CHttpTransaction* HttpStackEndingTransaction() { return t_ending; }

uint64_t HttpStackLoopPasses() { return G().loopPasses.load(std::memory_order_acquire); }

HttpResolveFn HttpStackSetResolver(HttpResolveFn fn) {
  return G().resolver.exchange(fn, std::memory_order_acq_rel);
}

void HttpStackQueueLookup(const std::string& name) {
  std::lock_guard<std::mutex> lk(G().lookupMutex);
  if (G().lookupsRun) {
    StartLookupLocked(TLookup{name, kHttpIpUnknown});
  } else {
    G().pendingLookups.push_back(TLookup{name, kHttpIpUnknown});
  }
}

}  // namespace lohttp
