// Secrets kept by the desktop's Secret Service (through libsecret): one
// secret per account name under a schema of the program's own. Nothing else
// keeps a secret beyond the process.
//
// A call blocks on the session bus. A missing bus or service, a locked
// keyring or any other refusal answers kUnavailable with the service's reason
// in *reason (when given); reasons never hold the secret. Nothing here logs:
// the caller says in its own log what it does without the store.
//
// Thread safety: a store may be used from any thread.
#ifndef SECRET_SECRET_STORE_H
#define SECRET_SECRET_STORE_H

#include <memory>
#include <string>

namespace secret {

enum class Result { kOk, kNotFound, kUnavailable };

class Store {
 public:
  virtual ~Store() = default;
  virtual Result store(const std::string& account, const std::string& secret,
                       std::string* reason = nullptr) = 0;
  // *secret is filled only for kOk.
  virtual Result lookup(const std::string& account, std::string* secret,
                        std::string* reason = nullptr) = 0;
  // kOk also when there was nothing to erase.
  virtual Result erase(const std::string& account, std::string* reason = nullptr) = 0;
};

// Where a program's secrets are filed: the schema name, the attribute that
// holds the account name, and the label the keyring shows ("<prefix>
// <account>").
struct Schema {
  std::string name;
  std::string attribute;
  std::string labelPrefix;
};

std::unique_ptr<Store> makeSecretServiceStore(const Schema& schema);

}  // namespace secret

#endif  // SECRET_SECRET_STORE_H
