// Module 0's start with a stand-in of dispatch that keeps the subscriptions
// as they were posted, and the telnet console it switches off at every start.
#include <algorithm>
#include <mutex>

#include "cfg_test_util.h"
#include "mtdispatch/mtdispatch.h"
#include "structcommon.pb.h"

namespace cfgtest {
namespace {

class CfgInitTest : public srvtest::SrvBusTest {
 protected:
  void SetUp() override {
    SrvBusTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so it has to be looked
    // for here before going on.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(MtDispatchStop());
    dispatch_.reset(new disptest::Service(MT_DISPATCH_APPID));
    dispatch_->srv.onMsg = [this](disptest::CSrvIns*, CMtMsg* m) {
      if (m->GetMsgId() != "Ev_MT_Subscribe_Cmd") return;
      const auto* pt = dynamic_cast<const mt::TSubsMsgID*>(m->GetBody(0));
      if (pt == nullptr) return;
      // Guards lists_ between this callback and the test body, which polls through CfgLists().
      std::lock_guard<std::mutex> g(mu_);
      lists_.emplace_back(pt->msgid().begin(), pt->msgid().end());
    };
  }
  void TearDown() override {
    NexTelSvrStop();
    ASSERT_TRUE(MtServiceStop());
    dispatch_.reset();
    SrvBusTest::TearDown();
  }
  // The subscriptions that carry module 0's names (one of its get requests).
  std::vector<std::vector<std::string>> CfgLists() {
    std::lock_guard<std::mutex> g(mu_);
    std::vector<std::vector<std::string>> out;
    for (const auto& v : lists_) {
      if (std::find(v.begin(), v.end(), "Ev_MT_BLL_GetMTUCfg_Req") != v.end()) out.push_back(v);
    }
    return out;
  }
  static CMtServiceCfgHandler* Cfg() {
    return dynamic_cast<CMtServiceCfgHandler*>(
        CMtServiceModulesMgr::GetInstance()->GetModule(emMtSrvModCfg));
  }
  // An unreadable key counts as off, so a test must first set the key to true for a false result
  // to prove anything.
  static bool TelnetKey() {
    mt::TBOOL32 b;
    return mtDscGetData(MT_CFG_TELNET_RT_KEY, &b) == 0 && b.value();
  }
  // The console on, as a user left it, and its key saying so.
  static void ConsoleOn() {
    ASSERT_EQ(0u, NexTelSvrStart());
    ASSERT_TRUE(srvtest::Eventually([] { return NexTelnetPortGet() != NEX_TELNET_NO_PORT; }));
    mt::TBOOL32 on;
    on.set_value(true);
    ASSERT_EQ(0, mtDscSetData(MT_CFG_TELNET_RT_KEY, &on));
  }

  std::unique_ptr<disptest::Service> dispatch_;
  std::mutex mu_;
  std::vector<std::vector<std::string>> lists_;
};

TEST_F(CfgInitTest, OneSubscriptionOfTheNamesInAscendingOrder) {
  StartService();
  ASSERT_TRUE(srvtest::Eventually([&] { return !CfgLists().empty(); }));
  const std::vector<std::vector<std::string>> lists = CfgLists();
  ASSERT_EQ(1u, lists.size());
  const std::vector<std::string>& names = lists[0];
  EXPECT_EQ(439u, names.size());
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // In a sorted list equal names are neighbours, so this proves there are no duplicates.
  EXPECT_EQ(names.end(), std::adjacent_find(names.begin(), names.end()));
  EXPECT_EQ(MtCfgAllNames(), names);
  for (const char* n : {"Ev_HD_SetVgaOutSaturationCfg_Ntf", "Ev_MT_BLL_HD_GetKeyboardRingCfg_Req",
                        "Ev_MT_BLL_RestoreDefaultCfg_Cmd", "Ev_MT_BLL_SetCommEnable_Cmd",
                        "Ev_MT_SetVidEncQcModeCfg_Ntf", "Ev_Mtpa_PaTelnetTimeOut_Ntf"}) {
    EXPECT_TRUE(std::binary_search(names.begin(), names.end(), std::string(n))) << n;
  }
  // The module's own notifications are not among them.
  EXPECT_FALSE(std::binary_search(names.begin(), names.end(), std::string(MT_CFG_TELNET_NTF)));
}

TEST_F(CfgInitTest, EveryStartSwitchesTheConsoleOff) {
  ConsoleOn();
  StartService();
  ASSERT_TRUE(
      srvtest::Eventually([] { return NexTelnetPortGet() == NEX_TELNET_NO_PORT && !TelnetKey(); }));
  EXPECT_FALSE(Cfg()->UseTelnet());
  EXPECT_FALSE(Cfg()->UsePaTel());

  // The console is switched on again before a second start in the same process, which shows that
  // switching off is not done just once. lists_ is not cleared in between, hence the two
  // subscriptions expected at the end.
  ASSERT_TRUE(MtServiceStop());
  ConsoleOn();
  StartService();
  ASSERT_TRUE(
      srvtest::Eventually([] { return NexTelnetPortGet() == NEX_TELNET_NO_PORT && !TelnetKey(); }));
  // Each start subscribed once.
  ASSERT_TRUE(srvtest::Eventually([&] { return CfgLists().size() == 2; }));
}

}  // namespace
}  // namespace cfgtest
