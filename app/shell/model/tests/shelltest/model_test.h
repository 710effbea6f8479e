// What the shell's tests share: the shell's log lines, a private home folder
// for the application's files, a password store in memory, the application
// state reset around each test.
#ifndef SHELLTEST_MODEL_TEST_H
#define SHELLTEST_MODEL_TEST_H

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/folders.h"
#include "nimbotest/recorder.h"
#include "nimbotest/temp_dir.h"
#include "shellmodel/appsettings.h"
#include "shellmodel/nimboqenmodel.h"
#include "shellmodel/passwordstore.h"
#include "shellmodel/shelllog.h"

namespace shelltest {

// The shell's log lines while the object lives.
class ShellLogLines {
 public:
  ShellLogLines() {
    ShellSetLogHook([this](const std::string& line) { lines_.Add(line); });
  }
  ~ShellLogLines() { ShellSetLogHook(nullptr); }
  ShellLogLines(const ShellLogLines&) = delete;
  ShellLogLines& operator=(const ShellLogLines&) = delete;

  size_t Count(const std::string& text) const {
    return lines_.CountIf([&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
  bool Wait(const std::string& text, size_t n = 1, int ms = 5000) const {
    return lines_.WaitCountIf([&](const std::string& l) { return l.find(text) != std::string::npos; }, n, ms);
  }
  std::vector<std::string> All() const { return lines_.Snapshot(); }
  std::string Joined() const {
    std::string s;
    for (const std::string& l : All()) s += l + "\n";
    return s;
  }
  // The lines that contain text, in order.
  std::vector<std::string> With(const std::string& text) const {
    std::vector<std::string> v;
    for (const std::string& l : All())
      if (l.find(text) != std::string::npos) v.push_back(l);
    return v;
  }
  void Clear() { lines_.Clear(); }

 private:
  nimbotest::Recorder<std::string> lines_;
};

// A password store in memory; it can be made unavailable.
class MemoryPasswordStore : public PasswordStore {
 public:
  Result store(const std::string& user, const std::string& password) override {
    std::lock_guard<std::mutex> g(mu_);
    if (!available) return Result::kUnavailable;
    secrets[user] = password;
    return Result::kOk;
  }
  Result lookup(const std::string& user, std::string* password) override {
    std::lock_guard<std::mutex> g(mu_);
    if (!available) return Result::kUnavailable;
    auto it = secrets.find(user);
    if (it == secrets.end()) return Result::kNotFound;
    *password = it->second;
    return Result::kOk;
  }
  Result erase(const std::string& user) override {
    std::lock_guard<std::mutex> g(mu_);
    if (!available) return Result::kUnavailable;
    secrets.erase(user);
    return Result::kOk;
  }
  bool Has(const std::string& user) {
    std::lock_guard<std::mutex> g(mu_);
    return secrets.count(user) != 0;
  }
  std::string Get(const std::string& user) {
    std::lock_guard<std::mutex> g(mu_);
    return secrets.count(user) != 0 ? secrets[user] : std::string();
  }

  bool available = true;
  std::map<std::string, std::string> secrets;

 private:
  std::mutex mu_;
};

// A private home: the configuration root is <home>/.config/nimbo, the state
// root <home>/.local/state/nimbo. The application state and settings start
// fresh; passwords go to memory.
class ShellHome {
 public:
  ShellHome() : home_(tmp_.path()) {
    NimboQenModel::resetApplicationState();
    AppSettings s;
    s.consoleCredentialsConfigured = true;
    setAppSettings(s);
    setPasswordStore(&passwords);
  }
  ~ShellHome() {
    setPasswordStore(nullptr);
    setAppSettings(AppSettings());
    NimboQenModel::resetApplicationState();
  }
  ShellHome(const ShellHome&) = delete;
  ShellHome& operator=(const ShellHome&) = delete;

  const std::string& path() const { return tmp_.path(); }
  std::string ConfigRoot() const { return tmp_.path() + "/.config/nimbo"; }
  std::string StateRoot() const { return tmp_.path() + "/.local/state/nimbo"; }
  std::string SystemFile(const std::string& name) const { return ConfigRoot() + "/System/" + name; }

  MemoryPasswordStore passwords;

 private:
  nimbotest::TempDir tmp_{"shellhome"};
  foundation::ScopedHomeOverride home_;
};

}  // namespace shelltest

#endif  // SHELLTEST_MODEL_TEST_H
