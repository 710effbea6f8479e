// The template, conference and recording requests: one table over what
// each posts, the deletes that refuse an empty id, the record state's two
// bodies, the cloud meeting's five fields, and what the logs keep out.
#include <cstring>
#include <functional>

#include "log/log_capture.h"
#include "mod_test_util.h"
#include "mtmginner.h"

namespace modtest {
namespace {

using mtlogtest::LogLines;

class TemplateTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    if (HasFatalFailure()) return;
    Track(MtMgFrame());
    Open();
    ASSERT_EQ(0u, VtxMt_MGCreateInstance());
    dispatch().Settle();
    dispatch().Clear();
    Observer::Clear();
  }
  std::vector<Got> Take(const std::string& strName) {
    std::vector<Got> v = Caught(strName);
    dispatch().Clear();
    return v;
  }
};

template <class R>
std::unique_ptr<R> Zeroed() {
  auto p = std::make_unique<R>();
  memset(p.get(), 0, sizeof(R));
  return p;
}

const std::string& TextOf(const Got& g, size_t i = 0) {
  static const std::string kNone = "<none>";
  if (g.bodies.size() <= i) return kNone;
  const auto* pt = dynamic_cast<const mt::TString*>(g.bodies[i].get());
  return pt != nullptr ? pt->value() : kNone;
}

struct TOpRow {
  const char* pchOp;
  const char* pchMsgId;
  std::function<u32()> call;
  std::function<void(const Got&)> check;
};

