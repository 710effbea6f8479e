// The service table of system control, driven through its handler on the
// test's thread: built-in and linked entries, bind and unbind, start and
// end, the start results, keep-alives and end results the services report,
// the keep-alive pass on a manual clock, and what the data share gets.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "mtdss/mtdss.h"
#include "mtsysctrl/mtsysctrlins.h"
#include "nex/nexclock.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "sysctrl_test_util.h"

namespace systest {
namespace {

std::atomic<int> g_restStarts{0};
std::atomic<int> g_restStops{0};
std::atomic<bool> g_restParamZero{false};

s32 FakeRestStart(void* param) {
  const TMtSysStartParam* p = static_cast<const TMtSysStartParam*>(param);
  g_restParamZero = p != nullptr && p->dwConnectKernel == 0 && p->dwReserved == 0;
  g_restStarts++;
  return 1;
}
s32 FakeRestStop() {
  g_restStops++;
  return 1;
}

mt::TSrvKeepLiveInfo KeepInfo(const std::string& alias, u32 aid, u32 time) {
  mt::TSrvKeepLiveInfo k;
  k.set_sysalias(alias);
  k.set_mtaid(aid);
  k.set_time(time);
  return k;
}
mt::TBOOL32 Bool(bool v) {
  mt::TBOOL32 b;
  b.set_value(v);
  return b;
}
mt::TU32 U32(u32 v) {
  mt::TU32 u;
  u.set_value(v);
  return u;
}
mt::TString Str(const std::string& v) {
  mt::TString s;
  s.set_value(v);
  return s;
}
mt::TServiceInfoFromUI Item(u32 aid, const std::string& alias, mt::EmMtSysStartModFromUI mode,
                            const std::string& path = "/opt/srv/lib.so") {
  mt::TServiceInfoFromUI i;
  i.set_mtaid(aid);
  i.set_sysalias(alias);
  i.set_path(path);
  i.set_startmod(mode);
  i.set_srtfuncname("Start");
  i.set_endfuncname("End");
  return i;
}

class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CSysCtrlLoadLib::GetInstance()->Clear();
    g_restStarts = 0;
    g_restStops = 0;
    MtLogSetAllOn(1);
  }
  void TearDown() override { CSysCtrlLoadLib::GetInstance()->Clear(); }

  // A table with "rest" linked, as the stack start leaves it.
  void StartWithRest() {
    ASSERT_EQ(1u, CSysCtrlLoadLib::GetInstance()->OnAdd("rest", &FakeRestStart, &FakeRestStop));
    h_.Start();
  }
  int Pos(const std::string& alias) {
    for (u32 i = 0; i < MTSYSCTRL_MAX_SRV; i++)
      if (h_.Entry(i).sysalias() == alias) return static_cast<int>(i);
    return -1;
  }
  const mt::TServiceInfo& E(const std::string& alias) { return h_.Entry(static_cast<u32>(Pos(alias))); }
  void Handle(Msg& m, u32 src = MAKEIID(131, 1)) { h_.HandleMsg(m.get(), src, 0); }
  void Start(const std::string& alias) {
    Msg m("Ev_MT_SrvStart_Cmd");
    m.Add(Str(alias));
    Handle(m);
  }
  void End(const std::string& alias) {
    Msg m("Ev_MT_SrvEnd_Cmd");
    m.Add(Str(alias));
    Handle(m);
  }
  void StartResult(bool ok, const std::string& alias, u32 aid, u32 time, const std::string& ver) {
    Msg m("Ev_MT_SrvStartResult_Ntf");
    m.Add(Bool(ok)).Add(KeepInfo(alias, aid, time)).Add(Str(ver));
    Handle(m);
  }
  void KeepAlive(u32 aid) {
    Msg m("Ev_MT_SrvKeepAlive_Ntf");
    m.Add(U32(aid));
    Handle(m);
  }
  void EndResult(bool ok, u32 aid) {
    Msg m("Ev_MT_SrvEndtResult_Ntf");
    m.Add(Bool(ok)).Add(U32(aid));
    Handle(m);
  }

