/*
 * Checks cutting text to a limit without splitting a character, with the limit given in UTF-8
 * bytes or in UTF-16 units.
 */
#include "shellutil/utf8text.h"

#include <gtest/gtest.h>

#include <string>

namespace shellutil {
namespace {

// In the mixed text the characters end at bytes 1, 4, 5, 9 and 10. A limit of 8 falls inside the
// emoji, so the cut goes back to 5.
TEST(Utf8Text, CutsEndOnACharacterBoundary) {
  const std::string mixed = "a中b😀c";  // 1 + 3 + 1 + 4 + 1 bytes
  const struct {
    std::string text;
    size_t maxBytes;
    std::string cut;
  } kRows[] = {
      {mixed, 100, mixed},     {mixed, 10, mixed},      {mixed, 9, "a中b😀"}, {mixed, 8, "a中b"},
      {mixed, 5, "a中b"},      {mixed, 4, "a中"},       {mixed, 3, "a"},      {mixed, 1, "a"},
      {mixed, 0, ""},          {"", 3, ""},
      // Bytes that are not UTF-8 count one each.
      {"ab\xff\xfe" "c", 3, "ab\xff"}, {"a\xe4\xb8", 2, "a\xe4"},
  };
  for (const auto& row : kRows) {
    EXPECT_EQ(cutUtf8(row.text, row.maxBytes), row.cut) << row.maxBytes;
    EXPECT_EQ(utf8PrefixLength(row.text, row.maxBytes), row.cut.size()) << row.maxBytes;
  }
}

// An emoji takes two units, a surrogate pair, and a stray byte takes one. With a limit of 2, one
// unit is left after "a", too few for the emoji, so "a" remains.
TEST(Utf8Text, Utf16UnitsCountLikeTextFields) {
  EXPECT_EQ(utf16Length(""), 0u);
  EXPECT_EQ(utf16Length("abc"), 3u);
  EXPECT_EQ(utf16Length("中文"), 2u);
  EXPECT_EQ(utf16Length("😀"), 2u);
  EXPECT_EQ(utf16Length("a\xff"), 2u);
  const struct {
    std::string text;
    size_t units;
    std::string cut;
  } kRows[] = {
      {"a😀b", 3, "a😀"}, {"a😀b", 2, "a"}, {"a😀b", 1, "a"}, {"中文字", 2, "中文"}, {"abc", 0, ""},
      {"abc", 9, "abc"},
  };
  for (const auto& row : kRows) EXPECT_EQ(cutUtf16Units(row.text, row.units), row.cut) << row.units;
}

}  // namespace
}  // namespace shellutil
