// Dates on ICU. Patterns are UTS #35 date patterns. A formatter is strict:
// a text must match its pattern whole, and an empty text is no date. Unless
// told otherwise it works in the default locale, its calendar and the
// default time zone as they are at the call. "Now" is the wall time of the
// replaceable clock (nex::CurrentClock). Texts are UTF-8.
//
// Thread safety: the free functions may be called from any thread; a
// Formatter belongs to one thread at a time.
#ifndef DATETIME_DATETIME_H
#define DATETIME_DATETIME_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace datetime {

// Seconds since 1970-01-01 00:00:00 UTC, with fractions.
using Date = double;

// Where a formatter differs from the process's defaults.
struct Setting {
  const char* locale = nullptr;  // null: the default locale
  bool utc = false;              // GMT instead of the default zone
};

// Nothing for a pattern ICU refuses or a text that does not match it.
std::optional<Date> parse(std::string_view text, std::string_view pattern, Setting setting = {});
// Nothing for a refused pattern, a date that is not finite or one the
// calendar cannot hold.
std::optional<std::string> format(Date date, std::string_view pattern, Setting setting = {});

// The wall time of the platform's clock in whole milliseconds.
Date now();

// Era, year, month and day of date in the default calendar and zone.
struct Day {
  int32_t era = 0, year = 0, month = 0, day = 0;
  bool operator==(const Day& o) const {
    return era == o.era && year == o.year && month == o.month && day == o.day;
  }
};
std::optional<Day> dayOf(Date date);

// Calendar days from the day of from to the day of to (negative when to's
// day comes first), in the default zone.
std::optional<int64_t> daysBetween(Date from, Date to);

// The default zone's offset from GMT at date, summer time included.
std::optional<int32_t> zoneOffsetSeconds(Date date);

// The number a text starts with, after blanks and a sign ("12ab" 12, "x"
// 0), held at the limits of 64 bits: how time fields and counts given as
// text are read.
int64_t leadingInteger(std::string_view text);

// One formatter set to one pattern at a time, for callers that keep one.
class Formatter {
 public:
  explicit Formatter(Setting setting = {});
  ~Formatter();
  Formatter(const Formatter&) = delete;
  Formatter& operator=(const Formatter&) = delete;

  // False (and parse and format give nothing until a good one is set) for
  // a pattern ICU refuses.
  bool setPattern(std::string_view pattern);
  // GMT, or the default zone as it is at each call.
  void setUtc(bool utc);
  std::optional<Date> parse(std::string_view text);
  std::optional<std::string> format(Date date);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace datetime

#endif  // DATETIME_DATETIME_H
