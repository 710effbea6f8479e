// Business-service logins of the sign-in module on a real bus: every
// forwarding row, the platform API login through a stand-in for the REST
// application, the instant-messaging and network-management answers with
// their connection reports, the logout table of an address change and the
// delayed logout while a call or a data conference runs (manual clock).
#include "logstack/logstack.h"
#include "signin_test_util.h"

namespace srvtest {
namespace {

const char kConSrvs[] = "Ev_MT_Agent_Report_ConSrvs_Cmd";
const char kChanged[] = "Ev_MT_BLL_SrvAddrsChanged_Ntf";
const char kRegResult[] = "Ev_MT_BLL_Conf_RegResult_Ntf";

// The service is already running when a test body starts, so addresses and states stored by a test
// reach the module while it runs. client() stands for the user side and rest() for the REST
// application.
class BusinessTest : public SigninTest {
 protected:
  void SetUp() override {
    SigninTest::SetUp();
    StartService();
  }
  u32 StoredState(u32 type) {
    const mt::TMtSvrStateTable table = Read<mt::TMtSvrStateTable>("emMt_Rt_SvrLoginStatus");
    for (const mt::TMtSvrState& s : table.state_items()) {
      if (static_cast<u32>(s.svr_type()) == type) return s.svr_state();
    }
    // No entry for the type gives a value that none of the expected states has, so a state that
    // was never stored cannot pass for a stored one.
    return 0xFFFFFFFFu;
  }
  // The servers of the reports posted since report number from.
  std::vector<std::string> Reports(size_t from = 0) {
    std::vector<std::string> out;
    const std::vector<Got> all = client().Named(kConSrvs);
    for (size_t i = from; i < all.size(); i++) {
      const mt::TServerInfos* infos = all[i].Body<mt::TServerInfos>();
      if (infos == nullptr) continue;
      std::string line;
      for (const mt::TServerInfo& s : infos->svr_infos()) {
        line += mt::EmServerType_Name(s.svr_type()) + "@" + s.svr_ip() +
                (s.is_svr_con() ? "+" : "-") + " ";
      }
      out.push_back(line);
    }
    return out;
  }
  void Calls(u32 state) {
    mt::TMtCallLinkSate call;
    call.set_call_state(static_cast<mt::EmMtCallState>(state));
    Store("emMt_Rt_CallInfo", call);
  }
  void DataConf(bool inConf) {
    mt::TDCSSrvState dcs;
    dcs.set_in_conf(inConf);
    Store("emMt_Rt_DCSSrvState", dcs);
  }
  // These three values together decide which entry of an address change moves the registration, so
  // they are set as a group.
  void Protocol(mt::EmConfProtocol protocol, bool stdStack, bool registered) {
    mt::TMTCallerProtocol p;
    p.set_protocol(protocol);
    Store("emMt_Cfg_CallProtocol", p);
    mt::TBOOL32 std;
    std.set_value(stdStack);
    Store("emMt_Rt_IsH323StackStand", std);
    mt::TBOOL32 reg;
    reg.set_value(registered);
    Store("emMt_Rt_IsGkRigisted", reg);
  }
  std::pair<int, int> Changes() {
    // Both counters are read under one lock, as the module can change them from its own thread.
    // They are never reset here, so tests compare the difference between two calls.
    std::lock_guard<std::mutex> g(Peer().mu);
    return {Peer().sipChanges, Peer().gkChanges};
  }
};

TEST_F(BusinessTest, EveryForwardingRowRenamesAndKeepsThePayload) {
  const std::string me = Client::Session();
  mt::TNMSLogInResult nms;
  nms.set_login_ok(false);
  mt::TMTMicroBlogLogin login;
  login.set_username("u@example.net");
  mt::TRestErrorInfo ok;
  ok.set_errorid(1000);
  mt::TImUserLogin im;
  im.set_no("1234");
  mt::TU32 code;
  code.set_value(0);
  mt::TU32 handle;
  handle.set_value(77);
  mt::TString text;
  text.set_value("marker");
  // b1 is null for messages with one body. push marks the row whose output has the sender's
  // session added to the path, which lets the answer find its way back.
  struct Row {
    const char* in;
    google::protobuf::Message* b0;
    google::protobuf::Message* b1;
    const char* out;
    bool push;
  };
  const Row rows[] = {
      {"Ev_MT_AgentLogInResult_Ntf", &nms, nullptr, "Ev_MT_BLL_AgentLogInResult_Ntf", false},
      {"Ev_MT_AgentLogOutResult_Ntf", &text, nullptr, "Ev_MT_BLL_AgentLogOutResult_Ntf", false},
      {"Ev_MT_BLL_RestPlatformAPILogin_Req", &login, nullptr, "Ev_MT_RestPlatformAPILogin_Req", true},
      {"Ev_MT_RestPlatformAPILogin_Rsp", &ok, &text, "Ev_MT_BLL_RestPlatformAPILogin_Rsp", false},
      {"Ev_MT_BLL_RestPlatformAPILogOut_Cmd", &text, nullptr, "Ev_MT_RestPlatformAPILogOut_Cmd", false},
      {"Ev_MT_BLL_ImLogin_Req", &im, nullptr, "Ev_MT_ImLogin_Req", false},
      {"Ev_MT_BLL_ImLogOut_Cmd", &text, nullptr, "Ev_MT_ImLogOut_Cmd", false},
      {"Ev_MT_ImLogin_Rsp", &code, &handle, "Ev_MT_BLL_ImLogin_Rsp", false},
      {"Ev_MT_BLL_BandwidthTest_Cmd", &text, nullptr, "Ev_MT_BandwidthTest_Cmd", false},
  };
  std::vector<std::string> outs;
  for (const Row& r : rows) outs.push_back(r.out);
  // The output names are subscribed before the first post, so no forwarded message can come too
  // early to be captured.
  client().Subscribe(outs);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.in);
    // The path already holds one element. It must still be there in the output, alone or in front
    // of the added session.
    auto m = Routed(r.in, r.b0, "", {"p"});
    if (r.b1 != nullptr) m->AddBody(r.b1);
    ASSERT_EQ(0u, client().Post(*m));
    ASSERT_TRUE(client().Wait(r.out));
    Settle();
    // Kept routes still name the sender, who gets a copy by its session
    // string besides the subscribed one.
    ASSERT_EQ(r.push ? 1u : 2u, client().Count(r.out));
    const Got g = client().Named(r.out)[0];
    EXPECT_EQ(r.push ? (std::vector<std::string>{"p", me}) : std::vector<std::string>{"p"}, g.path);
    ASSERT_EQ(m->GetBodyNum(), g.bodies.size());
    // The bodies are compared in serialized form, so the check works for each message type and
    // notices any changed field.
    for (u32 i = 0; i < m->GetBodyNum(); i++) EXPECT_EQ(Bytes(*m->GetBody(i)), Bytes(*g.bodies[i]));
  }
  // The instant-messaging login is kept for the login record of the type.
  EXPECT_EQ(Bytes(im), Bytes(Read<mt::TImUserLogin>("emMt_Cfg_LoginIMParam")));
}

