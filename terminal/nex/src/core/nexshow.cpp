/*
 * Prints diagnostic listings of events, apps, instances, memory pools, threads, semaphores, CPU
 * counters and build features, and owns the table that maps event numbers to names. The name table
 * is filled through NexEventDescSet and read or emptied under g_eventLock, so writers and readers
 * exclude each other. Listings that touch an app take it with NexAppLookup and must hand it back
 * with NexAppRelease on the path where the lookup succeeded. Long listings pause now and then
 * between rows. Output goes through NexShowPrint, NexPrintf or NexStdoutPrintf, depending on the
 * listing.
 */
#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/nexcore.h"
#include "nex/nexapp.h"
#include "nex/nexmem.h"
#include "nex/nexinit.h"
#include "nex/nexlog.h"
#include "nex/nexshow.h"
#include "nex/nexvos.h"
#include "nexvos/nexmempool.h"
#include "nexvos/nexvos_internal.h"

namespace {

// Valid indices are 0 to 65534. Event 0xFFFF has no slot, so each function that takes an event
// number must reject it before indexing the table.
constexpr u32 kEventNum = 65535;

struct TPlatformEvent {
  const char* name;
  u16 event;
};

constexpr TPlatformEvent kPlatformEvents[] = {
    {"NEX_CONFIRM", NEX_CONFIRM},         {"NEX_POWERON", NEX_POWERON},
    {"NEX_SWITCHMASTER", NEX_SWITCHMASTER}, {"NEX_SWITCHSLAVE", NEX_SWITCHSLAVE},
    {"NEX_OVERFLOW", NEX_OVERFLOW},       {"NEX_EXCEPTION_IND", NEX_EXCEPTION_IND},
    {"NEX_INSNOTEXIST", NEX_INSNOTEXIST}, {"NEX_DISCONNECT", NEX_DISCONNECT},
    {"NEX_BROADCASTACK", NEX_BROADCASTACK}, {"NEX_NODECLOSE", NEX_NODECLOSE},
    {"NEX_NETBRAECHO", NEX_NETBRAECHO},   {"NEX_NETBRAECHOACK", NEX_NETBRAECHOACK},
    {"NEX_QUIT", NEX_QUIT},               {"NEX_NETSTATEST", NEX_NETSTATEST},
    {"NEX_NETSTATESTACK", NEX_NETSTATESTACK}, {"NEX_APPCONN_ACK", NEX_APPCONN_ACK},
};

std::mutex g_eventLock;
// Allocated on first use. The trailing () sets each slot to null, which is how an unnamed event is
// recognised. Callers hold g_eventLock while they use the slots.
char** EventTable() {
  static char** table = new char*[kEventNum]();
  return table;
}

}  // namespace

// Stores a private copy, so the caller may reuse its text afterwards. The copy is made before the
// old name is freed: if the allocation fails, the event keeps the name it had.
void NexEventDescSet(const char* name, u16 event) {
  if (name == nullptr || event == 0xFFFF) return;
  char* copy = NexStrDup(name);
  if (copy == nullptr) return;
  std::lock_guard<std::mutex> guard(g_eventLock);
  char*& slot = EventTable()[event];
  NexFreeMem(slot);
  slot = copy;
}

// Returns the table's own text, not a copy. The pointer is good only until the event is renamed or
// NexEventDescFreeAll runs; use NexEventDescCopy to keep the name longer. Null means unnamed or
// event 0xFFFF.
const char* NexEventDescGet(u16 event) {
  if (event == 0xFFFF) return nullptr;
  std::lock_guard<std::mutex> guard(g_eventLock);
  return EventTable()[event];
}

// Copies the name while the lock is held, so a rename cannot free it midway. The buffer is emptied
// first, so an unnamed event or 0xFFFF gives "". Long names are cut to fit: with size 4,
// "NEX_QUIT" becomes "NEX".
const char* NexEventDescCopy(u16 event, char* buf, u32 size) {
  if (buf == nullptr || size == 0) return buf;
  buf[0] = '\0';
  if (event == 0xFFFF) return buf;
  std::lock_guard<std::mutex> guard(g_eventLock);
  const char* name = EventTable()[event];
  if (name != nullptr) snprintf(buf, size, "%s", name);
  return buf;
}

