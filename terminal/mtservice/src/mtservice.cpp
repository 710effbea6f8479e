// The service application: start and stop, the instance and its offering of
// every message to the module table.
#include "mtservice/mtservice.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

#include "http_stack/lohttpinner.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsgnames.h"
#include "mtservice/mtpingtest.h"
#include "mtservice/mtsrvmodule.h"
#include "mtsrvinner.h"
#include "mtutils/mtutils.h"

namespace {

const u16 kKernelPort = 60001;
// A kernel node that does not answer must not hold the stack's start forever.
const u32 kKernelConnectMs = 5000;

void MicroblogHook(const char* pchLine) {
  if (pchLine == nullptr) return;
  MtLogInfo(MT_SRV_MICROBLOG_TAG, "%s", pchLine);
}

}  // namespace

CMtServiceApp& MtServiceApp() {
  static CMtServiceApp* s_pcApp = new CMtServiceApp();
  return *s_pcApp;
}

// ---- Start and stop -----------------------------------------------------------------------

BOOL32 MtServiceStart(const void* pParam) {
  MtSrvRegLogTags();
  if (!IsNexInitd()) {
    TNexInitParam tInit;
    NexInitParamSetDefault(&tInit);
    if (!NexInitEx(&tInit)) {
      MtLogError(MT_SRV_LOG_TAG, "[MtServiceStart]nex init failed!\n");
      return FALSE;
    }
  }
  u32 dwConnect = 0;
  if (pParam != nullptr) memcpy(&dwConnect, pParam, sizeof(dwConnect));
  if (dwConnect != 0) {
    u32 dwNode = NexConnectTcpNode(htonl(INADDR_LOOPBACK), kKernelPort, 10, 3, kKernelConnectMs,
                                   nullptr, 0);
    if (dwNode == 0) {
      MtLogError(MT_SRV_LOG_TAG, "[MtServiceStart]connect to kernel failed!\n");
      return FALSE;
    }
    MtServiceApp().m_dwKernelNode = dwNode;
  }
  MtServiceRegCmd();
  MtUtilsInit(MtPrintf);

  BOOL32 bOk = TRUE;
  if (NexAppExists(MT_SRV_APPID)) {
    MtLogInfo(MT_SRV_LOG_TAG, "[MtServiceStart]mtservice is running\n");
  } else if (!CreateApp(&MtServiceApp(), "mtservice", MT_SRV_APPID, MT_SRV_APP_PRIORITY,
                        MT_SRV_APP_QUEUE_LEN, MT_SRV_APP_STACK, 0)) {
    MtLogError(MT_SRV_LOG_TAG, "[MtServiceStart]create mtservice failed!\n");
    bOk = FALSE;
  }
  if (NexAppExists(MT_PING_APPID)) {
    MtLogInfo(MT_SRV_LOG_TAG, "[MtServiceStart]pingtest is running\n");
  } else if (!CreateApp(&MtPingTestApp(), "pingtest", MT_PING_APPID, MT_SRV_APP_PRIORITY,
                        MT_SRV_APP_QUEUE_LEN, MT_SRV_APP_STACK, 0)) {
    MtLogError(MT_SRV_LOG_TAG, "[MtServiceStart]create pingtest failed!\n");
    bOk = FALSE;
  }
  MtLogInfo(MT_SRV_LOG_TAG, "[MtServiceStart]...\n");
  return bOk;
}

BOOL32 MtServiceStop() {
  BOOL32 bSrv = QuitApp(&MtServiceApp());
  BOOL32 bPing = QuitApp(&MtPingTestApp());
  MtLogInfo(MT_SRV_LOG_TAG, "[MtServiceStop]...\n");
  return (bSrv && bPing) ? TRUE : FALSE;
}

// ---- CMtServiceIns -------------------------------------------------------------------------

CMtServiceIns::CMtServiceIns() : m_bModulesUp(FALSE) {}

CMtServiceIns::~CMtServiceIns() = default;

BOOL32 CMtServiceIns::InsInit(u32 /*dwParam*/) {
  {
    std::lock_guard<std::mutex> g(m_cLastEventLock);
    m_vecLastEvent.clear();
  }
  CMtServiceMsgHandlerMgr::GetInstance()->Init(this);
  m_bModulesUp = TRUE;
  MtSrvRegLogTags();
  loHttpSetLogHook(&MicroblogHook);
  return TRUE;
}

void CMtServiceIns::InsExit() {
  if (m_bModulesUp) {
    CMtServiceMsgHandlerMgr::DestroyInstance();
    m_bModulesUp = FALSE;
  }
}

void CMtServiceIns::InstanceExit() {
  InsExit();
  CAbstractIns::InstanceExit();
}

BOOL32 CMtServiceIns::MessageProc(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  if (pcMsg == nullptr) return FALSE;
  const std::string& strName = pcMsg->GetMsgId();
  if (g_byMtSrvMsgTrace.load(std::memory_order_relaxed) == 1 && !strName.empty() &&
      strName != mtmsgname::kSrvKeepAliveNtf && strName != "Ev_MT_Ethernet_GetLinkState_Rsp") {
    MtTracePrintf("\033[1;36m********** %s **********\033[0m", MtSrvLogName(strName).c_str());
  }
  // The name may change while a module passes the message on.
  const std::string strIn = strName;
  if (CMtServiceMsgHandlerMgr::GetInstance()->HandleMsg(pcMsg, dwSrcIID, dwSrcNode) == 1) {
    AddLastEvent(strIn);
    return TRUE;
  }
  MtLogWarn(MT_SRV_LOG_TAG, "[CMtServiceIns::MessageProc]no module took %s\n",
            MtSrvLogName(strIn).c_str());
  if (MtMsgIsReq(strIn)) {
    CMtServiceAbstractHandler::PostErrAnswer(*pcMsg, MtSrvRspName(strIn), MT_SRV_ERR_NOT_HANDLED);
  }
  return FALSE;
}

BOOL32 CMtServiceIns::MessageProc(CMessage* pcMsg) {
  if (pcMsg == nullptr) return FALSE;
  if (CMtServiceMsgHandlerMgr::GetInstance()->HandleNexMsg(pcMsg) == 1) return TRUE;
  MtLogDebug(MT_SRV_LOG_TAG, "[CMtServiceIns::MessageProc]no module took event %u\n",
             static_cast<u32>(pcMsg->event));
  return FALSE;
}

void CMtServiceIns::AddLastEvent(const std::string& strName) {
  std::lock_guard<std::mutex> g(m_cLastEventLock);
  m_vecLastEvent.push_back(strName);
  if (m_vecLastEvent.size() > MT_SRV_LAST_EVENT_NUM) m_vecLastEvent.erase(m_vecLastEvent.begin());
}

std::vector<std::string> CMtServiceIns::GetLastEventList() {
  std::lock_guard<std::mutex> g(m_cLastEventLock);
  return m_vecLastEvent;
}
