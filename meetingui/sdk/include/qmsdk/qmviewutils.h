// Small helpers of the meeting views: colours from hex texts, fonts with a
// fallback, colour conversions, the full-screen test, the editing shortcuts
// of text fields and text measuring. Colours are the kit's; fonts, sizes and
// events are Qt's, which the kit leaves as they are.
//
// REQUIRES: a Qt application for fonts and measuring; the main thread for
// everything that touches a widget.
#ifndef QMSDK_QMVIEWUTILS_H
#define QMSDK_QMVIEWUTILS_H

#include <QColor>
#include <QFont>
#include <QObject>
#include <QSizeF>
#include <optional>
#include <string>

#include "uikit/geometry.h"

class QKeyEvent;
class QWidget;

class QMColorUtils {
 public:
  // The text after its first character read as a hexadecimal number n (its
  // leading hex digits; held at 0xFFFFFFFF): red n >> 16 & 0xFF, green
  // n >> 8 & 0xFF, blue n & 0xFF, each ÷ 255, with alpha.
  static uikit::Color colorWithHex(const std::string& hex, double alpha);

  QMColorUtils() = delete;
};

class QMFontUtils {
 public:
  static constexpr const char* kFallbackFamily = "Heiti SC";
  // The named font of size points; without it "Heiti SC", and without that
  // the system's sans-serif face.
  static QFont fontWithName(const std::string& name, double size);

  QMFontUtils() = delete;
};

// The kit's colour as a graphics colour and back; nothing for nothing.
QColor CGColor(const uikit::Color& color);
std::optional<uikit::Color> colorWithCGColor(const std::optional<QColor>& color);

// YES while the window shows full screen.
bool mn_isFullScreen(const QWidget& window);

// Ctrl with X, C, V or A (no other modifier; the keypad's is allowed) sends
// cut, copy, paste or select-all to the focus widget of field's window;
// true when that widget took it. Anything else is left to the field.
bool performKeyEquivalent(QWidget& field, const QKeyEvent& event);

// Gives field the shortcuts above; the filter is owned by field.
class QMEditingShortcuts : public QObject {
 public:
  static void install(QWidget& field);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using QObject::QObject;
};

// The size of text laid out with font in a container of width and unlimited
// height, no padding; a missing font is logged ("font is null") and the
// text laid out in the default one.
QSizeF sizeWithWidth(const std::string& text, double width, const std::optional<QFont>& font);
// The bounding size of text wrapped at any character within maxSize.
QSizeF sizeWithFont(const std::string& text, const QFont& font, QSizeF maxSize);
// The width of text drawn on one line.
double widthOfStringWithFont(const std::string& text, const QFont& font);

#endif  // QMSDK_QMVIEWUTILS_H
