/*
 * Runs the life cycle of an application's instances and moves its events to their handlers.
 * CreateApp posts the start events, the two entries turn them into init calls, and m_emInsState
 * then decides whether later events are handled or ignored. An encoded message is decoded on the
 * stack, noted by name and passed to a virtual that a subclass overrides; a subclass may pass it
 * on to a CAbstractMsgHandler, which looks up a member function by name or event number. QuitApp
 * reverses the start: it posts the stop events and polls until the platform and the task have both
 * let go. The bad-message counter and the trace settings are process-wide atomics, since tasks and
 * the console share them.
 */
#include "mtabstractinstance/mtabstractinstance.h"

#include <cstring>

#include "mtlog/mtlog.h"
#include "mtutils/mtutils.h"

// In milliseconds: by default only handling of 100 seconds or more is traced.
std::atomic<u32> g_dwThreshold{100000};
std::atomic<u16> g_wAppId{0};

namespace {

const char kTag[] = "MDL_MTABSTRACTINS";
// Application 118 traces its entries (an old aid of the call module).
constexpr u16 kTracedAppId = 118;
constexpr u32 kQuitWaitMs = 100;
constexpr u32 kQuitWaitMax = 101;
// Real time slept between two looks at the replaceable clock, so a clock moved by hand is noticed
// quickly.
constexpr u32 kQuitPollMs = 5;
constexpr u32 kMsPerTick = 10;

std::atomic<u32> g_dwBadMsg{0};

// Missing content or content under four bytes gives 0, so init cannot tell that from a start
// parameter of 0. Longer content is read only in its first four bytes.
u32 StartParam(const CMessage* pcMsg) {
  u32 dwParam = 0;
  if (pcMsg->content != nullptr && pcMsg->length >= sizeof(dwParam))
    memcpy(&dwParam, pcMsg->content, sizeof(dwParam));
  return dwParam;
}

// The start event: init runs unless the instance runs already, and the
// instance runs once init succeeded. True when init was called.
template <class FInit>
bool OnStart(std::atomic<u32>& state, FInit init) {
  if (state == MT_INS_STATE_RUNNING) return false;
  // A failed init leaves the state idle: messages stay ignored, InsExit is not owed, and a later
  // start event tries init again.
  if (init()) state = MT_INS_STATE_RUNNING;
  // True says that init was called, not that it succeeded; the callers use it only for their trace
  // line.
  return true;
}

// The stop event: exit runs unless the instance is idle already.
template <class FExit>
void OnStop(std::atomic<u32>& state, FExit exit) {
  if (state == MT_INS_STATE_IDLE) return;
  // The exit call still sees the running state; idle is set afterwards, so a second stop event
  // does nothing.
  exit();
  state = MT_INS_STATE_IDLE;
}

// Adapts the console's ten word-sized arguments to the typed command. The casts keep the low bits
// only: 65537 as application id becomes 1.
s32 CmdTraceMsg(uintptr_t a, uintptr_t b, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                uintptr_t, uintptr_t, uintptr_t) {
  return mttracemsg(static_cast<u32>(a), static_cast<u16>(b));
}

}  // namespace

// ---- CAbstractIns ---------------------------------------------------------------

CAbstractIns::CAbstractIns() : m_emInsState(MT_INS_STATE_IDLE), m_pcApp(nullptr) {}

CAbstractIns::~CAbstractIns() = default;

void CAbstractIns::AddLastMsg(const std::string& strName) {
  std::lock_guard<std::mutex> g(m_cLastMsgLock);
  // Dropping before appending keeps the list at 20 names at most: the 21st message pushes out the
  // first.
  if (m_queLastMsg.size() >= MT_LAST_MSG_NUM) m_queLastMsg.pop_front();
  m_queLastMsg.push_back(strName);
}

std::vector<std::string> CAbstractIns::GetLastMsgList() {
  std::lock_guard<std::mutex> g(m_cLastMsgLock);
  return std::vector<std::string>(m_queLastMsg.begin(), m_queLastMsg.end());
}

