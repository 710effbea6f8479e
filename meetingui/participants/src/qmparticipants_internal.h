// Drawing pieces the member pane's views share.
#ifndef QMPARTICIPANTS_SRC_QMPARTICIPANTS_INTERNAL_H
#define QMPARTICIPANTS_SRC_QMPARTICIPANTS_INTERNAL_H

#include "qmsdk/qmviewutils.h"
#include "uikit/controls.h"
#include "uikit/geometry.h"

namespace qmparticipants {

constexpr const char* kFont = "PingFangSC-Regular";

// A colour of the design's "#rrggbb" texts.
inline uikit::Color hex(const char* text, double alpha = 1.0) {
  return QMColorUtils::colorWithHex(text, alpha);
}
inline uikit::Color rgb(int r, int g, int b, double alpha = 1.0) {
  return uikit::Color::rgb255(r, g, b, alpha);
}
inline void styleLabel(uikit::Label* label, uikit::Color color, double size) {
  label->setTextColor(color);
  label->setFont(QMFontUtils::fontWithName(kFont, size));
}

}  // namespace qmparticipants

#endif  // QMPARTICIPANTS_SRC_QMPARTICIPANTS_INTERNAL_H
