// The websocket meeting API on a registered signal channel against
// cloudsim's meeting signalling fake over loopback, on the test's manual
// clock: the body of every operation, the conditional members, the replies'
// readings, and what is never sent.
#include "qmsdk/qmsdkmeetingwssapi.h"

#include <gtest/gtest.h>

#include <cctype>
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cloudsim/meeting_signalling.h"
#include "cloudsim/test_ca.h"
#include "foundation/notification.h"
#include "foundationtest/run_loop.h"
#include "http_stack/lohttp.h"
#include "meetingapi/meeting_api_calls.h"
#include "netreach/reachability.h"
#include "nex/nexclock.h"
#include "nimbotest/recorder.h"
#include "qmsdk/qmconferencesignalchannel.h"
#include "qmsdk/qmnotificationnames.h"
#include "qmsdktest/sdk_log.h"

namespace wss_api_test {

using meetingapitest::Catch;
using meetingapitest::Outcome;
using meetingapitest::Record;
using Op = QMSDKMeetingApiOperation;
using nlohmann::json;
using std::chrono::milliseconds;

// Longest wait, in milliseconds, for a reply, a registration or a notification. Request time-outs
// run on the manual clock instead, which moves through loop_.advance, so the two limits have to be
// kept apart when reading the tests.
constexpr int kWaitMs = 30000;
constexpr char kMac[] = "aa:bb:cc:dd:ee:ff";

// Holds one API object, one fake server and, after connect(), one registered channel. The API
// object starts without the channel: a test passes it in with setConferenceChannel, so that the
// behaviour before and after that step can be told apart.
class WssApi : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before connect() opens the link to the fake, whose certificates come from the
    // same test CA. TearDown puts the setting back to null because it outlasts the fixture.
    loHttpSetCaFile(ca_.ca_file().c_str());
    cloudsim::MeetingSignallingOptions o;
    // The sample configuration has to carry this token. With another one the fake would refuse the
    // registration, the register block would not run and connect() would fail on its wait.
    o.tokens = {"meeting-token"};
    // Puts the fake on the clock that the test moves, so that client and server agree on the time
    // when a test advances it.
    o.safety.clock_ms = [] { return nex::MonotonicMs(); };
    fake_ = std::make_unique<cloudsim::MeetingSignallingServer>(&ca_, o);
    api_ = makeApi();
  }

  // Closes the channel for good first, so that losing the fake starts no reconnect, then lets go
  // of the API object before the channel it was given. The last run of the loop delivers what is
  // still queued while the fixture's members exist.
  void TearDown() override {
    if (channel_) channel_->stopSignaling();
    api_.reset();
    channel_.reset();
    loHttpSetCaFile(nullptr);
    // The monitor is shared by the whole process. Without this report, the status set by the
    // reachability test would still stand when the next test starts.
    netreach::Monitor::shared().report(netreach::Status::kUnknown);
    loop_.runUntilIdle();
  }

  std::unique_ptr<QMSDKMeetingWSSApi> makeApi() {
    QMSDKMeetingApiValues v;
    // The closure shares the pointer and reads through it on each call, so a test can change or
    // remove the MAC address after the API object was made by assigning to *mac_.
    auto mac = mac_;
    v.workId = [] { return std::string("1024"); };
    v.accessToken = [] { return std::optional<std::string>(); };
    v.deviceId = [] { return std::optional<std::string>(); };
    v.macAddress = [mac] { return *mac; };
    v.ipAddress = [] { return std::string("10.0.0.5"); };
    // Differs on purpose from the "1.0.0" that the bodies below expect: a body that took its
    // version from this value would fail its comparison.
    v.appVersion = [] { return std::string("1.2.0"); };
    auto records = records_;
    return std::make_unique<QMSDKMeetingWSSApi>(
        v, [records](int64_t level, int64_t group, const json& params) {
          records->Add({level, group, params});
        });
  }

  // A registered channel of the sample configuration, not yet stored.
  void connect() {
    // Call this at most once per test: the wait below is for a registration count of exactly 1.
    // Its ASSERT leaves just this helper, which is why the tests wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    channel_ = std::make_shared<QMConferenceSignalChannel>(fake_->Url(), config_, 30, delegate_);
    auto registered = registered_;
    channel_->setRegisterBlock([registered] { registered->Add(1); });
    channel_->startSignaling();
    ASSERT_TRUE(loop_.runUntil([&] { return registered->Count() == 1; }, kWaitMs));
  }

  // True once one of the call's two callbacks has run, false when kWaitMs passes first. The loop
  // has to run meanwhile, so a plain blocking wait would not do here.
  bool await(const Catch& c) {
    return loop_.runUntil([&] { return c.snapshot().done(); }, kWaitMs);
  }

  // The body the fake received last under the message type, once the
  // call's reply is back.
  json lastBody(const std::string& messageType) {
    const std::vector<cloudsim::MeetingMessage> m = fake_->Messages(messageType);
    // No message gives a JSON null, which differs from the empty object {} that some operations
    // send. A call that sent nothing therefore can't pass for one that sent an empty body.
    if (m.empty()) return json();
    return json::parse(m.back().text)["body"];
  }

  // What one call sends, once it was answered.
  json bodyOf(const std::function<void(QMSDKMeetingApiProtocol&, const Catch&)>& call,
              const std::string& messageType) {
    Catch c;
    call(*api_, c);
    // The reply proves that the fake has the message, so the newest one of this type belongs to
    // this call. That holds while calls go one at a time; two chats under way together could be
    // mixed up. A failed wait is noted and the function still returns a value.
    EXPECT_TRUE(await(c));
    return lastBody(messageType);
  }

  // Control messages the fake received, once a last request came back: the
  // websocket keeps their order, so nothing sent before it is still on its
  // way.
  std::vector<cloudsim::MeetingMessage> controlMessagesBeforeMarker() {
    Catch marker;
    api_->permissionCheckWithType("marker", marker.success(), marker.failure());
    EXPECT_TRUE(await(marker));
    std::vector<cloudsim::MeetingMessage> out;
    // The filter on the topic leaves out the channel's own traffic, such as its registration under
    // "wsmessage" and its keepalives under "media".
    for (const cloudsim::MeetingMessage& m : fake_->Messages())
      if (m.topic == "meeting_control") out.push_back(m);
    EXPECT_FALSE(out.empty());
    // Takes off the marker itself. It stays in the fake's record, though, so a second use in the
    // same test returns the first marker as an ordinary message. The guard matters because
    // pop_back on an empty vector is undefined.
    if (!out.empty()) out.pop_back();
    return out;
  }

  // The order of these members counts, as they are destroyed from the last to the first: the API
  // object goes before the channel, and the fake before the CA it holds a pointer to.
  foundationtest::TestRunLoop loop_;
  cloudsim::TestCa ca_;
  std::unique_ptr<cloudsim::MeetingSignallingServer> fake_;
  std::shared_ptr<QMSDKMeetingConfigInternal> config_ = meetingapitest::SampleConfig();
  std::shared_ptr<meetingapitest::QuietChannelDelegate> delegate_ =
      std::make_shared<meetingapitest::QuietChannelDelegate>();
  std::shared_ptr<QMConferenceSignalChannel> channel_;
  std::shared_ptr<std::optional<std::string>> mac_ =
      std::make_shared<std::optional<std::string>>(kMac);
  std::shared_ptr<nimbotest::Recorder<Record>> records_ =
      std::make_shared<nimbotest::Recorder<Record>>();
  std::shared_ptr<nimbotest::Recorder<int>> registered_ =
      std::make_shared<nimbotest::Recorder<int>>();
  std::unique_ptr<QMSDKMeetingWSSApi> api_;
};

