// The stack's start and stop sequence.
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "redact/log_escape.h"
#include "mtconfigservice/mtcfgpath.h"
#include "mtconfigservice/mtconfigservice.h"
#include "mtdispatch/mtdispatch.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsg.h"
#include "mtmsg/mtmsgnames.h"
#include "mtservice/mtservice.h"
#include "mtsysctrl/mtsysctrlins.h"
#include "mtsysctrlext.h"
#include "mtsysctrlinner.h"
#include "mtutils/mtutils.h"
#include "nex/nex.h"
#include "nex/nexclock.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

using mtsysctrl::kTag;

namespace {

constexpr u32 kIsvWaitMs = 1000;
constexpr u32 kWaitPollMs = 5;
constexpr u32 kSubsBufLen = 4096;
constexpr u32 kPathBufLen = 256;

// The names system control receives through the bus.
const char* const kSubscribed[] = {
    mtmsgname::kSrvBindCmd,         mtmsgname::kSrvUnBindCmd,          mtmsgname::kSrvStartCmd,
    mtmsgname::kSrvEndCmd,          mtmsgname::kSrvStartResultNtf,     mtmsgname::kSrvEndResultNtf,
    mtmsgname::kSrvKeepAliveNtf,    mtmsgname::kGetDataShareSrvCmd,     mtmsgname::kSrvAddSrvDefListCmd,
    mtmsgname::kSrvModifySrvDefListCmd, mtmsgname::kSrvDelSrvDefListCmd, mtmsgname::kReInitDssCmd,
    "Ev_SysCtrl_Timer_KeepAlive",
};

std::mutex g_cStartLock;
std::atomic<bool> g_bStarted{false};
bool g_bNexStartedHere = false;
// Lines that wait for the log file (it takes lines once the configured log
// switch is read, step 12).
std::vector<std::string> g_vecEarlyNotes;
std::atomic<u16> g_wDssPort{MTSYSCTRL_DSS_FIRST_PORT};
std::atomic<u16> g_wRpcPort{MTSYSCTRL_RPC_FIRST_PORT};

// The models that are not set-top terminals.
bool IsNotStMt(s32 nModel) {
  switch (nModel) {
    case 1: case 2: case 3: case 7: case 8: case 9: case 10: case 11: case 14: case 52: case 53:
      return true;
    default:
      return false;
  }
}

void Failed(s32* pnFirst, s32 nStep) {
  if (*pnFirst == emMtSysStart_Ok) *pnFirst = nStep;
}

std::string Field(const char* pchField, size_t nWidth) { return std::string(pchField, strnlen(pchField, nWidth)); }

bool DirExists(int nId, int nLogFlag) {
  char achDir[kPathBufLen] = {};
  return MtCfgGetDir(nId, achDir, sizeof(achDir), nLogFlag) && MtIsDirExist(achDir);
}

// mtmsgname::kSubscribeCmd as instance 1 of system control, so the bus
// delivers there.
bool Subscribe() {
  mt::TSubsMsgID tList;
  for (const char* pchName : kSubscribed) tList.add_msgid(pchName);
  CMtMsg cMsg;
  cMsg.SetMsgId(mtmsgname::kSubscribeCmd);
  cMsg.AddBody(&tList);
  std::vector<u8> vecBuf(kSubsBufLen);
  u16 wLen = static_cast<u16>(vecBuf.size());
  if (!cMsg.Encode(vecBuf.data(), wLen)) {
    MtLogError(kTag, "[CMtPaService::InsInit] encode msg failed");
    return false;
  }
  if (NexPost(MT_DISPATCH_IID, EV_MT_MSG, vecBuf.data(), wLen, 0, MT_SYSCTRL_IID, 0, 2000) != 0) {
    MtLogError(kTag, "[CMtPaService::InsInit] post msg failed");
    return false;
  }
  MtLogInfo(kTag, "[CMtPaService::InsInit] post the subscribe msg success");
  return true;
}

// Step 10.
bool SetMtInfo(const mt::TTerminalInfo& tInfo) {
  mt::TBOOL32 tIsSt;
  tIsSt.set_value(MtSysIsStMtModel(tInfo.model()) ? true : false);
  bool bOk = true;
  if (mtDscSetData("emMt_Rt_IsStMt", &tIsSt) != 0) {
    MtLogError(kTag, "[CMtSysCtrl::SetMtInfo]: set emMt_Rt_IsStMt failed!");
    bOk = false;
  }
  if (mtDscSetData("emMt_Rt_TerlInfo", &tInfo) != 0) {
    MtLogError(kTag, "[CMtSysCtrl::SetMtInfo]: set tMTLocalParam.model Info failed!");
    bOk = false;
  }
  return bOk;
}

std::atomic<u64> g_qwClockWaitEnd{0};

// Real short sleeps until the clock has moved on by dwMs.
void WaitOnClock(u32 dwMs) {
  const u64 qwEnd = nex::MonotonicMs() + dwMs;
  g_qwClockWaitEnd = qwEnd;
  while (nex::MonotonicMs() < qwEnd) NexDelay(kWaitPollMs);
  g_qwClockWaitEnd = 0;
}

}  // namespace

