#include "shellmodel/passwordstore.h"

#include <libsecret/secret.h>

#include <atomic>

#include "shellmodel/shelllog.h"

namespace {

const SecretSchema* Schema() {
  static const SecretSchema schema = {"org.nimbo.Nimbo_Qen_Mac.LoginUser",
                                      SECRET_SCHEMA_NONE,
                                      {{"user", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

PasswordStore::Result Failed(const char* what, GError* error) {
  ShellLog("password store: %s failed (%s); no password is remembered", what,
           error != nullptr && error->message != nullptr ? error->message : "no reason given");
  if (error != nullptr) g_error_free(error);
  return PasswordStore::Result::kUnavailable;
}

class SecretServiceStore : public PasswordStore {
 public:
  Result store(const std::string& user, const std::string& password) override {
    GError* error = nullptr;
    const std::string label = "Nimbo_Qen_Mac " + user;
    const gboolean ok = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                   password.c_str(), nullptr, &error, "user", user.c_str(), nullptr);
    if (!ok || error != nullptr) return Failed("store", error);
    return Result::kOk;
  }
  Result lookup(const std::string& user, std::string* password) override {
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(Schema(), nullptr, &error, "user", user.c_str(), nullptr);
    if (error != nullptr) return Failed("lookup", error);
    if (found == nullptr) return Result::kNotFound;
    *password = found;
    secret_password_free(found);
    return Result::kOk;
  }
  Result erase(const std::string& user) override {
    GError* error = nullptr;
    secret_password_clear_sync(Schema(), nullptr, &error, "user", user.c_str(), nullptr);
    if (error != nullptr) return Failed("erase", error);
    return Result::kOk;
  }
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
