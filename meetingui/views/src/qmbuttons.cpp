/*
 * Draws the flat buttons of the meeting windows: titled ones with an optional rounded background,
 * picture and border, and image ones that change picture on hover. The setters store what to show
 * and ask for a repaint, and paintEvent does the drawing instead of QPushButton. The titled
 * classes build on one another and hand their titles to a single base setter, so measuring,
 * eliding and tool tips are handled in one place. The image button stands apart and shares only
 * the picture fitting.
 */
#include "qmviews/qmbuttons.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "qmsdk/qmviewutils.h"
#include "qmviews_internal.h"
#include "uikit/tracking.h"

// Moves the title up by half the spare height and leaves the rest of the rectangle alone: bounds
// with y 0 and height 40 and a title 20 high give y = 0 - (40 - 20) / 2 = -10.
uikit::Rect QMButtonTextTopCell::titleRect(uikit::Rect standard, uikit::Rect bounds,
                                           int titleHeight) {
  standard.y = bounds.y - (bounds.height - titleHeight) / 2;
  return standard;
}

QMTitledButton::QMTitledButton(QWidget* parent) : QPushButton(parent) {
  setFlat(true);
  setFocusPolicy(Qt::NoFocus);
  uikit::setCursor(this, uikit::Cursor::kPointingHand);
}

void QMTitledButton::setFancyTitle(QMFancyTitle title) {
  fancyTitle_ = std::move(title);
  // The accessible text; drawing is ours.
  setAccessibleName(QString::fromStdString(fancyTitle_->text));
  update();
}

void QMTitledButton::setImage(const QImage& image) {
  image_ = image;
  update();
}

namespace {

// The picture scaled into bounds keeping its shape, centred.
void drawFitted(QPainter& p, const QRect& bounds, const QImage& image) {
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // A 200 by 100 image in a 52 by 52 button becomes 52 by 26 and is drawn at (0, 13). Images
  // smaller than the button are enlarged in the same way.
  const QSize fitted = image.size().scaled(bounds.size(), Qt::KeepAspectRatio);
  p.drawImage(QRect(QPoint((bounds.width() - fitted.width()) / 2,
                           (bounds.height() - fitted.height()) / 2),
                    fitted),
              image);
}

}  // namespace

// Paints from back to front: background, picture, title. The base paintEvent is not called, so no
// native button face or pressed look appears.
void QMTitledButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (layerBackground_) {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), layerRadius_, layerRadius_);
    p.fillPath(path, CGColor(*layerBackground_));
  }
  if (!image_.isNull()) drawFitted(p, rect(), image_);
  if (!fancyTitle_) return;
  const QMFancyTitle& t = *fancyTitle_;
  p.setFont(t.font ? *t.font : font());
  p.setPen(t.color ? CGColor(*t.color) : palette().color(QPalette::ButtonText));
  Qt::Alignment h = Qt::AlignHCenter;
  // A title without an alignment, as QMLinkButton sets it, matches neither test and stays centred.
  if (t.alignment == uikit::TextAlignment::kLeft) h = Qt::AlignLeft;
  if (t.alignment == uikit::TextAlignment::kRight) h = Qt::AlignRight;
  // drawText takes the text as it is: no markup. A title too long for the
  // button ends in an ellipsis, whole in the tool tip.
  const QString full = QString::fromStdString(t.text);
  const QFontMetrics metrics(t.font ? *t.font : font());
  QString shown = full;
  if (metrics.horizontalAdvance(full) > width()) {
    shown = metrics.elidedText(full, Qt::ElideRight, width());
    // elidedToolTip_ remembers the tip that was set here. Only an empty tip or that one is
    // replaced, so a tip set by the button's user stays even when the title is cut short.
    if (toolTip().isEmpty() || toolTip() == elidedToolTip_) {
      elidedToolTip_ = full;
      setToolTip(full);
    }
  } else if (!elidedToolTip_.isEmpty() && toolTip() == elidedToolTip_) {
    // The title fits again, perhaps after the button was widened, so the tip is removed, but only
    // if it is still the one set here.
    setToolTip(QString());
    elidedToolTip_.clear();
  }
  p.drawText(rect(), static_cast<int>(h | Qt::AlignVCenter | Qt::TextSingleLine), shown);
}

// Uses the same font choice as paintEvent, so the width is that of the full title as painted,
// before any shortening. Without a title it is 0.
int QMTitledButton::titleWidth() const {
  if (!fancyTitle_) return 0;
  const QFontMetrics metrics(fancyTitle_->font ? *fancyTitle_->font : font());
  return metrics.horizontalAdvance(QString::fromStdString(fancyTitle_->text));
}

void QMTitledButton::enterEvent(QEnterEvent* event) {
  QPushButton::enterEvent(event);
  mouseEntered();
}

void QMTitledButton::leaveEvent(QEvent* event) {
  QPushButton::leaveEvent(event);
  mouseExited();
}

void QMTitledButton::mouseEntered() { uikit::setCursor(this, uikit::Cursor::kPointingHand); }

void QMTitledButton::mouseExited() { uikit::setCursor(this, uikit::Cursor::kArrow); }

QMLinkButton::QMLinkButton(QWidget* parent) : QMTitledButton(parent) {}

