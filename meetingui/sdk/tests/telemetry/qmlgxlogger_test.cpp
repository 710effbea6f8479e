// Monitor records (their base fields, the order of overwrites, the calendar
// year of their times, masked secrets) and their three routes: the host
// outlet for staff, a signed post to "client-log" for other internal users
// and a track query for the rest, at the log service fake.
#include "qmsdk/qmlgxlogger.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cloudsim/forms.h"
#include "datetimetest/default_zone.h"
#include "nex/nexclock.h"
#include "nimbotest/eventually.h"
#include "nimbotest/recorder.h"
#include "qmsdk/qmhostutils.h"
#include "qmsdk/qmmessagemode.h"
#include "telemetry/telemetry_fixture.h"

namespace {

using namespace telemetrytest;

// Checks what the shared logger puts in a record and where it sends it. One group calls
// monitorRecord, which merges the logger's stored context with the caller's parameters and returns
// JSON to compare. Another calls queryString, which needs no stored state. The last calls
// commitMonitorLevel and looks at what reaches the message sink or the log service fake. The
// logger, message mode and client configuration are shared by the process, so the fixtures clear
// much of what tests set there. The logger does not own its meeting configuration, so a test must
// hold the returned pointer while records are to use it.
std::shared_ptr<QMSDKMeetingConfigInternal> meetingConfig(bool internal) {
  auto c = std::make_shared<QMSDKMeetingConfigInternal>();
  c->setSdkVersion("3.1.0");
  c->setUserId("u-1");
  c->setClientAppId("app-1");
  c->setMeetingCode("123456");
  c->setIsQenInternal(internal);
  return c;
}

class MonitorRecord : public ::testing::Test {
 protected:
  MonitorRecord() {
    // The arguments come out in order as meetingId, roomId, memberUUid, empId, userName, meeting
    // and sessionId; empId and userName are seen through context() and not in the record. The
    // logger may still hold values from an earlier test, so whatever the record tests compare with
    // is set again here.
    logger_.initWithConferenceId("conf-1", "1234", "mem-1", "emp-1", "Ann", "vorlenmeeting",
                                 "sid-1");
    logger_.setLogModule("conference");
    logger_.setProjectId("");
    logger_.setComputerModel("MacBookPro16,1");
    logger_.setMeetingConfig(config_);
  }
  // The logger is the process's: the module and the projection's id go back
  // to none, as the other tests find them.
  ~MonitorRecord() override {
    logger_.setMeetingConfig(nullptr);
    logger_.setLogModule("");
    logger_.setProjectId("");
  }

