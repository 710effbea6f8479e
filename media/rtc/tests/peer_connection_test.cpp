/*
 * Runs the peer connection interface against the fake backend and checks its return values, the
 * callback lines a recorder collects and the calls the fake notes down. The fixture's Open resets
 * the fake, then makes the factory and the connection; Publish and Negotiate carry a test through
 * a stream and a full offer and answer round. Callbacks arrive on the connection's own thread, so
 * a test waits for a line or for the peer to fall idle before it reads what they left. The later
 * tests leave the fixture and use the factory's statics, whose options and environment settings
 * hold for the whole process.
 */
#include "rtc/peer_connection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nimbotest/recorder.h"
#include "rtcfake/fake_rtc.h"
#include "rtctest/recording_callback.h"

namespace {

namespace fake = corvid::fake;
using corvid::PeerConnectionFactoryInterface;
using corvid::PeerConnectionInterface;
using rtctest::RecordingCallback;

// A fresh fake, its factory, one peer connection and what it calls back.
class PeerConnectionTest : public ::testing::Test {
 protected:
  // Reset comes before Create so that the factory and the connection are made under these options,
  // and LastPeer comes after CreatePeerConnection because it is the newest peer that is wanted.
  // The ASSERT macros need a function that returns void, which is why the results go into members.
  void Open(fake::Mode mode = fake::Mode::kAutomatic) {
    fake::Options options;
    options.mode = mode;
    fake::Reset(options);
    created_ = PeerConnectionFactoryInterface::Create();
    ASSERT_EQ(created_->state, 0);
    ASSERT_NE(created_->factory, nullptr);
    pc_ = created_->factory->CreatePeerConnection(
        {{"", "", "stun:stun.example.test:3478"}, {"user", "secret", "turn:turn.example.test"}},
        &cb_, 0);
    ASSERT_NE(pc_, nullptr);
    peer_ = fake::LastPeer();
    ASSERT_NE(peer_, nullptr);
  }

  // Ends the connection while cb_ and created_ are still alive. A test that has already released
  // pc_ loses nothing here, as resetting an empty pointer does nothing.
  void TearDown() override { pc_.reset(); }

  // A published stream "s1" with tracks "audio_s1" and "video_s1".
  corvid::MediaStreamHandle Publish(const std::string& label = "s1") {
    // The tracks go into the stream before AddStream hands it to the connection. The checks are
    // EXPECT and not ASSERT because a function that returns a value cannot hold a fatal assertion.
    auto stream = pc_->CreateLocalMediaStream(label);
    auto audio = pc_->CreateAudioTrack("audio_" + label, {});
    auto video = pc_->CreateVideoTrack("video_" + label, "cam0", 1280, 720, 20, nullptr);
    EXPECT_EQ(pc_->AddAudioTrack(stream, audio), 0);
    EXPECT_EQ(pc_->AddVideoTrack(stream, video), 0);
    EXPECT_EQ(pc_->AddStream(stream), 0);
    return stream;
  }

  // Offer, set it, and set the far side's answer; returns the offer.
  std::string Negotiate(const std::vector<fake::RemoteSender>& senders = {},
                        corvid::OfferAnswerOptions options = {}) {
    // Lines of earlier rounds stay in the recorder, so the wait below has to ask for one more than
    // there are now. With one offer recorded it waits for the second; asking for one would return
    // at once and pick up the old description.
    const size_t offers = cb_.Lines("OnGetLocalDescriptionSuccess offer").size();
    EXPECT_EQ(pc_->CreateOffer(options), 0);
    EXPECT_TRUE(cb_.Wait("OnGetLocalDescriptionSuccess offer", offers + 1));
    const std::string offer = cb_.LastDescription();
    // Three values tell the outcomes apart: -1 means the completion has not run, 0 that it was
    // given false, 1 that it was given true. The lambda refers to this local, so the WaitIdle
    // below must come before the function returns.
    std::atomic<int> done{-1};
    EXPECT_EQ(pc_->SetLocalDescription(offer, 0, [&](bool ok) { done = ok ? 1 : 0; }), 0);
    EXPECT_TRUE(peer_->WaitIdle());
    EXPECT_EQ(done.load(), 1);
    // This call reports acceptance with 1, where the others here do so with 0. Its true marks the
    // text as an answer.
    EXPECT_EQ(pc_->SetRemoteDescription(fake::RemoteAnswerFor(offer, senders), true), 1);
    EXPECT_TRUE(peer_->WaitIdle());
    return offer;
  }