  LogLines log_;
  CMtSysCtrlMsgHandler h_{nullptr};
};

TEST_F(TableTest, InstanceStartPutsTheLinkedServicesFirstThenTheFiveBuiltInEntries) {
  const u32 before = static_cast<u32>(nex::WallSeconds());
  StartWithRest();
  EXPECT_EQ(6u, h_.GetBindCount());
  const mt::TServiceInfo& rest = h_.Entry(0);
  EXPECT_EQ("rest", rest.sysalias());
  EXPECT_EQ(mt::emSysSrvState_Binded, rest.srvstate());
  EXPECT_EQ(0u, rest.mtaid());
  EXPECT_EQ(mt::emSysStartMod_By_lib, rest.startmod());
  const struct {
    const char* alias;
    const char* path;
    const char* func;
    u32 aid;
  } rows[] = {
      {"sysctrl", "mtsysctrl.a", "StartMtSysCtrl", 102}, {"dispatch", "mtdispatch.a", "MtDispatchStart", 106},
      {"config", "mtconfigservice.a", "ConfigServiceStart", 126}, {"mtservice", "mtservice.a", "MtServiceStart", 131},
      {"mtsecure", "mtsecure.a", "MtSecureStart", 137},
  };
  for (u32 i = 0; i < 5; i++) {
    const mt::TServiceInfo& e = h_.Entry(i + 1);
    EXPECT_EQ(i + 1, e.index());
    EXPECT_EQ(rows[i].alias, e.sysalias());
    EXPECT_EQ(rows[i].path, e.path());
    EXPECT_EQ(rows[i].func, e.srtfuncname());
    EXPECT_EQ(rows[i].aid, e.mtaid());
    EXPECT_EQ("", e.endfuncname());
    EXPECT_EQ(mt::emSysSrvState_Running, e.srvstate());
    EXPECT_EQ(mt::emSysKLState_Alive, e.srvklstate());
    // Only system control's own entry is stamped.
    EXPECT_EQ(i == 0 ? 5000u : 0u, e.time()) << rows[i].alias;
    if (i == 0) {
      EXPECT_GE(e.timestamp(), before);
    } else {
      EXPECT_FALSE(e.has_timestamp());
    }
  }
}

TEST_F(TableTest, LinkedServiceStartsReportsAndEnds) {
  StartWithRest();
  Start("rest");
  EXPECT_EQ(1, g_restStarts.load());
  EXPECT_TRUE(g_restParamZero.load());
  EXPECT_EQ(mt::emSysSrvState_Running, E("rest").srvstate());
  EXPECT_EQ(mt::emSysKLState_Ready, E("rest").srvklstate());

  // A second start is refused and calls nothing.
  log_.Clear();
  Start("rest");
  EXPECT_EQ(1, g_restStarts.load());
  EXPECT_TRUE(log_.Has("m_atServiceInfo[0].srvstate() = 2(not Binded), so Next."));
  EXPECT_TRUE(log_.Has("Not Find Avaliable Service to Start"));

  StartResult(true, "rest", 121, 5000, "mtrest-1.1.20140317");
  EXPECT_EQ(121u, E("rest").mtaid());
  EXPECT_EQ(5000u, E("rest").time());
  EXPECT_EQ("mtrest-1.1.20140317", E("rest").version());
  EXPECT_EQ(mt::emSysKLState_Alive, E("rest").srvklstate());
  EXPECT_EQ(mt::emSysSrvState_Running, E("rest").srvstate());
  mt::TMutiTServiceInfoRtData saved;
  ASSERT_EQ(0, mtDscGetData("emMt_Rt_SysCtrlSrvInfo", &saved));
  ASSERT_EQ(6, saved.tserviceinfo_size());
  EXPECT_EQ(121u, saved.tserviceinfo(0).mtaid());
  mt::TU32 num;
  ASSERT_EQ(0, mtDscGetData("emMt_Rt_SysCtrlSrvNum", &num));
  EXPECT_EQ(6u, num.value());

  End("rest");
  EXPECT_EQ(1, g_restStops.load());
  EXPECT_EQ(mt::emSysSrvState_Stop, E("rest").srvstate());
  EXPECT_TRUE(log_.Has("[CMtSysCtrlMsgHandler::ServiceEnd]: suc."));
  // Stopped, it can be started again.
  Start("rest");
  EXPECT_EQ(2, g_restStarts.load());
}

