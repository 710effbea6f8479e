// The projection service client: known answers of the signing on the
// ManualClock, and every operation against the projection-service fake over
// HTTPS with the test CA.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>
#include <vector>

#include "cloudsim/projection_service.h"
#include "cloudsim/test_ca.h"
#include "glog_lines.h"
#include "http_stack/lohttp.h"
#include "infoservice/data_ex_service.h"
#include "infoservice/projector_info_service.h"
#include "infoservice/request_signing.h"
#include "nex/nexclock.h"

namespace {

using nlohmann::json;

constexpr int64_t kNowMs = 1700000001234;  // 2023-11-14T22:13:21.234 UTC

class SigningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    clock.SetWallNs(kNowMs * 1000000);
  }
  nex::ManualClock clock;
  nex::ScopedClock scoped{&clock};
};

TEST_F(SigningTest, AuthParametersCarryTheTimeTextAndItsSaltedMd5) {
  qmp::RequestParams params;
  std::string body;
  qmp::AddAuthSignParams(params, &body);
  EXPECT_EQ(params.get("authContent"), "{timeStamp:1700000001234,appVer:1.0.0.1}");
  EXPECT_EQ(params.get("authSign"), "c1da5b71ee6b3ebf391b2d59321217c6");
  EXPECT_EQ(body,
            "__appcode=5e09d3a7c41f8b2e6a90d7c35b1e48f2&appcode=5e09d3a7c41f8b2e6a90d7c35b1e48f2"
            "&authAppCode=vornik_win&authContent={timeStamp:1700000001234,appVer:1.0.0.1}"
            "&authSign=c1da5b71ee6b3ebf391b2d59321217c6&clientid=lpg_ycgesqfkvp_xhqfdmxp"
            "&clientVersion=4.3.3.0");
}

TEST_F(SigningTest, TheParameterStringOrdersNamesAndDropsBlanksAndLineFeeds) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{}, ""},
      {{{"sessionId", "s 1"}, {"caAppId", "7"}, {"Appcode", "mine"}}, "Appcode=mine&caAppId=7&sessionId=s1"},
      {{{"a", "x\ny"}, {"b", "p%0Aq"}, {"c", "%0 A"}}, "a=xy&b=pq&c="},
      {{{"z", "&=\xc3\xa9"}, {"_u", "1"}}, "_u=1&z=&=\xc3\xa9"},
  };
  for (const Case& c : cases) {
    qmp::RequestParams params;
    for (const auto& p : c.pairs) params.add(p.first, p.second);
    std::string text;
    qmp::BuildParamString(params, &text);
    EXPECT_EQ(text, c.text);
  }
  // A caller's appcode in another letter case ends with the credential value.
  qmp::RequestParams params;
  params.set("APPCODE", "caller");
  params.set("caAppId", "7668274");
  params.set("screenCode", "QX4K");
  std::string body;
  qmp::AddAuthSignParams(params, &body);
  EXPECT_EQ(body,
            "__appcode=5e09d3a7c41f8b2e6a90d7c35b1e48f2&APPCODE=5e09d3a7c41f8b2e6a90d7c35b1e48f2"
            "&authAppCode=vornik_win&authContent={timeStamp:1700000001234,appVer:1.0.0.1}"
            "&authSign=c1da5b71ee6b3ebf391b2d59321217c6&caAppId=7668274"
            "&clientid=lpg_ycgesqfkvp_xhqfdmxp&clientVersion=4.3.3.0&screenCode=QX4K");
}

