// The three renaming modules on a real bus: access (13), misc (12) and system
// control (11). Every row of each table is walked for its name and route; a
// few rows are spelled out so the tables cannot test themselves.
#include <cstring>

#include "handler_test_util.h"
#include "mtsrvaccesshandler.h"
#include "mtsrvmischandler.h"
#include "mtsrvsysctrlhandler.h"
#include "structagent.pb.h"
#include "structnet.pb.h"

namespace srvtest {
namespace {

class RenameTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    StartService();
  }

  // Posts the row's incoming message carrying a marker payload and checks
  // where and how it leaves. Subscribers of the outgoing name: the client
  // (subscribed by the caller) for every route but Answer and Unchanged.
  void CheckRow(const TMtSrvRenameRow& row, u32 i, bool subscribed) {
    const std::string me = Client::Session();
    mt::TString body;
    body.set_value("p" + std::to_string(i));
    auto m = Msg(row.pchIn, &body);
    switch (row.emRoute) {
      case EmMtSrvRoute::Answer:
        m->SetReqPath({"h0", me});
        ToServiceMsg(m.get());
        break;
      case EmMtSrvRoute::Unchanged:
        // A notification keeps its session string: the bus wrote the client
        // in, so it comes back to the client by that string.
        m->SetReqPath({"h1"});
        ASSERT_EQ(0u, client().Post(*m));
        break;
      default:
        // Names the module does not subscribe reach it only when addressed to it.
        if (subscribed) {
          ASSERT_EQ(0u, client().Post(*m));
        } else {
          ToServiceMsg(m.get());
        }
        break;
    }
    ASSERT_TRUE(client().Wait(row.pchOut)) << row.pchOut;
    Settle();
    std::vector<Got> got = client().Named(row.pchOut);
    ASSERT_EQ(1u, got.size()) << row.pchOut;
    ASSERT_NE(nullptr, got[0].Body<mt::TString>()) << row.pchOut;
    EXPECT_EQ(body.value(), got[0].Body<mt::TString>()->value());
    std::string srv;
    MtMakeSessionStr(0, MT_SRV_IID, srv);
    EXPECT_EQ(srv, got[0].session) << row.pchOut;  // the bus writes the sender
    std::vector<std::string> path;
    if (row.emRoute == EmMtSrvRoute::Request) path = {me};
    if (row.emRoute == EmMtSrvRoute::Answer) path = {"h0"};
    if (row.emRoute == EmMtSrvRoute::Unchanged) path = {"h1"};
    EXPECT_EQ(path, got[0].path) << row.pchOut;
    EXPECT_EQ(0u, client().Count(row.pchIn)) << row.pchIn;
  }

  void CheckTable(const TMtSrvRenameRow* rows, u32 num, const std::set<std::string>& subs) {
    std::vector<std::string> outs;
    for (u32 i = 0; i < num; i++) {
      if (rows[i].emRoute == EmMtSrvRoute::Request || rows[i].emRoute == EmMtSrvRoute::Cleared) {
        outs.push_back(rows[i].pchOut);
      }
    }
    client().Subscribe(outs);
    for (u32 i = 0; i < num; i++) {
      SCOPED_TRACE(rows[i].pchIn);
      CheckRow(rows[i], i, subs.count(rows[i].pchIn) != 0);
    }
  }
};

TEST(RenameTables, AccessTableAsDesigned) {
  const TMtSrvRenameRow* rows = CMtServiceAccessHandler::Rows();
  size_t req = 0, rsp = 0;
  for (u32 i = 0; i < MT_SRV_ACCESS_ROW_NUM; i++) {
    req += rows[i].emRoute == EmMtSrvRoute::Request;
    rsp += rows[i].emRoute == EmMtSrvRoute::Answer;
    // API names go out as internal names and back.
    const bool fromApi = strncmp(rows[i].pchIn, "Ev_MT_BLL_", 10) == 0;
    EXPECT_NE(fromApi, strncmp(rows[i].pchOut, "Ev_MT_BLL_", 10) == 0) << i;
  }
  EXPECT_EQ(5u, req);
  EXPECT_EQ(5u, rsp);
  EXPECT_STREQ("Ev_MT_BLL_MTCLogin_Req", rows[0].pchIn);
  EXPECT_STREQ("OnMTCLoginReq", rows[0].pchMember);
  EXPECT_STREQ("Ev_MT_MTCLogOut_Cmd", rows[5].pchOut);
  EXPECT_EQ(EmMtSrvRoute::Unchanged, rows[8].emRoute);
  EXPECT_STREQ("Ev_MT_BLL_MTCLogOut_Ntf", rows[14].pchOut);
  EXPECT_EQ(EmMtSrvRoute::Cleared, rows[14].emRoute);
  const char* const* subs = CMtServiceAccessHandler::SubsNames();
  EXPECT_STREQ("Ev_MT_BLL_MTCLogin_Req", subs[0]);
  EXPECT_STREQ("Ev_MT_MTCLogOut_Ntf", subs[MT_SRV_ACCESS_SUBS_NUM - 1]);
}

