#include "shellutil/timeutil.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string_view>

#include "datetime/datetime.h"
#include "nex/nexclock.h"

namespace shellutil {

namespace {

constexpr const char* kTypePatterns[] = {
    "yyyy-MM-dd",          "yyyy-MM-dd HH",       "yyyy-MM-dd HH:mm",  "yyyy-MM-dd HH:mm:ss",
    "yyyy-MM-dd HH:mm:ss.SSS", "MM-dd",           "MM-dd HH",          "MM-dd HH:mm",
    "MM-dd HH:mm:ss",      "MM-dd HH:mm:ss.SSS",  "HH:mm",             "yyyyMMddHHmmss",
};
constexpr int32_t kTypeCount = static_cast<int32_t>(sizeof kTypePatterns / sizeof kTypePatterns[0]);
constexpr int32_t kTypeSeconds = 3;
constexpr int32_t kTypeDay = 0;

const char* patternOf(int32_t type) { return type >= 0 && type < kTypeCount ? kTypePatterns[type] : nullptr; }

using datetime::Setting;

icu::UnicodeString u16(const std::string& text) { return icu::UnicodeString::fromUTF8(text); }

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::optional<Date> parse(const std::string& text, const char* pattern, Setting setting = {}) {
  if (pattern == nullptr) return std::nullopt;
  return datetime::parse(text, pattern, setting);
}

std::optional<Date> parse(const icu::UnicodeString& text, const char* pattern, Setting setting = {}) {
  return parse(utf8(text), pattern, setting);
}

std::optional<std::string> format(Date date, const char* pattern, Setting setting = {}) {
  if (pattern == nullptr) return std::nullopt;
  return datetime::format(date, pattern, setting);
}

using datetime::Day;
using datetime::dayOf;
using datetime::leadingInteger;
using datetime::now;

// The UTF-16 units [start, start + length) of text; nothing when text is
// shorter.
std::optional<icu::UnicodeString> units(const std::string& text, int32_t start, int32_t length) {
  const icu::UnicodeString u = u16(text);
  if (u.length() < start + length) return std::nullopt;
  return icu::UnicodeString(u, start, length);
}

struct BuildDate {
  std::mutex mutex;
  std::optional<std::string> yyyymmdd;
};

BuildDate& buildDate() {
  static BuildDate* b = new BuildDate;
  return *b;
}

constexpr Setting kEnUs{"en_US", false};

}  // namespace

std::optional<std::string> TimeUtil::dateFormatWithType(int32_t type) {
  const char* p = patternOf(type);
  if (p == nullptr) return std::nullopt;
  return std::string(p);
}

uint32_t TimeUtil::timeStampWithString(const std::string& text, int32_t type) {
  const std::optional<Date> d = parse(text, patternOf(type));
  if (!d || !std::isfinite(*d) || std::fabs(*d) >= 9.2e18) return 0;
  return static_cast<uint32_t>(static_cast<int64_t>(*d));
}

std::optional<std::string> TimeUtil::timeStringWithStamp(double seconds, int32_t type) {
  return format(seconds, patternOf(type));
}

std::optional<std::string> TimeUtil::getCurrentLocalTime(int32_t type) { return format(now(), patternOf(type)); }

std::string TimeUtil::getCurrentLocalTime() { return format(now(), "yyyy-MM-dd HH:mm:ss").value_or(""); }

std::string TimeUtil::getCurrentPreciseSystemTime() {
  return format(now(), "yyyy-MM-dd HH:mm:ss.SSS").value_or("");
}

double TimeUtil::getCurrentLocalTimeStamp() { return static_cast<double>(nex::CurrentClock().WallNs()) / 1e9; }

std::optional<Date> TimeUtil::nsstringToDate(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return parse(text, "MM-dd HH:mm:ss", kEnUs);
}

bool TimeUtil::isTodayFromTimeString(const std::string& text) {
  const std::optional<icu::UnicodeString> head = units(text, 0, 10);
  if (!head) return false;
  const std::optional<Date> d = parse(*head, kTypePatterns[kTypeDay]);
  if (!d) return false;
  const std::optional<Day> day = dayOf(*d);
  const std::optional<Day> today = dayOf(now());
  return day && today && *day == *today;
}

std::optional<std::string> TimeUtil::setCompileTime() { return setCompileTime(__DATE__); }

std::optional<std::string> TimeUtil::setCompileTime(const std::string& buildDateText) {
  const std::optional<Date> d = parse(buildDateText, "MMM d yyyy", kEnUs);
  if (!d) return std::nullopt;
  std::optional<std::string> text = format(*d, "yyyyMMdd", kEnUs);
  if (!text) return std::nullopt;
  BuildDate& b = buildDate();
  std::lock_guard<std::mutex> lock(b.mutex);
  b.yyyymmdd = text;
  return text;
}

std::optional<std::string> TimeUtil::currentCompileTime() {
  BuildDate& b = buildDate();
  std::lock_guard<std::mutex> lock(b.mutex);
  return b.yyyymmdd;
}

std::optional<std::string> TimeUtil::getCurrentDate() {
  std::optional<Date> d;
  if (const std::optional<std::string> stored = currentCompileTime())
    d = parse(*stored, "yyyyMMdd", kEnUs);
  else
    d = parse(std::string(__DATE__), "MMM d yyyy", kEnUs);
  if (!d) return std::nullopt;
  return format(*d, "yyyy-MM-dd", kEnUs);
}

std::optional<std::string> TimeUtil::getHourAndMinuteFormatWithMeetingAgenda(const std::string& text) {
  const icu::UnicodeString u = u16(text);
  if (u.length() <= 15) return std::nullopt;
  return utf8(u.tempSubString(11, 5));
}

std::optional<std::string> TimeUtil::getQuarterMinuteFormatForCreateAgenda(const std::string& text) {
  // Read as wall-clock fields, so a time the local zone skips still moves by
  // its fields alone.
  constexpr Setting kFields{nullptr, true};
  const std::optional<Date> d = parse(text, kTypePatterns[kTypeSeconds], kFields);
  if (!d) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> c(
      icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(), icu::Locale::getDefault(), status));
  if (U_FAILURE(status)) return std::nullopt;
  c->setTime(*d * 1000.0, status);
  const int64_t year = c->get(UCAL_YEAR, status);
  const int64_t month = c->get(UCAL_MONTH, status) + 1;
  const int64_t day = c->get(UCAL_DATE, status);
  int64_t hour = c->get(UCAL_HOUR_OF_DAY, status);
  int64_t minute = c->get(UCAL_MINUTE, status);
  const int64_t second = c->get(UCAL_SECOND, status);
  if (U_FAILURE(status)) return std::nullopt;
  if (minute % 15 != 0) {
    minute = (minute / 15 + 1) * 15;
    if (minute == 60) {
      minute = 0;
      ++hour;
    }
  }
  if (hour == 24) hour = 0;  // the day stays as it was
  char out[128];
  snprintf(out, sizeof out, "%" PRId64 "-%02" PRId64 "-%02" PRId64 " %02" PRId64 ":%02" PRId64 ":%02" PRId64, year,
           month, day, hour, minute, second);
  return std::string(out);
}

