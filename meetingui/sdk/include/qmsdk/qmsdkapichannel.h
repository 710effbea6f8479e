// The envelope of every message on the meeting signalling websocket: the
// requests the client sends (QMSDKApiChannelRequest), every message it
// receives and the answers it gives to the server's requests
// (QMSDKApiChannelResponse), and received events reduced to their event id,
// member and body (QMSignalingMessage).
//
// Reading is type-checked and never throws: a member of the wrong type reads
// as nothing (texts), 0 or false (numbers, booleans among them; a text
// "true" is false), with one log line naming the members.
//
// Thread safety: value classes; a request's callback runs on whatever
// thread delivers its reply.
#ifndef QMSDK_QMSDKAPICHANNEL_H
#define QMSDK_QMSDKAPICHANNEL_H

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// The topics an envelope's "topic" takes.
inline constexpr char QMSDKApiChannelTopicWS[] = "wsmessage";             // external registration
inline constexpr char QMSDKApiChannelTopicStatus[] = "meeting_status";    // member list, status
inline constexpr char QMSDKApiChannelTopicControl[] = "meeting_control";  // meeting control
inline constexpr char QMSDKApiChannelTopicMedia[] = "media";              // keepalive
inline constexpr char QMSDKApiChannelTopicMeeting[] = "meeting";
// The code of the response a request's callback gets when no reply came
// within the request's timeout.
inline constexpr int64_t QMSDKApiChannelErrorTimeout = -1;

class QMSDKApiChannelResponse;
using QMSDKApiChannelCallback = std::function<void(const QMSDKApiChannelResponse& response)>;

class QMSDKApiChannelRequest {
 public:
  static constexpr double kDefaultTimeout = 30.0;

  // A request as its senders make them: messageId and requestId each a
  // fresh createUUID, bornTime and arriveTime both now in milliseconds since
  // the epoch (the platform's clock).
  static QMSDKApiChannelRequest requestWithTopic(std::string topic, std::string messageType,
                                                 nlohmann::json body);
  // A random (version 4) UUID in upper-case canonical form, 36 characters.
  static std::string createUUID();

  std::optional<std::string> messageId;
  std::optional<std::string> requestId;  // the key the reply is matched under
  int64_t bornTime = 0;                  // milliseconds since the epoch
  int64_t arriveTime = 0;
  std::optional<nlohmann::json> from;
  std::optional<nlohmann::json> to;
  std::optional<std::string> topic;
  std::optional<std::string> messageType;
  std::optional<nlohmann::json> body;
  // Not sent. Seconds the channel waits for the reply; a value that is no
  // positive number counts as kDefaultTimeout.
  double timeout = kDefaultTimeout;
  // Not sent. Whether the channel keeps the request until its reply.
  bool callbackable = true;
  QMSDKApiChannelCallback callback;

  // The nine members as sent; nothing (and a log line naming the member)
  // when one is missing, or "from", "to" or "body" is no object.
  std::optional<nlohmann::json> toJSONObject() const;
  // The same as indented JSON text; nothing when it cannot be written.
  std::optional<std::string> toJSONString() const;
  // Runs the callback with response when there is one.
  void doCallback(const QMSDKApiChannelResponse& response) const;
};

class QMSDKApiChannelResponse {
 public:
  QMSDKApiChannelResponse() = default;
  // Reads a received message. A receiver that is no object reads as all
  // nothing, with a log line.
  explicit QMSDKApiChannelResponse(const nlohmann::json& dict);
  // response false, the code and the text.
  static QMSDKApiChannelResponse responseWithCode(int64_t code, std::optional<std::string> msg);

  std::optional<std::string> messageId;
  std::optional<std::string> topic;
  std::optional<std::string> messageType;
  std::optional<std::string> requestId;
  int64_t bornTime = 0;
  int64_t arriveTime = 0;
  bool response = false;  // the message is a response
  int64_t responseCode = 0;
  std::optional<std::string> responseMsg;
  std::optional<nlohmann::json> from;  // any value present
  std::optional<nlohmann::json> to;
  // "data", or "body" when "data" is absent.
  std::optional<nlohmann::json> data;

  // The members of a client response: "messageId", "requestId", "bornTime",
  // "arriveTime", "from", "to", "topic", "response", "responseCode",
  // "messageType" and "body" (data), those without a value left out; never
  // "responseMsg".
  nlohmann::json toJSONObject() const;
};

// Where a QMSignalingMessage came from.
inline constexpr int64_t kQMSignalingMessageSourceChannel = 1;
// The event id of a meeting summary event ("data"."type" "summary").
inline constexpr int64_t kQMSignalingMessageTypeSummary = 11;

class QMSignalingMessage {
 public:
  // For source 1 (the channel): messageType 11 and the member cut from
  // "data"."body"."sessionId" before "vedurozarozoz" when "data"."type" is
  // "summary" (no member when the mark is absent); otherwise the integer
  // value of "data"."body"."eventId" (a number, or a text read by its leading
  // integer; 0 when absent or of another kind) and the text
  // "data"."body"."memberUUID". messBody is "data"."body" for every source.
  // Each step of a path must be an object; a missing step or a null gives
  // nothing.
  QMSignalingMessage(int64_t source, const nlohmann::json& messageBody);

  int64_t source = 0;
  int64_t messageType = 0;  // the event id
  std::optional<nlohmann::json> messBody;
  std::optional<std::string> memberUUID;
  bool isPrevented = false;
  bool isInvalid = false;

  void preventDefault() { isPrevented = true; }
  void invalidate() { isInvalid = true; }
};

#endif  // QMSDK_QMSDKAPICHANNEL_H
