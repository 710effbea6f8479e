// The stack's start and stop sequence.
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "mtconfigservice/mtcfgpath.h"
#include "mtconfigservice/mtconfigservice.h"
#include "mtdispatch/mtdispatch.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsg.h"
#include "mtmsg/mtmsgnames.h"
#include "mtport/mtportrpc.h"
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
    mtmsgname::kSrvModifySrvDefListCmd, mtmsgname::kSrvDelSrvDefListCmd, "Ev_MT_BLL_ReInitDss_Cmd",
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

// Real short sleeps until the clock has moved on by dwMs.
void WaitOnClock(u32 dwMs) {
  const u64 qwEnd = nex::MonotonicMs() + dwMs;
  while (nex::MonotonicMs() < qwEnd) NexDelay(kWaitPollMs);
}

}  // namespace

namespace mtsysctrl {

void SetDssPort(u16 wPort) { g_wDssPort = wPort; }
void SetRpcPort(u16 wPort) { g_wRpcPort = wPort; }

BOOL32 RpcServerStart(u16* pwPort) {
  if (InitRpcServer != nullptr) return InitRpcServer(pwPort);
  return MtPortRpcServerStart(pwPort);
}

BOOL32 RpcServerRestart(u16* pwPort) {
  if (RestartRpcServer != nullptr) return RestartRpcServer(pwPort);
  MtPortRpcServerStop();
  return MtPortRpcServerStart(pwPort);
}

void RpcServerStop() {
  if (QuitRpcServer != nullptr) {
    QuitRpcServer();
    return;
  }
  MtPortRpcServerStop();
}

void RpcClientInit(u16 wPort) {
  if (InitRpcClient != nullptr) InitRpcClient(wPort);
}

std::string Printable(const std::string& strText, size_t nMax) {
  std::string strOut = strText.substr(0, nMax);
  for (char& c : strOut) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7f) c = '?';
  }
  if (strText.size() > nMax) strOut += "...";
  return strOut;
}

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

