#include "rtcbackends/backend_choice.h"

#include <mutex>
#include <string_view>

#include "rtc/backend/backend.h"
#include "rtc/peer_connection.h"
#include "rtcgst/gst_backend.h"

namespace corvid {
namespace {

// One row per backend of the tree beside the surface's own fake: what adds
// it to the surface's table.
constexpr void (*kInstalls[])() = {
    &gst::InstallGstBackend,
};
static_assert(std::string_view(gst::kGstBackendName) == kRealMediaBackendName,
              "real media is the webrtcbin backend");

void InstallTreeBackends() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (void (*install)() : kInstalls) install();
  });
}

}  // namespace

const char* ChooseBackend(const char* fallback) {
  InstallTreeBackends();
  return backend::Choose(fallback);
}

bool EndConnectionsForExit(int ms) {
  bool ended = true;
  for (backend::Backend* b : backend::All()) ended = b->EndConnectionsForExit(ms) && ended;
  return ended;
}

}  // namespace corvid
