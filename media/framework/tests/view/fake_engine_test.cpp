// The fake engine's scripted side as the meeting library's tests drive it:
// events a test raises reach the connection's delegate until the
// connection ends, a remote stream the test makes plays its frames in a
// view until the server drops it, and what the framework asked is recorded.
#include "qmrtcfake/fake_engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "qmrtc/qmrtcmediaconnection.h"
#include "qmrtc/qmrtcmediadevicemanager.h"
#include "qmrtc/qmrtcmediastream.h"
#include "qmrtc/qmrtcmediavideorenderview.h"
#include "rtcfake/fake_rtc.h"
#include "rtctest/colour_bars.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"

namespace {

using nlohmann::json;
using namespace qmrtc;

// One delegate call flattened to plain values. The stream is kept by its id, so a record does not
// hold the stream itself, and an event without a stream leaves the id empty.
struct RaisedEvent {
  int event;
  std::string stream;
  json dictionary;
  std::thread::id thread;
};

class RaisedEvents : public QMRTCMediaConnectionEventDelegate {
 public:
  void rtcConnection(QMRTCMediaConnection&, int event, const QMRTCMediaEventInfo& info) override {
    // The delegate runs on whichever thread raises the event and got has no lock, so a test that
    // raises from another thread has to join it before reading got.
    got.push_back({event, info.stream ? info.stream->getID() : "", info.dictionary,
                   std::this_thread::get_id()});
  }
  std::vector<RaisedEvent> got;
};

class FakeEngineScript : public ::testing::Test {
 protected:
  void SetUp() override {
    corvid::fake::Reset();
    // The fake engine is already installed here, since installed_ is built with the fixture before
    // SetUp runs. That is why the connection made now is the one lastConnection() hands back
    // below.
    connection_ = QMRTCMediaConnection::initWithConnectionParam(
        {{"bizInfo", {{"traceId", "t-1"}, {"mediaSid", "sid-1"}}}}, 1, 0, true, false, events_);
    ASSERT_NE(connection_, nullptr);
    script_ = engine_->lastConnection();
    ASSERT_NE(script_, nullptr);
  }
  void TearDown() override {
    connection_.reset();
  }

