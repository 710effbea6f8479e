// The path table below the configuration and log roots, and the terminal
// model with its product ids and groups.
#include "mtconfigservice/mtcfgpath.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>

#include "mtcfginternal.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtutils/mtutils.h"
#include "nex/nexlog.h"
#include "nex/nexvos.h"
#include "structcfg.pb.h"

namespace {

// ---- Path rows ------------------------------------------------------------------------

struct TMtCfgPathRow {
  int nId;
  const char* pchRelative;
  bool bKeys;  // holds key material: owner only
};

constexpr TMtCfgPathRow kDirRows[] = {
    {MTCFG_DIR_CONF, "/conf/", false},
    {MTCFG_DIR_SEC, "/conf/sec/", true},
    {MTCFG_DIR_SEC_MT, "/conf/sec/mt/", true},
    {MTCFG_DIR_SEC_ENC, "/conf/sec/enc/", true},
    {MTCFG_DIR_SEC_SIGN, "/conf/sec/sign/", true},
};

constexpr TMtCfgPathRow kFileRows[] = {
    {MTCFG_FILE_DB, "/conf/mtcfg.db", false},
    {MTCFG_FILE_DEBUGCFG, "/conf/mtdbgcfg.json", false},
    {MTCFG_FILE_UPGRADE, "/data/data/upgrade.stat", false},
    {MTCFG_FILE_DB_BACKUP, "/conf/mtcfg.corrupt", false},
    {10, "/conf/vtxca.pem", false},
    {11, "/conf/dvcasm2.pem", false},
    {12, "/conf/sec/calist.pem", false},
    {13, "/conf/sec/mt/mtcrt.pem", false},
    {14, "/conf/sec/mt/mtkey", false},
    {15, "/conf/sec/sign/mtcrt.pem", false},
    {16, "/conf/sec/sign/mtkey", false},
    {17, "/conf/sec/enc/mtcrt.pem", false},
    {18, "/conf/sec/enc/mtkey", false},
};

constexpr TMtCfgPathRow kLogDirRow = {MTCFG_DIR_LOG, "/log/", false};
constexpr TMtCfgPathRow kLogFileRow = {MTCFG_FILE_LOG, "/log/mtlog.txt", false};

constexpr size_t kDirNum = std::size(kDirRows);
constexpr size_t kFileNum = std::size(kFileRows);

struct TPathState {
  std::mutex mu;
  char achConfRoot[MTCFG_ROOT_DIR_MAX + 1] = {};
  char achLogRoot[MTCFG_ROOT_DIR_MAX + 1] = {};
  char aachDir[kDirNum][MTCFG_PATH_MAX] = {};
  char aachFile[kFileNum][MTCFG_PATH_MAX] = {};
  char achLogDir[MTCFG_PATH_MAX] = {};
  char achLogFile[MTCFG_PATH_MAX] = {};
  bool bMade = false;
};

TPathState& State() {
  static TPathState* s_ptState = new TPathState();
  return *s_ptState;
}

// Root + relative name, cut to a row (a root of 127 characters always fits).
void MakeRow(char* pchRow, const char* pchRoot, const char* pchRelative) {
  snprintf(pchRow, MTCFG_PATH_MAX, "%s%s", pchRoot, pchRelative);
}

// The row's path as the lookups give it: prefixed once the table is made.
const char* RowPath(const TPathState& s, const char* pchMade, const TMtCfgPathRow& tRow) {
  return s.bMade ? pchMade : tRow.pchRelative;
}

void MakeDir(const char* pchPath, bool bKeys) {
  if (pchPath[0] == '\0') return;
  const u32 dwMode = bKeys ? MTCFG_KEY_DIR_MODE : MTCFG_DIR_MODE;
  if (MtMakeDirsEx(pchPath, dwMode) != 0) {
    MtLogWarn(MTCFG_LOG_TAG, "[MtCfgMakePaths]can't create %s\n", pchPath);
    return;
  }
  // A key folder left open by an earlier version is closed to others.
  if (bKeys) {
    struct stat tStat {};
    if (stat(pchPath, &tStat) == 0 && (tStat.st_mode & 077) != 0 &&
        chmod(pchPath, MTCFG_KEY_DIR_MODE) != 0) {
      MtLogWarn(MTCFG_LOG_TAG, "[MtCfgMakePaths]can't restrict %s to its owner\n", pchPath);
    }
  }
}

// The rows below each root. REQUIRES: s.mu held.
void MakeConfRows(TPathState& s) {
  for (size_t i = 0; i < kDirNum; i++) {
    MakeRow(s.aachDir[i], s.achConfRoot, kDirRows[i].pchRelative);
  }
  for (size_t i = 0; i < kFileNum; i++) {
    MakeRow(s.aachFile[i], s.achConfRoot, kFileRows[i].pchRelative);
  }
}
void MakeLogRows(TPathState& s) {
  MakeRow(s.achLogDir, s.achLogRoot, kLogDirRow.pchRelative);
  MakeRow(s.achLogFile, s.achLogRoot, kLogFileRow.pchRelative);
}

// Also what the utilities call once the table is installed there.
void SetRoot(const char* pchPath, int nKind) {
  TPathState& s = State();
  std::lock_guard<std::mutex> g(s.mu);
  char* pchRoot = nKind == 0 ? s.achConfRoot : s.achLogRoot;
  memset(pchRoot, 0, MTCFG_ROOT_DIR_MAX + 1);
  if (pchPath != nullptr) strncpy(pchRoot, pchPath, MTCFG_ROOT_DIR_MAX);
  // Rows made already follow the new root, so that no lookup leads into
  // the old one (the directories come with the next MtCfgMakePaths).
  if (!s.bMade) return;
  if (nKind == 0) {
    MakeConfRows(s);
  } else {
    MakeLogRows(s);
  }
}

}  // namespace

