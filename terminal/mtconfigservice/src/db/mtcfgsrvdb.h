// The SQLite file of the configuration: one table of (key text, value blob)
// rows, the value being the key's schema message in protobuf wire format,
// the same bytes the data-share store holds for the key.
//
// Every value goes through bound parameters; the table name, the one text
// formatted into SQL, must be an identifier ([A-Za-z_][A-Za-z0-9_]*) or the
// object never opens.
//
// Values: zero bytes are a value like any other (an empty message); a NULL
// column is no value. At most MTCFG_VALUE_MAX bytes are written; a longer
// stored row (written by someone else) reads as MTCFG_DB_TOO_LONG with its
// real size, never as missing.
//
// Open failures are classified (OpenFailure): only a file that SQLite calls
// corrupt or not a database is MTCFG_DB_OPEN_CORRUPT; a locked, unreadable
// or otherwise unusable file is MTCFG_DB_OPEN_UNAVAILABLE and must be left
// alone by the caller. A file the process may read but not write opens
// read-only (IsReadOnly): reads work, writes fail.
//
// Thread safety: none. One thread at a time (the configuration service's
// start, then its task).
#ifndef MTCONFIGSERVICE_DB_MTCFGSRVDB_H
#define MTCONFIGSERVICE_DB_MTCFGSRVDB_H

#include <string>

#include "nex/nextypes.h"

struct sqlite3;
struct sqlite3_stmt;

// Results of reads and writes.
#define MTCFG_DB_OK 0u
#define MTCFG_DB_CLOSED 1u     // no database or no statement
#define MTCFG_DB_NOT_FOUND 2u  // no row, or a NULL value
#define MTCFG_DB_TOO_LONG 3u   // value longer than the buffer or the limit
#define MTCFG_DB_FAILED 4u     // SQLite refused (LastCode() has its code)

// Why the last OpenDBByPath failed.
#define MTCFG_DB_OPEN_NONE 0u         // it did not fail
#define MTCFG_DB_OPEN_CORRUPT 1u      // not a database, or damaged
#define MTCFG_DB_OPEN_UNAVAILABLE 2u  // locked, unreadable, can't be created...

#define MTCFG_DB_SQL_MAX 128u

class CMtCfgSrvSqliteDB {
 public:
  explicit CMtCfgSrvSqliteDB(const char* pchTable);
  ~CMtCfgSrvSqliteDB();
  CMtCfgSrvSqliteDB(const CMtCfgSrvSqliteDB&) = delete;
  CMtCfgSrvSqliteDB& operator=(const CMtCfgSrvSqliteDB&) = delete;

  // Opens (creating when absent) the file read-write, checks it (schema and
  // page structure), creates the table when missing and prepares the
  // statements. 1 open; 0 failed, closed, with OpenFailure() telling why.
  // An open object is closed first. With bCreateInTxn a missing table is
  // created inside a transaction left open for the caller's first writes
  // (Begin joins it), so that a first start makes one commit, not two.
  BOOL32 OpenDBByPath(const char* pchPath, BOOL32 bCreateInTxn = FALSE);
  void Close();
  BOOL32 IsOpen() const { return m_ptDb != nullptr; }
  BOOL32 IsReadOnly() const { return m_bReadOnly; }
  u32 OpenFailure() const { return m_dwOpenFailure; }

  // The key's value into pBuf (capacity dwCap). MTCFG_DB_OK with *pdwLen
  // the value's length (0 allowed; the rest of the buffer is zeroed);
  // MTCFG_DB_TOO_LONG with *pdwLen the stored length, buffer untouched;
  // MTCFG_DB_NOT_FOUND, MTCFG_DB_CLOSED, MTCFG_DB_FAILED.
  u32 ReadKV(const std::string& strKey, void* pBuf, u32 dwCap, u32* pdwLen);
  // ReadKV with the capacity in *pdwLen: 1 copied (also zero bytes), 0 not.
  BOOL32 GetKV(const std::string& strKey, void* pBuf, u32* pdwLen);
  // Stores the row (REPLACE). MTCFG_DB_OK; MTCFG_DB_CLOSED without the
  // statement; MTCFG_DB_TOO_LONG above MTCFG_VALUE_MAX (nothing written);
  // MTCFG_DB_FAILED when SQLite refused (the old row stays).
  u32 UpdateKV(const std::string& strKey, const void* pData, u32 dwLen);
  // As UpdateKV with INSERT: a present key is MTCFG_DB_FAILED.
  u32 InsertKV(const std::string& strKey, const void* pData, u32 dwLen);
  void DropTable();

  // One transaction around many writes (one file sync at Commit).
  // 1 done, 0 failed (logged). Begin inside an open transaction joins it.
  // Commit failing leaves the transaction open: call Rollback, which makes
  // the table again when it was the transaction's own.
  BOOL32 Begin();
  BOOL32 Commit();
  BOOL32 Rollback();
  // Whether a transaction is open.
  BOOL32 InTxn() const;
  // Transactions committed on this connection since it was opened.
  u32 Commits() const { return m_dwCommits; }

  // The SQLite result code of the last call (3, SQLITE_PERM, when a call
  // found no database); its text.
  int LastCode() const { return m_nResult; }
  const char* LastErrText() const;
  static bool IsCorruptCode(int nCode);

 private:
  BOOL32 Init(BOOL32 bCreateInTxn);
  static int OnCommit(void* pvSelf);
  BOOL32 SetPragmas();
  // 1 when the file is a sound database; m_nResult says why not.
  BOOL32 CheckFile();
  // 1 with bPresent telling whether the table exists.
  BOOL32 TableExists(bool& bPresent);
  BOOL32 CreateTable(const char* pchTable);
  BOOL32 PrepareStatements();
  u32 WriteKV(sqlite3_stmt* ptStmt, const char* pchOp, const std::string& strKey, const void* pData,
              u32 dwLen);
  BOOL32 ExecSql(const char* pchSql, const char* pchOp);
  // Logs a result that is not ok, row or done.
  void LogDBError(const char* pchOp);

  sqlite3* m_ptDb = nullptr;
  int m_nResult = 0;
  std::string m_strErrMsg;  // text the last exec reported
  sqlite3_stmt* m_ptInsert = nullptr;
  sqlite3_stmt* m_ptSelect = nullptr;
  sqlite3_stmt* m_ptReplace = nullptr;
  std::string m_strTable;
  bool m_bReadOnly = false;
  u32 m_dwOpenFailure = MTCFG_DB_OPEN_NONE;
  u32 m_dwCommits = 0;
  char m_achCreate[MTCFG_DB_SQL_MAX] = {};
  char m_achDrop[MTCFG_DB_SQL_MAX] = {};
  char m_achInsert[MTCFG_DB_SQL_MAX] = {};
  char m_achSelect[MTCFG_DB_SQL_MAX] = {};
  char m_achReplace[MTCFG_DB_SQL_MAX] = {};
};

#endif  // MTCONFIGSERVICE_DB_MTCFGSRVDB_H