TEST_F(SigningTest, HmacHeadersInNameOrderWithTheNonceRuleAndA44CharacterSignature) {
  qmp::HeaderSet headers;
  qmp::AddHmacAuthHeaders(headers, kNowMs * 1000, "POST", "/conference/api/meetingInfo", "a=b");
  std::vector<std::string> names;
  for (const auto& h : headers) names.push_back(h.first);
  EXPECT_EQ(names, (std::vector<std::string>{"X-Hmac-Auth-MAC", "X-Hmac-Auth-Nonce",
                                             "X-Hmac-Auth-Signature", "X-Hmac-Auth-Timestamp",
                                             "X-Hmac-Auth-Version", "apiKey"}));
  EXPECT_EQ(headers["X-Hmac-Auth-Timestamp"], "2023-11-14T22:13:21.234");
  EXPECT_EQ(headers["X-Hmac-Auth-Nonce"], "17000000012341234");
  EXPECT_EQ(headers["X-Hmac-Auth-Signature"], "KHal1uGzc6ynOXduuV4nv86JeSWq3kP0p8zNbJufSlY=");
  EXPECT_EQ(headers["X-Hmac-Auth-Signature"].size(), 44u);
  EXPECT_EQ(headers["apiKey"], "mvcfqgafwu-yssertyjbh-Kp4Wq9Rt");
  qmp::HeaderSet low;
  qmp::AddHmacAuthHeaders(low, 1700000000042000, "POST", "/p", "");
  EXPECT_EQ(low["X-Hmac-Auth-Nonce"], "170000000004242");
  low["apiKey"] = "kept";
  qmp::AddHmacAuthHeaders(low, 1700000000042000, "POST", "/p", "");
  EXPECT_EQ(low["apiKey"], "kept");
}

TEST_F(SigningTest, LocalTimeAndReplaceAll) {
  clock.SetWallNs((kNowMs - 229) * 1000000);
  EXPECT_EQ(qmp::FormatLocalTime("%Y-%m-%d %H:%M:%S:"), "2023-11-14 22:13:21:005");
  std::string text = "aaa";
  qmp::ReplaceAll(text, "a", "aa");
  EXPECT_EQ(text, "aaaaaa");
  qmp::ReplaceAll(text, "", "x");
  EXPECT_EQ(text, "aaaaaa");
}

class InfoServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loHttpSetCaFile(ca.ca_file().c_str());
    qmp::ProjectionClientSettings s;
    s.serviceBaseUrl = fake.BaseUrl();
    qmp::SetProjectionClientSettings(s);
  }
  void TearDown() override {
    qmp::SetProjectionClientSettings(qmp::ProjectionClientSettings());
    qmp::DataExService::instance()->isInnerNet.store(true);
    loHttpSetCaFile(nullptr);
  }
  static cloudsim::ProjectionServiceOptions Options() {
    const qmp::ProjectionClientSettings s;
    cloudsim::ProjectionServiceOptions o;
    o.api_key = s.apiKey;
    o.hmac_secret = s.hmacSecret;
    o.auth_app_secret = s.authAppSecret;
    o.appcode = s.appcode;
    o.clientid = s.clientid;
    return o;
  }
  qmp::UrlTable Urls() const {
    return {{2, fake.Url("/logstores/projector/track?APIVersion=0.6.0")},
            {4, fake.Url("/qenmeetingcm/api/droom/signallingApi/senderRegisterEx.json")},
            {5, "/qenmeetingcm/api/zorp/ZorpGwShare/senderRegisterV2.json"}};
  }

  cloudsim::TestCa ca;
  cloudsim::ProjectionServiceFake fake{ca, Options()};
  GlogLines log;
};

TEST_F(InfoServiceTest, RegistersByTheInnerUrlUntilAStartSaysOtherwise) {
  EXPECT_TRUE(qmp::DataExService::instance()->isInnerNet.load());
  qmp::ProjectorProjectorInfoService service(Urls());
  qmp::HttpReply reply = service.GetRegister("sid 1", "QX4K", "4.3.3.0");
  EXPECT_EQ(reply.status, 200);
  qmp::DataExService::instance()->isInnerNet.store(false);
  reply = service.GetRegister("sid-1", "QX4K", "4.3.3.0");
  EXPECT_EQ(reply.status, 200) << reply.body;
  const auto seen = fake.Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].request.method, "GET");
  EXPECT_FALSE(seen[0].request.Header("X-Hmac-Auth-Signature").has_value());
  EXPECT_EQ(seen[0].params, (cloudsim::Params{{"sessionId", "sid 1"}, {"screenCode", "QX4K"},
                                              {"clientversion", "4.3.3.0"}}));
  EXPECT_TRUE(seen[1].signed_post);
  EXPECT_TRUE(seen[1].accepted) << seen[1].why;
  EXPECT_EQ(seen[1].request.version, "HTTP/1.0");
  EXPECT_EQ(cloudsim::FindParam(seen[1].params, "caAppId").value_or(""), "7668274");
}