TEST_F(BusinessTest, PlatformApiLoginThroughTheRestApplication) {
  // Only the meeting address is stored. Both connection reports below carry it, the one for the
  // platform and the one for the meeting server.
  mt::TMtMeetingSvrAddr meeting;
  meeting.set_ip(Ip("10.2.0.1"));
  Store("emMt_Rt_MeetingCtrl", meeting);
  client().Subscribe({"Ev_MT_BLL_RestPlatformAPILogin_Rsp", kConSrvs});
  rest().Subscribe({"Ev_MT_RestPlatformAPILogin_Req"});
  // Printing and the debug output of the tag are turned on for the password checks at the end.
  // With the output off, its absence from the log would prove nothing.
  lcprintfon();
  lcdbgon(MT_SRV_LOG_TAG);
  LogLines log;
  ConsoleLines console;
  // Success is exactly 1000; codes that only end in 1000 are failures.
  struct Case {
    u32 errorid;
    bool ok;
  };
  const Case cases[] = {{1000, true}, {21000, false}, {20001000, false}, {0, false}};
  // Messages of earlier rounds stay in the captured lists, so round n waits for n + 1 of them and
  // reads index n.
  size_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errorid);
    mt::TMTMicroBlogLogin login;
    login.set_username("u@example.net");
    login.set_password("pw-SECRET-1");
    ASSERT_EQ(0u, client().Post(*Routed("Ev_MT_BLL_RestPlatformAPILogin_Req", &login, "", {})));
    ASSERT_TRUE(rest().Wait("Ev_MT_RestPlatformAPILogin_Req", n + 1));
    const Got req = rest().Named("Ev_MT_RestPlatformAPILogin_Req")[n];
    // The request came in with an empty path, so after forwarding the path holds just the client's
    // session.
    EXPECT_EQ(std::vector<std::string>{Client::Session()}, req.path);
    EXPECT_EQ(Bytes(login), Bytes(*req.bodies[0]));
    // The REST application answers without session string and path.
    mt::TRestErrorInfo err;
    err.set_errorid(c.errorid);
    mt::TString user;
    user.set_value("u@example.net");
    auto rsp = Msg("Ev_MT_RestPlatformAPILogin_Rsp", &err);
    rsp->AddBody(&user);
    // Taken before the answer is posted. Exactly two reports must follow, platform first and
    // meeting second, and a failed login is reported too, with a minus.
    const size_t reports = client().Count(kConSrvs);
    ASSERT_EQ(0u, rest().Post(*rsp));
    ASSERT_TRUE(client().Wait("Ev_MT_BLL_RestPlatformAPILogin_Rsp", n + 1));
    ASSERT_TRUE(client().Wait(kConSrvs, reports + 2));
    Settle();
    const std::string flag = c.ok ? "+" : "-";
    EXPECT_EQ((std::vector<std::string>{"emStPlatform@10.2.0.1" + flag + " ",
                                        "emStMeeting@10.2.0.1" + flag + " "}),
              Reports(reports));
    EXPECT_EQ(static_cast<u32>(c.ok ? mt::emLogin_Succ : mt::emLogin_Err),
              StoredState(mt::emStPlatform));
    n++;
  }
  // An answer without its result changes nothing.
  const size_t reports = client().Count(kConSrvs);
  // Without a body there is no code to judge, so the answer is neither passed on nor reported as a
  // failure.
  ASSERT_EQ(0u, rest().Post(*Msg("Ev_MT_RestPlatformAPILogin_Rsp")));
  Settle();
  EXPECT_EQ(reports, client().Count(kConSrvs));
  EXPECT_EQ(n, client().Count("Ev_MT_BLL_RestPlatformAPILogin_Rsp"));
  EXPECT_FALSE(log.Has("pw-SECRET-1")) << log.All();
  EXPECT_FALSE(console.Has("pw-SECRET-1"));
  lcdbgoff(MT_SRV_LOG_TAG);
}

