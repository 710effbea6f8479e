// Fake of the conference signalling service: a websocket fake (see
// websocket_fake.h) at "/cvs/websocket/".
//
// It answers the terminal's JSON requests as the service would: a
// registration ("MT_CVS_USER_REGIST_REQ") is accepted only with a token the
// account store shared with the other fakes issued (SignallingOptions::
// accounts), one added with AcceptToken or one the token check accepts, else
// refused with 30311; an unregistration is confirmed and the link kept; pings
// get their pong.
// Replies are text frames with integer "success". A test scripts refusals,
// silence, closes, cut JSON, unknown types and binary frames for the next
// registrations, pushes texts, and drops links. Every frame both ways is
// recorded.
//
// Thread safety: every public member may be called from any thread.
// Construction throws std::runtime_error when it cannot bind.
#ifndef CLOUDSIM_SIGNALLING_H
#define CLOUDSIM_SIGNALLING_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cloudsim/aps_accounts.h"
#include "cloudsim/common.h"
#include "cloudsim/test_ca.h"
#include "cloudsim/websocket_fake.h"

namespace cloudsim {

using SignallingFrame = WebSocketFrame;

// A whole message of the terminal, parsed.
struct SignallingRequest {
  uint64_t connection_id = 0;
  bool binary = false;          // the terminal sends its JSON as binary frames
  std::string text;             // as received
  std::string msg_type;         // "" when the text is no JSON object with a string msg_type
  std::string token;            // "token", "" when absent
  std::string seq;
};

// What the fake does with the next registration request.
struct RegistrationStep {
  enum Kind {
    kByToken,     // accept a known token, else refuse with 30311
    kAccept,      // success 1, error_code 0, whatever the token
    kRefuse,      // success 0 with error_code
    kSilence,     // no reply
    kClose,       // close the link instead of a reply
    kCutJson,     // the reply cut in the middle
    kUnknownType, // a reply of an unknown msg_type
    kBinary,      // the reply as a binary frame
  };
  Kind kind = kByToken;
  int error_code = 0;
};

struct SignallingOptions {
  bool tls = true;
  CertKind cert = CertKind::kValid;
  std::string path = "/cvs/websocket/";
  bool answer_pings = true;  // false: pings are recorded and left unanswered
  // Tokens it issued register (the store of the access-point and platform
  // fakes); null: only AcceptToken and the token check.
  std::shared_ptr<AccountStore> accounts;
  // When set, every upgrade is answered only once the gate opens (within
  // the idle limit), holding the terminal before its websocket is open.
  std::shared_ptr<Gate> hold_upgrades;
  SafetyOptions safety;
};

class SignallingServer : public WebSocketFake {
 public:
  // wss with a fresh certificate of `kind` from `ca` when options.tls.
  SignallingServer(TestCa* ca, SignallingOptions options = SignallingOptions());
  ~SignallingServer() override;

  // Tokens accepted by kByToken: those added here, and those the check
  // accepts (the platform fake's account store hands one in).
  void AcceptToken(const std::string& token);
  void SetTokenCheck(std::function<bool(const std::string&)> check);
  // Steps for the next registrations, in order; then kByToken again.
  void ScriptRegistrations(std::vector<RegistrationStep> steps);
  // Answers to the other requests: msg_type -> the reply text to send (the
  // request's seq is not filled in). Without one, "MT_CVS_USER_UNREG_REQ" is
  // confirmed and the rest is only recorded.
  void SetReply(const std::string& request_type, std::string reply_text);
  // A handler of one request type, run on the link's thread in place of the
  // reply table (the request is recorded first); null removes it.
  using RequestHandler = std::function<void(WebSocketLink& link, const SignallingRequest& request)>;
  void SetHandler(const std::string& request_type, RequestHandler handler);
  // After answering an unregistration the link stays open (closing it is the
  // terminal's part); with true the fake closes it itself, with a close frame.
  void CloseAfterUnregistration(bool close);

  std::vector<SignallingRequest> Requests() const;
  std::vector<SignallingRequest> Requests(const std::string& msg_type) const;
  // Frames and requests.
  void ClearRecords();

  bool WaitForRequests(const std::string& msg_type, size_t count,
                       std::chrono::milliseconds timeout) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// The reply the fake sends to a registration with the given outcome:
// {"error_code":N,"msg_type":"CVS_MT_USER_REGIST_RSP","seq":S,"success":0|1}.
std::string SignallingRegisterReply(bool success, int error_code, const std::string& seq);

}  // namespace cloudsim

#endif  // CLOUDSIM_SIGNALLING_H
