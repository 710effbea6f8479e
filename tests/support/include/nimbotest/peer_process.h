// Two-process tests: this test program started again as the peer, running
// only one disabled test that stays skipped unless the marker variable is set.
#ifndef NIMBOTEST_PEER_PROCESS_H
#define NIMBOTEST_PEER_PROCESS_H

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cstring>
#include <string>
#include <vector>

#include "nimbotest/eventually.h"

extern char** environ;

namespace nimbotest {

// Starts /proc/self/exe as argv0 with --gtest_filter=test (disabled tests
// allowed) and var=value in its environment, replacing an inherited var.
// passFd >= 0 is given to the peer as descriptor asFd. The pid, or -1.
inline pid_t SpawnSelf(const char* argv0, const std::string& test, const std::string& var,
                       const std::string& value, int passFd = -1, int asFd = -1) {
  const std::string assign = var + "=" + value;
  const std::string prefix = var + "=";
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; e++)
    if (strncmp(*e, prefix.c_str(), prefix.size()) != 0) env.push_back(*e);
  env.push_back(const_cast<char*>(assign.c_str()));
  env.push_back(nullptr);
  const std::string filter = "--gtest_filter=" + test;
  const char* argv[] = {argv0, filter.c_str(), "--gtest_also_run_disabled_tests", nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (passFd >= 0) posix_spawn_file_actions_adddup2(&fa, passFd, asFd);
  pid_t pid = -1;
  const int rc =
      posix_spawn(&pid, "/proc/self/exe", &fa, nullptr, const_cast<char**>(argv), env.data());
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

// Waits up to ms for the peer to end by itself and kills it after that.
// Its exit status; -1 when it had to be killed, -2 when a signal ended it.
inline int ReapPeer(pid_t pid, int ms) {
  int status = 0;
  if (!Eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, ms)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

}  // namespace nimbotest

#endif  // NIMBOTEST_PEER_PROCESS_H