  // Declared first and so destroyed last: the connection is given its address and may call it
  // until pc_ is gone.
  RecordingCallback cb_;
  std::unique_ptr<corvid::FactoryCreateResult> created_;
  std::unique_ptr<PeerConnectionInterface> pc_;
  std::shared_ptr<fake::Peer> peer_;
};

// Takes one round from the published stream to the open data channel and pins down the exact order
// of the callbacks, including that the far track is announced before the remote description's
// result.
TEST_F(PeerConnectionTest, AnOfferAnswerRoundRunsIceToCompletedAndOpensTheDataChannel) {
  Open();
  Publish();
  // Waiting here makes the request for negotiation the first line, before Negotiate adds any of
  // its own.
  ASSERT_TRUE(cb_.Wait("OnRenegotiationNeeded 0"));
  Negotiate({{"far", "farvideo", 1234567890}});
  // The whole list is compared, so a missing, extra or reordered line fails. Negotiate ends with
  // WaitIdle, which is why the snapshot already holds the ICE and data channel lines.
  EXPECT_EQ(cb_.lines.Snapshot(),
            (std::vector<std::string>{
                "OnRenegotiationNeeded 0",
                "OnGetLocalDescriptionSuccess offer",
                "OnSignalingChange 1",
                "OnIceGatheringChange 1",
                "OnIceCandidate 0 0 candidate:1 1 udp 2122260223 127.0.0.1 50001 typ host "
                "generation 0 ufrag fk1g0 network-id 1",
                "OnIceCandidate 0 0 candidate:2 1 tcp 1518280447 127.0.0.1 9 typ host tcptype "
                "active generation 0 ufrag fk1g0 network-id 1",
                "OnIceGatheringChange 2",
                "OnSignalingChange 0",
                "OnAddRemoteVideoTrack far",
                "onSetRemoteSdpResult 1",
                "OnIceConnectionChange 1",
                "OnIceConnectionChange 2",
                "OnIceConnectionChange 3",
                "onRemoteDataChannelCreated",
                "OnDataChannelStateChange 1",
            }));
  EXPECT_EQ(pc_->GetSignalingState(), corvid::kSignalingStable);
  EXPECT_EQ(pc_->GetVideoTrackId(cb_.LastRemoteTrack()), "farvideo");
  EXPECT_EQ(pc_->SendData("hello"), 0);
  EXPECT_TRUE(peer_->DataChannelOpen());
  // Every callback came from the connection's one thread.
  const auto threads = cb_.Threads();
  // The set holds distinct thread ids, so size 1 means one thread made all the calls; the next
  // check shows it was not the test's thread.
  ASSERT_EQ(threads.size(), 1u);
  EXPECT_NE(*threads.begin(), std::this_thread::get_id());
}

// Here the far side offers first. The answer has to repeat the three mids of that offer in its
// BUNDLE group and place the local stream's video in a section that sends and receives.
TEST_F(PeerConnectionTest, AServerOfferIsAnsweredWithItsOwnSectionsAndMids) {
  Open();
  Publish();
  ASSERT_TRUE(cb_.Wait("OnRenegotiationNeeded 0"));
  // The false marks the text as an offer, which moves the signaling state to have-remote-offer;
  // CreateAnswer needs that state, as the next test shows.
  ASSERT_EQ(pc_->SetRemoteDescription(fake::RemoteOffer({{"far", "fv", 2222222222u}}), false), 1);
  ASSERT_TRUE(peer_->WaitIdle());
  EXPECT_EQ(pc_->GetSignalingState(), corvid::kSignalingHaveRemoteOffer);
  ASSERT_EQ(pc_->CreateAnswer({}), 0);
  ASSERT_TRUE(cb_.Wait("OnGetLocalDescriptionSuccess answer"));
  const std::string answer = cb_.LastDescription();
  EXPECT_NE(answer.find("a=group:BUNDLE 0 1 2\r\n"), std::string::npos);
  EXPECT_NE(answer.find("a=setup:active\r\n"), std::string::npos);
  EXPECT_NE(answer.find("a=msid:s1 video_s1\r\n"), std::string::npos);
  EXPECT_NE(answer.find("a=sendrecv\r\n"), std::string::npos);
  std::atomic<int> done{-1};
  ASSERT_EQ(pc_->SetLocalDescription(answer, 0, [&](bool ok) { done = ok; }), 0);
  // Setting the answer is what starts ICE here, so the wait is for state 3. The completion must
  // have run by then, and done is read without a further wait.
  ASSERT_TRUE(cb_.Wait("OnIceConnectionChange 3"));
  EXPECT_EQ(done.load(), 1);
  EXPECT_EQ(pc_->GetSignalingState(), corvid::kSignalingStable);
  EXPECT_EQ(peer_->LocalDescription(), answer);
}

// Covers the different ways a request can fail: through a callback line, through the return value
// alone, or through both the return value and the completion.
TEST_F(PeerConnectionTest, RequestsOutOfTurnFailThroughTheirCallbacks) {
  Open();
  // No remote offer to answer, and no local offer an answer could meet.
  ASSERT_EQ(pc_->CreateAnswer({}), 0);
  ASSERT_TRUE(cb_.Wait("onGetLocalDescriptionFailed"));
  // The return value 1 says only that the text was taken. That an answer does not fit without a
  // local offer comes later, as result 0 in the callback.
  ASSERT_EQ(pc_->SetRemoteDescription(fake::RemoteOffer(), true), 1);
  ASSERT_TRUE(cb_.Wait("onSetRemoteSdpResult 0"));
  // Text that is no description is refused at once and calls nothing back.
  EXPECT_EQ(pc_->SetRemoteDescription("hello", false), 0);
  std::atomic<int> done{-1};
  // A refused local description returns -1 and still runs its completion with false, so done goes
  // from -1 to 0.
  EXPECT_EQ(pc_->SetLocalDescription("", 0, [&](bool ok) { done = ok; }), -1);
  ASSERT_TRUE(peer_->WaitIdle());
  EXPECT_EQ(done.load(), 0);
  EXPECT_EQ(pc_->SendData("early"), -1);
  EXPECT_FALSE(pc_->AddIceCandidate("candidate:1 1 udp 1 127.0.0.1 9 typ host", "0", 0));
  // Two lines in all, the failed answer and the refused remote answer. The refusals after them,
  // told by their return values, added none.
  EXPECT_EQ(cb_.lines.Count(), 2u);
  EXPECT_EQ(pc_->GetSignalingState(), corvid::kSignalingStable);
}

// A stream added while an offer is open must not ask for negotiation at once; the request is held
// back and comes after the answer has brought the state back to stable.
TEST_F(PeerConnectionTest, ARenegotiationAskedForMidOfferWaitsForStable) {
  Open();
  Publish("s1");
  ASSERT_TRUE(cb_.Wait("OnRenegotiationNeeded 0"));
  ASSERT_EQ(pc_->CreateOffer({}), 0);
  ASSERT_TRUE(cb_.Wait("OnGetLocalDescriptionSuccess offer"));
  const std::string offer = cb_.LastDescription();
  // A null completion is accepted; the signaling line below tells that the description was set.
  ASSERT_EQ(pc_->SetLocalDescription(offer, 0, nullptr), 0);
  ASSERT_TRUE(cb_.Wait("OnSignalingChange 1"));
  Publish("s2");
  // Idle first, then count: a request sent too early would have been recorded by now, so one line
  // means the second is being held.
  ASSERT_TRUE(peer_->WaitIdle());
  EXPECT_EQ(cb_.Lines("OnRenegotiationNeeded").size(), 1u);
  ASSERT_EQ(pc_->SetRemoteDescription(fake::RemoteAnswerFor(offer), true), 1);
  ASSERT_TRUE(cb_.Wait("OnRenegotiationNeeded 0", 2));
  const auto lines = cb_.lines.Snapshot();
  // The held request is the last line, so it came after the lines of the answer and not between
  // them.
  EXPECT_EQ(lines.back(), "OnRenegotiationNeeded 0");
  // The next offer keeps the negotiated sections and appends the new ones.
  ASSERT_EQ(pc_->CreateOffer({}), 0);
  ASSERT_TRUE(cb_.Wait("OnGetLocalDescriptionSuccess offer", 2));
  const std::string second = cb_.LastDescription();
  // Mids 0 to 2 come from the first round, and the audio and video of s2 take 3 and 4.
  EXPECT_NE(second.find("a=group:BUNDLE 0 1 2 3 4\r\n"), std::string::npos);
  EXPECT_NE(second.find("a=msid-semantic: WMS s1 s2\r\n"), std::string::npos);
  // The second number of the o= line is the description's version. It must have risen to 3 while
  // the session id before it stays the same.
  EXPECT_EQ(second.find("o=- 1000000001 2 "), std::string::npos);
  EXPECT_NE(second.find("o=- 1000000001 3 IN IP4 127.0.0.1\r\n"), std::string::npos);
}

// Compares three rounds by their running totals: the first connects, the second restarts ICE, the
// third is plain. Gathering and completion go from one to two with the restart and stay at two
// after the plain round.
TEST_F(PeerConnectionTest, AnIceRestartGathersAndChecksAgainWithNewCredentials) {
  Open();
  Publish();
  Negotiate();
  EXPECT_EQ(cb_.Lines("OnIceConnectionChange 3").size(), 1u);
  corvid::OfferAnswerOptions restart;
  restart.iceRestart = true;
  const std::string offer = Negotiate({}, restart);
  // The first round's candidates carry the ufrag fk1g0, so fk1g1 shows that the restart made new
  // credentials.
  EXPECT_NE(offer.find("a=ice-ufrag:fk1g1\r\n"), std::string::npos);
  EXPECT_EQ(cb_.Lines("OnIceGatheringChange 1").size(), 2u);
  EXPECT_EQ(cb_.Lines("OnIceConnectionChange 3").size(), 2u);
  // The data channel opened once.
  EXPECT_EQ(cb_.Lines("OnDataChannelStateChange").size(), 1u);
  // Without a restart nothing is gathered or checked again.
  Negotiate();
  EXPECT_EQ(cb_.Lines("OnIceGatheringChange 1").size(), 2u);
  EXPECT_EQ(cb_.Lines("OnIceConnectionChange 3").size(), 2u);
}

// Flattens each report entry into one line of type, id and name=value pairs, so that whole entries
// can be compared as text, and ties each SSRC back to the description that announced it.
TEST_F(PeerConnectionTest, StatsReportTheSentAndReceivedTracksByTheirSsrcs) {
  Open();
  Publish();
  const std::string offer = Negotiate({{"far", "farvideo", 1234567890}});
  ASSERT_EQ(pc_->GetStats(), 0);
  ASSERT_TRUE(cb_.Wait("OnStatsReport"));
  corvid::StatsReportHandle report = cb_.LastReport();
  ASSERT_NE(report, nullptr);
  std::vector<std::string> seen;
  for (const corvid::StatsEntry& e : report->entries) {
    std::string line = e.type + " " + e.id;
    for (const corvid::StatsValue& v : e.values) line += " " + v.name + "=" + v.value;
    seen.push_back(line);
    if (e.type != "ssrc") continue;
    // The SSRC stands between five characters on either side.
    const std::string ssrc = e.id.substr(5, e.id.size() - 10);
    // The id ssrc_3000000000_send has 20 characters, so substr(5, 10) gives 3000000000. Ids ending
    // in _send must stand in the local offer, the other ssrc entries in the far side's
    // description.
    const std::string& described = e.id.compare(e.id.size() - 5, 5, "_send") == 0
                                       ? offer
                                       : peer_->RemoteDescription();
    EXPECT_NE(described.find("a=ssrc:" + ssrc + " "), std::string::npos) << e.id;
  }
  // Fatal, because the checks below index seen up to 3.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0],
            "ssrc ssrc_3000000000_send ssrc=3000000000 mediaType=audio trackId=audio_s1 "
            "bytesSent=1000 packetsSent=10 pktsSent=10 iLevel=6000 targetEncBitrate=16000");
  EXPECT_EQ(seen[1],
            "ssrc ssrc_3000000016_send ssrc=3000000016 mediaType=video trackId=video_s1 "
            "bytesSent=1000 packetsSent=10 pktsSent=10 targetEncBitrate=1000000");
  // Counts are numbers, ids and kinds texts, as the real library gives them.
  for (const corvid::StatsEntry& e : report->entries) {
    for (const corvid::StatsValue& v : e.values) {
      const bool text = v.name == "ssrc" || v.name == "mediaType" || v.name == "trackId";
      EXPECT_EQ(v.type, text ? corvid::StatsValue::kText : corvid::StatsValue::kInteger) << v.name;
    }
  }
  EXPECT_EQ(seen[2],
            "ssrc ssrc_1234567890_recv ssrc=1234567890 mediaType=video trackId=farvideo "
            "bytesRecv=1000 packetsRecv=10");
  // The type, a space and the id make 8 + 1 + 11 = 20 characters; the values after them are left
  // out of this comparison.
  EXPECT_EQ(seen[3].substr(0, 20), "VideoBwe bweforvideo");
  // The encoders' targets as they took them, not a figure of the fake's own.
  EXPECT_NE(seen[3].find("targetEncBitrate=1000000"), std::string::npos) << seen[3];
  pc_->ReleaseStatsReport(report);
  ASSERT_EQ(fake::Calls("ReleaseStatsReport").size(), 1u);
  EXPECT_EQ(fake::Calls("ReleaseStatsReport")[0].args[0], "1");
}

