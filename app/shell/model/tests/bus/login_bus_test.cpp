// The login model and the telnet switch on the real API and bus, on the
// manual clock: a scripted service answers the access-point and platform
// logins as the stack posts them; the entry points of the API modules and
// the registration object that are not linked in answer from the table of
// operations with the events those modules raise.
#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "api_test_util.h"
#include "bridge/mtbridgeops.h"
#include "bridge/mtbridgepost.h"
#include "bridge/mtentityctrl.h"
#include "foundationtest/run_loop.h"
#include "lastuser.h"
#include "mtdss/mtdss.h"
#include "shellmodel/appsettings.h"
#include "shellmodel/configfilecontroller.h"
#include "shellmodel/logindata.h"
#include "shellmodel/loginmodel.h"
#include "shellmodel/netstate.h"
#include "shellmodel/safetysettingmodel.h"
#include "shelltest/model_test.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace {

using apitest::Got;
using apitest::Msg;

constexpr u32 kPlatformIp = 0x0A000005;  // as stored; only echoed back
const char kStid[] = "stid-0001";

// What the modules' entry points saw; how they answer.
struct Modules {
  std::mutex mu;
  std::vector<std::string> calls;
  std::vector<TMtRegistCsvInfo_Api> registrations;
  std::string tokenHost;
  bool answerToken = true;
  u32 tokenError = 1000;
  bool answerAccount = true;
  std::string accountStid = kStid;
  bool answerCsv = true;
  s32 csvReason = 100;
  bool answerCsvLogout = false;
  void Add(const std::string& s) {
    std::lock_guard<std::mutex> g(mu);
    calls.push_back(s);
  }
  size_t Count(const std::string& s) {
    std::lock_guard<std::mutex> g(mu);
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), s));
  }
};
Modules* g_modules = nullptr;

void RaiseRest(u32 id, u32 error) {
  TRestErrorInfo_Api e{};
  e.dwErrorId = error;
  MtApiNotifyCallback(id, &e, nullptr, sizeof e, 0, 1);
}

void RaiseAccount(const std::string& stid, const std::string& name) {
  auto user = std::make_unique<TMTWbParse_Velt_EntUser_Api>();
  *user = TMTWbParse_Velt_EntUser_Api{};
  snprintf(user->achStid, sizeof user->achStid, "%s", stid.c_str());
  snprintf(user->achEntName, sizeof user->achEntName, "%s", name.c_str());
  snprintf(user->achE164, sizeof user->achE164, "%s", "1234567890123");
  TRestErrorInfo_Api e{};
  e.dwErrorId = 1000;
  MtApiNotifyCallback(6086, &e, user.get(), sizeof e, sizeof *user, 1);
}

void RaiseCsv(s32 reason) {
  s32 protocol = 0;
  MtApiNotifyCallback(2109, &protocol, &reason, sizeof protocol, sizeof reason, 1);
}

TMtBridgeOps ModuleOps() {
  TMtBridgeOps ops{};
  ops.pf_VtxMt_RestGetPlatformAccountTokenReq = [](const char* host, u32) {
    g_modules->Add("token");
    g_modules->tokenHost = host != nullptr ? host : "";
    if (g_modules->answerToken) RaiseRest(4071, g_modules->tokenError);
    return 0u;
  };
  ops.pf_VtxMt_RestGetAccountInfoReq = [](const TMTAccountManagerSystem_Api* p, u32) {
    g_modules->Add(std::string("account ") + p->achUserName);
    if (g_modules->answerAccount) RaiseAccount(g_modules->accountStid, "张三");
    return 0u;
  };
  ops.pf_VtxMt_LoginCsvCmd = [](const TNetAddr_Api*, const TMtRegistCsvInfo_Api* info, u32) {
    g_modules->Add("csv login");
    {
      std::lock_guard<std::mutex> g(g_modules->mu);
      g_modules->registrations.push_back(*info);
    }
    if (g_modules->answerCsv) RaiseCsv(g_modules->csvReason);
    return 0u;
  };
  ops.pf_VtxMt_LogoutCsvCmd = [](const TNetAddr_Api*, u32) {
    g_modules->Add("csv logout");
    if (g_modules->answerCsvLogout) RaiseCsv(90);
    return 0u;
  };
  return ops;
}

