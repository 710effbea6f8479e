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

// Holds requests open so that a test can play the server. A request method reduces its arguments
// to JSON through uuidOf, text and number, then passes them with its own name and both handlers to
// add, which appends a Call and returns without running a handler. The test later reads the entry
// through calls, count or call, checks its args and invokes success or failure on its copy. One
// mutex guards the list, and the list only grows, so an index keeps naming the same request for
// the object's lifetime.
class QMRecordingMeetingApi : public QMSDKMeetingApiProtocol {
 public:
  // A plain aggregate that add fills by position from one brace list, so a change in the order of
  // these fields has to be matched there. A copy carries both handlers, which is what lets a test
  // answer from a copy.
  struct Call {
    // The literal name of the method that was called, so tests can match it exactly. Several
    // methods record the same argument keys and differ in this field alone.
    std::string name;
    // Starts as an empty object and not as JSON null, because value() throws on null. With it,
    // args.value("status", false) also works on the empty Call that call() returns for a missing
    // index.
    nlohmann::json args = nlohmann::json::object();
    // Stored as the caller passed it, with no check for an empty handler. Running it does not mark
    // or remove the entry, so the test itself has to see to it that a request gets one answer,
    // success or failure.
    QMSDKApiSuccessBlock success;
    QMSDKApiFailureBlock failure;
  };

