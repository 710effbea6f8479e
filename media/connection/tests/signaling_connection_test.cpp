// The media signalling connection over the real transport against the media
// fake with its media protocol, on a ManualClock.
#include "rtcmedia/signaling_connection.h"

#include <glog/logging.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cloudsim/media_protocol.h"
#include "cloudsim/media_signalling.h"
#include "nex/nexclock.h"
#include "nimbotest/eventually.h"
#include "nimbotest/recorder.h"
#include "rtcmedia_ids.h"
#include "runtime/json_text.h"
#include "runtime/rtc_log_service.h"
#include "signalling/signaling_tables.h"
#include "transport_test_util.h"

// A named namespace: the test programs build in unity batches.
namespace signaling_connection_test {

using nlohmann::json;
using QMRTCMediaSdk::QMRTCMediaSignalingConnection;
using QMRTCMediaSdk::QMRTCMediaTransportWebSocket;
using std::chrono::milliseconds;
using Timer = QMRTCMediaSdk::QMRTCMediaSignalingConnection::Timer;

constexpr milliseconds kWait{10000};

struct Event {
  Event(std::string n, json d = json(), bool f = false, std::string s = "", std::string t = "")
      : name(std::move(n)), data(std::move(d)), flag(f), sdp(std::move(s)), type(std::move(t)) {}
  std::string name;
  json data;
  bool flag;
  std::string sdp;
  std::string type;
};

class RecordingCallback final : public QMRTCMediaSdk::QMRTCMediaSignalingConnectionCallback {
 public:
  void OnSignalingConnected(bool ok) override { Add({"connected", json(), ok}); }
  void GetRemoteSdp(const std::string& sdp, const std::string& type, const json& m) override {
    Add({"remoteSdp", m, false, sdp, type});
  }
  void GetRemoteCandidate(const json& m) override { Add({"candidate", m}); }
  void GetStreamChange(const json& m, bool added) override { Add({"streamChange", m, added}); }
  void GetRemoteAnswer(const std::string& sdp, bool isAnswer) override {
    Add({"remoteAnswer", json(), isAnswer, sdp});
  }
  void OnErrorResponse(const json& m) override { Add({"errorResponse", m}); }
  void OnHangup(const json& m, bool fromPeer) override { Add({"hangup", m, fromPeer}); }
  void OnSignalingLost(const json& m) override { Add({"lost", m}); }
  void OnNetGrade(const json& m) override { Add({"netGrade", m}); }
  void OnNetWeak(const json& m) override { Add({"netWeak", m}); }
  void OnCloseVideo(const json& m) override { Add({"closeVideo", m}); }
  void OnOpenVideo(const json& m) override { Add({"openVideo", m}); }
  void OnSignalingStatus(const json& status) override { Add({"status", status}); }
  void OnSignalingOpenState(bool open) override { Add({"openState", json(), open}); }

  void Add(Event e) {
    if (then) then(e);
    events.Add(std::move(e));
  }
  std::vector<Event> Named(const std::string& name) const { return events.Named(name); }
  bool Wait(const std::string& name, size_t n = 1) const { return events.Wait(name, n, 10000); }

  nimbotest::NamedRecorder<Event> events;
  std::function<void(const Event&)> then;  // set before the connection runs
};

class Records : public QMRTCMediaSdk::QMRTCLogService {
 public:
  void Log(int32_t level, int32_t topic, const json& record) override {
    entries.Add({level, topic, record});
  }
  void Trigger(int32_t, int32_t) override {}
  struct Entry {
    int32_t level;
    int32_t topic;
    json record;
  };
  nimbotest::Recorder<Entry> entries;
};

const json kIceServers = json::array({{{"url", "turn:10.0.0.1"}, {"username", "u"},
                                       {"credential", "cred-7"}}});

json MeetingBizInfo() {
  return {{"traceId", "trace-1"},      {"mediaSid", "sid-1"},
          {"bizType", "mcu"},          {"password", "pw-9"},
          {"timestamp_start", 1700000000000LL}};
}

json CmBizInfo() {
  return {{"traceId", "trace-1"},         {"mediaSid", "sid-1"},
          {"is_cm_meeting", true},        {"remoteSessionId", "remote-9"},
          {"pc", 0},                      {"target", "screen-4"},
          {"timestamp_start", 1700000000000LL}, {"iceServers", kIceServers}};
}

json TransportConfig(const std::string& url, bool cm) {
  return {{"shouldRegisterBack", true},
          {"is_cm_meeting", cm},
          {"topic", cm ? "wsmessage" : "ws_meeting"},
          {"signalingServer", url},
          {"regInfo", {{"token", "tok-5"}, {"appointmentId", "a-1"}}},
          {"from", {{"sessionId", "sid-1"}, {"clientType", "sharesender"}}},
          {"to", {{"sessionId", "system"}}}};
}

using rtcmediatest::IsUuid;

// The envelope's text with its two random identifiers as <r> and <m>,
// after checking their form.
std::string Golden(const std::string& text) {
  json env = json::parse(text);
  EXPECT_TRUE(IsUuid(env.at("requestId").get<std::string>())) << text;
  EXPECT_TRUE(IsUuid(env.at("messageId").get<std::string>())) << text;
  EXPECT_NE(env.at("requestId"), env.at("messageId"));
  env["requestId"] = "<r>";
  env["messageId"] = "<m>";
  return qmp::CompactJson(env);
}

class SignalingTest : public rtcmedia_test::TrustedCaTest {
 protected:
  // 2023-11-14T22:13:20.123Z
  SignalingTest() : clock_(5000000000ull, 1700000000123456789LL), scoped_(&clock_) {}

  void SetUp() override {
    TrustedCaTest::SetUp();
    QMRTCMediaSdk::QMRTCLogServiceSingleton::instance()->SetService(&records_);
    // The debug lines too: what is ignored says so there.
    verbose_ = FLAGS_v;
    FLAGS_v = 1;
  }

  void TearDown() override {
    if (sig_) sig_->Disconnect();
    transport_.reset();
    sig_.reset();
    media_.reset();
    fake_.reset();
    QMRTCMediaSdk::QMRTCLogServiceSingleton::instance()->SetService(nullptr);
    FLAGS_v = verbose_;
    // Nothing secret reached a log line or a record.
    for (const std::string& l : log_.lines.Snapshot())
      for (const char* secret : {"pw-9", "cred-7", "tok-5"})
        EXPECT_EQ(std::string::npos, l.find(secret)) << l;
    for (const Records::Entry& e : records_.entries.Snapshot())
      for (const char* secret : {"pw-9", "cred-7", "tok-5"})
        EXPECT_EQ(std::string::npos, e.record.dump().find(secret)) << e.record.dump();
    TrustedCaTest::TearDown();
  }

  // A fake with the media protocol and a signalling connection on a
  // transport to it; not connected yet.
  void Make(const json& bizInfo, int createFlag = 1, const json& bizHeader = json(),
            const std::string& url = "") {
    if (!fake_) {
      fake_ = StartFake();
      media_ = std::make_unique<cloudsim::MediaProtocol>(fake_.get());
    }
    const bool cm = bizInfo.value("is_cm_meeting", false);
    transport_ = std::make_unique<QMRTCMediaTransportWebSocket>(
        TransportConfig(url.empty() ? fake_->Url() : url, cm), nullptr, nullptr);
    sig_ = std::make_unique<QMRTCMediaSignalingConnection>(transport_.get(), createFlag, bizInfo,
                                                           bizHeader, &cb_);
  }

