// The box orders a meeting and the screen goes there as real media: the
// webrtcbin backend under the media connection, the screen captured from a
// private X server, ICE, DTLS and SRTP over 127.0.0.1 to the media fake's
// real peer, which counts what it decodes and talks on the data channel.
// Runs under run_under_xvfb.sh; waits are bounded waits on events.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "cloudsim/media_peer.h"
#include "cloudsim/media_protocol.h"
#include "cloudsim/media_signalling.h"
#include "cloudsim/test_ca.h"
#include "engine/media_status_service.h"
#include "engine/projector.h"
#include "engine/projector_manager.h"
#include "engine/projector_meeting.h"
#include "engine_fixture.h"
#include "foundation/log.h"
#include "http_stack/lohttp.h"
#include "nimbotest/eventually.h"
#include "nimbotest/pulse_server.h"
#include "nimbotest/sockets.h"
#include "nimbotest/threads.h"
#include "rtcfake/fake_rtc.h"
#include "rtcgst/gst_backend.h"
#include "rtcmedia/media_connection.h"
#include "rtcmedia/media_provider.h"

namespace {

namespace fake = corvid::fake;
using engine_test::Event;
using nlohmann::json;
using std::chrono::milliseconds;

constexpr milliseconds kWait{30000};

class RealMediaProjection : public engine_test::EngineTest {
 protected:
  void SetUp() override {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server (run_under_xvfb.sh)";
    // A desktop's sound server, for the whole program.
    ASSERT_TRUE(nimbotest::ProcessSoundServer().ok()) << nimbotest::ProcessSoundServer().error();
    setenv(corvid::kBackendSetting, corvid::gst::kGstBackendName, 1);
    setenv(corvid::gst::kLocalAddressesSetting, "127.0.0.1", 1);
    corvid::gst::InstallGstBackend();
    loHttpSetCaFile(ca.ca_file().c_str());
    fake::Reset();
    QMRTCMediaSdk::QMRTCMediaprovider::GetInstance()->Init();
    server = std::make_unique<cloudsim::MediaSignallingServer>(&ca);
    protocol = std::make_unique<cloudsim::MediaProtocol>(server.get());
    protocol->SetMeeting({"", "pw-real-1", "mt-real-1", 403});
    cloudsim::MediaPeerOptions o;
    o.screenshots_dir = NIMBO_SCREENSHOT_DIR;
    mkdir(NIMBO_SCREENSHOT_DIR, 0755);
    peer = std::make_unique<cloudsim::MediaPeer>(protocol.get(), o);
    qmp::QMMediaStatusService::getInstance()->ResetForTest();
    const json info = {{"conferenceInfo",
                        {{"roomid", "room-real"},
                         {"mcuAppointmentId", 12345},
                         {"passWord", "pw-real-1"},
                         {"token", "mt-real-1"},
                         {"appointmentId", 4242},
                         {"rtcZone", "zone-1"},
                         {"rtcserverWsUrl", server->Url()},
                         {"iceServers", json::array()}}}};
    fake::SetP2pScript({{0, 10, ""}, {0, 24, info.dump()}});
  }
  void TearDown() override {
    qmp::DestroyProjector();
    auto* p = QMRTCMediaSdk::QMRTCMediaprovider::GetInstance();
    p->ReleaseAll();
    p->TakePeerConnection();
    peer.reset();
    protocol.reset();
    server.reset();
    loHttpSetCaFile(nullptr);
    unsetenv(corvid::kBackendSetting);
  }

  qmp::ProjectorMeeting* Meeting() {
    auto* impl = static_cast<qmp::QMProjecotrImpl*>(projector);
    return dynamic_cast<qmp::ProjectorMeeting*>(impl->manager()->CurrentProjectorForTest());
  }

