// The configuration commands typed into the platform's telnet console while
// the service runs.
#include "console_util.h"
#include "cfgsrv_test_util.h"

namespace cfgtest {
namespace {

class CfgSrvConsole : public CfgFixture {
 protected:
  void SetUp() override {
    console_.reset(new ConsolePlatform);
    ASSERT_TRUE(console_->ok());
    CfgFixture::SetUp();
  }
  void TearDown() override {
    CfgFixture::TearDown();
    console_.reset();
  }
  std::unique_ptr<ConsolePlatform> console_;
};

TEST_F(CfgSrvConsole, HelpVersionAndKeysWithSecretsMasked) {
  ASSERT_TRUE(StartCfg());
  ConsoleClient c;
  ASSERT_TRUE(c.Login(console_->port()));
  const std::string help = c.Run("mtconfighelp");
  EXPECT_NE(help.find("mtconfigver():print version of mtconfig\n"
                      "mtconfigshowkey(s8* pszKey):print the value of key\n"
                      "mtconfigshowallkey():print the value of all key\n"),
            std::string::npos)
      << help;
  EXPECT_NE(c.Run("mtconfigver").find("version: mtconfig-1.1.20150613   compile time: "), std::string::npos);

  const std::string line(65, '=');
  // The access-point login's default carries the built-in password: masked.
  const std::string login = c.Run("mtconfigshowkey \"emMt_Cfg_ApsLoginParam\"");
  EXPECT_NE(login.find(line + "\n"), std::string::npos) << login;
  EXPECT_NE(login.find("username: \"name\""), std::string::npos) << login;
  EXPECT_EQ(login.find(MtCfgApsDefaultPassword()), std::string::npos) << login;

  const std::string none = c.Run("mtconfigshowkey \"emMt_Cfg_NoSuchKey\"");
  EXPECT_NE(none.find(line + "\n[CFuncShowKey::ShowKey]not find the showfunc!\n" + line + "\n"), std::string::npos)
      << none;
  EXPECT_NE(c.Run("mtconfigshowkey").find("[mtconfigshowkey]key is null\n"), std::string::npos);

  // Every key, in key order.
  const std::string all = c.Run("mtconfigshowallkey", "Return value:", 20000);
  EXPECT_NE(all.find("key = emHD_Cfg_AecDebug\n" + std::string(65, '-') + "\n"), std::string::npos);
  EXPECT_EQ(all.find(MtCfgApsDefaultPassword()), std::string::npos);
}

}  // namespace
}  // namespace cfgtest