  // Made, connected, "create" answered.
  void Run(const json& bizInfo, const json& bizHeader = json()) {
    Make(bizInfo, 1, bizHeader);
    sig_->Connect();
    ASSERT_TRUE(cb_.Wait("connected"));
    ASSERT_TRUE(cb_.Wait("status"));  // registered, the heartbeat started
  }

  // Moves the clock and waits until both periodic timers have looked at the
  // new time (and so have done what became due), and, unless the fake holds
  // its frames, until a ping that went has its pong.
  void Advance(uint64_t ms) {
    const uint64_t heartbeat = sig_->TimerPasses(Timer::kHeartbeat);
    const uint64_t resend = sig_->TimerPasses(Timer::kResend);
    clock_.AdvanceMs(ms);
    ASSERT_TRUE(nimbotest::Eventually(
        [&] {
          return sig_->TimerPasses(Timer::kHeartbeat) > heartbeat &&
                 sig_->TimerPasses(Timer::kResend) > resend &&
                 (holding_ || !sig_->ping_unanswered());
        },
        10000));
  }

  // Until the n-th reconnect wait is waiting on the clock. The count tells
  // it from the one before, whose call (the attempt that failed) may still
  // be running and so has no call counted yet.
  void WaitForReconnectWait(uint64_t n = 1) {
    ASSERT_TRUE(nimbotest::Eventually(
        [&] {
          return sig_->TimerStarts(Timer::kReconnectWait) == n &&
                 sig_->HasTimer(Timer::kReconnectWait) &&
                 sig_->TimerCalls(Timer::kReconnectWait) == 0 &&
                 sig_->TimerPasses(Timer::kReconnectWait) > 0;
        },
        10000));
  }

  std::vector<json> Sent(const std::string& type, const std::string& info_type = "") const {
    std::vector<json> out;
    for (const cloudsim::MediaExchange& e : media_->Requests(type))
      if (info_type.empty() || e.info_type == info_type) out.push_back(json::parse(e.text));
    return out;
  }

  bool WaitSent(const std::string& type, size_t n, const std::string& info_type = "") const {
    return fake_->WaitFor([&] { return Sent(type, info_type).size() >= n; }, kWait);
  }

  // Until every message the fake pushed so far has been handled: the
  // client handles them in order, and this one is answered last.
  // ("ring" calls nothing back.)
  void Settle() { ResponseTo(media_->SendInfo("ring")); }

  // The client's response to one of the fake's requests.
  json ResponseTo(const std::string& request_id) const {
    EXPECT_TRUE(media_->WaitForResponseTo(request_id, kWait));
    for (const cloudsim::MediaExchange& e : media_->Responses())
      if (e.request_id == request_id) return json::parse(e.text);
    return json();
  }

