/*
 * Routes what arrives at the dispatch application. An instance hands each message to the shared
 * handler, which keeps the commands and the timer event registered with it and passes other
 * traffic to the bus. The bus tries the instance named by the session string first, then the
 * subscribers of the message name, and the outcome of each post goes into a counter and a record
 * set. Handler and bus are reached through process-wide atomic pointers and survive a stop of the
 * application: its instance 1 only empties the bus, and Destroy frees both once the application no
 * longer exists.
 */
#include "mtdispatch/mtmsgbus.h"

#include <cstring>
#include <deque>

#include "mtlog/mtlog.h"
#include "mtmsg/mtroutestr.h"
#include "mtutils/mtutils.h"
#include "structcommon.pb.h"

namespace {

const char kTag[] = "MDL_MTDISPATCH";

std::atomic<CMsgBus*> g_pcBus{nullptr};
std::atomic<CMtDispatchMsgHandler*> g_pcHandler{nullptr};

// Whether a local address names an instance that can take a post.
bool LocalInstanceExists(u32 dwInsAddr) {
  // A session string that names the dispatcher itself is thus treated as naming no instance; a
  // post to it would come back into MessageProc and be routed a second time.
  if (dwInsAddr == MT_DISPATCH_IID) return false;  // the bus never asks
  u16 wIns = GETINS(dwInsAddr);
  CApp* pcApp = NexAppLookup(GETAPP(dwInsAddr));
  if (pcApp == nullptr) return false;
  // Read before NexAppRelease, because the looked-up pointer must not be used after it.
  u32 dwNum = pcApp->GetInstanceNumber();
  NexAppRelease(pcApp);
  // With 5 instances, id 3 passes, while 6 passes only if it is one of the special ids. Id 0
  // passes as well, so the post itself decides about it.
  return wIns == NEX_INS_ANYIDLE || wIns <= dwNum || wIns >= NEX_INS_DAEMON;
}

}  // namespace

// ---- CMsgDispatchRecord --------------------------------------------------------

namespace {
// The local time of a record, made a TMTTime only when read.
struct TLocalTime {
  u16 wYear;
  u8 byMonth, byDay, byHour, byMinute, bySecond;
  u16 wMilli;
};
}  // namespace

// Parallel lists: index i in all five is one record. They must be pushed and popped together under
// m_cLock, since the size of queName stands for the size of each.
struct CMsgDispatchRecord::TLists {
  std::deque<std::string> queName;
  std::deque<TAppInsNode> queSrc;
  std::deque<TAppInsNode> queDst;
  std::deque<TLocalTime> queTime;
  std::deque<u32> queType;
};

CMsgDispatchRecord::CMsgDispatchRecord() : m_ptLists(new TLists), m_dwLimit(MT_DISP_RECORD_DEFAULT) {}

CMsgDispatchRecord::~CMsgDispatchRecord() = default;

// The caller holds m_cLock. Drops from the front, the oldest end: with 5 records and dwCount 3 the
// first two go; with fewer records than dwCount nothing happens.
void CMsgDispatchRecord::TrimTo(u32 dwCount) {
  TLists& l = *m_ptLists;
  while (l.queName.size() > dwCount) {
    l.queName.pop_front();
    l.queSrc.pop_front();
    l.queDst.pop_front();
    l.queTime.pop_front();
    l.queType.pop_front();
  }
}

