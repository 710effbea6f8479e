// Signal state as /proc shows it, for the checks of what a started program
// inherits.
#ifndef NIMBOTEST_SIGNALS_H
#define NIMBOTEST_SIGNALS_H

#include <pthread.h>
#include <signal.h>

#include <functional>
#include <string>
#include <thread>

namespace nimbotest {

constexpr unsigned long long SignalBit(int sig) { return 1ull << (sig - 1); }
// glibc's posix_spawn leaves its own two signals (32 and 33, which no
// program sees) ignored in the child.
constexpr unsigned long long kLibcSignals = SignalBit(32) | SignalBit(33);

// The set after name ("SigBlk", "SigIgn") in a /proc status text; all ones
// when it is missing.
inline unsigned long long SignalSet(const std::string& status, const std::string& name) {
  const size_t at = status.find(name + ":\t");
  if (at == std::string::npos) return ~0ull;
  return std::stoull(status.substr(at + name.size() + 2, 16), nullptr, 16);
}

// A shell script that writes its arguments' count, its arguments (one a
// line) and its own SigBlk and SigIgn lines into path, whole when it
// appears. The shell reads its status itself: a command it forked would see
// the mask the shell holds around the fork.
inline std::string SignalReportScript(const std::string& path) {
  return "#!/bin/sh\n"
         "{ printf '%s\\n' \"$#\" \"$@\"\n"
         "  while read -r k v; do case $k in SigBlk:|SigIgn:) printf '%s\\t%s\\n' \"$k\" \"$v\";; esac; "
         "done < /proc/$$/status; } > '" +
         path + ".tmp'\nmv '" + path + ".tmp' '" + path + "'\n";
}

// Runs fn on a thread of its own that blocks SIGINT and SIGTERM, as a
// program's signal waiter does, and waits for it.
inline void OnAThreadBlockingTheStopSignals(const std::function<void()>& fn) {
  std::thread([&] {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    fn();
  }).join();
}

}  // namespace nimbotest

#endif  // NIMBOTEST_SIGNALS_H
