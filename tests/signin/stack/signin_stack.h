// The stack of the sign-in acceptance test and its benchmark: the platform's
// fakes on loopback sharing one account store (access point, REST platform,
// signalling service, all with the same test CA), and the whole terminal
// stack in this process (MtSysStart on a temporary root and the manual
// clock), configured for them, with "rest" started through system control
// and a test session on the bus.
//
// The start and stop of the stack are the only two functions that know how
// the stack comes up (StartStack, StopStack); the rest stands on the bus and
// the fakes.
//
// One SigninStack at a time per process (the stack is process-wide). The
// test thread drives it; the waits are bounded and real-time, the clock
// moves only through Advance.
#ifndef TESTS_SIGNIN_STACK_SIGNIN_STACK_H
#define TESTS_SIGNIN_STACK_SIGNIN_STACK_H

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cloudsim/aps_accounts.h"
#include "cloudsim/aps_server.h"
#include "cloudsim/platform.h"
#include "cloudsim/signalling.h"
#include "cloudsim/test_ca.h"
#include "mtsrv_test_util.h"
#include "nex/nexclock.h"
#include "nimbotest/temp_dir.h"

namespace signintest {

using srvtest::Got;

// The account the fakes know.
struct TestAccount {
  std::string user = "alice";
  std::string password;  // random per run
  std::string e164 = "0512000001";
  std::string email = "alice@example.com";
};

// MtSysStart with the clock running through the start's waits; 0 when every
// step started. StopStack is harmless when nothing runs.
int StartStack(nex::ManualClock& clock);
void StopStack();

// The clock the stack runs on: the websocket's worker lives for the process
// and may read the clock at any time, so it never goes away.
nex::ManualClock& StackClock();

class SigninStack {
 public:
  SigninStack();
  ~SigninStack();

  // Before Start: the scheme word of the access point's challenges
  // ("Digest" unless set).
  void SetApsChallengeWord(const std::string& word) { aps_challenge_word_ = word; }
  // Before Start: the algorithm of the access point's challenges (MD5
  // unless set).
  void SetApsDigest(cloudsim::ApsDigest digest) { aps_digest_ = digest; }
  // Before Start: the platform drops the connection of each digest
  // challenge at the signed request that follows on it, unanswered.
  void SetPlatformHangsUpAfterChallenge(bool on) { platform_hangs_up_ = on; }
  // Before Start: how the stack comes up, through a caller of MtSysStart
  // (StartStack unless set); 0 when every step started.
  void SetStart(std::function<int(nex::ManualClock&)> start) { start_ = std::move(start); }
  // Fakes, stack, configuration, "rest" and the session; false (with the
  // reason in *why) when a part did not come up.
  bool Start(std::string* why);
  // After Start: another access point like aps() that shows this
  // certificate, and the configured login port moved (to one of those, or
  // to a port nobody listens on).
  std::unique_ptr<cloudsim::ApsServer> MakeAps(cloudsim::CertKind cert) const;
  bool SetApsLoginPort(u16 port);
  void Stop();

  const TestAccount& account() const { return account_; }
  cloudsim::TestCa& ca() { return *ca_; }
  cloudsim::AccountStore& accounts() { return *accounts_; }
  cloudsim::ApsServer& aps() { return *aps_; }
  cloudsim::PlatformFake& platform() { return *platform_; }
  cloudsim::SignallingServer& signalling() { return *signalling_; }
  srvtest::Client& session() { return *session_; }
  nex::ManualClock& clock() { return StackClock(); }

  // The messages the session posts, as the API posts them.
  void LoginAps();
  void GetAccountToken();
  void PlatformApiLogin();
  void GetAccountInfo();
  // "Ev_MtIsv_Login_Cmd" to the signalling address and TLS port the access
  // point gave ("emMt_Rt_Csv").
  void RegisterSignalling();
  void Post(const std::string& name, std::vector<google::protobuf::Message*> bodies = {});

  // Returns once "mtservice" has handled everything posted to it before (a
  // request it has no module for comes back as an error answer).
  bool SettleService();
  // Moves the clock on in steps. Before each the service has handled what
  // it has in hand, so a timer it arms on an answer the test has seen
  // counts from the clock the test expects; after each, the timer task's
  // passes, a settle of the service, and "rest" and "mtisv" have handled
  // every expiry they were given.
  void Advance(u32 ms);
  // Waits (real time, bounded) until armed holds, that is until the work
  // that arms the timer the test is after has happened, then Advance(ms).
  // False, with the clock left as it was, when armed did not come. A test
  // never moves the clock while that work is still under way: the clock
  // would run ahead of it and the timer would be armed late.
  bool AdvanceWhen(const std::function<bool()>& armed, u32 ms);

  // What the session saw, in arrival order, by name.
  std::vector<std::string> Names() const;

 private:
  TestAccount account_;
  std::string aps_challenge_word_ = "Digest";
  cloudsim::ApsDigest aps_digest_ = cloudsim::ApsDigest::kMd5;
  bool platform_hangs_up_ = false;
  std::function<int(nex::ManualClock&)> start_;
  std::unique_ptr<nimbotest::TempDir> root_;
  std::unique_ptr<cloudsim::TestCa> ca_;
  std::shared_ptr<cloudsim::AccountStore> accounts_;
  std::unique_ptr<cloudsim::PlatformFake> platform_;
  std::unique_ptr<cloudsim::SignallingServer> signalling_;
  cloudsim::ApsOptions aps_options_;
  std::unique_ptr<cloudsim::ApsServer> aps_;
  std::unique_ptr<srvtest::Client> session_;
  nex::ScopedClock* scope_ = nullptr;
  bool started_ = false;
};

// The bound of the tests' waits, and the names of the chain's answers.
constexpr int kWaitMs = 15000;
constexpr char kResult[] = "Ev_MT_BLL_ApsLoginResult_Ntf";
constexpr char kState[] = "Ev_MT_Svr_State_Ntf";
constexpr char kTokenRsp[] = "Ev_MT_BLL_RestGetPlatformAccountToken_Rsp";
constexpr char kLoginRsp[] = "Ev_MT_BLL_RestPlatformAPILogin_Rsp";
constexpr char kIsvToken[] = "Ev_MtIsv_Token_Ntf";
constexpr char kAccountRsp[] = "Ev_MT_BLL_RestGetAccountInfo_Rsp";
constexpr char kIsvResult[] = "Ev_MtIsv_LoginRst_Ntf";

// The session's subscriptions: every answer and notification of the chain.
const std::vector<std::string>& SessionNames();

// Every level of the sign-in road's modules: a secret must not show even in
// debug lines.
void AllLogLevelsOn();
// Position of the first message of that name in names (names.size() when
// absent).
size_t Where(const std::vector<std::string>& names, const std::string& name);

}  // namespace signintest

#endif  // TESTS_SIGNIN_STACK_SIGNIN_STACK_H