// One row per operation, in the class's order, each with a value of its
// own that must come out of the envelope.
std::vector<TOpRow> TemplateRows() {
  auto Text = [](const char* want) {
    return [want](const Got& g) {
      ASSERT_EQ(1u, g.bodies.size());
      EXPECT_EQ(want, TextOf(g));
    };
  };
  auto PerTemplateInfo = [](u32 (*fn)(const TMTGetPerTemplateInfo_Api*, u32)) {
    return [fn] {
      auto p = Zeroed<TMTGetPerTemplateInfo_Api>();
      strcpy(p->achTemplateId, "tpl-42");
      p->dwStart = 3;
      p->dwCount = 9;
      return fn(p.get(), 1);
    };
  };
  auto CheckPerTemplateInfo = [](const Got& g) {
    const auto* pt = g.Body<mt::TMTGetPerTemplateInfo>();
    ASSERT_NE(nullptr, pt);
    EXPECT_EQ("tpl-42", pt->templateid());
    EXPECT_EQ(3u, pt->start());
    EXPECT_EQ(9u, pt->count());
  };
  auto PerTemplate = [] {
    auto p = Zeroed<TMTPerTemplate_Api>();
    p->emMeetingSafe = mt::emMt_OPEN;
    strcpy(p->achName, "weekly");
    p->dwTemplateId = 17;
    return p;
  };
  auto CheckPerTemplate = [](const Got& g) {
    const auto* pt = g.Body<mt::TMTPerTemplate>();
    ASSERT_NE(nullptr, pt);
    EXPECT_EQ("weekly", pt->name());
    EXPECT_EQ(17u, pt->templateid());
  };
  auto PubTemplate = [] {
    auto p = Zeroed<TMTPubTemplate_Api>();
    strcpy(p->achName, "public-1");
    return p;
  };
  auto CheckPub = [](const Got& g) {
    const auto* pt = g.Body<mt::TMTPubTemplate>();
    ASSERT_NE(nullptr, pt);
    EXPECT_EQ("public-1", pt->name());
  };
  auto CommonTemplate = [] {
    auto p = Zeroed<TMTCommonTemplate_Api>();
    p->emSafeConf = mt::emMt_OPEN;
    strcpy(p->achName, "common-1");
    return p;
  };
  auto CheckCommon = [](const Got& g) {
    const auto* pt = g.Body<mt::TMTCommonTemplate>();
    ASSERT_NE(nullptr, pt);
    EXPECT_EQ("common-1", pt->name());
  };
  auto Page = [](u32 start, u32 count, u32 order) {
    return [=](const Got& g) {
      ASSERT_EQ(1u, g.bodies.size());
      const auto* pt = g.bodies[0].get();
      const auto* ref = pt->GetReflection();
      const auto* type = pt->GetDescriptor();
      EXPECT_EQ(start, ref->GetUInt32(*pt, type->FindFieldByName("start")));
      EXPECT_EQ(count, ref->GetUInt32(*pt, type->FindFieldByName("count")));
      if (type->FindFieldByName("order") != nullptr) {
        EXPECT_EQ(order, ref->GetUInt32(*pt, type->FindFieldByName("order")));
      }
    };
  };
  auto Personal = [] {
    auto p = Zeroed<TMTPeronalTemplate_Api>();
    p->emSafeConf = mt::emMt_OPEN;
    strcpy(p->achName, "mine");
    return p;
  };
  auto CheckPersonal = [](const Got& g) {
    const auto* pt = g.Body<mt::TMTPeronalTemplate>();
    ASSERT_NE(nullptr, pt);
    EXPECT_EQ("mine", pt->name());
  };
  return {
      {"RestAddPersonalTemplateReq", "Ev_MT_BLL_RestAddPersonalTemplate_Req",
       [=] { return VtxMt_RestAddPersonalTemplateReq(*PerTemplate(), 1); }, CheckPerTemplate},
      {"RestUpdatePersonalTemplateReq", "Ev_MT_BLL_RestUpdatePersonalTemplate_Req",
       [=] { return VtxMt_RestUpdatePersonalTemplateReq(*PerTemplate(), 1); }, CheckPerTemplate},
      {"RestDelPersonalTemplateReq", "Ev_MT_BLL_RestDelPersonalTemplate_Req",
       [] { return VtxMt_RestDelPersonalTemplateReq(77, 1); },
       [](const Got& g) {
         ASSERT_NE(nullptr, g.Body<mt::TU32>());
         EXPECT_EQ(77u, g.Body<mt::TU32>()->value());
       }},
      {"RestGetPublicTemplateListReq", "Ev_MT_BLL_RestGetPublicTemplateList_Req",
       [] { return VtxMt_RestGetPublicTemplateListReq(TMTGetPubTemplateList_Api{1, 2, 3}, 1); }, Page(1, 2, 3)},
      {"RestGetPublicTemplateByIDReq", "Ev_MT_BLL_RestGetPublicTemplateByID_Req",
       [] { return VtxMt_RestGetPublicTemplateByIDReq("key-5", 1); }, Text("key-5")},
      {"RestAddPublicTemplateReq", "Ev_MT_BLL_RestAddPublicTemplate_Req",
       [=] { return VtxMt_RestAddPublicTemplateReq(*PubTemplate(), 1); }, CheckPub},
      {"RestUpdatePublicTemplateReq", "Ev_MT_BLL_RestUpdatePublicTemplate_Req",
       [=] { return VtxMt_RestUpdatePublicTemplateReq(*PubTemplate(), 1); }, CheckPub},
      {"RestDelPublicTemplateReq", "Ev_MT_BLL_RestDelPublicTemplate_Req",
       [] { return VtxMt_RestDelPublicTemplateReq("pub-9", 1); }, Text("pub-9")},
      {"RestCreatePersonalTemplateReq", "Ev_MT_BLL_RestCreatePersonalTemplate_Req",
       [=] { return VtxMt_RestCreatePersonalTemplateReq(Personal().get(), 1); }, CheckPersonal},
      {"RestModifyPersonalTemplateReq", "Ev_MT_BLL_RestModifyPersonalTemplate_Req",
       [=] { return VtxMt_RestModifyPersonalTemplateReq(Personal().get(), 1); }, CheckPersonal},
      {"RestGetPersonalTemplatesListReq", "Ev_MT_BLL_RestGetPersonalTemplatesList_Req",
       [] { return VtxMt_RestGetPersonalTemplatesListReq(TMTGetPerTemplateList_Api{4, 5, 6}, 1); }, Page(4, 5, 6)},
      {"RestGetPerTemplateByIDReq", "Ev_MT_BLL_RestGetPerTemplateByID_Req",
       [] { return VtxMt_RestGetPerTemplateByIDReq("per-3", 1); }, Text("per-3")},
      {"RestDeletePersonalTemplateReq", "Ev_MT_BLL_RestDeletePersonalTemplate_Req",
       [] { return VtxMt_RestDeletePersonalTemplateReq("per-4", 1); }, Text("per-4")},
      {"RestGetCommonTemplateListReq", "Ev_MT_BLL_RestGetCommonTemplateList_Req",
       [] { return VtxMt_RestGetCommonTemplateListReq(TMTGetPubTemplateList_Api{7, 8, 1}, 1); }, Page(7, 8, 1)},
      {"RestCreateCommonTemplateReq", "Ev_MT_BLL_RestCreateCommonTemplate_Req",
       [=] { return VtxMt_RestCreateCommonTemplateReq(*CommonTemplate(), 1); }, CheckCommon},
      {"RestGetCommonTemplateByIDReq", "Ev_MT_BLL_RestGetCommonTemplateByID_Req",
       [] { return VtxMt_RestGetCommonTemplateByIDReq("com-2", 1); }, Text("com-2")},
      {"RestModifyCommonTemplateReq", "Ev_MT_BLL_RestModifyCommonTemplate_Req",
       [=] { return VtxMt_RestModifyCommonTemplateReq(*CommonTemplate(), 1); }, CheckCommon},
      {"RestDeleteCommonTemplateReq", "Ev_MT_BLL_RestDeleteCommonTemplate_Req",
       [] { return VtxMt_RestDeleteCommonTemplateReq("com-3", 1); }, Text("com-3")},
      {"RestGetBookConferenceListReq", "Ev_MT_BLL_RestGetBookConferenceList_Req",
       [] {
         TMTConditionOfConfList_Api t{};
         strcpy(t.achStarTime, "2026-01-01");
         t.dwStart = 2;
         t.dwCount = 30;
         return VtxMt_RestGetBookConferenceListReq(t, 1);
       },
       [](const Got& g) {
         const auto* pt = g.Body<mt::TMTConditionOfConfList>();
         ASSERT_NE(nullptr, pt);
         EXPECT_EQ("2026-01-01", pt->startime());
         EXPECT_EQ(30u, pt->count());
       }},
      {"RestGetBookConferenceInfoByIDReq", "Ev_MT_BLL_RestGetBookConferenceInfoByID_Req",
       [] { return VtxMt_RestGetBookConferenceInfoByIDReq("book-1", 1); }, Text("book-1")},
      {"RestCreateConferenceReq", "Ev_MT_BLL_RestCreateConference_Req",
       [] {
         auto p = Zeroed<TMTInstantConference_Api>();
         strcpy(p->achName, "standup");
         p->dwDuration = 45;
         return VtxMt_RestCreateConferenceReq(p.get(), 1);
       },
       [](const Got& g) {
         const auto* pt = g.Body<mt::TMTInstantConference>();
         ASSERT_NE(nullptr, pt);
         EXPECT_EQ("standup", pt->name());
         EXPECT_EQ(45u, pt->duration());
         EXPECT_FALSE(pt->has_conf_vendor());
       }},
      {"RestStopConferenceReq", "Ev_MT_BLL_RestStopConference_Req",
       [] { return VtxMt_RestStopConferenceReq("conf-1", 1); }, Text("conf-1")},
      {"RestGetConferenceListReq", "Ev_MT_BLL_RestGetConferenceList_Req",
       [] { return VtxMt_RestGetConferenceListReq(TMTGetIntanceConfList_Api{5, 15}, 1); }, Page(5, 15, 0)},
      {"RestGetInstantConfInfoByIDReq", "Ev_MT_BLL_RestGetInstantConfInfoByID_Req",
       [] { return VtxMt_RestGetInstantConfInfoByIDReq("conf-2", 1); }, Text("conf-2")},
      {"RestGetSimplePerTemplateByIDReq", "Ev_MT_BLL_RestGetSimplePerTemplateByID_Req",
       [] { return VtxMt_RestGetSimplePerTemplateByIDReq("per-5", 1); }, Text("per-5")},
      {"RestGetInviteMembersOfPerTemplateReq", "Ev_MT_BLL_RestGetInviteMembersOfPerTemplate_Req",
       PerTemplateInfo(&VtxMt_RestGetInviteMembersOfPerTemplateReq), CheckPerTemplateInfo},
      {"RestGetMixInfoOfPerTemplateReq", "Ev_MT_BLL_RestGetMixInfoOfPerTemplate_Req",
       PerTemplateInfo(&VtxMt_RestGetMixInfoOfPerTemplateReq), CheckPerTemplateInfo},
      {"RestGetVMPInfoOfPerTemplateReq", "Ev_MT_BLL_RestGetVMPInfoOfPerTemplate_Req",
       PerTemplateInfo(&VtxMt_RestGetVMPInfoOfPerTemplateReq), CheckPerTemplateInfo},
      {"RestGetPollInfoOfPerTemplateReq", "Ev_MT_BLL_RestGetPollInfoOfPerTemplate_Req",
       PerTemplateInfo(&VtxMt_RestGetPollInfoOfPerTemplateReq), CheckPerTemplateInfo},
      {"RestGetVIPInfoOfPerTemplateReq", "Ev_MT_BLL_RestGetVIPInfoOfPerTemplate_Req",
       PerTemplateInfo(&VtxMt_RestGetVIPInfoOfPerTemplateReq), CheckPerTemplateInfo},
      {"RestStartRecordReq", "Ev_MT_BLL_RestStartRecord_Req",
       [] {
         auto p = Zeroed<TMTStartRecord_Api>();
         strcpy(p->achConfId, "c-7");
         return VtxMt_RestStartRecordReq(p.get(), 1);
       },
       [](const Got& g) {
         ASSERT_NE(nullptr, g.Body<mt::TMTStartRecord>());
         EXPECT_EQ("c-7", g.Body<mt::TMTStartRecord>()->confid());
       }},
      {"RestStopRecordReq", "Ev_MT_BLL_RestStopRecord_Req",
       [] {
         auto p = Zeroed<TMTStopRecord_Api>();
         strcpy(p->achRecordId, "r-8");
         return VtxMt_RestStopRecordReq(p.get(), 1);
       },
       [](const Got& g) {
         ASSERT_NE(nullptr, g.Body<mt::TMTStopRecord>());
         EXPECT_EQ("r-8", g.Body<mt::TMTStopRecord>()->recordid());
       }},
      {"RestGetRecordStateReq", "Ev_MT_BLL_RestGetRecordState_Req",
       [] { return VtxMt_RestGetRecordStateReq("conf-9", "rec-9", 1); },
       [](const Got& g) {
         ASSERT_EQ(2u, g.bodies.size());
         EXPECT_EQ("conf-9", TextOf(g, 0));
         EXPECT_EQ("rec-9", TextOf(g, 1));
       }},
      {"RestModifyRecordStateReq", "Ev_MT_BLL_RestModifyRecordState_Req",
       [] {
         auto p = Zeroed<TMTModifyRecordState_Api>();
         strcpy(p->achConfId, "c-10");
         p->emRecordCmd = mt::EmRecordCmd_MIN;
         p->emRecordMode = mt::EmRecordMode_MIN;
         return VtxMt_RestModifyRecordStateReq(p.get(), 1);
       },
       [](const Got& g) {
         ASSERT_NE(nullptr, g.Body<mt::TMTModifyRecordState>());
         EXPECT_EQ("c-10", g.Body<mt::TMTModifyRecordState>()->confid());
       }},
      {"RestGetRecordListReq", "Ev_MT_BLL_RestGetRecordList_Req",
       [] { return VtxMt_RestGetRecordListReq("conf-11", 1); }, Text("conf-11")},
      {"RestGetConfTerminalListReq", "Ev_MT_BLL_RestGetConfTerminalList_Req",
       [] { return VtxMt_RestGetConfTerminalListReq("conf-12", 1); }, Text("conf-12")},
      {"CreateQenConfCmd", "Ev_MT_BLL_RestCreateConference_Req",
       [] {
         auto p = Zeroed<TCreateQenConfParam_Api>();
         strcpy(p->achConfName, "cloud");
         p->dwDuration = 60;
         return VtxMt_CreateQenConfCmd(p.get(), 1);
       },
       [](const Got& g) {
         const auto* pt = g.Body<mt::TMTInstantConference>();
         ASSERT_NE(nullptr, pt);
         EXPECT_EQ("cloud", pt->name());
         EXPECT_EQ(60u, pt->duration());
         EXPECT_EQ(1, pt->conf_vendor());
       }},
      {"EndQenConfCmd", "Ev_MT_BLL_RestEndQenConf_Cmd", [] { return VtxMt_EndQenConfCmd("e164-1", 1); },
       Text("e164-1")},
  };
}

