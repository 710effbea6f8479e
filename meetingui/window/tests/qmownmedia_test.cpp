// The own microphone and camera in the meeting window, from the first frame
// it shows the meeting: a whole window joins on the media framework's fake
// engine (the road from the meeting information on: the entry's mutes, the
// device check, the media connection, the local stream), with each of the
// join's two options and each device the computer may lack, against a
// meeting API that records and a server that never echoes a member status.
// What is seen: the tool bar's pictures, labels and tips, the own tile, the
// main view and the own member row, the tracks on the RTC fake, what went to
// the server, and the notices.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "QenMeetingUISDK/QenMeetingUISDK.h"
#include "hostdoubles.h"
#include "qmconference/qmconferenceservice.h"
#include "qmconference/qmdevicemanager.h"
#include "qmconference/qmfeedclient.h"
#include "qmconferencetest/qmconferenceserviceof.h"
#include "qmconferencetest/qmrecordingmeetingapi.h"
#include "qmconferencetest/qmrecordingservices.h"
#include "qmparticipants/qmmembercellview.h"
#include "qmparticipants/qmmemberlistviewcontroller.h"
#include "qmparticipants/qmmembertableview.h"
#include "qmparticipants/qmnamedimageview.h"
#include "qmrtc/qmrtcmediaconnection.h"
#include "qmrtc/qmrtcmediastream.h"
#include "qmrtc/qmrtcmediavideorenderview.h"
#include "qmrtcfake/fake_engine.h"
#include "qmsdk/qmbundlebridge.h"
#include "qmsdk/qmsdkmeetingconfiginternal.h"
#include "qmwindow/qmhubviewcontroller.h"
#include "qmwindow/qmmeetingbigview.h"
#include "qmwindow/qmmeetinghudview.h"
#include "qmwindow/qmmeetinglayoutviewcontroller.h"
#include "qmwindow/qmmeetingsmallview.h"
#include "qmwindow/qmuisdkguiconfiginternal.h"
#include "qmwindow/qmuisdkmeetingwindow.h"
#include "qmwindow/qmviewmemberviewcontroller.h"
#include "rtcfake/fake_rtc.h"
#include "rtctest/colour_bars.h"
#include "uikittest/kit_test.h"

namespace {

using nlohmann::json;
using Feed = std::shared_ptr<QMFeedClient>;

// The texts the tables hold (zh-Hans), as the window shows them.
constexpr const char* kMuteText = "静音";
constexpr const char* kUnmuteText = "解除静音";
constexpr const char* kStopVideoText = "关闭视频";
constexpr const char* kStartVideoText = "开启视频";
constexpr const char* kNoMicrophoneText = "未检测到麦克风，其他人将听不到您的声音";
constexpr const char* kNoCameraText = "未检测到摄像头，其他人将看不到您的画面";
constexpr const char* kMutedInMainView = "(已静音)";

constexpr const char* kSelf = "member-self";

struct OwnEntry {
  const char* name;
  bool microphoneOption;  // the join's "microphone on at entry"
  bool cameraOption;      // the join's "camera on at entry"
  bool microphone;        // the computer has one
  bool camera;
};

std::vector<OwnEntry> ownEntries() {
  std::vector<OwnEntry> rows;
  const struct {
    const char* name;
    bool microphone, camera;
  } devices[] = {{"BothDevices", true, true},
                 {"NoMicrophone", false, true},
                 {"NoCamera", true, false},
                 {"NoDevices", false, false}};
  for (const auto& d : devices) {
    for (bool mic : {true, false}) {
      for (bool cam : {true, false}) {
        static std::vector<std::string> names;
        names.push_back(std::string(d.name) + (mic ? "MicOn" : "MicOff") +
                        (cam ? "CameraOn" : "CameraOff"));
        rows.push_back({names.back().c_str(), mic, cam, d.microphone, d.camera});
      }
    }
  }
  return rows;
}

// What the own controls must show: the device missing, or on or off.
struct OwnExpect {
  bool microphonePresent, microphoneOn, cameraPresent, cameraOn;
};

double ownAlphaOf(const NXFancyButton* label) {
  return label->fancyTitle() && label->fancyTitle()->color ? label->fancyTitle()->color->alpha : -1;
}

class OwnMediaWindow : public ::testing::Test {
 protected:
  OwnMediaWindow() {
    corvid::fake::Reset();
    QMBundleBridge::setLanguage(std::string("zh-Hans"));
  }
  ~OwnMediaWindow() override {
    if (window_) window_->closeWindow();
    loop_.runUntilIdle();
    window_.reset();
    // The device manager keeps the joined service until the next join.
    QMDeviceManager::sharedInstance().reset();
    engine_->setDevices(qmrtc::kQMRTCMediaDeviceAudioInput, {});
    engine_->setDevices(qmrtc::kQMRTCMediaDeviceCamera, {});
    engine_->setDevices(qmrtc::kQMRTCMediaDeviceAudioOutput, {});
    QMDeviceManager::sharedInstance().updateAllDeviceName();
    loop_.runUntilIdle();
    corvid::fake::SetOptions(corvid::fake::Options());
    QMBundleBridge::setLanguage(std::nullopt);
  }

