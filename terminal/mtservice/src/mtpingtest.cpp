// The access-server ping test ("pingtest").
#include "mtservice/mtpingtest.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "mtdispatch/mtdispatch.h"
#include "mtlog/mtlog.h"
#include "mtservice/mtservice.h"
#include "mtservice/mtsrvmodule.h"
#include "mtsrvinner.h"
#include "mtutils/mtaddr.h"
#include "nex/nexclock.h"
#include "nex/nexvos.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"

namespace {

const char kCheckPingReq[] = "Ev_MT_CheckPing_Req";
const char kExitAllThreadReq[] = "Ev_MT_ExitAllThread_Req";
const char kGetNextFastIpReq[] = "Ev_MT_GetNextFastIp_Req";
const char kChangeApsNtf[] = "Ev_MT_ChangeAps_Ntf";

// Real slice of the waits; every deadline is the replaceable clock's.
const int kPollSliceMs = 10;
const u32 kWaitSliceMs = 5;
const u32 kJoinMs = 60000;
const u64 kNsPerMs = 1000000ull;

std::atomic<u16> g_wPingPort{MT_PING_DEFAULT_PORT};
std::atomic<u32> g_dwConnectMs{MT_PING_DEFAULT_CONNECT_MS};

std::mutex g_cSingletonLock;
CMtServicePingHandler* g_pcPingHandler = nullptr;

std::string Dotted(u32 dwIp) {
  char ach[MTUTILS_IPV4_STR_MAX + 1];
  MtIpU32ToStr(dwIp, ach);
  return ach;
}

u64 NowNs() { return nex::CurrentClock().MonotonicNs(); }

}  // namespace

CMtServicePingApp& MtPingTestApp() {
  static CMtServicePingApp* s_pcApp = new CMtServicePingApp();
  return *s_pcApp;
}

// ---- CMtServicePingIns -----------------------------------------------------------------------

CMtServicePingIns::~CMtServicePingIns() = default;

BOOL32 CMtServicePingIns::InsInit(u32 /*dwParam*/) {
  CMtServicePingHandler::GetInstance()->Init();
  m_bUp = TRUE;
  return TRUE;
}

void CMtServicePingIns::InsExit() {
  if (!m_bUp) return;
  CMtServicePingHandler::DestroyInstance();
  m_bUp = FALSE;
}

void CMtServicePingIns::InstanceExit() {
  InsExit();
  CAbstractIns::InstanceExit();
}

BOOL32 CMtServicePingIns::MessageProc(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  MtLogInfo(MT_SRV_LOG_TAG, "[CMtServicePingIns]MessageProc.....\n");
  if (pcMsg == nullptr) return TRUE;
  CMtServicePingHandler* pcHandler = CMtServicePingHandler::GetInstance();
  if (pcHandler->IsMsgRegistered(pcMsg->GetMsgId())) {
    pcHandler->HandleMsg(pcMsg, dwSrcIID, dwSrcNode);
    return TRUE;
  }
  MtLogWarn(MT_SRV_LOG_TAG, "[CMtServicePingIns]no handler for %s\n",
            MtSrvLogName(pcMsg->GetMsgId()).c_str());
  if (MtMsgIsReq(pcMsg->GetMsgId())) {
    CMtMsg cRsp;
    MtSrvMakeErrAnswer(*pcMsg, MtSrvRspName(pcMsg->GetMsgId()), MT_SRV_ERR_NOT_HANDLED, &cRsp);
    CMtServicePingHandler::PostMsg(&cRsp);
  }
  return TRUE;
}

// ---- CMtServicePingHandler -------------------------------------------------------------------

struct CMtServicePingHandler::TTaskArg {
  CMtServicePingHandler* pcHandler;
  u32 dwTestNo;
};

CMtServicePingHandler::CMtServicePingHandler()
    : CAbstractMsgHandler(nullptr),
      nPingIpCount(0),
      nPingedCount(0),
      nWaitCount(0),
      nCurIpCount(0),
      m_nTaskCount(0),
      m_qwWaitMarkNs(0),
      m_dwTestNo(0),
      m_wTestPort(MT_PING_DEFAULT_PORT),
      m_dwTestTimeoutMs(MT_PING_DEFAULT_CONNECT_MS) {}

