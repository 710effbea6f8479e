// A meeting API stand-in for the conference tests: records every call with
// its arguments (a member as its memberUUID, texts, flags and numbers under
// their parameter names) and keeps its handlers, so a test answers a call
// as the server would. Nothing is sent.
//
// Thread safety: any thread; handlers run on the thread that answers.
#ifndef QMCONFERENCETEST_QMRECORDINGMEETINGAPI_H
#define QMCONFERENCETEST_QMRECORDINGMEETINGAPI_H

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "qmsdk/qmsdkmeetingapiprotocol.h"

class QMRecordingMeetingApi : public QMSDKMeetingApiProtocol {
 public:
  struct Call {
    std::string name;
    nlohmann::json args = nlohmann::json::object();
    QMSDKApiSuccessBlock success;
    QMSDKApiFailureBlock failure;
  };

  std::vector<Call> calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  size_t count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_.size();
  }
  // The call of that index; an empty one (no name) when there is none.
  Call call(size_t index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return index < calls_.size() ? calls_[index] : Call{};
  }

  bool isNetWorkAvailable() override { return true; }
  void setConferenceChannel(std::shared_ptr<QMConferenceSignalChannel>) override {}

  void addMeetingMemberWithAppointment(std::optional<int64_t> appointment,
                                       const std::vector<QMParticipant>& memberList,
                                       QMSDKApiSuccessBlock successBlock,
                                       QMSDKApiFailureBlock failureBlock) override {
    Call c;
    c.name = "addMeetingMemberWithAppointment";
    c.args["appointment"] = appointment ? nlohmann::json(*appointment) : nlohmann::json();
    c.success = std::move(successBlock);
    c.failure = std::move(failureBlock);
    add(std::move(c));
  }

  void getAppointmentDetailById(QMStringRef appointmentId, QMSDKApiSuccessBlock successBlock,
                                QMSDKApiFailureBlock failureBlock) override {
    Call c;
    c.name = "getAppointmentDetailById";
    c.args["appointmentId"] = appointmentId.present()
                                  ? nlohmann::json(std::string(appointmentId.text()))
                                  : nlohmann::json();
    c.success = std::move(successBlock);
    c.failure = std::move(failureBlock);
    add(std::move(c));
  }

  void unmuteRequestWithAppointment(const QMParticipant* participant,
                                    QMSDKApiSuccessBlock successBlock,
                                    QMSDKApiFailureBlock failureBlock) override {
    Call c;
    c.name = "unmuteRequestWithAppointment";
    c.args["participant"] = participant != nullptr
                                ? nlohmann::json(participant->memberUUID.value_or(""))
                                : nlohmann::json();
    c.success = std::move(successBlock);
    c.failure = std::move(failureBlock);
    add(std::move(c));
  }

  void muteMemberWithAppointment(const QMParticipant* participant, bool status,
                                 QMSDKApiSuccessBlock successBlock,
                                 QMSDKApiFailureBlock failureBlock) override {
    Call c;
    c.name = "muteMemberWithAppointment";
    c.args["participant"] = participant != nullptr
                                ? nlohmann::json(participant->memberUUID.value_or(""))
                                : nlohmann::json();
    c.args["status"] = status;
    c.success = std::move(successBlock);
    c.failure = std::move(failureBlock);
    add(std::move(c));
  }

  void vmuteMemberWithAppointment(const QMParticipant* participant, bool status,
                                  QMSDKApiSuccessBlock successBlock,
                                  QMSDKApiFailureBlock failureBlock) override {
    Call c;
    c.name = "vmuteMemberWithAppointment";
    c.args["participant"] = participant != nullptr
                                ? nlohmann::json(participant->memberUUID.value_or(""))
                                : nlohmann::json();
    c.args["status"] = status;
    c.success = std::move(successBlock);
    c.failure = std::move(failureBlock);
    add(std::move(c));
  }

  void findMemberWithKeywords(QMStringRef keywords, QMSDKApiSuccessBlock successBlock,
                              QMSDKApiFailureBlock failureBlock) override {
    Call c;
    c.name = "findMemberWithKeywords";
    c.args["keywords"] =
        keywords.present() ? nlohmann::json(std::string(keywords.text())) : nlohmann::json();
    c.success = std::move(successBlock);
    c.failure = std::move(failureBlock);
    add(std::move(c));
  }

  void getMeetingInfoWithConfig(const QMSDKMeetingConfigInternal* config,
                                const std::optional<nlohmann::json>& iceServers,
                                QMStringRef qenNames, QMSDKApiSuccessBlock successBlock,
                                QMSDKApiFailureBlock failureBlock) override {
    Call c;
    c.name = "getMeetingInfoWithConfig";
    c.args["iceServers"] = iceServers ? *iceServers : nlohmann::json();
    c.args["qenNames"] =
        qenNames.present() ? nlohmann::json(std::string(qenNames.text())) : nlohmann::json();
    c.success = std::move(successBlock);
    c.failure = std::move(failureBlock);
    add(std::move(c));
  }

  void callMeetingMemberWithAppointment(const QMParticipant* participant, QMStringRef callNumber,
                                        QMStringRef type, QMSDKApiSuccessBlock successBlock,
                                        QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "callMeetingMemberWithAppointment";
    c.args["participant"] = participant != nullptr
                                ? nlohmann::json(participant->memberUUID.value_or(""))
                                : nlohmann::json();
    c.args["callNumber"] =
        callNumber.present() ? nlohmann::json(std::string(callNumber.text())) : nlohmann::json();
    c.args["type"] = type.present() ? nlohmann::json(std::string(type.text())) : nlohmann::json();
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void finishAppointmentWithConfig(const QMSDKMeetingConfigInternal* config,
                                   QMSDKApiSuccessBlock successBlock,
                                   QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "finishAppointmentWithConfig";
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void hangUpMeetingMemberWithAppointment(const QMParticipant* participant, QMStringRef type,
                                          QMSDKApiSuccessBlock successBlock,
                                          QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "hangUpMeetingMemberWithAppointment";
    c.args["participant"] = participant != nullptr
                                ? nlohmann::json(participant->memberUUID.value_or(""))
                                : nlohmann::json();
    c.args["type"] = type.present() ? nlohmann::json(std::string(type.text())) : nlohmann::json();
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void getMeetingRoomStatusWithAppointment(std::optional<int64_t> appointment, QMStringRef rooms,
                                           QMSDKApiSuccessBlock successBlock,
                                           QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "getMeetingRoomStatusWithAppointment";
    c.args["appointment"] = appointment ? nlohmann::json(*appointment) : nlohmann::json();
    c.args["rooms"] =
        rooms.present() ? nlohmann::json(std::string(rooms.text())) : nlohmann::json();
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void robRoomWithAppointment(std::optional<int64_t> appointment, QMStringRef memberUuid,
                              QMSDKApiSuccessBlock successBlock,
                              QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "robRoomWithAppointment";
    c.args["appointment"] = appointment ? nlohmann::json(*appointment) : nlohmann::json();
    c.args["memberUuid"] =
        memberUuid.present() ? nlohmann::json(std::string(memberUuid.text())) : nlohmann::json();
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void openSummaryWithAppointment(const QMParticipant* participant, QMStringRef language,
                                  bool isTrain, bool sendMail, QMSDKApiSuccessBlock successBlock,
                                  QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "openSummaryWithAppointment";
    c.args["participant"] = participant != nullptr
                                ? nlohmann::json(participant->memberUUID.value_or(""))
                                : nlohmann::json();
    c.args["language"] =
        language.present() ? nlohmann::json(std::string(language.text())) : nlohmann::json();
    c.args["isTrain"] = isTrain;
    c.args["sendMail"] = sendMail;
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void changeMemberSummaryLangWithAppointment(const QMParticipant* participant,
                                              QMStringRef language,
                                              QMSDKApiSuccessBlock successBlock,
                                              QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "changeMemberSummaryLangWithAppointment";
    c.args["participant"] = participant != nullptr
                                ? nlohmann::json(participant->memberUUID.value_or(""))
                                : nlohmann::json();
    c.args["language"] =
        language.present() ? nlohmann::json(std::string(language.text())) : nlohmann::json();
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void stopSummaryWithAppointment(const QMParticipant* participant,
                                  QMSDKApiSuccessBlock successBlock,
                                  QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "stopSummaryWithAppointment";
    c.args["participant"] = participant != nullptr
                                ? nlohmann::json(participant->memberUUID.value_or(""))
                                : nlohmann::json();
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void notifyMasterOnlineWithMember(const QMParticipant* participant,
                                    QMSDKApiSuccessBlock successBlock,
                                    QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "notifyMasterOnlineWithMember";
    c.args["participant"] = participant != nullptr
                                ? nlohmann::json(participant->memberUUID.value_or(""))
                                : nlohmann::json();
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void changeMeetingMemberPrivilegeUnAudioMute(bool unAudioMute, const QMParticipant* member,
                                               QMSDKApiSuccessBlock successBlock,
                                               QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "changeMeetingMemberPrivilegeUnAudioMute";
    c.args["unAudioMute"] = unAudioMute;
    c.args["member"] =
        member != nullptr ? nlohmann::json(member->memberUUID.value_or("")) : nlohmann::json();
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void changeMeetingMemberPrivilegeUnVideoMute(bool unVideoMute, const QMParticipant* member,
                                               QMSDKApiSuccessBlock successBlock,
                                               QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "changeMeetingMemberPrivilegeUnVideoMute";
    c.args["unVideoMute"] = unVideoMute;
    c.args["member"] =
        member != nullptr ? nlohmann::json(member->memberUUID.value_or("")) : nlohmann::json();
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void changeMeetingMemberPrivilegeShare(bool share, const QMParticipant* member,
                                         QMSDKApiSuccessBlock successBlock,
                                         QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "changeMeetingMemberPrivilegeShare";
    c.args["share"] = share;
    c.args["member"] =
        member != nullptr ? nlohmann::json(member->memberUUID.value_or("")) : nlohmann::json();
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void appointmentPrivilegeUpdate(const std::optional<nlohmann::json>& privilege,
                                  QMSDKApiSuccessBlock successBlock,
                                  QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "appointmentPrivilegeUpdate";
    c.args["privilege"] = privilege ? *privilege : nlohmann::json();
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void memberPrivilegeUpdate(const std::optional<nlohmann::json>& privilege,
                             const QMParticipant* member, QMSDKApiSuccessBlock successBlock,
                             QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "memberPrivilegeUpdate";
    c.args["privilege"] = privilege ? *privilege : nlohmann::json();
    c.args["member"] =
        member != nullptr ? nlohmann::json(member->memberUUID.value_or("")) : nlohmann::json();
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void appointmentMasterTransfer(const QMParticipant* participant,
                                 QMSDKApiSuccessBlock successBlock,
                                 QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "appointmentMasterTransfer";
    c.args["participant"] = participant != nullptr
                                ? nlohmann::json(participant->memberUUID.value_or(""))
                                : nlohmann::json();
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void appointmentMasterSet(const QMParticipant* participant, QMSDKApiSuccessBlock successBlock,
                            QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "appointmentMasterSet";
    c.args["participant"] = participant != nullptr
                                ? nlohmann::json(participant->memberUUID.value_or(""))
                                : nlohmann::json();
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void appointmentMasterCycle(const QMParticipant* participant, QMSDKApiSuccessBlock successBlock,
                              QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "appointmentMasterCycle";
    c.args["participant"] = participant != nullptr
                                ? nlohmann::json(participant->memberUUID.value_or(""))
                                : nlohmann::json();
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void appointmentLockUpdate(bool appointmentLockFlag, QMSDKApiSuccessBlock successBlock,
                             QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "appointmentLockUpdate";
    c.args["appointmentLockFlag"] = appointmentLockFlag;
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void permissionCheckWithType(QMStringRef operationType, QMSDKApiSuccessBlock successBlock,
                               QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "permissionCheckWithType";
    c.args["operationType"] = operationType.present()
                                  ? nlohmann::json(std::string(operationType.text()))
                                  : nlohmann::json();
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void permissionApply(QMStringRef operationType, QMSDKApiSuccessBlock successBlock,
                       QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "permissionApply";
    c.args["operationType"] = operationType.present()
                                  ? nlohmann::json(std::string(operationType.text()))
                                  : nlohmann::json();
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void getCallInNumberByLetterWithSuccessBlock(QMSDKApiSuccessBlock successBlock,
                                               QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "getCallInNumberByLetterWithSuccessBlock";
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void getClientConfigWithConfig(const QMSDKMeetingConfigInternal* config,
                                 QMSDKApiSuccessBlock successBlock,
                                 QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "getClientConfigWithConfig";
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void getClientSwitchConfigWithConfig(const QMSDKMeetingConfigInternal* config,
                                       QMSDKApiSuccessBlock successBlock,
                                       QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "getClientSwitchConfigWithConfig";
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void savePcJumpStatusWithUuid(QMStringRef uuid, QMStringRef random,
                                QMSDKApiSuccessBlock successBlock,
                                QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "savePcJumpStatusWithUuid";
    c.args["uuid"] = uuid.present() ? nlohmann::json(std::string(uuid.text())) : nlohmann::json();
    c.args["random"] =
        random.present() ? nlohmann::json(std::string(random.text())) : nlohmann::json();
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void getMeetingContactWithSuccessBlock(QMSDKApiSuccessBlock successBlock,
                                         QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "getMeetingContactWithSuccessBlock";
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void getIceServerListWithConfig(const QMSDKMeetingConfigInternal* config,
                                  QMSDKApiSuccessBlock successBlock,
                                  QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "getIceServerListWithConfig";
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void getMeetingInfoByPassword(QMStringRef password, QMSDKApiSuccessBlock successBlock,
                                QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "getMeetingInfoByPassword";
    c.args["password"] =
        password.present() ? nlohmann::json(std::string(password.text())) : nlohmann::json();
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void notifyItMonitorForMultiProjectorWithType(QMStringRef type, QMStringRef projectId,
                                                QMStringRef meetingId, QMStringRef status,
                                                QMSDKApiSuccessBlock successBlock,
                                                QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "notifyItMonitorForMultiProjectorWithType";
    c.args["type"] = type.present() ? nlohmann::json(std::string(type.text())) : nlohmann::json();
    c.args["projectId"] =
        projectId.present() ? nlohmann::json(std::string(projectId.text())) : nlohmann::json();
    c.args["meetingId"] =
        meetingId.present() ? nlohmann::json(std::string(meetingId.text())) : nlohmann::json();
    c.args["status"] =
        status.present() ? nlohmann::json(std::string(status.text())) : nlohmann::json();
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void openAudioForMultiProjector(QMStringRef appointmentId, QMSDKApiSuccessBlock successBlock,
                                  QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "openAudioForMultiProjector";
    c.args["appointmentId"] = appointmentId.present()
                                  ? nlohmann::json(std::string(appointmentId.text()))
                                  : nlohmann::json();
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void shareMultiScreenMemberForMemberUuid(QMStringRef memberUuid, std::optional<int64_t> type,
                                           bool enableShare, bool enableCall,
                                           QMSDKApiSuccessBlock successBlock,
                                           QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "shareMultiScreenMemberForMemberUuid";
    c.args["memberUuid"] =
        memberUuid.present() ? nlohmann::json(std::string(memberUuid.text())) : nlohmann::json();
    c.args["type"] = type ? nlohmann::json(*type) : nlohmann::json();
    c.args["enableShare"] = enableShare;
    c.args["enableCall"] = enableCall;
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void getStartMultiScreenRoomStatusWithAppointmentId(QMStringRef appointmentId,
                                                      QMSDKApiSuccessBlock successBlock,
                                                      QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "getStartMultiScreenRoomStatusWithAppointmentId";
    c.args["appointmentId"] = appointmentId.present()
                                  ? nlohmann::json(std::string(appointmentId.text()))
                                  : nlohmann::json();
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void multiScreenRobRoomWithAppointmentId(QMStringRef appointmentId, QMStringRef memberUuid,
                                           bool enableCall, QMSDKApiSuccessBlock successBlock,
                                           QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "multiScreenRobRoomWithAppointmentId";
    c.args["appointmentId"] = appointmentId.present()
                                  ? nlohmann::json(std::string(appointmentId.text()))
                                  : nlohmann::json();
    c.args["memberUuid"] =
        memberUuid.present() ? nlohmann::json(std::string(memberUuid.text())) : nlohmann::json();
    c.args["enableCall"] = enableCall;
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void shareMultiScreenAllWithAppointmentId(QMStringRef appointmentId, std::optional<int64_t> type,
                                            bool enableShare, bool enableCall, bool excludeMyself,
                                            QMSDKApiSuccessBlock successBlock,
                                            QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "shareMultiScreenAllWithAppointmentId";
    c.args["appointmentId"] = appointmentId.present()
                                  ? nlohmann::json(std::string(appointmentId.text()))
                                  : nlohmann::json();
    c.args["type"] = type ? nlohmann::json(*type) : nlohmann::json();
    c.args["enableShare"] = enableShare;
    c.args["enableCall"] = enableCall;
    c.args["excludeMyself"] = excludeMyself;
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void addMemberMultiScreenAppointmentId(QMStringRef appointmentId, bool startAudio,
                                         const std::optional<nlohmann::json>& members,
                                         QMSDKApiSuccessBlock successBlock,
                                         QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "addMemberMultiScreenAppointmentId";
    c.args["appointmentId"] = appointmentId.present()
                                  ? nlohmann::json(std::string(appointmentId.text()))
                                  : nlohmann::json();
    c.args["startAudio"] = startAudio;
    c.args["members"] = members ? *members : nlohmann::json();
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void notifyMultiScreenWithAppointmentId(QMStringRef appointmentId, QMStringRef memberUuid,
                                          std::optional<int64_t> status,
                                          QMSDKApiSuccessBlock successBlock,
                                          QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "notifyMultiScreenWithAppointmentId";
    c.args["appointmentId"] = appointmentId.present()
                                  ? nlohmann::json(std::string(appointmentId.text()))
                                  : nlohmann::json();
    c.args["memberUuid"] =
        memberUuid.present() ? nlohmann::json(std::string(memberUuid.text())) : nlohmann::json();
    c.args["status"] = status ? nlohmann::json(*status) : nlohmann::json();
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void findUserAndRoomWithKey(QMStringRef key, QMSDKApiSuccessBlock successBlock,
                              QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "findUserAndRoomWithKey";
    c.args["key"] = key.present() ? nlohmann::json(std::string(key.text())) : nlohmann::json();
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void requestPlainTextMessageWithAppointment(const QMSDKMeetingConfigInternal* config,
                                              const QMParticipant* originMember,
                                              QMStringRef textContent,
                                              QMSDKApiSuccessBlock successBlock,
                                              QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "requestPlainTextMessageWithAppointment";
    c.args["originMember"] = originMember != nullptr
                                 ? nlohmann::json(originMember->memberUUID.value_or(""))
                                 : nlohmann::json();
    c.args["textContent"] =
        textContent.present() ? nlohmann::json(std::string(textContent.text())) : nlohmann::json();
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void requestInteractMessageWithAppointment(const QMSDKMeetingConfigInternal* config,
                                             const QMParticipant* originMember,
                                             std::optional<int64_t> identifier,
                                             QMStringRef textContent,
                                             QMSDKApiSuccessBlock successBlock,
                                             QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "requestInteractMessageWithAppointment";
    c.args["originMember"] = originMember != nullptr
                                 ? nlohmann::json(originMember->memberUUID.value_or(""))
                                 : nlohmann::json();
    c.args["identifier"] = identifier ? nlohmann::json(*identifier) : nlohmann::json();
    c.args["textContent"] =
        textContent.present() ? nlohmann::json(std::string(textContent.text())) : nlohmann::json();
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void requestAskMessageWithAppointment(const QMSDKMeetingConfigInternal* config,
                                        const QMParticipant* originMember,
                                        std::optional<int64_t> identifier,
                                        QMSDKApiSuccessBlock successBlock,
                                        QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "requestAskMessageWithAppointment";
    c.args["originMember"] = originMember != nullptr
                                 ? nlohmann::json(originMember->memberUUID.value_or(""))
                                 : nlohmann::json();
    c.args["identifier"] = identifier ? nlohmann::json(*identifier) : nlohmann::json();
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void requestQuestionMessageWithAppointment(const QMSDKMeetingConfigInternal* config,
                                             const QMParticipant* originMember,
                                             QMSDKApiSuccessBlock successBlock,
                                             QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "requestQuestionMessageWithAppointment";
    c.args["originMember"] = originMember != nullptr
                                 ? nlohmann::json(originMember->memberUUID.value_or(""))
                                 : nlohmann::json();
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

  void requestImageMessageWithAppointment(const QMSDKMeetingConfigInternal* config,
                                          const QMParticipant* originMember,
                                          QMSDKApiSuccessBlock successBlock,
                                          QMSDKApiFailureBlock failBlock) override {
    Call c;
    c.name = "requestImageMessageWithAppointment";
    c.args["originMember"] = originMember != nullptr
                                 ? nlohmann::json(originMember->memberUUID.value_or(""))
                                 : nlohmann::json();
    c.success = std::move(successBlock);
    c.failure = std::move(failBlock);
    add(std::move(c));
  }

 private:
  void add(Call c) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(std::move(c));
  }

  mutable std::mutex mutex_;
  std::vector<Call> calls_;
};

#endif  // QMCONFERENCETEST_QMRECORDINGMEETINGAPI_H
