// The tool bar and its hub on a real conference service with the recording
// services and meeting API: looks, presses, the host-control gate, sharing,
// leaving and the prompts.
#include "qmwindow/qmhubviewcontroller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "foundation/notification.h"
#include "hostdoubles.h"
#include "qmconference/qmconferenceitemmodel.h"
#include "qmconference/qmdevicemanager.h"
#include "qmconference/qmfeedsuserinfo.h"
#include "qmconferencetest/qmconferencestatewriter.h"
#include "qmparticipants/qmmeetinginfo.h"
#include "qmparticipants/qmparticipants.h"
#include "qmsdk/qmhostutils.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmsdkdispatcher.h"
#include "qmsdk/qmviewutils.h"
#include "qmsdk/userpersistentdata.h"
#include "qmsdktest/sdk_log.h"
#include "qmviews/qminteraction.h"
#include "qmviews/qmmanagerservices.h"
#include "qmviews/qmmeetingnotepopovers.h"
#include "qmviews/qmmeetingsetting.h"
#include "qmviews/qmpopoverviewmanager.h"
#include "qmviews/qmsettingwindow.h"
#include "qmviews/qmtoastdialog.h"
#include "qmviews/qmviewshost.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews/qmwindowmanager.h"
#include "qmwindow/qmmeetinghudview.h"
#include "qmwindow/qmuisdkguiconfiginternal.h"
#include "uikit/desktop.h"
#include "uikit/window.h"
#include "windowtest/media_fixture.h"

namespace {

using windowtest::Feed;
using namespace std::chrono;

// Records the hub's reports to the host. Press ids can arrive on the main thread or on the I/O
// queue, so both lists sit behind one mutex; the chat count has no lock and is read directly by
// the tests.
class HubPressHost : public windowtest::RequiredOnlyHost {
 public:
  // The chat selector is answered only while chat is set, so a test can choose between a host with
  // its own chat and one without. Press ids are accepted in both cases.
  bool respondsToSelector(QMUISDKMeetingEventSelector selector) const override {
    return selector == QMUISDKMeetingEventSelector::kOnInMeetingButtonClicked ||
           (chat && selector == QMUISDKMeetingEventSelector::kOnChatButtonClicked);
  }
  void onInMeetingButtonClicked(const std::string& actionId) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ids_.push_back(actionId);
    // The thread is compared with the one that built the host, which is the test's main thread. An
    // id that came there is in both lists, any other in ids_ alone.
    if (std::this_thread::get_id() == main_) mainIds_.push_back(actionId);
    changed_.notify_all();
  }
  // The ids that came on the main thread.
  std::vector<std::string> mainIds() {
    std::lock_guard<std::mutex> lock(mutex_);
    return mainIds_;
  }
  void onChatButtonClicked() override { chats++; }
  // Waits until n ids came, then a little more for none to follow unseen:
  // the I/O queue is drained by a sync hop.
  std::vector<std::string> idsAfter(size_t n) {
    // With n = 0 the wait ends at once, but the queue is still drained, so an empty result shows
    // that nothing was pending. After 20 seconds the wait gives up and returns what there is, and
    // the caller's comparison fails.
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, seconds(20), [&] { return ids_.size() >= n; });
    // The mutex must be free during the hop. A report already running on the I/O queue needs it,
    // and holding it here would keep that queue from ever reaching the block that sets done.
    lock.unlock();
    std::atomic<bool> done{false};
    // The block refers to a local variable, so this call may not return before it has run; the
    // spin below sees to that. Ids queued earlier on the same queue are recorded by then.
    QMSDKDispatcher::asyncRunOnIoQueue([&] { done = true; });
    while (!done) std::this_thread::yield();
    lock.lock();
    return ids_;
  }
  bool chat = false;
  int chats = 0;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> ids_;
  std::vector<std::string> mainIds_;
  // Taken when the object is built, so the host has to be created on the main thread for mainIds
  // to mean anything.
  const std::thread::id main_ = std::this_thread::get_id();
};

// Keeps the codes in the order they came and drops the text. An empty list therefore means that no
// finish was reported, which is different from a report with code 0.
class HubFinishRecorder : public QMSDKMeetingEventDelegate {
 public:
  void onMeetingFinish(int64_t code, const std::optional<std::string>&) override {
    codes.push_back(code);
  }
  std::vector<int64_t> codes;
};

class Hub : public windowtest::MediaFixture {
 protected:
  Hub() {
    // The computer's camera: the local feed's stream below sends from it.
    engine_->setDevices(qmrtc::kQMRTCMediaDeviceCamera, {{"cam-1", "Camera"}});
    microphones({{"mic-1", "Mic"}});
    service_->setDelegate(finishes);
    service_->setIsVideoMeeting(true);
    // Records are kept under a lock because the observer may be called away from the main thread.
    // It captures the fixture, which is why the destructor takes it out again.
    QMViewsSetRecordObserver([this](int64_t, int64_t, const nlohmann::json& params) {
      std::lock_guard<std::mutex> lock(recordsMutex);
      records.push_back(params);
    });
    // All three notices are registered under the fixture's own address, so the single
    // removeObserver call in the destructor ends them together.
    foundation::NotificationCenter::defaultCenter().addObserver(
        this, qmnotify::kShowRatePage, [this](const foundation::Notification&) { ratePages++; });
    foundation::NotificationCenter::defaultCenter().addObserver(
        this, qmnotify::kShowWebChatView, [this](const foundation::Notification&) { webChats++; });
    foundation::NotificationCenter::defaultCenter().addObserver(
        this, qmnotify::kShowCaptionView, [this](const foundation::Notification&) { captions++; });
  }
  ~Hub() override {
    // The hub goes first, while the service, the window and the observers it may still reach are
    // all in place. Only then are the devices and the observers taken away.
    hub.reset();
    engine_->setDevices(qmrtc::kQMRTCMediaDeviceCamera, {});
    microphones({});
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    QMViewsSetRecordObserver(nullptr);
    QMSDKDispatcher::syncRunOnMainQueueWithoutDeadlocking([] {});
  }
  // Changing the engine's list is not enough: the device manager keeps its own names and has to
  // read them again. The loop then runs so that whatever this sets off is over before the test
  // goes on. An empty list stands for a computer without a microphone.
  void microphones(std::vector<qmrtc::QMRTCEngineDevice> list) {
    engine_->setDevices(qmrtc::kQMRTCMediaDeviceAudioInput, std::move(list));
    QMDeviceManager::sharedInstance().updateAllDeviceName();
    loop_.runUntilIdle();
  }
  // Builds a hub from the fixture's present settings, so a test that depends on the configuration
  // sets it before this call. The view becomes a child of the window, and hud is renewed with
  // every hub; a pointer from an earlier hub must not be used after hub.reset().
  void make() {
    hub = std::make_unique<QMHubViewController>(QMHubViewController::kNibName, nullptr, service_,
                                                nullptr, gui, host, nullptr);
    window.setContentSize({1200, 82});
    hud = hub->hudView() ? hub->hudView() : nullptr;
    QWidget* v = hub->view();
    v->setParent(&window);
    v->setGeometry(0, 0, 1200, 82);
    hud = hub->hudView();
  }
  // The local user with a camera; muted when asked.
  Feed self(bool muted = false) {
    // The local user has the uuid "S", which the host lists and host-change notices below refer
    // to. The feed's mute and the call state's mute are set alike, so the local and the server's
    // view agree at the start unless a test changes one.
    Feed f = member("S", "Me");
    f->isPublisher = true;
    f->setMediaStream(camera());
    f->setAudioMuted(muted);
    f->participant->callState->mute = muted ? 1 : 0;
    // The feed is entered twice, as the publisher the hub's own actions work on and as a client,
    // so the local user counts as one of those online.
    service_->setPublisher(f);
    service_->addClient(f);
    return f;
  }
  // Counts all dialogs since the recording was last cleared, open or closed. pressDialogButton
  // takes the matching index from zero: when this gives 4, the newest dialog is number 3.
  size_t dialogs() { return services_->count("showToastDialogWithTitle"); }
  std::string lastTitle() {
    return services_->last("showToastDialogWithTitle").args.value("title", std::string());
  }
  // For notices posted on the main thread. Running the loop to idle afterwards lets callers check
  // the effect, or its absence, on the next line.
  void post(const char* name, foundation::UserInfo info) {
    foundation::NotificationCenter::defaultCenter().post(name, nullptr, std::move(info));
    loop_.runUntilIdle();
  }
  // Looks through everything recorded since the fixture was built, so it shows that a value came
  // at some time, not how often or in which order.
  bool hasRecord(const std::string& value) {
    std::lock_guard<std::mutex> lock(recordsMutex);
    for (const auto& r : records) {
      if (r.value("value", "") == value) return true;
    }
    return false;
  }

  std::shared_ptr<HubPressHost> host = std::make_shared<HubPressHost>();
  std::shared_ptr<HubFinishRecorder> finishes = std::make_shared<HubFinishRecorder>();
  std::shared_ptr<QMUISDKGuiConfigInternal> gui = std::make_shared<QMUISDKGuiConfigInternal>();
  uikit::Window window;
  std::unique_ptr<QMHubViewController> hub;
  // A bare pointer into the current hub's view, not owned here.
  QMMeetingHUDView* hud = nullptr;
  std::mutex recordsMutex;
  std::vector<nlohmann::json> records;
  int ratePages = 0;
  int webChats = 0;
  int captions = 0;
};

// Gives -1 for a label without a title or colour, a value no real alpha has, so a missing colour
// cannot pass for the dimmed 0.2.
double hubAlpha(const NXFancyButton* label) {
  return label->fancyTitle() && label->fancyTitle()->color ? label->fancyTitle()->color->alpha : -1;
}
std::string hubTitle(const NXFancyButton* label) { return label->titleText(); }