TEST(WssApiTable, HoldsEveryOperationWithItsMessageType) {
  size_t count = 0;
  const QMSDKWssOperationRow* rows = QMSDKWssOperationRows(&count);
  ASSERT_EQ(count, kQMSDKMeetingApiOperationCount);
  size_t offered = 0;
  for (size_t i = 0; i < count; ++i) {
    // Row i has to describe the operation whose enum value is i. An operation added in the middle
    // of the enum needs its row at the same place in the table.
    EXPECT_EQ(static_cast<size_t>(rows[i].operation), i);
    offered += rows[i].messageType != nullptr ? 1 : 0;
  }
  // A null message type marks an operation that has no websocket form. The 24 rows counted here
  // and the 24 without a form in a later test make up the whole table of 48.
  EXPECT_EQ(offered, 24u);
  EXPECT_STREQ(QMSDKWssOperationRowOf(Op::kUnmuteRequest).messageType, "askmute");
  EXPECT_STREQ(QMSDKWssOperationRowOf(Op::kAppointmentMasterCycle).messageType,
               "appointmentmasterrecycle");
  EXPECT_STREQ(QMSDKWssOperationRowOf(Op::kRequestAskMessage).messageType, "chat");
  EXPECT_EQ(QMSDKWssOperationRowOf(Op::kRequestImageMessage).messageType, nullptr);
  EXPECT_EQ(QMSDKWssOperationRowOf(Op::kAddMeetingMember).messageType, nullptr);
}

