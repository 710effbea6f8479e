// The meeting window from the host's dictionaries to the end of the meeting,
// over real sockets against cloudsim's fakes, offscreen, with the fake media
// backend's camera drawing colour bars and the far cameras their test
// pattern: the joining screen, the meeting with the main view's frames and a
// member's tile showing his, full screen and back, and the endings the host
// hears: removed by the host (a kick), the computer going to sleep (a fake
// logind on a private bus), and a locked meeting. And a host as an
// application is one, on cloudsim's demo meeting through the public entry.
#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "QenMeetingUISDK/QenMeetingUISDK.h"
#include "cloudsim/meeting_control.h"
#include "cloudsim/meeting_demo.h"
#include "cloudsim/test_ca.h"
#include "foundation/notification.h"
#include "meetingapi/demo_settings.h"
#include "nimbotest/recorder.h"
#include "qmconference/qmdevicemanager.h"
#include "qmconference/qmfeedclient.h"
#include "qmconferencetest/qmconferenceserviceof.h"
#include "qmconferencetest/qmjoinfixture.h"
#include "qmconferencetest/qmtestsettings.h"
#include "qmrtc/qmrtcmediavideorenderview.h"
#include "qmsdk/qmbundlebridge.h"
#include "qmsdk/qmsdkmeetingconfiginternal.h"
#include "qmviews/qmbuttons.h"
#include "qmviews/qmtoastdialog.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews/qmwindowmanager.h"
#include "qmwindow/qmdisplaypower.h"
#include "qmwindow/qmmeetinglayoutviewcontroller.h"
#include "qmwindow/qmmeetingsmallview.h"
#include "qmwindow/qmuisdkguiconfiginternal.h"
#include "qmwindow/qmuisdkmeetingwindow.h"
#include "qmwindow/qmviewmemberviewcontroller.h"
#include "registrydoubles/registry_host.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"
#include "webviewtest/sanitizer_options.h"
#include "windowtest/media_fixture.h"
#include "windowtest/private_bus.h"

namespace {

using nlohmann::json;

// The host: every public report, as "finish <code> <reason>" or "error ...".
class HostDelegate : public QMUISDKMeetingEventDelegate {
 public:
  void onMeetingJoined() override { reports.Add("joined"); }
  void onMeetingFinish(int64_t code, const std::optional<std::string>& reason) override {
    reports.Add("finish " + std::to_string(code) + " " + reason.value_or("<none>"));
  }
  void onError(int64_t code, const std::optional<std::string>& reason) override {
    reports.Add("error " + std::to_string(code) + " " + reason.value_or("<none>"));
  }
  bool has(const std::string& report) const {
    return reports.CountIf([&](const std::string& r) { return r == report; }) > 0;
  }
  bool hasPrefix(const std::string& prefix) const {
    return reports.CountIf([&](const std::string& r) { return r.rfind(prefix, 0) == 0; }) > 0;
  }
  nimbotest::Recorder<std::string> reports;
};

// The fake media backend gets a camera, a microphone and a speaker, and
// the far cameras send its test pattern.
void useTestDevices() {
  corvid::fake::Options o = corvid::fake::GetOptions();
  o.devices.cameras = {{"Test camera", "cam-1"}};
  o.devices.microphones = {{"Test microphone", "mic-1"}};
  o.devices.defaultMicrophone = {"Test microphone", "mic-1"};
  o.devices.speakers = {{"Test speaker", "spk-1"}};
  o.devices.defaultSpeaker = {"Test speaker", "spk-1"};
  o.remoteTestPattern = true;
  corvid::fake::SetOptions(o);
  QMDeviceManager::sharedInstance().updateAllDeviceName();
}

// The meeting dialog in front, or null.
QMToastDialogWindowController* frontDialog() {
  return QMWindowManager::sharedInstance()->toastDialogWindowController();
}

// The tile that shows the member, or null.
QMMeetingSmallView* tileOf(QMMeetingLayoutViewController* layout, const std::string& uuid) {
  QMViewMemberViewController* panel = layout->viewMemberViewController();
  if (panel == nullptr) return nullptr;
  for (QMMeetingSmallView* tile : panel->smallViewArray()) {
    if (tile != nullptr && tile->client() && tile->client()->uuid == uuid) return tile;
  }
  return nullptr;
}

// Whether the member's tile drew a frame of his camera.
bool tileDrew(QMMeetingLayoutViewController* layout, const std::string& uuid) {
  QMMeetingSmallView* tile = tileOf(layout, uuid);
  return tile != nullptr && tile->rendererView() && tile->rendererView()->isVisible() &&
         tile->rendererView()->framesDrawn() > 0;
}

// The colours along a line through the middle of the widget.
std::set<QRgb> coloursAcross(QWidget* widget) {
  const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  std::set<QRgb> colours;
  const int y = image.height() / 3;
  for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y) & 0xF0F0F0u);
  return colours;
}

