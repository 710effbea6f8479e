// The media websocket transport against the media fake over real sockets.
#include "rtcmedia/media_transport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cloudsim/media_signalling.h"
#include "nex/nexclock.h"
#include "nimbotest/eventually.h"
#include "nimbotest/recorder.h"
#include "runtime/json_text.h"
#include "transport_test_util.h"
#include "rtcmedia_ids.h"


namespace {

using rtcmediatest::IsUuid;

using nlohmann::json;
using QMRTCMediaSdk::QMRTCMediaTransport;
using QMRTCMediaSdk::QMRTCMediaTransportWebSocket;
using std::chrono::milliseconds;

// One record type for all four callbacks, so that a single recorder keeps their order across
// kinds. state has a meaning for kState only; the other kinds use data.
struct Event {
  enum Kind { kState, kRegisterFailed, kReconnectTimeout, kMessage } kind;
  int state = 0;
  json data;
};

// Can be passed as the transport's observer or as its media callback, since both take this
// interface. Callbacks can come from the transport's I/O thread, so tests wait for a count before
// they read a list.
class Observer : public QMRTCMediaSdk::QMRTCMediaTransportMediaCallback {
 public:
  void OnTransportStateChanged(QMRTCMediaTransport* t, int state) override {
    // Recorded before on_state runs, so that a Connect() made from there cannot put a later state
    // ahead of this one.
    events.Add({Event::kState, state, json()});
    if (on_state) on_state(t, state);
  }
  void OnTransportRegisterFailed(QMRTCMediaTransport*, const json& reply) override {
    events.Add({Event::kRegisterFailed, 0, reply});
  }
  void OnTransportReconnectTimeout(QMRTCMediaTransport*, const json& info) override {
    events.Add({Event::kReconnectTimeout, 0, info});
  }
  void OnTransportMessage(const json& message) override {
    events.Add({Event::kMessage, 0, message});
  }

  std::vector<int> States() const {
    std::vector<int> out;
    for (const Event& e : Of(Event::kState)) out.push_back(e.state);
    return out;
  }
  std::vector<json> Messages() const { return Data(Event::kMessage); }
  std::vector<json> Failures() const { return Data(Event::kRegisterFailed); }
  // n counts from the creation of the observer, not from the call: a test that has seen two states
  // passes 3 to wait for one more. The wait gives up after 10000 ms.
  bool WaitStates(size_t n) const {
    return events.WaitCountIf([](const Event& e) { return e.kind == Event::kState; }, n, 10000);
  }
  bool WaitFailures(size_t n) const {
    return events.WaitCountIf([](const Event& e) { return e.kind == Event::kRegisterFailed; }, n,
                              10000);
  }
  bool WaitMessages(size_t n) const {
    return events.WaitCountIf([](const Event& e) { return e.kind == Event::kMessage; }, n, 10000);
  }

  nimbotest::Recorder<Event> events;
  std::function<void(QMRTCMediaTransport*, int)> on_state;  // set before Connect

