// The HTTP stack: request and response records, the request writer and
// response parser, transfers (one connection per server with its queue of
// requests), the transfer manager and the stack's two threads.
//
// Thread safety: everything below the records is guarded by the stack lock
// (seli.h); the public entry points take it themselves. Completion callbacks
// run after the lock is let go, one at a time (see loHttpCompletionCallback).
#ifndef HTTP_STACK_HTTPSTACK_H
#define HTTP_STACK_HTTPSTACK_H

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "http_stack/lohttpdefs.h"
#include "http_stack/seli.h"

namespace lmn_base {
class COpenSslAdapter;
}

namespace lohttp {

enum { HTTP_METHOD_GET = 0, HTTP_METHOD_POST = 1 };
enum { HTTP_PROXY_NONE = 0, HTTP_PROXY_HTTP = 1, HTTP_PROXY_SOCKS5 = 2 };

// One part of a multipart/form-data body. Kind 0: `data` holds the bytes;
// kind 1: `data` holds the path of a file that is sent as it is at send time.
struct TLoHttpFormPart {
  int32_t kind = 0;
  std::string name;
  std::string data;
  std::string fileName;
  std::string contentType;
};

using THeaderList = std::vector<std::pair<std::string, std::string>>;

// The stack's request record; copies are deep.
class CHttpRequest {
 public:
  CHttpRequest() = default;
  CHttpRequest(const std::string& url, int method, const std::string& body, int multipart,
               loHttpCompletionCallback callback);

  // First header whose name matches (ASCII case ignored), or null.
  const std::string* GetHeader(const std::string& name) const;
  // Replaces the value of the first matching header, or appends the header.
  void SetHeader(const std::string& name, const std::string& value);
  // Appends without lookup (so a name may occur twice).
  void AppendHeader(const std::string& name, const std::string& value);
  // Removes every header of that name.
  void RemoveHeader(const std::string& name);

  int eMethod = HTTP_METHOD_GET;
  THeaderList m_lstHeaders;
  std::string m_strBody;
  std::string m_strUrl;
  int m_nProxyMode = HTTP_PROXY_NONE;
  std::string m_strProxyHost;
  uint16_t m_wProxyPort = 0;
  std::string m_strProxyUser;
  std::string m_strProxyPassword;
  int m_bMultipart = 0;
  std::vector<TLoHttpFormPart> m_lstParts;
  loHttpCompletionCallback m_pfnCallback = nullptr;
};

// Bounds on what a server may send; a reply beyond them fails.
struct THttpLimits {
  uint64_t maxHeadBytes = 64 * 1024;             // status line + header lines
  uint32_t maxHeaderLines = 256;
  uint64_t maxBodyBytes = 64ull * 1024 * 1024;     // as received (also chunked)
  uint64_t maxDecodedBytes = 64ull * 1024 * 1024;  // after gzip/deflate
};
THttpLimits HttpStackGetLimits();
void HttpStackSetLimits(const THttpLimits& limits);

enum {
  PROGRESS_STATUS_LINE = 0,
  PROGRESS_STATUS_LF = 1,
  PROGRESS_HEADER_LINE = 2,
  PROGRESS_HEADER_LF = 3,
  PROGRESS_HEAD_END_LF = 4,
  PROGRESS_CHUNK_SIZE = 5,
  PROGRESS_CHUNK_SIZE_LF = 6,
  PROGRESS_BODY = 7,
  PROGRESS_CHUNK_END = 8,
  PROGRESS_OK = 9,
  PROGRESS_TRAILER_LINE = 10,  // lines after the last chunk, up to an empty one
  PROGRESS_TRAILER_LF = 11,
};

enum { HTTP_ENCODING_IDENTITY = 0, HTTP_ENCODING_GZIP = 1, HTTP_ENCODING_DEFLATE = 2 };

// A reply being parsed. Header names are stored lower-cased, values trimmed.
class CHttpResponse {
 public:
  CHttpResponse();
  void Reset();
  int GetProgressState() const { return m_eProgress; }

  // Parses the collected line for the current state; 1 or 0.
  int ParseLine();
  // Value of the first header of that name (case ignored), or null.
  const std::string* GetHeader(const std::string& name) const;
  bool IsConnectionClose() const;
  // HTTP/1.0 without "Connection: keep-alive", or "Connection: close".
  bool ServerWillClose() const;
  bool HasLocation(std::string* location) const;
  bool HasContentLength() const;
  // Inflates a gzip or deflate body in place; 1 on success (also when the body
  // is not encoded), 0 on failure (corrupt, truncated or too large).
  int Decode();

