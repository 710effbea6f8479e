#include "foundation/percent_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PercentEncode, KeepsOnlyTheUnreservedBytes) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b", "a%20b"},
      {"u:p@h/x?y=z&w#f%", "u%3Ap%40h%2Fx%3Fy%3Dz%26w%23f%25"},
      {"+", "%2B"},
      {"\xE4\xB8\xAD", "%E4%B8%AD"},
      {std::string("\0\x7F\xFF", 3), "%00%7F%FF"},
  };
  for (const Case& c : cases) EXPECT_EQ(foundation::percentEncode(c.in), c.out) << c.in;
}

TEST(PercentEncode, KeepsTheBytesAskedForAndNoOthers) {
  EXPECT_EQ(foundation::percentEncode("a@b c/d", "@"), "a@b%20c%2Fd");
  EXPECT_EQ(foundation::percentEncode(std::string("a\0b", 3), "@"), "a%00b");
}

}  // namespace
