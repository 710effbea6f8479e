// Date texts on a fixed clock and zone: patterns both ways, day differences
// and short labels, meeting spans with their whole zone offset, the day
// labels of formateTimeString, bad input, and the shared formatter under
// threads.
#include "qmsdk/qmdateutils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "datetimetest/default_zone.h"
#include "nex/nexclock.h"
#include "qmsdk/qmbundletext.h"

namespace {

// 2021-03-04 10:07:30 in Beijing (UTC+8), a Thursday.
constexpr int64_t kNowUtc = 1614823650;
constexpr double kDay = 86400;

// zone_, clock_ and scoped_ are built in this order and destroyed in reverse. scoped_ keeps the
// address of clock_, so clock_ must stay declared before it. The zone and clock are in place
// before SetUp runs, and TearDown still runs under them.
class DateUtils : public ::testing::Test {
 protected:
  // The bundle's own lookup, which it installs once per process, comes back.
  void SetUp() override {
    // The setter hands back the lookup it replaces, so putting in an empty one is how the current
    // one is read. It goes straight back, so tests start with the usual texts.
    previousTexts_ = QMSetBundleTextLookup({});
    QMSetBundleTextLookup(previousTexts_);
  }
  void TearDown() override { QMSetBundleTextLookup(previousTexts_); }
  QMBundleTextLookup previousTexts_;
  static void useZone(const char* id) { datetimetest::DefaultZone::use(id); }
  // Reads the text as wall time in the zone in force at the call, so a result taken before useZone
  // keeps its old moment. The optional is dereferenced unchecked, so the text must fit the pattern
  // exactly.
  static double at(const char* local) {
    return *QMDateUtils::stringToDate(local, "yyyy-MM-dd HH:mm");
  }
  datetimetest::DefaultZone zone_{"Asia/Shanghai"};
  // The wall time is given in nanoseconds. The product, about 1.6e18, still fits a signed 64-bit
  // integer.
  nex::ManualClock clock_{0, kNowUtc * 1000000000LL};
  nex::ScopedClock scoped_{&clock_};
};

TEST_F(DateUtils, PatternsBothWaysAndTextsThatAreNoDates) {
  EXPECT_EQ(std::optional<double>(kNowUtc),
            QMDateUtils::stringToDate("2021-03-04 10:07:30", "yyyy-MM-dd HH:mm:ss"));
  EXPECT_EQ(std::optional<std::string>("03/04 10:07"),
            QMDateUtils::dateString(kNowUtc, "MM/dd HH:mm"));
  EXPECT_EQ(
      std::optional<std::string>("2021年03月04日"),
      QMDateUtils::dateString("2021-03-04 10:07:30", "yyyy-MM-dd HH:mm:ss", "yyyy年MM月dd日"));
  // The input is read as UTC and written in the local zone: 02:07:30 plus 8 hours is 10:07:30. An
  // empty pattern selects the form with date and minutes but no seconds.
  EXPECT_EQ(std::optional<std::string>("2021-03-04 10:07"),
            QMDateUtils::convertToDateTimeWithString("2021-03-04 02:07:30", ""));
  EXPECT_EQ(std::optional<std::string>("10:07:30"),
            QMDateUtils::convertToDateTimeWithString("2021-03-04 02:07:30", "HH:mm:ss"));
  // Takes no time argument, so this passes only while the scoped clock supplies the current time.
  EXPECT_EQ(std::optional<std::string>("20210304100730"), QMDateUtils::dateIdentifierNow());
  // The result is a shifted number and no longer the same moment: 1614823650 + 28800 = 1614852450.
  EXPECT_EQ(kNowUtc + 8 * 3600, QMDateUtils::localizedDate(kNowUtc));

  const std::optional<std::string> kNothing;
  EXPECT_EQ(std::nullopt, QMDateUtils::stringToDate(kNothing, "yyyy"));
  // The text must fill the whole pattern; a missing time of day is not taken as midnight.
  EXPECT_EQ(std::nullopt, QMDateUtils::stringToDate("2021-03-04", "yyyy-MM-dd HH:mm:ss"));
  EXPECT_EQ(std::nullopt, QMDateUtils::stringToDate("", "yyyy-MM-dd"));
  // Month 13 is refused, not carried over into January of the next year.
  EXPECT_EQ(std::nullopt, QMDateUtils::dateString("2021-13-04", "yyyy-MM-dd", "MM"));
  EXPECT_EQ(std::nullopt, QMDateUtils::convertToDateTimeWithString("yesterday", ""));
  EXPECT_EQ(std::nullopt, QMDateUtils::dateString(std::nan(""), "yyyy"));
}

TEST_F(DateUtils, DayDifferencesCountLocalDays) {
  EXPECT_EQ(std::optional<double>(at("2021-03-04 00:00")), QMDateUtils::shortDate(kNowUtc));
  // Both ends are cut to their local day before subtracting, so two minutes across midnight count
  // as one day, and 9 days 23 hours (03-04 10:00 to 03-14 09:00) count as 10, which is 1 week and
  // 3 days. Backwards, weeks and days are both negative: 8 days back is -1 and -1.
  const struct {
    const char* from;
    const char* to;
    int64_t weeks, days;
  } kRows[] = {
      {"2021-03-04 23:59", "2021-03-05 00:01", 0, 1},
      {"2021-03-04 00:01", "2021-03-04 23:59", 0, 0},
      {"2021-03-04 10:00", "2021-03-14 09:00", 1, 3},
      {"2021-03-04 10:00", "2021-02-24 10:00", -1, -1},
      {"2021-03-04 10:00", "2021-03-11 10:00", 1, 0},
  };
  for (const auto& r : kRows) {
    EXPECT_EQ(
        std::optional<QMDateUtils::DayDifference>(QMDateUtils::DayDifference{r.weeks, r.days}),
        QMDateUtils::differsDaysFromDate(at(r.from), at(r.to)))
        << r.from << " to " << r.to;
  }
}

TEST_F(DateUtils, ShortLabelsFromToday) {
  // Today shows the time alone and yesterday a word with the time. Two days to either side give
  // the weekday, while seven days off gives the full date, since a bare weekday there would be the
  // same as today's.
  const struct {
    const char* date;
    const char* label;  // null: the weekday form
  } kRows[] = {
      {"2021-03-04 08:00", "08:00"},
      {"2021-03-03 20:00", "昨天 20:00"},
      {"2021-03-02 09:00", nullptr},
      {"2021-03-06 09:00", nullptr},
      {"2021-02-24 09:00", "2021年02月24日 09:00"},
      // A week ago and a week ahead: neither today nor yesterday.
      {"2021-02-25 09:00", "2021年02月25日 09:00"},
      {"2021-03-11 09:00", "2021年03月11日 09:00"},
  };
  for (const auto& r : kRows) {
    const double d = at(r.date);
    // The weekday text comes from the formatter itself, so the row checks which form is chosen
    // without fixing the language of the weekday name.
    const std::string expected = r.label != nullptr ? r.label : *datetime::format(d, "EEEE HH:mm");
    EXPECT_EQ(std::optional<std::string>(expected), QMDateUtils::localizedShortDateString(d))
        << r.date;
    // The same moment counted from a base 978307200 seconds later must give the same label.
    EXPECT_EQ(std::optional<std::string>(expected),
              QMDateUtils::localizedShortDateStringFromInterval(d - 978307200))
        << r.date;
  }
}

TEST_F(DateUtils, MeetingSpansCarryTheWholeZoneOffset) {
  const double start = at("2024-03-15 14:00");
  // Makes milliseconds with 999 to spare, which must not change the printed minute: 14:00 becomes
  // 1710482400999 and still prints as 14:00.
  const auto ms = [](double seconds) { return static_cast<int64_t>(seconds * 1000) + 999; };
  // The end repeats only what differs from the start: nothing but the time on the same day, month
  // and day within the same year, the full date across a year's end. The same-day form has two
  // spaces after the date, the others one.
  const struct {
    const char* from;
    const char* to;
    const char* text;
  } kSpans[] = {
      {"2024-03-15 14:00", "2024-03-15 15:00", "2024-03-15  14:00 ~ 15:00(UTC+8)"},
      {"2024-03-15 23:00", "2024-03-16 01:00", "2024-03-15 23:00 ~ 03-16 01:00(UTC+8)"},
      {"2024-12-31 23:00", "2025-01-01 01:00", "2024-12-31 23:00 ~ 2025-01-01 01:00(UTC+8)"},
  };
  for (const auto& s : kSpans) {
    EXPECT_EQ(s.text, QMDateUtils::timeStringWithStartTime(ms(at(s.from)), ms(at(s.to))));
  }
  // Times may also arrive as JSON, either as a number or as a text of digits, and the two kinds
  // can be mixed in one call.
  EXPECT_EQ("2024-03-15  14:00 ~ 15:00(UTC+8)",
            QMDateUtils::timeStringWithStartTime(nlohmann::json(std::to_string(ms(start))),
                                                 nlohmann::json(ms(start + 3600))));

  // Minutes appear only when the offset is not a whole number of hours, the sign covers both
  // parts, and zero is written as +0.
  const struct {
    const char* zone;
    const char* text;
  } kZones[] = {
      {"Asia/Shanghai", "UTC+8"}, {"Pacific/Honolulu", "UTC-10"}, {"Asia/Kolkata", "UTC+5:30"},
      {"UTC", "UTC+0"},           {"Asia/Kathmandu", "UTC+5:45"}, {"America/St_Johns", "UTC-3:30"},
  };
  for (const auto& z : kZones) {
    useZone(z.zone);
    // The offset belongs to a moment, not just to a zone: St John's is at -3:30 on this March day
    // but at -2:30 in summer.
    EXPECT_EQ(z.text, QMDateUtils::utcOffsetText(kNowUtc)) << z.zone;
  }
  // The loop leaves its last zone in force, so the zone is set again. In Kolkata 02:07:30 UTC is
  // 07:37:30, and 60 seconds later the minute reads 07:38.
  useZone("Asia/Kolkata");
  const std::string span = QMDateUtils::timeStringWithStartTime(ms(kNowUtc), ms(kNowUtc + 60));
  EXPECT_EQ("2021-03-04  07:37 ~ 07:38(UTC+5:30)", span);
}

TEST_F(DateUtils, MeetingSpansOfValuesThatAreNoTimes) {
  // An array and a text without digits both count as time 0, which is 08:00 on the first day of
  // 1970 in Beijing.
  EXPECT_EQ("1970-01-01  08:00 ~ 08:00(UTC+8)",
            QMDateUtils::timeStringWithStartTime(nlohmann::json::array(), nlohmann::json("x")));
}

TEST_F(DateUtils, DayLabelsOfFormateTimeString) {
  std::map<std::string, std::string> texts = {
      {"APPLICATION_LANGUAGE_FLAG", "中文"}, {"TIME_MORNING", "上午"}, {"TIME_AFTERNOON", "下午"}};
  // The lookup holds texts by reference, so later changes to the map reach the next call. The map
  // is gone before TearDown replaces the lookup, so no text may be asked for in between. Unknown
  // keys answer with an empty text.
  QMSetBundleTextLookup([&texts](const std::string& key) {
    auto it = texts.find(key);
    return it == texts.end() ? std::string() : it->second;
  });
  // Today's rows get the morning or afternoon text in either language, with 12:00:00 already
  // afternoon. The words for one or two days off appear only when the flag text is Chinese;
  // otherwise the input comes back unchanged.
  const struct {
    const char* in;
    const char* chinese;
    const char* other;
  } kRows[] = {
      {"03-04 09:00:00", "上午09:00:00", "上午09:00:00"},
      {"03-04 12:00:00", "下午12:00:00", "下午12:00:00"},
      {"03-03 10:00:00", "昨天 10:00:00", "03-03 10:00:00"},
      {"03-02 10:00:00", "前天 10:00:00", "03-02 10:00:00"},
      {"03-05 10:00:00", "明天 10:00:00", "03-05 10:00:00"},
      {"03-06 10:00:00", "后天 10:00:00", "03-06 10:00:00"},
      {"03-10 10:00:00", "03-10 10:00:00", "03-10 10:00:00"},
      // Only the days of the month are compared, not the months.
      {"02-03 10:00:00", "昨天 10:00:00", "02-03 10:00:00"},
  };
  for (const auto& r : kRows) {
    // Switching the flag between two calls on the same input also shows that the language is asked
    // for anew and not kept from the first call.
    texts["APPLICATION_LANGUAGE_FLAG"] = "中文";
    EXPECT_EQ(std::optional<std::string>(r.chinese), QMDateUtils::formateTimeString(r.in)) << r.in;
    texts["APPLICATION_LANGUAGE_FLAG"] = "English";
    EXPECT_EQ(std::optional<std::string>(r.other), QMDateUtils::formateTimeString(r.in)) << r.in;
  }

  // Without seconds the text does not fit the expected form and is returned as it came, even
  // though it names today.
  EXPECT_EQ(std::optional<std::string>("03-04 10:00"),
            QMDateUtils::formateTimeString("03-04 10:00"));
  EXPECT_EQ(std::optional<std::string>(""), QMDateUtils::formateTimeString(""));
  EXPECT_EQ(std::nullopt, QMDateUtils::formateTimeString(std::nullopt));
}

TEST_F(DateUtils, SharedFormatterKeepsEachCallersPattern) {
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  // Two threads format and two parse, each with its own pattern. If one caller's pattern leaked
  // into another's call, a result would differ and be counted.
  for (int t = 0; t < 4; t++) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; i++) {
        if (t % 2 == 0) {
          if (QMDateUtils::dateString(kNowUtc, "HH:mm") != std::optional<std::string>("10:07"))
            wrong++;
        } else {
          // Local midnight is 10 h 7 min 30 s before the fixed time: 36000 + 420 + 30 = 36450
          // seconds.
          if (QMDateUtils::stringToDate("2021-03-04", "yyyy-MM-dd") !=
              std::optional<double>(kNowUtc - 36450))
            wrong++;
        }
      }
    });
  }
  // The threads use wrong by reference, and destroying a thread that was not joined ends the
  // process, so all are joined before the count is read.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(0, wrong.load());
}

}  // namespace
