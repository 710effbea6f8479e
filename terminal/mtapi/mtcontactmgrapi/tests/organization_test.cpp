// The organisation directory: its 24 requests and 33 reply registrations as
// tables, pages relayed one by one, the capped lists, the error replies and
// the portrait's request value carried as a number.
#include <cstring>
#include <functional>

#include "log/log_capture.h"
#include "mod_test_util.h"
#include "mtcminner.h"

namespace modtest {
namespace {

using mtlogtest::LogLines;

// Sends organisation requests out through the exported calls and feeds replies into the module's
// handler. A request is checked by the post it leaves in the dispatch record, which Take reads and
// then empties. A reply enters through Handle under the API lock and is checked by the events the
// observer receives, which Events collects from an emptied observer. SetUp must open the module
// and create the instance before either path works, and it ends by emptying the dispatch record,
// so start-up posts don't count in a test. The two table tests need no running module and do
// without this fixture.
class OrganizationTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be asked for
    // here before the module is opened.
    if (HasFatalFailure()) return;
    Track(MtCmFrame());
    Open();
    ASSERT_EQ(0u, VtxMt_CMCreateInstance());
    // Settling comes first, since anything posted while it runs would otherwise stay in the record
    // after the clear.
    dispatch().Settle();
    dispatch().Clear();
  }
  u32 Handle(Reply& r) {
    CMtApiLockGuard cLock;
    // 99 stays if the call never reaches the lambda, so an interface that isn't found can't pass
    // for a handler's 0, 1 or 7.
    u32 dwRet = 99;
    MtCmFrame().Call<IMtOrganazation>(1, MT_IID_ORGANAZATION, [&](IMtOrganazation* p) {
      // The handler's result leaves through dwRet; the 0 the lambda returns is only its answer to
      // Call.
      dwRet = p->HandleMsg(&r.Msg(), 0, 0);
      return 0u;
    });
    return dwRet;
  }
  // Drops the handler's result, so a test that wants it calls Handle again with the same reply.
  // That second call may raise a second event, which the next Events clears away.
  std::vector<Event> Events(Reply& r) {
    Observer::Clear();
    Handle(r);
    return Observer::All();
  }
  // Empties the whole record, not just the posts named strName, so the copy must be taken before
  // the clear. A second Take for the same name returns only what was posted in between.
  std::vector<Got> Take(const std::string& strName) {
    std::vector<Got> v = Caught(strName);
    dispatch().Clear();
    return v;
  }
};

const std::string& TextOf(const Got& g, size_t i = 0) {
  static const std::string kNone = "<none>";
  if (g.bodies.size() <= i) return kNone;
  const auto* pt = dynamic_cast<const mt::TString*>(g.bodies[i].get());
  return pt != nullptr ? pt->value() : kNone;
}

TEST(OrganizationTables, TwentyFourRequestsInTheClassOrder) {
  // The count is asserted first because the rows below index the table up to 23.
  ASSERT_EQ(24u, g_dwMtCmOrgRequestNum);
  const struct {
    u32 index;
    const char* op;
    const char* form;
    const char* name;
  } kRows[] = {
      {0, "RestGetDepartmentVersionReq", "NONE", "Ev_MT_BLL_RestGetDepartmentVersion_Req"},
      {1, "RestGetSharedDirectoryVerReq", "U32", "Ev_MT_BLL_RestGetSharedDirectoryVer_Req"},
      {7, "RestQueryUserInfoReq", "REC", "Ev_MT_BLL_RestQueryUserInfo_Req"},
      {8, "RestSetPortraitPathCmd", "TEXT", "Ev_MT_BLL_RestSetPortraitPath_Cmd"},
      {14, "RestGetCompanyEmployeeCountReq", "TEXT0", "Ev_MT_BLL_RestGetCompanyEmployeeCount_Req"},
      {15, "RestGetUserDomainAddressBookForPageReq", "PAGE", "Ev_MT_BLL_RestGetUserDomainAddressBookForPage_Req"},
      {23, "RestGetPublicGroupUserReq", "NONE", "Ev_MT_BLL_RestGetPublicGroupUser_Req"},
  };
  for (const auto& r : kRows) {
    EXPECT_STREQ(r.op, g_atMtCmOrgRequests[r.index].pchOp);
    EXPECT_STREQ(r.form, g_atMtCmOrgRequests[r.index].pchForm);
    EXPECT_STREQ(r.name, g_atMtCmOrgRequests[r.index].pchMsgId);
  }
}

