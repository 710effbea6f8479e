// The REST bridge (slot 3): its renaming table walked for counts, a few rows
// written out by hand so the table cannot test itself, every name end to end
// through the real bus and service application with a stand-in for the REST
// application, the create-conference guard on the manual clock, and its log
// lines.
#include <map>

#include "signin_test_util.h"

namespace srvtest {
namespace {

// The answers that come back by session string, so the bridge must not
// subscribe them (they would arrive twice).
const std::set<std::string> kBySession = {
    "Ev_MT_RestCreatePersonalTemplate_Rsp",        "Ev_MT_RestModifyPersonalTemplate_Rsp",
    "Ev_MT_RestGetPersonalTemplatesList_Rsp",      "Ev_MT_RestGetPersonalTemplatesList_Fin_Rsp",
    "Ev_MT_RestGetPerTemplateByID_Rsp",            "Ev_MT_RestGetCommonTemplateList_Rsp",
    "Ev_MT_RestGetCommonTemplateList_Fin_Rsp",     "Ev_MT_RestCreateCommonTemplate_Rsp",
    "Ev_MT_RestGetCommonTemplateByID_Rsp",         "Ev_MT_RestModifyCommonTemplate_Rsp",
    "Ev_MT_RestGetBookConferenceList_Rsp",         "Ev_MT_RestGetBookConferenceList_Fin_Rsp",
    "Ev_MT_RestGetBookConferenceInfoByID_Rsp",     "Ev_MT_RestCreateConference_Rsp",
    "Ev_MT_RestStopConference_Rsp",                "Ev_MT_RestGetConferenceList_Rsp",
    "Ev_MT_RestGetConferenceList_Fin_Rsp",         "Ev_MT_RestGetInstantConfInfoByID_Rsp",
    "Ev_MT_RestGetSimplePerTemplateByID_Rsp",      "Ev_MT_RestGetInviteMembersOfPerTemplate_Rsp",
    "Ev_MT_RestGetInviteMembersOfPerTemplate_Fin_Rsp", "Ev_MT_RestDeletePersonalTemplate_Rsp",
    "Ev_MT_RestDeleteCommonTemplate_Rsp",          "Ev_MT_RestGetMixInfoOfPerTemplate_Rsp",
    "Ev_MT_RestGetVMPInfoOfPerTemplate_Rsp",       "Ev_MT_RestGetPollInfoOfPerTemplate_Rsp",
    "Ev_MT_RestGetVIPInfoOfPerTemplate_Rsp",       "Ev_MT_RestStartRecord_Rsp",
    "Ev_MT_RestStopRecord_Rsp",                    "Ev_MT_RestGetRecordState_Rsp",
    "Ev_MT_RestModifyRecordState_Rsp",             "Ev_MT_RestGetRecordList_Rsp",
    "Ev_MT_RestGetRecordList_Fin_Rsp",             "Ev_MT_RestGetConfTerminalList_Rsp",
    "Ev_MT_RestGetConfTerminalList_Fin_Rsp",       "Ev_MT_RestGetVConfDetailInfo_Rsp",
    "Ev_MT_RestGetVConfList_Rsp",                  "Ev_MT_RestGetVConfList_Fin_Rsp",
    "Ev_MT_RestGetVConfResource_Rsp",              "Ev_MT_PushSrvLogin_Rsp",
    "Ev_MT_PushSrvLogout_Rsp",                     "Ev_MT_GetAPIVersion_Rsp",
};

const char kCreateReq[] = "Ev_MT_BLL_RestCreateConference_Req";
const char kCreateRestReq[] = "Ev_MT_RestCreateConference_Req";
const char kCreateRestRsp[] = "Ev_MT_RestCreateConference_Rsp";
const char kCreateRsp[] = "Ev_MT_BLL_RestCreateConference_Rsp";

// The length is compared first because the unsigned subtraction would wrap for a string shorter
// than the tail, and compare would then throw.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Counts are written as literals here, so a row added to or lost from a table fails even when the
// table and its own constants still agree.
TEST(RestTable, NamesKindsAndHandlersAddUpAsDesigned) {
  u32 ops[MT_SRV_REST_TABLE_NUM] = {};
  // MtSrvRestTable reports the number of operations through its second argument; the returned rows
  // are not needed here.
  for (u32 t = 0; t < MT_SRV_REST_TABLE_NUM; t++) MtSrvRestTable(t, &ops[t]);
  EXPECT_EQ(89u, ops[0]);
  EXPECT_EQ(29u, ops[1]);
  EXPECT_EQ(17u, ops[2]);

  // One entry for each message name, not for each operation: the 135 operations of the three
  // tables give 299 names.
  const std::vector<TMtSrvRestName>& names = MtSrvRestNames();
  ASSERT_EQ(MT_SRV_REST_NAME_NUM, names.size());
  std::map<std::string, int> kinds;
  std::set<std::string> in;
  std::set<u32> handlers;
  std::set<std::string> handlerNames;
  for (const TMtSrvRestName& n : names) {
    SCOPED_TRACE(n.strIn);
    const std::string kind = MtSrvRestKindText(n.ptEntry->byKind);
    // The side is part of the key, so a kind registered from the wrong side shows up as a key of
    // its own and breaks the size check below.
    kinds[(n.bFromApi ? "api " : "rest ") + kind]++;
    EXPECT_TRUE(in.insert(n.strIn).second) << "registered twice";
    handlers.insert(n.dwHandler);
    handlerNames.insert(n.strHandler);
    // Only the prefix changes; operation and kind stay.
    const std::string from = n.bFromApi ? "Ev_MT_BLL_" : "Ev_MT_";
    const std::string to = n.bFromApi ? "Ev_MT_" : "Ev_MT_BLL_";
    // Both prefixes are asserted, not merely expected, because the substr calls below rely on them
    // to cut at the right place.
    ASSERT_EQ(0u, n.strIn.find(from));
    ASSERT_EQ(0u, n.strOut.find(to));
    EXPECT_EQ(n.strIn.substr(from.size()), n.strOut.substr(to.size()));
    // A name ending in "_Fin_Rsp" also ends in "_Rsp", so this check alone cannot tell the two
    // kinds apart; the counts after the loop do.
    EXPECT_TRUE(EndsWith(n.strIn, "_" + kind));
    EXPECT_EQ(n.strIn, MtSrvRestFind(n.strIn)->strIn);
  }
  EXPECT_EQ(116, kinds["api Req"]);
  EXPECT_EQ(2, kinds["api Cmd"]);
  EXPECT_EQ(116, kinds["rest Rsp"]);
  EXPECT_EQ(15, kinds["rest Fin_Rsp"]);
  EXPECT_EQ(32, kinds["rest Ntf"]);
  EXPECT_EQ(18, kinds["rest Fin_Ntf"]);
  // Reading a missing key of the map adds it with zero, so after the six lookups above a size of
  // six means that no other combination of side and kind was seen.
  EXPECT_EQ(6u, kinds.size());
  // Several names may share one handler, so distinct handlers are counted, once by number and once
  // by text. Equal totals catch a text reused for two numbers.
  EXPECT_EQ(MT_SRV_REST_HANDLER_NUM, handlers.size());
  EXPECT_EQ(MT_SRV_REST_HANDLER_NUM, handlerNames.size());
}

// Covers the routes keep, push and pop and the marks singly and combined. Marks are compared as a
// whole value, so an extra bit fails as much as a missing one.
TEST(RestTable, RowsWrittenOutByHand) {
  struct Row {
    const char* in;
    const char* out;
    u8 route;
    u8 marks;
    const char* handler;
  };
  const Row rows[] = {
      {"Ev_MT_BLL_DeleteMeeting_Req", "Ev_MT_DeleteMeeting_Req", emRestKeep, 0, "OnDeleteMeetingReq"},
      {"Ev_MT_RestGetPersonalTemplatesList_Fin_Rsp", "Ev_MT_BLL_RestGetPersonalTemplatesList_Fin_Rsp",
       emRestPop, MT_SRV_REST_INFO | MT_SRV_REST_BY_SESSION, "OnRestGetPersonalTemplatesListFinRsp"},
      {"Ev_MT_BLL_RestGetVConfList_Req", "Ev_MT_RestGetVConfList_Req", emRestKeep, MT_SRV_REST_INFO,
       "OnRestGetVConfListReq"},
      {"Ev_MT_BLL_RestGetBookConferenceList_Req", "Ev_MT_RestGetBookConferenceList_Req", emRestPush,
       MT_SRV_REST_INFO, "OnRestGetBookConferenceListReq"},
      {"Ev_MT_RestGetMeetingShortRoom_Ntf", "Ev_MT_BLL_RestGetMeetingShortRoom_Ntf", emRestKeep,
       MT_SRV_REST_SCREEN, "OnRestGetMeetingShortRoomNtf"},
      {"Ev_MT_RestGetCometdMessage_Ntf", "Ev_MT_BLL_RestGetCometdMessage_Ntf", emRestKeep,
       MT_SRV_REST_CLEARED, "OnRestGetCometdMessageNtf"},
      {"Ev_MT_BLL_RestDestoryHandler_Cmd", "Ev_MT_RestDestoryHandler_Cmd", emRestKeep, 0,
       "OnRestDestoryHandlerCmd"},
      {"Ev_MT_RestMotifyUserPortrait_Rsp", "Ev_MT_BLL_RestMotifyUserPortrait_Rsp", emRestKeep, 0,
       "OnRestMotifyUserPortraitRsp"},
      {"Ev_MT_PushSrvLogin_Rsp", "Ev_MT_BLL_PushSrvLogin_Rsp", emRestKeep,
       MT_SRV_REST_INFO | MT_SRV_REST_BY_SESSION, "OnPushSrvLoginRsp"},
      {"Ev_MT_RestGetPlatformAccountToken_Rsp", "Ev_MT_BLL_RestGetPlatformAccountToken_Rsp",
       emRestPop, MT_SRV_REST_INFO, "OnRestGetPlatformAccountTokenRsp"},
      {"Ev_MT_RestQueryUserInfo_Fin_Ntf", "Ev_MT_BLL_RestQueryUserInfo_Fin_Ntf", emRestKeep, 0,
       "OnRestQueryUserInfoFinNtf"},
      {"Ev_MT_RestUserSSOCookieExpired_Ntf", "Ev_MT_BLL_RestUserSSOCookieExpired_Ntf", emRestKeep,
       MT_SRV_REST_INFO, "OnRestUserSSOCookieExpiredNtf"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.in);
    const TMtSrvRestName* n = MtSrvRestFind(r.in);
    ASSERT_NE(nullptr, n);
    EXPECT_EQ(r.out, n->strOut);
    EXPECT_EQ(r.route, n->ptEntry->byRoute);
    EXPECT_EQ(r.marks, n->ptEntry->byMarks);
    EXPECT_EQ(r.handler, n->strHandler);
  }
  // The platform API login is the sign-in module's.
  EXPECT_EQ(nullptr, MtSrvRestFind("Ev_MT_BLL_RestPlatformAPILogin_Req"));
  EXPECT_EQ(nullptr, MtSrvRestFind("Ev_MT_RestPlatformAPILogin_Rsp"));
  // Lookup is exact and case-sensitive.
  EXPECT_EQ(nullptr, MtSrvRestFind("Ev_MT_BLL_deleteMeeting_Req"));
  EXPECT_EQ(nullptr, MtSrvRestFind("Ev_MT_BLL_DeleteMeeting_Req "));
  // One handler for each public-group pair, the two pairs apart.
  const TMtSrvRestName* g = MtSrvRestFind("Ev_MT_RestGetPublicGroup_Rsp");
  const TMtSrvRestName* gf = MtSrvRestFind("Ev_MT_RestGetPublicGroup_Fin_Rsp");
  const TMtSrvRestName* u = MtSrvRestFind("Ev_MT_RestGetPublicGroupUser_Rsp");
  const TMtSrvRestName* uf = MtSrvRestFind("Ev_MT_RestGetPublicGroupUser_Fin_Rsp");
  ASSERT_TRUE(g && gf && u && uf);
  EXPECT_EQ(g->dwHandler, gf->dwHandler);
  EXPECT_EQ(u->dwHandler, uf->dwHandler);
  EXPECT_NE(g->dwHandler, u->dwHandler);
  // Sharing a handler does not merge the outgoing names: the Fin answer still leaves as a Fin
  // answer.
  EXPECT_EQ("Ev_MT_BLL_RestGetPublicGroup_Fin_Rsp", gf->strOut);
}

// Checks the list in both directions: each name left out must be in kBySession, and each name
// subscribed must be in the table.
TEST(RestTable, SubscriptionLeavesOutOnlyTheAnswersThatReturnBySession) {
  mt::TSubsMsgID list;
  CMtServiceRestHandler::BuildSubscription(&list);
  std::set<std::string> subs(list.msgid().begin(), list.msgid().end());
  // The set drops duplicates, so equal sizes mean that the list held none. A duplicate would be
  // hidden from the later checks, which use only the set.
  EXPECT_EQ(static_cast<size_t>(list.msgid_size()), subs.size()) << "a name twice";
  EXPECT_EQ(MT_SRV_REST_SUBS_NUM, subs.size());
  EXPECT_TRUE(subs.count("Ev_MT_BLL_RestGetMeetingList_Req"));
  EXPECT_TRUE(subs.count("Ev_MT_BLL_GetAPIVersion_Req"));
  // The same families' answers that do not return by session string stay.
  for (const char* kept : {"Ev_MT_RestGetUserDomain_Rsp", "Ev_MT_RestGetGroup_Rsp",
                           "Ev_MT_RestGetPublicGroup_Fin_Rsp", "Ev_MT_RestCreateConference_Ntf",
                           "Ev_MT_RestStartRecord_Ntf", "Ev_MT_RestGetPlatformAccountToken_Rsp"}) {
    EXPECT_TRUE(subs.count(kept)) << kept;
  }
  std::set<std::string> notSubscribed;
  for (const TMtSrvRestName& n : MtSrvRestNames()) {
    if (!subs.count(n.strIn)) notSubscribed.insert(n.strIn);
  }
  // Whole sets are compared, so an answer wrongly subscribed and one wrongly left out both fail.
  // With 42 names in kBySession, 299 - 42 = 257 remain subscribed.
  EXPECT_EQ(kBySession, notSubscribed);
  for (const std::string& s : subs) EXPECT_NE(nullptr, MtSrvRestFind(s)) << s;
}

// The module alone, outside the service application.
class RestModuleTest : public SigninTest {
 protected:
  // Slot 3 is emptied before the service starts, so the service does not bring up the bridge
  // itself. The test can then see the module before Init, which would be too late once the service
  // had initialised it.
  void SetUp() override {
    SigninTest::SetUp();
    CMtServiceModulesMgr::SetGetter(3, nullptr);
    StartService();
  }
  // Also releases the second module that the test makes at its end and does not destroy, so the
  // next test in the process does not inherit it.
  void TearDown() override {
    // A module left by a failed check.
    CMtServiceRestHandler::GetInstance(nullptr)->Destroy();
    SigninTest::TearDown();
  }
};

// Follows one module through its life: construction, Init, messages and events handed to it
// directly, Destroy, and a fresh instance afterwards.
TEST_F(RestModuleTest, OneModulePerProcessRegisteredByInit) {
  CMtServiceRestHandler* a = CMtServiceRestHandler::GetInstance(nullptr);
  EXPECT_EQ(a, CMtServiceRestHandler::GetInstance(SrvIns()));
  // Construction registers nothing.
  EXPECT_FALSE(a->IsMsgRegistered("Ev_MT_BLL_DeleteMeeting_Req"));
  // Init fills the maps of messages and timer events, so HandleMsg and HandleNexEvent are called
  // only after it.
  a->Init();
  for (const TMtSrvRestName& n : MtSrvRestNames()) {
    EXPECT_TRUE(a->IsMsgRegistered(n.strIn)) << n.strIn;
  }
  EXPECT_FALSE(a->IsMsgRegistered("Ev_MT_BLL_RestPlatformAPILogin_Req"));
  EXPECT_FALSE(a->IsMsgRegistered("Ev_MT_RestPlatformAPILogin_Rsp"));
  EXPECT_TRUE(a->IsNexEventRegistered(MT_SRV_REST_CREATE_CONF_TIMER));

  // An unknown name is not consumed and the record is left as it was.
  mt::TString body;
  body.set_value("x");
  auto m = Routed("Ev_MT_BLL_RestPlatformAPILogin_Req", &body, "0*1", {"h"});
  // A return of 0 means not consumed. The name, session string and path are checked afterwards
  // because a handler rewrites them in place when it passes a message on.
  EXPECT_EQ(0u, a->HandleMsg(m.get(), 0, 0));
  EXPECT_EQ("Ev_MT_BLL_RestPlatformAPILogin_Req", m->GetMsgId());
  EXPECT_EQ("0*1", m->GetSessionId());
  EXPECT_EQ(std::vector<std::string>{"h"}, m->GetReqPath());
  // Event 29490 reaches the time-out (nothing armed: a stale expiry), others nothing.
  LogLines log;
  CMessage ev{};
  ev.event = MT_SRV_REST_CREATE_CONF_TIMER;
  // A return of 1 means consumed, even though the expiry is ignored: the event belongs to this
  // module whether or not a request is waiting.
  EXPECT_EQ(1u, a->HandleNexEvent(&ev));
  EXPECT_TRUE(log.Has("[CMtServiceRestHandler::OnCreateConfOverTime] stale expiry ignored"));
  ev.event = MT_SRV_REST_CREATE_CONF_TIMER + 1;
  EXPECT_EQ(0u, a->HandleNexEvent(&ev));

  a->Destroy();
  // A new module after Destroy starts with empty maps.
  CMtServiceRestHandler* b = CMtServiceRestHandler::GetInstance(nullptr);
  // Init has not run on this instance, so a name still registered could only have been carried
  // over from the destroyed one.
  EXPECT_FALSE(b->IsMsgRegistered("Ev_MT_BLL_DeleteMeeting_Req"));
}

// Plays both ends of the bridge: client() is the API side and rest() the REST application. Neither
// receives forwarded requests or kept answers until a test subscribes it.
class RestBridgeTest : public SigninTest {
 protected:
  void SetUp() override {
    SigninTest::SetUp();
    StartService();
  }
  // A create-conference request from the client with a marker hop.
  void AskCreate(const std::string& hop) {
    mt::TMTInstantConference conf;
    // Counted before posting, so that the wait below is for this request and not for an earlier
    // one. The test must have subscribed rest() to kCreateRestReq, and the bridge must be willing
    // to forward, or the wait fails.
    const size_t n = rest().Count(kCreateRestReq);
    ASSERT_EQ(0u, client().Post(*Routed(kCreateReq, &conf, "", {hop})));
    ASSERT_TRUE(rest().Wait(kCreateRestReq, n + 1));
    Settle();
  }
  // The stand-in's reply to the newest create-conference request.
  void Reply(google::protobuf::Message* b0, google::protobuf::Message* b1) {
    Got req = rest().Named(kCreateRestReq).back();
    // The answer is addressed with the service's session string because the bridge does not
    // subscribe kCreateRestRsp. A null b0 makes a reply without a body.
    auto m = Routed(kCreateRestRsp, b0, SrvSession(), req.path);
    if (b1 != nullptr) m->AddBody(b1);
    ASSERT_EQ(0u, rest().Post(*m));
  }
  // Read afresh from the client at each call, so an earlier result does not grow when further
  // answers arrive.
  std::vector<Got> Answers() { return client().Named(kCreateRsp); }
  static u32 ErrorId(const Got& g) {
    const mt::TRestErrorInfo* e = g.Body<mt::TRestErrorInfo>();
    // A missing or differently typed first body gives a value that no test expects, so the
    // comparison fails instead of a null pointer being followed.
    return e != nullptr ? e->errorid() : 0xFFFFFFFFu;
  }
};

TEST_F(RestBridgeTest, EveryNameTravelsByItsRouteWithItsPayloadUnchanged) {
  const std::string me = Client::Session();
  const std::string srv = SrvSession();
  std::vector<std::string> toRest;
  std::vector<std::string> keptAnswers;
  for (const TMtSrvRestName& n : MtSrvRestNames()) {
    if (n.bFromApi) {
      toRest.push_back(n.strOut);
    } else if (n.ptEntry->byRoute != emRestPop) {
      keptAnswers.push_back(n.strOut);
    }
  }
  rest().Subscribe(toRest);
  // Answers passed on by keep reach the API's subscribers; those by pop
  // reach the asking session by its session string (the client does not
  // subscribe them).
  client().Subscribe(keptAnswers);

  // Counted so that a table walked only in part cannot pass unnoticed.
  size_t posted = 0;
  size_t answered = 0;
  for (u32 t = 0; t < MT_SRV_REST_TABLE_NUM; t++) {
    u32 num = 0;
    const TMtSrvRestOp* ops = MtSrvRestTable(t, &num);
    for (u32 r = 0; r < num; r++) {
      // The path an answer will carry. An operation without a request keeps this marker; otherwise
      // the request replaces it, which needs the request to stand before its answers in atEntry.
      std::vector<std::string> seenPath = {"rest0"};
      for (const TMtSrvRestEntry& e : ops[r].atEntry) {
        // The entry array has a fixed size, and unused places have no kind. They are skipped one
        // by one, so a gap between used places does no harm.
        if (e.byKind == emRestNoKind) continue;
        const bool fromApi = e.byKind == emRestReq || e.byKind == emRestCmd;
        const std::string in = std::string(fromApi ? "Ev_MT_BLL_" : "Ev_MT_") + ops[r].pchOp + "_" +
                               MtSrvRestKindText(e.byKind);
        const std::string out = std::string(fromApi ? "Ev_MT_" : "Ev_MT_BLL_") + ops[r].pchOp + "_" +
                                MtSrvRestKindText(e.byKind);
        SCOPED_TRACE(in);
        const bool cleared = (e.byMarks & MT_SRV_REST_CLEARED) != 0;
        // A message passed on by keep retains the session string of its sender, so the sender gets
        // a copy under the outgoing name. Push, pop and the cleared mark take that string away,
        // and no copy is expected.
        const bool bounces = e.byRoute == emRestKeep && !cleared;
        if (fromApi) {
          mt::TString body;
          body.set_value("req " + in);
          auto m = Routed(in, &body, "", {"api0"});
          // Sequence number and user data differ between request (7) and answer (8), so a value
          // left over from the other direction is noticed.
          m->SetSeqId(7);
          m->SetUserData("ud-req");
          const size_t n = rest().Count(out);
          ASSERT_EQ(0u, client().Post(*m));
          ASSERT_TRUE(rest().Wait(out, n + 1));
          Settle();
          rest().Settle();
          ASSERT_EQ(n + 1, rest().Count(out));
          const Got g = rest().Named(out).back();
          EXPECT_EQ(srv, g.session);
          // Push appends the asker behind the hops already there, so the last hop is the one to
          // return to first: {"api0"} becomes {"api0", me}.
          const std::vector<std::string> wantPath =
              e.byRoute == emRestPush ? std::vector<std::string>{"api0", me}
                                      : std::vector<std::string>{"api0"};
          EXPECT_EQ(wantPath, g.path);
          ASSERT_EQ(1u, g.bodies.size());
          EXPECT_EQ(Bytes(body), Bytes(*g.bodies[0]));
          EXPECT_EQ(7u, g.seq);
          EXPECT_EQ("ud-req", g.userData);
          // A request passed on by keep still names its asker, who gets a copy.
          EXPECT_EQ(bounces ? 1u : 0u, client().Count(out));
          // Handed on to the answers of this operation. After a push it is {"api0", me}, and an
          // answer by pop then reaches me with {"api0"} left.
          seenPath = g.path;
          posted++;
          continue;
        }
        mt::TString body;
        body.set_value("rsp " + in);
        mt::TRestErrorInfo ok;
        ok.set_errorid(MT_SRV_REST_SUCCESS);
        mt::TString confId;
        confId.set_value("conf-77");
        // This answer needs real content: the bridge reads its result and conference id, and with
        // a plain string in first place it would send its own 1004 instead of passing the bodies
        // on.
        const bool create = in == kCreateRestRsp;
        // Answers with this mark are not subscribed and reach the bridge only when addressed to
        // the service; the others are posted without an address and arrive by subscription.
        const bool bySession = (e.byMarks & MT_SRV_REST_BY_SESSION) != 0;
        // The cast gives both branches of the conditional one pointer type; without it, pointers
        // to two unrelated message types would not compile.
        auto m = Routed(in, create ? static_cast<google::protobuf::Message*>(&ok) : &body,
                        bySession ? srv : "", seenPath);
        if (create) m->AddBody(&confId);
        m->SetSeqId(8);
        m->SetUserData("ud-rsp");
        ASSERT_EQ(0u, rest().Post(*m));
        ASSERT_TRUE(client().Wait(out));
        Settle();
        rest().Settle();
        // Exactly one copy: an answer both subscribed and addressed by session string would arrive
        // twice.
        ASSERT_EQ(1u, client().Count(out));
        const Got g = client().Named(out)[0];
        EXPECT_EQ(srv, g.session);
        std::vector<std::string> wantPath = seenPath;
        // The last hop has been used up as the address, so it must be gone from the path the
        // client sees.
        if (e.byRoute == emRestPop) wantPath.pop_back();
        EXPECT_EQ(wantPath, g.path);
        ASSERT_EQ(m->GetBodyNum(), g.bodies.size());
        for (u32 i = 0; i < m->GetBodyNum(); i++) {
          EXPECT_EQ(Bytes(*m->GetBody(i)), Bytes(*g.bodies[i]));
        }
        EXPECT_EQ(8u, g.seq);
        EXPECT_EQ("ud-rsp", g.userData);
        EXPECT_EQ(bounces ? 1u : 0u, rest().Count(out));
        answered++;
      }
    }
  }
  // 116 requests and 2 commands.
  EXPECT_EQ(118u, posted);
  // 116 answers, 15 Fin answers, 32 notifications and 18 Fin notifications.
  EXPECT_EQ(181u, answered);
  std::lock_guard<std::mutex> g(Peer().mu);
  // One id in the whole walk: of all the answers, only the create-conference one hands something
  // to the call object.
  EXPECT_EQ(std::vector<std::string>{"conf-77"}, Peer().createJoinIds);
}

TEST_F(RestBridgeTest, SilentPlatformIsAnsweredWith1004AfterTwentySeconds) {
  rest().Subscribe({kCreateRestReq});
  AskCreate("a");
  // The time-out is bracketed: nothing at 19.9 seconds, the answer by 20.3 seconds.
  AdvanceWithProbe(19900);
  EXPECT_EQ(0u, Answers().size());
  AdvanceWithProbe(400);
  ASSERT_EQ(1u, Answers().size());
  const Got g = Answers()[0];
  // Routed back by the hop saved with the request, as a platform answer would be.
  EXPECT_EQ(std::vector<std::string>{"a"}, g.path);
  ASSERT_EQ(1u, g.bodies.size());
  const mt::TRestErrorInfo* e = g.Body<mt::TRestErrorInfo>();
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(1004u, e->errorid());
  // Only the error number is filled in; the optional fields stay unset rather than being set to
  // empty values.
  EXPECT_FALSE(e->has_errorinfo());
  EXPECT_FALSE(e->has_apitype());
  EXPECT_FALSE(e->has_nackeventid());
  EXPECT_EQ(0, e->params_size());
  // Another forty seconds, two full periods, show that the timer fires once and does not repeat.
  AdvanceWithProbe(40000);
  EXPECT_EQ(1u, Answers().size());
}

// On the clock, the first request is made at 0 and the second at 10 seconds. At 20.4 nothing has
// come, because the second has waited only 10.4; at 30.4 it has waited 20.4 and is answered.
TEST_F(RestBridgeTest, SecondRequestRestartsTheTimerAndOnlyItIsAnswered) {
  rest().Subscribe({kCreateRestReq});
  AskCreate("first");
  AdvanceWithProbe(10000);
  AskCreate("second");
  AdvanceWithProbe(10400);  // the first request's twenty seconds are over
  EXPECT_EQ(0u, Answers().size());
  AdvanceWithProbe(10000);
  ASSERT_EQ(1u, Answers().size());
  EXPECT_EQ(std::vector<std::string>{"second"}, Answers()[0].path);
  EXPECT_EQ(1004u, ErrorId(Answers()[0]));
}

TEST_F(RestBridgeTest, LateSuccessIsStillPassedOnAndHandsTheIdToTheCallObject) {
  rest().Subscribe({kCreateRestReq});
  AskCreate("a");
  AdvanceWithProbe(20400);
  // The asker has already been told 1004, so the real result below is a second answer to the same
  // request.
  ASSERT_EQ(1u, Answers().size());
  mt::TRestErrorInfo ok;
  ok.set_errorid(MT_SRV_REST_SUCCESS);
  mt::TString id;
  id.set_value("conf-late");
  Reply(&ok, &id);
  // Waits for two because the time-out answer is already counted.
  ASSERT_TRUE(client().Wait(kCreateRsp, 2));
  const Got g = Answers()[1];
  EXPECT_EQ(std::vector<std::string>{"a"}, g.path);
  EXPECT_EQ(1000u, ErrorId(g));
  ASSERT_NE(nullptr, g.Body<mt::TString>(1));
  EXPECT_EQ("conf-late", g.Body<mt::TString>(1)->value());
  std::lock_guard<std::mutex> l(Peer().mu);
  EXPECT_EQ(std::vector<std::string>{"conf-late"}, Peer().createJoinIds);
}

TEST_F(RestBridgeTest, WithoutTheCallObjectASuccessIsPassedOnAndLogged) {
  // Taken away before the first request, so both the call-state question and the handing over of
  // the id meet no call object.
  MtSrvSetPeerOps(nullptr);
  rest().Subscribe({kCreateRestReq});
  LogLines log;
  AskCreate("a");
  mt::TRestErrorInfo ok;
  ok.set_errorid(MT_SRV_REST_SUCCESS);
  mt::TString id;
  id.set_value("conf-x");
  Reply(&ok, &id);
  ASSERT_TRUE(client().Wait(kCreateRsp));
  EXPECT_EQ(1000u, ErrorId(Answers()[0]));
  EXPECT_TRUE(log.Has("no call object, conference id not handed over"));
  // Without the call state the requests go on as in idle, said once.
  AskCreate("b");
  EXPECT_EQ(2u, rest().Count(kCreateRestReq));
  EXPECT_EQ(1u, log.Count("no call object, the call state is taken as idle"));
}

TEST_F(RestBridgeTest, RequestDuringACallIsAnsweredAtOnceAndStartsNoTimer) {
  rest().Subscribe({kCreateRestReq});
  LogLines log;
  // Every state but idle.
  for (u32 state = mt::emCallRasConfJoining; state <= mt::emCallMCC; state++) {
    SCOPED_TRACE(state);
    {
      // The lock ends with this block. The bridge asks for the call state through a fake that
      // takes the same mutex, so holding it while waiting for the answer would block the service
      // until the wait failed.
      std::lock_guard<std::mutex> g(Peer().mu);
      Peer().callState = state;
    }
    const size_t n = Answers().size();
    mt::TMTInstantConference conf;
    ASSERT_EQ(0u, client().Post(*Routed(kCreateReq, &conf, "", {"busy"})));
    ASSERT_TRUE(client().Wait(kCreateRsp, n + 1));
    const Got g = Answers().back();
    EXPECT_EQ(std::vector<std::string>{"busy"}, g.path);
    EXPECT_EQ(1004u, ErrorId(g));
  }
  EXPECT_EQ(0u, rest().Count(kCreateRestReq));
  // One line for each of the nine states in the loop, matching the nine answers.
  EXPECT_EQ(9u, log.Count("current call state is not idle"));
  // Past twenty seconds, a timer armed by any of the refused requests would have added a tenth
  // answer.
  AdvanceWithProbe(20400);
  EXPECT_EQ(9u, Answers().size());
}

TEST_F(RestBridgeTest, ReplyWithoutItsBodiesIsAnsweredWith1004AndStopsTheTimer) {
  rest().Subscribe({kCreateRestReq});
  mt::TString text;
  text.set_value("no result");
  mt::TRestErrorInfo ok;
  ok.set_errorid(MT_SRV_REST_SUCCESS);
  mt::TU32 wrongId;
  wrongId.set_value(5);
  struct Case {
    const char* what;
    google::protobuf::Message* b0;
    google::protobuf::Message* b1;
  };
  // The first two cases fail on the result body, the last two on the id that a success must bring.
  // A body of the wrong type counts as missing.
  const Case cases[] = {
      {"no body", nullptr, nullptr},
      {"first body of another type", &text, nullptr},
      {"success without an id", &ok, nullptr},
      {"success with an id of another type", &ok, &wrongId},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t n = Answers().size();
    AskCreate(c.what);
    Reply(c.b0, c.b1);
    ASSERT_TRUE(client().Wait(kCreateRsp, n + 1));
    const Got g = Answers().back();
    // The case text is also the hop, so the path shows that the answer belongs to this case and
    // not to an earlier one.
    EXPECT_EQ(std::vector<std::string>{c.what}, g.path);
    ASSERT_EQ(1u, g.bodies.size());
    EXPECT_EQ(1004u, ErrorId(g));
  }
  // A failure reply needs no id: it is passed on unchanged.
  mt::TRestErrorInfo refused;
  refused.set_errorid(500);
  refused.set_errorinfo("refused");
  AskCreate("refused");
  Reply(&refused, nullptr);
  // The fifth answer: four from the cases and this one.
  ASSERT_TRUE(client().Wait(kCreateRsp, 5));
  EXPECT_EQ(Bytes(refused), Bytes(*Answers().back().bodies[0]));
  // None of the timers is left to answer again.
  AdvanceWithProbe(20400);
  EXPECT_EQ(5u, Answers().size());
  std::lock_guard<std::mutex> l(Peer().mu);
  // Two of the replies reported success, yet without a usable id nothing was handed over.
  EXPECT_TRUE(Peer().createJoinIds.empty());
}

TEST_F(RestBridgeTest, UserInformationAlsoReachesTheInstantMessagingModule) {
  client().Subscribe({"Ev_MT_BLL_RestQueryUserInfo_Rsp"});
  mt::TRestErrorInfo ok;
  ok.set_errorid(MT_SRV_REST_SUCCESS);
  mt::TMTWbParse_Velt_EntUsers users;
  users.set_usernum(1);
  auto m = Msg("Ev_MT_RestQueryUserInfo_Rsp", &ok);
  m->AddBody(&users);
  ASSERT_EQ(0u, rest().Post(*m));
  ASSERT_TRUE(client().Wait("Ev_MT_BLL_RestQueryUserInfo_Rsp"));
  // The client's copy says nothing about the other module, so the service is given time to finish
  // before the record is read.
  Settle();
  std::lock_guard<std::mutex> g(ImMu());
  // The record holds the outgoing name and the error number, so the module was told once, and
  // under the API's name.
  EXPECT_EQ(std::vector<std::string>{"Ev_MT_BLL_RestQueryUserInfo_Rsp 1000"}, ImUserInfos());
}

class RestBridgeNoImTest : public RestBridgeTest {
 protected:
  void SetUp() override {
    // Calls the grandparent's SetUp because RestBridgeTest::SetUp would start the service before
    // slot 2 could be emptied.
    SigninTest::SetUp();
    CMtServiceModulesMgr::SetGetter(2, nullptr);
    StartService();
  }
};

TEST_F(RestBridgeNoImTest, UserInformationIsPassedOnAndTheMissingModuleLogged) {
  client().Subscribe({"Ev_MT_BLL_RestQueryUserInfo_Rsp"});
  LogLines log;
  mt::TRestErrorInfo ok;
  ok.set_errorid(MT_SRV_REST_SUCCESS);
  ASSERT_EQ(0u, rest().Post(*Msg("Ev_MT_RestQueryUserInfo_Rsp", &ok)));
  ASSERT_TRUE(client().Wait("Ev_MT_BLL_RestQueryUserInfo_Rsp"));
  // Waits instead of looking once, since the client may have its message before the line is
  // written.
  EXPECT_TRUE(log.Wait("no instant-messaging module"));
}

// Console and module log are captured separately, because some lines go to only one of them. The
// address of a token request is printed on the console, while the token itself must appear in
// neither.
TEST_F(RestBridgeTest, LogLinesNameTheHandlersAndNeverShowABody) {
  lcprintfon();
  ConsoleLines console;
  // Both captures begin before the first message, so the closing checks for the token cover the
  // whole exchange.
  LogLines log;
  rest().Subscribe({"Ev_MT_RestGetPlatformAccountToken_Req"});
  mt::TString addr;
  addr.set_value("10.9.8.7");
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_BLL_RestGetPlatformAccountToken_Req", &addr)));
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_BLL_RestGetPlatformAccountToken_Req")));
  ASSERT_TRUE(rest().Wait("Ev_MT_RestGetPlatformAccountToken_Req", 2));
  // Both are passed on, the second without an address to show.
  EXPECT_EQ(2u, log.Count("[OnRestGetPlatformAccountTokenReq]"));
  EXPECT_TRUE(console.Has(">>>>>ptStrIP: 10.9.8.7"));
  EXPECT_TRUE(console.Has(">>>>>ptStrIP: <no address>"));

  mt::TString token;
  // A text that occurs nowhere else, so finding it in any output proves that a body was printed.
  token.set_value("tok-SECRET-42");
  const Got req = rest().Named("Ev_MT_RestGetPlatformAccountToken_Req")[0];
  // Carries the path of the first request, since this answer returns by pop: the client has not
  // subscribed its name and gets it through the last hop.
  ASSERT_EQ(0u, rest().Post(*Routed("Ev_MT_RestGetPlatformAccountToken_Rsp", &token, "", req.path)));
  ASSERT_TRUE(client().Wait("Ev_MT_BLL_RestGetPlatformAccountToken_Rsp"));

  struct Line {
    const char* in;
    const char* line;    // expected in a module log line
    const char* absent;  // never in one
  };
  // The expected texts are not uniform: some end in dots and some do not, one handler is written
  // with a small first letter, and the public-group lines show the message name instead of a
  // handler. The absent column pins such differences.
  const Line lines[] = {
      {"Ev_MT_BLL_RestGetVConfList_Req", "[CMtServiceRestHandler::OnRestGetVConfListReq]...", nullptr},
      {"Ev_MT_BLL_RestGetPersonalTemplateList_Req",
       "[CMtServiceRestHandler::OnRestGetPersonalTemplateListReq]",
       "OnRestGetPersonalTemplateListReq]..."},
      {"Ev_MT_BLL_RestCreatePersonalTemplate_Req",
       "[CMtServiceRestHandler::onRestCreatePersonalTemplateReq]...", "::OnRestCreatePersonalTemplateReq"},
      {"Ev_MT_RestGetPublicGroup_Rsp", "[CMtServiceRestHandler::Ev_MT_RestGetPublicGroup_Rsp]...",
       nullptr},
      {"Ev_MT_RestGetPublicGroup_Fin_Rsp",
       "[CMtServiceRestHandler::Ev_MT_RestGetPublicGroup_Fin_Rsp]...", nullptr},
      {"Ev_MT_RestGetPublicGroupUser_Fin_Rsp",
       "[CMtServiceRestHandler::Ev_MT_RestGetPublicGroupUser_Fin_Rsp]...", nullptr},
      {"Ev_MT_BLL_RestGetMeetingInfo_Req", nullptr, "OnRestGetMeetingInfoReq"},
      {"Ev_MT_RestGetMeetingShortRoom_Ntf", nullptr, "OnRestGetMeetingShortRoomNtf"},
  };
  for (const Line& l : lines) {
    // Each message carries the token as its body, even where the handler expects another type, so
    // a handler that printed its body would be caught.
    ASSERT_EQ(0u, client().Post(*Msg(l.in, &token)));
  }
  Settle();
  for (const Line& l : lines) {
    SCOPED_TRACE(l.in);
    if (l.line != nullptr) {
      EXPECT_TRUE(log.Has(l.line));
    }
    if (l.absent != nullptr) {
      EXPECT_FALSE(log.Has(l.absent));
    }
  }
  EXPECT_TRUE(log.Has("[CMtServiceRestHandler::OnRestGetPlatformAccountTokenRsp]"));
  // The screen line goes to the console only.
  EXPECT_TRUE(console.Has("[CMtServiceRestHandler::OnRestGetMeetingShortRoomNtf] \n"));
  // Checked last, over everything captured; the full text is printed on failure to show which line
  // gave the token away.
  EXPECT_FALSE(console.Has("tok-SECRET-42")) << console.Text();
  EXPECT_FALSE(log.Has("tok-SECRET-42")) << log.All();
}

}  // namespace
}  // namespace srvtest