TEST(WssApiModel, IsMacAppleAndTheMachineInLowerCase) {
  const std::string model = QMSDKMeetingWSSApi::modelInfo();
  // rfind with start position 0 can match at the very beginning only, which makes it a prefix
  // test.
  ASSERT_EQ(model.rfind("mac/apple/", 0), 0u) << model;
  const std::string machine = QMSDKMeetingWSSApi::deviceModel();
  ASSERT_FALSE(machine.empty());
  std::string lower = machine;
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char may hold.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(model, "mac/apple/" + lower);
}

TEST_F(WssApi, EveryOperationWithAFormSendsItsBodyUnderMeetingControlAndHearsItsData) {
  ASSERT_NO_FATAL_FAILURE(connect());
  api_->setConferenceChannel(channel_);
  const json member = {{"appointmentId", "4711"}, {"memberUuid", "member-uuid-1"}};
  const json chat = {{"appointmentId", "4711"}, {"originMemberUUID", "member-uuid-1"}};
  // Takes the base by value, so the shared member and chat objects stay as they are for the next
  // entry.
  auto with = [](json base, const json& more) {
    base.update(more);
    return base;
  };
  const json master = {{"masterMemberUUID", "member-uuid-1"}};
  // The expected bodies for the arguments that Invocations() passes. The types are part of the
  // check: status, type and identifier travel as texts ("true", "3"), while the lock flag and the
  // privileges are real booleans. So is the spelling of the keys, as memberUuid and memberUUID
  // both occur. A new operation with a form needs an entry here, or the lookup below throws.
  const std::map<Op, json> bodies = {
      {Op::kUnmuteRequest, with(member, {{"status", "false"}})},
      {Op::kMuteMember, with(member, {{"status", "true"}})},
      {Op::kVmuteMember, with(member, {{"status", "false"}})},
      {Op::kGetMeetingInfo,
       {{"meetingUuid", "meeting-uuid-1"},
        {"userId", "u-1"},
        {"iceServers", "{\n  \"stun\": \"x\"\n}"},
        {"clientUuid", kMac},
        {"meetingClientType", "pc_mac"},
        {"clientVersion", "1.0.0"},
        {"floorchangeDisableFlag", "true"},
        {"memberUuid", "member-uuid-1"}}},
      {Op::kFinishAppointment, {{"appointmentId", "4711"}, {"userId", "u-1"}, {"type", "3"}}},
      {Op::kHangUpMeetingMember, with(member, {{"type", "cellphone"}})},
      {Op::kNotifyMasterOnline,
       {{"masterMemberInfo",
         {{"displayName", "Ada"}, {"empId", "u-1"}, {"memberUUID", "member-uuid-1"}}}}},
      {Op::kChangePrivilegeUnAudioMute,
       {{"memberPrivilege", {{"unAudioMute", true}}}, {"memberUUID", "member-uuid-1"}}},
      {Op::kChangePrivilegeUnVideoMute,
       {{"memberPrivilege", {{"unVideoMute", false}}}, {"memberUUID", "member-uuid-1"}}},
      {Op::kChangePrivilegeShare,
       {{"memberPrivilege", {{"share", true}}}, {"memberUUID", "member-uuid-1"}}},
      {Op::kAppointmentPrivilegeUpdate, {{"appointmentPrivilege", {{"share", true}}}}},
      {Op::kMemberPrivilegeUpdate,
       {{"memberPrivilege", {{"unAudioMute", false}}}, {"memberUUID", "member-uuid-1"}}},
      {Op::kAppointmentMasterTransfer, master},
      {Op::kAppointmentMasterSet, master},
      {Op::kAppointmentMasterCycle, master},
      {Op::kAppointmentLockUpdate, {{"appointmentLockFlag", true}}},
      {Op::kPermissionCheck, {{"operationType", "share"}}},
      {Op::kPermissionApply, {{"operationType", "unAudioMute"}}},
      {Op::kGetClientConfig,
       {{"userId", "u-1"},
        {"model", QMSDKMeetingWSSApi::modelInfo()},
        {"version", "1.0.0"},
        {"scene", ""}}},
      {Op::kGetClientSwitchConfig, {{"userId", "u-1"}}},
      {Op::kGetIceServerList, {{"userId", "u-1"}, {"version", "1.0.0"}, {"scene", ""}}},
      {Op::kRequestPlainTextMessage, with(chat, {{"type", "plainText"}, {"text", "hello"}})},
      {Op::kRequestInteractMessage,
       with(chat, {{"type", "interact"}, {"text", "hi"}, {"identifier", "3"}})},
      {Op::kRequestAskMessage, with(chat, {{"type", "ask"}, {"identifier", "5"}})},
  };
  // The fake's data for its two rows that carry some; {} for the rest.
  const std::map<Op, json> data = {
      {Op::kGetMeetingInfo, {{"appointmentId", 1001}, {"meetingTitle", "Demo meeting"}}},
      {Op::kGetIceServerList, json::array()},
  };

  size_t count = 0;
  const QMSDKWssOperationRow* rows = QMSDKWssOperationRows(&count);
  size_t sent = 0;
  for (size_t i = 0; i < count; ++i) {
    if (rows[i].messageType == nullptr) continue;
    const Op op = rows[i].operation;
    SCOPED_TRACE(QMSDKMeetingApiOperationName(op));
    Catch c;
    meetingapitest::Invocations().at(op)(*api_, c);
    // Waiting before the next call keeps m.back() below tied to this operation: three operations
    // share the type "chat", and without the wait a later one could stand last in the record.
    ASSERT_TRUE(await(c));
    const Outcome o = c.snapshot();
    EXPECT_EQ(o.successes, 1);
    EXPECT_EQ(o.failures, 0);
    // The callbacks run on the channel's queue and not on the main thread, so code that calls this
    // API has to move over by itself before it touches main-thread state.
    EXPECT_EQ(o.queue, QMConferenceChannelWebSocket::kQueueLabel);
    EXPECT_EQ(o.data, data.count(op) != 0 ? data.at(op) : json::object());

    const std::vector<cloudsim::MeetingMessage> m = fake_->Messages(rows[i].messageType);
    ASSERT_FALSE(m.empty());
    const json envelope = json::parse(m.back().text);
    EXPECT_EQ(envelope["topic"], "meeting_control");
    EXPECT_EQ(envelope["body"], bodies.at(op));
    EXPECT_EQ(envelope["messageId"].get<std::string>().size(), 36u);
    EXPECT_EQ(envelope["requestId"].get<std::string>().size(), 36u);
    // The two ids are made separately. The request id is the one the channel matches replies by,
    // so it can't stand in for the message id.
    EXPECT_NE(envelope["messageId"], envelope["requestId"]);
    EXPECT_EQ(envelope["bornTime"], envelope["arriveTime"]);
    ++sent;
  }
  // Catches the opposite mistake to a missing entry: a body listed above for an operation that no
  // longer has a message type would make the map larger than the number sent.
  EXPECT_EQ(sent, bodies.size());
  EXPECT_TRUE(api_->isNetWorkAvailable()) << "a reply marks the network available";
  // Successful replies leave no record; refusals and time-outs do, as later tests show.
  EXPECT_EQ(records_->Count(), 0u);
}

