// Conversions between the kit's plain types and Qt's.
#ifndef UIKIT_SRC_QT_CONVERT_H
#define UIKIT_SRC_QT_CONVERT_H

#include <QColor>
#include <QPalette>
#include <QWidget>
#include <QString>
#include <string>

#include "uikit/geometry.h"

namespace uikit {

inline QColor toQColor(const Color& c) {
  return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green),
                          static_cast<float>(c.blue), static_cast<float>(c.alpha));
}

// Sets one colour of a widget's palette.
inline void setPaletteColor(QWidget* widget, QPalette::ColorRole role, const Color& c) {
  QPalette p = widget->palette();
  p.setColor(role, toQColor(c));
  widget->setPalette(p);
}

inline QString toQString(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

inline std::string toUtf8(const QString& s) { return s.toStdString(); }

}  // namespace uikit

#endif  // UIKIT_SRC_QT_CONVERT_H
