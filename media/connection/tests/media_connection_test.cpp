// The media connection on the fake library, its signalling played through a
// transport of the test's own.
#include "rtcmedia/media_connection.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "connection_fixture.h"
#include "nimbotest/eventually.h"

namespace {

namespace fake = corvid::fake;
using nlohmann::json;
using QMRTCMediaSdk::QMRTCMediaConnection;
using QMRTCMediaSdk::QMRTCMediaStream;
using rtcmedia_test::Jsep;
using rtcmedia_test::ResponseTo;
using rtcmedia_test::ServerRequest;
namespace conn = QMRTCMediaSdk;

// The body is taken by value, so the type is set on this copy, and a "type" key the caller passed
// is overwritten.
json ServerInfo(const std::string& type, json body) {
  body["type"] = type;
  return ServerRequest("info", body);
}

// The index is json and not int, so that a test can pass a string or a number such as 5e12 and see
// what the connection makes of it. The word "candidate" appears twice on purpose: the outer one is
// the body's key, the inner one the text within its object.
json RemoteCandidate(const std::string& candidate, const json& index = 0) {
  return ServerInfo(
      "candidate",
      {{"candidate", {{"candidate", candidate}, {"sdpMid", "0"}, {"sdpMLineIndex", index}}}});
}

// A call with too few arguments gives "" and is not skipped, so the result has one entry per call
// and two lists taken for different arguments line up by position.
std::vector<std::string> ArgsOfCalls(const std::string& name, size_t arg) {
  std::vector<std::string> out;
  for (const fake::Call& c : fake::Calls(name))
    out.push_back(c.args.size() > arg ? c.args[arg] : "");
  return out;
}

class MediaConnection : public rtcmedia_test::ConnectionFixture {
 protected:
  // The track is made on the provider's own peer connection, which exists only once the connection
  // is up, so Connect() has to come first.
  corvid::VideoTrackHandle Track(const std::string& label) {
    return Provider()->GetPeerConnection()->CreateVideoTrack(label, "", 1280, 720, 20, nullptr);
  }

  // A stream with the provider's screen media, as the owner makes it.
  QMRTCMediaStream* MakeScreen(const std::string& id) {
    // The stream is only made here. Nothing is offered until the test hands it to AddLocalStream.
    return CreateLocal({{"id", id}, {"screen", true}, {"local", true}, {"mtype", "screen"}});
  }

  // Two streams announced after the join's offer went out and both asked for
  // at once: the state is stable while the first's offer is set, and the
  // second's offer goes out only after the first's answer. With
  // joinAnswerMeanwhile, the join's answer is applied in between.
  void SecondStreamWaitsForTheFirstsAnswer(bool joinAnswerMeanwhile) {
    Scripted();
    Connect();
    // This sends the join's offer as the invite and leaves it unanswered, so a later
    // onSetRemoteSdpResult(true) can stand for the join's answer or for a stream's.
    OfferAndFinish();
    ASSERT_TRUE(transport_->WaitSent("invite"));
    connection_->GetStreamChange(
        ServerInfo("newStream", {{"streams", {{{"id", "r1"}}, {{"id", "r2"}}}}}), true);
    QMRTCMediaStream* r1 = connection_->FindStream("r1");
    QMRTCMediaStream* r2 = connection_->FindStream("r2");
    ASSERT_TRUE(r1 != nullptr && r2 != nullptr);
    // The fake's call counts run on from the start of the test, so the checks below compare with
    // this baseline and not with zero.
    const size_t sets = fake::CallCount("SetLocalDescription");
    connection_->subscribeStream(r1);
    // The second request comes before the first offer has finished being set. The signalling state
    // still reads stable here, so a connection that went by the state alone would start r2's offer
    // as well.
    connection_->subscribeStream(r2);
    ASSERT_TRUE(fake::WaitForCalls("SetLocalDescription", sets + 1));
    // This result arrives before r1's "subscribe" has gone out, so it can't be the answer to it.
    // The checks after the finish show that it did not release r2.
    if (joinAnswerMeanwhile) Fire([](corvid::RTCMediaCallback& cb) { cb.onSetRemoteSdpResult(true); });
    ASSERT_TRUE(peer_->FinishLocalDescription(true));
    ASSERT_TRUE(transport_->WaitSent("subscribe"));
    // r1's offer has now been sent but not answered: one more description set than the baseline
    // and one "subscribe" sent, with r2 still held back.
    EXPECT_EQ(fake::CallCount("SetLocalDescription"), sets + 1);
    EXPECT_EQ(transport_->Sent("subscribe").size(), 1u);
    // r1's answer is applied: r2's offer goes out, and only it.
    Fire([](corvid::RTCMediaCallback& cb) { cb.onSetRemoteSdpResult(true); });
    ASSERT_TRUE(fake::WaitForCalls("SetLocalDescription", sets + 2));
    ASSERT_TRUE(peer_->FinishLocalDescription(true));
    ASSERT_TRUE(transport_->WaitSent("subscribe", 2));
    // Index 1 is the second "subscribe". It names r2 alone, so r1 is not asked for again along
    // with it.
    EXPECT_EQ(transport_->Sent("subscribe")[1]["body"]["streams"], json::array({"r2"}));
    EXPECT_EQ(transport_->Sent("subscribe").size(), 2u);
  }