TEST(OrganizationTables, ThirtyThreeRegistrationsOnTwentyThreeHandlers) {
  const CMtModReplyTable& t = MtCmOrganizationReplies();
  // Of the 33 rows 10 are ends without data, which leaves the 23 handlers counted below.
  ASSERT_EQ(33u, t.Num());
  // A paged handler's page stands right before its end; the end names are
  // the only rows without data.
  u32 dwHandlers = 0;
  for (u32 i = 0; i < t.Num(); i++) {
    const TMtModReplyRow& r = t.Rows()[i];
    const bool bEnd = std::string(r.pchMsg).find("_Fin_") != std::string::npos;
    // Holds in both directions: a name with "_Fin_" must be of the end kind, and no other row may
    // be.
    EXPECT_EQ(bEnd, r.byKind == emMtModRpEnd) << r.pchMsg;
    if (bEnd) {
      // Without this check an end in row 0 would make the unsigned i - 1 wrap round to a huge
      // index.
      ASSERT_GT(i, 0u);
      // An end's event number is its page's plus one: shared directory pages raise 6069 and their
      // end 6070.
      EXPECT_EQ(t.Rows()[i - 1].dwEvent + 1, r.dwEvent) << r.pchMsg;
      // A paged handler answers 1, not the observer's result.
      EXPECT_EQ(0, t.Rows()[i - 1].wFlags & emMtModFlagObsResult) << r.pchMsg;
    } else {
      dwHandlers++;
    }
  }
  EXPECT_EQ(23u, dwHandlers);
  const struct {
    u32 index;
    const char* name;
    // Event numbers don't follow the row order, as row 4 has 6073 and row 6 has 6071, so each is
    // written out beside its index.
    u32 event;
  } kRows[] = {
      {0, "Ev_MT_BLL_RestGetDepartmentVersion_Rsp", 6067},
      {4, "Ev_MT_BLL_RestGetDepartmentAll_Rsp", 6073},
      {6, "Ev_MT_BLL_RestGetDepartmentCompany_Rsp", 6071},
      {19, "Ev_MT_BLL_RestGetUserDomainAddressBookForPage_Rsp", 6107},
      {27, "Ev_MT_BLL_RestGetGroup_Rsp", 6115},
      {32, "Ev_MT_BLL_RestGetPublicGroupUser_Fin_Rsp", 6120},
  };
  for (const auto& r : kRows) {
    EXPECT_STREQ(r.name, t.Rows()[r.index].pchMsg);
    EXPECT_EQ(r.event, t.Rows()[r.index].dwEvent);
  }
  // Every registered name is in the module's subscription.
  for (u32 i = 0; i < t.Num(); i++) {
    bool bFound = false;
    // The names are compared as text, and the |= keeps an early match through the misses that
    // follow it.
    for (u32 n = 0; n < MtCmDef().dwSubsNum; n++) bFound |= std::string(MtCmDef().ppchSubs[n]) == t.Rows()[i].pchMsg;
    EXPECT_TRUE(bFound) << t.Rows()[i].pchMsg;
  }
}

