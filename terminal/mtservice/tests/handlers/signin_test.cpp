// The sign-in module's login records (slot 8) on a real bus: the state table
// of one record, dependency order from the login tactics, the waiting set,
// domain translation with its query id, the failure results, the state
// table of the data share and the subscription.
#include "signin_test_util.h"

namespace srvtest {
namespace {

// Each of these names is subscribed in SetUp, and the tests compare counts of them. Many checks
// expect a count of zero, which says something only for a name the client is subscribed to, so a
// new constant belongs in that Subscribe call too.
const char kImLogin[] = "Ev_MT_ImLogin_Req";
const char kImLogout[] = "Ev_MT_ImLogOut_Cmd";
const char kApsLogin[] = "Ev_MT_LoginApsSvr_Req";
const char kNtsLogin[] = "Ev_MT_BandwidthTest_Cmd";
const char kTranslate[] = "Ev_MT_BLL_Domain_Translation_Req";
const char kResult[] = "Ev_MT_BLL_Svr_Login_Result_Ntf";
const char kStatusNtf[] = "Ev_MT_BLL_SetSvrLoginStatusRt_Ntf";

// Reads module state as copies taken on the service task and drives the module with real messages,
// so that the test's own thread does not touch the module directly.
class SigninRecordTest : public SigninTest {
 protected:
  void SetUp() override {
    SigninTest::SetUp();
    StartService();
    client().Subscribe(
        {kImLogin, kImLogout, kApsLogin, kNtsLogin, kTranslate, kResult, kStatusNtf});
  }

