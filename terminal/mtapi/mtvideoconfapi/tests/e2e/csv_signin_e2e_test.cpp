// The sign-in to the conference signalling service through the whole road:
// the API's VtxMt_LoginCsvCmd, the conference module's registration object
// in "mtservice", the registration client "mtisv" and the signalling fake,
// with the stack started as MtSysStart starts it, on a manual clock. What the
// platform's REST application would do on a re-login (hand "mtisv" a fresh
// token) a scripted peer does.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api_test_util.h"
#include "cloudsim/signalling.h"
#include "cloudsim/test_ca.h"
#include "coretest/timer_passes.h"
#include "http_stack/sslAdapter.h"
#include "mtbaseapi/mtdatashare.h"
#include "mtdss/mtdss.h"
#include "mtutils/mtaddr.h"
#include "mtutils/mtsysdir.h"
#include "mtvideoconfapi/mtvideoconfapi.h"
#include "nex/nexclock.h"
#include "nimbotest/temp_dir.h"
#include "signalling/mtisv.h"
#include "stack_e2e_util.h"
#include "structcfg.pb.h"

namespace apitest {
namespace {

constexpr u16 kPlatformApp = 241;  // stands in for the REST application
const char* const kToken = "tok-e2e-1";

class CsvSignInE2ETest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    const std::string cfg = tmp_.path() + "/cfg";
    const std::string logRoot = tmp_.path() + "/state";
    ASSERT_EQ(0, mkdir(cfg.c_str(), 0700));
    ASSERT_EQ(0, mkdir(logRoot.c_str(), 0700));
    MtSysCtrlSetRootDir(cfg.c_str(), 0);
    MtSysCtrlSetRootDir(logRoot.c_str(), 1);
    Observer::Clear();
    Observer::SetHook(nullptr);
    lmn_base::SslSetTrustCaFile(ca_.ca_file().c_str());
    fake_.reset(new cloudsim::SignallingServer(&ca_));
    fake_->AcceptToken(kToken);
  }
  void TearDown() override {
    platform_.reset();
    if (VtxMt_VCIsCreated()) {
      EXPECT_EQ(0u, VtxMt_VCDestoryInstance());
    }
    if (VtxMt_IsBSInited()) {
      EXPECT_EQ(0u, VtxMt_BSUninitalize());
    }
    CMtWssCon::GetInstance()->Disconnect();
    EXPECT_TRUE(Eventually([] { return bCon.load() == 0; }));
    e2e::StopStack();
    EXPECT_FALSE(NexAppExists(MT_ISV_APPID));
    fake_->Stop();
    lmn_base::SslSetTrustCaFile(nullptr);
  }

  // The stack, the API as the application opens it with the module, and
  // the platform's stand-in; the signalling service's address stored as a
  // platform login stores it.
  void StartAll() {
    ASSERT_EQ(0, e2e::StartStack(clock_));
    ASSERT_EQ(0u, VtxMt_BSInitalize(0));
    ASSERT_EQ(0u, VtxMt_SetNotifyCallback(&Observer::Callback));
    u32 id = 0;
    ASSERT_EQ(0u, VtxMt_CreateSession(&id, "", MT_API_LOCAL_PORT, "", "", 1));
    ASSERT_EQ(1u, id);
    ASSERT_EQ(0u, VtxMt_VCCreateInstance());
    // Everyone's subscriptions are at dispatch before the first command.
    ASSERT_TRUE(disptest::WaitSubscribers("Ev_MT_BLL_Conf_RegResult_Ntf", 1));
    ASSERT_TRUE(disptest::WaitSubscribers("Ev_MT_BLL_Conf_QenUserAnomaly_Ntf", 1));
    ASSERT_TRUE(disptest::WaitSubscribers("Ev_MT_BLL_Conf_LoginCsv_Cmd", 1));
    ASSERT_TRUE(disptest::WaitSubscribers("Ev_MtIsv_Login_Cmd", 1));
    ASSERT_TRUE(disptest::WaitSubscribers("Ev_MtIsv_LoginRst_Ntf", 1));
    ASSERT_TRUE(disptest::WaitSubscribers("Ev_MtIsv_UserAnomaly_Ntf", 2));
    platform_.reset(new Peer(kPlatformApp));
    // A re-login asks the platform to log in and "mtisv" to sign in; the
    // platform's token follows once the sign-in command is out (its HTTP
    // round trip always takes longer than the bus).
    platform_->On("Ev_MtIsv_Login_Cmd", [](Peer& p, const Got& g) {
      const auto* info = g.Body<mt::TMtRegistCsvInfo>(1);
      if (info != nullptr && info->force_register()) PostToken(p);
    });
    // The client's results, to know when it armed its timers.
    platform_->Subscribe({"Ev_MT_RestPlatformAPILogin_Req", "Ev_MtIsv_Login_Cmd", "Ev_MtIsv_LoginRst_Ntf"});
    mt::TMtCsvAddr csv;
    u32 ip = 0;
    MtIpStrToNetU32("127.0.0.1", &ip);
    csv.set_ip(ip);
    csv.set_port(80);
    csv.set_tls_port(fake_->port());
    ASSERT_EQ(0, mtDscSetData("emMt_Rt_Csv", &csv));
  }
  static void PostToken(Peer& p) {
    mt::TString t;
    t.set_value(kToken);
    Msg m("Ev_MtIsv_Token_Ntf");
    m.Add(t);
    p.Post(m);
  }

