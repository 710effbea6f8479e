#include "lookup/screen_lookup.h"

#include <openssl/rand.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "foundation/percent_encoding.h"
#include "http_stack/httpstack.h"
#include "http_stack/lohttp.h"

namespace {

constexpr char kScheme[] = "https";
constexpr char kTokenPath[] = "/api/v1/system/digest_token";
constexpr char kDevicePath[] = "/api/v1/esb/devices/screen_codes/";

std::atomic<ThrowScreenResultCallbackFn> g_callback{nullptr};
std::atomic<int> g_digestRetryFlag{0};

std::mutex g_settingsMu;
LookupSettings& Settings() {
  static LookupSettings settings;
  return settings;
}

// The requests read the store only while they are queued; one lookup at a time.
TLoHttpCookieEntry g_cookies[1];

void Deliver(int kind, const char* data, int length) {
  if (ThrowScreenResultCallbackFn cb = g_callback.load()) cb(kind, data, length);
}

void Print(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Print(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vprintf(fmt, ap);
  va_end(ap);
  std::fflush(stdout);
}

// 0.0.0.0 reaches this machine, and an empty host is no server at all.
bool UsableHost(const char* host) {
  return host != nullptr && *host != '\0' && std::strcmp(host, "0.0.0.0") != 0;
}

// "%s://%s:%d<path>" into a buffer of kLookupTextMax; false when it does not fit.
bool BuildUrl(char (&url)[kLookupTextMax], const char* host, int port, const char* path,
              const std::string& tail = std::string()) {
  const int n = std::snprintf(url, sizeof(url), "%s://%s:%d%s%s", kScheme, host, port, path,
                              tail.c_str());
  return n > 0 && static_cast<size_t>(n) < sizeof(url);
}

bool ConsumerParams(char (&params)[kLookupTextMax]) {
  params[0] = '\0';
  const std::string key = GetLookupSettings().consumerKey;
  return loHttpAppendParam(params, sizeof(params), "oauth_consumer_key", key.c_str()) == 0;
}

void SendTokenRequest(const char* host, int port, const TLoHttpDigest* digest) {
  char url[kLookupTextMax];
  char params[kLookupTextMax];
  if (!UsableHost(host) || !BuildUrl(url, host, port, kTokenPath) || !ConsumerParams(params)) {
    Print("[GetDigetstTokenCmd] request refused: no usable host or the text does not fit\n");
    if (digest != nullptr) g_digestRetryFlag.store(0);
    Deliver(kLookupTokenError, nullptr, 0);
    return;
  }
  if (digest == nullptr) Print("[GetDigetstTokenCmd] achAddr:%s, achURI:oauth_consumer_key=\n", url);
  if (loHttpRequest(url, params, 1, &CallBack_ThrowScreen, nullptr, g_cookies, 1, digest) != 0) {
    Print("[GetDigetstTokenCmd] request refused by the HTTP client\n");
    if (digest != nullptr) g_digestRetryFlag.store(0);
    Deliver(kLookupTokenError, nullptr, 0);
  }
}

}  // namespace

void SetThrowScreenResultCallback(ThrowScreenResultCallbackFn callback) { g_callback.store(callback); }

LookupSettings GetLookupSettings() {
  std::lock_guard<std::mutex> lock(g_settingsMu);
  return Settings();
}

void SetLookupSettings(const LookupSettings& settings) {
  std::lock_guard<std::mutex> lock(g_settingsMu);
  Settings() = settings;
}

bool IsUsableScreenCode(const std::string& code) {
  return !code.empty() && code.size() <= kScreenCodeMax && code != "." && code != "..";
}

void GetDigetstTokenCmd(const char* host, int port) { SendTokenRequest(host, port, nullptr); }

void CalcDigestTokenRsp(const char* host, int port, TLoHttpDigest* digest, int nonceCount) {
  char params[kLookupTextMax];
  if (digest == nullptr || !ConsumerParams(params)) {
    Deliver(kLookupTokenError, nullptr, 0);
    return;
  }
  const LookupSettings settings = GetLookupSettings();
  std::snprintf(digest->uri, sizeof(digest->uri), "%s?%s", kTokenPath, params);
  std::snprintf(digest->scheme, sizeof(digest->scheme), "%s", "Digest");
  unsigned char raw[16];
  if (RAND_bytes(raw, sizeof(raw)) != 1) {
    Print("CalcDigestTokenRsp no random bytes\n");
    Deliver(kLookupTokenError, nullptr, 0);
    return;
  }
  std::memset(digest->cnonce, 0, sizeof(digest->cnonce));
  std::memcpy(digest->cnonce, raw, sizeof(raw));
  std::snprintf(digest->username, sizeof(digest->username), "%s", settings.consumerKey.c_str());
  // The platform's digest servers key on the opaque: the user name over the
  // start of the server's value. A value shorter than the name becomes the
  // name alone, so the text keeps its terminator.
  const std::string user(digest->username);
  const size_t had = strnlen(digest->opaque, sizeof(digest->opaque));
  if (had <= user.size()) {
    std::snprintf(digest->opaque, sizeof(digest->opaque), "%s", user.c_str());
  } else {
    std::memcpy(digest->opaque, user.data(), user.size());
  }
  lohttp::CHttpTransfer::GenerateResponse(digest, settings.digestPassword.c_str(), "POST",
                                          nonceCount, 0);
  g_digestRetryFlag.store(1);
  SendTokenRequest(host, port, digest);
  Print("CalcDigestTokenRsp ...\n");
}

void CRestService::GetDeviceIpByScreenCode(const char* host, int port, const char* token,
                                           const char* code) {
  char url[kLookupTextMax];
  char params[kLookupTextMax];
  params[0] = '\0';
  const std::string screenCode = code != nullptr ? code : "";
  if (!UsableHost(host) || token == nullptr || !IsUsableScreenCode(screenCode) ||
      !BuildUrl(url, host, port, kDevicePath, foundation::percentEncode(screenCode)) ||
      loHttpAppendParam(params, sizeof(params), "account_token", token) != 0) {
    Print("[CRestService::GetDeviceIpByScreenCode] request refused: no usable host, code or token\n");
    Deliver(kLookupTokenError, nullptr, 0);
    return;
  }
  if (loHttpRequest(url, params, 0, &CallBack_GetIpByScreenCode, nullptr, g_cookies, 1, nullptr) != 0) {
    Print("[CRestService::GetDeviceIpByScreenCode] request refused by the HTTP client\n");
    Deliver(kLookupTokenError, nullptr, 0);
    return;
  }
  Print("[CRestService::GetDeviceIpByScreenCode] achAddr:%s:%d, achURI:account_token=\n", host, port);
}

int CallBack_ThrowScreen(int result, int64_t status, const char* body, uint64_t bodyLen,
                         const char* headers, uint64_t headersLen, void* /*context*/) {
  Print("[CallBack_ThrowScreen]code=%d,dwHeaderLen=%d,dwDataLen=%d\n", static_cast<int>(status),
        static_cast<int>(headersLen), static_cast<int>(bodyLen));
  if (result == 0 && status == 200 && body != nullptr && bodyLen > 0) {
    // The body carries the account token: its length only.
    Print("[CallBack_ThrowScreen]jsonlen=%d, strlen=%d\n", static_cast<int>(bodyLen),
          static_cast<int>(strnlen(body, bodyLen)));
    // Settled before the caller hears the token, which may start the next
    // exchange at once.
    g_digestRetryFlag.store(0);
    Deliver(kLookupTokenRsp, body, static_cast<int>(bodyLen));
    return 0;
  }
  if (result == 0 && status == 401 && headers != nullptr && headersLen > 0) {
    Print("szHeader:%.*s\n", static_cast<int>(headersLen), headers);
    TLoHttpDigest digest;
    std::memset(&digest, 0, sizeof(digest));
    const int found = loHttpParseDigestChallenge(headers, headersLen + 1, "WWW-Authenticate: Digest",
                                                 &digest);
    if (g_digestRetryFlag.load() == 0) {
      if (found == 0) {
        Print("[CallBack_ThrowScreen]no Digest challenge\n");
        Deliver(kLookupTokenError, nullptr, 0);
        return 0;
      }
      Deliver(kLookupTokenDigest, reinterpret_cast<const char*>(&digest), kDigestStateSize);
      return 0;
    }
    g_digestRetryFlag.store(0);
    Deliver(kLookupTokenError, nullptr, 0);
    return 0;
  }
  Print("error\n");
  Deliver(kLookupTokenError, nullptr, 0);
  return 0;
}

int CallBack_GetIpByScreenCode(int result, int64_t status, const char* body, uint64_t bodyLen,
                               const char* /*headers*/, uint64_t headersLen, void* /*context*/) {
  Print("[CallBack_GetIpByScreenCode]code=%d,dwHeaderLen=%d\n", static_cast<int>(status),
        static_cast<int>(headersLen));
  if (result == 0 && status == 200 && body != nullptr && bodyLen > 0) {
    Print("[CallBack_GetIpByScreenCode]jsonlen=%d, json:%.*s\n", static_cast<int>(bodyLen),
          static_cast<int>(bodyLen), body);
    Deliver(kLookupDeviceIp, body, static_cast<int>(bodyLen));
    return 0;
  }
  // A failed lookup still ends the lookup, so the window can recover.
  Deliver(kLookupTokenError, nullptr, 0);
  return 0;
}

void LookupLogHook(const char* text) {
  if (text == nullptr) return;
  Print("pchbuf=%s\n", text);
}

int DigestRetryFlag() { return g_digestRetryFlag.load(); }
void ResetDigestRetryFlagForTest() { g_digestRetryFlag.store(0); }