void CAbstractIns::ShowLastMsg() {
  // Prints from a copy, so the lock is not held during output and the task can go on appending.
  for (const std::string& strName : GetLastMsgList()) MtPrintf("%s\n", strName.c_str());
}

// Uses the decoder chosen by KeepBodiesEncoded. After a failure the record may still hold the
// message name, if the envelope itself was readable, and the warning shows it; otherwise the name
// is empty.
bool CAbstractIns::DecodeOrDrop(CMessage* pcNexMsg, CMtMsg* pcMsg) {
  const BOOL32 bOk = m_bKeepBodies ? pcMsg->DecodeKeepBodies(pcNexMsg->content, pcNexMsg->length)
                                   : pcMsg->Decode(pcNexMsg->content, pcNexMsg->length);
  if (bOk) return true;
  g_dwBadMsg.fetch_add(1);
  MtLogWarn(kTag,
            "[CAbstractIns::InstanceEntry]drop undecodable msg(name:%.64s, len:%d, srcid:%d, "
            "srcnode:%d, app:%d, ins:%d)",
            pcMsg->GetMsgId().c_str(), pcNexMsg->length, pcNexMsg->srcid, pcNexMsg->srcnode,
            GetAppID(), GetInsId());
  return false;
}

void CAbstractIns::InstanceEntry(CMessage* pcMsg) {
  if (pcMsg == nullptr) return;
  const u16 wEvent = pcMsg->event;
  const bool bTrace = GetAppID() == kTracedAppId;
  if (bTrace)
    MtLogInfo("MDL_MTH323", "[CAbstractIns::InstanceEntry]1111, m_emInsState=%d, wEvnt=%d",
              m_emInsState.load(), wEvent);
  switch (wEvent) {
    case EV_MT_INS_START:
      if (OnStart(m_emInsState, [&] { return InsInit(StartParam(pcMsg)); }) && bTrace)
        MtLogInfo("MDL_MTH323", "[CAbstractIns::InstanceEntry]222, m_emInsState=%d, wEvnt=%d",
                  m_emInsState.load(), wEvent);
      break;
    case EV_MT_INS_STOP:
      OnStop(m_emInsState, [&] { InsExit(); });
      break;
    default:
      // Checked before decoding, so what reaches an idle instance is neither decoded nor counted
      // as a bad message.
      if (m_emInsState != MT_INS_STATE_RUNNING) break;
      if (wEvent == EV_MT_MSG) {
        CMtMsg cMsg;
        if (!DecodeOrDrop(pcMsg, &cMsg)) break;
        // Entered before the handler runs, so the list already names a message whose handling
        // hangs or is slow.
        AddLastMsg(cMsg.GetMsgId());
        u32 dwStart = MtGetTick();
        MessageProc(&cMsg, pcMsg->srcid, pcMsg->srcnode);
        // Ticks are widened before the multiplication so that the product cannot overflow 32 bits.
        // 5 ticks give 50 ms, which a threshold of 40 traces and one of 60 does not. Handling
        // within one tick counts as 0 ms and is traced only with threshold 0.
        u64 qwMs = static_cast<u64>(MtGetTick() - dwStart) * kMsPerTick;
        // Read once, so both comparisons below use the same id even if the console changes it
        // meanwhile.
        u16 wTraceApp = g_wAppId.load();
        if (qwMs >= g_dwThreshold.load() && (wTraceApp == 0 || wTraceApp == GETAPP(pcMsg->dstid))) {
          NexPrintf(1, 0, "rcvapp:%d, rcvins:%d, msg->%s, dwIntv->%d\n", GETAPP(pcMsg->dstid),
                    GETINS(pcMsg->dstid), cMsg.GetMsgId().c_str(), static_cast<s32>(qwMs));
        }
      } else {
        MessageProc(pcMsg);
      }
      break;
  }
  if (bTrace)
    MtLogInfo("MDL_MTH323", "[CAbstractIns::InstanceEntry]333, m_emInsState=%d, wEvnt=%d",
              m_emInsState.load(), wEvent);
}

