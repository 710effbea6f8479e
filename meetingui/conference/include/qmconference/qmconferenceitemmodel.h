// A booked meeting (an appointment) as the meeting-detail reply describes
// it, with its invited people and rooms. Keys equal the field names; every
// field may be missing, and one of the wrong kind reads as absent with a log
// line (qmsdk/qmjsonmodel.h).
//
// Thread safety: a value; copy it across threads.
#ifndef QMCONFERENCE_QMCONFERENCEITEMMODEL_H
#define QMCONFERENCE_QMCONFERENCEITEMMODEL_H

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "qmsdk/qmparticipant.h"

struct QMConferenceItemModel {
  // meetingType 2: an audio-only meeting.
  static constexpr int64_t kAudioMeetingType = 2;

  QMConferenceItemModel() = default;
  explicit QMConferenceItemModel(const nlohmann::json& dictionary);

  std::optional<int64_t> appointmentId;
  std::optional<std::string> appointmentUUID;
  std::optional<std::string> appointmentName;
  std::optional<std::string> appointmentDesc;
  std::optional<std::string> appointmenType;
  std::optional<std::string> appointmenTypeText;
  std::optional<int64_t> meetingType;
  std::optional<int64_t> status;
  std::optional<std::string> statusText;
  std::optional<int64_t> starttimeGMT;
  std::optional<int64_t> endtimeGMT;
  std::optional<int64_t> masterUserId;
  std::optional<std::string> masterEmpId;
  std::optional<std::string> masterUserName;
  std::optional<std::string> masterUserNameEn;
  std::optional<std::string> password;
  std::optional<int64_t> passwordExpire;
  std::optional<std::string> sign;
  std::optional<std::string> rtcUUID;
  std::optional<int64_t> mcuAppointmentId;
  std::optional<int64_t> useMcu;
  std::optional<int64_t> isSendMail;
  std::optional<int64_t> isSendSms;
  // Multi-room projection: 1 its audio starts closed, 2 open.
  std::optional<int64_t> isScreen;
  std::optional<std::string> guideUrl;
  std::optional<std::string> shareUrl;
  std::optional<std::string> shortJumpUrl;
  // Each element read as a member dictionary; elements that are not
  // dictionaries are skipped with a log line.
  std::optional<std::vector<QMParticipant>> memberList;
  std::optional<std::vector<QMParticipant>> roomList;
};

#endif  // QMCONFERENCE_QMCONFERENCEITEMMODEL_H
