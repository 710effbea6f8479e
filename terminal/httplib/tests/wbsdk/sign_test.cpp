// Signing and splitting of built URLs; the OAuth signature is checked against
// an HMAC-SHA1 computed here from the signature base string.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "httplib/loHttpUtil.h"
#include "httplib/loTextConv.h"
#include "httplib/wbSdk.h"

namespace {

template <size_t N>
void Set(char (&field)[N], const char* text) {
  strncpy(field, text, N - 1);
  field[N - 1] = '\0';
}

TWbSdkSettings MakeSettings(int mode) {
  TWbSdkSettings s;
  memset(&s, 0, sizeof(s));
  s.mode = mode;
  Set(s.baseUrl, "http://h");
  Set(s.accountToken, "T");
  return s;
}

struct Signed {
  int result = 99;
  std::string url;
  std::string post;
  bool hasUrl = false;
  bool hasPost = false;
};

Signed Sign(const char* text, int method, const void* params, const TWbSdkSettings& s) {
  char* u = reinterpret_cast<char*>(0x1);
  char* p = reinterpret_cast<char*>(0x1);
  Signed out;
  out.result = wbSignUrl(&u, &p, text, method, params, &s);
  out.hasUrl = u != nullptr;
  out.hasPost = p != nullptr;
  if (u != nullptr) out.url = u;
  if (p != nullptr) out.post = p;
  free(u);
  free(p);
  return out;
}

TEST(WbSign, PlainModeSplitsPostsAtTheQuery) {
  const TWbSdkSettings s = MakeSettings(emWbMode_Plain);
  Signed r = Sign("http://h/meetingapi/meeting/end?account_token=T&meetingId=7", 2, nullptr, s);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.url, "http://h/meetingapi/meeting/end");
  EXPECT_EQ(r.post, "account_token=T&meetingId=7");

  r = Sign("http://h/a?x=1", 0, nullptr, s);  // GET keeps the whole text
  EXPECT_EQ(r.url, "http://h/a?x=1");
  EXPECT_FALSE(r.hasPost);

  r = Sign("http://h/a", 2, nullptr, s);  // a POST without query: URL, no body
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.url, "http://h/a");
  EXPECT_FALSE(r.hasPost);

  TWbSdkSettings cookie = MakeSettings(emWbMode_Cookie);
  r = Sign("http://h/a?x=1", 3, nullptr, cookie);
  EXPECT_EQ(r.url, "http://h/a");
  EXPECT_EQ(r.post, "x=1");
}

TEST(WbSign, MakeUrlGivesUrlAndPostText) {
  const TWbSdkSettings s = MakeSettings(emWbMode_Plain);
  TWbSdkMeetingIdParams p;
  memset(&p, 0, sizeof(p));
  p.meetingId = 7;
  TWbSdkUrl out;
  ASSERT_EQ(wbMakeUrl(&out, 82, &p, &s), 0);
  EXPECT_EQ(out.url, "http://h/meetingapi/meeting/end");
  EXPECT_EQ(out.post, "account_token=T&meetingId=7");
  TWbSdkUrl get;
  ASSERT_EQ(wbBuildUrl(&get, 77, &p, &s), 0);
  EXPECT_EQ(get.url, "http://h/meetingapi/meeting/getById?account_token=T&meetingId=7");
  EXPECT_EQ(get.post, "");
}

// ---- OAuth --------------------------------------------------------------------------

std::string Rfc3986(const std::string& s) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> Params(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t amp = text.find('&', pos);
    if (amp == std::string::npos) amp = text.size();
    const std::string item = text.substr(pos, amp - pos);
    const size_t eq = item.find('=');
    std::string name, value;
    UrlDecode(&name, item.data(), eq == std::string::npos ? item.size() : eq);
    if (eq != std::string::npos) UrlDecode(&value, item.data() + eq + 1, item.size() - eq - 1);
    out.emplace_back(name, value);
    pos = amp + 1;
  }
  return out;
}

