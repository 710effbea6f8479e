// One call of every meeting-control operation with fixed arguments, for
// tests that walk the implementations' tables, what a call's callbacks
// received, and the records and channel delegate the tests share.
#ifndef MEETINGAPI_MEETING_API_CALLS_H
#define MEETINGAPI_MEETING_API_CALLS_H

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "foundation/queue.h"
#include "qmsdk/qmconferencesignalchannel.h"
#include "qmsdk/qmsdkmeetingapiprotocol.h"

namespace meetingapitest {

// A signal channel's delegate for tests that only send requests.
class QuietChannelDelegate : public QMConferenceSignalChannelDelegate {
 public:
  void didGetConferenceSignalChannelOpenState(bool) override {}
  void didGetError(int64_t) override {}
  void handleQenmeetingSignalingMessage(const QMSignalingMessage&) override {}
  void handleQenmeetingRequestMessage(const QMSDKApiChannelResponse&) override {}
};

// A telemetry record an API committed.
struct Record {
  int64_t level;
  int64_t group;
  nlohmann::json params;
};

// What one call's callbacks heard.
struct Outcome {
  int successes = 0;
  int failures = 0;
  std::optional<nlohmann::json> data;
  std::optional<std::string> code;
  std::optional<std::string> message;
  std::string queue;  // the label of the queue the last callback ran on
  bool done() const { return successes + failures > 0; }
};

// The callbacks of one call. Callbacks on another thread: read with
// snapshot() and waitDone(); on the reading thread, -> reads directly.
class Catch {
 public:
  QMSDKApiSuccessBlock success() const {
    auto s = shared_;
    return [s](const std::optional<nlohmann::json>& data) {
      s->update([&](Outcome& o) {
        o.successes++;
        o.data = data;
      });
    };
  }
  QMSDKApiFailureBlock failure() const {
    auto s = shared_;
    return [s](const std::optional<std::string>& code, const std::optional<std::string>& message) {
      s->update([&](Outcome& o) {
        o.failures++;
        o.code = code;
        o.message = message;
      });
    };
  }
  const Outcome* operator->() const { return &shared_->outcome; }
  Outcome snapshot() const {
    std::lock_guard<std::mutex> lock(shared_->mu);
    return shared_->outcome;
  }
  bool waitDone(int ms) const {
    std::unique_lock<std::mutex> lock(shared_->mu);
    return shared_->cv.wait_for(lock, std::chrono::milliseconds(ms),
                                [&] { return shared_->outcome.done(); });
  }

