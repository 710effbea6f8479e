// The login model and the telnet switch on the real API and bus, on the
// manual clock (the fixture: shelltest/login_bus_fixture.h).
#include "shelltest/login_bus_fixture.h"

#include <unistd.h>

namespace {

using apitest::Got;
using apitest::Msg;
using shelltest::g_modules;
using shelltest::RaiseAccount;
using shelltest::RaiseCsv;
using shelltest::RaiseRest;
using shelltest::kStid;
using LoginBus = shelltest::LoginBusFixture<foundationtest::TestRunLoop>;

// Follows one complete sign-in from the blocks the window sees, through the requests sent to each
// server, down to what is saved on disk and in the password store.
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
  // inet_addr yields network byte order, the order in which the entry carries the address.
  EXPECT_EQ(list->srv_addr_list(0).aps_login_ip(), inet_addr("127.0.0.9"));
  EXPECT_TRUE(list->srv_addr_list(0).is_ip_svr());
  EXPECT_EQ(Resolved(), (std::vector<std::string>{"aps.nimbo.example"}));
  // The access-point login, then the platform login.
  const std::vector<Got> aps = Named("Ev_MT_BLL_LoginApsSvr_Cmd");
  ASSERT_EQ(aps.size(), 1u);
  const auto* param = aps[0].Body<mt::TMtApsLoginParam>();
  EXPECT_EQ(param->username(), "zhangsan");
  EXPECT_EQ(param->password(), "secret-1");
  // The access point gets the bare version number, whereas the registration below carries the "V"
  // and the build date as well.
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
  // The saves have to finish first, or the user list could be read before it is written.
  lastuser::WaitForSaves();
  auto users = ConfigFileController::getSystemAllLoginUserArray();
  ASSERT_TRUE(users);
  const foundation::PlistDict& first = *users->front().dict();
  EXPECT_EQ(*first.at(kUsernameKey).string(), "zhangsan");
  // The password goes to the store alone: the saved entry has no field for it, and the log must
  // not contain it either.
  EXPECT_EQ(first.size(), 3u) << "only the user name and the two choices are kept";
  EXPECT_EQ(home_.passwords.Get("zhangsan"), "secret-1");
  EXPECT_EQ(log_.Count("secret-1"), 0u);
}

// Two sign-ins give one lookup each: first the typed address, then, with the automatic choice on,
// the configured domain.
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

// The first start makes the settings file after the login window: until
// then the address is the automatic one, not an empty typed one.
TEST_F(LoginBus, WithoutTheSettingsFileTheAddressIsAutomatic) {
  const std::optional<std::string> path = ConfigFileController::getSystemSettingPath();
  ASSERT_TRUE(path);
  // unlink returns 0 only if the file was there, so the test really goes from an existing file to
  // none.
  ASSERT_EQ(unlink(path->c_str()), 0);
  EXPECT_TRUE(Model().loginData()->isAutoLoginAddress);
  Fill();
  Model().login(true, false);
  ASSERT_TRUE(WaitState(kLoginStateLoggedIn));
  EXPECT_EQ(Resolved(), std::vector<std::string>{"aps.nimbo.example"});
}

// The failed lookup is told in two parts: "prepare 0 1" and the idle state come at once, while the
// result 21000 waits for the login timer, which keeps running although nothing was sent.
TEST_F(LoginBus, AnAddressThatDoesNotResolveFailsAtOnceAndTheTimerReportsAMinuteLater) {
  Fill();
  Model().loginData()->isAutoLoginAddress = false;
  Model().loginData()->address = "unknown.example";
  Model().login(true, false);
  ASSERT_TRUE(WaitBlock("prepare 0 1"));
  EXPECT_EQ(Model().loginState(), kLoginStateIdle);
  EXPECT_EQ(log_.Count("域名解析失败"), 1u);
  EXPECT_TRUE(Model().loginTimerRunning());
  // Stopping one second short and then adding that second pins the report to the end of the
  // time-out.
  loop_.advance(LoginModel::kLoginTimeout - std::chrono::seconds(1));
  EXPECT_EQ(blocks_.Count("result 0 21000"), 0u);
  loop_.advance(std::chrono::seconds(1));
  EXPECT_EQ(blocks_.Count("result 0 21000"), 1u);
  EXPECT_TRUE(Named("Ev_MT_BLL_LoginApsSvr_Cmd").empty());
}

