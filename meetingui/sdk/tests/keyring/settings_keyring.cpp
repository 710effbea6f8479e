// The shared settings store's access token against a real gnome-keyring on a
// private session bus, with the configuration root in a temporary home
// (platform/secret/tests/run_with_keyring.sh sets both up). Skipped without
// a session bus.
#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/folders.h"
#include "foundation/plist.h"
#include "qmsdk/qmhostapplication.h"
#include "qmsdk/userpersistentdata.h"
#include "secret/secret_store.h"

namespace {

// The shared store is made once a process, so the move is shown on a store
// of its own over the same file and keyring; the shared one is shown to
// keep its token in that keyring too. Both hold on every repetition.
TEST(SettingsKeyring, AnOldPlainTokenMovesIntoTheKeyringAndStaysThere) {
  if (getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) GTEST_SKIP() << "no session bus";
  QMHostApplication::setApplicationId("org.example.Host");
  const std::string root = foundation::configRoot();
  ASSERT_TRUE(foundation::makePrivateFolder(root));
  const std::string path = root + "/org.example.Host.plist";
  ASSERT_EQ(foundation::writePlistFile(
                path, foundation::PlistValue(foundation::PlistDict{
                          {"KEY_ACCESS_TOKEN", foundation::PlistValue("old token")}})),
            foundation::PlistStatus::kOk);
  const secret::Schema schema{"org.nimbo.QenMeetingUISDK.Setting", "setting", "QenMeetingUISDK"};
  std::unique_ptr<secret::Store> keyring = secret::makeSecretServiceStore(schema);

  UserPersistentData& shared = UserPersistentData::sharedInstance();
  EXPECT_EQ(shared.path(), path);

  UserPersistentData store(path, secret::makeSecretServiceStore(schema), "org.example.Host");
  EXPECT_EQ(store.readAccessToken(), "old token");
  EXPECT_EQ(foundation::readPlistDict(path).value.dict()->count("KEY_ACCESS_TOKEN"), 0u);
  std::string found;
  ASSERT_EQ(keyring->lookup("org.example.Host/KEY_ACCESS_TOKEN", &found), secret::Result::kOk);
  EXPECT_EQ(found, "old token");
  ASSERT_TRUE(store.writeAccessToken(std::string("new token")));
  ASSERT_EQ(keyring->lookup("org.example.Host/KEY_ACCESS_TOKEN", &found), secret::Result::kOk);
  EXPECT_EQ(found, "new token");

  ASSERT_TRUE(shared.writeAccessToken(std::string("shared token")));
  ASSERT_EQ(keyring->lookup("org.example.Host/KEY_ACCESS_TOKEN", &found), secret::Result::kOk);
  EXPECT_EQ(found, "shared token");
  EXPECT_EQ(shared.readAccessToken(), "shared token");
}

}  // namespace
