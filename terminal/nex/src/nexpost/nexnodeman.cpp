// The node manager "NexNodeMan" (app 122): once a second it counts every
// node's heartbeat period down, pings silent nodes and drops those that stay
// silent; it answers the pings and echo tests of its peers. Its tick is an
// instance timer, so it follows the platform clock. While no node has a
// period to count down it sleeps until the hourly banner, counting the
// seconds it slept when it wakes; a node that may need counting wakes it
// (NexNodeManNodeChanged).
#include <cstring>
#include <ctime>

#include "nex/nexapp.h"
#include "nex/nexclock.h"
#include "nex/nexmsg.h"
#include "nex/nexshow.h"
#include "nex/nextimer.h"
#include "nex/nexvos.h"
#include "nexpost/nexpostint.h"

namespace {

constexpr u16 kTimerTick = 1;
// Our own post: a node may need counting again.
constexpr u16 kEventNodeChanged = 2;
constexpr u32 kTickMs = 1000;
constexpr u32 kBannerTicks = 3601;
constexpr u32 kNodeManIid = MAKEIID(NEX_NODEMAN_APPID, 1);
const char kNexVersion[] = "NEX.1.8.0.20140303";

std::atomic<u32> g_statusDump{0};
std::atomic<u32> g_ticksRun{0};
// Set before the manager looks whether a node needs counting, cleared when
// it ticks again: a node that starts needing it meanwhile sees it set and
// wakes the manager, or the manager sees the node.
std::atomic<bool> g_asleep{false};

void PostToNodeMan(u32 node, u16 event, u32 srcid) {
  NexPost(kNodeManIid, event, nullptr, 0, node, srcid, 0, 2000);
}

class CNodeManInstance : public CInstance {
 public:
  void InstanceEntry(CMessage* msg) override;

 private:
  void OnTick();
  // Arms the next tick: in a second, or, with no node to count down,
  // asleep until the banner.
  void Arm();
  // Wakes from the sleep: the seconds slept count for the banner, less the
  // tick that may run now.
  void Wake();
  u32 m_dwTick = 0;
  bool m_bAsleep = false;
  u64 m_qwSleptAtMs = 0;
};

typedef zTemplate<CNodeManInstance, 1, CAppNoData, 0> CNodeManApp;

CNodeManApp& NodeManApp() {
  // Lives for the whole process; created again by each platform start.
  static CNodeManApp* app = new CNodeManApp;
  return *app;
}

void CNodeManInstance::InstanceEntry(CMessage* msg) {
  CNodePool& p = NexNodePool();
  if (CurState() == 0) {
    if (msg->event != NEX_POWERON) return;
    m_dwTick = 0;
    m_bAsleep = false;
    g_asleep.store(false);
    p.ClearDiscStats();
    SetTimer(kTimerTick, kTickMs);
    NextState(1);
    return;
  }
  const u32 n = msg->srcnode;
  switch (msg->event) {
    case kTimerTick:
      // Only our own timer: an event 1 from a peer must not speed the scan up.
      if (msg->type != NEX_MSGTYPE_TIMEOUT || n != 0) return;
      if (m_bAsleep) Wake();
      OnTick();
      Arm();
      g_ticksRun++;  // after the re-arm: a waiter may move the clock on at once
      return;
    case kEventNodeChanged:
      // Counted from here as a tick would have: the next tick in a second.
      if (n != 0 || !m_bAsleep) return;
      KillTimer(kTimerTick);
      Wake();
      Arm();
      return;
    case NEX_NETBRAECHO:
      // A peer whose checking we switched off gets no answers.
      if (NexNodeIsUsed(n) && NexNodeCheckState(n)) post(kNodeManIid, NEX_NETBRAECHOACK, nullptr, 0, n);
      return;
    case NEX_NETBRAECHOACK:
      if (p.ValidId(n)) {
        std::lock_guard<std::mutex> lk(p.m_lock);
        p.Node(n).dwAlive.store(1);
      }
      return;
    case NEX_NETSTATEST:
      post(kNodeManIid, NEX_NETSTATESTACK, nullptr, 0, n);
      return;
    case NEX_NETSTATESTACK:
      NexNodePrint(1, 0, "Nex: received ping ack message from node %d (%s)\n", static_cast<int>(n),
                   NexGetNodeAddrStr(n));
      return;
    default:
      return;
  }
}

void Banner() {
  static const char kStars[] =
      "\n*********************************************************************\n";
  NexNodePrint(1, 1, "%s", kStars);
  time_t now = static_cast<time_t>(nex::WallSeconds());
  tm lt{};
  char when[64] = "\n";
  if (localtime_r(&now, &lt) != nullptr) asctime_r(&lt, when);
  NexNodePrint(1, 1, "Nex: current time and date:\t\t%s", when);
  NexNodePrint(1, 1, "Nex version: %s  compile time: %s %s\n", kNexVersion, __DATE__, __TIME__);
  if (g_statusDump.load()) {
    NexInstShowAll();
    NexTimerShow();
    NexNodeShow();
    NexAppShow();
    NexDispatchShow();
  }
  NexNodePrint(1, 1, "%s", kStars);
}

void CNodeManInstance::Arm() {
  g_asleep.store(true);
  if (NexNodePool().AnyNodeChecked()) {
    m_bAsleep = false;
    SetTimer(kTimerTick, kTickMs);
    g_asleep.store(false);  // once the tick is armed: a test then moves the clock
    return;
  }
  m_bAsleep = true;
  m_qwSleptAtMs = nex::MonotonicMs();
  // m_dwTick is below kBannerTicks after a tick: the banner's tick is at
  // least one second away.
  SetTimer(kTimerTick, (kBannerTicks - m_dwTick) * kTickMs);
}

void CNodeManInstance::Wake() {
  m_bAsleep = false;
  const u64 now = nex::MonotonicMs();
  const u64 seconds = now > m_qwSleptAtMs ? (now - m_qwSleptAtMs) / kTickMs : 0;
  if (seconds == 0) return;
  // The ticks slept through less one (the timer's own tick runs next); the
  // banner's at most.
  const u64 tick = m_dwTick + seconds - 1;
  m_dwTick = static_cast<u32>(tick < kBannerTicks - 1 ? tick : kBannerTicks - 1);
}

void CNodeManInstance::OnTick() {
  if (++m_dwTick >= kBannerTicks) {
    m_dwTick = 0;
    Banner();
  }
  NexNodePool().CheckConnection();
}

}  // namespace

