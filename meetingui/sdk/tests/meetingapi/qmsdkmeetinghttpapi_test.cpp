// The HTTP meeting API against cloudsim's meeting API and IT-monitoring
// fakes over loopback HTTPS (a host name sent to 127.0.0.1 by the resolve
// list, the test CA trusted), on the test's main queue and manual clock.
#include "qmsdk/qmsdkmeetinghttpapi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cloudsim/meeting_api.h"
#include "cloudsim/test_ca.h"
#include "datetimetest/default_zone.h"
#include "foundation/notification.h"
#include "foundationtest/run_loop.h"
#include "meetingapi/meeting_api_calls.h"
#include "netreach/reachability.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmnotificationnames.h"
#include "qmsdk/qmsdknetworksettings.h"
#include "qmsdktest/sdk_log.h"

namespace {

using meetingapitest::Catch;
using meetingapitest::Record;
using Op = QMSDKMeetingApiOperation;
using nlohmann::json;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr int kWaitMs = 30000;
constexpr char kApiHost[] = "meeting.nimbo.test";
constexpr char kMonitorHost[] = "itmonitor.nimbo.test";

struct Stored {
  std::string workId = "1024";
  std::optional<std::string> token = "access-token-1";
  std::optional<std::string> device = "device-1";
  std::optional<std::string> mac = "aa:bb:cc:dd:ee:ff";
  std::string ip = "10.0.0.5";
};

class HttpApi : public ::testing::Test {
 protected:
  HttpApi() {
    cloudsim::MeetingApiOptions options;
    options.dns_names = {kApiHost, kMonitorHost};
    fake_ = std::make_unique<cloudsim::MeetingApiFake>(ca_, options);
    monitorFake_ = std::make_unique<cloudsim::ItMonitorFake>(ca_, options);
    QMSDKNetworkSettings::setCaFile(ca_.ca_file());
    QMSDKNetworkSettings::setResolveList(
        {std::string(kApiHost) + ":" + std::to_string(fake_->port()) + ":127.0.0.1",
         std::string(kMonitorHost) + ":" + std::to_string(monitorFake_->port()) + ":127.0.0.1"});
    QMSDKMeetingApiSettings s;
    s.baseAddress = fake_->BaseUrl(kApiHost);
    s.signingKey = fake_->keys().signing_key;
    s.apiKey = fake_->keys().api_key;
    s.appSecret = fake_->keys().app_secret;
    s.itMonitorBaseAddress = monitorFake_->BaseUrl(kMonitorHost);
    s.usageSalt = fake_->keys().usage_salt;
    QMSDKMeetingApiSettings::set(s);
    QMClientConfigManager::sharedInstance().setIsStaff(false);
    api_ = makeApi();
  }

  ~HttpApi() override {
    QMClientConfigManager::sharedInstance().setIsStaff(false);
    QMSDKMeetingApiSettings::set(QMSDKMeetingApiSettings());
    QMSDKNetworkSettings::setCaFile(std::nullopt);
    QMSDKNetworkSettings::setResolveList({});
    netreach::Monitor::shared().report(netreach::Status::kUnknown);
    loop_.runUntilIdle();
  }

  std::unique_ptr<QMSDKMeetingHTTPApi> makeApi() {
    QMSDKMeetingApiValues v;
    auto stored = stored_;
    v.workId = [stored] { return stored->workId; };
    v.accessToken = [stored] { return stored->token; };
    v.deviceId = [stored] { return stored->device; };
    v.macAddress = [stored] { return stored->mac; };
    v.ipAddress = [stored] { return stored->ip; };
    v.appVersion = [] { return std::string("1.2.0"); };
    auto records = records_;
    return std::make_unique<QMSDKMeetingHTTPApi>(
        v, [records](int64_t level, int64_t group, const json& params) {
          records->push_back({level, group, params});
        });
  }

  bool await(const Catch& c) {
    return loop_.runUntil([&] { return c->done(); }, kWaitMs);
  }

