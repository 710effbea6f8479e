// The media framework's connection: its parameters, the event table walked
// row by row, input that does not parse, and one meeting end to end on the
// fake RTC library in its automatic mode against the media signalling fake
// over loopback wss, the platform clock a ManualClock.
#include "qmrtc/qmrtcmediaconnection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloudsim/media_protocol.h"
#include "cloudsim/media_signalling.h"
#include "connection_engine.h"
#include "event_table.h"
#include "nex/nexclock.h"
#include "nimbotest/eventually.h"
#include "nimbotest/recorder.h"
#include "qmrtc/qmlogging.h"
#include "qmrtc/qmrtccommonwebrtcmsgmanager.h"
#include "qmrtc/qmrtcmediasettingstore.h"
#include "rtcfake/fake_rtc.h"
#include "rtcmedia/media_provider.h"
#include "rtcmedia/media_stream.h"
#include "transport_test_util.h"

namespace {

using nlohmann::json;
using namespace qmrtc;
namespace fake = corvid::fake;
namespace sdk = QMRTCMediaSdk;

constexpr std::chrono::milliseconds kWait{10000};

// One event as the delegate got it. The default is -1 because 0 is a real event number.
struct Got {
  int event = -1;
  QMRTCMediaEventInfo info;
};

// Records the events in the order of arrival, so a test can wait for one kind, pick out one kind,
// or check what came first.
class Events : public QMRTCMediaConnectionEventDelegate {
 public:
  void rtcConnection(QMRTCMediaConnection&, int event, const QMRTCMediaEventInfo& info) override {
    got.Add(Got{event, info});
  }
  bool Wait(int event, size_t n = 1) const {
    return got.WaitCountIf([event](const Got& g) { return g.event == event; }, n, 10000);
  }
  std::vector<Got> Of(int event) const {
    std::vector<Got> out;
    for (const Got& g : got.Snapshot())
      if (g.event == event) out.push_back(g);
    return out;
  }
  nimbotest::Recorder<Got> got;
};

class StreamStates : public QMRTCMediaStreamDelegate {
 public:
  void rtcStream(QMRTCMediaStream&, int state, const json&) override { states.Add(state); }
  nimbotest::Recorder<int> states;
};

class WebRtcMessages : public QMRTCCommonWebRtcMsgDelegate {
 public:
  void IncomingCommonWebRtcMsg(int32_t type) override { types.Add(type); }
  nimbotest::Recorder<int32_t> types;
};

sdk::QMRTCMediaprovider* Provider() { return sdk::QMRTCMediaprovider::GetInstance(); }

// The default address is for tests that never call connect(); the meeting test passes the fake
// server's address instead. The room, password and token here are the ones that test gives the
// fake.
json Param(const std::string& url = "wss://127.0.0.1:1/none") {
  return {{"rtcWsRegInfo",
           {{"shouldRegisterBack", true},
            {"signalingServer", url},
            {"regInfo", {{"token", "tok-f-1"}, {"memberUuid", "member-f"}}}}},
          {"bizInfo",
           {{"traceId", "trace-f"},
            {"mediaSid", "sid-f"},
            {"room", "room-f"},
            {"password", "pw-f-1"},
            {"timestamp_start", 1700000000000LL}}},
          {"iceServices", json::array()}};
}

// Gives each test a reset fake library, a provider initialised on it and a manual clock. The
// provider is one object for the whole process, so what a test leaves in it would reach the next
// test.
class MediaConnection : public rtcmedia_test::TrustedCaTest {
 protected:
  void SetUp() override {
    TrustedCaTest::SetUp();
    // The fake is reset before Init, so the provider starts on the fresh fake and not on the state
    // of an earlier test.
    fake::Reset();
    Provider()->Init();
  }
  void TearDown() override {
    // The connection goes first, while the provider still has its media; then the provider gives
    // up what is left, including a peer connection that a test made directly.
    connection_.reset();
    Provider()->ReleaseAll();
    Provider()->TakePeerConnection();
    TrustedCaTest::TearDown();
  }

