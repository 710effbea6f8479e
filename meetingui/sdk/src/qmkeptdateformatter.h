// A date formatter kept for one pattern, for texts made on every record or
// request: a new ICU formatter costs tens of microseconds, a kept one a few.
//
// Thread safety: any thread; calls take turns on one lock.
#ifndef QMSDK_SRC_QMKEPTDATEFORMATTER_H
#define QMSDK_SRC_QMKEPTDATEFORMATTER_H

#include <mutex>
#include <optional>
#include <string>

#include "datetime/datetime.h"

class QMKeptDateFormatter {
 public:
  QMKeptDateFormatter(const char* pattern, datetime::Setting setting = {}) : formatter_(setting) {
    formatter_.setPattern(pattern);
  }
  // Nothing when the calendar cannot hold the date.
  std::optional<std::string> format(datetime::Date date) {
    std::lock_guard<std::mutex> lock(mutex_);
    return formatter_.format(date);
  }

 private:
  std::mutex mutex_;
  datetime::Formatter formatter_;
};

#endif  // QMSDK_SRC_QMKEPTDATEFORMATTER_H