  int m_eProgress = PROGRESS_STATUS_LINE;
  uint64_t m_qwStatus = 0;
  THeaderList m_lstHeaders;
  int m_bChunked = 0;
  uint64_t m_qwChunkSize = 0;
  uint64_t m_qwContentLength = 0;
  ByteBuffer m_cBody;
  ByteBuffer m_cLine;
  int m_bGzip = 0;  // body is gzip (or deflate) encoded
  int m_eEncoding = HTTP_ENCODING_IDENTITY;
  int m_nVersionMinor = 1;
  bool m_bHasContentLength = false;
  bool m_bNoBody = false;  // 1xx, 204 and 304 replies end with their head
  uint64_t m_qwHeadBytes = 0;
  uint32_t m_dwHeaderLines = 0;
  uint32_t m_dwInterim = 0;  // 1xx replies skipped before this one
  THttpLimits m_tLimits;  // taken from HttpStackGetLimits() at construction

 private:
  int ParseStatusLine(const std::string& line);
  int ParseHeaderLine(const std::string& line);
  int ParseChunkSize(const std::string& line);
};

// Splits an http:// or https:// URL (anything else counts as http without the
// scheme). Port 80/443 by default; path "/" and *hasPath 0 when there is none.
// Returns 0, or -1 for a port that is not a number of 1..65535.
int ParseUrl(const std::string& url, std::string* host, uint16_t* port, std::string* path,
             int* hasPath, int* tls);

class CHttpTransfer;

// Consumes a prefix of data (at least one byte) and advances the response;
// the status line, header lines and blank line go to rawHeader as received.
// 1, or 0 when the data does not parse. The transfer is not used.
int ParseReceived(CHttpTransfer* transfer, const char* data, uint64_t len, CHttpResponse* response,
                  uint64_t* consumed, ByteBuffer* rawHeader);

enum {
  TRANSFER_STATE_IDLE = 0,
  TRANSFER_STATE_GETTING_HOST_NAME = 1,
  TRANSFER_STATE_HOST_NAME_RESOLVED = 2,
  TRANSFER_STATE_GETTING_DEST_NAME = 3,
  TRANSFER_STATE_DEST_NAME_RESOLVED = 4,
  TRANSFER_STATE_CONNECTING = 5,
  TRANSFER_STATE_OK = 6,
  TRANSFER_STATE_WAITING_SERVER_CLOSE = 7,
  TRANSFER_STATE_TLS_HANDSHAKE = 8,
};

enum {
  TRANSACTION_STATE_NONE = 0,
  TRANSACTION_STATE_REQUESTING = 1,
  TRANSACTION_STATE_OK = 2,
};

const char* TransferStateName(int state);
const char* TransactionStateName(int state);

constexpr uint64_t kHttpIpUnknown = ~0ull;
constexpr int kHttpMaxQueued = 1000;
constexpr int kHttpMaxRedirects = 10;
constexpr int64_t kHttpConnectTimeoutSec = 6;
constexpr uint64_t kHttpIdleTimeoutMs = 60000;

struct TPeerAddr {
  uint64_t m_dwServerIp = kHttpIpUnknown;  // IPv4, network order, low 32 bits
  uint16_t m_wPort = 0;
  std::string m_strHost;
};

// One queued request: the caller's request copy, the reply being parsed.
class CHttpTransaction {
 public:
  CHttpTransaction(const CHttpRequest& request, void* context);
  CHttpTransaction(CHttpRequest&& request, void* context);
  void PrintDebugInfo(std::string* out) const;
  // The URL to write next: the redirect target once there is one.
  const std::string& CurrentUrl() const;

  CHttpRequest m_cRequest;
  CHttpResponse m_cResponse;
  int m_eState = TRANSACTION_STATE_NONE;
  void* m_pContext = nullptr;
  ByteBuffer m_cRawHeader;
  std::string m_sLastUrl;
  std::string m_sRedirectUrl;
  int m_nRedirectStatus = 0;
  int m_nRedirects = 0;
  bool m_bOverrideBody = false;  // deliver m_sOverrideBody instead of the body
  std::string m_sOverrideBody;
  int m_nAttempts = 0;  // times the request was written
  // Sent again once already because a kept-alive connection closed under it.
  bool m_bResentOnNewConnection = false;
  int m_nEnd = kLoHttpEndReply;  // why it ended (ELoHttpEnd), and that in words
  std::string m_sEndText;
};

class CHttpTransferManager;

// One connection to one server (directly, through an HTTP proxy or a SOCKS5
// proxy, with or without TLS) and the queue of requests that use it; one
// request in flight, keep-alive. Guarded by the stack lock.
class CHttpTransfer {
 public:
  explicit CHttpTransfer(CHttpTransferManager* manager);
  ~CHttpTransfer();
  CHttpTransfer(const CHttpTransfer&) = delete;
  CHttpTransfer& operator=(const CHttpTransfer&) = delete;