namespace mtsysctrl {

void SetDssPort(u16 wPort) { g_wDssPort = wPort; }
void SetRpcPort(u16 wPort) { g_wRpcPort = wPort; }

BOOL32 RpcServerStart(u16* pwPort) {
  InitRpcServerSetPortCfgReader(
      [](mt::TMTPortCfg* ptCfg) { return static_cast<int>(mtDscGetData("emMt_Cfg_Port", ptCfg)); });
  return InitRpcServer(pwPort);
}

BOOL32 RpcServerRestart(u16* pwPort) { return RestartRpcServer(pwPort); }

void RpcServerStop() { QuitRpcServer(); }

void RpcClientInit(u16 wPort) { InitRpcClient(wPort); }

std::string Printable(const std::string& strText, size_t nMax) { return redact::escapeForLog(strText, nMax); }

}  // namespace mtsysctrl

u16 MtSysCtrlDssPort() { return g_wDssPort.load(); }
u16 MtSysCtrlRpcPort() { return g_wRpcPort.load(); }

BOOL32 MtSysIsStMtModel(s32 nModel) { return IsNotStMt(nModel) ? FALSE : TRUE; }

mt::TTerminalInfo MtSysBuildTerminalInfo(const TTerminalInfo_Api& tApi) {
  mt::TTerminalInfo tInfo;
  tInfo.set_model(mt::EmMtModel_IsValid(tApi.nModel) ? static_cast<mt::EmMtModel>(tApi.nModel)
                                                       : mt::emModelBegin);
  tInfo.set_model_name(Field(tApi.achModelName, sizeof(tApi.achModelName)));
  tInfo.set_hardware_ver(Field(tApi.achHardwareVer, sizeof(tApi.achHardwareVer)));
  tInfo.set_software_ver(Field(tApi.achSoftwareVer, sizeof(tApi.achSoftwareVer)));
  tInfo.set_oem_info(Field(tApi.achOemInfo, sizeof(tApi.achOemInfo)));
  tInfo.set_fpga1_ver(Field(tApi.achFpga1Ver, sizeof(tApi.achFpga1Ver)));
  tInfo.set_fpga2_ver(Field(tApi.achFpga2Ver, sizeof(tApi.achFpga2Ver)));
  tInfo.set_cpld_ver(Field(tApi.achCpldVer, sizeof(tApi.achCpldVer)));
  tInfo.set_serial_num(Field(tApi.achSerialNum, sizeof(tApi.achSerialNum)));
  return tInfo;
}

// ---- The start, a table of numbered steps --------------------------------------------