TEST_F(TemplateTest, EachOfTheThirtyEightOperationsPostsItsEnvelope) {
  const std::vector<TOpRow> rows = TemplateRows();
  ASSERT_EQ(38u, rows.size());
  // The rows are the class's operations from the personal template's add on,
  // without the four virtual-conference and version ones.
  u32 dwRow = 0;
  for (u32 i = 39; i < g_dwMtMgRequestNum; i++) {
    const std::string op = g_atMtMgRequests[i].pchOp;
    if (op.find("VConf") != std::string::npos || op == "GetAPIVersionReq") continue;
    ASSERT_LT(dwRow, rows.size());
    EXPECT_EQ(op, rows[dwRow].pchOp);
    EXPECT_STREQ(g_atMtMgRequests[i].pchMsgId, rows[dwRow].pchMsgId);
    dwRow++;
  }
  EXPECT_EQ(38u, dwRow);
  for (const TOpRow& r : rows) {
    SCOPED_TRACE(r.pchOp);
    // Every one answers the post, EndQenConfCmd too.
    EXPECT_EQ(0u, r.call());
    std::vector<Got> v = Take(r.pchMsgId);
    ASSERT_EQ(1u, v.size());
    r.check(v[0]);
  }
  EXPECT_TRUE(Observer::All().empty());
}

