// Two webrtcbin backends in one process over 127.0.0.1: offer and answer
// through the surface, ICE, the data channel both ways, decoded frames of a
// test camera and the statistics report.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "rtc/peer_connection.h"
#include "nimbotest/sockets.h"
#include "party.h"
#include "rtcgst/gst_backend.h"

namespace {

using namespace corvid;

using partytest::CountingRenderer;
using partytest::kBound;
using partytest::Party;
using nimbotest::OwnSocket;
using nimbotest::OwnSockets;

// Finds the first ssrc entry whose id ends in suffix and whose mediaType is media, or null. The
// suffix must be five characters long, as "_send" and "_recv" are, because exactly the last five
// of the id are compared. "ssrc_" and the suffix take ten characters, so an id of ten or fewer has
// no number between them and is passed over. The result points into report and must not outlive
// it.
const StatsEntry* EntryEndingIn(const StatsReport& report, const std::string& suffix,
                                const std::string& media) {
  for (const StatsEntry& e : report.entries) {
    if (e.type != "ssrc" || e.id.size() <= 10 || e.id.compare(e.id.size() - 5, 5, suffix) != 0)
      continue;
    for (const StatsValue& v : e.values) {
      if (v.name == "mediaType" && v.value == media) return &e;
    }
  }
  return nullptr;
}

// A missing name and an empty value both give an empty string, so a test for a non-empty value
// also proves that the name is there.
std::string ValueOf(const StatsEntry& e, const std::string& name) {
  for (const StatsValue& v : e.values) {
    if (v.name == name) return v.value;
  }
  return std::string();
}

// The port of a candidate line ("candidate:1 1 UDP 2015363327 127.0.0.1 40383 typ host").
int CandidatePort(const std::string& candidate) {
  // The fields are taken by their place: in the line above, five words are read past and the sixth
  // gives 40383. A line that ends early or has no number there gives 0.
  std::istringstream in(candidate);
  std::string foundation, component, transport, priority, address;
  int port = 0;
  in >> foundation >> component >> transport >> priority >> address >> port;
  return port;
}

bool IsTcpCandidate(const std::string& candidate) {
  std::istringstream in(candidate);
  std::string foundation, component, transport;
  in >> foundation >> component >> transport;
  // The transport is the third word and is accepted in either case, since the two spellings both
  // occur in candidate lines.
  return transport == "TCP" || transport == "tcp";
}

// An offer (or answer) of from, set on both sides; then from's candidates
// go to the other side.
void Describe(PeerConnectionInterface* from, Party* f, PeerConnectionInterface* to, Party* t,
              bool offer, const OfferAnswerOptions& options = OfferAnswerOptions()) {
  // The options count for an offer only; an answer is made with the default ones.
  ASSERT_EQ(offer ? from->CreateOffer(options) : from->CreateAnswer(OfferAnswerOptions()), 0);
  // The first description and any earlier remote result satisfy the waits here, so a party can
  // make one description and take one description through this function. A second round would go
  // on with the old text.
  ASSERT_TRUE(f->WaitFor([&] { return !f->descriptions.empty() || f->failures > 0; }));
  const std::string sdp = f->With([&] { return f->descriptions.front().second; });
  ASSERT_EQ(from->SetLocalDescription(sdp, 0, nullptr), 0);
  // Only the low byte of the result is compared, 1 meaning that the description was taken. Whether
  // it was applied comes later through the callback, which the next line waits for.
  ASSERT_EQ(to->SetRemoteDescription(sdp, !offer) & 0xff, 1);
  ASSERT_TRUE(t->WaitFor([&] { return !t->remoteResults.empty(); }));
  // A candidate belongs to an m-line of the remote description, so from's candidates are let go
  // only after the far side has reported that it applied this one.
  f->ReadyForCandidates();
}

// Offer from a (with a test camera when video), answer from b, candidates
// both ways, until a's data channel is open.
void Call(PeerConnectionInterface* pcA, Party* pa, PeerConnectionInterface* pcB, Party* pb,
          bool video, const OfferAnswerOptions& options = OfferAnswerOptions()) {
  // The connections must already be joined to their parties, as Open does it. With video false the
  // stream is added without a track, and the data channel alone shows that the call is up.
  Party& a = *pa;
  Party& b = *pb;
  MediaStreamHandle stream = pcA->CreateLocalMediaStream("s");
  if (video) {
    VideoTrackHandle camera =
        pcA->CreateVideoTrack("v", gst::kTestCameraId, 160, 120, 15, nullptr);
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(pcA->AddVideoTrack(stream, camera), 0);
  }
  ASSERT_EQ(pcA->AddStream(stream), 0);
  // A fatal assertion only leaves the function it stands in. The wrapper makes this function
  // return as well, so that no answer is tried after a failed offer.
  ASSERT_NO_FATAL_FAILURE(Describe(pcA, &a, pcB, &b, true, options));
  ASSERT_NO_FATAL_FAILURE(Describe(pcB, &b, pcA, &a, false));
  // The parties keep the states as a history, so the open state is looked for at any place in it,
  // not only at the end.
  auto open = [](const std::vector<int>& v) {
    for (int x : v) {
      if (x == kDataChannelOpen) return true;
    }
    return false;
  };
  // Only a's side of the channel is waited for; a test that needs b's side open has to wait for
  // that itself.
  ASSERT_TRUE(a.WaitFor([&] { return open(a.channel); }));
  if (video) {
    ASSERT_TRUE(b.WaitFor([&] { return !b.remoteTracks.empty(); }));
  }
}

class GstLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv(kBackendSetting, gst::kGstBackendName, 1);
    setenv(gst::kLocalAddressesSetting, "127.0.0.1", 1);
    setenv(gst::kTestDevicesSetting, "1", 1);
    // ICE-TCP starts switched off whatever the environment says; a test that wants it sets it
    // before it makes its connection.
    unsetenv(gst::kIceTcpSetting);
    gst::InstallGstBackend();
    created_ = PeerConnectionFactoryInterface::Create();
    ASSERT_NE(created_->state, kFactoryCreateFailed);
    ASSERT_NE(created_->factory, nullptr);
  }
  // The test's connections come down on threads of their own, which read
  // the environment: they end before it changes.
  void TearDown() override {
    // Connections that are locals of the test body are already destroyed when this runs, so the
    // wait is only for the work they left to their threads.
    EXPECT_TRUE(gst::WaitForReleasedConnections(30000));
    unsetenv(kBackendSetting);
    unsetenv(gst::kIceTcpSetting);
  }

  // Two connections that hand each other their candidates; the connections
  // go before their parties.
  struct Pair {
    // Members are destroyed in reverse order: pcB, pcA, then b and a. The parties receive the
    // callbacks, so they have to stay declared before the connections.
    Party a{"a"};
    Party b{"b"};
    std::unique_ptr<PeerConnectionInterface> pcA;
    std::unique_ptr<PeerConnectionInterface> pcB;
  };
  void Open(Pair* p) {
    // The parties know each other before either connection exists, so a callback finds its
    // counterpart from the start.
    p->a.other = &p->b;
    p->b.other = &p->a;
    p->pcA = created_->factory->CreatePeerConnection({}, &p->a, 0);
    p->pcB = created_->factory->CreatePeerConnection({}, &p->b, 0);
    ASSERT_NE(p->pcA, nullptr);
    ASSERT_NE(p->pcB, nullptr);
    // The parties get plain pointers; the pair keeps the ownership. Resetting pcA or pcB leaves
    // the party's pointer behind, so the party must not be made to use it after that.
    p->a.pc = p->pcA.get();
    p->b.pc = p->pcB.get();
  }
  // Opened and called (see Call).
  void Connect(Pair* p, bool video, const OfferAnswerOptions& options = OfferAnswerOptions()) {
    ASSERT_NO_FATAL_FAILURE(Open(p));
    ASSERT_NO_FATAL_FAILURE(Call(p->pcA.get(), &p->a, p->pcB.get(), &p->b, video, options));
  }

  std::unique_ptr<FactoryCreateResult> created_;
};

