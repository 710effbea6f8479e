// The signal channel and its websocket against the meeting signalling fake
// over loopback sockets, on a moved clock: registration, keepalive and
// ping, a drop with refused reconnects and their back-off, a storm of closed
// links, silent servers, the member list, request matching and time-outs,
// the server's requests and events, the close for good, and what the
// websocket ignores.
#include "qmsdk/qmconferencesignalchannel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cloudsim/meeting_signalling.h"
#include "cloudsim/test_ca.h"
#include "foundation/queue.h"
#include "foundationtest/log_capture.h"
#include "foundationtest/run_loop.h"
#include "http_stack/lohttp.h"
#include "nex/nexclock.h"
#include "nimbotest/eventually.h"
#include "nimbotest/recorder.h"
#include "qmduration.h"
#include "qmsdk/qmclientconfigmanager.h"

namespace signal_channel_test {

using nlohmann::json;
using std::chrono::milliseconds;
using WS = QMConferenceChannelWebSocket;

constexpr char kToken[] = "demo-token-5f2a";

// Where a delivery ran: the channel's queue, the main thread or elsewhere.
std::string where() {
  const foundation::Queue* q = foundation::Queue::current();
  if (q != nullptr && q->label() == WS::kQueueLabel) return "queue";
  return foundation::isMainThread() ? "main" : "other";
}

class Recording : public QMConferenceSignalChannelDelegate {
 public:
  void didGetConferenceSignalChannelOpenState(bool open) override {
    openStates.Add(std::string(open ? "true@" : "false@") + where());
  }
  void didGetError(int64_t code) override { errors.Add(code); }
  void handleQenmeetingSignalingMessage(const QMSignalingMessage& message) override {
    if (where() != "queue") offQueue.Add(where());
    events.Add(message);
  }
  void handleQenmeetingRequestMessage(const QMSDKApiChannelResponse& request) override {
    if (where() != "queue") offQueue.Add(where());
    requests.Add(request);
  }

  nimbotest::Recorder<std::string> openStates;
  nimbotest::Recorder<int64_t> errors;
  nimbotest::Recorder<QMSignalingMessage> events;
  nimbotest::Recorder<QMSDKApiChannelResponse> requests;
  nimbotest::Recorder<std::string> offQueue;
};

// The message of the fake's record as JSON.
json parsed(const cloudsim::MeetingMessage& m) { return json::parse(m.text); }

class SignalChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    loHttpSetCaFile(ca_.ca_file().c_str());
    cloudsim::MeetingSignallingOptions o;
    o.tokens = {kToken};
    o.member_list_json = R"([{"memberUUID":"U2","displayName":"Room 2"}])";
    // Its refusals run on the clock the test moves.
    o.safety.clock_ms = [] { return nex::MonotonicMs(); };
    fake_ = std::make_unique<cloudsim::MeetingSignallingServer>(&ca_, o);
    config_->setMemberUUID("U1");
    config_->setSdkVersion("1.1.0");
    config_->setMeetingToken(kToken);
    config_->setUserId("E1");
    config_->setMeetingUUID("MU1");
    config_->setUserName("Ann");
    config_->setAppointmentId("1001");
  }
  void TearDown() override {
    channel_.reset();
    loHttpSetCaFile(nullptr);
    QMClientConfigManager::sharedInstance().setIsStaff(false);
  }

  void makeChannel(double heatBeat = 30, const std::string& url = "") {
    channel_ = std::make_shared<QMConferenceSignalChannel>(url.empty() ? fake_->Url() : url,
                                                           config_, heatBeat, delegate_);
    channel_->setRegisterBlock([this] { registered_.Add(where()); });
  }

  // Started and registered (external users).
  void startRegistered() {
    makeChannel();
    channel_->startSignaling();
    ASSERT_TRUE(loop_.runUntil([&] { return registered_.Count() == 1; }, 20000));
    ASSERT_EQ(WS::kStateRegistered, ws().state());
  }

  WS& ws() { return *channel_->signalingChannel(); }

  // Moves the clock on a second at a time, each ping's pong in before the
  // clock goes on (one missing 5 s after its ping drops the link).
  void advanceAnswered(milliseconds by) {
    while (by.count() > 0) {
      const milliseconds step = std::min(by, milliseconds(1000));
      loop_.advance(step);
      by -= step;
      ASSERT_TRUE(loop_.runUntil([&] { return !channel_->pingUnanswered(); }, 20000));
    }
  }
  // The pings the fake got.
  size_t pingFrames() const {
    size_t n = 0;
    for (const cloudsim::WebSocketFrame& f : fake_->Frames())
      if (f.from_client && f.opcode == 9) ++n;
    return n;
  }

  // A log line (the SDK log writes on its own queue).
  bool logged(const std::string& part, size_t n = 1) {
    return nimbotest::Eventually([&] { return log_.count(part) >= n; }, 10000);
  }
  // A log line at a level ("error", "info").
  bool loggedAt(const std::string& level, const std::string& part) {
    return nimbotest::Eventually(
        [&] {
          for (const std::string& l : log_.lines())
            if (l.rfind(level + ": ", 0) == 0 && l.find(part) != std::string::npos) return true;
          return false;
        },
        10000);
  }

  foundationtest::TestRunLoop loop_;
  foundationtest::LogCapture log_;
  cloudsim::TestCa ca_;
  std::unique_ptr<cloudsim::MeetingSignallingServer> fake_;
  std::shared_ptr<QMSDKMeetingConfigInternal> config_ =
      std::make_shared<QMSDKMeetingConfigInternal>();
  std::shared_ptr<Recording> delegate_ = std::make_shared<Recording>();
  std::shared_ptr<QMConferenceSignalChannel> channel_;
  nimbotest::Recorder<std::string> registered_;
};

