// Helpers of the configuration layer's tests, also used by system control's
// tests: temporary roots, the platform with the data-share store, the
// console's output and short polling waits.
#ifndef MTCONFIGSERVICE_TESTS_MTCFGTESTUTIL_H
#define MTCONFIGSERVICE_TESTS_MTCFGTESTUTIL_H

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "log/log_capture.h"
#include "mtdss/mtdss.h"
#include "nex/nexinit.h"
#include "nex/nextesting.h"
#include "nimbotest/eventually.h"
#include "nimbotest/files.h"
#include "nimbotest/temp_dir.h"

namespace mtcfgtest {

using nimbotest::Eventually;
using nimbotest::FileMode;
using nimbotest::TempDir;
using nimbotest::WriteFile;

inline bool IsDir(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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
  // An empty store for a test that needs one: the store lives as long as the
  // program, and another test (or another run of the same one) wrote into it.
  static bool FreshStore() {
    QuitDSS();
    u16 port = 0;
    if (InitDSS(&port) != 1) return false;
    InitDSSClient(port);
    return true;
  }
  void TearDown() override {
    QuitDSS();
    NexQuit();
  }
};

// Registers PlatformEnv for the whole program once, however many of its
// files ask (they share one program).
inline bool UsePlatformEnv() {
  static const bool registered = (::testing::AddGlobalTestEnvironment(new PlatformEnv), true);
  return registered;
}

// What the platform's log task shows on the console while it lives.
using Console = ::LogCapture;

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
