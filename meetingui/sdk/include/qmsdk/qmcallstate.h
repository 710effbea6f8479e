// A meeting member's call state as the meeting service sends it.
//
// Codes: online 1 in the meeting; ringing 1 being called; mute 0 open, 1
// muted, 2 speaking; vmute 1 camera off; hasVideo 1; extension and
// cellphone 1 that phone leg is connected, -1 not; multiScreen 0 none, 1
// receives a multi-room projection, 2 sends one.
//
// Thread safety: a value; copy it across threads.
#ifndef QMSDK_QMCALLSTATE_H
#define QMSDK_QMCALLSTATE_H

#include <cstdint>
#include <nlohmann/json.hpp>

struct QMCallState {
  QMCallState() = default;
  // Keys equal the field names; a key that is absent or not a number leaves 0.
  explicit QMCallState(const nlohmann::json& dictionary);

  // online and multiScreen 0, every other code -1.
  void reset();

  int64_t online = 0;
  int64_t ringing = 0;
  int64_t mute = 0;
  int64_t vmute = 0;
  int64_t hasVideo = 0;
  int64_t extension = 0;
  int64_t cellphone = 0;
  int64_t multiScreen = 0;
};

#endif  // QMSDK_QMCALLSTATE_H
