#include "diag_stack.h"

#include "dispatch_test_util.h"
#include "mtsysctrl/mtsysctrl.h"
#include "mtutils/mtsysdir.h"
#include "nimbotest/eventually.h"
#include "stack_fixture.h"

namespace diagstack {

int StartStack(const std::string& dir, nex::ManualClock& clock) {
  MtSysCtrlSetRootDir((dir + "/cfg").c_str(), 0);
  MtSysCtrlSetRootDir((dir + "/state").c_str(), 1);
  const s32 result = stacktest::StartStack(clock);
  return result == emMtSysStart_Ok ? 0 : result;
}

void StopStack() {
  if (MtSysIsStarted()) MtSysStop();
}

bool Subscribed(const std::string& name) {
  return nimbotest::Eventually([&] { return !disptest::Subscribers(name).empty(); });
}

}  // namespace diagstack
