// The stack side of the end-to-end tests, in a file of its own: system
// control's terminal record and the API's converter records share a name, so
// no file may see both. The REST application is a stand-in unless the
// program links the real one (built with E2E_REAL_REST).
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

#ifndef E2E_REAL_REST
// A REST application as system control's table links it: it reports its
// start as the real one does and nothing else.
namespace {

using e2e::kRestAppId;
std::atomic<int> g_restStarts{0};

class CStandInRestIns : public CAbstractIns {
 public:
  BOOL32 InsInit(u32) override {
    mt::TBOOL32 ok;
    ok.set_value(true);
    mt::TSrvKeepLiveInfo info;
    info.set_sysalias("rest");
    info.set_mtaid(kRestAppId);
    info.set_time(5000);
    mt::TString ver;
    ver.set_value("mtrest-stand-in");
    CMtMsg msg;
    msg.SetMsgId("Ev_MT_SrvStartResult_Ntf");
    msg.AddBody(&ok);
    msg.AddBody(&info);
    msg.AddBody(&ver);
    std::string buf;
    msg.EncodeToString(buf);
    NexPost(MT_DISPATCH_IID, EV_MT_MSG, buf.data(), static_cast<u16>(buf.size()), 0, MAKEIID(kRestAppId, 1), 0);
    return TRUE;
  }
};
typedef zTemplate<CStandInRestIns, 1, CAppNoData> CStandInRestApp;
CStandInRestApp& RestApp() {
  static CStandInRestApp* app = new CStandInRestApp();
  return *app;
}

}  // namespace

s32 RestStart(void*) {
  g_restStarts++;
  CreateApp(&RestApp(), "rest", kRestAppId, 80, 200, 204800, 0);
  return 1;
}

s32 RestStop() {
  QuitApp(&RestApp());
  return 1;
}

namespace e2e {

int RestStarts() { return g_restStarts.load(); }
void ResetRestStarts() { g_restStarts = 0; }

}  // namespace e2e

#else
namespace e2e {
int RestStarts() { return 0; }
void ResetRestStarts() {}
}  // namespace e2e
#endif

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