  // The computer's devices: the lists the device manager reads and, as the
  // real media library, no track of a device that is not there.
  void devices(bool microphone, bool camera) {
    engine_->setDevices(qmrtc::kQMRTCMediaDeviceAudioInput,
                        microphone
                            ? std::vector<qmrtc::QMRTCEngineDevice>{{"mic-1", "Test microphone"}}
                            : std::vector<qmrtc::QMRTCEngineDevice>{});
    engine_->setDevices(qmrtc::kQMRTCMediaDeviceCamera,
                        camera ? std::vector<qmrtc::QMRTCEngineDevice>{{"cam-1", "Test camera"}}
                               : std::vector<qmrtc::QMRTCEngineDevice>{});
    engine_->setDevices(qmrtc::kQMRTCMediaDeviceAudioOutput, {{"spk-1", "Test speaker"}});
    corvid::fake::Options o = corvid::fake::GetOptions();
    o.audioTrackFails = !microphone;
    o.failingCameras = camera ? std::vector<std::string>{} : std::vector<std::string>{"*"};
    corvid::fake::SetOptions(o);
    QMDeviceManager::sharedInstance().updateAllDeviceName();
    loop_.runUntilIdle();
  }

  // The window of an external user with those options, its service on the
  // recording meeting API, shown as the host's join shows it.
  // hostOpen: the meeting's host control, as its information says.
  void open(bool microphoneOption, bool cameraOption, bool hostOpen = false) {
    const json meeting = {{QMSDKMeetingConfigMeetingUUID, "meeting-uuid-1"},
                          {QMSDKMeetingConfigQenInternal, false},
                          {QMUISDKMeetingConfigMuteAudio, !microphoneOption},
                          {QMUISDKMeetingConfigMuteVideo, !cameraOption}};
    config_ = std::make_shared<QMSDKMeetingConfigInternal>(meeting);
    config_->setIsMeetingHostOpen(hostOpen);
    window_ = QMUISDKMeetingWindow::create(
        std::make_shared<QMUISDKGuiConfigInternal>(json::object()), config_, host_, services_);
    service_ = QMConferenceServiceOf(window_->conferenceManager());
    service_->setMeetingApi(api_);
    layout_ = window_->meetingLayoutViewController();
    layout_->view();
    window_->window()->setContentViewController(layout_);
    window_->window()->setContentSize({QMMeetingLayoutViewController::kWindowWidth,
                                       QMMeetingLayoutViewController::kWindowHeight});
    window_->showWindow();
    loop_.runUntilIdle();
  }

