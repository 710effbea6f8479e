// The upgrade module (slot 9) on a real bus: every rename row, the request
// and answer round trip and the version report to the agent.
#include <cstring>

#include "mtsrv_test_util.h"
#include "mtsrvupgrade.h"

namespace srvtest {
namespace {

std::mutex g_reportMu;
std::vector<BOOL32> g_reports;
void RecordReport(BOOL32 b) {
  std::lock_guard<std::mutex> g(g_reportMu);
  g_reports.push_back(b);
}
std::vector<BOOL32> Reports() {
  std::lock_guard<std::mutex> g(g_reportMu);
  return g_reports;
}

class UpgradeTest : public SrvBusTest {
 protected:
  void SetUp() override {
    SrvBusTest::SetUp();
    {
      std::lock_guard<std::mutex> g(g_reportMu);
      g_reports.clear();
    }
    // A fake agent in slot 7 and the marks of Drain in slot 0.
    CMtServiceModulesMgr::SetGetter(0, FakeGetterOf(0));
    CMtServiceModulesMgr::SetGetter(7, FakeGetterOf(7));
    MtSrvSetRecommendVerReport(&RecordReport);
    StartService();
  }
};

TEST(UpgradeRows, TableAsDesigned) {
  const TMtSrvUpgradeRow* rows = MtSrvUpgradeRows();
  size_t req = 0, rsp = 0;
  for (u32 i = 0; i < MT_SRV_UPGRADE_ROW_NUM; i++) {
    req += rows[i].emKind == emMtSrvUpgradeReq;
    rsp += rows[i].emKind == emMtSrvUpgradeRsp;
    // API-side names go out as the service's names and back.
    bool fromApi = strncmp(rows[i].pchFrom, "Ev_MT_BLL_", 10) == 0;
    EXPECT_NE(fromApi, strncmp(rows[i].pchTo, "Ev_MT_BLL_", 10) == 0) << i;
  }
  EXPECT_EQ(2u, req);
  EXPECT_EQ(2u, rsp);
  EXPECT_STREQ("Ev_MT_BLL_CheckUpgrade_Cmd", rows[0].pchFrom);
  EXPECT_STREQ("Ev_MT_UploadUpgradeFile_Req", rows[5].pchTo);
  EXPECT_STREQ("Ev_MT_BLL_UsbUpgradeFileCheck_Rsp", rows[15].pchTo);
  EXPECT_STREQ(MT_SRV_CHECK_UPGRADE_RESULT_NTF, rows[8].pchFrom);
}

TEST_F(UpgradeTest, EveryRowIsRenamedAndRoutedByItsKind) {
  const std::string me = Client::Session();
  const TMtSrvUpgradeRow* rows = MtSrvUpgradeRows();
  std::vector<std::string> subscribed;
  for (u32 i = 0; i < MT_SRV_UPGRADE_ROW_NUM; i++) {
    if (rows[i].emKind != emMtSrvUpgradeRsp) subscribed.push_back(rows[i].pchTo);
  }
  client().Subscribe(subscribed);
  for (u32 i = 0; i < MT_SRV_UPGRADE_ROW_NUM; i++) {
    mt::TString body;
    body.set_value("payload" + std::to_string(i));
    auto m = Msg(rows[i].pchFrom, &body);
    if (rows[i].emKind == emMtSrvUpgradeRsp) m->SetReqPath({"h0", me});
    ASSERT_EQ(0u, client().Post(*m));
  }
  for (u32 i = 0; i < MT_SRV_UPGRADE_ROW_NUM; i++) {
    ASSERT_TRUE(client().Wait(rows[i].pchTo)) << rows[i].pchTo;
  }
  Drain();
  client().Settle();
  for (u32 i = 0; i < MT_SRV_UPGRADE_ROW_NUM; i++) {
    std::vector<Got> got = client().Named(rows[i].pchTo);
    ASSERT_EQ(1u, got.size()) << rows[i].pchTo;
    ASSERT_NE(nullptr, got[0].Body<mt::TString>()) << rows[i].pchTo;
    EXPECT_EQ("payload" + std::to_string(i), got[0].Body<mt::TString>()->value());
    std::vector<std::string> path;
    if (rows[i].emKind == emMtSrvUpgradeReq) path = {me};
    if (rows[i].emKind == emMtSrvUpgradeRsp) path = {"h0"};
    EXPECT_EQ(path, got[0].path) << rows[i].pchTo;
    EXPECT_EQ(0u, client().Count(rows[i].pchFrom)) << rows[i].pchFrom;
  }
  // The one payload the module reads was a TString here: nothing reported.
  EXPECT_TRUE(Reports().empty());
}

TEST_F(UpgradeTest, AnswerFindsTheAskerOfTheMatchingRequest) {
  const std::string me = Client::Session();
  // The client plays the upgrade service as well.
  client().Subscribe({"Ev_MT_UploadUpgradeFile_Req"});
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_BLL_UploadUpgradeFile_Req")));
  ASSERT_TRUE(client().Wait("Ev_MT_UploadUpgradeFile_Req"));
  Got req = client().Named("Ev_MT_UploadUpgradeFile_Req")[0];
  EXPECT_EQ((std::vector<std::string>{me}), req.path);
  CMtMsg rsp;
  rsp.SetMsgId("Ev_MT_UploadUpgradeFile_Rsp");
  rsp.SetReqPath(req.path);
  ASSERT_EQ(0u, client().Post(rsp));
  ASSERT_TRUE(client().Wait("Ev_MT_BLL_UploadUpgradeFile_Rsp"));
  EXPECT_TRUE(client().Named("Ev_MT_BLL_UploadUpgradeFile_Rsp")[0].path.empty());
  // An answer without a path has nobody to go back to.
  CMtMsg orphan;
  orphan.SetMsgId("Ev_MT_UsbUpgradeFileCheck_Rsp");
  ASSERT_EQ(0u, client().Post(orphan));
  Drain();
  client().Settle();
  EXPECT_EQ(0u, client().Count("Ev_MT_BLL_UsbUpgradeFileCheck_Rsp"));
}

TEST_F(UpgradeTest, VersionCheckResultIsReportedToTheAgent) {
  struct Case {
    const char* what;
    int value;  // -1: no payload, -2: a payload of another type
    std::vector<BOOL32> reports;
  };
  const std::vector<Case> cases = {
      {"success: a newer version exists", 0, {FALSE}},
      {"id 4", 30004, {}},
      {"id 5", 30005, {TRUE}},
      {"submodule 1, level 2, id 4", 120004, {}},
      {"no payload", -1, {}},
      {"wrong payload", -2, {}},
  };
  LogLines logs;
  client().Subscribe({"Ev_MT_BLL_CheckUpgradeResult_Ntf"});
  for (const Case& c : cases) {
    {
      std::lock_guard<std::mutex> g(g_reportMu);
      g_reports.clear();
    }
    client().Clear();
    mt::TU32 v;
    mt::TString s;
    google::protobuf::Message* body = nullptr;
    if (c.value >= 0) {
      v.set_value(static_cast<u32>(c.value));
      body = &v;
    } else if (c.value == -2) {
      body = &s;
    }
    ASSERT_EQ(0u, client().Post(*Msg(MT_SRV_CHECK_UPGRADE_RESULT_NTF, body)));
    ASSERT_TRUE(client().Wait("Ev_MT_BLL_CheckUpgradeResult_Ntf")) << c.what;
    Drain();
    EXPECT_EQ(c.reports, Reports()) << c.what;
  }
  EXPECT_TRUE(logs.Has("wSubErrCode = 5"));
  EXPECT_TRUE(logs.Has("wSubErrCode = 4"));
  // Without a TU32 the other modules are offered the message too; none takes it.
  EXPECT_EQ(2u, logs.Count("no module took Ev_MT_CheckUpgradeResult_Ntf"));
}

TEST_F(UpgradeTest, NoAgentNoReport) {
  ASSERT_TRUE(MtServiceStop());
  CMtServiceModulesMgr::SetGetter(7, nullptr);
  StartService();
  client().Subscribe({"Ev_MT_BLL_CheckUpgradeResult_Ntf"});
  mt::TU32 v;
  v.set_value(0);
  ASSERT_EQ(0u, client().Post(*Msg(MT_SRV_CHECK_UPGRADE_RESULT_NTF, &v)));
  ASSERT_TRUE(client().Wait("Ev_MT_BLL_CheckUpgradeResult_Ntf"));
  Drain();
  EXPECT_TRUE(Reports().empty());
}

}  // namespace
}  // namespace srvtest
