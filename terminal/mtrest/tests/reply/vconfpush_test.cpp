// VConfApiCallBack_ and PushApiCallBack_: results, the room list's pages,
// the value maps of the detail and resource replies, failures.
#include "reply_test_util.h"

namespace resttest {
namespace {

class VConfPushTest : public RestTest {
 protected:
  void Reply(loHttpCompletionCallback cb, const std::string& event, int64_t status, const std::string& body,
             const std::string& headers = "") {
    got_.Clear();
    Call(cb, Ctx(event, mt::emMeetingAPI, true, {"8*1"}), status, body, headers);
  }
  static std::string Rooms(int n) {
    std::string s = "{\"success\":true,\"virtual_meeting_rooms\":[";
    for (int i = 0; i < n; i++)
      s += std::string(i ? "," : "") + "{\"id\":\"r" + std::to_string(i) +
           "\",\"status\":1,\"exclusive_users\":[{\"name\":\"x\",\"account\":\"y\",\"account_type\":9}]}";
    return s + "]}";
  }
  Captured got_;
};

TEST_F(VConfPushTest, RoomListInPagesOfFour) {
  const struct {
    int rooms;
    std::vector<int> pages;
  } kCases[] = {{0, {}}, {4, {4}}, {5, {4, 1}}, {9, {4, 4, 1}}};
  for (const auto& c : kCases) {
    Reply(&VConfApiCallBack_, "Ev_MT_RestGetVConfList_Req", 200, Rooms(c.rooms));
    std::vector<std::string> want(c.pages.size(), "Ev_MT_RestGetVConfList_Rsp");
    want.push_back("Ev_MT_RestGetVConfList_Fin_Rsp");
    ASSERT_EQ(want, got_.Names()) << c.rooms;
    std::vector<Got> all = got_.All();
    for (size_t i = 0; i < c.pages.size(); i++) {
      EXPECT_TRUE(all[i].Body<mt::TMTVConfResult>(0)->success());
      ASSERT_NE(nullptr, all[i].Body<mt::TMTVConfList>(1));
      EXPECT_EQ(c.pages[i], all[i].Body<mt::TMTVConfList>(1)->confinfo_size());
      EXPECT_EQ("8*1", all[i].session);
    }
  }
  const mt::TMTVConfInfo& room = got_.All()[0].Body<mt::TMTVConfList>(1)->confinfo(0);
  EXPECT_EQ("r0", room.confid());
  EXPECT_EQ(mt::emVConf_Busy, room.confstatus());
  ASSERT_EQ(1, room.exuser_size());
  EXPECT_EQ(mt::emAddrIP, room.exuser(0).accounttype());
  // A room without "exclusive_users" has none.
  Reply(&VConfApiCallBack_, "Ev_MT_RestGetVConfList_Req", 200, "{\"success\":true,\"virtual_meeting_rooms\":[{}]}");
  EXPECT_EQ(0, got_.All()[0].Body<mt::TMTVConfList>(1)->confinfo(0).exuser_size());
}

TEST_F(VConfPushTest, DetailAndResourceValueMaps) {
  Reply(&VConfApiCallBack_, "Ev_MT_RestGetVConfDetailInfo_Req", 200,
        "{\"success\":true,\"name\":\"room\",\"call_mode\":0,\"encrypted_type\":3,\"max_join_mt\":100,"
        "\"video_formats\":[{\"format\":6,\"resolution\":16}],\"exclusive_user\":[{\"acount\":\"q\"}]}");
  const auto* d = got_.Last("Ev_MT_RestGetVConfDetailInfo_Rsp").Body<mt::TMTVConfDetailInfo>(1);
  ASSERT_NE(nullptr, d);
  EXPECT_EQ("room", d->virtualroomname());
  EXPECT_EQ(mt::emAnswerModeManu, d->answermode());
  EXPECT_EQ(mt::emSM4, d->encryptedtype());
  EXPECT_EQ(mt::emMaxJoinMt_8, d->maxjoinmt());
  EXPECT_EQ(mt::emVH265, d->videoformatlist(0).videoformat());
  EXPECT_EQ(mt::emMtV3840x2160, d->videoformatlist(0).resolution());
  EXPECT_EQ("q", d->exuser(0).account());
  // No "recorder": a record all the same.
  EXPECT_TRUE(d->has_record());
  EXPECT_EQ(mt::emNotPublishMode, d->record().publishmode());
  EXPECT_EQ(mt::emDisableRecordMode, d->record().recordmode());
  EXPECT_FALSE(d->record().doubleflow());
  EXPECT_EQ("", d->record().vrsid());
  EXPECT_EQ(mt::emMcuSmartMix, d->mixinfo().mode());
  for (const char* call : {"2", "\"0\""}) {
    Reply(&VConfApiCallBack_, "Ev_MT_RestGetVConfDetailInfo_Req", 200,
          std::string("{\"success\":true,\"call_mode\":") + call + "}");
    EXPECT_EQ(mt::emAnswerModeAuto,
              got_.Last("Ev_MT_RestGetVConfDetailInfo_Rsp").Body<mt::TMTVConfDetailInfo>(1)->answermode())
        << call;
  }
  Reply(&VConfApiCallBack_, "Ev_MT_RestGetVConfResource_Req", 200,
        "{\"success\":true,\"resource_type\":2,\"resources\":[{\"name\":\"a\",\"resolution\":12},{\"name\":\"b\","
        "\"resolution\":\"12\"},{\"name\":\"c\"}]}");
  const auto* r = got_.Last("Ev_MT_RestGetVConfResource_Rsp").Body<mt::TMTVConfResources>(1);
  ASSERT_NE(nullptr, r);
  EXPECT_EQ(mt::emResourceType_LimitPR, r->resourcetype());
  ASSERT_EQ(3, r->resource_size());
  EXPECT_EQ(mt::emMtHD720p1280x720, r->resource(0).resolution());
  EXPECT_FALSE(r->resource(1).has_resolution());
  EXPECT_FALSE(r->resource(2).has_resolution());
  Reply(&VConfApiCallBack_, "Ev_MT_RestCreateVirtualConf_Req", 200,
        "{\"success\":true,\"template_id\":\"tp\",\"description\":\"made\"}");
  const auto* cr = got_.Last("Ev_MT_RestCreateVirtualConf_Rsp").Body<mt::TMTVConfResult>(0);
  EXPECT_EQ("tp", cr->templateid());
  EXPECT_EQ("made", cr->description());
}

TEST_F(VConfPushTest, VirtualRoomFailures) {
  const struct {
    const char* event;
    int64_t status;
    const char* body;
    std::vector<std::string> posted;
    u32 code;
  } kCases[] = {
      {"Ev_MT_RestGetVConfDetailInfo_Req", 404, "", {"Ev_MT_RestGetVConfDetailInfo_Rsp"}, 10000},
      {"Ev_MT_RestGetVConfList_Req", 200, "{\"success\":false,\"error_code\":10002,\"description\":\"x\"}",
       {"Ev_MT_RestUserTokenExpired_Ntf", "Ev_MT_RestGetVConfList_Rsp"}, 10002},
      {"Ev_MT_RestGetVConfList_Req", 200, "<errorCode><code>10102</code></errorCode>",
       {"Ev_MT_RestUserSessionExpired_Ntf", "Ev_MT_RestGetVConfList_Rsp"}, 10102},
      {"Ev_MT_RestGetVConfList_Req", 200, "{}", {"Ev_MT_RestGetVConfList_Rsp"}, 10000},
      {"Ev_MT_RestGetVConfList_Req", 200, "junk", {"Ev_MT_RestGetVConfList_Rsp"}, 10000},
      {"Ev_MT_RestGetVConfList_Req", 200, "<root/>", {"Ev_MT_RestGetVConfList_Rsp"}, 10000},
      {"Ev_MT_RestGetVConfList_Req", 200, "{\"success\":true,\"virtual_meeting_rooms\":7}",
       {"Ev_MT_RestGetVConfList_Rsp"}, 10000},
      {"Ev_MT_RestGetVConfResource_Req", 200, "{\"success\":true,\"resources\":[{\"total\":\"9\"}]}",
       {"Ev_MT_RestGetVConfResource_Rsp"}, 10000},
      {"Ev_MT_RestOther_Req", 200, "{\"success\":true}", {}, 0},
  };
  for (const auto& c : kCases) {
    Reply(&VConfApiCallBack_, c.event, c.status, c.body);
    ASSERT_EQ(c.posted, got_.Names()) << c.event << " " << c.body;
    if (c.posted.empty()) continue;
    const auto* res = got_.Last(c.posted.back()).Body<mt::TMTVConfResult>(0);
    ASSERT_NE(nullptr, res) << c.body;
    EXPECT_FALSE(res->success());
    EXPECT_EQ(c.code, res->errorcode()) << c.body;
    EXPECT_EQ(1u, got_.Last(c.posted.back()).bodies.size()) << "the result alone";
  }
}

TEST_F(VConfPushTest, PushServerResults) {
  const struct {
    const char* event;
    int64_t status;
    const char* body;
    const char* posted;
    bool success;
    bool hasCode;
    u32 code;
  } kCases[] = {
      {"Ev_MT_PushSrvLogin_Req", 200, "{\"success\":true}", "Ev_MT_PushSrvLogin_Rsp", true, false, 0},
      {"Ev_MT_PushSrvLogout_Req", 200, "{\"success\":false,\"errorcode\":1001}", "Ev_MT_PushSrvLogout_Rsp", false, true,
       1001},
      {"Ev_MT_PushSrvLogin_Req", 200, "{\"success\":false}", "Ev_MT_PushSrvLogin_Rsp", false, true, 0},
      {"Ev_MT_PushSrvLogin_Req", 200, "", "Ev_MT_PushSrvLogin_Rsp", false, true, 4000},
      {"Ev_MT_PushSrvLogin_Req", 500, "x", "Ev_MT_PushSrvLogin_Rsp", false, true, 4000},
      {"Ev_MT_PushSrvLogin_Req", 200, "{}", "Ev_MT_PushSrvLogin_Rsp", false, true, 10000},
      {"Ev_MT_PushSrvLogin_Req", 200, "not json", "Ev_MT_PushSrvLogin_Rsp", false, true, 10000},
      {"Ev_MT_PushSrvLogin_Req", 200, "[true]", "Ev_MT_PushSrvLogin_Rsp", false, true, 10000},
      {"Ev_MT_PushSrvLogin_Req", 200, "{\"success\":false,\"errorcode\":\"7\"}", "Ev_MT_PushSrvLogin_Rsp", false,
       true, 10000},
  };
  for (const auto& c : kCases) {
    Reply(&PushApiCallBack_, c.event, c.status, c.body, c.status == 500 ? "Set-Cookie: P=1; Path=/\r\n" : "");
    ASSERT_EQ(std::vector<std::string>{c.posted}, got_.Names()) << c.body;
    const auto* r = got_.Last(c.posted).Body<mt::TMTPushSrvResult>();
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(c.success, r->success()) << c.body;
    EXPECT_EQ(c.hasCode, r->has_errorcode()) << c.body;
    EXPECT_EQ(c.code, r->errorcode()) << c.body;
    EXPECT_EQ("8*1", got_.Last(c.posted).session);
  }
  CRestLock lock;
  EXPECT_STREQ("P", RestCopyCookies()[0].cookies[0].name)
      << "the push server's cookies at any status";
}

}  // namespace
}  // namespace resttest