TEST_F(TemplateTest, AnEmptyOrMissingIdIsRefusedAsThePlatformWouldAndNothingIsPosted) {
  const struct {
    const char* what;
    std::function<u32(const char*)> call;
    u32 event;
    const char* text;
    const char* line;
    const char* name;
  } kCases[] = {
      {"personal", [](const char* p) { return VtxMt_RestDeletePersonalTemplateReq(p, 1); }, 4129,
       "pchTemplateID is null", "[CMtMeetingCtrl::RestDeletePersonalTemplateReq] TemplateID is null or 0x0000",
       "Ev_MT_BLL_RestDeletePersonalTemplate_Req"},
      {"common", [](const char* p) { return VtxMt_RestDeleteCommonTemplateReq(p, 1); }, 4131,
       "pchTemplateKey is null", "[CMtMeetingCtrl::RestDeleteCommonTemplateReq] pchTemplateKey is null or 0x0000",
       "Ev_MT_BLL_RestDeleteCommonTemplate_Req"},
  };
  for (const auto& c : kCases) {
    for (const char* arg : {static_cast<const char*>(nullptr), ""}) {
      SCOPED_TRACE(std::string(c.what) + (arg == nullptr ? " null" : " empty"));
      LogLines lines;
      Observer::Clear();
      // The observer's own result comes back.
      EXPECT_EQ(7u, c.call(arg));
      const std::vector<Event> ev = Observer::All();
      ASSERT_EQ(1u, ev.size());
      EXPECT_EQ(c.event, ev[0].id);
      EXPECT_EQ(292u, ev[0].len1);
      EXPECT_EQ(0u, ev[0].len2);
      EXPECT_TRUE(ev[0].null2);
      const auto tErr = ev[0].As1<TRestErrorInfo_Api>();
      EXPECT_EQ(1003u, tErr.dwErrorId);
      EXPECT_STREQ(c.text, tErr.achErrorInfo);
      EXPECT_EQ(0u, tErr.dwNackEventId);
      EXPECT_EQ(0u, tErr.dwParamsNum);
      EXPECT_EQ(1u, lines.Count(c.line));
      EXPECT_TRUE(Take(c.name).empty());
    }
  }
  // Sent, the personal one logs its id.
  LogLines lines;
  EXPECT_EQ(0u, VtxMt_RestDeletePersonalTemplateReq("tpl-6", 1));
  EXPECT_EQ(1u, lines.Count("[CMtMeetingCtrl::RestDeletePersonalTemplateReq] pchTemplateID [tpl-6]"));
}