  // Declared first because engine_ is initialised from it. Members go in reverse order, so it also
  // outlives the connection and the script.
  qmrtcfake::ScopedFakeEngine installed_;
  const std::shared_ptr<qmrtcfake::FakeEngine> engine_ = installed_.engine();
  std::shared_ptr<RaisedEvents> events_ = std::make_shared<RaisedEvents>();
  std::shared_ptr<QMRTCMediaConnection> connection_;
  std::shared_ptr<qmrtcfake::FakeConnection> script_;
  uikittest::KitRunLoop loop_;
};

TEST_F(FakeEngineScript, EventsReachTheDelegateOnTheRaisingThreadUntilTheConnectionEnds) {
  connection_->connect();
  EXPECT_EQ(script_->calls("connect").size(), 1u);
  ASSERT_TRUE(script_->raise(kQMRTCEventConnected));
  std::thread other([&] { script_->raise(kQMRTCEventNetGrade, json{{"grade", 2}}); });
  // The id has to be read before join(): a joined std::thread reports the id of no thread, and the
  // comparison below would fail.
  const std::thread::id raiser = other.get_id();
  other.join();
  // A lower bound leaves room for further events around the connect. The grade was raised last, so
  // it is the one at the back.
  ASSERT_GE(events_->got.size(), 2u);
  const RaisedEvent& grade = events_->got.back();
  EXPECT_EQ(grade.event, kQMRTCEventNetGrade);
  EXPECT_EQ(grade.dictionary, (json{{"grade", 2}}));
  EXPECT_EQ(grade.thread, raiser);
  connection_->disconnect();
  // Counted after disconnect(), so whatever the disconnect itself may deliver is not mistaken for
  // a late event. Neither raise below may add to it.
  const size_t before = events_->got.size();
  EXPECT_FALSE(script_->raise(kQMRTCEventHangup));
  // script_ is held separately, so it can still be asked once the test's hold on the connection is
  // gone.
  connection_.reset();
  EXPECT_TRUE(script_->ended());
  EXPECT_FALSE(script_->raise(kQMRTCEventConnected));
  EXPECT_EQ(events_->got.size(), before);
}

TEST_F(FakeEngineScript, ARemoteStreamPlaysItsFramesUntilTheServerDropsIt) {
  uikit::Window window{uikit::Size{320, 180}};
  auto* view = new QMRTCMediaVideoRenderView(&window);
  view->setFrame(uikit::Rect{0, 0, 320, 180});
  window.makeKeyAndOrderFront();
  auto remote = engine_->remoteStream({"feed-7", "Ann", false, "", ""});
  EXPECT_EQ(remote->getID(), "feed-7");
  EXPECT_EQ(remote->display(), "Ann");
  EXPECT_FALSE(remote->isLocal());
  EXPECT_TRUE(remote->hasRTCMedia());
  ASSERT_TRUE(script_->raise(kQMRTCEventStreamAdded, remote));
  EXPECT_EQ(events_->got.back().stream, "feed-7");
  connection_->subscribe(remote);
  ASSERT_EQ(script_->calls("subscribe").size(), 1u);
  EXPECT_EQ(script_->calls("subscribe")[0].args["streamId"], "feed-7");

  remote->playWithView(view);
  // The return value counts the views reached: 1 while the view plays the stream, 0 once the
  // server has dropped it. Drawing happens later, on the run loop, hence the wait.
  EXPECT_EQ(qmrtcfake::FakeEngine::deliverFrame(remote, rtctest::ColourBars(160, 90)), 1u);
  ASSERT_TRUE(loop_.runUntil([&] { return view->framesDrawn() >= 1; }, 10000));
  EXPECT_EQ(view->videoSize(), (uikit::Size{160, 90}));
  // Unsubscribed by the server: the stream has no media and the view stops.
  ASSERT_TRUE(script_->raise(kQMRTCEventStreamUnsubscribed, remote));
  EXPECT_FALSE(remote->hasRTCMedia());
  EXPECT_EQ(qmrtcfake::FakeEngine::deliverFrame(remote, rtctest::ColourBars(160, 90)), 0u);
  // An empty Size is 0 by 0, the size a view reports when it has no picture, so the wait ends when
  // the 160 by 90 frame is gone.
  ASSERT_TRUE(loop_.runUntil([&] { return view->videoSize() == uikit::Size{}; }, 10000));
}

TEST_F(FakeEngineScript, RecordsWhatTheFrameworkAskedAndAnswersStatistics) {
  connection_->sendData({{"type", "ping"}});
  connection_->setConfigIntVar(112, 800);
  connection_->videoStreamAction(true, false, false, false);
  // Set before the changes because a device is accepted by its listed id: cam-1 is found, cam-9 is
  // not.
  engine_->setDevices(kQMRTCMediaDeviceCamera, {{"cam-1", "Cam"}});
  EXPECT_TRUE(connection_->changeVideoInputDevice("cam-1", 640, 360));
  EXPECT_FALSE(connection_->changeVideoInputDevice("cam-9", 1280, 720));
  // Counts the runs of the callback, which would otherwise go unnoticed if it never ran. The
  // request stays waiting until answerStats() supplies the report, and by the time that returns
  // the count is 1.
  int answered = 0;
  connection_->getStatusForMedia(nullptr, [&](const json& report) {
    EXPECT_EQ(report, (json{{"audio", json::array()}}));
    answered++;
  });
  EXPECT_EQ(script_->statsWaiting(), 1u);
  EXPECT_EQ(script_->answerStats({{"audio", json::array()}}), 1u);
  EXPECT_EQ(answered, 1);

  ASSERT_EQ(script_->calls("sendData").size(), 1u);
  EXPECT_EQ(script_->calls("sendData")[0].args["message"], (json{{"type", "ping"}}));
  EXPECT_EQ(script_->calls("setConfigIntVar")[0].args, (json{{"variable", 112}, {"value", 800}}));
  // The fake engine records the variable and also passes it on, so the RTC library reads back the
  // same 800.
  EXPECT_EQ(corvid::PeerConnectionFactoryInterface::GetConfigIntVar(112), 800);
  // A refused change is recorded as well, so there are two entries in call order, told apart by
  // accepted.
  const auto changes = script_->calls("changeVideoInputDevice");
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].args,
            (json{{"deviceId", "cam-1"}, {"width", 640}, {"height", 360}, {"accepted", true}}));
  EXPECT_EQ(changes[1].args["accepted"], false);
}

}  // namespace
