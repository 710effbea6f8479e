// The shell's own log: one line per call on standard error, with the local
// time and the process id in front, so "nplogstart" carries it into
// "NPLog.txt" with everything else the process prints.
//
// Callers never hand it a password, token or key.
//
// Thread safety: any thread. A hook (tests) sees every line as written and
// runs on the logging thread; it must not log itself.
#ifndef SHELLMODEL_SHELLLOG_H
#define SHELLMODEL_SHELLLOG_H

#include <functional>
#include <string>

void ShellLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The text as one line, unchanged (a percent sign stays a percent sign).
void ShellLogText(const std::string& text);

// Replaces the hook; an empty one removes it. Lines still go to standard
// error.
using ShellLogHook = std::function<void(const std::string& line)>;
void ShellSetLogHook(ShellLogHook hook);

#endif  // SHELLMODEL_SHELLLOG_H
