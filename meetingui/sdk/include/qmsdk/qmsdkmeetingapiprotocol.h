// The meeting-control interface: what the conference service and the
// meeting views do to a running meeting. Two implementations:
// QMSDKMeetingHTTPApi (signed HTTPS requests, for internal users) and
// QMSDKMeetingWSSApi (requests on the meeting's signal channel, for the
// others). Each offers a subset; an operation an implementation has no form
// of sends nothing and calls neither callback (one log line says so).
//
// Every operation but isNetWorkAvailable and setConferenceChannel takes a
// success callback (one JSON value: the reply's data, which may be missing)
// and a failure callback (error code text, message text; either may be
// missing), always last. Either callback may be empty, and is then skipped.
// Each runs at most once per call. Arguments that may be missing are
// optionals or null pointers; texts are QMStringRef (read during the call
// only). Parameters are built on the caller's thread; the HTTP form calls
// back on the main queue, the websocket form on the channel's delivery
// queue.
//
// Thread safety: operations may be called from any thread.
#ifndef QMSDK_QMSDKMEETINGAPIPROTOCOL_H
#define QMSDK_QMSDKMEETINGAPIPROTOCOL_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "qmsdk/qmparticipant.h"
#include "qmsdk/qmsdkmeetingconfiginternal.h"
#include "qmsdk/qmstringref.h"

class QMConferenceSignalChannel;

using QMSDKApiSuccessBlock = std::function<void(const std::optional<nlohmann::json>& data)>;
using QMSDKApiFailureBlock = std::function<void(const std::optional<std::string>& code,
                                                const std::optional<std::string>& message)>;

// The operations that take callbacks, in the interface's order.
enum class QMSDKMeetingApiOperation {
  kAddMeetingMember,
  kGetAppointmentDetail,
  kUnmuteRequest,
  kMuteMember,
  kVmuteMember,
  kFindMember,
  kGetMeetingInfo,
  kCallMeetingMember,
  kFinishAppointment,
  kHangUpMeetingMember,
  kGetMeetingRoomStatus,
  kRobRoom,
  kOpenSummary,
  kChangeMemberSummaryLang,
  kStopSummary,
  kNotifyMasterOnline,
  kChangePrivilegeUnAudioMute,
  kChangePrivilegeUnVideoMute,
  kChangePrivilegeShare,
  kAppointmentPrivilegeUpdate,
  kMemberPrivilegeUpdate,
  kAppointmentMasterTransfer,
  kAppointmentMasterSet,
  kAppointmentMasterCycle,
  kAppointmentLockUpdate,
  kPermissionCheck,
  kPermissionApply,
  kGetCallInNumberByLetter,
  kGetClientConfig,
  kGetClientSwitchConfig,
  kSavePcJumpStatus,
  kGetMeetingContact,
  kGetIceServerList,
  kGetMeetingInfoByPassword,
  kNotifyItMonitorForMultiProjector,
  kOpenAudioForMultiProjector,
  kShareMultiScreenMember,
  kGetStartMultiScreenRoomStatus,
  kMultiScreenRobRoom,
  kShareMultiScreenAll,
  kAddMemberMultiScreen,
  kNotifyMultiScreen,
  kFindUserAndRoom,
  kRequestPlainTextMessage,
  kRequestInteractMessage,
  kRequestAskMessage,
  kRequestQuestionMessage,
  kRequestImageMessage,
};

// 48 with callbacks; with isNetWorkAvailable and setConferenceChannel the
// interface has 50.
constexpr size_t kQMSDKMeetingApiOperationCount = 48;

// The operation's full name, as log lines give it
// ("muteMemberWithAppointment:status:successBlock:failureBlock:").
const char* QMSDKMeetingApiOperationName(QMSDKMeetingApiOperation operation);

class QMSDKMeetingApiProtocol {
 public:
  virtual ~QMSDKMeetingApiProtocol() = default;

