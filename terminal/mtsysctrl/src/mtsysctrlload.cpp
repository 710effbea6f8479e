// The three ways system control starts and ends a service: a linked
// function (mode 0), a function of a shared library (mode 1) and a program
// in a process of its own (mode 2).
#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "mtlog/mtlog.h"
#include "mtsysctrl/mtsysctrlins.h"
#include "mtsysctrlinner.h"
#include "nex/nexclock.h"
#include "process/spawn.h"
#include "structcfg.pb.h"

using mtsysctrl::kTag;
using mtsysctrl::Printable;

namespace {

typedef s32 (*TDllFunc)(void* pParam);

// After the termination signal a process gets this long (on the clock, and
// at most this many real polls) before it is killed.
constexpr u64 kEndWaitMs = 2000;
constexpr u32 kEndPollMs = 10;
constexpr u32 kEndPollMax = 200;

// Starts the image without a shell: argument vector {path}, an empty
// environment, and the clean signal state and descriptors of
// process/spawn.h (the program ignores SIGPIPE, its signal waiter blocks the
// stop signals).
int SpawnService(const std::string& strPath, pid_t* pnPid) {
  char* argv[2] = {const_cast<char*>(strPath.c_str()), nullptr};
  char* envp[1] = {nullptr};
  return process::spawn(strPath.c_str(), argv, envp, pnPid);
}

}  // namespace

// ---- Mode 0 -------------------------------------------------------------------------

void CMtSysCtrlMsgHandler::ServiceStartByLib(u32 dwPos) {
  mt::TServiceInfo& tInfo = m_atServiceInfo[dwPos];
  NexPrintf(1, 0, "[CMtSysCtrlMsgHandler::ServiceStartByLib]: Func In. \n");
  NexPrintf(1, 0, "[CMtSysCtrlMsgHandler::ServiceStartByLib]: Alias = %s. \n", Printable(tInfo.sysalias()).c_str());
  NexPrintf(1, 0, "[CMtSysCtrlMsgHandler::ServiceStartByLib]: Path = %s. \n", Printable(tInfo.path()).c_str());
  if (tInfo.sysalias().empty() || m_pcLoadLib == nullptr || m_pcLoadLib->GetCount() == 0) return;
  CSysCtrlLoadLib::TEntry tEntry{};
  if (!m_pcLoadLib->Find(tInfo.sysalias().c_str(), &tEntry)) return;
  if (tEntry.pfStart == nullptr || tEntry.pfEnd == nullptr) return;
  TMtSysStartParam tParam{};
  tEntry.pfStart(&tParam);
  tInfo.set_srvstate(mt::emSysSrvState_Running);
  tInfo.set_srvklstate(mt::emSysKLState_Ready);
}

// ---- Mode 1 -------------------------------------------------------------------------

