#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "core/nexcore.h"
#include "nexvos/nexmempool.h"
#include "nex/nexapp.h"
#include "nex/nexclock.h"
#include "nex/nexinit.h"
#include "nex/nexmem.h"
#include "nex/nexshow.h"
#include "nex/nextimer.h"
#include "nex/nexvos.h"

// Timer node: one 80-byte block of the timer pool.
struct TNexTimerNode {
  TNexTimerNode* next;
  TNexTimerNode* prev;
  u64 expiry;
  u16 appId;
  u16 insId;
  u16 timerId;
  u16 retry;
  u64 param;
  u32 interval;
  u32 kind;      // 0 plain, 1 with data
  s64 absTime;   // calendar seconds, 0 for relative timers
  u8* data;
  u16 dataLen;
  u16 pad0;
  u32 pad1;
  CInstance* owner;
};
static_assert(sizeof(TNexTimerNode) == NEX_TIMER_NODE_SIZE, "timer node is 80 bytes");

// Record of an armed timer in its instance (24-byte block). Data timers are
// recorded by node with kDataRecord set in the id.
struct TNexInstTimer {
  u32 timerId;
  u32 pad;
  TNexTimerNode* node;
  TNexInstTimer* next;
};
static_assert(sizeof(TNexInstTimer) == NEX_INST_TIMER_SIZE, "timer record is 24 bytes");

namespace {

constexpr u32 kDataRecord = 0x10000u;
constexpr int kTv1Size = 256;
constexpr int kTvnSize = 64;
constexpr u32 kZoneSize = 20480;
constexpr u32 kMaxRetry = 100;
constexpr u32 kMaxStepsPerRun = 513;
// The wall clock can be set while the task sleeps: with absolute timers
// armed it looks again at least this often.
constexpr u64 kAbsLookNs = 6000000000ull;
constexpr u64 kNoStep = ~0ull;

struct TimerQueue {
  std::timed_mutex lock;
  u8 zone1[kZoneSize];
  TNexTimerNode tv1[kTv1Size];
  TNexTimerNode tvn[4][kTvnSize];
  u8 zone2[kZoneSize];
  TNexTimerNode absList;
  u64 uTickBase = 0;
  u32 dwTickLast = 0;
  bool haveLast = false;
  u64 lastExt = 0;
  u64 nBaseTick = 0;
  u32 active = 0;
  u32 reorder = 0;
  u32 dropped = 0;
  u32 killed = 0;
  // Cascade in progress (level 2..5, slot), or level 0.
  int cascLevel = 0;
  int cascSlot = 0;
  uintptr_t task = 0;
  std::atomic<bool> taskStop{false};
  // The task sleeps on wake until the step it planned for (kNoStep: none
  // due; 0 while it is awake and will look again itself), a timer armed for
  // an earlier step, a move of the clock or the stop. REQUIRES: lock, for
  // all three.
  std::condition_variable_any wake;
  u64 plannedStep = 0;
  bool kicked = false;

