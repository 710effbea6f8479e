// The state values the views follow (the hub's speaker and notes buttons,
// the layout's tiles/picture-in-picture switch) reach them when the join's
// answers change them, not only when a view's command does.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "foundation/notification.h"
#include "qmconference/qmconferencestate.h"
#include "qmconferencetest/qmjoinfixture.h"
#include "qmsdk/qmnotifications.h"

namespace {

using nlohmann::json;
using qmconferencetest::JoinFixture;
using Reply = cloudsim::MeetingApiReply;

// Follows the service's state notifications as a view does: the last value
// each carried, from the value the view starts with.
class StateFollower {
 public:
  explicit StateFollower(const QMConferenceService& service)
      : role_(service.role()),
        audioVideo_(service.audioVideo()),
        layout_(service.layoutFlags()),
        summary_(service.summary()) {
    const QMConferenceManagerProtocol* sender = &service;
    follow<qmnotify::QMConferenceRoleChange>(sender, role_);
    follow<qmnotify::QMConferenceAudioVideoChange>(sender, audioVideo_);
    follow<qmnotify::QMConferenceLayoutChange>(sender, layout_);
    follow<qmnotify::QMConferenceSummaryChange>(sender, summary_);
  }
  ~StateFollower() { foundation::NotificationCenter::defaultCenter().removeObserver(this); }

  QMConferenceRole role() const { return read(role_); }
  QMConferenceAudioVideo audioVideo() const { return read(audioVideo_); }
  QMConferenceLayoutFlags layout() const { return read(layout_); }
  QMConferenceSummaryState summary() const { return read(summary_); }

 private:
  template <class N, class S>
  void follow(const QMConferenceManagerProtocol* sender, S& last) {
    qmnotify::observe<N>(this,
                         [this, sender, &last](const typename N::Payload& p, const void* from) {
                           if (from != sender) return;
                           std::lock_guard<std::mutex> lock(mutex_);
                           last = p.value;
                         });
  }
  template <class S>
  S read(const S& value) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return value;
  }

  mutable std::mutex mutex_;
  QMConferenceRole role_;
  QMConferenceAudioVideo audioVideo_;
  QMConferenceLayoutFlags layout_;
  QMConferenceSummaryState summary_;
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
// notes, the meeting information says it mixes and names this user the
// host, the detail closes the host's speaker. Each view that follows a
// value ends where the service is. (The switches come beside the road,
// before or after the meeting information; the notes are offered either
// way.)
TEST_F(JoinFlags, TheJoinsAnswersReachTheViewsThatFollowTheValues) {
  answerInternalUser({{"meeting_transcription", true}},
                     {{"videoMixingFlag", true},
                      {"masterEmpId", "1024"},
                      {"showSummaryModule", true},
                      {"summaryLanguage", "zh"}},
                     {{"masterEmpId", "1024"},
                      {"roomList", json::array({{{"memberUUID", "room-1"}, {"memberType", 2}}})}});
  start(true);
  const StateFollower views(*service_);
  ASSERT_TRUE(runUntil([&] {
    return service_->summary().isShowMeetingSummaryModule && service_->role().isMaster &&
           service_->layoutFlags().videoMixingFlag && !service_->audioVideo().isSpeakerOpen;
  }));
  EXPECT_TRUE(service_->stage().isMuteInitStage);

  EXPECT_TRUE(views.role() == service_->role());
  EXPECT_TRUE(views.audioVideo() == service_->audioVideo());
  EXPECT_TRUE(views.layout() == service_->layoutFlags());
  EXPECT_TRUE(views.summary() == service_->summary());
  // Notes that run at entry run in their language.
  if (service_->summary().isOpenSummary) {
    EXPECT_EQ(service_->summary().summaryLanguage, std::optional<std::string>("zh"));
  }
}

}  // namespace
