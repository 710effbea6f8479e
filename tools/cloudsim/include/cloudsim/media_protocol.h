// The media protocol of the media signalling fake: it takes over the
// fake's message handler and plays the media server's side of the JSON
// signalling (topic "media").
//
// Every request of the client is answered
//   {"body":{...},"messageId":<new>,"messageType":<the request's>,
//    "requestId":<the request's>,"response":true,"responseCode":200,
//    "responseMsg":"success","topic":"media"}
// unless the script says otherwise. The answer to an offer ("invite",
// "modify", "subscribe", "unsubscribe" with body.jsep of type "offer")
// carries body.jsep {"type":"answer","sdp":...}: the fake backend's answer
// to that offer with a video sender for every stream subscribed (in the
// order subscribed); "subscribe" and "unsubscribe" answers repeat the
// request's "streams". "create" is checked against the meeting when one is
// set: its body's "room" and "password" and the "token" in the body of the
// link's register frame must match each non-empty field, else the answer
// carries the meeting's refusal code. Responses of the client to the
// fake's own requests are recorded and not answered.
//
// Thread safety: every member may be called from any thread. REQUIRES: the
// server outlives this object (declare it first).
#ifndef CLOUDSIM_MEDIA_PROTOCOL_H
#define CLOUDSIM_MEDIA_PROTOCOL_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cloudsim/media_signalling.h"

namespace cloudsim {

// A stream of the far side: announced with "newStream", sent in answers
// while subscribed.
struct MediaRemoteStream {
  std::string id;
  std::string display;
  std::string mtype = "main";
  uint32_t ssrc = 0;  // 0: one is picked
};

// What "create" is checked against; an empty field is not checked.
struct MediaMeeting {
  std::string room;      // body "room" of "create"
  std::string password;  // body "password" of "create"
  std::string token;     // "token" in the body of the link's register frame
  int refusal_code = 403;
};

// What the fake does with the next request of a type.
struct MediaReplyStep {
  enum Kind {
    kCode,   // answered with `code` (200 as usual; another code with an empty body)
    kDrop,   // no answer
    kTwice,  // the usual answer, twice
    kClose,  // the link closed instead of an answer
  };
  Kind kind = kCode;
  int code = 200;
};

// One media message either way, as the fake saw or sent it.
struct MediaExchange {
  uint64_t connection_id = 0;  // 0 for a push to every link
  bool from_client = false;
  bool response = false;       // "response" is true
  std::string message_type;    // "messageType" ("" when absent or no string)
  std::string request_id;      // "requestId"
  std::string info_type;       // body.type of an "info"
  int response_code = -1;      // an integral "responseCode", else -1
  std::string text;            // the whole message
};

// A real media peer in place of the fake backend's answers (see
// media_peer.h). Each runs on the link's thread and may block there.
struct MediaPeerHooks {
  // The answer's SDP to an offer ("invite", "modify", "subscribe" or
  // "unsubscribe"; Subscribed() already holds the change); false: the fake's.
  std::function<bool(const std::string& type, const std::string& offer, std::string* answer)>
      answer;
  // After the 200 carrying that answer went out.
  std::function<void()> answer_sent;
  // A candidate the client sent as "info".
  std::function<void(const std::string& candidate, const std::string& mid, int index)> candidate;
};

class MediaProtocol {
 public:
  explicit MediaProtocol(MediaSignallingServer* server);
  // Gives the server's handler back (messages are only recorded again).
  ~MediaProtocol();
  MediaProtocol(const MediaProtocol&) = delete;
  MediaProtocol& operator=(const MediaProtocol&) = delete;

  void SetMeeting(const MediaMeeting& meeting);
  // Empty hooks give the fake's answers back.
  void SetPeerHooks(MediaPeerHooks hooks);
  // The room's other cameras: announced ("newStream") to a link once its
  // first "invite" is answered with 200, as the server offers what the room
  // already sends; empty (the default) announces nothing by itself.
  void SetRoomStreams(const std::vector<MediaRemoteStream>& streams);
  // Steps for the next requests of that message type, in order; then the
  // usual answer again.
  void ScriptReplies(const std::string& message_type, std::vector<MediaReplyStep> steps);

  // The last response of each kind sent so far ("create", "invite",
  // "info", "info/keepalive", ...) pushed again `times` times each to every
  // open link, as a server that repeats itself; the kinds, in name order.
  std::vector<std::string> RepeatLastResponses(size_t times);

  // Server requests, pushed to every open link; each returns its requestId.
  // body_json is the text of a JSON object.
  std::string SendRequest(const std::string& message_type, const std::string& body_json);
  // "info" with body.type set to `type` over body_json.
  std::string SendInfo(const std::string& type, const std::string& body_json = "{}");
  // An offer of the far side (with the subscribed streams as senders).
  std::string SendInvite();
  std::string SendAnswer(const std::string& sdp, const std::string& type = "answer");
  std::string SendHangup(int cause_code);
  // A message of another topic.
  void SendOtherTopic(const std::string& topic, const std::string& body_json = "{}");
  // "newStream" with these streams (they become subscribable), and
  // "removeStream" for one (no longer subscribed).
  std::string AnnounceStreams(const std::vector<MediaRemoteStream>& streams);
  std::string RemoveStream(const std::string& id);

  // A body of each info type the client knows, in the client's order.
  static std::vector<std::pair<std::string, std::string>> ExampleInfoBodies();

  std::vector<MediaExchange> Exchanges() const;
  // The client's requests (of that type; "" for all) and its responses.
  std::vector<MediaExchange> Requests(const std::string& message_type = "") const;
  std::vector<MediaExchange> Responses() const;
  // The streams subscribed now, in order.
  std::vector<std::string> Subscribed() const;
  // The last offer's SDP the client sent, "" before one.
  std::string LastOffer() const;

  // Real-time waits.
  bool WaitForRequests(const std::string& message_type, size_t count,
                       std::chrono::milliseconds timeout) const;
  bool WaitForResponseTo(const std::string& request_id, std::chrono::milliseconds timeout) const;

  struct State;

 private:
  MediaSignallingServer* server_;
  std::shared_ptr<State> state_;
};

}  // namespace cloudsim

#endif  // CLOUDSIM_MEDIA_PROTOCOL_H
