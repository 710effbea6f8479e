// The date core: strict patterns, zones and locales, the clock as "now",
// calendar days and zone offsets, and a kept formatter across patterns and
// zone changes.
#include "datetime/datetime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "datetimetest/default_zone.h"
#include "nex/nexclock.h"

namespace {

// 2021-03-04 10:07:30.250 in Beijing (UTC+8).
constexpr int64_t kMarch4Utc = 1614823650;

// Each test starts in Shanghai time with a hand-set clock. The order of the members matters:
// scoped_ takes the address of clock_, so clock_ is declared first and destroyed after it.
class DateCore : public ::testing::Test {
 protected:
  // Needs no undoing in the tests: zone_'s destructor puts back the zone from before the fixture.
  static void useZone(const char* id) { datetimetest::DefaultZone::use(id); }

  datetimetest::DefaultZone zone_{"Asia/Shanghai"};
  // The 250999999 ns lie just short of 251 ms, so a now() that rounded instead of cutting would
  // show.
  nex::ManualClock clock_{0, kMarch4Utc * 1000000000LL + 250999999LL};
  nex::ScopedClock scoped_{&clock_};
};

TEST_F(DateCore, PatternsAreStrictBothWays) {
  EXPECT_EQ(std::optional<double>(kMarch4Utc),
            datetime::parse("2021-03-04 10:07:30", "yyyy-MM-dd HH:mm:ss"));
  // The same text read as GMT names an instant eight hours later than when read in Shanghai.
  EXPECT_EQ(std::optional<double>(kMarch4Utc + 8 * 3600),
            datetime::parse("2021-03-04 10:07:30", "yyyy-MM-dd HH:mm:ss", {nullptr, true}));
  // In turn: a text shorter than the pattern, one with a character left over, a day February does
  // not have, and no text.
  for (const char* bad : {"2021-03-04 10:07", "2021-03-04 10:07:30x", "2021-02-30 10:07:30", ""}) {
    EXPECT_EQ(std::nullopt, datetime::parse(bad, "yyyy-MM-dd HH:mm:ss")) << bad;
  }
  EXPECT_EQ(std::optional<std::string>("2021-03-04 10:07:30.250"),
            datetime::format(datetime::now(), "yyyy-MM-dd HH:mm:ss.SSS"));
  // The locale is given so that "Thu" does not depend on the machine's default.
  EXPECT_EQ(std::optional<std::string>("Thu 02:07"),
            datetime::format(kMarch4Utc, "EEE HH:mm", {"en_US", true}));
  EXPECT_EQ(std::nullopt, datetime::format(std::nan(""), "yyyy"));
  EXPECT_EQ(std::nullopt, datetime::format(std::numeric_limits<double>::infinity(), "yyyy"));
  // Finite, so it passes the isfinite test and has to be refused by the calendar.
  EXPECT_EQ(std::nullopt, datetime::format(1e300, "yyyy"));
}

TEST_F(DateCore, DaysAndZoneOffsets) {
  const std::optional<datetime::Day> day = datetime::dayOf(kMarch4Utc);
  ASSERT_TRUE(day.has_value());
  EXPECT_EQ(2021, day->year);
  EXPECT_EQ(2, day->month);  // zero-based
  EXPECT_EQ(4, day->day);
  // 23:59 and 00:01 of the next local day are one day apart, 23:59 and the
  // same day's 00:01 none.
  const double lateMarch3 = *datetime::parse("2021-03-03 23:59", "yyyy-MM-dd HH:mm");
  const double earlyMarch4 = *datetime::parse("2021-03-04 00:01", "yyyy-MM-dd HH:mm");
  EXPECT_EQ(std::optional<int64_t>(1), datetime::daysBetween(lateMarch3, earlyMarch4));
  EXPECT_EQ(std::optional<int64_t>(-1), datetime::daysBetween(earlyMarch4, lateMarch3));
  // 00:01 and 10:07 of the same local day.
  EXPECT_EQ(std::optional<int64_t>(0), datetime::daysBetween(earlyMarch4, kMarch4Utc));
  EXPECT_EQ(std::nullopt, datetime::daysBetween(std::nan(""), kMarch4Utc));

  const struct {
    const char* zone;
    int32_t offset;
  } kZones[] = {{"Asia/Shanghai", 8 * 3600},
                {"Asia/Kolkata", 19800},
                {"Pacific/Honolulu", -36000},
                {"UTC", 0}};
  for (const auto& z : kZones) {
    useZone(z.zone);
    EXPECT_EQ(std::optional<int32_t>(z.offset), datetime::zoneOffsetSeconds(kMarch4Utc)) << z.zone;
  }
  // Summer time counts.
  useZone("Europe/Berlin");
  // 120 days after 4 March is 2 July: one hour of standard offset and one of summer time make
  // 7200.
  EXPECT_EQ(std::optional<int32_t>(7200), datetime::zoneOffsetSeconds(kMarch4Utc + 120 * 86400));
}

TEST_F(DateCore, KeptFormatterFollowsItsPatternAndTheDefaultZone) {
  datetime::Formatter f;
  ASSERT_TRUE(f.setPattern("HH:mm"));
  EXPECT_EQ(std::optional<std::string>("10:07"), f.format(kMarch4Utc));
  useZone("Asia/Kolkata");
  // No setPattern in between: the kept formatter has to notice the new zone by itself, 02:07 GMT
  // plus 5:30.
  EXPECT_EQ(std::optional<std::string>("07:37"), f.format(kMarch4Utc));
  f.setUtc(true);
  EXPECT_EQ(std::optional<std::string>("02:07"), f.format(kMarch4Utc));
  ASSERT_TRUE(f.setPattern("yyyy-MM-dd"));
  // Taking 02:07:30 off leaves midnight GMT, which shows that setUtc also holds for parsing and
  // after a change of pattern.
  EXPECT_EQ(std::optional<double>(kMarch4Utc - (2 * 3600 + 7 * 60 + 30)), f.parse("2021-03-04"));
  // The date matches, but the " 10" after it is left over.
  EXPECT_EQ(std::nullopt, f.parse("2021-03-04 10"));
}

TEST(DateCoreText, LeadingIntegers) {
  // The long rows sit at the limits: 9223372036854775808 is one too many and is held at INT64_MAX,
  // while its negative is exactly INT64_MIN. "1.9" stops at the point and is not rounded.
  const struct {
    const char* text;
    int64_t value;
  } kRows[] = {
      {"12ab", 12},
      {"x", 0},
      {"", 0},
      {" \t-7:30", -7},
      {"+08", 8},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"-99999999999999999999", INT64_MIN},
      {"1.9", 1},
  };
  for (const auto& r : kRows) EXPECT_EQ(r.value, datetime::leadingInteger(r.text)) << r.text;
}

}  // namespace
