/*
 * Checks the conversions between stamps and texts, the scheduling rules and the duration formats
 * against a fixed time. The fixture replaces two pieces of global state before each test: the
 * clock, which stands still until a test moves it, and the ICU default zone, in which the texts
 * are read and written. Input that does not parse gives nullopt, 0 or false, depending on the
 * return type. The build date is a third piece of state, kept by TimeUtil between calls, so the
 * order of the calls in its test matters.
 */
#include "shellutil/timeutil.h"

#include <gtest/gtest.h>
#include <unicode/timezone.h>

#include <memory>
#include <string>

#include "nex/nexclock.h"

namespace shellutil {
namespace {

// 2021-03-04 10:07:30.250 in Beijing (UTC+8, no summer time).
constexpr int64_t kMarch4Utc = 1614823650;
// The extra 250 ms show up as ".250" in the millisecond patterns. A quarter is exact in binary, so
// the stamp as a double loses nothing.
constexpr int64_t kNowNs = kMarch4Utc * 1000000000LL + 250000000LL;

// Puts each test at the fixed instant in the Beijing zone and restores the earlier zone after it.
class TimeUtilTest : public ::testing::Test {
 protected:
  // createDefault hands out a copy owned by the caller. The copy is needed because adoptDefault
  // takes over the new zone and deletes the old default.
  void SetUp() override {
    previous_.reset(icu::TimeZone::createDefault());
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Asia/Shanghai"));
  }
  // release passes the ownership back to ICU; with get, the zone would be deleted twice.
  void TearDown() override { icu::TimeZone::adoptDefault(previous_.release()); }

