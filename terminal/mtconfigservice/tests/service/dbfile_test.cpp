// "cfgsrv" against bad database files: garbage, truncated, locked,
// read-only, missing directory, and rows that are not their key's value.
// No stored value may be lost.
#include <sys/stat.h>

#include "cfgsrv_test_util.h"

namespace cfgtest {
namespace {

const char kU32Key[] = "emHD_Cfg_AecDebug";     // mt.TU32
const char kOtherKey[] = "emHD_Cfg_CallInRing";  // mt.TU32

class CfgSrvFile : public CfgFixture {
 protected:
  // A first start that stores 4242 under kU32Key, then a stop.
  void MakeDbWithValue() {
    ASSERT_TRUE(StartCfg());
    Watcher w(202);
    ASSERT_TRUE(w.Subscribe({NtfOf(kU32Key)}));
    ASSERT_TRUE(SetCfg(kU32Key, &value_, w.Iid()));
    ASSERT_TRUE(w.Wait(NtfOf(kU32Key)));
    ASSERT_TRUE(ConfigServiceStop());
    ASSERT_TRUE(ResetDss());
    stored_ = ReadFile(root_.Db());
    ASSERT_EQ(SideDb(root_.Db()).Rows().at(kU32Key), value_.SerializeAsString());
  }
  // A set command of kU32Key with 77; true when its notification came. An
  // empty restore request behind it marks the end: the service handles
  // both in order.
  bool SetCommandNotified() {
    Watcher w(203);
    EXPECT_TRUE(w.Subscribe({NtfOf(kU32Key), MTCFG_RESTORE_NTF}));
    mt::TU32 v;
    v.set_value(77);
    EXPECT_TRUE(SetCfg(kU32Key, &v, w.Iid()));
    mt::TMTRestoreDefaultCfgInfo none;
    EXPECT_EQ(PostMsg(MTCFG_RESTORE_CMD, &none, w.Iid()), 0u);
    EXPECT_TRUE(w.Wait(MTCFG_RESTORE_NTF));
    return !w.Named(NtfOf(kU32Key)).empty();
  }

