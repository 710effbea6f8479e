// The meeting-management requests: every row of the table posts its one
// message, the account token on the sign-in road, the requests that differ,
// the refusals, and what the requests never leave behind.
#include <functional>

#include "mod_test_util.h"
#include "mtmginner.h"

namespace modtest {
namespace {

using mtlogtest::LogLines;

class RequestTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    if (HasFatalFailure()) return;
    Track(MtMgFrame());
    Open();
    ASSERT_EQ(0u, VtxMt_MGCreateInstance());
    dispatch().Settle();
    dispatch().Clear();
  }
  Got One(const std::string& strName) {
    std::vector<Got> v = Caught(strName);
    EXPECT_EQ(1u, v.size()) << strName;
    return v.empty() ? Got() : v[0];
  }
};

struct TCall {
  const char* pchOp;
  std::function<u32()> fn;
};

// A zeroed record as its converter takes it: the meeting's open mode has no
// zero member.
template <class R>
void Ready(R*) {}
void Ready(TMTAddMeeting_Api* pt) { pt->tVMeetingParam.emMeetingSafe = mt::emMt_OPEN; }
void Ready(TMTModifyMeeting_Api* pt) { pt->tVMeetingParam.emMeetingSafe = mt::emMt_OPEN; }

// Each entry point once, for session 1, with zeroed records and empty texts.
std::vector<TCall> EveryEntryPoint() {
  std::vector<TCall> v;
#define MTMG_REC(op, R, M, name, log) \
  v.push_back({#op, [] {              \
                 auto p = std::make_unique<R>(); \
                 Ready(p.get());                 \
                 return VtxMt_##op(p.get(), 1);  \
               }});
