/*
 * Converts between date texts and dates held as seconds since 1970, and builds labels such as
 * relative days and the span between two times. Pattern work goes through one process-wide
 * formatter, reached by a handle that sharedDateFormatter builds from a mutex and that formatter.
 * A method that parses and then formats passes one handle to both helpers. Between uses the
 * formatter stands in the default zone, and formatWith relies on this because it sets only the
 * pattern. A failed parse or format is logged and comes back from the helpers as an empty
 * optional.
 */
#include "qmsdk/qmdateutils.h"

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "qmcodepoints.h"
#include "qmsdk/qmbundletext.h"
#include "qmsdk/qmdictionary.h"
#include "qmsdk/qmsdklogging.h"

namespace {

constexpr const char* kDateTag = "QMDateUtils";
// Seconds from 1970 to the platform's reference date, 1 January 2001 (UTC).
constexpr double kReferenceDate = 978307200;

// Allocated once and never deleted, as is the formatter below, so both still exist for code that
// runs while static objects are being destroyed.
std::mutex& formatterMutex() {
  static auto* mu = new std::mutex();
  return *mu;
}

datetime::Formatter& formatterItself() {
  static auto* f = new datetime::Formatter();
  return *f;
}

// For log lines: a text cut short, so a bad input does not flood the log.
std::string shown(std::string_view text) {
  // The limit counts bytes: a text of 64 is logged whole, while one of 65 loses its last byte and
  // gains the dots.
  constexpr size_t kShown = 64;
  return std::string(text.substr(0, kShown)) + (text.size() > kShown ? "..." : "");
}

// REQUIRES: the shared formatter's handle. The formatter is left in the
// default zone.
std::optional<double> parseWith(const QMDateUtils::SharedFormatter& f, std::string_view text,
                                const std::string& pattern, bool utc = false) {
  // The zone is set before the parse and put back on the failing path too; otherwise a later
  // formatWith would write its times in UTC.
  f->setUtc(utc);
  std::optional<double> date;
  if (f->setPattern(pattern)) date = f->parse(text);
  f->setUtc(false);
  if (!date) {
    const std::string t = shown(text);
    QMLogWarn(kDateTag, "\"%s\" is no date of the pattern \"%s\"", t.c_str(), pattern.c_str());
  }
  return date;
}

std::optional<std::string> formatWith(const QMDateUtils::SharedFormatter& f, double date,
                                      const std::string& pattern) {
  std::optional<std::string> text;
  if (f->setPattern(pattern)) text = f->format(date);
  if (!text)
    QMLogWarn(kDateTag, "%f cannot be written with the pattern \"%s\"", date, pattern.c_str());
  return text;
}

// The text's code points as texts of their own.
std::vector<std::string_view> codePointsOf(std::string_view s) {
  // The views point into the caller's text, so that text must outlive the vector.
  std::vector<std::string_view> out;
  forEachCodePoint(
      s, [&](size_t begin, size_t end, UChar32) { out.push_back(s.substr(begin, end - begin)); });
  return out;
}

std::string joined(const std::vector<std::string_view>& chars, size_t from, size_t count) {
  std::string out;
  // A count that runs past the end stops at the last code point, so a caller may pass chars.size()
  // to mean the rest.
  for (size_t i = from; i < chars.size() && i < from + count; i++) out.append(chars[i]);
  return out;
}

long long millisecondsOf(const nlohmann::json& value, const char* which) {
  if (!value.is_number() && !value.is_string()) {
    QMLogWarn(kDateTag, "timeStringWithStartTime: the %s time is a value of type %s", which,
              value.type_name());
    // A wrong type, booleans and null included, counts as 0 milliseconds, so that end of the span
    // is written as the start of 1970.
    return 0;
  }
  return QM_longLongValue(value);
}

}  // namespace

QMDateUtils::SharedFormatter QMDateUtils::sharedDateFormatter() {
  return SharedFormatter(formatterMutex(), &formatterItself());
}

std::optional<QMDateUtils::Date> QMDateUtils::stringToDate(QMStringRef text,
                                                           const std::string& format) {
  if (!text.present()) return std::nullopt;
  return parseWith(sharedDateFormatter(), text.text(), format);
}

std::optional<std::string> QMDateUtils::dateString(Date date, const std::string& format) {
  return formatWith(sharedDateFormatter(), date, format);
}