void CMsgDispatchRecord::AddRecord(const std::string& strName, const TAppInsNode& tSrc,
                                   const TAppInsNode& tDst, u32 dwType) {
  TMtLocalTime tLocal{};
  // Taken before the lock to keep the locked part short. Two threads adding at once may therefore
  // be stored in an order that differs slightly from their times.
  MtGetLocalTime(&tLocal);
  const TLocalTime tTime{static_cast<u16>(tLocal.nYear),   static_cast<u8>(tLocal.nMonth),
                         static_cast<u8>(tLocal.nDay),     static_cast<u8>(tLocal.nHour),
                         static_cast<u8>(tLocal.nMinute),  static_cast<u8>(tLocal.nSecond),
                         static_cast<u16>(tLocal.nMilliSecond)};
  std::lock_guard<std::mutex> g(m_cLock);
  // Makes room for the one record pushed below: at a limit of 100 a full set shrinks to 99 and
  // ends at 100 again. The test for 0 keeps the subtraction from wrapping to a huge count.
  if (m_dwLimit != 0) TrimTo(m_dwLimit - 1);
  TLists& l = *m_ptLists;
  l.queName.push_back(strName);
  l.queSrc.push_back(tSrc);
  l.queDst.push_back(tDst);
  l.queTime.push_back(tTime);
  l.queType.push_back(dwType);
}

void CMsgDispatchRecord::SetMaxCount(u32 dwCount) {
  std::lock_guard<std::mutex> g(m_cLock);
  if (dwCount == 0) {
    TrimTo(0);
    m_dwLimit = MT_DISP_RECORD_CAP;
    return;
  }
  // A request for 20000 becomes 10000. Lowering the limit takes effect at once through TrimTo, not
  // at the next AddRecord.
  m_dwLimit = dwCount < MT_DISP_RECORD_CAP ? dwCount : MT_DISP_RECORD_CAP;
  TrimTo(m_dwLimit);
}

// Gives the limit in force, not the number asked for: after SetMaxCount(0) it is 10000.
u32 CMsgDispatchRecord::GetMaxCount() const {
  std::lock_guard<std::mutex> g(m_cLock);
  return m_dwLimit;
}

u32 CMsgDispatchRecord::GetCount() const {
  std::lock_guard<std::mutex> g(m_cLock);
  return static_cast<u32>(m_ptLists->queName.size());
}

void CMsgDispatchRecord::Clear() {
  std::lock_guard<std::mutex> g(m_cLock);
  TrimTo(0);
  m_dwLimit = MT_DISP_RECORD_DEFAULT;
}

// The lock is held while the whole copy and its time objects are built, so AddRecord on the
// dispatch task waits meanwhile, longest with a set near the cap. The items own their data and
// stay valid whatever happens to the set later.
std::vector<CMsgDispatchRecord::TItem> CMsgDispatchRecord::Snapshot() const {
  std::lock_guard<std::mutex> g(m_cLock);
  const TLists& l = *m_ptLists;
  std::vector<TItem> vecOut;
  vecOut.reserve(l.queName.size());
  for (size_t i = 0; i < l.queName.size(); i++) {
    const TLocalTime& t = l.queTime[i];
    auto ptTime = std::make_shared<mt::TMTTime>();
    ptTime->set_year(t.wYear);
    ptTime->set_month(t.byMonth);
    ptTime->set_day(t.byDay);
    ptTime->set_hour(t.byHour);
    ptTime->set_minute(t.byMinute);
    ptTime->set_second(t.bySecond);
    ptTime->set_microsecond(t.wMilli);
    vecOut.push_back(TItem{l.queName[i], l.queSrc[i], l.queDst[i], std::move(ptTime), l.queType[i]});
  }
  return vecOut;
}

void CMsgDispatchRecord::Show() const {
  // Printing works on a copy, so slow console output never holds the lock. An unknown end shows as
  // node -1, because MT_INVALID_NODE is cast to a signed number.
  std::vector<TItem> vecItems = Snapshot();
  MtPrintf("Msg dispatch record num is %d\n", static_cast<s32>(vecItems.size()));
  for (const TItem& t : vecItems) {
    // "...Msg dispatch record——msg:..." in GBK.
    MtPrintf("[%d-%d-%d:%d-%d-%d:%d]Msg dispatch record\xa1\xaa\xa1\xaamsg:%s,srcid:%d,srcnode:%d,"
             "dstid:%d,dstnode:%d,dispatchtype:%d\n",
             t.tTime->year(), t.tTime->month(), t.tTime->day(), t.tTime->hour(), t.tTime->minute(),
             t.tTime->second(), t.tTime->microsecond(), t.strName.c_str(), t.tSrc.dwInsAddr,
             static_cast<s32>(t.tSrc.dwNode), t.tDst.dwInsAddr, static_cast<s32>(t.tDst.dwNode),
             t.dwType);
  }
}