// One person online gets the dialog for being alone, whatever the role. The host's dialog needs
// more than one online, and a count of 0 falls back to the member's dialog even for a host.
TEST_F(Hub, TheTablesHaveTheirRows) {
  ASSERT_EQ(sizeof(kQMHubGateRows) / sizeof(kQMHubGateRows[0]), 3u);
  EXPECT_STREQ(QMHubGateRowOf(QMHubGated::kCameraOn).permissionType, "unVideoMute");
  EXPECT_STREQ(QMHubGateRowOf(QMHubGated::kShare).hostAbsentTitle,
               "MSATER_NOT_IN_MEETING_TOAST_CAN_NOT_SHARE");
  struct Row {
    bool master;
    size_t online;
    QMLeaveDialog dialog;
  } rows[] = {{true, 2, QMLeaveDialog::kHostOfMany}, {true, 1, QMLeaveDialog::kAlone},
              {false, 1, QMLeaveDialog::kAlone},     {false, 3, QMLeaveDialog::kMember},
              {true, 0, QMLeaveDialog::kMember},     {false, 0, QMLeaveDialog::kMember}};
  for (const Row& r : rows) EXPECT_EQ(QMLeaveDialogFor(r.master, r.online), r.dialog) << r.online;
}

// The scheme must be https and the user external. The last row has the same address as the first
// and still gives false, so being internal outweighs a good address.
TEST_F(Hub, ShowRateOnlyForExternalUsersWithAnHttpsAddress) {
  struct Row {
    bool internal;
    std::optional<std::string> url;
    bool showRate;
  } rows[] = {{false, std::string("https://rate.example/x"), true},
              {false, std::string("http://rate.example/x"), false},
              {false, std::string("ftp://rate.example/x"), false},
              {false, std::string(""), false},
              {false, std::nullopt, false},
              {true, std::string("https://rate.example/x"), false}};
  for (const Row& r : rows) {
    config_->setIsQenInternal(r.internal);
    gui->setMeetingRateUrl(r.url);
    // A new hub for each row, built after the row's user kind and address are set.
    make();
    EXPECT_EQ(hub->showRate(), r.showRate) << r.url.value_or("(none)");
    hub.reset();
  }
}

TEST_F(Hub, TheBarsFirstLookAndTheRightHandControls) {
  make();
  loop_.runUntilIdle();
  EXPECT_EQ(hubTitle(hud->muteButtonLabel), QMViewsText("Microphone_Tips"));
  EXPECT_EQ(imageNameOf(hud->exitMeetingButton), "conf_tool_hangup_normal");
  EXPECT_EQ(hud->messageRedDot->parentWidget(), hud->chatBackView);
  EXPECT_TRUE(hud->messageRedDot->isHidden());
  EXPECT_EQ(hud->horLine->property("qmBoxHeight").toDouble(), 0.6);
  EXPECT_EQ(hud->horLine->backgroundColor(), QMColorUtils::colorWithHex("#BBC3CC", 1.0));
  {
    // A move to another screen logs the line's frame, from any thread.
    qmsdktest::SdkLog log;
    // The thread is joined before the loop runs, so the notice has been posted by then and a
    // missing log line cannot be a matter of timing.
    std::thread poster([] { qmnotify::post<qmnotify::WindowDidChangeScreen>(); });
    poster.join();
    loop_.runUntilIdle();
    EXPECT_EQ(log.settledCount("changeScreenAction"), 1u);
    EXPECT_EQ(log.settledCount("horLine.frame:"), 1u);
  }
  // External users: the dial-in, more and information links are hidden.
  EXPECT_TRUE(hud->phoneEnterTipsButton->isHidden());
  EXPECT_TRUE(hud->moreButton->isHidden());
  hud->updateButtonFrame();
  // The strip is 958 wide and centred: half of it is 479, so on a bar of 1200 it starts at 600 -
  // 479 = 121.
  EXPECT_EQ(windowtest::designFrame(hud->toolBarView), (uikit::Rect{600 - 479, 0, 958, 82}));
  // The gear is 20 high on a bar of 82, so 31 is left above and below it.
  EXPECT_EQ(windowtest::designFrame(hud->settingButton), (uikit::Rect{1200 - 176, 31, 20, 20}));
  // A bar narrower than the strip: the strip keeps its width.
  hud->resize(800, 82);
  hud->updateButtonFrame();
  // On a bar of 800 the start is 400 - 479 = -79, so the strip sticks out by 79 on both sides
  // instead of shrinking.
  EXPECT_EQ(windowtest::designFrame(hud->toolBarView), (uikit::Rect{400 - 479, 0, 958, 82}));
}

TEST_F(Hub, InternalLinksFollowTheCaptionButtonAndTheLanguage) {
  config_->setIsQenInternal(true);
  make();
  hud->resize(1200, 82);
  struct Row {
    bool captionShown;
    const char* language;
    // The information link keeps its right edge when the language changes: 1200 - 198 + 76 and
    // 1200 - 174 + 52 are both 1078. The caption button moves it 48 to the left, to 1030. The
    // dial-in link is 80 wide and ends 26 before the information link in every row; in the first,
    // 896 + 80 = 976 against 1002.
    int infoX, infoW, phoneX;
  } rows[] = {{false, "en", 1200 - 198, 76, 1200 - 304},
              {false, "zh-Hans", 1200 - 174, 52, 1200 - 280},
              {true, "en", 1200 - 246, 76, 1200 - 352},
              {true, "zh-Hans", 1200 - 222, 52, 1200 - 328}};
  for (const Row& r : rows) {
    QMBundleBridge::setLanguage(std::string(r.language));
    hud->captionViewButton->setVisible(r.captionShown);
    // The frames are worked out in this call, so it has to come after both the language and the
    // caption button's visibility are set.
    hud->updateButtonFrame();
    EXPECT_EQ(windowtest::designFrame(hud->meetingInfoButton),
              (uikit::Rect{r.infoX, 31, r.infoW, 21}))
        << r.language << r.captionShown;
    EXPECT_EQ(windowtest::designFrame(hud->phoneEnterTipsButton),
              (uikit::Rect{r.phoneX, 31, 80, 21}))
        << r.language << r.captionShown;
  }
  // The strip's settings back view takes the press; the picture is its
  // own button's, so the press area over it draws none.
  EXPECT_EQ(hud->settingButton->parentWidget(), hud->settingView);
  EXPECT_TRUE(hud->settingButton->image().isNull());
  EXPECT_FALSE(hud->meetingSettingButton->image().isNull());
}

TEST_F(Hub, TheRightHandControlsOfEveryUserDoNotOverlap) {
  for (bool internal : {false, true}) {
    for (const char* language : {"en", "zh-Hans"}) {
      SCOPED_TRACE(std::string(internal ? "internal " : "external ") + language);
      QMBundleBridge::setLanguage(std::string(language));
      config_->setIsQenInternal(internal);
      make();
      hud->resize(1200, 82);
      hud->captionViewButton->show();
      hud->updateButtonFrame();
      std::vector<QWidget*> shown;
      // The controls are collected by hand because not every kind of user has them all; hidden
      // ones are sorted out below.
      const std::vector<QWidget*> controls = {hud->settingButton, hud->captionViewButton,
                                              hud->moreButton, hud->meetingInfoButton,
                                              hud->phoneEnterTipsButton};
      for (QWidget* w : controls) {
        // geometry() is relative to the parent, so only direct children of the bar can be
        // compared. For an internal user this leaves out the settings button, which sits in the
        // strip.
        if (w->parentWidget() == hud && !w->isHidden()) shown.push_back(w);
      }
      // With fewer than two controls there would be no pair to compare and the test would pass
      // without checking anything.
      EXPECT_GE(shown.size(), 2u);
      for (size_t i = 0; i < shown.size(); i++) {
        // Starting at i + 1 compares each pair once and no control with itself.
        for (size_t j = i + 1; j < shown.size(); j++) {
          EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
              << shown[i]->geometry().x() << " " << shown[j]->geometry().x();
        }
      }
      hub.reset();
    }
  }
}

TEST_F(Hub, TheFirstMicrophoneLookBeforeAndAfterTheLocalFeed) {
  // A bar without a hub: nothing observes the service for it, so each look below comes from the
  // setConferenceManager call just before it.
  QMMeetingHUDView view;
  // No local feed yet: the normal microphone.
  view.setConferenceManager(service_);
  EXPECT_EQ(imageNameOf(view.muteButton), "conf_tool_audio_normal");
  EXPECT_EQ(imageNameOf(view.muteLocalVideoButton), "conf_tool_camera_normal");
  // A muted local feed, then an unavailable microphone.
  self(true);
  view.setConferenceManager(service_);
  EXPECT_EQ(hubTitle(view.muteButtonLabel), QMViewsText("UMMUTE_MEMBER"));
  // The local feed is taken away again so that the missing microphone, not the feed's mute,
  // decides the look. The label then goes back to the plain microphone text although the picture
  // is the muted one.
  service_->setPublisher(nullptr);
  service_->setIsMicrophoneAvailable(false);
  service_->setIsVideoMeeting(false);
  view.setConferenceManager(service_);
  // Not there: dimmed, as the look refresh shows it, and its tip says so.
  EXPECT_EQ(imageNameOf(view.muteButton), "conf_tool_audio_mute");
  EXPECT_EQ(hubTitle(view.muteButtonLabel), QMViewsText("Microphone_Tips"));
  EXPECT_DOUBLE_EQ(hubAlpha(view.muteButtonLabel), 0.2);
  EXPECT_EQ(view.muteButton->toolTip().toStdString(), QMViewsText("NO_MICROPHONE_TIPS"));
  EXPECT_EQ(imageNameOf(view.muteLocalVideoButton), "conf_video_disabled");
  EXPECT_DOUBLE_EQ(hubAlpha(view.closeVideoButtonLabel), 0.2);
}