TEST_F(TableTest, StartResultsFindTheirEntryAndSetThePassPeriod) {
  StartWithRest();
  // The configuration service announces "ConfigService"; its entry is "config".
  StartResult(true, "ConfigService", 126, 15000, "ConfigServiceVer:");
  EXPECT_EQ(15000u, E("config").time());
  EXPECT_EQ("ConfigServiceVer:", E("config").version());
  EXPECT_EQ(5000u, h_.GetKeepAlivePeriod());
  const struct {
    bool ok;
    u32 time;
    u32 period;  // afterwards
    mt::EmMtSysKeepLiveState state;
  } cases[] = {
      {true, 10000, 5000, mt::emSysKLState_Alive},
      {false, 1000, 5000, mt::emSysKLState_Err},
      {true, 3000, 3000, mt::emSysKLState_Alive},
      {true, 0, 3000, mt::emSysKLState_Alive},  // 0 never becomes the period
      {true, 20, 100, mt::emSysKLState_Alive},  // nor does anything below 100
  };
  for (const auto& c : cases) {
    StartResult(c.ok, "dispatch", 106, c.time, "mtdispatch-1.1.20140411");
    EXPECT_EQ(c.period, h_.GetKeepAlivePeriod()) << c.time;
    EXPECT_EQ(c.state, E("dispatch").srvklstate()) << c.time;
    EXPECT_EQ(mt::emSysSrvState_Running, E("dispatch").srvstate());
  }
  EXPECT_TRUE(log_.Has("The SrvStart Result is FALSE. So Set emSysKLState_Err(m_atServiceInfo[2])."));
  // A version text from outside is cut.
  StartResult(true, "dispatch", 106, 10000, std::string(300, 'v'));
  EXPECT_EQ(MTSYSCTRL_VERSION_TEXT_MAX, E("dispatch").version().size());
}

TEST_F(TableTest, ReportsFromUnknownOrIdleServicesAreLoggedAndChangeNothing) {
  StartWithRest();
  log_.Clear();
  StartResult(true, "nobody", 999, 1000, "v");
  EXPECT_TRUE(log_.Has("no service nobody(MtAid 999) in the table"));
  KeepAlive(999);
  EXPECT_TRUE(log_.Has("no service with MtAid 999 in the table"));
  EndResult(true, 999);
  EXPECT_TRUE(log_.Has("[CMtSysCtrlMsgHandler::OnEvSrvEndResultNtf]: no service with MtAid 999"));

  // A bound service that never started does not become alive.
  Msg bind("Ev_MT_SrvBind_Cmd");
  mt::TMutiTServiceInfo list;
  *list.add_tserviceinfo() = Item(150, "idle", mt::emSysStart_By_Dll);
  bind.Add(list);
  Handle(bind);
  ASSERT_EQ(mt::emSysSrvState_Binded, E("idle").srvstate());
  KeepAlive(150);
  EXPECT_TRUE(log_.Has("srvstate() = 1(not Running), so Exit."));
  EXPECT_EQ(mt::emSysKLState_Ready, E("idle").srvklstate());
  EXPECT_FALSE(E("idle").has_timestamp());

  // Messages without their bodies, or with bodies of another type.
  const char* names[] = {"Ev_MT_SrvStart_Cmd", "Ev_MT_SrvEnd_Cmd", "Ev_MT_SrvStartResult_Ntf",
                         "Ev_MT_SrvEndtResult_Ntf", "Ev_MT_SrvKeepAlive_Ntf", "Ev_MT_SrvBind_Cmd",
                         "Ev_MT_SrvUnBind_Cmd", "Ev_MT_SrvAddSrvDefListCmd", "Ev_MT_SrvDelSrvDefListCmd"};
  TMtSysCtrlView before;
  h_.FillView(&before);
  for (const char* name : names) {
    Msg empty(name);
    Handle(empty);
    Msg wrong(name);
    wrong.Add(KeepInfo("rest", 121, 1)).Add(Str("x")).Add(Bool(true));
    Handle(wrong);
  }
  TMtSysCtrlView after;
  h_.FillView(&after);
  for (u32 i = 0; i < MTSYSCTRL_MAX_SRV; i++)
    EXPECT_EQ(before.vecService[i].SerializeAsString(), after.vecService[i].SerializeAsString()) << i;
  EXPECT_EQ(0, g_restStarts.load());
  EXPECT_EQ(0, g_restStops.load());
}

