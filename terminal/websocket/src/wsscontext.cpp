// The context: library context, worker loop, task wheel and wake-ups.
#include <libwebsockets.h>
#include <openssl/ssl.h>

#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "nex/nex.h"
#include "websocket/wsswrapper.h"
#include "wssinner.h"

// tSul is linked into the library's own timer list, so it needs a fixed address, hence the heap.
// bArmed says whether an entry may still be linked there and must be cancelled before the library
// context goes.
struct CWSSContext::TTimer {
  lws_sorted_usec_list_t tSul;
  bool bArmed = false;
};

// The library is handed a pointer to this policy, so it lives in the context and not on Start's
// stack.
struct CWSSContext::TRetry {
  lws_retry_bo_t tPolicy{};
};

namespace {

std::mutex& SinkLock() {
  static std::mutex s_cLock;
  return s_cLock;
}
TWssLogSink& Sink() {
  static TWssLogSink s_pf = nullptr;
  return s_pf;
}

// The sink is copied under the lock and called after it is released. A sink that logs through the
// library, or replaces itself, would otherwise block on a mutex its own thread holds.
void EmitLine(int nLevel, const char* pchLine) {
  TWssLogSink pf;
  {
    std::lock_guard<std::mutex> g(SinkLock());
    pf = Sink();
  }
  if (pf != nullptr)
    pf(nLevel, pchLine);
  else
    lwsl_emit_stderr(nLevel, pchLine);
}

// Never info, debug, parser, header or extension levels: they can dump frames.
constexpr int kLogMask = LLL_ERR | LLL_WARN | LLL_NOTICE | LLL_USER;

// Contexts whose worker runs. A context owned by something that lives until
// the process ends would otherwise outlive the platform clock its worker
// reads: at exit every one still running is stopped first.
std::mutex& LiveLock() {
  // Allocated and not deleted, so that the lock still works in the exit hook and in destructors of
  // static objects, whatever their order.
  static std::mutex* s_pc = new std::mutex;
  return *s_pc;
}
std::set<CWSSContext*>& LiveContexts() {
  static auto* s_p = new std::set<CWSSContext*>;
  return *s_p;
}
void StopAllAtExit() {
  std::set<CWSSContext*> setAll;
  {
    std::lock_guard<std::mutex> g(LiveLock());
    // Stop ends in Delist, which takes the same lock and erases from the same set. Walking a copy
    // without the lock avoids both a deadlock and a broken iterator.
    setAll = LiveContexts();
  }
  for (CWSSContext* p : setAll) p->Stop();
}
void Enlist(CWSSContext* p) {
  static std::once_flag s_once;
  std::call_once(s_once, [] {
    // The clock's object first, so that its destructor runs after the hook.
    (void)nex::CurrentClock();
    std::atexit(&StopAllAtExit);
  });
  std::lock_guard<std::mutex> g(LiveLock());
  LiveContexts().insert(p);
}
void Delist(CWSSContext* p) {
  std::lock_guard<std::mutex> g(LiveLock());
  LiveContexts().erase(p);
}

void WheelTimerFired(lws_sorted_usec_list_t*) {
  // Nothing to do here: the pass after the service call advances the wheel.
}

}  // namespace

// Works before any context exists, and null sends the lines back to stderr. The level mask belongs
// to the whole process, not to one context.
void WssRouteLibraryLog(TWssLogSink pfSink) {
  {
    std::lock_guard<std::mutex> g(SinkLock());
    Sink() = pfSink;
  }
  lws_set_log_level(kLogMask, EmitLine);
}

void wssver() {
  NexPrintf(1, 0, "wsswrapperlib build time: Aug 12 2020 16:38:40 ver:%s\n", WSS_WRAPPER_VERSION);
  NexPrintf(1, 0, "libwebsockets %s\n", lws_get_library_version());
}

