// The user settings of the conference tests: the store's file in a folder
// of the test program's own, the access token in memory. Call before the
// first use of UserPersistentData::sharedInstance() in the program.
#ifndef QMCONFERENCETEST_QMTESTSETTINGS_H
#define QMCONFERENCETEST_QMTESTSETTINGS_H

#include <memory>
#include <string>

#include "foundation/folders.h"
#include "nimbotest/temp_dir.h"
#include "qmsdk/userpersistentdata.h"
#include "secret/secret_store.h"

namespace qmconferencetest {

class NoSecrets : public secret::Store {
 public:
  secret::Result store(const std::string&, const std::string&, std::string*) override {
    return secret::Result::kUnavailable;
  }
  secret::Result lookup(const std::string&, std::string*, std::string*) override {
    return secret::Result::kUnavailable;
  }
  secret::Result erase(const std::string&, std::string*) override {
    return secret::Result::kUnavailable;
  }
};

inline UserPersistentData& useTestSettings() {
  static UserPersistentData& settings = []() -> UserPersistentData& {
    static nimbotest::TempDir home;
    foundation::setHomeOverride(home.path());
    UserPersistentData& s = UserPersistentData::sharedInstance();
    s.setSecretStore(std::make_shared<NoSecrets>());
    return s;
  }();
  return settings;
}

}  // namespace qmconferencetest

#endif  // QMCONFERENCETEST_QMTESTSETTINGS_H
