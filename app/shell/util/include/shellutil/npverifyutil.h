// Validators and filters of typed texts.
//
// Texts are UTF-8. The whole-text validators answer YES only when the entire
// text matches their pattern (ICU regular expressions); a text that is not
// valid UTF-8 matches none of them. "Characters" are UTF-16 units, as the
// text fields count them.
//
// Thread safety: no state of their own (the compiled patterns are built once
// and shared read-only); callable from any thread.
#ifndef SHELLUTIL_NPVERIFYUTIL_H
#define SHELLUTIL_NPVERIFYUTIL_H

#include <string>

namespace shellutil {

class NPVerifyUtil {
 public:
  // "[a-zA-Z0-9_.]?": empty, or one ASCII letter, digit, "_" or ".".
  static bool isPasswordString(const std::string& text);
  // "^[0-9*#]*$"
  static bool isNimboH323UsernameString(const std::string& text);
  // "^[0-9*#. ]*$"
  static bool isMeetingPhoneNumberString(const std::string& text);
  // "^[0-9-,;_*+#]*$"
  static bool isPhoneNumberString(const std::string& text);
  // "^[0-9]{13}$"
  static bool isE164String(const std::string& text);
  // "^[0-9]{1,12}$"
  static bool isQueryE164String(const std::string& text);
  // "^[0-9*#,]*$"
  static bool isNimboH323NumberString(const std::string& text);
  // "^[0-9.]*$" (no check of the IPv4 form)
  static bool isNimboH323IpAddressString(const std::string& text);
  // "^[0-9]*$"
  static bool isPureNumberString(const std::string& text);

  // YES when the text holds "<", a backslash, one or two digits and ">"
  // anywhere.
  static bool isLocalFaceString(const std::string& text);

  // The text with every character outside U+0020-007E, U+0080-00BE,
  // U+2000-201F, U+2E80-A4CF, U+F900-FAFF, U+FE30-FE4F, U+FF00-FFEF, CR and
  // LF removed (emoji, other symbols, most accented letters, tabs). The
  // pattern ignores case, so case partners of kept letters stay as well
  // (U+212A KELVIN SIGN for "k").
  static std::string filterEmoji(const std::string& text);

  // YES when any grapheme cluster of the text starts as an emoji: a code
  // point U+1D000-1F9D0; a second unit U+FE0F or U+20E3; or a single unit in
  // U+2100-27FF, U+2B05-2B07, U+2934-2935, U+3297-3299 or one of U+00A9,
  // U+00AE, U+2B1B, U+2B1C, U+2B50, U+2B55, U+303D, U+3030.
  static bool stringContainsEmoji(const std::string& text);
};

}  // namespace shellutil

#endif  // SHELLUTIL_NPVERIFYUTIL_H
