// The meeting window's controllers without a meeting: the code tables, the
// closing rules of errors and finishes, the leave reasons with their dialogs
// and reports, the rate address, the title, the renderer's data-source
// answers, and the display-power registration on a private bus with a fake
// logind.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/notification.h"
#include "nimbotest/recorder.h"
#include "qmconference/qmconferenceitemmodel.h"
#include "qmconference/qmconferenceservice.h"
#include "qmconference/qmfeedclient.h"
#include "qmconference/qmfeedsuserinfo.h"
#include "qmconference/qmsdkmeetingprivilege.h"
#include "qmconferencetest/qmconferenceserviceof.h"
#include "qmconferencetest/qmconferencestatewriter.h"
#include "qmconferencetest/qmrecordingmeetingapi.h"
#include "qmconferencetest/qmrecordingservices.h"
#include "qmsdk/qmbundlebridge.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmhostutils.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmsdkmeetingconfiginternal.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmonepersontoastview.h"
#include "qmviews/qmpopoverviewmanager.h"
#include "qmviews/qmscreenrecording.h"
#include "qmviews/qmtoastdialog.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews/qmwindowmanager.h"
#include "qmwindow/qmdisplaypower.h"
#include "qmwindow/qmhubviewcontroller.h"
#include "qmwindow/qmloadingview.h"
#include "qmwindow/qmmeetingbigview.h"
#include "qmwindow/qmmeetinghudview.h"
#include "qmwindow/qmmeetinglayoutviewcontroller.h"
#include "qmwindow/qmuisdkguiconfiginternal.h"
#include "qmwindow/qmuisdkmeetingwindow.h"
#include "qmwindow/qmviewmemberviewcontroller.h"
#include "uikittest/kit_test.h"
#include "windowtest/private_bus.h"

namespace {

using nlohmann::json;

class Host : public QMUISDKMeetingEventDelegate {
 public:
  void onMeetingJoined() override { reports.Add("joined"); }
  void onMeetingFinish(int64_t code, const std::optional<std::string>& reason) override {
    reports.Add("finish " + std::to_string(code) + " " + reason.value_or("<none>"));
  }
  void onError(int64_t code, const std::optional<std::string>& reason) override {
    reports.Add("error " + std::to_string(code) + " " + reason.value_or("<none>"));
  }
  // Claims the user-status callback alone. The finish and error lines expected throughout the
  // tests arrive even though this answers false for their selectors.
  bool respondsToSelector(QMUISDKMeetingEventSelector s) const override {
    return s == QMUISDKMeetingEventSelector::kOnMeetingUserStatusChange;
  }
  void onMeetingUserStatusChange(const std::shared_ptr<QMSDKMeetingUser>&,
                                 int64_t event) override {
    // The user is ignored on purpose: tests pass a null user here, so reading it would crash them.
    reports.Add("status " + std::to_string(event));
  }
  nimbotest::Recorder<std::string> reports;
};

// Pins the size of each table and a few rows, then codes around and between those rows. A new row
// must change the count here, and a new mapping for a code listed as unmapped fails the loops.
// Code 2 maps to host code 0, so zero is a real answer and not a sign for "no row".
TEST(MeetingWindowCodes, TheTablesMapTheirRowsAndNothingElse) {
  EXPECT_EQ(9u, std::size(QMUISDKMeetingWindow::kErrorRows));
  EXPECT_EQ(6u, std::size(QMUISDKMeetingWindow::kFinishRows));
  EXPECT_EQ(0, QMUISDKMeetingWindow::hostError(2));
  EXPECT_EQ(3, QMUISDKMeetingWindow::hostError(9));
  EXPECT_EQ(7, QMUISDKMeetingWindow::hostError(11));
  EXPECT_EQ(3, QMUISDKMeetingWindow::hostFinish(4));
  EXPECT_EQ(5, QMUISDKMeetingWindow::hostFinish(10));
  for (int64_t unmapped : {-1, 0, 1, 3, 12})
    EXPECT_FALSE(QMUISDKMeetingWindow::hostError(unmapped)) << unmapped;
  // Finish 2 has no row, and other tests lean on that: a window finished with 2 closes but tells
  // the host nothing.
  for (int64_t unmapped : {-1, 1, 2, 3, 6, 7, 11})
    EXPECT_FALSE(QMUISDKMeetingWindow::hostFinish(unmapped)) << unmapped;

  EXPECT_EQ(11u, std::size(QMMeetingLayoutViewController::kLeaveReasons));
  const QMLeaveReasonRow* kick = QMMeetingLayoutViewController::leaveReasonRow(0);
  ASSERT_NE(nullptr, kick);
  EXPECT_EQ(QMLeaveReasonRow::kFinish, kick->report);
  EXPECT_EQ(5, kick->code);
  EXPECT_EQ(nullptr, kick->text);
  EXPECT_STREQ("nil", QMMeetingLayoutViewController::leaveReasonRow(4)->text);
  EXPECT_EQ(QMLeaveReasonRow::kError, QMMeetingLayoutViewController::leaveReasonRow(10)->report);
  // Eleven rows cover reasons 0 to 10, so 11 and -1 are the nearest values outside at either end.
  // Both give a null row, which callers have to check before reading it.
  EXPECT_EQ(nullptr, QMMeetingLayoutViewController::leaveReasonRow(11));
  EXPECT_EQ(nullptr, QMMeetingLayoutViewController::leaveReasonRow(-1));
}

// Builds a window with its service and layout around a recording host and recording services. A
// test calls make(), drives the window or its layout, lets the loop run, and then reads what host_
// and services_ noted. make() may be called several times in a test; each call replaces window_
// and layout_ but keeps the two recorders.
class MeetingWindowTest : public ::testing::Test {
 protected:
  // The order matters: the window closes first, the loop then runs what the close has queued, and
  // only after that is the last reference dropped, with one more run for work queued by the
  // destruction. The staff flag belongs to a shared instance that outlives the test, so it is put
  // back here for the tests that set it.
  ~MeetingWindowTest() override {
    if (window_) window_->closeWindow();
    loop_.runUntilIdle();
    window_.reset();
    loop_.runUntilIdle();
    QMClientConfigManager::sharedInstance().setIsStaff(false);
  }
  // Replaces the current window, and with it layout_ and the service behind engine(); pointers
  // taken from the old ones must be fetched again. The meeting values and the interface values go
  // into separate configurations, which is why a title is passed in the second argument and the
  // mute flags in the first.
  void make(json meeting, json gui = json::object()) {
    auto config = std::make_shared<QMSDKMeetingConfigInternal>(meeting);
    window_ = QMUISDKMeetingWindow::create(std::make_shared<QMUISDKGuiConfigInternal>(gui),
                                           config, host_, services_);
    layout_ = window_->meetingLayoutViewController();
    // Asking for the view makes the layout build its widgets, so tests can read members such as
    // loadingView and bigVideoView straight after make() without showing a window.
    layout_->view();
  }
  // Runs the loop until the condition holds and returns whether it did, so callers must check the
  // result. Qt's own events are processed before each look at the condition, because closing and
  // visibility changes may still sit in Qt's queue.
  bool until(const std::function<bool()>& done) {
    return loop_.runUntil(
        [&] {
          uikittest::processEvents();
          return done();
        },
        20000);
  }
  // The window's service as the engine (the window holds its protocol).
  std::shared_ptr<QMConferenceService> engine() const {
    // The service belongs to the window of the latest make(), so tests that build several windows
    // take it anew for each.
    return QMConferenceServiceOf(window_->conferenceManager());
  }
  // Title of the most recent dialog. A dialog recorded without a title gives an empty string,
  // which is also what the test of leave reasons expects for a reason that has no row.
  std::string lastDialogTitle() const {
    return services_->last("showToastDialogWithTitle").args.value("title", "");
  }

