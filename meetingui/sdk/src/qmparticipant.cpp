#include "qmsdk/qmparticipant.h"

#include "qmsdk/qmbundlebridge.h"
#include "qmsdk/qmjsonmodel.h"

namespace {

const char* const kParticipantRecord = "QMParticipant";

using Text = std::optional<std::string>;
using Number = std::optional<int64_t>;

using Field = QMJSONModelField<QMParticipant>;

// The member dictionary's keys; "deptName" and "vorlenUUID" are never read.
const Field kFields[] = {
    QMJSONModelText("aliasName", &QMParticipant::aliasName),
    QMJSONModelText("aliasNamePinYin", &QMParticipant::aliasNamePinYin),
    QMJSONModelInteger("appointmentId", &QMParticipant::appointmentId),
    QMJSONModelText("audioStreamType", &QMParticipant::audioStreamType),
    QMJSONModelText("bu", &QMParticipant::bu),
    QMJSONModelText("building", &QMParticipant::building),
    QMJSONModelText("callUUID", &QMParticipant::callUUID),
    QMJSONModelText("cellPhone", &QMParticipant::cellPhone),
    QMJSONModelText("city", &QMParticipant::city),
    QMJSONModelText("companyName", &QMParticipant::companyName),
    QMJSONModelText("country", &QMParticipant::country),
    QMJSONModelInteger("creatorFlag", &QMParticipant::creatorFlag),
    QMJSONModelText("deptNameEn", &QMParticipant::deptNameEn),
    QMJSONModelText("deptNameEnSplit", &QMParticipant::deptNameEnSplit),
    QMJSONModelText("deptNameSplit", &QMParticipant::storedDeptNameSplit),
    QMJSONModelText("displayName", &QMParticipant::storedDisplayName),
    QMJSONModelText("displayNamePinYin", &QMParticipant::displayNamePinYin),
    QMJSONModelText("email", &QMParticipant::email),
    QMJSONModelText("empId", &QMParticipant::empId),
    QMJSONModelText("extensionPhone", &QMParticipant::extensionPhone),
    QMJSONModelText("floor", &QMParticipant::floor),
    QMJSONModelText("groupName", &QMParticipant::groupName),
    QMJSONModelText("jobName", &QMParticipant::jobName),
    QMJSONModelInteger("joinType", &QMParticipant::joinType),
    QMJSONModelText("lastName", &QMParticipant::lastName),
    QMJSONModelText("lastNamePinYin", &QMParticipant::lastNamePinYin),
    QMJSONModelInteger("masterFlag", &QMParticipant::masterFlag),
    QMJSONModelInteger("memberId", &QMParticipant::memberId),
    QMJSONModelInteger("memberType", &QMParticipant::memberType),
    QMJSONModelText("memberUUID", &QMParticipant::memberUUID),
    QMJSONModelText("roomId", &QMParticipant::roomId),
    QMJSONModelText("roomName", &QMParticipant::roomName),
    QMJSONModelInteger("roomType", &QMParticipant::roomType),
    QMJSONModelText("screenCode", &QMParticipant::screenCode),
    QMJSONModelText("status", &QMParticipant::status),
    QMJSONModelText("userId", &QMParticipant::userId),
};
// Numbers the requests write, 0 rather than missing.
Number QMParticipant::*const kZeroWhenMissing[] = {
    &QMParticipant::appointmentId,
    &QMParticipant::joinType,
    &QMParticipant::memberType,
    &QMParticipant::memberId,
};

bool isNotEmpty(const Text& text) { return text.has_value() && !text->empty(); }

}  // namespace

QMParticipant::QMParticipant(const nlohmann::json& dictionary) {
  QMJSONModelFill(*this, dictionary, kParticipantRecord, kFields);
  if (const auto state = QMJSONModelObject(dictionary, kParticipantRecord, "callState")) {
    callState = QMCallState(*state);
  }
  if (const auto rights = QMJSONModelObject(dictionary, kParticipantRecord, "memberPrivilege")) {
    memberPrivilege = QMSDKMemberPrivilege(*rights);
  }
  for (Number QMParticipant::*field : kZeroWhenMissing) {
    if (!(this->*field)) this->*field = 0;
  }
}

bool QMParticipant::isEnglishInterface() {
  const std::shared_ptr<QMBundle> bundle =
      QMBundleBridge::getQMBundleWithIdentifier(QMBundleBridge::kLibraryBundleIdentifier);
  return bundle != nullptr && bundle->localizedStringForKey("Language", "") == "english";
}

std::optional<std::string> QMParticipant::displayName() const {
  if (isNotEmpty(displayNamePinYin) && isEnglishInterface()) return displayNamePinYin;
  return storedDisplayName;
}

std::optional<std::string> QMParticipant::deptNameSplit() const {
  if (isNotEmpty(deptNameEnSplit) && isEnglishInterface()) return deptNameEnSplit;
  return storedDeptNameSplit;
}