  cloudsim::TestCa ca;
  std::unique_ptr<cloudsim::MediaSignallingServer> server;
  std::unique_ptr<cloudsim::MediaProtocol> protocol;
  std::unique_ptr<cloudsim::MediaPeer> peer;
  qmp::QMProjector* projector = nullptr;
};

TEST_F(RealMediaProjection, TheScreenReachesTheMeetingsPeerAndResumesAfterARestart) {
  projector = qmp::CreateProjector({{2, "https://127.0.0.1:1/track?APIVersion=0.6.0"}}, nullptr,
                                   EventSink());
  ASSERT_TRUE(projector->StartProjector(engine_test::UsualRequest().dump()));
  ASSERT_TRUE(WaitEvent({110, "ON_NATIVE_NORMAL_ROOM_MCU"}));
  ASSERT_TRUE(WaitEvent({0, "success_projection"}));

  ASSERT_TRUE(peer->WaitForFrames(30, kWait)) << peer->Frames() << " frames";
  EXPECT_EQ(peer->Builds(), 1);
  ASSERT_TRUE(peer->WaitForDataChannelOpen(kWait));
  // A signal as a string message and one as a binary message: both answered.
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "string");
    const int seq = peer->SendSignal("projection_check", binary);
    ASSERT_GT(seq, 0);
    EXPECT_TRUE(
        peer->WaitForDataMessage("\"response\":true,\"seq\":" + std::to_string(seq), kWait));
  }
  EXPECT_TRUE(peer->WriteLastFrame());
  // Neither side of the call searches the LAN for a router: no SSDP socket
  // (UPnP's port 1900) in the process, the meeting's peer included.
  for (const nimbotest::OwnSocket& s : nimbotest::OwnSockets()) EXPECT_NE(s.port, 1900) << s.Text();

  // A restart mid-stream: the offer goes as "modify" with new credentials,
  // the peer builds its side again and the frames go on.
  qmp::ProjectorMeeting* meeting = Meeting();
  ASSERT_NE(meeting, nullptr);
  ASSERT_NE(meeting->ConnectionForTest(), nullptr);
  const uint64_t before = peer->Frames();
  meeting->ConnectionForTest()->Renegotiate();
  ASSERT_TRUE(protocol->WaitForRequests("modify", 1, kWait));
  ASSERT_TRUE(nimbotest::Eventually([&] { return peer->Builds() == 2; }, 30000));
  EXPECT_TRUE(peer->WaitForFrames(before + 30, kWait)) << peer->Frames() - before << " more";

  EXPECT_EQ(projector->StopProjector(), 0);
  qmp::DestroyProjector();
  projector = nullptr;
  ASSERT_TRUE(protocol->WaitForRequests("hangup", 1, kWait));
  const auto hangup = protocol->Requests("hangup").front();
  EXPECT_TRUE(nimbotest::Eventually(
      [&] {
        for (const auto& e : protocol->Exchanges()) {
          if (!e.from_client && e.response && e.message_type == "hangup" &&
              e.request_id == hangup.request_id && e.response_code == 200)
            return true;
        }
        return false;
      },
      10000));
  // The stopped projection's connection is down with its pipeline and
  // threads (the peer's webrtcbin is no connection of ours).
  EXPECT_TRUE(corvid::gst::WaitForReleasedConnections(30000));
  std::string left;
  EXPECT_TRUE(nimbotest::Eventually(
      [&] {
        left.clear();
        for (const std::string& name : nimbotest::ThreadNames(getpid()))
          if (name.rfind("rtcgst-", 0) == 0) left += name + " ";
        return left.empty();
      },
      30000))
      << "threads of the projection's connection: " << left;
  // The meeting's secrets never reached the engine log.
  EXPECT_FALSE(log.Has("pw-real-1"));
  EXPECT_FALSE(log.Has("mt-real-1"));
}

// The session type and the platform log, each restored when it goes.
struct WaylandSession {
  WaylandSession() {
    const char* session = getenv("XDG_SESSION_TYPE");
    had = session != nullptr;
    if (had) before = session;
    setenv("XDG_SESSION_TYPE", "wayland", 1);
    previous = foundation::setLogSink([this](foundation::LogLevel, std::string_view line) {
      std::lock_guard<std::mutex> lock(mu);
      lines.append(line).append("\n");
    });
  }
  ~WaylandSession() {
    foundation::setLogSink(previous);
    if (had) {
      setenv("XDG_SESSION_TYPE", before.c_str(), 1);
    } else {
      unsetenv("XDG_SESSION_TYPE");
    }
  }
  std::string Lines() {
    std::lock_guard<std::mutex> lock(mu);
    return lines;
  }
  bool had = false;
  std::string before;
  foundation::LogSink previous;
  std::mutex mu;
  std::string lines;
};

TEST_F(RealMediaProjection, InAWaylandSessionTheMeetingConnectsWithoutTheScreen) {
  // ximagesrc sees nothing of a Wayland session: no screen track; the
  // meeting still connects (its data channel) and the stop hangs up.
  WaylandSession wayland;
  projector = qmp::CreateProjector({{2, "https://127.0.0.1:1/track?APIVersion=0.6.0"}}, nullptr,
                                   EventSink());
  ASSERT_TRUE(projector->StartProjector(engine_test::UsualRequest().dump()));
  EXPECT_TRUE(WaitEvent({110, "ON_NATIVE_NORMAL_ROOM_MCU"}));
  ASSERT_TRUE(protocol->WaitForRequests("invite", 1, kWait));
  // Nothing is sent: its m-lines only receive.
  const std::string offer = protocol->LastOffer();
  EXPECT_EQ(offer.find("a=sendrecv"), std::string::npos) << offer;
  EXPECT_EQ(offer.find("a=ssrc:"), std::string::npos) << offer;
  EXPECT_TRUE(WaitEvent({0, "success_projection"}));
  EXPECT_EQ(projector->StopProjector(), 0);
  qmp::DestroyProjector();
  projector = nullptr;
  EXPECT_TRUE(protocol->WaitForRequests("hangup", 1, kWait));
  EXPECT_EQ(peer->Frames(), 0u);
  EXPECT_NE(wayland.Lines().find("no X display to capture (Wayland or none): no screen track"),
            std::string::npos)
      << wayland.Lines();
}

}  // namespace