// ---- Dispatch units ------------------------------------------------------------------

u8* CAbstractMsgDispatchUnit::EncodeBuf() {
  // One buffer for both units: they run on the dispatch task only, and the
  // platform copies every post.
  static u8* s_pbyBuf = new u8[MT_MSG_MAX_LEN];
  // The content lasts until the next EncodeWithSender. The subscription unit depends on that when
  // it posts the same bytes to several receivers.
  return s_pbyBuf;
}

// Changes the message itself: its session string, until now the destination, becomes the sender.
// Callers must have read the destination before. On failure *pwLen is untouched, but the session
// string has already been replaced.
bool CAbstractMsgDispatchUnit::EncodeWithSender(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode, u16* pwLen) {
  std::string strSender;
  MtMakeSessionStr(dwSrcNode, dwSrcIID, strSender);
  pcMsg->SetSessionId(strSender);
  // Only the wLen encoded bytes are posted: no need to clear the buffer.
  u16 wLen = static_cast<u16>(MT_MSG_MAX_LEN);
  if (!pcMsg->Encode(EncodeBuf(), wLen)) return false;
  *pwLen = wLen;
  return true;
}

void CAbstractMsgDispatchUnit::Record(u32 dwSet, const std::string& strName, const TAppInsNode& tSrc,
                                      const TAppInsNode& tDst, u32 dwType) {
  // dwSet is used as an index without a check, so it must be MT_DISP_RECORD_OK or
  // MT_DISP_RECORD_FAIL.
  if (m_pcRecords != nullptr) m_pcRecords[dwSet].AddRecord(strName, tSrc, tDst, dwType);
}

u32 CSessionMsgDispatchUnit::DispatchMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  if (pcMsg == nullptr) {
    MtLogError(kTag, "[CSessionMsgDispatchUnit::DispatchMsg]mt msg is NULL");
    return 0;
  }
  const std::string& strSession = pcMsg->GetSessionId();
  // No session string is a normal case: the message is meant for subscribers only, so nothing is
  // counted or logged.
  if (strSession.empty()) return 0;
  TAppInsNode tDst;
  // A string that does not parse is counted and logged but gets no record, as there is no
  // destination to put into one.
  if (!tDst.FromString(strSession)) {
    m_ptCounters->dwBadSession.fetch_add(1);
    MtLogWarn(kTag,
              "[CSessionMsgDispatchUnit::DispatchMsg]mt msg %.64s has a session string that does "
              "not parse(len:%d, srcid:%d, srcnode:%d), no session delivery",
              pcMsg->GetMsgId().c_str(), static_cast<s32>(strSession.size()), dwSrcIID, dwSrcNode);
    return 0;
  }
  if (tDst.dwInsAddr == 0) return 0;
  const TAppInsNode tSrc(dwSrcIID, dwSrcNode);
  // Only node 0, this process, can be checked in advance. For an instance on another node the
  // result of NexPost has to tell.
  if (tDst.dwNode == 0 && !LocalInstanceExists(tDst.dwInsAddr)) {
    m_ptCounters->dwNoInstance.fetch_add(1);
    MtLogWarn(kTag,
              "[CSessionMsgDispatchUnit::DispatchMsg]mt msg %.64s for instance %d(app:%d, ins:%d) "
              "that does not exist(srcid:%d, srcnode:%d)",
              pcMsg->GetMsgId().c_str(), tDst.dwInsAddr, GETAPP(tDst.dwInsAddr),
              GETINS(tDst.dwInsAddr), dwSrcIID, dwSrcNode);
    Record(MT_DISP_RECORD_FAIL, pcMsg->GetMsgId(), tSrc, tDst, MT_DISP_TYPE_SESSION);
    return 0;
  }
  u16 wLen = 0;
  // tDst was parsed above because this call overwrites the session string it came from.
  if (!EncodeWithSender(pcMsg, dwSrcIID, dwSrcNode, &wLen)) {
    m_ptCounters->dwEncodeFailed.fetch_add(1);
    MtLogError(kTag, "[CSessionMsgDispatchUnit::DispatchMsg]encode msg failed!");
    return 0;
  }
  // The post carries the dispatcher's own address as its source, so the receiver learns the real
  // sender from the session string alone.
  u32 dwRet = NexPost(tDst.dwInsAddr, EV_MT_MSG, EncodeBuf(), wLen, tDst.dwNode, MT_DISPATCH_IID, 0, 2000);
  if (dwRet != 0) {
    m_ptCounters->dwPostFailed.fetch_add(1);
    Record(MT_DISP_RECORD_FAIL, pcMsg->GetMsgId(), tSrc, tDst, MT_DISP_TYPE_SESSION);
    MtLogError(kTag, "[CSessionMsgDispatchUnit::DispatchMsg]post msg failed!");
  } else {
    m_ptCounters->dwDelivered.fetch_add(1);
    Record(MT_DISP_RECORD_OK, pcMsg->GetMsgId(), tSrc, tDst, MT_DISP_TYPE_SESSION);
  }
  return 0;
}

