// Every request row posted on the real bus and read back from what the
// platform fake recorded; the table sizes; hand-written rows of the edge
// cases that keep the table from testing itself.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/reflection.h>

#include <algorithm>
#include <map>

#include "rest_test_util.h"

namespace pb = google::protobuf;

namespace resttest {
namespace {

// Every plain field set: texts "x<name>", numbers 7, truths true, enums their second value.
void Fill(pb::Message* m) {
  const pb::Descriptor* d = m->GetDescriptor();
  const pb::Reflection* r = m->GetReflection();
  for (int i = 0; i < d->field_count(); i++) {
    const pb::FieldDescriptor* f = d->field(i);
    if (f->is_repeated()) continue;
    switch (f->cpp_type()) {
      case pb::FieldDescriptor::CPPTYPE_STRING: r->SetString(m, f, "x" + f->name()); break;
      case pb::FieldDescriptor::CPPTYPE_UINT32: r->SetUInt32(m, f, 7); break;
      case pb::FieldDescriptor::CPPTYPE_INT32: r->SetInt32(m, f, 7); break;
      case pb::FieldDescriptor::CPPTYPE_BOOL: r->SetBool(m, f, true); break;
      case pb::FieldDescriptor::CPPTYPE_ENUM: {
        const pb::EnumDescriptor* e = f->enum_type();
        r->SetEnum(m, f, e->value(e->value_count() > 1 ? 1 : 0));
        break;
      }
      default: break;
    }
  }
}

class RestTableTest : public RestTest {
 protected:
  void SetUp() override {
    RestTest::SetUp();
    StartRest();
    GetToken();
    // A list of one room, so that the list request has a page to answer with.
    platform().Script("GET", "/api/v1/mc/virtual_meeting_rooms",
                      cloudsim::Response::Json(200, "{\"success\":true,\"virtual_meeting_rooms\":[{\"id\":\"1\"}]}"));
    // The fake answers only the accounts of its store; the filled name is none of them.
    platform().Script("GET", "/api/v1/esb/account_info", cloudsim::Response::Json(200, "{\"success\":true}"));
  }

