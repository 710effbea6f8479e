// A media connection end to end: the fake RTC library in its automatic mode
// against the media signalling fake with its media protocol over loopback
// wss, the platform clock a ManualClock. One meeting from the registration to
// the destruction; the fake checks what it received.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "cloudsim/media_protocol.h"
#include "cloudsim/media_signalling.h"
#include "connection_fixture.h"
#include "nex/nexclock.h"
#include "nimbotest/eventually.h"
#include "rtcfake/fake_rtc.h"
#include "rtcmedia/media_connection.h"
#include "rtcmedia/media_provider.h"
#include "runtime/periodic_timer.h"
#include "transport_test_util.h"

namespace {

namespace fake = corvid::fake;
namespace conn = QMRTCMediaSdk;
using nlohmann::json;
using std::chrono::milliseconds;
using Timer = QMRTCMediaSdk::QMRTCMediaSignalingConnection::Timer;

constexpr milliseconds kWait{10000};
const char kScreenId[] = "4c0ffee0-1d2e-4a5b-9c8d-7e6f5a4b3c2d";

conn::QMRTCMediaprovider* Provider() { return conn::QMRTCMediaprovider::GetInstance(); }

class MediaConnectionEndToEnd : public rtcmedia_test::TrustedCaTest {
 protected:
  void SetUp() override {
    TrustedCaTest::SetUp();
    fake::Reset();
    Provider()->Init();
  }
  void TearDown() override {
    Provider()->ReleaseAll();
    Provider()->TakePeerConnection();
    TrustedCaTest::TearDown();
  }

  json Configuration(const std::string& url) const {
    return {{"rtcWsRegInfo",
             {{"shouldRegisterBack", true},
              {"is_cm_meeting", false},
              {"topic", "ws_meeting"},
              {"signalingServer", url},
              {"regInfo", {{"token", "tok-e2e-1"}, {"memberUuid", "member-1"}}}}},
            {"bizInfo",
             {{"traceId", "trace-e2e"},
              {"mediaSid", "sid-e2e"},
              {"room", "room-1"},
              {"password", "pw-e2e-1"},
              {"timestamp_start", 1700000000000LL}}},
            {"iceServices",
             {{{"url", "turn:127.0.0.1:3478"}, {"username", "u"}, {"credential", "cred-e2e-1"}}}}};
  }

