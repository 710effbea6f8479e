// The configuration's SQLite table.
#include "db/mtcfgsrvdb.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "mtcfginternal.h"
#include "mtconfigservice/mtcfgkeys.h"
#include "mtlog/mtlog.h"
#include "nex/nexvos.h"

namespace {

// Keys of the table are short; anything longer is shown cut in log lines.
#define KEY_FMT "%.64s"

// The table name is pasted into the SQL texts, because SQLite can't bind a name as a parameter, so
// only ASCII letters, digits and underscores pass, 1 to 64 of them and no digit first: "mtcfg"
// passes, "2cfg" fails on its first character.
bool IsIdentifier(const char* pchName) {
  if (pchName == nullptr || pchName[0] == '\0' || strlen(pchName) > 64) return false;
  for (const char* p = pchName; *p != '\0'; p++) {
    const bool bAlpha = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || *p == '_';
    const bool bDigit = *p >= '0' && *p <= '9';
    if (!bAlpha && !(bDigit && p != pchName)) return false;
  }
  return true;
}

// ROW and DONE are how sqlite3_step reports success; the comparison is with the full code, so an
// extended error code is never good.
bool IsGood(int nCode) { return nCode == SQLITE_OK || nCode == SQLITE_ROW || nCode == SQLITE_DONE; }

// A zero-length blob must be bound from a non-null pointer: a null one
// binds NULL, which reads back as no value.
const u8 kEmptyBlob[1] = {0};

// SQLite makes a new file with the process's default mode (0644 under the
// usual umask), and its journals take the file's mode; the configuration
// holds passwords. The file is made 0600 here first, or tightened when found
// open to others. Anything unusual (a link, another owner) is left to the
// open that follows.
void MakePrivateFile(const char* pchPath) {
  // Without O_EXCL an existing file is simply opened, and 0600 applies only to a file made here.
  // SQLite takes the resulting empty file as a new database.
  const int fd = open(pchPath, O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  struct stat st {};
  // The new mode is masked from the old one, so rights are only removed: 0644 becomes 0600, 0755
  // becomes 0700.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) != 0) {
    if (fchmod(fd, st.st_mode & 0700) != 0) MtLogWarn(MTCFG_LOG_TAG, "[CMtCfgSrvSqliteDB]cannot make the file private");
  }
  // Closing any descriptor of a file drops the process's POSIX locks on it, so this has to happen
  // before SQLite opens the same file.
  close(fd);
}

}  // namespace

// Builds the SQL texts once. A refused name leaves m_strTable empty, which OpenDBByPath tests
// before it touches any file.
CMtCfgSrvSqliteDB::CMtCfgSrvSqliteDB(const char* pchTable) {
  if (!IsIdentifier(pchTable)) return;  // never opens
  m_strTable = pchTable;
  const char* t = m_strTable.c_str();
  // The column order k, v is relied on elsewhere: the writes bind the key as parameter 1 and the
  // value as 2, and ReadKV takes column 1 of SELECT * as the value.
  snprintf(m_achCreate, MTCFG_DB_SQL_MAX - 1, "CREATE TABLE %s(k VARCHAR PRIMARY KEY UNIQUE, v BLOB);", t);
  snprintf(m_achDrop, MTCFG_DB_SQL_MAX - 1, "DROP TABLE %s;", t);
  snprintf(m_achInsert, MTCFG_DB_SQL_MAX - 1, "INSERT INTO %s VALUES(?, ?);", t);
  snprintf(m_achSelect, MTCFG_DB_SQL_MAX - 1, "SELECT * FROM %s WHERE k = ?;", t);
  // REPLACE removes a row with the same k before inserting, so it serves new and existing keys
  // alike; this depends on k being unique.
  snprintf(m_achReplace, MTCFG_DB_SQL_MAX - 1, "REPLACE INTO %s VALUES(?, ?);", t);
}

CMtCfgSrvSqliteDB::~CMtCfgSrvSqliteDB() { Close(); }

// Extended codes keep the primary code in the low 8 bits: SQLITE_CORRUPT_VTAB is 267, and 267 &
// 0xff gives 11, SQLITE_CORRUPT.
bool CMtCfgSrvSqliteDB::IsCorruptCode(int nCode) {
  const int nPrimary = nCode & 0xff;
  return nPrimary == SQLITE_CORRUPT || nPrimary == SQLITE_NOTADB;
}

// With a connection the text describes its most recent call and belongs to SQLite, so a later call
// may overwrite it; without one it is the general text for m_nResult.
const char* CMtCfgSrvSqliteDB::LastErrText() const {
  return m_ptDb != nullptr ? sqlite3_errmsg(m_ptDb) : sqlite3_errstr(m_nResult);
}