  TSvrLoginItem Item(u32 type) {
    TSvrLoginItem out{};
    // The lambda fills a local by reference. That works because OnTask waits for the runner's
    // counter to rise before it returns, so the copy is complete when it is handed back.
    OnTask([&] { out = Login()->SvrLoginItem(type); });
    return out;
  }
  std::set<u32> Waiting() {
    std::set<u32> out;
    OnTask([&] { out = Login()->WaitLoginSvrs(); });
    return out;
  }
  u32 SeqNo() {
    u32 out = 0;
    OnTask([&] { out = Login()->SeqNo(); });
    return out;
  }
  // Puts the types into the list in the given order, with duplicates and out-of-range values such
  // as emServerTypeEnd left in, because the tests check how the module itself reads such lists.
  // Post settles the bus, so the command is handled by the time this returns.
  void List(const char* name, const std::vector<int>& types) {
    mt::TMtSvrListFromSDK list;
    for (int t : types) list.add_server_list(static_cast<mt::EmServerType>(t));
    Post(name, &list);
  }
  void LoginCmd(const std::vector<int>& types) { List("Ev_MT_BLL_Login_Cmd", types); }
  void LogoutCmd(const std::vector<int>& types) { List("Ev_MT_BLL_Logout_Cmd", types); }
  // A null ip stores a record with neither address nor domain, which replaces an earlier address
  // and leaves the server without anything to dial.
  void XnuAt(const char* ip) {
    mt::TMtXMPPInfo xnu;
    if (ip != nullptr) xnu.set_ip(Ip(ip));
    Store("emMt_Rt_XNU", xnu);
  }
  // Each row is a server type with the types that have to be logged in before it. The notification
  // carries no body, so the table must be in the data share before it is posted; the other way
  // round the module would find the earlier table.
  void Tactics(const std::vector<std::pair<int, std::vector<int>>>& rows) {
    mt::TMtLoginTacticsTable table;
    for (const auto& r : rows) {
      mt::TMtLoginTactic* t = table.add_tactic_items();
      t->set_svr_type(static_cast<mt::EmServerType>(r.first));
      for (int p : r.second) t->add_predecessor_svr_list(static_cast<mt::EmServerType>(p));
    }
    Store("emMt_Cfg_SvrLoginTactics", table);
    Post("Ev_MT_SetSvrLoginTacticsCfg_Ntf");
  }
  std::vector<Got> Results() { return client().Named(kResult); }
  // The count of name once at least `expected` arrived (bounded): the client
  // gets the service's messages on its own task, after the service drained.
  size_t Settled(const std::string& name, size_t expected) {
    // The outcome of the wait is not checked here. The caller compares the returned count, so a
    // missing message and a surplus one both fail: with 1 expected, 0 and 2 are equally wrong.
    client().Wait(name, expected);
    return client().Count(name);
  }
};

TEST_F(SigninRecordTest, EachStateAnswersEachActionAsTheStateTableSays) {
  XnuAt("10.0.0.5");
  const u32 kKeep = 0xFFFFFFFFu;  // the last action stays as it was
  // One step of the table: the state the record is put in, the action driven, the state and last
  // action expected afterwards, and how many login and logout messages the step adds. The last
  // action is 1 for a login, 2 for a resolved name and 3 for a logout.
  struct Row {
    u32 from;
    u32 action;
    u32 to;
    u32 lastAction;
    size_t logins;
    size_t logouts;
  };
  // A login from emLogging_In, emLogin_Succ or emDisconnected sends a logout as well as the login;
  // from emIdle, emDnsQuerying or emLogin_Err it sends the login alone. emLogging_Out ignores both
  // actions tried on it. Wherever a row sends nothing, the last action stays too.
  const Row rows[] = {
      {mt::emIdle, MT_SRV_LOGIN_ACT_LOGIN, mt::emLogging_In, 1, 1, 0},
      {mt::emIdle, MT_SRV_LOGIN_ACT_LOGOUT, mt::emIdle, kKeep, 0, 0},
      {mt::emIdle, MT_SRV_LOGIN_ACT_RESOLVED, mt::emIdle, kKeep, 0, 0},
      {mt::emDnsQuerying, MT_SRV_LOGIN_ACT_LOGIN, mt::emLogging_In, 1, 1, 0},
      {mt::emDnsQuerying, MT_SRV_LOGIN_ACT_RESOLVED, mt::emLogging_In, 2, 1, 0},
      {mt::emDnsQuerying, MT_SRV_LOGIN_ACT_LOGOUT, mt::emIdle, 3, 0, 1},
      {mt::emLogging_In, MT_SRV_LOGIN_ACT_LOGIN, mt::emLogging_In, 1, 1, 1},
      {mt::emLogging_In, MT_SRV_LOGIN_ACT_RESOLVED, mt::emLogging_In, kKeep, 0, 0},
      {mt::emLogging_In, MT_SRV_LOGIN_ACT_LOGOUT, mt::emIdle, 3, 0, 1},
      {mt::emLogin_Succ, MT_SRV_LOGIN_ACT_LOGIN, mt::emLogging_In, 1, 1, 1},
      {mt::emLogin_Succ, MT_SRV_LOGIN_ACT_LOGOUT, mt::emIdle, 3, 0, 1},
      {mt::emLogging_Out, MT_SRV_LOGIN_ACT_LOGIN, mt::emLogging_Out, kKeep, 0, 0},
      {mt::emLogging_Out, MT_SRV_LOGIN_ACT_LOGOUT, mt::emLogging_Out, kKeep, 0, 0},
      {mt::emDisconnected, MT_SRV_LOGIN_ACT_LOGIN, mt::emLogging_In, 1, 1, 1},
      {mt::emDisconnected, MT_SRV_LOGIN_ACT_LOGOUT, mt::emIdle, 3, 0, 1},
      {mt::emLogin_Err, MT_SRV_LOGIN_ACT_LOGIN, mt::emLogging_In, 1, 1, 0},
      {mt::emLogin_Err, MT_SRV_LOGIN_ACT_LOGOUT, mt::emLogin_Err, kKeep, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.from) + " action " + std::to_string(r.action));
    // The notification overwrites the state left by the previous row, so the rows do not build on
    // each other's result. The assertion below stops the test if the starting state did not take.
    State(mt::emXNU, r.from);
    const TSvrLoginItem before = Item(mt::emXNU);
    ASSERT_EQ(r.from, before.emState);
    // Messages and numbers pile up over the whole loop, so each row is judged by the difference
    // from the values read here. A row with one login and one logout must raise the running number
    // by 2.
    const u32 seq = SeqNo();
    const size_t logins = client().Count(kImLogin);
    const size_t logouts = client().Count(kImLogout);
    OnTask([&] { Login()->DriveSvrLogin(r.action, mt::emXNU); });
    Settle();
    const TSvrLoginItem after = Item(mt::emXNU);
    EXPECT_EQ(r.to, after.emState);
    EXPECT_EQ(r.lastAction == kKeep ? before.dwLastAction : r.lastAction, after.dwLastAction);
    EXPECT_EQ(logins + r.logins, Settled(kImLogin, logins + r.logins));
    EXPECT_EQ(logouts + r.logouts, Settled(kImLogout, logouts + r.logouts));
    // Every login and logout takes a number of its own.
    EXPECT_EQ(seq + r.logins + r.logouts, SeqNo());
    // XNU has a stored address throughout, so no row needs a translation, and even the rows that
    // start in emDnsQuerying end without an open query.
    EXPECT_EQ(MT_SRV_LOGIN_NO_QUERY, after.dwQueryId);
  }
  // The login request carries the running number and the stored parameters.
  const Got last = client().Named(kImLogin).back();
  EXPECT_NE(nullptr, last.Body<mt::TImUserLogin>());
  // The last message sent in the loop is the login of the row before the last one, since a logout
  // from emLogin_Err sends nothing. That login therefore holds the newest number; a row appended
  // with a logout message would break this equality.
  EXPECT_EQ(SeqNo(), last.seq);
}

TEST_F(SigninRecordTest, PredecessorsFromTheTacticsLogInFirst) {
  // Entries above 17 are skipped, in the table and in the lists.
  Tactics({{mt::emXNU, {mt::emServerTypeEnd, mt::emAPS}},
           {mt::emNTS, {mt::emAPS}},
           {mt::emServerTypeEnd, {mt::emAPS}}});
  const TSvrLoginItem xnu = Item(mt::emXNU);
  // Of the two predecessors given for XNU the out-of-range one is dropped and the other moves up
  // to index 0, so the count is 1 and the array has no gap.
  ASSERT_EQ(1u, xnu.dwPreSvrNum);
  EXPECT_EQ(static_cast<u32>(mt::emAPS), xnu.adwPreSvr[0]);
  // All three servers get an address, so that a login held back below can only be due to the order
  // and not to a missing address.
  mt::TMtAPSSvrAddr aps;
  aps.set_aps_login_ip(Ip("10.0.0.1"));
  Store("emMt_Rt_CurAPS", aps);
  XnuAt("10.0.0.5");
  mt::TMtNTSAddr nts;
  nts.set_ip(Ip("10.0.0.6"));
  Store("emMt_Cfg_NTS", nts);

  // APS is not in the list but joins the waiting set as a predecessor that is not logged in yet.
  // It has no predecessor of its own, so its request is the one that goes out, while XNU and NTS
  // stay idle.
  LoginCmd({mt::emXNU, mt::emNTS});
  EXPECT_EQ((std::set<u32>{mt::emAPS, mt::emXNU, mt::emNTS}), Waiting());
  EXPECT_EQ(1u, client().Count(kApsLogin));
  EXPECT_EQ(0u, client().Count(kImLogin));
  EXPECT_EQ(0u, client().Count(kNtsLogin));
  EXPECT_EQ(static_cast<u32>(mt::emLogging_In), Item(mt::emAPS).emState);
  EXPECT_EQ(static_cast<u32>(mt::emIdle), Item(mt::emXNU).emState);

  // This success releases both dependants at once and takes APS itself out of the set.
  State(mt::emAPS, mt::emLogin_Succ);
  EXPECT_EQ(1u, Settled(kImLogin, 1u));
  EXPECT_EQ(1u, client().Count(kNtsLogin));
  // A type leaves the waiting set with its own state notification only.
  EXPECT_EQ((std::set<u32>{mt::emXNU, mt::emNTS}), Waiting());
  State(mt::emXNU, mt::emLogin_Succ);
  EXPECT_EQ((std::set<u32>{mt::emNTS}), Waiting());
  // The state table of the data share follows, announced each time.
  const mt::TMtSvrStateTable table = Read<mt::TMtSvrStateTable>("emMt_Rt_SvrLoginStatus");
  // NTS was sent a request, but no state notification came for it, so it has no entry and two
  // remain. The table thus follows the notifications and not the module's own step to
  // emLogging_In.
  std::map<int, int> states;
  for (const mt::TMtSvrState& s : table.state_items()) states[s.svr_type()] = s.svr_state();
  EXPECT_EQ(mt::emLogin_Succ, states[mt::emAPS]);
  EXPECT_EQ(mt::emLogin_Succ, states[mt::emXNU]);
  EXPECT_EQ(2u, states.size());
  ASSERT_GE(client().Count(kStatusNtf), 2u);
  EXPECT_EQ(Bytes(table),
            Bytes(*client().Named(kStatusNtf).back().Body<mt::TMtSvrStateTable>()));
}

TEST_F(SigninRecordTest, WaitingSetEdgeCases) {
  // XNU depends on APS directly and also through NTS, so the cases below can tell a direct
  // predecessor from one that is reached by way of another.
  Tactics({{mt::emXNU, {mt::emAPS, mt::emNTS}}, {mt::emNTS, {mt::emAPS}}});
  XnuAt("10.0.0.5");
  // A predecessor already logged in is not waited for; one in the list is
  // there on its own account.
  State(mt::emAPS, mt::emLogin_Succ);
  LoginCmd({mt::emXNU});
  EXPECT_EQ((std::set<u32>{mt::emNTS, mt::emXNU}), Waiting());
  LoginCmd({mt::emXNU, mt::emNTS});
  EXPECT_EQ((std::set<u32>{mt::emNTS, mt::emXNU}), Waiting());
  // A failed access point takes its dependants out of the waiting set.
  State(mt::emAPS, mt::emLogin_Err);
  // Both waiting types have APS among their predecessors, so its failure empties the whole set.
  EXPECT_TRUE(Waiting().empty());
  // After a logout command a state change of the predecessor starts nothing.
  LoginCmd({mt::emXNU});
  // The logout removes the type it names and nothing else. APS, now in emLogin_Err, and NTS had
  // been pulled in by the login command and go on waiting.
  LogoutCmd({mt::emXNU});
  EXPECT_EQ((std::set<u32>{mt::emAPS, mt::emNTS}), Waiting());
  // XNU still has its address here, so once both predecessors are up nothing but its absence from
  // the waiting set keeps a login from being sent.
  const size_t logins = client().Count(kImLogin);
  State(mt::emNTS, mt::emLogin_Succ);
  State(mt::emAPS, mt::emLogin_Succ);
  EXPECT_EQ(logins, Settled(kImLogin, logins));
}

TEST_F(SigninRecordTest, ListsAreReadAsGiven) {
  XnuAt("10.0.0.5");
  State(mt::emXNU, mt::emLogin_Succ);
  // A type named twice is logged out twice (the second finds it idle) and
  // waits once; a type above 17 is skipped.
  LoginCmd({mt::emServerTypeEnd, mt::emXNU, mt::emXNU});
  EXPECT_EQ(1u, Settled(kImLogout, 1u));
  EXPECT_EQ(1u, Settled(kImLogin, 1u));
  EXPECT_EQ((std::set<u32>{mt::emXNU}), Waiting());

  // A waiting type without an address stays waiting and an empty list tries
  // it again.
  State(mt::emXNU, mt::emIdle);
  // With the record already idle this logout sends no message and just takes XNU out of the
  // waiting set, which gives the next part a fresh start.
  LogoutCmd({mt::emXNU});
  XnuAt(nullptr);
  LoginCmd({mt::emXNU});
  ASSERT_EQ(1u, Results().size());
  EXPECT_EQ((std::set<u32>{mt::emXNU}), Waiting());
  XnuAt("10.0.0.5");
  // The empty list adds no type, yet handling it goes through the waiting set again. XNU has its
  // address back, so the total of logins rises from 1 to 2.
  LoginCmd({});
  EXPECT_EQ(2u, Settled(kImLogin, 2u));

  // Without its list the command is not taken.
  LogLines log;
  // Two ways to lack the list: a body of another message type and no body at all. In both cases
  // the handler declines the command, and the bus logs that nobody took it.
  mt::TString wrong;
  Post("Ev_MT_BLL_Login_Cmd", &wrong);
  Post("Ev_MT_BLL_Logout_Cmd");
  EXPECT_TRUE(log.Has("no module took Ev_MT_BLL_Login_Cmd"));
  EXPECT_TRUE(log.Has("no module took Ev_MT_BLL_Logout_Cmd"));
}

TEST_F(SigninRecordTest, ServersWithoutAUsableAddressAreReported) {
  // Nothing stored for the bandwidth server; no address record is read for
  // the network-management server. Waiting types are tried in ascending order.
  LoginCmd({mt::emNTS, mt::emNMS});
  ASSERT_EQ(2u, Results().size());
  // The list names NTS first, but the results come in the order of the waiting set, so index 0 is
  // NMS and index 1 is NTS. Both records report emIdle, as no request was sent.
  for (size_t i = 0; i < 2; i++) {
    const mt::TMtSvrLoginResultToSDK* r = Results()[i].Body<mt::TMtSvrLoginResultToSDK>();
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(140000004, r->error_id());
    EXPECT_EQ(i == 0 ? mt::emNMS : mt::emNTS, r->server_type());
    EXPECT_EQ(mt::emIdle, r->server_state());
  }
  // A failed type goes on waiting and is tried again by the next login command. If NMS stayed in
  // the set, the command below would add a third result and the count of 2 would no longer hold.
  LogoutCmd({mt::emNMS});
  // A domain that is an IPv4 literal is dialled at once.
  mt::TMtNTSAddr nts;
  nts.set_domain("10.1.2.3");
  Store("emMt_Cfg_NTS", nts);
  LoginCmd({mt::emNTS});
  EXPECT_EQ(1u, client().Count(kNtsLogin));
  EXPECT_EQ(2u, Results().size());
  // The literal has also been written to the stored record as an address in network order.
  EXPECT_EQ(Ip("10.1.2.3"), Read<mt::TMtNTSAddr>("emMt_Cfg_NTS").ip());
}

TEST_F(SigninRecordTest, NamesAreTranslatedByTheUserInterfaceUnderTheirQueryId) {
  // A domain without an address is the case that needs a translation; a stored address would be
  // dialled directly.
  mt::TMtXMPPInfo xnu;
  xnu.set_domain("xnu.example.net");
  Store("emMt_Rt_XNU", xnu);
  LoginCmd({mt::emXNU});
  ASSERT_EQ(1u, client().Count(kTranslate));
  const TSvrLoginItem item = Item(mt::emXNU);
  EXPECT_EQ(static_cast<u32>(mt::emDnsQuerying), item.emState);
  // The query id packs two values: the low 16 bits of the running number below and the server type
  // above. Number 7 for a type 3 would give 0x00030007, so an answer shows both which server and
  // which request it belongs to.
  EXPECT_EQ((item.dwSeq & 0xFFFFu) | (static_cast<u32>(mt::emXNU) << 16), item.dwQueryId);
  const mt::TMTDomainTranslateReqToUI* req =
      client().Named(kTranslate)[0].Body<mt::TMTDomainTranslateReqToUI>();
  ASSERT_NE(nullptr, req);
  EXPECT_EQ(item.dwQueryId, req->query_id());
  EXPECT_EQ("xnu.example.net", req->domain());

  const u32 q = item.dwQueryId;
  // Each row spoils one part of an otherwise acceptable answer. The two has-flags separate a field
  // that is absent from one that is present with a wrong value.
  struct Bad {
    const char* what;
    bool hasQuery;
    u32 query;
    bool hasIp;
  };
  const Bad bad[] = {
      {"no query id", false, 0, true},
      {"no address", true, q, false},
      {"a stale query", true, q + 1, true},
      {"another type's query", true, (q & 0xFFFFu) | (static_cast<u32>(mt::emSUS) << 16), true},
      {"a type above 17", true, (q & 0xFFFFu) | (18u << 16), true},
      {"far beyond", true, 0xFFFFFFFFu, true},
  };
  // All these answers meet the same open query. After each one the record must still be in
  // emDnsQuerying with no address stored, or the correct answer further down would find nothing to
  // complete.
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    mt::TMTDomainTranslateRspFromUI rsp;
    if (b.hasQuery) rsp.set_query_id(b.query);
    if (b.hasIp) rsp.set_ip(Ip("10.0.0.77"));
    Post("Ev_MT_BLL_Domain_Translation_Rsp", &rsp);
    EXPECT_EQ(static_cast<u32>(mt::emDnsQuerying), Item(mt::emXNU).emState);
    EXPECT_FALSE(Read<mt::TMtXMPPInfo>("emMt_Rt_XNU").has_ip());
  }
  mt::TString wrongType;
  Post("Ev_MT_BLL_Domain_Translation_Rsp", &wrongType);
  EXPECT_EQ(0u, client().Count(kImLogin));

