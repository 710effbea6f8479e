// Tests put the conference service's state values where a case starts, as
// the service's own rules would (the views cannot: those setters are the
// service's private ones, the views have the commands). Each write is the
// value's one change, so it posts the value's notification when it changed.
//
//   QMConferenceStateWriter(*service).setIsSpeakerOpen(false);
//
// Main thread, as the service's state.
#ifndef QMCONFERENCETEST_QMCONFERENCESTATEWRITER_H
#define QMCONFERENCETEST_QMCONFERENCESTATEWRITER_H

#include <optional>
#include <string>
#include <utility>

#include "qmconference/qmconferenceservice.h"

class QMConferenceStateWriter {
 public:
  explicit QMConferenceStateWriter(QMConferenceService& service) : s_(service) {}

  void setMultiProjectorReceive(bool v) { s_.setMultiProjectorReceive(v); }
  void setIsMaster(bool v) { s_.setIsMaster(v); }
  void setIsLeavingRoomBySelf(bool v) { s_.setIsLeavingRoomBySelf(v); }
  void setIsMuteInitStage(bool v) { s_.setIsMuteInitStage(v); }
  void setIsOnlyPersonEnterRoom(bool v) { s_.setIsOnlyPersonEnterRoom(v); }
  void setIsSpeakerOpen(bool v) { s_.setIsSpeakerOpen(v); }
  void setIsShowBeauty(bool v) { s_.setIsShowBeauty(v); }
  void setIsShowBackgroundBlur(bool v) { s_.setIsShowBackgroundBlur(v); }
  void setIsSupportBackgroundBlur(bool v) { s_.setIsSupportBackgroundBlur(v); }
  void setIsEnterRoomAudioShouldMute(bool v) { s_.setIsEnterRoomAudioShouldMute(v); }
  void setIsEnterRoomVideoShouldMute(bool v) { s_.setIsEnterRoomVideoShouldMute(v); }
  void setVideoMixingFlag(bool v) { s_.setVideoMixingFlag(v); }
  void setIsShowCellInVideoMixingMeeting(bool v) { s_.setIsShowCellInVideoMixingMeeting(v); }
  void setIsShowMeetingSummaryModule(bool v) { s_.setIsShowMeetingSummaryModule(v); }
  void setIsOpenSummary(bool v) { s_.setIsOpenSummary(v); }
  void setSummaryLanguage(std::optional<std::string> v) { s_.setSummaryLanguage(std::move(v)); }
  void setProjectId(std::optional<std::string> v) { s_.setProjectId(std::move(v)); }
  void setIsOpenAudioMeetingForMultiProjector(bool v) {
    s_.setIsOpenAudioMeetingForMultiProjector(v);
  }
  void setOpenAudioFromJSForMultiProjector(bool v) { s_.setOpenAudioFromJSForMultiProjector(v); }
  void setIsStopMultiScreenStage(bool v) { s_.setIsStopMultiScreenStage(v); }
  void setIsOnlyPersonFromEnterForMultiProjector(bool v) {
    s_.setIsOnlyPersonFromEnterForMultiProjector(v);
  }

 private:
  QMConferenceService& s_;
};

#endif  // QMCONFERENCETEST_QMCONFERENCESTATEWRITER_H
