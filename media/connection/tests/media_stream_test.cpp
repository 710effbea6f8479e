/*
 * Drives QMRTCMediaStream against a fake peer connection library and checks the events it reports,
 * the calls it makes and the state it leaves behind. A typical test calls Connect(), hands
 * CreateLocal a JSON configuration, acts on the stream, then reads Events, fake::Calls or peer_.
 * The local camera and microphone tracks are looked up through the shared Provider(), not through
 * the stream, so a test can see what two streams do to the same track. Fake options have to be set
 * before the call they are meant to influence, and Mark() is taken just before the action whose
 * calls are compared.
 */
#include "rtcmedia/media_stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <functional>
#include <string>
#include <vector>

#include "provider_fixture.h"
#include "rtcmedia_ids.h"


namespace {

using rtcmediatest::Mark;
using rtcmediatest::IsUuid;

namespace fake = corvid::fake;
using nlohmann::json;
using QMRTCMediaSdk::QMRTCMediaStream;

// Flattens an event to one string so that a whole sequence compares in a single assertion. Code 1
// with its message becomes "1 stream create failed", and code 0 with a null message becomes "0". A
// non-null empty message would leave a trailing space, so a plain "0" also shows that the message
// was null.
class Events : public QMRTCMediaSdk::QMRTCMediaStreamEventCallback {
 public:
  void OnStreamEvent(QMRTCMediaStream* stream, int code, const char* message) override {
    seen.push_back(std::to_string(code) + (message != nullptr ? std::string(" ") + message : ""));
    last = stream;
  }
  std::vector<std::string> seen;
  // Kept for comparing identity only; it is not owned and holds just the latest sender.
  QMRTCMediaStream* last = nullptr;
};

// The counters are atomic because a frame may arrive on another thread than the test's; tests call
// WaitIdle before they read them.
class Renderer : public corvid::VideoRenderer {
 public:
  void OnFrame(std::unique_ptr<corvid::VideoFrame>& frame) override {
    ++frames;
    width = frame->width;
  }
  std::atomic<int> frames{0};
  std::atomic<int> width{0};
};

// Calls into peer connections since the mark, as "name arg0".
std::vector<std::string> PeerCallsSince(uint64_t mark) {
  std::vector<std::string> out;
  for (const fake::Call& c : fake::Calls()) {
    // Drops calls up to and including the mark, and calls on objects whose name does not begin
    // with "pc". A name shorter than two characters is simply unequal here, since compare clamps
    // the length.
    if (c.seq <= mark || c.object.compare(0, 2, "pc") != 0) continue;
    // Only the first argument is kept, so a call with more arguments still reads like "AddStream
    // l".
    out.push_back(c.name + (c.args.empty() ? "" : " " + c.args[0]));
  }
  return out;
}

class StreamTest : public ProviderFixture {
 protected:
  // Holds the result of Connect() for the length of the test. Streams are not handed it; a test
  // that leaves it unset runs them without a connection.
  QMRTCMediaSdk::QMRTCMediaprovider::PeerConnection pc_;
  Events events_;
};

TEST_F(StreamTest, AConfigurationWithoutIdGetsARandomOneAndIsRemoteWithoutLocal) {
  QMRTCMediaStream a, b;
  a.ParseConfig(json::parse(R"({"display":"Room","mtype":"main","video":true})"));
  b.ParseConfig(json::parse(R"({"id":"given","local":true})"));
  EXPECT_TRUE(IsUuid(a.id())) << a.id();
  EXPECT_FALSE(a.local());
  EXPECT_TRUE(a.video());
  EXPECT_EQ(a.display(), "Room");
  EXPECT_EQ(a.mtype(), "main");
  EXPECT_EQ(b.id(), "given");
  EXPECT_TRUE(b.local());
  QMRTCMediaStream c;
  // An array has no keys to look up, so it acts like a configuration with everything absent
  // instead of raising an error. The random ids of a and c must differ, which rules out a fixed
  // fallback id.
  c.ParseConfig(json::array());
  EXPECT_TRUE(IsUuid(c.id())) << c.id();
  EXPECT_NE(c.id(), a.id());
}

// Each text holds exactly one key of the wrong type, so a throw can be pinned on that key. Nothing
// is converted: 1 is no boolean, "true" is no boolean, and an explicit null counts as a wrong
// type, not as an absent key.
TEST_F(StreamTest, AKeyOfAnotherTypeRaisesTheJsonTypeError) {
  for (const char* text : {R"({"video":1})", R"({"audio":"yes"})", R"({"screen":null})",
                           R"({"micId":3})", R"({"cameraId":false})", R"({"display":[]})",
                           R"({"mtype":{}})", R"({"id":7})", R"({"local":"true"})",
                           R"({"enableVideo":0})", R"({"enableAudio":"1"})",
                           R"({"enableBeautifier":1.5})"}) {
    QMRTCMediaStream s;
    EXPECT_THROW(s.ParseConfig(json::parse(text)), json::type_error) << text;
  }
}

TEST_F(StreamTest, AStreamMarkedScreenAndVideoFailsAndMakesNothing) {
  pc_ = Connect();
  // Taken after Connect(), so that the calls made while connecting do not count against the
  // stream.
  const uint64_t mark = Mark();
  QMRTCMediaStream s;
  s.CreateLocal(&events_, json::parse(R"({"screen":true,"video":true,"local":true})"));
  // The conflict ends the creation at once: code 1 is the only event, and no closing "0" follows
  // as it does after a camera failure.
  EXPECT_EQ(events_.seen, (std::vector<std::string>{"1 stream create failed"}));
  EXPECT_EQ(events_.last, &s);
  EXPECT_TRUE(PeerCallsSince(mark).empty());
  EXPECT_FALSE(s.HasMedia());
}

// Code 0 says that the creation has run to its end, not that there is media. Here both streams
// report it with nothing made, so a caller has to ask HasMedia() as well.
TEST_F(StreamTest, WithoutAPeerConnectionCreationStillReportsDone) {
  QMRTCMediaStream camera, screen;
  camera.CreateLocal(&events_, json::parse(R"({"audio":true,"video":true,"local":true})"));
  screen.CreateLocal(&events_, json::parse(R"({"screen":true,"local":true})"));
  EXPECT_EQ(events_.seen, (std::vector<std::string>{"0", "0"}));
  EXPECT_FALSE(camera.HasMedia());
  EXPECT_FALSE(screen.HasMedia());
}

TEST_F(StreamTest, AScreenStreamGetsTheScreenTrackWithItsCaptureArgument) {
  pc_ = Connect();
  QMRTCMediaStream s;
  s.SetSourceParams(1, true);
  s.CreateLocal(&events_, json::parse(R"({"screen":true,"local":true,"id":"scr1"})"));
  EXPECT_EQ(events_.seen, (std::vector<std::string>{"0"}));
  // The track label is the prefix "screen_" plus the stream id, so "scr1" gives "screen_scr1"; the
  // media stream itself carries the bare id.
  EXPECT_EQ(fake::Calls("CreateScreenTrack")[0].args,
            (std::vector<std::string>{"screen_scr1", "15", "0"}));
  EXPECT_EQ(fake::Calls("CreateLocalMediaStream")[0].args, (std::vector<std::string>{"scr1"}));
  EXPECT_EQ(s.videoTrackId(), "screen_scr1");
  EXPECT_TRUE(s.IsScreen());
  EXPECT_TRUE(s.HasMedia());

  // Starts from the options in force and changes one, so the rest keep their values; the running
  // fake takes them over without a new connection.
  fake::Options o = fake::GetOptions();
  o.screenTrackFails = true;
  fake::SetOptions(o);
  QMRTCMediaStream t;
  // A separate recorder, because events_ already holds the "0" of the first stream.
  Events events;
  t.CreateLocal(&events, json::parse(R"({"screen":true,"local":true,"id":"scr2"})"));
  // A screen track that cannot be made raises no error code. The empty track id is what tells this
  // "0" from that of a success.
  EXPECT_EQ(events.seen, (std::vector<std::string>{"0"}));
  EXPECT_EQ(t.videoTrackId(), "");
}

// "audio" and "video" ask for the tracks, while "enableAudio" and "enableVideo" decide whether
// they start on. With the latter two absent, both tracks exist but begin muted.
TEST_F(StreamTest, ACameraStreamWithoutEnableFlagsMakesBothTracksMuted) {
  pc_ = Connect();
  QMRTCMediaStream s;
  s.CreateLocal(&events_,
                json::parse(R"({"audio":true,"video":true,"local":true,"id":"cam","cameraId":"c7"})"));
  EXPECT_EQ(events_.seen, (std::vector<std::string>{"0"}));
  auto* p = Provider();
  EXPECT_TRUE(peer_->Muted(p->GetAudioTrack()));
  EXPECT_TRUE(peer_->Muted(p->GetVideoTrack()));
  EXPECT_EQ(s.videoTrackId(), "video_cam");
  EXPECT_EQ(s.audioTrackId(), "audio_cam");
  // The stream's own capture size reaches the constraints, the camera opens at its own.
  EXPECT_EQ(fake::Calls("CreateAudioTrack")[0].args[1], "1280,320,720,180,30,5,1,1,0,1,0,1");
  EXPECT_EQ(fake::Calls("CreateVideoTrack")[0].args,
            (std::vector<std::string>{"video_cam", "c7", "1280", "720", "20", "none"}));
  // The return value is the state after the call, not a success flag: MuteVideo(false) yields true
  // because video is now on, MuteVideo(true) yields false, and video() agrees.
  EXPECT_TRUE(s.MuteVideo(false));
  EXPECT_FALSE(peer_->Muted(p->GetVideoTrack()));
  EXPECT_FALSE(s.MuteVideo(true));
  EXPECT_FALSE(s.video());
  EXPECT_TRUE(peer_->Muted(p->GetVideoTrack()));
  EXPECT_TRUE(s.MuteAudio(false));
  EXPECT_TRUE(s.audio());
  EXPECT_FALSE(peer_->Muted(p->GetAudioTrack()));
}

// Two independent switches must both allow sending: the track sends when the person has it on and
// the far side watches. In "off and watched" the far side's wish does not override the person, so
// nothing is sent.
TEST_F(StreamTest, TheFarSideWatchingNeverSendsACameraThePersonTurnedOff) {
  // Each row: the person's switch, then the far side's watching, then a
  // camera switch; whether the camera track sends after each step.
  struct Row {
    const char* name;
    bool personOff;
    bool watched;
    bool sendsAfterWatching;
  };
  const Row kRows[] = {
      {"on and watched", false, true, true},
      {"on and unwatched", false, false, false},
      {"off and watched", true, true, false},
      {"off and unwatched", true, false, false},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    pc_ = Connect();
    QMRTCMediaStream s;
    s.CreateLocal(&events_, json::parse(R"({"video":true,"local":true,"id":"w","enableVideo":true})"));
    s.Publish();
    auto* p = Provider();
    ASSERT_FALSE(peer_->Muted(p->GetVideoTrack()));
    s.MuteVideo(row.personOff);
    // The opposite value goes first so that the next call is a real change; for a watched row the
    // sequence is false, then true.
    s.SetVideoWatched(!row.watched);
    s.SetVideoWatched(row.watched);
    EXPECT_EQ(!peer_->Muted(p->GetVideoTrack()), row.sendsAfterWatching);
    // video() follows the person's switch alone. In "on and unwatched" it stays true although the
    // track is muted.
    EXPECT_EQ(s.video(), !row.personOff);
    // Another camera keeps both.
    s.SwitchCamera("another");
    // The switch replaces the track, so the handle is fetched again and checked before the fake is
    // asked about it.
    ASSERT_NE(p->GetVideoTrack(), nullptr);
    EXPECT_EQ(!peer_->Muted(p->GetVideoTrack()), row.sendsAfterWatching);
    // The person's switch back on sends only while watched.
    s.MuteVideo(false);
    EXPECT_EQ(!peer_->Muted(p->GetVideoTrack()), row.watched);
    // Clears up between rows: the stream's media goes while the connection still exists, then the
    // connection, then the fake restarts with default options for the next Connect().
    s.ReleaseLocal();
    pc_ = nullptr;
    Start(corvid::fake::Options());
  }
}

// Capture pauses only when the camera is off and its picture is unseen; either one alone keeps it
// running. Whether the far side watches plays no part in it.
TEST_F(StreamTest, ACameraCapturesWhileItIsOnOrItsPictureIsSeen) {
  pc_ = Connect();
  QMRTCMediaStream s;
  s.CreateLocal(&events_, json::parse(R"({"video":true,"local":true,"id":"c"})"));
  auto* p = Provider();
  // Made off, with no view yet.
  EXPECT_TRUE(peer_->CapturePaused(p->GetVideoTrack()));
  struct Step {
    const char* name;
    std::function<void()> act;
    bool paused;
  };
  // The steps build on each other, so their order matters. "Turned on" runs while unseen and
  // resumes capture; "turned off again" is still unseen and therefore pauses.
  const Step kSteps[] = {
      {"seen while off (a preview)", [&] { s.SetPictureSeen(true); }, false},
      {"unseen while off", [&] { s.SetPictureSeen(false); }, true},
      {"turned on", [&] { s.MuteVideo(false); }, false},
      {"unwatched and unseen while on", [&] { s.SetVideoWatched(false); }, false},
      {"turned off again", [&] { s.MuteVideo(true); }, true},
      {"another camera while off", [&] { s.SwitchCamera("another"); }, true},
      {"seen", [&] { s.SetPictureSeen(true); }, false},
  };
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.name);
    step.act();
    ASSERT_NE(p->GetVideoTrack(), nullptr);
    EXPECT_EQ(peer_->CapturePaused(p->GetVideoTrack()), step.paused);
  }
  // A screen never pauses.
  QMRTCMediaStream screen;
  screen.CreateLocal(&events_, json::parse(R"({"screen":true,"local":true,"id":"scr"})"));
  const size_t pauses = fake::CallCount("PauseVideoCapture");
  // Unseen and off together would pause a camera, so an unchanged call count shows that a screen
  // stream is exempt.
  screen.SetPictureSeen(false);
  screen.MuteVideo(true);
  EXPECT_EQ(fake::CallCount("PauseVideoCapture"), pauses);
}