// Follows the same state rules as InstanceEntry, but hands the application on to the virtuals and
// does not time the handling.
void CAbstractIns::DaemonInstanceEntry(CMessage* pcMsg, CApp* pcApp) {
  if (pcMsg == nullptr) return;
  const u16 wEvent = pcMsg->event;
  const bool bTrace = GetAppID() == kTracedAppId;
  if (bTrace)
    MtLogInfo("MDL_MTH323", "[CAbstractIns::DaemonInstanceEntry]111,m_emInsState=%d",
              m_emInsState.load());
  switch (wEvent) {
    case EV_MT_INS_START:
      if (OnStart(m_emInsState, [&] { return DaemonInsInit(StartParam(pcMsg), pcApp); }) && bTrace)
        MtLogInfo("MDL_MTH323", "[CAbstractIns::DaemonInstanceEntry]222,m_emInsState=%d",
                  m_emInsState.load());
      break;
    case EV_MT_INS_STOP:
      OnStop(m_emInsState, [&] { DaemonInsExit(); });
      break;
    default:
      if (m_emInsState != MT_INS_STATE_RUNNING) break;
      if (wEvent == EV_MT_MSG) {
        CMtMsg cMsg;
        if (!DecodeOrDrop(pcMsg, &cMsg)) break;
        DaemonMessageProc(&cMsg, pcApp, pcMsg->srcid, pcMsg->srcnode);
        // Unlike in InstanceEntry, the name is entered after the handler, so a message still being
        // handled is not yet in the daemon's list.
        AddLastMsg(cMsg.GetMsgId());
      } else {
        DaemonMessageProc(pcMsg, pcApp);
      }
      break;
  }
  if (bTrace)
    MtLogInfo("MDL_MTH323", "[CAbstractIns::DaemonInstanceEntry]333,m_emInsState=%d",
              m_emInsState.load());
}

// Resets the state only; InsExit is not called from here. Without the reset, OnStart would take
// the next start event for a repeated one and skip init.
void CAbstractIns::InstanceExit() { m_emInsState = MT_INS_STATE_IDLE; }

BOOL32 CAbstractIns::InsInit(u32 dwParam) { return TRUE; }

void CAbstractIns::InsExit() {}

BOOL32 CAbstractIns::DaemonInsInit(u32 dwParam, CApp* pcApp) {
  // DaemonInsExit needs this pointer. A subclass whose override does not call the base must set it
  // itself, or the base exit returns without posting NEX_QUIT.
  m_pcApp = pcApp;
  return TRUE;
}

void CAbstractIns::DaemonInsExit() {
  if (m_pcApp == nullptr) return;
  u16 wAppId = m_pcApp->GetAppId();
  NexPrintf(1, 0, "[CAbstractIns::DaemonInsExit] post NEX_QUIT to nex,appid=%d\n", wAppId);
  NexPost(MAKEIID(wAppId, NEX_INS_DAEMON), NEX_QUIT, nullptr, 0, 0, MAKEIID(0, NEX_INS_ALIAS), 0,
          2000);
}

BOOL32 CAbstractIns::MessageProc(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) { return TRUE; }

BOOL32 CAbstractIns::DaemonMessageProc(CMtMsg* pcMsg, CApp* pcApp, u32 dwSrcIID, u32 dwSrcNode) {
  return TRUE;
}

BOOL32 CAbstractIns::MessageProc(CMessage* pcMsg) { return TRUE; }

BOOL32 CAbstractIns::DaemonMessageProc(CMessage* pcMsg, CApp* pcApp) { return TRUE; }

// ---- CAbstractMsgHandler ------------------------------------------------------

CAbstractMsgHandler::CAbstractMsgHandler(CAbstractIns* pcIns) : m_pcIns(pcIns) {}

CAbstractMsgHandler::~CAbstractMsgHandler() = default;

u32 CAbstractMsgHandler::HandleMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  if (pcMsg == nullptr) return 0;
  auto it = m_mapMsgHandler.find(pcMsg->GetMsgId());
  // A registered member may return 0 as well; IsMsgRegistered tells the two cases apart.
  if (it == m_mapMsgHandler.end()) return 0;
  // Members registered through the template were cast down from a subclass type, so this object
  // must really be of that subclass.
  return (this->*(it->second))(pcMsg, dwSrcIID, dwSrcNode);
}

