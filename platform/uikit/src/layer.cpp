/*
 * Holds the background, corner radius and border of a widget and paints them. The setters store a
 * value and ask the widget for a repaint; its paint code then calls paintLayer() with its own
 * painter.
 */
#include "uikit/layer.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include "qt_convert.h"
#include "uikit/main_thread.h"

namespace uikit {

void Layer::setBackgroundColor(Color color) {
  UIKIT_REQUIRE_MAIN_THREAD();
  style_.background = color;
  self_->update();
}

void Layer::setCornerRadius(double radius) {
  UIKIT_REQUIRE_MAIN_THREAD();
  // A negative radius, like a negative border width, is stored as 0.
  style_.cornerRadius = radius < 0 ? 0 : radius;
  self_->update();
}

void Layer::setBorder(double width, Color color) {
  UIKIT_REQUIRE_MAIN_THREAD();
  style_.borderWidth = width < 0 ? 0 : width;
  style_.borderColor = color;
  self_->update();
}

void Layer::paintLayer(QPainter& painter) const {
  if (!paintsLayer()) return;
  // The caller goes on drawing with this painter, so pen and hints are put back at the end.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // A pen is centred on its path: a border of 2 needs an inset of 1 to stay inside the widget.
  const double inset = style_.borderWidth / 2;
  const QRectF box = QRectF(self_->rect()).adjusted(inset, inset, -inset, -inset);
  QPainterPath path;
  path.addRoundedRect(box, style_.cornerRadius, style_.cornerRadius);
  if (!style_.background.isClear()) painter.fillPath(path, toQColor(style_.background));
  if (style_.borderWidth > 0) {
    painter.setPen(QPen(toQColor(style_.borderColor), style_.borderWidth));
    painter.drawPath(path);
  }
  painter.restore();
}

}  // namespace uikit
