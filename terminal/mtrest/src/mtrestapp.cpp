// The "rest" application: its start and stop, the instance and the console
// commands. Nothing else in the library refers to this file, so a program
// that brings its own RestStart does not pull it in.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <atomic>
#include <cstring>

#include "mtlog/mtlog.h"
#include "mtmsg/mtmsgnames.h"
#include "mtrestinner.h"
#include "mtutils/mtutils.h"

namespace {

std::atomic<u32> g_dwPasses{0};

class CRestCfg {};

class CMtRestIns : public CAbstractIns {
 public:
  ~CMtRestIns() override {
    // The application object ends with the process; a manager still there is ended here.
    if (GetInsId() == 1 && CMtRestMsgHandlerMgr::Get() != nullptr) CMtRestMsgHandlerMgr::StopKeepLive();
  }

  BOOL32 InsInit(u32 /*dwParam*/) override {
    CMtRestMsgHandlerMgr::Init(this);
    if (CMtRestMsgHandlerMgr* pcMgr = CMtRestMsgHandlerMgr::Get()) pcMgr->SubscribeAll();
    return TRUE;
  }

  // The task ends (RestStop): the manager and the sign-in go with it, so a
  // later start begins afresh.
  void InstanceExit() override {
    if (GetInsId() == 1) {
      if (CMtRestMsgHandlerMgr::Get() != nullptr) CMtRestMsgHandlerMgr::StopKeepLive();
      RestSignInReset();
    }
    CAbstractIns::InstanceExit();
  }

  using CAbstractIns::MessageProc;
  BOOL32 MessageProc(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) override {
    MtLogDebug(MT_REST_LOG_TAG, "[CMtRestIns::MessageProc]Func In(Protobuf).");
    CMtRestMsgHandlerMgr* pcMgr = CMtRestMsgHandlerMgr::Get();
    const BOOL32 bDone = pcMgr != nullptr && pcMgr->HandleMsg(pcMsg, dwSrcIID, dwSrcNode) != 0;
    g_dwPasses++;
    return bDone;
  }
  BOOL32 MessageProc(CMessage* pcMsg) override {
    MtLogDebug(MT_REST_LOG_TAG, "[CMtRestIns::MessageProc]Func In(NEX).");
    CMtRestMsgHandlerMgr* pcMgr = CMtRestMsgHandlerMgr::Get();
    const BOOL32 bDone = pcMgr != nullptr && pcMgr->HandleNexEvent(pcMsg) != 0;
    g_dwPasses++;
    return bDone;
  }
};

typedef zTemplate<CMtRestIns, 1, CRestCfg, 0> CMtRestApp;

CMtRestApp& RestApp() {
  static CMtRestApp* s_pcApp = new CMtRestApp();
  return *s_pcApp;
}

void RegCommands() {
  static std::once_flag s_cOnce;
  std::call_once(s_cOnce, [] {
    NexRegCommand("mtresthelp", &mtresthelp, "");
    NexRegCommand("mtrestver", &mtrestver, "");
    NexRegCommand("restusehttp", &restusehttp, "", "n");
    NexRegCommand("restlogout", &restlogout, "");
    NexRegCommand("restloginstate", &restloginstate, "");
  });
}

}  // namespace

s32 RestStart(void* pParam) {
  MtLogRegModule(MT_REST_LOG_TAG, nullptr, 0);
  if (!IsNexInitd()) NexInit(0, 0, nullptr, 512, 1024);
  u32 dwConnect = 0;
  if (pParam != nullptr) memcpy(&dwConnect, pParam, sizeof(dwConnect));
  if (dwConnect != 0 && NexConnectTcpNode(htonl(INADDR_LOOPBACK), 60001, 10, 3, 0, nullptr, 0) == 0) {
    MtLogError(MT_REST_LOG_TAG, "[RestStart]connect to kernel failed!\n");
    return 0;
  }
  RegCommands();
  MtUtilsInit(MtPrintf);
  if (!CreateApp(&RestApp(), "rest", MT_REST_APPID, MT_REST_APP_PRIORITY, MT_REST_APP_QUEUE_LEN,
                 MT_REST_APP_STACK, 0)) {
    MtLogError(MT_REST_LOG_TAG, "[RestStart]create rest failed!\n");
    return 0;
  }
  MtLogInfo(MT_REST_LOG_TAG, "[RestStart]...");
  return 1;
}

s32 RestStop() {
  QuitApp(&RestApp());
  MtLogInfo(MT_REST_LOG_TAG, "[RestStop]...");
  return 1;
}

s32 mtresthelp() {
  NexPrintf(1, 0, "mtrestver():print version of mtrest\n");
  NexPrintf(1, 0, "restloginstate():print the platform login state\n");
  return 0;
}

s32 mtrestver() {
  NexPrintf(1, 0, "version: %s   compile time: %s:%s\n", MTREST_VERSION, __DATE__, __TIME__);
  return 0;
}

s32 restusehttp(u32 dwFlag) {
  if (dwFlag > 1) {
    NexPrintf(1, 0, "restusehttp: 1 plain http on the HTTP port, 0 https\n");
    return 2;
  }
  return CMtRestMsgLoginHandler::UseHttp(dwFlag);
}

s32 restlogout() {
  if (CMtRestMsgHandlerMgr::LoginHandler() == nullptr) return 1;
  // The logout runs on the "rest" task, never beside the handler on the console's.
  CMtMsg cMsg;
  cMsg.SetMsgId(mtmsgname::kRestPlatformApiLogOutCmd);
  return RestPostToDispatch(cMsg) ? 0 : 1;
}

BOOL32 MtRestIsRunning() {
  return NexAppExists(MT_REST_APPID) && CMtRestMsgHandlerMgr::Get() != nullptr ? TRUE : FALSE;
}

u32 MtRestPassCount() { return g_dwPasses.load(); }
