// Console command tables, the command line parser and the help.
//
// The inner table is filled by the platform start and read without a lock:
// an entry is complete before the count that covers it is published. The
// user table is guarded by its semaphore, which exists from the first use.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "nex/nexlog.h"
#include "nex/nextelnet.h"
#include "nex/nexvos.h"
#include "nexlog/nexlog_internal.h"
#include "nexlog/nextelnet_internal.h"

namespace {

struct TCmdEntry {
  char achName[NEX_CMD_NAME_MAX + 1];
  void* pfFunc;
  char achUsage[NEX_CMD_USAGE_MAX + 1];
  char achTypes[NEX_CMD_ARG_MAX + 1];
};

struct TCmdTable {
  TCmdEntry atEntry[NEX_CMD_TABLE_SIZE];
  std::atomic<u32> dwCount{0};
};

TCmdTable& InnerTable() {
  static TCmdTable* table = new TCmdTable();
  return *table;
}
TCmdTable& UserTable() {
  static TCmdTable* table = new TCmdTable();
  return *table;
}
std::mutex g_innerWriteMu;

SEMHANDLE UserLock() {
  static SEMHANDLE sem = [] {
    SEMHANDLE s = nullptr;
    NexSemBCreate(&s);
    return s;
  }();
  return sem;
}

constexpr const char* kVersion = "NEX.1.8.0.20170925";

void FillEntry(TCmdEntry* e, const char* name, void* func, const char* usage, const char* types) {
  memset(e, 0, sizeof(*e));
  strncpy(e->achName, name, NEX_CMD_NAME_MAX);
  e->pfFunc = func;
  if (usage != nullptr) strncpy(e->achUsage, usage, NEX_CMD_USAGE_MAX);
  if (types != nullptr) strncpy(e->achTypes, types, NEX_CMD_ARG_MAX);
}

bool IsSeparator(char c) {
  return c == '\t' || c == '\n' || c == ' ' || c == '(' || c == ')' || c == ',';
}

void PrintEntries(const TCmdTable& table, u32 count) {
  for (u32 i = 0; i < count; i++) {
    NexLogWaitBelow(NEX_LOG_QUEUE_LEN / 2, 500);
    NexPrintf(1, 0, "Command: %s\nUsage:\n  %s\n", table.atEntry[i].achName,
              table.atEntry[i].achUsage);
  }
}

void PrintHelpHead() {
  NexPrintf(1, 0, "Nex_Linux Version: %s. ", kVersion);
  NexPrintf(1, 0, "Compile Time: %s  %s\n", __TIME__, __DATE__);
}

}  // namespace

BOOL32 NexUserCmdLockCreate() { return UserLock() != nullptr; }

void NexRegCommand(const char* szName, void* pfFunc, const char* szUsage, const char* szArgTypes) {
  if (szName == nullptr) return;
  TCmdTable& t = UserTable();
  CAutoLock lock(UserLock());
  u32 n = t.dwCount.load();
  if (n >= NEX_CMD_TABLE_SIZE) return;
  FillEntry(&t.atEntry[n], szName, pfFunc, szUsage, szArgTypes);
  t.dwCount.store(n + 1, std::memory_order_release);
}

void NexRegInnerCommand(const char* szName, void* pfFunc, const char* szUsage,
                        const char* szArgTypes) {
  if (szName == nullptr) return;
  TCmdTable& t = InnerTable();
  std::lock_guard<std::mutex> g(g_innerWriteMu);
  u32 n = t.dwCount.load();
  // The platform can be started again; its commands are entered once.
  for (u32 i = 0; i < n; i++) {
    if (strncmp(t.atEntry[i].achName, szName, NEX_CMD_NAME_MAX) == 0) return;
  }
  if (n >= NEX_CMD_TABLE_SIZE) return;
  FillEntry(&t.atEntry[n], szName, pfFunc, szUsage, szArgTypes);
  t.dwCount.store(n + 1, std::memory_order_release);
}

u32 NexInnerCmdCount() { return InnerTable().dwCount.load(); }
u32 NexUserCmdCount() {
  CAutoLock lock(UserLock());
  return UserTable().dwCount.load();
}

void NexInnerHelp() {
  PrintHelpHead();
  NexPrintf(1, 0, "Nex_Linux Inner Help Menu:\n\n");
  PrintEntries(InnerTable(), InnerTable().dwCount.load(std::memory_order_acquire));
}

void NexWholeHelp() {
  PrintHelpHead();
  nexver();
  NexPrintf(1, 0, "Nex_Linux Whole User Help Menu:\n\n");
  PrintEntries(InnerTable(), InnerTable().dwCount.load(std::memory_order_acquire));
  CAutoLock lock(UserLock());
  PrintEntries(UserTable(), UserTable().dwCount.load());
}