  // The network-available flag.
  virtual bool isNetWorkAvailable() = 0;
  // The meeting's signal channel, for the implementation that sends on it.
  virtual void setConferenceChannel(std::shared_ptr<QMConferenceSignalChannel> channel) = 0;

  virtual void addMeetingMemberWithAppointment(std::optional<int64_t> appointment,
                                               const std::vector<QMParticipant>& memberList,
                                               QMSDKApiSuccessBlock successBlock,
                                               QMSDKApiFailureBlock failureBlock) = 0;
  virtual void getAppointmentDetailById(QMStringRef appointmentId,
                                        QMSDKApiSuccessBlock successBlock,
                                        QMSDKApiFailureBlock failureBlock) = 0;
  virtual void unmuteRequestWithAppointment(const QMParticipant* participant,
                                            QMSDKApiSuccessBlock successBlock,
                                            QMSDKApiFailureBlock failureBlock) = 0;
  virtual void muteMemberWithAppointment(const QMParticipant* participant, bool status,
                                         QMSDKApiSuccessBlock successBlock,
                                         QMSDKApiFailureBlock failureBlock) = 0;
  virtual void vmuteMemberWithAppointment(const QMParticipant* participant, bool status,
                                          QMSDKApiSuccessBlock successBlock,
                                          QMSDKApiFailureBlock failureBlock) = 0;
  virtual void findMemberWithKeywords(QMStringRef keywords, QMSDKApiSuccessBlock successBlock,
                                      QMSDKApiFailureBlock failureBlock) = 0;
  virtual void getMeetingInfoWithConfig(const QMSDKMeetingConfigInternal* config,
                                        const std::optional<nlohmann::json>& iceServers,
                                        QMStringRef qenNames, QMSDKApiSuccessBlock successBlock,
                                        QMSDKApiFailureBlock failureBlock) = 0;
  virtual void callMeetingMemberWithAppointment(const QMParticipant* participant,
                                                QMStringRef callNumber, QMStringRef type,
                                                QMSDKApiSuccessBlock successBlock,
                                                QMSDKApiFailureBlock failBlock) = 0;
  virtual void finishAppointmentWithConfig(const QMSDKMeetingConfigInternal* config,
                                           QMSDKApiSuccessBlock successBlock,
                                           QMSDKApiFailureBlock failBlock) = 0;
  virtual void hangUpMeetingMemberWithAppointment(const QMParticipant* participant,
                                                  QMStringRef type,
                                                  QMSDKApiSuccessBlock successBlock,
                                                  QMSDKApiFailureBlock failBlock) = 0;
  virtual void getMeetingRoomStatusWithAppointment(std::optional<int64_t> appointment,
                                                   QMStringRef rooms,
                                                   QMSDKApiSuccessBlock successBlock,
                                                   QMSDKApiFailureBlock failBlock) = 0;
  virtual void robRoomWithAppointment(std::optional<int64_t> appointment, QMStringRef memberUuid,
                                      QMSDKApiSuccessBlock successBlock,
                                      QMSDKApiFailureBlock failBlock) = 0;
  virtual void openSummaryWithAppointment(const QMParticipant* participant, QMStringRef language,
                                          bool isTrain, bool sendMail,
                                          QMSDKApiSuccessBlock successBlock,
                                          QMSDKApiFailureBlock failBlock) = 0;
  virtual void changeMemberSummaryLangWithAppointment(const QMParticipant* participant,
                                                      QMStringRef language,
                                                      QMSDKApiSuccessBlock successBlock,
                                                      QMSDKApiFailureBlock failBlock) = 0;
  virtual void stopSummaryWithAppointment(const QMParticipant* participant,
                                          QMSDKApiSuccessBlock successBlock,
                                          QMSDKApiFailureBlock failBlock) = 0;
  virtual void notifyMasterOnlineWithMember(const QMParticipant* participant,
                                            QMSDKApiSuccessBlock successBlock,
                                            QMSDKApiFailureBlock failBlock) = 0;
  virtual void changeMeetingMemberPrivilegeUnAudioMute(bool unAudioMute,
                                                       const QMParticipant* member,
                                                       QMSDKApiSuccessBlock successBlock,
                                                       QMSDKApiFailureBlock failBlock) = 0;
  virtual void changeMeetingMemberPrivilegeUnVideoMute(bool unVideoMute,
                                                       const QMParticipant* member,
                                                       QMSDKApiSuccessBlock successBlock,
                                                       QMSDKApiFailureBlock failBlock) = 0;
  virtual void changeMeetingMemberPrivilegeShare(bool share, const QMParticipant* member,
                                                 QMSDKApiSuccessBlock successBlock,
                                                 QMSDKApiFailureBlock failBlock) = 0;
  virtual void appointmentPrivilegeUpdate(const std::optional<nlohmann::json>& privilege,
                                          QMSDKApiSuccessBlock successBlock,
                                          QMSDKApiFailureBlock failBlock) = 0;
  virtual void memberPrivilegeUpdate(const std::optional<nlohmann::json>& privilege,
                                     const QMParticipant* member, QMSDKApiSuccessBlock successBlock,
                                     QMSDKApiFailureBlock failBlock) = 0;
  virtual void appointmentMasterTransfer(const QMParticipant* participant,
                                         QMSDKApiSuccessBlock successBlock,
                                         QMSDKApiFailureBlock failBlock) = 0;
  virtual void appointmentMasterSet(const QMParticipant* participant,
                                    QMSDKApiSuccessBlock successBlock,
                                    QMSDKApiFailureBlock failBlock) = 0;
  virtual void appointmentMasterCycle(const QMParticipant* participant,
                                      QMSDKApiSuccessBlock successBlock,
                                      QMSDKApiFailureBlock failBlock) = 0;
  virtual void appointmentLockUpdate(bool appointmentLockFlag, QMSDKApiSuccessBlock successBlock,
                                     QMSDKApiFailureBlock failBlock) = 0;
  virtual void permissionCheckWithType(QMStringRef operationType, QMSDKApiSuccessBlock successBlock,
                                       QMSDKApiFailureBlock failBlock) = 0;
  virtual void permissionApply(QMStringRef operationType, QMSDKApiSuccessBlock successBlock,
                               QMSDKApiFailureBlock failBlock) = 0;
  virtual void getCallInNumberByLetterWithSuccessBlock(QMSDKApiSuccessBlock successBlock,
                                                       QMSDKApiFailureBlock failBlock) = 0;
  virtual void getClientConfigWithConfig(const QMSDKMeetingConfigInternal* config,
                                         QMSDKApiSuccessBlock successBlock,
                                         QMSDKApiFailureBlock failBlock) = 0;
  virtual void getClientSwitchConfigWithConfig(const QMSDKMeetingConfigInternal* config,
                                               QMSDKApiSuccessBlock successBlock,
                                               QMSDKApiFailureBlock failBlock) = 0;
  virtual void savePcJumpStatusWithUuid(QMStringRef uuid, QMStringRef random,
                                        QMSDKApiSuccessBlock successBlock,
                                        QMSDKApiFailureBlock failBlock) = 0;
  virtual void getMeetingContactWithSuccessBlock(QMSDKApiSuccessBlock successBlock,
                                                 QMSDKApiFailureBlock failBlock) = 0;
  virtual void getIceServerListWithConfig(const QMSDKMeetingConfigInternal* config,
                                          QMSDKApiSuccessBlock successBlock,
                                          QMSDKApiFailureBlock failBlock) = 0;
  virtual void getMeetingInfoByPassword(QMStringRef password, QMSDKApiSuccessBlock successBlock,
                                        QMSDKApiFailureBlock failBlock) = 0;
  virtual void notifyItMonitorForMultiProjectorWithType(QMStringRef type, QMStringRef projectId,
                                                        QMStringRef meetingId, QMStringRef status,
                                                        QMSDKApiSuccessBlock successBlock,
                                                        QMSDKApiFailureBlock failBlock) = 0;
  virtual void openAudioForMultiProjector(QMStringRef appointmentId,
                                          QMSDKApiSuccessBlock successBlock,
                                          QMSDKApiFailureBlock failBlock) = 0;
  virtual void shareMultiScreenMemberForMemberUuid(QMStringRef memberUuid,
                                                   std::optional<int64_t> type, bool enableShare,
                                                   bool enableCall,
                                                   QMSDKApiSuccessBlock successBlock,
                                                   QMSDKApiFailureBlock failBlock) = 0;
  virtual void getStartMultiScreenRoomStatusWithAppointmentId(QMStringRef appointmentId,
                                                              QMSDKApiSuccessBlock successBlock,
                                                              QMSDKApiFailureBlock failBlock) = 0;
  virtual void multiScreenRobRoomWithAppointmentId(QMStringRef appointmentId,
                                                   QMStringRef memberUuid, bool enableCall,
                                                   QMSDKApiSuccessBlock successBlock,
                                                   QMSDKApiFailureBlock failBlock) = 0;
  virtual void shareMultiScreenAllWithAppointmentId(QMStringRef appointmentId,
                                                    std::optional<int64_t> type, bool enableShare,
                                                    bool enableCall, bool excludeMyself,
                                                    QMSDKApiSuccessBlock successBlock,
                                                    QMSDKApiFailureBlock failBlock) = 0;
  virtual void addMemberMultiScreenAppointmentId(QMStringRef appointmentId, bool startAudio,
                                                 const std::optional<nlohmann::json>& members,
                                                 QMSDKApiSuccessBlock successBlock,
                                                 QMSDKApiFailureBlock failBlock) = 0;
  virtual void notifyMultiScreenWithAppointmentId(QMStringRef appointmentId, QMStringRef memberUuid,
                                                  std::optional<int64_t> status,
                                                  QMSDKApiSuccessBlock successBlock,
                                                  QMSDKApiFailureBlock failBlock) = 0;
  virtual void findUserAndRoomWithKey(QMStringRef key, QMSDKApiSuccessBlock successBlock,
                                      QMSDKApiFailureBlock failBlock) = 0;
  virtual void requestPlainTextMessageWithAppointment(const QMSDKMeetingConfigInternal* config,
                                                      const QMParticipant* originMember,
                                                      QMStringRef textContent,
                                                      QMSDKApiSuccessBlock successBlock,
                                                      QMSDKApiFailureBlock failBlock) = 0;
  virtual void requestInteractMessageWithAppointment(const QMSDKMeetingConfigInternal* config,
                                                     const QMParticipant* originMember,
                                                     std::optional<int64_t> identifier,
                                                     QMStringRef textContent,
                                                     QMSDKApiSuccessBlock successBlock,
                                                     QMSDKApiFailureBlock failBlock) = 0;
  virtual void requestAskMessageWithAppointment(const QMSDKMeetingConfigInternal* config,
                                                const QMParticipant* originMember,
                                                std::optional<int64_t> identifier,
                                                QMSDKApiSuccessBlock successBlock,
                                                QMSDKApiFailureBlock failBlock) = 0;
  virtual void requestQuestionMessageWithAppointment(const QMSDKMeetingConfigInternal* config,
                                                     const QMParticipant* originMember,
                                                     QMSDKApiSuccessBlock successBlock,
                                                     QMSDKApiFailureBlock failBlock) = 0;
  virtual void requestImageMessageWithAppointment(const QMSDKMeetingConfigInternal* config,
                                                  const QMParticipant* originMember,
                                                  QMSDKApiSuccessBlock successBlock,
                                                  QMSDKApiFailureBlock failBlock) = 0;
};

#endif  // QMSDK_QMSDKMEETINGAPIPROTOCOL_H