  nex::ManualClock clock_;
  nex::ScopedClock scoped_{&clock_};
};

size_t InfoRequests(const cloudsim::MediaProtocol& protocol, const std::string& type) {
  size_t n = 0;
  for (const cloudsim::MediaExchange& e : protocol.Requests("info")) n += e.info_type == type;
  return n;
}

TEST_F(MediaConnectionEndToEnd, ProjectsAScreenThroughAWholeMeeting) {
  auto server = StartFake();
  cloudsim::MediaProtocol protocol(server.get());
  protocol.SetMeeting({"room-1", "pw-e2e-1", "tok-e2e-1", 403});
  rtcmedia_test::QuietStreamEvents quiet;  // outlives the screen stream
  rtcmedia_test::EventRecorder events;
  auto connection = std::make_unique<conn::QMRTCMediaConnection>(Configuration(server->Url()), 1,
                                                                 false, false, nullptr);

  // Registration, "create" checked against the meeting, event 0.
  connection->Start(&events);
  ASSERT_TRUE(events.Wait(conn::kConnEventConnected));
  ASSERT_EQ(protocol.Requests("create").size(), 1u);

  // A screen stream published: "invite", its answer, ICE up.
  auto* screen = new conn::QMRTCMediaStream();
  screen->CreateLocal(&quiet,
                      {{"id", kScreenId}, {"screen", true}, {"local", true}, {"mtype", "screen"}});
  connection->AddLocalStream(screen);
  ASSERT_TRUE(protocol.WaitForRequests("invite", 1, kWait));
  ASSERT_TRUE(events.Wait(conn::kConnEventIceConnected));
  EXPECT_NE(protocol.LastOffer().find(std::string("a=vorlen: screen ") + kScreenId),
            std::string::npos);
  std::shared_ptr<fake::Peer> peer = fake::LastPeer();
  ASSERT_NE(peer, nullptr);
  EXPECT_EQ(peer->LocalDescription(), connection->LocalDescription());

  // Candidates both ways.
  EXPECT_TRUE(
      nimbotest::Eventually([&] { return InfoRequests(protocol, "candidate") >= 2; }, 10000));
  protocol.SendInfo(
      "candidate",
      R"({"candidate":{"candidate":"candidate:7 1 udp 2122260223 127.0.0.1 50007 typ host",)"
      R"("sdpMid":"0","sdpMLineIndex":0}})");
  ASSERT_TRUE(fake::WaitForCalls("AddIceCandidate", 1));
  EXPECT_EQ(fake::Calls("AddIceCandidate")[0].args[0],
            "candidate:7 1 udp 2122260223 127.0.0.1 50007 typ host");

  // The far side's stream: announced, subscribed (its track), removed (it
  // stays), unsubscribed (its track and the stream go).
  const std::string announced = protocol.AnnounceStreams({{"far-1", "Far", "main", 0}});
  ASSERT_TRUE(events.Wait(conn::kConnEventRemoteStreamAdded));
  ASSERT_TRUE(protocol.WaitForResponseTo(announced, kWait));
  conn::QMRTCMediaStream* far = connection->FindStream("far-1");
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(far->display(), "Far");
  connection->subscribeStream(far);
  ASSERT_TRUE(protocol.WaitForRequests("subscribe", 1, kWait));
  ASSERT_TRUE(events.Wait(conn::kConnEventStreamMediaAttached));
  EXPECT_TRUE(far->HasMedia());
  protocol.RemoveStream("far-1");
  ASSERT_TRUE(events.Wait(conn::kConnEventRemoteStreamRemoved));
  EXPECT_EQ(connection->FindStream("far-1"), far);
  connection->unsubscribeStream(far);
  ASSERT_TRUE(protocol.WaitForRequests("unsubscribe", 1, kWait));
  ASSERT_TRUE(events.Wait(conn::kConnEventRemoteStreamGone));
  EXPECT_EQ(connection->FindStream("far-1"), nullptr);

  // A numbered command on the data channel, acknowledged.
  peer->Post([](corvid::RTCMediaCallback& cb) {
    cb.ReceiveMsgFromRemoteDataChannel(
        R"({"type":"signal","content":{"cmd":"hd_video","feed_id":"far-1","seq":1}})");
  });
  ASSERT_TRUE(events.Wait(conn::kConnEventDataChannelMessage));
  ASSERT_TRUE(fake::WaitForCalls("SendData", 1));
  EXPECT_EQ(fake::Calls("SendData")[0].args[0],
            R"({"content":{"cmd":"hd_video","response":true,"seq":1},"type":"signal"})");

  // Statistics once a second of the owner's timer.
  nimbotest::Recorder<json> reports;
  connection->SetStatsCallback([&reports](const json& report) { reports.Add(report); });
  qmp::PeriodicTimer stats;
  ASSERT_TRUE(stats.Start(1000, [&connection] { connection->GetStats(); }));
  for (size_t round = 1; round <= 3; round++) {
    const uint64_t calls = stats.Calls();
    clock_.AdvanceMs(1000);
    ASSERT_TRUE(nimbotest::Eventually([&] { return stats.Calls() > calls; }, 10000));
    ASSERT_TRUE(reports.WaitCount(round, 10000));
  }
  stats.Stop();
  for (const json& report : reports.Snapshot()) {
    ASSERT_TRUE(report["video"].is_array()) << report;
    EXPECT_EQ(report["video"][0]["sendScreen"], true);
    EXPECT_EQ(report["video"][0]["trackId"], std::string("screen_") + kScreenId);
    // Counts are numbers, as their readers read them.
    EXPECT_TRUE(report["video"][0]["bytesSent"].is_number_integer());
    EXPECT_TRUE(report["video"][0]["ssrc"].is_string());
    EXPECT_TRUE(report["videoBwe"].is_object());
  }

  // The link dropped and the next attempt refused: 307, the reconnect after
  // the wait, "attach" and no second "create".
  const size_t opened = events.Count(conn::kConnEventSignalingStatus);
  server->RefuseUpgrades(1);
  server->DropLinks(true);
  conn::QMRTCMediaSignalingConnection* signaling = connection->signaling();
  ASSERT_TRUE(
      nimbotest::Eventually([&] { return signaling->HasTimer(Timer::kReconnectWait); }, 10000));
  clock_.AdvanceMs(500);
  const std::string closed = R"({"errCode":"307","errMsg":"Vorlen Ws Closed"})";
  ASSERT_TRUE(events.events.WaitCountIf(
      [&](const rtcmedia_test::RaisedEvent& e) { return e.text == closed; }, 1, 10000));
  ASSERT_TRUE(server->WaitFor([&] { return InfoRequests(protocol, "attach") == 1; }, kWait));
  EXPECT_EQ(protocol.Requests("create").size(), 1u);
  EXPECT_GT(events.Count(conn::kConnEventSignalingStatus), opened);

  // The hang-up answered 200: event 10.
  connection->Hangup();
  ASSERT_TRUE(events.Wait(conn::kConnEventHangupAnswered));
  ASSERT_EQ(protocol.Requests("hangup").size(), 1u);

  // The owner's stop, then destruction.
  connection->StopLocalMedia();
  connection->RemoveLocalStream(screen);
  connection->Disconnect();
  connection.reset();
  EXPECT_TRUE(peer->Released());

  // What the fake received: one create of the meeting, one invite, the
  // candidates and the attach, one hang-up; nothing the fake refused.
  const std::vector<cloudsim::MediaExchange> creates = protocol.Requests("create");
  const json create = json::parse(creates[0].text);
  EXPECT_EQ(create["body"]["room"], "room-1");
  EXPECT_EQ(create["body"]["password"], "pw-e2e-1");
  const json hangup = json::parse(protocol.Requests("hangup")[0].text);
  EXPECT_EQ(hangup["body"]["causeCode"], 16);
  EXPECT_EQ(protocol.Requests("invite").size(), 1u);
  EXPECT_EQ(events.Count(conn::kConnEventErrorResponse), 0u);
  for (const cloudsim::MediaExchange& e : protocol.Exchanges()) {
    if (!e.from_client && e.response) {
      EXPECT_EQ(e.response_code, 200) << e.text;
    }
  }
  // No secret of the configuration reached the engine log.
  for (const char* secret : {"pw-e2e-1", "tok-e2e-1", "cred-e2e-1"})
    EXPECT_EQ(rtcmedia_test::Count(log_.lines, secret), 0u) << secret;
}

}  // namespace
