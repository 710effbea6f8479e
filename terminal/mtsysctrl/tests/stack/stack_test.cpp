// The whole stack in one process on a manual clock: MtSysStart on a
// temporary configuration and log root, every service's start result and
// keep-alives at system control, commands through the bus and the console,
// bad input, and MtSysStop.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtdispatch/mtdispatch.h"
#include "mtdss/mtdss.h"
#include "mtsysctrl/mtsysctrlins.h"
#include "mtsysctrlinner.h"
#include "mtutils/mtsysdir.h"
#include "nex/nexclock.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "stack_fixture.h"
#include "sysctrl_test_util.h"

// ---- A REST application as the stack links it: reports like the real one --

namespace {

constexpr u16 kRestAppId = 121;
constexpr u16 kKeepLiveTimer = 29412;
std::atomic<int> g_restStarts{0};
std::atomic<int> g_restStops{0};
std::atomic<bool> g_restKeepsAlive{true};
std::atomic<int> g_restKeepAlives{0};

void PostFromRest(CMtMsg& msg) {
  std::string buf;
  msg.EncodeToString(buf);
  NexPost(MT_DISPATCH_IID, EV_MT_MSG, buf.data(), static_cast<u16>(buf.size()), 0, MAKEIID(kRestAppId, 1), 0);
}

class CFakeRestIns : public CAbstractIns {
 public:
  BOOL32 InsInit(u32) override {
    mt::TBOOL32 ok;
    ok.set_value(true);
    mt::TSrvKeepLiveInfo info;
    info.set_sysalias("rest");
    info.set_mtaid(kRestAppId);
    info.set_time(5000);
    mt::TString ver;
    ver.set_value("mtrest-1.1.20140317");
    CMtMsg msg;
    msg.SetMsgId("Ev_MT_SrvStartResult_Ntf");
    msg.AddBody(&ok);
    msg.AddBody(&info);
    msg.AddBody(&ver);
    PostFromRest(msg);
    SetTimer(kKeepLiveTimer, 5000);
    return TRUE;
  }
  using CAbstractIns::MessageProc;
  BOOL32 MessageProc(CMessage* m) override {
    if (m->event != kKeepLiveTimer) return TRUE;
    KillTimer(kKeepLiveTimer);
    if (g_restKeepsAlive) {
      mt::TU32 aid;
      aid.set_value(kRestAppId);
      CMtMsg msg;
      msg.SetMsgId("Ev_MT_SrvKeepAlive_Ntf");
      msg.AddBody(&aid);
      PostFromRest(msg);
      g_restKeepAlives++;
    }
    SetTimer(kKeepLiveTimer, 5000);
    return TRUE;
  }
  void InsExit() override {
    mt::TBOOL32 ok;
    ok.set_value(false);
    mt::TU32 aid;
    aid.set_value(kRestAppId);
    CMtMsg msg;
    msg.SetMsgId("Ev_MT_SrvEndtResult_Ntf");
    msg.AddBody(&ok);
    msg.AddBody(&aid);
    PostFromRest(msg);
    KillTimer(kKeepLiveTimer);
  }
};
typedef zTemplate<CFakeRestIns, 1, CAppNoData> CFakeRestApp;
CFakeRestApp& RestApp() {
  static CFakeRestApp* app = new CFakeRestApp();
  return *app;
}

}  // namespace

s32 RestStart(void*) {
  g_restStarts++;
  CreateApp(&RestApp(), "rest", kRestAppId, 80, 200, 204800, 0);
  return 1;
}

s32 RestStop() {
  g_restStops++;
  QuitApp(&RestApp());
  return 1;
}

