// The projection journey through the program with real media: the program's
// test build on the webrtcbin backend, the screen of a private X server (run
// under run_under_xvfb.sh, xcb, so the captured screen shows the panel),
// ICE on 127.0.0.1 to the projection demo's real media peer. The peer counts
// 30 decoded frames and the acknowledgement of its numbered signal while the
// drive holds the projection; then the stop, and the hangup answered 200.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "cloudsim/cloudsim.h"
#include "cloudsim/media_peer.h"
#include "cloudsim/platform.h"
#include "cloudsim/projection_demo.h"
#include "nimbotest/temp_dir.h"
#include "program_util.h"

namespace {

using shelltest::Program;
using std::chrono::milliseconds;

// Everything lives on this one stack frame: the fakes, the peer and the program are locals, so a
// failed ASSERT returns early and their destructors run in reverse order, the program's first and
// the certificate authority's last.
TEST(ProjectionRealMediaProgram, ThePeerDecodesTheProjectedScreenAndTheProgramStops) {
  // The check comes before anything is started, and it also guards the environment built below,
  // where a null DISPLAY would be appended to a std::string.
  if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server (run_under_xvfb.sh)";
  nimbotest::TempDir tmp("shell-real-media");
  ASSERT_TRUE(tmp.ok());
  const std::string dir = tmp.path();

  cloudsim::TestCa ca;
  cloudsim::SafetyOptions safety;
  safety.lifetime = milliseconds(0);
  safety.idle_timeout = milliseconds(120000);
  auto accounts = std::make_shared<cloudsim::AccountStore>();
  // The same name and password stand in this account, in the platform's options and in the
  // program's NIMBO_TEST_USER and NIMBO_TEST_PASSWORD; change them together.
  accounts->Add({"demo", "Pw-journey-8", "0512000000001", "demo@example.com", "demo", "", "9100001"});
  cloudsim::PlatformOptions po;
  po.accounts = accounts;
  po.user = "demo";
  po.password = "Pw-journey-8";
  po.safety = safety;
  // The platform and the signalling server come before the access point because its options carry
  // their port numbers.
  cloudsim::PlatformFake platform(&ca, po);
  cloudsim::SignallingOptions so;
  so.accounts = accounts;
  so.safety = safety;
  cloudsim::SignallingServer signalling(&ca, so);
  cloudsim::ApsOptions ao;
  ao.accounts = accounts;
  ao.plat_api = {"127.0.0.1", "", platform.port(), platform.port()};
  ao.sus = {"127.0.0.1", "", platform.port(), platform.port()};
  ao.cvs = {"127.0.0.1", "", signalling.port(), signalling.port()};
  ao.server.safety = safety;
  cloudsim::ApsServer aps(ca, ao);
  cloudsim::ProjectionDemo demo(&ca, &platform, safety);
  cloudsim::MediaPeerOptions mo;
  mo.screenshots_dir = SHELL_BUILD_SCREENSHOT_DIR;
  // The peer works on the demo's protocol object, so it is declared after the demo and is in place
  // before the program starts.
  cloudsim::MediaPeer peer(&demo.protocol(), mo);
  cloudsim::ProjectionServiceOptions pso;
  pso.track_path = "/logstores/client-log/track";
  cloudsim::ProjectionServiceFake service(ca, pso);
  const std::string serviceHost = service.BaseUrl().substr(std::string("https://").size());

  // Only the path is passed on at the start; the file itself is written once the peer's checks are
  // through.
  const std::string hold = dir + "/stop-now";
  Program program;
  ASSERT_TRUE(program.Start(
      {"XDG_CONFIG_HOME=" + dir + "/cfg", "XDG_STATE_HOME=" + dir + "/state", "HOME=" + dir,
       "NIMBO_APS_HOST=127.0.0.1", "NIMBO_APS_PORT=" + std::to_string(aps.port()),
       "NIMBO_CA_FILE=" + ca.ca_file(), "NIMBO_TEST_DRIVE=projection", "NIMBO_TEST_USER=demo",
       "NIMBO_TEST_PASSWORD=Pw-journey-8", "NIMBO_TEST_PROJECTION_CODE=" + demo.code(),
       "NIMBO_TEST_PROJECTION_HOLD=" + hold, "NIMBO_RTC_BACKEND=gst",
       "NIMBO_RTC_LOCAL_ADDRESSES=127.0.0.1", "QT_QPA_PLATFORM=xcb",
       std::string("DISPLAY=") + getenv("DISPLAY"),
       "NIMBO_PROJECTION_LOOKUP_PORT=" + std::to_string(platform.port()),
       "NIMBO_RTC_P2P_SCRIPT=" + demo.scriptPath(), "NIMBO_PROJECTION_MEETING_WEB_HOST=" + serviceHost,
       "NIMBO_PROJECTION_USAGE_HOST=" + serviceHost, "NIMBO_PROJECTION_LOG_HOST=" + serviceHost,
       "NIMBO_PROJECTION_MEETING_CONTROL_HOST=" + serviceHost,
       "NIMBO_SCREENSHOT_DIR=" + dir + "/shots"},
      SHELL_TEST_PROGRAM_PATH));
  // Waiting for the backend's line first makes a run on another backend fail here, not later as
  // missing frames.
  ASSERT_TRUE(program.output.WaitFor("media: RTC backend gst", 60000)) << program.output.All();
  ASSERT_TRUE(program.output.WaitFor("test drive: holding the projection", 120000))
      << program.output.All();
  EXPECT_TRUE(peer.WaitForFrames(30, milliseconds(30000))) << peer.Frames() << " frames";
  ASSERT_TRUE(peer.WaitForDataChannelOpen(milliseconds(30000)));
  const int seq = peer.SendSignal("projection_check");
  ASSERT_GT(seq, 0);
  // The text is matched literally, so the reply must carry these two fields side by side, without
  // spaces: for number 7, "response":true,"seq":7.
  EXPECT_TRUE(peer.WaitForDataMessage("\"response\":true,\"seq\":" + std::to_string(seq),
                                      milliseconds(30000)));
  peer.WriteLastFrame();
  // The temporary stream closes at the end of this statement, so the line is flushed to the file
  // before the wait for the stop begins.
  std::ofstream(hold) << "stop\n";
  ASSERT_TRUE(program.output.WaitFor("test drive: projection stopped, the panel says 投屏", 100000))
      << program.output.All();
  EXPECT_EQ(program.Wait(30000), 0) << program.output.All();
  // An ASSERT, since front() below needs at least one recorded hangup.
  ASSERT_TRUE(demo.protocol().WaitForRequests("hangup", 1, milliseconds(10000)));
  const std::string id = demo.protocol().Requests("hangup").front().request_id;
  bool answered = false;
  // One match is enough: a response from the server's side, with the hangup's own request id and
  // code 200. The id keeps a reply to another request from counting.
  for (const auto& e : demo.protocol().Exchanges()) {
    answered = answered || (!e.from_client && e.response && e.message_type == "hangup" &&
                            e.request_id == id && e.response_code == 200);
  }
  EXPECT_TRUE(answered);
  // The meeting's secrets never reached the program's output.
  const std::string out = program.output.All();
  // Searched after the program has exited, so the lines of its shutdown are covered too.
  EXPECT_EQ(out.find(demo.meeting().token), std::string::npos);
  EXPECT_EQ(out.find(demo.meeting().password), std::string::npos);
  demo.Stop();
}

}  // namespace