TEST_F(StreamTest, ACameraThatDoesNotOpenReportsTwoThenZero) {
  fake::Options o;
  o.failingCameras = {"*"};
  Start(o);
  pc_ = Connect();
  QMRTCMediaStream s;
  s.CreateLocal(&events_, json::parse(R"({"audio":true,"video":true,"local":true,"enableAudio":true})"));
  // A camera failure does not end the creation: 2 reports the camera, the microphone is still set
  // up, and 0 closes the sequence. video() turns false although the configuration asked for it.
  EXPECT_EQ(events_.seen, (std::vector<std::string>{"2", "0"}));
  EXPECT_FALSE(s.video());
  EXPECT_TRUE(s.audio());
  EXPECT_EQ(s.videoTrackId(), "");
  EXPECT_FALSE(s.audioTrackId().empty());
  EXPECT_TRUE(s.HasMedia());
}

// IsScreen() also answers to the "mtype" text, whereas the choice of track goes by the "screen"
// flag. A stream that calls itself a screen can therefore hold a camera track.
TEST_F(StreamTest, AScreenMtypeWithoutTheScreenFlagTakesTheCameraPath) {
  pc_ = Connect();
  QMRTCMediaStream s;
  s.CreateLocal(&events_, json::parse(R"({"mtype":"screen","video":true,"local":true})"));
  EXPECT_TRUE(s.IsScreen());
  EXPECT_EQ(fake::CallCount("CreateScreenTrack"), 0u);
  EXPECT_EQ(fake::CallCount("CreateVideoTrack"), 1u);
}

