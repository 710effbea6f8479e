// The transport's handling of a received frame: any text must be routed by
// its topic or dropped with a log line, never crash, and only an object with
// a string topic reaches an observer.
#include <glog/logging.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "rtcmedia/media_transport.h"

namespace {

using nlohmann::json;
using QMRTCMediaSdk::QMRTCMediaTransport;

void Require(bool ok) {
  if (!ok) std::abort();
}

bool TopicIs(const json& m, const char* topic) {
  auto it = m.find("topic");
  return it != m.end() && it->is_string() && *it == topic;
}

class Observer : public QMRTCMediaSdk::QMRTCMediaTransportMediaCallback {
 public:
  explicit Observer(bool media) : media_(media) {}
  void OnTransportStateChanged(QMRTCMediaTransport*, int state) override {
    Require(state == 3 || state == 4);
  }
  void OnTransportRegisterFailed(QMRTCMediaTransport*, const json& reply) override {
    Require(media_ && reply.size() == 2 && reply.contains("responseCode") &&
            reply.contains("responseMsg"));
  }
  void OnTransportReconnectTimeout(QMRTCMediaTransport*, const json&) override { Require(false); }
  void OnTransportMessage(const json& m) override {
    Require(m.is_object() && m.at("topic").is_string());
    const bool media = TopicIs(m, "media");
    Require(media == media_ && !TopicIs(m, "ws_meeting") && !TopicIs(m, "wsmessage"));
  }

 private:
  bool media_;
};

struct Target {
  Target()
      : transport(json{{"shouldRegisterBack", true},
                       {"is_cm_meeting", false},
                       {"topic", "ws_meeting"},
                       {"signalingServer", "wss://127.0.0.1:1/"}},
                  &other, &media) {}
  Observer other{false};
  Observer media{true};
  QMRTCMediaSdk::QMRTCMediaTransportWebSocket transport;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Lines are still formatted (and masked), just not written.
  FLAGS_minloglevel = google::GLOG_FATAL;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Target target;
  target.transport.OnMessage(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