EmNexCmdParse NexCmdLineParse(const char* pchLine, u32 dwLen, TNexCmdLine* ptOut) {
  memset(ptOut, 0, sizeof(*ptOut));
  if (pchLine == nullptr) dwLen = 0;
  if (dwLen > NEX_TELNET_LINE_MAX - 1) dwLen = NEX_TELNET_LINE_MAX - 1;
  char* store = ptOut->achStore;
  u32 out = 0;
  u32 pos = 0;
  auto at = [&](u32 i) -> char { return i < dwLen ? pchLine[i] : '\0'; };

  // The name.
  ptOut->pchName = store;
  while (at(pos) != '\0' && !IsSeparator(at(pos)) && at(pos) != '"' && at(pos) != '\'') {
    store[out++] = at(pos++);
  }
  store[out++] = '\0';

  while (ptOut->dwArgNum < NEX_CMD_ARG_MAX) {
    while (IsSeparator(at(pos))) pos++;
    char c = at(pos);
    if (c == '\0') break;
    TNexCmdArg& arg = ptOut->atArg[ptOut->dwArgNum];
    if (c == '"') {
      u32 end = pos + 1;
      while (at(end) != '\0' && at(end) != '"') end++;
      if (at(end) != '"') return emNexParseInputError;
      arg.emKind = emNexArgQuoted;
      arg.pchText = store + out;
      for (u32 i = pos + 1; i < end; i++) store[out++] = at(i);
      store[out++] = '\0';
      pos = end + 1;
    } else if (c == '\'') {
      // The closing quote comes at most two places after the opening one.
      if (at(pos + 1) == '\'') {
        pos += 2;
        continue;
      }
      if (at(pos + 1) == '\0' || at(pos + 2) != '\'') return emNexParseInputError;
      arg.emKind = emNexArgChar;
      arg.nValue = static_cast<unsigned char>(at(pos + 1));
      pos += 3;
    } else {
      const char* word = store + out;
      while (at(pos) != '\0' && !IsSeparator(at(pos)) && at(pos) != '"' && at(pos) != '\'') {
        store[out++] = at(pos++);
      }
      store[out++] = '\0';
      long value = strtol(word, nullptr, 10);
      if (value != 0 || word[0] == '0') {
        arg.emKind = emNexArgNumber;
        arg.nValue = value;
      } else {
        arg.emKind = emNexArgWord;
      }
      arg.pchText = word;
    }
    ptOut->dwArgNum++;
  }
  return emNexParseOk;
}

BOOL32 NexCmdArgsBind(const TNexCmdLine& tLine, const char* pchTypes,
                      uintptr_t auValues[NEX_CMD_ARG_MAX], u32* pdwBad) {
  size_t typeLen = pchTypes != nullptr ? strnlen(pchTypes, NEX_CMD_ARG_MAX) : 0;
  for (u32 i = 0; i < NEX_CMD_ARG_MAX; i++) {
    auValues[i] = 0;
    const TNexCmdArg& arg = tLine.atArg[i];
    if (i >= tLine.dwArgNum || arg.emKind == emNexArgAbsent) continue;
    const bool wantText = i < typeLen && pchTypes[i] == NEX_ARG_TEXT;
    bool ok;
    if (wantText) {
      ok = arg.emKind == emNexArgQuoted || arg.emKind == emNexArgWord;
      auValues[i] = reinterpret_cast<uintptr_t>(arg.pchText);
    } else {
      ok = arg.emKind == emNexArgNumber || arg.emKind == emNexArgChar;
      auValues[i] = static_cast<uintptr_t>(arg.nValue);
    }
    if (!ok) {
      if (pdwBad != nullptr) *pdwBad = i + 1;
      for (u32 j = 0; j < NEX_CMD_ARG_MAX; j++) auValues[j] = 0;
      return FALSE;
    }
  }
  return TRUE;
}

EmNexCmdRun NexCmdRun(const char* pchLine, u32 dwLen) {
  TNexCmdLine* line = new TNexCmdLine();
  struct Free {
    TNexCmdLine* p;
    ~Free() { delete p; }
  } freeLine{line};
  if (NexCmdLineParse(pchLine, dwLen, line) != emNexParseOk) {
    NexPrintf(1, 0, "input error.\n");
    return emNexRunInputError;
  }
  const char* name = line->pchName;
  if (strcmp(name, "bye") == 0) return emNexRunBye;
  if (strcmp(name, "nexinhelp") == 0) {
    NexInnerHelp();
    return emNexRunDone;
  }
  if (strcmp(name, "nexhelp") == 0) {
    NexWholeHelp();
    return emNexRunDone;
  }
  void* func = nullptr;
  char types[NEX_CMD_ARG_MAX + 1] = {};
  bool found = false;
  {
    TCmdTable& t = InnerTable();
    u32 n = t.dwCount.load(std::memory_order_acquire);
    for (u32 i = 0; i < n && !found; i++) {
      if (strcmp(t.atEntry[i].achName, name) == 0) {
        found = true;
        func = t.atEntry[i].pfFunc;
        memcpy(types, t.atEntry[i].achTypes, sizeof(types));
      }
    }
  }
  if (!found) {
    TCmdTable& t = UserTable();
    CAutoLock lock(UserLock());
    u32 n = t.dwCount.load();
    for (u32 i = 0; i < n && !found; i++) {
      if (strcmp(t.atEntry[i].achName, name) == 0) {
        found = true;
        func = t.atEntry[i].pfFunc;
        memcpy(types, t.atEntry[i].achTypes, sizeof(types));
      }
    }
  }
  if (!found || func == nullptr) {
    NexPrintf(1, 0, "function '%s' doesn't exist!\n", name);
    return emNexRunUnknown;
  }
  uintptr_t v[NEX_CMD_ARG_MAX];
  u32 bad = 0;
  if (!NexCmdArgsBind(*line, types, v, &bad)) {
    const bool wantText = bad - 1 < strlen(types) && types[bad - 1] == NEX_ARG_TEXT;
    NexPrintf(1, 0, "argument %u of '%s' must be %s.\n", bad, name,
              wantText ? "a text" : "a number");
    return emNexRunBadArgs;
  }
  TNexCmdFunc fn = reinterpret_cast<TNexCmdFunc>(func);
  s32 result = fn(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
  NexPrintf(1, 0, "Return value: %d\n", result);
  return emNexRunDone;
}
