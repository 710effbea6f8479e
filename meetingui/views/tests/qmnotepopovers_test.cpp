// The note settings, note action and new-notes tip popovers.
#include <gtest/gtest.h>

#include "foundation/notification.h"
#include "qmconference/qmconferenceservice.h"
#include "qmconferencetest/qmconferencestatewriter.h"
#include "qmconferencetest/qmrecordingmeetingapi.h"
#include "qmconferencetest/qmtestsettings.h"
#include "qmsdk/qmbundlebridge.h"
#include "qmsdk/qmnotificationnames.h"
#include "qmsdk/qmviewutils.h"
#include "qmsdk/userpersistentdata.h"
#include "qmviews/qmmeetingnotepopovers.h"
#include "qmviews/qmtoastdialog.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews/qmwindowmanager.h"
#include "uikittest/kit_test.h"

namespace {

// Exercises the three note popovers through the shared popover manager, with a conference service
// whose requests are only recorded. A test opens the settings with open(), presses a control, and
// answers the recorded request itself by calling its success or failure. Results are read from the
// controls, from the service, from posted notifications and from the lists that the callbacks of
// open() fill. SetUp has to register the popovers before a test asks the manager for one, and
// TearDown resets the manager because it is shared by the process.
class NotePopoversTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qmconferencetest::useTestSettings();
    QMBundleBridge::setLanguage("zh-Hans");
    QMRegisterMeetingNotePopovers();
    auto config = std::make_shared<QMSDKMeetingConfigInternal>();
    service_ = std::make_shared<QMConferenceService>(config, nullptr);
    service_->setMeetingApi(api_);
    // The notes count as running from the start, so the stop test can see this flag fall to false.
    QMConferenceStateWriter(*service_).setIsOpenSummary(true);
  }
  void TearDown() override {
    QMPopoverViewManager::resetPopoverManager();
    QMBundleBridge::setLanguage(std::nullopt);
  }
  // Asks the manager anew at each use. The tests count on getting the same controller back, since
  // they press a button in one call and read its state in the next.
  QMMeetingNoteSettingViewController& settings() {
    auto* c = dynamic_cast<QMMeetingNoteSettingViewController*>(
        QMPopoverViewManager::sharedInstance()->meetingNoteSettingViewController());
    EXPECT_NE(nullptr, c);
    return *c;
  }
  // Stands for one opening of the popover. Calling it again is a later opening, which reads the
  // spoken language from the service once more. The callbacks capture the fixture, so they must
  // not be called after it is gone.
  void open() {
    settings().setConferenceManager(
        service_, [this](const std::string& l) { translated_.push_back(l); },
        [this](const std::string& l) { spoken_.push_back(l); }, [this] { ++closed_; });
  }
  // Drains the loop first, so a dialog that is shown by queued work is up before the look. The
  // result is null both when there is no window controller and when there is one that shows no
  // dialog.
  QMToastDialogView* dialog() {
    loop_.runUntilIdle();
    auto* c = QMWindowManager::sharedInstance()->toastDialogWindowController();
    return c != nullptr && c->isShowDialog() ? c->toastDialogView() : nullptr;
  }

  // Declared first, so the loop is there before the other members and is destroyed after them.
  uikittest::KitRunLoop loop_;
  std::shared_ptr<QMRecordingMeetingApi> api_ = std::make_shared<QMRecordingMeetingApi>();
  std::shared_ptr<QMConferenceService> service_;
  std::vector<std::string> translated_;
  std::vector<std::string> spoken_;
  int closed_ = 0;
};