// Takes the steps of Call one by one, so that the result, the signaling state and the text of each
// description can be checked between them. Media, data, statistics and bad input then follow on
// the same two connections.
TEST_F(GstLoopback, TwoPeersNegotiateConnectTalkAndCarryVideo) {
  Party a("a");
  Party b("b");
  a.other = &b;
  b.other = &a;
  auto pcA = created_->factory->CreatePeerConnection({}, &a, 0);
  auto pcB = created_->factory->CreatePeerConnection({}, &b, 0);
  ASSERT_NE(pcA, nullptr);
  ASSERT_NE(pcB, nullptr);
  a.pc = pcA.get();
  b.pc = pcB.get();

  MediaStreamHandle stream = pcA->CreateLocalMediaStream("streamA");
  VideoTrackHandle camera =
      pcA->CreateVideoTrack("video_streamA", gst::kTestCameraId, 320, 240, 15, nullptr);
  AudioTrackHandle mic = pcA->CreateAudioTrack("audio_streamA", MediaConstraints());
  ASSERT_NE(camera, nullptr);
  ASSERT_NE(mic, nullptr);
  EXPECT_EQ(pcA->AddVideoTrack(stream, camera), 0);
  EXPECT_EQ(pcA->AddAudioTrack(stream, mic), 0);
  EXPECT_EQ(pcA->AddStream(stream), 0);
  // Adding the stream has to ask for a negotiation by itself, before any offer is made.
  ASSERT_TRUE(a.WaitFor([&] { return a.renegotiations > 0; }));

  ASSERT_EQ(pcA->CreateOffer(OfferAnswerOptions()), 0);
  ASSERT_TRUE(a.WaitFor([&] { return !a.descriptions.empty() || a.failures > 0; }));
  const std::string offer = a.With([&] { return a.descriptions.front().second; });
  EXPECT_EQ(a.With([&] { return a.descriptions.front().first; }), "offer");
  EXPECT_NE(offer.find("a=msid-semantic: WMS streamA\r\n"), std::string::npos) << offer;
  // The line speaks for the whole session, so it has to stand before the first m-line.
  EXPECT_LT(offer.find("a=msid-semantic"), offer.find("\r\nm="));
  EXPECT_NE(offer.find("VP8/90000"), std::string::npos);
  // The payload numbers and the spelling are compared exactly: 100 for VP8 and 111 for OPUS in
  // capitals.
  EXPECT_NE(offer.find("a=rtpmap:100 VP8/90000"), std::string::npos);
  EXPECT_NE(offer.find("a=rtpmap:111 OPUS/48000/2"), std::string::npos);
  EXPECT_NE(offer.find("m=application"), std::string::npos);

  bool localDone = false;
  bool localOk = false;
  std::mutex doneMu;
  std::condition_variable doneCv;
  // Called from another thread, perhaps before the waiting starts; the flag under the mutex keeps
  // such an early call from being lost.
  auto completion = [&](bool ok) {
    std::lock_guard<std::mutex> lock(doneMu);
    localDone = true;
    localOk = ok;
    doneCv.notify_all();
  };
  // Clears the flag after each wait, so the same completion serves a's offer and then b's answer.
  // Without that the second wait would return at once on the first result.
  auto waitLocal = [&] {
    std::unique_lock<std::mutex> lock(doneMu);
    const bool done = doneCv.wait_for(lock, kBound, [&] { return localDone; });
    localDone = false;
    return done && localOk;
  };
  ASSERT_EQ(pcA->SetLocalDescription(offer, 0, completion), 0);
  ASSERT_TRUE(waitLocal());
  EXPECT_EQ(pcA->GetSignalingState(), kSignalingHaveLocalOffer);

  ASSERT_EQ(pcB->SetRemoteDescription(offer, false) & 0xff, 1);
  ASSERT_TRUE(b.WaitFor([&] { return !b.remoteResults.empty(); }));
  EXPECT_TRUE(b.With([&] { return b.remoteResults.front(); }));
  EXPECT_EQ(pcB->GetSignalingState(), kSignalingHaveRemoteOffer);
  a.ReadyForCandidates();

  ASSERT_EQ(pcB->CreateAnswer(OfferAnswerOptions()), 0);
  ASSERT_TRUE(b.WaitFor([&] { return !b.descriptions.empty() || b.failures > 0; }));
  const std::string answer = b.With([&] { return b.descriptions.front().second; });
  EXPECT_EQ(b.With([&] { return b.descriptions.front().first; }), "answer");
  ASSERT_EQ(pcB->SetLocalDescription(answer, 0, completion), 0);
  ASSERT_TRUE(waitLocal());
  ASSERT_EQ(pcA->SetRemoteDescription(answer, true) & 0xff, 1);
  ASSERT_TRUE(a.WaitFor([&] { return !a.remoteResults.empty(); }));
  EXPECT_TRUE(a.With([&] { return a.remoteResults.front(); }));
  // b's candidates wait until a has applied the answer, just as a's waited for b to apply the
  // offer.
  b.ReadyForCandidates();

  auto hasState = [](const std::vector<int>& v, int s) {
    for (int x : v) {
      if (x == s) return true;
    }
    return false;
  };
  // Both sides have to reach the completed state; connected alone is not enough here, unlike in
  // the test without tracks.
  ASSERT_TRUE(a.WaitFor([&] { return hasState(a.ice, kIceConnectionCompleted); }));
  ASSERT_TRUE(b.WaitFor([&] { return hasState(b.ice, kIceConnectionCompleted); }));
  EXPECT_EQ(pcA->GetSignalingState(), kSignalingStable);
  EXPECT_EQ(pcB->GetSignalingState(), kSignalingStable);
  // Candidates are of the one local address.
  a.With([&] {
    EXPECT_FALSE(a.candidates.empty());
    for (const std::string& c : a.candidates) EXPECT_NE(c.find(" 127.0.0.1 "), std::string::npos) << c;
    return 0;
  });

  // The data channel: made by the offerer, reported to the answerer.
  ASSERT_TRUE(a.WaitFor([&] { return hasState(a.channel, kDataChannelOpen); }));
  // The answerer makes no channel of its own, so exactly one may be reported to it.
  ASSERT_TRUE(b.WaitFor([&] { return b.channelsCreated == 1 && hasState(b.channel, kDataChannelOpen); }));
  EXPECT_EQ(pcA->SendData("{\"type\":\"signal\",\"n\":1}"), 0);
  EXPECT_EQ(pcB->SendData("pong from b"), 0);
  ASSERT_TRUE(b.WaitFor([&] { return !b.messages.empty(); }));
  ASSERT_TRUE(a.WaitFor([&] { return !a.messages.empty(); }));
  EXPECT_EQ(b.With([&] { return b.messages.front(); }), "{\"type\":\"signal\",\"n\":1}");
  EXPECT_EQ(a.With([&] { return a.messages.front(); }), "pong from b");

  // Remote video: the stream id from the offer, frames through AddVideoSink.
  ASSERT_TRUE(b.WaitFor([&] { return !b.remoteTracks.empty(); }));
  VideoTrackHandle remote = b.With([&] { return b.remoteTracks.front(); });
  EXPECT_EQ(b.With([&] { return b.remoteStreamIds.front(); }), "streamA");
  CountingRenderer renderer;
  ASSERT_EQ(pcB->AddVideoSink(
                remote,
                [](VideoRenderer* r, std::unique_ptr<VideoFrame> f) { r->OnFrame(f); }, &renderer),
            0);
  {
    std::unique_lock<std::mutex> lock(renderer.mu);
    ASSERT_TRUE(renderer.cv.wait_for(lock, kBound, [&] { return renderer.frames >= 30; }))
        << renderer.frames << " frames";
    EXPECT_EQ(renderer.width, 320);
    EXPECT_EQ(renderer.height, 240);
    // A full plane of brightness and two colour planes of a quarter each: 76800 + 2 * 19200 =
    // 115200 bytes.
    EXPECT_EQ(renderer.bytes, 320u * 240u * 3u / 2u);
  }
  // From here on the renderer must get no more frames. The count read next is compared again at
  // the end, after both connections are gone.
  EXPECT_EQ(pcB->RemoveVideoSink(remote, &renderer), 0);
  const int seen = [&] {
    std::lock_guard<std::mutex> lock(renderer.mu);
    return renderer.frames;
  }();

  // Statistics: twice, so the frame rates have an interval.
  for (int round = 1; round <= 2; ++round) {
    // Each round waits until its own report is there, so the second request is not made before the
    // first is answered.
    ASSERT_EQ(pcA->GetStats(), 0);
    ASSERT_EQ(pcB->GetStats(), 0);
    ASSERT_TRUE(a.WaitFor([&] { return a.reports.size() >= static_cast<size_t>(round); }));
    ASSERT_TRUE(b.WaitFor([&] { return b.reports.size() >= static_cast<size_t>(round); }));
  }
  // The report is copied, so the entry pointers taken from it stay good whatever the party does
  // with its list.
  const StatsReport sent = *a.With([&] { return a.reports.back(); });
  const StatsEntry* video = EntryEndingIn(sent, "_send", "video");
  ASSERT_NE(video, nullptr);
  // Cuts the number out between "ssrc_" and "_send": an id of 14 characters such as
  // "ssrc_1234_send" gives the 14 - 10 = 4 characters from place 5, "1234".
  const std::string ssrc = video->id.substr(5, video->id.size() - 10);
  EXPECT_EQ(video->id, "ssrc_" + ValueOf(*video, "ssrc") + "_send");
  // The number in the statistics has to be one that the offer announced, which ties the entry to
  // the negotiated stream.
  EXPECT_NE(offer.find("a=ssrc:" + ssrc), std::string::npos) << ssrc;
  EXPECT_FALSE(ValueOf(*video, "bytesSent").empty());
  // The same count is given under two names, and the two must not differ.
  EXPECT_EQ(ValueOf(*video, "packetsSent"), ValueOf(*video, "pktsSent"));
  EXPECT_EQ(ValueOf(*video, "trackId"), pcA->GetVideoTrackId(camera));
  EXPECT_FALSE(ValueOf(*video, "sentFR").empty());
  EXPECT_NE(EntryEndingIn(sent, "_send", "audio"), nullptr);
  for (const StatsEntry& e : sent.entries) EXPECT_NE(e.type, "VideoBwe");
  const StatsReport received = *b.With([&] { return b.reports.back(); });
  const StatsEntry* in = EntryEndingIn(received, "_recv", "video");
  ASSERT_NE(in, nullptr);
  EXPECT_FALSE(ValueOf(*in, "bytesRecv").empty());
  EXPECT_FALSE(ValueOf(*in, "inFR").empty());

  // Bad input: nothing applied, defined results.
  EXPECT_EQ(pcB->SetRemoteDescription("not a description", false), 0);
  // The candidate itself is well formed here; it is refused because no m-line has this name or
  // index. The next line turns it round, with a bad text for an index that exists.
  EXPECT_FALSE(pcB->AddIceCandidate("candidate:1 1 udp 1 127.0.0.1 9 typ host", "nope", 9));
  EXPECT_FALSE(pcB->AddIceCandidate("garbage", "0", 0));
  // The refused description is told by the return value alone: the count stays at the one result
  // of the real offer.
  EXPECT_EQ(b.With([&] { return b.remoteResults.size(); }), 1u);
  EXPECT_EQ(a.With([&] { return a.uiMessages + b.uiMessages; }), 0);

  pcA.reset();
  pcB.reset();
  // Had a frame come after the sink was removed, or while the connections came down, the count
  // would be above the one read earlier.
  std::lock_guard<std::mutex> lock(renderer.mu);
  EXPECT_EQ(renderer.frames, seen);
}

