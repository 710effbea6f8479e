// The accounts of the fake platform: user, password and the tokens issued
// at sign-in. One store is shared by the access-point fake, the REST routes
// and the signalling fake (a token issued by one is known to the others).
//
// Thread safety: every member may be called from any thread.
#ifndef CLOUDSIM_APS_ACCOUNTS_H
#define CLOUDSIM_APS_ACCOUNTS_H

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace cloudsim {

struct Account {
  std::string user;
  std::string password;
  std::string e164;
  std::string email;
  std::string account;
  std::string stid;
  std::string virtual_room_id;
  std::string mobile{};  // optional: older initialisers leave it out
};

class AccountStore {
 public:
  // Adds or replaces the account of account.user.
  void Add(const Account& account);
  std::optional<Account> Find(const std::string& user) const;
  // A fresh random token for the user (kept until revoked).
  std::string IssueToken(const std::string& user);
  // The user a token was issued to, or none.
  std::optional<std::string> UserOfToken(const std::string& token) const;
  std::vector<std::string> Tokens(const std::string& user) const;
  void RevokeTokens(const std::string& user);

 private:
  mutable std::mutex mu_;
  std::map<std::string, Account> accounts_;
  std::map<std::string, std::string> tokens_;  // token -> user
};

}  // namespace cloudsim

#endif  // CLOUDSIM_APS_ACCOUNTS_H
