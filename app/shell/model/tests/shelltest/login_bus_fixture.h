// The login model's bus: the real API and bus on the manual clock, a
// scripted service that answers the access-point and platform logins as the
// stack posts them, and the entry points of the API modules and the
// registration object answering from the table of operations with the events
// those modules raise. Shared by the model's bus test and the windows' tests
// (Loop: the foundation's test run loop, or the kit's).
#ifndef SHELLTEST_LOGIN_BUS_FIXTURE_H
#define SHELLTEST_LOGIN_BUS_FIXTURE_H

#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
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
#include "shelltest/login_blocks.h"
#include "shelltest/model_test.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace shelltest {

using apitest::Got;
using apitest::Msg;

inline constexpr u32 kPlatformIp = 0x0A000005;  // as stored; only echoed back
// Both the user info seeded in SetUp and the default account answer carry this id, so the two
// agree unless a test changes accountStid.
inline constexpr char kStid[] = "stid-0001";

// What the modules' entry points saw; how they answer.
struct Modules {
  // Guards calls and registrations, which the entry points append to while a test may be counting.
  std::mutex mu;
  std::vector<std::string> calls;
  std::vector<TMtRegistCsvInfo_Api> registrations;
  std::string tokenHost;
  // With an answer flag off, the request is still recorded but no event follows, which leaves the
  // model waiting as it would for a silent server.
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
  // Matches whole entries, not parts: after a request for zhangsan, "account zhangsan" counts 1
  // and "account" counts 0.
  size_t Count(const std::string& s) {
    std::lock_guard<std::mutex> g(mu);
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), s));
  }
};
// The table of operations holds plain function pointers, so its lambdas can't capture the fixture
// and reach its Modules through this pointer instead. It must be set whenever an entry point can
// run.
inline Modules* g_modules = nullptr;

// The callback takes two bodies, then their two sizes. A REST result has only the first, hence the
// null pointer and the 0.
inline void RaiseRest(u32 id, u32 error) {
  TRestErrorInfo_Api e{};
  e.dwErrorId = error;
  MtApiNotifyCallback(id, &e, nullptr, sizeof e, 0, 1);
}

inline void RaiseAccount(const std::string& stid, const std::string& name) {
  // Kept on the heap so the whole record doesn't take up stack space in the thread that raises the
  // event.
  auto user = std::make_unique<TMTWbParse_Velt_EntUser_Api>();
  *user = TMTWbParse_Velt_EntUser_Api{};
  // snprintf cuts a name that is too long for its array and still terminates it.
  snprintf(user->achStid, sizeof user->achStid, "%s", stid.c_str());
  snprintf(user->achEntName, sizeof user->achEntName, "%s", name.c_str());
  snprintf(user->achE164, sizeof user->achE164, "%s", "1234567890123");
  TRestErrorInfo_Api e{};
  e.dwErrorId = 1000;
  MtApiNotifyCallback(6086, &e, user.get(), sizeof e, sizeof *user, 1);
}

// The protocol goes first and the reason second. With the default csvReason of 100, SignIn reaches
// kLoginStateLoggedIn.
inline void RaiseCsv(s32 reason) {
  s32 protocol = 0;
  MtApiNotifyCallback(2109, &protocol, &reason, sizeof protocol, sizeof reason, 1);
}