  // Posts the row's request and returns what the fake recorded for it.
  cloudsim::RecordedRequest Send(const TRestRow& row, std::vector<std::unique_ptr<pb::Message>>* bodies) {
    const size_t before = platform().Requests().size();
    std::vector<const pb::Message*> raw;
    if (row.m_pchPayload != nullptr) {
      for (u32 i = 0; i < row.m_byPayloads; i++) {
        bodies->emplace_back(MtMsgCreateByTypeName(row.m_pchPayload));
        EXPECT_NE(nullptr, bodies->back()) << row.m_pchPayload;
        Fill(bodies->back().get());
        if (row.m_nApiId == 55) {
          // The upload reads the picture from the disk.
          const std::string file = root_->path() + "/portrait.png";
          FILE* f = fopen(file.c_str(), "wb");
          fputs("png", f);
          fclose(f);
          static_cast<mt::TMTModifyPortrait*>(bodies->back().get())->set_path(file);
        }
        raw.push_back(bodies->back().get());
      }
    }
    // A list reader closes with its end notification instead of an answer
    // when the fake's reply holds no entries.
    const std::string rsp = RestRspName(row.m_pchMsg);
    const std::string base = rsp.substr(0, rsp.size() - 4);
    std::vector<std::string> ends = {rsp, base + "_Fin_Ntf", base + "_Fin_Rsp"};
    if (std::string(row.m_pchMsg) == "Ev_MT_RestGetAllMonitors_Req")
      ends.push_back("Ev_MT_RestGetMonitorInGroup_Fin_Ntf");
    client().Subscribe(ends);
    auto total = [&] {
      size_t n = 0;
      for (const std::string& e : ends) n += client().Count(e);
      return n;
    };
    const size_t answers = total(), rsps = client().Count(rsp);
    EXPECT_EQ(0u, client().Request(row.m_pchMsg, raw));
    const std::string msg = row.m_pchMsg;
    if (msg == "Ev_MT_RestListNotifysByMax_Req" || msg == "Ev_MT_RestGetNotifyById_Req") {
      // No notification in the reply: nothing is posted back.
      EXPECT_TRUE(Eventually([&] { return platform().Requests().size() > before; }, 10000))
          << row.m_pchMsg;
      EXPECT_TRUE(Eventually([&] { return RestSdkRequestCount() == 0; }, 10000)) << row.m_pchMsg;
      auto all = platform().Requests();
      EXPECT_EQ(total(), answers) << row.m_pchMsg;
      return all.empty() ? cloudsim::RecordedRequest() : all.back();
    }
    EXPECT_TRUE(Eventually([&] { return total() > answers; }, 10000)) << row.m_pchMsg;
    // The portrait is a picture the fake does not hold; the virtual rooms
    // and the push server answer with results of their own.
    const Got answer = client().Last(rsp);
    if (client().Count(rsp) == rsps) {
      // Closed by an end notification.
    } else if (row.m_eCallback == emRestCbVConf) {
      const auto* res = answer.Body<mt::TMTVConfResult>();
      EXPECT_TRUE(res != nullptr && res->success()) << row.m_pchMsg;
    } else if (row.m_eCallback == emRestCbPush) {
      const auto* res = answer.Body<mt::TMTPushSrvResult>();
      EXPECT_TRUE(res != nullptr && res->success()) << row.m_pchMsg;
    } else if (row.m_nApiId == 53) {
      EXPECT_EQ(404u, answer.ErrorId()) << row.m_pchMsg;
    } else {
      // The fake's plain success lacks the elements some readers need: those
      // answer "unreadable" (platform) or "element missing" (web SDK).
      const u32 e = answer.ErrorId();
      EXPECT_TRUE(e == 1000u || e == 10000u || e == 65535u) << row.m_pchMsg << " " << e;
    }
    auto all = platform().Requests();
    EXPECT_EQ(before + 1, all.size()) << row.m_pchMsg;
    return all.empty() ? cloudsim::RecordedRequest() : all.back();
  }

