// The meeting-wide rights and the lock, kept by the conference service for
// the whole meeting and changed in place by the lock and privilege messages.
//
// Thread safety: a value; the service touches it on the main queue.
#ifndef QMCONFERENCE_QMSDKMEETINGPRIVILEGE_H
#define QMCONFERENCE_QMSDKMEETINGPRIVILEGE_H

#include <nlohmann/json.hpp>

struct QMSDKMeetingPrivilege {
  QMSDKMeetingPrivilege() = default;
  // "unAudioMute", "unVideoMute", "share" and "chat" as booleans; a missing
  // key gives NO. The lock is not in the dictionary.
  explicit QMSDKMeetingPrivilege(const nlohmann::json& dic);

  bool isLocked = false;
  bool unAudioMute = false;
  bool unVideoMute = false;
  bool share = false;
  bool chat = false;
};

#endif  // QMCONFERENCE_QMSDKMEETINGPRIVILEGE_H
