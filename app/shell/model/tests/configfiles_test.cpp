// The application's settings file, login-user list and dump files in a
// private home folder.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <thread>

#include "foundation/plist.h"
#include "nimbotest/files.h"
#include "shellmodel/configfilecontroller.h"
#include "shelltest/model_test.h"

namespace {

using foundation::PlistArray;
using foundation::PlistDict;
using foundation::PlistValue;

PlistDict Entry(const std::string& user, bool save = false, bool autoLogin = false) {
  PlistDict d;
  d[kUsernameKey] = user;
  d[kSavePasswordKey] = save;
  d[kAutoLoginKey] = autoLogin;
  return d;
}

std::vector<std::string> Users() {
  std::vector<std::string> v;
  auto list = ConfigFileController::getSystemAllLoginUserArray();
  if (!list) return v;
  for (const PlistValue& e : *list) v.push_back(*e.dict()->at(kUsernameKey).string());
  return v;
}

class ConfigFiles : public testing::Test {
 protected:
  shelltest::ShellHome home_;
  shelltest::ShellLogLines log_;
};

TEST_F(ConfigFiles, FoldersAreTheConfigurationAndStateRoots) {
  EXPECT_EQ(ConfigFileController::configFilePath(), home_.ConfigRoot());
  EXPECT_EQ(ConfigFileController::documentFilePath(), home_.StateRoot());
  EXPECT_EQ(ConfigFileController::dataFilePathInDocument("NPLog.txt"), home_.StateRoot() + "/NPLog.txt");
  struct stat st {};
  ASSERT_EQ(stat(home_.StateRoot().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(ConfigFileController::dataFilePath("../escape"), std::nullopt);
}

TEST_F(ConfigFiles, FirstStartWritesTheDefaultsAndASecondLeavesThemAlone) {
  ConfigFileController::createSystemSettingConfigFile();
  auto automatic = ConfigFileController::getSystemSettingPathValueWithKey(kAutoConfigServerAddressKey);
  ASSERT_TRUE(automatic);
  EXPECT_EQ(automatic->boolean(), true);
  auto address = ConfigFileController::getSystemSettingPathValueWithKey(kServerAddressKey);
  ASSERT_TRUE(address);
  EXPECT_EQ(*address->string(), "");

  ConfigFileController::modifySystemSettingPathValueOnKey(kServerAddressKey, std::string("10.1.2.3"));
  ConfigFileController::createSystemSettingConfigFile();
  EXPECT_EQ(log_.Count("本地系统设置文件已存在"), 1u);
  EXPECT_EQ(*ConfigFileController::getSystemSettingPathValueWithKey(kServerAddressKey)->string(), "10.1.2.3");

  EXPECT_EQ(ConfigFileController::getSystemSettingPathValueWithKey("NewerKey"), std::nullopt);
  EXPECT_EQ(log_.Count("getSystemSettingPathValueWithKey 这个是新增的KEY"), 1u);
}

TEST_F(ConfigFiles, MissingAndGarbageSettingsFiles) {
  // Missing: read nothing, write nothing.
  EXPECT_EQ(ConfigFileController::getSystemSettingPathValueWithKey(kServerAddressKey), std::nullopt);
  EXPECT_EQ(log_.Count("getSystemSettingPathValueWithKey 本地配置文件不存在"), 1u);
  ConfigFileController::modifySystemSettingPathValueOnKey(kServerAddressKey, std::string("x"));
  EXPECT_EQ(log_.Count("modifySystemSettingPathValueOnKey 本地配置文件不存在"), 1u);
  struct stat st {};
  EXPECT_NE(stat(home_.SystemFile("SystemSetting.plist").c_str(), &st), 0);

  // Garbage, or a plist of another shape: read as absent, made again.
  for (const char* text : {"\x01\x02garbage", "<?xml version=\"1.0\"?><plist><array/></plist>"}) {
    ASSERT_TRUE(nimbotest::WriteFile(home_.SystemFile("SystemSetting.plist"), text));
    EXPECT_EQ(ConfigFileController::getSystemSettingPathValueWithKey(kServerAddressKey), std::nullopt);
    ConfigFileController::modifySystemSettingPathValueOnKey(kServerAddressKey, std::string("host.example"));
    EXPECT_EQ(*ConfigFileController::getSystemSettingPathValueWithKey(kServerAddressKey)->string(), "host.example");
    EXPECT_EQ(ConfigFileController::getSystemSettingPathValueWithKey(kAutoConfigServerAddressKey)->boolean(), true);
    ASSERT_TRUE(nimbotest::WriteFile(home_.SystemFile("SystemSetting.plist"), text));
    ConfigFileController::createSystemSettingConfigFile();
    EXPECT_EQ(*ConfigFileController::getSystemSettingPathValueWithKey(kServerAddressKey)->string(), "");
  }
}

TEST_F(ConfigFiles, AccountsAreKeptOnceEachByLastSignIn) {
  EXPECT_EQ(ConfigFileController::getSystemAllLoginUserArray(), std::nullopt);
  EXPECT_EQ(log_.Count("getSystemLoginUserFile 本地配置文件不存在"), 1u);
  ASSERT_TRUE(ConfigFileController::saveLoginUserInformationToSystemFile(Entry("A")));
  ASSERT_TRUE(ConfigFileController::saveLoginUserInformationToSystemFile(Entry("B")));
  ASSERT_TRUE(ConfigFileController::saveLoginUserInformationToSystemFile(Entry("A", true)));
  EXPECT_EQ(Users(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(ConfigFileController::getSystemAllLoginUserArray()->front().dict()->at(kSavePasswordKey).boolean(), true);
  // Letter case makes another account.
  ASSERT_TRUE(ConfigFileController::saveLoginUserInformationToSystemFile(Entry("a")));
  EXPECT_EQ(Users(), (std::vector<std::string>{"a", "A", "B"}));
  // No user name: not stored.
  EXPECT_FALSE(ConfigFileController::saveLoginUserInformationToSystemFile(PlistDict()));
  EXPECT_EQ(Users().size(), 3u);
}

TEST_F(ConfigFiles, AListThatIsNotAnArrayStaysAsItIs) {
  const std::string path = *ConfigFileController::getSystemSettingLoginUserFilePath();
  ASSERT_TRUE(nimbotest::WriteFile(path, "not a plist"));
  EXPECT_FALSE(ConfigFileController::saveLoginUserInformationToSystemFile(Entry("A")));
  EXPECT_EQ(nimbotest::ReadFile(path), "not a plist");
  EXPECT_EQ(ConfigFileController::getSystemAllLoginUserArray(), std::nullopt);
}

TEST_F(ConfigFiles, SavesFromManyThreadsKeepEveryAccountOnce) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++) {
    threads.emplace_back([t] {
      for (int i = 0; i < 10; i++)
        ConfigFileController::saveLoginUserInformationToSystemFile(Entry("user" + std::to_string((t * 10 + i) % 12)));
    });
  }
  for (auto& t : threads) t.join();
  std::vector<std::string> users = Users();
  std::sort(users.begin(), users.end());
  EXPECT_EQ(users.size(), 12u);
  EXPECT_EQ(std::unique(users.begin(), users.end()), users.end());
}

TEST_F(ConfigFiles, DumpsInStampFoldersAndTheCrashFile) {
  auto first = ConfigFileController::saveMainThreadContent("one", "20250101120000");
  auto second = ConfigFileController::saveMainThreadContent("two", "20250101120000");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, home_.StateRoot() + "/Thread/20250101120000/MainThreadFile.txt");
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(nimbotest::ReadFile(*first), "two");
  auto all = ConfigFileController::saveThreadContent("all", "");
  ASSERT_TRUE(all);
  EXPECT_EQ(*all, home_.StateRoot() + "/Thread/AllThreadFile.txt");
  EXPECT_EQ(ConfigFileController::saveThreadContent("x", "../up"), std::nullopt);
  auto crash = ConfigFileController::saveCrashContent("report");
  ASSERT_TRUE(crash);
  EXPECT_EQ(*crash, home_.StateRoot() + "/Crash/CrashFile.txt");
}

TEST(ConfigFilesWithoutHome, NoFolderGivesNoPathAndWritesNothing) {
  shelltest::ShellHome home;
  // A file where the folder should be: it cannot be made.
  ASSERT_TRUE(nimbotest::WriteFile(home.path() + "/.config", "file"));
  EXPECT_EQ(ConfigFileController::getSystemSettingPath(), std::nullopt);
  ConfigFileController::createSystemSettingConfigFile();
  EXPECT_EQ(ConfigFileController::getSystemSettingPathValueWithKey(kServerAddressKey), std::nullopt);
  EXPECT_FALSE(ConfigFileController::saveLoginUserInformationToSystemFile(Entry("A")));
}

}  // namespace
