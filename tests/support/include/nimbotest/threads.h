// The names and ids of a process's threads, for the checks that every
// thread of a program is named and that none outlives the program.
#ifndef NIMBOTEST_THREADS_H
#define NIMBOTEST_THREADS_H

#include <dirent.h>
#include <sys/types.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "nimbotest/files.h"

namespace nimbotest {

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define NIMBOTEST_RACE_DETECTOR 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) && !defined(NIMBOTEST_RACE_DETECTOR)
#define NIMBOTEST_RACE_DETECTOR 1
#endif

// The race detector's runtime starts a thread of its own, which keeps the
// name of the thread that started it: the program's.
#ifdef NIMBOTEST_RACE_DETECTOR
constexpr long kRuntimeThreads = 1;
#else
constexpr long kRuntimeThreads = 0;
#endif

// The names of a process's threads, its main thread first.
inline std::vector<std::string> ThreadNames(pid_t pid) {
  std::vector<std::string> names;
  const std::string base = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(base.c_str());
  if (dir == nullptr) return names;
  const std::string main = std::to_string(pid);
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::string name = ReadFile(base + "/" + e->d_name + "/comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    if (main == e->d_name)
      names.insert(names.begin(), name);
    else
      names.push_back(name);
  }
  closedir(dir);
  return names;
}

// The ids of a process's threads.
inline std::set<std::string> ThreadIds(pid_t pid) {
  std::set<std::string> ids;
  DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
  if (dir == nullptr) return ids;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] != '.') ids.insert(e->d_name);
  }
  closedir(dir);
  return ids;
}

// Whether no thread but the main one (and the runtime's own) carries the
// main thread's name.
inline bool OnlyTheMainThreadHasItsName(const std::vector<std::string>& names) {
  return !names.empty() && std::count(names.begin(), names.end(), names[0]) <= 1 + kRuntimeThreads;
}

// The names in one line, for a failure's message.
inline std::string NameList(const std::vector<std::string>& names) {
  std::string all;
  for (const std::string& n : names) all += n + ", ";
  return all;
}

}  // namespace nimbotest

#endif  // NIMBOTEST_THREADS_H