  mt::TMTDomainTranslateRspFromUI rsp;
  rsp.set_query_id(q);
  rsp.set_ip(Ip("10.0.0.77"));
  Post("Ev_MT_BLL_Domain_Translation_Rsp", &rsp);
  // The accepted answer is stored in the server's record, starts the login and closes the query.
  EXPECT_EQ(Ip("10.0.0.77"), Read<mt::TMtXMPPInfo>("emMt_Rt_XNU").ip());
  EXPECT_EQ(1u, Settled(kImLogin, 1u));
  EXPECT_EQ(static_cast<u32>(mt::emLogging_In), Item(mt::emXNU).emState);
  EXPECT_EQ(MT_SRV_LOGIN_NO_QUERY, Item(mt::emXNU).dwQueryId);
  // The same answer once more finds no query any longer.
  Post("Ev_MT_BLL_Domain_Translation_Rsp", &rsp);
  EXPECT_EQ(1u, Settled(kImLogin, 1u));
  EXPECT_TRUE(Results().empty());
}

TEST_F(SigninRecordTest, ATranslationToNoAddressEndsWith140000006) {
  mt::TMtXMPPInfo xnu;
  xnu.set_domain("xnu.example.net");
  Store("emMt_Rt_XNU", xnu);
  LoginCmd({mt::emXNU});
  mt::TMTDomainTranslateRspFromUI rsp;
  rsp.set_query_id(Item(mt::emXNU).dwQueryId);
  // An address of 0 that is present counts as an answer and ends the query with a failure. An
  // answer without the field is ignored and leaves the query open, as the previous test shows.
  rsp.set_ip(0);
  Post("Ev_MT_BLL_Domain_Translation_Rsp", &rsp);
  ASSERT_EQ(1u, Results().size());
  const mt::TMtSvrLoginResultToSDK* r = Results()[0].Body<mt::TMtSvrLoginResultToSDK>();
  ASSERT_NE(nullptr, r);
  EXPECT_EQ(140000006, r->error_id());
  EXPECT_EQ(mt::emXNU, r->server_type());
  EXPECT_EQ(static_cast<u32>(mt::emIdle), Item(mt::emXNU).emState);
  // The answer still ran the resolved action, so that is the last action kept although the state
  // went back to emIdle.
  EXPECT_EQ(static_cast<u32>(MT_SRV_LOGIN_ACT_RESOLVED), Item(mt::emXNU).dwLastAction);
  EXPECT_EQ(0u, client().Count(kImLogin));
}

