/*
 * Passes log lines to one replaceable sink, or to stderr while none is set. Setting and calling
 * the sink share one mutex, so lines reach it one at a time. The mutex and the sink are never
 * destroyed, so code that runs during static destruction can still log.
 */
#include "foundation/log.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

namespace foundation {
namespace {

std::mutex& sinkMutex() {
  static auto* mu = new std::mutex();
  return *mu;
}

LogSink& sinkSlot() {
  static auto* sink = new LogSink();
  return *sink;
}

void defaultSink(LogLevel level, std::string_view line) {
  // Debug and info lines show only once a sink has been set.
  if (level < LogLevel::kWarning) return;
  fprintf(stderr, "[platform] %s: %.*s\n", logLevelName(level), static_cast<int>(line.size()),
          line.data());
}

}  // namespace

const char* logLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::kDebug:
      return "debug";
    case LogLevel::kInfo:
      return "info";
    case LogLevel::kWarning:
      return "warning";
    case LogLevel::kError:
      return "error";
  }
  return "?";
}

// An empty sink brings the default back. The call waits for a line being logged, and a sink must
// not itself log, because the mutex is not recursive.
LogSink setLogSink(LogSink sink) {
  std::lock_guard<std::mutex> lock(sinkMutex());
  LogSink previous = std::move(sinkSlot());
  sinkSlot() = std::move(sink);
  return previous;
}

void log(LogLevel level, std::string_view line) {
  // The sink is called under the lock so that a sink being replaced is never
  // called after setLogSink returned.
  std::lock_guard<std::mutex> lock(sinkMutex());
  if (sinkSlot())
    sinkSlot()(level, line);
  else
    defaultSink(level, line);
}

void logf(LogLevel level, const char* format, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, format);
  int n = vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  if (n < 0) return;
  // vsnprintf returns the full length even when it cut the text: for 2000 bytes n is 2000, but buf
  // holds 1023.
  log(level, std::string_view(buf, std::min<size_t>(static_cast<size_t>(n), sizeof buf - 1)));
}

}  // namespace foundation