class MeetingWindowJourney : public qmconferencetest::JoinFixture {
 protected:
  MeetingWindowJourney() {
    QMBundleBridge::setLanguage(std::string("en"));
    // The user is the meeting's host, so the main view shows video.
    json info = meetingInfo();
    info["masterEnableFlag"] = 1;
    info["masterOnlineFlag"] = 1;
    info["masterMemberUUID"] = kMember;
    // P1 is a second host, so the user may leave without handing over.
    info["masterMemberInfoList"] =
        json::array({{{"memberUUID", kMember}}, {{"memberUUID", "P1"}}});
    signalling_->SetReply("meetinginfo", info.dump());
    useTestDevices();
  }
  ~MeetingWindowJourney() override {
    if (window_) {
      window_->closeWindow();
      until([] { return true; });
    }
    window_.reset();
    logind_.reset();
    QMBundleBridge::setLanguage(std::nullopt);
  }

  bool until(const std::function<bool()>& done) {
    return runUntil([&] {
      uikittest::processEvents();
      return done();
    });
  }
  void shot(QWidget* widget, const std::string& name) {
    uikittest::processEvents();
    const std::string path = uikittest::saveScreenshot(widget, uikittest::screenshotName(name));
    EXPECT_TRUE(uikittest::drewSomething(path)) << name;
    // Nothing shown is cut at the kit's default font.
    const std::vector<std::string> cut = uikittest::cutTexts(widget);
    EXPECT_TRUE(cut.empty()) << name << ": " << cut.front();
  }

  // The host's dictionaries, as a host hands them in.
  json meetingDictionary() const {
    return {{"meetingUUID", "meeting-uuid-1"},
            {"meetingToken", kToken},
            {"meetingDomain", "127.0.0.1:" + std::to_string(signalling_->port())},
            {"userId", "1024"},
            {"userName", "Me"},
            {"muteVideo", false},
            {"muteAudio", false}};
  }
  json guiDictionary() const {
    return {{"meetingTopic", "Design review"}, {"meetingCode", "770011"}};
  }

  // The window joins; the service works with the fixture's capture answer.
  // An internal user's meeting comes from the meeting API.
  void join(bool internal = false) {
    auto gui = std::make_shared<QMUISDKGuiConfigInternal>(guiDictionary());
    json meeting = meetingDictionary();
    if (internal) meeting.erase("meetingDomain");
    auto config = std::make_shared<QMSDKMeetingConfigInternal>(meeting);
    config->setIsQenInternal(internal);
    config->setMeetingCode(gui->meetingCode());
    window_ = QMUISDKMeetingWindow::create(gui, config, host_);
    QMConferenceServiceOf(window_->conferenceManager())->setCapturePermission(permission_);
    window_->joinMeeting();
    layout_ = window_->meetingLayoutViewController();
  }
  bool joined() {
    return until([&] { return host_->has("joined") && layout_->meetingView->isVisible(); });
  }
  QMToastDialogWindowController* dialog() const { return frontDialog(); }
  std::string dialogTitle() const {
    return dialog()->toastDialogView()->title()->stringValue();
  }
  bool dialogShown() {
    return until([&] { return dialog() != nullptr && dialog()->isShowDialog(); });
  }
  // Answers the dialogs in front until the one of that title shows.
  bool dialogTitled(const std::string& key) {
    const std::string title = QMViewsText(key);
    for (int i = 0; i < 5; ++i) {
      if (!dialogShown()) return false;
      if (dialogTitle() == title) return true;
      dialog()->toastDialogView()->firstButton()->click();
      uikittest::processEvents();
    }
    return false;
  }
  void pressDialog() {
    ASSERT_TRUE(dialogShown());
    dialog()->toastDialogView()->firstButton()->click();
  }
  // Until the member's tile drew a frame of the far camera.
  bool tileFrames(const std::string& uuid) {
    return until([&] { return tileDrew(layout_, uuid); });
  }
  // Colour bars from the camera until the main view drew them.
  bool cameraFrames() {
    auto* provider = QMRTCMediaSdk::QMRTCMediaprovider::GetInstance();
    return until([&] {
      auto peer = corvid::fake::LastPeer();
      auto renderer = layout_->bigVideoView->rendererView();
      if (!peer || !renderer) return false;
      peer->DeliverFrame(provider->GetVideoTrack(), windowtest::ColourBars(640, 360));
      uikittest::processEvents();
      return renderer->framesDrawn() > 0;
    });
  }