  // The meeting's answer: what the server says of the local member (online,
  // unmuted; it never says anything again). True once the connection is made.
  bool enter() {
    service_->setUuid(std::string(kSelf));
    service_->setAppointmentId(std::string("770011"));
    service_->handleEnterMeeting(
        {{"roomid", "770011"},
         {"rtcZone", "zone-1"},
         {"memberInfo",
          {{"memberUUID", kSelf},
           {"memberType", 1},
           {"empId", "1024"},
           {"displayName", "Me"},
           {"callState", {{"online", 1}, {"mute", 0}, {"vmute", 0}, {"hasVideo", 1}}}}}});
    return loop_.runUntil([&] { return engine_->lastConnection() != nullptr; }, 20000);
  }

  // The road from the meeting information to the media side's "up": the
  // entry's mutes, the device check, the connection, the local stream
  // published. True once the meeting shows; then the first frame's state
  // is in frame_.
  bool join() {
    if (!enter()) return false;
    media_ = engine_->lastConnection();
    if (!loop_.runUntil([&] { return media_->log().count("connect") >= 1; }, 20000)) return false;
    loop_.runUntilIdle();
    beforeStream_ = shown();
    media_->raise(qmrtc::kQMRTCEventConnected);
    if (!loop_.runUntil([&] { return !media_->published().empty(); }, 20000)) return false;
    media_->raise(qmrtc::kQMRTCEventWebrtcUp);
    // The first frame: the moment the meeting's view is shown.
    return loop_.runUntil(
        [&] {
          if (!layout_->meetingView->isVisibleTo(layout_->view())) return false;
          frame_ = shown();
          return true;
        },
        20000);
  }

  // Everything the window shows of the own microphone and camera.
  struct Shown {
    std::string micImage, micLabel, micTip;
    double micAlpha = -1;
    std::string cameraImage, cameraLabel, cameraTip;
    double cameraAlpha = -1;
    std::string tileMicrophone;
    bool tileVideo = false;
    bool tileFound = false;
    std::string mainName;
    bool mainVideo = false;
    bool mainIsSelf = false;
    std::string rowMicrophone;
    bool rowFound = false;
  };
  Shown shown() const {
    Shown s;
    QMMeetingHUDView* hud = layout_->hubViewController()->hudView();
    s.micImage = imageNameOf(hud->muteButton);
    s.micLabel = hud->muteButtonLabel->titleText();
    s.micAlpha = ownAlphaOf(hud->muteButtonLabel);
    s.micTip = hud->muteButton->toolTip().toStdString();
    s.cameraImage = imageNameOf(hud->muteLocalVideoButton);
    s.cameraLabel = hud->closeVideoButtonLabel->titleText();
    s.cameraAlpha = ownAlphaOf(hud->closeVideoButtonLabel);
    s.cameraTip = hud->muteLocalVideoButton->toolTip().toStdString();
    if (QMMeetingSmallView* tile = ownTile()) {
      s.tileFound = true;
      s.tileMicrophone = tile->microphoneImageName();
      s.tileVideo = !tile->rendererView()->isHidden();
    }
    QMMeetingBigView* main = layout_->bigVideoView;
    s.mainIsSelf = main->client() != nullptr && main->client()->uuid == kSelf;
    for (const auto& run : main->nameRuns()) s.mainName += run.text;
    s.mainVideo = !main->rendererView()->isHidden();
    if (QMMemberCellView* row = ownRow()) {
      s.rowFound = true;
      s.rowMicrophone = row->microphoneImageView()->imageName();
    }
    return s;
  }
  QMMeetingSmallView* ownTile() const {
    QMViewMemberViewController* panel = layout_->viewMemberViewController();
    if (panel == nullptr) return nullptr;
    for (QMMeetingSmallView* tile : panel->smallViewArray()) {
      if (tile != nullptr && tile->client() != nullptr && tile->client()->uuid == kSelf &&
          !tile->isHidden()) {
        return tile;
      }
    }
    return nullptr;
  }
  QMMemberCellView* ownRow() const {
    QMViewMemberViewController* panel = layout_->viewMemberViewController();
    QMMemberListViewController* list = panel ? panel->memberListViewController() : nullptr;
    QMMemberTableView* table = list ? list->onlineTableView() : nullptr;
    if (table == nullptr) return nullptr;
    for (int i = 0;; i++) {
      QMMemberCellView* row = table->rowView(i);
      if (row == nullptr) return nullptr;
      if (row->client() != nullptr && row->client()->uuid == kSelf) return row;
    }
  }