  // A scripted offer of the library, set and sent.
  void OfferAndFinish() {
    // The text only has to be a description the fake accepts, so its ready-made remote offer
    // serves as the local one. The first call in a test goes out as "invite", and the callers wait
    // for that message themselves.
    const std::string offer = fake::RemoteOffer();
    Fire(
        [offer](corvid::RTCMediaCallback& cb) { cb.OnGetLocalDescriptionSuccess(offer, "offer"); });
    ASSERT_TRUE(peer_->FinishLocalDescription(true));
    ASSERT_TRUE(peer_->WaitIdle());
  }
};

// Walks the start-up in order: an open transport raises a status event, the registration sends
// "create", and the answer to "create" makes the peer connection and raises the connected event.
// The checks between the steps show that none of this comes early.
TEST_F(MediaConnection, StartSendsCreateAndItsAnswerConnects) {
  Make();
  // Making the connection negotiates nothing; the transport isn't connected until Start.
  EXPECT_EQ(fake::CallCount("SetLocalDescription"), 0u);
  connection_->Start(&events_);
  EXPECT_EQ(transport_->connects.load(), 1);
  transport_->Report(conn::kTransportOpen);
  ASSERT_TRUE(events_.Wait(conn::kConnEventSignalingStatus));
  EXPECT_EQ(events_.Of(conn::kConnEventSignalingStatus)[0].text,
            conn::FixedEventText(conn::kTextNetworkOpen));
  transport_->Report(conn::kTransportRegistered);
  ASSERT_TRUE(transport_->WaitSent("create"));
  const json create = transport_->Sent("create")[0];
  EXPECT_EQ(create["body"]["traceId"], "trace-1");
  EXPECT_EQ(create["body"]["room"], "r1");
  // Connected only on the answer, once, with the peer connection made.
  EXPECT_EQ(events_.Count(conn::kConnEventConnected), 0u);
  EXPECT_TRUE(fake::Peers().empty());
  transport_->Deliver(ResponseTo(create, 200));
  ASSERT_TRUE(events_.Wait(conn::kConnEventConnected));
  EXPECT_EQ(events_.Count(conn::kConnEventConnected), 1u);
  ASSERT_EQ(fake::Peers().size(), 1u);
  ASSERT_EQ(fake::LastPeer()->IceServers().size(), 1u);
  EXPECT_EQ(fake::LastPeer()->IceServers()[0].credential, "secret-c");
}

TEST_F(MediaConnection, ModeTwoConnectsOnTheRegistrationAlone) {
  // In this mode no "create" is sent, so there is no answer to wait for, and the registration
  // itself has to raise the connected event, once.
  Connect(QMRTCMediaConnection::kModeNoCreate);
  EXPECT_TRUE(transport_->Sent("create").empty());
  EXPECT_EQ(events_.Count(conn::kConnEventConnected), 1u);
}

TEST_F(MediaConnection, ConstructionWithoutATraceIdFailsAndDeletesTheGivenTransport) {
  // The flag is shared with the transport so that it can still be read after the transport is
  // gone.
  auto deleted = std::make_shared<std::atomic<bool>>(false);
  json configuration = Configuration();
  configuration["bizInfo"].erase("traceId");
  // A constructor that throws gets no destructor call, so the transport handed to it has to be
  // owned by something already built at the throw. Otherwise it would leak and the flag would stay
  // false.
  EXPECT_ANY_THROW(QMRTCMediaConnection(configuration, 1, false, false,
                                        new rtcmedia_test::PlayedTransport(deleted)));
  EXPECT_TRUE(deleted->load());
}

// Automatic library: the whole road of one stream, and a server offer.
TEST_F(MediaConnection, TheFirstDescriptionGoesOutAsInviteAndEveryLaterOneAsModify) {
  Connect();
  QMRTCMediaStream* screen = MakeScreen("screen-1");
  connection_->AddLocalStream(screen);
  ASSERT_TRUE(transport_->WaitSent("invite"));
  const json invite = transport_->Sent("invite")[0];
  const std::string offer = invite["body"]["jsep"]["sdp"];
  EXPECT_EQ(invite["body"]["jsep"]["type"], "offer");
  // The text sent, the text the connection reports and the text the peer connection holds must be
  // one and the same. If the rewrite were applied to only one of them, the two sides would
  // negotiate on different descriptions.
  EXPECT_EQ(offer, connection_->LocalDescription());
  EXPECT_EQ(offer, peer_->LocalDescription());
  // These two finds show that the sent text is the rewritten one: it has the stream line for
  // screen-1 and the fixed video numbering.
  EXPECT_NE(offer.find("a=vorlen: screen screen-1\r\n"), std::string::npos);
  EXPECT_NE(offer.find("m=video 9 UDP/TLS/RTP/SAVPF 100 101 107 116 117 96 97 99 98"),
            std::string::npos);

  // The answer settles ICE: end of candidates, event 13.
  transport_->Deliver(ResponseTo(invite, 200, Jsep("answer", fake::RemoteAnswerFor(offer))));
  ASSERT_TRUE(events_.Wait(conn::kConnEventIceConnected));
  ASSERT_TRUE(transport_->WaitSent("info", 1, "candidate"));

  // An offer of the server is answered, and the answer goes out as "modify".
  const std::string serverOffer = fake::RemoteOffer({{"far-1", "far-video", 4242}});
  transport_->Deliver(ServerRequest("invite", Jsep("offer", serverOffer)));
  ASSERT_TRUE(transport_->WaitSent("modify"));
  // The jsep type is "offer" here too, although the text answers the server's offer. What marks
  // the message as a later description is its "modify" type.
  EXPECT_EQ(transport_->Sent("modify")[0]["body"]["jsep"]["type"], "offer");
  EXPECT_EQ(transport_->Sent("modify")[0]["body"]["jsep"]["sdp"], connection_->LocalDescription());
  ASSERT_TRUE(events_.Wait(conn::kConnEventRemoteStreamAdded));
  EXPECT_EQ(events_.Of(conn::kConnEventRemoteStreamAdded)[0].streamId, "far-1");

  // A later change of the sent media: "modify" again, never a second invite.
  connection_->StopLocalMedia();
  ASSERT_TRUE(transport_->WaitSent("modify", 2));
  // Still one invite after two further descriptions, and no message of type "answer" at any point.
  EXPECT_EQ(transport_->Sent("invite").size(), 1u);
  EXPECT_TRUE(transport_->Sent("answer").empty());
}

// The saved offers no engine can take (those of the backend's offer fuzz
// target), in name order.
std::vector<std::string> HostileOffers() {
  // A directory that can't be opened gives an empty list and no error. The caller therefore checks
  // the size, or its loops would pass without having sent anything.
  std::vector<std::string> names;
  if (DIR* d = opendir(RTCMEDIA_REMOTE_OFFERS)) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name).rfind("refused_", 0) == 0) names.push_back(e->d_name);
    closedir(d);
  }
  // readdir promises no order. Sorting makes the offers go out in the same sequence on each run
  // and machine.
  std::sort(names.begin(), names.end());
  std::vector<std::string> offers;
  for (const std::string& name : names) {
    std::ifstream in(std::string(RTCMEDIA_REMOTE_OFFERS) + "/" + name, std::ios::binary);
    offers.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return offers;
}