namespace systest {
namespace {

// A service that records the names of what reaches it.
struct Seen {
  std::mutex mu;
  std::vector<std::string> names;
  size_t Count(const std::string& n) {
    std::lock_guard<std::mutex> g(mu);
    size_t c = 0;
    for (const auto& x : names) c += x == n ? 1 : 0;
    return c;
  }
  void Clear() {
    std::lock_guard<std::mutex> g(mu);
    names.clear();
  }
};
Seen g_seen;

class CProbeIns : public CAbstractIns {
 public:
  using CAbstractIns::MessageProc;
  BOOL32 MessageProc(CMtMsg* m, u32, u32) override {
    std::lock_guard<std::mutex> g(g_seen.mu);
    g_seen.names.push_back(m->GetMsgId());
    return TRUE;
  }
};
typedef zTemplate<CProbeIns, 1, CAppNoData> CProbeApp;
constexpr u16 kProbeAppId = 210;

u32 Post(CMtMsg& msg, u32 src = MAKEIID(kProbeAppId, 1)) {
  std::string buf;
  msg.EncodeToString(buf);
  return NexPost(MT_DISPATCH_IID, EV_MT_MSG, buf.data(), static_cast<u16>(buf.size()), 0, src, 0);
}

u32 PostText(const std::string& name, const std::string& text) {
  Msg m(name);
  mt::TString s;
  s.set_value(text);
  m.Add(s);
  return Post(*m);
}

// Keeps a loopback port taken while it lives, when it was free.
class PortHolder {
 public:
  explicit PortHolder(u16 port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ >= 0 && (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || listen(fd_, 1) != 0)) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~PortHolder() {
    if (fd_ >= 0) close(fd_);
  }
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

using stacktest::Record;

class StackTest : public stacktest::StackFixture {
 protected:
  void SetUp() override {
    stacktest::StackFixture::SetUp();
    g_restStarts = 0;
    g_restStops = 0;
    g_restKeepsAlive = true;
    g_seen.Clear();
  }
  void StartProbe(const std::vector<std::string>& names) {
    ASSERT_TRUE(CreateApp(&probe_, "probe", kProbeAppId, 80, 200, 0, 0));
    ASSERT_TRUE(Eventually([&] {
      return static_cast<CProbeIns*>(probe_.GetInstance(1))->m_emInsState.load() == MT_INS_STATE_RUNNING;
    }));
    mt::TSubsMsgID list;
    for (const auto& n : names) list.add_msgid(n);
    Msg m("Ev_MT_Subscribe_Cmd");
    m.Add(list);
    ASSERT_EQ(0u, Post(*m));
  }

