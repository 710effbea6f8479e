// A host of libQenMeetingUISDK.so shares the process's platform with it: the
// host's manual clock runs the library's timers and its meeting clock, the
// host's run loop drains the main queue the library's windows work on, the
// devices the host gives the media layer's fake are the ones the library
// joins with, and the TLS trust the host gives the HTTP stack is the one the
// library's websockets use. The host sees the library only through its
// public header; the demo meeting runs in this process (cloudsim).
#include <QenMeetingUISDK/QenMeetingUISDK.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QRegularExpression>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "cloudsim/meeting_demo.h"
#include "cloudsim/test_ca.h"
#include "http_stack/lohttp.h"
#include "nimbotest/recorder.h"
#include "rtcfake/fake_rtc.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"
#include "webviewtest/sanitizer_options.h"

namespace {

using namespace std::chrono_literals;

// The library reads the meeting service's addresses once per process, so
// every repetition joins the one demo meeting, started with the program.
class DemoMeeting : public ::testing::Environment {
 public:
  static std::map<std::string, std::string>& lines() { return lines_; }

  void SetUp() override {
    ca_ = std::make_unique<cloudsim::TestCa>();
    demo_ = std::make_unique<cloudsim::MeetingDemo>(*ca_);
    for (const auto& line : demo_->Lines()) lines_[line.first] = line.second;
    const std::map<std::string, std::string> env = {
        {"NIMBO_CA_FILE", ca_->ca_file()},
        {"NIMBO_RESOLVE", lines_.at("resolve")},
        {"NIMBO_MEETING_API_URL", lines_.at("meeting_api_url")},
        {"NIMBO_MEETING_API_SIGNING_KEY", lines_.at("meeting_api_signing_key")},
        {"NIMBO_MEETING_API_KEY", lines_.at("meeting_api_key")},
        {"NIMBO_MEETING_API_SECRET", lines_.at("meeting_api_secret")},
        {"NIMBO_IT_MONITOR_URL", lines_.at("it_monitor_url")},
        {"NIMBO_IT_MONITOR_SALT", lines_.at("it_monitor_salt")},
    };
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    loHttpSetCaFile(ca_->ca_file().c_str());
  }
  void TearDown() override {
    loHttpSetCaFile(nullptr);
    demo_.reset();
    ca_.reset();
  }

 private:
  static inline std::map<std::string, std::string> lines_;
  std::unique_ptr<cloudsim::TestCa> ca_;
  std::unique_ptr<cloudsim::MeetingDemo> demo_;
};
const ::testing::Environment* const kDemo = ::testing::AddGlobalTestEnvironment(new DemoMeeting);

class Host : public QMUISDKMeetingEventDelegate {
 public:
  void onMeetingJoined() override { reports.Add("joined"); }
  void onMeetingFinish(int64_t code, const std::optional<std::string>&) override {
    reports.Add("finish " + std::to_string(code));
  }
  void onError(int64_t code, const std::optional<std::string>& reason) override {
    reports.Add("error " + std::to_string(code) + " " + reason.value_or(""));
  }
  bool has(const std::string& report) const {
    return reports.CountIf([&](const std::string& r) { return r == report; }) > 0;
  }
  nimbotest::Recorder<std::string> reports;
};

// The meeting window's clock label ("hh:mm:ss"), or an empty text.
std::string meetingClock(QWidget* window) {
  static const QRegularExpression kClock("^\\d\\d:\\d\\d:\\d\\d$");
  for (QLabel* label : window->findChildren<QLabel*>()) {
    if (label->isVisible() && kClock.match(label->text()).hasMatch())
      return label->text().toStdString();
  }
  return std::string();
}

class AHostOfTheLibrary : public ::testing::Test {
 protected:
  AHostOfTheLibrary() {
    // A camera, a microphone and a speaker, known to the fake alone.
    corvid::fake::Options o;
    o.devices.cameras = {{"Host camera", "cam-h"}};
    o.devices.microphones = {{"Host microphone", "mic-h"}};
    o.devices.defaultMicrophone = {"Host microphone", "mic-h"};
    o.devices.speakers = {{"Host speaker", "spk-h"}};
    o.devices.defaultSpeaker = {"Host speaker", "spk-h"};
    corvid::fake::Reset(o);
  }
  ~AHostOfTheLibrary() override {
    entry_.reset();
    loop_.runUntilIdle();
    corvid::fake::Reset();
  }

  // The demo retries some requests after a pause: the clock moves on
  // whenever the sockets have kept the loop waiting a moment.
  bool joinedUntil(const std::function<bool()>& done) {
    for (int step = 0; step < 600; ++step) {
      if (loop_.runUntil(
              [&] {
                uikittest::processEvents();
                return done();
              },
              100))
        return true;
      loop_.advance(250ms);
    }
    return false;
  }

  uikittest::KitRunLoop loop_;
  std::shared_ptr<Host> host_ = std::make_shared<Host>();
  std::unique_ptr<QMUISDKMeetingMainWindow> entry_;
};

TEST_F(AHostOfTheLibrary, RunsTheLibrarysMeetingOnTheHostsClockQueueAndMedia) {
  const std::map<std::string, std::string>& lines = DemoMeeting::lines();
  entry_ = std::make_unique<QMUISDKMeetingMainWindow>(
      nlohmann::json{{QMUISDKGuiConfigMeetingTopic, "Host meeting"}},
      nlohmann::json{{QMSDKMeetingConfigMeetingUUID, lines.at("meeting_uuid")},
                     {QMSDKMeetingConfigMemberUUID, lines.at("member_uuid")},
                     {QMSDKMeetingConfigMeetingToken, lines.at("meeting_token")},
                     {QMSDKMeetingConfigMeetingDomain, lines.at("meeting_domain")},
                     {QMSDKMeetingConfigUserName, "host"}},
      host_);
  entry_->joinMeeting();
  QWidget* window = entry_->getMeetingMainWindow();
  ASSERT_NE(window, nullptr) << testing::PrintToString(host_->reports.Snapshot());
  // Without the host's devices in the library's media layer the join would
  // end in "no device"; without the host's main queue it would never end.
  ASSERT_TRUE(joinedUntil([&] { return host_->has("joined") && !meetingClock(window).empty(); }))
      << testing::PrintToString(host_->reports.Snapshot());

  // Two minutes on the host's clock are two minutes of the meeting, in a
  // moment of real time.
  for (int step = 0; step < 60 && meetingClock(window) < "00:02:00"; ++step) {
    loop_.advance(5s);
    loop_.runUntil([&] { return meetingClock(window) >= "00:02:00"; }, 50);
  }
  EXPECT_GE(meetingClock(window), "00:02:00");
  EXPECT_LT(meetingClock(window), "00:10:00");
  EXPECT_FALSE(host_->reports.CountIf([](const std::string& r) { return r.rfind("error", 0) == 0; }))
      << testing::PrintToString(host_->reports.Snapshot());
}

}  // namespace