u32 CMsgDispatchUnit::DispatchMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  const TAppInsNode tUnknown;
  if (pcMsg == nullptr) {
    MtLogError(kTag, "[CMsgDispatchUnit::DispatchMsg]mt msg is NULL");
    Record(MT_DISP_RECORD_FAIL, "", tUnknown, tUnknown, MT_DISP_TYPE_SUBS);
    return 0;
  }
  const std::string strName = pcMsg->GetMsgId();
  if (m_pcSubsUnit == nullptr) {
    MtLogError(kTag, "[CMsgDispatchUnit::DispatchMsg]subsunit is NULL");
    Record(MT_DISP_RECORD_FAIL, strName, tUnknown, tUnknown, MT_DISP_TYPE_SUBS);
    return 0;
  }
  std::vector<TAppInsNode> vecSubs;
  // Also reached by messages the session unit has just delivered. An answer sent to one instance
  // under a name nobody subscribes to leaves a success record of type session and a failure record
  // of type subscription.
  if (!m_pcSubsUnit->GetSubsList(strName, vecSubs)) {
    m_ptCounters->dwNoSubscriber.fetch_add(1);
    Record(MT_DISP_RECORD_FAIL, strName, tUnknown, tUnknown, MT_DISP_TYPE_SUBS);
    return 0;
  }
  const TAppInsNode tSrc(dwSrcIID, dwSrcNode);
  u16 wLen = 0;
  // Encoded once, ahead of the loop, so the cost does not grow with the number of subscribers and
  // all of them get identical bytes.
  if (!EncodeWithSender(pcMsg, dwSrcIID, dwSrcNode, &wLen)) {
    m_ptCounters->dwEncodeFailed.fetch_add(1);
    MtLogError(kTag,
               "[CMsgDispatchUnit::DispatchMsg]mt msg %s encode is Failed(srcid:%d, srcnode:%d, dstid:%d, "
               "dstnode:%d)",
               strName.c_str(), dwSrcIID, dwSrcNode, 0, static_cast<s32>(MT_INVALID_NODE));
    Record(MT_DISP_RECORD_FAIL, strName, tSrc, tUnknown, MT_DISP_TYPE_SUBS);
    return 0;
  }
  // A refused post does not stop the loop: with three subscribers and the second failing,
  // dwDelivered rises by 2, dwPostFailed by 1, and three records are added. A subscriber that was
  // also the session target gets a second copy.
  for (const TAppInsNode& tDst : vecSubs) {
    u32 dwRet = NexPost(tDst.dwInsAddr, EV_MT_MSG, EncodeBuf(), wLen, tDst.dwNode, MT_DISPATCH_IID, 0, 2000);
    if (dwRet != 0) {
      m_ptCounters->dwPostFailed.fetch_add(1);
      MtLogError(kTag,
                 "[CMsgDispatchUnit::DispatchMsg]mt msg %s post is Failed(%d)(srcid:%d, srcnode:%d, "
                 "dstid:%d, dstnode:%d)",
                 strName.c_str(), dwRet, dwSrcIID, dwSrcNode, tDst.dwInsAddr, tDst.dwNode);
      Record(MT_DISP_RECORD_FAIL, strName, tSrc, tDst, MT_DISP_TYPE_SUBS);
    } else {
      m_ptCounters->dwDelivered.fetch_add(1);
      Record(MT_DISP_RECORD_OK, strName, tSrc, tDst, MT_DISP_TYPE_SUBS);
    }
  }
  // 1 means the name had a subscriber set, not that a post succeeded.
  return 1;
}

