// The meeting dictionary as the library reads it: identity, credentials and
// media options of one meeting, read once by the entry and shared (by
// reference) with the window controller and the conference service, which
// update a few fields during the meeting.
//
// Reading rules: a text key gives its value when that is a text, else
// nothing; a flag gives a number's truth, its default when the key is
// absent and NO for any other value (the text "1" included); the integer
// gives a number cut toward zero, its default when absent and 0 otherwise.
// "lgxInfo" is a text holding a JSON object; anything else there gives
// nothing. Nothing is validated here: the entry checks the credentials.
//
// It stands here, below the signalling, the meeting APIs and the telemetry,
// which read it; the window layer (meetingui/window), which owns the
// dictionary's keys, defines the reading constructor and description().
//
// Thread safety: every accessor may be called from any thread; setters only
// store the value.
#ifndef QMSDK_QMSDKMEETINGCONFIGINTERNAL_H
#define QMSDK_QMSDKMEETINGCONFIGINTERNAL_H

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "qmsdk/qmconfigfields.h"

struct QMSDKMeetingConfigFields {
  std::optional<std::string> clientAppId;
  std::optional<nlohmann::json> lgxInfo;
  std::optional<std::string> meetingUUID;
  std::optional<std::string> memberUUID;
  std::optional<std::string> meetingToken;
  std::optional<std::string> meetingDomain;
  std::optional<std::string> meetingCode;
  bool muteAudio = false;
  bool speakerEnabled = false;
  bool muteVideo = false;
  bool allowNoMic = false;
  bool audioOnly = false;
  bool beautyEnabled = false;
  bool showBackgroundBlurModule = false;
  bool mainSpeakingDetectEnabled = false;
  bool backgroundBlurEnabled = false;
  int64_t backgroundBlurType = 0;
  bool isMeetingHostOpen = false;
  bool usingSDKChatModule = false;
  std::optional<std::string> userId;
  std::optional<std::string> userName;
  bool isQenInternal = false;
  std::optional<std::string> appointmentId;
  bool webRTCLogEnabled = false;
  std::optional<nlohmann::json> iceDetection;
  std::optional<std::string> sdkVersion;
  // The host's interface language, for the library's texts and layouts.
  std::optional<std::string> language;
};

class QMSDKMeetingConfigInternal : public QMConfigFields<QMSDKMeetingConfigFields> {
 public:
  using Fields = QMSDKMeetingConfigFields;

  // The userId of a member without an account.
  static constexpr const char* kUserIdWithoutAccount = "-1";

  // Every field at zero (NO, nothing, 0): the projection entry's own
  // configuration starts so.
  QMSDKMeetingConfigInternal() = default;
  // The dictionary read by the rules above; null (or any non-dictionary)
  // reads as the empty dictionary, so every field takes its default.
  // isMeetingHostOpen is set YES and sdkVersion "1.0.0", whatever the
  // dictionary holds.
  explicit QMSDKMeetingConfigInternal(const nlohmann::json& dic);

  // One line naming every field; meetingToken shows masked, long texts cut,
  // dictionaries by their size.
  std::string description() const;