// Gives the text from the first place prefix is found up to the line's end, without the line
// break, or an empty string when it is not there. On a last line without a break, the length comes
// out larger than the text and substr stops at its end.
std::string Line(const std::string& sdp, const std::string& prefix) {
  const size_t at = sdp.find(prefix);
  if (at == std::string::npos) return std::string();
  return sdp.substr(at, sdp.find("\r\n", at) - at);
}

// An ICE restart builds a new webrtcbin: its offer has new ICE credentials,
// and a fresh far side gets the video again.
TEST_F(GstLoopback, IceRestartOffersNewCredentialsAndMediaResumes) {
  Party a("a");
  auto pcA = created_->factory->CreatePeerConnection({}, &a, 0);
  ASSERT_NE(pcA, nullptr);
  a.pc = pcA.get();
  MediaStreamHandle stream = pcA->CreateLocalMediaStream("streamR");
  VideoTrackHandle camera =
      pcA->CreateVideoTrack("video_streamR", gst::kTestCameraId, 160, 120, 15, nullptr);
  ASSERT_NE(camera, nullptr);
  ASSERT_EQ(pcA->AddVideoTrack(stream, camera), 0);
  ASSERT_EQ(pcA->AddStream(stream), 0);

  std::mutex doneMu;
  std::condition_variable doneCv;
  int completions = 0;
  auto completion = [&](bool ok) {
    std::lock_guard<std::mutex> lock(doneMu);
    // A failure counts 1000, so it can never pass for a success: one success and one failure make
    // 1001, which ends the wait for 2 but is not equal to 2.
    completions += ok ? 1 : 1000;
    doneCv.notify_all();
  };
  // The count has to be met exactly, so a completion called twice fails as well. It runs on over
  // the whole test, which is why each round is told how many came before it.
  auto waitCompletions = [&](int n) {
    std::unique_lock<std::mutex> lock(doneMu);
    return doneCv.wait_for(lock, kBound, [&] { return completions >= n; }) && completions == n;
  };
  // One round: offer from a (restart or not), answered by a new far side.
  auto round = [&](Party& b, std::unique_ptr<PeerConnectionInterface>& pcB, bool restart,
                   int done) -> std::string {
    // a goes through both rounds, and what it kept from the first would satisfy the waits of the
    // second at once.
    a.With([&] {
      a.descriptions.clear();
      a.remoteResults.clear();
      return 0;
    });
    // a is joined to the new far side before that side's connection exists, so its candidates no
    // longer go to the one of the round before.
    b.other = &a;
    a.other = &b;
    pcB = created_->factory->CreatePeerConnection({}, &b, 0);
    b.pc = pcB.get();
    OfferAnswerOptions o;
    o.iceRestart = restart;
    EXPECT_EQ(pcA->CreateOffer(o), 0);
    EXPECT_TRUE(a.WaitFor([&] { return !a.descriptions.empty(); }));
    const std::string offer = a.With([&] { return a.descriptions.front().second; });
    EXPECT_EQ(pcA->SetLocalDescription(offer, 0, completion), 0);
    // done is the count before the round: the first goes from 0 to 1 and 2, the second from 2 to 3
    // and 4.
    EXPECT_TRUE(waitCompletions(done + 1));
    EXPECT_EQ(pcB->SetRemoteDescription(offer, false), 1);
    EXPECT_TRUE(b.WaitFor([&] { return !b.remoteResults.empty(); }));
    EXPECT_EQ(pcB->CreateAnswer(OfferAnswerOptions()), 0);
    EXPECT_TRUE(b.WaitFor([&] { return !b.descriptions.empty(); }));
    const std::string answer = b.With([&] { return b.descriptions.front().second; });
    EXPECT_EQ(pcB->SetLocalDescription(answer, 0, completion), 0);
    EXPECT_TRUE(waitCompletions(done + 2));
    EXPECT_EQ(pcA->SetRemoteDescription(answer, true), 1);
    EXPECT_TRUE(a.WaitFor([&] { return !a.remoteResults.empty(); }));
    // Both sides let their candidates go only now, when each has the other's description.
    a.ReadyForCandidates();
    b.ReadyForCandidates();
    return offer;
  };
  auto frames = [&](Party& b, std::unique_ptr<PeerConnectionInterface>& pcB,
                    CountingRenderer* r) {
    // Each far side is new, so its first remote track belongs to this round. Ten frames show that
    // media flows and not just a first picture.
    EXPECT_TRUE(b.WaitFor([&] { return !b.remoteTracks.empty(); }));
    VideoTrackHandle remote = b.With([&] { return b.remoteTracks.front(); });
    EXPECT_EQ(pcB->AddVideoSink(
                  remote, [](VideoRenderer* rr, std::unique_ptr<VideoFrame> f) { rr->OnFrame(f); },
                  r),
              0);
    std::unique_lock<std::mutex> lock(r->mu);
    return r->cv.wait_for(lock, kBound, [&] { return r->frames >= 10; });
  };

  // The renderers outlive the connections that draw into them.
  CountingRenderer r1;
  CountingRenderer r2;
  // The party is declared before its connection and so outlives it.
  Party b1("b1");
  std::unique_ptr<PeerConnectionInterface> pcB1;
  const std::string first = round(b1, pcB1, false, 0);
  ASSERT_TRUE(frames(b1, pcB1, &r1));

  Party b2("b2");
  std::unique_ptr<PeerConnectionInterface> pcB2;
  // The restart is offered while the first far side still exists; two completions have come by
  // now.
  const std::string second = round(b2, pcB2, true, 2);
  // A line missing from both offers would give two empty strings, which are equal, so this also
  // proves that the credentials are there.
  EXPECT_NE(Line(first, "a=ice-ufrag:"), Line(second, "a=ice-ufrag:"));
  EXPECT_NE(Line(first, "a=ice-pwd:"), Line(second, "a=ice-pwd:"));
  // GStreamer's DTLS keeps one certificate per process: the fingerprint
  // stays, which the far side checks as before.
  EXPECT_EQ(Line(first, "a=fingerprint:"), Line(second, "a=fingerprint:"));
  // The new element must carry over what the old one had: the stream's name and the data channel.
  EXPECT_NE(second.find("a=msid-semantic: WMS streamR"), std::string::npos);
  EXPECT_NE(second.find("m=application"), std::string::npos);
  ASSERT_TRUE(frames(b2, pcB2, &r2));
  // The old webrtcbin's close reached nobody as a closed data channel.
  a.With([&] {
    for (int s : a.channel) EXPECT_NE(s, kDataChannelClosed);
    for (int s : a.ice) EXPECT_NE(s, kIceConnectionFailed);
    return 0;
  });
}

