// Fake access-point server: HTTPS (test CA) on 127.0.0.1.
//
// Default dialect (kind 3):
//   POST /aps/v1/login   form body "username=..[&version=..&device_type=..
//                        &aps_ip=..&oem_mark=..]". Without Authorization: 401
//                        with a Digest challenge (scheme word
//                        ApsOptions::challenge_word; nonces are kept here, the
//                        client keeps cookies only from 200 replies). With
//                        one: the fake's own check (MD5, SHA-256 with the
//                        opaque value opening A1, or SM3; uri must be
//                        "/aps/v1/login?" + the body as sent; nc eight
//                        decimal digits; a nonce this fake issued). A wrong
//                        answer gets a fresh, non-stale challenge. Success:
//                        200 with m_dwErrorId 0, server_info (plat_api, sus,
//                        cvs and, when set, aps_backup_list) and mt_info
//                        (account, token, keepalive_duration).
//   GET /v5/aps/keepalive?token=..   scripted replies, by default
//                        {"m_dwErrorId":0,"m_bServerChange":false};
//                        a token the store does not know gets 22003.
// Legacy dialect (ApsOptions::legacy): /aps/v1/login answers 405, and
//   GET /v5/aps/platinfo, /v5/aps/login (PassWord = MD5 hex of the
//   password; a code of PushLoginCode instead of success), /v5/aps/gm/servers
//   (digest GET) and /v5/aps/register serve the member-name replies, on the
//   TLS port and on a plain HTTP one (http_port()). With SetPlainList a
//   login's m_tSrvInfo carries that plain address list (m_tApsSrvIpList).
// Scripted one-shot replies (PushLogin, PushKeepAlive) go before all that;
// PushDripLogin makes the next login reply, whatever it is, come one byte at
// a time on the server's clock (ServerOptions::safety.clock_ms).
// Every request is recorded (http().Requests()).
//
// Thread safety: every public member may be called from any thread.
#ifndef CLOUDSIM_APS_SERVER_H
#define CLOUDSIM_APS_SERVER_H

#include <memory>
#include <string>
#include <vector>

#include "cloudsim/aps_accounts.h"
#include "cloudsim/http_server.h"
#include "cloudsim/test_ca.h"

namespace cloudsim {

enum class ApsDigest { kMd5, kSha256, kSm3 };

// One server object of a reply.
struct ApsEndpoint {
  std::string ip = "127.0.0.1";
  std::string domain;
  int port = 0;
  int tls_port = 0;
};

struct ApsBackupEntry {
  ApsEndpoint at;
  int priority = 0;
  int timeout = 30000;
};

struct ApsOptions {
  std::shared_ptr<AccountStore> accounts;  // required
  ApsDigest digest = ApsDigest::kMd5;
  // The scheme word of the challenges; the answer is checked as "Digest" all
  // the same, with the algorithm of `digest`.
  std::string challenge_word = "Digest";
  std::string realm = "aps";
  ApsEndpoint plat_api;
  ApsEndpoint sus;
  ApsEndpoint cvs;
  bool send_backup_list = false;
  std::vector<ApsBackupEntry> backup_list;
  int keepalive_seconds = 30;
  bool legacy = false;
  // The certificate the TLS port shows (from the CA handed to the server).
  CertKind cert = CertKind::kValid;
  ServerOptions server;  // tls is forced on
};

class ApsServer {
 public:
  ApsServer(TestCa& ca, ApsOptions options);
  ~ApsServer();
  ApsServer(const ApsServer&) = delete;
  ApsServer& operator=(const ApsServer&) = delete;

  uint16_t port() const;
  // The plain HTTP port of the legacy dialect, 0 otherwise.
  uint16_t http_port() const;
  HttpServer& http();
  // The plain HTTP server of the legacy dialect (http() without it).
  HttpServer& plain();
  void Stop();

  // The next login request (any of its steps) gets this reply instead.
  void PushLogin(Response response);
  // The next signed login that passes the check answers this m_dwErrorId.
  void PushLoginCode(int code);
  // The next n signed logins get a stale challenge instead of a check.
  void PushStale(int n);
  // The next login request gets its reply one byte every ms_per_byte of the
  // server's clock; the client's close is recorded as CloseReason::kPeerClosed.
  void PushDripLogin(uint64_t ms_per_byte);
  // The next keep-alive gets this reply.
  void PushKeepAlive(Response response);
  void SetBackupList(bool send, std::vector<ApsBackupEntry> entries);
  void SetPlainList(std::vector<ApsBackupEntry> entries);

  // A fresh challenge value (after "WWW-Authenticate: "), its nonce kept.
  std::string ChallengeHeader();
  // The digest check of a recorded request (for tests of the fake itself).
  bool DigestOk(const RecordedRequest& request, std::string* why) const;
  // Kind-3 success body for a user (what a signed login gets).
  std::string LoginBody(const std::string& user, const std::string& token) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// A keep-alive reply announcing changed servers in the member-name dialect:
// {"m_dwErrorId":0,"m_bServerChange":true,"m_tSrvInfo":{...}} with one
// object per (key, endpoint), e.g. {"m_tSipAddrInfo", {...}}.
std::string ApsChangedServersBody(const std::vector<std::pair<std::string, ApsEndpoint>>& servers,
                                  const std::vector<ApsBackupEntry>* backup = nullptr);

}  // namespace cloudsim

#endif  // CLOUDSIM_APS_SERVER_H
