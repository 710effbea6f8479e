// The path table of the terminal's configuration, certificate and log files
// below the two roots the application hands in, and the terminal model.
//
// Paths: the roots are set first (MtCfgSetRootDir, or MtSysCtrlSetRootDir of
// the utilities once this table is installed there), then MtCfgMakePaths
// builds every row as root + relative name and creates the directories.
// Until then the lookups give the relative names; a root set again later
// moves its rows at once (its directories come with the next
// MtCfgMakePaths). Directories that hold
// keys ("/conf/sec/" and below) are created, or tightened, to mode 0700;
// the others get 0755. Directory ids and file ids are separate numbers.
//
// Terminal model: read from the run-time key "emMt_Rt_TerlInfo" of the
// data-share store at every call (0 when it can't be read); 0 belongs to no
// model group and has no product id.
//
// Thread safety: any task; the table is guarded by a lock. The roots are
// meant to be set during start, before the paths are looked up.
#ifndef MTCONFIGSERVICE_MTCFGPATH_H
#define MTCONFIGSERVICE_MTCFGPATH_H

#include <string>

#include "nex/nextypes.h"

#define MTCFG_ROOT_DIR_MAX 127u  // characters kept of a root
#define MTCFG_PATH_MAX 256u      // bytes of one path row, terminator included

// Directory ids (configuration root): "/conf/", "/conf/sec/", "/conf/sec/mt/",
// "/conf/sec/enc/", "/conf/sec/sign/"; with the log flag: 3 "/log/".
#define MTCFG_DIR_CONF 2
#define MTCFG_DIR_LOG 3
#define MTCFG_DIR_SEC 5
#define MTCFG_DIR_SEC_MT 6
#define MTCFG_DIR_SEC_ENC 7
#define MTCFG_DIR_SEC_SIGN 8

// File ids (configuration root; with the log flag only 9 "/log/mtlog.txt").
#define MTCFG_FILE_DB 1         // "/conf/mtcfg.db"
#define MTCFG_FILE_DEBUGCFG 2   // "/conf/mtdbgcfg.json"
#define MTCFG_FILE_UPGRADE 4    // "/data/data/upgrade.stat"
#define MTCFG_FILE_DB_BACKUP 7  // "/conf/mtcfg.corrupt"
#define MTCFG_FILE_LOG 9        // "/log/mtlog.txt"

#define MTCFG_KEY_DIR_MODE 0700u
#define MTCFG_DIR_MODE 0755u

// Kind 0: the configuration root, else the log root. At most 127 characters
// are kept; null empties the root.
void MtCfgSetRootDir(const char* pchPath, int nKind);
// Copies the configuration root, cut to the buffer and terminated (a size of
// 0 copies nothing). 0 for a null buffer, else 1.
BOOL32 MtCfgGetRootDir(char* pchBuf, u32 dwSize);
// Builds every row from its root and creates the directories (missing
// parents too). Installs the table in the utilities (MtCfgInstallDirTable).
// A second call builds the rows again from the current roots. Always 1;
// directories that can't be created are logged, and opening a file in them
// fails later.
BOOL32 MtCfgMakePaths();
// Lookups: 1 when the id exists, with the path copied, cut to the buffer
// and terminated (a size of 0 copies nothing); 0 leaves the buffer as it
// was. With the log flag only the log entry matches.
BOOL32 MtCfgLookupDir(int nId, char* pchBuf, u32 dwSize, int nLogFlag);
BOOL32 MtCfgGetDir(int nId, char* pchBuf, u32 dwSize, int nLogFlag);  // 0 for a null buffer
BOOL32 MtCfgGetFilePath(int nId, char* pchBuf, u32 dwSize, int nLogFlag);
// Makes MtSysCtrlSetRootDir / MtSysCtrlGetDir of the utilities use this
// table (the roots set there so far are taken over). Once is enough.
void MtCfgInstallDirTable();

// ---- Terminal model ----------------------------------------------------------------

u32 MtGetTerminalModel();
BOOL32 MtIsSecSoftMtModel();    // 51..55
BOOL32 MtIsMobileOrSecModel();  // 2, 3, 7, 8, 17..20, 52..55
BOOL32 MtIsNimboModel();        // 1..3, 7..11, 14, 51..55
BOOL32 MtIsSoftMtModel();       // 1..3, 7, 8, 51..55
// The same groups for a given model.
BOOL32 MtCfgModelIsSecSoftMt(u32 dwModel);
BOOL32 MtCfgModelIsMobileOrSec(u32 dwModel);
BOOL32 MtCfgModelIsNimbo(u32 dwModel);
BOOL32 MtCfgModelIsSoftMt(u32 dwModel);

// The product id of the current model (left as it was, with a console line,
// when the model has none); the version id is set to "QV-81".
void GetProductIdAndVersionId(std::string& strProductId, std::string& strVersionId);
// Models 1, 2, 3, 7 and 8 give "Vtxpcmt", the others as above; the version
// id is set to "8".
void MtGetProductInfo(std::string& strProductId, std::string& strVersionId);
// The product id of a model, null when it has none.
const char* MtCfgProductIdOfModel(u32 dwModel);
// The model of a product id (exact); 0 when unknown or null.
u32 MtModelByProductId(const char* pchProductId);
const char* MtCfgEmptyText();

#endif  // MTCONFIGSERVICE_MTCFGPATH_H