TEST_F(StreamTest, ALocalStreamIsPublishedAndReleasedARemoteOneNever) {
  pc_ = Connect();
  QMRTCMediaStream local, remote;
  local.CreateLocal(&events_, json::parse(R"({"video":true,"local":true,"id":"l"})"));
  remote.ParseConfig(json::parse(R"({"id":"r"})"));
  const uint64_t mark = Mark();
  local.Publish();
  remote.Publish();
  remote.ReleaseLocal();
  EXPECT_EQ(peer_->PublishedStreams(), (std::vector<std::string>{"l"}));
  // Fetched before the release, because afterwards the stream no longer has media to ask for.
  const auto handle = local.localStream();
  local.ReleaseLocal();
  // The stream leaves the connection before it is released. There is no ReleaseVideoTrack in the
  // list, so the camera track is not released here. Publish and ReleaseLocal on the remote stream
  // add no calls.
  EXPECT_EQ(PeerCallsSince(mark),
            (std::vector<std::string>{"AddStream l", "RemoveStream l", "ReleaseMediaStream l"}));
  EXPECT_TRUE(peer_->IsReleased(handle));
  EXPECT_FALSE(local.HasMedia());
  // A second release finds nothing left and makes no call; the count stays at 3.
  local.ReleaseLocal();
  EXPECT_EQ(PeerCallsSince(mark).size(), 3u);
}

