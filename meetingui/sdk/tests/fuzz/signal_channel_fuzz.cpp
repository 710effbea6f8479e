// A text as the meeting signalling server sends it, read as the channel
// websocket reads it and routed by the signal channel: the envelope, the
// request matching (two requests wait under "R1" and "R2"), server requests
// (answered) and events. No crash, whatever the text.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/log.h"
#include "qmsdk/qmconferencesignalchannel.h"

namespace {

// Reads every field of what reaches it, and answers the server's requests.
class Delegate : public QMConferenceSignalChannelDelegate {
 public:
  std::weak_ptr<QMConferenceSignalChannel> channel;
  size_t seen = 0;

  void didGetConferenceSignalChannelOpenState(bool) override {}
  void didGetError(int64_t) override {}
  void handleQenmeetingSignalingMessage(const QMSignalingMessage& message) override {
    seen += static_cast<size_t>(message.messageType & 1) + (message.memberUUID ? 1 : 0) +
            (message.messBody ? message.messBody->size() : 0);
  }
  void handleQenmeetingRequestMessage(const QMSDKApiChannelResponse& request) override {
    if (std::shared_ptr<QMConferenceSignalChannel> c = channel.lock()) c->sendResponse(request);
  }
};

void waitFor(QMConferenceSignalChannel& channel, const char* id, const char* topic, size_t* seen) {
  QMSDKApiChannelRequest request = QMSDKApiChannelRequest::requestWithTopic(
      topic, "permissioncheck", {{"operationType", "share"}});
  request.requestId = id;
  request.callback = [seen](const QMSDKApiChannelResponse& r) {
    *seen += r.toJSONObject().size() + (r.data ? 1 : 0) + (r.responseMsg ? 1 : 0);
  };
  channel.sendRequest(std::move(request));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    foundation::setLogSink([](foundation::LogLevel, std::string_view) {});
    return true;
  }();
  (void)quiet;
  auto config = std::make_shared<QMSDKMeetingConfigInternal>();
  config->setMemberUUID("M1");
  auto delegate = std::make_shared<Delegate>();
  // No server: the channel stays idle and what it sends is dropped.
  auto channel = std::make_shared<QMConferenceSignalChannel>("", config, 30, delegate);
  delegate->channel = channel;
  size_t seen = 0;
  waitFor(*channel, "R1", QMSDKApiChannelTopicControl, &seen);
  waitFor(*channel, "R2", QMSDKApiChannelTopicStatus, &seen);
  const std::string text(reinterpret_cast<const char*>(data), size);
  channel->didReceiveAppMessage(QMConferenceChannelWebSocket::appMessage(text));
  return seen > SIZE_MAX - 1 ? 1 : 0;
}
