// What the meeting library relies on of its media engine, one table of
// cases run on the connection engine (over the RTC library's fake backend)
// and on the tests' fake engine: whatever a case observes at the RTC
// surface, in a view or from the framework's answers must be the same on
// both, so a test on the fake sees what the program would.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "qmrtc/qmrtcconnectionengine.h"
#include "qmrtc/qmrtcmediaconnection.h"
#include "qmrtc/qmrtcmediadevicemanager.h"
#include "qmrtc/qmrtcmediaengine.h"
#include "qmrtc/qmrtcmediastream.h"
#include "qmrtc/qmrtcmediavideorenderview.h"
#include "qmrtcfake/fake_engine.h"
#include "rtcfake/fake_rtc.h"
#include "rtcmedia/media_device_list.h"
#include "rtcmedia/media_provider.h"
#include "rtctest/colour_bars.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"
#include "../stream_state_log.h"

namespace {

using nlohmann::json;
using namespace qmrtc;
namespace fake = corvid::fake;
namespace sdk = QMRTCMediaSdk;

sdk::QMRTCMediaprovider* ConnectionProvider() { return sdk::QMRTCMediaprovider::GetInstance(); }

class QuietEvents : public QMRTCMediaConnectionEventDelegate {
 public:
  void rtcConnection(QMRTCMediaConnection&, int, const QMRTCMediaEventInfo&) override {}
};

struct ListedDevice {
  std::string id;
  std::string name;
};
struct DeviceSet {
  std::vector<ListedDevice> cameras, mics, speakers;
};

// One engine as the cases reach it: installed with its local media ready,
// the RTC peer connection its local media is made on and the camera track
// made last, and its device lists.
struct EngineUnderTest {
  virtual ~EngineUnderTest() = default;
  virtual void setUp() = 0;
  virtual void tearDown() = 0;
  virtual std::shared_ptr<fake::Peer> peer() = 0;
  virtual corvid::VideoTrackHandle camera() = 0;
  // The lists read next, in this order.
  virtual void devices(const DeviceSet& set) = 0;
};

struct ConnectionEngine : EngineUnderTest {
  void setUp() override {
    static const std::shared_ptr<QMRTCMediaEngine> engine = makeConnectionEngine();
    before_ = QMRTCMediaEngine::current();
    QMRTCMediaEngine::install(engine);
    fake::Reset();
    ConnectionProvider()->Init();
    ASSERT_NE(ConnectionProvider()->CreatePeerConnection(json::array(), &callback_), nullptr);
    peer_ = fake::LastPeer();
  }
  void tearDown() override {
    ConnectionProvider()->ReleaseAll();
    ConnectionProvider()->TakePeerConnection();
    QMRTCMediaEngine::install(before_);
  }
  std::shared_ptr<fake::Peer> peer() override { return peer_; }
  corvid::VideoTrackHandle camera() override { return ConnectionProvider()->GetVideoTrack(); }
  void devices(const DeviceSet& set) override {
    // From empty lists the library's next ones are taken whole, each new
    // device put first: hand them in backwards.
    fake::Options o = fake::GetOptions();
    o.devices = corvid::DeviceLists{};
    fake::SetOptions(o);
    sdk::MediaDeviceList::GetInstance()->Refresh();
    auto backwards = [](const std::vector<ListedDevice>& in) {
      std::vector<corvid::DeviceInfo> out;
      for (auto it = in.rbegin(); it != in.rend(); ++it) out.push_back({it->name, it->id});
      return out;
    };
    o.devices.cameras = backwards(set.cameras);
    o.devices.microphones = backwards(set.mics);
    o.devices.speakers = backwards(set.speakers);
    fake::SetOptions(o);
    sdk::MediaDeviceList::GetInstance()->Refresh();
  }