// The second round's answer names no senders, so the track of the first is taken away. The count
// of added tracks stays at one, which shows that nothing was announced anew.
TEST_F(PeerConnectionTest, ARemoteSenderThatGoesRemovesItsTrack) {
  Open();
  Publish();
  Negotiate({{"far", "fv", 1111111111u}});
  corvid::VideoTrackHandle track = cb_.LastRemoteTrack();
  ASSERT_NE(track, nullptr);
  Negotiate();
  EXPECT_EQ(cb_.Lines("OnRemoveRemoteVideoTrack").size(), 1u);
  EXPECT_EQ(cb_.Lines("OnAddRemoteVideoTrack").size(), 1u);
}

// Each handle is checked against the connection it is used on and against what has been released,
// and a refusal is -1. The second release of the same track is refused just like its later use.
TEST_F(PeerConnectionTest, HandlesOfAnotherConnectionOrReleasedOnesAreRefused) {
  Open();
  auto other = created_->factory->CreatePeerConnection({}, nullptr, 0);
  ASSERT_NE(other, nullptr);
  auto foreign = other->CreateLocalMediaStream("theirs");
  auto stream = pc_->CreateLocalMediaStream("mine");
  auto audio = pc_->CreateAudioTrack("a", {});
  EXPECT_EQ(pc_->AddStream(foreign), -1);
  EXPECT_EQ(pc_->AddStream(nullptr), -1);
  EXPECT_EQ(pc_->AddAudioTrack(stream, audio), 0);
  EXPECT_EQ(pc_->ReleaseAudioTrack(audio), 0);
  EXPECT_EQ(pc_->ReleaseAudioTrack(audio), -1);
  EXPECT_EQ(pc_->MuteAudioTrack(audio, true), -1);
  EXPECT_EQ(pc_->ReleaseMediaStream(stream), 0);
  EXPECT_EQ(pc_->AddStream(stream), -1);
  EXPECT_EQ(pc_->GetAudioTrackId(nullptr), "");
  const auto adds = fake::Calls("AddStream");
  // Refused calls are recorded too. The foreign and null handles are noted as such, while the
  // released stream still shows its own label.
  ASSERT_EQ(adds.size(), 3u);
  EXPECT_EQ(adds[0].args, (std::vector<std::string>{"foreign"}));
  EXPECT_EQ(adds[1].args, (std::vector<std::string>{"null"}));
  EXPECT_EQ(adds[2].args, (std::vector<std::string>{"mine"}));
  EXPECT_EQ(adds[2].object, "pc1");
}

