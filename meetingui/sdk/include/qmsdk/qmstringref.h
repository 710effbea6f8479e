// A text argument that may be missing: what the library's functions take
// where the design lets a caller pass nothing. It views the caller's text
// (a C string, std::string, std::string_view or std::optional<std::string>),
// so it lives no longer than the call; a null pointer or std::nullopt is
// nothing, which is not the empty text.
#ifndef QMSDK_QMSTRINGREF_H
#define QMSDK_QMSTRINGREF_H

#include <optional>
#include <string>
#include <string_view>

class QMStringRef {
 public:
  QMStringRef(const char* text)
      : present_(text != nullptr), text_(text != nullptr ? text : "") {}  // NOLINT
  QMStringRef(std::string_view text) : present_(true), text_(text) {}     // NOLINT
  QMStringRef(const std::string& text) : present_(true), text_(text) {}   // NOLINT
  QMStringRef(const std::optional<std::string>& text)                     // NOLINT
      : present_(text.has_value()), text_(text ? std::string_view(*text) : std::string_view()) {}
  QMStringRef(std::nullopt_t) : present_(false) {}  // NOLINT

  bool present() const { return present_; }
  // The text; empty when there is none.
  std::string_view text() const { return text_; }
  std::optional<std::string> optional() const {
    return present_ ? std::optional<std::string>(std::string(text_)) : std::nullopt;
  }

 private:
  bool present_;
  std::string_view text_;
};

#endif  // QMSDK_QMSTRINGREF_H