TEST_F(LoginBus, AccessPointRefusalsReportTheirCodes) {
  // Codes 22002 and 22007 are reported unchanged, with HTTP 200 as well as 500; the codes 0 and 1
  // become 21000. The same refusal marks the automatic password as wrong only with the panel in
  // front: the two rows for 200 and 22002 differ in nothing else.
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
    // A fresh model for each row keeps the wrong-password mark of one refusal out of the next.
    model_.reset();
    blocks_.calls.clear();
    apsOk_ = false;
    apsHttp_ = c.http;
    apsCode_ = c.code;
    Fill();
    // The flag says that the form is in front, so it is the opposite of panelInFront.
    Model().setViewControllerIsFirstResponse(!c.panelInFront);
    Model().login(true, false);
    ASSERT_TRUE(WaitBlock(c.reported));
    EXPECT_EQ(Model().loginState(), kLoginStateIdle);
    EXPECT_FALSE(Model().loginTimerRunning());
    EXPECT_EQ(Model().isAutoLoginPasswordWrong(), c.passwordWrong);
  }
}

// Once a refusal behind the panel has set the wrong-password mark, neither login nor logout sends
// anything. Only logoutWhenAutoLoginPasswordWrong clears the mark and signs out.
TEST_F(LoginBus, ARefusedBackgroundPasswordHoldsSignInAndOutUntilAcknowledged) {
  apsOk_ = false;
  apsCode_ = 22002;
  Fill();
  Model().setViewControllerIsFirstResponse(false);
  Model().login(false, false);
  ASSERT_TRUE(WaitBlock("result 0 22002"));
  ASSERT_TRUE(Model().isAutoLoginPasswordWrong());
  // Dropping the requests of the refused sign-in makes the empty lists below speak for the two
  // held calls alone.
  service().Clear();
  Model().login(true, false);
  Model().logout(true, false);
  // Gives a request that should not exist time to arrive; lists read straight after the calls
  // would prove little.
  Settle();
  EXPECT_TRUE(Named("Ev_MT_BLL_LoginApsSvr_Cmd").empty());
  EXPECT_TRUE(Named("Ev_MT_BLL_LogoutApsSvr_Cmd").empty());
  Model().logoutWhenAutoLoginPasswordWrong();
  ASSERT_TRUE(WaitBlock("logout 0 1"));
  EXPECT_FALSE(Model().isAutoLoginPasswordWrong());
  // The form comes back with nothing of the sign-in behind it.
  EXPECT_EQ(Named("Ev_MT_BLL_LogoutApsSvr_Cmd").size(), 1u);
  EXPECT_EQ(Named("Ev_MT_BLL_RestPlatformAPILogOut_Cmd").size(), 1u);
}

