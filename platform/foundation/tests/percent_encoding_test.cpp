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
  // The kept sets its callers give: a mailto address, the terminal's marks,
  // a form, a usage report's query value and the telemetry query.
  const struct {
    const char* keep;
    std::string in, out;
  } cases[] = {
      {"@", "a@b c/d", "a@b%20c%2Fd"},
      {"@", std::string("a\0b", 3), "a%00b"},
      {"!'()*", "a b&c~!'()*/+", "a%20b%26c~!'()*%2F%2B"},
      {"?/", "a/b?c=d&e f", "a/b?c%3Dd%26e%20f"},
      {"!$'()*,;:@/?", "u@h:1/p?q;r,s$!'()*=&#+", "u@h:1/p?q;r,s$!'()*%3D%26%23%2B"},
      {"/?", "x/y?z%", "x/y?z%25"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(foundation::percentEncode(c.in, c.keep), c.out) << c.keep << " " << c.in;
  // A NUL is never kept, even when the kept set holds one.
  EXPECT_EQ(foundation::percentEncode(std::string("a\0", 2), std::string_view("\0", 1)), "a%00");
}

}  // namespace
