// The service's failure paths, its leave and the small queries, driven
// through the handlers on the main queue of a test run loop.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "foundation/notification.h"
#include "foundationtest/run_loop.h"
#include "nimbotest/recorder.h"
#include "qmconference/qmconferenceservice.h"
#include "qmconference/qmfeedclient.h"
#include "qmconferencetest/qmconferencestatewriter.h"
#include "qmconferencetest/qmrecordingmeetingapi.h"
#include "qmconferencetest/qmrecordingservices.h"
#include "qmconferencetest/qmtestsettings.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmhostutils.h"
#include "qmsdk/qmlgxlogger.h"
#include "qmsdk/qmmessagemode.h"
#include "qmsdk/qmnotificationnames.h"
#include "qmsdk/qmtimer.h"

namespace {

using json = nlohmann::json;

// One onError call, compared by value so that a test can check the whole list of calls at once. A
// missing reason is nullopt and differs from every text, so {7, nullopt} does not equal {7,
// "..."}.
struct FailureTold {
  int64_t code;
  std::optional<std::string> reason;
  bool operator==(const FailureTold& o) const { return code == o.code && reason == o.reason; }
};

class FailureDelegate : public QMSDKMeetingEventDelegate {
 public:
  void onError(int64_t code, const std::optional<std::string>& reason) override {
    errors.push_back({code, reason});
  }
  std::vector<FailureTold> errors;
};

// A room layout without views: of all its calls it keeps the leave reasons, in order, and the
// number of refreshes, which the fixture reads as the number of rejoins.
class FailureLayout : public QMConferenceManagerDataSource {
 public:
  void enterRoomSuccess() override {}
  void refreshRoom() override { ++refreshes; }
  void leaveRoomWithReason(int64_t reason) override { reasons.push_back(reason); }
  void clientRendererViewOnMainScreen(const Feed&) override {}
  void clientRendererViewOnSmallScreen() override {}
  void updateRendererViewContent(const Feed&) override {}
  RenderView rendererViewForClient(const std::string&) override { return nullptr; }
  RenderView previewRendererViewForClient(const std::string&) override { return nullptr; }
  void clientLeave(const Feed&) override {}
  std::vector<int64_t> reasons;
  int refreshes = 0;
};

// Host messages of route A: monitor records ("log") and error statuses.
struct FailureHostMessages {
  nimbotest::Recorder<json> records;
  nimbotest::Recorder<json> errorStatuses;
};

class FailuresTest : public ::testing::Test {
 protected:
  FailuresTest() {
    // The sink holds the host messages by its own shared pointer and not through this, so a
    // message that comes late still has a live recorder to write to.
    QMMessageMode::setMessageSink([host = host_](const std::string& text) {
      // With false as the last argument a parse failure gives a discarded value instead of an
      // exception. That value is no object, so the next line drops the message.
      const json m = json::parse(text, nullptr, false);
      if (!m.is_object() || !m.contains("body") || !m["body"].is_object()) return;
      const json& body = m["body"];
      if (body.contains("log") && body["log"].is_string()) {
        // The log is JSON text inside a JSON message and needs a second parse. Its result may be a
        // discarded value too, which is why readers of the records ask is_object() before value(),
        // a call that throws on anything else.
        host->records.Add(json::parse(body["log"].get<std::string>(), nullptr, false));
      } else if (body.contains("status") && body.contains("param")) {
        // The body is kept whole, with "param" still as text; a test that wants its fields parses
        // it again.
        host->errorStatuses.Add(body);
      }
    });
    auto& center = foundation::NotificationCenter::defaultCenter();
    // Both observers are registered under this, so the one removeObserver(this) in the destructor
    // takes them both away.
    center.addObserver(this, qmnotify::kQMHostUtilsCloseAppNotify,
                       [this](const foundation::Notification&) { ++closeApps_; });
    center.addObserver(this, qmnotify::kNetWorkUnAvaliable,
                       [this](const foundation::Notification&) { ++networkPosts_; });
  }
  ~FailuresTest() override {
    // The closing marker takes the staff route whatever the test's user was.
    auto staff = std::make_shared<QMSDKMeetingConfigInternal>();
    staff->setIsQenInternal(true);
    QMLGXLogger::sharedInstance().setMeetingConfig(staff);
    QMClientConfigManager::sharedInstance().setIsStaff(true);
    // Records go out in order: once this one is in, none of the test's is
    // still on its way to the next test.
    QMLGXLogger::sharedInstance().commitMonitorLevel(3, 1, {{"value", "end of test"}});
    EXPECT_TRUE(host_->records.WaitCountIf(
        [](const json& r) { return r.is_object() && r.value("value", "") == "end of test"; }, 1,
        20000));
    // The service goes before the loop is drained, and the observers and the sink go after it.
    // What is still queued then runs while its receivers exist, and nothing is left that points
    // into the dead fixture.
    service_.reset();
    loop_.runUntilIdle();
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    QMMessageMode::setMessageSink({});
    // The logger and the client config are shared instances that outlive the fixture; left as they
    // are, the staff route would carry over into the next test.
    QMLGXLogger::sharedInstance().setMeetingConfig(nullptr);
    QMClientConfigManager::sharedInstance().setIsStaff(false);
  }