TEST(RenameTables, SysCtrlTableAsDesigned) {
  const TMtSrvRenameRow* rows = CMtServiceSysCtrlHandler::Rows();
  for (u32 i = 0; i < MT_SRV_SYSCTRL_ROW_NUM; i++) {
    EXPECT_EQ(EmMtSrvRoute::Cleared, rows[i].emRoute) << i;
  }
  // Fixed names: no "_" before "Cmd" in rows 5 to 8.
  EXPECT_STREQ("Ev_MT_BLL_GetDataShareSrvCmd", rows[4].pchIn);
  EXPECT_STREQ("Ev_MT_SrvDelSrvDefListCmd", rows[7].pchOut);
  EXPECT_STREQ("Ev_MT_SrvEndtResult_Ntf", rows[9].pchIn);
  EXPECT_STREQ("Ev_MT_BLL_ReInitDss_Ntf", rows[10].pchOut);
}

TEST_F(RenameTest, AccessRowsAreRenamedAndRoutedByTheirKind) {
  const char* const* subs = CMtServiceAccessHandler::SubsNames();
  CheckTable(CMtServiceAccessHandler::Rows(), MT_SRV_ACCESS_ROW_NUM,
             std::set<std::string>(subs, subs + MT_SRV_ACCESS_SUBS_NUM));
}

TEST_F(RenameTest, AccessLoginRoundTripReturnsToTheAsker) {
  const std::string me = Client::Session();
  // The client plays the user service too.
  client().Subscribe({"Ev_MT_MTCLogin_Req"});
  LogLines log;
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_BLL_MTCLogin_Req")));
  ASSERT_TRUE(client().Wait("Ev_MT_MTCLogin_Req"));
  Got req = client().Named("Ev_MT_MTCLogin_Req")[0];
  EXPECT_EQ((std::vector<std::string>{me}), req.path);
  CMtMsg rsp;
  rsp.SetMsgId("Ev_MT_MTCLogin_Rsp");
  rsp.SetReqPath(req.path);
  ToServiceMsg(&rsp);
  ASSERT_TRUE(client().Wait("Ev_MT_BLL_MTCLogin_Rsp"));
  EXPECT_TRUE(client().Named("Ev_MT_BLL_MTCLogin_Rsp")[0].path.empty());
  EXPECT_TRUE(log.Has("[CMtServiceAccessHandler::OnMTCLoginReq]..."));
  EXPECT_TRUE(log.Has("[CMtServiceAccessHandler::OnMTCLoginRsp]..."));
  // An answer without a path has nobody to go back to: the bus finds no one.
  CMtMsg orphan;
  orphan.SetMsgId("Ev_MT_MTCDUser_Rsp");
  ToServiceMsg(&orphan);
  Settle();
  EXPECT_EQ(0u, client().Count("Ev_MT_BLL_MTCDUser_Rsp"));
}

TEST_F(RenameTest, SysCtrlRowsAreRenamedWithTheSessionEmptied) {
  std::set<std::string> subs;
  for (u32 i = 0; i < MT_SRV_SYSCTRL_ROW_NUM; i++) subs.insert(CMtServiceSysCtrlHandler::Rows()[i].pchIn);
  CheckTable(CMtServiceSysCtrlHandler::Rows(), MT_SRV_SYSCTRL_ROW_NUM, subs);
  // The API's re-initialisation command is system control's own name.
  client().Clear();
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_BLL_ReInitDss_Cmd")));
  Settle();
  EXPECT_EQ(0u, client().Count("Ev_MT_ReInitDss_Cmd"));
}

TEST_F(RenameTest, SysCtrlStartCommandKeepsItsPath) {
  client().Subscribe({"Ev_MT_SrvStart_Cmd"});
  auto m = Msg("Ev_MT_BLL_SrvStart_Cmd", nullptr, "777*0");
  m->SetReqPath({"a", "b"});
  ASSERT_EQ(0u, client().Post(*m));
  ASSERT_TRUE(client().Wait("Ev_MT_SrvStart_Cmd"));
  Got g = client().Named("Ev_MT_SrvStart_Cmd")[0];
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), g.path);
  EXPECT_TRUE(g.bodies.empty());
}