std::optional<std::string> QMDateUtils::dateString(QMStringRef text, const std::string& fromFormat,
                                                   const std::string& toFormat) {
  if (!text.present()) return std::nullopt;
  const SharedFormatter f = sharedDateFormatter();
  const std::optional<Date> date = parseWith(f, text.text(), fromFormat);
  if (!date) return std::nullopt;
  return formatWith(f, *date, toFormat);
}

std::optional<std::string> QMDateUtils::convertToDateTimeWithString(QMStringRef text,
                                                                    const std::string& format) {
  if (!text.present()) return std::nullopt;
  const SharedFormatter f = sharedDateFormatter();
  // The input is read as UTC and parseWith then restores the default zone, so the output is local:
  // in a zone of UTC+8, "2024-01-01 00:00:00" becomes "2024-01-01 08:00".
  const std::optional<Date> date = parseWith(f, text.text(), "yyyy-MM-dd HH:mm:ss", true);
  if (!date) return std::nullopt;
  return formatWith(f, *date, format.empty() ? std::string("yyyy-MM-dd HH:mm") : format);
}

std::optional<QMDateUtils::Date> QMDateUtils::shortDate(Date date) {
  const SharedFormatter f = sharedDateFormatter();
  // Writing only the day and reading it back drops the time, which leaves the start of that day in
  // the default zone.
  const std::optional<std::string> day = formatWith(f, date, "yyyy-MM-dd");
  if (!day) return std::nullopt;
  return parseWith(f, *day, "yyyy-MM-dd");
}

std::optional<QMDateUtils::DayDifference> QMDateUtils::differsDaysFromDate(Date from, Date to) {
  const std::optional<int64_t> days = datetime::daysBetween(from, to);
  if (!days) return std::nullopt;
  // Division truncates toward zero, so both parts carry the sign of the difference: -10 days give
  // -1 and -3, and the first times 7 plus the second is -10 again.
  return DayDifference{*days / 7, *days % 7};
}

std::optional<std::string> QMDateUtils::dateIdentifierNow() {
  return dateString(datetime::now(), "yyyyMMddHHmmssfff");
}

QMDateUtils::Date QMDateUtils::localizedDate(Date date) {
  // The sum is no longer the same instant: read as UTC, it shows the local clock. In a zone of
  // UTC+8 it is the date plus 28800; with no offset known the date comes back unchanged.
  return date + datetime::zoneOffsetSeconds(date).value_or(0);
}

std::optional<std::string> QMDateUtils::localizedShortDateString(Date date) {
  const std::optional<DayDifference> d = differsDaysFromDate(datetime::now(), date);
  if (!d) return std::nullopt;
  // Whole days decide today and yesterday, so that a date a week away is
  // neither.
  const int64_t days = d->weekOfMonth * 7 + d->day;
  // A difference of -8 splits into -1 and -1, and the joined count keeps it from passing for
  // yesterday; it gets the full date. What reaches the weekday pattern is -6 to -2 and 1 to 6.
  const char* pattern = days == 0             ? "HH:mm"
                        : days == -1          ? "昨天 HH:mm"
                        : d->weekOfMonth != 0 ? "yyyy年MM月dd日 HH:mm"
                                              : "EEEE HH:mm";
  return dateString(date, pattern);
}

std::optional<std::string> QMDateUtils::localizedShortDateStringFromInterval(
    double sinceReferenceDate) {
  return localizedShortDateString(sinceReferenceDate + kReferenceDate);
}

std::string QMDateUtils::utcOffsetText(Date date) {
  const int32_t offset = datetime::zoneOffsetSeconds(date).value_or(0);
  // The sign is taken off first so that division and remainder work on a positive number: -12600
  // gives 3 and 30, written "UTC-3:30", while 28800 gives "UTC+8" without minutes.
  const int32_t magnitude = std::abs(offset);
  const int32_t hours = magnitude / 3600;
  const int32_t minutes = magnitude % 3600 / 60;
  char text[32];
  if (minutes != 0)
    snprintf(text, sizeof text, "UTC%c%d:%02d", offset < 0 ? '-' : '+', hours, minutes);
  else
    snprintf(text, sizeof text, "UTC%c%d", offset < 0 ? '-' : '+', hours);
  return text;
}

