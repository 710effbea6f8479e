// What the window's views share: the design's colours and placing.
#ifndef QMWINDOW_SRC_VIEWS_QMWINDOWVIEWS_INTERNAL_H
#define QMWINDOW_SRC_VIEWS_QMWINDOWVIEWS_INTERNAL_H

#include <QImage>
#include <QWidget>
#include <memory>
#include <string>

#include "qmsdk/qmviewutils.h"
#include "uikit/geometry.h"
#include "uikit/view.h"

// A picture of the library's bundle, the window's own among them.
QImage QMWindowImage(const std::string& name);

namespace qmrtc {
class QMRTCMediaVideoRenderView;
}

namespace qmwindow {

inline uikit::Color hex(const char* text, double alpha = 1.0) {
  return QMColorUtils::colorWithHex(text, alpha);
}

// Places child by a frame given from its parent's bottom left; nothing
// without a parent.
inline void place(QWidget* child, const uikit::Rect& frame) {
  if (child == nullptr || child->parentWidget() == nullptr) return;
  uikit::setFrame(child, uikit::rectFromBottomLeft(frame, child->parentWidget()->height()));
}

// A render view as a child of parent, owned by it; the handle deletes it
// only while it still lives, so a handle kept elsewhere never frees it
// twice.
std::shared_ptr<qmrtc::QMRTCMediaVideoRenderView> makeRenderView(QWidget* parent);

}  // namespace qmwindow

#endif  // QMWINDOW_SRC_VIEWS_QMWINDOWVIEWS_INTERNAL_H
