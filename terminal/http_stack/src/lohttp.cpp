// The request API: one call per request, parameters, settings.
#include "http_stack/lohttp.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "foundation/percent_encoding.h"
#include "http_stack/httpstack.h"
#include "http_stack/sslAdapter.h"
#include "lohttp_internal.h"

using lohttp::CHttpRequest;

namespace {

std::atomic<loHttpHeaderHook> g_headerHook{nullptr};

std::string Field(const char* f, size_t size) { return std::string(f, strnlen(f, size)); }

bool HasCrLf(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

bool UrlIsClean(const char* url) {
  if (url == nullptr || url[0] == '\0') return false;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(url); *p; ++p)
    if (*p <= 0x20 || *p == 0x7f) return false;
  return true;
}

// What a parameter keeps besides letters, digits and "-._~"; "&" only in names.
constexpr char kParamNameKept[] = "!'()*=?&";
constexpr char kParamValueKept[] = "!'()*=?";

}  // namespace

namespace lohttp {

namespace {

std::string Quoted(const std::string& v) {
  std::string out = "\"";
  for (const char c : v) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

// algorithm, qop, opaque and nc go bare: the servers read them so, and with
// SHA-256 a quoted opaque would open A1 with the quotes. A reader takes a
// bare value up to the next blank or comma, so a server's value holding
// one (or a quote, or opening with "=", which runs into the name) could
// end early and add parameters of its own: only such a value is quoted, and
// an empty one, which bare would read as no value at all.
bool ReadsAsOneValue(const std::string& v) {
  if (v.empty() || v[0] == '=') return false;
  for (const unsigned char c : v)
    if (c <= 0x20 || c == 0x7f || c == ',' || c == '"') return false;
  return true;
}

std::string Bare(const std::string& v) { return ReadsAsOneValue(v) ? v : Quoted(v); }

}  // namespace

std::string BuildDigestAuthorization(const TLoHttpDigest& d) {
  auto f = [](const char* field, size_t size) { return Field(field, size); };
  return f(d.scheme, sizeof(d.scheme)) + " username=" + Quoted(f(d.username, sizeof(d.username))) +
         ", realm=" + Quoted(f(d.realm, sizeof(d.realm))) +
         ", nonce=" + Quoted(f(d.nonce, sizeof(d.nonce))) +
         ", uri=" + Quoted(f(d.uri, sizeof(d.uri))) +
         ", cnonce=" + Quoted(f(d.cnonce, sizeof(d.cnonce))) +
         ", algorithm=" + Bare(f(d.algorithm, sizeof(d.algorithm))) +
         ", qop=" + Bare(f(d.qop, sizeof(d.qop))) + ", opaque=" + Bare(f(d.opaque, sizeof(d.opaque))) +
         ", nc=" + Bare(f(d.nc, sizeof(d.nc))) +
         ", response=" + Quoted(f(d.response, sizeof(d.response)));
}

std::string BuildCookieText(const std::string& url, const TLoHttpCookieEntry* cookies,
                            uint64_t count) {
  std::string host, path;
  ParseUrl(url, &host, nullptr, &path, nullptr, nullptr);
  size_t q = path.find('?');
  if (q != std::string::npos) path.erase(q);
  size_t second = path.find('/', 1);
  std::string key = second == std::string::npos ? path : path.substr(0, second);
  std::string text;
  int added = 0;
  for (uint64_t e = 0; cookies != nullptr && e < count && added < 4; ++e) {
    const TLoHttpCookieEntry& c = cookies[e];
    std::string ep = Field(c.path, sizeof(c.path));
    std::string eh = Field(c.host, sizeof(c.host));
    if (ep.empty()) continue;
    if (!eh.empty() && loStrCaseCmp(eh.c_str(), host.c_str()) != 0) continue;
    if (loStrCaseCmp(ep.c_str(), key.c_str()) != 0 && ep != "/") continue;
    for (const auto& slot : c.cookies) {
      if (added >= 4) break;
      std::string n = Field(slot.name, sizeof(slot.name));
      std::string v = Field(slot.value, sizeof(slot.value));
      if (n.empty() || HasCrLf(n) || HasCrLf(v)) continue;
      text += n + "=" + v + ";";
      ++added;
    }
  }
  return text;
}

}  // namespace lohttp

TLoHttpSettings& loHttpSettings() {
  static TLoHttpSettings* s = [] {
    auto* p = new TLoHttpSettings;  // never freed: callbacks may run at exit
    memset(&p->proxy, 0, sizeof(p->proxy));
    snprintf(p->buildTime, sizeof(p->buildTime), "%s %s", __DATE__, __TIME__);
    return p;
  }();
  return *s;
}

void loHttpSetProxy(const TLoHttpProxy* proxy) {
  TLoHttpSettings& s = loHttpSettings();
  std::lock_guard<std::recursive_mutex> g(s.mutex);
  if (proxy == nullptr) {
    memset(&s.proxy, 0, sizeof(s.proxy));
    return;
  }
  s.proxy = *proxy;
  s.proxy.host[sizeof(s.proxy.host) - 1] = '\0';
  s.proxy.username[sizeof(s.proxy.username) - 1] = '\0';
  s.proxy.password[sizeof(s.proxy.password) - 1] = '\0';
}

void loHttpGetProxy(TLoHttpProxy* out) {
  if (out == nullptr) return;
  TLoHttpSettings& s = loHttpSettings();
  std::lock_guard<std::recursive_mutex> g(s.mutex);
  *out = s.proxy;
}

void loHttpInit() { lohttp::HttpStackInit(nullptr); }

int loHttpRequest(const char* url, const char* params, int isPost,
                  loHttpCompletionCallback callback, void* context,
                  const TLoHttpCookieEntry* cookies, uint64_t cookieCount,
                  const TLoHttpDigest* digest) {
  if (url == nullptr || isPost < 0 || isPost > 1 || callback == nullptr) return -1;
  if (!UrlIsClean(url)) return -1;
  const std::string p = params != nullptr ? params : "";
  CHttpRequest req(std::string(), lohttp::HTTP_METHOD_GET, std::string(), 0, callback);
  if (isPost == 1) {
    req.eMethod = lohttp::HTTP_METHOD_POST;
    req.m_strUrl = url;
    req.m_strBody = p;
  } else {
    req.m_strUrl = p.empty() ? std::string(url) : std::string(url) + "?" + p;
    if (!UrlIsClean(req.m_strUrl.c_str())) return -1;
  }

  if (digest != nullptr) {
    std::string v = lohttp::BuildDigestAuthorization(*digest);
    if (HasCrLf(v)) return -1;
    req.SetHeader("Authorization", v);
  }
  req.SetHeader("User-Agent", "Stellon SDK/1.0");
  req.SetHeader("Accept", "*/*");
  req.SetHeader("Content-Type", "application/x-www-form-urlencoded");

  TLoHttpProxy proxy;
  loHttpGetProxy(&proxy);
  if (proxy.type == 1) {
    req.m_nProxyMode = lohttp::HTTP_PROXY_SOCKS5;
    req.m_strProxyHost = Field(proxy.host, sizeof(proxy.host));
    req.m_wProxyPort = proxy.port;
    req.m_strProxyUser = Field(proxy.username, sizeof(proxy.username));
    req.m_strProxyPassword = Field(proxy.password, sizeof(proxy.password));
  }
  memset(&proxy, 0, sizeof(proxy));

  if (cookies != nullptr)
    req.AppendHeader("Cookie", lohttp::BuildCookieText(req.m_strUrl, cookies, cookieCount));
  if (!lohttp::HttpStackIsInit()) loHttpInit();
  lohttp::AddRequest(lohttp::HttpStackGetManager(), std::move(req), context);
  return 0;
}

int loHttpAppendParam(char* buffer, uint64_t capacity, const char* name, const char* value) {
  if (buffer == nullptr || name == nullptr || value == nullptr || capacity == 0) return -1;
  uint64_t len = strnlen(buffer, static_cast<size_t>(capacity));
  if (len >= capacity) return -1;  // not terminated within its capacity
  const std::string pair = std::string(len != 0 ? "&" : "") +
                           foundation::percentEncode(name, kParamNameKept) + "=" +
                           foundation::percentEncode(value, kParamValueKept);
  // Whole characters and escapes as long as they fit, one byte left for the NUL.
  char* out = buffer + len;
  const uint64_t room = capacity - len;
  uint64_t written = 0;
  while (written < pair.size()) {
    const uint64_t unit = pair[written] == '%' ? 3 : 1;
    if (written + unit >= room) return -1;
    memcpy(out + written, pair.data() + written, unit);
    written += unit;
  }
  out[written] = '\0';
  return 0;
}

int loHttpAppendParamInt(char* buffer, uint64_t capacity, const char* name, int32_t value) {
  char text[16];
  snprintf(text, sizeof(text), "%d", value);
  return loHttpAppendParam(buffer, capacity, name, text);
}

void loHttpCloseAll() {
  std::lock_guard<HttpStackMutex> g(HttpStackLock());
  lohttp::CHttpTransferManager* m = lohttp::HttpStackFindManager();
  if (m != nullptr) m->CloseAll();
}

int loHttpCancel(void* context) {
  std::lock_guard<HttpStackMutex> g(HttpStackLock());
  lohttp::CHttpTransferManager* m = lohttp::HttpStackFindManager();
  return m != nullptr ? m->Cancel(context) : 0;
}

ELoHttpEnd loHttpEndCause() {
  const lohttp::CHttpTransaction* t = lohttp::HttpStackEndingTransaction();
  return t != nullptr ? static_cast<ELoHttpEnd>(t->m_nEnd) : kLoHttpEndReply;
}

const char* loHttpEndText() {
  const lohttp::CHttpTransaction* t = lohttp::HttpStackEndingTransaction();
  return t != nullptr ? t->m_sEndText.c_str() : "";
}

const char* loHttpEndName(int32_t cause) {
  switch (cause) {
    case kLoHttpEndReply: return "a reply came";
    case kLoHttpEndNoConnection: return "no connection to the server";
    case kLoHttpEndCertUntrusted: return "the server's certificate is not trusted";
    case kLoHttpEndCertWrongHost: return "the server's certificate is for another host";
    case kLoHttpEndTls: return "the secure connection failed";
    case kLoHttpEndClosed: return "the connection ended before the reply was complete";
    case kLoHttpEndIdle: return "no reply within the idle time-out";
    case kLoHttpEndCancelled: return "cancelled";
    case kLoHttpEndRefused: return "the request was not sent";
    case kLoHttpEndBadReply: return "the reply could not be read";
    default: return "unknown";
  }
}

const char* loHttpGetVersion() { return "1.0.0.2"; }

const char* loHttpGetBuildTime() { return loHttpSettings().buildTime; }

void loHttpDumpState() {
  TLoHttpProxy proxy;
  loHttpGetProxy(&proxy);
  SdkLogPrintf("proxy type = %d, proxy host = %s, proxy port = %d, user name = %s", proxy.type,
               Field(proxy.host, sizeof(proxy.host)).c_str(), proxy.port,
               Field(proxy.username, sizeof(proxy.username)).c_str());
  memset(&proxy, 0, sizeof(proxy));
  std::lock_guard<HttpStackMutex> g(HttpStackLock());
  lohttp::CHttpTransferManager* m = lohttp::HttpStackFindManager();
  if (m != nullptr) m->DumpDebugInfo();
}

void loHttpSetHeaderHook(loHttpHeaderHook hook) {
  g_headerHook.store(hook, std::memory_order_release);
}

loHttpHeaderHook loHttpGetHeaderHook() { return g_headerHook.load(std::memory_order_acquire); }

void loHttpSetCaFile(const char* path) { lmn_base::SslSetTrustCaFile(path); }
