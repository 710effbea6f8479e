#include "qmsdk/qmsdkmeetingconfiginternal.h"

#include <iterator>

#include "QenMeetingUISDK/QenMeetingUISDK.h"
#include "qmconfigreader.h"
#include "qmconfigtables.h"

namespace {

using F = QMSDKMeetingConfigFields;
using K = QMConfigKind;

// In the order the dictionary is read; the fields it does not hold last.
constexpr QMConfigRow<F> kMeetingConfigRows[] = {
    {QMSDKMeetingConfigClientAppId, "clientAppId", K::kString, &F::clientAppId},
    {QMSDKMeetingConfigLgxInfo, "lgxInfo", K::kJSONText, &F::lgxInfo},
    {QMSDKMeetingConfigMeetingUUID, "meetingUUID", K::kString, &F::meetingUUID},
    {QMSDKMeetingConfigMemberUUID, "memberUUID", K::kString, &F::memberUUID},
    {QMSDKMeetingConfigMeetingToken, "meetingToken", K::kString, &F::meetingToken},
    {QMSDKMeetingConfigMeetingDomain, "meetingDomain", K::kString, &F::meetingDomain},
    {QMSDKMeetingConfigUserId, "userId", K::kString, &F::userId},
    {QMSDKMeetingConfigUserName, "userName", K::kString, &F::userName},
    {QMSDKMeetingConfigQenInternal, "isQenInternal", K::kBoolean, &F::isQenInternal, 0},
    {QMSDKMeetingConfigMuteAudio, "muteAudio", K::kBoolean, &F::muteAudio, 0},
    {QMSDKMeetingConfigMuteVideo, "muteVideo", K::kBoolean, &F::muteVideo, 0},
    {QMSDKMeetingConfigAllowNoMic, "allowNoMic", K::kBoolean, &F::allowNoMic, 1},
    {QMSDKMeetingConfigAudioOnly, "audioOnly", K::kBoolean, &F::audioOnly, 0},
    {QMSDKMeetingConfigSpeakerEnabled, "speakerEnabled", K::kBoolean, &F::speakerEnabled, 1},
    {QMSDKMeetingConfigBeautyEnabled, "beautyEnabled", K::kBoolean, &F::beautyEnabled, 0},
    {QMSDKMeetingConfigBackgroundBlurEnabled, "backgroundBlurEnabled", K::kBoolean,
     &F::backgroundBlurEnabled, 0},
    // The first built-in picture, not "no effect".
    {QMSDKMeetingConfigBackgroundBlurType, "backgroundBlurType", K::kInteger,
     &F::backgroundBlurType, 1},
    // Replaced by the meeting information once it arrives.
    {nullptr, "isMeetingHostOpen", K::kSet, &F::isMeetingHostOpen, 1},
    {QMSDKMeetingConfigShowBackgroundBlurModule, "showBackgroundBlurModule", K::kBoolean,
     &F::showBackgroundBlurModule, 1},
    {QMSDKMeetingConfigMainSpeakingDetectEnabled, "mainSpeakingDetectEnabled", K::kBoolean,
     &F::mainSpeakingDetectEnabled, 1},
    {QMSDKMeetingConfigUsingSDKChatModule, "usingSDKChatModule", K::kBoolean,
     &F::usingSDKChatModule, 1},
    {QMSDKMeetingConfigLanguage, "language", K::kString, &F::language},
    // The conference service sets QMSDKVersion in its place.
    {nullptr, "sdkVersion", K::kSet, &F::sdkVersion, 0, "1.0.0"},
    // Copied from the interface options by the entry.
    {nullptr, "meetingCode", K::kNotRead, &F::meetingCode},
    {nullptr, "appointmentId", K::kNotRead, &F::appointmentId},
    {nullptr, "webRTCLogEnabled", K::kNotRead, &F::webRTCLogEnabled},
    {nullptr, "iceDetection", K::kNotRead, &F::iceDetection},
};
static_assert(QMConfigRowsAgree(kMeetingConfigRows));

}  // namespace

QMConfigTable<QMSDKMeetingConfigFields> QMSDKMeetingConfigTable() {
  return {kMeetingConfigRows, std::size(kMeetingConfigRows)};
}

QMSDKMeetingConfigInternal::QMSDKMeetingConfigInternal(const nlohmann::json& dic)
    : QMConfigFields(QMConfigRead(dic, QMSDKMeetingConfigTable(), "QMSDKMeetingConfigInternal")) {}

std::string QMSDKMeetingConfigInternal::description() const {
  return QMConfigDescribe("QMSDKMeetingConfigInternal", snapshot(), QMSDKMeetingConfigTable());
}