  std::shared_ptr<HostDelegate> host_ = std::make_shared<HostDelegate>();
  std::shared_ptr<QMUISDKMeetingWindow> window_;
  QMMeetingLayoutViewController* layout_ = nullptr;
  std::unique_ptr<windowtest::PrivateBus> bus_;
  std::unique_ptr<windowtest::FakeLogind> logind_;
};

TEST_F(MeetingWindowJourney, JoinsShowsTheMeetingGoesFullScreenAndLeavesByTheHeader) {
  join();
  ASSERT_TRUE(window_->window()->isVisible());
  EXPECT_TRUE(layout_->loadingView->isVisible());
  EXPECT_FALSE(layout_->meetingView->isVisible());
  shot(window_->window(), "meeting window loading");

  ASSERT_TRUE(joined());
  EXPECT_FALSE(layout_->loadingView->isVisible());
  EXPECT_TRUE(layout_->headerView->isVisible());
  EXPECT_EQ(layout_->headerView->meetingTitle->text().toStdString(), "Design review(ID:770011)");
  // The joining screen had the topic while the meeting was entered.
  EXPECT_EQ(layout_->loadingView->meetingTitleLabel->text().toStdString(), "Design review");
  // Two members come with their cameras on; the user pins himself into the
  // main view.
  const json kCameraOn = {{"callState", {{"hasVideo", 1}}}};
  const json list = {{"memberList", json::array({registrydoubles::member(kMember, 1, 1),
                                                 registrydoubles::member("P1", 1, 1, kCameraOn),
                                                 registrydoubles::member("P2", 1, 1, kCameraOn),
                                                 registrydoubles::member("P3", 1, 1)})},
                     {"roomList", json::array()}};
  signalling_->PushEvent(22, "", list.dump());
  auto service = QMConferenceServiceOf(window_->conferenceManager());
  ASSERT_TRUE(until([&] { return service->clientWithUUID(std::string("P1")) != nullptr; }));
  ASSERT_TRUE(service->publisher());
  service->lockClientFeed(service->publisher());
  ASSERT_TRUE(until([&] {
    return layout_->bigVideoView->client() &&
           layout_->bigVideoView->client()->uuid == service->publisher()->uuid;
  }));
  ASSERT_TRUE(cameraFrames());
  EXPECT_NE(layout_->renderString().find(" 加入主窗"), std::string::npos) << layout_->renderString();
  // The media server offers both cameras at once: the client subscribes
  // one after the other, and the far side's test pattern shows in each
  // member's tile instead of the avatar.
  protocol_->AnnounceStreams({{"P1", "P1", "main", 0}, {"P2", "P2", "main", 0}});
  ASSERT_TRUE(until([&] { return protocol_->Subscribed().size() == 2; }));
  ASSERT_TRUE(tileFrames("P1"));
  ASSERT_TRUE(tileFrames("P2"));
  QMMeetingSmallView* far = tileOf(layout_, "P1");
  EXPECT_TRUE(far->avatarImageView->isHidden());
  // Four bars: more colours than an avatar's plate.
  EXPECT_GE(coloursAcross(far->rendererView().get()).size(), 4u);
  shot(window_->window(), "meeting window");

  // Full screen: the main view fills the meeting area; Esc comes back.
  layout_->fullscreenButtonPressed();
  ASSERT_TRUE(until([&] { return layout_->isFullScreen(); }));
  // The meeting area follows the window to the screen's size.
  EXPECT_TRUE(until([&] { return layout_->meetingView->size() == window_->window()->size(); }))
      << layout_->meetingView->width() << "x" << layout_->meetingView->height();
  EXPECT_EQ(layout_->bigVideoView->size(), layout_->meetingView->size());
  shot(window_->window(), "meeting window full screen");
  // The pointer leaves the main view: the hub hides a second later.
  layout_->mouseExitForScreen();
  until([] { return true; });
  loop_.advance(std::chrono::milliseconds(1100));
  EXPECT_TRUE(until([&] { return layout_->bigVideoView->hubView->isHidden(); }));
  uikittest::pressKey(window_->window(), Qt::Key_Escape);
  ASSERT_TRUE(until([&] { return !layout_->isFullScreen(); }));
  EXPECT_EQ(windowtest::designFrame(layout_->bigVideoView),
            QMMeetingLayoutViewController::kWindowedBigView);

  // A member without a camera pinned to the main view: a picture in the
  // avatar's place, not an empty circle.
  const auto cameraless = service->clientWithUUID(std::string("P3"));
  ASSERT_TRUE(cameraless);
  service->lockClientFeed(cameraless);
  ASSERT_TRUE(until([&] {
    return layout_->bigVideoView->client() && layout_->bigVideoView->client()->uuid == "P3";
  }));
  QMMeetingBigView* big = layout_->bigVideoView;
  ASSERT_TRUE(until([&] { return big->avatarImageView->isVisible(); }));
  EXPECT_FALSE(big->avatarImageView->image().isNull());
  shot(window_->window(), "meeting window member without video");

  // The header's close starts the hub's leave: its dialog's leave ends the
  // meeting, the host hears finish 0 and the window closes.
  emit layout_->headerView->controlView->closeButton->clicked();
  ASSERT_TRUE(dialogTitled("LEAVE_ROOM_TOAST_DIALOG"));
  shot(dialog()->window(), "meeting window leave dialog");
  dialog()->toastDialogView()->firstButton()->click();
  ASSERT_TRUE(until([&] { return host_->hasPrefix("finish "); }));
  EXPECT_TRUE(host_->has("finish 0 <none>"));
  ASSERT_TRUE(until([&] { return window_->isClosed() && !window_->window()->isVisible(); }));
  // The closed window let go of the service; the one it had has left.
  EXPECT_TRUE(service->hasLeft());
}