TEST_F(Hub, TheNoteAnimationRunsOneTimerHoweverOftenStarted) {
  QMMeetingHUDView view;
  view.startMeetingNoteProgress();
  // The second start must not add a timer. Two timers would move the picture on twice in each half
  // second, and the frames below would no longer come one by one.
  view.startMeetingNoteProgress();
  // Starting draws nothing new; the first active picture comes with the first tick.
  EXPECT_EQ(imageNameOf(view.captionViewButton), "conf_caption_not_open");
  // Three pictures in a circle, with the fourth entry showing the step from 3 back to 1.
  const char* frames[] = {"conf_meeting_note_active_1", "conf_meeting_note_active_2",
                          "conf_meeting_note_active_3", "conf_meeting_note_active_1"};
  for (const char* frame : frames) {
    loop_.advance(milliseconds(500));
    ASSERT_TRUE(loop_.runUntil([&] { return imageNameOf(view.captionViewButton) == frame; }))
        << frame;
    // One timer: no second frame follows within the same half second.
    loop_.runUntilIdle();
    EXPECT_EQ(imageNameOf(view.captionViewButton), frame);
  }
  view.endMeetingNoteProgress();
  EXPECT_FALSE(view.isMeetingNoteProgressRunning());
  // Two seconds would be four ticks of a running timer. The picture stays at frame 1, so ending
  // the progress stops the timer but does not restore the closed picture; in the hub that is done
  // when the summary state changes, as the next test shows.
  loop_.advance(seconds(2));
  loop_.runUntilIdle();
  EXPECT_EQ(imageNameOf(view.captionViewButton), "conf_meeting_note_active_1");
}

TEST_F(Hub, PropertyObserversMakeNoFirstCallAndFollowChanges) {
  // Host control is switched on before the hub is built, so that the role alone decides the look
  // in the first part.
  config_->setIsMeetingHostOpen(true);
  make();
  loop_.runUntilIdle();
  // The user has not been given the host role, yet the button is not greyed: registering the
  // observer does not report the present value, and only a change does.
  EXPECT_EQ(imageNameOf(hud->meetingControlButton), "conf_tool_meeting_manager");
  // The role is given and taken away: the look follows each change.
  QMConferenceStateWriter(*service_).setIsMaster(true);
  // Given and taken away without a turn of the loop in between. The button must end on the last
  // value, not on the first.
  QMConferenceStateWriter(*service_).setIsMaster(false);
  ASSERT_TRUE(loop_.runUntil([&] {
    return imageNameOf(hud->meetingControlButton) == "conf_tool_meeting_manager_disabled";
  }));
  EXPECT_FALSE(hud->meetingControlButton->isEnabled());
  EXPECT_DOUBLE_EQ(hubAlpha(hud->meetingControlLabel), 0.2);
  QMConferenceStateWriter(*service_).setIsMaster(true);
  ASSERT_TRUE(loop_.runUntil([&] { return hud->meetingControlButton->isEnabled(); }));
  // Host control off: the role alone does not enable it.
  config_->setIsMeetingHostOpen(false);
  // The role is true at this point, so it is set to false first; setting true again would
  // otherwise be no change.
  QMConferenceStateWriter(*service_).setIsMaster(false);
  QMConferenceStateWriter(*service_).setIsMaster(true);
  // The expected result is that nothing gets enabled, which cannot be waited for, so the loop runs
  // until it has no work left.
  loop_.runUntilIdle();
  EXPECT_FALSE(hud->meetingControlButton->isEnabled());
  EXPECT_EQ(imageNameOf(hud->meetingControlButton), "conf_tool_meeting_manager_disabled");
  QMConferenceStateWriter(*service_).setIsShowMeetingSummaryModule(false);
  ASSERT_TRUE(loop_.runUntil([&] { return hud->captionViewButton->isHidden(); }));
  QMConferenceStateWriter(*service_).setIsOpenSummary(true);
  ASSERT_TRUE(loop_.runUntil([&] { return hud->isMeetingNoteProgressRunning(); }));
  QMConferenceStateWriter(*service_).setIsOpenSummary(false);
  ASSERT_TRUE(loop_.runUntil([&] { return !hud->isMeetingNoteProgressRunning(); }));
  // This time the closed picture is back, unlike when the progress is ended directly on a bar.
  EXPECT_EQ(imageNameOf(hud->captionViewButton), "conf_caption_not_open");
}

TEST_F(Hub, MicrophoneMutesAndTheLookFollowsOnlyTheLocalFeed) {
  // Without an input device a press on the microphone is ignored, so there would be no muting to
  // check.
  if (QMDeviceManager::sharedInstance().audioInputDevice().empty()) {
    GTEST_SKIP() << "no microphone on the fake media backend";
  }
  Feed me = self(false);
  make();
  hub->muteButtonPressed();
  EXPECT_TRUE(me->audioMuted());
  // The feed is muted as soon as the press returns, but the picture follows on a later turn of the
  // loop and has to be waited for.
  ASSERT_TRUE(
      loop_.runUntil([&] { return imageNameOf(hud->muteButton) == "conf_tool_audio_mute"; }));
  EXPECT_EQ(hubTitle(hud->muteButtonLabel), QMViewsText("UMMUTE_MEMBER"));
  EXPECT_FALSE(service_->stage().isMuteInitStage);
  // Another member's change leaves the look alone.
  Feed other = member("B", "Bob");
  service_->addClient(other);
  // The notice names only Bob, whose microphone is on. If the hub took any feed for the user's
  // own, the muted picture would change here.
  QMFeedsUserInfo info(QMFeedsUserInfo::kClientKey, {other});
  post(qmnotify::kAudioVideoChangeNotification, info.userInfo());
  EXPECT_EQ(imageNameOf(hud->muteButton), "conf_tool_audio_mute");
  // Unmuting with host control off runs at once.
  hub->muteButtonPressed();
  EXPECT_FALSE(me->audioMuted());
  // Both the muting and the unmuting press report the same id; the host is not told which way it
  // went.
  EXPECT_EQ(host->idsAfter(2), (std::vector<std::string>{"hub-mute-button", "hub-mute-button"}));
}

// Every member's change reaches the hub; only the user's own takes a turn of
// the main queue, which holds the feed until it runs.
TEST_F(Hub, OnlyTheOwnMembersChangeTakesAMainQueueTurn) {
  Feed me = self(false);
  Feed other = member("B", "Bob");
  service_->addClient(other);
  make();
  loop_.runUntilIdle();
  struct Case {
    const char* name;
    const char* key;
  };
  for (const Case& c : {Case{qmnotify::kAudioVideoChangeNotification, QMFeedsUserInfo::kClientKey},
                        Case{qmnotify::kOnlineOfflineChangeNotification,
                             QMFeedsUserInfo::kClientsKey}}) {
    for (const Feed& f : {other, me}) {
      QMFeedsUserInfo info(c.key, {f});
      // The count is read once the notice's information holds its own reference. What is above it
      // after posting can only be held by a waiting block, so a higher count shows that a turn was
      // queued.
      const long held = f.use_count();
      foundation::NotificationCenter::defaultCenter().post(c.name, nullptr, info.userInfo());
      EXPECT_EQ(f.use_count() > held, f == me) << c.name << " of " << f->uuid;
      // Running the loop lets a queued block finish and drop its reference before the next feed is
      // tried.
      loop_.runUntilIdle();
    }
  }
}

TEST_F(Hub, WithoutAMicrophoneThePressIsIgnoredAndTheLookDimmed) {
  // Takes away the microphone the fixture's constructor had put in.
  microphones({});
  ASSERT_TRUE(QMDeviceManager::sharedInstance().audioInputDevice().empty());
  Feed me = self(false);
  make();
  hub->muteButtonPressed();
  EXPECT_FALSE(me->audioMuted());
  // The press says why nothing happens.
  EXPECT_EQ(services_->last("generateCustomMessage").args.value("text", ""),
            QMViewsText("NO_MICROPHONE_TIPS"));
  // The second press serves as a marker. Its id is the only one in the list, so the ignored
  // microphone press was not reported to the host either.
  hub->moreButtonPressed();
  EXPECT_EQ(host->idsAfter(1), (std::vector<std::string>{"hub-more-button"}));
  // The feed is not muted, yet the button takes the muted picture and the dimmed label: a missing
  // device outweighs the feed's state.
  hub->changeButtonStatusInternal(me);
  EXPECT_EQ(imageNameOf(hud->muteButton), "conf_tool_audio_mute");
  EXPECT_DOUBLE_EQ(hubAlpha(hud->muteButtonLabel), 0.2);
}