TEST_F(BusinessTest, InstantMessagingAnswersCountZeroAsSuccessOnly) {
  mt::TMtXMPPInfo xnu;
  xnu.set_ip(Ip("10.3.0.1"));
  Store("emMt_Rt_XNU", xnu);
  client().Subscribe({"Ev_MT_BLL_ImLogin_Rsp", kConSrvs});
  struct Case {
    u32 code;
    bool ok;
  };
  const Case cases[] = {{0, true}, {10000, false}, {20000, false}, {7, false}};
  // The handle goes up with each round, 101 to 104, so the stored one is known to come from this
  // answer. It is stored for failed logins too.
  u32 h = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    mt::TU32 code;
    code.set_value(c.code);
    mt::TU32 handle;
    handle.set_value(++h);
    const size_t reports = client().Count(kConSrvs);
    Post("Ev_MT_ImLogin_Rsp", &code, &handle);
    EXPECT_EQ(h, Read<mt::TU32>("emMt_Rt_IMHandle").value());
    EXPECT_EQ(static_cast<u32>(c.ok ? mt::emLogin_Succ : mt::emLogin_Err), StoredState(mt::emXNU));
    EXPECT_EQ(std::vector<std::string>{std::string("emXNU@10.3.0.1") + (c.ok ? "+" : "-") + " "},
              Reports(reports));
  }
  // Without the handle the answer is not taken; without the code it is dropped.
  LogLines log;
  mt::TU32 code;
  code.set_value(0);
  const size_t rsps = client().Count("Ev_MT_BLL_ImLogin_Rsp");
  // The first message has the code but no handle, the second has neither. Handle 104 must stay
  // stored and no answer may be passed on.
  Post("Ev_MT_ImLogin_Rsp", &code);
  Post("Ev_MT_ImLogin_Rsp");
  EXPECT_TRUE(log.Has("no module took Ev_MT_ImLogin_Rsp"));
  EXPECT_EQ(h, Read<mt::TU32>("emMt_Rt_IMHandle").value());
  EXPECT_EQ(rsps, client().Count("Ev_MT_BLL_ImLogin_Rsp"));
}

