/*
 * Builds two small borderless windows: a card saying that screen recording is not permitted, with
 * a cancel button and one that leads to the settings, and a picture button shown beside a
 * full-screen meeting. In both, loadWindow only makes a window of the view's size; windowDidLoad
 * then creates the view, sizes it and calls setupView, which makes the children. Layout code
 * returns early until those children exist. The card answers a press by closing its window, while
 * the picture button flips its own state and tells the rest of the program through a notification.
 */
#include "qmviews/qmscreenrecording.h"

#include "qmauxviews_internal.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmviewshost.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews_internal.h"

namespace {

using qmviews::hex;
using qmviews::kRegularFont;

struct PermissionFrames {
  uikit::Rect title, cancel, open;
};
// In both sets the buttons stand 13 apart and the right one ends at x 301. English: 64 + 72 = 136,
// then 149 + 152 = 301; otherwise 104 + 72 = 176, then 189 + 112 = 301. A change to one width
// needs the matching change to the x values.
constexpr PermissionFrames kEnglishFrames{{20, 35, 302, 124}, {64, 10, 72, 28}, {149, 10, 152, 28}};
constexpr PermissionFrames kOtherFrames{{30, 50, 282, 104}, {104, 20, 72, 28}, {189, 20, 112, 28}};

}  // namespace

// ---- The permission window

QMScreenRecordingView::QMScreenRecordingView(QWidget* parent) : QMRoundView(parent) {}

void QMScreenRecordingView::setupView() {
  setBackgroundColor(hex("#FFFFFF", 1), hex("#FFFFFF", 1), 10);
  titleLabel_ = qmviews::plainLabel(this, QMViewsText("NO_SCREEN_RECORDING_ACCESS_RIGHT"),
                                    kRegularFont, 16, hex("#000000", 0.8));
  titleLabel_->setWraps(true);
  const QFont font = QMFontUtils::fontWithName(kRegularFont, 12);
  cancelButton_ = new QMRoundButton(this);
  cancelButton_->setBorderColor(hex("#1F3858", 0.3), hex("#FFFFFF", 1), hex("#1F3858", 0.6), font,
                                14, QMViewsText("CANCEL"));
  openSettingButton_ = new QMRoundButton(this);
  openSettingButton_->setBorderColor(hex("#177EE6", 1), hex("#177EE6", 1), hex("#FFFFFF", 1), font,
                                     14, QMViewsText("GO_TO_AUTH"));
  QObject::connect(cancelButton_, &QPushButton::clicked, this, [this] { cancelButtonPressed(); });
  QObject::connect(openSettingButton_, &QPushButton::clicked, this,
                   [this] { openSettingButtonPressed(); });
  // Places the children now, without waiting for the next resize event.
  layoutSubviews();
}

void QMScreenRecordingView::resizeEvent(QResizeEvent*) { layoutSubviews(); }

void QMScreenRecordingView::layoutSubviews() {
  // The label is the first child setupView makes, so a null here means that the buttons are
  // missing too.
  if (!titleLabel_) return;
  const PermissionFrames& f = QMViewsIsEnglish() ? kEnglishFrames : kOtherFrames;
  qmviews::placeFromBottomLeft(titleLabel_, f.title);
  qmviews::placeFromBottomLeft(cancelButton_, f.cancel);
  qmviews::placeFromBottomLeft(openSettingButton_, f.open);
}

void QMScreenRecordingView::closeWindow() {
  if (uikit::Window* win = uikit::windowOf(this)) win->close();
}

void QMScreenRecordingView::cancelButtonPressed() { closeWindow(); }

void QMScreenRecordingView::openSettingButtonPressed() {
  closeWindow();
  openSetting();
}

void QMScreenRecordingView::openSetting() { QMViewsOpenURL(kSettingsAddress); }

std::unique_ptr<uikit::Window> QMScreenRecordingWindowController::loadWindow() {
  return std::make_unique<uikit::Window>(
      uikit::Size{QMScreenRecordingView::kWidth, QMScreenRecordingView::kHeight});
}

void QMScreenRecordingWindowController::windowDidLoad() {
  uikit::Window* win = window();
  // The window is the view's Qt parent and deletes it; view_ does not own it.
  view_ = new QMScreenRecordingView(win);
  view_->setGeometry(0, 0, QMScreenRecordingView::kWidth, QMScreenRecordingView::kHeight);
  view_->setupView();
  win->setBorderless(true);
  win->setBackgroundColor(uikit::Color::clear());
  // A notice beside the meeting: the keyboard stays with the meeting.
  win->setTakesKeyboard(false);
}

// ---- The full-screen strip

QMFullScreenShowHiddenView::QMFullScreenShowHiddenView(QWidget* parent) : QMView(parent) {}

void QMFullScreenShowHiddenView::setupView() {
  setBackgroundColor(uikit::Color::clear());
  showList_ = false;
  backImageView_ = new uikit::ImageView(this);
  backImageView_->setScaling(uikit::ImageScaling::kToFit);
  setImage(kShowAndHiddenImage);
  // Made after the image view, so it lies above it and takes the clicks over the whole picture.
  showHiddenButton_ = new NXFancyButton(this);
  QObject::connect(showHiddenButton_, &QPushButton::clicked, this,
                   [this] { showHiddenButtonPressed(); });
  // The handler ignores its event, so a direct call with null is allowed.
  resizeEvent(nullptr);
}

void QMFullScreenShowHiddenView::setImage(const std::string& name) {
  imageName_ = name;
  if (backImageView_) backImageView_->setImage(QMViewsImage(name));
}

void QMFullScreenShowHiddenView::resizeEvent(QResizeEvent*) {
  if (!backImageView_) return;
  backImageView_->setGeometry(rect());
  showHiddenButton_->setGeometry(rect());
}

void QMFullScreenShowHiddenView::showHiddenButtonPressed() {
  setImage(showList_ ? kShowImage : kShowAndHiddenImage);
  showList_ = !showList_;
  // Posted after the picture and the flag have changed, so an observer that reads this view finds
  // the state after the press.
  qmnotify::post<qmnotify::FullScreenShowAndHiddenPressed>(this);
}

std::unique_ptr<uikit::Window> QMFullScreenShowHiddenWindowController::loadWindow() {
  return std::make_unique<uikit::Window>(
      uikit::Size{QMFullScreenShowHiddenView::kWidth, QMFullScreenShowHiddenView::kHeight});
}

void QMFullScreenShowHiddenWindowController::windowDidLoad() {
  uikit::Window* win = window();
  view_ = new QMFullScreenShowHiddenView(win);
  view_->setGeometry(0, 0, QMFullScreenShowHiddenView::kWidth, QMFullScreenShowHiddenView::kHeight);
  view_->setupView();
  win->setBorderless(true);
  win->setBackgroundColor(uikit::Color::clear());
  // Beside the full-screen meeting, which keeps the keyboard for its Esc.
  win->setTakesKeyboard(false);
}