TEST_F(OrganizationTest, EveryRequestPostsItsMessageWithItsBodies) {
  // The request list is expanded once more under the local macros below, giving one call for each
  // entry in the list's order. The loop pairs calls[i] with table row i, so a table in another
  // order fails on the message name.
  std::vector<std::function<u32()>> calls;
  u32 dwValue = 41;
#define MTCM_ORG_REC(op, R, M, name)      \
  calls.push_back([] {                    \
    auto p = std::make_unique<R>();       \
    return VtxMt_##op(p.get(), 1);        \
  });
// The operation's name is part of the text, so each request sends a different one, such as
// "text-RestSetPortraitPathCmd", and a text posted under the wrong request is noticed.
#define MTCM_ORG_TEXT(op, name) calls.push_back([] { return VtxMt_##op("text-" #op, 1); });
#define MTCM_ORG_TEXT0(op, name) calls.push_back([] { return VtxMt_##op(nullptr, 1); });
// The increment runs when the call is made, not when it is pushed. The first number request
// therefore sends 41 and the next 42, in step with dwWant in the loop.
#define MTCM_ORG_U32(op, name) calls.push_back([&] { return VtxMt_##op(dwValue++, 1); });
// The two values differ, so bodies posted in the wrong order would fail the check for 40 and then
// 20.
#define MTCM_ORG_PAGE(op, name) calls.push_back([] { return VtxMt_##op(40, 20, 1); });
#define MTCM_ORG_NONE(op, name) calls.push_back([] { return VtxMt_##op(1); });
#include "mtcontactmgrapi/mtcmorgrequests.def"
#undef MTCM_ORG_REC
#undef MTCM_ORG_TEXT
#undef MTCM_ORG_TEXT0
#undef MTCM_ORG_U32
#undef MTCM_ORG_PAGE
#undef MTCM_ORG_NONE
  ASSERT_EQ(g_dwMtCmOrgRequestNum, calls.size());
  // Set up before the first call, so that the lines the requests write are there to be checked
  // after the loop.
  LogLines lines;
  u32 dwWant = 41;
  for (u32 i = 0; i < calls.size(); i++) {
    const TMtCmOrgRequestRow& r = g_atMtCmOrgRequests[i];
    SCOPED_TRACE(r.pchOp);
    EXPECT_EQ(0u, calls[i]());
    std::vector<Got> v = Take(r.pchMsgId);
    // Fatal, because the checks below read v[0].
    ASSERT_EQ(1u, v.size());
    const std::string form = r.pchForm;
    if (form == "NONE") {
      EXPECT_TRUE(v[0].bodies.empty());
      // A request of this form has no body 0, so the type check below must not be reached.
      continue;
    }
    ASSERT_EQ(form == "PAGE" ? 2u : 1u, v[0].bodies.size());
    // The row's message is the protobuf full name, so this checks the type of the first body as
    // well as its presence.
    EXPECT_EQ(r.pchMessage, v[0].bodies[0]->GetDescriptor()->full_name());
    if (form == "U32") {
      EXPECT_EQ(dwWant++, v[0].Body<mt::TU32>()->value());
    }
    if (form == "TEXT") {
      EXPECT_EQ(std::string("text-") + r.pchOp, TextOf(v[0]));
    }
    // The employee count sends a null domain id as an empty one.
    if (form == "TEXT0") {
      EXPECT_EQ("", TextOf(v[0]));
    }
    if (form == "PAGE") {
      EXPECT_EQ(40u, static_cast<const mt::TU32&>(*v[0].bodies[0]).value());
      EXPECT_EQ(20u, static_cast<const mt::TU32&>(*v[0].bodies[1]).value());
    }
  }
  // No request logs anything but the post's own line.
  for (const mtlogtest::Line& l : lines.All()) {
    EXPECT_NE(std::string::npos, l.text.find("PostMsgToDispatch")) << l.text;
  }
  // Null records and texts are refused; another session sends nothing.
  dispatch().Settle();
  // Settling may itself have left entries in the record, so only those from this position on are
  // looked at.
  const size_t nBefore = dispatch().Raw().size();
  EXPECT_EQ(1u, VtxMt_RestConditionQueryReq(nullptr, 1));
  EXPECT_EQ(1u, VtxMt_RestGetUserDomainDepartmentsReq(nullptr, 1));
  // Session 3 stands for the other session; the calls above all use 1.
  EXPECT_EQ(1u, VtxMt_RestGetUserDomainReq(3));
  dispatch().Settle();
  const std::vector<disptest::Got> after = dispatch().Raw();
  // rfind with position 0 gives 0 only when the name starts with the prefix. Other messages may
  // still arrive here; only a BLL request would fail the test.
  for (size_t i = nBefore; i < after.size(); i++) EXPECT_NE(0u, after[i].name.rfind("Ev_MT_BLL_", 0)) << after[i].name;
}