// Every block call, as text, in order.
struct Blocks {
  std::vector<std::string> calls;
  void Install(LoginModel& m) {
    m.loginResultBlock = [this](bool ok, uint64_t code) {
      calls.push_back("result " + std::to_string(ok) + " " + std::to_string(code));
    };
    m.loginPrepareBlock = [this](bool a, bool b) {
      calls.push_back("prepare " + std::to_string(a) + " " + std::to_string(b));
    };
    m.logoutResultBlock = [this](bool elsewhere, bool byUser) {
      calls.push_back("logout " + std::to_string(elsewhere) + " " + std::to_string(byUser));
    };
    m.netWorkBlock = [this](bool up) { calls.push_back("network " + std::to_string(up)); };
    m.loginStateBlock = [this](int32_t s) { calls.push_back("state " + std::to_string(s)); };
    m.getLoginUserInfoBlock = [this](bool ok) { calls.push_back("userinfo " + std::to_string(ok)); };
  }
  size_t Count(const std::string& s) const { return static_cast<size_t>(std::count(calls.begin(), calls.end(), s)); }
};

class LoginBus : public apitest::SessionTest {
 protected:
  void SetUp() override {
    apitest::SessionTest::SetUp();
    if (HasFatalFailure()) return;
    u16 port = 0;
    ASSERT_EQ(1, InitDSS(&port));
    InitDSSClient(port);
    MtDssSetDisabled(0);
    CreateMtEntity();
    ASSERT_EQ(0u, VtxMt_SetNotifyCallback([](u32 id, const void* p1, const void* p2, u32 l1, u32 l2, u32 s) {
                apitest::Observer::Callback(id, p1, p2, l1, l2, s);
                return MtApiNotifyCallback(id, p1, p2, l1, l2, s);
              }));
    g_modules = &modules_;
    const TMtBridgeOps ops = ModuleOps();
    MtBrSetOps(&ops);
    service().Subscribe({"Ev_MT_BLL_LoginApsSvr_Cmd", "Ev_MT_BLL_LogoutApsSvr_Cmd", "Ev_MT_BLL_RestPlatformAPILogin_Req",
                         "Ev_MT_BLL_RestPlatformAPILogOut_Cmd", "Ev_MT_BLL_SetAPSListCfg_Cmd",
                         "Ev_MT_BLL_SetUseTelnetCfg_Cmd"});
    service().On("Ev_MT_BLL_LoginApsSvr_Cmd", [this](apitest::Peer& peer, const Got&) {
      if (!answerAps_) return;
      PostApsResult(peer, apsOk_, apsHttp_, apsCode_);
    });
    service().On("Ev_MT_BLL_RestPlatformAPILogin_Req", [this](apitest::Peer& peer, const Got& got) {
      if (!answerPlatform_) return;
      mt::TRestErrorInfo e;
      e.set_errorid(platformError_);
      mt::TString user;
      user.set_value(got.Body<mt::TMTMicroBlogLogin>()->username());
      Msg m("Ev_MT_BLL_RestPlatformAPILogin_Rsp");
      m.Add(e).Add(user);
      peer.Post(m);
    });
    service().Clear();

    mt::TMtPlatformApiAddr api;
    api.set_ip(kPlatformIp);
    ASSERT_EQ(0, mtDscSetData("emMt_Rt_PlatformApi", &api));
    mt::TMTUserInfoFromAps aps;
    aps.set_stid(kStid);
    aps.set_virtual_roomid("9100001");
    ASSERT_EQ(0, mtDscSetData("emMt_Rt_UserInfoFromAps", &aps));

    netstate::setReachabilityProbe([this] { return reachable_.load(); });
    netstate::setResolver([this](const std::string& host) {
      std::lock_guard<std::mutex> g(resolvedMu_);
      resolved_.push_back(host);
      return host == "unknown.example" ? 0u : inet_addr("127.0.0.9");
    });
    ConfigFileController::createSystemSettingConfigFile();
    NimboQenModel::setMtStarted(true);
    NimboQenModel::setMtTerminalTypeName("Stellon Meetings for MacOS");
    NimboQenModel::setMtAppVersion("V6.1.0.3.0.20250101");
  }
  void TearDown() override {
    model_.reset();
    safety_.reset();
    lastuser::WaitForSaves();
    netstate::setReachabilityProbe(nullptr);
    netstate::setResolver(nullptr);
    MtDssSetDisabled(0);
    QuitDSS();
    apitest::SessionTest::TearDown();
    MtBrQueue()->sync([] {});
    DestroyMtEntity();
    MtBrSetOps(nullptr);
    g_modules = nullptr;
  }

