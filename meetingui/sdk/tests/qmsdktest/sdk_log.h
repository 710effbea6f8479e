// The SDK log's lines as the platform's log receives them. The I/O queue
// writes lines in order, so once a marker logged last is there, every line
// logged before it is too.
#ifndef QMSDKTEST_SDK_LOG_H
#define QMSDKTEST_SDK_LOG_H

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "foundationtest/log_capture.h"
#include "nimbotest/eventually.h"
#include "qmsdk/qmsdklogging.h"

namespace qmsdktest {

class SdkLog : public foundationtest::LogCapture {
 public:
  // Lines logged before, by an earlier test say, may still be on their way:
  // they are written, and dropped, before this capture counts.
  SdkLog() {
    EXPECT_TRUE(settle());
    clear();
  }
  // Waits until every line logged so far has been written.
  bool settle(int ms = 20000) {
    static std::atomic<int> next{0};
    const std::string marker = "settle-" + std::to_string(next++);
    QMSDKLogging(kQMSDKLogLevelInfo, "SdkLogMarker", marker.c_str());
    return nimbotest::Eventually([&] { return count("SdkLogMarker: " + marker) == 1; }, ms);
  }
  // Lines holding text, once every earlier line is written.
  size_t settledCount(const std::string& text) {
    EXPECT_TRUE(settle());
    return count(text);
  }
};

}  // namespace qmsdktest

#endif  // QMSDKTEST_SDK_LOG_H
