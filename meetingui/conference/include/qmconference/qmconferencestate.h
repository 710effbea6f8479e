// The conference service's state that views read, grouped by what it is
// about: the local member's role, the room's stage, the local audio and
// video switches, the main view's layout, the meeting notes, the multi-room
// projection and the own microphone and camera. Each is a plain value: the service holds one of
// each, changes it in one place and posts its change notification
// (qmsdk/qmnotifications.def) with the new value, only when the value
// changed, delivered on the main queue. Views read the value and change it
// through the service's commands.
//
// fields() lists each member once, as (name, member) rows: equality and the
// notifications' wire form (a flag as an 8-bit 0 or 1, a text as a text
// left out when missing) are made from it.
//
// Thread safety: values; the service's copies belong to the main queue.
#ifndef QMCONFERENCE_QMCONFERENCESTATE_H
#define QMCONFERENCE_QMCONFERENCESTATE_H

#include <optional>
#include <string>
#include <tuple>

#include "qmsdk/qmnotifications.h"

namespace qmstate {

template <class S, class T>
struct Field {
  const char* name;
  T S::*member;
};
template <class S, class T>
constexpr Field<S, T> field(const char* name, T S::*member) {
  return {name, member};
}

// True when every field of a equals that of b.
template <class S>
bool equal(const S& a, const S& b) {
  return std::apply([&](const auto&... f) { return ((a.*(f.member) == b.*(f.member)) && ...); },
                    S::fields());
}

// == and != of a value, from its fields().
template <class S>
struct Comparable {
  friend bool operator==(const S& a, const S& b) { return equal(a, b); }
  friend bool operator!=(const S& a, const S& b) { return !equal(a, b); }
};

}  // namespace qmstate

// The local member's role.
struct QMConferenceRole : qmstate::Comparable<QMConferenceRole> {
  // The local user is a host of the meeting.
  bool isMaster = false;

  static constexpr auto fields() {
    using S = QMConferenceRole;
    return std::make_tuple(qmstate::field("isMaster", &S::isMaster));
  }
};

// The room's stage: how the local member came in and goes.
struct QMConferenceStage : qmstate::Comparable<QMConferenceStage> {
  // The local member leaves by own action, so failures and hang-up causes
  // no longer report.
  bool isLeavingRoomBySelf = false;
  // The host entered a meeting with rooms with the speaker closed and its
  // notice up; ends when the member first touches microphone or speaker.
  bool isMuteInitStage = false;
  // No other member was present when the room was entered.
  bool isOnlyPersonEnterRoom = true;

  static constexpr auto fields() {
    using S = QMConferenceStage;
    return std::make_tuple(qmstate::field("isLeavingRoomBySelf", &S::isLeavingRoomBySelf),
                           qmstate::field("isMuteInitStage", &S::isMuteInitStage),
                           qmstate::field("isOnlyPersonEnterRoom", &S::isOnlyPersonEnterRoom));
  }
};

// The local audio and video switches and the camera effects on offer.
struct QMConferenceAudioVideo : qmstate::Comparable<QMConferenceAudioVideo> {
  bool isSpeakerOpen = true;
  bool isEnterRoomAudioShouldMute = false;
  bool isEnterRoomVideoShouldMute = false;
  bool isShowBeauty = false;
  bool isShowBackgroundBlur = false;
  bool isSupportBackgroundBlur = true;

  static constexpr auto fields() {
    using S = QMConferenceAudioVideo;
    return std::make_tuple(
        qmstate::field("isSpeakerOpen", &S::isSpeakerOpen),
        qmstate::field("isEnterRoomAudioShouldMute", &S::isEnterRoomAudioShouldMute),
        qmstate::field("isEnterRoomVideoShouldMute", &S::isEnterRoomVideoShouldMute),
        qmstate::field("isShowBeauty", &S::isShowBeauty),
        qmstate::field("isShowBackgroundBlur", &S::isShowBackgroundBlur),
        qmstate::field("isSupportBackgroundBlur", &S::isSupportBackgroundBlur));
  }
};

// The main view's layout in a video-mixing meeting.
struct QMConferenceLayoutFlags : qmstate::Comparable<QMConferenceLayoutFlags> {
  // The meeting mixes its video.
  bool videoMixingFlag = false;
  // The person chose the tiles over picture-in-picture.
  bool isShowCellInVideoMixingMeeting = false;

  static constexpr auto fields() {
    using S = QMConferenceLayoutFlags;
    return std::make_tuple(
        qmstate::field("videoMixingFlag", &S::videoMixingFlag),
        qmstate::field("isShowCellInVideoMixingMeeting", &S::isShowCellInVideoMixingMeeting));
  }
};

