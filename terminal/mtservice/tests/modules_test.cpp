// The module table and the offering of messages and platform events to the
// sixteen slots, on a real bus.
#include "coretest/timer_passes.h"
#include "mtsrv_test_util.h"

namespace srvtest {
namespace {

// The fakes write what happens to them into one shared log as "<slot>:<what>", and these tests
// compare that log. The getters run the set-up when they create a fake, so AllFakes and FakeSetup
// come before StartService. Messages then go in through ToService, and Drain must return before
// the log or the event list is read.
class ModulesTest : public SrvBusTest {
 protected:
  // Offers of one name, in order, as "<slot>".
  static std::vector<std::string> Offers(const std::string& name) {
    // Entries split at their first colon and the rest must equal the name whole:
    // "12:Ev_MT_SrvTestCase2_Ntf" yields "12" for that name, while the get, init and event entries
    // of the same log drop out.
    std::vector<std::string> out;
    for (const std::string& e : Fakes().All()) {
      size_t c = e.find(':');
      if (e.substr(c + 1) == name) out.push_back(e.substr(0, c));
    }
    return out;
  }
};

TEST_F(ModulesTest, TableFollowsTheDesign) {
  const TMtSrvModuleRow* rows = MtSrvModuleTable();
  // The slots whose getter is handed the service instance; the others get null and so have no
  // instance to arm timers on.
  const std::set<u32> bound = {0, 1, 3, 8, 15};
  for (u32 i = 0; i < MT_SRV_MODULE_NUM; i++) {
    EXPECT_EQ(i, rows[i].dwIndex);
    EXPECT_EQ(bound.count(i) != 0, rows[i].bBound != 0) << i;
    EXPECT_NE(nullptr, rows[i].pfGet) << i;
  }
  EXPECT_EQ(&MtSrvGetImModule, rows[2].pfGet);
  EXPECT_EQ(&MtSrvGetVodModule, rows[4].pfGet);
  EXPECT_EQ(&MtSrvGetMpModule, rows[5].pfGet);
  EXPECT_EQ(&MtSrvGetRecordModule, rows[10].pfGet);
  EXPECT_EQ(&MtSrvGetDcsModule, rows[14].pfGet);
  EXPECT_STREQ("CMtServiceCfgHandler", rows[0].pchClass);
  EXPECT_STREQ("CMtServiceRestHandler", rows[3].pchClass);
  EXPECT_STREQ("CMtServiceLoginHandler", rows[8].pchClass);
  EXPECT_STREQ("CMtServiceUpgradeHandler", rows[9].pchClass);
  EXPECT_STREQ("CMtServiceSecHandler", rows[15].pchClass);
  // A separate order from the table's: slot 1 is created first, then 4, then 0. The vector
  // comparison pins every position.
  const u32* order = MtSrvModuleCreateOrder();
  EXPECT_EQ((std::vector<u32>{1, 4, 0, 5, 7, 8, 10, 2, 3, 9, 6, 11, 12, 13, 14, 15}),
            std::vector<u32>(order, order + MT_SRV_MODULE_NUM));
}

TEST_F(ModulesTest, CreatedInTheirOrderInitialisedAndDestroyedByIndex) {
  AllFakes();
  StartService();
  // The whole log is compared, so a getter called twice or an Init between two getters fails. It
  // starts "1:get(ins)", "4:get", "0:get(ins)" and goes on with "0:init" only after all sixteen
  // getters.
  std::vector<std::string> expect;
  const u32* order = MtSrvModuleCreateOrder();
  for (u32 k = 0; k < MT_SRV_MODULE_NUM; k++) {
    u32 i = order[k];
    expect.push_back(std::to_string(i) + ":get" + (MtSrvModuleTable()[i].bBound ? "(ins)" : ""));
  }
  for (u32 i = 0; i < MT_SRV_MODULE_NUM; i++) expect.push_back(std::to_string(i) + ":init");
  EXPECT_EQ(expect, Fakes().All());
  for (u32 i = 0; i < MT_SRV_MODULE_NUM; i++) {
    EXPECT_EQ(FakeSlot(i), CMtServiceModulesMgr::GetInstance()->GetModule(i));
    EXPECT_EQ(MtSrvModuleTable()[i].bBound != 0, FakeSlot(i)->ins() == SrvIns()) << i;
  }
  // Index 16 is one past the last slot and must give null, not a read beyond the table.
  EXPECT_EQ(nullptr, CMtServiceModulesMgr::GetInstance()->GetModule(16));

  // Drops the creation entries, so that what follows holds the stop alone.
  Fakes().Clear();
  ASSERT_TRUE(MtServiceStop());
  expect.clear();
  // Destruction goes by ascending index, not by the creation order or its reverse.
  for (u32 i = 0; i < MT_SRV_MODULE_NUM; i++) expect.push_back(std::to_string(i) + ":destroy");
  EXPECT_EQ(expect, Fakes().All());
  // Each fake deletes itself in Destroy, so a pointer still handed out here would dangle.
  for (u32 i = 0; i < MT_SRV_MODULE_NUM; i++) {
    EXPECT_EQ(nullptr, CMtServiceModulesMgr::GetInstance()->GetModule(i));
  }
}

TEST_F(ModulesTest, PlatformShutdownAlsoDestroysTheModules) {
  // Slots 3 and 4 get no getter and stay empty, which leaves 16 - 2 = 14 modules to destroy.
  AllFakes({3, 4});
  StartService();
  Fakes().Clear();
  // The client goes first because its task runs on the platform that stops next. TearDown repeats
  // these stops and expects them to succeed again.
  client_.reset();
  MtDispatchStop();
  NexQuit();
  std::vector<std::string> destroyed;
  for (const std::string& e : Fakes().All())
    if (e.find(":destroy") != std::string::npos) destroyed.push_back(e);
  EXPECT_EQ(14u, destroyed.size());
  EXPECT_EQ(nullptr, CMtServiceModulesMgr::GetInstance()->GetModule(0));
}

// Slots 3, 7 and 12 all have a handler for the case's name.
TEST_F(ModulesTest, FirstModuleWhoseResultIsOneTakesTheMessage) {
  struct Case {
    // What the handlers of slots 3, 7 and 12 return for the case's message.
    u32 r3, r7, r12;
    std::vector<std::string> offered;
    bool taken;
  };
  const std::vector<Case> cases = {
      {1, 1, 1, {"3"}, true},
      {0, 1, 1, {"3", "7"}, true},
      {2, 0, 1, {"3", "7", "12"}, true},  // only exactly 1 stops the offering
      {0, 0, 0, {"3", "7", "12"}, false},
  };
  AllFakes();
  // Holds cases by reference, which works because StartService creates the fakes while cases is in
  // scope. Each case has a name of its own, so one start serves all four.
  FakeSetup() = [&](u32 slot, FakeModule* m) {
    for (size_t c = 0; c < cases.size(); c++) {
      std::string name = "Ev_MT_SrvTestCase" + std::to_string(c) + "_Ntf";
      if (slot == 3) m->Take(name, cases[c].r3);
      if (slot == 7) m->Take(name, cases[c].r7);
      if (slot == 12) m->Take(name, cases[c].r12);
    }
  };
  LogLines logs;
  StartService();
  for (size_t c = 0; c < cases.size(); c++) {
    std::string name = "Ev_MT_SrvTestCase" + std::to_string(c) + "_Ntf";
    ToService(name);
    Drain();
    EXPECT_EQ(cases[c].offered, Offers(name)) << c;
    std::vector<std::string> last = SrvIns()->GetLastEventList();
    // Searched for rather than compared with the last entry, since Drain's mark is listed after
    // it.
    bool recorded = std::find(last.begin(), last.end(), name) != last.end();
    EXPECT_EQ(cases[c].taken, recorded) << c;
    EXPECT_EQ(cases[c].taken ? 0u : 1u, logs.Count("no module took " + name)) << c;
  }
}

TEST_F(ModulesTest, LastEventListKeepsTheHundredMostRecentAndTheDumpPrintsThem) {
  AllFakes();
  FakeSetup() = [](u32 slot, FakeModule* m) {
    if (slot == 5) m->TakePrefix("Ev_MT_SrvTestAll");
  };
  StartService();
  ConsoleLines console;
  mtservicelastevent();
  EXPECT_EQ(0u, console.Count("event-id:"));  // nothing taken yet: header only
  for (int i = 1; i <= 101; i++) ToService("Ev_MT_SrvTestAll" + std::to_string(i) + "_Ntf");
  Drain();
  std::vector<std::string> last = SrvIns()->GetLastEventList();
  ASSERT_EQ(100u, last.size());  // 101 + the mark: the two oldest dropped
  EXPECT_EQ("Ev_MT_SrvTestAll3_Ntf", last.front());
  // Only the beginning is checked: the mark's number comes from a counter that runs on across
  // tests.
  EXPECT_EQ(0u, last.back().find("Ev_MT_SrvTestMark"));
  console.Clear();
  mtservicelastevent();
  std::string text = console.Text();
  EXPECT_NE(std::string::npos, text.find("byIdx: 0, event-id: Ev_MT_SrvTestAll3_Ntf \n"));
  EXPECT_NE(std::string::npos, text.find("byIdx: 99, event-id: Ev_MT_SrvTestMark"));
  EXPECT_EQ(100u, console.Count("event-id:"));
  // Other dump parameters print no list.
  console.Clear();
  NexInstDump(MT_SRV_APPID, 1, 2);
  NexInstDump(MT_SRV_APPID, 1, 3);
  EXPECT_EQ(0u, console.Count("event-id:"));
}

TEST_F(ModulesTest, UntakenMessagesAreLoggedAndRequestsGetAnErrorAnswer) {
  AllFakes();
  FakeSetup() = [](u32 slot, FakeModule* m) {
    // Has a handler but returns 0, which must end the same way as having no handler at all.
    if (slot == 9) m->Take("Ev_MT_SrvTestRefused_Req", 0);
  };
  LogLines logs;
  StartService();
  mt::TString secret;
  secret.set_value("pw-hunter2");
  ToService("Ev_MT_SrvTestNobody_Req", &secret);
  ToService("Ev_MT_SrvTestRefused_Req");
  ToService("Ev_MT_SrvTestNobody_Ntf");
  ToService("Ev_MT_Srv\nForged_Req");
  // The client subscribed to none of these names, so the answers have to reach it without a
  // subscription.
  ASSERT_TRUE(client().Wait("Ev_MT_SrvTestNobody_Rsp"));
  ASSERT_TRUE(client().Wait("Ev_MT_SrvTestRefused_Rsp"));
  ASSERT_TRUE(client().Wait("Ev_MT_Srv\nForged_Rsp"));
  Drain();
  // Drain shows that the service has handled everything; this further round trip through dispatch
  // lets any answer it posted arrive before the answers are counted.
  client().Settle();
  for (const char* rsp : {"Ev_MT_SrvTestNobody_Rsp", "Ev_MT_SrvTestRefused_Rsp"}) {
    Got g = client().Named(rsp).at(0);
    u32 code = 0;
    // IsErr is false as soon as a message has a body, so this also checks that the answer carries
    // none.
    EXPECT_TRUE(g.IsErr(&code)) << rsp;
    EXPECT_EQ(MT_SRV_ERR_NOT_HANDLED, code);
    EXPECT_TRUE(g.path.empty());
  }
  EXPECT_EQ(0u, client().Count("Ev_MT_SrvTestNobody_Ntf_Rsp"));
  EXPECT_TRUE(logs.Has("no module took Ev_MT_SrvTestNobody_Ntf"));
  // The forged line break stays in its line, escaped.
  EXPECT_TRUE(logs.Has("no module took Ev_MT_Srv\\nForged_Req"));
  EXPECT_FALSE(logs.Has("pw-hunter2"));
  // The application is still there and takes what a module takes.
  Drain();
}

TEST_F(ModulesTest, TraceShowsNamesExceptKeepAlivesWhileItsLowByteIsOne) {
  AllFakes();
  FakeSetup() = [](u32 slot, FakeModule* m) {
    if (slot == 2) m->Take("Ev_MT_SrvTestTraced_Ntf", 1);
  };
  LogLines logs;
  StartService();
  // TearDown switches this and the trace off again, so neither carries over into the next test.
  lcprintfon();
  // 257 is 0x101: the higher bits are set too and must not matter.
  mtservicemsgtrace(257);  // low byte 1
  mt::TString secret;
  secret.set_value("pw-hunter2");
  ToService("Ev_MT_SrvTestTraced_Ntf", &secret);
  ToService("Ev_MT_SrvTestUntaken_Ntf");
  ToService("Ev_MT_SrvKeepAlive_Ntf");
  ToService("Ev_MT_Ethernet_GetLinkState_Rsp");
  Drain();
  EXPECT_EQ(1u, logs.Count("\033[1;36m********** Ev_MT_SrvTestTraced_Ntf **********\033[0m"));
  // No module takes this one, so the trace does not depend on a message being taken.
  EXPECT_EQ(1u, logs.Count("********** Ev_MT_SrvTestUntaken_Ntf **********"));
  EXPECT_EQ(0u, logs.Count("********** Ev_MT_SrvKeepAlive_Ntf"));
  EXPECT_EQ(0u, logs.Count("********** Ev_MT_Ethernet_GetLinkState_Rsp"));
  EXPECT_FALSE(logs.Has("pw-hunter2"));
  // The low byte is now 2, which is not 1, so tracing stops.
  mtservicemsgtrace(2);
  ToService("Ev_MT_SrvTestTraced_Ntf");
  Drain();
  // The log was not cleared: the one line is from the first post, and the second added none.
  EXPECT_EQ(1u, logs.Count("********** Ev_MT_SrvTestTraced_Ntf"));
}

// Slot 4 is unbound, slot 15 bound; both know event 29990, slot 4 lets it pass.
TEST_F(ModulesTest, TimersOfBoundModulesArriveAndTheFirstModuleWithTheNumberTakesThem) {
  // Installed before the service starts, so that the timers armed during creation run on manual
  // time.
  nex::ManualClock& clock = UseManualClock();
  AllFakes();
  FakeSetup() = [](u32 slot, FakeModule* m) {
    if (slot == 4) {
      m->TakeEvent(29990, 0);
      // Would take the event and record it, so a timer armed by mistake would show in the log.
      m->TakeEvent(29991, 1);
      m->SetTimer(29991, 200, 0);  // no instance: never armed
    }
    if (slot == 15) {
      m->TakeEvent(29990, 1);
      m->SetTimer(29990, 500, 0);
    }
  };
  StartService();
  auto fired = [](const std::string& what) {
    for (const std::string& e : Fakes().All())
      if (e == what) return true;
    return false;
  };
  // 300 ms is past the 200 of slot 4's timer but short of the 500 of slot 15's, so neither may
  // have fired.
  clock.AdvanceMs(300);
  ASSERT_TRUE(nextest::WaitTimerPasses());  // what was due is posted
  Drain();                                  // and handled
  EXPECT_FALSE(fired("15:event29990"));
  // Moves on in steps of 50 ms until the timer arrives, as the event is handled on another task.
  ASSERT_TRUE(Eventually([&] {
    clock.AdvanceMs(50);
    return fired("15:event29990");
  }));
  // Slot 4 comes before 15 and is offered the event first; its result 0 passes it on, but the
  // offer is recorded.
  EXPECT_TRUE(fired("4:event29990"));
  EXPECT_FALSE(fired("4:event29991"));
}

}  // namespace
}  // namespace srvtest