  nex::ManualClock clock_;
  nex::ScopedClock scoped_;
  int verbose_ = 0;
  bool holding_ = false;  // the fake holds its frames: no pong comes
  Records records_;
  RecordingCallback cb_;
  std::unique_ptr<cloudsim::MediaSignallingServer> fake_;
  std::unique_ptr<cloudsim::MediaProtocol> media_;
  std::unique_ptr<QMRTCMediaTransportWebSocket> transport_;
  std::unique_ptr<QMRTCMediaSignalingConnection> sig_;
};

TEST_F(SignalingTest, ConstructionNeedsATextTraceIdAndMakesAMissingSessionId) {
  json no_trace = MeetingBizInfo();
  no_trace.erase("traceId");
  json number_trace = MeetingBizInfo();
  number_trace["traceId"] = 7;
  for (const json& biz : {no_trace, number_trace, json::array()}) {
    EXPECT_THROW(QMRTCMediaSignalingConnection(nullptr, 1, biz, json(), &cb_), json::type_error);
  }
  json no_sid = MeetingBizInfo();
  no_sid.erase("mediaSid");
  QMRTCMediaSignalingConnection a(nullptr, 1, no_sid, json(), &cb_);
  QMRTCMediaSignalingConnection b(nullptr, 1, no_sid, json(), &cb_);
  EXPECT_TRUE(IsUuid(a.own_session_id()));
  EXPECT_NE(a.own_session_id(), b.own_session_id());
  EXPECT_FALSE(a.conference_mode());
  // Without a transport every send is dropped without a trace.
  a.SendOffer("v=0");
  a.Hangup();
  a.Connect();
  EXPECT_TRUE(a.PendingRequestIds().empty());
  EXPECT_EQ(0u, records_.entries.Count());
}

TEST_F(SignalingTest, TheMessageTablesHoldTheServersTypesInItsOrder) {
  ASSERT_EQ(8u, QMRTCMediaSdk::kMessageTypeCount);
  ASSERT_EQ(13u, QMRTCMediaSdk::kInfoTypeCount);
  EXPECT_EQ(0, QMRTCMediaSdk::MessageTypeIndex("create"));
  EXPECT_EQ(7, QMRTCMediaSdk::MessageTypeIndex("modify"));
  EXPECT_EQ(-1, QMRTCMediaSdk::MessageTypeIndex("Create"));
  EXPECT_EQ(-1, QMRTCMediaSdk::MessageTypeIndex("register"));
  EXPECT_EQ(4, QMRTCMediaSdk::InfoTypeIndex("newStream"));
  EXPECT_EQ(12, QMRTCMediaSdk::InfoTypeIndex("keepalive"));
  EXPECT_EQ(-1, QMRTCMediaSdk::InfoTypeIndex(""));
  // The fake knows the same info types in the same order.
  const auto examples = cloudsim::MediaProtocol::ExampleInfoBodies();
  ASSERT_EQ(QMRTCMediaSdk::kInfoTypeCount, examples.size());
  for (size_t i = 0; i < examples.size(); ++i)
    EXPECT_EQ(QMRTCMediaSdk::kInfoTypes[i].type, examples[i].first);
}

TEST_F(SignalingTest, EnvelopesOutsideConferenceModeGoToSystemFromTheMediaSdk) {
  Run(MeetingBizInfo());
  ASSERT_TRUE(WaitSent("create", 1));
  EXPECT_EQ(
      R"({"body":{"bizType":"mcu","mediaSid":"sid-1","password":"pw-9","sid":"sid-1",)"
      R"("timestamp_start":1700000000000,"traceId":"trace-1","version":1},"bornTime":1700000000,)"
      R"("encryptedBody":0,"from":{"clientType":"mediaSDK","sessionId":"sid-1","version":"1.0.0"},)"
      R"("messageId":"<m>","messageType":"create","requestId":"<r>","to":{"sessionId":"system"},)"
      R"("topic":"media","traceId":"trace-1","version":"1.0"})",
      Golden(media_->Requests("create")[0].text));
  sig_->SendOffer("v=0 offer");
  sig_->SendInfo("candidate", {{"candidate", "end-of-candidates"}});
  sig_->Subscribe("", "s-1");
  ASSERT_TRUE(WaitSent("subscribe", 1));
  ASSERT_TRUE(WaitSent("info", 1, "candidate"));
  EXPECT_EQ(
      R"({"body":{"jsep":{"sdp":"v=0 offer","type":"offer"},"sid":"sid-1","version":1},)"
      R"("bornTime":1700000000,"encryptedBody":0,"from":{"clientType":"mediaSDK",)"
      R"("sessionId":"sid-1","version":"1.0.0"},"messageId":"<m>","messageType":"invite",)"
      R"("requestId":"<r>","to":{"sessionId":"system"},"topic":"media","traceId":"trace-1",)"
      R"("version":"1.0"})",
      Golden(media_->Requests("invite").at(0).text));
  // The end of candidates leaves outside conference mode.
  EXPECT_EQ("end-of-candidates", Sent("info", "candidate")[0]["body"]["candidate"]);
  // An empty SDP subscribes with an empty body.
  EXPECT_EQ((json{{"sid", "sid-1"}, {"version", 1}}), Sent("subscribe")[0]["body"]);
  EXPECT_TRUE(log_.Has("send message to vorlen, message_type:create, message:{\"body\":"
                       "{\"bizType\":\"mcu\",\"mediaSid\":\"sid-1\",\"password\":\"***\""));
  EXPECT_TRUE(log_.Has("first connect, send create message"));
}

TEST_F(SignalingTest, EnvelopesInConferenceModeAddressTheRemoteSessionForFourTypes) {
  Run(CmBizInfo(), json{{"h", 1}});
  ASSERT_TRUE(WaitSent("create", 1));
  EXPECT_EQ(
      R"({"bizHeader":{"h":1},"body":{"bizType":"projector","iceServers":[{"credential":"cred-7",)"
      R"("url":"turn:10.0.0.1","username":"u"}],"is_cm_meeting":true,"mediaSid":"sid-1",)"
      R"("nativeProjector":true,"pc":0,"pcProjectorProcessTimeMs":123,)"
      R"("remoteSessionId":"remote-9","sid":"sid-1","target":"screen-4",)"
      R"("timestamp_start":1700000000000,"traceId":"trace-1","version":1},)"
      R"("bornTime":1700000000,"encryptedBody":0,"from":{"clientType":"sharesender",)"
      R"("sessionId":"sid-1","version":"1.0.0"},"messageId":"<m>","messageType":"create",)"
      R"("requestId":"<r>","to":{"sessionId":"remote-9"},"topic":"media","traceId":"trace-1",)"
      R"("version":"1.0"})",
      Golden(media_->Requests("create")[0].text));
  // The rest of an envelope is as above; the table gives what differs.
  struct Row {
    const char* type;
    std::function<void(QMRTCMediaSignalingConnection&)> send;
    const char* body;  // without "bizType", "pc", "sid", "target", "version"
    const char* to;
  };
  const Row rows[] = {
      {"invite", [](auto& s) { s.SendOffer("o1"); }, R"({"jsep":{"sdp":"o1","type":"offer"}})",
       "remote-9"},
      {"answer", [](auto& s) { s.SendAnswer("a1"); }, R"({"jsep":{"sdp":"a1","type":"answer"}})",
       "system"},
      {"info", [](auto& s) { s.SendInfo("netGrade", {{"grade", 2}, {"type", "x"}}); },
       R"({"grade":2,"type":"netGrade"})", "remote-9"},
      {"modify", [](auto& s) { s.SendModify("o2", {{"audio", true}}); },
       R"({"audio":true,"jsep":{"sdp":"o2","type":"offer"}})", "system"},
      {"subscribe", [](auto& s) { s.Subscribe("o3", "st-1"); },
       R"({"jsep":{"sdp":"o3","type":"offer"},"streams":["st-1"]})", "system"},
      {"unsubscribe", [](auto& s) { s.Unsubscribe("o4", "st-1"); },
       R"({"jsep":{"sdp":"o4","type":"offer"},"streams":["st-1"]})", "system"},
      {"hangup", [](auto& s) { s.Hangup(); }, R"({"cause":"NORMAL_CLEARING","causeCode":16})",
       "remote-9"},
  };
  // Never sent in conference mode.
  sig_->SendInfo("candidate", {{"candidate", "end-of-candidates"}});
  for (const Row& row : rows) row.send(*sig_);
  ASSERT_TRUE(WaitSent("hangup", 1));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    const std::vector<json> sent = Sent(row.type);
    ASSERT_EQ(1u, sent.size());
    json body = sent[0]["body"];
    EXPECT_EQ("projector", body["bizType"]);
    EXPECT_EQ(0, body["pc"]);
    EXPECT_EQ("screen-4", body["target"]);
    EXPECT_EQ("sid-1", body["sid"]);
    EXPECT_EQ(1, body["version"]);
    for (const char* added : {"bizType", "pc", "sid", "target", "version"}) body.erase(added);
    EXPECT_EQ(json::parse(row.body), body);
    EXPECT_EQ(row.to, sent[0]["to"]["sessionId"]);
    EXPECT_EQ("sharesender", sent[0]["from"]["clientType"]);
    EXPECT_EQ((json{{"h", 1}}), sent[0]["bizHeader"]);
  }
  EXPECT_TRUE(Sent("info", "candidate").empty());
  // It is logged, though, as it was about to leave.
  EXPECT_TRUE(log_.Has("\"candidate\":\"end-of-candidates\""));
  // One record per message sent, masked, in the conference mode.
  const auto entries = records_.entries.Snapshot();
  ASSERT_EQ(8u, entries.size());
  for (const Records::Entry& e : entries) {
    EXPECT_EQ(3, e.level);
    EXPECT_EQ(2, e.topic);
    EXPECT_EQ("sendMessageForProjector", e.record["value"]);
    EXPECT_EQ("native_cm", e.record["projectMode"]);
  }
  EXPECT_NE(std::string::npos,
            entries[0].record["content"].get<std::string>().find("\"credential\":\"***\""));
}

// A request of each type, left unanswered by the fake so that the test
// answers it: its requestId.
struct Asked {
  const char* type;
  std::function<void(QMRTCMediaSignalingConnection&)> send;
};

const Asked kAsked[] = {
    {"invite", [](QMRTCMediaSignalingConnection& s) { s.SendOffer("v=0 o"); }},
    {"answer", [](QMRTCMediaSignalingConnection& s) { s.SendAnswer("v=0 o"); }},
    {"hangup", [](QMRTCMediaSignalingConnection& s) { s.Hangup(); }},
    {"subscribe", [](QMRTCMediaSignalingConnection& s) { s.Subscribe("v=0 o", "st-1"); }},
    {"unsubscribe", [](QMRTCMediaSignalingConnection& s) { s.Unsubscribe("v=0 o", "st-1"); }},
    {"info", [](QMRTCMediaSignalingConnection& s) { s.SendInfo("ring", json::object()); }},
    {"modify", [](QMRTCMediaSignalingConnection& s) { s.SendModify("v=0 o", json()); }},
};

