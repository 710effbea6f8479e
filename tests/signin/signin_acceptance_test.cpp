// Sign-in end to end: the whole stack in one process against the platform's
// fakes on loopback. A test session posts what the API posts and reads what
// the bus gives back; each fake checks what it received. Then, on the manual
// clock: the access point's keep-alive, a lost and returning signalling link,
// a failed keep-alive that signs in again, a server change announced by a
// keep-alive, and the logout. No secret of the run reaches a log line.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "cloudsim/forms.h"
#include "logstack/logstack.h"
#include "signin_stack.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"
#include "tagged_log_lines.h"

namespace signintest {
namespace {

using cloudsim::RecordedRequest;
using cloudsim::Response;
using std::chrono::milliseconds;

const char kChanged[] = "Ev_MT_BLL_SrvAddrsChanged_Ntf";
// The service's line for a keep-alive reply that changes nothing; the
// keep-alive is armed again in the same step.
const char kUnchanged[] = "[APSKeepAliveCallBack] Nothing has changed!";

std::vector<RecordedRequest> To(cloudsim::HttpServer& server, const std::string& path) {
  std::vector<RecordedRequest> out;
  for (const RecordedRequest& r : server.Requests())
    if (r.path == path) out.push_back(r);
  return out;
}

u32 ErrorId(const Got& g) {
  const auto* e = g.Body<mt::TRestErrorInfo>(0);
  return e != nullptr ? e->errorid() : 0;
}

// The state notifications of one server type, in order.
std::vector<u32> States(srvtest::Client& c, u32 type) {
  std::vector<u32> out;
  for (const Got& g : c.Named(kState)) {
    const auto* t = g.Body<mt::TU32>(0);
    const auto* s = g.Body<mt::TU32>(1);
    if (t != nullptr && s != nullptr && t->value() == type) out.push_back(s->value());
  }
  return out;
}

class SigninAcceptanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AllLogLevelsOn();
    log_.reset(new srvtest::LogLines);
    std::string why;
    ASSERT_TRUE(stack_.Start(&why)) << why;
  }
  void TearDown() override {
    stack_.Stop();
    log_.reset();
  }

  srvtest::Client& session() { return stack_.session(); }

  // Access point, account token, platform login, account, signalling: the
  // road of a sign-in, each answer awaited before the next request.
  void SignIn() {
    stack_.LoginAps();
    ASSERT_TRUE(session().Wait(kResult, 1, kWaitMs));
    stack_.GetAccountToken();
    ASSERT_TRUE(session().Wait(kTokenRsp, 1, kWaitMs));
    stack_.PlatformApiLogin();
    ASSERT_TRUE(session().Wait(kLoginRsp, 1, kWaitMs));
    ASSERT_TRUE(session().Wait(kIsvToken, 1, kWaitMs));
    stack_.GetAccountInfo();
    ASSERT_TRUE(session().Wait(kAccountRsp, 1, kWaitMs));
    stack_.RegisterSignalling();
    ASSERT_TRUE(session().Wait(kIsvResult, 1, kWaitMs));
  }

  SigninStack stack_;
  std::unique_ptr<srvtest::LogLines> log_;
};

