// The built program as a child process, for the program's tests.
#ifndef SHELL_TESTS_PROGRAM_UTIL_H
#define SHELL_TESTS_PROGRAM_UTIL_H

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "nimbotest/eventually.h"
#include "nimbotest/text_client.h"

extern char** environ;

namespace shelltest {

using nimbotest::TextReader;

// The program with its standard output and error on a pipe.
class Program {
 public:
  ~Program() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }

  // env: the variables to set on top of the test's own environment, from
  // which the console settings and the configuration folders are removed.
  bool Start(const std::vector<std::string>& env) {
    std::vector<std::string> vars;
    for (char** e = environ; *e != nullptr; e++) {
      std::string v = *e;
      if (v.rfind("NIMBO_CONSOLE_", 0) == 0 || v.rfind("XDG_CONFIG_HOME=", 0) == 0 ||
          v.rfind("XDG_STATE_HOME=", 0) == 0 || v.rfind("HOME=", 0) == 0)
        continue;
      vars.push_back(v);
    }
    vars.insert(vars.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(&v[0]);
    envp.push_back(nullptr);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    char path[] = SHELL_PROGRAM_PATH;
    char* argv[] = {path, nullptr};
    int rc = posix_spawn(&pid_, path, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out_ = fds[0];
    output.Reset(out_);
    if (rc != 0) pid_ = -1;
    return rc == 0;
  }

  // Sends sig and waits (bounded) for the end; the exit status, or -1.
  int Stop(int sig, int ms = 10000) {
    if (pid_ <= 0) return -1;
    kill(pid_, sig);
    int status = 0;
    if (!nimbotest::Eventually([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, ms)) return -1;
    pid_ = -1;
    output.Drain(2000);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // Still there (not ended, not reaped).
  bool Running() const {
    siginfo_t info{};
    return pid_ > 0 && waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
  }

  TextReader output;

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

// Types a login into the console after its "Username:" and waits for what
// should follow ("->" once logged in, "Username:" again after a refusal).
inline bool EnterLogin(nimbotest::TelnetClient& t, const std::string& user, const std::string& password,
                       const char* next) {
  t.Line(user);
  if (!t.WaitFor("Password:")) return false;
  t.Line(password);
  return t.WaitFor(next);
}

}  // namespace shelltest

#endif  // SHELL_TESTS_PROGRAM_UTIL_H
