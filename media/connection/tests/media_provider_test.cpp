#include "rtcmedia/media_provider.h"

#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "glog_lines.h"
#include "provider_fixture.h"
#include "rtc/capture_arguments.h"
#include "rtcmedia_ids.h"


namespace {

using rtcmediatest::Mark;

namespace fake = corvid::fake;
using nlohmann::json;
using QMRTCMediaSdk::QMRTCMediaprovider;
using QMRTCMediaSdk::RTCOptions;

using ProviderTest = ProviderFixture;

std::vector<std::string> Names(const std::vector<fake::Call>& calls) {
  std::vector<std::string> out;
  for (const fake::Call& c : calls) out.push_back(c.name);
  return out;
}

// Calls into peer connections since the mark, by name.
std::vector<std::string> PeerCallNamesSince(uint64_t mark) {
  std::vector<std::string> out;
  for (const fake::Call& c : fake::Calls()) {
    if (c.seq > mark && c.object.compare(0, 2, "pc") == 0) out.push_back(c.name);
  }
  return out;
}

TEST_F(ProviderTest, KeepsOnePeerConnectionUntilItIsTakenOut) {
  auto first = Connect(json::parse(R"([{"url":"stun:a.test","username":"","credential":""}])"));
  ASSERT_NE(first, nullptr);
  auto again = Provider()->CreatePeerConnection(
      json::parse(R"([{"url":"turn:b.test","username":"u","credential":"c"}])"), &cb_);
  EXPECT_EQ(again, first);
  EXPECT_EQ(fake::CallCount("CreatePeerConnection"), 1u);
  ASSERT_EQ(peer_->IceServers().size(), 1u);
  EXPECT_EQ(peer_->IceServers()[0].url, "stun:a.test");

  auto taken = Provider()->TakePeerConnection();
  EXPECT_EQ(taken, first);
  EXPECT_EQ(Provider()->GetPeerConnection(), nullptr);
  taken.reset();
  again.reset();
  first.reset();
  EXPECT_TRUE(peer_->Released());
  auto next = Connect(json::parse(R"([{"url":"turn:b.test","username":"u","credential":"c"}])"));
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(peer_->Name(), "pc2");
  ASSERT_EQ(peer_->IceServers().size(), 1u);
  EXPECT_EQ(peer_->IceServers()[0].username, "u");
  EXPECT_EQ(peer_->IceServers()[0].credential, "c");
}

TEST_F(ProviderTest, IceServerEntriesWithoutCredentialsOrUrlNeverThrow) {
  struct Row {
    const char* servers;
    std::vector<std::string> expected;  // "url|username|credential" per server
  };
  const Row rows[] = {
      {R"([{"url":"stun:s.test"}])", {"stun:s.test||"}},
      {R"([{"url":"turn:t.test","username":"u"},{"credential":"c","url":"turn:x.test"}])",
       {"turn:t.test|u|", "turn:x.test||c"}},
      {R"([{"username":"u","credential":"c"},{"url":"stun:ok.test"}])", {"stun:ok.test||"}},
      {R"([{"url":5},{"url":null},"stun:plain.test",[],{"url":"stun:y.test","username":7}])",
       {"stun:y.test||"}},
      {R"({"url":"stun:obj.test"})", {}},
      {R"("stun:text.test")", {}},
      {R"(12)", {}},
      {R"(null)", {}},
      {R"([])", {}},
  };
  for (const Row& r : rows) {
    Clear();
    auto pc = Connect(json::parse(r.servers));
    ASSERT_NE(pc, nullptr) << r.servers;
    std::vector<std::string> got;
    for (const corvid::IceServer& s : peer_->IceServers()) {
      got.push_back(s.url + "|" + s.username + "|" + s.credential);
    }
    EXPECT_EQ(got, r.expected) << r.servers;
  }
}

TEST_F(ProviderTest, ASkippedIceServerEntryIsLoggedWithoutItsSecrets) {
  GlogLines log;
  Connect(json::parse(R"([{"username":"user","credential":"hunter2"}])"));
  EXPECT_TRUE(log.Has("iceServices entry 0 has no url, skipped"));
  EXPECT_EQ(log.lines.CountIf(nimbotest::Contains("hunter2")), 0u);
  EXPECT_TRUE(peer_->IceServers().empty());
}

TEST_F(ProviderTest, ConcurrentCallersGetTheOneConnectionMadeOnce) {
  std::vector<std::thread> threads;
  std::vector<QMRTCMediaprovider::PeerConnection> got(8);
  for (size_t i = 0; i < got.size(); ++i) {
    threads.emplace_back([&, i] { got[i] = Provider()->CreatePeerConnection(json(), &cb_); });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(fake::CallCount("CreatePeerConnection"), 1u);
  for (const auto& pc : got) EXPECT_EQ(pc, got[0]);
  EXPECT_NE(got[0], nullptr);
}

TEST_F(ProviderTest, TheCameraOpensAtItsOwnSizeAndTheStreamsSizeOnlyReachesTheConstraints) {
  Connect();
  struct Row {
    int width, height, rate;
    const char* constraints;
  };
  const Row rows[] = {
      {1280, 720, 30, "1280,320,720,180,30,5,1,1,0,1,0,1"},
      {640, 360, 15, "640,320,360,180,15,5,1,1,0,1,0,1"},
  };
  for (const Row& r : rows) {
    const uint64_t mark = Mark();
    bool audio = true, video = true;
    auto stream = Provider()->CreateLocalStream("s", "cam1", &audio, &video, r.width, r.height,
                                                r.rate, true, true, false);
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(audio);
    EXPECT_TRUE(video);
    for (const fake::Call& c : fake::Calls()) {
      if (c.seq <= mark) continue;
      if (c.name == "CreateAudioTrack") {
        EXPECT_EQ(c.args, (std::vector<std::string>{"audio_s", r.constraints}));
      }
      if (c.name == "CreateVideoTrack") {
        EXPECT_EQ(c.args, (std::vector<std::string>{"video_s", "cam1", "1280", "720", "20", "none"}));
      }
    }
    EXPECT_EQ(peer_->TrackLabels(stream), (std::vector<std::string>{"audio_s", "video_s"}));
  }
}

TEST_F(ProviderTest, ATrackNotEnabledIsAddedMutedAndAFlagAsksForItsTrackOnly) {
  Connect();
  bool audio = true, video = true;
  auto stream =
      Provider()->CreateLocalStream("s", "cam", &audio, &video, 1280, 720, 30, false, false, true);
  EXPECT_TRUE(peer_->Muted(Provider()->GetAudioTrack()));
  EXPECT_TRUE(peer_->Muted(Provider()->GetVideoTrack()));
  EXPECT_EQ(peer_->TrackLabels(stream), (std::vector<std::string>{"audio_s", "video_s"}));
  Provider()->ReleaseAll();

  const uint64_t mark = Mark();
  audio = false;
  video = true;
  stream =
      Provider()->CreateLocalStream("v", "cam", &audio, &video, 1280, 720, 30, true, false, false);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(Provider()->GetLocalStream(), stream);
  EXPECT_EQ(peer_->TrackLabels(stream), (std::vector<std::string>{"video_v"}));
  EXPECT_FALSE(peer_->Muted(Provider()->GetVideoTrack()));
  EXPECT_EQ(Provider()->GetAudioTrack(), nullptr);
  EXPECT_EQ(PeerCallNamesSince(mark), (std::vector<std::string>{"CreateLocalMediaStream",
                                                            "CreateVideoTrack", "AddVideoTrack"}));
}

TEST_F(ProviderTest, MediaThatCannotBeHadClearsItsFlag) {
  fake::Options o;
  o.failingCameras = {"*"};
  o.audioTrackFails = true;
  Start(o);
  Connect();
  GlogLines log;
  bool audio = true, video = true;
  auto stream =
      Provider()->CreateLocalStream("s", "cam", &audio, &video, 1280, 720, 30, true, true, false);
  EXPECT_NE(stream, nullptr);
  EXPECT_FALSE(audio);
  EXPECT_FALSE(video);
  EXPECT_TRUE(log.Has("access camera deny."));
  EXPECT_TRUE(peer_->TrackLabels(stream).empty());
}

TEST_F(ProviderTest, TheScreenTracksCaptureArgumentFollowsTheTable) {
  ASSERT_EQ(QMRTCMediaSdk::kCaptureArgumentRows, 4u);
  struct Row {
    int mouse;
    bool cm;
    const char* argument;
  };
  const Row rows[] = {{1, false, "1"}, {1, true, "0"}, {0, true, "1"}, {2, true, "0"}, {0, false, "1"}};
  Connect();
  for (const Row& r : rows) {
    Provider()->SetScreenCaptureFlags(r.mouse, r.cm);
    auto stream = Provider()->CreateScreenStream("scr");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(Provider()->GetScreenStream(), stream);
    EXPECT_EQ(fake::Calls("CreateScreenTrack").back().args,
              (std::vector<std::string>{"screen_scr", "15", r.argument}))
        << r.mouse << r.cm;
    EXPECT_EQ(peer_->TrackLabels(stream), (std::vector<std::string>{"screen_scr"}));
    Provider()->ReleaseScreen();
  }
  for (const auto& row : QMRTCMediaSdk::kCaptureArguments) {
    EXPECT_EQ(QMRTCMediaSdk::ScreenCaptureArgument(row.mouseStream ? 1 : 0, row.cmMeeting),
              row.argument);
  }
}

TEST_F(ProviderTest, ReleaseAllEndsTheLocalMediaOnceAndKeepsTheConnection) {
  auto pc = Connect();
  bool audio = true, video = true;
  auto stream =
      Provider()->CreateLocalStream("s", "cam", &audio, &video, 1280, 720, 30, true, true, false);
  auto screen = Provider()->CreateScreenStream("scr");
  pc->AddStream(stream);
  const uint64_t mark = Mark();
  Provider()->ReleaseAll();
  EXPECT_EQ(PeerCallNamesSince(mark),
            (std::vector<std::string>{"RemoveVideoTrack", "ReleaseVideoTrack", "RemoveVideoTrack",
                                      "ReleaseVideoTrack", "RemoveAudioTrack", "ReleaseAudioTrack",
                                      "RemoveStream", "ReleaseMediaStream"}));
  EXPECT_EQ(fake::Calls("ReleaseVideoTrack")[0].args, (std::vector<std::string>{"screen_scr"}));
  EXPECT_TRUE(peer_->IsReleased(stream));
  EXPECT_EQ(Provider()->GetLocalStream(), nullptr);
  EXPECT_EQ(Provider()->GetScreenTrack(), nullptr);
  EXPECT_EQ(Provider()->GetScreenStream(), screen);
  EXPECT_EQ(Provider()->GetPeerConnection(), pc);
  const uint64_t second = Mark();
  Provider()->ReleaseAll();
  Provider()->ReleaseScreen();
  EXPECT_TRUE(PeerCallNamesSince(second).empty());
}

TEST_F(ProviderTest, ReleasesRacingEachOtherReleaseEachHandleOnce) {
  Connect();
  bool audio = true, video = true;
  Provider()->CreateLocalStream("s", "cam", &audio, &video, 1280, 720, 30, true, true, false);
  Provider()->CreateScreenStream("scr");
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back([] { QMRTCMediaprovider::GetInstance()->ReleaseAll(); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(fake::CallCount("ReleaseVideoTrack"), 2u);
  EXPECT_EQ(fake::CallCount("ReleaseAudioTrack"), 1u);
  EXPECT_EQ(fake::CallCount("ReleaseMediaStream"), 1u);
}

TEST_F(ProviderTest, FieldTrialsGrowWithEachInit) {
  EXPECT_EQ(std::string(QMRTCMediaSdk::kInitialFieldTrials),
            "WebRTC-Audio-SendSideBwe/Enabled/WebRTC-Audio-ABWENoTWCC/Enabled/");
  const uint64_t mark = Mark();
  const std::string before = Provider()->GetFieldTrials();
  EXPECT_EQ(fake::FieldTrials(), before);
  RTCOptions& options = RTCOptions::GetInstance();
  options.SetAllocatorIgnoresBwe(true);
  options.SetHowlingSuppression(true);
  const std::string both =
      "QenMeeting-BWE-AllocatorIgnoreBWE/Enabled/HowlingSuppression/Enabled/";
  EXPECT_TRUE(Provider()->Init());
  EXPECT_EQ(fake::FieldTrials(), before + both);
  EXPECT_TRUE(Provider()->Init());
  EXPECT_EQ(fake::FieldTrials(), before + both + both);
  options.SetAllocatorIgnoresBwe(false);
  options.SetHowlingSuppression(false);
  EXPECT_TRUE(Provider()->Init());
  EXPECT_EQ(fake::FieldTrials(), before + both + both);
  std::vector<fake::Call> since;
  for (const fake::Call& c : fake::Calls()) {
    if (c.seq > mark) since.push_back(c);
  }
  EXPECT_EQ(Names(since), (std::vector<std::string>{"SetFieldTrails", "Create", "Destroy",
                                                            "SetFieldTrails", "Create", "Destroy",
                                                            "SetFieldTrails", "Create", "Destroy"}));
}

TEST_F(ProviderTest, ANewFactoryLeavesTheConnectionAndAFailedOneMakesNone) {
  auto pc = Connect();
  fake::Options o;
  o.createState = corvid::kFactoryCreateFailed;
  fake::SetOptions(o);
  EXPECT_FALSE(Provider()->Init());
  EXPECT_EQ(Provider()->GetPeerConnection(), pc);
  EXPECT_EQ(Provider()->CreatePeerConnection(json(), &cb_), pc);
  Provider()->TakePeerConnection();
  EXPECT_EQ(Provider()->CreatePeerConnection(json(), &cb_), nullptr);
  corvid::DeviceLists devices;
  devices.cameras = {{"kept", "k"}};
  Provider()->GetDevices(&devices);
  ASSERT_EQ(devices.cameras.size(), 1u);
  EXPECT_EQ(devices.cameras[0].id, "k");
}

TEST_F(ProviderTest, WithoutAConnectionNothingReachesTheLibrary) {
  const uint64_t mark = Mark();
  bool audio = true, video = true;
  EXPECT_EQ(Provider()->CreateLocalStream("s", "c", &audio, &video, 1, 1, 1, true, true, true),
            nullptr);
  EXPECT_EQ(Provider()->CreateScreenStream("s"), nullptr);
  EXPECT_EQ(Provider()->SetRemoteDescription("v=0", true), -1);
  EXPECT_EQ(Provider()->SetLocalDescription(nullptr, "v=0", 0, nullptr), -1);
  EXPECT_EQ(Provider()->CreateOffer({}), -1);
  EXPECT_EQ(Provider()->CreateAnswer({}), -1);
  EXPECT_EQ(Provider()->SendData("x"), -1);
  EXPECT_EQ(Provider()->AddVideoSink(nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(Provider()->RemoveAllVideoSinks(nullptr), -1);
  EXPECT_EQ(Provider()->GetVideoTrackId(nullptr), "");
  Provider()->MuteAudioTrack(nullptr, true);
  Provider()->ReleaseAll();
  EXPECT_TRUE(PeerCallNamesSince(mark).empty());
}

TEST_F(ProviderTest, DescriptionsAndDataGoToTheConnectionWithTheirLogLines) {
  auto pc = Connect();
  GlogLines log;
  std::atomic<int> done{-1};
  EXPECT_EQ(Provider()->SetLocalDescription(nullptr, fake::RemoteOffer(), 0,
                                            [&](bool ok) { done = ok; }),
            0);
  ASSERT_TRUE(peer_->WaitIdle());
  EXPECT_EQ(done.load(), 1);
  EXPECT_EQ(Provider()->SetRemoteDescription(fake::RemoteAnswerFor(peer_->LocalDescription()), true),
            1);
  EXPECT_TRUE(log.Has("mediaSetLocalSdp"));
  EXPECT_TRUE(log.Has("mediaSetRemoteSdp"));
  ASSERT_TRUE(cb_.Wait("OnDataChannelStateChange 1"));
  EXPECT_EQ(Provider()->SendData("{\"type\":\"chatMsg\"}"), 0);
  EXPECT_EQ(fake::Calls("SendData")[0].args[0], "{\"type\":\"chatMsg\"}");
  corvid::OfferAnswerOptions restart;
  restart.iceRestart = true;
  EXPECT_EQ(Provider()->CreateOffer(restart), 0);
  EXPECT_EQ(fake::Calls("CreateOffer")[0].args,
            (std::vector<std::string>{"-1", "-1", "1", "1", "1", "0"}));
  Provider()->SetConfigIntVar(3, 9);
  EXPECT_EQ(Provider()->GetConfigIntVar(3), 9);
}

}  // namespace