TEST_F(StreamTest, RenderersOfALocalStreamSitOnTheCameraTrack) {
  pc_ = Connect();
  QMRTCMediaStream s;
  s.CreateLocal(&events_, json::parse(R"({"video":true,"local":true,"enableVideo":true})"));
  auto camera = Provider()->GetVideoTrack();
  Renderer a, b;
  // Four calls leave two renderers and two sinks: the repeated &a and the null are ignored.
  s.AddRenderer(&a);
  s.AddRenderer(&a);
  s.AddRenderer(nullptr);
  s.AddRenderer(&b);
  EXPECT_EQ(s.RendererCount(), 2u);
  EXPECT_EQ(fake::CallCount("AddVideoSink"), 2u);
  corvid::VideoFrame frame;
  frame.width = 64;
  peer_->DeliverFrame(camera, frame);
  ASSERT_TRUE(peer_->WaitIdle());
  EXPECT_EQ(a.frames.load(), 1);
  EXPECT_EQ(a.width.load(), 64);
  s.RemoveRenderer(&a);
  EXPECT_EQ(s.RendererCount(), 1u);
  // Removing one renderer takes only its own sink off the track; b's stays.
  EXPECT_EQ(peer_->SinkCount(camera), 1u);
  s.RemoveAllRenderers();
  EXPECT_EQ(s.RendererCount(), 0u);
  EXPECT_EQ(peer_->SinkCount(camera), 0u);
  // A sink the library refuses is not kept.
  fake::Options o = fake::GetOptions();
  o.addSinkResult = -5;
  fake::SetOptions(o);
  s.AddRenderer(&a);
  EXPECT_EQ(s.RendererCount(), 0u);
}

