// The notes pane, its caption page view and the note manager on the manual
// clock, with a conference service over a recording meeting API and a fake
// page bridge.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "foundation/notification.h"
#include "qmconference/qmconferenceservice.h"
#include "qmconference/qmfeedclient.h"
#include "qmconferencetest/qmconferencestatewriter.h"
#include "qmconferencetest/qmrecordingmeetingapi.h"
#include "qmconferencetest/qmtestsettings.h"
#include "qmsdk/qmbundlebridge.h"
#include "qmsdk/qmnotificationnames.h"
#include "qmviews/qmmeetingnoteviewcontroller.h"
#include "qmviews/qmpagemessages.h"
#include "qmviewstest/fake_page_bridge.h"
#include "uikittest/kit_test.h"

namespace {

using qmviewstest::FakePageBridge;

// Runs the notes pane against a conference service with recorded requests and a fake page that
// lists its loads and calls. A test changes the service, makes the pane look at it with refresh()
// or with a notification through post(), and ends the page load by hand with finishLoad() or
// failLoad(). Participants come from member(), whose online value of 1 or 0 decides whether
// somebody else is in the meeting. Timed behaviour moves on with loop_.advance(), so the waits
// cost no real time.
nlohmann::json member(const std::string& uuid, int online) {
  return {{"memberUUID", uuid}, {"memberType", 1}, {"displayName", "name " + uuid},
          {"callState", {{"online", online}}}};
}

class NotesPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qmconferencetest::useTestSettings();
    QMBundleBridge::setLanguage("zh-Hans");
    auto config = std::make_shared<QMSDKMeetingConfigInternal>();
    config->setMeetingUUID(std::string("meeting-1"));
    service_ = std::make_shared<QMConferenceService>(config, nullptr);
    service_->setMeetingApi(api_);
    // SELF is online and B is not, so the user starts out alone in the meeting.
    service_->addParticipants(nlohmann::json::array({member("SELF", 1), member("B", 0)}));
    // The publisher is looked up among the participants, so they have to be added first.
    service_->setPublisher(service_->clientWithUUID("SELF"));
    service_->setMeetingSummaryRtShowUrl(std::string("https://cdn.test/it-service/qenmeeting-subtitle/0.0.5/index.html"));
  }
  void TearDown() override {
    // The pane goes first, while the service, the fake pages and the loop it works with are still
    // there.
    pane_.reset();
    QMBundleBridge::setLanguage(std::nullopt);
  }
  // Builds the pane at the first call and not in SetUp, so a test can still set the language or
  // the state of the service that the pane is to start from. The callback counts how often the
  // pane asks to be closed.
  QMMeetingNoteViewController& pane() {
    if (!pane_) {
      pane_ = std::make_unique<QMMeetingNoteViewController>(service_, [this] { ++cancelled_; });
      pane_->view();
    }
    return *pane_;
  }
  // The first page made, so the pane has to exist before this is called.
  FakePageBridge& page() { return *bridges_.made.at(0); }
  // Posts with the service as sender and then drains the loop, so queued reactions are done when
  // it returns.
  void post(const std::string& name) {
    foundation::NotificationCenter::defaultCenter().post(name, service_.get());
    loop_.runUntilIdle();
  }
  void refresh() {
    pane().showView();
    loop_.runUntilIdle();
  }

  uikittest::KitRunLoop loop_;
  qmviewstest::FakePageBridges bridges_;
  std::shared_ptr<QMRecordingMeetingApi> api_ = std::make_shared<QMRecordingMeetingApi>();
  std::shared_ptr<QMConferenceService> service_;
  std::unique_ptr<QMMeetingNoteViewController> pane_;
  int cancelled_ = 0;
};

// Notes off in an English interface: English chosen, the controls moved,
// and only twice however often the pane refreshes; the mail option comes
// back on at every refresh.
TEST_F(NotesPaneTest, TheOffFaceFollowsTheInterfaceAndShiftsForEnglishAtMostTwice) {
  QMBundleBridge::setLanguage("en");
  // Taken after the view is built but before its first refresh, so no shift is in it yet.
  const QRect before = pane().chineseLabel->geometry();
  refresh();
  EXPECT_FALSE(pane().openMainView->isHidden());
  EXPECT_TRUE(pane().meetingNoteView->isHidden());
  EXPECT_EQ(uikit::ControlState::kOn, pane().englishButton->state());
  EXPECT_EQ(uikit::ControlState::kOff, pane().chineseButton->state());
  // Turned off by hand, so that the refreshes below have something to bring back.
  pane().sendMailCheckBox->setState(uikit::ControlState::kOff);
  refresh();
  refresh();
  EXPECT_EQ(uikit::ControlState::kOn, pane().sendMailCheckBox->state());
  // The pane has been refreshed three times by now, and the third did not shift the controls
  // again.
  EXPECT_EQ(2, pane().loadEnViewCount());
  // Two shifts of x − 10, y − 1, width + 15, height + 2 (y upwards).
  EXPECT_EQ(QRect(before.x() - 20, before.y() - 2, before.width() + 30, before.height() + 4),
            pane().chineseLabel->geometry());
  // The page exists from the start, but while the notes are off it is given no address.
  EXPECT_TRUE(bridges_.made.size() == 1 && page().loads.empty());
}

