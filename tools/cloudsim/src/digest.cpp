#include "cloudsim/digest.h"

#include <set>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "net.h"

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

const char* AlgorithmOf(DigestVariant v) {
  switch (v) {
    case DigestVariant::kMd5: return "MD5";
    case DigestVariant::kSha256OpaqueUser: return "SHA-256";
    case DigestVariant::kSm3Upper: return "SM3";
  }
  return "MD5";
}

// The items in the order the client writes them, and which it quotes. The
// challenge sends opaque quoted and the client echoes it bare: a server takes
// either form (a quoted one without its quotes).
enum class Quoting { kQuoted, kBare, kEither };
constexpr struct {
  const char* name;
  Quoting quoting;
} kAuthorizationItems[] = {
    {"username", Quoting::kQuoted}, {"realm", Quoting::kQuoted},    {"nonce", Quoting::kQuoted},
    {"uri", Quoting::kQuoted},      {"cnonce", Quoting::kQuoted},   {"algorithm", Quoting::kBare},
    {"qop", Quoting::kBare},        {"opaque", Quoting::kEither},   {"nc", Quoting::kBare},
    {"response", Quoting::kQuoted},
};

}  // namespace

bool ReadDigestAuthorization(const std::string& value, std::string* scheme,
                             std::map<std::string, std::string>* params, std::string* why) {
  auto fail = [why](const std::string& w) {
    if (why != nullptr) *why = w;
    return false;
  };
  const size_t space = value.find(' ');
  if (space == std::string::npos || space == 0) return fail("no scheme word");
  *scheme = value.substr(0, space);
  size_t at = space;
  bool first = true;
  for (const auto& item : kAuthorizationItems) {
    const std::string named = std::string(first ? " " : ", ") + item.name + "=";
    first = false;
    bool quoted = item.quoting == Quoting::kQuoted;
    if (item.quoting == Quoting::kEither)
      quoted = value.compare(at + named.size(), 1, "\"") == 0;
    const std::string opens = named + (quoted ? "\"" : "");
    if (value.compare(at, opens.size(), opens) != 0)
      return fail("no \"" + opens + "\" at " + std::to_string(at));
    at += opens.size();
    const size_t end = value.find(quoted ? '"' : ',', at);
    if (end == std::string::npos) return fail(std::string("no end of ") + item.name);
    (*params)[item.name] = value.substr(at, end - at);
    at = quoted ? end + 1 : end;
  }
  if (at != value.size()) return fail("text after the response");
  return true;
}

std::string DigestHex(const std::string& algorithm, const std::string& data, bool upper) {
  EVP_MD* md = EVP_MD_fetch(nullptr, algorithm.c_str(), nullptr);
  if (md == nullptr) throw std::runtime_error("cloudsim: no digest " + algorithm);
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  int ok = EVP_Digest(data.data(), data.size(), out, &len, md, nullptr);
  EVP_MD_free(md);
  if (ok != 1) throw std::runtime_error("cloudsim: digest " + algorithm + " failed");
  const char* hex = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < len; ++i) {
    text += hex[out[i] >> 4];
    text += hex[out[i] & 15];
  }
  return text;
}

std::string ComputeDigestResponse(DigestVariant variant, bool upper_hex,
                                  const std::string& user_or_opaque, const std::string& realm,
                                  const std::string& password, const std::string& method,
                                  const std::string& uri, const std::string& nonce,
                                  const std::string& nc, const std::string& cnonce,
                                  const std::string& qop) {
  const std::string alg = AlgorithmOf(variant);
  const std::string ha1 = DigestHex(alg, user_or_opaque + ":" + realm + ":" + password, upper_hex);
  const std::string ha2 = DigestHex(alg, method + ":" + uri, upper_hex);
  return DigestHex(alg, ha1 + ":" + nonce + ":" + nc + ":" + cnonce + ":" + qop + ":" + ha2,
                   upper_hex);
}

DigestOptions DigestOptions::Md5(std::string user, std::string password) {
  DigestOptions o;
  o.variant = DigestVariant::kMd5;
  o.scheme = "Digest";
  o.algorithm = "MD5";
  o.user = std::move(user);
  o.password = std::move(password);
  return o;
}

DigestOptions DigestOptions::Sha256OpaqueUser(std::string user, std::string password,
                                              std::string opaque) {
  DigestOptions o;
  o.variant = DigestVariant::kSha256OpaqueUser;
  o.scheme = "Digest";
  o.algorithm = "SHA-256";
  o.user = std::move(user);
  o.password = std::move(password);
  o.opaque = std::move(opaque);
  return o;
}

DigestOptions DigestOptions::Sm3Upper(std::string user, std::string password) {
  DigestOptions o;
  o.variant = DigestVariant::kSm3Upper;
  o.scheme = "Digest_SM3";
  o.algorithm = "SM3";
  o.upper_hex = true;
  o.user = std::move(user);
  o.password = std::move(password);
  return o;
}

