// The last user's account between runs: the first entry of "LoginUser.plist"
// ("Username", "SavePassword", "AutoLogin") and its password in the
// password store while remember-password is on (sign-in at start turns it on).
// An older file's encrypted passwords are read once with the key setting,
// moved to the store when remember-password is on, and removed from the file.
//
// Thread safety: any thread; the work runs on the login-user queue.
#ifndef SHELLMODEL_SRC_LASTUSER_H
#define SHELLMODEL_SRC_LASTUSER_H

#include <functional>
#include <string>

#include "shellmodel/logindata.h"

namespace lastuser {

// The key of an older file's encrypted password: Base64 of "Password".
std::string LegacyPasswordKey();

struct Account {
  std::string userName;
  std::string password;
  bool isSavePassword = false;
  bool isAutoLogin = false;
  ~Account();
};

// The first entry, after the migration; empty when there is none.
Account Read();
// Saves the account first in the list and keeps or erases its password;
// queued, returns at once. notRemembered, when given, runs on the queue when
// the password was to be kept and the password store could not take it.
// waitForSaves returns once queued saves are done.
void Save(const LoginData& data, std::function<void()> notRemembered = nullptr);
void WaitForSaves();

}  // namespace lastuser

#endif  // SHELLMODEL_SRC_LASTUSER_H
