/*
 * Shows a fixed-size, borderless performance notice with a header, a text and two buttons, both of
 * which run the same close handler. The controller makes the window, then windowDidLoad puts the
 * view in it, sizes it, builds its children with setupView and hands over the handler. Layout uses
 * rects measured from the bottom left, with separate title and text frames for English.
 */
#include "qmviews/qmperformancebetter.h"

#include "qmauxviews_internal.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews_internal.h"

namespace {

using qmviews::hex;
using qmviews::kRegularFont;
using qmviews::placeFromBottomLeft;

}  // namespace

namespace qmviews {

uikit::Label* plainLabel(QWidget* parent, const std::string& text, const char* font, double size,
                         const uikit::Color& color) {
  auto* label = new uikit::Label(text, parent);
  label->setFont(QMFontUtils::fontWithName(font, size));
  label->setTextColor(color);
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  return label;
}

}  // namespace qmviews

// The children are made by setupView, so the view stays empty until that has been called.
QMUserPerformanceBetterView::QMUserPerformanceBetterView(QWidget* parent) : QMRoundView(parent) {}

void QMUserPerformanceBetterView::setupView() {
  setBackgroundColor(hex("#FFFFFF", 1), hex("#FFFFFF", 1), 1);
  headerView_ = new QMView(this);
  headerView_->setBackgroundColor(hex("#0079F2", 1));
  closeButton_ = new NXFancyButton(headerView_);
  closeButton_->setImage(QMViewsImage("conf_call_room_close"));
  QObject::connect(closeButton_, &QPushButton::clicked, this, [this] { closeButtonPressed(); });
  title_ = qmviews::plainLabel(headerView_, QMViewsText("BETTER_PERFORMANCE"), kRegularFont, 15,
                               hex("#FFFFFF", 1));
  desc_ = qmviews::plainLabel(this, QMViewsText("BETTER_PERFORMANCE_DESC"), kRegularFont, 14,
                              hex("#000000", 0.8));
  desc_->setWraps(true);
  desc_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  knowButton_ = new QMRoundButton(this);
  knowButton_->setBorderColor(hex("#0179F2", 1), hex("#0179F2", 1), hex("#FFFFFF", 1),
                              QMFontUtils::fontWithName(kRegularFont, 15), 14,
                              QMViewsText("BETTER_PERFORMANCE_GOT_IT"));
  QObject::connect(knowButton_, &QPushButton::clicked, this, [this] { knowButtonPressed(); });
  layoutSubviews();
}

void QMUserPerformanceBetterView::resizeEvent(QResizeEvent*) { layoutSubviews(); }

void QMUserPerformanceBetterView::layoutSubviews() {
  // A resize may arrive before setupView has made the children.
  if (!headerView_) return;
  const int w = width();
  const bool english = QMViewsIsEnglish();
  placeFromBottomLeft(headerView_, {0, 184, w, 54});
  // The x leaves 32 - 14 = 18 to the header's right edge.
  placeFromBottomLeft(closeButton_, {w - 32, 18, 14, 14});
  placeFromBottomLeft(title_,
                      english ? uikit::Rect{220, 19, 360, 22} : uikit::Rect{256, 19, 360, 22});
  // Both frames have their top 160 above the bottom. The English one reaches 20 lower, to 60
  // instead of 80, which still clears the button, whose top is at 24 + 32 = 56.
  placeFromBottomLeft(desc_,
                      english ? uikit::Rect{32, 60, 576, 100} : uikit::Rect{32, 80, 576, 80});
  placeFromBottomLeft(knowButton_, {504, 24, 104, 32});
}

void QMUserPerformanceBetterView::knowButtonPressed() {
  // The handler is optional; without one the button does nothing.
  if (closeHandler_) closeHandler_();
}

void QMUserPerformanceBetterView::closeButtonPressed() {
  if (closeHandler_) closeHandler_();
}

QMToastSubtitleBetterWindowController::QMToastSubtitleBetterWindowController(
    std::function<void()> close)
    : close_(std::move(close)) {}

std::unique_ptr<uikit::Window> QMToastSubtitleBetterWindowController::loadWindow() {
  return std::make_unique<uikit::Window>(
      uikit::Size{QMUserPerformanceBetterView::kWidth, QMUserPerformanceBetterView::kHeight});
}

void QMToastSubtitleBetterWindowController::windowDidLoad() {
  uikit::Window* win = window();
  view_ = new QMUserPerformanceBetterView(win);
  // Sized before setupView, whose layout reads width() for the header and the close button.
  view_->setGeometry(0, 0, QMUserPerformanceBetterView::kWidth,
                     QMUserPerformanceBetterView::kHeight);
  view_->setupView();
  view_->setCloseHandler(close_);
  win->setBorderless(true);
  // With a clear window, the shape drawn by the round view shows without a square backing behind
  // it.
  win->setBackgroundColor(uikit::Color::clear());
  // A notice beside the meeting: the keyboard stays with the meeting.
  win->setTakesKeyboard(false);
}