  // The calls the fake saw, once a last request has come back: nothing that
  // was sent before it is still under way.
  std::vector<cloudsim::MeetingApiCall> callsAfterMarker() {
    Catch marker;
    api_->findMemberWithKeywords("marker", marker.success(), marker.failure());
    EXPECT_TRUE(await(marker));
    std::vector<cloudsim::MeetingApiCall> calls = fake_->Calls();
    EXPECT_FALSE(calls.empty());
    if (!calls.empty()) calls.pop_back();
    return calls;
  }

  static std::map<std::string, std::string> params(const cloudsim::MeetingApiCall& call) {
    return std::map<std::string, std::string>(call.params.begin(), call.params.end());
  }

  foundationtest::TestRunLoop loop_;
  cloudsim::TestCa ca_;
  std::unique_ptr<cloudsim::MeetingApiFake> fake_;
  std::unique_ptr<cloudsim::ItMonitorFake> monitorFake_;
  std::shared_ptr<Stored> stored_ = std::make_shared<Stored>();
  std::shared_ptr<std::vector<Record>> records_ = std::make_shared<std::vector<Record>>();
  std::unique_ptr<QMSDKMeetingHTTPApi> api_;
};

TEST(HttpApiTable, HoldsEveryOperationWithItsForm) {
  size_t count = 0;
  const QMSDKHttpOperationRow* rows = QMSDKHttpOperationRows(&count);
  ASSERT_EQ(count, kQMSDKMeetingApiOperationCount);
  std::map<QMSDKHttpForm, int> forms;
  for (size_t i = 0; i < count; ++i) {
    EXPECT_EQ(static_cast<size_t>(rows[i].operation), i);
    forms[rows[i].form]++;
  }
  // 31 with a path or a note, and the two that take no callbacks, make 33.
  EXPECT_EQ(forms[QMSDKHttpForm::kPost] + forms[QMSDKHttpForm::kUsageReport] +
                forms[QMSDKHttpForm::kNoRequest] + 2,
            33);
  EXPECT_EQ(forms[QMSDKHttpForm::kNotOffered], 17);
  EXPECT_STREQ(QMSDKHttpOperationRowOf(Op::kMuteMember).path, "/conference/api/muteMeetingMember");
  EXPECT_STREQ(QMSDKHttpOperationRowOf(Op::kFinishAppointment).path,
               "/conference/api/v2/hangUpAll");
  EXPECT_STREQ(QMSDKHttpOperationRowOf(Op::kGetIceServerList).path,
               "/conference/gbc/getIceServerList");
  EXPECT_EQ(QMSDKHttpOperationRowOf(Op::kUnmuteRequest).form, QMSDKHttpForm::kNoRequest);
  EXPECT_EQ(QMSDKHttpOperationRowOf(Op::kPermissionApply).form, QMSDKHttpForm::kNotOffered);
  EXPECT_EQ(meetingapitest::Invocations().size(), kQMSDKMeetingApiOperationCount);
}

// Both clients are made from one table of operations: its rows give the
// interface's order and the names log lines print.
TEST(MeetingApiTable, NamesEachOperationInTheInterfacesOrder) {
  EXPECT_EQ(kQMSDKMeetingApiOperationCount, 48u);
  EXPECT_STREQ(QMSDKMeetingApiOperationName(Op::kAddMeetingMember),
               "addMeetingMemberWithAppointment:memberList:successBlock:failureBlock:");
  EXPECT_STREQ(QMSDKMeetingApiOperationName(Op::kShareMultiScreenAll),
               "shareMultiScreenAllWithAppointmentId:type:enableShare:enableCall:excludeMyself:"
               "successBlock:failBlock:");
  EXPECT_STREQ(QMSDKMeetingApiOperationName(Op::kRequestImageMessage),
               "requestImageMessageWithAppointment:originMemberUUID:successBlock:failBlock:");
  EXPECT_EQ(static_cast<size_t>(Op::kRequestImageMessage), kQMSDKMeetingApiOperationCount - 1);
  EXPECT_STREQ(QMSDKMeetingApiOperationName(static_cast<Op>(kQMSDKMeetingApiOperationCount)),
               "(unknown operation)");
}

TEST_F(HttpApi, EveryOfferedOperationIsSignedAsTheServiceChecksAndAnsweredWithItsContent) {
  for (bool staff : {false, true}) {
    QMClientConfigManager::sharedInstance().setIsStaff(staff);
    size_t count = 0;
    const QMSDKHttpOperationRow* rows = QMSDKHttpOperationRows(&count);
    for (size_t i = 0; i < count; ++i) {
      if (rows[i].form != QMSDKHttpForm::kPost) continue;
      SCOPED_TRACE(rows[i].path);
      SCOPED_TRACE(staff);
      Catch c;
      meetingapitest::Invocations().at(rows[i].operation)(*api_, c);
      ASSERT_TRUE(await(c));
      const auto calls = fake_->CallsTo(rows[i].path);
      ASSERT_FALSE(calls.empty());
      EXPECT_EQ(calls.back().problem, "");
      EXPECT_EQ(c->successes, 1);
      EXPECT_EQ(c->data, (json{{"path", rows[i].path}}));
    }
  }
  EXPECT_TRUE(api_->isNetWorkAvailable()) << "an accepted reply says the network works";
}

TEST_F(HttpApi, OperationsWithoutAnHttpFormSendAndCallNothing) {
  size_t count = 0;
  const QMSDKHttpOperationRow* rows = QMSDKHttpOperationRows(&count);
  std::vector<Catch> catches;
  for (size_t i = 0; i < count; ++i) {
    if (rows[i].form != QMSDKHttpForm::kNotOffered && rows[i].form != QMSDKHttpForm::kNoRequest)
      continue;
    catches.emplace_back();
    meetingapitest::Invocations().at(rows[i].operation)(*api_, catches.back());
  }
  EXPECT_EQ(catches.size(), 18u);
  auto noAppointment = meetingapitest::SampleConfig();
  noAppointment->setAppointmentId("");
  catches.emplace_back();
  api_->finishAppointmentWithConfig(noAppointment.get(), catches.back().success(),
                                    catches.back().failure());
  EXPECT_TRUE(callsAfterMarker().empty());
  for (const Catch& c : catches) EXPECT_FALSE(c->done());
  EXPECT_TRUE(records_->empty()) << "no hang-up record for an empty appointment";
}

TEST_F(HttpApi, TheFrameAddsTheBusinessCopyAndTheAuthenticationEntriesStaffOrNot) {
  const QMParticipant m = meetingapitest::SampleMember();
  for (bool staff : {false, true}) {
    SCOPED_TRACE(staff);
    QMClientConfigManager::sharedInstance().setIsStaff(staff);
    fake_->ClearRecords();
    Catch c;
    api_->muteMemberWithAppointment(&m, true, c.success(), c.failure());
    ASSERT_TRUE(await(c));
    const auto call = fake_->CallsTo("/conference/api/muteMeetingMember").at(0);
    auto p = params(call);
    std::map<std::string, std::string> want = {{"appointment_id", "4711"},
                                               {"member_uuid", "member-uuid-1"},
                                               {"member_id", "42"},
                                               {"status", "true"},
                                               {"type", ""},
                                               {"appcode", ""},
                                               {"clientid", ""},
                                               {"authAppCode", "vornik_mac"},
                                               {"clientVersion", "v1.2.0 (1.2.0)"},
                                               {"__appcode", ""},
                                               {"__accesstoken", "access-token-1"}};
    if (staff) {
      want["ownerId"] = "1024";
      want["sysUserId"] = "1024";
      want["sysUserToken"] = "access-token-1";
      want["clientIdentifiers"] = "device-1";
    }
    const std::string content = p["authContent"];
    EXPECT_EQ(content.rfind("{\"timeStamp\":\"", 0), 0u) << content;
    EXPECT_NE(content.find("\",\"appVer\":\"v1.2.0 (1.2.0)\"}"), std::string::npos) << content;
    EXPECT_EQ(p["authSign"].size(), 32u);
    p.erase("authContent");
    p.erase("authSign");
    EXPECT_EQ(p, want);
    EXPECT_EQ(call.request.Header("empId"), "1024");
    EXPECT_EQ(call.request.Header("X-Hmac-Auth-MAC"), "device-1");
    EXPECT_EQ(call.request.Header("X-Hmac-Auth-IP"), "127.0.0.1");
    EXPECT_EQ(call.request.Header("X-Hmac-Auth-Signature")->size(), 44u);
  }

  // No stored device or token: "no-mac", and no __accesstoken at all.
  stored_->device.reset();
  stored_->token.reset();
  fake_->ClearRecords();
  Catch c;
  api_->stopSummaryWithAppointment(&m, c.success(), c.failure());
  ASSERT_TRUE(await(c));
  const auto call = fake_->Calls().at(0);
  EXPECT_EQ(call.problem, "");
  EXPECT_EQ(call.request.Header("X-Hmac-Auth-MAC"), "no-mac");
  EXPECT_EQ(params(call).count("__accesstoken"), 0u);
}

TEST_F(HttpApi, AddMemberRequestsCarryOnlyThePrettyPrintedBusinessCopyAndTheTwoAppEntries) {
  QMClientConfigManager::sharedInstance().setIsStaff(true);
  auto member = [](int64_t type, std::optional<std::string> room) {
    QMParticipant p = meetingapitest::SampleMember();
    p.memberType = type;
    p.roomId = std::move(room);
    p.email = "a@example.com";
    p.cellPhone = "139";
    p.extensionPhone = "8001";
    return p;
  };
  Catch c;
  api_->addMeetingMemberWithAppointment(4711,
                                        {member(1, std::nullopt), member(2, "r1"), member(2, "r2"),
                                         member(3, std::nullopt), member(4, "r3")},
                                        c.success(), c.failure());
  ASSERT_TRUE(await(c));
  Catch multi;
  api_->addMemberMultiScreenAppointmentId("4711", true, json::array({{{"memberUUID", "m2"}}}),
                                          multi.success(), multi.failure());
  ASSERT_TRUE(await(multi));

  const auto calls = fake_->Calls();
  ASSERT_EQ(calls.size(), 2u);
  for (const auto& call : calls) {
    EXPECT_EQ(call.problem, "");
    auto p = params(call);
    EXPECT_EQ(p.size(), 3u);
    EXPECT_EQ(p["__appcode"], "");
    EXPECT_EQ(p["__accesstoken"], "access-token-1");
    EXPECT_NE(p["data"].find('\n'), std::string::npos);
  }
  const json data = json::parse(params(calls[0])["data"]);
  EXPECT_EQ(data, (json{{"appointmentId", "4711"},
                        {"roomIds", "r1,r2"},
                        {"memberList", json::array({{{"empId", "1024"}},
                                                    {{"email", "a@example.com"},
                                                     {"cellPhone", "139"},
                                                     {"extensionPhone", "8001"}}})},
                        {"appcode", ""},
                        {"clientid", ""},
                        {"ownerId", "1024"}}));
  const json multiData = json::parse(params(calls[1])["data"]);
  EXPECT_EQ(multiData["members"], json::array({{{"memberUUID", "m2"}}}));
  EXPECT_EQ(multiData["startAudio"], "true");
  EXPECT_FALSE(multiData.contains("authSign"));
  ASSERT_EQ(records_->size(), 1u);
  EXPECT_EQ(records_->at(0).params, (json{{"value", "invite"},
                                          {"openAudio", true},
                                          {"to", json::array({{{"memberUUID", "m2"}}})}}));
}

TEST_F(HttpApi, OperationsThatRecordBeforeSendingDoSoWithTheirValues) {
  struct Row {
    Op op;
    json record;
  } rows[] = {
      {Op::kFinishAppointment, {{"value", "hangUpAllOnlineRoom"}}},
      {Op::kOpenAudioForMultiProjector, {{"value", "openAudio"}}},
      {Op::kShareMultiScreenMember,
       {{"value", "callInProject"}, {"callee", "member-uuid-2"}, {"WithAudio", false}}},
      {Op::kMultiScreenRobRoom,
       {{"value", "RobRoomInProject"}, {"callee", "member-uuid-2"}, {"WithAudio", false}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(QMSDKMeetingApiOperationName(row.op));
    records_->clear();
    Catch c;
    meetingapitest::Invocations().at(row.op)(*api_, c);
    ASSERT_EQ(records_->size(), 1u) << "before the request went out";
    EXPECT_EQ(records_->at(0).level, 3);
    EXPECT_EQ(records_->at(0).group, 1);
    EXPECT_EQ(records_->at(0).params, row.record);
    ASSERT_TRUE(await(c));
  }
}

TEST_F(HttpApi, RepliesReachTheCallbacksAsTheServiceMeansThem) {
  const std::string mute = "/conference/api/muteMeetingMember";
  const std::string call = "/conference/api/callMeetingMember";
  const std::string clientConfig = "/conference/api/getClientConfig";
  const struct {
    Op op;
    std::string path;
    cloudsim::MeetingApiReply reply;
    bool success;
    std::optional<json> data;
    std::optional<std::string> code, message;
    std::optional<std::string> value;  // the record, when one is made
    int64_t level, group;
  } rows[] = {
      {Op::kMuteMember,
       mute,
       cloudsim::MeetingApiReply::Content(R"({"x":1})"),
       true,
       json{{"x", 1}},
       {},
       {},
       {},
       0,
       0},
      {Op::kMuteMember,
       mute,
       cloudsim::MeetingApiReply::Data(R"({"y":2})"),
       true,
       json{{"y", 2}},
       {},
       {},
       {},
       0,
       0},
      {Op::kMuteMember,
       mute,
       cloudsim::MeetingApiReply::Raw(cloudsim::Response::Json(200, R"({"success":1})")),
       true,
       std::nullopt,
       {},
       {},
       {},
       0,
       0},
      {Op::kGetClientConfig,
       clientConfig,
       cloudsim::MeetingApiReply::Raw(cloudsim::Response::Json(200, R"({"data":{"z":3}})")),
       true,
       json{{"z", 3}},
       {},
       {},
       {},
       0,
       0},
      {Op::kCallMeetingMember,
       call,
       cloudsim::MeetingApiReply::ErrorCode("-16", "busy"),
       false,
       {},
       "-16",
       "busy",
       "apiWarning",
       4,
       2},
      {Op::kCallMeetingMember,
       call,
       cloudsim::MeetingApiReply::ErrorCode("-21", "no"),
       false,
       {},
       "-21",
       "no",
       "apiError",
       5,
       3},
      {Op::kMuteMember,
       mute,
       cloudsim::MeetingApiReply::ErrorCode("-16", "busy"),
       false,
       {},
       "-16",
       "busy",
       "apiError",
       5,
       3},
      {Op::kMuteMember,
       mute,
       cloudsim::MeetingApiReply::ErrorList("E1", "m"),
       false,
       {},
       "E1",
       "m",
       "apiError",
       5,
       3},
      {Op::kMuteMember,
       mute,
       cloudsim::MeetingApiReply::Raw(cloudsim::Response::Json(200, R"({"success":"true"})")),
       false,
       {},
       std::nullopt,
       std::nullopt,
       "apiError",
       5,
       3},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path + " " + row.reply.code + row.reply.json);
    records_->clear();
    fake_->Script(row.path, row.reply);
    Catch c;
    meetingapitest::Invocations().at(row.op)(*api_, c);
    ASSERT_TRUE(await(c));
    EXPECT_EQ(c->successes, row.success ? 1 : 0);
    EXPECT_EQ(c->failures, row.success ? 0 : 1);
    EXPECT_EQ(c->data, row.data);
    EXPECT_EQ(c->code, row.code);
    EXPECT_EQ(c->message, row.message);
    if (!row.value) {
      EXPECT_TRUE(records_->empty());
      continue;
    }
    ASSERT_EQ(records_->size(), 1u);
    const Record& r = records_->at(0);
    EXPECT_EQ(r.level, row.level);
    EXPECT_EQ(r.group, row.group);
    EXPECT_EQ(r.params["value"], *row.value);
    EXPECT_EQ(r.params["url"], fake_->BaseUrl(kApiHost) + row.path);
    EXPECT_EQ(r.params.contains("errCode"), row.code.has_value());
  }
}

TEST_F(HttpApi, BadRepliesAndBrokenTransportsFailWithTheCodesCallersTellApart) {
  const std::string path = "/conference/api/findMember";
  cloudsim::Response huge = cloudsim::Response::Json(
      200, "{\"success\":true,\"content\":\"" + std::string(16u << 20, 'a') + "\"}");
  cloudsim::Response cutOff =
      cloudsim::Response::Raw("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n{\"succ");
  cutOff.close = true;
  const struct {
    const char* what;
    cloudsim::Response response;
    const char* code;
  } rows[] = {
      {"redirect", cloudsim::Response::Redirect(302, "https://127.0.0.1/elsewhere"), "-1011"},
      {"server error", cloudsim::Response::Json(500, R"({"success":true})"), "-1011"},
      {"not found", cloudsim::Response::Json(404, R"({"success":true})"), "-1011"},
      {"plain text", cloudsim::Response::Text(200, R"({"success":true})"), "-1011"},
      {"no JSON", cloudsim::Response::Text(200, "<html>", "text/html"), "-1011"},
      {"a JSON array", cloudsim::Response::Json(200, "[1,2]"), "-1011"},
      {"larger than 16 MiB", huge, "-1011"},
      {"cut off", cutOff, "-1005"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    records_->clear();
    fake_->Script(path, cloudsim::MeetingApiReply::Raw(row.response));
    Catch c;
    api_->findMemberWithKeywords("ada", c.success(), c.failure());
    ASSERT_TRUE(await(c));
    EXPECT_EQ(c->failures, 1);
    EXPECT_EQ(c->code, row.code);
    EXPECT_EQ(c->message, "");
    ASSERT_EQ(records_->size(), 1u);
    EXPECT_EQ(records_->at(0).params["value"], "apiError");
    EXPECT_EQ(records_->at(0).params["url"], fake_->BaseUrl(kApiHost) + path);
    EXPECT_TRUE(records_->at(0).params.contains("NSLocalizedDescription"));
  }

  // Nobody listening, a name nobody knows, a certificate nobody trusts. The
  // name has a label longer than DNS allows (63 bytes), so its lookup fails
  // on this machine: nothing is asked of a DNS server.
  const std::string unknownName = "https://" + std::string(64, 'n') + ".invalid";
  const uint16_t closedPort = [] {
    cloudsim::TestCa ca;
    cloudsim::HttpServer gone(cloudsim::ServerOptions::Https(ca));
    return gone.port();
  }();
  const struct {
    const char* what;
    std::string base;
    bool trustCa;
    const char* code;
  } transports[] = {
      {"refused", "https://127.0.0.1:" + std::to_string(closedPort), true, "-1004"},
      {"unresolved", unknownName, true, "-1004"},
      {"untrusted", fake_->BaseUrl(kApiHost), false, "-1200"},
  };
  for (const auto& row : transports) {
    SCOPED_TRACE(row.what);
    QMSDKMeetingApiSettings s = QMSDKMeetingApiSettings::current();
    s.baseAddress = row.base;
    QMSDKMeetingApiSettings::set(s);
    QMSDKNetworkSettings::setCaFile(row.trustCa ? std::optional<std::string>(ca_.ca_file())
                                                : std::nullopt);
    Catch c;
    api_->findMemberWithKeywords("ada", c.success(), c.failure());
    ASSERT_TRUE(await(c));
    EXPECT_EQ(c->code, row.code);
    EXPECT_EQ(c->message, "");
  }
}

TEST_F(HttpApi, ARequestWithoutAnAnswerEndsAfterThirtySecondsOfTheClock) {
  auto gate = std::make_shared<cloudsim::Gate>();
  cloudsim::Response held = cloudsim::Response::Json(200, R"({"success":true})");
  held.gate = gate;
  fake_->Script("/conference/api/findMember", cloudsim::MeetingApiReply::Raw(held));
  Catch c;
  api_->findMemberWithKeywords("ada", c.success(), c.failure());
  ASSERT_TRUE(fake_->WaitForCalls("/conference/api/findMember", 1, milliseconds(kWaitMs)));
  loop_.advance(milliseconds(29999));
  loop_.runUntilIdle();
  EXPECT_FALSE(c->done());
  loop_.advance(milliseconds(1));
  ASSERT_TRUE(await(c));
  EXPECT_EQ(c->code, "-1001");
  gate->Open();
}

TEST_F(HttpApi, ATransportFailurePostsNetworkUnavailableWhileFlaggedAndAnswersTheCallerEitherWay) {
  int unavailable = 0;
  int available = 0;
  auto& center = foundation::NotificationCenter::defaultCenter();
  center.addObserver(this, qmnotify::kNetWorkUnAvaliable,
                     [&](const foundation::Notification&) { unavailable++; });
  center.addObserver(this, qmnotify::kNetWorkAvaliable,
                     [&](const foundation::Notification&) { available++; });
  fake_->Script("/conference/api/findMember",
                cloudsim::MeetingApiReply::Raw(cloudsim::Response::Json(503, "{}")));
  Catch first;
  api_->findMemberWithKeywords("ada", first.success(), first.failure());
  ASSERT_TRUE(await(first));
  EXPECT_EQ(first->code, "-1011");
  EXPECT_EQ(unavailable, 1) << "the flag was still false";

  // Reachable: the flag turns true and the next failure posts nothing.
  netreach::Monitor::shared().report(netreach::Status::kReachableViaWiFi);
  ASSERT_TRUE(loop_.runUntil([&] { return available == 1; }, kWaitMs));
  EXPECT_TRUE(api_->isNetWorkAvailable());
  fake_->Script("/conference/api/findMember",
                cloudsim::MeetingApiReply::Raw(cloudsim::Response::Json(503, "{}")));
  Catch second;
  api_->findMemberWithKeywords("ada", second.success(), second.failure());
  ASSERT_TRUE(await(second));
  EXPECT_EQ(second->code, "-1011");
  EXPECT_EQ(unavailable, 1);

  // Not reachable clears it; unknown leaves it as it is.
  netreach::Monitor::shared().report(netreach::Status::kNotReachable);
  loop_.runUntilIdle();
  EXPECT_FALSE(api_->isNetWorkAvailable());
  netreach::Monitor::shared().report(netreach::Status::kUnknown);
  loop_.runUntilIdle();
  EXPECT_FALSE(api_->isNetWorkAvailable());

  // A newer object's handler replaces the older one's.
  auto newer = makeApi();
  netreach::Monitor::shared().report(netreach::Status::kReachableViaWiFi);
  loop_.runUntilIdle();
  EXPECT_TRUE(newer->isNetWorkAvailable());
  EXPECT_FALSE(api_->isNetWorkAvailable());
  center.removeObserver(this);
}

TEST_F(HttpApi, TheIceServerListIsTimedAndOnlyAnsweredOnce) {
  qmsdktest::SdkLog log;
  Catch c;
  api_->getIceServerListWithConfig(nullptr, c.success(), c.failure());
  ASSERT_TRUE(await(c));
  EXPECT_EQ(c->successes, 1);
  EXPECT_EQ(log.settledCount("getIceServerList time start:"), 1u);
}

TEST_F(HttpApi, TheUsageReportGoesToTheMonitorWithItsQueryEscapedAndSigned) {
  qmsdktest::SdkLog log;
  stored_->mac.reset();
  stored_->ip = "";
  Catch c;
  api_->notifyItMonitorForMultiProjectorWithType("1", "p 1&x=y", "4711", "0", c.success(),
                                                 c.failure());
  ASSERT_TRUE(await(c));
  EXPECT_EQ(c->successes, 1);
  const auto calls = monitorFake_->Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].problem, "");
  const std::string& q = calls[0].request.query;
  EXPECT_EQ(q.rfind("agent=vornikPc&empId=1024&ip=127.0.0.1&mac=no-mac&meetingId=4711&moreScreen=2"
                    "&os=2&partner_id=vornik&projectId=p%201%26x%3Dy&success=0&ts=",
                    0),
            0u)
      << q;
  const auto p = params(calls[0]);
  EXPECT_EQ(p.at("projectId"), "p 1&x=y");
  EXPECT_EQ(p.at("ts"), std::to_string(loop_.clock().WallNs() / 1000000));
  EXPECT_EQ(p.at("_sign").size(), 32u);
  EXPECT_EQ(log.settledCount("notifyItMonitorForMultiProjector success"), 1u);
  EXPECT_EQ(log.count("It Monitor Request Time: "), 1u);
  EXPECT_TRUE(fake_->Calls().empty()) << "none of the meeting API frame";

  // A rejection: the record names the endpoint without the query.
  monitorFake_->Script(cloudsim::MeetingApiReply::ErrorCode("-16", "no"));
  Catch refused;
  api_->notifyItMonitorForMultiProjectorWithType("1", "p", "4711", "0", refused.success(),
                                                 refused.failure());
  ASSERT_TRUE(await(refused));
  EXPECT_EQ(refused->code, "-16");
  ASSERT_EQ(records_->size(), 1u);
  EXPECT_EQ(records_->at(0).params["url"],
            monitorFake_->BaseUrl(kMonitorHost) + cloudsim::ItMonitorFake::kPath);
  EXPECT_EQ(records_->at(0).level, 5);
  EXPECT_EQ(log.settledCount("notifyItMonitorForMultiProjector failed"), 1u);

  // A transport failure answers the caller too.
  monitorFake_->Script(cloudsim::MeetingApiReply::Raw(cloudsim::Response::Json(500, "{}")));
  Catch broken;
  api_->notifyItMonitorForMultiProjectorWithType("1", "p", "4711", "0", broken.success(),
                                                 broken.failure());
  ASSERT_TRUE(await(broken));
  EXPECT_EQ(broken->code, "-1011");
  EXPECT_FALSE(api_->isNetWorkAvailable()) << "the report leaves the flag alone";
}

TEST(HttpApiFrame, ParametersAreSortedWithoutCaseForSigningAndWithCaseForTheBody) {
  const json p = {{"b", 2}, {"A", 1}, {"__appcode", ""}, {"flag", true}, {"t", "x y&z"}};
  EXPECT_EQ(QMSDKMeetingHTTPApi::formatParameters(p), "__appcode=&A=1&b=2&flag=1&t=x y&z");
  EXPECT_EQ(QMHttpFormBody(p), "A=1&__appcode=&b=2&flag=1&t=x%20y%26z");
  EXPECT_EQ(QMHttpFormBody({{"k", nullptr}, {"u", "\xe4\xb8\xad/?"}}), "k&u=%E4%B8%AD/?");
}

TEST(HttpApiFrame, TheSignedPiecesHaveTheirForms) {
  foundationtest::TestRunLoop loop;
  const std::string nonce = QMSDKMeetingHTTPApi::nonce();
  EXPECT_EQ(nonce.size(), 17u);
  EXPECT_EQ(nonce.substr(0, 13), std::to_string(loop.clock().WallNs() / 1000000));
  EXPECT_EQ(nonce.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_EQ(QMSDKMeetingHTTPApi::authContent(1700000000, "v1.2.0 (1.2.0)"),
            R"x({"timeStamp":"1700000000","appVer":"v1.2.0 (1.2.0)"})x");
  EXPECT_EQ(QMSDKMeetingHTTPApi::signature("POST\na\nb\n/p\nk=v", "key").size(), 44u);
  EXPECT_EQ(QMSDKMeetingHTTPApi::signature("", ""), "thNnmggU2ex3L5XXeMNfxf8Wl8STcVZTxscSFEKSxa0=");
}

TEST(HttpApiFrame, TheTimestampKeepsTheCalendarYearAtTheTurnOfTheYear) {
  datetimetest::DefaultZone zone("Asia/Shanghai");
  // 2024-12-30 12:00:00.007 at +08:00: ISO week 1 of 2025.
  const int64_t ms = 1735531200007;
  EXPECT_EQ(QMSDKMeetingHTTPApi::timestampText(ms), "2024-12-30T12:00:00.007+08:00");
  datetimetest::DefaultZone::use("UTC");
  EXPECT_EQ(QMSDKMeetingHTTPApi::timestampText(0), "1970-01-01T00:00:00.000Z");
}

}  // namespace
