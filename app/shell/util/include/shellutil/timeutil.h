// Dates, time stamps and texts in the program's fixed formats, and the build
// date.
//
// Patterns are UTS #35 date patterns (ICU). Unless a function says otherwise
// it formats and parses with a fresh formatter of the default locale, its
// calendar and the default time zone; a text that does not match its pattern
// is no date. "Now" is the wall time of the replaceable clock
// (nex::CurrentClock). Texts are UTF-8; positions count UTF-16 units.
//
// A date is seconds since 1970-01-01 00:00:00 UTC, with fractions.
//
// Format types (dateFormatWithType):
//   0 "yyyy-MM-dd"               6 "MM-dd HH"
//   1 "yyyy-MM-dd HH"            7 "MM-dd HH:mm"
//   2 "yyyy-MM-dd HH:mm"         8 "MM-dd HH:mm:ss"
//   3 "yyyy-MM-dd HH:mm:ss"      9 "MM-dd HH:mm:ss.SSS"
//   4 "yyyy-MM-dd HH:mm:ss.SSS" 10 "HH:mm"
//   5 "MM-dd"                   11 "yyyyMMddHHmmss"
//   any other: no pattern, so no date and no text.
//
// Thread safety: callable from any thread; the build date is guarded.
#ifndef SHELLUTIL_TIMEUTIL_H
#define SHELLUTIL_TIMEUTIL_H

#include <cstdint>
#include <optional>
#include <string>

namespace shellutil {

using Date = double;

class TimeUtil {
 public:
  static std::optional<std::string> dateFormatWithType(int32_t type);

  // The text parsed with the type's pattern, whole seconds since 1970 kept to
  // 32 bits; 0 when it is no date.
  static uint32_t timeStampWithString(const std::string& text, int32_t type);
  // The instant formatted with the type's pattern.
  static std::optional<std::string> timeStringWithStamp(double seconds, int32_t type);
  // Now in the type's pattern (11 for file names of logs and dumps).
  static std::optional<std::string> getCurrentLocalTime(int32_t type);
  // Now as "yyyy-MM-dd HH:mm:ss".
  static std::string getCurrentLocalTime();
  // Now as "yyyy-MM-dd HH:mm:ss.SSS".
  static std::string getCurrentPreciseSystemTime();
  // Now, seconds since 1970.
  static double getCurrentLocalTimeStamp();
  // The text parsed as "MM-dd HH:mm:ss" in the "en_US" locale.
  static std::optional<Date> nsstringToDate(const std::string& text);
  // The first 10 characters parsed as "yyyy-MM-dd" lie on today.
  static bool isTodayFromTimeString(const std::string& text);

  // The build date text (__DATE__, "MMM dd yyyy" with the day padded by a
  // blank) parsed in "en_US" and stored as "yyyyMMdd", which it returns. The
  // program calls it once at start.
  static std::optional<std::string> setCompileTime();
  // The same for a given build date text (tests; nothing stored when it does
  // not parse).
  static std::optional<std::string> setCompileTime(const std::string& buildDateText);
  // The stored build date; nothing before setCompileTime.
  static std::optional<std::string> currentCompileTime();
  // The build date (not today) as "yyyy-MM-dd".
  static std::optional<std::string> getCurrentDate();

  // Meeting scheduling texts, "yyyy-MM-dd HH:mm:ss" unless said otherwise.
  // Characters 11 to 15 ("HH:mm") of a text longer than 15 characters.
  static std::optional<std::string> getHourAndMinuteFormatWithMeetingAgenda(const std::string& text);
  // Up to the next quarter hour (0, 15, 30, 45 stay; 46-59 become 0 of the
  // next hour, and hour 24 becomes 0 of the same day), seconds kept.
  static std::optional<std::string> getQuarterMinuteFormatForCreateAgenda(const std::string& text);
  // Type 3 to type 0.
  static std::optional<std::string> getYYYYMMDDDateTypeWithMeetingTime(const std::string& text);
  // YES when now lies strictly later than the first 10 characters of date
  // and the 8 from position 11 of time, joined by a blank.
  static bool isSelectedDateAndSelectedTimeEarlierThanCurrentTime(const std::string& date,
                                                                  const std::string& time,
                                                                  const std::string& now);
  // YES when text lies strictly later than the deadline day at 23:59:00.
  static bool isSelectedDateLaterThanDeadlineDate(const std::string& text, const std::string& deadlineDay);
  // (end - start) in hours; a text of 16 characters gets ":00". 0 when
  // either is no date.
  static double compareStartString(const std::string& start, const std::string& end);
  // Start times from 08:00 to 21:00 inclusive.
  static bool judgeStartTimeIsRight(const std::string& text);
  // Both on the same day of the calendar; NO when either is no date.
  static bool isSameDayWithFirstTimeString(const std::string& first, const std::string& second);

  // Durations.
  // "HH:mm:ss" of the seconds, wrapping after 24 hours.
  static std::string getTimeStringWithDurationSeconds(int64_t seconds);
  // "mm:ss", and "HH:mm:ss" from 3600 seconds on (3723 -> "01:02:03").
  static std::string getHourAndMinuteFormatWithSeconds(uint32_t seconds);
  // The instant that many seconds after 1970-01-01 as "mm:ss" below 3600,
  // else "HH:mm:ss", in the default time zone.
  static std::string convertTime(int64_t seconds);
  // "h:m:s" as "<h>时<m>分钟<s>秒", leaving out the parts that are 0;
  // "0秒" when all are 0. Missing or non-numeric parts count as 0.
  static std::string convertTimeToPersonalLanguage(const std::string& text);
};

}  // namespace shellutil

#endif  // SHELLUTIL_TIMEUTIL_H