  TimerQueue() {
    memset(zone1, 0, sizeof(zone1));
    memset(zone2, 0, sizeof(zone2));
    for (auto& s : tv1) s.next = s.prev = &s;
    for (auto& lv : tvn)
      for (auto& s : lv) s.next = s.prev = &s;
    absList.next = absList.prev = &absList;
  }
};

TimerQueue& Q() {
  static TimerQueue* q = new TimerQueue();
  return *q;
}

u32 g_dwErrorTick = 0;
u32 g_dwCarryTick = 0;
std::atomic<u32> g_timerPasses{0};
u32 g_dwTimeout1000ms = 0;
u64 g_qwTimeout1000msLastTick = 0;
u64 g_qwTimeout1000msCurrTick = 0;
u64 g_qwMaxTimeout = 0;

constexpr u64 kNsPerTick = 10000000ull;

// The extended tick of a reading t of the 32-bit tick. REQUIRES: queue lock.
u64 ExtTickAt(u32 t) {
  TimerQueue& q = Q();
  if (t == 0xFFFFFFFFu) g_dwErrorTick++;
  if (q.haveLast && t < q.dwTickLast) {
    q.uTickBase += 0x100000000ull;
    g_dwCarryTick++;
  }
  q.dwTickLast = t;
  u64 now = q.uTickBase + t;
  if (q.haveLast && now > q.lastExt) {
    u64 gap = now - q.lastExt;
    if (gap >= 100) {
      g_dwTimeout1000ms++;
      g_qwTimeout1000msLastTick = q.lastExt;
      g_qwTimeout1000msCurrTick = now;
    }
    if (gap > g_qwMaxTimeout) g_qwMaxTimeout = gap;
  }
  q.haveLast = true;
  q.lastExt = now;
  return now;
}

// REQUIRES: queue lock.
u64 ExtTickLocked() { return ExtTickAt(NexCoreTick()); }

// Rounds up: a remainder of the last 10 ms would otherwise let the timer fire early.
u32 MsToTicks(u32 ms) {
  if (ms == 0) return 0;
  return ms / 10 + (ms % 10 != 0 ? 1 : 0);
}

bool InList(const TNexTimerNode* n) { return n->next != nullptr && n->prev != nullptr; }

void ListAppend(TNexTimerNode* head, TNexTimerNode* n) {
  n->prev = head->prev;
  n->next = head;
  head->prev->next = n;
  head->prev = n;
}

void ZoneCheckPrint();

void ListDel(TNexTimerNode* n) {
  if (n->next == nullptr || n->prev == nullptr) {
    NexCorePrint(1, 0, "pointer is null in TimerQueue::ListDel, mem ruined\n");
    ZoneCheckPrint();
    return;
  }
  n->prev->next = n->next;
  n->next->prev = n->prev;
  n->next = n->prev = nullptr;
}

// Wakes the task for a pass. REQUIRES: queue lock.
void KickLocked() {
  TimerQueue& q = Q();
  q.kicked = true;
  q.wake.notify_one();
}

// REQUIRES: queue lock.
void Place(TNexTimerNode* n) {
  TimerQueue& q = Q();
  u64 d = (n->expiry == 0 ? 0 : (n->expiry - 1) / 10) + 1;
  s64 delta = static_cast<s64>(d - q.nBaseTick);
  int level;
  int slot;
  if (delta < 0) {
    level = 1;
    slot = static_cast<int>(q.nBaseTick % kTv1Size);
  } else if (delta < 256) {
    level = 1;
    slot = static_cast<int>(d % kTv1Size);
  } else if (delta < (1 << 14)) {
    level = 2;
    slot = static_cast<int>((d >> 8) % kTvnSize);
  } else if (delta < (1 << 20)) {
    level = 3;
    slot = static_cast<int>((d >> 14) % kTvnSize);
  } else if (delta < (1 << 26)) {
    level = 4;
    slot = static_cast<int>((d >> 20) % kTvnSize);
  } else {
    level = 5;
    slot = static_cast<int>((d >> 26) % kTvnSize);
  }
  if (level >= 2 && level == q.cascLevel && slot == q.cascSlot) slot = (slot + 1) % kTvnSize;
  TNexTimerNode* head = (level == 1) ? &q.tv1[slot] : &q.tvn[level - 2][slot];
  ListAppend(head, n);
  if (d < q.plannedStep) KickLocked();
}

void Cascade(int level, int slot) {
  TimerQueue& q = Q();
  TNexTimerNode* head = &q.tvn[level - 2][slot];
  TNexTimerNode pending;
  pending.next = pending.prev = &pending;
  // Move the slot's nodes aside, then place each again.
  if (head->next != head) {
    pending.next = head->next;
    pending.prev = head->prev;
    head->next->prev = &pending;
    head->prev->next = &pending;
    head->next = head->prev = head;
  }
  q.cascLevel = level;
  q.cascSlot = slot;
  while (pending.next != &pending) {
    TNexTimerNode* n = pending.next;
    ListDel(n);
    Place(n);
  }
  q.cascLevel = 0;
}

// Removes the instance's record that points at node (by id for plain and
// absolute timers, by node for data timers). REQUIRES: queue lock.
void RecordRemoveNode(TNexTimerNode* node) {
  CInstance* ins = node->owner;
  if (ins == nullptr) return;
  std::lock_guard<std::mutex> guard(ins->m_timerTableLock);
  TNexInstTimer** pp = &ins->m_ptTimerList;
  while (*pp != nullptr) {
    if ((*pp)->node == node) {
      TNexInstTimer* r = *pp;
      *pp = r->next;
      NexInstTimerStack().ReturnStack(r);
      return;
    }
    pp = &(*pp)->next;
  }
}

// Returns a node to the pool (data copy included). REQUIRES: queue lock.
void NodeFree(TNexTimerNode* n) {
  if (n->kind == 1 && n->data != nullptr) NexFreeMem(n->data);
  memset(n, 0, sizeof(*n));
  Q().active--;
  NexTimerStack().ReturnStack(n);
}

TNexTimerNode* NodeAlloc() {
  auto* n = static_cast<TNexTimerNode*>(NexTimerStack().GetStack());
  if (n != nullptr) {
    memset(n, 0, sizeof(*n));
    Q().active++;
  }
  return n;
}

// Posts one expiry; true when it was queued. REQUIRES: queue lock.
bool PostExpiry(TNexTimerNode* n) {
  CApp* app = NexAppLookup(n->appId);
  if (app != nullptr) {
    app->m_dwTimerProcessed++;
    NexAppRelease(app);
  }
  const void* content = &n->param;
  u16 len = 8;
  if (n->kind == 1) {
    content = n->data;
    len = n->dataLen;
  }
  return NexPostMsg(MAKEIID(n->appId, n->insId), n->timerId, content, len, 0, 0, 0, TRUE,
                    NEX_MSGTYPE_TIMEOUT) == 0;
}

// Runs the wheel's due steps, at most kMaxStepsPerRun; true when it has
// caught up with the clock.
bool WheelRun() {
  TimerQueue& q = Q();
  std::lock_guard<std::timed_mutex> guard(q.lock);
  u64 now = ExtTickLocked();
  if (now / 10 < q.nBaseTick) return true;
  for (u32 step = 0; step < kMaxStepsPerRun && now / 10 >= q.nBaseTick; step++) {
    int j = static_cast<int>(q.nBaseTick % kTv1Size);
    if (j == 0) {
      int s2 = static_cast<int>((q.nBaseTick >> 8) % kTvnSize);
      Cascade(2, s2);
      if (s2 == 0) {
        int s3 = static_cast<int>((q.nBaseTick >> 14) % kTvnSize);
        Cascade(3, s3);
        if (s3 == 0) {
          int s4 = static_cast<int>((q.nBaseTick >> 20) % kTvnSize);
          Cascade(4, s4);
          if (s4 == 0) Cascade(5, static_cast<int>((static_cast<u32>(q.nBaseTick) >> 26) % kTvnSize));
        }
      }
    }
    q.nBaseTick++;
    TNexTimerNode* head = &q.tv1[j];
    // Nodes re-placed into this slot during the pass wait for its next turn.
    TNexTimerNode batch;
    batch.next = batch.prev = &batch;
    if (head->next != head) {
      batch.next = head->next;
      batch.prev = head->prev;
      head->next->prev = &batch;
      head->prev->next = &batch;
      head->next = head->prev = head;
    }
    while (batch.next != &batch) {
      TNexTimerNode* n = batch.next;
      ListDel(n);
      if (PostExpiry(n)) {
        if (n->kind == 0) {
          RecordRemoveNode(n);
          NodeFree(n);
        }
        // A data node stays allocated until KillDataTimer.
      } else {
        n->retry++;
        if (n->retry <= kMaxRetry) {
          n->expiry += n->interval / 10 + 1;
          Place(n);
          q.reorder++;
        } else {
          RecordRemoveNode(n);
          NodeFree(n);
          q.dropped++;
        }
      }
    }
    now = ExtTickLocked();
  }
  return now / 10 < q.nBaseTick;
}

void AbsRun() {
  TimerQueue& q = Q();
  std::lock_guard<std::timed_mutex> guard(q.lock);
  s64 now = nex::WallSeconds();
  TNexTimerNode* n = q.absList.next;
  while (n != &q.absList) {
    if (n == nullptr || n->next == nullptr) {
      NexCorePrint(1, 0, "nex bug in abstimerrun\n");
      return;
    }
    if (n->absTime > now) break;
    TNexTimerNode* next = n->next;
    if (PostExpiry(n)) {
      ListDel(n);
      RecordRemoveNode(n);
      NodeFree(n);
    }
    n = next;
  }
}

void ZoneCheckPrint() {
  TimerQueue& q = Q();
  const u8* zones[2] = {q.zone1, q.zone2};
  for (int z = 0; z < 2; z++) {
    bool ruined = false;
    for (u32 i = 0; i < kZoneSize; i++) {
      if (zones[z][i] != 0) {
        ruined = true;
        NexShowPrint("nex timer zone%d pos[%d] value[%d]\n", z + 1, i, zones[z][i]);
        NexStdoutPrintf("nex timer zone%d pos[%d] value[%d]\n", z + 1, i, zones[z][i]);
      }
    }
    if (ruined) {
      NexShowPrint("timer zone%d ruined\n", z + 1);
      NexStdoutPrintf("timer zone%d ruined", z + 1);
    }
  }
  NexShowPrint("timer zone check finished\n");
}

void SleepUntilDue();

void TimerTask(void*) {
  TimerQueue& q = Q();
  uintptr_t self = NexCoreTaskSelf();
  NexTaskListAdd(self, self, "TimerTask");
  while (!NexIsShuttingDown() && !q.taskStop.load()) {
    const bool caughtUp = WheelRun();
    AbsRun();
    if (caughtUp) {
      g_timerPasses.fetch_add(1);
      SleepUntilDue();
    }
  }
  NexTaskListDel(self);
}

// Takes a node out of its list and frees it. REQUIRES: queue lock.
void KillNodeLocked(TNexTimerNode* n) {
  if (InList(n)) ListDel(n);
  NodeFree(n);
  Q().killed++;
}

// Finds a record by id (not data records). REQUIRES: the table lock.
TNexInstTimer* RecordFind(CInstance* ins, u32 timerId) {
  for (TNexInstTimer* r = ins->m_ptTimerList; r != nullptr; r = r->next)
    if (r->timerId == timerId) return r;
  return nullptr;
}

void RecordUnlink(CInstance* ins, TNexInstTimer* rec) {
  TNexInstTimer** pp = &ins->m_ptTimerList;
  while (*pp != nullptr) {
    if (*pp == rec) {
      *pp = rec->next;
      NexInstTimerStack().ReturnStack(rec);
      return;
    }
    pp = &(*pp)->next;
  }
}

void RecordAdd(CInstance* ins, u32 timerId, TNexTimerNode* node) {
  auto* r = static_cast<TNexInstTimer*>(NexInstTimerStack().GetStack());
  if (r == nullptr) return;  // the timer runs unrecorded
  r->timerId = timerId;
  r->node = node;
  r->next = ins->m_ptTimerList;
  ins->m_ptTimerList = r;
}

// Kills the node of the record for timerId, if any, and drops the record.
// REQUIRES: queue lock and the table lock.
void KillById(CInstance* ins, u32 timerId) {
  TNexInstTimer* r = RecordFind(ins, timerId);
  if (r == nullptr) return;
  TNexTimerNode* n = r->node;
  if (n != nullptr && n->owner == ins && n->timerId == timerId) KillNodeLocked(n);
  RecordUnlink(ins, r);
}

bool BadOwner(const CInstance* ins) {
  return ins->GetAppID() == 0 || ins->GetAppID() > NEX_MAX_APP || ins->GetInsId() == NEX_INS_ALIAS;
}

// Trace bits of the owner's app; false when the app is missing.
bool AppTrace(u16 appId, bool* scrn, bool* file) {
  CApp* app = NexAppLookup(appId);
  if (app == nullptr) return false;
  *scrn = (app->GetScrnTrcFlag() & 4) != 0;
  *file = (app->GetFileTrcFlag() & 4) != 0;
  NexAppRelease(app);
  return true;
}

// Traces an instance's timer operation ("set timer 5") when its app traces
// timers. False, with the pool's line, when the app is not in the pool.
bool TraceTimerOp(u16 appId, u16 insId, const char* op, u32 id, bool hex = false) {
  bool scrn = false;
  bool file = false;
  if (!AppTrace(appId, &scrn, &file)) {
    NexCorePrint(1, 0, "AppPool not save %d App\n", appId);
    return false;
  }
  if (scrn || file) {
    if (hex) {
      NexCoreTrace(scrn, file, "app %d, ins %d %s 0x%x\n", appId, insId, op, id);
    } else {
      NexCoreTrace(scrn, file, "app %d, ins %d %s %u\n", appId, insId, op, id);
    }
  }
  return true;
}

TNexTimerNode* NewNode(CInstance* ins, u32 timerId, u64 param) {
  TNexTimerNode* n = NodeAlloc();
  if (n == nullptr) return nullptr;
  n->owner = ins;
  n->appId = ins->GetAppID();
  n->insId = ins->GetInsId();
  n->timerId = static_cast<u16>(timerId);
  n->param = param;
  return n;
}

// Arms n to fire ms from now and queues it. REQUIRES: the queue lock.
void ArmRelative(TNexTimerNode* n, u32 ms) {
  // The expiry is the first tick that starts at or after now + ms, counted
  // from the clock itself rather than from the start of the current tick:
  // never early, and its step at most one step (less than 100 ms) later.
  const u64 ns = nex::CurrentClock().MonotonicNs();
  const u64 now = ExtTickAt(static_cast<u32>(ns / kNsPerTick));
  n->interval = MsToTicks(ms);
  n->expiry = now + (ns % kNsPerTick + static_cast<u64>(ms) * 1000000ull + kNsPerTick - 1) / kNsPerTick;
  Place(n);
}

// The first step from the wheel's base that has work: a slot of the first
// level with nodes, or the next turn of the first level while the higher
// ones hold nodes to cascade; kNoStep when no relative timer is armed.
// REQUIRES: queue lock.
u64 NextStepLocked() {
  TimerQueue& q = Q();
  bool higher = false;
  for (const auto& lv : q.tvn)
    for (const auto& s : lv) higher = higher || s.next != &s;
  for (u64 k = 0; k < static_cast<u64>(kTv1Size); k++) {
    const u64 step = q.nBaseTick + k;
    if (k > 0 && step % kTv1Size == 0 && higher) return step;
    const TNexTimerNode& head = q.tv1[step % kTv1Size];
    if (head.next != &head) return step;
  }
  return higher ? (q.nBaseTick / kTv1Size + 1) * kTv1Size : kNoStep;
}

// Sleeps until the next step with work is due by the clock, or for an
// absolute timer's second, or until something wakes it. A clock that moves
// only when told wakes it through its watcher instead of by real time.
void SleepUntilDue() {
  TimerQueue& q = Q();
  std::unique_lock<std::timed_mutex> lock(q.lock);
  if (q.kicked || q.taskStop.load() || NexIsShuttingDown()) {
    q.kicked = false;
    return;
  }
  const u64 step = NextStepLocked();
  nex::Clock& clock = nex::CurrentClock();
  const u64 ns = clock.MonotonicNs();
  const u64 now = ExtTickAt(static_cast<u32>(ns / kNsPerTick));
  u64 waitNs = kNoStep;
  if (step != kNoStep) {
    const u64 due = step * 10;
    waitNs = due > now ? (due - now) * kNsPerTick - ns % kNsPerTick : 0;
  }
  if (q.absList.next != &q.absList) {
    const s64 wall = clock.WallNs();
    const s64 dueNs = q.absList.next->absTime * 1000000000ll;
    const u64 absNs = dueNs > wall ? static_cast<u64>(dueNs - wall) : 0;
    waitNs = std::min(waitNs, std::min(absNs, kAbsLookNs));
  }
  if (waitNs == 0) return;
  q.plannedStep = step;  // kNoStep too: any timer armed wakes it
  auto woken = [&q] { return q.kicked || q.taskStop.load() || NexIsShuttingDown(); };
  if (waitNs == kNoStep || !clock.RunsByItself()) {
    q.wake.wait(lock, woken);
  } else {
    q.wake.wait_for(lock, std::chrono::nanoseconds(waitNs), woken);
  }
  q.plannedStep = 0;
  q.kicked = false;
}

}  // namespace

