// Scheduling and duration texts through the time helpers: no crash, and a
// text that parses formats back to itself.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <unicode/timezone.h>

#include "foundation/log.h"
#include "shellutil/timeutil.h"

using shellutil::TimeUtil;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The initialiser of a static local runs once, on the first input, so the empty log sink and the
  // fixed zone stay in force for the later inputs of the process.
  static const bool quiet = [] {
    foundation::setLogSink([](foundation::LogLevel, std::string_view) {});
    // A zone without summer time, so every local time names one instant.
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Etc/GMT-8"));
    return true;
  }();
  (void)quiet;
  const std::string all(reinterpret_cast<const char*>(data), size);
  // Two texts: before and after the first '|'.
  const size_t bar = all.find('|');
  // Without a bar, find gives npos and substr(0, npos) takes the whole input, leaving b empty.
  // "x|y|z" splits into "x" and "y|z".
  const std::string a = all.substr(0, bar);
  const std::string b = bar == std::string::npos ? std::string() : all.substr(bar + 1);

  // Types 0 to 11 have patterns; -1 and 12 step just outside them at either end.
  for (int32_t type = -1; type <= 12; ++type) TimeUtil::timeStampWithString(a, type);
  TimeUtil::nsstringToDate(a);
  TimeUtil::isTodayFromTimeString(a);
  TimeUtil::setCompileTime(a);
  TimeUtil::getHourAndMinuteFormatWithMeetingAgenda(a);
  TimeUtil::getQuarterMinuteFormatForCreateAgenda(a);
  TimeUtil::isSelectedDateAndSelectedTimeEarlierThanCurrentTime(a, b, b);
  TimeUtil::isSelectedDateLaterThanDeadlineDate(a, b);
  TimeUtil::compareStartString(a, b);
  TimeUtil::judgeStartTimeIsRight(a);
  TimeUtil::isSameDayWithFirstTimeString(a, b);
  TimeUtil::convertTimeToPersonalLanguage(a);
  TimeUtil::getYYYYMMDDDateTypeWithMeetingTime(a);
  const uint32_t stamp = TimeUtil::timeStampWithString(a, 3);
  // Zero is the answer for text that does not parse and also for the epoch itself, so it proves
  // nothing about the round trip.
  if (stamp != 0) {
    const std::optional<std::string> back = TimeUtil::timeStringWithStamp(stamp, 3);
    // The stamps are compared, not the texts; abort is what makes the fuzzer record the input as a
    // failure.
    if (!back || TimeUtil::timeStampWithString(*back, 3) != stamp) abort();
  }
  int64_t seconds = 0;
  // Up to eight leading bytes form the number, highest first: 01 02 gives 258. Eight bytes
  // starting with 80 or more give a negative duration.
  for (size_t i = 0; i < size && i < 8; ++i) seconds = (seconds << 8) | data[i];
  TimeUtil::getTimeStringWithDurationSeconds(seconds);
  TimeUtil::getHourAndMinuteFormatWithSeconds(static_cast<uint32_t>(seconds));
  TimeUtil::convertTime(seconds);
  TimeUtil::timeStringWithStamp(static_cast<double>(seconds), 4);
  return 0;
}