CMtServicePingHandler::~CMtServicePingHandler() {
  StopTasks();
  // A task that did not end in time still runs on this object: wait for it.
  std::vector<TASKHANDLE> vecLeft;
  {
    std::lock_guard<std::mutex> g(m_cLock);
    vecLeft.swap(m_vctLeftTasks);
  }
  for (TASKHANDLE h : vecLeft) {
    while (!NexTaskJoin(h, kJoinMs)) {
      MtLogError(MT_SRV_LOG_TAG, "[CMtServicePingHandler]ping task does not end\n");
    }
  }
}

CMtServicePingHandler* CMtServicePingHandler::GetInstance() {
  std::lock_guard<std::mutex> g(g_cSingletonLock);
  if (g_pcPingHandler == nullptr) g_pcPingHandler = new CMtServicePingHandler();
  return g_pcPingHandler;
}

void CMtServicePingHandler::DestroyInstance() {
  CMtServicePingHandler* pcHandler = nullptr;
  {
    std::lock_guard<std::mutex> g(g_cSingletonLock);
    pcHandler = g_pcPingHandler;
    g_pcPingHandler = nullptr;
  }
  delete pcHandler;
}

void CMtServicePingHandler::SetPingPort(u16 wPort) { g_wPingPort.store(wPort); }

u16 CMtServicePingHandler::GetPingPort() { return g_wPingPort.load(); }

void CMtServicePingHandler::SetConnectTimeoutMs(u32 dwMs) { g_dwConnectMs.store(dwMs); }

void CMtServicePingHandler::Init() {
  RegMsgHandler(kCheckPingReq, &CMtServicePingHandler::onCheckPing);
  RegMsgHandler(kExitAllThreadReq, &CMtServicePingHandler::onExitAllThread);
  RegMsgHandler(kGetNextFastIpReq, &CMtServicePingHandler::onGetNextFastIp);
  mt::TSubsMsgID tList;
  tList.add_msgid(kCheckPingReq);
  tList.add_msgid(kExitAllThreadReq);
  tList.add_msgid(kGetNextFastIpReq);
  CMtMsg cMsg;
  cMsg.SetMsgId(MT_SUBSCRIBE_CMD_NAME);
  cMsg.AddBody(&tList);
  PostMsg(&cMsg);
  StopTasks();
}

u32 CMtServicePingHandler::PostMsg(CMtMsg* pcMsg) {
  if (pcMsg == nullptr) return 0xFFFFFFFFu;
  u32 dwErr = 0;
  if (MtSrvEncodeAndPost(*pcMsg, MT_PING_IID, &dwErr)) return 0;
  if (dwErr == 0xFFFFFFFFu) {
    MtLogError(MT_SRV_LOG_TAG, "[CMtServicePingHandler::PostMsg] msg encode failed, msg=%s\n",
               MtSrvLogName(pcMsg->GetMsgId()).c_str());
  } else {
    MtLogError(MT_SRV_LOG_TAG, "[CMtServicePingHandler::PostMsg] nexpost failed, msg=%s,res=%d\n",
               MtSrvLogName(pcMsg->GetMsgId()).c_str(), static_cast<int>(dwErr));
  }
  return dwErr;
}

namespace {

void PostErr(const CMtMsg& tReq, const char* pchRsp, u32 dwCode) {
  CMtMsg cRsp;
  MtSrvMakeErrAnswer(tReq, pchRsp, dwCode, &cRsp);
  MtLogWarn(MT_SRV_LOG_TAG, "[CMtServicePingHandler]%s err=%u\n", pchRsp, dwCode);
  CMtServicePingHandler::PostMsg(&cRsp);
}

void PostChangeAps(u32 dwIp) {
  mt::TMTServerAddress tAddr;
  tAddr.set_ip(dwIp);
  CMtMsg cMsg;
  cMsg.SetMsgId(kChangeApsNtf);
  cMsg.AddBody(&tAddr);
  CMtServicePingHandler::PostMsg(&cMsg);
}

}  // namespace

