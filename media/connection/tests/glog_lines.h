// The engine log's lines while an object of this class lives, for tests that
// look for a line.
#ifndef RTCMEDIA_TESTS_GLOG_LINES_H
#define RTCMEDIA_TESTS_GLOG_LINES_H

#include <glog/logging.h>

#include <string>

#include "nimbotest/recorder.h"

class GlogLines : public google::LogSink {
 public:
  GlogLines() { google::AddLogSink(this); }
  ~GlogLines() override { google::RemoveLogSink(this); }
  GlogLines(const GlogLines&) = delete;
  GlogLines& operator=(const GlogLines&) = delete;

  using google::LogSink::send;
  void send(google::LogSeverity severity, const char*, const char*, int,
            const google::LogMessageTime&, const char* message, size_t length) override {
    if (severity >= google::GLOG_ERROR) errors.Add(std::string(message, length));
    lines.Add(std::string(message, length));
  }

  bool Has(const std::string& part) const { return lines.CountIf(nimbotest::Contains(part)) > 0; }

  nimbotest::Recorder<std::string> lines;
  nimbotest::Recorder<std::string> errors;  // the lines at error level or above, too
};

#endif  // RTCMEDIA_TESTS_GLOG_LINES_H
