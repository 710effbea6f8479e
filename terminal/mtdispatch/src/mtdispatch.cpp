// Start and stop of the dispatch application, its keep-alive towards system
// control and its console commands.
#include "mtdispatch/mtdispatch.h"

#include <arpa/inet.h>

#include <atomic>
#include <mutex>

#include "mtdispatch/mtmsgbus.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtsrvreport.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace {

const char kTag[] = "MDL_MTDISPATCH";
// Capacity of the stack buffer in PostToSysCtrl. It is a u16 because Encode takes its length as
// one.
constexpr u16 kKeepLiveBufLen = 4096;
// The interval told to system control in the start report. The timer itself runs on
// MT_DISPATCH_KEEPLIVE_MS, so changing one constant leaves the other as it was.
constexpr u32 kAnnouncedKeepLiveMs = 10000;
// Counts runs of the keep-alive handler, not successful posts: a run whose encode or post failed
// is counted too.
std::atomic<u32> g_keepAlivesRun{0};
constexpr u16 kKernelPort = 60001;

// Guards g_bStarted and is held through the whole of MtDispatchStart and MtDispatchStop, so
// CreateApp and QuitApp calls made there cannot overlap.
std::mutex g_cStartLock;
bool g_bStarted = false;

// Posts a message of the keep-alive family straight to system control.
// 0 encode failed, 1 posted, 2 post refused.
int PostToSysCtrl(const CMtMsg& cMsg) {
  u8 abyBuf[kKeepLiveBufLen];
  // Goes into Encode as the room available and comes back as the bytes used; only those bytes are
  // posted.
  u16 wLen = kKeepLiveBufLen;
  if (!cMsg.Encode(abyBuf, wLen)) return 0;
  return NexPost(MT_SYSCTRL_IID, EV_MT_MSG, abyBuf, wLen, 0, MT_DISPATCH_IID, 0, 2000) == 0 ? 1 : 2;
}

// Adapter for the console, which calls a command with ten word-sized arguments. Only the first
// counts, cut to 32 bits; a type other than 0 or 1 prints nothing, because ShowDispRecord ignores
// it.
s32 CmdShowDisp(uintptr_t a, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                uintptr_t, uintptr_t, uintptr_t) {
  return mtshowdisp(static_cast<u32>(a));
}

s32 CmdSetDispCount(uintptr_t a, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                    uintptr_t, uintptr_t, uintptr_t) {
  return mtsetdisprcount(static_cast<u32>(a));
}

}  // namespace

// ---- Keep-alive -------------------------------------------------------------------

void CMtDispatchMsgHandler::StartKeepLive() {
  CMtSrvReport cReport;
  const CMtMsg& cMsg =
      cReport.StartResult(TRUE, "dispatch", MT_DISPATCH_APPID, kAnnouncedKeepLiveMs, MTDISPATCH_VERSION);
  // The texts end in a full-width "！" (GBK).
  int nRet = PostToSysCtrl(cMsg);
  // An encode failure returns before SetTimer, so no keep-alive is armed at all. A refused post is
  // only logged and the timer still starts, which lets later keep-alives get through.
  if (nRet == 0) {
    MtLogError(kTag, "[CMtDispatchMsgHandler::StartKeepLive]Ev_MT_SrvStartResult_Ntf Encode failed\xa3\xa1");
    return;
  }
  if (nRet == 2)
    MtLogError(kTag, "[CMtDispatchMsgHandler::StartKeepLive]Ev_MT_SrvStartResult_Ntf NexPost failed\xa3\xa1");
  SetTimer(EV_MT_KEEPLIVE_TIMER, MT_DISPATCH_KEEPLIVE_MS, 0);
}

u32 CMtDispatchMsgHandler::OnKeepLiveTime(CMessage* pcMsg) {
  // The timer is dropped first and armed again at the end, so each run schedules just one
  // successor. After an encode failure it stays off.
  KillTimer(EV_MT_KEEPLIVE_TIMER);
  MtLogDebug(kTag, "CMtDispatchMsgHandler::OnKeepLiveTime");
  CMtSrvReport cReport;
  const CMtMsg& cMsg = cReport.KeepAlive(FALSE, MT_DISPATCH_APPID);
  int nRet = PostToSysCtrl(cMsg);
  if (nRet == 0) {
    MtLogError(kTag, "[CMtDispatchMsgHandler::OnKeepLiveTime]Ev_MT_SrvKeepAlive_Ntf Encode failed\xa3\xa1");
    g_keepAlivesRun.fetch_add(1);
    return 0;
  }
  if (nRet == 2)
    MtLogError(kTag, "[CMtDispatchMsgHandler::OnKeepLiveTime]Ev_MT_SrvKeepAlive_Ntf NexPost failed\xa3\xa1");
  SetTimer(EV_MT_KEEPLIVE_TIMER, MT_DISPATCH_KEEPLIVE_MS, 0);
  g_keepAlivesRun.fetch_add(1);  // counted once the next one is armed
  return 1;
}

u32 MtDispatchKeepAlivesRun() { return g_keepAlivesRun.load(); }