TEST_F(TableTest, StartAndEndCommandsForUnknownServicesAndEndsOutOfOrder) {
  StartWithRest();
  log_.Clear();
  Start("agent");
  EXPECT_TRUE(log_.Has("[CMtSysCtrlMsgHandler::ServiceStart]: Not Find Avaliable Service to Start, So Exit."));
  End("agent");
  EXPECT_TRUE(log_.Has("[CMtSysCtrlMsgHandler::ServiceEnd]: Not Find Avaliable Service to End, So Exit."));
  Start("");
  EXPECT_TRUE(log_.Has("[CMtSysCtrlMsgHandler::ServiceStart]: Strlen(achAlias) = 0, so Exit."));
  End("");
  EXPECT_TRUE(log_.Has("[CMtSysCtrlMsgHandler::ServiceEnd]: Strlen(achAlias) = 0, so Exit."));
  // An alias with control characters and of any length is logged cut and harmless.
  Start(std::string(5000, '\n'));
  EXPECT_EQ(6u, h_.GetBindCount());

  // Ending a service that never started, and ending it twice, is defined:
  // its end function runs and the entry stays stopped.
  End("rest");
  End("rest");
  EXPECT_EQ(2, g_restStops.load());
  EXPECT_EQ(mt::emSysSrvState_Stop, E("rest").srvstate());
  // A built-in entry has no end function: it only goes to Stop.
  End("dispatch");
  EXPECT_EQ(mt::emSysSrvState_Stop, E("dispatch").srvstate());
}

