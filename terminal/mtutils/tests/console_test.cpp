// The utility library's console commands, typed into the platform's console.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "console_util.h"
#include "mtutils/mtutils.h"
#include "nex/nexlog.h"

namespace {

// The library's commands are typed over a real telnet login and their replies compared as text.
// ToConsole is the print function given to MtUtilsInit; it passes the finished text on through
// "%s", so a percent sign in it is not read as a format again. The platform must be up before the
// library starts and the client logs in.
void ToConsole(const char* szFormat, ...) {
  char buf[2048];
  va_list ap;
  va_start(ap, szFormat);
  vsnprintf(buf, sizeof(buf), szFormat, ap);
  va_end(ap);
  NexPrintf(1, 0, "%s", buf);
}

TEST(UtilsConsole, HelpVersionAndBlockListing) {
  ConsolePlatform platform;
  ASSERT_TRUE(platform.ok());
  ASSERT_TRUE(MtUtilsInit(&ToConsole));
  // The replies below still have to arrive through ToConsole, so the null must not replace it.
  ASSERT_TRUE(MtUtilsInit(nullptr));  // a second start changes nothing
  ConsoleClient c;
  ASSERT_TRUE(c.Login(platform.port()));

  const std::string help = c.Run("mtutilshelp");
  EXPECT_NE(help.find("mtshowblock():print block info\n"), std::string::npos) << help;
  EXPECT_NE(help.find("mtutilsver():print version of mtutils\n"), std::string::npos);
  const std::string ver = c.Run("mtutilsver");
  EXPECT_NE(ver.find("version: mtutils-1.1.20140513   compile time: "), std::string::npos) << ver;

  // Task 7: renaming an entry never needs room in the name table.
  CBlockManage* m = CBlockManage::GetInstance();
  ASSERT_EQ(MtRegTaskName(7, "consoletest"), 0u);
  CBlockManage::TBlockNode* node = m->RegBlockInfo(7, "waiting for the answer");
  ASSERT_NE(node, nullptr);
  const std::string shown = c.Run("mtshowblock");
  EXPECT_NE(shown.find("TaskID:00000007\nTaskName:consoletest\nDescription->waiting for the answer\n"),
            std::string::npos)
      << shown;
  // The registry outlives this test, so the node is handed back.
  EXPECT_TRUE(m->UnRegBlockInfo(node));
}

}  // namespace