// Neither callback runs in these cases, not even the failure one. A caller that waits for an
// answer to such an operation would wait forever.
TEST_F(WssApi, OperationsWithoutAFormAndChatsWithoutAnAppointmentSendAndCallNothing) {
  ASSERT_NO_FATAL_FAILURE(connect());
  api_->setConferenceChannel(channel_);
  size_t count = 0;
  const QMSDKWssOperationRow* rows = QMSDKWssOperationRows(&count);
  std::vector<Catch> catches;
  for (size_t i = 0; i < count; ++i) {
    if (rows[i].messageType != nullptr) continue;
    catches.emplace_back();
    meetingapitest::Invocations().at(rows[i].operation)(*api_, catches.back());
  }
  EXPECT_EQ(catches.size(), 24u);

  auto noAppointment = meetingapitest::SampleConfig();
  // An empty appointment id in the configuration is what holds these calls back, and a null
  // configuration does the same for the ask message below. A missing participant does not: the
  // next test sends a chat without one, with an empty originMemberUUID.
  noAppointment->setAppointmentId("");
  const QMParticipant m = meetingapitest::SampleMember();
  auto add = [&catches] {
    catches.emplace_back();
    return catches.back();
  };
  Catch c = add();
  api_->finishAppointmentWithConfig(noAppointment.get(), c.success(), c.failure());
  c = add();
  api_->requestPlainTextMessageWithAppointment(noAppointment.get(), &m, "hello", c.success(),
                                               c.failure());
  c = add();
  api_->requestInteractMessageWithAppointment(noAppointment.get(), &m, 3, "hi", c.success(),
                                              c.failure());
  c = add();
  api_->requestAskMessageWithAppointment(nullptr, &m, 5, c.success(), c.failure());

  // The marker's round trip comes first, so anything sent by mistake has reached the fake by then.
  // Looking at the callbacks before it could miss a reply still on its way.
  EXPECT_TRUE(controlMessagesBeforeMarker().empty());
  for (const Catch& each : catches) EXPECT_FALSE(each.snapshot().done());
}