TEST_F(TableTest, BindChecksAndUnbind) {
  h_.Start();
  ASSERT_EQ(5u, h_.GetBindCount());
  struct Case {
    mt::TServiceInfoFromUI item;
    bool bound;
    const char* says;  // code in the warning, or null
  };
  mt::TServiceInfoFromUI noAliasPath = Item(0, "", mt::emSysStart_By_Dll, "");
  mt::TServiceInfoFromUI noStart = Item(0, "a", mt::emSysStart_By_Dll);
  noStart.clear_srtfuncname();
  mt::TServiceInfoFromUI noEnd = Item(0, "b", mt::emSysStart_By_Dll);
  noEnd.clear_endfuncname();
  const Case cases[] = {
      {Item(106, "dup", mt::emSysStart_By_Dll), false, "emSysCtrlErCod = 1."},
      {noAliasPath, false, "emSysCtrlErCod = 2."},
      {noStart, false, "emSysCtrlErCod = 3."},
      {noEnd, false, "emSysCtrlErCod = 4."},
      {Item(0, std::string(33, 'x'), mt::emSysStart_By_Dll), false, "emSysCtrlErCod = 13."},
      {Item(0, "p", mt::emSysStart_By_Dll, "/" + std::string(200, 'p')), false, "emSysCtrlErCod = 13."},
      {Item(0, "zero1", mt::emSysStart_By_Dll), true, nullptr},
      {Item(0, "zero2", mt::emSysStart_By_Process), true, nullptr},  // application id 0 twice
      {Item(160, "lib", mt::emSysStart_By_Dll), true, nullptr},
  };
  for (const Case& c : cases) {
    log_.Clear();
    Msg m("Ev_MT_SrvBind_Cmd");
    mt::TMutiTServiceInfo list;
    *list.add_tserviceinfo() = c.item;
    m.Add(list);
    Handle(m);
    EXPECT_EQ(c.bound, Pos(c.item.sysalias()) >= 0 && !c.item.sysalias().empty()) << c.item.sysalias();
    if (c.says != nullptr) {
      EXPECT_TRUE(log_.Has(c.says)) << c.says << "\n" << log_.All();
    }
  }
  EXPECT_EQ(8u, h_.GetBindCount());
  EXPECT_EQ(mt::emSysStartMod_By_Dll, E("zero1").startmod());
  EXPECT_EQ(mt::emSysStartMod_By_Process, E("zero2").startmod());
  EXPECT_EQ(mt::emSysSrvState_Binded, E("lib").srvstate());
  EXPECT_EQ(static_cast<u32>(Pos("lib")), E("lib").index());

  // Unbinding a running entry keeps it; a bound one frees its position,
  // which the next bind takes.
  const int libPos = Pos("lib");
  Msg unbind("Ev_MT_SrvUnBind_Cmd");
  mt::TMultiStr aliases;
  aliases.add_str("dispatch");
  aliases.add_str("lib");
  unbind.Add(aliases);
  log_.Clear();
  Handle(unbind);
  EXPECT_GE(Pos("dispatch"), 0);
  EXPECT_LT(Pos("lib"), 0);
  EXPECT_TRUE(log_.Has("(emSysSrvState_Running), so Exit."));
  EXPECT_TRUE(log_.Has("Not Find Avaliable Service to unBind, So Exit."));
  EXPECT_EQ(7u, h_.GetBindCount());
  Msg again("Ev_MT_SrvBind_Cmd");
  mt::TMutiTServiceInfo list;
  *list.add_tserviceinfo() = Item(161, "next", mt::emSysStart_By_Dll);
  again.Add(list);
  Handle(again);
  EXPECT_EQ(libPos, Pos("next"));
}

TEST_F(TableTest, BindStopsAtTheFortiethEntry) {
  h_.Start();
  Msg m("Ev_MT_SrvBind_Cmd");
  mt::TMutiTServiceInfo list;
  for (int i = 0; i < 40; i++) *list.add_tserviceinfo() = Item(0, "s" + std::to_string(i), mt::emSysStart_By_Dll);
  m.Add(list);
  Handle(m);
  EXPECT_EQ(40u, h_.GetBindCount());
  EXPECT_GE(Pos("s34"), 0);
  EXPECT_LT(Pos("s35"), 0);
  EXPECT_EQ(1u, log_.Count("emSysCtrlErCod = 5. Not Find Postion, so Exit."));
  // The copy of a full table fits into one data-share value.
  StartResult(true, "dispatch", 106, 10000, std::string(32, 'v'));
  mt::TMutiTServiceInfoRtData saved;
  ASSERT_EQ(0, mtDscGetData("emMt_Rt_SysCtrlSrvInfo", &saved));
  EXPECT_EQ(40, saved.tserviceinfo_size());
}

