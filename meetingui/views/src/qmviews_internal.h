// Drawing pieces the meeting views share.
#ifndef QMVIEWS_SRC_QMVIEWS_INTERNAL_H
#define QMVIEWS_SRC_QMVIEWS_INTERNAL_H

#include <QColor>
#include <QPainterPath>

#include "qmviews/qmview.h"
#include "uikit/controls.h"

namespace qmviews {

constexpr const char* kModule = "QMViews";

// The colour, white for nothing.
QColor fillColor(const QMColor& color);
// The view's bounds rounded by radius.
QPainterPath roundedBounds(const QWidget* view, double radius);
// Fills the bounds rounded by radius with the colour (white for nothing).
void fillRounded(QWidget* view, const QMColor& color, double radius);

// The cards' and strips' font.
constexpr const char* kRegularFont = "PingFangSC-Regular";
// A colour of the design's "#rrggbb" texts.
uikit::Color hex(const char* text, double alpha);
// Places child in its parent by a frame given from the parent's bottom left.
void placeFromBottomLeft(QWidget* child, uikit::Rect frame);

// The pressed button of a radio pair on, the other off.
void setRadioOn(uikit::RadioButton* on, uikit::RadioButton* off);

}  // namespace qmviews

#endif  // QMVIEWS_SRC_QMVIEWS_INTERNAL_H