// The far side goes away in the middle of a negotiation, and this side is
// destroyed with an offer of its own on the way: defined states, no
// callback after the destruction.
// Without a track (a Wayland session has no screen to capture) the offer
// holds m-lines that only receive beside the data channel, or, asked to
// receive nothing, the data channel alone; either way ICE and the channel
// still come up.
TEST_F(GstLoopback, AConnectionWithoutTracksStillConnectsAndTalks) {
  OfferAnswerOptions nothing;
  // These two at 0 make the options of the row that receives nothing; the other row leaves them at
  // their defaults.
  nothing.word1 = 0;
  nothing.word2 = 0;
  const struct {
    const char* name;
    OfferAnswerOptions options;
    bool receives;
  } kCases[] = {
      {"asked to receive audio and video", OfferAnswerOptions(), true},
      {"asked to receive nothing", nothing, false},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.name);
    Pair p;
    ASSERT_NO_FATAL_FAILURE(Connect(&p, false, row.options));
    Party& a = p.a;
    Party& b = p.b;
    const std::string offer = a.With([&] { return a.descriptions.front().second; });
    EXPECT_NE(offer.find("m=application"), std::string::npos) << offer;
    for (const char* kind : {"m=audio", "m=video"}) {
      const size_t at = offer.find(kind);
      // Each kind must have an m-line exactly when the row receives: present with the default
      // options, absent with the others.
      EXPECT_EQ(at != std::string::npos, row.receives) << offer;
      if (at != std::string::npos) {
        EXPECT_NE(offer.find("a=recvonly", at), std::string::npos) << offer;
      }
    }
    // There is no track to send, so no m-line may offer both directions.
    EXPECT_EQ(offer.find("a=sendrecv"), std::string::npos) << offer;

    auto connected = [](const std::vector<int>& v) {
      for (int x : v) {
        if (x == kIceConnectionConnected || x == kIceConnectionCompleted) return true;
      }
      return false;
    };
    // Connect returned with a's channel open, so a can send at once. The message reaching b shows
    // that the far end works too.
    EXPECT_EQ(p.pcA->SendData("only data"), 0);
    EXPECT_TRUE(b.WaitFor([&] { return !b.messages.empty(); }));
    EXPECT_TRUE(a.WaitFor([&] { return connected(a.ice); }));
    EXPECT_TRUE(b.WaitFor([&] { return connected(b.ice); }));
  }
}

