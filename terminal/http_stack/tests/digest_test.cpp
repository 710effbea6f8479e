// Digest challenges and responses: RFC vectors, the platform's SHA-256 and
// SM3 variants, the header as the access point reads it, and what may
// reach the log.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cloudsim/aps_accounts.h"
#include "cloudsim/aps_server.h"
#include "cloudsim/test_ca.h"
#include "digest_internal.h"
#include "http_stack/httpstack.h"
#include "http_stack/lohttp.h"
#include "lohttp_internal.h"

using namespace lohttp;

namespace {

TEST(DigestHash, KnownVectors) {
  EXPECT_EQ("66c7f0f462eeedd9d1f2d46bdc10e4e24167c4875cf2f7a2297da02b8f4ba8e0",
            DigestHex(DigestAlgo::kSm3, "abc", false));
  std::string abcd16;
  for (int i = 0; i < 16; ++i) abcd16 += "abcd";
  EXPECT_EQ("DEBE9FF92275B8A138604889C18E5A4D6FDB70E5387E5765293DCBA39C0C5732",
            DigestHex(DigestAlgo::kSm3, abcd16, true));
  EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", DigestHex(DigestAlgo::kMd5, "abc", false));
  EXPECT_EQ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
            DigestHex(DigestAlgo::kSha256, "abc", false));
  EXPECT_EQ("", DigestHex(DigestAlgo::kNone, "abc", false));
}

TEST(DigestHash, RfcResponseVectors) {
  // RFC 2617 section 3.5
  EXPECT_EQ("6629fae49393a05397450978507c4ef1",
            DigestResponse(DigestAlgo::kMd5, "Mufasa", "testrealm@host.com", "Circle Of Life",
                           "GET", "/dir/index.html", "dcd98b7102dd2f0e8b11d0f600bfb0c093",
                           "00000001", "0a4f113b", "auth", false));
  // RFC 7616 section 3.9.1 (the MD5 value as corrected by erratum 4897)
  const char* nonce = "7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v";
  const char* cnonce = "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ";
  EXPECT_EQ("8ca523f5e9506fed4657c9700eebdbec",
            DigestResponse(DigestAlgo::kMd5, "Mufasa", "http-auth@example.org", "Circle of Life",
                           "GET", "/dir/index.html", nonce, "00000001", cnonce, "auth", false));
  EXPECT_EQ("753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1",
            DigestResponse(DigestAlgo::kSha256, "Mufasa", "http-auth@example.org",
                           "Circle of Life", "GET", "/dir/index.html", nonce, "00000001", cnonce,
                           "auth", false));
}

TLoHttpDigest Fresh(const char* algorithm) {
  TLoHttpDigest d;
  memset(&d, 0, sizeof(d));
  strcpy(d.username, "alice");
  strcpy(d.realm, "cloud");
  strcpy(d.nonce, "nonce-1");
  strcpy(d.uri, "/api/v1/system/digest_login");
  strcpy(d.algorithm, algorithm);
  strcpy(d.qop, "auth");
  strcpy(d.opaque, "opq");
  strcpy(d.scheme, "Digest");
  for (int i = 0; i < 16; ++i) d.cnonce[i] = static_cast<char>(0xa0 + i);
  return d;
}

std::vector<std::string>* g_log = nullptr;
void Capture(const char* line) { g_log->push_back(line); }