TEST_F(SignalChannel, RegistersInTheEnvelopeThenKeepsAliveEveryIntervalFromTheReply) {
  ASSERT_NO_FATAL_FAILURE(startRegistered());
  EXPECT_EQ(std::vector<std::string>{"true@queue"}, delegate_->openStates.Snapshot());
  EXPECT_EQ(std::vector<std::string>{"queue"}, registered_.Snapshot());

  const std::vector<cloudsim::MeetingMessage> registers = fake_->Messages("register");
  ASSERT_EQ(1u, registers.size());
  const json reg = parsed(registers[0]);
  EXPECT_EQ("wsmessage", reg["topic"]);
  EXPECT_EQ((json{{"sessionId", "U1"}, {"sdkType", "mac_pc"}, {"version", "1.1.0"}}), reg["from"]);
  EXPECT_EQ((json{{"sessionId", "system"}}), reg["to"]);
  EXPECT_EQ((json{{"token", kToken}}), reg["body"]);
  EXPECT_EQ(36u, reg["messageId"].get<std::string>().size());
  EXPECT_NE(reg["messageId"], reg["requestId"]);
  EXPECT_EQ(reg["bornTime"], reg["arriveTime"]);
  EXPECT_TRUE(channel_->requestMapper().empty());

  // A ping every 10 s from the opening, each pong in before the clock moves
  // on (one missing 5 s later drops the link).
  advanceAnswered(milliseconds(29999));
  EXPECT_EQ(0u, channel_->heartBeatCount());
  EXPECT_EQ(2u, channel_->pingCount());
  advanceAnswered(milliseconds(1));
  EXPECT_EQ(1u, channel_->heartBeatCount());
  ASSERT_TRUE(fake_->WaitForMessages("info", 1, milliseconds(10000)));
  const json keepalive = parsed(fake_->Messages("info")[0]);
  EXPECT_EQ("media", keepalive["topic"]);
  EXPECT_EQ((json{{"type", "keepalive"}, {"version", "1"}, {"token", kToken}}), keepalive["body"]);
  EXPECT_EQ(3u, channel_->pingCount());
  ASSERT_TRUE(delegate_->events.WaitCount(1, 10000));
  for (size_t n = 2; n <= 3; ++n) {
    advanceAnswered(milliseconds(30000));
    EXPECT_EQ(n, channel_->heartBeatCount());
    EXPECT_EQ(3 * n, channel_->pingCount());
    ASSERT_TRUE(fake_->WaitForMessages("info", n, milliseconds(10000)));
    // Keepalive replies are not kept as requests: they come as events.
    ASSERT_TRUE(delegate_->events.WaitCount(n, 10000));
  }
  EXPECT_EQ(9u, fake_->PingsAnswered());
  EXPECT_EQ(1u, ws().connectCount());
  EXPECT_EQ(0, delegate_->events.Snapshot()[0].messageType);
  EXPECT_TRUE(channel_->requestMapper().empty());
  EXPECT_EQ(1u, registered_.Count());
  EXPECT_EQ(0u, delegate_->offQueue.Count());
  // The token never reaches the log.
  EXPECT_TRUE(logged("recvMessage: "));
  EXPECT_TRUE(logged("\"token\": \"<redacted>\""));
  for (const std::string& line : log_.lines())
    EXPECT_EQ(std::string::npos, line.find(kToken)) << line;
}

