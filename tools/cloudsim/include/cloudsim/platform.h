// Loopback fake of the cloud platform's REST API: the account token, the
// plain and digest logins, the heartbeat, the conference and meeting APIs,
// the directory, the notification services and the push server; the
// templates, instant conferences and department directory of its store.
//
//   cloudsim::TestCa ca;
//   cloudsim::PlatformFake platform(&ca);          // HTTPS; nullptr = plain HTTP
//   ... client talks to platform.Host() ...
//   platform.WaitForPath("/api5/login", 1, std::chrono::seconds(5));
//   auto reqs = platform.RequestsTo("/api5/login");
//
// Replies: JSON ({"success":true,...}) under /api/v1 and /api/*/version, XML
// under /api5, /meetingapi, /service and /appapi, JSON on the push server's
// /ns/mt/login and /ns/mt/logout. The account-token requests check the
// consumer pair and issue Token(); every other request but the pushed-message
// fetch and the push server must carry it as "account_token" (else an error
// reply, code 10002; also once ExpireToken ended its validity).
// /api/v1/system/digest_login is guarded by HTTP Digest
// (MD5, or SHA-256 with the opaque value as user), /api5/slogin by
// Digest_SM3; /api5/login checks the user and password (401 when wrong).
// Users and passwords come from an account store, which the access-point and
// signalling fakes may share (PlatformOptions::accounts); the digest login
// answers with a token issued by that store, which the signalling fake then
// accepts. /api/v1/esb/account_info answers the user record of the stored
// account named by "username" (20004 for an unknown one).
// Set-Cookie: "JSESSIONID" on /api5 (Path=/api5), "MSESSIONID" on /meetingapi
// (Path=/meetingapi), "SSO" on a successful login (Path=/).
// The secure password update (/api5/ams/supdatePassword) is verified and its
// result kept (LastPasswordUpdate).
//
// Thread safety: every public member may be called from any thread.
// Construction throws std::runtime_error when the server cannot start.
#ifndef CLOUDSIM_PLATFORM_H
#define CLOUDSIM_PLATFORM_H

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cloudsim/aps_accounts.h"
#include "cloudsim/conference_store.h"
#include "cloudsim/digest.h"
#include "cloudsim/http_server.h"
#include "cloudsim/test_ca.h"

namespace cloudsim {

struct PlatformOptions {
  // The account when no store is given: the fake makes one holding it.
  std::string user = "alice";
  std::string password = "secret";
  // The store shared with the other fakes; its accounts sign in here.
  std::shared_ptr<AccountStore> accounts;
  // Templates, instant conferences and the department directory
  // (conference_store.h); none: those paths get the plain success reply.
  std::shared_ptr<ConferenceStore> conferences;
  // Consumer pairs the token requests accept.
  std::vector<std::pair<std::string, std::string>> consumers = {{"Pondrava", "60928413"},
                                                                {"Kelvomar", "90571364"}};
  // Digest of /api/v1/system/digest_login: kMd5 or kSha256OpaqueUser.
  DigestVariant v1_digest = DigestVariant::kMd5;
  // Each digest challenge keeps its connection without saying so, then
  // drops it unanswered at the next request (the signed one).
  bool hang_up_after_challenge = false;
  SafetyOptions safety;
};

// What the platform found in a secure password update.
struct PasswordCheck {
  bool ok = false;
  std::string reason;    // why it failed, "" when ok
  std::string password;  // the decrypted new password
};

class PlatformFake {
 public:
  explicit PlatformFake(TestCa* ca, PlatformOptions options = PlatformOptions());
  ~PlatformFake();
  PlatformFake(const PlatformFake&) = delete;
  PlatformFake& operator=(const PlatformFake&) = delete;

  void Stop();
  uint16_t port() const;
  // "127.0.0.1:<port>"
  std::string Host() const;
  HttpServer& server();
  const PlatformOptions& options() const;

  // The account token it issues and accepts.
  std::string Token() const;
  // The accounts that sign in, and the tokens the logins were given.
  std::shared_ptr<AccountStore> accounts() const;
  // The store given in the options, or null.
  std::shared_ptr<ConferenceStore> conferences() const;

  // Scripted replies for (method, path) ahead of the built-in ones; method
  // "*" matches any; a path ending in "*" matches every path it begins. A
  // later script for the same key replaces the earlier.
  void Script(const std::string& method, const std::string& path, Handler handler);
  void Script(const std::string& method, const std::string& path, Response response);
  void ClearScripts();

  std::vector<RecordedRequest> Requests() const;
  std::vector<RecordedRequest> RequestsTo(const std::string& path) const;
  // Real-time wait until `count` requests reached the path.
  bool WaitForPath(const std::string& path, size_t count, std::chrono::milliseconds timeout) const;
  void ClearRecords();

  PasswordCheck LastPasswordUpdate() const;

  // The platform ends the token's validity: from now on every request that
  // carries it is answered with the error reply of code 10002, until the
  // next account-token request is granted (which makes it valid again).
  void ExpireToken();
  bool TokenExpired() const;

  // The platform's reading of a secure password update: HA1 =
  // SM3(user:digest_user:old), K = SM3(HA1:knonce), M = SM3(hex K:knonce),
  // the cipher text decrypted with SM4-ECB under K's first 16 bytes, the
  // HMAC-SM3 under M checked. Hex in upper case.
  static PasswordCheck CheckSecurePassword(const std::string& user, const std::string& digest_user,
                                           const std::string& old_password, const std::string& knonce,
                                           const std::string& ciphertext, const std::string& hmac);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace cloudsim

#endif  // CLOUDSIM_PLATFORM_H
