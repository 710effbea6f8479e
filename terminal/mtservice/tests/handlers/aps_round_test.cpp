// The access-point round beyond the first sign-in: the kind-3 round ending
// at once, the legacy candidate walk and its plain lists, the retry and
// return timers (29480, 29476), the keep-alive's server comparison and
// held-back changes, the registration reply, the remembered lists' kinds,
// the self-built platform, refused oversized requests, lists the data share
// cannot take, secrets kept out of the log, and the bounded re-logins after
// account anomalies.
#include "aps_test_util.h"
#include "cloudsim/forms.h"
#include "cloudsim/digest.h"
#include "logstack/logstack.h"
#include "mtsrvinner.h"

namespace srvtest {
namespace {

const char kCheckPing[] = "Ev_MT_CheckPing_Req";
const char* const kLogoutAll[] = {"Ev_MT_ImLogOut_Cmd", "Ev_MT_AgentLogOut_Cmd",
                                  "Ev_MT_RestPlatformAPILogOut_Cmd", "Ev_MT_VrsLogout_Cmd",
                                  "Ev_MT_DCS_Logout_Req"};

std::vector<cloudsim::RecordedRequest> On(cloudsim::HttpServer& s, const std::string& path) {
  std::vector<cloudsim::RecordedRequest> out;
  for (const auto& r : s.Requests())
    if (r.path == path) out.push_back(r);
  return out;
}

const mt::TMtApsLoginErrcode* Err(const Got& g) { return g.Body<mt::TMtApsLoginErrcode>(0); }

class ApsRoundTest : public ApsSigninTest {
 protected:
  void CallState(u32 state) {
    mt::TMtCallLinkSate call;
    call.set_call_state(static_cast<mt::EmMtCallState>(state));
    Store("emMt_Rt_CallInfo", call);
  }
  void DataConf(bool inConf) {
    mt::TDCSSrvState dcs;
    dcs.set_in_conf(inConf);
    Store("emMt_Rt_DCSSrvState", dcs);
  }
  // The types of the n-th change notification.
  std::vector<u32> ChangedTypes(size_t n) {
    EXPECT_TRUE(client().Wait(kChanged, n, kWaitMs));
    std::vector<u32> out;
    const auto all = client().Named(kChanged);
    if (all.size() < n) return out;
    const auto* addrs = all[n - 1].Body<mt::TMTServerAddrs>(0);
    if (addrs == nullptr) return out;
    for (const auto& a : addrs->server_addr()) out.push_back(a.emtype());
    return out;
  }
  // The outstanding keep-alive's reply has been read and the timer armed
  // again from there.
  bool KeepAliveRead() {
    return Eventually([&] { return Aps().dwKeepAliveNo == 0 && Armed(APS_KEEPALIVE_TIMER); },
                      kWaitMs);
  }
  std::map<u32, mt::TMTServerAddress> Delayed() {
    std::map<u32, mt::TMTServerAddress> out;
    OnTask([&] { out = Login()->DelayedSrvAddrs(); });
    return out;
  }
  // Signed in once on a kind-3 fake; the keep-alive runs at 30 s.
  std::unique_ptr<cloudsim::ApsServer> SignedIn() {
    auto aps = Fake();
    Configure(aps->port());
    Start();
    LoginAs("alice", "secret");
    EXPECT_TRUE(Ok(Result()));
    return aps;
  }
};

// ---- Kind 3 -----------------------------------------------------------------------------------

TEST_F(ApsRoundTest, OnKindThreeAFailureEndsTheRoundWithCandidatesLeft) {
  auto aps = Fake();
  ConfigureMany({"127.0.0.1", "127.0.0.2", "127.0.0.3"}, 1, aps->port());
  Start();
  aps->PushLoginCode(22005);
  LoginAs("alice", "secret");
  const Got r = Result();
  ASSERT_NE(nullptr, Err(r));
  EXPECT_FALSE(Err(r)->is_sucess());
  EXPECT_EQ(22005u, Err(r)->aps_errcode());
  EXPECT_EQ(2u, Paths(*aps, "/aps/v1/login").size());
  EXPECT_EQ((std::vector<std::pair<u32, u32>>{{0, 6}}), States());
  // Nothing left to try and nothing outstanding.
  std::deque<mt::TMtAPSSvr> queue;
  OnTask([&] { queue = Login()->ApsQueue(); });
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(0u, Aps().dwReqNo);
  EXPECT_EQ(1u, client().Count(kResultNtf));
}

// ---- The legacy setting -------------------------------------------------------------------------

TEST_F(ApsRoundTest, LegacyWalkDropsFailuresAndEndsOnlyWhenTheQueueIsEmpty) {
  auto aps = Fake(cloudsim::ApsDigest::kMd5, true);
  // 127.0.0.2 refuses the connection; the fake listens on 127.0.0.1.
  ConfigureMany({"127.0.0.2", "127.0.0.1", "127.0.0.1"}, aps->http_port(), aps->port());
  Start();
  UseLegacyHttp();
  struct Round {
    std::vector<int> codes;  // the fake's answers to the two password logins
    bool ok;
    u32 aps;
  };
  // 22007 with a candidate left goes on; 22002 on the last one ends; then
  // 22007 first and a success on the last.
  const Round rounds[] = {{{22007, 22002}, false, 22002}, {{22007, 0}, true, 0}};
  size_t n = 0;
  for (const Round& round : rounds) {
    aps->plain().ClearRecords();
    for (int c : round.codes) aps->PushLoginCode(c);
    LoginAs("alice", "secret");
    const Got r = Result(++n);
    ASSERT_NE(nullptr, Err(r));
    EXPECT_EQ(round.ok, Err(r)->is_sucess());
    EXPECT_EQ(round.aps, Err(r)->aps_errcode());
    EXPECT_EQ(2u, On(aps->plain(), "/v5/aps/platinfo").size());
    const auto logins = On(aps->plain(), "/v5/aps/login");
    ASSERT_EQ(2u, logins.size());
    for (const auto& l : logins) {
      EXPECT_FALSE(l.tls);
      // The password travels as its MD5 only.
      EXPECT_EQ(std::optional<std::string>(cloudsim::DigestHex("MD5", "secret", false)),
                cloudsim::FindParam(cloudsim::RequestParams(l), "PassWord"));
      EXPECT_EQ(std::string::npos, l.raw_head.find("=secret"));
    }
    EXPECT_EQ(n, client().Count(kResultNtf));
  }
  EXPECT_EQ((std::vector<std::pair<u32, u32>>{{0, 6}, {0, 3}}), States());
  EXPECT_EQ(mt::emOLD_PLATFORM, Read<mt::TPlatformType>("emMt_Rt_PlatformType").em_platform());
  EXPECT_FALSE(Read<mt::TPlatformType>("emMt_Rt_PlatformType").https());
  EXPECT_TRUE(aps->http().Requests().empty());
}

TEST_F(ApsRoundTest, LegacyPlainListsGoToThePingTest) {
  auto aps = Fake(cloudsim::ApsDigest::kMd5, true);
  aps->SetPlainList({{{"127.0.0.9", "aps9", 8080, 0}, 0, 30000},
                     {{"127.0.0.8", "aps8", 8081, 0}, 0, 30000}});
  ConfigureMany({"127.0.0.1"}, aps->http_port(), aps->port());
  Start();
  client().Subscribe({kCheckPing});
  UseLegacyHttp();
  LoginAs("alice", "secret");
  ASSERT_TRUE(client().Wait(kCheckPing, 1, kWaitMs));
  const auto* list = client().Named(kCheckPing)[0].Body<mt::TMtAPSAddrFromSrv>(0);
  ASSERT_NE(nullptr, list);
  ASSERT_EQ(2, list->srv_list_size());
  EXPECT_EQ(Ip("127.0.0.9"), list->srv_list(0).aps_login_ip());
  EXPECT_EQ(8080u, list->srv_list(0).aps_login_port());
  EXPECT_EQ(0u, list->srv_list(0).priority());
  EXPECT_EQ(Ip("127.0.0.8"), list->srv_list(1).aps_login_ip());
  EXPECT_EQ(1u, list->srv_list(1).priority());
  EXPECT_FALSE(list->srv_list(1).is_new_aps());
  EXPECT_EQ(Bytes(*list), Bytes(Read<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS")));
  // The round waits for the ping test: no result came before the list.
  const auto all = client().All();
  for (const Got& g : all) {
    if (g.name == kCheckPing) break;
    EXPECT_NE(kResultNtf, g.name);
  }
}

TEST_F(ApsRoundTest, LegacyRetryAfter3000MsWhenASignedInTerminalLosesItsServer) {
  auto aps = Fake(cloudsim::ApsDigest::kMd5, true);
  ConfigureMany({"127.0.0.1"}, aps->http_port(), aps->port());
  Start();
  UseLegacyHttp();
  LoginAs("alice", "secret");
  ASSERT_TRUE(Ok(Result()));
  LogLines log;
  // The server goes away: the keep-alive fails, so does the new attempt, and
  // the retry waits 3000 ms.
  aps->Stop();
  AdvanceWithProbe(30500);
  ASSERT_TRUE(Eventually([&] { return Armed(LOGIN_APS_RETRY_TIMER); }, kWaitMs));
  AdvanceWithProbe(2700);
  EXPECT_TRUE(Armed(LOGIN_APS_RETRY_TIMER));
  EXPECT_EQ(1u, client().Count(kResultNtf));
  AdvanceWithProbe(500);
  EXPECT_TRUE(log.Has("[CMtServiceLoginHandler::OnLoginApsTimeOut]"));
  // Nothing left: the last failure, the server unreachable.
  const Got r = Result(2);
  ASSERT_NE(nullptr, Err(r));
  EXPECT_FALSE(Err(r)->is_sucess());
  EXPECT_EQ(0u, Err(r)->http_errcode());
}

// ---- Timer 29476: back to a better access point ---------------------------------------------------

TEST_F(ApsRoundTest, TheReturnToABetterAccessPointWaitsWhileACallRuns) {
  auto better = Fake();
  auto backup = Fake();
  u16 closedPort = 0;
  {
    auto gone = Fake();
    closedPort = gone->port();
  }
  // The remembered list of the configured (unreachable) server.
  mt::TMtAPSAddrCfgs cfgs;
  mt::TMtAPSAddrCfg* cfg = cfgs.add_cfg_svr_list();
  cfg->set_platform(mt::emQEN_PLATFORM);
  cfg->set_aps_cfg_ip(Ip("127.0.0.1"));
  for (u32 prio = 0; prio < 2; prio++) {
    mt::TMtAPSSvrAddr* a = cfg->mutable_addrs_from_srv()->add_srv_list();
    a->set_aps_login_ip(Ip("127.0.0.1"));
    a->set_aps_login_port(prio == 0 ? better->port() : backup->port());
    a->set_priority(prio);
    a->set_timeout(30000);
    a->set_is_new_aps(true);
    a->set_is_recover(true);
    a->set_is_sort_fininsh(true);
  }
  Store("emMt_Cfg_BackUpAPSList", cfgs);
  Configure(closedPort);
  Start();
  std::vector<std::string> names(std::begin(kLogoutAll), std::end(kLogoutAll));
  client().Subscribe(names);
  // The better one is down for the first try.
  better->PushLogin(Response::Text(503, "busy"));
  LoginAs("alice", "secret");
  ASSERT_TRUE(Ok(Result()));
  EXPECT_EQ(backup->port(), Read<mt::TMtAPSSvrAddr>("emMt_Rt_CurAPS").aps_login_port());
  ASSERT_TRUE(Armed(LOGIN_NEXT_APS_TIMER));
  EXPECT_EQ(1u, Paths(*better, "/aps/v1/login").size());

  // A call runs: the timer is armed again, no attempt is made.
  CallState(1);
  AdvanceWithProbe(30500);
  EXPECT_TRUE(Armed(LOGIN_NEXT_APS_TIMER));
  EXPECT_EQ(0u, Aps().dwReqNo);
  EXPECT_EQ(1u, Paths(*better, "/aps/v1/login").size());

  // The call over: signed in at the better one, a change of access point,
  // every business service logged out to sign in through it.
  CallState(mt::emCallIdle);
  AdvanceWithProbe(30500);
  const Got r = Result(2);
  ASSERT_NE(nullptr, Err(r));
  EXPECT_TRUE(Err(r)->is_sucess());
  EXPECT_EQ(23003u, Err(r)->aps_errcode());
  EXPECT_EQ(3u, Paths(*better, "/aps/v1/login").size());
  EXPECT_EQ(better->port(), Read<mt::TMtAPSSvrAddr>("emMt_Rt_CurAPS").aps_login_port());
  for (const char* n : kLogoutAll) EXPECT_TRUE(client().Wait(n, 1, kWaitMs)) << n;
  EXPECT_FALSE(Armed(LOGIN_NEXT_APS_TIMER));
  // The change is no first result: the state record was set once.
  EXPECT_EQ((std::vector<std::pair<u32, u32>>{{0, 3}}), States());
}

TEST_F(ApsRoundTest, UnreachableRegistrationDuringACallReRegistersInstead) {
  Start();
  mt::TMTCallerProtocol proto;
  proto.set_protocol(mt::emsip);
  Store("emMt_Cfg_CallProtocol", proto);
  CallState(1);
  BOOL32 moved = TRUE;
  OnTask([&] { moved = Login()->LoginApsWhenRegUnreachable(1); });
  EXPECT_FALSE(moved);
  EXPECT_EQ(0u, Aps().dwReqNo);
  EXPECT_TRUE(Read<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr").is_enable());
  std::lock_guard<std::mutex> g(Peer().mu);
  EXPECT_EQ(1, Peer().sipChanges);
}

TEST_F(ApsRoundTest, LogoutOfEveryServiceDropsTheRegistrationOrReportsItGone) {
  Start();
  client().Subscribe({"Ev_MT_BLL_Conf_RegResult_Ntf"});
  std::vector<std::string> names(std::begin(kLogoutAll), std::end(kLogoutAll));
  client().Subscribe(names);
  mt::TMTCallerProtocol proto;
  proto.set_protocol(mt::em323);
  Store("emMt_Cfg_CallProtocol", proto);
  mt::TMtCSUAddr csu;
  csu.set_is_enable(true);
  Store("emMt_Cfg_CSU", csu);
  for (bool registered : {true, false}) {
    SCOPED_TRACE(registered);
    mt::TBOOL32 reg;
    reg.set_value(registered);
    Store("emMt_Rt_IsGkRigisted", reg);
    client().Clear();
    OnTask([&] { Login()->OnLogoutAllServerCmd(); });
    Settle();
    for (const char* n : kLogoutAll) EXPECT_TRUE(client().Wait(n)) << n;
    if (registered) {
      // The registration itself is switched off.
      EXPECT_FALSE(Read<mt::TMtCSUAddr>("emMt_Cfg_CSU").is_enable());
      EXPECT_EQ(0u, client().Count("Ev_MT_BLL_Conf_RegResult_Ntf"));
    } else {
      ASSERT_TRUE(client().Wait("Ev_MT_BLL_Conf_RegResult_Ntf"));
      const Got g = client().Named("Ev_MT_BLL_Conf_RegResult_Ntf")[0];
      EXPECT_EQ(static_cast<u32>(mt::em323), g.Body<mt::TU32>(0)->value());
      EXPECT_FALSE(g.Body<mt::TBOOL32>(1)->value());
      EXPECT_EQ(static_cast<u32>(mt::emUnRegSuc), g.Body<mt::TU32>(2)->value());
    }
  }
  std::lock_guard<std::mutex> g(Peer().mu);
  EXPECT_EQ(1, Peer().gkChanges);
}

// ---- Keep-alive ---------------------------------------------------------------------------------

TEST_F(ApsRoundTest, KeepAliveComparesFourteenServersOneByOne) {
  auto aps = SignedIn();
  struct Row {
    const char* key;
    u32 type;
  };
  const Row rows[] = {
      {"m_tNmsAddrInfo", mt::emNMS},         {"m_tNdsAddrInfo", mt::emNTS},
      {"m_tSusAddrInfo", mt::emSUS},         {"m_tPlatApiAddrInfo", mt::emStPlatform},
      {"m_tMeetingAddrInfo", mt::emStMeeting}, {"m_tXmppAddrInfo", mt::emXNU},
      {"m_tNtpAddrInfo", mt::emNTP},         {"m_tVrsAddrInfo", mt::emVRS},
      {"m_tDcsAddrInfo", mt::emDCS},         {"m_tNonH323AddrInfo", mt::emNonH323},
      {"m_tStdH323AddrInfo", mt::emStdH323}, {"m_tSipAddrInfo", mt::emSIP},
      {"m_tNsAddrInfo", mt::emNS},           {"m_tKisAddrInfo", mt::emKIS},
  };
  static_assert(std::size(rows) == 14, "the compared servers");
  // What the login gave, so that only the row's server differs each time.
  std::map<std::string, cloudsim::ApsEndpoint> now = {
      {"m_tPlatApiAddrInfo", {"127.0.0.1", "api.example", 80, 443}},
      {"m_tSusAddrInfo", {"127.0.0.2", "sus.example", 81, 8443}},
  };
  size_t n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    const std::string ip = "10.8.0." + std::to_string(n + 1);
    now[row.key] = {ip, std::string("d") + row.key, 4000 + static_cast<int>(n), 0};
    std::vector<std::pair<std::string, cloudsim::ApsEndpoint>> body(now.begin(), now.end());
    aps->PushKeepAlive(Response::Json(200, cloudsim::ApsChangedServersBody(body)));
    AdvanceWithProbe(30500);
    EXPECT_EQ(std::vector<u32>{row.type}, ChangedTypes(++n));
    const auto* addrs = client().Named(kChanged).back().Body<mt::TMTServerAddrs>(0);
    ASSERT_NE(nullptr, addrs);
    ASSERT_EQ(1, addrs->server_addr_size());
    EXPECT_EQ(Ip(ip.c_str()), addrs->server_addr(0).ipv4());
    EXPECT_EQ(4000u + n - 1, addrs->server_addr(0).port());
    // The next period counts from this reply.
    ASSERT_TRUE(KeepAliveRead());
  }
  EXPECT_EQ(Ip("10.8.0.1"), Read<mt::TMtNMSAddr>("emMt_Cfg_NMS").ip());
  EXPECT_EQ(Ip("10.8.0.12"), Read<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr").ip());
  // The SIP record keeps the account's password through the change.
  EXPECT_EQ("secret", Read<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr").password());
  EXPECT_TRUE(Armed(APS_KEEPALIVE_TIMER));
}

TEST_F(ApsRoundTest, DuringADataConferenceItsServerAndTheCallServersAreHeldBack) {
  auto aps = SignedIn();
  DataConf(true);
  aps->PushKeepAlive(Response::Json(
      200, cloudsim::ApsChangedServersBody({{"m_tPlatApiAddrInfo", {"127.0.0.1", "api.example", 80, 443}},
                                            {"m_tSusAddrInfo", {"127.0.0.2", "sus.example", 81, 8443}},
                                            {"m_tNmsAddrInfo", {"10.9.0.1", "nms", 80, 0}},
                                            {"m_tDcsAddrInfo", {"10.9.0.3", "dcs", 8000, 0}},
                                            {"m_tSipAddrInfo", {"10.9.0.2", "sip", 5060, 0}}})));
  AdvanceWithProbe(30500);
  EXPECT_EQ(std::vector<u32>{mt::emNMS}, ChangedTypes(1));
  const auto delayed = Delayed();
  EXPECT_EQ(1u, delayed.count(mt::emDCS));
  EXPECT_EQ(1u, delayed.count(mt::emSIP));
  EXPECT_TRUE(Armed(APS_DELAY_LOGOUT_TIMER));
  // Still in the conference: held again.
  AdvanceWithProbe(20500);
  EXPECT_EQ(1u, client().Count(kChanged));
  EXPECT_TRUE(Armed(APS_DELAY_LOGOUT_TIMER));
  // Over: both go out together.
  DataConf(false);
  AdvanceWithProbe(20500);
  std::vector<u32> second = ChangedTypes(2);
  std::sort(second.begin(), second.end());
  EXPECT_EQ((std::vector<u32>{mt::emSIP, mt::emDCS}), second);
  EXPECT_EQ(Ip("10.9.0.3"), Read<mt::TMtDCSSvrAddr>("emMt_Cfg_DCS").ip());
  EXPECT_TRUE(Delayed().empty());
}

TEST_F(ApsRoundTest, ANewAccessPointListWithoutTheCurrentOneMovesTheLogin) {
  auto second = Fake();
  auto aps = SignedIn();
  // The legacy list carries the login port as its port.
  const std::vector<cloudsim::ApsBackupEntry> legacy = {
      {{"127.0.0.1", "aps2", second->port(), second->port()}, 0, 30000}};
  aps->PushKeepAlive(Response::Json(
      200, cloudsim::ApsChangedServersBody({{"m_tPlatApiAddrInfo", {"127.0.0.1", "api.example", 80, 443}}},
                                           &legacy)));
  AdvanceWithProbe(30500);
  ASSERT_TRUE(second->http().WaitForRequests(2, std::chrono::milliseconds(kWaitMs)));
  EXPECT_EQ(2u, Paths(*second, "/aps/v1/login").size());
  ASSERT_TRUE(Eventually([&] {
    return Read<mt::TMtAPSSvrAddr>("emMt_Rt_CurAPS").aps_login_port() == second->port();
  }, kWaitMs));
  EXPECT_EQ(1, Read<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS").srv_list_size());
  // Signed in at the new one without a notice (same priority), and kept alive there.
  EXPECT_EQ(1u, client().Count(kResultNtf));
  ASSERT_TRUE(Eventually([&] { return Armed(APS_KEEPALIVE_TIMER); }, kWaitMs));
  second->http().ClearRecords();
  AdvanceWithProbe(30500);
  ASSERT_TRUE(second->http().WaitForRequests(1, std::chrono::milliseconds(kWaitMs)));
  EXPECT_EQ(1u, Paths(*second, "/v5/aps/keepalive").size());
}

// ---- Registration, remembered kinds, self-built platforms -----------------------------------------

TEST_F(ApsRoundTest, ARegistrationReplyReplacesTheCredentialsOnlyOverTls) {
  auto aps = Fake(cloudsim::ApsDigest::kMd5, true);
  Start();
  // Without the legacy setting nothing is sent.
  u32 sent = 9;
  OnTask([&] { sent = Login()->QenApsRegister(); });
  EXPECT_EQ(0u, sent);
  setenv("NIMBO_APS_LEGACY", "1", 1);
  LogLines log;
  struct Case {
    u32 kind;
    bool tls;
  };
  size_t followUps = 0;
  for (const Case c : {Case{mt::emOLD_PLATFORM, false}, Case{mt::emCOMM_PLATFORM, true}}) {
    SCOPED_TRACE(c.kind);
    mt::TMtApsLoginParam param;
    param.set_username("alice");
    Store("emMt_Cfg_ApsLoginParam", param);
    mt::TMtAPSSvrAddr cur;
    cur.set_aps_login_ip(Ip("127.0.0.1"));
    cur.set_aps_login_port(c.tls ? aps->port() : aps->http_port());
    Store("emMt_Rt_CurAPS", cur);
    cloudsim::HttpServer& server = c.tls ? aps->http() : aps->plain();
    const size_t before = On(server, "/v5/aps/register").size();
    OnTask([&] {
      MtSrvSetApsPlatform(c.kind);
      Login()->QenApsRegister();
    });
    ASSERT_TRUE(Eventually([&] { return On(server, "/v5/aps/register").size() > before; }, kWaitMs))
        << log.All();
    EXPECT_EQ(c.tls, On(server, "/v5/aps/register").back().tls);
    if (c.tls) {
      ASSERT_TRUE(Eventually([&] {
        return Read<mt::TMtApsLoginParam>("emMt_Cfg_ApsLoginParam").username() == "0512000000001";
      }, kWaitMs));
      EXPECT_EQ(cloudsim::DigestHex("MD5", "registered", false), Aps().strPassword);
      EXPECT_FALSE(Read<mt::TMtApsLoginParam>("emMt_Cfg_ApsLoginParam").has_password());
    } else {
      ASSERT_TRUE(log.Wait("reply over plain http, credentials kept", 1, kWaitMs));
      EXPECT_EQ("alice", Read<mt::TMtApsLoginParam>("emMt_Cfg_ApsLoginParam").username());
    }
    // The reply's follow-up attempt closes every connection: it must have run
    // before the next case's request goes out.
    ASSERT_TRUE(log.Wait("[CMtServiceLoginHandler::OnGotoLoginAps]", ++followUps, kWaitMs))
        << log.All();
    Settle();
  }
}

TEST_F(ApsRoundTest, ARememberedListOfATlsKindKeepsTheRestTrafficOnTls) {
  mt::TMtAPSAddrCfgs cfgs;
  const struct {
    const char* ip;
    mt::EmPlatform kind;
  } kinds[] = {{"127.0.0.1", mt::emCOMM_PLATFORM}, {"127.0.0.5", mt::emQEN_PLATFORM}};
  for (const auto& k : kinds) {
    mt::TMtAPSAddrCfg* cfg = cfgs.add_cfg_svr_list();
    cfg->set_platform(k.kind);
    cfg->set_aps_cfg_ip(Ip(k.ip));
    mt::TMtAPSSvrAddr* a = cfg->mutable_addrs_from_srv()->add_srv_list();
    a->set_aps_login_ip(Ip("127.0.0.1"));
    a->set_aps_login_port(1);
    a->set_is_new_aps(true);
  }
  Store("emMt_Cfg_BackUpAPSList", cfgs);
  Start();
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.kind);
    mt::TMtAPSSvrAddr cur;
    cur.set_aps_login_ip(Ip(k.ip));
    // On the task in one go: the attempt that follows must not move the
    // current access point in between.
    mt::TPlatformType type;
    u32 backup = 0;
    OnTask([&] {
      mtDscSetData("emMt_Rt_CurAPS", &cur);
      Login()->SwitchBackUpAps(TRUE);
      mtDscGetData("emMt_Rt_PlatformType", &type);
      backup = Login()->ApsState().bLoginBackUp;
    });
    EXPECT_EQ(k.kind, type.em_platform());
    EXPECT_TRUE(type.https());
    EXPECT_EQ(1u, backup);
  }
}

TEST_F(ApsRoundTest, ASelfBuiltPlatformIsRefusedWhereTheTerminalMayNotUseOne) {
  auto aps = Fake(cloudsim::ApsDigest::kMd5, true);
  ConfigureMany({"127.0.0.1"}, aps->http_port(), aps->port());
  Start();
  UseLegacyHttp();
  const std::string body =
      "{\"m_dwErrorId\":0,\"m_tSrvInfo\":{"
      "\"m_tPlatApiAddrInfo\":{\"m_szIpAddr\":\"127.0.0.2\",\"m_wPort\":80},"
      "\"m_tCvsAddrInfo\":{\"m_szIpAddr\":\"127.0.0.3\",\"m_wTlsPort\":5061}},"
      "\"m_tMtInfo\":{\"m_szToken\":\"t-1\"},"
      "\"m_tPlatformAttr\":{\"m_bSelfBuilt\":true,\"m_szVersion\":\"5.2\"}}";
  size_t n = 0;
  for (bool stMt : {true, false}) {
    SCOPED_TRACE(stMt);
    mt::TBOOL32 flag;
    flag.set_value(stMt);
    Store("emMt_Rt_IsStMt", flag);
    aps->PushLogin(Response::Json(200, body));
    LoginAs("alice", "secret");
    const Got r = Result(++n);
    ASSERT_NE(nullptr, Err(r));
    EXPECT_EQ(!stMt, Err(r)->is_sucess());
    EXPECT_EQ(stMt ? 60000u : 0u, Err(r)->aps_errcode());
    EXPECT_TRUE(Read<mt::TMTUserPrevilege>("emMt_Rt_UserPrevilege").selfbuilt());
  }
  EXPECT_TRUE(Read<mt::TBOOL32>("emMt_Rt_IsH323StackStand").value());
}

// ---- Oversized requests and lists -----------------------------------------------------------------

TEST_F(ApsRoundTest, UrlsAndDigestUrisBeyondTheirLimitsAreRefusedNotCut) {
  const std::string path = "/v5/aps/keepalive";
  for (size_t len : {254u, 255u, 256u, 400u}) {
    const size_t host = len - std::string("https://:1").size() - path.size();
    const std::string url = MtSrvApsUrl("https", std::string(host, 'h'), 1, path.c_str());
    EXPECT_EQ(len <= 255 ? len : 0u, url.size()) << len;
  }

  auto aps = Fake();
  Configure(aps->port());
  Start();
  LogLines log;
  mt::TMtApsLoginParam p;
  p.set_username("alice");
  p.set_password("secret");
  p.set_software_ver(std::string(1100, 'v'));
  auto m = Msg("Ev_MT_BLL_LoginApsSvr_Cmd", &p);
  ASSERT_EQ(0u, client().Post(*m));
  const Got r = Result();
  ASSERT_NE(nullptr, Err(r));
  EXPECT_FALSE(Err(r)->is_sucess());
  // The challenge came; the signed request was never sent.
  EXPECT_EQ(1u, Paths(*aps, "/aps/v1/login").size());
  EXPECT_TRUE(log.Has("digest uri over 1024 characters"));
}

TEST_F(ApsRoundTest, AListLargerThanTheDataShareTakesIsLoggedAndTheLoginStays) {
  auto aps = Fake();
  std::vector<cloudsim::ApsBackupEntry> many;
  for (int i = 0; i < 300; i++) {
    many.push_back({{"10.7." + std::to_string(i / 200) + "." + std::to_string(i % 200 + 1),
                     std::string(80, 'd') + std::to_string(i), 80, 443},
                    i, 30000});
  }
  aps->SetBackupList(true, many);
  Configure(aps->port());
  Start();
  LogLines log;
  LoginAs("alice", "secret");
  const Got r = Result();
  ASSERT_NE(nullptr, Err(r));
  EXPECT_TRUE(Err(r)->is_sucess());
  EXPECT_TRUE(log.Has("the list of 300 access points was not stored"));
  mt::TMtAPSAddrFromSrv stored;
  mtDscGetData("emMt_Rt_APS", &stored);
  EXPECT_EQ(0, stored.srv_list_size());
  EXPECT_EQ(aps->port(), Read<mt::TMtAPSSvrAddr>("emMt_Rt_CurAPS").aps_login_port());
}

// ---- Secrets ----------------------------------------------------------------------------------------

TEST_F(ApsRoundTest, NoTokenOrPasswordInAnyLogLine) {
  lcprintfon();
  lcdbgon(MT_SRV_LOG_TAG);
  lcdbgon(MT_SRV_MICROBLOG_TAG);
  LogLines log;
  ConsoleLines console;
  auto aps = SignedIn();
  const std::string token = Aps().strToken;
  ASSERT_FALSE(token.empty());
  AdvanceWithProbe(30500);
  ASSERT_TRUE(aps->http().WaitForRequests(3, std::chrono::milliseconds(kWaitMs)));
  ASSERT_TRUE(KeepAliveRead());
  aps->PushKeepAlive(Response::Json(
      200, cloudsim::ApsChangedServersBody({{"m_tNmsAddrInfo", {"10.9.0.1", "nms", 80, 0}}})));
  AdvanceWithProbe(30500);
  ASSERT_TRUE(client().Wait(kChanged, 1, kWaitMs));
  ASSERT_TRUE(log.Has("[CMtServiceLoginHandler::OnAPSKeepAlive] GET /v5/aps/keepalive"));
  for (const std::string& line : log.Lines()) {
    EXPECT_EQ(std::string::npos, line.find(token)) << line;
    EXPECT_EQ(std::string::npos, line.find("secret")) << line;
  }
  for (const std::string& line : console.Lines()) {
    EXPECT_EQ(std::string::npos, line.find(token)) << line;
    EXPECT_EQ(std::string::npos, line.find("secret")) << line;
  }
}

// ---- Account anomalies --------------------------------------------------------------------------------

class AnomalyTest : public SigninTest {
 protected:
  void SetUp() override {
    SigninTest::SetUp();
    mt::TMtCsvAddr csv;
    csv.set_ip(Ip("127.0.0.3"));
    csv.set_tls_port(9443);
    Store("emMt_Rt_Csv", csv);
    mt::TMtApsLoginParam param;
    param.set_username("alice");
    Store("emMt_Cfg_ApsLoginParam", param);
    StartService();
    client().Subscribe({kRelogin, kRegister, kGivenUp});
  }
  void Anomaly(u32 code) {
    mt::TBOOL32 no;
    no.set_value(false);
    mt::TU32 c;
    c.set_value(code);
    Post("Ev_MtIsv_UserAnomaly_Ntf", &no, &c);
  }
  size_t Relogins() {
    const size_t n = client().Count(kRelogin);
    EXPECT_EQ(n, client().Count(kRegister));
    return n;
  }
  static constexpr const char* kRelogin = "Ev_MT_RestPlatformAPILogin_Req";
  static constexpr const char* kRegister = "Ev_MtIsv_Login_Cmd";
  static constexpr const char* kGivenUp = "Ev_MT_BLL_Conf_QenUserAnomaly_Ntf";
};

TEST_F(AnomalyTest, AtMostThreeReloginsInARowWithBackoffThenTheNotification) {
  Anomaly(30311);
  ASSERT_TRUE(client().Wait(kRelogin));
  ASSERT_TRUE(client().Wait(kRegister));
  const Got reg = client().Named(kRegister)[0];
  ASSERT_NE(nullptr, reg.Body<mt::TNetAddr>(0));
  EXPECT_EQ(Ip("127.0.0.3"), reg.Body<mt::TNetAddr>(0)->ip());
  EXPECT_EQ(9443u, reg.Body<mt::TNetAddr>(0)->port());
  EXPECT_TRUE(reg.Body<mt::TMtRegistCsvInfo>(1)->force_register());
  EXPECT_EQ("alice", client().Named(kRelogin)[0].Body<mt::TMTMicroBlogLogin>(0)->username());
  // The second waits 3000 ms, the third 6000 ms; an anomaly meanwhile adds nothing.
  const u32 waits[] = {3000, 6000};
  for (size_t i = 0; i < 2; i++) {
    Anomaly(30311);
    Anomaly(30311);
    AdvanceWithProbe(waits[i] - 200);
    EXPECT_EQ(i + 1, Relogins());
    AdvanceWithProbe(400);
    ASSERT_TRUE(client().Wait(kRelogin, i + 2));
    ASSERT_TRUE(client().Wait(kRegister, i + 2));
  }
  // The fourth: the user hears of it, once, and nothing more is tried.
  Anomaly(30311);
  ASSERT_TRUE(client().Wait(kGivenUp));
  EXPECT_EQ(30311u, client().Named(kGivenUp)[0].Body<mt::TU32>(0)->value());
  Anomaly(30311);
  AdvanceWithProbe(12000);
  EXPECT_EQ(3u, Relogins());
  EXPECT_EQ(1u, client().Count(kGivenUp));
}

TEST_F(AnomalyTest, ARegistrationANewLoginOrALogoutStartsTheCountOver) {
  const std::vector<std::function<void()>> resets = {
      [this] { State(mt::emCsv, mt::emLogin_Succ); },
      [this] {
        mt::TMtApsLoginParam p;
        p.set_username("alice");
        p.set_password("pw");
        Post("Ev_MT_BLL_LoginApsSvr_Cmd", &p);
      },
      [this] { Post("Ev_MT_BLL_LogoutApsSvr_Cmd"); },
  };
  size_t want = 0;
  for (size_t r = 0; r < resets.size(); r++) {
    SCOPED_TRACE(r);
    // Three re-logins: the count is used up.
    Anomaly(30311);
    AdvanceWithProbe(3200);
    Anomaly(30311);
    AdvanceWithProbe(3200);
    Anomaly(30311);
    AdvanceWithProbe(6200);
    want += 3;
    ASSERT_TRUE(client().Wait(kRelogin, want));
    resets[r]();
    // At once again.
    Anomaly(30311);
    ASSERT_TRUE(client().Wait(kRelogin, ++want));
    u32 count = 0;
    OnTask([&] { count = Login()->AnomalyRelogins(); });
    EXPECT_EQ(1u, count);
    // Back to a clean count for the next round.
    State(mt::emCsv, mt::emLogin_Succ);
  }
  EXPECT_EQ(0u, client().Count(kGivenUp));
}

TEST_F(AnomalyTest, SignedInElsewhereIsReportedAtOnceAndNotRetried) {
  Anomaly(30315);
  ASSERT_TRUE(client().Wait(kGivenUp));
  EXPECT_EQ(30315u, client().Named(kGivenUp)[0].Body<mt::TU32>(0)->value());
  AdvanceWithProbe(10000);
  EXPECT_EQ(0u, Relogins());
}

}  // namespace
}  // namespace srvtest
