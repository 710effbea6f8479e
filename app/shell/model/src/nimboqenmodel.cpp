/*
 * Keeps the application-wide sign-in and session state for whichever thread asks: pointers and
 * texts under one mutex, three flags as separate atomics. Getters hand out copies, so a caller's
 * reference stays valid after a later set or reset. The mutex covers the login data pointer, not
 * the fields behind it.
 */
#include "shellmodel/nimboqenmodel.h"

#include <atomic>
#include <mutex>

#include "foundation/notification.h"
#include "shellmodel/logindata.h"

namespace {

struct State {
  std::mutex mu;
  std::shared_ptr<LoginData> loginData;
  std::shared_ptr<const ContactData> contact;
  std::string terminalTypeName;
  std::string appVersion;
};

State& S() {
  // Never freed, so threads still running at exit can use it.
  static State* s = new State();
  return *s;
}

std::atomic<bool> g_platformApiSuccess{false};
std::atomic<bool> g_inMeeting{false};
std::atomic<bool> g_mtStarted{false};

}  // namespace

void LoginData::clearPassword() {
  // Written through volatile, because the compiler may drop plain writes to memory that clear()
  // discards next.
  for (char& c : password) *static_cast<volatile char*>(&c) = 0;
  password.clear();
}

// Takes out whatever was registered under this address, so no notification reaches a destroyed
// object.
NimboQenModel::~NimboQenModel() { foundation::NotificationCenter::defaultCenter().removeObserver(this); }

std::shared_ptr<LoginData> NimboQenModel::getLoginData() {
  std::lock_guard<std::mutex> g(S().mu);
  return S().loginData;
}
void NimboQenModel::setLoginData(std::shared_ptr<LoginData> data) {
  std::lock_guard<std::mutex> g(S().mu);
  S().loginData = std::move(data);
}
std::shared_ptr<const ContactData> NimboQenModel::getLoginUserContactData() {
  std::lock_guard<std::mutex> g(S().mu);
  return S().contact;
}
// Replaces the contact as a whole; a reader holding the old one keeps it unchanged.
void NimboQenModel::setLoginUserContactData(std::shared_ptr<const ContactData> data) {
  std::lock_guard<std::mutex> g(S().mu);
  S().contact = std::move(data);
}
bool NimboQenModel::getLoginPlatformApiSuccess() { return g_platformApiSuccess.load(); }
void NimboQenModel::setLoginPlatformApiSuccess(bool success) { g_platformApiSuccess.store(success); }
bool NimboQenModel::getIsInMeeting() { return g_inMeeting.load(); }
void NimboQenModel::setIsInMeeting(bool inMeeting) { g_inMeeting.store(inMeeting); }
bool NimboQenModel::getMtStarted() { return g_mtStarted.load(); }
void NimboQenModel::setMtStarted(bool started) { g_mtStarted.store(started); }
std::string NimboQenModel::getMtTerminalTypeName() {
  std::lock_guard<std::mutex> g(S().mu);
  return S().terminalTypeName;
}
void NimboQenModel::setMtTerminalTypeName(const std::string& name) {
  std::lock_guard<std::mutex> g(S().mu);
  S().terminalTypeName = name;
}
std::string NimboQenModel::getMtAppVersion() {
  std::lock_guard<std::mutex> g(S().mu);
  return S().appVersion;
}
void NimboQenModel::setMtAppVersion(const std::string& version) {
  std::lock_guard<std::mutex> g(S().mu);
  S().appVersion = version;
}

// Returns everything to its start values. The flags are reset after the lock is released, not in
// one step with the rest.
void NimboQenModel::resetApplicationState() {
  {
    std::lock_guard<std::mutex> g(S().mu);
    S().loginData.reset();
    S().contact.reset();
    S().terminalTypeName.clear();
    S().appVersion.clear();
  }
  g_platformApiSuccess = false;
  g_inMeeting = false;
  g_mtStarted = false;
}
