// The fake's own reading of numbers in headers.
#include <gtest/gtest.h>

#include <cstdint>

#include "net.h"

namespace {

TEST(CloudsimText, DecimalsAreDigitsOnlyWithinSixtyFourBits) {
  const struct {
    const char* text;
    bool ok;
    uint64_t value;
  } rows[] = {
      {"0", true, 0},
      {"0042", true, 42},
      {"18446744073709551615", true, UINT64_MAX},
      {"18446744073709551616", false, 0},
      {"", false, 0},
      {"+1", false, 0},
      {"-1", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"12a", false, 0},
      {"0x10", false, 0},
  };
  for (const auto& r : rows) {
    uint64_t v = 7;
    EXPECT_EQ(r.ok, cloudsim::detail::ParseDecimal(r.text, &v)) << r.text;
    EXPECT_EQ(r.ok ? r.value : 7u, v) << r.text;
  }
}

}  // namespace
