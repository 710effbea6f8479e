// Log lines of platform/: the foundation and the window kit report bad input
// and refused calls here. The foundation links nothing of the terminal stack,
// so the program routes these lines into its own log by installing a sink.
//
// Thread safety: every function may be called from any thread. A sink runs on
// the thread that logs and must not log itself.
#ifndef FOUNDATION_LOG_H
#define FOUNDATION_LOG_H

#include <functional>
#include <string>
#include <string_view>

namespace foundation {

enum class LogLevel { kDebug, kInfo, kWarning, kError };

const char* logLevelName(LogLevel level);

using LogSink = std::function<void(LogLevel level, std::string_view line)>;

// Replaces the sink; an empty one restores the default, which writes
// "[platform] <level>: <line>" to standard error for warnings and errors.
// Returns the previous sink (empty for the default).
LogSink setLogSink(LogSink sink);

// Hands one line to the sink.
void log(LogLevel level, std::string_view line);

// printf-style convenience.
void logf(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace foundation

#endif  // FOUNDATION_LOG_H
