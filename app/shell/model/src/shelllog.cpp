/*
 * Writes time-stamped lines to stderr and then passes the bare text, without the stamp, to an
 * optional hook. ShellLog formats its arguments and goes through ShellLogText.
 */
#include "shellmodel/shelllog.h"

#include <sys/time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace {

std::mutex& HookMutex() {
  static std::mutex m;
  return m;
}

ShellLogHook& Hook() {
  static ShellLogHook h;
  return h;
}

}  // namespace

void ShellLogText(const std::string& text) {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  tm local{};
  localtime_r(&tv.tv_sec, &local);
  char stamp[40];
  strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  // One write per line, so lines of two threads never interleave.
  char head[96];
  snprintf(head, sizeof head, "%s.%03ld Nimbo_Qen_Mac[%d] ", stamp, static_cast<long>(tv.tv_usec / 1000),
           static_cast<int>(getpid()));
  std::string line = head + text + "\n";
  fwrite(line.data(), 1, line.size(), stderr);
  fflush(stderr);
  ShellLogHook hook;
  {
    // Copying the hook under the lock and calling it afterwards lets a hook call ShellSetLogHook
    // without a deadlock.
    std::lock_guard<std::mutex> g(HookMutex());
    hook = Hook();
  }
  if (hook) hook(text);
}

void ShellLog(const char* format, ...) {
  char buf[4096];
  va_list ap;
  va_start(ap, format);
  // Formatted text is cut at 4095 bytes; ShellLogText itself has no such limit.
  vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  ShellLogText(buf);
}

void ShellSetLogHook(ShellLogHook hook) {
  std::lock_guard<std::mutex> g(HookMutex());
  Hook() = std::move(hook);
}