TEST_F(SignalingTest, ResponsesActByTheirMessageTypeOnceForAPendingRequest) {
  // "create" stays unanswered too: the test answers it.
  fake_ = StartFake();
  media_ = std::make_unique<cloudsim::MediaProtocol>(fake_.get());
  media_->ScriptReplies("create", {{cloudsim::MediaReplyStep::kDrop, 0}});
  Make(MeetingBizInfo());
  sig_->Connect();
  ASSERT_TRUE(cb_.Wait("status"));
  ASSERT_TRUE(WaitSent("create", 1));
  std::map<std::string, std::string> pending = {{"create", Sent("create")[0]["requestId"]}};
  for (const Asked& a : kAsked) {
    media_->ScriptReplies(a.type, {{cloudsim::MediaReplyStep::kDrop, 0}});
    a.send(*sig_);
    ASSERT_TRUE(WaitSent(a.type, 1)) << a.type;
    pending[a.type] = Sent(a.type).back()["requestId"];
  }
  // One more info: answered as a type the table does not know.
  media_->ScriptReplies("info", {{cloudsim::MediaReplyStep::kDrop, 0}});
  sig_->SendInfo("ring", json::object());
  ASSERT_TRUE(WaitSent("info", 2));
  pending["register"] = Sent("info").back()["requestId"];
  EXPECT_EQ(QMRTCMediaSdk::kMessageTypeCount + 1, sig_->PendingRequestIds().size());
  struct Row {
    const char* type;
    const char* expect;  // the callback, "" for none
    bool flag;
  };
  // Hand-written: what a 200 with an SDP does for each type.
  const Row rows[] = {
      {"create", "connected", true},     {"invite", "remoteSdp", false},
      {"answer", "remoteAnswer", true},  {"hangup", "hangup", false},
      {"subscribe", "remoteSdp", false}, {"unsubscribe", "remoteSdp", false},
      {"info", "", false},               {"modify", "remoteSdp", false},
      {"register", "", false},
  };
  ASSERT_EQ(QMRTCMediaSdk::kMessageTypeCount + 1, std::size(rows));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    cb_.events.Clear();
    const json response = {{"topic", "media"}, {"response", true}, {"responseCode", 200},
                           {"messageType", row.type}, {"requestId", pending.at(row.type)},
                           {"body", {{"jsep", {{"type", "answer"}, {"sdp", "v=0 a"}}},
                                     {"streams", {"st-1"}}}}};
    fake_->PushText(response.dump());
    Settle();
    if (*row.expect == '\0') {
      EXPECT_EQ(0u, cb_.events.Snapshot().size());
    } else {
      ASSERT_EQ(1u, cb_.events.Snapshot().size());
      const Event e = cb_.events.Snapshot()[0];
      EXPECT_EQ(row.expect, e.name);
      EXPECT_EQ(row.flag, e.flag);
      if (e.name == "remoteSdp") {
        EXPECT_EQ("v=0 a", e.sdp);
        EXPECT_EQ("answer", e.type);
        EXPECT_EQ(response, e.data);
      }
      if (e.name == "remoteAnswer") {
        EXPECT_EQ("v=0 a", e.sdp);
      }
    }
    // The same response once more and a hundred times more, and one to a
    // request never made, change nothing.
    cb_.events.Clear();
    for (int i = 0; i < 101; ++i) fake_->PushText(response.dump());
    json unasked = response;
    unasked["requestId"] = "never-asked";
    fake_->PushText(unasked.dump());
    Settle();
    EXPECT_EQ(0u, cb_.events.Snapshot().size());
  }
  EXPECT_TRUE(sig_->PendingRequestIds().empty());
  EXPECT_EQ(1u, Sent("create").size());
  EXPECT_EQ(std::size(rows) * 102, rtcmedia_test::Count(log_.lines, "vorlen response for no pending request, ignored:"));
  EXPECT_TRUE(log_.Has("subscribe stream,stream id:[\"st-1\"]"));
  EXPECT_TRUE(log_.Has("unsubscribe stream,stream id:[\"st-1\"]"));
  EXPECT_TRUE(log_.Has("connect to vorlen success by response message"));
  // Without an SDP the description callbacks stay quiet; any code but the
  // number 200 is an error response.
  cb_.events.Clear();
  media_->ScriptReplies("invite", std::vector<cloudsim::MediaReplyStep>(
                                      4, {cloudsim::MediaReplyStep::kDrop, 0}));
  for (int i = 0; i < 4; ++i) sig_->SendOffer("v=0 o");
  ASSERT_TRUE(WaitSent("invite", 5));
  size_t asked = 1;
  for (const json& code : {json(200), json("200"), json(404), json(200.5)}) {
    fake_->PushText(json({{"topic", "media"}, {"response", true}, {"responseCode", code},
                          {"messageType", "invite"}, {"requestId", Sent("invite")[asked++]["requestId"]},
                          {"body", json::object()}})
                        .dump());
  }
  // In order: the three error responses come after the first one's handling.
  ASSERT_TRUE(cb_.Wait("errorResponse", 3));
  EXPECT_TRUE(cb_.Named("remoteSdp").empty());
  EXPECT_EQ("200", cb_.Named("errorResponse")[0].data["responseCode"]);
}

TEST_F(SignalingTest, CreateIsAnsweredByTheMeetingCheckAndOnlyA200Connects) {
  fake_ = StartFake();
  media_ = std::make_unique<cloudsim::MediaProtocol>(fake_.get());
  media_->SetMeeting({"", "other-password", "", 431});
  Make(MeetingBizInfo());
  sig_->Connect();
  ASSERT_TRUE(cb_.Wait("errorResponse"));
  EXPECT_EQ(431, cb_.Named("errorResponse")[0].data["responseCode"]);
  EXPECT_TRUE(cb_.Named("connected").empty());
  // The pending entry went with the response.
  EXPECT_TRUE(sig_->PendingRequestIds().empty());
  // The right password and the register frame's token pass.
  cb_.events.Clear();
  sig_->Disconnect();
  media_->SetMeeting({"", "pw-9", "tok-5", 432});
  Make(MeetingBizInfo());
  sig_->Connect();
  ASSERT_TRUE(cb_.Wait("connected"));
  EXPECT_TRUE(cb_.Named("errorResponse").empty());
  EXPECT_TRUE(cb_.Named("connected")[0].flag);
}

TEST_F(SignalingTest, WithoutCreateTheFirstRegistrationConnectsAtOnce) {
  Make(MeetingBizInfo(), 0);
  sig_->Connect();
  ASSERT_TRUE(cb_.Wait("status"));
  ASSERT_EQ(1u, cb_.Named("connected").size());
  EXPECT_TRUE(log_.Has("connect success. then create stream"));
  // With a register reply the transport reports the opening twice.
  EXPECT_EQ((std::vector<std::string>{"openState", "openState", "connected", "status"}), [&] {
    std::vector<std::string> names;
    for (const Event& e : cb_.events.Snapshot()) names.push_back(e.name);
    return names;
  }());
  EXPECT_EQ((json{{"desc", "VorlenWsRegisteredSuccess"}}), cb_.Named("status")[0].data);
  EXPECT_TRUE(sig_->started_once());
  EXPECT_TRUE(sig_->heartbeat_running());
  EXPECT_TRUE(media_->Requests("create").empty());
}

TEST_F(SignalingTest, ConnectOnARegisteredTransportStartsAtOnceWithTheHeartbeat) {
  fake_ = StartFake();
  media_ = std::make_unique<cloudsim::MediaProtocol>(fake_.get());
  transport_ = std::make_unique<QMRTCMediaTransportWebSocket>(TransportConfig(fake_->Url(), false),
                                                              nullptr, nullptr);
  transport_->Connect();
  ASSERT_TRUE(nimbotest::Eventually([&] { return transport_->state() == 3; }, 10000));
  sig_ = std::make_unique<QMRTCMediaSignalingConnection>(transport_.get(), 1, MeetingBizInfo(),
                                                         json(), &cb_);
  sig_->Connect();
  ASSERT_TRUE(cb_.Wait("connected"));
  EXPECT_TRUE(sig_->started_once());
  EXPECT_TRUE(sig_->heartbeat_running());
  Advance(30000);
  ASSERT_TRUE(WaitSent("info", 1, "keepalive"));
  // A second Connect starts nothing again.
  sig_->Connect();
  EXPECT_EQ(1u, Sent("create").size());
}

