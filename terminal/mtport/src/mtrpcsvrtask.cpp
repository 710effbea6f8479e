// The call side's XML-RPC server: start, restart and stop, and its task.
//
// Built as an object of its own (no unity batch): the system control refers
// to these entries weakly, and a program links them only when it asks for
// them by name.
#include <atomic>
#include <mutex>

#include "mtlog/mtlog.h"
#include "mtport/mtport.h"
#include "mtport/mtportrpc.h"
#include "mtport/mtswitchrpc.h"
#include "mtportinner.h"
#include "mtxmlrpc/mtrpcserver.h"
#include "nex/nexlog.h"
#include "nex/nextelnet.h"
#include "nex/nexvos.h"
#include "structcfg.pb.h"

namespace {

// One per process, never destroyed: the task may still be ending at exit.
struct TRpcServerSide {
  CMtRpcServer cServer{"RpcServer"};
  CMtPortRpcMethods cPort{&cServer};
  CMtSwitchRpcMethods cSwitch{&cServer};
  CMTXmlRpcErrorHandler cErrHandler{FALSE};
  std::mutex mu;  // Init, Restart and Quit
  std::atomic<bool> bExit{false};
  TASKHANDLE hTask = 0;
  // Wider than a port so that a step past 65535 is seen instead of wrapping.
  u32 dwPort = MTRPC_SERVER_FIRST_PORT;
  u32 dwTimes = 0;
  bool bBound = false;
  std::atomic<TMtRpcPortCfgReader> pfReadCfg{nullptr};
  std::atomic<u32 (*)(u32)> pfStep{nullptr};
};

TRpcServerSide& Side() {
  static TRpcServerSide* s_ptSide = new TRpcServerSide();
  return *s_ptSide;
}

SEMHANDLE g_semRpc = nullptr;

u32 NextStep(u32 dwRange) {
  u32 (*pf)(u32) = Side().pfStep.load();
  return pf != nullptr ? pf(dwRange) : MtGetRandom(dwRange);
}

void* RpcServerTask(void* /*pParam*/) {
  TRpcServerSide& s = Side();
  s.bBound = false;
  s.dwTimes = 0;
  while (s.dwTimes < MTRPC_SERVER_BIND_TRIES) {
    if (s.dwPort <= 0xFFFF && s.cServer.BindLoopback(static_cast<u16>(s.dwPort))) {
      s.bBound = true;
      s.dwPort = static_cast<u32>(s.cServer.get_port());  // port 0: the one the system chose
      break;
    }
    s.dwTimes++;
    s.dwPort += NextStep(100);
  }
  MtLogInfo(MTRPC_LOG_TAG, "[RpcServerTask] port =%u, times=%u", s.dwPort, s.dwTimes);
  s.cServer.EnableIntrospection();
  if (g_semRpc == nullptr) {
    MtLogError(MTRPC_LOG_TAG, "[RpcServerTask]g_semRpc not created!\n");
  } else {
    NexSemGive(g_semRpc);
  }
  while (!s.bExit.load()) s.cServer.Serve(-1);
  if (g_semRpc != nullptr) NexSemGive(g_semRpc);
  return nullptr;
}

// Starts the task and waits for the end of its binding. Under the lock.
bool StartTaskLocked(TRpcServerSide& s) {
  s.bExit.store(false);
  s.cServer.SetMaxConnections(MtPortRpcMaxConnections());
  s.hTask = NexTaskCreate(&RpcServerTask, "RpcServerTask", 100, 204800, nullptr, NEX_TASK_JOINABLE,
                          nullptr);
  if (s.hTask == 0) {
    MtLogError(MTRPC_LOG_TAG, "[InitRpcServer]create RpcServerTask failed\n");
    return false;
  }
  NexSemTake(g_semRpc);
  return true;
}

// Ends the serving loop, waits for the task and closes the sockets. Under
// the lock.
void StopTaskLocked(TRpcServerSide& s) {
  if (s.hTask == 0) return;
  s.bExit.store(true);
  s.cServer.Wake();
  NexSemTake(g_semRpc);
  // The task gives the semaphore as its last act: the join is short.
  while (!NexTaskJoin(s.hTask, 1000)) {
  }
  s.hTask = 0;
  s.cServer.shutdown();
}

void ReportPort(const TRpcServerSide& s, u16* pwPort) {
  if (pwPort != nullptr) *pwPort = static_cast<u16>(s.dwPort);
}

}  // namespace

