// The signalling connection's handling of a received media message: any
// JSON the transport hands over must give a defined result (callbacks with
// what they promise, a response to every request), never a crash or an
// exception out of the transport's callback.
#include <glog/logging.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "rtcmedia/media_transport.h"
#include "rtcmedia/signaling_connection.h"
#include "runtime/json_text.h"

namespace {

using nlohmann::json;
using QMRTCMediaSdk::QMRTCMediaTransport;

void Require(bool ok) {
  if (!ok) std::abort();
}

bool IsString(const json& v, const char* key) {
  return v.is_object() && v.contains(key) && v.at(key).is_string();
}

// Registered at once; every text sent must be a whole envelope.
class RecordingTransport : public QMRTCMediaTransport {
 public:
  RecordingTransport() : QMRTCMediaTransport(nullptr, nullptr) { set_state(3); }
  void Send(const std::string& text, int) override {
    const json sent = json::parse(text, nullptr, false);
    Require(sent.is_object() && IsString(sent, "requestId") && IsString(sent, "messageType") &&
            IsString(sent, "messageId") && sent.at("topic") == "media" &&
            sent.at("body").is_object() && sent.at("body").at("sid").is_string());
    ++sends;
  }
  void Connect() override {}
  void Disconnect() override {}
  uint64_t sends = 0;
};

class RecordingCallback final : public QMRTCMediaSdk::QMRTCMediaSignalingConnectionCallback {
 public:
  void OnSignalingConnected(bool) override {}
  void GetRemoteSdp(const std::string&, const std::string&, const json& m) override { Obj(m); }
  void GetRemoteCandidate(const json& m) override {
    Obj(m);
    const json& c = m.at("body").at("candidate");
    Require(IsString(c, "candidate") && c.at("sdpMLineIndex").is_number_integer());
  }
  void GetStreamChange(const json& m, bool added) override {
    Obj(m);
    Require(added ? m.at("body").at("streams").is_array() : IsString(m.at("body"), "stream"));
  }
  void GetRemoteAnswer(const std::string&, bool) override {}
  void OnErrorResponse(const json& m) override { Obj(m); }
  void OnHangup(const json& m, bool) override { Obj(m); }
  void OnSignalingLost(const json&) override { Require(false); }
  void OnNetGrade(const json& m) override { Obj(m); }
  void OnNetWeak(const json& m) override { Obj(m); }
  void OnCloseVideo(const json& m) override { Obj(m); }
  void OnOpenVideo(const json& m) override { Obj(m); }
  void OnSignalingStatus(const json&) override { Require(false); }
  void OnSignalingOpenState(bool) override { Require(false); }

 private:
  static void Obj(const json& m) { Require(m.is_object()); }
};

// Containers nested inside value, 0 for a scalar.
int Depth(const json& value) {
  int deepest = 0;
  if (value.is_structured())
    for (const json& child : value) deepest = std::max(deepest, Depth(child));
  return value.is_structured() ? deepest + 1 : 0;
}

struct Target {
  explicit Target(bool cm)
      : connection(&transport, 1,
                   json{{"traceId", "t"}, {"mediaSid", "s"}, {"is_cm_meeting", cm},
                        {"remoteSessionId", "r"}, {"password", "p"}},
                   json(), &callback) {}
  RecordingTransport transport;
  RecordingCallback callback;
  QMRTCMediaSdk::QMRTCMediaSignalingConnection connection;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Lines are still formatted (and masked), just not written.
  FLAGS_minloglevel = google::GLOG_FATAL;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Target meeting(false);
  static Target conference(true);
  const std::string text(reinterpret_cast<const char*>(data), size);
  // As the transport parses: bounded depth, nothing else.
  bool too_deep = false;
  json::parser_callback_t limit = [&too_deep](int depth, json::parse_event_t, json&) {
    if (depth >= qmp::kMaxJsonDepth) too_deep = true;
    return !too_deep;
  };
  const json message = json::parse(text, limit, false);
  if (too_deep || message.is_discarded()) return 0;
  Target& target = size % 2 == 0 ? meeting : conference;
  const bool request = !(message.is_object() && message.contains("response") &&
                         message.at("response") == true);
  const uint64_t before = target.transport.sends;
  target.connection.OnTransportMessage(message);
  // Every request of the server is answered, whatever it holds, unless the
  // response (the request inside an envelope) nests too deep to be written.
  if (message.is_object() && request && Depth(message) + 1 <= qmp::kMaxJsonDepth)
    Require(target.transport.sends == before + 1);
  return 0;
}
