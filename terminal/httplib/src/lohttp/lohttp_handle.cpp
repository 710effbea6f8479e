// Handles, their request objects and associations, and the registry that
// keeps replies away from destroyed request objects.
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/percent_encoding.h"
#include "http_stack/httpstack.h"
#include "http_stack/lohttpinner.h"
#include "httplib/loTextConv.h"
#include "lohttp/lohttp_internal.h"
#include "nex/nexclock.h"

namespace lohttp {

namespace {

// Tickets carry the top bit, so they never equal a pointer of user space that
// another caller of the stack's global callback might pass as its context.
constexpr uint64_t kTicketTag = 1ull << 63;

std::string CutText(const char* text, size_t max) {
  if (text == nullptr) return std::string();
  const size_t len = strlen(text);
  return std::string(text, Utf8CutLength(text, len, max));
}

std::string ParamText(const std::vector<TLoHttpParam>& params) {
  std::string out;
  for (const auto& p : params) {
    if (p.name.empty()) continue;
    std::string name = p.name;
    std::string value = p.value;
    if (p.flags & emLoHttpParam_GbkName) name = StrGbkToUtf8(name.c_str());
    if (p.flags & emLoHttpParam_EncodeName) name = foundation::percentEncode(name, kUrlKeptMarks);
    if (p.flags & emLoHttpParam_GbkValue) value = StrGbkToUtf8(value.c_str());
    if (p.flags & emLoHttpParam_EncodeValue) value = foundation::percentEncode(value, kUrlKeptMarks);
    if (name.empty()) continue;
    if (!out.empty()) out += "&";
    out += name;
    if (!value.empty()) {
      out += "=";
      out += value;
    }
  }
  return out;
}

TLoHttpResponse* MakeResponse(int64_t status, const char* body, uint64_t bodyLen,
                              const char* headers, uint64_t headersLen) {
  if (body == nullptr) bodyLen = 0;
  if (headers == nullptr) headersLen = 0;
  auto* r = static_cast<TLoHttpResponse*>(calloc(1, sizeof(TLoHttpResponse)));
  if (r == nullptr) return nullptr;
  r->headers = static_cast<char*>(malloc(headersLen + 1));
  r->body = static_cast<char*>(malloc(bodyLen + 1));
  if (r->headers == nullptr || r->body == nullptr) {
    loHttpResponseFree(r);
    return nullptr;
  }
  if (headersLen > 0) memcpy(r->headers, headers, headersLen);
  if (bodyLen > 0) memcpy(r->body, body, bodyLen);
  r->headers[headersLen] = '\0';
  r->body[bodyLen] = '\0';
  r->headersLen = headersLen;
  r->bodyLen = bodyLen;
  r->status = status;
  return r;
}

void CopyInfoUrl(TLoHttpInfo* info, const std::string& url) {
  const size_t n = url.size() < sizeof(info->url) - 1 ? url.size() : sizeof(info->url) - 1;
  memcpy(info->url, url.data(), n);
  info->url[n] = '\0';
}

}  // namespace

// ---- registry -------------------------------------------------------------------------

CRequestRegistry& CRequestRegistry::Get() {
  // Never destroyed: replies may still arrive while the process exits.
  static CRequestRegistry* r = new CRequestRegistry;
  return *r;
}

uint64_t CRequestRegistry::NewTicket(CloHttpRequest* request) {
  std::lock_guard<std::mutex> g(m_mutex);
  const uint64_t t = kTicketTag | m_qwNext++;
  m_tickets[t] = request;
  request->m_lstTickets.push_back(t);
  return t;
}

void CRequestRegistry::DropTicket(uint64_t ticket) {
  std::lock_guard<std::mutex> g(m_mutex);
  auto it = m_tickets.find(ticket);
  if (it == m_tickets.end()) return;
  auto& own = it->second->m_lstTickets;
  for (size_t i = 0; i < own.size(); ++i) {
    if (own[i] == ticket) {
      own.erase(own.begin() + static_cast<long>(i));
      break;
    }
  }
  m_tickets.erase(it);
}

CloHttpRequest* CRequestRegistry::EnterTicket(uint64_t ticket) {
  std::lock_guard<std::mutex> g(m_mutex);
  auto it = m_tickets.find(ticket);
  if (it == m_tickets.end()) return nullptr;
  CloHttpRequest* r = it->second;
  m_tickets.erase(it);
  for (size_t i = 0; i < r->m_lstTickets.size(); ++i) {
    if (r->m_lstTickets[i] == ticket) {
      r->m_lstTickets.erase(r->m_lstTickets.begin() + static_cast<long>(i));
      break;
    }
  }
  if (r->m_bDead) return nullptr;
  r->m_lstBusy.push_back(std::this_thread::get_id());
  return r;
}

void CRequestRegistry::Enter(CloHttpRequest* request) {
  std::lock_guard<std::mutex> g(m_mutex);
  request->m_lstBusy.push_back(std::this_thread::get_id());
}

void CRequestRegistry::Leave(CloHttpRequest* request) {
  bool free = false;
  {
    std::lock_guard<std::mutex> g(m_mutex);
    auto& busy = request->m_lstBusy;
    const auto me = std::this_thread::get_id();
    for (size_t i = busy.size(); i-- > 0;) {
      if (busy[i] == me) {
        busy.erase(busy.begin() + static_cast<long>(i));
        break;
      }
    }
    free = request->m_bDead && busy.empty();
    m_cv.notify_all();
  }
  if (free) delete request;
}

bool CRequestRegistry::IsDead(CloHttpRequest* request) {
  std::lock_guard<std::mutex> g(m_mutex);
  return request->m_bDead;
}

void CRequestRegistry::Destroy(CloHttpRequest* request) {
  bool defer = false;
  {
    std::unique_lock<std::mutex> g(m_mutex);
    for (uint64_t t : request->m_lstTickets) m_tickets.erase(t);
    request->m_lstTickets.clear();
    const auto me = std::this_thread::get_id();
    // another thread inside a callback of this request finishes it first
    m_cv.wait(g, [&] {
      for (const auto& id : request->m_lstBusy)
        if (id != me) return false;
      return true;
    });
    request->m_bDead = true;
    defer = !request->m_lstBusy.empty();
  }
  request->m_pAssoc->Detach();
  if (!defer) delete request;
}

// ---- association ----------------------------------------------------------------------

CloHttpAssoc::CloHttpAssoc(TLoHttpHandle* handle) : m_cCurl(this), m_pHandle(handle) {}

CloHttpAssoc::~CloHttpAssoc() {
  Detach();
  loHttpResponseFree(m_pResponse);
}

void CloHttpAssoc::Detach() {
  m_cCurl.Detach();
  m_lstParams.clear();
  m_lstHeaders.clear();
  TLoHttpUploadDesc upload = m_tUpload;
  m_tUpload = TLoHttpUploadDesc{nullptr, nullptr, nullptr};
  if (upload.release != nullptr && upload.descriptor != nullptr) upload.release(upload.descriptor);
  TLoHttpHandle* h = m_pHandle;
  m_pHandle = nullptr;
  if (h != nullptr && h->releaseCb != nullptr) h->releaseCb(h->userData);
}

void CloHttpAssoc::OnTaskState(int32_t state) {
  TLoHttpHandle* h = m_pHandle;
  if (h == nullptr || h->stateCb == nullptr) return;
  TLoHttpInfo info;
  int32_t result;
  {
    std::lock_guard<std::mutex> g(m_mutex);
    info = m_tInfo;
    result = m_nResult;
  }
  h->stateCb(state, result, &info, h->userData);
}

int32_t CloHttpAssoc::OnTaskProgress(int64_t done, int64_t total) {
  TLoHttpHandle* h = m_pHandle;
  if (h == nullptr || h->progressCb == nullptr) return -1;
  return h->progressCb(done, total, h->userData);
}

int32_t CloHttpAssoc::OnTaskData(const char* data, uint64_t count) {
  TLoHttpHandle* h = m_pHandle;
  if (h == nullptr || h->dataCb == nullptr) return -1;
  return h->dataCb(data, count, h->userData);
}

void CloHttpAssoc::SetTaskResult(int32_t code) {
  std::lock_guard<std::mutex> g(m_mutex);
  m_nResult = code;
}

void CloHttpAssoc::SetTaskInfo(const TLoHttpInfo* info) {
  if (info == nullptr) return;
  std::lock_guard<std::mutex> g(m_mutex);
  m_tInfo = *info;
}

void CloHttpAssoc::SetHandedTime(int64_t t) {
  std::lock_guard<std::mutex> g(m_mutex);
  m_tInfo.handedTime = t;
}

void CloHttpAssoc::OnResponse(TLoHttpResponse* response) {
  TLoHttpHandle* h = m_pHandle;
  if (h != nullptr && h->responseCb != nullptr) h->responseCb(response, h->userData);
}

void CloHttpAssoc::StoreResponse(TLoHttpResponse* response) {
  TLoHttpResponse* old;
  {
    std::lock_guard<std::mutex> g(m_mutex);
    old = m_pResponse;
    m_pResponse = response;
  }
  loHttpResponseFree(old);
}

TLoHttpResponse* CloHttpAssoc::Response() {
  std::lock_guard<std::mutex> g(m_mutex);
  return m_pResponse;
}

TLoHttpResponse* CloHttpAssoc::TakeResponse() {
  std::lock_guard<std::mutex> g(m_mutex);
  TLoHttpResponse* r = m_pResponse;
  m_pResponse = nullptr;
  return r;
}

void CloHttpAssoc::SetUpload(const TLoHttpUploadDesc& upload) {
  TLoHttpUploadDesc old = m_tUpload;
  m_tUpload = upload;
  if (old.release != nullptr && old.descriptor != nullptr && old.descriptor != upload.descriptor)
    old.release(old.descriptor);
}

void CloHttpAssoc::ResetProxy() { m_proxy = TLoHttpProxyCopy(); }

// ---- request object -----------------------------------------------------------------

CloHttpRequest::CloHttpRequest(TLoHttpHandle* handle) : m_pAssoc(new CloHttpAssoc(handle)) {}

CloHttpRequest::~CloHttpRequest() = default;

int CloHttpRequest::PerformAgain() { return Perform(m_pAssoc->m_nKind, m_nNotify.load() != 0); }

int CloHttpRequest::Perform(int32_t kind, bool notify) {
  CRequestRegistry& registry = CRequestRegistry::Get();
  registry.Enter(this);
  struct TLeave {
    CRequestRegistry& r;
    CloHttpRequest* q;
    ~TLeave() { r.Leave(q); }
  } leave{registry, this};

  CloHttpAssoc& a = *m_pAssoc;
  if (a.m_strUrl.empty() || kind < 0 || kind > 5) return -1;
  if (kind > 1) {
    const size_t q = a.m_strUrl.find('?');
    if (q != std::string::npos) {
      const std::string query = a.m_strUrl.substr(q + 1);
      a.m_strUrl.resize(q);
      size_t pos = 0;
      while (pos <= query.size()) {
        size_t amp = query.find('&', pos);
        if (amp == std::string::npos) amp = query.size();
        const std::string item = query.substr(pos, amp - pos);
        if (!item.empty()) {
          const size_t eq = item.find('=');
          // an item without "=" travels as it came
          if (eq == std::string::npos)
            a.m_lstParams.push_back(TLoHttpParam{item, std::string(), false, 0});
          else
            a.m_lstParams.push_back(
                TLoHttpParam{item.substr(0, eq), item.substr(eq + 1), true, 0});
        }
        pos = amp + 1;
      }
    }
  }
  a.StoreResponse(nullptr);
  a.SetTaskResult(0);

  TLoHttpRequestData data;
  const std::string params = ParamText(a.m_lstParams);
  if (kind <= 1) {
    data.url = a.m_strUrl;
    if (!params.empty()) {
      const char last = data.url.back();
      if (data.url.find('?') == std::string::npos)
        data.url += "?";
      else if (last != '?' && last != '&')
        data.url += "&";
      data.url += params;
    }
    if (data.url.size() > kLoHttpMaxUrl) {
      SdkLogPrintf("perform refused: url too long %s \n", HttpUrlForLog(data.url).c_str());
      return -1;
    }
    if (kind == 1 && !a.m_strUpload1.empty() && !a.m_strUpload2.empty()) {
      data.upload1 = a.m_strUpload1;
      data.upload2 = a.m_strUpload2;
      data.bothUploads = 1;
      data.noUploads = 0;
    }
  } else {
    data.url = a.m_strUrl;
    if (a.m_cBody.Size() > 0)
      data.body.assign(reinterpret_cast<const char*>(a.m_cBody.Unread()), a.m_cBody.Size());
    else
      data.body = params;
    data.upload = a.m_tUpload;
    if (kind == 3 && a.m_tUpload.descriptor == nullptr) {
      SdkLogPrintf("perform refused: multipart without upload form \n");
      return -1;
    }
  }
  for (const auto& h : a.m_lstHeaders) data.headerLines += h.first + ": " + h.second + "\r\n";
  if (data.headerLines.size() > kLoHttpMaxHeaderLines) {
    SdkLogPrintf("perform refused: header lines too long \n");
    return -1;
  }
  if (a.m_proxy.type == 1 || a.m_proxy.type == 3) a.m_cCurl.SetProxy(a.m_proxy);

  TLoHttpInfo info{};
  CopyInfoUrl(&info, HttpUrlForLog(data.url));  // queries carry tokens; the record may be logged
  info.startTime = nex::WallSeconds();
  info.handedTime = info.startTime;
  a.SetTaskInfo(&info);

  static const int32_t kTransferKind[6] = {0, 1, 2, 3, 5, 6};
  m_nNotify.store(notify ? 1 : 0);
  const uint64_t ticket = registry.NewTicket(this);
  a.m_cCurl.SetContext(reinterpret_cast<void*>(ticket));
  if (a.m_cCurl.SetRequest(kTransferKind[kind], data) != 0 || a.m_cCurl.Start() != 0) {
    registry.DropTicket(ticket);
    m_nNotify.store(0);
    return -1;
  }
  // kinds without transfer never get a reply
  if (kind == 1 || kind > 3) registry.DropTicket(ticket);
  a.SetHandedTime(nex::WallSeconds());
  return 0;
}

void CloHttpRequest::OnReply(int64_t status, const char* body, uint64_t bodyLen,
                             const char* headers, uint64_t headersLen) {
  TLoHttpResponse* response = MakeResponse(status, body, bodyLen, headers, headersLen);
  if (response == nullptr) {
    SdkLogPrintf("reply dropped: out of memory \n");
    return;
  }
  m_pAssoc->StoreResponse(response);
  m_pAssoc->OnResponse(response);
  if (CRequestRegistry::Get().IsDead(this)) return;
  if (m_nNotify.load() != 0) m_pAssoc->OnTaskState(4);
}

}  // namespace lohttp

