// The built program as a child process, for the program's tests.
#ifndef SHELL_TESTS_PROGRAM_UTIL_H
#define SHELL_TESTS_PROGRAM_UTIL_H

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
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

  // env: the variables to set on top of the test's own environment (in
  // place of its own of the same names; a name without "=" is left unset),
  // from which the console and program settings, the configuration folders
  // and the display are removed; the windows are drawn offscreen unless env
  // names QT_QPA_PLATFORM. path: the shipped program, or its test build that
  // ticks the settings window's telnet box once the stack has started.
  // args: the program's arguments.
  bool Start(const std::vector<std::string>& env, const char* path = SHELL_PROGRAM_PATH,
             std::vector<std::string> args = {}) {
    std::vector<std::string> vars;
    for (char** e = environ; *e != nullptr; e++) {
      std::string v = *e;
      const std::string name = Named(v);
      const bool given =
          std::any_of(env.begin(), env.end(), [&](const std::string& g) { return Named(g) == name; });
      if (given || v.rfind("NIMBO_", 0) == 0 || v.rfind("XDG_CONFIG_HOME=", 0) == 0 || v.rfind("XDG_STATE_HOME=", 0) == 0 ||
          v.rfind("HOME=", 0) == 0 || v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
          v.rfind("QT_QPA_PLATFORM=", 0) == 0 || v.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0)
        continue;
      vars.push_back(v);
    }
    if (std::none_of(env.begin(), env.end(),
                     [](const std::string& g) { return Named(g) == "QT_QPA_PLATFORM"; }))
      vars.push_back("QT_QPA_PLATFORM=offscreen");
#ifdef SHELL_LSAN_SUPPRESSIONS
    if (getenv("LSAN_OPTIONS") == nullptr) vars.push_back("LSAN_OPTIONS=suppressions=" SHELL_LSAN_SUPPRESSIONS);
#endif
    for (const std::string& g : env)
      if (g.find('=') != std::string::npos) vars.push_back(g);
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(&v[0]);
    envp.push_back(nullptr);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    // Told of an exec that failed: closed unread when the exec succeeds.
    int execFds[2];
    if (pipe2(execFds, O_CLOEXEC) != 0) {
      close(fds[0]);
      close(fds[1]);
      return false;
    }
    std::string program = path;
    std::vector<char*> argv = {&program[0]};
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      // Only async-signal-safe calls until the exec. The child ends with
      // the test: one killed (a timeout, Ctrl-C on a benchmark) leaves no
      // program or fake serving on behind it.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(127);
      dup2(fds[1], 1);
      dup2(fds[1], 2);
      execve(program.c_str(), argv.data(), envp.data());
      const int error = errno;
      ssize_t ignored = write(execFds[1], &error, sizeof error);
      (void)ignored;
      _exit(127);
    }
    close(fds[1]);
    close(execFds[1]);
    int error = 0;
    ssize_t got;
    do {
      got = read(execFds[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(execFds[0]);
    out_ = fds[0];
    output.Reset(out_);
    if (pid_ > 0 && got > 0) {
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    return pid_ > 0;
  }

  // Sends sig and waits (bounded) for the end; the exit status, or -1.
  int Stop(int sig, int ms = 10000) {
    if (pid_ <= 0) return -1;
    kill(pid_, sig);
    return Wait(ms);
  }

  // Waits (bounded) for the end the program comes to by itself; the exit
  // status, or -1.
  int Wait(int ms) {
    if (pid_ <= 0) return -1;
    int status = 0;
    // Read on meanwhile, so a full pipe never holds the program up.
    if (!nimbotest::Eventually(
            [&] {
              output.Drain(5);
              return waitpid(pid_, &status, WNOHANG) == pid_;
            },
            ms))
      return -1;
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

  pid_t pid() const { return pid_; }

  TextReader output;

 private:
  // The name of a "NAME=value" entry, or the entry itself.
  static std::string Named(const std::string& entry) { return entry.substr(0, entry.find('=')); }

  pid_t pid_ = -1;
  int out_ = -1;
};

// A program's banner: its "key=value" lines up to "ready" (cloudsim's).
inline std::map<std::string, std::string> ReadBanner(Program& sim) {
  std::map<std::string, std::string> got;
  if (!sim.output.WaitFor("ready", 30000)) return got;
  const std::string text = sim.output.All();
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const size_t eq = line.find('=');
    if (eq != std::string::npos) got[line.substr(0, eq)] = line.substr(eq + 1);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return got;
}

// Types a login into the console after its "Username:" and waits for what
// should follow ("->" once logged in, "Username:" again after a refusal).
inline bool EnterLogin(nimbotest::TelnetClient& t, const std::string& user, const std::string& password,
                       const char* next) {
  t.Line(user);
  if (!t.WaitFor("Password:")) return false;
  t.Line(password);
  return t.WaitFor(next);
}

// The TCP ports the process listens on (IPv4 and IPv6), from its open
// sockets and the kernel's tables.
inline std::vector<unsigned> ListeningPorts(pid_t pid) {
  std::vector<std::string> inodes;
  const std::string fdDir = "/proc/" + std::to_string(pid) + "/fd";
  if (DIR* d = opendir(fdDir.c_str())) {
    while (dirent* e = readdir(d)) {
      char target[128];
      const ssize_t n = readlink((fdDir + "/" + e->d_name).c_str(), target, sizeof(target) - 1);
      if (n <= 0) continue;
      target[n] = '\0';
      unsigned long inode = 0;
      if (sscanf(target, "socket:[%lu]", &inode) == 1) inodes.push_back(std::to_string(inode));
    }
    closedir(d);
  }
  std::vector<unsigned> ports;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    FILE* f = fopen(table, "r");
    if (f == nullptr) continue;
    char line[512];
    if (fgets(line, sizeof(line), f) == nullptr) {
      fclose(f);
      continue;
    }
    while (fgets(line, sizeof(line), f) != nullptr) {
      char local[64], remote[64], state[8];
      unsigned long inode = 0;
      if (sscanf(line, "%*s %63s %63s %7s %*s %*s %*s %*s %*s %lu", local, remote, state, &inode) != 4) continue;
      if (std::string(state) != "0A") continue;
      if (std::find(inodes.begin(), inodes.end(), std::to_string(inode)) == inodes.end()) continue;
      const char* colon = strrchr(local, ':');
      if (colon != nullptr) ports.push_back(static_cast<unsigned>(strtoul(colon + 1, nullptr, 16)));
    }
    fclose(f);
  }
  return ports;
}

}  // namespace shelltest

#endif  // SHELL_TESTS_PROGRAM_UTIL_H
