// Date and time texts of the meeting library, on ICU through the platform's
// date core (datetime/datetime.h): UTS #35 patterns, the default locale and
// time zone, "now" from the platform's clock. Every operation goes through
// the one shared formatter, under its lock, so a pattern set by one caller
// is not replaced before that caller has parsed or formatted. A text that
// does not match its pattern is no date: the result is nothing, with a log
// line.
//
// Dates are seconds since 1970 (UTC), with fractions.
//
// Thread safety: any thread.
#ifndef QMSDK_QMDATEUTILS_H
#define QMSDK_QMDATEUTILS_H

#include <cstdint>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "datetime/datetime.h"
#include "qmsdk/qmstringref.h"

class QMDateUtils {
 public:
  using Date = datetime::Date;

  // The shared formatter, locked while the handle lives. It works in the
  // default zone unless set to UTC; whoever sets it to UTC sets it back.
  class SharedFormatter {
   public:
    datetime::Formatter& operator*() const { return *formatter_; }
    datetime::Formatter* operator->() const { return formatter_; }

   private:
    friend class QMDateUtils;
    SharedFormatter(std::mutex& mu, datetime::Formatter* formatter)
        : lock_(mu), formatter_(formatter) {}
    std::unique_lock<std::mutex> lock_;
    datetime::Formatter* formatter_;
  };
  static SharedFormatter sharedDateFormatter();

  static std::optional<Date> stringToDate(QMStringRef text, const std::string& format);
  static std::optional<std::string> dateString(Date date, const std::string& format);
  // Parsed with fromFormat, written with toFormat.
  static std::optional<std::string> dateString(QMStringRef text, const std::string& fromFormat,
                                               const std::string& toFormat);
  // The text read as "yyyy-MM-dd HH:mm:ss" in UTC, written in the default
  // zone with format ("yyyy-MM-dd HH:mm" when format is empty).
  static std::optional<std::string> convertToDateTimeWithString(QMStringRef text,
                                                                const std::string& format);
  // Local midnight of the date's day.
  static std::optional<Date> shortDate(Date date);

  // From the first date's day to the second's: whole weeks and the days
  // left over, both negative when the second comes first.
  struct DayDifference {
    int64_t weekOfMonth = 0;
    int64_t day = 0;
    bool operator==(const DayDifference& o) const {
      return weekOfMonth == o.weekOfMonth && day == o.day;
    }
  };
  static std::optional<DayDifference> differsDaysFromDate(Date from, Date to);

  // Now as "yyyyMMddHHmmssfff" (ICU writes nothing for the letters "fff").
  static std::optional<std::string> dateIdentifierNow();
  // The date moved by the default zone's offset from UTC at that date.
  static Date localizedDate(Date date);
  // From today to the date: today "HH:mm", yesterday "昨天 HH:mm", another
  // day of this week "EEEE HH:mm", else "yyyy年MM月dd日 HH:mm".
  static std::optional<std::string> localizedShortDateString(Date date);
  // The same for seconds since 1 January 2001 (UTC).
  static std::optional<std::string> localizedShortDateStringFromInterval(double sinceReferenceDate);

  // A meeting's span from millisecond counts since 1970, in whole seconds
  // of local time: "2024-03-15  14:00 ~ 15:00(UTC+8)" within one day,
  // "2024-03-15 23:00 ~ 03-16 01:00(UTC+8)" across days of one year, the
  // year on both ends across years.
  static std::string timeStringWithStartTime(int64_t startMs, int64_t endMs);
  // The same for numbers or numeric texts (read as their leading integer);
  // any other value counts as 0, with a log line.
  static std::string timeStringWithStartTime(const nlohmann::json& start,
                                             const nlohmann::json& end);
  // The default zone's whole offset from UTC at the date: "UTC+8",
  // "UTC-10", "UTC+5:30", "UTC+0".
  static std::string utcOffsetText(Date date);

  // "MM-dd HH:mm:ss" as a day label and the time: today the bundle's morning
  // or afternoon mark ("TIME_MORNING", "TIME_AFTERNOON"); in Chinese
  // ("APPLICATION_LANGUAGE_FLAG" reads "中文") 昨天, 前天, 明天 or 后天 by the
  // day of the month alone; else "MM-dd ". A shorter text comes back as it
  // is, with a log line; nothing for nothing.
  static std::optional<std::string> formateTimeString(QMStringRef text);

  QMDateUtils() = delete;
};

#endif  // QMSDK_QMDATEUTILS_H
