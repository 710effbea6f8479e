/*
 * Checks and filters typed texts with ICU. A table of regular expressions is compiled once, and
 * each check makes its own matcher on the shared pattern: the validators need the whole text to
 * match, the face check looks for a hit anywhere, and the filter deletes the hits. The emoji test
 * uses no pattern and walks the grapheme clusters instead. When ICU reports an error the answer is
 * NO or an empty text.
 */
#include "shellutil/npverifyutil.h"

#include <unicode/brkiter.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>

#include "foundation/log.h"
#include "foundation/value.h"

namespace shellutil {

namespace {

// The values index both kPatterns and the compiled array, so their order must equal the order of
// the rows; a new pattern goes to the same place in both, before kPatternCount.
enum Pattern {
  kPassword,
  kH323Username,
  kMeetingPhoneNumber,
  kPhoneNumber,
  kE164,
  kQueryE164,
  kH323Number,
  kH323IpAddress,
  kPureNumber,
  kLocalFace,
  kEmojiFilter,
  kPatternCount
};

struct PatternRow {
  const char* text;
  uint32_t flags;
};

// The pattern texts as the regular-expression engine reads them: "\\" is one
// backslash in the text, and the "\u" escapes are read by ICU.
const PatternRow kPatterns[kPatternCount] = {
    {"[a-zA-Z0-9_.]?", 0},
    {"^[0-9*#]*$", 0},
    {"^[0-9*#. ]*$", 0},
    {"^[0-9-,;_*+#]*$", 0},
    {"^[0-9]{13}$", 0},
    {"^[0-9]{1,12}$", 0},
    {"^[0-9*#,]*$", 0},
    {"^[0-9.]*$", 0},
    {"^[0-9]*$", 0},
    {"<\\\\[0-9]{1,2}>", 0},
    {"[^\\u0020-\\u007E\\u00A0-\\u00BE\\u2E80-\\uA4CF\\uF900-\\uFAFF\\uFE30-\\uFE4F\\uFF00-\\uFFEF"
     "\\u0080-\\u009F\\u2000-\\u201f\r\n]",
     UREGEX_CASE_INSENSITIVE},
};

// Compiled once; ICU allows one pattern to serve matchers on many threads.
class Patterns {
 public:
  Patterns() {
    for (int i = 0; i < kPatternCount; ++i) {
      // Fresh for each pattern: ICU functions do nothing when handed a status that already failed,
      // so one bad pattern would stop all later ones from compiling.
      UErrorCode status = U_ZERO_ERROR;
      UParseError where{};
      patterns_[i].reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(kPatterns[i].text),
                                                    kPatterns[i].flags, where, status));
      if (U_FAILURE(status)) {
        foundation::logf(foundation::LogLevel::kError, "NPVerifyUtil: pattern %d does not compile: %s", i,
                         u_errorName(status));
        // A null entry makes matcherFor return no matcher, so only the checks that use this
        // pattern fail.
        patterns_[i].reset();
      }
    }
  }
  const icu::RegexPattern* get(Pattern p) const { return patterns_[p].get(); }

 private:
  std::unique_ptr<icu::RegexPattern> patterns_[kPatternCount];
};

const Patterns& patterns() {
  static const Patterns* p = new Patterns;
  return *p;
}

// The matcher refers to the text without copying it. Callers therefore keep the converted text in
// a local variable declared before the matcher, never in a temporary.
std::unique_ptr<icu::RegexMatcher> matcherFor(Pattern p, const icu::UnicodeString& text) {
  const icu::RegexPattern* pattern = patterns().get(p);
  if (pattern == nullptr) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> m(pattern->matcher(text, status));
  if (U_FAILURE(status)) return nullptr;
  return m;
}

bool wholeMatch(Pattern p, const std::string& text) {
  if (!foundation::isValidUtf8(text)) return false;
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  std::unique_ptr<icu::RegexMatcher> m = matcherFor(p, u);
  if (!m) return false;
  UErrorCode status = U_ZERO_ERROR;
  // matches() must cover the whole input, so the password pattern takes "a" but not "ab" even
  // without anchors, and a line feed after the digits is refused although "$" alone would allow
  // it.
  const bool matched = m->matches(status);
  return U_SUCCESS(status) && matched;
}