TEST_F(BusinessTest, NetworkManagementLoginAndTheConnectedServerReport) {
  client().Subscribe({"Ev_MT_AgentLogIn_Cmd", "Ev_MT_AgentLogOut_Cmd",
                      "Ev_MT_Agent_Report_ShouldConSrvs_Cmd", kConSrvs,
                      "Ev_MT_BLL_AgentLogOutResult_Ntf"});
  mt::TMtNMSAddr nms;
  nms.set_ip(Ip("10.4.0.1"));
  Store("emMt_Cfg_NMS", nms);
  LogLines log;
  Post("Ev_MT_BLL_AgentLogIn_Cmd", &nms);
  // A login command without its address is logged like the one before it but sends nothing on,
  // hence two log lines and one forwarded command.
  Post("Ev_MT_BLL_AgentLogIn_Cmd");
  ASSERT_EQ(1u, client().Count("Ev_MT_AgentLogIn_Cmd"));
  const mt::TNMSLogInCfg* cfg = client().Named("Ev_MT_AgentLogIn_Cmd")[0].Body<mt::TNMSLogInCfg>();
  ASSERT_NE(nullptr, cfg);
  EXPECT_EQ(Ip("10.4.0.1"), cfg->server_addr().ip());
  EXPECT_EQ(2u, log.Count("[CMtServiceLoginHandler::OnLoginNMSCmd]..."));
  Post("Ev_MT_BLL_AgentLogOut_Cmd");
  EXPECT_EQ(1u, client().Count("Ev_MT_AgentLogOut_Cmd"));

  // Servers in use: states and their addresses.
  mt::TMtAPSSvrAddr aps;
  aps.set_aps_login_ip(Ip("10.4.0.2"));
  Store("emMt_Rt_CurAPS", aps);
  mt::TMtSipSvrAddr sip;
  sip.set_ip(Ip("10.4.0.3"));
  Store("emMt_Cfg_SipSvr", sip);
  mt::TMtDCSSvrAddr dcs;
  dcs.set_ip(Ip("10.4.0.4"));
  Store("emMt_Cfg_DCS", dcs);
  mt::TMtPlatformApiAddr api;
  api.set_ip(Ip("10.4.0.5"));
  Store("emMt_Rt_PlatformApi", api);
  // Only a successful login counts as connected. The failed DCS and the SIP login still in
  // progress are listed with a minus, and the idle NTS does not appear at all.
  State(mt::emStPlatform, mt::emLogin_Succ);
  State(mt::emDCS, mt::emLogin_Err);
  State(mt::emSIP, mt::emLogging_In);
  State(mt::emAPS, mt::emLogin_Succ);
  State(mt::emNTS, mt::emIdle);  // left out: idle

  mt::TNMSLogInResult ok;
  ok.set_login_ok(true);
  Post("Ev_MT_AgentLogInResult_Ntf", &ok);
  // The state is stored before the report is built, as the report already shows the
  // network-management server with a plus.
  EXPECT_EQ(static_cast<u32>(mt::emLogin_Succ), StoredState(mt::emNMS));
  EXPECT_EQ(1u, client().Count("Ev_MT_Agent_Report_ShouldConSrvs_Cmd"));
  // The last report is the module's own, in its fixed order.
  EXPECT_EQ("emAPS@10.4.0.2+ emSIP@10.4.0.3- emDCS@10.4.0.4- emNMS@10.4.0.1+ "
            "emStPlatform@10.4.0.5+ ",
            Reports().back());

  mt::TNMSLogInResult failed;
  failed.set_login_ok(false);
  Post("Ev_MT_AgentLogInResult_Ntf", &failed);
  EXPECT_EQ(static_cast<u32>(mt::emLogin_Err), StoredState(mt::emNMS));
  // The logout result needs no body: its arrival alone sets the state to disconnected.
  Post("Ev_MT_AgentLogOutResult_Ntf");
  EXPECT_EQ(static_cast<u32>(mt::emDisconnected), StoredState(mt::emNMS));
  EXPECT_GE(client().Count("Ev_MT_BLL_AgentLogOutResult_Ntf"), 1u);
}

