// The sign-in through the real stack: the API in front of MtSysStart (the
// service application's sign-in module, the real "rest" application started
// through system control), the access-point fake and the platform fake of
// cloudsim over HTTPS with a test CA, all on loopback and the manual clock.
#include <arpa/inet.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "coretest/kept_clock.h"
#include "../api_test_util.h"
#include "../e2e/stack_e2e_util.h"
#include "cloudsim/aps_server.h"
#include "cloudsim/platform.h"
#include "cloudsim/test_ca.h"
#include "http_stack/lohttp.h"
#include "mtdss/mtdss.h"
#include "mtrest/mtrest.h"
#include "mtutils/mtsysdir.h"
#include "nex/nexclock.h"
#include "nimbotest/temp_dir.h"
#include "structcfg.pb.h"
#include "structrest.pb.h"

namespace apitest {
namespace {

constexpr int kWaitMs = 20000;
const char kPassword[] = "Pw-Sekrit-31";

class SigninE2ETest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    const std::string cfg = tmp_.path() + "/cfg";
    const std::string state = tmp_.path() + "/state";
    ASSERT_EQ(0, mkdir(cfg.c_str(), 0700));
    ASSERT_EQ(0, mkdir(state.c_str(), 0700));
    MtSysCtrlSetRootDir(cfg.c_str(), 0);
    MtSysCtrlSetRootDir(state.c_str(), 1);
    unsetenv("NIMBO_APS_LEGACY");
    unsetenv(MT_REST_ALLOW_HTTP_ENV);
    loHttpSetCaFile(ca_.ca_file().c_str());
    cloudsim::PlatformOptions po;
    po.password = kPassword;
    platform_.reset(new cloudsim::PlatformFake(&ca_, po));
    auto accounts = std::make_shared<cloudsim::AccountStore>();
    accounts->Add({"alice", kPassword, "0512000001", "alice@example.com", "alice", "st1", "vr1"});
    cloudsim::ApsOptions o;
    o.accounts = accounts;
    o.plat_api = {"127.0.0.1", "", 0, platform_->port()};
    o.sus = {"127.0.0.2", "sus.example", 81, 8443};
    o.cvs = {"127.0.0.3", "cvs.example", 82, 9443};
    aps_.reset(new cloudsim::ApsServer(ca_, o));
    Observer::Clear();
    Observer::SetHook(nullptr);
  }
  void TearDown() override {
    client_.reset();
    if (VtxMt_IsBSInited()) {
      EXPECT_EQ(0u, VtxMt_BSUninitalize());
    }
    e2e::StopStack();
    aps_.reset();
    platform_.reset();
    loHttpSetCaFile(nullptr);
  }
  // The access point the sign-in module asks: 127.0.0.1 on the fake's port.
  void ConfigureAccessPoint() {
    mt::TMtAPSSvrList list;
    list.set_is_auto_select(true);
    mt::TMtAPSSvr* svr = list.add_srv_addr_list();
    svr->set_addr_type(mt::emSrvAddrTypeDefault);
    svr->set_aps_login_ip(htonl(INADDR_LOOPBACK));
    ASSERT_EQ(0, mtDscSetData("emMt_Cfg_APSList", &list));
    mt::TServerLoginPort ports;
    ports.set_http_port(1);
    ports.set_https_port(aps_->port());
    ASSERT_EQ(0, mtDscSetData("emMt_Cfg_ServerLoginPort", &ports));
  }

  nimbotest::TempDir tmp_{"mtapisignin"};
  nex::ManualClock& clock_ = nextest::KeptClock();
  nex::ScopedClock scope_{&clock_};
  cloudsim::TestCa ca_;
  std::unique_ptr<cloudsim::PlatformFake> platform_;
  std::unique_ptr<cloudsim::ApsServer> aps_;
  std::unique_ptr<Peer> client_;
};