 private:
  std::vector<Event> Of(Event::Kind kind) const {
    std::vector<Event> out;
    for (const Event& e : events.Snapshot())
      if (e.kind == kind) out.push_back(e);
    return out;
  }
  std::vector<json> Data(Event::Kind kind) const {
    std::vector<json> out;
    for (const Event& e : Of(kind)) out.push_back(e.data);
    return out;
  }
};

// ExpectNoSecretLogged searches the log for these token and password values, so a change here has
// to be made there too. The name is not ASCII, which shows that such text passes through the log
// unharmed.
const json kRegInfo = {{"memberUuid", "m-1"}, {"token", "s3cret"},
                       {"room", {{"password", "pw-9"}, {"name", "会议室"}}}};

// The "from" and "to" ids differ from "m-1" and "system", so the register test can tell which
// source the transport used.
json Config(const std::string& url, bool register_back, bool cm = false,
            const std::string& topic = "ws_meeting") {
  return {{"shouldRegisterBack", register_back},
          {"is_cm_meeting", cm},
          {"topic", topic},
          {"signalingServer", url},
          {"regInfo", kRegInfo},
          {"from", {{"sessionId", "pc-7"}}},
          {"to", {{"sessionId", "room-3"}}}};
}

// Opcode 1 is a WebSocket text frame, so control and binary frames are left out, as is whatever
// the server sent. The order is that of the frames, so index 0 is the first message the transport
// wrote.
std::vector<std::string> ClientTexts(const cloudsim::WebSocketFake& fake) {
  std::vector<std::string> out;
  for (const cloudsim::WebSocketFrame& f : fake.Frames())
    if (f.from_client && f.opcode == 1) out.push_back(f.payload);
  return out;
}

// The code is a json value, not an int, so that a reply can also carry a text, a boolean or an
// array.
std::string Reply(const json& code, const std::string& topic = "ws_meeting") {
  return json({{"topic", topic}, {"messageType", "register"}, {"response", true},
               {"responseCode", code}, {"responseMsg", "refused"}})
      .dump();
}

class MediaTransportTest : public rtcmedia_test::TrustedCaTest {
 protected:
  // No secret of the registration info reaches a log line.
  void ExpectNoSecretLogged() {
    // Looks at the lines logged so far, so tests call it at their end.
    for (const std::string& l : log_.lines.Snapshot()) {
      EXPECT_EQ(std::string::npos, l.find("s3cret")) << l;
      EXPECT_EQ(std::string::npos, l.find("pw-9")) << l;
    }
  }
};

TEST_F(MediaTransportTest, ConstructionNeedsItsFourKeysWithTheirTypes) {
  // The address is never contacted, because constructing a transport does not connect it.
  const json good = Config("wss://127.0.0.1:1/", true);
  EXPECT_NO_THROW({ QMRTCMediaTransportWebSocket t(good, nullptr, nullptr); });
  json bare = good;
  for (const char* optional : {"regInfo", "from", "to"}) bare.erase(optional);
  EXPECT_NO_THROW({ QMRTCMediaTransportWebSocket t(bare, nullptr, nullptr); });
  struct Row {
    const char* key;
    json wrong;
  };
  const Row rows[] = {{"shouldRegisterBack", 1}, {"is_cm_meeting", "false"},
                      {"topic", 5}, {"signalingServer", json::array()}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    json missing = good;
    missing.erase(row.key);
    // A missing key raises the same type_error as a key of the wrong type, so a caller needs one
    // handler for both. A configuration that is no object ends the same way.
    EXPECT_THROW({ QMRTCMediaTransportWebSocket t(missing, nullptr, nullptr); }, json::type_error);
    json wrong = good;
    wrong[row.key] = row.wrong;
    EXPECT_THROW({ QMRTCMediaTransportWebSocket t(wrong, nullptr, nullptr); }, json::type_error);
  }
  EXPECT_THROW({ QMRTCMediaTransportWebSocket t(json::array(), nullptr, nullptr); },
               json::type_error);
}

TEST_F(MediaTransportTest, WithoutRegisterBackTheRegistrationInfoGoesFirstAndRegisters) {
  auto fake = StartFake();
  Observer observer, media;
  QMRTCMediaTransportWebSocket transport(Config(fake->Url(), false), &observer, nullptr);
  transport.SetMediaCallback(&media);
  // Dropped, not queued: the texts compared below hold only the registration info and the later
  // message.
  transport.Send("too early", 0);
  transport.Connect();
  ASSERT_TRUE(media.WaitStates(2));
  // There is no reply to wait for in this mode, so the transport goes from 2 (open) to 3
  // (registered) by itself, and both callbacks see the same sequence.
  EXPECT_EQ((std::vector<int>{2, 3}), media.States());
  EXPECT_EQ((std::vector<int>{2, 3}), observer.States());
  EXPECT_EQ(3, transport.state());
  transport.Send("{\"topic\":\"media\"}", 0);
  ASSERT_TRUE(fake->WaitFor([&] { return ClientTexts(*fake).size() == 2; }, milliseconds(10000)));
  EXPECT_EQ((std::vector<std::string>{qmp::CompactJson(kRegInfo), "{\"topic\":\"media\"}"}),
            ClientTexts(*fake));
  EXPECT_TRUE(log_.Has("connecting websocket"));
  EXPECT_TRUE(log_.Has("after open, send register message{\"memberUuid\":\"m-1\",\"room\":"
                       "{\"name\":\"会议室\",\"password\":\"***\"},\"token\":\"***\"}"));
  EXPECT_TRUE(log_.Has("websocket register."));
  EXPECT_EQ(1u, rtcmedia_test::Count(log_.lines, "websocket to vorlen state:"));
  ExpectNoSecretLogged();
}

// The meeting kind decides both the unit of the time and the addresses. Without cm, "from" is the
// memberUuid of the registration info and "to" is "system"; with cm, both are copied from the
// configuration.
TEST_F(MediaTransportTest, WithRegisterBackTheRegisterMessageGoesFirstStampedByThePlatformClock) {
  // 2023-11-14T22:13:20.123Z
  nex::ManualClock clock(5000000000ull, 1700000000123456789LL);
  nex::ScopedClock scoped(&clock);
  struct Row {
    bool cm;
    const char* time;
    json from;
    json to;
  };
  const Row rows[] = {
      {false, "1700000000", {{"sessionId", "m-1"}}, {{"sessionId", "system"}}},
      {true, "1700000000123", {{"sessionId", "pc-7"}}, {{"sessionId", "room-3"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.cm);
    auto fake = StartFake();
    Observer media;
    QMRTCMediaTransportWebSocket transport(Config(fake->Url(), true, row.cm, "wsmessage"), nullptr,
                                           &media);
    transport.Connect();
    // State 3 needs the server's reply, so by then the register message is surely among the
    // client's texts.
    ASSERT_TRUE(media.WaitStates(3));
    // State 2 is reported twice in this mode before the reply brings 3; the wait counts elsewhere
    // in these tests rely on that.
    EXPECT_EQ((std::vector<int>{2, 2, 3}), media.States());
    const json sent = json::parse(ClientTexts(*fake).at(0));
    // The exact size makes the test fail when a key is added; the nine keys are the ones checked
    // below.
    EXPECT_EQ(9u, sent.size());
    EXPECT_TRUE(IsUuid(sent.at("messageId").get<std::string>()));
    EXPECT_TRUE(IsUuid(sent.at("requestId").get<std::string>()));
    EXPECT_NE(sent.at("messageId"), sent.at("requestId"));
    EXPECT_EQ("wsmessage", sent.at("topic"));
    EXPECT_EQ("register", sent.at("messageType"));
    EXPECT_EQ(row.time, sent.at("bornTime"));
    EXPECT_EQ(row.time, sent.at("arriveTime"));
    EXPECT_EQ(row.from, sent.at("from"));
    EXPECT_EQ(row.to, sent.at("to"));
    EXPECT_EQ(kRegInfo, sent.at("body"));
    EXPECT_EQ(0, transport.register_failures());
  }
  ExpectNoSecretLogged();
}

// Failures 1 to 14 are only logged and counted; the fifteenth moves the transport to state 4 and
// reports the refusal. Number 1 is the scripted reply to the first register, number 8 the scripted
// reply after the reconnection, and the 403 is number 15.
TEST_F(MediaTransportTest, TheFifteenthFailedRegisterReplyGivesUpAndOnlyA200Registers) {
  cloudsim::MediaSignallingOptions options;
  auto fake = StartFake(options);
  // One step is used for each register message: the first connection gets the text code, the one
  // after the dropped link gets 500.
  fake->ScriptRegisters({{cloudsim::MediaRegisterStep::kTextCode},
                         {cloudsim::MediaRegisterStep::kRefuse, 500}});
  Observer observer, media;
  observer.on_state = [](QMRTCMediaTransport* t, int state) {
    if (state == 1) t->Connect();  // as the signalling does, from the I/O thread
  };
  QMRTCMediaTransportWebSocket transport(Config(fake->Url(), true), &observer, &media);
  transport.Connect();
  // The scripted "200" as text is the first failure.
  ASSERT_TRUE(rtcmedia_test::Wait(log_.errors, "register failed 1 times"));
  // A refused register leaves the connection open but unregistered, so the Send that follows is
  // dropped.
  EXPECT_EQ(2, transport.state());
  transport.Send("while open", 0);
  // A refusal of every other kind; the count survives a reconnection.
  const json codes[] = {500, nullptr, true, 200.5, "200", json::array({200}), json::object()};
  for (int i = 2; i <= 14; ++i) {
    if (i == 8) {
      fake->DropLinks(false);
      ASSERT_TRUE(media.WaitStates(5));  // 2 2, 1, 2 2
      EXPECT_EQ((std::vector<int>{2, 2, 1, 2, 2}), media.States());
      ASSERT_TRUE(rtcmedia_test::Wait(log_.errors, "register failed 8 times"));  // the reply to the new register
      // The reply to the new register was already the eighth failure; pushing another would put
      // the count one ahead of i.
      continue;
    }
    // The topic alternates because a reply counts under either name. For example, i = 2 sends true
    // on "ws_meeting" and i = 3 sends 200.5 on "wsmessage".
    fake->PushText(Reply(codes[i % 7], i % 2 == 0 ? "ws_meeting" : "wsmessage"));
    ASSERT_TRUE(rtcmedia_test::Wait(log_.errors, "register failed " + std::to_string(i) + " times"));
  }
  EXPECT_TRUE(media.Failures().empty());
  // Fourteen failures have changed no state: the five entries come from the two connections and
  // the drop between them.
  EXPECT_EQ(5u, media.States().size());
  fake->PushText(Reply(403));
  ASSERT_TRUE(media.WaitStates(6));
  EXPECT_EQ(4, media.States().back());
  EXPECT_EQ(4, observer.States().back());
  EXPECT_EQ(4, transport.state());
  ASSERT_TRUE(media.WaitFailures(1));  // after the state report
  ASSERT_EQ(1u, media.Failures().size());
  // Only these two fields of the reply are passed on, not the whole message.
  EXPECT_EQ((json{{"responseCode", 403}, {"responseMsg", "refused"}}), media.Failures()[0]);
  transport.Send("while given up", 0);
  // The topic alone makes this a register reply. Without a code it counts as a refusal, and both
  // reported fields are null.
  fake->PushText(json({{"topic", "ws_meeting"}}).dump());
  ASSERT_TRUE(media.WaitFailures(2));
  // Each refusal past the limit reports again: the sixteenth adds another state entry and a second
  // failure.
  EXPECT_EQ(7u, media.States().size());
  EXPECT_EQ((json{{"responseCode", nullptr}, {"responseMsg", nullptr}}), media.Failures().at(1));
  EXPECT_EQ(16, transport.register_failures());
  // Giving up is not final: a late 200 still registers and makes Send work again.
  fake->PushText(Reply(200));
  ASSERT_TRUE(media.WaitStates(8));
  EXPECT_EQ(3, media.States().back());
  transport.Send("registered", 0);
  // Two register messages and "registered" make three; the texts sent while open and while given
  // up never reach the server.
  ASSERT_TRUE(fake->WaitFor([&] { return ClientTexts(*fake).size() == 3; }, milliseconds(10000)));
  // Reset after the report, before the I/O thread wrote that frame.
  EXPECT_EQ(0, transport.register_failures());
  const auto texts = ClientTexts(*fake);
  EXPECT_EQ("register", json::parse(texts[0]).at("messageType"));
  EXPECT_EQ("register", json::parse(texts[1]).at("messageType"));
  EXPECT_EQ("registered", texts[2]);
}

TEST_F(MediaTransportTest, RoutesByTopicAndDropsWhatItCannotRead) {
  auto fake = StartFake();
  Observer observer, media;
  QMRTCMediaTransportWebSocket transport(Config(fake->Url(), false), &observer, &media);
  transport.Connect();
  ASSERT_TRUE(media.WaitStates(2));
  struct Row {
    std::string frame;
    bool binary;
    const char* dropped;  // why it reaches no one, or null when routed
  };
  // The topic "media" goes to the media callback, any other string topic to the observer. The 600
  // nested brackets are well formed but too deep for the parser's limit, so they count as no JSON.
  // A binary frame is dropped even when its bytes would parse, and keys are matched by exact case.
  const Row rows[] = {
      {"{\"topic\":\"media\",\"n\":1,\"body\":{\"token\":\"t-1\"}}", false, nullptr},
      {"{\"topic\":\"elsewhere\",\"n\":2}", false, nullptr},
      {"{\"topic\":\"media\",\"n\":", false, "is no JSON"},
      {"{\"token\":\"t-2\",\"topic\":\"media\"", false, "is no JSON"},
      {std::string(600, '[') + std::string(600, ']'), false, "is no JSON"},
      {"{\"topic\":\"media\"}", true, "is no JSON"},
      {"[{\"topic\":\"media\"}]", false, "is no object"},
      {"\"media\"", false, "is no object"},
      {"{\"topic\":7}", false, "without a string topic"},
      {"{\"topic\":null}", false, "without a string topic"},
      {"{\"Topic\":\"media\"}", false, "without a string topic"},
  };
  for (const Row& row : rows) {
    if (row.binary) {
      fake->PushBinary(row.frame);
    } else {
      fake->PushText(row.frame);
    }
  }
  // Serves as an end marker: frames are handled in order, so once it arrives the earlier rows have
  // been routed or dropped, and the exact comparisons below prove the drops.
  fake->PushText("{\"topic\":\"media\",\"n\":\"last\"}");
  ASSERT_TRUE(media.WaitMessages(2));
  EXPECT_EQ((std::vector<json>{json::parse(rows[0].frame), json::parse("{\"topic\":\"media\",\"n\":\"last\"}")}),
            media.Messages());
  EXPECT_EQ(std::vector<json>{json::parse(rows[1].frame)}, observer.Messages());
  // Logged masked, handed on as received.
  EXPECT_TRUE(log_.Has("receive message:{\"body\":{\"token\":\"***\"},\"n\":1,\"topic\":\"media\"}"));
  // Masking works on text that cannot be parsed as well, so a truncated message does not reveal
  // its token.
  EXPECT_TRUE(log_.Has("receive message:{\"token\":\"***\",\"topic\":\"media\""));
  for (const std::string& l : log_.lines.Snapshot()) {
    EXPECT_EQ(std::string::npos, l.find("t-1")) << l;
    EXPECT_EQ(std::string::npos, l.find("t-2")) << l;
  }
  // A message over the limit ends the connection; nothing is routed.
  fake->PushText("{\"topic\":\"media\",\"pad\":\"" +
                 std::string(QMRTCMediaSdk::WebSocketPrivate::kMaxMessageBytes, 'x') + "\"}");
  // The padding alone fills the limit, so the JSON around it takes the message over. The close
  // appears as state 1, the third after 2 and 3.
  ASSERT_TRUE(media.WaitStates(3));
  EXPECT_EQ(1, media.States().back());
  EXPECT_EQ(2u, media.Messages().size());
}

TEST_F(MediaTransportTest, DropsMessagesForObserversItDoesNotHave) {
  auto fake = StartFake();
  Observer media;
  QMRTCMediaTransportWebSocket transport(Config(fake->Url(), false), nullptr, nullptr);
  transport.Connect();
  ASSERT_TRUE(fake->WaitForLinks(1, milliseconds(10000)));
  // With no observer to wait on, the arrival of the registration info at the server shows that the
  // connection is up.
  ASSERT_TRUE(fake->WaitFor([&] { return ClientTexts(*fake).size() == 1; }, milliseconds(10000)));
  fake->PushText("{\"topic\":\"media\",\"n\":1}");
  fake->PushText("{\"topic\":\"elsewhere\",\"n\":2}");
  // Both messages must have been logged before the callback is installed; otherwise the first
  // could still be on its way and reach it.
  ASSERT_TRUE(rtcmedia_test::Wait(log_.lines, "receive message:", 2));
  // Installed late: only what comes afterwards reaches it.
  transport.SetMediaCallback(&media);
  fake->PushText("{\"topic\":\"media\",\"n\":3}");
  ASSERT_TRUE(media.WaitMessages(1));
  EXPECT_EQ(std::vector<json>{json::parse("{\"topic\":\"media\",\"n\":3}")}, media.Messages());
}

TEST_F(MediaTransportTest, StaysSilentAfterDisconnect) {
  auto fake = StartFake();
  Observer media;
  auto transport =
      std::make_unique<QMRTCMediaTransportWebSocket>(Config(fake->Url(), false), nullptr, &media);
  transport->Connect();
  ASSERT_TRUE(media.WaitStates(2));
  transport->Disconnect();
  EXPECT_TRUE(log_.Has("websocket disconnect by user"));
  // The close and anything pushed before it are not reported.
  fake->PushText("{\"topic\":\"media\"}");
  ASSERT_TRUE(fake->WaitForOpenLinks(0, milliseconds(10000)));
  // Disconnect is final for a transport: this call still logs its line, but the server sees no
  // second upgrade and the Send below goes nowhere.
  transport->Connect();
  EXPECT_EQ(2u, rtcmedia_test::Count(log_.lines, "connecting websocket"));
  transport->Send("after", 0);
  // The lists are compared after the destructor, so an event that was still queued would show up
  // in them.
  transport.reset();  // every event has run
  EXPECT_EQ((std::vector<int>{2, 3}), media.States());
  EXPECT_TRUE(media.Messages().empty());
  EXPECT_EQ(1u, fake->Upgrades());
  EXPECT_EQ(1u, ClientTexts(*fake).size());
}

TEST_F(MediaTransportTest, ReportsAFailedConnectionAsFiveAndARefusedUriNotAtAll) {
  cloudsim::MediaSignallingOptions options;
  // The certificate does not match the host, so the connection fails before it ever opens. That is
  // state 5, whereas state 1 stands for a connection that closed.
  options.cert = cloudsim::CertKind::kWrongName;
  auto fake = StartFake(options);
  Observer observer, media;
  QMRTCMediaTransportWebSocket transport(Config(fake->Url(), true), &observer, &media);
  transport.Connect();
  ASSERT_TRUE(media.WaitStates(1));
  EXPECT_EQ(std::vector<int>{5}, media.States());
  EXPECT_EQ(std::vector<int>{5}, observer.States());
  EXPECT_EQ(5, transport.state());
  // connect_refused() tells a URI that could not be used from an attempt that failed on the
  // network; only the first kind sets it.
  EXPECT_FALSE(transport.connect_refused());
  // The colon after "wss" is missing, so there is no valid URI to connect to.
  auto refused = std::make_unique<QMRTCMediaTransportWebSocket>(Config("wss//nowhere", true),
                                                                nullptr, &media);
  refused->Connect();
  EXPECT_TRUE(refused->connect_refused());
  refused.reset();
  EXPECT_TRUE(log_.Has("> Connect initialziation error:"));
  // Still the single 5 of the first transport: the refused one reported nothing, not even while it
  // was destroyed.
  EXPECT_EQ(1u, media.States().size());
}

TEST_F(MediaTransportTest, MarkClosedCountsAClosingWithoutTellingAnyone) {
  Observer media;
  for (bool register_back : {false, true}) {
    QMRTCMediaTransportWebSocket transport(Config("wss://127.0.0.1:1/", register_back), nullptr,
                                           &media);
    transport.MarkClosed();
    // Every call counts, even when the state is already 1, so two calls give a reconnect count of
    // 2.
    transport.MarkClosed();
    EXPECT_EQ(1, transport.state());
    EXPECT_EQ(2, transport.reconnect_count());
    // A reconnection is pending only in the mode that registers back; without it the closing is
    // counted and nothing more.
    EXPECT_EQ(register_back, transport.reconnect_pending());
    transport.Disconnect();
    // After Disconnect a closing no longer counts, so the reconnect count stays at 2.
    transport.MarkClosed();
    EXPECT_EQ(2, transport.reconnect_count());
  }
  EXPECT_EQ(0u, media.events.Count());
}

TEST_F(MediaTransportTest, TheReconnectTimerReportsTwentySecondsAfterItsLastStartUnlessStopped) {
  nex::ManualClock clock;
  nex::ScopedClock scoped(&clock);
  Observer media;
  QMRTCMediaTransportWebSocket transport(Config("wss://127.0.0.1:1/", true), nullptr, &media);
  // Moves the clock once the timer waits, and returns once it has looked.
  auto advance = [&](uint64_t ms) {
    ASSERT_TRUE(nimbotest::Eventually([&] { return transport.reconnect_timer_passes() >= 1; }));
    // Read before the clock moves, so a larger value afterwards proves that the timer has looked
    // at the new time.
    const uint64_t before = transport.reconnect_timer_passes();
    clock.AdvanceMs(ms);
    ASSERT_TRUE(nimbotest::Eventually([&] { return transport.reconnect_timer_passes() > before; }));
  };
  transport.StartReconnectTimer();
  // One millisecond short of the twenty seconds, so the timer must still be waiting. The macro is
  // needed because a failed ASSERT inside the lambda returns from the lambda only, not from the
  // test.
  ASSERT_NO_FATAL_FAILURE(advance(19999));
  transport.StopReconnectTimer();
  clock.AdvanceMs(5000);  // past the stopped timer's deadline
  // Stopping puts the pass count back to 0, so the next advance() waits for a pass of the new
  // timer and is not fooled by the old one's.
  EXPECT_EQ(0u, transport.reconnect_timer_passes());
  transport.StartReconnectTimer();
  ASSERT_NO_FATAL_FAILURE(advance(15000));
  transport.StartReconnectTimer();  // from now again
  // 30000 ms have gone by since the earlier start but only 15000 since the restart, so nothing is
  // reported yet. The next 5000 complete the 20000.
  ASSERT_NO_FATAL_FAILURE(advance(15000));
  EXPECT_EQ(0u, media.events.Count());
  // Moves the clock directly instead of through advance(), because the timer is now due and the
  // test waits for its event, not for another look.
  clock.AdvanceMs(5000);
  ASSERT_TRUE(media.events.WaitCount(1, 10000));
  const Event e = media.events.Snapshot()[0];
  EXPECT_EQ(Event::kReconnectTimeout, e.kind);
  EXPECT_TRUE(e.data.is_null());
  // The timer fires once and does not start itself again.
  EXPECT_EQ(1u, rtcmedia_test::Count(log_.errors, "reconnect timer timeout, reconnect failed."));
}

}  // namespace