// Every failure the window is told of ends the sign-in, a refusal when it
// arrives and silence at the timer. With the form in front the servers the
// steps reached are signed out, as nothing later would be shown there; with
// the main panel in front the stack's own retries go on and the panel shows
// what they bring.
TEST_F(LoginBus, AFailureSignsOutOfEveryServerWhenTheFormIsInFront) {
  // The first four steps fail by an answer. With kSilence and kChangeGk no refusal comes, so the
  // report is left to the timer.
  enum Step { kAps, kToken, kPlatform, kCsv, kSilence, kChangeGk };
  const struct {
    Step step;
    const char* name;
    const char* reported;
  } cases[] = {
      {kAps, "access point", "result 0 22002"},     {kToken, "token", "result 0 21000"},
      {kPlatform, "platform", "result 0 21000"},     {kCsv, "signalling", "result 0 6"},
      {kSilence, "no answer", "result 0 21000"},     {kChangeGk, "23004 only", "result 0 21000"},
  };
  for (bool panelInFront : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (panelInFront ? ", panel in front" : ", form in front"));
      model_.reset();
      // The order matters: traffic from the model just dropped has to arrive before the recorders
      // are cleared, or it would be counted in this round.
      Settle();
      service().Clear();
      blocks_.calls.clear();
      log_.Clear();
      // This mark is static and outlives the model, so a success from an earlier round would spoil
      // the check further down.
      NimboQenModel::setLoginPlatformApiSuccess(false);
      // Each round breaks one step and sets the others to their good answers: 1000 for the token
      // and the platform, 100 for the registration.
      answerAps_ = c.step != kSilence;
      apsOk_ = c.step != kAps;
      apsCode_ = c.step == kAps ? 22002 : c.step == kChangeGk ? 23004 : 0;
      modules_.tokenError = c.step == kToken ? 1001 : 1000;
      platformError_ = c.step == kPlatform ? 20001 : 1000;
      modules_.csvReason = c.step == kCsv ? 6 : 100;
      // The module record is not cleared between rounds, so this round's logouts are counted as a
      // difference.
      const size_t csvLogouts = modules_.Count("csv logout");
      Fill();
      Model().setViewControllerIsFirstResponse(!panelInFront);
      Model().login(true, false);
      // These rounds first wait until the request is out, or until the 23004 answer has been
      // logged, and check that nothing but "state 1" was reported. Only then does the clock move;
      // moving it earlier could end the sign-in before the step under test was reached.
      if (c.step == kSilence || c.step == kChangeGk) {
        ASSERT_TRUE(loop_.runUntil([&] {
          return c.step == kSilence ? !service().Named("Ev_MT_BLL_LoginApsSvr_Cmd").empty()
                                    : log_.Count("emLoginAPS_CHANGE_GK") > 0;
        }));
        Settle();
        EXPECT_EQ(blocks_.calls, std::vector<std::string>{"state 1"});
        loop_.advance(LoginModel::kLoginTimeout);
      }
      ASSERT_TRUE(WaitBlock(c.reported)) << log_.Joined();
      Settle();
      // The registration is the last step and follows the account information, so its refusal
      // alone comes after "userinfo 1".
      const std::vector<std::string> calls = c.step == kCsv
                                                 ? std::vector<std::string>{"state 1", "userinfo 1", c.reported}
                                                 : std::vector<std::string>{"state 1", c.reported};
      EXPECT_EQ(blocks_.calls, calls);
      EXPECT_EQ(Model().loginState(), kLoginStateIdle);
      EXPECT_FALSE(Model().loginTimerRunning());
      // Only a registration's refusal leaves the platform signed in, and only
      // behind the panel, whose reconnection it is.
      EXPECT_EQ(NimboQenModel::getLoginPlatformApiSuccess(), panelInFront && c.step == kCsv);
      const size_t signedOut = panelInFront ? 0 : 1;
      EXPECT_EQ(modules_.Count("csv logout") - csvLogouts, signedOut);
      EXPECT_EQ(Named("Ev_MT_BLL_RestPlatformAPILogOut_Cmd").size(), signedOut);
      // The first one opened the access-point login; behind the panel the
      // time-out gives up an access-point login still waiting.
      const size_t givenUp = panelInFront && c.step == kSilence ? 1 : 0;
      // With the form in front this is 1 + 1 + 0 = 2. Behind the panel a silent access point gives
      // 1 + 0 + 1 = 2, and the other failures leave just the opening one.
      EXPECT_EQ(Named("Ev_MT_BLL_LogoutApsSvr_Cmd").size(), 1 + signedOut + givenUp);
      // One report: the timer has nothing left to say.
      loop_.advance(LoginModel::kLoginTimeout);
      // The list is compared again after another full time-out, which would show a second report
      // from a timer left running.
      EXPECT_EQ(blocks_.calls, calls);
    }
  }
}

