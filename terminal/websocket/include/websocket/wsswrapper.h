// The websocket wrapper: websocket clients (and HTTP / websocket server
// connections) over libwebsockets without its callback model.
//
// A context (CWSSContext) owns the library context, its protocol table and
// one worker thread that runs the library's service loop; every library call
// and every connection event happens on that thread. Connections (CWSSConn)
// get their events through virtual hooks, called on the worker thread.
// Writers on any thread fill a bounded queue per connection and wake the
// worker; other threads hand work to the worker through the context's task
// wheel (postTask).
//
// The worker sleeps in the library's service call until a socket, a library
// timer or a wake-up (a write, a posted task, a close request, a move of a
// ManualClock) needs it.
//
// Received frames are checked by the library: reserved bits and opcodes,
// fragmented or longer than 125-byte control frames and continuations out of
// place fail the link; a text that is not UTF-8, across fragments too, fails
// it with close code 1007. (libwebsockets 4.1 unmasks a masked frame of a
// server without telling, so such a frame is taken.)
//
// TLS always verifies the peer: the system trust store plus the CA file of
// the settings, the host name (IP hosts against the certificate's IP
// addresses), TLS 1.2 at least. The library's flags that relax verification
// are never passed on.
//
// Logs go through the library's log function (lwsl_*) at error, notice and
// user level; WssRouteLibraryLog sends them elsewhere. Payloads are never
// logged.
#ifndef WEBSOCKET_WSSWRAPPER_H
#define WEBSOCKET_WSSWRAPPER_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <new>
#include <string>

#include "nex/nextypes.h"
#include "websocket/wsstaskwheel.h"

struct lws;
struct lws_context;
struct lws_protocols;

// Most messages a connection may have queued; a further one is dropped.
#define WSS_MAX_QUEUE 4096
// Longest URL connect takes (characters) and longest path (bytes, with "/").
#define WSS_MAX_URL 1023
#define WSS_MAX_PATH 255
// A received message reassembled past this closes the connection.
#define WSS_MAX_MESSAGE (1024u * 1024u)
// Longest decoded query or form value kept; a longer one is skipped.
#define WSS_MAX_PARAM 1023

// Settings of a context, filled by the caller (zero it first).
struct TWSSContextParam {
  s32 m_nPort;  // server: port to listen on (0: any free one); a client ignores it
  char m_achCertFile[256];  // client certificate (PEM); "" for none
  char m_achKeyFile[256];   // its private key
  char m_achCaFile[256];    // CA certificates trusted besides the system store
  s32 m_nGid;               // not read (kept for the layout)
  s32 m_nUid;
  BOOL32 m_bTls;            // non-zero: TLS support and the three files
  s32 m_nTimeoutSec;        // pending states (connect, TLS, upgrade); 0: 20 s
  u32 m_dwOptions;          // the library's context option bits
  s32 m_nKaTime;            // TCP keep-alive (server); 0: off
  s32 m_nKaInterval;
  char m_achInterface[128]; // server: address to bind; "": 127.0.0.1
  char m_achThreadName[32]; // worker thread name; "": "WorkerThread"
  u16 m_wPingInterval;      // seconds idle before a ping; no pong in time drops; 0: none
};

class CWSSContext;

// One websocket or HTTP connection. The hooks run on the worker thread.
class CWSSConn {
 public:
  CWSSConn();
  virtual ~CWSSConn();
  CWSSConn(const CWSSConn&) = delete;
  CWSSConn& operator=(const CWSSConn&) = delete;

  virtual void onConnected() {}
  virtual void onText(const char* pData, size_t nLen) {}
  virtual void onBinary(const char* pData, size_t nLen) {}
  virtual void onClosed() {}
  // Client handshake: may append headers at *ppPos, at most nLen bytes.
  virtual void onAppendHeader(lws* pWsi, void* pArg, size_t nLen) {}
  virtual void onPreEstablish() {}
  // Server: a complete HTTP request (GET at once, POST after its body).
  // 0 closes the connection; else it stays for sendHttpResponse.
  virtual int onHttpRequest() { return 0; }
  virtual void onHttpDrop() {}

