// The service application "mtservice" (app 131) and the start of the
// ping-test application "pingtest" (app 136, mtpingtest.h).
//
// MtServiceStart registers the console commands, initialises the utilities
// and creates both applications; the service instance then creates its
// handler modules (mtsrvmodule.h) at instance start and destroys them at
// instance stop. Neither application reports to system control.
//
// Call MtServiceStart and MtServiceStop from the stack's start and stop, not
// from an application task (the stop waits for the applications to end).
#ifndef MTSERVICE_MTSERVICE_H
#define MTSERVICE_MTSERVICE_H

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "mtabstractinstance/mtabstractinstance.h"
#include "nex/nex.h"

#define MTSERVICE_VERSION "mtservice-1.1.20140913"

#define MT_SRV_APPID 131
#define MT_SRV_IID MAKEIID(MT_SRV_APPID, 1)
#define MT_SRV_APP_PRIORITY 100
#define MT_SRV_APP_QUEUE_LEN 800
#define MT_SRV_APP_STACK 409600
#define MT_PING_APPID 136
#define MT_PING_IID MAKEIID(MT_PING_APPID, 1)

#define MT_SRV_LOG_TAG "MDL_MTSERVICE"
// Most recent names of messages that a module took, kept by the instance.
#define MT_SRV_LAST_EVENT_NUM 100u
// Dump parameter that prints the last-event list.
#define MT_SRV_DUMP_LAST_EVENT 99u

// The start parameter: two 32-bit words, as every start function of the
// stack takes it. Only the first word is read.
struct TMtServiceStartParam {
  u32 dwConnectKernel;  // not 0: connect the "kernel" node at 127.0.0.1:60001 first
  u32 dwReserved;
};

// pParam: the address of a start parameter (two 32-bit words, e.g. a
// TMtServiceStartParam); null reads as all zero. Starts the platform when it
// is not running (console off). 1 when both applications exist afterwards
// (also when they were started before); 0 when the kernel node cannot be
// connected (nothing is created) or an application cannot be created (both
// logged under "MDL_MTSERVICE").
BOOL32 MtServiceStart(const void* pParam);
// QuitApp on "mtservice", then on "pingtest". 1 when both are gone.
BOOL32 MtServiceStop();

// Application data of "mtservice".
class CServiceCfg {
 public:
  u32 m_dwKernelNode = 0;  // node of the kernel connection, 0 when none
};

class CMtServiceIns : public CAbstractIns {
 public:
  CMtServiceIns();
  ~CMtServiceIns() override;

  // Prints the header line, the last-event list for MT_SRV_DUMP_LAST_EVENT
  // and the call objects' state for 0, 1, 4 and 5 (console task).
  void InstanceDump(u32 dwParam) override;
  BOOL32 InsInit(u32 dwParam) override;
  void InsExit() override;
  // Also tears the modules down when the application ends without its stop
  // event (platform shutdown).
  void InstanceExit() override;
  using CAbstractIns::MessageProc;
  // 1 when a module took the message, else 0 (logged; a request then gets an
  // error answer MT_SRV_ERR_NOT_HANDLED).
  BOOL32 MessageProc(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) override;
  BOOL32 MessageProc(CMessage* pcMsg) override;

  // A copy of the last-event list, oldest first. Any task.
  std::vector<std::string> GetLastEventList();

 private:
  void AddLastEvent(const std::string& strName);

  std::mutex m_cLastEventLock;  // the console's dump reads while the task appends
  std::vector<std::string> m_vecLastEvent;
  BOOL32 m_bModulesUp;
};

typedef zTemplate<CMtServiceIns, 1, CServiceCfg> CMtServiceApp;
// The application object (built on first use, lives for the process).
CMtServiceApp& MtServiceApp();

// ---- Console switches (written by the console, read without a lock) -----------------

// Message trace: names are printed while it equals 1.
extern std::atomic<u8> g_byMtSrvMsgTrace;
// Written by their commands, read nowhere in this library.
extern std::atomic<u32> g_dwMtSrvPingOn;
extern std::atomic<u32> g_dwMtSrvBackUp;

// ---- Seams for the call objects and the login module of later services --------------

// Printers of the call and registration objects used by the state dump
// (each may be null). Without installed operations the dump stops after the
// last-event list, as when the objects do not exist.
struct TMtSrvCallDumpOps {
  void (*pfShowCallState)();
  void (*pfShowChanMgr)();
  void (*pfShowRegInfo)();
  void (*pfShowCap)(u32 dwProtocol);
  void (*pfShowConfCtrl)();
};
// Copies the operations; null removes them. Any task.
void MtSrvSetCallDumpOps(const TMtSrvCallDumpOps* ptOps);
// The login module's switch for plain HTTP ("mtapiusehttp"); null removes it.
typedef u32 (*TMtSrvTestUseHttp)(u32 dwUse);
void MtSrvSetTestUseHttp(TMtSrvTestUseHttp pfFunc);

// ---- Console commands (registered once by MtServiceStart) -------------------------

void MtServiceRegCmd();
s32 mtservicehelp();
s32 mtservicelastevent();
s32 mtservicever();
s32 mtservicemsgtrace(u32 dwOn);
s32 mtservicepingon();
s32 mtservicepingoff();
s32 mtSetBackUp(u32 dwOn);
s32 mtapiusehttp(u32 dwUse);
s32 mtsetisvtimer();

#endif  // MTSERVICE_MTSERVICE_H
