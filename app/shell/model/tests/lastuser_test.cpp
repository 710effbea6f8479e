// The last user between runs: the list keeps no password, the password store
// keeps it while it is to be remembered, and an older file's encrypted
// passwords move once and leave the file.
#include <gtest/gtest.h>

#include "foundation/plist.h"
#include "lastuser.h"
#include "nimbotest/files.h"
#include "shellmodel/appsettings.h"
#include "shellmodel/configfilecontroller.h"
#include "shellmodel/logindata.h"
#include "shellmodel/passwordstore.h"
#include "shelltest/model_test.h"
#include "shellutil/encryption.h"

namespace {

using foundation::PlistArray;
using foundation::PlistDict;

// Writes login lists in the older form, with each password encrypted inside its entry, and checks
// what lastuser::Read and lastuser::Save make of them. A test puts entries in the file with
// WriteList, calls Read, then compares the returned Account, the list file and the store in
// home_.passwords. Log lines are counted as well, because they tell of a move or an unavailable
// store. The key given to OldEntry has to match the one Read uses, or the password comes back
// empty.
PlistDict OldEntry(const std::string& user, const std::string& password, bool save, const std::string& key) {
  PlistDict d;
  d[kUsernameKey] = user;
  d[kSavePasswordKey] = save;
  d[kAutoLoginKey] = false;
  foundation::PlistData data;
  data.bytes = *shellutil::Encryption::aes256EncryptData(shellutil::Bytes(password.begin(), password.end()), key);
  d[lastuser::LegacyPasswordKey()] = data;
  return d;
}

class LastUser : public testing::Test {
 protected:
  // ASSERT_TRUE returns from this helper only: a failed write is reported, but the calling test
  // goes on.
  void WriteList(const PlistArray& users) { ASSERT_TRUE(ConfigFileController::writeLoginUserArray(users)); }
  // A list that cannot be had becomes an empty array, so call front() only after WriteList has put
  // an entry there.
  PlistArray List() { return ConfigFileController::getSystemAllLoginUserArray().value_or(PlistArray()); }
  shelltest::ShellHome home_;
  shelltest::ShellLogLines log_;
};

TEST_F(LastUser, TheLegacyKeyIsTheBase64OfPassword) { EXPECT_EQ(lastuser::LegacyPasswordKey(), "UGFzc3dvcmQ="); }

TEST_F(LastUser, AnOlderFilesPasswordsMoveOnceAndLeaveTheFile) {
  // Both entries lose their password, but only amy's is to be remembered, hence "2 removed, 1
  // moved" in the log.
  WriteList({OldEntry("amy", "秘密-1", true, "Grey Lantern Code"), OldEntry("bob", "pw-2", false, "Grey Lantern Code")});
  lastuser::Account a = lastuser::Read();
  EXPECT_EQ(a.userName, "amy");
  EXPECT_EQ(a.password, "秘密-1");
  EXPECT_TRUE(a.isSavePassword);
  // Only the remembered one is kept; neither stays in the file.
  EXPECT_EQ(home_.passwords.Get("amy"), "秘密-1");
  EXPECT_FALSE(home_.passwords.Has("bob"));
  for (const auto& e : List()) EXPECT_EQ(e.dict()->count(lastuser::LegacyPasswordKey()), 0u);
  EXPECT_EQ(log_.Count("2 stored passwords removed from the file, 1 moved"), 1u) << log_.Joined();
  // A second read has nothing to move.
  lastuser::Read();
  // The count runs over all lines since the test began, so 1 means the second Read added none.
  EXPECT_EQ(log_.Count("stored passwords removed"), 1u);
}

TEST_F(LastUser, TheKeySettingReadsTheOlderPasswordsAndAWrongKeyReadsNone) {
  AppSettings s = appSettings();
  s.passwordKey = "another key text";
  setAppSettings(s);
  WriteList({OldEntry("amy", "pw", true, "another key text")});
  EXPECT_EQ(lastuser::Read().password, "pw");
  WriteList({OldEntry("amy", "pw", true, "Grey Lantern Code")});
  // The first Read moved "pw" into the store. Left there, it would be found again and hide that
  // the second entry cannot be decrypted.
  home_.passwords.secrets.clear();
  EXPECT_EQ(lastuser::Read().password, "");
  // A password that cannot be read leaves the file too.
  EXPECT_EQ(List().front().dict()->count(lastuser::LegacyPasswordKey()), 0u);
}

TEST_F(LastUser, WithoutAPasswordStoreNothingIsRememberedAndTheLogSaysSo) {
  home_.passwords.available = false;
  WriteList({OldEntry("amy", "pw", true, "Grey Lantern Code")});
  const lastuser::Account a = lastuser::Read();
  EXPECT_EQ(a.userName, "amy");
  EXPECT_EQ(a.password, "");
  // The entry loses its password even though no store could take it.
  EXPECT_EQ(List().front().dict()->count(lastuser::LegacyPasswordKey()), 0u);
  EXPECT_EQ(log_.Count("the password store is not available"), 1u) << log_.Joined();
}

TEST_F(LastUser, SavingKeepsThePasswordOnlyWhileItIsToBeRemembered) {
  // kept is save or autoLogin: auto login alone keeps the password, while isSavePassword still
  // reads back false.
  const struct {
    bool save, autoLogin;
    bool kept;
  } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
  for (const auto& c : cases) {
    LoginData d;
    d.userName = "amy";
    d.password = "pw";
    d.isSavePassword = c.save;
    d.isAutoLogin = c.autoLogin;
    lastuser::Save(d);
    // Wait before looking at the store, so the check does not race a save still under way.
    lastuser::WaitForSaves();
    EXPECT_EQ(home_.passwords.Has("amy"), c.kept);
    const lastuser::Account a = lastuser::Read();
    EXPECT_EQ(a.password, c.kept ? "pw" : "");
    EXPECT_EQ(a.isSavePassword, c.save);
    EXPECT_EQ(a.isAutoLogin, c.autoLogin);
  }
  // The last case leaves "pw" remembered, so this shows that a password held in the store is not
  // also in the file as plain text.
  const std::string file = nimbotest::ReadFile(home_.SystemFile("LoginUser.plist"));
  EXPECT_EQ(file.find("pw"), std::string::npos) << file;
}

TEST_F(LastUser, ListsWithoutAUserNameOrOfOtherShapesReadAsNoUser) {
  for (const char* text : {"<?xml version=\"1.0\"?><plist><dict/></plist>",
                           "<?xml version=\"1.0\"?><plist><array><string>x</string></array></plist>",
                           "<?xml version=\"1.0\"?><plist><array><dict><key>Username</key><integer>5</integer></dict>"
                           "</array></plist>",
                           "garbage"}) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(ConfigFileController::getSystemSettingLoginUserFilePath());
    // Written as raw text, since writeLoginUserArray takes an array and could not produce the dict
    // or the garbage.
    ASSERT_TRUE(nimbotest::WriteFile(home_.SystemFile("LoginUser.plist"), text));
    const lastuser::Account a = lastuser::Read();
    EXPECT_EQ(a.userName, "");
    EXPECT_EQ(a.password, "");
  }
}

}  // namespace
