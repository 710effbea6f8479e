/*
 * Runs the settings window: lists of cameras, microphones and speakers, a level meter, a speaker
 * test and a camera preview. showViewWithItem is the common path: the first setup, each show and a
 * device change all refill the lists through it from the shared device manager. A user's choice
 * goes the other way, by row index into the manager's own list, so rows must keep that list's
 * order. showSettingWithClient also starts the level timer, and closing the window stops it
 * together with the test sign. Work that may run late is tied to lifetime_, which the destructor
 * ends.
 */
#include "qmviews/qmsettingwindow.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>
#include <map>

#include "foundation/notification.h"
#include "foundation/queue.h"
#include "qmauxviews_internal.h"
#include "qmconference/qmfeedclient.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmstringutils.h"
#include "qmsdk/qmtimer.h"
#include "qmsdk/qmutility.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews_internal.h"

using qmviews::hex;

QMProgressIndictor::QMProgressIndictor(QWidget* parent) : QWidget(parent) {}

QMProgressIndictor::QMProgressIndictor(uikit::Rect frame, uikit::Color progressColor,
                                       uikit::Color emptyColor, double minValue, double maxValue,
                                       double currentValue, QWidget* parent)
    : QWidget(parent) {
  uikit::setFrame(this, frame);
  progressColor_ = progressColor;
  emptyColor_ = emptyColor;
  minValue_ = minValue;
  maxValue_ = maxValue;
  doubleValue_ = currentValue;
}

// Turns the value into whole pixels, rounding down: 2500 of 10000 in a width of 260 gives 65, and
// 3333 gives 86.
int QMProgressIndictor::filledWidth(int width) const {
  // Written as !(x > 0) so that NaN gives an empty bar as well as zero and negative values do, and
  // no division by zero follows.
  if (!(maxValue_ > 0) || !(doubleValue_ > 0)) return 0;
  const double filled = std::floor(doubleValue_ / maxValue_ * width);
  // Compared as doubles before the cast: a value above the maximum fills the bar, and a huge one
  // is not cast to int, which would be undefined.
  return filled >= width ? width : static_cast<int>(filled);
}

void QMProgressIndictor::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect r = rect();
  painter.fillRect(r, Qt::transparent);
  const int filled = filledWidth(r.width());
  painter.fillRect(QRect(r.x(), r.y(), filled, r.height()), CGColor(progressColor_));
  // Starts where the filled part ends, so the two colours meet without overlapping: 65 filled of
  // 260 leaves 195 here.
  painter.fillRect(QRect(r.x() + filled, r.y(), r.width() - filled, r.height()),
                   CGColor(emptyColor_));
}

// ---- The speaking animation

QMSpeakerGifImageView::QMSpeakerGifImageView(QWidget* parent) : uikit::ImageView(parent) {}

// The timer's callback uses this view, so it is stopped while the members are still alive.
QMSpeakerGifImageView::~QMSpeakerGifImageView() { stopShow(); }

// Qt's show() and hide() both come through this virtual method, so the animation follows the
// visibility and callers need no separate start or stop.
void QMSpeakerGifImageView::setVisible(bool visible) {
  uikit::ImageView::setVisible(visible);
  if (visible) {
    startShow();
  } else {
    stopShow();
  }
}

void QMSpeakerGifImageView::startShow() {
  // Showing a view whose animation already runs neither adds a second timer nor jumps back to the
  // first frame.
  if (timer_) return;
  num_ = 0;
  timer_ = std::make_unique<QMTimer>(kFrameSeconds, true, [this] { timeOutAction(); });
  timer_->startTimer();
}

void QMSpeakerGifImageView::stopShow() {
  if (!timer_) return;
  timer_->stopTimer();
  timer_.reset();
}