  // A service of a staff user (records reach route A) or of an outside one.
  void make(bool internal, int64_t mode = 0, bool receive = false) {
    // Each call replaces the config and the service, so a test may call this again for a fresh
    // start. The delegate, layout, services, api and counters are shared by all the services made
    // and keep their contents; a test that compares totals must clear them or count on.
    config_ = std::make_shared<QMSDKMeetingConfigInternal>();
    config_->setMeetingUUID(std::string("meeting-f"));
    config_->setIsQenInternal(internal);
    service_ = std::make_shared<QMConferenceService>(config_, delegate_);
    // The constructor that takes the mode and the receive flag has no parameters for config and
    // delegate, so both are set afterwards. The assignment then lets go of the plain service made
    // above, and the logger gets the config last.
    if (mode != 0 || receive) {
      // The projection's flags on a configured service: read only here.
      auto projection =
          std::make_shared<QMConferenceService>(std::string("room"), mode, receive, std::nullopt);
      projection->setMeetingConfig(config_);
      projection->setDelegate(delegate_);
      service_ = projection;
      QMLGXLogger::sharedInstance().setMeetingConfig(config_);
    }
    service_->setServices(services_);
    service_->setDataSource(layout_);
    service_->setMeetingApi(api_);
  }

  // The records whose "value" is value, once the marker behind them came.
  std::vector<json> recordsOf(const std::string& value) {
    // The counter is static so that no marker repeats within the process; a repeated one would
    // satisfy the wait at once with an older record.
    static std::atomic<int> next{0};
    const std::string marker = "marker-" + std::to_string(next++);
    QMLGXLogger::sharedInstance().commitMonitorLevel(3, 1, {{"value", marker}});
    EXPECT_TRUE(host_->records.WaitCountIf(
        [&](const json& r) { return r.is_object() && r.value("value", "") == marker; }, 1, 20000));
    std::vector<json> out;
    // Records are read and not used up, so a second call for the same value returns the earlier
    // ones again. Counts grow over a test unless the recorder is cleared.
    for (const json& r : host_->records.Snapshot()) {
      if (r.is_object() && r.value("value", "") == value) out.push_back(r);
    }
    return out;
  }

  // A rejoin starts over with the room's layout refreshed.
  size_t rejoins() const { return static_cast<size_t>(layout_->refreshes); }

