// The Secret Service store against a real gnome-keyring on a private session
// bus (run_with_keyring.sh starts both). Skipped without a session bus.
#include <gtest/gtest.h>

#include <cstdlib>

#include "shellmodel/passwordstore.h"

namespace {

class SecretService : public testing::Test {
 protected:
  void SetUp() override {
    if (getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) GTEST_SKIP() << "no session bus";
    store_ = makeSecretServiceStore();
  }
  std::unique_ptr<PasswordStore> store_;
};

TEST_F(SecretService, StoresLooksUpAndErasesOnePasswordPerUser) {
  using R = PasswordStore::Result;
  std::string pw;
  ASSERT_EQ(store_->store("amy", "秘密 one"), R::kOk);
  ASSERT_EQ(store_->store("bob", "two"), R::kOk);
  ASSERT_EQ(store_->store("amy", "秘密 again"), R::kOk);
  ASSERT_EQ(store_->lookup("amy", &pw), R::kOk);
  EXPECT_EQ(pw, "秘密 again");
  ASSERT_EQ(store_->lookup("bob", &pw), R::kOk);
  EXPECT_EQ(pw, "two");
  EXPECT_EQ(store_->erase("amy"), R::kOk);
  EXPECT_EQ(store_->lookup("amy", &pw), R::kNotFound);
  EXPECT_EQ(store_->erase("amy"), R::kOk);
  EXPECT_EQ(store_->lookup("Bob", &pw), R::kNotFound) << "user names match exactly";
}

}  // namespace
