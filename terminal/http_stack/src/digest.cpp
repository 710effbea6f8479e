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

}  // namespace

int loHttpParseDigestChallenge(const char* headers, uint64_t length, const char* prefix,
                               TLoHttpDigest* digest) {
  if (headers == nullptr || prefix == nullptr || digest == nullptr) return 0;
  const size_t n = strnlen(headers, static_cast<size_t>(length));
  const size_t plen = strlen(prefix);
  if (plen == 0) return 0;
  size_t at = std::string::npos;
  for (size_t p = 0; p + plen <= n; ++p) {
    // a header line that opens with the prefix, and the scheme word ends there
    if (p != 0 && headers[p - 1] != '\n') continue;
    if (loStrNCaseCmp(headers + p, prefix, plen) != 0) continue;
    char next = p + plen < n ? headers[p + plen] : '\0';
    if (next != '\0' && !IsWs(next) && next != '\r' && next != '\n' && next != ',') continue;
    at = p;
    break;
  }
  if (at == std::string::npos) return 0;
  size_t i = at + plen;
  size_t end = i;
  while (end < n && headers[end] != '\r' && headers[end] != '\n') ++end;  // this line only
  const char* c = headers;
  while (i < end) {
    while (i < end && IsWs(c[i])) ++i;
    if (i >= end) break;
    size_t ns = i;
    while (i < end && !IsWs(c[i])) {
      if (c[i] == '=' && i + 1 < end && !IsWs(c[i + 1]) && c[i + 1] != '=') break;
      ++i;
    }
    std::string name(c + ns, i - ns);
    std::string value;
    if (i < end && c[i] == '=') {
      ++i;
      if (i < end && c[i] == '"') {
        ++i;
        while (i < end && c[i] != '"') {
          if (c[i] == '\\' && i + 1 < end) ++i;
          value.push_back(c[i]);
          ++i;
        }
        if (i < end) ++i;  // closing quote
      } else {
        while (i < end && !IsWs(c[i]) && c[i] != ',') value.push_back(c[i++]);
      }
      if (i < end && c[i] == ',') ++i;
    }
    if (name == "realm") NexStrCopyN(digest->realm, value.data(), value.size());
    else if (name == "qop") NexStrCopyN(digest->qop, value.data(), value.size());
    else if (name == "algorithm") NexStrCopyN(digest->algorithm, value.data(), value.size());
    else if (name == "nonce") NexStrCopyN(digest->nonce, value.data(), value.size());
    else if (name == "opaque") NexStrCopyN(digest->opaque, value.data(), value.size());
    else if (name == "stale") digest->stale = value == "true" ? 1 : 0;
  }
  return 1;
}
