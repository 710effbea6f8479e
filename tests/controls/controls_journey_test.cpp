// Every control a person meets, pressed in turn on a bare X server (a
// private Xvfb: no window manager, no compositor) with the webrtcbin
// backend against cloudsim's loopback fakes and their real media peers:
// first the meeting window of the demo meeting (hub, strip, side panel,
// header), then the multi-projector window of a sender (hub, sharing bar,
// its panels and popovers). Each press must show something: a window,
// popover or pane with content, or a state the control itself shows; each
// window opened is closed by its own control and by Escape. One picture of
// the screen per control goes to the build's screenshots ("controls
// journey ...").
#include <glib.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScreen>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "QenMeetingUISDK/QMMultiProjectorWindowController.h"
#include "QenMeetingUISDK/QenMeetingUISDK.h"
#include "cloudsim/media_peer.h"
#include "cloudsim/meeting_control.h"
#include "cloudsim/meeting_demo.h"
#include "cloudsim/multi_projector_demo.h"
#include "cloudsim/page_host.h"
#include "cloudsim/test_ca.h"
#include "foundationtest/recording_url_opener.h"
#include "http_stack/lohttp.h"
#include "meetingapi/demo_settings.h"
#include "nimbotest/pulse_server.h"
#include "nimbotest/recorder.h"
#include "qmconference/qmconferenceservice.h"
#include "qmconference/qmdevicemanager.h"
#include "qmconference/qmfeedclient.h"
#include "qmconferencetest/qmconferenceserviceof.h"
#include "qmconferencetest/qmtestsettings.h"
#include "qmmultiprojector/qmmultiprojectorbarviews.h"
#include "qmmultiprojector/qmmultiprojectorconfirm.h"
#include "qmmultiprojector/qmmultiprojectorending.h"
#include "qmmultiprojector/qmmultiprojectorhub.h"
#include "qmmultiprojector/qmmultiprojectorpopovers.h"
#include "qmmultiprojector/qmmultiprojectortips.h"
#include "qmmultiprojector/qmmultiprojectorview.h"
#include "qmmultiprojector/qmmultiprojectorwindow.h"
#include "qmmultiprojector/qmmultiprojectorwindows.h"
#include "qmparticipants/qmmembercellview.h"
#include "qmparticipants/qmmembercontrolviewcontroller.h"
#include "qmparticipants/qmmemberlistviewcontroller.h"
#include "qmparticipants/qmmembertableview.h"
#include "qmrtc/qmrtcmediavideorenderview.h"
#include "qmsdk/qmbundlebridge.h"
#include "qmsdk/qmbundletext.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmsdkmeetingapicontext.h"
#include "qmsdk/qmsdknetworksettings.h"
#include "qmviews/qmbackgroundblur.h"
#include "qmviews/qmbuttons.h"
#include "qmviews/qmmeetingnoteviewcontroller.h"
#include "qmviews/qmmeetingsetting.h"
#include "qmviews/qmmoreview.h"
#include "qmviews/qmpageview.h"
#include "qmviews/qmpopoverviewmanager.h"
#include "qmviews/qmsettingwindow.h"
#include "qmviews/qmtoastdialog.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews/qmwebchatviewcontroller.h"
#include "qmviews/qmwindowmanager.h"
#include "qmwindow/qmhubviewcontroller.h"
#include "qmwindow/qmmaccontrolview.h"
#include "qmwindow/qmmeetingbigview.h"
#include "qmwindow/qmmeetinghudview.h"
#include "qmwindow/qmmeetinglayoutviewcontroller.h"
#include "qmwindow/qmmeetingsmallview.h"
#include "qmwindow/qmuisdkmeetingwindow.h"
#include "qmwindow/qmviewmemberviewcontroller.h"
#include "rtc/peer_connection.h"
#include "rtcgst/gst_backend.h"
#include "rtcmedia/media_provider.h"
#include "uikit/controls.h"
#include "uikit/desktop.h"
#include "uikit/popover.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"
#include "webview/webview.h"
#include "webviewtest/sanitizer_options.h"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr int kWaitMs = 60000;

// GLib's pools end an idle thread beyond two, or after 15 s. A GStreamer
// streaming thread that ends so while the process exits frees OpenSSL's
// state of its DTLS calls after the leak checker looked, which reports it
// with a stack the fast unwinder this program runs under cuts short of the
// suppression (the full one takes minutes per case here). Parked to the end,
// the idle threads end with the process.
class ParkIdlePoolThreads : public ::testing::Environment {
 public:
  void SetUp() override {
    g_thread_pool_set_max_unused_threads(-1);
    g_thread_pool_set_max_idle_time(0);
  }
};
const ::testing::Environment* const kParkIdlePoolThreads =
    ::testing::AddGlobalTestEnvironment(new ParkIdlePoolThreads);

class Host : public QMUISDKMeetingEventDelegate {
 public:
  void onMeetingJoined() override { reports.Add("joined"); }
  void onMeetingFinish(int64_t code, const std::optional<std::string>&) override {
    reports.Add("finish " + std::to_string(code));
  }
  void onError(int64_t code, const std::optional<std::string>&) override {
    reports.Add("error " + std::to_string(code));
  }
  bool has(const std::string& r) const {
    return reports.CountIf([&](const std::string& x) { return x == r; }) > 0;
  }
  nimbotest::Recorder<std::string> reports;
};

// The texts a widget shows: labels, buttons (their titles), lists.
std::vector<std::string> textsIn(QWidget* root) {
  std::vector<std::string> out;
  QList<QWidget*> all = root->findChildren<QWidget*>();
  all.push_back(root);
  for (QWidget* w : all) {
    if (!w->isVisible()) continue;
    std::string t;
    if (auto* l = dynamic_cast<QLabel*>(w)) t = l->text().toStdString();
    if (auto* b = dynamic_cast<QMTitledButton*>(w)) t = b->titleText();
    if (auto* b = dynamic_cast<QAbstractButton*>(w); b != nullptr && t.empty()) t = b->text().toStdString();
    if (auto* c = dynamic_cast<QComboBox*>(w); c != nullptr && c->count() > 0) t = c->currentText().toStdString();
    if (!t.empty()) out.push_back(t);
  }
  return out;
}

std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) out += (out.empty() ? "" : " | ") + t;
  return out;
}

// Why w is not on the screen: the first of it and its ancestors that is
// hidden, by class and name.
std::string hiddenBy(QWidget* w) {
  for (QWidget* p = w; p != nullptr; p = p->parentWidget())
    if (p->isHidden()) return std::string(p->metaObject()->className()) + " '" + p->objectName().toStdString() + "'";
  return "nothing hidden";
}

// Whether the screen shows something in that part of widget other than a
// plain colour: text, a field, a button.
bool drawnOnScreen(QWidget* widget, const QRect& part) {
  const QPoint at = widget->mapToGlobal(part.topLeft());
  const QImage image =
      QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), part.width(), part.height()).toImage();
  if (image.isNull()) return false;
  const QRgb first = image.pixel(0, 0);
  int other = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != first) ++other;
  return other > 40;
}

// The shown button of a dialog with the given title.
QAbstractButton* dialogButton(QMToastDialogWindowController* d, const std::string& title) {
  if (d == nullptr) return nullptr;
  QMToastDialogView* v = d->toastDialogView();
  for (QMRoundButton* b : {v->firstButton(), v->secondButton(), v->thirdButton()})
    if (b != nullptr && b->isVisible() && b->titleText() == title) return b;
  return nullptr;
}

std::set<QWidget*> shownWindows() {
  std::set<QWidget*> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) out.insert(w);
  return out;
}

// The windows shown now that were not before, with text in them.
std::vector<QWidget*> newWindowsWithText(const std::set<QWidget*>& before) {
  std::vector<QWidget*> out;
  for (QWidget* w : shownWindows())
    if (before.count(w) == 0 && !textsIn(w).empty()) out.push_back(w);
  return out;
}

// Escape as a person presses it: to the widget with the keyboard, else the
// active window, else the given window.
void pressEscape(QWidget* fallback) {
  QWidget* to = QApplication::focusWidget();
  if (to == nullptr) to = QApplication::activeWindow();
  if (to == nullptr) to = fallback;
  uikittest::pressKey(to, Qt::Key_Escape);
  uikittest::releaseKey(to, Qt::Key_Escape);
}

// A box of a picture, in fractions of its width and height.
struct Box {
  double x0, y0, x1, y1;
};
// The photograph's two upper corners (the checkerboard) and the face.
constexpr Box kCorners[] = {{0, 0, 0.15, 0.2}, {0.85, 0, 1, 0.2}};
constexpr Box kFace = {0.38, 0.08, 0.56, 0.33};

