// The API's console commands, typed into the platform's console.
#include <gtest/gtest.h>

#include <string>

#include "console_util.h"
#include "mtbaseapi/mtbaseapi.h"
#include "mtlog/mtlog.h"

namespace {

TEST(ApiConsole, VersionsAndHelp) {
  ConsolePlatform platform;
  ASSERT_TRUE(platform.ok());
  ASSERT_EQ(0u, VtxMt_BSInitalize(0));
  ConsoleClient c;
  ASSERT_TRUE(c.Login(platform.port()));
  const std::string base = c.Run("mtbaseapiver");
  EXPECT_NE(std::string::npos, base.find("version: mtbaseapi-1.1.20140317   compile time: ")) << base;
  // These two print through the printf switch.
  lcprintfon();
  const std::string api = c.Run("mtapiver");
  EXPECT_NE(std::string::npos, api.find("version: mtapi-1.0.1.20140630   compile time: ")) << api;
  const std::string help = c.Run("mtapihelp");
  EXPECT_NE(std::string::npos, help.find("mtapiver(): print mtapi version\n")) << help;
  lcprintfoff();
  EXPECT_EQ(std::string::npos, c.Run("mtapiver").find("version: mtapi-"));
  EXPECT_EQ(0u, VtxMt_BSUninitalize());
}

}  // namespace
