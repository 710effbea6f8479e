// The stack side of the end-to-end tests, in a file of its own: system
// control's terminal record and the API's converter records share a name, so
// no file may see both. The REST application is whichever the program links:
// the stand-in (standin_rest.cpp) or the real one.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtdispatch/mtdispatch.h"
#include "mtsysctrl/mtsysctrl.h"
#include "nex/nex.h"
#include "stack_e2e_util.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace e2e {

std::string ServiceTable() {
  TMtSysCtrlView v;
  if (!MtSysCtrlGetView(&v)) return std::string();
  std::string s;
  for (const mt::TServiceInfo& e : v.vecService)
    s += e.sysalias() + ":" + std::to_string(e.srvstate()) + ":" + std::to_string(e.srvklstate()) + "\n";
  return s;
}

int StartStack(nex::ManualClock& clock) {
  TTerminalInfo_Api t{};
  t.nModel = 3;
  snprintf(t.achModelName, sizeof(t.achModelName), "%s", "Nimbo");
  snprintf(t.achSoftwareVer, sizeof(t.achSoftwareVer), "%s", "V1.0.0.20250101");
  std::atomic<bool> done{false};
  s32 result = -1;
  // The clock runs through the start's wait once the services exist.
  std::thread th([&] {
    result = MtSysStart(t);
    done = true;
  });
  while (!done) {
    if (NexAppExists(131)) clock.AdvanceMs(20);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  th.join();
  return result == emMtSysStart_Ok ? 0 : result;
}

void StopStack() {
  if (MtSysIsStarted()) MtSysStop();
}

}  // namespace e2e