TEST_F(PeerConnectionTest, MediaThatCannotBeHadGivesNoTrack) {
  Open();
  fake::Options o = fake::GetOptions();
  // SetOptions changes the running fake without a Reset, so the connection opened above stays in
  // use and the next calls follow the new options.
  o.failingCameras = {"broken"};
  o.audioTrackFails = true;
  fake::SetOptions(o);
  EXPECT_EQ(pc_->CreateVideoTrack("v", "broken", 1280, 720, 20, nullptr), nullptr);
  EXPECT_NE(pc_->CreateVideoTrack("v", "fine", 1280, 720, 20, nullptr), nullptr);
  EXPECT_EQ(pc_->CreateAudioTrack("a", {}), nullptr);
  // The star stands for any camera, so the name that worked above now fails as well.
  o.failingCameras = {"*"};
  o.screenTrackFails = true;
  fake::SetOptions(o);
  EXPECT_EQ(pc_->CreateVideoTrack("v", "fine", 1280, 720, 20, nullptr), nullptr);
  EXPECT_EQ(pc_->CreateScreenTrack("s", 15, 1), nullptr);
  const auto calls = fake::Calls("CreateVideoTrack");
  ASSERT_EQ(calls.size(), 3u);
  // Failed creations are recorded like others. Numbers are noted as text, and the null last
  // argument as "none".
  EXPECT_EQ(calls[0].args, (std::vector<std::string>{"v", "broken", "1280", "720", "20", "none"}));
}

