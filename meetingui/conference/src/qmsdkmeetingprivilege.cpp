#include "qmconference/qmsdkmeetingprivilege.h"

#include "qmsdk/qmdictionary.h"
#include "qmsdk/qmsdkmemberprivilege.h"

QMSDKMeetingPrivilege::QMSDKMeetingPrivilege(const nlohmann::json& dic)
    : chat(QM_boolForKey(dic, "chat")) {
  // The three member rights read as a member's do.
  const QMSDKMemberPrivilege rights(dic);
  unAudioMute = rights.unAudioMute;
  unVideoMute = rights.unVideoMute;
  share = rights.share;
}