  std::optional<std::string> clientAppId() const { return get(&Fields::clientAppId); }
  void setClientAppId(std::optional<std::string> v) { set(&Fields::clientAppId, std::move(v)); }
  std::optional<nlohmann::json> lgxInfo() const { return get(&Fields::lgxInfo); }
  void setLgxInfo(std::optional<nlohmann::json> v) { set(&Fields::lgxInfo, std::move(v)); }
  std::optional<std::string> meetingUUID() const { return get(&Fields::meetingUUID); }
  void setMeetingUUID(std::optional<std::string> v) { set(&Fields::meetingUUID, std::move(v)); }
  std::optional<std::string> memberUUID() const { return get(&Fields::memberUUID); }
  void setMemberUUID(std::optional<std::string> v) { set(&Fields::memberUUID, std::move(v)); }
  std::optional<std::string> meetingToken() const { return get(&Fields::meetingToken); }
  void setMeetingToken(std::optional<std::string> v) { set(&Fields::meetingToken, std::move(v)); }
  std::optional<std::string> meetingDomain() const { return get(&Fields::meetingDomain); }
  void setMeetingDomain(std::optional<std::string> v) { set(&Fields::meetingDomain, std::move(v)); }
  std::optional<std::string> meetingCode() const { return get(&Fields::meetingCode); }
  void setMeetingCode(std::optional<std::string> v) { set(&Fields::meetingCode, std::move(v)); }
  bool muteAudio() const { return get(&Fields::muteAudio); }
  void setMuteAudio(bool v) { set(&Fields::muteAudio, v); }
  bool speakerEnabled() const { return get(&Fields::speakerEnabled); }
  void setSpeakerEnabled(bool v) { set(&Fields::speakerEnabled, v); }
  bool muteVideo() const { return get(&Fields::muteVideo); }
  void setMuteVideo(bool v) { set(&Fields::muteVideo, v); }
  bool allowNoMic() const { return get(&Fields::allowNoMic); }
  void setAllowNoMic(bool v) { set(&Fields::allowNoMic, v); }
  bool audioOnly() const { return get(&Fields::audioOnly); }
  void setAudioOnly(bool v) { set(&Fields::audioOnly, v); }
  bool beautyEnabled() const { return get(&Fields::beautyEnabled); }
  void setBeautyEnabled(bool v) { set(&Fields::beautyEnabled, v); }
  bool showBackgroundBlurModule() const { return get(&Fields::showBackgroundBlurModule); }
  void setShowBackgroundBlurModule(bool v) { set(&Fields::showBackgroundBlurModule, v); }
  bool mainSpeakingDetectEnabled() const { return get(&Fields::mainSpeakingDetectEnabled); }
  void setMainSpeakingDetectEnabled(bool v) { set(&Fields::mainSpeakingDetectEnabled, v); }
  bool backgroundBlurEnabled() const { return get(&Fields::backgroundBlurEnabled); }
  void setBackgroundBlurEnabled(bool v) { set(&Fields::backgroundBlurEnabled, v); }
  // -1 no background effect, 0 blur, 1 to 6 a built-in picture.
  int64_t backgroundBlurType() const { return get(&Fields::backgroundBlurType); }
  void setBackgroundBlurType(int64_t v) { set(&Fields::backgroundBlurType, v); }
  bool isMeetingHostOpen() const { return get(&Fields::isMeetingHostOpen); }
  void setIsMeetingHostOpen(bool v) { set(&Fields::isMeetingHostOpen, v); }
  bool usingSDKChatModule() const { return get(&Fields::usingSDKChatModule); }
  void setUsingSDKChatModule(bool v) { set(&Fields::usingSDKChatModule, v); }
  std::optional<std::string> language() const { return get(&Fields::language); }
  void setLanguage(std::optional<std::string> v) { set(&Fields::language, std::move(v)); }
  std::optional<std::string> userId() const { return get(&Fields::userId); }
  void setUserId(std::optional<std::string> v) { set(&Fields::userId, std::move(v)); }
  std::optional<std::string> userName() const { return get(&Fields::userName); }
  void setUserName(std::optional<std::string> v) { set(&Fields::userName, std::move(v)); }
  bool isQenInternal() const { return get(&Fields::isQenInternal); }
  void setIsQenInternal(bool v) { set(&Fields::isQenInternal, v); }
  std::optional<std::string> appointmentId() const { return get(&Fields::appointmentId); }
  void setAppointmentId(std::optional<std::string> v) { set(&Fields::appointmentId, std::move(v)); }
  bool webRTCLogEnabled() const { return get(&Fields::webRTCLogEnabled); }
  void setWebRTCLogEnabled(bool v) { set(&Fields::webRTCLogEnabled, v); }
  std::optional<nlohmann::json> iceDetection() const { return get(&Fields::iceDetection); }
  void setIceDetection(std::optional<nlohmann::json> v) {
    set(&Fields::iceDetection, std::move(v));
  }
  std::optional<std::string> sdkVersion() const { return get(&Fields::sdkVersion); }
  void setSdkVersion(std::optional<std::string> v) { set(&Fields::sdkVersion, std::move(v)); }
};

#endif  // QMSDK_QMSDKMEETINGCONFIGINTERNAL_H
