/*
 * Turns text into dates and back through a kept ICU formatter, and answers calendar and zone
 * questions with a fresh ICU calendar or zone for each call. The free parse and format build a
 * Formatter, set its pattern and use it once, so strictness and zone handling live in one place. A
 * pattern has to be set before a Formatter gives results, and the zone is applied anew before each
 * conversion. Dates are seconds outside and milliseconds inside ICU, hence the factors of 1000 at
 * each crossing. Failures come back as an empty optional.
 */
#include "datetime/datetime.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "nex/nexclock.h"

namespace datetime {
namespace {

// Malformed UTF-8 becomes U+FFFD here instead of failing. Lengths and positions taken from the
// result count UTF-16 units, not bytes.
icu::UnicodeString u16(std::string_view text) {
  return icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// The caller owns the result in both cases: getGMT gives a shared object, which is why it is
// cloned, while createDefault already makes a new one.
icu::TimeZone* zoneFor(bool utc) {
  return utc ? icu::TimeZone::getGMT()->clone() : icu::TimeZone::createDefault();
}

// Built at each call, so it follows the default locale and zone of that moment. Null when ICU
// fails, which callers test before use.
std::unique_ptr<icu::Calendar> defaultCalendar() {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> c(icu::Calendar::createInstance(status));
  if (U_FAILURE(status)) return nullptr;
  return c;
}

}  // namespace

struct Formatter::Impl {
  Setting setting;
  std::string pattern;
  // Null until a pattern is accepted, and again after a refused one; parse and format test it
  // before anything else.
  std::unique_ptr<icu::SimpleDateFormat> format;

  // A fresh, strict formatter of pattern; none when ICU refuses it.
  void make(std::string_view p) {
    // Stored even if ICU then refuses it. That does no harm, because setPattern also rebuilds
    // whenever format is null.
    pattern.assign(p.data(), p.size());
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale =
        setting.locale != nullptr ? icu::Locale(setting.locale) : icu::Locale::getDefault();
    format = std::make_unique<icu::SimpleDateFormat>(u16(p), locale, status);
    // The constructor leaves an object behind even on failure, so it has to be dropped for null to
    // mean "no good pattern".
    if (U_FAILURE(status)) {
      format.reset();
      return;
    }
    // A lenient formatter would roll "2021-02-30" over to 2 March instead of refusing it.
    format->setLenient(false);
  }

