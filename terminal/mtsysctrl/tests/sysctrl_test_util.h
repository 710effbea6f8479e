// Helpers of system control's tests: temporary folders, log and console
// capture, messages with owned bodies, short polling waits.
#ifndef MTSYSCTRL_TESTS_SYSCTRL_TEST_UTIL_H
#define MTSYSCTRL_TESTS_SYSCTRL_TEST_UTIL_H

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mtlog/mtlog.h"
#include "mtmsg/mtmsg.h"
#include "nex/nex.h"
#include "nexlog/nexlog_internal.h"
#include "nexlog/nextelnet_internal.h"

namespace systest {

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

// A fresh folder (mode 0700) below the temporary folder, removed at the end.
class TempDir {
 public:
  TempDir() {
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/mtsysctrl.XXXXXX";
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

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline bool CopyFile(const std::string& from, const std::string& to, mode_t mode) {
  {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    if (!in || !out) return false;
    out << in.rdbuf();
  }
  return chmod(to.c_str(), mode) == 0;
}

inline size_t CountOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + part.size())) n++;
  return n;
}

// Lines of the module loggers.
class LogLines {
 public:
  LogLines() { MtLogHookSet(&LogLines::Hook, this); }
  ~LogLines() { MtLogHookSet(nullptr, nullptr); }
  size_t Count(const std::string& part) {
    std::lock_guard<std::mutex> g(mu_);
    size_t n = 0;
    for (const std::string& l : lines_) n += CountOf(l, part) != 0 ? 1 : 0;
    return n;
  }
  bool Has(const std::string& part) { return Count(part) != 0; }
  bool Wait(const std::string& part, size_t n = 1, int ms = 5000) {
    return Eventually([&] { return Count(part) >= n; }, ms);
  }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> g(mu_);
    return lines_;
  }
  void Clear() {
    std::lock_guard<std::mutex> g(mu_);
    lines_.clear();
  }
  std::string All() {
    std::string s;
    for (const std::string& l : Lines()) s += l + "\n";
    return s;
  }

 private:
  static void Hook(u32, const char* tag, const char* text, void* ctx) {
    auto* self = static_cast<LogLines*>(ctx);
    std::lock_guard<std::mutex> g(self->mu_);
    self->lines_.push_back(std::string(tag) + " " + text);
  }
  std::mutex mu_;
  std::vector<std::string> lines_;
};

// What the platform's log task shows on the console.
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

// A terminal message that owns its bodies.
class Msg {
 public:
  explicit Msg(const std::string& name) { msg_.SetMsgId(name); }
  template <class T>
  Msg& Add(const T& body) {
    auto* copy = new T(body);
    bodies_.emplace_back(copy);
    msg_.AddBody(copy);
    return *this;
  }
  CMtMsg* get() { return &msg_; }
  CMtMsg& operator*() { return msg_; }

 private:
  std::vector<std::unique_ptr<google::protobuf::Message>> bodies_;
  CMtMsg msg_;
};

}  // namespace systest

#endif  // MTSYSCTRL_TESTS_SYSCTRL_TEST_UTIL_H