TEST_F(SigninRecordTest, StateNotificationsOutOfRangeChangeNothing) {
  LogLines log;
  State(18, mt::emLogin_Succ);
  State(mt::emXNU, 7);
  // The third bad notification carries the type but no second body for the state.
  mt::TU32 only;
  only.set_value(mt::emXNU);
  Post("Ev_MT_Svr_State_Ntf", &only);
  EXPECT_EQ(static_cast<u32>(mt::emIdle), Item(mt::emXNU).emState);
  EXPECT_EQ(0u, client().Count(kStatusNtf));
  // Three notifications were refused, but just two lines with the handler's tag are logged.
  EXPECT_EQ(2u, log.Count("[CMtServiceLoginHandler::SetSvrLoginState]"));
}

TEST_F(SigninRecordTest, StateTableHelpers) {
  OnTask([] {
    CMtServiceLoginHandler* m = Login();
    // A server type without an entry in the state table counts as enabled. VRS turns to disabled
    // once a state has been saved for it, while NTS, for which none is saved, stays enabled.
    EXPECT_TRUE(m->IsServerLoginEnable(mt::emVRS));
    m->SaveServerLoginState(mt::emSUS, mt::emLogging_In);
    m->SaveServerLoginState(mt::emVRS, mt::emLogin_Succ);
    // The second save for SUS updates its existing entry, so the table holds two items with SUS
    // still in front. Each of the three saves is announced all the same.
    m->SaveServerLoginState(mt::emSUS, mt::emLogin_Succ);
    EXPECT_FALSE(m->IsServerLoginEnable(mt::emSUS));
    EXPECT_FALSE(m->IsServerLoginEnable(mt::emVRS));
    EXPECT_TRUE(m->IsServerLoginEnable(mt::emNTS));
  });
  const mt::TMtSvrStateTable table = Read<mt::TMtSvrStateTable>("emMt_Rt_SvrLoginStatus");
  ASSERT_EQ(2, table.state_items_size());
  EXPECT_EQ(mt::emSUS, table.state_items(0).svr_type());
  EXPECT_EQ(mt::emLogin_Succ, table.state_items(0).svr_state());
  EXPECT_EQ(mt::emVRS, table.state_items(1).svr_type());
  // OnTask returns as soon as the function has run, when its announcements may still be on their
  // way, so they are routed before being counted.
  Settle();
  EXPECT_EQ(3u, client().Count(kStatusNtf));
}