// Opening: the start notification before the request, the options as the
// request's arguments, and on success the running face loading the page
// with both languages; a failure changes nothing.
TEST_F(NotesPaneTest, OpeningSendsTheOptionsAndLoadsThePageOnSuccess) {
  refresh();
  // Starts at a number that cannot be the right answer, so a notification that never comes fails
  // the check for 0.
  size_t callsAtStart = 99;
  foundation::NotificationCenter::defaultCenter().addObserver(
      this, qmnotify::kStartMeetingNoteBySelf,
      [&](const foundation::Notification&) { callsAtStart = api_->count(); });
  pane().acceptUserInterfaceBetterCheckBox->setState(uikit::ControlState::kOn);
  pane().englishButton->click();
  pane().openNoteButtonPressed();
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
  EXPECT_EQ(0u, callsAtStart);
  ASSERT_EQ(1u, api_->count());
  QMRecordingMeetingApi::Call open = api_->call(0);
  EXPECT_EQ("openSummaryWithAppointment", open.name);
  // The participant is the publisher. The training flag and the language come from the two
  // controls set above, and the mail option is on without having been touched.
  EXPECT_EQ((nlohmann::json{{"participant", "SELF"}, {"language", "en"}, {"isTrain", true},
                            {"sendMail", true}}),
            open.args);
  open.failure(std::string("500"), std::string("no"));
  loop_.runUntilIdle();
  EXPECT_FALSE(service_->summary().isOpenSummary);
  EXPECT_TRUE(page().loads.empty());

  // The options are not set again: the pane still holds English after the failure, as the language
  // in the service shows below.
  pane().openNoteButtonPressed();
  api_->call(1).success(nlohmann::json::object());
  loop_.runUntilIdle();
  EXPECT_TRUE(service_->summary().isOpenSummary);
  EXPECT_EQ(std::optional<std::string>("en"), service_->summary().summaryLanguage);
  EXPECT_TRUE(pane().openMainView->isHidden());
  EXPECT_FALSE(pane().noteSettingButton->isHidden());
  // The languages are appended to the configured address as a query. speakLang is the language
  // just chosen, and translateLang is zh under the zh-Hans interface.
  EXPECT_EQ(std::vector<std::string>{"https://cdn.test/it-service/qenmeeting-subtitle/0.0.5/"
                                     "index.html?translateLang=zh&speakLang=en"},
            page().loads);
}

// Running at entry: one load, page messages only after it finished, later
// entries scroll the page.
TEST_F(NotesPaneTest, TheRunningPageLoadsOnceAndTakesMessagesOnlyAfterItsLoad) {
  QMConferenceStateWriter(*service_).setIsOpenSummary(true);
  QMConferenceStateWriter(*service_).setSummaryLanguage(std::string("zh"));
  // Only builds the pane. It is not refreshed here, so the notification below is what starts the
  // load.
  pane();
  post(qmnotify::kGetAppointmentDetail);
  ASSERT_EQ(1u, page().loads.size());
  EXPECT_NE(std::string::npos, page().loads[0].find("?translateLang=zh&speakLang=zh"));
  EXPECT_EQ(std::vector<std::string>{"qenmeetingMac"}, page().properties);
  // Sent before the load has finished. It is dropped and not kept for later, since the only call
  // the page gets in the end is the scroll.
  QMMeetingNoteManager::sharedInstance().pushSubTitle({{"asrText", "early"}});
  post(qmnotify::kGetAppointmentDetail);
  loop_.runUntilIdle();
  EXPECT_TRUE(page().calls.empty());
  page().finishLoad();
  // The first notification that finds a loaded page: it scrolls and does not load again.
  post(qmnotify::kGetAppointmentDetail);
  EXPECT_EQ(1u, page().loads.size());
  ASSERT_EQ(1u, page().calls.size());
  EXPECT_EQ("onScrollBottom", page().calls[0].action);
  EXPECT_EQ("zh", page().calls[0].param);
}

