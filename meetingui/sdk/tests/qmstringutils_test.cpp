// The text tests, filters and cuts against tables of texts, with nothing
// and the empty text apart, and characters outside the Basic Multilingual
// Plane never split.
#include "qmsdk/qmstringutils.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The absent text, as opposed to the empty one. Several functions answer differently for the two.
const std::optional<std::string> kNothing;
// U+1F600, four bytes of UTF-8, two units of the platform's texts.
const std::string kFace = "\xF0\x9F\x98\x80";

TEST(StringUtilsTests, EmptinessSubstringsTrimAndBase64) {
  EXPECT_TRUE(StringUtils::isEmpty(kNothing));
  EXPECT_TRUE(StringUtils::isEmpty(""));
  EXPECT_TRUE(StringUtils::isEmpty(nullptr));
  // Emptiness does not trim: a single space counts as content.
  EXPECT_FALSE(StringUtils::isEmpty(" "));
  EXPECT_TRUE(StringUtils::isNotEmpty(std::string("x")));

  EXPECT_TRUE(StringUtils::stringA("meeting room", "room"));
  // An empty search text is never found, unlike with std::string::find, which finds it at position
  // 0.
  EXPECT_FALSE(StringUtils::stringA("meeting room", ""));
  EXPECT_FALSE(StringUtils::stringA(kNothing, "room"));
  EXPECT_FALSE(StringUtils::stringA("room", kNothing));

  // A text of spaces alone becomes empty, while nothing stays nothing.
  const struct {
    std::optional<std::string> in;
    std::optional<std::string> out;
  } kTrims[] = {
      {" \t a b \r\n", "a b"},
      {"\u3000\u00a0全角\u2028", "全角"},  // ideographic and no-break spaces, a line separator
      {"  ", ""},
      {"", ""},
      {kNothing, kNothing},
  };
  for (const auto& r : kTrims)
    EXPECT_EQ(r.out, StringUtils::trim(r.in)) << r.in.value_or("(nothing)");

  // Whole groups of four are needed once line breaks are left out: "aGVsbG8=" has eight
  // characters, "aGVsbG8" seven. The "-" of the URL variant is refused. The empty text passes,
  // nothing does not.
  const struct {
    std::optional<std::string> text;
    bool base64;
  } kBase64[] = {
      {"aGVsbG8=", true},  {"aGVs\r\nbG8=", true}, {"", true},        {"aGVsbG8", false},
      {"aGVs-G8=", false}, {"aGVsbG8é", false},    {kNothing, false},
  };
  for (const auto& r : kBase64)
    EXPECT_EQ(r.base64, StringUtils::isBase64Data(r.text)) << r.text.value_or("(nothing)");
}

TEST(StringUtilsTests, InputFiltersAndChinese) {
  // The first five flags ask about the whole text, the last about any character in it, so "ab中"
  // sets only the last. The strict Chinese range ends at U+9FA5, the looser one still takes
  // U+9FFF. A decimal needs digits before the point and one or two after it. The letter-or-number
  // filter also lets through spaces, commas, points, hyphens and parentheses, but no underscore.
  const struct {
    std::optional<std::string> text;
    bool chinese, number, decimal, letter, letterOrNum, anyChinese;
  } kRows[] = {
      {"中文", true, false, false, false, false, true},
      {"一", true, false, false, false, false, true},  // U+4E00, the first of the range
      {"\u9FA5", true, false, false, false, false, true},
      {"\u9FFF", false, false, false, false, false, true},
      {"\u4DFF", false, false, false, false, false, false},
      {"123", false, true, true, false, true, false},
      {"12.5", false, false, true, false, true, false},
      {"12.55", false, false, true, false, true, false},
      {"12.555", false, false, false, false, true, false},
      {".5", false, false, false, false, true, false},
      {"12.", false, false, false, false, true, false},
      {"Abc", false, false, false, true, true, false},
      {"Li, Wei (A-1).", false, false, false, false, true, false},
      {"a_b", false, false, false, false, false, false},
      {"ab中", false, false, false, false, false, true},
      {"", false, false, false, false, false, false},
      {kNothing, false, false, false, false, false, false},
  };
  for (const auto& r : kRows) {
    // Six checks share each row, so a failure has to name the text it came from.
    SCOPED_TRACE(r.text.value_or("(nothing)"));
    EXPECT_EQ(r.chinese, StringUtils::inputShouldChinese(r.text));
    EXPECT_EQ(r.number, StringUtils::inputShouldNumber(r.text));
    EXPECT_EQ(r.decimal, StringUtils::inputShouldDecimal(r.text));
    EXPECT_EQ(r.letter, StringUtils::inputShouldLetter(r.text));
    EXPECT_EQ(r.letterOrNum, StringUtils::inputShouldLetterOrNum(r.text));
    EXPECT_EQ(r.anyChinese, StringUtils::isChinese(r.text));
  }
}

