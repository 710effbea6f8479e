#include "cloudsim/aps_server.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cctype>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>

#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>

#include "cloudsim/digest.h"
#include "cloudsim/forms.h"
#include "fake_util.h"

namespace cloudsim {

namespace {

std::string RandomHex(size_t bytes) {
  std::string raw(bytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1) {
    throw std::runtime_error("cloudsim: no random bytes");
  }
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : raw) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

std::string ToJson(const Poco::JSON::Object& o) {
  std::ostringstream s;
  o.stringify(s);
  return s.str();
}

Poco::JSON::Object::Ptr QenEndpoint(const ApsEndpoint& e) {
  Poco::JSON::Object::Ptr o = new Poco::JSON::Object;
  o->set("ip", e.ip);
  o->set("domain", e.domain);
  o->set("port", e.port);
  o->set("tlsport", e.tls_port);
  return o;
}

Poco::JSON::Object::Ptr LegacyEndpoint(const ApsEndpoint& e) {
  Poco::JSON::Object::Ptr o = new Poco::JSON::Object;
  o->set("m_szIpAddr", e.ip);
  o->set("m_szNetDomainName", e.domain);
  o->set("m_wPort", e.port);
  o->set("m_wTlsPort", e.tls_port);
  return o;
}

Response CodeReply(int code) {
  Poco::JSON::Object o;
  o.set("m_dwErrorId", code);
  return Response::Json(200, ToJson(o));
}

bool EightDigits(const std::string& s) {
  if (s.size() != 8) return false;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

std::string ApsChangedServersBody(const std::vector<std::pair<std::string, ApsEndpoint>>& servers,
                                  const std::vector<ApsBackupEntry>* backup) {
  Poco::JSON::Object root;
  root.set("m_dwErrorId", 0);
  root.set("m_bServerChange", true);
  Poco::JSON::Object::Ptr info = new Poco::JSON::Object;
  for (const auto& [key, at] : servers) info->set(key, LegacyEndpoint(at));
  if (backup != nullptr) {
    Poco::JSON::Object::Ptr list = new Poco::JSON::Object;
    Poco::JSON::Array::Ptr arr = new Poco::JSON::Array;
    for (const ApsBackupEntry& b : *backup) {
      Poco::JSON::Object::Ptr e = LegacyEndpoint(b.at);
      e->set("priority", b.priority);
      e->set("timeout", b.timeout);
      arr->add(e);
    }
    list->set("m_dwCurSize", static_cast<int>(backup->size()));
    list->set("m_atArray", arr);
    info->set("m_tApsBackupList", list);
  }
  root.set("m_tSrvInfo", info);
  return ToJson(root);
}

struct ApsServer::Impl {
  ApsOptions options;
  std::unique_ptr<HttpServer> server;
  std::unique_ptr<HttpServer> plain;  // the legacy dialect's plain HTTP
  std::vector<ApsBackupEntry> plain_list;  // m_tApsSrvIpList of the next logins
  std::string opaque = RandomHex(8);
  mutable std::mutex mu;
  std::set<std::string> nonces;
  std::deque<Response> login_script;
  std::deque<uint64_t> login_drips;
  std::deque<int> login_codes;
  int stale_left = 0;
  std::deque<Response> keepalive_script;

  const char* Algorithm() const {
    switch (options.digest) {
      case ApsDigest::kMd5: return "MD5";
      case ApsDigest::kSha256: return "SHA-256";
      case ApsDigest::kSm3: return "SM3";
    }
    return "MD5";
  }

  Response Challenge(bool stale) {
    const std::string nonce = RandomHex(16);
    {
      std::lock_guard<std::mutex> g(mu);
      nonces.insert(nonce);
    }
    Response r = Response::Text(401, "digest required");
    std::string v = options.challenge_word + " realm=\"" + options.realm +
                    "\", qop=\"auth\", nonce=\"" + nonce + "\", opaque=\"" + opaque +
                    "\", algorithm=" + Algorithm();
    if (stale) v += ", stale=true";
    r.headers.push_back({"WWW-Authenticate", v});
    return r;
  }

  bool Check(const RecordedRequest& req, const std::string& uri_base, std::string* why) const {
    auto fail = [&](const std::string& w) {
      if (why != nullptr) *why = w;
      return false;
    };
    auto auth = req.Header("Authorization");
    if (!auth) return fail("no Authorization");
    std::string scheme;
    std::map<std::string, std::string> p;
    std::string unreadable;
    if (!ReadDigestAuthorization(*auth, &scheme, &p, &unreadable))
      return fail("unreadable: " + unreadable);
    if (scheme != "Digest") return fail("scheme");
    const std::string user = p["username"];
    const Params form = RequestParams(req);
    const auto form_user = FindParam(form, "username");
    if (req.method == "POST" && (!form_user || *form_user != user)) return fail("username");
    auto account = options.accounts->Find(user);
    if (!account) return fail("unknown user");
    if (p["realm"] != options.realm || p["qop"] != "auth" || p["opaque"] != opaque) {
      return fail("realm, qop or opaque");
    }
    if (p["algorithm"] != Algorithm()) return fail("algorithm");
    // The uri as the client sent it: the path, "?" and the parameter text.
    const std::string params_text = req.method == "POST" ? req.body : req.query;
    if (p["uri"] != uri_base + "?" + params_text) return fail("uri " + p["uri"]);
    if (!EightDigits(p["nc"])) return fail("nc " + p["nc"]);
    {
      std::lock_guard<std::mutex> g(mu);
      if (nonces.count(p["nonce"]) == 0) return fail("unknown nonce");
    }
    DigestVariant variant = DigestVariant::kMd5;
    std::string first = user;
    if (options.digest == ApsDigest::kSha256) {
      variant = DigestVariant::kSha256OpaqueUser;
      first = p["opaque"];
    } else if (options.digest == ApsDigest::kSm3) {
      variant = DigestVariant::kSm3Upper;
    }
    const std::string want =
        ComputeDigestResponse(variant, false, first, options.realm, account->password, req.method,
                              p["uri"], p["nonce"], p["nc"], p["cnonce"], "auth");
    if (p["response"] != want) return fail("wrong response");
    return true;
  }

  std::string Body(const std::string& user, const std::string& token) const {
    Poco::JSON::Object root;
    root.set("m_dwErrorId", 0);
    Poco::JSON::Object::Ptr info = new Poco::JSON::Object;
    info->set("plat_api", QenEndpoint(options.plat_api));
    info->set("sus", QenEndpoint(options.sus));
    info->set("cvs", QenEndpoint(options.cvs));
    {
      std::lock_guard<std::mutex> g(mu);
      if (options.send_backup_list) {
        Poco::JSON::Array::Ptr arr = new Poco::JSON::Array;
        for (const ApsBackupEntry& b : options.backup_list) {
          Poco::JSON::Object::Ptr e = QenEndpoint(b.at);
          e->set("priority", b.priority);
          e->set("timeout", b.timeout);
          arr->add(e);
        }
        info->set("aps_backup_list", arr);
      }
    }
    root.set("server_info", info);
    Poco::JSON::Object::Ptr mt = new Poco::JSON::Object;
    auto account = options.accounts->Find(user);
    if (account) {
      mt->set("e164", account->e164);
      mt->set("stid", account->stid);
      mt->set("email", account->email);
      mt->set("account", account->account);
      mt->set("virtual_room_id", account->virtual_room_id);
    }
    mt->set("token", token);
    mt->set("keepalive_duration", options.keepalive_seconds);
    root.set("mt_info", mt);
    return ToJson(root);
  }

  // The reply of a login request, dripped when a drip is pushed.
  Response Dripped(Response r) {
    std::lock_guard<std::mutex> g(mu);
    if (!login_drips.empty()) {
      r.drip_ms = login_drips.front();
      login_drips.pop_front();
    }
    return r;
  }

  Response Login(const RecordedRequest& req) {
    Response scripted;
    if (detail::TakeFront(mu, &login_script, &scripted)) return scripted;
    if (options.legacy) return Response::Text(405, "method not allowed");
    if (!req.Header("Authorization")) return Challenge(false);
    bool stale = false;
    {
      std::lock_guard<std::mutex> g(mu);
      if (stale_left > 0) {
        --stale_left;
        stale = true;
      }
    }
    if (stale) return Challenge(true);
    if (!Check(req, "/aps/v1/login", nullptr)) return Challenge(false);
    int code = 0;
    {
      std::lock_guard<std::mutex> g(mu);
      if (!login_codes.empty()) {
        code = login_codes.front();
        login_codes.pop_front();
      }
    }
    if (code != 0) return CodeReply(code);
    const std::string user = *FindParam(RequestParams(req), "username");
    return Response::Json(200, Body(user, options.accounts->IssueToken(user)));
  }

  Response KeepAlive(const RecordedRequest& req) {
    Response scripted;
    if (detail::TakeFront(mu, &keepalive_script, &scripted)) return scripted;
    const auto token = FindParam(RequestParams(req), "token");
    if (!token || !options.accounts->UserOfToken(*token)) return CodeReply(22003);
    Poco::JSON::Object o;
    o.set("m_dwErrorId", 0);
    o.set("m_bServerChange", false);
    return Response::Json(200, ToJson(o));
  }

  std::string LegacyBody(const std::string& user, const std::string& token) const {
    Poco::JSON::Object root;
    root.set("m_dwErrorId", 0);
    Poco::JSON::Object::Ptr info = new Poco::JSON::Object;
    info->set("m_tPlatApiAddrInfo", LegacyEndpoint(options.plat_api));
    info->set("m_tSusAddrInfo", LegacyEndpoint(options.sus));
    info->set("m_tCvsAddrInfo", LegacyEndpoint(options.cvs));
    {
      std::lock_guard<std::mutex> g(mu);
      if (!plain_list.empty()) {
        Poco::JSON::Object::Ptr list = new Poco::JSON::Object;
        Poco::JSON::Array::Ptr arr = new Poco::JSON::Array;
        for (const ApsBackupEntry& b : plain_list) arr->add(LegacyEndpoint(b.at));
        list->set("m_dwCurSize", static_cast<int>(plain_list.size()));
        list->set("m_atArray", arr);
        info->set("m_tApsSrvIpList", list);
      }
    }
    root.set("m_tSrvInfo", info);
    Poco::JSON::Object::Ptr mt = new Poco::JSON::Object;
    auto account = options.accounts->Find(user);
    if (account) {
      mt->set("m_szE164NO", account->e164);
      mt->set("m_szEmail", account->email);
      mt->set("m_szAccount", account->account);
    }
    mt->set("m_szToken", token);
    mt->set("m_dwKeepAliveDuration", options.keepalive_seconds);
    root.set("m_tMtInfo", mt);
    return ToJson(root);
  }

  Response LegacyLogin(const RecordedRequest& req) {
    Response scripted;
    if (detail::TakeFront(mu, &login_script, &scripted)) return scripted;
    const Params form = RequestParams(req);
    const auto user = FindParam(form, "UserName");
    const auto pwd = FindParam(form, "PassWord");
    auto account = user ? options.accounts->Find(*user) : std::nullopt;
    if (!account || !pwd || *pwd != DigestHex("MD5", account->password, false)) {
      return CodeReply(22007);
    }
    {
      std::lock_guard<std::mutex> g(mu);
      if (!login_codes.empty()) {
        const int code = login_codes.front();
        login_codes.pop_front();
        if (code != 0) return CodeReply(code);
      }
    }
    return Response::Json(200, LegacyBody(*user, options.accounts->IssueToken(*user)));
  }
};

ApsServer::ApsServer(TestCa& ca, ApsOptions options) : impl_(std::make_unique<Impl>()) {
  if (!options.accounts) throw std::runtime_error("cloudsim: ApsServer needs an account store");
  ServerOptions server = options.server;
  ServerOptions tls = ServerOptions::Https(ca, options.cert);
  server.tls = true;
  server.cert = tls.cert;
  impl_->options = std::move(options);
  impl_->server = std::make_unique<HttpServer>(server);
  if (impl_->options.legacy) {
    // The legacy kinds ask for the platform information over plain HTTP.
    ServerOptions plain = impl_->options.server;
    plain.tls = false;
    impl_->plain = std::make_unique<HttpServer>(plain);
  }
  Impl* impl = impl_.get();
  for (HttpServer* http : {impl_->server.get(), impl_->plain.get()}) {
    if (http == nullptr) continue;
    http->Route("POST", "/aps/v1/login",
                [impl](const RecordedRequest& r) { return impl->Dripped(impl->Login(r)); });
    http->Route("GET", "/v5/aps/keepalive",
                [impl](const RecordedRequest& r) { return impl->KeepAlive(r); });
    if (!impl_->options.legacy) continue;
    http->Route("GET", "/v5/aps/platinfo", [](const RecordedRequest&) {
      return Response::Json(200, "{\"m_dwErrorId\":0,\"sino_encrypt\":0}");
    });
    http->Route("GET", "/v5/aps/login",
                [impl](const RecordedRequest& r) { return impl->Dripped(impl->LegacyLogin(r)); });
    http->Route("GET", "/v5/aps/gm/servers", [impl](const RecordedRequest& r) {
      if (!r.Header("Authorization")) return impl->Challenge(false);
      if (!impl->Check(r, "/v5/aps/gm/servers", nullptr)) return impl->Challenge(false);
      return Response::Json(200, impl->LegacyBody("", ""));
    });
    http->Route("GET", "/v5/aps/register", [](const RecordedRequest&) {
      Poco::JSON::Object o;
      o.set("m_dwErrorId", 0);
      o.set("m_szE164NO", "0512000000001");
      o.set("m_szPwdMd5", DigestHex("MD5", "registered", false));
      return Response::Json(200, ToJson(o));
    });
  }
}

ApsServer::~ApsServer() { Stop(); }

uint16_t ApsServer::port() const { return impl_->server->port(); }
uint16_t ApsServer::http_port() const { return impl_->plain ? impl_->plain->port() : 0; }
HttpServer& ApsServer::http() { return *impl_->server; }
HttpServer& ApsServer::plain() { return impl_->plain ? *impl_->plain : *impl_->server; }
void ApsServer::Stop() {
  impl_->server->Stop();
  if (impl_->plain) impl_->plain->Stop();
}

void ApsServer::SetPlainList(std::vector<ApsBackupEntry> entries) {
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->plain_list = std::move(entries);
}

void ApsServer::PushLogin(Response response) {
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->login_script.push_back(std::move(response));
}

void ApsServer::PushDripLogin(uint64_t ms_per_byte) {
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->login_drips.push_back(ms_per_byte);
}

void ApsServer::PushLoginCode(int code) {
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->login_codes.push_back(code);
}

void ApsServer::PushStale(int n) {
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->stale_left += n;
}

void ApsServer::PushKeepAlive(Response response) {
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->keepalive_script.push_back(std::move(response));
}

void ApsServer::SetBackupList(bool send, std::vector<ApsBackupEntry> entries) {
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->options.send_backup_list = send;
  impl_->options.backup_list = std::move(entries);
}

std::string ApsServer::ChallengeHeader() {
  Response r = impl_->Challenge(false);
  return r.headers.back().value;
}

bool ApsServer::DigestOk(const RecordedRequest& request, std::string* why) const {
  return impl_->Check(request, request.path, why);
}

std::string ApsServer::LoginBody(const std::string& user, const std::string& token) const {
  return impl_->Body(user, token);
}

}  // namespace cloudsim
