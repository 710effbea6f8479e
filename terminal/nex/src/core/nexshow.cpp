#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/nexcore.h"
#include "nex/nexapp.h"
#include "nex/nexmem.h"
#include "nex/nexnode.h"
#include "nex/nexshow.h"
#include "nex/nexvos.h"

namespace {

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
char** EventTable() {
  static char** table = new char*[kEventNum]();
  return table;
}

}  // namespace

void NexEventDescSet(const char* name, u16 event) {
  if (name == nullptr || event == 0xFFFF) return;
  char* copy = NexStrDup(name);
  if (copy == nullptr) return;
  std::lock_guard<std::mutex> guard(g_eventLock);
  char*& slot = EventTable()[event];
  NexFreeMem(slot);
  slot = copy;
}

const char* NexEventDescGet(u16 event) {
  if (event == 0xFFFF) return nullptr;
  std::lock_guard<std::mutex> guard(g_eventLock);
  return EventTable()[event];
}

const char* NexEventDescCopy(u16 event, char* buf, u32 size) {
  if (buf == nullptr || size == 0) return buf;
  buf[0] = '\0';
  if (event == 0xFFFF) return buf;
  std::lock_guard<std::mutex> guard(g_eventLock);
  const char* name = EventTable()[event];
  if (name != nullptr) snprintf(buf, size, "%s", name);
  return buf;
}

void NexEventDescInitTable() {
  for (const TPlatformEvent& e : kPlatformEvents) NexEventDescSet(e.name, e.event);
}

void NexEventDescFreeAll() {
  std::lock_guard<std::mutex> guard(g_eventLock);
  char** table = EventTable();
  for (u32 i = 0; i < kEventNum; i++) {
    NexFreeMem(table[i]);
    table[i] = nullptr;
  }
}

void NexEventDescShow(u32 event) {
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
               NexGloFailDispNodeGet(), NexGloFailPostNodeGet(), NexGloFailPostAppGet());
  u32 listed = 0;
  u64 total = 0;
  for (u32 id = 1; id <= NEX_MAX_APP; id++) {
    CApp* app = NexAppLookup(static_cast<u16>(id));
    if (app == nullptr) continue;
    if (app->GetAppName() != nullptr)
      NexShowPrint("app %d : \"%s\"", id, app->GetAppName());
    else
      NexShowPrint("app %d :", id);
    NexShowPrint("\n\tmaxWaiting = %d(%d)\n", app->m_dwQueueLen, app->m_dwQueueLen);
    int bytes = 0;
    int res = NexCoreMailboxPending(app->m_nQueRcvHandle, &bytes);
    NexShowPrint("\n\tQueueInfo:%d(result:%d)\n", bytes, res);
    NexShowPrint("\tmsgInCome = %d\n", app->m_dwMsgIncome);
    NexShowPrint("\tmsgProcessed = %d\n", app->m_dwMsgProcessed);
    NexShowPrint("\tmsgWaitingTop = %d\n", app->m_dwMaxMsgWaiting);
    NexShowPrint("\tmsgdropped = %d\n", app->m_dwMsgDropped);
    NexShowPrint("\tscrnLogLevel = 0x%x\n", app->GetScrnLogLevel());
    NexShowPrint("\tscrnTraceFlag = 0x%x\n\n", app->GetScrnTrcFlag());
    NexShowPrint("\ttimerProcessed = 0x%x\n\n", app->m_dwTimerProcessed);
    total += app->m_dwQueueLen + 100;
    NexAppRelease(app);
    if (++listed % 33 == 0) NexCoreDelay(256);
  }
  total += NexCoreMaxDispatchGet() + 1024;
  NexShowPrint("\twhole msgQueneCount = %d*8,\n", static_cast<int>(total));
}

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
    if (ins == nullptr || ins->CurState() == 0) continue;
    if (ins->GetAliasLen() != 0) {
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