  // Returns once "mtservice" has handled what reached it before: a request
  // it has no module for comes back as an error answer.
  void SettleService() {
    static int s_nSettles = 0;
    const std::string strReq = "Ev_MT_CsvE2eSettle" + std::to_string(++s_nSettles) + "_Req";
    std::string strSrv;
    MtMakeSessionStr(0, MAKEIID(131, 1), strSrv);
    Msg m(strReq, strSrv);
    ASSERT_EQ(0u, platform_->Post(m));
    ASSERT_TRUE(platform_->Wait(strReq.substr(0, strReq.size() - 4) + "_Rsp", 1, 15000));
  }

  // The registration events as "protocol,reason".
  static std::vector<std::string> RegEvents() {
    std::vector<std::string> out;
    for (const Event& e : Observer::Of(2109))
      out.push_back(std::to_string(e.As1<u32>()) + "," + std::to_string(e.As2<u32>()));
    return out;
  }
  static bool WaitRegEvents(size_t n) { return Observer::Wait(2109, n, 15000); }
  // Moves the clock past a timer of ms (the platform's timers fire up to
  // about 120 ms late) and returns once the timer task has posted what fell
  // due.
  void Fire(u32 ms) {
    clock_.AdvanceMs(ms + 150);
    ASSERT_TRUE(nextest::WaitTimerPasses());
  }

  // The connection's worker lives for the process and reads the clock at
  // any time: the clock it may still hold must never go away.
  static nex::ManualClock& TheClock() {
    static auto* s_pc = new nex::ManualClock;
    return *s_pc;
  }

  nimbotest::TempDir tmp_{"mtvce2e"};
  nex::ManualClock& clock_ = TheClock();
  nex::ScopedClock scope_{&clock_};
  cloudsim::TestCa ca_;
  std::unique_ptr<cloudsim::SignallingServer> fake_;
  std::unique_ptr<Peer> platform_;
};

