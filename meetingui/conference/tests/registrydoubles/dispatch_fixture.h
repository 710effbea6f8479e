// The signalling dispatch's fixture: the service on a test run loop with the
// local user "SELF", the people "A" and "B" and the offline room "R", the
// recording services, meeting API, layout and delegate, and every
// notification the dispatch and the handlers post, in order. Its envelopes
// go in as the signal channel hands them over.
//
// Thread safety: the test's thread is the main thread; every post is on it.
#ifndef REGISTRYDOUBLES_DISPATCH_FIXTURE_H
#define REGISTRYDOUBLES_DISPATCH_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/notification.h"
#include "foundationtest/log_capture.h"
#include "foundationtest/run_loop.h"
#include "nimbotest/eventually.h"
#include "qmconference/qmconferenceservice.h"
#include "qmconference/qmfeedclient.h"
#include "qmconference/qmfeedsuserinfo.h"
#include "qmconferencetest/qmrecordingmeetingapi.h"
#include "qmconferencetest/qmrecordingservices.h"
#include "qmconferencetest/qmtestsettings.h"
#include "qmsdk/qmbundletext.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmnotificationnames.h"
#include "qmsdk/qmsdklogging.h"
#include "registrydoubles/registry_host.h"

namespace registrydoubles {

// Every notification the dispatch and the handlers post, as
// "name:uuid,uuid" (the feeds under "client" or "clients") with the other
// user information kept by name.
class DispatchNotes {
 public:
  struct Note {
    std::string name;
    std::string feeds;
    const void* object = nullptr;
    foundation::UserInfo info;
  };

  DispatchNotes() {
    for (const char* name :
         {qmnotify::kUpdateMeetingLockFlag, qmnotify::kMeetingMasterUpdate,
          qmnotify::kMeetingPermissionRequest, qmnotify::kMeetingNoteSummaryStart,
          qmnotify::kMeetingNoteSummaryStop, qmnotify::kMultiScreenRejectNotification,
          qmnotify::kMultiScreenStartEndNotification, qmnotify::kOpenAudioMeetingForMultiProjector,
          qmnotify::kRecvChatPlainTextMessage, qmnotify::kUnmuteRequest,
          qmnotify::kGetConferenceMember, qmnotify::kRingChangeNotification,
          qmnotify::kOnlineOfflineChangeNotification, qmnotify::kAudioVideoChangeNotification,
          qmnotify::kSpeakingChangeNotification, qmnotify::kSelfCellPhoneLeave,
          qmnotify::kSelfCellPhoneEnter, qmnotify::kToastMessageIncoming}) {
      foundation::NotificationCenter::defaultCenter().addObserver(
          this, name, [this](const foundation::Notification& n) {
            Note note{n.name, "", n.object, n.userInfo ? *n.userInfo : foundation::UserInfo()};
            for (const char* key : {QMFeedsUserInfo::kClientKey, QMFeedsUserInfo::kClientsKey}) {
              if (auto feeds = QMFeedsUserInfo::feeds(n, key)) {
                for (const Feed& f : *feeds) {
                  note.feeds += (note.feeds.empty() ? "" : ",") + (f ? f->uuid : "-");
                }
              }
            }
            notes_.push_back(std::move(note));
          });
    }
  }
  ~DispatchNotes() { foundation::NotificationCenter::defaultCenter().removeObserver(this); }

  // "name" or "name:feeds" in order.
  std::vector<std::string> seen() const {
    std::vector<std::string> out;
    for (const Note& n : notes_) out.push_back(n.feeds.empty() ? n.name : n.name + ":" + n.feeds);
    return out;
  }
  size_t count(const std::string& name) const {
    size_t k = 0;
    for (const Note& n : notes_) k += n.name == name ? 1 : 0;
    return k;
  }
  const Note* last(const std::string& name) const {
    for (auto it = notes_.rbegin(); it != notes_.rend(); ++it) {
      if (it->name == name) return &*it;
    }
    return nullptr;
  }
  static std::optional<std::string> text(const Note* n, const std::string& key) {
    if (n == nullptr) return std::nullopt;
    auto it = n->info.find(key);
    return it == n->info.end() ? std::nullopt : it->second.textValue();
  }
  static std::optional<int8_t> flag(const Note* n, const std::string& key) {
    if (n == nullptr) return std::nullopt;
    auto it = n->info.find(key);
    return it == n->info.end() ? std::nullopt : it->second.int8Value();
  }
  void clear() { notes_.clear(); }