// Counts frames; takes every second one out of its pointer.
class CountingRenderer : public corvid::VideoRenderer {
 public:
  // The pointer comes by reference, so a renderer may take the frame or leave it to the caller.
  // The count is raised before the test: frame 1 stays, frame 2 is moved into kept.
  void OnFrame(std::unique_ptr<corvid::VideoFrame>& frame) override {
    if (++frames % 2 == 0) kept.push_back(std::move(frame));
  }
  std::atomic<int> frames{0};
  // Has no lock of its own, so it is read only after WaitIdle, when the deliveries are over.
  std::vector<std::unique_ptr<corvid::VideoFrame>> kept;
};

TEST_F(PeerConnectionTest, FramesReachTheSinksUntilTheyAreRemoved) {
  Open();
  auto track = pc_->CreateVideoTrack("v", "cam", 1280, 720, 20, nullptr);
  CountingRenderer a, b;
  std::atomic<int> owned{0};
  // Owns the frame for the length of the call: what the renderer does not take is freed when the
  // lambda returns.
  auto frames = [&](corvid::VideoRenderer* r, std::unique_ptr<corvid::VideoFrame> f) {
    ++owned;
    r->OnFrame(f);
  };
  ASSERT_EQ(pc_->AddVideoSink(track, frames, &a), 0);
  ASSERT_EQ(pc_->AddVideoSink(track, frames, &b), 0);
  // Adding the same renderer again succeeds but does not double it, so the count below is 2 and a
  // gets each frame once.
  ASSERT_EQ(pc_->AddVideoSink(track, frames, &a), 0);
  EXPECT_EQ(peer_->SinkCount(track), 2u);
  corvid::VideoFrame frame;
  frame.width = 2;
  frame.height = 2;
  // A 2x2 I420 frame has 4 luma bytes and 1 for each of the two colour planes, 6 in all.
  frame.data.assign(6, 7);
  peer_->DeliverFrame(track, frame);
  peer_->DeliverFrame(track, frame);
  ASSERT_TRUE(peer_->WaitIdle());
  EXPECT_EQ(a.frames.load(), 2);
  ASSERT_EQ(a.kept.size(), 1u);
  EXPECT_EQ(a.kept[0]->data, frame.data);
  EXPECT_EQ(pc_->RemoveVideoSink(track, &a), 0);
  EXPECT_EQ(pc_->RemoveVideoSink(track, &a), -1);
  peer_->DeliverFrame(track, frame);
  ASSERT_TRUE(peer_->WaitIdle());
  EXPECT_EQ(a.frames.load(), 2);
  EXPECT_EQ(b.frames.load(), 3);
  EXPECT_EQ(pc_->RemoveAllVideoSinks(track), 0);
  EXPECT_EQ(peer_->SinkCount(track), 0u);
  // Two frames to two sinks make 4 calls, and the third frame, after a was removed, reaches only
  // b: 5.
  EXPECT_EQ(owned.load(), 5);
  fake::Options o = fake::GetOptions();
  o.addSinkResult = 3;
  fake::SetOptions(o);
  // The set result is handed back as it is, and no sink is added.
  EXPECT_EQ(pc_->AddVideoSink(track, frames, &a), 3);
  EXPECT_EQ(peer_->SinkCount(track), 0u);
}

