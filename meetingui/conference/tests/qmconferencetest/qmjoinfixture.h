// A whole join, headless: the conference service on the test's ManualClock
// against cloudsim's loopback fakes (meeting signalling for external users,
// the meeting API over HTTPS for internal ones, a STUN responder, the media
// signalling) and media/rtc's fake media backend, with doubles of the
// layout (the data source) and of the window controller (the delegate).
//
// A test picks the kind of user, scripts what it wants to differ from the
// working meeting below (replies of the fakes, the capture permission), calls
// start() and drives the main queue with loop / advance. The service is made
// on the test's thread, which is the main thread.
#ifndef QMCONFERENCETEST_QMJOINFIXTURE_H
#define QMCONFERENCETEST_QMJOINFIXTURE_H

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "cloudsim/media_protocol.h"
#include "cloudsim/media_signalling.h"
#include "cloudsim/meeting_api.h"
#include "cloudsim/meeting_signalling.h"
#include "cloudsim/stun_server.h"
#include "cloudsim/test_ca.h"
#include "foundationtest/run_loop.h"
#include "http_stack/lohttp.h"
#include "netreach/reachability.h"
#include "nimbotest/recorder.h"
#include "qmconference/qmconferenceservice.h"
#include "qmconference/qmdevicemanager.h"
#include "qmconferencetest/qmrecordingservices.h"
#include "qmconferencetest/qmtestsettings.h"
#include "qmrtc/qmrtcmediasettingstore.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmsdkmeetingapicontext.h"
#include "qmsdk/qmsdknetworksettings.h"
#include "rtcfake/fake_rtc.h"
#include "rtcmedia/media_provider.h"

namespace qmconferencetest {

// The layout's side, as the service drives it.
class JoinDataSource : public QMConferenceManagerDataSource {
 public:
  void enterRoomSuccess() override { calls.Add("enterRoomSuccess"); }
  void refreshRoom() override { calls.Add("refreshRoom"); }
  void leaveRoomWithReason(int64_t reason) override {
    calls.Add("leaveRoomWithReason");
    leaveReasons.Add(reason);
  }
  void clientRendererViewOnMainScreen(const Feed&) override {}
  void clientRendererViewOnSmallScreen() override {}
  void updateRendererViewContent(const Feed&) override {}
  RenderView rendererViewForClient(const std::string&) override { return nullptr; }
  RenderView previewRendererViewForClient(const std::string&) override { return nullptr; }
  void clientLeave(const Feed&) override {}

  size_t count(const std::string& name) const {
    return calls.CountIf([&](const std::string& c) { return c == name; });
  }

  nimbotest::Recorder<std::string> calls;
  nimbotest::Recorder<int64_t> leaveReasons;
};

// The window controller's side.
class JoinDelegate : public QMSDKMeetingEventDelegate {
 public:
  struct Error {
    int64_t code;
    std::string reason;
  };
  void onMeetingJoined() override { joined.Add(1); }
  void onError(int64_t code, const std::optional<std::string>& reason) override {
    errors.Add({code, reason.value_or("")});
  }
  size_t errorCount(int64_t code) const {
    return errors.CountIf([code](const Error& e) { return e.code == code; });
  }

  nimbotest::Recorder<int> joined;
  nimbotest::Recorder<Error> errors;
};

class JoinFixture : public ::testing::Test {
 protected:
  static constexpr const char* kToken = "meeting-token";
  static constexpr const char* kRoom = "770011";
  static constexpr const char* kMember = "member-self";
  static constexpr int kWaitMs = 30000;

  JoinFixture() {
    useTestSettings();
    loHttpSetCaFile(ca_.ca_file().c_str());
    QMSDKNetworkSettings::setCaFile(ca_.ca_file());

    cloudsim::MeetingSignallingOptions so;
    so.tokens = {kToken};
    signalling_ = std::make_unique<cloudsim::MeetingSignallingServer>(&ca_, so);
    api_ = std::make_unique<cloudsim::MeetingApiFake>(ca_);
    QMSDKMeetingApiSettings s;
    s.baseAddress = api_->BaseUrl();
    s.signingKey = api_->keys().signing_key;
    s.apiKey = api_->keys().api_key;
    s.appSecret = api_->keys().app_secret;
    s.usageSalt = api_->keys().usage_salt;
    QMSDKMeetingApiSettings::set(s);
    stun_ = std::make_unique<cloudsim::StunServer>();
    media_ = std::make_unique<cloudsim::MediaSignallingServer>(&ca_);
    protocol_ = std::make_unique<cloudsim::MediaProtocol>(media_.get());
    protocol_->SetMeeting({kRoom, "", kToken, 403});

    corvid::fake::Reset();
    QMRTCMediaSdk::QMRTCMediaprovider::GetInstance()->Init();
    scriptWorkingMeeting();
  }

  ~JoinFixture() override {
    if (service_) {
      if (auto c = service_->signalingChannel()) c->stopSignaling();
      if (auto m = service_->mediaConnection()) m->disconnect();
    }
    service_.reset();
    // The device manager keeps the joined service until the next join; the
    // next test starts without it.
    QMDeviceManager::sharedInstance().reset();
    loop_.runUntilIdle();
    QMRTCMediaSdk::QMRTCMediaprovider::GetInstance()->ReleaseAll();
    QMRTCMediaSdk::QMRTCMediaprovider::GetInstance()->TakePeerConnection();
    QMClientConfigManager::sharedInstance().setIsStaff(false);
    // The join's media settings are kept for the process's next connection.
    qmrtc::QMRTCMediaSettingStore::sharedInstance().reset();
    QMSDKMeetingApiSettings::set(QMSDKMeetingApiSettings());
    QMSDKNetworkSettings::setCaFile(std::nullopt);
    loHttpSetCaFile(nullptr);
    netreach::Monitor::shared().report(netreach::Status::kUnknown);
    loop_.runUntilIdle();
  }