TEST_F(NotePopoversTest, TheManagerMakesEachOfTheThreeWithItsBehaviour) {
  QMPopoverViewManager* m = QMPopoverViewManager::sharedInstance();
  auto* action = dynamic_cast<QMMeetingNoteActionViewController*>(m->meetingNoteActionViewController());
  auto* tips = dynamic_cast<QMMeetingNoteNewTipsViewController*>(m->meetingNoteNewTipsViewController());
  // Stops the test on a failed cast, because both pointers are used below.
  ASSERT_TRUE(action != nullptr && tips != nullptr);
  EXPECT_EQ(uikit::PopoverBehavior::kTransient, settings().currentPopover()->behavior());
  EXPECT_EQ(uikit::PopoverBehavior::kTransient, action->currentPopover()->behavior());
  EXPECT_EQ(uikit::PopoverBehavior::kApplicationDefined, tips->currentPopover()->behavior());
}

// The first opening: translation on in the interface's language, the
// spoken language from the service, the fixed bands.
TEST_F(NotePopoversTest, TheFirstOpeningShowsTheServiceLanguageAndTheFixedBands) {
  struct Case {
    std::optional<std::string> spoken;
    // A service without a spoken language is expected to show English, the same as "en".
    bool chinese;
  } cases[] = {{std::string("zh"), true}, {std::string("en"), false}, {std::nullopt, false}};
  for (const Case& c : cases) {
    QMConferenceStateWriter(*service_).setSummaryLanguage(c.spoken);
    // The rounds reuse one controller, so the second also proves that a new opening moves the
    // choice from Chinese to English.
    open();
    EXPECT_EQ(c.chinese, settings().selectSpeakerChineseButton->state() == uikit::ControlState::kOn);
    EXPECT_EQ(!c.chinese, settings().selectSpeakerEnglishButton->state() == uikit::ControlState::kOn);
  }
  EXPECT_EQ("conf_check_on", settings().translateImageName());
  EXPECT_FALSE(settings().translateButton->image().isNull());
  EXPECT_EQ(uikit::ControlState::kOn, settings().translateLanguageChineseButton->state());
  // The four bands fill the height without gaps: 50 + 70 + 90 + 50 = 260. Qt counts y from the
  // top, so a band given from the bottom left as y 210 and height 50 gets 260 - 210 - 50 = 0.
  EXPECT_EQ(QSize(200, 260), settings().view()->size());
  // (0, 210, 200, 50) from the bottom left is the top band.
  EXPECT_EQ(QRect(0, 0, 200, 50), settings().translateView->geometry());
  EXPECT_EQ(QRect(0, 50, 200, 70), settings().translateLanguageView->geometry());
  EXPECT_EQ(QRect(0, 120, 200, 90), settings().speakerView->geometry());
  EXPECT_EQ(QRect(0, 210, 200, 50), settings().stopNoteView->geometry());
}

// Off: both language buttons disabled and greyed, the page told to close
// the translation; on again: enabled and the language posted.
TEST_F(NotePopoversTest, TheTranslationSwitchGreysItsLanguagesAndTellsThePage) {
  open();
  // Moves the choice away from the Chinese of the first opening, so the later checks can tell a
  // kept choice from a default.
  settings().translateEnglishButtonPressed();
  EXPECT_EQ(std::vector<std::string>{"en"}, translated_);
  // Translation is on after the first opening, so this press turns it off and the next one turns
  // it on.
  settings().translateButtonPressed();
  EXPECT_FALSE(settings().translateFlag());
  EXPECT_EQ("conf_check_off", settings().translateImageName());
  EXPECT_FALSE(settings().translateLanguageChineseButton->isEnabled());
  EXPECT_FALSE(settings().translateLanguageEnglishButton->isEnabled());
  EXPECT_EQ(1, closed_);
  // The observer is added only after the switch went off, so the list shows what switching on
  // posts and nothing earlier.
  std::vector<std::string> posted;
  foundation::NotificationCenter::defaultCenter().addObserver(
      this, qmnotify::kMeetingNoteTranslateOpen, [&](const foundation::Notification& n) {
        // A notification without a language text adds "?", which then shows up as a mismatch in
        // the comparison.
        posted.push_back(n.value("language")->textValue().value_or("?"));
      });
  settings().translateButtonPressed();
  // The observer holds a reference to the local list, so it has to be removed before the test
  // ends.
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
  EXPECT_TRUE(settings().translateLanguageEnglishButton->isEnabled());
  EXPECT_EQ(std::vector<std::string>{"en"}, posted);
  // The chosen language stays for the next opening.
  open();
  EXPECT_EQ(uikit::ControlState::kOn, settings().translateLanguageEnglishButton->state());
}