bool CNodePool::AnyNodeChecked() {
  std::lock_guard<std::mutex> lk(m_lock);
  for (u32 n = 1; n <= m_dwMaxNodes; n++) {
    const TNexNodeRec& r = m_ptNodes[n];
    if (r.dwInUse.load() && r.dwHbCheckOn.load() && r.wHbPeriod != 0 && r.wRawAppId.load() == 0) return true;
  }
  return false;
}

void CNodePool::CheckConnection() {
  std::unique_lock<std::mutex> lk(m_lock);
  for (u32 n = 1; n <= m_dwMaxNodes; n++) {
    TNexNodeRec& r = m_ptNodes[n];
    if (!r.dwInUse.load() || !r.dwHbCheckOn.load() || r.wHbPeriod == 0 || r.wRawAppId.load() != 0)
      continue;
    if (++r.wHbTick < r.wHbPeriod) continue;
    r.wHbTick = 0;
    // Read and cleared in one step, so traffic that arrives while we ping
    // counts for the next check.
    if (r.dwAlive.exchange(0)) {
      r.byHbMissCnt = 0;
      lk.unlock();
      PostToNodeMan(n, NEX_NETBRAECHO, kNodeManIid);
      lk.lock();
      continue;
    }
    r.byHbMissCnt++;
    if (r.byHbMissCnt < r.byHbMissMax) {
      lk.unlock();
      PostToNodeMan(n, NEX_NETBRAECHO, kNodeManIid);
      lk.lock();
      continue;
    }
    r.byHbMissCnt = 0;
    char text[NEX_NODE_ADDRSTR_LEN];
    memcpy(text, r.achAddrStr, sizeof(text));
    lk.unlock();
    NexNodeLevelLog(1, "Nex: connection daemon checked node %d (%s) disconnect, delete it.\n",
                    static_cast<int>(n), text);
    DisconnectNode(n, NEX_DISC_BY_HEARTBEAT);
    lk.lock();
  }
}

BOOL32 NexNodeManStart() {
  CNodeManApp& app = NodeManApp();
  u32 queue = 2 * NexNodePool().MaxNodes();
  if (queue == 0) queue = 2 * NEX_NODE_NUM_DEFAULT;
  if (app.CreateApp("NexNodeMan", NEX_NODEMAN_APPID, 50, queue, 204800) != 0) {
    NexNodeLevelLog(1, "Nex: create app NexNodeMan fail\n");
    return FALSE;
  }
  // The create raises priorities below 80; the node manager wants 50.
  app.SetPriority(50);
  if (NexPost(kNodeManIid, NEX_POWERON, nullptr, 0, 0, MAKEIID(0, NEX_INS_ALIAS), 0, 2000) != 0) {
    NexNodeLevelLog(1, "Nex: invoke NexNodeMan fail\n");
    return FALSE;
  }
  return TRUE;
}

void NexStatusDumpSet(u32 dwValue) { g_statusDump.store(dwValue ? 1 : 0); }

void NexNodeEchoTest(u32 dwNode) {
  if (dwNode == 0) return;
  CNodePool& p = NexNodePool();
  if (dwNode > p.MaxNodes()) {
    NexNodeLevelLog(1, "Nex: this node is not exist, test all!\n");
    for (u32 n = 1; n <= p.MaxNodes(); n++) {
      if (!NexNodeIsUsed(n)) continue;
      PostToNodeMan(n, NEX_NETSTATEST, MAKEIID(0, NEX_INS_ALIAS));
      NexDelay(50);
    }
    return;
  }
  if (!NexNodeIsUsed(dwNode)) {
    NexNodeLevelLog(1, "Nex: this node is not an actived node!\n");
    return;
  }
  PostToNodeMan(dwNode, NEX_NETSTATEST, MAKEIID(0, NEX_INS_ALIAS));
}

u32 NexNodeManTicksRun() { return g_ticksRun.load(); }

bool NexNodeManAsleep() { return g_asleep.load(); }

void NexNodeManNodeChanged() {
  if (g_asleep.load()) PostToNodeMan(0, kEventNodeChanged, kNodeManIid);
}
void NexNodeManBanner() { Banner(); }