// Recomputes the HMAC-SHA1 signature of the OAuth parameters.
void ExpectValidSignature(const std::string& method, const std::string& baseUrl,
                          const std::string& params, const std::string& consumerSecret,
                          const std::string& tokenSecret) {
  auto items = Params(params);
  std::string signature;
  std::vector<std::string> normalized;
  for (const auto& kv : items) {
    if (kv.first == "oauth_signature") {
      signature = kv.second;
      continue;
    }
    normalized.push_back(Rfc3986(kv.first) + "=" + Rfc3986(kv.second));
  }
  ASSERT_FALSE(signature.empty());
  std::sort(normalized.begin(), normalized.end());
  std::string joined;
  for (const auto& n : normalized) joined += (joined.empty() ? "" : "&") + n;
  const std::string base = method + "&" + Rfc3986(baseUrl) + "&" + Rfc3986(joined);
  const std::string key = Rfc3986(consumerSecret) + "&" + Rfc3986(tokenSecret);
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int macLen = 0;
  HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(base.data()), base.size(), mac, &macLen);
  unsigned char b64[64];
  const int n = EVP_EncodeBlock(b64, mac, static_cast<int>(macLen));
  EXPECT_EQ(signature, std::string(reinterpret_cast<char*>(b64), static_cast<size_t>(n)));
}

std::map<std::string, std::string> AsMap(const std::string& params) {
  std::map<std::string, std::string> m;
  for (const auto& kv : Params(params)) m[kv.first] = kv.second;
  return m;
}

TEST(WbSign, OAuthModeSignsAGetUrl) {
  TWbSdkSettings s = MakeSettings(emWbMode_OAuth);
  Set(s.consumerKey, "ck");
  Set(s.consumerSecret, "cs");
  TWbSdkNoParams rec;
  memset(&rec, 0, sizeof(rec));
  Set(rec.header.key, "tk");
  Set(rec.header.secret, "ts");
  Signed r = Sign("http://h/api/x?b=2&a=1", 0, &rec, s);
  ASSERT_EQ(r.result, 0);
  EXPECT_FALSE(r.hasPost);
  const size_t q = r.url.find('?');
  ASSERT_NE(q, std::string::npos);
  EXPECT_EQ(r.url.substr(0, q), "http://h/api/x");
  auto m = AsMap(r.url.substr(q + 1));
  EXPECT_EQ(m["a"], "1");
  EXPECT_EQ(m["b"], "2");
  EXPECT_EQ(m["oauth_consumer_key"], "ck");
  EXPECT_EQ(m["oauth_token"], "tk");
  EXPECT_EQ(m["oauth_signature_method"], "HMAC-SHA1");
  EXPECT_EQ(m["oauth_version"], "1.0");
  EXPECT_FALSE(m["oauth_nonce"].empty());
  EXPECT_FALSE(m["oauth_timestamp"].empty());
  ExpectValidSignature("GET", "http://h/api/x", r.url.substr(q + 1), "cs", "ts");
}

TEST(WbSign, OAuthModeSplitsAPostAndUsesTheDefaultConsumer) {
  loHttpSetDefaultConsumer("1234567890", "00112233445566778899aabbccddeeff");
  TWbSdkSettings s = MakeSettings(emWbMode_OAuth);  // no consumer of its own
  Signed r = Sign("http://h/api/login?account_token=T&username=a%20b", 2, nullptr, s);
  ASSERT_EQ(r.result, 0);
  EXPECT_EQ(r.url, "http://h/api/login");
  ASSERT_TRUE(r.hasPost);
  auto m = AsMap(r.post);
  EXPECT_EQ(m["oauth_consumer_key"], "1234567890");
  EXPECT_EQ(m["username"], "a b");
  EXPECT_EQ(m.count("oauth_token"), 0u);
  ExpectValidSignature("POST", "http://h/api/login", r.post, "00112233445566778899aabbccddeeff",
                       "");
}

}  // namespace
