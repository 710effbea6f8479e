// The stack side of the end-to-end tests, in a file of its own: system
// control's terminal record and the API's converter records share a name, so
// no file may see both. The REST application is the one the program links:
// the stand-in (tests/standin/) or the real one.
#include <atomic>
#include <string>

#include "mtsysctrl/mtsysctrl.h"
#include "stack_e2e_util.h"
#include "stack_fixture.h"
#include "structcfg.pb.h"

namespace e2e {

namespace {
std::atomic<int> g_restStarts{0};
}  // namespace

void NoteRestStart() { g_restStarts++; }
int RestStarts() { return g_restStarts.load(); }
void ResetRestStarts() { g_restStarts = 0; }

std::string ServiceTable() {
  TMtSysCtrlView v;
  if (!MtSysCtrlGetView(&v)) return std::string();
  std::string s;
  for (const mt::TServiceInfo& e : v.vecService)
    s += e.sysalias() + ":" + std::to_string(e.srvstate()) + ":" + std::to_string(e.srvklstate()) + "\n";
  return s;
}

int StartStack(nex::ManualClock& clock) {
  const s32 result = stacktest::StartStack(clock);
  return result == emMtSysStart_Ok ? 0 : result;
}

int RunStart(nex::ManualClock& clock, const std::function<int()>& pfStart) {
  return stacktest::RunStart(clock, [pfStart] { return static_cast<s32>(pfStart()); });
}

void StopStack() {
  if (MtSysIsStarted()) MtSysStop();
}

}  // namespace e2e