// How much a box of the frame varies from pixel to pixel of the camera's
// picture (grey levels; a frame sent larger is measured at the camera's
// 320 wide): a checkerboard much, a smooth picture hardly.
double texture(const cloudsim::MediaPeerFrame& f, const Box& b) {
  double sum = 0;
  int n = 0;
  const int step = std::max(1, f.width / 320);
  const auto grey = [&](int x, int y) {
    const uint8_t* p = f.rgb.data() + (static_cast<size_t>(y) * f.width + x) * 3;
    return (p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000.0;
  };
  for (int y = int(b.y0 * f.height); y < int(b.y1 * f.height); ++y)
    for (int x = int(b.x0 * f.width); x + step < int(b.x1 * f.width); x += step, ++n)
      sum += std::abs(grey(x, y) - grey(x + step, y));
  return n > 0 ? sum / n : 0;
}
double cornersTexture(const cloudsim::MediaPeerFrame& f) {
  return (texture(f, kCorners[0]) + texture(f, kCorners[1])) / 2;
}
// The mean colour of a box of the frame, and of the same box of a picture.
QColor meanColour(const cloudsim::MediaPeerFrame& f, const Box& b) {
  double sum[3] = {0, 0, 0};
  int n = 0;
  for (int y = int(b.y0 * f.height); y < int(b.y1 * f.height); ++y)
    for (int x = int(b.x0 * f.width); x < int(b.x1 * f.width); ++x, ++n)
      for (int k = 0; k < 3; ++k) sum[k] += f.rgb[(static_cast<size_t>(y) * f.width + x) * 3 + k];
  if (n == 0) return QColor();
  return QColor(int(sum[0] / n), int(sum[1] / n), int(sum[2] / n));
}
cloudsim::MediaPeerFrame frameOf(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  cloudsim::MediaPeerFrame f;
  f.width = rgb.width();
  f.height = rgb.height();
  for (int y = 0; y < rgb.height(); ++y)
    f.rgb.insert(f.rgb.end(), rgb.constScanLine(y), rgb.constScanLine(y) + rgb.width() * 3);
  return f;
}
bool near(const QColor& a, const QColor& b, int within) {
  return std::abs(a.red() - b.red()) <= within && std::abs(a.green() - b.green()) <= within &&
         std::abs(a.blue() - b.blue()) <= within;
}
std::string colourText(const QColor& c) { return c.name().toStdString(); }

class ControlsJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    if (uikittest::platformName() != "xcb") GTEST_SKIP() << "needs an X server (run_under_xvfb.sh)";
    ASSERT_FALSE(uikit::hasWindowManager()) << "the journey is the bare X server's";
    // A desktop's sound server, for the whole program.
    ASSERT_TRUE(nimbotest::ProcessSoundServer().ok()) << nimbotest::ProcessSoundServer().error();
    setenv(corvid::kBackendSetting, corvid::gst::kGstBackendName, 1);
    setenv(corvid::gst::kLocalAddressesSetting, "127.0.0.1", 1);
    setenv(corvid::gst::kTestDevicesSetting, "1", 1);
    setenv(corvid::gst::kTestCameraPictureSetting, CONTROLS_CAMERA_PICTURE, 1);
    corvid::gst::InstallGstBackend();
    qmconferencetest::useTestSettings();
    QMRTCMediaSdk::QMRTCMediaprovider::GetInstance()->Init();
    QMDeviceManager::sharedInstance().updateAllDeviceName();
    setenv("NIMBO_CONTENT_HOST", pages_.Url("").c_str(), 1);
    shots_ = 0;
  }
  void TearDown() override {
    // The projection's windows and its room channel and media go first, as
    // the projection's own end takes them down.
    QMWindowManager::sharedInstance()->closeMultiProjectorView();
    if (mpController_) {
      if (const std::shared_ptr<QMConferenceService> service =
              QMConferenceServiceOf(mpController_->impl().multiProjectorManager())) {
        if (auto c = service->signalingChannel()) c->stopSignaling();
        if (auto m = service->mediaConnection()) m->disconnect();
      }
    }
    mpController_.reset();
    loop_.runUntilIdle();
    QMMultiProjectorEnding::shared().bind(nullptr);
    entry_.reset();
    loop_.runUntilIdle();
    meetingPeer_.reset();
    mpPeer_.reset();
    if (demo_) demo_->Stop();
    if (mp_) mp_->Stop();
    auto* p = QMRTCMediaSdk::QMRTCMediaprovider::GetInstance();
    p->ReleaseAll();
    p->TakePeerConnection();
    meetingapitest::clearDemoMeetingSettings();
    QMBundleBridge::setLanguage(std::nullopt);
    QMClientConfigManager::sharedInstance().setIsStaff(false);
    unsetenv("NIMBO_CONTENT_HOST");
    unsetenv(corvid::kBackendSetting);
    unsetenv(corvid::gst::kTestCameraPictureSetting);
    loop_.runUntilIdle();
  }

  // Real media and real sockets beside the manual clock: the clock moves on
  // whenever the sockets kept the wait a moment.
  bool until(const std::function<bool()>& done, int ms = kWaitMs) {
    return loop_.runUntilMovingTheClock(done, std::chrono::milliseconds(ms), 100ms);
  }
  void settle() { until([] { return false; }, 300); }

  // The whole screen as a person sees it, numbered in the journey's order.
  void shot(const std::string& name) {
    uikittest::processEvents();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QImage image = screen->grabWindow(0).toImage();
    char number[16];
    std::snprintf(number, sizeof number, "%02d", ++shots_);
    const std::string path =
        uikittest::screenshotDir() + "/controls journey " + part_ + " " + number + " " + name + ".png";
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG")) << path;
    // Nothing a person sees is cut: the journey's names and texts are short
    // enough to show whole at the kit's default font.
    std::vector<std::string> cut;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible()) continue;
      for (const std::string& text : uikittest::cutTexts(top)) cut.push_back(text);
      // The titled button has no meta-object of its own: findChildren would
      // take every push button for one.
      for (QWidget* w : top->findChildren<QWidget*>()) {
        auto* b = dynamic_cast<QMTitledButton*>(w);
        if (b != nullptr && b->isVisible() && b->titleWidth() > b->width())
          cut.push_back("title \"" + b->titleText() + "\"");
      }
    }
    EXPECT_TRUE(cut.empty()) << name << ": " << joined(cut);
  }

  // What the far side decoded last, beside the screen's pictures.
  void farShot(const cloudsim::MediaPeerFrame& f, const std::string& name) {
    if (f.width == 0) return;
    const QImage image(f.rgb.data(), f.width, f.height, f.width * 3, QImage::Format_RGB888);
    const std::string path =
        uikittest::screenshotDir() + "/controls journey " + part_ + " far side " + name + ".png";
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG")) << path;
  }

  // Presses button as a person would and waits for a new window with text
  // in it; returns it (null on a failure, reported).
  QWidget* pressForWindow(QWidget* button, const std::string& what) {
    const std::set<QWidget*> before = shownWindows();
    EXPECT_TRUE(button->isVisible()) << what << ": its button is not on the screen (hidden: " << hiddenBy(button)
                                     << ")";
    uikittest::click(button);
    QWidget* found = nullptr;
    const bool opened = until([&] {
      const std::vector<QWidget*> fresh = newWindowsWithText(before);
      found = fresh.empty() ? nullptr : fresh.back();
      return found != nullptr;
    }, 10000);
    EXPECT_TRUE(opened) << what << " opened no window with content";
    return opened ? found : nullptr;
  }
  // Presses button for the dialog it asks, pictures it and answers cancel;
  // false when no dialog with a cancel button came.
  bool cancelledDialog(QWidget* button, const std::string& what) {
    QWidget* dialogWindow = pressForWindow(button, what);
    if (dialogWindow == nullptr) return false;
    shot(what + " dialog");
    QAbstractButton* cancel = dialogButton(frontDialog(), QMViewsText("CANCEL"));
    EXPECT_NE(cancel, nullptr) << joined(textsIn(dialogWindow));
    if (cancel == nullptr) return false;
    uikittest::click(cancel);
    const bool gone = until([&] { return frontDialog() == nullptr; }, 5000);
    EXPECT_TRUE(gone) << what << ": cancel left the dialog up";
    return gone;
  }
  // Presses button for the dialog it asks and closes it by Escape.
  void dialogClosedByEscape(QWidget* button, const std::string& what) {
    QWidget* dialogWindow = pressForWindow(button, what);
    if (dialogWindow == nullptr) return;
    pressEscape(dialogWindow);
    EXPECT_TRUE(until([&] { return frontDialog() == nullptr && !dialogWindow->isVisible(); }, 5000))
        << what << ": the dialog stayed after Escape";
  }
  // Closes w by Escape; true when it went.
  bool closedByEscape(QWidget* w, const std::string& what) {
    // Where another window still has the keyboard (a bare X server hands it
    // over a moment after a show), the person's click into w comes first.
    QWidget* active = QApplication::activeWindow();
    if (active != nullptr && active != w->window()) {
      uikittest::pressKey(w, Qt::Key_Escape);
      uikittest::releaseKey(w, Qt::Key_Escape);
    } else {
      pressEscape(w);
    }
    const bool gone = until([&] { return !w->isVisible(); }, 5000);
    EXPECT_TRUE(gone) << what << " stayed after Escape";
    return gone;
  }
  bool closedBy(QWidget* control, QWidget* w, const std::string& what) {
    EXPECT_TRUE(control != nullptr && control->isVisible()) << what << " has no close control on the screen";
    if (control == nullptr) return false;
    uikittest::click(control);
    const bool gone = until([&] { return !w->isVisible(); }, 5000);
    EXPECT_TRUE(gone) << what << " stayed after its close control";
    return gone;
  }

  static cloudsim::SafetyOptions safety() {
    cloudsim::SafetyOptions safety;
    safety.lifetime = std::chrono::milliseconds(0);
    safety.idle_timeout = std::chrono::milliseconds(120000);
    return safety;
  }
  // The dialog up now, if any.
  static QMToastDialogWindowController* frontDialog() {
    auto* c = QMWindowManager::sharedInstance()->toastDialogWindowController();
    return c != nullptr && c->isShowDialog() ? c : nullptr;
  }

  uikittest::KitRunLoop loop_;
  cloudsim::TestCa ca_;
  cloudsim::PageHost pages_{ca_};
  std::unique_ptr<cloudsim::MeetingDemo> demo_;
  std::unique_ptr<cloudsim::MediaPeer> meetingPeer_;
  std::unique_ptr<cloudsim::MultiProjectorDemo> mp_;
  std::unique_ptr<cloudsim::MediaPeer> mpPeer_;
  std::shared_ptr<Host> host_ = std::make_shared<Host>();
  std::unique_ptr<QMUISDKMeetingMainWindow> entry_;
  std::unique_ptr<QMMultiProjectorWindowController> mpController_;
  int shots_ = 0;
  std::string part_;  // the window the journey is in, for the pictures' names
};

