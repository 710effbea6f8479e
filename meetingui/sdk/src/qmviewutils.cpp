#include "qmsdk/qmviewutils.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QTextLayout>
#include <QWidget>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>

#include "qmsdk/qmsdklogging.h"

namespace {

QString toQString(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Lays text out in lines of width; the used size.
QSizeF layOut(const QString& text, const QFont& font, qreal width, QTextOption::WrapMode wrap,
              qreal maxHeight) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(wrap);
  layout.setTextOption(option);
  const QFontMetricsF metrics(font);
  qreal height = 0;
  qreal used = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    const qreal lineHeight = line.height() + metrics.leading();
    if (height + lineHeight > maxHeight) break;
    line.setPosition(QPointF(0, height));
    height += lineHeight;
    used = std::max(used, line.naturalTextWidth());
  }
  layout.endLayout();
  return QSizeF(std::ceil(used), std::ceil(height));
}

}  // namespace

uikit::Color QMColorUtils::colorWithHex(const std::string& hex, double alpha) {
  // The digits after the first character, up to the first that is none;
  // beyond 32 bits reads as all ones.
  uint64_t n = 0;
  if (hex.size() > 1) {
    const std::from_chars_result r =
        std::from_chars(hex.data() + 1, hex.data() + hex.size(), n, 16);
    if (r.ec == std::errc::result_out_of_range) n = 0xFFFFFFFFu;
    n = std::min<uint64_t>(n, 0xFFFFFFFFu);
  }
  return uikit::Color::rgb(((n >> 16) & 0xFF) / 255.0, ((n >> 8) & 0xFF) / 255.0,
                           (n & 0xFF) / 255.0, alpha);
}

namespace {

// The family a design's font name resolves to, asked of fontconfig once per
// name: every label of every row and tile asks again, and each answer walks
// fontconfig's aliases. The program adds no fonts while it runs.
QString resolvedFamily(const std::string& name) {
  static std::mutex mutex;
  static std::map<std::string, QString>* families = new std::map<std::string, QString>();
  {
    std::lock_guard<std::mutex> g(mutex);
    auto it = families->find(name);
    if (it != families->end()) return it->second;
  }
  QString family = toQString(name);
  if (!QFontDatabase::hasFamily(family)) family = QString::fromLatin1(QMFontUtils::kFallbackFamily);
  if (!QFontDatabase::hasFamily(family))
    family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  std::lock_guard<std::mutex> g(mutex);
  return families->emplace(name, family).first->second;
}

}  // namespace

QFont QMFontUtils::fontWithName(const std::string& name, double size) {
  QFont font(resolvedFamily(name));
  // The library's sizes are in the design's points, one per logical pixel of
  // its fixed frames; a Qt point is 4/3 of that at 96 dpi, and the texts
  // would overrun their frames.
  if (size > 0) font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
  return font;
}

QColor CGColor(const uikit::Color& color) {
  return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                          static_cast<float>(color.blue), static_cast<float>(color.alpha));
}

std::optional<uikit::Color> colorWithCGColor(const std::optional<QColor>& color) {
  if (!color || !color->isValid()) return std::nullopt;
  const QColor rgb = color->toRgb();
  return uikit::Color::rgb(rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF());
}

bool mn_isFullScreen(const QWidget& window) { return window.isFullScreen(); }

bool performKeyEquivalent(QWidget& field, const QKeyEvent& event) {
  const Qt::KeyboardModifiers others =
      event.modifiers() & ~(Qt::ControlModifier | Qt::KeypadModifier);
  if (!(event.modifiers() & Qt::ControlModifier) || others != Qt::NoModifier) return false;
  const char* action = nullptr;
  switch (event.key()) {
    case Qt::Key_X:
      action = "cut";
      break;
    case Qt::Key_C:
      action = "copy";
      break;
    case Qt::Key_V:
      action = "paste";
      break;
    case Qt::Key_A:
      action = "selectAll";
      break;
    default:
      return false;
  }
  QWidget* responder = field.window() != nullptr ? field.window()->focusWidget() : nullptr;
  if (responder == nullptr) responder = &field;
  return QMetaObject::invokeMethod(responder, action);
}

void QMEditingShortcuts::install(QWidget& field) {
  field.installEventFilter(new QMEditingShortcuts(&field));
}

bool QMEditingShortcuts::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
  auto* field = qobject_cast<QWidget*>(watched);
  auto* key = static_cast<QKeyEvent*>(event);
  if (field == nullptr) return false;
  if (event->type() == QEvent::ShortcutOverride) {
    // Claim the key from window shortcuts; the press that follows does the work.
    const Qt::KeyboardModifiers others =
        key->modifiers() & ~(Qt::ControlModifier | Qt::KeypadModifier);
    const bool ours = (key->modifiers() & Qt::ControlModifier) && others == Qt::NoModifier &&
                      (key->key() == Qt::Key_X || key->key() == Qt::Key_C ||
                       key->key() == Qt::Key_V || key->key() == Qt::Key_A);
    if (ours) event->accept();
    return false;
  }
  return performKeyEquivalent(*field, *key);
}

QSizeF sizeWithWidth(const std::string& text, double width, const std::optional<QFont>& font) {
  if (!font) QMLogError("NSString+Size", "font is null");
  return layOut(toQString(text), font.value_or(QFont()), width,
                QTextOption::WrapAtWordBoundaryOrAnywhere, std::numeric_limits<qreal>::max());
}

QSizeF sizeWithFont(const std::string& text, const QFont& font, QSizeF maxSize) {
  const QSizeF used =
      layOut(toQString(text), font, maxSize.width(), QTextOption::WrapAnywhere, maxSize.height());
  return QSizeF(std::min(used.width(), maxSize.width()), used.height());
}

double widthOfStringWithFont(const std::string& text, const QFont& font) {
  return QFontMetricsF(font).horizontalAdvance(toQString(text));
}
