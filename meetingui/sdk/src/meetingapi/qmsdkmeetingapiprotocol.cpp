#include "qmsdk/qmsdkmeetingapiprotocol.h"

#include "meetingapi/qmsdkmeetingapifields.h"
#include "qmsdk/qmsdklogging.h"

namespace {

// In the order of QMSDKMeetingApiOperation.
constexpr const char* kNames[] = {
    "addMeetingMemberWithAppointment:memberList:successBlock:failureBlock:",
    "getAppointmentDetailById:successBlock:failureBlock:",
    "unmuteRequestWithAppointment:successBlock:failureBlock:",
    "muteMemberWithAppointment:status:successBlock:failureBlock:",
    "vmuteMemberWithAppointment:status:successBlock:failureBlock:",
    "findMemberWithKeywords:successBlock:failureBlock:",
    "getMeetingInfoWithConfig:iceServers:qenNames:successBlock:failureBlock:",
    "callMeetingMemberWithAppointment:callNumber:type:successBlock:failBlock:",
    "finishAppointmentWithConfig:successBlock:failBlock:",
    "hangUpMeetingMemberWithAppointment:type:successBlock:failBlock:",
    "getMeetingRoomStatusWithAppointment:rooms:successBlock:failBlock:",
    "robRoomWithAppointment:memberUuid:successBlock:failBlock:",
    "openSummaryWithAppointment:language:isTrain:sendMail:successBlock:failBlock:",
    "changeMemberSummaryLangWithAppointment:language:successBlock:failBlock:",
    "stopSummaryWithAppointment:successBlock:failBlock:",
    "notifyMasterOnlineWithMember:successBlock:failBlock:",
    "changeMeetingMemberPrivilegeUnAudioMute:member:successBlock:failBlock:",
    "changeMeetingMemberPrivilegeUnVideoMute:member:successBlock:failBlock:",
    "changeMeetingMemberPrivilegeShare:member:successBlock:failBlock:",
    "appointmentPrivilegeUpdate:successBlock:failBlock:",
    "memberPrivilegeUpdate:member:successBlock:failBlock:",
    "appointmentMasterTransfer:successBlock:failBlock:",
    "appointmentMasterSet:successBlock:failBlock:",
    "appointmentMasterCycle:successBlock:failBlock:",
    "appointmentLockUpdate:successBlock:failBlock:",
    "permissionCheckWithType:successBlock:failBlock:",
    "permissionApply:successBlock:failBlock:",
    "getCallInNumberByLetterWithSuccessBlock:failBlock:",
    "getClientConfigWithConfig:successBlock:failBlock:",
    "getClientSwitchConfigWithConfig:successBlock:failBlock:",
    "savePcJumpStatusWithUuid:random:successBlock:failBlock:",
    "getMeetingContactWithSuccessBlock:failBlock:",
    "getIceServerListWithConfig:successBlock:failBlock:",
    "getMeetingInfoByPassword:successBlock:failBlock:",
    "notifyItMonitorForMultiProjectorWithType:projectId:meetingId:status:successBlock:failBlock:",
    "openAudioForMultiProjector:successBlock:failBlock:",
    "shareMultiScreenMemberForMemberUuid:type:enableShare:enableCall:successBlock:failBlock:",
    "getStartMultiScreenRoomStatusWithAppointmentId:successBlock:failBlock:",
    "multiScreenRobRoomWithAppointmentId:memberUuid:enableCall:successBlock:failBlock:",
    "shareMultiScreenAllWithAppointmentId:type:enableShare:enableCall:excludeMyself:successBlock:"
    "failBlock:",
    "addMemberMultiScreenAppointmentId:startAudio:members:successBlock:failBlock:",
    "notifyMultiScreenWithAppointmentId:memberUuid:status:successBlock:failBlock:",
    "findUserAndRoomWithKey:successBlock:failBlock:",
    "requestPlainTextMessageWithAppointment:originMemberUUID:textContent:successBlock:failBlock:",
    "requestInteractMessageWithAppointment:originMemberUUID:identifier:textContent:successBlock:"
    "failBlock:",
    "requestAskMessageWithAppointment:originMemberUUID:identifier:successBlock:failBlock:",
    "requestQuestionMessageWithAppointment:originMemberUUID:successBlock:failBlock:",
    "requestImageMessageWithAppointment:originMemberUUID:successBlock:failBlock:",
};
static_assert(sizeof(kNames) / sizeof(kNames[0]) == kQMSDKMeetingApiOperationCount,
              "one name per operation");

}  // namespace

const char* QMSDKMeetingApiOperationName(QMSDKMeetingApiOperation operation) {
  const auto i = static_cast<size_t>(operation);
  return i < kQMSDKMeetingApiOperationCount ? kNames[i] : "(unknown operation)";
}

void qmsdkmeetingapi::logNotOffered(const char* module, const char* form,
                                    QMSDKMeetingApiOperation operation) {
  QMLogInfo(module, "%s has no %s form: nothing sent", QMSDKMeetingApiOperationName(operation),
            form);
}