void InitRpcServerSetPortCfgReader(TMtRpcPortCfgReader pfRead) { Side().pfReadCfg.store(pfRead); }

void MtRpcServerSetFirstPort(u16 wPort) {
  TRpcServerSide& s = Side();
  std::lock_guard<std::mutex> g(s.mu);
  s.dwPort = wPort;
}

void MtRpcServerSetPortStep(u32 (*pfStep)(u32 dwRange)) { Side().pfStep.store(pfStep); }

u64 MtRpcServerPasses() { return Side().cServer.Passes(); }

s32 mtrpcserverhelp() {
  NexPrintf(1, 0, "mtrpcserverver():print version of mtrpcserver\n");
  return 0;
}

s32 mtrpcserverver() {
  NexPrintf(1, 0, "version: %s   compile time: %s:%s\n", MTRPCSERVER_VERSION, __DATE__, __TIME__);
  return 0;
}

BOOL32 InitRpcServer(u16* pwPort) {
  static std::once_flag s_once;
  std::call_once(s_once, [] {
    MtLogRegModule(MTRPC_LOG_TAG, "mtrpcserver", 0);
    MtLogRegModule(MTRPC_XMLRPC_LOG_TAG, "xmlrpc", 0);
    NexRegCommand("mtrpcserverhelp", &mtrpcserverhelp, "", "");
    NexRegCommand("mtrpcserverver", &mtrpcserverver, "", "");
  });
  TRpcServerSide& s = Side();
  std::lock_guard<std::mutex> g(s.mu);
  if (s.hTask != 0) {
    ReportPort(s, pwPort);
    return s.bBound ? TRUE : FALSE;
  }
  if (!NexSemCCreate(&g_semRpc, 0, 1)) {
    g_semRpc = nullptr;
    MtLogError(MTRPC_LOG_TAG, "[InitRpcServer]create sem failed\n");
    return FALSE;
  }
  s.cErrHandler.Install();
  mt::TMTPortCfg tCfg;
  const TMtRpcPortCfgReader pfRead = s.pfReadCfg.load();
  if (pfRead == nullptr || pfRead(&tCfg) != 0) {
    MtLogError(MTRPC_LOG_TAG, "[InitRpcServer]InitPort failed\n");
    s.cErrHandler.Uninstall();
    NexSemDelete(g_semRpc);
    g_semRpc = nullptr;
    return FALSE;
  }
  mtPortSetBasePort(tCfg.is_used(), static_cast<u16>(tCfg.tcp_base_port()),
                    static_cast<u16>(tCfg.udp_base_port()));
  mtPortGetPort(tCfg.is_used(), static_cast<u16>(tCfg.tcp_base_port()),
                static_cast<u16>(tCfg.udp_base_port()));
  if (!StartTaskLocked(s)) {
    s.cErrHandler.Uninstall();
    NexSemDelete(g_semRpc);
    g_semRpc = nullptr;
    return FALSE;
  }
  ReportPort(s, pwPort);
  if (!s.bBound)
    MtLogError(MTRPC_LOG_TAG, "[InitRpcServer]no port bound after %u attempts\n", s.dwTimes);
  return s.bBound ? TRUE : FALSE;
}

BOOL32 RestartRpcServer(u16* pwPort) {
  TRpcServerSide& s = Side();
  std::lock_guard<std::mutex> g(s.mu);
  if (s.hTask == 0 || g_semRpc == nullptr) {
    MtLogError(MTRPC_LOG_TAG, "[RestartRpcServer]the server was not started\n");
    return FALSE;
  }
  StopTaskLocked(s);
  if (!StartTaskLocked(s)) return FALSE;
  ReportPort(s, pwPort);
  return s.bBound ? TRUE : FALSE;
}

void QuitRpcServer() {
  TRpcServerSide& s = Side();
  std::lock_guard<std::mutex> g(s.mu);
  if (g_semRpc == nullptr) return;
  // The switch handle is -1: there is no engine to release.
  StopTaskLocked(s);
  s.cErrHandler.Uninstall();
  NexSemDelete(g_semRpc);
  g_semRpc = nullptr;
}