// A lost link with its reconnects refused: each wait twice the last (0.5 s,
// 1 s, 2 s ... up to 15 s, and later ones up to a quarter longer at random),
// one report of the outage 5 s in; once the server takes the link the
// channel registers again and lists the members, and a link that stayed up
// starts the waits anew.
TEST_F(SignalChannel, ADropWithRefusedReconnectsBacksOffReportsClosedOnceThenReregisters) {
  ASSERT_NO_FATAL_FAILURE(startRegistered());
  fake_->RefuseConnectionsFor(milliseconds(60000));
  fake_->DropLinks(false);
  ASSERT_TRUE(loop_.runUntil([&] { return ws().isReconnectPending(); }, 20000));
  EXPECT_EQ(WS::kStateClosed, ws().state());
  // The connect that a wait ends in, just after it and not just before.
  auto waitEndsInAConnect = [&](double least) {
    const double wait = ws().lastReconnectDelay();
    EXPECT_GE(wait, least);
    EXPECT_LE(wait, least * 1.25);
    const uint64_t connects = ws().connectCount();
    loop_.advance(durationOfSeconds(wait) - milliseconds(1));
    EXPECT_EQ(connects, ws().connectCount());
    loop_.advance(milliseconds(2));
    EXPECT_EQ(connects + 1, ws().connectCount());
  };
  double elapsed = 0;
  for (double least : {0.5, 1.0, 2.0, 4.0, 8.0, 15.0, 15.0}) {
    SCOPED_TRACE(least);
    elapsed += ws().lastReconnectDelay();
    ASSERT_NO_FATAL_FAILURE(waitEndsInAConnect(least));
    ASSERT_TRUE(loop_.runUntil([&] { return ws().isReconnectPending(); }, 20000));
    // One report of the outage, 5 s after it began.
    EXPECT_EQ(elapsed >= 5 ? 1u : 0u, delegate_->openStates.CountIf([](const std::string& s) {
      return s == "false@main";
    }));
  }
  EXPECT_EQ(7u, fake_->Refused());

  // Served again: registered anew, the member list, not the register block.
  fake_->RefuseConnectionsFor(milliseconds(0));
  loop_.advance(durationOfSeconds(ws().lastReconnectDelay()));
  ASSERT_TRUE(loop_.runUntil([&] { return ws().state() == WS::kStateRegistered; }, 20000));
  ASSERT_TRUE(fake_->WaitForMessages("memberlist", 1, milliseconds(20000)));
  const json list = parsed(fake_->Messages("memberlist")[0]);
  EXPECT_EQ("meeting_status", list["topic"]);
  EXPECT_EQ((json{{"eventId", 10001}, {"appointmentId", "1001"}}), list["body"]);
  ASSERT_TRUE(
      delegate_->events.WaitMatch([](const QMSignalingMessage& m) { return m.messageType == 22; }));
  EXPECT_EQ(2u, fake_->Messages("register").size());
  EXPECT_EQ(1u, registered_.Count());
  EXPECT_EQ((std::vector<std::string>{"true@queue", "false@main", "true@queue"}),
            delegate_->openStates.Snapshot());
  EXPECT_TRUE(loggedAt("error", "ConferenceManagerWs websocket closed with code:1006, reason:"));
  EXPECT_TRUE(logged("ConferenceManagerWs websocket closed imeditate reconnect", 7));
  EXPECT_TRUE(logged("ConferenceManagerWs trying to reconnect for  now", 8));
  EXPECT_TRUE(channel_->requestMapper().empty());

  // The link stayed up: the next loss waits the first half second again.
  loop_.advance(durationOfSeconds(WS::kStableLinkSeconds));
  fake_->DropLinks(false);
  ASSERT_TRUE(loop_.runUntil([&] { return ws().isReconnectPending(); }, 20000));
  ASSERT_NO_FATAL_FAILURE(waitEndsInAConnect(0.5));
  ASSERT_TRUE(loop_.runUntil([&] { return ws().state() == WS::kStateRegistered; }, 20000));
}