u32 CAbstractMsgHandler::HandleNexMsg(CMessage* pcMsg) {
  if (pcMsg == nullptr) return 0;
  auto it = m_mapNexEventHandler.find(pcMsg->event);
  if (it == m_mapNexEventHandler.end()) return 0;
  return (this->*(it->second))(pcMsg);
}

u32 CAbstractMsgHandler::RegMsgHandler(const std::string& strName, TMsgFunc pfFunc) {
  m_mapMsgHandler[strName] = pfFunc;
  return 1;
}

u32 CAbstractMsgHandler::UnRegMsgHandler(const std::string& strName) {
  // Removing a name that is not registered changes nothing and still returns 1.
  m_mapMsgHandler.erase(strName);
  return 1;
}

BOOL32 CAbstractMsgHandler::IsMsgRegistered(const std::string& strName) const {
  return m_mapMsgHandler.count(strName) != 0 ? TRUE : FALSE;
}

void CAbstractMsgHandler::ClearMsgMap() { m_mapMsgHandler.clear(); }

u32 CAbstractMsgHandler::RegNexEventHandler(u32 dwEvent, TNexEventFunc pfFunc) {
  m_mapNexEventHandler[dwEvent] = pfFunc;
  return 1;
}

u32 CAbstractMsgHandler::UnRegNexEventHandler(u32 dwEvent) {
  m_mapNexEventHandler.erase(dwEvent);
  return 1;
}

BOOL32 CAbstractMsgHandler::IsNexEventRegistered(u32 dwEvent) const {
  return m_mapNexEventHandler.count(dwEvent) != 0 ? TRUE : FALSE;
}

void CAbstractMsgHandler::ClearNexEventMap() { m_mapNexEventHandler.clear(); }

void CAbstractMsgHandler::SetTimer(u32 dwTimerId, u32 dwMs, u32 dwParam) {
  if (m_pcIns == nullptr) return;
  u32 dwRet = m_pcIns->SetTimer(dwTimerId, dwMs, dwParam);
  // Non-zero means the timer was not armed. The caller gets no result, so no expiry should be
  // counted on after this.
  if (dwRet != 0) {
    NexPrintf(1, 0, "[CAbstractMsgHandler::SetTimer] dwTimerId=%d, dwMS=%d, nRet=%d \n", dwTimerId,
              dwMs, dwRet);
    MtLogInfo("MDL_MTSERVICE", "[CAbstractMsgHandler::SetTimer] dwTimerId=%d, dwMS=%d, nRet=%d \n",
              dwTimerId, dwMs, dwRet);
  }
}

void CAbstractMsgHandler::KillTimer(u32 dwTimerId) {
  if (m_pcIns == nullptr) return;
  m_pcIns->KillTimer(dwTimerId);
}

// ---- Stamped timers -----------------------------------------------------------------

void CMtStampedTimer::Arm(CAbstractMsgHandler* pcOwner, u32 dwMs) {
  // Stamps count up from 1 and continue across Cancel, so successive armings differ. 0 means not
  // armed, so the wrap from 0xFFFFFFFF goes to 1.
  if (++m_dwNext == 0) m_dwNext = 1;
  m_dwStamp = m_dwNext;
  pcOwner->SetTimer(m_dwTimerId, dwMs, m_dwStamp);
}

void CMtStampedTimer::Cancel(CAbstractMsgHandler* pcOwner) {
  // Killing the timer does not take back an expiry already in the queue; clearing the stamp makes
  // TakeExpiry refuse it.
  m_dwStamp = 0;
  pcOwner->KillTimer(m_dwTimerId);
}

