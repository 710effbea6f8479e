/*
 * Tests, measures and cuts text, mostly by character rather than by byte. charsOf splits a text
 * into characters with byte offsets, code point and width; the tests look at the code points, and
 * the cuts map a character count back to a byte offset, so no character is split.
 * unicodeLengthOfString, subString and stringWithAvailableBitWidth go by display width, while the
 * other cutting methods count characters. Methods with an optional result return nullopt for an
 * absent text, not for an empty one.
 */
#include "qmsdk/qmstringutils.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "qmcodepoints.h"

namespace {

// One character of a text: where it starts and ends, its code point (-1 for
// an ill-formed sequence) and its display width.
struct Char {
  size_t begin;
  size_t end;
  UChar32 cp;
  int width;
};

// An ill-formed sequence (-1) counts 2, like other non-ASCII characters up to U+FFFF. The letter
// a, U+4E2D and U+1F600 make 1 + 2 + 4 = 7.
int widthOf(UChar32 cp) {
  if (cp >= 0 && cp < 0x80) return 1;
  return cp > 0xFFFF ? 4 : 2;
}

std::vector<Char> charsOf(std::string_view s) {
  std::vector<Char> out;
  out.reserve(s.size());
  forEachCodePoint(s, [&](size_t begin, size_t end, UChar32 cp) {
    out.push_back(Char{begin, end, cp, widthOf(cp)});
  });
  return out;
}

// The first count characters of s.
std::string headOf(std::string_view s, const std::vector<Char>& chars, size_t count) {
  if (count >= chars.size()) return std::string(s);
  return std::string(s.substr(0, chars[count].begin));
}

// White space and line breaks as the platform's text classes know them.
bool isSpaceOrLineBreak(UChar32 cp) {
  // Tab to carriage return and U+0085 are control characters to ICU, so the category test below
  // would miss them.
  if ((cp >= 0x09 && cp <= 0x0D) || cp == 0x85) return true;
  if (cp < 0) return false;
  const int8_t type = u_charType(cp);
  return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

// Empty text fails, though no character in it breaks the rule. An ill-formed sequence comes as -1,
// which none of the predicates used here accept.
template <class Pred>
bool wholeTextIs(QMStringRef text, Pred pred) {
  if (StringUtils::isEmpty(text)) return false;
  for (const Char& c : charsOf(text.text())) {
    if (!pred(c.cp)) return false;
  }
  return true;
}

bool isAsciiDigit(UChar32 cp) { return cp >= '0' && cp <= '9'; }
bool isAsciiLetter(UChar32 cp) { return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z'); }

bool isLetterOrNumText(UChar32 cp) {
  return isAsciiLetter(cp) || isAsciiDigit(cp) || cp == ' ' || cp == ',' || cp == '(' ||
         cp == ')' || cp == '.' || cp == '-';
}

bool isBase64Char(char c) {
  return isAsciiLetter(static_cast<unsigned char>(c)) ||
         isAsciiDigit(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=';
}

// The first limit characters and "..." when cut holds for the length.
std::string cutToLimit(std::string_view s, int64_t limit, bool atLimitToo) {
  const std::vector<Char> chars = charsOf(s);
  // Cast unclamped, a negative limit would become a huge size_t and nothing would be cut.
  const size_t keep = static_cast<size_t>(std::max<int64_t>(limit, 0));
  // The dots come on top of the limit: limit 3 turns "abcd" into "abc...". With atLimitToo a text
  // of exactly limit characters gets them too, after its full text.
  const bool cut = atLimitToo ? chars.size() >= keep : chars.size() > keep;
  if (!cut) return std::string(s);
  return headOf(s, chars, keep) + "...";
}

}  // namespace

bool StringUtils::isEmpty(QMStringRef text) { return !text.present() || text.text().empty(); }

bool StringUtils::stringA(QMStringRef text, QMStringRef part) {
  // find would report an empty part at position 0, so it is ruled out first.
  if (!text.present() || isEmpty(part)) return false;
  return text.text().find(part.text()) != std::string_view::npos;
}

std::optional<std::string> StringUtils::trim(QMStringRef text) {
  if (!text.present()) return std::nullopt;
  const std::string_view s = text.text();
  const std::vector<Char> chars = charsOf(s);
  size_t first = 0;
  while (first < chars.size() && isSpaceOrLineBreak(chars[first].cp)) first++;
  size_t last = chars.size();
  while (last > first && isSpaceOrLineBreak(chars[last - 1].cp)) last--;
  if (first == last) return std::string();
  return std::string(s.substr(chars[first].begin, chars[last - 1].end - chars[first].begin));
}

bool StringUtils::isBase64Data(QMStringRef text) {
  if (!text.present()) return false;
  size_t length = 0;
  for (const Char& c : charsOf(text.text())) {
    if (isSpaceOrLineBreak(c.cp)) continue;
    if (c.end - c.begin != 1 || !isBase64Char(text.text()[c.begin])) return false;
    length++;
  }
  // White space does not count, so "TWFu" and "TQ==" on two lines make 8 and pass. A text of white
  // space alone makes 0 and passes too.
  return length % 4 == 0;
}

bool StringUtils::inputShouldChinese(QMStringRef text) {
  return wholeTextIs(text, [](UChar32 cp) { return cp >= 0x4E00 && cp <= 0x9FA5; });
}

bool StringUtils::inputShouldNumber(QMStringRef text) { return wholeTextIs(text, isAsciiDigit); }

bool StringUtils::inputShouldDecimal(QMStringRef text) {
  if (isEmpty(text)) return false;
  const std::string_view s = text.text();
  const size_t dot = s.find('.');
  // Without a dot, find gives npos and substr takes the whole text. "12.34" and "12" pass; ".5",
  // "12." and "1.234" do not.
  const std::string_view whole = s.substr(0, dot);
  const auto allDigits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (whole.empty() || !allDigits(whole)) return false;
  if (dot == std::string_view::npos) return true;
  const std::string_view fraction = s.substr(dot + 1);
  return !fraction.empty() && fraction.size() <= 2 && allDigits(fraction);
}

bool StringUtils::inputShouldLetter(QMStringRef text) { return wholeTextIs(text, isAsciiLetter); }

bool StringUtils::inputShouldLetterOrNum(QMStringRef text) {
  return wholeTextIs(text, isLetterOrNumText);
}

// One character in the range is enough here, and the range ends at U+9FFF; inputShouldChinese
// wants every character and ends at U+9FA5.
bool StringUtils::isChinese(QMStringRef text) {
  if (!text.present()) return false;
  const std::vector<Char> chars = charsOf(text.text());
  return std::any_of(chars.begin(), chars.end(),
                     [](const Char& c) { return c.cp >= 0x4E00 && c.cp <= 0x9FFF; });
}

size_t StringUtils::unicodeLengthOfString(QMStringRef text) {
  size_t width = 0;
  for (const Char& c : charsOf(text.text())) width += static_cast<size_t>(c.width);
  return width;
}

// The dots are added whatever is taken, so stringWithAvailableBitWidth first checks that the text
// is too wide.
std::optional<std::string> StringUtils::subString(QMStringRef text, int64_t width) {
  if (!text.present()) return std::nullopt;
  const std::string_view s = text.text();
  const std::vector<Char> chars = charsOf(s);
  int64_t used = 0;
  size_t taken = 0;
  for (size_t i = 0; i < chars.size() && used < width; i++) {
    if (used + chars[i].width > width) continue;
    used += chars[i].width;
    taken++;
  }
  return headOf(s, chars, taken) + "...";
}

std::string StringUtils::stringWithAvailableBitWidth(QMStringRef text, int64_t width) {
  if (!text.present()) return std::string();
  // The 3 taken off are for the dots: eight ASCII letters at width 6 become three letters and
  // "...". A width under 4 leaves the dots alone, and the clamp keeps the subtraction from
  // overflowing near INT64_MIN.
  if (static_cast<int64_t>(unicodeLengthOfString(text)) > width)
    return *subString(text, width < INT64_MIN + 3 ? INT64_MIN : width - 3);
  return std::string(text.text());
}

std::string StringUtils::stringWithAvailableWidth(QMStringRef text, int64_t count) {
  if (!text.present()) return std::string();
  // Text that passes isLetterOrNumText throughout gets 10 characters more: with count 8, up to 18
  // are kept. The sum stops at INT64_MAX instead of overflowing.
  const int64_t limit = !inputShouldLetterOrNum(text) ? count
                        : count > INT64_MAX - 10      ? INT64_MAX
                                                      : count + 10;
  return cutToLimit(text.text(), limit, false);
}

std::string StringUtils::stringWithAvailableWithDefWidth(QMStringRef text, int64_t count) {
  if (!text.present()) return std::string();
  return cutToLimit(text.text(), count, false);
}

// Here the dots start at the limit itself: 7 characters stay as they are and 8 get dots, or 16 and
// 17 for letter-and-number text.
std::optional<std::string> StringUtils::stringWithAvailableWidth(QMStringRef text) {
  if (!text.present()) return std::nullopt;
  return cutToLimit(text.text(), inputShouldLetterOrNum(text) ? 17 : 8, true);
}

// "007" gives "7" and "000" gives "0", as does an empty text, for which all_of holds. Text with
// any other character, such as "-05", comes back unchanged.
std::string StringUtils::normalizedDecimalText(const std::string& text) {
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return text;
  const size_t first = text.find_first_not_of('0');
  return first == std::string::npos ? std::string("0") : text.substr(first);
}