TEST_F(SigninAcceptanceTest, SignsInThenKeepsAliveReconnectsSignsInAgainAndLogsOut) {
  const TestAccount& acc = stack_.account();
  SignIn();

  // ---- What the bus showed, in order ----------------------------------------------------
  const std::vector<std::string> names = stack_.Names();
  EXPECT_LT(Where(names, kState), Where(names, kResult));
  EXPECT_LT(Where(names, kResult), Where(names, kTokenRsp));
  EXPECT_LT(Where(names, kTokenRsp), Where(names, kLoginRsp));
  EXPECT_LT(Where(names, kLoginRsp), Where(names, kAccountRsp));
  EXPECT_LT(Where(names, kAccountRsp), Where(names, kIsvResult));
  EXPECT_EQ(std::vector<u32>{mt::emLogin_Succ}, States(session(), mt::emAPS));

  const Got result = session().Named(kResult)[0];
  const auto* err = result.Body<mt::TMtApsLoginErrcode>(0);
  const auto* plat = result.Body<mt::TMtPlatformInfo>(1);
  ASSERT_NE(nullptr, err);
  ASSERT_NE(nullptr, plat);
  EXPECT_TRUE(err->is_sucess());
  EXPECT_EQ(200u, err->http_errcode());
  EXPECT_EQ(0u, err->aps_errcode());

  const Got token = session().Named(kTokenRsp)[0];
  EXPECT_EQ(1000u, ErrorId(token));
  ASSERT_NE(nullptr, token.Body<mt::TString>(1));
  EXPECT_EQ(stack_.platform().Token(), token.Body<mt::TString>(1)->value());

  const Got login = session().Named(kLoginRsp)[0];
  EXPECT_EQ(1000u, ErrorId(login));
  ASSERT_NE(nullptr, login.Body<mt::TString>(1));
  EXPECT_EQ(acc.user, login.Body<mt::TString>(1)->value());
  const std::string isvToken = session().Named(kIsvToken)[0].Body<mt::TString>(0)->value();
  EXPECT_EQ(std::optional<std::string>(acc.user), stack_.accounts().UserOfToken(isvToken));

  const Got account = session().Named(kAccountRsp)[0];
  EXPECT_EQ(1000u, ErrorId(account));
  const auto* user = account.Body<mt::TMTWbParse_Velt_EntUser>(1);
  ASSERT_NE(nullptr, user);
  EXPECT_EQ(acc.e164, user->e164());

  const Got reg = session().Named(kIsvResult)[0];
  ASSERT_NE(nullptr, reg.Body<mt::TBOOL32>(0));
  EXPECT_TRUE(reg.Body<mt::TBOOL32>(0)->value());
  EXPECT_EQ(0u, reg.Body<mt::TU32>(1)->value());
  ASSERT_NE(nullptr, reg.Body<mt::TString>(2));
  EXPECT_EQ("2454", reg.Body<mt::TString>(2)->value());

  // ---- What each fake received ------------------------------------------------------------
  cloudsim::ApsServer& aps = stack_.aps();
  const auto apsLogins = To(aps.http(), "/aps/v1/login");
  ASSERT_EQ(2u, apsLogins.size());
  EXPECT_TRUE(apsLogins[0].tls && apsLogins[1].tls);
  EXPECT_FALSE(apsLogins[0].Header("Authorization").has_value());
  std::string why;
  EXPECT_TRUE(aps.DigestOk(apsLogins[1], &why)) << why;
  const std::vector<std::string> apsTokens = stack_.accounts().Tokens(acc.user);

  cloudsim::PlatformFake& platform = stack_.platform();
  const auto tokenReqs = platform.RequestsTo("/api/v1/system/token");
  ASSERT_EQ(1u, tokenReqs.size());
  EXPECT_TRUE(tokenReqs[0].tls);
  const auto digestLogins = platform.RequestsTo("/api/v1/system/digest_login");
  ASSERT_EQ(2u, digestLogins.size());
  EXPECT_FALSE(digestLogins[0].Header("Authorization").has_value());
  ASSERT_TRUE(digestLogins[1].Header("Authorization").has_value());
  EXPECT_NE(std::string::npos,
            digestLogins[1].Header("Authorization")->find("username=\"" + acc.user + "\""));
  const auto accountReqs = platform.RequestsTo("/api/v1/esb/account_info");
  ASSERT_EQ(1u, accountReqs.size());
  const cloudsim::Params accParams = cloudsim::RequestParams(accountReqs[0]);
  EXPECT_EQ(std::optional<std::string>(platform.Token()), cloudsim::FindParam(accParams, "account_token"));
  EXPECT_EQ(std::optional<std::string>(acc.user), cloudsim::FindParam(accParams, "username"));
  for (const RecordedRequest& r : platform.Requests()) {
    EXPECT_EQ(std::string::npos, r.raw_head.find(acc.password)) << r.path;
    EXPECT_EQ(std::string::npos, r.body.find(acc.password)) << r.path;
  }

  cloudsim::SignallingServer& sig = stack_.signalling();
  const auto regs = sig.Requests("MT_CVS_USER_REGIST_REQ");
  ASSERT_EQ(1u, regs.size());
  EXPECT_EQ(isvToken, regs[0].token);
  EXPECT_EQ("2454", regs[0].seq);
  EXPECT_EQ(1u, sig.Accepted());

  // ---- Keep-alive: the token over https at the period, the timer armed again ------------------
  aps.http().ClearRecords();
  stack_.Advance(29000);
  EXPECT_TRUE(To(aps.http(), "/v5/aps/keepalive").empty());
  stack_.Advance(1500);
  ASSERT_TRUE(aps.http().WaitForRequests(1, milliseconds(kWaitMs)));
  auto kas = To(aps.http(), "/v5/aps/keepalive");
  ASSERT_EQ(1u, kas.size());
  EXPECT_TRUE(kas[0].tls);
  const auto kaToken = cloudsim::FindParam(cloudsim::RequestParams(kas[0]), "token");
  ASSERT_TRUE(kaToken.has_value());
  EXPECT_NE(apsTokens.end(), std::find(apsTokens.begin(), apsTokens.end(), *kaToken));
  // The next one a period after the reply, which arrives in real time: the
  // clock moves on once the service has taken it.
  ASSERT_TRUE(stack_.AdvanceWhen([&] { return log_->Count(kUnchanged) == 1; }, 29000))
      << log_->All();
  EXPECT_EQ(1u, To(aps.http(), "/v5/aps/keepalive").size());
  stack_.Advance(1500);
  ASSERT_TRUE(aps.http().WaitForRequests(2, milliseconds(kWaitMs)));
  EXPECT_EQ(2u, To(aps.http(), "/v5/aps/keepalive").size());
  // Its reply is taken before the clock moves on: the next period counts
  // from here.
  ASSERT_TRUE(log_->Wait(kUnchanged, 2, kWaitMs)) << log_->All();

  // ---- Network loss and return: the link drops, 3000 ms later a new link ----------------------
  sig.DropLinks(false);
  ASSERT_TRUE(session().Wait(kIsvResult, 2, kWaitMs));
  const Got down = session().Named(kIsvResult)[1];
  EXPECT_FALSE(down.Body<mt::TBOOL32>(0)->value());
  EXPECT_EQ(0u, down.Body<mt::TU32>(1)->value());
  stack_.Advance(2500);
  EXPECT_EQ(1u, sig.Accepted());
  stack_.Advance(1000);
  ASSERT_TRUE(sig.WaitForLinks(2, milliseconds(kWaitMs)));
  ASSERT_TRUE(session().Wait(kIsvResult, 3, kWaitMs));
  EXPECT_TRUE(session().Named(kIsvResult)[2].Body<mt::TBOOL32>(0)->value());
  EXPECT_EQ(2u, sig.Requests("MT_CVS_USER_REGIST_REQ").size());

  // ---- A failed keep-alive starts a new round --------------------------------------------------
  // The period from the second reply ends in it (3500 ms went by above).
  aps.http().ClearRecords();
  aps.PushKeepAlive(Response::Text(500, "down"));
  stack_.Advance(29000);
  ASSERT_TRUE(session().Wait(kResult, 2, kWaitMs));
  EXPECT_EQ(1u, To(aps.http(), "/v5/aps/keepalive").size());
  EXPECT_EQ(2u, To(aps.http(), "/aps/v1/login").size());
  const auto* again = session().Named(kResult)[1].Body<mt::TMtApsLoginErrcode>(0);
  ASSERT_NE(nullptr, again);
  EXPECT_TRUE(again->is_sucess());

  // ---- A keep-alive reply announcing changed servers -----------------------------------------
  aps.PushKeepAlive(Response::Json(
      200, cloudsim::ApsChangedServersBody({{"m_tNmsAddrInfo", {"10.9.0.1", "nms", 80, 0}},
                                            {"m_tPlatApiAddrInfo", {"127.0.0.1", "", platform.port(),
                                                                    platform.port()}},
                                            {"m_tSusAddrInfo", {"127.0.0.1", "", platform.port(),
                                                                platform.port()}}})));
  // The new round's success arms the keep-alive again.
  ASSERT_TRUE(stack_.AdvanceWhen([&] { return session().Count(kResult) == 2; }, 29000));
  EXPECT_EQ(1u, To(aps.http(), "/v5/aps/keepalive").size());
  stack_.Advance(1500);
  ASSERT_TRUE(session().Wait(kChanged, 1, kWaitMs));
  const auto* changed = session().Named(kChanged)[0].Body<mt::TMTServerAddrs>(0);
  ASSERT_NE(nullptr, changed);
  ASSERT_EQ(1, changed->server_addr_size());
  EXPECT_EQ(mt::emNMS, changed->server_addr(0).emtype());

  // ---- Logout: signalling first, then the access point ---------------------------------------
  const size_t results = session().Count(kIsvResult);
  stack_.Post("Ev_MtIsv_Logout_Cmd");
  ASSERT_TRUE(session().Wait(kIsvResult, results + 1, kWaitMs));
  const Got out = session().Named(kIsvResult).back();
  EXPECT_FALSE(out.Body<mt::TBOOL32>(0)->value());
  EXPECT_EQ(90u, out.Body<mt::TU32>(1)->value());
  EXPECT_EQ(1u, sig.Requests("MT_CVS_USER_UNREG_REQ").size());
  stack_.Post("Ev_MT_BLL_LogoutApsSvr_Cmd");
  ASSERT_TRUE(stack_.SettleService());
  mt::TMtAPSSvrAddr cur;
  ASSERT_EQ(0, mtDscGetData("emMt_Rt_CurAPS", &cur));
  EXPECT_EQ(0u, cur.aps_login_ip());
  aps.http().ClearRecords();
  stack_.Advance(31000);
  EXPECT_TRUE(To(aps.http(), "/v5/aps/keepalive").empty());
  EXPECT_EQ(1u, session().Count(kChanged));

  // ---- No secret of the run in any log line ---------------------------------------------------
  std::vector<std::string> secrets = stack_.accounts().Tokens(acc.user);
  secrets.push_back(acc.password);
  secrets.push_back(platform.Token());
  const std::vector<std::string> lines = log_->Lines();
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    for (const std::string& s : secrets) EXPECT_EQ(std::string::npos, line.find(s)) << line;
    EXPECT_EQ(std::string::npos, line.find("meeting_token")) << line;
  }
}