TEST_F(MeetingWindowJourney, AnInternalUsersTitleAndJoiningScreenComeFromTheAppointment) {
  join(true);
  ASSERT_TRUE(joined());
  // The appointment's name with its meeting code, not the host's topic.
  EXPECT_EQ(layout_->headerView->meetingTitle->text().toStdString(),
            "Weekly plan(Password:770011)");
  EXPECT_EQ(layout_->loadingView->meetingTitleLabel->text().toStdString(), "Weekly plan");
  EXPECT_NE(layout_->loadingView->timePasswordLabel->text().toStdString().find(" Password: 770011"),
            std::string::npos);
}

TEST_F(MeetingWindowJourney, AKickShowsTheDialogAndTheLeavePageAndTheHostHearsFinishOne) {
  join();
  ASSERT_TRUE(joined());
  signalling_->PushEvent(25, "");
  ASSERT_TRUE(dialogTitled("LEAVE_ROOM_BY_KICK_TOAST_DIALOG"));
  ASSERT_TRUE(until([&] { return layout_->meetingRateView->isVisible(); }));
  EXPECT_FALSE(layout_->meetingView->isVisible());
  shot(window_->window(), "meeting window leave page");
  pressDialog();
  ASSERT_TRUE(until([&] { return host_->hasPrefix("finish "); }));
  EXPECT_TRUE(host_->has("finish 1 <none>"));
  EXPECT_TRUE(until([&] { return window_->isClosed(); }));
}