  static void PostApsResult(apitest::Peer& peer, bool ok, u32 http, u32 code) {
    mt::TMtApsLoginErrcode r;
    r.set_is_sucess(ok);
    r.set_http_errcode(http);
    r.set_aps_errcode(code);
    mt::TMtPlatformInfo info;
    Msg m("Ev_MT_BLL_ApsLoginResult_Ntf");
    m.Add(r).Add(info);
    peer.Post(m);
  }

  LoginModel& Model() {
    if (!model_) {
      model_ = std::make_unique<LoginModel>();
      model_->setViewControllerIsFirstResponse(true);
      blocks_.Install(*model_);
    }
    return *model_;
  }
  void Fill(const std::string& user = "zhangsan", const std::string& password = "secret-1") {
    LoginData& d = *Model().loginData();
    d.userName = user;
    d.password = password;
    d.version = "6.1.0.3.0";
    d.modelName = "RI RARO";
  }
  // Runs main-queue work until the model reaches state (bounded).
  bool WaitState(int32_t state) {
    return loop_.runUntil([&] { return Model().loginState() == state; });
  }
  bool WaitBlock(const std::string& call, size_t n = 1) {
    return loop_.runUntil([&] { return blocks_.Count(call) >= n; });
  }
  // Lets every notification posted so far reach the model.
  void Settle() {
    Drain();
    MtBrQueue()->sync([] {});
    loop_.runUntilIdle();
  }
  void SignIn() {
    Fill();
    Model().login(true, false);
    ASSERT_TRUE(WaitState(kLoginStateLoggedIn)) << log_.Joined();
    Settle();
  }
  std::vector<Got> Named(const std::string& name) {
    service().Settle();
    return service().Named(name);
  }

  foundationtest::TestRunLoop loop_;
  shelltest::ShellHome home_;
  shelltest::ShellLogLines log_;
  Modules modules_;
  Blocks blocks_;
  std::unique_ptr<LoginModel> model_;
  std::unique_ptr<SafetySettingModel> safety_;
  std::atomic<bool> reachable_{true};
  std::vector<std::string> Resolved() {
    std::lock_guard<std::mutex> g(resolvedMu_);
    return resolved_;
  }
  std::mutex resolvedMu_;
  std::vector<std::string> resolved_;
  bool answerAps_ = true;
  bool apsOk_ = true;
  u32 apsHttp_ = 200;
  u32 apsCode_ = 0;
  bool answerPlatform_ = true;
  u32 platformError_ = 1000;
};

