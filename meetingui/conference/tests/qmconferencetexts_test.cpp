// The conference service's own dialogs and prompts read the bundle's default
// table: a key missing there shows as an empty dialog (it did at every join
// on a machine without a microphone).
#include <gtest/gtest.h>

#include <string>

#include "qmsdk/qmbundlebridge.h"
#include "qmsdk/qmbundletext.h"

namespace {

TEST(ConferenceTexts, TheServicesDialogAndPromptKeysHaveTextsInBothLanguages) {
  QMBundleBridge::getQMBundleWithIdentifier(QMBundleBridge::kLibraryBundleIdentifier);
  // A few of the service's tables' rows, by hand: the device check, the
  // meeting-information failures, the share and privilege prompts, the
  // room-call dialogs.
  const char* kKeys[] = {
      "NO_MICROPHONE_TIPS",  "NO_SPEAKER_TIPS",         "NO_CAMERA_TIPS", "CONFIRM",
      "CONFIRM_OK",          "LEAVE_ROOM_BY_KICK_TOAST_KNOW", "ERROR_MEETING_NOT_FOUND",
      "ERROR_MEETING_ENDED", "ERROR_MEETING_PARAM_INVALID",  "ERROR_MEETING_RTC_TOKEN",
      "NO_NETWEAK_TIPS",     "SERVER_UNAVLIABLE",       "STOP_SHARE_ALREADY",
      "STOP_SHARE_ROB_ALREADY", "MEMBER_PRIVILEGR_ALLOW_UNMUTE_AUDIO",
      "MEMBER_PRIVILEGR_ALLOW_UNMUTE_VIDEO", "MEMBER_PRIVILEGR_ALLOW_SHARE",
      "SELF_WEAK_CLOSE_VIDEO", "ROOM_PROJECTOR_BUSY",
  };
  for (const char* language : {"en", "zh-Hans"}) {
    QMBundleBridge::setLanguage(std::string(language));
    for (const char* key : kKeys) EXPECT_FALSE(QMBundleText(key).empty()) << language << " " << key;
  }
  QMBundleBridge::setLanguage(std::nullopt);
}

}  // namespace
