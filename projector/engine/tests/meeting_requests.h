// Join information of a meeting projection as the manager completes it.
#ifndef ENGINE_TESTS_MEETING_REQUESTS_H
#define ENGINE_TESTS_MEETING_REQUESTS_H

#include <nlohmann/json.hpp>
#include <string>

namespace engine_test {

inline nlohmann::json IceServers() {
  return {{{"url", "turn:127.0.0.1:3478"}, {"username", "u"}, {"credential", "ice-secret-1"}}};
}

inline nlohmann::json MeetingInfo(const std::string& url, bool vorlen = false) {
  return {{"is_cm_meeting", false},
          {"is_vorlen_meeting", vorlen},
          {"owner_id", "E1001"},
          {"projector_id", "proj-7a1c"},
          {"unique_session_id", "proj-7a1c"},
          {"screen_code", "QX4K"},
          {"timestamp_start", 1700000000123LL},
          {"displayName", "Ada"},
          {"empId", "E1001"},
          {"conferenceInfo",
           {{"roomid", "room-1"},
            {"mcuAppointmentId", 12345},
            {"passWord", "pw-1"},
            {"token", "mt-1"},
            {"appointmentId", 777},
            {"rtcZone", "z1"},
            {"rtcserverWsUrl", url},
            {"iceServers", IceServers()}}}};
}

inline nlohmann::json CmInfo(bool innerNet) {
  return {{"is_cm_meeting", true},
          {"owner_id", "E1001"},
          {"projector_id", "proj-7a1c"},
          {"unique_session_id", "proj-7a1c"},
          {"screen_code", "QX4K"},
          {"timestamp_start", 1700000000123LL},
          {"remoteSessionId", {{"sid", "far"}}},
          {"authWsChannelConfig", {{"token", "cm-tok"}, {"authWsUrl", "wss://127.0.0.1:1/cm"}}},
          {"isInnerNet", innerNet},
          {"conferenceInfo", {{"iceServers", IceServers()}}}};
}

}  // namespace engine_test

#endif  // ENGINE_TESTS_MEETING_REQUESTS_H
