// The shell's five debug-console commands: "nplogstart" and "nplogstop"
// move standard output and error into the document folder's "NPLog.txt" and
// back, "npmainthread" and "npallthread" dump back-traces of the main thread
// or of every thread into "Thread/<yyyyMMddHHmmss>/", "npallfd" lists the
// descriptors 0 to 511.
//
// A thread's back-trace is taken by that thread itself: a signal asks it,
// and a thread that does not answer within kThreadAnswerMs is listed
// without one.
//
// Thread safety: the commands run on the console's task; every function may
// be called from any thread. startWork once, on the main thread (it takes
// that thread as the main thread).
#ifndef SHELLMODEL_NPLOGUTIL_H
#define SHELLMODEL_NPLOGUTIL_H

#include <cstdint>
#include <string>

class NPLogUtil {
 public:
  // A bound of real time, not a timer: a thread stopped in a debugger or
  // with the signal blocked must not hold the console.
  static constexpr int kThreadAnswerMs = 500;
  static constexpr int kFdLimit = 512;

  // Registers the five commands; records the calling thread as the main one.
  static void startWork();

  // Flag 0 moves standard output and error, any other flag standard error
  // only. False when "NPLog.txt" could not be opened (the streams stay).
  static bool redirectNSLogToDocument(uint32_t flag);
  static void redirectDocumentToNSLog(uint32_t flag);
  static void npFdLog();

  // The back-trace texts (also used by the commands).
  static std::string mainThreadBacktrace();
  static std::string allThreadBacktrace();

  // The command functions as the console calls them.
  static int32_t npLogStart(uint32_t flag);
  static int32_t npLogStop(uint32_t flag);
  static int32_t npMainThread();
  static int32_t npAllThread();
  static int32_t npAllFd();
};

#endif  // SHELLMODEL_NPLOGUTIL_H
