// Where remembered passwords live: the desktop's Secret Service (through
// libsecret), one secret per user name. Nothing else keeps a password
// beyond the process.
//
// A call blocks on the session bus; callers use the login-user queue. A
// missing bus or service, a locked keyring or any other refusal answers
// kUnavailable with a log line (never the password).
//
// Thread safety: the store in use may be used from any thread; setPasswordStore
// belongs to start-up and tests.
#ifndef SHELLMODEL_PASSWORDSTORE_H
#define SHELLMODEL_PASSWORDSTORE_H

#include <memory>
#include <string>

class PasswordStore {
 public:
  enum class Result { kOk, kNotFound, kUnavailable };
  virtual ~PasswordStore() = default;
  virtual Result store(const std::string& user, const std::string& password) = 0;
  // *password is filled only for kOk.
  virtual Result lookup(const std::string& user, std::string* password) = 0;
  // kOk also when there was nothing to erase.
  virtual Result erase(const std::string& user) = 0;
};

// The Secret Service store.
std::unique_ptr<PasswordStore> makeSecretServiceStore();

// The store in use (the Secret Service unless replaced); never null.
PasswordStore& passwordStore();
// Replaces it (not owned); null restores the Secret Service.
void setPasswordStore(PasswordStore* store);

#endif  // SHELLMODEL_PASSWORDSTORE_H
