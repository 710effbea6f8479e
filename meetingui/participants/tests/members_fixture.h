// A meeting for the member pane's tests: a conference service of an
// external (or internal) user with the recording meeting API and services,
// members made as the server describes them, on the kit's run loop.
#ifndef QMPARTICIPANTS_TESTS_MEMBERS_FIXTURE_H
#define QMPARTICIPANTS_TESTS_MEMBERS_FIXTURE_H

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "foundationtest/run_loop.h"
#include "qmconference/qmconferenceservice.h"
#include "qmconference/qmdevicemanager.h"
#include "qmconference/qmfeedclient.h"
#include "qmconference/qmsdkmeetingprivilege.h"
#include "qmconferencetest/qmrecordingmeetingapi.h"
#include "qmconferencetest/qmrecordingservices.h"
#include "qmconferencetest/qmtestsettings.h"
#include "qmparticipants/qmmemberroles.h"
#include "qmrtcfake/fake_engine.h"
#include "qmsdk/qmsdkmeetingconfiginternal.h"
#include "uikittest/kit_test.h"

namespace memberstest {

using Feed = std::shared_ptr<QMFeedClient>;

struct MemberSpec {
  std::string uuid;
  std::string name;
  int64_t type = 1;
  bool online = true;
  int64_t mute = 0;
};

// Loop: the run loop binding the main queue (the kit's for tests that
// paint, the plain one for the benchmark).
template <class Loop>
class MeetingOn {
 public:
  explicit MeetingOn(bool internal = false, bool hostOpen = true) {
    qmconferencetest::useTestSettings();
    config = std::make_shared<QMSDKMeetingConfigInternal>();
    config->setMeetingUUID(std::string("meeting-1"));
    config->setIsQenInternal(internal);
    service = std::make_shared<QMConferenceService>(config, std::make_shared<QMSDKMeetingEventDelegate>());
    // The constructor fixes the flag from the meeting information later.
    config->setIsMeetingHostOpen(hostOpen);
    service->setServices(services);
    service->setMeetingApi(api);
    service->setMeetingPrivilege(std::make_shared<QMSDKMeetingPrivilege>());
    QMSetFeedAudioReader([this](const QMFeedClient& c) {
      return c.isPublisher ? selfAudioOn : c.audioEnabled();
    });
    // The computer has a microphone: the own one is there to switch.
    media->setDevices(qmrtc::kQMRTCMediaDeviceAudioInput, {{"mic-1", "Test microphone"}});
    QMDeviceManager::sharedInstance().updateAllDeviceName();
  }
  ~MeetingOn() {
    media->setDevices(qmrtc::kQMRTCMediaDeviceAudioInput, {});
    QMDeviceManager::sharedInstance().updateAllDeviceName();
    QMSetFeedAudioReader({});
    service->leave();
    loop.runUntilIdle();
  }

  Feed make(const MemberSpec& m) const {
    auto f = std::make_shared<QMFeedClient>();
    f->uuid = m.uuid;
    auto p = std::make_shared<QMParticipant>();
    p->memberUUID = m.uuid;
    p->memberType = m.type;
    p->storedDisplayName = m.name;
    p->appointmentId = 7;
    QMCallState state;
    state.online = m.online ? 1 : 0;
    state.mute = m.mute;
    p->callState = state;
    p->memberPrivilege = QMSDKMemberPrivilege();
    f->participant = p;
    f->conferenceManager = service;
    return f;
  }
  // Registers it with the service, which posts the member update.
  Feed add(const MemberSpec& m) {
    Feed f = make(m);
    service->addClient(f);
    return f;
  }
  Feed self(const std::string& name) {
    Feed f = make({"u-self", name});
    f->isPublisher = true;
    service->setPublisher(f);
    return f;
  }
  void setHosts(const std::vector<std::string>& uuids) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& u : uuids) list.push_back({{"memberUUID", u}});
    service->setMasterMemberList(list);
  }
  std::vector<std::string> apiCalls() const {
    std::vector<std::string> names;
    for (const auto& c : api->calls()) names.push_back(c.name);
    return names;
  }

  // First made and last gone: the meeting's streams are made on it.
  qmrtcfake::ScopedFakeEngine media;
  Loop loop;
  std::shared_ptr<QMSDKMeetingConfigInternal> config;
  std::shared_ptr<QMRecordingServices> services = std::make_shared<QMRecordingServices>();
  std::shared_ptr<QMRecordingMeetingApi> api = std::make_shared<QMRecordingMeetingApi>();
  std::shared_ptr<QMConferenceService> service;
  bool selfAudioOn = false;
};
using Meeting = MeetingOn<uikittest::KitRunLoop>;

}  // namespace memberstest

#endif  // QMPARTICIPANTS_TESTS_MEMBERS_FIXTURE_H