// Loads one picture per tick, its name built from the size and the frame number: with showBig_ set
// and num_ at 3 it is "speak_ani_l_3".
void QMSpeakerGifImageView::timeOutAction() {
  const std::string name =
      std::string(showBig_ ? "speak_ani_l_" : "speak_ani_") + std::to_string(num_);
  const QImage frame = QMViewsImage(name);
  // A missing frame leaves the one before.
  if (!frame.isNull()) {
    setImage(frame);
    frameName_ = name;
  }
  // Advances even when the picture was missing, so one gap does not stall the animation; after
  // frame kFrames - 1 it returns to 0.
  num_ = num_ >= kFrames - 1 ? 0 : num_ + 1;
}

// ---- The window

namespace {

// Text styles of the window's labels.
struct TextStyle {
  const char* font;
  double size;
  const char* color;
  double alpha;
};
constexpr TextStyle kTitleStyle{"PingFangSC-Regular", 16, "#FFFFFF", 1};
constexpr TextStyle kSectionStyle{"PingFangSC-Medium", 16, "#1F3858", 1};
constexpr TextStyle kFieldStyle{"PingFangSC-Regular", 12, "#1F3858", 0.6};

uikit::Label* styledLabel(QWidget* parent, const std::string& text, const TextStyle& style,
                          uikit::Rect frame) {
  uikit::Label* label =
      qmviews::plainLabel(parent, text, style.font, style.size, hex(style.color, style.alpha));
  uikit::setFrame(label, frame);
  return label;
}

QComboBox* deviceList(QWidget* parent, uikit::Rect frame) {
  auto* list = new QComboBox(parent);
  uikit::setFrame(list, frame);
  return list;
}

}  // namespace

QMSettingWindowController::QMSettingWindowController(const std::string& /*nibName*/,
                                                     ConferenceManager conferenceManager)
    : QMPreviewWindowController(uikit::Size{kWidth, kHeight}, std::move(conferenceManager),
                                nullptr) {
  // The callback carries its own copy of the lifetime handle, so QMOnMain can be given it without
  // reading a member of the controller. The refill touches widgets and so has to run on the main
  // thread.
  qmnotify::observe<qmnotify::DeviceChange>(this, [this, life = lifetime_.handle()] {
    QMOnMain(life, [this] { deviceChangeAction(); });
  });
}

QMSettingWindowController::~QMSettingWindowController() {
  // The order matters: first no new notification can arrive, then work already queued loses its
  // lifetime, and only then are the timer and the window's handler taken away.
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
  lifetime_.end();
  stopLevelTimer();
  // The close handler captures this controller and must not outlive it. The test for a loaded
  // window comes first because window() would otherwise build one during destruction.
  if (isWindowLoaded()) window()->setWillCloseHandler({});
}