std::optional<std::string> TimeUtil::getYYYYMMDDDateTypeWithMeetingTime(const std::string& text) {
  const std::optional<Date> d = parse(text, kTypePatterns[kTypeSeconds]);
  if (!d) return std::nullopt;
  return format(*d, kTypePatterns[kTypeDay]);
}

bool TimeUtil::isSelectedDateAndSelectedTimeEarlierThanCurrentTime(const std::string& date, const std::string& time,
                                                                   const std::string& nowText) {
  const std::optional<icu::UnicodeString> day = units(date, 0, 10);
  const std::optional<icu::UnicodeString> clock = units(time, 11, 8);
  if (!day || !clock) return false;
  icu::UnicodeString combined = *day;
  combined.append(u' ').append(*clock);
  const std::optional<Date> selected = parse(combined, kTypePatterns[kTypeSeconds]);
  const std::optional<Date> current = parse(nowText, kTypePatterns[kTypeSeconds]);
  return selected && current && *current > *selected;
}

bool TimeUtil::isSelectedDateLaterThanDeadlineDate(const std::string& text, const std::string& deadlineDay) {
  const std::optional<Date> selected = parse(text, kTypePatterns[kTypeSeconds]);
  const std::optional<Date> deadline = parse(deadlineDay + " 23:59:00", kTypePatterns[kTypeSeconds]);
  return selected && deadline && *selected > *deadline;
}