// Goes through NexEventDescSet so that each slot holds a heap copy. A string literal stored
// directly would break the later NexFreeMem on that slot.
void NexEventDescInitTable() {
  for (const TPlatformEvent& e : kPlatformEvents) NexEventDescSet(e.name, e.event);
}

void NexEventDescFreeAll() {
  std::lock_guard<std::mutex> guard(g_eventLock);
  char** table = EventTable();
  for (u32 i = 0; i < kEventNum; i++) {
    NexFreeMem(table[i]);
    // Clearing the slot keeps the table usable after this call: a later NexEventDescSet would
    // otherwise free the same name twice.
    table[i] = nullptr;
  }
}

void NexEventDescShow(u32 event) {
  // Checked on the full 32-bit value before the cast below: 65536 would otherwise be cut to 0 and
  // show the name of event 0.
  if (event >= 0xFFFF) {
    NexShowPrint("Event %4d not exist\n", event);
    return;
  }
  char name[256];
  NexEventDescCopy(static_cast<u16>(event), name, sizeof(name));
  // An unnamed event prints an empty name rather than a null text.
  NexShowPrint("Event %4d: %s\n", event, name);
}

void NexAppShow() {
  NexShowPrint("Dispatch Mailbox length is :%d\n", 0);
  NexShowPrint("dwGloFailDispNode: %d ,dwGloFailPostNode: %d,dwGloFailPostApp: %d\n",
               NexCoreNodeFailDisp(), NexGloFailPostNodeGet(), NexGloFailPostAppGet());
  u32 listed = 0;
  u64 total = 0;
  for (u32 id = 1; id <= NEX_MAX_APP; id++) {
    CApp* app = NexAppLookup(static_cast<u16>(id));
    // Ids need not be contiguous. A missing app is skipped and does not count towards the pause or
    // the total.
    if (app == nullptr) continue;
    if (app->GetAppName() != nullptr)
      NexShowPrint("app %d : \"%s\"", id, app->GetAppName());
    else
      NexShowPrint("app %d :", id);
    NexShowPrint("\n\tmaxWaiting = %d(%d)\n", app->m_dwQueueLen, app->m_dwQueueLen);
    int bytes = 0;
    int res = NexCoreMailboxPending(app->m_nQueRcvHandle, &bytes);
    NexShowPrint("\n\tQueueInfo:%d(result:%d)\n", bytes, res);
    NexShowPrint("\tmsgInCome = %d\n", app->m_dwMsgIncome.load());
    NexShowPrint("\tmsgProcessed = %d\n", app->m_dwMsgProcessed.load());
    NexShowPrint("\tmsgWaitingTop = %d\n", app->m_dwMaxMsgWaiting.load());
    NexShowPrint("\tmsgdropped = %d\n", app->m_dwMsgDropped.load());
    NexShowPrint("\tscrnLogLevel = 0x%x\n", app->GetScrnLogLevel());
    NexShowPrint("\tscrnTraceFlag = 0x%x\n\n", app->GetScrnTrcFlag());
    NexShowPrint("\ttimerProcessed = 0x%x\n\n", app->m_dwTimerProcessed.load());
    // Each listed app adds its queue length plus 100, and the dispatch maximum plus 1024 is added
    // once after the loop. Two apps with lengths 80 and 200 give 180 + 300 = 480; with a dispatch
    // maximum of 512 the printed total is 480 + 1536 = 2016.
    total += app->m_dwQueueLen + 100;
    NexAppRelease(app);
    // Pauses after every 33rd app found. The app has been released by then, so no reference is
    // held during the delay.
    if (++listed % 33 == 0) NexCoreDelay(256);
  }
  total += NexCoreMaxDispatchGet() + 1024;
  NexShowPrint("\twhole msgQueneCount = %d*8,\n", static_cast<int>(total));
}