u32 CMsgDispatchUnit::DispatchMsg(CMessage* pcMsg) {
  // 0 tells the bus the event is not for this unit. A disconnect notice gives 1 from here on even
  // when it is ignored, so the bus does not also log it as undispatched.
  if (pcMsg == nullptr || m_pcSubsUnit == nullptr || pcMsg->event != NEX_DISCONNECT) return 0;
  if (pcMsg->content == nullptr || pcMsg->length < sizeof(u32)) {
    m_ptCounters->dwBadNexEvent.fetch_add(1);
    if (pcMsg->content == nullptr) {
      u32 dwIgnored = 0;
      SAFE_MEMCPY(&dwIgnored, sizeof(dwIgnored), nullptr, sizeof(dwIgnored));
    }
    MtLogWarn(kTag, "[CMsgDispatchUnit::DispatchMsg]disconnect notice without node id(len:%d) ignored",
              pcMsg->length);
    return 1;
  }
  u32 dwNode = 0;
  // Copied rather than read through a cast pointer, since the content need not be aligned for a
  // u32.
  memcpy(&dwNode, pcMsg->content, sizeof(dwNode));
  // Only the platform of this process tells of lost nodes; node 0 is this
  // process itself. Anything else would cut off healthy subscribers.
  if (pcMsg->srcnode != 0 || dwNode == 0) {
    m_ptCounters->dwBadNexEvent.fetch_add(1);
    MtLogWarn(kTag, "[CMsgDispatchUnit::DispatchMsg]disconnect notice for node %d from node %d ignored",
              static_cast<s32>(dwNode), pcMsg->srcnode);
    return 1;
  }
  // Released slots are no longer in use, so later dispatches stop posting to the lost node.
  m_pcSubsUnit->OnNodeDisconnect(dwNode);
  MtLogWarn(kTag, "[CSessionMsgDispatchUnit::DispatchMsg]connect(dwNodeID:%d) is disconnect!\n",
            static_cast<s32>(dwNode));
  return 1;
}

// ---- CMsgBus ----------------------------------------------------------------------------

CMsgBus::CMsgBus() = default;

CMsgBus::~CMsgBus() {
  // Users go before what they point to: the units hold the subscription unit, which holds the
  // strategy. The record sets and counters are members and outlive this body.
  delete m_apcUnit[0];
  delete m_apcUnit[1];
  delete m_pcSubsUnit;
  delete m_pcStrategy;
}

CMsgBus* CMsgBus::GetInstance() { return g_pcBus.load(); }