  // Members are initialised in the order of declaration, so the test settings are in place before
  // the loop and the recorders are built.
  UserPersistentData& settings_ = qmconferencetest::useTestSettings();
  // Declared ahead of the service, so the loop is destroyed after it.
  foundationtest::TestRunLoop loop_;
  std::shared_ptr<FailureHostMessages> host_ = std::make_shared<FailureHostMessages>();
  std::shared_ptr<FailureDelegate> delegate_ = std::make_shared<FailureDelegate>();
  std::shared_ptr<FailureLayout> layout_ = std::make_shared<FailureLayout>();
  std::shared_ptr<QMRecordingServices> services_ = std::make_shared<QMRecordingServices>();
  std::shared_ptr<QMRecordingMeetingApi> api_ = std::make_shared<QMRecordingMeetingApi>();
  std::shared_ptr<QMSDKMeetingConfigInternal> config_;
  std::shared_ptr<QMConferenceService> service_;
  int closeApps_ = 0;
  int networkPosts_ = 0;
};

TEST_F(FailuresTest, HangupCausesLeaveReportOrRejoinAsTheirCodeSays) {
  // One hangup message with the state it meets and all that it may cause. Each field is checked,
  // so an empty list or a null errCode means that nothing of the kind may happen.
  struct HangupCase {
    json info;
    bool entered;
    bool leavingBySelf;
    std::vector<int64_t> reasons;
    std::vector<FailureTold> errors;
    const char* errCode;  // of the "signalError" record, or null for none
    int networkPosts;
  };
  // The cause code may be an integer, a decimal text or a float with a whole value: 606, "606" and
  // 606.0 all leave with reason 1. "606x", an array and 1e300, which no 64-bit integer can hold,
  // do nothing, just like the unknown 999. Code 10001 reports error 7 and leaves with reason 2,
  // while 10002 reports the same error but posts the network notification instead of leaving. Code
  // 200 leaves with reason 0 unless the user is already leaving.
  const HangupCase cases[] = {
      {{{"causeCode", 606}}, false, false, {1}, {}, nullptr, 0},
      {{{"causeCode", "606"}}, true, false, {1}, {}, nullptr, 0},
      {{{"causeCode", 601}, {"why", "x"}}, false, false, {}, {}, "302", 0},
      {{{"causeCode", 10001}}, true, false, {2}, {{7, std::nullopt}}, "314", 0},
      {{{"causeCode", 10002}}, true, false, {}, {{7, std::nullopt}}, "315", 1},
      {{{"causeCode", 200}}, true, false, {0}, {}, nullptr, 0},
      {{{"causeCode", 200}}, true, true, {}, {}, nullptr, 0},
      {{{"causeCode", 999}}, true, false, {}, {}, nullptr, 0},
      {{{"causeCode", {1, 2}}}, true, false, {}, {}, nullptr, 0},
      {{{"causeCode", "606x"}}, true, false, {}, {}, nullptr, 0},
      {{{"causeCode", 606.0}}, true, false, {1}, {}, nullptr, 0},
      {{{"causeCode", 1e300}}, true, false, {}, {}, nullptr, 0},
      {json::array({606}), true, false, {}, {}, nullptr, 0},
      {json(), true, false, {}, {}, nullptr, 0},
  };
  for (const HangupCase& c : cases) {
    SCOPED_TRACE(c.info.dump());
    make(true);
    delegate_->errors.clear();
    layout_->reasons.clear();
    networkPosts_ = 0;
    service_->setEnterRoomSuccess(c.entered);
    QMConferenceStateWriter(*service_).setIsLeavingRoomBySelf(c.leavingBySelf);
    // Called for its wait alone. Once its marker is in, the records of the previous case have
    // arrived, and Clear() cannot miss one that would then be counted for this case.
    recordsOf("");
    host_->records.Clear();
    service_->handleHangupEventWithInfo(c.info);
    EXPECT_EQ(layout_->reasons, c.reasons);
    EXPECT_EQ(delegate_->errors, c.errors);
    EXPECT_EQ(networkPosts_, c.networkPosts);
    const std::vector<json> records = recordsOf("signalError");
    // No record is expected here, and the checks below would read records[0] of an empty list.
    if (!c.errCode) {
      EXPECT_TRUE(records.empty());
      continue;
    }
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["errCode"], c.errCode);
  }
}

TEST_F(FailuresTest, ADroppedMediaSessionRejoinsWithTheEnterStageInItsRecord) {
  make(true);
  // The extra "detail" field is there to show that the fields of the message are carried into the
  // record.
  service_->handleHangupEventWithInfo({{"causeCode", 603}, {"detail", "gone"}});
  service_->setEnterRoomSuccess(true);
  service_->handleHangupEventWithInfo({{"causeCode", 602}});
  const std::vector<json> records = recordsOf("signalError");
  ASSERT_EQ(records.size(), 2u);
  // The stage is written as text and describes the moment of the hangup: "YES" while the room is
  // not yet entered, "NO" for the second call, made after entering.
  EXPECT_EQ(records[0]["isEnterStage"], "YES");
  EXPECT_EQ(records[0]["detail"], "gone");
  EXPECT_EQ(records[0]["errCode"], "302");
  EXPECT_EQ(records[1]["isEnterStage"], "NO");
  // Both codes rejoin, before entering as well as after, and neither tells the layout to leave.
  EXPECT_EQ(rejoins(), 2u);
  EXPECT_TRUE(layout_->reasons.empty());
}

TEST_F(FailuresTest, SignallingResponsesRejoinOrLeaveAndAreAllRecorded) {
  make(true);
  // The response code is read from a number or from text, and both of these rejoin.
  service_->handleSignalError({{"responseCode", 404}});
  service_->handleSignalError({{"responseCode", "405"}});
  EXPECT_EQ(rejoins(), 2u);
  // Five more responses follow, but just two leave reasons, 6 and then 7, and one error come out
  // of them. A missing code or an object in its place leads to neither.
  service_->handleSignalError({{"responseCode", 432}});
  service_->handleSignalError({{"responseCode", 431}});
  service_->handleSignalError({{"responseCode", 500}});
  service_->handleSignalError({{"other", true}});
  service_->handleSignalError({{"responseCode", json::object()}});
  EXPECT_EQ(layout_->reasons, (std::vector<int64_t>{6, 7}));
  EXPECT_EQ(delegate_->errors, (std::vector<FailureTold>{{10, "The meeting room is full"}}));
  // Seven calls give seven records with the same errCode, whether or not the code was understood.
  // Index 2 is the third call, the one with 432.
  const std::vector<json> records = recordsOf("signalError");
  ASSERT_EQ(records.size(), 7u);
  for (const json& r : records) EXPECT_EQ(r["errCode"], "323");
  EXPECT_EQ(records[2]["responseCode"], 432);
}