u32 CMtServicePingHandler::onCheckPing(CMtMsg* pcMsg, u32, u32) {
  MtLogInfo(MT_SRV_LOG_TAG, "onCheckPing.....\n");
  if (pcMsg == nullptr) return 0;
  auto* ptList = dynamic_cast<mt::TMtAPSAddrFromSrv*>(pcMsg->GetBody(0));
  if (ptList == nullptr) {
    PostErr(*pcMsg, "Ev_MT_CheckPing_Rsp", MT_SRV_ERR_BAD_REQ);
    return 0;
  }
  StopTasks();
  u32 dwNum = 0;
  u32 dwFirstIp = 0;
  {
    std::lock_guard<std::mutex> g(m_cLock);
    ResetLocked();
    dwNum = static_cast<u32>(ptList->srv_list_size());
    if (dwNum > MT_PING_MAX_CANDIDATES) dwNum = MT_PING_MAX_CANDIDATES;
    m_vctIpAdds.reserve(dwNum);
    for (u32 i = 0; i < dwNum; i++) {
      m_vctIpAdds.push_back(TPingIpAddr{ptList->srv_list(static_cast<int>(i)).aps_login_ip(),
                                        MT_PING_NO_TIME});
    }
    if (dwNum > 0) dwFirstIp = m_vctIpAdds[0].dwDestIp;
    m_wTestPort = g_wPingPort.load();
    m_dwTestTimeoutMs = g_dwConnectMs.load();
  }
  if (static_cast<u32>(ptList->srv_list_size()) > dwNum) {
    MtLogWarn(MT_SRV_LOG_TAG, "[CMtServicePingHandler]%d addresses, the first %u are tested\n",
              ptList->srv_list_size(), dwNum);
  }
  MtLogInfo(MT_SRV_LOG_TAG, "m_vctPingedIpAdds.size():%d\n", static_cast<int>(dwNum));
  if (dwNum == 1) {
    PostChangeAps(dwFirstIp);
    return 1;
  }
  CheckPing(pcMsg);
  return 1;
}

u32 CMtServicePingHandler::onGetNextFastIp(CMtMsg* pcMsg, u32, u32) {
  MtLogInfo(MT_SRV_LOG_TAG, "onGetNextFastIp.....\n");
  if (!GetNextFastIp() && pcMsg != nullptr) {
    PostErr(*pcMsg, "Ev_MT_GetNextFastIp_Rsp", MT_SRV_ERR_NO_DATA);
  }
  return 1;
}

u32 CMtServicePingHandler::onExitAllThread(CMtMsg*, u32, u32) {
  MtPrintf("onExitAllThread.....\n");
  StopTasks();
  std::lock_guard<std::mutex> g(m_cLock);
  ResetLocked();
  return 1;
}

void CMtServicePingHandler::CheckPing(const CMtMsg* pcReq) {
  MtLogInfo(MT_SRV_LOG_TAG, "[CMtServicePingHandler]CheckPing!...\n");
  u32 dwNum = 0;
  {
    std::lock_guard<std::mutex> g(m_cLock);
    m_vctPingTasks.clear();
    dwNum = static_cast<u32>(m_vctIpAdds.size());
  }
  const u32 dwTestNo = m_dwTestNo.load();
  for (u32 i = 0; i < dwNum; i++) {
    TTaskArg* ptArg = new TTaskArg{this, dwTestNo};
    TASKHANDLE hTask = NexTaskCreate(&CMtServicePingHandler::PingTaskEntry, "tLoginApsTest",
                                     MT_PING_TASK_PRIORITY, MT_PING_TASK_STACK, ptArg,
                                     NEX_TASK_JOINABLE, nullptr);
    if (hTask == 0) {
      delete ptArg;
      MtLogInfo(MT_SRV_LOG_TAG, "CheckPing: NexTaskCreate failed!...\n");
      continue;
    }
    std::lock_guard<std::mutex> g(m_cLock);
    m_vctPingTasks.push_back(hTask);
    m_nTaskCount++;
  }
  if (!GetNextFastIp() && pcReq != nullptr) {
    PostErr(*pcReq, "Ev_MT_CheckPing_Rsp", MT_SRV_ERR_NO_DATA);
  }
}

void* CMtServicePingHandler::PingTaskEntry(void* pParam) {
  TTaskArg* ptArg = static_cast<TTaskArg*>(pParam);
  if (ptArg == nullptr) return nullptr;
  ptArg->pcHandler->PingOneIp(ptArg->dwTestNo);
  delete ptArg;
  return nullptr;
}