namespace {

struct TStartRun {
  TMtSysStartParam tParam{};
  const mt::TTerminalInfo* ptInfo = nullptr;
  bool bPaths = false;       // the folders below the roots exist
  std::string strRoot;       // the configuration root
};

// What a step ends with: on failure the start goes on (its number is the
// result when it failed first) unless the step says stop.
enum class EmStep { Ok, Failed, Stop };

EmStep StepPlatform(TStartRun&) {
  if (IsNexInitd()) return EmStep::Ok;
  TNexInitParam tNex{};
  NexInitParamSetDefault(&tNex);
  tNex.dwConsoleHook = 0;
  tNex.dwConsoleOff = 1;
  if (!NexInitEx(&tNex)) {
    MtPrintf("Nex Init failed! \n");
    return EmStep::Stop;
  }
  g_bNexStartedHere = true;
  return EmStep::Ok;
}

// Without a configuration root every folder and the database would land at
// the top of the file system: nothing more is started then.
EmStep StepPaths(TStartRun& r) {
  MtCfgInstallDirTable();
  char achRoot[kPathBufLen] = {};
  MtCfgGetRootDir(achRoot, sizeof(achRoot));
  if (achRoot[0] != '/') {
    MtPrintf("[StartMtSysCtrl] no absolute configuration root; the stack is not started\n");
    NexPrintf(1, 0, "[StartMtSysCtrl] no absolute configuration root; the stack is not started\n");
    return EmStep::Stop;
  }
  r.strRoot = achRoot;
  MtCfgMakePaths();
  r.bPaths = DirExists(MTCFG_DIR_CONF, 0) && DirExists(MTCFG_DIR_LOG, 1);
  return r.bPaths ? EmStep::Ok : EmStep::Failed;
}

EmStep StepLogFile(TStartRun&) {
  char achLogFile[kPathBufLen] = {};
  MtCfgGetFilePath(MTCFG_FILE_LOG, achLogFile, sizeof(achLogFile), 1);
  return MtLogSetSrvAddr(achLogFile, 0, "") == 0 ? EmStep::Ok : EmStep::Failed;
}

EmStep StepLogModule(TStartRun& r) {
  MtLogRegModule(kTag, MTSYSCTRL_APP_NAME, 1);
  if (!r.bPaths)
    MtLogError(kTag, "[StartMtSysCtrl] the folders below %s could not be made",
               mtsysctrl::Printable(r.strRoot, 160).c_str());
  return EmStep::Ok;
}

EmStep StepMsgLib(TStartRun&) {
  if (InitMtMsgLib()) return EmStep::Ok;
  MtLogError(kTag, "[StartMtSysCtrl] Init MtMsgLib Failed. Error. ");
  return EmStep::Failed;
}

// The data-share store and its clients.
EmStep StepDss(TStartRun&) {
  u16 wDssPort = MTSYSCTRL_DSS_FIRST_PORT;
  const bool bOk = InitDSS(&wDssPort) == 1;
  if (!bOk) MtLogError(kTag, "[StartMtSysCtrl] the data-share store could not bind a port");
  InitDSSClient(wDssPort);
  mtsysctrl::SetDssPort(wDssPort);
  return bOk ? EmStep::Ok : EmStep::Failed;
}

// The application, then its console commands.
EmStep StepSysCtrl(TStartRun&) {
  bool bOk = true;
  if (!CreateApp(&MtSysCtrlApp(), MTSYSCTRL_APP_NAME, MT_SYSCTRL_APPID, MTSYSCTRL_APP_PRIORITY,
                 MTSYSCTRL_APP_QUEUE_LEN, MTSYSCTRL_APP_STACK, 0)) {
    MtLogError(kTag, "[StartMtSysCtrl] CreateApp MtSysCtrl failed");
    bOk = false;
  }
  MtSysCtrlRegCmd();
  return bOk ? EmStep::Ok : EmStep::Failed;
}

EmStep StepDispatch(TStartRun& r) {
  TMtDispatchStartParam tDispatch{r.tParam.dwConnectKernel};
  if (MtDispatchStart(&tDispatch)) return EmStep::Ok;
  MtLogError(kTag, "[StartMtSysCtrl] MtDispatchStart failed");
  return EmStep::Failed;
}

EmStep StepSubscribe(TStartRun&) { return Subscribe() ? EmStep::Ok : EmStep::Failed; }

EmStep StepTerlInfo(TStartRun& r) { return SetMtInfo(*r.ptInfo) ? EmStep::Ok : EmStep::Failed; }

EmStep StepCfgSrv(TStartRun& r) {
  if (ConfigServiceStart(&r.tParam)) return EmStep::Ok;
  MtLogError(kTag, "[StartMtSysCtrl] ConfigServiceStart failed");
  return EmStep::Failed;
}

// A value that can't be read counts as FALSE. Only now does the log file take
// lines: the notes kept until here go to it.
EmStep StepLogSwitch(TStartRun&) {
  mt::TBOOL32 tLogOn;
  if (mtDscGetData("emMt_Cfg_Log", &tLogOn) != 0) {
    MtLogWarn(kTag, "[StartMtSysCtrl] emMt_Cfg_Log can't be read; logging off");
    tLogOn.set_value(false);
  }
  MtLogSetAllOn(tLogOn.value() ? 1 : 0);
  for (const std::string& strNote : g_vecEarlyNotes) MtLogWarn(kTag, "%s", strNote.c_str());
  g_vecEarlyNotes.clear();
  return EmStep::Ok;
}

EmStep StepMcInfo(TStartRun&) {
  mt::TInnerMCRunInfo tMcInfo;
  if (mtDscGetData("emMt_Rt_MCInfo", &tMcInfo) != 0) tMcInfo.Clear();
  tMcInfo.set_mc_is_exist(false);
  if (mtDscSetData("emMt_Rt_MCInfo", &tMcInfo) == 0) return EmStep::Ok;
  MtLogError(kTag, "[StartMtSysCtrl] set emMt_Rt_MCInfo failed");
  return EmStep::Failed;
}

EmStep StepRpc(TStartRun&) {
  u16 wRpcPort = MTSYSCTRL_RPC_FIRST_PORT;
  const bool bOk = mtsysctrl::RpcServerStart(&wRpcPort) != FALSE;
  if (!bOk) MtLogError(kTag, "[StartMtSysCtrl] the RPC server could not bind a port");
  mtsysctrl::RpcClientInit(wRpcPort);
  mtsysctrl::SetRpcPort(wRpcPort);
  return bOk ? EmStep::Ok : EmStep::Failed;
}

EmStep StepMtService(TStartRun& r) {
  if (MtServiceStart(&r.tParam)) return EmStep::Ok;
  MtLogError(kTag, "[StartMtSysCtrl] MtServiceStart failed");
  return EmStep::Failed;
}

EmStep StepUtils(TStartRun&) {
  MtUtilsInit(&MtPrintf);
  return EmStep::Ok;
}

// The services settle on the clock before signalling starts.
EmStep StepIsv(TStartRun& r) {
  WaitOnClock(kIsvWaitMs);
  MtIsvStart(&r.tParam);
  return EmStep::Ok;
}

EmStep StepSecSoftMt(TStartRun&) {
  mt::TBOOL32 tSecSoft;
  tSecSoft.set_value(MtIsSecSoftMtModel() ? true : false);
  if (mtDscSetData("emMt_Rt_IsBusiSecSoftMt", &tSecSoft) == 0) return EmStep::Ok;
  MtLogError(kTag, "[StartMtSysCtrl] set emMt_Rt_IsBusiSecSoftMt failed");
  return EmStep::Failed;
}

struct TStartStep {
  const char* pchSteps;  // the step numbers it stands for
  s32 nResult;           // MtSysStart's result when it fails first
  EmStep (*pfRun)(TStartRun&);
};

// In the order they run. Subscribing (17) comes right after dispatch (9):
// every service that reports through the bus starts after it, so no start
// result arrives before system control listens.
const TStartStep kStartSteps[] = {
    {"1", emMtSysStart_NexInit, &StepPlatform},     // the platform, console off
    {"2", emMtSysStart_Paths, &StepPaths},          // the path tables under the roots
    {"3", emMtSysStart_LogFile, &StepLogFile},      // the log file
    {"4", emMtSysStart_Ok, &StepLogModule},         // system control's log module
    {"5", emMtSysStart_MsgLib, &StepMsgLib},        // the message library
    {"6", emMtSysStart_Dss, &StepDss},              // the data-share store and clients
    {"7,8", emMtSysStart_SysCtrl, &StepSysCtrl},    // system control and its commands
    {"9", emMtSysStart_Dispatch, &StepDispatch},    // the bus
    {"17", emMtSysStart_Subscribe, &StepSubscribe}, // system control's names at the bus
    {"10", emMtSysStart_TerlInfo, &StepTerlInfo},   // the terminal identity
    {"11", emMtSysStart_CfgSrv, &StepCfgSrv},       // the configuration service
    {"12", emMtSysStart_Ok, &StepLogSwitch},        // the configured log switch
    {"13", emMtSysStart_McInfo, &StepMcInfo},       // no inner conference server
    {"14", emMtSysStart_Rpc, &StepRpc},             // the RPC server and client
    {"15", emMtSysStart_MtService, &StepMtService}, // the service application
    {"16", emMtSysStart_Ok, &StepUtils},            // the utilities' printer
    {"18,19", emMtSysStart_Ok, &StepIsv},           // the clock's wait, signalling
    {"20", emMtSysStart_SecSoftMt, &StepSecSoftMt}, // the security model flag
};

}  // namespace