// The parties are not joined and no candidates are let go, so the negotiation stays at a's offer,
// and each check is about that half-finished state.
TEST_F(GstLoopback, APeerGoneMidNegotiationLeavesEverythingDefined) {
  Party a("a");
  Party b("b");
  auto pcA = created_->factory->CreatePeerConnection({}, &a, 0);
  auto pcB = created_->factory->CreatePeerConnection({}, &b, 0);
  ASSERT_NE(pcA, nullptr);
  ASSERT_NE(pcB, nullptr);
  MediaStreamHandle stream = pcA->CreateLocalMediaStream("s");
  VideoTrackHandle camera = pcA->CreateVideoTrack("v", gst::kTestCameraId, 160, 120, 15, nullptr);
  ASSERT_EQ(pcA->AddVideoTrack(stream, camera), 0);
  ASSERT_EQ(pcA->AddStream(stream), 0);
  ASSERT_EQ(pcA->CreateOffer(OfferAnswerOptions()), 0);
  ASSERT_TRUE(a.WaitFor([&] { return !a.descriptions.empty(); }));
  const std::string offer = a.With([&] { return a.descriptions.front().second; });
  ASSERT_EQ(pcA->SetLocalDescription(offer, 0, nullptr), 0);
  ASSERT_EQ(pcB->SetRemoteDescription(offer, false), 1);
  ASSERT_EQ(pcB->CreateAnswer(OfferAnswerOptions()), 0);
  pcB.reset();  // gone before its answer reached anyone
  // The state change is told by a callback, so it is waited for before the state is read.
  ASSERT_TRUE(a.WaitFor([&] { return !a.signaling.empty(); }));
  EXPECT_EQ(pcA->GetSignalingState(), kSignalingHaveLocalOffer);
  // The answer never came, so there is no open channel and the data is refused instead of being
  // kept for later.
  EXPECT_EQ(pcA->SendData("nobody listens"), -1);
  // A description without media sections is not applied.
  EXPECT_EQ(pcA->SetRemoteDescription("v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n", true), 0);
  // Destroyed right after the request, so the offer is most likely still being made when the
  // connection goes.
  ASSERT_EQ(pcA->CreateOffer(OfferAnswerOptions()), 0);
  pcA.reset();
  // Counted after the destruction: a callback on its way before that is allowed, one that comes
  // later makes the count grow. The parties live to the end of the test, so a late callback would
  // be seen in them.
  const size_t seenA = a.With([&] { return a.descriptions.size() + a.signaling.size(); });
  const size_t seenB = b.With([&] { return b.descriptions.size() + b.signaling.size(); });
  // Once destroyed, neither calls back: not while another connection makes
  // an offer of its own.
  Party c("c");
  auto pcC = created_->factory->CreatePeerConnection({}, &c, 0);
  // Making c's offer takes the backend through the same work, which gives a stray callback of a or
  // b the time to show.
  ASSERT_EQ(pcC->CreateOffer(OfferAnswerOptions()), 0);
  ASSERT_TRUE(c.WaitFor([&] { return !c.descriptions.empty(); }));
  EXPECT_EQ(a.With([&] { return a.descriptions.size() + a.signaling.size(); }), seenA);
  EXPECT_EQ(b.With([&] { return b.descriptions.size() + b.signaling.size(); }), seenB);
}