void CMsgBus::Init() {
  CMsgBus* pcBus = g_pcBus.load();
  const bool bNew = pcBus == nullptr;
  if (bNew) pcBus = new CMsgBus();
  // Order matters: the strategy goes into the subscription unit's constructor, and that unit into
  // the constructor of m_apcUnit[1].
  if (pcBus->m_pcStrategy == nullptr) pcBus->m_pcStrategy = new CSTLRBTreeSubsStrategy();
  if (pcBus->m_pcSubsUnit == nullptr) pcBus->m_pcSubsUnit = new CMsgSubsUnit(pcBus->m_pcStrategy);
  if (pcBus->m_apcUnit[1] == nullptr)
    pcBus->m_apcUnit[1] = new CMsgDispatchUnit(pcBus->m_acRecord, &pcBus->m_tCounters, pcBus->m_pcSubsUnit);
  // Index 0 makes this the first unit DispatchMsg asks, so direct delivery comes before the
  // subscribers.
  if (pcBus->m_apcUnit[0] == nullptr)
    pcBus->m_apcUnit[0] = new CSessionMsgDispatchUnit(pcBus->m_acRecord, &pcBus->m_tCounters);
  // Published only when whole: the console may look at it from its own task.
  if (bNew) g_pcBus = pcBus;
  MtLogInfo(kTag, "[CMsgBus::Init]Msg bus finish init\n");
}

// The pointer is taken out before the delete, so later GetInstance calls see null and a second
// Destroy does nothing. A pointer fetched earlier is dead afterwards, hence the application check
// in CMtDispatchMsgHandler::Destroy.
void CMsgBus::Destroy() { delete g_pcBus.exchange(nullptr); }

void CMsgBus::Clear() {
  if (m_pcSubsUnit != nullptr) m_pcSubsUnit->Clear();
  m_acRecord[0].Clear();
  m_acRecord[1].Clear();
}

u32 CMsgBus::SubscribeMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  if (m_pcSubsUnit == nullptr) {
    MtLogError(kTag, "[CMsgBus::SubscribeMsg]SubsUnit is NULL");
    return 0;
  }
  return m_pcSubsUnit->SubscribeMsg(pcMsg, dwSrcIID, dwSrcNode);
}

u32 CMsgBus::UnSubscribeMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  if (m_pcSubsUnit == nullptr) {
    MtLogError(kTag, "[CMsgBus::UnSubscribeMsg]SubsUnit is NULL");
    return 0;
  }
  return m_pcSubsUnit->UnSubscribeMsg(pcMsg, dwSrcIID, dwSrcNode);
}

u32 CMsgBus::DispatchMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  if (pcMsg == nullptr) return 0;
  u32 dwRet = 0;
  for (u32 i = 0; i < 2; i++) {
    if (m_apcUnit[i] == nullptr) {
      MtLogError(kTag, "[CMsgBus::DispatchMsg]%d num dispatch unit is NULL", i);
      continue;
    }
    dwRet = m_apcUnit[i]->DispatchMsg(pcMsg, dwSrcIID, dwSrcNode);
    // The session unit returns 0 even after a delivery, so the loop goes on to the subscription
    // unit, and its 1 ends the search.
    if (dwRet == 1) return 1;
  }
  MtLogDebug(kTag, "[CMsgBus::DispatchMsg]mt msg %s do not dispatch and error code is %d",
             pcMsg->GetMsgId().c_str(), dwRet);
  return dwRet;
}

u32 CMsgBus::DispatchMsg(CMessage* pcMsg) {
  if (pcMsg == nullptr) return 0;
  u32 dwRet = 0;
  for (u32 i = 0; i < 2; i++) {
    if (m_apcUnit[i] == nullptr) {
      MtLogError(kTag, "[CMsgBus::DispatchMsg]%d num dispatch unit is NULL", i);
      continue;
    }
    // No early exit here, unlike the message overload, and each result replaces the one before. As
    // the session unit answers 0, the subscription unit decides.
    dwRet = m_apcUnit[i]->DispatchMsg(pcMsg);
  }
  if (dwRet == 0)
    MtLogWarn(kTag, "[CMsgBus::DispatchMsg]nex msg %d do not dispatch and error code is %d", pcMsg->event,
              dwRet);
  return dwRet;
}

void CMsgBus::ShowSubsTable() {
  if (m_pcSubsUnit != nullptr) m_pcSubsUnit->ShowSessionTable();
}

void CMsgBus::ShowSubs() {
  if (m_pcSubsUnit != nullptr) m_pcSubsUnit->ShowSubs();
}