  // The tool bar says what expect says.
  void expectBar(const Shown& s, const OwnExpect& e) {
    if (!e.microphonePresent) {
      EXPECT_EQ(s.micImage, "conf_tool_audio_mute");
      EXPECT_EQ(s.micLabel, kMuteText);
      EXPECT_DOUBLE_EQ(s.micAlpha, 0.2);
      EXPECT_EQ(s.micTip, kNoMicrophoneText);
    } else {
      EXPECT_EQ(s.micImage, e.microphoneOn ? "conf_tool_audio_normal" : "conf_tool_audio_mute");
      EXPECT_EQ(s.micLabel, e.microphoneOn ? kMuteText : kUnmuteText);
      EXPECT_DOUBLE_EQ(s.micAlpha, 0.6);
      EXPECT_EQ(s.micTip, "");
    }
    if (!e.cameraPresent) {
      EXPECT_EQ(s.cameraImage, "conf_video_disabled");
      EXPECT_EQ(s.cameraLabel, kStartVideoText);
      EXPECT_DOUBLE_EQ(s.cameraAlpha, 0.2);
      EXPECT_EQ(s.cameraTip, kNoCameraText);
    } else {
      EXPECT_EQ(s.cameraImage, e.cameraOn ? "conf_tool_camera_normal" : "conf_tool_camera_mute");
      EXPECT_EQ(s.cameraLabel, e.cameraOn ? kStopVideoText : kStartVideoText);
      EXPECT_DOUBLE_EQ(s.cameraAlpha, 0.6);
      EXPECT_EQ(s.cameraTip, "");
    }
  }
  // The tool bar, the tile, the main view and the row say what expect says.
  void expectShows(const Shown& s, const OwnExpect& e, const std::string& when) {
    SCOPED_TRACE(when);
    expectBar(s, e);
    const char* microphone = e.microphoneOn ? "conf_member_mic_normal" : "conf_member_mic_mute";
    EXPECT_TRUE(s.tileFound);
    EXPECT_EQ(s.tileMicrophone, microphone);
    EXPECT_EQ(s.tileVideo, e.cameraOn);
    EXPECT_TRUE(s.rowFound);
    EXPECT_EQ(s.rowMicrophone, microphone);
    // Alone in the meeting, the main view shows the local member too.
    EXPECT_TRUE(s.mainIsSelf);
    EXPECT_EQ(s.mainVideo, e.cameraOn);
    EXPECT_EQ(s.mainName.find(kMutedInMainView) != std::string::npos, !e.microphoneOn)
        << s.mainName;
  }

  // The tracks on the RTC fake send as expect says.
  void expectMedia(const OwnExpect& e, const std::string& when) {
    SCOPED_TRACE(when);
    const auto peer = engine_->peer();
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(engine_->microphone() != nullptr, e.microphonePresent);
    if (engine_->microphone()) {
      EXPECT_EQ(peer->Muted(engine_->microphone()), !e.microphoneOn);
    }
    EXPECT_EQ(engine_->camera() != nullptr, e.cameraPresent);
    if (engine_->camera()) {
      EXPECT_EQ(peer->Muted(engine_->camera()), !e.cameraOn);
      // A camera turned off that no view shows captures nothing.
      const auto camera = engine_->camera();
      EXPECT_TRUE(loop_.runUntil([&] { return peer->CapturePaused(camera) == !e.cameraOn; }, 20000))
          << "capture paused " << peer->CapturePaused(camera);
    }
  }