#define MTMG_VAL(op, R, M, name, log) v.push_back({#op, [] { return VtxMt_##op(R{}, 1); }});
#define MTMG_ID(op, name, log) v.push_back({#op, [] { return VtxMt_##op(0, 1); }});
#define MTMG_TEXT(op, M, name, log) v.push_back({#op, [] { return VtxMt_##op("", 1); }});
#define MTMG_NONE(op, name, log) v.push_back({#op, [] { return VtxMt_##op(1); }});
#define MTMG_ENUM(op, name, log) v.push_back({#op, [] { return VtxMt_##op(0, 1); }});
#define MTMG_RECX(op, R, M, name, log, flags) MTMG_REC(op, R, M, name, log)
#define MTMG_VALX(op, R, M, name, log, flags) MTMG_VAL(op, R, M, name, log)
#define MTMG_TEXTX(op, M, name, log, flags) MTMG_TEXT(op, M, name, log)
#define MTMG_CHECKED(op, name, log, event, refusal, errline) \
  v.push_back({#op, [] { return VtxMt_##op("tpl-1", 1); }});
#define MTMG_TEXT2(op, name, log) v.push_back({#op, [] { return VtxMt_##op("", "", 1); }});
#include "mtmeetingmgrapi/mtmgrequests.def"
#undef MTMG_REC
#undef MTMG_RECX
#undef MTMG_VAL
#undef MTMG_VALX
#undef MTMG_ID
#undef MTMG_TEXT
#undef MTMG_TEXTX
#undef MTMG_CHECKED
#undef MTMG_TEXT2
#undef MTMG_NONE
#undef MTMG_ENUM
  return v;
}

TEST(RequestTable, EightyOneRowsWithTheFormsOfTheirArguments) {
  ASSERT_EQ(81u, g_dwMtMgRequestNum);
  auto Row = [](const char* op) -> const TMtMgRequestRow* {
    for (u32 i = 0; i < g_dwMtMgRequestNum; i++)
      if (std::string(g_atMtMgRequests[i].pchOp) == op) return &g_atMtMgRequests[i];
    return nullptr;
  };
  const struct {
    const char* op;
    const char* form;
    const char* message;
    const char* name;
  } kRows[] = {
      {"PushSrvLoginReq", "REC", "mt.TMTPushSrvReq", "Ev_MT_BLL_PushSrvLogin_Req"},
      {"IfExistLockByFormkeyReq", "TEXT", "mt.TIfExistLockByFormkey", "Ev_MT_BLL_IfExistLockByFormkey_Req"},
      {"RestGetTemplateListReq", "REC", "mt.TMTNormalRooms", "Ev_MT_BLL_RestGetTemplateList_Req"},
      {"RestAppClearNotifyReq", "VAL", "mt.TAppClearNotify", "Ev_MT_BLL_RestAppClearNotify_Req"},
      {"RestGetPlatformAccountTokenReq", "TEXT", "mt.TString", "Ev_MT_BLL_RestGetPlatformAccountToken_Req"},
      {"GetAPIVersionReq", "ENUM", "mt.TMTAPIVersionType", "Ev_MT_BLL_GetAPIVersion_Req"},
  };
  for (const auto& r : kRows) {
    const TMtMgRequestRow* pt = Row(r.op);
    ASSERT_NE(nullptr, pt) << r.op;
    EXPECT_STREQ(r.form, pt->pchForm);
    EXPECT_STREQ(r.message, pt->pchMessage);
    EXPECT_STREQ(r.name, pt->pchMsgId);
  }
  EXPECT_STREQ("PushSrvLoginReq", g_atMtMgRequests[0].pchOp);
  // The templates, conferences and recordings stand between the personal
  // template by id and the virtual-conference queries; the cloud meeting's
  // pair ends the class.
  EXPECT_STREQ("RestGetPersonalTemplateByIDReq", g_atMtMgRequests[38].pchOp);
  EXPECT_STREQ("RestAddPersonalTemplateReq", g_atMtMgRequests[39].pchOp);
  EXPECT_STREQ("RestGetConfTerminalListReq", g_atMtMgRequests[74].pchOp);
  EXPECT_STREQ("GetAPIVersionReq", g_atMtMgRequests[78].pchOp);
  EXPECT_STREQ("CreateQenConfCmd", g_atMtMgRequests[79].pchOp);
  EXPECT_STREQ("EndQenConfCmd", g_atMtMgRequests[80].pchOp);
  u32 dwNone = 0;
  for (u32 i = 0; i < g_dwMtMgRequestNum; i++) dwNone += std::string(g_atMtMgRequests[i].pchForm) == "NONE" ? 1 : 0;
  EXPECT_EQ(5u, dwNone);
}

TEST_F(RequestTest, EveryEntryPointPostsItsOneMessageWithItsBody) {
  std::vector<TCall> calls = EveryEntryPoint();
  ASSERT_EQ(g_dwMtMgRequestNum, calls.size());
  for (u32 i = 0; i < calls.size(); i++) {
    const TMtMgRequestRow& r = g_atMtMgRequests[i];
    ASSERT_STREQ(r.pchOp, calls[i].pchOp);
    EXPECT_EQ(0u, calls[i].fn()) << r.pchOp;
    const Got g = One(r.pchMsgId);
    EXPECT_EQ(MAKEIID(110, 1), SourceOf(r.pchMsgId)) << r.pchOp;
    if (std::string(r.pchForm) == "NONE") {
      EXPECT_TRUE(g.bodies.empty()) << r.pchOp;
    } else if (std::string(r.pchForm) == "TEXT2") {
      ASSERT_EQ(2u, g.bodies.size()) << r.pchOp;
      EXPECT_EQ(r.pchMessage, g.bodies[1]->GetDescriptor()->full_name()) << r.pchOp;
    } else {
      ASSERT_EQ(1u, g.bodies.size()) << r.pchOp;
      EXPECT_EQ(r.pchMessage, g.bodies[0]->GetDescriptor()->full_name()) << r.pchOp;
    }
    // The cloud meeting's creation shares its name with the instant conference's.
    dispatch().Clear();
  }
}

TEST_F(RequestTest, TheAccountTokenRequestOfTheSignInRoad) {
  LogLines lines;
  EXPECT_EQ(0u, VtxMt_RestGetPlatformAccountTokenReq("10.1.2.3", 1));
  const Got g = One("Ev_MT_BLL_RestGetPlatformAccountToken_Req");
  ASSERT_EQ(1u, g.bodies.size());
  ASSERT_NE(nullptr, g.Body<mt::TString>());
  EXPECT_EQ("10.1.2.3", g.Body<mt::TString>()->value());
  EXPECT_EQ(1u, lines.Count("[CMtMeetingCtrl::RestGetPlatformAccountTokenReq]...."));
  for (const mtlogtest::Line& l : lines.All()) {
    if (l.text.find("RestGetPlatformAccountTokenReq") != std::string::npos) {
      EXPECT_EQ(MT_MG_LOG_TAG, l.tag);
    }
  }
  // A session that was never opened: 1, nothing posted.
  EXPECT_EQ(1u, VtxMt_RestGetPlatformAccountTokenReq("10.1.2.3", 7));
  EXPECT_EQ(1u, Caught("Ev_MT_BLL_RestGetPlatformAccountToken_Req").size());
  EXPECT_EQ(1u, VtxMt_RestGetPlatformAccountTokenReq(nullptr, 1));
  EXPECT_EQ(1u, Caught("Ev_MT_BLL_RestGetPlatformAccountToken_Req").size());
}

TEST_F(RequestTest, RequestsWithAShapeOfTheirOwn) {
  LogLines lines;
  TMTNormalRooms_Api tPage{0, 20, 1};
  EXPECT_EQ(0u, VtxMt_RestGetTemplateListReq(&tPage, 1));
  const auto* rooms = One("Ev_MT_BLL_RestGetTemplateList_Req").Body<mt::TMTNormalRooms>();
  ASSERT_NE(nullptr, rooms);
  EXPECT_EQ(0u, rooms->start());
  EXPECT_EQ(20u, rooms->count());
  EXPECT_EQ(1u, rooms->order());

  // The API type, logged with the full-width colon of the log files.
  EXPECT_EQ(0u, VtxMt_GetAPIVersionReq(3, 1));
  const auto* type = One("Ev_MT_BLL_GetAPIVersion_Req").Body<mt::TMTAPIVersionType>();
  ASSERT_NE(nullptr, type);
  EXPECT_EQ(mt::emSystemAPIVersion, type->apitype());
  EXPECT_EQ(1u, lines.Count("[CMtMeetingCtrl::GetAPIVersionReq]type\xA3\xBA 3"));
  // A type outside the enum cannot be sent.
  EXPECT_EQ(10400012u, VtxMt_GetAPIVersionReq(6, 1));
  EXPECT_EQ(1u, Caught("Ev_MT_BLL_GetAPIVersion_Req").size());

  // A notify type of 64 characters is sent whole; one that fills the array
  // without its terminator is refused.
  TAppClearNotify_Api tClear{};
  memset(tClear.achNotifyType, 'n', 64);
  EXPECT_EQ(0u, VtxMt_RestAppClearNotifyReq(tClear, 1));
  EXPECT_EQ(std::string(64, 'n'), One("Ev_MT_BLL_RestAppClearNotify_Req").Body<mt::TAppClearNotify>()->notifytype());
  memset(tClear.achNotifyType, 'n', sizeof tClear.achNotifyType);
  EXPECT_EQ(1u, VtxMt_RestAppClearNotifyReq(tClear, 1));
  EXPECT_EQ(1u, Caught("Ev_MT_BLL_RestAppClearNotify_Req").size());

  TMTGetPerTemplateList_Api tList{2, 10, 0};
  EXPECT_EQ(0u, VtxMt_RestGetPersonalTemplateListReq(tList, 1));
  const auto* list = One("Ev_MT_BLL_RestGetPersonalTemplateList_Req").Body<mt::TMTGetPerTemplateList>();
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(2u, list->start());
  EXPECT_EQ(10u, list->count());
  EXPECT_EQ(1u, lines.Count("[CMtMeetingCtrl::RestGetPersonalTemplateListReq] "));

  EXPECT_EQ(0u, VtxMt_RestMeetingUnlockReq("form-9", 1));
  EXPECT_EQ("form-9", One("Ev_MT_BLL_RestMeetingUnlock_Req").Body<mt::TMeetingUnlock>()->meetingformkey());
  EXPECT_EQ(0u, VtxMt_RestGetMeetingInfoReq(4711, 1));
  EXPECT_EQ(4711u, One("Ev_MT_BLL_RestGetMeetingInfo_Req").Body<mt::TU32>()->value());
  // Only three requests log.
  EXPECT_EQ(0u, lines.Count("[CMtMeetingCtrl::RestGetMeetingInfoReq]"));
}

TEST_F(RequestTest, RecordsAreReadWithinTheirArraysAndNullArgumentsSendNothing) {
  auto ptList = std::make_unique<TMTMeetingList_Api>();
  memset(ptList->achStartDay, '7', sizeof ptList->achStartDay);
  EXPECT_EQ(1u, VtxMt_RestGetMeetingListReq(ptList.get(), 1));
  ptList->achStartDay[sizeof ptList->achStartDay - 1] = '\0';
  EXPECT_EQ(0u, VtxMt_RestGetMeetingListReq(ptList.get(), 1));
  EXPECT_EQ(std::string(sizeof ptList->achStartDay - 1, '7'),
            One("Ev_MT_BLL_RestGetMeetingList_Req").Body<mt::TMTMeetingList>()->startday());
  // An unterminated participant of the counted ones is refused; the entries
  // beyond the count are not read.
  auto ptAdd = std::make_unique<TMTAddMeeting_Api>();
  Ready(ptAdd.get());
  ptAdd->dwParticipantsNum = 2;
  memset(ptAdd->aachParticipants[1], 'p', sizeof ptAdd->aachParticipants[1]);
  EXPECT_EQ(1u, VtxMt_RestAddMeetingReq(ptAdd.get(), 1));
  ptAdd->dwParticipantsNum = 1;
  EXPECT_EQ(0u, VtxMt_RestAddMeetingReq(ptAdd.get(), 1));
  EXPECT_EQ(1u, Caught("Ev_MT_BLL_RestAddMeeting_Req").size());

  EXPECT_EQ(1u, VtxMt_RestGetMeetingListReq(nullptr, 1));
  EXPECT_EQ(1u, VtxMt_RestGetTemplateInfoReq(nullptr, 1));
  EXPECT_EQ(1u, VtxMt_PushSrvLoginReq(nullptr, 1));
  EXPECT_EQ(1u, Caught("Ev_MT_BLL_RestGetMeetingList_Req").size());
  EXPECT_TRUE(Caught("Ev_MT_BLL_PushSrvLogin_Req").empty());
}

TEST_F(RequestTest, AnEnvelopeOverTheLimitGivesTheObjectsEncodeCode) {
  const std::string strLong(70000, 't');
  EXPECT_EQ(10400009u, VtxMt_RestGetTemplateInfoReq(strLong.c_str(), 1));
  EXPECT_TRUE(Caught("Ev_MT_BLL_RestGetTemplateInfo_Req").empty());
  // An empty text is sent as an empty value.
  EXPECT_EQ(0u, VtxMt_RestGetTemplateInfoReq("", 1));
  EXPECT_EQ("", One("Ev_MT_BLL_RestGetTemplateInfo_Req").Body<mt::TString>()->value());
}

TEST_F(RequestTest, ThePushLoginsPasswordIsNeitherLoggedNorKept) {
  LogLines lines;
  auto ptReq = std::make_unique<TMTPushSrvReq_Api>();
  snprintf(ptReq->achUserName, sizeof ptReq->achUserName, "%s", "alice");
  snprintf(ptReq->achPassword, sizeof ptReq->achPassword, "%s", "S3cretPush!");
  EXPECT_EQ(0u, VtxMt_PushSrvLoginReq(ptReq.get(), 1));
  const Got g = One("Ev_MT_BLL_PushSrvLogin_Req");
  ASSERT_NE(nullptr, g.Body<mt::TMTPushSrvReq>());
  EXPECT_EQ("S3cretPush!", g.Body<mt::TMTPushSrvReq>()->password());
  EXPECT_EQ(0u, lines.Count("S3cretPush!")) << lines.Text();

  // Once posted (or refused by the post) the message's secrets are gone.
  IMtObject tNoRoute;
  tNoRoute.SetErrSubModule(4);
  mt::TMTPushSrvReq tMsg;
  tMsg.set_username("alice");
  tMsg.set_password("S3cretPush!");
  EXPECT_EQ(1u, MtModPost(tNoRoute, "Ev_MT_BLL_PushSrvLogin_Req", {&tMsg}));
  EXPECT_FALSE(tMsg.has_password());
  EXPECT_EQ("alice", tMsg.username());
}

}  // namespace
}  // namespace modtest