double TimeUtil::compareStartString(const std::string& start, const std::string& end) {
  icu::UnicodeString s = u16(start);
  icu::UnicodeString e = u16(end);
  if (s.length() == 16 || e.length() == 16) {
    s.append(u":00");
    e.append(u":00");
  }
  const std::optional<Date> from = parse(s, kTypePatterns[kTypeSeconds]);
  const std::optional<Date> to = parse(e, kTypePatterns[kTypeSeconds]);
  if (!from || !to) return 0;
  return (*to - *from) / 3600.0;
}

bool TimeUtil::judgeStartTimeIsRight(const std::string& text) {
  const std::optional<icu::UnicodeString> h = units(text, 11, 2);
  const std::optional<icu::UnicodeString> m = units(text, 14, 2);
  if (!h || !m) return false;
  const int64_t hour = leadingInteger(utf8(*h));
  const int64_t minute = leadingInteger(utf8(*m));
  if (hour < 8 || hour > 21) return false;
  return hour != 21 || minute == 0;
}

bool TimeUtil::isSameDayWithFirstTimeString(const std::string& first, const std::string& second) {
  const std::optional<Date> a = parse(first, kTypePatterns[kTypeSeconds]);
  const std::optional<Date> b = parse(second, kTypePatterns[kTypeSeconds]);
  if (!a || !b) return false;
  const std::optional<Day> da = dayOf(*a);
  const std::optional<Day> db = dayOf(*b);
  return da && db && *da == *db;
}

std::string TimeUtil::getTimeStringWithDurationSeconds(int64_t seconds) {
  int64_t s = seconds % 86400;
  if (s < 0) s += 86400;
  char out[16];
  snprintf(out, sizeof out, "%02d:%02d:%02d", static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
           static_cast<int>(s % 60));
  return out;
}

std::string TimeUtil::getHourAndMinuteFormatWithSeconds(uint32_t seconds) {
  char minutes[16];
  snprintf(minutes, sizeof minutes, "%02u:%02u", seconds % 3600 / 60, seconds % 60);
  if (seconds < 3600) return minutes;
  char out[32];
  snprintf(out, sizeof out, "%02u:%s", seconds / 3600, minutes);
  return out;
}

std::string TimeUtil::convertTime(int64_t seconds) {
  return format(static_cast<double>(seconds), seconds < 3600 ? "mm:ss" : "HH:mm:ss").value_or("");
}

std::string TimeUtil::convertTimeToPersonalLanguage(const std::string& text) {
  int64_t parts[3] = {0, 0, 0};
  size_t from = 0;
  for (int i = 0; i < 3 && from <= text.size(); ++i) {
    const size_t colon = text.find(':', from);
    parts[i] = leadingInteger(std::string_view(text).substr(from, colon == std::string::npos ? std::string::npos
                                                                                             : colon - from));
    if (colon == std::string::npos) break;
    from = colon + 1;
  }
  static const char* const kUnits[3] = {"时", "分钟", "秒"};
  std::string out;
  for (int i = 0; i < 3; ++i) {
    if (parts[i] <= 0) continue;
    char number[24];
    snprintf(number, sizeof number, "%" PRId64, parts[i]);
    out += number;
    out += kUnits[i];
  }
  return out.empty() ? std::string("0秒") : out;
}

}  // namespace shellutil
