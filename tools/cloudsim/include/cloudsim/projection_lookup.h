// The platform's projection-code lookups, as routes on the platform fake:
//
//   POST /api/v1/system/digest_token   form "oauth_consumer_key" = the
//       consumer key. Without Authorization: 401 with an MD5 Digest
//       challenge (realm, qop "auth", a fresh nonce, the options' opaque).
//       With one: the MD5 response over the consumer key and password, uri
//       "/api/v1/system/digest_token?oauth_consumer_key=<key>", a nonce this
//       fake issued, and the opaque the platform's clients send: the user
//       name over the first characters of the server's value (the name
//       alone when that value is shorter). Good: 200
//       {"success":true,"account_token":<token>}; bad: 401 again.
//   GET /api/v1/esb/devices/screen_codes/<code>?account_token=<token>
//       A known code (the path segment percent-decoded): its reply; any
//       other: {"success":false,"error_code":1003}; a wrong token:
//       {"success":false,"error_code":10002}.
// ScriptTokenReplies makes the next token requests go otherwise.
//
// Thread safety: every public member may be called from any thread.
#ifndef CLOUDSIM_PROJECTION_LOOKUP_H
#define CLOUDSIM_PROJECTION_LOOKUP_H

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cloudsim/digest.h"
#include "cloudsim/platform.h"

namespace cloudsim {

struct ProjectionLookupOptions {
  std::string consumer_key = "flintora";
  std::string password = "90571364";
  std::string realm = "platform";
  // The opaque of the challenges.
  std::string opaque = "7f3a9c1e5b2d4f60a8e1c3b5d7f9a2c4";
  // Empty: a random one.
  std::string account_token;
  // Code -> the JSON text of its device reply.
  std::map<std::string, std::string> devices;
};

// What a token request gets instead of the usual exchange.
enum class TokenReply {
  kUsual,
  kChallengeAgain,  // an answered request gets a 401 with a new challenge
  kServerError,     // 500
  kEmptyOk,         // 200 without a body
};

// One token request as the fake saw it.
struct TokenExchange {
  RecordedRequest request;
  bool answered = false;      // it carried Authorization
  DigestVerdict verdict;      // the answer's check (answered only)
  int status = 0;             // what the fake replied
};

class ProjectionLookupFake {
 public:
  // Installs the routes on the platform, which must outlive this object's use.
  ProjectionLookupFake(PlatformFake* platform, ProjectionLookupOptions options);
  ~ProjectionLookupFake();
  ProjectionLookupFake(const ProjectionLookupFake&) = delete;
  ProjectionLookupFake& operator=(const ProjectionLookupFake&) = delete;

  const std::string& AccountToken() const;
  // The opaque an answer must carry.
  std::string ExpectedOpaque() const;
  void SetDevice(const std::string& code, const std::string& reply_json);
  // Replies of the next token requests, in order; then the usual ones.
  void ScriptTokenReplies(std::vector<TokenReply> replies);

  std::vector<TokenExchange> TokenExchanges() const;
  std::vector<RecordedRequest> DeviceRequests() const;
  // Real-time wait for that many device requests.
  bool WaitForDeviceRequests(size_t count, std::chrono::milliseconds timeout) const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace cloudsim

#endif  // CLOUDSIM_PROJECTION_LOOKUP_H