  // Any thread. Queued and sent in order once the connection is up; dropped
  // (silently) without a connection, with a log line for a zero length or a
  // full queue (WSS_MAX_QUEUE entries).
  void writeData(const char* pData, size_t nLen, bool bBinary);
  void writeText(const char* pData, size_t nLen) { writeData(pData, nLen, false); }
  void writeBinary(const char* pData, size_t nLen) { writeData(pData, nLen, true); }
  // Any thread: the worker closes the connection at its next pass. Without a
  // connection it logs "conn already closed \n".
  void close();
  // Server, any thread: stores the response; the worker writes it. True.
  bool sendHttpResponse(int nStatus, const std::string& strContentType, const std::string& strBody);

  // The HTTP request of a server connection (valid in onHttpRequest).
  const std::string& uri() const { return m_strUri; }
  const std::string& query() const { return m_strQuery; }
  const std::string& contentType() const { return m_strContentType; }
  const std::string& body() const { return m_strBody; }
  bool isPost() const { return m_bPost; }
  const std::map<std::string, std::string>& queryParams() const { return m_mapQuery; }
  const std::map<std::string, std::string>& formParams() const { return m_mapForm; }

  // Counters and addresses (worker thread, or after the connection ended).
  s64 timeConnected() const { return m_llTimeConnected; }
  s64 timeLastActive() const { return m_llTimeLastActive.load(); }
  s64 msgsReceived() const { return m_llMsgsRecv.load(); }
  s64 bytesReceived() const { return m_llBytesRecv.load(); }
  s64 msgsSent() const { return m_llMsgsSent.load(); }
  s64 bytesSent() const { return m_llBytesSent.load(); }
  const std::string& peerAddress() const { return m_strPeerAddr; }
  u16 peerPort() const { return m_wPeerPort; }
  const std::string& localAddress() const { return m_strLocalAddr; }
  u16 localPort() const { return m_wLocalPort; }
  // Entries waiting in the outgoing queue (any thread).
  size_t queued();

  // Library callback of the "nex-protocol" (both sides). The connection
  // factory builds server connections in the library's per-connection memory.
  struct TFactory {
    size_t m_nSize;
    CWSSConn* (*m_pfConstruct)(void* pMem);
  };
  static int Callback(lws* pWsi, int nReason, void* pUser, void* pIn, size_t nLen,
                      const TFactory& tFactory);

 protected:
  friend class CWSSContext;
  struct TEntry;  // reserved header room, the payload, the kind byte

  // Worker thread. Hooks for the client's attempt bookkeeping.
  virtual int OnClientEvent(lws* pWsi, int nReason, void* pIn, size_t nLen);
  void NoteAddresses(lws* pWsi);
  void Detach();  // handle, queue and reassembly text cleared (under the mutex)
  int OnWrite(lws* pWsi);
  int OnReceive(lws* pWsi, const void* pIn, size_t nLen);
  bool ProcessHttp(lws* pWsi);
  int WriteHttpResponse(lws* pWsi);
  void Attach(CWSSContext* pcContext, lws* pWsi);

  std::deque<std::unique_ptr<TEntry>> m_queOut;
  std::string m_strRx;
  bool m_bRxBinary = false;
  bool m_bRxOverflow = false;

  // HTTP response (server side)
  std::string m_strRspBody;
  std::string m_strRspType;
  int m_nRspStatus = 0;
  bool m_bRspPending = false;
  bool m_bRequestComplete = false;

  // HTTP request (server side)
  std::string m_strUri;
  std::string m_strQuery;
  std::string m_strContentType;
  std::string m_strBody;
  bool m_bPost = false;
  std::map<std::string, std::string> m_mapQuery;
  std::map<std::string, std::string> m_mapForm;

  std::mutex m_cLock;  // guards m_pWsi, m_pcContext, the queue, the response
  lws* m_pWsi = nullptr;
  CWSSContext* m_pcContext = nullptr;
  std::atomic<bool> m_bCloseRequested{false};

  s64 m_llTimeConnected = 0;
  std::atomic<s64> m_llTimeLastActive{0};
  std::atomic<s64> m_llMsgsRecv{0};
  std::atomic<s64> m_llBytesRecv{0};
  std::atomic<s64> m_llMsgsSent{0};
  std::atomic<s64> m_llBytesSent{0};
  std::string m_strLocalAddr;
  std::string m_strPeerAddr;
  u16 m_wLocalPort = 0;
  u16 m_wPeerPort = 0;
};

