// The login model's block calls as text, in order, for the tests of the
// model and its window.
#ifndef SHELLTEST_LOGIN_BLOCKS_H
#define SHELLTEST_LOGIN_BLOCKS_H

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "shellmodel/loginmodel.h"

namespace shelltest {

// Every block call, as text, in order.
struct Blocks {
  std::vector<std::string> calls;
  void Install(LoginModel& m) {
    m.loginResultBlock = [this](bool ok, uint64_t code) {
      calls.push_back("result " + std::to_string(ok) + " " + std::to_string(code));
    };
    m.loginPrepareBlock = [this](bool a, bool b) {
      calls.push_back("prepare " + std::to_string(a) + " " + std::to_string(b));
    };
    m.logoutResultBlock = [this](bool elsewhere, bool byUser) {
      calls.push_back("logout " + std::to_string(elsewhere) + " " + std::to_string(byUser));
    };
    m.netWorkBlock = [this](bool up) { calls.push_back("network " + std::to_string(up)); };
    m.loginStateBlock = [this](int32_t s) { calls.push_back("state " + std::to_string(s)); };
    m.getLoginUserInfoBlock = [this](bool ok) { calls.push_back("userinfo " + std::to_string(ok)); };
    m.passwordNotRememberedBlock = [this] { calls.push_back("password not remembered"); };
  }
  size_t Count(const std::string& s) const { return static_cast<size_t>(std::count(calls.begin(), calls.end(), s)); }
  // The calls but those equal to s (one that may come at any point).
  std::vector<std::string> Without(const std::string& s) const {
    std::vector<std::string> out;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(out), [&](const std::string& c) { return c != s; });
    return out;
  }
};

}  // namespace shelltest

#endif  // SHELLTEST_LOGIN_BLOCKS_H