bool isEmojiCluster(const icu::UnicodeString& text, int32_t start, int32_t end) {
  const char16_t hs = text.charAt(start);
  const int32_t length = end - start;
  if (hs >= 0xd800 && hs <= 0xdbff) {
    if (length < 2) return false;
    const char16_t ls = text.charAt(start + 1);
    // Joins the surrogate pair to a code point: D83D DE00 gives 0x3d * 0x400 + 0x200 + 0x10000 =
    // 0x1f600, which lies in the range.
    const int32_t uc = ((hs - 0xd800) * 0x400) + (ls - 0xdc00) + 0x10000;
    return uc >= 0x1d000 && uc <= 0x1f9d0;
  }
  // In a longer cluster the second unit alone decides: U+2764 with U+FE0F counts, while "e" with a
  // combining accent does not. The ranges below apply to clusters of one unit.
  if (length > 1) {
    const char16_t ls = text.charAt(start + 1);
    return ls == 0xfe0f || ls == 0x20e3;
  }
  return (hs >= 0x2100 && hs <= 0x27ff) || (hs >= 0x2b05 && hs <= 0x2b07) || (hs >= 0x2934 && hs <= 0x2935) ||
         (hs >= 0x3297 && hs <= 0x3299) || hs == 0xa9 || hs == 0xae || hs == 0x303d || hs == 0x3030 ||
         hs == 0x2b55 || hs == 0x2b1c || hs == 0x2b1b || hs == 0x2b50;
}

}  // namespace

bool NPVerifyUtil::isPasswordString(const std::string& text) { return wholeMatch(kPassword, text); }
bool NPVerifyUtil::isNimboH323UsernameString(const std::string& text) { return wholeMatch(kH323Username, text); }
bool NPVerifyUtil::isMeetingPhoneNumberString(const std::string& text) {
  return wholeMatch(kMeetingPhoneNumber, text);
}
bool NPVerifyUtil::isPhoneNumberString(const std::string& text) { return wholeMatch(kPhoneNumber, text); }
bool NPVerifyUtil::isE164String(const std::string& text) { return wholeMatch(kE164, text); }
// Exactly 13 digits pass isE164String and 1 to 12 pass here, so no text passes both, and the empty
// text passes neither.
bool NPVerifyUtil::isQueryE164String(const std::string& text) { return wholeMatch(kQueryE164, text); }
bool NPVerifyUtil::isNimboH323NumberString(const std::string& text) { return wholeMatch(kH323Number, text); }
bool NPVerifyUtil::isNimboH323IpAddressString(const std::string& text) {
  return wholeMatch(kH323IpAddress, text);
}
bool NPVerifyUtil::isPureNumberString(const std::string& text) { return wholeMatch(kPureNumber, text); }

bool NPVerifyUtil::isLocalFaceString(const std::string& text) {
  // The conversion would turn bad bytes into U+FFFD, and a face code elsewhere in the text would
  // still be found.
  if (!foundation::isValidUtf8(text)) return false;
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  std::unique_ptr<icu::RegexMatcher> m = matcherFor(kLocalFace, u);
  if (!m) return false;
  UErrorCode status = U_ZERO_ERROR;
  // "hi <\12> there" is a hit; "<\123>" is not, since ">" must follow after at most two digits.
  const bool found = m->find(0, status);
  return U_SUCCESS(status) && found;
}

std::string NPVerifyUtil::filterEmoji(const std::string& text) {
  // Bytes that are not UTF-8 become U+FFFD here; that lies outside the kept ranges, so the filter
  // removes them too.
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  std::unique_ptr<icu::RegexMatcher> m = matcherFor(kEmojiFilter, u);
  // On failure the caller gets an empty text, not the unfiltered one.
  if (!m) return std::string();
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString kept = m->replaceAll(icu::UnicodeString(), status);
  if (U_FAILURE(status)) return std::string();
  std::string out;
  kept.toUTF8String(out);
  return out;
}

bool NPVerifyUtil::stringContainsEmoji(const std::string& text) {
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> clusters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !clusters) return false;
  clusters->setText(u);
  bool found = false;
  int32_t start = clusters->first();
  // Neighbouring boundaries enclose one cluster, from start up to but not including end. For an
  // empty text the first next() is already DONE, so the answer is NO.
  for (int32_t end = clusters->next(); end != icu::BreakIterator::DONE; start = end, end = clusters->next()) {
    if (isEmojiCluster(u, start, end)) found = true;
  }
  return found;
}

}  // namespace shellutil
