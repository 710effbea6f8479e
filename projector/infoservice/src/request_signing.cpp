#include "infoservice/request_signing.h"

#include <Poco/Crypto/DigestEngine.h>
#include <Poco/DigestEngine.h>
#include <Poco/HMACEngine.h>
#include <Poco/MD5Engine.h>
#include <strings.h>
#include <time.h>

#include <mutex>

#include "crypto/crypto.h"
#include "nex/nexclock.h"

namespace qmp {

const char kAuthAppCode[] = "vornik_win";
const char kAuthAppVersion[] = "1.0.0.1";
const char kClientVersion[] = "4.3.3.0";

namespace {

std::mutex& SettingsMutex() {
  static std::mutex mu;
  return mu;
}
ProjectionClientSettings& Settings() {
  static ProjectionClientSettings settings;
  return settings;
}

// The HMAC engine wants its block and digest sizes as members.
class SHA256Engine : public Poco::Crypto::DigestEngine {
 public:
  enum { BLOCK_SIZE = 64, DIGEST_SIZE = 32 };
  SHA256Engine() : Poco::Crypto::DigestEngine("SHA256") {}
};

struct CaseLess {
  bool operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  }
};

}  // namespace

ProjectionClientSettings GetProjectionClientSettings() {
  std::lock_guard<std::mutex> lock(SettingsMutex());
  return Settings();
}

void SetProjectionClientSettings(const ProjectionClientSettings& settings) {
  std::lock_guard<std::mutex> lock(SettingsMutex());
  Settings() = settings;
}

int64_t WallClockUs() { return nex::CurrentClock().WallNs() / 1000; }

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
}

std::string FormatLocalTime(const char* format) {
  const int64_t ns = nex::CurrentClock().WallNs();
  int64_t seconds = ns / 1000000000;
  int64_t ms = (ns / 1000000) % 1000;
  if (ms < 0) {
    ms += 1000;
    seconds -= 1;
  }
  const time_t t = static_cast<time_t>(seconds);
  struct tm local {};
  char buffer[24] = {0};
  if (localtime_r(&t, &local) == nullptr || strftime(buffer, sizeof buffer, format, &local) == 0) {
    buffer[0] = '\0';
  }
  char millis[8];
  snprintf(millis, sizeof millis, "%03d", static_cast<int>(ms));
  return std::string(buffer) + millis;
}

void BuildParamString(const RequestParams& params, std::string* text) {
  std::map<std::string, std::string, CaseLess> ordered;
  for (const auto& pair : params) ordered[pair.first] = pair.second;
  std::string joined;
  for (const auto& pair : ordered) {
    if (!joined.empty()) joined += '&';
    joined += pair.first;
    joined += '=';
    joined += pair.second;
  }
  ReplaceAll(joined, " ", "");
  ReplaceAll(joined, "\n", "");
  ReplaceAll(joined, "%0A", "");
  *text = std::move(joined);
}

void AddAuthSignParams(RequestParams& params, std::string* body) {
  const ProjectionClientSettings s = GetProjectionClientSettings();
  params.set("appcode", s.appcode);
  params.set("clientid", s.clientid);
  const int64_t ms = WallClockUs() / 1000;
  const std::string content =
      "{timeStamp:" + std::to_string(ms) + ",appVer:" + kAuthAppVersion + "}";
  Poco::MD5Engine md5;
  md5.update(content + s.authAppSecret);
  const std::string sign = Poco::DigestEngine::digestToHex(md5.digest());
  params.set("authAppCode", kAuthAppCode);
  params.set("authContent", content);
  params.set("authSign", sign);
  params.set("clientVersion", kClientVersion);
  params.set("__appcode", s.appcode);
  BuildParamString(params, body);
}

void AddHmacAuthHeaders(HeaderSet& headers, int64_t nowUs, const std::string& method,
                        const std::string& path, const std::string& body) {
  const ProjectionClientSettings s = GetProjectionClientSettings();
  const int64_t ms = nowUs / 1000;
  const std::string nonce = std::to_string(ms) + std::to_string(ms % 10000);
  const std::string timestamp = FormatLocalTime("%Y-%m-%dT%H:%M:%S.");
  headers.emplace("X-Hmac-Auth-MAC", "no-mac");
  headers.emplace("X-Hmac-Auth-Timestamp", timestamp);
  headers.emplace("X-Hmac-Auth-Version", "1.0");
  headers.emplace("X-Hmac-Auth-Nonce", nonce);
  headers.emplace("apiKey", s.apiKey);
  const std::string toSign = method + "\n" + timestamp + "\n" + nonce + "\n" + path + "\n" + body;
  Poco::HMACEngine<SHA256Engine> hmac(s.hmacSecret);
  hmac.update(toSign);
  const Poco::DigestEngine::Digest& mac = hmac.digest();
  headers.emplace("X-Hmac-Auth-Signature", crypto::base64Encode(mac.data(), mac.size()));
}

}  // namespace qmp
