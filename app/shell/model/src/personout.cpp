#include "shellmodel/personout.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PERSONOUT_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PERSONOUT_SANITIZED 1
#endif
#endif
#ifdef PERSONOUT_SANITIZED
#include <sanitizer/common_interface_defs.h>

#include <cstdint>
#endif

namespace {

std::mutex g_personMu;
// The person's descriptor once standard output went to the log; -1 while
// standard output is still theirs.
int g_person = -1;

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

void PersonLine(const std::string& text) {
  const std::string line = text + "\n";
  std::lock_guard<std::mutex> g(g_personMu);
  // What stdio still holds comes first, so the log keeps its order.
  fflush(stdout);
  if (g_person >= 0) WriteAll(g_person, line);
  WriteAll(STDOUT_FILENO, line);
}

void PersonPrintf(const char* format, ...) {
  char buf[2048];
  va_list ap;
  va_start(ap, format);
  const int n = vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  if (n < 0) return;
  std::string text(buf, std::min(static_cast<size_t>(n), sizeof buf - 1));
  if (!text.empty() && text.back() == '\n') text.pop_back();
  PersonLine(text);
}

bool PersonKeepTerminal(const std::string& logFile, std::string* error) {
  std::lock_guard<std::mutex> g(g_personMu);
  if (g_person >= 0) return true;
  const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (log < 0) {
    if (error != nullptr) *error = strerror(errno);
    return false;
  }
  // Above the standard three, and not handed to the programs started later:
  // only this process writes the person's lines.
  const int person = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (person < 0) {
    if (error != nullptr) *error = strerror(errno);
    close(log);
    return false;
  }
#ifdef PERSONOUT_SANITIZED
  // A checker's report is read where the program was started (a test's
  // output), not in a log that goes with its folder.
  const int report = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (report >= 0) __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<uintptr_t>(report)));
#endif
  fflush(stdout);
  fflush(stderr);
  if (dup2(log, STDOUT_FILENO) < 0 || dup2(log, STDERR_FILENO) < 0) {
    if (error != nullptr) *error = strerror(errno);
    dup2(person, STDOUT_FILENO);
    close(person);
    close(log);
    return false;
  }
  close(log);
  g_person = person;
  return true;
}