// An id out of range returns silently, while a valid id without an app prints a line.
// NexInstShowAll therefore prints that line for each unused id.
void NexInstShow(u16 appId) {
  if (appId == 0 || appId > NEX_MAX_APP) return;
  CApp* app = NexAppLookup(appId);
  if (app == nullptr) {
    NexShowPrint("this application is not exist!\n");
    return;
  }
  NexShowPrint("application: %s\n", app->GetAppName() ? app->GetAppName() : "");
  u32 n = app->GetInstanceNumber();
  NexShowPrint("Instance num in this application is : %d\n", n);
  u32 lines = 0;
  for (u32 i = 1; i <= n; i++) {
    CInstance* ins = app->GetInstance(static_cast<u16>(i));
    // Instances in state 0 are left out, so fewer rows than the number printed above can appear.
    if (ins == nullptr || ins->CurState() == 0) continue;
    if (ins->GetAliasLen() != 0) {
      // The alias is copied by length, so the extra byte holds the terminator added below. This
      // relies on GetAliasLen staying within NEX_MAX_ALIAS_LEN.
      char alias[NEX_MAX_ALIAS_LEN + 1];
      memcpy(alias, ins->m_abyAlias, ins->GetAliasLen());
      alias[ins->GetAliasLen()] = '\0';
      NexShowPrint("App is: %d, instance: %d, alias: %s, instance state: %d\n", appId, i, alias,
                   ins->CurState());
    } else {
      NexShowPrint("App is: %d, instance: %d, instance state: %d\n", appId, i, ins->CurState());
    }
    if (++lines % 257 == 0) NexCoreDelay(256);
  }
  NexAppRelease(app);
}

void NexInstShowAll() {
  NexShowPrint("\n");
  for (u32 id = 1; id <= NEX_MAX_APP; id++) NexInstShow(static_cast<u16>(id));
  NexShowPrint("\n");
}

// insId selects what is dumped: NEX_INS_DAEMON the daemon instance, 0 all numbered instances,
// 0xFFFF only those whose state is not 0, and other values that single instance. With three
// instances in states 0, 3 and 0, insId 0 dumps 1, 2 and 3, while 0xFFFF dumps only 2. An instance
// that is not found is passed over without a message.
void NexInstDump(u16 appId, u16 insId, u32 param) {
  if (appId == 0 || appId > NEX_MAX_APP) return;
  CApp* app = NexAppLookup(appId);
  if (app == nullptr) {
    NexShowPrint("this application is not exist!\n");
    return;
  }
  u32 n = app->GetInstanceNumber();
  if (insId == NEX_INS_DAEMON) {
    CInstance* d = app->GetInstance(NEX_INS_DAEMON);
    if (d != nullptr) d->DaemonInstanceDump(param);
  } else if (insId == 0 || insId == 0xFFFF) {
    for (u32 i = 1; i <= n; i++) {
      CInstance* ins = app->GetInstance(static_cast<u16>(i));
      if (ins == nullptr) continue;
      if (insId == 0xFFFF && ins->CurState() == 0) continue;
      ins->InstanceDump(param);
    }
  } else {
    CInstance* ins = app->GetInstance(insId);
    if (ins != nullptr) ins->InstanceDump(param);
  }
  NexAppRelease(app);
}

// ---- Listings of the OS layer ---------------------------------------------------

void NexMemShow() {
  NexShowPrint("Nex System Stack Info\n");
  NexShowPrint("  TimerStackNum Free %d, Total %d\n", NexTimerStack().FreeNum(),
               NexTimerStack().TotalNum());
  NexShowPrint("  InstTimeStackNum Free %d, Total %d\n", NexInstTimerStack().FreeNum(),
               NexInstTimerStack().TotalNum());
  NexShowPrint("Nex: call <NexAllocMem> times %d <NexFreeMem> times %d\n", NexMemAllocCalls(),
               NexMemFreeCalls());
  for (int i = 0; i < NEX_MEM_CLASS_NUM; i++) {
    const char* label = NexMemClassLabel(i);
    // A class without a label gets no row.
    if (label == nullptr) continue;
    NexShowPrint("  %s Free %d, Total %d\n", label, NexMemClass(i).FreeNum(), NexMemClass(i).TotalNum());
  }
}

