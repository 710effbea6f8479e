#include "cloudsim/aps_accounts.h"

#include <openssl/rand.h>

#include <iterator>
#include <stdexcept>

namespace cloudsim {

namespace {

std::string TokenText() {
  unsigned char raw[16];
  if (RAND_bytes(raw, sizeof(raw)) != 1) throw std::runtime_error("cloudsim: no random bytes");
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : raw) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

}  // namespace

// ---- Accounts --------------------------------------------------------------------------------

void AccountStore::Add(const Account& account) {
  std::lock_guard<std::mutex> g(mu_);
  accounts_[account.user] = account;
}

std::optional<Account> AccountStore::Find(const std::string& user) const {
  std::lock_guard<std::mutex> g(mu_);
  auto it = accounts_.find(user);
  if (it == accounts_.end()) return std::nullopt;
  return it->second;
}

std::string AccountStore::IssueToken(const std::string& user) {
  const std::string token = TokenText();
  std::lock_guard<std::mutex> g(mu_);
  tokens_[token] = user;
  return token;
}

std::optional<std::string> AccountStore::UserOfToken(const std::string& token) const {
  std::lock_guard<std::mutex> g(mu_);
  auto it = tokens_.find(token);
  if (it == tokens_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> AccountStore::Tokens(const std::string& user) const {
  std::lock_guard<std::mutex> g(mu_);
  std::vector<std::string> out;
  for (const auto& [token, owner] : tokens_) {
    if (owner == user) out.push_back(token);
  }
  return out;
}

void AccountStore::RevokeTokens(const std::string& user) {
  std::lock_guard<std::mutex> g(mu_);
  for (auto it = tokens_.begin(); it != tokens_.end();) {
    it = it->second == user ? tokens_.erase(it) : std::next(it);
  }
}

}  // namespace cloudsim
