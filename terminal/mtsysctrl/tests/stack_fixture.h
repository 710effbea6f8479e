// The whole stack in one process for the tests of system control and of the
// libraries it starts (target mtsysctrl_testsupport): MtSysStart on a
// temporary root with the manual clock. Every wait is bounded: a start that
// hangs fails the test instead of holding it.
#ifndef MTSYSCTRL_TESTS_STACK_FIXTURE_H
#define MTSYSCTRL_TESTS_STACK_FIXTURE_H

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "coretest/kept_clock.h"
#include "mtsysctrl/mtsysctrl.h"
#include "nex/nexclock.h"
#include "nimbotest/temp_dir.h"

namespace stacktest {

// The terminal record of the tests: the model, "Nimbo", "V1.0.0.20250101".
TTerminalInfo_Api Record(s32 nModel = 3);

// Makes <root>/cfg and <root>/state (0700) and gives them to system control
// as its configuration and log roots. False when they cannot be made.
bool UseRoots(const std::string& strRoot);

// What StartStack returns for a start that did not end in time (its thread
// is left behind).
constexpr s32 kStartHung = -2;

// MtSysStart(tRecord) on a thread of its own. The start waits once on the
// clock (before it starts signalling); the clock is moved on to the end of
// that wait as soon as the start is in it and the service application's
// handlers have subscribed, as they have by then on the real clock. The
// start's result, or kStartHung after dwBoundMs of real time.
s32 StartStack(nex::ManualClock& clock, const TTerminalInfo_Api& tRecord = Record(),
               u32 dwBoundMs = 60000);
// The same for a start that reaches MtSysStart through a caller of it (the
// bridge's MtStart): pfStart runs on a thread of its own.
s32 RunStart(nex::ManualClock& clock, const std::function<s32()>& pfStart, u32 dwBoundMs = 60000);

// A test on a fresh temporary root with the manual clock installed: the roots
// are set before each test, the stack stopped after it.
class StackFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  s32 StartStack(s32 nModel = 3) { return stacktest::StartStack(clock_, Record(nModel)); }
  // Moves the clock on by dwMs in steps of dwStepMs; after each step the
  // timer task has passed twice, so every timer due by then is posted.
  void Advance(u32 dwMs, u32 dwStepMs = 500);

  // System control's table as it publishes it, one service of it by alias
  // (null when absent), and a bounded wait until that service's entry
  // satisfies ok.
  static TMtSysCtrlView View();
  static const mt::TServiceInfo* Find(const TMtSysCtrlView& tView, const std::string& strAlias);
  static bool WaitEntry(const std::string& strAlias, const std::function<bool(const mt::TServiceInfo&)>& ok,
                        int nMs = 5000);

  nimbotest::TempDir tmp_{"stack"};
  std::string cfg_;    // the configuration root
  std::string state_;  // the log root
  nex::ManualClock& clock_ = nextest::KeptClock();
  nex::ScopedClock scope_{&clock_};
};

}  // namespace stacktest

#endif  // MTSYSCTRL_TESTS_STACK_FIXTURE_H
