/*
 * Widgets that paint their own plain, rounded or outlined backgrounds and react to the pointer.
 * QMBaseView can attach a tracking area whose enter and exit events reach the subclass's
 * mouseEntered and mouseExited; those swap a stored colour or run a handler, and paintEvent then
 * draws from the stored fields. The helpers in qmviews give the subclasses a common rounded path
 * and a common fallback colour.
 */
#include "qmviews/qmview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "qmsdk/qmviewutils.h"
#include "qmviews_internal.h"

QMBaseView::QMBaseView(QWidget* parent, bool tracksPointer, bool tracksMoves) : uikit::View(parent) {
  // Without tracking no area is created, tracksMoves has no effect, and the enter and exit methods
  // are not called from here.
  if (!tracksPointer) return;
  tracking_ = new uikit::TrackingArea(this, tracksMoves);
  tracking_->setEnteredHandler([this] { mouseEntered(); });
  tracking_->setExitedHandler([this] { mouseExited(); });
}

// An equal colour asks for no repaint, so entering a view whose hover colour equals its resting
// colour costs nothing.
void QMBaseView::storeColor(QMColor& field, const QMColor& value) {
  if (field == value) return;
  field = value;
  setNeedsDisplay();
}

namespace qmviews {

// An unset colour paints white, not transparent.
QColor fillColor(const QMColor& color) {
  return color ? CGColor(*color) : QColor(Qt::white);
}

QPainterPath roundedBounds(const QWidget* view, double radius) {
  QPainterPath path;
  path.addRoundedRect(QRectF(view->rect()), radius, radius);
  return path;
}

void fillRounded(QWidget* view, const QMColor& color, double radius) {
  // A painter on a widget works only during that widget's paintEvent, so this must be called from
  // there.
  QPainter p(view);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(roundedBounds(view, radius), fillColor(color));
}

}  // namespace qmviews

QMView::QMView(QWidget* parent) : QMBaseView(parent, true) {}

void QMView::paintEvent(QPaintEvent* event) {
  {
    // The inner block ends this painter before the base class paints, as Qt allows one active
    // painter per widget at a time. Only the exposed rectangle is filled.
    QPainter p(this);
    p.fillRect(event->rect(), qmviews::fillColor(backgroundColor_));
  }
  uikit::View::paintEvent(event);
}

QMRoundView::QMRoundView(QWidget* parent) : QMBaseView(parent, true) {}

void QMRoundView::setBackgroundColor(const QMColor& background, const QMColor& hover,
                                     double radius) {
  // An unset background becomes white and an unset hover takes the background, so hovering then
  // changes nothing. restoreColor_ keeps the resting colour, because backgroundColor_ itself is
  // overwritten while the pointer is inside.
  const QMColor shown = background ? background : QMColor(uikit::Color::white());
  storeColor(backgroundColor_, shown);
  restoreColor_ = shown;
  hoverColor_ = hover ? hover : shown;
  setRadius(radius);
}

void QMRoundView::setBackgroundColor(const QMColor& background, const QMColor& hover,
                                     const QMColor& click, double radius) {
  setBackgroundColor(background, hover, radius);
  downColor_ = click;
}

void QMRoundView::setRadius(double radius) {
  if (radius_ == radius) return;
  radius_ = radius;
  setNeedsDisplay();
}

// The pressed colour lasts past the click, until the pointer next enters or leaves: resting, hover
// on entry, pressed on click, resting again on exit. Without a pressed colour the hover colour
// stays.
void QMRoundView::mouseClick() {
  if (downColor_) storeColor(backgroundColor_, downColor_);
}

void QMRoundView::mouseEntered() { storeColor(backgroundColor_, hoverColor_); }

void QMRoundView::mouseExited() { storeColor(backgroundColor_, restoreColor_); }

void QMRoundView::mousePressEvent(QMouseEvent* event) {
  mouseClick();
  // An accepted press is not passed on to the parent widget.
  event->accept();
}

void QMRoundView::paintEvent(QPaintEvent* event) {
  uikit::View::paintEvent(event);
  qmviews::fillRounded(this, backgroundColor_, radius_);
}

QMRoundBox::QMRoundBox(QWidget* parent) : QMBaseView(parent, true) {}

void QMRoundBox::setLineColor(const QMColor& lineColor, double lineWidth,
                              const QMColor& backgroundColor, double radius) {
  lineColor_ = lineColor;
  lineWidth_ = lineWidth;
  backgroundColor_ = backgroundColor;
  radius_ = radius;
  setNeedsDisplay();
}

void QMRoundBox::mouseEntered() {
  if (mouseEnterHandler_) {
    // Called through a copy, so the handler may replace mouseEnterHandler_ while it runs.
    const QMHandler handler = mouseEnterHandler_;
    handler();
  }
}

void QMRoundBox::mouseExited() {
  if (mouseExitHandler_) {
    const QMHandler handler = mouseExitHandler_;
    handler();
  }
}

void QMRoundBox::paintEvent(QPaintEvent* event) {
  uikit::View::paintEvent(event);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPainterPath path = qmviews::roundedBounds(this, radius_);
  // Also serves as the outline's colour when no line colour is set, so the outline then blends
  // into the fill.
  const QColor fill = qmviews::fillColor(backgroundColor_);
  p.setClipPath(path);
  p.fillPath(path, fill);
  // The stroke is centred on the clipped edge: half of it shows.
  p.setPen(QPen(lineColor_ ? CGColor(*lineColor_) : fill, strokeWidth()));
  p.drawPath(path);
}

QMRoomBackView::QMRoomBackView(QWidget* parent) : QMBaseView(parent) {}

void QMRoomBackView::setBackgroundColor(const QMColor& color, double radius) {
  storeColor(backgroundColor_, color ? color : QMColor(uikit::Color::white()));
  if (radius_ != radius) {
    radius_ = radius;
    setNeedsDisplay();
  }
}

void QMRoomBackView::paintEvent(QPaintEvent* event) {
  uikit::View::paintEvent(event);
  qmviews::fillRounded(this, backgroundColor_, radius_);
}

void QMSearchBackView::paintEvent(QPaintEvent* event) {
  uikit::View::paintEvent(event);
  qmviews::fillRounded(this, std::nullopt, 5.0);
}

void QMDialogView::paintEvent(QPaintEvent* event) {
  uikit::View::paintEvent(event);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF frame(geometry());
  // Source mode writes the transparent pixels over what is there; blended in the usual way they
  // would change nothing. The mode is set back before the rounded shape is drawn, so that its
  // smoothed edges blend.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(frame, Qt::transparent);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  QPainterPath path;
  path.addRoundedRect(frame, 5.0, 5.0);
  p.fillPath(path, Qt::red);
}

namespace qmviews {

uikit::Color hex(const char* text, double alpha) { return QMColorUtils::colorWithHex(text, alpha); }

// The flip uses the parent's height at the time of the call, so the child has to be placed again
// after the parent is resized. Without a parent the height counts as 0.
void placeFromBottomLeft(QWidget* child, uikit::Rect frame) {
  const QWidget* parent = child->parentWidget();
  uikit::setFrame(child, uikit::rectFromBottomLeft(frame, parent ? parent->height() : 0));
}

}  // namespace qmviews
