// The process's default ICU time zone, which local dates read, set for the
// life of a test and put back after it.
#ifndef DATETIMETEST_DEFAULT_ZONE_H
#define DATETIMETEST_DEFAULT_ZONE_H

#include <unicode/timezone.h>

#include <memory>

namespace datetimetest {

class DefaultZone {
 public:
  explicit DefaultZone(const char* id) : previous_(icu::TimeZone::createDefault()) { use(id); }
  ~DefaultZone() { icu::TimeZone::adoptDefault(previous_.release()); }
  DefaultZone(const DefaultZone&) = delete;
  DefaultZone& operator=(const DefaultZone&) = delete;

  // Another zone until the end (or the next use).
  static void use(const char* id) {
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(id));
  }

 private:
  std::unique_ptr<icu::TimeZone> previous_;
};

}  // namespace datetimetest

#endif  // DATETIMETEST_DEFAULT_ZONE_H
