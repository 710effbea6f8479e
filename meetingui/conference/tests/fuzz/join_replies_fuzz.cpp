// The join road's readers of what the meeting API returns: the client
// configuration, the ICE detection lists and the meeting information. The
// first byte picks the kind of user and meeting; the rest is the reply's
// JSON, read as each of the three.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "qmconference/qmconferenceservice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  const nlohmann::json reply = nlohmann::json::parse(data + 1, data + size, nullptr, false);
  if (reply.is_discarded()) return 0;

  auto config = std::make_shared<QMSDKMeetingConfigInternal>();
  config->setIsQenInternal((flags & 1) != 0);
  std::shared_ptr<QMConferenceService> service;
  if ((flags & 2) != 0) {
    service = std::make_shared<QMConferenceService>(std::string("c"), 1, (flags & 4) != 0,
                                                    std::string("p"));
  } else {
    service = std::make_shared<QMConferenceService>(
        config, std::make_shared<QMSDKMeetingEventDelegate>());
  }

  service->applyClientConfig(reply);
  service->checkBeautyIsAvailable();

  const nlohmann::json detection =
      QMConferenceService::iceDetection(reply.is_object() ? reply.value("publicIp", reply) : reply,
                                        reply.is_object() ? reply.value("iceRtt", reply) : reply);
  if (!detection.is_object() || detection.size() > 2) __builtin_trap();

  // Only a meeting information the road accepts is entered with.
  if (!QMConferenceService::meetingInfoProblem(reply)) {
    service->initBizInfo(reply);
    service->initRtcWsRegInfo(reply);
  }
  return 0;
}