// A server that accepts every link and closes it at once, for 25 s, then
// serves: the channel comes back ever later (a handful of links, not one
// every half second), and the first link that registers is kept, though
// the registrations of the stormed links time out meanwhile.
TEST_F(SignalChannel, AfterAStormOfClosedLinksTheFirstHealthyLinkIsKept) {
  fake_->StormFor(milliseconds(25000));
  makeChannel();
  channel_->startSignaling();
  const uint64_t start = nex::MonotonicMs();
  // Each stormed link ends in a reconnect that waits; the clock is moved to
  // its end, until a link registers.
  for (int n = 0; n < 20 && ws().state() != WS::kStateRegistered; ++n) {
    ASSERT_TRUE(loop_.runUntil(
        [&] { return ws().isReconnectPending() || ws().state() == WS::kStateRegistered; }, 20000));
    if (ws().state() == WS::kStateRegistered) break;
    const uint64_t connects = ws().connectCount();
    loop_.advance(durationOfSeconds(ws().lastReconnectDelay()));
    ASSERT_EQ(connects + 1, ws().connectCount());
  }
  ASSERT_TRUE(loop_.runUntil([&] { return registered_.Count() == 1; }, 20000));
  const uint64_t registeredAt = nex::MonotonicMs() - start;
  const uint64_t kept = ws().linkId();
  EXPECT_GE(registeredAt, 25000u);
  EXPECT_EQ(6u, fake_->Stormed());
  EXPECT_EQ(7u, ws().connectCount());
  // Registrations went out on stormed links that closed before a reply.
  EXPECT_FALSE(channel_->requestMapper().empty());

  // A minute on: the stormed links' registrations time out, the heartbeat
  // pings the kept link, and it stays.
  advanceAnswered(milliseconds(65000));
  EXPECT_TRUE(channel_->requestMapper().empty());
  EXPECT_TRUE(logged("had no reply in time"));
  EXPECT_EQ(kept, ws().linkId());
  EXPECT_EQ(WS::kStateRegistered, ws().state());
  EXPECT_FALSE(ws().isReconnectPending());
  EXPECT_EQ(7u, fake_->Accepted());
  EXPECT_EQ(0u, log_.count("dropped: the server is silent"));
}

// A server that stops answering without closing the link: the link is
// dropped as a failed one once a ping went 5 s without its pong (the server
// holds its frames), or once the registration's reply is past its time-out;
// the outage is reported 5 s later unless the link is back first, and the
// next link registers again.
TEST_F(SignalChannel, AServerThatStopsAnsweringHasItsLinkDropped) {
  cloudsim::MeetingReplyStep silence;
  silence.kind = cloudsim::MeetingReplyStep::kSilence;
  const struct {
    const char* name;
    bool holds;          // the server holds its frames once registered
    int64_t quietMs;     // from the ping or the registration, without a drop
  } cases[] = {
      {"ping", true, 4999},
      {"registration", false, 29999},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    channel_.reset();
    delegate_ = std::make_shared<Recording>();
    registered_.Clear();
    fake_->ClearRecords();
    if (!c.holds) fake_->ScriptReplies("register", {silence});
    makeChannel();
    channel_->startSignaling();
    if (c.holds) {
      ASSERT_TRUE(loop_.runUntil([&] { return registered_.Count() == 1; }, 20000));
      fake_->HoldFrames(true);
      loop_.advance(durationOfSeconds(QMConferenceSignalChannel::kPingInterval));
      EXPECT_EQ(1u, channel_->pingCount());
      ASSERT_TRUE(fake_->WaitFor([&] { return pingFrames() == 1; }, milliseconds(10000)));
      loop_.runUntilIdle();
      loop_.advance(milliseconds(c.quietMs));
    } else {
      ASSERT_TRUE(fake_->WaitForMessages("register", 1, milliseconds(10000)));
      // The pings meanwhile are answered.
      advanceAnswered(milliseconds(c.quietMs));
    }
    EXPECT_EQ(1u, ws().connectCount());
    EXPECT_FALSE(ws().isReconnectPending());
    loop_.advance(milliseconds(1));
    ASSERT_TRUE(loop_.runUntil([&] { return ws().isReconnectPending(); }, 20000));
    EXPECT_EQ(WS::kStateClosed, ws().state());
    // The next link is answered: registered, and no outage to report.
    fake_->HoldFrames(false);
    loop_.advance(milliseconds(500));
    ASSERT_TRUE(fake_->WaitForMessages("register", 2, milliseconds(20000)));
    ASSERT_TRUE(loop_.runUntil([&] { return ws().state() == WS::kStateRegistered; }, 20000));
    EXPECT_EQ(2u, ws().connectCount());
    EXPECT_EQ(1u, registered_.Count());
    loop_.advance(milliseconds(5000));
    EXPECT_EQ(0u, delegate_->openStates.CountIf([](const std::string& s) {
      return s.rfind("false@", 0) == 0;
    }));
  }
}

