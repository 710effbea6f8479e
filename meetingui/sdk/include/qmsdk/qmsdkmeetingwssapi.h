// The meeting-control interface over the meeting's signal channel (users
// who are not internal): each operation with a websocket form is one
// request envelope under the topic "meeting_control", sent through the
// channel that setConferenceChannel stored (a later call replaces it). Before
// that, or without a channel, nothing is sent and no callback ever runs.
//
// The body is built and the envelope handed to the channel on the caller's
// thread. The reply (the envelope the channel matches to the request, on
// its delivery queue) turns the network-available flag true; response true
// with code 200 gives the success callback the reply's data (for
// getIceServerListWithConfig, its "iceServerList" member); anything else
// commits a telemetry record (level 5, group 3: "url" the message type,
// "errCode" the code as a number, "errMsg" when non-empty, "value"
// "apiError") and gives the failure callback the code in decimal and the
// message. There is no time-out of this layer's own: a reply that never
// comes calls nothing (the channel's own request time-out answers as a
// failure).
//
// Operations without a websocket form send nothing and call nothing, with
// one log line; the chat operations and finishAppointmentWithConfig with an
// empty appointment id send nothing and call nothing.
//
// Reachability as the HTTP form (QMSDKFollowReachability); this form never
// posts "NetWorkUnAvaliable".
//
// Thread safety: any thread.
#ifndef QMSDK_QMSDKMEETINGWSSAPI_H
#define QMSDK_QMSDKMEETINGWSSAPI_H

#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "qmsdk/qmsdkmeetingapicontext.h"
#include "qmsdk/qmsdkmeetingapiprotocol.h"

struct QMSDKWssOperationRow {
  QMSDKMeetingApiOperation operation;
  const char* messageType;  // nullptr: no websocket form
};

// One row per operation, in the interface's order.
const QMSDKWssOperationRow* QMSDKWssOperationRows(size_t* count);
const QMSDKWssOperationRow& QMSDKWssOperationRowOf(QMSDKMeetingApiOperation operation);

class QMSDKMeetingWSSApi : public QMSDKMeetingApiProtocol {
 public:
  // The standard values and telemetry; starts following reachability.
  QMSDKMeetingWSSApi();
  QMSDKMeetingWSSApi(QMSDKMeetingApiValues values, QMSDKMonitorSink monitor);
  ~QMSDKMeetingWSSApi() override;

  bool isNetWorkAvailable() override;
  void setConferenceChannel(std::shared_ptr<QMConferenceSignalChannel> channel) override;

