// The lookups over HTTPS against the platform fake's lookup routes: the
// digest-token exchange with its one Digest answer, the device lookup, and
// every way a lookup ends without an answer.
#include "lookup/screen_lookup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cloudsim/platform.h"
#include "cloudsim/projection_lookup.h"
#include "cloudsim/test_ca.h"
#include "http_stack/lohttp.h"
#include "nimbotest/recorder.h"

namespace {

struct Result {
  int kind = -1;
  std::string data;
  int length = 0;
  TLoHttpDigest digest{};
};

nimbotest::Recorder<Result>* g_results = nullptr;

void Collect(int kind, const char* data, int length) {
  Result r;
  r.kind = kind;
  r.length = length;
  if (kind == kLookupTokenDigest && data != nullptr && length == kDigestStateSize) {
    std::memcpy(&r.digest, data, sizeof(r.digest));
  } else if (data != nullptr) {
    r.data.assign(data, static_cast<size_t>(length));
  }
  if (g_results != nullptr) g_results->Add(r);
}

class Lookup : public ::testing::Test {
 protected:
  void SetUp() override {
    loHttpSetCaFile(ca.ca_file().c_str());
    platform = std::make_unique<cloudsim::PlatformFake>(&ca);
    Reset({});
    g_results = &results;
    SetThrowScreenResultCallback(&Collect);
    ResetDigestRetryFlagForTest();
  }
  void TearDown() override {
    SetThrowScreenResultCallback(nullptr);
    g_results = nullptr;
    lookup.reset();
    platform->Stop();
    loHttpSetCaFile(nullptr);
  }
  void Reset(cloudsim::ProjectionLookupOptions o) {
    o.devices["AB12"] = "{\"success\":true,\"ip\":\"10.9.8.7\"}";
    lookup.reset();
    lookup = std::make_unique<cloudsim::ProjectionLookupFake>(platform.get(), o);
  }
  Result Next() {
    const size_t want = ++seen;
    EXPECT_TRUE(results.WaitCount(want, 20000)) << "no result " << want;
    const std::vector<Result> all = results.Snapshot();
    return all.size() >= want ? all[want - 1] : Result();
  }
  // The token request and its answer: kind 0, then the answered POST's result.
  Result Exchange() {
    GetDigetstTokenCmd("127.0.0.1", platform->port());
    Result challenge = Next();
    EXPECT_EQ(challenge.kind, kLookupTokenDigest);
    EXPECT_EQ(challenge.length, kDigestStateSize);
    TLoHttpDigest copy = challenge.digest;
    CalcDigestTokenRsp("127.0.0.1", platform->port(), &copy, 1);
    return Next();
  }

  cloudsim::TestCa ca;
  std::unique_ptr<cloudsim::PlatformFake> platform;
  std::unique_ptr<cloudsim::ProjectionLookupFake> lookup;
  nimbotest::Recorder<Result> results;
  size_t seen = 0;
};

TEST_F(Lookup, TheAnsweredDigestGivesTheTokenAndTheDeviceLookupTheBoxAddress) {
  const Result token = Exchange();
  ASSERT_EQ(token.kind, kLookupTokenRsp);
  EXPECT_NE(token.data.find(lookup->AccountToken()), std::string::npos);
  EXPECT_EQ(DigestRetryFlag(), 0);

  const std::vector<cloudsim::TokenExchange> ex = lookup->TokenExchanges();
  ASSERT_EQ(ex.size(), 2u);
  EXPECT_FALSE(ex[0].answered);
  EXPECT_EQ(ex[0].status, 401);
  ASSERT_TRUE(ex[1].answered);
  EXPECT_TRUE(ex[1].verdict.ok) << ex[1].verdict.reason;
  auto p = ex[1].verdict.params;
  EXPECT_EQ(p["username"], "flintora");
  EXPECT_EQ(p["uri"], "/api/v1/system/digest_token?oauth_consumer_key=flintora");
  EXPECT_EQ(p["nc"], "00000001");
  EXPECT_EQ(p["qop"], "auth");
  EXPECT_EQ(p["cnonce"].size(), 32u);
  EXPECT_EQ(p["opaque"], "flintora" + std::string("7f3a9c1e5b2d4f60a8e1c3b5d7f9a2c4").substr(8));
  EXPECT_EQ(ex[1].request.body, "oauth_consumer_key=flintora");

  CRestService::GetDeviceIpByScreenCode("127.0.0.1", platform->port(),
                                        lookup->AccountToken().c_str(), "AB12");
  const Result device = Next();
  ASSERT_EQ(device.kind, kLookupDeviceIp);
  EXPECT_EQ(device.data, "{\"success\":true,\"ip\":\"10.9.8.7\"}");
  const auto devices = lookup->DeviceRequests();
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].path, "/api/v1/esb/devices/screen_codes/AB12");
  EXPECT_EQ(devices[0].query, "account_token=" + lookup->AccountToken());
}

TEST_F(Lookup, ASecond401EndsTheLookupAndTheNextOneIsChallengedAgain) {
  lookup->ScriptTokenReplies({cloudsim::TokenReply::kUsual, cloudsim::TokenReply::kChallengeAgain});
  EXPECT_EQ(Exchange().kind, kLookupTokenError);
  EXPECT_EQ(DigestRetryFlag(), 0);
  EXPECT_EQ(Exchange().kind, kLookupTokenRsp);
}

