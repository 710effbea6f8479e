// ApiCallBack_Meeting: the roads of a conference-management reply, the
// event table, the paging rule, the sign-in rows and the Digest challenge.
#include "mtlog_lines.h"
#include "reply_test_util.h"

namespace resttest {
namespace {

class MeetingCallBackTest : public RestTest {
 protected:
  void Reply(const std::string& event, int64_t status, const std::string& body, const std::string& headers = "",
             mt::APIType type = mt::emMeetingAPI) {
    got_.Clear();
    Call(&ApiCallBack_Meeting, Ctx(event, type, true, {"9*1", "hopA"}), status, body, headers);
  }
  static std::string Elements(const char* array, int n, const char* extra = "") {
    std::string s = std::string("{\"success\":true,") + extra + "\"" + array + "\":[";
    for (int i = 0; i < n; i++) s += std::string(i ? "," : "") + "{\"name\":\"e" + std::to_string(i) + "\"}";
    return s + "]}";
  }
  Captured got_;
};

TEST_F(MeetingCallBackTest, EventTableAndItsWriteReplies) {
  EXPECT_EQ(32u, RestMeetingEventCount());
  const struct {
    const char* event;
    const char* body;
    std::vector<std::string> posted;
    const char* value;  // TString of the reply, "-" for none
  } kCases[] = {
      {"Ev_MT_RestStopConference_Req", "{\"success\":true}", {"Ev_MT_RestStopConference_Rsp"}, "-"},
      {"Ev_MT_RestModifyRecordState_Req", "{\"success\":true}", {"Ev_MT_RestModifyRecordState_Rsp"}, "-"},
      {"Ev_MT_RestCreatePersonalTemplate_Req", "{\"success\":true,\"template_id\":\"t7\",\"description\":\"ok\"}",
       {"Ev_MT_RestCreatePersonalTemplate_Rsp", "Ev_MT_RestCreatePersonalTemplate_Ntf"}, "t7"},
      {"Ev_MT_RestModifyCommonTemplate_Req", "{\"success\":true,\"template_id\":\"c1\"}",
       {"Ev_MT_RestModifyCommonTemplate_Rsp", "Ev_MT_RestModifyCommonTemplate_Ntf"}, "c1"},
      {"Ev_MT_RestCreateConference_Req", "{\"success\":true,\"result_data\":{\"e164\":\"0512\"}}",
       {"Ev_MT_RestCreateConference_Rsp", "Ev_MT_RestCreateConference_Ntf"}, "0512"},
      {"Ev_MT_RestCreateConference_Req", "{\"success\":true,\"result_data\":{\"e164\":512}}",
       {"Ev_MT_RestCreateConference_Rsp", "Ev_MT_RestCreateConference_Ntf"}, ""},
      {"Ev_MT_RestStartRecord_Req", "{\"success\":true,\"rec_id\":\"r9\"}",
       {"Ev_MT_RestStartRecord_Rsp", "Ev_MT_RestStartRecord_Ntf"}, "r9"},
      {"Ev_MT_RestStartRecord_Req", "{\"success\":true,\"rec_id\":9}",
       {"Ev_MT_RestStartRecord_Rsp", "Ev_MT_RestStartRecord_Ntf"}, ""},
      {"Ev_MT_RestStopRecord_Req", "{\"success\":true}", {"Ev_MT_RestStopRecord_Rsp", "Ev_MT_RestStopRecord_Ntf"}, "-"},
      {"Ev_MT_RestGetPerTemplateByID_Req", "{\"success\":true}", {"Ev_MT_RestGetPerTemplateByID_Rsp"}, "-"},
      {"", "{\"success\":true}", {}, "-"},
      {"Ev_MT_RestUnknown_Req", "{\"success\":true}", {}, "-"},
  };
  for (const auto& c : kCases) {
    Reply(c.event, 200, c.body);
    ASSERT_EQ(c.posted, got_.Names()) << c.event << " " << c.body;
    if (c.posted.empty()) continue;
    Got rsp = got_.Last(c.posted[0]);
    EXPECT_EQ(1000u, rsp.ErrorId());
    EXPECT_EQ("9*1", rsp.session) << "the requester's route";
    EXPECT_EQ(std::vector<std::string>{"hopA"}, rsp.path);
    if (std::string(c.value) != "-") {
      ASSERT_NE(nullptr, rsp.Body<mt::TString>(1)) << c.event;
      EXPECT_EQ(c.value, rsp.Body<mt::TString>(1)->value()) << c.body;
      Got ntf = got_.Last(c.posted[1]);
      EXPECT_EQ("", ntf.session) << "a notification goes to the subscribers";
      EXPECT_EQ(c.value, ntf.Body<mt::TString>()->value());
    }
  }
  Reply("Ev_MT_RestCreatePersonalTemplate_Req", 200, "{\"success\":true,\"template_id\":\"t\",\"description\":\"d\"}");
  EXPECT_EQ("d", got_.Last("Ev_MT_RestCreatePersonalTemplate_Rsp").Body<mt::TRestErrorInfo>()->errorinfo());
  // The deletions answer with the id the request sent.
  TRestReqContext* c = Ctx("Ev_MT_RestDeleteCommonTemplate_Req", mt::emMeetingAPI, true);
  SetExtraText(c, "del-3");
  got_.Clear();
  Call(&ApiCallBack_Meeting, c, 200, "{\"success\":true}");
  EXPECT_EQ("del-3", got_.Last("Ev_MT_RestDeleteCommonTemplate_Rsp").Body<mt::TString>(1)->value());
  EXPECT_EQ("del-3", got_.Last("Ev_MT_RestDeleteCommonTemplate_Ntf").Body<mt::TString>()->value());
  // The API version.
  c = Ctx("Ev_MT_GetAPIVersion_Req", mt::emPlatformAPI, true);
  SetExtraText(c, "mc");
  got_.Clear();
  Call(&ApiCallBack_Meeting, c, 200, "{\"success\":true,\"version\":\"2.1\",\"api_level\":3}");
  const auto* v = got_.Last("Ev_MT_GetAPIVersion_Rsp").Body<mt::TMTAPIVersionInfo>(1);
  ASSERT_NE(nullptr, v);
  EXPECT_EQ("mc", v->apitype());
  EXPECT_EQ("2.1", v->version());
  EXPECT_EQ(3u, v->api_level());
}

TEST_F(MeetingCallBackTest, PagingRule) {
  const struct {
    const char* event;
    const char* array;
    int n;
    const char* extra;
    std::vector<u32> pages;  // element counts of the pages
  } kCases[] = {
      {"Ev_MT_RestGetPersonalTemplatesList_Req", "personal_templates", 9, "", {4, 4, 1}},
      {"Ev_MT_RestGetPersonalTemplatesList_Req", "personal_templates", 8, "", {4, 4}},
      {"Ev_MT_RestGetCommonTemplateList_Req", "public_templates", 4, "", {4}},
      {"Ev_MT_RestGetCommonTemplateList_Req", "public_templates", 0, "", {0}},
      {"Ev_MT_RestGetRecordList_Req", "recorders", 9, "", {8, 1}},
      {"Ev_MT_RestGetConfTerminalList_Req", "mts", 0, "", {0}},
      {"Ev_MT_RestGetBookConferenceList_Req", "booked_confs", 9, "\"total\":9,", {4, 4, 1}},
      {"Ev_MT_RestGetBookConferenceList_Req", "booked_confs", 3, "\"total\":0,", {0}},
      {"Ev_MT_RestGetBookConferenceList_Req", "booked_confs", 0, "\"total\":5,", {}},
      {"Ev_MT_RestGetConferenceList_Req", "confs", 5, "\"total\":\"x\",", {0}},
      {"Ev_MT_RestGetConferenceList_Req", "confs", 2, "\"total\":-4,", {0}},
      {"Ev_MT_RestGetInviteMembersOfPerTemplate_Req", "invite_members", 257, "\"total\":257,", {256, 1}},
  };
  for (const auto& c : kCases) {
    Reply(c.event, 200, Elements(c.array, c.n, c.extra));
    const std::string rsp = RestRspName(c.event), fin = RestFinName(c.event);
    std::vector<std::string> want(c.pages.size(), rsp);
    want.push_back(fin);
    ASSERT_EQ(want, got_.Names()) << c.event << " " << c.n << " " << c.extra;
    std::vector<Got> all = got_.All();
    for (size_t i = 0; i < c.pages.size(); i++) {
      EXPECT_EQ(1000u, all[i].ErrorId());
      EXPECT_EQ("9*1", all[i].session);
      const auto* list = all[i].bodies.size() > 1 ? all[i].bodies[1].get() : nullptr;
      ASSERT_NE(nullptr, list);
      const auto* fd = list->GetDescriptor();
      const google::protobuf::FieldDescriptor* rep = nullptr;
      for (int f = 0; f < fd->field_count(); f++)
        if (fd->field(f)->is_repeated()) rep = fd->field(f);
      ASSERT_NE(nullptr, rep);
      EXPECT_EQ(static_cast<int>(c.pages[i]), list->GetReflection()->FieldSize(*list, rep)) << c.event << " " << i;
      if (const auto* count = fd->FindFieldByName(fd->FindFieldByName("dwCount") ? "dwCount" : "count")) {
        EXPECT_EQ(c.pages[i], list->GetReflection()->GetUInt32(*list, count));
      }
    }
    EXPECT_TRUE(all.back().bodies.empty());
    EXPECT_EQ("9*1", all.back().session);
  }
  // Invite members are read with their converter.
  Reply("Ev_MT_RestGetInviteMembersOfPerTemplate_Req", 200,
        "{\"success\":true,\"total\":1,\"template_id\":\"T\",\"invite_members\":[{\"name\":\"n\",\"account\":\"a\","
        "\"account_type\":7,\"protocol\":1}]}");
  const auto* inv = got_.Last("Ev_MT_RestGetInviteMembersOfPerTemplate_Rsp").Body<mt::TMTPerInviteMemberList>(1);
  ASSERT_NE(nullptr, inv);
  EXPECT_EQ("T", inv->templateid());
  ASSERT_EQ(1, inv->invitemembers_size());
  EXPECT_EQ(mt::emAddrIP, inv->invitemembers(0).accounttype());
  EXPECT_EQ(mt::emsip, inv->invitemembers(0).protocol());
}

TEST_F(MeetingCallBackTest, FailuresAndUnreadableReplies) {
  const struct {
    const char* event;
    int64_t status;
    const char* body;
    std::vector<std::string> posted;
    u32 id;
  } kCases[] = {
      {"Ev_MT_RestStopRecord_Req", 200, "", {"Ev_MT_RestStopRecord_Rsp"}, 200},
      {"Ev_MT_RestGetPerTemplateByID_Req", 404, "", {"Ev_MT_RestGetPerTemplateByID_Rsp"}, 404},
      {"Ev_MT_RestGetPerTemplateByID_Req", 200, "{}", {"Ev_MT_RestGetPerTemplateByID_Rsp"}, 10000},
      {"Ev_MT_RestGetPerTemplateByID_Req", 200, "[1,2]", {"Ev_MT_RestGetPerTemplateByID_Rsp"}, 10000},
      {"Ev_MT_RestGetPerTemplateByID_Req", 200, "neither", {"Ev_MT_RestGetPerTemplateByID_Rsp"}, 10000},
      {"Ev_MT_RestGetPerTemplateByID_Req", 200, "<other/>", {"Ev_MT_RestGetPerTemplateByID_Rsp"}, 10000},
      {"Ev_MT_RestGetPerTemplateByID_Req", 200, "{\"success\":[1]}", {"Ev_MT_RestGetPerTemplateByID_Rsp"}, 10000},
      {"Ev_MT_RestCreatePersonalTemplate_Req", 200, "{\"success\":true,\"template_id\":5}",
       {"Ev_MT_RestCreatePersonalTemplate_Rsp"}, 10000},
      {"Ev_MT_RestGetPerTemplateByID_Req", 200, "<errorCode><code>33</code></errorCode>",
       {"Ev_MT_RestGetPerTemplateByID_Rsp"}, 33},
      {"Ev_MT_RestGetPerTemplateByID_Req", 200, "{\"success\":false,\"error_code\":21,\"description\":\"d\"}",
       {"Ev_MT_RestGetPerTemplateByID_Rsp"}, 21},
      {"Ev_MT_RestDeletePersonalTemplate_Req", 200, "{\"success\":false,\"error_code\":10002}",
       {"Ev_MT_RestUserTokenExpired_Ntf", "Ev_MT_RestDeletePersonalTemplate_Rsp"}, 10002},
      {"", 500, "", {"Ev_MT_RestApiHeartBeatErr_Ntf"}, 500},
      {"", 200, "{\"success\":false,\"error_code\":7}", {"Ev_MT_RestApiHeartBeatErr_Ntf"}, 7},
      {"Ev_MT_RestSomething_Cmd", 500, "", {}, 0},
  };
  for (const auto& c : kCases) {
    Reply(c.event, c.status, c.body);
    ASSERT_EQ(c.posted, got_.Names()) << c.event << " " << c.status << " " << c.body;
    if (c.posted.empty()) continue;
    EXPECT_EQ(c.id, got_.Last(c.posted.back()).ErrorId()) << c.event << " " << c.body;
  }
  // 503 for the account information echoes the account that was sent.
  TRestAccountRecord rec;
  memset(&rec, 0, sizeof(rec));
  snprintf(rec.m_achEmail, sizeof(rec.m_achEmail), "%s", "b@x");
  rec.m_bMale = 1;
  TRestReqContext* ctx = Ctx("Ev_MT_RestGetAccountInfo_Req", mt::emPlatformAPI, true);
  SetExtra(ctx, &rec, sizeof(rec));
  got_.Clear();
  Call(&ApiCallBack_Meeting, ctx, 503, "");
  Got g = got_.Last("Ev_MT_RestGetAccountInfo_Rsp");
  EXPECT_EQ(503u, g.ErrorId());
  ASSERT_NE(nullptr, g.Body<mt::TMTAccountManagerSystem>(1));
  EXPECT_EQ("b@x", g.Body<mt::TMTAccountManagerSystem>(1)->email());
  EXPECT_TRUE(g.Body<mt::TMTAccountManagerSystem>(1)->male());
}

TEST_F(MeetingCallBackTest, SignInRowsAndTheDigestChallenge) {
  // A token that does not fit is refused, not cut.
  Reply("Ev_MT_RestGetPlatformAccountToken_Req", 200, "{\"success\":true,\"account_token\":\"" + Repeat('t', 200) + "\"}");
  EXPECT_EQ(10000u, got_.Last("Ev_MT_RestGetPlatformAccountToken_Rsp").ErrorId());
  EXPECT_EQ(0u, RestLoginState().m_bAccountToken.load());
  Reply("Ev_MT_RestGetPlatformAccountToken_Req", 200, "{\"success\":true,\"account_token\":\"" + Repeat('t', 128) + "\"}");
  Got g = got_.Last("Ev_MT_RestGetPlatformAccountToken_Rsp");
  ASSERT_NE(nullptr, g.Body<mt::TString>(1));
  EXPECT_EQ(Repeat('t', 128), g.Body<mt::TString>(1)->value());
  EXPECT_EQ("", g.session) << "sign-in replies go to the subscribers";
  EXPECT_EQ(1u, RestLoginState().m_bAccountToken.load());

  {
    TRestSignIn& s = RestSignIn();
    std::lock_guard<std::mutex> l(s.m_cLock);
    s.m_cKeptLogin.Clear();
    s.m_cKeptLogin.SetMsgId("Ev_MT_RestPlatformAPILogin_Req");
    s.m_bHasKeptLogin = true;
  }
  const std::string challenge =
      "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"r\", nonce=\"n1\", qop=\"auth\"\r\n\r\n";
  Reply("Ev_MT_RestPlatformAPILogin_Req", 401, "", challenge, mt::emPlatformAPI);
  EXPECT_EQ(std::vector<std::string>{"Ev_MT_RestPlatformAPILogin_Req"}, got_.Names());
  Reply("Ev_MT_RestPlatformAPILogin_Req", 401, "", challenge, mt::emUnknownAPI);
  EXPECT_EQ(std::vector<std::string>{"Ev_MT_RestPlatformAPILogin_Rsp"}, got_.Names());
  EXPECT_EQ(401u, got_.Last("Ev_MT_RestPlatformAPILogin_Rsp").ErrorId());
  Reply("Ev_MT_RestPlatformAPILogin_Req", 500, "", "", mt::emPlatformAPI);
  EXPECT_EQ(500u, got_.Last("Ev_MT_RestPlatformAPILogin_Rsp").ErrorId());

  Reply("Ev_MT_RestPlatformAPILogin_Req", 200, "{\"success\":true,\"username\":\"alice\",\"token\":\"tk\"}", "",
        mt::emUnknownAPI);
  EXPECT_EQ((std::vector<std::string>{"Ev_MT_RestPlatformAPILogin_Rsp", "Ev_MtIsv_Token_Ntf"}), got_.Names());
  EXPECT_EQ("alice", got_.Last("Ev_MT_RestPlatformAPILogin_Rsp").Body<mt::TString>(1)->value());
  EXPECT_EQ("tk", got_.Last("Ev_MtIsv_Token_Ntf").Body<mt::TString>()->value());

  // The account information: its eleven members, text only (the last a flag).
  Reply("Ev_MT_RestGetAccountInfo_Req", 200,
        "{\"success\":true,\"result_data\":{\"user\":{\"stid\":\"s\",\"account\":\"a\",\"email\":\"e\",\"e164\":\"1\","
        "\"mobile\":\"m\",\"name\":\"n\",\"jid\":\"j\",\"device_type\":\"d\",\"user_domain_stid\":\"u\","
        "\"ext_num\":7,\"default_user_domain_admin\":true}}}");
  const auto* u = got_.Last("Ev_MT_RestGetAccountInfo_Rsp").Body<mt::TMTWbParse_Velt_EntUser>(1);
  ASSERT_NE(nullptr, u);
  EXPECT_EQ("s", u->stid());
  EXPECT_EQ("e", u->entmail());
  EXPECT_EQ("m", u->mobilenum());
  EXPECT_EQ("n", u->entname());
  EXPECT_EQ("u", u->userdomainstid());
  EXPECT_FALSE(u->has_extnum()) << "a number is not taken";
  EXPECT_TRUE(u->defaultuserdomainadmin());
  Reply("Ev_MT_RestGetAccountInfo_Req", 200, "{\"success\":true,\"result_data\":[]}");
  ASSERT_NE(nullptr, got_.Last("Ev_MT_RestGetAccountInfo_Rsp").Body<mt::TMTWbParse_Velt_EntUser>(1));
  EXPECT_EQ(10000u, got_.Last("Ev_MT_RestGetAccountInfo_Rsp").ErrorId());
}

// An account information without the name of its user is no account
// information: a failure (with an empty user), and the log names what could
// not be read (the names, never the values). Other members of another type
// are left empty.
TEST_F(MeetingCallBackTest, AnAccountInformationShortOfItsUserIsAFailureWithALogLine) {
  const struct {
    const char* what;
    const char* body;
    const char* line;
    u32 id;
  } kCases[] = {
      {"no result_data", "{\"success\":true}", "account information without a user object", 10000},
      {"no user", "{\"success\":true,\"result_data\":{}}", "account information without a user object", 10000},
      {"user not an object", "{\"success\":true,\"result_data\":{\"user\":\"alice\"}}",
       "account information without a user object", 10000},
      {"a name of another type",
       "{\"success\":true,\"result_data\":{\"user\":{\"stid\":\"s1\",\"name\":[\"secret-name\"],"
       "\"e164\":512,\"jid\":null}}}",
       "account information: e164, name not text, left empty", 10000},
      {"no name", "{\"success\":true,\"result_data\":{\"user\":{\"stid\":\"s1\"}}}",
       "account information unreadable", 10000},
      {"a number beside the name", "{\"success\":true,\"result_data\":{\"user\":{\"stid\":\"s\",\"name\":\"n\","
       "\"e164\":512}}}", "account information: e164 not text, left empty", 1000},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    mtlogtest::LogLines log;
    Reply("Ev_MT_RestGetAccountInfo_Req", 200, c.body);
    const Got g = got_.Last("Ev_MT_RestGetAccountInfo_Rsp");
    EXPECT_EQ(c.id, g.ErrorId());
    const auto* u = g.Body<mt::TMTWbParse_Velt_EntUser>(1);
    ASSERT_NE(nullptr, u);
    EXPECT_EQ(c.id == 1000 ? "s" : "", u->stid());
    EXPECT_TRUE(log.Has(c.line)) << log.Text();
    EXPECT_FALSE(log.Has("secret-name")) << log.Text();
  }
  mtlogtest::LogLines log;
  Reply("Ev_MT_RestGetAccountInfo_Req", 200,
        "{\"success\":true,\"result_data\":{\"user\":{\"stid\":\"s\",\"name\":\"n\"}}}");
  EXPECT_EQ(1000u, got_.Last("Ev_MT_RestGetAccountInfo_Rsp").ErrorId());
  EXPECT_FALSE(log.Has("account information")) << log.Text();
}

}  // namespace
}  // namespace resttest