void QMSettingWindowController::windowDidLoad() {
  buildPreviewPage(uikit::Rect{300, 24, 316, 236});
  uikit::Window* win = window();
  win->setTitle(QMViewsText("SETTING_WINDOW_TITLE"));
  settingTextField_ = styledLabel(headerView(), QMViewsText("SETTING_WINDOW_TITLE"), kTitleStyle,
                                  {20, 10, 300, 24});
  QWidget* page = mainView();
  audioSettingLabel_ =
      styledLabel(page, QMViewsText("SETTING_AUDIO"), kSectionStyle, {24, 16, 240, 22});
  microphoneLabel_ =
      styledLabel(page, QMViewsText("SETTING_MICROPHONE"), kFieldStyle, {24, 46, 240, 18});
  micPopUpButton_ = deviceList(page, {24, 66, 260, 26});
  // The range is 0 to 10000 and the publisher's level is passed in unscaled, so a level of 5000
  // fills half of the 260 pixels.
  iLevelProgress_ = new QMProgressIndictor(uikit::Rect{24, 100, 260, 8}, hex("#1793E6", 1),
                                           hex("#D2D7DE", 1), 0, 10000, 0, page);
  speakerLabel_ =
      styledLabel(page, QMViewsText("SETTING_SPEAKER"), kFieldStyle, {24, 122, 240, 18});
  speakerPopUpButton_ = deviceList(page, {24, 142, 260, 26});
  testSpeakerButton_ = new NXFancyButton(page);
  testSpeakerButton_->setFancyTitleWithText(QMViewsText("TEST_SPEAKER_TIPS"), hex("#1793E6", 1),
                                            QMFontUtils::fontWithName("PingFangSC-Regular", 12),
                                            uikit::TextAlignment::kLeft);
  uikit::setFrame(testSpeakerButton_, {24, 172, 160, 20});
  testSpeakerPlayingView_ = new QMSpeakerGifImageView(page);
  // The speaking sign stands 6 pixels after the button's text, measured in the button's own font.
  // A text 90 wide puts it at 24 + 90 + 6 = 120. The cap of 150 keeps a long translation from
  // pushing it beyond 180.
  const int testText = QFontMetrics(QMFontUtils::fontWithName("PingFangSC-Regular", 12))
                           .horizontalAdvance(QString::fromStdString(QMViewsText("TEST_SPEAKER_TIPS")));
  uikit::setFrame(testSpeakerPlayingView_, {24 + std::min(testText, 150) + 6, 175, 14, 14});
  testSpeakerPlayingView_->hide();
  videoSettingLabel_ =
      styledLabel(page, QMViewsText("SETTING_VIDEO"), kSectionStyle, {24, 206, 240, 22});
  videoLabel_ = styledLabel(page, QMViewsText("SETTING_CAMERA"), kFieldStyle, {24, 236, 240, 18});
  cameraPopUpButton_ = deviceList(page, {24, 256, 260, 26});

  // Only the user's choices count: filling the lists in code is not one.
  QObject::connect(cameraPopUpButton_, qOverload<int>(&QComboBox::activated), page,
                   [this](int i) { cameraChanged(i); });
  QObject::connect(micPopUpButton_, qOverload<int>(&QComboBox::activated), page,
                   [this](int i) { micChanged(i); });
  QObject::connect(speakerPopUpButton_, qOverload<int>(&QComboBox::activated), page,
                   [this](int i) { speakerChanged(i); });
  QObject::connect(testSpeakerButton_, &QPushButton::clicked, page,
                   [this] { testButtonPressed(); });
  // The meter stops with the window; the next show starts it again.
  win->setWillCloseHandler([this] {
    stopLevelTimer();
    hideTestSoundPlaying();
    // Released after the level timer, which reads it on each tick, has been stopped.
    publisher_.reset();
  });
}

void QMSettingWindowController::setupView() {
  window();  // builds the page once
  // A missing sound file becomes an empty path, which testButtonPressed takes as nothing to play.
  audioFilePath_ = QMViewsResourceFile("bell_ring2", "wav").value_or(std::string());
  showViewWithItem();
  // Without a conference manager the camera list stays usable; only a known meeting without video
  // disables it.
  if (conferenceManager_ && !conferenceManager_->isVideoMeeting()) {
    cameraPopUpButton_->setEnabled(false);
  }
}

// Returns one title for each device, in the same order, so that an index fits both lists. Two
// devices named "Mic" with ids a1 and b2 become "Mic (a1)" and "Mic (b2)", while a name that
// occurs once stays as it is.
std::vector<std::string> QMSettingWindowController::deviceTitles(
    const QMDeviceManager::Devices& devices) {
  std::map<std::string, int> described;
  for (const qmrtc::QMRTCMediaDevice& device : devices) ++described[device.deviceName];
  std::vector<std::string> titles;
  titles.reserve(devices.size());
  for (const qmrtc::QMRTCMediaDevice& device : devices) {
    // Without an id there is nothing to tell equal names apart, so the bare name is kept. Devices
    // that share an empty name are shown by id alone.
    if (described[device.deviceName] < 2 || device.deviceId.empty()) {
      titles.push_back(device.deviceName);
    } else if (device.deviceName.empty()) {
      titles.push_back(device.deviceId);
    } else {
      titles.push_back(device.deviceName + " (" + device.deviceId + ")");
    }
  }
  return titles;
}