TEST_F(Hub, TheHostControlGateForMicrophoneCameraAndShare) {
  if (QMDeviceManager::sharedInstance().audioInputDevice().empty()) {
    GTEST_SKIP() << "no microphone on the fake media backend";
  }
  // With host control on, opening the microphone or the camera and sharing need the host's leave.
  // The feed starts muted with its video off, so that the presses ask to open something.
  config_->setIsMeetingHostOpen(true);
  Feed me = self(true);
  me->setVideoMuted(true);
  make();
  // Host absent: each action's own dialog, nothing changes.
  service_->setMasterInMeeting(false);
  hub->muteButtonPressed();
  EXPECT_EQ(lastTitle(), QMViewsText("MSATER_NOT_IN_MEETING_TOAST_CAN_NOT_OPEN_MIC"));
  hub->videoButtonPressed();
  EXPECT_EQ(lastTitle(), QMViewsText("MSATER_NOT_IN_MEETING_TOAST_CAN_NOT_OPEN_CAMERA"));
  hub->shareButtonPressed();
  EXPECT_EQ(lastTitle(), QMViewsText("MSATER_NOT_IN_MEETING_TOAST_CAN_NOT_SHARE"));
  EXPECT_TRUE(me->audioMuted());
  // With the host absent the refusal is made locally and no question goes to the server.
  EXPECT_EQ(api_->count(), 0u);
  // Host present: the check; 94001 gives the refused dialog whose first
  // button applies once.
  service_->setMasterInMeeting(true);
  hub->muteButtonPressed();
  ASSERT_EQ(api_->count(), 1u);
  EXPECT_EQ(api_->call(0).args["operationType"], "unAudioMute");
  // The reply comes from another thread, as a network reply may; the dialog it leads to is then
  // waited for on the main loop. It is the fourth one, after the three for the absent host, so its
  // index is 3.
  std::thread refuse([&] { api_->call(0).failure(std::string("94001"), std::nullopt); });
  refuse.join();
  ASSERT_TRUE(loop_.runUntil([&] { return dialogs() == 4u; }));
  EXPECT_EQ(lastTitle(), QMViewsText("MSATER_IN_MEETING_TOAST_CAN_NOT_OPEN_MIC"));
  ASSERT_TRUE(services_->pressDialogButton(3, QMRecordingServices::kFirstButton));
  loop_.runUntilIdle();
  ASSERT_EQ(api_->count(), 2u);
  EXPECT_EQ(api_->call(1).name, "permissionApply");
  // The same button pressed a second time is turned down, and the call count stays at 2, so one
  // refusal gives at most one application.
  EXPECT_FALSE(services_->pressDialogButton(3, QMRecordingServices::kFirstButton));
  EXPECT_EQ(api_->count(), 2u);
  // Another code: nothing. A grant from a reply thread opens it on the main
  // queue, and the look follows it, with no word from the server.
  hub->muteButtonPressed();
  // Call 0 was the first check and call 1 the application, so this is the second check. Any
  // refusal code other than 94001 is dropped without a dialog.
  api_->call(2).failure(std::string("1"), std::nullopt);
  loop_.runUntilIdle();
  EXPECT_EQ(dialogs(), 4u);
  hub->muteButtonPressed();
  std::thread grant([&] { api_->call(3).success(std::nullopt); });
  grant.join();
  ASSERT_TRUE(loop_.runUntil([&] { return !me->audioMuted(); }));
  ASSERT_TRUE(
      loop_.runUntil([&] { return imageNameOf(hud->muteButton) == "conf_tool_audio_normal"; }));
  EXPECT_EQ(hubTitle(hud->muteButtonLabel), QMViewsText("Microphone_Tips"));
  // Six presses in all: four on the microphone (host absent, refused, other code, granted) and one
  // each on camera and share. Presses that the gate stopped are reported too.
  const auto ids = host->idsAfter(6);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "hub-mute-button"), 4);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "hub-video-mute-button"), 1);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "hub-share-button"), 1);
}

TEST_F(Hub, TheHttpMeetingApiHasNoCheckSoTheGateRefusesWithoutACode) {
  if (QMDeviceManager::sharedInstance().audioInputDevice().empty()) {
    GTEST_SKIP() << "no microphone on the fake media backend";
  }
  // An internal user's meeting goes over HTTP. The press then ends without a call, a dialog or a
  // change to the feed, although the host is present.
  config_->setIsQenInternal(true);
  config_->setIsMeetingHostOpen(true);
  service_->setMasterInMeeting(true);
  Feed me = self(true);
  make();
  hub->muteButtonPressed();
  EXPECT_EQ(api_->count(), 0u);
  EXPECT_EQ(dialogs(), 0u);
  EXPECT_TRUE(me->audioMuted());
}

TEST_F(Hub, APhoneParticipantsMuteIsNotReportedAndItsUnmuteOnlyWhenHeldMuted) {
  if (QMDeviceManager::sharedInstance().audioInputDevice().empty()) {
    GTEST_SKIP() << "no microphone on the fake media backend";
  }
  struct Row {
    bool phones;
    bool audioOn;
    int64_t serverMute;
    // For phone participants a mute is never sent, and an unmute is sent only when the server's
    // value is exactly 1. With 0 or 2 the feed still opens locally but the server hears nothing.
    // Without a phone both directions are sent.
    bool reported;
  } rows[] = {{false, true, 0, true}, {false, false, 1, true}, {true, true, 0, false},
              {true, false, 1, true}, {true, false, 0, false}, {true, false, 2, false}};
  for (const Row& r : rows) {
    Feed me = self(!r.audioOn);
    me->participant->callState->extension = r.phones ? 1 : 0;
    me->participant->callState->cellphone = r.phones ? 1 : 0;
    me->participant->callState->mute = r.serverMute;
    make();
    // The recorded calls add up over the rows, so each row looks only at the difference.
    const size_t before = api_->count();
    hub->muteButtonPressed();
    // The press turns the state round: a microphone that was on is muted afterwards, hence the
    // comparison with audioOn itself.
    EXPECT_EQ(me->audioMuted(), r.audioOn) << r.phones << r.audioOn << r.serverMute;
    EXPECT_EQ(api_->count() - before, r.reported ? 1u : 0u)
        << r.phones << r.audioOn << r.serverMute;
    hub.reset();
  }
}

TEST_F(Hub, TheCameraInAnAudioOnlyMeetingOnlyTellsTheHost) {
  service_->setIsVideoMeeting(false);
  Feed me = self(false);
  make();
  // The state is remembered rather than assumed, since the test is about the press changing
  // nothing. The button shows the disabled picture because of the kind of meeting, not because of
  // the feed.
  const bool wasEnabled = me->videoEnabled();
  hub->videoButtonPressed();
  EXPECT_EQ(me->videoEnabled(), wasEnabled);
  EXPECT_EQ(imageNameOf(hud->muteLocalVideoButton), "conf_video_disabled");
  EXPECT_EQ(host->idsAfter(1), (std::vector<std::string>{"hub-video-mute-button"}));
}

TEST_F(Hub, TheCameraTurnsOffAndOn) {
  Feed me = self(false);
  make();
  ASSERT_TRUE(me->videoEnabled());
  hub->videoButtonPressed();
  EXPECT_FALSE(me->videoEnabled());
  // Unlike the microphone's, the camera's picture has changed by the time the press returns, so
  // the loop need not run first.
  EXPECT_EQ(imageNameOf(hud->muteLocalVideoButton), "conf_tool_camera_mute");
  EXPECT_EQ(hubTitle(hud->closeVideoButtonLabel), QMViewsText("Open_Camera_Tips"));
  hub->videoButtonPressed();
  EXPECT_TRUE(me->videoEnabled());
  EXPECT_EQ(imageNameOf(hud->muteLocalVideoButton), "conf_tool_camera_normal");
}

TEST_F(Hub, TheSpeakerFlipsWithItsToastImageAndRecord) {
  self(false);
  make();
  ASSERT_TRUE(service_->audioVideo().isSpeakerOpen);
  hub->speakerButtonPressed();
  EXPECT_FALSE(service_->audioVideo().isSpeakerOpen);
  // The flag turns in the press itself, while picture, toast and label come through the observed
  // state. Once the picture has changed, the toast is expected to have been made too, exactly once
  // for each direction.
  ASSERT_TRUE(
      loop_.runUntil([&] { return imageNameOf(hud->speakerButton) == "conf_tool_speaker_mute"; }));
  EXPECT_EQ(services_->count("generateSpeakerMuteMessage"), 1u);
  EXPECT_TRUE(hasRecord("speakerMute"));
  hub->speakerButtonPressed();
  ASSERT_TRUE(loop_.runUntil(
      [&] { return imageNameOf(hud->speakerButton) == "conf_tool_speaker_normal"; }));
  EXPECT_EQ(services_->count("generateSpeakerUnMuteMessage"), 1u);
  EXPECT_TRUE(hasRecord("speakerUnmute"));
}

// The hub follows whole values: a change of another field of the same value
// leaves the speaker's toast and look and the notes' look as they are.
TEST_F(Hub, OtherFieldsOfAValueLeaveTheSpeakerAndNotesLooksAlone) {
  self(false);
  make();
  hub->speakerButtonPressed();
  QMConferenceStateWriter writer(*service_);
  writer.setIsOpenSummary(true);
  ASSERT_TRUE(loop_.runUntil([&] { return hud->isMeetingNoteProgressRunning(); }));
  ASSERT_EQ(services_->count("generateSpeakerMuteMessage"), 1u);
  // The tip is a mark of the test's own. It would be lost if the notes' look were set again, even
  // to the same picture.
  hud->captionViewButton->setToolTip("as the person left it");

  // Three writes to fields that neither look depends on. Each makes a new whole value, so the hub
  // has to compare the field it cares about and not just note that something changed.
  writer.setIsShowBeauty(true);
  writer.setIsEnterRoomAudioShouldMute(true);
  writer.setSummaryLanguage(std::string("en"));
  loop_.runUntilIdle();
  EXPECT_EQ(services_->count("generateSpeakerMuteMessage"), 1u);
  EXPECT_EQ(services_->count("generateSpeakerUnMuteMessage"), 0u);
  EXPECT_EQ(imageNameOf(hud->speakerButton), "conf_tool_speaker_mute");
  EXPECT_EQ(hud->captionViewButton->toolTip().toStdString(), "as the person left it");
  EXPECT_TRUE(hud->isMeetingNoteProgressRunning());
}

