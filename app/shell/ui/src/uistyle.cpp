#include "shellui/uistyle.h"

namespace shellstyle {

uikit::PushButton* PrimaryButton(const std::string& title, QWidget* parent) {
  auto* b = new uikit::PushButton(title, parent);
  uikit::ButtonStyle s;
  s.background = kBlue;
  s.title = uikit::Color::white();
  s.cornerRadius = 4;
  s.fontSize = 12;
  b->setButtonStyle(s);
  return b;
}

uikit::PushButton* SecondaryButton(const std::string& title, QWidget* parent) {
  auto* b = new uikit::PushButton(title, parent);
  uikit::ButtonStyle s;
  s.background = uikit::Color::white();
  s.title = kBlue;
  s.cornerRadius = 4;
  s.borderWidth = 1;
  s.borderColor = kBlue;
  s.fontSize = 12;
  b->setButtonStyle(s);
  return b;
}

uikit::PushButton* LinkButton(const std::string& title, QWidget* parent, bool underline) {
  auto* b = new uikit::PushButton(title, parent);
  uikit::ButtonStyle s;
  s.title = kBlue;
  s.underline = underline;
  b->setButtonStyle(s);
  return b;
}

size_t Utf16Length(const std::string& utf8) {
  size_t n = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) == 0x80) continue;
    n += c >= 0xF0 ? 2 : 1;
  }
  return n;
}

}  // namespace shellstyle