void CMtSysCtrlMsgHandler::ServiceStartByDll(u32 dwPos) {
  mt::TServiceInfo& tInfo = m_atServiceInfo[dwPos];
  MtLogDebug(kTag, "[CMtSysCtrlMsgHandler::ServiceStartByDll]: Func In. ");
  MtLogInfo(kTag, "[CMtSysCtrlMsgHandler::ServiceStartByDll]: Alias = %s. ", Printable(tInfo.sysalias()).c_str());
  MtLogInfo(kTag, "[CMtSysCtrlMsgHandler::ServiceStartByDll]: Path = %s. ", Printable(tInfo.path(), 160).c_str());
  MtLogInfo(kTag, "[CMtSysCtrlMsgHandler::ServiceStartByDll]: SrtFunName = %s. ",
            Printable(tInfo.srtfuncname()).c_str());
  std::string strWhy;
  if (!MtSysCtrlCheckServicePath(tInfo.path(), &strWhy)) {
    MtLogWarn(kTag, "[CMtSysCtrlMsgHandler::ServiceStartByDll]: Path refused (%s). So Exit. ",
              Printable(strWhy, 200).c_str());
    return;
  }
  void* pvHandle = m_apvDll[dwPos];
  const bool bOpened = pvHandle == nullptr;
  if (bOpened) pvHandle = dlopen(tInfo.path().c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (pvHandle == nullptr) {
    MtLogWarn(kTag, "[CMtSysCtrlMsgHandler::ServiceStartByDll]: pHandler = NULL. So Exit. ");
    return;
  }
  if (tInfo.srtfuncname().empty()) {
    MtLogWarn(kTag, "[CMtSysCtrlMsgHandler::ServiceStartByDll]: SrtFuncName's Length = 0. So Exit. ");
    if (bOpened) dlclose(pvHandle);
    return;
  }
  auto pfStart = reinterpret_cast<TDllFunc>(dlsym(pvHandle, tInfo.srtfuncname().c_str()));
  if (pfStart == nullptr) {
    MtLogWarn(kTag, "[CMtSysCtrlMsgHandler::ServiceStartByDll]: Dlsym failed. pPointer= NULL. So Exit. ");
    if (bOpened) dlclose(pvHandle);
    return;
  }
  // Kept for the end, which calls the end function from the same handle and
  // closes it once.
  m_apvDll[dwPos] = pvHandle;
  tInfo.set_dllhandler(1);
  TMtSysStartParam tParam{};
  pfStart(&tParam);
}

void CMtSysCtrlMsgHandler::CloseDll(u32 dwPos) {
  if (dwPos >= MTSYSCTRL_MAX_SRV || m_apvDll[dwPos] == nullptr) return;
  dlclose(m_apvDll[dwPos]);
  m_apvDll[dwPos] = nullptr;
  m_atServiceInfo[dwPos].clear_dllhandler();
}

// ---- Mode 2 -------------------------------------------------------------------------

void CMtSysCtrlMsgHandler::ServiceStartByProess(u32 dwPos) {
  mt::TServiceInfo& tInfo = m_atServiceInfo[dwPos];
  MtLogDebug(kTag, "[CMtSysCtrlMsgHandler::ServiceStartByProess]: Func In. ");
  if (tInfo.path().empty()) {
    MtLogWarn(kTag, "[APP_LOAD]:ERR! AppRunLocalFile->pbyAppFile is null. ");
    return;
  }
  const std::string strPath = Printable(tInfo.path(), 160);
  std::string strWhy;
  if (!MtSysCtrlCheckServicePath(tInfo.path(), &strWhy)) {
    MtLogWarn(kTag, "[APP_LOAD]:Path %s refused (%s). ", strPath.c_str(), Printable(strWhy, 200).c_str());
    return;
  }
  if (m_anPid[dwPos] > 0) {
    MtLogWarn(kTag, "[APP_LOAD]:application %s still runs as PID=%d. ", strPath.c_str(), m_anPid[dwPos]);
    return;
  }
  pid_t nPid = 0;
  const int nRet = SpawnService(tInfo.path(), &nPid);
  if (nRet != 0) {
    MtLogWarn(kTag, "[APP_LOAD]:Creating process for application %s failed for fork return -1", strPath.c_str());
    MtLogWarn(kTag, "[APP_LOAD]:%s: %s", strPath.c_str(), strerror(nRet > 0 ? nRet : errno));
    return;
  }
  MtLogWarn(kTag, "[APP_LOAD]:Creating process for application %s ... ok, PID=%d", strPath.c_str(), nPid);
  m_anPid[dwPos] = nPid;
  tInfo.set_processpid(static_cast<u32>(nPid));
}

void CMtSysCtrlMsgHandler::EndProcess(u32 dwPos) {
  if (dwPos >= MTSYSCTRL_MAX_SRV || m_anPid[dwPos] <= 0) return;
  const pid_t nPid = m_anPid[dwPos];
  int nStatus = 0;
  pid_t nGot = waitpid(nPid, &nStatus, WNOHANG);
  if (nGot == 0) {
    kill(nPid, SIGTERM);
    const u64 qwEnd = nex::MonotonicMs() + kEndWaitMs;
    for (u32 i = 0; i < kEndPollMax && nex::MonotonicMs() < qwEnd; i++) {
      nGot = waitpid(nPid, &nStatus, WNOHANG);
      if (nGot != 0) break;
      NexDelay(kEndPollMs);
    }
    if (nGot == 0) {
      MtLogWarn(kTag, "[CMtSysCtrlMsgHandler::ServiceEnd]: PID=%d did not end, killed. ", nPid);
      kill(nPid, SIGKILL);
      while ((nGot = waitpid(nPid, &nStatus, 0)) < 0 && errno == EINTR) {
      }
    }
  }
  MtLogInfo(kTag, "[CMtSysCtrlMsgHandler::ServiceEnd]: PID=%d ended. ", nPid);
  m_anPid[dwPos] = 0;
  m_atServiceInfo[dwPos].clear_processpid();
}

void CMtSysCtrlMsgHandler::ReapProcesses() {
  bool bChanged = false;
  for (u32 i = 0; i < MTSYSCTRL_MAX_SRV; i++) {
    if (m_anPid[i] <= 0) continue;
    int nStatus = 0;
    const pid_t nGot = waitpid(m_anPid[i], &nStatus, WNOHANG);
    if (nGot == 0) continue;
    // Ended by itself (or reaped elsewhere): the entry can be started again.
    MtLogWarn(kTag, "[CMtSysCtrlMsgHandler::OnKeepAliveTimer]: PID=%d of m_atServiceInfo[%d] ended (status %d). ",
              m_anPid[i], i, nGot == m_anPid[i] ? nStatus : -1);
    m_anPid[i] = 0;
    m_atServiceInfo[i].clear_processpid();
    m_atServiceInfo[i].set_srvstate(mt::emSysSrvState_Stop);
    bChanged = true;
  }
  if (bChanged) SaveServiceInfoToDS();
}

// ---- End by mode --------------------------------------------------------------------

bool CMtSysCtrlMsgHandler::EndEntry(u32 dwPos, bool* pbFinish) {
  mt::TServiceInfo& tInfo = m_atServiceInfo[dwPos];
  *pbFinish = false;
  switch (tInfo.startmod()) {
    case mt::emSysStartMod_By_lib: {
      CSysCtrlLoadLib::TEntry tEntry{};
      if (m_pcLoadLib != nullptr && m_pcLoadLib->Find(tInfo.sysalias().c_str(), &tEntry)) {
        *pbFinish = true;
        if (tEntry.pfEnd == nullptr) return false;
        tEntry.pfEnd();
        tInfo.set_srvstate(mt::emSysSrvState_Stop);
        MtLogInfo(kTag, "[CMtSysCtrlMsgHandler::ServiceEnd]: suc. ");
        return true;
      }
      tInfo.set_srvstate(mt::emSysSrvState_Stop);
      return true;
    }
    case mt::emSysStartMod_By_Dll: {
      void* pvHandle = m_apvDll[dwPos];
      if (pvHandle == nullptr) {
        // Nothing is loaded for it (the start failed or was refused).
        MtLogWarn(kTag, "[CMtSysCtrlMsgHandler::ServiceStartByDll]: pHandler = NULL. So Exit. ");
        tInfo.set_srvstate(mt::emSysSrvState_Stop);
        return true;
      }
      if (tInfo.endfuncname().empty()) {
        MtLogWarn(kTag, "[CMtSysCtrlMsgHandler::OnServiceEnd]: EndFuncName's Length = 0. So Exit. ");
        *pbFinish = true;
        return false;
      }
      auto pfEnd = reinterpret_cast<TDllFunc>(dlsym(pvHandle, tInfo.endfuncname().c_str()));
      if (pfEnd == nullptr) {
        MtLogWarn(kTag, "[CMtSysCtrlMsgHandler::ServiceStartByDll]: Dlsym failed. pPointer= NULL. So Exit. ");
        *pbFinish = true;
        return false;
      }
      TMtSysStartParam tZero{};
      pfEnd(&tZero);
      CloseDll(dwPos);
      tInfo.set_srvstate(mt::emSysSrvState_Stop);
      return true;
    }
    case mt::emSysStartMod_By_Process:
      EndProcess(dwPos);
      tInfo.set_srvstate(mt::emSysSrvState_Stop);
      return true;
    default:
      tInfo.set_srvstate(mt::emSysSrvState_Stop);
      return true;
  }
}
