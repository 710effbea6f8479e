// What the transport tests share: the engine's log lines as a recorder, the
// test CA trusted as the program's CA file, a media fake on it.
#ifndef RTCMEDIA_TESTS_TRANSPORT_TEST_UTIL_H
#define RTCMEDIA_TESTS_TRANSPORT_TEST_UTIL_H

#include <glog/logging.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cloudsim/media_signalling.h"
#include "cloudsim/test_ca.h"
#include "http_stack/lohttp.h"
#include "nimbotest/recorder.h"

namespace rtcmedia_test {

struct LogLine {
  bool error = false;  // ERROR or worse
  std::string text;
};

// Every glog line while it lives.
class LogCapture : public google::LogSink {
 public:
  LogCapture() { google::AddLogSink(this); }
  ~LogCapture() override { google::RemoveLogSink(this); }

  void send(google::LogSeverity severity, const char*, const char*, int,
            const google::LogMessageTime&, const char* message, size_t length) override {
    lines_.Add({severity >= google::GLOG_ERROR, std::string(message, length)});
  }

  const nimbotest::Recorder<LogLine>& lines() const { return lines_; }
  size_t Count(const std::string& part, bool error_only = false) const {
    return lines_.CountIf([&](const LogLine& l) {
      return (!error_only || l.error) && l.text.find(part) != std::string::npos;
    });
  }
  bool Wait(const std::string& part, size_t n = 1, bool error_only = false) const {
    return lines_.WaitCountIf(
        [&](const LogLine& l) {
          return (!error_only || l.error) && l.text.find(part) != std::string::npos;
        },
        n, 10000);
  }
  // Whether any line holds part.
  bool Any(const std::string& part) const { return Count(part) > 0; }

 private:
  nimbotest::Recorder<LogLine> lines_;
};

// A test CA trusted as the program's CA file, for the fixture's lifetime.
class TrustedCaTest : public ::testing::Test {
 protected:
  void SetUp() override { loHttpSetCaFile(ca_.ca_file().c_str()); }
  void TearDown() override { loHttpSetCaFile(nullptr); }

  std::unique_ptr<cloudsim::MediaSignallingServer> StartFake(
      cloudsim::MediaSignallingOptions options = cloudsim::MediaSignallingOptions()) {
    return std::make_unique<cloudsim::MediaSignallingServer>(&ca_, options);
  }

  cloudsim::TestCa ca_;
  LogCapture log_;
};

}  // namespace rtcmedia_test

#endif  // RTCMEDIA_TESTS_TRANSPORT_TEST_UTIL_H