void CMtServicePingHandler::PingOneIp(u32 dwTestNo) {
  bool bClaimed = false;
  u32 dwIdx = 0;
  u32 dwIp = 0;
  u16 wPort = 0;
  u32 dwTimeoutMs = 0;
  {
    std::lock_guard<std::mutex> g(m_cLock);
    if (dwTestNo != m_dwTestNo.load()) return;
    if (nPingIpCount < static_cast<s32>(m_vctIpAdds.size())) {
      dwIdx = static_cast<u32>(nPingIpCount++);
      m_vctPingedIpAdds.push_back(dwIdx);
      dwIp = m_vctIpAdds[dwIdx].dwDestIp;
      wPort = m_wTestPort;
      dwTimeoutMs = m_dwTestTimeoutMs;
      bClaimed = true;
    }
  }
  s64 nTime = MT_PING_NO_TIME;
  if (bClaimed) {
    nTime = MeasureOne(dwIp, wPort, dwTimeoutMs, dwTestNo);
    if (nTime < 0) return;  // the test was stopped meanwhile
  } else {
    MtLogError(MT_SRV_LOG_TAG, "[Ping]pcPing->nPingIpCount is too big...\n");
  }
  std::lock_guard<std::mutex> g(m_cLock);
  if (dwTestNo != m_dwTestNo.load()) return;
  if (bClaimed) {
    m_vctIpAdds[dwIdx].nTime = nTime;
  }
  SortPingedIpsLocked();
  nPingedCount++;
}

s64 CMtServicePingHandler::MeasureOne(u32 dwIp, u16 wPort, u32 dwTimeoutMs, u32 dwTestNo) {
  const std::string strIp = Dotted(dwIp);
  if (!NexSockInit()) {
    MtLogError(MT_SRV_LOG_TAG, "[Ping]WSAStartup Error...\n");
    return MT_PING_NO_TIME;
  }
  int nSock = NexSockOpen(AF_INET);
  if (nSock < 0) {
    MtLogError(MT_SRV_LOG_TAG, "[Ping]connect error...dwErr:%d %s\n", errno, strIp.c_str());
    return MT_PING_NO_TIME;
  }
  NexSockSetNonBlock(nSock);
  TNexNetAddr tAddr = NexAddrAnyOf(AF_INET, wPort);
  tAddr.tV4.sin_addr.s_addr = dwIp;
  const u64 qwT0 = NowNs();
  const u64 qwDeadline = qwT0 + static_cast<u64>(dwTimeoutMs) * kNsPerMs;
  int nErr = 0;
  if (NexSockConnect(nSock, tAddr) != 0) {
    nErr = errno;
    if (nErr == EINPROGRESS || nErr == EINTR) {
      nErr = 0;
      for (;;) {
        if (m_dwTestNo.load() != dwTestNo) {
          NexSockClose(nSock);
          return -1;
        }
        const bool bLate = NowNs() >= qwDeadline;
        m_qwConnectPasses++;
        if (bLate) {
          nErr = ETIMEDOUT;
          break;
        }
        pollfd tPoll{nSock, POLLOUT, 0};
        int nReady = poll(&tPoll, 1, kPollSliceMs);
        if (nReady > 0) {
          socklen_t nLen = sizeof(nErr);
          if (getsockopt(nSock, SOL_SOCKET, SO_ERROR, &nErr, &nLen) != 0) nErr = errno;
          break;
        }
        if (nReady < 0 && errno != EINTR) {
          nErr = errno;
          break;
        }
      }
    }
  }
  const u64 qwT1 = NowNs();
  if (nErr != 0) {
    MtLogError(MT_SRV_LOG_TAG, "[Ping]connect error...dwErr:%d %s\n", nErr, strIp.c_str());
    NexSockClose(nSock);
    return MT_PING_NO_TIME;
  }
  s64 nTime = static_cast<s64>((qwT1 - qwT0) / 1000u);
  // A success must sort before every failure.
  if (nTime >= MT_PING_NO_TIME) nTime = MT_PING_NO_TIME - 1;
  MtLogInfo(MT_SRV_LOG_TAG, "[Ping]:%lld %lld %lld %lld %s %lld \n",
            static_cast<long long>(qwT0 / 1000000000u), static_cast<long long>(qwT1 / 1000000000u),
            static_cast<long long>(qwT0 % 1000000000u / 1000u),
            static_cast<long long>(qwT1 % 1000000000u / 1000u), strIp.c_str(),
            static_cast<long long>(nTime));
  NexSockClose(nSock);
  NexSockCleanup();
  return nTime;
}

