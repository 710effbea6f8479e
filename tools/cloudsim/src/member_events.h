// The events the meeting service pushes when a member's microphone or call
// changes at a host's request; the signalling fake and the HTTP meeting API
// fake push the same ones. Private to cloudsim.
#ifndef CLOUDSIM_SRC_MEMBER_EVENTS_H
#define CLOUDSIM_SRC_MEMBER_EVENTS_H

#include <string>

#include "cloudsim/meeting_signalling.h"

namespace cloudsim::detail {

constexpr int kEventOffline = 2;
constexpr int kEventMuted = 3;
constexpr int kEventUnmuted = 4;
constexpr int kEventVideoMuted = 8;
constexpr int kEventVideoUnmuted = 9;

// The member is still in the call, its microphone now muted or open.
inline void PushMuteState(MeetingSignallingServer& server, const std::string& member_uuid,
                          bool muted) {
  server.PushEvent(
      muted ? kEventMuted : kEventUnmuted, member_uuid,
      muted ? R"({"callState":{"online":1,"mute":1}})" : R"({"callState":{"online":1,"mute":0}})");
}

// The member is still in the call, its camera now stopped or sending.
inline void PushVideoMuteState(MeetingSignallingServer& server, const std::string& member_uuid,
                               bool muted) {
  server.PushEvent(
      muted ? kEventVideoMuted : kEventVideoUnmuted, member_uuid,
      muted ? R"({"callState":{"online":1,"vmute":1}})" : R"({"callState":{"online":1,"vmute":0}})");
}

// Every call leg of the member has ended.
inline void PushOffline(MeetingSignallingServer& server, const std::string& member_uuid) {
  server.PushEvent(kEventOffline, member_uuid, R"({"callState":{"online":0}})");
}

}  // namespace cloudsim::detail

#endif  // CLOUDSIM_SRC_MEMBER_EVENTS_H