TEST_F(InfoServiceTest, EverySignedOperationPassesTheServicesChecks) {
  qmp::ProjectorProjectorInfoService service(Urls());
  std::vector<std::pair<int32_t, std::string>> replies;
  auto keep = [&](int32_t status, const std::string& body) { replies.emplace_back(status, body); };
  service.GetIceServerList(keep);
  service.GetMeetingInfo("m-1", "pc_win", "tok", "ids", "E1", "E1", "stok", "", keep);
  service.GetMeetingInfo("m-1", "pc_win", "tok", "ids", "E1", "E1", "stok", "[1]", keep);
  service.GetAppointmentDetail("a-1", keep);
  ASSERT_EQ(replies.size(), 4u);
  for (const auto& r : replies) EXPECT_EQ(r.first, 200) << r.second;
  EXPECT_NE(replies[0].second.find("iceServers"), std::string::npos);
  const auto seen = fake.Requests();
  ASSERT_EQ(seen.size(), 4u);
  for (const auto& s : seen) EXPECT_TRUE(s.accepted) << s.request.path << ": " << s.why;
  EXPECT_FALSE(cloudsim::FindParam(seen[1].params, "iceServers").has_value());
  EXPECT_EQ(cloudsim::FindParam(seen[2].params, "iceServers").value_or(""), "[1]");
  EXPECT_EQ(cloudsim::FindParam(seen[1].params, "__accesstoken").value_or(""), "tok");
  EXPECT_EQ(cloudsim::FindParam(seen[3].params, "checkMemberState").value_or(""), "false");
  // Nothing of a body or a query reached the log.
  EXPECT_FALSE(log.Has("stok"));
  EXPECT_FALSE(log.Has("authSign"));
}

TEST_F(InfoServiceTest, ATrackRecordGoesAsTheQueryOfItsStringMembers) {
  qmp::ProjectorProjectorInfoService service(Urls());
  json record = {{"value", "projectEnd"}, {"time", "old"}, {"skip", nullptr}};
  EXPECT_EQ(service.SendTrackRecord(record).status, 200);
  EXPECT_NE(record["time"], "old");
  const auto seen = fake.Requests();
  ASSERT_EQ(seen.size(), 1u);
  const cloudsim::Params& q = seen[0].params;
  ASSERT_FALSE(q.empty());
  EXPECT_EQ(q[0], (std::pair<std::string, std::string>{"APIVersion", "0.6.0"}));
  EXPECT_EQ(cloudsim::FindParam(q, "agent").value_or(""), "vornikPc");
  EXPECT_EQ(cloudsim::FindParam(q, "project").value_or(""), "internal");
  EXPECT_EQ(cloudsim::FindParam(q, "time").value_or(""), record["time"].get<std::string>());
  EXPECT_FALSE(cloudsim::FindParam(q, "skip").has_value());
  json bad = {{"n", 5}};
  EXPECT_THROW(service.SendTrackRecord(bad), json::type_error);
  EXPECT_EQ(fake.Requests().size(), 1u);
}

TEST_F(InfoServiceTest, AUrlThatCannotBeAskedIsMinusOneAndReachesNoOne) {
  qmp::DataExService* client = qmp::DataExService::instance();
  for (const char* url : {"https://127.0.0.1:99999/x", "https://127.0.0.1:/x",
                          "https://127.0.0.1:8x/x", "https://[::1/x", "https:///x", "/x", ""}) {
    const qmp::HttpReply reply = client->HTTPSGetRequest(url);
    EXPECT_EQ(reply.status, -1) << url;
    EXPECT_FALSE(reply.body.empty()) << url;
  }
  EXPECT_TRUE(fake.Requests().empty());
}