TEST_F(OrganizationTest, AUserInformationRequestSendsAtMostFiveAccounts) {
  TMTQueryUser_Api t{};
  // The count claims 7 while five slots are filled. The message must say 5 as well as carry five
  // accounts, so its count and its list agree.
  t.dwUserNum = 7;
  for (u32 i = 0; i < 5; i++) snprintf(t.aachUserNo[i], sizeof t.aachUserNo[i], "acc-%u", i);
  EXPECT_EQ(0u, VtxMt_RestQueryUserInfoReq(&t, 1));
  std::vector<Got> v = Take("Ev_MT_BLL_RestQueryUserInfo_Req");
  ASSERT_EQ(1u, v.size());
  const auto* pt = v[0].Body<mt::TMTQueryUser>();
  ASSERT_NE(nullptr, pt);
  EXPECT_EQ(5u, pt->usernum());
  ASSERT_EQ(5, pt->userno_size());
  EXPECT_EQ("acc-4", pt->userno(4));
  // An account number of the counted ones without its end is refused.
  memset(t.aachUserNo[2], 'a', sizeof t.aachUserNo[2]);
  EXPECT_EQ(1u, VtxMt_RestQueryUserInfoReq(&t, 1));
  EXPECT_TRUE(Take("Ev_MT_BLL_RestQueryUserInfo_Req").empty());
}

TEST_F(OrganizationTest, EveryReplyRowWithWellFormedMissingAndMistypedBodies) {
  const u32 dwRows = CheckEveryRow(MtCmOrganizationReplies(), [&](Reply& r) { return Events(r); });
  // The returned count shows that no row of the table was passed over.
  EXPECT_EQ(33u, dwRows);
}

TEST_F(OrganizationTest, TwentyUserDomainsGiveSixteenThenTheEndWithoutData) {
  mt::TMTUserDomains tDomains;
  tDomains.set_count(20);
  for (int i = 0; i < 20; i++) {
    mt::TMTUserDomainInfo* pt = tDomains.add_user_domain_info();
    pt->set_stid("dom-" + std::to_string(i));
    pt->set_name("Domain " + std::to_string(i));
  }
  Reply page("Ev_MT_BLL_RestGetUserDomain_Rsp");
  page.Add(Err(1000)).Add(tDomains);
  std::vector<Event> ev = Events(page);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(6108u, ev[0].id);
  EXPECT_EQ(292u, ev[0].len1);
  EXPECT_EQ(sizeof(TMTUserDomains_Api), ev[0].len2);
  auto ptRec = std::make_unique<TMTUserDomains_Api>();
  // The size is checked before the memcpy, which copies the event's bytes into a properly typed
  // and aligned record.
  ASSERT_EQ(sizeof *ptRec, ev[0].data2.size());
  memcpy(ptRec.get(), ev[0].data2.data(), sizeof *ptRec);
  EXPECT_EQ(16u, ptRec->dwCount);
  // The last slot holds "dom-15", so the first sixteen domains were kept in order and the last
  // four dropped.
  EXPECT_STREQ("dom-15", ptRec->atUserDomainInfo[15].achStid);
  EXPECT_EQ(1u, Handle(page));

  // An end reply is handled without any body, not even an error record.
  Reply end("Ev_MT_BLL_RestGetUserDomain_Fin_Rsp");
  ev = Events(end);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(6109u, ev[0].id);
  EXPECT_TRUE(ev[0].null1 && ev[0].null2);
  EXPECT_EQ(0u, ev[0].len1 + ev[0].len2);
}