// A server that repeats its responses: the session is made once and each
// answer applied once, however often it comes; the offers it then sends
// that no engine can take are refused one by one and twelve at once (each
// request still answered, no answer of ours, nothing applied), and a good
// offer after them is answered as ever.
TEST_F(MediaConnection, RepeatedResponsesActOnceAndHostileOffersAreRefused) {
  Connect();
  const json create = transport_->Sent("create")[0];
  QMRTCMediaStream* screen = MakeScreen("screen-1");
  connection_->AddLocalStream(screen);
  ASSERT_TRUE(transport_->WaitSent("invite"));
  const json invite = transport_->Sent("invite")[0];
  const std::string answer = fake::RemoteAnswerFor(invite["body"]["jsep"]["sdp"]);
  transport_->Deliver(ResponseTo(invite, 200, Jsep("answer", answer)));
  ASSERT_TRUE(events_.Wait(conn::kConnEventIceConnected));
  // Both baselines are taken after ICE has connected, so the first, genuine answer is already in
  // the count and any increase comes from the repeats.
  const size_t applied = fake::CallCount("SetRemoteDescription");
  const size_t peers = fake::Peers().size();
  // Both responses are replayed a hundred times with their original requests. A second session
  // would show as another peer or connected event, a second applied answer as another
  // SetRemoteDescription call.
  for (int i = 0; i < 100; ++i) {
    transport_->Deliver(ResponseTo(create, 200));
    transport_->Deliver(ResponseTo(invite, 200, Jsep("answer", answer)));
  }
  EXPECT_EQ(events_.Count(conn::kConnEventConnected), 1u);
  EXPECT_EQ(fake::Peers().size(), peers);
  EXPECT_EQ(fake::CallCount("SetRemoteDescription"), applied);
  EXPECT_EQ(transport_->Sent("invite").size(), 1u);
  EXPECT_TRUE(transport_->Sent("modify").empty());

  const std::vector<std::string> hostile = HostileOffers();
  // Guards against a missing or thinned-out data directory, and keeps the modulo below from
  // dividing by zero.
  ASSERT_GE(hostile.size(), 9u);
  const std::string remote = peer_->RemoteDescription();
  // Counts our responses to the server's invites. The "response" flag tells them from the invite
  // we sent ourselves, which has the same messageType, and value() with a default copes with
  // messages that lack either key.
  auto answered = [&] {
    size_t n = 0;
    for (const json& m : transport_->sent.Snapshot())
      if (m.value("response", false) && m.value("messageType", "") == "invite") ++n;
    return n;
  };
  for (const std::string& offer : hostile) transport_->Deliver(ServerRequest("invite", Jsep("offer", offer)));
  // The index wraps round when there are fewer than twelve offers. With nine files, i = 9, 10 and
  // 11 send the first three again, and the expected count is 9 + 12 = 21 responses.
  for (size_t i = 0; i < 12; ++i)
    transport_->Deliver(ServerRequest("invite", Jsep("offer", hostile[i % hostile.size()])));
  EXPECT_EQ(answered(), hostile.size() + 12);
  ASSERT_TRUE(peer_->WaitIdle());
  // A refused offer must leave the previous remote description in force and the state stable. If
  // one left a negotiation half open, the good offer below could not be answered.
  EXPECT_EQ(peer_->RemoteDescription(), remote);
  EXPECT_EQ(Provider()->GetPeerConnection()->GetSignalingState(), corvid::kSignalingStable);
  EXPECT_TRUE(transport_->Sent("modify").empty());

  transport_->Deliver(ServerRequest("invite", Jsep("offer", fake::RemoteOffer({{"far-1", "far-video", 4242}}))));
  ASSERT_TRUE(transport_->WaitSent("modify"));
  EXPECT_EQ(events_.Count(conn::kConnEventConnected), 1u);
}