bool CMtStampedTimer::TakeExpiry(const CMessage* pcMsg) {
  if (pcMsg == nullptr || pcMsg->event != m_dwTimerId) return false;
  u64 qwStamp = 0;
  // The stamp travels as eight bytes though it is kept in 32 bits. Content of another length
  // leaves qwStamp at 0, which no arming uses.
  if (pcMsg->content != nullptr && pcMsg->length == sizeof(qwStamp)) {
    memcpy(&qwStamp, pcMsg->content, sizeof(qwStamp));
  }
  // The zero test is needed because an unarmed timer would otherwise match an expiry without
  // readable content. Armed twice, with stamps 1 and 2, the timer refuses a queued expiry with 1
  // and stays armed, then accepts 2 once.
  if (m_dwStamp == 0 || qwStamp != m_dwStamp) return false;
  m_dwStamp = 0;
  return true;
}

// ---- Applications -----------------------------------------------------------------

BOOL32 CreateApp(CApp* pcApp, const char* pchName, u16 wAppId, u8 byPriority, u32 dwQueueLen,
                 u32 dwStackSize, u32 dwParam) {
  if (pcApp == nullptr || pchName == nullptr) return FALSE;
  if (pcApp->CreateApp(pchName, wAppId, byPriority, dwQueueLen, dwStackSize) != 0) return FALSE;
  if (wAppId == kTracedAppId) MtLogInfo("MDL_MTH323", "[CreateApp]1...");
  // The daemon's start is queued first, so DaemonInsInit runs before the InsInit of the numbered
  // instances.
  NexPost(MAKEIID(wAppId, NEX_INS_DAEMON), EV_MT_INS_START, &dwParam, sizeof(dwParam), 0,
          MAKEIID(0, NEX_INS_ALIAS), 0, 2000);
  u32 dwNum = pcApp->GetInstanceNumber();
  for (u32 i = 1; i <= dwNum; i++)
    NexPost(MAKEIID(wAppId, i), EV_MT_INS_START, &dwParam, sizeof(dwParam), 0,
            MAKEIID(0, NEX_INS_ALIAS), 0, 2000);
  if (wAppId == kTracedAppId) MtLogInfo("MDL_MTH323", "[CreateApp]2...");
  return TRUE;
}

BOOL32 QuitApp(CApp* pcApp) {
  if (pcApp == nullptr) return FALSE;
  u16 wAppId = pcApp->GetAppId();
  // The name is freed when the application ends: copy it under the app lock.
  std::string strName;
  // Without a live application under this id the name stays empty and is only missing from the
  // trace line.
  if (CApp* pcLive = NexAppLookup(wAppId)) {
    if (pcLive->GetAppName() != nullptr) strName = pcLive->GetAppName();
    NexAppRelease(pcLive);
  }
  MtTracePrintf("\n[QuitApp %s %d] start QuitApp", strName.c_str(), wAppId);
  u32 dwNum = pcApp->GetInstanceNumber();
  // Instances are told before the daemon, the reverse of CreateApp: the daemon's exit ends the
  // task, and the InsExit calls must have run by then.
  for (u32 i = 1; i <= dwNum; i++)
    NexPost(MAKEIID(wAppId, i), EV_MT_INS_STOP, nullptr, 0, 0, MAKEIID(0, NEX_INS_ALIAS), 0, 2000);
  NexPost(MAKEIID(wAppId, NEX_INS_DAEMON), EV_MT_INS_STOP, nullptr, 0, 0, MAKEIID(0, NEX_INS_ALIAS),
          0, 2000);
  // The platform drops the application before its task has released the
  // instances: gone means both, so the caller may create the object again
  // and finds what the instances' exits cleared already cleared.
  auto bThere = [&] { return NexGetAppPriority(wAppId, nullptr) || pcApp->m_bTaskRunning.load(); };
  // Waits of 100 ms on the replaceable clock, polled in short real steps.
  u32 dwWaits = 0;
  const u64 qwStart = nex::MonotonicMs();
  while (bThere()) {
    if (dwWaits >= kQuitWaitMax) break;
    MtTracePrintf("[QuitApp %d] in while NexGetAppPriority, time=%d...", wAppId, dwWaits);
    // Each deadline is counted from the start, so polling delays do not add up: wait 0 ends at 100
    // ms, the last one at 10100 ms. The inner loop leaves early once the application is gone.
    const u64 qwEnd = qwStart + static_cast<u64>(dwWaits + 1) * kQuitWaitMs;
    while (nex::MonotonicMs() < qwEnd && bThere()) NexDelay(kQuitPollMs);
    dwWaits++;
  }
  // Asked afresh, so an application that disappears right after the last wait still counts as
  // gone.
  if (bThere()) {
    MtTracePrintf("[QuitApp %d] quit failed, dwTime=%d", wAppId, dwWaits);
    MtLogWarn(kTag, "[QuitApp %d] app still exists after %d waits", wAppId, dwWaits);
    return FALSE;
  }
  MtTracePrintf("[QuitApp %d] quit success, dwTime=%d", wAppId, dwWaits);
  return TRUE;
}

