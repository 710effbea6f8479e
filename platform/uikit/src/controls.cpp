#include "uikit/controls.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <cmath>
#include <utility>

#include "qt_convert.h"
#include "uikit/main_thread.h"
#include "uikit/view.h"

namespace uikit {

void setFontSize(QWidget* widget, double points, bool bold) {
  UIKIT_REQUIRE_MAIN_THREAD();
  QFont f = widget->font();
  if (points > 0) f.setPointSizeF(points);
  f.setBold(bold);
  widget->setFont(f);
}

Label::Label(const std::string& text, QWidget* parent) : QLabel(parent), Layer(this) {
  UIKIT_REQUIRE_MAIN_THREAD();
  // A desktop window has no safe area; respecting it makes every contents
  // rectangle (each new text, each repaint's look) walk up to the window.
  setAttribute(Qt::WA_ContentsMarginsRespectsSafeArea, false);
  setStringValue(text);
}

void Label::setStringValue(const std::string& text) {
  UIKIT_REQUIRE_MAIN_THREAD();
  text_ = text;
  // Going back to the look before, only where either text lies changes: a
  // label over a video repaints what lies beneath its whole width else.
  const bool known = isVisible() && updatesEnabled() && keepsPicture() && lineSpacing_ <= 0 &&
                     font().underline() == underline_ && !kept_.picture.isNull() &&
                     !previous_.picture.isNull();
  const bool waits = repaintsWithWindow_ && isVisible() && updatesEnabled();
  if (!known && !waits) {
    render();
    return;
  }
  const QString before = QLabel::text();
  const bool fontChanges = font().underline() != underline_;
  // Only the text changes here; its repaint is asked for below.
  setAttribute(Qt::WA_UpdatesDisabled, true);
  render();
  setAttribute(Qt::WA_UpdatesDisabled, false);
  if (QLabel::text() == before && !fontChanges) return;
  // The screen shows the kept picture (the last painted); the new text is
  // either kept picture's, also when it came back before a repaint (two
  // notices within one frame of the video).
  const bool kept = known && (showsLook(previous_.look) || showsLook(kept_.look));
  const QRegion changed = kept ? QRegion(kept_.inked | previous_.inked) : QRegion(rect());
  if (waits)
    updateWithWindow(this, changed);
  else
    update(changed);
}

void Label::setTextColor(Color color) {
  UIKIT_REQUIRE_MAIN_THREAD();
  // The same colour set again: a palette is built and resolved against the
  // parents' for nothing (the mute-all bar's label, on every member's mute).
  const QPalette& now = palette();
  const QColor c = toQColor(color);
  bool same = true;
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    same = same && now.isBrushSet(g, QPalette::WindowText) && now.color(g, QPalette::WindowText) == c;
  if (!same) setPaletteColor(this, QPalette::WindowText, color);
}

void Label::setTextAlignment(TextAlignment alignment) {
  UIKIT_REQUIRE_MAIN_THREAD();
  alignment_ = alignment;
  const Qt::Alignment h = alignment == TextAlignment::kCenter  ? Qt::AlignHCenter
                          : alignment == TextAlignment::kRight ? Qt::AlignRight
                                                               : Qt::AlignLeft;
  setAlignment(h | Qt::AlignVCenter);
  render();
}

void Label::setUnderline(bool underline) {
  UIKIT_REQUIRE_MAIN_THREAD();
  underline_ = underline;
  render();
}

void Label::setLineSpacing(double pixels) {
  UIKIT_REQUIRE_MAIN_THREAD();
  lineSpacing_ = pixels < 0 ? 0 : pixels;
  render();
}

// Plain text unless the lines need spacing, which only rich text can carry.
void Label::render() {
  if (font().underline() != underline_) {
    QFont f = font();
    f.setUnderline(underline_);
    setFont(f);
  }
  if (lineSpacing_ <= 0) {
    setTextFormat(Qt::PlainText);
    setText(toQString(text_));
    return;
  }
  const char* align = alignment_ == TextAlignment::kCenter  ? "center"
                      : alignment_ == TextAlignment::kRight ? "right"
                                                            : "left";
  QString body = toQString(text_).toHtmlEscaped();
  body.replace('\n', "<br/>");
  setTextFormat(Qt::RichText);
  setText(QString("<p style=\"-qt-line-height-type:line-distance; line-height:%1px; "
                  "margin:0; text-align:%2;%3\">%4</p>")
              .arg(lineSpacing_)
              .arg(align)
              .arg(underline_ ? " text-decoration:underline;" : "")
              .arg(body));
}

namespace {

// The bounds of a picture's pixels that are not clear, in its logical
// coordinates, rounded outwards.
QRect inkedRect(const QImage& picture) {
  int left = picture.width(), right = -1, top = picture.height(), bottom = -1;
  for (int y = 0; y < picture.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int x = 0; x < picture.width(); ++x) {
      if (qAlpha(line[x]) == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return QRect();
  const qreal dpr = picture.devicePixelRatio();
  const int x0 = static_cast<int>(std::floor(left / dpr));
  const int y0 = static_cast<int>(std::floor(top / dpr));
  const int x1 = static_cast<int>(std::ceil((right + 1) / dpr));
  const int y1 = static_cast<int>(std::ceil((bottom + 1) / dpr));
  return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
}

}  // namespace

namespace {

bool same(const LayerStyle& a, const LayerStyle& b) {
  return a.background == b.background && a.cornerRadius == b.cornerRadius &&
         a.borderWidth == b.borderWidth && a.borderColor == b.borderColor;
}

template <class T>
bool same(const T& a, const T& b) {
  return a == b;
}

}  // namespace

// The one list of a look's fields and how a label reads each, which
// look(), Look's == and showsLook() all go through, the cheap reads first:
// a text set asks showsLook() for every notice. visit(field, read) returns
// false to stop; so does this.
template <class Visit>
bool Label::lookFields(Visit&& visit) {
  return visit(&Look::text, [](const Label& l) { return l.text(); }) &&
         visit(&Look::size, [](const Label& l) { return l.size(); }) &&
         visit(&Look::alignment, [](const Label& l) { return static_cast<int>(l.alignment()); }) &&
         visit(&Look::wraps, [](const Label& l) { return l.wordWrap(); }) &&
         visit(&Look::enabled, [](const Label& l) { return l.isEnabled(); }) &&
         visit(&Look::margin, [](const Label& l) { return l.margin(); }) &&
         visit(&Look::indent, [](const Label& l) { return l.indent(); }) &&
         visit(&Look::contents, [](const Label& l) { return l.contentsMargins(); }) &&
         visit(&Look::direction, [](const Label& l) { return l.layoutDirection(); }) &&
         visit(&Look::role, [](const Label& l) { return l.foregroundRole(); }) &&
         visit(&Look::layer, [](const Label& l) -> decltype(auto) { return l.layerStyle(); }) &&
         visit(&Look::font, [](const Label& l) -> decltype(auto) { return l.font(); }) &&
         visit(&Look::palette, [](const Label& l) -> decltype(auto) { return l.palette(); }) &&
         visit(&Look::active, [](const Label& l) { return l.isActiveWindow(); }) &&
         visit(&Look::dpr, [](const Label& l) { return l.devicePixelRatioF(); });
}

bool Label::Look::operator==(const Look& o) const {
  return lookFields([&](auto field, auto) { return same(this->*field, o.*field); });
}

// look() == o without making a look first (its font, palette and screen
// reads).
bool Label::showsLook(const Look& o) const {
  return lookFields([&](auto field, auto read) { return same(read(*this), o.*field); });
}

// Plain text drawn the common way only: pictures, buddies (mnemonics),
// selectable text, frames and style sheets depend on more than the look.
bool Label::keepsPicture() const {
  // A text clears a picture or a movie and either clears the text, so a
  // label with a text has neither (reading the picture copies it; this runs
  // on every repaint of a label over the video).
  const bool textOnly = !text().isEmpty() || (pixmap().isNull() && movie() == nullptr);
  return textFormat() == Qt::PlainText && textOnly && buddy() == nullptr &&
         frameWidth() == 0 && indent() <= 0 && !testAttribute(Qt::WA_StyleSheet) &&
         (textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)) == 0;
}

Label::Look Label::look() const {
  Look l;
  lookFields([&](auto field, auto read) {
    l.*field = read(*this);
    return true;
  });
  return l;
}

void Label::paintEvent(QPaintEvent* event) {
  if (!keepsPicture() || width() <= 0 || height() <= 0) {
    paintText(event);
    return;
  }
  // Most repaints (a label over the video, with every frame) show the kept
  // look: it is made anew only when it changed.
  if (kept_.picture.isNull() || !showsLook(kept_.look)) {
    Look now = look();
    if (!previous_.picture.isNull() && now == previous_.look) {
      std::swap(kept_, previous_);
    } else {
      Kept fresh;
      fresh.picture = QImage((QSizeF(size()) * now.dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
      fresh.picture.setDevicePixelRatio(now.dpr);
      fresh.picture.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
      fresh.picture.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
      fresh.picture.fill(Qt::transparent);
      fresh.elided = isElided();
      {
        QPainter painter(&fresh.picture);
        painter.setFont(font());
        painter.setLayoutDirection(layoutDirection());
        paintLayer(painter);
        drawPlainText(painter, fresh.elided);
      }
      fresh.inked = inkedRect(fresh.picture);
      fresh.look = std::move(now);
      ++textLayouts_;
      previous_ = std::move(kept_);
      kept_ = std::move(fresh);
    }
  }
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), kept_.picture);
  syncElidedToolTip(kept_.elided);
}

// As the label itself draws plain text, or cut with an ellipsis.
void Label::drawPlainText(QPainter& painter, bool elided) const {
  if (elided) {
    const QRect area = contentsRect();
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(area, static_cast<int>(alignment() | Qt::TextSingleLine),
                     fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    return;
  }
  QStyleOption option;
  option.initFrom(this);
  const int m = margin();
  const QRect area = contentsRect().adjusted(m, m, -m, -m);
  int flags = static_cast<int>(alignment()) | Qt::TextExpandTabs | (wordWrap() ? Qt::TextWordWrap : 0);
  flags |= text().isRightToLeft() ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
  style()->drawItemText(&painter, area, flags, option.palette, isEnabled(), text(), foregroundRole());
}

void Label::syncElidedToolTip(bool elided) {
  if (elided) {
    if (toolTip().isEmpty() || toolTip() == elidedToolTip_) {
      elidedToolTip_ = text();
      setToolTip(elidedToolTip_);
    }
    return;
  }
  if (!elidedToolTip_.isEmpty() && toolTip() == elidedToolTip_) setToolTip(QString());
  elidedToolTip_.clear();
}

void Label::paintText(QPaintEvent* event) {
  {
    QPainter painter(this);
    paintLayer(painter);
  }
  // A one-line text longer than the label ends in an ellipsis, the whole
  // text in the tool tip, rather than being cut.
  const bool elided = isElided();
  syncElidedToolTip(elided);
  if (elided) {
    const QRect area = contentsRect();
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(area, static_cast<int>(alignment() | Qt::TextSingleLine),
                     fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    return;
  }
  QLabel::paintEvent(event);
}

bool Label::isElided() const {
  const bool oneLine = textFormat() == Qt::PlainText && !wordWrap() && !text().contains('\n');
  return oneLine && fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

template <class QtButton>
Button<QtButton>::Button(const std::string& title, QWidget* parent) : QtButton(parent) {
  UIKIT_REQUIRE_MAIN_THREAD();
  QtButton::setText(toQString(title));
  QObject::connect(this, &QAbstractButton::clicked, this, [this] {
    syncState();
    if (action_) action_();
  });
}

template <class QtButton>
void Button<QtButton>::setTitle(const std::string& title) {
  UIKIT_REQUIRE_MAIN_THREAD();
  QtButton::setText(toQString(title));
}

template <class QtButton>
void Button<QtButton>::setState(ControlState state) {
  UIKIT_REQUIRE_MAIN_THREAD();
  state_ = state;
}

template class Button<QPushButton>;
template class Button<QCheckBox>;
template class Button<QRadioButton>;

// Never Qt's auto-default: in a dialog Qt would make the first button in the
// focus chain (a field's clear button) take Return. Return presses only the
// default button a view names; a focused button takes Space.
PushButton::PushButton(const std::string& title, QWidget* parent) : Button(title, parent) {
  setAutoDefault(false);
}

void PushButton::setToggles(bool toggles) {
  UIKIT_REQUIRE_MAIN_THREAD();
  setCheckable(toggles);
  if (!toggles) state_ = ControlState::kOff;
}

namespace {

QString Css(const Color& c) {
  return QString("rgba(%1,%2,%3,%4)")
      .arg(static_cast<int>(c.red * 255 + 0.5))
      .arg(static_cast<int>(c.green * 255 + 0.5))
      .arg(static_cast<int>(c.blue * 255 + 0.5))
      .arg(c.alpha);
}

Color Scaled(const Color& c, double factor, double alpha) {
  return Color{c.red * factor, c.green * factor, c.blue * factor, c.alpha * alpha};
}

}  // namespace

void PushButton::setButtonStyle(const ButtonStyle& style) {
  UIKIT_REQUIRE_MAIN_THREAD();
  style_ = style;
  styled_ = true;
  auto rule = [&](const char* state, const Color& bg, const Color& fg, const Color& border) {
    QString r = QString("QPushButton%1 { background-color: %2; color: %3; border-radius: %4px; ")
                    .arg(state, Css(bg), Css(fg))
                    .arg(style.cornerRadius);
    if (style.borderWidth > 0)
      r += QString("border: %1px solid %2; ").arg(style.borderWidth).arg(Css(border));
    else
      r += "border: none; ";
    if (style.underline) r += "text-decoration: underline; ";
    if (style.fontSize > 0) r += QString("font-size: %1pt; ").arg(style.fontSize);
    if (style.bold) r += "font-weight: bold; ";
    return r + "padding: 0px 6px; }\n";
  };
  setStyleSheet(rule("", style.background, style.title, style.borderColor) +
                rule(":pressed", Scaled(style.background, 0.85, 1), style.title, style.borderColor) +
                rule(":disabled", Scaled(style.background, 1, 0.5), Scaled(style.title, 1, 0.5),
                     Scaled(style.borderColor, 1, 0.5)));
  setCursor(Qt::PointingHandCursor);
}

void PushButton::syncState() {
  if (isCheckable()) state_ = isChecked() ? ControlState::kOn : ControlState::kOff;
}

void PushButton::setState(ControlState state) {
  UIKIT_REQUIRE_MAIN_THREAD();
  if (!isCheckable()) return;
  state_ = state == ControlState::kOn ? ControlState::kOn : ControlState::kOff;
  setChecked(state_ == ControlState::kOn);
}

CheckBox::CheckBox(const std::string& title, QWidget* parent) : Button(title, parent) {
  setTristate(true);
}

void CheckBox::setState(ControlState state) {
  UIKIT_REQUIRE_MAIN_THREAD();
  state_ = state;
  setCheckState(state == ControlState::kOn      ? Qt::Checked
                : state == ControlState::kMixed ? Qt::PartiallyChecked
                                                : Qt::Unchecked);
}

// A click turns a box on from off or mixed, and off from on; mixed comes only
// from code.
void CheckBox::nextCheckState() {
  setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void CheckBox::syncState() {
  state_ = checkState() == Qt::Checked          ? ControlState::kOn
           : checkState() == Qt::PartiallyChecked ? ControlState::kMixed
                                                  : ControlState::kOff;
}

RadioButton::RadioButton(const std::string& title, QWidget* parent) : Button(title, parent) {
  // A neighbour in the group turned on turns this one off.
  QObject::connect(this, &QAbstractButton::toggled, this, [this](bool on) {
    if (!on && state_ == ControlState::kOn) state_ = ControlState::kOff;
  });
}

void RadioButton::syncState() { state_ = isChecked() ? ControlState::kOn : ControlState::kOff; }

void RadioButton::setState(ControlState state) {
  UIKIT_REQUIRE_MAIN_THREAD();
  state_ = state;
  // Turning one off must not leave it on through its group.
  const bool exclusive = autoExclusive();
  setAutoExclusive(false);
  setChecked(state == ControlState::kOn);
  setAutoExclusive(exclusive);
}

}  // namespace uikit
