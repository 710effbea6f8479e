// Member lists as the meeting server (or anyone on its path) sends them,
// merged into a registry that already holds the local user and a few
// members, then read back by the lookups and the tile order. The first
// byte picks the kind of user and meeting; the rest is the list's JSON.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "qmconference/qmconferenceregistry.h"
#include "registrydoubles/registry_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  nlohmann::json list = nlohmann::json::parse(data + 1, data + size, nullptr, false);
  if (list.is_discarded()) return 0;

  registrydoubles::RegistryHost host;
  auto layout = std::make_shared<registrydoubles::ScriptedDataSource>();
  auto events = std::make_shared<registrydoubles::RecordingDelegate>();
  host.layout = layout;
  host.eventDelegate = events;
  host.vorlen = (flags & 1) == 0;
  host.videoMixing = host.showCells = (flags & 2) != 0;
  host.config->setIsMeetingHostOpen((flags & 4) != 0);
  QMConferenceRegistry registry(host);
  layout->onSmallScreen = [&] { registry.smallClients(); };

  registrydoubles::joinPublisher(registry, host);
  registry.addParticipants(nlohmann::json::array(
      {registrydoubles::member("A", 1, 1), registrydoubles::member("R", 2, 0)}));

  // Twice: the second merges into the feeds the first made.
  registry.addParticipants(list);
  registry.addParticipants(list);
  if (list.is_object()) registry.addParticipant(list);

  if (list.is_array()) {
    for (const nlohmann::json& m : list) {
      if (!m.is_object()) continue;
      QMParticipant record(m);
      registry.isParticipantExists(record);
      registry.clientWithUUID(record.memberUUID);
      if (record.roomId) registry.clientWithRoomId(*record.roomId);
    }
  }
  registry.participantsWithOnline(true);
  registry.participantsWithOnline(false);
  registry.offlineRooms();
  registry.isSelfInMeeting();
  const auto feeds = registry.memberList();
  if (!feeds.empty()) {
    host.floorFeed = feeds.back();
    registry.lockClientFeed(feeds.front());
  }
  registry.displayClientAutomatically();
  registry.smallClients();
  registry.participantsWithMultiProjectorViewerList();
  registry.audioOfflineUuidsForMultiProjectorWithSelf(true);
  registry.removeAllClient();
  return 0;
}