TEST_F(OrganizationTest, ThreeSharedDirectoryPagesAreThreeEventsAndNothingIsMerged) {
  // Cleared once, with Handle used for each page, because Events would empty the observer between
  // pages and only the last would be left.
  Observer::Clear();
  for (int p = 0; p < 3; p++) {
    mt::TMTAddressBooks tBooks;
    tBooks.set_addressnum(2);
    for (int i = 0; i < 2; i++) tBooks.add_address()->set_name("p" + std::to_string(p) + "-" + std::to_string(i));
    Reply page("Ev_MT_BLL_RestGetSharedDirectory_Rsp");
    page.Add(Err(1000)).Add(tBooks);
    Handle(page);
  }
  // This end is a Ntf and not a Rsp like the user domain one; "_Fin_" is what marks both.
  Reply end("Ev_MT_BLL_RestGetSharedDirectory_Fin_Ntf");
  Handle(end);
  const std::vector<Event> ev = Observer::All();
  // Three pages and one end.
  ASSERT_EQ(4u, ev.size());
  for (int p = 0; p < 3; p++) {
    EXPECT_EQ(6069u, ev[p].id);
    auto ptRec = std::make_unique<TMTAddressBooks_Api>();
    ASSERT_EQ(sizeof *ptRec, ev[p].data2.size());
    memcpy(ptRec.get(), ev[p].data2.data(), sizeof *ptRec);
    EXPECT_EQ(2u, ptRec->dwAddressNum);
    EXPECT_EQ("p" + std::to_string(p) + "-1", std::string(ptRec->atAddress[1].achName));
    // With two entries per page slot 2 must be empty. Were pages gathered into one record, the
    // second page would hold four entries and fill it.
    EXPECT_STREQ("", ptRec->atAddress[2].achName);
  }
  EXPECT_EQ(6070u, ev[3].id);
  EXPECT_TRUE(ev[3].null1 && ev[3].null2);
}

TEST_F(OrganizationTest, FailedRepliesGiveTheirErrorAndAZeroedRecord) {
  mt::TMTQueryPortrait tPortrait;
  // The failed reply carries real data on purpose, so the zeroed record below shows that an error
  // keeps the body from being converted.
  tPortrait.set_portraitstr("data");
  tPortrait.set_requestpointer(0x7fff12345678ull);
  Reply failed("Ev_MT_BLL_RestGetUserPortrait_Rsp");
  failed.Add(Err(1001, {3}, "no portrait")).Add(tPortrait);
  std::vector<Event> ev = Events(failed);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(6080u, ev[0].id);
  EXPECT_EQ(1001u, ev[0].As1<TRestErrorInfo_Api>().dwErrorId);
  EXPECT_STREQ("no portrait", ev[0].As1<TRestErrorInfo_Api>().achErrorInfo);
  // The string is built with an explicit length, so the comparison covers the record's size and
  // every one of its zero bytes.
  EXPECT_EQ(std::string(sizeof(TMTQueryPortrait_Api), '\0'), ev[0].data2);

  LogLines lines;
  Reply query("Ev_MT_BLL_RestConditionQuery_Rsp");
  query.Add(Err(1001)).Add(mt::TMTWBParse_Velt_QueryUsers());
  ev = Events(query);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(6077u, ev[0].id);
  EXPECT_EQ(std::string(sizeof(TMTWBParse_Velt_QueryUsers_Api), '\0'), ev[0].data2);
  EXPECT_EQ(1u, lines.Count("[ConditionQueryRsp]"));
  // The failed query logs its tag once but no conversion line, so the counts of 1 after the
  // successful query come from that query alone.
  EXPECT_EQ(0u, lines.Count("Convert"));
  // On success both conversion lines follow.
  Reply ok("Ev_MT_BLL_RestConditionQuery_Rsp");
  ok.Add(Err(1000)).Add(mt::TMTWBParse_Velt_QueryUsers());
  ASSERT_EQ(1u, Events(ok).size());
  EXPECT_EQ(1u, lines.Count("[ConditionQueryRsp] Convert start"));
  EXPECT_EQ(1u, lines.Count("[ConditionQueryRsp] Convert end"));
  // The observer's own result is the handler's.
  EXPECT_EQ(7u, Handle(ok));
}

TEST_F(OrganizationTest, ThePortraitsRequestValueTravelsAsAnOpaqueNumber) {
  // A value no address could be: it is carried, never followed.
  const u64 qwValue = 0xFFFFFFFFFFFFFFF1ull;
  TMTQueryPortrait_Api t{};
  t.emMtPortrait = 3;
  snprintf(t.achFileName, sizeof t.achFileName, "%s", "alice.png");
  t.qwRequestPointer = qwValue;
  EXPECT_EQ(0u, VtxMt_RestGetUserPortraitReq(&t, 1));
  std::vector<Got> v = Take("Ev_MT_BLL_RestGetUserPortrait_Req");
  ASSERT_EQ(1u, v.size());
  EXPECT_EQ(qwValue, v[0].Body<mt::TMTQueryPortrait>()->requestpointer());

  mt::TMTQueryPortrait tReply;
  tReply.set_portraitstr(std::string(200, 'p'));
  tReply.set_filename("alice.png");
  tReply.set_requestpointer(qwValue);
  Reply r("Ev_MT_BLL_RestGetUserPortrait_Rsp");
  r.Add(Err(1000)).Add(tReply);
  const std::vector<Event> ev = Events(r);
  ASSERT_EQ(1u, ev.size());
  const auto tRec = ev[0].As2<TMTQueryPortrait_Api>();
  EXPECT_EQ(qwValue, tRec.qwRequestPointer);
  // 200 characters are cut to 128. The array is compared as a C string, so this passes only if a
  // terminator follows the 128th. The request value and the file name checked around it show that
  // the long text spilled into neither.
  EXPECT_EQ(std::string(128, 'p'), tRec.achPortraitStr);
  EXPECT_STREQ("alice.png", tRec.achFileName);
}