namespace wssinner {

void RegCommandOnce() {
  static std::once_flag s_once;
  std::call_once(s_once, [] { NexRegCommand("wssver", &wssver, ""); });
}

}  // namespace wssinner

CWSSContext::CWSSContext() : m_ptTimer(new TTimer), m_ptRetry(new TRetry) {
  // The library reads the links in this entry to tell whether it is queued, so they must be zero
  // before the first schedule or cancel.
  std::memset(&m_ptTimer->tSul, 0, sizeof(m_ptTimer->tSul));
  // The wheel exists from construction on, so tasks can be posted before Start. They wait there
  // until the worker's first pass.
  m_pcWheel.reset(new CWSSTaskWheel(nex::MonotonicMs()));
  wssinner::RegCommandOnce();
}

CWSSContext::~CWSSContext() { Stop(); }

// An id of 0 means that there is no worker, or that its creator has not stored the id yet. Any
// thread then gets false.
bool CWSSContext::OnWorker() const {
  return m_dwWorkerId.load() != 0 &&
         static_cast<u32>(NexTaskSelfId()) == m_dwWorkerId.load();
}

// Fills the protocol table and options, creates the library context, then opens it for wake-ups
// and starts the worker. If the thread cannot be created, the library context and the clock watch
// still exist, and Stop releases them.
bool CWSSContext::Start(const TWSSContextParam& tParam, size_t nRxBuffer, size_t nTxPacket,
                        bool bListen, const CWSSConn::TFactory& tFactory) {
  m_bListen = bListen;
  m_tFactory = tFactory;
  // Our lines and the library's own go through one sink at notice at most.
  lws_set_log_level(kLogMask, EmitLine);

  // Two entries are filled and the zeroed third one ends the table for the library. The table is a
  // member because the library goes on using it after this call.
  m_ptProtocols.reset(new lws_protocols[3]);
  std::memset(m_ptProtocols.get(), 0, sizeof(lws_protocols) * 3);
  lws_protocols& tNex = m_ptProtocols[0];
  tNex.name = "nex-protocol";
  tNex.callback = wssinner::ProtocolCallback;
  // A server connection's object sits in memory the library allocates per connection: 16 bytes of
  // header and then the object, so one of 200 bytes asks for 216. A client asks for none.
  tNex.per_session_data_size = bListen ? wssinner::SlotSize(tFactory) : 0;
  tNex.rx_buffer_size = nRxBuffer;
  tNex.id = 0;
  tNex.user = this;
  tNex.tx_packet_size = nTxPacket;
  lws_protocols& tHttp = m_ptProtocols[1];
  tHttp.name = "http";
  tHttp.callback = lws_callback_http_dummy;

  lws_context_creation_info tInfo;
  std::memset(&tInfo, 0, sizeof(tInfo));
  tInfo.port = bListen ? tParam.m_nPort : CONTEXT_PORT_NO_LISTEN;
  if (bListen) {
    // Without an interface name the server binds to loopback, so it can be reached from outside
    // only when an interface is named. The bound on the length covers an array with no terminator.
    m_strIface = tParam.m_achInterface[0] != '\0'
                     ? std::string(tParam.m_achInterface, strnlen(tParam.m_achInterface, 128))
                     : std::string("127.0.0.1");
    tInfo.iface = m_strIface.c_str();
    tInfo.ka_time = tParam.m_nKaTime;
    tInfo.ka_interval = tParam.m_nKaInterval;
    tInfo.ka_probes = tParam.m_nKaTime != 0 ? 3 : 0;
  }
  tInfo.protocols = m_ptProtocols.get();
  // A text that is not UTF-8 (across fragments too) fails the link with 1007.
  tInfo.options = tParam.m_dwOptions | LWS_SERVER_OPTION_VALIDATE_UTF8;
  // Zero or a negative value becomes 0, which tells the library to use its own default.
  tInfo.timeout_secs = tParam.m_nTimeoutSec > 0 ? static_cast<unsigned>(tParam.m_nTimeoutSec) : 0;
  tInfo.connect_timeout_secs = tInfo.timeout_secs;
  tInfo.user = this;
  if (tParam.m_wPingInterval != 0) {
    m_ptRetry->tPolicy.secs_since_valid_ping = tParam.m_wPingInterval;
    // Hang-up time counts from the last proof of life, as the ping time does, so it must be the
    // larger one. With an interval of 30 and a time-out of 5, the ping goes out after 30 idle
    // seconds and the link drops at 35.
    const unsigned nWait = tInfo.timeout_secs != 0 ? tInfo.timeout_secs : 20;
    m_ptRetry->tPolicy.secs_since_valid_hangup =
        static_cast<uint16_t>(tParam.m_wPingInterval + nWait);
    tInfo.retry_and_idle_policy = &m_ptRetry->tPolicy;
  }
  // Copies the path into a member so that the pointer outlasts this lambda. An empty path becomes
  // null, which the library reads as not configured.
  auto path = [](const char* pch, std::string* pstr) -> const char* {
    pstr->assign(pch, strnlen(pch, 256));
    return pstr->empty() ? nullptr : pstr->c_str();
  };
  if (tParam.m_bTls) {
    tInfo.options |= LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
    if (bListen) {
      tInfo.ssl_cert_filepath = path(tParam.m_achCertFile, &m_strCertFile);
      tInfo.ssl_private_key_filepath = path(tParam.m_achKeyFile, &m_strKeyFile);
      tInfo.ssl_ca_filepath = path(tParam.m_achCaFile, &m_strCaFile);
      // Leaves TLS 1.2 as the lowest version. The client branch sets the same floor.
      tInfo.ssl_options_set = SSL_OP_NO_SSLv3 | SSL_OP_NO_TLSv1 | SSL_OP_NO_TLSv1_1;
    } else {
      tInfo.client_ssl_cert_filepath = path(tParam.m_achCertFile, &m_strCertFile);
      tInfo.client_ssl_private_key_filepath = path(tParam.m_achKeyFile, &m_strKeyFile);
      tInfo.client_ssl_ca_filepath = path(tParam.m_achCaFile, &m_strCaFile);
      tInfo.ssl_client_options_set = SSL_OP_NO_SSLv3 | SSL_OP_NO_TLSv1 | SSL_OP_NO_TLSv1_1;
    }
  }
  m_strThreadName = tParam.m_achThreadName[0] != '\0'
                        ? std::string(tParam.m_achThreadName, strnlen(tParam.m_achThreadName, 32))
                        : std::string("WorkerThread");

  m_pcLws = lws_create_context(&tInfo);
  if (m_pcLws == nullptr) {
    lwsl_user("CWSSClient::createContext lws_create_context failed\n");
    return false;
  }
  if (bListen) {
    lws_vhost* pVh = lws_get_vhost_by_name(m_pcLws, "default");
    // With port 0 the system picks a free port, so the number is read back from the vhost.
    // "default" is the name the library gives a vhost created without one.
    m_nListenPort = pVh != nullptr ? lws_get_vhost_listen_port(pVh) : tParam.m_nPort;
  }
  {
    std::lock_guard<std::mutex> g(m_cWakeLock);
    m_bWakeable = true;
  }
  // A ManualClock moves without waking anyone: its moves wake the worker.
  m_qwClockWatch = nex::WatchClock([this] { Wake(); });

  TASKHANDLE hId = 0;
  m_hWorker = NexTaskCreate(&CWSSContext::WorkerThread, m_strThreadName.c_str(), 80, 0, this,
                            NEX_TASK_JOINABLE, &hId);
  if (m_hWorker == 0) {
    lwsl_err("CWSSClient::createContext NexTaskCreate failed\n");
    return false;
  }
  m_dwWorkerId.store(static_cast<u32>(hId));
  Enlist(this);
  return true;
}