  std::shared_ptr<QMRTCMediaEngine> before_;
  corvid::RTCMediaCallback callback_;
  std::shared_ptr<fake::Peer> peer_;
};

struct FakeEngine : EngineUnderTest {
  void setUp() override {
    fake::Reset();
    installed_ = std::make_unique<qmrtcfake::ScopedFakeEngine>();
    engine_ = installed_->engine();
  }
  void tearDown() override { installed_.reset(); }
  std::shared_ptr<fake::Peer> peer() override { return engine_->peer(); }
  corvid::VideoTrackHandle camera() override { return engine_->camera(); }
  void devices(const DeviceSet& set) override {
    auto listed = [](const std::vector<ListedDevice>& in) {
      std::vector<QMRTCEngineDevice> out;
      for (const ListedDevice& d : in) out.push_back({d.id, d.name});
      return out;
    };
    engine_->setDevices(kQMRTCMediaDeviceCamera, listed(set.cameras));
    engine_->setDevices(kQMRTCMediaDeviceAudioInput, listed(set.mics));
    engine_->setDevices(kQMRTCMediaDeviceAudioOutput, listed(set.speakers), true);
  }

  std::unique_ptr<qmrtcfake::ScopedFakeEngine> installed_;
  std::shared_ptr<qmrtcfake::FakeEngine> engine_;
};

json Param() {
  return {{"rtcWsRegInfo",
           {{"shouldRegisterBack", true},
            {"signalingServer", "wss://127.0.0.1:1/none"},
            {"regInfo", {{"token", "tok-c-1"}, {"memberUuid", "member-c"}}}}},
          {"bizInfo",
           {{"traceId", "trace-c"},
            {"mediaSid", "sid-c"},
            {"room", "room-c"},
            {"password", "pw-c-1"},
            {"timestamp_start", 1700000000000LL}}},
          {"iceServices", json::array()}};
}

// One case's world on an engine: a shown view in a window, the stream and
// the connection the case makes.
struct CaseBench {
  CaseBench(EngineUnderTest& e, uikittest::KitRunLoop& l) : engine(e), loop(l) {
    view = new QMRTCMediaVideoRenderView(&window);
    view->setFrame(uikit::Rect{0, 0, 320, 180});
    window.makeKeyAndOrderFront();
    loop.runUntilIdle();
  }
  ~CaseBench() {
    if (camera) camera->close();
    camera.reset();
    connection.reset();
    loop.runUntilIdle();
  }

  // A camera-and-microphone stream with its media made.
  std::shared_ptr<QMRTCMediaStream> makeCamera() {
    camera = QMRTCMediaStream::initWithMediaDictionary({{"audio", true}, {"video", true}}, states);
    camera->initStream();
    return camera;
  }
  std::shared_ptr<QMRTCMediaConnection> makeConnection() {
    connection = QMRTCMediaConnection::initWithConnectionParam(Param(), 1, 0, true, false, events);
    return connection;
  }
  // Hands the camera a frame; true when the view took it.
  bool viewTakes() {
    const uint64_t before = view->framesReceived();
    engine.peer()->DeliverFrame(engine.camera(), rtctest::ColourBars(160, 90));
    engine.peer()->WaitIdle();
    return view->framesReceived() > before;
  }