TEST_F(Hub, ChatWithTheLibrarysModuleOrTheHosts) {
  // Makes the host answer for the chat selector, so that the first half shows the library's module
  // being preferred and not merely the host being unable.
  host->chat = true;
  config_->setUsingSDKChatModule(true);
  make();
  // The dot is shown by hand; opening the library's chat must clear it.
  hud->messageRedDot->show();
  hub->chatButtonPressed();
  EXPECT_EQ(webChats, 1);
  EXPECT_TRUE(hud->messageRedDot->isHidden());
  EXPECT_EQ(host->chats, 0);
  config_->setUsingSDKChatModule(false);
  hub->chatButtonPressed();
  EXPECT_EQ(host->chats, 1);
  EXPECT_EQ(webChats, 1);
  // The press id is reported in both ways of chatting, apart from the host's own chat callback.
  EXPECT_EQ(host->idsAfter(2), (std::vector<std::string>{"hub-chat-button", "hub-chat-button"}));
}

TEST_F(Hub, NotesAndSettingsCloseTheirNewFeatureTipsFirst) {
  make();
  hub->captionViewButtonPressed();
  // The notes id comes at once, on the main thread; the others later on
  // the I/O queue.
  EXPECT_EQ(host->mainIds(), (std::vector<std::string>{"hub-meetingNote-button"}));
  EXPECT_EQ(captions, 1);
  EXPECT_TRUE(UserPersistentData::sharedInstance().isNewMeetingNoteAlreadyShow());
  hub->settingButtonPressed();
  EXPECT_TRUE(UserPersistentData::sharedInstance().isNewVersionAlreadyShow());
  // Pressing the host control reports no id, which the list of exactly two below confirms.
  hub->meetingControlButtonPressed();
  const auto ids = host->idsAfter(2);
  EXPECT_EQ(ids, (std::vector<std::string>{"hub-meetingNote-button", "hub-settings-button"}));
  // The settings id is missing here, so it came on another thread than the notes id.
  EXPECT_EQ(host->mainIds(), (std::vector<std::string>{"hub-meetingNote-button"}));
}

// The bar's one Settings button (an internal user's in the strip, any other
// user's beside the links) opens the meeting settings at itself; their
// audio and video entry opens the settings window, which leaves by its own
// close control or by Escape.
TEST_F(Hub, TheBarsSettingsButtonOpensTheSettingsWhoseWindowCloses) {
  QMViewsRegisterMeetingPopovers();
  for (bool internal : {false, true}) {
    SCOPED_TRACE(internal ? "internal" : "external");
    // The shared manager outlives a hub. Resetting it gives each pass its own popovers instead of
    // those tied to the hub before.
    QMPopoverViewManager::resetPopoverManager();
    config_->setIsQenInternal(internal);
    make();
    hub->view()->show();
    // The strip's right half on the screen, so the popover is not pushed
    // back onto it.
    window.move(-500, 100);
    window.show();
    loop_.runUntilIdle();
    // The two buttons have different types, so one is cast to let the conditional give a plain
    // widget.
    QWidget* gear = internal ? static_cast<QWidget*>(hud->meetingSettingButton) : hud->settingButton;
    ASSERT_TRUE(gear->isVisible());
    // One settings button on the bar: the strip's slot or the gear beside
    // the links, never both.
    EXPECT_EQ(hud->settingView->isVisible(), internal);
    // Where the gear sits depends on the user: inside the settings slot for an internal one,
    // directly on the bar for an external one.
    EXPECT_EQ(hud->settingButton->parentWidget() == hud->settingView, internal);
    uikittest::click(gear);
    auto* settings = dynamic_cast<QMMeetingSettingViewController*>(
        QMPopoverViewManager::sharedInstance()->meetingSettingViewController());
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(settings->currentPopover()->isShown());
    // At the button pressed, with its entries' texts.
    const QRect strip(gear->mapToGlobal(QPoint(0, 0)), gear->size());
    const QRect pop = settings->currentPopover()->frameView()->window()->geometry();
    // Centres are compared with a leeway of 2, since a popover and a button of different widths
    // need not halve to the same number.
    EXPECT_LE(std::abs(pop.center().x() - strip.center().x()), 2);
    EXPECT_FALSE(settings->audioAndViewoSettingButton()->titleText().empty());
    EXPECT_TRUE(settings->audioAndViewoSettingButton()->isVisible());
    uikittest::click(settings->audioAndViewoSettingButton());
    loop_.runUntilIdle();
    QMSettingWindowController* av = QMWindowManager::sharedInstance()->settingWindowController();
    ASSERT_NE(av, nullptr);
    uikit::Window* w = av->window();
    ASSERT_TRUE(w->isVisible());
    // The window has a close control of its own only where there is no window manager to draw one;
    // elsewhere only Escape is tried.
    if (!uikit::hasWindowManager()) {
      ASSERT_NE(w->closeControl(), nullptr);
      uikittest::click(w->closeControl());
      EXPECT_FALSE(w->isVisible());
      // The click has closed the window, so it is opened again for the Escape check. This goes
      // through the window manager object and not through the bar, and adds no press id: the total
      // below stays at one per pass.
      QMWindowManager::sharedInstance()->showSettingWindowWithConferenceManager(service_, nullptr);
      loop_.runUntilIdle();
      ASSERT_TRUE(w->isVisible());
    }
    uikittest::pressKey(w, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    hub.reset();
  }
  const auto ids = host->idsAfter(2);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "hub-settings-button"), 2);
}

TEST_F(Hub, MeetingInformationAndDialInFillTheirPopovers) {
  QMPopoverViewManager::resetPopoverManager();
  QMParticipantsRegister();
  self(false);
  // The details belong to an internal user's meeting. There the code row copies the password from
  // the details, while an external user's row copies the meeting code from the interface settings.
  auto detail = std::make_shared<QMConferenceItemModel>();
  detail->password = std::string("778899");
  gui->setMeetingCode(std::string("123 456"));
  struct Row {
    const char* name;
    bool internal;
    bool detail;
    bool shown;
    std::optional<std::string> code;  // what the code row copies
  } rows[] = {{"internal without details", true, false, false, std::nullopt},
              {"internal with details", true, true, true, std::string("778899")},
              {"external", false, false, true, std::string("123 456")}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    QMPopoverViewManager::resetPopoverManager();
    config_->setIsQenInternal(r.internal);
    // Set before the hub is built. Without details the press shows nothing for an internal user,
    // and the code row has nothing to copy.
    service_->setDetailAppointment(r.detail ? detail : nullptr);
    make();
    window.show();
    auto* info = dynamic_cast<QMMeetingInfoViewController*>(
        QMPopoverViewManager::sharedInstance()->meetingInfoViewController());
    ASSERT_NE(info, nullptr);
    hub->meetingInfoButtonPressed();
    loop_.runUntilIdle();
    EXPECT_EQ(info->currentPopover()->isShown(), r.shown);
    EXPECT_EQ(info->copiedText(QMMeetingInfoViewController::CopyRow::kCode), r.code);
    info->currentPopover()->close();
    hub.reset();
  }
  // The dial-in popover takes the service's list when there is one.
  config_->setIsQenInternal(true);
  make();
  window.show();
  auto* phone = dynamic_cast<QMPhoneEnterViewController*>(
      QMPopoverViewManager::sharedInstance()->phoneEnterViewController());
  ASSERT_NE(phone, nullptr);
  hub->phoneEnterButtonPressed();
  loop_.runUntilIdle();
  EXPECT_TRUE(phone->currentPopover()->isShown());
  // Without a list the popover still opens and its first line is empty.
  EXPECT_EQ(phone->line(0), "");
  phone->currentPopover()->close();
  // One entry with a country and a number becomes a single line, "Mars" and "42" with four spaces
  // between. The popover is closed before and opened again after, since the list is read on the
  // press.
  service_->setPhoneDailInList(
      nlohmann::json::array({{{"countryEn", "Mars"}, {"countryZh", "Mars"}, {"number", "42"}}}));
  hub->phoneEnterButtonPressed();
  loop_.runUntilIdle();
  EXPECT_TRUE(phone->currentPopover()->isShown());
  EXPECT_EQ(phone->line(0), "Mars    42");
  phone->currentPopover()->close();
  // Three presses on information and two on dial-in. The first one showed nothing and is reported
  // all the same.
  EXPECT_EQ(host->idsAfter(5),
            (std::vector<std::string>{"hub-meeting-info-button", "hub-meeting-info-button",
                                      "hub-meeting-info-button", "hub-phone-enter-button",
                                      "hub-phone-enter-button"}));
  hub.reset();
  QMPopoverViewManager::resetPopoverManager();
}

// ---- Leaving.

TEST_F(Hub, TheLeaveDialogsByRoleAndOnlineCount) {
  Feed me = self(false);
  // Bob makes two people online, so the role alone decides between the host's dialog and the
  // member's.
  service_->addClient(member("B", "Bob"));
  make();
  QMConferenceStateWriter(*service_).setIsMaster(true);
  hub->leaveMeetingButtonPressed();
  ASSERT_EQ(dialogs(), 1u);
  auto call = services_->last("showToastDialogWithTitle");
  EXPECT_EQ(call.args["title"], QMViewsText("LEAVE_ROOM_TOAST_DIALOG"));
  EXPECT_EQ(call.args["secondBorderColor"], "#1f3858");
  EXPECT_EQ(call.args["showThirdButton"], true);
  // A second press while it shows: the id, no second dialog.
  hub->leaveMeetingButtonPressed();
  EXPECT_EQ(dialogs(), 1u);
  // The third button only dismisses: the flag that held back a second dialog is cleared, and the
  // user is still in the meeting at the end. Without the cleared flag the member's dialog below
  // could not appear.
  ASSERT_TRUE(services_->pressDialogButton(0, QMRecordingServices::kThirdButton));
  loop_.runUntilIdle();
  EXPECT_FALSE(hub->selfLeaveRoomDialogIsShow());
  QMConferenceStateWriter(*service_).setIsMaster(false);
  hub->leaveMeetingButtonPressed();
  EXPECT_EQ(lastTitle(), QMViewsText("LEAVE_ROOM_OTHER_TOAST_DIALOG"));
  EXPECT_EQ(host->idsAfter(3),
            (std::vector<std::string>{"hub-leave-button", "hub-leave-button", "hub-leave-button"}));
  EXPECT_FALSE(service_->hasLeft());
}