TEST_F(TemplateTest, TheCloudMeetingSendsFiveFieldsWithItsTypeFolded) {
  const struct {
    s32 type;
    u32 autoEnd;
    int wantType;
    bool wantAutoEnd;
  } kCases[] = {
      {0, 0, 0, false}, {5, 1, 0, true}, {-1, 0, 0, false}, {3, 2, 3, true}, {1, 0, 1, false}, {4, 0, 4, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.type);
    auto p = Zeroed<TCreateQenConfParam_Api>();
    p->nConfType = c.type;
    p->bAutoEnd = c.autoEnd;
    strcpy(p->achConfName, "q");
    p->dwDuration = 30;
    EXPECT_EQ(0u, VtxMt_CreateQenConfCmd(p.get(), 1));
    std::vector<Got> v = Take("Ev_MT_BLL_RestCreateConference_Req");
    ASSERT_EQ(1u, v.size());
    const auto* pt = v[0].Body<mt::TMTInstantConference>();
    ASSERT_NE(nullptr, pt);
    EXPECT_EQ(c.wantType, static_cast<int>(pt->vconfcreatetype()));
    EXPECT_EQ(c.wantAutoEnd, pt->autoend());
    EXPECT_EQ(1, pt->conf_vendor());
    EXPECT_EQ("q", pt->name());
    EXPECT_EQ(30u, pt->duration());
    // Nothing but the five fields.
    std::vector<const google::protobuf::FieldDescriptor*> fields;
    pt->GetReflection()->ListFields(*pt, &fields);
    EXPECT_EQ(5u, fields.size());
  }
}