  // The ICE list that sends the probe to the STUN fake.
  nlohmann::json iceList() const {
    return {{"iceServers",
             nlohmann::json::array({{{"url", "stun:127.0.0.1:" + std::to_string(stun_->Port())},
                                     {"username", "u"},
                                     {"credential", "turn-secret"}}})}};
  }

  // A meeting information the media fake accepts.
  nlohmann::json meetingInfo() const {
    return {{"roomid", kRoom},
            {"rtcZone", "zone-1"},
            {"rtcserverWsUrl", media_->Url()},
            {"token", kToken},
            {"iceServers", iceList()["iceServers"]},
            {"memberInfo",
             {{"memberUUID", kMember}, {"empId", "1024"}, {"displayName", "Me"}}},
            {"masterEmpId", "2048"}};
  }

  // Every request of the road answered as a working meeting answers it.
  void scriptWorkingMeeting() {
    const std::string config =
        R"({"showRate":true,"howlingMsgCount":12,"lgx":{"password":"config-secret"}})";
    signalling_->SetReply("getswitchconfig", "{}");
    signalling_->SetReply("getclientconfig", config);
    // The websocket form hands on its "iceServerList", the HTTP one the data.
    signalling_->SetReply("geticeserverlist",
                          nlohmann::json{{"iceServerList", iceList()["iceServers"]}}.dump());
    signalling_->SetReply("meetinginfo", meetingInfo().dump());
    using Reply = cloudsim::MeetingApiReply;
    api_->Script("/conference/api/v2/getSwitchConfig", Reply::Data("{}"));
    api_->Script("/conference/api/getClientConfig", Reply::Data(config));
    api_->Script("/conference/api/v2/getCallInNumberByLetter", Reply::Data("[]"));
    api_->Script("/conference/gbc/getIceServerList", Reply::Data(iceList().dump()));
    api_->Script("/conference/api/meetingInfo", Reply::Data(meetingInfo().dump()));
    api_->Script("/conference/api/v2/detailAppointment",
                 Reply::Data(R"({"appointmentId":770011,"meetingType":1,)"
                             R"("appointmentName":"Weekly plan","password":"770011"})"));
  }

  std::shared_ptr<QMSDKMeetingConfigInternal> makeConfig(bool internal) const {
    auto config = std::make_shared<QMSDKMeetingConfigInternal>();
    config->setMeetingUUID(std::string("meeting-uuid-1"));
    config->setIsQenInternal(internal);
    config->setMeetingToken(std::string(kToken));
    if (!internal) {
      config->setMeetingDomain("127.0.0.1:" + std::to_string(signalling_->port()));
    }
    config->setUserId(std::string("1024"));
    return config;
  }

  // Makes the service for that kind of user and starts the join; adjust
  // changes the configuration first.
  void start(bool internal,
             const std::function<void(QMSDKMeetingConfigInternal&)>& adjust = {}) {
    internal_ = internal;
    std::shared_ptr<QMSDKMeetingConfigInternal> config = makeConfig(internal);
    if (adjust) adjust(*config);
    service_ = std::make_shared<QMConferenceService>(config, delegate_);
    service_->setServices(services_);
    service_->setDataSource(dataSource_);
    service_->setCapturePermission(permission_);
    service_->joinMeeting();
  }

  bool runUntil(const std::function<bool()>& done) { return loop_.runUntil(done, kWaitMs); }

  // The media side has the room: the service made its connection and the
  // fake saw the room's "create".
  bool untilMediaCreate(size_t n = 1) {
    return runUntil([&] { return protocol_->Requests("create").size() >= n; });
  }

  // The layout heard enterRoomSuccess and the host onMeetingJoined.
  bool untilJoined() {
    return runUntil([&] {
      return dataSource_->count("enterRoomSuccess") >= 1 && delegate_->joined.Count() >= 1;
    });
  }

  // The capture permission the service asks; authorised unless a test says.
  QMConferenceService::CapturePermission permission_{
      [](int32_t) { return 3; }, [](int32_t, std::function<void(bool)> answer) { answer(true); }};

  foundationtest::TestRunLoop loop_;
  cloudsim::TestCa ca_;
  std::unique_ptr<cloudsim::MeetingSignallingServer> signalling_;
  std::unique_ptr<cloudsim::MeetingApiFake> api_;
  std::unique_ptr<cloudsim::StunServer> stun_;
  std::unique_ptr<cloudsim::MediaSignallingServer> media_;
  std::unique_ptr<cloudsim::MediaProtocol> protocol_;
  std::shared_ptr<JoinDataSource> dataSource_ = std::make_shared<JoinDataSource>();
  std::shared_ptr<JoinDelegate> delegate_ = std::make_shared<JoinDelegate>();
  std::shared_ptr<QMRecordingServices> services_ = std::make_shared<QMRecordingServices>();
  std::shared_ptr<QMConferenceService> service_;
  bool internal_ = false;
};

}  // namespace qmconferencetest

#endif  // QMCONFERENCETEST_QMJOINFIXTURE_H
