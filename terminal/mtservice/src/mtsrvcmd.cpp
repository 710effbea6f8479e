// Console commands of the service application and its state dump.
#include <mutex>

#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsgnames.h"
#include "mtservice/mtservice.h"
#include "mtservice/mtsrvmodule.h"
#include "mtsrvinner.h"
#include "structcfg.pb.h"

std::atomic<u8> g_byMtSrvMsgTrace{0};
std::atomic<u32> g_dwMtSrvPingOn{1};
std::atomic<u32> g_dwMtSrvBackUp{0};

namespace {

std::mutex g_cSeamLock;
TMtSrvCallDumpOps g_tCallDumpOps{};
bool g_bCallDumpOps = false;
TMtSrvTestUseHttp g_pfTestUseHttp = nullptr;

const char kCallProtocolKey[] = "emMt_Cfg_CallProtocol";

}  // namespace

void MtSrvSetCallDumpOps(const TMtSrvCallDumpOps* ptOps) {
  std::lock_guard<std::mutex> g(g_cSeamLock);
  g_bCallDumpOps = ptOps != nullptr;
  g_tCallDumpOps = ptOps != nullptr ? *ptOps : TMtSrvCallDumpOps{};
}

void MtSrvSetTestUseHttp(TMtSrvTestUseHttp pfFunc) {
  std::lock_guard<std::mutex> g(g_cSeamLock);
  g_pfTestUseHttp = pfFunc;
}

void CMtServiceIns::InstanceDump(u32 dwParam) {
  MtTracePrintf("CMtServiceIns::InstanceDump dwparam=%u", dwParam);
  if (dwParam == MT_SRV_DUMP_LAST_EVENT) {
    std::vector<std::string> vecNames = GetLastEventList();
    for (size_t i = 0; i < vecNames.size(); i++) {
      NexPrintf(1, 0, "byIdx: %d, event-id: %s \n", static_cast<int>(i),
                MtSrvLogName(vecNames[i]).c_str());
    }
  }
  TMtSrvCallDumpOps tOps{};
  {
    std::lock_guard<std::mutex> g(g_cSeamLock);
    // Filled by the call module: the call and registration objects install
    // their printers; without them the objects do not exist.
    if (!g_bCallDumpOps) return;
    tOps = g_tCallDumpOps;
  }
  switch (dwParam) {
    case 0:
      if (tOps.pfShowCallState != nullptr) tOps.pfShowCallState();
      if (tOps.pfShowChanMgr != nullptr) tOps.pfShowChanMgr();
      break;
    case 1:
      if (tOps.pfShowRegInfo != nullptr) tOps.pfShowRegInfo();
      break;
    case 4: {
      mt::TMTCallerProtocol tProtocol;
      if (mtDscGetData(kCallProtocolKey, &tProtocol) != 0) tProtocol.Clear();
      if (tOps.pfShowCap != nullptr) tOps.pfShowCap(static_cast<u32>(tProtocol.protocol()));
      break;
    }
    case 5:
      if (tOps.pfShowConfCtrl != nullptr) tOps.pfShowConfCtrl();
      break;
    default:
      break;
  }
}

// ---- Commands ---------------------------------------------------------------------------------

s32 mtservicehelp() {
  NexPrintf(1, 0, "mtservicever: print the version of the service\n");
  return 0;
}

s32 mtservicelastevent() {
  NexInstDump(MT_SRV_APPID, 1, MT_SRV_DUMP_LAST_EVENT);
  return 0;
}

s32 mtservicever() {
  NexPrintf(1, 0, "version: %s   compile time: %s:%s\n", MTSERVICE_VERSION, __DATE__, __TIME__);
  return 0;
}

s32 mtservicemsgtrace(u32 dwOn) {
  g_byMtSrvMsgTrace.store(static_cast<u8>(dwOn & 0xFFu));
  return 0;
}

s32 mtservicepingon() {
  g_dwMtSrvPingOn.store(1);
  return 0;
}

s32 mtservicepingoff() {
  g_dwMtSrvPingOn.store(0);
  return 0;
}

s32 mtSetBackUp(u32 dwOn) {
  g_dwMtSrvBackUp.store(dwOn);
  return 0;
}

s32 mtapiusehttp(u32 dwUse) {
  TMtSrvTestUseHttp pfFunc = nullptr;
  {
    std::lock_guard<std::mutex> g(g_cSeamLock);
    pfFunc = g_pfTestUseHttp;
  }
  // Filled by the login module, which installs its switch.
  if (pfFunc == nullptr) {
    NexPrintf(1, 0, "mtapiusehttp: the login module is not present\n");
    return 1;
  }
  pfFunc(dwUse != 0 ? 1u : 0u);
  return 0;
}

s32 mtsetisvtimer() {
  CMtMsg cMsg;
  cMsg.SetMsgId(mtmsgname::kIsvSetKeepAliveTimerCmd);
  return CMtServiceAbstractHandler::PostTo(&cMsg, MT_SRV_PATH_KEEP) == 1 ? 0 : 1;
}

void MtServiceRegCmd() {
  static std::once_flag s_once;
  std::call_once(s_once, [] {
    NexRegCommand("mtservicehelp", &mtservicehelp, "");
    NexRegCommand("mtservicelastevent", &mtservicelastevent, "");
    NexRegCommand("mtservicever", &mtservicever, "");
    NexRegCommand("mtservicemsgtrace", &mtservicemsgtrace, "");
    NexRegCommand("mtservicepingon", &mtservicepingon, "");
    NexRegCommand("mtservicepingoff", &mtservicepingoff, "");
    NexRegCommand("mtSetBackUp", &mtSetBackUp, "");
    NexRegCommand("mtapiusehttp", &mtapiusehttp, "");
    NexRegCommand("mtsetisvtimer", &mtsetisvtimer, "");
  });
}