TEST_F(MeetingWindowJourney, TheSleepAnnouncementEndsTheMeetingWithFinishFive) {
  bus_ = std::make_unique<windowtest::PrivateBus>();
  ASSERT_FALSE(bus_->address().empty());
  logind_ = std::make_unique<windowtest::FakeLogind>(bus_->address());
  ASSERT_TRUE(logind_->registered());
  join();
  ASSERT_TRUE(joined());
  EXPECT_EQ(logind_->held("idle"), 1u);
  EXPECT_EQ(logind_->held("sleep"), 1u);

  logind_->prepareForSleep(true);
  logind_->prepareForSleep(true);
  ASSERT_TRUE(dialogTitled("SYSTEM_WILL_SLEEP_TIPS"));
  EXPECT_EQ(window_->displayPower()->sleepAnnouncements(), 1);
  EXPECT_EQ(logind_->held("sleep"), 0u);
  pressDialog();
  ASSERT_TRUE(until([&] { return host_->hasPrefix("finish "); }));
  EXPECT_TRUE(host_->has("finish 5 nil"));
  ASSERT_TRUE(until([&] { return window_->isClosed(); }));
  EXPECT_EQ(logind_->held("idle"), 0u);
}

TEST_F(MeetingWindowJourney, ALockedMeetingShowsItsDialogAndTheHostHearsFinishOne) {
  protocol_->ScriptReplies("create", {{cloudsim::MediaReplyStep::kCode, 431}});
  join();
  ASSERT_TRUE(dialogTitled("ROOM_LOCKED"));
  pressDialog();
  ASSERT_TRUE(until([&] { return host_->hasPrefix("finish "); }));
  EXPECT_TRUE(host_->has("finish 1 meeting locked"));
  EXPECT_TRUE(until([&] { return window_->isClosed(); }));
}

// A host as an application is one: it takes the demo meeting's credentials
// (what cloudsim prints for `make run`), opens the meeting through the public
// entry and leaves it through the hub's leave button and its dialog.
class DemoMeetingJourney : public ::testing::Test {
 protected:
  static constexpr int kWaitMs = 60000;

  DemoMeetingJourney() {
    qmconferencetest::useTestSettings();
    QMBundleBridge::setLanguage(std::string("en"));
    for (const auto& line : demo_.Lines()) lines_[line.first] = line.second;
    meetingapitest::useDemoMeetingSettings(lines_, ca_.ca_file());
    corvid::fake::Reset();
    QMRTCMediaSdk::QMRTCMediaprovider::GetInstance()->Init();
    useTestDevices();
  }
  ~DemoMeetingJourney() override {
    entry_.reset();
    loop_.runUntilIdle();
    demo_.Stop();
    QMRTCMediaSdk::QMRTCMediaprovider::GetInstance()->ReleaseAll();
    QMRTCMediaSdk::QMRTCMediaprovider::GetInstance()->TakePeerConnection();
    meetingapitest::clearDemoMeetingSettings();
    QMBundleBridge::setLanguage(std::nullopt);
    loop_.runUntilIdle();
  }

  // The demo answers only what a meeting needs, so the join retries some
  // requests after a pause: the test's clock moves on whenever the sockets
  // have kept it waiting a moment.
  bool until(const std::function<bool()>& done) {
    using namespace std::chrono_literals;
    return loop_.runUntilMovingTheClock(done, std::chrono::milliseconds(kWaitMs), 250ms);
  }

  // Who the main view and the tiles show, for a failure's message.
  static std::string shownNow(QMMeetingLayoutViewController* layout) {
    std::string out = " main view:";
    if (auto c = layout->bigVideoView->client()) out += " " + c->uuid;
    out += "; tiles:";
    for (QMMeetingSmallView* tile : layout->viewMemberViewController()->smallViewArray()) {
      if (tile == nullptr || !tile->client()) continue;
      out += " " + tile->client()->uuid;
      if (tile->rendererView()) out += "/" + std::to_string(tile->rendererView()->framesDrawn());
    }
    return out;
  }

  // What the signalling fake received, for a failure's message.
  std::string signallingSeen() {
    std::string out = " signalling:";
    for (const cloudsim::MeetingMessage& m : demo_.signalling().Messages())
      out += " " + (m.message_type.empty() ? m.text.substr(0, 60) : m.message_type);
    return out;
  }

  uikittest::KitRunLoop loop_;
  cloudsim::TestCa ca_;
  cloudsim::MeetingDemo demo_{ca_};
  std::map<std::string, std::string> lines_;
  std::shared_ptr<HostDelegate> host_ = std::make_shared<HostDelegate>();
  std::unique_ptr<QMUISDKMeetingMainWindow> entry_;
};

