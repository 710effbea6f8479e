// The service start and stop against a recording stack: the order of the
// steps, the start record, the roots, the console off, the started mark and
// the one stop.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "nimbotest/files.h"
#include "shellmodel/appdelegatemodel.h"
#include "shellmodel/appsettings.h"
#include "shellmodel/nimboqenmodel.h"
#include "shelltest/model_test.h"

namespace {

// Gathers what the stack under test was asked to do. The mutex covers the appends to calls; the
// tests read the list without it, once the worker has been joined or when the calls ran on their
// own thread.
struct Recorded {
  std::mutex mu;
  std::vector<std::string> calls;
  TTerminalInfo_Api info{};
  // Starts as true so that the later check for false also proves setUseTelnet ran and overwrote
  // it.
  bool startedAtTelnetOff = true;
  // The answer the recorded setRlimit gives; 0 plays the refusal.
  BOOL32 rlimit = 1;
  void Add(const std::string& call) {
    std::lock_guard<std::mutex> g(mu);
    calls.push_back(call);
  }
};

// The functions keep the raw pointer, so the record must live as long as this stack is installed.
ShellStack RecordingStack(Recorded* r) {
  ShellStack s;
  s.createEntity = [r] { r->Add("createEntity"); };
  s.setRootDir = [r](const char* path, u32 kind) {
    r->Add("setRootDir " + std::to_string(kind) + " " + path);
    return 0u;
  };
  s.start = [r](const TTerminalInfo_Api& info) {
    r->info = info;
    r->Add("start");
    return 0u;
  };
  s.initApi = [r](u32 remote) { r->Add("initApi " + std::to_string(remote)); };
  s.startServices = [r] { r->Add("startServices"); };
  s.setupConsole = [r] { r->Add("setupConsole"); };
  s.setUseTelnet = [r](BOOL32 on) {
    // Samples the started mark at the moment of the call, which the list of calls alone could not
    // show.
    r->startedAtTelnetOff = NimboQenModel::getMtStarted();
    r->Add("setUseTelnet " + std::to_string(on));
    return 0u;
  };
  s.setRlimit = [r](s32 res, s32 soft, s32 hard) {
    r->Add("setRlimit " + std::to_string(res) + " " + std::to_string(soft) + " " + std::to_string(hard));
    return r->rlimit;
  };
  s.stop = [r] {
    r->Add("stop");
    return 0u;
  };
  return s;
}

class ServiceStart : public testing::Test {
 protected:
  void SetUp() override { AppDelegateModel::setStack(RecordingStack(&rec_)); }
  // Runs before the fixture's members are destroyed, so the installed stack no longer points to
  // rec_ when that goes away.
  void TearDown() override { AppDelegateModel::setStack(ShellStack::bridge()); }
  shelltest::ShellHome home_;
  shelltest::ShellLogLines log_;
  Recorded rec_;
};

TEST_F(ServiceStart, RunsTheStepsInOrderWithTheStartRecord) {
  AppDelegateModel model;
  ServiceStartResult result;
  // On a worker, as the delegate queues it.
  std::thread worker([&] { result = model.startService(1, kAppVersion); });
  // Joining first makes the worker's writes to result and rec_ visible to the checks below.
  worker.join();
  EXPECT_TRUE(result.started) << result.reason;
  // Both roots have to be set before the start, and the console is switched off only after it has
  // been set up. The open-file limit comes last.
  EXPECT_EQ(rec_.calls, (std::vector<std::string>{
                            "createEntity", "setRootDir 0 " + home_.ConfigRoot(), "setRootDir 1 " + home_.StateRoot(),
                            "start", "initApi 0", "startServices", "setupConsole", "setUseTelnet 0",
                            "setRlimit 8 320 320"}));
  // False means the console was switched off before the service was marked as started.
  EXPECT_FALSE(rec_.startedAtTelnetOff);
  EXPECT_TRUE(NimboQenModel::getMtStarted());
  EXPECT_EQ(rec_.info.emModel, 3);
  EXPECT_STREQ(rec_.info.achModelName, "Stellon Meetings for MacOS");
  // The pattern is "V", the application version, a dot and an eight-digit build date beginning
  // with 20.
  EXPECT_TRUE(std::regex_match(rec_.info.achSoftwareVer, std::regex("V6\\.1\\.0\\.3\\.0\\.20[0-9]{6}")))
      << rec_.info.achSoftwareVer;
  EXPECT_EQ(std::string(rec_.info.achSoftwareVer), appVersionString());
  for (const char* empty : {rec_.info.achHardwareVer, rec_.info.achOemInfo, rec_.info.achFpga1Ver,
                            rec_.info.achFpga2Ver, rec_.info.achCpldVer, rec_.info.achSerialNum})
    EXPECT_STREQ(empty, "");
  EXPECT_EQ(NimboQenModel::getMtTerminalTypeName(), "Stellon Meetings for MacOS");
  EXPECT_EQ(NimboQenModel::getMtAppVersion(), appVersionString());
  const auto starts = log_.With("start");
  ASSERT_FALSE(starts.empty());
  EXPECT_EQ(starts.front(), "startService start");
  EXPECT_EQ(log_.All().back(), "StartMtService");
  EXPECT_EQ(log_.Count("NexSetRlimit false"), 0u);
}

TEST_F(ServiceStart, OtherPlatformsAndLongVersions) {
  AppDelegateModel model;
  const std::string longVersion(40, '9');
  // Platform 7 has no model name; the start succeeds all the same with an empty one.
  ASSERT_TRUE(model.startService(7, longVersion).started);
  EXPECT_STREQ(rec_.info.achModelName, "");
  EXPECT_EQ(NimboQenModel::getMtTerminalTypeName(), "");
  // The start record takes 32 characters of the version, while the model keeps the whole text.
  EXPECT_EQ(strlen(rec_.info.achSoftwareVer), 32u);
  // "V", the 40 nines, a dot and the eight digits of the date add up to 50.
  EXPECT_EQ(NimboQenModel::getMtAppVersion().size(), 1 + 40 + 1 + 8u);
  EXPECT_EQ(AppDelegateModel::terminalTypeName(0), "Stellon Meetings for iOS");
}

TEST_F(ServiceStart, ARefusedOpenFileLimitIsLoggedAndTheStartGoesOn) {
  rec_.rlimit = 0;
  AppDelegateModel model;
  EXPECT_TRUE(model.startService(1, kAppVersion).started);
  EXPECT_EQ(log_.Count("NexSetRlimit false"), 1u);
  EXPECT_TRUE(NimboQenModel::getMtStarted());
}

TEST_F(ServiceStart, WithoutAConfigurationFolderTheStackIsNotStarted) {
  // A file where the folder would be made.
  ASSERT_TRUE(nimbotest::WriteFile(home_.path() + "/.config", "a file"));
  AppDelegateModel model;
  const ServiceStartResult result = model.startService(1, kAppVersion);
  EXPECT_FALSE(result.started);
  EXPECT_NE(result.reason.find("配置文件夹"), std::string::npos) << result.reason;
  // Creating the entity comes before the folder is needed, so it is the one step recorded; neither
  // a root nor the start follows.
  EXPECT_EQ(rec_.calls, (std::vector<std::string>{"createEntity"}));
  EXPECT_FALSE(NimboQenModel::getMtStarted());
  // Quitting then stops nothing.
  model.stopService();
  EXPECT_EQ(log_.Count("MtStarted :NO"), 1u);
  EXPECT_EQ(rec_.calls.size(), 1u);
}

TEST_F(ServiceStart, QuittingStopsTheStackOnceAndOnlyAfterItStarted) {
  AppDelegateModel model;
  // A stop before any start reaches only the log, and the start after it still works.
  model.stopService();
  EXPECT_EQ(log_.Count("MtStarted :NO"), 1u);
  ASSERT_TRUE(model.startService(1, kAppVersion).started);
  model.stopService();
  model.stopService();
  EXPECT_EQ(std::count(rec_.calls.begin(), rec_.calls.end(), "stop"), 1);
}

// A quit (on the main thread) while the worker is still in the start waits
// for the start to end and then stops the stack.
TEST_F(ServiceStart, AQuitDuringTheStartStopsTheStackOnceTheStartEnds) {
  std::mutex gateMu;
  std::condition_variable gateCv;
  bool entered = false, open = false;
  ShellStack s = RecordingStack(&rec_);
  // Holds the start in the middle of its steps, which gives the quit a fixed point to arrive at.
  s.startServices = [&] {
    rec_.Add("startServices");
    std::unique_lock<std::mutex> g(gateMu);
    entered = true;
    gateCv.notify_all();
    // The predicate covers a spurious wake-up and a gate that was opened before the wait began.
    gateCv.wait(g, [&] { return open; });
  };
  AppDelegateModel::setStack(s);
  auto release = [&] {
    std::lock_guard<std::mutex> g(gateMu);
    open = true;
    gateCv.notify_all();
  };
  AppDelegateModel model;
  std::thread worker([&] { model.startService(1, kAppVersion); });
  {
    std::unique_lock<std::mutex> g(gateMu);
    // Only when the worker is known to be inside startServices is the quit sent; otherwise it
    // could come before the start.
    gateCv.wait(g, [&] { return entered; });
  }
  std::thread quit([&] { model.stopService(); });
  // The outcome is kept and asserted after both joins. A fatal assertion here would leave the
  // function with joinable threads, and their destructors would end the process.
  const bool waited = log_.Wait("stopService waits for the service start");
  release();
  quit.join();
  worker.join();
  ASSERT_TRUE(waited) << log_.Joined();
  EXPECT_EQ(log_.Count("MtStarted :NO"), 0u);
  ASSERT_GE(rec_.calls.size(), 2u);
  // The last step of the start stands directly before the stop, so the start was neither cut short
  // nor overtaken.
  EXPECT_EQ(rec_.calls[rec_.calls.size() - 2], "setRlimit 8 320 320");
  EXPECT_EQ(rec_.calls.back(), "stop");
}

}  // namespace