// During a call the process holds no socket but the UDP ones of its ICE
// candidates: no UPnP or SSDP socket, no multicast, no ICE-TCP listener.
TEST_F(GstLoopback, ACallHoldsNoSocketButItsUdpCandidates) {
  // The sockets are read for the whole process, so what an earlier test's connections held has to
  // be closed first.
  ASSERT_TRUE(gst::WaitForReleasedConnections(30000));
  Pair p;
  ASSERT_NO_FATAL_FAILURE(Connect(&p, true));
  Party& a = p.a;
  Party& b = p.b;

  // Ports of both sides go into one set, as both connections live in this process and their
  // sockets cannot be told apart by owner.
  std::set<int> candidatePorts;
  for (Party* side : {&a, &b}) {
    side->With([&] {
      for (const std::string& c : side->candidates) {
        EXPECT_FALSE(IsTcpCandidate(c)) << c;
        candidatePorts.insert(CandidatePort(c));
      }
      return 0;
    });
  }
  const std::vector<OwnSocket> sockets = OwnSockets();
  // Without this an empty list would pass the loop below without a single check.
  EXPECT_FALSE(sockets.empty());
  for (const OwnSocket& s : sockets) {
    EXPECT_EQ(s.table, "udp") << s.Text();
    EXPECT_EQ(s.address, "127.0.0.1") << s.Text();
    // A UDP socket on the right address still fails the test when no candidate names its port.
    EXPECT_EQ(candidatePorts.count(s.port), 1u) << s.Text();
  }
}