TEST_F(InfoServiceTest, ErrorStatusesAreRepliesAndAnUnreachableHostIsMinusOne) {
  fake.PushReply(cloudsim::Response::Text(404, "gone"));
  fake.PushReply(cloudsim::Response::Text(500, "broken"));
  fake.PushReply(cloudsim::Response::Raw("garbage\r\n\r\n"));
  qmp::DataExService* client = qmp::DataExService::instance();
  qmp::HttpReply reply = client->HTTPSGetRequest(fake.Url("/x"));
  EXPECT_EQ(reply.status, 404);
  EXPECT_EQ(reply.body, "gone");
  reply = client->HTTPSPostRequest(fake.Url("/y"), "a=b", {}, qmp::kFormContentType);
  EXPECT_EQ(reply.status, 500);
  EXPECT_EQ(reply.body, "broken");
  EXPECT_EQ(log.errors.Count(), 0u);
  reply = client->HTTPSGetRequest(fake.Url("/z"));
  EXPECT_EQ(reply.status, -1);
  reply = client->HTTPSGetRequest("https://127.0.0.1:1/");
  EXPECT_EQ(reply.status, -1);
  EXPECT_FALSE(reply.body.empty());
  EXPECT_GE(log.errors.CountIf(nimbotest::Contains("http get error: ")), 2u);
  reply = client->HTTPSPostRequest("", "", {}, qmp::kFormContentType);
  EXPECT_EQ(reply.status, -1);
  EXPECT_EQ(log.errors.CountIf(nimbotest::Contains("http post error:")), 1u);
  // Dropping a background request's future waits for it.
  client->HTTPSPostRequestAsyn(fake.Url("/w"), "", {}, qmp::kFormContentType);
  EXPECT_EQ(fake.Requests().size(), 4u);
  auto asyn = client->HTTPSGetRequestAsyn("https://127.0.0.1:1/q?secret=1");
  EXPECT_ANY_THROW(asyn.get());
  EXPECT_FALSE(log.Has("secret=1"));
}

TEST_F(InfoServiceTest, AServerOutsideTheTrustedStoreIsRefused) {
  cloudsim::TestCa other;
  cloudsim::ProjectionServiceFake untrusted{other, Options()};
  const qmp::HttpReply reply = qmp::DataExService::instance()->HTTPSGetRequest(untrusted.Url("/x"));
  EXPECT_EQ(reply.status, -1);
  EXPECT_TRUE(untrusted.Requests().empty());
}

TEST_F(InfoServiceTest, AWrongNameOrAnOldTlsVersionIsRefused) {
  cloudsim::HttpServer wrongName(cloudsim::ServerOptions::Https(ca, cloudsim::CertKind::kWrongName));
  wrongName.Route("GET", "/*", cloudsim::Response::Text(200, "ok"));
  EXPECT_EQ(qmp::DataExService::instance()->HTTPSGetRequest(wrongName.Url("/x")).status, -1);
  cloudsim::ServerOptions old = cloudsim::ServerOptions::Https(ca);
  old.min_tls = cloudsim::TlsVersion::kTls1_1;
  old.max_tls = cloudsim::TlsVersion::kTls1_1;
  cloudsim::HttpServer oldTls(old);
  oldTls.Route("GET", "/*", cloudsim::Response::Text(200, "ok"));
  EXPECT_EQ(qmp::DataExService::instance()->HTTPSGetRequest(oldTls.Url("/x")).status, -1);
  EXPECT_EQ(wrongName.RequestCount() + oldTls.RequestCount(), 0u);
}

TEST_F(InfoServiceTest, ChangeVideoScreenDoesNothing) {
  qmp::ProjectorProjectorInfoService service(Urls());
  bool called = false;
  service.ChangeVideoScreen("x", 1, [&](int32_t, const std::string&) { called = true; });
  EXPECT_FALSE(called);
  EXPECT_TRUE(fake.Requests().empty());
}

}  // namespace
