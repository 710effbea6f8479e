// The meeting-mode projector: the join documents as golden JSON, and its
// events on the ManualClock, with the connection on the fake backend against
// the media fake over loopback wss, or against a server that is not there.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "cloudsim/media_protocol.h"
#include "cloudsim/media_signalling.h"
#include "cloudsim/test_ca.h"
#include "engine/engine_settings.h"
#include "engine/media_status_service.h"
#include "engine/projector_meeting.h"
#include "engine_fixture.h"
#include "http_stack/lohttp.h"
#include "meeting_requests.h"
#include "nimbotest/eventually.h"
#include "rtcfake/fake_rtc.h"
#include "rtcmedia/connection_events.h"
#include "rtcmedia/media_provider.h"

namespace {

namespace fake = corvid::fake;
namespace conn = QMRTCMediaSdk;
using engine_test::Event;
using nlohmann::json;
using std::chrono::milliseconds;

constexpr milliseconds kWait{10000};

class Reports : public qmp::MeetingEventCallback {
 public:
  explicit Reports(GlogLines* log) : log_(log) {}
  void OnMeetingEvent(const std::string& text, int32_t code) override {
    if (code == 31) hangUpLineBeforeReport = log_->Has("Meeting HangUp: Exit");
    all.Add({code, text});
  }
  size_t Count(const Event& e) const {
    return all.CountIf([&](const Event& x) { return x == e; });
  }
  bool Wait(const Event& e, size_t n = 1) const {
    return all.WaitCountIf([&](const Event& x) { return x == e; }, n, 10000);
  }
  nimbotest::Recorder<Event> all;
  bool hangUpLineBeforeReport = true;

 private:
  GlogLines* log_;
};

TEST(MeetingJoin, McuVorlenAndCmJoinsAsGoldenJson) {
  const json ice = engine_test::IceServers();
  {
    auto join = qmp::ProjectorMeeting::BuildJoin(engine_test::MeetingInfo("wss://m/ws"), "trace-1",
                                                 "part-1");
    EXPECT_EQ(join.bizInfo, json::parse(R"({"is_cm_meeting":false,"timestamp_start":1700000000123,
      "bizType":"mcu","version":1,"number":"part-1","destinationNumber":"12345","password":"pw-1",
      "display":"Ada","empId":"E1001","participant":"part-1","mediaSid":"proj-7a1c",
      "traceId":"trace-1","turnIp":"10.20.30.40"})"));
    EXPECT_EQ(join.rtcWsRegInfo, json::parse(R"({"shouldRegisterBack":true,"is_cm_meeting":false,
      "regInfo":{"token":"mt-1","appointmentId":777,"zone":"z1"},"topic":"ws_meeting",
      "signalingServer":"wss://m/ws"})"));
    EXPECT_EQ(join.configuration,
              (json{{"rtcWsRegInfo", join.rtcWsRegInfo}, {"bizInfo", join.bizInfo}, {"iceServices", ice}}));
    EXPECT_EQ(join.detailType, "meeting_start_mcu_cisco_offline");
  }
  {
    auto join = qmp::ProjectorMeeting::BuildJoin(engine_test::MeetingInfo("wss://m/ws", true),
                                                 "trace-1", "part-1");
    EXPECT_EQ(join.bizInfo, json::parse(R"({"is_cm_meeting":false,"timestamp_start":1700000000123,
      "bizType":"conference","subBizType":"projector","room":"room-1","ptype":"mux-pubsub",
      "mtype":"main","joinReason":"normalPublisherStreamJoin","recvVideoDefault":false,
      "display":"Ada","empId":"E1001","participant":"part-1","mediaSid":"proj-7a1c",
      "traceId":"trace-1","turnIp":"10.20.30.40"})"));
    EXPECT_EQ(join.detailType, "vorlen");
    EXPECT_EQ(join.configuration["iceServices"], ice);
  }
  {
    auto join = qmp::ProjectorMeeting::BuildJoin(engine_test::CmInfo(false), "trace-1", "part-1");
    json biz = json::parse(R"({"is_cm_meeting":true,"timestamp_start":1700000000123,
      "bizType":"projector","projectorId":"proj-7a1c","pc":0,"target":"QX4K",
      "remoteSessionId":{"sid":"far"},"mediaSid":"proj-7a1c","traceId":"trace-1",
      "turnIp":"10.20.30.40"})");
    biz["iceServers"] = ice;
    EXPECT_EQ(join.bizInfo, biz);
    EXPECT_EQ(join.rtcWsRegInfo, json::parse(R"({"shouldRegisterBack":true,"is_cm_meeting":true,
      "regInfo":{"token":"cm-tok","empId":"E1001","clientOS":"","clientVersion":""},
      "from":{"clientType":"sharesender","sessionId":"proj-7a1c"},"to":{"sessionId":"system"},
      "topic":"wsmessage","signalingServer":"wss://127.0.0.1:1/cm"})"));
    EXPECT_EQ(join.configuration, (json{{"iceServices", ice},
                                        {"rtcWsRegInfo", join.rtcWsRegInfo},
                                        {"bizInfo", join.bizInfo},
                                        {"cm_mouse_stream_flag", 0}}));
  }
  {
    json request = engine_test::CmInfo(true);
    request["cm_mouse_stream_flag"] = 1;
    request.erase("conferenceInfo");
    auto join = qmp::ProjectorMeeting::BuildJoin(request, "trace-1", "part-1");
    EXPECT_FALSE(join.bizInfo.contains("iceServers"));
    EXPECT_FALSE(join.configuration.contains("iceServices"));
    EXPECT_EQ(join.configuration["cm_mouse_stream_flag"], 1);
  }
  // The address is a setting.
  qmp::EngineSettings settings;
  settings.turnIp = "192.168.77.1";
  qmp::SetEngineSettings(settings);
  auto join = qmp::ProjectorMeeting::BuildJoin(engine_test::MeetingInfo("wss://m/ws"), "t", "p");
  EXPECT_EQ(join.bizInfo["turnIp"], "192.168.77.1");
  qmp::SetEngineSettings(qmp::EngineSettings());
}