// The access point challenges with each algorithm, and with the
// access-point login's own word "Digest_MD5": the login answers it as the
// access point reads it (literally, opaque bare) and the whole road signs in.
struct DigestRow {
  const char* word;
  cloudsim::ApsDigest digest;
  const char* algorithm;
};

class SigninDigestTest : public SigninAcceptanceTest,
                         public ::testing::WithParamInterface<DigestRow> {
 protected:
  void SetUp() override {
    stack_.SetApsChallengeWord(GetParam().word);
    stack_.SetApsDigest(GetParam().digest);
    SigninAcceptanceTest::SetUp();
  }
};

TEST_P(SigninDigestTest, SignsInAgainstTheAccessPointsChallenge) {
  SignIn();
  const auto* err = session().Named(kResult)[0].Body<mt::TMtApsLoginErrcode>(0);
  ASSERT_NE(nullptr, err);
  EXPECT_TRUE(err->is_sucess());
  EXPECT_EQ(0u, err->aps_errcode());
  EXPECT_EQ(std::vector<u32>{mt::emLogin_Succ}, States(session(), mt::emAPS));
  const std::string challenge = stack_.aps().ChallengeHeader();
  EXPECT_EQ(0u, challenge.find(std::string(GetParam().word) + " ")) << challenge;
  const auto logins = To(stack_.aps().http(), "/aps/v1/login");
  ASSERT_EQ(2u, logins.size());
  EXPECT_FALSE(logins[0].Header("Authorization").has_value());
  std::string why;
  EXPECT_TRUE(stack_.aps().DigestOk(logins[1], &why)) << why;
  EXPECT_NE(std::string::npos, logins[1].Header("Authorization")->find(
                                   std::string("algorithm=") + GetParam().algorithm + ","));
  const Got reg = session().Named(kIsvResult)[0];
  ASSERT_NE(nullptr, reg.Body<mt::TBOOL32>(0));
  EXPECT_TRUE(reg.Body<mt::TBOOL32>(0)->value());
}

INSTANTIATE_TEST_SUITE_P(Algorithms, SigninDigestTest,
                         ::testing::Values(DigestRow{"Digest_MD5", cloudsim::ApsDigest::kMd5, "MD5"},
                                           DigestRow{"Digest", cloudsim::ApsDigest::kSha256,
                                                     "SHA-256"},
                                           DigestRow{"Digest", cloudsim::ApsDigest::kSm3, "SM3"}),
                         [](const ::testing::TestParamInfo<DigestRow>& row) {
                           return std::string(row.param.word) + "_" +
                                  (row.param.digest == cloudsim::ApsDigest::kMd5      ? "MD5"
                                   : row.param.digest == cloudsim::ApsDigest::kSha256 ? "SHA256"
                                                                                      : "SM3");
                         });

}  // namespace
}  // namespace signintest