void* CWSSContext::WorkerThread(void* pParam) {
  auto* p = static_cast<CWSSContext*>(pParam);
  // The name shows in ps and debuggers too (the system keeps 15 characters).
  pthread_setname_np(pthread_self(), p->m_strThreadName.substr(0, 15).c_str());
  p->Loop();
  return nullptr;
}

// One pass serves the sockets, runs the due tasks, sets the timer for the next one and counts
// itself. The library context is used for service on this thread alone.
void CWSSContext::Loop() {
  // The id is stored by the creator after NexTaskCreate returns; callbacks
  // compare against it, so wait for it before the first service call.
  while (m_dwWorkerId.load() == 0 && !m_bStop.load()) NexDelay(1);
  while (!m_bStop.load()) {
    // Debian's 4.1 ignores the time-out: the call waits for sockets, the
    // library's timers (the wheel's among them) or a wake-up.
    if (lws_service(m_pcLws, 50) < 0) break;
    {
      // The mutex is recursive because a task running inside Advance may call postTask or
      // removeTask. Other threads that do so wait until the tasks of this pass have returned.
      std::lock_guard<std::recursive_mutex> g(m_cWheelLock);
      m_pcWheel->Advance(nex::MonotonicMs());
    }
    ScheduleWheelTimer();
    m_qwPasses.fetch_add(1);
  }
  m_bLoopEnded.store(true);
  // When another thread called Stop, that thread destroys the library context after the join.
  if (m_bStop.load() && m_bDestroyOnWorker.load()) DestroyLib();
}

