#include "secret/secret_store.h"

#include <libsecret/secret.h>

namespace secret {

namespace {

Result failed(GError* error, std::string* reason) {
  if (reason != nullptr)
    *reason = error != nullptr && error->message != nullptr ? error->message : "no reason given";
  if (error != nullptr) g_error_free(error);
  return Result::kUnavailable;
}

class SecretServiceStore : public Store {
 public:
  explicit SecretServiceStore(const Schema& schema)
      : attribute_(schema.attribute),
        labelPrefix_(schema.labelPrefix),
        schema_(secret_schema_new(schema.name.c_str(), SECRET_SCHEMA_NONE, attribute_.c_str(),
                                  SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr)) {}
  ~SecretServiceStore() override { secret_schema_unref(schema_); }

  Result store(const std::string& account, const std::string& secret,
               std::string* reason) override {
    GError* error = nullptr;
    const std::string label = labelPrefix_ + " " + account;
    const gboolean ok = secret_password_store_sync(schema_, SECRET_COLLECTION_DEFAULT,
                                                   label.c_str(), secret.c_str(), nullptr, &error,
                                                   attribute_.c_str(), account.c_str(), nullptr);
    if (!ok || error != nullptr) return failed(error, reason);
    return Result::kOk;
  }
  Result lookup(const std::string& account, std::string* secret, std::string* reason) override {
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(schema_, nullptr, &error, attribute_.c_str(),
                                               account.c_str(), nullptr);
    if (error != nullptr) return failed(error, reason);
    if (found == nullptr) return Result::kNotFound;
    *secret = found;
    secret_password_free(found);
    return Result::kOk;
  }
  Result erase(const std::string& account, std::string* reason) override {
    GError* error = nullptr;
    secret_password_clear_sync(schema_, nullptr, &error, attribute_.c_str(), account.c_str(),
                               nullptr);
    if (error != nullptr) return failed(error, reason);
    return Result::kOk;
  }

 private:
  const std::string attribute_;
  const std::string labelPrefix_;
  SecretSchema* const schema_;
};

}  // namespace

std::unique_ptr<Store> makeSecretServiceStore(const Schema& schema) {
  return std::make_unique<SecretServiceStore>(schema);
}

}  // namespace secret
