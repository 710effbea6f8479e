/*
 * Draws rounded pictures and name badges, and gives popover content a background of its own. The
 * first two take half their width as the corner radius, so a square one appears as a circle. The
 * popover root waits for a show or a parent change, then looks up the popover's frame view and
 * pins a background there, behind the content.
 */
#include "qmviews/qmroundviews.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include "qmsdk/qmstringutils.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews_internal.h"
#include "uikit/constraints.h"
#include "uikit/popover.h"

NXRoundImageView::NXRoundImageView(QWidget* parent) : uikit::ImageView(parent) {}

void NXRoundImageView::showBorderWithWidth(double width) {
  borderShown_ = true;
  borderWidth_ = width;
  applyLayer();
}

void NXRoundImageView::applyLayer() {
  // The radius follows the width, so a resize has to come through here again: 40 wide gives 20.
  setCornerRadius(width() / 2.0);
  setBorder(borderShown_ ? borderWidth_ : 0, QMColorUtils::colorWithHex("#FFFFFF", 0.4));
}

void NXRoundImageView::resizeEvent(QResizeEvent* event) {
  uikit::ImageView::resizeEvent(event);
  applyLayer();
}

void NXRoundImageView::paintEvent(QPaintEvent* event) {
  const double radius = width() / 2.0;
  // An image is drawn here, stretched to the whole view and clipped to the rounded shape; the base
  // class paints when there is none.
  if (!image().isNull()) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setClipPath(qmviews::roundedBounds(this, radius));
    p.drawImage(QRectF(rect()), image());
    return;
  }
  uikit::ImageView::paintEvent(event);
}

namespace {

// Cut to the first n code points.
std::string firstCharacters(const std::string& text, size_t n) {
  const QString q = QString::fromStdString(text);
  // UTF-32 holds one code point per element, so a character outside the basic plane counts once
  // and the cut can't split its surrogate pair.
  const std::u32string all = q.toStdU32String();
  if (all.size() <= n) return text;
  return QString::fromStdU32String(all.substr(0, n)).toStdString();
}

size_t characterCount(const std::string& text) {
  return QString::fromStdString(text).toStdU32String().size();
}

constexpr uikit::Rect kNameFrame{1, 4, 35, 25};

QRect toQRect(const uikit::Rect& r) { return QRect(r.x, r.y, r.width, r.height); }

}  // namespace

QMNameAvatorView::QMNameAvatorView(QWidget* parent) : QMBaseView(parent) {
  name_ = new uikit::Label(std::string(), this);
  name_->setFont(QMFontUtils::fontWithName("PingFangSC-Regular", 10));
  name_->setTextColor(QMColorUtils::colorWithHex("#FFFFFF", 1.0));
  name_->setTextAlignment(uikit::TextAlignment::kCenter);
  name_->setGeometry(toQRect(uikit::rectFromBottomLeft(kNameFrame, height())));
  name_->show();
  setBackgroundColor(QMColorUtils::colorWithHex("#1F3858", 0.6));
}

std::string QMNameAvatorView::avatorText(const std::optional<std::string>& name) {
  const std::string text = name.value_or(std::string());
  const size_t count = characterCount(text);
  // Two characters or fewer stay whole, and a missing name gives empty text. Beyond that, text
  // passing the letter-or-number check keeps up to nine, so twelve letters give the first nine;
  // other text is cut to three.
  if (count <= 2) return text;
  if (StringUtils::inputShouldLetterOrNum(text)) return count <= 8 ? text : firstCharacters(text, 9);
  return firstCharacters(text, 3);
}

void QMNameAvatorView::setAvatorName(const std::optional<std::string>& name) {
  name_->setStringValue(avatorText(name));
}

void QMNameAvatorView::resizeEvent(QResizeEvent* event) {
  QMBaseView::resizeEvent(event);
  // The frame is measured from the bottom, so its top moves whenever the height changes.
  name_->setGeometry(toQRect(uikit::rectFromBottomLeft(kNameFrame, height())));
}

void QMNameAvatorView::paintEvent(QPaintEvent* event) {
  // Calls uikit::View directly, passing over QMBaseView's painting, and then fills the background
  // in its rounded form.
  uikit::View::paintEvent(event);
  qmviews::fillRounded(this, backgroundColor_, width() / 2.0);
}

QMPopoverRootView::QMPopoverRootView(QWidget* parent) : QMBaseView(parent) {}

bool QMPopoverRootView::event(QEvent* e) {
  const bool handled = QMBaseView::event(e);
  // Either event can be the moment at which the view lands in a popover.
  if (e->type() == QEvent::Show || e->type() == QEvent::ParentChange) viewDidMoveToWindow();
  return handled;
}

void QMPopoverRootView::viewDidMoveToWindow() {
  QWidget* frame = uikit::Popover::frameViewOf(this);
  // Show can come repeatedly; remembering the frame keeps a second background from being added to
  // it.
  if (frame == nullptr || frame == frame_) return;
  frame_ = frame;
  auto* background = new QMPopoverBackgroundView(frame);
  if (backgroundColor_) background->setBackgroundColor(backgroundColor_);
  // Filling the frame view and following its size.
  for (auto a : {uikit::LayoutAttribute::kLeft, uikit::LayoutAttribute::kRight,
                 uikit::LayoutAttribute::kTop, uikit::LayoutAttribute::kBottom})
    uikit::addConstraint(background, a, 0);
  // A new child is stacked on top of its siblings, so it is lowered beneath the content.
  background->lower();
  background->show();
  background_ = background;
}