TEST_F(StreamTest, ARemoteStreamKeepsOneRendererOnItsTrack) {
  pc_ = Connect();
  ASSERT_EQ(pc_->SetRemoteDescription(fake::RemoteOffer({{"far", "fv", 1212121212u}}), false), 1);
  // The remote track is announced through a callback, so LastRemoteTrack() has to wait for it.
  ASSERT_TRUE(cb_.Wait("OnAddRemoteVideoTrack far"));
  QMRTCMediaStream s;
  s.ParseConfig(json::parse(R"({"id":"far"})"));
  // Attaching the track is enough to turn video() on, though the configuration has no "video" key,
  // and the track id comes from the track.
  s.SetRemoteVideoTrack(cb_.LastRemoteTrack());
  EXPECT_TRUE(s.video());
  EXPECT_EQ(s.videoTrackId(), "fv");
  EXPECT_TRUE(s.HasMedia());
  Renderer a, b;
  s.AddRenderer(&a);
  // Unlike a local stream, a remote one replaces its renderer: the frame delivered below reaches b
  // once and a not at all.
  s.AddRenderer(&b);
  EXPECT_EQ(s.RendererCount(), 1u);
  EXPECT_EQ(peer_->SinkCount(s.remoteTrack()), 1u);
  peer_->DeliverFrame(s.remoteTrack(), corvid::VideoFrame());
  ASSERT_TRUE(peer_->WaitIdle());
  EXPECT_EQ(a.frames.load(), 0);
  EXPECT_EQ(b.frames.load(), 1);
}