TEST_F(LoginBus, ASignInRunsTheSixStepsAndKeepsTheUser) {
  Model().loginData()->isSavePassword = true;
  SignIn();
  EXPECT_EQ(blocks_.calls, (std::vector<std::string>{"state 1", "userinfo 1", "result 1 100"}));
  EXPECT_TRUE(NimboQenModel::getLoginPlatformApiSuccess());
  EXPECT_EQ(modules_.tokenHost, "5.0.0.10");
  EXPECT_EQ(modules_.Count("account zhangsan"), 1u);

  // The access-point entry: the domain, the resolved address, HTTPS.
  const std::vector<Got> lists = Named("Ev_MT_BLL_SetAPSListCfg_Cmd");
  ASSERT_EQ(lists.size(), 1u);
  const auto* list = lists[0].Body<mt::TMtAPSSvrList>();
  ASSERT_EQ(list->srv_addr_list_size(), 1);
  EXPECT_EQ(list->srv_addr_list(0).domain(), "aps.nimbo.example");
  EXPECT_EQ(list->srv_addr_list(0).aps_login_ip(), inet_addr("127.0.0.9"));
  EXPECT_TRUE(list->srv_addr_list(0).is_ip_svr());
  EXPECT_EQ(Resolved(), (std::vector<std::string>{"aps.nimbo.example"}));
  // The access-point login, then the platform login.
  const std::vector<Got> aps = Named("Ev_MT_BLL_LoginApsSvr_Cmd");
  ASSERT_EQ(aps.size(), 1u);
  const auto* param = aps[0].Body<mt::TMtApsLoginParam>();
  EXPECT_EQ(param->username(), "zhangsan");
  EXPECT_EQ(param->password(), "secret-1");
  EXPECT_EQ(param->software_ver(), "6.1.0.3.0");
  EXPECT_EQ(param->model_name(), "RI RARO");
  EXPECT_EQ(Named("Ev_MT_BLL_RestPlatformAPILogin_Req").size(), 1u);
  ASSERT_EQ(modules_.registrations.size(), 1u);
  EXPECT_STREQ(modules_.registrations[0].achDeviceType, "Stellon Meetings for MacOS");
  EXPECT_STREQ(modules_.registrations[0].achVersion, "V6.1.0.3.0.20250101");
  EXPECT_EQ(modules_.registrations[0].bForceRegister, 1);

  auto contact = NimboQenModel::getLoginUserContactData();
  ASSERT_TRUE(contact);
  EXPECT_EQ(contact->name, "张三");
  EXPECT_EQ(contact->virtualRoomId, "9100001");
  EXPECT_EQ(contact->e164, "1234567890123");
  lastuser::WaitForSaves();
  auto users = ConfigFileController::getSystemAllLoginUserArray();
  ASSERT_TRUE(users);
  const foundation::PlistDict& first = *users->front().dict();
  EXPECT_EQ(*first.at(kUsernameKey).string(), "zhangsan");
  EXPECT_EQ(first.size(), 3u) << "only the user name and the two choices are kept";
  EXPECT_EQ(home_.passwords.Get("zhangsan"), "secret-1");
  EXPECT_EQ(log_.Count("secret-1"), 0u);
}

TEST_F(LoginBus, TheTypedAddressIsUsedOnlyWhenTheAddressIsNotAutomatic) {
  Fill();
  Model().loginData()->isAutoLoginAddress = false;
  Model().loginData()->address = "10.1.2.3";
  Model().login(true, false);
  ASSERT_TRUE(WaitState(kLoginStateLoggedIn));
  Model().logout(true, false);
  ASSERT_TRUE(WaitState(kLoginStateIdle));
  // The logout forgot the password (not remembered): typed again.
  EXPECT_EQ(Model().loginData()->password, "");
  Fill();
  Model().loginData()->isAutoLoginAddress = true;
  Model().login(true, false);
  ASSERT_TRUE(WaitState(kLoginStateLoggedIn));
  EXPECT_EQ(Resolved(), (std::vector<std::string>{"10.1.2.3", "aps.nimbo.example"}));
}

