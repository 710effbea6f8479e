// The projection's replies as the meeting API (or anyone on its path)
// returns them: the invitation's list of rooms that cannot receive, or a
// search list read into entries and row texts. The first byte picks which;
// the rest is the JSON text.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/log.h"
#include "qmmultiprojector/qmmultiprojectorreplies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    foundation::setLogSink([](foundation::LogLevel, std::string_view) {});
    return true;
  }();
  (void)quiet;
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
  std::optional<nlohmann::json> reply;
  if (!parsed.is_discarded()) reply = std::move(parsed);
  if (data[0] % 2 == 0) {
    for (const QMBusyRoom& room : QMBusyRoomsFromInviteReply(reply)) {
      if (room.memberUUID.empty()) std::abort();
      (void)QMRoomStatusChoosable(room.errorCode);
    }
  } else {
    for (const QMParticipant& entry : QMProjectionSearchEntries(reply)) {
      const int64_t type = entry.memberType.value_or(0);
      if (type != 1 && type != 2) std::abort();
      for (bool english : {false, true}) (void)QMProjectionSearchRowTexts(entry, english);
    }
  }
  return 0;
}
