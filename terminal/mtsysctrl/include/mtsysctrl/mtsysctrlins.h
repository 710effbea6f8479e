// The system-control application "MtSysCtrl" (app 102): its instance and the
// handler that keeps the service table, the definition list, the start
// results, keep-alives and end results of the services.
//
// Everything of the handler runs on the application's task, one message at a
// time; it takes no lock of its own. After every message the instance
// publishes a copy of the table (MtSysCtrlGetView), which is what the
// console commands and other tasks read. A handler built without an
// instance (tests) arms no timers and publishes nothing by itself.
//
// Messages (all through the subscription at "dispatch"; a body that is
// missing or of another type does nothing):
//   "Ev_MT_SrvBind_Cmd"            mt.TMutiTServiceInfo      Bind
//   "Ev_MT_SrvUnBind_Cmd"          mt.TMultiStr (aliases)    UnBind
//   "Ev_MT_SrvStart_Cmd"           mt.TString (alias)        ServiceStart
//   "Ev_MT_SrvEnd_Cmd"             mt.TString (alias)        ServiceEnd
//   "Ev_MT_SrvStartResult_Ntf"     TBOOL32, TSrvKeepLiveInfo, TString (version)
//   "Ev_MT_SrvEndtResult_Ntf"      TBOOL32, TU32 (application id)
//   "Ev_MT_SrvKeepAlive_Ntf"       TU32 (application id); none from "dispatch"
//   "Ev_MT_GetDataShareSrvCmd"     binds the stored definitions
//   "Ev_MT_SrvAddSrvDefListCmd"    mt.TMutiTServiceDefInfo
//   "Ev_MT_SrvModifySrvDefListCmd" mt.TMutiTServiceDefInfo
//   "Ev_MT_SrvDelSrvDefListCmd"    mt.TString (alias)
//   "Ev_MT_BLL_ReInitDss_Cmd"      restarts the data-share and RPC servers,
//                                  posts "Ev_MT_BLL_ReInitDss_Ntf"
// None of them is answered otherwise. "emMt_Rt_SysCtrlSrvInfo" and
// "emMt_Rt_SysCtrlSrvNum" of the data-share store get the table after every
// start or end result.
#ifndef MTSYSCTRL_MTSYSCTRLINS_H
#define MTSYSCTRL_MTSYSCTRLINS_H

#include <sys/types.h>

#include <map>
#include <memory>
#include <string>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtsysctrl/mtsysctrl.h"
#include "mtsysctrl/mtsysctrlloadlib.h"
#include "nex/nex.h"

namespace mt {
class TServiceInfo;
class TServiceDefInfo;
}  // namespace mt

class CMtSysCtrlMsgHandler : public CAbstractMsgHandler {
 public:
  typedef void (CMtSysCtrlMsgHandler::*TStartFunc)(u32 dwPos);

  // pcIns: the instance that receives the timers (null: none). Registers
  // every message and the keep-alive pass; arms nothing (see Start).
  explicit CMtSysCtrlMsgHandler(CAbstractIns* pcIns);
  // Closes the libraries still open and ends the processes still running.
  ~CMtSysCtrlMsgHandler() override;

  // Instance start: binds the linked services (CSysCtrlLoadLib) and the five
  // built-in entries, then arms the keep-alive pass.
  void Start();
  // Instance stop: ends every entry in position order, empties the linked
  // table, cancels the pass.
  void Stop();

