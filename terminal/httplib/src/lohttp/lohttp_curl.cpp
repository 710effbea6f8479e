// The transfer object under every handle and the client's event callback.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "redact/log_escape.h"
#include "http_stack/httpstack.h"
#include "http_stack/lohttp.h"
#include "http_stack/lohttpinner.h"
#include "lohttp/lohttp_internal.h"

namespace lohttp {

std::atomic<uint64_t> CloHttpCurl::s_qwNextId{0};

namespace {

constexpr size_t kMaxHeaderPart = 4095;

std::atomic<TLoHttpFormReader> g_pfFormReader{nullptr};

std::string Trim(const std::string& s) {
  const char* ws = " \t\r\n";
  const size_t b = s.find_first_not_of(ws);
  if (b == std::string::npos) return std::string();
  const size_t e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

void AddHeaderLines(CHttpRequest* req, const std::string& lines) {
  size_t pos = 0;
  while (pos < lines.size()) {
    size_t end = lines.find("\r\n", pos);
    if (end == std::string::npos) end = lines.size();
    const std::string line = lines.substr(pos, end - pos);
    pos = end + 2;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = Trim(line.substr(0, colon));
    std::string value = Trim(line.substr(colon + 1));
    if (name.size() > kMaxHeaderPart) name.resize(kMaxHeaderPart);
    if (value.size() > kMaxHeaderPart) value.resize(kMaxHeaderPart);
    if (!name.empty() && !value.empty()) req->AppendHeader(name, value);
  }
}

}  // namespace

void loHttpSetFormReader(TLoHttpFormReader pfReader) { g_pfFormReader.store(pfReader); }

CloHttpCurl::CloHttpCurl(IloTaskCallBack* assoc) : m_qwId(s_qwNextId++), m_pAssoc(assoc) {
  CurlInit::Instance();
}

CloHttpCurl::~CloHttpCurl() {
  Stop();
  for (auto& b : m_recv) free(b.data);
}

int CloHttpCurl::SetRequest(int32_t kind, const TLoHttpRequestData& data) {
  std::lock_guard<std::recursive_mutex> g(m_mutex);
  m_nKind = kind;
  m_pData.reset(new TLoHttpRequestData(data));
  return data.url.empty() ? -1 : 0;
}

void CloHttpCurl::SetProxy(const TLoHttpProxyCopy& proxy) {
  std::lock_guard<std::recursive_mutex> g(m_mutex);
  m_proxy = proxy;
}

void CloHttpCurl::SetAgent(const char* agent) {
  std::lock_guard<std::recursive_mutex> g(m_mutex);
  m_strAgent = agent != nullptr ? std::string(agent, strnlen(agent, 255)) : std::string();
}

std::string CloHttpCurl::Agent() const {
  std::lock_guard<std::recursive_mutex> g(m_mutex);
  return m_strAgent;
}

int32_t CloHttpCurl::Cancelled() const {
  std::lock_guard<std::recursive_mutex> g(m_mutex);
  return m_bCancelled;
}
int32_t CloHttpCurl::Kind() const {
  std::lock_guard<std::recursive_mutex> g(m_mutex);
  return m_nKind;
}
int32_t CloHttpCurl::State() const {
  std::lock_guard<std::recursive_mutex> g(m_mutex);
  return m_eState;
}
int32_t CloHttpCurl::Result() const {
  std::lock_guard<std::recursive_mutex> g(m_mutex);
  return m_nResult;
}

void CloHttpCurl::SetState(int32_t state) {
  std::lock_guard<std::recursive_mutex> g(m_mutex);
  m_eState = state;
}

bool CloHttpCurl::Halted() const {
  std::lock_guard<std::recursive_mutex> g(m_mutex);
  return m_bCancelled != 0 || m_bDetached.load();
}

void CloHttpCurl::ReportState(int32_t state) {
  if (!m_bDetached.load()) m_pAssoc->OnTaskState(state);
}

int CloHttpCurl::Start() {
  int32_t kind;
  {
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    if (!m_pData || m_pData->url.empty()) return -2;
    m_bCancelled = 0;
    m_nResult = 0;
    kind = m_nKind;
  }
  switch (kind) {
    case 0: return Procedure(HTTP_METHOD_GET, false);
    case 2: return Procedure(HTTP_METHOD_POST, false);
    case 3: return Procedure(HTTP_METHOD_POST, true);
    case 1:
    case 5:
    case 6:
      NotifyPair();
      return 0;
    default: return -2;
  }
}

void CloHttpCurl::Stop() {
  {
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    if (m_eState != 1) return;
    m_bCancelled = 1;
    m_eState = 3;
  }
  ReportState(3);
}

// State 2 is reported before the hand-off and nothing of the object is used
// after it: the reply (and the owner freeing everything on it) may come at
// once on the network thread.
int CloHttpCurl::Procedure(int method, bool multipart) {
  SetState(1);
  ReportState(1);
  if (Halted()) return -2;
  CHttpRequest req;
  {
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    const TLoHttpRequestData& d = *m_pData;
    std::string body;
    if (method == HTTP_METHOD_POST && !multipart) body = d.body.c_str();  // text up to a NUL
    req = CHttpRequest(d.url, method, body, multipart ? 1 : 0, &LoHttpEventCallback);
    req.SetHeader("User-Agent", "Stellon SDK/1.0");
    req.SetHeader("Accept", "*/*");
    req.SetHeader("Content-Type", "application/x-www-form-urlencoded");
    AddHeaderLines(&req, d.headerLines);
    if (multipart) {
      const TLoHttpFormReader pfRead = g_pfFormReader.load();
      if (d.upload.descriptor == nullptr || pfRead == nullptr) return -2;
      pfRead(d.upload.descriptor, &req.m_lstParts);
    }
  }
  TLoHttpProxy proxy;
  loHttpGetProxy(&proxy);
  if (proxy.type == 1) {
    req.m_nProxyMode = HTTP_PROXY_SOCKS5;
    req.m_strProxyHost = proxy.host;
    req.m_wProxyPort = proxy.port;
    req.m_strProxyUser = proxy.username;
    req.m_strProxyPassword = proxy.password;
  }
  void* context = m_pContext;
  SetState(2);
  ReportState(2);
  if (m_bDetached.load()) return -2;
  // Every kind goes through the network thread, so no completion can run
  // inside perform on the caller's thread.
  HttpStackQueueRequest(req, context);
  return 0;
}

// ---- engine-shaped callbacks --------------------------------------------------------

size_t CloHttpCurl::WriteToBuffer(const void* data, size_t size, size_t count, void* buffer) {
  auto* b = static_cast<TGrowBuffer*>(buffer);
  if (b == nullptr || (count != 0 && size > SIZE_MAX / count)) return 0;
  const size_t n = size * count;
  if (n > SIZE_MAX - b->size - 1) return 0;
  char* p = static_cast<char*>(realloc(b->data, b->size + n + 1));
  if (p == nullptr) return 0;
  if (n > 0) memcpy(p + b->size, data, n);
  b->data = p;
  b->size += n;
  b->data[b->size] = '\0';
  return n;
}

size_t CloHttpCurl::WriteToFile(const void* data, size_t size, size_t count, void* file) {
  if (file == nullptr) return 0;
  fwrite(data, size, count, static_cast<FILE*>(file));
  return size * count;
}

size_t CloHttpCurl::WriteToAssoc(const void* data, size_t size, size_t count, void* curl) {
  auto* c = static_cast<CloHttpCurl*>(curl);
  if (c == nullptr) return 0;
  const size_t n = size * count;
  if (c->ReportData(static_cast<const char*>(data), n) != 0) {
    c->ReportResult(0x10000001);
    return 0;
  }
  return n;
}

int CloHttpCurl::Progress(void* curl, double dlTotal, double dlNow, double ulTotal,
                          double ulNow) {
  auto* c = static_cast<CloHttpCurl*>(curl);
  if (c == nullptr) return 0;
  if (c->Cancelled() != 0) return 1;
  const int32_t kind = c->Kind();
  const bool download = kind == 0 || kind == 1 || kind == 5;
  const double done = download ? dlNow : ulNow;
  const double total = download ? dlTotal : ulTotal;
  {
    std::lock_guard<std::recursive_mutex> g(c->m_mutex);
    c->m_qwDone = static_cast<int64_t>(done);
    c->m_qwTotal = static_cast<int64_t>(total);
  }
  return c->m_bDetached.load() ? 1 : c->m_pAssoc->OnTaskProgress(static_cast<int64_t>(done),
                                                                  static_cast<int64_t>(total));
}

void CloHttpCurl::ReportProgress(int64_t done, int64_t total) {
  {
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    m_qwDone = done;
    m_qwTotal = total;
  }
  if (!m_bDetached.load()) m_pAssoc->OnTaskProgress(done, total);
}

int32_t CloHttpCurl::ReportData(const char* data, uint64_t count) {
  return m_bDetached.load() ? -1 : m_pAssoc->OnTaskData(data, count);
}

void CloHttpCurl::ReportResult(int32_t result) {
  {
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    m_nResult = result;
    if (m_bCancelled != 0) return;
  }
  if (!m_bDetached.load()) m_pAssoc->SetTaskResult(result);
}

void CloHttpCurl::NotifyPair() {
  SetState(1);
  ReportState(1);
  SetState(2);
  ReportState(2);
}

int64_t CloHttpCurl::CopyReceiveBuffer(int which, char** out) const {
  std::lock_guard<std::recursive_mutex> g(m_mutex);
  if (out == nullptr || which < 1 || which > 2 || m_eState != 2) return -1;
  const TGrowBuffer& b = m_recv[which - 1];
  char* p = new (std::nothrow) char[b.size + 1];
  if (p == nullptr) return -1;
  if (b.size > 0) memcpy(p, b.data, b.size);
  p[b.size] = '\0';
  *out = p;
  return static_cast<int64_t>(b.size);
}

// ---- process-wide initialiser and the event callback ---------------------------------------

namespace {
void EndStackAtExit() { HttpStackEnd(); }
}  // namespace

CurlInit::CurlInit() {
  HttpStackInit(&LoHttpEventCallback);
  atexit(&EndStackAtExit);
}

CurlInit& CurlInit::Instance() {
  static CurlInit* instance = new CurlInit;
  return *instance;
}

std::string HeadersForLog(const char* headers, uint64_t length) {
  std::string out;
  if (headers == nullptr) return out;
  const std::string block(headers, length);
  size_t pos = 0;
  while (pos < block.size()) {
    size_t end = block.find('\n', pos);
    end = end == std::string::npos ? block.size() : end + 1;
    const std::string line = block.substr(pos, end - pos);
    pos = end;
    const size_t colon = line.find(':');
    if (colon != std::string::npos &&
        loStrCaseCmp(Trim(line.substr(0, colon)).c_str(), "Set-Cookie") == 0) {
      out += redact::escapeForLog(line.substr(0, colon + 1)) + "\r\n";  // cookie values are session secrets
      continue;
    }
    // The server's bytes, one escaped line each.
    std::string_view text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    out += redact::escapeForLog(text) + "\r\n";
  }
  return out;
}

int LoHttpEventCallback(int result, int64_t status, const char* body, uint64_t bodyLen,
                        const char* headers, uint64_t headersLen, void* context) {
  // A reply cut off in its body or that cannot be decoded is none, whatever
  // status its head gave.
  if (result != 0 || loHttpEndCause() != kLoHttpEndReply) {
    if (status != 0) SdkLogPrintf("status %lld taken as no reply: %s \n", static_cast<long long>(status),
                                  loHttpEndName(loHttpEndCause()));
    status = 0;
  }
  SdkLogPrintf("Received header:\n%s\r\n", HeadersForLog(headers, headersLen).c_str());
  SdkLogPrintf("Received data:\n%llu\r\n", static_cast<unsigned long long>(bodyLen));
  const uint64_t ticket = reinterpret_cast<uint64_t>(context);
  CRequestRegistry& registry = CRequestRegistry::Get();
  CloHttpRequest* request = registry.EnterTicket(ticket);
  if (request == nullptr) {
    SdkLogPrintf("reply dropped: its handle was destroyed \n");
    return 0;
  }
  request->OnReply(status, body, bodyLen, headers, headersLen);
  registry.Leave(request);
  return 0;
}

}  // namespace lohttp