TEST(DigestResponseGen, TheThreeVariants) {
  const std::string cnonceHex = "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf";
  TLoHttpDigest md5 = Fresh("MD5-sess");  // -sess reads as plain MD5
  CHttpTransfer::GenerateResponse(&md5, "pw", "POST", 10, 0);
  EXPECT_STREQ("00000010", md5.nc);
  EXPECT_EQ(cnonceHex, md5.cnonce);
  EXPECT_EQ(DigestResponse(DigestAlgo::kMd5, "alice", "cloud", "pw", "POST",
                           "/api/v1/system/digest_login", "nonce-1", "00000010", cnonceHex, "auth",
                           false),
            md5.response);

  // SHA-256: the opaque value, not the user name, opens A1
  TLoHttpDigest sha = Fresh("SHA-256");
  CHttpTransfer::GenerateResponse(&sha, "pw", "GET", 1, 0);
  EXPECT_STREQ("00000001", sha.nc);
  EXPECT_EQ(DigestResponse(DigestAlgo::kSha256, "opq", "cloud", "pw", "GET",
                           "/api/v1/system/digest_login", "nonce-1", "00000001", cnonceHex, "auth",
                           false),
            sha.response);
  EXPECT_EQ(64u, strlen(sha.response));

  // SM3 with upper-case hex everywhere
  TLoHttpDigest sm3 = Fresh("SM3");
  strcpy(sm3.scheme, "Digest_SM3");
  CHttpTransfer::GenerateResponse(&sm3, "pw", "POST", 3, 1);
  std::string upper = "A0A1A2A3A4A5A6A7A8A9AAABACADAEAF";
  EXPECT_EQ(upper, sm3.cnonce);
  EXPECT_EQ(DigestResponse(DigestAlgo::kSm3, "alice", "cloud", "pw", "POST",
                           "/api/v1/system/digest_login", "nonce-1", "00000003", upper, "auth", true),
            sm3.response);
  for (const char* p = sm3.response; *p; ++p) EXPECT_FALSE(*p >= 'a' && *p <= 'f');

  // unknown algorithm: cnonce and nc still written, no response
  TLoHttpDigest other = Fresh("SHA-512");
  CHttpTransfer::GenerateResponse(&other, "pw", "GET", 1, 0);
  EXPECT_STREQ("", other.response);
  EXPECT_EQ(cnonceHex, other.cnonce);
}

TEST(DigestResponseGen, LogsNeitherPasswordNorA1) {
  std::vector<std::string> log;
  g_log = &log;
  loHttpSetLogHook(&Capture);
  TLoHttpDigest d = Fresh("MD5");
  strcpy(d.uri, "/aps/v1/login?account_token=tok123");
  CHttpTransfer::GenerateResponse(&d, "Pa55word", "POST", 1, 0);
  loHttpSetLogHook(nullptr);
  g_log = nullptr;
  const std::string ha1 = DigestHex(DigestAlgo::kMd5, "alice:cloud:Pa55word", false);
  ASSERT_FALSE(log.empty());
  for (const std::string& line : log) {
    EXPECT_EQ(std::string::npos, line.find("Pa55word")) << line;
    EXPECT_EQ(std::string::npos, line.find(ha1)) << line;
    EXPECT_EQ(std::string::npos, line.find("tok123")) << line;
  }
  EXPECT_NE(std::string::npos,
            log.back().find(std::string("Encrypt ptSend->response[") + d.response + "]"));
}

TEST(DigestChallenge, ReadsTheChallengeLine) {
  const char* prefix = "WWW-Authenticate: Digest";
  auto parse = [&](const std::string& headers, TLoHttpDigest* d, const char* pfx = nullptr) {
    memset(d, 0, sizeof(*d));
    return loHttpParseDigestChallenge(headers.c_str(), headers.size() + 1, pfx ? pfx : prefix, d);
  };
  TLoHttpDigest d;
  ASSERT_EQ(1, parse("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"r\", "
                     "qop=\"auth\", nonce=\"n1\", opaque=\"o\", algorithm=MD5\r\n\r\n",
                     &d));
  EXPECT_STREQ("r", d.realm);
  EXPECT_STREQ("auth", d.qop);
  EXPECT_STREQ("n1", d.nonce);
  EXPECT_STREQ("o", d.opaque);
  EXPECT_STREQ("MD5", d.algorithm);

  ASSERT_EQ(1, parse("www-authenticate: digest realm=\"low\"\r\n", &d));
  EXPECT_STREQ("low", d.realm);

  struct StaleRow {
    const char* text;
    char stale;
  };
  for (StaleRow r : {StaleRow{"stale=TRUE", 0}, StaleRow{"stale=true", 1},
                     StaleRow{"stale=\"true\"", 1}, StaleRow{"stale=false", 0}}) {
    ASSERT_EQ(1, parse(std::string("WWW-Authenticate: Digest nonce=\"x\", ") + r.text + "\r\n", &d));
    EXPECT_EQ(r.stale, d.stale) << r.text;
  }

  ASSERT_EQ(1, parse("WWW-Authenticate: Digest realm=\"a\\\"b\\\\c\"\r\n", &d));
  EXPECT_STREQ("a\"b\\c", d.realm);

  // over-long values are cut to the field
  ASSERT_EQ(1, parse("WWW-Authenticate: Digest qop=\"auth-int,more\", realm=\"" +
                         std::string(300, 'R') + "\"\r\n",
                     &d));
  EXPECT_STREQ("auth-int", d.qop);
  EXPECT_EQ(64u, strlen(d.realm));
}