  // Messages; each returns 1.
  u32 Bind(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 UnBind(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 ServiceStart(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 ServiceEnd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnEvSrvStartResultNtf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnEvSrvEndResultNtf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnEvSrvKeepAliveRsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnGetDataShareSrtCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 AddServiceDefList(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 ModfyServiceDefList(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 DelServiceDefList(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  // 1 when the notice was posted.
  u32 OnReInitDSSCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  // The keep-alive pass (platform event EV_SYSCTRL_KEEPALIVE_TIMER).
  u32 OnKeepAliveTimer(CMessage* pcMsg);

  // Checks (they log as they go).
  u32 FindPostion(u32* pdwPos);
  u32 BindCheck(const mt::TServiceInfo& tInfo);
  u32 SrvInfoAvailableCheck(const mt::TServiceDefInfo& tDef);
  u32 AddDefSrvInfoCheck(const mt::TServiceDefInfo& tDef);

  // Writes the occupied entries and the bound count into the data-share store.
  void SaveServiceInfoToDS();
  // Encodes and posts to "dispatch" as instance 1 of system control. 1 posted.
  BOOL32 PostMsgToDispatch(const CMtMsg& cMsg);

  // A copy of the table and the definitions.
  void FillView(TMtSysCtrlView* ptView) const;

  const mt::TServiceInfo& Entry(u32 dwPos) const;
  u32 GetBindCount() const { return m_dwBindSysTolIndex; }
  u32 GetDefCount() const { return m_dwDefBindSysTolIndex; }
  u32 GetKeepAlivePeriod() const { return m_dwKeepAlivePeriod; }
  // The library handle kept for a position (null when none).
  void* GetDllHandle(u32 dwPos) const { return dwPos < MTSYSCTRL_MAX_SRV ? m_apvDll[dwPos] : nullptr; }
  pid_t GetPid(u32 dwPos) const { return dwPos < MTSYSCTRL_MAX_SRV ? m_anPid[dwPos] : 0; }

 private:
  // The three start modes, by table position.
  void ServiceStartByLib(u32 dwPos);
  void ServiceStartByDll(u32 dwPos);
  void ServiceStartByProess(u32 dwPos);
  // End of one entry by its mode; false when the end command must finish here.
  bool EndEntry(u32 dwPos, bool* pbFinish);
  void CloseDll(u32 dwPos);
  // Ends and reaps the process of a position (the termination signal, then a
  // bounded wait, then the kill signal).
  void EndProcess(u32 dwPos);
  // Reaps processes that ended by themselves.
  void ReapProcesses();
  void ClearEntry(u32 dwPos);
  void EndAlias(const std::string& strAlias);
  void ArmKeepAlive();

  // MTSYSCTRL_MAX_SRV entries each, on the heap: the records are large.
  std::unique_ptr<mt::TServiceInfo[]> m_atServiceInfo;
  u32 m_dwBindSysTolIndex;
  u32 m_dwDefBindSysTolIndex;
  u32 m_dwKeepAlivePeriod;
  std::unique_ptr<mt::TServiceDefInfo[]> m_atDefInfo;
  std::map<u32, TStartFunc> m_mapStartFunc;
  CSysCtrlLoadLib* m_pcLoadLib;
  // Kept beside the table: what the 32-bit fields cannot hold, and the
  // keep-alive stamps in monotonic milliseconds (the table's own stamps are
  // wall-clock seconds).
  void* m_apvDll[MTSYSCTRL_MAX_SRV];
  pid_t m_anPid[MTSYSCTRL_MAX_SRV];
  u64 m_aqwAliveMs[MTSYSCTRL_MAX_SRV];
};

class CMtSysCtrl : public CAbstractIns {
 public:
  CMtSysCtrl();
  ~CMtSysCtrl() override;

  // 0: the table dump, 1: the definition dump; from the published copy.
  void InstanceDump(u32 dwParam) override;
  BOOL32 InsInit(u32 dwParam) override;
  void InsExit() override;
  void InstanceExit() override;
  using CAbstractIns::MessageProc;
  BOOL32 MessageProc(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) override;
  BOOL32 MessageProc(CMessage* pcMsg) override;

  // The handler of instance 1 while it runs (application task only).
  CMtSysCtrlMsgHandler* Handler() { return m_pcHandler; }

 private:
  void Publish();

  CMtSysCtrlMsgHandler* m_pcHandler;
};

typedef zTemplate<CMtSysCtrl, 1, CAppNoData> CMtSysCtrlApp;
// The application object (built on first use, lives for the process).
CMtSysCtrlApp& MtSysCtrlApp();

// Prints the dumps of a view through NexPrintf (console task).
void MtSysCtrlDumpService(const TMtSysCtrlView& tView);
void MtSysCtrlDumpDef(const TMtSysCtrlView& tView);

#endif  // MTSYSCTRL_MTSYSCTRLINS_H