TEST_F(DemoMeetingJourney, AHostJoinsSeesTheMembersCamerasAndLeavesThroughTheHub) {
  const nlohmann::json ui = {{QMUISDKGuiConfigMeetingTopic, "Demo meeting"},
                             {QMUISDKGuiConfigMeetingCode, "1001"}};
  const nlohmann::json meeting = {{QMUISDKMeetingConfigMeetingUUID, lines_.at("meeting_uuid")},
                                  {QMUISDKMeetingConfigMemberUUID, lines_.at("member_uuid")},
                                  {QMUISDKMeetingConfigMeetingToken, lines_.at("meeting_token")},
                                  {QMUISDKMeetingConfigMeetingDomain, lines_.at("meeting_domain")},
                                  {QMUISDKMeetingConfigUserId, "demo-user"},
                                  {QMUISDKMeetingConfigMuteAudio, 0},
                                  {QMUISDKMeetingConfigMuteVideo, 0}};
  entry_ = std::make_unique<QMUISDKMeetingMainWindow>(ui, meeting, host_);
  entry_->joinMeeting();
  std::shared_ptr<QMUISDKMeetingWindow> window = entry_->meetingWindow();
  ASSERT_TRUE(window);
  ASSERT_EQ(window->window(), entry_->getMeetingMainWindow());
  QMMeetingLayoutViewController* layout = window->meetingLayoutViewController();
  // The entering face first, then the meeting.
  EXPECT_TRUE(layout->loadingView->isVisible());
  ASSERT_TRUE(until([&] { return host_->has("joined") && layout->meetingView->isVisible(); }))
      << testing::PrintToString(host_->reports.Snapshot()) << signallingSeen();
  EXPECT_FALSE(layout->loadingView->isVisible());
  EXPECT_EQ(layout->headerView->meetingTitle->text().toStdString(), "Demo meeting(ID:1001)");
  // Each camera member's frames show, in his tile or in the main view, not
  // his avatar.
  QMMeetingBigView* big = layout->bigVideoView;
  auto inMainView = [&](const std::string& uuid) {
    return big->client() && big->client()->uuid == uuid && big->rendererView() &&
           big->rendererView()->framesDrawn() > 0;
  };
  for (const cloudsim::DemoCameraMember& m : cloudsim::kDemoCameraMembers) {
    ASSERT_TRUE(until([&] { return tileDrew(layout, m.uuid) || inMainView(m.uuid); }))
        << m.name << shownNow(layout);
    if (QMMeetingSmallView* tile = tileOf(layout, m.uuid)) {
      EXPECT_TRUE(tile->avatarImageView->isHidden()) << m.name;
      EXPECT_GE(coloursAcross(tile->rendererView().get()).size(), 4u) << m.name;
    } else {
      EXPECT_TRUE(big->avatarImageView->isHidden()) << m.name;
    }
  }

  // The hub's leave button, then the dialog's leave: finish 0, closed.
  const std::shared_ptr<QMConferenceService> service =
      QMConferenceServiceOf(window->conferenceManager());
  auto* leave = window->window()->findChild<QPushButton*>("exitMeetingButton");
  ASSERT_NE(nullptr, leave);
  ASSERT_TRUE(until([&] { return leave->isVisible() && leave->isEnabled(); }));
  // A notice already up holds the one dialog place: answered first.
  if (frontDialog() != nullptr && frontDialog()->isShowDialog()) {
    frontDialog()->toastDialogView()->firstButton()->click();
    ASSERT_TRUE(until([&] { return !frontDialog()->isShowDialog(); }));
  }
  leave->click();
  ASSERT_TRUE(until([&] { return frontDialog() != nullptr && frontDialog()->isShowDialog(); }));
  frontDialog()->toastDialogView()->firstButton()->click();
  ASSERT_TRUE(until([&] { return host_->hasPrefix("finish "); }));
  EXPECT_TRUE(host_->has("finish 0 <none>"));
  EXPECT_TRUE(until([&] { return window->isClosed() && !window->window()->isVisible(); }));
  EXPECT_TRUE(service->hasLeft());
  EXPECT_FALSE(host_->hasPrefix("error "));
}

}  // namespace