  // Waits for the window to show the expected state (each change hops
  // through the main queue once or twice).
  bool settlesTo(const OwnExpect& e) {
    return loop_.runUntil(
        [&] {
          const Shown s = shown();
          const bool mic = !e.microphonePresent
                               ? s.micLabel == kMuteText && s.micAlpha < 0.5
                               : s.micLabel == (e.microphoneOn ? kMuteText : kUnmuteText);
          const bool cam = !e.cameraPresent
                               ? s.cameraAlpha < 0.5
                               : s.cameraLabel == (e.cameraOn ? kStopVideoText : kStartVideoText);
          const char* tileMic = e.microphoneOn ? "conf_member_mic_normal" : "conf_member_mic_mute";
          return mic && cam && s.tileMicrophone == tileMic && s.rowMicrophone == tileMic &&
                 s.tileVideo == e.cameraOn;
        },
        20000);
  }

  size_t sent(const std::string& name) const {
    size_t n = 0;
    for (const auto& c : api_->calls()) n += c.name == name ? 1 : 0;
    return n;
  }
  std::vector<std::string> notices() const {
    std::vector<std::string> texts;
    for (const auto& c : services_->calls()) {
      if (c.name == "generateCustomMessage") texts.push_back(c.args.value("text", ""));
    }
    return texts;
  }
  bool dialogTitled(const std::string& title) const {
    for (const auto& c : services_->calls()) {
      if (c.name == "showToastDialogWithTitle" && c.args.value("title", "") == title) return true;
    }
    return false;
  }
  void shoot(const std::string& name) {
    loop_.runUntilIdle();
    const std::string path =
        uikittest::saveScreenshot(window_->window(), uikittest::screenshotName(name));
    EXPECT_TRUE(uikittest::drewSomething(path)) << name;
  }