// ---- Instance operations ---------------------------------------------------------

u32 CInstance::SetTimer(u32 timerId, u32 ms, u32 param) {
  if (BadOwner(this)) return 1;
  TimerQueue& q = Q();
  std::lock_guard<std::timed_mutex> guard(q.lock);
  std::lock_guard<std::mutex> table(m_timerTableLock);
  KillById(this, timerId);
  if (!TraceTimerOp(m_wAppId, m_wInsId, "set timer", timerId)) return 1;
  TNexTimerNode* n = NewNode(this, timerId, param);
  if (n == nullptr) return 1;
  ArmRelative(n, ms);
  RecordAdd(this, timerId, n);
  return 0;
}

u32 CInstance::KillTimer(u32 timerId) {
  if (m_wAppId == 0 || m_wAppId > NEX_MAX_APP) return 1;
  TimerQueue& q = Q();
  std::lock_guard<std::timed_mutex> guard(q.lock);
  std::lock_guard<std::mutex> table(m_timerTableLock);
  TNexInstTimer* r = RecordFind(this, timerId);
  if (r == nullptr) return 1;
  if (!TraceTimerOp(m_wAppId, m_wInsId, "kill timer", timerId)) return 1;
  KillById(this, timerId);
  return 0;
}

u32 CInstance::SetAbsTimer(u32 timerId, u16 year, u8 month, u8 day, u8 hour, u8 minute, u8 second,
                           u32 param) {
  if (month > 12 || day > 31 || hour > 23 || minute > 59 || second > 59) return 1;
  tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;  // the date itself says whether daylight saving time applies
  time_t when = mktime(&t);
  if (when == static_cast<time_t>(-1)) return 1;
  if (static_cast<s64>(when) <= nex::WallSeconds()) return 1;
  if (BadOwner(this)) return 1;
  TimerQueue& q = Q();
  std::lock_guard<std::timed_mutex> guard(q.lock);
  std::lock_guard<std::mutex> table(m_timerTableLock);
  KillById(this, timerId);
  if (!TraceTimerOp(m_wAppId, m_wInsId, "set AbsTimer", timerId)) return 1;
  TNexTimerNode* n = NewNode(this, timerId, param);
  if (n == nullptr) return 1;
  n->absTime = static_cast<s64>(when);
  // Before the first later node: equal times keep their arming order.
  TNexTimerNode* pos = q.absList.next;
  while (pos != &q.absList && pos->absTime <= n->absTime) pos = pos->next;
  ListAppend(pos, n);
  if (q.absList.next == n && q.plannedStep != 0) KickLocked();
  RecordAdd(this, timerId, n);
  return 0;
}