  mt::TU32 value_ = [] {
    mt::TU32 v;
    v.set_value(4242);
    return v;
  }();
  std::string stored_;
};

TEST_F(CfgSrvFile, DamagedFilesAreMovedAsideWithoutTouchingAnEarlierBackup) {
  struct Case {
    const char* name;
    bool truncate;  // else garbage
  };
  for (const Case& c : {Case{"garbage", false}, Case{"truncated", true}}) {
    SCOPED_TRACE(c.name);
    std::string bad;
    if (c.truncate) {
      MakeDbWithValue();
      ASSERT_GT(stored_.size(), 8192u);
      bad = stored_.substr(0, 8192);
    } else {
      for (int i = 0; i < 4096; i++) bad += static_cast<char>((i * 131 + 7) & 0xff);
    }
    WriteFile(root_.Db(), bad);
    WriteFile(root_.Backup(), "an earlier backup");
    LogLines logs;
    ASSERT_TRUE(StartCfg());
    EXPECT_EQ(MtCfgSrvDbState(), MTCFG_DB_STATE_OPEN);
    EXPECT_EQ(ReadFile(root_.Backup()), "an earlier backup");
    EXPECT_EQ(ReadFile(root_.Backup(1)), bad);
    EXPECT_TRUE(logs.Has("[CMtConfigServiceIns::LoadCfg]LoadCfg at path: " + root_.Db() + "  failed"));
    EXPECT_TRUE(logs.Has("[CMtConfigServiceIns::LoadCfg]the damaged database was moved to " + root_.Backup(1)));
    EXPECT_EQ(SideDb(root_.Db()).Rows().size(), MTCFG_DEFAULT_COUNT);
    EXPECT_EQ(Dss(kU32Key), DefaultBytes(kU32Key));
    ASSERT_TRUE(ConfigServiceStop());
    unlink(root_.Backup(1).c_str());
    unlink(root_.Db().c_str());
  }
}

TEST_F(CfgSrvFile, LockedFileIsLeftAloneAndTheServiceRunsOnDefaultsInMemory) {
  MakeDbWithValue();
  const u32 counter = ChangeCounter(root_.Db());
  SideDb locker(root_.Db());
  ASSERT_TRUE(locker.ok());
  ASSERT_EQ(locker.Exec("BEGIN EXCLUSIVE;"), SQLITE_OK);
  LogLines logs;
  ASSERT_TRUE(StartCfg());
  EXPECT_EQ(MtCfgSrvDbState(), MTCFG_DB_STATE_MEMORY);
  EXPECT_TRUE(logs.Has("it is left alone, the service runs on defaults in memory and changes are not stored"))
      << logs.Text();
  EXPECT_EQ(Dss(kU32Key), DefaultBytes(kU32Key));
  EXPECT_EQ(Dss(kOtherKey), DefaultBytes(kOtherKey));
  EXPECT_FALSE(SetCommandNotified());
  EXPECT_TRUE(logs.Has("[CMtConfigServiceIns::OnCfgMsg]key(emHD_Cfg_AecDebug) not stored: the service runs without "
                       "its database"));
  ASSERT_EQ(locker.Exec("ROLLBACK;"), SQLITE_OK);
  EXPECT_FALSE(Exists(root_.Backup()));
  EXPECT_EQ(ChangeCounter(root_.Db()), counter);
  EXPECT_EQ(SideDb(root_.Db()).Rows().at(kU32Key), value_.SerializeAsString());
}

TEST_F(CfgSrvFile, ReadOnlyFileIsLoadedAndNeverWritten) {
  MakeDbWithValue();
  const std::string conf = root_.path() + "/conf";
  ASSERT_EQ(chmod(root_.Db().c_str(), 0444), 0);
  ASSERT_EQ(chmod(conf.c_str(), 0555), 0);
  {
    ScopedFilePermissions perms;
    if (!perms.ok() && getuid() == 0) GTEST_SKIP() << "root can't be held to file permissions here";
    LogLines logs;
    ASSERT_TRUE(StartCfg());
    EXPECT_EQ(MtCfgSrvDbState(), MTCFG_DB_STATE_READONLY);
    EXPECT_TRUE(logs.Has("is read-only: its values are loaded, changes are not stored")) << logs.Text();
    EXPECT_EQ(Dss(kU32Key), value_.SerializeAsString());
    EXPECT_FALSE(SetCommandNotified());
    EXPECT_TRUE(logs.Has("[CMtConfigServiceIns::OnCfgMsg]update KV to db failed(key:emHD_Cfg_AecDebug")) << logs.Text();
    ASSERT_TRUE(ConfigServiceStop());
  }
  chmod(conf.c_str(), 0755);
  chmod(root_.Db().c_str(), 0644);
  EXPECT_EQ(ReadFile(root_.Db()), stored_);
  EXPECT_FALSE(Exists(root_.Backup()));
}

TEST_F(CfgSrvFile, MissingDirectoryRunsInMemory) {
  ASSERT_EQ(rmdir((root_.path() + "/conf/sec/enc").c_str()) | rmdir((root_.path() + "/conf/sec/mt").c_str()) |
                rmdir((root_.path() + "/conf/sec/sign").c_str()) | rmdir((root_.path() + "/conf/sec").c_str()) |
                rmdir((root_.path() + "/conf").c_str()),
            0);
  ASSERT_TRUE(StartCfg());
  EXPECT_EQ(MtCfgSrvDbState(), MTCFG_DB_STATE_MEMORY);
  EXPECT_EQ(Dss(kU32Key), DefaultBytes(kU32Key));
  EXPECT_FALSE(Exists(root_.Db()));
  EXPECT_FALSE(Exists(root_.Backup()));
}

TEST_F(CfgSrvFile, RowsThatAreNoValueOfTheirKeyAreKeptAndTheDefaultIsUsed) {
  MakeDbWithValue();
  const std::string garbage = "\xff\xff\xff";
  const std::string tooLong(MTCFG_VALUE_MAX + 1, '\x08');
  {
    SideDb db(root_.Db());
    ASSERT_TRUE(db.Put(kU32Key, garbage));
    ASSERT_TRUE(db.Put(kOtherKey, tooLong));
    ASSERT_EQ(db.Exec("UPDATE mtcfg SET v = NULL WHERE k = 'emHD_Cfg_CallOutRing';"), SQLITE_OK);
  }
  LogLines logs;
  ASSERT_TRUE(StartCfg());
  EXPECT_EQ(Dss(kU32Key), DefaultBytes(kU32Key));
  EXPECT_EQ(Dss(kOtherKey), DefaultBytes(kOtherKey));
  EXPECT_EQ(Dss("emHD_Cfg_CallOutRing"), DefaultBytes("emHD_Cfg_CallOutRing"));
  EXPECT_TRUE(logs.Has("[CMtConfigServiceIns::LoadCfg]the stored value of emHD_Cfg_AecDebug (3 bytes) is not a "
                       "mt.TU32; the row is kept, the default is used"))
      << logs.Text();
  EXPECT_TRUE(logs.Has("[CMtConfigServiceIns::LoadCfg]the stored value of emHD_Cfg_CallInRing is 16385 bytes, above "
                       "the limit 16384; the row is kept, the default is used"));
  const auto rows = SideDb(root_.Db()).Rows();
  EXPECT_EQ(rows.at(kU32Key), garbage);
  EXPECT_EQ(rows.at(kOtherKey), tooLong);
  // NULL is no value: the default takes the row.
  EXPECT_EQ(rows.at("emHD_Cfg_CallOutRing"), DefaultBytes("emHD_Cfg_CallOutRing"));
}

}  // namespace
}  // namespace cfgtest
