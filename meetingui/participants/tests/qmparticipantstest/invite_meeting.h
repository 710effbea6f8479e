// A meeting for the invitation and call-room tests: a conference service of
// an internal user on the test's ManualClock, with the meeting API and the
// services replaced by recording stand-ins, and member records made short.
#ifndef QMPARTICIPANTSTEST_INVITE_MEETING_H
#define QMPARTICIPANTSTEST_INVITE_MEETING_H

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "qmconference/qmconferenceservice.h"
#include "qmconference/qmfeedclient.h"
#include "qmconferencetest/qmrecordingmeetingapi.h"
#include "qmconferencetest/qmrecordingservices.h"
#include "qmconferencetest/qmtestsettings.h"
#include "qmsdk/qmsdkmeetingconfiginternal.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmview.h"
#include "uikittest/kit_test.h"

namespace qmparticipantstest {

// Records the invited list too.
class InviteApi : public QMRecordingMeetingApi {
 public:
  // The list is copied before the call goes on to the recorder, so a success or failure block run
  // during that call already finds its members in invited.
  void addMeetingMemberWithAppointment(std::optional<int64_t> appointment,
                                       const std::vector<QMParticipant>& memberList,
                                       QMSDKApiSuccessBlock successBlock,
                                       QMSDKApiFailureBlock failureBlock) override {
    invited.push_back(memberList);
    QMRecordingMeetingApi::addMeetingMemberWithAppointment(appointment, memberList,
                                                           std::move(successBlock),
                                                           std::move(failureBlock));
  }
  // The calls of that name, in order.
  std::vector<Call> named(const std::string& name) const {
    // The calls come back as copies, so a result taken earlier does not grow with later requests;
    // ask again after each one. With no call of that name the result is empty, so check or know
    // that the request was made before indexing it.
    std::vector<Call> out;
    for (const Call& c : calls())
      if (c.name == name) out.push_back(c);
    return out;
  }
  // One entry for each call, not for each member: a call with three members adds one list of
  // three.
  std::vector<std::vector<QMParticipant>> invited;
};

// The id serves as both roomId and empId. For "301" the record gets memberUUID "room-301", the
// name "Room 301" and the extension "70301".
inline nlohmann::json room(const std::string& id, int online = 0, int ringing = 0,
                           const std::string& city = "Shanghai", const std::string& bu = "B2") {
  return {{"memberUUID", "room-" + id}, {"memberType", 2}, {"roomId", id}, {"empId", id},
          {"displayName", "Room " + id}, {"extensionPhone", "70" + id}, {"city", city},
          {"bu", bu}, {"callState", {{"online", online}, {"ringing", ringing}}}};
}
// Here online defaults to 1, while room defaults to 0, so pass 0 for a person who is not online.
// An empty name is replaced: person("1") is called "Person 1" and has memberUUID "p-1".
inline nlohmann::json person(const std::string& empId, int online = 1,
                             const std::string& name = "") {
  return {{"memberUUID", "p-" + empId}, {"memberType", 1}, {"empId", empId},
          {"displayName", name.empty() ? "Person " + empId : name},
          {"callState", {{"online", online}}}};
}

inline QMColor hexColour(const char* text, double alpha = 1.0) {
  return QMColorUtils::colorWithHex(text, alpha);
}

// The loop is declared first, so it is built before the service and destroyed after it.
struct InviteMeeting {
  uikittest::KitRunLoop loop;
  std::shared_ptr<InviteApi> api = std::make_shared<InviteApi>();
  std::shared_ptr<QMRecordingServices> services = std::make_shared<QMRecordingServices>();
  std::shared_ptr<QMConferenceService> service;

  // internal NO: the service keeps its own (websocket) meeting API.
  explicit InviteMeeting(bool internal = true) {
    // The test settings are put in place before the config and the service are built, so neither
    // is constructed under other settings.
    qmconferencetest::useTestSettings();
    auto config = std::make_shared<QMSDKMeetingConfigInternal>();
    config->setMeetingUUID(std::string("meeting-1"));
    config->setIsQenInternal(internal);
    service = std::make_shared<QMConferenceService>(config,
                                                    std::make_shared<QMSDKMeetingEventDelegate>());
    // With internal false the recorder in api is never given to the service, so api->named() shows
    // nothing of what that service requests. The recording services below are set in both cases.
    if (internal) service->setMeetingApi(api);
    service->setServices(services);
    service->setAppointmentId(std::string("4711"));
  }
  ~InviteMeeting() { loop.runUntilIdle(); }
  void members(const nlohmann::json& list) {
    // The loop runs until idle before this returns, so work the service queues for the new members
    // is done when the test goes on.
    service->addParticipants(list);
    loop.runUntilIdle();
  }
  std::shared_ptr<QMFeedClient> feed(const std::string& uuid) {
    return service->clientWithUUID(uuid);
  }
  // Marks a member's call state, as a member list would.
  void setCallState(const std::string& uuid, int online, int ringing) {
    // The feed is used unchecked, so the member must have been added before. Pass the whole
    // memberUUID, such as "room-301", not the bare id.
    auto f = feed(uuid);
    // A fresh state replaces the old one as a whole, so fields other than online and ringing go
    // back to their defaults.
    QMCallState state;
    state.online = online;
    state.ringing = ringing;
    f->participant->callState = state;
  }
};

}  // namespace qmparticipantstest

#endif  // QMPARTICIPANTSTEST_INVITE_MEETING_H