// Does nothing for a good m_nResult, so callers can invoke it after every step. The message comes
// from the connection's latest call, so log before making another one.
void CMtCfgSrvSqliteDB::LogDBError(const char* pchOp) {
  if (IsGood(m_nResult)) return;
  const char* pchText = m_ptDb != nullptr ? sqlite3_errmsg(m_ptDb) : sqlite3_errstr(m_nResult);
  const int nPrimary = m_nResult & 0xff;
  if (nPrimary == SQLITE_BUSY || nPrimary == SQLITE_MISUSE) {
    MtPrintf("\n.(SQLITE_BUSY||SQLITE_MISUSE) SQLite Error Msg: %s.\n", pchText);
  } else if (m_ptDb != nullptr && !m_strErrMsg.empty()) {
    MtPrintf("\nCode: %d, m_szErrMsg: %s, SQLite Error Msg: %s.\n", m_nResult, m_strErrMsg.c_str(), pchText);
  }
  MtLogError(MTCFG_LOG_TAG, "[CMtCfgSrvSqliteDB::%s]SQLite code %d: %s\n", pchOp, m_nResult, pchText);
}

// SQLite runs this hook as a transaction is about to commit; a nonzero return would turn the
// commit into a rollback.
int CMtCfgSrvSqliteDB::OnCommit(void* pvSelf) {
  static_cast<CMtCfgSrvSqliteDB*>(pvSelf)->m_dwCommits++;
  return 0;  // go on with the commit
}

