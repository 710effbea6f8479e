// Root directories and the directory lookup, until the configuration layer
// installs its table.
#include <cstring>
#include <mutex>

#include "mtutils/mtsysdir.h"
#include "nex/nexvos.h"

namespace {

struct TDirState {
  std::mutex mu;
  char achConfRoot[MTUTILS_ROOT_DIR_MAX + 1] = {};
  char achLogRoot[MTUTILS_ROOT_DIR_MAX + 1] = {};
  TMtDirTable tTable = {nullptr, nullptr};
};

TDirState& State() {
  static TDirState* s = new TDirState();
  return *s;
}

void KeepRoot(char* pchRoot, const char* pchPath) {
  memset(pchRoot, 0, MTUTILS_ROOT_DIR_MAX + 1);
  if (pchPath != nullptr) strncpy(pchRoot, pchPath, MTUTILS_ROOT_DIR_MAX);
}

}  // namespace

extern "C" {

void MtSysCtrlSetRootDir(const char* pchPath, int nKind) {
  TDirState& s = State();
  TMtDirTable table;
  {
    std::lock_guard<std::mutex> g(s.mu);
    KeepRoot(nKind == 0 ? s.achConfRoot : s.achLogRoot, pchPath);
    table = s.tTable;
  }
  if (table.pfSetRootDir != nullptr) table.pfSetRootDir(pchPath, nKind);
}

BOOL32 MtSysCtrlGetDir(int nId, char* pchBuf, u32 dwSize, int nLogFlag) {
  if (pchBuf == nullptr) return FALSE;
  TDirState& s = State();
  char path[MTUTILS_ROOT_DIR_MAX + 16];
  TMtDirTable table;
  {
    std::lock_guard<std::mutex> g(s.mu);
    table = s.tTable;
    NexStrCopy(path, nLogFlag != 0 ? s.achLogRoot : s.achConfRoot);
  }
  if (table.pfGetDir != nullptr) return table.pfGetDir(nId, pchBuf, dwSize, nLogFlag);
  if (nId != (nLogFlag != 0 ? MTUTILS_DIR_ID_LOG : MTUTILS_DIR_ID_CONF)) return FALSE;
  const size_t used = strlen(path);
  NexStrCopy(path + used, nLogFlag != 0 ? "/log/" : "/conf/", static_cast<u32>(sizeof(path) - used));
  NexStrCopy(pchBuf, path, dwSize);
  return TRUE;
}

void MtSysCtrlSetDirTable(const TMtDirTable* ptTable) {
  TDirState& s = State();
  char conf[MTUTILS_ROOT_DIR_MAX + 1];
  char log[MTUTILS_ROOT_DIR_MAX + 1];
  TMtDirTable table = {nullptr, nullptr};
  {
    std::lock_guard<std::mutex> g(s.mu);
    s.tTable = ptTable != nullptr ? *ptTable : TMtDirTable{nullptr, nullptr};
    table = s.tTable;
    memcpy(conf, s.achConfRoot, sizeof(conf));
    memcpy(log, s.achLogRoot, sizeof(log));
  }
  if (table.pfSetRootDir != nullptr) {
    table.pfSetRootDir(conf, 0);
    table.pfSetRootDir(log, 1);
  }
}

}  // extern "C"