  // The parameters the row names, in order; a builder stands for any number.
  void ExpectParams(const TRestRow& row, const std::vector<std::unique_ptr<pb::Message>>& bodies,
                    const cloudsim::Params& got) {
    size_t at = 0;
    for (const TRestParam& p : row.m_atParams) {
      if (p.m_eKind == emParamEnd) break;
      if (p.m_eKind == emParamBuild) {
        // Skip what the builder wrote: up to the next named parameter.
        while (at < got.size() && !NamedLater(row, &p, got[at].first)) at++;
        continue;
      }
      std::string value;
      const pb::Message* b = p.m_byBody < bodies.size() ? bodies[p.m_byBody].get() : nullptr;
      if (p.m_eKind == emParamToken) value = platform().Token();
      if (p.m_eKind == emParamConst) value = p.m_pchSrc;
      if (p.m_eKind == emParamText) value = RestFieldText(*b, p.m_pchSrc);
      if (p.m_eKind == emParamNum) value = std::to_string(static_cast<s32>(RestFieldNum(*b, p.m_pchSrc)));
      const char* name = p.m_eKind == emParamToken ? "account_token" : p.m_pchName;
      ASSERT_LT(at, got.size()) << row.m_pchMsg << " " << name;
      EXPECT_EQ(name, got[at].first) << row.m_pchMsg;
      EXPECT_EQ(value, got[at].second) << row.m_pchMsg << " " << name;
      at++;
    }
    EXPECT_EQ(got.size(), at) << row.m_pchMsg;
  }
  static bool NamedLater(const TRestRow& row, const TRestParam* from, const std::string& name) {
    for (const TRestParam* p = from + 1; p->m_eKind != emParamEnd && p < std::end(row.m_atParams); p++)
      if (p->m_eKind != emParamBuild && name == (p->m_eKind == emParamToken ? "account_token" : p->m_pchName))
        return true;
    return false;
  }
};

TEST(RestTables, SizesAndWebSdkIds) {
  EXPECT_EQ(5u, RestLoginTable().m_dwCount);
  EXPECT_EQ(23u, RestRosterTable().m_dwCount);
  EXPECT_EQ(6u, RestOtherTable().m_dwCount);
  EXPECT_EQ(28u, RestConferenceTable().m_dwCount);
  EXPECT_EQ(47u, RestMeetingTable().m_dwCount);
  std::vector<int> meetingIds, rosterIds;
  for (u32 i = 0; i < RestMeetingTable().m_dwCount; i++)
    if (RestMeetingTable().m_ptRows[i].m_nApiId != 0) meetingIds.push_back(RestMeetingTable().m_ptRows[i].m_nApiId);
  for (u32 i = 0; i < RestRosterTable().m_dwCount; i++)
    if (RestRosterTable().m_ptRows[i].m_nApiId != 0) rosterIds.push_back(RestRosterTable().m_ptRows[i].m_nApiId);
  std::sort(meetingIds.begin(), meetingIds.end());
  EXPECT_EQ((std::vector<int>{76, 78, 79, 80, 81, 82, 83, 84, 85, 86, 88, 89, 90, 91, 92, 93, 94, 95, 97, 98, 99}),
            meetingIds);
  EXPECT_EQ((std::vector<int>{53, 55, 71}), rosterIds);
  // A few rows by hand.
  const TRestRow* r = RestFindRow(RestConferenceTable(), "Ev_MT_RestStopConference_Req");
  ASSERT_NE(nullptr, r);
  EXPECT_EQ(emParamConst, r->m_atParams[0].m_eKind);
  EXPECT_EQ(emRestCbMeeting, r->m_eCallback);
  r = RestFindRow(RestMeetingTable(), "Ev_MT_RestGetVConfList_Req");
  ASSERT_NE(nullptr, r);
  EXPECT_EQ(emRestCbVConf, r->m_eCallback);
  EXPECT_EQ(1, r->m_bFullForm);
  r = RestFindRow(RestMeetingTable(), "Ev_MT_RestGetMeetingInfo_Req");
  EXPECT_EQ(mt::emPlatformAPI, r->m_eCtxType);
  EXPECT_EQ(emExtraMeetingId, r->m_eExtra);
}

// The login handler's rows, each through its own road (the heartbeat on its
// timer), reach the platform with the method and path their rows give.
class RestLoginRowsTest : public RestTest {};

TEST_F(RestLoginRowsTest, ReachThePlatformAsTheirRowsSay) {
  setenv(MT_REST_PUSH_PORT_ENV, std::to_string(platform().port()).c_str(), 1);
  UseManualClock();
  StartRest();
  GetToken();
  mt::TMTMicroBlogLogin login;
  login.set_username("alice");
  login.set_password("secret");
  mt::TMTPushSrvReq push;
  push.set_username("alice");
  push.set_qendeviceid("dev-1");
  push.set_srvip(LoopbackNetIp());
  mt::TString dev;
  dev.set_value("dev-1");
  const std::map<std::string, std::vector<std::string>> kParams = {
      {"Ev_MT_RestGetPlatformAccountToken_Req", {"oauth_consumer_key", "oauth_consumer_secret"}},
      {"Ev_MT_RestPlatformAPILogin_Req", {"account_token", "username", "password"}},
      {"heartbeat", {"account_token"}},
      {"Ev_MT_PushSrvLogin_Req", {"params"}},
      {"Ev_MT_PushSrvLogout_Req", {"params"}},
  };
  ASSERT_EQ(0u, client().Request("Ev_MT_RestPlatformAPILogin_Req", {&login}));
  ASSERT_EQ(0u, client().Request("Ev_MT_PushSrvLogin_Req", {&push}));
  ASSERT_EQ(0u, client().Request("Ev_MT_PushSrvLogout_Req", {&dev}));
  // The heartbeat is armed when "rest" handles the token answer.
  Drained();
  Advance(MT_REST_HEARTBEAT_MS - 1000);
  ASSERT_TRUE(AdvanceUntil(
      [&] { return !platform().RequestsTo("/api/v1/system/heartbeat").empty(); }, 5000));
  const TRestTable& t = RestLoginTable();
  for (u32 i = 0; i < t.m_dwCount; i++) {
    const TRestRow& row = t.m_ptRows[i];
    ASSERT_TRUE(platform().WaitForPath(row.m_pchPath, 1, std::chrono::seconds(10))) << row.m_pchMsg;
    const cloudsim::RecordedRequest r = platform().RequestsTo(row.m_pchPath).back();
    EXPECT_EQ(row.m_bPost ? "POST" : "GET", r.method) << row.m_pchMsg;
    EXPECT_EQ(kParams.at(row.m_pchMsg), Names(ParamsOf(r))) << row.m_pchMsg;
  }
  unsetenv(MT_REST_PUSH_PORT_ENV);
}

TEST_F(RestTableTest, EveryRowReachesThePlatformAsItsTableSays) {
  bool api5Cookie = false, meetCookie = false;
  for (const TRestTable* t : {&RestRosterTable(), &RestOtherTable(), &RestConferenceTable(), &RestMeetingTable()}) {
    for (u32 i = 0; i < t->m_dwCount; i++) {
      const TRestRow& row = t->m_ptRows[i];
      std::vector<std::unique_ptr<pb::Message>> bodies;
      cloudsim::RecordedRequest got = Send(row, &bodies);
      EXPECT_FALSE(got.Header("Authorization").has_value()) << row.m_pchMsg;
      const std::string cookie = got.Header("Cookie").value_or("");
      // The web SDK road sends the cookies of "/api" and "/meetingapi" only.
      if (row.m_nApiId == 0 && got.path.rfind("/api5/", 0) == 0) {
        if (api5Cookie) {
          EXPECT_NE(std::string::npos, cookie.find("JSESSIONID=api5-1")) << row.m_pchMsg;
        }
        api5Cookie = true;
      }
      if (got.path.rfind("/meetingapi/", 0) == 0) {
        if (meetCookie) {
          EXPECT_NE(std::string::npos, cookie.find("MSESSIONID=meet-1")) << row.m_pchMsg;
        }
        meetCookie = true;
      }
      cloudsim::Params params = ParamsOf(got);
      if (row.m_nApiId == 55) {
        params.clear();
        for (const auto& part : cloudsim::ParseMultipart(got).value_or(std::vector<cloudsim::MultipartPart>()))
          params.push_back({part.name, part.data});
      }
      if (row.m_nApiId == 53) {
        // The picture address itself, below the platform address, without a token.
        EXPECT_EQ("/xportraitstr", got.path);
        continue;
      }
      if (row.m_nApiId != 0) {
        // The web SDK's URL table builds the rest of the query.
        ASSERT_FALSE(params.empty()) << row.m_pchMsg;
        EXPECT_EQ("account_token", params[0].first) << row.m_pchMsg;
        EXPECT_EQ(platform().Token(), params[0].second) << row.m_pchMsg;
        continue;
      }
      EXPECT_EQ(row.m_bPost ? "POST" : "GET", got.method) << row.m_pchMsg;
      std::string path = row.m_pchPath;
      if (std::string(row.m_pchMsg) == "Ev_MT_GetAPIVersion_Req") path = "/api/mc/version";
      for (const TRestField& a : row.m_atPathArgs) {
        if (a.m_pchField == nullptr) continue;
        size_t at = path.find("%s");
        ASSERT_NE(std::string::npos, at);
        path.replace(at, 2, RestFieldText(*bodies[a.m_byBody], a.m_pchField));
      }
      EXPECT_EQ(path, got.path) << row.m_pchMsg;
      ExpectParams(row, bodies, params);
    }
  }
  EXPECT_TRUE(api5Cookie);
  EXPECT_TRUE(meetCookie);
}

// ---- Edge cases by hand ----------------------------------------------------------------------

class RestEdgeTest : public RestTableTest {
 protected:
  cloudsim::RecordedRequest Post(const std::string& name, std::vector<const pb::Message*> bodies) {
    const size_t before = platform().Requests().size();
    EXPECT_EQ(0u, client().Request(name, bodies));
    EXPECT_TRUE(Eventually([&] { return platform().Requests().size() > before; })) << name;
    auto all = platform().Requests();
    return all.size() > before ? all.back() : cloudsim::RecordedRequest();
  }
};

TEST_F(RestEdgeTest, MethodsAndParameterPlaces) {
  mt::TString id;
  id.set_value("123");
  auto r = Post("Ev_MT_RestStopConference_Req", {&id});
  EXPECT_EQ("POST", r.method);
  EXPECT_EQ("/api/v1/mc/confs/123", r.path);
  EXPECT_EQ((std::vector<std::string>{"_method", "account_token"}), Names(ParamsOf(r)));
  EXPECT_EQ("DELETE", ParamsOf(r)[0].second);
  r = Post("Ev_MT_RestDeletePersonalTemplate_Req", {&id});
  EXPECT_EQ((std::vector<std::string>{"account_token", "_method"}), Names(ParamsOf(r)));

  mt::TMTModifyMeeting mod;
  mod.set_meetingid(55);
  mod.set_subject("s");
  r = Post("Ev_MT_RestModifyMeeting_Req", {&mod});
  ASSERT_GE(ParamsOf(r).size(), 2u);
  EXPECT_EQ("meetingId", ParamsOf(r)[1].first);
  EXPECT_EQ("55", ParamsOf(r)[1].second);

  mt::TU32 meeting;
  meeting.set_value(7);
  r = Post("Ev_MT_DeleteMeeting_Req", {&meeting});
  EXPECT_EQ("POST", r.method);
  EXPECT_EQ("/meetingapi/meeting/delete", r.path);
  EXPECT_EQ((std::vector<std::string>{"account_token", "meetingId"}), Names(ParamsOf(r)));
  EXPECT_EQ("7", ParamsOf(r)[1].second);

  // Paging numbers go whole.
  mt::TMTGetPerTemplateList page;
  page.set_count(1234567);
  r = Post("Ev_MT_RestGetPersonalTemplatesList_Req", {&page});
  EXPECT_EQ("1234567", cloudsim::FindParam(ParamsOf(r), "count").value_or(""));
}

TEST_F(RestEdgeTest, ListsAndTheLockText) {
  mt::TMTQueryFreeRooms q;
  q.add_rooms(3);
  q.add_rooms(0);
  q.add_rooms(7);
  q.set_deviceidmask(5);
  q.set_count(0);
  auto r = Post("Ev_MT_RestQueryFreeRooms_Req", {&q});
  auto p = ParamsOf(r);
  EXPECT_EQ("3,7", cloudsim::FindParam(p, "meetingRoomIds").value_or(""));
  EXPECT_EQ("1,3", cloudsim::FindParam(p, "deviceIds").value_or(""));
  EXPECT_EQ("0", cloudsim::FindParam(p, "count").value_or(""));
  EXPECT_FALSE(cloudsim::FindParam(p, "start").has_value());
  EXPECT_FALSE(cloudsim::FindParam(p, "regionIds").has_value());

  mt::TMTLockRooms lock;
  lock.add_roomids(1);
  lock.add_roomids(2);
  lock.set_roomidscnt(2);
  lock.set_starttime("2024-01-01 10:00");
  lock.set_endtime("2024-01-01 11:00");
  r = Post("Ev_MT_RestLockMeetingRooms_Req", {&lock});
  EXPECT_EQ("{startTime:\"2024-01-01 10:00\",endTime:\"2024-01-01 11:00\",roomIds:[1,2]}",
            cloudsim::FindParam(ParamsOf(r), "params").value_or(""));

  mt::TMTAddMeeting add;
  add.set_participantcnt(5);
  add.add_participants("a");
  add.add_participants("b");
  r = Post("Ev_MT_RestAddMeeting_Req", {&add});
  EXPECT_EQ("a,b", cloudsim::FindParam(ParamsOf(r), "personAttendings").value_or(""));
  EXPECT_FALSE(cloudsim::FindParam(ParamsOf(r), "vMeeting").has_value());
}

TEST_F(RestEdgeTest, RefusedRequestsAreAnsweredAtOnceAndSendNothing) {
  const struct {
    const char* name;
    std::function<pb::Message*()> body;
    u32 err;
  } kCases[] = {
      {"Ev_MT_RestGetPerTemplateByID_Req", [] { return new mt::TU32; }, MT_REST_ERR_PAYLOAD},
      {"Ev_MT_RestDeleteCommonTemplate_Req", [] { return new mt::TString; }, MT_REST_ERR_BAD_VALUE},
      {"Ev_MT_RestGetRecordState_Req",
       [] {
         auto* s = new mt::TString;
         s->set_value("c");
         return s;
       },
       MT_REST_ERR_PAYLOAD},
      {"Ev_MT_RestQueryFreeRooms_Req",
       [] {
         auto* q = new mt::TMTQueryFreeRooms;
         for (int i = 1; i <= 21; i++) q->add_rooms(i);
         return q;
       },
       MT_REST_ERR_LIMIT},
      {"Ev_MT_RestLockMeetingRooms_Req",
       [] {
         auto* l = new mt::TMTLockRooms;
         l->set_starttime("10\",x:\"");
         return l;
       },
       MT_REST_ERR_BAD_VALUE},
      {"Ev_MT_RestQueryUserInfo_Req",
       [] {
         auto* q = new mt::TMTQueryUser;
         q->set_usernum(0);
         return q;
       },
       MT_REST_ERR_BAD_VALUE},
      {"Ev_MT_RestGetInstantConfInfoByID_Req",
       [] {
         auto* s = new mt::TString;
         s->set_value(std::string(300, 'c'));
         return s;
       },
       MT_REST_ERR_LIMIT},
      // The template's own URL limit, 8192.
      {"Ev_MT_RestModifyPersonalTemplate_Req",
       [] {
         auto* t = new mt::TMTPeronalTemplate;
         t->set_templateid(std::string(8200, 't'));
         return t;
       },
       MT_REST_ERR_LIMIT},
      // Parameter texts: 8192 bytes, 131072 for the large bodies.
      {"Ev_MT_RestGetBookConferenceList_Req",
       [] {
         auto* c = new mt::TMTConditionOfConfList;
         c->set_startime(std::string(9000, '1'));
         return c;
       },
       MT_REST_ERR_LIMIT},
      {"Ev_MT_RestCreatePersonalTemplate_Req",
       [] {
         // A bus message holds at most 64 KB: the JSON escapes make it grow.
         auto* t = new mt::TMTPeronalTemplate;
         t->set_name(std::string(30000, '\x01'));
         return t;
       },
       MT_REST_ERR_LIMIT},
      // The user list: 325 characters.
      {"Ev_MT_RestQueryUserInfo_Req",
       [] {
         auto* q = new mt::TMTQueryUser;
         q->set_usernum(2);
         q->add_userno(std::string(200, 'a'));
         q->add_userno(std::string(124, 'b'));
         return q;
       },
       MT_REST_ERR_LIMIT},
      // A platform address over 64 characters.
      {"Ev_MT_RestGetPlatformAccountToken_Req",
       [] {
         auto* s = new mt::TString;
         s->set_value(std::string(70, 'h'));
         return s;
       },
       MT_REST_ERR_LIMIT},
  };
  for (const auto& c : kCases) {
    const std::string rsp = RestRspName(c.name);
    client().Subscribe({rsp});
    std::unique_ptr<pb::Message> body(c.body());
    const size_t before = platform().Requests().size();
    const size_t answers = client().Count(rsp);
    ASSERT_EQ(0u, client().Request(c.name, {body.get()}));
    ASSERT_TRUE(client().Wait(rsp, answers + 1)) << c.name;
    EXPECT_EQ(c.err, client().Last(rsp).ErrorId()) << c.name;
    EXPECT_EQ(before, platform().Requests().size()) << c.name;
  }
  // The rest task keeps serving.
  mt::TString id;
  id.set_value("5");
  EXPECT_EQ("/api/v1/vc/confs/5", Post("Ev_MT_RestGetInstantConfInfoByID_Req", {&id}).path);
}

// Just inside the limits everything goes whole; a payload beyond the ones a
// row reads is left alone.
TEST_F(RestEdgeTest, TextsJustInsideTheLimitsAreSentWhole) {
  mt::TMTPeronalTemplate t;
  t.set_templateid(std::string(300, 't'));
  t.set_name(std::string(20000, 'n'));
  auto r = Post("Ev_MT_RestModifyPersonalTemplate_Req", {&t});
  EXPECT_EQ("/api/v1/mc/personal_templates/" + std::string(300, 't'), r.path);
  EXPECT_NE(std::string::npos,
            cloudsim::FindParam(ParamsOf(r), "params").value_or("").find(std::string(20000, 'n')));

  mt::TMTQueryUser q;
  q.set_usernum(2);
  q.add_userno(std::string(200, 'a'));
  q.add_userno(std::string(123, 'b'));
  r = Post("Ev_MT_RestQueryUserInfo_Req", {&q});
  EXPECT_EQ(324u, cloudsim::FindParam(ParamsOf(r), "usernames").value_or("").size());

  mt::TMTModifyBrief b;
  b.set_username("u");
  b.set_brief(std::string(8000, 'x'));
  r = Post("Ev_MT_RestUpdateBrief_Req", {&b});
  EXPECT_EQ(8000u, cloudsim::FindParam(ParamsOf(r), "brief").value_or("").size());

  mt::TString id, extra;
  id.set_value("9");
  extra.set_value("ignored");
  r = Post("Ev_MT_RestGetPerTemplateByID_Req", {&id, &extra});
  EXPECT_EQ("/api/v1/mc/personal_templates/9", r.path);
}

TEST_F(RestEdgeTest, PortraitFetchesTheAddressOfItsOwnKind) {
  mt::TMTQueryPortrait q;
  q.set_mtportrait(mt::mtportrait256);
  q.set_portraitstr("big.png");
  EXPECT_EQ("/big.png", Post("Ev_MT_RestGetUserPortrait_Req", {&q}).path);
  // An address left by the earlier kind would come first; it is cleared.
  q.set_mtportrait(mt::mtportrait40);
  q.set_portraitstr("small.png");
  EXPECT_EQ("/small.png", Post("Ev_MT_RestGetUserPortrait_Req", {&q}).path);
  EXPECT_TRUE(Eventually([] { return RestSdkRequestCount() == 0; }));
}

TEST_F(RestEdgeTest, PathSegmentsArePercentEncoded) {
  mt::TString id;
  id.set_value("a/b?c");
  auto r = Post("Ev_MT_RestGetBookConferenceInfoByID_Req", {&id});
  EXPECT_EQ("/api/v1/mc/booked_confs/a%2Fb%3Fc", r.target.substr(0, r.target.find('?')));
}

}  // namespace
}  // namespace resttest