// The panel shows whom it signed in: an account information without its
// account (unreadable, or no user in it) or of another account fails the
// sign-in with its own text instead of leaving a nameless panel.
TEST_F(LoginBus, AnAccountInformationWithoutItsAccountFailsTheSignIn) {
  // Only the third row carries the account that signed in. The second shows that a name without
  // the identifier is not enough, the fourth that another account's identifier is refused even
  // with a name.
  const struct {
    const char* stid;  // of the account information
    const char* name;
    bool taken;
  } cases[] = {
      {"", "", false},
      {"", "张三", false},
      {kStid, "张三", true},
      {"stid-other", "李四", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.stid) + " " + c.name);
    model_.reset();
    blocks_.calls.clear();
    log_.Clear();
    // The contact is static too; without this reset the one taken in the third row would still be
    // there in the fourth.
    NimboQenModel::setLoginUserContactData(nullptr);
    // With the automatic answer off, the test supplies the account information itself, row by row.
    modules_.answerAccount = false;
    const size_t asked = modules_.Count("account zhangsan");
    Fill();
    Model().login(true, false);
    // The comparison with the earlier count waits for this round's request; answering before it
    // was made would test a different case.
    ASSERT_TRUE(loop_.runUntil([&] { return modules_.Count("account zhangsan") > asked; })) << log_.Joined();
    RaiseAccount(c.stid, c.name);
    if (c.taken) {
      ASSERT_TRUE(WaitState(kLoginStateLoggedIn)) << log_.Joined();
    } else {
      ASSERT_TRUE(WaitBlock("result 0 24007")) << log_.Joined();
    }
    Settle();
    auto contact = NimboQenModel::getLoginUserContactData();
    if (!c.taken) {
      EXPECT_EQ(Model().loginState(), kLoginStateIdle);
      EXPECT_FALSE(contact);
      EXPECT_EQ(blocks_.Count("userinfo 1"), 0u);
      // The sign-in ends with 24007 alone, and no success is reported for it before or afterwards.
      EXPECT_EQ(blocks_.Count("result 0 24007"), 1u);
      EXPECT_EQ(blocks_.Count("result 1 100"), 0u);
      continue;
    }
    ASSERT_TRUE(contact);
    EXPECT_EQ(blocks_.Count("userinfo 1"), 1u);
    EXPECT_EQ(blocks_.Count("result 0 24007"), 0u);
    EXPECT_EQ(contact->stid, kStid);
    EXPECT_EQ(contact->name, c.name);
    EXPECT_EQ(contact->virtualRoomId, "9100001");
    EXPECT_EQ(contact->e164, "1234567890123");
  }
}

TEST_F(LoginBus, ACancelledSignInIgnoresLateAnswersButKeepsTheAccountRecord) {
  // A silent access point keeps the sign-in at its first step, so the cancel surely meets it while
  // it is running.
  answerAps_ = false;
  Fill();
  Model().login(true, false);
  ASSERT_TRUE(loop_.runUntil([&] { return !service().Named("Ev_MT_BLL_LoginApsSvr_Cmd").empty(); }));
  Model().cancelLogin();
  EXPECT_EQ(Model().loginState(), kLoginStateCancelled);
  EXPECT_FALSE(Model().loginTimerRunning());
  // The cancel signs out of every server, including those this sign-in had not reached.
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
  // The account information is still taken and announced after the cancel, but no result follows
  // and the state stays cancelled.
  EXPECT_EQ(blocks_.calls, (std::vector<std::string>{"state 1", "userinfo 1"}));
  // The late access-point success must not carry the chain on to its next step, the token request.
  EXPECT_EQ(modules_.Count("token"), 0u);
  EXPECT_GE(log_.Count("_loginState == CancelLogin"), 4u);
  EXPECT_EQ(NimboQenModel::getLoginUserContactData()->name, "迟到");
  // A cancel when nothing runs changes nothing.
  Model().cancelLogin();
  // The second cancel finds the state already at 2 and is logged as a change from 2 to 2 that was
  // stopped.
  EXPECT_EQ(log_.Count("Login,ChangeLoginState stop,oldState:2,newState:2"), 1u);
}

TEST_F(LoginBus, LateRegistrationWithTheFormInFrontIsIgnoredAndSignedOut) {
  Fill();
  Model();
  RaiseCsv(100);
  Settle();
  EXPECT_EQ(Model().loginState(), kLoginStateIdle);
  EXPECT_TRUE(blocks_.calls.empty());
  EXPECT_EQ(modules_.Count("csv logout"), 1u) << "left registered behind the form";
  lastuser::WaitForSaves();
  // No value at all, rather than an empty list: a registration outside a sign-in must not record a
  // user.
  EXPECT_EQ(ConfigFileController::getSystemAllLoginUserArray(), std::nullopt);
}