// ---- the C interface ----------------------------------------------------------------------

using lohttp::CloHttpRequest;
using lohttp::CRequestRegistry;

namespace {

struct THandleEntry {
  CloHttpRequest* r;
  THandleEntry(CloHttpRequest* request) : r(request) { CRequestRegistry::Get().Enter(r); }
  ~THandleEntry() { CRequestRegistry::Get().Leave(r); }
  THandleEntry(const THandleEntry&) = delete;
  THandleEntry& operator=(const THandleEntry&) = delete;
};

// Handles being destroyed; a second destroy from a callback of the first is
// ignored.
thread_local std::vector<TLoHttpHandle*> t_destroying;

}  // namespace

TLoHttpHandle* loHttpHandleCreate() {
  auto* h = new (std::nothrow) TLoHttpHandle();
  if (h == nullptr) return nullptr;
  h->request = new (std::nothrow) CloHttpRequest(h);
  if (h->request == nullptr) {
    delete h;
    return nullptr;
  }
  return h;
}

int loHttpHandleSetOpt(TLoHttpHandle* handle, int option, ...) {
  if (handle == nullptr || option <= 0 || option > 18) return -1;
  va_list ap;
  va_start(ap, option);
  int result = 0;
  if (option <= 7) {
    switch (option) {
      case 1: handle->dataCb = va_arg(ap, loHttpDataCallback); break;
      case 2: handle->progressCb = va_arg(ap, loHttpProgressCallback); break;
      case 3: handle->stateCb = va_arg(ap, loHttpStateCallback); break;
      case 4: handle->responseCb = va_arg(ap, loHttpResponseCallback); break;
      case 5: handle->releaseCb = va_arg(ap, loHttpReleaseCallback); break;
      case 6: handle->userData = va_arg(ap, void*); break;
      default: handle->kind = va_arg(ap, int); break;
    }
    va_end(ap);
    return 0;
  }
  if (handle->request == nullptr) {
    va_end(ap);
    return -1;
  }
  lohttp::CloHttpAssoc& a = *handle->request->m_pAssoc;
  switch (option) {
    case 8: {
      const char* name = va_arg(ap, const char*);
      const char* value = va_arg(ap, const char*);
      const int flags = va_arg(ap, int);
      if (name != nullptr && *name != '\0')
        a.m_lstParams.push_back(lohttp::TLoHttpParam{name, value != nullptr ? value : "",
                                                     value != nullptr, flags});
      break;
    }
    case 9: a.m_lstParams.clear(); break;
    case 10: {
      const char* n = va_arg(ap, const char*);
      const char* v = va_arg(ap, const char*);
      const std::string name = n != nullptr ? n : "";
      const std::string value = v != nullptr ? v : "";
      // a line break would smuggle a header line of its own
      if (name.find_first_of("\r\n") != std::string::npos ||
          value.find_first_of("\r\n") != std::string::npos) {
        SdkLogPrintf("header refused: line break in its name or value \n");
        result = -1;
        break;
      }
      a.m_lstHeaders.emplace_back(name, value);
      break;
    }
    case 11: a.m_lstHeaders.clear(); break;
    case 12: {
      const void* data = va_arg(ap, const void*);
      const int length = va_arg(ap, int);
      if (data != nullptr && length > 0 && !a.m_cBody.Append(data, static_cast<uint64_t>(length)))
        result = -1;
      break;
    }
    case 13: a.m_cBody.Clear(); break;
    case 14: {
      const char* t1 = va_arg(ap, const char*);
      const char* t2 = va_arg(ap, const char*);
      if (t1 != nullptr) a.m_strUpload1 = lohttp::CutText(t1, 255);
      if (t2 != nullptr) a.m_strUpload2 = lohttp::CutText(t2, 255);
      break;
    }
    case 15: {
      a.m_proxy.type = va_arg(ap, int);
      const char* host = va_arg(ap, const char*);
      a.m_proxy.host = lohttp::CutText(host, 255);
      a.m_proxy.port = static_cast<uint16_t>(va_arg(ap, int));
      break;
    }
    case 16: {
      const char* user = va_arg(ap, const char*);
      const char* password = va_arg(ap, const char*);
      if (user != nullptr) a.m_proxy.username = lohttp::CutText(user, 255);
      if (password != nullptr) a.m_proxy.password = lohttp::CutText(password, 127);
      break;
    }
    case 17: a.m_cCurl.SetAgent(va_arg(ap, const char*)); break;
    default: {
      const TLoHttpUploadDesc* d = va_arg(ap, const TLoHttpUploadDesc*);
      a.SetUpload(d != nullptr ? *d : TLoHttpUploadDesc{nullptr, nullptr, nullptr});
      break;
    }
  }
  va_end(ap);
  return result;
}

