// The configuration and log root directories and the directory lookup of the
// stack. The full directory table belongs to the configuration layer, which
// installs itself with MtSysCtrlSetDirTable; until then the lookup knows the
// configuration directory (id 2, "/conf/" under the configuration root) and
// the log directory (id 3 with the log flag, "/log/" under the log root).
//
// Thread safety: any task; the roots are meant to be set during start.
#ifndef MTUTILS_MTSYSDIR_H
#define MTUTILS_MTSYSDIR_H

#include "mtutils/mtutilserr.h"

#define MTUTILS_ROOT_DIR_MAX 127u  // characters kept of a root
#define MTUTILS_DIR_ID_CONF 2
#define MTUTILS_DIR_ID_LOG 3

// The configuration layer's operations behind the two calls below.
struct TMtDirTable {
  void (*pfSetRootDir)(const char* pchPath, int nKind);
  BOOL32 (*pfGetDir)(int nId, char* pchBuf, u32 dwSize, int nLogFlag);
};

extern "C" {

// Kind 0: the configuration root; any other kind: the log root. At most 127
// characters are kept; null empties the root.
void MtSysCtrlSetRootDir(const char* pchPath, int nKind);
// 0 for a null buffer or an unknown id. A known id copies its directory path,
// cut to the buffer and terminated (a size of 0 copies nothing), and gives 1.
// With the log flag only the log directory is known.
BOOL32 MtSysCtrlGetDir(int nId, char* pchBuf, u32 dwSize, int nLogFlag);
// Installs the configuration layer's table (null returns to the built-in
// lookup). The roots set so far are handed to its pfSetRootDir at once.
void MtSysCtrlSetDirTable(const TMtDirTable* ptTable);

}  // extern "C"

#endif  // MTUTILS_MTSYSDIR_H