TEST_F(StreamTest, ALocalScreenStreamLeavesItsRenderersWhenAllAreRemoved) {
  pc_ = Connect();
  QMRTCMediaStream camera, screen;
  camera.CreateLocal(&events_, json::parse(R"({"video":true,"local":true})"));
  screen.CreateLocal(&events_, json::parse(R"({"screen":true,"local":true})"));
  Renderer r;
  screen.AddRenderer(&r);
  EXPECT_EQ(screen.RendererCount(), 1u);
  screen.RemoveAllRenderers();
  // With a connection present, the call leaves both the set and the sink in place for a local
  // screen stream: one before, one after.
  EXPECT_EQ(screen.RendererCount(), 1u);
  EXPECT_EQ(peer_->SinkCount(Provider()->GetVideoTrack()), 1u);
  // Without a peer connection the set is emptied all the same.
  Provider()->TakePeerConnection();
  screen.RemoveAllRenderers();
  EXPECT_EQ(screen.RendererCount(), 0u);
}

TEST_F(StreamTest, ACameraSwitchReplacesTheTrackAndKeepsTheRenderers) {
  pc_ = Connect();
  QMRTCMediaStream s;
  s.CreateLocal(&events_, json::parse(R"({"video":true,"local":true,"id":"cs"})"));
  s.Publish();
  Renderer r;
  s.AddRenderer(&r);
  auto old = Provider()->GetVideoTrack();
  const uint64_t mark = Mark();
  // Longer than the 255 characters that reach CreateVideoTrack; the rest of the id is cut off.
  const std::string longId(300, 'x');
  s.SwitchCamera(longId);
  // The old track is taken down completely before the new one is created. The new one is muted and
  // paused before it joins the stream, so it never sends while video is off. The sinks return
  // last, and the stream then reads its new track id.
  EXPECT_EQ(PeerCallsSince(mark),
            (std::vector<std::string>{"RemoveAllVideoSinks video_cs", "RemoveVideoTrack cs",
                                      "ReleaseVideoTrack video_cs", "CreateVideoTrack cameraTest",
                                      "MuteVideoTrack cameraTest",
                                      // off, and nobody sees it: it captures nothing
                                      "PauseVideoCapture cameraTest", "ReplaceVideoTrack cameraTest",
                                      "AddVideoTrack cs", "AddVideoSink cameraTest",
                                      "GetVideoTrackId cameraTest"}));
  EXPECT_EQ(fake::Calls("CreateVideoTrack").back().args[1], std::string(255, 'x'));
  auto now = Provider()->GetVideoTrack();
  EXPECT_NE(now, old);
  EXPECT_TRUE(peer_->IsReleased(old));
  EXPECT_EQ(peer_->SinkCount(now), 1u);
  EXPECT_EQ(s.videoTrackId(), "cameraTest");
  // The media stream stays the same and only its track is exchanged, so exactly one label remains.
  EXPECT_EQ(peer_->TrackLabels(s.localStream()), (std::vector<std::string>{"cameraTest"}));
}

TEST_F(StreamTest, ASwitchToACameraThatDoesNotOpenLeavesNoCameraAndRefreshesTheDevices) {
  pc_ = Connect();
  QMRTCMediaStream s;
  s.CreateLocal(&events_, json::parse(R"({"video":true,"local":true,"enableVideo":true})"));
  fake::Options o = fake::GetOptions();
  o.failingCameras = {"gone"};
  fake::SetOptions(o);
  const size_t queries = fake::CallCount("GetDevices");
  s.SwitchCamera("gone");
  EXPECT_EQ(Provider()->GetVideoTrack(), nullptr);
  // The count only has to grow, so the test does not depend on how many queries a refresh takes.
  EXPECT_GT(fake::CallCount("GetDevices"), queries);
  // Counted over the whole test: "enableVideo" made the first camera start unmuted, and the failed
  // switch left no track to mute.
  EXPECT_EQ(fake::CallCount("MuteVideoTrack"), 0u);
  // Without a peer connection a switch does nothing.
  Provider()->TakePeerConnection();
  const uint64_t mark = Mark();
  s.SwitchCamera("cam");
  EXPECT_TRUE(PeerCallsSince(mark).empty());
}

}  // namespace