// The m-line of a kind in a description, from its "m=" line to the next.
std::string MLineOf(const std::string& sdp, const std::string& kind) {
  // The search includes the line break, so "m=" counts only at the start of a line, and the space
  // after the kind keeps it from matching a longer word. The result starts with that line break; a
  // kind that isn't there gives an empty string.
  const size_t at = sdp.find("\r\nm=" + kind + " ");
  if (at == std::string::npos) return std::string();
  // Starting two characters on steps over this line's own break, so the search finds the next
  // m-line and not this one. For the last m-line there is no next, and the rest of the text is
  // returned.
  const size_t end = sdp.find("\r\nm=", at + 2);
  return sdp.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// A computer where no camera and no microphone opens: its camera stream is
// still made (without a track), published and offered, and the offer asks
// for the far side's audio and video, which then come.
TEST_F(MediaConnection, AStreamWithoutDevicesIsPublishedAndItsOfferReceivesAudioAndVideo) {
  fake::Options o;
  o.failingCameras = {"*"};
  o.audioTrackFails = true;
  Start(o);
  Connect();
  QMRTCMediaStream* main = CreateLocal({{"id", "main-1"},
                                        {"audio", true},
                                        {"video", true},
                                        {"local", true},
                                        {"mtype", "main"},
                                        {"enableAudio", true},
                                        {"enableVideo", true}});
  // The stream counts as having media although neither its audio nor its video is on. HasMedia
  // alone therefore doesn't tell whether a device was opened.
  EXPECT_TRUE(main->HasMedia());
  EXPECT_FALSE(main->audio());
  EXPECT_FALSE(main->video());
  connection_->AddLocalStream(main);
  ASSERT_TRUE(transport_->WaitSent("invite"));
  const json invite = transport_->Sent("invite")[0];
  const std::string offer = invite["body"]["jsep"]["sdp"];
  // The trackless stream is still added to the peer connection, once. The offer then has to show
  // receiving without sending: "a=recvonly" in both m-lines, and no "a=ssrc:" line, since there is
  // no source to name.
  EXPECT_EQ(fake::CallCount("AddStream"), 1u);
  for (const char* kind : {"audio", "video"}) {
    const std::string m = MLineOf(offer, kind);
    EXPECT_NE(m.find("a=recvonly"), std::string::npos) << kind << " in " << offer;
    EXPECT_EQ(m.find("a=ssrc:"), std::string::npos) << kind << " in " << offer;
  }

  // The far side sends its microphone and camera there.
  transport_->Deliver(ResponseTo(
      invite, 200,
      Jsep("answer", fake::RemoteAnswerFor(offer, {{"far-1", "far-video", 4242},
                                                   {"far-1", "far-audio", 4244, true}}))));
  ASSERT_TRUE(events_.Wait(conn::kConnEventIceConnected));
  ASSERT_TRUE(events_.Wait(conn::kConnEventRemoteStreamAdded));
  EXPECT_EQ(events_.Of(conn::kConnEventRemoteStreamAdded)[0].streamId, "far-1");
  EXPECT_TRUE(connection_->FindStream("far-1")->HasMedia());
}

TEST_F(MediaConnection, RenegotiationIsAskedForWithALocalStreamBeforeTheHangupOnly) {
  Scripted();
  Connect();
  // No local stream yet, so the library's request is dropped and not kept for later: adding s1
  // below does not bring it back.
  Fire([](corvid::RTCMediaCallback& cb) { cb.OnRenegotiationNeeded(0); });
  EXPECT_EQ(fake::CallCount("CreateOffer"), 0u);
  AddLocal("s1", "screen");
  // There is a local stream now, but a request with a value other than 0 still makes no offer.
  Fire([](corvid::RTCMediaCallback& cb) { cb.OnRenegotiationNeeded(5); });
  EXPECT_EQ(fake::CallCount("CreateOffer"), 0u);
  Fire([](corvid::RTCMediaCallback& cb) { cb.OnRenegotiationNeeded(0); });
  ASSERT_EQ(fake::CallCount("CreateOffer"), 1u);
  // These are the arguments of an offer the library asked for. The one the owner asks for below
  // differs in the first two and in the fourth.
  EXPECT_EQ(fake::Calls("CreateOffer")[0].args,
            (std::vector<std::string>{"-1", "-1", "1", "0", "1", "0"}));
  connection_->Hangup();
  // After the hangup the library's request is ignored again, although the stream is still there.
  // Renegotiate, called by the owner, is not held back by the hangup.
  Fire([](corvid::RTCMediaCallback& cb) { cb.OnRenegotiationNeeded(0); });
  EXPECT_EQ(fake::CallCount("CreateOffer"), 1u);
  // An ICE restart is asked for by the owner.
  connection_->Renegotiate();
  ASSERT_EQ(fake::CallCount("CreateOffer"), 2u);
  EXPECT_EQ(fake::Calls("CreateOffer")[1].args,
            (std::vector<std::string>{"1", "1", "1", "1", "1", "0"}));
}

TEST_F(MediaConnection, QueuedOperationsRunOnePerReturnToStableAddsFirst) {
  Scripted();
  Connect();
  OfferAndFinish();
  ASSERT_TRUE(transport_->WaitSent("invite"));
  // Added while the state is stable, so it goes in at once. It is the stream whose removal is
  // queued below.
  AddLocal("b", "main");
  ASSERT_NE(connection_->FindStream("b"), nullptr);
  connection_->GetStreamChange(
      ServerInfo("newStream", {{"streams", {{{"id", "r1"}}, {{"id", "r2"}}}}}), true);
  QMRTCMediaStream* r1 = connection_->FindStream("r1");
  QMRTCMediaStream* r2 = connection_->FindStream("r2");
  ASSERT_TRUE(r1 != nullptr && r2 != nullptr);

  // With the peer connection in this state the four requests below are queued. They are made in
  // the reverse of the order expected to run (add, remove, subscribe, unsubscribe), so a plain
  // first-come queue would fail the test.
  peer_->SetSignalingState(corvid::kSignalingHaveLocalOffer);
  connection_->unsubscribeStream(r2);
  connection_->subscribeStream(r1);
  connection_->RemoveLocalStream(connection_->FindStream("b"));
  QMRTCMediaStream* a = AddLocal("a", "main");
  const size_t sets = fake::CallCount("SetLocalDescription");
  // Neither the add nor the removal has happened yet: a is not findable and b still is.
  EXPECT_EQ(connection_->FindStream("a"), nullptr);
  EXPECT_NE(connection_->FindStream("b"), nullptr);

  // One return to stable, and its pass over the queues done.
  auto stable = [this] {
    // The callback's work is done later, as a task, so the count is read before firing. Read
    // afterwards, it could already include this pass, and the wait would then run to its end for
    // nothing.
    const uint64_t handled = connection_->SignalingChangesHandled();
    Fire([](corvid::RTCMediaCallback& cb) { cb.OnSignalingChange(corvid::kSignalingStable); });
    ASSERT_TRUE(nimbotest::Eventually(
        [&] { return connection_->SignalingChangesHandled() > handled; }, 10000));
  };
  // Still negotiating when the task runs: the add waits again.
  stable();
  // The first pass changed nothing because the peer connection's own state was still
  // have-local-offer, whatever the callback said. From here on each pass runs one operation.
  peer_->SetSignalingState(corvid::kSignalingStable);
  stable();
  EXPECT_EQ(connection_->FindStream("a"), a);
  EXPECT_NE(connection_->FindStream("b"), nullptr);
  stable();
  // The second effective pass removes b. So far neither the add nor the removal has set a local
  // description by itself.
  EXPECT_EQ(connection_->FindStream("b"), nullptr);
  EXPECT_EQ(fake::CallCount("SetLocalDescription"), sets);
  stable();
  ASSERT_TRUE(fake::WaitForCalls("SetLocalDescription", sets + 1));
  ASSERT_TRUE(peer_->FinishLocalDescription(true));
  ASSERT_TRUE(transport_->WaitSent("subscribe"));
  // The third pass is r1's subscribe. It carries the newly set description, and r2's unsubscribe,
  // though asked for first, is still waiting.
  const json subscribe = transport_->Sent("subscribe")[0]["body"];
  EXPECT_EQ(subscribe["streams"], json::array({"r1"}));
  EXPECT_EQ(subscribe["jsep"]["sdp"], connection_->LocalDescription());
  EXPECT_TRUE(transport_->Sent("unsubscribe").empty());
  stable();
  ASSERT_TRUE(fake::WaitForCalls("SetLocalDescription", sets + 2));
  ASSERT_TRUE(peer_->FinishLocalDescription(true));
  ASSERT_TRUE(transport_->WaitSent("unsubscribe"));
  EXPECT_EQ(transport_->Sent("unsubscribe")[0]["body"]["streams"], json::array({"r2"}));
}

TEST_F(MediaConnection, ASecondStreamAskedForWhileTheFirstOfferIsOutWaitsForItsAnswer) {
  SecondStreamWaitsForTheFirstsAnswer(false);
}

// The join's answer is applied while the first stream's offer is still being
// set (a meeting whose members' streams are announced with the answer): that
// result answers no stream's offer, so the second stream still waits.
TEST_F(MediaConnection, AnAnswerAppliedWhileAStreamsOfferIsSetLetsNoSecondOfferGo) {
  SecondStreamWaitsForTheFirstsAnswer(true);
}

TEST_F(MediaConnection, OnlyTheLastEarlyCandidateIsAppliedOnceTheRemoteDescriptionIs) {
  Scripted();
  Connect();
  for (const char* c :
       {"candidate:1 1 udp 1 10.0.0.1 1 typ host", "candidate:2 1 udp 1 10.0.0.2 2 typ host",
        "candidate:3 1 udp 1 10.0.0.3 3 typ host"})
    transport_->Deliver(RemoteCandidate(c, 1));
  // A failed remote description neither applies the held candidate nor drops it; it waits for the
  // next result.
  Fire([](corvid::RTCMediaCallback& cb) { cb.onSetRemoteSdpResult(false); });
  EXPECT_EQ(fake::CallCount("AddIceCandidate"), 0u);
  Fire([](corvid::RTCMediaCallback& cb) { cb.onSetRemoteSdpResult(true); });
  // Three candidates came early and one call is made, with the third's text, mid and index. Each
  // early candidate replaces the one held before it.
  ASSERT_EQ(fake::CallCount("AddIceCandidate"), 1u);
  EXPECT_EQ(fake::Calls("AddIceCandidate")[0].args,
            (std::vector<std::string>{"candidate:3 1 udp 1 10.0.0.3 3 typ host", "0", "1"}));
  // Later ones go in at once. What reaches the connection ill-typed reads as
  // 0 or empty; a candidate that is no object is none.
  transport_->Deliver(RemoteCandidate("candidate:4", 2));
  // Handed straight to the connection and not through the transport. The string "2" and the number
  // 5e12, too large for an int, both give index 0, while the candidate itself is still applied.
  connection_->GetRemoteCandidate(RemoteCandidate("candidate:5", "2"));
  connection_->GetRemoteCandidate(RemoteCandidate("candidate:6", 5e12));
  // These three add nothing: a text in place of the object, a body without a candidate, and a
  // message that isn't an object at all. That is why four calls are expected below and not seven.
  connection_->GetRemoteCandidate(ServerInfo("candidate", {{"candidate", "end-of-candidates"}}));
  connection_->GetRemoteCandidate(ServerInfo("candidate", json::object()));
  connection_->GetRemoteCandidate(json::array());
  EXPECT_EQ(ArgsOfCalls("AddIceCandidate", 0),
            (std::vector<std::string>{"candidate:3 1 udp 1 10.0.0.3 3 typ host", "candidate:4",
                                      "candidate:5", "candidate:6"}));
  EXPECT_EQ(ArgsOfCalls("AddIceCandidate", 2), (std::vector<std::string>{"1", "2", "0", "0"}));
}

TEST_F(MediaConnection, LocalCandidatesGoOutAsInfo) {
  Scripted();
  Connect();
  Fire([](corvid::RTCMediaCallback& cb) { cb.OnIceCandidate("candidate:9 1 udp", "1", 1); });
  Fire([](corvid::RTCMediaCallback& cb) { cb.OnLocalCandidate("candidate:8 1 tcp"); });
  ASSERT_TRUE(transport_->WaitSent("info", 2, "candidate"));
  const std::vector<json> sent = transport_->Sent("info", "candidate");
  EXPECT_EQ(sent[0]["body"]["candidate"],
            json({{"candidate", "candidate:9 1 udp"}, {"sdpMid", "1"}, {"sdpMLineIndex", 1}}));
  // This callback brings the text alone, so the mid "video" and the index 0 are filled in by the
  // connection. The other one passes on the mid and index it was given.
  EXPECT_EQ(sent[1]["body"]["candidate"],
            json({{"candidate", "candidate:8 1 tcp"}, {"sdpMid", "video"}, {"sdpMLineIndex", 0}}));
}

TEST_F(MediaConnection, IceSettlesOnceAndFailsWith401BeforeAnd402After) {
  Scripted();
  Connect();
  // The two counts are running totals over the whole sequence, whereas failure concerns its own
  // step only.
  struct Step {
    int state;
    size_t ends;          // end-of-candidates sent so far
    size_t settled;       // events 13 so far
    const char* failure;  // the text of event 14 it raises, or null
  };
  // Connected settles ICE, so the Completed and Disconnected after it raise nothing. The later
  // Failed takes the "after" text and also undoes the settling, which is why the last Completed
  // settles again and both totals go from 1 to 2.
  const Step steps[] = {
      {corvid::kIceConnectionChecking, 0, 0, nullptr},
      {corvid::kIceConnectionFailed, 0, 0, conn::FixedEventText(conn::kTextIceFailedBeforeSettled)},
      {corvid::kIceConnectionConnected, 1, 1, nullptr},
      {corvid::kIceConnectionCompleted, 1, 1, nullptr},
      {corvid::kIceConnectionDisconnected, 1, 1, nullptr},
      {corvid::kIceConnectionFailed, 1, 1, conn::FixedEventText(conn::kTextIceFailedAfterSettled)},
      {corvid::kIceConnectionCompleted, 2, 2, nullptr},
  };
  auto ends = [this] {
    size_t n = 0;
    for (const json& m : transport_->Sent("info", "candidate"))
      n += m["body"]["candidate"] == "end-of-candidates";
    return n;
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.state);
    const size_t failures = events_.Count(conn::kConnEventIceFailed);
    const int state = s.state;
    Fire([state](corvid::RTCMediaCallback& cb) { cb.OnIceConnectionChange(state); });
    EXPECT_EQ(ends(), s.ends);
    EXPECT_EQ(events_.Count(conn::kConnEventIceConnected), s.settled);
    ASSERT_EQ(events_.Count(conn::kConnEventIceFailed), failures + (s.failure ? 1 : 0));
    if (s.failure) {
      EXPECT_EQ(events_.Of(conn::kConnEventIceFailed).back().text, s.failure);
    }
  }
  EXPECT_EQ(events_.Of(conn::kConnEventIceConnected)[0].text,
            conn::FixedEventText(conn::kTextEndOfCandidates));
}