 private:
  std::vector<Note> notes_;  // the main thread's: every post here is on it
};

struct DispatchOptions {
  bool internal = false;
  bool vorlen = true;
  int64_t mode = 0;
  bool hostOpen = false;
};

class DispatchFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    qmconferencetest::useTestSettings();
    // The bundle's own lookup, which it installs once per process.
    previousTexts_ = QMSetBundleTextLookup({});
    QMSetBundleTextLookup(previousTexts_);
  }
  void TearDown() override {
    service.reset();
    QMSetBundleTextLookup(previousTexts_);
    QMClientConfigManager::sharedInstance().setIsStaff(false);
  }

  QMBundleTextLookup previousTexts_;

  // The local user "SELF" online, "A" and "B" online people, "R" an offline room.
  void make(DispatchOptions o = {}) {
    if (o.mode == 1) {
      service = std::make_shared<QMConferenceService>(std::string("room-1"), 1, false,
                                                      std::string("project-1"));
      service->setDelegate(delegate);
    } else {
      auto config = std::make_shared<QMSDKMeetingConfigInternal>();
      config->setMeetingUUID(std::string("meeting-1"));
      config->setIsQenInternal(o.internal);
      config->setIsMeetingHostOpen(o.hostOpen);
      service = std::make_shared<QMConferenceService>(config, delegate);
    }
    service->setMeetingApi(api);
    service->setServices(services);
    service->setDataSource(layout);
    service->setIsVorlenMeeting(o.vorlen);
    self = std::make_shared<QMFeedClient>();
    self->uuid = "SELF";
    self->isPublisher = true;
    self->conferenceManager = service;
    self->participant = std::make_shared<QMParticipant>(member("SELF", 1, 1));
    service->addClient(self);
    service->setPublisher(self);
    service->addParticipants(
        nlohmann::json::array({member("A", 1, 1), member("B", 1, 1), member("R", 2, 0)}));
    loop.runUntilIdle();
    // What the setup itself reported is not the test's.
    delegate = std::make_shared<registrydoubles::RecordingDelegate>();
    service->setDelegate(delegate);
    services->clear();
    layout->clear();
    notes.clear();
  }

  Feed feed(const std::string& uuid) { return service->clientWithUUID(uuid); }

  // A status message as the channel hands it over.
  void status(int64_t eventId, const std::string& memberUuid, nlohmann::json body = nlohmann::json::object()) {
    body["eventId"] = eventId;
    body["memberUUID"] = memberUuid;
    envelope(nlohmann::json{{"topic", "meeting_status"}, {"data", {{"type", "status"}, {"body", body}}}});
  }
  void envelope(const nlohmann::json& e) {
    service->handleQenmeetingSignalingMessage(
        QMSignalingMessage(kQMSignalingMessageSourceChannel, e));
    loop.runUntilIdle();
  }
  void request(const std::string& type, nlohmann::json data) {
    nlohmann::json e = {{"messageId", "m-1"},
              {"topic", "meeting_control"},
              {"messageType", type},
              {"response", false},
              {"data", std::move(data)}};
    service->handleQenmeetingRequestMessage(QMSDKApiChannelResponse(e));
    loop.runUntilIdle();
  }

  // Writes a marker and waits until the SDK log has written every line so far.
  bool settleLog() {
    static int next = 0;
    const std::string marker = "dispatch-settle-" + std::to_string(next++);
    QMSDKLogging(kQMSDKLogLevelInfo, "DispatchTest", marker.c_str());
    return nimbotest::Eventually([&] { return log.count(marker) == 1; }, 20000);
  }

  foundationtest::LogCapture log;
  foundationtest::TestRunLoop loop;
  DispatchNotes notes;
  std::shared_ptr<QMRecordingServices> services = std::make_shared<QMRecordingServices>();
  std::shared_ptr<QMRecordingMeetingApi> api = std::make_shared<QMRecordingMeetingApi>();
  std::shared_ptr<registrydoubles::ScriptedDataSource> layout =
      std::make_shared<registrydoubles::ScriptedDataSource>();
  std::shared_ptr<registrydoubles::RecordingDelegate> delegate =
      std::make_shared<registrydoubles::RecordingDelegate>();
  std::shared_ptr<QMConferenceService> service;
  Feed self;
};

}  // namespace registrydoubles

#endif  // REGISTRYDOUBLES_DISPATCH_FIXTURE_H