  void Step();
  void Reconnect();
  static void OnLiEvent(int node, int event, int error, void* user);
  void OnEventClose(int result);
  void BeginTransaction(CHttpTransaction* transaction);
  void ReadResponse();
  void PrintDebugInfo(std::string* out) const;

  void AppendTransaction(const CHttpRequest& request, void* context);
  void AppendTransaction(CHttpRequest&& request, void* context);
  void AppendTransaction(std::unique_ptr<CHttpTransaction> transaction);
  // Ends this transfer's requests of that context (see loHttpCancel); the
  // number ended.
  int Cancel(void* context);
  // The cause (ELoHttpEnd) that the next OnEventClose gives what it ends.
  void SetCloseCause(int cause) { m_nCloseCause = cause; }
  size_t TransactionCount() const { return m_lstTransactions.size(); }
  bool HasInFlight() const;

  // Digest response (see lohttp.h): fills cnonce (hex of its first 16 bytes),
  // nc ("%08d") and response. upperHex applies to every hex text.
  static void GenerateResponse(TLoHttpDigest* digest, const char* password, const char* method,
                               int nc, int upperHex);

  // How this transfer reaches its server.
  int m_nProxyMode = HTTP_PROXY_NONE;
  TPeerAddr m_cPeerAddr;
  std::deque<std::unique_ptr<CHttpTransaction>> m_lstTransactions;
  int m_eState = TRANSFER_STATE_IDLE;
  uint64_t m_qwTransferNo = 0;
  int m_fd = -1;
  int m_nSocket = -1;
  TPeerAddr m_cDestAddr;
  int m_bUseSock5 = 0;
  int m_bTls = 0;
  std::unique_ptr<lmn_base::COpenSslAdapter> m_pSslAdap;
  std::string m_strSock5User;
  std::string m_strSock5Password;
  std::string m_strProxyUser;  // HTTP proxy (Basic)
  std::string m_strProxyPassword;
  uint64_t m_qwLastActivity = 0;
  uint32_t m_dwServed = 0;  // replies read on the current connection

 private:
  friend class CHttpTransferManager;
  void OnConnected();
  void StartTls();
  void SendTunnelRequest();
  void ReadTunnelReply();
  void CompleteFront(int result, int cause = kLoHttpEndReply, const std::string& detail = "");
  void EndAll(int result, int cause, const std::string& detail = "");
  // Why a close ends the requests now: the cause set for it, else what the
  // state says (a failed handshake asks the TLS adapter). Before CloseSocket.
  int TakeCloseCause(std::string* detail);
  void CloseSocket();
  void FailInFlight(int result, const std::string& data);
  void HandleComplete();
  void AfterReply(bool serverWillClose);
  bool HandleRedirect(const std::string& location, bool serverWillClose);
  int64_t SendBytes(const void* data, uint64_t len);
  int64_t RecvBytes(void* buf, uint64_t len);

  CHttpTransferManager* m_pManager;
  int m_nTunnel = 0;  // HTTP proxy CONNECT: 0 none, 1 reply awaited, 2 up
  std::string m_strTunnelReply;
  std::string m_strReadBuf;
  bool m_bMoreBuffered = false;  // the TLS adapter holds bytes no socket event will announce
  int m_nCloseCause = -1;        // -1: from the state
};

// Every transfer of the process (kept until the stack ends) and the deferred
// completion calls. Guarded by the stack lock.
class CHttpTransferManager {
 public:
  CHttpTransferManager();
  ~CHttpTransferManager();
  CHttpTransferManager(const CHttpTransferManager&) = delete;
  CHttpTransferManager& operator=(const CHttpTransferManager&) = delete;

  CHttpTransfer* FindTransfer(const std::string& host, uint16_t port, bool tls);
  CHttpTransfer* FindSock5Transfer(const std::string& proxyHost, uint16_t proxyPort,
                                   const std::string& destHost, uint16_t destPort,
                                   const std::string& user, const std::string& password, bool tls);
  // HTTP proxy: plain requests share one connection per proxy; https gets a
  // CONNECT tunnel per destination.
  CHttpTransfer* FindProxyTransfer(const std::string& proxyHost, uint16_t proxyPort,
                                   const std::string& destHost, uint16_t destPort,
                                   const std::string& user, const std::string& password, bool tls);
  // The transfer a request for url goes on (by the request's proxy mode).
  CHttpTransfer* RouteRequest(const CHttpRequest& request, const std::string& url);

