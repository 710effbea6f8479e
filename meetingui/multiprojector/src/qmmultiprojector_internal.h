// Drawing pieces the projection's widgets share.
#ifndef QMMULTIPROJECTOR_SRC_QMMULTIPROJECTOR_INTERNAL_H
#define QMMULTIPROJECTOR_SRC_QMMULTIPROJECTOR_INTERNAL_H

#include <QWidget>
#include <string>

#include "qmsdk/qmbundletext.h"
#include "qmsdk/qmparticipant.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmviewtexts.h"
#include "uikit/controls.h"
#include "uikit/geometry.h"

namespace qmmultiprojector {

constexpr const char* kRegularFont = "PingFangSC-Regular";
constexpr const char* kMediumFont = "PingFangSC-Medium";

inline uikit::Color hex(const char* text, double alpha = 1.0) {
  return QMColorUtils::colorWithHex(text, alpha);
}
inline std::string text(const char* key) { return QMBundleText(key); }
inline bool english() { return QMParticipant::isEnglishInterface(); }

// Places child by a frame given from its parent's bottom left.
inline void place(QWidget* child, uikit::Rect frame) {
  const int parentHeight = child->parentWidget() ? child->parentWidget()->height() : 0;
  child->setGeometry(frame.x, parentHeight - frame.y - frame.height, frame.width, frame.height);
}

// A label that is plain text: no bezel, no background, not editable.
inline uikit::Label* label(QWidget* parent, const std::string& value, const char* font, double size,
                           uikit::Color colour) {
  auto* l = new uikit::Label(value, parent);
  l->setTextFormat(Qt::PlainText);
  l->setTextColor(colour);
  l->setFont(QMFontUtils::fontWithName(font, size));
  return l;
}

inline void setShown(QWidget* widget, bool shown) {
  if (widget) widget->setVisible(shown);
}

}  // namespace qmmultiprojector

#endif  // QMMULTIPROJECTOR_SRC_QMMULTIPROJECTOR_INTERNAL_H
