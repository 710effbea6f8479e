#include "qmparticipants_internal.h"

#include <QLayout>
#include <QWidget>

#include "qmparticipants/qmparticipantstexts.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmview.h"
#include "uikit/controls.h"

namespace qmparticipants {

namespace {

// Length of the sequence a lead byte starts; 1 for a byte that starts none.
size_t sequenceLength(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  return 1;
}

// Where the code point after the one at i begins.
size_t next(const std::string& text, size_t i) {
  size_t n = sequenceLength(static_cast<unsigned char>(text[i]));
  size_t end = i + 1;
  // Only continuation bytes belong to the sequence; a cut one ends early.
  while (end < text.size() && end < i + n &&
         (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    ++end;
  return end;
}

}  // namespace

size_t codePoints(const std::string& text) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); i = next(text, i)) ++count;
  return count;
}

std::string firstCodePoints(const std::string& text, size_t count) {
  size_t i = 0;
  for (size_t taken = 0; i < text.size() && taken < count; ++taken) i = next(text, i);
  return text.substr(0, i);
}

std::string cutAfter(const std::string& text, size_t limit, size_t keep) {
  if (codePoints(text) <= limit) return text;
  return firstCodePoints(text, keep) + "...";
}

QFont typeface(const char* family, double size) { return QMFontUtils::fontWithName(family, size); }

bool shown(const QWidget* widget) {
  return widget && (widget->parentWidget() ? widget->isVisibleTo(widget->parentWidget())
                                           : !widget->isHidden());
}

void retire(QWidget* row) {
  row->hide();
  if (QWidget* parent = row->parentWidget()) {
    if (parent->layout()) parent->layout()->removeWidget(row);
  }
  row->deleteLater();
}

void placeFromBottomLeft(QWidget* child, uikit::Rect frame) {
  const int parentHeight = child->parentWidget() ? child->parentWidget()->height() : 0;
  child->setGeometry(frame.x, parentHeight - frame.y - frame.height, frame.width, frame.height);
}

void setGeometryIfNew(QWidget* widget, const QRect& frame) {
  if (widget->geometry() != frame) widget->setGeometry(frame);
}

uikit::Label* rowLabel(QWidget* parent, const uikit::Color& colour, double size, uikit::Rect frame) {
  auto* label = new uikit::Label(std::string(), parent);
  label->setTextFormat(Qt::PlainText);
  label->setTextColor(colour);
  label->setFont(typeface(kRegularFont, size));
  label->setFrame(frame);
  return label;
}

QMRoundView* roomBadge(QWidget* parent, uikit::Label** tips) {
  auto* badge = new QMRoundView(parent);
  const uikit::Color blue{0.2706, 0.5961, 0.9176, 1.0};
  badge->setBackgroundColor(blue, blue, 90);
  badge->setFrame(uikit::Rect{16, 12, 32, 32});
  *tips = rowLabel(badge, uikit::Color::white(), 10, uikit::Rect{0, 8, 32, 16});
  (*tips)->setStringValue(QMParticipantsText("ROOM_COUNT_TIPS"));
  (*tips)->setTextAlignment(uikit::TextAlignment::kCenter);
  return badge;
}

}  // namespace qmparticipants