void MtCfgSetRootDir(const char* pchPath, int nKind) {
  // Installed first: the installation hands over the utilities' roots, which
  // must not overwrite this one.
  MtCfgInstallDirTable();
  SetRoot(pchPath, nKind);
}

BOOL32 MtCfgGetRootDir(char* pchBuf, u32 dwSize) {
  if (pchBuf == nullptr) return FALSE;
  TPathState& s = State();
  std::lock_guard<std::mutex> g(s.mu);
  NexStrCopy(pchBuf, s.achConfRoot, dwSize < MTCFG_ROOT_DIR_MAX + 1 ? dwSize : MTCFG_ROOT_DIR_MAX + 1);
  return TRUE;
}

BOOL32 MtCfgMakePaths() {
  mtcfg::RegLogModule();
  MtCfgInstallDirTable();
  TPathState& s = State();
  char aachDir[kDirNum][MTCFG_PATH_MAX];
  char achLogDir[MTCFG_PATH_MAX];
  {
    std::lock_guard<std::mutex> g(s.mu);
    MakeConfRows(s);
    MakeLogRows(s);
    s.bMade = true;
    memcpy(aachDir, s.aachDir, sizeof(aachDir));
    memcpy(achLogDir, s.achLogDir, sizeof(achLogDir));
  }
  // "/conf/" first, so that only the key folders get the owner-only mode.
  for (size_t i = 0; i < kDirNum; i++) MakeDir(aachDir[i], kDirRows[i].bKeys);
  MakeDir(achLogDir, kLogDirRow.bKeys);
  return TRUE;
}

BOOL32 MtCfgLookupDir(int nId, char* pchBuf, u32 dwSize, int nLogFlag) {
  if (pchBuf == nullptr) return FALSE;
  TPathState& s = State();
  std::lock_guard<std::mutex> g(s.mu);
  if (nLogFlag != 0) {
    if (nId != kLogDirRow.nId) return FALSE;
    NexStrCopy(pchBuf, RowPath(s, s.achLogDir, kLogDirRow), dwSize);
    return TRUE;
  }
  for (size_t i = 0; i < kDirNum; i++) {
    if (kDirRows[i].nId != nId) continue;
    NexStrCopy(pchBuf, RowPath(s, s.aachDir[i], kDirRows[i]), dwSize);
    return TRUE;
  }
  return FALSE;
}

BOOL32 MtCfgGetDir(int nId, char* pchBuf, u32 dwSize, int nLogFlag) {
  if (pchBuf == nullptr) return FALSE;
  return MtCfgLookupDir(nId, pchBuf, dwSize, nLogFlag);
}

BOOL32 MtCfgGetFilePath(int nId, char* pchBuf, u32 dwSize, int nLogFlag) {
  if (pchBuf == nullptr) return FALSE;
  TPathState& s = State();
  std::lock_guard<std::mutex> g(s.mu);
  if (nLogFlag != 0) {
    if (nId != kLogFileRow.nId) return FALSE;
    NexStrCopy(pchBuf, RowPath(s, s.achLogFile, kLogFileRow), dwSize);
    return TRUE;
  }
  for (size_t i = 0; i < kFileNum; i++) {
    if (kFileRows[i].nId != nId) continue;
    NexStrCopy(pchBuf, RowPath(s, s.aachFile[i], kFileRows[i]), dwSize);
    return TRUE;
  }
  return FALSE;
}

void MtCfgInstallDirTable() {
  static std::once_flag s_tOnce;
  std::call_once(s_tOnce, [] {
    static const TMtDirTable s_tTable = {&SetRoot, &MtCfgGetDir};
    MtSysCtrlSetDirTable(&s_tTable);
  });
}

// ---- Terminal model ---------------------------------------------------------------------