  // The zone as it is now: GMT, or the default one, which may have changed
  // since the formatter was made.
  void zone() { format->adoptTimeZone(zoneFor(setting.utc)); }
};

Formatter::Formatter(Setting setting) : impl_(std::make_unique<Impl>()) {
  impl_->setting = setting;
}

Formatter::~Formatter() = default;

bool Formatter::setPattern(std::string_view pattern) {
  // The same pattern keeps the formatter, and with it the default locale read when it was made;
  // only the zone is refreshed later.
  if (!impl_->format || impl_->pattern != pattern) impl_->make(pattern);
  return impl_->format != nullptr;
}

// Needs no rebuild: the next parse or format reads the setting through zone().
void Formatter::setUtc(bool utc) { impl_->setting.utc = utc; }

std::optional<Date> Formatter::parse(std::string_view text) {
  if (!impl_->format || text.empty()) return std::nullopt;
  // Only after the null test above, since zone() dereferences format.
  impl_->zone();
  const icu::UnicodeString u = u16(text);
  icu::ParsePosition pos(0);
  const UDate ms = impl_->format->parse(u, pos);
  // ICU is content with a matching start, so the end position is compared too: "2021-03-04
  // 10:07:30x" stops at 19 of 20 units and is refused.
  if (pos.getErrorIndex() >= 0 || pos.getIndex() != u.length()) return std::nullopt;
  return ms / 1000.0;
}

std::optional<std::string> Formatter::format(Date date) {
  if (!impl_->format || !std::isfinite(date)) return std::nullopt;
  impl_->zone();
  icu::UnicodeString out;
  icu::FieldPosition field;
  UErrorCode status = U_ZERO_ERROR;
  // Through a calendar, so that an instant it cannot hold is refused rather
  // than formatted as something else.
  std::unique_ptr<icu::Calendar> calendar(impl_->format->getCalendar()->clone());
  // The clone carries the zone just set and the strictness from make(). A lenient calendar would
  // clamp an instant out of its range instead of reporting an error.
  calendar->setTime(date * 1000.0, status);
  if (U_FAILURE(status)) return std::nullopt;
  impl_->format->format(*calendar, out, field);
  return utf8(out);
}

std::optional<Date> parse(std::string_view text, std::string_view pattern, Setting setting) {
  Formatter f(setting);
  if (!f.setPattern(pattern)) return std::nullopt;
  return f.parse(text);
}

std::optional<std::string> format(Date date, std::string_view pattern, Setting setting) {
  Formatter f(setting);
  if (!f.setPattern(pattern)) return std::nullopt;
  return f.format(date);
}

// The integer division comes first and cuts to whole milliseconds: 250999999 ns past the second
// give .250, not .251.
Date now() { return static_cast<double>(nex::CurrentClock().WallNs() / 1000000) / 1000.0; }

std::optional<Day> dayOf(Date date) {
  std::unique_ptr<icu::Calendar> c = defaultCalendar();
  if (!c || !std::isfinite(date)) return std::nullopt;
  // One status runs through all the calls. ICU functions do nothing once it holds a failure, so a
  // single test at the end is enough.
  UErrorCode status = U_ZERO_ERROR;
  c->setTime(date * 1000.0, status);
  Day d;
  d.era = c->get(UCAL_ERA, status);
  d.year = c->get(UCAL_YEAR, status);
  // ICU counts months from zero, so March is 2.
  d.month = c->get(UCAL_MONTH, status);
  d.day = c->get(UCAL_DATE, status);
  if (U_FAILURE(status)) return std::nullopt;
  return d;
}

std::optional<int64_t> daysBetween(Date from, Date to) {
  std::unique_ptr<icu::Calendar> c = defaultCalendar();
  if (!c || !std::isfinite(from) || !std::isfinite(to)) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  c->setTime(from * 1000.0, status);
  // The Julian day number changes at local midnight, so 23:59 and 00:01 differ by 1 although two
  // minutes apart, and days of 23 or 25 hours count as one.
  const int64_t a = c->get(UCAL_JULIAN_DAY, status);
  c->setTime(to * 1000.0, status);
  const int64_t b = c->get(UCAL_JULIAN_DAY, status);
  if (U_FAILURE(status)) return std::nullopt;
  return b - a;
}

std::optional<int32_t> zoneOffsetSeconds(Date date) {
  if (!std::isfinite(date)) return std::nullopt;
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  int32_t raw = 0;
  int32_t dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  // The false says that the date is UTC and not local wall time. Both parts come back in
  // milliseconds: 3600000 and 3600000 give 7200 seconds.
  zone->getOffset(date * 1000.0, false, raw, dst, status);
  if (U_FAILURE(status)) return std::nullopt;
  return (raw + dst) / 1000;
}

int64_t leadingInteger(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  bool negative = false;
  // At most one sign is consumed; with no digit after it the value stays 0.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  uint64_t value = 0;
  bool over = false;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    const uint64_t digit = static_cast<uint64_t>(s[i] - '0');
    // Tested before multiplying, so value never passes 2^63. After 922337203685477580 a digit 8
    // still fits and gives 2^63 exactly, while a 9 sets over.
    if (value > (static_cast<uint64_t>(INT64_MAX) + 1 - digit) / 10) {
      over = true;
      break;
    }
    value = value * 10 + digit;
  }
  // 2^63 itself takes the INT64_MIN branch, which is its exact negative, so the cast below only
  // sees values an int64_t can hold.
  if (negative)
    return over || value > static_cast<uint64_t>(INT64_MAX) ? INT64_MIN
                                                            : -static_cast<int64_t>(value);
  return over || value > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(value);
}

}  // namespace datetime
