// The login model on the whole stack: the bridge and the terminal API in
// front of the terminal stack in this process, the platform's fakes on
// loopback (access point, REST platform, signalling service), the model's
// main queue and the stack's timers on one manual clock. Each failure of a
// sign-in is made where a server would make it; what the fakes receive after
// the window was told shows whether anything of the stack stayed signed in
// or kept trying behind it.
#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "bridge/mtbridgeops.h"
#include "bridge/mtbridgepost.h"
#include "bridge/mtentityctrl.h"
#include "foundationtest/run_loop.h"
#include "lastuser.h"
#include "shellmodel/configfilecontroller.h"
#include "shellmodel/logindata.h"
#include "shellmodel/loginmodel.h"
#include "shellmodel/netstate.h"
#include "shelltest/login_blocks.h"
#include "shelltest/model_test.h"
#include "signalling/mtisv.h"
#include "signin_stack.h"
#include "tagged_log_lines.h"

namespace {

using signintest::kWaitMs;
using std::chrono::milliseconds;

constexpr char kUnknownHost[] = "unknown.example";
// The registration client opens a link.
constexpr char kConnecting[] = "[CMtIsvHandler::OnIsvRegistCmd]connect websocket";
// Every retry and keep-alive of the stack comes round in this much clock:
// the signalling retry (3 s), the access point's keep-alive (30 s), the
// platform's token retry (10 s, then 20 s) and its message fetch (60 s).
constexpr u32 kAfterMs = 90000;
// The clock moves in steps this long, so each timer fires near its time.
constexpr u32 kStepMs = 1000;

class LoginStack : public ::testing::Test {
 protected:
  void SetUp() override {
    signintest::AllLogLevelsOn();
    std::string why;
    ASSERT_TRUE(stack_.Start(&why)) << why;
    CreateMtEntity();
    MtEntityPtr()->InitMtApi(0);
    // The API is one more subscriber of the chain's answers than the session.
    for (const char* name : {signintest::kResult, signintest::kTokenRsp, signintest::kLoginRsp,
                             signintest::kAccountRsp}) {
      ASSERT_TRUE(nimbotest::Eventually([&] { return disptest::Subscribers(name).size() >= 2; })) << name;
    }
    ASSERT_TRUE(nimbotest::Eventually([] { return !disptest::Subscribers("Ev_MT_BLL_Conf_RegResult_Ntf").empty(); }));

    AppSettings settings = appSettings();
    settings.platformHost = "127.0.0.1";  // the fakes' certificates name the loopback address
    setAppSettings(settings);
    netstate::setReachabilityProbe([] { return true; });
    netstate::setResolver([](const std::string& host) { return host == kUnknownHost ? 0u : inet_addr("127.0.0.1"); });
    ConfigFileController::createSystemSettingConfigFile();
    NimboQenModel::setMtStarted(true);
    NimboQenModel::setMtTerminalTypeName("Nimbo");
    NimboQenModel::setMtAppVersion("V6.1.0.3.0.20250101");
    model_ = std::make_unique<LoginModel>();
    model_->setViewControllerIsFirstResponse(true);
    blocks_.Install(*model_);
    LoginData& d = *model_->loginData();
    d.userName = stack_.account().user;
    d.password = stack_.account().password;
    d.version = "6.1.0.3.0";
    d.modelName = "RI RARO";
  }
  void TearDown() override {
    model_.reset();
    loop_.runUntilIdle();
    lastuser::WaitForSaves();
    netstate::setReachabilityProbe(nullptr);
    netstate::setResolver(nullptr);
    if (MtEntityPtr() != nullptr) MtEntityPtr()->UninitMtApi();
    MtBrQueue()->sync([] {});
    DestroyMtEntity();
    MtBrSetOps(nullptr);
    stack_.Stop();
  }

