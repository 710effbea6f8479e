// Collects what the log task writes to the screen, for tests of the log,
// the console and the diagnostics.
#ifndef NEX_TESTS_LOG_CAPTURE_H
#define NEX_TESTS_LOG_CAPTURE_H

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nex/nexlog.h"
#include "nexlog/nexlog_internal.h"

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
  bool Contains(const std::string& s) { return Text().find(s) != std::string::npos; }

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