  // Declared first, so it is destroyed last: the window, the services and the host all go while
  // the loop still exists.
  uikittest::KitRunLoop loop_;
  std::shared_ptr<Host> host_ = std::make_shared<Host>();
  // Shared by the windows of a test, so dialogs of an earlier window still count. Tests either
  // call clear() between cases or compare with a count taken before the step.
  std::shared_ptr<QMRecordingServices> services_ = std::make_shared<QMRecordingServices>();
  std::shared_ptr<QMUISDKMeetingWindow> window_;
  // Borrowed from window_. It is valid only as long as that window keeps its layout; a closed
  // window lets its layout go and then answers null for it.
  QMMeetingLayoutViewController* layout_ = nullptr;
};

TEST_F(MeetingWindowTest, ErrorsCloseUnlessNoMicIsAllowedAndFinishesCloseFirst) {
  // With allowNoMic off, even an error that has no host code closes the window. Code 3 is missing
  // from the error table, so the host hears nothing of it.
  make({{"allowNoMic", false}});
  window_->onError(3, std::string("unmapped"));
  EXPECT_TRUE(until([&] { return window_->isClosed(); }));
  EXPECT_EQ(0u, host_->reports.Count());

  make({});  // allowNoMic by default
  // With allowNoMic on, error 9 is a notice and not an end: it reaches the host as code 3 with its
  // text unchanged, while the window stays open and the leave page stays away.
  window_->onError(9, std::string("No Camera Device"));
  loop_.runUntilIdle();
  EXPECT_FALSE(window_->isClosed());
  EXPECT_FALSE(layout_->meetingRateView->isVisibleTo(layout_->view()));
  EXPECT_TRUE(host_->reports.CountIf([](const std::string& r) {
    return r == "error 3 No Camera Device";
  }) == 1);
  // Any other error ended the meeting: the leave page says so.
  window_->onError(7, std::nullopt);
  // Error 7 ends the meeting but leaves the window open on its leave page. Closing is then left to
  // the user, which is why isClosed() is still false after the wait.
  EXPECT_TRUE(until([&] { return layout_->meetingRateView->isVisibleTo(layout_->view()); }));
  EXPECT_FALSE(window_->isClosed());

  // A closed window is freed with its service and layout.
  std::weak_ptr<QMUISDKMeetingWindow> gone = window_;
  // Overwriting window_ drops the fixture's reference to the old window, and the loop run finishes
  // its deferred work. The weak pointer expires only if nothing else, such as the layout or a
  // queued call, still owns the window.
  make({});
  loop_.runUntilIdle();
  EXPECT_TRUE(gone.expired());
  // No loop run stands between the finish and the check, so a finish has to close the window
  // before onMeetingFinish returns. That holds even for code 2, which has no host code.
  window_->onMeetingFinish(2, std::nullopt);
  EXPECT_TRUE(window_->isClosed());
  window_->onMeetingUserStatusChange(nullptr, 9);
  window_->onMeetingUserStatusChange(nullptr, 8);
  // Two status events go in and exactly one comes out. The search from position 0 matches only
  // lines that begin with "status"; the count does not say which of the two codes was passed on.
  EXPECT_EQ(1u, host_->reports.CountIf([](const std::string& r) { return r.rfind("status", 0) == 0; }));
}

// However the window ends, the host hears once why: a close without a
// report of its own is the user leaving.
TEST_F(MeetingWindowTest, AWindowClosedWithoutAReportTellsTheHostTheUserLeftAndOtherwiseNothingMore) {
  // One way of ending a window: end performs it, and heard is the complete, ordered list of lines
  // the host must receive. An empty list means the host is told nothing at all.
  struct Case {
    const char* what;
    std::function<void()> end;
    std::vector<std::string> heard;
  };
  // The actions capture the fixture and not a window, because no window exists yet when the table
  // is built. Each one reads window_ and layout_ when it runs, after make() in the loop below has
  // set them.
  const Case cases[] = {
      {"the entering screen's close circle",
       [this] { layout_->loadingView->closeButtonPressed(); },
       {"finish 0 <none>"}},
      {"the close notice", [] { QMHostUtils::closeApp(); }, {"finish 0 <none>"}},
      {"the desktop closing the window",
       [this] { window_->window()->close(); },
       {"finish 0 <none>"}},
      {"a leave whose finish follows the closing in the same turn",
       [this] {
         QMHostUtils::closeApp();
         window_->onMeetingFinish(0, std::nullopt);
       },
       {"finish 0 <none>"}},
      {"a finish", [this] { window_->onMeetingFinish(5, std::nullopt); },
       {"finish 1 <none>"}},
      {"a finish the host is not told",
       [this] { window_->onMeetingFinish(2, std::nullopt); },
       {}},
      {"an error that ended the meeting, then the close circle",
       [this] {
         // The error has already told the host why the meeting ended, as code 4, so the later
         // close adds no line of its own.
         window_->onError(7, std::nullopt);
         QMHostUtils::closeApp();
       },
       {"error 4 <none>"}},
      {"a missing device's notice, then the close circle",
       [this] {
         // Differs from the case before it: a missing device does not end the meeting, so its
         // report does not count as the reason for the end. The close that follows still has to
         // say that the user left, which gives two lines.
         window_->onError(9, std::string("No Microphone Device"));
         QMHostUtils::closeApp();
       },
       {"error 3 No Microphone Device", "finish 0 <none>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host_->reports.Clear();
    make({});
    // The layout becomes the content of a window that is really shown, since one of the cases
    // closes it the way a desktop does, through the window itself.
    window_->window()->setContentViewController(layout_);
    window_->showWindow();
    loop_.runUntilIdle();
    c.end();
    ASSERT_TRUE(until([&] { return window_->isClosed(); }));
    // The closed state may be reached before queued reports have run. The extra turn lets a
    // second, unwanted line arrive in time to fail the comparison.
    loop_.runUntilIdle();
    EXPECT_EQ(c.heard, host_->reports.Snapshot());
  }
  // An internal user's host hears the close notice itself.
  host_->reports.Clear();
  make({{"isQenInternal", true}});
  // Being internal is set both in the values given to make() and on the service's own
  // configuration, which is the one the service and layout tests change directly. The other tests
  // for internal users do the same.
  engine()->meetingConfig()->setIsQenInternal(true);
  QMHostUtils::closeApp();
  ASSERT_TRUE(until([&] { return window_->isClosed(); }));
  loop_.runUntilIdle();
  EXPECT_EQ(0u, host_->reports.Count());
}

// Runs each reason through the whole chain: dialog, leave page, button, host report. Reasons 2 and
// 42 end without a report; 42 has no row at all, yet it still raises a dialog, with an empty
// title.
TEST_F(MeetingWindowTest, EachLeaveReasonShowsItsDialogAndReportsOnItsAcknowledgement) {
  const struct {
    int64_t reason;
    const char* report;  // null: nothing
  } cases[] = {
      {0, "finish 1 <none>"},
      {1, "finish 3 Other client join the meeting with same userId"},
      {2, nullptr},
      {4, "finish 5 nil"},
      {7, "finish 1 meeting locked"},
      {8, "error 2 Microphone Device Permission Not Grant"},
      {10, "error 6 join meeting timeout, please check local network"},
      {42, nullptr},
  };
  for (const auto& c : cases) {
    host_->reports.Clear();
    services_->clear();
    make({});
    // clear() has emptied the record, but building the window comes after it, so the count is
    // taken again here. The wait below then proves that the leave itself raised a dialog.
    const size_t before = services_->dialogCount();
    layout_->leaveRoomWithReason(c.reason);
    ASSERT_TRUE(until([&] { return services_->dialogCount() > before; })) << c.reason;
    EXPECT_TRUE(until([&] { return layout_->meetingRateView->isVisibleTo(layout_->view()); }));
    const QMLeaveReasonRow* row = QMMeetingLayoutViewController::leaveReasonRow(c.reason);
    // The expected title comes from the row's text key, so the check holds in any language.
    // Without a row there is no key, and the title must be empty.
    EXPECT_EQ(row ? QMViewsText(row->titleKey) : std::string(), lastDialogTitle()) << c.reason;
    // The press goes to the newest dialog. The host's lines are read only after it and one loop
    // run, because the report belongs to the acknowledgement.
    ASSERT_TRUE(services_->pressDialogButton(services_->dialogCount() - 1,
                                             QMRecordingServices::kFirstButton));
    loop_.runUntilIdle();
    const auto reports = host_->reports.Snapshot();
    if (c.report == nullptr) {
      EXPECT_TRUE(reports.empty()) << c.reason;
    } else {
      ASSERT_EQ(1u, reports.size()) << c.reason;
      EXPECT_EQ(c.report, reports[0]);
    }
  }
}

TEST_F(MeetingWindowTest, TheRateAddressIsSecuredAndEscapedAndMarksVisitors) {
  make({{"meetingUUID", "m-1"}}, {{"meetingRateUrl", "http://rate.example/page"}});
  // An address that is not https gives no rate page, even though the other values are the same as
  // in the accepted case below.
  EXPECT_FALSE(layout_->rateUrl());
  make({{"meetingUUID", "m-1"}}, {{"meetingRateUrl", "https://rate.example/page"}});
  // The identifier contains "&" and "=" because both have a meaning in a query. Left unescaped,
  // the value would end after "a" and a second parameter named "b" would appear; escaped, it reads
  // a%26b%3Dc.
  engine()->setConferenceId(std::string("a&b=c"));
  const std::optional<std::string> url = layout_->rateUrl();
  ASSERT_TRUE(url);
  EXPECT_NE(std::string::npos, url->find("meetingId=a%26b%3Dc")) << *url;
  // rfind with position 0 finds the text only at the very start, so this checks that the
  // configured page comes first and that the language is the first parameter.
  EXPECT_EQ(0u, url->rfind("https://rate.example/page?lang=", 0)) << *url;
  EXPECT_EQ(std::string::npos, url->find("visitor")) << *url;
}

TEST_F(MeetingWindowTest, TheTitleAndTheRendererAnswers) {
  // The title is topic plus code, "Weekly(ID:123)". Without a code the brackets go as well, and so
  // does the information button.
  make({}, {{"meetingTopic", "Weekly"}, {"meetingCode", "123"}});
  EXPECT_EQ("Weekly(ID:123)", layout_->titleText());
  // isHidden() reads the widget's own flag and so works here, where the window is never shown;
  // isVisible() would be false for a button that is meant to be seen. The other tests use
  // isVisibleTo() with an ancestor for the same reason.
  EXPECT_FALSE(layout_->headerView->meetingInfoButton->isHidden());
  make({}, {{"meetingTopic", "Weekly"}});
  EXPECT_EQ("Weekly", layout_->titleText());
  EXPECT_TRUE(layout_->headerView->meetingInfoButton->isHidden());
  // An unknown member gives a null view for both the main and the preview renderer, and a null
  // member on the main screen must be accepted without effect on the steps that follow.
  EXPECT_EQ(nullptr, layout_->rendererViewForClient("nobody"));
  EXPECT_EQ(nullptr, layout_->previewRendererViewForClient("nobody"));
  layout_->clientRendererViewOnMainScreen(nullptr);
  layout_->enterRoomSuccess();
  // The entry is announced twice on purpose: the second call has to leave the meeting page and the
  // running timer as the first one set them.
  layout_->enterRoomSuccess();
  EXPECT_TRUE(until([&] { return layout_->meetingView->isVisibleTo(layout_->view()); }));
  EXPECT_TRUE(layout_->bigVideoView->isTimerRunning());
  // Esc in the windowed layout does nothing.
  layout_->escPressed();
  loop_.runUntilIdle();
  EXPECT_FALSE(layout_->isFullScreen());
}

// Names longer than eight characters are cut to eight and get three dots; "Eightch8" has exactly
// eight and stays whole. Characters are counted as a reader sees them. Nine accented letters are
// eighteen code points, and the result keeps eight letters with their accents, which is sixteen.
// Nine flags are also eighteen code points, and a cut at eight of those would keep only four
// flags.
TEST_F(MeetingWindowTest, AnUnmuteRequestNamesTheMemberCutAtWholeCharacters) {
  make({});
  auto service = engine();
  service->addParticipants(json::array(
      {{{"memberUUID", "short"}, {"displayName", "Ann"}, {"memberType", 1}},
       {{"memberUUID", "exact"}, {"displayName", "Eightch8"}, {"memberType", 1}},
       // Nine characters, each of two code points (a letter and an accent).
       {{"memberUUID", "accents"}, {"displayName", "e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301"}, {"memberType", 1}},
       {{"memberUUID", "flags"}, {"displayName", "\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA\U0001F1EE\U0001F1F9\U0001F1EA\U0001F1F8\U0001F1F5\U0001F1F9\U0001F1EC\U0001F1F7\U0001F1E7\U0001F1EA\U0001F1F3\U0001F1F1\U0001F1E8\U0001F1ED"}, {"memberType", 1}}}));
  // Taken from the same text lookup the dialog uses, so the test checks how the name is cut and
  // joined and does not depend on the language.
  const std::string tail = QMViewsText("UNMUTE_RECEIVE_TOAST");
  const struct {
    const char* uuid;
    std::string title;
  } cases[] = {
      {"short", "Ann" + tail},
      {"exact", "Eightch8" + tail},
      {"accents", "e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301..." + tail},
      {"flags", std::string("\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA\U0001F1EE\U0001F1F9\U0001F1EA\U0001F1F8\U0001F1F5\U0001F1F9\U0001F1EC\U0001F1F7\U0001F1E7\U0001F1EA\U0001F1F3\U0001F1F1...") + tail},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(service->clientWithUUID(std::string(c.uuid))) << c.uuid;
    foundation::UserInfo info;
    // The notification carries an identifier and no name. The receiver has to find the member in
    // the service, which is why the members were added first.
    info.emplace("originUuid", *foundation::Value::text(c.uuid));
    foundation::NotificationCenter::defaultCenter().post(qmnotify::kUnmuteRequest, nullptr, info);
    // The title is read right after post() with no loop run between, so the handler must raise the
    // dialog while the notification is being delivered.
    EXPECT_EQ(c.title, lastDialogTitle()) << c.uuid;
  }
  // Unknown members, no user information or the wrong type: no dialog.
  const size_t dialogs = services_->dialogCount();
  foundation::UserInfo unknown;
  unknown.emplace("originUuid", *foundation::Value::text("nobody"));
  foundation::NotificationCenter::defaultCenter().post(qmnotify::kUnmuteRequest, nullptr, unknown);
  foundation::NotificationCenter::defaultCenter().post(qmnotify::kUnmuteRequest, nullptr);
  // The count after both posts equals the count before them: an identifier nobody has and a
  // notification without user information are both ignored.
  EXPECT_EQ(dialogs, services_->dialogCount());
}

// A single notification serves both directions, so the outcome depends on the present state: the
// first press pins P1, the second releases it. The pin is held in two places, the member's
// isLocked flag and the service's locked feed, and both have to change together.
TEST_F(MeetingWindowTest, TheMemberListsPinButtonTogglesThePin) {
  make({});
  auto service = engine();
  service->addParticipants(
      json::array({{{"memberUUID", "P1"}, {"displayName", "Pat"}, {"memberType", 1}}}));
  auto p1 = service->clientWithUUID(std::string("P1"));
  ASSERT_TRUE(p1);
  auto press = [&] {
    // Wraps the member under the key the handler reads, so the notification has the form it has
    // when the member list sends it.
    QMFeedsUserInfo info(QMFeedsUserInfo::kClientKey, {p1});
    foundation::NotificationCenter::defaultCenter().post(qmnotify::kLockMember, nullptr,
                                                         info.userInfo());
    loop_.runUntilIdle();
  };
  press();
  EXPECT_TRUE(p1->isLocked);
  ASSERT_TRUE(service->lockedFeed());
  EXPECT_EQ("P1", service->lockedFeed()->uuid);
  press();
  EXPECT_FALSE(service->lockedFeed());
  EXPECT_FALSE(p1->isLocked);
  // Without a member nothing changes.
  foundation::NotificationCenter::defaultCenter().post(qmnotify::kLockMember, nullptr);
  EXPECT_FALSE(p1->isLocked);
}

// The control names what a click would do, not the present state: with P1 pinned it offers to
// unlock, and with nothing pinned it offers to lock. Text and colour have to change together.
TEST_F(MeetingWindowTest, ThePinControlShowsWhetherTheMainViewsMemberIsPinned) {
  make({});
  auto service = engine();
  service->addParticipants(
      json::array({{{"memberUUID", "P1"}, {"displayName", "Pat"}, {"memberType", 1},
                    {"callState", {{"online", 1}}}}}));
  auto p1 = service->clientWithUUID(std::string("P1"));
  ASSERT_TRUE(p1);
  QMMeetingBigView* big = layout_->bigVideoView;
  // No host needed: the main view shows the member, not the host notice.
  service->meetingConfig()->setIsMeetingHostOpen(false);
  // The pin is set before the view is rendered, so the first rendering already has to draw the
  // pinned look.
  service->lockClientFeed(p1);
  service->setDisplayingClient(p1);
  layout_->clientRendererForView(p1, big);
  EXPECT_EQ(QMViewsText("Unlock_Member_ToolTips"), big->lockAndUnlockLabel->text().toStdString());
  EXPECT_EQ(QMColorUtils::colorWithHex("#177EE6", 1.0),
            big->lockAndUnlockInBigView->backgroundColor());
  EXPECT_EQ(14.0, big->lockAndUnlockInBigView->radius());
  // A null member releases the pin. The view is then refreshed by the layout's update call, and
  // the checks below read the new text and colours.
  service->lockClientFeed(nullptr);
  layout_->updateViewInternalFunction(p1, big);
  EXPECT_EQ(QMViewsText("Lock_To_Big_View"), big->lockAndUnlockLabel->text().toStdString());
  EXPECT_EQ(QMColorUtils::colorWithHex("#3D3D3D", 1.0),
            big->lockAndUnlockInBigView->backgroundColor());
  EXPECT_EQ(QMColorUtils::colorWithHex("#333333", 1.0), big->lockAndUnlockInBigView->hoverColor());
}

// While a hosted meeting waits for its host, the main view shows the notice with the hosts' names
// in place of the member, even though P1 is online and was asked for. Several names are joined by
// a comma without a space, giving "Hana,Hugo".
TEST_F(MeetingWindowTest, WithoutItsHostAHostedMeetingsMainViewNamesTheHostsAndBindsNothing) {
  make({});
  auto service = engine();
  service->meetingConfig()->setIsMeetingHostOpen(true);
  QMConferenceStateWriter(*service).setIsMaster(false);
  service->setMasterMemberList(json::array({{{"memberUUID", "H1"}, {"displayName", "Hana"}},
                                            {{"memberUUID", "H2"}, {"displayName", "Hugo"}}}));
  service->addParticipants(
      json::array({{{"memberUUID", "P1"}, {"displayName", "Pat"}, {"memberType", 1},
                    {"callState", {{"online", 1}}}}}));
  auto p1 = service->clientWithUUID(std::string("P1"));
  ASSERT_TRUE(p1);
  // Confirms that the setup produced the state under test. Without it, a change in how the service
  // decides this would show up as a puzzling failure of the labels further down.
  ASSERT_TRUE(service->isMasterNotInMeeting());
  QMMeetingBigView* big = layout_->bigVideoView;
  layout_->clientRendererForView(p1, big);
  EXPECT_FALSE(big->masterNotInMeetingLabel->isHidden());
  EXPECT_FALSE(big->masterNameLabel->isHidden());
  EXPECT_EQ(QMViewsText("MASTER_NAME_LABEL") + " Hana,Hugo",
            big->masterNameLabel->text().toStdString());
  EXPECT_TRUE(big->rendererView()->isHidden());
  EXPECT_TRUE(big->lockAndUnlockInBigView->isHidden());
  // An empty string means that no member was bound to the main renderer, which goes further than
  // its view merely being hidden.
  EXPECT_EQ("", layout_->renderString());
  // The host arrives: the member shows, the notice goes.
  QMConferenceStateWriter(*service).setIsMaster(true);
  // The same call with the same member now gives the opposite result. Only the master state
  // changed in between; neither H1 nor H2 was ever added as a participant.
  layout_->clientRendererForView(p1, big);
  EXPECT_TRUE(big->masterNameLabel->isHidden());
  EXPECT_FALSE(big->lockAndUnlockInBigView->isHidden());
  ASSERT_TRUE(big->client());
  EXPECT_EQ("P1", big->client()->uuid);
}

TEST(MeetingLayoutTables, ObserversAndJoinModesHaveTheirRows) {
  // Rows are checked at both ends and at two places between them, so a row inserted or moved
  // shifts an index and is noticed even where the count is corrected.
  ASSERT_EQ(21u, std::size(QMMeetingLayoutViewController::kObservers));
  EXPECT_STREQ(qmnotify::kRecvChatPlainTextMessage,
               QMMeetingLayoutViewController::kObservers[0].name);
  EXPECT_STREQ(qmnotify::kGetAppointmentDetail, QMMeetingLayoutViewController::kObservers[3].name);
  EXPECT_STREQ(qmnotify::kGetConferenceMember, QMMeetingLayoutViewController::kObservers[12].name);
  EXPECT_STREQ(qmnotify::kFullScreenShowAndHiddenPressed,
               QMMeetingLayoutViewController::kObservers[20].name);
  EXPECT_EQ(4u, std::size(QMMeetingLayoutViewController::kJoinModes));
  // The first argument stands for audio and the second for video. With neither there is no mode at
  // all, which the joining screen treats as "leave it as it was".
  EXPECT_EQ("AudioAndVideo", QMMeetingLayoutViewController::joinMode(true, true));
  EXPECT_EQ("AudioOnly", QMMeetingLayoutViewController::joinMode(true, false));
  EXPECT_EQ("VideoOnly", QMMeetingLayoutViewController::joinMode(false, true));
  EXPECT_FALSE(QMMeetingLayoutViewController::joinMode(false, false));
}

TEST_F(MeetingWindowTest, EveryObservedNotificationHasItsHandler) {
  make({});
  // At least one observer is asked for and not exactly one, because the default notification
  // center is shared and others may listen to the same name.
  for (const QMLayoutObserverRow& row : QMMeetingLayoutViewController::kObservers)
    EXPECT_GE(foundation::NotificationCenter::defaultCenter().observerCount(row.name), 1u)
        << row.name;
  // Posts without user information or from nobody in particular: no crash.
  for (const QMLayoutObserverRow& row : QMMeetingLayoutViewController::kObservers) {
    // The names are compared as strings, since comparing the two pointers would compare addresses
    // and not text. The network-loss notice raises a dialog with buttons and has its own part in a
    // later test.
    if (std::string(row.name) == qmnotify::kNetWorkUnAvaliable ||
        std::string(row.name) == qmnotify::kShowRatePage)
      continue;
    foundation::NotificationCenter::defaultCenter().post(row.name, nullptr);
  }
  loop_.runUntilIdle();
  EXPECT_FALSE(window_->isClosed());
}

// The appointment an internal user's service fetched.
std::shared_ptr<QMConferenceItemModel> appointment(json fields) {
  return std::make_shared<QMConferenceItemModel>(fields);
}

// Checks which source fills the joining screen. An internal user gets name, password and meeting
// type from the appointment; another user keeps the topic and code from the interface
// configuration, although the service has an appointment too.
TEST_F(MeetingWindowTest, TheJoiningScreenFollowsTheAppointmentAndTheJoinChoice) {
  QMBundleBridge::setLanguage(std::string("en"));
  // The mode follows the two mute flags: both set give "AudioAndVideo", audio alone "AudioOnly",
  // and neither gives none. Meeting type 2 drops the video part, so the same two flags give
  // "AudioOnly", and the video flag alone gives no mode.
  const struct {
    bool internal;
    int64_t meetingType;
    bool muteAudio, muteVideo;
    const char* label;     // the loading line's key
    const char* mode;      // the banner's mode; null: left as it was
  } cases[] = {
      {true, 1, true, true, "ENTERING_VIDEO_ROOM_TIPS", "AudioAndVideo"},
      {true, 1, true, false, "ENTERING_VIDEO_ROOM_TIPS", "AudioOnly"},
      {true, 1, false, true, "ENTERING_VIDEO_ROOM_TIPS", "VideoOnly"},
      {true, 1, false, false, "ENTERING_VIDEO_ROOM_TIPS", nullptr},
      {true, 2, true, true, "ENTERING_VOICE_ROOM_TIPS", "AudioOnly"},
      {true, 2, false, true, "ENTERING_VOICE_ROOM_TIPS", nullptr},
      {false, 1, false, true, "ENTERING_VIDEO_ROOM_TIPS", "VideoOnly"},
  };
  for (const auto& c : cases) {
    make({{"isQenInternal", c.internal}, {"muteAudio", c.muteAudio}, {"muteVideo", c.muteVideo}},
         {{"meetingTopic", "Weekly"}, {"meetingCode", "123"}});
    auto service = engine();
    service->meetingConfig()->setIsQenInternal(c.internal);
    service->setDetailAppointment(appointment(
        {{"appointmentName", "Plan"}, {"password", "556677"}, {"meetingType", c.meetingType},
         {"starttimeGMT", 1700000000000}, {"endtimeGMT", 1700003600000}}));
    // The screen does not watch the service's appointment: storing it changes nothing until this
    // notification tells the layout to read it.
    qmnotify::post<qmnotify::GetAppointmentDetail>(service.get());
    loop_.runUntilIdle();
    QMLoadingView* loading = layout_->loadingView;
    const std::string what = std::string(c.label) + " " + (c.mode ? c.mode : "-");
    EXPECT_EQ(QMViewsText(c.label), loading->loadingSmallLabel->text().toStdString()) << what;
    // A null mode in the table is compared as an empty optional, because a new window starts
    // without a mode and none must have been set.
    EXPECT_EQ(c.mode ? std::optional<std::string>(c.mode) : std::nullopt,
              loading->defaultSettingMode) << what;
    EXPECT_TRUE(loading->loadingView1->isHidden());
    EXPECT_FALSE(loading->loadingView2->isHidden());
    if (c.internal) {
      // The internal title carries the meeting code from the appointment.
      EXPECT_EQ("Plan(Password:556677)", layout_->headerView->meetingTitle->text().toStdString());
      EXPECT_EQ("Plan", loading->meetingTitleLabel->text().toStdString());
      // Only the password part is searched for. The label also carries the appointment's times,
      // and leaving them out keeps the check free of how they are formatted.
      EXPECT_NE(std::string::npos,
                loading->timePasswordLabel->text().toStdString().find(" Password: 556677"));
    } else {
      EXPECT_EQ("Weekly(ID:123)", layout_->headerView->meetingTitle->text().toStdString());
      EXPECT_EQ("Weekly", loading->meetingTitleLabel->text().toStdString());
    }
  }
  // Locked: the state joins the title. After the entry the screen stays.
  auto privilege = std::make_shared<QMSDKMeetingPrivilege>();
  // The last row of the table left a window for a user who is not internal. Its service is
  // switched to internal here, so the same window now shows the appointment's title, with the lock
  // state added inside the brackets after the password.
  privilege->isLocked = true;
  engine()->setMeetingPrivilege(privilege);
  engine()->meetingConfig()->setIsQenInternal(true);
  qmnotify::post<qmnotify::GetAppointmentDetail>();
  loop_.runUntilIdle();
  EXPECT_EQ("Plan(Password:556677,Unpin)", layout_->headerView->meetingTitle->text().toStdString());
  QMBundleBridge::setLanguage(std::string("zh-Hans"));
  // Changing the language does not redraw anything here; the title is built again, in the new
  // language, when the notification arrives.
  qmnotify::post<qmnotify::GetAppointmentDetail>();
  loop_.runUntilIdle();
  EXPECT_EQ("Plan(密码:556677,取消锁定)", layout_->headerView->meetingTitle->text().toStdString());
  EXPECT_NE(std::string::npos,
            layout_->loadingView->timePasswordLabel->text().toStdString().find(" 密码: 556677"));
  // The language is set for the whole program and not for a window, so it has to be released
  // before other tests run.
  QMBundleBridge::setLanguage(std::nullopt);
  layout_->enterRoomSuccess();
  // A different appointment arrives after the entry. The joining screen no longer follows it and
  // keeps "Plan" from before.
  engine()->setDetailAppointment(appointment({{"appointmentName", "Other"}}));
  qmnotify::post<qmnotify::GetAppointmentDetail>();
  loop_.runUntilIdle();
  EXPECT_EQ("Plan", layout_->loadingView->meetingTitleLabel->text().toStdString());
}

TEST_F(MeetingWindowTest, AnAppointmentWithoutNameOrCodeOrDetailsLeavesTheTitle) {
  make({{"isQenInternal", true}});
  auto service = engine();
  service->meetingConfig()->setIsQenInternal(true);
  // Keeps the title the window starts with, so the check compares with that and not with a fixed
  // text.
  const std::string before = layout_->headerView->meetingTitle->text().toStdString();
  // No details yet: nothing to show.
  qmnotify::post<qmnotify::GetAppointmentDetail>();
  // An empty name counts as no name. With no code either, the appointment offers nothing to build
  // a title from, and the earlier title must survive both notifications.
  service->setDetailAppointment(
      appointment({{"appointmentName", ""}, {"memberList", json::array()}}));
  qmnotify::post<qmnotify::GetAppointmentDetail>();
  loop_.runUntilIdle();
  EXPECT_EQ(before, layout_->headerView->meetingTitle->text().toStdString());
  // A model with no fields gives no text at all, which lets the caller tell "nothing to show" from
  // an empty title.
  EXPECT_FALSE(layout_->appointmentTitleText(QMConferenceItemModel()));
}

TEST_F(MeetingWindowTest, ThePersonCountBeforeTheEntry) {
  QMBundleBridge::setLanguage(std::string("en"));
  make({});
  auto service = engine();
  QMLoadingView* loading = layout_->loadingView;
  auto count = [&] {
    // As with the appointment, adding a participant does not move the count by itself: the label
    // is rebuilt on this notification, so each step posts it before reading.
    qmnotify::post<qmnotify::GetConferenceMember>(service.get());
    loop_.runUntilIdle();
  };
  count();
  // With nobody in the meeting the screen shows its no-person line and hides the avatars; the
  // first online member swaps the two.
  EXPECT_FALSE(loading->noPersonLabel->isHidden());
  EXPECT_TRUE(loading->avatorView->isHidden());
  service->addParticipants(json::array(
      {{{"memberUUID", "P1"}, {"displayName", "Pat"}, {"memberType", 1},
        {"callState", {{"online", 1}}}}}));
  count();
  EXPECT_TRUE(loading->noPersonLabel->isHidden());
  EXPECT_FALSE(loading->avatorView->isHidden());
  // English puts a space before the verb; the singular for one person.
  EXPECT_EQ("In the meeting: 1 person", loading->personCountLabel->text().toStdString());
  service->addParticipants(json::array(
      {{{"memberUUID", "P2"}, {"displayName", "Sam"}, {"memberType", 1},
        {"callState", {{"online", 1}}}}}));
  count();
  EXPECT_EQ("In the meeting: 2 people", loading->personCountLabel->text().toStdString());
  QMBundleBridge::setLanguage(std::string("zh-Hans"));
  // The text comes from a static function, so the other language can be checked with a plain
  // number and without another window.
  EXPECT_EQ("已有2人入会", QMMeetingLayoutViewController::personCountText(2));
  QMBundleBridge::setLanguage(std::string("en"));
  // After the entry the count stays as it was.
  layout_->enterRoomSuccess();
  // A third member is online by now, but the entry has ended the counting, so the label must still
  // say two.
  service->addParticipants(json::array(
      {{{"memberUUID", "P3"}, {"displayName", "Kim"}, {"memberType", 1},
        {"callState", {{"online", 1}}}}}));
  count();
  EXPECT_EQ("In the meeting: 2 people", loading->personCountLabel->text().toStdString());
  QMBundleBridge::setLanguage(std::nullopt);
}

// The mark is for messages the user cannot see. The same notification is posted twice, first with
// the chat page shown and then with it hidden, and only the second may light the dot.
TEST_F(MeetingWindowTest, AChatMessageMarksTheHubWhileTheChatIsHidden) {
  make({});
  QMMeetingHUDView* hud = layout_->hubViewController()->hudView();
  ASSERT_NE(nullptr, hud->messageRedDot);
  // Sets the starting state by hand, so the result does not depend on how the hub was built.
  hud->messageRedDot->hide();
  uikit::View* chat = layout_->viewMemberViewController()->webChatView;
  ASSERT_NE(nullptr, chat);
  chat->show();
  foundation::NotificationCenter::defaultCenter().post(qmnotify::kRecvChatPlainTextMessage,
                                                       nullptr);
  loop_.runUntilIdle();
  EXPECT_TRUE(hud->messageRedDot->isHidden());
  chat->hide();
  foundation::NotificationCenter::defaultCenter().post(qmnotify::kRecvChatPlainTextMessage,
                                                       nullptr);
  loop_.runUntilIdle();
  EXPECT_FALSE(hud->messageRedDot->isHidden());
}

// The flag is written to the service and nothing is called on the layout, so the control has to
// learn of the change by itself during the loop run. Both directions are checked, since the
// control starts hidden and a missed "off" would otherwise go unnoticed.
TEST_F(MeetingWindowTest, TheLayoutSwitchFollowsTheVideoMixingFlag) {
  make({});
  QWidget* sw = layout_->bigVideoView->switchCellAndPipBigView;
  ASSERT_NE(nullptr, sw);
  EXPECT_TRUE(sw->isHidden());
  QMConferenceStateWriter(*engine()).setVideoMixingFlag(true);
  loop_.runUntilIdle();
  EXPECT_FALSE(sw->isHidden());
  QMConferenceStateWriter(*engine()).setVideoMixingFlag(false);
  loop_.runUntilIdle();
  EXPECT_TRUE(sw->isHidden());
}

TEST_F(MeetingWindowTest, TheMeetingInformationPopoverShowsWhatTheUserHas) {
  make({}, {{"meetingTopic", "Weekly"}, {"meetingCode", "123"}});
  auto* info = QMPopoverViewManager::sharedInstance()->meetingInfoViewController();
  ASSERT_NE(nullptr, info->currentPopover());
  // Sending the button's own signal also covers the connection between the button and its handler.
  // The second half calls the handler directly and tests its decision alone.
  emit layout_->headerView->meetingInfoButton->clicked();
  EXPECT_TRUE(until([&] { return info->currentPopover()->isShown(); }));
  info->currentPopover()->close();
  // An internal user without the appointment yet sees nothing.
  make({});
  engine()->meetingConfig()->setIsQenInternal(true);
  // The controller is asked for again because the window was replaced. The one from the first half
  // may belong to the earlier window.
  info = QMPopoverViewManager::sharedInstance()->meetingInfoViewController();
  layout_->meetingInfoButtonPressed();
  loop_.runUntilIdle();
  EXPECT_FALSE(info->currentPopover()->isShown());
}

// One long walk through full screen, where each step starts from the state the last one left, so
// steps cannot be moved freely. The panel and the hub are single widgets that change parents
// between the windowed frames and the big view. Two delays run against each other: the hub hides
// about one second after the pointer leaves or the mode begins, the panel two seconds after the
// mode begins.
TEST_F(MeetingWindowTest, FullScreenCarriesThePanelsHidesTheHubAndReturnsToTheWindow) {
  using namespace std::chrono_literals;
  make({}, {{"meetingTopic", "Weekly"}, {"meetingCode", "123"}});
  // In its window, as a join puts it.
  window_->window()->setContentViewController(layout_);
  window_->showWindow();
  layout_->enterRoomSuccess();
  loop_.runUntilIdle();
  std::vector<std::string> posts;
  auto& center = foundation::NotificationCenter::defaultCenter();
  for (const char* name : {qmnotify::kHubAndRightViewsShow, qmnotify::kHubAndRightViewsHidden,
                           qmnotify::kViewDidEnterScreenMode}) {
    // The address of posts serves as the observer's key, and the callback writes to that local
    // list. The observer therefore has to be removed before the function returns.
    center.addObserver(&posts, name,
                       [&posts, name](const foundation::Notification&) { posts.push_back(name); });
  }
  QWidget* panel = layout_->viewMemberViewController()->view();
  QWidget* hub = layout_->hubViewController()->view();
  QMMeetingBigView* big = layout_->bigVideoView;
  // The strip beside the full-screen window: its picture tells its form.
  auto strip = [] {
    // Folds three states into one string: "closed" with no controller or a hidden window,
    // kShowAndHiddenImage while the panel is out, and kShowImage while it is tucked away.
    auto* c = QMWindowManager::sharedInstance()->fullScreenShowHiddenWindowController();
    if (c == nullptr || !c->window()->isVisible()) return std::string("closed");
    return c->fullScreenShowHiddenView()->imageName();
  };
  auto post = [&](const char* name) {
    center.post(name, nullptr);
    loop_.runUntilIdle();
  };

  layout_->fullscreenButtonPressed();
  loop_.runUntilIdle();
  ASSERT_TRUE(layout_->isFullScreen());
  // The same panel and hub are now children of the big view's own containers. The windowed
  // containers are left empty and hidden, so nothing of them covers the video.
  EXPECT_EQ(big->rightView, panel->parentWidget());
  EXPECT_EQ(big->hubView, hub->parentWidget());
  EXPECT_TRUE(layout_->rightView->isHidden());
  EXPECT_TRUE(layout_->bottemView->isHidden());
  EXPECT_EQ(big->hubView->size(), hub->size());
  EXPECT_EQ(QMFullScreenShowHiddenView::kShowAndHiddenImage, strip());
  EXPECT_EQ("conf_big_view_exit_screen_normal", imageNameOf(big->fullScreenButton));
  EXPECT_EQ(QMViewsText("EXIT_FULLSCREEN_TIPS"), big->fullScreenButton->toolTip().toStdString());
  // (The pointer's entry into the moved views may show the hub again.)
  EXPECT_EQ(1, std::count(posts.begin(), posts.end(), qmnotify::kViewDidEnterScreenMode));
  // Only the first post is checked, along with the single entry notice. Later show posts may come
  // from the pointer, so their number is not fixed.
  EXPECT_EQ(qmnotify::kHubAndRightViewsShow, posts.front());

  // The hub stays while a popover is open when its second is up.
  layout_->meetingInfoButtonPressed();
  auto* info = QMPopoverViewManager::sharedInstance()->meetingInfoViewController();
  ASSERT_TRUE(until([&] { return info->currentPopover()->isShown(); }));
  // At 1.1 seconds the one-second hide has come due, and the open popover is what keeps the hub in
  // place.
  loop_.advance(1100ms);
  EXPECT_FALSE(big->hubView->isHidden());
  // Two seconds after entering, the panel goes behind the strip; the
  // panel's flag stays as it was.
  loop_.advance(1000ms);
  // 1100 ms and 1000 ms make 2.1 seconds since the entry, just past the two at which the panel
  // hides.
  EXPECT_TRUE(big->rightView->isHidden());
  EXPECT_EQ(QMFullScreenShowHiddenView::kShowImage, strip());
  EXPECT_FALSE(layout_->fullScreenMemberViewShow());
  // The strip's button shows the panel and hides it again.
  post(qmnotify::kFullScreenShowAndHiddenPressed);
  // The button works on the panel and the flag together. After the timed hide the flag was already
  // false, so the first press shows the panel, and the second one hides it.
  EXPECT_FALSE(big->rightView->isHidden());
  EXPECT_TRUE(layout_->fullScreenMemberViewShow());
  EXPECT_EQ(QMFullScreenShowHiddenView::kShowAndHiddenImage, strip());
  post(qmnotify::kFullScreenShowAndHiddenPressed);
  EXPECT_TRUE(big->rightView->isHidden());
  EXPECT_FALSE(layout_->fullScreenMemberViewShow());
  EXPECT_EQ(QMFullScreenShowHiddenView::kShowImage, strip());
  // The captions are in the panel: asking for them shows it.
  post(qmnotify::kShowCaptionView);
  EXPECT_FALSE(big->rightView->isHidden());
  EXPECT_TRUE(layout_->fullScreenMemberViewShow());

  // With the popover closed, the pointer leaving hides the hub a second later.
  info->currentPopover()->close();
  loop_.runUntilIdle();
  // Emptied so that the comparison below can ask for the exact list: one hidden notice and nothing
  // else.
  posts.clear();
  layout_->mouseExitForScreen();
  loop_.runUntilIdle();
  // 900 ms lies just before the one-second delay, and the next 200 ms go just past it. The pair
  // shows both that the hub waits and that it then goes.
  loop_.advance(900ms);
  EXPECT_FALSE(big->hubView->isHidden());
  loop_.advance(200ms);
  EXPECT_TRUE(big->hubView->isHidden());
  EXPECT_TRUE(big->fullScreenButton->isHidden());
  EXPECT_EQ(std::vector<std::string>{qmnotify::kHubAndRightViewsHidden}, posts);
  // The pointer's return acts at once, with no loop run. It also stops the hide timer, or a delay
  // already running would take the hub away under the pointer.
  layout_->mouseEnterForFullScreen();
  EXPECT_FALSE(big->hubView->isHidden());
  EXPECT_FALSE(big->fullScreenButton->isHidden());
  EXPECT_FALSE(layout_->isRightHiddenTimerRunning());

  // Esc comes back: the windowed frames, and the window of 1280 x 720 at
  // (100, 150) from its screen's bottom left.
  layout_->escPressed();
  loop_.runUntilIdle();
  ASSERT_FALSE(layout_->isFullScreen());
  // Both widgets are back under their windowed parents, and the hub's size again matches its
  // container, so it did not keep its full-screen size.
  EXPECT_EQ(layout_->rightView, panel->parentWidget());
  EXPECT_EQ(layout_->bottemView, hub->parentWidget());
  EXPECT_FALSE(layout_->rightView->isHidden());
  EXPECT_TRUE(big->hubView->isHidden());
  EXPECT_EQ(hub->size(), layout_->bottemView->size());
  // The constant counts y from the bottom edge while Qt counts from the top, so the widget's frame
  // is flipped with its parent's height before the two are compared.
  EXPECT_EQ(QMMeetingLayoutViewController::kWindowedBigView,
            uikit::rectFromBottomLeft(uikit::frameOf(big), big->parentWidget()->height()));
  EXPECT_FALSE(layout_->isRightHiddenTimerRunning());
  EXPECT_EQ("closed", strip());
  EXPECT_EQ("conf_big_view_full_screen_normal", imageNameOf(big->fullScreenButton));
  EXPECT_EQ(QMViewsText("FULLSCREEN_TIPS"), big->fullScreenButton->toolTip().toStdString());
  // It stays on the screen: where that frame does not fit, its top left
  // corner, title bar and close dots included, is on the screen.
  uikit::Window* w = window_->window();
  // Two rectangles are needed: the whole screen is the base for the flip from the bottom left, and
  // the available part, without desktop panels, decides whether the window fits.
  const QRect screen = w->screen()->geometry();
  const QRect usable = w->screen()->availableGeometry();
  // On a screen 1080 high, a window 720 high standing 150 above the bottom has its top at 1080 -
  // 150 - 720 = 210.
  uikit::Rect expected = uikit::rectFromBottomLeft(
      QMMeetingLayoutViewController::kWindowAfterFullScreen, screen.height());
  // The flipped frame is relative to its screen. Adding the screen's origin gives desktop
  // coordinates, which matters where the window is not on a screen that starts at (0, 0).
  const QRect partFrame(expected.x + screen.x(), expected.y + screen.y(), expected.width,
                        expected.height);
  EXPECT_EQ(w->size(), partFrame.size());
  // The size must match in either case. The exact position is asked for only where the frame fits;
  // on a smaller screen the top left corner and a point 80 by 40 inside it must be reachable.
  if (usable.contains(partFrame)) {
    EXPECT_EQ(partFrame, w->geometry());
  } else {
    EXPECT_TRUE(usable.contains(w->geometry().topLeft())) << w->geometry().x() << "," << w->geometry().y();
    EXPECT_TRUE(usable.contains(w->geometry().topLeft() + QPoint(80, 40)));
  }
  // No line of the windowed layout crosses the video in full screen.
  layout_->fullscreenButtonPressed();
  loop_.runUntilIdle();
  EXPECT_TRUE(layout_->middleLine->isHidden());
  layout_->fullscreenButtonPressed();
  loop_.runUntilIdle();
  EXPECT_FALSE(layout_->middleLine->isHidden());
  // Late: the panel's hide after the user already left only closes the
  // strip, and the chat page in the window changes nothing of full screen.
  layout_->hiddenMemberList();
  post(qmnotify::kShowWebChatView);
  EXPECT_EQ("closed", strip());
  EXPECT_FALSE(layout_->rightView->isHidden());
  // Ends the observation while posts still exists; a later notification would otherwise write to a
  // list that is gone.
  center.removeObserver(&posts);
}

// Covers the two prompts of a first entry: the notice that the host's restriction overrules the
// user's choice, and the prompt for a user who is alone. Repeated entries must not bring back
// either.
TEST_F(MeetingWindowTest, TheFirstEntryPromptsWhenAloneOrRestrictedAndLaterEntriesDoNot) {
  // The host's restriction against the user's join choice.
  const struct {
    bool audioAllowed, videoAllowed, muteAudio, muteVideo, isMaster;
    const char* notice;  // null: none
  } restrictions[] = {
      {false, true, false, false, false, "MASTER_NOT_ALLOW_OPEN_AUDIO_BUT_SELECT_OPEN"},
      {false, false, false, true, false, "MASTER_NOT_ALLOW_OPEN_AUDIO_BUT_SELECT_OPEN"},
      {true, false, false, false, false, "MASTER_NOT_ALLOW_OPEN_VIDEO_BUT_SELECT_OPEN"},
      {false, false, true, false, false, "MASTER_NOT_ALLOW_OPEN_VIDEO_BUT_SELECT_OPEN"},
      {false, false, false, false, false, "MASTER_NOT_ALLOW_AUDIO_AND_VIDEO"},
      {false, false, true, true, false, nullptr},
      {true, true, false, false, false, nullptr},
      {false, false, false, false, true, nullptr},
  };
  for (const auto& c : restrictions) {
    services_->clear();
    make({{"muteAudio", c.muteAudio}, {"muteVideo", c.muteVideo}});
    auto service = engine();
    service->meetingConfig()->setIsMeetingHostOpen(true);
    QMConferenceStateWriter(*service).setIsMaster(c.isMaster);
    auto privilege = std::make_shared<QMSDKMeetingPrivilege>();
    privilege->unAudioMute = c.audioAllowed;
    privilege->unVideoMute = c.videoAllowed;
    // Host mode, master state and privilege are all in place before the entry, because the entry
    // is the moment at which they are compared with the choice.
    service->setMeetingPrivilege(privilege);
    layout_->enterRoomSuccess();
    // The second entry would raise the notice again if it were not tied to the first; the count of
    // one below depends on this.
    layout_->enterRoomSuccess();
    loop_.runUntilIdle();
    const std::string what = c.notice ? c.notice : "none";
    if (c.notice == nullptr) {
      EXPECT_EQ(0u, services_->dialogCount()) << what;
    } else {
      EXPECT_EQ(1u, services_->dialogCount()) << what;
      EXPECT_EQ(QMViewsText(c.notice), lastDialogTitle()) << what;
    }
  }

  // Alone: the appointment's single member, or nobody else online.
  const json self = {{"memberUUID", "self"}, {"displayName", "Me"}};
  const json room = {{"memberUUID", "R1"}, {"displayName", "Room"}, {"memberType", 2}};
  // oneMember holds only when the appointment lists a single member and no room; then the prompt
  // shows even with somebody else online. With a room listed, or with an empty member list, it
  // shows only while no other member is online, and in its other form.
  const struct {
    json appointment;
    bool otherOnline;
    bool shown, oneMember;
  } alone[] = {
      {{{"memberList", json::array({self})}, {"roomList", json::array()}}, true, true, true},
      {{{"memberList", json::array({self})}, {"roomList", json::array({room})}}, false, true,
       false},
      {{{"memberList", json::array({self})}, {"roomList", json::array({room})}}, true, false,
       false},
      {{{"memberList", json::array()}}, false, true, false},
  };
  for (const auto& c : alone) {
    make({});
    auto service = engine();
    service->setDetailAppointment(appointment(c.appointment));
    if (c.otherOnline) {
      service->addParticipants(json::array({{{"memberUUID", "P1"},
                                             {"displayName", "Pat"},
                                             {"memberType", 1},
                                             {"callState", {{"online", 1}}}}}));
    }
    QMOnePersonToastView* toast = layout_->bigVideoView->onePersonToastView;
    ASSERT_NE(nullptr, toast);
    // Hidden by hand first, so that a visible prompt after the entry can only come from the entry.
    toast->hide();
    layout_->enterRoomSuccess();
    loop_.runUntilIdle();
    EXPECT_EQ(c.shown, !toast->isHidden()) << c.appointment.dump();
    if (c.shown) {
      EXPECT_EQ(c.oneMember, toast->isOneMember()) << c.appointment.dump();
    }
    // A later entry (after a re-join) prompts nothing and keeps the
    // meeting's duration running, but shows the meeting again.
    toast->hide();
    // Goes back to the joining screen as a re-join does. The next entry has to bring the meeting
    // page back without prompting, and the timer must still be running.
    layout_->refreshRoom();
    loop_.runUntilIdle();
    EXPECT_TRUE(layout_->loadingView->isVisibleTo(layout_->view()));
    EXPECT_FALSE(layout_->meetingView->isVisibleTo(layout_->view()));
    layout_->enterRoomSuccess();
    loop_.runUntilIdle();
    EXPECT_TRUE(toast->isHidden());
    EXPECT_FALSE(layout_->loadingView->isVisibleTo(layout_->view()));
    EXPECT_TRUE(layout_->meetingView->isVisibleTo(layout_->view()));
    EXPECT_TRUE(layout_->bigVideoView->isTimerRunning());
  }
}

// Follows the prompt's link from the click to the calls. Four records are absent at the start, but
// two belong to the user: one is the publisher, the other shares the publisher's employee number.
// That leaves the room and P1 to be called.
TEST_F(MeetingWindowTest, TheAlonePromptsCallLinkAsksInBothLanguagesAndCallsOnlyTheAbsentOthers) {
  // The dialog's texts as the tables hold them, not as a lookup gives them.
  const struct {
    const char* language;
    const char *title, *desc, *confirm, *cancel;
  } languages[] = {
      {"en", "Call every offline member?", "Everyone not in the meeting will be called.", "OK",
       "Cancel"},
      {"zh-Hans", "呼叫所有未入会成员？", "将呼叫所有未入会的成员。", "确定", "取消"},
  };
  for (const auto& l : languages) {
    SCOPED_TRACE(l.language);
    QMBundleBridge::setLanguage(std::string(l.language));
    services_->clear();
    make({});
    auto service = engine();
    service->meetingConfig()->setIsQenInternal(true);
    // The link needs the right kind of user, so the test makes this one internal and staff, and
    // marks the master as present, before the entry. The assertion on addMemberButton below
    // confirms that the setup was enough.
    QMClientConfigManager::sharedInstance().setIsStaff(true);
    service->setMasterInMeeting(true);
    auto api = std::make_shared<QMRecordingMeetingApi>();
    // Calls go to a recording object and not to a server, so the test can count them and read
    // their arguments.
    service->setMeetingApi(api);
    // The user's own record, never marked online, and a second record of
    // the same employee, beside two absent members with phones.
    service->addParticipants(json::array(
        {{{"memberUUID", "self"}, {"displayName", "Me"}, {"memberType", 1},
          {"cellPhone", "13800000000"}, {"empId", "1024"}},
         {{"memberUUID", "self-again"}, {"displayName", "Me"}, {"memberType", 1},
          {"cellPhone", "13800000000"}, {"empId", "1024"}},
         {{"memberUUID", "P1"}, {"displayName", "Pat"}, {"memberType", 1},
          {"extensionPhone", "2001"}},
         {{"memberUUID", "R1"}, {"displayName", "Room"}, {"memberType", 2},
          {"cellPhone", "13900000000"}}}));
    // Marks the first record as the user's own. It was never set online, so being the publisher is
    // what keeps it from being called.
    service->setPublisher(service->clientWithUUID(std::string("self")));
    service->publisher()->isPublisher = true;
    service->setDetailAppointment(appointment({{"memberList", json::array()}}));
    window_->window()->setContentViewController(layout_);
    window_->showWindow();
    layout_->enterRoomSuccess();
    layout_->clientRendererViewOnMainScreen(service->publisher());
    loop_.runUntilIdle();
    QMMeetingBigView* big = layout_->bigVideoView;
    QMOnePersonToastView* toast = big->onePersonToastView;
    ASSERT_FALSE(toast->isHidden());
    ASSERT_FALSE(toast->isOneMember());
    ASSERT_TRUE(toast->addMemberButton->isVisibleTo(toast));
    // The prompt stays until someone comes: it leaves the name, the timer
    // and the pin control readable.
    auto inBig = [&](QWidget* w) { return QRect(w->mapTo(big, QPoint(0, 0)), w->size()); };
    // The three widgets and the prompt may have different parents, so their rectangles are first
    // mapped into the big view; their own coordinates could not be compared.
    for (QWidget* w : {static_cast<QWidget*>(big->nameLabel), static_cast<QWidget*>(big->timerLabel),
                       static_cast<QWidget*>(big->lockAndUnlockInBigView)})
      EXPECT_FALSE(inBig(toast).intersects(inBig(w))) << w->metaObject()->className();
    uikittest::processEvents();
    const std::string shot = uikittest::saveScreenshot(
        window_->window(),
        uikittest::screenshotName(std::string("meeting window alone prompt ") + l.language));
    // Only shows that the picture is not blank. The wording and the positions are checked by the
    // other assertions.
    EXPECT_TRUE(uikittest::drewSomething(shot));
    // A member who came in since is not called.
    service->addParticipants(json::array({{{"memberUUID", "P2"},
                                           {"displayName", "Sam"},
                                           {"memberType", 1},
                                           {"cellPhone", "13700000000"},
                                           {"callState", {{"online", 1}}}}}));
    // P2 joined after the prompt was shown, so the list of absent members has to be worked out at
    // or after this click and not when the prompt appeared.
    uikittest::click(toast->addMemberButton);
    loop_.runUntilIdle();
    ASSERT_EQ(1u, services_->dialogCount());
    const json args = services_->last("showToastDialogWithTitle").args;
    EXPECT_EQ(l.title, args.value("title", ""));
    EXPECT_EQ(l.desc, args.value("desc", ""));
    EXPECT_EQ(l.confirm, args.value("firstButtonText", ""));
    EXPECT_EQ(l.cancel, args.value("secondButtonText", ""));
    // The click alone must call nobody; calls start only once the dialog is confirmed.
    EXPECT_EQ(0u, api->count());
    ASSERT_TRUE(services_->pressDialogButton(0, QMRecordingServices::kFirstButton));
    loop_.runUntilIdle();
    std::vector<std::string> called;
    for (size_t i = 0; i < api->count(); ++i) {
      const QMRecordingMeetingApi::Call call = api->call(i);
      // Other requests may pass through the same recorder, so only member calls are collected,
      // each as identifier and number.
      if (call.name != "callMeetingMemberWithAppointment") continue;
      called.push_back(call.args.value("participant", "") + " " +
                       call.args.value("callNumber", ""));
    }
    // Rooms first, then the others in order; never the user, never the
    // present member.
    EXPECT_EQ((std::vector<std::string>{"R1 13900000000", "P1 2001"}), called);
  }
  QMBundleBridge::setLanguage(std::nullopt);
}

// An internal user's leave dialog stays after its window closed by itself
// 30 s later: an answer before or after that close reports once, as one
// within the 30 s does.
TEST_F(MeetingWindowTest, AnInternalUsersLeaveDialogReportsOnceWhenItIsAnsweredLate) {
  using namespace std::chrono_literals;
  const struct {
    int64_t reason;
    const char* report;  // null: nothing
  } reasons[] = {
      {0, "finish 1 <none>"},
      {1, "finish 3 Other client join the meeting with same userId"},
      {9, "error 2 Camera Device Permission Not Grant"},
      {2, nullptr},
  };
  for (const auto& r : reasons) {
    // One answer falls before the 30-second close and one after it. For the late one the dialog
    // has to work although its window is closed already.
    for (std::chrono::seconds answeredAt : {20s, 45s}) {
      SCOPED_TRACE(std::to_string(r.reason) + " answered at " + std::to_string(answeredAt.count()));
      host_->reports.Clear();
      services_->clear();
      make({{"isQenInternal", true}});
      engine()->meetingConfig()->setIsQenInternal(true);
      layout_->leaveRoomWithReason(r.reason);
      loop_.runUntilIdle();
      ASSERT_EQ(1u, services_->dialogCount());
      // Moves the loop's timers on to the moment of the answer. At 20 seconds the window must
      // still be open, at 45 it must have closed by itself.
      loop_.advance(answeredAt);
      loop_.runUntilIdle();
      EXPECT_EQ(answeredAt > 30s, window_->isClosed());
      ASSERT_TRUE(services_->pressDialogButton(0, QMRecordingServices::kFirstButton));
      EXPECT_TRUE(until([&] { return window_->isClosed(); }));
      // Past the 30 s close, whichever came first.
      loop_.advance(31s);
      loop_.runUntilIdle();
      // Read after a further 31 seconds, so an automatic close still pending after the early
      // answer has had its turn. It must not add a second line, nor claim that the user left.
      const std::vector<std::string> heard = host_->reports.Snapshot();
      if (r.report == nullptr) {
        EXPECT_TRUE(heard.empty());
      } else {
        EXPECT_EQ(std::vector<std::string>{r.report}, heard);
      }
    }
  }
}

TEST_F(MeetingWindowTest, AnInternalUsersMeetingClosesAfterItsLeaveAndARoomFullOffersAPhoneCall) {
  using namespace std::chrono_literals;
  // A removed internal user's window closes 30 s later, unanswered.
  make({{"isQenInternal", true}});
  engine()->meetingConfig()->setIsQenInternal(true);
  layout_->leaveRoomWithReason(0);
  loop_.runUntilIdle();
  EXPECT_EQ(QMViewsText("LEAVE_ROOM_BY_KICK_TOAST_DIALOG"), lastDialogTitle());
  // 29 seconds leave the window open, and two more pass the 30-second limit. Since the dialog was
  // never answered, the host must not have heard anything, not even that the user left.
  loop_.advance(29s);
  EXPECT_FALSE(window_->isClosed());
  loop_.advance(2s);
  EXPECT_TRUE(until([&] { return window_->isClosed(); }));
  EXPECT_EQ(0u, host_->reports.Count());

  // A full room asks whether to call the user's phone; no 30 s close.
  services_->clear();
  make({{"isQenInternal", true}});
  engine()->meetingConfig()->setIsQenInternal(true);
  // Reason 6 is a question and not a notice, so for an internal user the automatic close must not
  // cut it short; after 31 seconds the window is still there.
  layout_->leaveRoomWithReason(6);
  loop_.runUntilIdle();
  ASSERT_EQ(1u, services_->dialogCount());
  EXPECT_EQ(QMViewsText("ROOM_FULL"), lastDialogTitle());
  loop_.advance(31s);
  EXPECT_FALSE(window_->isClosed());
  // The second button declines the call. The window closes at once, and the host gets no report
  // for it.
  ASSERT_TRUE(services_->pressDialogButton(0, QMRecordingServices::kSecondButton));
  EXPECT_TRUE(until([&] { return window_->isClosed(); }));
  EXPECT_EQ(0u, host_->reports.Count());

  // Its yes calls the user's phone: on success the tips show and the window
  // closes 3 s later; a failed call closes it at once.
  for (bool answered : {true, false}) {
    services_->clear();
    make({{"isQenInternal", true}});
    auto service = engine();
    service->meetingConfig()->setIsQenInternal(true);
    auto api = std::make_shared<QMRecordingMeetingApi>();
    service->setMeetingApi(api);
    // The number to call is taken from the user's own record, so the record must exist and be the
    // publisher before the leave.
    service->addParticipants(json::array(
        {{{"memberUUID", "self"}, {"displayName", "Me"}, {"memberType", 1},
          {"cellPhone", "13800000000"}}}));
    service->setPublisher(service->clientWithUUID(std::string("self")));
    layout_->leaveRoomWithReason(6);
    loop_.runUntilIdle();
    ASSERT_TRUE(services_->pressDialogButton(0, QMRecordingServices::kFirstButton));
    loop_.runUntilIdle();
    ASSERT_EQ(1u, api->count());
    const QMRecordingMeetingApi::Call call = api->call(0);
    EXPECT_EQ("callMeetingMemberWithAppointment", call.name);
    EXPECT_EQ("13800000000", call.args.value("callNumber", ""));
    EXPECT_FALSE(window_->isClosed());
    if (!answered) {
      // The test plays the server: the recorded call carries its callbacks, and failing it by hand
      // must close the window without the three-second wait.
      call.failure(std::string("500"), std::string("busy"));
      EXPECT_TRUE(until([&] { return window_->isClosed(); }));
      continue;
    }
    call.success(std::nullopt);
    loop_.runUntilIdle();
    auto* tips = QMWindowManager::sharedInstance()->toastTipsWindowController();
    ASSERT_NE(nullptr, tips);
    EXPECT_TRUE(tips->window()->isVisible());
    // 2900 ms is just short of the three seconds and 200 ms more goes past them, so the tips stay
    // readable for the full time before the window closes.
    loop_.advance(2900ms);
    EXPECT_FALSE(window_->isClosed());
    loop_.advance(200ms);
    EXPECT_TRUE(until([&] { return window_->isClosed(); }));
    EXPECT_EQ(0u, host_->reports.Count());
  }

  // Another user's full room is the generic dialog, and the window waits
  // for the host.
  services_->clear();
  make({});
  layout_->leaveRoomWithReason(6);
  loop_.runUntilIdle();
  // The same reason gives a different dialog when the user is not internal: no question, no phone
  // call and no timed close.
  EXPECT_EQ(QMViewsText("ROOM_FULL_EXTERNAL"), lastDialogTitle());
  loop_.advance(31s);
  EXPECT_FALSE(window_->isClosed());

  // The network-loss dialog: ignoring keeps the meeting, leaving closes it.
  services_->clear();
  make({});
  qmnotify::post<qmnotify::NetWorkUnAvaliable>();
  loop_.runUntilIdle();
  ASSERT_EQ(1u, services_->dialogCount());
  EXPECT_EQ(QMViewsText("NO_NETWEAK_TIPS"), lastDialogTitle());
  ASSERT_TRUE(services_->pressDialogButton(0, QMRecordingServices::kFirstButton));
  loop_.runUntilIdle();
  EXPECT_FALSE(window_->isClosed());
  qmnotify::post<qmnotify::NetWorkUnAvaliable>();
  loop_.runUntilIdle();
  // The record was not cleared after the first notice, so the second dialog has index 1. Its
  // second button leaves, while the first button of the earlier dialog kept the meeting.
  ASSERT_TRUE(services_->pressDialogButton(1, QMRecordingServices::kSecondButton));
  EXPECT_TRUE(until([&] { return window_->isClosed(); }));
}

// For an internal user the address comes from the service and not from the interface
// configuration. The visitor mark depends on the staff flag alone: present for a visitor, absent
// for staff.
TEST_F(MeetingWindowTest, AnInternalVisitorsRateAddressSaysSo) {
  for (bool staff : {false, true}) {
    make({{"isQenInternal", true}});
    QMClientConfigManager::sharedInstance().setIsStaff(staff);
    auto service = engine();
    service->meetingConfig()->setIsQenInternal(true);
    service->setIsShowRate(true);
    service->setMeetingRateUrl(std::string("https://rate.example/page"));
    service->setConferenceId(std::string("c-1"));
    service->setUuid(std::string("u 1"));
    const std::optional<std::string> url = layout_->rateUrl();
    ASSERT_TRUE(url);
    // The space in the identifier must come out as %20.
    EXPECT_NE(std::string::npos, url->find("&memberUUid=u%201")) << *url;
    const std::string visitor = "&visitor=true";
    // The length is compared first because compare() throws when its start lies past the end, and
    // an unsigned subtraction on a shorter address would give just such a start. The mark must be
    // at the very end.
    const bool marked =
        url->size() > visitor.size() && url->compare(url->size() - visitor.size(), visitor.size(), visitor) == 0;
    EXPECT_EQ(!staff, marked) << *url;
    // Without the service's consent there is no page.
    service->setIsShowRate(false);
    EXPECT_FALSE(layout_->rateUrl());
  }
}

// Counts the key presses a widget receives.
class EscapeCounter : public QObject {
 public:
  // Escape presses that reached the watched widget; the window is expected to take them earlier,
  // so the test wants zero.
  int count = 0;
  // Presses of any other key, kept apart to show that ordinary keys still get through.
  int others = 0;

 protected:
  // Returning false lets the event go on to the widget, so counting does not change what the test
  // observes.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        ++count;
      else
        ++others;
    }
    return false;
  }
};

TEST_F(MeetingWindowTest, TheWindowPassesEscapeAndItsEventsOnAndClosesOnTheCloseNotice) {
  make({}, {{"meetingTopic", "Weekly"}, {"meetingCode", "123"}});
  window_->window()->setContentViewController(layout_);
  window_->showWindow();
  loop_.runUntilIdle();
  // Escape in the windowed layout is taken and does nothing; in full
  // screen it comes back. The widget with the keyboard never sees it.
  QWidget* focus = layout_->headerView;
  EscapeCounter seen;
  // The filter sits on the widget the keys are sent to, so it counts exactly what the window lets
  // through.
  focus->installEventFilter(&seen);
  uikittest::pressKey(focus, Qt::Key_Escape);
  loop_.runUntilIdle();
  EXPECT_FALSE(layout_->isFullScreen());
  layout_->fullscreenButtonPressed();
  loop_.runUntilIdle();
  ASSERT_TRUE(layout_->isFullScreen());
  uikittest::pressKey(focus, Qt::Key_Escape);
  EXPECT_TRUE(until([&] { return !layout_->isFullScreen(); }));
  EXPECT_EQ(0, seen.count);
  // A plain letter does arrive and is counted. This gives the zero above its meaning: the filter
  // was working, and Escape was taken before it.
  uikittest::pressKey(focus, Qt::Key_A, Qt::NoModifier, "a");
  EXPECT_EQ(1, seen.others);
  focus->removeEventFilter(&seen);
  // Escape in another window of the program closes that one, in the
  // windowed layout and in full screen, which stays.
  for (bool full : {false, true}) {
    SCOPED_TRACE(full ? "full screen" : "windowed");
    // Pressed only where the layout is not yet in the wanted mode, because the button toggles and
    // a press too many would leave it again.
    if (layout_->isFullScreen() != full) layout_->fullscreenButtonPressed();
    loop_.runUntilIdle();
    ASSERT_EQ(layout_->isFullScreen(), full);
    uikit::Window other(uikit::Size{200, 120});
    auto* inside = new QWidget(&other);
    other.setClosesOnEscape(true);
    other.makeKeyAndOrderFront();
    loop_.runUntilIdle();
    // The key goes to a child of the other window. That window must close, and the loop run
    // afterwards gives the meeting window time to react wrongly before its mode is checked.
    uikittest::pressKey(inside, Qt::Key_Escape);
    EXPECT_FALSE(other.isVisible());
    loop_.runUntilIdle();
    EXPECT_EQ(layout_->isFullScreen(), full);
  }
  layout_->fullscreenButtonPressed();
  EXPECT_TRUE(until([&] { return !layout_->isFullScreen(); }));
  // The desktop ending full screen restores the layout as well.
  layout_->fullscreenButtonPressed();
  loop_.runUntilIdle();
  ASSERT_TRUE(layout_->isFullScreen());
  // Leaves full screen from the window's side, without the layout's button or Escape. The layout
  // has to notice the change and move the panel back to its windowed parent.
  window_->window()->showNormal();
  EXPECT_TRUE(until([&] { return !layout_->isFullScreen(); }));
  EXPECT_EQ(layout_->rightView, layout_->viewMemberViewController()->view()->parentWidget());

  std::vector<std::string> posts;
  auto& center = foundation::NotificationCenter::defaultCenter();
  for (const char* name : {qmnotify::kWindowDidChangeMove, qmnotify::kWindowDidMiniaturize,
                           qmnotify::kWindowDidDeMiniaturize}) {
    center.addObserver(&posts, name, [&posts, name](const foundation::Notification& n) {
      posts.push_back(name);
    });
  }
  // Moving, minimizing and restoring follow one another, and the loop and Qt's queue both run
  // before the list is read.
  window_->window()->move(window_->window()->x() + 10, window_->window()->y() + 10);
  window_->window()->showMinimized();
  window_->window()->showNormal();
  loop_.runUntilIdle();
  uikittest::processEvents();
  // Each notice is searched for rather than counted or put in order, since a desktop may send more
  // than one move for a single change.
  EXPECT_NE(posts.end(), std::find(posts.begin(), posts.end(), qmnotify::kWindowDidChangeMove));
  EXPECT_NE(posts.end(), std::find(posts.begin(), posts.end(), qmnotify::kWindowDidMiniaturize));
  EXPECT_NE(posts.end(), std::find(posts.begin(), posts.end(), qmnotify::kWindowDidDeMiniaturize));
  center.removeObserver(&posts);

  // The library's close notice closes the window; the service leaves, and
  // it and the layout with every view of the meeting are let go, although
  // the host still holds the controller.
  std::shared_ptr<QMConferenceService> left = engine();
  // A weak reference for later: the strong one is kept just long enough to ask the service whether
  // it has left.
  std::weak_ptr<QMConferenceService> service = left;
  // A QPointer becomes null when its widget is destroyed, so it shows that the view was deleted
  // and not just hidden.
  QPointer<QWidget> view = layout_->view();
  QMHostUtils::closeApp();
  EXPECT_TRUE(until([&] { return window_->isClosed(); }));
  EXPECT_TRUE(left->hasLeft());
  EXPECT_FALSE(window_->window()->isVisible());
  // The test's own reference has to go first, or the service could never expire in the wait below.
  left.reset();
  EXPECT_TRUE(until([&] { return service.expired() && view.isNull(); }));
  // The controller is still held by the fixture, so its accessors can be called after the close,
  // but they answer null. Users of a closed window have to expect that.
  EXPECT_EQ(nullptr, window_->conferenceManager());
  EXPECT_EQ(nullptr, window_->meetingLayoutViewController());
}

// Runs the display-power class against a private message bus, so the real login service of the
// machine is not asked for anything. The fixture counts the sleep notifications posted in the
// process.
class DisplayPowerTest : public ::testing::Test {
 protected:
  size_t posts() const { return *count_; }
  DisplayPowerTest() {
    // The callback keeps its own share of the counter and does not reach through the fixture.
    // count_ has its value by then, because member initializers run before the constructor's body.
    foundation::NotificationCenter::defaultCenter().addObserver(
        this, qmnotify::kSystemWillSleep,
        [count = count_](const foundation::Notification&) { ++*count; });
  }
  ~DisplayPowerTest() override {
    // The default center outlives the fixture, so an observer left behind would go on counting in
    // later tests.
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
  }
  bool until(const std::function<bool()>& done) {
    return loop_.runUntil(
        [&] {
          uikittest::processEvents();
          return done();
        },
        20000);
  }
  uikittest::KitRunLoop loop_;
  std::shared_ptr<size_t> count_ = std::make_shared<size_t>(0);
  windowtest::PrivateBus bus_;
};

TEST_F(DisplayPowerTest, EachWindowHoldsItsOwnLocksAndHearsOneSleep) {
  ASSERT_FALSE(bus_.address().empty());
  windowtest::FakeLogind logind(bus_.address());
  ASSERT_TRUE(logind.registered());
  {
    // Lives in its own block, so this object is gone before the second one registers and the
    // counts below belong to one holder at a time.
    QMDisplayPower first;
    EXPECT_TRUE(first.createAssertion());
    EXPECT_TRUE(first.registerForSleep());
    // Two separate locks: the assertion holds "idle", and registering for sleep holds "sleep".
    EXPECT_EQ(1u, logind.held("idle"));
    EXPECT_EQ(1u, logind.held("sleep"));
    first.unregisterForSleep();
    first.releaseAssertion();
    // A lock ends when the last copy of its descriptor closes, which the
    // bus library may hold a moment longer.
    EXPECT_TRUE(until([&] { return logind.held("idle") == 0; }));
    EXPECT_TRUE(until([&] { return logind.held("sleep") == 0; }));
  }
  QMDisplayPower second;
  ASSERT_TRUE(second.registerForSleep());
  logind.prepareForSleep(true);
  // The same announcement comes twice without a wake between. It must lead to one notification,
  // which the counts of one below confirm.
  logind.prepareForSleep(true);
  ASSERT_TRUE(until([&] { return second.sleepAnnouncements() == 1; }));
  EXPECT_EQ(1u, posts());
  // The delay lock goes after the announcement, on its own turn.
  EXPECT_TRUE(until([&] { return logind.held("sleep") == 0; }));
  // Awake again: the next sleep is delayed and announced once more.
  logind.prepareForSleep(false);
  // Waking up takes the delay lock again. Without it the next sleep would not wait for the
  // announcement, so the test waits for the lock before it sends the second sleep.
  ASSERT_TRUE(until([&] { return logind.held("sleep") == 1; }));
  logind.prepareForSleep(true);
  ASSERT_TRUE(until([&] { return second.sleepAnnouncements() == 2; }));
  EXPECT_EQ(2u, posts());
}

TEST_F(DisplayPowerTest, AnAbsentOrRefusingLogindLeavesTheMeetingWithoutIt) {
  ASSERT_FALSE(bus_.address().empty());
  {
    QMDisplayPower power;
    // Nothing answers for logind on this bus yet. Both requests must fail with a plain false, so
    // that a meeting can go on without them.
    EXPECT_FALSE(power.createAssertion());
    EXPECT_FALSE(power.registerForSleep());
    EXPECT_FALSE(power.registeredForSleep());
  }
  // The fake is now present but set to refuse. The object is made new after it, so no earlier
  // failure can stand in for the refusal.
  windowtest::FakeLogind refusing(bus_.address(), true);
  QMDisplayPower power;
  EXPECT_FALSE(power.registerForSleep());
  EXPECT_FALSE(power.holdsAssertion());
  // At least one request reached the fake, which tells this refusal from the case above, where
  // nobody was there to ask.
  EXPECT_GE(refusing.inhibitCalls(), 1u);
}

}  // namespace
