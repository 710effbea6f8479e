// The module log lines as the printers hand them to the log stack (the
// hook), for the tests of this library and of the libraries above (target
// mtlog_testsupport).
#ifndef MTLOG_TESTS_MTLOG_LINES_H
#define MTLOG_TESTS_MTLOG_LINES_H

#include <mutex>
#include <string>
#include <vector>

#include "mtlog/mtlog.h"
#include "nimbotest/eventually.h"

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

  std::vector<Line> All() {
    std::lock_guard<std::mutex> g(mu_);
    return lines_;
  }
  // Lines whose text contains part.
  size_t Count(const std::string& part) {
    std::lock_guard<std::mutex> g(mu_);
    size_t n = 0;
    for (const Line& l : lines_)
      if (l.text.find(part) != std::string::npos) n++;
    return n;
  }
  bool Has(const std::string& part) { return Count(part) != 0; }
  // Waits (polling) until n lines contain part.
  bool Wait(const std::string& part, size_t n = 1, int ms = 5000) {
    return nimbotest::Eventually([&] { return Count(part) >= n; }, ms);
  }
  // Every text, one a line, for failure messages.
  std::string Text() {
    std::lock_guard<std::mutex> g(mu_);
    std::string s;
    for (const Line& l : lines_) s += l.text + "\n";
    return s;
  }

 private:
  static void Hook(u32 level, const char* tag, const char* text, void* ctx) {
    auto* self = static_cast<LogLines*>(ctx);
    std::lock_guard<std::mutex> g(self->mu_);
    self->lines_.push_back(Line{level, tag != nullptr ? tag : "", text != nullptr ? text : ""});
  }
  std::mutex mu_;
  std::vector<Line> lines_;
};

}  // namespace mtlogtest

#endif  // MTLOG_TESTS_MTLOG_LINES_H