u32 CInstance::DelAbsTimer(u32 timerId) {
  if (BadOwner(this)) return 1;
  if (!TraceTimerOp(m_wAppId, m_wInsId, "del AbsTimer", timerId)) return 1;
  TimerQueue& q = Q();
  std::lock_guard<std::timed_mutex> guard(q.lock);
  for (TNexTimerNode* n = q.absList.next; n != &q.absList; n = n->next) {
    if (n->owner == this && n->timerId == timerId) {
      RecordRemoveNode(n);
      KillNodeLocked(n);
      return 0;
    }
  }
  return 1;
}

u32 CInstance::SetDataTimer(void** handle, u32 timerId, u32 ms, const void* data, u16 length) {
  if (handle == nullptr) return 1;
  if (BadOwner(this)) return 1;
  if (data == nullptr && length != 0) return 1;
  if (!NexAppExists(m_wAppId)) {
    NexCoreLevelLog(1, "Nex: app %d not in app pool\n", m_wAppId);
    return 1;
  }
  // The app was checked above; only the trace line is wanted here.
  (void)TraceTimerOp(m_wAppId, m_wInsId, "set timer", timerId);
  auto* copy = static_cast<u8*>(NexAllocMem(length));
  if (copy == nullptr) return 1;
  if (length != 0) memcpy(copy, data, length);
  TimerQueue& q = Q();
  std::lock_guard<std::timed_mutex> guard(q.lock);
  std::lock_guard<std::mutex> table(m_timerTableLock);
  TNexTimerNode* n = NewNode(this, timerId, 0);
  if (n == nullptr) {
    NexFreeMem(copy);
    return 1;
  }
  n->kind = 1;
  n->data = copy;
  n->dataLen = length;
  ArmRelative(n, ms);
  RecordAdd(this, kDataRecord | timerId, n);
  *handle = n;
  return 0;
}