TEST_F(LoginBus, AnAddressThatDoesNotResolveFailsAtOnceAndTheTimerReportsAMinuteLater) {
  Fill();
  Model().loginData()->isAutoLoginAddress = false;
  Model().loginData()->address = "unknown.example";
  Model().login(true, false);
  ASSERT_TRUE(WaitBlock("prepare 0 1"));
  EXPECT_EQ(Model().loginState(), kLoginStateIdle);
  EXPECT_EQ(log_.Count("域名解析失败"), 1u);
  EXPECT_TRUE(Model().loginTimerRunning());
  loop_.advance(LoginModel::kLoginTimeout - std::chrono::seconds(1));
  EXPECT_EQ(blocks_.Count("result 0 21000"), 0u);
  loop_.advance(std::chrono::seconds(1));
  EXPECT_EQ(blocks_.Count("result 0 21000"), 1u);
  EXPECT_TRUE(Named("Ev_MT_BLL_LoginApsSvr_Cmd").empty());
}

TEST_F(LoginBus, AccessPointRefusalsReportTheirCodes) {
  const struct {
    u32 http;
    u32 code;
    bool panelInFront;
    const char* reported;
    bool passwordWrong;
  } cases[] = {
      {200, 0, false, "result 0 21000", false},    {200, 22007, false, "result 0 22007", false},
      {200, 22002, false, "result 0 22002", false}, {200, 22002, true, "result 0 22002", true},
      {500, 22007, true, "result 0 22007", true},   {500, 22007, false, "result 0 22007", false},
      {500, 1, false, "result 0 21000", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.http) + " " + std::to_string(c.code));
    model_.reset();
    blocks_.calls.clear();
    apsOk_ = false;
    apsHttp_ = c.http;
    apsCode_ = c.code;
    Fill();
    Model().setViewControllerIsFirstResponse(!c.panelInFront);
    Model().login(true, false);
    ASSERT_TRUE(WaitBlock(c.reported));
    EXPECT_EQ(Model().loginState(), kLoginStateIdle);
    EXPECT_FALSE(Model().loginTimerRunning());
    EXPECT_EQ(Model().isAutoLoginPasswordWrong(), c.passwordWrong);
  }
}

TEST_F(LoginBus, ARefusedBackgroundPasswordHoldsSignInAndOutUntilAcknowledged) {
  apsOk_ = false;
  apsCode_ = 22002;
  Fill();
  Model().setViewControllerIsFirstResponse(false);
  Model().login(false, false);
  ASSERT_TRUE(WaitBlock("result 0 22002"));
  ASSERT_TRUE(Model().isAutoLoginPasswordWrong());
  service().Clear();
  Model().login(true, false);
  Model().logout(true, false);
  Settle();
  EXPECT_TRUE(Named("Ev_MT_BLL_LoginApsSvr_Cmd").empty());
  EXPECT_TRUE(Named("Ev_MT_BLL_LogoutApsSvr_Cmd").empty());
  Model().logoutWhenAutoLoginPasswordWrong();
  ASSERT_TRUE(WaitBlock("logout 0 1"));
  EXPECT_FALSE(Model().isAutoLoginPasswordWrong());
}

TEST_F(LoginBus, RefusedTokenOrPlatformLoginWaitsForTheTimer) {
  for (int which = 0; which < 2; which++) {
    SCOPED_TRACE(which == 0 ? "token" : "platform");
    model_.reset();
    blocks_.calls.clear();
    modules_.tokenError = which == 0 ? 1001 : 1000;
    platformError_ = which == 1 ? 20001 : 1000;
    Fill();
    Model().login(true, false);
    ASSERT_TRUE(loop_.runUntil([&] { return log_.Count(which == 0 ? "平台tocken失败" : "平台登录失败") > 0; }));
    Settle();
    EXPECT_EQ(Model().loginState(), kLoginStateIdle);
    EXPECT_EQ(blocks_.calls, (std::vector<std::string>{"state 1"}));
    loop_.advance(LoginModel::kLoginTimeout);
    EXPECT_EQ(blocks_.Count("result 0 21000"), 1u);
    EXPECT_FALSE(NimboQenModel::getLoginPlatformApiSuccess());
  }
}