// A far side that goes away without a word (killed, or frozen) fails ICE:
// its keepalives go unanswered.
TEST_F(GstLoopback, AFarSideThatVanishesFailsIce) {
  Pair p;
  ASSERT_NO_FATAL_FAILURE(Connect(&p, true));
  Party& a = p.a;
  // a hands b no candidate after b is gone.
  ASSERT_TRUE(a.WaitFor([&] {
    for (int s : a.gathering) {
      if (s == kIceGatheringComplete) return true;
    }
    return false;
  }));
  p.pcB.reset();
  // The release goes on after reset returns. Once it is over, nothing of b's side can answer a any
  // more.
  ASSERT_TRUE(gst::WaitForReleasedConnections(30000));
  // libnice's keepalive period and its binding request's retransmissions.
  EXPECT_TRUE(partytest::Eventually(
      [&] {
        // The failure comes only after several unanswered requests, so this wait has a longer
        // bound of its own. The party's history is searched, so a later state would not hide the
        // failure; if it never comes, the states seen are printed.
        return a.With([&] {
          for (int s : a.ice) {
            if (s == kIceConnectionFailed) return true;
          }
          return false;
        });
      },
      std::chrono::seconds(120)))
      << a.With([&] {
           std::string states;
           for (int s : a.ice) states += std::to_string(s) + " ";
           return states;
         });
}