// qop offers a list; "auth" is answered wherever it stands in it.
TEST(DigestChallenge, QopIsReadWholeAndAuthChosen) {
  const struct {
    const char* qop;
    const char* chosen;
    bool cut;
  } kRows[] = {
      {"qop=\"auth,auth-int\"", "auth", false},
      {"qop=\"auth-int, auth\"", "auth", false},
      {"qop=\"auth-int ,  AUTH ,x-other-long-one\"", "auth", false},
      {"qop=auth", "auth", false},
      {"qop=\"auth-int\"", "auth-int", false},
      {"qop=\"authx,auth-int\"", "authx,au", true},
  };
  for (const auto& r : kRows) {
    const std::string h = std::string("WWW-Authenticate: Digest realm=\"r\", nonce=\"n\", ") + r.qop +
                          ", algorithm=MD5\r\n";
    TLoHttpDigest d;
    memset(&d, 0, sizeof(d));
    uint32_t faults = 0;
    ASSERT_EQ(1, loHttpParseDigestChallengeEx(h.c_str(), h.size() + 1, "WWW-Authenticate: Digest", &d,
                                              &faults));
    EXPECT_STREQ(r.chosen, d.qop) << r.qop;
    EXPECT_EQ(r.cut, (faults & kLoHttpDigestCut) != 0) << r.qop;
  }
}