// A server that answers every ping and no keepalive keeps its link for a
// whole ten-minute meeting: a keepalive's answer is no sign of life.
TEST_F(SignalChannel, AServerThatAnswersPingsButNoKeepaliveKeepsItsLinkAllMeetingLong) {
  cloudsim::MeetingReplyStep silence;
  silence.kind = cloudsim::MeetingReplyStep::kSilence;
  fake_->ScriptReplies("info", std::vector<cloudsim::MeetingReplyStep>(30, silence));
  ASSERT_NO_FATAL_FAILURE(startRegistered());
  for (uint64_t beat = 1; beat <= 20; ++beat) {
    SCOPED_TRACE(beat);
    ASSERT_NO_FATAL_FAILURE(advanceAnswered(milliseconds(30000)));
    ASSERT_EQ(3 * beat, channel_->pingCount());
    ASSERT_TRUE(fake_->WaitForMessages("info", beat, milliseconds(10000)));
  }
  advanceAnswered(milliseconds(5000));
  EXPECT_EQ(1u, ws().connectCount());
  EXPECT_EQ(WS::kStateRegistered, ws().state());
  EXPECT_FALSE(ws().isReconnectPending());
  EXPECT_EQ(60u, fake_->PingsAnswered());
  EXPECT_EQ(0u, delegate_->events.Count()) << "a keepalive was answered";
  EXPECT_EQ(std::vector<std::string>{"true@queue"}, delegate_->openStates.Snapshot());
  EXPECT_EQ(1u, fake_->Accepted());
}

TEST_F(SignalChannel, AStaleTokenIsReportedAsError0AndNothingStarts) {
  config_->setMeetingToken("stale");
  config_->setUserId("-1");
  makeChannel();
  channel_->startSignaling();
  ASSERT_TRUE(delegate_->errors.WaitCount(1, 20000));
  EXPECT_EQ(std::vector<int64_t>{0}, delegate_->errors.Snapshot());
  const json body = parsed(fake_->Messages("register")[0])["body"];
  EXPECT_EQ(
      (json{{"token", "stale"}, {"userId", "-1"}, {"meetingUUID", "MU1"}, {"userName", "Ann"}}),
      body);
  EXPECT_TRUE(logged("ApiChannel register failed. response = 91207"));
  advanceAnswered(milliseconds(120000));
  EXPECT_EQ(WS::kStateOpen, ws().state());
  EXPECT_EQ(0u, channel_->heartBeatCount());
  EXPECT_EQ(0u, registered_.Count());
  EXPECT_TRUE(fake_->Messages("info").empty());
}

TEST_F(SignalChannel, InternalUsersRegisterBareAndSendNoKeepalive) {
  config_->setIsQenInternal(true);
  for (bool staff : {false, true}) {
    SCOPED_TRACE(staff);
    QMClientConfigManager::sharedInstance().setIsStaff(staff);
    fake_->ClearRecords();
    makeChannel();
    channel_->startSignaling();
    ASSERT_TRUE(
        fake_->WaitFor([&] { return fake_->BareFrames().size() == 1; }, milliseconds(20000)));
    EXPECT_EQ((json{{"body",
                     {{"appointmentId", "1001"},
                      {"memberUUID", "U1"},
                      {"eventId", 10001},
                      {"outerMember", staff ? 0 : 1}}}}),
              parsed(fake_->BareFrames()[0]));
    // 30 s, each ping's pong in before the clock moves on.
    loop_.runUntilIdle();
    for (uint64_t n = 1; n <= 3; n++) {
      loop_.advance(milliseconds(10000));
      ASSERT_TRUE(loop_.runUntil([&] { return channel_->pingCount() == n; }, 20000));
      ASSERT_TRUE(loop_.runUntil([&] { return !channel_->pingUnanswered(); }, 20000));
    }
    EXPECT_EQ(WS::kStateOpen, ws().state());
    EXPECT_EQ(0u, channel_->heartBeatCount());
    EXPECT_EQ(0u, registered_.Count());
    EXPECT_EQ(1u, fake_->Messages().size());
    channel_->stopSignaling();
  }
}