TEST_F(SigninRecordTest, CallRegistrationFollowsTheConfiguredProtocol) {
  // The two numbers are 1 where the call must change that protocol's record and notify the peer
  // once, and 0 where it must leave both alone.
  struct Case {
    mt::EmConfProtocol protocol;
    BOOL32 enable;
    int sip;
    int gk;
  };
  const Case cases[] = {
      {mt::emsip, TRUE, 1, 0},
      {mt::emsip, FALSE, 1, 0},
      {mt::em323, TRUE, 0, 1},
      {mt::em323, FALSE, 0, 1},
      {mt::emrtc, TRUE, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.protocol) + "/" + std::to_string(c.enable));
    mt::TMTCallerProtocol p;
    p.set_protocol(c.protocol);
    Store("emMt_Cfg_CallProtocol", p);
    mt::TMtSipSvrAddr sip;
    // Both records start with the opposite of the requested value, so that a change is visible.
    // For em323 with TRUE, both start as false; the CSU record must become true and the SIP record
    // must remain false.
    sip.set_is_enable(!c.enable);
    sip.set_validate_name("kept");
    Store("emMt_Cfg_SipSvr", sip);
    mt::TMtCSUAddr csu;
    csu.set_is_enable(!c.enable);
    csu.set_number("kept");
    Store("emMt_Cfg_CSU", csu);
    int sip0 = 0;
    int gk0 = 0;
    {
      // The counters are read under the peer's lock, and the block releases it before the
      // operation runs, so the test does not hold it while it waits for the service task.
      std::lock_guard<std::mutex> g(Peer().mu);
      sip0 = Peer().sipChanges;
      gk0 = Peer().gkChanges;
    }
    OnTask([&] { EXPECT_EQ(1u, Login()->SetCallRegisterEnable(c.enable)); });
    const mt::TMtSipSvrAddr sipAfter = Read<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr");
    const mt::TMtCSUAddr csuAfter = Read<mt::TMtCSUAddr>("emMt_Cfg_CSU");
    EXPECT_EQ(c.sip ? c.enable != 0 : c.enable == 0, sipAfter.is_enable());
    EXPECT_EQ(c.gk ? c.enable != 0 : c.enable == 0, csuAfter.is_enable());
    // Fields beside the switch must survive, so the operation has to change the stored record and
    // not replace it.
    EXPECT_EQ("kept", sipAfter.validate_name());
    EXPECT_EQ("kept", csuAfter.number());
    std::lock_guard<std::mutex> g(Peer().mu);
    EXPECT_EQ(sip0 + c.sip, Peer().sipChanges);
    EXPECT_EQ(gk0 + c.gk, Peer().gkChanges);
  }
}