void QMLinkButton::setFancyTitleWithText(const std::string& text, const QMColor& color,
                                         const std::optional<QFont>& font) {
  setFancyTitle(QMFancyTitle{text, color, font, std::nullopt});
}

NXFancyButton::NXFancyButton(QWidget* parent) : QMTitledButton(parent) {}

void NXFancyButton::setBackgroundColor(const QMColor& color, double radius) {
  layerBackground_ = color;
  layerRadius_ = radius;
  update();
}

void NXFancyButton::setFancyTitleWithText(const std::string& text, const QMColor& color,
                                          const std::optional<QFont>& font,
                                          uikit::TextAlignment align) {
  setFancyTitle(QMFancyTitle{text, color, font, align});
}

void NXFancyButton::setFancyTitleWithText(const std::string& text, const QMColor& color,
                                          const std::optional<QFont>& font) {
  setFancyTitleWithText(text, color, font, uikit::TextAlignment::kCenter);
}

void NXFancyButton::setTitle(const std::string& title) {
  // Takes the colour and font from titleColor_ and titleFont_, which setFancyTitleWithText does
  // not update; a colour passed there is not carried over. The alignment goes back to centre.
  setFancyTitleWithText(title, titleColor_, titleFont_);
}

void NXFancyButton::setDisableShowCurorWhenHover(bool disable) {
  disableShowCurorWhenHover_ = disable;
  uikit::setCursor(this, disable ? uikit::Cursor::kArrow : uikit::Cursor::kPointingHand);
}

// The flag is looked at on each entry because mouseExited sets the arrow, so the cursor chosen in
// setDisableShowCurorWhenHover does not outlast the first exit.
void NXFancyButton::mouseEntered() {
  uikit::setCursor(this, disableShowCurorWhenHover_ ? uikit::Cursor::kArrow
                                                    : uikit::Cursor::kPointingHand);
}

QMRoundButton::QMRoundButton(QWidget* parent) : NXFancyButton(parent) {}

void QMRoundButton::setBorderColor(const QMColor& borderColor, const QMColor& backgroundColor,
                                   const QMColor& textColor, const std::optional<QFont>& font,
                                   double radius, const std::string& text) {
  // The border keeps a radius of its own beside the background's. Both are set from the same value
  // here; a later setBackgroundColor with another radius changes the background alone.
  borderColor_ = borderColor;
  radius_ = radius;
  setBackgroundColor(backgroundColor, radius);
  setFancyTitleWithText(text, textColor, font);
}

void QMRoundButton::paintEvent(QPaintEvent* event) {
  // The base paints first so that the border lies on top. Its painter is gone by the time it
  // returns, which matters because Qt allows one active painter on a widget at a time.
  NXFancyButton::paintEvent(event);
  if (!borderColor_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // The pen is centred on the path, so half a pixel of inset keeps a line of width 1 inside the
  // button. At a width of 100 the path runs from 0.5 to 99.5 and the line covers 0 to 1 and 99 to
  // 100.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
  p.setPen(QPen(CGColor(*borderColor_), 1.0));
  p.drawPath(path);
}

QMImageButton::QMImageButton(QWidget* parent) : QPushButton(parent) {
  setFlat(true);
  setFocusPolicy(Qt::NoFocus);
  uikit::setCursor(this, uikit::Cursor::kPointingHand);
}

void QMImageButton::setNormalImage(const QImage& image) {
  normalImage_ = image;
  // Shown at once only if no image is up yet. Otherwise the current image stays until the pointer
  // next leaves the button or setImage is called.
  if (image_.isNull()) setImage(image);
}

void QMImageButton::setImage(const QImage& image) {
  image_ = image;
  update();
}

void QMImageButton::mouseEntered() {
  uikit::setCursor(this, uikit::Cursor::kPointingHand);
  // Without a hover image the current one stays. While isMouseDown_ is set, neither entering nor
  // leaving changes the image, so one set by the click's action is kept.
  if (!hoverImage_.isNull() && !isMouseDown_) setImage(hoverImage_);
}

void QMImageButton::mouseExited() {
  uikit::setCursor(this, uikit::Cursor::kArrow);
  if (!normalImage_.isNull() && !isMouseDown_) setImage(normalImage_);
}

void QMImageButton::enterEvent(QEnterEvent* event) {
  QPushButton::enterEvent(event);
  mouseEntered();
}

void QMImageButton::leaveEvent(QEvent* event) {
  QPushButton::leaveEvent(event);
  mouseExited();
}

void QMImageButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) tracking_ = true;
  QPushButton::mousePressEvent(event);
}

// The press ends with the button's own tracking (its action included);
// only then is it marked pressed, however the press ended.
void QMImageButton::mouseReleaseEvent(QMouseEvent* event) {
  // Worked out before the base call, which emits clicked: by the time the handlers run, tracking_
  // is already cleared while isMouseDown_ still has its earlier value. Other mouse buttons leave
  // both flags alone.
  const bool ended = tracking_ && event->button() == Qt::LeftButton;
  if (ended) tracking_ = false;
  QPushButton::mouseReleaseEvent(event);
  if (ended) isMouseDown_ = true;
}

void QMImageButton::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  QPainter p(this);
  drawFitted(p, rect(), image_);
}