std::string QMDateUtils::timeStringWithStartTime(int64_t startMs, int64_t endMs) {
  // Integer division drops the milliseconds before the conversion: 1700000000999 becomes
  // 1700000000.
  const Date start = static_cast<Date>(startMs / 1000);
  const Date end = static_cast<Date>(endMs / 1000);
  const std::optional<datetime::Day> startDay = datetime::dayOf(start);
  const std::optional<datetime::Day> endDay = datetime::dayOf(end);
  std::string span;
  {
    const SharedFormatter f = sharedDateFormatter();
    // Within one day the date is written once, as in "2024-05-06  09:00 ~ 10:30". A day that
    // cannot be determined fails this test and takes the longer form.
    if (startDay && endDay && *startDay == *endDay) {
      span = " " + formatWith(f, start, "yyyy-MM-dd").value_or("") + "  " +
             formatWith(f, start, "HH:mm").value_or("") + " ~ " +
             formatWith(f, end, "HH:mm").value_or("");
    } else {
      // Year numbers repeat across eras, so both must match before the end drops its year, as in
      // "2024-05-06 23:00 ~ 05-07 00:30".
      const bool sameYear =
          startDay && endDay && startDay->era == endDay->era && startDay->year == endDay->year;
      span = " " + formatWith(f, start, "yyyy-MM-dd HH:mm").value_or("") + " ~ " +
             formatWith(f, end, sameYear ? "MM-dd HH:mm" : "yyyy-MM-dd HH:mm").value_or("");
    }
  }
  // The zone of the start, where the local times are read.
  span += "(" + utcOffsetText(start) + ")";
  // Removes the blank that both forms start with; the blanks inside the span stay.
  const size_t first = span.find_first_not_of(' ');
  const size_t last = span.find_last_not_of(' ');
  return first == std::string::npos ? std::string() : span.substr(first, last - first + 1);
}

std::string QMDateUtils::timeStringWithStartTime(const nlohmann::json& start,
                                                 const nlohmann::json& end) {
  return timeStringWithStartTime(millisecondsOf(start, "start"), millisecondsOf(end, "end"));
}

std::optional<std::string> QMDateUtils::formateTimeString(QMStringRef text) {
  if (!text.present()) return std::nullopt;
  const std::string input(text.text());
  // Positions count code points, not bytes. The views point into input, which is why the text is
  // copied to a local that outlives them.
  const std::vector<std::string_view> chars = codePointsOf(input);
  // "MM-dd HH:mm:ss": the day at 0, the day of the month at 3, the hour at
  // 6, the time from 6.
  constexpr size_t kLength = 14;
  if (chars.size() < kLength) {
    const std::string t = shown(input);
    QMLogWarn(kDateTag, "formateTimeString: \"%s\" is shorter than MM-dd HH:mm:ss", t.c_str());
    return input;
  }
  const std::optional<std::string> nowText = dateString(datetime::now(), "MM-dd HH:mm:ss");
  // Without a current time there is nothing to compare with, so the input goes back unchanged.
  if (!nowText) return input;
  const std::vector<std::string_view> today = codePointsOf(*nowText);
  std::string label;
  // When month and day match today's, the label names the half of the day. The hour is compared as
  // text, which works for two digits: "09" sorts before "12".
  if (joined(chars, 0, 5) == joined(today, 0, 5)) {
    label = QMBundleText(joined(chars, 6, 2) < "12" ? "TIME_MORNING" : "TIME_AFTERNOON");
  } else {
    const int64_t day = datetime::leadingInteger(joined(chars, 3, 2));
    const int64_t todayDay = datetime::leadingInteger(joined(today, 3, 2));
    // The relative words are used only when the bundle's language flag is Chinese; otherwise the
    // month and day are kept and the result reads like the input.
    const bool chinese = QMBundleText("APPLICATION_LANGUAGE_FLAG") == "中文";
    if (chinese && todayDay == day + 1)
      label = "昨天 ";
    else if (chinese && todayDay == day + 2)
      label = "前天 ";
    else if (chinese && day == todayDay + 1)
      label = "明天 ";
    else if (chinese && day == todayDay + 2)
      label = "后天 ";
    else
      label = joined(chars, 0, 5) + " ";
  }
  return label + joined(chars, 6, chars.size());
}
