// The path table below temporary roots, directory modes, the utilities'
// directory lookup, and the terminal model.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "mtcfgtestutil.h"
#include "mtconfigservice/mtcfgpath.h"
#include "mtutils/mtsysdir.h"
#include "structcfg.pb.h"

namespace {

using mtcfgtest::Console;
using mtcfgtest::IsDir;
using mtcfgtest::FileMode;
using mtcfgtest::TempDir;

const bool g_paths_platform = mtcfgtest::UsePlatformEnv();

std::string File(int id, int log = 0) {
  char buf[MTCFG_PATH_MAX];
  memset(buf, '#', sizeof(buf));
  if (!MtCfgGetFilePath(id, buf, sizeof(buf), log)) return "<none>";
  return buf;
}

std::string Dir(int id, int log = 0) {
  char buf[MTCFG_PATH_MAX];
  if (!MtCfgGetDir(id, buf, sizeof(buf), log)) return "<none>";
  return buf;
}

// Both roots on fresh directories, the table made.
class Paths : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(conf_.path().empty());
    ASSERT_FALSE(log_.path().empty());
    MtCfgSetRootDir(conf_.path().c_str(), 0);
    MtCfgSetRootDir(log_.path().c_str(), 1);
    ASSERT_EQ(MtCfgMakePaths(), TRUE);
  }
  TempDir conf_;
  TempDir log_;
};

TEST_F(Paths, RowsBelowTheRoots) {
  const std::string r = conf_.path();
  struct Case {
    int id;
    const char* rel;
  };
  const Case files[] = {
      {1, "/conf/mtcfg.db"},         {2, "/conf/mtdbgcfg.json"},     {4, "/data/data/upgrade.stat"},
      {7, "/conf/mtcfg.corrupt"},    {10, "/conf/vtxca.pem"},        {11, "/conf/dvcasm2.pem"},
      {12, "/conf/sec/calist.pem"},  {13, "/conf/sec/mt/mtcrt.pem"}, {14, "/conf/sec/mt/mtkey"},
      {15, "/conf/sec/sign/mtcrt.pem"}, {16, "/conf/sec/sign/mtkey"}, {17, "/conf/sec/enc/mtcrt.pem"},
      {18, "/conf/sec/enc/mtkey"},
  };
  for (const Case& c : files) EXPECT_EQ(File(c.id), r + c.rel) << c.id;
  const Case dirs[] = {{2, "/conf/"}, {5, "/conf/sec/"}, {6, "/conf/sec/mt/"}, {7, "/conf/sec/enc/"},
                       {8, "/conf/sec/sign/"}};
  for (const Case& c : dirs) EXPECT_EQ(Dir(c.id), r + c.rel) << c.id;

  // Ids of one space are not ids of the other; the log entries need the flag.
  EXPECT_EQ(File(9), "<none>");
  EXPECT_EQ(File(9, 1), log_.path() + "/log/mtlog.txt");
  EXPECT_EQ(File(1, 1), "<none>");
  EXPECT_EQ(Dir(3), "<none>");
  EXPECT_EQ(Dir(3, 1), log_.path() + "/log/");
  EXPECT_EQ(Dir(2, 1), "<none>");
  for (int id : {0, 3, 5, 6, 8, 9, 19, -1}) EXPECT_EQ(File(id), "<none>") << id;
  for (int id : {0, 1, 3, 4, 9}) EXPECT_EQ(Dir(id), "<none>") << id;
}

TEST_F(Paths, DirectoriesAndTheirModes) {
  const std::string r = conf_.path();
  const unsigned plain = 0755u & ~mtcfgtest::Umask();
  EXPECT_TRUE(IsDir(r + "/conf"));
  EXPECT_EQ(FileMode(r + "/conf"), plain);
  for (const char* sec : {"/conf/sec", "/conf/sec/mt", "/conf/sec/enc", "/conf/sec/sign"}) {
    ASSERT_TRUE(IsDir(r + sec)) << sec;
    EXPECT_EQ(FileMode(r + sec), 0700u) << sec;
  }
  EXPECT_TRUE(IsDir(log_.path() + "/log"));
  EXPECT_EQ(FileMode(log_.path() + "/log"), plain);
  // Files' folders that are no directory rows are not made.
  EXPECT_FALSE(IsDir(r + "/data"));
}

TEST_F(Paths, KeyFoldersLeftOpenAreClosed) {
  const std::string r = conf_.path();
  ASSERT_EQ(chmod((r + "/conf/sec").c_str(), 0777), 0);
  ASSERT_EQ(chmod((r + "/conf/sec/enc").c_str(), 0750), 0);
  ASSERT_EQ(MtCfgMakePaths(), TRUE);
  EXPECT_EQ(FileMode(r + "/conf/sec"), 0700u);
  EXPECT_EQ(FileMode(r + "/conf/sec/enc"), 0700u);
  // Made again from the same roots: the rows are not prefixed twice.
  EXPECT_EQ(File(1), r + "/conf/mtcfg.db");
}

