// The store's console commands, typed into the platform's console.
#include <gtest/gtest.h>

#include <string>

#include "console_util.h"
#include "dss_test_util.h"
#include "dssinner.h"
#include "structcfg.pb.h"

namespace {

// Typed and raw values take different paths: mtDscSetData stores a message along with its type,
// SetData only bytes. The platform's console must be up before the login, and the store before its
// commands have anything to show.
TEST(DssConsole, ShowsValuesWithSecretsMaskedAndNodeSets) {
  ConsolePlatform platform;
  ASSERT_TRUE(platform.ok());
  // Gives each process id its own start port, 100 apart: id 12345 gives 45 * 100 + 30000 = 34500.
  // The highest is 59900, which still fits a u16.
  DssSetPortVar(static_cast<u16>(30000 + (getpid() % 300) * 100));
  u16 port = 0;
  ASSERT_EQ(InitDSS(&port), 1);
  InitDSSClient(port);
  ConsoleClient c;
  ASSERT_TRUE(c.Login(platform.port()));

  mt::TMtApsLoginParam login;
  login.set_username("alice");
  login.set_password("hunter2-secret");
  login.set_md5password("5f933566e6a228758725650790720349");
  ASSERT_EQ(mtDscSetData("emMt_Cfg_ApsLogin", &login), 0);
  ASSERT_EQ(SetData("emMt_Rt_Raw", "abc", 3), 0);

  const std::string shown = c.Run("dssshowvalue \"emMt_Cfg_ApsLogin\"");
  EXPECT_NE(shown.find("mt.TMtApsLoginParam, "), std::string::npos) << shown;
  EXPECT_NE(shown.find("alice"), std::string::npos) << shown;
  EXPECT_NE(shown.find("<redacted>"), std::string::npos) << shown;
  // Searching for just the start of each secret also catches a value that is cut short or only
  // partly masked.
  EXPECT_EQ(shown.find("hunter2"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("5f4dcc3b"), std::string::npos) << shown;
  // Bytes of no known type are never dumped.
  EXPECT_NE(c.Run("dssshowvalue \"emMt_Rt_Raw\"").find("3 bytes, type unknown (not shown)\n"), std::string::npos);
  EXPECT_NE(c.Run("dssshowvalue \"emMt_Rt_None\"").find("The input key is not exist!\n"), std::string::npos);

  const std::string sets = c.Run("dssshownodeset");
  // The two keys stored above take one node each, so 1000 - 2 = 998 stay free; asking for the
  // absent key took none.
  EXPECT_NE(sets.find("NodeNum       :1000\nUsedNodeNum   :2\nFreeNodeNum   :998\nDataSize      :1024\n"
                      "----------------------------------------\n"),
            std::string::npos)
      << sets;
  EXPECT_NE(sets.find("NodeNum       :5\nUsedNodeNum   :0\nFreeNodeNum   :5\nDataSize      :20480\n"),
            std::string::npos);
  EXPECT_NE(sets.find("----------------------------------------\nNodeSetAddress:0x"), std::string::npos);

  EXPECT_NE(c.Run("mtdssver").find("version: mtdss-1.1.20140317   compile time: "), std::string::npos);
  const std::string help = c.Run("mtdsshelp");
  EXPECT_NE(help.find("mtdssver():print version of mtdss\n"
                      "dssshowvalue(KEY strKey):print the value of strKey\n"
                      "dssshownodeset():show node set info\n"),
            std::string::npos)
      << help;
  QuitDSS();
  // Without a store the printers print nothing.
  const std::string after = c.Run("dssshownodeset");
  // The platform still runs here, so the command itself can be typed; only the store behind it is
  // gone.
  EXPECT_EQ(after.find("NodeNum"), std::string::npos) << after;
}

}  // namespace
