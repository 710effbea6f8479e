// The system-control instance, the published copy of its table and the
// console commands.
#include "mtsysctrl/mtsysctrlins.h"

#include <mutex>

#include "mtlog/mtlog.h"
#include "mtsysctrlinner.h"
#include "structcfg.pb.h"

using mtsysctrl::kTag;

namespace {

// What the console and other tasks read: written by the application's task
// after each message, never while a platform lock is taken here.
struct TShared {
  std::mutex cLock;
  bool bValid = false;
  TMtSysCtrlView tView;
  bool bRetiredValid = false;
  TMtSysCtrlView tRetired;  // the table as a stop left it
};

TShared& Shared() {
  static TShared* s_ptShared = new TShared();
  return *s_ptShared;
}

}  // namespace

CMtSysCtrlApp& MtSysCtrlApp() {
  static CMtSysCtrlApp* s_pcApp = new CMtSysCtrlApp();
  return *s_pcApp;
}

BOOL32 MtSysCtrlGetView(TMtSysCtrlView* ptView) {
  TShared& tShared = Shared();
  std::lock_guard<std::mutex> g(tShared.cLock);
  if (!tShared.bValid) return FALSE;
  if (ptView != nullptr) *ptView = tShared.tView;
  return TRUE;
}

void mtsysctrl::ResetView() {
  TShared& tShared = Shared();
  std::lock_guard<std::mutex> g(tShared.cLock);
  tShared.bValid = false;
  tShared.tView = TMtSysCtrlView();
}

void mtsysctrl::RetireView() {
  TShared& tShared = Shared();
  std::lock_guard<std::mutex> g(tShared.cLock);
  tShared.bRetiredValid = tShared.bValid;
  tShared.tRetired = std::move(tShared.tView);
  tShared.bValid = false;
  tShared.tView = TMtSysCtrlView();
}

BOOL32 mtsysctrl::RetiredView(TMtSysCtrlView* ptView) {
  TShared& tShared = Shared();
  std::lock_guard<std::mutex> g(tShared.cLock);
  if (!tShared.bRetiredValid) return FALSE;
  if (ptView != nullptr) *ptView = tShared.tRetired;
  return TRUE;
}

// ---- Instance -------------------------------------------------------------------------

CMtSysCtrl::CMtSysCtrl() : m_pcHandler(nullptr) {}

CMtSysCtrl::~CMtSysCtrl() { delete m_pcHandler; }

void CMtSysCtrl::Publish() {
  if (m_pcHandler == nullptr) return;
  TMtSysCtrlView tView;
  m_pcHandler->FillView(&tView);
  TShared& tShared = Shared();
  std::lock_guard<std::mutex> g(tShared.cLock);
  tView.dwSeq = tShared.tView.dwSeq + 1;
  tShared.tView = std::move(tView);
  tShared.bValid = true;
}

BOOL32 CMtSysCtrl::InsInit(u32) {
  MtAbstractInsRegCmd();
  // Built here rather than with the daemon object: the application exists
  // now, so the keep-alive pass can be armed on this instance.
  delete m_pcHandler;
  m_pcHandler = new CMtSysCtrlMsgHandler(this);
  m_pcHandler->Start();
  Publish();
  return TRUE;
}

void CMtSysCtrl::InsExit() {
  if (m_pcHandler == nullptr) return;
  m_pcHandler->Stop();
  Publish();
  delete m_pcHandler;
  m_pcHandler = nullptr;
}

void CMtSysCtrl::InstanceExit() {
  // The application ended without its stop event (platform shutdown): the
  // linked services end with the platform, but no process is left behind
  // (the handler's destructor ends them).
  delete m_pcHandler;
  m_pcHandler = nullptr;
  CAbstractIns::InstanceExit();
}

BOOL32 CMtSysCtrl::MessageProc(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  MtLogDebug(kTag, "[CMtSysCtrl::MessageProc]: Func In(Protobuf). ");
  if (m_pcHandler == nullptr) return FALSE;
  const u32 dwRet = m_pcHandler->HandleMsg(pcMsg, dwSrcIID, dwSrcNode);
  Publish();
  return dwRet != 0 ? TRUE : FALSE;
}

BOOL32 CMtSysCtrl::MessageProc(CMessage* pcMsg) {
  MtLogDebug(kTag, "[CMtSysCtrl::MessageProc]: Func In(NEX). ");
  if (m_pcHandler == nullptr) return FALSE;
  const u32 dwRet = m_pcHandler->HandleNexMsg(pcMsg);
  Publish();
  return dwRet != 0 ? TRUE : FALSE;
}

void CMtSysCtrl::InstanceDump(u32 dwParam) {
  TMtSysCtrlView tView;
  if (!MtSysCtrlGetView(&tView)) return;
  if (dwParam == 0) MtSysCtrlDumpService(tView);
  if (dwParam == 1) MtSysCtrlDumpDef(tView);
}

// ---- Dumps ----------------------------------------------------------------------------

