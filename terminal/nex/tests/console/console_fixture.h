// The console run on its own (log task + telnet daemon, no platform start) on
// loopback, with test commands registered once per process.
#ifndef NEX_TESTS_CONSOLE_FIXTURE_H
#define NEX_TESTS_CONSOLE_FIXTURE_H

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "log/log_capture.h"
#include "nex/nexclock.h"
#include "nex/nextelnet.h"
#include "nexlog/nextelnet_internal.h"
#include "nimbotest/text_client.h"

using nimbotest::TelnetClient;

// What the test commands saw.
struct CmdRecord {
  std::mutex mu;
  int calls = 0;
  uintptr_t args[NEX_CMD_ARG_MAX] = {};
  std::string text;  // the second argument of "tcmd" as text
};
CmdRecord& Record();

inline const char kUser[] = "admin";
inline const char kPassword[] = "s3cret";

class Console : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The clock must outlive the daemon, so it is a member destroyed after TearDown.
  nex::ManualClock* UseManualClock();
  // Stops, changes settings through fn and starts the console again.
  void Restart(const std::function<void()>& fn);
  unsigned WaitPort();
  bool Login(TelnetClient& c, const char* user = kUser, const char* pwd = kPassword);
  int Calls();
  // Console counters since SetUp.
  TNexTelnetStats Stats();

  std::unique_ptr<LogSession> log_;
  std::unique_ptr<nex::ManualClock> manual_;
  std::unique_ptr<nex::ScopedClock> scope_;
  unsigned port_ = 0;
  TNexTelnetStats base_{};
};

TNexNetAddr AnyV4(unsigned port);
TNexNetAddr V4(const char* ip, unsigned port);

#endif  // NEX_TESTS_CONSOLE_FIXTURE_H