  LogLines log_;
  CProbeApp probe_;
};

TEST_F(StackTest, StartsReportsKeepsAliveAndStops) {
  ASSERT_EQ(emMtSysStart_Ok, StartStack()) << log_.All();
  EXPECT_TRUE(MtSysIsStarted());
  for (u16 app : {102, 106, 126, 131, 136, 140}) EXPECT_TRUE(NexAppExists(app)) << app;
  EXPECT_EQ(emMtSysStart_Running, MtSysStart(Record(3)));

  // Every service that reports has reported its start at system control.
  ASSERT_TRUE(WaitEntry("dispatch", [](const mt::TServiceInfo& e) {
    return e.version() == "mtdispatch-1.1.20140411" && e.time() == 10000 && e.srvklstate() == mt::emSysKLState_Alive;
  }));
  ASSERT_TRUE(WaitEntry("config", [](const mt::TServiceInfo& e) {
    return e.version() == "ConfigServiceVer:" && e.time() == 15000 && e.mtaid() == 126;
  })) << log_.All();
  TMtSysCtrlView v = View();
  ASSERT_NE(nullptr, Find(v, "rest"));
  EXPECT_EQ(0u, v.vecService[0].mtaid());
  EXPECT_EQ(mt::emSysSrvState_Binded, v.vecService[0].srvstate());
  EXPECT_EQ(6u, v.dwBindCount);

  // What the start wrote into the data share.
  mt::TTerminalInfo info;
  ASSERT_EQ(0, mtDscGetData("emMt_Rt_TerlInfo", &info));
  EXPECT_EQ(mt::emNimboIPhone, info.model());
  EXPECT_EQ("Nimbo", info.model_name());
  EXPECT_EQ("V1.0.0.20250101", info.software_ver());
  EXPECT_TRUE(info.has_serial_num());
  mt::TBOOL32 b;
  ASSERT_EQ(0, mtDscGetData("emMt_Rt_IsStMt", &b));
  EXPECT_FALSE(b.value());
  ASSERT_EQ(0, mtDscGetData("emMt_Rt_IsBusiSecSoftMt", &b));
  EXPECT_FALSE(b.value());
  mt::TInnerMCRunInfo mc;
  ASSERT_EQ(0, mtDscGetData("emMt_Rt_MCInfo", &mc));
  EXPECT_TRUE(mc.has_mc_is_exist());
  EXPECT_FALSE(mc.mc_is_exist());
  mt::TMutiTServiceInfoRtData saved;
  ASSERT_EQ(0, mtDscGetData("emMt_Rt_SysCtrlSrvInfo", &saved));
  EXPECT_EQ(6, saved.tserviceinfo_size());
  struct stat st {};
  EXPECT_EQ(0, stat((cfg_ + "/conf").c_str(), &st));
  EXPECT_TRUE(Eventually([&] { return stat((state_ + "/log/mtlog.txt").c_str(), &st) == 0; }));

  // "rest" starts on command through the bus and reports like the others.
  ASSERT_EQ(0u, PostText("Ev_MT_SrvStart_Cmd", "rest"));
  ASSERT_TRUE(WaitEntry("rest", [](const mt::TServiceInfo& e) {
    return e.mtaid() == 121 && e.srvklstate() == mt::emSysKLState_Alive && e.version() == "mtrest-1.1.20140317";
  })) << log_.All();
  EXPECT_EQ(1, g_restStarts.load());
  EXPECT_EQ(mt::emSysSrvState_Running, Find(View(), "rest")->srvstate());

  // 45 s of keep-alives: every stamp follows the clock, nothing goes late.
  for (int i = 0; i < 9; i++) {
    Advance(5000);
    const u32 now = static_cast<u32>(nex::WallSeconds());
    for (const char* alias : {"dispatch", "rest", "sysctrl"}) {
      EXPECT_TRUE(WaitEntry(alias, [&](const mt::TServiceInfo& e) { return e.timestamp() + 6 >= now; }))
          << alias << " at " << i;
    }
    if (i % 3 == 2) {
      EXPECT_TRUE(WaitEntry("config", [&](const mt::TServiceInfo& e) { return e.timestamp() + 16 >= now; })) << i;
    }
  }
  EXPECT_GE(g_restKeepAlives.load(), 7);
  v = View();
  for (const char* alias : {"dispatch", "config", "rest", "sysctrl", "mtservice", "mtsecure"})
    EXPECT_EQ(mt::emSysKLState_Alive, Find(v, alias)->srvklstate()) << alias;

  // A service that falls silent is marked late, the others are not.
  g_restKeepsAlive = false;
  Advance(15000);
  EXPECT_TRUE(WaitEntry("rest", [](const mt::TServiceInfo& e) { return e.srvklstate() == mt::emSysKLState_Err; }));
  EXPECT_TRUE(log_.Has("The Service Connect over time. So Set emSysKLState_Err(m_atServiceInfo[0])."));
  v = View();
  EXPECT_EQ(mt::emSysKLState_Alive, Find(v, "dispatch")->srvklstate());
  EXPECT_EQ(mt::emSysKLState_Alive, Find(v, "config")->srvklstate());

  // The stop takes everything down; "rest" is ended through its end function.
  EXPECT_EQ(0, MtSysStop());
  EXPECT_FALSE(MtSysIsStarted());
  EXPECT_EQ(1, g_restStops.load());
  for (u16 app : {102, 106, 121, 126, 131, 136, 140}) EXPECT_FALSE(NexAppExists(app)) << app;
  // The stopped start's table is withdrawn; what the stop left is kept aside.
  EXPECT_FALSE(MtSysCtrlGetView(nullptr));
  ASSERT_TRUE(mtsysctrl::RetiredView(&v));
  EXPECT_EQ(mt::emSysKLState_Err, Find(v, "dispatch")->srvklstate()) << "its end result reached system control";
  for (const auto& e : v.vecService) {
    if (!e.sysalias().empty()) {
      EXPECT_EQ(mt::emSysSrvState_Stop, e.srvstate()) << e.sysalias();
    }
  }
  EXPECT_EQ(0, MtSysStop());
}

TEST_F(StackTest, ConsoleCommandsAndReInitOfTheDataShare) {
  // With their first ports taken the servers bind others, and the client,
  // the help command and the port getters follow them.
  PortHolder dssFirst(MTSYSCTRL_DSS_FIRST_PORT);
  PortHolder rpcFirst(MTSYSCTRL_RPC_FIRST_PORT);
  ASSERT_EQ(emMtSysStart_Ok, StartStack());
  if (dssFirst.held()) {
    EXPECT_NE(MTSYSCTRL_DSS_FIRST_PORT, MtSysCtrlDssPort());
  }
  if (rpcFirst.held()) {
    EXPECT_NE(MTSYSCTRL_RPC_FIRST_PORT, MtSysCtrlRpcPort());
  }
  StartProbe({"Ev_MT_BLL_ReInitDss_Ntf"});
  ASSERT_TRUE(WaitEntry("dispatch", [](const mt::TServiceInfo& e) { return e.has_version(); }));
  Console console;
  const struct {
    const char* line;
    std::vector<std::string> shows;
  } cases[] = {
      {"mtsysctrlver", {"version: mtsysctrl-1.1.20140327   compile time: "}},
      {"mtsysctrlhelp",
       {"mtsysctrl help：\n", "mtsysctrlshowservice：\t\tshow runing service info\n",
        "dssPort:" + std::to_string(MtSysCtrlDssPort()) + ", rpcServerPort:" + std::to_string(MtSysCtrlRpcPort()),
        "mtsysctrllastmsg() show last msg\n"}},
      {"mtsysctrlshowservice",
       {"Show The Running Service Info: \n", "m_dwBindSysTolIndex = 6\n", "m_atServiceInfo[2].Alias = dispatch\n",
        "m_atServiceInfo[3].MtAid = 126\n"}},
      {"mtsysctrllastmsg", {"Ev_MT_SrvStartResult_Ntf\n"}},
  };
  for (const auto& c : cases) {
    console.Clear();
    EXPECT_EQ(emNexRunDone, RunCommand(c.line));
    const std::string text = console.Text();
    for (const std::string& s : c.shows) {
      EXPECT_NE(std::string::npos, text.find(s)) << c.line << ": " << s << "\n" << text;
    }
  }
  EXPECT_GE(MtSysCtrlDssPort(), MTSYSCTRL_DSS_FIRST_PORT);
  EXPECT_GE(MtSysCtrlRpcPort(), MTSYSCTRL_RPC_FIRST_PORT);

  // Definitions added through the bus show in their dump.
  Msg add("Ev_MT_SrvAddSrvDefListCmd");
  mt::TMutiTServiceDefInfo defs;
  mt::TServiceDefInfo* d = defs.add_tservicedefinfo();
  d->set_sysalias("vod");
  d->set_path("/opt/nimbo/vod.so");
  d->set_startmod(mt::emSysStartMod_By_Dll);
  d->set_srtfuncname("VodStart");
  d->set_endfuncname("VodStop");
  add.Add(defs);
  ASSERT_EQ(0u, Post(*add));
  ASSERT_TRUE(Eventually([] { return View().dwDefCount == 1; }));
  console.Clear();
  RunCommand("mtsysctrlshowdefservice");
  EXPECT_NE(std::string::npos,
            console.Text().find("m_dwDefBindSysTolIndex = 1\nm_atServiceInfo[0].Index = 0\n"
                                "m_atServiceInfo[0].Alias = vod\nm_atServiceInfo[0].Path = /opt/nimbo/vod.so\n"))
      << console.Text();

  // The data share and the RPC server start again and the notice goes out.
  Msg reinit("Ev_MT_BLL_ReInitDss_Cmd");
  ASSERT_EQ(0u, Post(*reinit));
  ASSERT_TRUE(Eventually([] { return g_seen.Count("Ev_MT_BLL_ReInitDss_Ntf") == 1; })) << log_.All();
  EXPECT_TRUE(log_.Has("[CMtSysCtrlMsgHandler::OnReInitDSSCmd] ReInitDSS"));
  EXPECT_TRUE(log_.Has("[CMtSysCtrlMsgHandler::OnReInitDSSCmd] ReInitRpcServer"));
  console.Clear();
  RunCommand("mtsysctrlhelp");
  EXPECT_NE(std::string::npos, console.Text().find("dssPort:" + std::to_string(MtSysCtrlDssPort()) +
                                                   ", rpcServerPort:" + std::to_string(MtSysCtrlRpcPort())));
  mt::TTerminalInfo info;
  EXPECT_EQ(0, mtDscGetData("emMt_Rt_TerlInfo", &info)) << "the store kept its contents";
  EXPECT_EQ(mt::emNimboIPhone, info.model());
  QuitApp(&probe_);
}

TEST_F(StackTest, BadInputGetsLogLinesAndTheStackStaysUp) {
  ASSERT_EQ(emMtSysStart_Ok, StartStack());
  ASSERT_TRUE(WaitEntry("dispatch", [](const mt::TServiceInfo& e) { return e.has_version(); }));
  const u32 bad = MtAbstractInsBadMsgGet();
  // Out of order: an end before the start, then two starts.
  PostText("Ev_MT_SrvEnd_Cmd", "rest");
  PostText("Ev_MT_SrvStart_Cmd", "rest");
  PostText("Ev_MT_SrvStart_Cmd", "rest");
  // Unknown services, a service bound but never started keeping alive, a
  // library named in a message while no service folder is set.
  PostText("Ev_MT_SrvStart_Cmd", "agent");
  PostText("Ev_MT_SrvEnd_Cmd", "nosuch");
  Msg bind("Ev_MT_SrvBind_Cmd");
  mt::TMutiTServiceInfo list;
  mt::TServiceInfoFromUI* item = list.add_tserviceinfo();
  item->set_mtaid(150);
  item->set_sysalias("plugin");
  item->set_path(tmp_.path() + "/plugin.so");
  item->set_startmod(mt::emSysStart_By_Dll);
  item->set_srtfuncname("Start");
  item->set_endfuncname("End");
  bind.Add(list);
  Post(*bind);
  Msg keep("Ev_MT_SrvKeepAlive_Ntf");
  mt::TU32 aid;
  aid.set_value(150);
  keep.Add(aid);
  Post(*keep);
  Msg keep999("Ev_MT_SrvKeepAlive_Ntf");
  aid.set_value(999);
  keep999.Add(aid);
  Post(*keep999);
  PostText("Ev_MT_SrvStart_Cmd", "plugin");
  // Bodies of another type, and bytes that are no message at all.
  PostText("Ev_MT_SrvStartResult_Ntf", "rest");
  PostText("Ev_MT_SrvBind_Cmd", "x");
  const char garbage[] = "\xff\xff\xff\x01garbage";
  NexPost(MT_SYSCTRL_IID, EV_MT_MSG, garbage, sizeof(garbage), 0, MAKEIID(kProbeAppId, 1), 0);

  EXPECT_TRUE(log_.Wait("[CMtSysCtrlMsgHandler::ServiceStart]: achAlias = plugin.")) << log_.All();
  EXPECT_TRUE(log_.Has("(not Binded), so Next."));
  EXPECT_TRUE(log_.Has("Not Find Avaliable Service to Start"));
  EXPECT_TRUE(log_.Has("Not Find Avaliable Service to End"));
  EXPECT_TRUE(log_.Has("srvstate() = 1(not Running), so Exit."));
  EXPECT_TRUE(log_.Has("no service with MtAid 999 in the table"));
  EXPECT_TRUE(log_.Wait("no service folder is set")) << log_.All();
  EXPECT_TRUE(Eventually([&] { return MtAbstractInsBadMsgGet() > bad; }));
  EXPECT_EQ(1, g_restStops.load());
  EXPECT_EQ(1, g_restStarts.load());

  // Still serving: a valid command is taken, every application runs.
  PostText("Ev_MT_SrvEnd_Cmd", "plugin");
  EXPECT_TRUE(WaitEntry("plugin", [](const mt::TServiceInfo& e) { return e.srvstate() == mt::emSysSrvState_Stop; }));
  for (u16 app : {102, 106, 121, 126, 131, 136}) EXPECT_TRUE(NexAppExists(app)) << app;
  EXPECT_EQ(0, MtSysStop());
}

TEST_F(StackTest, FailedStepsAreReported) {
  // Folders that cannot be made: the rest of the stack still comes up.
  const std::string file = tmp_.path() + "/file";
  { std::ofstream(file) << "x"; }
  MtSysCtrlSetRootDir(file.c_str(), 0);
  EXPECT_EQ(emMtSysStart_Paths, StartStack());
  EXPECT_TRUE(log_.Has("step 2 failed first")) << log_.All();
  EXPECT_TRUE(NexAppExists(MT_SYSCTRL_APPID));
  EXPECT_TRUE(NexAppExists(MT_DISPATCH_APPID));
  EXPECT_EQ(0, MtSysStop());
  EXPECT_FALSE(NexAppExists(MT_SYSCTRL_APPID));

  // No configuration root: nothing is started, nothing made at "/".
  MtSysCtrlSetRootDir("", 0);
  EXPECT_EQ(emMtSysStart_Paths, MtSysStart(Record(3)));
  EXPECT_FALSE(NexAppExists(MT_SYSCTRL_APPID));
  EXPECT_FALSE(NexAppExists(MT_DISPATCH_APPID));
  EXPECT_EQ(0, MtSysStop());
}

TEST(StackIdentity, TerminalRecordAndModels) {
  TTerminalInfo_Api t{};
  t.nModel = 3;
  memset(t.achSerialNum, 'S', sizeof(t.achSerialNum));  // not terminated
  const mt::TTerminalInfo info = MtSysBuildTerminalInfo(t);
  EXPECT_EQ(mt::emNimboIPhone, info.model());
  for (const char* f : {"model_name", "hardware_ver", "software_ver", "oem_info", "fpga1_ver", "fpga2_ver",
                        "cpld_ver"}) {
    const auto* field = info.GetDescriptor()->FindFieldByName(f);
    ASSERT_NE(nullptr, field);
    EXPECT_TRUE(info.GetReflection()->HasField(info, field)) << f;
    EXPECT_EQ("", info.GetReflection()->GetString(info, field)) << f;
  }
  EXPECT_EQ(std::string(33, 'S'), info.serial_num());
  t.nModel = 60;
  EXPECT_EQ(mt::emModelBegin, MtSysBuildTerminalInfo(t).model());
  for (s32 m : {1, 2, 3, 7, 8, 9, 10, 11, 14, 52, 53}) EXPECT_FALSE(MtSysIsStMtModel(m)) << m;
  for (s32 m : {0, 4, 12, 13, 15, 51, 54, 55, 60, 1000}) EXPECT_TRUE(MtSysIsStMtModel(m)) << m;
}

}  // namespace
}  // namespace systest
