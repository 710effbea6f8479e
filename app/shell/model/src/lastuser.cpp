#include "lastuser.h"

#include <memory>
#include <optional>
#include <vector>

#include "shellmodel/appsettings.h"
#include "shellmodel/configfilecontroller.h"
#include "shellmodel/passwordstore.h"
#include "shellmodel/shelllog.h"
#include "shellutil/encryption.h"

namespace lastuser {

namespace {

void Wipe(std::string* s) {
  for (char& c : *s) *static_cast<volatile char*>(&c) = 0;
  s->clear();
}

std::optional<std::string> Decrypt(const std::vector<uint8_t>& bytes, const std::string& key) {
  std::optional<shellutil::Bytes> plain = shellutil::Encryption::aes256DecryptData(bytes, key);
  if (!plain) return std::nullopt;
  std::string text(plain->begin(), plain->end());
  for (uint8_t& b : *plain) *static_cast<volatile uint8_t*>(&b) = 0;
  return text;
}

bool Flag(const foundation::PlistDict& d, const char* key) {
  auto it = d.find(key);
  if (it == d.end()) return false;
  if (auto b = it->second.boolean()) return *b;
  if (auto i = it->second.integer()) return *i != 0;
  return false;
}

// Takes the encrypted passwords out of the list: each one whose entry
// remembers its password goes to the store. The file is written back once,
// without them.
void MigrateLegacy(foundation::PlistArray* users) {
  const std::string key = LegacyPasswordKey();
  size_t found = 0, moved = 0;
  bool unavailable = false;
  for (foundation::PlistValue& v : *users) {
    foundation::PlistDict* d = v.dict();
    if (d == nullptr) continue;
    auto it = d->find(key);
    if (it == d->end()) continue;
    found++;
    const foundation::PlistData* data = it->second.data();
    auto name = d->find(kUsernameKey);
    const bool keep = Flag(*d, kSavePasswordKey) || Flag(*d, kAutoLoginKey);
    if (data != nullptr && keep && name != d->end() && name->second.string() != nullptr && !unavailable) {
      std::optional<std::string> pw = Decrypt(data->bytes, appSettings().passwordKey);
      if (pw && !pw->empty()) {
        if (passwordStore().store(*name->second.string(), *pw) == PasswordStore::Result::kOk)
          moved++;
        else
          unavailable = true;
      }
      if (pw) Wipe(&*pw);
    }
    d->erase(key);
  }
  if (found == 0) return;
  if (!ConfigFileController::writeLoginUserArray(*users)) return;
  ShellLog("LoginUser.plist: %zu stored passwords removed from the file, %zu moved to the password store%s", found,
           moved, unavailable ? " (the password store is not available: the others are not remembered)" : "");
}

}  // namespace

std::string LegacyPasswordKey() { return shellutil::Encryption::newStringInBase64FromString("Password"); }

Account::~Account() { Wipe(&password); }

Account Read() {
  Account a;
  ConfigFileController::loginUserQueue().sync([&] {
    std::optional<foundation::PlistArray> users = ConfigFileController::getSystemAllLoginUserArray();
    if (!users) return;
    MigrateLegacy(&*users);
    if (users->empty() || users->front().dict() == nullptr) return;
    const foundation::PlistDict& first = *users->front().dict();
    auto name = first.find(kUsernameKey);
    if (name == first.end() || name->second.string() == nullptr) {
      ShellLog("LoginUser.plist: the first entry has no Username");
      return;
    }
    a.userName = *name->second.string();
    a.isSavePassword = Flag(first, kSavePasswordKey);
    a.isAutoLogin = Flag(first, kAutoLoginKey);
    if (!a.isSavePassword && !a.isAutoLogin) return;
    const PasswordStore::Result r = passwordStore().lookup(a.userName, &a.password);
    if (r == PasswordStore::Result::kNotFound) ShellLog("LoginUser.plist: no password remembered for the last user");
  });
  return a;
}

void Save(const LoginData& data, std::function<void()> notRemembered) {
  auto copy = std::make_shared<Account>();
  copy->userName = data.userName;
  copy->password = data.password;
  copy->isSavePassword = data.isSavePassword;
  copy->isAutoLogin = data.isAutoLogin;
  ConfigFileController::loginUserQueue().async([copy, notRemembered = std::move(notRemembered)] {
    foundation::PlistDict entry;
    entry[kUsernameKey] = copy->userName;
    entry[kSavePasswordKey] = copy->isSavePassword;
    entry[kAutoLoginKey] = copy->isAutoLogin;
    if (!ConfigFileController::saveLoginUserInformationToSystemFile(entry)) return;
    if (copy->userName.empty()) return;
    // Remembered only while remember-password is on; sign-in at start
    // needs it and turns it on.
    if ((copy->isSavePassword || copy->isAutoLogin) && !copy->password.empty()) {
      if (passwordStore().store(copy->userName, copy->password) != PasswordStore::Result::kOk && notRemembered)
        notRemembered();
    } else {
      passwordStore().erase(copy->userName);
    }
  });
}

void WaitForSaves() {
  ConfigFileController::loginUserQueue().sync([] {});
}

}  // namespace lastuser