  // Returns a copy, not a reference: a request added from another thread may reallocate the
  // vector, which would leave a reference dangling. The lock is released on return, so a handler
  // run from the copy may issue a new request, which takes the same mutex in add, without
  // deadlock.
  std::vector<Call> calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  // Since entries are not removed, the value can only be out of date by being too low. A test can
  // note it before an action and look at the entries from that index on afterwards to see what the
  // action requested.
  size_t count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_.size();
  }
  // The call of that index; an empty one (no name) when there is none.
  Call call(size_t index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Indexes start at 0 in the order the requests were added: with two recorded, call(1) is the
    // latest and call(2) gives the empty Call. call(count() - 1) is fine on an empty list too, as
    // 0 - 1 wraps to the largest size_t, which fails the comparison.
    return index < calls_.size() ? calls_[index] : Call{};
  }

  // A fixed answer that leaves no entry, so asking for it does not shift the indexes of the
  // recorded requests. Code under test therefore takes its online path whenever it asks here.
  bool isNetWorkAvailable() override { return true; }
  // The channel is dropped when the call returns, so this object does not prolong its life, and no
  // entry tells that it was set.
  void setConferenceChannel(std::shared_ptr<QMConferenceSignalChannel>) override {}

  void addMeetingMemberWithAppointment(std::optional<int64_t> appointment,
                                       const std::vector<QMParticipant>& memberList,
                                       QMSDKApiSuccessBlock successBlock,
                                       QMSDKApiFailureBlock failureBlock) override {
    // Only the appointment goes into args. The entry shows that members were being added and to
    // which appointment, not who they were.
    add("addMeetingMemberWithAppointment", {{"appointment", number(appointment)}},
        std::move(successBlock), std::move(failureBlock));
  }

  void getAppointmentDetailById(QMStringRef appointmentId, QMSDKApiSuccessBlock successBlock,
                                QMSDKApiFailureBlock failureBlock) override {
    // The id is text here, while addMeetingMemberWithAppointment records a number. The JSON keeps
    // that difference: "770011" here does not compare equal to 770011, so an expectation has to
    // use the type of the parameter.
    add("getAppointmentDetailById", {{"appointmentId", text(appointmentId)}},
        std::move(successBlock), std::move(failureBlock));
  }

  void unmuteRequestWithAppointment(const QMParticipant* participant,
                                    QMSDKApiSuccessBlock successBlock,
                                    QMSDKApiFailureBlock failureBlock) override {
    // The participant is read now and only its memberUUID is copied, so the entry does not depend
    // on the pointer staying valid and does not follow later changes to the participant.
    add("unmuteRequestWithAppointment", {{"participant", uuidOf(participant)}},
        std::move(successBlock), std::move(failureBlock));
  }

  void muteMemberWithAppointment(const QMParticipant* participant, bool status,
                                 QMSDKApiSuccessBlock successBlock,
                                 QMSDKApiFailureBlock failureBlock) override {
    // The flag is stored as a JSON boolean, which does not compare equal to 1 or 0. For a member
    // "m1" and true the entry holds {"participant":"m1","status":true}.
    add("muteMemberWithAppointment", {{"participant", uuidOf(participant)}, {"status", status}},
        std::move(successBlock), std::move(failureBlock));
  }

  void vmuteMemberWithAppointment(const QMParticipant* participant, bool status,
                                  QMSDKApiSuccessBlock successBlock,
                                  QMSDKApiFailureBlock failureBlock) override {
    // Same keys as muteMemberWithAppointment; a test that looks at args without the name cannot
    // tell the two apart.
    add("vmuteMemberWithAppointment", {{"participant", uuidOf(participant)}, {"status", status}},
        std::move(successBlock), std::move(failureBlock));
  }

  void findMemberWithKeywords(QMStringRef keywords, QMSDKApiSuccessBlock successBlock,
                              QMSDKApiFailureBlock failureBlock) override {
    // An empty search text and an absent one stay distinct: the first is recorded as "", the
    // second as null.
    add("findMemberWithKeywords", {{"keywords", text(keywords)}}, std::move(successBlock),
        std::move(failureBlock));
  }

  void getMeetingInfoWithConfig(const QMSDKMeetingConfigInternal* config,
                                const std::optional<nlohmann::json>& iceServers,
                                QMStringRef qenNames, QMSDKApiSuccessBlock successBlock,
                                QMSDKApiFailureBlock failureBlock) override {
    // The config is neither read nor recorded, so a null one does no harm here. An iceServers that
    // is not set becomes null under its key, which looks the same as one set to JSON null; an
    // empty array stays an empty array.
    add("getMeetingInfoWithConfig",
        {{"iceServers", iceServers.value_or(nlohmann::json())}, {"qenNames", text(qenNames)}},
        std::move(successBlock), std::move(failureBlock));
  }

  void callMeetingMemberWithAppointment(const QMParticipant* participant, QMStringRef callNumber,
                                        QMStringRef type, QMSDKApiSuccessBlock successBlock,
                                        QMSDKApiFailureBlock failBlock) override {
    // An absent number or type still has its key, with null as the value. A test should compare
    // with null and not test whether the key exists.
    add("callMeetingMemberWithAppointment",
        {{"participant", uuidOf(participant)},
         {"callNumber", text(callNumber)},
         {"type", text(type)}},
        std::move(successBlock), std::move(failBlock));
  }

  void finishAppointmentWithConfig(const QMSDKMeetingConfigInternal* config,
                                   QMSDKApiSuccessBlock successBlock,
                                   QMSDKApiFailureBlock failBlock) override {
    // The empty object is passed explicitly because there is nothing to record but the name and
    // the handlers; the config is left out.
    add("finishAppointmentWithConfig", nlohmann::json::object(), std::move(successBlock),
        std::move(failBlock));
  }

  void hangUpMeetingMemberWithAppointment(const QMParticipant* participant, QMStringRef type,
                                          QMSDKApiSuccessBlock successBlock,
                                          QMSDKApiFailureBlock failBlock) override {
    add("hangUpMeetingMemberWithAppointment",
        {{"participant", uuidOf(participant)}, {"type", text(type)}}, std::move(successBlock),
        std::move(failBlock));
  }

  void getMeetingRoomStatusWithAppointment(std::optional<int64_t> appointment, QMStringRef rooms,
                                           QMSDKApiSuccessBlock successBlock,
                                           QMSDKApiFailureBlock failBlock) override {
    // The rooms text is kept exactly as passed, without splitting it into single rooms, so an
    // expectation has to match its order and separators too.
    add("getMeetingRoomStatusWithAppointment",
        {{"appointment", number(appointment)}, {"rooms", text(rooms)}}, std::move(successBlock),
        std::move(failBlock));
  }

  void robRoomWithAppointment(std::optional<int64_t> appointment, QMStringRef memberUuid,
                              QMSDKApiSuccessBlock successBlock,
                              QMSDKApiFailureBlock failBlock) override {
    // The member comes as text and not as a participant, so a missing one is null. Methods that go
    // through uuidOf give "" for a participant that has no memberUUID.
    add("robRoomWithAppointment",
        {{"appointment", number(appointment)}, {"memberUuid", text(memberUuid)}},
        std::move(successBlock), std::move(failBlock));
  }

  void openSummaryWithAppointment(const QMParticipant* participant, QMStringRef language,
                                  bool isTrain, bool sendMail, QMSDKApiSuccessBlock successBlock,
                                  QMSDKApiFailureBlock failBlock) override {
    // The two flags have keys of their own, so a caller that swaps them is noticed when the test
    // passes different values, for example isTrain true and sendMail false.
    add("openSummaryWithAppointment",
        {{"participant", uuidOf(participant)},
         {"language", text(language)},
         {"isTrain", isTrain},
         {"sendMail", sendMail}},
        std::move(successBlock), std::move(failBlock));
  }

  void changeMemberSummaryLangWithAppointment(const QMParticipant* participant,
                                              QMStringRef language,
                                              QMSDKApiSuccessBlock successBlock,
                                              QMSDKApiFailureBlock failBlock) override {
    // Shares its participant and language keys with openSummaryWithAppointment but has no flags,
    // so reading isTrain from this entry finds nothing.
    add("changeMemberSummaryLangWithAppointment",
        {{"participant", uuidOf(participant)}, {"language", text(language)}},
        std::move(successBlock), std::move(failBlock));
  }

  void stopSummaryWithAppointment(const QMParticipant* participant,
                                  QMSDKApiSuccessBlock successBlock,
                                  QMSDKApiFailureBlock failBlock) override {
    add("stopSummaryWithAppointment", {{"participant", uuidOf(participant)}},
        std::move(successBlock), std::move(failBlock));
  }

  void notifyMasterOnlineWithMember(const QMParticipant* participant,
                                    QMSDKApiSuccessBlock successBlock,
                                    QMSDKApiFailureBlock failBlock) override {
    add("notifyMasterOnlineWithMember", {{"participant", uuidOf(participant)}},
        std::move(successBlock), std::move(failBlock));
  }

  void changeMeetingMemberPrivilegeUnAudioMute(bool unAudioMute, const QMParticipant* member,
                                               QMSDKApiSuccessBlock successBlock,
                                               QMSDKApiFailureBlock failBlock) override {
    // The member is under "member" here and in the other privilege methods, not under
    // "participant", because the keys follow the parameter names.
    add("changeMeetingMemberPrivilegeUnAudioMute",
        {{"unAudioMute", unAudioMute}, {"member", uuidOf(member)}}, std::move(successBlock),
        std::move(failBlock));
  }

  void changeMeetingMemberPrivilegeUnVideoMute(bool unVideoMute, const QMParticipant* member,
                                               QMSDKApiSuccessBlock successBlock,
                                               QMSDKApiFailureBlock failBlock) override {
    // Differs from the audio variant in the name and in the flag's key, so the key alone already
    // tells which privilege was changed.
    add("changeMeetingMemberPrivilegeUnVideoMute",
        {{"unVideoMute", unVideoMute}, {"member", uuidOf(member)}}, std::move(successBlock),
        std::move(failBlock));
  }

  void changeMeetingMemberPrivilegeShare(bool share, const QMParticipant* member,
                                         QMSDKApiSuccessBlock successBlock,
                                         QMSDKApiFailureBlock failBlock) override {
    add("changeMeetingMemberPrivilegeShare", {{"share", share}, {"member", uuidOf(member)}},
        std::move(successBlock), std::move(failBlock));
  }

  void appointmentPrivilegeUpdate(const std::optional<nlohmann::json>& privilege,
                                  QMSDKApiSuccessBlock successBlock,
                                  QMSDKApiFailureBlock failBlock) override {
    // The privilege JSON is copied whole, nested values included, so a test can compare it with
    // the complete object it expects. The copy does not change if the caller later edits its own.
    add("appointmentPrivilegeUpdate", {{"privilege", privilege.value_or(nlohmann::json())}},
        std::move(successBlock), std::move(failBlock));
  }

  void memberPrivilegeUpdate(const std::optional<nlohmann::json>& privilege,
                             const QMParticipant* member, QMSDKApiSuccessBlock successBlock,
                             QMSDKApiFailureBlock failBlock) override {
    // Both values can be null independently: privilege when the optional is not set, member when
    // the pointer is null.
    add("memberPrivilegeUpdate",
        {{"privilege", privilege.value_or(nlohmann::json())}, {"member", uuidOf(member)}},
        std::move(successBlock), std::move(failBlock));
  }

  void appointmentMasterTransfer(const QMParticipant* participant,
                                 QMSDKApiSuccessBlock successBlock,
                                 QMSDKApiFailureBlock failBlock) override {
    // This method, appointmentMasterSet and appointmentMasterCycle record identical args for the
    // same participant. Only the name shows which of the three was requested.
    add("appointmentMasterTransfer", {{"participant", uuidOf(participant)}},
        std::move(successBlock), std::move(failBlock));
  }

  void appointmentMasterSet(const QMParticipant* participant, QMSDKApiSuccessBlock successBlock,
                            QMSDKApiFailureBlock failBlock) override {
    add("appointmentMasterSet", {{"participant", uuidOf(participant)}}, std::move(successBlock),
        std::move(failBlock));
  }

  void appointmentMasterCycle(const QMParticipant* participant, QMSDKApiSuccessBlock successBlock,
                              QMSDKApiFailureBlock failBlock) override {
    add("appointmentMasterCycle", {{"participant", uuidOf(participant)}}, std::move(successBlock),
        std::move(failBlock));
  }

  void appointmentLockUpdate(bool appointmentLockFlag, QMSDKApiSuccessBlock successBlock,
                             QMSDKApiFailureBlock failBlock) override {
    add("appointmentLockUpdate", {{"appointmentLockFlag", appointmentLockFlag}},
        std::move(successBlock), std::move(failBlock));
  }

  void permissionCheckWithType(QMStringRef operationType, QMSDKApiSuccessBlock successBlock,
                               QMSDKApiFailureBlock failBlock) override {
    // permissionApply records the same single key, so a test of a check followed by an application
    // has to tell the two entries apart by name.
    add("permissionCheckWithType", {{"operationType", text(operationType)}},
        std::move(successBlock), std::move(failBlock));
  }

  void permissionApply(QMStringRef operationType, QMSDKApiSuccessBlock successBlock,
                       QMSDKApiFailureBlock failBlock) override {
    add("permissionApply", {{"operationType", text(operationType)}}, std::move(successBlock),
        std::move(failBlock));
  }

  void getCallInNumberByLetterWithSuccessBlock(QMSDKApiSuccessBlock successBlock,
                                               QMSDKApiFailureBlock failBlock) override {
    // Takes no arguments besides the handlers, so args is an empty object. The caller gets its
    // result only when the test runs one of the stored handlers.
    add("getCallInNumberByLetterWithSuccessBlock", nlohmann::json::object(),
        std::move(successBlock), std::move(failBlock));
  }

  void getClientConfigWithConfig(const QMSDKMeetingConfigInternal* config,
                                 QMSDKApiSuccessBlock successBlock,
                                 QMSDKApiFailureBlock failBlock) override {
    add("getClientConfigWithConfig", nlohmann::json::object(), std::move(successBlock),
        std::move(failBlock));
  }

  void getClientSwitchConfigWithConfig(const QMSDKMeetingConfigInternal* config,
                                       QMSDKApiSuccessBlock successBlock,
                                       QMSDKApiFailureBlock failBlock) override {
    add("getClientSwitchConfigWithConfig", nlohmann::json::object(), std::move(successBlock),
        std::move(failBlock));
  }

  void savePcJumpStatusWithUuid(QMStringRef uuid, QMStringRef random,
                                QMSDKApiSuccessBlock successBlock,
                                QMSDKApiFailureBlock failBlock) override {
    // Both texts are recorded as they came. A test that cannot predict random can read it back
    // from the entry and use it in its answer.
    add("savePcJumpStatusWithUuid", {{"uuid", text(uuid)}, {"random", text(random)}},
        std::move(successBlock), std::move(failBlock));
  }

  void getMeetingContactWithSuccessBlock(QMSDKApiSuccessBlock successBlock,
                                         QMSDKApiFailureBlock failBlock) override {
    add("getMeetingContactWithSuccessBlock", nlohmann::json::object(), std::move(successBlock),
        std::move(failBlock));
  }

  void getIceServerListWithConfig(const QMSDKMeetingConfigInternal* config,
                                  QMSDKApiSuccessBlock successBlock,
                                  QMSDKApiFailureBlock failBlock) override {
    // Like the other two methods that take only a config, this leaves args empty. When several
    // such requests are pending, the name tells which handlers belong to which.
    add("getIceServerListWithConfig", nlohmann::json::object(), std::move(successBlock),
        std::move(failBlock));
  }

  void getMeetingInfoByPassword(QMStringRef password, QMSDKApiSuccessBlock successBlock,
                                QMSDKApiFailureBlock failBlock) override {
    add("getMeetingInfoByPassword", {{"password", text(password)}}, std::move(successBlock),
        std::move(failBlock));
  }

  void notifyItMonitorForMultiProjectorWithType(QMStringRef type, QMStringRef projectId,
                                                QMStringRef meetingId, QMStringRef status,
                                                QMSDKApiSuccessBlock successBlock,
                                                QMSDKApiFailureBlock failBlock) override {
    // The status is text in this method, a boolean in muteMemberWithAppointment and an optional
    // number in notifyMultiScreenWithAppointmentId, so the same key holds different JSON types
    // depending on the method.
    add("notifyItMonitorForMultiProjectorWithType",
        {{"type", text(type)},
         {"projectId", text(projectId)},
         {"meetingId", text(meetingId)},
         {"status", text(status)}},
        std::move(successBlock), std::move(failBlock));
  }

  void openAudioForMultiProjector(QMStringRef appointmentId, QMSDKApiSuccessBlock successBlock,
                                  QMSDKApiFailureBlock failBlock) override {
    add("openAudioForMultiProjector", {{"appointmentId", text(appointmentId)}},
        std::move(successBlock), std::move(failBlock));
  }

  void shareMultiScreenMemberForMemberUuid(QMStringRef memberUuid, std::optional<int64_t> type,
                                           bool enableShare, bool enableCall,
                                           QMSDKApiSuccessBlock successBlock,
                                           QMSDKApiFailureBlock failBlock) override {
    // The type goes through number, so 0 stays 0 and only an unset value becomes null. A test can
    // thus tell a type of 0 from no type at all.
    add("shareMultiScreenMemberForMemberUuid",
        {{"memberUuid", text(memberUuid)},
         {"type", number(type)},
         {"enableShare", enableShare},
         {"enableCall", enableCall}},
        std::move(successBlock), std::move(failBlock));
  }

  void getStartMultiScreenRoomStatusWithAppointmentId(QMStringRef appointmentId,
                                                      QMSDKApiSuccessBlock successBlock,
                                                      QMSDKApiFailureBlock failBlock) override {
    add("getStartMultiScreenRoomStatusWithAppointmentId", {{"appointmentId", text(appointmentId)}},
        std::move(successBlock), std::move(failBlock));
  }

  void multiScreenRobRoomWithAppointmentId(QMStringRef appointmentId, QMStringRef memberUuid,
                                           bool enableCall, QMSDKApiSuccessBlock successBlock,
                                           QMSDKApiFailureBlock failBlock) override {
    // Compared with robRoomWithAppointment, the appointment is text under "appointmentId" instead
    // of a number under "appointment", and enableCall is added.
    add("multiScreenRobRoomWithAppointmentId",
        {{"appointmentId", text(appointmentId)},
         {"memberUuid", text(memberUuid)},
         {"enableCall", enableCall}},
        std::move(successBlock), std::move(failBlock));
  }

  void shareMultiScreenAllWithAppointmentId(QMStringRef appointmentId, std::optional<int64_t> type,
                                            bool enableShare, bool enableCall, bool excludeMyself,
                                            QMSDKApiSuccessBlock successBlock,
                                            QMSDKApiFailureBlock failBlock) override {
    // There is no member key, since the request is not for one member; excludeMyself is recorded
    // as passed and nothing is filtered here.
    add("shareMultiScreenAllWithAppointmentId",
        {{"appointmentId", text(appointmentId)},
         {"type", number(type)},
         {"enableShare", enableShare},
         {"enableCall", enableCall},
         {"excludeMyself", excludeMyself}},
        std::move(successBlock), std::move(failBlock));
  }

  void addMemberMultiScreenAppointmentId(QMStringRef appointmentId, bool startAudio,
                                         const std::optional<nlohmann::json>& members,
                                         QMSDKApiSuccessBlock successBlock,
                                         QMSDKApiFailureBlock failBlock) override {
    // The members arrive as JSON and are kept in full, unlike the list given to
    // addMeetingMemberWithAppointment, so here a test can check who was added.
    add("addMemberMultiScreenAppointmentId",
        {{"appointmentId", text(appointmentId)},
         {"startAudio", startAudio},
         {"members", members.value_or(nlohmann::json())}},
        std::move(successBlock), std::move(failBlock));
  }

  void notifyMultiScreenWithAppointmentId(QMStringRef appointmentId, QMStringRef memberUuid,
                                          std::optional<int64_t> status,
                                          QMSDKApiSuccessBlock successBlock,
                                          QMSDKApiFailureBlock failBlock) override {
    // With an appointment "770011", a member "m1" and no status, args is
    // {"appointmentId":"770011","memberUuid":"m1","status":null}.
    add("notifyMultiScreenWithAppointmentId",
        {{"appointmentId", text(appointmentId)},
         {"memberUuid", text(memberUuid)},
         {"status", number(status)}},
        std::move(successBlock), std::move(failBlock));
  }

  void findUserAndRoomWithKey(QMStringRef key, QMSDKApiSuccessBlock successBlock,
                              QMSDKApiFailureBlock failBlock) override {
    add("findUserAndRoomWithKey", {{"key", text(key)}}, std::move(successBlock),
        std::move(failBlock));
  }

  void requestPlainTextMessageWithAppointment(const QMSDKMeetingConfigInternal* config,
                                              const QMParticipant* originMember,
                                              QMStringRef textContent,
                                              QMSDKApiSuccessBlock successBlock,
                                              QMSDKApiFailureBlock failBlock) override {
    // The config does not show up in args. A null originMember is recorded as null, so a test can
    // also check that a message was sent without one.
    add("requestPlainTextMessageWithAppointment",
        {{"originMember", uuidOf(originMember)}, {"textContent", text(textContent)}},
        std::move(successBlock), std::move(failBlock));
  }

  void requestInteractMessageWithAppointment(const QMSDKMeetingConfigInternal* config,
                                             const QMParticipant* originMember,
                                             std::optional<int64_t> identifier,
                                             QMStringRef textContent,
                                             QMSDKApiSuccessBlock successBlock,
                                             QMSDKApiFailureBlock failBlock) override {
    // The identifier is a JSON number or null, and the text is kept unchanged, line breaks and
    // surrounding spaces included.
    add("requestInteractMessageWithAppointment",
        {{"originMember", uuidOf(originMember)},
         {"identifier", number(identifier)},
         {"textContent", text(textContent)}},
        std::move(successBlock), std::move(failBlock));
  }

  void requestAskMessageWithAppointment(const QMSDKMeetingConfigInternal* config,
                                        const QMParticipant* originMember,
                                        std::optional<int64_t> identifier,
                                        QMSDKApiSuccessBlock successBlock,
                                        QMSDKApiFailureBlock failBlock) override {
    add("requestAskMessageWithAppointment",
        {{"originMember", uuidOf(originMember)}, {"identifier", number(identifier)}},
        std::move(successBlock), std::move(failBlock));
  }

  void requestQuestionMessageWithAppointment(const QMSDKMeetingConfigInternal* config,
                                             const QMParticipant* originMember,
                                             QMSDKApiSuccessBlock successBlock,
                                             QMSDKApiFailureBlock failBlock) override {
    // With the same originMember, requestImageMessageWithAppointment gives equal args; the name
    // separates the two.
    add("requestQuestionMessageWithAppointment", {{"originMember", uuidOf(originMember)}},
        std::move(successBlock), std::move(failBlock));
  }

  void requestImageMessageWithAppointment(const QMSDKMeetingConfigInternal* config,
                                          const QMParticipant* originMember,
                                          QMSDKApiSuccessBlock successBlock,
                                          QMSDKApiFailureBlock failBlock) override {
    add("requestImageMessageWithAppointment", {{"originMember", uuidOf(originMember)}},
        std::move(successBlock), std::move(failBlock));
  }

 private:
  // Three outcomes: null for a null pointer, "" for a participant without a memberUUID, otherwise
  // the UUID. Keeping the first two apart lets a test see whether the caller had no participant or
  // one without an id.
  static nlohmann::json uuidOf(const QMParticipant* p) {
    return p != nullptr ? nlohmann::json(p->memberUUID.value_or("")) : nlohmann::json();
  }
  // The characters are copied into a std::string, so the entry owns its text and does not rely on
  // the caller's buffer after the call returns. Present but empty text gives "".
  static nlohmann::json text(QMStringRef t) {
    return t.present() ? nlohmann::json(std::string(t.text())) : nlohmann::json();
  }
  // Tests whether the optional is set, not its value, so zero and negative numbers are recorded as
  // they are.
  static nlohmann::json number(const std::optional<int64_t>& n) {
    return n ? nlohmann::json(*n) : nlohmann::json();
  }
  // The single way into calls_. It takes args and the handlers by value, so callers can move
  // theirs in, and does not run a handler: the request returns to its caller before it can be
  // answered by this thread.
  void add(const char* name, nlohmann::json args, QMSDKApiSuccessBlock success,
           QMSDKApiFailureBlock failure) {
    // Held only while the entry is appended. The mutex is not recursive, so running a handler
    // under it would deadlock as soon as that handler issued another request.
    std::lock_guard<std::mutex> lock(mutex_);
    // A caller that passes a bare {} for args produces JSON null, not an empty object. Turning it
    // into an object here keeps args an object in every entry, so lookups by key do not throw.
    calls_.push_back({name, args.is_null() ? nlohmann::json::object() : std::move(args),
                      std::move(success), std::move(failure)});
  }

  // Mutable so that the const readers can lock it. It guards calls_ only; what a handler touches
  // when a test runs it is not covered.
  mutable std::mutex mutex_;
  // In the order in which add got the lock, which for requests from several threads need not be
  // the order they were issued in. The handlers stay here until this object is destroyed, and so
  // does whatever they capture, even after they were answered.
  std::vector<Call> calls_;
};

#endif  // QMCONFERENCETEST_QMRECORDINGMEETINGAPI_H