// One row per challenge a server may send: the scheme words, the ways of
// writing the pairs, several challenges on a line and several lines, and the
// faults that make a challenge unusable. Every row is read by both calls.
TEST(DigestChallenge, ReadsTheChallengeTheLineOpens) {
  const std::string kDigest = "WWW-Authenticate: Digest";
  const std::string kMd5 = "WWW-Authenticate: Digest_MD5";
  const std::string kSm3 = "WWW-Authenticate: Digest_SM3";
  const std::string kWord = std::string(64 * 1024, 'n');
  const uint32_t kBare = kLoHttpDigestNoRealm | kLoHttpDigestNoNonce | kLoHttpDigestUnknownAlgorithm;
  struct Row {
    const char* what;
    std::string headers;
    std::string prefix;
    int found;
    std::string realm, nonce, algorithm, qop, opaque;
    char stale;
    uint32_t faults;
  };
  const Row rows[] = {
      // The scheme words.
      {"Digest_MD5 under the Digest prefix",
       "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest_MD5 realm=\"aps\", qop=\"auth\", "
       "nonce=\"n1\", opaque=\"o\", algorithm=MD5\r\n\r\n",
       kDigest, 1, "aps", "n1", "MD5", "auth", "o", 0, 0},
      {"Digest_MD5 under its own prefix",
       "WWW-Authenticate: Digest_MD5 realm=\"aps\", nonce=\"n1\", algorithm=SHA-256\r\n", kMd5, 1,
       "aps", "n1", "SHA-256", "", "", 0, 0},
      {"Digest_SM3 under its own prefix",
       "WWW-Authenticate: Digest_SM3 realm=\"sm\", nonce=\"n1\", algorithm=SM3\r\n", kSm3, 1, "sm",
       "n1", "SM3", "", "", 0, 0},
      {"the word in capitals", "www-authenticate: DIGEST_MD5 realm=r, nonce=n1, algorithm=MD5",
       kMd5, 1, "r", "n1", "MD5", "", "", 0, 0},
      {"Digest under the Digest_MD5 prefix",
       "WWW-Authenticate: Digest realm=\"r\", nonce=\"n1\", algorithm=MD5\r\n", kMd5, 0, "", "",
       "", "", "", 0, 0},
      {"the first line the prefix opens",
       "WWW-Authenticate: Digest_SM3 realm=\"sm\", nonce=\"n1\", algorithm=SM3\r\n"
       "WWW-Authenticate: Digest realm=\"md\", nonce=\"n2\", algorithm=MD5\r\n",
       kDigest, 1, "sm", "n1", "SM3", "", "", 0, 0},
      {"a later line of its own word",
       "WWW-Authenticate: Digest realm=\"md\", nonce=\"n2\", algorithm=MD5\r\n"
       "WWW-Authenticate: Digest_SM3 realm=\"sm\", nonce=\"n1\", algorithm=SM3\r\n",
       kSm3, 1, "sm", "n1", "SM3", "", "", 0, 0},
      {"several WWW-Authenticate lines",
       "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"b\"\r\n"
       "WWW-Authenticate: Negotiate\r\nWWW-Authenticate: Digest_MD5 realm=\"r\", nonce=\"n1\", "
       "algorithm=MD5\r\nWWW-Authenticate: Digest realm=\"late\"\r\n\r\n",
       kDigest, 1, "r", "n1", "MD5", "", "", 0, 0},
      // Ways of writing the pairs.
      {"bare values", "WWW-Authenticate: Digest_MD5 realm=r,nonce=n1,qop=auth,algorithm=MD5,opaque=o",
       kDigest, 1, "r", "n1", "MD5", "auth", "o", 0, 0},
      {"blanks around = and tabs",
       "WWW-Authenticate: Digest_MD5 \t realm = \"r\" ,nonce=\t\"n1\",qop= auth , algorithm =MD5\r\n",
       kDigest, 1, "r", "n1", "MD5", "auth", "", 0, 0},
      {"commas in odd places",
       "WWW-Authenticate: Digest_MD5, ,, realm=\"r\",,, nonce=\"n1\" ,algorithm=MD5,,\r\n", kMd5, 1,
       "r", "n1", "MD5", "", "", 0, 0},
      {"no commas at all", "WWW-Authenticate: Digest realm=\"r\" nonce=\"n1\" algorithm=MD5\r\n",
       kDigest, 1, "r", "n1", "MD5", "", "", 0, 0},
      {"comma, = and escapes inside quotes",
       "WWW-Authenticate: Digest realm=\"a, b=c \\\"q\\\"\", nonce=\"n1\", algorithm=MD5\r\n", kDigest,
       1, "a, b=c \"q\"", "n1", "MD5", "", "", 0, 0},
      {"a base64 nonce", "WWW-Authenticate: Digest realm=r, nonce=YWJj==, algorithm=MD5\r\n",
       kDigest, 1, "r", "YWJj==", "MD5", "", "", 0, 0},
      {"unknown parameters are passed over",
       "WWW-Authenticate: Digest_MD5 realm=\"r\", domain=\"/ /x\", nonce=\"n1\", charset=UTF-8, "
       "userhash=true, algorithm=MD5, stale=true\r\n",
       kDigest, 1, "r", "n1", "MD5", "", "", 1, 0},
      {"a bare word before the first pair", "WWW-Authenticate: Digest MD5 realm=r, nonce=n1, algorithm=MD5",
       kDigest, 1, "r", "n1", "MD5", "", "", 0, 0},
      // Several challenges on one line: ours ends where the next one's word stands.
      {"a challenge after ours",
       "WWW-Authenticate: Digest_MD5 realm=\"r\", nonce=\"n1\", algorithm=MD5, Basic realm=\"b\", "
       "Digest_SM3 realm=\"sm\", nonce=\"n2\", algorithm=SM3, stale=true\r\n",
       kDigest, 1, "r", "n1", "MD5", "", "", 0, 0},
      {"a token68 challenge after ours",
       "WWW-Authenticate: Digest realm=r, nonce=n1, algorithm=MD5, Negotiate YWJj, Other nonce=n2",
       kDigest, 1, "r", "n1", "MD5", "", "", 0, 0},
      {"the next challenge's pairs are not ours",
       "WWW-Authenticate: Digest_MD5 realm=\"r\", Other nonce=\"n1\", algorithm=MD5\r\n", kDigest, 1,
       "r", "", "", "", "", 0, kLoHttpDigestNoNonce | kLoHttpDigestUnknownAlgorithm},
      {"ours after another challenge is not at a line start",
       "WWW-Authenticate: Basic realm=\"b\", Digest realm=\"r\", nonce=\"n1\"\r\n", kDigest, 0, "", "",
       "", "", "", 0, 0},
      // Faults: read all the same, and named.
      {"an empty block", "", kDigest, 0, "", "", "", "", "", 0, 0},
      {"an empty challenge line", "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: \r\n\r\n", kDigest,
       0, "", "", "", "", "", 0, 0},
      {"the word alone", "WWW-Authenticate: Digest\r\n", kDigest, 1, "", "", "", "", "", 0, kBare},
      {"the word and a comma", "WWW-Authenticate: Digest_MD5,\r\nX-Next: realm=r", kDigest, 1, "", "",
       "", "", "", 0, kBare},
      {"unknown words only", "WWW-Authenticate: Digest_XYZ foo bar, baz\r\n", kDigest, 1, "", "", "",
       "", "", 0, kBare},
      {"no realm", "WWW-Authenticate: Digest_MD5 nonce=\"n1\", algorithm=MD5\r\n", kDigest, 1, "", "n1",
       "MD5", "", "", 0, kLoHttpDigestNoRealm},
      {"no nonce", "WWW-Authenticate: Digest_MD5 realm=\"r\", algorithm=MD5\r\n", kDigest, 1, "r", "",
       "MD5", "", "", 0, kLoHttpDigestNoNonce},
      {"an empty nonce", "WWW-Authenticate: Digest realm=\"r\", nonce=, algorithm=MD5\r\n", kDigest, 1,
       "r", "", "MD5", "", "", 0, kLoHttpDigestNoNonce},
      {"a repeated nonce: the later stands",
       "WWW-Authenticate: Digest realm=\"r\", nonce=\"n1\", algorithm=MD5, nonce=\"n2\"\r\n", kDigest, 1,
       "r", "n2", "MD5", "", "", 0, kLoHttpDigestRepeated},
      {"a repeated stale",
       "WWW-Authenticate: Digest realm=r, nonce=n1, algorithm=MD5, stale=true, stale=false\r\n",
       kDigest, 1, "r", "n1", "MD5", "", "", 0, kLoHttpDigestRepeated},
      {"an unknown algorithm", "WWW-Authenticate: Digest realm=r, nonce=n1, algorithm=SHA-512\r\n",
       kDigest, 1, "r", "n1", "SHA-512", "", "", 0, kLoHttpDigestUnknownAlgorithm},
      {"a 64 KB nonce", "WWW-Authenticate: Digest realm=r, nonce=\"" + kWord + "\", algorithm=MD5\r\n",
       kDigest, 1, "r", std::string(192, 'n'), "MD5", "", "", 0, kLoHttpDigestCut},
      {"a 64 KB scheme word", "WWW-Authenticate: Digest" + kWord + " realm=r, nonce=n1, algorithm=MD5",
       kDigest, 1, "r", "n1", "MD5", "", "", 0, 0},
      {"64 KB of commas", "WWW-Authenticate: Digest " + std::string(64 * 1024, ','), kDigest, 1, "", "",
       "", "", "", 0, kBare},
      {"an unclosed quote of 64 KB", "WWW-Authenticate: Digest realm=r, nonce=n1, opaque=\"" + kWord,
       kDigest, 1, "r", "n1", "", "", std::string(256, 'n'), 0,
       kLoHttpDigestCut | kLoHttpDigestUnknownAlgorithm},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    TLoHttpDigest d, plain;
    memset(&d, 0, sizeof(d));
    memset(&plain, 0, sizeof(plain));
    uint32_t faults = 0xdead;
    ASSERT_EQ(r.found, loHttpParseDigestChallengeEx(r.headers.c_str(), r.headers.size() + 1,
                                                    r.prefix.c_str(), &d, &faults));
    ASSERT_EQ(r.found, loHttpParseDigestChallenge(r.headers.c_str(), r.headers.size() + 1,
                                                  r.prefix.c_str(), &plain));
    EXPECT_EQ(0, memcmp(&d, &plain, sizeof(d)));
    EXPECT_EQ(r.faults, faults) << loHttpDigestFaultText(faults);
    EXPECT_EQ(r.realm, d.realm);
    EXPECT_EQ(r.nonce, d.nonce);
    EXPECT_EQ(r.algorithm, d.algorithm);
    EXPECT_EQ(r.qop, d.qop);
    EXPECT_EQ(r.opaque, d.opaque);
    EXPECT_EQ(r.stale, d.stale);
  }
  EXPECT_EQ("no realm, no nonce", loHttpDigestFaultText(kLoHttpDigestNoRealm | kLoHttpDigestNoNonce));
  EXPECT_EQ("", loHttpDigestFaultText(0));
}