TEST_F(BusinessTest, AddressChangesLogOutOfTheChangedServices) {
  client().Subscribe({"Ev_MT_ImLogOut_Cmd", "Ev_MT_AgentLogOut_Cmd",
                      "Ev_MT_RestPlatformAPILogOut_Cmd", "Ev_MT_VrsLogout_Cmd",
                      "Ev_MT_DCS_Logout_Req", kRegResult});
  struct Case {
    const char* what;
    mt::EmConfProtocol protocol;
    bool stdStack;
    bool registered;
    u32 call;
    bool dataConf;
    std::vector<int> types;
    // sip and gk are the increases expected in the counters of Changes, and posts is the exact
    // list of messages in their order. A null logLine means that no line is looked for.
    int sip;
    int gk;
    std::vector<std::string> posts;
    const char* logLine;
  };
  // The configured protocol picks the one entry that matters: emSIP for SIP, emStdH323 for H.323
  // on the standard stack and emNonH323 otherwise. The other registration entries are passed over,
  // and a repeated entry acts once, which is why two emSIP entries give one change.
  const Case cases[] = {
      {"SIP configured: the SIP entry changes it once", mt::emsip, false, true, 0, false,
       {mt::emSIP, mt::emStdH323, mt::emSIP}, 1, 0, {}, nullptr},
      {"H.323 on the standard stack: only the standard entry", mt::em323, true, true, 0, false,
       {mt::emSIP, mt::emNonH323, mt::emStdH323}, 0, 1, {}, nullptr},
      {"not registered: the result is reported", mt::em323, false, false, 0, false,
       {mt::emNonH323, mt::emNonH323}, 0, 0, {kRegResult}, nullptr},
      {"a call blocks the change", mt::emsip, false, true, mt::emCallConnected, false, {mt::emSIP},
       0, 0, {}, "[LogoutBussService]Can't changeGK, callstate[7]"},
      {"the business services", mt::emsip, false, true, 0, false,
       {mt::emXNU, mt::emNMS, mt::emStPlatform, mt::emVRS}, 0, 0,
       {"Ev_MT_ImLogOut_Cmd", "Ev_MT_AgentLogOut_Cmd", "Ev_MT_RestPlatformAPILogOut_Cmd",
        "Ev_MT_VrsLogout_Cmd"},
       nullptr},
      {"data conference server, none running", mt::emsip, false, true, 0, false, {mt::emDCS}, 0, 0,
       {"Ev_MT_DCS_Logout_Req"}, nullptr},
      {"data conference server during a data conference", mt::emsip, false, true, 0, true,
       {mt::emDCS}, 0, 0, {}, "[OnLogoutBussService] there is a dcs_conf now!"},
      {"a type without a logout", mt::emsip, false, true, 0, false, {mt::emNTP}, 0, 0, {},
       "[LogoutBussService] Can't find the Type[emNTP]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Stored values last from row to row, so each row sets the protocol, the call and the data
    // conference again before it posts.
    Protocol(c.protocol, c.stdStack, c.registered);
    Calls(c.call);
    DataConf(c.dataConf);
    LogLines log;
    // Clearing after the setup leaves only the messages of this row in the capture.
    client().Clear();
    const std::pair<int, int> before = Changes();
    mt::TMTServerAddrs addrs;
    for (int t : c.types) addrs.add_server_addr()->set_emtype(static_cast<mt::EmServerType>(t));
    Post(kChanged, &addrs);
    const std::pair<int, int> after = Changes();
    EXPECT_EQ(c.sip, after.first - before.first);
    EXPECT_EQ(c.gk, after.second - before.second);
    std::vector<std::string> posts;
    // The client's own notification and the messages of the fixture's Settle step are taken out,
    // which leaves what the module posted.
    for (const Got& g : client().All())
      if (g.name != kChanged && g.name.find("Settle") == std::string::npos) posts.push_back(g.name);
    EXPECT_EQ(c.posts, posts);
    if (c.logLine != nullptr) {
      EXPECT_TRUE(log.Has(c.logLine)) << log.All();
    }
  }
  // The registration result when nothing is registered: protocol, false, 90.
  Protocol(mt::em323, false, false);
  Calls(0);
  client().Clear();
  mt::TMTServerAddrs one;
  one.add_server_addr()->set_emtype(mt::emNonH323);
  Post(kChanged, &one);
  ASSERT_EQ(1u, client().Count(kRegResult));
  const Got r = client().Named(kRegResult)[0];
  ASSERT_EQ(3u, r.bodies.size());
  EXPECT_EQ(static_cast<u32>(mt::em323), r.Body<mt::TU32>(0)->value());
  EXPECT_FALSE(r.Body<mt::TBOOL32>(1)->value());
  EXPECT_EQ(90u, r.Body<mt::TU32>(2)->value());

  // The logout of the instant-messaging service carries a zero; at most 255
  // entries are visited; a notification without its list is not taken.
  client().Clear();
  mt::TMTServerAddrs many;
  many.add_server_addr()->set_emtype(mt::emXNU);
  // The list has 300 entries with emXNU first. The limit of 255 covers that one and 254 of the
  // emVRS entries, so the last 45 are ignored. Unlike the registration, each emVRS entry posts its
  // own logout.
  for (int i = 0; i < 299; i++) many.add_server_addr()->set_emtype(mt::emVRS);
  Post(kChanged, &many);
  ASSERT_EQ(1u, client().Count("Ev_MT_ImLogOut_Cmd"));
  EXPECT_EQ(0u, client().Named("Ev_MT_ImLogOut_Cmd")[0].Body<mt::TU32>()->value());
  EXPECT_EQ(254u, client().Count("Ev_MT_VrsLogout_Cmd"));
  LogLines log;
  Post(kChanged);
  EXPECT_TRUE(log.Has("no module took Ev_MT_BLL_SrvAddrsChanged_Ntf"));
}

TEST_F(BusinessTest, HeldBackChangesWaitForTheCallAndTheDataConferenceToEnd) {
  client().Subscribe({kChanged, "Ev_MT_DCS_Logout_Req"});
  Protocol(mt::emsip, false, true);
  Calls(mt::emCallConnected);
  DataConf(false);
  mt::TMtSipSvrAddr sip;
  // This field is not part of the new address. It is set to see that storing the address later
  // changes the record in place and does not replace it.
  sip.set_validate_name("kept");
  Store("emMt_Cfg_SipSvr", sip);
  mt::TMTServerAddress newSip;
  newSip.set_domain("sip.example.net");
  newSip.set_ip(Ip("10.5.0.1"));
  newSip.set_port(5061);
  mt::TMTServerAddress newDcs;
  newDcs.set_ip(Ip("10.5.0.2"));
  newDcs.set_port(8080);
  // DCS is held back before SIP, yet the notification lists SIP first. The held-back addresses are
  // kept by server type, so the order of the calls does not decide the order of the entries.
  OnTask([&] {
    Login()->HoldBackSrvAddr(mt::emDCS, newDcs);
    Login()->HoldBackSrvAddr(mt::emSIP, newSip);
  });
  LogLines log;
  // The clock stands at 19,900 ms, then 20,300, 40,700, 61,100 and 81,500. Each step passes one
  // multiple of 20,000, so the timer runs once per step, and the spare time leaves room for a late
  // start of the next period.
  AdvanceWithProbe(19900);
  EXPECT_EQ(0u, log.Count("[OnAPSDelayLogoutTimeOut]"));
  // Every 20,000 ms while the call runs, then while a data conference runs.
  AdvanceWithProbe(400);
  EXPECT_EQ(1u, log.Count("[OnAPSDelayLogoutTimeOut] dcs_inConf[0], bInConf[1]"));
  AdvanceWithProbe(20400);
  EXPECT_EQ(2u, log.Count("[OnAPSDelayLogoutTimeOut] dcs_inConf[0], bInConf[1]"));
  // The call ends and a data conference starts in the same step. The timer must still wait, since
  // either of the two is enough to hold the changes back.
  Calls(mt::emCallIdle);
  DataConf(true);
  AdvanceWithProbe(20400);
  EXPECT_EQ(1u, log.Count("[OnAPSDelayLogoutTimeOut] dcs_inConf[1], bInConf[0]"));
  EXPECT_EQ(0u, client().Count(kChanged));
  DataConf(false);
  // Taken before the clock moves, because the registration already changes while the module
  // handles the notification it sends in that step.
  const std::pair<int, int> before = Changes();
  AdvanceWithProbe(20400);
  ASSERT_EQ(1u, client().Count(kChanged));
  const mt::TMTServerAddrs* addrs = client().Named(kChanged)[0].Body<mt::TMTServerAddrs>();
  ASSERT_NE(nullptr, addrs);
  ASSERT_EQ(2, addrs->server_addr_size());
  EXPECT_EQ(mt::emSIP, addrs->server_addr(0).emtype());
  EXPECT_EQ("sip.example.net", addrs->server_addr(0).domain());
  EXPECT_EQ(Ip("10.5.0.1"), addrs->server_addr(0).ipv4());
  EXPECT_EQ(5061u, addrs->server_addr(0).port());
  EXPECT_EQ(mt::emDCS, addrs->server_addr(1).emtype());
  // Stored, other fields kept.
  const mt::TMtSipSvrAddr stored = Read<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr");
  EXPECT_EQ("sip.example.net", stored.domain());
  EXPECT_EQ(Ip("10.5.0.1"), stored.ip());
  EXPECT_EQ(5061u, stored.port());
  EXPECT_EQ("kept", stored.validate_name());
  EXPECT_EQ(Ip("10.5.0.2"), Read<mt::TMtDCSSvrAddr>("emMt_Cfg_DCS").ip());
  // The module takes its own notification: the registration moves, the data
  // conference server is logged out.
  EXPECT_EQ(1, Changes().first - before.first);
  EXPECT_EQ(1u, client().Count("Ev_MT_DCS_Logout_Req"));
  // Once sent, the addresses must be gone from the held-back list. Another 40,000 ms would cover
  // two more periods, and a list that was kept would be announced again.
  std::map<u32, mt::TMTServerAddress> left;
  OnTask([&] { left = Login()->DelayedSrvAddrs(); });
  EXPECT_TRUE(left.empty());
  AdvanceWithProbe(40000);
  EXPECT_EQ(1u, client().Count(kChanged));
}

}  // namespace
}  // namespace srvtest