TEST_F(SignalingTest, EveryServerRequestIsAnsweredWithItselfAsBody) {
  Run(CmBizInfo());
  struct Row {
    std::function<std::string()> send;
    const char* expect;  // the callback, "" for none
    bool flag;
  };
  const Row rows[] = {
      {[&] { return media_->SendInvite(); }, "remoteSdp", false},
      {[&] { return media_->SendAnswer("v=0 far", "answer"); }, "remoteAnswer", true},
      {[&] { return media_->SendAnswer("v=0 far", "pranswer"); }, "remoteAnswer", false},
      {[&] { return media_->SendHangup(16); }, "hangup", true},
      {[&] { return media_->SendRequest("subscribe", "{}"); }, "", false},
      {[&] { return media_->SendRequest("dance", R"({"x":1})"); }, "", false},
  };
  for (const Row& row : rows) {
    cb_.events.Clear();
    const std::string id = row.send();
    SCOPED_TRACE(id);
    const json response = ResponseTo(id);
    json request;
    for (const cloudsim::MediaExchange& e : media_->Exchanges())
      if (!e.from_client && e.request_id == id) request = json::parse(e.text);
    EXPECT_EQ(request["messageType"], response["messageType"]);
    EXPECT_EQ(id, response["requestId"]);
    EXPECT_TRUE(IsUuid(response["messageId"].get<std::string>()));
    EXPECT_EQ(true, response["response"]);
    EXPECT_EQ(200, response["responseCode"]);
    EXPECT_EQ("", response["responseMsg"]);
    // The request with the body additions written over it.
    json body = request;
    body["sid"] = "sid-1";
    body["version"] = 1;
    body["bizType"] = "projector";
    body["pc"] = 0;
    body["target"] = "screen-4";
    EXPECT_EQ(body, response["body"]);
    const std::string type = request["messageType"];
    const bool remote = type == "invite" || type == "hangup";
    EXPECT_EQ(remote ? "remote-9" : "system", response["to"]["sessionId"]);
    if (*row.expect == '\0') {
      EXPECT_EQ(0u, cb_.events.Snapshot().size());
    } else {
      ASSERT_EQ(1u, cb_.events.Snapshot().size());
      EXPECT_EQ(row.expect, cb_.events.Snapshot()[0].name);
      EXPECT_EQ(row.flag, cb_.events.Snapshot()[0].flag);
    }
  }
  // Responses are never remembered.
  EXPECT_TRUE(sig_->PendingRequestIds().empty());
}

TEST_F(SignalingTest, InfoRequestsActByTheirInfoType) {
  Run(MeetingBizInfo());
  // Hand-written: the callback of each info type, "" for none.
  const std::pair<const char*, const char*> expected[] = {
      {"candidate", "candidate"},       {"iceReady", ""},         {"ring", ""},
      {"networkStatus", ""},            {"newStream", "streamChange"},
      {"removeStream", "streamChange"}, {"dtmf", ""},             {"netGrade", "netGrade"},
      {"netWeak", "netWeak"},           {"closeVideo", "closeVideo"},
      {"openVideo", "openVideo"},       {"attach", ""},           {"keepalive", ""},
  };
  const auto examples = cloudsim::MediaProtocol::ExampleInfoBodies();
  ASSERT_EQ(std::size(expected), examples.size());
  for (size_t i = 0; i < examples.size(); ++i) {
    SCOPED_TRACE(examples[i].first);
    cb_.events.Clear();
    const std::string id = media_->SendInfo(examples[i].first, examples[i].second);
    ResponseTo(id);
    const char* name = expected[i].second;
    if (*name == '\0') {
      EXPECT_EQ(0u, cb_.events.Snapshot().size());
      continue;
    }
    ASSERT_EQ(1u, cb_.events.Snapshot().size());
    const Event e = cb_.events.Snapshot()[0];
    EXPECT_EQ(name, e.name);
    EXPECT_EQ(examples[i].first, e.data["body"]["type"]);
    EXPECT_EQ(id, e.data["requestId"]);
    if (e.name == "streamChange") {
      EXPECT_EQ(examples[i].first == std::string("newStream"), e.flag);
    }
  }
  EXPECT_TRUE(log_.Has("ice ready"));
}

TEST_F(SignalingTest, AnUnansweredRequestGoesAgainEveryFiveSecondsUntilItsSixthSend) {
  Run(MeetingBizInfo());
  media_->ScriptReplies("invite", std::vector<cloudsim::MediaReplyStep>(
                                      6, {cloudsim::MediaReplyStep::kDrop, 0}));
  sig_->SendOffer("v=0 lonely");
  ASSERT_TRUE(WaitSent("invite", 1));
  const json first = Sent("invite")[0];
  ASSERT_EQ(1u, sig_->PendingRequestIds().size());
  EXPECT_EQ(first["requestId"], sig_->PendingRequestIds()[0]);
  const size_t records = records_.entries.Count();
  // The resend timer ticks every second: at 4 s the request is not due.
  Advance(4000);
  EXPECT_EQ(1u, Sent("invite").size());
  for (int send = 2; send <= 6; ++send) {
    SCOPED_TRACE(send);
    Advance(send == 2 ? 1000 : 5000);
    ASSERT_TRUE(WaitSent("invite", send));
    const json again = Sent("invite")[send - 1];
    EXPECT_EQ(first["requestId"], again["requestId"]);
    EXPECT_EQ(first["messageId"], again["messageId"]);
    EXPECT_EQ(first["bornTime"].get<int64_t>() + 5 * (send - 1), again["bornTime"]);
    json same = again;
    same["bornTime"] = first["bornTime"];
    EXPECT_EQ(first, same);
    EXPECT_EQ(records + send - 1, records_.entries.Count());
  }
  EXPECT_EQ(5u, rtcmedia_test::Count(log_.lines, "resend message:"));
  EXPECT_TRUE(cb_.Named("errorResponse").empty());
  // Five seconds after the sixth send it is given up.
  Advance(5000);
  ASSERT_TRUE(cb_.Wait("errorResponse"));
  EXPECT_EQ((json{{"messageType", "invite"}, {"requestId", first["requestId"]}, {"response", true},
                  {"responseCode", 408}, {"topic", "media"}}),
            cb_.Named("errorResponse")[0].data);
  EXPECT_TRUE(sig_->PendingRequestIds().empty());
  Advance(5000);
  EXPECT_EQ(6u, Sent("invite").size());
}

TEST_F(SignalingTest, AResponseRemovesItsRequestOnceAndASecondOneChangesNothing) {
  Run(MeetingBizInfo());
  media_->ScriptReplies("modify", {{cloudsim::MediaReplyStep::kDrop, 0},
                                   {cloudsim::MediaReplyStep::kTwice, 200}});
  sig_->SendModify("v=0 again", json());
  ASSERT_TRUE(WaitSent("modify", 1));
  Advance(5000);
  ASSERT_TRUE(WaitSent("modify", 2));
  ASSERT_TRUE(cb_.Wait("remoteSdp", 1));
  Settle();
  EXPECT_EQ(1u, cb_.Named("remoteSdp").size());
  EXPECT_TRUE(sig_->PendingRequestIds().empty());
  Advance(5000);
  EXPECT_EQ(2u, Sent("modify").size());
  EXPECT_EQ("answer", cb_.Named("remoteSdp")[0].type);
  // Answered first after its resend went, a request still acts once: the
  // answer to the first send finds it, the one to the resend nothing.
  media_->ScriptReplies("invite", {{cloudsim::MediaReplyStep::kDrop, 0},
                                   {cloudsim::MediaReplyStep::kDrop, 0}});
  sig_->SendOffer("v=0 slow");
  ASSERT_TRUE(WaitSent("invite", 1));
  Advance(5000);
  ASSERT_TRUE(WaitSent("invite", 2));
  const json late = {{"topic", "media"}, {"response", true}, {"responseCode", 200},
                     {"messageType", "invite"}, {"requestId", Sent("invite")[0]["requestId"]},
                     {"body", {{"jsep", {{"type", "answer"}, {"sdp", "v=0 late"}}}}}};
  fake_->PushText(late.dump());
  fake_->PushText(late.dump());
  Settle();
  EXPECT_EQ(2u, cb_.Named("remoteSdp").size());
  EXPECT_TRUE(sig_->PendingRequestIds().empty());
  Advance(5000);
  EXPECT_EQ(2u, Sent("invite").size());
}