// Whatever scheme word opened it, the response is the one of the
// challenge's algorithm.
TEST(DigestChallenge, TheResponseFollowsTheAlgorithmNotTheWord) {
  const struct {
    const char* line;
    DigestAlgo algo;
  } rows[] = {
      {"WWW-Authenticate: Digest_MD5 realm=\"aps\", qop=\"auth\", nonce=\"n1\", algorithm=MD5",
       DigestAlgo::kMd5},
      {"WWW-Authenticate: Digest_MD5 realm=\"aps\", qop=\"auth\", nonce=\"n1\", algorithm=SM3",
       DigestAlgo::kSm3},
      {"WWW-Authenticate: Digest_SM3 realm=\"aps\", qop=\"auth\", nonce=\"n1\", algorithm=SM3",
       DigestAlgo::kSm3},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.line);
    TLoHttpDigest d;
    memset(&d, 0, sizeof(d));
    const std::string h = std::string(r.line) + "\r\n";
    ASSERT_EQ(1, loHttpParseDigestChallenge(h.c_str(), h.size() + 1, "WWW-Authenticate: Digest", &d));
    strcpy(d.username, "alice");
    strcpy(d.uri, "/aps/v1/login?username=alice");
    memset(d.cnonce, 0x5a, 16);
    CHttpTransfer::GenerateResponse(&d, "secret", "POST", 1, 0);
    EXPECT_EQ(DigestResponse(r.algo, "alice", "aps", "secret", "POST", "/aps/v1/login?username=alice",
                             "n1", "00000001", d.cnonce, "auth", false),
              d.response);
  }
}

