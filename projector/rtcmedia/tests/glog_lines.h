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
  void send(google::LogSeverity, const char*, const char*, int, const google::LogMessageTime&,
            const char* message, size_t length) override {
    lines.Add(std::string(message, length));
  }

  bool Has(const std::string& part) const { return lines.CountIf(nimbotest::Contains(part)) > 0; }

  nimbotest::Recorder<std::string> lines;
};

#endif  // RTCMEDIA_TESTS_GLOG_LINES_H
