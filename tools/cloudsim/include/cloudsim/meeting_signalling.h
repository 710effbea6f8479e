// Fake of the meeting signalling service: a websocket fake (see
// websocket_fake.h) at "/qencloudmeeting/websocket/channelwithauth", wss
// with a certificate of the test CA by default.
//
// The client's envelopes ({"messageId", "requestId", "topic",
// "messageType", "body", ...}) are answered by their message type, one reply
// envelope each:
//   {"messageId":"cloudsim-<n>","requestId":<the request's>,"topic":<its>,
//    "messageType":<its>,"response":true,"responseCode":200,
//    "responseMsg":"success","bornTime":<ms>,"arriveTime":<ms>,
//    "from":{"sessionId":"system"},"to":<its "from">,"data":<the row's>}
// - "register": 200 for a meeting token the fake accepts (options.tokens,
//   AcceptToken), 91207 "meeting token invalid" for any other (a stale one:
//   RevokeToken).
// - "info" (the keepalive) and "memberlist": 200; the member list reply's
//   data is {"type":"memberlist","body":{"eventId":22,"memberList":<the
//   list>,"roomList":[]}}.
// - The meeting control types of MeetingControlReplyTypes(), each with the
//   data of its row; SetReply adds or replaces a row (any type).
// - Any other type: 404 "unknown messageType".
// A test scripts the next replies of a type (codes, silence, a close, a cut
// link). Objects without a messageType (internal users' bare frames) and
// the client's responses to server requests are recorded, not answered.
//
// The fake pushes events and server requests, drops links (DropLinks),
// refuses connections for a while (HTTP 503 to the upgrade) and closes every
// new link for a while (a storm), on the clock of options.safety.clock_ms. Every frame both ways and every message received
// is recorded.
//
// Thread safety: every public member may be called from any thread.
// Construction throws std::runtime_error when it cannot bind, and
// std::invalid_argument for data that is no JSON object.
#ifndef CLOUDSIM_MEETING_SIGNALLING_H
#define CLOUDSIM_MEETING_SIGNALLING_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cloudsim/common.h"
#include "cloudsim/test_ca.h"
#include "cloudsim/websocket_fake.h"

namespace cloudsim {

// A whole message of the client, as received; texts are "" when absent or
// no strings.
struct MeetingMessage {
  uint64_t connection_id = 0;
  bool binary = false;
  std::string text;
  bool object = false;     // the text is a JSON object
  std::string message_id;  // "messageId"
  std::string request_id;  // "requestId"
  std::string topic;
  std::string message_type;  // "messageType"
  bool response = false;     // "response" is true: an answer to a server request
  bool bare = false;         // an object without messageType
  std::string body_json;     // "body" as compact JSON, "" when absent
  std::string token;         // "body"."token"
  std::string body_type;     // "body"."type" ("keepalive")
  int64_t event_id = -1;     // "body"."eventId" when an integer
  int response_code = 0;     // "responseCode" when an integer
};

// What the fake does with the next message of a type.
struct MeetingReplyStep {
  enum Kind {
    kReply,    // a reply envelope with the fields below
    kSilence,  // no reply
    kClose,    // a close frame instead of a reply
    kCut,      // the link cut instead of a reply
  };
  Kind kind = kReply;
  int code = 200;
  std::string msg = "success";
  std::string data_json;  // "" = the row's data
  bool response = true;
};

struct MeetingSignallingOptions {
  bool tls = true;
  CertKind cert = CertKind::kValid;
  std::string path = "/qencloudmeeting/websocket/channelwithauth";
  // Meeting tokens that register (the demo meeting's).
  std::vector<std::string> tokens;
  // The member list the "memberlist" reply carries, a JSON array.
  std::string member_list_json = "[]";
  SafetyOptions safety;
};

class MeetingSignallingServer : public WebSocketFake {
 public:
  static constexpr int kTokenInvalid = 91207;
  static constexpr int kUnknownType = 404;

  MeetingSignallingServer(TestCa* ca,
                          MeetingSignallingOptions options = MeetingSignallingOptions());
  ~MeetingSignallingServer() override;

  void AcceptToken(const std::string& token);
  // From now on the token is answered 91207.
  void RevokeToken(const std::string& token);
  // The data of a type's replies (a JSON object); adds a row for a new type.
  void SetReply(const std::string& message_type, const std::string& data_json);
  // Steps for the next messages of a type, in order; then its row again.
  void ScriptReplies(const std::string& message_type, std::vector<MeetingReplyStep> steps);
  void SetMemberList(const std::string& json_array);
  // Appends the array's members to the list.
  void AddMembers(const std::string& json_array);

  // To every open link. An event: {"messageId","topic":"meeting_status",
  // "data":{"type":"event","body":<body with "eventId" and "memberUUID">}};
  // a summary event has "data"."type" "summary" and the session id in its
  // body. A server request has a fresh requestId (returned), topic
  // "meeting_control", "response" false and the data.
  void PushEvent(int event_id, const std::string& member_uuid, const std::string& body_json = "{}");
  void PushSummaryEvent(const std::string& session_id, const std::string& body_json = "{}");
  std::string PushRequest(const std::string& message_type, const std::string& data_json = "{}");

  // Upgrades are answered 503 until the clock has moved on by duration (0
  // ends a refusal at once).
  void RefuseConnectionsFor(std::chrono::milliseconds duration);
  size_t Refused() const;
  // A storm: the open links are closed (a close frame), and every new link
  // is upgraded and closed at once (before the client's first message is
  // read) until the clock has moved on by duration (0 ends a storm at
  // once); then links are served again.
  void StormFor(std::chrono::milliseconds duration);
  size_t Stormed() const;

  std::vector<MeetingMessage> Messages() const;
  std::vector<MeetingMessage> Messages(const std::string& message_type) const;
  // Bare frames, and responses to server requests.
  std::vector<MeetingMessage> BareFrames() const;
  std::vector<MeetingMessage> Responses() const;
  // Frames and messages.
  void ClearRecords();
  bool WaitForMessages(const std::string& message_type, size_t count,
                       std::chrono::milliseconds timeout) const;

  // Service logic of its own (meeting_control.h) answers a message before
  // the scripts and rows: it fills the step and returns YES, and may leave
  // work (pushes) to run right after the reply. from is the request's
  // "from"."sessionId".
  using Answerer = std::function<bool(const MeetingMessage& m, const std::string& from,
                                      MeetingReplyStep* step, std::function<void()>* after)>;
  void SetAnswerer(Answerer answerer);
  // Sees each bare frame (an internal user's register or keepalive) after it
  // is recorded, on the link's thread; such frames get no reply.
  using BareFrameHandler = std::function<void(const MeetingMessage& m)>;
  void SetBareFrameHandler(BareFrameHandler handler);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// The meeting control message types the fake answers from the start.
std::vector<std::string> MeetingControlReplyTypes();

}  // namespace cloudsim

#endif  // CLOUDSIM_MEETING_SIGNALLING_H