  // Installed before any window makes a stream, put back last.
  qmrtcfake::ScopedFakeEngine installed_;
  const std::shared_ptr<qmrtcfake::FakeEngine> engine_ = installed_.engine();
  uikittest::KitRunLoop loop_;
  std::shared_ptr<windowtest::RequiredOnlyHost> host_ =
      std::make_shared<windowtest::RequiredOnlyHost>();
  std::shared_ptr<QMRecordingServices> services_ = std::make_shared<QMRecordingServices>();
  std::shared_ptr<QMRecordingMeetingApi> api_ = std::make_shared<QMRecordingMeetingApi>();
  std::shared_ptr<QMSDKMeetingConfigInternal> config_;
  std::shared_ptr<QMUISDKMeetingWindow> window_;
  std::shared_ptr<QMConferenceService> service_;
  QMMeetingLayoutViewController* layout_ = nullptr;
  std::shared_ptr<qmrtcfake::FakeConnection> media_;
  Shown frame_;
  Shown beforeStream_;
};

class OwnMediaEntries : public OwnMediaWindow, public ::testing::WithParamInterface<OwnEntry> {};

// The first frame shows what the entry chose and the computer has; each
// tool bar press does what its label says to the media, the server and
// every view, and a press on a missing device's button says why nothing
// happens. The server never echoes.
TEST_P(OwnMediaEntries, TheFirstFrameAndEveryPressShowTheOwnMediaAsItIs) {
  const OwnEntry& row = GetParam();
  devices(row.microphone, row.camera);
  open(row.microphoneOption, row.cameraOption);
  ASSERT_TRUE(join());
  OwnExpect e{row.microphone, row.microphone && row.microphoneOption, row.camera,
              row.camera && row.cameraOption};
  {
    // Before the local stream is ready the bar shows what it will send.
    SCOPED_TRACE("before the stream");
    expectBar(beforeStream_, e);
  }
  expectShows(frame_, e, "first frame");
  expectMedia(e, "first frame");
  // The entry's choices are the local media's own; nothing went out.
  EXPECT_EQ(sent("muteMemberWithAppointment"), 0u);
  EXPECT_EQ(sent("vmuteMemberWithAppointment"), 0u);
  // What is missing was said when the meeting was entered.
  EXPECT_EQ(dialogTitled(kNoMicrophoneText), !row.microphone);
  EXPECT_EQ(dialogTitled(kNoCameraText), !row.camera);
  EXPECT_TRUE(notices().empty());

  QMMeetingHUDView* hud = layout_->hubViewController()->hudView();
  for (int press = 1; press <= 2; press++) {
    const std::string when = "microphone press " + std::to_string(press);
    uikittest::click(hud->muteButton);
    if (row.microphone) {
      e.microphoneOn = !e.microphoneOn;
      ASSERT_TRUE(settlesTo(e)) << when;
      EXPECT_EQ(sent("muteMemberWithAppointment"), static_cast<size_t>(press)) << when;
      EXPECT_EQ(api_->calls().back().args.value("status", e.microphoneOn), !e.microphoneOn) << when;
    } else {
      ASSERT_TRUE(loop_.runUntil([&] { return notices().size() == static_cast<size_t>(press); }))
          << when;
      EXPECT_EQ(notices().back(), kNoMicrophoneText) << when;
    }
    loop_.runUntilIdle();
    expectShows(shown(), e, when);
    expectMedia(e, when);
  }
  const size_t heard = notices().size();
  for (int press = 1; press <= 2; press++) {
    const std::string when = "camera press " + std::to_string(press);
    uikittest::click(hud->muteLocalVideoButton);
    if (row.camera) {
      e.cameraOn = !e.cameraOn;
      ASSERT_TRUE(settlesTo(e)) << when;
      EXPECT_EQ(sent("vmuteMemberWithAppointment"), static_cast<size_t>(press)) << when;
    } else {
      ASSERT_TRUE(loop_.runUntil([&] { return notices().size() == heard + press; })) << when;
      EXPECT_EQ(notices().back(), kNoCameraText) << when;
      EXPECT_EQ(sent("vmuteMemberWithAppointment"), 0u) << when;
    }
    loop_.runUntilIdle();
    expectShows(shown(), e, when);
    expectMedia(e, when);
  }
}

INSTANTIATE_TEST_SUITE_P(Entries, OwnMediaEntries, ::testing::ValuesIn(ownEntries()),
                         [](const ::testing::TestParamInfo<OwnEntry>& p) { return p.param.name; });

// The own tile's and the own row's microphone act on what they show, not on
// the server's last word: entered muted while the server holds the member
// unmuted, each opens the microphone, and each view follows the other's
// press without an echo.
TEST_F(OwnMediaWindow, TheOwnTileAndRowActOnTheMicrophoneTheyShow) {
  devices(true, true);
  open(false, true);
  ASSERT_TRUE(join());
  OwnExpect e{true, false, true, true};
  expectShows(frame_, e, "first frame");
  QMMeetingSmallView* tile = ownTile();
  ASSERT_NE(tile, nullptr);
  uikittest::click(tile->microphoneButton);
  e.microphoneOn = true;
  ASSERT_TRUE(settlesTo(e));
  expectMedia(e, "tile press");
  QMMemberCellView* row = ownRow();
  ASSERT_NE(row, nullptr);
  uikittest::click(row->microphoneButton());
  e.microphoneOn = false;
  ASSERT_TRUE(settlesTo(e));
  expectMedia(e, "row press");
  expectShows(shown(), e, "row press");
}

// Without a microphone the own tile's and row's microphone say why nothing
// happens, as the tool bar's does.
TEST_F(OwnMediaWindow, WithoutAMicrophoneTheTileAndRowPressSayWhy) {
  devices(false, true);
  open(true, true);
  ASSERT_TRUE(join());
  OwnExpect e{false, false, true, true};
  expectShows(frame_, e, "first frame");
  uikittest::click(ownTile()->microphoneButton);
  ASSERT_TRUE(loop_.runUntil([&] { return notices().size() == 1; }));
  uikittest::click(ownRow()->microphoneButton());
  ASSERT_TRUE(loop_.runUntil([&] { return notices().size() == 2; }));
  EXPECT_EQ(notices(), (std::vector<std::string>{kNoMicrophoneText, kNoMicrophoneText}));
  EXPECT_EQ(sent("muteMemberWithAppointment"), 0u);
  expectShows(shown(), e, "after the presses");
  expectMedia(e, "after the presses");
}

// The microphone in use unplugged mid-meeting: the bar, the own tile, the
// own row and the main view say at once that there is none, with no
// member's news to make them look, and the presses say why nothing
// happens; plugged in again, all of them show it live again.
TEST_F(OwnMediaWindow, AMicrophoneUnpluggedMidMeetingShowsGoneEverywhereAtOnce) {
  devices(true, true);
  open(true, true);
  ASSERT_TRUE(join());
  OwnExpect e{true, true, true, true};
  expectShows(frame_, e, "first frame");

  devices(false, true);
  e = {false, false, true, true};
  ASSERT_TRUE(settlesTo(e));
  expectShows(shown(), e, "unplugged");
  engine_->deliverCameraFrame(rtctest::ColourBars(1280, 720));
  shoot("meeting window microphone unplugged");
  uikittest::click(ownTile()->microphoneButton);
  uikittest::click(layout_->hubViewController()->hudView()->muteButton);
  ASSERT_TRUE(loop_.runUntil([&] { return notices().size() == 2; }));
  EXPECT_EQ(notices(), (std::vector<std::string>{kNoMicrophoneText, kNoMicrophoneText}));
  EXPECT_EQ(sent("muteMemberWithAppointment"), 0u);

  devices(true, true);
  e = {true, true, true, true};
  ASSERT_TRUE(settlesTo(e));
  expectShows(shown(), e, "plugged in again");
}

// With host control on, a camera or microphone the host's rule lets on after
// the meeting API's check shows on, in the bar and the own tile, once the
// grant arrived, though the server never echoes; the next press turns it
// off again.
TEST_F(OwnMediaWindow, AGrantThatArrivesLaterShowsWithoutTheServersEcho) {
  devices(true, true);
  open(false, false, true);
  service_->setMasterInMeeting(true);
  ASSERT_TRUE(join());
  OwnExpect e{true, false, true, false};
  expectShows(frame_, e, "first frame");
  QMMeetingHUDView* hud = layout_->hubViewController()->hudView();

  uikittest::click(hud->muteLocalVideoButton);
  ASSERT_EQ(sent("permissionCheckWithType"), 1u);
  loop_.runUntilIdle();
  expectShows(shown(), e, "camera check asked");
  // The grant from the meeting API's own thread.
  std::thread([&] { api_->call(api_->count() - 1).success(std::nullopt); }).join();
  e.cameraOn = true;
  ASSERT_TRUE(settlesTo(e));
  expectShows(shown(), e, "camera granted");
  expectMedia(e, "camera granted");

  uikittest::click(hud->muteButton);
  ASSERT_EQ(sent("permissionCheckWithType"), 2u);
  std::thread([&] { api_->call(api_->count() - 1).success(std::nullopt); }).join();
  e.microphoneOn = true;
  ASSERT_TRUE(settlesTo(e));
  expectShows(shown(), e, "microphone granted");
  expectMedia(e, "microphone granted");

  // Off goes at once, without a check.
  uikittest::click(hud->muteLocalVideoButton);
  e.cameraOn = false;
  ASSERT_TRUE(settlesTo(e));
  expectMedia(e, "camera off");
  EXPECT_EQ(sent("permissionCheckWithType"), 2u);
}

// A press before the local stream is ready turns what the bar shows: the
// server hears the microphone muted, and the stream comes with it muted,
// as bar, tile and row show it; the next press opens it again.
TEST_F(OwnMediaWindow, APressBeforeTheStreamIsReadyTurnsWhatTheBarShows) {
  devices(true, true);
  open(true, true);
  ASSERT_TRUE(enter());
  media_ = engine_->lastConnection();
  ASSERT_TRUE(loop_.runUntil([&] { return media_->log().count("connect") >= 1; }, 20000));
  loop_.runUntilIdle();
  OwnExpect e{true, true, true, true};
  expectBar(shown(), e);
  QMMeetingHUDView* hud = layout_->hubViewController()->hudView();
  uikittest::click(hud->muteButton);
  loop_.runUntilIdle();
  ASSERT_EQ(sent("muteMemberWithAppointment"), 1u);
  EXPECT_EQ(api_->calls().back().args.value("status", false), true) << "the press unmuted";
  e.microphoneOn = false;
  expectBar(shown(), e);
  // The stream comes and the meeting shows.
  media_->raise(qmrtc::kQMRTCEventConnected);
  ASSERT_TRUE(loop_.runUntil([&] { return !media_->published().empty(); }, 20000));
  media_->raise(qmrtc::kQMRTCEventWebrtcUp);
  ASSERT_TRUE(
      loop_.runUntil([&] { return layout_->meetingView->isVisibleTo(layout_->view()); }, 20000));
  ASSERT_TRUE(settlesTo(e));
  expectShows(shown(), e, "stream ready");
  expectMedia(e, "stream ready");
  uikittest::click(hud->muteButton);
  e.microphoneOn = true;
  ASSERT_TRUE(settlesTo(e));
  EXPECT_EQ(sent("muteMemberWithAppointment"), 2u);
  EXPECT_EQ(api_->calls().back().args.value("status", true), false);
  expectShows(shown(), e, "opened again");
  expectMedia(e, "opened again");
}

// The server's member status, when it comes, leaves what the views show as
// the local media is.
TEST_F(OwnMediaWindow, TheServersEchoChangesNothingShown) {
  devices(true, true);
  open(true, true);
  ASSERT_TRUE(join());
  OwnExpect e{true, true, true, true};
  QMMeetingHUDView* hud = layout_->hubViewController()->hudView();
  uikittest::click(hud->muteButton);
  e.microphoneOn = false;
  ASSERT_TRUE(settlesTo(e));
  const Feed self = service_->publisher();
  ASSERT_NE(self, nullptr);
  service_->handleAudioMuteMessage({{"callState", {{"online", 1}, {"mute", 1}}}}, self);
  loop_.runUntilIdle();
  expectShows(shown(), e, "after the echo");
  expectMedia(e, "after the echo");
}

// The states without a microphone and without a camera, as the person
// sees them.
TEST_F(OwnMediaWindow, Screenshots) {
  const struct {
    const char* name;
    bool microphone, camera;
  } kShots[] = {{"meeting window no microphone", false, true},
                {"meeting window no camera", true, false},
                {"meeting window no microphone and camera", false, false}};
  for (const auto& shot : kShots) {
    SCOPED_TRACE(shot.name);
    devices(shot.microphone, shot.camera);
    open(true, true);
    ASSERT_TRUE(join());
    // A picture for the camera that is there.
    if (shot.camera) engine_->deliverCameraFrame(rtctest::ColourBars(1280, 720));
    shoot(shot.name);
    window_->closeWindow();
    loop_.runUntilIdle();
    window_.reset();
    QMDeviceManager::sharedInstance().reset();
    engine_->reset();
    loop_.runUntilIdle();
  }
}

}  // namespace