u32 CInstance::KillDataTimer(void* handle) {
  if (m_wAppId == 0 || m_wAppId > NEX_MAX_APP) return 1;
  if (!TraceTimerOp(m_wAppId, m_wInsId, "kill timer",
                    static_cast<unsigned>(reinterpret_cast<uintptr_t>(handle)), true))
    return 1;
  TimerQueue& q = Q();
  if (!NexCoreTryLockFor(q.lock, 1000)) {
    NexCorePrint(1, 0, "nex take killquetimer sema fail\n");
    NexStdoutPrintf("nex take killquetimer sema fail\n");
    return 1;
  }
  std::lock_guard<std::timed_mutex> guard(q.lock, std::adopt_lock);
  std::lock_guard<std::mutex> table(m_timerTableLock);
  // Only a handle this instance still holds is touched: a stale one is refused.
  for (TNexInstTimer* r = m_ptTimerList; r != nullptr; r = r->next) {
    if ((r->timerId & kDataRecord) != 0 && r->node == handle) {
      TNexTimerNode* n = r->node;
      RecordUnlink(this, r);
      KillNodeLocked(n);
      return 0;
    }
  }
  return 1;
}

// ---- Platform side -----------------------------------------------------------------

void NexTimerKillInstance(CInstance* ins) {
  TimerQueue& q = Q();
  std::lock_guard<std::timed_mutex> guard(q.lock);
  {
    std::lock_guard<std::mutex> table(ins->m_timerTableLock);
    while (ins->m_ptTimerList != nullptr) {
      TNexInstTimer* r = ins->m_ptTimerList;
      ins->m_ptTimerList = r->next;
      TNexTimerNode* n = r->node;
      if (n != nullptr && n->owner == ins) KillNodeLocked(n);
      NexInstTimerStack().ReturnStack(r);
    }
  }
  // Timers armed without a record (no record block was left).
  auto sweep = [ins](TNexTimerNode* head) {
    TNexTimerNode* n = head->next;
    while (n != head) {
      TNexTimerNode* next = n->next;
      if (n->owner == ins) KillNodeLocked(n);
      n = next;
    }
  };
  for (auto& s : q.tv1) sweep(&s);
  for (auto& lv : q.tvn)
    for (auto& s : lv) sweep(&s);
  sweep(&q.absList);
}

