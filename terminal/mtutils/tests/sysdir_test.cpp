// Root directories and the directory lookup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mtutils/mtutils.h"

namespace {

std::string Dir(int id, int logFlag, u32 size = 256, BOOL32* found = nullptr) {
  char buf[256];
  memset(buf, 'Z', sizeof(buf));
  const BOOL32 r = MtSysCtrlGetDir(id, buf, size, logFlag);
  if (found != nullptr) *found = r;
  if (!r) return "<none>";
  return size == 0 ? "<empty>" : std::string(buf);
}

TEST(SysDir, BuiltInLookupOfTheConfigurationAndLogDirectories) {
  MtSysCtrlSetRootDir("/data/root", 0);
  MtSysCtrlSetRootDir("/data/logs", 1);
  EXPECT_EQ(Dir(MTUTILS_DIR_ID_CONF, 0), "/data/root/conf/");
  EXPECT_EQ(Dir(MTUTILS_DIR_ID_LOG, 1), "/data/logs/log/");
  // The flag must match the id as well as pick the root, so the log directory is not found under
  // flag 0.
  EXPECT_EQ(Dir(MTUTILS_DIR_ID_LOG, 0), "<none>");
  EXPECT_EQ(Dir(MTUTILS_DIR_ID_CONF, 1), "<none>");
  EXPECT_EQ(Dir(99, 0), "<none>");
  // Nine characters and the terminator fill the ten bytes; a cut path still counts as success.
  EXPECT_EQ(Dir(MTUTILS_DIR_ID_CONF, 0, 10), "/data/roo");
  EXPECT_EQ(Dir(MTUTILS_DIR_ID_CONF, 0, 0), "<empty>");
  EXPECT_FALSE(MtSysCtrlGetDir(MTUTILS_DIR_ID_CONF, nullptr, 10, 0));

  // Roots keep at most 127 characters; an empty root gives the bare path.
  MtSysCtrlSetRootDir(std::string(200, 'r').c_str(), 0);
  EXPECT_EQ(Dir(MTUTILS_DIR_ID_CONF, 0), std::string(127, 'r') + "/conf/");
  MtSysCtrlSetRootDir(nullptr, 0);
  EXPECT_EQ(Dir(MTUTILS_DIR_ID_CONF, 0), "/conf/");
}

std::vector<std::string> g_roots;
void FakeSetRoot(const char* path, int kind) { g_roots.push_back(std::to_string(kind) + ":" + (path ? path : "")); }
BOOL32 FakeGetDir(int id, char* buf, u32 size, int flag) {
  // "/enc" and its terminator need five bytes.
  if (id != 7 || flag != 0 || size < 5) return FALSE;
  strcpy(buf, "/enc");
  return TRUE;
}

TEST(SysDir, TheConfigurationLayerTakesOverWithoutChangingCallers) {
  g_roots.clear();
  MtSysCtrlSetRootDir("/cfg", 0);
  MtSysCtrlSetRootDir("/log-root", 1);
  const TMtDirTable table = {&FakeSetRoot, &FakeGetDir};
  MtSysCtrlSetDirTable(&table);
  // The roots set so far reach the table at once, later ones as they come.
  ASSERT_EQ(g_roots.size(), 2u);
  EXPECT_EQ(g_roots[0], "0:/cfg");
  EXPECT_EQ(g_roots[1], "1:/log-root");
  MtSysCtrlSetRootDir("/cfg2", 0);
  EXPECT_EQ(g_roots.back(), "0:/cfg2");
  EXPECT_EQ(Dir(7, 0), "/enc");
  // While a table is set, its refusal is final and the built-in paths are not tried.
  EXPECT_EQ(Dir(MTUTILS_DIR_ID_CONF, 0), "<none>");
  MtSysCtrlSetDirTable(nullptr);
  // The root set while the table was in place was kept here too.
  EXPECT_EQ(Dir(MTUTILS_DIR_ID_CONF, 0), "/cfg2/conf/");
}

}  // namespace