// A refused change keeps the new choice until the next opening re-reads
// the service; an accepted one changes the service and tells the page.
TEST_F(NotePopoversTest, TheSpokenLanguageChangesOnlyWhenTheServerAccepts) {
  QMConferenceStateWriter(*service_).setSummaryLanguage(std::string("zh"));
  open();
  settings().selectSpeakerEnglishButtonPressed();
  ASSERT_EQ(1u, api_->count());
  EXPECT_EQ("en", api_->call(0).args["language"]);
  // The service still says "zh" after the refusal, while the button keeps English. Only the next
  // opening brings the button back to Chinese.
  api_->call(0).failure(std::string("1"), std::string("no"));
  EXPECT_EQ(uikit::ControlState::kOn, settings().selectSpeakerEnglishButton->state());
  open();
  EXPECT_EQ(uikit::ControlState::kOn, settings().selectSpeakerChineseButton->state());
  settings().selectSpeakerEnglishButtonPressed();
  // The recorder keeps the refused request as call 0, so the second press is call 1.
  api_->call(1).success(nlohmann::json::object());
  EXPECT_EQ(std::optional<std::string>("en"), service_->summary().summaryLanguage);
  // One entry after two presses: the refused change did not reach the page callback.
  EXPECT_EQ(std::vector<std::string>{"en"}, spoken_);
}

// Cancelling the dialog changes nothing; confirming posts the own-stop mark
// before the request, and success stops the notes.
TEST_F(NotePopoversTest, StoppingAsksFirstAndMarksTheStopAsOwnBeforeTheRequest) {
  open();
  std::vector<std::string> seen;
  auto& center = foundation::NotificationCenter::defaultCenter();
  for (const char* name : {qmnotify::kStopMeetingNoteAtion, qmnotify::kStopMeetingNote}) {
    // The name is captured by value because the loop variable changes, while the list is captured
    // by reference.
    center.addObserver(this, name, [&, name](const foundation::Notification&) {
      // Stores the name with the number of requests recorded at that moment. "@0" therefore means
      // that the notification came before the request, and "@1" that the request had already been
      // made.
      seen.push_back(std::string(name) + "@" + std::to_string(api_->count()));
    });
  }
  settings().stopNoteButtonPressed();
  ASSERT_NE(nullptr, dialog());
  EXPECT_EQ(QMViewsText("STOP_NOTE_TITLE"), dialog()->title()->stringValue());
  // The second button cancels. The loop is drained before the checks, so that a late notification
  // or request would be seen too.
  dialog()->secondButton()->click();
  loop_.runUntilIdle();
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(0u, api_->count());

  // Asks again after the cancel, which shows that a dismissed dialog does not block the next one.
  settings().stopNoteButtonPressed();
  ASSERT_NE(nullptr, dialog());
  dialog()->firstButton()->click();
  loop_.runUntilIdle();
  ASSERT_EQ(1u, api_->count());
  EXPECT_EQ("stopSummaryWithAppointment", api_->call(0).name);
  // The success carries no body, and the stop must still take effect.
  api_->call(0).success(std::nullopt);
  // One call removes the observers for both names, since they were added under the same owner.
  center.removeObserver(this);
  EXPECT_EQ((std::vector<std::string>{"StopMeetingNoteAtion@0", "StopMeetingNote@1"}), seen);
  EXPECT_FALSE(service_->summary().isOpenSummary);
}