// A newStream of thousands: the first 64 with an id are taken, the rest are
// not (entries without an id do not count).
TEST_F(MediaConnection, ANewStreamOfTooManyTakesTheFirstSixtyFour) {
  Scripted();
  Connect();
  // The entry without an id stands first on purpose. If it used up one of the 64 places, the last
  // stream taken would be s62 and not s63.
  json streams = json::array({{{"display", "no id"}}});
  for (int i = 0; i < 5000; ++i) streams.push_back({{"id", "s" + std::to_string(i)}});
  transport_->Deliver(ServerInfo("newStream", {{"streams", streams}}));
  ASSERT_EQ(events_.Count(conn::kConnEventRemoteStreamAdded), QMRTCMediaConnection::kMaxStreamsAnnounced);
  EXPECT_NE(connection_->FindStream("s63"), nullptr);
  EXPECT_EQ(connection_->FindStream("s64"), nullptr);
  // Later announcements are read as before.
  transport_->Deliver(ServerInfo("newStream", {{"streams", {{{"id", "s64"}}}}}));
  // The limit holds for each announcement and not for the connection's whole life: the s64 refused
  // above is accepted when it comes in a message of its own, as the 65th.
  EXPECT_EQ(events_.Count(conn::kConnEventRemoteStreamAdded),
            QMRTCMediaConnection::kMaxStreamsAnnounced + 1);
  EXPECT_NE(connection_->FindStream("s64"), nullptr);
}

