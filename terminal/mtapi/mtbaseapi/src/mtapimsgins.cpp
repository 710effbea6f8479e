// "mtapi5.0": the instances that receive the sessions' answers and
// notifications, and the start and stop of the application.
#include "mtbaseapi/mtapimsgins.h"

#include "mtbaseapi/mtbaseapi.h"
#include "mtlog/mtlog.h"
#include "mtutils/mtutils.h"

namespace {

std::atomic<u32> g_dwHandled{0};
// 1 when someone else had started the platform before MtApiAppStart.
std::atomic<BOOL32> g_bNexOwned{1};

// The session's base function set with a reference, when it serves session n.
IMtFSet* SessionFSet(IMtBaseApi* pcApi, u16 wSession) {
  IMtApiIF* pcOut = nullptr;
  if (pcApi->QueryInterface(MtIID(emMtCls_BaseFSet), &pcOut, wSession) != 0 || pcOut == nullptr)
    return nullptr;
  IMtFSet* pcFSet = dynamic_cast<IMtFSet*>(pcOut);
  if (pcFSet == nullptr || GETINS(pcFSet->GetSrcIID()) != wSession) {
    pcOut->Release();
    return nullptr;
  }
  return pcFSet;
}

}  // namespace

CMtApiApp& MtApiApp() {
  static CMtApiApp* s_pcApp = new CMtApiApp;
  return *s_pcApp;
}

u32 MtApiAppHandledCount() { return g_dwHandled.load(); }

BOOL32 CMtApiMsgIns::MessageProc(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  if (pcMsg == nullptr) return TRUE;
  const u16 wSession = GetInsId();
  MtLogDebug(MT_API_LOG_TAG, "[CMtApiMsgIns::MessageProc] session %d receives %s\n", wSession,
             pcMsg->GetMsgId().c_str());
  CMtApiLockGuard cLock;
  CBlockInfoGuard cBlock;
  cBlock.Reg("%s:%d--->CMtApiMsgIns::MessageProc msg--%s", __FILE__, 43, pcMsg->GetMsgId().c_str());
  u32 dwRet = 0;
  IMtBaseApi* pcApi = MtApiApp().m_pcBaseApi.load();
  if (pcApi != nullptr) {
    if (IMtFSet* pcFSet = SessionFSet(pcApi, wSession)) {
      dwRet = pcFSet->HandleMsg(pcMsg, dwSrcIID, dwSrcNode);
      pcFSet->Release();
    }
    pcApi->DispatchToModules(pcMsg, dwSrcIID, dwSrcNode, wSession);
  }
  cBlock.UnReg();
  g_dwHandled.fetch_add(1);
  return dwRet;
}

BOOL32 CMtApiMsgIns::MessageProc(CMessage* pcMsg) {
  if (pcMsg == nullptr) return TRUE;
  CMtApiLockGuard cLock;
  u32 dwRet = 0;
  IMtBaseApi* pcApi = MtApiApp().m_pcBaseApi.load();
  if (pcApi != nullptr) {
    if (IMtFSet* pcFSet = SessionFSet(pcApi, GetInsId())) {
      dwRet = pcFSet->HandleNexMsg(pcMsg);
      pcFSet->Release();
    }
  }
  g_dwHandled.fetch_add(1);
  return dwRet;
}

u32 MtApiAppStart(IMtBaseApi* pcBaseApi) {
  MtLogInfo(MT_API_LOG_TAG, "[mtbaseapi-MtApiAppStart] Start \n");
  if (IsNexInitd()) {
    g_bNexOwned.store(1);
  } else {
    TNexInitParam tParam;
    NexInitParamSetDefault(&tParam);
    tParam.dwMaxNodes = 512;
    tParam.dwMaxDispatch = 1024;
    if (!NexInitEx(&tParam)) {
      MtLogError(MT_API_LOG_TAG, "[mtbaseapi-MtApiAppStart] NexInit Faied......\n");
      return MtApiMakeErrCode(MT_API_ERR_NEXINIT);
    }
    g_bNexOwned.store(0);
  }
  // An earlier start's application is still registered: it is taken again.
  const bool bRunning = NexAppExists(MT_API_APPID) && MtApiApp().m_bTaskRunning.load();
  if (!bRunning && !CreateApp(&MtApiApp(), MT_API_APP_NAME, MT_API_APPID, MT_API_APP_PRIORITY,
                              MT_API_APP_QUEUE, MT_API_APP_STACK, 0)) {
    MtLogError(MT_API_LOG_TAG, "[mtbaseapi-MtApiAppStart]Create MTAPI App failed!\n");
    return MtApiMakeErrCode(MT_API_ERR_CREATEAPP);
  }
  MtApiApp().m_pcBaseApi.store(pcBaseApi);
  MtUtilsInit(&MtPrintf);
  MtLogInfo(MT_API_LOG_TAG, "[mtbaseapi-MtApiAppStart] MtApiAppStart Success ......\n");
  return 0;
}

u32 MtApiAppStop() {
  MtApiApp().m_pcBaseApi.store(nullptr);
  MtLogInfo(MT_API_LOG_TAG, "[mtbaseapi] MtApiAppStop Success ......\n");
  return 0;
}

u32 MtApiAppQuitPlatform() {
  // The quit waits for every task, the API's among them, which may be
  // waiting for the lock with a message in hand.
  if (MtApiLockHeldByMe()) return 1;
  if (g_bNexOwned.exchange(1) == 0) {
    MtLogInfo(MT_API_LOG_TAG, "[mtbaseapi] MtApiAppStop Call NexQuit \n");
    MtLogFlush();
    NexQuit();
  }
  return 0;
}