int loHttpHandleSetUrl(TLoHttpHandle* handle, const char* url) {
  if (handle == nullptr || handle->request == nullptr) return -1;
  std::string& dst = handle->request->m_pAssoc->m_strUrl;
  const size_t len = url != nullptr ? strlen(url) : 0;
  if (len > lohttp::kLoHttpMaxUrl) {
    // a cut URL would address something else
    SdkLogPrintf("url refused: longer than %u characters \n",
                 static_cast<unsigned>(lohttp::kLoHttpMaxUrl));
    dst.clear();
    return -1;
  }
  dst.assign(url != nullptr ? url : "", len);
  return 0;
}

int loHttpHandlePerform(TLoHttpHandle* handle) {
  if (handle == nullptr || handle->request == nullptr) return -1;
  // the handle may be destroyed by a state callback: nothing of it is read after
  return handle->request->Perform(handle->kind, false);
}

int loHttpHandlePerformNotify(TLoHttpHandle* handle, void* ignored) {
  if (handle == nullptr) return -1;
  if (handle->request == nullptr || handle->request->m_pAssoc->m_strUrl.empty()) return 0;
  handle->request->m_pAssoc->m_nKind = handle->kind;
  handle->request->Perform(handle->kind, true);
  return 0;
}

void loHttpHandleIdle(TLoHttpHandle* handle) {}

