// The reply frame: names, routes, the error routines with the expiry and
// failure-name tables, the error readers, the login-state flags and the web
// SDK descriptor table.
#include "httplib/xmlhelper.h"
#include "mtrestApiCallBack/mtrestreaders.h"
#include "reply_test_util.h"

namespace resttest {
namespace {

class ReplyFrameTest : public RestTest {
 protected:
  void SetUp() override {
    RestTest::SetUp();
    ResetFlags();
  }
  static void ResetFlags() {
    TRestLoginState& s = RestLoginState();
    s.m_bPlatformSession = 1;
    s.m_bMeetingSession = 1;
    s.m_bAccountToken = 1;
  }
  Captured got_;
};

wbParserNS::t_wbParse_ErrorReply Rec(const char* code, const char* error) {
  wbParserNS::t_wbParse_ErrorReply r;
  memset(&r, 0, sizeof(r));
  snprintf(r.codeText, sizeof(r.codeText), "%s", code);
  snprintf(r.error, sizeof(r.error), "%s", error);
  r.params[0] = 5;
  r.params[3] = 9;
  return r;
}

TEST(ReplyNames, FollowTheRequestName) {
  const struct {
    const char* req;
    const char* rsp;
    const char* fin;
  } kCases[] = {
      {"Ev_MT_RestGetVConfList_Req", "Ev_MT_RestGetVConfList_Rsp", "Ev_MT_RestGetVConfList_Fin_Rsp"},
      {"A_Req", "A_Rsp", "A_Fin_Rsp"},
      {"_Req", "", ""},
      {"Ev_MT_RestGetCometdMessage_Cmd", "", ""},
      {"", "", ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.rsp, RestRspName(c.req)) << c.req;
    EXPECT_EQ(c.fin, RestFinName(c.req)) << c.req;
  }
}

TEST_F(ReplyFrameTest, WebSdkErrorReplyRenamesTheExpiryCodes) {
  const struct {
    const char* code;
    mt::APIType type;
    const char* name;
    u32 id;
    const char* info;
    u32 platform, meeting, token;  // flags after
  } kCases[] = {
      {"10102", mt::emMicroBlogAPI, "Ev_MT_RestUserSessionExpired_Ntf", 10102, kRestTimeoutText, 1, 1, 1},
      {"10102", mt::emMeetingAPI, "Ev_MT_RestUserSessionExpired_Ntf", 10102, kRestTimeoutText, 1, 0, 1},
      {" 10102", mt::emPlatformAPI, "Ev_MT_RestUserSessionExpired_Ntf", 10102, kRestTimeoutText, 0, 1, 1},
      {"10002", mt::emPlatformAPI, "Ev_MT_RestUserTokenExpired_Ntf", 10002, kRestTimeoutText, 1, 1, 0},
      {"29999x", mt::emPlatformAPI, "Ev_MT_RestUserSSOCookieExpired_Ntf", 29999, kRestTimeoutText, 1, 1, 1},
      {"abc", mt::emPlatformAPI, "Ev_MT_RestGetGroup_Rsp", 0, "bad group", 1, 1, 1},
      {"-7", mt::emAppAPI, "Ev_MT_RestGetGroup_Rsp", static_cast<u32>(-7), "bad group", 1, 1, 1},
  };
  for (const auto& c : kCases) {
    ResetFlags();
    got_.Clear();
    RestPostWbErrorReply("Ev_MT_RestGetGroup_Rsp", Rec(c.code, "bad group"), c.type);
    ASSERT_EQ(std::vector<std::string>{c.name}, got_.Names()) << c.code;
    const auto* e = got_.Last(c.name).Body<mt::TRestErrorInfo>();
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(c.id, e->errorid()) << c.code;
    EXPECT_EQ(c.info, e->errorinfo()) << c.code;
    EXPECT_EQ(c.type, e->apitype());
    ASSERT_EQ(4, e->params_size());
    EXPECT_EQ(5u, e->params(0));
    EXPECT_EQ(9u, e->params(3));
    EXPECT_EQ(c.platform, RestLoginState().m_bPlatformSession.load()) << c.code;
    EXPECT_EQ(c.meeting, RestLoginState().m_bMeetingSession.load()) << c.code;
    EXPECT_EQ(c.token, RestLoginState().m_bAccountToken.load()) << c.code;
  }
}

TEST_F(ReplyFrameTest, ErrorRepliesFollowTheFailureNameTable) {
  enum Routine { kPlain, kText, kParam };
  const struct {
    Routine r;
    const char* given;
    mt::APIType type;
    const char* posted;
    u32 platform, meeting, token;
  } kCases[] = {
      {kPlain, "Ev_MT_RestGetPlatformAccountToken_Rsp", mt::emPlatformAPI, "Ev_MT_RestGetPlatformAccountToken_Rsp", 1, 1, 0},
      {kText, "Ev_MT_RestGetPlatformAccountToken_Rsp", mt::emPlatformAPI, "Ev_MT_RestUserTokenExpired_Ntf", 1, 1, 0},
      {kParam, "Ev_MT_RestGetPlatformAccountToken_Rsp", mt::emPlatformAPI, "Ev_MT_RestUserTokenExpired_Ntf", 1, 1, 0},
      {kPlain, "Ev_MT_RestUserTokenExpired_Ntf", mt::emMeetingAPI, "Ev_MT_RestUserTokenExpired_Ntf", 1, 1, 0},
      {kPlain, "Ev_MT_RestPlatformAPILogin_Req", mt::emMeetingAPI, "Ev_MT_RestUserSessionExpired_Ntf", 1, 0, 1},
      {kParam, "Ev_MT_RestPlatformAPILogin_Req", mt::emPlatformAPI, "Ev_MT_RestUserSessionExpired_Ntf", 0, 1, 1},
      {kPlain, "Ev_MT_RestGetGroup_Rsp", mt::emPlatformAPI, "Ev_MT_RestGetGroup_Rsp", 1, 1, 1},
      {kText, "Ev_MT_RestGetGroup_Rsp", mt::emPlatformAPI, "Ev_MT_RestGetGroup_Rsp", 1, 1, 1},
  };
  for (const auto& c : kCases) {
    ResetFlags();
    got_.Clear();
    if (c.r == kPlain) RestPostErrorReply(404, c.given, c.type);
    if (c.r == kText) RestPostErrorReplyText(404, c.given, c.type, "why");
    if (c.r == kParam) RestPostErrorReplyParam(404, c.given, c.type, 77);
    ASSERT_EQ(std::vector<std::string>{c.posted}, got_.Names()) << c.given << " " << c.r;
    const auto* e = got_.Last(c.posted).Body<mt::TRestErrorInfo>();
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(404u, e->errorid());
    EXPECT_EQ(c.r == kText ? std::string("why") : std::string(kRestTimeoutText), e->errorinfo());
    EXPECT_EQ(c.r == kParam ? 1 : 0, e->params_size());
    EXPECT_EQ(c.platform, RestLoginState().m_bPlatformSession.load()) << c.given;
    EXPECT_EQ(c.meeting, RestLoginState().m_bMeetingSession.load()) << c.given;
    EXPECT_EQ(c.token, RestLoginState().m_bAccountToken.load()) << c.given;
  }
}

TEST_F(ReplyFrameTest, ErrorReadersAnnounceTheExpiryCodesAndClearNoFlag) {
  mt::TRestErrorInfo info;
  info.set_errorinfo("kept");
  RestFillXmlErrorInfo(info, 401, mt::emPlatformAPI, nullptr, nullptr);
  EXPECT_EQ(401u, info.errorid());
  EXPECT_EQ("kept", info.errorinfo());
  EXPECT_TRUE(got_.All().empty());

  TiXmlElement* root = XmlParseRoot("<errorCode><code>10002</code><meetingId>77</meetingId></errorCode>", "t");
  ASSERT_NE(nullptr, root);
  info.Clear();
  RestFillXmlErrorInfo(info, 0, mt::emMeetingAPI, root, "meetingId");
  XmlFreeNode(root);
  EXPECT_EQ(10002u, info.errorid());
  ASSERT_EQ(1, info.params_size());
  EXPECT_EQ(77u, info.params(0));
  ASSERT_EQ(std::vector<std::string>{"Ev_MT_RestUserTokenExpired_Ntf"}, got_.Names());
  EXPECT_TRUE(got_.Last("Ev_MT_RestUserTokenExpired_Ntf").bodies.empty());
  EXPECT_EQ(1u, RestLoginState().m_bAccountToken.load());

  got_.Clear();
  Json::Value v;
  ASSERT_TRUE(RestJsonParse("{\"error_code\":10102}", 20, &v));
  info.Clear();
  RestFillJsonErrorInfo(info, 0, mt::emPlatformAPI, v);
  EXPECT_EQ(10102u, info.errorid());
  EXPECT_TRUE(info.has_errorinfo());
  EXPECT_EQ("", info.errorinfo());
  ASSERT_EQ(std::vector<std::string>{"Ev_MT_RestUserSessionExpired_Ntf"}, got_.Names());
  EXPECT_EQ(10102u, got_.Last("Ev_MT_RestUserSessionExpired_Ntf").ErrorId());
  EXPECT_EQ(1u, RestLoginState().m_bPlatformSession.load());

  // Descriptions that are not text, codes of another type: no throw.
  for (const char* body : {"{\"error_code\":\"x\",\"description\":{}}", "{\"description\":[1]}", "[]", "7"}) {
    ASSERT_TRUE(RestJsonParse(body, strlen(body), &v)) << body;
    info.Clear();
    EXPECT_NO_THROW(RestFillJsonErrorInfo(info, 0, mt::emPlatformAPI, v.isObject() ? v : Json::Value())) << body;
    EXPECT_EQ("", info.errorinfo()) << body;
  }
}

TEST_F(ReplyFrameTest, RepliesGoBackAlongTheSavedRoute) {
  // Popped newest first: the requester's own hops keep their order.
  CMtMsg req;
  req.SetSessionId("3*1");
  req.SetReqPath({"h1", "h2", "h3", "h4", "h5"});
  u16 n = 0;
  std::string* path = RestSaveReqPath(&req, n);
  TRestReqContext* c = Ctx("Ev_MT_RestStopConference_Req", mt::emMeetingAPI, true, std::vector<std::string>(path, path + n));
  delete[] path;
  Call(&ApiCallBack_Meeting, c, 200, "{\"success\":true}");
  Got g = got_.Last("Ev_MT_RestStopConference_Rsp");
  EXPECT_EQ(1000u, g.ErrorId());
  EXPECT_EQ("3*1", g.session);
  EXPECT_EQ((std::vector<std::string>{"h1", "h2", "h3", "h4", "h5"}), g.path);

  // A full context without a route: no session string, no path.
  c = Ctx("Ev_MT_RestStopConference_Req", mt::emMeetingAPI, true);
  delete[] c->m_pReqPath;
  c->m_pReqPath = nullptr;
  c->m_wReqPathNum = 0;
  got_.Clear();
  Call(&ApiCallBack_Meeting, c, 200, "{\"success\":true}");
  g = got_.Last("Ev_MT_RestStopConference_Rsp");
  EXPECT_EQ("", g.session);
  EXPECT_TRUE(g.path.empty());
}

TEST_F(ReplyFrameTest, TooLargeReplyBecomesASmallErrorUnderItsName) {
  RestSetPostHook(nullptr);
  client().Subscribe({"Ev_MT_RestGetGroup_Rsp"});
  CMtMsg m;
  m.SetMsgId("Ev_MT_RestGetGroup_Rsp");
  mt::TString big;
  big.set_value(std::string(70000, 'x'));
  m.AddBody(&big);
  EXPECT_FALSE(RestPostToDispatch(m));
  ASSERT_TRUE(client().Wait("Ev_MT_RestGetGroup_Rsp"));
  Got g = client().Last("Ev_MT_RestGetGroup_Rsp");
  EXPECT_EQ(10000u, g.ErrorId());
  EXPECT_EQ("reply too large", g.Body<mt::TRestErrorInfo>()->errorinfo());
}

TEST_F(ReplyFrameTest, LoginStateLinesPrintTheFourFlags) {
  RestLoginState().m_bMeetingSession = 0;
  EXPECT_EQ(
      "platform: account token: true, http session: true\n"
      "microblog: account token: true, http session: false\n"
      "meeting: account token: true, http session: false\n",
      RestLoginStateText());
  EXPECT_EQ(0, restloginstate());
}

TEST(ReplyApiTable, DescriptorsAndRecordsByApiId) {
  const TRestReplyTableSizes s = RestReplyTableSizes();
  EXPECT_EQ(3u, s.expiry);
  EXPECT_EQ(3u, s.failNames);
  EXPECT_EQ(44u, s.apiIds);
  EXPECT_EQ(19u, s.staticRecords);
  InitRestApiTable();
  int withRecord = 0;
  for (int id = -1; id <= 100; id++) withRecord += RestApiTag(id) != nullptr ? 1 : 0;
  EXPECT_EQ(44, withRecord);

  std::vector<char> rec(wbParamsSize(76) + 16, 'x');
  for (int id : {0, 3, 5, 40, 73, 87, 100, -1}) {
    EXPECT_FALSE(RestClearApiParam(id, rec.data())) << id;
    EXPECT_EQ('x', rec[0]) << "untouched " << id;
    RestApiDesc d = RestGetApiDesc(id);
    EXPECT_TRUE(d.pfFree == nullptr && d.pfParseBody == nullptr && d.pfParseHeader == nullptr) << id;
  }
  EXPECT_FALSE(RestClearApiParam(76, nullptr));
  // 41: a record with empty slots; 1: a zeroed record, nothing installed.
  for (int id : {41, 1}) {
    std::vector<char> r(wbParamsSize(id), 'x');
    ASSERT_TRUE(RestClearApiParam(id, r.data())) << id;
    const auto* h = reinterpret_cast<const TWbSdkParamHeader*>(r.data());
    EXPECT_EQ(nullptr, h->statusCallback) << id;
    EXPECT_EQ(nullptr, h->bodyCallback) << id;
    EXPECT_EQ(std::string(r.size() - sizeof(TWbSdkParamHeader), '\0'),
              std::string(r.data() + sizeof(TWbSdkParamHeader), r.size() - sizeof(TWbSdkParamHeader)));
  }
  // Hand-picked rows.
  EXPECT_STREQ("VELT_MEETING_GET_REGULAR", RestApiTag(99));
  EXPECT_STREQ("VELT_API_P_LOGIN", RestApiTag(4));
  EXPECT_NE(nullptr, RestGetApiDesc(4).pfParseHeader);
  EXPECT_EQ(nullptr, RestGetApiDesc(42).pfParseHeader);
  EXPECT_EQ(RestWbBodyEntry(76), RestGetApiDesc(76).pfParseBody);
  EXPECT_NE(RestGetApiDesc(77).pfParseBody, RestGetApiDesc(76).pfParseBody) << "one entry per API";
  EXPECT_NE(nullptr, RestGetApiDesc(53).pfParseBody) << "the portrait has its own";
  EXPECT_EQ(&WbFreePortraitQuery, RestGetApiDesc(53).pfFree);
  EXPECT_EQ(&WbFreeReplyHolder, RestGetApiDesc(42).pfFree);
  EXPECT_EQ(&WbFreeNone, RestGetApiDesc(43).pfFree);
  ASSERT_TRUE(RestClearApiParam(83, rec.data()));
  const auto* h = reinterpret_cast<const TWbSdkParamHeader*>(rec.data());
  EXPECT_EQ(&WbFreeRequestOnEnd, h->statusCallback);
  EXPECT_EQ(83u, h->replyValue);
  // Static records: 53, 55 and 71 among them, the meeting ids not.
  for (int id : {2, 4, 41, 53, 55, 71, 72}) EXPECT_NE(nullptr, RestApiParamRecord(id)) << id;
  for (int id : {1, 70, 76, 99, 3, 0, 100}) EXPECT_EQ(nullptr, RestApiParamRecord(id)) << id;
}

}  // namespace
}  // namespace resttest