u32 MtAbstractInsBadMsgGet() { return g_dwBadMsg.load(); }

// ---- Console ------------------------------------------------------------------------

s32 mtabstractinstancehelp() {
  // Both lines are kept in the GBK code page, as the console shows them:
  // "mtabstractinstancever():打印mtabstractinstance模块版本号" and
  // "mttracemsg(u32 dwThreshold, u16 wAppId):跟踪消息，wAppId对应的APP如果对于消息的处理时间
  //  超过dwThreshold毫秒，则打印出此条消息。wAppId为0时代表所有APP".
  NexPrintf(1, 0, "%s",
            "mtabstractinstancever():\xb4\xf2\xd3\xa1mtabstractinstance\xc4\xa3\xbf\xe9\xb0\xe6\xb1"
            "\xbe\xba\xc5\n");
  // The literal is cut where a letter or digit that is also a hex digit follows an escape, as in
  // "\xc4" "APP"; joined, the A would be read as part of the escape. Keep these cuts when editing
  // the text.
  NexPrintf(1, 0, "%s",
            "mttracemsg(u32 dwThreshold, u16 wAppId):\xb8\xfa\xd7\xd9\xcf\xfb\xcf\xa2\xa3\xacwAppId"
            "\xb6\xd4\xd3\xa6\xb5\xc4"
            "APP\xc8\xe7\xb9\xfb\xb6\xd4\xd3\xda\xcf\xfb\xcf\xa2\xb5\xc4\xb4\xa6\xc0\xed\xca\xb1\xbc"
            "\xe4\xb3\xac\xb9\xfd"
            "dwThreshold\xba\xc1\xc3\xeb\xa3\xac\xd4\xf2\xb4\xf2\xd3\xa1\xb3\xf6\xb4\xcb\xcc\xf5\xcf"
            "\xfb\xcf\xa2\xa1\xa3wAppId\xce\xaa"
            "0\xca\xb1\xb4\xfa\xb1\xed\xcb\xf9\xd3\xd0"
            "APP\n");
  return 0;
}

s32 mtabstractinstancever() {
  // The date and time are those at which this source file was compiled, not those of the program's
  // build as a whole.
  NexPrintf(1, 0, "version: %s   compile time: %s:%s\n", MTABSTRACTINSTANCE_VERSION, __DATE__,
            __TIME__);
  return 0;
}

// Applies at once, even to a message being handled, since the values are read after its handler
// returns. Threshold 0 with id 0 traces each message to a numbered instance; 100000 with 0
// restores the initial setting.
s32 mttracemsg(u32 dwThreshold, u16 wAppId) {
  g_dwThreshold = dwThreshold;
  g_wAppId = wAppId;
  NexPrintf(1, 0, "g_dwThreshold->%d, g_wAppId->%d\n", dwThreshold, wAppId);
  return 0;
}

void MtAbstractInsRegCmd() {
  static std::once_flag s_cOnce;
  std::call_once(s_cOnce, [] {
    NexRegCommand("mtabstractinstancehelp", &mtabstractinstancehelp, "");
    NexRegCommand("mtabstractinstancever", &mtabstractinstancever, "");
    // Registered through the adapter because the command takes typed arguments; the two commands
    // above take none and are registered directly.
    NexRegCommand("mttracemsg", &CmdTraceMsg, "", "nn");
  });
}