TEST_F(SignalingTest, AKeepaliveGoesEveryThirtySecondsAndIsNeverPending) {
  Run(MeetingBizInfo());
  Advance(29999);
  EXPECT_TRUE(Sent("info", "keepalive").empty());
  Advance(1);
  ASSERT_TRUE(WaitSent("info", 1, "keepalive"));
  EXPECT_EQ((json{{"sid", "sid-1"}, {"type", "keepalive"}, {"version", 1}}),
            Sent("info", "keepalive")[0]["body"]);
  EXPECT_TRUE(sig_->PendingRequestIds().empty());
  Advance(30000);
  ASSERT_TRUE(WaitSent("info", 2, "keepalive"));
  // Their answers are known ones: nothing said about them.
  Settle();
  EXPECT_EQ(0u, rtcmedia_test::Count(log_.lines, "no pending request"));
  EXPECT_EQ(0u, log_.errors.Count());
  // Stopped, the heartbeat sends nothing more, and nothing is resent.
  sig_->StopHeartbeat();
  media_->ScriptReplies("info", {{cloudsim::MediaReplyStep::kDrop, 0}});
  sig_->SendInfo("ring", json::object());
  ASSERT_TRUE(WaitSent("info", 1, "ring"));
  const uint64_t resend = sig_->TimerPasses(Timer::kResend);
  clock_.AdvanceMs(30000);
  ASSERT_TRUE(nimbotest::Eventually([&] { return sig_->TimerPasses(Timer::kResend) > resend; }));
  EXPECT_EQ(2u, Sent("info", "keepalive").size());
  EXPECT_EQ(1u, Sent("info", "ring").size());
}

TEST_F(SignalingTest, AReconnectAttachesWithoutCreateOrRestartingTheTimers) {
  Run(MeetingBizInfo());
  Advance(20000);
  fake_->DropLinks(true);
  // State 1 connects again at once, without the clock.
  ASSERT_TRUE(WaitSent("info", 1, "attach"));
  EXPECT_EQ(1u, Sent("create").size());
  EXPECT_EQ(2u, fake_->Upgrades());
  ASSERT_TRUE(cb_.Wait("openState", 4));
  ASSERT_TRUE(cb_.Wait("status", 2));
  EXPECT_TRUE(rtcmedia_test::Wait(log_.lines, "ws connect state is close, reconnect or not."));
  EXPECT_EQ(1u, cb_.Named("connected").size());
  // The heartbeat keeps its rhythm: the keepalive is due 30 s after the start.
  Advance(10000);
  ASSERT_TRUE(WaitSent("info", 1, "keepalive"));
}

TEST_F(SignalingTest, AFailedConnectionRetriesAfterHalfASecondAndGivesUpAfterFive) {
  Run(MeetingBizInfo());
  fake_->RefuseUpgrades(SIZE_MAX);
  fake_->DropLinks(true);
  // State 1 connects again at once; its failure (5) waits on a timer.
  ASSERT_TRUE(fake_->WaitFor([&] { return fake_->Upgrades() == 2; }, kWait));
  WaitForReconnectWait();
  const uint64_t passes = sig_->TimerPasses(Timer::kReconnectWait);
  clock_.AdvanceMs(499);
  ASSERT_TRUE(nimbotest::Eventually(
      [&] { return sig_->TimerPasses(Timer::kReconnectWait) > passes; }, 10000));
  EXPECT_EQ(2u, fake_->Upgrades());
  EXPECT_EQ(1u, cb_.Named("status").size());
  clock_.AdvanceMs(1);
  ASSERT_TRUE(fake_->WaitFor([&] { return fake_->Upgrades() == 3; }, kWait));
  ASSERT_TRUE(cb_.Wait("status", 2));
  EXPECT_EQ((json{{"errCode", "307"}, {"errMsg", "Vorlen Ws Closed"}}), cb_.Named("status")[1].data);
  EXPECT_TRUE(sig_->HasTimer(Timer::kGiveUp));
  // Five seconds later, the link still down: given up; the wait that runs
  // meanwhile sends no second 307.
  WaitForReconnectWait(2);
  clock_.AdvanceMs(5000);
  ASSERT_TRUE(cb_.Wait("openState", 3));
  EXPECT_FALSE(cb_.Named("openState")[2].flag);
  ASSERT_TRUE(fake_->WaitFor([&] { return fake_->Upgrades() == 4; }, kWait));
  // The link comes back: open, registered, attached; the give-up went.
  fake_->RefuseUpgrades(0);
  WaitForReconnectWait(3);
  EXPECT_EQ(2u, cb_.Named("status").size());
  // The third wait: 2 s and up to a quarter more.
  clock_.AdvanceMs(2500);
  ASSERT_TRUE(WaitSent("info", 1, "attach"));
  ASSERT_TRUE(cb_.Wait("openState", 4));
  EXPECT_TRUE(cb_.Named("openState")[3].flag);
  EXPECT_FALSE(sig_->HasTimer(Timer::kGiveUp));
  EXPECT_EQ(1u, Sent("create").size());
}

// A server that takes the link and closes it at once, again and again: the
// first loss reconnects at once, then every attempt waits twice as long as
// the one before (and up to a quarter more), up to the cap.
TEST_F(SignalingTest, ALinkThatKeepsClosingBacksOffExponentiallyUpToTheCap) {
  Run(MeetingBizInfo());
  fake_->ScriptRegisters(std::vector<cloudsim::MediaRegisterStep>(
      12, cloudsim::MediaRegisterStep{cloudsim::MediaRegisterStep::kClose}));
  fake_->DropLinks(true);
  ASSERT_TRUE(fake_->WaitFor([&] { return fake_->Upgrades() == 2; }, kWait));
  size_t upgrades = 2;
  uint64_t waits = 0;
  for (int least : {500, 1000, 2000, 4000, 8000, 15000, 15000}) {
    // The wait after the last attempt, not the one that made it.
    ++waits;
    WaitForReconnectWait(waits);
    EXPECT_EQ(upgrades, fake_->Upgrades());
    const uint64_t passes = sig_->TimerPasses(Timer::kReconnectWait);
    clock_.AdvanceMs(least - 1);
    ASSERT_TRUE(nimbotest::Eventually(
        [&] { return sig_->TimerPasses(Timer::kReconnectWait) > passes; }, 10000));
    EXPECT_EQ(upgrades, fake_->Upgrades()) << "before " << least << " ms";
    clock_.AdvanceMs(least / 4 + 1);
    ++upgrades;
    ASSERT_TRUE(fake_->WaitFor([&] { return fake_->Upgrades() == upgrades; }, kWait))
        << "after " << least << " ms and a quarter";
  }
}