  QMLGXLogger& logger_ = QMLGXLogger::sharedInstance();
  // Times and the zone text are written in local time. Fixing the zone at UTC+8 keeps the expected
  // texts the same on any machine.
  datetimetest::DefaultZone zone_{"Asia/Shanghai"};
  // The fixture holds the owning pointer for the whole test. With a temporary instead, the
  // version, userId, clientAppId and meetingCode fields would come out empty.
  std::shared_ptr<QMSDKMeetingConfigInternal> config_ = meetingConfig(false);
};

TEST_F(MonitorRecord, BaseFieldsComeFirstThenTheCallersThenTheTopic) {
  // 2021-03-04 10:07:30.250 in Beijing.
  nex::ManualClock clock(0, 1614823650250000000LL);
  // Stops the wall clock so that time and genTime can be compared exactly. The value is in
  // nanoseconds: 1614823650.250 seconds is 02:07:30.250 UTC, which is 10:07:30.250 at UTC+8.
  nex::ScopedClock scoped(&clock);
  // The parameters collide with the record's own fields on purpose. "project" and "agent" replace
  // base values, while the caller's "topic" loses to "action", the name of group 1, because the
  // topic is written last.
  const nlohmann::json record = logger_.monitorRecord(
      3, 1,
      {{"value", "joinMeeting"}, {"project", "mine"}, {"agent", "other"}, {"topic", "caller"}});
  // The trace id is generated and cannot be written down in the test, so the expected record takes
  // it from the logger's own context.
  const QMLGXLogger::Context c = logger_.context();
  const nlohmann::json expected = {
      {"time", "2021-03-04 10:07:30.250"},
      {"genTime", "2021-03-04 10:07:30.250"},
      {"level", "info"},
      {"os", QMHostUtils::osVersion()},
      {"version", "3.1.0"},
      {"agent", "other"},
      {"sessionId", "sid-1"},
      {"traceId", c.traceId},
      {"timeZone", c.timeZone},
      {"module", "conference"},
      {"meeting", "vorlenmeeting"},
      {"roomId", "1234"},
      {"project", "mine"},
      {"meetingId", "conf-1"},
      {"memberUUid", "mem-1"},
      {"userId", "u-1"},
      {"clientAppId", "app-1"},
      {"computerModel", "MacBookPro16,1"},
      {"meetingCode", "123456"},
      {"value", "joinMeeting"},
      {"topic", "action"},
  };
  EXPECT_EQ(expected, record);
  // The nineteen base fields alone, every one a text.
  const nlohmann::json bare = logger_.monitorRecord(3, 1, nlohmann::json::object());
  // Twenty is the nineteen base fields plus topic, which the group number adds even when the
  // caller gives no parameters.
  EXPECT_EQ(20u, bare.size());
  for (auto it = bare.begin(); it != bare.end(); ++it) EXPECT_TRUE(it->is_string()) << it.key();
  // These are the base values that the caller's "other" and "mine" replaced in the record above.
  EXPECT_EQ("QenMeetingUISDK_MacOS", bare["agent"]);
  EXPECT_EQ("ecology", bare["project"]);
  EXPECT_NE(std::string::npos, c.traceId.find('-'));
  // What is kept and never sent.
  EXPECT_EQ("emp-1", c.empId);
  EXPECT_EQ("Ann", c.userName);
  EXPECT_FALSE(bare.contains("empId"));
}

TEST_F(MonitorRecord, LevelsAndGroupsNameOnlyTheirNumbers) {
  const struct {
    int64_t level, group;
    const char* levelName;
    const char* topic;
  } kRows[] = {
      {1, 2, "trace", "event"}, {2, 3, "debug", "error"}, {4, 1, "warn", "action"},
      {5, 3, "error", "error"}, {6, 0, "fatal", ""},      {0, 4, "", ""},
      {7, -1, "", ""},
  };
  for (const auto& r : kRows) {
    // The caller's topic "x" is there to be overwritten. Groups 0, 4 and -1 have no name, and even
    // they replace it with an empty text instead of letting it through.
    const nlohmann::json record = logger_.monitorRecord(r.level, r.group, {{"topic", "x"}});
    EXPECT_EQ(r.levelName, record["level"]) << r.level;
    EXPECT_EQ(r.topic, record["topic"]) << r.group;
  }
  int named = 0;
  // In a record an unknown number shows as an empty text, so the optional itself is asked here.
  // The sweep from -2 to 9 finds six levels, 1 to 6, and below three groups, 1 to 3, so no number
  // just outside those ranges has a name.
  for (int64_t n = -2; n < 10; n++) named += QMLGXLogger::stringsOfLogLevels(n).has_value();
  EXPECT_EQ(6, named);
  named = 0;
  for (int64_t n = -2; n < 10; n++) named += QMLGXLogger::stringsOfGroupTypes(n).has_value();
  EXPECT_EQ(3, named);
}

TEST_F(MonitorRecord, TheProjectorModuleAddsItsFieldsAndTheRoomIsAnInteger) {
  // The module name switches the extra fields on. projectDetailType and projectMode are then
  // present at once, but projectId appears only after a non-empty id is set.
  logger_.setLogModule("projector");
  nlohmann::json record = logger_.monitorRecord(3, 1, {{"value", "v"}});
  EXPECT_FALSE(record.contains("projectId"));
  EXPECT_EQ("multiscreen", record["projectDetailType"]);
  EXPECT_EQ("native_mprojector", record["projectMode"]);
  logger_.setProjectId("p-9");
  EXPECT_EQ("p-9", logger_.monitorRecord(3, 1, {{"value", "v"}})["projectId"]);

  const struct {
    nlohmann::json given;
    const char* written;
  } kRooms[] = {{42, "42"}, {"0042", "42"}, {42.9, "42"}, {nullptr, "0"}, {"room", "0"}};
  for (const auto& r : kRooms) {
    // The room is turned into a whole number and then back into text: "0042" loses its zeros, 42.9
    // is cut to 42 and not rounded, and null or "room" gives "0". Calling init again replaces the
    // room of the row before.
    logger_.initWithConferenceId("c", r.given, "m", "e", "n", "mcumeeting", "s");
    EXPECT_EQ(r.written, logger_.monitorRecord(3, 1, {})["roomId"]) << r.given.dump();
  }
  // Without a configuration its fields are empty.
  logger_.setMeetingConfig(nullptr);
  record = logger_.monitorRecord(3, 1, {});
  // The keys must be present and hold an empty text. A missing key would read as JSON null here,
  // which does not equal "".
  for (const char* key : {"version", "userId", "clientAppId", "meetingCode"})
    EXPECT_EQ("", record[key]) << key;
}

TEST_F(MonitorRecord, TimesCarryTheCalendarYearAroundNewYear) {
  const struct {
    int64_t utcSeconds;
    const char* local;
  } kRows[] = {
      // Monday 30 December 2024 already lies in the first week of 2025.
      {1735524000, "2024-12-30 10:00:00.000"},
      {1735660799, "2024-12-31 23:59:59.000"},
      {1735689600, "2025-01-01 08:00:00.000"},
  };
  for (const auto& r : kRows) {
    // Seconds become nanoseconds for the clock. Each row then checks the plain time stamp and both
    // time fields of a record. A format that printed the week-based year would give 2025 for the
    // first row, whose calendar year is still 2024.
    nex::ManualClock clock(0, r.utcSeconds * 1000000000LL);
    nex::ScopedClock scoped(&clock);
    EXPECT_EQ(r.local, QMLGXLogger::timeStamp());
    const nlohmann::json record = logger_.monitorRecord(3, 1, {});
    EXPECT_EQ(r.local, record["time"]);
    EXPECT_EQ(r.local, record["genTime"]);
  }
}

TEST_F(MonitorRecord, SecretNamedParametersNeverReachTheRecord) {
  const nlohmann::json record =
      logger_.monitorRecord(5, 3,
                            {{"value", "fail"},
                             {"accessToken", "TOKEN-1"},
                             {"detail", {{"password", "PASS-1"}, {"reason", "kept"}}},
                             {"list", {{{"appSecret", "SECRET-1"}}}}});
  // Masking goes by the parameter's name and reaches into nested objects and into objects inside a
  // list. The neighbour "reason" keeps its value, so a whole object is not lost because of one
  // secret in it.
  EXPECT_EQ("<redacted>", record["accessToken"]);
  EXPECT_EQ("<redacted>", record["detail"]["password"]);
  EXPECT_EQ("kept", record["detail"]["reason"]);
  EXPECT_EQ("<redacted>", record["list"][0]["appSecret"]);
  // Searching the whole serialized record also catches a secret that was copied to some other
  // field.
  const std::string text = record.dump();
  for (const char* secret : {"TOKEN-1", "PASS-1", "SECRET-1"})
    EXPECT_EQ(std::string::npos, text.find(secret)) << secret;
}

TEST_F(MonitorRecord, AddressesGoToTheirFamilyAndIdentifiersHaveTheirForms) {
  // The setter chooses the field by the form of the address, so the second call does not overwrite
  // the first. The other pair arrives with IPv6 first, which shows that the order does not matter.
  logger_.setLocalIp("10.0.0.2");
  logger_.setLocalIp("fe80::1");
  logger_.setSrflxIp("2001:db8::7");
  logger_.setSrflxIp("203.0.113.9");
  const QMLGXLogger::Context c = logger_.context();
  EXPECT_EQ("10.0.0.2", c.ip);
  EXPECT_EQ("fe80::1", c.ip6);
  EXPECT_EQ("203.0.113.9", c.srflxIp);
  EXPECT_EQ("2001:db8::7", c.srflxIp6);
  // The local address is kept in the context but is not part of a record.
  EXPECT_EQ(std::string::npos, logger_.monitorRecord(3, 1, {}).dump().find("10.0.0.2"));

  // A random UUID in capitals: the third group starts with the version digit 4 and the fourth with
  // 8, 9, A or B, the variant bits.
  const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 100; i++) {
    const std::string id = QMLGXLogger::createUUID();
    EXPECT_TRUE(std::regex_match(id, uuid)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(100u, seen.size());

  const struct {
    const char* zone;
    const char* text;
  } kZones[] = {{"Asia/Tokyo", "UTC+9"},
                {"Asia/Kolkata", "UTC+5:30"},
                {"Pacific/Honolulu", "UTC-10"},
                {"Pacific/Kiritimati", "UTC+14"},
                {"UTC", "UTC+0"}};
  for (const auto& z : kZones) {
    // The zone changes while the process runs, so a text remembered from the first call would fail
    // from the second row on. None of these zones has daylight saving time, so the expected
    // offsets hold all year. Minutes are written only when they are not zero, as in UTC+5:30.
    datetimetest::DefaultZone::use(z.zone);
    EXPECT_EQ(z.text, QMLGXLogger::getTimeZone()) << z.zone;
  }
}

TEST(TrackQuery, EntriesAreSortedAndPercentEncoded) {
  // A space becomes %20 and not a plus sign; "/" and "?" stay, while "&", "=", "+" and "#" are
  // escaped. True is written as 1 and null as an empty value. Nested names use escaped brackets,
  // and an empty object or list yields no pair at all. In the "a-c" row, sorting by the finished
  // names would put "a-c" before "a[b]", since "-" comes before "[" in ASCII.
  const struct {
    nlohmann::json record;
    const char* query;
  } kRows[] = {
      {{{"b", "2"}, {"a", "x y"}}, "a=x%20y&b=2"},
      {{{"k", "a-b.c_d~e/f?g&h=i+j#"}}, "k=a-b.c_d~e/f?g%26h%3Di%2Bj%23"},
      {{{"名", "值"}}, "%E5%90%8D=%E5%80%BC"},
      {{{"n", 5}, {"t", true}, {"f", 1.5}, {"z", nullptr}}, "f=1.5&n=5&t=1&z="},
      {{{"d", {{"y", "2"}, {"x", "1"}}}}, "d%5Bx%5D=1&d%5By%5D=2"},
      {{{"l", {"a", "b"}}}, "l%5B%5D=a&l%5B%5D=b"},
      {{{"l", {{{"x", "1"}}}}}, "l%5B%5D%5Bx%5D=1"},
      // Entries sort by their own key, before the inner ones are named.
      {{{"a-c", "1"}, {"a", {{"b", "2"}}}}, "a%5Bb%5D=2&a-c=1"},
      {{{"e", nlohmann::json::object()}, {"f", nlohmann::json::array()}}, ""},
  };
  for (const auto& r : kRows)
    EXPECT_EQ(r.query, QMLGXLogger::queryString(r.record)) << r.record.dump();
}

class Routes : public LogServiceFixture {
 protected:
  // The sink is shared by the process and the staff test's lambda refers to a recorder local to
  // that test, so the sink must not stay installed for later tests.
  ~Routes() override { QMMessageMode::setMessageSink({}); }

  // What the track route needs to find its target. The host is the project and the endpoint joined
  // by a dot, "proj" and "logs.test", which is the name the fake serves and the resolve list maps
  // to loopback.
  nlohmann::json lgxInfo(const std::string& logstore = "store-1") const {
    return {{"project", kProject}, {"logServiceEndpoint", endPoint()}, {"logstore", logstore}};
  }

  QMLGXLogger& logger_ = QMLGXLogger::sharedInstance();
};

TEST_F(Routes, StaffInternalRecordsGoToTheHostOutletOnly) {
  nimbotest::Recorder<nlohmann::json> uploads;
  QMMessageMode::setMessageSink([&](const std::string& text) {
    // Exceptions are off for this parse, so a message that is not JSON yields a discarded value,
    // fails the object test and is ignored.
    const nlohmann::json m = nlohmann::json::parse(text, nullptr, false);
    // The outlet's own start message may come through the same sink.
    if (m.is_object() && m.value("path", "").find("UploadLogToLGX") != std::string::npos)
      uploads.Add(m);
  });
  auto config = meetingConfig(true);
  // The details for a track query are supplied as well, so the lack of requests at the end comes
  // from the route chosen and not from missing settings.
  config->setLgxInfo(lgxInfo());
  logger_.setMeetingConfig(config);
  QMClientConfigManager::sharedInstance().setIsStaff(true);
  for (bool meeting : {false, true}) {
    QMMessageMode::sharedInstance().setLogModuleFlag(meeting);
    logger_.commitMonitorLevel(3, 1, {{"value", meeting ? "clickShare" : "startProjection"}});
    // Waiting inside the loop fixes the order: got[0] comes from the pass with the flag off and
    // got[1] from the pass with it on. The flag decides the first part of the path.
    ASSERT_TRUE(uploads.WaitCount(meeting ? 2 : 1, 20000));
  }
  QMMessageMode::sharedInstance().setLogModuleFlag(false);
  const std::vector<nlohmann::json> got = uploads.Snapshot();
  EXPECT_EQ("/projector/UploadLogToLGX", got[0]["path"]);
  EXPECT_EQ("/qenmeeting/UploadLogToLGX", got[1]["path"]);
  // The record travels as JSON text inside the message's "log" field, so it has to be parsed a
  // second time.
  const nlohmann::json record = nlohmann::json::parse(got[1]["body"]["log"].get<std::string>());
  EXPECT_EQ("clickShare", record["value"]);
  EXPECT_EQ("action", record["topic"]);
  EXPECT_TRUE(fake_.http().Requests().empty());
}

TEST_F(Routes, OtherInternalRecordsArePostedSignedToClientLog) {
  const auto config = meetingConfig(true);  // the logger does not keep it alive
  logger_.setMeetingConfig(config);
  // This fixture does not initialise the logger's context, so the test sets what it compares. The
  // empty last argument is the session id that must be left out of the post.
  logger_.initWithConferenceId("conf-2", 77, "mem-2", "emp-2", "Bo", "mcumeeting", "");
  logger_.commitMonitorLevel(3, 2,
                             {{"value", "ConferenceWssClosed"},
                              {"count", 3},
                              {"ratio", 0.5},
                              {"muted", true},
                              {"empty", ""},
                              {"detail", {{"a", 1}}},
                              {"list", {1}},
                              {"none", nullptr}});
  ASSERT_TRUE(fake_.WaitForPosts(1, 20s));
  const cloudsim::LogServicePost post = fake_.Posts()[0];
  EXPECT_TRUE(post.accepted) << post.why;
  EXPECT_EQ("client-log", post.logstore);
  EXPECT_EQ("event", post.topic);
  EXPECT_EQ("", post.source);
  ASSERT_EQ(1u, post.logs.size());
  const cloudsim::Params& entry = post.logs[0];
  // FindParam returns an optional, so a field that was left out can be told apart from one sent
  // with an empty value.
  const auto value = [&](const char* key) { return cloudsim::FindParam(entry, key); };
  EXPECT_EQ(std::optional<std::string>("ConferenceWssClosed"), value("value"));
  EXPECT_EQ(std::optional<std::string>("3"), value("count"));
  EXPECT_EQ(std::optional<std::string>("0.5"), value("ratio"));
  EXPECT_EQ(std::optional<std::string>("1"), value("muted"));
  EXPECT_EQ(std::optional<std::string>("event"), value("topic"));
  EXPECT_EQ(std::optional<std::string>("77"), value("roomId"));
  EXPECT_EQ(std::optional<std::string>("conf-2"), value("meetingId"));
  EXPECT_TRUE(value("__time__").has_value());
  // Empty values (the session id here) and values that are neither text nor
  // number stay out.
  for (const char* absent : {"empty", "detail", "list", "none", "sessionId"})
    EXPECT_FALSE(value(absent).has_value()) << absent;
  EXPECT_TRUE(fake_.Tracks().empty());
  expectNoSecretLogged();
}

TEST_F(Routes, InternalRecordsWithoutALogServiceAddressAreNotPosted) {
  const auto config = meetingConfig(true);
  logger_.setMeetingConfig(config);
  QMLGXLogger::setLogServiceSettings({});
  logger_.commitMonitorLevel(3, 2, {{"value", "droppedWithoutAddress"}});
  QMLGXLogger::setLogServiceSettings({endPoint(), kKeyId, kSecret, kProject});
  logger_.commitMonitorLevel(3, 2, {{"value", "postedWithAddress"}});
  // Only the second record is waited for. With exactly one post after the log has settled, the
  // first was dropped at once and not held back until an address was set.
  ASSERT_TRUE(fake_.WaitForPosts(1, 20s));
  ASSERT_TRUE(log_.settle());
  const std::vector<cloudsim::LogServicePost> posts = fake_.Posts();
  ASSERT_EQ(1u, posts.size());
  ASSERT_EQ(1u, posts[0].logs.size());
  EXPECT_EQ(std::optional<std::string>("postedWithAddress"),
            cloudsim::FindParam(posts[0].logs[0], "value"));
  // No log line speaks of resolving a name, as a try with an empty address could leave behind.
  EXPECT_EQ(0u, log_.count("resolve"));
}

TEST_F(Routes, ExternalRecordsAreTrackQueriesOfTheWholeRecord) {
  auto config = meetingConfig(false);
  config->setLgxInfo(lgxInfo());
  logger_.setMeetingConfig(config);
  logger_.commitMonitorLevel(5, 3, {{"value", "enterRoomFail"}, {"msg", "a b&c=d"}, {"code", -41}});
  ASSERT_TRUE(fake_.WaitForTracks(1, 20s));
  const cloudsim::LogServiceTrack track = fake_.Tracks()[0];
  EXPECT_EQ("store-1", track.logstore);
  ASSERT_FALSE(track.query.empty());
  // The version parameter stands before the record's own pairs and is not part of it, so it is cut
  // off before the order and the count are checked.
  EXPECT_EQ((std::pair<std::string, std::string>("APIVersion", "0.6.0")), track.query[0]);
  const cloudsim::Params rest(track.query.begin() + 1, track.query.end());
  EXPECT_TRUE(std::is_sorted(rest.begin(), rest.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; }));
  // Nineteen base fields, the topic and the caller's value, msg and code make 23. Empty fields are
  // counted too: unlike the signed post, this route keeps them.
  EXPECT_EQ(23u, rest.size());
  EXPECT_EQ(std::optional<std::string>("a b&c=d"), cloudsim::FindParam(rest, "msg"));
  EXPECT_EQ(std::optional<std::string>("-41"), cloudsim::FindParam(rest, "code"));
  EXPECT_EQ(std::optional<std::string>("error"), cloudsim::FindParam(rest, "topic"));
  EXPECT_EQ(std::optional<std::string>("error"), cloudsim::FindParam(rest, "level"));
  EXPECT_TRUE(fake_.Posts().empty());
}

TEST_F(Routes, ExternalRecordsWithoutAWholeLgxInfoAreNotSent) {
  // Each row breaks one part: an empty logstore, no endpoint, an endpoint that is a number, and an
  // empty project.
  const nlohmann::json kInfos[] = {
      lgxInfo(""),
      {{"project", kProject}, {"logstore", "store-1"}},
      {{"project", kProject}, {"logServiceEndpoint", 5}, {"logstore", "store-1"}},
      {{"project", ""}, {"logServiceEndpoint", endPoint()}, {"logstore", "store-1"}},
  };
  auto config = meetingConfig(false);
  logger_.setMeetingConfig(config);
  logger_.commitMonitorLevel(3, 1, {{"value", "no lgxInfo"}});
  for (const nlohmann::json& info : kInfos) {
    // The configuration is changed after the logger received it, so the logger has to read the
    // details at each commit and not when the configuration is set.
    config->setLgxInfo(info);
    logger_.commitMonitorLevel(3, 1, {{"value", "incomplete"}});
  }
  // A configuration let go by its owner is not read.
  config->setLgxInfo(lgxInfo());
  logger_.setMeetingConfig(config);
  config.reset();
  logger_.commitMonitorLevel(3, 1, {{"value", "gone"}});
  // The decision is made before commitMonitorLevel returns: once a good
  // record has arrived, nothing else can still come.
  auto good = meetingConfig(false);
  good->setLgxInfo(lgxInfo());
  logger_.setMeetingConfig(good);
  logger_.commitMonitorLevel(3, 1, {});
  ASSERT_TRUE(fake_.WaitForTracks(1, 20s));
  ASSERT_TRUE(log_.settle());
  EXPECT_EQ(1u, fake_.http().RequestCount());
  // The dropped records all carried a "value" and the good one has none, so its absence shows
  // which record the single request brought.
  EXPECT_EQ(std::nullopt, cloudsim::FindParam(fake_.Tracks()[0].query, "value"));
  // Across the seven commits of this test the message appears once.
  EXPECT_EQ(1u, log_.count("输入参数为空"));
}

TEST_F(Routes, AFailedTrackLogsItsAddressWithoutTheRecord) {
  // A server is started just to obtain a free port and then stopped, so that connecting to that
  // port fails.
  cloudsim::HttpServer closed;
  const std::string closedPort = std::to_string(closed.port());
  closed.Stop();
  // A resolve entry holds for one host and port, so the fixture's entry for the fake's port would
  // not cover this one.
  QMSDKNetworkSettings::setResolveList({std::string(kHost) + ":" + closedPort + ":127.0.0.1"});
  auto config = meetingConfig(false);
  config->setLgxInfo(
      nlohmann::json{{"project", kProject},
                     {"logServiceEndpoint", std::string(kEndpointHost) + ":" + closedPort},
                     {"logstore", "store-1"}});
  logger_.setMeetingConfig(config);
  logger_.commitMonitorLevel(3, 1, {{"value", "record-marker-value"}});
  const std::string address = "Invalid address: https://" + std::string(kHost) + ":" + closedPort +
                              "/logstores/store-1/track";
  ASSERT_TRUE(nimbotest::Eventually([&] { return log_.count(address) == 1; }, 20000));
  // The address may be logged before the rest, so the log has to settle before the absence of the
  // record and the single error are checked.
  ASSERT_TRUE(log_.settle());
  EXPECT_EQ(0u, log_.count("record-marker-value"));
  EXPECT_EQ(1u, log_.count("Error: "));
}

}  // namespace