TEST_F(Hub, AloneTheSelfDialogLeavesAndReportsZero) {
  self(false);
  make();
  // The user is host here, yet being the only one online gives the self dialog.
  QMConferenceStateWriter(*service_).setIsMaster(true);
  hub->leaveMeetingButtonPressed();
  EXPECT_EQ(lastTitle(), QMViewsText("LEAVE_ROOM_SELF_TOAST_DIALOG"));
  ASSERT_TRUE(services_->pressDialogButton(0, QMRecordingServices::kFirstButton));
  loop_.runUntilIdle();
  EXPECT_TRUE(service_->hasLeft());
  EXPECT_EQ(finishes->codes, (std::vector<int64_t>{0}));
  EXPECT_TRUE(hasRecord("leaveRoom"));
  // No rate address is set, so the finish is reported with 0 and no page is asked for. A set https
  // address turns this round, as a later test shows.
  EXPECT_EQ(ratePages, 0);
}

TEST_F(Hub, EveryPressWhileLeavingIsLoggedAndDoesNothing) {
  Feed me = self(false);
  make();
  // Leaving comes first, and each press that follows must find the hub closed to it.
  hub->leaveRoom(true);
  ASSERT_TRUE(hub->hasLeft());
  const size_t dialogsBefore = dialogs();
  // The presses share one signature, so pointers to them can be run in a single loop. A new press
  // method has to be added to this list to be covered.
  for (auto press :
       {&QMHubViewController::muteButtonPressed, &QMHubViewController::videoButtonPressed,
        &QMHubViewController::speakerButtonPressed, &QMHubViewController::interactionButtonPressed,
        &QMHubViewController::chatButtonPressed, &QMHubViewController::settingButtonPressed,
        &QMHubViewController::meetingInfoButtonPressed,
        &QMHubViewController::meetingControlButtonPressed,
        &QMHubViewController::phoneEnterButtonPressed, &QMHubViewController::moreButtonPressed,
        &QMHubViewController::captionViewButtonPressed, &QMHubViewController::shareButtonPressed,
        &QMHubViewController::leaveMeetingButtonPressed}) {
    (hub.get()->*press)();
  }
  // Both prompts would open a dialog in a running meeting; the unchanged count shows that they too
  // are held back.
  post(qmnotify::kWhistlingNoise, {});
  post(qmnotify::kSelfWeakCloseVideo, {});
  hub->leaveRoom(true);
  EXPECT_EQ(dialogs(), dialogsBefore);
  EXPECT_FALSE(me->audioMuted());
  // Asking for zero ids still drains the I/O queue, so late reports would be seen.
  EXPECT_TRUE(host->idsAfter(0).empty());
  EXPECT_EQ(captions, 0);
}

TEST_F(Hub, LeavingAsHostWithoutAnotherOnlineHostAsksForATransfer) {
  Feed me = self(false);
  Feed bob = member("B", "Bob");
  service_->addClient(bob);
  config_->setIsMeetingHostOpen(true);
  // The list names only the user, followed by a number and a text. The user's own entry does not
  // count as another host, and entries that are not objects are passed over.
  service_->setMasterMemberList(nlohmann::json::array({{{"memberUUID", "S"}}, 7, "x"}));
  make();
  QMConferenceStateWriter(*service_).setIsMaster(true);
  EXPECT_FALSE(hub->meetingHasMaster());
  hub->leaveMeetingButtonPressed();
  // The first button does not leave yet: it brings up the question about handing over the role,
  // which is dialog 1. The leave dialog asked for later is therefore number 2.
  ASSERT_TRUE(services_->pressDialogButton(0, QMRecordingServices::kFirstButton));
  loop_.runUntilIdle();
  EXPECT_EQ(lastTitle(), QMViewsText("MSATER_IN_MEETING_SHOULD_TRANSFER_HOST_TITLE"));
  EXPECT_FALSE(service_->hasLeft());
  // Bob becomes a host: leaving goes ahead.
  service_->setMasterMemberList(nlohmann::json::array({{{"memberUUID", "B"}}}));
  EXPECT_TRUE(hub->meetingHasMaster());
  hub->leaveMeetingButtonPressed();
  ASSERT_TRUE(services_->pressDialogButton(2, QMRecordingServices::kFirstButton));
  loop_.runUntilIdle();
  EXPECT_TRUE(service_->hasLeft());
  EXPECT_EQ(finishes->codes, (std::vector<int64_t>{0}));
}

TEST_F(Hub, FinishForEveryone) {
  struct Row {
    const char* name;
    std::optional<std::string> appointment;
    int reply;  // 0 none sent, 1 success, 2 failure
    // Only a server that accepted the end gives 8. A failed request still takes the user out, with
    // 0, and so does a meeting without an appointment, for which nothing is sent.
    int64_t code;
  } rows[] = {{"success", std::string("42"), 1, 8},
              {"failure", std::string("42"), 2, 0},
              {"no appointment", std::nullopt, 0, 0}};
  for (const Row& r : rows) {
    // Clearing the recording makes this row's dialog number 0 again. The service is replaced as
    // well, because the last row's has already left.
    services_->clear();
    finishes->codes.clear();
    service_ = std::make_shared<QMConferenceService>(config_, nullptr);
    service_->setServices(services_);
    service_->setMeetingApi(api_);
    service_->setDelegate(finishes);
    config_->setAppointmentId(r.appointment);
    self(false);
    service_->addClient(member("B", "Bob"));
    make();
    QMConferenceStateWriter(*service_).setIsMaster(true);
    const size_t before = api_->count();
    hub->leaveMeetingButtonPressed();
    // The second button ends the meeting for everyone; the first, used in the other tests, leaves
    // alone.
    ASSERT_TRUE(services_->pressDialogButton(0, QMRecordingServices::kSecondButton)) << r.name;
    loop_.runUntilIdle();
    if (r.reply == 0) {
      EXPECT_EQ(api_->count(), before) << r.name;
    } else {
      ASSERT_EQ(api_->count(), before + 1) << r.name;
      // While the reply is pending the user counts as leaving but has not left. The reply, good or
      // bad, completes it.
      EXPECT_TRUE(service_->stage().isLeavingRoomBySelf) << r.name;
      EXPECT_FALSE(service_->hasLeft()) << r.name;
      // A copy of the recorded call, kept through the reply thread, which is joined before the
      // copy goes out of scope.
      const auto call = api_->call(before);
      std::thread reply([&] {
        if (r.reply == 1) {
          call.success(std::nullopt);
        } else {
          call.failure(std::string("500"), std::nullopt);
        }
      });
      reply.join();
      // The result is not looked at here, because the check that follows fails if the time ran
      // out.
      loop_.runUntil([&] { return service_->hasLeft(); });
    }
    EXPECT_TRUE(service_->hasLeft()) << r.name;
    EXPECT_EQ(finishes->codes, (std::vector<int64_t>{r.code})) << r.name;
    hub.reset();
  }
}

TEST_F(Hub, TheRatePageFollowsOnlyAnHttpsAddress) {
  struct Row {
    const char* url;
    // Page and report exclude each other: with an https address the rate page opens and no finish
    // is reported, with any other the finish is reported and no page opens.
    int pages;
    size_t reports;
  } rows[] = {{"https://rate.example/p", 1, 0}, {"http://rate.example/p", 0, 1}};
  for (const Row& r : rows) {
    ratePages = 0;
    finishes->codes.clear();
    service_ = std::make_shared<QMConferenceService>(config_, nullptr);
    service_->setServices(services_);
    service_->setDelegate(finishes);
    gui->setMeetingRateUrl(std::string(r.url));
    self(false);
    make();
    hub->leaveMeetingButtonPressed();
    // The recording is not cleared between the rows, so the newest dialog is found from the count.
    ASSERT_TRUE(services_->pressDialogButton(services_->dialogCount() - 1,
                                             QMRecordingServices::kFirstButton));
    loop_.runUntilIdle();
    EXPECT_EQ(ratePages, r.pages) << r.url;
    EXPECT_EQ(finishes->codes.size(), r.reports) << r.url;
    hub.reset();
  }
}

TEST_F(Hub, AnInternalUserLeavingClosesTheAppOnlyWhenAsked) {
  config_->setIsQenInternal(true);
  int closes = 0;
  // Registered under the counter's own address and not the fixture's, so it can be removed alone.
  // It must be, since the closure refers to this function's local variable.
  foundation::NotificationCenter::defaultCenter().addObserver(
      &closes, qmnotify::kQMHostUtilsCloseAppNotify,
      [&](const foundation::Notification&) { closes++; });
  // The pass without the request comes first: the counter is never reset, so 0 and then 1 shows
  // that only the second one closed the app.
  for (bool asked : {false, true}) {
    service_ = std::make_shared<QMConferenceService>(config_, nullptr);
    service_->setServices(services_);
    service_->setDelegate(finishes);
    self(false);
    make();
    hub->leaveRoom(asked);
    loop_.runUntilIdle();
    EXPECT_EQ(closes, asked ? 1 : 0);
    hub.reset();
  }
  // An internal user's leaving is not reported to the delegate, whether or not the app is closed.
  EXPECT_TRUE(finishes->codes.empty());
  foundation::NotificationCenter::defaultCenter().removeObserver(&closes);
}

// ---- Share.

