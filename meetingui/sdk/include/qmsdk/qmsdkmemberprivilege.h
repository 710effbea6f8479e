// The rights of one meeting member.
//
// Thread safety: a value; copy it across threads.
#ifndef QMSDK_QMSDKMEMBERPRIVILEGE_H
#define QMSDK_QMSDKMEMBERPRIVILEGE_H

#include <nlohmann/json.hpp>

struct QMSDKMemberPrivilege {
  QMSDKMemberPrivilege() = default;
  // "unAudioMute", "unVideoMute", "share" as booleans; a missing key gives NO.
  explicit QMSDKMemberPrivilege(const nlohmann::json& dic);

  bool unAudioMute = false;  // may open the microphone
  bool unVideoMute = false;  // may turn the camera on
  bool share = false;        // may share the screen
};

#endif  // QMSDK_QMSDKMEMBERPRIVILEGE_H
