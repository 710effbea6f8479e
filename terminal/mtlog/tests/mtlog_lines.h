// The module log lines as the printers hand them to the log stack (the
// hook), for the tests of this library and of the libraries above (target
// mtlog_testsupport).
#ifndef MTLOG_TESTS_MTLOG_LINES_H
#define MTLOG_TESTS_MTLOG_LINES_H

#include <functional>
#include <string>
#include <vector>

#include "mtlog/mtlog.h"
#include "nimbotest/eventually.h"
#include "nimbotest/recorder.h"

namespace mtlogtest {

struct Line {
  u32 level;
  std::string tag;
  std::string text;
};

// Installs itself as the module log hook while it lives (one at a time);
// safe to read from any thread. Searches look at the line texts.
class LogLines {
 public:
  LogLines() { MtLogHookSet(&LogLines::Hook, this); }
  ~LogLines() { MtLogHookSet(nullptr, nullptr); }
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;

  std::vector<Line> All() const { return lines_.Snapshot(); }
  // Lines whose text contains part.
  size_t Count(const std::string& part) const { return lines_.CountIf(Contains(part)); }
  bool Has(const std::string& part) const { return Count(part) != 0; }
  // Waits until n lines contain part.
  bool Wait(const std::string& part, size_t n = 1, int ms = 5000) const {
    return lines_.WaitCountIf(Contains(part), n, ms);
  }
  // Every text, one a line, for failure messages.
  std::string Text() const {
    std::string s;
    for (const Line& l : lines_.Snapshot()) s += l.text + "\n";
    return s;
  }
  // The lines as they arrive, for waits on more than one text.
  const nimbotest::Recorder<Line>& recorder() const { return lines_; }

 private:
  static std::function<bool(const Line&)> Contains(const std::string& part) {
    return [part](const Line& l) { return l.text.find(part) != std::string::npos; };
  }
  static void Hook(u32 level, const char* tag, const char* text, void* ctx) {
    static_cast<LogLines*>(ctx)->lines_.Add(
        Line{level, tag != nullptr ? tag : "", text != nullptr ? text : ""});
  }
  nimbotest::Recorder<Line> lines_;
};

}  // namespace mtlogtest

#endif  // MTLOG_TESTS_MTLOG_LINES_H
