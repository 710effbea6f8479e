// End to end on the real bus: a probe sends requests under their REST names
// with its session string and a path, "rest" sends them, the platform fake
// answers, the probe receives what the reply side posts.
#include "reply_test_util.h"

namespace resttest {
namespace {

class ReplyE2eTest : public RestTest {
 protected:
  void Login(const std::string& user = "alice") {
    mt::TMTMicroBlogLogin login;
    login.set_username(user);
    login.set_password("secret");
    ASSERT_EQ(0u, client().Request("Ev_MT_RestPlatformAPILogin_Req", {&login}));
  }
  static std::string List(const char* array, int n, bool total) {
    std::string s = std::string("{\"success\":true,") + (total ? "\"total\":" + std::to_string(n) + "," : "") + "\"" +
                    array + "\":[";
    for (int i = 0; i < n; i++) s += std::string(i ? "," : "") + "{\"id\":\"x" + std::to_string(i) + "\"}";
    return s + "]}";
  }
};

TEST_F(ReplyE2eTest, EachSignInRoadEndsInOneLoginAnswer) {
  const struct {
    int type;
    bool secure;
    const char* path;
    size_t attempts;
    bool tokenNtf;
  } kRoads[] = {
      {0, false, "/api5/login", 1, false},
      {3, false, "/api/v1/system/digest_login", 2, true},
      {1, true, "/api5/slogin", 2, false},
  };
  client().Subscribe({"Ev_MT_RestPlatformAPILogin_Rsp", "Ev_MtIsv_Token_Ntf"});
  for (const auto& r : kRoads) {
    SetPlatform(r.type, true, r.secure);
    if (!MtRestIsRunning()) StartRest();
    GetToken();
    client().Clear();
    platform().ClearRecords();
    Login();
    ASSERT_TRUE(client().Wait("Ev_MT_RestPlatformAPILogin_Rsp")) << r.type;
    EXPECT_EQ(1000u, client().Last("Ev_MT_RestPlatformAPILogin_Rsp").ErrorId()) << r.type;
    EXPECT_EQ("alice", client().Last("Ev_MT_RestPlatformAPILogin_Rsp").Body<mt::TString>(1)->value());
    if (r.tokenNtf) {
      ASSERT_TRUE(client().Wait("Ev_MtIsv_Token_Ntf"));
      // The token the platform's account store issued to this user.
      const std::string token = client().Last("Ev_MtIsv_Token_Ntf").Body<mt::TString>()->value();
      EXPECT_EQ(std::optional<std::string>("alice"), platform().accounts()->UserOfToken(token));
    }
    EXPECT_EQ(r.attempts, platform().RequestsTo(r.path).size()) << r.type;
    // Nothing more comes: one answer per login.
    EXPECT_FALSE(client().Wait("Ev_MT_RestPlatformAPILogin_Rsp", 2, 300)) << r.type;
    EXPECT_EQ(r.tokenNtf ? 1u : 0u, client().Count("Ev_MtIsv_Token_Ntf"));
  }
}

TEST_F(ReplyE2eTest, ListsComeBackByTheSessionStringInPages) {
  StartRest();
  GetToken();
  platform().Script("GET", "/api/v1/mc/booked_confs", cloudsim::Response::Json(200, List("booked_confs", 9, true)));
  platform().Script("GET", "/api/v1/mc/virtual_meeting_rooms",
                    cloudsim::Response::Json(200, List("virtual_meeting_rooms", 5, false)));
  const std::vector<std::string> path = {"3*0"};
  mt::TMTConditionOfConfList cond;
  ASSERT_EQ(0u, client().Request("Ev_MT_RestGetBookConferenceList_Req", {&cond}, path));
  // Not subscribed: these answers reach the probe by its session string.
  ASSERT_TRUE(client().Wait("Ev_MT_RestGetBookConferenceList_Fin_Rsp"));
  std::vector<Got> pages = client().Named("Ev_MT_RestGetBookConferenceList_Rsp");
  ASSERT_EQ(3u, pages.size());
  const u32 kCounts[] = {4, 4, 1};
  for (size_t i = 0; i < 3; i++) {
    EXPECT_EQ(1000u, pages[i].ErrorId());
    const auto* list = pages[i].Body<mt::TMTBookConferenceList>(1);
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(kCounts[i], list->count());
    EXPECT_EQ(9u, list->total());
    EXPECT_EQ(path, pages[i].path);
  }
  mt::TMTVConfListReq rooms;
  ASSERT_EQ(0u, client().Request("Ev_MT_RestGetVConfList_Req", {&rooms}));
  ASSERT_TRUE(client().Wait("Ev_MT_RestGetVConfList_Fin_Rsp"));
  pages = client().Named("Ev_MT_RestGetVConfList_Rsp");
  ASSERT_EQ(2u, pages.size());
  EXPECT_EQ(4, pages[0].Body<mt::TMTVConfList>(1)->confinfo_size());
  EXPECT_EQ("x4", pages[1].Body<mt::TMTVConfList>(1)->confinfo(0).confid());
}

TEST_F(ReplyE2eTest, AccountInformationAndPushServer) {
  setenv(MT_REST_PUSH_PORT_ENV, std::to_string(platform().port()).c_str(), 1);
  StartRest();
  GetToken();
  platform().Script("GET", "/api/v1/esb/account_info",
                    cloudsim::Response::Json(200, "{\"success\":true,\"result_data\":{\"user\":{\"account\":\"alice\","
                                                  "\"stid\":\"st-1\",\"name\":\"Alice\","
                                                  "\"e164\":\"0512\",\"jid\":\"a@x\"}}}"));
  client().Subscribe({"Ev_MT_RestGetAccountInfo_Rsp"});
  mt::TMTAccountManagerSystem acc;
  acc.set_username("alice");
  ASSERT_EQ(0u, client().Request("Ev_MT_RestGetAccountInfo_Req", {&acc}));
  ASSERT_TRUE(client().Wait("Ev_MT_RestGetAccountInfo_Rsp"));
  const auto* user = client().Last("Ev_MT_RestGetAccountInfo_Rsp").Body<mt::TMTWbParse_Velt_EntUser>(1);
  ASSERT_NE(nullptr, user);
  EXPECT_EQ("0512", user->e164());
  EXPECT_EQ("a@x", user->jid());

  platform().Script("POST", "/ns/mt/logout",
                    cloudsim::Response::Json(200, "{\"success\":false,\"errorcode\":1201}"));
  mt::TMTPushSrvReq push;
  push.set_username("alice");
  push.set_qendeviceid("dev-1");
  push.set_srvip(LoopbackNetIp());
  ASSERT_EQ(0u, client().Request("Ev_MT_PushSrvLogin_Req", {&push}));
  ASSERT_TRUE(client().Wait("Ev_MT_PushSrvLogin_Rsp"));
  EXPECT_TRUE(client().Last("Ev_MT_PushSrvLogin_Rsp").Body<mt::TMTPushSrvResult>()->success());
  mt::TString dev;
  dev.set_value("dev-1");
  ASSERT_EQ(0u, client().Request("Ev_MT_PushSrvLogout_Req", {&dev}));
  ASSERT_TRUE(client().Wait("Ev_MT_PushSrvLogout_Rsp"));
  EXPECT_FALSE(client().Last("Ev_MT_PushSrvLogout_Rsp").Body<mt::TMTPushSrvResult>()->success());
  EXPECT_EQ(1201u, client().Last("Ev_MT_PushSrvLogout_Rsp").Body<mt::TMTPushSrvResult>()->errorcode());
}

TEST_F(ReplyE2eTest, ExpiredTokenNotifiesAndTheTokenRetryFires) {
  UseManualClock();
  StartRest();
  GetToken();
  client().Subscribe({"Ev_MT_RestUserTokenExpired_Ntf", "Ev_MT_RestGetGroup_Rsp"});
  platform().Script("GET", "/api5/department/getGroup",
                    cloudsim::Response::Text(200, "<errorCode><code>10002</code><error>token</error></errorCode>",
                                             "application/xml"));
  const size_t tokens = platform().RequestsTo("/api5/accountToken").size();
  ASSERT_EQ(0u, client().Request("Ev_MT_RestGetGroup_Req"));
  ASSERT_TRUE(client().Wait("Ev_MT_RestUserTokenExpired_Ntf"));
  EXPECT_EQ(0u, client().Count("Ev_MT_RestGetGroup_Rsp")) << "the notification stands for the answer";
  EXPECT_EQ(0u, RestLoginState().m_bAccountToken.load());
  ASSERT_TRUE(AdvanceUntil([&] { return platform().RequestsTo("/api5/accountToken").size() > tokens; }, 12000));
  EXPECT_TRUE(Eventually([] { return RestLoginState().m_bAccountToken.load() == 1; }));
}

TEST_F(ReplyE2eTest, CookieOfAReplyGoesWithTheNextRequest) {
  StartRest();
  GetToken();
  platform().Script("GET", "/api/v1/vc/confs", [](const cloudsim::RecordedRequest&) {
    cloudsim::Response r = cloudsim::Response::Json(200, "{\"success\":true,\"total\":0,\"confs\":[]}");
    r.headers.push_back({"Set-Cookie", "CONFS=c-1; Path=/"});
    return r;
  });
  mt::TMTGetIntanceConfList cond;
  ASSERT_EQ(0u, client().Request("Ev_MT_RestGetConferenceList_Req", {&cond}));
  ASSERT_TRUE(client().Wait("Ev_MT_RestGetConferenceList_Fin_Rsp"));
  ASSERT_EQ(0u, client().Request("Ev_MT_RestGetConferenceList_Req", {&cond}));
  ASSERT_TRUE(client().Wait("Ev_MT_RestGetConferenceList_Fin_Rsp", 2));
  auto reqs = platform().RequestsTo("/api/v1/vc/confs");
  ASSERT_EQ(2u, reqs.size());
  EXPECT_EQ(std::string::npos, reqs[0].Header("Cookie").value_or("").find("CONFS=c-1"));
  EXPECT_NE(std::string::npos, reqs[1].Header("Cookie").value_or("").find("CONFS=c-1"));
}


TEST_F(ReplyE2eTest, BadRepliesAreAnsweredAndTheStackKeepsServing) {
  StartRest();
  GetToken();
  auto Chunked = [](std::string body) {
    cloudsim::Response r = cloudsim::Response::Json(200, std::move(body));
    r.framing = cloudsim::Framing::kChunked;
    r.chunk_sizes = {3};
    return r;
  };
  auto Gzip = [](std::string body) {
    cloudsim::Response r = cloudsim::Response::Json(200, std::move(body));
    r.encoding = cloudsim::Encoding::kGzip;
    return r;
  };
  const struct {
    cloudsim::Response reply;
    u32 id;
  } kCases[] = {
      {cloudsim::Response::Text(200, "not json, not xml"), 10000},
      {cloudsim::Response::Json(200, "[]"), 10000},
      {cloudsim::Response::Json(200, "{}"), 10000},
      {cloudsim::Response::Json(200, "7"), 10000},
      {cloudsim::Response::Json(200, "{\"success\":{}}"), 10000},
      {cloudsim::Response::Text(200, ""), 200},
      {cloudsim::Response::Text(503, "busy"), 503},
      {cloudsim::Response::Text(200, "<errorCode><error>no code</error></errorCode>", "application/xml"), 0},
      {cloudsim::Response::Json(200, "{\"success\":false,\"error_code\":\"12\"}"), 0},
      {cloudsim::Response::Json(200, "{\"success\":true,\"pad\":\"" + std::string(200000, 'p') + "\"}"), 1000},
      {Chunked("{\"success\":true}"), 1000},
      {Gzip("{\"success\":true}"), 1000},
  };
  // Not subscribed: the answers come back by the session string.
  mt::TString id;
  id.set_value("t1");
  size_t n = 0;
  for (const auto& c : kCases) {
    platform().Script("GET", "/api/v1/mc/personal_templates/t1", c.reply);
    ASSERT_EQ(0u, client().Request("Ev_MT_RestGetPerTemplateByID_Req", {&id}));
    ASSERT_TRUE(client().Wait("Ev_MT_RestGetPerTemplateByID_Rsp", ++n)) << c.reply.body.substr(0, 40);
    EXPECT_EQ(c.id, client().Last("Ev_MT_RestGetPerTemplateByID_Rsp").ErrorId()) << c.reply.body.substr(0, 40);
  }

  // A transfer that ends without a reply: status 0.
  cloudsim::Response cut = cloudsim::Response::Raw("H");
  cut.reset_after = true;
  platform().Script("GET", "/api/v1/mc/personal_templates/t1", cut);
  ASSERT_EQ(0u, client().Request("Ev_MT_RestGetPerTemplateByID_Req", {&id}));
  ASSERT_TRUE(client().Wait("Ev_MT_RestGetPerTemplateByID_Rsp", ++n));
  EXPECT_EQ(0u, client().Last("Ev_MT_RestGetPerTemplateByID_Rsp").ErrorId());

  // A reply cut off in its body is no reply, though its head said 200 and
  // what came of the body reads as a success.
  cloudsim::Response shortened = cloudsim::Response::Raw(
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"success\":true}");
  shortened.close = true;
  platform().Script("GET", "/api/v1/mc/personal_templates/t1", shortened);
  ASSERT_EQ(0u, client().Request("Ev_MT_RestGetPerTemplateByID_Req", {&id}));
  ASSERT_TRUE(client().Wait("Ev_MT_RestGetPerTemplateByID_Rsp", ++n));
  EXPECT_EQ(0u, client().Last("Ev_MT_RestGetPerTemplateByID_Rsp").ErrorId());

  // Callbacks reached without a context while the stack runs: nothing posted, nothing freed twice.
  for (loHttpCompletionCallback cb :
       {&ApiCallBack_, &ApiCallBack_Meeting, &VConfApiCallBack_, &PushApiCallBack_})
    EXPECT_EQ(0, cb(0, 200, "{\"success\":true}", 16, nullptr, 0, nullptr));

  // Negative and huge totals: an empty page and the closing answer.
  for (const char* total : {"-3", "4294967296"}) {
    platform().Script("GET", "/api/v1/mc/booked_confs",
                      cloudsim::Response::Json(
                          200, std::string("{\"success\":true,\"total\":") + total +
                                   ",\"booked_confs\":[{\"name\":\"a\"},{\"name\":\"b\"}]}"));
    client().Clear();
    mt::TMTConditionOfConfList cond;
    ASSERT_EQ(0u, client().Request("Ev_MT_RestGetBookConferenceList_Req", {&cond}));
    ASSERT_TRUE(client().Wait("Ev_MT_RestGetBookConferenceList_Fin_Rsp")) << total;
    const std::vector<Got> pages = client().Named("Ev_MT_RestGetBookConferenceList_Rsp");
    ASSERT_EQ(1u, pages.size()) << total;
    EXPECT_EQ(0u, pages[0].Body<mt::TMTBookConferenceList>(1)->total()) << total;
    EXPECT_EQ(0, pages[0].Body<mt::TMTBookConferenceList>(1)->bookconflist_size()) << total;
  }
  EXPECT_TRUE(MtRestIsRunning());
}

}  // namespace
}  // namespace resttest