BOOL32 NexTimerSysInit() {
  TimerQueue& q = Q();
  {
    std::lock_guard<std::timed_mutex> guard(q.lock);
    q.nBaseTick = ExtTickLocked() / 10;
    memset(q.zone1, 0, sizeof(q.zone1));
    memset(q.zone2, 0, sizeof(q.zone2));
  }
  q.taskStop = false;
  // A clock moved by command (a test's) or replaced makes other steps due.
  static const uint64_t watch = nex::WatchClock([] { NexTimerKick(); });
  (void)watch;
  q.task = NexCoreTaskCreate(TimerTask, nullptr, "NexTimerTask", 40, 204800);
  return q.task != 0 ? TRUE : FALSE;
}

void NexTimerSysQuit() {
  TimerQueue& q = Q();
  q.taskStop = true;
  NexTimerKick();
}

void NexTimerKick() {
  std::lock_guard<std::timed_mutex> guard(Q().lock);
  KickLocked();
}

uintptr_t NexTimerTaskHandle() { return Q().task; }

void NexTimerFreeAll() {
  TimerQueue& q = Q();
  std::lock_guard<std::timed_mutex> guard(q.lock);
  auto drain = [](TNexTimerNode* head) {
    while (head->next != head) {
      TNexTimerNode* n = head->next;
      ListDel(n);
      RecordRemoveNode(n);
      NodeFree(n);
    }
  };
  for (auto& s : q.tv1) drain(&s);
  for (auto& lv : q.tvn)
    for (auto& s : lv) drain(&s);
  drain(&q.absList);
  q.task = 0;
}