TEST_F(NotePopoversTest, TheActionPopoverColoursItsDotAndTakesTheEnglishSize) {
  auto* action = dynamic_cast<QMMeetingNoteActionViewController*>(
      QMPopoverViewManager::sharedInstance()->meetingNoteActionViewController());
  // Taken under the zh-Hans set in SetUp, before a message is given, as the size that the Chinese
  // message must keep.
  const QSize chineseSize = action->view()->size();
  action->setMessage(QMViewsText("NOTE_OPEN_BY_MASTER"));
  loop_.runUntilIdle();
  EXPECT_EQ(QMColorUtils::colorWithHex("#FF7C18", 1.0), action->tippsView->backgroundColor());
  EXPECT_EQ(chineseSize, action->view()->size());
  // No message empties the text but leaves the dot in the colour of the message before it.
  action->setMessage(std::nullopt);
  loop_.runUntilIdle();
  EXPECT_EQ("", action->noteMessage->stringValue());
  EXPECT_EQ(QMColorUtils::colorWithHex("#FF7C18", 1.0), action->tippsView->backgroundColor());

  // The language changes while the controller already exists. The text is looked up after the
  // change, so it is the English one, and the size follows with that message.
  QMBundleBridge::setLanguage("en");
  action->setMessage(QMViewsText("NOTE_CLOSE_BY_MASTER"));
  loop_.runUntilIdle();
  EXPECT_EQ(QMColorUtils::colorWithHex("#FFFFFF", 1.0), action->tippsView->backgroundColor());
  EXPECT_EQ(QSize(182, 62), action->view()->size());
}

TEST_F(NotePopoversTest, TheTipsCloseButtonStoresItsFlag) {
  UserPersistentData& settingsStore = UserPersistentData::sharedInstance();
  // The store is shared and may already hold the flag, so the entry is cleared first; the flag
  // must then read as not shown.
  settingsStore.writeString(std::nullopt, "KEY_NEW_MEETING_NOTE_TIPS");
  EXPECT_FALSE(settingsStore.isNewMeetingNoteAlreadyShow());
  auto* tips = dynamic_cast<QMMeetingNoteNewTipsViewController*>(
      QMPopoverViewManager::sharedInstance()->meetingNoteNewTipsViewController());
  // Called for its effect, before the title and the close button are used.
  tips->view();
  EXPECT_EQ(QMViewsText("NEW_TIPS_MEETING_NOTE_TITLE"), tips->tipsMeetingNoteTitle->stringValue());
  tips->closeHoverButton->click();
  EXPECT_TRUE(settingsStore.isNewMeetingNoteAlreadyShow());
}

TEST_F(NotePopoversTest, ScreenshotsOfTheThree) {
  QMConferenceStateWriter(*service_).setSummaryLanguage(std::string("zh"));
  open();
  QMPopoverViewManager* m = QMPopoverViewManager::sharedInstance();
  auto* action = dynamic_cast<QMMeetingNoteActionViewController*>(m->meetingNoteActionViewController());
  action->setMessage(QMViewsText("NOTE_OPEN_BY_MASTER"));
  auto* tips = dynamic_cast<QMMeetingNoteNewTipsViewController*>(m->meetingNoteNewTipsViewController());
  loop_.runUntilIdle();
  const std::pair<QWidget*, const char*> shots[] = {{settings().view(), "note settings popover"},
                                                    {action->view(), "note action popover"},
                                                    {tips->view(), "new notes tip"}};
  for (const auto& [widget, name] : shots) {
    // The views are shown directly and not through their popovers. Pending events are then
    // processed, so that the widget can be painted before the picture is taken.
    widget->show();
    uikittest::processEvents();
    const std::string path = uikittest::saveScreenshot(widget, uikittest::screenshotName(name));
    // EXPECT lets the loop go on to the other pictures, and the name tells which one failed.
    EXPECT_TRUE(uikittest::drewSomething(path)) << name;
  }
}

}  // namespace