// Nothing answers an internal user's bare frames, so the link is kept by
// websocket pings: a server that answers them keeps it, one that holds its
// frames has it dropped 5 s after the ping, and the next link registers
// bare again.
TEST_F(SignalChannel, InternalUsersPingAndDropALinkWhoseServerHoldsItsFrames) {
  config_->setIsQenInternal(true);
  makeChannel();
  channel_->startSignaling();
  ASSERT_TRUE(fake_->WaitFor([&] { return fake_->BareFrames().size() == 1; }, milliseconds(20000)));
  loop_.runUntilIdle();
  loop_.advance(milliseconds(9999));
  EXPECT_EQ(0u, channel_->pingCount());
  loop_.advance(milliseconds(1));
  ASSERT_TRUE(loop_.runUntil([&] { return channel_->pingCount() == 1; }, 20000));
  ASSERT_TRUE(fake_->WaitFor([&] { return fake_->PingsAnswered() == 1; }, milliseconds(20000)));
  ASSERT_TRUE(loop_.runUntil([&] { return !channel_->pingUnanswered(); }, 20000));
  loop_.advance(milliseconds(5000));
  EXPECT_EQ(1u, ws().connectCount());
  EXPECT_FALSE(ws().isReconnectPending());

  fake_->HoldFrames(true);
  loop_.advance(milliseconds(5000));
  ASSERT_TRUE(loop_.runUntil([&] { return channel_->pingCount() == 2; }, 20000));
  loop_.advance(milliseconds(4999));
  EXPECT_FALSE(ws().isReconnectPending());
  loop_.advance(milliseconds(1));
  ASSERT_TRUE(loop_.runUntil([&] { return ws().isReconnectPending(); }, 20000));
  EXPECT_EQ(WS::kStateClosed, ws().state());

  fake_->HoldFrames(false);
  loop_.advance(milliseconds(500));
  ASSERT_TRUE(fake_->WaitFor([&] { return fake_->BareFrames().size() == 2; }, milliseconds(20000)));
  ASSERT_TRUE(loop_.runUntil([&] { return ws().state() == WS::kStateOpen; }, 20000));
  EXPECT_EQ(2u, ws().connectCount());
  // No keepalive message went at any time: the two registrations only.
  EXPECT_EQ(2u, fake_->Messages().size());
  channel_->stopSignaling();
}

TEST_F(SignalChannel, RequestsMeetTheirRepliesOrTheirTimeOutAndLateRepliesGoUnclaimed) {
  ASSERT_NO_FATAL_FAILURE(startRegistered());
  nimbotest::Recorder<QMSDKApiChannelResponse> replies;
  nimbotest::Recorder<std::string> replyThreads;
  auto send = [&](const char* topic, const char* type) {
    QMSDKApiChannelRequest r = QMSDKApiChannelRequest::requestWithTopic(topic, type, {{"k", 1}});
    r.callback = [&](const QMSDKApiChannelResponse& response) {
      replyThreads.Add(where());
      replies.Add(response);
    };
    const std::string id = *r.requestId;
    channel_->sendRequest(std::move(r));
    return id;
  };
  // A reply of "meeting_control" reaches its callback only; one of
  // "meeting_status" the delegate too.
  const size_t eventsBefore = delegate_->events.Count();
  send(QMSDKApiChannelTopicControl, "geticeserverlist");
  ASSERT_TRUE(replies.WaitCount(1, 10000));
  EXPECT_TRUE(replies.Snapshot()[0].response);
  EXPECT_EQ(200, replies.Snapshot()[0].responseCode);
  EXPECT_TRUE(replies.Snapshot()[0].data->contains("iceServerList"));
  send(QMSDKApiChannelTopicStatus, "memberlist");
  ASSERT_TRUE(replies.WaitCount(2, 10000));
  ASSERT_TRUE(delegate_->events.WaitCount(eventsBefore + 1, 10000));
  EXPECT_EQ(22, delegate_->events.Snapshot().back().messageType);

  // No reply: after 30 s of the clock the callback hears of it.
  cloudsim::MeetingReplyStep silence;
  silence.kind = cloudsim::MeetingReplyStep::kSilence;
  fake_->ScriptReplies("permissioncheck", {silence});
  const std::string id = send(QMSDKApiChannelTopicControl, "permissioncheck");
  ASSERT_TRUE(fake_->WaitForMessages("permissioncheck", 1, milliseconds(10000)));
  EXPECT_EQ(1u, channel_->requestMapper().count(id));
  advanceAnswered(milliseconds(29999));
  ws().delegateQueue().sync([] {});
  EXPECT_EQ(2u, replies.Count());
  loop_.advance(milliseconds(1));
  ASSERT_TRUE(replies.WaitCount(3, 10000));
  const QMSDKApiChannelResponse timedOut = replies.Snapshot()[2];
  EXPECT_FALSE(timedOut.response);
  EXPECT_EQ(QMSDKApiChannelErrorTimeout, timedOut.responseCode);
  EXPECT_EQ(id, timedOut.requestId);
  EXPECT_EQ("permissioncheck", timedOut.messageType);
  EXPECT_EQ(0u, channel_->requestMapper().count(id));

  // The late reply is nobody's: the delegate gets it.
  const size_t events = delegate_->events.Count();
  fake_->PushText(
      R"({"requestId":")" + id +
      R"(","topic":"meeting_control","messageType":"permissioncheck","response":true,"responseCode":200,"data":{}})");
  ASSERT_TRUE(delegate_->events.WaitCount(events + 1, 10000));
  EXPECT_EQ(3u, replies.Count());
  EXPECT_EQ((std::vector<std::string>{"queue", "queue", "queue"}), replyThreads.Snapshot());
}