  // The stack's timers and the model's main queue, step by step.
  void Advance(u32 ms) {
    for (u32 done = 0; done < ms; done += kStepMs) {
      stack_.Advance(kStepMs);
      loop_.advance(std::chrono::nanoseconds(0));
    }
  }
  bool WaitBlock(const std::string& call, size_t n = 1) {
    return loop_.runUntil([&] { return blocks_.Count(call) >= n; }, kWaitMs);
  }
  // The sign-outs that followed the failure have reached the services:
  // signalling, platform API and access point (whose first logout opened
  // the access-point login when the sign-in got that far).
  void WaitSignedOut(bool apsLoggedIn) {
    ASSERT_TRUE(log_.Wait("[CMtIsvHandler::OnIsvUnRegistCmd]", 1, kWaitMs)) << log_.All();
    ASSERT_TRUE(log_.Wait("[CMtRestMsgLoginHandler::PlatformLogOutMsgHandler]", 1, kWaitMs)) << log_.All();
    ASSERT_TRUE(log_.Wait("[OnLogoutApsServer] end", apsLoggedIn ? 2 : 1, kWaitMs)) << log_.All();
    ASSERT_TRUE(stack_.SettleService());
  }
  // From now on no server hears from the stack, however long it runs, and
  // the window is told nothing more.
  void ExpectNothingMore() {
    cloudsim::SignallingServer& sig = stack_.signalling();
    EXPECT_TRUE(sig.WaitForOpenLinks(0, milliseconds(kWaitMs))) << "a signalling link stayed open";
    stack_.aps().http().ClearRecords();
    stack_.platform().ClearRecords();
    const size_t links = sig.Accepted();
    const size_t registrations = sig.Requests("MT_CVS_USER_REGIST_REQ").size();
    const size_t connecting = log_.Count(kConnecting);
    const std::vector<std::string> calls = blocks_.calls;
    Advance(kAfterMs);
    EXPECT_EQ(log_.Count(kConnecting), connecting) << "the registration client kept trying";
    for (const cloudsim::RecordedRequest& r : stack_.aps().http().Requests()) ADD_FAILURE() << "access point: " << r.path;
    for (const cloudsim::RecordedRequest& r : stack_.platform().Requests()) ADD_FAILURE() << "platform: " << r.path;
    EXPECT_EQ(sig.Accepted(), links);
    EXPECT_EQ(sig.Requests("MT_CVS_USER_REGIST_REQ").size(), registrations);
    EXPECT_EQ(blocks_.calls, calls);
    EXPECT_EQ(model_->loginState(), kLoginStateIdle);
    EXPECT_FALSE(model_->loginTimerRunning());
  }

  // The access point got the login request (the model runs on the loop).
  bool LoginAsked() {
    return loop_.runUntil([&] { return !stack_.aps().http().Requests().empty(); }, kWaitMs);
  }
  static const char* DrippingPath(bool token) {
    return token ? "/api/v1/system/token" : "/api/v1/system/digest_login";
  }
  // The platform got a request for path (the model runs on the loop).
  bool PlatformAsked(const std::string& path) {
    return loop_.runUntil(
        [&] {
          for (const cloudsim::RecordedRequest& r : stack_.platform().Requests())
            if (r.path == path) return true;
          return false;
        },
        kWaitMs);
  }
  void ExpectClosedByThePlatformsClient(uint64_t id) {
    ASSERT_TRUE(stack_.platform().server().WaitForClosed(id, milliseconds(kWaitMs))) << log_.All();
  }
  // The access point saw the client close that connection.
  void ExpectClosedByTheClient(uint64_t id) {
    cloudsim::HttpServer& http = stack_.aps().http();
    ASSERT_TRUE(http.WaitForClosed(id, milliseconds(kWaitMs))) << log_.All();
    for (const cloudsim::ConnectionRecord& r : http.Connections()) {
      if (r.id == id) {
        EXPECT_EQ(r.closed, cloudsim::CloseReason::kPeerClosed);
      }
    }
  }

