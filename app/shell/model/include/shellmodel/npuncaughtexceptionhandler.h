// The crash handler: uncaught exceptions and fault signals leave a crash
// report in the document folder's "Crash/CrashFile.txt".
//
// - An uncaught exception (the terminate handler) hands its type name, its
//   text and the call stack to the block, which builds and saves the report
//   and asks for the crash mail; then the process aborts, and that abort
//   keeps the exception's report.
// - SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP and SIGSYS are handled
//   on an alternate stack with async-signal-safe calls only: the report goes
//   to a file opened at start and is renamed over the crash file; SIGTRAP,
//   SIGFPE and SIGSYS also leave the mail mark. The signal then gets its
//   default action back and is raised again, so the process ends by it.
// - SIGPIPE is ignored. SIGINT and SIGTERM are the program's to quit with.
// The mail of a crash is offered at the next start (AppDelegateModel).
//
// Thread safety: startWork once, on the main thread, before other threads
// could crash; the rest from any thread.
#ifndef SHELLMODEL_NPUNCAUGHTEXCEPTIONHANDLER_H
#define SHELLMODEL_NPUNCAUGHTEXCEPTIONHANDLER_H

#include <functional>
#include <mutex>
#include <string>
#include <vector>

inline constexpr char kCrashFileName[] = "CrashFile.txt";
// Beside the crash file while its report asks for a mail.
inline constexpr char kCrashMailMarkName[] = "CrashMail";

class NPUncaughtExceptionHandler {
 public:
  using Block = std::function<void(const std::string& name, const std::string& reason,
                                   const std::vector<std::string>& callStack, bool sendMail, bool save)>;

  static NPUncaughtExceptionHandler& shareInstance();

  // The lines of the report that the signal handler cannot compute: the
  // version line and the system version. Set before startWork.
  static void setReportLines(const std::string& version, const std::string& systemVersion);
  // Stores the block, prepares the crash folder and installs the handlers.
  static void startWork(Block block);
  // The current thread's call stack, at most 128 frames, one line each.
  static std::vector<std::string> backtrace();
  // Whether a signal of that number asks for the mail.
  static bool signalSendsMail(int sig);

  Block uncaughtException() const;
  void setUncaughtException(Block block);

 private:
  NPUncaughtExceptionHandler() = default;
  mutable std::mutex mu_;
  Block block_;
};

#endif  // SHELLMODEL_NPUNCAUGHTEXCEPTIONHANDLER_H
