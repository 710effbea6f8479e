// A meeting from join to leave, headless on the manual clock: the conference
// service against cloudsim's loopback fakes (qmjoinfixture.h) and the fake
// media backend, once for an external user (the road over the websocket, the
// records to the log service) and once for an internal one (the road over
// HTTP, the room channel at its domain, the records to the host's outlet).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cloudsim/log_service.h"
#include "connection_engine.h"
#include "foundation/queue.h"
#include "nimbotest/recorder.h"
#include "qmconference/qmfeedclient.h"
#include "qmconference/qmhardwarestatusservice.h"
#include "qmconference/qmmediastatusservice.h"
#include "qmconferencetest/qmjoinfixture.h"
#include "qmsdk/qmconferencesignalchannel.h"
#include "qmsdk/qmlgxlogger.h"
#include "qmsdk/qmmessagemode.h"
#include "qmsdk/qmsdknetworksettings.h"
#include "qmsdk/qmutility.h"
#include "registrydoubles/registry_host.h"
#include "rtcmedia/signaling_connection.h"

namespace {

using nlohmann::json;
using registrydoubles::member;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr char kLogProject[] = "journey";
constexpr char kLogEndpointHost[] = "logs.test";
constexpr char kLogHost[] = "journey.logs.test";
constexpr char kLogstore[] = "meeting-status";

// The join's delegate, also keeping the user status events as "uuid:event".
class JourneyDelegate : public qmconferencetest::JoinDelegate {
 public:
  void onMeetingUserStatusChange(const std::shared_ptr<QMSDKMeetingUser>& user,
                                 int64_t event) override {
    statuses.Add(user->uuid().value_or("-") + ":" + std::to_string(event));
  }
  nimbotest::Recorder<std::string> statuses;
};

struct JourneyCase {
  const char* name;
  bool internal;
  // The member list's online people reach the delegate as coming online.
  std::vector<std::string> listAnnounces;
};
void PrintTo(const JourneyCase& c, std::ostream* os) { *os << c.name; }

class MeetingJourney : public qmconferencetest::JoinFixture,
                       public ::testing::WithParamInterface<JourneyCase> {
 protected:
  MeetingJourney() {
    delegate_ = journeyDelegate_;
    QMSDKNetworkSettings::setResolveList(
        {std::string(kLogHost) + ":" + std::to_string(logs_.port()) + ":127.0.0.1"});
    // Route A: the host's outlet gets each record as the text of body.log.
    QMMessageMode::setMessageSink([records = hostRecords_](const std::string& text) {
      const json m = json::parse(text, nullptr, false);
      if (!m.is_object() || !m.contains("body") || !m["body"].is_object()) return;
      const json& log = m["body"].value("log", json());
      if (log.is_string()) records->Add(json::parse(log.get<std::string>(), nullptr, false));
    });
  }
  ~MeetingJourney() override {
    QMMessageMode::setMessageSink(nullptr);
    QMLGXLogger::sharedInstance().setMeetingConfig(nullptr);
    // The log host stays on loopback: records the logger queued before
    // the line above still go out after the fixture, and with the name
    // left to the system's resolver they would ask the network's DNS. They
    // find the fake gone; the next journey points the name at its own.
  }

  static cloudsim::LogServiceOptions logOptions() {
    cloudsim::LogServiceOptions o;
    o.host_names = {kLogHost};
    return o;
  }

  void startJourney(bool internal) {
    const std::string domain = "127.0.0.1:" + std::to_string(signalling_->port());
    const std::string endpoint = std::string(kLogEndpointHost) + ":" + std::to_string(logs_.port());
    start(internal, [&](QMSDKMeetingConfigInternal& c) {
      // The internal user's room channel talks to the same fake.
      c.setMeetingDomain(domain);
      c.setLgxInfo(json{
          {"project", kLogProject}, {"logServiceEndpoint", endpoint}, {"logstore", kLogstore}});
    });
  }

  // The user status events of these members, in order.
  std::vector<std::string> statusesOf(const std::vector<std::string>& uuids) const {
    std::vector<std::string> out;
    for (const std::string& s : journeyDelegate_->statuses.Snapshot()) {
      for (const std::string& u : uuids) {
        if (s.rfind(u + ":", 0) == 0) out.push_back(s);
      }
    }
    return out;
  }

  // The internal user's bare frames that register and ask for the members.
  size_t listAsks() const {
    size_t n = 0;
    for (const cloudsim::MeetingMessage& m : signalling_->BareFrames()) {
      if (m.event_id == 10001) ++n;
    }
    return n;
  }

  size_t shownBars(int type) const {
    size_t n = 0;
    for (const auto& call : services_->calls()) {
      if (call.name == "showPermanentMessageWithType" && call.args.value("type", -1) == type) ++n;
    }
    return n;
  }

  // Whether the no-network bar is up: shown, and not closed since.
  bool barUp() const {
    bool up = false;
    for (const auto& call : services_->calls()) {
      if (call.args.value("type", -1) != 4) continue;
      if (call.name == "showPermanentMessageWithType") up = true;
      if (call.name == "closePermanentMessageWithType") up = false;
    }
    return up;
  }

  // The media signalling of the meeting's connection.
  QMRTCMediaSdk::QMRTCMediaSignalingConnection* mediaSignalling() const {
    auto connection = service_->mediaConnection();
    if (!connection) return nullptr;
    qmrtc::ConnectionCore* core = qmrtc::ConnectionCore::of(*connection);
    QMRTCMediaSdk::QMRTCMediaConnection* inner = core ? core->inner() : nullptr;
    return inner ? inner->signaling() : nullptr;
  }

  // Moves the clock a second at a time until done() holds, at most limit;
  // each step waits until the media signalling's resend scan has run at the
  // new time (the scan notices a silent server, and pings) and its heartbeat
  // has looked at it, and until the meeting server answered its ping and,
  // unless mediaHolds, the media server its own, so what they arm counts
  // from that second. The time it took, or -1.
  int64_t secondsUntil(const std::function<bool()>& done, int64_t limit, bool mediaHolds = false) {
    QMRTCMediaSdk::QMRTCMediaSignalingConnection* sig = mediaSignalling();
    using Timer = QMRTCMediaSdk::QMRTCMediaSignalingConnection::Timer;
    for (int64_t s = 0; s <= limit; ++s) {
      loop_.runUntilIdle();
      if (done()) return s;
      const uint64_t scans = sig ? sig->TimerCalls(Timer::kResend) : 0;
      const uint64_t beats = sig ? sig->TimerPasses(Timer::kHeartbeat) : 0;
      loop_.advance(seconds(1));
      if (sig && !runUntil([&] {
            return sig->TimerCalls(Timer::kResend) > scans &&
                   sig->TimerPasses(Timer::kHeartbeat) > beats &&
                   (mediaHolds || !sig->ping_unanswered());
          }))
        return -1;
      // The meeting server answers its ping before the clock goes on.
      std::shared_ptr<QMConferenceSignalChannel> channel = service_->signalingChannel();
      if (channel && !runUntil([&] { return !channel->pingUnanswered(); })) return -1;
    }
    return done() ? limit : -1;
  }

  // Joined, both channels up and the media signalling's heartbeat running;
  // no bar.
  void joinWithBothChannels(QMRTCMediaSdk::QMRTCMediaSignalingConnection** sig) {
    startJourney(GetParam().internal);
    ASSERT_TRUE(untilJoined());
    ASSERT_TRUE(runUntil([&] {
      return service_->meetingChannelConnected() && service_->mediaChannelConnected();
    }));
    *sig = mediaSignalling();
    ASSERT_NE(*sig, nullptr);
    ASSERT_TRUE(runUntil([&] { return (*sig)->heartbeat_running(); }));
    EXPECT_FALSE(barUp());
  }

  // The media signalling's give-up, just started: no bar until its 5 s are
  // up, then the bar.
  void expectBarAfterTheGiveUp() {
    QMRTCMediaSdk::QMRTCMediaSignalingConnection* sig = mediaSignalling();
    ASSERT_NE(sig, nullptr);
    using Timer = QMRTCMediaSdk::QMRTCMediaSignalingConnection::Timer;
    const uint64_t passes = sig->TimerPasses(Timer::kGiveUp);
    loop_.advance(milliseconds(QMRTCMediaSdk::QMRTCMediaSignalingConnection::kGiveUpMs - 1));
    ASSERT_TRUE(runUntil([&] { return sig->TimerPasses(Timer::kGiveUp) > passes; }));
    loop_.runUntilIdle();
    EXPECT_FALSE(barUp());
    loop_.advance(milliseconds(1));
    EXPECT_TRUE(runUntil([&] { return barUp(); }));
  }

  // The close frames the client sent to the meeting signalling fake, as
  // "<code> <reason>".
  std::vector<std::string> clientCloses() const {
    std::vector<std::string> out;
    for (const cloudsim::WebSocketFrame& f : signalling_->Frames()) {
      if (!f.from_client || f.opcode != 8 || f.payload.size() < 2) continue;
      out.push_back(std::to_string((static_cast<unsigned char>(f.payload[0]) << 8) |
                                   static_cast<unsigned char>(f.payload[1])) +
                    " " + f.payload.substr(2));
    }
    return out;
  }

  // Records of that value so far, by the user's route.
  size_t recordsOf(const std::string& value) const {
    size_t n = 0;
    if (internal_) {
      QMUtility::shareInstance().serialQueue().sync([] {});
      for (const json& r : hostRecords_->Snapshot()) {
        if (r.is_object() && r.value("value", "") == value) ++n;
      }
    } else {
      for (const cloudsim::LogServiceTrack& t : logs_.Tracks()) {
        for (const auto& [key, v] : t.query) {
          if (key == "value" && v == value) ++n;
        }
      }
    }
    return n;
  }

  std::shared_ptr<JourneyDelegate> journeyDelegate_ = std::make_shared<JourneyDelegate>();
  std::shared_ptr<nimbotest::Recorder<json>> hostRecords_ =
      std::make_shared<nimbotest::Recorder<json>>();
  cloudsim::LogServiceFake logs_{ca_, logOptions()};
};

TEST_P(MeetingJourney, JoinsFollowsTheRoomSurvivesALostChannelReportsAndLeaves) {
  const bool internal = GetParam().internal;

  // 1. The join: the layout and the host hear it; the room channel is up.
  startJourney(internal);
  ASSERT_TRUE(untilJoined());
  ASSERT_TRUE(runUntil([&] { return service_->meetingChannelConnected(); }));
  const size_t links = signalling_->Accepted();
  const size_t registers = signalling_->Messages("register").size();
  ASSERT_GE(links, 1u);
  // The headless machine has no camera (error 9); nothing else went wrong.
  for (const auto& e : delegate_->errors.Snapshot()) EXPECT_EQ(e.code, 9) << e.reason;

  // 2. The member list: two people (one offline) and a room join the registry.
  const json list = {{"memberList", json::array({member("P1", 1, 1), member("P2", 1, 0)})},
                     {"roomList", json::array({member("R1", 2, 1)})}};
  signalling_->PushEvent(22, "", list.dump());
  ASSERT_TRUE(runUntil([&] {
    return service_->clientWithUUID(std::string("P1")) &&
           service_->clientWithUUID(std::string("P2")) &&
           service_->clientWithUUID(std::string("R1"));
  }));
  EXPECT_TRUE(service_->clientWithUUID(std::string("P1"))->isOnline());
  EXPECT_FALSE(service_->clientWithUUID(std::string("P2"))->isOnline());

  // 3. Status events change the feeds and reach the delegate.
  std::vector<std::string> expected = GetParam().listAnnounces;
  for (const char* s : {"P2:0", "P1:1", "P2:2"}) expected.push_back(s);
  signalling_->PushEvent(1, "P2", R"({"callState":{"online":1}})");
  signalling_->PushEvent(2, "P1", R"({"callState":{"online":0}})");
  signalling_->PushEvent(3, "P2", R"({"callState":{"online":1,"mute":1}})");
  ASSERT_TRUE(runUntil([&] {
    return statusesOf({"P1", "P2"}).size() >= expected.size();
  })) << testing::PrintToString(statusesOf({"P1", "P2"}));
  EXPECT_EQ(statusesOf({"P1", "P2"}), expected);
  EXPECT_TRUE(service_->clientWithUUID(std::string("P2"))->isOnline());
  EXPECT_TRUE(service_->clientWithUUID(std::string("P2"))->audioMuted());
  EXPECT_FALSE(service_->clientWithUUID(std::string("P1"))->isOnline());

  // 4. The link cut and refused: the reconnects fail, each after a longer
  //    wait; after 5 s the service sees the channel closed, with no bar
  //    while the media side is open.
  const size_t memberLists = signalling_->Messages("memberlist").size();
  const size_t listAsksBefore = listAsks();
  // The fake's refusal runs on real time: ended by hand once 6 s have passed
  // on the manual clock.
  signalling_->RefuseConnectionsFor(std::chrono::hours(1));
  signalling_->DropLinks(false);
  auto ws = service_->signalingChannel()->signalingChannel();
  ASSERT_NE(ws, nullptr);
  ASSERT_TRUE(runUntil([&] { return ws->isReconnectPending(); }));
  int openedAt = -1;
  for (int elapsed = 500; elapsed <= 10000 && openedAt < 0; elapsed += 500) {
    SCOPED_TRACE(elapsed);
    if (elapsed == 6000) signalling_->RefuseConnectionsFor(milliseconds(0));
    loop_.advance(milliseconds(500));
    ASSERT_TRUE(runUntil([&] {
      return ws->isReconnectPending() || ws->state() >= QMConferenceChannelWebSocket::kStateOpen;
    }));
    // The media server answers its pings before the clock goes on.
    QMRTCMediaSdk::QMRTCMediaSignalingConnection* sig = mediaSignalling();
    ASSERT_TRUE(sig == nullptr || runUntil([&] { return !sig->ping_unanswered(); }));
    if (ws->state() >= QMConferenceChannelWebSocket::kStateOpen) {
      openedAt = elapsed;
    } else {
      loop_.runUntilIdle();
      EXPECT_EQ(service_->meetingChannelConnected(), elapsed < 5000);
      EXPECT_TRUE(service_->mediaChannelConnected());
      // The person is told once the channel is reported lost.
      EXPECT_EQ(shownBars(4), elapsed < 5000 ? 0u : 1u);
    }
  }
  // The reconnects back off (0.5 s, then 1, 2 and 4 s, each but the first
  // up to a quarter longer): the first one after the refusal ended opens.
  EXPECT_GE(openedAt, 7500);
  EXPECT_LE(openedAt, 9500);
  EXPECT_EQ(signalling_->Refused(), 3u);

  //    Accepted again: the channel registers and asks for the member list.
  ASSERT_TRUE(runUntil(
      [&] { return signalling_->Accepted() > links && service_->meetingChannelConnected(); }));
  if (internal) {
    // Its channel registers and asks for the members in one bare frame,
    // event 10001, on each link.
    EXPECT_TRUE(signalling_->WaitFor([&] { return listAsks() >= listAsksBefore + 1; },
                                     milliseconds(kWaitMs)));
  } else {
    EXPECT_TRUE(signalling_->WaitForMessages("register", registers + 1, milliseconds(kWaitMs)));
    EXPECT_TRUE(signalling_->WaitForMessages("memberlist", memberLists + 1, milliseconds(kWaitMs)));
  }
  EXPECT_EQ(shownBars(4), 1u);
  EXPECT_FALSE(barUp());

  // 5. Ten seconds of samples: the status records by the user's route.
  ASSERT_EQ(secondsUntil([] { return false; }, 9), -1) << "the links went down";
  ASSERT_TRUE(service_->meetingChannelConnected() && service_->mediaChannelConnected());
  ASSERT_TRUE(runUntil([&] { return recordsOf("hardwareStatus") >= 1; }));
  ASSERT_TRUE(runUntil([&] { return recordsOf("mediaStatus") >= 1; }));

  // 6. Leave: the media side hangs up, the channel closes as the client.
  service_->leave();
  ASSERT_TRUE(protocol_->WaitForRequests("hangup", 1, milliseconds(kWaitMs)));
  ASSERT_TRUE(signalling_->WaitFor([&] { return !clientCloses().empty(); }, milliseconds(kWaitMs)));
  EXPECT_EQ(clientCloses(), std::vector<std::string>{"1000 close by client"});
  loop_.runUntilIdle();
  const size_t frames = signalling_->Frames().size();
  const size_t mediaFrames = protocol_->Requests().size();
  const size_t calls = services_->calls().size();
  const size_t statuses = journeyDelegate_->statuses.Count();
  const size_t joined = delegate_->joined.Count();
  const size_t errors = delegate_->errors.Count();
  // Records already on their way may still land; the uploaders stopped.
  ASSERT_TRUE(service_->hardWareStatus() && service_->mediaStatus());
  QMUtility::shareInstance().serialQueue().sync([] {});
  const uint64_t ticks = service_->hardWareStatus()->ticksRun();
  const uint64_t asks = service_->mediaStatus()->requestsMade();
  for (int i = 0; i < 120; i++) loop_.advance(seconds(1));
  loop_.runUntilIdle();
  EXPECT_EQ(signalling_->Frames().size(), frames);
  EXPECT_EQ(protocol_->Requests().size(), mediaFrames);
  EXPECT_EQ(services_->calls().size(), calls);
  EXPECT_EQ(journeyDelegate_->statuses.Count(), statuses);
  EXPECT_EQ(delegate_->joined.Count(), joined);
  EXPECT_EQ(delegate_->errors.Count(), errors);
  QMUtility::shareInstance().serialQueue().sync([] {});
  EXPECT_EQ(service_->hardWareStatus()->ticksRun(), ticks);
  EXPECT_EQ(service_->mediaStatus()->requestsMade(), asks);
}

// The media server killed (its links cut, every new one refused): the link's
// loss reconnects at once and then waits half a second; that attempt starts
// the 5 s give-up, at whose end the person sees the no-network bar. The
// meeting signalling stays up.
TEST_P(MeetingJourney, ADeadMediaServerShowsTheBar) {
  QMRTCMediaSdk::QMRTCMediaSignalingConnection* sig = nullptr;
  ASSERT_NO_FATAL_FAILURE(joinWithBothChannels(&sig));
  using Timer = QMRTCMediaSdk::QMRTCMediaSignalingConnection::Timer;

  const uint64_t waits = sig->TimerStarts(Timer::kReconnectWait);
  const uint64_t giveUps = sig->TimerStarts(Timer::kGiveUp);
  media_->RefuseUpgrades(SIZE_MAX);
  media_->DropLinks(false);
  ASSERT_TRUE(runUntil([&] { return sig->TimerStarts(Timer::kReconnectWait) > waits; }));
  loop_.advance(milliseconds(500));
  ASSERT_TRUE(runUntil([&] { return sig->TimerStarts(Timer::kGiveUp) > giveUps; }));
  ASSERT_NO_FATAL_FAILURE(expectBarAfterTheGiveUp());
  EXPECT_FALSE(service_->mediaChannelConnected());
  EXPECT_TRUE(service_->meetingChannelConnected());
  EXPECT_EQ(delegate_->errorCount(11), 0u);
}

// The media server stopped without a word: its next ping (within 10 s) goes
// unanswered, 5 s later the link counts as lost and
// the give-up starts, at whose end the bar shows; once the server goes on it
// answers what it held and the bar goes.
TEST_P(MeetingJourney, AFrozenMediaServerShowsTheBarUntilItGoesOn) {
  QMRTCMediaSdk::QMRTCMediaSignalingConnection* sig = nullptr;
  ASSERT_NO_FATAL_FAILURE(joinWithBothChannels(&sig));
  using Timer = QMRTCMediaSdk::QMRTCMediaSignalingConnection::Timer;

  const uint64_t giveUps = sig->TimerStarts(Timer::kGiveUp);
  const uint64_t waits = sig->TimerStarts(Timer::kReconnectWait);
  media_->HoldFrames(true);
  const int64_t toLost =
      secondsUntil([&] { return sig->TimerStarts(Timer::kGiveUp) > giveUps; }, 60, true);
  ASSERT_GE(toLost, 0);
  // A ping interval and its pong's time.
  EXPECT_LE(toLost, 16);
  EXPECT_FALSE(barUp());
  ASSERT_NO_FATAL_FAILURE(expectBarAfterTheGiveUp());
  EXPECT_FALSE(service_->mediaChannelConnected());
  EXPECT_TRUE(service_->meetingChannelConnected());

  // The lost link's reconnect waits on the clock (its first wait and up to
  // a quarter more), armed on the link's own thread: maybe only after the
  // give-up's time went by above.
  ASSERT_TRUE(runUntil([&] { return sig->TimerStarts(Timer::kReconnectWait) > waits; }));
  media_->HoldFrames(false);
  constexpr int kFirstWaitMs = QMRTCMediaSdk::QMRTCMediaSignalingConnection::kReconnectWaitMs;
  loop_.advance(milliseconds(kFirstWaitMs + kFirstWaitMs / 4));
  EXPECT_TRUE(runUntil([&] { return service_->mediaChannelConnected() && !barUp(); }));
  EXPECT_EQ(delegate_->errorCount(7), 0u);
}

// A meeting signalling server that holds its frames: the channel's next
// ping goes unanswered, the link is dropped 5 s after it, reported lost 5 s
// later with the bar, and once the server goes on the channel registers
// again and the bar goes.
TEST_P(MeetingJourney, AMeetingServerThatHoldsItsFramesIsNoticed) {
  if (GetParam().internal) GTEST_SKIP() << "an internal user registers without a reply";
  startJourney(false);
  ASSERT_TRUE(untilJoined());
  ASSERT_TRUE(runUntil([&] {
    return service_->meetingChannelConnected() && service_->mediaChannelConnected();
  }));
  std::shared_ptr<QMConferenceSignalChannel> channel = service_->signalingChannel();
  ASSERT_NE(channel, nullptr);
  ASSERT_TRUE(runUntil([&] {
    return channel->signalingChannel()->state() == QMConferenceChannelWebSocket::kStateRegistered;
  }));
  const size_t registers = signalling_->Messages("register").size();
  signalling_->HoldFrames(true);
  // The pings run on the main queue: the loop's steps fire them in turn.
  // The media server answers its own before the clock goes on.
  QMRTCMediaSdk::QMRTCMediaSignalingConnection* sig = mediaSignalling();
  ASSERT_NE(sig, nullptr);
  int64_t heldFor = -1;
  for (int64_t half = 0; half <= 2 * 60; ++half) {
    loop_.runUntilIdle();
    if (barUp()) {
      heldFor = half / 2;
      break;
    }
    loop_.advance(milliseconds(500));
    ASSERT_TRUE(runUntil([&] { return !sig->ping_unanswered(); }));
  }
  ASSERT_GE(heldFor, 0);
  // A ping interval, the pong's time and the channel check.
  EXPECT_LE(heldFor, 21);
  EXPECT_FALSE(service_->meetingChannelConnected());
  EXPECT_TRUE(service_->mediaChannelConnected());

  signalling_->HoldFrames(false);
  for (int half = 0; half <= 2 * 60 && (barUp() || !service_->meetingChannelConnected()); ++half) {
    // Each reconnect waits on the main queue; its attempt runs elsewhere.
    ASSERT_TRUE(runUntil([&] {
      auto ws = channel->signalingChannel();
      return ws->isReconnectPending() || ws->state() >= QMConferenceChannelWebSocket::kStateOpen;
    }));
    loop_.advance(milliseconds(500));
    loop_.runUntilIdle();
  }
  ASSERT_TRUE(runUntil([&] { return !barUp() && service_->meetingChannelConnected(); }));
  EXPECT_TRUE(signalling_->WaitForMessages("register", registers + 1, milliseconds(kWaitMs)));
}

INSTANTIATE_TEST_SUITE_P(Users, MeetingJourney,
                         ::testing::Values(JourneyCase{"External", false, {"P1:0"}},
                                           JourneyCase{"Internal", true, {}}),
                         [](const ::testing::TestParamInfo<JourneyCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
