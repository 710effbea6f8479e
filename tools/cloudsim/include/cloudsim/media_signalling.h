// Fake of the media signalling server: a websocket fake (see
// websocket_fake.h) that upgrades any path, wss with a certificate of the
// test CA by default.
//
// A register frame is a text frame holding a JSON object whose "messageType"
// is "register"; the fake answers it under the frame's own "topic":
//   {"messageId":<new>,"messageType":"register","requestId":<the frame's>,
//    "response":true,"responseCode":200,"responseMsg":"success",
//    "topic":<the frame's topic>}
// unless the script says otherwise for the next registers (refusals, the
// code "200" as text, silence, a close, a binary or cut reply, another
// topic). Every other message goes to the message handler when one is set,
// else it is only recorded; the media protocol plugs in there. Every frame
// both ways and every message received is recorded.
//
// Thread safety: every public member may be called from any thread; the
// handler runs on the link's own thread. Construction throws
// std::runtime_error when it cannot bind.
#ifndef CLOUDSIM_MEDIA_SIGNALLING_H
#define CLOUDSIM_MEDIA_SIGNALLING_H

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

// A whole message of the client, as received.
struct MediaMessage {
  uint64_t connection_id = 0;
  bool binary = false;
  std::string text;
  bool object = false;        // the text is a JSON object
  // String members, "" when absent or not strings.
  std::string topic;
  std::string message_type;   // "messageType"
  std::string request_id;     // "requestId"
  bool is_register = false;   // a text frame of an object with messageType "register"
};

// What the fake does with the next register frame.
struct MediaRegisterStep {
  enum Kind {
    kAccept,      // responseCode 200 (a number)
    kRefuse,      // responseCode `code` (a number) and responseMsg "refused"
    kTextCode,    // responseCode "200", a string
    kSilence,     // no reply
    kClose,       // a close frame instead of a reply
    kBinary,      // the accepting reply as a binary frame
    kCut,         // the accepting reply cut in the middle
    kOtherTopic,  // the accepting reply under `topic`
  };
  Kind kind = kAccept;
  int code = 500;
  std::string topic = "media";
};

struct MediaSignallingOptions {
  bool tls = true;
  CertKind cert = CertKind::kValid;
  // The path of Url(); any path is upgraded.
  std::string path = "/media/ws";
  int max_payload = 4 * 1024 * 1024;
  // Upgrades wait until the gate opens (see WebSocketFakeOptions).
  std::shared_ptr<Gate> hold_upgrades;
  SafetyOptions safety;
};

class MediaSignallingServer : public WebSocketFake {
 public:
  // Called for every message that is no register frame, on its link's
  // thread; it may answer on the link.
  using MessageHandler = std::function<void(WebSocketLink& link, const MediaMessage& message)>;

  MediaSignallingServer(TestCa* ca, MediaSignallingOptions options = MediaSignallingOptions());
  ~MediaSignallingServer() override;

  // Steps for the next register frames, in order; then kAccept again.
  void ScriptRegisters(std::vector<MediaRegisterStep> steps);
  // The next `count` register frames refused with `code`.
  void RefuseRegisters(size_t count, int code = 500);
  void SetMessageHandler(MessageHandler handler);

  std::vector<MediaMessage> Messages() const;
  std::vector<MediaMessage> Registers() const;
  // Frames and messages.
  void ClearRecords();
  bool WaitForMessages(size_t count, std::chrono::milliseconds timeout) const;
  bool WaitForRegisters(size_t count, std::chrono::milliseconds timeout) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace cloudsim

#endif  // CLOUDSIM_MEDIA_SIGNALLING_H