// Its setting turns ICE-TCP on: passive TCP candidates, on the local address.
TEST_F(GstLoopback, TheIceTcpSettingGathersTcpCandidates) {
  // The factory exists already, so the setting must take effect for a connection made after it.
  // TearDown unsets it again.
  setenv(gst::kIceTcpSetting, "1", 1);
  Party a("a");
  auto pc = created_->factory->CreatePeerConnection({}, &a, 0);
  ASSERT_NE(pc, nullptr);
  a.pc = pc.get();
  MediaStreamHandle stream = pc->CreateLocalMediaStream("s");
  ASSERT_EQ(pc->AddStream(stream), 0);
  ASSERT_EQ(pc->CreateOffer(OfferAnswerOptions()), 0);
  ASSERT_TRUE(a.WaitFor([&] { return !a.descriptions.empty() || a.failures > 0; }));
  const std::string offer = a.With([&] { return a.descriptions.front().second; });
  // Setting the local description is enough to start the gathering, so no far side is needed.
  ASSERT_EQ(pc->SetLocalDescription(offer, 0, nullptr), 0);
  ASSERT_TRUE(a.WaitFor([&] {
    for (const std::string& c : a.candidates) {
      if (IsTcpCandidate(c)) return true;
    }
    return false;
  }));
  // All candidates are checked here, the UDP ones too: switching TCP on must not bring in another
  // address.
  a.With([&] {
    for (const std::string& c : a.candidates) EXPECT_NE(c.find(" 127.0.0.1 "), std::string::npos) << c;
    return 0;
  });
}

// Goes through the handles a connection must refuse: a track already released and a stream that
// belongs to another connection. The answer is -1 each time, and the connection stays usable in
// between.
TEST_F(GstLoopback, ReleasedConnectionRefusesItsHandles) {
  Party a("a");
  auto pc = created_->factory->CreatePeerConnection({}, &a, 0);
  ASSERT_NE(pc, nullptr);
  MediaStreamHandle stream = pc->CreateLocalMediaStream("s");
  VideoTrackHandle camera = pc->CreateVideoTrack("v", gst::kTestCameraId, 160, 120, 15, nullptr);
  ASSERT_NE(camera, nullptr);
  // An unknown device gives no track at all, so the caller learns of it here and not when the
  // track is added.
  EXPECT_EQ(pc->CreateVideoTrack("v2", "no such camera", 160, 120, 15, nullptr), nullptr);
  EXPECT_EQ(pc->ReleaseVideoTrack(camera), 0);
  EXPECT_EQ(pc->ReleaseVideoTrack(camera), -1);
  // The stream is still good; it is the released track that makes this fail.
  EXPECT_EQ(pc->AddVideoTrack(stream, camera), -1);
  EXPECT_EQ(pc->SendData("before any channel"), -1);
  // A connection can be made without a callback object.
  auto other = created_->factory->CreatePeerConnection({}, nullptr, 0);
  ASSERT_NE(other, nullptr);
  // The handle is live, but it was made by pc, and a connection takes only its own.
  EXPECT_EQ(other->AddStream(stream), -1);
}

}  // namespace
