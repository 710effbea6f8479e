// Where the stack's standard output goes (see nex/nexvos.h).
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "nex/nexvos.h"

namespace {

// Kept for the life of the process: tasks still print while it ends.
std::mutex& OutMutex() {
  static auto* mu = new std::mutex();
  return *mu;
}
FILE* g_pFile = nullptr;  // under OutMutex; null: standard output

}  // namespace

void NexStdoutVPrintf(const char* pchFormat, va_list ap) {
  if (pchFormat == nullptr) return;
  std::lock_guard<std::mutex> g(OutMutex());
  FILE* out = g_pFile != nullptr ? g_pFile : stdout;
  vfprintf(out, pchFormat, ap);
  fflush(out);
}

void NexStdoutPrintf(const char* pchFormat, ...) {
  va_list ap;
  va_start(ap, pchFormat);
  NexStdoutVPrintf(pchFormat, ap);
  va_end(ap);
}

BOOL32 NexStdoutSetFile(const char* pchPath) {
  FILE* file = nullptr;
  if (pchPath != nullptr && pchPath[0] != '\0') {
    const int fd = open(pchPath, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return FALSE;
    file = fdopen(fd, "a");
    if (file == nullptr) {
      close(fd);
      return FALSE;
    }
  }
  FILE* old = nullptr;
  {
    std::lock_guard<std::mutex> g(OutMutex());
    old = g_pFile;
    g_pFile = file;
  }
  if (old != nullptr) fclose(old);
  return TRUE;
}