u64 mtsysctrl::StartClockWaitEndMs() { return g_qwClockWaitEnd.load(); }

BOOL32 StartMtSysCtrl(const TMtSysStartParam* ptParam, const mt::TTerminalInfo& tInfo, s32* pnResult) {
  s32 nFirst = emMtSysStart_Ok;
  TStartRun tRun;
  if (ptParam != nullptr) tRun.tParam = *ptParam;
  tRun.ptInfo = &tInfo;
  for (const TStartStep& tStep : kStartSteps) {
    const EmStep emEnd = tStep.pfRun(tRun);
    if (emEnd == EmStep::Ok) continue;
    Failed(&nFirst, tStep.nResult);
    if (emEnd == EmStep::Stop) {
      if (pnResult != nullptr) *pnResult = tStep.nResult;
      return FALSE;
    }
  }
  if (nFirst != emMtSysStart_Ok)
    MtLogError(kTag, "[StartMtSysCtrl] the start ended, step %d failed first", nFirst);
  else
    MtLogInfo(kTag, "[StartMtSysCtrl] the start ended");
  if (pnResult != nullptr) *pnResult = nFirst;
  return nFirst == emMtSysStart_Ok ? TRUE : FALSE;
}

BOOL32 StopMtSysCtrl() {
  const BOOL32 bGone = QuitApp(&MtSysCtrlApp());
  mtsysctrl::RpcServerStop();
  MtLogInfo(kTag, "[StopMtSysCtrl]...");
  return bGone;
}