  std::shared_ptr<QMRTCMediaConnection> Make(const json& param, bool dataChannel = true) {
    // The new connection is made before the assignment lets the previous one go, so in a loop two
    // exist for a moment. Refused parameters leave connection_ null.
    connection_ = QMRTCMediaConnection::initWithConnectionParam(param, 1, 0, dataChannel, false,
                                                                 events_);
    return connection_;
  }

  nex::ManualClock clock_;
  // Keeps a pointer to clock_, so it must be declared after it: members are destroyed in reverse
  // order. connection_ comes last and so goes before the clock.
  nex::ScopedClock scoped_{&clock_};
  std::shared_ptr<Events> events_ = std::make_shared<Events>();
  std::shared_ptr<QMRTCMediaConnection> connection_;
};

TEST_F(MediaConnection, AddsTheRegistrationDefaultsOnlyWhereAbsent) {
  // The rows cover both keys absent, each one given alone, and both given; a given value has to
  // survive and an absent one gets "ws_meeting" or false.
  const struct {
    json given;  // added to "rtcWsRegInfo"
    json topic;
    json cm;
  } kRows[] = {
      {json::object(), "ws_meeting", false},
      {{{"topic", "other"}}, "other", false},
      {{{"is_cm_meeting", true}}, "ws_meeting", true},
      {{{"topic", "t"}, {"is_cm_meeting", true}}, "t", true},
  };
  for (const auto& row : kRows) {
    json param = Param();
    // update() replaces or adds single keys, so the address and regInfo from Param() stay in place
    // beside the row's keys.
    param["rtcWsRegInfo"].update(row.given);
    ASSERT_NE(Make(param), nullptr) << row.given;
    const json& reg = connection_->connectionParam()["rtcWsRegInfo"];
    EXPECT_EQ(reg["topic"], row.topic) << row.given;
    EXPECT_EQ(reg["is_cm_meeting"], row.cm) << row.given;
    // Filling in the defaults must leave the rest of the parameters as they were given.
    EXPECT_EQ(connection_->connectionParam()["bizInfo"], param["bizInfo"]);
    EXPECT_EQ(reg["signalingServer"], param["rtcWsRegInfo"]["signalingServer"]);
  }
}

TEST_F(MediaConnection, RefusesParametersTheConnectionCannotUse) {
  // Each bad parameter has one defect: no trace id, registration info that is a string, or none at
  // all. The list below adds a parameter that is no object to begin with.
  json noTrace = Param();
  noTrace["bizInfo"].erase("traceId");
  json badReg = Param();
  badReg["rtcWsRegInfo"] = "text";
  json noReg = Param();
  noReg.erase("rtcWsRegInfo");
  for (const json& param : {json("text"), noTrace, badReg, noReg})
    EXPECT_EQ(Make(param), nullptr) << param;
}

// The table's count, and rows written out by hand so the table cannot
// check itself.
TEST(MediaConnectionEvents, TableHasItsRowsAndMapsTheNamedOnes) {
  EXPECT_EQ(kEventRowCount, 18u);
  // from is the inner connection's number and to the one the delegate gets; -1 marks an event that
  // is not passed to the delegate. All 18 rows are listed, so a row added to the table needs one
  // here and a new count above.
  const struct {
    int32_t from;
    int to;
  } kHand[] = {{0, 0}, {13, 2}, {14, 3}, {15, 4}, {2, 5}, {3, 6}, {4, 7}, {6, 9},
               {19, 11}, {18, 12}, {16, 13}, {17, 14}, {8, 15}, {9, 18}, {10, 19},
               {20, 20}, {21, 21}, {23, -1}};
  for (const auto& row : kHand) {
    const EventRow* found = findEventRow(row.from);
    ASSERT_NE(found, nullptr) << row.from;
    EXPECT_EQ(found->to, row.to) << row.from;
  }
  // The gaps between the known numbers, and one number beyond each end, must find no row.
  for (int32_t none : {1, 5, 7, 11, 12, 22, 24, -1})
    EXPECT_EQ(findEventRow(none), nullptr) << none;
  // No event of this side has two sources.
  std::map<int, int> sources;
  for (const EventRow& row : kEventRows) {
    // Rows with -1 name no event of this side, so they are left out of the uniqueness check.
    if (row.to >= 0) {
      // A new map entry starts at 0, so the first source counts 1; a second row with the same
      // target would count 2 and fail.
      EXPECT_EQ(++sources[row.to], 1) << row.to;
    }
  }
}

// Every row raised as the inner connection raises it: the event this side
// gets and its info.
TEST_F(MediaConnection, EveryInnerEventBecomesItsEventWithItsInfo) {
  ASSERT_NE(Make(Param()), nullptr);
  // The core is used through the callback interface, so the test can raise events from the place
  // of the inner connection, with no server behind it.
  sdk::QMRTCMediaConnectionEventCallback* inner = static_cast<sdk::QMRTCMediaConnectionEventCallback*>(ConnectionCore::of(*connection_));
  auto messages = std::make_shared<WebRtcMessages>();
  QMRTCCommonWebRtcMsgManager::sharedInstance().initWithDelegate(messages);

  // One inner stream serves all stream rows, which lets the test check at the end that they also
  // share one outer object. The test owns it and deletes it after the last comparison.
  auto* remote = new sdk::QMRTCMediaStream();
  remote->ParseConfig({{"id", "far-1"}, {"display", "Far"}});
  const std::string dictionary = R"({"errCode":"402","errorMsg":"x"})";
  const std::string member = R"({"body":{"memberUUID":"m-7","sid":"s"}})";
  const std::string hangup = R"({"body":{"causeCode":16}})";
  // The sid in the two network structs does not appear in the expected info, which names only the
  // stream and its values.
  sdk::QMRTCNetGrade grade{"sid", "far-1", 3};
  sdk::QMRTCNetWeak weak{"sid", "far-1", true, "2"};
  const std::string notice = R"({"type":2})";

  // Counts the events that should have arrived so far, so a row that raises two events, or none,
  // fails at that row.
  size_t expected = 0;
  for (const EventRow& row : kEventRows) {
    // What the void pointer points to depends on the row's kind: a stream, a struct, a C string or
    // nothing. A new kind needs a case here with the matching type and one in the switch that
    // checks the result.
    void* data = nullptr;
    switch (row.info) {
      case EventInfo::kNone:
        break;
      case EventInfo::kStream:
      case EventInfo::kStreamGone:
        data = remote;
        break;
      case EventInfo::kDictionary:
        data = const_cast<char*>(dictionary.c_str());
        break;
      case EventInfo::kMemberUuid:
        data = const_cast<char*>(member.c_str());
        break;
      case EventInfo::kCauseCode:
        data = const_cast<char*>(hangup.c_str());
        break;
      case EventInfo::kNetGrade:
        data = &grade;
        break;
      case EventInfo::kNetWeak:
        data = &weak;
        break;
      case EventInfo::kWebRtcMsg:
        data = const_cast<char*>(notice.c_str());
        break;
    }
    inner->OnConnectionEvent(row.from, data);
    // Such a row adds no event, so expected stays; the notice it raised is checked after the loop.
    if (row.to < 0) continue;
    expected++;
    // There is no wait here: the delegate must have been told before OnConnectionEvent returns.
    ASSERT_EQ(events_->got.Snapshot().size(), expected) << row.from;
    const Got got = events_->got.Snapshot().back();
    EXPECT_EQ(got.event, row.to);
    switch (row.info) {
      case EventInfo::kNone:
        EXPECT_EQ(got.info.stream, nullptr);
        // An event without info has a null dictionary, not an empty object; text that fails to
        // parse can give an empty object instead, as the next test shows.
        EXPECT_TRUE(got.info.dictionary.is_null());
        break;
      case EventInfo::kStream:
        ASSERT_NE(got.info.stream, nullptr);
        EXPECT_EQ(got.info.stream->getID(), "far-1");
        EXPECT_EQ(got.info.stream->display(), "Far");
        break;
      case EventInfo::kStreamGone:
        // Detached once told: the inner stream goes after the call.
        ASSERT_NE(got.info.stream, nullptr);
        // Checked after the call has returned, when the outer object is still held by the recorded
        // event but no longer leads to the inner stream.
        EXPECT_EQ(ConnectionStreamCore::innerOf(*got.info.stream), nullptr);
        break;
      case EventInfo::kDictionary:
        EXPECT_EQ(got.info.dictionary, json::parse(dictionary));
        break;
      case EventInfo::kMemberUuid:
        EXPECT_TRUE(got.info.hasText);
        EXPECT_EQ(got.info.text, "m-7");
        break;
      case EventInfo::kCauseCode:
        // Only the cause code is lifted out of the body; the wrapping object is not passed on.
        EXPECT_EQ(got.info.dictionary, json({{"causeCode", 16}}));
        break;
      case EventInfo::kNetGrade:
        EXPECT_EQ(got.info.dictionary, json({{"stream", "far-1"}, {"grade", 3}}));
        break;
      case EventInfo::kNetWeak:
        // The status stays the string "2"; it is not turned into a number.
        EXPECT_EQ(got.info.dictionary,
                  json({{"stream", "far-1"}, {"weak", true}, {"status", "2"}}));
        break;
      case EventInfo::kWebRtcMsg:
        break;
    }
  }
  // The streams of 5, 6 and 7 are one object; 9 ended it.
  EXPECT_EQ(events_->Of(5)[0].info.stream, events_->Of(7)[0].info.stream);
  EXPECT_EQ(events_->Of(5)[0].info.stream, events_->Of(9)[0].info.stream);
  // The notice with type 2 went to the message manager's delegate instead of the connection's.
  EXPECT_EQ(messages->types.Snapshot(), std::vector<int32_t>{2});
  delete remote;
}

TEST_F(MediaConnection, InfoThatDoesNotParseGivesADefinedResult) {
  ASSERT_NE(Make(Param()), nullptr);
  sdk::QMRTCMediaConnectionEventCallback* inner = static_cast<sdk::QMRTCMediaConnectionEventCallback*>(ConnectionCore::of(*connection_));
  auto messages = std::make_shared<WebRtcMessages>();
  QMRTCCommonWebRtcMsgManager::sharedInstance().initWithDelegate(messages);
  // Events 8 and 9 are still told when their text is unusable, with an empty object, and a cause
  // code given as "17" becomes the number 17. The others are dropped: a member id that is no
  // string, an array in place of an object, a type that is no whole number, one too large for
  // int32_t, and missing data.
  const struct {
    int32_t from;
    const char* text;
    int event;  // -1: nothing reaches the delegate
    json info;
  } kRows[] = {
      {8, "{not json", 15, json::object()},
      {8, nullptr, 15, json::object()},
      {9, R"({"body":{"causeCode":"17"}})", 18, {{"causeCode", 17}}},
      {9, R"({"body":{"causeCode":[1]}})", 18, json::object()},
      {9, R"({"errCode":"307"})", 18, json::object()},
      {19, R"({"body":{"memberUUID":5}})", -1, nullptr},
      {18, "[1,2]", -1, nullptr},
      {23, R"({"type":"2x"})", -1, nullptr},
      {23, R"({"type":99999999999})", -1, nullptr},
      {16, nullptr, -1, nullptr},
  };
  for (const auto& row : kRows) {
    // Cleared for each row, so an event from an earlier row cannot pass for this one's.
    events_->got.Clear();
    inner->OnConnectionEvent(row.from, const_cast<char*>(row.text));
    const std::vector<Got> got = events_->got.Snapshot();
    if (row.event < 0) {
      EXPECT_TRUE(got.empty()) << row.from << " " << (row.text ? row.text : "null");
      continue;
    }
    ASSERT_EQ(got.size(), 1u) << row.from;
    EXPECT_EQ(got[0].event, row.event);
    EXPECT_EQ(got[0].info.dictionary, row.info) << (row.text ? row.text : "null");
  }
  // Neither bad notice may reach the message manager: "2x" must not be read as 2, nor 99999999999
  // be cut down to 32 bits.
  EXPECT_TRUE(messages->types.Snapshot().empty());
}

TEST_F(MediaConnection, WithoutADataChannelNothingGoesOverIt) {
  ASSERT_NE(Make(Param(), false), nullptr);
  // Raises event 8, which reaches the delegate as 15 when the data channel is on; with it off the
  // event is dropped, although its text parses.
  static_cast<sdk::QMRTCMediaConnectionEventCallback*>(ConnectionCore::of(*connection_))
      ->OnConnectionEvent(8, const_cast<char*>(R"({"type":"signal"})"));
  connection_->sendData({{"type", "chatMsg"}});
  EXPECT_TRUE(events_->got.Snapshot().empty());
  // The sending side is checked at the library, where a message would have to arrive.
  EXPECT_EQ(fake::CallCount("SendData"), 0u);
}

// Counts the "info" requests of one type; the comparison adds 1 for a match and 0 otherwise.
size_t InfoRequests(const cloudsim::MediaProtocol& protocol, const std::string& type) {
  size_t n = 0;
  for (const cloudsim::MediaExchange& e : protocol.Requests("info")) n += e.info_type == type;
  return n;
}

TEST_F(MediaConnection, CarriesAMeetingFromConnectToDisconnect) {
  auto server = StartFake();
  cloudsim::MediaProtocol protocol(server.get());
  // The room, password and token have to agree with those in Param().
  protocol.SetMeeting({"room-f", "pw-f-1", "tok-f-1", 403});
  ASSERT_NE(Make(Param(server->Url())), nullptr);

  // The session id first, then the connection.
  connection_->connect();
  ASSERT_TRUE(events_->Wait(kQMRTCEventConnected));
  // Looks at the first recorded event: waiting for the connected event alone would not show that
  // the session id came before it.
  ASSERT_EQ(events_->got.Snapshot()[0].event, kQMRTCEventMediaSession);
  EXPECT_EQ(events_->got.Snapshot()[0].info.dictionary, json({{"mediaSessionId", "sid-f"}}));
  EXPECT_EQ(protocol.Requests("create").size(), 1u);

  // The camera stream, made and published: the offer carries it, ICE up.
  auto states = std::make_shared<StreamStates>();
  std::shared_ptr<QMRTCMediaStream> camera = QMRTCMediaStream::initWithMediaDictionary(
      {{"audio", true}, {"video", true}, {"vWidth", 1280}, {"vHeight", 720}}, states);
  camera->initStream();
  // Read at once, so initStream must report state 0, and only that, before it returns.
  ASSERT_EQ(states->states.Snapshot(), std::vector<int>{0});
  EXPECT_TRUE(camera->hasRTCMedia());
  EXPECT_FALSE(camera->isFakeStream());
  connection_->publishStream(camera);
  ASSERT_TRUE(protocol.WaitForRequests("invite", 1, kWait));
  ASSERT_TRUE(events_->Wait(kQMRTCEventWebrtcUp));
  // The offer names the stream by its id, which ties what was published to this camera object.
  EXPECT_NE(protocol.LastOffer().find("a=vorlen: main " + camera->getID()), std::string::npos);

  // A far stream: announced (5), subscribed (7, with media), removed (6),
  // unsubscribed (9, then detached); one object throughout.
  protocol.AnnounceStreams({{"far-1", "Far", "main", 0}});
  ASSERT_TRUE(events_->Wait(kQMRTCEventStreamAdded));
  // Kept to compare with the later events: subscribing and unsubscribing must hand back this same
  // object, not a new one with the same id.
  std::shared_ptr<QMRTCMediaStream> far = events_->Of(kQMRTCEventStreamAdded)[0].info.stream;
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(far->display(), "Far");
  EXPECT_FALSE(far->isLocal());
  connection_->subscribe(far);
  ASSERT_TRUE(protocol.WaitForRequests("subscribe", 1, kWait));
  ASSERT_TRUE(events_->Wait(kQMRTCEventStreamSubscribed));
  EXPECT_EQ(events_->Of(kQMRTCEventStreamSubscribed)[0].info.stream, far);
  // Before the subscription the stream was only announced; now it has media to show.
  EXPECT_TRUE(far->hasRTCMedia());
  protocol.RemoveStream("far-1");
  ASSERT_TRUE(events_->Wait(kQMRTCEventStreamRemoved));
  connection_->unsubscribe(far);
  ASSERT_TRUE(protocol.WaitForRequests("unsubscribe", 1, kWait));
  ASSERT_TRUE(events_->Wait(kQMRTCEventStreamUnsubscribed));
  EXPECT_EQ(events_->Of(kQMRTCEventStreamUnsubscribed)[0].info.stream, far);
  // The detaching follows the event and may come after the wait above has ended, so it is polled
  // for.
  ASSERT_TRUE(nimbotest::Eventually([&] { return ConnectionStreamCore::innerOf(*far) == nullptr; }, 10000));
  EXPECT_FALSE(far->hasRTCMedia());
  connection_->subscribe(far);  // nothing: the stream is gone
  // Still the one request from before: subscribing a detached stream sends nothing.
  EXPECT_EQ(protocol.Requests("subscribe").size(), 1u);

  // The data channel both ways.
  std::shared_ptr<fake::Peer> peer = fake::LastPeer();
  ASSERT_NE(peer, nullptr);
  // Hands the text to the library's callback as a message from the far side, the way a real data
  // channel would deliver it.
  peer->Post([](corvid::RTCMediaCallback& cb) {
    cb.ReceiveMsgFromRemoteDataChannel(
        R"({"type":"signal","content":{"cmd":"sub_video","main":true,"small":false,"seq":1}})");
  });
  ASSERT_TRUE(events_->Wait(kQMRTCEventDataChannelMessage));
  const json command = events_->Of(kQMRTCEventDataChannelMessage)[0].info.dictionary;
  EXPECT_EQ(command["content"]["cmd"], "sub_video");
  connection_->sendData({{"type", "chatMsg"}, {"content", {{"source", "me"}, {"text", "hi"}}}});
  // Beside the command's acknowledgement, in either order.
  ASSERT_TRUE(fake::WaitForCalls("SendData", 2));
  size_t chats = 0;
  for (const fake::Call& call : fake::Calls("SendData")) {
    const json sent = json::parse(call.args[0]);
    if (sent["type"] == "chatMsg") {
      chats++;
      EXPECT_EQ(sent["content"]["text"], "hi");
    }
  }
  EXPECT_EQ(chats, 1u);

  // The camera's video unwatched and watched again.
  connection_->videoStreamAction(false, false, false, false);
  EXPECT_TRUE(peer->Muted(Provider()->GetVideoTrack()));
  connection_->videoStreamAction(false, true, false, false);
  EXPECT_FALSE(peer->Muted(Provider()->GetVideoTrack()));
  // A camera its person turned off stays off however the far side watches.
  camera->muteVideo(true);
  connection_->videoStreamAction(true, true, false, false);
  EXPECT_TRUE(peer->Muted(Provider()->GetVideoTrack()));
  camera->muteVideo(false);
  EXPECT_FALSE(peer->Muted(Provider()->GetVideoTrack()));

  // Statistics, once per ask.
  nimbotest::Recorder<json> reports;
  // The report comes through the callback, which refers to the local recorder, so the test waits
  // for it before going on.
  connection_->getStatusForMedia(nullptr, [&reports](const json& r) { reports.Add(r); });
  ASSERT_TRUE(reports.WaitCount(1, 10000));
  EXPECT_TRUE(reports.Snapshot()[0]["video"].is_array()) << reports.Snapshot()[0];

  // Calls that go straight through.
  connection_->enableHDVideo("far-2");
  connection_->setConfigIntVar(1, 4);
  // Read from the provider, which shows that the connection passes the value on and does not keep
  // it to itself.
  EXPECT_EQ(sdk::QMRTCMediaprovider::GetInstance()->GetConfigIntVar(1), 4);
  connection_->streamVideo(camera, false);
  ASSERT_TRUE(protocol.WaitForRequests("modify", 1, kWait));
  // Offers were made before this point, so the restart is recognised by one more than the count
  // taken now.
  const size_t offers = fake::CallCount("CreateOffer");
  connection_->connectIceRestart();
  ASSERT_TRUE(fake::WaitForCalls("CreateOffer", offers + 1));

  // The end: the hang-up sent, the stream's media released.
  connection_->disconnect();
  ASSERT_TRUE(protocol.WaitForRequests("hangup", 1, kWait));
  // The test still holds the camera object, but the end of the meeting has taken its inner stream
  // away.
  EXPECT_EQ(ConnectionStreamCore::innerOf(*camera), nullptr);
  connection_->disconnect();  // once
  // The count stays at 1, so the second disconnect sent nothing.
  EXPECT_EQ(protocol.Requests("hangup").size(), 1u);
  connection_.reset();
  // Checked straight after the reset: dropping the connection is what releases the peer.
  EXPECT_TRUE(peer->Released());
  EXPECT_GE(InfoRequests(protocol, "candidate"), 1u);
}

TEST_F(MediaConnection, DevicesAreChosenByIdsTheListKnows) {
  fake::Options options;
  options.devices.microphones = {{"Mic", "mic-1"}};
  options.devices.defaultMicrophone = {"Mic", "mic-1"};
  options.devices.speakers = {{"Spk", "spk-1"}, {"Head", "spk-2"}};
  options.devices.defaultSpeaker = {"Spk", "spk-1"};
  options.devices.cameras = {{"Cam", "cam-1"}};
  // The process's list keeps what earlier tests left (a list of the same
  // length stays as it is): emptied first, then filled with these devices.
  sdk::MediaDeviceList* list = sdk::MediaDeviceList::GetInstance();
  // SetUp left the fake without devices, so this refresh empties the list before the real one is
  // shown.
  list->Refresh();
  ASSERT_EQ(list->SpeakerCount(), 0u);
  // A reset replaces the fake's state, so the provider is initialised again before the list reads
  // the new devices.
  fake::Reset(options);
  Provider()->Init();
  list->Refresh();
  const std::vector<sdk::MediaDevice> speakers = list->Speakers();
  ASSERT_EQ(speakers.size(), 2u);
  // The expectations use the list's own order instead of assuming that "spk-1" comes first.
  const sdk::MediaDevice first = speakers[0];
  const sdk::MediaDevice other = speakers[1];
  ASSERT_NE(Make(Param()), nullptr);
  // Without a choice the first listed.
  EXPECT_EQ(connection_->getSpeakerDeviceStatus(),
            json({{"micId", "mic-1"}, {"micName", "Mic"}, {"speakerId", first.id},
                  {"speakerName", first.name}, {"speakerMute", false}}));
  // An id has to belong to a device of the right kind: "mic-1" exists but is no speaker, "spk-1"
  // is no camera, and "nope" is not listed at all.
  EXPECT_TRUE(connection_->changeAudioOutputDevice(other.id));
  EXPECT_FALSE(connection_->changeAudioOutputDevice("mic-1"));
  EXPECT_FALSE(connection_->changeAudioInputDevice("nope"));
  EXPECT_FALSE(connection_->changeVideoInputDevice("spk-1", 1280, 720));
  connection_->muteSpeaker(true);
  const json status = connection_->getSpeakerDeviceStatus();
  // The refused calls in between left the chosen speaker in place.
  EXPECT_EQ(status["speakerId"], other.id);
  EXPECT_EQ(status["speakerName"], other.name);
  EXPECT_EQ(status["speakerMute"], true);
  // The meeting's media takes them up when it starts, and follows each
  // later change at once.
  ASSERT_NE(Provider()->CreatePeerConnection(json::array(), nullptr), nullptr);
  std::shared_ptr<fake::Peer> peer = fake::LastPeer();
  EXPECT_EQ(peer->PlayoutDevice(), other.id);
  EXPECT_TRUE(peer->PlayoutMuted());
  connection_->muteSpeaker(false);
  EXPECT_FALSE(peer->PlayoutMuted());
  EXPECT_TRUE(connection_->changeAudioInputDevice("mic-1"));
  EXPECT_EQ(peer->RecordingDevice(), "mic-1");
  EXPECT_TRUE(connection_->changeAudioOutputDevice(first.id));
  EXPECT_EQ(peer->PlayoutDevice(), first.id);
  // Once the chosen one went, the status names the default.
  EXPECT_TRUE(connection_->changeAudioOutputDevice(other.id));
  // Changes a copy of the current options and sets it without a reset, because the peer made above
  // is still checked below.
  fake::Options fewer = fake::GetOptions();
  fewer.devices.speakers = {{first.name, first.id}};
  fewer.devices.defaultSpeaker = {first.name, first.id};
  fake::SetOptions(fewer);
  // The list notices that the chosen speaker is gone only when it is refreshed.
  list->Refresh();
  EXPECT_EQ(connection_->getSpeakerDeviceStatus()["speakerId"], first.id);
  EXPECT_EQ(peer->PlayoutDevice(), "");
  // The choices stay with the process-wide provider, not the connection, so they are cleared for
  // later tests.
  Provider()->SetRecordingDevice("");
  Provider()->SetPlayoutDevice("");
}

// The client configuration's echo cancellation and noise suppression reach
// the audio tracks of the next connection; off when never set.
TEST_F(MediaConnection, EchoCancellationAndNoiseSuppressionFollowTheConfiguration) {
  // An empty optional leaves the setting unset, which must act like off. In the last row noise
  // suppression is on while echo cancellation was never set.
  const struct {
    const char* name;
    std::optional<bool> aec3;
    std::optional<bool> howling;
    bool echo;
    bool noise;
  } kCases[] = {
      {"never set", std::nullopt, std::nullopt, false, false},
      {"both on", true, true, true, true},
      {"echo cancellation only", true, false, true, false},
      {"noise suppression only", std::nullopt, true, false, true},
  };
  QMRTCMediaSettingStore& store = QMRTCMediaSettingStore::sharedInstance();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The store lasts as long as the process. Without this the last case would still find echo
    // cancellation on from the case before it, and fail.
    store.reset();
    if (c.aec3) store.setDefaultsForAudioAec3(*c.aec3);
    if (c.howling) store.setDefaultsForHowlingSuppression(*c.howling);
    // The settings are stored before the connection and its peer are made, since they apply to the
    // audio tracks created next.
    ASSERT_NE(Make(Param()), nullptr);
    ASSERT_NE(Provider()->CreatePeerConnection(json::array(), nullptr), nullptr);
    std::shared_ptr<fake::Peer> peer = fake::LastPeer();
    EXPECT_EQ(peer->EchoCancellation(), c.echo);
    EXPECT_EQ(peer->NoiseSuppression(), c.noise);
    // Both go after each case, so the next one gets a new peer with its own settings instead of
    // the last one's.
    connection_.reset();
    Provider()->TakePeerConnection();
  }
  store.reset();
  // The provider holds the two switches as well, so resetting the store alone would not turn them
  // off for later tests.
  ASSERT_TRUE(Provider()->SetAudioProcessing(false, false));
}

}  // namespace