TEST_F(Lookup, TokenRequestsThatFailGiveKindSix) {
  struct Case {
    cloudsim::TokenReply reply;
    const char* printed;
  };
  const Case cases[] = {{cloudsim::TokenReply::kServerError, "error\n"},
                        {cloudsim::TokenReply::kEmptyOk, "error\n"}};
  for (const Case& c : cases) {
    lookup->ScriptTokenReplies({c.reply});
    testing::internal::CaptureStdout();
    GetDigetstTokenCmd("127.0.0.1", platform->port());
    const Result r = Next();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r.kind, kLookupTokenError);
    EXPECT_EQ(r.length, 0);
    EXPECT_NE(out.find(c.printed), std::string::npos) << out;
    // The consumer key is never printed.
    EXPECT_EQ(out.find("flintora"), std::string::npos) << out;
  }
  EXPECT_EQ(DigestRetryFlag(), 0);
}

TEST_F(Lookup, A401WithoutAChallengeGivesKindSixAndAGarbledOneFailsItsAnswer) {
  platform->Script("POST", "/api/v1/system/digest_token", cloudsim::Response::Text(401, "no"));
  GetDigetstTokenCmd("127.0.0.1", platform->port());
  EXPECT_EQ(Next().kind, kLookupTokenError);
  cloudsim::Response garbled = cloudsim::Response::Text(401, "no");
  garbled.headers.push_back({"WWW-Authenticate", "Digest realm=\"x, nonce=,,=\"\"\""});
  platform->Script("POST", "/api/v1/system/digest_token", garbled);
  GetDigetstTokenCmd("127.0.0.1", platform->port());
  Result challenge = Next();
  ASSERT_EQ(challenge.kind, kLookupTokenDigest);
  CalcDigestTokenRsp("127.0.0.1", platform->port(), &challenge.digest, 1);
  EXPECT_EQ(Next().kind, kLookupTokenError);
  EXPECT_EQ(DigestRetryFlag(), 0);
}

TEST_F(Lookup, AShortServerOpaqueIsAnsweredWithTheUserNameAlone) {
  cloudsim::ProjectionLookupOptions o;
  o.opaque = "abc";
  Reset(o);
  const Result r = Exchange();
  EXPECT_EQ(r.kind, kLookupTokenRsp);
  const auto ex = lookup->TokenExchanges();
  ASSERT_EQ(ex.size(), 2u);
  EXPECT_EQ(ex[1].verdict.params.at("opaque"), "flintora");
}

TEST_F(Lookup, DeviceLookupsThatCannotAnswerGiveKindSix) {
  const std::string token = lookup->AccountToken();
  const std::string port = std::to_string(platform->port());
  const std::string longHost(300, 'h');
  struct Case {
    const char* name;
    std::string host;
    const char* code;
  };
  const Case cases[] = {
      {"no record address", "0.0.0.0", "AB12"},
      {"empty host", "", "AB12"},
      {"URL beyond its buffer", longHost, "AB12"},
      {"empty code", "127.0.0.1", ""},
      {"dot", "127.0.0.1", "."},
      {"dot dot", "127.0.0.1", ".."},
      {"code too long", "127.0.0.1", "ABCDEFGHIJKLMNOPQ"},
  };
  for (const Case& c : cases) {
    CRestService::GetDeviceIpByScreenCode(c.host.c_str(), platform->port(), token.c_str(), c.code);
    EXPECT_EQ(Next().kind, kLookupTokenError) << c.name;
  }
  EXPECT_TRUE(lookup->DeviceRequests().empty());

  // A 404 is reported too.
  platform->Script("GET", "/api/v1/esb/devices/screen_codes/GONE",
                   cloudsim::Response::Text(404, "no"));
  CRestService::GetDeviceIpByScreenCode("127.0.0.1", platform->port(), token.c_str(), "GONE");
  EXPECT_EQ(Next().kind, kLookupTokenError);
}

TEST_F(Lookup, TheCodeGoesIntoThePathAsOneEncodedSegment) {
  lookup->SetDevice("a/b?", "{\"success\":false,\"error_code\":7}");
  CRestService::GetDeviceIpByScreenCode("127.0.0.1", platform->port(),
                                        lookup->AccountToken().c_str(), "a/b?");
  const Result r = Next();
  EXPECT_EQ(r.kind, kLookupDeviceIp);
  EXPECT_EQ(r.data, "{\"success\":false,\"error_code\":7}");
  ASSERT_EQ(lookup->DeviceRequests().size(), 1u);
  EXPECT_EQ(lookup->DeviceRequests()[0].target.rfind("/api/v1/esb/devices/screen_codes/a%2Fb%3F?", 0),
            0u);
}

TEST_F(Lookup, ATokenRequestToNoServerGivesKindSix) {
  GetDigetstTokenCmd("0.0.0.0", platform->port());
  EXPECT_EQ(Next().kind, kLookupTokenError);
  GetDigetstTokenCmd(std::string(300, 'h').c_str(), platform->port());
  EXPECT_EQ(Next().kind, kLookupTokenError);
  EXPECT_TRUE(lookup->TokenExchanges().empty());
}

TEST(LookupLog, TheHookPrintsEachLineAndNothingForNone) {
  testing::internal::CaptureStdout();
  LookupLogHook("a line");
  LookupLogHook(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "pchbuf=a line\n");
}

}  // namespace
