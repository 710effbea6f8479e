#include "qmconference/qmsdkmeetinguser.h"

#include "qmsdk/qmdictionary.h"
#include "qmsdk/qmjsonmodel.h"

namespace {

const char* const kUserRecord = "QMSDKMeetingUser";

using State = QMSDKMeetingUserCallState;
struct StateField {
  const char* key;
  int64_t State::*field;
};
const StateField kStateFields[] = {
    {"callType", &State::callType},
    {"cellphone", &State::cellphone},
    {"extension", &State::extension},
    {"hasVideo", &State::hasVideo},
    {"mute", &State::mute},
    {"online", &State::online},
    {"ringing", &State::ringing},
    {"vmute", &State::vmute},
    {"multiScreen", &State::multiScreen},
};

using Text = std::optional<std::string>;
// Texts both readers copy under the same name.
struct TextField {
  const char* key;
  Text QMSDKMeetingUser::*user;
  Text QMParticipant::*participant;
};
using U = QMSDKMeetingUser;
using P = QMParticipant;
const TextField kTextFields[] = {
    {"memberUUID", &U::uuid, &P::memberUUID},
    {"cellPhone", &U::cellPhone, &P::cellPhone},
    {"deptName", &U::deptName, &P::deptName},
    {"deptNameEn", &U::deptNameEn, &P::deptNameEn},
    {"deptNameEnSplit", &U::deptNameEnSplit, &P::deptNameEnSplit},
    {"email", &U::email, &P::email},
    {"empId", &U::empId, &P::empId},
    {"extensionPhone", &U::extensionPhone, &P::extensionPhone},
    {"screenCode", &U::screenCode, &P::screenCode},
    {"roomId", &U::roomId, &P::roomId},
    {"roomName", &U::roomName, &P::roomName},
    {"aliasName", &U::aliasName, &P::aliasName},
    {"aliasNamePinYin", &U::aliasNamePinYin, &P::aliasNamePinYin},
    {"lastName", &U::lastName, &P::lastName},
    {"lastNamePinYin", &U::lastNamePinYin, &P::lastNamePinYin},
    {"bu", &U::bu, &P::bu},
    {"building", &U::building, &P::building},
    {"floor", &U::floor, &P::floor},
    {"jobName", &U::jobName, &P::jobName},
    {"city", &U::city, &P::city},
    {"country", &U::country, &P::country},
};
struct NumberField {
  const char* key;
  std::optional<int64_t> QMSDKMeetingUser::*user;
  std::optional<int64_t> QMParticipant::*participant;
};
const NumberField kNumberFields[] = {
    {"appointmentId", &U::appointmentId, &P::appointmentId},
    {"joinType", &U::joinType, &P::joinType},
    {"memberId", &U::memberId, &P::memberId},
};

}  // namespace

QMSDKMeetingUserCallState QMSDKMeetingUserCallState::callStateWithDictionary(
    const std::optional<nlohmann::json>& dictionary) {
  State state;
  if (!dictionary || !dictionary->is_object()) return state;
  for (const StateField& f : kStateFields) {
    const auto it = dictionary->find(f.key);
    if (it != dictionary->end()) state.*f.field = QM_longLongValue(*it);
  }
  return state;
}

void QMSDKMeetingUserCallState::reset() {
  online = 0;
  multiScreen = 0;
  ringing = vmute = mute = hasVideo = extension = cellphone = -1;
}

QMSDKMeetingUser::QMSDKMeetingUser(const QMParticipant& participant)
    : name(participant.displayName()),
      deptNameSplit(participant.deptNameSplit()),
      userId(participant.userId),
      memberType(static_cast<int32_t>(participant.memberType.value_or(0))),
      roomType(participant.roomType.value_or(0)),
      jobDesc(std::string()),
      userAvatarUrl(std::string()),
      nameEn_(participant.displayNamePinYin) {
  for (const TextField& f : kTextFields) this->*f.user = participant.*f.participant;
  for (const NumberField& f : kNumberFields) this->*f.user = participant.*f.participant;
  if (const std::optional<QMCallState>& s = participant.callState) {
    // callType and multiScreen are not the participant's to give.
    callState.cellphone = s->cellphone;
    callState.extension = s->extension;
    callState.hasVideo = s->hasVideo;
    callState.mute = s->mute;
    callState.online = s->online;
    callState.ringing = s->ringing;
    callState.vmute = s->vmute;
  }
}

QMSDKMeetingUser::QMSDKMeetingUser(const nlohmann::json& dictionary)
    : name(QM_stringForKey(dictionary, "displayName")),
      deptNameSplit(QM_stringForKey(dictionary, "deptNameSplit")),
      userId(QM_stringForKey(dictionary, "empId")),
      memberType(QM_integerForKey(dictionary, "memberType")),
      roomType(QM_integerForKey(dictionary, "roomType")),
      jobDesc(QM_stringForKey(dictionary, "jobDesc")),
      userAvatarUrl(QM_stringForKey(dictionary, "userAvatarUrl")),
      callState(State::callStateWithDictionary(QM_objectForKey(dictionary, "callState"))),
      nameEn_(QM_stringForKey(dictionary, "displayNamePinYin")) {
  for (const TextField& f : kTextFields) this->*f.user = QM_stringForKey(dictionary, f.key);
  for (const NumberField& f : kNumberFields) {
    this->*f.user = QMJSONModelNumber(dictionary, kUserRecord, f.key);
  }
}