// On failure m_dwOpenFailure separates a damaged file from one that can't be used now. With
// bCreateInTxn and a missing table, success leaves a transaction open: the table and the caller's
// first writes become permanent together at Commit, and InTxn tells whether one is open.
BOOL32 CMtCfgSrvSqliteDB::OpenDBByPath(const char* pchPath, BOOL32 bCreateInTxn) {
  mtcfg::RegLogModule();
  if (m_ptDb != nullptr) Close();
  m_dwOpenFailure = MTCFG_DB_OPEN_NONE;
  m_bReadOnly = false;
  if (pchPath == nullptr || m_strTable.empty()) {
    m_nResult = SQLITE_MISUSE;
    m_dwOpenFailure = MTCFG_DB_OPEN_UNAVAILABLE;
    return FALSE;
  }
  MakePrivateFile(pchPath);
  // SQLite falls back to read-only access when the file can't be written, and it reads the content
  // only later, so garbage in the file typically shows up in Init rather than here.
  m_nResult = sqlite3_open_v2(pchPath, &m_ptDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (m_ptDb == nullptr || m_nResult != SQLITE_OK) {
    NexStdoutPrintf("Fail to open DB : %s\n", pchPath);
    LogDBError("OpenDBByPath");
    // sqlite3_open_v2 hands out a handle even when it fails.
    if (m_ptDb != nullptr) {
      sqlite3_close(m_ptDb);
      m_ptDb = nullptr;
    }
    m_dwOpenFailure = IsCorruptCode(m_nResult) ? MTCFG_DB_OPEN_CORRUPT : MTCFG_DB_OPEN_UNAVAILABLE;
    return FALSE;
  }
  // The service never waits for a lock: nothing else in the stack opens the
  // file, so a lock belongs to a stranger and may last.
  sqlite3_busy_timeout(m_ptDb, 0);
  m_dwCommits = 0;
  sqlite3_commit_hook(m_ptDb, &CMtCfgSrvSqliteDB::OnCommit, this);
  if (!Init(bCreateInTxn)) {
    // Close overwrites m_nResult with its own result, so the code that decides between corrupt and
    // unavailable is saved first.
    const int nCode = m_nResult;
    MtLogError(MTCFG_LOG_TAG, "[CMtCfgSrvSqliteDB::OpenDBByPath]Init failed!\n");
    Close();
    m_nResult = nCode;
    m_dwOpenFailure = IsCorruptCode(nCode) ? MTCFG_DB_OPEN_CORRUPT : MTCFG_DB_OPEN_UNAVAILABLE;
    return FALSE;
  }
  m_bReadOnly = sqlite3_db_readonly(m_ptDb, "main") == 1;
  return TRUE;
}

BOOL32 CMtCfgSrvSqliteDB::Init(BOOL32 bCreateInTxn) {
  if (!SetPragmas()) return FALSE;
  if (!CheckFile()) return FALSE;
  bool bPresent = false;
  if (!TableExists(bPresent)) return FALSE;
  // Creating only a missing table keeps every later open free of errors.
  if (!bPresent) {
    if (bCreateInTxn && !Begin()) return FALSE;
    if (!CreateTable(m_strTable.c_str())) return FALSE;  // Close rolls back
  }
  return PrepareStatements();
}

// m_nResult starts as SQLITE_PERM so that a call without a connection also leaves a failure code.
// The error text is copied because SQLite's buffer is freed here.
BOOL32 CMtCfgSrvSqliteDB::ExecSql(const char* pchSql, const char* pchOp) {
  m_nResult = SQLITE_PERM;
  if (m_ptDb == nullptr) return FALSE;
  char* pchErr = nullptr;
  m_nResult = sqlite3_exec(m_ptDb, pchSql, nullptr, nullptr, &pchErr);
  m_strErrMsg = pchErr != nullptr ? pchErr : "";
  sqlite3_free(pchErr);
  LogDBError(pchOp);
  return IsGood(m_nResult) ? TRUE : FALSE;
}

BOOL32 CMtCfgSrvSqliteDB::SetPragmas() {
  // The page size takes effect only on a database that is still empty; synchronous belongs to the
  // connection and so is set at every open.
  return ExecSql("PRAGMA page_size = 4096;PRAGMA synchronous = 2;", "SetPragmas");
}

BOOL32 CMtCfgSrvSqliteDB::CheckFile() {
  // Reads every page of the file: garbage, a truncated file or damaged
  // pages show here, at start, and not in the middle of a write later.
  sqlite3_stmt* ptStmt = nullptr;
  m_nResult = sqlite3_prepare_v2(m_ptDb, "PRAGMA quick_check(1);", -1, &ptStmt, nullptr);
  if (m_nResult == SQLITE_OK) {
    m_nResult = sqlite3_step(ptStmt);
    if (m_nResult == SQLITE_ROW) {
      const unsigned char* pchText = sqlite3_column_text(ptStmt, 0);
      // quick_check reports damage as an ordinary result row, so a successful step proves nothing.
      // Text other than "ok" is turned into SQLITE_CORRUPT, which OpenDBByPath then classifies as
      // a corrupt file.
      if (pchText == nullptr || strcmp(reinterpret_cast<const char*>(pchText), "ok") != 0) {
        MtLogError(MTCFG_LOG_TAG, "[CMtCfgSrvSqliteDB::CheckFile]the database is damaged: %.200s\n",
                   pchText != nullptr ? reinterpret_cast<const char*>(pchText) : "");
        m_nResult = SQLITE_CORRUPT;
      } else {
        m_nResult = SQLITE_OK;
      }
    }
  }
  const int nCode = m_nResult;
  sqlite3_finalize(ptStmt);
  m_nResult = nCode;
  LogDBError("CheckFile");
  return m_nResult == SQLITE_OK || m_nResult == SQLITE_DONE;
}

BOOL32 CMtCfgSrvSqliteDB::TableExists(bool& bPresent) {
  bPresent = false;
  sqlite3_stmt* ptStmt = nullptr;
  m_nResult = sqlite3_prepare_v2(m_ptDb, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?;",
                                 -1, &ptStmt, nullptr);
  if (m_nResult == SQLITE_OK) {
    m_nResult = sqlite3_bind_text(ptStmt, 1, m_strTable.c_str(), -1, SQLITE_STATIC);
    if (m_nResult == SQLITE_OK) m_nResult = sqlite3_step(ptStmt);
    // count(*) yields a row even when nothing matches, so the row means the query worked and its
    // number gives the answer.
    if (m_nResult == SQLITE_ROW) bPresent = sqlite3_column_int(ptStmt, 0) > 0;
  }
  const int nCode = m_nResult;
  sqlite3_finalize(ptStmt);
  m_nResult = nCode;
  LogDBError("TableExists");
  return m_nResult == SQLITE_ROW ? TRUE : FALSE;
}

// The name is only tested for null; the SQL run is the text the constructor built for m_strTable.
BOOL32 CMtCfgSrvSqliteDB::CreateTable(const char* pchTable) {
  m_nResult = SQLITE_PERM;
  if (pchTable == nullptr || m_ptDb == nullptr) return FALSE;
  return ExecSql(m_achCreate, "CreateTable");
}

// Goes on after a failure so that each bad statement is logged. The two arrays must stay in the
// same order, and a statement that failed stays null, which ReadKV and WriteKV report as
// MTCFG_DB_CLOSED.
BOOL32 CMtCfgSrvSqliteDB::PrepareStatements() {
  const char* apchSql[3] = {m_achInsert, m_achSelect, m_achReplace};
  sqlite3_stmt** aptStmt[3] = {&m_ptInsert, &m_ptSelect, &m_ptReplace};
  BOOL32 bOk = TRUE;
  for (int i = 0; i < 3; i++) {
    m_nResult = sqlite3_prepare_v2(m_ptDb, apchSql[i], -1, aptStmt[i], nullptr);
    LogDBError("PrepareStatements");
    if (m_nResult != SQLITE_OK) {
      *aptStmt[i] = nullptr;
      bOk = FALSE;
    }
  }
  if (bOk) m_nResult = SQLITE_OK;
  return bOk;
}

// An absent row and a NULL value both count as not found. *pdwLen is written only on success or,
// with the size needed, when the value is too long; the buffer is written only on success.
u32 CMtCfgSrvSqliteDB::ReadKV(const std::string& strKey, void* pBuf, u32 dwCap, u32* pdwLen) {
  if (m_ptSelect == nullptr) {
    m_nResult = SQLITE_PERM;
    return MTCFG_DB_CLOSED;
  }
  if (pdwLen == nullptr || (pBuf == nullptr && dwCap > 0)) return MTCFG_DB_CLOSED;
  u32 dwRet = MTCFG_DB_FAILED;
  m_nResult = sqlite3_bind_text(m_ptSelect, 1, strKey.data(), static_cast<int>(strKey.size()), SQLITE_STATIC);
  LogDBError("GetKV");
  if (m_nResult == SQLITE_OK) {
    m_nResult = sqlite3_step(m_ptSelect);
    if (m_nResult == SQLITE_ROW) {
      if (sqlite3_column_type(m_ptSelect, 1) == SQLITE_NULL) {
        MtLogInfo(MTCFG_LOG_TAG, "[CMtCfgSrvSqliteDB::GetKV]the key " KEY_FMT " has no value!\n", strKey.c_str());
        dwRet = MTCFG_DB_NOT_FOUND;
      } else {
        // The blob pointer is valid only until the statement is reset, so the copy is made before
        // that; for an empty blob it may be null.
        const void* pBlob = sqlite3_column_blob(m_ptSelect, 1);
        const int nBytes = sqlite3_column_bytes(m_ptSelect, 1);
        const u32 dwBytes = nBytes > 0 ? static_cast<u32>(nBytes) : 0;
        if (dwBytes > dwCap) {
          MtLogError(MTCFG_LOG_TAG, "[CMtCfgSrvSqliteDB::GetKV]buffer too small, dwLen->%u, dwDataLen->%u\n", dwCap,
                     dwBytes);
          *pdwLen = dwBytes;
          dwRet = MTCFG_DB_TOO_LONG;
        } else {
          u8* pbyBuf = static_cast<u8*>(pBuf);
          // Clears the rest of the buffer: a 3-byte value read into 8 bytes leaves 5 zero bytes
          // and a length of 3.
          if (dwCap > dwBytes) memset(pbyBuf + dwBytes, 0, dwCap - dwBytes);
          if (dwBytes > 0 && pBlob != nullptr) memcpy(pbyBuf, pBlob, dwBytes);
          *pdwLen = dwBytes;
          dwRet = MTCFG_DB_OK;
        }
      }
      m_nResult = SQLITE_OK;
    } else if (m_nResult == SQLITE_DONE) {
      MtLogInfo(MTCFG_LOG_TAG, "[CMtCfgSrvSqliteDB::GetKV]not find the key " KEY_FMT "\n", strKey.c_str());
      dwRet = MTCFG_DB_NOT_FOUND;
    } else {
      LogDBError("GetKV");
    }
  }
  const int nCode = m_nResult;
  // Resetting ends the read and lets the statement be bound again. Clearing the bindings drops the
  // pointer into strKey, which SQLITE_STATIC bound without a copy.
  sqlite3_reset(m_ptSelect);
  sqlite3_clear_bindings(m_ptSelect);
  m_nResult = nCode;
  return dwRet;
}

// *pdwLen is the buffer size on entry and the value's length on success; any failure, a short
// buffer included, leaves it unchanged.
BOOL32 CMtCfgSrvSqliteDB::GetKV(const std::string& strKey, void* pBuf, u32* pdwLen) {
  if (pdwLen == nullptr) return FALSE;
  u32 dwLen = 0;
  if (ReadKV(strKey, pBuf, *pdwLen, &dwLen) != MTCFG_DB_OK) return FALSE;
  *pdwLen = dwLen;
  return TRUE;
}

// Shared by UpdateKV and InsertKV, which differ only in the statement. Inside an open transaction
// the row waits for Commit; otherwise the step commits on its own.
u32 CMtCfgSrvSqliteDB::WriteKV(sqlite3_stmt* ptStmt, const char* pchOp, const std::string& strKey,
                               const void* pData, u32 dwLen) {
  if (ptStmt == nullptr) {
    m_nResult = SQLITE_PERM;
    return MTCFG_DB_CLOSED;
  }
  if (dwLen > MTCFG_VALUE_MAX || (pData == nullptr && dwLen > 0)) {
    MtLogError(MTCFG_LOG_TAG, "[CMtCfgSrvSqliteDB::%s]value of " KEY_FMT " is %u bytes, above the limit %u; not stored\n",
               pchOp, strKey.c_str(), dwLen, MTCFG_VALUE_MAX);
    return MTCFG_DB_TOO_LONG;
  }
  const void* pBlob = dwLen > 0 ? pData : kEmptyBlob;
  // Key and value are bound without copying, so both must stay valid until the bindings are
  // cleared below.
  m_nResult = sqlite3_bind_text(ptStmt, 1, strKey.data(), static_cast<int>(strKey.size()), SQLITE_STATIC);
  LogDBError(pchOp);
  if (m_nResult == SQLITE_OK) {
    m_nResult = sqlite3_bind_blob(ptStmt, 2, pBlob, static_cast<int>(dwLen), SQLITE_STATIC);
    LogDBError(pchOp);
  }
  if (m_nResult == SQLITE_OK) {
    m_nResult = sqlite3_step(ptStmt);
    LogDBError(pchOp);
  }
  const int nCode = m_nResult;
  sqlite3_reset(ptStmt);
  sqlite3_clear_bindings(ptStmt);
  m_nResult = nCode;
  return nCode == SQLITE_DONE ? MTCFG_DB_OK : MTCFG_DB_FAILED;
}

u32 CMtCfgSrvSqliteDB::UpdateKV(const std::string& strKey, const void* pData, u32 dwLen) {
  return WriteKV(m_ptReplace, "UpdateKV", strKey, pData, dwLen);
}

// A key that already has a row violates the unique column: the call fails and the stored value
// stays.
u32 CMtCfgSrvSqliteDB::InsertKV(const std::string& strKey, const void* pData, u32 dwLen) {
  return WriteKV(m_ptInsert, "InsertKV", strKey, pData, dwLen);
}

void CMtCfgSrvSqliteDB::DropTable() { ExecSql(m_achDrop, "DropTable"); }

// SQLite refuses a BEGIN inside a transaction, so an open one is reused; autocommit is 0 exactly
// while one is open.
BOOL32 CMtCfgSrvSqliteDB::Begin() {
  if (m_ptDb != nullptr && sqlite3_get_autocommit(m_ptDb) == 0) {
    m_nResult = SQLITE_OK;
    return TRUE;  // the open transaction (a table being created) takes the writes
  }
  return ExecSql("BEGIN;", "Begin");
}

// Asks the connection instead of keeping a flag, since SQLite can roll back by itself after some
// errors, such as a full disk.
BOOL32 CMtCfgSrvSqliteDB::InTxn() const {
  return m_ptDb != nullptr && sqlite3_get_autocommit(m_ptDb) == 0 ? TRUE : FALSE;
}

BOOL32 CMtCfgSrvSqliteDB::Commit() { return ExecSql("COMMIT;", "Commit"); }

BOOL32 CMtCfgSrvSqliteDB::Rollback() {
  const BOOL32 bOk = ExecSql("ROLLBACK;", "Rollback");
  // A table created in that transaction is gone with it: make it again, so
  // that later writes still have their table.
  bool bPresent = true;
  // bPresent starts true and a failed lookup stops the test, so the table is made only when it is
  // known to be missing. Statements from sqlite3_prepare_v2 recompile after a schema change, so
  // the prepared ones keep working. The return value covers the ROLLBACK alone.
  if (m_ptDb != nullptr && TableExists(bPresent) && !bPresent) CreateTable(m_strTable.c_str());
  return bOk;
}

// The statements go first because sqlite3_close refuses with SQLITE_BUSY while any is left. An
// open transaction is rolled back by the close. Repeated calls are harmless, as every pointer is
// nulled.
void CMtCfgSrvSqliteDB::Close() {
  for (sqlite3_stmt** pptStmt : {&m_ptInsert, &m_ptSelect, &m_ptReplace}) {
    if (*pptStmt != nullptr) sqlite3_finalize(*pptStmt);
    *pptStmt = nullptr;
  }
  if (m_ptDb != nullptr) {
    m_nResult = sqlite3_close(m_ptDb);
    LogDBError("Close");
    m_ptDb = nullptr;
  }
  m_bReadOnly = false;
}
