#include "shellmodel/passwordstore.h"

#include <atomic>

#include "secret/secret_store.h"
#include "shellmodel/shelllog.h"

namespace {

PasswordStore::Result Answer(secret::Result result, const char* what, const std::string& reason) {
  switch (result) {
    case secret::Result::kOk:
      return PasswordStore::Result::kOk;
    case secret::Result::kNotFound:
      return PasswordStore::Result::kNotFound;
    case secret::Result::kUnavailable:
      break;
  }
  ShellLog("password store: %s failed (%s); no password is remembered", what, reason.c_str());
  return PasswordStore::Result::kUnavailable;
}

class SecretServiceStore : public PasswordStore {
 public:
  Result store(const std::string& user, const std::string& password) override {
    std::string reason;
    return Answer(store_->store(user, password, &reason), "store", reason);
  }
  Result lookup(const std::string& user, std::string* password) override {
    std::string reason;
    return Answer(store_->lookup(user, password, &reason), "lookup", reason);
  }
  Result erase(const std::string& user) override {
    std::string reason;
    return Answer(store_->erase(user, &reason), "erase", reason);
  }

 private:
  const std::unique_ptr<secret::Store> store_ = secret::makeSecretServiceStore(
      {"org.nimbo.Nimbo_Qen_Mac.LoginUser", "user", "Nimbo_Qen_Mac"});
};

std::atomic<PasswordStore*> g_replacement{nullptr};

}  // namespace

std::unique_ptr<PasswordStore> makeSecretServiceStore() { return std::make_unique<SecretServiceStore>(); }

PasswordStore& passwordStore() {
  static PasswordStore* secretService = makeSecretServiceStore().release();
  PasswordStore* r = g_replacement.load();
  return r != nullptr ? *r : *secretService;
}

void setPasswordStore(PasswordStore* store) { g_replacement.store(store); }