  shelltest::ShellHome home_;
  foundationtest::TestRunLoop loop_{signintest::StackClock()};
  signintest::SigninStack stack_;
  srvtest::LogLines log_;
  shelltest::Blocks blocks_;
  std::unique_ptr<LoginModel> model_;
};

// The rows of the login model's failure table that reach a server, each
// with the login form in front.
enum class Fault {
  kAddress,
  kAps,
  kToken,
  kPlatform,
  kRefused,
  kRefusedForGood,
  kSilence,
  kApsUntrusted,
  kApsWrongHost,
  kApsNobodyListens,
  kApsDrips,
  kApsIncomplete,
  kTokenOversized,
  kTokenNotUtf8,
  kTokenDrips,
  kPlatformDrips,
};

constexpr char kTryLater[] = "登录失败，请稍后再试。";

struct FailureCase {
  Fault fault;
  const char* name;
  std::vector<std::string> calls;  // what the window is told, in order
  bool account;                    // and the account record, at any point
  const char* text;                // the window's line for the last call's code
  const char* logged = nullptr;    // the reason, in the log and nowhere in the window
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

const FailureCase kFailures[] = {
    {Fault::kAddress, "AddressUnresolved", {"state 1", "prepare 0 1", "result 0 21000"}, false, kTryLater},
    {Fault::kAps, "AccessPointRefuses", {"state 1", "result 0 22002"}, false, "用户名或密码错误！"},
    {Fault::kToken, "AccountTokenRefused", {"state 1", "result 0 21000"}, false, kTryLater},
    {Fault::kPlatform, "PlatformLoginRefused", {"state 1", "result 0 21000"}, false, kTryLater},
    // The registration client retries this refusal by itself, 3 s later.
    {Fault::kRefused, "RegistrationRefused", {"state 1", "result 0 6"}, true, kTryLater},
    // And not this one ("other device in a meeting").
    {Fault::kRefusedForGood, "RegistrationRefusedForGood", {"state 1", "result 0 161"}, true,
     "其他设备正在会议中，登录失败！"},
    // The signalling service does not take the link: the client tries again
    // every 3 s without a word to the window, until the login timer ends it.
    {Fault::kSilence, "SignallingUnreachable", {"state 1", "result 0 21000"}, true, kTryLater},
    // The access point gives no reply to read: the window says "try again
    // later", or that there is no connection; why, the log says.
    {Fault::kApsUntrusted, "AccessPointCertificateUntrusted", {"state 1", "result 0 24002"}, false, kTryLater,
     "the server's certificate is not trusted"},
    {Fault::kApsWrongHost, "AccessPointCertificateForAnotherHost", {"state 1", "result 0 24003"}, false,
     kTryLater, "the server's certificate is for another host"},
    {Fault::kApsNobodyListens, "AccessPointRefusesTheConnection", {"state 1", "result 0 24001"}, false,
     "连接失败，请检查网络或服务器地址", "no connection to the server"},
    // A byte a second is no answer: the login timer gives up on it, and the
    // connection closes with it.
    {Fault::kApsDrips, "AccessPointDripsItsReply", {"state 1", "result 0 21000"}, false, kTryLater,
     "no reply yet to the login request"},
    // A success code alone is a failure, at once.
    {Fault::kApsIncomplete, "AccessPointSuccessWithoutServers", {"state 1", "result 0 24006"}, false, kTryLater,
     "a success reply without plat_api address"},
    // A token no platform issues is refused once, not retried.
    {Fault::kTokenOversized, "AccountTokenOfAMegabyte", {"state 1", "result 0 21000"}, false, kTryLater,
     "account token not a token"},
    {Fault::kTokenNotUtf8, "AccountTokenNotUtf8", {"state 1", "result 0 21000"}, false, kTryLater,
     "account token not a token"},
    // A byte a second is no answer: the login timer gives up on it, and its
    // connection closes. The HTTP layer's idle time-out is as long, so in the
    // same clock step it may end the transfer first; either way the log says
    // that no reply came.
    {Fault::kTokenDrips, "AccountTokenDrips", {"state 1", "result 0 21000"}, false, kTryLater,
     "no reply"},
    {Fault::kPlatformDrips, "PlatformLoginDrips", {"state 1", "result 0 21000"}, false, kTryLater,
     "no reply"},
};

// The code of a "result 0 <code>" call.
uint64_t CodeOf(const std::string& call) { return std::stoull(call.substr(call.rfind(' ') + 1)); }

class LoginStackFailure : public LoginStack, public ::testing::WithParamInterface<FailureCase> {};

// The window's one report comes with the refusal, or with the login timer
// for silence; then nothing of the stack stays signed in or keeps trying.
TEST_P(LoginStackFailure, TheWindowIsToldOnceAndNoServerHearsMore) {
  const FailureCase& c = GetParam();
  cloudsim::Response refusal = cloudsim::Response::Json(200, "{\"success\":false,\"error_code\":20001}");
  std::unique_ptr<cloudsim::ApsServer> other;
  auto moveTo = [&](cloudsim::CertKind cert) {
    other = stack_.MakeAps(cert);
    ASSERT_TRUE(stack_.SetApsLoginPort(other->port()));
  };
  switch (c.fault) {
    case Fault::kAddress:
      model_->loginData()->isAutoLoginAddress = false;
      model_->loginData()->address = kUnknownHost;
      break;
    case Fault::kAps: stack_.aps().PushLoginCode(22002); break;
    case Fault::kToken: stack_.platform().Script("*", "/api/v1/system/token", refusal); break;
    case Fault::kPlatform: stack_.platform().Script("*", "/api/v1/system/digest_login", refusal); break;
    case Fault::kRefused:
      stack_.signalling().ScriptRegistrations({{cloudsim::RegistrationStep::kRefuse, 40000}});
      break;
    case Fault::kRefusedForGood:
      stack_.signalling().ScriptRegistrations({{cloudsim::RegistrationStep::kRefuse, 30330}});
      break;
    case Fault::kSilence: stack_.signalling().Stop(); break;
    case Fault::kApsUntrusted: moveTo(cloudsim::CertKind::kUntrusted); break;
    case Fault::kApsWrongHost: moveTo(cloudsim::CertKind::kWrongName); break;
    case Fault::kApsNobodyListens: {
      u16 closed = 0;
      {
        auto gone = stack_.MakeAps(cloudsim::CertKind::kValid);
        closed = gone->port();
      }
      ASSERT_TRUE(stack_.SetApsLoginPort(closed));
      break;
    }
    case Fault::kApsDrips: stack_.aps().PushDripLogin(1000); break;
    case Fault::kApsIncomplete:
      stack_.aps().PushLogin(cloudsim::Response::Json(200, "{\"m_dwErrorId\":0}"));
      break;
    case Fault::kTokenOversized:
      stack_.platform().Script("*", "/api/v1/system/token",
                               cloudsim::Response::Json(200, "{\"success\":true,\"account_token\":\"" +
                                                                 std::string(1 << 20, 't') + "\",\"more\":\"" +
                                                                 std::string(1 << 20, 'm') + "\"}"));
      break;
    case Fault::kTokenNotUtf8:
      stack_.platform().Script("*", "/api/v1/system/token",
                               cloudsim::Response::Json(200, "{\"success\":true,\"account_token\":\"t\xff\xfe\xc0\"}"));
      break;
    case Fault::kTokenDrips: {
      cloudsim::Response drip = cloudsim::Response::Json(200, "{\"success\":true,\"account_token\":\"t-drip\"}");
      drip.drip_ms = 1000;
      stack_.platform().Script("*", "/api/v1/system/token", drip);
      break;
    }
    case Fault::kPlatformDrips: {
      cloudsim::Response drip = cloudsim::Response::Json(200, "{\"success\":true}");
      drip.drip_ms = 1000;
      stack_.platform().Script("*", "/api/v1/system/digest_login", drip);
      break;
    }
  }
  model_->login(true, false);
  const std::string& reported = c.calls.back();
  if (c.fault == Fault::kAddress) {
    ASSERT_TRUE(WaitBlock("prepare 0 1"));
  } else if (c.fault == Fault::kSilence) {
    // The clock moves once every other step has answered.
    ASSERT_TRUE(WaitBlock("userinfo 1")) << log_.All();
    ASSERT_TRUE(log_.Wait(kConnecting, 1, kWaitMs)) << log_.All();
  } else if (c.fault == Fault::kApsDrips) {
    ASSERT_TRUE(LoginAsked()) << log_.All();
  } else if (c.fault == Fault::kTokenDrips || c.fault == Fault::kPlatformDrips) {
    ASSERT_TRUE(PlatformAsked(DrippingPath(c.fault == Fault::kTokenDrips))) << log_.All();
  }
  const bool timed = c.fault == Fault::kAddress || c.fault == Fault::kSilence || c.fault == Fault::kApsDrips ||
                     c.fault == Fault::kTokenDrips || c.fault == Fault::kPlatformDrips;
  if (timed) {
    EXPECT_EQ(blocks_.Count(reported), 0u);
    Advance(LoginModel::kLoginTimeout.count() * 1000);
  }
  ASSERT_TRUE(WaitBlock(reported)) << log_.All();
  if (c.account) {
    EXPECT_TRUE(WaitBlock("userinfo 1"));
  }
  EXPECT_EQ(blocks_.Without("userinfo 1"), c.calls);
  // What the window shows for it, and that the reason stays in the log.
  const std::optional<std::string> text = LoginFailText(CodeOf(reported));
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, c.text);
  if (c.logged != nullptr) {
    EXPECT_TRUE(log_.Wait(c.logged, 1, kWaitMs)) << log_.All();
    EXPECT_EQ(text->find(c.logged), std::string::npos);
    for (const char* word : {"certificate", "connection", "reply", "127.0.0.1"}) {
      EXPECT_EQ(text->find(word), std::string::npos) << word;
    }
  }
  if (c.fault == Fault::kApsDrips) {
    // Given up, the request is gone with its connection, at the time-out.
    ExpectClosedByTheClient(stack_.aps().http().Requests().front().connection_id);
  }
  if (c.fault == Fault::kTokenDrips || c.fault == Fault::kPlatformDrips) {
    for (const cloudsim::RecordedRequest& r : stack_.platform().Requests())
      if (r.path == DrippingPath(c.fault == Fault::kTokenDrips)) ExpectClosedByThePlatformsClient(r.connection_id);
  }
  WaitSignedOut(c.fault != Fault::kAddress);
  if (other) other->http().ClearRecords();
  ExpectNothingMore();
  if (other) {
    EXPECT_TRUE(other->http().Requests().empty());
  }
  EXPECT_FALSE(NimboQenModel::getLoginPlatformApiSuccess());
  if (c.fault == Fault::kAddress) {
    EXPECT_TRUE(stack_.aps().http().Requests().empty());
    EXPECT_EQ(stack_.signalling().Accepted(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(FailureTable, LoginStackFailure, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase>& row) { return row.param.name; });

// Behind the main panel (a background re-login) the registration client's
// retry goes on, and its success is what the panel shows: the stack signed
// in and the model too.
TEST_F(LoginStack, BehindThePanelARetriedRegistrationSignsIn) {
  stack_.signalling().ScriptRegistrations({{cloudsim::RegistrationStep::kRefuse, 40000}});
  model_->setViewControllerIsFirstResponse(false);
  model_->login(false, false);
  ASSERT_TRUE(WaitBlock("result 0 6")) << log_.All();
  EXPECT_EQ(model_->loginState(), kLoginStateIdle);
  Advance(MT_ISV_RETRY_MS + kStepMs);
  ASSERT_TRUE(WaitBlock("result 1 100")) << log_.All();
  EXPECT_EQ(blocks_.Without("userinfo 1"), (std::vector<std::string>{"state 1", "result 0 6", "result 1 100"}));
  EXPECT_EQ(model_->loginState(), kLoginStateLoggedIn);
  EXPECT_EQ(stack_.signalling().Requests("MT_CVS_USER_REGIST_REQ").size(), 2u);
  EXPECT_EQ(stack_.signalling().OpenLinks(), 1u);
  EXPECT_EQ(log_.Count("[CMtIsvHandler::OnIsvUnRegistCmd]"), 0u);
  // Signed in, the access point's session is kept alive.
  stack_.aps().http().ClearRecords();
  Advance(30000 + kStepMs);
  EXPECT_TRUE(stack_.aps().http().WaitForRequests(1, milliseconds(kWaitMs)));
}

// An account information the panel could not show whom it is for is a
// failed sign-in with its own line, in each way a reply can be broken; and
// a registration that came first is not shown as signed in.
struct AccountCase {
  const char* name;
  std::string body;
};

void PrintTo(const AccountCase& c, std::ostream* os) { *os << c.name; }

class LoginStackAccount : public LoginStack, public ::testing::WithParamInterface<AccountCase> {};

TEST_P(LoginStackAccount, ABrokenAccountInformationFailsTheSignInWithItsText) {
  stack_.platform().Script("*", "/api/v1/esb/account_info", cloudsim::Response::Json(200, GetParam().body));
  model_->login(true, false);
  ASSERT_TRUE(WaitBlock("result 0 24007")) << log_.All();
  EXPECT_EQ(blocks_.calls, (std::vector<std::string>{"state 1", "result 0 24007"}));
  EXPECT_EQ(LoginFailText(24007), std::optional<std::string>("账户信息读取失败，请稍后再试。"));
  EXPECT_EQ(model_->loginState(), kLoginStateIdle);
  EXPECT_FALSE(NimboQenModel::getLoginUserContactData());
  WaitSignedOut(true);
  // The registration's link was under way: it comes up, and is dropped.
  ASSERT_TRUE(stack_.signalling().WaitForLinks(1, milliseconds(kWaitMs)));
  ExpectNothingMore();
}

const AccountCase kAccountCases[] = {
    {"NoUser", "{\"success\":true,\"result_data\":{}}"},
    {"ResultNotAnObject", "{\"success\":true,\"result_data\":\"x\"}"},
    {"NoName", "{\"success\":true,\"result_data\":{\"user\":{\"stid\":\"st-1\"}}}"},
    {"ANameThatIsNoText", "{\"success\":true,\"result_data\":{\"user\":{\"stid\":\"st-1\",\"name\":5}}}"},
    {"AnotherAccount", "{\"success\":true,\"result_data\":{\"user\":{\"stid\":\"st-9\",\"name\":\"Bob\"}}}"},
    {"AMegabyteOfName", "{\"success\":true,\"result_data\":{\"user\":{\"stid\":\"st-1\",\"name\":\"" +
                            std::string(1 << 20, 'n') + "\"}}}"},
};

INSTANTIATE_TEST_SUITE_P(BrokenReplies, LoginStackAccount, ::testing::ValuesIn(kAccountCases),
                         [](const ::testing::TestParamInfo<AccountCase>& row) { return row.param.name; });

// A platform that drops the kept-alive connection of its digest challenge
// without saying so meets the signed login there: it goes once more on a
// new connection and the sign-in goes through.
class LoginStackHangingUp : public LoginStack {
 protected:
  void SetUp() override {
    stack_.SetPlatformHangsUpAfterChallenge(true);
    LoginStack::SetUp();
  }
};

TEST_F(LoginStackHangingUp, TheSignedLoginGoesOnceMoreOnANewConnection) {
  model_->login(true, false);
  ASSERT_TRUE(WaitBlock("result 1 100")) << log_.All();
  std::vector<cloudsim::RecordedRequest> logins;
  for (const cloudsim::RecordedRequest& r : stack_.platform().Requests())
    if (r.path == "/api/v1/system/digest_login") logins.push_back(r);
  // The challenged one, the signed one the platform dropped, the signed one again.
  ASSERT_EQ(logins.size(), 3u);
  EXPECT_EQ(logins[0].connection_id, logins[1].connection_id);
  EXPECT_NE(logins[1].connection_id, logins[2].connection_id);
  EXPECT_EQ(model_->loginState(), kLoginStateLoggedIn);
}

// Behind the panel the login timer gives up an access-point login that is
// still dripping its reply too: the connection closes then, not at the next
// sign-in.
TEST_F(LoginStack, BehindThePanelTheTimeOutGivesUpALoginStillDripping) {
  stack_.aps().PushDripLogin(1000);
  model_->setViewControllerIsFirstResponse(false);
  model_->login(false, false);
  ASSERT_TRUE(LoginAsked()) << log_.All();
  const uint64_t id = stack_.aps().http().Requests().front().connection_id;
  Advance(LoginModel::kLoginTimeout.count() * 1000 - kStepMs);
  EXPECT_EQ(blocks_.calls, std::vector<std::string>{"state 1"});
  Advance(kStepMs);
  ASSERT_TRUE(WaitBlock("result 0 21000")) << log_.All();
  ExpectClosedByTheClient(id);
  EXPECT_TRUE(log_.Wait("no reply yet to the login request", 1, kWaitMs)) << log_.All();
  EXPECT_EQ(model_->loginState(), kLoginStateIdle);
}

}  // namespace
