// Create without the GStreamer elements the backend needs: state 10, no
// factory, and the missing names in the log. The registry of a process is
// fixed once GStreamer started, so this runs in a child of the test program
// whose plugin path is an empty folder.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "nimbotest/temp_dir.h"
#include "rtc/peer_connection.h"
#include "rtcgst/gst_backend.h"

// Starts the factory under different environments and checks what Create and the device lists
// give. Each test names the backend in kBackendSetting, installs it and then calls Create, in that
// order. The first test needs a process where GStreamer has not started, so it spawns its own
// program again and judges the exit code and the log file left behind. The others run in the test
// process itself and unset their settings at the end.
extern char** environ;

namespace {

using namespace corvid;

// Holds the path of the log file in the child and is unset in the parent, so one variable both
// picks the branch and says where the result goes.
constexpr char kChildSetting[] = "NIMBO_RTC_GST_FACTORY_CHILD";

TEST(GstFactory, CreateWithoutThePluginsFailsNamingWhatIsMissing) {
  const char* child = getenv(kChildSetting);
  if (child != nullptr) {
    // The child: report through the exit code and a file.
    std::string lines;
    // The sink is set before the backend is installed, so lines logged by the installation are
    // kept too. It refers to a local string, which holds because _exit ends the process inside
    // this block.
    foundation::setLogSink([&](foundation::LogLevel, std::string_view line) {
      lines += std::string(line) + "\n";
    });
    setenv(kBackendSetting, gst::kGstBackendName, 1);
    gst::InstallGstBackend();
    auto result = PeerConnectionFactoryInterface::Create();
    // The unnamed stream is flushed and closed when this statement ends; _exit would not do it, as
    // it runs no destructors.
    std::ofstream(child) << lines;
    _exit(result->state == kFactoryCreateFailed && result->factory == nullptr ? 0 : 3);
  }
  nimbotest::TempDir dir("rtcgst");
  const std::string log = dir.path() + "/log";
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  env.push_back(std::string(kChildSetting) + "=" + log);
  env.push_back("GST_PLUGIN_SYSTEM_PATH_1_0=" + dir.path());
  env.push_back("GST_PLUGIN_PATH_1_0=" + dir.path());
  // A registry file in the empty folder keeps the child from reading a cache that lists the
  // computer's plugins.
  env.push_back("GST_REGISTRY_1_0=" + dir.path() + "/registry.bin");
  env.push_back("GST_REGISTRY_FORK=no");
  std::vector<char*> envp;
  // The pointers lead into the strings of env, so env must not change between here and the spawn.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe";
  // The filter has to match the names of this test exactly: a child that runs no test never
  // reaches the branch above and writes no log.
  std::string filter = "--gtest_filter=GstFactory.CreateWithoutThePluginsFailsNamingWhatIsMissing";
  char* argv[] = {self.data(), filter.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The exit code means something only after a normal exit; a child ended by a signal stops the
  // test here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::stringstream text;
  text << std::ifstream(log).rdbuf();
  // The names are looked for as one run of text, so their order counts as well as their presence.
  EXPECT_NE(text.str().find("GStreamer elements missing: webrtcbin nicesrc dtlssrtpenc vp8enc "
                            "ximagesrc"),
            std::string::npos)
      << text.str();
}

TEST(GstFactory, SettingsOfTheOutsideLibraryAreKeptAndNothingElse) {
  setenv(kBackendSetting, gst::kGstBackendName, 1);
  gst::InstallGstBackend();
  PeerConnectionFactoryInterface::SetFieldTrails("WebRTC-Audio-SendSideBwe/Enabled/");
  PeerConnectionFactoryInterface::SetConfigIntVar(7, 42);
  EXPECT_EQ(PeerConnectionFactoryInterface::GetConfigIntVar(7), 42);
  // An index that was not set reads as 0, so setting 7 must not show at 8.
  EXPECT_EQ(PeerConnectionFactoryInterface::GetConfigIntVar(8), 0);
  auto result = PeerConnectionFactoryInterface::Create();
  EXPECT_NE(result->state, kFactoryCreateFailed);
  unsetenv(kBackendSetting);
}

TEST(GstFactory, TestDevicesAreListedOnlyWhenTheSettingAsks) {
  setenv(kBackendSetting, gst::kGstBackendName, 1);
  gst::InstallGstBackend();
  auto result = PeerConnectionFactoryInterface::Create();
  ASSERT_NE(result->factory, nullptr);
  auto listed = [](const std::vector<DeviceInfo>& list, const std::string& id) {
    for (const DeviceInfo& d : list) {
      if (d.id == id) return true;
    }
    return false;
  };
  // What each setting lists of the test devices; without the test speaker
  // the speakers are the computer's own, and without the test microphone
  // for "camera" the microphones (this program's provider has one).
  const struct {
    const char* setting;  // null: unset
    bool camera;
    bool microphone;
    bool speaker;
    bool computersMicrophone;
  } kCases[] = {
      {nullptr, false, false, false, true},
      {"1", true, true, true, false},
      {"camera", true, false, false, true},
      {"microphone", false, true, false, false},
  };
  // One factory serves all the rows, so GetDevices has to go by the setting as it stands at each
  // call, not as it was at Create.
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.setting != nullptr ? row.setting : "unset");
    if (row.setting != nullptr) {
      setenv(gst::kTestDevicesSetting, row.setting, 1);
    } else {
      unsetenv(gst::kTestDevicesSetting);
    }
    DeviceLists lists;
    result->factory->GetDevices(&lists);
    EXPECT_EQ(listed(lists.cameras, gst::kTestCameraId), row.camera);
    EXPECT_EQ(listed(lists.microphones, gst::kTestMicrophoneId), row.microphone);
    EXPECT_EQ(listed(lists.speakers, gst::kTestSpeakerId), row.speaker);
    if (row.camera) {
      EXPECT_EQ(lists.cameras.front().id, gst::kTestCameraId);
    }
    if (row.microphone) {
      EXPECT_EQ(lists.microphones.front().id, gst::kTestMicrophoneId);
      EXPECT_EQ(lists.defaultMicrophone.id, gst::kTestMicrophoneId);
    }
    if (row.computersMicrophone) {
      EXPECT_FALSE(lists.defaultMicrophone.id.empty()) << "the provider's microphone is the default";
      EXPECT_NE(lists.defaultMicrophone.id, gst::kTestMicrophoneId);
    }
    EXPECT_EQ(lists.defaultSpeaker.id == gst::kTestSpeakerId, row.speaker);
    // What is not listed does not open either.
    auto pc = result->factory->CreatePeerConnection({}, nullptr, 0);
    ASSERT_NE(pc, nullptr);
    if (row.setting != nullptr) {
      EXPECT_EQ(pc->CreateVideoTrack("v", gst::kTestCameraId, 160, 120, 15, nullptr) != nullptr,
                row.camera);
      // For "camera" the second half decides: the computer's microphone is expected and the
      // default is not empty, so a track must come. For "microphone" the first half is enough.
      EXPECT_EQ(pc->CreateAudioTrack("a", MediaConstraints()) != nullptr,
                row.microphone || (row.computersMicrophone && !lists.defaultMicrophone.id.empty()));
    }
    pc.reset();
    // The connection has to be down before the next row changes the environment.
    EXPECT_TRUE(gst::WaitForReleasedConnections(30000));
  }
  unsetenv(gst::kTestDevicesSetting);
  unsetenv(kBackendSetting);
}

}  // namespace
