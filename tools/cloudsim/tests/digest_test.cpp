#include "cloudsim/digest.h"

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include <Poco/Crypto/DigestEngine.h>
#include <Poco/MD5Engine.h>
#include <Poco/Net/HTTPAuthenticationParams.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/SHA2Engine.h>
#include <Poco/StreamCopier.h>

#include "test_util.h"

namespace {

using namespace cloudsim;
using namespace cloudsim_test;

// Hashes through Poco's engines, apart from the checker's own code path.
std::string PocoHex(DigestVariant v, const std::string& data) {
  std::string hex;
  if (v == DigestVariant::kMd5) {
    Poco::MD5Engine e;
    e.update(data);
    hex = Poco::DigestEngine::digestToHex(e.digest());
  } else if (v == DigestVariant::kSha256OpaqueUser) {
    Poco::SHA2Engine e(Poco::SHA2Engine::SHA_256);
    e.update(data);
    hex = Poco::DigestEngine::digestToHex(e.digest());
  } else {
    Poco::Crypto::DigestEngine e("SM3");
    e.update(data);
    hex = Poco::DigestEngine::digestToHex(e.digest());
    std::transform(hex.begin(), hex.end(), hex.begin(), ::toupper);
  }
  return hex;
}

struct Answer {
  std::string scheme, user, realm, nonce, uri, cnonce, algorithm, qop, opaque, nc;
  std::string a1_first;  // what opens A1
  std::string password;
  std::string method;
};

// The Authorization value exactly as the terminal's client formats it.
std::string Authorization(const Answer& a, DigestVariant v) {
  std::string ha1 = PocoHex(v, a.a1_first + ":" + a.realm + ":" + a.password);
  std::string ha2 = PocoHex(v, a.method + ":" + a.uri);
  std::string resp =
      PocoHex(v, ha1 + ":" + a.nonce + ":" + a.nc + ":" + a.cnonce + ":" + a.qop + ":" + ha2);
  return a.scheme + " username=\"" + a.user + "\", realm=\"" + a.realm + "\", nonce=\"" +
         a.nonce + "\", uri=\"" + a.uri + "\", cnonce=\"" + a.cnonce + "\", algorithm=" +
         a.algorithm + ", qop=" + a.qop + ", opaque=" + a.opaque + ", nc=" + a.nc +
         ", response=\"" + resp + "\"";
}

struct Variant {
  const char* name;
  DigestOptions options;
};

std::vector<Variant> Variants() {
  return {
      {"md5", DigestOptions::Md5("alice", "pw1")},
      {"sha256", DigestOptions::Sha256OpaqueUser("bob", "pw2", "bob-as-opaque")},
      {"sm3", DigestOptions::Sm3Upper("carol", "pw3")},
  };
}

// A correct answer to the checker's latest challenge.
Answer CorrectAnswer(DigestChecker& checker, const std::string& method, const std::string& uri) {
  Poco::Net::HTTPAuthenticationParams params(
      checker.ChallengeValue().substr(checker.options().scheme.size() + 1));
  const DigestOptions& o = checker.options();
  Answer a;
  a.scheme = o.scheme;
  a.user = o.user;
  a.realm = params.get("realm");
  a.nonce = params.get("nonce");
  a.uri = uri;
  a.cnonce = o.upper_hex ? "0A1B2C3D4E5F60718293A4B5C6D7E8F9" : "0a1b2c3d4e5f60718293a4b5c6d7e8f9";
  a.algorithm = params.get("algorithm");
  a.qop = params.get("qop");
  a.opaque = params.get("opaque");
  a.nc = "00000001";
  a.a1_first = o.variant == DigestVariant::kSha256OpaqueUser ? a.opaque : a.user;
  a.password = o.password;
  a.method = method;
  return a;
}

RecordedRequest Request(const std::string& method, const std::string& auth) {
  RecordedRequest r;
  r.method = method;
  r.path = "/api/v1/system/digest_login";
  r.target = r.path;
  if (!auth.empty()) r.headers.push_back({"Authorization", auth});
  return r;
}

TEST(DigestTest, HashesMatchKnownAnswers) {
  EXPECT_EQ(DigestHex("MD5", "abc", false), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(DigestHex("SHA-256", "abc", false),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(DigestHex("SM3", "abc", true),
            "66C7F0F462EEEDD9D1F2D46BDC10E4E24167C4875CF2F7A2297DA02B8F4BA8E0");
  EXPECT_THROW(DigestHex("NOPE-1", "abc", false), std::runtime_error);
}

TEST(DigestTest, ChallengeCarriesTheVariantsWords) {
  for (auto& v : Variants()) {
    DigestChecker checker(v.options);
    std::string value = checker.ChallengeValue(true);
    EXPECT_EQ(value.rfind(v.options.scheme + " ", 0), 0u) << v.name;
    Poco::Net::HTTPAuthenticationParams p(value.substr(v.options.scheme.size() + 1));
    EXPECT_EQ(p.get("algorithm"), v.options.algorithm) << v.name;
    EXPECT_EQ(p.get("qop"), "auth");
    EXPECT_EQ(p.get("nonce"), checker.LastNonce());
    EXPECT_EQ(p.get("opaque"), checker.opaque());
    EXPECT_EQ(p.get("stale"), "true");
    Response r = checker.Challenge();
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(r.headers.back().name, "WWW-Authenticate");
  }
  EXPECT_EQ(DigestChecker(DigestOptions::Sha256OpaqueUser("u", "p", "op")).opaque(), "op");
}

TEST(DigestTest, AcceptsCorrectAnswersAndRefusesEachWrongPart) {
  struct Breakage {
    const char* what;
    std::function<void(Answer&, const DigestOptions&)> apply;
  };
  const std::vector<Breakage> breakages = {
      {"password", [](Answer& a, const DigestOptions&) { a.password += "x"; }},
      {"method hashed", [](Answer& a, const DigestOptions&) { a.method = "GET"; }},
      {"user", [](Answer& a, const DigestOptions&) { a.user = "mallory"; }},
      {"realm", [](Answer& a, const DigestOptions&) { a.realm = "other"; }},
      {"nonce", [](Answer& a, const DigestOptions&) { a.nonce = "feedfeed"; }},
      {"opaque", [](Answer& a, const DigestOptions&) { a.opaque = "changed"; }},
      {"scheme",
       [](Answer& a, const DigestOptions& o) {
         a.scheme = o.scheme == "Digest" ? "Digest_SM3" : "Digest";
       }},
      {"A1 opener",
       [](Answer& a, const DigestOptions& o) {
         a.a1_first = o.variant == DigestVariant::kSha256OpaqueUser ? a.user : a.opaque;
       }},
  };
  for (auto& v : Variants()) {
    DigestChecker checker(v.options);
    Answer good = CorrectAnswer(checker, "POST", "/api/v1/system/digest_login");
    DigestVerdict ok = checker.Check(Request("POST", Authorization(good, v.options.variant)));
    EXPECT_TRUE(ok.ok) << v.name << ": " << ok.reason;
    EXPECT_EQ(ok.params["uri"], "/api/v1/system/digest_login");
    EXPECT_EQ(ok.params["nc"], "00000001");
    // opaque echoed quoted, as the challenge sent it, reads without its quotes.
    Answer quoted = good;
    quoted.opaque = "\"" + good.opaque + "\"";
    DigestVerdict q = checker.Check(Request("POST", Authorization(quoted, v.options.variant)));
    EXPECT_TRUE(q.ok) << v.name << ": " << q.reason;
    EXPECT_EQ(q.params["opaque"], good.opaque);

    for (const auto& b : breakages) {
      Answer bad = good;
      b.apply(bad, v.options);
      DigestVerdict verdict =
          checker.Check(Request("POST", Authorization(bad, v.options.variant)));
      EXPECT_FALSE(verdict.ok) << v.name << " with wrong " << b.what;
      EXPECT_FALSE(verdict.reason.empty());
    }
    EXPECT_FALSE(checker.Check(Request("POST", "")).ok);
    EXPECT_FALSE(checker.Check(Request("POST", v.options.scheme)).ok);
  }
}

TEST(DigestTest, HexCaseFollowsTheVariant) {
  // SM3 answers in lower case and MD5 answers in upper case are refused.
  for (auto& v : Variants()) {
    DigestChecker checker(v.options);
    Answer a = CorrectAnswer(checker, "POST", "/api5/slogin");
    std::string auth = Authorization(a, v.options.variant);
    size_t at = auth.rfind("response=\"") + 10;
    std::string flipped = auth;
    std::transform(flipped.begin() + static_cast<long>(at), flipped.end(),
                   flipped.begin() + static_cast<long>(at),
                   v.options.upper_hex ? ::tolower : ::toupper);
    EXPECT_TRUE(checker.Check(Request("POST", auth)).ok) << v.name;
    EXPECT_FALSE(checker.Check(Request("POST", flipped)).ok) << v.name;
  }
}

TEST(DigestTest, ExpectedUriIsEnforcedWhenSet) {
  DigestOptions o = DigestOptions::Md5("alice", "pw");
  o.expected_uri = "/aps/v1/login?user=alice";
  DigestChecker checker(o);
  Answer right = CorrectAnswer(checker, "POST", "/aps/v1/login?user=alice");
  Answer wrong = CorrectAnswer(checker, "POST", "/aps/v1/login");
  EXPECT_TRUE(checker.Check(Request("POST", Authorization(right, o.variant))).ok);
  DigestVerdict v = checker.Check(Request("POST", Authorization(wrong, o.variant)));
  EXPECT_FALSE(v.ok);
  EXPECT_NE(v.reason.find("uri"), std::string::npos);
}

TEST(DigestTest, ProtectedRouteChallengesThenAdmitsOverHttp) {
  for (auto& v : Variants()) {
    DigestChecker checker(v.options);
    HttpServer server;
    server.Route("POST", "/login", checker.Protect(Response::Text(200, "welcome")));
    Poco::Net::HTTPClientSession session("127.0.0.1", server.port());

    Poco::Net::HTTPRequest first("POST", "/login", Poco::Net::HTTPMessage::HTTP_1_1);
    first.setContentLength(0);
    session.sendRequest(first);
    Poco::Net::HTTPResponse challenge;
    std::string ignored;
    Poco::StreamCopier::copyToString(session.receiveResponse(challenge), ignored);
    ASSERT_EQ(challenge.getStatus(), 401) << v.name;
    std::string www = challenge.get("WWW-Authenticate");
    Poco::Net::HTTPAuthenticationParams params(www.substr(v.options.scheme.size() + 1));

    Answer a;
    a.scheme = v.options.scheme;
    a.user = v.options.user;
    a.realm = params.get("realm");
    a.nonce = params.get("nonce");
    a.uri = "/login";
    a.cnonce = "00112233445566778899aabbccddeeff";
    a.algorithm = params.get("algorithm");
    a.qop = params.get("qop");
    a.opaque = params.get("opaque");
    a.nc = "00000002";
    a.a1_first = v.options.variant == DigestVariant::kSha256OpaqueUser ? a.opaque : a.user;
    a.password = v.options.password;
    a.method = "POST";

    Poco::Net::HTTPRequest second("POST", "/login", Poco::Net::HTTPMessage::HTTP_1_1);
    second.set("Authorization", Authorization(a, v.options.variant));
    second.setContentLength(0);
    session.sendRequest(second);
    Poco::Net::HTTPResponse admitted;
    std::string body;
    Poco::StreamCopier::copyToString(session.receiveResponse(admitted), body);
    EXPECT_EQ(admitted.getStatus(), 200) << v.name;
    EXPECT_EQ(body, "welcome");
  }
}

TEST(DigestTest, CheckerHelperAgreesWithPocoEngines) {
  for (auto& v : Variants()) {
    std::string mine = ComputeDigestResponse(v.options.variant, v.options.upper_hex, "x", "r",
                                             "p", "GET", "/u", "n", "00000001", "c", "auth");
    std::string ha1 = PocoHex(v.options.variant, "x:r:p");
    std::string ha2 = PocoHex(v.options.variant, "GET:/u");
    EXPECT_EQ(mine, PocoHex(v.options.variant, ha1 + ":n:00000001:c:auth:" + ha2)) << v.name;
  }
}

}  // namespace
