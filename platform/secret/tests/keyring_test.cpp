// The Secret Service store against a real gnome-keyring on a private session
// bus (run_with_keyring.sh starts both). Skipped without a session bus.
#include <gtest/gtest.h>

#include <cstdlib>

#include "secret/secret_store.h"

namespace secret {
namespace {

class SecretService : public testing::Test {
 protected:
  void SetUp() override {
    if (getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) GTEST_SKIP() << "no session bus";
  }
};

TEST_F(SecretService, SchemasKeepTheirSecretsApartByAccount) {
  std::unique_ptr<Store> a = makeSecretServiceStore({"org.nimbo.Test.A", "account", "Test A"});
  std::unique_ptr<Store> b = makeSecretServiceStore({"org.nimbo.Test.B", "name", "Test B"});
  std::string s;
  ASSERT_EQ(a->store("one", "秘密 1"), Result::kOk);
  ASSERT_EQ(b->store("one", "other"), Result::kOk);
  ASSERT_EQ(a->store("one", "秘密 2"), Result::kOk);
  ASSERT_EQ(a->lookup("one", &s), Result::kOk);
  EXPECT_EQ(s, "秘密 2");
  ASSERT_EQ(b->lookup("one", &s), Result::kOk);
  EXPECT_EQ(s, "other");
  EXPECT_EQ(a->lookup("One", &s), Result::kNotFound);
  EXPECT_EQ(a->erase("one"), Result::kOk);
  EXPECT_EQ(a->lookup("one", &s), Result::kNotFound);
  EXPECT_EQ(a->erase("one"), Result::kOk);
  EXPECT_EQ(b->lookup("one", &s), Result::kOk);
}

}  // namespace
}  // namespace secret
