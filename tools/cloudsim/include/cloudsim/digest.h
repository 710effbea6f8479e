// Server side of HTTP Digest authentication in the three forms the
// platform's servers use:
//   kMd5              RFC 7616 style, HA1 = MD5(username:realm:password)
//   kSha256OpaqueUser HA1 = SHA-256(opaque:realm:password): the opaque value,
//                     not the user name, opens A1
//   kSm3Upper         scheme word "Digest_SM3", algorithm "SM3", every hex
//                     text (HA1, HA2, response) in upper case
// In all three: HA2 = H(method:uri) and
// response = H(HA1:nonce:nc:cnonce:qop:HA2), lower-case hex unless upper_hex.
// The checker reads the Authorization header as the platform's servers do,
// literally in the terminal's format (ReadDigestAuthorization), and hashes
// with OpenSSL (MD5, SHA-256, SM3).
//
//   DigestChecker digest(DigestOptions::Md5("alice", "secret"));
//   server.Route("POST", "/login", digest.Protect(Response::Text(200, "ok")));
//
// Thread safety: Challenge, Check and the handlers from Protect may run on
// several connection threads at once. Handlers from Protect share the
// checker's state and stay valid after the checker is destroyed.
#ifndef CLOUDSIM_DIGEST_H
#define CLOUDSIM_DIGEST_H

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "cloudsim/http_server.h"

namespace cloudsim {

enum class DigestVariant { kMd5, kSha256OpaqueUser, kSm3Upper };

struct DigestOptions {
  DigestVariant variant = DigestVariant::kMd5;
  std::string scheme = "Digest";   // word of the challenge and the Authorization
  std::string algorithm = "MD5";   // algorithm= of the challenge
  bool upper_hex = false;
  std::string realm = "cloudsim";
  std::string qop = "auth";
  std::string user;
  std::string password;
  // Sent in every challenge; an answer must carry it back. Empty = random.
  std::string opaque;
  // When set, the answer's uri must equal it (the clients put the path and,
  // for some requests, "?" and the query into uri; the target is not checked).
  std::string expected_uri;
  // Nonces must have been issued by this checker.
  bool require_known_nonce = true;
  // When set, the answer may name any user this knows, whose password it
  // gives at each check (an account store shared with other fakes); `user`
  // and `password` are then not read.
  std::function<std::optional<std::string>(const std::string& user)> password_of;

  static DigestOptions Md5(std::string user, std::string password);
  static DigestOptions Sha256OpaqueUser(std::string user, std::string password,
                                        std::string opaque);
  static DigestOptions Sm3Upper(std::string user, std::string password);
};

struct DigestVerdict {
  bool ok = false;
  std::string reason;                         // why it was refused, "" when ok
  std::string scheme;                         // word before the parameters
  std::map<std::string, std::string> params;  // as parsed from Authorization
  std::string expected_response;              // what the checker computed
};

// Reads an Authorization value the way the platform's servers do: literally
// in the one format the terminal's client writes,
//   <scheme> username="..", realm="..", nonce="..", uri="..", cnonce="..",
//   algorithm=.., qop=.., opaque=.., nc=.., response=".."
// (one line, ", " between the items): a quoted value runs to the next '"'
// and is taken as it stands (no unescaping), a bare one to the next ','.
// So a value quoted where the format has it bare keeps its quotes, except
// opaque, taken bare or quoted as the challenge sent it. False, with why,
// when the text departs from the format.
bool ReadDigestAuthorization(const std::string& value, std::string* scheme,
                             std::map<std::string, std::string>* params, std::string* why);

// Hex of the digest of `data` with "MD5", "SHA-256" or "SM3"; throws
// std::runtime_error for another name.
std::string DigestHex(const std::string& algorithm, const std::string& data, bool upper);

// The response value a correct client computes (for tests of the checker).
std::string ComputeDigestResponse(DigestVariant variant, bool upper_hex,
                                  const std::string& user_or_opaque,
                                  const std::string& realm, const std::string& password,
                                  const std::string& method, const std::string& uri,
                                  const std::string& nonce, const std::string& nc,
                                  const std::string& cnonce, const std::string& qop);

class DigestChecker {
 public:
  explicit DigestChecker(DigestOptions options);

  const DigestOptions& options() const;
  // The opaque value of the challenges (options().opaque or the random one).
  const std::string& opaque() const;

  // A fresh nonce is issued with each challenge.
  std::string ChallengeValue(bool stale = false);    // after "WWW-Authenticate: "
  Response Challenge(bool stale = false);            // 401 with that header
  // Nonce of the latest challenge ("" before the first).
  std::string LastNonce() const;

  DigestVerdict Check(const RecordedRequest& request) const;

  // A handler that answers a fresh 401 challenge unless the request carries
  // a valid Authorization, and `inner` (or `ok`) when it does.
  Handler Protect(Handler inner);
  Handler Protect(Response ok);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace cloudsim

#endif  // CLOUDSIM_DIGEST_H