void CMtDispatchMsgHandler::StopKeepLive() {
  CMtSrvReport cReport;
  const CMtMsg& cMsg = cReport.EndResult(FALSE, MT_DISPATCH_APPID);
  int nRet = PostToSysCtrl(cMsg);
  if (nRet == 0) {
    MtLogError(kTag, "[CMtDispatchMsgHandler::StopKeepLive]Ev_MT_SrvEndtResult_Ntf Encode failed\xa3\xa1");
    return;
  }
  if (nRet == 2)
    MtLogError(kTag, "[CMtDispatchMsgHandler::StopKeepLive]Ev_MT_SrvEndtResult_Ntf NexPost failed\xa3\xa1");
  KillTimer(EV_MT_KEEPLIVE_TIMER);
}

// ---- Start and stop -----------------------------------------------------------------

BOOL32 MtDispatchStart(const TMtDispatchStartParam* ptParam) {
  std::lock_guard<std::mutex> g(g_cStartLock);
  // A platform restarted since has lost the application: start it again.
  if (g_bStarted && NexAppExists(MT_DISPATCH_APPID)) return TRUE;
  // The flag may be left from an application that is gone. Clearing it here means a failure
  // further down leaves the state "not started", and the next call tries everything again.
  g_bStarted = false;
  // A platform that is already running keeps the settings it was started with.
  if (!IsNexInitd()) NexInit(0, 0, nullptr, 512, 1024);
  MtLogRegModule(kTag, "dispatch", 0);
  // Only the value 1 asks for the connection; a null parameter or any other value skips it. The
  // port is reached over loopback, and node 0 is the failure result.
  if (ptParam != nullptr && ptParam->dwConnectKernel == 1) {
    u32 dwNode = NexConnectTcpNode(htonl(INADDR_LOOPBACK), kKernelPort, 10, 3, 0, nullptr, 0);
    if (dwNode == 0) {
      MtLogError(kTag, "[MtDispatchStart]Connect to kernel failed!");
      return FALSE;
    }
  }
  MtDispatchRegCmd();
  if (!CreateApp(&MtDispatchApp(), "dispatch", MT_DISPATCH_APPID, 80, 1024, 2097152, 0)) {
    MtLogError(kTag, "[MtDispatchStart]CreateApp failed!");
    return FALSE;
  }
  MtLogInfo(kTag, "[MtDispatchStart]...");
  g_bStarted = true;
  return TRUE;
}

BOOL32 MtDispatchStop() {
  std::lock_guard<std::mutex> g(g_cStartLock);
  if (!g_bStarted) return TRUE;
  // When the application refuses to quit, g_bStarted stays true, so a later stop tries again
  // instead of reporting success.
  if (!QuitApp(&MtDispatchApp())) return FALSE;
  g_bStarted = false;
  MtLogInfo(kTag, "[MtDispatchStop]...");
  return TRUE;
}

void MtDispatchStatsGet(TMtDispatchStats* ptStats) {
  if (ptStats == nullptr) return;
  *ptStats = TMtDispatchStats{};
  // The caller's struct is already zeroed here, so without a bus it reads all zeros rather than
  // stale numbers.
  CMsgBus* pcBus = CMsgBus::GetInstance();
  if (pcBus != nullptr) pcBus->GetStats(ptStats);
}

// ---- Console ----------------------------------------------------------------------------

s32 mtdispatchhelp() {
  MtPrintf("mtdisptachver():print mtdispatch version\n");
  MtPrintf("mtshowsubstab():display subscribe table info\n");
  MtPrintf("mtshowsubs():display subscribe table record info\n");
  // The comma after "success" is a full-width one (GBK).
  MtPrintf("mtshowdisp( dwType):display dispatch msg record,param 0 is dispatch msg success\xa3\xac"
           "1 is dispatch msg failed\n");
  MtPrintf("mtsetdisprcount( dwCount):set dispatch msg reord's max num\n");
  return 0;
}

s32 mtdispatchver() {
  // Date and time are those at which this source file was compiled, so a rebuild that skips it
  // shows the old ones.
  MtPrintf("version: %s   compile time: %s:%s\n", MTDISPATCH_VERSION, __DATE__, __TIME__);
  return 0;
}

s32 mtshowsubstab() {
  if (CMsgBus* pcBus = CMsgBus::GetInstance()) pcBus->ShowSubsTable();
  return 0;
}

s32 mtshowsubs() {
  if (CMsgBus* pcBus = CMsgBus::GetInstance()) pcBus->ShowSubs();
  return 0;
}

s32 mtshowdisp(u32 dwType) {
  if (CMsgBus* pcBus = CMsgBus::GetInstance()) pcBus->ShowDispRecord(dwType);
  return 0;
}

// Applies to both record sets. A count of 0 empties them and leaves a limit of 10000; 50 keeps the
// newest 50 in each.
s32 mtsetdisprcount(u32 dwCount) {
  if (CMsgBus* pcBus = CMsgBus::GetInstance()) pcBus->SetDispRecordCount(dwCount);
  return 0;
}

void MtDispatchRegCmd() {
  static std::once_flag s_cOnce;
  // MtDispatchStart comes through here on each new attempt, and call_once keeps a restart from
  // registering the commands twice.
  std::call_once(s_cOnce, [] {
    NexRegCommand("mtdispatchhelp", &mtdispatchhelp, "");
    NexRegCommand("mtdispatchver", &mtdispatchver, "");
    NexRegCommand("mtshowsubstab", &mtshowsubstab, "");
    NexRegCommand("mtshowsubs", &mtshowsubs, "");
    NexRegCommand("mtshowdisp", &CmdShowDisp, "", "n");
    NexRegCommand("mtsetdisprcount", &CmdSetDispCount, "", "n");
  });
}