TEST_F(Hub, ShareNeedsScreenRecordingThenStartsAndStops) {
  // The probe belongs to the class and not to one service, so it would carry over to later tests;
  // it is set back to nullptr at the end.
  QMConferenceService::setScreenRecordingProbe([] { return false; });
  Feed me = self(false);
  make();
  hub->shareButtonPressed();
  loop_.runUntilIdle();
  // Without the permission the press ends in the permission dialog and no share notice appears.
  // The press is still reported, as the two ids at the end show.
  EXPECT_EQ(services_->count("showScreenRecordingDialog"), 1u);
  EXPECT_EQ(services_->count("showShareNotifyWindowWithDisplayName"), 0u);
  QMConferenceService::setScreenRecordingProbe([] { return true; });
  hub->shareButtonPressed();
  loop_.runUntilIdle();
  ASSERT_EQ(services_->count("showShareNotifyWindowWithDisplayName"), 1u);
  // The notice carries the display name of the local feed.
  EXPECT_EQ(services_->last("showShareNotifyWindowWithDisplayName").args["name"], me->qenName());
  EXPECT_EQ(hubTitle(hud->deskShareButtonLabel), QMViewsText("STOP_SHARE_HUB"));
  // The service ends the share: the notice closes and the label returns.
  post(qmnotify::kStopShareAlready, {});
  EXPECT_EQ(services_->count("closeShareNotifyWindow"), 1u);
  EXPECT_EQ(hubTitle(hud->deskShareButtonLabel), QMViewsText("Share_Tips"));
  QMConferenceService::setScreenRecordingProbe(nullptr);
  EXPECT_EQ(host->idsAfter(2), (std::vector<std::string>{"hub-share-button", "hub-share-button"}));
}

TEST_F(Hub, ShareInFullScreenLeavesItAndMinimisesASecondLater) {
  QMConferenceService::setScreenRecordingProbe([] { return true; });
  self(false);
  int exits = 0;
  // Built by hand instead of with make(), because the last argument, the callback for leaving full
  // screen, is what this test counts.
  hub = std::make_unique<QMHubViewController>(QMHubViewController::kNibName, nullptr, service_,
                                              nullptr, gui, host, [&] { exits++; });
  hub->view()->setParent(&window);
  hud = hub->hudView();
  window.showFullScreen();
  loop_.runUntilIdle();
  if (!mn_isFullScreen(window)) {
    // The skip returns from the test at once, so the probe has to be set back before it.
    QMConferenceService::setScreenRecordingProbe(nullptr);
    GTEST_SKIP() << "the platform plugin keeps no full-screen state";
  }
  hub->shareButtonPressed();
  loop_.runUntilIdle();
  EXPECT_EQ(exits, 1);
  EXPECT_FALSE(window.isMinimized());
  // The exit is asked for with the press, but the window is minimised only a second later. The
  // check before this line shows that it does not happen early.
  loop_.advance(milliseconds(1000));
  loop_.runUntilIdle();
  EXPECT_TRUE(window.isMinimized() || window.windowState().testFlag(Qt::WindowMinimized));
  QMConferenceService::setScreenRecordingProbe(nullptr);
}

// A service that records the remote feeds it stops receiving.
class ClosingService : public QMConferenceService {
 public:
  using QMConferenceService::QMConferenceService;
  // The feed is noted first and then closed as usual, so the service behaves as it would without
  // the recording.
  void closeClient(const Feed& feed) override {
    closed.push_back(feed);
    QMConferenceService::closeClient(feed);
  }
  std::vector<Feed> closed;
};

TEST_F(Hub, TheShareButtonStopsTheOwnShareOrTakesOverAnothers) {
  QMConferenceService::setScreenRecordingProbe([] { return true; });
  enum Share { kNone, kOwn, kOther };
  struct Row {
    const char* name;
    Share share;
    // In such a meeting the other member's share is not closed by the one who takes over, so
    // closed stays 0 while the own share still starts.
    bool vorlen;
    bool libraryStops;  // "STOP_SHARE_INTERNAL" instead of the press
    size_t closed;      // remote shares no longer received
    size_t started;     // share notices shown
  } rows[] = {{"no share", kNone, false, false, 0, 1},
              {"own share", kOwn, false, false, 0, 0},
              {"own share stopped by the library", kOwn, false, true, 0, 0},
              {"another's share", kOther, false, false, 1, 1},
              {"another's share in a platform meeting", kOther, true, false, 0, 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    services_->clear();
    // Kept under its own type as well, because service_ does not give access to the recorded
    // feeds.
    auto closing = std::make_shared<ClosingService>(config_, nullptr);
    service_ = closing;
    service_->setServices(services_);
    service_->setMeetingApi(api_);
    service_->setDelegate(finishes);
    service_->setIsVorlenMeeting(r.vorlen);
    self(false);
    // The uuid tells whose screen it is: "share-S" belongs to the local user "S", "share-B" to the
    // other member.
    Feed share = member(r.share == kOwn ? "share-S" : "share-B", "Screen");
    share->mtype = std::string("screen");
    share->setMediaStream(camera());
    if (r.share == kOwn) {
      share->isPublisher = true;
      service_->addClient(share);
    } else if (r.share == kOther) {
      service_->addClient(share);
      // Another's share must be named as the remote one in addition to being a client. The own
      // share is recognised from the client list alone, as the check below shows.
      service_->setRemoteShareScreenFeed(share);
    }
    ASSERT_EQ(service_->sharedFeed(), r.share == kNone ? nullptr : share);
    make();
    if (r.libraryStops) {
      post(qmnotify::kStopShareInternal, {});
    } else {
      hub->shareButtonPressed();
    }
    loop_.runUntilIdle();
    ASSERT_EQ(closing->closed.size(), r.closed);
    if (r.closed > 0) {
      EXPECT_EQ(closing->closed[0], share);
    }
    EXPECT_EQ(services_->count("showShareNotifyWindowWithDisplayName"), r.started);
    if (r.share == kOwn) {
      EXPECT_EQ(service_->sharedFeed(), nullptr);
      EXPECT_GE(services_->count("closeShareNotifyWindow"), 1u);
    }
    // The label follows the local user's share: where one was started it offers to stop, and after
    // stopping it offers to share.
    EXPECT_EQ(hubTitle(hud->deskShareButtonLabel),
              QMViewsText(r.started > 0 ? "STOP_SHARE_HUB" : "Share_Tips"));
    hub.reset();
  }
  QMConferenceService::setScreenRecordingProbe(nullptr);
}

// ---- Prompts.

TEST_F(Hub, TheHowlingPromptAtMostOncePer120Seconds) {
  struct Row {
    int gapSeconds;
    // 119 seconds after the first prompt the next sound is dropped; at 120 it prompts again, so
    // the limit itself is already enough.
    size_t prompts;
  } rows[] = {{119, 1}, {120, 2}};
  for (const Row& r : rows) {
    services_->clear();
    self(false);
    // The pause belongs to the hub. The first row ends 119 seconds after its prompt, yet the
    // second row's new hub prompts straight away.
    make();
    post(qmnotify::kWhistlingNoise, {});
    ASSERT_EQ(dialogs(), 1u);
    EXPECT_EQ(lastTitle(), QMViewsText("HOWLING_DETECTED_TIPS"));
    // While it shows the next is dropped.
    post(qmnotify::kRingToneDetected, {});
    EXPECT_EQ(dialogs(), 1u);
    // The prompt is closed without muting. From here on the elapsed time alone holds back the next
    // one, not the open dialog.
    ASSERT_TRUE(services_->pressDialogButton(0, QMRecordingServices::kSecondButton));
    loop_.runUntilIdle();
    loop_.advance(seconds(r.gapSeconds));
    post(qmnotify::kRingToneDetected, {});
    EXPECT_EQ(dialogs(), r.prompts) << r.gapSeconds;
    hub.reset();
  }
}

TEST_F(Hub, ConfirmingTheHowlingPromptMutesMicrophoneAndSpeaker) {
  if (QMDeviceManager::sharedInstance().audioInputDevice().empty()) {
    GTEST_SKIP() << "no microphone on the fake media backend";
  }
  Feed me = self(false);
  make();
  post(qmnotify::kWhistlingNoise, {});
  ASSERT_TRUE(services_->pressDialogButton(0, QMRecordingServices::kFirstButton));
  loop_.runUntilIdle();
  EXPECT_TRUE(me->audioMuted());
  EXPECT_FALSE(service_->audioVideo().isSpeakerOpen);
  // Confirming clears the flag too, so a later prompt is not blocked by this one.
  EXPECT_FALSE(hub->whistlingNoiseDialogIsShow());
}

TEST_F(Hub, TheWeakNetworkPromptOnceAtATime) {
  Feed me = self(false);
  make();
  post(qmnotify::kSelfWeakCloseVideo, {});
  post(qmnotify::kSelfWeakCloseVideo, {});
  ASSERT_EQ(dialogs(), 1u);
  EXPECT_EQ(lastTitle(), QMViewsText("SELF_WEAK_CLOSE_VIDEO"));
  ASSERT_TRUE(services_->pressDialogButton(0, QMRecordingServices::kFirstButton));
  loop_.runUntilIdle();
  EXPECT_FALSE(me->videoEnabled());
  // There is no waiting time as there is for howling: once the first dialog is answered, the next
  // notice prompts again at once.
  post(qmnotify::kSelfWeakCloseVideo, {});
  EXPECT_EQ(dialogs(), 2u);
}

// A missing argument leaves its key out altogether, which lets the tests send incomplete
// information. isAdd is taken as a ready value, so that a wrong type can be sent as well.
foundation::UserInfo hubMasterInfo(std::optional<std::string> uuid,
                                   std::optional<foundation::Value> isAdd) {
  foundation::UserInfo info;
  if (uuid) info.emplace("masterMemberUuid", *foundation::Value::text(*uuid));
  if (isAdd) info.emplace("isAdd", *isAdd);
  return info;
}

TEST_F(Hub, TheHostChangeTableAndItsBadInput) {
  self(false);
  Feed bob = member("B", "Bob");
  service_->addClient(bob);
  make();
  // Another member becoming host gives a toast, the user losing the role gives a dialog, and
  // another member losing it gives nothing. The fourth case, the user becoming host, opens the
  // tips popover of the next test.
  post(qmnotify::kMeetingMasterUpdate, hubMasterInfo("B", foundation::Value::int8(1)));
  EXPECT_EQ(services_->count("generateMeetingMasterChange"), 1u);
  post(qmnotify::kMeetingMasterUpdate, hubMasterInfo("S", foundation::Value::int8(0)));
  EXPECT_EQ(lastTitle(), QMViewsText("MASTER_CYCLE_FOR_SELF"));
  post(qmnotify::kMeetingMasterUpdate, hubMasterInfo("B", foundation::Value::int8(0)));
  // Unknown members, a missing id, a text for isAdd, no user information.
  post(qmnotify::kMeetingMasterUpdate, hubMasterInfo("nobody", foundation::Value::int8(1)));
  post(qmnotify::kMeetingMasterUpdate, hubMasterInfo(std::nullopt, foundation::Value::int8(1)));
  post(qmnotify::kMeetingMasterUpdate, hubMasterInfo("B", foundation::Value::text("yes")));
  // This one has no user information at all and so goes past the post helper, which always passes
  // some.
  foundation::NotificationCenter::defaultCenter().post(qmnotify::kMeetingMasterUpdate, nullptr);
  loop_.runUntilIdle();
  // Still one toast and one dialog, both from the first two notices; none of the later five added
  // anything.
  EXPECT_EQ(services_->count("generateMeetingMasterChange"), 1u);
  EXPECT_EQ(dialogs(), 1u);
}

TEST_F(Hub, TheNewHostTipsCloseAfterFiveSecondsAndTheNotesPopoverSaysWhoActed) {
  QMPopoverViewManager::resetPopoverManager();
  QMViewsRegisterMeetingPopovers();
  QMRegisterMeetingNotePopovers();
  self(false);
  make();
  window.show();
  post(qmnotify::kMeetingMasterUpdate, hubMasterInfo("S", foundation::Value::int8(1)));
  auto* tips = QMPopoverViewManager::sharedInstance()->meetingHostChangeTipsViewController();
  ASSERT_TRUE(loop_.runUntil([&] { return tips->currentPopover()->isShown(); }));
  // 4900 milliseconds leave the tips open, and 100 more make the full 5000 at which they close.
  loop_.advance(milliseconds(4900));
  loop_.runUntilIdle();
  EXPECT_TRUE(tips->currentPopover()->isShown());
  loop_.advance(milliseconds(100));
  ASSERT_TRUE(loop_.runUntil([&] { return !tips->currentPopover()->isShown(); }));
  struct Row {
    const char* name;
    // The value goes with the notice's name: 1 for a start, 0 for a stop, each with its own text.
    int8_t start;
    const char* key;
  } rows[] = {{qmnotify::kMeetingNoteSummaryStart, 1, "NOTE_OPEN_BY_MASTER"},
              {qmnotify::kMeetingNoteSummaryStop, 0, "NOTE_CLOSE_BY_MASTER"}};
  for (const Row& r : rows) {
    foundation::UserInfo info;
    info.emplace("start", foundation::Value::int8(r.start));
    post(r.name, info);
    auto* note = dynamic_cast<QMMeetingNoteActionViewController*>(
        QMPopoverViewManager::sharedInstance()->meetingNoteActionViewController());
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->message(), QMViewsText(r.key)) << r.name;
    EXPECT_TRUE(note->currentPopover()->isShown()) << r.name;
    // Closed before the next row, so that its check for being shown cannot be met by this row's
    // popover.
    note->currentPopover()->close();
  }
  hub.reset();
  QMPopoverViewManager::resetPopoverManager();
}