// The chat page's document has its message box and send button, inside
// the pane: nothing wider than it, the button within its bottom edge.
bool chatPageReady(QMWebChatViewController* chat, nimbotest::Recorder<std::string>& answers) {
  auto* page = dynamic_cast<webview::WebView*>(chat->webChatView->bridge()->widget());
  if (page == nullptr) return false;
  page->runJavaScript(
      "(function () {"
      "  var box = document.getElementById('box'), send = document.getElementById('sendButton');"
      "  if (box === null || send === null) return 'not yet';"
      "  var r = send.getBoundingClientRect();"
      "  return document.documentElement.scrollWidth <= window.innerWidth && r.right <= window.innerWidth &&"
      "         r.bottom <= window.innerHeight ? 'ready' : 'not yet';"
      "})()",
      [&answers](const std::string& v) { answers.Add(v); });
  return answers.CountIf([](const std::string& a) { return a == "ready"; }) > 0;
}

// The meeting window of the demo meeting, as a host opens it.
TEST_F(ControlsJourney, EveryControlOfTheMeetingWindowShowsWhatItDoesAndWhatItOpensCloses) {
  part_ = "meeting";
  demo_ = std::make_unique<cloudsim::MeetingDemo>(ca_, safety());
  cloudsim::MediaPeerOptions peerOptions;
  peerOptions.published_stream = cloudsim::kDemoCameraMembers[0].uuid;
  meetingPeer_ = std::make_unique<cloudsim::MediaPeer>(&demo_->mediaProtocol(), peerOptions);
  std::map<std::string, std::string> lines;
  for (const auto& line : demo_->Lines()) lines[line.first] = line.second;
  meetingapitest::useDemoMeetingSettings(lines, ca_.ca_file());
  const json ui = {{QMUISDKGuiConfigMeetingTopic, "Demo meeting"}, {QMUISDKGuiConfigMeetingCode, "1001"}};
  const json meeting = {{QMUISDKMeetingConfigMeetingUUID, lines.at("meeting_uuid")},
                        {QMUISDKMeetingConfigMemberUUID, lines.at("member_uuid")},
                        {QMUISDKMeetingConfigMeetingToken, lines.at("meeting_token")},
                        {QMUISDKMeetingConfigMeetingDomain, lines.at("meeting_domain")},
                        {QMUISDKMeetingConfigUserId, "demo-user"},
                        {QMUISDKMeetingConfigMuteAudio, 0},
                        {QMUISDKMeetingConfigMuteVideo, 0},
                        {QMUISDKMeetingConfigLanguage, "zh-Hans"}};
  entry_ = std::make_unique<QMUISDKMeetingMainWindow>(ui, meeting, host_);
  entry_->joinMeeting();
  std::shared_ptr<QMUISDKMeetingWindow> window = entry_->meetingWindow();
  ASSERT_TRUE(window);
  QMMeetingLayoutViewController* layout = window->meetingLayoutViewController();
  QMHubViewController* hub = layout->hubViewController();
  QMMeetingHUDView* hud = hub->hudView();
  QMViewMemberViewController* panel = layout->viewMemberViewController();
  QMMemberListViewController* members = panel->memberListViewController();
  auto ownTile = [&]() -> QMMeetingSmallView* {
    for (QMMeetingSmallView* tile : panel->smallViewArray())
      if (tile != nullptr && tile->client() && tile->client()->isPublisher) return tile;
    return nullptr;
  };
  auto rowNamed = [&](const std::string& name) -> QMMemberCellView* {
    QMMemberTableView* table = members->onlineTableView();
    for (int i = 0; i < table->numberOfRows(); ++i) {
      QMMemberCellView* r = table->rowView(i);
      if (r != nullptr && r->client() && r->client()->display() == name) return r;
    }
    return nullptr;
  };
  auto ownRow = [&]() -> QMMemberCellView* {
    QMMemberTableView* table = members->onlineTableView();
    QMMemberCellView* r = table->numberOfRows() > 0 ? table->rowView(0) : nullptr;
    return r != nullptr && r->client() && r->client()->isPublisher ? r : nullptr;
  };
  // The own microphone as the bar, the own tile and the own row show it:
  // "on", "off", or "-" for a view not made yet.
  auto pictureSays = [](const std::string& image) {
    return image.empty() ? "-" : image.find("mute") != std::string::npos ? "off" : "on";
  };
  auto ownMicrophone = [&]() -> std::vector<std::string> {
    QMMeetingSmallView* tile = ownTile();
    QMMemberCellView* row = ownRow();
    return {pictureSays(imageNameOf(hud->muteButton)),
            tile != nullptr ? pictureSays(tile->microphoneImageName()) : "-",
            row != nullptr ? pictureSays(row->microphoneImageView()->imageName()) : "-"};
  };
  auto agree = [](const std::vector<std::string>& says) {
    std::string seen;
    for (const std::string& s : says) {
      if (s == "-") continue;
      if (!seen.empty() && s != seen) return false;
      seen = s;
    }
    return true;
  };
  // Every look of the meeting, from its first frame: the views never
  // disagree on the own microphone.
  std::vector<std::string> disagreements;
  auto sampleOwn = [&] {
    if (!layout->meetingView->isVisible()) return;
    const std::vector<std::string> says = ownMicrophone();
    if (!agree(says) && disagreements.size() < 5) disagreements.push_back(joined(says));
  };
  ASSERT_TRUE(until([&] {
    sampleOwn();
    return host_->has("joined") && layout->meetingView->isVisible();
  })) << joined(host_->reports.Snapshot());
  uikit::Window* meetingWindow = window->window();
  ASSERT_TRUE(meetingWindow->isVisible());
  // A notice already up (no speaker, say) holds the one dialog place.
  settle();
  while (QMToastDialogWindowController* d = frontDialog()) {
    shot("meeting notice");
    d->toastDialogView()->firstButton()->click();
    settle();
  }
  // The host's language: the meeting speaks Chinese.
  EXPECT_EQ(QMBundleBridge::language(), "zh-Hans");
  shot("meeting window");

  // The own tile shows the camera once the local stream is there, and the
  // peer receives both kinds of media; the switches are pressed only then.
  auto ownTileShowsCamera = [&] {
    QMMeetingSmallView* tile = ownTile();
    return tile != nullptr && tile->rendererView() && tile->rendererView()->isVisible();
  };
  ASSERT_TRUE(until([&] {
    sampleOwn();
    return ownTileShowsCamera();
  })) << "the own tile never showed the camera";
  ASSERT_TRUE(until([&] {
    sampleOwn();
    return meetingPeer_->Frames() >= 5 && meetingPeer_->AudioPackets() >= 25 && ownRow() != nullptr;
  })) << "the peer receives no media of the program, or the own row never came";
  EXPECT_TRUE(disagreements.empty()) << "bar, tile and row disagree on the own microphone: "
                                     << joined(disagreements);
  // The join sends the microphone: all three say so.
  EXPECT_EQ(ownMicrophone(), (std::vector<std::string>{"on", "on", "on"}));
  // A member operation names the member and its meeting, the demo's 1001.
  auto ofMeeting = [](const json& body) {
    if (!body.contains("appointmentId")) return true;
    const json& id = body["appointmentId"];
    return (id.is_string() ? id.get<std::string>() : id.dump()) == "1001";
  };
  // The mute (or video mute) requests the server had for the own member,
  // as "true"/"false".
  const std::string selfUuid = lines.at("member_uuid");
  auto ownSwitchSent = [&](const std::string& type) -> std::vector<std::string> {
    std::vector<std::string> out;
    for (const cloudsim::MeetingMessage& m : demo_->signalling().Messages(type)) {
      const json body = json::parse(m.body_json, nullptr, false);
      if (!body.is_object() || body.value("memberUuid", "") != selfUuid || !ofMeeting(body)) continue;
      const json& status = body.contains("status") ? body["status"] : json();
      out.push_back(status.is_string() ? status.get<std::string>() : status.dump());
    }
    return out;
  };
  auto ownMuteSent = [&] { return ownSwitchSent("mute"); };
  // What went, for the failures' messages.
  auto bodiesOf = [&](const std::string& type) {
    std::vector<std::string> out;
    for (const cloudsim::MeetingMessage& m : demo_->signalling().Messages(type)) out.push_back(m.body_json);
    return joined(out);
  };

  // Mute and Camera: each press shows its new state on the switch and stops
  // exactly its own media at the peer (the other kind goes on); the second
  // press brings both back.
  struct Switch {
    const char* name;
    NXFancyButton* button;
    NXFancyButton* label;
    bool camera;
  };
  const Switch switches[] = {{"microphone", hud->muteButton, hud->muteButtonLabel, false},
                             {"camera", hud->muteLocalVideoButton, hud->closeVideoButtonLabel, true}};
  for (const Switch& t : switches) {
    SCOPED_TRACE(t.name);
    auto stopped = [&] { return t.camera ? meetingPeer_->Frames() : meetingPeer_->AudioPackets(); };
    auto goesOn = [&] { return t.camera ? meetingPeer_->AudioPackets() : meetingPeer_->Frames(); };
    // What goes on counts the time: packets of 20 ms, frames at 15 a second.
    const uint64_t span = t.camera ? 25 : 8;
    const QImage picture = t.button->image();
    const std::string label = t.label->titleText();
    ASSERT_TRUE(t.button->isVisible());
    uikittest::click(t.button);
    EXPECT_TRUE(until([&] { return t.button->image() != picture && t.label->titleText() != label; }, 10000))
        << "the press changed nothing on the switch: " << t.label->titleText();
    // What was on its way when the switch turned arrives first.
    const uint64_t from = goesOn();
    ASSERT_TRUE(until([&] { return goesOn() >= from + span; })) << "the other media stopped too";
    const uint64_t quiet = stopped();
    const uint64_t later = goesOn();
    ASSERT_TRUE(until([&] { return goesOn() >= later + span; })) << "the other media stopped too";
    EXPECT_EQ(stopped(), quiet) << "the switch stopped nothing at the peer";
    if (t.camera) {
      EXPECT_TRUE(until([&] { return !ownTileShowsCamera(); }, 5000)) << "the own tile shows the camera";
      EXPECT_TRUE(until([&] { return ownSwitchSent("vmute") == std::vector<std::string>{"true"}; }, 10000))
          << joined(ownSwitchSent("vmute"));
    } else {
      // The server hears the own microphone muted, and bar, tile and row
      // all show it off.
      EXPECT_TRUE(until([&] { return ownMicrophone() == std::vector<std::string>{"off", "off", "off"}; }, 10000))
          << joined(ownMicrophone());
      EXPECT_EQ(ownMuteSent(), std::vector<std::string>{"true"}) << bodiesOf("mute");
    }
    shot(std::string(t.name) + " pressed");
    uikittest::click(t.button);
    EXPECT_TRUE(until([&] { return t.button->image() == picture && t.label->titleText() == label; }, 10000))
        << "the second press did not come back";
    EXPECT_TRUE(until([&] { return stopped() >= quiet + span; })) << "the media did not come back";
    if (t.camera) {
      EXPECT_TRUE(until(ownTileShowsCamera, 5000)) << "the own tile shows no camera again";
      EXPECT_TRUE(until([&] { return ownSwitchSent("vmute") == std::vector<std::string>{"true", "false"}; }, 10000))
          << joined(ownSwitchSent("vmute"));
    } else {
      EXPECT_TRUE(until([&] { return ownMicrophone() == std::vector<std::string>{"on", "on", "on"}; }, 10000))
          << joined(ownMicrophone());
      EXPECT_EQ(ownMuteSent(), (std::vector<std::string>{"true", "false"}));
    }
  }

  // The speaker: each press shows its new state on itself.
  {
    const QImage picture = hud->speakerButton->image();
    uikittest::click(hud->speakerButton);
    EXPECT_TRUE(until([&] { return hud->speakerButton->image() != picture; }, 10000))
        << "the press changed nothing on the speaker button";
    shot("speaker pressed");
    uikittest::click(hud->speakerButton);
    EXPECT_TRUE(until([&] { return hud->speakerButton->image() == picture; }, 10000))
        << "the second press did not come back";
    settle();
    while (QMToastDialogWindowController* d = frontDialog()) {
      d->toastDialogView()->firstButton()->click();
      settle();
    }
  }

  // The lock of the main view: the displayed member stays there, and the
  // control says it unlocks; the second press lets go.
  {
    QMMeetingBigView* big = layout->bigVideoView;
    auto shown = [&] { return big->lockAndUnlockLabel->text().toStdString(); };
    const std::string lockText = shown();
    ASSERT_TRUE(big->lockAndUnlockInBigButton->isVisible()) << hiddenBy(big->lockAndUnlockInBigButton);
    const std::shared_ptr<QMConferenceManagerProtocol>& service = window->conferenceManager();
    uikittest::click(big->lockAndUnlockInBigButton);
    EXPECT_TRUE(until([&] {
      return service->lockedClient() != nullptr && service->lockedClient() == service->displayingClient() &&
             shown() != lockText;
    }, 10000)) << "the lock took nothing: " << shown();
    shot("lock pressed");
    uikittest::click(big->lockAndUnlockInBigButton);
    EXPECT_TRUE(until([&] {
      return service->lockedClient() == nullptr && shown() == lockText;
    }, 10000)) << "the second press did not unlock";
  }

  // Share: the share starts and shows its window (or the dialog that asks
  // for the screen); the second press, or the dialog's answer, ends it.
  {
    QWidget* shown = pressForWindow(hud->deskShareButton, "share");
    if (shown != nullptr) {
      shot("share pressed");
      if (QMToastDialogWindowController* d = frontDialog()) {
        QAbstractButton* cancel = dialogButton(d, QMViewsText("CANCEL"));
        uikittest::click(cancel != nullptr ? cancel : d->toastDialogView()->firstButton());
      } else {
        uikittest::click(hud->deskShareButton);
        settle();
        if (QMToastDialogWindowController* asked = frontDialog()) asked->toastDialogView()->firstButton()->click();
      }
      EXPECT_TRUE(until([&] { return !shown->isVisible(); }, 10000)) << "the share's window stayed";
      settle();
    }
  }

  // Popovers of the strip and the bar's right end: content, then Escape;
  // a second opening closes by a press outside.
  struct Pop {
    const char* name;
    QWidget* button;
  };
  // The bar has one settings button: the strip's for an internal user, the
  // one beside the links for any other.
  EXPECT_NE(hud->meetingSettingButton->isVisible(), hud->settingButton->isVisible())
      << "the bar shows " << (hud->settingButton->isVisible() ? "two" : "no") << " settings buttons";
  QWidget* const settingsButton =
      hud->meetingSettingButton->isVisible() ? hud->meetingSettingButton : hud->settingButton;
  const Pop pops[] = {{"reactions", hud->interactionButton},
                      {"host tools", hud->meetingControlButton},
                      {"meeting settings", settingsButton},
                      {"meeting information", layout->headerView->meetingInfoButton}};
  for (const Pop& p : pops) {
    SCOPED_TRACE(p.name);
    QWidget* pop = pressForWindow(p.button, p.name);
    if (pop == nullptr) continue;
    EXPECT_NE(uikit::Popover::frameViewOf(pop->findChild<QWidget*>()), nullptr) << "not a popover";
    shot(p.name);
    closedByEscape(pop, p.name);
    QWidget* again = pressForWindow(p.button, p.name);
    if (again == nullptr) continue;
    uikittest::click(layout->bigVideoView);
    EXPECT_TRUE(until([&] { return !again->isVisible(); }, 5000)) << p.name << " stayed after a press outside";
  }

  // The settings' audio and video entry: the settings window, closed by the
  // kit's close control and by Escape.
  {
    QWidget* pop = pressForWindow(settingsButton, "meeting settings");
    ASSERT_NE(pop, nullptr);
    auto* settings = dynamic_cast<QMMeetingSettingViewController*>(
        QMPopoverViewManager::sharedInstance()->meetingSettingViewController());
    ASSERT_NE(settings, nullptr);
    QWidget* avWindow = pressForWindow(settings->audioAndViewoSettingButton(), "audio and video settings");
    ASSERT_NE(avWindow, nullptr);
    EXPECT_FALSE(pop->isVisible()) << "the popover stayed over the settings window";
    EXPECT_GE(avWindow->findChildren<QComboBox*>().size(), 3u);
    // Its preview shows the camera.
    auto* preview = avWindow->findChild<qmrtc::QMRTCMediaVideoRenderView*>("previewVideo");
    ASSERT_NE(preview, nullptr);
    const uint64_t framesThen = preview->framesReceived();
    EXPECT_TRUE(until([&] { return preview->framesReceived() >= framesThen + 3; }, 20000))
        << "the settings preview shows no camera";
    shot("audio and video settings");
    auto* w = dynamic_cast<uikit::Window*>(avWindow);
    ASSERT_NE(w, nullptr);
    closedBy(w->closeControl(), avWindow, "the settings window");
    QMWindowManager::sharedInstance()->showSettingWindowWithConferenceManager(window->conferenceManager(), nullptr);
    ASSERT_TRUE(until([&] { return avWindow->isVisible(); }, 5000));
    closedByEscape(avWindow, "the settings window");
  }

  // The settings' background entry: the background window. Each picture
  // tile, clicked where a person clicks it (on its picture, through the X
  // server), frames itself and puts its picture behind the person at the
  // far side: the checkerboard around the person goes, the picture's
  // colours come, the person stays. None brings the room back. The window
  // closes by its close control and by Escape.
  {
    QWidget* pop = pressForWindow(settingsButton, "meeting settings");
    ASSERT_NE(pop, nullptr);
    auto* settings = dynamic_cast<QMMeetingSettingViewController*>(
        QMPopoverViewManager::sharedInstance()->meetingSettingViewController());
    ASSERT_NE(settings, nullptr);
    NXFancyButton* entry = settings->backGroundBlurButton();
    ASSERT_TRUE(entry->isVisible()) << "no background entry: " << hiddenBy(entry);
    ASSERT_TRUE(entry->isEnabled()) << "the background entry is greyed out";
    EXPECT_TRUE(settings->beautyCheckBox()->isEnabled()) << "the beauty box is greyed out";
    QWidget* bgWindow = pressForWindow(entry, "background settings");
    ASSERT_NE(bgWindow, nullptr);
    QMBackgroundBlurWindowController* background =
        QMWindowManager::sharedInstance()->backgroundBlurWindowController();
    ASSERT_NE(background, nullptr);
    QMBackgroundBlurCollectionViewController* grid = background->collectionViewController();
    const std::shared_ptr<QMConferenceManagerProtocol>& service = window->conferenceManager();
    auto framed = [&](int k) {
      const QRect ring = grid->itemBorder()->geometry();
      const QRect item = grid->item(k)->geometry();
      return ring.center() == item.center();
    };
    // The far side's picture once frames decoded after now.
    auto farFrame = [&] {
      const uint64_t from = meetingPeer_->Frames();
      EXPECT_TRUE(until([&] { return meetingPeer_->Frames() >= from + 5; }))
          << "the far side gets no frames";
      return meetingPeer_->LastFrame();
    };
    const cloudsim::MediaPeerFrame room = farFrame();
    ASSERT_GT(room.width, 0);
    farShot(room, "room");
    const double checks = cornersTexture(room);
    const double person = texture(room, kFace);
    ASSERT_GT(checks, 20) << "the far side shows no checkerboard around the person";
    for (int k = 3; k <= 8; ++k) {
      const QMBackgroundTypeRow& row = kQMBackgroundTypeRows[k - 1];
      SCOPED_TRACE(row.item);
      ASSERT_TRUE(grid->image(k)->isVisible()) << hiddenBy(grid->image(k));
      ASSERT_TRUE(uikittest::clickOnScreen(grid->image(k))) << "the click reached no window";
      EXPECT_TRUE(until([&] { return framed(k); }, 5000)) << "the ring stayed";
      const std::optional<std::string> told =
          service->publisher()->mediaStream()->backgroundBlur().path;
      ASSERT_TRUE(told) << "the camera was told no picture";
      EXPECT_NE(told->find(std::string(row.picture) + ".jpg"), std::string::npos) << *told;
      const QImage picture(QString::fromStdString(*told));
      ASSERT_FALSE(picture.isNull()) << *told;
      // The picture fills the frame, stretched to it; the effects' library
      // lays it mirrored left to right, so either way round.
      const cloudsim::MediaPeerFrame expected = frameOf(picture.scaled(room.width, room.height));
      const QColor left = meanColour(expected, kCorners[0]);
      const QColor right = meanColour(expected, kCorners[1]);
      cloudsim::MediaPeerFrame seen;
      const bool changed = until([&] {
        seen = meetingPeer_->LastFrame();
        if (seen.width != room.width || cornersTexture(seen) >= checks * 0.3) return false;
        const QColor a = meanColour(seen, kCorners[0]);
        const QColor b = meanColour(seen, kCorners[1]);
        return (near(a, left, 40) && near(b, right, 40)) ||
               (near(a, right, 40) && near(b, left, 40));
      }, 30000);
      EXPECT_TRUE(changed) << "the far side's background: " << colourText(meanColour(seen, kCorners[0])) << " "
                           << colourText(meanColour(seen, kCorners[1])) << ", texture " << cornersTexture(seen)
                           << "; the picture's: " << colourText(meanColour(expected, kCorners[0])) << " "
                           << colourText(meanColour(expected, kCorners[1]));
      EXPECT_GT(texture(seen, kFace), person * 0.5) << "the person went too";
      if (k == 3 || k == 8) {
        shot(std::string("background ") + row.picture);
        farShot(seen, row.picture);
      }
    }
    ASSERT_TRUE(uikittest::clickOnScreen(grid->image(1)));
    EXPECT_TRUE(until([&] { return framed(1); }, 5000)) << "the ring stayed";
    EXPECT_TRUE(until([&] { return cornersTexture(meetingPeer_->LastFrame()) > checks * 0.6; }, 30000))
        << "None did not bring the room back at the far side";
    shot("background none");
    auto* w = dynamic_cast<uikit::Window*>(bgWindow);
    ASSERT_NE(w, nullptr);
    closedBy(w->closeControl(), bgWindow, "the background window");
    QMWindowManager::sharedInstance()->showBackgroundBlurWindowWithConferenceManager(service, nullptr);
    ASSERT_TRUE(until([&] { return bgWindow->isVisible(); }, 5000));
    closedByEscape(bgWindow, "the background window");
  }

  // The chat: its page with its message box and send button, in the panel;
  // closed by its own button and by the chat button.
  {
    QMWebChatViewController* chat = panel->webChatViewController();
    ASSERT_NE(chat, nullptr);
    uikittest::click(hud->chatButton);
    ASSERT_TRUE(until([&] { return chat->view()->isVisible(); }, 10000));
    nimbotest::Recorder<std::string> answers;
    EXPECT_TRUE(until([&] { return chatPageReady(chat, answers); }, 30000)) << "the chat page did not load";
    // And it is on the screen: its message box and button at the bottom.
    auto* page = dynamic_cast<webview::WebView*>(chat->webChatView->bridge()->widget());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(until([&] { return drawnOnScreen(page, QRect(0, page->height() - 50, page->width(), 50)); }, 20000))
        << "the chat page's form is not drawn";
    EXPECT_TRUE(chat->closeButton->isVisible());
    EXPECT_LE(chat->closeButton->mapTo(meetingWindow, QPoint(chat->closeButton->width(), 0)).x(),
              meetingWindow->width());
    shot("chat");
    uikittest::click(chat->closeButton);
    EXPECT_TRUE(until([&] { return !chat->view()->isVisible() && panel->videoListView->isVisible(); }, 5000));
    uikittest::click(hud->chatButton);
    ASSERT_TRUE(until([&] { return chat->view()->isVisible(); }, 5000));
    uikittest::click(hud->chatButton);
    EXPECT_TRUE(until([&] { return !chat->view()->isVisible() && panel->videoListView->isVisible(); }, 5000));
  }

  // The notes, where the meeting offers them: the introduction, closed by
  // its button.
  if (!hud->captionViewButton->isHidden()) {
    QMMeetingNoteViewController* notes = panel->subTitleViewController();
    uikittest::click(hud->captionViewButton);
    ASSERT_TRUE(until([&] { return notes->view()->isVisible(); }, 5000));
    EXPECT_FALSE(textsIn(notes->view()).empty());
    shot("notes");
    closedBy(notes->closeButton, notes->view(), "the notes");
  }

  // The side panel's tabs and its add-member pane.
  uikittest::click(panel->listButton);
  EXPECT_TRUE(until([&] { return panel->memberView->isVisible() && !panel->smallView->isVisible(); }, 5000));
  EXPECT_FALSE(textsIn(panel->memberView).empty());
  shot("members tab");

  // The member rows as the host. A more button, clicked where a person
  // clicks it, opens the member's popover; each control of it and of the
  // row sends its request with the member's own id, the server answers
  // and pushes the change, and the row or the popover shows it.
  {
    auto* controls = dynamic_cast<QMMeetingMemberControlViewController*>(
        QMPopoverViewManager::sharedInstance()->meetingMemberControlViewController());
    ASSERT_NE(controls, nullptr);
    uikit::Popover* popover = controls->currentPopover();
    const std::string otto = "demo-otto";
    auto ottoRow = [&] { return rowNamed("Otto"); };
    // Requests of a type whose body names uuid under key.
    auto sentFor = [&](const std::string& type, const std::string& key, const std::string& uuid) {
      size_t n = 0;
      for (const cloudsim::MeetingMessage& m : demo_->signalling().Messages(type)) {
        const json body = json::parse(m.body_json, nullptr, false);
        if (body.is_object() && body.contains(key) && body[key] == uuid && ofMeeting(body)) ++n;
      }
      return n;
    };
    auto openFor = [&](const std::function<QMMemberCellView*()>& row, int shownCase, const std::string& what) {
      QMMemberCellView* r = nullptr;
      until([&] { return (r = row()) != nullptr && r->itemMoreButton()->isVisible(); }, 10000);
      if (r == nullptr) {
        ADD_FAILURE() << what << ": no row with a more button";
        return false;
      }
      EXPECT_TRUE(uikittest::clickOnScreen(r->itemMoreButton())) << what;
      const bool shown = until([&] { return popover->isShown(); }, 5000);
      EXPECT_TRUE(shown) << what << ": the more button opened nothing";
      if (!shown) return false;
      EXPECT_EQ(controls->shownCase(), shownCase) << what;
      EXPECT_FALSE(textsIn(popover->frameView()->window()).empty()) << what;
      return true;
    };
    // Confirms the dialog a control asks, by its first button.
    auto confirmed = [&](QWidget* control, const std::string& what) {
      if (pressForWindow(control, what) == nullptr) return false;
      shot(what + " dialog");
      QMToastDialogWindowController* d = frontDialog();
      if (d == nullptr) return false;
      uikittest::click(d->toastDialogView()->firstButton());
      return until([&] { return frontDialog() == nullptr; }, 5000);
    };

    // The own row: pin and leave, nothing else.
    ASSERT_TRUE(openFor(ownRow, 1, "own row"));
    shot("own member control");
    closedByEscape(popover->frameView()->window(), "the own member control");

    // Otto's: pin, make host, hang-up and his three permissions. Each box
    // sends its key for him and turns once the server answered.
    ASSERT_TRUE(openFor(ottoRow, 6, "Otto's row"));
    shot("member control");
    for (size_t k = 0; k < kQMMemberPermissionRowCount; ++k) {
      SCOPED_TRACE(kQMMemberPermissionRows[k].key);
      const std::string before = QMButtonImageName(controls->checkBox(k));
      const size_t was = sentFor("memberprivilegeupdate", "memberUUID", otto);
      ASSERT_TRUE(uikittest::clickOnScreen(controls->checkBox(k)));
      EXPECT_TRUE(until([&] {
        return sentFor("memberprivilegeupdate", "memberUUID", otto) == was + 1 &&
               QMButtonImageName(controls->checkBox(k)) != before;
      }, 10000)) << "the permission was not sent for Otto or its box did not turn";
    }
    shot("member permissions");
    // Make host: the server's notice puts the host badge on his row.
    ASSERT_TRUE(confirmed(controls->transferToHostButton(), "make host"));
    EXPECT_TRUE(until([&] {
      return sentFor("appointmentmasterset", "masterMemberUUID", otto) == 1 && ottoRow() != nullptr &&
             !ottoRow()->ownRoundView()->isHidden();
    }, 10000)) << "Otto was not made host";
    shot("member made host");
    // A host of the meeting's creator: revoked from his popover.
    popover->close();
    ASSERT_TRUE(openFor(ottoRow, 2, "Otto's row as host"));
    ASSERT_TRUE(confirmed(controls->transferToHostButton(), "revoke host"));
    EXPECT_TRUE(until([&] {
      return sentFor("appointmentmasterrecycle", "masterMemberUUID", otto) == 1 && ottoRow() != nullptr &&
             ottoRow()->ownRoundView()->isHidden();
    }, 10000)) << "Otto is still host";
    popover->close();
    // His row's microphone mutes him; the server's event shows it.
    ASSERT_NE(ottoRow(), nullptr);
    ASSERT_TRUE(uikittest::clickOnScreen(ottoRow()->microphoneButton()));
    EXPECT_TRUE(until([&] {
      return sentFor("mute", "memberUuid", otto) == 1 && ottoRow() != nullptr &&
             std::string(pictureSays(ottoRow()->microphoneImageView()->imageName())) == "off";
    }, 10000)) << "Otto's microphone was not muted";
    shot("member muted");
    // As a participant: the server takes the host role from the local
    // member. Otto's and a host's popovers offer only the pin, which pins
    // locally; the own row's microphone still mutes and opens the own
    // microphone, sent for the own member; hanging Otto up is asked and
    // sent, and refused, so his row stays.
    {
      const std::shared_ptr<QMConferenceManagerProtocol>& service = window->conferenceManager();
      demo_->control().SetHost(selfUuid, false);
      ASSERT_TRUE(until([&] { return !service->isMaster() && ownRow() != nullptr && ownRow()->ownRoundView()->isHidden(); },
                        10000))
          << "the server's word left the local member host";
      // Which the meeting says in a notice of its own.
      EXPECT_TRUE(until([&] { return frontDialog() != nullptr; }, 5000)) << "no notice of the lost host role";
      shot("host role taken");
      while (QMToastDialogWindowController* d = frontDialog()) {
        uikittest::click(d->toastDialogView()->firstButton());
        settle();
      }
      ASSERT_TRUE(openFor(ottoRow, 7, "Otto's row as participant"));
      shot("member control as participant");
      ASSERT_TRUE(uikittest::clickOnScreen(controls->pinToBigVideoButton()));
      EXPECT_TRUE(until([&] {
        return !popover->isShown() && service->lockedClient() != nullptr && service->lockedClient()->uuid == otto;
      }, 10000)) << "the pin did not pin Otto";
      service->lockClientFeed(service->lockedClient());
      ASSERT_TRUE(openFor(ownRow, 1, "own row as participant"));
      closedByEscape(popover->frameView()->window(), "the own member control as participant");
      // The own row's microphone mutes at once, sent for the own member; in
      // a meeting under host control opening it again asks the server,
      // which refuses while hosts are in: its dialog, and the microphone
      // stays off.
      const size_t muted = ownMuteSent().size();
      ASSERT_TRUE(uikittest::clickOnScreen(ownRow()->microphoneButton()));
      EXPECT_TRUE(until([&] { return ownMicrophone() == std::vector<std::string>{"off", "off", "off"}; }, 10000))
          << joined(ownMicrophone());
      EXPECT_TRUE(until([&] { return ownMuteSent().size() == muted + 1; }, 10000));
      EXPECT_EQ(ownMuteSent().back(), "true");
      const size_t checks = demo_->signalling().Messages("permissioncheck").size();
      ASSERT_TRUE(uikittest::clickOnScreen(ownRow()->microphoneButton()));
      EXPECT_TRUE(until([&] {
        return demo_->signalling().Messages("permissioncheck").size() == checks + 1 && frontDialog() != nullptr;
      }, 10000)) << "no refused check and its dialog";
      shot("own unmute refused");
      if (QMToastDialogWindowController* d = frontDialog()) {
        uikittest::click(d->toastDialogView()->secondButton());
        EXPECT_TRUE(until([&] { return frontDialog() == nullptr; }, 5000));
      }
      settle();
      EXPECT_EQ(ownMicrophone(), (std::vector<std::string>{"off", "off", "off"}));
      EXPECT_EQ(ownMuteSent().size(), muted + 1);
      // The row's hang-up shows under the pointer.
      ASSERT_NE(ottoRow(), nullptr);
      ASSERT_TRUE(uikittest::clickOnScreen(ottoRow()));
      ASSERT_TRUE(until([&] { return ottoRow() != nullptr && ottoRow()->hangupButton()->isVisible(); }, 5000))
          << hiddenBy(ottoRow()->hangupButton());
      ASSERT_TRUE(confirmed(ottoRow()->hangupButton(), "hang up member as participant"));
      EXPECT_TRUE(until([&] { return sentFor("hangup", "memberUuid", otto) == 1; }, 10000)) << "nothing was sent";
      settle();
      EXPECT_NE(ottoRow(), nullptr) << "a refused hang-up took Otto's row";
      // The host role comes back for the rest of the journey.
      demo_->control().SetHost(selfUuid, true);
      ASSERT_TRUE(until([&] { return service->isMaster() && !ownRow()->ownRoundView()->isHidden(); }, 10000))
          << "the local member is not host again";
      // A host opens the own microphone at once.
      ASSERT_TRUE(uikittest::clickOnScreen(ownRow()->microphoneButton()));
      EXPECT_TRUE(until([&] { return ownMicrophone() == std::vector<std::string>{"on", "on", "on"}; }, 10000))
          << joined(ownMicrophone());
      EXPECT_TRUE(until([&] { return ownMuteSent().size() == muted + 2; }, 10000));
      EXPECT_EQ(ownMuteSent().back(), "false");
    }
    // Hang-up from his popover: asked, sent for him, and his row goes.
    ASSERT_TRUE(openFor(ottoRow, 6, "Otto's row again"));
    ASSERT_TRUE(confirmed(controls->hangupButton(), "hang up member"));
    EXPECT_TRUE(until([&] { return sentFor("hangup", "memberUuid", otto) == 2 && ottoRow() == nullptr; }, 10000))
        << "Otto was not hung up";
    shot("member hung up");
  }
  uikittest::click(panel->viewButton);
  EXPECT_TRUE(until([&] { return panel->smallView->isVisible(); }, 5000));
  if (panel->addMemberButton->isVisible()) {
    uikittest::click(panel->addMemberButton);
    EXPECT_TRUE(until([&] { return !panel->videoListView->isVisible(); }, 5000));
    shot("add member");
    panel->closeInviteView();
  }

  // Full screen and Esc: back in the window, its top left on the screen.
  {
    QMMeetingBigView* big = layout->bigVideoView;
    const QSize normal = meetingWindow->size();
    uikittest::click(big->fullScreenButton);
    ASSERT_TRUE(until([&] { return layout->isFullScreen(); }, 5000));
    const QRect screen = meetingWindow->screen()->geometry();
    EXPECT_TRUE(until([&] { return meetingWindow->geometry() == screen; }, 5000))
        << "full screen is not the screen: " << meetingWindow->geometry().width() << "x"
        << meetingWindow->geometry().height() << "+" << meetingWindow->geometry().x() << "+"
        << meetingWindow->geometry().y();
    EXPECT_TRUE(layout->middleLine->isHidden());
    shot("full screen");
    pressEscape(meetingWindow);
    ASSERT_TRUE(until([&] { return !layout->isFullScreen(); }, 5000));
    EXPECT_TRUE(until([&] {
      return meetingWindow->size() == normal && screen.contains(meetingWindow->geometry().topLeft());
    }, 5000)) << meetingWindow->geometry().x() << "," << meetingWindow->geometry().y() << " "
              << meetingWindow->width() << "x" << meetingWindow->height();
    shot("back from full screen");
    // And by its own button, which now leaves it.
    uikittest::click(big->fullScreenButton);
    ASSERT_TRUE(until([&] { return layout->isFullScreen(); }, 5000));
    ASSERT_TRUE(until([&] { return big->fullScreenButton->isVisible(); }, 5000)) << hiddenBy(big->fullScreenButton);
    uikittest::click(big->fullScreenButton);
    EXPECT_TRUE(until([&] { return !layout->isFullScreen(); }, 5000)) << "the button left the full screen on";
    EXPECT_TRUE(until([&] {
      return meetingWindow->size() == normal && screen.contains(meetingWindow->geometry().topLeft());
    }, 5000)) << meetingWindow->geometry().x() << "," << meetingWindow->geometry().y() << " "
              << meetingWindow->width() << "x" << meetingWindow->height();
  }

  // Leave: the dialog, cancelled by its cancel button; then leave for good.
  {
    ASSERT_TRUE(cancelledDialog(hud->exitMeetingButton, "leave"));
    dialogClosedByEscape(hud->exitMeetingButton, "leave");
    ASSERT_FALSE(host_->has("finish 0"));
    ASSERT_NE(pressForWindow(hud->exitMeetingButton, "leave"), nullptr);
    QAbstractButton* leave = dialogButton(frontDialog(), QMViewsText("LEAVE_ROOM_TOAST_EXIT_MEETING"));
    ASSERT_NE(leave, nullptr);
    uikittest::click(leave);
    ASSERT_TRUE(until([&] { return host_->has("finish 0"); })) << joined(host_->reports.Snapshot());
    EXPECT_TRUE(until([&] { return window->isClosed(); }));
  }
}