s32 MtSysStart(TTerminalInfo_Api tApi) {
  std::lock_guard<std::mutex> g(g_cStartLock);
  if (g_bStarted) return emMtSysStart_Running;
  g_vecEarlyNotes.clear();
  mtsysctrl::ResetView();
  // 1. Before system control exists: its instance takes the entry at start.
  CSysCtrlLoadLib::GetInstance()->OnAdd("rest", &RestStart, &RestStop);
  // 2.
  if (!mt::EmMtModel_IsValid(tApi.nModel))
    g_vecEarlyNotes.push_back("[MtSysStart] model " + std::to_string(tApi.nModel) +
                              " is no terminal model; stored as 0");
  const mt::TTerminalInfo tInfo = MtSysBuildTerminalInfo(tApi);
  // 3.
  TMtSysStartParam tParam{};
  s32 nResult = emMtSysStart_Ok;
  StartMtSysCtrl(&tParam, tInfo, &nResult);
  g_bStarted = nResult != emMtSysStart_NexInit;
  return nResult;
}

s32 MtSysStop() {
  std::lock_guard<std::mutex> g(g_cStartLock);
  if (!g_bStarted) return 0;
  s32 nRet = 0;
  // The services first, while system control still records their ends; the
  // registration client, started last, goes first.
  MtIsvStop();
  if (NexAppExists(MT_ISV_APPID)) nRet = 1;
  if (!MtServiceStop()) nRet = 1;
  if (!ConfigServiceStop()) nRet = 1;
  if (!MtDispatchStop()) nRet = 1;
  if (!StopMtSysCtrl()) nRet = 1;
  if (nRet != 0) MtLogError(kTag, "[MtSysStop] an application was still there after its waits");
  QuitDSS();
  if (g_bNexStartedHere) {
    MtLogFlush();
    NexQuit();
    g_bNexStartedHere = false;
  }
  mtsysctrl::RetireView();
  g_bStarted = false;
  return nRet;
}

BOOL32 MtSysIsStarted() { return g_bStarted.load() ? TRUE : FALSE; }
