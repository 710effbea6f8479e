// HTTP Digest: reading a challenge and computing the response with MD5,
// SHA-256 or SM3. The password, A1 and HA1 never reach a log line.
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstring>

#include "digest_internal.h"
#include "http_stack/httpstack.h"
#include "http_stack/lohttp.h"
#include "nex/nexvos.h"

namespace lohttp {
namespace {

std::string Hex(const unsigned char* p, size_t n, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string s;
  s.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    s.push_back(digits[p[i] >> 4]);
    s.push_back(digits[p[i] & 15]);
  }
  return s;
}

void Wipe(std::string* s) {
  if (!s->empty()) OPENSSL_cleanse(&(*s)[0], s->size());
  s->clear();
}

std::string Field(const char* f, size_t size) { return std::string(f, strnlen(f, size)); }

}  // namespace

DigestAlgo DigestAlgoOf(const char* algorithm) {
  if (algorithm == nullptr) return DigestAlgo::kNone;
  if (strncmp(algorithm, "SHA-256", 7) == 0) return DigestAlgo::kSha256;
  if (strncmp(algorithm, "MD5", 3) == 0) return DigestAlgo::kMd5;
  if (strncmp(algorithm, "SM3", 3) == 0) return DigestAlgo::kSm3;
  return DigestAlgo::kNone;
}

std::string DigestHex(DigestAlgo algo, const std::string& data, bool upperHex) {
  const EVP_MD* md = nullptr;
  switch (algo) {
    case DigestAlgo::kMd5: md = EVP_md5(); break;
    case DigestAlgo::kSha256: md = EVP_sha256(); break;
    case DigestAlgo::kSm3: md = EVP_sm3(); break;
    default: return std::string();
  }
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (md == nullptr || EVP_Digest(data.data(), data.size(), out, &len, md, nullptr) != 1)
    return std::string();
  std::string hex = Hex(out, len, upperHex);
  OPENSSL_cleanse(out, sizeof(out));
  return hex;
}

std::string DigestResponse(DigestAlgo algo, const std::string& user, const std::string& realm,
                           const std::string& password, const std::string& method,
                           const std::string& uri, const std::string& nonce, const std::string& nc,
                           const std::string& cnonce, const std::string& qop, bool upperHex) {
  if (algo == DigestAlgo::kNone) return std::string();
  std::string a1 = user + ":" + realm + ":" + password;
  std::string ha1 = DigestHex(algo, a1, upperHex);
  Wipe(&a1);
  std::string ha2 = DigestHex(algo, method + ":" + uri, upperHex);
  std::string all = ha1 + ":" + nonce + ":" + nc + ":" + cnonce + ":" + qop + ":" + ha2;
  Wipe(&ha1);
  std::string response = DigestHex(algo, all, upperHex);
  Wipe(&all);
  return response;
}

void CHttpTransfer::GenerateResponse(TLoHttpDigest* digest, const char* password,
                                     const char* method, int nc, int upperHex) {
  if (digest == nullptr) return;
  const bool upper = upperHex != 0;
  unsigned char raw[16];
  memcpy(raw, digest->cnonce, sizeof(raw));
  memset(digest->cnonce, 0, sizeof(digest->cnonce));
  const std::string cnonce = Hex(raw, sizeof(raw), upper);
  NexStrCopyN(digest->cnonce, cnonce.data(), cnonce.size());
  snprintf(digest->nc, sizeof(digest->nc), "%08d", nc);

  const DigestAlgo algo = DigestAlgoOf(digest->algorithm);
  if (algo == DigestAlgo::kNone) return;
  // The platform's SHA-256 variant puts the opaque value where the user name goes.
  std::string user = algo == DigestAlgo::kSha256 ? Field(digest->opaque, sizeof(digest->opaque))
                                                 : Field(digest->username, sizeof(digest->username));
  std::string pwd = password != nullptr ? password : "";
  const std::string m = method != nullptr ? method : "GET";
  const std::string uri = Field(digest->uri, sizeof(digest->uri));
  std::string response =
      DigestResponse(algo, user, Field(digest->realm, sizeof(digest->realm)), pwd, m, uri,
                     Field(digest->nonce, sizeof(digest->nonce)), Field(digest->nc, sizeof(digest->nc)),
                     Field(digest->cnonce, sizeof(digest->cnonce)),
                     Field(digest->qop, sizeof(digest->qop)), upper);
  Wipe(&pwd);
  NexStrCopyN(digest->response, response.data(), response.size());
  // A2 without its query: the parameter text may carry tokens.
  SdkLogPrintf("[CHttpTransfer::GenerateResponse] A2[%s:%s]\n", m.c_str(),
               HttpUrlForLog(uri).c_str());
  SdkLogPrintf("[CHttpTransfer::GenerateResponse] Encrypt ptSend->response[%s]", digest->response);
}

}  // namespace lohttp

namespace {

bool IsWs(char c) { return c == ' ' || c == '\t'; }

// Whether the comma-separated list holds the token "auth" (any case).
bool QopOffersAuth(const std::string& list) {
  size_t at = 0;
  while (at <= list.size()) {
    size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    size_t b = at, e = end;
    while (b < e && IsWs(list[b])) ++b;
    while (e > b && IsWs(list[e - 1])) --e;
    if (e - b == 4 && loStrNCaseCmp(list.c_str() + b, "auth", 4) == 0) return true;
    at = end + 1;
  }
  return false;
}

// Cut to the field like every text of the state; true when it had to be.
bool TakeText(char* field, size_t size, const std::string& value) {
  NexStrCopyN(field, value.data(), value.size(), static_cast<u32>(size));
  return value.size() >= size;
}

}  // namespace