// The multi-projector window of a sender: its hub, the sharing bar, their
// panels and popovers.
TEST_F(ControlsJourney, EveryControlOfTheSendersProjectionShowsWhatItDoesAndWhatItOpensCloses) {
  part_ = "projector";
  mp_ = std::make_unique<cloudsim::MultiProjectorDemo>(ca_, cloudsim::MultiProjectorDemo::Role::kSender, safety());
  mpPeer_ = std::make_unique<cloudsim::MediaPeer>(&mp_->mediaProtocol());
  std::map<std::string, std::string> mpLines;
  for (const auto& line : mp_->Lines()) mpLines[line.first] = line.second;
  QMSDKMeetingApiSettings s;
  s.baseAddress = mpLines.at("mp_meeting_api_url");
  s.signingKey = mpLines.at("mp_meeting_api_signing_key");
  s.apiKey = mpLines.at("mp_meeting_api_key");
  s.appSecret = mpLines.at("mp_meeting_api_secret");
  s.itMonitorBaseAddress = mpLines.at("mp_it_monitor_url");
  s.usageSalt = mpLines.at("mp_it_monitor_salt");
  s.meetingDomain = mpLines.at("mp_meeting_domain");
  QMSDKMeetingApiSettings::set(s);
  // The deployment's HTTPS answers under the run's CA.
  QMSDKNetworkSettings::setCaFile(ca_.ca_file());
  loHttpSetCaFile(ca_.ca_file().c_str());
  QMClientConfigManager::sharedInstance().setIsStaff(true);
  mpController_ = std::make_unique<QMMultiProjectorWindowController>(
      std::string("QMMultiProjectorWindowController"), mpLines.at("mp_meeting_uuid"), std::string("sender"), true,
      mpLines.at("mp_project_id"));
  mpController_->showWindow();
  QMMultiProjectorWindowControllerImpl& impl = mpController_->impl();
  ASSERT_TRUE(until([&] { return !impl.contentView()->isHidden(); })) << "the projection did not join";
  auto& windows = *static_cast<QMMultiProjectorWindows*>(QMWindowManager::sharedInstance()->multiProjectorWindows());
  shot("multi-projector window");

  // The share confirmation with the busy room: take it over.
  ASSERT_TRUE(until([&] { return windows.isConfirmShown(); }));
  QMMultiProjectorConfirmPageWidget* confirm = windows.confirmWindowController()->pageView();
  EXPECT_FALSE(textsIn(confirm).empty());
  EXPECT_FALSE(confirm->selectAllButton->text().isEmpty()) << "the select-all box has no text";
  // Clear of the sharing bar and its open panel.
  if (QMMultiProjectorShareingWindowController* b = windows.shareingWindowController(); b != nullptr && b->isShown()) {
    EXPECT_FALSE(windows.confirmWindowController()->window()->geometry().intersects(b->window()->geometry()))
        << "the confirmation covers the sharing bar";
  }
  shot("share confirmation");
  ASSERT_FALSE(confirm->rows().empty());
  uikittest::click(confirm->rows()[0]->checkBox);
  uikittest::click(confirm->confirmShareButton);
  ASSERT_TRUE(until([&] { return !windows.isConfirmShown(); }, 10000));
  QMMultiProjectorShareingWindowController* barController = windows.shareingWindowController();
  ASSERT_NE(barController, nullptr);
  ASSERT_TRUE(until([&] { return barController->isShown(); }));
  QMMultiProjectorViewBarWidget* bar = barController->barView();
  shot("sharing bar");

  // The bar: its member panel, a member's add or stop popover, its call
  // panel, its stop dialog; each closed again.
  uikittest::click(bar->memberViewButton);
  ASSERT_TRUE(until([&] { return bar->memberPanel != nullptr && bar->memberPanel->isVisible(); }, 10000));
  EXPECT_FALSE(textsIn(bar->memberPanel).empty());
  shot("sharing bar members");
  // The member actions, carried through from the panel: a room that does
  // not receive is invited and moves to the receivers, a receiving one is
  // stopped and moves out, and mute all mutes the phone legs. Each asks in
  // a popover first, which closes by Escape and by its cancel.
  {
    QMMultiProjectorMemberPanelWidget* members = bar->memberPanel;
    // The rows are built again on every change: found by name each time.
    auto rowNamed = [&](const std::string& name) -> QMOutlineMemberView* {
      for (size_t i = 0; i < members->rows().size(); ++i) {
        QMOutlineMemberView* r = members->memberRow(i);
        if (r != nullptr && r->name->stringValue() == name && r->isVisible()) return r;
      }
      return nullptr;
    };
    // The first room but that one that receives or not as asked, with its
    // invite or stop button shown.
    auto firstRoom = [&](bool receiving, const std::string& but) -> std::string {
      for (size_t i = 0; i < members->rows().size(); ++i) {
        QMOutlineMemberView* r = members->memberRow(i);
        if (r != nullptr && r->client() && !r->client()->isPublisher && r->inviteOrDeleteButton->isVisible() &&
            r->client()->isMultiProjectorReceive() == receiving && r->name->stringValue() != but)
          return r->name->stringValue();
      }
      return std::string();
    };
    auto* dialog = dynamic_cast<QMMultiProjectorDialogViewController*>(
        QMPopoverViewManager::sharedInstance()->multiProjectorDialogViewController());
    ASSERT_NE(dialog, nullptr);
    // Presses button for its popover and checks the popover's content.
    auto popoverOf = [&](QWidget* button, const std::string& what) -> QWidget* {
      QWidget* pop = pressForWindow(button, what);
      if (pop == nullptr) return nullptr;
      EXPECT_FALSE(dialog->card().title->stringValue().empty()) << what;
      EXPECT_TRUE(dialog->card().firstButtonLabel->isVisible()) << what;
      return pop;
    };
    // Asks, closes the popover both ways, asks again and confirms.
    auto confirmed = [&](const std::function<QWidget*()>& find, const std::string& what) {
      // The rows are built again on changes: the button as shown now.
      auto button = [&]() -> QWidget* {
        QWidget* b = nullptr;
        until([&] { return (b = find()) != nullptr; }, 10000);
        return b;
      };
      if (button() == nullptr) {
        ADD_FAILURE() << what << ": no button";
        return false;
      }
      QWidget* pop = popoverOf(button(), what);
      if (pop == nullptr) return false;
      shot(what);
      closedByEscape(pop, what);
      pop = popoverOf(button(), what);
      if (pop == nullptr) return false;
      closedBy(dialog->card().secondButtonLabel, pop, what + " (cancelled)");
      pop = popoverOf(button(), what);
      if (pop == nullptr) return false;
      uikittest::click(dialog->card().firstButtonLabel);
      const bool gone = until([&] { return !pop->isVisible(); }, 5000);
      EXPECT_TRUE(gone) << what << " stayed after its confirmation";
      return gone;
    };
    auto receives = [&](const std::string& name) {
      QMOutlineMemberView* r = rowNamed(name);
      return r != nullptr && r->client()->isMultiProjectorReceive();
    };

    // A room that does not receive is invited and moves to the receivers;
    // then another, receiving, is stopped and moves out.
    struct Move {
      bool receiving;  // before the press
      const char* popover;
      const char* shot;
    };
    const Move moves[] = {{false, "member invite popover", "member invited"},
                          {true, "member stop popover", "member stopped"}};
    std::string idle;  // the invited room
    for (const Move& m : moves) {
      SCOPED_TRACE(m.popover);
      // The rows are shown a moment after each rebuild.
      std::string room;
      until([&] { return !(room = firstRoom(m.receiving, idle)).empty(); }, 10000);
      ASSERT_FALSE(room.empty()) << "no room for it: " << joined(textsIn(members));
      ASSERT_NE(rowNamed(room), nullptr);
      const std::string label = rowNamed(room)->inviteOrDeleteLabel->stringValue();
      ASSERT_TRUE(confirmed(
          [&]() -> QWidget* {
            QMOutlineMemberView* r = rowNamed(room);
            return r != nullptr ? r->inviteOrDeleteButton : nullptr;
          },
          m.popover));
      EXPECT_TRUE(until([&] {
        return rowNamed(room) != nullptr && receives(room) != m.receiving &&
               rowNamed(room)->inviteOrDeleteLabel->stringValue() != label;
      }, 10000)) << room << " did not move: " << joined(textsIn(members));
      shot(m.shot);
      if (!m.receiving) idle = room;
    }

    // The invited room came with its phone leg, so mute all can mute it.
    ASSERT_TRUE(until([&] {
      QMOutlineMemberView* r = rowNamed(idle);
      return r != nullptr && r->microphoneButton->isVisible();
    }, 10000)) << idle << " shows no microphone";
    const QImage open = rowNamed(idle)->microphoneButton->image();
    ASSERT_TRUE(members->muteAllButton()->isVisible());
    ASSERT_TRUE(confirmed([&]() -> QWidget* { return members->muteAllButton(); }, "mute all popover"));
    EXPECT_TRUE(until([&] {
      QMOutlineMemberView* r = rowNamed(idle);
      return r != nullptr && r->microphoneButton->isVisible() && r->microphoneButton->image() != open;
    }, 10000)) << idle << "'s microphone does not show it muted";
    shot("all muted");
  }
  uikittest::click(bar->memberViewButton);
  EXPECT_TRUE(until([&] { return !bar->memberPanel->isVisible(); }, 5000)) << "the member panel stayed";
  uikittest::click(bar->callAllButton);
  EXPECT_TRUE(until([&] { return bar->callAllView->isVisible(); }, 5000)) << "the call panel did not open";
  EXPECT_FALSE(textsIn(bar->callAllView).empty());
  {
    // The explanation and the tip under it stay apart: clear rows between
    // the tip's text and whatever is drawn above it (the icon aside).
    QMMultiProjectorCallAllWidget* call = bar->callAllWithRoomView;
    const QImage drawn = call->grab().toImage();
    const QRect tip = call->callTipsLabel->geometry();
    auto inked = [&](int y) {
      for (int x = 44; x < std::min(drawn.width(), tip.right()); ++x)
        if (qGray(drawn.pixel(x, y)) < 200) return true;
      return false;
    };
    int first = tip.top();
    while (first <= tip.bottom() && !inked(first)) ++first;
    ASSERT_LE(first, tip.bottom()) << "the tip draws no text";
    ASSERT_GE(first, 3);
    EXPECT_FALSE(inked(first - 1) || inked(first - 2) || inked(first - 3))
        << "the explanation touches the tip under it";
  }
  shot("sharing bar call panel");
  uikittest::click(bar->callAllButton);
  EXPECT_TRUE(until([&] { return !bar->callAllView->isVisible(); }, 5000));
  uikittest::click(bar->stopShareButton);
  EXPECT_TRUE(until([&] { return bar->dialogView->isVisible(); }, 5000)) << "the stop dialog did not open";
  EXPECT_FALSE(textsIn(bar->dialogView).empty());
  shot("sharing bar stop dialog");
  closedBy(bar->dialogView->closeButton, bar->dialogView, "the stop dialog");

  // The window's hub: member list, more (about, help, feedback), full
  // screen, share, exit.
  QMMultiProjectorHubView* mpHub = impl.hubView();
  uikittest::click(mpHub->memberButton);
  EXPECT_TRUE(until([&] { return impl.videoView()->memberView()->isVisible(); }, 5000));
  shot("viewer list");
  // The sharing member's status stands whole beside the name.
  for (uikit::Label* status : impl.viewerListView()->shareIcons) {
    if (!status->isHidden()) {
      EXPECT_FALSE(status->isElided()) << status->stringValue();
    }
  }
  uikittest::click(mpHub->memberButton);
  {
    QWidget* more = pressForWindow(mpHub->moreButton, "more");
    ASSERT_NE(more, nullptr);
    shot("more menu");
    // Opened from the window's corner, the menu stays inside the window.
    const QRect window = impl.window()->geometry();
    EXPECT_GE(more->geometry().left(), window.left());
    EXPECT_LE(more->geometry().right(), window.right());
    auto* menu = dynamic_cast<QMMultiProjectorMoreViewController*>(
        QMPopoverViewManager::sharedInstance()->multiProjectorMoreViewController());
    ASSERT_NE(menu, nullptr);
    QWidget* about = pressForWindow(menu->aboutButton, "about");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(QMAboutPanel::shared().nameLabel()->stringValue(), QMBundleText("MULTIPROJECTOR_VORNIK"));
    shot("about");
    auto* aboutWindow = dynamic_cast<uikit::Window*>(about);
    ASSERT_NE(aboutWindow, nullptr);
    closedBy(aboutWindow->closeControl(), about, "the about panel");
    ASSERT_NE(pressForWindow(mpHub->moreButton, "more"), nullptr);
    ASSERT_NE(pressForWindow(menu->aboutButton, "about"), nullptr);
    closedByEscape(about, "the about panel");
    // Help and feedback: the menu goes and the page opens in the desktop's
    // browser, at the more menu's settings: cloudsim's pages, as make run
    // sets them.
    foundationtest::RecordingUrlOpener browser;
    const QMMoreMenuSettings before = QMMoreMenuSettings::current();
    QMMoreMenuSettings::set({pages_.Url(cloudsim::PageHost::kHelpGuidePath),
                             pages_.Url(cloudsim::PageHost::kFeedbackEnglishPath),
                             pages_.Url(cloudsim::PageHost::kFeedbackPath)});
    const std::string feedback = QMBundleText("Language") == "english"
                                     ? pages_.Url(cloudsim::PageHost::kFeedbackEnglishPath)
                                     : pages_.Url(cloudsim::PageHost::kFeedbackPath);
    const std::pair<NXFancyButton*, std::string> pages[] = {
        {menu->helpGuidButton, pages_.Url(cloudsim::PageHost::kHelpGuidePath)},
        {menu->feedbackButton, feedback}};
    for (const auto& [button, address] : pages) {
      SCOPED_TRACE(address);
      ASSERT_NE(pressForWindow(mpHub->moreButton, "more"), nullptr);
      ASSERT_TRUE(button->isVisible());
      uikittest::click(button);
      EXPECT_TRUE(until([&] { return !more->isVisible(); }, 5000)) << "the more menu stayed";
      const std::vector<std::string> opened = browser.opened();
      ASSERT_FALSE(opened.empty()) << "no page opened";
      EXPECT_EQ(opened.back(), address);
    }
    QMMoreMenuSettings::set(before);
    ASSERT_NE(pressForWindow(mpHub->moreButton, "more"), nullptr);
    closedByEscape(more, "the more menu");
  }
  {
    QWidget* fullButton = mpHub->fullScreenBackView->findChild<QAbstractButton*>();
    ASSERT_NE(fullButton, nullptr);
    const QSize normal = impl.window()->size();
    auto back = [&] {
      return impl.window()->size() == normal &&
             impl.window()->screen()->geometry().contains(impl.window()->geometry().topLeft());
    };
    uikittest::click(fullButton);
    ASSERT_TRUE(until([&] { return impl.isFullScreen(); }, 5000));
    shot("multi-projector full screen");
    pressEscape(impl.window());
    EXPECT_TRUE(until([&] { return !impl.isFullScreen(); }, 5000)) << "Escape left the full screen on";
    // Back in its own size, with its corner on the screen.
    EXPECT_TRUE(until(back, 5000)) << impl.window()->geometry().x() << "," << impl.window()->geometry().y() << " "
                                   << impl.window()->width() << "x" << impl.window()->height();
    // And by its own button, which now leaves it.
    uikittest::click(fullButton);
    ASSERT_TRUE(until([&] { return impl.isFullScreen(); }, 5000));
    ASSERT_TRUE(until([&] { return fullButton->isVisible(); }, 5000)) << hiddenBy(fullButton);
    uikittest::click(fullButton);
    EXPECT_TRUE(until([&] { return !impl.isFullScreen(); }, 5000)) << "the button left the full screen on";
    EXPECT_TRUE(until(back, 5000)) << impl.window()->geometry().x() << "," << impl.window()->geometry().y() << " "
                                   << impl.window()->width() << "x" << impl.window()->height();
  }
  {
    QWidget* exitButton = mpHub->exitBackView->findChild<QAbstractButton*>();
    ASSERT_NE(exitButton, nullptr);
    EXPECT_TRUE(cancelledDialog(exitButton, "multi-projector leave"));
    dialogClosedByEscape(exitButton, "multi-projector leave");
  }

  // The hub's Share: during the share it stops it (the bar goes and the
  // label offers to share); pressed again it shares again, the bar back,
  // and asks for the rooms that do not receive, which closes by its close
  // control and by Escape.
  {
    QWidget* shareButton = mpHub->shareBackView->findChild<QAbstractButton*>();
    ASSERT_NE(shareButton, nullptr);
    auto label = [&] { return mpHub->shareScreenLabel->text().toStdString(); };
    auto barShown = [&] {
      QMMultiProjectorShareingWindowController* b = windows.shareingWindowController();
      return b != nullptr && b->isShown();
    };
    const std::string sharing = label();
    EXPECT_EQ(sharing, QMBundleText("MULTIPROJECTOR_STOP_IN_HUB"));
    ASSERT_TRUE(shareButton->isVisible()) << hiddenBy(shareButton);
    uikittest::click(shareButton);
    EXPECT_TRUE(until([&] { return !barShown() && label() != sharing; }, 10000))
        << "the hub's share did not stop the share: " << label();
    shot("hub share stopped");
    ASSERT_TRUE(until([&] { return shareButton->isVisible(); }, 5000)) << hiddenBy(shareButton);
    uikittest::click(shareButton);
    EXPECT_TRUE(until([&] { return barShown() && label() == sharing; }, 10000))
        << "the hub's share did not share again: " << label();
    ASSERT_TRUE(until([&] { return windows.isConfirmShown(); }, 10000)) << "no confirmation for the idle rooms";
    shot("hub share again");
    QMMultiProjectorConfirmPageWidget* again = windows.confirmWindowController()->pageView();
    EXPECT_FALSE(again->rows().empty());
    QWidget* confirmWindow = windows.confirmWindowController()->window();
    closedBy(again->closeButton, confirmWindow, "the share confirmation");
    // Once more, for Escape: while sharing the hub is out of sight, so the
    // share is paused from the bar's stop dialog, which brings the hub back.
    QMMultiProjectorViewBarWidget* sharingBar = windows.shareingWindowController()->barView();
    ASSERT_TRUE(sharingBar->stopShareButton->isVisible());
    uikittest::click(sharingBar->stopShareButton);
    ASSERT_TRUE(until([&] { return sharingBar->dialogView->isVisible(); }, 5000)) << "the stop dialog did not open";
    QMRoundButton* pause = nullptr;
    for (QMRoundButton* b : {sharingBar->dialogView->firstButton, sharingBar->dialogView->secondButton})
      if (b->isVisible() && b->titleText() == QMBundleText("MULTIPROJECTOR_STOP_PROJECTOR_INTER")) pause = b;
    ASSERT_NE(pause, nullptr) << joined(textsIn(sharingBar->dialogView));
    uikittest::click(pause);
    ASSERT_TRUE(until([&] { return !barShown() && label() != sharing && shareButton->isVisible(); }, 10000))
        << "the pause left the share on: " << label() << (barShown() ? ", the bar shown" : "")
        << (shareButton->isVisible() ? "" : ", the hub's share hidden by ") << hiddenBy(shareButton);
    uikittest::click(shareButton);
    ASSERT_TRUE(until([&] { return windows.isConfirmShown(); }, 10000)) << "no confirmation for the idle rooms";
    closedByEscape(windows.confirmWindowController()->window(), "the share confirmation");
  }
}

}  // namespace