TEST_F(LoginBus, ARegistrationThatALogoutOvertookReportsSuccessButStaysSigningOut) {
  SignIn();
  // With the automatic answer off, the logout stays open until the test itself raises the reasons,
  // first 100 and then 90.
  modules_.answerCsv = false;
  Model().setViewControllerIsFirstResponse(false);
  Model().logout(false, false);  // a system logout waits for reason 90
  EXPECT_EQ(Model().loginState(), kLoginStateLoggingOut);
  RaiseCsv(100);
  // The first such result came from SignIn, so the late registration has to bring the second.
  ASSERT_TRUE(WaitBlock("result 1 100", 2));
  EXPECT_EQ(Model().loginState(), kLoginStateLoggingOut);
  RaiseCsv(90);
  // The logout was started with false, hence the final 0; the tests that call logout(true, ...)
  // get "logout 0 1".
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
    // Checked without any waiting: the logout has to be complete when the call returns, not when a
    // server answers.
    EXPECT_EQ(blocks_.calls.back(), "logout 0 1");
    EXPECT_EQ(Model().loginState(), kLoginStateIdle);
    EXPECT_FALSE(Model().logoutTimerRunning());
    // The field in the form and the password store follow the same choice, so both are checked for
    // each value of remember.
    EXPECT_EQ(Model().loginData()->password, remember ? "secret-1" : "");
    EXPECT_FALSE(NimboQenModel::getLoginPlatformApiSuccess());
    lastuser::WaitForSaves();
    EXPECT_EQ(home_.passwords.Has("zhangsan"), remember);
  }
}

TEST_F(LoginBus, APasswordTheStoreCannotKeepIsReportedOnceARunAndTheSignInGoesOn) {
  home_.passwords.available = false;
  // Not to be remembered: nothing to report, though the store cannot erase either.
  SignIn();
  Model().logout(true, false);
  Settle();
  EXPECT_EQ(blocks_.Count("password not remembered"), 0u);
  // To be remembered: said once, and not again at the logout's save nor at
  // the next sign-ins.
  Model().loginData()->isSavePassword = true;
  for (int i = 0; i < 2; i++) {
    SignIn();
    EXPECT_EQ(Model().loginState(), kLoginStateLoggedIn);
    // One success was reported before the loop, so the first pass expects 2 and the second 3.
    EXPECT_EQ(blocks_.Count("result 1 100"), static_cast<size_t>(i + 2));
    Model().logout(true, false);
    Settle();
  }
  // Two sign-ins and two logouts with the choice on all meet the unavailable store, yet the
  // message appears once.
  EXPECT_EQ(blocks_.Count("password not remembered"), 1u) << log_.Joined();
  EXPECT_FALSE(home_.passwords.Has("zhangsan"));
  EXPECT_EQ(log_.Count("secret-1"), 0u);
}

TEST_F(LoginBus, LosingTheNetworkWithThePanelInFrontSignsOutAndItsReturnSignsInAgain) {
  SignIn();
  Model().setViewControllerIsFirstResponse(false);
  blocks_.calls.clear();
  // The fixture's own reachability answer and the posted change have to agree, so both are set,
  // here and at the return below.
  reachable_ = false;
  netstate::postReachabilityChanged(false);
  ASSERT_TRUE(WaitBlock("logout 0 0"));
  EXPECT_EQ(blocks_.calls, (std::vector<std::string>{"network 0", "logout 0 0"}));
  EXPECT_EQ(Model().loginState(), kLoginStateIdle);

  reachable_ = true;
  netstate::postReachabilityChanged(true);
  // The return of the network does not sign in directly. The model signs out first and starts
  // again only after kReloginDelay.
  ASSERT_TRUE(WaitState(kLoginStateLoggingOut));
  modules_.answerCsv = false;
  // One millisecond short of the delay nothing may have started; the next one starts the sign-in.
  loop_.advance(LoginModel::kReloginDelay - std::chrono::milliseconds(1));
  EXPECT_EQ(Model().loginState(), kLoginStateLoggingOut);
  loop_.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(Model().loginState(), kLoginStateLoggingIn);
  EXPECT_EQ(blocks_.calls.back(), "state 1");
  EXPECT_EQ(log_.Count("LoginModel reachabilityChanged currentStatus:0"), 1u);
  EXPECT_EQ(log_.Count("LoginModel reachabilityChanged currentStatus:1"), 1u);
}

