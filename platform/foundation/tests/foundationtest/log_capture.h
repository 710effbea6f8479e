// Captures the foundation's log lines for the life of the object.
#ifndef FOUNDATIONTEST_LOG_CAPTURE_H
#define FOUNDATIONTEST_LOG_CAPTURE_H

#include <string>
#include <vector>

#include "foundation/log.h"
#include "nimbotest/recorder.h"

namespace foundationtest {

// The constructor keeps the sink it replaces and the destructor puts it back, so captures can be
// nested if they are destroyed in the reverse order of their creation.
class LogCapture {
 public:
  LogCapture() {
    // The sink holds `this`, so the object must stay where it is while installed; the deleted
    // copies see to that.
    previous_ = foundation::setLogSink([this](foundation::LogLevel level, std::string_view line) {
      // The level name becomes part of the stored line, so count() can match on it too.
      lines_.Add(std::string(foundation::logLevelName(level)) + ": " + std::string(line));
    });
  }
  ~LogCapture() { foundation::setLogSink(previous_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const { return lines_.Snapshot(); }
  // Lines containing text.
  size_t count(const std::string& text) const {
    return lines_.CountIf([&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
  void clear() { lines_.Clear(); }

 private:
  nimbotest::Recorder<std::string> lines_;
  foundation::LogSink previous_;
};

}  // namespace foundationtest

#endif  // FOUNDATIONTEST_LOG_CAPTURE_H