void QMSettingWindowController::fillList(QComboBox* list, const QMDeviceManager::Devices& devices,
                                         const QMDeviceManager::Device& current,
                                         const char* emptyText) {
  list->clear();
  const std::vector<std::string> titles = deviceTitles(devices);
  // Two candidates are sought in one pass: the first device equal to the current one and the first
  // that merely has its name. If the current one is "Cam" with id 2 and the list holds "Cam" 1 and
  // "Cam" 2, row 1 wins; if only "Cam" 1 is left, row 0 is taken by name.
  int selected = -1;
  int named = -1;
  for (size_t i = 0; i < devices.size(); ++i) {
    list->addItem(QString::fromStdString(titles[i]));
    if (!current) continue;
    if (selected < 0 && devices[i] == *current) selected = static_cast<int>(i);
    if (named < 0 && devices[i].deviceName == current->deviceName) named = static_cast<int>(i);
  }
  // When neither was found this is -1, which also undoes the selection a combo box can make by
  // itself when its first item is added.
  list->setCurrentIndex(selected >= 0 ? selected : named);
  // Set on each fill, so a text left from a time without devices disappears once there are some.
  // Qt shows it only while no row is selected.
  list->setPlaceholderText(devices.empty() && emptyText != nullptr
                               ? QString::fromStdString(QMViewsText(emptyText))
                               : QString());
}

void QMSettingWindowController::showViewWithItem() {
  // A device change can be announced before the window is built, when there are no lists to fill.
  if (!isWindowLoaded()) return;
  QMDeviceManager& devices = QMDeviceManager::sharedInstance();
  // Refreshed before anything is read, so the lists and the current devices below come from the
  // same state.
  devices.updateAllDeviceName();
  fillList(cameraPopUpButton_, devices.videoDevice(), devices.currntVideoInput(), "SETTING_NO_CAMERA");
  fillList(micPopUpButton_, devices.audioInputDevice(), devices.currentAudioInput());
  fillList(speakerPopUpButton_, devices.audioOutputDevice(), devices.currentAudioOutput());
  // Taken from the manager again on each refill, so after a device change these name what the
  // manager uses now and not an earlier choice.
  selectedVideoInput_ = devices.currntVideoInput();
  selectedAudioInput_ = devices.currentAudioInput();
  selectedAudioOutput_ = devices.currentAudioOutput();
  showPreviewState();
}

void QMSettingWindowController::showSettingWithClient(const ConferenceManager& manager) {
  takeConferenceManager(manager);
  showViewWithItem();
  if (iLevelProgress_) iLevelProgress_->setDoubleValue(0);
  // Each show begins with a fresh timer; the old one is stopped first so that repeated shows do
  // not leave two running.
  stopLevelTimer();
  // The lifetime is tested before any member is read. The publisher is looked up on each tick
  // instead of being captured, so one that appears or goes later is followed, and without one the
  // meter shows 0.
  iLevelTimer_ = std::make_unique<QMTimer>(kLevelSeconds, true, [this, life = lifetime_.handle()] {
    if (!life.alive() || !iLevelProgress_) return;
    iLevelProgress_->setDoubleValue(publisher_ ? static_cast<double>(publisher_->iLevel) : 0.0);
  });
  iLevelTimer_->startTimer();
}

void QMSettingWindowController::stopLevelTimer() {
  if (!iLevelTimer_) return;
  iLevelTimer_->stopTimer();
  iLevelTimer_.reset();
}