TEST(DigestChallenge, StaysOnItsOwnLine) {
  TLoHttpDigest d;
  memset(&d, 0, sizeof(d));
  std::string h =
      "HTTP/1.1 401 Unauthorized\r\nX-Note: WWW-Authenticate: Digest realm=\"fake\"\r\n"
      "WWW-Authenticate: Digest realm=\"real\"\r\nX-Other: nonce=\"evil\", opaque=\"evil\"\r\n\r\n";
  ASSERT_EQ(1, loHttpParseDigestChallenge(h.c_str(), h.size() + 1, "WWW-Authenticate: Digest", &d));
  EXPECT_STREQ("real", d.realm);
  EXPECT_STREQ("", d.nonce);  // the next header line is not part of the challenge
  EXPECT_STREQ("", d.opaque);

  memset(&d, 0, sizeof(d));
  strcpy(d.realm, "untouched");
  std::string none = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\n\r\n";
  EXPECT_EQ(0, loHttpParseDigestChallenge(none.c_str(), none.size() + 1,
                                           "WWW-Authenticate: Digest", &d));
  EXPECT_STREQ("untouched", d.realm);
  // only `length` bytes are looked at
  std::string cut = "WWW-Authenticate: Digest realm=\"abcdef\"";
  memset(&d, 0, sizeof(d));
  EXPECT_EQ(1, loHttpParseDigestChallenge(cut.c_str(), 34, "WWW-Authenticate: Digest", &d));
  EXPECT_STREQ("ab", d.realm);
  EXPECT_EQ(0, loHttpParseDigestChallenge(nullptr, 10, "x", &d));
}

