// Inside the handle API: the request object with its association, the
// transfer object under it, and the registry that lets a reply find its
// request object only while that object lives.
#ifndef HTTPLIB_SRC_LOHTTP_INTERNAL_H
#define HTTPLIB_SRC_LOHTTP_INTERNAL_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "httplib/loByteBuffer.h"
#include "httplib/loHttpHandle.h"

namespace lohttp {

struct TLoHttpFormPart;

// Turns the upload descriptor of a multipart transfer into its form parts.
// The web SDK, which owns the descriptor's layout (TWbSdkUploadForm), installs
// its reader: it stands above the transfer layer. Without a reader a
// multipart transfer is refused.
using TLoHttpFormReader = void (*)(const void* pDescriptor, std::vector<TLoHttpFormPart>* pvecParts);
void loHttpSetFormReader(TLoHttpFormReader pfReader);

constexpr size_t kLoHttpMaxUrl = 2047;
constexpr size_t kLoHttpMaxHeaderLines = 4095;

// How the transfer layer reports to the association. No virtual destructor:
// nobody deletes through it.
class IloTaskCallBack {
 public:
  virtual void OnTaskState(int32_t state) = 0;
  virtual int32_t OnTaskProgress(int64_t done, int64_t total) = 0;
  virtual int32_t OnTaskData(const char* data, uint64_t count) = 0;
  virtual void SetTaskResult(int32_t code) = 0;
  virtual void SetTaskInfo(const TLoHttpInfo* info) = 0;

 protected:
  ~IloTaskCallBack() = default;
};

// What one perform hands to the transfer object.
struct TLoHttpRequestData {
  std::string url;          // GET: with its query; at most 2047 characters
  std::string headerLines;  // "name: value\r\n" lines, at most 4095 characters
  std::string upload1;      // kind 1 only
  std::string upload2;
  int32_t bothUploads = 0;
  int32_t noUploads = 1;
  std::string body;
  TLoHttpUploadDesc upload{nullptr, nullptr, nullptr};
};

struct TLoHttpProxyCopy {
  int32_t type = 0;
  int32_t port = 808;
  std::string host;      // 255
  std::string username;  // 255
  std::string password;  // 127
};

// The transfer object: turns request data into a request of the HTTP stack.
// Procedures run on the performing thread; replies come back through
// LoHttpEventCallback. Transfer kinds: 0 GET, 2 POST, 3 multipart POST;
// 1, 5, 6 report states 1 and 2 and send nothing.
class CloHttpCurl {
 public:
  explicit CloHttpCurl(IloTaskCallBack* assoc);
  ~CloHttpCurl();
  CloHttpCurl(const CloHttpCurl&) = delete;
  CloHttpCurl& operator=(const CloHttpCurl&) = delete;

  // Stores the kind and a copy of the data; 0, or -1 for an empty URL.
  int SetRequest(int32_t kind, const TLoHttpRequestData& data);
  void SetProxy(const TLoHttpProxyCopy& proxy);
  // 0 when handed to the HTTP stack (or done, for kinds without transfer);
  // -2 without request data or URL, for a kind without procedure, or when
  // stopped or detached before the hand-off.
  int Start();
  // In state 1 only: cancelled, state 3 reported. Otherwise nothing.
  void Stop();
  // After detaching nothing more is reported or sent.
  void Detach() { m_bDetached.store(true); }
  void SetAgent(const char* agent);
  std::string Agent() const;
  void SetContext(void* context) { m_pContext = context; }

  int32_t Cancelled() const;
  int32_t Kind() const;
  uint64_t Id() const { return m_qwId; }
  int32_t State() const;
  int32_t Result() const;

  // Write and progress functions in a transfer engine's shape. The HTTP stack
  // calls none of them; they serve an engine that would.
  static size_t WriteToBuffer(const void* data, size_t size, size_t count, void* buffer);
  static size_t WriteToFile(const void* data, size_t size, size_t count, void* file);
  static size_t WriteToAssoc(const void* data, size_t size, size_t count, void* curl);
  static int Progress(void* curl, double dlTotal, double dlNow, double ulTotal, double ulNow);
  void ReportState(int32_t state);
  void ReportProgress(int64_t done, int64_t total);
  int32_t ReportData(const char* data, uint64_t count);
  void ReportResult(int32_t result);
  void NotifyPair();
  // Copies receive buffer 1 or 2 into a new[] buffer of its length + 1, only
  // in state 2; its length, or -1.
  int64_t CopyReceiveBuffer(int which, char** out) const;

 private:
  struct TGrowBuffer {
    char* data = nullptr;
    size_t size = 0;
  };
  void SetState(int32_t state);
  bool Halted() const;
  int Procedure(int method, bool multipart);

  static std::atomic<uint64_t> s_qwNextId;
  uint64_t m_qwId;
  TGrowBuffer m_recv[2];
  TLoHttpProxyCopy m_proxy;
  int32_t m_nKind = -1;
  std::unique_ptr<TLoHttpRequestData> m_pData;
  int32_t m_eState = 0;
  int32_t m_nResult = 0;
  std::string m_strAgent = "HTTP-Tarvo/1.0";
  int64_t m_qwDone = 0;
  int64_t m_qwTotal = 0;
  int32_t m_bCancelled = 0;
  IloTaskCallBack* m_pAssoc;
  mutable std::recursive_mutex m_mutex;
  std::atomic<bool> m_bDetached{false};
  void* m_pContext = nullptr;
};

// The process-wide initialiser: starts the HTTP stack with the client's event
// callback and ends the stack at process exit.
class CurlInit {
 public:
  static CurlInit& Instance();