  // Every transfer that is not idle is closed with result -1.
  void CloseAll();
  // loHttpCancel: transfers and the requests not yet handed to one.
  int Cancel(void* context);
  void DumpDebugInfo();
  void ProcessResolvedNames();
  void CheckIdleTimeout();
  // The stack clock's millisecond at which CheckIdleTimeout next has a
  // connection to close; UINT64_MAX for none.
  uint64_t NextTimeoutMs() const;
  // Reads replies that a TLS adapter still holds after a capped read.
  void ProcessBufferedReads();
  // Closes the least recently used keep-alive connection with nothing queued;
  // false when there is none.
  bool EvictIdleConnection(const CHttpTransfer* except);

  // Ends a transaction: its callback runs when the thread that ended it lets
  // go of the stack lock, on that thread and without the lock (or on the
  // thread that is delivering callbacks at that moment); callbacks run one at
  // a time, in the order their transactions ended.
  void Complete(std::unique_ptr<CHttpTransaction> transaction, int result,
                int cause = kLoHttpEndReply, const std::string& detail = "");
  // Delivers the waiting callbacks now when the calling thread does not hold
  // the stack lock; under the lock it leaves them to the last release.
  void FlushCompletions();

  struct TPending {
    std::unique_ptr<CHttpTransaction> transaction;
    int result;
  };

  size_t TransferCount() const { return m_lstTransfers.size(); }
  CHttpTransfer* TransferAt(size_t i) { return m_lstTransfers[i].get(); }

 private:
  friend class CHttpTransfer;
  CHttpTransfer* NewTransfer();
  CHttpTransfer* FindGeneric(int mode, const std::string& peerHost, uint16_t peerPort,
                             const std::string& destHost, uint16_t destPort,
                             const std::string& user, const std::string& password, bool tls);
  const CHttpTransfer* m_pBusy = nullptr;  // transfer reading a reply right now
  std::vector<std::unique_ptr<CHttpTransfer>> m_lstTransfers;
};

// Starts the stack on the first call (lock, 8 socket slots, the loop thread,
// the look-ups queued so far); later calls only replace the global callback
// when cb is not null.
// The global callback ends requests that name none. Not from a callback.
void HttpStackInit(loHttpCompletionCallback cb);
// Stops the loop thread, ends every request still queued with result -1,
// frees every transfer and the socket table; waits for no look-up. Not from
// a callback.
void HttpStackEnd();
bool HttpStackIsInit();
// The process-wide manager, created on first use.
CHttpTransferManager* HttpStackGetManager();
// The manager when it exists, else null (creates nothing).
CHttpTransferManager* HttpStackFindManager();
loHttpCompletionCallback HttpStackGlobalCallback();

// Queues a request on the transfer for its server. False when it was refused
// (bad URL, CR or LF in a header) or dropped (1000 requests already queued on
// that connection); such a request has already been ended with result -1.
// Taken by value: a caller that hands over its record saves the copy.
bool AddRequest(CHttpTransferManager* manager, CHttpRequest request, void* context);
// Hands a copy to the network thread, which passes it to AddRequest.
void HttpStackQueueRequest(const CHttpRequest& request, void* context);
// A GET of url without callback and without the queue limit; true.
bool AddGetRequest(CHttpTransferManager* manager, const std::string& url, void* context);

// Wakes the network thread (new work for it).
void HttpStackWakeLoop();
// The transaction whose completion callback runs on this thread, or null.
const CHttpTransaction* HttpStackEndingTransaction();
// Passes the network thread has made since process start; each checks the
// time-outs against the stack's clock. A test that moved a ManualClock wakes
// the thread and waits for two more: the second began after the move. Any
// thread.
uint64_t HttpStackLoopPasses();

// Name resolution: the first IPv4 address of a name in network order, or
// kHttpIpUnknown. Replaceable (null restores the system resolver); returns
// the one it replaces. Each look-up calls it on a thread of its own, without
// the stack lock, so one that never returns holds no other look-up and not
// HttpStackEnd, which drops what comes after it.
typedef uint64_t (*HttpResolveFn)(const std::string& name);
HttpResolveFn HttpStackSetResolver(HttpResolveFn fn);
// Starts a look-up of name; one queued while the stack is not started
// starts with it. Any thread.
void HttpStackQueueLookup(const std::string& name);

// Text of a URL without its query (for logs).
std::string HttpUrlForLog(const std::string& url);

}  // namespace lohttp

#endif  // HTTP_STACK_HTTPSTACK_H