TEST_F(SigninRecordTest, SubscriptionIsTheDesignedListAndRefusesOneTooLarge) {
  const std::vector<std::string> want = {
      "Ev_MT_BLL_Login_Cmd",          "Ev_MT_BLL_Logout_Cmd",
      "Ev_MT_BLL_Domain_Translation_Rsp", "Ev_MT_Svr_State_Ntf",
      "Ev_MT_Svr_Login_Cmd",          "Ev_MT_Svr_Logout_Cmd",
      "Ev_MT_LoginApsSvr_Req",        "Ev_MT_LoginApsSvr_Rsp",
      "Ev_MT_ChangeAps_Ntf",          "Ev_MT_BLL_AgentLogOut_Cmd",
      "Ev_MT_AgentLogOutResult_Ntf",  "Ev_MT_BLL_RestPlatformAPILogin_Req",
      "Ev_MT_BLL_RestPlatformAPILogOut_Cmd", "Ev_MT_BLL_ImLogin_Req",
      "Ev_MT_BLL_ImLogOut_Cmd",       "Ev_MT_BLL_AgentLogIn_Cmd",
      "Ev_MT_AgentLogInResult_Ntf",   "Ev_MT_RestPlatformAPILogin_Rsp",
      "Ev_MT_ImLogin_Rsp",            "Ev_MT_SetSvrLoginTacticsCfg_Ntf",
      "Ev_MT_BLL_LoginApsSvr_Cmd",    "Ev_MT_BLL_LogoutApsSvr_Cmd",
      "Ev_MT_BLL_BandwidthTest_Cmd",  "Ev_MT_GetCsuSipSvrReg_Cmd",
      "Ev_MT_LoginBackUp",            "Ev_MT_GotoLoginAps",
      "Ev_MT_BLL_SrvAddrsChanged_Ntf", "Ev_MtIsv_UserAnomaly_Ntf",
  };
  // The vectors are compared as a whole, so the order and the number of names count too. A name
  // added to the handler's table has to be added at the same place in the list above.
  const char* const* names = CMtServiceLoginHandler::SubsNames();
  EXPECT_EQ(want, std::vector<std::string>(names, names + MT_SRV_LOGIN_SUBS_NUM));
  LogLines log;
  std::vector<std::string> large;
  // The names have 35 to 37 characters, 7290 in all, which is more than the subscription buffer
  // takes.
  for (int i = 0; i < 200; i++) large.push_back("Ev_MT_SigninTestLargeSubscription_" + std::to_string(i));
  OnTask([&] {
    EXPECT_EQ(0u, Login()->SubscribeNames(large));
    // A normal list is accepted right after the refusal, so the oversized one leaves nothing
    // behind that would block the handler.
    EXPECT_EQ(1u, Login()->SubscribeNames(want));
  });
  EXPECT_EQ(1u, log.Count("[CMtServiceLoginHandler::SubscribeMsg] buffer size too small!"));
}

