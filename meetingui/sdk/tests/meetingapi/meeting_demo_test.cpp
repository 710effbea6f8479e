// cloudsim's demo meeting as `make run` hands it to the program: the lines
// it prints, and nothing else, configure the meeting library to reach every
// fake of the meeting and be accepted by it.
#include "cloudsim/meeting_demo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cloudsim/test_ca.h"
#include "foundationtest/run_loop.h"
#include "http_stack/lohttp.h"
#include "meetingapi/demo_settings.h"
#include "meetingapi/meeting_api_calls.h"
#include "nimbotest/recorder.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmconferencesignalchannel.h"
#include "qmsdk/qmlgxlogger.h"
#include "qmsdk/qmsdkmeetinghttpapi.h"
#include "qmsdk/qmsdkmeetingwssapi.h"
#include "qmsdk/qmsdknetworksettings.h"

namespace meeting_demo_test {

using meetingapitest::Catch;
using namespace std::chrono_literals;

constexpr int kWaitMs = 30000;

class DemoMeeting : public ::testing::Test {
 protected:
  DemoMeeting() {
    for (const auto& line : demo_.Lines()) lines_[line.first] = line.second;
    // What the run script exports, and the telemetry's settings from it.
    meetingapitest::useDemoMeetingSettings(lines_, ca_.ca_file());
    QMLGXLogger::setLogServiceSettings(
        {lines_.at("log_service_endpoint"), lines_.at("log_service_key_id"),
         lines_.at("log_service_key_secret"), lines_.at("log_service_project")});
    config_->setMeetingToken(lines_.at("meeting_token"));
    config_->setMeetingUUID(lines_.at("meeting_uuid"));
    config_->setMemberUUID(lines_.at("member_uuid"));
    config_->setLgxInfo(nlohmann::json{{"project", lines_.at("log_service_project")},
                                       {"logServiceEndpoint", lines_.at("log_service_endpoint")},
                                       {"logstore", lines_.at("log_service_logstore")}});
    QMLGXLogger::sharedInstance().setMeetingConfig(config_);
  }

  ~DemoMeeting() override {
    if (channel_) channel_->stopSignaling();
    channel_.reset();
    QMLGXLogger::sharedInstance().setMeetingConfig(nullptr);
    QMLGXLogger::setLogServiceSettings({});
    QMClientConfigManager::sharedInstance().setIsStaff(false);
    meetingapitest::clearDemoMeetingSettings();
    loop_.runUntilIdle();
  }

  bool await(const Catch& c) {
    return loop_.runUntil([&] { return c.snapshot().done(); }, kWaitMs);
  }

  foundationtest::TestRunLoop loop_;
  cloudsim::TestCa ca_;
  cloudsim::MeetingDemo demo_{ca_};
  std::map<std::string, std::string> lines_;
  std::shared_ptr<QMSDKMeetingConfigInternal> config_ = meetingapitest::SampleConfig();
  std::shared_ptr<meetingapitest::QuietChannelDelegate> delegate_ =
      std::make_shared<meetingapitest::QuietChannelDelegate>();
  std::shared_ptr<QMConferenceSignalChannel> channel_;
};

TEST_F(DemoMeeting, AnInternalUserIsSignedForTheMeetingApiAndMonitoringAndPostsItsRecords) {
  config_->setIsQenInternal(true);
  QMSDKMeetingHTTPApi api;
  Catch find;
  api.findMemberWithKeywords("ada", find.success(), find.failure());
  ASSERT_TRUE(await(find));
  EXPECT_EQ(find.snapshot().successes, 1);
  ASSERT_EQ(demo_.api().Calls().size(), 1u);
  EXPECT_TRUE(demo_.api().Calls()[0].accepted()) << demo_.api().Calls()[0].problem;

  Catch usage;
  api.notifyItMonitorForMultiProjectorWithType("1", "project-1", "4711", "1", usage.success(),
                                               usage.failure());
  ASSERT_TRUE(await(usage));
  EXPECT_EQ(usage.snapshot().successes, 1);
  ASSERT_EQ(demo_.monitor().Calls().size(), 1u);
  EXPECT_TRUE(demo_.monitor().Calls()[0].accepted()) << demo_.monitor().Calls()[0].problem;

  QMLGXLogger::sharedInstance().commitMonitorLevel(3, 1, {{"value", "demoAction"}});
  ASSERT_TRUE(demo_.logService().WaitForPosts(1, 20s));
  EXPECT_TRUE(demo_.logService().Posts()[0].accepted) << demo_.logService().Posts()[0].why;
}

TEST_F(DemoMeeting, AGuestRegistersOnTheDomainWithTheTokenControlsTheMeetingAndTracksItsRecords) {
  config_->setIsQenInternal(false);
  config_->setUserId("-1");
  channel_ = std::make_shared<QMConferenceSignalChannel>(
      "wss://" + lines_.at("meeting_domain") + "/qencloudmeeting/websocket/channelwithauth",
      config_, 30, delegate_);
  auto registered = std::make_shared<nimbotest::Recorder<int>>();
  channel_->setRegisterBlock([registered] { registered->Add(1); });
  channel_->startSignaling();
  ASSERT_TRUE(loop_.runUntil([&] { return registered->Count() == 1; }, kWaitMs));

  QMSDKMeetingWSSApi api;
  api.setConferenceChannel(channel_);
  Catch info;
  api.getMeetingInfoWithConfig(config_.get(), std::nullopt, "", info.success(), info.failure());
  ASSERT_TRUE(await(info));
  EXPECT_EQ(info.snapshot().successes, 1);
  ASSERT_EQ(demo_.signalling().Messages("meetinginfo").size(), 1u);

  QMLGXLogger::sharedInstance().commitMonitorLevel(3, 2, {{"value", "demoEvent"}});
  ASSERT_TRUE(demo_.logService().WaitForTracks(1, 20s));
  EXPECT_EQ(demo_.logService().Tracks()[0].logstore, lines_.at("log_service_logstore"));
}

}  // namespace meeting_demo_test