  void addMeetingMemberWithAppointment(std::optional<int64_t> appointment,
                                       const std::vector<QMParticipant>& memberList,
                                       QMSDKApiSuccessBlock successBlock,
                                       QMSDKApiFailureBlock failureBlock) override;
  void getAppointmentDetailById(QMStringRef appointmentId, QMSDKApiSuccessBlock successBlock,
                                QMSDKApiFailureBlock failureBlock) override;
  void unmuteRequestWithAppointment(const QMParticipant* participant,
                                    QMSDKApiSuccessBlock successBlock,
                                    QMSDKApiFailureBlock failureBlock) override;
  void muteMemberWithAppointment(const QMParticipant* participant, bool status,
                                 QMSDKApiSuccessBlock successBlock,
                                 QMSDKApiFailureBlock failureBlock) override;
  void vmuteMemberWithAppointment(const QMParticipant* participant, bool status,
                                  QMSDKApiSuccessBlock successBlock,
                                  QMSDKApiFailureBlock failureBlock) override;
  void findMemberWithKeywords(QMStringRef keywords, QMSDKApiSuccessBlock successBlock,
                              QMSDKApiFailureBlock failureBlock) override;
  void getMeetingInfoWithConfig(const QMSDKMeetingConfigInternal* config,
                                const std::optional<nlohmann::json>& iceServers,
                                QMStringRef qenNames, QMSDKApiSuccessBlock successBlock,
                                QMSDKApiFailureBlock failureBlock) override;
  void callMeetingMemberWithAppointment(const QMParticipant* participant, QMStringRef callNumber,
                                        QMStringRef type, QMSDKApiSuccessBlock successBlock,
                                        QMSDKApiFailureBlock failBlock) override;
  void finishAppointmentWithConfig(const QMSDKMeetingConfigInternal* config,
                                   QMSDKApiSuccessBlock successBlock,
                                   QMSDKApiFailureBlock failBlock) override;
  void hangUpMeetingMemberWithAppointment(const QMParticipant* participant, QMStringRef type,
                                          QMSDKApiSuccessBlock successBlock,
                                          QMSDKApiFailureBlock failBlock) override;
  void getMeetingRoomStatusWithAppointment(std::optional<int64_t> appointment, QMStringRef rooms,
                                           QMSDKApiSuccessBlock successBlock,
                                           QMSDKApiFailureBlock failBlock) override;
  void robRoomWithAppointment(std::optional<int64_t> appointment, QMStringRef memberUuid,
                              QMSDKApiSuccessBlock successBlock,
                              QMSDKApiFailureBlock failBlock) override;
  void openSummaryWithAppointment(const QMParticipant* participant, QMStringRef language,
                                  bool isTrain, bool sendMail, QMSDKApiSuccessBlock successBlock,
                                  QMSDKApiFailureBlock failBlock) override;
  void changeMemberSummaryLangWithAppointment(const QMParticipant* participant,
                                              QMStringRef language,
                                              QMSDKApiSuccessBlock successBlock,
                                              QMSDKApiFailureBlock failBlock) override;
  void stopSummaryWithAppointment(const QMParticipant* participant,
                                  QMSDKApiSuccessBlock successBlock,
                                  QMSDKApiFailureBlock failBlock) override;
  void notifyMasterOnlineWithMember(const QMParticipant* participant,
                                    QMSDKApiSuccessBlock successBlock,
                                    QMSDKApiFailureBlock failBlock) override;
  void changeMeetingMemberPrivilegeUnAudioMute(bool unAudioMute, const QMParticipant* member,
                                               QMSDKApiSuccessBlock successBlock,
                                               QMSDKApiFailureBlock failBlock) override;
  void changeMeetingMemberPrivilegeUnVideoMute(bool unVideoMute, const QMParticipant* member,
                                               QMSDKApiSuccessBlock successBlock,
                                               QMSDKApiFailureBlock failBlock) override;
  void changeMeetingMemberPrivilegeShare(bool share, const QMParticipant* member,
                                         QMSDKApiSuccessBlock successBlock,
                                         QMSDKApiFailureBlock failBlock) override;
  void appointmentPrivilegeUpdate(const std::optional<nlohmann::json>& privilege,
                                  QMSDKApiSuccessBlock successBlock,
                                  QMSDKApiFailureBlock failBlock) override;
  void memberPrivilegeUpdate(const std::optional<nlohmann::json>& privilege,
                             const QMParticipant* member, QMSDKApiSuccessBlock successBlock,
                             QMSDKApiFailureBlock failBlock) override;
  void appointmentMasterTransfer(const QMParticipant* participant,
                                 QMSDKApiSuccessBlock successBlock,
                                 QMSDKApiFailureBlock failBlock) override;
  void appointmentMasterSet(const QMParticipant* participant, QMSDKApiSuccessBlock successBlock,
                            QMSDKApiFailureBlock failBlock) override;
  void appointmentMasterCycle(const QMParticipant* participant, QMSDKApiSuccessBlock successBlock,
                              QMSDKApiFailureBlock failBlock) override;
  void appointmentLockUpdate(bool appointmentLockFlag, QMSDKApiSuccessBlock successBlock,
                             QMSDKApiFailureBlock failBlock) override;
  void permissionCheckWithType(QMStringRef operationType, QMSDKApiSuccessBlock successBlock,
                               QMSDKApiFailureBlock failBlock) override;
  void permissionApply(QMStringRef operationType, QMSDKApiSuccessBlock successBlock,
                       QMSDKApiFailureBlock failBlock) override;
  void getCallInNumberByLetterWithSuccessBlock(QMSDKApiSuccessBlock successBlock,
                                               QMSDKApiFailureBlock failBlock) override;
  void getClientConfigWithConfig(const QMSDKMeetingConfigInternal* config,
                                 QMSDKApiSuccessBlock successBlock,
                                 QMSDKApiFailureBlock failBlock) override;
  void getClientSwitchConfigWithConfig(const QMSDKMeetingConfigInternal* config,
                                       QMSDKApiSuccessBlock successBlock,
                                       QMSDKApiFailureBlock failBlock) override;
  void savePcJumpStatusWithUuid(QMStringRef uuid, QMStringRef random,
                                QMSDKApiSuccessBlock successBlock,
                                QMSDKApiFailureBlock failBlock) override;
  void getMeetingContactWithSuccessBlock(QMSDKApiSuccessBlock successBlock,
                                         QMSDKApiFailureBlock failBlock) override;
  void getIceServerListWithConfig(const QMSDKMeetingConfigInternal* config,
                                  QMSDKApiSuccessBlock successBlock,
                                  QMSDKApiFailureBlock failBlock) override;
  void getMeetingInfoByPassword(QMStringRef password, QMSDKApiSuccessBlock successBlock,
                                QMSDKApiFailureBlock failBlock) override;
  void notifyItMonitorForMultiProjectorWithType(QMStringRef type, QMStringRef projectId,
                                                QMStringRef meetingId, QMStringRef status,
                                                QMSDKApiSuccessBlock successBlock,
                                                QMSDKApiFailureBlock failBlock) override;
  void openAudioForMultiProjector(QMStringRef appointmentId, QMSDKApiSuccessBlock successBlock,
                                  QMSDKApiFailureBlock failBlock) override;
  void shareMultiScreenMemberForMemberUuid(QMStringRef memberUuid, std::optional<int64_t> type,
                                           bool enableShare, bool enableCall,
                                           QMSDKApiSuccessBlock successBlock,
                                           QMSDKApiFailureBlock failBlock) override;
  void getStartMultiScreenRoomStatusWithAppointmentId(QMStringRef appointmentId,
                                                      QMSDKApiSuccessBlock successBlock,
                                                      QMSDKApiFailureBlock failBlock) override;
  void multiScreenRobRoomWithAppointmentId(QMStringRef appointmentId, QMStringRef memberUuid,
                                           bool enableCall, QMSDKApiSuccessBlock successBlock,
                                           QMSDKApiFailureBlock failBlock) override;
  void shareMultiScreenAllWithAppointmentId(QMStringRef appointmentId, std::optional<int64_t> type,
                                            bool enableShare, bool enableCall, bool excludeMyself,
                                            QMSDKApiSuccessBlock successBlock,
                                            QMSDKApiFailureBlock failBlock) override;
  void addMemberMultiScreenAppointmentId(QMStringRef appointmentId, bool startAudio,
                                         const std::optional<nlohmann::json>& members,
                                         QMSDKApiSuccessBlock successBlock,
                                         QMSDKApiFailureBlock failBlock) override;
  void notifyMultiScreenWithAppointmentId(QMStringRef appointmentId, QMStringRef memberUuid,
                                          std::optional<int64_t> status,
                                          QMSDKApiSuccessBlock successBlock,
                                          QMSDKApiFailureBlock failBlock) override;
  void findUserAndRoomWithKey(QMStringRef key, QMSDKApiSuccessBlock successBlock,
                              QMSDKApiFailureBlock failBlock) override;
  void requestPlainTextMessageWithAppointment(const QMSDKMeetingConfigInternal* config,
                                              const QMParticipant* originMember,
                                              QMStringRef textContent,
                                              QMSDKApiSuccessBlock successBlock,
                                              QMSDKApiFailureBlock failBlock) override;
  void requestInteractMessageWithAppointment(const QMSDKMeetingConfigInternal* config,
                                             const QMParticipant* originMember,
                                             std::optional<int64_t> identifier,
                                             QMStringRef textContent,
                                             QMSDKApiSuccessBlock successBlock,
                                             QMSDKApiFailureBlock failBlock) override;
  void requestAskMessageWithAppointment(const QMSDKMeetingConfigInternal* config,
                                        const QMParticipant* originMember,
                                        std::optional<int64_t> identifier,
                                        QMSDKApiSuccessBlock successBlock,
                                        QMSDKApiFailureBlock failBlock) override;
  void requestQuestionMessageWithAppointment(const QMSDKMeetingConfigInternal* config,
                                             const QMParticipant* originMember,
                                             QMSDKApiSuccessBlock successBlock,
                                             QMSDKApiFailureBlock failBlock) override;
  void requestImageMessageWithAppointment(const QMSDKMeetingConfigInternal* config,
                                          const QMParticipant* originMember,
                                          QMSDKApiSuccessBlock successBlock,
                                          QMSDKApiFailureBlock failBlock) override;

  // The machine field of the system's uname ("x86_64").
  static std::string deviceModel();
  // "mac/apple/<deviceModel>" in lower case.
  static std::string modelInfo();

 private:
  void request(QMSDKMeetingApiOperation operation, nlohmann::json body,
               QMSDKApiSuccessBlock successBlock, QMSDKApiFailureBlock failBlock);

  struct State;
  std::shared_ptr<State> state_;
};

#endif  // QMSDK_QMSDKMEETINGWSSAPI_H
