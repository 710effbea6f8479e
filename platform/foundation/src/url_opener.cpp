/*
 * Opens web and mail addresses with the desktop's handler, or with a replacement set through
 * setUrlOpener. openUrl first applies isOpenableUrl and only then calls the current opener. The
 * desktop opener forks a short-lived child that starts xdg-open, and waits for that child alone,
 * so the handler itself may run on.
 */
#include "foundation/url_opener.h"

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "process/spawn.h"

namespace foundation {
namespace {

bool startsWith(const std::string& s, const char* prefix) {
  return s.compare(0, strlen(prefix), prefix) == 0;
}

class DesktopOpener final : public UrlOpener {
 public:
  bool open(const std::string& url) override {
    const std::string program = process::findProgram("xdg-open");
    if (program.empty()) {
      log(LogLevel::kWarning, "url: xdg-open not found, address not opened");
      return false;
    }
    // execve-style argument lists take mutable, zero-terminated char pointers, hence the copies.
    // They are made before the fork, because in the child another thread's heap lock could stay
    // held forever.
    std::vector<char> arg0(program.begin(), program.end());
    arg0.push_back('\0');
    std::vector<char> arg1(url.begin(), url.end());
    arg1.push_back('\0');
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    // Forked so the handler is nobody's child here and leaves no zombie. The
    // go-between runs no signal handler of ours (all are blocked across the
    // fork) and only starts the handler, in a session of its own.
    process::SpawnOptions options;
    options.newSession = true;
    const process::Spawn spawn(options);
    sigset_t all;
    sigset_t saved;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &saved);
    const pid_t child = fork();
    if (child == 0) {
      pid_t handler = -1;
      // _exit skips the exit handlers and the stdio flush, which belong to the parent.
      _exit(spawn.start(argv[0], argv, nullptr, &handler) == 0 ? 0 : 127);
    }
    const int forkError = errno;
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    if (child < 0) {
      logf(LogLevel::kWarning, "url: cannot start xdg-open: %s", strerror(forkError));
      return false;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // True means that the handler was started, not that it managed to show the address.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

std::atomic<UrlOpener*> gOpener{nullptr};

}  // namespace

bool isOpenableUrl(const std::string& url) {
  if (!startsWith(url, "https://") && !startsWith(url, "http://") && !startsWith(url, "mailto:"))
    return false;
  for (unsigned char c : url) {
    // Refuses controls, space and DEL. c is unsigned, so UTF-8 bytes from 0x80 up pass instead of
    // comparing as negative.
    if (c <= 0x20 || c == 0x7F) return false;
  }
  return true;
}

UrlOpener& desktopUrlOpener() {
  static auto* opener = new DesktopOpener();
  return *opener;
}

UrlOpener& urlOpener() {
  UrlOpener* o = gOpener.load(std::memory_order_acquire);
  // Null means that no replacement is set; setUrlOpener(nullptr) brings the desktop opener back.
  return o ? *o : desktopUrlOpener();
}

void setUrlOpener(UrlOpener* opener) { gOpener.store(opener, std::memory_order_release); }

bool openUrl(const std::string& url) {
  if (!isOpenableUrl(url)) {
    logf(LogLevel::kWarning, "url: refused an address that is not http, https or mailto (%zu bytes)",
         url.size());
    return false;
  }
  return urlOpener().open(url);
}

}  // namespace foundation
