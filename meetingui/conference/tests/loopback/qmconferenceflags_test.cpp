// The flags the views follow by key (the hub's speaker and notes buttons,
// the layout's tiles/picture-in-picture switch) reach them when the join's
// answers change them, not only when a view sets them.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "qmconferencetest/qmjoinfixture.h"
#include "qmsdk/qmnotifications.h"

namespace {

using nlohmann::json;
using qmconferencetest::JoinFixture;
using Reply = cloudsim::MeetingApiReply;

// Follows the service's keyed notices as a view does: each key's last new
// value, from the look the view starts with.
class KeyedFollower {
 public:
  explicit KeyedFollower(const QMConferenceManagerProtocol* service) {
    qmnotify::observe<qmnotify::QMConferencePropertyChange>(
        this, [this, service](const qmnotify::ChangePayload& p, const void* from) {
          if (from != service) return;
          std::lock_guard<std::mutex> lock(mutex_);
          followed_[p.key.value_or("")] = p.newValue.value_or(false);
        });
  }
  ~KeyedFollower() { qmnotify::stopObserving<qmnotify::QMConferencePropertyChange>(this); }

  bool followed(const std::string& key, bool initial) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = followed_.find(key);
    return it == followed_.end() ? initial : it->second;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, bool> followed_;
};

class JoinFlags : public JoinFixture {
 protected:
  // A meeting API whose switches, meeting information and detail add
  // extras to the working meeting's (the fixture's own queues its replies
  // first, so this one replaces it before the join).
  void answerInternalUser(const json& switches, const json& infoExtras, const json& detailExtras) {
    cloudsim::MeetingApiOptions options;
    options.keys = api_->keys();
    api_ = std::make_unique<cloudsim::MeetingApiFake>(ca_, options);
    QMSDKMeetingApiSettings s = QMSDKMeetingApiSettings::current();
    s.baseAddress = api_->BaseUrl();
    QMSDKMeetingApiSettings::set(s);
    json info = meetingInfo();
    info.update(infoExtras);
    json detail = {{"appointmentId", 770011}, {"meetingType", 1}, {"password", "770011"}};
    detail.update(detailExtras);
    api_->Script("/conference/api/v2/getSwitchConfig", Reply::Data(switches.dump()));
    api_->Script("/conference/api/getClientConfig", Reply::Data("{}"));
    api_->Script("/conference/api/v2/getCallInNumberByLetter", Reply::Data("[]"));
    api_->Script("/conference/gbc/getIceServerList", Reply::Data(iceList().dump()));
    api_->Script("/conference/api/meetingInfo", Reply::Data(info.dump()));
    api_->Script("/conference/api/v2/detailAppointment", Reply::Data(detail.dump()));
  }
};

// An internal user hosting a meeting with rooms joins a video-mixing meeting
// that offers notes: the switches and the meeting information offer the
// notes, the meeting information says it mixes, the detail closes the
// host's speaker. Each view that follows a key ends where the service is.
// (The switches come beside the road, before or after the meeting
// information; the notes are offered either way.)
TEST_F(JoinFlags, TheJoinsAnswersReachTheViewsThatFollowTheirKeys) {
  answerInternalUser({{"meeting_transcription", true}},
                     {{"videoMixingFlag", true},
                      {"showSummaryModule", true},
                      {"summaryLanguage", "zh"}},
                     {{"masterEmpId", "1024"},
                      {"roomList", json::array({{{"memberUUID", "room-1"}, {"memberType", 2}}})}});
  start(true);
  const KeyedFollower views(service_.get());
  ASSERT_TRUE(runUntil([&] {
    return service_->isShowMeetingSummaryModule() && service_->videoMixingFlag() &&
           !service_->isSpeakerOpen();
  }));
  EXPECT_TRUE(service_->isMuteInitStage());

  struct Key {
    const char* key;
    bool initial;  // before any notice: the service's first value
    bool now;
  };
  const Key kKeys[] = {
      {QMConferenceService::kIsShowMeetingSummaryModuleKey, false,
       service_->isShowMeetingSummaryModule()},
      {QMConferenceService::kIsOpenSummaryKey, false, service_->isOpenSummary()},
      {QMConferenceService::kVideoMixingFlagKey, false, service_->videoMixingFlag()},
      {QMConferenceService::kIsSpeakerOpenKey, true, service_->isSpeakerOpen()}};
  for (const Key& k : kKeys) EXPECT_EQ(views.followed(k.key, k.initial), k.now) << k.key;
  // Notes that run at entry run in their language.
  if (service_->isOpenSummary()) {
    EXPECT_EQ(service_->summaryLanguage(), std::optional<std::string>("zh"));
  }
}

}  // namespace
