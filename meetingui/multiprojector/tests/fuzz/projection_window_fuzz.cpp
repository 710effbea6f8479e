// The window's outside input: the busy-room check's reply, as the meeting
// API (or anyone on its path) returns it, and the renderer's rectangle for
// a video size the media engine reports. The first byte picks which; for
// the reply the rest is the JSON text, for the rectangle four 32-bit sides.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/log.h"
#include "qmmultiprojector/qmmultiprojectorlayout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    foundation::setLogSink([](foundation::LogLevel, std::string_view) {});
    return true;
  }();
  (void)quiet;
  if (size == 0) return 0;
  if (data[0] % 2 == 0) {
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    std::optional<nlohmann::json> reply;
    if (!parsed.is_discarded()) reply = std::move(parsed);
    for (const QMRoomStatusEntry& entry : QMRoomStatusEntriesFromReply(reply))
      if (entry.memberUUID.empty()) std::abort();
    return 0;
  }
  int32_t sides[4] = {0, 0, 1280, 720};
  std::memcpy(sides, data + 1, std::min(sizeof sides, size - 1));
  const QMVideoRendererFrame got = QMVideoRendererFrameFor(sides[0], sides[1], sides[2], sides[3]);
  if (got.frame && (sides[0] < 0 || sides[1] < 0)) std::abort();
  if (got.frame && !got.isVideo16With9 && (got.frame->width < 0 || got.frame->height < 0) &&
      sides[2] >= 0 && sides[3] >= 0)
    std::abort();
  return 0;
}
