// Helpers of the log stack tests: console capture, temporary folders, file
// reads and waits on the file writer.
#ifndef LOGSTACK_TESTS_LOGSTACK_TEST_UTIL_H
#define LOGSTACK_TESTS_LOGSTACK_TEST_UTIL_H

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "nex/nexapp.h"
#include "nex/nexlog.h"
#include "nexlog/nexlog_internal.h"
#include "nexlog/nextelnet_internal.h"

namespace logtest {

// Polls (real short sleeps) until the condition holds or the time is up.
inline bool Eventually(const std::function<bool()>& fn, int maxMs = 5000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
  while (std::chrono::steady_clock::now() < end) {
    if (fn()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return fn();
}

// What the log task writes to the screen while the object lives.
class Console {
 public:
  Console() { NexLogSinkSet(&Console::Sink, this); }
  ~Console() { NexLogSinkSet(nullptr, nullptr); }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  std::string Text() {
    NexLogDrain(3000);
    std::lock_guard<std::mutex> g(mu_);
    return text_;
  }
  std::vector<std::string> Lines() {
    NexLogDrain(3000);
    std::lock_guard<std::mutex> g(mu_);
    return lines_;
  }
  bool Has(const std::string& part) { return Text().find(part) != std::string::npos; }
  size_t Count(const std::string& part) {
    size_t n = 0;
    for (const std::string& l : Lines())
      if (l.find(part) != std::string::npos) n++;
    return n;
  }
  void Clear() {
    NexLogDrain(3000);
    std::lock_guard<std::mutex> g(mu_);
    text_.clear();
    lines_.clear();
  }
  // The console's answer to a typed command line.
  std::string Run(const std::string& line) {
    Clear();
    NexCmdRun(line.c_str(), static_cast<u32>(line.size()));
    return Text();
  }

 private:
  static void Sink(const char* text, u32 len, u32, void* ctx) {
    auto* self = static_cast<Console*>(ctx);
    std::lock_guard<std::mutex> g(self->mu_);
    self->text_.append(text, len);
    self->lines_.emplace_back(text, len);
  }
  std::mutex mu_;
  std::string text_;
  std::vector<std::string> lines_;
};

// A fresh folder under the temporary directory, removed with its files.
class TempDir {
 public:
  TempDir() {
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") +
                       "/logstack_test_XXXXXX";
    char* p = mkdtemp(&tmpl[0]);
    if (p != nullptr) path_ = p;
  }
  ~TempDir() {
    if (!path_.empty()) RemoveTree(path_);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  static void RemoveTree(const std::string& dir) {
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string full = dir + "/" + name;
        struct stat st {};
        if (lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
          RemoveTree(full);
        } else {
          unlink(full.c_str());
        }
      }
      closedir(d);
    }
    rmdir(dir.c_str());
  }
  std::string path_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

inline long FileSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

inline unsigned Mode(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0xFFFFu;
}

// Messages queued to an application and not yet taken by its task.
inline u32 Waiting(u16 appId) {
  CApp* app = NexAppLookup(appId);
  if (app == nullptr) return 0;
  u32 n = app->m_dwMsgIncome - app->m_dwMsgProcessed;
  NexAppRelease(app);
  return n;
}

}  // namespace logtest

#endif  // LOGSTACK_TESTS_LOGSTACK_TEST_UTIL_H