TEST_F(LoginBus, ACancelledSignInIgnoresLateAnswersButKeepsTheAccountRecord) {
  answerAps_ = false;
  Fill();
  Model().login(true, false);
  ASSERT_TRUE(loop_.runUntil([&] { return !service().Named("Ev_MT_BLL_LoginApsSvr_Cmd").empty(); }));
  Model().cancelLogin();
  EXPECT_EQ(Model().loginState(), kLoginStateCancelled);
  EXPECT_FALSE(Model().loginTimerRunning());
  EXPECT_EQ(modules_.Count("csv logout"), 1u);
  EXPECT_EQ(Named("Ev_MT_BLL_RestPlatformAPILogOut_Cmd").size(), 1u);
  EXPECT_EQ(Named("Ev_MT_BLL_LogoutApsSvr_Cmd").size(), 2u);  // before the login, and now

  // Every answer of the sign-in comes late.
  PostApsResult(service(), true, 200, 0);
  RaiseRest(4071, 1000);
  RaiseRest(1402, 1000);
  RaiseCsv(100);
  RaiseAccount(kStid, "迟到");
  Settle();
  EXPECT_EQ(Model().loginState(), kLoginStateCancelled);
  EXPECT_EQ(blocks_.calls, (std::vector<std::string>{"state 1", "userinfo 1"}));
  EXPECT_EQ(modules_.Count("token"), 0u);
  EXPECT_GE(log_.Count("_loginState == CancelLogin"), 4u);
  EXPECT_EQ(NimboQenModel::getLoginUserContactData()->name, "迟到");
  // A cancel when nothing runs changes nothing.
  Model().cancelLogin();
  EXPECT_EQ(log_.Count("Login,ChangeLoginState stop,oldState:2,newState:2"), 1u);
}

TEST_F(LoginBus, LateRegistrationWithTheFormInFrontIsIgnored) {
  Fill();
  Model();
  RaiseCsv(100);
  Settle();
  EXPECT_EQ(Model().loginState(), kLoginStateIdle);
  EXPECT_TRUE(blocks_.calls.empty());
  lastuser::WaitForSaves();
  EXPECT_EQ(ConfigFileController::getSystemAllLoginUserArray(), std::nullopt);
}

TEST_F(LoginBus, ARegistrationThatALogoutOvertookReportsSuccessButStaysSigningOut) {
  SignIn();
  modules_.answerCsv = false;
  Model().setViewControllerIsFirstResponse(false);
  Model().logout(false, false);  // a system logout waits for reason 90
  EXPECT_EQ(Model().loginState(), kLoginStateLoggingOut);
  RaiseCsv(100);
  ASSERT_TRUE(WaitBlock("result 1 100", 2));
  EXPECT_EQ(Model().loginState(), kLoginStateLoggingOut);
  RaiseCsv(90);
  ASSERT_TRUE(WaitBlock("logout 0 0"));
  EXPECT_EQ(Model().loginState(), kLoginStateIdle);
}

TEST_F(LoginBus, AUserLogoutCompletesAtOnceAndForgetsThePasswordUnlessRemembered) {
  for (bool remember : {false, true}) {
    SCOPED_TRACE(remember);
    model_.reset();
    blocks_.calls.clear();
    Model().loginData()->isSavePassword = remember;
    SignIn();
    Model().logout(true, false);
    EXPECT_EQ(blocks_.calls.back(), "logout 0 1");
    EXPECT_EQ(Model().loginState(), kLoginStateIdle);
    EXPECT_FALSE(Model().logoutTimerRunning());
    EXPECT_EQ(Model().loginData()->password, remember ? "secret-1" : "");
    EXPECT_FALSE(NimboQenModel::getLoginPlatformApiSuccess());
    lastuser::WaitForSaves();
    EXPECT_EQ(home_.passwords.Has("zhangsan"), remember);
  }
}