TEST_F(MediaConnection, RemoteStreamsComeWithTheirInfoAndGoWithTheirTrack) {
  Scripted();
  Connect();
  transport_->Deliver(
      ServerInfo("newStream", {{"streams",
                                {{{"id", "r1"}, {"display", "Ann"}, {"mtype", "main"}},
                                 {{"id", "r2"}, {"display", 7}},
                                 {{"display", "no id"}}}}}));
  // Three entries, two events: the one without an id is skipped. r2's display is a number and
  // reads as empty, but the stream is still made.
  ASSERT_EQ(events_.Count(conn::kConnEventRemoteStreamAdded), 2u);
  QMRTCMediaStream* r1 = connection_->FindStream("r1");
  ASSERT_NE(r1, nullptr);
  EXPECT_EQ(r1->display(), "Ann");
  EXPECT_FALSE(r1->local());
  EXPECT_EQ(connection_->FindStream("r2")->display(), "");

  // Announced again: the same stream, raised again, nothing made.
  transport_->Deliver(
      ServerInfo("newStream", {{"streams", {{{"id", "r1"}, {"display", "Other"}}}}}));
  ASSERT_EQ(events_.Count(conn::kConnEventRemoteStreamAdded), 3u);
  EXPECT_EQ(events_.Of(conn::kConnEventRemoteStreamAdded)[2].stream, r1);
  EXPECT_EQ(r1->display(), "Ann");
  // With one pair of braces fewer, "streams" is an object here and not a list, so nothing is
  // announced and the count stays at 3.
  transport_->Deliver(ServerInfo("newStream", {{"streams", {{"id", "r3"}}}}));
  EXPECT_EQ(events_.Count(conn::kConnEventRemoteStreamAdded), 3u);

  // Removed by the server: it stays until its track goes.
  transport_->Deliver(ServerInfo("removeStream", {{"stream", "r1"}}));
  // The server's removal raises its event but leaves the stream findable, so the track that
  // arrives next still joins r1.
  ASSERT_EQ(events_.Count(conn::kConnEventRemoteStreamRemoved), 1u);
  EXPECT_EQ(connection_->FindStream("r1"), r1);
  corvid::VideoTrackHandle track = Track("r1-video");
  Fire([track](corvid::RTCMediaCallback& cb) { cb.OnAddRemoteVideoTrack(track, "r1"); });
  ASSERT_EQ(events_.Count(conn::kConnEventStreamMediaAttached), 1u);
  EXPECT_EQ(r1->videoTrackId(), "r1-video");
  EXPECT_EQ(connection_->FindRemoteStreamByTrack(track), r1);
  // With media, a subscribe only raises 4.
  connection_->subscribeStream(r1);
  EXPECT_EQ(events_.Count(conn::kConnEventStreamMediaAttached), 2u);
  EXPECT_EQ(fake::CallCount("SetLocalDescription"), 0u);
  // A null track matches no stream and must raise nothing; the single event below belongs to the
  // real track.
  Fire([](corvid::RTCMediaCallback& cb) { cb.OnRemoveRemoteVideoTrack(nullptr); });
  Fire([track](corvid::RTCMediaCallback& cb) { cb.OnRemoveRemoteVideoTrack(track); });
  ASSERT_EQ(events_.Count(conn::kConnEventRemoteStreamGone), 1u);
  EXPECT_EQ(events_.Of(conn::kConnEventRemoteStreamGone)[0].streamId, "r1");
  EXPECT_EQ(connection_->FindStream("r1"), nullptr);

  // A track named like a local stream joins it; an unknown one makes a stream.
  QMRTCMediaStream* local = AddLocal("mine", "screen");
  corvid::VideoTrackHandle t2 = Track("t2");
  corvid::VideoTrackHandle t3 = Track("t3");
  Fire([t2](corvid::RTCMediaCallback& cb) { cb.OnAddRemoteVideoTrack(t2, "mine"); });
  // The third event of this code, after r1's track and r1's repeated subscribe. It carries the
  // local stream's own pointer, so no second stream was made under the same id.
  ASSERT_EQ(events_.Count(conn::kConnEventStreamMediaAttached), 3u);
  EXPECT_EQ(events_.Of(conn::kConnEventStreamMediaAttached).back().stream, local);
  Fire([t3](corvid::RTCMediaCallback& cb) { cb.OnAddRemoteVideoTrack(t3, "new-one"); });
  ASSERT_EQ(events_.Count(conn::kConnEventRemoteStreamAdded), 4u);
  EXPECT_TRUE(connection_->FindStream("new-one")->HasMedia());
  // Unsubscribing a local stream does nothing: no description is set and no message goes out.
  connection_->unsubscribeStream(local);
  EXPECT_EQ(fake::CallCount("SetLocalDescription"), 0u);
  EXPECT_TRUE(transport_->Sent("subscribe").empty());
}