void MtSysCtrlDumpService(const TMtSysCtrlView& tView) {
  NexPrintf(1, 0, "m_dwBindSysTolIndex = %d\n", tView.dwBindCount);
  for (size_t n = 0; n < tView.vecService.size(); n++) {
    const mt::TServiceInfo& t = tView.vecService[n];
    if (t.sysalias().empty() || t.mtaid() == 0) continue;
    const int i = static_cast<int>(n);
    NexPrintf(1, 0, "m_atServiceInfo[%d].Index = %d\n", i, t.index());
    NexPrintf(1, 0, "m_atServiceInfo[%d].MtAid = %d\n", i, t.mtaid());
    NexPrintf(1, 0, "m_atServiceInfo[%d].Alias = %s\n", i, mtsysctrl::Printable(t.sysalias()).c_str());
    NexPrintf(1, 0, "m_atServiceInfo[%d].Path = %s\n", i, mtsysctrl::Printable(t.path(), 160).c_str());
    NexPrintf(1, 0, "m_atServiceInfo[%d].StartMod = %d\n", i, t.startmod());
    NexPrintf(1, 0, "m_atServiceInfo[%d].SrtFuncName = %s\n", i, mtsysctrl::Printable(t.srtfuncname()).c_str());
    NexPrintf(1, 0, "m_atServiceInfo[%d].EndFuncname = %s\n", i, mtsysctrl::Printable(t.endfuncname()).c_str());
    NexPrintf(1, 0, "m_atServiceInfo[%d].SrvState = %d\n", i, t.srvstate());
    NexPrintf(1, 0, "m_atServiceInfo[%d].SrvKeepLiveState = %d\n", i, t.srvklstate());
    NexPrintf(1, 0, "m_atServiceInfo[%d].Time = %d\n", i, t.time());
    NexPrintf(1, 0, "m_atServiceInfo[%d].Time Stamp = %d\n", i, t.timestamp());
  }
}

void MtSysCtrlDumpDef(const TMtSysCtrlView& tView) {
  NexPrintf(1, 0, "m_dwDefBindSysTolIndex = %d\n", tView.dwDefCount);
  for (u32 n = 0; n < tView.dwDefCount && n < tView.vecDef.size(); n++) {
    const mt::TServiceDefInfo& t = tView.vecDef[n];
    const int i = static_cast<int>(n);
    NexPrintf(1, 0, "m_atServiceInfo[%d].Index = %d\n", i, t.index());
    NexPrintf(1, 0, "m_atServiceInfo[%d].Alias = %s\n", i, mtsysctrl::Printable(t.sysalias()).c_str());
    NexPrintf(1, 0, "m_atServiceInfo[%d].Path = %s\n", i, mtsysctrl::Printable(t.path(), 160).c_str());
    NexPrintf(1, 0, "m_atServiceInfo[%d].StartMod = %d\n", i, t.startmod());
    NexPrintf(1, 0, "m_atServiceInfo[%d].SrtFuncName = %s\n", i, mtsysctrl::Printable(t.srtfuncname()).c_str());
    NexPrintf(1, 0, "m_atServiceInfo[%d].EndFuncname = %s\n", i, mtsysctrl::Printable(t.endfuncname()).c_str());
  }
}

// ---- Console --------------------------------------------------------------------------

s32 mtsysctrlver() {
  NexPrintf(1, 0, "version: %s   compile time: %s:%s\n", MTSYSCTRL_VERSION, __DATE__, __TIME__);
  return 0;
}

s32 mtsysctrlhelp() {
  NexPrintf(1, 0, "mtsysctrl help：\n");
  NexPrintf(1, 0, "----------------------------------------------\n");
  NexPrintf(1, 0, "mtsysctrlver：\t\tshow version\n");
  NexPrintf(1, 0, "\n");
  NexPrintf(1, 0, "mtsysctrlshowservice：\t\tshow runing service info\n");
  NexPrintf(1, 0, "\n");
  NexPrintf(1, 0, "mtsysctrlshowdefservice：\tshow def service info\n");
  NexPrintf(1, 0, "----------------------------------------------\n");
  NexPrintf(1, 0, "dssPort:%d, rpcServerPort:%d\n", MtSysCtrlDssPort(), MtSysCtrlRpcPort());
  NexPrintf(1, 0, "mtsysctrllastmsg() show last msg\n");
  return 0;
}

s32 mtsysctrlshowservice() {
  NexPrintf(1, 0, "Show The Running Service Info: \n");
  NexInstDump(MT_SYSCTRL_APPID, 0, 0);
  return 0;
}

s32 mtsysctrlshowdefservice() {
  NexInstDump(MT_SYSCTRL_APPID, 0, 1);
  return 0;
}

s32 mtsysctrllastmsg() {
  auto* pcIns = static_cast<CMtSysCtrl*>(MtSysCtrlApp().GetInstance(1));
  if (pcIns == nullptr) return 0;
  for (const std::string& strName : pcIns->GetLastMsgList()) NexPrintf(1, 0, "%s\n", strName.c_str());
  return 0;
}

namespace {

template <s32 (*F)()>
s32 Cmd(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
        uintptr_t) {
  return F();
}

}  // namespace

void MtSysCtrlRegCmd() {
  static std::once_flag s_cOnce;
  std::call_once(s_cOnce, [] {
    NexRegCommand("mtsysctrlver", &Cmd<mtsysctrlver>, "");
    NexRegCommand("mtsysctrlhelp", &Cmd<mtsysctrlhelp>, "");
    NexRegCommand("mtsysctrlshowservice", &Cmd<mtsysctrlshowservice>, "");
    NexRegCommand("mtsysctrlshowdefservice", &Cmd<mtsysctrlshowdefservice>, "");
    NexRegCommand("mtsysctrllastmsg", &Cmd<mtsysctrllastmsg>, "");
  });
}