void CWSSContext::ScheduleWheelTimer() {
  uint64_t qwDue = 0;
  bool bAny;
  {
    std::lock_guard<std::recursive_mutex> g(m_cWheelLock);
    bAny = m_pcWheel->NextDue(&qwDue);
  }
  // The library's timers follow real time, which says nothing about a clock moved by hand. For
  // such a clock the watch set in Start wakes the worker instead.
  if (!bAny || !nex::CurrentClock().RunsByItself()) {
    if (m_ptTimer->bArmed) lws_sul_cancel(&m_ptTimer->tSul);
    m_ptTimer->bArmed = false;
    return;
  }
  const uint64_t qwNow = nex::MonotonicMs();
  // A task already due, or a ready one reported as 0, gives no wait. Due at 5000 with the clock at
  // 4200 gives 800 ms, passed on as 800000 microseconds.
  const uint64_t qwWait = qwDue > qwNow ? qwDue - qwNow : 0;
  lws_sul_schedule(m_pcLws, 0, &m_ptTimer->tSul, WheelTimerFired,
                   static_cast<lws_usec_t>(qwWait) * LWS_US_PER_MS);
  m_ptTimer->bArmed = true;
}

// Callable from any thread, as lws_cancel_service is. The call stays under the lock so that
// DestroyLib cannot free the context in the middle of it.
void CWSSContext::Wake() {
  std::lock_guard<std::mutex> g(m_cWakeLock);
  if (m_bWakeable && m_pcLws != nullptr) lws_cancel_service(m_pcLws);
}

// Other threads may not ask the library for a writable callback, so they leave the connection here
// and wake the worker. Several requests before the wake-up collapse into one entry.
void CWSSContext::AddPending(lws* pWsi) {
  {
    std::lock_guard<std::mutex> g(m_cPendingLock);
    m_setPending.insert(pWsi);
  }
  Wake();
}

void CWSSContext::EraseLive(lws* pWsi) {
  m_setLive.erase(pWsi);
  std::lock_guard<std::mutex> g(m_cPendingLock);
  // The library frees pWsi after this, so a request still queued for it must go as well.
  m_setPending.erase(pWsi);
}

