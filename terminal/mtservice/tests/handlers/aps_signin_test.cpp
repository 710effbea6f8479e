// The access-point side of the sign-in module end to end: the real HTTP
// client against the loopback access-point fake (HTTPS, test CA), the
// module's timers on the manual clock, and replies handed to the module's
// completion directly (no socket) for the cases a server would have to
// misbehave for.
#include "aps_test_util.h"

namespace srvtest {
namespace {

// Signs in once per row, with a new fake each time but one module running throughout. No logout
// comes between rows, so each row also shows that a new login replaces the previous one. The
// checks after the loop see the state left by the last row.
TEST_F(ApsSigninTest, SignsInOverHttpsThroughTheDigestChallenge) {
  // Each scheme word a server may challenge with; the answer follows the
  // challenge's algorithm, whatever the word.
  const struct {
    cloudsim::ApsDigest digest;
    const char* word;
  } rows[] = {
      {cloudsim::ApsDigest::kMd5, "Digest"},        {cloudsim::ApsDigest::kSha256, "Digest"},
      {cloudsim::ApsDigest::kSm3, "Digest"},        {cloudsim::ApsDigest::kMd5, "Digest_MD5"},
      {cloudsim::ApsDigest::kSha256, "Digest_MD5"}, {cloudsim::ApsDigest::kSm3, "Digest_SM3"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.word);
    auto aps = Fake(row.digest, false, row.word);
    Configure(aps->port());
    // The module starts once, after the first address is in place. Later rows just change the
    // configured port, which the next login picks up.
    if (&row == &rows[0]) Start();
    // Results and state messages pile up in the client. Without this, Result() could return an
    // earlier row's answer and States() would hold more than the single pair compared below.
    client().Clear();
    LoginAs("alice", "secret");
    const Got r = Result();
    const auto* err = r.Body<mt::TMtApsLoginErrcode>(0);
    const auto* info = r.Body<mt::TMtPlatformInfo>(1);
    ASSERT_NE(nullptr, err);
    ASSERT_NE(nullptr, info);
    EXPECT_TRUE(err->is_sucess());
    EXPECT_EQ(200u, err->http_errcode());
    EXPECT_EQ(0u, err->aps_errcode());
    EXPECT_EQ(Ip("127.0.0.1"), info->ip());
    EXPECT_EQ(mt::emResourceType_None, info->resource_type());

    const auto logins = Paths(*aps, "/aps/v1/login");
    // Two requests make one sign-in: the unsigned one, which draws the 401 challenge, and the
    // signed one that answers it.
    ASSERT_EQ(2u, logins.size());
    EXPECT_TRUE(logins[0].tls);
    EXPECT_EQ("POST", logins[0].method);
    EXPECT_EQ("username=alice", logins[0].body);
    EXPECT_FALSE(logins[0].Header("Authorization").has_value());
    std::string why;
    EXPECT_TRUE(aps->DigestOk(logins[1], &why)) << why;
    // Version, device type, address and OEM mark go out in the signed request alone. The unsigned
    // one names just the user.
    EXPECT_EQ("username=alice&version=5.0.1&device_type=Nimbo&aps_ip=127.0.0.1&oem_mark=oem",
              logins[1].body);
    // The password travels only inside the digest.
    for (const auto& l : logins) EXPECT_EQ(std::string::npos, l.raw_head.find("secret"));
    EXPECT_EQ(std::string::npos, logins[1].body.find("secret"));
    // A round reports a single state, with no separate entry for the 401 that carries the
    // challenge: 3 as the second value after a success, 6 after the refusal in the wrong-password
    // test.
    EXPECT_EQ((std::vector<std::pair<u32, u32>>{{0, 3}}), States());
  }

  // What the reply left behind.
  const auto api = Read<mt::TMtPlatformApiAddr>("emMt_Rt_PlatformApi");
  EXPECT_EQ(Ip("127.0.0.1"), api.ip());
  EXPECT_EQ(443u, api.port());
  EXPECT_EQ(Ip("127.0.0.3"), Read<mt::TMtCsvAddr>("emMt_Rt_Csv").ip());
  EXPECT_EQ("0512000001", Read<mt::TMTUserInfoFromAps>("emMt_Rt_UserInfoFromAps").e164());
  const auto param = Read<mt::TMtApsLoginParam>("emMt_Cfg_ApsLoginParam");
  EXPECT_EQ("alice", param.username());
  EXPECT_FALSE(param.has_password());
  // The SIP registration gets the account's password from the module, not
  // from the stored parameters, which carry none.
  EXPECT_EQ("secret", Read<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr").password());
  const TMtSrvApsState st = Aps();
  // Alice signed in once for each row, so she may hold several tokens. The test therefore looks
  // for the module's token among them and does not expect one fixed value.
  const auto tokens = accounts_->Tokens("alice");
  EXPECT_NE(tokens.end(), std::find(tokens.begin(), tokens.end(), st.strToken));
  // The keep-alive tests depend on this period: they move the clock by 30500 ms to get past one
  // tick.
  EXPECT_EQ(30000u, st.dwKeepAliveMs);
  EXPECT_TRUE(Armed(APS_KEEPALIVE_TIMER));
  EXPECT_EQ(mt::emQEN_PLATFORM, Read<mt::TPlatformType>("emMt_Rt_PlatformType").em_platform());
}

// A server code in the reply ends the round with one failed result. The client is not cleared
// between codes, so the n-th login is matched with the n-th result and the states are counted over
// the whole run.
TEST_F(ApsSigninTest, ServerCodesEndTheRoundAtOnceMapped) {
  auto aps = Fake();
  Configure(aps->port());
  Start();
  // First the code the server sends, then the one the result must carry. Many pass through
  // unchanged, but 23003 comes out as 10000, 23004 as 23005, and the unlisted 12345 as 1.
  const std::pair<int, u32> codes[] = {
      {21000, 21000}, {22000, 22000}, {22001, 22001}, {22005, 22005}, {22007, 22007},
      {23001, 23001}, {23002, 23002}, {23003, 10000}, {23004, 23005}, {12345, 1},
  };
  size_t n = 0;
  for (const auto& c : codes) {
    // Makes the request count below apply to this code alone.
    aps->http().ClearRecords();
    aps->PushLoginCode(c.first);
    LoginAs("alice", "secret");
    const Got r = Result(++n);
    const auto* err = r.Body<mt::TMtApsLoginErrcode>(0);
    ASSERT_NE(nullptr, err) << c.first;
    EXPECT_FALSE(err->is_sucess()) << c.first;
    EXPECT_EQ(c.second, err->aps_errcode()) << c.first;
    // The challenge and the signed request, with no further try after the server's code.
    EXPECT_EQ(2u, Paths(*aps, "/aps/v1/login").size()) << c.first;
  }
  const auto states = States();
  ASSERT_EQ(n, states.size());
  for (const auto& s : states) EXPECT_EQ(static_cast<u32>(mt::emLogin_Err), s.second);
  EXPECT_FALSE(Armed(APS_KEEPALIVE_TIMER));
}

// The first 401 is just the challenge, while a 401 to the signed request is a refusal. Only the
// refusal gives 22007; a 401 whose challenge can't be used leaves the access-point code at 0, as
// the bad-challenge cases show.
TEST_F(ApsSigninTest, WrongPasswordIsRefusedAfterOneSignedAttempt) {
  auto aps = Fake();
  Configure(aps->port());
  Start();
  LoginAs("alice", "wrong");
  const Got r = Result();
  const auto* err = r.Body<mt::TMtApsLoginErrcode>(0);
  ASSERT_NE(nullptr, err);
  EXPECT_FALSE(err->is_sucess());
  EXPECT_EQ(401u, err->http_errcode());
  EXPECT_EQ(22007u, err->aps_errcode());
  EXPECT_EQ(2u, Paths(*aps, "/aps/v1/login").size());
  EXPECT_EQ((std::vector<std::pair<u32, u32>>{{0, 6}}), States());
}

TEST_F(ApsSigninTest, AStaleChallengeIsRetriedOncePerAttempt) {
  auto aps = Fake();
  Configure(aps->port());
  Start();
  // One signed answer is called stale, so the module signs again with the new challenge: unsigned,
  // signed, signed again, three requests in all.
  aps->PushStale(1);
  LoginAs("alice", "secret");
  const auto* ok = Result(1).Body<mt::TMtApsLoginErrcode>(0);
  ASSERT_NE(nullptr, ok);
  EXPECT_TRUE(ok->is_sucess());
  EXPECT_EQ(3u, Paths(*aps, "/aps/v1/login").size());

  aps->http().ClearRecords();
  // Five stale answers are queued, more than the round can use. The count of three below therefore
  // comes from the module's own limit, not from the queue running dry. The retry also shows that
  // the allowance used up by the first login is renewed for the second.
  aps->PushStale(5);
  LoginAs("alice", "secret");
  const auto* refused = Result(2).Body<mt::TMtApsLoginErrcode>(0);
  ASSERT_NE(nullptr, refused);
  EXPECT_FALSE(refused->is_sucess());
  EXPECT_EQ(22007u, refused->aps_errcode());
  // Unsigned, signed (stale), signed again (stale): a refusal, not a loop.
  EXPECT_EQ(3u, Paths(*aps, "/aps/v1/login").size());
}

TEST_F(ApsSigninTest, BadRepliesGiveAFailedResultAndTheRoundEnds) {
  auto aps = Fake();
  Configure(aps->port());
  Start();
  // Builds a 401 whose challenge header is exactly the given text, so that each case controls
  // every character the parser sees.
  auto challenge = [](const std::string& value) {
    Response r = Response::Text(401, "x");
    r.headers.push_back({"WWW-Authenticate", value});
    return r;
  };
  struct Case {
    const char* what;
    std::vector<Response> replies;  // to the unsigned, then the signed request
    u32 http;
  };
  // Each row holds a single reply, which therefore answers the unsigned request. Several bodies
  // contain the success code 0 and must fail all the same: inside an array, before a cut, or
  // beside a member of the wrong type. 1099511627776 is 2 to the power of 40, whose low 32 bits
  // are zero, so a reader that truncated it would see success.
  const std::vector<Case> cases = {
      {"405 is no move to an older kind", {Response::Text(405, "no")}, 405},
      {"server error", {Response::Text(500, "boom")}, 500},
      {"401 without a challenge", {Response::Text(401, "who")}, 401},
      {"401 with another scheme", {challenge("Basic realm=\"x\"")}, 401},
      {"garbled challenge", {challenge("Digest ,,,=\"")}, 401},
      {"unknown digest algorithm", {challenge("Digest realm=\"a\", nonce=\"n1\", qop=\"auth\", algorithm=SHA-1")}, 401},
      {"empty 200", {Response::Json(200, "")}, 200},
      {"not JSON", {Response::Json(200, "<html>")}, 200},
      {"root is an array", {Response::Json(200, "[{\"m_dwErrorId\":0}]")}, 200},
      {"cut body", {Response::Json(200, "{\"m_dwErrorId\":0,\"mt_info\":{")}, 200},
      {"code beyond 32 bits", {Response::Json(200, "{\"m_dwErrorId\":1099511627776}")}, 200},
      {"server_info of the wrong type", {Response::Json(200, "{\"m_dwErrorId\":0,\"server_info\":[]}")}, 200},
      {"mt_info of the wrong type", {Response::Json(200, "{\"m_dwErrorId\":0,\"mt_info\":\"x\"}")}, 200},
  };
  // Runs on through both tables and the closing sign-in, because results are not cleared: 13
  // replies, then 9 challenges, so the last login waits for result 23.
  size_t n = 0;
  for (const Case& c : cases) {
    for (const Response& r : c.replies) aps->PushLogin(r);
    LoginAs("alice", "secret");
    const auto* err = Result(++n).Body<mt::TMtApsLoginErrcode>(0);
    ASSERT_NE(nullptr, err) << c.what;
    EXPECT_FALSE(err->is_sucess()) << c.what;
    // The HTTP status is reported as received, even when the body is unusable. A failed result can
    // thus carry 200, and success must be read from is_sucess().
    EXPECT_EQ(c.http, err->http_errcode()) << c.what;
  }

  // Challenges no signed answer could pass end the round at once, with no
  // server code (the login window's "try again later") and a line saying
  // why; nothing of them is kept for the next attempt.
  const std::string kTail = ", qop=\"auth\", algorithm=MD5";
  // Each row pairs a header value with the reason expected in the log. In the row with two
  // challenges the nonce follows the word Other and so belongs to the second one, which leaves the
  // Digest_MD5 challenge without any. A nonce given twice is refused outright; neither value is
  // picked.
  const struct {
    const char* what;
    std::string value;
    const char* log;
  } bad[] = {
      {"empty", "", "401 without a digest challenge"},
      {"the scheme word alone", "Digest_MD5", "unusable digest challenge: no realm, no nonce"},
      {"unknown words only", "Negotiate abc, Bearer realm=\"x\"", "401 without a digest challenge"},
      {"no realm", "Digest_MD5 nonce=\"n1\"" + kTail, "unusable digest challenge: no realm"},
      {"no nonce", "Digest_MD5 realm=\"a\"" + kTail, "unusable digest challenge: no nonce"},
      {"an empty nonce", "Digest realm=\"a\", nonce=\"\"" + kTail,
       "unusable digest challenge: no nonce"},
      {"a repeated nonce", "Digest_MD5 realm=\"a\", nonce=\"n1\", nonce=\"n2\"" + kTail,
       "unusable digest challenge: a parameter named twice"},
      {"the nonce in the next challenge", "Digest_MD5 realm=\"a\", Other nonce=\"n1\"" + kTail,
       "unusable digest challenge: no nonce"},
      {"a 60 KB nonce", "Digest realm=\"a\", nonce=\"" + std::string(60000, 'n') + "\"" + kTail,
       "unusable digest challenge: a value longer than its field"},
  };
  for (const auto& b : bad) {
    // Several rows expect the same words, such as the three ending in \"no nonce\", so each case
    // has its own capture and can't pass on a line logged by another.
    LogLines log;
    aps->http().ClearRecords();
    aps->PushLogin(challenge(b.value));
    LoginAs("alice", "secret");
    const auto* err = Result(++n).Body<mt::TMtApsLoginErrcode>(0);
    ASSERT_NE(nullptr, err) << b.what;
    EXPECT_FALSE(err->is_sucess()) << b.what;
    EXPECT_EQ(401u, err->http_errcode()) << b.what;
    EXPECT_EQ(0u, err->aps_errcode()) << b.what;
    // One request shows that the module gave up on reading the challenge and sent no signed
    // answer.
    EXPECT_EQ(1u, Paths(*aps, "/aps/v1/login").size()) << b.what;
    EXPECT_TRUE(log.Has(std::string("[QenHttpsCallBack] ") + b.log)) << b.what << "\n" << log.All();
    EXPECT_EQ(0u, Aps().bHasCheckApsServerAuth) << b.what;
  }
  // The module still signs in afterwards.
  LoginAs("alice", "secret");
  // The queued replies are used up by now, so the fake answers by its own rules again and the full
  // challenge exchange runs.
  const auto* ok = Result(++n).Body<mt::TMtApsLoginErrcode>(0);
  ASSERT_NE(nullptr, ok);
  EXPECT_TRUE(ok->is_sucess());
}

// A success code alone signs nobody in: without the platform API and the
// signalling service the next steps would wait for nothing. The failure
// comes at once, says what was missing in the log and keeps no token.
TEST_F(ApsSigninTest, ASuccessReplyWithoutItsServersIsAFailedSignInAtOnce) {
  auto aps = Fake();
  Configure(aps->port());
  Start();
  // Pieces for the bodies below. kMt starts with a comma and ends with the brace that closes the
  // root object, so the brace a row puts before it closes server_info.
  const std::string kApi = "\"plat_api\":{\"ip\":\"127.0.0.1\",\"port\":80}";
  const std::string kCvs = "\"cvs\":{\"ip\":\"127.0.0.3\",\"tlsport\":9443}";
  const std::string kMt = ",\"mt_info\":{\"token\":\"t-9\",\"keepalive_duration\":30}}";
  // The text in missing is looked for within the log line, so a row may give just the start of the
  // list: the empty server_info expects only \"plat_api address\". A host name does not stand in
  // for an IP address, nor does the plain port of cvs for its tlsport.
  const struct {
    const char* what;
    std::string body;
    const char* missing;
  } cases[] = {
      {"the code alone", "{\"m_dwErrorId\":0}", "plat_api address, plat_api port, cvs address"},
      {"an empty server_info", "{\"m_dwErrorId\":0,\"server_info\":{}" + kMt, "plat_api address"},
      {"no platform API", "{\"m_dwErrorId\":0,\"server_info\":{" + kCvs + "}" + kMt,
       "plat_api address, plat_api port"},
      {"a platform API without a port",
       "{\"m_dwErrorId\":0,\"server_info\":{\"plat_api\":{\"ip\":\"127.0.0.1\"}," + kCvs + "}" + kMt,
       "plat_api port"},
      {"a platform API by name only",
       "{\"m_dwErrorId\":0,\"server_info\":{\"plat_api\":{\"ip\":\"api.example\",\"port\":80}," +
           kCvs + "}" + kMt,
       "plat_api address"},
      {"a signalling service without its TLS port",
       "{\"m_dwErrorId\":0,\"server_info\":{" + kApi + ",\"cvs\":{\"ip\":\"127.0.0.3\",\"port\":82}}" +
           kMt,
       "cvs tls port"},
  };
  size_t n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LogLines log;
    // Queued for the unsigned request, so no challenge comes first and each case is decided by
    // this one body.
    aps->PushLogin(Response::Json(200, c.body));
    LoginAs("alice", "secret");
    // No clock move: the answer is read and refused as it comes.
    const auto* err = Result(++n).Body<mt::TMtApsLoginErrcode>(0);
    ASSERT_NE(nullptr, err);
    EXPECT_FALSE(err->is_sucess());
    EXPECT_EQ(200u, err->http_errcode());
    // The server's own code in these bodies is 0, so this one is set by the module. It tells an
    // incomplete success from a refusal by the server.
    EXPECT_EQ(MT_SRV_APS_ERR_INCOMPLETE, err->aps_errcode());
    EXPECT_TRUE(log.Has(std::string("[QenHttpsCallBack] a success reply without ") + c.missing))
        << log.All();
    // All the bodies but the first carry the token t-9. It must not be kept, since a stored token
    // is what keep-alives are sent with.
    EXPECT_TRUE(Aps().strToken.empty());
    EXPECT_FALSE(Armed(APS_KEEPALIVE_TIMER));
  }
  // A whole reply still signs in.
  LoginAs("alice", "secret");
  EXPECT_TRUE(Ok(Result(++n)));
}

// The same rule on the older reply layout, with its m_-prefixed names. The log tag shows which
// completion read the reply: the opening bracket is part of the match, so a line tagged
// [QenHttpsCallBack] would not satisfy it.
TEST_F(ApsSigninTest, ALegacySuccessReplyWithoutItsServersIsAFailedSignInToo) {
  auto aps = Fake(cloudsim::ApsDigest::kMd5, true);
  // The legacy kind is given both of the fake's ports, the plain HTTP one first and the TLS one
  // after it.
  ConfigureMany({"127.0.0.1"}, aps->http_port(), aps->port());
  Start();
  UseLegacyHttp();
  LogLines log;
  aps->PushLogin(Response::Json(
      200, "{\"m_dwErrorId\":0,\"m_tSrvInfo\":{},\"m_tMtInfo\":{\"m_szToken\":\"t-1\"}}"));
  LoginAs("alice", "secret");
  const auto* err = Result().Body<mt::TMtApsLoginErrcode>(0);
  ASSERT_NE(nullptr, err);
  EXPECT_FALSE(err->is_sucess());
  EXPECT_EQ(MT_SRV_APS_ERR_INCOMPLETE, err->aps_errcode());
  EXPECT_TRUE(log.Has("[HttpsCallBack] a success reply without plat_api address")) << log.All();
  EXPECT_TRUE(Aps().strToken.empty());
}

// A request that got no reply says why in the log, and the result carries
// a code of it (never the words).
TEST_F(ApsSigninTest, EachRequestWithoutAReplyIsLoggedWithItsReasonAndCoded) {
  u16 closedPort = 0;
  {
    // Starting a fake and destroying it yields a port number that was just valid and on which
    // nobody listens any more.
    auto gone = Fake();
    closedPort = gone->port();
  }
  // Takes the usual options and changes the certificate alone, so a failed connection can be put
  // down to that.
  auto with = [this](cloudsim::CertKind kind) {
    cloudsim::ApsOptions o = Options();
    o.cert = kind;
    return std::make_unique<cloudsim::ApsServer>(ca_, o);
  };
  auto untrusted = with(cloudsim::CertKind::kUntrusted);
  auto wrongHost = with(cloudsim::CertKind::kWrongName);
  Start();
  const struct {
    const char* what;
    u16 port;
    u32 code;
    const char* words;
  } cases[] = {
      {"nobody listens", closedPort, MT_SRV_APS_ERR_NO_CONNECTION, "no connection to the server"},
      {"an untrusted certificate", untrusted->port(), MT_SRV_APS_ERR_CERT_UNTRUSTED, "not trusted"},
      {"a certificate for another host", wrongHost->port(), MT_SRV_APS_ERR_CERT_WRONG_HOST,
       "another host"},
  };
  size_t n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LogLines log;
    // The module is already running, so the three cases also show that a failed connection does
    // not block the next login to another port.
    Configure(c.port);
    LoginAs("alice", "secret");
    const auto* err = Result(++n).Body<mt::TMtApsLoginErrcode>(0);
    ASSERT_NE(nullptr, err);
    EXPECT_FALSE(err->is_sucess());
    // No HTTP reply means no status. The reason is carried in the access-point code, which tells
    // the three cases apart.
    EXPECT_EQ(0u, err->http_errcode());
    EXPECT_EQ(c.code, err->aps_errcode());
    EXPECT_TRUE(log.Has("[QenHttpsCallBack] no reply from the access point 127.0.0.1")) << log.All();
    EXPECT_TRUE(log.Has(c.words)) << log.All();
  }
}

// Given up on, a login still dripping its reply is cancelled: the server
// sees its connection closed at the logout, not when it is done.
TEST_F(ApsSigninTest, ALogoutCancelsTheLoginStillWaitingForItsReply) {
  cloudsim::ApsOptions o = Options();
  // Puts the server on the test's manual clock, converted from nanoseconds to milliseconds. Both
  // ends then see the same time pass: 5000000000 ns reads as 5000 ms.
  o.server.safety.clock_ms = [this] { return clock_.MonotonicNs() / 1000000; };
  auto aps = std::make_unique<cloudsim::ApsServer>(ca_, o);
  aps->PushDripLogin(1000);
  Configure(aps->port());
  Start();
  LogLines log;
  LoginAs("alice", "secret");
  // The request must have reached the server before the clock moves, otherwise the logout could
  // come before there is a reply to wait for.
  ASSERT_TRUE(aps->http().WaitForRequests(1, std::chrono::milliseconds(kWaitMs)));
  Settle();
  for (int i = 0; i < 5; i++) Advance(1000);
  // After five seconds in one-second steps, a non-zero number says the module still awaits its
  // reply, and the connection is still open. The close seen later can thus be put down to the
  // logout.
  ASSERT_NE(0u, Aps().dwReqNo);
  const auto conns = aps->http().Connections();
  ASSERT_EQ(1u, conns.size());
  EXPECT_EQ(cloudsim::CloseReason::kOpen, conns[0].closed);

  Post("Ev_MT_BLL_LogoutApsSvr_Cmd");
  ASSERT_TRUE(aps->http().WaitForClosed(conns[0].id, std::chrono::milliseconds(kWaitMs)));
  // Closed from the client's side, which rules out the server having finished its reply and closed
  // the connection itself.
  EXPECT_EQ(cloudsim::CloseReason::kPeerClosed, aps->http().Connections()[0].closed);
  EXPECT_TRUE(log.Has("no reply yet to the login request")) << log.All();
  Settle();
  // A login cancelled by a logout ends silently: no result is sent, not even a failed one, and no
  // request number stays awaited.
  EXPECT_EQ(0u, client().Count(kResultNtf));
  EXPECT_EQ(0u, Aps().dwReqNo);
}

TEST_F(ApsSigninTest, ABackupListMovesTheLoginToItsFirstEntryAndIsRemembered) {
  // Created before the other fake, whose backup list has to name this one's port.
  auto second = Fake();
  auto first = Fake();
  first->SetBackupList(true, {{{"127.0.0.1", "aps2.example", 1, second->port()}, 5, 40000},
                              {{"10.255.0.9", "far.example", 1, 443}, 9, 40000}});
  Configure(first->port());
  Start();
  LoginAs("alice", "secret");
  const auto* err = Result().Body<mt::TMtApsLoginErrcode>(0);
  ASSERT_NE(nullptr, err);
  EXPECT_TRUE(err->is_sucess());
  // Two requests at each server: the digest exchange is run in full at the first, whose reply
  // brings the list, and then from the start at the second.
  EXPECT_EQ(2u, Paths(*first, "/aps/v1/login").size());
  EXPECT_EQ(2u, Paths(*second, "/aps/v1/login").size());
  const auto cur = Read<mt::TMtAPSSvrAddr>("emMt_Rt_CurAPS");
  EXPECT_EQ(second->port(), cur.aps_login_port());
  EXPECT_EQ(0u, cur.priority());
  EXPECT_EQ(2, Read<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS").srv_list_size());
  // Remembered under the configured address, for the configuration to store.
  ASSERT_TRUE(client().Wait(kLastSuccess, 1, kWaitMs));
  const auto* cfgs = client().Named(kLastSuccess)[0].Body<mt::TMtAPSAddrCfgs>(0);
  ASSERT_NE(nullptr, cfgs);
  ASSERT_EQ(1, cfgs->cfg_svr_list_size());
  EXPECT_EQ(Ip("127.0.0.1"), cfgs->cfg_svr_list(0).aps_cfg_ip());
  EXPECT_EQ(mt::emQEN_PLATFORM, cfgs->cfg_svr_list(0).platform());
  EXPECT_EQ(2, cfgs->cfg_svr_list(0).addrs_from_srv().srv_list_size());
  // The move between servers is not reported as a state of its own; the client sees one successful
  // sign-in.
  EXPECT_EQ((std::vector<std::pair<u32, u32>>{{0, 3}}), States());
}

TEST_F(ApsSigninTest, AnUnreachableServerSignsInThroughTheRememberedList) {
  auto backup = Fake();
  u16 closedPort = 0;
  {
    auto gone = Fake();
    closedPort = gone->port();
  }
  // A remembered list as an earlier sign-in would have stored it. Its platform and configured IP
  // must match the address used below, since the list is kept under them.
  mt::TMtAPSAddrCfgs cfgs;
  mt::TMtAPSAddrCfg* cfg = cfgs.add_cfg_svr_list();
  cfg->set_platform(mt::emQEN_PLATFORM);
  cfg->set_aps_cfg_ip(Ip("127.0.0.1"));
  for (u32 prio = 0; prio < 2; prio++) {
    mt::TMtAPSSvrAddr* a = cfg->mutable_addrs_from_srv()->add_srv_list();
    a->set_aps_login_ip(Ip("127.0.0.1"));
    // Entry 0 points at the closed port and entry 1 at the running fake. With the configured
    // address closed as well, the login succeeds only by going on to the second entry.
    a->set_aps_login_port(prio == 0 ? closedPort : backup->port());
    a->set_priority(prio);
    a->set_timeout(30000);
    a->set_is_new_aps(true);
    a->set_is_recover(true);
    a->set_is_sort_fininsh(true);
  }
  // Stored before Start() and the login, so that the list is there when the configured address
  // fails.
  Store("emMt_Cfg_BackUpAPSList", cfgs);
  Configure(closedPort);
  Start();
  LoginAs("alice", "secret");
  const auto* err = Result().Body<mt::TMtApsLoginErrcode>(0);
  ASSERT_NE(nullptr, err);
  EXPECT_TRUE(err->is_sucess());
  EXPECT_EQ(2u, Paths(*backup, "/aps/v1/login").size());
  EXPECT_EQ(backup->port(), Read<mt::TMtAPSSvrAddr>("emMt_Rt_CurAPS").aps_login_port());
  EXPECT_TRUE(Aps().bLoginBackUp != 0);
  // Signed in on a lower entry: it will try the better one later.
  EXPECT_TRUE(Armed(LOGIN_NEXT_APS_TIMER));

  // Every entry down: the last failure and the access point in error.
  backup->Stop();
  Post("Ev_MT_BLL_LogoutApsSvr_Cmd");
  // Cleared after the logout, so that whatever the logout reported is not counted with the single
  // state expected from the next login.
  client().Clear();
  LoginAs("alice", "secret");
  const auto* failed = Result().Body<mt::TMtApsLoginErrcode>(0);
  ASSERT_NE(nullptr, failed);
  EXPECT_FALSE(failed->is_sucess());
  EXPECT_EQ(0u, failed->http_errcode());
  EXPECT_EQ((std::vector<std::pair<u32, u32>>{{0, 6}}), States());
  // Once every entry has failed, the run-time list is emptied as well.
  EXPECT_EQ(0, Read<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS").srv_list_size());
}

// Follows one session through three moves of the clock: a plain keep-alive, one whose reply names
// changed servers during a call, and the delay timer after the call has ended.
TEST_F(ApsSigninTest, KeepAliveAtThePeriodAndChangesAnnouncedOrHeldBack) {
  auto aps = Fake();
  Configure(aps->port());
  Start();
  LoginAs("alice", "secret");
  ASSERT_TRUE(Ok(Result()));
  const std::string token = Aps().strToken;

  // 500 ms past the 30000 ms period: enough for one keep-alive, too little for a second.
  AdvanceWithProbe(30500);
  // The two login requests are still on record, so the keep-alive is the third.
  ASSERT_TRUE(aps->http().WaitForRequests(3, std::chrono::milliseconds(kWaitMs)));
  auto kas = Paths(*aps, "/v5/aps/keepalive");
  ASSERT_EQ(1u, kas.size());
  EXPECT_TRUE(kas[0].tls);
  EXPECT_EQ("token=" + token, kas[0].query);
  // The timer is armed again only some time after the server has seen the request. Moving the
  // clock before that would find no timer to fire.
  ASSERT_TRUE(Eventually([&] { return Armed(APS_KEEPALIVE_TIMER); }));

  // A call runs: the SIP change waits, the NMS change is announced at once.
  mt::TMtCallLinkSate call;
  call.set_call_state(static_cast<mt::EmMtCallState>(1));
  Store("emMt_Rt_CallInfo", call);
  // Queued before the clock moves, because the tick fetches it. Both changes arrive in one reply,
  // so the module has to split them.
  aps->PushKeepAlive(Response::Json(
      200, cloudsim::ApsChangedServersBody({{"m_tNmsAddrInfo", {"10.9.0.1", "nms", 80, 0}},
                                            {"m_tSipAddrInfo", {"10.9.0.2", "sip", 5060, 0}}})));
  AdvanceWithProbe(30500);
  ASSERT_TRUE(client().Wait(kChanged, 1, kWaitMs));
  const auto* first = client().Named(kChanged)[0].Body<mt::TMTServerAddrs>(0);
  ASSERT_NE(nullptr, first);
  std::vector<u32> types;
  for (const auto& a : first->server_addr()) types.push_back(a.emtype());
  EXPECT_EQ(std::find(types.begin(), types.end(), static_cast<u32>(mt::emSIP)), types.end());
  EXPECT_NE(std::find(types.begin(), types.end(), static_cast<u32>(mt::emNMS)), types.end());
  EXPECT_EQ(Ip("10.9.0.1"), Read<mt::TMtNMSAddr>("emMt_Cfg_NMS").ip());
  std::map<u32, mt::TMTServerAddress> delayed;
  // The map belongs to the module's task, so it is copied there and examined here.
  OnTask([&] { delayed = Login()->DelayedSrvAddrs(); });
  ASSERT_EQ(1u, delayed.count(mt::emSIP));
  EXPECT_TRUE(Armed(APS_DELAY_LOGOUT_TIMER));

  // The call ends: the held-back change goes out with the delayed-logout timer.
  call.set_call_state(mt::emCallIdle);
  Store("emMt_Rt_CallInfo", call);
  // Shorter than the 30000 ms keep-alive period, so this announcement comes from the delay timer
  // and not from another keep-alive reply.
  AdvanceWithProbe(20500);
  ASSERT_TRUE(client().Wait(kChanged, 2, kWaitMs));
  const auto* second = client().Named(kChanged)[1].Body<mt::TMTServerAddrs>(0);
  ASSERT_NE(nullptr, second);
  // One entry only: the NMS change was announced during the call and is not sent again.
  ASSERT_EQ(1, second->server_addr_size());
  EXPECT_EQ(mt::emSIP, second->server_addr(0).emtype());
  EXPECT_EQ(Ip("10.9.0.2"), Read<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr").ip());
}

TEST_F(ApsSigninTest, AFailedKeepAliveSignsInAgain) {
  auto aps = Fake();
  Configure(aps->port());
  Start();
  LoginAs("alice", "secret");
  ASSERT_TRUE(Ok(Result()));
  // Drops the first sign-in from the record, so the three requests awaited below are the
  // keep-alive and the two of the new login.
  aps->http().ClearRecords();
  aps->PushKeepAlive(Response::Text(500, "down"));
  AdvanceWithProbe(30500);
  // The keep-alive, then a new login to the stored access point.
  ASSERT_TRUE(aps->http().WaitForRequests(3, std::chrono::milliseconds(kWaitMs)));
  EXPECT_EQ(1u, Paths(*aps, "/v5/aps/keepalive").size());
  EXPECT_EQ(2u, Paths(*aps, "/aps/v1/login").size());
  // Signed in again to a configured server, and kept alive again.
  const auto* again = Result(2).Body<mt::TMtApsLoginErrcode>(0);
  ASSERT_NE(nullptr, again);
  EXPECT_TRUE(again->is_sucess());
  // A successful result may carry a code, so a reader must go by is_sucess() and not by a zero
  // here. It is not the server's 23004 either, which the code table above shows being reported as
  // 23005.
  EXPECT_EQ(23004u, again->aps_errcode());
  EXPECT_TRUE(Armed(APS_KEEPALIVE_TIMER));
}

TEST_F(ApsSigninTest, LogoutClearsTheSignedInStateAndDropsLateReplies) {
  auto aps = Fake();
  Configure(aps->port());
  Start();
  LoginAs("alice", "secret");
  ASSERT_TRUE(Ok(Result()));
  // Set by hand, so that the false read after the logout proves the flag was cleared and not
  // merely left at its default.
  mt::TMTUserPrevilege prev;
  prev.set_enablecall(true);
  Store("emMt_Rt_UserPrevilege", prev);

  Post("Ev_MT_BLL_LogoutApsSvr_Cmd");
  const TMtSrvApsState st = Aps();
  EXPECT_TRUE(st.strToken.empty());
  EXPECT_EQ(0u, st.dwKeepAliveMs);
  // The password is held while signed in, for the SIP registration, and must go with the session.
  EXPECT_TRUE(st.strPassword.empty());
  EXPECT_FALSE(Armed(APS_KEEPALIVE_TIMER));
  EXPECT_EQ(0u, Read<mt::TMtPlatformApiAddr>("emMt_Rt_PlatformApi").ip());
  EXPECT_EQ(0u, Read<mt::TMtAPSSvrAddr>("emMt_Rt_CurAPS").aps_login_ip());
  EXPECT_FALSE(Read<mt::TMTUserPrevilege>("emMt_Rt_UserPrevilege").enablecall());
  const auto table = Read<mt::TMtSvrStateTable>("emMt_Rt_SvrLoginStatus");
  // An empty table would let the loop below pass without checking anything.
  EXPECT_LT(0, table.state_items_size());
  for (const auto& s : table.state_items()) EXPECT_EQ(mt::emIdle, s.svr_state());

  // A keep-alive tick after the logout finds no token.
  aps->http().ClearRecords();
  AdvanceWithProbe(30500);
  EXPECT_TRUE(Paths(*aps, "/v5/aps/keepalive").empty());
}

TEST_F(ApsSigninTest, RepliesHandedToTheCompletionAreReadOnTheTaskAndStaleOnesDropped) {
  auto aps = Fake();
  // The server holds its first reply: the request stays outstanding.
  auto gate = std::make_shared<cloudsim::Gate>();
  // An error reply, held until the gate opens. Were it taken for the answer, the sign-in below
  // would visibly fail.
  Response held = Response::Text(500, "late");
  held.gate = gate;
  aps->PushLogin(held);
  Configure(aps->port());
  Start();
  LoginAs("alice", "secret");
  ASSERT_TRUE(aps->http().WaitForRequests(1, std::chrono::milliseconds(kWaitMs)));
  Settle();
  // Taken while the request is outstanding; its number is what the completions below are matched
  // against.
  const TMtSrvApsState st = Aps();
  ASSERT_NE(0u, st.dwReqNo);
  ASSERT_EQ(1u, st.bHttpCallBack);

  // A reply of an earlier number changes nothing.
  MtSrvApsHttpDone(0, 200, "{}", 2, "", 0, MtSrvApsContext(emApsReqLogin, st.dwReqNo + 7));
  Settle();
  EXPECT_EQ(st.dwReqNo, Aps().dwReqNo);
  EXPECT_EQ(0u, client().Count(kResultNtf));

  // The awaited one: a kind-3 success body read by the module.
  const std::string body = aps->LoginBody("alice", "tok-123");
  // With the awaited number the reply is accepted, although the real request is still open at the
  // server. This ends the round, so the module no longer waits for that number.
  MtSrvApsHttpDone(0, 200, body.data(), body.size(), "", 0,
                   MtSrvApsContext(emApsReqLogin, st.dwReqNo));
  const auto* err = Result().Body<mt::TMtApsLoginErrcode>(0);
  ASSERT_NE(nullptr, err);
  EXPECT_TRUE(err->is_sucess());
  EXPECT_EQ("tok-123", Aps().strToken);

  // The server's late answer to the same request is stale now.
  gate->Open();
  ASSERT_TRUE(Eventually([&] { return aps->http().Connections().size() >= 1; }));
  Settle();
  // Had the late 500 been read, there would be a second result and the token would be at risk.
  EXPECT_EQ(1u, client().Count(kResultNtf));
  EXPECT_EQ("tok-123", Aps().strToken);
}

// The connection is made and the request arrives, but the reply is held back. This gives the
// no-reply code, unlike the closed port, which gives the no-connection one.
TEST_F(ApsSigninTest, AServerThatNeverAnswersEndsWithTheHttpTimeOut) {
  auto aps = Fake();
  LogLines log;
  auto gate = std::make_shared<cloudsim::Gate>();
  Response held = Response::Text(200, "{}");
  held.gate = gate;
  aps->PushLogin(held);
  Configure(aps->port());
  Start();
  LoginAs("alice", "secret");
  ASSERT_TRUE(aps->http().WaitForRequests(1, std::chrono::milliseconds(kWaitMs)));
  Settle();
  // The client's idle limit counts from its last activity on the connection,
  // which a loaded machine may record only after a first move of the clock.
  for (int i = 0; i < 3 && client().Count(kResultNtf) == 0; i++) {
    AdvanceWithProbe(61000);
    // The result comes from other threads, so each move of the clock is followed by up to three
    // seconds of real waiting before the clock moves again.
    client().Wait(kResultNtf, 1, 3000);
  }
  const auto* err = Result().Body<mt::TMtApsLoginErrcode>(0);
  ASSERT_NE(nullptr, err);
  EXPECT_FALSE(err->is_sucess());
  EXPECT_EQ(0u, err->http_errcode());
  EXPECT_EQ(MT_SRV_APS_ERR_NO_REPLY, err->aps_errcode());
  EXPECT_TRUE(log.Has("no reply from the access point 127.0.0.1")) << log.All();
  EXPECT_TRUE(log.Has("no reply within the idle time-out")) << log.All();
  // Releases the held reply before the fake goes out of scope.
  gate->Open();
}

TEST_F(ApsSigninTest, PlainHttpNeedsTheLegacySetting) {
  auto aps = Fake();
  Configure(aps->port());
  Start();
  // 9 is neither of the expected answers, so a 0 proves that the call ran and refused.
  u32 refused = 9;
  OnTask([&] { refused = Login()->TestUseHttp(1); });
  EXPECT_EQ(0u, refused);
  EXPECT_EQ(0u, MtSrvApsTestUseHttp());
  // The switch alone changes nothing: the login stays on kind 3 over TLS.
  LoginAs("alice", "secret");
  ASSERT_TRUE(Ok(Result()));

  // Set while the module is already running, and the call below succeeds, so the setting takes
  // effect without a restart.
  setenv("NIMBO_APS_LEGACY", "1", 1);
  u32 taken = 9;
  OnTask([&] { taken = Login()->TestUseHttp(1); });
  EXPECT_EQ(1u, taken);
  // Switched back before the variable is removed, so the test leaves plain HTTP turned off.
  OnTask([&] { Login()->TestUseHttp(0); });
  // The environment belongs to the whole process; left in place, the variable would affect tests
  // that run later.
  unsetenv("NIMBO_APS_LEGACY");
}

}  // namespace
}  // namespace srvtest