// Each code of the table, raised the way the connection raises it, carries
// the data the table names.
TEST_F(MediaConnection, EveryEventOfTheTableCarriesItsData) {
  ASSERT_EQ(conn::kQMRTCConnectionEventCount, 19u);
  EXPECT_EQ(conn::FindConnectionEvent(2)->data, conn::QMRTCEventData::kStream);
  EXPECT_EQ(conn::FindConnectionEvent(14)->data, conn::QMRTCEventData::kText);
  EXPECT_EQ(conn::FindConnectionEvent(17)->data, conn::QMRTCEventData::kNetWeak);
  for (int32_t absent : {1, 5, 7, 11, 22, 24})
    EXPECT_EQ(conn::FindConnectionEvent(absent), nullptr);

  Scripted();
  Connect();
  corvid::VideoTrackHandle track = Track("t");
  const json body = {
      {"sid", "s9"}, {"stream", "x"}, {"grade", 3}, {"weak", true}, {"status", "bad"}};
  auto& c = *connection_;
  // The order matters. Code 2 makes stream "t", which 3 and 4 then use, and 6 removes it. Code 10
  // comes last because an answered hangup disconnects the transport. The calls are made directly
  // on this thread, so each event can be checked without a wait.
  const std::vector<std::pair<int32_t, std::function<void()>>> triggers = {
      {0, [] {}},
      {2,
       [&] {
         c.GetStreamChange(ServerInfo("newStream", {{"streams", {{{"id", "t"}}}}}), true);
       }},
      {3,
       [&] {
         c.GetStreamChange(ServerInfo("removeStream", {{"stream", "t"}}), false);
       }},
      {4, [&] { c.OnAddRemoteVideoTrack(track, "t"); }},
      {6, [&] { c.OnRemoveRemoteVideoTrack(track); }},
      {8, [&] { c.ReceiveMsgFromRemoteDataChannel(R"({"type":"chatMsg","content":"hi"})"); }},
      {9,
       [&] {
         c.OnHangup(ServerRequest("hangup", {{"causeCode", 16}}), true);
       }},
      {12, [&] { c.GetRemoteAnswer(fake::RemoteOffer(), false); }},
      {13, [&] { c.OnIceConnectionChange(corvid::kIceConnectionConnected); }},
      {14, [&] { c.OnIceConnectionChange(corvid::kIceConnectionFailed); }},
      {15, [&] { c.OnDataChannelStateChange(corvid::kDataChannelClosed); }},
      {16, [&] { c.OnNetGrade(ServerInfo("netGrade", body)); }},
      {17, [&] { c.OnNetWeak(ServerInfo("netWeak", body)); }},
      {18, [&] { c.OnCloseVideo(ServerInfo("closeVideo", body)); }},
      {19, [&] { c.OnOpenVideo(ServerInfo("openVideo", body)); }},
      {20,
       [&] {
         c.OnErrorResponse({{"response", true}, {"responseCode", 404}});
       }},
      {21,
       [&] {
         c.OnSignalingStatus({{"errCode", "511"}, {"errMsg", "Vorlen Ws Register Failed"}});
       }},
      {23, [&] { c.OnNotifyUiWebRtcMsg(7); }},
      {10,
       [&] {
         c.OnHangup(ResponseTo({{"messageType", "hangup"}}, 200), false);
       }},
  };
  // A row added to the table without a trigger here fails at this point.
  ASSERT_EQ(triggers.size(), conn::kQMRTCConnectionEventCount);
  for (const auto& t : triggers) {
    SCOPED_TRACE(t.first);
    const conn::QMRTCConnectionEventRow* row = conn::FindConnectionEvent(t.first);
    ASSERT_NE(row, nullptr);
    // Code 0 was already raised by Connect, so its trigger is empty and its baseline is taken as
    // 0: exactly one such event must exist by now. The other codes are compared with their count
    // just before the trigger.
    const size_t before = t.first == 0 ? 0 : events_.Count(t.first);
    t.second();
    ASSERT_EQ(events_.Count(t.first), before + 1);
    const rtcmedia_test::RaisedEvent e = events_.Of(t.first).back();
    switch (row->data) {
      case conn::QMRTCEventData::kNone:
        break;
      case conn::QMRTCEventData::kStream:
        EXPECT_EQ(e.streamId, "t");
        break;
      case conn::QMRTCEventData::kText:
        EXPECT_TRUE(json::accept(e.text)) << e.text;
        break;
      case conn::QMRTCEventData::kNetGrade:
        // Joined into one text so that a single check covers three fields: "s9", "x" and 3 give
        // "s9x3".
        EXPECT_EQ(e.grade.sid + e.grade.stream + std::to_string(e.grade.grade), "s9x3");
        break;
      case conn::QMRTCEventData::kNetWeak:
        EXPECT_EQ(e.weak.sid + e.weak.stream + e.weak.status, "s9xbad");
        EXPECT_TRUE(e.weak.weak);
        break;
    }
  }
  EXPECT_EQ(events_.Of(23)[0].text, R"({"type":7})");
  EXPECT_TRUE(transport_->disconnected.load());

  // The fixed texts: errCode a string in the ICE failures, a number in the
  // data-channel close.
  ASSERT_EQ(conn::kQMRTCFixedEventTextCount, 6u);
  for (const conn::QMRTCFixedEventTextRow& row : conn::kQMRTCFixedEventTexts) {
    const json text = json::parse(row.text);
    if (row.code == 14) {
      EXPECT_TRUE(text["errCode"].is_string()) << row.text;
    }
    if (row.code == 15) {
      EXPECT_TRUE(text["errCode"].is_number()) << row.text;
    }
  }
  // A weak flag that is no boolean true is false.
  c.OnNetWeak(ServerInfo("netWeak", {{"weak", "true"}}));
  EXPECT_FALSE(events_.Of(17).back().weak.weak);
}

