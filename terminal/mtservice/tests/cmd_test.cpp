// Console commands of the service and its state dump.
#include "mtsrv_test_util.h"
#include "nex/nextesting.h"
#include "structcfg.pb.h"

namespace srvtest {
namespace {

// The hooks the tests install have no captures, so they record into this file-wide list, and both
// access functions take the mutex around it.
std::mutex g_callMu;
std::vector<std::string> g_calls;
void Call(const std::string& c) {
  std::lock_guard<std::mutex> g(g_callMu);
  g_calls.push_back(c);
}
// Swapping empties the list under the lock, so a check sees just the calls made since the previous
// take.
std::vector<std::string> TakeCalls() {
  std::lock_guard<std::mutex> g(g_callMu);
  std::vector<std::string> v;
  v.swap(g_calls);
  return v;
}

class CmdTest : public SrvBusTest {
 protected:
  void SetUp() override {
    SrvBusTest::SetUp();
    StartService();
    // The list outlives a fixture object; this drops whatever an earlier test left in it.
    TakeCalls();
  }
  static EmNexCmdRun Run(const std::string& line) { return NexCmdRun(line.c_str(), static_cast<u32>(line.size())); }
};

TEST_F(CmdTest, SwitchCommands) {
  struct Case {
    const char* line;
    u32 trace, ping, backup;
  };
  // The rows form one sequence, not independent cases: a switch keeps its value until a later row
  // changes it. Trace level 2 from the fourth row is therefore still expected in the last one, and
  // 257 (0x101) leaves 1. A new row must carry the state of the row before it.
  const std::vector<Case> cases = {
      {"mtservicemsgtrace 1", 1, 1, 0},   {"mtservicemsgtrace 0", 0, 1, 0},
      {"mtservicemsgtrace 257", 1, 1, 0},  // the low byte counts
      {"mtservicemsgtrace 2", 2, 1, 0},    {"mtservicepingoff", 2, 0, 0},
      {"mtservicepingon", 2, 1, 0},        {"mtSetBackUp 7", 2, 1, 7},
      {"mtSetBackUp 0", 2, 1, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(emNexRunDone, Run(c.line)) << c.line;
    EXPECT_EQ(c.trace, g_byMtSrvMsgTrace.load()) << c.line;
    EXPECT_EQ(c.ping, g_dwMtSrvPingOn.load()) << c.line;
    EXPECT_EQ(c.backup, g_dwMtSrvBackUp.load()) << c.line;
  }
}

TEST_F(CmdTest, VersionAndHelp) {
  ConsoleLines console;
  ASSERT_EQ(emNexRunDone, Run("mtservicever"));
  ASSERT_EQ(emNexRunDone, Run("mtservicehelp"));
  std::string text = console.Text();
  // The match stops before the compile time itself, which differs from build to build.
  EXPECT_NE(std::string::npos, text.find("version: mtservice-1.1.20140913   compile time: "));
  EXPECT_NE(std::string::npos, text.find("mtservicever:"));
}

TEST_F(CmdTest, IsvTimerCommandPostsTheCommandWithoutPayload) {
  client().Subscribe({"Ev_MtIsv_SetKeepAliveTimer_Cmd"});
  ASSERT_EQ(emNexRunDone, Run("mtsetisvtimer"));
  ASSERT_TRUE(client().Wait("Ev_MtIsv_SetKeepAliveTimer_Cmd"));
  // Presence of the message is not enough here: its body list must be empty too.
  EXPECT_TRUE(client().Named("Ev_MtIsv_SetKeepAliveTimer_Cmd")[0].bodies.empty());
}

TEST_F(CmdTest, UseHttpGoesToTheLoginModuleWhenItIsThere) {
  // The running sign-in module installs its own switch; take it away first.
  MtSrvSetTestUseHttp(nullptr);
  ConsoleLines console;
  // Called directly, without the console, the function still returns 1 when no switch is installed
  // and only prints the notice.
  EXPECT_EQ(1, mtapiusehttp(1));
  EXPECT_NE(std::string::npos, console.Text().find("login module is not present"));
  MtSrvSetTestUseHttp([](u32 use) -> u32 {
    Call("http" + std::to_string(use));
    return 1;
  });
  // The command reduces its argument to a flag before the switch sees it: 5 arrives as 1, 0 stays
  // 0.
  ASSERT_EQ(emNexRunDone, Run("mtapiusehttp 5"));
  ASSERT_EQ(emNexRunDone, Run("mtapiusehttp 0"));
  EXPECT_EQ((std::vector<std::string>{"http1", "http0"}), TakeCalls());
}

TEST_F(CmdTest, DumpPrintsTheCallObjectsByParameter) {
  LogLines logs;
  lcprintfon();
  // Without the call objects only the header (and for 99 the list) appears.
  NexInstDump(MT_SRV_APPID, 1, 0);
  EXPECT_TRUE(logs.Has("CMtServiceIns::InstanceDump dwparam=0"));
  EXPECT_TRUE(TakeCalls().empty());

  TMtSrvCallDumpOps ops{};
  ops.pfShowCallState = [] { Call("state"); };
  ops.pfShowChanMgr = [] { Call("chan"); };
  ops.pfShowRegInfo = [] { Call("reg"); };
  ops.pfShowCap = [](u32 p) { Call("cap" + std::to_string(p)); };
  ops.pfShowConfCtrl = [] { Call("conf"); };
  MtSrvSetCallDumpOps(&ops);
  struct Case {
    u32 param;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {0, {"state", "chan"}}, {1, {"reg"}}, {2, {}}, {3, {}},
      {4, {"cap0"}},  // no stored protocol: the default
      {5, {"conf"}},  {99, {}},
  };
  // Taking the calls after each dump keeps the rows apart, and comparing whole vectors also fixes
  // the order, state before chan for parameter 0.
  for (const Case& c : cases) {
    NexInstDump(MT_SRV_APPID, 1, c.param);
    EXPECT_EQ(c.calls, TakeCalls()) << c.param;
    EXPECT_TRUE(logs.Has("CMtServiceIns::InstanceDump dwparam=" + std::to_string(c.param)));
  }
  // The protocol is looked up when the dump runs, so parameter 4, which gave cap0 above, now
  // passes 2 without a restart.
  mt::TMTCallerProtocol proto;
  proto.set_protocol(mt::emsip);
  ASSERT_EQ(0, mtDscSetData("emMt_Cfg_CallProtocol", &proto));
  NexInstDump(MT_SRV_APPID, 1, 4);
  EXPECT_EQ((std::vector<std::string>{"cap2"}), TakeCalls());
}

}  // namespace
}  // namespace srvtest