void CWSSContext::OnWaitCancelled() {
  std::set<lws*> setPending;
  {
    std::lock_guard<std::mutex> g(m_cPendingLock);
    // Swapping keeps the lock short. A request that arrives during the loop below lands in the
    // emptied set and brings its own wake-up.
    setPending.swap(m_setPending);
  }
  for (lws* pWsi : setPending) {
    if (!IsLive(pWsi)) continue;
    CWSSConn* pcConn = wssinner::ConnOf(this, pWsi, lws_wsi_user(pWsi));
    // The exchange consumes the request, so one close request starts one close. The kill is
    // asynchronous: the service loop ends the link later, not inside this loop.
    if (pcConn != nullptr && pcConn->m_bCloseRequested.exchange(false)) {
      lws_set_timeout(pWsi, static_cast<pending_timeout>(PENDING_TIMEOUT_USER_REASON_BASE),
                      LWS_TO_KILL_ASYNC);
      continue;
    }
    lws_callback_on_writable(pWsi);
  }
}

// The returned node belongs to the wheel. It is good for removeTask while the task is still filed,
// and is deleted once the task returns false.
TWSSTaskNode* CWSSContext::postTask(TWSSTask fnTask, int32_t nIntervalMs) {
  TWSSTaskNode* pNode;
  {
    std::lock_guard<std::recursive_mutex> g(m_cWheelLock);
    pNode = m_pcWheel->Post(std::move(fnTask), nIntervalMs, nex::MonotonicMs());
  }
  // On the worker no wake-up is needed, since Loop sets the timer again after callbacks and tasks.
  if (!OnWorker()) Wake();
  return pNode;
}

// From another thread this waits for a pass in progress, so the task is not running when it
// returns.
void CWSSContext::removeTask(TWSSTaskNode* pNode) {
  std::lock_guard<std::recursive_mutex> g(m_cWheelLock);
  m_pcWheel->Remove(pNode);
}

void CWSSContext::DestroyLib() {
  {
    // Wake-ups are shut off first; after this block no thread can be inside lws_cancel_service. A
    // second call finds a null context and does nothing more.
    std::lock_guard<std::mutex> g(m_cWakeLock);
    m_bWakeable = false;
  }
  if (m_pcLws != nullptr) {
    if (m_ptTimer->bArmed) lws_sul_cancel(&m_ptTimer->tSul);
    m_ptTimer->bArmed = false;
    lws_context_destroy(m_pcLws);
    m_pcLws = nullptr;
  }
}

void CWSSContext::Stop() {
  // On the worker the watch is left for the later Stop. Until then its Wake does nothing once
  // m_bWakeable is false.
  if (m_qwClockWatch != 0 && !OnWorker()) {
    nex::UnwatchClock(m_qwClockWatch);
    m_qwClockWatch = 0;
  }
  if (m_hWorker != 0) {
    if (OnWorker()) {
      // Inside a callback or task: the worker ends its loop after this pass
      // and takes the library context down itself; a later Stop joins it.
      m_bDestroyOnWorker.store(true);
      m_bStop.store(true);
      return;
    }
    m_bStop.store(true);
    Wake();
    // Keeps waiting however long a task takes, because destroying the library context under a
    // running service call would crash the worker.
    while (!NexTaskJoin(m_hWorker, 60000)) {
    }
    m_hWorker = 0;
    m_dwWorkerId.store(0);
    Delist(this);
  }
  DestroyLib();
  std::lock_guard<std::recursive_mutex> g(m_cWheelLock);
  // The old wheel deletes the tasks still filed, so node pointers from postTask are dead after
  // this.
  m_pcWheel.reset(new CWSSTaskWheel(nex::MonotonicMs()));
}

TWSSTaskNode* postTask(CWSSContext* pcContext, TWSSTask fnTask, int32_t nIntervalMs) {
  return pcContext != nullptr ? pcContext->postTask(std::move(fnTask), nIntervalMs) : nullptr;
}

void removeTask(CWSSContext* pcContext, TWSSTaskNode* pNode) {
  if (pcContext != nullptr) pcContext->removeTask(pNode);
}