// The meeting notes.
struct QMConferenceSummaryState : qmstate::Comparable<QMConferenceSummaryState> {
  // The notes module is offered.
  bool isShowMeetingSummaryModule = false;
  // Notes are running.
  bool isOpenSummary = false;
  // "zh", "en" or none.
  std::optional<std::string> summaryLanguage;

  static constexpr auto fields() {
    using S = QMConferenceSummaryState;
    return std::make_tuple(
        qmstate::field("isShowMeetingSummaryModule", &S::isShowMeetingSummaryModule),
        qmstate::field("isOpenSummary", &S::isOpenSummary),
        qmstate::field("summaryLanguage", &S::summaryLanguage));
  }
};

// The multi-room projection.
struct QMMultiProjectorState : qmstate::Comparable<QMMultiProjectorState> {
  // The running projection's id (monitor records carry it).
  std::optional<std::string> projectId;
  // The projection's audio meeting is open.
  bool isOpenAudioMeetingForMultiProjector = false;
  // The host asked for the audio meeting when it opened the window.
  bool openAudioFromJSForMultiProjector = false;
  // An ending of the projection has started.
  bool isStopMultiScreenStage = false;
  // The sender was alone when it entered.
  bool isOnlyPersonFromEnterForMultiProjector = false;

  static constexpr auto fields() {
    using S = QMMultiProjectorState;
    return std::make_tuple(
        qmstate::field("projectId", &S::projectId),
        qmstate::field("isOpenAudioMeetingForMultiProjector",
                       &S::isOpenAudioMeetingForMultiProjector),
        qmstate::field("openAudioFromJSForMultiProjector", &S::openAudioFromJSForMultiProjector),
        qmstate::field("isStopMultiScreenStage", &S::isStopMultiScreenStage),
        qmstate::field("isOnlyPersonFromEnterForMultiProjector",
                       &S::isOnlyPersonFromEnterForMultiProjector));
  }
};

// The local microphone and camera as the person has them, for the looks and
// the presses of the own controls. present: the computer has the device (a
// sink's monitor is none) and, once the local stream is made, the stream
// sends from it. on: present and sending; before the local stream is made,
// what the join will send.
struct QMLocalMedia : qmstate::Comparable<QMLocalMedia> {
  bool microphonePresent = false;
  bool microphoneOn = false;
  bool cameraPresent = false;
  bool cameraOn = false;

  static constexpr auto fields() {
    using S = QMLocalMedia;
    return std::make_tuple(qmstate::field("microphonePresent", &S::microphonePresent),
                           qmstate::field("microphoneOn", &S::microphoneOn),
                           qmstate::field("cameraPresent", &S::cameraPresent),
                           qmstate::field("cameraOn", &S::cameraOn));
  }
};

namespace qmnotify {

namespace detail {
// A value's fields as the wire's entries, and back (a missing or unreadable
// entry keeps the field's default).
template <class S>
Wire stateWire(const S& value) {
  foundation::UserInfo info;
  std::apply([&](const auto&... f) { (put(info, f.name, std::optional(value.*(f.member))), ...); },
             S::fields());
  return {std::move(info), nullptr};
}
template <class T>
void readField(const foundation::Notification& n, const char* name, T& out) {
  std::optional<T> v;
  get(n, name, v);
  if (v) out = std::move(*v);
}
template <class T>
void readField(const foundation::Notification& n, const char* name, std::optional<T>& out) {
  get(n, name, out);
}
template <class S>
S stateRead(const foundation::Notification& n) {
  S value;
  std::apply([&](const auto&... f) { (readField(n, f.name, value.*(f.member)), ...); },
             S::fields());
  return value;
}
}  // namespace detail

// The payloads of the state notifications: the new value.
template <class S>
struct StatePayload {
  using State = S;
  S value;
  Wire wire() const { return detail::stateWire(value); }
};
#define QM_STATE_PAYLOAD(Name, S)                         \
  struct Name : StatePayload<S> {                         \
    static Name read(const foundation::Notification& n) { \
      Name p;                                             \
      p.value = detail::stateRead<S>(n);                  \
      return p;                                           \
    }                                                     \
  };
QM_STATE_PAYLOAD(ConferenceRolePayload, QMConferenceRole)
QM_STATE_PAYLOAD(ConferenceStagePayload, QMConferenceStage)
QM_STATE_PAYLOAD(ConferenceAudioVideoPayload, QMConferenceAudioVideo)
QM_STATE_PAYLOAD(ConferenceLayoutPayload, QMConferenceLayoutFlags)
QM_STATE_PAYLOAD(ConferenceSummaryPayload, QMConferenceSummaryState)
QM_STATE_PAYLOAD(MultiProjectorStatePayload, QMMultiProjectorState)
QM_STATE_PAYLOAD(LocalMediaPayload, QMLocalMedia)
#undef QM_STATE_PAYLOAD

}  // namespace qmnotify

#endif  // QMCONFERENCE_QMCONFERENCESTATE_H