TEST_F(CsvSignInE2ETest, SignInDropRefusalAnomalyAndSignOutReachTheObserver) {
  StartAll();
  if (HasFatalFailure()) return;
  LogLines lines;
  // The platform login handed over a token already.
  PostToken(*platform_);

  // Signing in with the stored address on its TLS port.
  TNetAddr_Api addr{};
  ASSERT_EQ(0u, VtxMt_GetCsvRt(&addr, 1));
  ASSERT_EQ(fake_->port(), addr.dwPort);
  TMtRegistCsvInfo_Api dev{};
  NexStrCopyN(dev.achDeviceType, "NimboMac", 8);
  NexStrCopyN(dev.achVersion, "1.0.0", 5);
  ASSERT_EQ(0u, VtxMt_LoginCsvCmd(&addr, &dev, 1));
  ASSERT_TRUE(WaitRegEvents(1)) << "no sign-in result";
  EXPECT_EQ((std::vector<std::string>{"6,100"}), RegEvents());
  EXPECT_EQ(1u, Observer::Last(2109).session);
  EXPECT_TRUE(lines.Has("[CMtReg::OnLoginCsv_Cmd]"));
  EXPECT_TRUE(lines.Has("connect websocket,url=wss://127.0.0.1:" + std::to_string(fake_->port()) +
                        "/cvs/websocket/"));
  ASSERT_EQ(1u, fake_->Requests("MT_CVS_USER_REGIST_REQ").size());
  EXPECT_EQ(kToken, fake_->Requests("MT_CVS_USER_REGIST_REQ")[0].token);
  EXPECT_EQ(1u, fake_->Accepted());

  // The link drops; the client's retry on the clock signs in again.
  fake_->DropLinks(false);
  ASSERT_TRUE(WaitRegEvents(2)) << "no drop result";
  EXPECT_EQ("6,0", RegEvents().back());
  Fire(MT_ISV_RETRY_MS);
  ASSERT_TRUE(WaitRegEvents(3)) << "no sign-in after the drop";
  EXPECT_EQ("6,100", RegEvents().back());
  EXPECT_EQ(2u, fake_->Accepted());

  // The service reports an account anomaly: the sign-in module logs in to
  // the platform again and signs in with each fresh token, which the
  // service refuses with 30311. The sign-in module's re-logins follow at
  // once, after 3 s and after 6 s; then it gives up.
  fake_->ScriptRegistrations(std::vector<cloudsim::RegistrationStep>(
      3, cloudsim::RegistrationStep{cloudsim::RegistrationStep::kRefuse, 30311}));
  fake_->PushText("{\"error_code\":30311,\"msg_type\":\"CVS_MT_USER_ANOMALY_NTF\",\"success\":0}");
  ASSERT_TRUE(WaitRegEvents(4)) << "no refusal";
  EXPECT_EQ("6,158", RegEvents().back());
  ASSERT_TRUE(platform_->Wait("Ev_MtIsv_LoginRst_Ntf", 4, 15000));
  EXPECT_EQ(3u, fake_->Requests("MT_CVS_USER_REGIST_REQ").size());
  // Each wait is armed once the sign-in module has taken the anomaly, which
  // the client posts before the refusal's result.
  SettleService();
  Fire(MT_ISV_RETRY_MS);
  ASSERT_TRUE(platform_->Wait("Ev_MtIsv_LoginRst_Ntf", 5, 15000));
  EXPECT_EQ(4u, fake_->Requests("MT_CVS_USER_REGIST_REQ").size());
  EXPECT_EQ(0u, Observer::Count(2223));
  SettleService();
  Fire(2 * MT_ISV_RETRY_MS);
  ASSERT_TRUE(Observer::Wait(2223, 1, 15000)) << "no account anomaly after three re-logins";
  EXPECT_EQ(30311u, Observer::Last(2223).As1<u32>());
  EXPECT_EQ(5u, fake_->Requests("MT_CVS_USER_REGIST_REQ").size());
  EXPECT_EQ(3u, platform_->Count("Ev_MT_RestPlatformAPILogin_Req"));
  // Nothing more is tried, and the user hears of it once: the service has
  // taken every timer due, and a re-login would have reached the stand-in
  // before the settle's answer.
  SettleService();
  Fire(4 * MT_ISV_RETRY_MS);
  SettleService();
  EXPECT_EQ(3u, platform_->Count("Ev_MT_RestPlatformAPILogin_Req"));
  EXPECT_EQ(5u, fake_->Requests("MT_CVS_USER_REGIST_REQ").size());
  EXPECT_EQ(1u, Observer::Count(2223));
  // The refusals after the first change nothing the user interface sees.
  EXPECT_EQ(4u, RegEvents().size());

  // Signing out.
  ASSERT_EQ(0u, VtxMt_LogoutCsvCmd(&addr, 1));
  ASSERT_TRUE(WaitRegEvents(5)) << "no sign-out result";
  EXPECT_EQ((std::vector<std::string>{"6,100", "6,0", "6,100", "6,158", "6,90"}), RegEvents());
  EXPECT_EQ(1u, fake_->Requests("MT_CVS_USER_UNREG_REQ").size());
  EXPECT_FALSE(lines.Has(kToken));
}

}  // namespace
}  // namespace apitest