TEST_F(FailuresTest, IceFailureRejoinsOnceBeforeEnteringThenEndsTheMeeting) {
  make(true);
  // The first failure before entering is answered with a rejoin, and the handler itself sets the
  // refresh stage. That flag is what tells a second failure from the first.
  service_->handleIceFailedWithInfo({{"reason", "gather"}});
  EXPECT_EQ(rejoins(), 1u);
  EXPECT_TRUE(service_->isRefreshStage());
  EXPECT_TRUE(layout_->reasons.empty());

  // Set by hand so that the next failure surely meets the refresh stage. It then reports error 8
  // and leaves with reason 3, and the rejoin count stays at 1.
  service_->setIsRefreshStage(true);
  service_->handleIceFailedWithInfo(json::object());
  EXPECT_EQ(delegate_->errors, (std::vector<FailureTold>{{8, std::nullopt}}));
  EXPECT_EQ(layout_->reasons, (std::vector<int64_t>{3}));
  EXPECT_EQ(rejoins(), 1u);
  const std::vector<json> records = recordsOf("iceError");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]["reason"], "gather");

  // Once entered the connection restarts ICE instead; nothing is recorded.
  service_->setEnterRoomSuccess(true);
  service_->handleIceFailedWithInfo(json::object());
  // The handler takes the entered flag back, so the service now counts as not entered; the next
  // step builds on this.
  EXPECT_FALSE(service_->enterRoomSuccess());
  EXPECT_EQ(recordsOf("iceError").size(), 2u);

  // Not entered and with the refresh stage cleared, the service is again where the first failure
  // caused a rejoin and a record. The leaving flag alone holds both back.
  QMConferenceStateWriter(*service_).setIsLeavingRoomBySelf(true);
  service_->setIsRefreshStage(false);
  service_->handleIceFailedWithInfo(json::object());
  EXPECT_EQ(recordsOf("iceError").size(), 2u);
  EXPECT_EQ(rejoins(), 1u);
}

TEST_F(FailuresTest, TheProjectionSenderExitsWithTheHostNotifiedAndKeepsTheNoBreakSpaces) {
  // Mode 1 without receiving is what makes the service a projection sender.
  make(true, 1, false);
  ASSERT_TRUE(service_->isMultiProjectorSender());
  // The same state in which an ordinary meeting reports error 8 and leaves with reason 3. The
  // sender tells neither the delegate nor the layout, and the host gets a status instead.
  service_->setIsRefreshStage(true);
  service_->handleIceFailedWithInfo(json::object());
  service_->handleHangupEventWithInfo({{"causeCode", 10001}});
  EXPECT_TRUE(delegate_->errors.empty());
  EXPECT_TRUE(layout_->reasons.empty());
  // The statuses are waited for before the snapshot is taken, and their order follows the two
  // calls: -42 for the lost connection, then -41 for the failed registration.
  ASSERT_TRUE(host_->errorStatuses.WaitCount(2, 20000));
  const std::vector<json> statuses = host_->errorStatuses.Snapshot();
  EXPECT_EQ(statuses[0]["status"], -42);
  const json lost = json::parse(statuses[0]["param"].get<std::string>());
  // The words are joined by no-break spaces up to "settings", and ordinary spaces stand around
  // "and". Both look alike on screen, but the texts are compared byte by byte, so replacing one
  // kind with the other fails the test.
  const std::string nbsp = "\u00a0";
  EXPECT_EQ(lost["errorMsgEn"], "The" + nbsp + "network" + nbsp + "is" + nbsp + "disconnect," +
                                    nbsp + "please" + nbsp + "check" + nbsp + "your" + nbsp +
                                    "network" + nbsp + "settings and retry");
  EXPECT_EQ(lost["errorMsgZh"], "投屏连接断开，请检查网络连接后重新投屏。");
  EXPECT_EQ(statuses[1]["status"], -41);
  EXPECT_EQ(json::parse(statuses[1]["param"].get<std::string>())["errorMsgEn"],
            "Failed to connect to the server, please try it again.");
  // One close notification for each of the two failures.
  EXPECT_EQ(closeApps_, 2);
  // The sender tells the projection monitor of the failed registration.
  ASSERT_EQ(api_->count(), 1u);
  EXPECT_EQ(api_->call(0).name, "notifyItMonitorForMultiProjectorWithType");

  // An outside sender reports the failed registration instead.
  make(false, 1, false);
  // The count of close notifications stays at 2 after this, so an outside sender's window is left
  // open. Its text has no full stop at the end, unlike the one sent to the host.
  service_->handleHangupEventWithInfo({{"causeCode", 10001}});
  EXPECT_EQ(delegate_->errors,
            (std::vector<FailureTold>{{7, "Failed to connect to the server, please try it again"}}));
  EXPECT_EQ(closeApps_, 2);
}