TEST(DigestAuthorization, HeaderValueFormat) {
  TLoHttpDigest d = Fresh("MD5");
  CHttpTransfer::GenerateResponse(&d, "pw", "POST", 1, 0);
  std::string v = BuildDigestAuthorization(d);
  EXPECT_EQ(std::string("Digest username=\"alice\", realm=\"cloud\", nonce=\"nonce-1\", "
                        "uri=\"/api/v1/system/digest_login\", cnonce=\"") +
                d.cnonce + "\", algorithm=MD5, qop=auth, opaque=opq, nc=00000001, response=\"" +
                d.response + "\"",
            v);
  // No buffer of its own: a URI at its field's limit stays whole.
  memset(d.uri, 'u', sizeof(d.uri) - 1);
  d.uri[sizeof(d.uri) - 1] = '\0';
  v = BuildDigestAuthorization(d);
  EXPECT_NE(v.find("uri=\"" + std::string(sizeof(d.uri) - 1, 'u') + "\""), std::string::npos);
}

// What a server sent goes back as data: quotes and backslashes escaped in
// the quoted values, a value that would not read as one where the header
// has it bare goes quoted, so no value closes its quotes or adds a
// parameter: read back, every value is the one the server gave.
TEST(DigestAuthorization, ValuesFromTheServerAreQuotedAndEscaped) {
  const struct {
    const char* challenge;
    const char* expected;  // in the header
  } kRows[] = {
      {"realm=\"a\\\"b\\\\c\"", "realm=\"a\\\"b\\\\c\""},
      {"nonce=\"n\\\", realm=\\\"evil\"", "nonce=\"n\\\", realm=\\\"evil\""},
      {"opaque=\"o p,q\"", "opaque=\"o p,q\""},
      {"opaque=\"=x\"", "opaque=\"=x\""},
      // Not a token but one value: bare, as the servers read it.
      {"opaque=\"b64/+x==\"", "opaque=b64/+x==, "},
      {"algorithm=\"MD5, realm=evil\"", "algorithm=\"MD5, realm=evil\""},
      // Bare, nothing would stand between "=" and the next ",".
      {"opaque=\"\"", "opaque=\"\", "},
  };
  for (const auto& r : kRows) {
    const std::string h = std::string("WWW-Authenticate: Digest realm=\"r\", nonce=\"n\", qop=auth, ") +
                          "algorithm=MD5, " + r.challenge + "\r\n";
    TLoHttpDigest d;
    memset(&d, 0, sizeof(d));
    ASSERT_EQ(1, loHttpParseDigestChallenge(h.c_str(), h.size() + 1, "WWW-Authenticate: Digest", &d));
    strcpy(d.username, "alice");
    strcpy(d.uri, "/x");
    strcpy(d.scheme, "Digest");
    CHttpTransfer::GenerateResponse(&d, "pw", "POST", 1, 0);
    const std::string v = BuildDigestAuthorization(d);
    EXPECT_NE(v.find(r.expected), std::string::npos) << v;
    const std::string back = "Authorization: " + v + "\r\n";
    TLoHttpDigest b;
    memset(&b, 0, sizeof(b));
    ASSERT_EQ(1, loHttpParseDigestChallenge(back.c_str(), back.size() + 1, "Authorization: Digest", &b));
    EXPECT_STREQ(b.realm, d.realm) << v;
    EXPECT_STREQ(b.nonce, d.nonce) << v;
    EXPECT_STREQ(b.opaque, d.opaque) << v;
    EXPECT_STREQ(b.algorithm, d.algorithm) << v;
    EXPECT_STREQ(b.qop, "auth") << v;
  }
}

