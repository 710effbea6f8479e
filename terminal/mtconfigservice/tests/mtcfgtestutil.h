// Helpers of the configuration layer's tests: temporary roots, the platform
// with the data-share store, the console's output and short polling waits.
#ifndef MTCONFIGSERVICE_TESTS_MTCFGTESTUTIL_H
#define MTCONFIGSERVICE_TESTS_MTCFGTESTUTIL_H

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mtdss/mtdss.h"
#include "nex/nexinit.h"
#include "nexlog/nexlog_internal.h"
#include "nexlog/nextelnet_internal.h"

namespace mtcfgtest {

inline bool Eventually(const std::function<bool()>& cond, int ms = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

inline void RemoveTree(const std::string& dir) {
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      const std::string full = dir + "/" + name;
      struct stat st {};
      if (lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        chmod(full.c_str(), 0700);
        RemoveTree(full);
      } else {
        unlink(full.c_str());
      }
    }
    closedir(d);
  }
  rmdir(dir.c_str());
}

// A fresh directory below the system's temporary directory, removed at the end.
class TempDir {
 public:
  TempDir() {
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/mtcfg.XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) != nullptr) path_ = buf.data();
  }
  ~TempDir() {
    if (!path_.empty()) RemoveTree(path_);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline unsigned Mode(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0xFFFFu;
}

inline bool IsDir(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// The process's file creation mask (read without changing it for good).
inline unsigned Umask() {
  const mode_t m = umask(022);
  umask(m);
  return static_cast<unsigned>(m);
}

// The platform (console off) with the data-share store and its clients, for
// the whole test program.
class PlatformEnv : public ::testing::Environment {
 public:
  void SetUp() override {
    TNexInitParam p{};
    NexInitParamSetDefault(&p);
    ASSERT_TRUE(NexInitEx(&p));
    u16 port = 0;
    ASSERT_EQ(InitDSS(&port), 1);
    InitDSSClient(port);
  }
  void TearDown() override {
    QuitDSS();
    NexQuit();
  }
};

// What the platform's log task shows on the console while it lives.
class Console {
 public:
  Console() { NexLogSinkSet(&Console::Sink, this); }
  ~Console() { NexLogSinkSet(nullptr, nullptr); }
  std::string Text() {
    NexLogDrain(3000);
    std::lock_guard<std::mutex> g(mu_);
    return text_;
  }
  void Clear() {
    NexLogDrain(3000);
    std::lock_guard<std::mutex> g(mu_);
    text_.clear();
  }

 private:
  static void Sink(const char* text, u32 len, u32, void* ctx) {
    auto* self = static_cast<Console*>(ctx);
    std::lock_guard<std::mutex> g(self->mu_);
    self->text_.append(text, len);
  }
  std::mutex mu_;
  std::string text_;
};

// Runs a console line as the telnet console does.
inline EmNexCmdRun RunCommand(const std::string& line) {
  return NexCmdRun(line.c_str(), static_cast<u32>(line.size()));
}

inline size_t CountOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + part.size())) n++;
  return n;
}

}  // namespace mtcfgtest

#endif  // MTCONFIGSERVICE_TESTS_MTCFGTESTUTIL_H