// The library context, its worker thread and its task wheel.
class CWSSContext {
 public:
  // Builds the context; Start creates the library context and the worker.
  CWSSContext();
  ~CWSSContext();  // Stop() first
  CWSSContext(const CWSSContext&) = delete;
  CWSSContext& operator=(const CWSSContext&) = delete;

  // nListen: false for a client context (no listening socket). False on
  // failure (logged); Stop then releases what was made.
  bool Start(const TWSSContextParam& tParam, size_t nRxBuffer, size_t nTxPacket, bool bListen,
             const CWSSConn::TFactory& tFactory);
  // Any thread but the worker: the worker leaves its loop and is joined, then
  // the library context goes. On the worker: the worker leaves its loop after
  // this pass and destroys the library context itself; Stop from another
  // thread (or the destructor) joins it later.
  void Stop();
  bool OnWorker() const;
  // Stop was asked for (the worker is leaving or has left its loop).
  bool Stopping() const { return m_bStop.load(); }
  // Port the server listens on; 0 for a client context.
  int ListenPort() const { return m_nListenPort; }
  lws_context* LibContext() const { return m_pcLws; }

  // Any thread. The node stays valid until the task finishes (returns
  // false) or is removed. A posted task wakes the worker.
  TWSSTaskNode* postTask(TWSSTask fnTask, int32_t nIntervalMs);
  void removeTask(TWSSTaskNode* pNode);

  // Any thread: the service call returns so that pending work is seen.
  void Wake();
  // Any thread: the worker will look at pWsi (write, close) at its next pass.
  void AddPending(lws* pWsi);

  // Worker passes (a test waits on it instead of sleeping).
  u64 Passes() const { return m_qwPasses.load(); }

  // Worker side.
  void OnWaitCancelled();
  void AddLive(lws* pWsi) { m_setLive.insert(pWsi); }
  void EraseLive(lws* pWsi);
  bool IsLive(lws* pWsi) const { return m_setLive.count(pWsi) != 0; }
  bool IsServer() const { return m_bListen; }
  const CWSSConn::TFactory& Factory() const { return m_tFactory; }

 private:
  static void* WorkerThread(void* pParam);
  void Loop();
  void ScheduleWheelTimer();
  void DestroyLib();

  std::recursive_mutex m_cWheelLock;
  std::unique_ptr<CWSSTaskWheel> m_pcWheel;
  lws_context* m_pcLws = nullptr;
  std::unique_ptr<lws_protocols[]> m_ptProtocols;
  std::set<lws*> m_setLive;  // worker only
  std::mutex m_cPendingLock;
  std::set<lws*> m_setPending;
  std::mutex m_cWakeLock;  // the library context against Wake from other threads
  bool m_bWakeable = false;
  uintptr_t m_hWorker = 0;
  std::atomic<u32> m_dwWorkerId{0};
  std::atomic<bool> m_bStop{false};
  std::atomic<bool> m_bLoopEnded{false};
  std::atomic<bool> m_bDestroyOnWorker{false};
  std::atomic<u64> m_qwPasses{0};
  uint64_t m_qwClockWatch = 0;
  bool m_bListen = false;
  int m_nListenPort = 0;
  CWSSConn::TFactory m_tFactory{};
  struct TTimer;
  std::unique_ptr<TTimer> m_ptTimer;
  struct TRetry;
  std::unique_ptr<TRetry> m_ptRetry;
  std::string m_strCaFile, m_strCertFile, m_strKeyFile, m_strIface, m_strThreadName;
};

// Task wheel of a context, as free functions.
TWSSTaskNode* postTask(CWSSContext* pcContext, TWSSTask fnTask, int32_t nIntervalMs);
void removeTask(CWSSContext* pcContext, TWSSTaskNode* pNode);

// A websocket client: one connection at a time over a context of its own.
class CWSSClient : public CWSSConn {
 public:
  typedef std::function<void(bool)> TResultCb;
  typedef std::function<void()> TClosedCb;
  typedef std::function<void(const char*, int)> TRecvCb;

  // The callbacks run on the worker thread; an empty one is skipped.
  CWSSClient(TRecvCb fnRecv, TClosedCb fnClosed);
  ~CWSSClient() override;  // destroyContext()