namespace resttest {
namespace {

// The body text of the callbacks' lines: JSON blanked and compact, anything
// else only its length, long texts cut.
TEST(ReplyLogBody, BlanksSecretsAndCutsLongBodies) {
  const std::string secret =
      "{\"success\":true,\"account_token\":\"tk-1\",\"user\":{\"password\":\"pw\","
      "\"name\":\"al\"},\"list\":[{\"secret\":\"s\"}]}";
  const std::string line = RestLogBody(secret.data(), secret.size(), true);
  for (const char* hidden : {"tk-1", "\"pw\"", "\"s\""})
    EXPECT_EQ(std::string::npos, line.find(hidden)) << line;
  EXPECT_NE(std::string::npos, line.find("\"name\":\"al\"")) << line;
  EXPECT_EQ(std::string::npos, line.find('\n')) << "one line";

  const struct {
    std::string body;
    bool json;
    std::string expected;
  } kRows[] = {
      {"", true, ""},
      {"<result><password>x</password></result>", true, "<39 bytes>"},
      {"{\"password\":\"x\"}", false, "<16 bytes>"},
      {"{\"a\":", true, "<5 bytes>"},
  };
  for (const auto& r : kRows)
    EXPECT_EQ(r.expected, RestLogBody(r.body.data(), r.body.size(), r.json)) << r.body;
  EXPECT_EQ("", RestLogBody(nullptr, 10, true));

  const std::string big = "{\"pad\":\"" + std::string(5000, 'p') + "\"}";
  const std::string cut = RestLogBody(big.data(), big.size(), true);
  EXPECT_EQ(MT_REST_LOG_BODY_MAX + 3, cut.size());
  EXPECT_EQ("...", cut.substr(cut.size() - 3));
}

}  // namespace
}  // namespace resttest