int loHttpParseDigestChallengeEx(const char* headers, uint64_t length, const char* prefix,
                                 TLoHttpDigest* digest, uint32_t* faults) {
  if (faults != nullptr) *faults = 0;
  if (headers == nullptr || prefix == nullptr || digest == nullptr) return 0;
  const size_t n = strnlen(headers, static_cast<size_t>(length));
  const size_t plen = strlen(prefix);
  if (plen == 0) return 0;
  const char* c = headers;
  size_t i = std::string::npos;
  // Only at the start of a header line: the prefix inside another header's
  // value is no challenge.
  for (size_t p = 0; p + plen <= n;) {
    if (loStrNCaseCmp(c + p, prefix, plen) == 0) {
      i = p + plen;
      break;
    }
    const void* lf = memchr(c + p, '\n', n - p);
    if (lf == nullptr) break;
    p = static_cast<size_t>(static_cast<const char*>(lf) - c) + 1;
  }
  if (i == std::string::npos) return 0;
  size_t end = i;
  while (end < n && c[end] != '\r' && c[end] != '\n') ++end;  // this line only
  // "Digest" opens "Digest_MD5" too: the rest of the scheme word is no pair.
  while (i < end && !IsWs(c[i]) && c[i] != ',') ++i;

  struct Text {
    const char* name;
    char* field;
    size_t size;
  };
  const Text texts[] = {
      {"realm", digest->realm, sizeof(digest->realm)},
      {"qop", digest->qop, sizeof(digest->qop)},
      {"algorithm", digest->algorithm, sizeof(digest->algorithm)},
      {"nonce", digest->nonce, sizeof(digest->nonce)},
      {"opaque", digest->opaque, sizeof(digest->opaque)},
  };
  const unsigned kRealm = 1u << 0, kNonce = 1u << 3, kStale = 1u << 5;
  unsigned seen = 0;
  uint32_t found = 0;
  bool pairs = false, nonceEmpty = true;
  while (i < end) {
    while (i < end && (IsWs(c[i]) || c[i] == ',')) ++i;
    if (i >= end) break;
    const size_t ns = i;
    while (i < end && !IsWs(c[i]) && c[i] != ',' && c[i] != '=') ++i;
    const std::string name(c + ns, i - ns);
    size_t eq = i;
    while (eq < end && IsWs(c[eq])) ++eq;
    if (eq >= end || c[eq] != '=') {
      // A bare word after a pair is the scheme of the next challenge on the
      // line, whose pairs are not ours.
      if (pairs) break;
      continue;
    }
    i = eq + 1;
    while (i < end && IsWs(c[i])) ++i;
    std::string value;
    if (i < end && c[i] == '"') {
      ++i;
      while (i < end && c[i] != '"') {
        if (c[i] == '\\' && i + 1 < end) ++i;
        value.push_back(c[i]);
        ++i;
      }
      if (i < end) ++i;  // closing quote
    } else {
      const size_t vs = i;
      while (i < end && !IsWs(c[i]) && c[i] != ',') ++i;
      value.assign(c + vs, i - vs);
    }
    pairs = true;
    // qop offers a list ("auth,auth-int"): "auth" is the one answered.
    if (name == "qop" && QopOffersAuth(value)) value = "auth";
    unsigned bit = 0;
    for (size_t k = 0; k < sizeof(texts) / sizeof(texts[0]); ++k) {
      if (name != texts[k].name) continue;
      bit = 1u << k;
      if (TakeText(texts[k].field, texts[k].size, value)) found |= kLoHttpDigestCut;
      if (bit == kNonce) nonceEmpty = value.empty();
    }
    if (name == "stale") {
      bit = kStale;
      digest->stale = value == "true" ? 1 : 0;
    }
    if ((seen & bit) != 0) found |= kLoHttpDigestRepeated;
    seen |= bit;
  }
  if ((seen & kRealm) == 0) found |= kLoHttpDigestNoRealm;
  if (nonceEmpty) found |= kLoHttpDigestNoNonce;
  if (lohttp::DigestAlgoOf(digest->algorithm) == lohttp::DigestAlgo::kNone)
    found |= kLoHttpDigestUnknownAlgorithm;
  if (faults != nullptr) *faults = found;
  return 1;
}

int loHttpParseDigestChallenge(const char* headers, uint64_t length, const char* prefix,
                               TLoHttpDigest* digest) {
  return loHttpParseDigestChallengeEx(headers, length, prefix, digest, nullptr);
}

std::string loHttpDigestFaultText(uint32_t faults) {
  static const struct {
    uint32_t bit;
    const char* text;
  } kTexts[] = {
      {kLoHttpDigestNoRealm, "no realm"},
      {kLoHttpDigestNoNonce, "no nonce"},
      {kLoHttpDigestRepeated, "a parameter named twice"},
      {kLoHttpDigestCut, "a value longer than its field"},
      {kLoHttpDigestUnknownAlgorithm, "an algorithm other than MD5, SHA-256 and SM3"},
  };
  std::string out;
  for (const auto& t : kTexts) {
    if ((faults & t.bit) == 0) continue;
    if (!out.empty()) out += ", ";
    out += t.text;
  }
  return out;
}
