#include "cloudsim/platform.h"

#include <Poco/JSON/Object.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "cloudsim/conference_store.h"
#include "cloudsim/forms.h"

namespace cloudsim {

namespace {

const char kXml[] = "application/xml";

Response Xml(int status, const std::string& body) { return Response::Text(status, body, kXml); }

Response JsonError(int code, const std::string& text) {
  return Response::Json(200, "{\"success\":false,\"error_code\":" + std::to_string(code) +
                                 ",\"description\":\"" + text + "\"}");
}

Response XmlError(int code, const std::string& text) {
  return Xml(200, "<errorCode><code>" + std::to_string(code) + "</code><error>" + text +
                      "</error></errorCode>");
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

std::string UnHex(const std::string& hex, bool* ok) {
  *ok = hex.size() % 2 == 0;
  std::string out;
  for (size_t i = 0; *ok && i < hex.size(); i += 2) {
    auto v = [ok](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      *ok = false;
      return 0;
    };
    out.push_back(static_cast<char>(v(hex[i]) * 16 + v(hex[i + 1])));
  }
  return out;
}

std::string Sm3Raw(const std::string& data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_MD* md = EVP_MD_fetch(nullptr, "SM3", nullptr);
  if (md == nullptr) return std::string();
  EVP_Digest(data.data(), data.size(), out, &len, md, nullptr);
  EVP_MD_free(md);
  return std::string(reinterpret_cast<char*>(out), len);
}

std::string UpperHex(const std::string& raw) {
  static const char* kHex = "0123456789ABCDEF";
  std::string s;
  for (unsigned char c : raw) {
    s.push_back(kHex[c >> 4]);
    s.push_back(kHex[c & 15]);
  }
  return s;
}

}  // namespace

struct PlatformFake::Impl {
  PlatformOptions options;
  std::shared_ptr<AccountStore> accounts;
  std::shared_ptr<ConferenceStore> conferences;
  std::unique_ptr<HttpServer> server;
  std::unique_ptr<DigestChecker> v1_digest;
  std::unique_ptr<DigestChecker> sm3_digest;
  std::string token = "tok-cloudsim-4711";
  std::atomic<bool> token_expired{false};
  mutable std::mutex mu;  // scripts and the password result
  std::map<std::string, Handler> scripts;
  PasswordCheck last_password;

  Response Challenge(DigestChecker& checker) const {
    Response r = checker.Challenge();
    r.hang_up_at_next_request = options.hang_up_after_challenge;
    return r;
  }

  bool TokenOk(const RecordedRequest& r) const {
    auto t = FindParam(RequestParams(r), "account_token");
    if (!t) {
      // Uploads carry their fields as parts.
      auto parts = ParseMultipart(r);
      if (parts)
        for (const MultipartPart& part : *parts)
          if (part.name == "account_token") t = part.data;
    }
    return t && *t == token && !token_expired.load();
  }
  bool ConsumerOk(const RecordedRequest& r) const {
    Params p = RequestParams(r);
    auto key = FindParam(p, "oauth_consumer_key");
    auto secret = FindParam(p, "oauth_consumer_secret");
    for (const auto& c : options.consumers)
      if (key && secret && *key == c.first && *secret == c.second) return true;
    return false;
  }

