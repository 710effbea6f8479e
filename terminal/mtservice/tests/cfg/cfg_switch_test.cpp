// Module 0's service switches, the relay of change notifications and
// restore defaults, on the real bus; the telnet console on loopback.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "cfg_test_util.h"
#include "mtsrvloginhandler.h"
#include "structbase.pb.h"

namespace cfgtest {
namespace {

// 0 when a loopback connect to the port succeeded.
int ConnectLoopback(u32 port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<u16>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int rc = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  close(fd);
  return rc;
}

// Whether a console of this process still takes connections on the port. A
// port given up may be taken at once by another process's console (the
// tests run side by side), so a connect alone does not tell.
bool OwnListenerOn(u32 port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<u16>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool own = false;
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0) {
    ucred peer{};
    socklen_t len = sizeof(peer);
    own = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.pid == getpid();
  }
  close(fd);
  return own;
}

class CfgSwitchTest : public CfgBusTest {
 protected:
  void TearDown() override {
    NexTelSvrStop();
    CfgBusTest::TearDown();
  }
  std::vector<Got> Of(const std::string& name) { return client().Named(name); }
  void Telnet(bool on) {
    mt::TBOOL32 b;
    b.set_value(on);
    Post("Ev_MT_BLL_SetUseTelnetCfg_Cmd", &b);
    Drain();
  }
  static std::vector<bool> TelnetNtfs(const std::vector<Got>& got) {
    std::vector<bool> v;
    for (const Got& g : got)
      if (g.name == MT_CFG_TELNET_NTF) v.push_back(g.Body<mt::TBOOL32>()->value());
    return v;
  }
};

TEST_F(CfgSwitchTest, TelnetConsoleOnAcceptsALoopbackConnectAndOffClosesIt) {
  mt::TBOOL32 stored;
  stored.set_value(false);
  Store("emMt_Cfg_UseTelnet", stored);
  Telnet(true);
  EXPECT_TRUE(Cfg()->UseTelnet());
  EXPECT_TRUE(Read<mt::TBOOL32>(MT_CFG_TELNET_RT_KEY).value());
  EXPECT_EQ((std::vector<std::string>{MT_CFG_TELNET_NTF, "Ev_Mtpa_SetUsePaTelnet_Cmd"}), Names());
  EXPECT_EQ("mtpa*0*0", Of("Ev_Mtpa_SetUsePaTelnet_Cmd")[0].userData);
  EXPECT_EQ(stored.SerializeAsString(), Bytes("emMt_Cfg_UseTelnet"));
  ASSERT_TRUE(srvtest::Eventually([] { return NexTelnetPortGet() != NEX_TELNET_NO_PORT; }));
  const u32 port = NexTelnetPortGet();
  EXPECT_EQ(0, ConnectLoopback(port));

  Telnet(false);
  EXPECT_FALSE(Cfg()->UseTelnet());
  EXPECT_FALSE(Read<mt::TBOOL32>(MT_CFG_TELNET_RT_KEY).value());
  EXPECT_EQ(NEX_TELNET_NO_PORT, NexTelnetPortGet());
  EXPECT_FALSE(OwnListenerOn(port));
  EXPECT_EQ((std::vector<bool>{true, false}), TelnetNtfs(client().All()));
  EXPECT_TRUE(log_.Has("[CMtServiceCfgHandler::OnSetUseTelnetCfgCmd]bUse->1"));
}

TEST_F(CfgSwitchTest, IdleTimeOutSwitchesTheConsoleOffAndTellsTheApi) {
  ASSERT_EQ(0u, NexTelSvrSetTimeout(1));  // shortened: the console is off here
  Telnet(true);
  ASSERT_TRUE(srvtest::Eventually([] { return NexTelnetPortGet() != NEX_TELNET_NO_PORT; }));
  ASSERT_TRUE(srvtest::Eventually([&] {
    Advance(500);
    return TelnetNtfs(client().All()).size() == 2;
  }));
  EXPECT_EQ((std::vector<bool>{true, false}), TelnetNtfs(client().All()));
  EXPECT_FALSE(Cfg()->UseTelnet());
  EXPECT_FALSE(Read<mt::TBOOL32>(MT_CFG_TELNET_RT_KEY).value());
  EXPECT_TRUE(log_.Has("[CMtServiceCfgHandler::OnTelSvrEvt]type = 1, m_bUsePaTel = 0"));
}

// The time-out Init gives is half an hour. A connection that does not log in
// is closed after a minute: that close shows the server has looked at the
// clock since it was moved, and a second connection is accepted only when
// that look left the console on. The second stays open and silent until the
// end: its close, read after the clock moved again, would count as activity.
TEST_F(CfgSwitchTest, IdleTimeOutIsHalfAnHour) {
  Telnet(true);
  ASSERT_TRUE(srvtest::Eventually([] { return NexTelnetPortGet() != NEX_TELNET_NO_PORT; }));
  const u32 port = NexTelnetPortGet();
  TNexTelnetStats st0{};
  NexTelnetStatsGet(&st0);
  const int first = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<u16>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(0, connect(first, reinterpret_cast<sockaddr*>(&a), sizeof(a)));
  auto stats = [] {
    TNexTelnetStats st{};
    NexTelnetStatsGet(&st);
    return st;
  };
  ASSERT_TRUE(srvtest::Eventually([&] { return stats().dwConns == st0.dwConns + 1; }));

  clock_.AdvanceMs((MT_CFG_TELNET_IDLE_S - 1) * 1000);
  ASSERT_TRUE(srvtest::Eventually([&] { return stats().dwLoginTimeouts == st0.dwLoginTimeouts + 1; }));
  close(first);
  const int second = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(0, connect(second, reinterpret_cast<sockaddr*>(&a), sizeof(a)));
  ASSERT_TRUE(srvtest::Eventually([&] { return stats().dwConns == st0.dwConns + 2; }));
  Drain();
  EXPECT_EQ((std::vector<bool>{true}), TelnetNtfs(client().All()));
  EXPECT_TRUE(Cfg()->UseTelnet());

  // Half an hour and a second after that connection.
  clock_.AdvanceMs((MT_CFG_TELNET_IDLE_S + 1) * 1000);
  ASSERT_TRUE(srvtest::Eventually([&] { return TelnetNtfs(client().All()).size() == 2; }));
  EXPECT_EQ((std::vector<bool>{true, false}), TelnetNtfs(client().All()));
  EXPECT_EQ(NEX_TELNET_NO_PORT, NexTelnetPortGet());
  EXPECT_FALSE(Cfg()->UseTelnet());
  close(second);
}

TEST_F(CfgSwitchTest, AdapterTimeOutReportsOnlyWhileTheOwnConsoleIsOff) {
  Post(MT_CFG_PA_TELNET_TIMEOUT_NTF);
  Drain();
  EXPECT_EQ((std::vector<bool>{false}), TelnetNtfs(client().All()));
  Telnet(true);
  client().Clear();
  Post(MT_CFG_PA_TELNET_TIMEOUT_NTF);
  Drain();
  EXPECT_TRUE(TelnetNtfs(client().All()).empty());
  EXPECT_FALSE(Cfg()->UsePaTel());
}

TEST_F(CfgSwitchTest, OnlyThisProcessSwitchesTheConsoleOn) {
  mt::TBOOL32 on;
  on.set_value(true);
  auto m = Msg("Ev_MT_BLL_SetUseTelnetCfg_Cmd", &on, "16384001*5");
  EXPECT_EQ(1u, Cfg()->OnSetUseTelnetCfgCmd(m.get(), 0, 0));
  EXPECT_FALSE(Cfg()->UseTelnet());
  EXPECT_EQ(NEX_TELNET_NO_PORT, NexTelnetPortGet());
  EXPECT_TRUE(log_.Has("refused: the console is switched on only from this process"));
  Drain();
  EXPECT_TRUE(Names().empty());
}

TEST_F(CfgSwitchTest, HttpFtpAndLogSwitches) {
  mt::TBOOL32 on;
  on.set_value(true);
  Post("Ev_MT_BLL_SetUseHTTPCfg_Cmd", &on);
  Post("Ev_MT_BLL_SetUseFtpCfg_Cmd", &on);
  Drain();
  EXPECT_EQ((std::vector<std::string>{"Ev_MT_SetUseHTTPCfg_Cmd", "Ev_MT_Net_HttpService_Cmd",
                                      "Ev_MT_SetUseFtpCfg_Cmd", "Ev_MT_Net_FtpService_Cmd"}),
            Names());
  EXPECT_EQ(Of("Ev_MT_SetUseHTTPCfg_Cmd")[0].bodies[0]->SerializeAsString(),
            Of("Ev_MT_Net_HttpService_Cmd")[0].bodies[0]->SerializeAsString());

  // Logging of all modules goes off with the switch: a line of a tag of no
  // enabled module is no longer written.
  MtLogRegModule("MDL_CFGTESTPROBE", "probe", 1);
  mt::TBOOL32 off;
  off.set_value(false);
  Post("Ev_MT_BLL_SetLogCfg_Cmd", &off);
  Drain();
  EXPECT_EQ(1u, Of("Ev_MT_SetLogCfg_Cmd").size());
  EXPECT_EQ(off.SerializeAsString(), Bytes("emMt_Cfg_Log"));
  MtLogInfo("MDL_CFGTESTPROBE", "probe line off\n");
  EXPECT_FALSE(log_.Has("probe line off"));
  Post("Ev_MT_BLL_SetLogCfg_Cmd", &on);
  Drain();
  MtLogInfo("MDL_CFGTESTPROBE", "probe line on\n");
  EXPECT_TRUE(log_.Wait("probe line on"));
}

TEST_F(CfgSwitchTest, WizardResultOfAnotherTypeIsNotTaken) {
  mt::TU32 wrong;
  wrong.set_value(1);
  Post("Ev_MT_BLL_SetHasWizardConfigedCfg_Cmd", &wrong);
  mt::TBOOL32 done;
  done.set_value(true);
  Post("Ev_MT_BLL_SetHasWizardConfigedCfg_Cmd", &done);
  Drain();
  EXPECT_EQ((std::vector<std::string>{"Ev_MT_SetHasWizardConfigedCfg_Cmd"}), Names());
  EXPECT_EQ(1u, log_.Count("no module took Ev_MT_BLL_SetHasWizardConfigedCfg_Cmd"));
}

TEST_F(CfgSwitchTest, CommunicationEnableChangesOneEntryOfFive) {
  mt::TMultiBOOL32 shortList;
  shortList.add_values(false);
  shortList.add_values(true);
  Store("emMt_Cfg_CommEnableList", shortList);
  mt::TU32 evt;
  evt.set_value(0);
  mt::TBOOL32 on;
  on.set_value(true);
  Post(MT_CFG_COMM_ENABLE_CMD, &evt, &on);
  Drain();
  const mt::TMultiBOOL32 st = Read<mt::TMultiBOOL32>("emMt_Cfg_CommEnableList");
  ASSERT_EQ(5, st.values_size());
  EXPECT_EQ((std::vector<bool>{true, true, false, false, false}),
            std::vector<bool>(st.values().begin(), st.values().end()));
  // The sender by its session string, and the subscribers (here the same client).
  EXPECT_EQ((std::vector<std::string>{MT_CFG_COMM_ENABLE_NTF, MT_CFG_COMM_ENABLE_NTF,
                                      "Ev_MT_SetCommEnableListCfg_Cmd"}),
            Names());
  const Got ntf = Of(MT_CFG_COMM_ENABLE_NTF)[0];
  ASSERT_EQ(2u, ntf.bodies.size());
  EXPECT_EQ(0u, ntf.Body<mt::TU32>(0)->value());
  EXPECT_TRUE(ntf.Body<mt::TBOOL32>(1)->value());
  EXPECT_EQ(5, Of("Ev_MT_SetCommEnableListCfg_Cmd")[0].Body<mt::TMultiBOOL32>()->values_size());

  // Events 5 and up change nothing.
  client().Clear();
  for (u32 e : {5u, 0xFFFFFFFFu}) {
    evt.set_value(e);
    Post(MT_CFG_COMM_ENABLE_CMD, &evt, &on);
  }
  Post(MT_CFG_COMM_ENABLE_CMD, &evt);  // no flag
  Drain();
  EXPECT_TRUE(Names().empty());
  EXPECT_EQ(st.SerializeAsString(), Bytes("emMt_Cfg_CommEnableList"));
  EXPECT_EQ(2u, log_.Count("outside 0..4, nothing stored"));
}

// A stored list that does not parse starts afresh with five entries.
TEST_F(CfgSwitchTest, CommunicationListThatDoesNotParseStartsAfresh) {
  ASSERT_EQ(0, SetData("emMt_Cfg_CommEnableList", "\x0f\xff\xff\xff", 4));
  mt::TU32 evt;
  evt.set_value(3);
  mt::TBOOL32 on;
  on.set_value(true);
  Post(MT_CFG_COMM_ENABLE_CMD, &evt, &on);
  Drain();
  const mt::TMultiBOOL32 st = Read<mt::TMultiBOOL32>("emMt_Cfg_CommEnableList");
  EXPECT_EQ((std::vector<bool>{false, false, false, true, false}),
            std::vector<bool>(st.values().begin(), st.values().end()));
  ASSERT_EQ(1u, Of("Ev_MT_SetCommEnableListCfg_Cmd").size());
  EXPECT_EQ(st.SerializeAsString(),
            Of("Ev_MT_SetCommEnableListCfg_Cmd")[0].Body<mt::TMultiBOOL32>()->SerializeAsString());
}

TEST_F(CfgSwitchTest, ExceptionTimeFromTheAgentIsStoredAndSent) {
  mt::TString t;
  t.set_value("2025-01-02 03:04:05");
  Post("Ev_MT_Agent_Report_Exception_Time_Ntf", &t);
  Drain();
  EXPECT_EQ(t.SerializeAsString(), Bytes("emMt_Cfg_NewExceptionTime"));
  EXPECT_EQ((std::vector<std::string>{"Ev_MT_SetNewExceptionTimeCfg_Cmd"}), Names());
}

TEST_F(CfgSwitchTest, RelayRenamesWithAnEmptySessionAndTheBodyUnchanged) {
  mt::TBOOL32 on;
  on.set_value(true);
  auto m = Msg("Ev_MT_SetLogCfg_Ntf", &on);
  m->SetUserData("cfg*1*2");
  m->SetReqPath({"x*1*0"});
  ASSERT_EQ(0u, client().Post(*m));
  mt::TU32 ring;
  ring.set_value(3);
  Post("Ev_HD_SetKeyboardRingCfg_Ntf", &ring);
  Post("Ev_MT_SetCommEnableListCfg_Ntf", &on);
  Drain();
  EXPECT_EQ((std::vector<std::string>{"Ev_MT_BLL_SetLogCfg_Ntf", "Ev_MT_BLL_HD_SetKeyboardRingCfg_Ntf"}),
            Names());
  const Got log = Of("Ev_MT_BLL_SetLogCfg_Ntf")[0];
  EXPECT_EQ("cfg*1*2", log.userData);
  EXPECT_EQ((std::vector<std::string>{"x*1*0"}), log.path);
  EXPECT_EQ(on.SerializeAsString(), log.bodies[0]->SerializeAsString());
  EXPECT_EQ(3u, Of("Ev_MT_BLL_HD_SetKeyboardRingCfg_Ntf")[0].Body<mt::TU32>()->value());
  EXPECT_EQ(0u, log_.Count("no module took Ev_MT_SetCommEnableListCfg_Ntf"));
}

// The sign-in module follows the login tactics too: the relay leaves the
// notification to it as it came.
TEST_F(CfgSwitchTest, LoginTacticsNotificationReachesTheSignInModuleAsWell) {
  mt::TMtLoginTacticsTable table;
  mt::TMtLoginTactic* t = table.add_tactic_items();
  t->set_svr_type(mt::emDCS);
  t->add_predecessor_svr_list(mt::emSIP);
  t->add_predecessor_svr_list(mt::emNMS);
  Store("emMt_Cfg_SvrLoginTactics", table);
  Post("Ev_MT_SetSvrLoginTacticsCfg_Ntf", &table);
  Drain();
  EXPECT_EQ((std::vector<std::string>{"Ev_MT_BLL_SetSvrLoginTacticsCfg_Ntf"}), Names());
  auto* login = dynamic_cast<CMtServiceLoginHandler*>(
      CMtServiceModulesMgr::GetInstance()->GetModule(emMtSrvModLogin));
  ASSERT_NE(nullptr, login);
  EXPECT_EQ(2u, login->SvrLoginItem(mt::emDCS).dwPreSvrNum);
  EXPECT_EQ(0u, log_.Count("no module took Ev_MT_SetSvrLoginTacticsCfg_Ntf"));
}

TEST_F(CfgSwitchTest, RestoreDefaultsGoesToTheConfigurationService) {
  Post(MT_CFG_RESTORE_CMD);
  mt::TMTRestoreDefaultCfgInfo keys;
  keys.add_key_list("emMt_Cfg_MTU");
  Post(MT_CFG_RESTORE_CMD, &keys);
  Drain();
  EXPECT_EQ((std::vector<std::string>{"Ev_MT_RestoreDefaultCfg_Cmd"}), Names());
  EXPECT_EQ(keys.SerializeAsString(),
            Of("Ev_MT_RestoreDefaultCfg_Cmd")[0].bodies[0]->SerializeAsString());
}

}  // namespace
}  // namespace cfgtest
