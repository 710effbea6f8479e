// The access-point fake's own digest check, for the three algorithms, and
// its account store.
#include <gtest/gtest.h>

#include <Poco/Net/HTTPAuthenticationParams.h>

#include "cloudsim/aps_server.h"
#include "cloudsim/digest.h"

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
                           Param(challenge, "algorithm") + ", qop=auth, opaque=" + opaque +
                           ", nc=" + s.nc + ", response=\"" + response + "\""});
  return r;
}

TEST(ApsFake, ChecksEachDigestAlgorithmWithTheUriAsSent) {
  cloudsim::TestCa ca;
  auto accounts = std::make_shared<cloudsim::AccountStore>();
  accounts->Add({"alice", "secret", "0512", "a@x", "alice", "", ""});
  for (ApsDigest d : {ApsDigest::kMd5, ApsDigest::kSha256, ApsDigest::kSm3}) {
    cloudsim::ApsOptions o;
    o.accounts = accounts;
    o.digest = d;
    cloudsim::ApsServer aps(ca, o);
    const std::string ch = aps.ChallengeHeader();
    std::string why;
    EXPECT_TRUE(aps.DigestOk(SignedLogin(ch, d, Signed{}), &why)) << why;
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

}  // namespace
