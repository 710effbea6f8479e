// The shell's colours and the three kinds of button its windows use.
#ifndef SHELLUI_UISTYLE_H
#define SHELLUI_UISTYLE_H

#include <string>

#include "uikit/controls.h"
#include "uikit/geometry.h"

namespace shellstyle {

inline const uikit::Color kBlue = uikit::Color::rgb(0, 140 / 255.0, 205 / 255.0);
inline const uikit::Color kText = uikit::Color::rgb255(34, 34, 34);
inline const uikit::Color kSubtleText = uikit::Color::rgb255(120, 120, 120);
inline const uikit::Color kError = uikit::Color::rgb255(220, 60, 50);
inline const uikit::Color kWarning = uikit::Color::rgb255(230, 120, 20);

// Filled blue with white text.
uikit::PushButton* PrimaryButton(const std::string& title, QWidget* parent);
// White with a blue border and text.
uikit::PushButton* SecondaryButton(const std::string& title, QWidget* parent);
// Text only, blue, underlined.
uikit::PushButton* LinkButton(const std::string& title, QWidget* parent, bool underline = false);

// The length of a UTF-8 text in UTF-16 units, as the windows count characters.
size_t Utf16Length(const std::string& utf8);

}  // namespace shellstyle

#endif  // SHELLUI_UISTYLE_H
