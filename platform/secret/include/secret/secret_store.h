// Secrets kept by the desktop's Secret Service (through libsecret): one
// secret per account name under a schema of the program's own. Nothing else
// keeps a secret beyond the process.
//
// A call waits on the session bus, at most kCallLimit (a keyring may ask
// the person for its password meanwhile), and never starts a bus itself: a
// process without one (no DBUS_SESSION_BUS_ADDRESS, no $XDG_RUNTIME_DIR/bus)
// answers kUnavailable at once unless provideSessionBus gave it one. A
// missing bus or service, a locked keyring, no answer in time, endCalls or
// any other refusal answers kUnavailable with the reason in *reason (when
// given); reasons never hold the secret. Nothing here logs: the caller says
// in its own log what it does without the store.
//
// Thread safety: a store may be used from any thread; endCalls too.
#ifndef SECRET_SECRET_STORE_H
#define SECRET_SECRET_STORE_H

#include <chrono>
#include <memory>
#include <string>

namespace secret {

enum class Result { kOk, kNotFound, kUnavailable };

// How long one call waits for the service, on the platform's clock.
inline constexpr std::chrono::milliseconds kCallLimit{60000};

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

// For a program that is stopping: the calls under way, on every store, end
// at once with kUnavailable, and so does every later call.
void endCalls();

enum class SessionBus {
  kTheSessions,  // the process has one (the desktop's)
  kOwn,          // it had none: one of its own now runs until it exits
  kNone,         // it has none and needs none: no X display to start one for
  kFailed,       // it had none and one could not be started (*reason says why)
};

// Without a session bus but with an X display, a library's first use of the
// bus would start one for the display (dbus-launch), with the keyring and
// accessibility daemons it then starts, and all would outlive the program.
// This starts a private dbus-daemon instead, in a session of its own, and
// names it in DBUS_SESSION_BUS_ADDRESS for the whole process; when the
// process ends, however it ends (kill -9 and abort too: a guard process
// watches it), it and every service it started (the keyring, its prompter,
// the accessibility bus) are ended, the calls under way first, and the
// folder that holds their runtime files is removed.
// A process that already has a bus, or no X display, is left as it is.
// REQUIRES: called once, before the process starts any thread (it sets the
// environment).
SessionBus provideSessionBus(std::string* reason = nullptr);

}  // namespace secret

#endif  // SECRET_SECRET_STORE_H