TEST_F(TableTest, EndResults) {
  StartWithRest();
  Start("rest");
  StartResult(true, "rest", 121, 5000, "v");
  EndResult(false, 121);
  EXPECT_EQ(mt::emSysKLState_Err, E("rest").srvklstate());
  EXPECT_EQ(mt::emSysSrvState_Running, E("rest").srvstate());
  EXPECT_TRUE(log_.Has("The SrvEnd Result is FALSE. So Set emSysKLState_Err(m_atServiceInfo[0])."));
  EndResult(true, 121);
  EXPECT_EQ(mt::emSysSrvState_Stop, E("rest").srvstate());
}

// The pass compares milliseconds with milliseconds: a service that announced
// 10000 ms is late once it has been quiet that long and one pass more.
TEST_F(TableTest, KeepAlivePassOnTheManualClock) {
  // The platform's timer task may still be reading the clock as the scope
  // ends, so the clock outlives the test.
  static nex::ManualClock* s_clock = new nex::ManualClock();
  nex::ManualClock& clock = *s_clock;
  nex::ScopedClock scope(&clock);
  StartWithRest();
  Start("rest");
  StartResult(true, "dispatch", 106, 10000, "mtdispatch-1.1.20140411");
  StartResult(true, "rest", 121, 5000, "mtrest-1.1.20140317");
  StartResult(true, "ConfigService", 126, 15000, "ConfigServiceVer:");
  const u32 sysStamp = E("sysctrl").timestamp();

  for (int i = 0; i < 6; i++) {  // 30 s with every keep-alive in time
    clock.AdvanceMs(5000);
    // "dispatch" keeps alive with no body, straight from its instance.
    Msg fromDispatch("Ev_MT_SrvKeepAlive_Ntf");
    h_.HandleMsg(fromDispatch.get(), MT_DISPATCH_IID, 0);
    KeepAlive(121);
    if (i % 3 == 2) KeepAlive(126);
    h_.OnKeepAliveTimer(nullptr);
  }
  for (const char* alias : {"dispatch", "rest", "config", "mtservice", "mtsecure"})
    EXPECT_EQ(mt::emSysKLState_Alive, E(alias).srvklstate()) << alias;
  EXPECT_EQ(sysStamp + 30, E("sysctrl").timestamp());
  EXPECT_EQ(static_cast<u32>(nex::WallSeconds()), E("dispatch").timestamp());

  // "rest" falls silent: after 5000 + one pass of 5000 it is late, not before.
  clock.AdvanceMs(5000);
  Msg fromDispatch("Ev_MT_SrvKeepAlive_Ntf");
  h_.HandleMsg(fromDispatch.get(), MT_DISPATCH_IID, 0);
  h_.OnKeepAliveTimer(nullptr);
  EXPECT_EQ(mt::emSysKLState_Alive, E("rest").srvklstate());
  clock.AdvanceMs(5001);
  h_.HandleMsg(fromDispatch.get(), MT_DISPATCH_IID, 0);
  h_.OnKeepAliveTimer(nullptr);
  EXPECT_EQ(mt::emSysKLState_Err, E("rest").srvklstate());
  EXPECT_TRUE(log_.Has("The Service Connect over time. So Set emSysKLState_Err(m_atServiceInfo[0])."));
  EXPECT_EQ(mt::emSysKLState_Alive, E("dispatch").srvklstate());
  // Entries that never announced a time are not watched.
  EXPECT_EQ(mt::emSysKLState_Alive, E("mtservice").srvklstate());
  // A keep-alive brings it back.
  KeepAlive(121);
  EXPECT_EQ(mt::emSysKLState_Alive, E("rest").srvklstate());

  // A bodyless keep-alive that the bus delivered (session set) names nobody.
  Msg relayed("Ev_MT_SrvKeepAlive_Ntf");
  relayed.get()->SetSessionId("8585217*0");
  const u32 stamp = E("dispatch").timestamp();
  clock.AdvanceMs(3000);
  h_.HandleMsg(relayed.get(), MT_DISPATCH_IID, 0);
  EXPECT_EQ(stamp, E("dispatch").timestamp());
}

}  // namespace
}  // namespace systest