TEST_F(SigninE2ETest, AccessPointAndPlatformSignInReachTheObserverAs1375And1402) {
  ASSERT_EQ(0, e2e::StartStack(clock_));
  ASSERT_EQ(0u, VtxMt_BSInitalize(0));
  ASSERT_EQ(0u, VtxMt_SetNotifyCallback(&Observer::Callback));
  u32 id = 0;
  ASSERT_EQ(0u, VtxMt_CreateSession(&id, "", MT_API_LOCAL_PORT, "", "", 1));
  ASSERT_EQ(1u, id);
  ASSERT_TRUE(Eventually([] { return !disptest::Subscribers("Ev_MT_BLL_ApsLoginResult_Ntf").empty(); }));
  ConfigureAccessPoint();
  // "rest" as the application starts it, once the service application that
  // relays the command has subscribed it (dispatch drops a command nobody
  // takes).
  ASSERT_TRUE(Eventually([] { return !disptest::Subscribers("Ev_MT_BLL_SrvStart_Cmd").empty(); }));
  ASSERT_EQ(0u, VtxMt_SrvStartCmd("rest", 1));
  ASSERT_TRUE(Eventually([] { return MtRestIsRunning() == TRUE; }, kWaitMs));
  ASSERT_TRUE(Eventually([] { return !disptest::Subscribers("Ev_MT_RestPlatformAPILogin_Req").empty(); }, kWaitMs));

  TMtApsLoginParam_Api param{};
  snprintf(param.achUserName, sizeof(param.achUserName), "%s", "alice");
  snprintf(param.achPassword, sizeof(param.achPassword), "%s", kPassword);
  snprintf(param.achSoftwareVer, sizeof(param.achSoftwareVer), "%s", "5.0.1");
  snprintf(param.achModelName, sizeof(param.achModelName), "%s", "Nimbo");
  snprintf(param.achOemInfo, sizeof(param.achOemInfo), "%s", "oem");
  LogLines lines;
  ASSERT_EQ(0u, VtxMt_LoginApsSvrCmd(param, 1));
  ASSERT_TRUE(Observer::Wait(1375, 1, kWaitMs)) << "no access-point result";
  const Event aps = Observer::Last(1375);
  EXPECT_EQ(1u, aps.session);
  ASSERT_EQ(sizeof(TMtApsLoginErrcode_Api), aps.len1);
  ASSERT_EQ(sizeof(TMtPlatformInfo_Api), aps.len2);
  const auto err = aps.As1<TMtApsLoginErrcode_Api>();
  EXPECT_EQ(1, err.bIsSucess);
  EXPECT_EQ(200u, err.dwHttpErrcode);
  EXPECT_EQ(0u, err.dwApsErrcode);
  EXPECT_EQ(htonl(INADDR_LOOPBACK), aps.As2<TMtPlatformInfo_Api>().dwIp);
  EXPECT_EQ(2u, aps_->http().Requests().size());

  // The account token, asked by the test: the API module that sends it is a later one.
  client_.reset(new Peer(APITEST_SERVICE_APPID));
  client_->Subscribe({"Ev_MT_BLL_RestGetPlatformAccountToken_Rsp"});
  mt::TString host;
  host.set_value("127.0.0.1");
  Msg token("Ev_MT_BLL_RestGetPlatformAccountToken_Req");
  token.Add(host);
  ASSERT_EQ(0u, client_->Post(token));
  ASSERT_TRUE(client_->Wait("Ev_MT_BLL_RestGetPlatformAccountToken_Rsp", 1, kWaitMs));
  const auto* tokenErr = client_->Named("Ev_MT_BLL_RestGetPlatformAccountToken_Rsp")[0].Body<mt::TRestErrorInfo>();
  ASSERT_NE(nullptr, tokenErr);
  EXPECT_EQ(1000u, tokenErr->errorid());

  TMTMicroBlogLogin_Api login{};
  snprintf(login.achUserName, sizeof(login.achUserName), "%s", "alice");
  snprintf(login.achPassword, sizeof(login.achPassword), "%s", kPassword);
  ASSERT_EQ(0u, VtxMt_LoginPlatformAPIReq(&login, 1));
  ASSERT_TRUE(Observer::Wait(1402, 1, kWaitMs)) << "no platform login answer";
  const Event plat = Observer::Last(1402);
  EXPECT_EQ(1u, plat.session);
  ASSERT_EQ(sizeof(TRestErrorInfo_Api), plat.len1);
  EXPECT_EQ(1000u, plat.As1<TRestErrorInfo_Api>().dwErrorId);
  ASSERT_EQ(static_cast<u32>(MT_API_LOGIN_USERNAME_LEN), plat.len2);
  EXPECT_STREQ("alice", plat.data2.c_str());
  EXPECT_FALSE(platform_->RequestsTo("/api/v1/system/digest_login").empty());
  EXPECT_FALSE(lines.Has(kPassword)) << lines.Text();
}

}  // namespace
}  // namespace apitest