void CMsgBus::ShowDispRecord(u32 dwType) {
  if (dwType < 2) m_acRecord[dwType].Show();
}

void CMsgBus::SetDispRecordCount(u32 dwCount) {
  m_acRecord[0].SetMaxCount(dwCount);
  m_acRecord[1].SetMaxCount(dwCount);
}

// Each counter is loaded on its own, so while dispatch runs the numbers may belong to slightly
// different moments.
void CMsgBus::GetStats(TMtDispatchStats* ptOut) const {
  if (ptOut == nullptr) return;
  ptOut->dwDelivered = m_tCounters.dwDelivered.load();
  ptOut->dwPostFailed = m_tCounters.dwPostFailed.load();
  ptOut->dwNoSubscriber = m_tCounters.dwNoSubscriber.load();
  ptOut->dwBadSession = m_tCounters.dwBadSession.load();
  ptOut->dwNoInstance = m_tCounters.dwNoInstance.load();
  ptOut->dwEncodeFailed = m_tCounters.dwEncodeFailed.load();
  ptOut->dwBadNexEvent = m_tCounters.dwBadNexEvent.load();
  TMsgSubsStats tSubs{};
  if (m_pcSubsUnit != nullptr) m_pcSubsUnit->GetStats(&tSubs);
  ptOut->dwSubsTableFull = tSubs.dwTableFull;
  ptOut->dwSubsRemoteRefused = tSubs.dwRemoteRefused;
  ptOut->dwSubsBadCmd = tSubs.dwBadCmd;
}

// ---- CMtDispatchMsgHandler --------------------------------------------------------------

CMtDispatchMsgHandler::CMtDispatchMsgHandler(CAbstractIns* pcIns) : CAbstractMsgHandler(pcIns) {}

CMtDispatchMsgHandler::~CMtDispatchMsgHandler() = default;

CMtDispatchMsgHandler* CMtDispatchMsgHandler::GetInstance(CAbstractIns* pcNexIns) {
  if (pcNexIns == nullptr)
    MtLogError(kTag, "[CMtDispatchMsgHandler::Init]pcNexIns is NULL\xa3\xa1");  // "！" in GBK
  // Later callers share the first handler and their pcNexIns is not used; BindIns is what moves
  // the handler to another instance. A null argument is logged but does not stop creation.
  CMtDispatchMsgHandler* pcHandler = g_pcHandler.load();
  if (pcHandler != nullptr) return pcHandler;
  pcHandler = new CMtDispatchMsgHandler(pcNexIns);
  pcHandler->Init();
  CMsgBus::Init();
  // Stored last, so whoever finds the handler also finds its registrations done and the bus
  // created.
  g_pcHandler = pcHandler;
  return pcHandler;
}

void CMtDispatchMsgHandler::Destroy() {
  // The task would go on using them.
  if (NexAppExists(MT_DISPATCH_APPID)) return;
  CMsgBus::Destroy();
  delete g_pcHandler.exchange(nullptr);
}

// Names registered here are consumed by the handler: HandleMsg never passes them to the bus, so
// subscribing to one of them brings no messages.
void CMtDispatchMsgHandler::Init() {
  RegMsgHandler(EV_MT_SUBSCRIBE_CMD, &CMtDispatchMsgHandler::OnSubscribeCmd);
  RegMsgHandler(EV_MT_UNSUBSCRIBE_CMD, &CMtDispatchMsgHandler::OnUnSubscribeCmd);
  RegNexEventHandler(EV_MT_KEEPLIVE_TIMER, &CMtDispatchMsgHandler::OnKeepLiveTime);
}

u32 CMtDispatchMsgHandler::HandleMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  if (pcMsg == nullptr) return 0;
  // Asks for the registration instead of trying the base class and looking at its result, so a
  // registered handler that returns 0 does not send its command on to the subscribers.
  if (IsMsgRegistered(pcMsg->GetMsgId())) return CAbstractMsgHandler::HandleMsg(pcMsg, dwSrcIID, dwSrcNode);
  CMsgBus* pcBus = CMsgBus::GetInstance();
  return pcBus != nullptr ? pcBus->DispatchMsg(pcMsg, dwSrcIID, dwSrcNode) : 0;
}

