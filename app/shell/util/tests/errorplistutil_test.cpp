#include "shellutil/errorplistutil.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "foundationtest/log_capture.h"
#include "nimbotest/temp_dir.h"

namespace shellutil {
namespace {

// The shipped files, from the source tree this test runs beside.
TEST(ErrorPlistUtil, ShippedFilesGiveTheirTextsAndFallBack) {
  for (const char* name : {kLoginErrorPlist, kMeetingErrorPlist, kLocalErrorPlist}) {
    const std::optional<foundation::PlistDict> dict = ErrorPlistUtil::plistData(name);
    ASSERT_TRUE(dict) << name;
    for (const auto& [key, value] : *dict) EXPECT_NE(value.string(), nullptr) << name << " " << key;
  }
  const std::optional<std::string> loginFallback = ErrorPlistUtil::loginErrorID(21000);
  const std::optional<std::string> meetingFallback = ErrorPlistUtil::meetingErrorID(30000);
  ASSERT_TRUE(loginFallback);
  ASSERT_TRUE(meetingFallback);
  EXPECT_EQ(ErrorPlistUtil::loginErrorID(22002), std::optional<std::string>("用户名或密码错误！"));
  EXPECT_EQ(ErrorPlistUtil::loginErrorID(4242), loginFallback);
  EXPECT_EQ(ErrorPlistUtil::loginErrorID(UINT64_MAX), loginFallback);
  // Every code the join window turns into text has one of its own.
  for (uint64_t code : {30327u, 30336u, 30337u}) {
    const std::optional<std::string> text = ErrorPlistUtil::meetingErrorID(code);
    ASSERT_TRUE(text) << code;
    EXPECT_NE(text, meetingFallback) << code;
  }
  EXPECT_EQ(ErrorPlistUtil::meetingErrorID(1), meetingFallback);
  EXPECT_TRUE(ErrorPlistUtil::localErrorForKey("NetworkUnavailable"));
  EXPECT_EQ(ErrorPlistUtil::localErrorForKey("NoSuchKey"), std::nullopt);
}

// Files of a test's own, as program data of another root.
class ErrorPlistFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    const char* previous = getenv("NIMBO_DATA_DIR");
    if (previous != nullptr) previous_ = previous;
    setenv("NIMBO_DATA_DIR", dir_.path().c_str(), 1);
  }
  void TearDown() override {
    if (previous_)
      setenv("NIMBO_DATA_DIR", previous_->c_str(), 1);
    else
      unsetenv("NIMBO_DATA_DIR");
  }
  void write(const std::string& name, const std::string& entries) {
    dir_.Write("app/shell/util/resources/" + name + ".plist",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + entries + "\n</plist>\n");
  }

  nimbotest::TempDir dir_{"shellutil_errors"};
  std::optional<std::string> previous_;
  foundationtest::LogCapture log_;
};

TEST_F(ErrorPlistFiles, AFileWithoutTheFallbackKeyHasNoTextForUnknownCodes) {
  write(kMeetingErrorPlist, "<dict><key>30337</key><string>password</string></dict>");
  EXPECT_EQ(ErrorPlistUtil::meetingErrorID(30337), std::optional<std::string>("password"));
  EXPECT_EQ(ErrorPlistUtil::meetingErrorID(30338), std::nullopt);
}

TEST_F(ErrorPlistFiles, MissingGarbageAndWronglyTypedFilesGiveNothing) {
  EXPECT_EQ(ErrorPlistUtil::plistFilePath(kLoginErrorPlist), std::nullopt);
  EXPECT_EQ(ErrorPlistUtil::loginErrorID(21000), std::nullopt);
  EXPECT_EQ(ErrorPlistUtil::localErrorForKey("NetworkUnavailable"), std::nullopt);
  EXPECT_GE(log_.count("no resource ELoginError.plist"), 1u);

  dir_.Write("app/shell/util/resources/ELoginError.plist", "not a property list \x01\x02");
  EXPECT_TRUE(ErrorPlistUtil::plistFilePath(kLoginErrorPlist));
  EXPECT_EQ(ErrorPlistUtil::loginErrorID(21000), std::nullopt);

  write(kLoginErrorPlist, "<array><string>21000</string></array>");
  EXPECT_EQ(ErrorPlistUtil::plistData(kLoginErrorPlist), std::nullopt);
  EXPECT_EQ(ErrorPlistUtil::loginErrorID(21000), std::nullopt);

  // A code whose entry is not a text falls back; a fallback that is not a
  // text gives nothing.
  write(kLoginErrorPlist, "<dict><key>22002</key><integer>5</integer><key>21000</key><string>generic</string></dict>");
  EXPECT_EQ(ErrorPlistUtil::loginErrorID(22002), std::optional<std::string>("generic"));
  write(kLoginErrorPlist, "<dict><key>21000</key><true/></dict>");
  EXPECT_EQ(ErrorPlistUtil::loginErrorID(22002), std::nullopt);
}

TEST_F(ErrorPlistFiles, EveryLookupReadsTheFileAgain) {
  write(kLocalErrorPlist, "<dict><key>k</key><string>first</string></dict>");
  EXPECT_EQ(ErrorPlistUtil::localErrorForKey("k"), std::optional<std::string>("first"));
  write(kLocalErrorPlist, "<dict><key>k</key><string>second</string></dict>");
  EXPECT_EQ(ErrorPlistUtil::localErrorForKey("k"), std::optional<std::string>("second"));
}

TEST_F(ErrorPlistFiles, ResourceNamesArePlainFileNames) {
  dir_.Write("app/shell/util/secret.plist", "<plist version=\"1.0\"><dict/></plist>");
  for (const char* name : {"", ".", "..", "../secret", "a/b"}) EXPECT_EQ(ErrorPlistUtil::plistFilePath(name), std::nullopt) << name;
  EXPECT_EQ(ErrorPlistUtil::plistFilePath(std::string("ELoginError\0x", 13)), std::nullopt);
}

}  // namespace
}  // namespace shellutil