void NexTaskShow() {
  // Sized for the whole table, and filled before any row is printed. The rows are a snapshot, so a
  // thread in it may have ended by the time it is reached.
  std::vector<TNexThreadRow> rows(NEX_THREAD_TABLE_SIZE);
  const u32 count = NexThreadTableCopy(rows.data(), NEX_THREAD_TABLE_SIZE);
  uintptr_t self = NexCoreTaskSelf();
  for (u32 i = 0; i < count; i++) {
    const TNexThreadRow& r = rows[i];
    int policy = 0;
    int prio = 0;
    // Only threads known to be alive are asked: a handle of an ended thread is not valid.
    if (r.handle == self || NexTaskIsListed(r.handle)) {
      u8 p = 0;
      // The scale is turned round for display: a stored 100 prints as 155. If the thread is not
      // asked or the query fails, priority stays 0 and the policy prints as "Other".
      if (NexTaskGetPriority(r.handle, &p, &policy)) prio = 255 - p;
    }
    const char* pol = policy == 1 ? "Fifo" : policy == 2 ? "RealTime" : "Other";
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, r.dwPid);
    NexShowPrint(
        "TaskId : %lu  | PID : %d | cpu : %u | sysTid : %d | Sch Policy %s | Priority %d | Nice %d | "
        "TaskName : %s\n",
        static_cast<unsigned long>(r.handle), r.dwPid, r.dwCpu, r.dwSysTid, pol, prio, nice, r.achName);
  }
}

void NexSemShow() {
  TNexSemStats st{};
  NexSemStatsGet(&st);
  // The 64-bit cycle counts are printed as two 32-bit halves, high half first: 0x100000002 appears
  // as (0x1 0x2).
  unsigned th = static_cast<unsigned>(st.qwTotalCycle >> 32), tl = static_cast<unsigned>(st.qwTotalCycle);
  unsigned mh = static_cast<unsigned>(st.qwMaxCycle >> 32), ml = static_cast<unsigned>(st.qwMaxCycle);
  int count = static_cast<int>(st.dwCount);
  int maxCount = static_cast<int>(st.dwMaxCount);
  // Both branches print the same four values and differ only in the output channel, so a change to
  // one belongs in the other as well.
  if (IsNexInitd()) {
    NexPrintf(1, 0, "g_qwSemTakeTotalCycle(0x%x 0x%x) ", th, tl);
    NexPrintf(1, 0, "g_qwSemTakeMaxCycle(0x%x 0x%x)\n", mh, ml);
    NexPrintf(1, 0, "g_dwNexSemTotalCount(%d) ", count);
    NexPrintf(1, 0, "g_dwMaxSemCount(%d)\n", maxCount);
  } else {
    NexStdoutPrintf("g_qwSemTakeTotalCycle(0x%x 0x%x) ", th, tl);
    NexStdoutPrintf("g_qwSemTakeMaxCycle(0x%x 0x%x)\n", mh, ml);
    NexStdoutPrintf("g_dwNexSemTotalCount(%d) ", count);
    NexStdoutPrintf("g_dwMaxSemCount(%d)\n", maxCount);
  }
}

void NexCpuShow() {
  u8 idle = 0;
  // The idle line is left out when the query fails; the counters below are printed either way.
  if (NexGetCpuInfo(&idle)) NexPrintf(1, 0, "Last Idle Cpu percent : %d\n", idle);
  TNexCpuCounters c{};
  NexCpuCountersGet(&c);
  NexPrintf(1, 0, "g_dwNexGetCpuNum : %d\n", static_cast<int>(c.dwCalls));
  NexPrintf(1, 0, "g_dwNexGetCpuSuccessNum : %d\n", static_cast<int>(c.dwSuccess));
  NexPrintf(1, 0, "g_dwNexGetCpuFailedNum : %d\n", static_cast<int>(c.dwFailed));
  NexPrintf(1, 0, "g_dwNexGetCpuReturnLittleInterval : %d\n", static_cast<int>(c.dwShortInterval));
  NexPrintf(1, 0, "g_dwMinIdleCpu : %d\n", static_cast<int>(c.dwMinIdle));
  NexPrintf(1, 0, "g_dwMaxIdleCpu : %d\n", static_cast<int>(c.dwMaxIdle));
}