// The header as the access point reads it, literally in the client's
// format: each algorithm, and the access-point login's own challenge word,
// answered with what the challenge gave. A quoted opaque would open A1 of
// SHA-256 with its quotes, and would not be the opaque the server sent.
TEST(DigestAuthorization, TheAccessPointReadingTheFormatLiterallyAcceptsIt) {
  cloudsim::TestCa ca;
  auto accounts = std::make_shared<cloudsim::AccountStore>();
  accounts->Add({"alice", "Pw-aps-1", "0512", "a@x", "alice", "", ""});
  const struct {
    cloudsim::ApsDigest digest;
    const char* word;
  } kRows[] = {
      {cloudsim::ApsDigest::kMd5, "Digest"},
      {cloudsim::ApsDigest::kSha256, "Digest"},
      {cloudsim::ApsDigest::kSm3, "Digest"},
      {cloudsim::ApsDigest::kMd5, "Digest_MD5"},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(std::to_string(static_cast<int>(row.digest)) + " " + row.word);
    cloudsim::ApsOptions o;
    o.accounts = accounts;
    o.digest = row.digest;
    o.challenge_word = row.word;
    cloudsim::ApsServer aps(ca, o);
    const std::string headers = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: " +
                                aps.ChallengeHeader() + "\r\nContent-Length: 0\r\n\r\n";
    TLoHttpDigest d;
    memset(&d, 0, sizeof(d));
    const std::string prefix = std::string("WWW-Authenticate: ") + row.word;
    ASSERT_EQ(1, loHttpParseDigestChallenge(headers.c_str(), headers.size() + 1, prefix.c_str(), &d));
    cloudsim::RecordedRequest login;
    login.method = "POST";
    login.path = "/aps/v1/login";
    login.body = "username=alice&version=5.0.1";
    strcpy(d.username, "alice");
    strcpy(d.uri, (login.path + "?" + login.body).c_str());
    strcpy(d.scheme, "Digest");
    for (int i = 0; i < 16; ++i) d.cnonce[i] = static_cast<char>(0x30 + i);
    CHttpTransfer::GenerateResponse(&d, "Pw-aps-1", "POST", 1, 0);
    const std::string v = BuildDigestAuthorization(d);
    login.headers.push_back({"Authorization", v});
    std::string why;
    EXPECT_TRUE(aps.DigestOk(login, &why)) << why << "\n" << v;
    EXPECT_NE(v.find(std::string(", opaque=") + d.opaque + ", "), std::string::npos) << v;

    // The same header with a wrong password is refused: the check is real.
    TLoHttpDigest wrong = d;
    for (int i = 0; i < 16; ++i) wrong.cnonce[i] = static_cast<char>(0x30 + i);
    CHttpTransfer::GenerateResponse(&wrong, "Pw-aps-2", "POST", 1, 0);
    login.headers.back().value = BuildDigestAuthorization(wrong);
    EXPECT_FALSE(aps.DigestOk(login, &why));
  }
}

}  // namespace
