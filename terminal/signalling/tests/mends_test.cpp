// The registration cycle where it differs from the plain transition table:
// a login while a request waits leaves it waiting, a login after an account
// anomaly registers again with the new token, refusals back off from
// 3 s doubling to 60 s and start over after a success, a new token or a new
// login, and a context that cannot be made counts as a failed connection.
// Absence is shown by a marker: once the fake has a frame the handler sent
// after the step, the step was handled.
#include "coretest/timer_passes.h"
#include "isv_test_util.h"
#include "logstack/logstack.h"
#include "mtlog_lines.h"

namespace isvtest {
namespace {

using cloudsim::RegistrationStep;

const char kReg[] = "MT_CVS_USER_REGIST_REQ";

class IsvMends : public IsvTest {
 protected:
  // A frame the handler sends after everything posted before: the share
  // notice of a made-up conference number.
  void Marker() {
    static int n = 0;
    mt::TString e164;
    e164.set_value("mark-" + std::to_string(++n));
    mt::TBOOL32 no;
    no.set_value(false);
    CMtMsg m;
    m.SetMsgId("Ev_MtIsv_NotifyCsvSharedState_Ntf");
    m.AddBody(&e164);
    m.AddBody(&no);
    rec_->Post(m);
    ASSERT_TRUE(fake_->WaitFor(
        [&] {
          for (const auto& r : fake_->Requests("MT_CVS_SHARE_STATE_NTF"))
            if (r.text.find(e164.value()) != std::string::npos) return true;
          return false;
        },
        milliseconds(10000)));
  }
  // The clock on by ms; the timers due by then have reached the handler.
  void Move(u32 ms) {
    Advance(ms);
    ASSERT_TRUE(nextest::WaitTimerPasses());
  }
  size_t Regs() { return fake_->Requests(kReg).size(); }
  // The next retry comes after exactly `wait` ms: not 200 ms before, by 200
  // ms after. Then its reply has arrived.
  void RetryAfter(u32 wait) {
    const size_t before = Regs();
    const size_t results = rec_->Count("Ev_MtIsv_LoginRst_Ntf");
    Move(wait - 200);
    Marker();
    EXPECT_EQ(before, Regs()) << "early, wait " << wait;
    Move(400);
    ASSERT_TRUE(fake_->WaitForRequests(kReg, before + 1, milliseconds(10000))) << "wait " << wait;
    ASSERT_TRUE(rec_->Wait("Ev_MtIsv_LoginRst_Ntf", results + 1));
  }
  // A service in the fake's place that answers each websocket upgrade only
  // once the gate opens.
  std::shared_ptr<cloudsim::Gate> HoldUpgrades() {
    auto gate = std::make_shared<cloudsim::Gate>();
    cloudsim::SignallingOptions holding;
    holding.hold_upgrades = gate;
    fake_.reset(new cloudsim::SignallingServer(&ca_, holding));
    fake_->AcceptToken("tok-1");
    return gate;
  }
  void Refusals(size_t n) {
    std::vector<RegistrationStep> steps(n, RegistrationStep{RegistrationStep::kRefuse, 4321});
    fake_->ScriptRegistrations(steps);
  }
};

TEST_F(IsvMends, ALoginWhileTheRequestWaitsKeepsWaitingOnIt) {
  fake_->ScriptRegistrations({{RegistrationStep::kSilence}});
  Token("tok-1");
  Login(fake_->port());
  ASSERT_TRUE(fake_->WaitForRequests(kReg, 1, milliseconds(10000)));
  ASSERT_TRUE(WaitState(emIsvRegRegistering));
  Move(2000);
  Login(fake_->port());
  Marker();
  // No second request, and the reply wait still counts from the first one.
  EXPECT_EQ(1u, Regs());
  EXPECT_EQ(emIsvRegRegistering, State());
  Move(1200);
  ASSERT_TRUE(fake_->WaitForOpenLinks(0, milliseconds(10000)));
  EXPECT_EQ(0u, rec_->Count("Ev_MtIsv_LoginRst_Ntf"));
}

TEST_F(IsvMends, AfterAPushedAnomalyTheNextLoginRegistersWithTheNewTokenInEitherOrder) {
  // The sign-in module answers an anomaly with a platform login, whose
  // token follows an HTTP round trip, and a forced login: either may reach
  // the client first, and either way it registers once with the new token.
  fake_->AcceptToken("tok-2");
  fake_->AcceptToken("tok-3");
  Register();
  const struct {
    bool bTokenFirst;
    const char* pchToken;
  } kOrders[] = {{true, "tok-2"}, {false, "tok-3"}};
  for (const auto& o : kOrders) {
    SCOPED_TRACE(o.pchToken);
    const size_t regs = Regs();
    const size_t results = rec_->Count("Ev_MtIsv_LoginRst_Ntf");
    const size_t anomalies = rec_->Count("Ev_MtIsv_UserAnomaly_Ntf");
    fake_->PushText("{\"error_code\":30311,\"msg_type\":\"CVS_MT_USER_ANOMALY_NTF\",\"success\":0}");
    ASSERT_TRUE(rec_->Wait("Ev_MtIsv_UserAnomaly_Ntf", anomalies + 1));
    if (o.bTokenFirst) {
      Token(o.pchToken);
      Login(fake_->port(), true);
    } else {
      Login(fake_->port(), true);
      Token(o.pchToken);
    }
    ASSERT_TRUE(fake_->WaitForRequests(kReg, regs + 1, milliseconds(10000)));
    EXPECT_EQ(o.pchToken, fake_->Requests(kReg).back().token);
    ASSERT_TRUE(rec_->Wait("Ev_MtIsv_LoginRst_Ntf", results + 1));
    // The service's answer (with its seq), not one the client made up.
    const Got r = rec_->Named("Ev_MtIsv_LoginRst_Ntf").back();
    EXPECT_TRUE(r.Bool(0));
    EXPECT_EQ("2454", r.Str(2));
    ASSERT_TRUE(WaitState(emIsvRegRegistered));
    Marker();
    EXPECT_EQ(regs + 1, Regs());
    EXPECT_EQ(results + 1, rec_->Count("Ev_MtIsv_LoginRst_Ntf"));
  }
  // With the registration standing again, a login is answered at once.
  const size_t regs = Regs();
  Login(fake_->port());
  ASSERT_TRUE(rec_->Wait("Ev_MtIsv_LoginRst_Ntf", 4));
  Marker();
  EXPECT_EQ(regs, Regs());
}

TEST_F(IsvMends, RefusalsBackOffFromThreeSecondsDoublingToSixty) {
  Refusals(8);
  Token("tok-1");
  Login(fake_->port());
  ASSERT_TRUE(rec_->Wait("Ev_MtIsv_LoginRst_Ntf"));
  for (u32 wait : {3000u, 6000u, 12000u, 24000u, 48000u, 60000u, 60000u}) {
    RetryAfter(wait);
  }
  EXPECT_EQ(8u, Regs());
}

TEST_F(IsvMends, TheBackoffStartsOverAfterASuccessANewTokenOrANewLogin) {
  // Success: refused twice (the next wait would be 12 s), accepted, then
  // the link drops and the new link's refusal waits 3 s again.
  fake_->ScriptRegistrations({{RegistrationStep::kRefuse, 4321},
                              {RegistrationStep::kRefuse, 4321},
                              {RegistrationStep::kAccept},
                              {RegistrationStep::kRefuse, 4321},
                              {RegistrationStep::kRefuse, 4321}});
  Token("tok-1");
  Login(fake_->port());
  ASSERT_TRUE(rec_->Wait("Ev_MtIsv_LoginRst_Ntf"));
  RetryAfter(3000);
  RetryAfter(6000);
  ASSERT_TRUE(WaitState(emIsvRegRegistered));
  const size_t registered = rec_->Count("Ev_MtIsv_LoginRst_Ntf");
  fake_->DropLinks(false);
  // The drop's own failed result; once it is out, the retry is armed.
  ASSERT_TRUE(rec_->Wait("Ev_MtIsv_LoginRst_Ntf", registered + 1));
  ASSERT_TRUE(WaitState(emIsvRegIdle));
  // The reconnection after a drop (3000 ms), refused.
  const size_t results = registered + 1;
  Move(2800);
  EXPECT_EQ(1u, fake_->Accepted());
  Move(400);
  ASSERT_TRUE(fake_->WaitForLinks(2, milliseconds(10000)));
  ASSERT_TRUE(rec_->Wait("Ev_MtIsv_LoginRst_Ntf", results + 1));
  ASSERT_TRUE(WaitState(emIsvRegFailed));
  RetryAfter(3000);

  // A new token: the wait armed before it runs out as it was, the next one
  // is 3 s again.
  fake_->ScriptRegistrations(std::vector<RegistrationStep>(4, {RegistrationStep::kRefuse, 4321}));
  RetryAfter(6000);
  Token("tok-1");
  RetryAfter(12000);
  RetryAfter(3000);

  // A new login sends at once, and its refusal waits 3 s.
  const size_t before = rec_->Count("Ev_MtIsv_LoginRst_Ntf");
  Login(fake_->port());
  ASSERT_TRUE(rec_->Wait("Ev_MtIsv_LoginRst_Ntf", before + 1));
  RetryAfter(3000);
}

TEST_F(IsvMends, AContextThatCannotBeMadeIsAFailedConnectionAndIsRetried) {
  // A CA file that cannot be read: the context cannot be made.
  lmn_base::SslSetTrustCaFile("/nonexistent/nimbo-ca.pem");
  Token("tok-1");
  Login(fake_->port());
  ASSERT_TRUE(Eventually([&] {
    const auto s = rec_->CsvStates();
    return !s.empty() && s.back() == 0;
  }));
  ASSERT_TRUE(WaitState(emIsvRegIdle));
  EXPECT_EQ(0u, fake_->Accepted());
  // The trust repaired, the retry connects and registers.
  lmn_base::SslSetTrustCaFile(ca_.ca_file().c_str());
  Fire(3000);
  ASSERT_TRUE(rec_->Wait("Ev_MtIsv_LoginRst_Ntf"));
  EXPECT_TRUE(rec_->Named("Ev_MtIsv_LoginRst_Ntf")[0].Bool(0));
  EXPECT_EQ(1u, fake_->Accepted());
}

// A service that takes the connection but holds the websocket upgrade past
// the connect time-out: the attempt fails like any other, its retry is
// armed and connects and registers once the service answers again.
TEST_F(IsvMends, AnUpgradeHeldPastTheTimeOutFailsTheAttemptAndIsRetried) {
  std::shared_ptr<cloudsim::Gate> gate = HoldUpgrades();
  CMtWssCon::GetInstance()->SetTimeoutSecForTests(1);
  Token("tok-1");
  Login(fake_->port());
  ASSERT_TRUE(fake_->WaitFor([&] { return fake_->Upgrades() == 1; }, milliseconds(10000)));
  // The library gives up on its own (real) clock; the retry then waits on
  // the platform's.
  // The handler arms the retry before it records the failure as idle.
  const bool armed = Eventually([&] { return State() == emIsvRegIdle; }, 30000);
  // The held upgrade goes on, onto a connection the terminal has closed.
  gate->Open();
  CMtWssCon::GetInstance()->SetTimeoutSecForTests(0);
  ASSERT_TRUE(armed) << "state " << State();
  EXPECT_EQ(0u, rec_->Count("Ev_MtIsv_LoginRst_Ntf"));
  Fire(3000);
  ASSERT_TRUE(rec_->Wait("Ev_MtIsv_LoginRst_Ntf"));
  EXPECT_TRUE(rec_->Named("Ev_MtIsv_LoginRst_Ntf")[0].Bool(0));
  EXPECT_TRUE(WaitState(emIsvRegRegistered));
}

// A logout while the link is still being opened: once it is up it is
// dropped, and nothing registers or retries.
TEST_F(IsvMends, ALinkThatComesUpAfterALogoutIsDropped) {
  std::shared_ptr<cloudsim::Gate> gate = HoldUpgrades();
  Token("tok-1");
  Login(fake_->port());
  ASSERT_TRUE(fake_->WaitFor([&] { return fake_->Upgrades() == 1; }, milliseconds(10000)));
  Logout();
  ASSERT_TRUE(WaitState(emIsvRegLoggedOut));
  gate->Open();
  ASSERT_TRUE(fake_->WaitForLinks(1, milliseconds(10000)));
  ASSERT_TRUE(fake_->WaitForOpenLinks(0, milliseconds(10000)));
  ASSERT_TRUE(WaitState(emIsvRegIdle));
  Fire(3000);
  Settle();
  EXPECT_EQ(1u, fake_->Accepted());
  EXPECT_TRUE(fake_->Requests(kReg).empty());
}

// An expiry already queued when its timer was killed is stale: a retry's
// after a logout reconnects and registers nothing, then or later, and a
// reply wait's after the reply came drops no link. Each is replayed as the
// timer would have queued it, with the stamp of its arming.
TEST_F(IsvMends, AnExpiryQueuedBeforeItsTimerWasKilledDoesNothing) {
  auto replay = [&](u32 event, u64 stamp) {
    ASSERT_EQ(0u, NexPost(MT_ISV_IID, event, &stamp, sizeof stamp, 0, rec_->Iid(), 0));
    Settle();
  };
  // The retry of a refusal, killed by a logout.
  Refusals(1);
  Token("tok-1");
  Login(fake_->port());
  ASSERT_TRUE(rec_->Wait("Ev_MtIsv_LoginRst_Ntf"));
  ASSERT_TRUE(WaitState(emIsvRegFailed));
  Settle();
  const u64 retry = Ins()->Handler()->RetryStamp();
  ASSERT_NE(0u, retry);
  Logout();
  ASSERT_TRUE(fake_->WaitForOpenLinks(0, milliseconds(10000)));
  Settle();
  const size_t links = fake_->Accepted();
  const size_t regs = Regs();
  replay(EV_MTISV_REG_TIMER, retry);
  Fire(3000);
  Settle();
  Fire(60000);
  Settle();
  EXPECT_EQ(links, fake_->Accepted()) << "reconnected after the logout";
  EXPECT_EQ(regs, Regs());
  EXPECT_NE(emIsvRegConnecting, State());
  EXPECT_NE(emIsvRegRegistering, State());

  // The reply wait of a registration that was answered.
  Register();
  Settle();
  const size_t results = rec_->Count("Ev_MtIsv_LoginRst_Ntf");
  for (u64 stamp : {u64{0}, u64{1}, u64{2}, u64{3}}) replay(EV_MTISV_SENDREG_TIMER, stamp);
  Marker();
  EXPECT_EQ(emIsvRegRegistered, State());
  EXPECT_EQ(1u, fake_->OpenLinks());
  EXPECT_EQ(results, rec_->Count("Ev_MtIsv_LoginRst_Ntf"));
}

// What the service sends reaches the log escaped: its control characters
// cannot forge a line or drive the terminal the log is read on.
TEST_F(IsvMends, TheServicesTextReachesTheLogEscaped) {
  lcprintfon();
  lcdbgon(MT_ISV_LOG);
  mtlogtest::LogLines log;
  Register();
  fake_->PushText(
      "{\"msg_type\":\"X\\u001b]0;TITLE\\u0007\\r\\nFAKE LOG LINE: password=hunter2\\u0000\"}");
  fake_->PushText("{\"msg_type\":\"CVS_MT_CONF_OUT_NTF\",\"conf_e164\":\"after\"}");
  ASSERT_TRUE(rec_->Wait("Ev_MtIsv_ConfOut_Ntf"));
  bool seen = false;
  for (const auto& l : log.All()) {
    for (const char c : l.text) {
      const unsigned char b = static_cast<unsigned char>(c);
      EXPECT_FALSE(b < 0x20 && b != '\n') << l.text;
    }
    EXPECT_EQ(std::string::npos, l.text.find("\nFAKE LOG LINE")) << l.text;
    if (l.text.find("X\\x1b]0;TITLE\\x07\\r\\nFAKE LOG LINE: password=") != std::string::npos) seen = true;
  }
  EXPECT_TRUE(seen);
}

TEST_F(IsvMends, NoTokenOrMeetingCredentialInAnyLogLine) {
  lcprintfon();
  lcdbgon(MT_ISV_LOG);
  mtlogtest::LogLines log;
  Register();
  fake_->PushText(
      "{\"msg_type\":\"CVS_MT_CONF_JOIN_RSP\",\"success\":1,\"error_code\":0,\"meeting_domain\":\"d\","
      "\"meeting_code\":\"c\",\"member_uuid\":\"mu\",\"meeting_uuid\":\"cu\",\"client_appid\":\"ca\","
      "\"meeting_appid\":\"ma\",\"meeting_token\":\"mt-SECRET-7\",\"user_id\":\"u\",\"meeting_name\":\"n\"}");
  ASSERT_TRUE(rec_->Wait("Ev_MtIsv_JoinConfParam_Ntf"));
  mt::TQenJoinConf join;
  join.set_conf_e164("0512");
  join.set_conf_pwd("pw-SECRET-8");
  CMtMsg m;
  m.SetMsgId("Ev_MtIsv_JoinConf_Cmd");
  m.AddBody(&join);
  rec_->Post(m);
  ASSERT_TRUE(fake_->WaitForRequests("MT_CVS_CONF_JOIN_REQ", 1, milliseconds(10000)));
  Logout();
  ASSERT_TRUE(rec_->Wait("Ev_MtIsv_LoginRst_Ntf", 2));
  const auto lines = log.All();
  ASSERT_FALSE(lines.empty());
  for (const auto& l : lines) {
    for (const char* secret : {"tok-1", "mt-SECRET-7", "pw-SECRET-8", "meeting_token"})
      EXPECT_EQ(std::string::npos, l.text.find(secret)) << l.text;
  }
}

}  // namespace
}  // namespace isvtest