TEST_F(Paths, CopiesAreBoundedAndTerminated) {
  const std::string full = conf_.path() + "/conf/mtcfg.db";
  char buf[10];
  memset(buf, '#', sizeof(buf));
  ASSERT_EQ(MtCfgGetFilePath(1, buf, sizeof(buf), 0), TRUE);
  EXPECT_EQ(std::string(buf), full.substr(0, 9));
  // A found id with size 0 copies nothing; an unknown id leaves the buffer.
  memset(buf, '#', sizeof(buf));
  EXPECT_EQ(MtCfgGetFilePath(1, buf, 0, 0), TRUE);
  EXPECT_EQ(MtCfgGetFilePath(99, buf, sizeof(buf), 0), FALSE);
  EXPECT_EQ(MtCfgGetDir(99, buf, sizeof(buf), 0), FALSE);
  EXPECT_EQ(buf[0], '#');
  EXPECT_EQ(MtCfgGetFilePath(1, nullptr, 10, 0), FALSE);
  EXPECT_EQ(MtCfgGetDir(2, nullptr, 10, 0), FALSE);
  EXPECT_EQ(MtCfgLookupDir(2, nullptr, 10, 0), FALSE);

  char root[MTCFG_PATH_MAX];
  ASSERT_EQ(MtCfgGetRootDir(root, sizeof(root)), TRUE);
  EXPECT_EQ(std::string(root), conf_.path());
  char small[4];
  ASSERT_EQ(MtCfgGetRootDir(small, sizeof(small)), TRUE);
  EXPECT_EQ(std::string(small), conf_.path().substr(0, 3));
  EXPECT_EQ(MtCfgGetRootDir(nullptr, 10), FALSE);
}

TEST_F(Paths, LongRootsAreCut) {
  const std::string longer = conf_.path() + "/" + std::string(200, 'x');
  MtCfgSetRootDir(longer.c_str(), 0);
  char root[MTCFG_PATH_MAX];
  ASSERT_EQ(MtCfgGetRootDir(root, sizeof(root)), TRUE);
  EXPECT_EQ(std::string(root), longer.substr(0, MTCFG_ROOT_DIR_MAX));
  ASSERT_EQ(MtCfgMakePaths(), TRUE);
  EXPECT_EQ(File(18), longer.substr(0, MTCFG_ROOT_DIR_MAX) + "/conf/sec/enc/mtkey");
  EXPECT_EQ(FileMode(longer.substr(0, MTCFG_ROOT_DIR_MAX) + "/conf/sec/sign"), 0700u);
  MtCfgSetRootDir(nullptr, 0);
  ASSERT_EQ(MtCfgGetRootDir(root, sizeof(root)), TRUE);
  EXPECT_EQ(std::string(root), "");
}

// The utilities' lookup serves this table once it is installed.
TEST_F(Paths, UtilitiesServeTheWholeTable) {
  char buf[MTCFG_PATH_MAX];
  ASSERT_EQ(MtSysCtrlGetDir(MTCFG_DIR_SEC_SIGN, buf, sizeof(buf), 0), TRUE);
  EXPECT_EQ(std::string(buf), conf_.path() + "/conf/sec/sign/");
  ASSERT_EQ(MtSysCtrlGetDir(MTCFG_DIR_LOG, buf, sizeof(buf), 1), TRUE);
  EXPECT_EQ(std::string(buf), log_.path() + "/log/");
  EXPECT_EQ(MtSysCtrlGetDir(MTCFG_DIR_LOG, buf, sizeof(buf), 0), FALSE);

  // Roots set through the utilities reach this table.
  TempDir other;
  MtSysCtrlSetRootDir(other.path().c_str(), 0);
  ASSERT_EQ(MtCfgMakePaths(), TRUE);
  ASSERT_EQ(MtSysCtrlGetDir(MTCFG_DIR_CONF, buf, sizeof(buf), 0), TRUE);
  EXPECT_EQ(std::string(buf), other.path() + "/conf/");
  EXPECT_EQ(File(1), other.path() + "/conf/mtcfg.db");
  EXPECT_EQ(FileMode(other.path() + "/conf/sec/mt"), 0700u);
}

// Lookups from other tasks while the table is made again see whole paths.
TEST_F(Paths, LookupsWhileTheTableIsMade) {
  TempDir other;
  const std::string a = conf_.path() + "/conf/mtcfg.db";
  const std::string b = other.path() + "/conf/mtcfg.db";
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; t++) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        const std::string got = File(MTCFG_FILE_DB);
        if (got != a && got != b) bad++;
        char buf[MTCFG_PATH_MAX];
        if (!MtSysCtrlGetDir(MTCFG_DIR_SEC, buf, sizeof(buf), 0)) bad++;
      }
    });
  }
  for (int i = 0; i < 20; i++) {
    MtCfgSetRootDir((i % 2 == 0 ? other : conf_).path().c_str(), 0);
    MtCfgMakePaths();
  }
  stop = true;
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(bad.load(), 0);
}