TEST_F(OrganizationTest, TextsNumbersAndTheAddressBookPage) {
  // The group text: 128 characters at most, its length with the end.
  const struct {
    std::string text;
    u32 errorId;
    u32 len;
  } kGroups[] = {{"", 1000, 1}, {"sales", 1000, 6}, {std::string(200, 'g'), 1000, 129}, {"lost", 1001, 1}};
  for (const auto& c : kGroups) {
    Reply r("Ev_MT_BLL_RestGetGroup_Rsp");
    r.Add(Err(c.errorId)).Add(Text(c.text));
    const std::vector<Event> ev = Events(r);
    ASSERT_EQ(1u, ev.size());
    EXPECT_EQ(6115u, ev[0].id);
    EXPECT_EQ(c.len, ev[0].len2) << c.text.size();
  }
  // The department version is 64 bits wide.
  mt::TU64 tVersion;
  // The value needs 37 bits, so one cut to 32 would arrive as 0x3456789a.
  tVersion.set_value(0x123456789aull);
  Reply ver("Ev_MT_BLL_RestGetDepartmentVersion_Rsp");
  ver.Add(Err(1000)).Add(tVersion);
  std::vector<Event> ev = Events(ver);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(8u, ev[0].len2);
  EXPECT_EQ(0x123456789aull, ev[0].As2<u64>());
  // The shared directory's version: 32 characters and the end.
  Reply sver("Ev_MT_BLL_RestGetSharedDirectoryVer_Rsp");
  sver.Add(Err(1000)).Add(Text(std::string(40, 'v')));
  ev = Events(sver);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(33u, ev[0].len2);
  // data2 includes the terminator as its 33rd byte; c_str() stops the comparison before it.
  EXPECT_EQ(std::string(32, 'v'), ev[0].data2.c_str());

  // The address-book page: a body 1 of another type gives nothing; the total
  // is kept beside the entries copied.
  Reply wrong("Ev_MT_BLL_RestGetUserDomainAddressBookForPage_Rsp");
  wrong.Add(Err(1000)).Add(mt::TMTUserDomains());
  EXPECT_TRUE(Events(wrong).empty());
  // A refused page answers 0, where a well-formed one answers 1 below.
  EXPECT_EQ(0u, Handle(wrong));
  mt::TMTAddressBooks tBooks;
  // Three different numbers keep the fields apart: 230 is the stated total, 25 entries are sent
  // and 20 are copied. dwAddressNum must keep the 230 while dwCount tells how many entries of the
  // record are filled.
  tBooks.set_addressnum(230);
  for (int i = 0; i < 25; i++) tBooks.add_address()->set_account("a" + std::to_string(i));
  Reply page("Ev_MT_BLL_RestGetUserDomainAddressBookForPage_Rsp");
  page.Add(Err(1000)).Add(tBooks);
  ev = Events(page);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(6107u, ev[0].id);
  auto ptPage = std::make_unique<TMTAddressBookPage_Api>();
  ASSERT_EQ(sizeof *ptPage, ev[0].data2.size());
  memcpy(ptPage.get(), ev[0].data2.data(), sizeof *ptPage);
  EXPECT_EQ(230u, ptPage->dwAddressNum);
  EXPECT_EQ(20u, ptPage->dwCount);
  // It answers 1 whatever the observer says.
  EXPECT_EQ(1u, Handle(page));
}

}  // namespace
}  // namespace modtest