TEST_F(TemplateTest, AddAndUpdateOfAPersonalTemplateSendOnePayloadAndOnlyTheAddLogsItsFields) {
  auto p = Zeroed<TMTPerTemplate_Api>();
  p->emMeetingSafe = mt::emMt_OPEN;
  strcpy(p->achName, "board");
  strcpy(p->achPassword, "Tpl#Pass77");
  p->tSatellite.bEnable = 1;
  strcpy(p->tSatellite.achMulticastAddr, "239.1.1.1");
  p->tSatellite.dwPort = 5004;
  p->tMixInfo.dwMixMemberListNum = 2;
  LogLines lines;
  EXPECT_EQ(0u, VtxMt_RestAddPersonalTemplateReq(*p, 1));
  EXPECT_EQ(0u, VtxMt_RestUpdatePersonalTemplateReq(*p, 1));
  std::vector<Got> add = Caught("Ev_MT_BLL_RestAddPersonalTemplate_Req");
  ASSERT_EQ(1u, add.size());
  std::vector<Got> update = Take("Ev_MT_BLL_RestUpdatePersonalTemplate_Req");
  ASSERT_EQ(1u, update.size());
  ASSERT_FALSE(add[0].bodies.empty());
  ASSERT_FALSE(update[0].bodies.empty());
  EXPECT_EQ(add[0].bodies[0]->SerializeAsString(), update[0].bodies[0]->SerializeAsString());
  EXPECT_EQ("Tpl#Pass77", add[0].Body<mt::TMTPerTemplate>()->password());

  EXPECT_EQ(10u, lines.Count("[CMtMeetingCtrl::RestAddPersonalTemplateReq]:  "));
  EXPECT_EQ(1u, lines.Count("tMTPerTemplate.tSatellite.achMulticastAddr = 239.1.1.1"));
  EXPECT_EQ(1u, lines.Count("tMTPerTemplate.tSatellite.dwPort = 5004"));
  EXPECT_EQ(1u, lines.Count("tMTPerTemplate.tMixInfo.dwMixMemberCount = 2"));
  EXPECT_EQ(0u, lines.Count("RestUpdatePersonalTemplateReq"));
  for (const mtlogtest::Line& l : lines.All()) {
    if (l.text.find("CMtMeetingCtrl") != std::string::npos) {
      EXPECT_EQ(MT_MG_LOG_TAG, l.tag);
    }
  }
  EXPECT_EQ(0u, lines.Count("Tpl#Pass77"));
}