TEST_F(Hub, NoticesFromOtherThreadsAreHandledOnTheMainQueueInOrder) {
  self(false);
  service_->addClient(member("B", "Bob"));
  make();
  std::thread poster([] {
    // Three notices give two dialogs. The third repeats a prompt that is still open and is
    // dropped, while the howling prompt is of another kind and is shown beside it.
    qmnotify::post<qmnotify::SelfWeakCloseVideo>();
    qmnotify::post<qmnotify::WhistlingNoise>();
    qmnotify::post<qmnotify::SelfWeakCloseVideo>();
  });
  poster.join();
  ASSERT_TRUE(loop_.runUntil([&] { return dialogs() == 2u; }));
  const auto calls = services_->calls();
  std::vector<std::string> titles;
  for (const auto& c : calls) {
    if (c.name == "showToastDialogWithTitle") titles.push_back(c.args.value("title", ""));
  }
  // The order of the titles is the order of posting, so the move to the main queue keeps it.
  EXPECT_EQ(titles, (std::vector<std::string>{QMViewsText("SELF_WEAK_CLOSE_VIDEO"),
                                              QMViewsText("HOWLING_DETECTED_TIPS")}));
}

TEST_F(Hub, AReactionGoesOutOnTheSignallingApiAndIsRefusedOverHttp) {
  QMPopoverViewManager::resetPopoverManager();
  QMViewsRegisterMeetingPopovers();
  self(false);
  for (bool internal : {false, true}) {
    // A new log for each pass, so the counts of one do not include the other's failure line.
    qmsdktest::SdkLog log;
    config_->setIsQenInternal(internal);
    make();
    auto* emoji = dynamic_cast<QMMeetingInteractionViewController*>(
        QMPopoverViewManager::sharedInstance()->meetingInteractionViewController());
    ASSERT_NE(emoji, nullptr);
    const size_t before = api_->count();
    emoji->reactionClicked(2);
    // Over HTTP nothing is sent and the failure is logged at once. On the signalling side the call
    // goes out, and the text of its failure, "busy", ends up in the line.
    if (internal) {
      EXPECT_EQ(api_->count(), before);
      EXPECT_EQ(log.settledCount("Send InteractMessage Failed:"), 1u);
    } else {
      ASSERT_EQ(api_->count(), before + 1);
      const auto call = api_->call(before);
      EXPECT_EQ(call.name, "requestInteractMessageWithAppointment");
      call.failure(std::string("1"), std::string("busy"));
      EXPECT_EQ(log.settledCount("Send InteractMessage Failed:busy"), 1u);
    }
    hub.reset();
  }
  QMPopoverViewManager::resetPopoverManager();
}

TEST_F(Hub, BadNoticesLeaveTheLookAlone) {
  self(false);
  make();
  loop_.runUntilIdle();
  const std::string before = imageNameOf(hud->muteButton);
  // The information is missing, empty or of the wrong type in turn. Each notice must be dropped
  // before a feed or a number is read from it.
  foundation::NotificationCenter::defaultCenter().post(qmnotify::kAudioVideoChangeNotification,
                                                       nullptr);
  foundation::NotificationCenter::defaultCenter().post(qmnotify::kOnlineOfflineChangeNotification,
                                                       nullptr);
  QMFeedsUserInfo empty(QMFeedsUserInfo::kClientsKey, {});
  post(qmnotify::kOnlineOfflineChangeNotification, empty.userInfo());
  foundation::UserInfo notFeed;
  notFeed.emplace("client", foundation::Value::int32(3));
  post(qmnotify::kAudioVideoChangeNotification, notFeed);
  foundation::UserInfo start;
  start.emplace("start", *foundation::Value::text("1"));
  post(qmnotify::kMeetingNoteSummaryStart, start);
  EXPECT_EQ(imageNameOf(hud->muteButton), before);
}

TEST_F(Hub, Screenshots) {
  self(false);
  // The hub is built anew for each picture, because the kind of user and of meeting is set before
  // it is made.
  auto wide = [&] {
    make();
    window.setContentSize({1440, 82});
    hub->view()->setGeometry(0, 0, 1440, 82);
    window.show();
  };
  wide();
  shoot(hub->view(), "tool hub");
  hub.reset();
  config_->setIsQenInternal(true);
  wide();
  shoot(hub->view(), "tool hub internal");
  hub.reset();
  config_->setIsQenInternal(false);
  service_->setIsVideoMeeting(false);
  wide();
  shoot(hub->view(), "tool hub audio only");
}

TEST_F(Hub, LeaveDialogScreenshot) {
  // The library's own dialog over the meeting window.
  uikit::Window meeting({960, 640});
  meeting.show();
  // The manager is given a window that lives only in this test, so it is told to forget it at the
  // end.
  QMWindowManager::sharedInstance()->parentWindowInit(&meeting);
  service_->setServices(std::make_shared<QMManagerServices>(nullptr, nullptr));
  self(false);
  service_->addClient(member("B", "Bob"));
  make();
  QMConferenceStateWriter(*service_).setIsMaster(true);
  hub->leaveMeetingButtonPressed();
  auto* dialog = QMWindowManager::sharedInstance()->toastDialogWindowController();
  ASSERT_TRUE(loop_.runUntil([&] {
    // The controller is fetched again on each turn, since it may not exist yet when the press
    // returns.
    dialog = QMWindowManager::sharedInstance()->toastDialogWindowController();
    return dialog != nullptr && dialog->isWindowLoaded() && dialog->window()->isVisible();
  }));
  shoot(dialog->window(), "leave dialog host");
  dialog->close();
  loop_.runUntilIdle();
  QMWindowManager::sharedInstance()->parentWindowInit(nullptr);
}

}  // namespace
