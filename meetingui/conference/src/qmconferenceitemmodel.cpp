#include "qmconference/qmconferenceitemmodel.h"

#include "qmsdk/qmjsonmodel.h"
#include "qmsdk/qmsdklogging.h"

namespace {

const char* const kItemRecord = "QMConferenceItemModel";

using M = QMConferenceItemModel;
const QMJSONModelField<M> kItemFields[] = {
    QMJSONModelInteger("appointmentId", &M::appointmentId),
    QMJSONModelText("appointmentUUID", &M::appointmentUUID),
    QMJSONModelText("appointmentName", &M::appointmentName),
    QMJSONModelText("appointmentDesc", &M::appointmentDesc),
    QMJSONModelText("appointmenType", &M::appointmenType),
    QMJSONModelText("appointmenTypeText", &M::appointmenTypeText),
    QMJSONModelInteger("meetingType", &M::meetingType),
    QMJSONModelInteger("status", &M::status),
    QMJSONModelText("statusText", &M::statusText),
    QMJSONModelInteger("starttimeGMT", &M::starttimeGMT),
    QMJSONModelInteger("endtimeGMT", &M::endtimeGMT),
    QMJSONModelInteger("masterUserId", &M::masterUserId),
    QMJSONModelText("masterEmpId", &M::masterEmpId),
    QMJSONModelText("masterUserName", &M::masterUserName),
    QMJSONModelText("masterUserNameEn", &M::masterUserNameEn),
    QMJSONModelText("password", &M::password),
    QMJSONModelInteger("passwordExpire", &M::passwordExpire),
    QMJSONModelText("sign", &M::sign),
    QMJSONModelText("rtcUUID", &M::rtcUUID),
    QMJSONModelInteger("mcuAppointmentId", &M::mcuAppointmentId),
    QMJSONModelInteger("useMcu", &M::useMcu),
    QMJSONModelInteger("isSendMail", &M::isSendMail),
    QMJSONModelInteger("isSendSms", &M::isSendSms),
    QMJSONModelInteger("isScreen", &M::isScreen),
    QMJSONModelText("guideUrl", &M::guideUrl),
    QMJSONModelText("shareUrl", &M::shareUrl),
    QMJSONModelText("shortJumpUrl", &M::shortJumpUrl),
};

std::optional<std::vector<QMParticipant>> members(const nlohmann::json& dict, const char* key) {
  if (!dict.is_object()) return std::nullopt;
  const auto it = dict.find(key);
  if (it == dict.end() || it->is_null()) return std::nullopt;
  if (!it->is_array()) {
    QMLogWarn(kItemRecord, "\"%s\" holds a %s, not a list; read as absent", key, it->type_name());
    return std::nullopt;
  }
  std::vector<QMParticipant> list;
  list.reserve(it->size());
  for (const nlohmann::json& element : *it) {
    if (element.is_object()) {
      list.emplace_back(element);
    } else {
      QMLogWarn(kItemRecord, "\"%s\" holds a %s, not a member; skipped", key, element.type_name());
    }
  }
  return list;
}

}  // namespace

QMConferenceItemModel::QMConferenceItemModel(const nlohmann::json& dictionary) {
  QMJSONModelFill(*this, dictionary, kItemRecord, kItemFields);
  memberList = members(dictionary, "memberList");
  roomList = members(dictionary, "roomList");
}