// ---- Terminal model ---------------------------------------------------------------

void SetPathsModel(int model) {
  mt::TTerminalInfo info;
  info.set_model(static_cast<mt::EmMtModel>(model));
  info.set_model_name("m");
  ASSERT_EQ(mtDscSetData("emMt_Rt_TerlInfo", &info), 0);
}

TEST(Model, ProductIds) {
  struct Case {
    int model;
    const char* product;      // GetProductIdAndVersionId; null: left as it was
    const char* pc_product;   // MtGetProductInfo
  };
  const Case cases[] = {
      {1, "nimbo_for_windows", "Vtxpcmt"},
      {8, "nimbo_for_android_phone", "Vtxpcmt"},
      {9, "nimbo_r820_1080p60", "nimbo_r820_1080p60"},
      {12, "orvisa_r820_1080p", "orvisa_r820_1080p"},
      {16, "Plexion", "Plexion"},
      {17, "NPipad", "NPipad"},
      {18, "NPiphone", "NPiphone"},
      {19, "NPAndroidPhone", "NPAndroidPhone"},
      {20, "NPAndroidPad", "NPAndroidPad"},
      {51, "nimbo_for_windows_s", "nimbo_for_windows_s"},
      {55, "nimbo_for_android_phone", "nimbo_for_android_phone"},
      {21, nullptr, nullptr},
      {0, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SetPathsModel(c.model);
    EXPECT_EQ(MtGetTerminalModel(), static_cast<u32>(c.model));
    Console console;
    std::string product = "before", version;
    GetProductIdAndVersionId(product, version);
    EXPECT_EQ(product, c.product != nullptr ? c.product : "before") << c.model;
    EXPECT_EQ(version, "QV-81");
    product = "before";
    MtGetProductInfo(product, version);
    EXPECT_EQ(product, c.pc_product != nullptr ? c.pc_product : "before") << c.model;
    EXPECT_EQ(version, "8");
    const bool printed = console.Text().find("[GetProductIdAndVersionId] not find productid, model=" +
                                             std::to_string(c.model)) != std::string::npos;
    EXPECT_EQ(printed, c.product == nullptr) << c.model;
  }
}

TEST(Model, ModelByProductId) {
  EXPECT_EQ(MtModelByProductId("nimbo_for_windows"), 1u);
  EXPECT_EQ(MtModelByProductId("nimbo_for_android_phone"), 8u);
  EXPECT_EQ(MtModelByProductId("nimbo_for_android_phone_s"), 55u);
  EXPECT_EQ(MtModelByProductId("orvisa_r820_oem_1080p"), 15u);
  EXPECT_EQ(MtModelByProductId("NPipad"), 17u);
  EXPECT_EQ(MtModelByProductId("NPiphone"), 18u);
  EXPECT_EQ(MtModelByProductId("NPAndroidPhone"), 19u);
  EXPECT_EQ(MtModelByProductId("NPAndroidPad"), 20u);
  EXPECT_EQ(MtModelByProductId("npiphone"), 0u);
  EXPECT_EQ(MtModelByProductId("Vtxpcmt"), 0u);
  EXPECT_EQ(MtModelByProductId(""), 0u);
  EXPECT_EQ(MtModelByProductId(nullptr), 0u);
  EXPECT_STREQ(MtCfgEmptyText(), "");
}

TEST(Model, Groups) {
  struct Case {
    int model;
    bool sec, mobile, nimbo, soft;
  };
  const Case cases[] = {
      {0, false, false, false, false},  {1, false, false, true, true},   {2, false, true, true, true},
      {9, false, false, true, false},   {12, false, false, false, false}, {14, false, false, true, false},
      {17, false, true, false, false},  {21, false, false, false, false}, {51, true, false, true, true},
      {52, true, true, true, true},     {55, true, true, true, true},
  };
  for (const Case& c : cases) {
    SetPathsModel(c.model);
    EXPECT_EQ(MtIsSecSoftMtModel() != FALSE, c.sec) << c.model;
    EXPECT_EQ(MtIsMobileOrSecModel() != FALSE, c.mobile) << c.model;
    EXPECT_EQ(MtIsNimboModel() != FALSE, c.nimbo) << c.model;
    EXPECT_EQ(MtIsSoftMtModel() != FALSE, c.soft) << c.model;
  }
  // A model that can't be read counts as 0.
  ASSERT_EQ(SetData("emMt_Rt_TerlInfo", "\xff", 1), 0);
  EXPECT_EQ(MtGetTerminalModel(), 0u);
  EXPECT_FALSE(MtIsSoftMtModel());
}

}  // namespace