TEST_F(FailuresTest, MediaSignallingErrorsCountOnlyInVorlenMeetings) {
  make(true);
  // No setter has run yet, so this shows that a new service counts as a Vorlen meeting. With the
  // flag turned off, the next call leaves no record, and code 1 proves which of the two was kept.
  service_->handleMediaSignalErrorWithInfo({{"code", 1}});
  service_->setIsVorlenMeeting(false);
  service_->handleMediaSignalErrorWithInfo({{"code", 2}});
  const std::vector<json> records = recordsOf("signalError");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["code"], 1);
  EXPECT_FALSE(records[0].contains("errCode"));
}

TEST_F(FailuresTest, BothChannelsDecideTheNoNetworkBarAndErrorElevenOnlyBeforeEntering) {
  make(true);
  // The pair is shows first, closes second. Both are totals since the start of the test, so every
  // check below adds to the one before.
  auto bars = [&] {
    return std::make_pair(services_->count("showPermanentMessageWithType"),
                          services_->count("closePermanentMessageWithType"));
  };
  // The media channel's state takes effect within the call. The meeting channel's state goes
  // through the main queue, so the loop must run before its result can be read.
  service_->handleSignalingChannelState({{"action", "networkAction"}, {"isOpen", true}});
  EXPECT_TRUE(service_->mediaChannelConnected());
  service_->didGetConferenceSignalChannelOpenState(true);
  loop_.runUntilIdle();
  EXPECT_TRUE(service_->meetingChannelConnected());
  // The first channel to open changes nothing on the bar; the close comes when the second one is
  // open as well.
  EXPECT_EQ(bars(), std::make_pair(size_t{0}, size_t{1}));
  EXPECT_EQ(services_->last("closePermanentMessageWithType").args["type"], 4);

  service_->handleSignalingChannelState({{"action", "networkAction"}, {"isOpen", false}});
  // One channel left: the bar, no error yet.
  EXPECT_EQ(bars(), std::make_pair(size_t{1}, size_t{1}));
  EXPECT_TRUE(delegate_->errors.empty());
  // With the second channel gone too, the bar is shown again, and now error 11 is told because the
  // room is not yet entered.
  service_->didGetConferenceSignalChannelOpenState(false);
  loop_.runUntilIdle();
  EXPECT_EQ(bars(), std::make_pair(size_t{2}, size_t{1}));
  EXPECT_EQ(delegate_->errors, (std::vector<FailureTold>{{11, std::nullopt}}));
  // An internal user gets no dialog for the closed meeting channel.
  EXPECT_EQ(services_->dialogCount(), 0u);
  // The bar was shown twice, but this record was written once.
  EXPECT_EQ(recordsOf("NetworkUnAvailable").size(), 1u);
  EXPECT_EQ(recordsOf("NetworkUnAvailable")[0]["errCode"], "1113");
  EXPECT_EQ(recordsOf("MediaWssClosed").size(), 1u);
  EXPECT_EQ(recordsOf("ConferenceWssClosed").size(), 1u);

  // Entered: the bar, no error.
  service_->setEnterRoomSuccess(true);
  service_->checkForNetworkStatus();
  EXPECT_EQ(bars(), std::make_pair(size_t{3}, size_t{1}));
  // Still the one error from before entering.
  EXPECT_EQ(delegate_->errors.size(), 1u);
}