inline TMtBridgeOps ModuleOps() {
  // Value-initialised, so each operation not assigned below stays null.
  TMtBridgeOps ops{};
  ops.pf_VtxMt_RestGetPlatformAccountTokenReq = [](const char* host, u32) {
    g_modules->Add("token");
    g_modules->tokenHost = host != nullptr ? host : "";
    // The event is raised inside the request itself, so its notification is posted before the
    // caller sees the return value 0.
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
      // Add takes the same non-recursive mutex, so this lock starts after it returns. The scope
      // ends before RaiseCsv, so no notification code runs with the mutex held.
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

template <class Loop>
class LoginBusFixture : public apitest::SessionTest {
 protected:
  void SetUp() override {
    apitest::SessionTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so it has to be checked
    // here before building on it.
    if (HasFatalFailure()) return;
    u16 port = 0;
    ASSERT_EQ(1, InitDSS(&port));
    InitDSSClient(port);
    MtDssSetDisabled(0);
    CreateMtEntity();
    // Each notification is shown to the test's observer first and then passed on to the API, so
    // tests can check raw events without taking them from the model.
    ASSERT_EQ(0u, VtxMt_SetNotifyCallback([](u32 id, const void* p1, const void* p2, u32 l1, u32 l2, u32 s) {
                apitest::Observer::Callback(id, p1, p2, l1, l2, s);
                return MtApiNotifyCallback(id, p1, p2, l1, l2, s);
              }));
    // Set before the operations are installed, because the entry points dereference it without a
    // check.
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
      // Echoes the user name from the request, so the reply fits whatever account Fill has set.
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
      // 0 stands for a name that does not resolve: "unknown.example" gives 0, while any other host
      // gives 127.0.0.9. Each lookup is recorded either way.
      return host == "unknown.example" ? 0u : inet_addr("127.0.0.9");
    });
    ConfigFileController::createSystemSettingConfigFile();
    NimboQenModel::setMtStarted(true);
    NimboQenModel::setMtTerminalTypeName("Stellon Meetings for MacOS");
    NimboQenModel::setMtAppVersion("V6.1.0.3.0.20250101");
  }
  void TearDown() override {
    // The model goes first, while the bus, the hooks and the blocks it was given still exist.
    model_.reset();
    safety_.reset();
    // Saves run on their own queue and must finish before home_ removes the private folder, which
    // happens after TearDown.
    lastuser::WaitForSaves();
    // The probe and the resolver capture this fixture, so they must be gone before it is
    // destroyed.
    netstate::setReachabilityProbe(nullptr);
    netstate::setResolver(nullptr);
    MtDssSetDisabled(0);
    QuitDSS();
    apitest::SessionTest::TearDown();
    // An empty synchronous block returns once the work queued ahead of it has run, so none of that
    // work meets a destroyed entity.
    MtBrQueue()->sync([] {});
    DestroyMtEntity();
    // The operations are detached before g_modules is cleared, since a call through them would
    // dereference it.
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

  // Built on first use, so a test can change settings or answers before the model exists. Later
  // calls return the same object with its blocks already installed.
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
  // Waits for at least n calls, so a surplus call passes here; check for duplicates with an exact
  // count afterwards.
  bool WaitBlock(const std::string& call, size_t n = 1) {
    return loop_.runUntil([&] { return blocks_.Count(call) >= n; });
  }
  // Lets every notification posted so far reach the model.
  void Settle() {
    // The order follows a notification's path: the bus, then the bridge queue, then the main loop.
    // Draining a later stage first would miss what an earlier one still hands on.
    Drain();
    MtBrQueue()->sync([] {});
    loop_.runUntilIdle();
    // The last user (and its remembered password) is written on its own queue.
    lastuser::WaitForSaves();
  }
  // A failed ASSERT here leaves only this helper, so a caller that depends on being signed in
  // should check HasFatalFailure.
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

  // Members are destroyed in reverse order, so those the model relies on, such as the loop, home
  // and blocks, are declared before it.
  Loop loop_;
  shelltest::ShellHome home_;
  shelltest::ShellLogLines log_;
  Modules modules_;
  Blocks blocks_;
  std::unique_ptr<LoginModel> model_;
  std::unique_ptr<SafetySettingModel> safety_;
  // Atomic, so a test can change it while the probe reads it from another thread.
  std::atomic<bool> reachable_{true};
  // Returns a copy made under the lock, so the caller can walk it while further lookups are
  // recorded.
  std::vector<std::string> Resolved() {
    std::lock_guard<std::mutex> g(resolvedMu_);
    return resolved_;
  }
  std::mutex resolvedMu_;
  std::vector<std::string> resolved_;
  // The service handlers read these when a request arrives, not when they are registered, so a
  // test can set them after SetUp and change them between two sign-ins.
  bool answerAps_ = true;
  bool apsOk_ = true;
  u32 apsHttp_ = 200;
  u32 apsCode_ = 0;
  bool answerPlatform_ = true;
  u32 platformError_ = 1000;
};

}  // namespace shelltest

#endif  // SHELLTEST_LOGIN_BUS_FIXTURE_H
