// The directory replies as the meeting API (or anyone on its path) returns
// them: a search or recent-contacts list read into entries and each entry's
// row texts in both lists and both languages, or a room-status list read
// into dialog codes. The first byte picks which; the rest is the JSON text.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/log.h"
#include "qmparticipants/qminvite.h"
#include "qmparticipants/qmsearchresults.h"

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
    for (const QMParticipant& entry : QMSearchEntriesFromReply(reply)) {
      for (QMSearchRowKind kind : {QMSearchRowKind::kSearchResult, QMSearchRowKind::kSelected})
        for (bool english : {false, true}) {
          const QMSearchRowTexts t = QMSearchRowTextsFor(entry, kind, english);
          if (t.name.size() > entry.displayName().value_or("").size() + 3) std::abort();
        }
    }
  } else {
    for (const QMRoomStatusTip& tip : QMRoomStatusTipsFromReply(reply))
      if (tip.code != "-20" && tip.code != "-25") std::abort();
  }
  return 0;
}
