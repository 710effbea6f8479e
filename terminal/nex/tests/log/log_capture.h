// Collects what the log task writes to the screen, for tests of the log,
// the console and the diagnostics, here and in the libraries above
// (target nex_testsupport).
#ifndef NEX_TESTS_LOG_CAPTURE_H
#define NEX_TESTS_LOG_CAPTURE_H

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nex/nexlog.h"
#include "nex/nextesting.h"

// Installs itself as the log task's screen sink while it lives (one at a
// time); safe to read from any thread.
class LogCapture {
 public:
  LogCapture() { NexLogSinkSet(&LogCapture::Sink, this); }
  ~LogCapture() { NexLogSinkSet(nullptr, nullptr); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Everything written so far, after the queue drained.
  std::string Text() {
    NexLogDrain(3000);
    std::lock_guard<std::mutex> g(mu_);
    return text_;
  }
  std::vector<std::string> Lines() {
    NexLogDrain(3000);
    std::lock_guard<std::mutex> g(mu_);
    return lines_;
  }
  void Clear() {
    NexLogDrain(3000);
    std::lock_guard<std::mutex> g(mu_);
    text_.clear();
    lines_.clear();
  }
  // Whether part was written (it may span several sink writes).
  bool Has(const std::string& part) { return Text().find(part) != std::string::npos; }
  // Sink writes (lines, mostly) that contain part.
  size_t Count(const std::string& part) {
    size_t n = 0;
    for (const std::string& l : Lines())
      if (l.find(part) != std::string::npos) n++;
    return n;
  }
  // The console's answer to a typed command line: what was written while it ran.
  std::string Run(const std::string& line) {
    Clear();
    NexCmdRun(line.c_str(), static_cast<u32>(line.size()));
    return Text();
  }

 private:
  static void Sink(const char* text, u32 len, u32, void* ctx) {
    auto* self = static_cast<LogCapture*>(ctx);
    std::lock_guard<std::mutex> g(self->mu_);
    self->text_.append(text, len);
    self->lines_.emplace_back(text, len);
  }

  std::mutex mu_;
  std::string text_;
  std::vector<std::string> lines_;
};

// Starts the log task for one test and stops it afterwards.
class LogSession {
 public:
  LogSession() { ok_ = CNexLog::LogInit(); }
  ~LogSession() { CNexLog::LogStop(); }
  bool ok() const { return ok_ != 0; }

 private:
  BOOL32 ok_;
};

#endif  // NEX_TESTS_LOG_CAPTURE_H