// Keeps the frames it is given.
class KeepingRenderer : public corvid::VideoRenderer {
 public:
  // Copies the frame and leaves the pointer alone. The lock lets the test read through Frames
  // while the connection's thread delivers.
  void OnFrame(std::unique_ptr<corvid::VideoFrame>& frame) override {
    std::lock_guard<std::mutex> lock(mu);
    frames.push_back(*frame);
  }
  std::vector<corvid::VideoFrame> Frames() {
    std::lock_guard<std::mutex> lock(mu);
    return frames;
  }
  std::mutex mu;
  std::vector<corvid::VideoFrame> frames;
};

// Does the opening by hand because Open sets only the mode. A remote offer alone is enough for the
// tracks to appear, and each sink added to one must get a single frame.
TEST_F(PeerConnectionTest, WithTheTestPatternEachNewSinkOfARemoteTrackGetsOneFrame) {
  fake::Options options;
  options.remoteTestPattern = true;
  fake::Reset(options);
  created_ = PeerConnectionFactoryInterface::Create();
  pc_ = created_->factory->CreatePeerConnection({}, &cb_, 0);
  peer_ = fake::LastPeer();
  ASSERT_EQ(pc_->SetRemoteDescription(
                fake::RemoteOffer({{"far", "farvideo", 1000}, {"far2", "far2video", 1001}}),
                false),
            1);
  // Waits for the second of the two tracks, so that both are recorded before they are taken by
  // index.
  ASSERT_TRUE(cb_.Wait("OnAddRemoteVideoTrack far2"));
  const auto remote = cb_.RemoteTracks();
  ASSERT_EQ(remote.size(), 2u);
  auto frames = [](corvid::VideoRenderer* r, std::unique_ptr<corvid::VideoFrame> f) {
    r->OnFrame(f);
  };
  KeepingRenderer a, b, c, camera;
  ASSERT_EQ(pc_->AddVideoSink(remote[0], frames, &a), 0);
  // The frame for a has to arrive before b is added. If adding b sent a frame to all sinks of the
  // track, a would then hold two.
  ASSERT_TRUE(peer_->WaitIdle());
  ASSERT_EQ(pc_->AddVideoSink(remote[0], frames, &b), 0);
  ASSERT_EQ(pc_->AddVideoSink(remote[1], frames, &c), 0);
  // The local camera sends nothing by itself.
  auto video = pc_->CreateVideoTrack("v", "cam0", 1280, 720, 20, nullptr);
  ASSERT_EQ(pc_->AddVideoSink(video, frames, &camera), 0);
  ASSERT_TRUE(peer_->WaitIdle());
  ASSERT_EQ(a.Frames().size(), 1u);
  ASSERT_EQ(b.Frames().size(), 1u);
  ASSERT_EQ(c.Frames().size(), 1u);
  EXPECT_TRUE(camera.Frames().empty());
  const corvid::VideoFrame got = a.Frames()[0];
  EXPECT_EQ(got.width, fake::kTestPatternWidth);
  EXPECT_EQ(got.height, fake::kTestPatternHeight);
  // The last argument is the sender's SSRC from the offer, 1000, from which the expected picture
  // is drawn.
  EXPECT_EQ(got.data, fake::TestPattern(fake::kTestPatternWidth, fake::kTestPatternHeight,
                                        1000).data);
  // Two far cameras look apart: their first bars differ.
  EXPECT_NE(got.data[0], c.Frames()[0].data[0]);
  EXPECT_EQ(fake::TestPattern(0, 10, 1).data.size(), 0u);
  // Odd sizes round the colour planes up: 3x3 luma is 9 bytes, and each plane is 2x2, or 4.
  EXPECT_EQ(fake::TestPattern(3, 3, 7).data.size(), 9u + 2u * 4u);
}