TEST_F(LoginBus, LosingTheNetworkWithThePanelInFrontSignsOutAndItsReturnSignsInAgain) {
  SignIn();
  Model().setViewControllerIsFirstResponse(false);
  blocks_.calls.clear();
  reachable_ = false;
  netstate::postReachabilityChanged(false);
  ASSERT_TRUE(WaitBlock("logout 0 0"));
  EXPECT_EQ(blocks_.calls, (std::vector<std::string>{"network 0", "logout 0 0"}));
  EXPECT_EQ(Model().loginState(), kLoginStateIdle);

  reachable_ = true;
  netstate::postReachabilityChanged(true);
  ASSERT_TRUE(WaitState(kLoginStateLoggingOut));
  modules_.answerCsv = false;
  loop_.advance(LoginModel::kReloginDelay - std::chrono::milliseconds(1));
  EXPECT_EQ(Model().loginState(), kLoginStateLoggingOut);
  loop_.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(Model().loginState(), kLoginStateLoggingIn);
  EXPECT_EQ(blocks_.calls.back(), "state 1");
  EXPECT_EQ(log_.Count("LoginModel reachabilityChanged currentStatus:0"), 1u);
  EXPECT_EQ(log_.Count("LoginModel reachabilityChanged currentStatus:1"), 1u);
}

TEST_F(LoginBus, ANetworkChangeWithTheFormInFrontEndsTheRunningSignIn) {
  answerAps_ = false;
  Fill();
  Model().login(true, false);
  ASSERT_TRUE(loop_.runUntil([&] { return Model().loginTimerRunning(); }));
  netstate::postReachabilityChanged(true);
  ASSERT_TRUE(WaitBlock("result 0 21000"));
  EXPECT_EQ(Model().loginState(), kLoginStateIdle);
}

TEST_F(LoginBus, WithoutNetworkOrStackNothingIsSent) {
  reachable_ = false;
  Fill();
  Model().autoLogin();
  Model().login(true, false);
  loop_.runUntilIdle();
  EXPECT_EQ(blocks_.calls, (std::vector<std::string>{"state 0", "network 0"}));
  EXPECT_EQ(Model().loginState(), kLoginStateIdle);
  // A logout without network completes at once.
  Model().logout(false, false);
  EXPECT_EQ(blocks_.calls.back(), "logout 0 0");
  reachable_ = true;
  NimboQenModel::setMtStarted(false);
  blocks_.calls.clear();
  Model().login(true, false);
  Model().autoLogin();
  Model().logout(true, false);
  loop_.runUntilIdle();
  EXPECT_TRUE(blocks_.calls.empty());
  EXPECT_EQ(log_.Count("MtStarted :NO"), 3u);
  EXPECT_TRUE(Named("Ev_MT_BLL_LoginApsSvr_Cmd").empty());
}

TEST_F(LoginBus, TextsAreCutAtCharactersAndALongPasswordIsRefused) {
  // 30 characters of 3 bytes: 63 bytes fit the 64 of the record, 16 the 48
  // of the platform login.
  std::string name;
  for (int i = 0; i < 30; i++) name += "张";
  Fill(name, std::string(64, 'p'));
  Model().login(true, false);
  ASSERT_TRUE(WaitState(kLoginStateLoggedIn));
  const auto* param = Named("Ev_MT_BLL_LoginApsSvr_Cmd")[0].Body<mt::TMtApsLoginParam>();
  EXPECT_EQ(param->username(), name.substr(0, 63));
  EXPECT_EQ(param->password(), std::string(64, 'p'));
  EXPECT_EQ(Named("Ev_MT_BLL_RestPlatformAPILogin_Req")[0].Body<mt::TMTMicroBlogLogin>()->username(),
            name.substr(0, 48));

  model_.reset();
  blocks_.calls.clear();
  service().Clear();
  Fill("zhangsan", std::string(65, 'p'));
  Model().login(true, false);
  loop_.runUntilIdle();
  EXPECT_EQ(blocks_.calls, (std::vector<std::string>{"result 0 22001"}));
  EXPECT_EQ(Model().loginState(), kLoginStateIdle);
  EXPECT_TRUE(Named("Ev_MT_BLL_LoginApsSvr_Cmd").empty());
}