 private:
  struct Shared {
    std::mutex mu;
    std::condition_variable cv;
    Outcome outcome;
    template <class F>
    void update(F change) {
      std::lock_guard<std::mutex> lock(mu);
      change(outcome);
      const foundation::Queue* q = foundation::Queue::current();
      outcome.queue = q != nullptr ? q->label() : std::string();
      cv.notify_all();
    }
  };
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

inline QMParticipant SampleMember() {
  QMParticipant p;
  p.appointmentId = 4711;
  p.memberUUID = "member-uuid-1";
  p.memberId = 42;
  p.memberType = QMParticipant::kPerson;
  p.empId = "1024";
  p.setDisplayName("Ada");
  p.userId = "u-1";
  return p;
}

// A configuration to fill in: the object is shared, never copied.
inline std::shared_ptr<QMSDKMeetingConfigInternal> SampleConfig() {
  auto c = std::make_shared<QMSDKMeetingConfigInternal>();
  c->setMemberUUID("member-uuid-1");
  c->setMeetingUUID("meeting-uuid-1");
  c->setAppointmentId("4711");
  c->setUserId("u-1");
  c->setUserName("Ada");
  c->setMeetingToken("meeting-token");
  c->setSdkVersion("1.1.0");
  return c;
}

using Invoke = std::function<void(QMSDKMeetingApiProtocol& api, const Catch& c)>;

// Every operation, called with the sample member and configuration.
inline const std::map<QMSDKMeetingApiOperation, Invoke>& Invocations() {
  using Op = QMSDKMeetingApiOperation;
  using A = QMSDKMeetingApiProtocol;
  static const QMParticipant m = SampleMember();
  static const std::shared_ptr<QMSDKMeetingConfigInternal> config = SampleConfig();
  static const QMSDKMeetingConfigInternal& cfg = *config;
  static const std::map<Op, Invoke> kCalls = {
      {Op::kAddMeetingMember,
       [](A& a, const Catch& c) {
         a.addMeetingMemberWithAppointment(4711, {m}, c.success(), c.failure());
       }},
      {Op::kGetAppointmentDetail,
       [](A& a, const Catch& c) { a.getAppointmentDetailById("4711", c.success(), c.failure()); }},
      {Op::kUnmuteRequest,
       [](A& a, const Catch& c) { a.unmuteRequestWithAppointment(&m, c.success(), c.failure()); }},
      {Op::kMuteMember,
       [](A& a, const Catch& c) {
         a.muteMemberWithAppointment(&m, true, c.success(), c.failure());
       }},
      {Op::kVmuteMember,
       [](A& a, const Catch& c) {
         a.vmuteMemberWithAppointment(&m, false, c.success(), c.failure());
       }},
      {Op::kFindMember,
       [](A& a, const Catch& c) { a.findMemberWithKeywords("ada", c.success(), c.failure()); }},
      {Op::kGetMeetingInfo,
       [](A& a, const Catch& c) {
         a.getMeetingInfoWithConfig(&cfg, nlohmann::json{{"stun", "x"}}, "alias", c.success(),
                                    c.failure());
       }},
      {Op::kCallMeetingMember,
       [](A& a, const Catch& c) {
         a.callMeetingMemberWithAppointment(&m, "8001", "extension", c.success(), c.failure());
       }},
      {Op::kFinishAppointment,
       [](A& a, const Catch& c) { a.finishAppointmentWithConfig(&cfg, c.success(), c.failure()); }},
      {Op::kHangUpMeetingMember,
       [](A& a, const Catch& c) {
         a.hangUpMeetingMemberWithAppointment(&m, "cellphone", c.success(), c.failure());
       }},
      {Op::kGetMeetingRoomStatus,
       [](A& a, const Catch& c) {
         a.getMeetingRoomStatusWithAppointment(4711, "r1", c.success(), c.failure());
       }},
      {Op::kRobRoom,
       [](A& a, const Catch& c) {
         a.robRoomWithAppointment(4711, "room-uuid", c.success(), c.failure());
       }},
      {Op::kOpenSummary,
       [](A& a, const Catch& c) {
         a.openSummaryWithAppointment(&m, "en", true, false, c.success(), c.failure());
       }},
      {Op::kChangeMemberSummaryLang,
       [](A& a, const Catch& c) {
         a.changeMemberSummaryLangWithAppointment(&m, "zh", c.success(), c.failure());
       }},
      {Op::kStopSummary,
       [](A& a, const Catch& c) { a.stopSummaryWithAppointment(&m, c.success(), c.failure()); }},
      {Op::kNotifyMasterOnline,
       [](A& a, const Catch& c) { a.notifyMasterOnlineWithMember(&m, c.success(), c.failure()); }},
      {Op::kChangePrivilegeUnAudioMute,
       [](A& a, const Catch& c) {
         a.changeMeetingMemberPrivilegeUnAudioMute(true, &m, c.success(), c.failure());
       }},
      {Op::kChangePrivilegeUnVideoMute,
       [](A& a, const Catch& c) {
         a.changeMeetingMemberPrivilegeUnVideoMute(false, &m, c.success(), c.failure());
       }},
      {Op::kChangePrivilegeShare,
       [](A& a, const Catch& c) {
         a.changeMeetingMemberPrivilegeShare(true, &m, c.success(), c.failure());
       }},
      {Op::kAppointmentPrivilegeUpdate,
       [](A& a, const Catch& c) {
         a.appointmentPrivilegeUpdate(nlohmann::json{{"share", true}}, c.success(), c.failure());
       }},
      {Op::kMemberPrivilegeUpdate,
       [](A& a, const Catch& c) {
         a.memberPrivilegeUpdate(nlohmann::json{{"unAudioMute", false}}, &m, c.success(),
                                 c.failure());
       }},
      {Op::kAppointmentMasterTransfer,
       [](A& a, const Catch& c) { a.appointmentMasterTransfer(&m, c.success(), c.failure()); }},
      {Op::kAppointmentMasterSet,
       [](A& a, const Catch& c) { a.appointmentMasterSet(&m, c.success(), c.failure()); }},
      {Op::kAppointmentMasterCycle,
       [](A& a, const Catch& c) { a.appointmentMasterCycle(&m, c.success(), c.failure()); }},
      {Op::kAppointmentLockUpdate,
       [](A& a, const Catch& c) { a.appointmentLockUpdate(true, c.success(), c.failure()); }},
      {Op::kPermissionCheck,
       [](A& a, const Catch& c) { a.permissionCheckWithType("share", c.success(), c.failure()); }},
      {Op::kPermissionApply,
       [](A& a, const Catch& c) { a.permissionApply("unAudioMute", c.success(), c.failure()); }},
      {Op::kGetCallInNumberByLetter,
       [](A& a, const Catch& c) {
         a.getCallInNumberByLetterWithSuccessBlock(c.success(), c.failure());
       }},
      {Op::kGetClientConfig,
       [](A& a, const Catch& c) { a.getClientConfigWithConfig(&cfg, c.success(), c.failure()); }},
      {Op::kGetClientSwitchConfig,
       [](A& a, const Catch& c) {
         a.getClientSwitchConfigWithConfig(&cfg, c.success(), c.failure());
       }},
      {Op::kSavePcJumpStatus,
       [](A& a, const Catch& c) {
         a.savePcJumpStatusWithUuid("uuid-1", "r-1", c.success(), c.failure());
       }},
      {Op::kGetMeetingContact,
       [](A& a, const Catch& c) { a.getMeetingContactWithSuccessBlock(c.success(), c.failure()); }},
      {Op::kGetIceServerList,
       [](A& a, const Catch& c) { a.getIceServerListWithConfig(&cfg, c.success(), c.failure()); }},
      {Op::kGetMeetingInfoByPassword,
       [](A& a, const Catch& c) {
         a.getMeetingInfoByPassword("123456", c.success(), c.failure());
       }},
      {Op::kNotifyItMonitorForMultiProjector,
       [](A& a, const Catch& c) {
         a.notifyItMonitorForMultiProjectorWithType("1", "project-1", "4711", "1", c.success(),
                                                    c.failure());
       }},
      {Op::kOpenAudioForMultiProjector,
       [](A& a, const Catch& c) {
         a.openAudioForMultiProjector("4711", c.success(), c.failure());
       }},
      {Op::kShareMultiScreenMember,
       [](A& a, const Catch& c) {
         a.shareMultiScreenMemberForMemberUuid("member-uuid-2", 1, true, false, c.success(),
                                               c.failure());
       }},
      {Op::kGetStartMultiScreenRoomStatus,
       [](A& a, const Catch& c) {
         a.getStartMultiScreenRoomStatusWithAppointmentId("4711", c.success(), c.failure());
       }},
      {Op::kMultiScreenRobRoom,
       [](A& a, const Catch& c) {
         a.multiScreenRobRoomWithAppointmentId("4711", "member-uuid-2", true, c.success(),
                                               c.failure());
       }},
      {Op::kShareMultiScreenAll,
       [](A& a, const Catch& c) {
         a.shareMultiScreenAllWithAppointmentId("4711", 2, true, true, false, c.success(),
                                                c.failure());
       }},
      {Op::kAddMemberMultiScreen,
       [](A& a, const Catch& c) {
         a.addMemberMultiScreenAppointmentId("4711", true,
                                             nlohmann::json::array({{{"memberUUID", "m2"}}}),
                                             c.success(), c.failure());
       }},
      {Op::kNotifyMultiScreen,
       [](A& a, const Catch& c) {
         a.notifyMultiScreenWithAppointmentId("4711", "member-uuid-2", 30, c.success(),
                                              c.failure());
       }},
      {Op::kFindUserAndRoom,
       [](A& a, const Catch& c) { a.findUserAndRoomWithKey("room", c.success(), c.failure()); }},
      {Op::kRequestPlainTextMessage,
       [](A& a, const Catch& c) {
         a.requestPlainTextMessageWithAppointment(&cfg, &m, "hello", c.success(), c.failure());
       }},
      {Op::kRequestInteractMessage,
       [](A& a, const Catch& c) {
         a.requestInteractMessageWithAppointment(&cfg, &m, 3, "hi", c.success(), c.failure());
       }},
      {Op::kRequestAskMessage,
       [](A& a, const Catch& c) {
         a.requestAskMessageWithAppointment(&cfg, &m, 5, c.success(), c.failure());
       }},
      {Op::kRequestQuestionMessage,
       [](A& a, const Catch& c) {
         a.requestQuestionMessageWithAppointment(&cfg, &m, c.success(), c.failure());
       }},
      {Op::kRequestImageMessage,
       [](A& a, const Catch& c) {
         a.requestImageMessageWithAppointment(&cfg, &m, c.success(), c.failure());
       }},
  };
  return kCalls;
}

}  // namespace meetingapitest

#endif  // MEETINGAPI_MEETING_API_CALLS_H
