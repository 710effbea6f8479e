// The module log lines with their tags, for the tests of the service
// application and of system control above it.
#ifndef MTSERVICE_TESTS_TAGGED_LOG_LINES_H
#define MTSERVICE_TESTS_TAGGED_LOG_LINES_H

#include <atomic>
#include <string>
#include <vector>

#include "mtlog_lines.h"
#include "nimbotest/eventually.h"

namespace srvtest {

// Every module log line as "<tag> <text>" (a console printer line has an
// empty tag), so that a search may take in the module's tag. Clear() forgets
// the lines so far. Holds the log hook while it lives (one at a time); safe
// to read from any thread.
class LogLines {
 public:
  std::vector<std::string> Lines() { return Tagged(lines_.All()); }
  void Clear() { from_ = lines_.All().size(); }
  // Lines that contain part.
  size_t Count(const std::string& part) { return CountIn(Lines(), part); }
  bool Has(const std::string& part) { return Count(part) != 0; }
  // Waits until n lines contain part.
  bool Wait(const std::string& part, size_t n = 1, int ms = 5000) {
    return lines_.recorder().WaitFor(
        [&](const std::vector<mtlogtest::Line>& all) { return CountIn(Tagged(all), part) >= n; }, ms);
  }
  // Every line, one a line, for failure messages.
  std::string All() {
    std::string s;
    for (const std::string& l : Lines()) s += l + "\n";
    return s;
  }

 private:
  std::vector<std::string> Tagged(const std::vector<mtlogtest::Line>& all) const {
    std::vector<std::string> out;
    for (size_t i = from_.load(); i < all.size(); i++) out.push_back(all[i].tag + " " + all[i].text);
    return out;
  }
  static size_t CountIn(const std::vector<std::string>& lines, const std::string& part) {
    size_t n = 0;
    for (const std::string& l : lines)
      if (l.find(part) != std::string::npos) n++;
    return n;
  }
  mtlogtest::LogLines lines_;
  std::atomic<size_t> from_{0};
};

}  // namespace srvtest

#endif  // MTSERVICE_TESTS_TAGGED_LOG_LINES_H