void NexTimerStatsGet(TNexTimerStats* out) {
  if (out == nullptr) return;
  TimerQueue& q = Q();
  std::lock_guard<std::timed_mutex> guard(q.lock);
  out->dwActive = q.active;
  out->dwReorder = q.reorder;
  out->dwDropped = q.dropped;
  out->dwKilled = q.killed;
  out->dwFree = NexTimerStack().FreeNum();
}

u64 NexTimerCurrentTick() {
  std::lock_guard<std::timed_mutex> guard(Q().lock);
  return ExtTickLocked();
}

u32 NexTimerPassesRun() { return g_timerPasses.load(); }

u64 NexTimerWakeTick() {
  TimerQueue& q = Q();
  std::lock_guard<std::timed_mutex> guard(q.lock);
  if (q.plannedStep == 0 || q.plannedStep == kNoStep) return q.plannedStep;
  return q.plannedStep * 10;
}

void NexTimerZoneCheck() { ZoneCheckPrint(); }

u32 NexTimerCountApp(u16 appId) {
  TimerQueue& q = Q();
  std::lock_guard<std::timed_mutex> guard(q.lock);
  u32 count = 0;
  auto walk = [&](TNexTimerNode* head) {
    for (TNexTimerNode* n = head->next; n != head; n = n->next)
      if (n->appId == appId) count++;
  };
  for (auto& s : q.tv1) walk(&s);
  for (auto& lv : q.tvn)
    for (auto& s : lv) walk(&s);
  walk(&q.absList);
  return count;
}

