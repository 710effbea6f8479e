// ApiCallBack_: the roads of an XML platform reply, the sign-in rows, the
// saved request data and the login's Digest_SM3 challenge.
#include "reply_test_util.h"

namespace resttest {
namespace {

class ApiCallBackTest : public RestTest {
 protected:
  // The login request the handler keeps before it sends the first attempt.
  void KeepLogin() {
    TRestSignIn& s = RestSignIn();
    std::lock_guard<std::mutex> g(s.m_cLock);
    s.m_cKeptLogin.Clear();
    s.m_cKeptLogin.SetMsgId("Ev_MT_RestPlatformAPILogin_Req");
    s.m_cKeptLogin.SetSessionId("4*1");
    s.m_tKeptLogin.set_username("alice");
    s.m_bHasKeptLogin = true;
  }
  static u32 Flags() {
    TRestSignIn& s = RestSignIn();
    std::lock_guard<std::mutex> g(s.m_cLock);
    return s.m_bHasCheckApsServerAuth * 10 + s.m_bBussPlatform;
  }
  Captured got_;
};

const char kChallengeSm3[] =
    "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest_SM3 realm=\"p\", nonce=\"abc\", qop=\"auth\"\r\n"
    "Set-Cookie: A=1; Path=/\r\n\r\n";

TEST_F(ApiCallBackTest, DispatchTableHasEveryRowInOrderAndCoversTheRequests) {
  EXPECT_EQ(51u, RestApiDispatchCount());
  for (const char* n : {"Ev_MT_RestGetPlatformAccountToken_Req", "Ev_MT_RestMotifyUserPortrait_Req",
                        "Ev_MT_RestGetGroup_Req", "Ev_MT_RestGetPublicGroupUser_Req"})
    EXPECT_TRUE(RestApiDispatchHas(n)) << n;
  EXPECT_FALSE(RestApiDispatchHas("Ev_MT_RestStopConference_Req"));
  // Every request the handlers send with this callback has a row.
  for (const TRestTable* t : {&RestLoginTable(), &RestRosterTable(), &RestOtherTable(), &RestConferenceTable(),
                              &RestMeetingTable()})
    for (u32 i = 0; i < t->m_dwCount; i++) {
      const TRestRow& r = t->m_ptRows[i];
      if (r.m_nApiId != 0 || RestRspName(r.m_pchMsg).empty()) continue;
      if (r.m_eCallback == emRestCbApi) {
        EXPECT_TRUE(RestApiDispatchHas(r.m_pchMsg)) << r.m_pchMsg;
      }
      if (r.m_eCallback == emRestCbMeeting) {
        EXPECT_TRUE(RestMeetingEventHas(r.m_pchMsg)) << r.m_pchMsg;
      }
    }
}

TEST_F(ApiCallBackTest, RoadsOfAReply) {
  const struct {
    const char* event;
    int64_t status;
    const char* body;
    const char* posted;  // "" = nothing
    u32 id;
  } kCases[] = {
      {"Ev_MT_RestQueryUserInfo_Req", 200, "", "Ev_MT_RestQueryUserInfo_Rsp", 200},
      {"Ev_MT_RestQueryUserInfo_Req", 503, "down", "Ev_MT_RestQueryUserInfo_Rsp", 503},
      {"Ev_MT_RestQueryUserInfo_Req", 0, "", "Ev_MT_RestQueryUserInfo_Rsp", 0},
      {"Ev_MT_RestGetGroup_Req", 200, "not xml at all", "Ev_MT_RestGetGroup_Rsp", 10000},
      {"Ev_MT_RestGetGroup_Req", 200, "{\"json\":1}", "Ev_MT_RestGetGroup_Rsp", 10000},
      {"Ev_MT_RestGetGroup_Req", 200, "<group/>", "Ev_MT_RestGetGroup_Rsp", 1000},
      {"Ev_MT_RestGetGroup_Req", 200, "<errorCode><code>42</code><error>no</error></errorCode>",
       "Ev_MT_RestGetGroup_Rsp", 42},
      {"Ev_MT_RestNotInTheTable_Req", 200, "<x/>", "", 0},
      {"_Req", 500, "", "", 0},
      {"Ev_MT_RestSomething_Cmd", 500, "", "", 0},
      {"Ev_MT_RestGetCometdMessage_Cmd", 500, "", "", 0},
      {"Ev_MT_RestGetCometdMessage_Cmd", 200, "[]", "", 0},
  };
  for (const auto& c : kCases) {
    got_.Clear();
    Call(&ApiCallBack_, Ctx(c.event), c.status, c.body);
    if (*c.posted == '\0') {
      EXPECT_TRUE(got_.All().empty()) << c.event << " " << c.status;
      continue;
    }
    ASSERT_EQ(std::vector<std::string>{c.posted}, got_.Names()) << c.event << " " << c.body;
    Got g = got_.Last(c.posted);
    EXPECT_EQ(c.id, g.ErrorId()) << c.event << " " << c.body;
    EXPECT_EQ("", g.session) << "short form: no route";
  }
  // A null context: only the line.
  got_.Clear();
  EXPECT_EQ(0, ApiCallBack_(0, 200, "<a/>", 4, nullptr, 0, nullptr));
  EXPECT_TRUE(got_.All().empty());
}

// A token is stored whole or not at all: one over 128 bytes, or with a byte
// no token has, would go on as another, wrong token.
TEST_F(ApiCallBackTest, AccountTokenIsStoredWholeAndATokenThatDoesNotFitIsRefused) {
  Call(&ApiCallBack_, Ctx("Ev_MT_RestGetPlatformAccountToken_Req"), 200,
       "<r><accountToken>" + Repeat('a', 128) + "</accountToken></r>");
  Got g = got_.Last("Ev_MT_RestGetPlatformAccountToken_Rsp");
  EXPECT_EQ(1000u, g.ErrorId());
  ASSERT_NE(nullptr, g.Body<mt::TString>(1));
  EXPECT_EQ(Repeat('a', 128), g.Body<mt::TString>(1)->value());
  EXPECT_EQ(1u, RestLoginState().m_bAccountToken.load());
  Call(&ApiCallBack_, Ctx("Ev_MT_RestGetPlatformAccountToken_Req"), 200, "<r><accountToken>b2</accountToken></r>");
  EXPECT_EQ("b2", RestStoredAccountToken());
  // Without one, or with one that does not fit: 10000, and the token flag goes.
  for (const std::string& reply :
       {std::string("<r/>"), "<r><accountToken>" + Repeat('a', 129) + "</accountToken></r>",
        std::string("<r><accountToken>a b</accountToken></r>"), std::string("<r><accountToken></accountToken></r>")}) {
    Call(&ApiCallBack_, Ctx("Ev_MT_RestGetPlatformAccountToken_Req"), 200, reply);
    EXPECT_EQ(10000u, got_.Last("Ev_MT_RestGetPlatformAccountToken_Rsp").ErrorId()) << reply.substr(0, 40);
    EXPECT_EQ(0u, RestLoginState().m_bAccountToken.load());
  }
}

TEST_F(ApiCallBackTest, LoginReplySetsTheSessionAndTheDigestChallengeIsTakenOnce) {
  KeepLogin();
  // A first attempt answered 401 with a challenge: the kept login goes again.
  Call(&ApiCallBack_, Ctx("Ev_MT_RestPlatformAPILogin_Req"), 401, "", kChallengeSm3);
  ASSERT_EQ(std::vector<std::string>{"Ev_MT_RestPlatformAPILogin_Req"}, got_.Names());
  EXPECT_EQ("4*1", got_.Last("Ev_MT_RestPlatformAPILogin_Req").session);
  EXPECT_EQ(11u, Flags());
  {
    TRestSignIn& s = RestSignIn();
    std::lock_guard<std::mutex> g(s.m_cLock);
    EXPECT_STREQ("abc", s.m_tDigest.nonce);
  }
  {
    CRestLock lock;
    EXPECT_EQ(0, RestCopyCookies()[0].cookies[0].name[0]) << "cookies of a 401 are not kept";
  }
  // The answered attempt refused again: the login ends with its status.
  got_.Clear();
  Call(&ApiCallBack_, Ctx("Ev_MT_RestPlatformAPILogin_Req", mt::emUnknownAPI), 401, "", kChallengeSm3);
  ASSERT_EQ(std::vector<std::string>{"Ev_MT_RestPlatformAPILogin_Rsp"}, got_.Names());
  EXPECT_EQ(401u, got_.Last("Ev_MT_RestPlatformAPILogin_Rsp").ErrorId());
  EXPECT_EQ(0u, Flags());
  // 401 without headers, 500, 200 without a user name: each ends the login.
  for (int64_t status : {401, 500, 200}) {
    got_.Clear();
    Call(&ApiCallBack_, Ctx("Ev_MT_RestPlatformAPILogin_Req"), status, status == 200 ? "<user/>" : "");
    ASSERT_EQ(std::vector<std::string>{"Ev_MT_RestPlatformAPILogin_Rsp"}, got_.Names()) << status;
    EXPECT_EQ(status == 200 ? 10000u : static_cast<u32>(status), got_.Last("Ev_MT_RestPlatformAPILogin_Rsp").ErrorId());
  }
  // The user name of the reply, at most 64 characters.
  got_.Clear();
  Call(&ApiCallBack_, Ctx("Ev_MT_RestPlatformAPILogin_Req"), 200,
       "<user><username>" + Repeat('u', 100) + "</username></user>");
  Got g = got_.Last("Ev_MT_RestPlatformAPILogin_Rsp");
  EXPECT_EQ(1000u, g.ErrorId());
  EXPECT_EQ(Repeat('u', 64), g.Body<mt::TString>(1)->value());
  EXPECT_EQ(1u, RestLoginState().m_bPlatformSession.load());
  EXPECT_EQ(0u, Flags());
}

TEST_F(ApiCallBackTest, ChallengeOfAnotherRequestIsNotTakenUp) {
  KeepLogin();
  Call(&ApiCallBack_, Ctx("Ev_MT_RestGetGroup_Req"), 401, "", kChallengeSm3);
  EXPECT_EQ(std::vector<std::string>{"Ev_MT_RestGetGroup_Rsp"}, got_.Names());
  EXPECT_EQ(0u, Flags());
}

TEST_F(ApiCallBackTest, SavedRequestDataOnTheFailureRoads) {
  // Regular feed: the serialized request.
  mt::TRegularFeed feed;
  feed.set_regularid(31);
  std::string bytes;
  feed.SerializeToString(&bytes);
  TRestReqContext* c = Ctx("Ev_MT_RestMeetingRegularFeed_Req");
  SetExtra(c, bytes.data(), bytes.size());
  Call(&ApiCallBack_, c, 500, "");
  Got g = got_.Last("Ev_MT_RestMeetingRegularFeed_Rsp");
  EXPECT_EQ(500u, g.ErrorId());
  ASSERT_EQ(1, g.Body<mt::TRestErrorInfo>()->params_size());
  EXPECT_EQ(31u, g.Body<mt::TRestErrorInfo>()->params(0));
  // Meeting information: the id as text; not XML gives 10000.
  c = Ctx("Ev_MT_RestGetMeetingInfo_Req");
  SetExtraText(c, "1234567");
  Call(&ApiCallBack_, c, 200, "garbage");
  g = got_.Last("Ev_MT_RestGetMeetingInfo_Rsp");
  EXPECT_EQ(10000u, g.ErrorId());
  EXPECT_EQ(1234567u, g.Body<mt::TRestErrorInfo>()->params(0));
  // Without saved data: the number 0.
  Call(&ApiCallBack_, Ctx("Ev_MT_RestGetMeetingInfo_Req"), 404, "");
  EXPECT_EQ(0u, got_.Last("Ev_MT_RestGetMeetingInfo_Rsp").Body<mt::TRestErrorInfo>()->params(0));
  // An XML error with "meetingId" 77: first number 77, second 0.
  c = Ctx("Ev_MT_RestGetMeetingInfo_Req");
  SetExtraText(c, "5");
  Call(&ApiCallBack_, c, 200, "<errorCode><code>3</code><meetingId>77</meetingId></errorCode>", "Set-Cookie: B=2\r\n");
  g = got_.Last("Ev_MT_RestGetMeetingInfo_Rsp");
  EXPECT_EQ(3u, g.ErrorId());
  ASSERT_EQ(4, g.Body<mt::TRestErrorInfo>()->params_size());
  EXPECT_EQ(77u, g.Body<mt::TRestErrorInfo>()->params(0));
  EXPECT_EQ(0u, g.Body<mt::TRestErrorInfo>()->params(1));
  {
    CRestLock lock;
    EXPECT_STREQ("B", RestCopyCookies()[0].cookies[0].name) << "cookies of an error body are kept";
  }
  // Account information: the account goes back beside the error.
  TRestAccountRecord rec;
  memset(&rec, 0, sizeof(rec));
  snprintf(rec.m_achUserName, sizeof(rec.m_achUserName), "%s", "bob");
  rec.m_dwContextId = 12;
  rec.m_bAdding = 1;
  c = Ctx("Ev_MT_RestGetAccountInfo_Req");
  SetExtra(c, &rec, sizeof(rec));
  got_.Clear();
  Call(&ApiCallBack_, c, 503, "");
  ASSERT_EQ((std::vector<std::string>{"Ev_MT_ImQueryAccountInfo_Rsp", "Ev_MT_RestGetAccountInfo_Rsp"}), got_.Names());
  const auto* acc = got_.Last("Ev_MT_ImQueryAccountInfo_Rsp").Body<mt::TMTAccountManagerSystem>(1);
  ASSERT_NE(nullptr, acc);
  EXPECT_EQ("bob", acc->username());
  EXPECT_EQ(12u, acc->contextid());
  EXPECT_TRUE(acc->isadding());
  EXPECT_EQ(503u, got_.Last("Ev_MT_RestGetAccountInfo_Rsp").ErrorId());
  // Without the record: nothing.
  got_.Clear();
  Call(&ApiCallBack_, Ctx("Ev_MT_RestGetAccountInfo_Req"), 503, "");
  EXPECT_TRUE(got_.All().empty());
}

TEST_F(ApiCallBackTest, XmlErrorWithAnExpiryCodeNotifiesInsteadOfTheReply) {
  RestLoginState().m_bAccountToken = 1;
  Call(&ApiCallBack_, Ctx("Ev_MT_RestGetGroup_Req"), 200,
       "<errorCode><code>10002</code><error>token</error></errorCode>");
  EXPECT_EQ(std::vector<std::string>{"Ev_MT_RestUserTokenExpired_Ntf"}, got_.Names());
  EXPECT_EQ(0u, RestLoginState().m_bAccountToken.load());
}

}  // namespace
}  // namespace resttest
