// The media connection's receipt of a data-channel message: any bytes give
// a defined result. Only event 8 may follow, its text a chat message or a
// signal command whose seq is a 32-bit integer above every one accepted
// before.
#include <glog/logging.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "rtcmedia/media_connection.h"

namespace {

using nlohmann::json;

void Require(bool ok) {
  if (!ok) std::abort();
}

class SilentTransport : public QMRTCMediaSdk::QMRTCMediaTransport {
 public:
  SilentTransport() : QMRTCMediaTransport(nullptr, nullptr) {}
  void Send(const std::string&, int) override {}
  void Connect() override {}
  void Disconnect() override {}
};

class Events : public QMRTCMediaSdk::QMRTCMediaConnectionEventCallback {
 public:
  void OnConnectionEvent(int32_t code, void* data) override {
    Require(code == QMRTCMediaSdk::kConnEventDataChannelMessage && data != nullptr);
    const json message = json::parse(static_cast<const char*>(data));
    Require(message.is_object() && message.contains("content"));
    if (message["type"] == "chatMsg") return;
    Require(message["type"] == "signal");
    const json& seq = message["content"]["seq"];
    Require(seq.is_number_integer() && seq.get<int64_t>() > last &&
            seq.get<int64_t>() <= std::numeric_limits<int32_t>::max());
    last = seq.get<int64_t>();
  }
  int64_t last = 0;
};

struct Target {
  Target()
      : connection({{"bizInfo", {{"traceId", "fuzz"}}}}, 1, false, false, new SilentTransport()) {
    connection.Start(&events);
  }
  Events events;
  QMRTCMediaSdk::QMRTCMediaConnection connection;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Lines are still formatted (and masked), just not written.
  FLAGS_minloglevel = google::GLOG_FATAL;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Target target;
  target.connection.ReceiveMsgFromRemoteDataChannel(
      std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
