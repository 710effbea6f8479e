// The access-point fake's own digest check, for the three algorithms and
// a challenge word of the access-point login, and its account store.
#include <gtest/gtest.h>

#include <Poco/Net/HTTPAuthenticationParams.h>

#include "cloudsim/aps_server.h"
#include "cloudsim/digest.h"
#include "test_util.h"

namespace {

using cloudsim::ApsDigest;

std::string Param(const std::string& challenge, const std::string& name) {
  Poco::Net::HTTPAuthenticationParams p(challenge.substr(challenge.find(' ') + 1));
  return p.has(name) ? p.get(name) : "";
}

struct Signed {
  std::string uri;
  std::string nc = "00000001";
  std::string user = "alice";
  std::string password = "secret";
  std::string nonce;  // "" = the challenge's
  bool quote_opaque = false;  // as RFC 7616 writes it; the program writes it bare
};

cloudsim::RecordedRequest SignedLogin(const std::string& challenge, ApsDigest digest,
                                      const Signed& s) {
  cloudsim::RecordedRequest r;
  r.method = "POST";
  r.path = "/aps/v1/login";
  r.body = "username=" + s.user + "&version=5.0";
  const std::string nonce = s.nonce.empty() ? Param(challenge, "nonce") : s.nonce;
  const std::string opaque = Param(challenge, "opaque");
  const std::string uri = s.uri.empty() ? "/aps/v1/login?" + r.body : s.uri;
  cloudsim::DigestVariant v = cloudsim::DigestVariant::kMd5;
  std::string first = s.user;
  if (digest == ApsDigest::kSha256) {
    v = cloudsim::DigestVariant::kSha256OpaqueUser;
    first = opaque;
  } else if (digest == ApsDigest::kSm3) {
    v = cloudsim::DigestVariant::kSm3Upper;
  }
  const std::string response = cloudsim::ComputeDigestResponse(
      v, false, first, Param(challenge, "realm"), s.password, "POST", uri, nonce, s.nc,
      "0a1b2c3d4e5f60718293a4b5c6d7e8f9", "auth");
  r.headers.push_back({"Authorization",
                       "Digest username=\"" + s.user + "\", realm=\"" + Param(challenge, "realm") +
                           "\", nonce=\"" + nonce + "\", uri=\"" + uri +
                           "\", cnonce=\"0a1b2c3d4e5f60718293a4b5c6d7e8f9\", algorithm=" +
                           Param(challenge, "algorithm") + ", qop=auth, opaque=" +
                           (s.quote_opaque ? "\"" + opaque + "\"" : opaque) +
                           ", nc=" + s.nc + ", response=\"" + response + "\""});
  return r;
}

TEST(ApsFake, ChecksEachDigestAlgorithmWithTheUriAsSent) {
  cloudsim::TestCa ca;
  auto accounts = std::make_shared<cloudsim::AccountStore>();
  accounts->Add({"alice", "secret", "0512", "a@x", "alice", "", ""});
  // The challenge's word is the configured one; the answer is a Digest one.
  const struct {
    ApsDigest d;
    const char* word;
  } rows[] = {{ApsDigest::kMd5, "Digest"},
              {ApsDigest::kSha256, "Digest"},
              {ApsDigest::kSm3, "Digest"},
              {ApsDigest::kMd5, "Digest_MD5"}};
  for (const auto& row : rows) {
    const ApsDigest d = row.d;
    SCOPED_TRACE(row.word);
    cloudsim::ApsOptions o;
    o.accounts = accounts;
    o.digest = d;
    o.challenge_word = row.word;
    cloudsim::ApsServer aps(ca, o);
    const std::string ch = aps.ChallengeHeader();
    EXPECT_EQ(0u, ch.find(std::string(row.word) + " realm=\"aps\", ")) << ch;
    std::string why;
    EXPECT_TRUE(aps.DigestOk(SignedLogin(ch, d, Signed{}), &why)) << why;
    // The challenge quotes opaque: an answer may echo it so.
    EXPECT_TRUE(aps.DigestOk(SignedLogin(ch, d, Signed{"", "00000001", "alice", "secret", "", true}),
                             &why))
        << why;
    struct Bad {
      Signed s;
      const char* what;
    };
    const Bad bad[] = {
        {{"/aps/v1/login", "00000001", "alice", "secret", ""}, "uri without the parameters"},
        {{"", "1", "alice", "secret", ""}, "nonce count not eight digits"},
        {{"", "00000001", "alice", "wrong", ""}, "wrong password"},
        {{"", "00000001", "alice", "secret", "feedfeed"}, "nonce never issued"},
        {{"", "00000001", "bob", "secret", ""}, "unknown user"},
    };
    for (const Bad& b : bad) {
      EXPECT_FALSE(aps.DigestOk(SignedLogin(ch, d, b.s), &why)) << b.what;
    }
  }
}

TEST(ApsFake, AccountStoreKnowsTheTokensItIssued) {
  cloudsim::AccountStore store;
  store.Add({"alice", "secret", "", "", "", "", ""});
  const std::string t = store.IssueToken("alice");
  EXPECT_EQ("alice", store.UserOfToken(t).value_or(""));
  EXPECT_EQ(1u, store.Tokens("alice").size());
  store.RevokeTokens("alice");
  EXPECT_FALSE(store.UserOfToken(t).has_value());
}

// The legacy dialect on its plain port: platform information, the MD5
// password login with scripted codes and the plain address list, the
// registration, and 405 to the kind-3 login.
TEST(ApsFake, LegacyDialectOnThePlainPort) {
  cloudsim::TestCa ca;
  auto accounts = std::make_shared<cloudsim::AccountStore>();
  accounts->Add({"alice", "secret", "0512", "a@x", "alice", "", ""});
  cloudsim::ApsOptions o;
  o.accounts = accounts;
  o.legacy = true;
  o.cvs = {"127.0.0.3", "cvs", 82, 9443};
  cloudsim::ApsServer aps(ca, o);
  ASSERT_NE(0, aps.http_port());
  ASSERT_NE(aps.port(), aps.http_port());
  auto get = [&](const std::string& target) {
    cloudsim_test::RawClient c(aps.http_port());
    c.Send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    return c.ReadToClose();
  };
  EXPECT_NE(std::string::npos, get("/v5/aps/platinfo").find("\"sino_encrypt\":0"));
  const std::string md5 = cloudsim::DigestHex("MD5", "secret", false);
  const std::string ok = get("/v5/aps/login?UserName=alice&PassWord=" + md5);
  EXPECT_NE(std::string::npos, ok.find("\"m_szToken\""));
  EXPECT_NE(std::string::npos, ok.find("\"m_tCvsAddrInfo\""));
  EXPECT_EQ(std::string::npos, ok.find("m_tApsSrvIpList"));
  EXPECT_EQ(1u, accounts->Tokens("alice").size());
  EXPECT_NE(std::string::npos,
            get("/v5/aps/login?UserName=alice&PassWord=" + cloudsim::DigestHex("MD5", "x", false))
                .find("\"m_dwErrorId\":22007"));
  aps.PushLoginCode(22001);
  EXPECT_NE(std::string::npos, get("/v5/aps/login?UserName=alice&PassWord=" + md5).find("22001"));
  aps.SetPlainList({{{"127.0.0.9", "aps9", 8080, 0}, 0, 30000}});
  const std::string listed = get("/v5/aps/login?UserName=alice&PassWord=" + md5);
  EXPECT_NE(std::string::npos, listed.find("\"m_tApsSrvIpList\""));
  EXPECT_NE(std::string::npos, listed.find("\"127.0.0.9\""));
  EXPECT_NE(std::string::npos, get("/v5/aps/register?DeviceId=1").find("\"m_szE164NO\""));
  cloudsim_test::RawClient post(aps.http_port());
  post.Send("POST /aps/v1/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n"
            "Connection: close\r\n\r\n");
  EXPECT_EQ(0u, post.ReadToClose().rfind("HTTP/1.1 405", 0));
  // Recorded where they arrived.
  EXPECT_EQ(7u, aps.plain().Requests().size());
  EXPECT_TRUE(aps.http().Requests().empty());
}

}  // namespace