  Response Answer(const RecordedRequest& r) {
    {
      std::lock_guard<std::mutex> g(mu);
      for (const std::string& key : {r.method + " " + r.path, "* " + r.path}) {
        auto it = scripts.find(key);
        if (it != scripts.end()) return it->second(r);
      }
      // A script whose path ends in "*" answers every path it begins.
      for (const auto& [key, handler] : scripts) {
        if (key.empty() || key.back() != '*') continue;
        const std::string prefix = key.substr(0, key.size() - 1);
        for (const std::string& want : {r.method + " " + r.path, "* " + r.path})
          if (want.compare(0, prefix.size(), prefix) == 0) return handler(r);
      }
    }
    const std::string& p = r.path;
    if (p == "/api/v1/system/token" || p == "/api5/accountToken") {
      if (!ConsumerOk(r)) return p == "/api5/accountToken" ? XmlError(10001, "unknown consumer")
                                                           : JsonError(10001, "unknown consumer");
      token_expired.store(false);
      return p == "/api5/accountToken"
                 ? Xml(200, "<accountTokenResult><accountToken>" + token + "</accountToken></accountTokenResult>")
                 : Response::Json(200, "{\"success\":true,\"account_token\":\"" + token + "\"}");
    }
    if (p == "/api5/login") {
      Params f = RequestParams(r);
      auto u = FindParam(f, "username");
      auto w = FindParam(f, "password");
      if (!TokenOk(r)) return XmlError(10002, "token");
      const auto account = u ? accounts->Find(*u) : std::nullopt;
      if (!account || !w || *w != account->password) return Response::Text(401, "refused");
      Response ok = Xml(200, "<user><username>" + account->user + "</username></user>");
      ok.headers.push_back(SetCookie("SSO", "sso-1", {"Path=/"}));
      return ok;
    }
    if (p == "/api/v1/system/digest_login") {
      const DigestVerdict verdict = v1_digest->Check(r);
      if (!verdict.ok) return Challenge(*v1_digest);
      const std::string user = verdict.params.at("username");
      Response ok = Response::Json(200, "{\"success\":true,\"username\":\"" + user +
                                            "\",\"token\":\"" + accounts->IssueToken(user) +
                                            "\"}");
      ok.headers.push_back(SetCookie("SSO", "sso-1", {"Path=/"}));
      return ok;
    }
    if (p == "/api5/slogin") {
      const DigestVerdict verdict = sm3_digest->Check(r);
      if (!verdict.ok) return Challenge(*sm3_digest);
      Response ok = Xml(200, "<user><username>" + verdict.params.at("username") + "</username></user>");
      ok.headers.push_back(SetCookie("SSO", "sso-1", {"Path=/"}));
      return ok;
    }
    if (p == "/ns/mt/login" || p == "/ns/mt/logout") return Response::Json(200, "{\"success\":true}");
    if (p == "/api/v1/esb/account_info") {
      if (!TokenOk(r)) return JsonError(10002, "token");
      const auto u = FindParam(RequestParams(r), "username");
      const auto a = u ? accounts->Find(*u) : std::nullopt;
      if (!a) return JsonError(20004, "unknown account");
      Poco::JSON::Object::Ptr user = new Poco::JSON::Object;
      user->set("account", a->account);
      user->set("e164", a->e164);
      user->set("email", a->email);
      user->set("name", a->user);
      user->set("stid", a->stid);
      if (!a->mobile.empty()) user->set("mobile", a->mobile);
      Poco::JSON::Object::Ptr data = new Poco::JSON::Object;
      data->set("user", user);
      Poco::JSON::Object body;
      body.set("success", true);
      body.set("result_data", data);
      std::ostringstream out;
      body.stringify(out);
      return Response::Json(200, out.str());
    }
    if (p == "/service/cometdservice/getCometdMessage") return Response::Json(200, "[]");
    // The picture fetch carries no token.
    if (conferences)
      if (std::optional<Response> portrait = conferences->Portrait(r)) return *portrait;
    if (StartsWith(p, "/api/v1/") || (StartsWith(p, "/api/") && p.size() > 13 &&
                                      p.compare(p.size() - 8, 8, "/version") == 0)) {
      if (!TokenOk(r)) return JsonError(10002, "token");
      if (conferences)
        if (std::optional<Response> stored = conferences->Answer(r)) return *stored;
      return Response::Json(200, "{\"success\":true}");
    }
    // The older APIs under /api answer in XML, as /api5 does.
    if (StartsWith(p, "/api5/") || StartsWith(p, "/api/") || StartsWith(p, "/meetingapi/") ||
        StartsWith(p, "/service/") || StartsWith(p, "/appapi/")) {
      if (!TokenOk(r)) return XmlError(10002, "token");
      if (p == "/api5/ams/supdatePassword") {
        Params f = RequestParams(r);
        PasswordCheck c = CheckSecurePassword(
            FindParam(f, "username").value_or(""), options.user, options.password,
            FindParam(f, "knonce").value_or(""), FindParam(f, "ciphertext").value_or(""),
            FindParam(f, "hmac").value_or(""));
        std::lock_guard<std::mutex> g(mu);
        last_password = c;
        if (!c.ok) return XmlError(10003, c.reason);
      }
      std::optional<Response> stored = conferences ? conferences->Answer(r) : std::nullopt;
      Response ok = stored ? *stored : Xml(200, "<result><success>true</success></result>");
      if (StartsWith(p, "/api5/")) ok.headers.push_back(SetCookie("JSESSIONID", "api5-1", {"Path=/api5"}));
      if (StartsWith(p, "/meetingapi/"))
        ok.headers.push_back(SetCookie("MSESSIONID", "meet-1", {"Path=/meetingapi"}));
      return ok;
    }
    return Response::Text(404, "no route");
  }
};

PlatformFake::PlatformFake(TestCa* ca, PlatformOptions options) : impl_(new Impl) {
  impl_->options = options;
  impl_->accounts = options.accounts;
  if (!impl_->accounts) {
    impl_->accounts = std::make_shared<AccountStore>();
    Account a;
    a.user = options.user;
    a.password = options.password;
    a.account = options.user;
    impl_->accounts->Add(a);
  }
  impl_->conferences = options.conferences;
  std::shared_ptr<AccountStore> accounts = impl_->accounts;
  auto password_of = [accounts](const std::string& user) -> std::optional<std::string> {
    const std::optional<Account> a = accounts->Find(user);
    if (!a) return std::nullopt;
    return a->password;
  };
  ServerOptions so = ca != nullptr ? ServerOptions::Https(*ca) : ServerOptions();
  so.safety = options.safety;
  DigestOptions v1 = options.v1_digest == DigestVariant::kSha256OpaqueUser
                         ? DigestOptions::Sha256OpaqueUser(options.user, options.password, "")
                         : DigestOptions::Md5(options.user, options.password);
  v1.expected_uri = "/api/v1/system/digest_login";
  v1.password_of = password_of;
  impl_->v1_digest.reset(new DigestChecker(v1));
  DigestOptions sm3 = DigestOptions::Sm3Upper(options.user, options.password);
  sm3.expected_uri = "/api5/slogin";
  sm3.password_of = password_of;
  impl_->sm3_digest.reset(new DigestChecker(sm3));
  impl_->server.reset(new HttpServer(so));
  Impl* impl = impl_.get();
  impl_->server->Route("*", "*", [impl](const RecordedRequest& r) { return impl->Answer(r); });
}

PlatformFake::~PlatformFake() { Stop(); }

void PlatformFake::Stop() { impl_->server->Stop(); }
uint16_t PlatformFake::port() const { return impl_->server->port(); }
std::string PlatformFake::Host() const { return "127.0.0.1:" + std::to_string(port()); }
HttpServer& PlatformFake::server() { return *impl_->server; }
const PlatformOptions& PlatformFake::options() const { return impl_->options; }
std::string PlatformFake::Token() const { return impl_->token; }
std::shared_ptr<ConferenceStore> PlatformFake::conferences() const { return impl_->conferences; }
std::shared_ptr<AccountStore> PlatformFake::accounts() const { return impl_->accounts; }

void PlatformFake::Script(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->scripts[method + " " + path] = std::move(handler);
}

void PlatformFake::Script(const std::string& method, const std::string& path, Response response) {
  Script(method, path, [response](const RecordedRequest&) { return response; });
}

void PlatformFake::ClearScripts() {
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->scripts.clear();
}

std::vector<RecordedRequest> PlatformFake::Requests() const { return impl_->server->Requests(); }

std::vector<RecordedRequest> PlatformFake::RequestsTo(const std::string& path) const {
  std::vector<RecordedRequest> out;
  for (const RecordedRequest& r : Requests())
    if (r.path == path) out.push_back(r);
  return out;
}

bool PlatformFake::WaitForPath(const std::string& path, size_t count,
                               std::chrono::milliseconds timeout) const {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (RequestsTo(path).size() >= count) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void PlatformFake::ClearRecords() { impl_->server->ClearRecords(); }

PasswordCheck PlatformFake::LastPasswordUpdate() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->last_password;
}

void PlatformFake::ExpireToken() { impl_->token_expired.store(true); }
bool PlatformFake::TokenExpired() const { return impl_->token_expired.load(); }

PasswordCheck PlatformFake::CheckSecurePassword(const std::string& user, const std::string& digest_user,
                                                const std::string& old_password, const std::string& knonce,
                                                const std::string& ciphertext, const std::string& hmac) {
  PasswordCheck c;
  bool ok1 = false, ok2 = false;
  const std::string cipher = UnHex(ciphertext, &ok1);
  const std::string mac = UnHex(hmac, &ok2);
  if (knonce.size() != 32 || !ok1 || !ok2 || cipher.size() != 16 || mac.size() != 32) {
    c.reason = "malformed knonce, ciphertext or hmac";
    return c;
  }
  const std::string ha1 = UpperHex(Sm3Raw(user + ":" + digest_user + ":" + old_password));
  const std::string k = Sm3Raw(ha1 + ":" + knonce);
  const std::string m = Sm3Raw(UpperHex(k) + ":" + knonce);
  if (k.size() != 32 || m.size() != 32) {
    c.reason = "no SM3";
    return c;
  }
  unsigned char expect[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_MD* md = EVP_MD_fetch(nullptr, "SM3", nullptr);
  bool mac_ok = md != nullptr &&
                HMAC(md, m.data(), static_cast<int>(m.size()), reinterpret_cast<const unsigned char*>(cipher.data()),
                     cipher.size(), expect, &n) != nullptr &&
                n == 32 && CRYPTO_memcmp(expect, mac.data(), 32) == 0;
  EVP_MD_free(md);
  if (!mac_ok) {
    c.reason = "hmac does not match";
    return c;
  }
  EVP_CIPHER* sm4 = EVP_CIPHER_fetch(nullptr, "SM4-ECB", nullptr);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  unsigned char plain[32] = {};
  int n1 = 0, n2 = 0;
  bool dec_ok = sm4 != nullptr && ctx != nullptr &&
                EVP_DecryptInit_ex(ctx, sm4, nullptr, reinterpret_cast<const unsigned char*>(k.data()),
                                   nullptr) == 1 &&
                EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
                EVP_DecryptUpdate(ctx, plain, &n1, reinterpret_cast<const unsigned char*>(cipher.data()),
                                  16) == 1 &&
                EVP_DecryptFinal_ex(ctx, plain + n1, &n2) == 1;
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(sm4);
  if (!dec_ok) {
    c.reason = "SM4 decryption failed";
    return c;
  }
  c.ok = true;
  c.password.assign(reinterpret_cast<char*>(plain), strnlen(reinterpret_cast<char*>(plain), 16));
  return c;
}

}  // namespace cloudsim