void NexTimebaseShow() {
  TNexTimebase b{};
  NexTimebaseGet(&b);
  // Copied to unsigned long long so that the arguments match %llu whatever type u64 stands for.
  const unsigned long long abs = b.qwAbsNs, tick = b.qwTick, raw = b.qwRawNs;
  NexPrintf(1, 0, "\ttimebase(numer:%u, denom:%u\n", b.dwNumer, b.dwDenom);
  NexPrintf(1, 0, "\tmach_absolute_time:%llu => %llu\n", abs, tick);
  NexPrintf(1, 0, "\tCLOCL_UPTIME_RAW:%llu\n", raw);
  NexStdoutPrintf("\ttimebase(numer:%u, denom:%u\n", b.dwNumer, b.dwDenom);
  NexStdoutPrintf("\tmach_absolute_time:%llu => %llu\n", abs, tick);
  NexStdoutPrintf("\tCLOCL_UPTIME_RAW:%llu\n", raw);
}

s32 nexfeatureshow() {
  NexPrintf(1, 0, "[nexfeatureshow]*unix version\n");
  NexPrintf(1, 0, "[nexfeatureshow]linux version\n");
#if defined(__clang__)
  // Clang defines __GNUC__ as well, so __clang__ has to be the macro tested; testing __GNUC__
  // would take the wrong branch.
  NexPrintf(1, 0, "[nexfeatureshow]compiler vendor build:%d\n", 0);
  NexPrintf(1, 0, "[nexfeatureshow]compiler is gcc:%d\n", 0);
  NexPrintf(1, 0, "[nexfeatureshow]compiler major:%d\n", __clang_major__);
  NexPrintf(1, 0, "[nexfeatureshow]compiler minor:%d\n", __clang_minor__);
  NexPrintf(1, 0, "[nexfeatureshow]compiler patch:%d\n", __clang_patchlevel__);
#else
  NexPrintf(1, 0, "[nexfeatureshow]compiler vendor build:%d\n", 0);
  NexPrintf(1, 0, "[nexfeatureshow]compiler is gcc:%d\n", 1);
  NexPrintf(1, 0, "[nexfeatureshow]compiler major:%d\n", __GNUC__);
  NexPrintf(1, 0, "[nexfeatureshow]compiler minor:%d\n", __GNUC_MINOR__);
  NexPrintf(1, 0, "[nexfeatureshow]compiler patch:%d\n", __GNUC_PATCHLEVEL__);
#endif
  NexPrintf(1, 0, "[nexfeatureshow]compiler version:%s\n", __VERSION__);
  NexPrintf(1, 0, "[nexfeatureshow]64bit version\n");
  NexPrintf(1, 0, "[nexfeatureshow]non-legacy version\n");
  NexPrintf(1, 0, "[nexfeatureshow]use poll\n");
  NexPrintf(1, 0, "[nexfeatureshow]    workaround\n");
  NexPrintf(1, 0, "[nexfeatureshow]support adjust pipe size\n");
  NexPrintf(1, 0, "[nexfeatureshow]support sendmsg api\n");
  // These limits are literals, not read from constants such as NEX_MAX_APP, so a changed limit
  // does not show here by itself. The casts match %hu, and 65000 still fits in 16 bits.
  NexPrintf(1, 0, "[nexfeatureshow]max app:%hu, max inst:%hu, max timer:%hu\n",
            static_cast<unsigned short>(4096), static_cast<unsigned short>(65000),
            static_cast<unsigned short>(5000));
  NexPrintf(1, 0, "[nexfeatureshow]max node:%hu\n", static_cast<unsigned short>(NexCoreNodeMax()));
  NexPrintf(1, 0, "[nexfeatureshow]multi listen version(max:%u)\n", 16u);
  NexPrintf(1, 0, "[nexfeatureshow]support ipv6\n");
  NexPrintf(1, 0, "[nexfeatureshow]has IPV6_V6ONLY\n");
  NexPrintf(1, 0, "[nexfeatureshow]no SO_EXCLUSIVEADDRUSE\n");
  NexPrintf(1, 0, "[nexfeatureshow]system support getifaddrs\n");
  return 0;
}

s32 nexnicdump() {
  NexTextBuf* buf = new NexTextBuf();
  buf->Init();
  delete buf;
  NexPrintf(1, 0, "[nexnicdump]get net adapter info fail\n");
  return 1;
}
