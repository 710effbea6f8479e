// The platform session against the fake: the token by platform type, the
// plain and digest logins, the heartbeat, the retries, push login and logout,
// the secure password update and the route of a full-form answer.
#include "rest_test_util.h"

namespace resttest {
namespace {

class RestSessionTest : public RestTest {
 protected:
  void Login(const std::string& user = "alice", const std::string& password = "secret") {
    client().Subscribe({"Ev_MT_RestPlatformAPILogin_Rsp"});
    mt::TMTMicroBlogLogin login;
    login.set_username(user);
    login.set_password(password);
    ASSERT_EQ(0u, client().Request("Ev_MT_RestPlatformAPILogin_Req", {&login}));
  }
  Got WaitLogin(size_t n = 1) {
    EXPECT_TRUE(client().Wait("Ev_MT_RestPlatformAPILogin_Rsp", n));
    return client().Last("Ev_MT_RestPlatformAPILogin_Rsp");
  }
};

TEST_F(RestSessionTest, TokenPathAndConsumerPairFollowThePlatformType) {
  const struct {
    int type;
    const char* path;
  } kCases[] = {{3, "/api/v1/system/token"}, {0, "/api5/accountToken"}, {1, "/api5/accountToken"}};
  StartRest();
  for (const auto& c : kCases) {
    SetPlatform(c.type, true);
    platform().ClearRecords();
    GetToken();
    auto reqs = platform().RequestsTo(c.path);
    ASSERT_EQ(1u, reqs.size()) << c.type;
    EXPECT_EQ("POST", reqs[0].method);
    EXPECT_EQ((std::vector<std::string>{"oauth_consumer_key", "oauth_consumer_secret"}), Names(ParamsOf(reqs[0])));
    EXPECT_EQ("Pondrava", ParamsOf(reqs[0])[0].second);
    CRestLock lock;
    EXPECT_EQ(platform().Token(), RestStoredAccountToken());
    EXPECT_EQ("127.0.0.1:" + std::to_string(platform().port()), RestAddr(mt::emMeetingAPI));
  }
}

TEST_F(RestSessionTest, PlainLoginSendsTokenUserAndPassword) {
  StartRest();
  GetToken();
  Login();
  EXPECT_EQ(1000u, WaitLogin().ErrorId());
  auto reqs = platform().RequestsTo("/api5/login");
  ASSERT_EQ(1u, reqs.size());
  EXPECT_EQ((std::vector<std::string>{"account_token", "username", "password"}), Names(ParamsOf(reqs[0])));
}

TEST_F(RestSessionTest, QenDigestLoginAsksFirstThenAnswersTheChallenge) {
  SetPlatform(3, true);
  StartRest();
  GetToken();
  Login();
  EXPECT_EQ(1000u, WaitLogin().ErrorId());
  auto reqs = platform().RequestsTo("/api/v1/system/digest_login");
  ASSERT_EQ(2u, reqs.size());
  EXPECT_FALSE(reqs[0].Header("Authorization").has_value());
  EXPECT_EQ((std::vector<std::string>{"account_token", "username"}), Names(ParamsOf(reqs[0])));
  const std::string auth = reqs[1].Header("Authorization").value_or("");
  EXPECT_EQ(0u, auth.rfind("Digest ", 0)) << auth;
  // nc is the login counter in eight decimal digits (1 at start, raised before each login).
  EXPECT_NE(std::string::npos, auth.find("nc=00000003")) << auth;
}

TEST_F(RestSessionTest, AStopEndsTheSignInAndTheNextStartSignsInAsTheFirst) {
  SetPlatform(3, true);
  StartRest();
  GetToken();
  Login();
  EXPECT_EQ(1000u, WaitLogin().ErrorId());
  ASSERT_FALSE(RestStoredAccountToken().empty());

  RestStop();
  TRestSignIn& s = RestSignIn();
  {
    std::lock_guard<std::mutex> g(s.m_cLock);
    EXPECT_EQ(1u, s.m_dwLoginCounter);
    EXPECT_FALSE(s.m_bHasKeptLogin);
    EXPECT_EQ(0u, s.m_bHasCheckApsServerAuth);
    EXPECT_EQ(0u, s.m_bBussPlatform);
    EXPECT_EQ("", s.m_tKeptLogin.password());
  }
  EXPECT_TRUE(RestStoredAccountToken().empty());
  EXPECT_EQ(0u, RestLoginState().m_bAccountToken.load());
  EXPECT_EQ(0u, RestLoginState().m_bPlatformSession.load());
  {
    CRestLock lock;
    EXPECT_STREQ("", RestAddr(mt::emPlatformAPI));
  }

  // The same digest road as the first time, nonce count and all.
  platform().ClearRecords();
  StartRest();
  GetToken();
  Login();
  EXPECT_EQ(1000u, WaitLogin(2).ErrorId());
  auto reqs = platform().RequestsTo("/api/v1/system/digest_login");
  ASSERT_EQ(2u, reqs.size());
  EXPECT_FALSE(reqs[0].Header("Authorization").has_value());
  EXPECT_NE(std::string::npos, reqs[1].Header("Authorization").value_or("").find("nc=00000003"));
}

TEST_F(RestSessionTest, SecureSoftTerminalLogsInWithUpperCaseSm3AndNoUserName) {
  SetPlatform(1, true, true);
  StartRest();
  GetToken();
  Login();
  EXPECT_EQ(1000u, WaitLogin().ErrorId());
  auto reqs = platform().RequestsTo("/api5/slogin");
  ASSERT_EQ(2u, reqs.size());
  for (const auto& r : reqs) EXPECT_EQ((std::vector<std::string>{"account_token"}), Names(ParamsOf(r)));
  const std::string auth = reqs[1].Header("Authorization").value_or("");
  EXPECT_EQ(0u, auth.rfind("Digest_SM3 ", 0)) << auth;
  const size_t at = auth.find("response=\"");
  ASSERT_NE(std::string::npos, at);
  const std::string resp = auth.substr(at + 10, 64);
  EXPECT_EQ(resp, [&] {
    std::string u = resp;
    for (char& c : u) c = static_cast<char>(toupper(c));
    return u;
  }());
}

TEST_F(RestSessionTest, WrongDigestPasswordIsTriedOnceAndNotRetried) {
  SetPlatform(3, true);
  UseManualClock();
  StartRest();
  GetToken();
  Login("alice", "wrong");
  EXPECT_EQ(401u, WaitLogin().ErrorId());
  EXPECT_EQ(2u, platform().RequestsTo("/api/v1/system/digest_login").size());
  Advance(20000);
  EXPECT_EQ(2u, platform().RequestsTo("/api/v1/system/digest_login").size());
}

TEST_F(RestSessionTest, FailedLoginRetriesBackOffAndGiveUp) {
  UseManualClock();
  StartRest();
  GetToken();
  platform().Script("POST", "/api5/login", cloudsim::Response::Text(500, "down"));
  Login();
  EXPECT_EQ(500u, WaitLogin().ErrorId());
  // Retries after 10 s, then 20 s, 40 s, 80 s; the fifth failure ends them.
  const u64 kGaps[] = {10000, 20000, 40000, 80000};
  for (size_t i = 0; i < 4; i++) {
    Drained();
    Advance(kGaps[i] - 500);
    EXPECT_EQ(i + 1, platform().RequestsTo("/api5/login").size()) << i;
    ASSERT_TRUE(AdvanceUntil([&] { return platform().RequestsTo("/api5/login").size() == i + 2; }, 2000)) << i;
    WaitLogin(i + 2);
  }
  Advance(400000);
  EXPECT_EQ(5u, platform().RequestsTo("/api5/login").size());
  // A new login request starts again.
  platform().ClearScripts();
  Login();
  EXPECT_EQ(1000u, WaitLogin(6).ErrorId());
}

TEST_F(RestSessionTest, HeartbeatEveryTwentyFiveMinutesAfterAGrantedToken) {
  UseManualClock();
  StartRest();
  GetToken();
  Drained();
  Advance(1500000 - 1000);
  EXPECT_EQ(0u, platform().RequestsTo("/api/v1/system/heartbeat").size());
  // Past the due time the loop sends it; the fake sees it a little later in
  // real time, however busy the machine.
  Advance(3000);
  ASSERT_TRUE(Eventually([&] { return platform().RequestsTo("/api/v1/system/heartbeat").size() == 1; }, 10000));
  auto r = platform().RequestsTo("/api/v1/system/heartbeat")[0];
  EXPECT_EQ((std::vector<std::string>{"account_token"}), Names(ParamsOf(r)));
  EXPECT_EQ(platform().Token(), ParamsOf(r)[0].second);
  // Armed again by its own firing.
  Drained();
  Advance(1500000 - 3000);
  EXPECT_EQ(1u, platform().RequestsTo("/api/v1/system/heartbeat").size());
  ASSERT_TRUE(AdvanceUntil(
      [&] { return platform().RequestsTo("/api/v1/system/heartbeat").size() == 2; }, 6000));
}

TEST_F(RestSessionTest, TokenRetriesDoubleUpToFiveMinutes) {
  UseManualClock();
  platform().Script("POST", "/api5/accountToken", cloudsim::Response::Text(500, "down"));
  StartRest();
  client().Subscribe({"Ev_MT_RestGetPlatformAccountToken_Rsp"});
  mt::TString host;
  host.set_value("127.0.0.1");
  ASSERT_EQ(0u, client().Request("Ev_MT_RestGetPlatformAccountToken_Req", {&host}));
  ASSERT_TRUE(client().Wait("Ev_MT_RestGetPlatformAccountToken_Rsp"));
  const u64 kGaps[] = {10000, 20000, 40000, 80000, 160000, 300000, 300000};
  for (size_t i = 0; i < sizeof(kGaps) / sizeof(kGaps[0]); i++) {
    // The retry is armed when "rest" handles the answer: before the clock moves.
    Drained();
    Advance(kGaps[i] - 1000);
    EXPECT_EQ(i + 1, platform().RequestsTo("/api5/accountToken").size()) << i;
    ASSERT_TRUE(AdvanceUntil(
        [&] { return platform().RequestsTo("/api5/accountToken").size() == i + 2; }, 3000))
        << i;
    ASSERT_TRUE(client().Wait("Ev_MT_RestGetPlatformAccountToken_Rsp", i + 2)) << i;
  }
  // A granted token ends the retries and starts the next series from 10 s.
  platform().ClearScripts();
  Drained();
  Advance(300000 - 1000);
  EXPECT_EQ(8u, platform().RequestsTo("/api5/accountToken").size());
  ASSERT_TRUE(AdvanceUntil(
      [&] { return platform().RequestsTo("/api5/accountToken").size() == 9; }, 3000));
  ASSERT_TRUE(client().Wait("Ev_MT_RestGetPlatformAccountToken_Rsp", 9));
  Drained();
  EXPECT_EQ(9u, client().Count("Ev_MT_RestGetPlatformAccountToken_Rsp"));
  EXPECT_EQ(1000u, client().Last("Ev_MT_RestGetPlatformAccountToken_Rsp").ErrorId());
  const size_t n = platform().RequestsTo("/api5/accountToken").size();
  Advance(320000);
  EXPECT_EQ(n, platform().RequestsTo("/api5/accountToken").size());
}

TEST_F(RestSessionTest, ConsumerPairOfTheModelAndItsSettings) {
  StartRest();
  mt::TTerminalInfo info;
  info.set_model(mt::emPlexion);
  ASSERT_EQ(0, mtDscSetData("emMt_Rt_TerlInfo", &info));
  GetToken();
  auto p = ParamsOf(platform().RequestsTo("/api5/accountToken").back());
  EXPECT_EQ("Kelvomar", cloudsim::FindParam(p, "oauth_consumer_key").value_or(""));
  EXPECT_EQ("90571364", cloudsim::FindParam(p, "oauth_consumer_secret").value_or(""));
  // The settings replace the built-in pairs, each model its own.
  setenv(MT_REST_OAUTH_PLEXION_KEY_ENV, "pk", 1);
  setenv(MT_REST_OAUTH_PLEXION_SECRET_ENV, "ps", 1);
  setenv(MT_REST_OAUTH_KEY_ENV, "ok", 1);
  setenv(MT_REST_OAUTH_SECRET_ENV, "os", 1);
  const struct {
    mt::EmMtModel model;
    const char* key;
    const char* secret;
  } kRows[] = {{mt::emPlexion, "pk", "ps"}, {mt::EmMtModel(0), "ok", "os"}};
  for (const auto& r : kRows) {
    info.set_model(r.model);
    ASSERT_EQ(0, mtDscSetData("emMt_Rt_TerlInfo", &info));
    const size_t before = client().Count("Ev_MT_RestGetPlatformAccountToken_Rsp");
    mt::TString host;
    host.set_value("127.0.0.1");
    ASSERT_EQ(0u, client().Request("Ev_MT_RestGetPlatformAccountToken_Req", {&host}));
    ASSERT_TRUE(client().Wait("Ev_MT_RestGetPlatformAccountToken_Rsp", before + 1));
    p = ParamsOf(platform().RequestsTo("/api5/accountToken").back());
    EXPECT_EQ(r.key, cloudsim::FindParam(p, "oauth_consumer_key").value_or("")) << r.model;
    EXPECT_EQ(r.secret, cloudsim::FindParam(p, "oauth_consumer_secret").value_or("")) << r.model;
  }
  for (const char* e : {MT_REST_OAUTH_PLEXION_KEY_ENV, MT_REST_OAUTH_PLEXION_SECRET_ENV,
                        MT_REST_OAUTH_KEY_ENV, MT_REST_OAUTH_SECRET_ENV})
    unsetenv(e);
}

// The pushed-message fetch: every minute while a token is held and the user
// has an object id; an expired token or a logout stops it, the next granted
// token starts it again.
TEST_F(RestSessionTest, CometdFetchFollowsTheToken) {
  mt::TMTUserInfoFromAps user;
  user.set_stid("obj-1");
  ASSERT_EQ(0, mtDscSetData("emMt_Rt_UserInfoFromAps", &user));
  mt::TTerminalInfo info;
  info.set_model_name("Room Bar 100");
  ASSERT_EQ(0, mtDscSetData("emMt_Rt_TerlInfo", &info));
  const char* kPath = "/service/cometdservice/getCometdMessage";
  auto Fetches = [&] { return platform().RequestsTo(kPath).size(); };
  UseManualClock();
  StartRest();
  // Without a token the timer runs and nothing is fetched.
  Advance(61000);
  EXPECT_EQ(0u, Fetches());
  GetToken();
  Drained();
  Advance(59000);
  EXPECT_EQ(0u, Fetches());
  ASSERT_TRUE(AdvanceUntil([&] { return Fetches() == 1; }, 3000));
  auto r = platform().RequestsTo(kPath)[0];
  EXPECT_EQ("GET", r.method);
  EXPECT_EQ((cloudsim::Params{{"stid", "obj-1"}, {"rankey", "obj-1RoomBar100"}}), ParamsOf(r))
      << "no token";
  Advance(59000);
  EXPECT_EQ(1u, Fetches());
  ASSERT_TRUE(AdvanceUntil([&] { return Fetches() == 2; }, 2000));

  // An expired token: the fetch stops until the retried token is granted
  // (10 s later), then runs a minute after it.
  platform().ClearRecords();
  CMtMsg expired;
  expired.SetMsgId("Ev_MT_RestUserTokenExpired_Ntf");
  ASSERT_EQ(0u, client().Post(expired));
  Drained();
  Advance(9000);
  EXPECT_EQ(0u, platform().RequestsTo("/api5/accountToken").size());
  ASSERT_TRUE(
      AdvanceUntil([&] { return platform().RequestsTo("/api5/accountToken").size() == 1; }, 3000));
  ASSERT_TRUE(Eventually([] { return !RestStoredAccountToken().empty(); }));
  Drained();
  Advance(55000);
  EXPECT_EQ(0u, Fetches()) << "the old timer was not kept";
  ASSERT_TRUE(AdvanceUntil([&] { return Fetches() == 1; }, 8000));

  // A logout stops it for good.
  client().Subscribe({"Ev_MT_ServerState_Ntf"});
  CMtMsg out;
  out.SetMsgId("Ev_MT_RestPlatformAPILogOut_Cmd");
  ASSERT_EQ(0u, client().Post(out));
  ASSERT_TRUE(client().Wait("Ev_MT_ServerState_Ntf"));
  Advance(180000);
  EXPECT_EQ(1u, Fetches());
}

TEST_F(RestSessionTest, PushLoginAndLogoutAndThePlatformLogout) {
  setenv(MT_REST_PUSH_PORT_ENV, std::to_string(platform().port()).c_str(), 1);
  StartRest();
  GetToken();
  client().Subscribe({"Ev_MT_PushSrvLogin_Rsp", "Ev_MT_PushSrvLogout_Rsp", "Ev_MT_ServerState_Ntf"});
  mt::TMTPushSrvReq push;
  push.set_username("alice");
  push.set_qendeviceid("dev-1");
  push.set_srvip(LoopbackNetIp());
  ASSERT_EQ(0u, client().Request("Ev_MT_PushSrvLogin_Req", {&push}));
  ASSERT_TRUE(client().Wait("Ev_MT_PushSrvLogin_Rsp"));
  auto r = platform().RequestsTo("/ns/mt/login");
  ASSERT_EQ(1u, r.size());
  const std::string body = cloudsim::FindParam(ParamsOf(r[0]), "params").value_or("");
  EXPECT_NE(std::string::npos, body.find("\"qendeviceid\" : \"dev-1\""));
  mt::TString dev;
  dev.set_value("dev-1");
  ASSERT_EQ(0u, client().Request("Ev_MT_PushSrvLogout_Req", {&dev}));
  ASSERT_TRUE(client().Wait("Ev_MT_PushSrvLogout_Rsp"));
  ASSERT_EQ(1u, platform().RequestsTo("/ns/mt/logout").size());

  CMtMsg out;
  out.SetMsgId("Ev_MT_RestPlatformAPILogOut_Cmd");
  ASSERT_EQ(0u, client().Post(out));
  ASSERT_TRUE(client().Wait("Ev_MT_ServerState_Ntf"));
  CRestLock lock;
  EXPECT_EQ("", RestStoredAccountToken());
  EXPECT_STREQ("", RestAddr(mt::emPlatformAPI));
}

TEST_F(RestSessionTest, FullFormAnswerReturnsWithEveryHop) {
  StartRest();
  GetToken();
  const std::vector<std::string> path = {"1*0", "2*0", "3*0", "4*0", "5*0", "6*0"};
  mt::TMTAccountManagerSystem acc;
  acc.set_username("alice");
  ASSERT_EQ(0u, client().Request("Ev_MT_RestGetAccountInfo_Req", {&acc}, path));
  ASSERT_TRUE(platform().WaitForPath("/api/v1/esb/account_info", 1, std::chrono::seconds(10)));
  ASSERT_TRUE(Eventually([] { return RestSentCount() >= 2; }));
  // A list's answers come back by the requester's session string, unsubscribed,
  // carrying all six hops in their order.
  mt::TMTConditionOfConfList cond;
  ASSERT_EQ(0u, client().Request("Ev_MT_RestGetBookConferenceList_Req", {&cond}, path));
  ASSERT_TRUE(client().Wait("Ev_MT_RestGetBookConferenceList_Fin_Rsp"));
  // Dispatch writes the sender into the session string on delivery.
  std::string rest;
  MtMakeSessionStr(0, MAKEIID(MT_REST_APPID, 1), rest);
  for (const char* name :
       {"Ev_MT_RestGetBookConferenceList_Rsp", "Ev_MT_RestGetBookConferenceList_Fin_Rsp"}) {
    const Got back = client().Last(name);
    EXPECT_EQ(path, back.path) << name;
    EXPECT_EQ(rest, back.session) << name;
  }
  CMtMsg probe;
  probe.SetSessionId(client().Session());
  probe.SetReqPath(path);
  u16 n = 0;
  std::string* saved = RestSaveReqPath(&probe, n);
  EXPECT_EQ(7u, n);
  CMtMsg answer;
  RestRestoreReqPath(&answer, saved, n);
  delete[] saved;
  EXPECT_EQ(client().Session(), answer.GetSessionId());
  EXPECT_EQ(path, answer.GetReqPath());
}

TEST_F(RestSessionTest, SecurePasswordUpdateIsReadByThePlatform) {
  SetPlatform(1, true, true);
  StartRest();
  GetToken();
  Login();
  ASSERT_EQ(1000u, WaitLogin().ErrorId());
  client().Subscribe({"Ev_MT_RestUpdatePassword_Rsp"});
  mt::TModifyPwd pwd;
  pwd.set_username("alice");
  pwd.set_oldpwd("secret");
  pwd.set_newpwd("n3w-Passw0rd");
  std::vector<cloudsim::Params> sent;
  for (int i = 1; i <= 2; i++) {
    ASSERT_EQ(0u, client().Request("Ev_MT_RestUpdatePassword_Req", {&pwd}));
    ASSERT_TRUE(client().Wait("Ev_MT_RestUpdatePassword_Rsp", i));
    EXPECT_EQ(1000u, client().Last("Ev_MT_RestUpdatePassword_Rsp").ErrorId());
    cloudsim::PasswordCheck c = platform().LastPasswordUpdate();
    EXPECT_TRUE(c.ok) << c.reason;
    EXPECT_EQ("n3w-Passw0rd", c.password);
    sent.push_back(ParamsOf(platform().RequestsTo("/api5/ams/supdatePassword").back()));
  }
  for (const char* k : {"knonce", "ciphertext", "hmac"})
    EXPECT_NE(cloudsim::FindParam(sent[0], k), cloudsim::FindParam(sent[1], k)) << k;
  EXPECT_EQ(64u, cloudsim::FindParam(sent[0], "hmac").value_or("").size());
  EXPECT_FALSE(cloudsim::FindParam(sent[0], "newPassword").has_value());

  // Over one block, and a failing cipher: refused, nothing sent.
  const size_t before = platform().RequestsTo("/api5/ams/supdatePassword").size();
  pwd.set_newpwd(std::string(20, 'p'));
  ASSERT_EQ(0u, client().Request("Ev_MT_RestUpdatePassword_Req", {&pwd}));
  ASSERT_TRUE(client().Wait("Ev_MT_RestUpdatePassword_Rsp", 3));
  EXPECT_EQ(MT_REST_ERR_LIMIT, client().Last("Ev_MT_RestUpdatePassword_Rsp").ErrorId());
  pwd.set_newpwd("short");
  size_t answers = 3;
  for (EmRestCryptoFault f : {emCryptoCipher, emCryptoRandom, emCryptoMac}) {
    RestSetCryptoFault(f);
    ASSERT_EQ(0u, client().Request("Ev_MT_RestUpdatePassword_Req", {&pwd}));
    ASSERT_TRUE(client().Wait("Ev_MT_RestUpdatePassword_Rsp", ++answers)) << f;
    EXPECT_EQ(MT_REST_ERR_CRYPTO, client().Last("Ev_MT_RestUpdatePassword_Rsp").ErrorId()) << f;
  }
  RestSetCryptoFault(emCryptoOk);
  EXPECT_EQ(before, platform().RequestsTo("/api5/ams/supdatePassword").size());
}

TEST_F(RestSessionTest, PlainHttpOnlyWithTheDeveloperSetting) {
  cloudsim::PlatformFake plain(nullptr);
  mt::TMtPlatformApiAddr api;
  api.set_ip(LoopbackNetIp());
  api.set_port(plain.port());
  ASSERT_EQ(0, mtDscSetData("emMt_Rt_PlatformApi", &api));
  SetPlatform(0, false);
  ASSERT_EQ(0, mtDscSetData("emMt_Rt_PlatformApi", &api));
  StartRest();
  client().Subscribe({"Ev_MT_RestGetPlatformAccountToken_Rsp"});
  mt::TString host;
  host.set_value("127.0.0.1");
  ASSERT_EQ(0u, client().Request("Ev_MT_RestGetPlatformAccountToken_Req", {&host}));
  ASSERT_TRUE(client().Wait("Ev_MT_RestGetPlatformAccountToken_Rsp"));
  EXPECT_EQ(MT_REST_ERR_PLAIN_HTTP, client().Last("Ev_MT_RestGetPlatformAccountToken_Rsp").ErrorId());
  EXPECT_EQ(0u, plain.Requests().size());
  setenv(MT_REST_ALLOW_HTTP_ENV, "1", 1);
  ASSERT_EQ(0u, client().Request("Ev_MT_RestGetPlatformAccountToken_Req", {&host}));
  ASSERT_TRUE(plain.WaitForPath("/api5/accountToken", 1, std::chrono::seconds(10)));
  EXPECT_TRUE(Eventually([&] { return client().Last("Ev_MT_RestGetPlatformAccountToken_Rsp").ErrorId() == 1000; }));
}

TEST_F(RestSessionTest, DestroyFreesOnlyLiveRegisteredObjects) {
  StartRest();
  u32 id = 0;
  TWbSdkRequest* req = RestNewSdkRequest(mt::emMeetingAPI, 1, nullptr, &id);
  ASSERT_NE(nullptr, req);
  EXPECT_EQ(1u, RestSdkRequestCount());
  mt::TU32 v;
  v.set_value(id + 1000);
  ASSERT_EQ(0u, client().Request("Ev_MT_RestDestoryHandler_Cmd", {&v}));
  v.set_value(id);
  ASSERT_EQ(0u, client().Request("Ev_MT_RestDestoryHandler_Cmd", {&v}));
  EXPECT_TRUE(Eventually([] { return RestSdkRequestCount() == 0; }));
  EXPECT_FALSE(RestReleaseSdkRequestById(id));
}

}  // namespace
}  // namespace resttest
