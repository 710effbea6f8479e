// The media status uploader's statistics samples: the framework's
// dictionary carries what remote peers announced (ssrcs, track ids), so any
// JSON is taken, cycle after cycle, and uploaded every tenth time. The first
// byte picks the meeting kind and whether the main view holds a feed.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "qmconference/qmmediastatusservice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  const nlohmann::json sample = nlohmann::json::parse(data + 1, data + size, nullptr, false);
  if (sample.is_discarded()) return 0;

  QMMediaStatusView view;
  view.conferenceMode = flags & 1;
  for (const char* who : {"ann", "screen-bob", ""}) {
    QMMediaStatusView::Feed feed;
    feed.uuid = who;
    feed.display = (flags & 2) ? "" : "Name";
    feed.audioTrackId = std::string("a-") + who;
    feed.videoTrackId = std::string("v-") + who;
    feed.videoEnabled = (flags & 4) == 0;
    view.remotes.push_back(feed);
  }
  if ((flags & 8) == 0) view.main = view.remotes[(flags >> 4) % 3];

  QMMediaStatusService uploader{std::weak_ptr<QMConferenceManagerProtocol>()};
  for (int i = 0; i < QMMediaStatusService::kCycle + 1; i++) {
    uploader.uploadMediaStatus(sample, view);
    if (uploader.mediaCount() > QMMediaStatusService::kCycle) __builtin_trap();
  }
  for (const QMMediaObject& series : uploader.mediaObjectList()) {
    QMMediaStatusService::receiveRecordBody(series, series.type == "receiveAudio");
  }
  return 0;
}