// Switches the camera without a new offer and looks in the statistics for the new track under an
// SSRC that the offer made before the switch already named.
TEST_F(PeerConnectionTest, AReplacedCameraTrackIsSentWithTheNegotiatedSsrcs) {
  Open();
  auto stream = pc_->CreateLocalMediaStream("s1");
  auto old = pc_->CreateVideoTrack("video_s1", "cam0", 1280, 720, 20, nullptr);
  ASSERT_EQ(pc_->AddVideoTrack(stream, old), 0);
  ASSERT_EQ(pc_->AddStream(stream), 0);
  const std::string offer = Negotiate();
  // The camera switch's order: out with the old track, the new one in its place.
  auto next = pc_->CreateVideoTrack("cameraTest", "cam1", 1280, 720, 20, nullptr);
  EXPECT_EQ(pc_->RemoveVideoTrack(stream, old), 0);
  EXPECT_EQ(pc_->ReleaseVideoTrack(old), 0);
  EXPECT_EQ(pc_->ReplaceVideoTrack(next, stream), 0);
  EXPECT_EQ(pc_->AddVideoTrack(stream, next), 0);
  EXPECT_EQ(peer_->TrackLabels(stream), (std::vector<std::string>{"cameraTest"}));
  ASSERT_EQ(pc_->GetStats(), 0);
  ASSERT_TRUE(cb_.Wait("OnStatsReport"));
  bool found = false;
  for (const corvid::StatsEntry& e : cb_.LastReport()->entries) {
    for (const corvid::StatsValue& v : e.values) {
      if (v.name == "trackId" && v.value == "cameraTest") {
        found = true;
        EXPECT_NE(offer.find("a=ssrc:" + e.id.substr(5, e.id.size() - 10) + " "),
                  std::string::npos);
      }
    }
  }
  // Without this the loop would pass when no entry names the new track at all.
  EXPECT_TRUE(found);
}

// The peer is held by a shared pointer and outlives the connection, so the test can still ask it
// what was released and try to post to it.
TEST_F(PeerConnectionTest, NoCallbackRunsOnceTheConnectionIsReleased) {
  Open();
  std::atomic<int> fired{0};
  peer_->Post([&](corvid::RTCMediaCallback&) { ++fired; });
  ASSERT_TRUE(peer_->WaitIdle());
  EXPECT_EQ(fired.load(), 1);
  auto stream = Publish();
  pc_.reset();
  EXPECT_TRUE(peer_->Released());
  EXPECT_TRUE(peer_->IsReleased(stream));
  peer_->Post([&](corvid::RTCMediaCallback&) { ++fired; });
  // The work posted after the release is dropped, so the count stays at 1.
  EXPECT_EQ(fired.load(), 1);
  EXPECT_EQ(fake::CallCount("Release"), 1u);
}

// The first task destroys the connection on the thread that is running it; the second, queued
// behind it, must then never run.
TEST_F(PeerConnectionTest, ReleasingTheConnectionFromItsOwnCallbackIsSafe) {
  Open();
  std::atomic<bool> after{false};
  peer_->Post([&](corvid::RTCMediaCallback&) { pc_.reset(); });
  peer_->Post([&](corvid::RTCMediaCallback&) { after = true; });
  // The test's thread waits for the recorded call, as the release happens on the other thread.
  ASSERT_TRUE(fake::WaitForCalls("Release", 1));
  EXPECT_TRUE(peer_->Released());
  EXPECT_FALSE(after.load());
}

// In this mode requests are taken as they come, even text that is no description, and neither a
// line nor a completion follows until the test fires it.
TEST_F(PeerConnectionTest, TheScriptedModeCallsNothingByItselfAndFiresWhatTheTestAsks) {
  Open(fake::Mode::kScripted);
  Publish();
  ASSERT_EQ(pc_->CreateOffer({}), 0);
  std::atomic<int> done{-1};
  ASSERT_EQ(pc_->SetLocalDescription(fake::RemoteOffer(), 0, [&](bool ok) { done = ok; }), 0);
  EXPECT_EQ(pc_->SetRemoteDescription("anything", true), 1);
  EXPECT_TRUE(pc_->AddIceCandidate("x", "0", 0));
  EXPECT_EQ(pc_->SendData("x"), 0);
  ASSERT_EQ(pc_->GetStats(), 0);
  ASSERT_TRUE(peer_->WaitIdle());
  EXPECT_EQ(cb_.lines.Count(), 0u);
  EXPECT_EQ(done.load(), -1);

  ASSERT_TRUE(peer_->FinishLocalDescription(false));
  // The held completion is used up by the first call, so there is none left to finish and done
  // keeps the 0 it was given.
  EXPECT_FALSE(peer_->FinishLocalDescription(true));
  peer_->Post([](corvid::RTCMediaCallback& cb) { cb.OnIceConnectionChange(4); });
  peer_->SetSignalingState(corvid::kSignalingClosed);
  std::thread other([&] { peer_->callback()->OnDataChannelStateChange(3); });
  other.join();
  cb_.OnNotifyUiWebRtcMsg(7);
  ASSERT_TRUE(cb_.Wait("OnIceConnectionChange 4"));
  ASSERT_TRUE(peer_->WaitIdle());
  EXPECT_EQ(done.load(), 0);
  EXPECT_EQ(pc_->GetSignalingState(), corvid::kSignalingClosed);
  // The three threads are the connection's own for the posted call, the one started here, and the
  // test's, which calls cb_ directly.
  EXPECT_EQ(cb_.Threads().size(), 3u);

  fake::Options o = fake::GetOptions();
  o.setRemoteResult = 0x100;
  o.addIceCandidateResult = false;
  o.sendDataResult = -1;
  fake::SetOptions(o);
  EXPECT_EQ(pc_->SetRemoteDescription("v=0\r\n", false), 0x100);
  EXPECT_FALSE(pc_->AddIceCandidate("x", "0", 0));
  EXPECT_EQ(pc_->SendData("x"), -1);
}