  EngineUnderTest& engine;
  uikittest::KitRunLoop& loop;
  uikit::Window window{uikit::Size{320, 180}};
  QMRTCMediaVideoRenderView* view = nullptr;
  std::shared_ptr<StreamStateLog> states = std::make_shared<StreamStateLog>();
  std::shared_ptr<QuietEvents> events = std::make_shared<QuietEvents>();
  std::shared_ptr<QMRTCMediaStream> camera;
  std::shared_ptr<QMRTCMediaConnection> connection;
};

struct ConformanceCase {
  const char* name;
  void (*run)(CaseBench& t);
};

const ConformanceCase kCases[] = {
    // Before initStream a stream has nothing but its dictionary; then it is
    // ready (state 0) with a camera and a microphone track of the RTC
    // library, the camera labelled by the stream's id.
    {"a camera stream is made",
     [](CaseBench& t) {
       auto unmade = QMRTCMediaStream::initWithMediaDictionary({{"video", true}}, t.states);
       EXPECT_EQ(unmade->getID(), "");
       EXPECT_FALSE(unmade->hasRTCMedia());
       EXPECT_TRUE(unmade->videoTrackId().empty());
       auto camera = t.makeCamera();
       EXPECT_EQ(t.states->states, std::vector<int>{0});
       EXPECT_TRUE(camera->hasRTCMedia());
       ASSERT_NE(t.engine.peer(), nullptr);
       const corvid::VideoTrackHandle track = t.engine.camera();
       ASSERT_NE(track, nullptr);
       EXPECT_EQ(t.engine.peer()->Label(track), "video_" + camera->getID());
       EXPECT_FALSE(camera->videoTrackId().empty());
       EXPECT_FALSE(camera->audioTrackId().empty());
       EXPECT_FALSE(t.engine.peer()->Muted(track));
     }},
    // A view plays the camera: it takes and draws its frames, and once
    // stopped it takes no more.
    {"a view draws the camera",
     [](CaseBench& t) {
       auto camera = t.makeCamera();
       camera->playWithView(t.view);
       EXPECT_EQ(t.engine.peer()->SinkCount(t.engine.camera()), 1u);
       EXPECT_EQ(t.view->renderStreamId, camera->getID());
       ASSERT_TRUE(t.viewTakes());
       ASSERT_TRUE(t.loop.runUntil([&] { return t.view->framesDrawn() >= 1; }, 10000));
       EXPECT_EQ(t.view->videoSize(), (uikit::Size{160, 90}));
       camera->stopPlayWithView(t.view);
       EXPECT_EQ(t.engine.peer()->SinkCount(t.engine.camera()), 0u);
       EXPECT_FALSE(t.viewTakes());
     }},
    // Turned off, the camera's track is muted; nobody seeing its picture,
    // it stops capturing and a view gets nothing until it is on again.
    {"a muted camera nobody sees stops",
     [](CaseBench& t) {
       auto camera = t.makeCamera();
       t.view->hide();
       camera->playWithView(t.view);
       EXPECT_FALSE(camera->muteVideo(true));
       const corvid::VideoTrackHandle track = t.engine.camera();
       EXPECT_TRUE(t.engine.peer()->Muted(track));
       EXPECT_TRUE(t.engine.peer()->CapturePaused(track));
       EXPECT_FALSE(t.viewTakes());
       EXPECT_TRUE(camera->muteVideo(false));
       EXPECT_FALSE(t.engine.peer()->Muted(track));
       EXPECT_FALSE(t.engine.peer()->CapturePaused(track));
       EXPECT_TRUE(t.viewTakes());
       camera->stopPlay();
     }},
    // A background picture that does not decode is refused: the delegate
    // hears why, the blur before stays.
    {"a bad picture is refused",
     [](CaseBench& t) {
       auto camera = t.makeCamera();
       ASSERT_TRUE(camera->setBackgroundBlur(true, kRTCVideoBlurModeBlur, std::nullopt));
       t.states->states.clear();
       EXPECT_FALSE(camera->setBackgroundBlur(
           true, kRTCVideoBlurModePicture, std::string(QMRTC_TEST_DATA) + "/stun_reply/empty.bin"));
       EXPECT_EQ(t.states->states, std::vector<int>{kQMRTCStreamEffectsRefused});
       EXPECT_EQ(t.states->infos.back()["message"], kQMRTCEffectsBadPicture);
       EXPECT_EQ(camera->backgroundBlur().mode, kRTCVideoBlurModeBlur);
       EXPECT_TRUE(camera->backgroundBlur().enabled);
     }},
    // Published, the stream's media goes onto the RTC connection; once
    // unpublished it leaves it, is released, and its view stops.
    {"publish and unpublish",
     [](CaseBench& t) {
       auto camera = t.makeCamera();
       auto connection = t.makeConnection();
       ASSERT_NE(connection, nullptr);
       camera->playWithView(t.view);
       connection->publishStream(camera);
       EXPECT_EQ(t.engine.peer()->PublishedStreams(), std::vector<std::string>{camera->getID()});
       connection->unPublishStream(camera);
       EXPECT_TRUE(t.engine.peer()->PublishedStreams().empty());
       EXPECT_FALSE(camera->hasRTCMedia());
       EXPECT_EQ(t.engine.peer()->SinkCount(t.engine.camera()), 0u);
       EXPECT_FALSE(t.viewTakes());
     }},
    // Closed, a stream lets go of its media, but a published one's stays
    // on the RTC connection, which holds it.
    {"a closed stream lets go of what no connection holds",
     [](CaseBench& t) {
       auto camera = t.makeCamera();
       camera->playWithView(t.view);
       camera->close();
       EXPECT_FALSE(camera->hasRTCMedia());
       EXPECT_EQ(t.engine.peer()->SinkCount(t.engine.camera()), 0u);
       auto second = QMRTCMediaStream::initWithMediaDictionary({{"video", true}}, t.states);
       second->initStream();
       auto connection = t.makeConnection();
       ASSERT_NE(connection, nullptr);
       connection->publishStream(second);
       const std::string id = second->getID();
       second->close();
       EXPECT_FALSE(second->hasRTCMedia());
       EXPECT_EQ(t.engine.peer()->PublishedStreams(), std::vector<std::string>{id});
     }},
    // What the server watches of a published camera reaches its track: its
    // video goes while the main or the small picture is watched; a
    // configuration variable reaches the RTC library.
    {"watching and configuration reach the RTC library",
     [](CaseBench& t) {
       auto camera = t.makeCamera();
       auto connection = t.makeConnection();
       ASSERT_NE(connection, nullptr);
       connection->publishStream(camera);
       const corvid::VideoTrackHandle track = t.engine.camera();
       connection->videoStreamAction(false, false, false, false);
       EXPECT_TRUE(t.engine.peer()->Muted(track));
       connection->videoStreamAction(false, true, false, false);
       EXPECT_FALSE(t.engine.peer()->Muted(track));
       // The person's switch holds over the watching.
       camera->muteVideo(true);
       connection->videoStreamAction(true, true, false, false);
       EXPECT_TRUE(t.engine.peer()->Muted(track));
       connection->setConfigIntVar(corvid::kConfigCameraKbps, 640);
       EXPECT_EQ(corvid::PeerConnectionFactoryInterface::GetConfigIntVar(corvid::kConfigCameraKbps),
                 640);
     }},
    // Devices are chosen by the ids listed; another is refused. The status
    // reports the choice, the first listed where none was made, and the
    // speaker's mute.
    {"devices by the ids listed",
     [](CaseBench& t) {
       t.engine.devices({{{"cam-a", "nCam A"}, {"cam-b", "nCam B"}},
                         {{"mic-a", "nMic A"}, {"mic-b", "nMic B"}},
                         {{"spk-a", "nSpk A"}, {"spk-b", "nSpk B"}}});
       auto connection = t.makeConnection();
       ASSERT_NE(connection, nullptr);
       EXPECT_EQ(connection->getSpeakerDeviceStatus(),
                 (json{{"micId", "mic-a"}, {"micName", "nMic A"}, {"speakerId", "spk-a"},
                       {"speakerName", "nSpk A"}, {"speakerMute", false}}));
       EXPECT_FALSE(connection->changeVideoInputDevice("cam-x", 1280, 720));
       EXPECT_FALSE(connection->changeAudioInputDevice("mic-x"));
       EXPECT_FALSE(connection->changeAudioOutputDevice("cam-b"));
       EXPECT_TRUE(connection->changeVideoInputDevice("cam-b", 1280, 720));
       EXPECT_TRUE(connection->changeAudioInputDevice("mic-b"));
       connection->muteSpeaker(true);
       EXPECT_EQ(connection->getSpeakerDeviceStatus(),
                 (json{{"micId", "mic-b"}, {"micName", "nMic B"}, {"speakerId", "spk-a"},
                       {"speakerName", "nSpk A"}, {"speakerMute", true}}));
     }},
};

class EngineConformance : public ::testing::TestWithParam<const char*> {
 protected:
  std::unique_ptr<EngineUnderTest> make() const {
    if (std::string(GetParam()) == "connection") return std::make_unique<ConnectionEngine>();
    return std::make_unique<FakeEngine>();
  }
  uikittest::KitRunLoop loop_;
};

TEST_P(EngineConformance, EachCaseObservesWhatTheOtherEngineDoes) {
  for (const ConformanceCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<EngineUnderTest> engine = make();
    engine->setUp();
    {
      CaseBench bench(*engine, loop_);
      c.run(bench);
    }
    engine->tearDown();
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, EngineConformance, ::testing::Values("connection", "fake"),
                         [](const ::testing::TestParamInfo<const char*>& engine) {
                           return std::string(engine.param);
                         });

}  // namespace