TEST_F(SignalChannel, ServerRequestsAreAnsweredAndEventsAndBadTextsHaveTheirDefinedEnds) {
  ASSERT_NO_FATAL_FAILURE(startRegistered());
  const std::string id =
      fake_->PushRequest("appointmentlocknotify", R"({"appointmentLockFlag":true})");
  ASSERT_TRUE(delegate_->requests.WaitCount(1, 10000));
  const QMSDKApiChannelResponse request = delegate_->requests.Snapshot()[0];
  EXPECT_EQ(id, request.requestId);
  EXPECT_EQ(json({{"appointmentLockFlag", true}}), request.data);
  channel_->sendResponse(request);
  ASSERT_TRUE(fake_->WaitFor([&] { return fake_->Responses().size() == 1; }, milliseconds(10000)));
  const json answer = parsed(fake_->Responses()[0]);
  EXPECT_EQ(id, answer["requestId"]);
  EXPECT_EQ((json{{"sessionId", "U1"}}), answer["from"]);
  EXPECT_EQ((json{{"sessionId", "system"}}), answer["to"]);
  EXPECT_EQ(200, answer["responseCode"]);
  EXPECT_FALSE(answer.contains("responseMsg"));

  const size_t before = delegate_->events.Count();
  fake_->PushEvent(1, "U7");
  fake_->PushSummaryEvent("U8vedurozarozozA1");
  // Texts that are no JSON object are dropped; bad members read as none.
  fake_->PushText("not json");
  fake_->PushText("[1,2]");
  fake_->PushBinary("\x01\xAB");
  fake_->PushText(
      R"({"requestId":12,"response":"true","messageType":"","data":{"body":{"eventId":"9"}}})");
  fake_->PushText(
      R"({"requestId":"nobody","response":false,"messageType":"masteronlinebroadcast"})");
  ASSERT_TRUE(delegate_->requests.WaitCount(2, 10000));
  ASSERT_TRUE(delegate_->events.WaitCount(before + 3, 10000));
  const std::vector<QMSignalingMessage> events = delegate_->events.Snapshot();
  EXPECT_EQ(1, events[before].messageType);
  EXPECT_EQ("U7", events[before].memberUUID);
  EXPECT_EQ(11, events[before + 1].messageType);
  EXPECT_EQ("U8", events[before + 1].memberUUID);
  EXPECT_EQ(9, events[before + 2].messageType);
  EXPECT_EQ("masteronlinebroadcast", delegate_->requests.Snapshot()[1].messageType);
  // The dropped texts reached no one.
  ws().delegateQueue().sync([] {});
  EXPECT_EQ(before + 3, delegate_->events.Count());
  EXPECT_EQ(2u, delegate_->requests.Count());
  EXPECT_EQ(WS::kStateRegistered, ws().state());
  EXPECT_EQ(0u, delegate_->offQueue.Count());
}