// The debug dumps themselves need the log stack, which the end-to-end test
// starts; here no line of any level may hold the passwords.
TEST_F(TemplateTest, TemplatesAndConferencesKeepTheirPasswordsOutOfTheLog) {
  LogLines lines;
  auto ptPer = Zeroed<TMTPeronalTemplate_Api>();
  ptPer->emSafeConf = mt::emMt_OPEN;
  strcpy(ptPer->achName, "masked");
  strcpy(ptPer->achPassword, "Per$Secret1");
  EXPECT_EQ(0u, VtxMt_RestModifyPersonalTemplateReq(ptPer.get(), 1));
  auto ptConf = Zeroed<TMTInstantConference_Api>();
  strcpy(ptConf->achName, "masked-conf");
  strcpy(ptConf->achPassword, "Conf$Secret2");
  EXPECT_EQ(0u, VtxMt_RestCreateConferenceReq(ptConf.get(), 1));

  EXPECT_EQ(1u, lines.Count("[CMtMeetingCtrl::RestCreateConferenceReq] "));
  EXPECT_EQ(0u, lines.Count("Per$Secret1")) << lines.Text();
  EXPECT_EQ(0u, lines.Count("Conf$Secret2")) << lines.Text();
  // The envelopes carry them.
  std::vector<Got> per = Take("Ev_MT_BLL_RestModifyPersonalTemplate_Req");
  ASSERT_EQ(1u, per.size());
  EXPECT_EQ("Per$Secret1", per[0].Body<mt::TMTPeronalTemplate>()->password());
}

TEST_F(TemplateTest, NullRecordsAndTextsAreRefusedBeforeAnythingIsBuilt) {
  LogLines lines;
  // The two personal-template operations answer 0 and stay silent.
  EXPECT_EQ(0u, VtxMt_RestCreatePersonalTemplateReq(nullptr, 1));
  EXPECT_EQ(0u, VtxMt_RestModifyPersonalTemplateReq(nullptr, 1));
  EXPECT_EQ(0u, lines.Count("PersonalTemplate"));
  // The others give 1.
  EXPECT_EQ(1u, VtxMt_RestCreateConferenceReq(nullptr, 1));
  EXPECT_EQ(1u, VtxMt_CreateQenConfCmd(nullptr, 1));
  EXPECT_EQ(1u, VtxMt_RestStartRecordReq(nullptr, 1));
  EXPECT_EQ(1u, VtxMt_RestGetRecordStateReq(nullptr, "r", 1));
  EXPECT_EQ(1u, VtxMt_RestGetRecordStateReq("c", nullptr, 1));
  EXPECT_EQ(1u, VtxMt_RestStopConferenceReq(nullptr, 1));
  EXPECT_EQ(1u, VtxMt_EndQenConfCmd(nullptr, 1));
  dispatch().Settle();
  for (const disptest::Got& g : dispatch().Raw()) EXPECT_NE(0u, g.name.rfind("Ev_MT_BLL_", 0)) << g.name;
  // A conference id that fills its array without its end is never read past it.
  auto ptStop = Zeroed<TMTStopRecord_Api>();
  memset(ptStop->achConfId, 'c', sizeof ptStop->achConfId);
  EXPECT_EQ(1u, VtxMt_RestStopRecordReq(ptStop.get(), 1));
  // Another session: 1, nothing sent.
  EXPECT_EQ(1u, VtxMt_RestGetRecordStateReq("c", "r", 5));
  dispatch().Settle();
  for (const disptest::Got& g : dispatch().Raw()) EXPECT_NE(0u, g.name.rfind("Ev_MT_BLL_", 0)) << g.name;
  // An empty text of the other operations is sent as an empty value.
  EXPECT_EQ(0u, VtxMt_RestGetRecordListReq("", 1));
  std::vector<Got> v = Take("Ev_MT_BLL_RestGetRecordList_Req");
  ASSERT_EQ(1u, v.size());
  EXPECT_EQ("", TextOf(v[0]));
}

TEST_F(TemplateTest, EndingACloudMeetingAnswersThePostAndSaysNoServiceTakesIt) {
  LogLines lines;
  EXPECT_EQ(0u, VtxMt_EndQenConfCmd("9001", 1));
  EXPECT_EQ(1u, lines.Count("[CMtMeetingCtrl::EndQenConfCmd] "));
  EXPECT_EQ(1u, lines.Count("[CMtMeetingCtrl::EndQenConfCmd]: Ev_MT_BLL_RestEndQenConf_Cmd posted, no service takes it"));
  // Without a route the post's failure reaches the caller.
  IMtObject tNoRoute;
  tNoRoute.SetErrSubModule(4);
  mt::TString tText;
  tText.set_value("9001");
  EXPECT_EQ(1u, MtModPost(tNoRoute, "Ev_MT_BLL_RestEndQenConf_Cmd", {&tText}));
}

}  // namespace
}  // namespace modtest