namespace {

struct TMtModelRow {
  u32 dwModel;
  const char* pchProductId;  // produced for the model; null: none
  const char* pchParsed;     // also parsed to the model; null: the produced text
};

// Model 55 produces the text of model 8; only parsing tells them apart.
constexpr TMtModelRow kModelRows[] = {
    {1, "nimbo_for_windows", nullptr},
    {2, "nimbo_for_ipad", nullptr},
    {3, "nimbo_for_iphone", nullptr},
    {7, "nimbo_for_android_pad", nullptr},
    {8, "nimbo_for_android_phone", nullptr},
    {9, "nimbo_r820_1080p60", nullptr},
    {10, "nimbo_r820_1080p30", nullptr},
    {11, "nimbo_r820_720p60", nullptr},
    {12, "orvisa_r820_1080p", nullptr},
    {13, "orvisa_r820_720p", nullptr},
    {14, "nimbo_r820_oem_1080p", nullptr},
    {15, "orvisa_r820_oem_1080p", nullptr},
    {16, "Plexion", nullptr},
    {17, "NPipad", nullptr},
    {18, "NPiphone", nullptr},
    {19, "NPAndroidPhone", nullptr},
    {20, "NPAndroidPad", nullptr},
    {21, nullptr, nullptr},
    {51, "nimbo_for_windows_s", nullptr},
    {52, "nimbo_for_ipad_s", nullptr},
    {53, "nimbo_for_iphone_s", nullptr},
    {54, "nimbo_for_android_pad_s", nullptr},
    {55, "nimbo_for_android_phone", "nimbo_for_android_phone_s"},
};

template <size_t N>
bool InGroup(u32 dwModel, const u32 (&adwGroup)[N]) {
  for (u32 dw : adwGroup) {
    if (dw == dwModel) return true;
  }
  return false;
}

constexpr u32 kSecSoftMt[] = {51, 52, 53, 54, 55};
constexpr u32 kMobileOrSec[] = {2, 3, 7, 8, 17, 18, 19, 20, 52, 53, 54, 55};
constexpr u32 kNimbo[] = {1, 2, 3, 7, 8, 9, 10, 11, 14, 51, 52, 53, 54, 55};
constexpr u32 kSoftMt[] = {1, 2, 3, 7, 8, 51, 52, 53, 54, 55};
constexpr u32 kPcProductModels[] = {1, 2, 3, 7, 8};

}  // namespace

u32 MtGetTerminalModel() {
  mt::TTerminalInfo tInfo;
  if (mtDscGetData("emMt_Rt_TerlInfo", &tInfo) != 0) return 0;
  return static_cast<u32>(tInfo.model());
}

BOOL32 MtCfgModelIsSecSoftMt(u32 dwModel) { return InGroup(dwModel, kSecSoftMt); }
BOOL32 MtCfgModelIsMobileOrSec(u32 dwModel) { return InGroup(dwModel, kMobileOrSec); }
BOOL32 MtCfgModelIsNimbo(u32 dwModel) { return InGroup(dwModel, kNimbo); }
BOOL32 MtCfgModelIsSoftMt(u32 dwModel) { return InGroup(dwModel, kSoftMt); }

BOOL32 MtIsSecSoftMtModel() { return MtCfgModelIsSecSoftMt(MtGetTerminalModel()); }
BOOL32 MtIsMobileOrSecModel() { return MtCfgModelIsMobileOrSec(MtGetTerminalModel()); }
BOOL32 MtIsNimboModel() { return MtCfgModelIsNimbo(MtGetTerminalModel()); }
BOOL32 MtIsSoftMtModel() { return MtCfgModelIsSoftMt(MtGetTerminalModel()); }

const char* MtCfgProductIdOfModel(u32 dwModel) {
  for (const TMtModelRow& tRow : kModelRows) {
    if (tRow.dwModel == dwModel) return tRow.pchProductId;
  }
  return nullptr;
}

namespace {

void ProductIdOfModel(u32 dwModel, std::string& strProductId) {
  const char* pchId = MtCfgProductIdOfModel(dwModel);
  if (pchId == nullptr) {
    NexPrintf(1, 0, "[GetProductIdAndVersionId] not find productid, model=%d", static_cast<int>(dwModel));
    return;
  }
  strProductId = pchId;
}

}  // namespace

void GetProductIdAndVersionId(std::string& strProductId, std::string& strVersionId) {
  ProductIdOfModel(MtGetTerminalModel(), strProductId);
  strVersionId = "QV-81";
}

void MtGetProductInfo(std::string& strProductId, std::string& strVersionId) {
  const u32 dwModel = MtGetTerminalModel();
  if (InGroup(dwModel, kPcProductModels)) {
    strProductId = "Vtxpcmt";
  } else {
    ProductIdOfModel(dwModel, strProductId);
  }
  strVersionId = "8";
}

u32 MtModelByProductId(const char* pchProductId) {
  if (pchProductId == nullptr) return 0;
  for (const TMtModelRow& tRow : kModelRows) {
    if (tRow.pchProductId != nullptr && strcmp(tRow.pchProductId, pchProductId) == 0) {
      return tRow.dwModel;
    }
  }
  for (const TMtModelRow& tRow : kModelRows) {
    if (tRow.pchParsed != nullptr && strcmp(tRow.pchParsed, pchProductId) == 0) return tRow.dwModel;
  }
  return 0;
}

const char* MtCfgEmptyText() { return ""; }