TEST_F(SignalChannel, StoppingClosesWith1000ForGoodAndTheNextRegistrationIsAFirstOneAgain) {
  ASSERT_NO_FATAL_FAILURE(startRegistered());
  std::weak_ptr<qmrtc::QMRTCWebSocket> client = ws().socket();
  channel_->stopSignaling();
  ASSERT_TRUE(loop_.runUntil([&] { return ws().state() == WS::kStateClosed; }, 20000));
  ASSERT_TRUE(fake_->WaitForOpenLinks(0, milliseconds(10000)));
  // The closed client goes with its I/O thread, although the channel stays.
  ASSERT_TRUE(loop_.runUntil([&] { return client.expired(); }, 20000));
  EXPECT_EQ(nullptr, ws().socket());
  std::vector<std::string> closes;
  for (const cloudsim::WebSocketFrame& f : fake_->Frames())
    if (f.from_client && f.opcode == 8 && f.payload.size() >= 2)
      closes.push_back(std::to_string((static_cast<unsigned char>(f.payload[0]) << 8) |
                                      static_cast<unsigned char>(f.payload[1])) +
                       " " + f.payload.substr(2));
  EXPECT_EQ(std::vector<std::string>{"1000 close by client"}, closes);
  // Our own normal closure is told, not as an error.
  EXPECT_TRUE(loggedAt("info", "websocket closed with code:1000"));
  EXPECT_EQ(0u, log_.count("error: (qmconferencechannelwebsocket.cpp"));
  EXPECT_TRUE(ws().isClosed());
  EXPECT_FALSE(ws().isReconnectPending());
  EXPECT_FALSE(channel_->shouldHeartBeat());
  channel_->startSignaling();
  loop_.advance(milliseconds(60000));
  EXPECT_EQ(1u, ws().connectCount());
  EXPECT_EQ(1u, fake_->Upgrades());
  EXPECT_EQ(0u, channel_->heartBeatCount());
  EXPECT_EQ(std::vector<std::string>{"true@queue"}, delegate_->openStates.Snapshot());
  EXPECT_TRUE(logged("ConferenceManagerWs websocket disconnect for user"));
  // A registration now would be a first one.
  EXPECT_TRUE(channel_->isFirstRegister());
  ws().setState(WS::kStateRegistered);
  EXPECT_EQ(2u, registered_.Count());
}

TEST_F(SignalChannel, TheWebsocketSchedulesOneReconnectIgnoresReplacedClientsAndIdlesWithoutAUrl) {
  ASSERT_NO_FATAL_FAILURE(startRegistered());
  std::shared_ptr<qmrtc::QMRTCWebSocket> current = ws().socket();
  // A stray client's reports change nothing.
  auto stray = qmrtc::QMRTCWebSocket::initWithURL(fake_->Url());
  ws().webSocketDidFailWithError(*stray, "stray");
  ws().webSocketDidClose(*stray, 1006, "");
  EXPECT_EQ(WS::kStateRegistered, ws().state());
  EXPECT_FALSE(ws().isReconnectPending());
  // Two ends of the current one: state 1 once, one connect 0.5 s later.
  fake_->RefuseConnectionsFor(milliseconds(60000));
  ws().webSocketDidFailWithError(*current, "gone");
  ws().webSocketDidClose(*current, 1006, "");
  EXPECT_EQ(WS::kStateClosed, ws().state());
  EXPECT_TRUE(ws().isReconnectPending());
  const uint64_t connects = ws().connectCount();
  loop_.advance(milliseconds(500));
  EXPECT_EQ(connects + 1, ws().connectCount());
  ASSERT_TRUE(loop_.runUntil([&] { return ws().isReconnectPending(); }, 20000));
  loop_.advance(milliseconds(499));
  EXPECT_EQ(connects + 1, ws().connectCount());
  // The replaced client's late reports are ignored too.
  ws().webSocketDidClose(*current, 1006, "");
  ws().webSocketDidOpen(*current);
  EXPECT_EQ(WS::kStateClosed, ws().state());
  channel_->stopSignaling();

  // No URL, or one it cannot use: idle, at most the one attempt, no loop.
  const struct {
    const char* url;
    uint64_t attempts;
  } kIdle[] = {{"", 0}, {"not a url", 1}};
  for (const auto& row : kIdle) {
    SCOPED_TRACE(row.url);
    auto idle = std::make_shared<QMConferenceSignalChannel>(row.url, config_, 30, delegate_);
    idle->startSignaling();
    loop_.advance(milliseconds(10000));
    EXPECT_EQ(WS::kStateCreated, idle->signalingChannel()->state());
    EXPECT_FALSE(idle->signalingChannel()->isReconnectPending());
    EXPECT_EQ(row.attempts, idle->signalingChannel()->connectCount());
  }
}

TEST(SignalChannelSettings, AHeartbeatOf1OrLessIs30) {
  const struct {
    double given;
    double used;
  } kRows[] = {{0, 30}, {1, 30}, {-5, 30}, {NAN, 30}, {1.5, 1.5}, {2, 2}, {45, 45}};
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.given);
    QMConferenceSignalChannel channel("", nullptr, row.given, {});
    EXPECT_EQ(row.used, channel.heatBeatVal());
  }
}

}  // namespace signal_channel_test