  // The clock is declared before the scope that points to it, so it is built first and destroyed
  // last.
  nex::ManualClock clock_{0, kNowNs};
  nex::ScopedClock scoped_{&clock_};
  std::unique_ptr<icu::TimeZone> previous_;
};

// Types 0 to 4 run from the date down to milliseconds, 5 to 9 repeat that without the year, 10 is
// the time alone and 11 has no separators. The numbers are the interface: callers pass them as
// plain integers, so reordering the patterns would change their output.
TEST_F(TimeUtilTest, FormatTypesGivePatternsAndNothingBeyondThem) {
  const struct {
    int32_t type;
    const char* pattern;
    const char* now;
  } kRows[] = {
      {0, "yyyy-MM-dd", "2021-03-04"},
      {1, "yyyy-MM-dd HH", "2021-03-04 10"},
      {2, "yyyy-MM-dd HH:mm", "2021-03-04 10:07"},
      {3, "yyyy-MM-dd HH:mm:ss", "2021-03-04 10:07:30"},
      {4, "yyyy-MM-dd HH:mm:ss.SSS", "2021-03-04 10:07:30.250"},
      {5, "MM-dd", "03-04"},
      {6, "MM-dd HH", "03-04 10"},
      {7, "MM-dd HH:mm", "03-04 10:07"},
      {8, "MM-dd HH:mm:ss", "03-04 10:07:30"},
      {9, "MM-dd HH:mm:ss.SSS", "03-04 10:07:30.250"},
      {10, "HH:mm", "10:07"},
      {11, "yyyyMMddHHmmss", "20210304100730"},
  };
  for (const auto& row : kRows) {
    EXPECT_EQ(TimeUtil::dateFormatWithType(row.type), std::optional<std::string>(row.pattern));
    EXPECT_EQ(TimeUtil::getCurrentLocalTime(row.type), std::optional<std::string>(row.now)) << row.type;
  }
  // 12 is the first type past the last pattern. The text parses as type 0, so the zero stamp comes
  // from the type and not from the text.
  for (int32_t type : {12, -1, 1000}) {
    EXPECT_EQ(TimeUtil::dateFormatWithType(type), std::nullopt);
    EXPECT_EQ(TimeUtil::getCurrentLocalTime(type), std::nullopt);
    EXPECT_EQ(TimeUtil::timeStringWithStamp(0, type), std::nullopt);
    EXPECT_EQ(TimeUtil::timeStampWithString("2021-03-04", type), 0u);
  }
  EXPECT_EQ(TimeUtil::getCurrentLocalTime(), "2021-03-04 10:07:30");
  EXPECT_EQ(TimeUtil::getCurrentPreciseSystemTime(), "2021-03-04 10:07:30.250");
  EXPECT_DOUBLE_EQ(TimeUtil::getCurrentLocalTimeStamp(), kMarch4Utc + 0.25);
}

// Parsing is strict: trailing text, other separators and a missing time are refused, and February
// 30 is not rolled over into March.
TEST_F(TimeUtilTest, StampsAndTextsConvertInTheLocalZone) {
  EXPECT_EQ(TimeUtil::timeStampWithString("2021-03-04 10:07:30", 3), static_cast<uint32_t>(kMarch4Utc));
  EXPECT_EQ(TimeUtil::timeStampWithString("20210304100730", 11), static_cast<uint32_t>(kMarch4Utc));
  // This text is valid and lies 0.999 s after the epoch, since 08:00 in Beijing is 00:00 UTC. The
  // fraction is cut off, not rounded, which gives 0, the same value as a failure.
  EXPECT_EQ(TimeUtil::timeStampWithString("1970-01-01 08:00:00.999", 4), 0u);
  EXPECT_EQ(TimeUtil::timeStringWithStamp(static_cast<double>(kMarch4Utc) + 0.5, 4),
            std::optional<std::string>("2021-03-04 10:07:30.500"));
  // Texts that do not match their pattern whole are no date.
  for (const char* bad : {"", "2021-03-04", "2021-03-04 10:07:30 tail", "2021-13-04 10:07:30", "2021/03/04 10:07:30",
                          "2021-02-30 10:00:00"})
    EXPECT_EQ(TimeUtil::timeStampWithString(bad, 3), 0u) << bad;
}

// The date is written back with a pattern that has no year either, so the test does not depend on
// the year the parser fills in.
TEST_F(TimeUtilTest, ShortDatesParseInEnglishWithoutAYear) {
  const std::optional<Date> d = TimeUtil::nsstringToDate("03-04 10:07:30");
  ASSERT_TRUE(d);
  EXPECT_EQ(TimeUtil::timeStringWithStamp(*d, 8), std::optional<std::string>("03-04 10:07:30"));
  EXPECT_EQ(TimeUtil::nsstringToDate(""), std::nullopt);
  EXPECT_EQ(TimeUtil::nsstringToDate("3/4 10:07"), std::nullopt);
}

TEST_F(TimeUtilTest, TodayIsTheClocksDay) {
  EXPECT_TRUE(TimeUtil::isTodayFromTimeString("2021-03-04 23:59:59"));
  // The date alone is enough, but "2021-03-0" is one character short and is refused.
  EXPECT_TRUE(TimeUtil::isTodayFromTimeString("2021-03-04"));
  EXPECT_FALSE(TimeUtil::isTodayFromTimeString("2021-03-05 00:00:00"));
  EXPECT_FALSE(TimeUtil::isTodayFromTimeString("2021-03-0"));
  EXPECT_FALSE(TimeUtil::isTodayFromTimeString("not a date at all"));
  // 16:30 UTC is already the next day in Beijing.
  clock_.SetWallNs((kMarch4Utc + 14 * 3600) * 1000000000LL);
  // The clock has moved 14 hours on from 10:07:30 and stands at 00:07:30 on March 5 in Beijing, so
  // the day is taken in the local zone.
  EXPECT_TRUE(TimeUtil::isTodayFromTimeString("2021-03-05"));
}

// The compiler pads a one-digit day with a second space, as in "Mar  4 2021"; the stored form
// fills it with a zero.
TEST_F(TimeUtilTest, TheBuildDateComesFromTheCompilersDateText) {
  const struct {
    const char* text;
    const char* stored;
    const char* day;
  } kRows[] = {
      {"Mar  4 2021", "20210304", "2021-03-04"},
      {"Dec 25 2023", "20231225", "2023-12-25"},
      {"Jan  1 2024", "20240101", "2024-01-01"},
  };
  for (const auto& row : kRows) {
    EXPECT_EQ(TimeUtil::setCompileTime(row.text), std::optional<std::string>(row.stored));
    EXPECT_EQ(TimeUtil::currentCompileTime(), std::optional<std::string>(row.stored));
    // This is the stored build date with dashes, not the clock's day: the clock stays on
    // 2021-03-04 through all rows.
    EXPECT_EQ(TimeUtil::getCurrentDate(), std::optional<std::string>(row.day));
  }
  EXPECT_EQ(TimeUtil::setCompileTime("Foo 99 2021"), std::nullopt);
  // The refused text has left the date of the last row in place.
  EXPECT_EQ(TimeUtil::currentCompileTime(), std::optional<std::string>("20240101"));
  const std::optional<std::string> built = TimeUtil::setCompileTime();
  ASSERT_TRUE(built);
  // The default text changes with the build, so only the length of yyyyMMdd can be checked.
  EXPECT_EQ(built->size(), 8u);
  EXPECT_EQ(TimeUtil::currentCompileTime(), built);
}

// The minutes move up to the next 0, 15, 30 or 45 and the seconds are carried along: 10:07:30
// gives 10:15:30. A minute already on a quarter stays, even with seconds after it, as 10:00:10
// shows. Past 45 the hour goes up, so 10:46:05 gives 11:00:05. After 23:45 the hour wraps to 00
// while the date part stays as it was.
TEST_F(TimeUtilTest, AgendaTextsMoveUpToTheNextQuarterHour) {
  const struct {
    const char* in;
    const char* out;
  } kRows[] = {
      {"2021-03-04 10:07:30", "2021-03-04 10:15:30"},
      {"2021-03-04 23:50:00", "2021-03-04 00:00:00"},
      {"2021-03-04 10:00:10", "2021-03-04 10:00:10"},
      {"2021-03-04 10:15:00", "2021-03-04 10:15:00"},
      {"2021-03-04 10:16:00", "2021-03-04 10:30:00"},
      {"2021-03-04 10:29:59", "2021-03-04 10:30:59"},
      {"2021-03-04 10:31:00", "2021-03-04 10:45:00"},
      {"2021-03-04 10:45:00", "2021-03-04 10:45:00"},
      {"2021-03-04 10:46:05", "2021-03-04 11:00:05"},
      {"2021-12-31 23:59:59", "2021-12-31 00:00:59"},
  };
  for (const auto& row : kRows)
    EXPECT_EQ(TimeUtil::getQuarterMinuteFormatForCreateAgenda(row.in), std::optional<std::string>(row.out)) << row.in;
  // The seconds are required here, whereas the hour and minute text below is also taken from a
  // text that ends with the minutes.
  EXPECT_EQ(TimeUtil::getQuarterMinuteFormatForCreateAgenda("2021-03-04 10:07"), std::nullopt);

  EXPECT_EQ(TimeUtil::getHourAndMinuteFormatWithMeetingAgenda("2021-03-04 10:07:30"),
            std::optional<std::string>("10:07"));
  EXPECT_EQ(TimeUtil::getHourAndMinuteFormatWithMeetingAgenda("2021-03-04 10:07"), std::optional<std::string>("10:07"));
  EXPECT_EQ(TimeUtil::getHourAndMinuteFormatWithMeetingAgenda("2021-03-04 10:0"), std::nullopt);
  EXPECT_EQ(TimeUtil::getYYYYMMDDDateTypeWithMeetingTime("2021-03-04 10:07:30"),
            std::optional<std::string>("2021-03-04"));
  EXPECT_EQ(TimeUtil::getYYYYMMDDDateTypeWithMeetingTime("2021-03-04"), std::nullopt);
}

TEST_F(TimeUtilTest, SchedulingComparisons) {
  // The result is the second time minus the first in hours: 09:00 to 10:30 is 1.5, and an earlier
  // second time is negative. Zero stands for equal times and also for a text that does not parse.
  EXPECT_DOUBLE_EQ(TimeUtil::compareStartString("2021-03-04 09:00", "2021-03-04 10:30"), 1.5);
  EXPECT_DOUBLE_EQ(TimeUtil::compareStartString("2021-03-04 09:00:00", "2021-03-04 08:45:00"), -0.25);
  EXPECT_DOUBLE_EQ(TimeUtil::compareStartString("2021-03-04 09:00", "bad"), 0);

  // The day comes from the first text and the time of day from the second, whose own date is
  // ignored: 2021-03-04 and 10:00:00 are compared with 10:07:30. The current time is the third
  // argument, not the clock.
  EXPECT_TRUE(TimeUtil::isSelectedDateAndSelectedTimeEarlierThanCurrentTime("2021-03-04 00:00:00",
                                                                            "1999-01-01 10:00:00",
                                                                            "2021-03-04 10:07:30"));
  // The same second is not earlier.
  EXPECT_FALSE(TimeUtil::isSelectedDateAndSelectedTimeEarlierThanCurrentTime("2021-03-04", "2000-01-01 10:07:30",
                                                                             "2021-03-04 10:07:30"));
  EXPECT_FALSE(TimeUtil::isSelectedDateAndSelectedTimeEarlierThanCurrentTime("2021-03-04", "10:07:30",
                                                                             "2021-03-04 10:07:30"));

  // The deadline day counts up to 23:59:00, so a time one second after that is already later.
  EXPECT_TRUE(TimeUtil::isSelectedDateLaterThanDeadlineDate("2021-03-04 23:59:01", "2021-03-04"));
  EXPECT_FALSE(TimeUtil::isSelectedDateLaterThanDeadlineDate("2021-03-04 23:59:00", "2021-03-04"));
  EXPECT_FALSE(TimeUtil::isSelectedDateLaterThanDeadlineDate("2021-03-04 23:59:01", "garbage"));

  EXPECT_TRUE(TimeUtil::isSameDayWithFirstTimeString("2021-03-04 00:00:00", "2021-03-04 23:59:59"));
  EXPECT_FALSE(TimeUtil::isSameDayWithFirstTimeString("2021-03-04 23:59:59", "2021-03-05 00:00:00"));
  // The day is the same, but the second text has no time and is refused.
  EXPECT_FALSE(TimeUtil::isSameDayWithFirstTimeString("2021-03-04 23:59:59", "2021-03-04"));
}

// Both ends are allowed: 08:00 and 21:00 are right, 07:59 and 21:01 are not. The seconds may be
// left out, but a minute cut to one digit is refused.
TEST_F(TimeUtilTest, StartTimesRunFromEightToNine) {
  const struct {
    const char* text;
    bool right;
  } kRows[] = {
      {"2021-03-04 08:00:00", true},  {"2021-03-04 21:00:00", true}, {"2021-03-04 20:59:00", true},
      {"2021-03-04 21:01:00", false}, {"2021-03-04 07:59:00", false}, {"2021-03-04 22:00:00", false},
      {"2021-03-04 21:00", true},     {"2021-03-04 21:0", false},     {"", false},
      {"2021-03-04 xx:00:00", false},
  };
  for (const auto& row : kRows) EXPECT_EQ(TimeUtil::judgeStartTimeIsRight(row.text), row.right) << row.text;
}

TEST_F(TimeUtilTest, Durations) {
  // The hours appear from 3600 seconds on and do not wrap at a day: 360000 seconds are 100 hours.
  const struct {
    uint32_t seconds;
    const char* text;
  } kMinutes[] = {{0, "00:00"}, {59, "00:59"}, {61, "01:01"}, {3599, "59:59"}, {3600, "01:00:00"},
                  {3723, "01:02:03"}, {360000, "100:00:00"}};
  for (const auto& row : kMinutes) EXPECT_EQ(TimeUtil::getHourAndMinuteFormatWithSeconds(row.seconds), row.text);

  // This format is a time of day, so whole days drop out: 90061 is 86400 + 3661 and gives
  // 01:01:01. A negative value counts back from midnight, -1 being 23:59:59, and the largest value
  // must not overflow on the way.
  const struct {
    int64_t seconds;
    const char* text;
  } kClock[] = {{0, "00:00:00"}, {3723, "01:02:03"}, {86399, "23:59:59"}, {86400, "00:00:00"},
                {90061, "01:01:01"}, {-1, "23:59:59"}, {INT64_MAX, "15:30:07"}};
  for (const auto& row : kClock) EXPECT_EQ(TimeUtil::getTimeStringWithDurationSeconds(row.seconds), row.text);

  // An instant, so the local zone shows in the hours.
  EXPECT_EQ(TimeUtil::convertTime(59), "00:59");
  EXPECT_EQ(TimeUtil::convertTime(3599), "59:59");
  // 3723 seconds are 01:02:03 UTC and eight hours more in Beijing. Under an hour only minutes and
  // seconds are written, which this zone does not shift.
  EXPECT_EQ(TimeUtil::convertTime(3723), "09:02:03");
  // The zone set here replaces the fixture's for the last check; TearDown still restores the
  // earlier one.
  icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Etc/UTC"));
  EXPECT_EQ(TimeUtil::convertTime(3723), "01:02:03");
}

// Parts are read as hours, minutes and seconds from the left, so "5" is five hours. Parts that are
// zero, negative or not a number are left out, and if none remains the text is zero seconds. A
// number too large for 64 bits is held at the largest value.
TEST_F(TimeUtilTest, DurationsInWords) {
  const struct {
    const char* in;
    const char* out;
  } kRows[] = {
      {"1:05:00", "1时5分钟"},   {"0:0:0", "0秒"},        {"00:00:07", "7秒"},  {"2:3:4", "2时3分钟4秒"},
      {"0:45:30", "45分钟30秒"}, {"", "0秒"},             {"5", "5时"},         {"x:y:z", "0秒"},
      {"-1:-2:3", "3秒"},        {"99999999999999999999:0:0", "9223372036854775807时"},
  };
  for (const auto& row : kRows) EXPECT_EQ(TimeUtil::convertTimeToPersonalLanguage(row.in), row.out) << row.in;
}

}  // namespace
}  // namespace shellutil