int loHttpHandleStop(TLoHttpHandle* handle, int timeoutMs) {
  if (handle == nullptr || handle->request == nullptr) return -1;
  THandleEntry entry(handle->request);
  handle->request->m_pAssoc->m_cCurl.Stop();
  return 0;
}

void loHttpHandleDestroy(TLoHttpHandle* handle) {
  if (handle == nullptr) return;
  for (TLoHttpHandle* h : t_destroying)
    if (h == handle) return;
  t_destroying.push_back(handle);
  if (CloHttpRequest* r = handle->request) {
    {
      THandleEntry entry(r);
      r->m_pAssoc->m_cCurl.Stop();
    }
    CRequestRegistry::Get().Destroy(r);
    handle->request = nullptr;
  }
  for (size_t i = 0; i < t_destroying.size(); ++i) {
    if (t_destroying[i] == handle) {
      t_destroying.erase(t_destroying.begin() + static_cast<long>(i));
      break;
    }
  }
  delete handle;
}

TLoHttpResponse* loHttpHandleResponse(TLoHttpHandle* handle) {
  if (handle == nullptr || handle->request == nullptr) return nullptr;
  return handle->request->m_pAssoc->Response();
}

TLoHttpResponse* loHttpHandleTakeResponse(TLoHttpHandle* handle) {
  if (handle == nullptr || handle->request == nullptr) return nullptr;
  return handle->request->m_pAssoc->TakeResponse();
}