u32 CMtDispatchMsgHandler::HandleNexMsg(CMessage* pcMsg) {
  CMsgBus* pcBus = CMsgBus::GetInstance();
  if (pcBus == nullptr || pcMsg == nullptr) return 0;
  // A result other than 1 lets the event go on to the bus, where a disconnect notice is acted on.
  // The check above means that without a bus the registered events are not handled either.
  if (CAbstractMsgHandler::HandleNexMsg(pcMsg) == 1) return 1;
  return pcBus->DispatchMsg(pcMsg);
}

u32 CMtDispatchMsgHandler::OnSubscribeCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  CMsgBus* pcBus = CMsgBus::GetInstance();
  if (pcBus == nullptr) return 0;
  // The result is dropped on purpose of the return value: 1 says the command was consumed, even if
  // the subscription was refused. Refusals show in the subscription counters instead.
  pcBus->SubscribeMsg(pcMsg, dwSrcIID, dwSrcNode);
  return 1;
}

u32 CMtDispatchMsgHandler::OnUnSubscribeCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  CMsgBus* pcBus = CMsgBus::GetInstance();
  if (pcBus == nullptr) return 0;
  pcBus->UnSubscribeMsg(pcMsg, dwSrcIID, dwSrcNode);
  return 1;
}

// ---- CMtDispatchIns -----------------------------------------------------------------------

CMtDispatchIns::CMtDispatchIns() : m_pcMsgHandler(CMtDispatchMsgHandler::GetInstance(this)) {
  // Dispatch rewrites the session string only: the bodies pass untouched.
  KeepBodiesEncoded(true);
}

// The handler is shared, so the first instance destroyed after the application has ended frees it
// for all; further calls find null pointers.
CMtDispatchIns::~CMtDispatchIns() { CMtDispatchMsgHandler::Destroy(); }

BOOL32 CMtDispatchIns::InsInit(u32 dwParam) {
  if (m_pcMsgHandler == nullptr) return FALSE;
  // Only instance 1 starts through here: its timers carry the keep-alive.
  m_pcMsgHandler->BindIns(this);
  // Must follow BindIns, because this arms the first timer on the bound instance.
  m_pcMsgHandler->StartKeepLive();
  return TRUE;
}

void CMtDispatchIns::InsExit() {
  if (m_pcMsgHandler != nullptr) m_pcMsgHandler->StopKeepLive();
}

void CMtDispatchIns::InstanceExit() {
  CAbstractIns::InstanceExit();
  // The bus outlives its application. The stack's other applications end
  // with it, so a start that follows must find it as the first did: a
  // subscription kept would deliver to an instance that never asked again.
  if (GetInsId() != 1) return;
  if (CMsgBus* pcBus = CMsgBus::GetInstance()) pcBus->Clear();
}

// FALSE does not mean the message was lost: one delivered by its session string alone, with no
// subscriber, also ends up here as 0.
BOOL32 CMtDispatchIns::MessageProc(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  if (m_pcMsgHandler == nullptr) return FALSE;
  return m_pcMsgHandler->HandleMsg(pcMsg, dwSrcIID, dwSrcNode) != 0 ? TRUE : FALSE;
}

BOOL32 CMtDispatchIns::MessageProc(CMessage* pcMsg) {
  if (m_pcMsgHandler == nullptr) return FALSE;
  return m_pcMsgHandler->HandleNexMsg(pcMsg) != 0 ? TRUE : FALSE;
}

CMtDispatchApp& MtDispatchApp() {
  // Never destroyed: the task may still run while the process ends.
  static CMtDispatchApp* s_pcApp = new CMtDispatchApp();
  // The function's static makes creation happen once, even if several threads make the first call
  // together.
  return *s_pcApp;
}