BOOL32 StartMtSysCtrl(const TMtSysStartParam* ptParam, const mt::TTerminalInfo& tInfo, s32* pnResult) {
  s32 nFirst = emMtSysStart_Ok;
  TMtSysStartParam tParam{};
  if (ptParam != nullptr) tParam = *ptParam;

  // 1. The platform, console off.
  if (!IsNexInitd()) {
    TNexInitParam tNex{};
    NexInitParamSetDefault(&tNex);
    tNex.dwConsoleHook = 0;
    tNex.dwConsoleOff = 1;
    if (!NexInitEx(&tNex)) {
      MtPrintf("Nex Init failed! \n");
      if (pnResult != nullptr) *pnResult = emMtSysStart_NexInit;
      return FALSE;
    }
    g_bNexStartedHere = true;
  }

  // 2. The path tables under the roots. Without a configuration root every
  // folder and the database would land at the top of the file system:
  // nothing more is started then.
  MtCfgInstallDirTable();
  char achRoot[kPathBufLen] = {};
  MtCfgGetRootDir(achRoot, sizeof(achRoot));
  if (achRoot[0] != '/') {
    MtPrintf("[StartMtSysCtrl] no absolute configuration root; the stack is not started\n");
    NexPrintf(1, 0, "[StartMtSysCtrl] no absolute configuration root; the stack is not started\n");
    if (pnResult != nullptr) *pnResult = emMtSysStart_Paths;
    return FALSE;
  }
  MtCfgMakePaths();
  const bool bPaths = DirExists(MTCFG_DIR_CONF, 0) && DirExists(MTCFG_DIR_LOG, 1);
  if (!bPaths) Failed(&nFirst, emMtSysStart_Paths);

  // 3. The log file.
  char achLogFile[kPathBufLen] = {};
  MtCfgGetFilePath(MTCFG_FILE_LOG, achLogFile, sizeof(achLogFile), 1);
  if (MtLogSetSrvAddr(achLogFile, 0, "") != 0) Failed(&nFirst, emMtSysStart_LogFile);

  // 4.
  MtLogRegModule(kTag, MTSYSCTRL_APP_NAME, 1);
  if (!bPaths)
    MtLogError(kTag, "[StartMtSysCtrl] the folders below %s could not be made",
               mtsysctrl::Printable(achRoot, 160).c_str());

  // 5.
  if (!InitMtMsgLib()) {
    MtLogError(kTag, "[StartMtSysCtrl] Init MtMsgLib Failed. Error. ");
    Failed(&nFirst, emMtSysStart_MsgLib);
  }

  // 6. The data-share store and its clients.
  u16 wDssPort = MTSYSCTRL_DSS_FIRST_PORT;
  if (InitDSS(&wDssPort) != 1) {
    MtLogError(kTag, "[StartMtSysCtrl] the data-share store could not bind a port");
    Failed(&nFirst, emMtSysStart_Dss);
  }
  InitDSSClient(wDssPort);
  mtsysctrl::SetDssPort(wDssPort);

  // 7., 8.
  if (!CreateApp(&MtSysCtrlApp(), MTSYSCTRL_APP_NAME, MT_SYSCTRL_APPID, MTSYSCTRL_APP_PRIORITY,
                 MTSYSCTRL_APP_QUEUE_LEN, MTSYSCTRL_APP_STACK, 0)) {
    MtLogError(kTag, "[StartMtSysCtrl] CreateApp MtSysCtrl failed");
    Failed(&nFirst, emMtSysStart_SysCtrl);
  }
  MtSysCtrlRegCmd();

  // 9.
  TMtDispatchStartParam tDispatch{tParam.dwConnectKernel};
  if (!MtDispatchStart(&tDispatch)) {
    MtLogError(kTag, "[StartMtSysCtrl] MtDispatchStart failed");
    Failed(&nFirst, emMtSysStart_Dispatch);
  }
  // 17, done here: every service that reports through the bus starts after
  // this, so no start result arrives before system control listens.
  if (!Subscribe()) Failed(&nFirst, emMtSysStart_Subscribe);

  // 10.
  if (!SetMtInfo(tInfo)) Failed(&nFirst, emMtSysStart_TerlInfo);

  // 11.
  if (!ConfigServiceStart(&tParam)) {
    MtLogError(kTag, "[StartMtSysCtrl] ConfigServiceStart failed");
    Failed(&nFirst, emMtSysStart_CfgSrv);
  }

  // 12. A value that can't be read counts as FALSE.
  mt::TBOOL32 tLogOn;
  if (mtDscGetData("emMt_Cfg_Log", &tLogOn) != 0) {
    MtLogWarn(kTag, "[StartMtSysCtrl] emMt_Cfg_Log can't be read; logging off");
    tLogOn.set_value(false);
  }
  MtLogSetAllOn(tLogOn.value() ? 1 : 0);
  // Only now does the log file take lines.
  for (const std::string& strNote : g_vecEarlyNotes) MtLogWarn(kTag, "%s", strNote.c_str());
  g_vecEarlyNotes.clear();

  // 13.
  mt::TInnerMCRunInfo tMcInfo;
  if (mtDscGetData("emMt_Rt_MCInfo", &tMcInfo) != 0) tMcInfo.Clear();
  tMcInfo.set_mc_is_exist(false);
  if (mtDscSetData("emMt_Rt_MCInfo", &tMcInfo) != 0) {
    MtLogError(kTag, "[StartMtSysCtrl] set emMt_Rt_MCInfo failed");
    Failed(&nFirst, emMtSysStart_McInfo);
  }

  // 14.
  u16 wRpcPort = MTSYSCTRL_RPC_FIRST_PORT;
  if (!mtsysctrl::RpcServerStart(&wRpcPort)) {
    MtLogError(kTag, "[StartMtSysCtrl] the RPC server could not bind a port");
    Failed(&nFirst, emMtSysStart_Rpc);
  }
  if (InitRpcClient == nullptr)
    MtLogInfo(kTag, "[StartMtSysCtrl] InitRpcClient not found, the RPC client is not set up");
  mtsysctrl::RpcClientInit(wRpcPort);
  mtsysctrl::SetRpcPort(wRpcPort);

  // 15.
  if (!MtServiceStart(&tParam)) {
    MtLogError(kTag, "[StartMtSysCtrl] MtServiceStart failed");
    Failed(&nFirst, emMtSysStart_MtService);
  }

  // 16.
  MtUtilsInit(&MtPrintf);

  // 18., 19.
  WaitOnClock(kIsvWaitMs);
  MtIsvStart(&tParam);

  // 20.
  mt::TBOOL32 tSecSoft;
  tSecSoft.set_value(MtIsSecSoftMtModel() ? true : false);
  if (mtDscSetData("emMt_Rt_IsBusiSecSoftMt", &tSecSoft) != 0) {
    MtLogError(kTag, "[StartMtSysCtrl] set emMt_Rt_IsBusiSecSoftMt failed");
    Failed(&nFirst, emMtSysStart_SecSoftMt);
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
    NexQuit();
    g_bNexStartedHere = false;
  }
  mtsysctrl::RetireView();
  g_bStarted = false;
  return nRet;
}

BOOL32 MtSysIsStarted() { return g_bStarted.load() ? TRUE : FALSE; }