TEST(FactoryStatics, RecordWhatTheyAreGivenAndCreateAsTheOptionsSay) {
  fake::Reset();
  PeerConnectionFactoryInterface::SetFieldTrails("A/Enabled/");
  PeerConnectionFactoryInterface::UpdateFieldTrials("B", "Enabled");
  PeerConnectionFactoryInterface::SetConfigIntVar(7, 42);
  EXPECT_EQ(PeerConnectionFactoryInterface::GetConfigIntVar(7), 42);
  // A variable that was never set reads as 0.
  EXPECT_EQ(PeerConnectionFactoryInterface::GetConfigIntVar(8), 0);
  EXPECT_EQ(fake::FieldTrials(), "A/Enabled/");
  const auto calls = fake::Calls();
  // Three setters and two reads of a variable make five; asking the fake for its field trials is
  // not itself a recorded call.
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[1].name, "UpdateFieldTrials");
  EXPECT_EQ(calls[1].args, (std::vector<std::string>{"B", "Enabled"}));

  fake::Options o;
  o.createState = corvid::kFactoryCreateFailed;
  fake::SetOptions(o);
  auto failed = PeerConnectionFactoryInterface::Create();
  EXPECT_EQ(failed->state, corvid::kFactoryCreateFailed);
  // A failed creation still gives a result object, with the state set and no factory in it.
  EXPECT_EQ(failed->factory, nullptr);

  // Starting again from default options clears the failed state, so the factory is made and only
  // its connections fail.
  o = fake::Options();
  o.peerConnectionFails = true;
  o.devices.cameras = {{"Front", "cam0"}};
  o.devices.defaultSpeaker = {"Desk", "spk1"};
  fake::SetOptions(o);
  auto made = PeerConnectionFactoryInterface::Create();
  ASSERT_NE(made->factory, nullptr);
  EXPECT_EQ(made->factory->CreatePeerConnection({}, nullptr, 0), nullptr);
  corvid::DeviceLists devices;
  made->factory->GetDevices(&devices);
  ASSERT_EQ(devices.cameras.size(), 1u);
  EXPECT_EQ(devices.cameras[0].id, "cam0");
  EXPECT_EQ(devices.defaultSpeaker.name, "Desk");
}

TEST(FactoryStatics, TheTestDevicesSettingListsOneOfEachOnlyWhereTheOptionsListNone) {
  fake::Reset();
  auto made = PeerConnectionFactoryInterface::Create();
  ASSERT_NE(made->factory, nullptr);
  corvid::DeviceLists devices;
  // Set after the factory was made: the setting is read when the devices are asked for.
  ASSERT_EQ(setenv(fake::kTestDevicesSetting, "1", 1), 0);
  made->factory->GetDevices(&devices);
  EXPECT_EQ(devices.cameras.size(), 1u);
  EXPECT_EQ(devices.defaultMicrophone.id, "mic-1");
  EXPECT_EQ(devices.defaultSpeaker.id, "spk-1");
  // What a test lists stays as it is.
  fake::Options o;
  o.devices.speakers = {{"Desk", "spk9"}};
  fake::SetOptions(o);
  made->factory->GetDevices(&devices);
  // One listed speaker is enough to turn the setting's devices off for the other kinds too, so
  // these lists are empty although the setting is still "1".
  EXPECT_TRUE(devices.cameras.empty());
  EXPECT_TRUE(devices.microphones.empty());
  // The value "0" counts as off, and Reset drops the listed speaker, so nothing is left to list.
  ASSERT_EQ(setenv(fake::kTestDevicesSetting, "0", 1), 0);
  fake::Reset();
  made->factory->GetDevices(&devices);
  unsetenv(fake::kTestDevicesSetting);
  EXPECT_TRUE(devices.cameras.empty());
}

TEST(FactoryStatics, ABackendNameNoBackendHasCreatesNothing) {
  fake::Reset();
  ASSERT_EQ(setenv(corvid::kBackendSetting, "nosuch", 1), 0);
  auto result = PeerConnectionFactoryInterface::Create();
  PeerConnectionFactoryInterface::SetConfigIntVar(1, 2);
  const int value = PeerConnectionFactoryInterface::GetConfigIntVar(1);
  // The values are gathered first and the setting is taken back before the checks, since the
  // environment is shared with the tests that follow.
  unsetenv(corvid::kBackendSetting);
  EXPECT_EQ(result->state, corvid::kFactoryCreateFailed);
  EXPECT_EQ(result->factory, nullptr);
  EXPECT_EQ(value, 0);
  // None of the calls reached the fake, so the value set above was lost and read back as 0.
  EXPECT_TRUE(fake::Calls().empty());
  ASSERT_EQ(setenv(corvid::kBackendSetting, "fake", 1), 0);
  EXPECT_EQ(PeerConnectionFactoryInterface::Create()->state, 0);
  unsetenv(corvid::kBackendSetting);
}

}  // namespace
