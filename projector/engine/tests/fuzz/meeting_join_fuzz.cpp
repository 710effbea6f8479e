// Meeting information as a box sends it: completed as the manager does, the
// join documents are built and the connection made, never started. Any input
// gives documents or a JSON or settings error, nothing else.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/projector_meeting.h"
#include "rtcmedia/media_connection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using nlohmann::json;
  const std::string text(reinterpret_cast<const char*>(data), size);
  json info = json::parse(text, nullptr, false);
  if (!info.is_object()) return 0;
  info["is_cm_meeting"] = info.value("is_cm_meeting", false) == true;
  info["is_vorlen_meeting"] = false;
  for (const char* key : {"owner_id", "projector_id", "unique_session_id", "screen_code",
                          "displayName", "empId"}) {
    if (!info.contains(key)) info[key] = "x";
  }
  if (!info.contains("timestamp_start")) info["timestamp_start"] = 1;
  try {
    const auto join = qmp::ProjectorMeeting::BuildJoin(info, "trace", "participant");
    if (!join.configuration.is_object()) abort();
    QMRTCMediaSdk::QMRTCMediaConnection connection(join.configuration, 1, false, false, nullptr);
  } catch (const std::exception&) {
  }
  return 0;
}