// A server that stops answering without closing the link: its silence
// after a ping is a lost link (status 307, then closed after the give-up);
// the link is left and the next one, made after the back-off's wait, opens
// it again once the server is back. A server that answers its pings but no
// keepalive is there, a whole ten-minute meeting long.
TEST_F(SignalingTest, AServerSilentAfterAPingIsLeftAndReachedAgainOnANewLink) {
  Run(MeetingBizInfo());
  const size_t opened = cb_.Named("openState").size();
  media_->ScriptReplies("info", std::vector<cloudsim::MediaReplyStep>(
                                    30, cloudsim::MediaReplyStep{cloudsim::MediaReplyStep::kDrop, 0}));
  for (int s = 0; s < 600; s += 5) ASSERT_NO_FATAL_FAILURE(Advance(5000));
  ASSERT_TRUE(WaitSent("info", 20, "keepalive"));
  EXPECT_EQ(60u, sig_->pings());
  EXPECT_EQ(1u, cb_.Named("status").size());
  EXPECT_EQ(opened, cb_.Named("openState").size());
  EXPECT_EQ(1u, fake_->Upgrades());

  holding_ = true;
  fake_->HoldFrames(true);
  const uint64_t pings = sig_->pings();
  while (sig_->pings() == pings) ASSERT_NO_FATAL_FAILURE(Advance(1000));
  Advance(4000);
  EXPECT_EQ(1u, cb_.Named("status").size());
  Advance(1000);
  ASSERT_TRUE(cb_.Wait("status", 2));
  EXPECT_EQ((json{{"errCode", "307"}, {"errMsg", "Vorlen Ws Closed"}}), cb_.Named("status")[1].data);
  ASSERT_TRUE(nimbotest::Eventually([&] { return sig_->HasTimer(Timer::kGiveUp); }, 10000));
  // Left: the next link waits the back-off's first half second.
  WaitForReconnectWait();
  EXPECT_EQ(1u, fake_->Upgrades());
  EXPECT_EQ(opened, cb_.Named("openState").size());
  clock_.AdvanceMs(500);
  ASSERT_TRUE(fake_->WaitFor([&] { return fake_->Upgrades() == 2; }, kWait));
  clock_.AdvanceMs(4500);
  ASSERT_TRUE(cb_.Wait("openState", opened + 1));
  EXPECT_FALSE(cb_.Named("openState")[opened].flag);
  // Back, the server takes the new link: it opens and attaches.
  fake_->HoldFrames(false);
  holding_ = false;
  ASSERT_TRUE(nimbotest::Eventually(
      [&] {
        // A first attempt may have timed out meanwhile; the next one waits on the clock.
        clock_.AdvanceMs(100);
        return !Sent("info", "attach").empty();
      },
      30000));
  ASSERT_TRUE(cb_.Wait("openState", opened + 2));
  EXPECT_TRUE(cb_.Named("openState").back().flag);
  EXPECT_EQ(1u, Sent("create").size());
  // Answered pings from then on change nothing.
  const size_t links = fake_->Upgrades();
  const size_t statuses = cb_.Named("status").size();
  Advance(30000);
  Advance(6000);
  EXPECT_EQ(links, fake_->Upgrades());
  EXPECT_EQ(statuses, cb_.Named("status").size());
}

// Pongs withheld for two minutes: each link is left once its ping goes
// unanswered, the next made after the back-off's wait (never at once), and
// "create" is never sent again. Answered again, the link stays.
TEST_F(SignalingTest, PongsWithheldForTwoMinutesLeaveEachLinkAndTheLastOneStays) {
  Run(MeetingBizInfo());
  holding_ = true;
  fake_->WithholdPongs(true);
  // The first ping goes 10 s after the registration, its pong is missed 5 s later.
  for (int ms = 0; ms < 14000; ms += 1000) ASSERT_NO_FATAL_FAILURE(Advance(1000));
  EXPECT_EQ(1u, fake_->Upgrades());
  EXPECT_EQ(1u, cb_.Named("status").size());
  Advance(1000);
  ASSERT_TRUE(cb_.Wait("status", 2));
  // Each link: left after its missed pong, the next after half a second.
  size_t links = 1;
  for (uint64_t elapsed = 15000; elapsed < 120000; elapsed += 15500) {
    ASSERT_NO_FATAL_FAILURE(WaitForReconnectWait(links));
    EXPECT_EQ(links, fake_->Upgrades());
    clock_.AdvanceMs(500);
    ASSERT_TRUE(WaitSent("info", links, "attach"));
    // Answered before the clock moves on, or it would be sent again.
    ASSERT_TRUE(nimbotest::Eventually([&] { return sig_->PendingRequestIds().empty(); }, 10000));
    EXPECT_EQ(++links, fake_->Upgrades());
    for (int ms = 0; ms < 15000; ms += 1000) ASSERT_NO_FATAL_FAILURE(Advance(1000));
  }
  EXPECT_EQ(1u, Sent("create").size());
  EXPECT_EQ(1u, cb_.Named("connected").size());

  // Answered again: the next link stays.
  fake_->WithholdPongs(false);
  ASSERT_NO_FATAL_FAILURE(WaitForReconnectWait(links));
  clock_.AdvanceMs(500);
  ASSERT_TRUE(WaitSent("info", links, "attach"));
  holding_ = false;
  for (int ms = 0; ms < 60000; ms += 1000) ASSERT_NO_FATAL_FAILURE(Advance(1000));
  EXPECT_EQ(links + 1, fake_->Upgrades());
  EXPECT_TRUE(cb_.Named("openState").back().flag);
}

// A hostile server's texts reach the log escaped: no terminal control, no
// line of its own, no NUL, whatever field carries them.
TEST_F(SignalingTest, TheServersTextsReachTheLogOnlyEscaped) {
  Run(MeetingBizInfo());
  const std::string forged = "\u001b]0;TITLE\u0007\u001b[31m\r\nFAKE LOG LINE: x\r\n";
  const std::string nul = std::string("a") + '\0' + "b";
  for (const json& m :
       {json{{"topic", "media"}, {"response", true}, {"responseCode", 200},
             {"messageType", forged}, {"requestId", forged + nul}},
        json{{"topic", "media"}, {"messageType", "invite"}, {"requestId", forged},
             {"body", {{"jsep", {{"type", forged}, {"sdp", 7}}}}}},
        json{{"topic", "media"}, {"response", true}, {"responseCode", 200},
             {"messageType", "invite"}, {"requestId", "r"},
             {"body", {{"jsep", {{"type", "answer"}, {"sdp", "v=0" + forged}}}}}}})
    fake_->PushText(m.dump());
  Settle();
  EXPECT_TRUE(rtcmedia_test::Wait(log_.lines, "FAKE LOG LINE", 3));
  for (const std::string& l : log_.lines.Snapshot()) {
    EXPECT_EQ(l.find_first_of(std::string("\x1b\x07\r\n", 4) + '\0'), std::string::npos) << l;
    EXPECT_NE(l.rfind("FAKE LOG LINE", 0), 0u) << l;
  }
}

TEST_F(SignalingTest, TheLinkOpeningInTimeCancelsTheGiveUp) {
  Run(MeetingBizInfo());
  fake_->RefuseUpgrades(1);
  fake_->DropLinks(true);
  WaitForReconnectWait();
  clock_.AdvanceMs(500);
  ASSERT_TRUE(cb_.Wait("status", 2));
  ASSERT_TRUE(WaitSent("info", 1, "attach"));
  EXPECT_FALSE(sig_->HasTimer(Timer::kGiveUp));
  Advance(5000);
  EXPECT_EQ(4u, cb_.Named("openState").size());
  for (const Event& e : cb_.Named("openState")) EXPECT_TRUE(e.flag);
}

TEST_F(SignalingTest, ARefusedUriEndsInTheGiveUpAtOnceWithoutRecursion) {
  fake_ = StartFake();
  media_ = std::make_unique<cloudsim::MediaProtocol>(fake_.get());
  Make(MeetingBizInfo(), 1, json(), "wss//nowhere");
  int again = 2;
  cb_.then = [&](const Event& e) {
    // An owner that tries again on every give-up, twice.
    if (e.name == "openState" && !e.flag && again-- > 0) sig_->Connect();
  };
  sig_->Connect();
  ASSERT_TRUE(cb_.Wait("openState", 3));
  ASSERT_TRUE(cb_.Wait("status", 3));
  for (const Event& e : cb_.Named("status"))
    EXPECT_EQ((json{{"errCode", "307"}, {"errMsg", "Vorlen Ws Closed"}}), e.data);
  for (const Event& e : cb_.Named("openState")) EXPECT_FALSE(e.flag);
  EXPECT_EQ(0u, fake_->Upgrades());
  sig_->Disconnect();
  cb_.then = nullptr;
}

