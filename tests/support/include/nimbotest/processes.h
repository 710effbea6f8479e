// The processes a test's program left: found by a variable the test put in
// the program's environment, which every process it starts inherits, the
// daemons it starts and the services a bus of its starts included.
#ifndef NIMBOTEST_PROCESSES_H
#define NIMBOTEST_PROCESSES_H

#include <dirent.h>
#include <signal.h>

#include <string>
#include <vector>

#include "nimbotest/eventually.h"
#include "nimbotest/files.h"

namespace nimbotest {

// "<pid> <command line>" of every process, zombies aside, whose initial
// environment holds mark ("NAME=value") as one of its entries.
inline std::vector<std::string> MarkedProcesses(const std::string& mark) {
  std::vector<std::string> found;
  DIR* d = opendir("/proc");
  if (d == nullptr) return found;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    const std::string proc = std::string("/proc/") + e->d_name;
    const std::string env = ReadFile(proc + "/environ");
    if (env.find(std::string(1, '\0') + mark + '\0') == std::string::npos &&
        env.rfind(mark + '\0', 0) != 0)
      continue;
    const std::string status = ReadFile(proc + "/status");
    if (status.find("\nState:\tZ") != std::string::npos) continue;
    std::string cmd = ReadFile(proc + "/cmdline");
    for (char& c : cmd)
      if (c == '\0') c = ' ';
    found.push_back(std::string(e->d_name) + " " + cmd);
  }
  closedir(d);
  return found;
}

// The marked processes still there once ms passed without every one
// gone (empty when all went); those left are killed, so the next test
// starts clean.
inline std::vector<std::string> MarkedProcessesLeft(const std::string& mark, int ms) {
  std::vector<std::string> left;
  Eventually(
      [&] {
        left = MarkedProcesses(mark);
        return left.empty();
      },
      ms);
  for (const std::string& p : left) kill(std::stoi(p), SIGKILL);
  return left;
}

inline std::string Lines(const std::vector<std::string>& list) {
  std::string out;
  for (const std::string& s : list) out += s + "\n";
  return out;
}

}  // namespace nimbotest

#endif  // NIMBOTEST_PROCESSES_H