void CMtServicePingHandler::SortPingedIpsLocked() {
  // Stable: equal times (failures, unmeasured) keep their claim order. Only
  // the part not reported yet moves: a late task with a shorter time must not
  // push a reported address back into line (reported twice, another never).
  const size_t nFrom = static_cast<size_t>(nCurIpCount);
  if (m_vctPingedIpAdds.size() >= nFrom + 2) {
    std::stable_sort(m_vctPingedIpAdds.begin() + static_cast<std::ptrdiff_t>(nFrom),
                     m_vctPingedIpAdds.end(), [this](u32 a, u32 b) {
                       return m_vctIpAdds[a].nTime < m_vctIpAdds[b].nTime;
                     });
  }
  for (u32 dwIdx : m_vctPingedIpAdds) {
    MtLogInfo(MT_SRV_LOG_TAG,
              "m_vctPingedIpAdds.at(n).achDestIp:%s m_vctPingedIpAdds.at(n).nTime:%lld\n",
              Dotted(m_vctIpAdds[dwIdx].dwDestIp).c_str(),
              static_cast<long long>(m_vctIpAdds[dwIdx].nTime));
  }
}

bool CMtServicePingHandler::ResultReadyLocked() const {
  // The unreported part is sorted with successes first (a success is always
  // below MT_PING_NO_TIME): its head is a result once it is measured. A
  // failure is reported only when every task has finished or the budget ran out.
  if (nPingedCount >= m_nTaskCount) return true;
  const size_t nPos = static_cast<size_t>(nCurIpCount);
  return nPos < m_vctPingedIpAdds.size() &&
         m_vctIpAdds[m_vctPingedIpAdds[nPos]].nTime < MT_PING_NO_TIME;
}

bool CMtServicePingHandler::GetNextFastIp() {
  u32 dwIp = 0;
  {
    std::unique_lock<std::mutex> g(m_cLock);
    bool bRanOut = false;
    m_qwWaitMarkNs = NowNs();
    while (!ResultReadyLocked()) {
      if (nWaitCount >= MT_PING_WAIT_POLLS) {
        bRanOut = true;
        break;
      }
      g.unlock();
      NexDelay(kWaitSliceMs);
      g.lock();
      const u64 qwNow = NowNs();
      m_qwWaitPasses++;
      while (qwNow - m_qwWaitMarkNs >= MT_PING_POLL_MS * kNsPerMs && nWaitCount < MT_PING_WAIT_POLLS) {
        nWaitCount++;
        m_qwWaitMarkNs += MT_PING_POLL_MS * kNsPerMs;
      }
    }
    if (nCurIpCount >= static_cast<s32>(m_vctPingedIpAdds.size())) {
      g.unlock();
      MtLogError(MT_SRV_LOG_TAG, "[Ping]nCurIpCount is too big...\n");
      return false;
    }
    if (!bRanOut) nWaitCount = 0;
    dwIp = m_vctIpAdds[m_vctPingedIpAdds[static_cast<u32>(nCurIpCount)]].dwDestIp;
    nCurIpCount++;
  }
  PostChangeAps(dwIp);
  return true;
}

void CMtServicePingHandler::StopTasks() {
  std::vector<TASKHANDLE> vecTasks;
  {
    std::lock_guard<std::mutex> g(m_cLock);
    m_dwTestNo.fetch_add(1);
    vecTasks.swap(m_vctPingTasks);
  }
  // Each task sees the new test number within one poll slice and ends.
  for (TASKHANDLE h : vecTasks) {
    if (!NexTaskJoin(h, kJoinMs)) {
      MtLogError(MT_SRV_LOG_TAG, "[CMtServicePingHandler]ping task did not end in time\n");
      std::lock_guard<std::mutex> g(m_cLock);
      m_vctLeftTasks.push_back(h);
    }
  }
}

void CMtServicePingHandler::ResetLocked() {
  nPingIpCount = 0;
  nPingedCount = 0;
  nWaitCount = 0;
  nCurIpCount = 0;
  m_nTaskCount = 0;
  m_vctIpAdds.clear();
  m_vctPingedIpAdds.clear();
}

std::vector<TPingIpAddr> CMtServicePingHandler::GetPingedSnapshot() {
  std::lock_guard<std::mutex> g(m_cLock);
  std::vector<TPingIpAddr> vecOut;
  for (u32 dwIdx : m_vctPingedIpAdds) vecOut.push_back(m_vctIpAdds[dwIdx]);
  return vecOut;
}

u32 CMtServicePingHandler::GetTaskCount() {
  std::lock_guard<std::mutex> g(m_cLock);
  return static_cast<u32>(m_vctPingTasks.size());
}
