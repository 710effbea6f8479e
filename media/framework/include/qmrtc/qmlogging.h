// The media framework's log. Its own lines and those of its callers (the
// meeting library's channel websocket logs some through it) go through
// QMLogging; a host installs one handler that takes every line, as the
// meeting library does to fold them into its own log. Without a handler a
// line goes to the platform's log (foundation/log.h), secrets masked
// (redact/redact.h); a level outside the table is then dropped.
//
// While a handler is installed it also takes the media stack's own lines
// (its glog lines, "(file.cpp:line) text", INFO as 2, WARNING 4, ERROR and
// FATAL 8) from a serial queue of the framework's, in order; the RTC log of
// QMRTCCommonWebRtcMsgManager collects them too, masked.
//
// Levels: 1 verbose and 2 info (info), 4 warning, 8 error, 16 debug.
//
// Thread safety: any thread. The handler runs on the logging thread, after
// the framework has let go of its locks; it must not install another.
#ifndef QMRTC_QMLOGGING_H
#define QMRTC_QMLOGGING_H

#include <cstdint>
#include <functional>
#include <string>

namespace qmrtc {

enum : int {
  kQMLoggingLevelVerbose = 1,
  kQMLoggingLevelInfo = 2,
  kQMLoggingLevelWarning = 4,
  kQMLoggingLevelError = 8,
  kQMLoggingLevelDebug = 16,
};

// Gets the level as given and the finished text, unmasked: the host's log
// masks what it writes.
using QMLoggingHandler = std::function<void(int level, const std::string& message)>;

// Installs handler; an empty one restores the platform's log.
void QMLoggingSetLoggingHandler(QMLoggingHandler handler);

// The media stack's lines handed to a handler so far (for tests).
uint64_t QMLoggingStackLinesDelivered();

// One line from a printf-style format.
void QMLogging(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The part of path after its last '/' (the whole path without one); "" for
// null. Points into path.
const char* QMLoggingFileName(const char* path);

}  // namespace qmrtc

#endif  // QMRTC_QMLOGGING_H
