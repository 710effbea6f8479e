// The box orders a meeting: the application's projector starts peer to
// peer, the box answers 10 and then 24 with meeting information that points
// at the media fake, and the projection goes on in the meeting until the user
// stops it or the far side hangs up.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "cloudsim/media_protocol.h"
#include "cloudsim/media_signalling.h"
#include "cloudsim/test_ca.h"
#include "engine/media_status_service.h"
#include "engine/projector.h"
#include "engine/projector_manager.h"
#include "engine/projector_meeting.h"
#include "engine_fixture.h"
#include "http_stack/lohttp.h"
#include "nimbotest/eventually.h"
#include "rtcfake/fake_rtc.h"
#include "rtcmedia/media_connection.h"
#include "rtcmedia/media_provider.h"
#include "rtcmedia/signaling_connection.h"

namespace {

namespace fake = corvid::fake;
using engine_test::Event;
using nlohmann::json;
using std::chrono::milliseconds;

constexpr milliseconds kWait{10000};

class BoxToMeeting : public engine_test::EngineTest {
 protected:
  void SetUp() override {
    loHttpSetCaFile(ca.ca_file().c_str());
    fake::Reset();
    QMRTCMediaSdk::QMRTCMediaprovider::GetInstance()->Init();
    server = std::make_unique<cloudsim::MediaSignallingServer>(&ca);
    protocol = std::make_unique<cloudsim::MediaProtocol>(server.get());
    protocol->SetMeeting({"", "pw-e2e-1", "mt-e2e-1", 403});
    qmp::QMMediaStatusService::getInstance()->ResetForTest();
    const json info = {{"conferenceInfo",
                        {{"roomid", "room-e2e"},
                         {"mcuAppointmentId", 12345},
                         {"passWord", "pw-e2e-1"},
                         {"token", "mt-e2e-1"},
                         {"appointmentId", 4242},
                         {"rtcZone", "zone-1"},
                         {"rtcserverWsUrl", server->Url()},
                         {"iceServers",
                          {{{"url", "turn:127.0.0.1:3478"}, {"username", "u"}, {"credential", "c"}}}}}}};
    fake::SetP2pScript({{0, 10, ""}, {0, 24, info.dump()}});
  }
  void TearDown() override {
    qmp::DestroyProjector();
    auto* p = QMRTCMediaSdk::QMRTCMediaprovider::GetInstance();
    p->ReleaseAll();
    p->TakePeerConnection();
    protocol.reset();
    server.reset();
    loHttpSetCaFile(nullptr);
  }
  void StartProjection() {
    projector = qmp::CreateProjector({{2, "https://127.0.0.1:1/track?APIVersion=0.6.0"}}, nullptr,
                                     EventSink());
    ASSERT_TRUE(projector->StartProjector(engine_test::UsualRequest().dump()));
    ASSERT_TRUE(WaitEvent({110, "ON_NATIVE_NORMAL_ROOM_MCU"}));
    ASSERT_TRUE(WaitEvent({0, "success_projection"}));
    // The success report comes just before the statistics timer starts.
    ASSERT_TRUE(nimbotest::Eventually(
        [&] {
          qmp::ProjectorMeeting* meeting = Meeting();
          return meeting != nullptr && meeting->HasStatsTimer();
        },
        10000));
  }
  // The projection's meeting, null while there is none.
  qmp::ProjectorMeeting* Meeting() {
    auto* impl = static_cast<qmp::QMProjecotrImpl*>(projector);
    return dynamic_cast<qmp::ProjectorMeeting*>(impl->manager()->CurrentProjectorForTest());
  }
  QMRTCMediaSdk::QMRTCMediaSignalingConnection* MediaSignalling() {
    qmp::ProjectorMeeting* meeting = Meeting();
    QMRTCMediaSdk::QMRTCMediaConnection* connection = meeting ? meeting->ConnectionForTest() : nullptr;
    return connection ? connection->signaling() : nullptr;
  }
  // One second of the manual clock: the statistics timer asks and its call
  // returned (the next one is due a second after that, on the clock as it
  // stood), the report reaches the statistics service; the signalling's scan
  // looked at the new time and its ping, when one went out, was answered: the
  // answer comes over a real socket, and five seconds on without it the link
  // counts as lost.
  void OneSecond() {
    using Timer = QMRTCMediaSdk::QMRTCMediaSignalingConnection::Timer;
    auto* stats = qmp::QMMediaStatusService::getInstance();
    QMRTCMediaSdk::QMRTCMediaSignalingConnection* sig = MediaSignalling();
    ASSERT_NE(sig, nullptr);
    qmp::ProjectorMeeting* meeting = Meeting();
    ASSERT_NE(meeting, nullptr);
    const size_t asked = fake::CallCount("GetStats");
    const uint64_t returned = meeting->StatsTimerCalls();
    const uint64_t handled = stats->Handled();
    const uint64_t scans = sig->TimerCalls(Timer::kResend);
    clock.AdvanceMs(1000);
    ASSERT_TRUE(nimbotest::Eventually([&] { return fake::CallCount("GetStats") > asked; }, 10000));
    ASSERT_TRUE(nimbotest::Eventually([&] { return meeting->StatsTimerCalls() > returned; }, 10000));
    ASSERT_TRUE(nimbotest::Eventually([&] { return stats->Handled() > handled; }, 10000));
    ASSERT_TRUE(nimbotest::Eventually(
        [&] { return sig->TimerCalls(Timer::kResend) > scans && !sig->ping_unanswered(); }, 10000));
  }