namespace {

// The device at index of the manager's list now, when there is one.
QMDeviceManager::Device chosen(const QMDeviceManager::Devices& list, int index, const char* kind) {
  // Tested before the cast, which would turn -1 into a huge index.
  if (index < 0) return std::nullopt;
  // The list can shrink between filling the combo box and the choice: with three rows shown and
  // two devices left, row 2 has no device any more and the current one stays.
  if (static_cast<size_t>(index) >= list.size()) {
    QMLogWarn(qmviews::kModule, "the %s chosen is no longer listed; nothing changes", kind);
    return std::nullopt;
  }
  return list[static_cast<size_t>(index)];
}

}  // namespace

void QMSettingWindowController::cameraChanged(int index) {
  QMDeviceManager& devices = QMDeviceManager::sharedInstance();
  if (const auto device = chosen(devices.videoDevice(), index, "camera")) {
    selectedVideoInput_ = device;
    // The manager gets the new camera before the preview is asked for. The preview call is bound
    // to lifetime_, so it does not depend on the controller still being there when it runs.
    devices.setCurrntVideoInput(*device);
    if (conferenceManager_ && conferenceManager_->isVideoMeeting()) {
      QMOnMain(lifetime_, [this] { showPreview(true); });
    }
  }
  // The host is told of the press even if no device was taken, here and in the two handlers below.
  QMViewsTellHost(delegate(), "setting-switch-camera-button");
}

void QMSettingWindowController::micChanged(int index) {
  QMDeviceManager& devices = QMDeviceManager::sharedInstance();
  if (const auto device = chosen(devices.audioInputDevice(), index, "microphone")) {
    selectedAudioInput_ = device;
    devices.setCurrentAudioInput(*device);
  }
  QMViewsTellHost(delegate(), "setting-switch-mic-button");
}

void QMSettingWindowController::speakerChanged(int index) {
  QMDeviceManager& devices = QMDeviceManager::sharedInstance();
  if (const auto device = chosen(devices.audioOutputDevice(), index, "speaker")) {
    selectedAudioOutput_ = device;
    devices.setCurrentAudioOutput(*device);
  }
  QMViewsTellHost(delegate(), "setting-switch-speak-button");
}

void QMSettingWindowController::testButtonPressed() {
  // The sign appears only if playing really began; the host hears of the press either way.
  if (StringUtils::isNotEmpty(audioFilePath_) &&
      QMDeviceManager::sharedInstance().startPlayingFile(audioFilePath_)) {
    showTestSoundPlaying();
  }
  QMViewsTellHost(delegate(), "setting-test-speak-button");
}

// A press during the sign starts its time again, as the bell starts again.
void QMSettingWindowController::showTestSoundPlaying() {
  if (!testSpeakerPlayingView_) return;
  testSpeakerPlayingView_->show();
  // Assigning the new timer drops the one from an earlier press. When it fires, hide() also ends
  // the animation, by way of setVisible.
  testSoundTimer_ = std::make_unique<QMTimer>(kTestSoundShowSeconds, false, lifetime_.guard([this] {
    if (testSpeakerPlayingView_) testSpeakerPlayingView_->hide();
  }));
  testSoundTimer_->startTimer();
}

void QMSettingWindowController::hideTestSoundPlaying() {
  // Stopped so that the pending hide does not fire later, into a sign that was shown again.
  if (testSoundTimer_) testSoundTimer_->stopTimer();
  if (testSpeakerPlayingView_) testSpeakerPlayingView_->hide();
}

// The colour is stored with each item, and fillList clears the items, so it has to be applied
// again after a refill.
void QMSettingWindowController::changeMenuItemColor() {
  const QColor color = CGColor(hex("#000000", 0.6));
  for (QComboBox* list : {cameraPopUpButton_, micPopUpButton_, speakerPopUpButton_}) {
    if (!list) continue;
    for (int i = 0; i < list->count(); ++i) list->setItemData(i, color, Qt::ForegroundRole);
  }
}

void QMSettingWindowController::deviceChangeAction() { showViewWithItem(); }
