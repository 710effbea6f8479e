// Tests, filters and display cuts of texts. Texts are UTF-8; lengths count
// code points and every cut falls between two of them, so a character
// outside the Basic Multilingual Plane is never split. Display widths count
// the units the platform's texts hold: 1 for a character below U+0080, 2
// for every other unit, so 2 for most characters and 4 for one outside the
// Basic Multilingual Plane. A sequence that is not UTF-8 counts as one
// character (of width 2) and is kept as it is.
//
// Thread safety: pure functions.
#ifndef QMSDK_QMSTRINGUTILS_H
#define QMSDK_QMSTRINGUTILS_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "qmsdk/qmstringref.h"

class StringUtils {
 public:
  // YES for nothing and for the empty text (a blank is content).
  static bool isEmpty(QMStringRef text);
  static bool isNotEmpty(QMStringRef text) { return !isEmpty(text); }
  // YES when part, not empty, occurs in text.
  static bool stringA(QMStringRef text, QMStringRef part);
  // Without white space and line breaks (Unicode's) at both ends.
  static std::optional<std::string> trim(QMStringRef text);
  // Once white space and line breaks are taken out: a length that is a
  // multiple of 4 and only Base64 characters ("A-Za-z0-9+/") and "=". YES
  // for the empty text, NO for nothing.
  static bool isBase64Data(QMStringRef text);

  // Not empty, and the whole text one of: 一 to 龥 (U+4E00 to U+9FA5);
  // ASCII digits; digits with up to two decimals; ASCII letters; ASCII
  // letters, digits, blanks and ",().-".
  static bool inputShouldChinese(QMStringRef text);
  static bool inputShouldNumber(QMStringRef text);
  static bool inputShouldDecimal(QMStringRef text);
  static bool inputShouldLetter(QMStringRef text);
  static bool inputShouldLetterOrNum(QMStringRef text);
  // YES when any character lies in U+4E00 to U+9FFF.
  static bool isChinese(QMStringRef text);

  // The display width (see above).
  static size_t unicodeLengthOfString(QMStringRef text);
  // The leading characters that fit width, then "...". The walk takes each
  // character that still fits; one that does not is passed over and the
  // walk goes on with the next, and it ends once the width is used up; the
  // result keeps as many leading characters as the walk took. Nothing for
  // nothing.
  static std::optional<std::string> subString(QMStringRef text, int64_t width);
  // subString with width - 3 when the text is wider than width, else the
  // text; the empty text for nothing.
  static std::string stringWithAvailableBitWidth(QMStringRef text, int64_t width);
  // A text longer than the limit cut to the limit's characters and "...",
  // else the text; the empty text for nothing. The limit is count, plus 10
  // for a text inputShouldLetterOrNum accepts.
  static std::string stringWithAvailableWidth(QMStringRef text, int64_t count);
  // The same with the limit count alone.
  static std::string stringWithAvailableWithDefWidth(QMStringRef text, int64_t count);
  // A text at least as long as the limit (17 for a text
  // inputShouldLetterOrNum accepts, else 8) cut to the limit's characters
  // and "..."; nothing for nothing.
  static std::optional<std::string> stringWithAvailableWidth(QMStringRef text);

  // A text of ASCII digits alone without its leading zeros ("007" gives
  // "7"; "" and "000" give "0"), kept as text, so no number of digits
  // overflows; any other text unchanged.
  static std::string normalizedDecimalText(const std::string& text);
};

#endif  // QMSDK_QMSTRINGUTILS_H