TEST(StringUtilsTests, WidthsAndWidthCuts) {
  EXPECT_EQ(0u, StringUtils::unicodeLengthOfString(kNothing));
  // Letters count one and Chinese characters two: 1+1+2+2+1 = 7. The face counts two for each of
  // its two units, so with the "a" it makes 5.
  EXPECT_EQ(7u, StringUtils::unicodeLengthOfString("ab中文c"));
  EXPECT_EQ(5u, StringUtils::unicodeLengthOfString("a" + kFace));

  // The cut counts how many characters fit, passing over those that do not, and then keeps that
  // many from the front. For "中文a" and 3: 中 makes 2, 文 would make 4 and is passed over, a makes 3,
  // so two characters are kept. The dots are not part of the width, and a width of zero or less
  // leaves them alone.
  const struct {
    std::string text;
    int64_t width;
    std::string out;
  } kCuts[] = {
      {"abcdef", 3, "abc..."},
      {"中文字", 4, "中文..."},
      {"中文字", 3, "中..."},  // one unit left: 文 does not fit
      {"中a文", 3, "中a..."},
      {"中文a", 3, "中文..."},  // 文 is passed over, a counted: two characters kept
      {"a" + kFace + "b", 3, "a" + kFace + "..."},  // the face does not fit, b does
      {"a" + kFace + "b", 5, "a" + kFace + "..."},
      {kFace, 2, "..."},
      {"abc", 0, "..."},
      {"abc", -4, "..."},
  };
  for (const auto& r : kCuts)
    EXPECT_EQ(std::optional<std::string>(r.out), StringUtils::subString(r.text, r.width)) << r.text;
  EXPECT_EQ(kNothing, StringUtils::subString(kNothing, 3));

  // 1+1+2+2 = 6 fits exactly and comes back whole. One letter more makes 7, and the cut then keeps
  // "ab中", four units.
  EXPECT_EQ("ab中文", StringUtils::stringWithAvailableBitWidth("ab中文", 6));
  EXPECT_EQ("ab中...", StringUtils::stringWithAvailableBitWidth("ab中文c", 6));
  EXPECT_EQ("", StringUtils::stringWithAvailableBitWidth(kNothing, 6));
}

TEST(StringUtilsTests, LengthCuts) {
  const std::string twelve = "abcdefghijkl";
  EXPECT_EQ(twelve, StringUtils::stringWithAvailableWidth(twelve, 2));  // letters: limit 12
  EXPECT_EQ(twelve + "...", StringUtils::stringWithAvailableWidth(twelve + "m", 2));
  // With Chinese characters the limit is the argument itself, not the 12 that the same argument
  // allows for letters.
  EXPECT_EQ("王小...", StringUtils::stringWithAvailableWidth("王小明", 2));
  EXPECT_EQ("王小明", StringUtils::stringWithAvailableWidth("王小明", 3));
  // This variant takes the argument as the number of characters for letters too. A negative one
  // keeps none.
  EXPECT_EQ("ab...", StringUtils::stringWithAvailableWithDefWidth(twelve, 2));
  EXPECT_EQ("...", StringUtils::stringWithAvailableWithDefWidth(twelve, -1));
  // A face counts as one character, so two whole faces stay although they are four units.
  EXPECT_EQ(kFace + kFace + "...",
            StringUtils::stringWithAvailableWithDefWidth(kFace + kFace + kFace, 2));
  EXPECT_EQ("", StringUtils::stringWithAvailableWidth(kNothing, 2));
  EXPECT_EQ("", StringUtils::stringWithAvailableWithDefWidth(kNothing, 2));

  // The one-argument cut also cuts a text exactly as long as its limit.
  EXPECT_EQ(std::optional<std::string>("王小明中文字母表..."),
            StringUtils::stringWithAvailableWidth("王小明中文字母表"));
  // Seven characters stay whole; the eighth, in the text before, brings the dots although no
  // character is lost.
  EXPECT_EQ(std::optional<std::string>("王小明中文字母"),
            StringUtils::stringWithAvailableWidth("王小明中文字母"));
  EXPECT_EQ(std::optional<std::string>("abcdefghijklmnopq..."),
            StringUtils::stringWithAvailableWidth("abcdefghijklmnopq"));
  EXPECT_EQ(std::optional<std::string>("abcdefgh"),
            StringUtils::stringWithAvailableWidth("abcdefgh"));
  // One Chinese character is enough to bring a text under the limit of eight; "abcdefgh", as long
  // but all letters, stays whole.
  EXPECT_EQ(std::optional<std::string>("中abcdefg..."),
            StringUtils::stringWithAvailableWidth("中abcdefg"));
  // Nothing stays nothing here, whereas the two-argument cuts turn it into the empty text.
  EXPECT_EQ(kNothing, StringUtils::stringWithAvailableWidth(kNothing));
}

TEST(StringUtilsTests, DecimalTextsLoseLeadingZerosAsText) {
  // Works on the text and never on a number, so the twenty digits, past the signed 64-bit maximum,
  // come through intact. Zeros alone and the empty text give "0". A text with anything but digits
  // in it is returned unchanged.
  const struct {
    const char* in;
    const char* out;
  } kRows[] = {
      {"007", "7"},
      {"", "0"},
      {"000", "0"},
      {"120", "120"},
      {"00012345678901234567890", "12345678901234567890"},
      {"0a7", "0a7"},
      {"-07", "-07"},
      {" 7", " 7"},
  };
  for (const auto& r : kRows) EXPECT_EQ(r.out, StringUtils::normalizedDecimalText(r.in)) << r.in;
}

}  // namespace