void NexTimerShow() {
  TNexTimerStats s{};
  NexTimerStatsGet(&s);
  NexShowPrint("total active timer %d \n", s.dwActive);
  NexShowPrint("total free timer %d \n", s.dwFree);
  NexShowPrint("total killed timer %d \n", s.dwKilled);
  NexShowPrint("total %d times reorder timer dueto post <timeout> failed \n", s.dwReorder);
  NexShowPrint("total %d timer dropped dueto exceed TTL\n", s.dwDropped);
}

void NexTimerShowAll() {
  NexTimerShow();
  TimerQueue& q = Q();
  auto hi = [](u64 v) { return static_cast<u32>(v >> 32); };
  auto lo = [](u64 v) { return static_cast<u32>(v); };
  {
    if (!NexCoreTryLockFor(q.lock, 1000)) return;
    std::lock_guard<std::timed_mutex> guard(q.lock, std::adopt_lock);
    NexShowPrint("timer semaphor(0x%x 0x%x)\n", 0u, 1u);
    NexShowPrint("m_uTickBase(0x%x 0x%x)\n", hi(q.uTickBase), lo(q.uTickBase));
    NexShowPrint("m_dwTickLast(0x%x)\n", q.dwTickLast);
    u64 cur = ExtTickLocked();
    NexShowPrint("currentTick(0x%x 0x%x)\n", hi(cur), lo(cur));
    NexShowPrint("currentTickTemp(0x%x 0x%x)\n", hi(cur / 10), lo(cur / 10));
    NexShowPrint("m_nBaseTick(0x%x 0x%x)\n", hi(q.nBaseTick), lo(q.nBaseTick));
    NexShowPrint("g_qwMaxTimeout(0x%x 0x%x)\n", hi(g_qwMaxTimeout), lo(g_qwMaxTimeout));
    NexShowPrint("g_dwErrorTick(0x%x)\n", g_dwErrorTick);
    NexShowPrint("g_dwCarryTick(0x%x)\n", g_dwCarryTick);
    NexShowPrint("g_dwTimeout1000ms(0x%x)\n", g_dwTimeout1000ms);
    NexShowPrint("g_qwTimeout1000msLastTick(0x%x 0x%x)\n", hi(g_qwTimeout1000msLastTick),
                 lo(g_qwTimeout1000msLastTick));
    NexShowPrint("g_qwTimeout1000msCurrTick(0x%x 0x%x)\n", hi(g_qwTimeout1000msCurrTick),
                 lo(g_qwTimeout1000msCurrTick));
  }
  NexTimebaseShow();
  std::lock_guard<std::timed_mutex> guard(q.lock);
  auto dump = [&](TNexTimerNode* head) {
    for (TNexTimerNode* n = head->next; n != head; n = n->next)
      NexShowPrint("Timer target appId=%d, instId=%d, timerid=%d, 0x%x 0x%x ticks\n", n->appId, n->insId,
                   n->timerId, hi(n->expiry), lo(n->expiry));
  };
  NexShowPrint("TV1:\n");
  for (auto& s : q.tv1) dump(&s);
  for (int lv = 0; lv < 4; lv++) {
    NexShowPrint("TV%d:\n", lv + 2);
    for (auto& s : q.tvn[lv]) dump(&s);
  }
}
