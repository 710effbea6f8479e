// The configuration's SQLite table on real files: layout, reads and writes
// at the edges, bound parameters, failures and their classification.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <string>

#include "cfgsrv_test_util.h"
#include "db/mtcfgsrvdb.h"
#include "mtconfigservice/mtcfgkeys.h"

namespace cfgtest {
namespace {

// Exercises the key/value table on a real file, with a fresh temporary root and connection object
// for each test. The tests call the database class directly, then check the outcome by another
// route: a second SQLite connection, the file's mode, or its raw bytes. Read turns the result of a
// read into one string, so a single comparison shows the value or what a failed call left behind.
// Calls need an open database, and the closed state is tested as a case of its own.
class CfgDb : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.path().empty());
    path_ = root_.path() + "/mtcfg.db";
  }
  // The buffer starts as '#' and the length as 0xdead, so the returned string shows what a failed
  // read wrote. A length still at 0xdead is left out; a changed one follows a slash: 6 stored
  // bytes read with cap 5 give "#####/6".
  std::string Read(const std::string& key, u32 cap, u32* ret) {
    std::string buf(cap, '#');
    u32 len = 0xdead;
    *ret = db_.ReadKV(key, cap > 0 ? &buf[0] : nullptr, cap, &len);
    return *ret == MTCFG_DB_OK ? buf.substr(0, len) : (len == 0xdead ? buf : buf + "/" + std::to_string(len));
  }
  TempRoot root_;
  std::string path_;
  // Declared after root_, so it is destroyed first, before the temporary folder is removed.
  CMtCfgSrvSqliteDB db_{"mtcfg"};
};

TEST_F(CfgDb, NewFileGetsTheTableAndReopensWithoutErrors) {
  ASSERT_TRUE(db_.OpenDBByPath(path_.c_str()));
  EXPECT_FALSE(db_.IsReadOnly());
  db_.Close();
  LogLines logs;
  ASSERT_TRUE(db_.OpenDBByPath(path_.c_str()));
  ASSERT_TRUE(db_.OpenDBByPath(path_.c_str()));  // open again: closes first
  db_.Close();
  // SQLite reports an error when a plain CREATE TABLE meets an existing table; a reopen must leave
  // no such line.
  EXPECT_FALSE(logs.Has("SQLite code")) << logs.Text();
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &raw), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  // sqlite_master keeps the text of the CREATE statement, so column types and spacing count in the
  // comparison, not just the column names.
  ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT sql FROM sqlite_master WHERE name = 'mtcfg';", -1, &st, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
               "CREATE TABLE mtcfg(k VARCHAR PRIMARY KEY UNIQUE, v BLOB)");
  sqlite3_finalize(st);
  ASSERT_EQ(sqlite3_prepare_v2(raw, "PRAGMA page_size;", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 4096);
  sqlite3_finalize(st);
  sqlite3_close(raw);
}

TEST_F(CfgDb, TheFileIsPrivateToItsOwner) {
  // With this mask a file created in the usual way stays readable by others, so the 0600 below has
  // to come from the class.
  const mode_t old = umask(022);
  ASSERT_TRUE(db_.OpenDBByPath(path_.c_str()));
  ASSERT_EQ(db_.UpdateKV("k", "v", 1), MTCFG_DB_OK);
  db_.Close();
  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A file found open to others is tightened, and keeps what it holds.
  ASSERT_EQ(chmod(path_.c_str(), 0644), 0);
  ASSERT_TRUE(db_.OpenDBByPath(path_.c_str()));
  u32 ret = 0;
  EXPECT_EQ(Read("k", 4, &ret), "v");
  db_.Close();
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The mask belongs to the whole process, so it is put back for the tests that follow.
  umask(old);
}

