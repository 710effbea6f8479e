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

}  // namespace

// The fields both readers copy under the same name: the user's own, which
// only a friend may point at, and the participant's.
struct QMSDKMeetingUserFields {
  using U = QMSDKMeetingUser;
  using P = QMParticipant;
  using Text = QMSDKMeetingUser::Text;
  struct TextField {
    const char* key;
    Text U::*user;
    Text P::*participant;
  };
  struct NumberField {
    const char* key;
    std::optional<int64_t> U::*user;
    std::optional<int64_t> P::*participant;
  };
  static constexpr TextField kText[] = {
      {"memberUUID", &U::uuid_, &P::memberUUID},
      {"cellPhone", &U::cellPhone_, &P::cellPhone},
      {"deptName", &U::deptName_, &P::deptName},
      {"deptNameEn", &U::deptNameEn_, &P::deptNameEn},
      {"deptNameEnSplit", &U::deptNameEnSplit_, &P::deptNameEnSplit},
      {"email", &U::email_, &P::email},
      {"empId", &U::empId_, &P::empId},
      {"extensionPhone", &U::extensionPhone_, &P::extensionPhone},
      {"screenCode", &U::screenCode_, &P::screenCode},
      {"roomId", &U::roomId_, &P::roomId},
      {"roomName", &U::roomName_, &P::roomName},
      {"aliasName", &U::aliasName_, &P::aliasName},
      {"aliasNamePinYin", &U::aliasNamePinYin_, &P::aliasNamePinYin},
      {"lastName", &U::lastName_, &P::lastName},
      {"lastNamePinYin", &U::lastNamePinYin_, &P::lastNamePinYin},
      {"bu", &U::bu_, &P::bu},
      {"building", &U::building_, &P::building},
      {"floor", &U::floor_, &P::floor},
      {"jobName", &U::jobName_, &P::jobName},
      {"city", &U::city_, &P::city},
      {"country", &U::country_, &P::country},
  };
  static constexpr NumberField kNumber[] = {
      {"appointmentId", &U::appointmentId_, &P::appointmentId},
      {"joinType", &U::joinType_, &P::joinType},
      {"memberId", &U::memberId_, &P::memberId},
  };
};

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
    : name_(participant.displayName()),
      nameEn_(participant.displayNamePinYin),
      deptNameSplit_(participant.deptNameSplit()),
      userId_(participant.userId),
      memberType_(static_cast<int32_t>(participant.memberType.value_or(0))),
      roomType_(participant.roomType.value_or(0)),
      jobDesc_(std::string()),
      userAvatarUrl_(std::string()) {
  using F = QMSDKMeetingUserFields;
  for (const F::TextField& f : F::kText) this->*f.user = participant.*f.participant;
  for (const F::NumberField& f : F::kNumber) this->*f.user = participant.*f.participant;
  if (const std::optional<QMCallState>& s = participant.callState) {
    // callType and multiScreen are not the participant's to give.
    callState_.cellphone = s->cellphone;
    callState_.extension = s->extension;
    callState_.hasVideo = s->hasVideo;
    callState_.mute = s->mute;
    callState_.online = s->online;
    callState_.ringing = s->ringing;
    callState_.vmute = s->vmute;
  }
}

QMSDKMeetingUser::QMSDKMeetingUser(const nlohmann::json& dictionary)
    : name_(QM_stringForKey(dictionary, "displayName")),
      nameEn_(QM_stringForKey(dictionary, "displayNamePinYin")),
      deptNameSplit_(QM_stringForKey(dictionary, "deptNameSplit")),
      userId_(QM_stringForKey(dictionary, "empId")),
      memberType_(QM_integerForKey(dictionary, "memberType")),
      roomType_(QM_integerForKey(dictionary, "roomType")),
      jobDesc_(QM_stringForKey(dictionary, "jobDesc")),
      userAvatarUrl_(QM_stringForKey(dictionary, "userAvatarUrl")),
      callState_(State::callStateWithDictionary(QM_objectForKey(dictionary, "callState"))) {
  using F = QMSDKMeetingUserFields;
  for (const F::TextField& f : F::kText) this->*f.user = QM_stringForKey(dictionary, f.key);
  for (const F::NumberField& f : F::kNumber) {
    this->*f.user = QMJSONModelNumber(dictionary, kUserRecord, f.key);
  }
}