TEST_F(SignalingTest, RegistrationTroubleReportsFiveElevenAndTheCauseCodes) {
  Run(MeetingBizInfo());
  const std::string refusal =
      json({{"topic", "ws_meeting"}, {"messageType", "register"}, {"response", true},
            {"responseCode", 403}, {"responseMsg", "refused"}})
          .dump();
  for (int i = 0; i < QMRTCMediaTransportWebSocket::kRegisterFailuresToGiveUp; ++i)
    fake_->PushText(refusal);
  ASSERT_TRUE(cb_.Wait("lost"));
  EXPECT_EQ((json{{"errCode", "511"}, {"errMsg", "Vorlen Ws Register Failed"}}),
            cb_.Named("status").back().data);
  EXPECT_EQ((json{{"body", {{"causeCode", 10001}}}, {"responseCode", 403},
                  {"responseMsg", "refused"}}),
            cb_.Named("lost")[0].data);
  transport_->StartReconnectTimer();
  ASSERT_TRUE(nimbotest::Eventually([&] { return transport_->reconnect_timer_passes() > 0; }));
  clock_.AdvanceMs(QMRTCMediaTransportWebSocket::kReconnectTimeoutMs);
  ASSERT_TRUE(cb_.Wait("lost", 2));
  EXPECT_EQ((json{{"body", {{"causeCode", 10002}}}}), cb_.Named("lost")[1].data);
}

TEST_F(SignalingTest, DisconnectStopsEverythingAndDropsLaterSends) {
  Run(MeetingBizInfo());
  media_->ScriptReplies("invite", {{cloudsim::MediaReplyStep::kDrop, 0}});
  sig_->SendOffer("v=0 late");
  ASSERT_TRUE(WaitSent("invite", 1));
  sig_->Disconnect();
  EXPECT_TRUE(log_.Has(" signalDisConnect"));
  EXPECT_FALSE(sig_->heartbeat_running());
  for (Timer t : {Timer::kHeartbeat, Timer::kResend, Timer::kReconnectWait, Timer::kGiveUp})
    EXPECT_FALSE(sig_->HasTimer(t));
  // The pending table stays, and nothing sends it.
  EXPECT_EQ(1u, sig_->PendingRequestIds().size());
  const size_t records = records_.entries.Count();
  sig_->SendInfo("ring", json::object());
  sig_->Connect();
  clock_.AdvanceMs(60000);
  ASSERT_TRUE(fake_->WaitForOpenLinks(0, kWait));
  EXPECT_EQ(records, records_.entries.Count());
  EXPECT_EQ(1u, fake_->Upgrades());
  sig_->Disconnect();  // once is enough
}

TEST_F(SignalingTest, BadServerMessagesAreAnsweredOrDroppedAndTheConnectionRunsOn) {
  Run(MeetingBizInfo());
  struct Row {
    const char* what;
    std::string text;
    const char* why;        // what is wrong with it
    bool answered;          // a response goes back
  };
  const auto request = [](const json& extra) {
    json m = {{"topic", "media"}, {"messageType", "info"}, {"requestId", "bad"}};
    m.update(extra);
    return m.dump();
  };
  const Row rows[] = {
      {"no requestId or messageType", R"({"topic":"media","body":{}})",
       "vorlen request without a string requestId", true},
      {"requestId a number", R"({"topic":"media","messageType":"info","requestId":7})",
       "vorlen request without a string requestId", true},
      {"body no object", request({{"body", 5}}), "vorlen info without a string body.type", true},
      {"jsep without strings",
       request({{"messageType", "invite"}, {"body", {{"jsep", {{"sdp", 5}, {"type", "offer"}}}}}}),
       "vorlen invite request without jsep strings", true},
      {"answer jsep no object", request({{"messageType", "answer"}, {"body", {{"jsep", "x"}}}}),
       "vorlen answer request without jsep strings", true},
      {"sdpMLineIndex as text",
       request({{"body", {{"type", "candidate"},
                          {"candidate", {{"candidate", "c"}, {"sdpMid", "0"},
                                         {"sdpMLineIndex", "0"}}}}}}),
       "vorlen candidate whose members are missing or of other types", true},
      {"sdpMLineIndex huge",
       R"({"topic":"media","messageType":"info","requestId":"bad","body":{"type":"candidate",)"
       R"("candidate":{"candidate":"c","sdpMLineIndex":123456789012345678901234567890}}})",
       "vorlen candidate whose members are missing or of other types", true},
      {"streams no array", request({{"body", {{"type", "newStream"}, {"streams", "s"}}}}),
       "vorlen newStream whose streams is no array", true},
      {"stream no text", request({{"body", {{"type", "removeStream"}, {"stream", 1}}}}),
       "vorlen removeStream whose stream is no string", true},
      {"response without requestId",
       R"({"topic":"media","response":true,"responseCode":200,"messageType":"info"})",
       "vorlen response without a string requestId", false},
      {"response for nobody",
       R"({"topic":"media","response":true,"responseCode":200,"messageType":"info","requestId":"x"})",
       "vorlen response for no pending request", false},
      {"response jsep numbers",
       R"({"topic":"media","response":true,"responseCode":200,"messageType":"invite",)"
       R"("requestId":"y","body":{"jsep":{"sdp":1,"type":2}}})",
       "vorlen response whose jsep holds members that are no strings", false},
      {"huge code",
       R"({"topic":"media","response":true,"responseCode":123456789012345678901234567890,)"
       R"("requestId":"z"})",
       "receive vorlen response message:", false},
  };
  size_t responses = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    cb_.events.Clear();
    fake_->PushText(row.text);
    Settle();
    responses += row.answered ? 2 : 1;
    EXPECT_EQ(responses, media_->Responses().size());
    for (const Event& e : cb_.events.Snapshot()) EXPECT_EQ("errorResponse", e.name);
  }
  // A response to a request without identifiers carries empty ones.
  const json first = json::parse(media_->Responses().at(0).text);
  EXPECT_EQ("", first["requestId"]);
  EXPECT_EQ("", first["messageType"]);
  // "response" as text is a request; and the connection still works.
  const std::string id = media_->SendInfo("closeVideo", R"({"response":"true"})");
  ResponseTo(id);
  ASSERT_TRUE(cb_.Wait("closeVideo"));
  EXPECT_EQ(responses + 1, media_->Responses().size());
}

TEST_F(SignalingTest, AnOwnerCallbackThatThrowsIsDropped) {
  Make(MeetingBizInfo());
  std::atomic<int> thrown{0};
  cb_.then = [&thrown](const Event& e) {
    if (e.name != "openState" && e.name != "connected") return;
    ++thrown;
    throw std::runtime_error("owner broke");
  };
  sig_->Connect();
  ASSERT_TRUE(cb_.Wait("status"));
  ASSERT_TRUE(nimbotest::Eventually([&] { return thrown.load() >= 2; }, 20000));
  const std::string id = media_->SendInfo("openVideo", "{}");
  ResponseTo(id);
  ASSERT_TRUE(cb_.Wait("openVideo"));
  sig_->Disconnect();
  cb_.then = nullptr;
}

}  // namespace signaling_connection_test