// One side lost while the other still answers: the bar shows once a channel
// that had been open is lost, or once the entered meeting's ICE fails, and
// goes when everything is up again; nothing else is told.
TEST_F(FailuresTest, OneLostSideShowsTheBarUntilItIsBack) {
  // kMediaOpen and kMediaLost speak of the media signalling channel, kMediaUp of the WebRTC
  // connection after an ICE failure. One coming back does not stand for the other.
  enum Step { kMediaOpen, kMediaLost, kMeetingOpen, kMeetingLost, kIceFailed, kMediaUp };
  struct BarCase {
    const char* name;
    bool entered;
    int64_t mode;
    std::vector<Step> steps;
    bool shownAfter;   // the bar's last word is show
    bool closedAtEnd;  // a close came after the last show
  };
  // The first case has no show although the media channel is down, because that channel was never
  // open. In "ICE gone, then the media server" the channel is lost and opens again, yet the bar
  // stays, since no kMediaUp followed the ICE failure. The projection sender loses its media
  // channel and shows no bar at all.
  const BarCase cases[] = {
      {"a channel still coming up", false, 0, {kMeetingOpen}, false, false},
      {"media coming up after the meeting", false, 0, {kMeetingOpen, kMediaOpen}, false, true},
      {"media server gone", true, 0, {kMediaOpen, kMeetingOpen, kMediaLost}, true, false},
      {"media server back", true, 0, {kMediaOpen, kMeetingOpen, kMediaLost, kMediaOpen}, true,
       true},
      {"meeting server gone", true, 0, {kMediaOpen, kMeetingOpen, kMeetingLost}, true, false},
      {"meeting server back", true, 0,
       {kMediaOpen, kMeetingOpen, kMeetingLost, kMeetingOpen}, true, true},
      {"ICE gone after entering", true, 0, {kMediaOpen, kMeetingOpen, kIceFailed}, true, false},
      {"ICE back", true, 0, {kMediaOpen, kMeetingOpen, kIceFailed, kMediaUp}, true, true},
      {"ICE gone, then the media server", true, 0,
       {kMediaOpen, kMeetingOpen, kIceFailed, kMediaLost, kMediaOpen}, true, false},
      {"ICE gone before entering: a rejoin", false, 0, {kMediaOpen, kMeetingOpen, kIceFailed},
       false, true},
      // A frozen cloud: both servers silent, then ICE's consent runs out too.
      // The meeting was entered: it waits, and comes back with them.
      {"both servers gone, then ICE", true, 0,
       {kMediaOpen, kMeetingOpen, kMediaLost, kMeetingLost, kIceFailed, kMeetingLost}, true, false},
      {"both servers and ICE back", true, 0,
       {kMediaOpen, kMeetingOpen, kMediaLost, kMeetingLost, kIceFailed, kMediaOpen, kMeetingOpen,
        kMediaUp},
       true, true},
      {"the projection sender", true, 1, {kMediaOpen, kMeetingOpen, kMediaLost}, false, true},
  };
  for (const BarCase& c : cases) {
    SCOPED_TRACE(c.name);
    make(true, c.mode);
    // The recorders are shared by all the cases, so calls left from the previous one would shift
    // the positions compared below.
    services_->clear();
    delegate_->errors.clear();
    service_->setEnterRoomSuccess(c.entered);
    for (Step step : c.steps) {
      switch (step) {
        case kMediaOpen:
        case kMediaLost:
          service_->handleSignalingChannelState(
              {{"action", "networkAction"}, {"isOpen", step == kMediaOpen}});
          break;
        case kMeetingOpen:
        case kMeetingLost:
          service_->didGetConferenceSignalChannelOpenState(step == kMeetingOpen);
          // Drained at every step, so that a queued meeting state is applied before the next step
          // and not after it.
          loop_.runUntilIdle();
          break;
        case kIceFailed:
          service_->handleIceFailedWithInfo({{"errCode", "402"}});
          break;
        case kMediaUp:
          service_->handleWebrtcUp();
          break;
      }
    }
    // Positions in the call list stand for time, and -1 means that no such call was made.
    ptrdiff_t lastShow = -1;
    ptrdiff_t lastClose = -1;
    const auto calls = services_->calls();
    for (size_t i = 0; i < calls.size(); ++i) {
      // Permanent messages of other types do not count, and a call without a type reads as -1 and
      // is skipped too.
      if (calls[i].args.value("type", -1) != 4) continue;
      if (calls[i].name == "showPermanentMessageWithType") lastShow = static_cast<ptrdiff_t>(i);
      if (calls[i].name == "closePermanentMessageWithType") lastClose = static_cast<ptrdiff_t>(i);
    }
    // The first check asks whether there was a show at all, even if a close came later. The second
    // asks for a close behind the last show: with no show, lastShow is -1, and a single close at
    // position 0 already counts, as it does when media comes up after the meeting.
    EXPECT_EQ(lastShow >= 0, c.shownAfter);
    EXPECT_EQ(lastClose > lastShow, c.closedAtEnd);
    EXPECT_TRUE(delegate_->errors.empty());
    EXPECT_EQ(closeApps_, 0);
  }
}

TEST_F(FailuresTest, MediaChannelStatesWithoutNetworkActionOnlyRecord) {
  make(true);
  // Starts out as connected, so that a message wrongly taken for a close would show as a change to
  // false.
  service_->setMediaChannelConnected(true);
  // This names the network action but has no isOpen, so the flag stays as it was. Together the
  // four messages leave one record of each kind, and neither the isOpen of another action nor a
  // plain array touches the state.
  service_->handleSignalingChannelState({{"errCode", 7}, {"action", "networkAction"}});
  service_->handleSignalingChannelState({{"state", "x"}});
  service_->handleSignalingChannelState({{"action", "other"}, {"isOpen", false}});
  service_->handleSignalingChannelState(json::array());
  EXPECT_TRUE(service_->mediaChannelConnected());
  EXPECT_EQ(recordsOf("VorlenWsError").size(), 1u);
  EXPECT_EQ(recordsOf("VorlenWsAction").size(), 1u);
  // While the user is leaving, even a complete close message is not applied.
  QMConferenceStateWriter(*service_).setIsLeavingRoomBySelf(true);
  service_->handleSignalingChannelState({{"action", "networkAction"}, {"isOpen", false}});
  EXPECT_TRUE(service_->mediaChannelConnected());
}

