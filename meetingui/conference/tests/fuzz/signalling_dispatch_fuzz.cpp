// Envelopes as the meeting signalling channel receives them, through its
// receive path into the conference service's two dispatchers and the member
// handlers, then the balance timers run out on the moved clock. The first
// byte picks the kind of user and meeting; the rest is one envelope (a JSON
// object) or a list of them.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "foundationtest/run_loop.h"
#include "qmconference/qmconferenceservice.h"
#include "qmconference/qmfeedclient.h"
#include "qmconferencetest/qmconferencestatewriter.h"
#include "qmsdk/qmconferencesignalchannel.h"
#include "registrydoubles/registry_host.h"

namespace {

std::shared_ptr<QMConferenceService> makeService(uint8_t flags) {
  std::shared_ptr<QMConferenceService> service;
  if (flags & 4) {
    service = std::make_shared<QMConferenceService>(std::string("room-1"), 1, (flags & 8) != 0,
                                                    std::string("project-1"));
  } else {
    auto config = std::make_shared<QMSDKMeetingConfigInternal>();
    config->setMeetingUUID(std::string("meeting-1"));
    config->setMemberUUID(std::string("SELF"));
    config->setIsQenInternal((flags & 1) != 0);
    config->setIsMeetingHostOpen((flags & 16) != 0);
    service = std::make_shared<QMConferenceService>(config, nullptr);
  }
  service->setIsVorlenMeeting((flags & 2) == 0);
  QMConferenceStateWriter(*service).setIsShowMeetingSummaryModule(true);
  auto self = std::make_shared<QMFeedClient>();
  self->uuid = "SELF";
  self->isPublisher = true;
  self->participant = std::make_shared<QMParticipant>(registrydoubles::member("SELF", 1, 1));
  service->addClient(self);
  service->setPublisher(self);
  service->addParticipants(nlohmann::json::array(
      {registrydoubles::member("A", 1, 1), registrydoubles::member("R", 2, 0)}));
  return service;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static foundationtest::TestRunLoop loop;
  nlohmann::json input = nlohmann::json::parse(data + 1, data + size, nullptr, false);
  if (input.is_discarded()) return 0;

  auto layout = std::make_shared<registrydoubles::ScriptedDataSource>();
  auto events = std::make_shared<registrydoubles::RecordingDelegate>();
  std::shared_ptr<QMConferenceService> service = makeService(data[0]);
  service->setDataSource(layout);
  service->setDelegate(events);
  // Never connected: answers are dropped by the websocket with a line.
  auto channel = std::make_shared<QMConferenceSignalChannel>(
      "wss://127.0.0.1:9/none", service->meetingConfig(), 30,
      std::weak_ptr<QMConferenceSignalChannelDelegate>(service));
  service->setSignalingChannel(channel);

  if (input.is_array()) {
    for (const nlohmann::json& envelope : input) channel->didReceiveAppMessage(envelope);
  } else {
    channel->didReceiveAppMessage(input);
  }
  loop.runUntilIdle();
  loop.advance(std::chrono::seconds(30));
  loop.runUntilIdle();

  service->setSignalingChannel(nullptr);
  channel.reset();
  service.reset();
  loop.runUntilIdle();
  return 0;
}
