// What the window's views share: the design's colours.
#ifndef QMWINDOW_SRC_VIEWS_QMWINDOWVIEWS_INTERNAL_H
#define QMWINDOW_SRC_VIEWS_QMWINDOWVIEWS_INTERNAL_H

#include "qmsdk/qmviewutils.h"
#include "uikit/geometry.h"

namespace qmwindow {

inline uikit::Color hex(const char* text, double alpha = 1.0) {
  return QMColorUtils::colorWithHex(text, alpha);
}

}  // namespace qmwindow

#endif  // QMWINDOW_SRC_VIEWS_QMWINDOWVIEWS_INTERNAL_H