TEST_F(FailuresTest, TheFatalDialogsEndTheMeetingByTheKindOfUser) {
  // Outside user before entering: a closed channel shows the dialog of code 1.
  make(false);
  service_->didGetConferenceSignalChannelOpenState(false);
  loop_.runUntilIdle();
  ASSERT_EQ(services_->dialogCount(), 1u);
  const QMRecordingServices::Call dialog = services_->last("showToastDialogWithTitle");
  EXPECT_EQ(dialog.args["title"],
            "Can not connect to meeting server, check meeting Domain or local network");
  // Just the first button can be pressed on this dialog; the second reports false.
  EXPECT_FALSE(services_->pressDialogButton(0, QMRecordingServices::kSecondButton));
  // Cleared so that the list compared below holds what the button caused and nothing that the
  // closed channel had told before it.
  delegate_->errors.clear();
  EXPECT_TRUE(services_->pressDialogButton(0, QMRecordingServices::kFirstButton));
  // The press alone is not enough: its effect is read after the loop has run.
  loop_.runUntilIdle();
  EXPECT_EQ(delegate_->errors,
            (std::vector<FailureTold>{
                {5, "Can not connect to meeting server, check meeting Domain or local network"}}));

  // Two errors are delivered, but the total goes from 1 to 2, so they open one dialog between
  // them.
  service_->didGetError(0);
  service_->didGetError(7);
  loop_.runUntilIdle();
  ASSERT_EQ(services_->dialogCount(), 2u);
  EXPECT_EQ(services_->last("showToastDialogWithTitle").args["title"], "MeetingToken invalid");
  EXPECT_TRUE(services_->pressDialogButton(1, QMRecordingServices::kFirstButton));
  loop_.runUntilIdle();
  // The title and the reason told to the delegate differ in their first letter, and both are
  // matched exactly.
  EXPECT_EQ(delegate_->errors.back(), (FailureTold{2, "meetingToken invalid"}));
  EXPECT_EQ(closeApps_, 0);

  // Entered: no dialog for the closed channel.
  service_->setEnterRoomSuccess(true);
  service_->didGetConferenceSignalChannelOpenState(false);
  loop_.runUntilIdle();
  EXPECT_EQ(services_->dialogCount(), 2u);

  // An internal user's button only closes the window.
  make(true);
  // Clearing also starts the dialogs' numbering over, so the next one is index 0 again.
  services_->clear();
  service_->didGetError(1);
  loop_.runUntilIdle();
  delegate_->errors.clear();
  ASSERT_TRUE(services_->pressDialogButton(0, QMRecordingServices::kFirstButton));
  loop_.runUntilIdle();
  EXPECT_EQ(closeApps_, 1);
  EXPECT_TRUE(delegate_->errors.empty());
}

TEST_F(FailuresTest, LeaveStopsEveryTimerDropsLaterCallsAndIsHarmlessTwice) {
  make(true);
  auto& center = foundation::NotificationCenter::defaultCenter();
  int fired = 0;
  // Repeating timers of one second on the loop's own clock: advancing it by 1000 ms fires each of
  // the four once, without real waiting.
  auto timer = [&] {
    auto t = std::make_shared<QMTimer>(1.0, true, [&fired] { ++fired; });
    t->startTimer();
    return t;
  };
  service_->setEnterMeetingTimeoutTimer(timer());
  service_->setClickedFeedTimer(timer());
  service_->setTalkingMessageCheckTimer(timer());
  service_->setOfflineMessageCheckTimer(timer());
  loop_.advance(std::chrono::milliseconds(1000));
  EXPECT_EQ(fired, 4);
  service_->addParticipant({{"memberUUID", "m-1"}, {"memberType", 1}});
  ASSERT_EQ(service_->participants().size(), 1u);
  // Checked before leaving, so that the zero after it shows a removal and not an observer that was
  // never there.
  EXPECT_EQ(center.observerCount(qmnotify::kQueryProjectorStatus), 1u);

  bool queued = false;
  // The loop must not run between this and leave(), or the task would be done before it can be
  // dropped.
  service_->performOnMain([&] { queued = true; });  // queued before leave
  service_->leave();
  EXPECT_TRUE(service_->stage().isLeavingRoomBySelf);
  EXPECT_TRUE(service_->participants().empty());
  EXPECT_EQ(service_->signalingChannel(), nullptr);
  EXPECT_EQ(center.observerCount(qmnotify::kQueryProjectorStatus), 0u);
  service_->didGetError(0);
  service_->handleQenmeetingSignalingMessage(QMSignalingMessage(1, json::object()));
  // A timer still running would fire 120 times in this span, so a count that stays at 4 shows that
  // all four were stopped.
  loop_.advance(std::chrono::seconds(120));
  EXPECT_EQ(fired, 4);
  EXPECT_FALSE(queued);
  EXPECT_EQ(services_->dialogCount(), 0u);

  service_->leave();
  EXPECT_TRUE(service_->participants().empty());
  // leave() does not report back to the layout; reasons come from the failure paths.
  EXPECT_TRUE(layout_->reasons.empty());
}