// Any change counts, even one that reports the network as reachable. The result comes from the
// change itself, as the test does not advance the clock to the time-out.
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
  // From here the network is back and only the started mark is missing, so that mark alone has to
  // stop the calls.
  NimboQenModel::setMtStarted(false);
  blocks_.calls.clear();
  Model().login(true, false);
  Model().autoLogin();
  Model().logout(true, false);
  loop_.runUntilIdle();
  EXPECT_TRUE(blocks_.calls.empty());
  // One line for each of the three calls, login, autoLogin and logout; none of them reaches a
  // block.
  EXPECT_EQ(log_.Count("MtStarted :NO"), 3u);
  EXPECT_TRUE(Named("Ev_MT_BLL_LoginApsSvr_Cmd").empty());
}

TEST_F(LoginBus, TextsAreCutAtCharactersAndALongPasswordIsRefused) {
  // 30 characters of 3 bytes: 63 bytes fit the 64 of the record, 16 the 48
  // of the platform login.
  std::string name;
  // The name has 90 bytes. The first record keeps 21 characters, 63 bytes, because a 22nd would
  // need 66; the platform login keeps 16, exactly 48 bytes.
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
  // One byte more than the 64 sent whole above. A name may be cut, but a cut password would be a
  // different password, so the sign-in ends with 22001 before any request.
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
  // The code is handed over as raw bytes with its size, the way the stack calls back. The window
  // gets "logout 1 0", while the model still counts as logged in.
  MtApiNotifyCallback(2223, &code, nullptr, sizeof code, 0, 1);
  ASSERT_TRUE(WaitBlock("logout 1 0"));
  EXPECT_EQ(Model().loginState(), kLoginStateLoggedIn);
  modules_.answerCsv = false;
  Model().reLoginCsvByLoginAtOtherDevice();
  // Taking the account back costs one more forced registration and does not go through the state
  // of a new sign-in.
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
  // The key is the expected one, but its value is a plain number instead of the record, so looking
  // for the key alone would not catch it.
  small.emplace("TMtApsLoginErrcode_Api", foundation::Value::int32(1));
  MtBrPost(1375, std::make_shared<const foundation::UserInfo>(small));
  // These two posts carry no dictionary at all, the other way in which a value can be missing.
  MtBrPost(2109, nullptr);
  MtBrPost(6086, nullptr);
  MtBrPost(4071, std::make_shared<const foundation::UserInfo>(small));
  Settle();
  // At least one line for each of the four posts.
  EXPECT_GE(log_.Count("without a usable"), 4u);
  EXPECT_EQ(log_.Count("csv登录成功"), 0u);
}

TEST_F(LoginBus, TheTelnetSwitchAsksTheConfigurationAndFollowsEvent1184) {
  safety_ = std::make_unique<SafetySettingModel>();
  // Starts at -1 to tell "not called yet" from a reported off, and is atomic because the block may
  // run on another thread than the test's.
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
  // The empty task waits for the work queued ahead of it, so the notification has been delivered
  // before the block's value is read.
  MtBrQueue()->sync([] {});
  EXPECT_EQ(reported.load(), 1);

  // Without a console user name and password nothing is sent; both boxes
  // go off.
  AppSettings s = appSettings();
  s.consoleCredentialsConfigured = false;
  setAppSettings(s);
  service().Clear();
  safety_->setUseTelnetDebug(true);
  // The value was 1 from the event above, so the 0 shows that the refused switch called the block
  // itself, without an answer from the configuration.
  EXPECT_EQ(reported.load(), 0);
  EXPECT_TRUE(Named("Ev_MT_BLL_SetUseTelnetCfg_Cmd").empty());
  // Before the stack started, nothing either.
  NimboQenModel::setMtStarted(false);
  // Switching off needs no credentials, so the check for the started stack is the one that holds
  // this request back.
  safety_->setUseTelnetDebug(false);
  EXPECT_TRUE(Named("Ev_MT_BLL_SetUseTelnetCfg_Cmd").empty());
  EXPECT_EQ(log_.Count("MtStarted :NO"), 1u);
}

}  // namespace