TEST_F(MediaConnection, HangupIsAnsweredWithADisconnectAndEvent10) {
  Connect();
  connection_->Hangup();
  ASSERT_TRUE(transport_->WaitSent("hangup"));
  const json hangup = transport_->Sent("hangup")[0];
  EXPECT_EQ(hangup["body"]["causeCode"], 16);
  EXPECT_EQ(hangup["body"]["cause"], "NORMAL_CLEARING");
  // Asking for the hangup doesn't close the transport, since the server's answer still has to come
  // in over it.
  EXPECT_FALSE(transport_->disconnected.load());
  transport_->Deliver(ResponseTo(hangup, 200));
  ASSERT_TRUE(events_.Wait(conn::kConnEventHangupAnswered));
  // Read without a wait, so the disconnect has to happen before event 10 is raised.
  EXPECT_TRUE(transport_->disconnected.load());
}

// Callbacks fired on the library's threads while the connection goes: the
// ones inside finish first, later ones do nothing (ThreadSanitizer and
// AddressSanitizer watch).
TEST_F(MediaConnection, DestructionWhileTheLibraryFiresCallbacks) {
  Scripted();
  Connect();
  OfferAndFinish();
  AddLocal("s1", "screen");
  connection_->GetStreamChange(ServerInfo("newStream", {{"streams", {{{"id", "r1"}}}}}), true);
  connection_->SetStatsCallback([](const json&) {});
  corvid::VideoTrackHandle track = Track("r1-video");
  auto report = std::make_shared<corvid::StatsReport>();
  report->entries.push_back(
      {1, "ssrc", "ssrc_1_send", {{"mediaType", "audio"}, {"bytesSent", "1"}}});
  std::atomic<bool> stop{false};
  std::vector<std::thread> firing;
  // A separate owner, so the fake peer can still be posted to after the connection has let go of
  // it. The threads use it by reference, which holds because they are joined before this function
  // ends.
  std::shared_ptr<fake::Peer> peer = peer_;
  for (int t = 0; t < 3; t++) {
    firing.emplace_back([&, t] {
      for (int i = 0; !stop.load(); i++) {
        peer->Post([t, i, track, report](corvid::RTCMediaCallback& cb) {
          // The thread number shifts the sequence, so the three threads start on cases 0, 1 and 2
          // and different callbacks overlap.
          switch ((t + i) % 6) {
            case 0:
              cb.OnSignalingChange(i % 2 == 0 ? corvid::kSignalingStable : 1);
              break;
            case 1:
              cb.ReceiveMsgFromRemoteDataChannel(R"({"type":"signal","content":{"cmd":"c","seq":)" +
                                                 std::to_string(i) + "}}");
              break;
            case 2:
              // Given the shift, i is a multiple of 3 in this case only on thread 2 (i = 0, 6,
              // 12), so that thread reports the failures and the other two report connected.
              cb.OnIceConnectionChange(i % 3 == 0 ? corvid::kIceConnectionFailed
                                                  : corvid::kIceConnectionConnected);
              break;
            case 3:
              cb.OnAddRemoteVideoTrack(track, "r1");
              break;
            case 4:
              cb.OnStatsReport(report);
              break;
            default:
              cb.OnRemoveRemoteVideoTrack(track);
              break;
          }
        });
        // A pause after every 64 posts lets the library catch up, so the backlog doesn't keep
        // growing. The wait is bounded, so the thread soon looks at the stop flag again.
        if (i % 64 == 63) peer->WaitIdle(100);
      }
    });
  }
  // Holds the destruction back until the traffic has reached SendData three times. Destroying at
  // once could end the connection before a callback was ever inside it.
  ASSERT_TRUE(fake::WaitForCalls("SendData", 3));
  connection_.reset();
  // Counted once the destructor has returned, while the threads are still posting. The equal count
  // after the join shows that no event was raised from then on.
  const size_t raised = events_.events.Count();
  EXPECT_TRUE(peer->Released());
  stop.store(true);
  for (std::thread& t : firing) t.join();
  EXPECT_EQ(events_.events.Count(), raised);
}

// The peer connection held elsewhere outlives the connection: its callbacks
// still reach what the library holds, and do nothing.
TEST_F(MediaConnection, CallbacksOfAPeerConnectionThatOutlivesTheConnectionDoNothing) {
  Scripted();
  Connect();
  QMRTCMediaSdk::QMRTCMediaprovider::PeerConnection held = Provider()->GetPeerConnection();
  // Taken before the reset, because the calls below go straight to the object the library holds,
  // as a late callback would.
  corvid::RTCMediaCallback* callback = peer_->callback();
  connection_.reset();
  // The handle above still keeps the peer connection alive, so the callback object has to stay
  // valid although the connection behind it is gone. Dropping the handle is what releases it.
  EXPECT_FALSE(peer_->Released());
  const size_t raised = events_.events.Count();
  callback->OnIceConnectionChange(corvid::kIceConnectionConnected);
  callback->ReceiveMsgFromRemoteDataChannel(R"({"type":"chatMsg","content":"late"})");
  callback->OnSignalingChange(corvid::kSignalingStable);
  EXPECT_EQ(events_.events.Count(), raised);
  held.reset();
  EXPECT_TRUE(peer_->Released());
}

}  // namespace