TEST_F(CfgDb, ReadsAndWritesAtTheEdges) {
  ASSERT_TRUE(db_.OpenDBByPath(path_.c_str()));
  u32 ret = 0;
  ASSERT_EQ(db_.UpdateKV("k1", "first", 5), MTCFG_DB_OK);
  ASSERT_EQ(db_.UpdateKV("k1", "second", 6), MTCFG_DB_OK);  // replaces: one row
  EXPECT_EQ(Read("k1", 6, &ret), "second");                  // exactly the size
  EXPECT_EQ(ret, MTCFG_DB_OK);
  EXPECT_EQ(Read("k1", 5, &ret), "#####/6");  // one short: untouched, real size
  EXPECT_EQ(ret, MTCFG_DB_TOO_LONG);
  EXPECT_EQ(Read("nope", 16, &ret), std::string(16, '#'));
  EXPECT_EQ(ret, MTCFG_DB_NOT_FOUND);
  EXPECT_EQ(Read("k1", 16, &ret), "second");  // the statement was reset
  // The rest of a larger buffer is zeroed.
  char buf[10];
  memset(buf, '#', sizeof(buf));
  u32 len = 0;
  ASSERT_EQ(db_.ReadKV("k1", buf, sizeof(buf), &len), MTCFG_DB_OK);
  // Both strings get an explicit length because zeros would end a C string: 6 letters and 4 zeros
  // make the 10 bytes.
  EXPECT_EQ(std::string(buf, sizeof(buf)), std::string("second\0\0\0\0", 10));

  // Zero bytes are a value, from a null pointer too; NULL is none.
  ASSERT_EQ(db_.UpdateKV("empty", nullptr, 0), MTCFG_DB_OK);
  // A cap of 0 makes Read pass a null buffer, so an empty value must be readable with no room at
  // all.
  EXPECT_EQ(Read("empty", 0, &ret), "");
  EXPECT_EQ(ret, MTCFG_DB_OK);
  len = 0;
  EXPECT_TRUE(db_.GetKV("empty", buf, &len));
  EXPECT_EQ(len, 0u);
  {
    SideDb side(path_);
    EXPECT_EQ(side.Rows().at("empty"), "");
    // UpdateKV stores a null pointer of length 0 as an empty value, so a NULL column has to be
    // planted from outside.
    ASSERT_EQ(side.Exec("INSERT INTO mtcfg VALUES('null', NULL);"), SQLITE_OK);
  }
  EXPECT_EQ(Read("null", 4, &ret), "####");
  EXPECT_EQ(ret, MTCFG_DB_NOT_FOUND);

  // One limit, on the write; the old row stays.
  const std::string max(MTCFG_VALUE_MAX, 'm');
  ASSERT_EQ(db_.UpdateKV("big", max.data(), MTCFG_VALUE_MAX), MTCFG_DB_OK);
  const std::string over(MTCFG_VALUE_MAX + 1, 'o');
  // The letters differ on purpose: reading back 'm' proves the refused 'o' value replaced nothing,
  // not even in part.
  EXPECT_EQ(db_.UpdateKV("big", over.data(), MTCFG_VALUE_MAX + 1), MTCFG_DB_TOO_LONG);
  EXPECT_EQ(Read("big", MTCFG_VALUE_MAX, &ret), max);

  // Insert does not replace.
  EXPECT_EQ(db_.InsertKV("k1", "x", 1), MTCFG_DB_FAILED);
  EXPECT_EQ(db_.InsertKV("k2", "x", 1), MTCFG_DB_OK);
  EXPECT_EQ(Read("k1", 16, &ret), "second");
}

TEST_F(CfgDb, KeysAndValuesAreBoundNeverSpliced) {
  ASSERT_TRUE(db_.OpenDBByPath(path_.c_str()));
  const std::string key = "k'); DROP TABLE mtcfg; --";
  // The explicit 24 keeps the zero byte at index 2; taken as a C string the value would end after
  // two characters.
  const std::string value("v'\0\"; DELETE FROM mtcfg;", 24);
  ASSERT_EQ(db_.UpdateKV(key, value.data(), static_cast<u32>(value.size())), MTCFG_DB_OK);
  ASSERT_EQ(db_.UpdateKV("plain", "p", 1), MTCFG_DB_OK);
  u32 ret = 0;
  EXPECT_EQ(Read(key, 64, &ret), value);
  // "k" is the key that would result if the quote in the long key ended an SQL literal; it must
  // not exist.
  EXPECT_EQ(Read("k", 64, &ret), std::string(64, '#'));
  EXPECT_EQ(SideDb(path_).Rows().size(), 2u);
  // A table name is the one text in the SQL: only identifiers open.
  for (const char* bad : {"mtcfg; DROP TABLE x", "", "1abc", "a-b"}) {
    // SQL can't bind a table name as a parameter, so it has to be checked instead: a second
    // statement, an empty name, a leading digit and a hyphen are refused.
    CMtCfgSrvSqliteDB other(bad);
    EXPECT_FALSE(other.OpenDBByPath(path_.c_str())) << bad;
  }
  CMtCfgSrvSqliteDB null(nullptr);
  EXPECT_FALSE(null.OpenDBByPath(path_.c_str()));
}