TEST(MeetingJoin, JoinInformationThatDoesNotReadThrows) {
  struct Case {
    const char* name;
    json request;
    bool builds;
  };
  auto conf = [](const char* key, json value) {
    json r = engine_test::MeetingInfo("wss://m/ws");
    r["conferenceInfo"][key] = std::move(value);
    return r;
  };
  json noConference = engine_test::MeetingInfo("wss://m/ws");
  noConference.erase("conferenceInfo");
  json vorlenText = engine_test::MeetingInfo("wss://m/ws");
  vorlenText["is_vorlen_meeting"] = "no";
  json cmNoAuth = engine_test::CmInfo(false);
  cmNoAuth.erase("authWsChannelConfig");
  const std::vector<Case> cases = {
      {"mcuAppointmentId as text", conf("mcuAppointmentId", "12345"), false},
      {"mcuAppointmentId fractional", conf("mcuAppointmentId", 1.5), false},
      {"no conferenceInfo", noConference, false},
      {"conferenceInfo no object", json(), false},
      {"is_vorlen_meeting as text", vorlenText, false},
      {"cm without its channel", cmNoAuth, false},
      {"iceServers no array", conf("iceServers", "none"), true},
      {"token a number", conf("token", 5), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json request = c.request;
    if (request.is_null()) {
      request = engine_test::MeetingInfo("wss://m/ws");
      request["conferenceInfo"] = "text";
    }
    if (c.builds) {
      EXPECT_NO_THROW(qmp::ProjectorMeeting::BuildJoin(request, "t", "p"));
    } else {
      EXPECT_ANY_THROW(qmp::ProjectorMeeting::BuildJoin(request, "t", "p"));
    }
  }
}

// A projector whose connection reaches no server: events are fed in by hand.
class MeetingEventsTest : public engine_test::EngineTest {
 protected:
  void SetUp() override { fake::Reset(); }
  void TearDown() override {
    projector.reset();
    auto* p = conn::QMRTCMediaprovider::GetInstance();
    p->ReleaseAll();
    p->TakePeerConnection();
  }
  void Start(const json& request) {
    projector = std::make_unique<qmp::ProjectorMeeting>(&reports);
    projector->StartProjector(request);
  }
  void Fire(int32_t code, const char* text) {
    projector->OnConnectionEvent(code, const_cast<char*>(text));
  }

  Reports reports{&log};
  std::unique_ptr<qmp::ProjectorMeeting> projector;
};

TEST_F(MeetingEventsTest, IceFailureBeforeAnyConnectionReportsEveryTime) {
  Start(engine_test::MeetingInfo("wss://127.0.0.1:1/media"));
  EXPECT_TRUE(records.Wait({{"value", "projectDetailType"},
                            {"type", "meeting_start_mcu_cisco_offline"},
                            {"projectMode", "native_meeting"}}));
  Fire(14, R"({"errCode":"701","errorMsg":"ice failed"})");
  Fire(14, "not json");
  Fire(14, nullptr);
  EXPECT_EQ(reports.Count({-4, "ON_ERROR_ICE_FAILED"}), 2u);
  EXPECT_EQ(records.Count({{"value", "iceError"}, {"errCode", "701"}, {"level", "error"},
                           {"topic", "error"}}),
            1u);
  EXPECT_FALSE(projector->HasReconnectDeadline());
}

// A join whose media never comes (no ICE result at all, say an answer that
// does not read) ends 15 seconds after the start with the ICE failure's
// report, once; media that came in time or a failure already reported
// leave the deadline nothing to say.
TEST_F(MeetingEventsTest, TheFirstConnectionGetsFifteenSecondsToCome) {
  Start(engine_test::MeetingInfo("wss://127.0.0.1:1/media"));
  EXPECT_TRUE(projector->HasConnectDeadline());
  clock.AdvanceMs(qmp::ProjectorMeeting::kReconnectDeadlineMs - 100);
  EXPECT_EQ(reports.Count({-4, "ON_ERROR_ICE_FAILED"}), 0u);
  clock.AdvanceMs(200);
  ASSERT_TRUE(reports.Wait({-4, "ON_ERROR_ICE_FAILED"}));
  EXPECT_TRUE(records.Wait({{"chainPoint", "media_reconnect_error"}, {"value", "iceError"},
                            {"level", "error"}, {"topic", "error"}}));
  clock.AdvanceMs(30000);
  EXPECT_EQ(reports.Count({-4, "ON_ERROR_ICE_FAILED"}), 1u);
  EXPECT_FALSE(projector->HasConnectDeadline());

  const struct {
    const char* name;
    int32_t event;  // 0: the user's stop
    const char* text;
    size_t reports;  // -4 in all
  } cases[] = {
      {"connected at 5 s", 13, "{}", 0},
      {"failed at 5 s", 14, R"({"errCode":"701"})", 1},
      {"hung up at 5 s", 9, "{}", 0},
      {"stopped at 5 s", 0, nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    projector.reset();
    reports.all.Clear();
    Start(engine_test::MeetingInfo("wss://127.0.0.1:1/media"));
    clock.AdvanceMs(5000);
    if (c.event == 0)
      projector->StopProjector();
    else
      Fire(c.event, c.text);
    EXPECT_FALSE(projector->HasConnectDeadline());
    clock.AdvanceMs(20000);
    EXPECT_EQ(reports.Count({-4, "ON_ERROR_ICE_FAILED"}), c.reports);
  }
}

TEST_F(MeetingEventsTest, OnlyTheTextCode307ClosesTheSignallingChannel) {
  Start(engine_test::MeetingInfo("wss://127.0.0.1:1/media"));
  Fire(21, R"({"errCode":307,"errMsg":"number"})");
  EXPECT_TRUE(projector->SignalOpen());
  Fire(21, "garbage");
  Fire(21, R"({"other":1})");
  Fire(21, R"({"isOpen":"yes"})");
  EXPECT_TRUE(projector->SignalOpen());
  Fire(21, R"({"errCode":"307","errMsg":"Vorlen Ws Closed"})");
  EXPECT_FALSE(projector->SignalOpen());
  EXPECT_EQ(records.Count({{"value", "signalError"}, {"errCode", "307"},
                           {"errMsg", "Vorlen Ws Closed"}, {"level", "warn"}}),
            1u);
  Fire(21, R"({"isOpen":true})");
  EXPECT_TRUE(projector->SignalOpen());
  EXPECT_EQ(records.Count({{"value", "signalReconnectSuccess"}, {"meetingId", ""}}), 1u);
  // Nothing was owed: no restart.
  EXPECT_EQ(records.Count({{"value", "iceRestart"}}), 0u);
}

// The signalling's give-up says the link to the media server stayed down
// (a server killed, frozen or out of reach): a connected projection ends
// with the ICE failure's report at once, once per loss; a loss the link
// came back from within the give-up says nothing.
TEST_F(MeetingEventsTest, ALinkDownPastTheGiveUpEndsAConnectedProjectionAtOnce) {
  const char kLost[] = R"({"action":"networkAction","isOpen":false})";
  const char kBack[] = R"({"action":"networkAction","isOpen":true})";
  const char kClosed[] = R"({"errCode":"307","errMsg":"Vorlen Ws Closed"})";
  Start(engine_test::MeetingInfo("wss://127.0.0.1:1/media"));
  Fire(13, "{}");
  ASSERT_TRUE(reports.Wait({0, "meeting-projector-success"}));
  Fire(21, kClosed);
  Fire(21, kBack);
  EXPECT_EQ(reports.Count({-4, "ON_ERROR_ICE_FAILED"}), 0u);
  Fire(21, kClosed);
  Fire(21, kLost);
  EXPECT_EQ(reports.Count({-4, "ON_ERROR_ICE_FAILED"}), 1u);
  EXPECT_EQ(records.Count({{"chainPoint", "media_reconnect_error"}, {"value", "iceError"},
                           {"level", "error"}, {"topic", "error"}, {"projectMode", "native_meeting"}}),
            1u);
  Fire(21, kLost);  // the give-up again after a failed reconnect: the same loss
  EXPECT_EQ(reports.Count({-4, "ON_ERROR_ICE_FAILED"}), 1u);
  Fire(21, kBack);
  Fire(21, kLost);
  EXPECT_EQ(reports.Count({-4, "ON_ERROR_ICE_FAILED"}), 2u);

  const struct {
    const char* name;
    std::vector<std::pair<int32_t, const char*>> before;  // events before the loss
    size_t atOnce;                                        // -4 at the loss
    size_t inAll;                                         // -4 once the deadlines are over
  } cases[] = {
      {"before the first connection: its deadline decides", {}, 0, 1},
      {"media lost before: its deadline is over", {{13, "{}"}, {14, R"({"errCode":"702"})"}}, 1, 1},
      {"after the far side's hang-up", {{13, "{}"}, {9, "{}"}}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    projector.reset();
    reports.all.Clear();
    Start(engine_test::MeetingInfo("wss://127.0.0.1:1/media"));
    for (const auto& e : c.before) Fire(e.first, e.second);
    Fire(21, kLost);
    EXPECT_EQ(reports.Count({-4, "ON_ERROR_ICE_FAILED"}), c.atOnce);
    EXPECT_FALSE(projector->HasReconnectDeadline());
    clock.AdvanceMs(qmp::ProjectorMeeting::kReconnectDeadlineMs + 1000);
    if (c.inAll > c.atOnce) {
      ASSERT_TRUE(reports.Wait({-4, "ON_ERROR_ICE_FAILED"}));
    }
    clock.AdvanceMs(qmp::ProjectorMeeting::kReconnectDeadlineMs + 1000);
    EXPECT_EQ(reports.Count({-4, "ON_ERROR_ICE_FAILED"}), c.inAll);
  }
}

TEST_F(MeetingEventsTest, AScreenOfAnotherPartyWhileConnectedEndsTheProjection) {
  Start(engine_test::MeetingInfo("wss://127.0.0.1:1/media"));
  conn::QMRTCMediaStream screen, camera;
  screen.ParseConfig({{"mtype", "screen"}, {"id", "far-screen"}});
  camera.ParseConfig({{"mtype", "main"}, {"id", "far-camera"}});
  projector->OnConnectionEvent(2, &screen);  // not connected yet
  Fire(13, "{}");
  EXPECT_TRUE(reports.Wait({0, "meeting-projector-success"}));
  projector->OnConnectionEvent(2, &camera);
  projector->OnConnectionEvent(2, nullptr);
  EXPECT_EQ(reports.Count({-30, "meeting-stop-success"}), 0u);
  projector->OnConnectionEvent(2, &screen);
  EXPECT_EQ(reports.Count({-30, "meeting-stop-success"}), 1u);
}

TEST_F(MeetingEventsTest, StopTearsDownOnceAndDestructionWaitsForTheDeadline) {
  Start(engine_test::MeetingInfo("wss://127.0.0.1:1/media"));
  Fire(13, "{}");
  EXPECT_TRUE(projector->HasStatsTimer());
  Fire(14, R"({"errCode":"702"})");
  EXPECT_TRUE(projector->HasReconnectDeadline());
  projector->StopProjector();
  EXPECT_FALSE(projector->HasConnection());
  EXPECT_FALSE(projector->HasStatsTimer());
  EXPECT_FALSE(projector->HasReconnectDeadline());
  EXPECT_EQ(records.Count({{"value", "projectEnd"}, {"reason", "userClick"}, {"level", "info"},
                           {"topic", "action"}}),
            1u);
  projector->StopProjector();  // without a connection: its line and record only
  EXPECT_EQ(records.Count({{"value", "projectEnd"}, {"reason", "userClick"}}), 2u);
  clock.AdvanceMs(20000);
  EXPECT_EQ(reports.Count({-4, "ON_ERROR_ICE_FAILED"}), 0u);

  // A deadline pending at destruction never calls back.
  projector.reset();
  Start(engine_test::MeetingInfo("wss://127.0.0.1:1/media"));
  Fire(13, "{}");
  Fire(14, R"({"errCode":"703"})");
  projector.reset();
  clock.AdvanceMs(20000);
  EXPECT_EQ(reports.Count({-4, "ON_ERROR_ICE_FAILED"}), 0u);
}

// The connection on the fake backend in its automatic mode, against the
// media fake over loopback wss.
class MeetingMediaTest : public MeetingEventsTest {
 protected:
  void SetUp() override {
    MeetingEventsTest::SetUp();
    loHttpSetCaFile(ca.ca_file().c_str());
    conn::QMRTCMediaprovider::GetInstance()->Init();
    server = std::make_unique<cloudsim::MediaSignallingServer>(&ca);
    protocol = std::make_unique<cloudsim::MediaProtocol>(server.get());
    protocol->SetMeeting({"", "pw-1", "mt-1", 403});
    qmp::QMMediaStatusService::getInstance()->ResetForTest();
  }
  void TearDown() override {
    MeetingEventsTest::TearDown();
    protocol.reset();
    server.reset();
    loHttpSetCaFile(nullptr);
  }
  void Connect() {
    Start(engine_test::MeetingInfo(server->Url()));
    ASSERT_TRUE(reports.Wait({0, "meeting-projector-success"}));
    // The statistics timer starts just after the report.
    ASSERT_TRUE(nimbotest::Eventually([&] { return projector->HasStatsTimer(); }, 10000));
  }

  cloudsim::TestCa ca;
  std::unique_ptr<cloudsim::MediaSignallingServer> server;
  std::unique_ptr<cloudsim::MediaProtocol> protocol;
};

TEST_F(MeetingMediaTest, JoinsPublishesTheScreenAndRunsOneStatisticsTimer) {
  Connect();
  const auto creates = protocol->Requests("create");
  ASSERT_EQ(creates.size(), 1u);
  const json create = json::parse(creates[0].text);
  EXPECT_EQ(create["body"]["bizType"], "mcu");
  EXPECT_EQ(create["body"]["destinationNumber"], "12345");
  EXPECT_EQ(create["body"]["password"], "pw-1");
  EXPECT_TRUE(protocol->WaitForRequests("invite", 1, kWait));
  EXPECT_NE(protocol->LastOffer().find("a=vorlen: screen "), std::string::npos);
  EXPECT_TRUE(projector->HasStatsTimer());

  // A repeated 13 changes nothing; media lost and back leaves one timer.
  Fire(13, "{}");
  Fire(14, R"({"errCode":"704"})");
  Fire(13, "{}");
  Fire(14, R"({"errCode":"705"})");
  Fire(13, "{}");
  EXPECT_EQ(records.Count({{"value", "mediaReconnectSuccess"}}), 2u);
  EXPECT_EQ(reports.Count({0, "meeting-projector-success"}), 1u);
  EXPECT_EQ(records.Count({{"value", "iceRestart"}}), 2u);
  const size_t before = fake::CallCount("GetStats");
  const uint64_t handled = qmp::QMMediaStatusService::getInstance()->Handled();
  clock.AdvanceMs(1000);
  ASSERT_TRUE(nimbotest::Eventually([&] { return fake::CallCount("GetStats") > before; }, 10000));
  EXPECT_EQ(fake::CallCount("GetStats"), before + 1);
  // The report reaches the statistics service.
  EXPECT_TRUE(nimbotest::Eventually(
      [&] { return qmp::QMMediaStatusService::getInstance()->Handled() > handled; }, 10000));
}

TEST_F(MeetingMediaTest, MediaGetsFifteenSecondsToComeBackWhileTheChannelOwesARestart) {
  Connect();
  Fire(21, R"({"errCode":"307","errMsg":"Vorlen Ws Closed"})");
  Fire(14, R"({"errCode":"706"})");
  EXPECT_TRUE(projector->HasReconnectDeadline());
  EXPECT_TRUE(projector->RestartDeferred());
  EXPECT_EQ(records.Count({{"value", "iceRestart"}}), 0u);

  clock.AdvanceMs(10000);
  // The media server's pong to the ping due now reaches the client before
  // the clock jumps past the pong's wait, or the link would count as lost:
  // the client answers a later request only after it read the pong.
  ASSERT_TRUE(server->WaitFor([&] { return server->PingsAnswered() >= 1; }, kWait));
  ASSERT_TRUE(protocol->WaitForResponseTo(protocol->SendInfo("ring"), kWait));
  Fire(13, "{}");
  EXPECT_EQ(records.Count({{"value", "mediaReconnectSuccess"}}), 1u);
  EXPECT_FALSE(projector->HasReconnectDeadline());
  EXPECT_FALSE(projector->RestartDeferred());

  Fire(14, R"({"errCode":"707"})");
  EXPECT_TRUE(projector->RestartDeferred());
  clock.AdvanceMs(15000);
  ASSERT_TRUE(reports.Wait({-4, "ON_ERROR_ICE_FAILED"}));
  EXPECT_EQ(records.Count({{"chainPoint", "media_reconnect_error"}, {"value", "iceError"},
                           {"level", "error"}}),
            1u);

  // The channel back: the owed restart goes out after its record.
  const size_t offers = protocol->Requests().size();
  Fire(21, R"({"isOpen":true})");
  // Both records come from the engine's own thread.
  size_t reopened = 0, restarted = 0;
  ASSERT_TRUE(nimbotest::Eventually(
      [&] {
        const auto all = records.all.Snapshot();
        reopened = restarted = all.size();
        for (size_t i = 0; i < all.size(); ++i) {
          if (engine_test::Records::Has(all[i], {{"value", "signalReconnectSuccess"}})) reopened = i;
          if (engine_test::Records::Has(all[i], {{"value", "iceRestart"}})) restarted = i;
        }
        return reopened < all.size() && restarted < all.size();
      },
      10000))
      << "the channel's reopening or the owed restart was never recorded";
  EXPECT_LT(reopened, restarted);
  EXPECT_TRUE(nimbotest::Eventually([&] { return protocol->Requests().size() > offers; }, 10000));
}

TEST_F(MeetingMediaTest, TheFarSidesHangUpReportsBeforeItsLineAndStopDoesNotRemoveTwice) {
  Connect();
  protocol->SendHangup(16);
  ASSERT_TRUE(reports.Wait({31, "meeting-stop-success"}));
  EXPECT_FALSE(reports.hangUpLineBeforeReport);
  EXPECT_TRUE(nimbotest::Eventually([&] { return log.Has("Meeting HangUp: Exit"); }, 10000));
  EXPECT_EQ(records.Count({{"chainPoint", "recv_signal_hangup"}, {"projectMode", "native_meeting"}}),
            1u);
  EXPECT_FALSE(projector->HasStatsTimer());
  EXPECT_TRUE(projector->HasConnection());
  // The hang-up released the screen stream's media (on the media thread,
  // which may come after the line).
  EXPECT_TRUE(nimbotest::Eventually([] { return fake::CallCount("RemoveStream") >= 1u; }, 10000));
  const auto calls = fake::Calls();
  projector->StopProjector();
  EXPECT_FALSE(projector->HasConnection());
  for (const fake::Call& c : fake::Calls()) {
    if (c.seq <= (calls.empty() ? 0 : calls.back().seq)) continue;
    EXPECT_NE(c.name, "RemoveStream") << "the stream was removed at the hang-up already";
  }
}

}  // namespace