// ---- Misc ---------------------------------------------------------------------------------

mt::TNetUsedInfo Net(u32 ip, u32 mask, u32 dns) {
  mt::TNetUsedInfo n;
  n.set_ip(ip);
  n.set_mask(mask);
  n.set_dns(dns);
  return n;
}

int Restarts() {
  std::lock_guard<std::mutex> g(Peer().mu);
  return Peer().restarts;
}

TEST_F(RenameTest, NetInfoStoresAndReRegistersOnlyOnANewAddress) {
  client().Subscribe({"Ev_MT_Agent_NetInfo_Cmd"});
  LogLines log;
  struct Step {
    mt::TNetUsedInfo net;
    int restarts;  // after the step
  };
  // 0x0100A8C0 is 192.168.0.1 (network byte order, lowest byte first).
  const std::vector<Step> steps = {
      {Net(0x0100A8C0u, 0x00FFFFFFu, 0x08080808u), 1},  // first report: differs from nothing
      {Net(0x0100A8C0u, 0x00FFFFFFu, 0x08080808u), 1},  // same address
      {Net(0x0100A8C0u, 0x0000FFFFu, 0x04040404u), 1},  // only mask and DNS changed
      {Net(0x0200A8C0u, 0x0000FFFFu, 0x04040404u), 2},  // new address
  };
  for (size_t i = 0; i < steps.size(); i++) {
    mt::TNetUsedInfo n(steps[i].net);
    ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_BLL_NetInfo_Ntf", &n)));
    ASSERT_TRUE(client().Wait("Ev_MT_Agent_NetInfo_Cmd", i + 1));
    Settle();
    EXPECT_EQ(steps[i].restarts, Restarts()) << i;
    mt::TNetUsedInfo stored;
    ASSERT_EQ(0, mtDscGetData(MT_SRV_NETINFO_KEY, &stored));
    EXPECT_EQ(steps[i].net.SerializeAsString(), stored.SerializeAsString()) << i;
  }
  Got last = client().Named("Ev_MT_Agent_NetInfo_Cmd").back();
  ASSERT_NE(nullptr, last.Body<mt::TNMSNetInfo>());
  EXPECT_EQ("192.168.0.2", last.Body<mt::TNMSNetInfo>()->ip());
  EXPECT_EQ("4.4.4.4", last.Body<mt::TNMSNetInfo>()->dns());
  EXPECT_TRUE(log.Has("NewIp = 192.168.0.2, oldIP =192.168.0.1"));
  // No payload, or one of another type: nothing stored, nobody told.
  mt::TString wrong;
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_BLL_NetInfo_Ntf")));
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_BLL_NetInfo_Ntf", &wrong)));
  Settle();
  EXPECT_EQ(4u, client().Count("Ev_MT_Agent_NetInfo_Cmd"));
  EXPECT_EQ(2, Restarts());
}

TEST_F(RenameTest, SysHintAndBandwidthResults) {
  client().Subscribe({"Ev_MT_Agent_Bandwidth_Cmd", "Ev_MT_BLL_BandwidthTestResult_Ntf"});
  // The hint keeps the session string the bus gave it: it returns to the sender.
  mt::TString hint;
  hint.set_value("hint");
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_SysHint_Ntf", &hint)));
  ASSERT_TRUE(client().Wait("Ev_MT_BLL_SysHint_Ntf"));
  EXPECT_EQ("hint", client().Named("Ev_MT_BLL_SysHint_Ntf")[0].Body<mt::TString>()->value());

  mt::TU32 result;
  result.set_value(2048);
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_BandwidthTestResult_Ntf", &result)));
  ASSERT_TRUE(client().Wait("Ev_MT_BLL_BandwidthTestResult_Ntf"));
  ASSERT_TRUE(client().Wait("Ev_MT_Agent_Bandwidth_Cmd"));
  EXPECT_EQ(2048u, client().Named("Ev_MT_Agent_Bandwidth_Cmd")[0].Body<mt::TU32>()->value());
  // Without payload: neither the agent nor the API hears of it (logged).
  LogLines log;
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_BandwidthTestResult_Ntf")));
  Settle();
  EXPECT_EQ(1u, client().Count("Ev_MT_BLL_BandwidthTestResult_Ntf"));
  EXPECT_EQ(1u, client().Count("Ev_MT_Agent_Bandwidth_Cmd"));
  EXPECT_TRUE(log.Wait("[CMtServiceMiscHandler::OnBandwidthTestResultNtf] no payload, dropped"));
}

}  // namespace
}  // namespace srvtest