TEST_F(WssApi, ConditionalMembersFollowTheConfigurationAndTheArguments) {
  ASSERT_NO_FATAL_FAILURE(connect());
  api_->setConferenceChannel(channel_);
  using A = QMSDKMeetingApiProtocol;

  // Meeting information: the floor flag, the outer member, the member UUID,
  // the ICE servers and the client UUID each come and go on their own.
  struct InfoCase {
    const char* name;
    bool speakingDetect;
    std::string userId;
    std::string memberUUID;
    // No value means that the caller passed no servers. That is a different case from a value that
    // can't be turned into text, though both leave iceServers out of the body.
    std::optional<json> ice;
    std::optional<std::string> mac;
    json body;
  };
  // User id "-1" marks the guest, who gets the two outer members. An empty member UUID drops
  // memberUuid but stays as "" in outerMemberUUID, and a missing MAC address gives clientUuid "".
  // The floor flag appears when speaking detection is off. The servers travel as indented text, so
  // [1] becomes "[\n  1\n]"; the byte 0xff is not valid UTF-8, so the last case can't be written
  // and the call still goes out without that member.
  const std::vector<InfoCase> infoCases = {
      {"a guest without a member UUID, no ICE servers, no MAC address",
       true,
       "-1",
       "",
       std::nullopt,
       std::nullopt,
       {{"meetingUuid", "meeting-uuid-1"},
        {"userId", "-1"},
        {"clientUuid", ""},
        {"meetingClientType", "pc_mac"},
        {"clientVersion", "1.0.0"},
        {"outerMemberUUID", ""},
        {"outerAliasName", "Ada"}}},
      {"a guest with a member UUID and no speaking detection",
       false,
       "-1",
       "m-9",
       json::array({1}),
       kMac,
       {{"meetingUuid", "meeting-uuid-1"},
        {"userId", "-1"},
        {"iceServers", "[\n  1\n]"},
        {"clientUuid", kMac},
        {"meetingClientType", "pc_mac"},
        {"clientVersion", "1.0.0"},
        {"floorchangeDisableFlag", "true"},
        {"outerMemberUUID", "m-9"},
        {"outerAliasName", "Ada"},
        {"memberUuid", "m-9"}}},
      {"a member with speaking detection and ICE servers that cannot be written",
       true,
       "u-7",
       "m-7",
       json("\xff"),
       kMac,
       {{"meetingUuid", "meeting-uuid-1"},
        {"userId", "u-7"},
        {"clientUuid", kMac},
        {"meetingClientType", "pc_mac"},
        {"clientVersion", "1.0.0"},
        {"memberUuid", "m-7"}}},
  };
  for (const InfoCase& k : infoCases) {
    SCOPED_TRACE(k.name);
    // A fresh configuration for each case, so that no setting carries over from the one before.
    auto config = meetingapitest::SampleConfig();
    config->setMainSpeakingDetectEnabled(k.speakingDetect);
    config->setUserId(k.userId);
    config->setMemberUUID(k.memberUUID);
    *mac_ = k.mac;
    EXPECT_EQ(bodyOf(
                  [&](A& a, const Catch& c) {
                    // The alias argument does not reach the body: the guests' outerAliasName is
                    // expected to be "Ada" although another text is passed here.
                    a.getMeetingInfoWithConfig(config.get(), k.ice, "ignored alias", c.success(),
                                               c.failure());
                  },
                  "meetinginfo"),
              k.body);
  }
  *mac_ = kMac;

  // Missing arguments read as empty texts and zeros; a missing dictionary
  // leaves its member out; the interact text only when there is one.
  const QMParticipant m = meetingapitest::SampleMember();
  struct Case {
    const char* name;
    std::function<void(A&, const Catch&)> call;
    const char* messageType;
    json body;
  };
  // With no participant the mute body has appointmentId "0", as the number is read from the
  // participant; the chats take theirs from the configuration and keep "4711". An absent
  // identifier becomes "0" in the same way. Empty texts differ by operation: the plain text sends
  // "text" as "", the interact message leaves the member out.
  const std::vector<Case> cases = {
      {"mute without a member",
       [](A& a, const Catch& c) {
         a.muteMemberWithAppointment(nullptr, true, c.success(), c.failure());
       },
       "mute",
       {{"appointmentId", "0"}, {"memberUuid", ""}, {"status", "true"}}},
      {"hang-up without a type",
       [&](A& a, const Catch& c) {
         a.hangUpMeetingMemberWithAppointment(&m, std::nullopt, c.success(), c.failure());
       },
       "hangup",
       {{"appointmentId", "4711"}, {"memberUuid", "member-uuid-1"}, {"type", ""}}},
      {"client configuration without a configuration",
       [](A& a, const Catch& c) { a.getClientConfigWithConfig(nullptr, c.success(), c.failure()); },
       "getclientconfig",
       {{"userId", ""},
        {"model", QMSDKMeetingWSSApi::modelInfo()},
        {"version", "1.0.0"},
        {"scene", ""}}},
      {"appointment privileges without a dictionary",
       [](A& a, const Catch& c) {
         // The body is still an object, {}, and the request is still sent: a missing dictionary
         // does not stop the call.
         a.appointmentPrivilegeUpdate(std::nullopt, c.success(), c.failure());
       },
       "appointmentprivilegeupdate", json::object()},
      {"member privileges without a dictionary",
       [&](A& a, const Catch& c) {
         a.memberPrivilegeUpdate(std::nullopt, &m, c.success(), c.failure());
       },
       "memberprivilegeupdate",
       {{"memberUUID", "member-uuid-1"}}},
      {"a plain text without a text",
       [&](A& a, const Catch& c) {
         a.requestPlainTextMessageWithAppointment(config_.get(), &m, std::nullopt, c.success(),
                                                  c.failure());
       },
       "chat",
       {{"appointmentId", "4711"},
        {"originMemberUUID", "member-uuid-1"},
        {"type", "plainText"},
        {"text", ""}}},
      {"an interact message with an empty text and no origin",
       [&](A& a, const Catch& c) {
         a.requestInteractMessageWithAppointment(config_.get(), nullptr, std::nullopt, "",
                                                 c.success(), c.failure());
       },
       "chat",
       {{"appointmentId", "4711"},
        {"originMemberUUID", ""},
        {"type", "interact"},
        {"identifier", "0"}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(bodyOf(k.call, k.messageType), k.body);
  }
}

TEST_F(WssApi, RepliesOtherThanAResponseWith200FailWithTheirCodeAndAnErrorRecord) {
  ASSERT_NO_FATAL_FAILURE(connect());
  api_->setConferenceChannel(channel_);
  int unavailable = 0;
  auto& center = foundation::NotificationCenter::defaultCenter();
  // The observer writes to a local variable by reference, so it has to be removed before this test
  // returns.
  center.addObserver(this, qmnotify::kNetWorkUnAvaliable,
                     [&](const foundation::Notification&) { unavailable++; });
  // The channel is already registered here, so registering alone does not set the flag; it takes a
  // reply to one of the API's own requests.
  EXPECT_FALSE(api_->isNetWorkAvailable());

  struct Case {
    const char* name;
    int code;
    std::string msg;
    bool response;
    json record;
  };
  // Success needs both the response mark and code 200. The second case has the code without the
  // mark and fails with "200" as its error code. An empty message reaches the failure callback as
  // "", but errMsg is left out of the record.
  const std::vector<Case> cases = {
      {"a refusal",
       500,
       "busy",
       true,
       {{"url", "mute"}, {"errCode", 500}, {"errMsg", "busy"}, {"value", "apiError"}}},
      {"code 200 on a message that is no response",
       200,
       "success",
       false,
       {{"url", "mute"}, {"errCode", 200}, {"errMsg", "success"}, {"value", "apiError"}}},
      {"a refusal without a message",
       403,
       "",
       true,
       {{"url", "mute"}, {"errCode", 403}, {"value", "apiError"}}},
  };
  const QMParticipant m = meetingapitest::SampleMember();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    cloudsim::MeetingReplyStep step;
    step.code = k.code;
    step.msg = k.msg;
    step.response = k.response;
    // Scripts one reply for the one mute request that follows, so each case uses up its own step
    // and leaves nothing for the next.
    fake_->ScriptReplies("mute", {step});
    // Drops the record of the case before, so that the count of 1 below belongs to this case
    // alone.
    records_->Clear();
    Catch c;
    api_->muteMemberWithAppointment(&m, false, c.success(), c.failure());
    ASSERT_TRUE(await(c));
    const Outcome o = c.snapshot();
    EXPECT_EQ(o.successes, 0);
    EXPECT_EQ(o.failures, 1);
    // The callback gets the code as decimal text, 500 as "500", while the record keeps it as a
    // number.
    EXPECT_EQ(o.code, std::to_string(k.code));
    EXPECT_EQ(o.message, k.msg);
    EXPECT_EQ(o.queue, QMConferenceChannelWebSocket::kQueueLabel);
    ASSERT_EQ(records_->Count(), 1u);
    const Record r = records_->Snapshot()[0];
    EXPECT_EQ(r.level, 5);
    EXPECT_EQ(r.group, 3);
    EXPECT_EQ(r.params, k.record);
  }
  // Refusals count as a sign of the network too: the server was reached, whatever it answered.
  EXPECT_TRUE(api_->isNetWorkAvailable());
  // Lets notifications that are still queued arrive first; otherwise a count of 0 could just mean
  // too early.
  loop_.runUntilIdle();
  EXPECT_EQ(unavailable, 0) << "this form never posts it";
  center.removeObserver(this);

  // The ICE server list is the data's member; a reply without it gives
  // nothing, and a callback left out is skipped.
  fake_->SetReply("geticeserverlist", R"({"servers":[]})");
  Catch ice;
  api_->getIceServerListWithConfig(config_.get(), ice.success(), ice.failure());
  ASSERT_TRUE(await(ice));
  EXPECT_EQ(ice.snapshot().successes, 1);
  // Still a success, with no data at all and not an empty list. Callers have to handle this apart
  // from the [] that the fake's usual reply gives.
  EXPECT_EQ(ice.snapshot().data, std::nullopt);
  Catch after;
  api_->getIceServerListWithConfig(config_.get(), nullptr, nullptr);
  // The request with null callbacks can't report its own end, so a second one is sent behind it.
  // Once that is answered, the fake has both ice server requests, the earlier one and this one,
  // and the count below is final.
  api_->permissionCheckWithType("after", after.success(), after.failure());
  EXPECT_TRUE(await(after));
  EXPECT_EQ(fake_->Messages("geticeserverlist").size(), 2u);
}

TEST_F(WssApi, ARequestWithoutAReplyWaitsForTheChannelToGiveUp) {
  ASSERT_NO_FATAL_FAILURE(connect());
  api_->setConferenceChannel(channel_);
  cloudsim::MeetingReplyStep silence;
  silence.kind = cloudsim::MeetingReplyStep::kSilence;
  fake_->ScriptReplies("permissionapply", {silence});
  Catch c;
  api_->permissionApply("share", c.success(), c.failure());
  // The clock may move only once the request is out; otherwise the 29999 ms would not be measured
  // against a request already sent.
  ASSERT_TRUE(fake_->WaitForMessages("permissionapply", 1, milliseconds(kWaitMs)));
  // A second at a time, each ping of the channel answered before the clock
  // goes on.
  for (int ms = 0; ms < 29999; ms += 1000) {
    // Takes 29 steps of 1000 ms and a last one of 999 ms, which stops at 29999 ms, one short of
    // the time-out.
    loop_.advance(milliseconds(std::min(1000, 29999 - ms)));
    // A ping left without its pong for 5 s makes the channel drop the link. Moving the clock in
    // one leap could cause that, and the test would then no longer show a plain request time-out.
    ASSERT_TRUE(loop_.runUntil([&] { return !channel_->pingUnanswered(); }, kWaitMs));
  }
  // An empty block run synchronously on the callbacks' queue returns after the blocks queued
  // before it, so a failure delivered too early would already show in the check below.
  channel_->signalingChannel()->delegateQueue().sync([] {});
  EXPECT_FALSE(c.snapshot().done());
  loop_.advance(milliseconds(1));
  ASSERT_TRUE(await(c));
  // A time-out takes the same way as a refusal: the failure callback gets the code as text, and
  // one record names the message type as its url.
  EXPECT_EQ(c.snapshot().code, std::to_string(QMSDKApiChannelErrorTimeout));
  ASSERT_EQ(records_->Count(), 1u);
  EXPECT_EQ(records_->Snapshot()[0].params["url"], "permissionapply");
}

TEST_F(WssApi, NothingIsSentBeforeAChannelIsStoredOrAfterItIsTakenAway) {
  ASSERT_NO_FATAL_FAILURE(connect());
  std::vector<Catch> catches;
  // The channel is registered at this point but not yet handed to the API object. Calls made now
  // are dropped and not kept for later: storing the channel afterwards sends none of them.
  for (const auto& call : meetingapitest::Invocations()) {
    catches.emplace_back();
    call.second(*api_, catches.back());
  }
  api_->setConferenceChannel(channel_);
  EXPECT_TRUE(controlMessagesBeforeMarker().empty());
  for (const Catch& c : catches) EXPECT_FALSE(c.snapshot().done());

  // Null takes the channel away from the API object while the link itself stays up, so the same
  // channel can be stored again below without a new registration.
  api_->setConferenceChannel(nullptr);
  Catch dropped;
  api_->appointmentLockUpdate(false, dropped.success(), dropped.failure());
  api_->setConferenceChannel(channel_);
  // The record keeps the marker of the first check, hence 1. If the lock update had been sent or
  // held back for later, there would be 2.
  EXPECT_TRUE(controlMessagesBeforeMarker().size() == 1u) << "only the first marker";
  EXPECT_FALSE(dropped.snapshot().done());
  EXPECT_EQ(records_->Count(), 0u);
}

// Needs no channel: the flag follows the shared monitor as well as the replies, and a cellular
// connection counts as available.
TEST_F(WssApi, ReachabilitySetsAndClearsTheFlag) {
  int available = 0;
  auto& center = foundation::NotificationCenter::defaultCenter();
  center.addObserver(this, qmnotify::kNetWorkAvaliable,
                     [&](const foundation::Notification&) { available++; });
  netreach::Monitor::shared().report(netreach::Status::kReachableViaWWAN);
  // Waits for the notification before reading the flag, since the report may be handled later on
  // the loop. The loss below is not observed here, so the loop is run until idle instead.
  ASSERT_TRUE(loop_.runUntil([&] { return available == 1; }, kWaitMs));
  EXPECT_TRUE(api_->isNetWorkAvailable());
  netreach::Monitor::shared().report(netreach::Status::kNotReachable);
  loop_.runUntilIdle();
  EXPECT_FALSE(api_->isNetWorkAvailable());
  center.removeObserver(this);
}

}  // namespace wss_api_test