TEST_F(LoginBus, AnotherDeviceAndTakingTheAccountBack) {
  SignIn();
  const size_t before = modules_.registrations.size();
  const s32 code = 1;
  MtApiNotifyCallback(2223, &code, nullptr, sizeof code, 0, 1);
  ASSERT_TRUE(WaitBlock("logout 1 0"));
  EXPECT_EQ(Model().loginState(), kLoginStateLoggedIn);
  modules_.answerCsv = false;
  Model().reLoginCsvByLoginAtOtherDevice();
  EXPECT_EQ(modules_.registrations.size(), before + 1);
  EXPECT_EQ(modules_.registrations.back().bForceRegister, 1);
  EXPECT_EQ(Model().loginState(), kLoginStateLoggedIn);
}

TEST_F(LoginBus, NotificationsWithoutTheirValuesAreLoggedAndIgnored) {
  answerAps_ = false;
  Fill();
  Model().setViewControllerIsFirstResponse(false);
  Model().login(true, false);
  // Wrong sizes and missing keys, as a broken peer would post them.
  foundation::UserInfo small;
  small.emplace("TMtApsLoginErrcode_Api", foundation::Value::int32(1));
  MtBrPost(1375, std::make_shared<const foundation::UserInfo>(small));
  MtBrPost(2109, nullptr);
  MtBrPost(6086, nullptr);
  MtBrPost(4071, std::make_shared<const foundation::UserInfo>(small));
  Settle();
  EXPECT_GE(log_.Count("without a usable"), 4u);
  EXPECT_EQ(log_.Count("csv登录成功"), 0u);
}

TEST_F(LoginBus, TheTelnetSwitchAsksTheConfigurationAndFollowsEvent1184) {
  safety_ = std::make_unique<SafetySettingModel>();
  std::atomic<int> reported{-1};
  safety_->setTelnetResultBlock([&](bool on) { reported = on ? 1 : 0; });
  safety_->setUseTelnetDebug(true);
  const std::vector<Got> sent = Named("Ev_MT_BLL_SetUseTelnetCfg_Cmd");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].Body<mt::TBOOL32>()->value());
  // The configuration's answer, as its module posts it.
  mt::TBOOL32 on;
  on.set_value(true);
  Msg m("Ev_MT_BLL_SetUseTelnetCfg_Ntf");
  m.Add(on);
  Notify(m);
  MtBrQueue()->sync([] {});
  EXPECT_EQ(reported.load(), 1);

  // Without a console user name and password nothing is sent; both boxes
  // go off.
  AppSettings s = appSettings();
  s.consoleCredentialsConfigured = false;
  setAppSettings(s);
  service().Clear();
  safety_->setUseTelnetDebug(true);
  EXPECT_EQ(reported.load(), 0);
  EXPECT_TRUE(Named("Ev_MT_BLL_SetUseTelnetCfg_Cmd").empty());
  // Before the stack started, nothing either.
  NimboQenModel::setMtStarted(false);
  safety_->setUseTelnetDebug(false);
  EXPECT_TRUE(Named("Ev_MT_BLL_SetUseTelnetCfg_Cmd").empty());
  EXPECT_EQ(log_.Count("MtStarted :NO"), 1u);
}

}  // namespace
