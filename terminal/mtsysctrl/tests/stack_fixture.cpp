/*
 * Runs the whole stack inside the test process on a clock that only moves when told to. RunStart
 * puts the start on a second thread, while the calling thread watches for its clock wait and moves
 * the clock to the end of it. The fixture sets the roots before the test body, then drives timers
 * through Advance and polls the published service table through WaitEntry.
 */
#include "stack_fixture.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

#include "coretest/timer_passes.h"
#include "mtdispatch/mtmsgbus.h"
#include "mtservice/mtservice.h"
#include "mtsysctrlinner.h"
#include "mtutils/mtsysdir.h"
#include "nimbotest/eventually.h"
#include "structcfg.pb.h"

namespace stacktest {

TTerminalInfo_Api Record(s32 nModel) {
  TTerminalInfo_Api t{};
  t.nModel = nModel;
  snprintf(t.achModelName, sizeof(t.achModelName), "%s", "Nimbo");
  snprintf(t.achSoftwareVer, sizeof(t.achSoftwareVer), "%s", "V1.0.0.20250101");
  return t;
}

bool UseRoots(const std::string& strRoot) {
  if (strRoot.empty()) return false;
  const std::string cfg = strRoot + "/cfg", state = strRoot + "/state";
  // mkdir also fails on an existing folder, so a second call on the same root returns false before
  // touching the roots.
  if (mkdir(cfg.c_str(), 0700) != 0 || mkdir(state.c_str(), 0700) != 0) return false;
  MtSysCtrlSetRootDir(cfg.c_str(), 0);
  MtSysCtrlSetRootDir(state.c_str(), 1);
  return true;
}

s32 StartStack(nex::ManualClock& clock, const TTerminalInfo_Api& tRecord, u32 dwBoundMs) {
  // The record is captured by value because a hung start can outlive the caller's copy.
  return RunStart(clock, [tRecord] { return MtSysStart(tRecord); }, dwBoundMs);
}

namespace {

// The service application's handlers subscribe their names when it starts,
// the security handler last; on the real clock they are in long before the
// start's wait ends. True once that last subscription is routed, or when
// the application does not run.
bool ServiceHandlersSubscribed() {
  if (!NexAppExists(MT_SRV_APPID)) return true;
  CMsgBus* pcBus = CMsgBus::GetInstance();
  std::vector<TAppInsNode> vecSubs;
  return pcBus != nullptr && pcBus->GetSubsUnit()->GetSubsList("Ev_MT_GetGmAndRandomNumSelfTest_Rsp", vecSubs) &&
         !vecSubs.empty();
}

}  // namespace

s32 RunStart(nex::ManualClock& clock, const std::function<s32()>& pfStart, u32 dwBoundMs) {
  struct TRun {
    std::atomic<bool> bDone{false};
    std::atomic<s32> nResult{-1};
  };
  // Shared with the thread: a start that hangs may outlive this call.
  auto run = std::make_shared<TRun>();
  std::thread th([run, pfStart] {
    // Stored before bDone, so whoever sees bDone true reads the final result.
    run->nResult = pfStart();
    run->bDone = true;
  });
  const auto waitingOrDone = [&] { return run->bDone.load() || mtsysctrl::StartClockWaitEndMs() != 0; };
  // A start that ended without waiting, such as an early failure, leaves the clock untouched.
  if (nimbotest::Eventually(waitingOrDone, static_cast<int>(dwBoundMs)) && !run->bDone.load()) {
    // What the wait gives on the real clock: commands sent after the start
    // find the service handlers subscribed.
    if (!nimbotest::Eventually(ServiceHandlersSubscribed, static_cast<int>(dwBoundMs)))
      ADD_FAILURE() << "the service handlers did not subscribe within " << dwBoundMs << " ms";
    const u64 qwEnd = mtsysctrl::StartClockWaitEndMs();
    const u64 qwNow = nex::MonotonicMs();
    // The values are unsigned: an end already passed would wrap to a huge step. With end 5000 and
    // now 2000 the clock moves 3000.
    if (qwEnd > qwNow) clock.AdvanceMs(qwEnd - qwNow);
  }
  if (!nimbotest::Eventually([&] { return run->bDone.load(); }, static_cast<int>(dwBoundMs))) {
    // Destroying a joinable std::thread terminates the process, and join would block on the hung
    // start.
    th.detach();
    ADD_FAILURE() << "MtSysStart did not end within " << dwBoundMs << " ms";
    return kStartHung;
  }
  th.join();
  return run->nResult.load();
}

void StackFixture::SetUp() {
  ASSERT_FALSE(tmp_.path().empty());
  cfg_ = tmp_.path() + "/cfg";
  state_ = tmp_.path() + "/state";
  ASSERT_TRUE(UseRoots(tmp_.path()));
}

void StackFixture::TearDown() {
  if (MtSysIsStarted()) MtSysStop();
}

void StackFixture::Advance(u32 dwMs, u32 dwStepMs) {
  // A step of 0 would never finish the loop, so it means one single step.
  if (dwStepMs == 0) dwStepMs = dwMs;
  for (u32 done = 0; done < dwMs;) {
    // The last step is cut to the remainder: 1200 by 500 gives 500, 500, 200.
    const u32 dwStep = dwMs - done < dwStepMs ? dwMs - done : dwStepMs;
    clock_.AdvanceMs(dwStep);
    done += dwStep;
    EXPECT_TRUE(nextest::WaitTimerPasses()) << "the timer task did not follow the clock";
  }
}

TMtSysCtrlView StackFixture::View() {
  TMtSysCtrlView v;
  MtSysCtrlGetView(&v);
  return v;
}

const mt::TServiceInfo* StackFixture::Find(const TMtSysCtrlView& tView, const std::string& strAlias) {
  // The result points into tView and is valid only as long as that view.
  for (const auto& e : tView.vecService)
    if (e.sysalias() == strAlias) return &e;
  return nullptr;
}

bool StackFixture::WaitEntry(const std::string& strAlias, const std::function<bool(const mt::TServiceInfo&)>& ok,
                             int nMs) {
  return nimbotest::Eventually(
      [&] {
        // Each poll takes a fresh view, held in a local so that e stays valid during ok.
        const TMtSysCtrlView v = View();
        const mt::TServiceInfo* e = Find(v, strAlias);
        return e != nullptr && ok(*e);
      },
      nMs);
}

}  // namespace stacktest