TEST_F(CfgDb, OpenFailuresSayWhetherTheFileIsDamaged) {
  struct Case {
    const char* name;
    std::string content;
    u32 failure;
  };
  std::string garbage;
  // A repeatable pattern starting 11, 48, 85. As 37 is odd, each run of 256 bytes holds every byte
  // value once, zero included.
  for (int i = 0; i < 3000; i++) garbage += static_cast<char>((i * 37 + 11) & 0xff);
  const Case cases[] = {
      {"garbage", garbage, MTCFG_DB_OPEN_CORRUPT},
      {"text", "not a database at all, just some words", MTCFG_DB_OPEN_CORRUPT},
  };
  for (const Case& c : cases) {
    WriteFile(path_, c.content);
    EXPECT_FALSE(db_.OpenDBByPath(path_.c_str())) << c.name;
    EXPECT_FALSE(db_.IsOpen()) << c.name;
    EXPECT_EQ(db_.OpenFailure(), c.failure) << c.name;
    EXPECT_TRUE(CMtCfgSrvSqliteDB::IsCorruptCode(db_.LastCode())) << c.name;
    // The service keeps a damaged file as a backup, so a failed open must not have written to it.
    EXPECT_EQ(ReadFile(path_), c.content) << c.name;  // left as it was
  }
  // The last case's text is still in the file and would make the next open fail too.
  unlink(path_.c_str());

  // Locked by another connection: unavailable, not damaged.
  ASSERT_TRUE(db_.OpenDBByPath(path_.c_str()));
  ASSERT_EQ(db_.UpdateKV("k", "v", 1), MTCFG_DB_OK);
  db_.Close();
  {
    SideDb locker(path_);
    ASSERT_EQ(locker.Exec("BEGIN EXCLUSIVE;"), SQLITE_OK);
    // Were a lock classed as damage, the service would move a good database aside and start with a
    // new one.
    EXPECT_FALSE(db_.OpenDBByPath(path_.c_str()));
    EXPECT_EQ(db_.OpenFailure(), MTCFG_DB_OPEN_UNAVAILABLE);
    // Extended SQLite codes keep the primary code in the low byte: 261 & 0xff is 5, SQLITE_BUSY.
    EXPECT_EQ(db_.LastCode() & 0xff, SQLITE_BUSY);
  }
  // A directory that does not exist.
  EXPECT_FALSE(db_.OpenDBByPath((root_.path() + "/none/mtcfg.db").c_str()));
  EXPECT_EQ(db_.OpenFailure(), MTCFG_DB_OPEN_UNAVAILABLE);
  EXPECT_FALSE(db_.OpenDBByPath(nullptr));

  // Closed: every call fails without touching anything.
  u32 len = 4;
  char buf[4];
  EXPECT_FALSE(db_.GetKV("k", buf, &len));
  EXPECT_EQ(db_.UpdateKV("k", "w", 1), MTCFG_DB_CLOSED);
  EXPECT_EQ(db_.InsertKV("k", "w", 1), MTCFG_DB_CLOSED);
  EXPECT_FALSE(db_.Begin());
  ASSERT_TRUE(db_.OpenDBByPath(path_.c_str()));
  u32 ret = 0;
  EXPECT_EQ(Read("k", 4, &ret), "v");
}

TEST_F(CfgDb, ReadOnlyFileReadsButRefusesWrites) {
  ASSERT_TRUE(db_.OpenDBByPath(path_.c_str()));
  ASSERT_EQ(db_.UpdateKV("k", "v", 1), MTCFG_DB_OK);
  db_.Close();
  ASSERT_EQ(chmod(path_.c_str(), 0444), 0);
  // Root ignores mode bits, so 0444 alone would not stop it from writing. The guard lives to the
  // end of the test and so covers the open and the refused write. An ordinary user is bound by the
  // mode anyway, hence the skip for root only.
  ScopedFilePermissions perms;
  if (!perms.ok() && getuid() == 0) GTEST_SKIP() << "root can't be held to file permissions here";
  ASSERT_TRUE(db_.OpenDBByPath(path_.c_str()));
  EXPECT_TRUE(db_.IsReadOnly());
  u32 ret = 0;
  EXPECT_EQ(Read("k", 4, &ret), "v");
  EXPECT_EQ(db_.UpdateKV("k", "w", 1), MTCFG_DB_FAILED);
  EXPECT_EQ(db_.LastCode() & 0xff, SQLITE_READONLY);
  EXPECT_EQ(Read("k", 4, &ret), "v");
}

TEST_F(CfgDb, TransactionsCommitOrRollBackTogether) {
  ASSERT_TRUE(db_.OpenDBByPath(path_.c_str()));
  ASSERT_TRUE(db_.Begin());
  for (int i = 0; i < 20; i++) ASSERT_EQ(db_.UpdateKV("r" + std::to_string(i), "x", 1), MTCFG_DB_OK);
  ASSERT_TRUE(db_.Rollback());
  EXPECT_EQ(SideDb(path_).Rows().size(), 0u);
  const u32 before = ChangeCounter(path_);
  ASSERT_TRUE(db_.Begin());
  for (int i = 0; i < 20; i++) ASSERT_EQ(db_.UpdateKV("c" + std::to_string(i), "y", 1), MTCFG_DB_OK);
  ASSERT_TRUE(db_.Commit());
  EXPECT_EQ(SideDb(path_).Rows().size(), 20u);
  // Twenty updates in one transaction raise the counter by 1; committed one by one they would
  // raise it by 20.
  EXPECT_EQ(ChangeCounter(path_), before + 1);
}

}  // namespace
}  // namespace cfgtest