// Alone for 5 s after the load: the page hears it once; a member coming
// online within the 5 s cancels it, a member leaving again re-arms it.
TEST_F(NotesPaneTest, TheAloneCheckTellsThePageOncePerAlonePeriod) {
  QMConferenceStateWriter(*service_).setIsOpenSummary(true);
  refresh();
  page().finishLoad();
  loop_.runUntilIdle();
  EXPECT_TRUE(pane().lastSelfInMeetingFlag());
  // 4900 ms pass without a message, and the next 100 ms complete the 5 s.
  loop_.advance(std::chrono::milliseconds(4900));
  EXPECT_TRUE(page().callsOf("onOnlySelfInMeeting").empty());
  loop_.advance(std::chrono::milliseconds(100));
  ASSERT_EQ(1u, page().callsOf("onOnlySelfInMeeting").size());
  EXPECT_EQ("zh", page().callsOf("onOnlySelfInMeeting")[0].param);
  // Still alone, so neither another notification nor 30 more seconds repeat the message.
  post(qmnotify::kOnlineOfflineChangeNotification);
  loop_.advance(std::chrono::seconds(30));
  EXPECT_EQ(1u, page().callsOf("onOnlySelfInMeeting").size());

  service_->addParticipant(member("B", 1));
  post(qmnotify::kOnlineOfflineChangeNotification);
  EXPECT_FALSE(pane().lastSelfInMeetingFlag());
  // B leaves and a new wait starts, but B is back after 3 s. The 10 s that follow bring no
  // message, so the count stays at 1.
  service_->addParticipant(member("B", 0));
  post(qmnotify::kOnlineOfflineChangeNotification);
  loop_.advance(std::chrono::seconds(3));
  service_->addParticipant(member("B", 1));
  post(qmnotify::kOnlineOfflineChangeNotification);
  loop_.advance(std::chrono::seconds(10));
  EXPECT_EQ(1u, page().callsOf("onOnlySelfInMeeting").size());
  // This time B stays away for the full 5 s, which makes the second message.
  service_->addParticipant(member("B", 0));
  post(qmnotify::kOnlineOfflineChangeNotification);
  loop_.advance(std::chrono::seconds(5));
  EXPECT_EQ(2u, page().callsOf("onOnlySelfInMeeting").size());
}

// A failed load shows the failed face; its retry loads the same address.
TEST_F(NotesPaneTest, AFailedLoadOffersARetryOfTheSameAddress) {
  QMConferenceStateWriter(*service_).setIsOpenSummary(true);
  refresh();
  QMMeetingCaptionView* view = pane().meetingNoteView;
  EXPECT_TRUE(view->failedView()->isHidden());
  page().failLoad();
  EXPECT_FALSE(view->failedView()->isHidden());
  view->retryButton()->click();
  ASSERT_EQ(2u, page().loads.size());
  EXPECT_EQ(page().loads[0], page().loads[1]);
  // The failed face goes as soon as the retry starts, before the new load has ended.
  EXPECT_TRUE(view->failedView()->isHidden());
  page().finishLoad();
  EXPECT_TRUE(view->webviewIsLoad());
}

// The caption page's messages: fixed "zh" parameters and escaped languages;
// records from another thread reach it as pretty JSON, unescaped.
TEST_F(NotesPaneTest, ThePageMessagesCarryTheirParametersAndRecordsComeFromAnyThread) {
  QMConferenceStateWriter(*service_).setIsOpenSummary(true);
  refresh();
  page().finishLoad();
  QMMeetingCaptionView* view = pane().meetingNoteView;
  // The quotes get a backslash, the line feed becomes a backslash and the letter n, and the
  // carriage return is left out.
  view->changeSpeakerLanguage("a'b\"c\nd\r");
  view->changeTranslageLanguage("en");
  view->closeTranslate();
  nlohmann::json record = {{"displayName", "Ada"}, {"memberType", 3}, {"asrText", "line\nbreak"}};
  std::thread signalling([&] {
    QMMeetingNoteManager::sharedInstance().pushSubTitle(record);
    // An array is not a record, so the page is expected to receive one record from the two pushes.
    QMMeetingNoteManager::sharedInstance().pushSubTitle(nlohmann::json::array({1}));
  });
  // Joined before the wait, so both pushes have been made and the thread no longer uses the local
  // record.
  signalling.join();
  ASSERT_TRUE(loop_.runUntil([&] { return !page().callsOf("onReceive").empty(); }));
  EXPECT_EQ("a\\'b\\\"c\\nd", page().callsOf("onSpeakChange").at(0).param);
  EXPECT_EQ("en", page().callsOf("onTranslateChange").at(0).param);
  EXPECT_EQ("zh", page().callsOf("onTranslateClose").at(0).param);
  ASSERT_EQ(1u, page().callsOf("onReceive").size());
  // The text is the JSON dump with an indent of two. The line break in asrText is escaped once, by
  // the JSON itself, and not a second time for the page.
  EXPECT_EQ(record.dump(2), page().callsOf("onReceive")[0].param);
}

TEST_F(NotesPaneTest, TheCloseButtonHandsBackThePane) {
  refresh();
  pane().closeButton->click();
  EXPECT_EQ(1, cancelled_);
}

}  // namespace
