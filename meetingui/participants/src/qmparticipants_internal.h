// Pieces the member pane's views and the invitation, search, call-room and
// information views share.
#ifndef QMPARTICIPANTS_SRC_QMPARTICIPANTS_INTERNAL_H
#define QMPARTICIPANTS_SRC_QMPARTICIPANTS_INTERNAL_H

#include <QFont>
#include <QRect>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "qmsdk/qmviewutils.h"
#include "uikit/controls.h"
#include "uikit/geometry.h"

class QWidget;
class QMRoundView;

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

constexpr const char* kModule = "QMParticipants";
constexpr const char* kRegularFont = "PingFangSC-Regular";
constexpr const char* kMediumFont = "PingFangSC-Medium";

// Code points of a UTF-8 text (a byte that starts no sequence counts as one).
size_t codePoints(const std::string& text);
// The first count code points.
std::string firstCodePoints(const std::string& text, size_t count);
// The text itself while it has at most limit code points, else its first
// keep ones and "...".
std::string cutAfter(const std::string& text, size_t limit, size_t keep);

inline bool nonEmpty(const std::optional<std::string>& text) { return text && !text->empty(); }

QFont typeface(const char* family, double size);

// Whether the widget shows once its window does (QWidget::isHidden is true
// for every child of a window never shown).
bool shown(const QWidget* widget);
// Takes a row out of its list at once; it is deleted later, as the click
// being handled may be its own.
void retire(QWidget* row);
// Places child by a frame given from its parent's bottom left.
void placeFromBottomLeft(QWidget* child, uikit::Rect frame);
// Gives widget the frame when it has another: Qt marks the parent's opaque
// regions for a new reckoning on every geometry set, the same one too, and
// a row laid out again with each of its member's events pays for it in the
// next repaint.
void setGeometryIfNew(QWidget* widget, const QRect& frame);

// A row's plain-text label in the regular font at size.
uikit::Label* rowLabel(QWidget* parent, const uikit::Color& colour, double size, uikit::Rect frame);
// The blue round badge a room's row shows where a photo would be, with the
// "room" text on it (*tips).
QMRoundView* roomBadge(QWidget* parent, uikit::Label** tips);

}  // namespace qmparticipants

#endif  // QMPARTICIPANTS_SRC_QMPARTICIPANTS_INTERNAL_H
