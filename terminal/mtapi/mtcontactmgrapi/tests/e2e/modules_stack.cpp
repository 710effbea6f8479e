/*
 * Boots the whole terminal stack inside the test process, points it at a local access point and
 * polls until its parts answer. StartStack has to come before ConfigureAps, whose settings go
 * through the data service of the running stack. RestReady and Subscribed share one sign of
 * readiness: a message name that has gained a subscriber.
 */
#include "modules_stack.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "dispatch_test_util.h"
#include "mtdss/mtdss.h"
#include "mtrest/mtrest.h"
#include "mtsysctrl/mtsysctrl.h"
#include "mtutils/mtaddr.h"
#include "mtutils/mtsysdir.h"
#include "nex/nex.h"
#include "nimbotest/eventually.h"
#include "structcfg.pb.h"

namespace modstack {

int StartStack(const std::string& dir, nex::ManualClock& clock) {
  MtSysCtrlSetRootDir((dir + "/cfg").c_str(), 0);
  MtSysCtrlSetRootDir((dir + "/state").c_str(), 1);
  TTerminalInfo_Api t{};
  t.nModel = 3;
  snprintf(t.achModelName, sizeof(t.achModelName), "%s", "Nimbo");
  snprintf(t.achSoftwareVer, sizeof(t.achSoftwareVer), "%s", "V1.0.0.20250101");
  std::atomic<bool> done{false};
  s32 result = -1;
  std::thread th([&] {
    result = MtSysStart(t);
    done = true;
  });
  while (!done) {
    // MtSysStart waits on the manual clock in its own thread, so time has to be pushed on from
    // here or the start would hang; it stands still until application 131 exists.
    if (NexAppExists(131)) clock.AdvanceMs(20);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  th.join();
  return result == emMtSysStart_Ok ? 0 : result;
}

void StopStack() {
  if (MtSysIsStarted()) MtSysStop();
}

bool ConfigureAps(uint16_t httpsPort) {
  u32 dwIp = 0;
  MtIpStrToNetU32("127.0.0.1", &dwIp);
  mt::TMtAPSSvrList list;
  list.set_is_auto_select(true);
  mt::TMtAPSSvr* svr = list.add_srv_addr_list();
  svr->set_addr_type(mt::emSrvAddrTypeDefault);
  svr->set_aps_login_ip(dwIp);
  mt::TServerLoginPort ports;
  ports.set_http_port(1);
  ports.set_https_port(httpsPort);
  // The ports are written only if the list was stored.
  return mtDscSetData("emMt_Cfg_APSList", &list) == 0 && mtDscSetData("emMt_Cfg_ServerLoginPort", &ports) == 0;
}

bool RestReady() {
  // The last name the last of its handlers subscribes.
  return nimbotest::Eventually([] {
    return MtRestIsRunning() == TRUE && !disptest::Subscribers("Ev_MT_RestGetConfTerminalList_Req").empty();
  });
}

bool Subscribed(const std::string& name) {
  return nimbotest::Eventually([&] { return !disptest::Subscribers(name).empty(); });
}

}  // namespace modstack