  // The context, created with its worker on the first call; null on failure
  // (logged; a later call tries again).
  CWSSContext* createContext(const TWSSContextParam& tParam, size_t nRxBuffer, size_t nTxPacket);
  CWSSContext* context() const { return m_pcOwnContext.get(); }
  // Starts a connection to a "ws://" or "wss://" URL. True when an attempt
  // was made: exactly one of onConnected / onConnectFailed follows (it may
  // already have run when connect returns). False when refused (no context,
  // a URL that is too long or not ws/wss, a path over WSS_MAX_PATH bytes, a
  // connection already under way or open, the library refused): no hook
  // follows. From a thread other than the worker it blocks until the worker
  // has run the attempt. Only TLS-on (1) of nTlsFlags is looked at: wss
  // turns it on, ws off.
  bool connect(CWSSContext* pcContext, const std::string& strUrl, const std::string& strProtocol,
               TResultCb fnResult, int nTlsFlags);
  // Any thread but from inside the client's own hooks; see CWSSContext::Stop.
  void destroyContext();

  virtual void onConnectFailed();
  void onConnected() override;
  void onText(const char* pData, size_t nLen) override;
  void onBinary(const char* pData, size_t nLen) override;
  void onClosed() override;

 protected:
  int OnClientEvent(lws* pWsi, int nReason, void* pIn, size_t nLen) override;

 private:
  bool ConnectOnWorker(const std::string& strUrl, const std::string& strProtocol,
                       TResultCb fnResult, int nTlsFlags);
  void Outcome(bool bConnected);

  TResultCb m_fnResult;
  TClosedCb m_fnClosed;
  TRecvCb m_fnRecv;
  std::unique_ptr<CWSSContext> m_pcOwnContext;
  // Attempt bookkeeping, worker thread only.
  enum class EAttempt { kIdle, kConnecting, kOpen };
  EAttempt m_eAttempt = EAttempt::kIdle;
  lws* m_pAttemptWsi = nullptr;
  bool m_bInConnectCall = false;
};

// The server side: a listening context whose connections are objects of
// TConn (a CWSSConn) built in the library's per-connection memory.
template <class TConn, size_t RxBuffer = 4096, size_t TxPacket = 4096>
class CWSSServer {
 public:
  CWSSServer() = default;
  ~CWSSServer() { Stop(); }
  // Listens on m_achInterface (127.0.0.1 when empty) at m_nPort.
  bool Start(const TWSSContextParam& tParam) {
    m_pcContext.reset(new CWSSContext);
    if (!m_pcContext->Start(tParam, RxBuffer, TxPacket, true, Factory())) {
      m_pcContext->Stop();
      m_pcContext.reset();
      return false;
    }
    return true;
  }
  void Stop() {
    if (m_pcContext) m_pcContext->Stop();
    m_pcContext.reset();
  }
  int port() const { return m_pcContext ? m_pcContext->ListenPort() : 0; }
  CWSSContext* context() const { return m_pcContext.get(); }

  static int callback_nex_protocol(lws* pWsi, int nReason, void* pUser, void* pIn, size_t nLen) {
    return CWSSConn::Callback(pWsi, nReason, pUser, pIn, nLen, Factory());
  }
  static const CWSSConn::TFactory& Factory() {
    static const CWSSConn::TFactory s_t{
        sizeof(TConn), [](void* p) -> CWSSConn* { return new (p) TConn(); }};
    return s_t;
  }

 private:
  std::unique_ptr<CWSSContext> m_pcContext;
};

// Where the library's log lines go (process-wide; null: standard error).
// Levels above notice are never switched on: they can dump frames.
typedef void (*TWssLogSink)(int nLevel, const char* pchLine);
void WssRouteLibraryLog(TWssLogSink pfSink);

// Parses "a=1&b=x+y&c=%41" into the map: pieces without exactly one "="
// are ignored, a bad escape drops its piece, a decoded value over
// WSS_MAX_PARAM characters is skipped, a later key replaces an earlier one.
void WssParseParams(const std::string& strText, std::map<std::string, std::string>* pmapOut);

// Console command "wssver".
void wssver();

#endif  // WEBSOCKET_WSSWRAPPER_H