// Started after the backup lists were stored.
class SigninStartTest : public SigninTest {};

TEST_F(SigninStartTest, BackupListsAreLoadedByConfiguredAddressFirstOneKept) {
  mt::TMtAPSAddrCfgs cfgs;
  const u32 a = Ip("10.1.0.1");
  const u32 b = Ip("10.1.0.2");
  // The first and third entries share the configured address a but differ in platform, which shows
  // which of the two is kept.
  for (auto p : {std::make_pair(a, mt::emQEN_PLATFORM), std::make_pair(b, mt::emCOMM_PLATFORM),
                 std::make_pair(a, mt::emBUSS_PLATFORM)}) {
    mt::TMtAPSAddrCfg* c = cfgs.add_cfg_svr_list();
    c->set_aps_cfg_ip(p.first);
    c->set_platform(p.second);
    // The login address is derived from the entry's own key, so the nested list can be traced back
    // to the entry it came with.
    c->mutable_addrs_from_srv()->add_srv_list()->set_aps_login_ip(p.first + 1);
  }
  // The module reads the lists when it starts, so they have to be stored before StartService.
  Store("emMt_Cfg_BackUpAPSList", cfgs);
  StartService();
  std::map<u32, mt::TMtAPSAddrCfg> loaded;
  OnTask([&] { loaded = Login()->LastSuccessAps(); });
  // Three entries with two different addresses leave two. For a the platform is that of the first
  // entry, so a later duplicate does not overwrite it.
  ASSERT_EQ(2u, loaded.size());
  EXPECT_EQ(mt::emQEN_PLATFORM, loaded[a].platform());
  EXPECT_EQ(mt::emCOMM_PLATFORM, loaded[b].platform());
  EXPECT_EQ(a + 1, loaded[a].addrs_from_srv().srv_list(0).aps_login_ip());
}

}  // namespace
}  // namespace srvtest