TEST_F(FailuresTest, ADialogAnsweredAfterLeaveDoesNothing) {
  make(false);
  service_->didGetError(0);
  loop_.runUntilIdle();
  ASSERT_EQ(services_->dialogCount(), 1u);
  service_->leave();
  // The button can still be pressed, as the dialog outlives the leave, but its action finds
  // nothing left to do: no error is told and no window closes.
  EXPECT_TRUE(services_->pressDialogButton(0, QMRecordingServices::kFirstButton));
  loop_.runUntilIdle();
  EXPECT_TRUE(delegate_->errors.empty());
  EXPECT_EQ(closeApps_, 0);
}

TEST_F(FailuresTest, DestructionStopsTheTimersToo) {
  make(true);
  int fired = 0;
  // The test keeps its own reference, so the timer does not vanish with the service. That it stays
  // silent shows that the service's destruction stops it.
  auto t = std::make_shared<QMTimer>(1.0, false, [&fired] { ++fired; });
  t->startTimer();
  service_->setEnterMeetingTimeoutTimer(t);
  service_.reset();
  loop_.advance(std::chrono::seconds(5));
  EXPECT_EQ(fired, 0);
}

TEST_F(FailuresTest, AProjectorShowingTheShareInARoomMarksItAndUnpinsIt) {
  make(true);
  service_->addParticipants(json::array({
      {{"memberUUID", "room-1"}, {"memberType", 2}, {"screenCode", "AbC1"}, {"callState", {{"online", 1}}}},
      {{"memberUUID", "p-1"}, {"memberType", 1}, {"screenCode", "zz"}, {"callState", {{"online", 1}}}},
  }));
  auto share = std::make_shared<QMFeedClient>();
  // The share feed's id is the presenter's member id, p-1, behind "screen-".
  share->uuid = "screen-p-1";
  service_->addClient(share);
  service_->setShareScreenCacheId(std::string("screen-p-1"));
  service_->setLockedFeed(share);
  ASSERT_GE(service_->participantsWithOnline(true).size(), 2u);

  // Three queries that must change nothing: a projector that is not working, a list matching just
  // p-1, whose memberType is 1 and not 2, with a number in it that is passed over, and a bare text
  // where a list is expected.
  service_->queryProjectorStatus({{"isProjectorWorking", false}, {"screenCodeList", {"abc1"}}});
  service_->queryProjectorStatus({{"isProjectorWorking", true}, {"screenCodeList", {"zz", 3}}});
  service_->queryProjectorStatus({{"isProjectorWorking", true}, {"screenCodeList", "abc1"}});
  EXPECT_FALSE(share->projectorBySelf);
  EXPECT_EQ(service_->lockedFeed(), share);

  // Through the notification: an integer flag and a JSON array text.
  foundation::UserInfo info;
  // Here the flag is the integer 1 and the list is text to be parsed. The 7 is passed over, and
  // "ABC1" finds the room's "AbC1" because letter case does not count.
  info.emplace("isProjectorWorking", foundation::Value::int8(1));
  info.emplace("screenCodeList", *foundation::Value::text(R"([7, "ABC1"])"));
  foundation::NotificationCenter::defaultCenter().post(qmnotify::kQueryProjectorStatus, nullptr,
                                                       info);
  loop_.runUntilIdle();
  EXPECT_TRUE(share->projectorBySelf);
  // The share was pinned as the locked feed; marking it as projected also releases it.
  EXPECT_EQ(service_->lockedFeed(), nullptr);
}

TEST_F(FailuresTest, SmallQueries) {
  make(true);
  // regex_match takes the whole string, so nothing may stand before or after the 36 characters.
  // Hex digits of either case pass.
  const std::regex form("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}");
  const std::string a = QMConferenceService::createUUID();
  EXPECT_TRUE(std::regex_match(a, form)) << a;
  EXPECT_NE(a, QMConferenceService::createUUID());

  EXPECT_FALSE(service_->memberIsMaster("m-1"));
  // The list mixes a bare string, a number as memberUUID and the same member twice. The lookup
  // gets past the malformed entries and does not mind the duplicate.
  service_->setMasterMemberList(json::array({"m-1", {{"memberUUID", 5}}, {{"memberUUID", "m-1"}},
                                             {{"memberUUID", "m-1"}}}));
  EXPECT_TRUE(service_->memberIsMaster("m-1"));
  EXPECT_FALSE(service_->memberIsMaster("m-2"));
  // Anything but an array leaves no masters, as the object here does; the earlier list is not
  // kept.
  service_->setMasterMemberList(json::object());
  EXPECT_FALSE(service_->memberIsMaster("m-1"));
}

}  // namespace