 private:
  CurlInit();
};

// The global completion callback of handle requests; context = a ticket.
int LoHttpEventCallback(int result, int64_t status, const char* body, uint64_t bodyLen,
                        const char* headers, uint64_t headersLen, void* context);

struct TLoHttpParam {
  std::string name;
  std::string value;
  bool hasValue;
  int32_t flags;
};

// The request's parts and the forwarding of transfer events to the handle.
class CloHttpAssoc final : public IloTaskCallBack {
 public:
  explicit CloHttpAssoc(TLoHttpHandle* handle);
  ~CloHttpAssoc();
  CloHttpAssoc(const CloHttpAssoc&) = delete;
  CloHttpAssoc& operator=(const CloHttpAssoc&) = delete;

  void OnTaskState(int32_t state) override;
  int32_t OnTaskProgress(int64_t done, int64_t total) override;
  int32_t OnTaskData(const char* data, uint64_t count) override;
  void SetTaskResult(int32_t code) override;
  void SetTaskInfo(const TLoHttpInfo* info) override;

  // The user-visible part of destruction: the upload descriptor is released,
  // the release callback runs, and nothing reaches the handle afterwards.
  void Detach();
  void OnResponse(TLoHttpResponse* response);
  // Stores a new last response (the one before is freed); null just frees.
  void StoreResponse(TLoHttpResponse* response);
  TLoHttpResponse* Response();
  TLoHttpResponse* TakeResponse();
  void SetHandedTime(int64_t t);
  void SetUpload(const TLoHttpUploadDesc& upload);
  void ResetProxy();

  std::string m_strUrl;
  TLoHttpProxyCopy m_proxy;
  std::string m_strUpload1;
  std::string m_strUpload2;
  int32_t m_nKind = 0;
  int32_t m_nResult = 0;
  TLoHttpInfo m_tInfo{};
  TLoHttpUploadDesc m_tUpload{nullptr, nullptr, nullptr};
  LoByteBuffer m_cBody;
  std::vector<TLoHttpParam> m_lstParams;
  std::vector<std::pair<std::string, std::string>> m_lstHeaders;
  CloHttpCurl m_cCurl;

 private:
  TLoHttpHandle* m_pHandle;  // null once detached
  std::mutex m_mutex;        // guards m_pResponse, m_tInfo, m_nResult
  TLoHttpResponse* m_pResponse = nullptr;
};

class CloHttpRequest {
 public:
  explicit CloHttpRequest(TLoHttpHandle* handle);
  ~CloHttpRequest();
  CloHttpRequest(const CloHttpRequest&) = delete;
  CloHttpRequest& operator=(const CloHttpRequest&) = delete;

  // 0 when started, -1 otherwise.
  int Perform(int32_t kind, bool notify);
  int PerformAgain();  // with the kind stored by the last notify perform
  int PerformPost() { return Perform(2, false); }
  int PerformFormData() { return Perform(3, false); }
  int PerformKind4() { return Perform(4, false); }
  int PerformKind5() { return Perform(5, false); }
  const TLoHttpInfo* Info() const { return &m_pAssoc->m_tInfo; }
  // On the network thread, with the object entered in the registry.
  void OnReply(int64_t status, const char* body, uint64_t bodyLen, const char* headers,
               uint64_t headersLen);

  std::unique_ptr<CloHttpAssoc> m_pAssoc;
  std::atomic<int32_t> m_nNotify{0};

  // Registry bookkeeping, guarded by the registry's mutex.
  std::vector<std::thread::id> m_lstBusy;
  std::vector<uint64_t> m_lstTickets;
  bool m_bDead = false;
};

// Tickets name performs to the HTTP stack (the stack's context pointer), so a
// reply for a destroyed request object finds nothing instead of freed memory.
// Threads that run code of a request object "enter" it; destruction waits for
// other threads to leave and defers the freeing while the destroying thread
// itself is inside (a callback that destroys its own handle).
class CRequestRegistry {
 public:
  static CRequestRegistry& Get();
  uint64_t NewTicket(CloHttpRequest* request);
  void DropTicket(uint64_t ticket);
  // The live request of a ticket, entered; null when there is none. The
  // ticket is used up.
  CloHttpRequest* EnterTicket(uint64_t ticket);
  void Enter(CloHttpRequest* request);
  // Leaves; frees a dead request once nobody is inside.
  void Leave(CloHttpRequest* request);
  bool IsDead(CloHttpRequest* request);
  // Marks dead, detaches and frees (now, or when the caller's own frames
  // leave).
  void Destroy(CloHttpRequest* request);

 private:
  std::mutex m_mutex;
  std::condition_variable_any m_cv;
  std::map<uint64_t, CloHttpRequest*> m_tickets;
  uint64_t m_qwNext = 1;
};

// Removes the values of Set-Cookie lines from a header block (for logs).
std::string HeadersForLog(const char* headers, uint64_t length);

}  // namespace lohttp

// The handle itself (opaque to callers).
struct TLoHttpHandle {
  loHttpDataCallback dataCb = nullptr;
  loHttpProgressCallback progressCb = nullptr;
  loHttpStateCallback stateCb = nullptr;
  loHttpResponseCallback responseCb = nullptr;
  loHttpReleaseCallback releaseCb = nullptr;
  void* userData = nullptr;
  int32_t kind = 0;
  lohttp::CloHttpRequest* request = nullptr;
};

#endif  // HTTPLIB_SRC_LOHTTP_INTERNAL_H