struct DigestChecker::State {
  DigestOptions options;
  std::string opaque;
  std::mutex mu;
  std::set<std::string> nonces;
  std::string last_nonce;

  std::string ChallengeValue(bool stale) {
    std::string nonce = RandomHex(16);
    {
      std::lock_guard<std::mutex> lock(mu);
      nonces.insert(nonce);
      last_nonce = nonce;
    }
    std::string v = options.scheme + " realm=\"" + options.realm + "\", qop=\"" + options.qop +
                    "\", nonce=\"" + nonce + "\", opaque=\"" + opaque +
                    "\", algorithm=" + options.algorithm;
    if (stale) v += ", stale=true";
    return v;
  }

  Response Challenge(bool stale) {
    Response r = Response::Text(401, "digest required");
    r.headers.push_back({"WWW-Authenticate", ChallengeValue(stale)});
    return r;
  }

  DigestVerdict Check(const RecordedRequest& request) {
    DigestVerdict v;
    auto auth = request.Header("Authorization");
    if (!auth) {
      v.reason = "no Authorization header";
      return v;
    }
    std::string why;
    if (!ReadDigestAuthorization(detail::Trim(*auth), &v.scheme, &v.params, &why)) {
      v.reason = "unreadable parameters: " + why;
      return v;
    }
    if (!detail::EqualsNoCase(v.scheme, options.scheme)) {
      v.reason = "scheme " + v.scheme + ", expected " + options.scheme;
      return v;
    }
    auto get = [&](const char* name) {
      auto it = v.params.find(name);
      return it == v.params.end() ? std::string() : it->second;
    };
    struct Expect {
      const char* name;
      std::string want;
    };
    const Expect expects[] = {
        {"username", options.user}, {"realm", options.realm},   {"qop", options.qop},
        {"opaque", opaque},         {"algorithm", options.algorithm},
    };
    for (const auto& e : expects) {
      if (v.params.count(e.name) == 0) {
        v.reason = std::string("missing ") + e.name;
        return v;
      }
      if (options.password_of && std::string(e.name) == "username") continue;
      if (get(e.name) != e.want) {
        v.reason = std::string(e.name) + " is \"" + get(e.name) + "\", expected \"" + e.want + "\"";
        return v;
      }
    }
    for (const char* name : {"nonce", "uri", "nc", "cnonce", "response"}) {
      if (get(name).empty()) {
        v.reason = std::string("missing ") + name;
        return v;
      }
    }
    if (!options.expected_uri.empty() && get("uri") != options.expected_uri) {
      v.reason = "uri is \"" + get("uri") + "\", expected \"" + options.expected_uri + "\"";
      return v;
    }
    if (options.require_known_nonce) {
      std::lock_guard<std::mutex> lock(mu);
      if (nonces.count(get("nonce")) == 0) {
        v.reason = "unknown nonce";
        return v;
      }
    }
    std::string password = options.password;
    if (options.password_of) {
      const std::optional<std::string> known = options.password_of(get("username"));
      if (!known) {
        v.reason = "unknown user \"" + get("username") + "\"";
        return v;
      }
      password = *known;
    }
    const std::string first = options.variant == DigestVariant::kSha256OpaqueUser
                                  ? get("opaque")
                                  : get("username");
    v.expected_response = ComputeDigestResponse(options.variant, options.upper_hex, first,
                                                options.realm, password, request.method,
                                                get("uri"), get("nonce"), get("nc"),
                                                get("cnonce"), options.qop);
    if (get("response") != v.expected_response) {
      v.reason = "wrong response";
      return v;
    }
    v.ok = true;
    return v;
  }
};

DigestChecker::DigestChecker(DigestOptions options) : state_(std::make_shared<State>()) {
  state_->options = std::move(options);
  state_->opaque = state_->options.opaque.empty() ? RandomHex(8) : state_->options.opaque;
}

const DigestOptions& DigestChecker::options() const { return state_->options; }

const std::string& DigestChecker::opaque() const { return state_->opaque; }

std::string DigestChecker::ChallengeValue(bool stale) { return state_->ChallengeValue(stale); }

Response DigestChecker::Challenge(bool stale) { return state_->Challenge(stale); }

std::string DigestChecker::LastNonce() const {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->last_nonce;
}

DigestVerdict DigestChecker::Check(const RecordedRequest& request) const {
  return state_->Check(request);
}

Handler DigestChecker::Protect(Handler inner) {
  auto state = state_;
  return [state, inner](const RecordedRequest& request) {
    if (state->Check(request).ok) return inner(request);
    return state->Challenge(false);
  };
}

Handler DigestChecker::Protect(Response ok) {
  return Protect([ok](const RecordedRequest&) { return ok; });
}

}  // namespace cloudsim