  cloudsim::TestCa ca;
  std::unique_ptr<cloudsim::MediaSignallingServer> server;
  std::unique_ptr<cloudsim::MediaProtocol> protocol;
  qmp::QMProjector* projector = nullptr;
};

size_t Candidates(const cloudsim::MediaProtocol& protocol) {
  size_t n = 0;
  for (const cloudsim::MediaExchange& e : protocol.Requests("info")) n += e.info_type == "candidate";
  return n;
}

TEST_F(BoxToMeeting, TheBoxSendsTheProjectionIntoTheMeetingUntilTheUserStops) {
  StartProjection();
  EXPECT_EQ(records.Count({{"chainPoint", "p2p_recvSuccess"}}), 1u);
  EXPECT_EQ(records.Count({{"chainPoint", "meeting_start_mcu_cisco_offline"},
                           {"projectMode", "native_meeting"}}),
            1u);
  // The peer-to-peer stop on the switch reached the application as nothing.
  EXPECT_EQ(CountEvent({31, "stop_projection"}), 0u);

  for (int cycle = 1; cycle <= 2; ++cycle) {
    for (int second = 0; second < 10; ++second) OneSecond();
    EXPECT_TRUE(records.Wait({{"value", "mediaStatus"}, {"mtype", "main"}},
                             static_cast<size_t>(cycle)));
  }
  EXPECT_TRUE(nimbotest::Eventually([&] { return Candidates(*protocol) >= 2; }, 10000));

  EXPECT_EQ(projector->StopProjector(), 0);
  qmp::DestroyProjector();
  projector = nullptr;

  ASSERT_FALSE(server->Registers().empty());
  EXPECT_NE(server->Registers()[0].text.find("mt-e2e-1"), std::string::npos);
  const auto creates = protocol->Requests("create");
  ASSERT_EQ(creates.size(), 1u);
  const json create = json::parse(creates[0].text);
  EXPECT_EQ(create["body"]["bizType"], "mcu");
  EXPECT_EQ(create["body"]["destinationNumber"], "12345");
  EXPECT_EQ(create["body"]["password"], "pw-e2e-1");
  EXPECT_EQ(create["body"]["display"], "Ada");
  EXPECT_GE(protocol->Requests("invite").size(), 1u);
  EXPECT_TRUE(protocol->WaitForRequests("hangup", 1, kWait));
  EXPECT_EQ(records.Count({{"value", "projectEnd"}, {"reason", "userClick"}}), 1u);
  // The meeting's secrets never reached the engine log.
  EXPECT_FALSE(log.Has("pw-e2e-1"));
  EXPECT_FALSE(log.Has("mt-e2e-1"));
}

TEST_F(BoxToMeeting, TheFarSidesHangUpEndsTheProjection) {
  StartProjection();
  protocol->SendHangup(16);
  ASSERT_TRUE(WaitEvent({-30, "stop_projection"}));
  EXPECT_TRUE(records.Wait({{"reason", "signal"}, {"value", "projectEnd"}}));
  EXPECT_EQ(projector->StopProjector(), 0);
}

}  // namespace
