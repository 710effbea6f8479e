// The local address book and the call records: what their operations post,
// their pages capped at 32 entries, echoed texts cut to their widths, the
// key-word page's layout, and the answers that lack their bodies.
#include <cstring>
#include <functional>

#include "log/log_capture.h"
#include "mod_test_util.h"
#include "mtcminner.h"
#include "structcontacts.pb.h"

namespace modtest {
namespace {

using mtlogtest::LogLines;

// Drives the module in both directions without a real service. Requests go out through Book or the
// VtxMt_ entry points and are picked up with Take; answers are built as a Reply and pushed in
// through Events, which gives back what the observer was told.
class LocalRecordsTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this check the
    // API would be opened on a half-made fixture.
    if (HasFatalFailure()) return;
    Track(MtCmFrame());
    Open();
    ASSERT_EQ(0u, VtxMt_CMCreateInstance());
    // Whatever opening and creating posted is waited for and dropped, so that a test counts its
    // own requests alone.
    dispatch().Settle();
    dispatch().Clear();
  }
  // The whole function set sees the message, as the API task hands it on.
  std::vector<Event> Events(Reply& r) {
    Observer::Clear();
    {
      // The callback runs under the API lock and has told the observer by the time it returns, so
      // the events are read at once, with no wait; the inner braces give the lock back first.
      CMtApiLockGuard cLock;
      VtxMt_CMMsgCallback(&r.Msg(), 0, 0, 1);
    }
    return Observer::All();
  }
  // Reaches the address-book interface through the frame instead of an exported function. The
  // result is the operation's own: 0 when accepted, 1 for a null record.
  u32 Book(std::function<u32(IMtLocalContact*)> fn) {
    return MtCmFrame().Call<IMtLocalContact>(1, MT_IID_LOCALCONTACT, fn);
  }
  // Empties the whole catch, not just strName, so the next Take sees only what was posted after
  // this one. Another name from the same step has to be looked up with Caught before calling it.
  std::vector<Got> Take(const std::string& strName) {
    std::vector<Got> v = Caught(strName);
    dispatch().Clear();
    return v;
  }
};

// Reads a number or a flag body as one u32. 0xFFFFFFFF means the message has no body at i and
// 0xFFFFFFFE one of another type, so a failed comparison shows which of the two happened.
u32 BodyValue(const Got& g, size_t i) {
  if (g.bodies.size() <= i) return 0xFFFFFFFF;
  if (const auto* pt = dynamic_cast<const mt::TU32*>(g.bodies[i].get())) return pt->value();
  if (const auto* pt = dynamic_cast<const mt::TBOOL32*>(g.bodies[i].get())) return pt->value() ? 1 : 0;
  return 0xFFFFFFFE;
}
// The marker stands for a missing body as well as one that is no text, and keeps both apart from a
// text that is empty.
std::string BodyText(const Got& g, size_t i) {
  const auto* pt = g.bodies.size() > i ? dynamic_cast<const mt::TString*>(g.bodies[i].get()) : nullptr;
  return pt != nullptr ? pt->value() : "<none>";
}

TEST(LocalRecordsTables, TwentyFiveAddressBookNamesAndTwelveCallRecordNames) {
  const CMtModReplyTable& book = MtCmLocalContactReplies();
  ASSERT_EQ(25u, book.Num());
  // Row order is part of the rule: row 0 is event 6036 and row 24 is 6060, so a row put in the
  // middle fails here unless the events still run on without a gap.
  for (u32 i = 0; i < book.Num(); i++) EXPECT_EQ(6036u + i, book.Rows()[i].dwEvent) << book.Rows()[i].pchMsg;
  EXPECT_STREQ("Ev_MT_BLL_AddrBookAddGroup_Rsp", book.Rows()[0].pchMsg);
  EXPECT_STREQ("Ev_MT_BLL_RecordInit_Fin_Ntf", book.Rows()[24].pchMsg);
  const CMtModReplyTable& calls = MtCmCallRecordReplies();
  ASSERT_EQ(12u, calls.Num());
  // Two runs of numbers, 6030 to 6035 and 6061 to 6066, lying on either side of the address book's
  // 6036 to 6060.
  const u32 kEvents[] = {6030, 6031, 6032, 6033, 6034, 6035, 6061, 6062, 6063, 6064, 6065, 6066};
  for (u32 i = 0; i < 12; i++) EXPECT_EQ(kEvents[i], calls.Rows()[i].dwEvent);
  EXPECT_EQ(nullptr, calls.Find("Ev_MT_BLL_RecordInit_Fin_Ntf"));
  // The key-word page: the list right after the search record.
  static_assert(sizeof(TMTRecordKeyWordPage_Api) == 10832, "key-word page");
  // 332 + 10500 is exactly 10832, which leaves no room for padding between the search record and
  // the list.
  EXPECT_TRUE(MtCmKeyWordPageIsPacked());
  EXPECT_EQ(332u, sizeof(TMTRecordSearch_Api));
  EXPECT_EQ(10500u, sizeof(TMTCallRecordList_Api));
}

TEST_F(LocalRecordsTest, TheSixteenAddressBookOperationsPostTheirBodies) {
  TAddrBookGroupInfo_Api tGroup{};
  tGroup.dwGroupSn = 4;
  strcpy(tGroup.achGroupName, "Friends");
  TAddrBookRosterInfo_Api tRoster{};
  tRoster.dwSn = 9;
  strcpy(tRoster.achName, "Bob");
  // Each row names the posted message, the call behind it and a look at its bodies. Operations
  // with two numbers get different ones: for the call with 1 and 2 the second body must be 2, so
  // swapped arguments fail.
  const struct {
    const char* name;
    std::function<u32(IMtLocalContact*)> call;
    std::function<void(const Got&)> check;
  } kOps[] = {
      {"Ev_MT_BLL_AddrBookAddGroup_Req", [&](IMtLocalContact* p) { return p->AddrBookAddGroupReq(&tGroup); },
       [](const Got& g) { EXPECT_EQ("Friends", g.Body<mt::TAddrBookGroupInfo>()->groupname()); }},
      {"Ev_MT_BLL_AddrBookDelGroup_Req", [](IMtLocalContact* p) { return p->AddrBookDelGroupReq(4, 7); },
       [](const Got& g) {
         EXPECT_EQ(4u, BodyValue(g, 0));
         // The 7 is passed on as a flag: BodyValue gives 1 for a true flag body, where a number
         // body would have given 7.
         EXPECT_EQ(1u, BodyValue(g, 1));
       }},
      {"Ev_MT_BLL_AddrBookModifyGroup_Req", [&](IMtLocalContact* p) { return p->AddrBookModifyGroupReq(&tGroup); },
       [](const Got& g) { EXPECT_EQ(4u, g.Body<mt::TAddrBookGroupInfo>()->groupsn()); }},
      {"Ev_MT_BLL_AddrBookAddRoster_Req", [&](IMtLocalContact* p) { return p->AddrBookAddRosterReq(&tRoster); },
       [](const Got& g) { EXPECT_EQ("Bob", g.Body<mt::TAddrBookRosterInfo>()->name()); }},
      {"Ev_MT_BLL_AddrBookDelRoster_Req", [](IMtLocalContact* p) { return p->AddrBookDelRosterReq(9); },
       [](const Got& g) { EXPECT_EQ(9u, BodyValue(g, 0)); }},
      {"Ev_MT_BLL_AddrBookModifyRoster_Req", [&](IMtLocalContact* p) { return p->AddrBookModifyRosterReq(&tRoster); },
       [](const Got& g) { EXPECT_EQ(9u, g.Body<mt::TAddrBookRosterInfo>()->sn()); }},
      {"Ev_MT_BLL_AddrBookGetRosterInfoByIndex_Req",
       [](IMtLocalContact* p) { return p->AddrBookGetRosterInfoByIndexReq(1, 2); },
       [](const Got& g) { EXPECT_EQ(2u, BodyValue(g, 1)); }},
      {"Ev_MT_BLL_AddrBookGetGroupInfoByIndex_Req",
       [](IMtLocalContact* p) { return p->AddrBookGetGroupInfoByIndexReq(3, 4); },
       [](const Got& g) { EXPECT_EQ(3u, BodyValue(g, 0)); }},
      {"Ev_MT_BLL_AddrBookGetRosterInfoByGroupSn_Req",
       [](IMtLocalContact* p) { return p->AddrBookGetRosterInfoByGroupSnReq(5, 6); },
       [](const Got& g) { EXPECT_EQ(6u, BodyValue(g, 1)); }},
      {"Ev_MT_BLL_AddrBookGetGroupInfoByGroupSn_Req",
       [](IMtLocalContact* p) { return p->AddrBookGetGroupInfoByGroupSnReq(7, 8); },
       [](const Got& g) { EXPECT_EQ(7u, BodyValue(g, 0)); }},
      // A path goes as given, ".." and all: the service decides.
      {"Ev_MT_BLL_AddrBookSetLocalRosterPath_Cmd",
       [](IMtLocalContact* p) { return p->AddrBookSetLocalRosterPathCmd("../roster/../x.db"); },
       [](const Got& g) { EXPECT_EQ("../roster/../x.db", BodyText(g, 0)); }},
      {"Ev_MT_BLL_AddrBookLoadLocalRosterInfo_Req",
       [](IMtLocalContact* p) { return p->AddrBookLoadLocalRosterInfoReq("load"); },
       [](const Got& g) { EXPECT_EQ("load", BodyText(g, 0)); }},
      {"Ev_MT_BLL_AddrBookSearch_Req", [](IMtLocalContact* p) { return p->AddrBookSearchReq("bo", 12); },
       [](const Got& g) {
         EXPECT_EQ("bo", BodyText(g, 0));
         EXPECT_EQ(12u, BodyValue(g, 1));
       }},
      {"Ev_MT_BLL_AddrBookGetTotalNum_Req", [](IMtLocalContact* p) { return p->AddrBookGetTotalNumReq(); },
       [](const Got& g) { EXPECT_TRUE(g.bodies.empty()); }},
      {"Ev_MT_BLL_AddrBookGetNumByGroupSn_Req", [](IMtLocalContact* p) { return p->AddrBookGetNumByGroupSnReq(3); },
       [](const Got& g) { EXPECT_EQ(3u, BodyValue(g, 0)); }},
      {"Ev_MT_BLL_AddrBookInit_Cmd", [](IMtLocalContact* p) { return p->AddrBookInitCmd("init"); },
       [](const Got& g) { EXPECT_EQ("init", BodyText(g, 0)); }},
  };
  ASSERT_EQ(16u, sizeof kOps / sizeof kOps[0]);
  LogLines lines;
  for (const auto& op : kOps) {
    SCOPED_TRACE(op.name);
    EXPECT_EQ(0u, Book(op.call));
    std::vector<Got> v = Take(op.name);
    ASSERT_EQ(1u, v.size());
    op.check(v[0]);
  }
  EXPECT_EQ(1u, lines.Count("[CMtLocalContact::AddrBookSearchReq]: Begin"));
  EXPECT_EQ(1u, Book([](IMtLocalContact* p) { return p->AddrBookAddGroupReq(nullptr); }));
}

TEST_F(LocalRecordsTest, ASearchPageKeepsThirtyTwoRostersAndSixtyFourCharactersOfItsText) {
  mt::TAddrBookRosterList tRosters;
  // Eight more than a page holds, each named after its position, so the last name kept shows that
  // the first 32 survive and r32 to r39 are dropped.
  for (int i = 0; i < 40; i++) tRosters.add_array()->set_name("r" + std::to_string(i));
  mt::TAddrBookGroupList tGroups;
  tGroups.add_array()->set_groupname("g");
  Reply page("Ev_MT_BLL_AddrBookSearch_Rsp");
  page.Add(Text(std::string(100, 's'))).Add(tGroups).Add(tRosters);
  LogLines lines;
  std::vector<Event> ev = Events(page);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(6056u, ev[0].id);
  // 64 characters and the closing zero; the 100 that came in are cut.
  EXPECT_EQ(65u, ev[0].len1);
  EXPECT_EQ(std::string(64, 's'), ev[0].data1.c_str());
  ASSERT_EQ(sizeof(TAddrBookGroupAndRosterList_Api), ev[0].len2);
  auto ptPage = std::make_unique<TAddrBookGroupAndRosterList_Api>();
  memcpy(ptPage.get(), ev[0].data2.data(), sizeof *ptPage);
  EXPECT_EQ(32, ptPage->tRosterList.byArrayNum);
  EXPECT_EQ(1, ptPage->tGroupList.byArrayNum);
  EXPECT_STREQ("r31", ptPage->tRosterList.atArray[31].achName);
  EXPECT_EQ(1u, lines.Count("tGroupAndRosterList.tGroupList.byCnt = 1, tGroupAndRosterList.tRosterList.byCnt = 32"));
  // Without its roster list a page gives nothing.
  Reply partial("Ev_MT_BLL_AddrBookSearch_Rsp");
  partial.Add(Text("s")).Add(tGroups);
  EXPECT_TRUE(Events(partial).empty());
  // The end of a search carries only the echoed text, cut as on the page, and leaves the
  // observer's second pointer null.
  Reply fin("Ev_MT_BLL_AddrBookSearch_Fin_Rsp");
  fin.Add(Text(std::string(100, 's')));
  ev = Events(fin);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(6057u, ev[0].id);
  EXPECT_EQ(65u, ev[0].len1);
  EXPECT_TRUE(ev[0].null2);
}

TEST_F(LocalRecordsTest, AddressBookAnswersWithTheirResultsAndValues) {
  mt::TMTRecordErrInfo tErr;
  tErr.set_error(mt::emRoster_Err_GroupSn);
  mt::TAddrBookGroupInfo tGroup;
  tGroup.set_groupsn(11);
  tGroup.set_groupname(std::string(80, 'n'));
  Reply add("Ev_MT_BLL_AddrBookAddGroup_Rsp");
  add.Add(tErr).Add(tGroup);
  std::vector<Event> ev = Events(add);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(6036u, ev[0].id);
  // The service's error travels on as its number, here 101 for emRoster_Err_GroupSn, and the group
  // is delivered even though the result is an error.
  EXPECT_EQ(101u, ev[0].As1<u32>());
  // len2 is the size of the whole group record, not of the name, which came in with 80 characters
  // and keeps 64.
  EXPECT_EQ(80u, ev[0].len2);
  EXPECT_EQ(64u, strlen(ev[0].As2<TAddrBookGroupInfo_Api>().achGroupName));

  Reply del("Ev_MT_BLL_AddrBookDelGroup_Ntf");
  del.Add(U32(11));
  ev = Events(del);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(6039u, ev[0].id);
  EXPECT_EQ(11u, ev[0].As1<u32>());

  // The end of the address book's loading comes from it, not from the call records.
  Reply init("Ev_MT_BLL_RecordInit_Fin_Ntf");
  ev = Events(init);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(6060u, ev[0].id);
  EXPECT_TRUE(ev[0].null1 && ev[0].null2);
  // A listing page with its result but without its list gives nothing.
  Reply byIndex("Ev_MT_BLL_AddrBookGetGroupInfoByIndex_Rsp");
  byIndex.Add(tErr);
  EXPECT_TRUE(Events(byIndex).empty());

  // Every answer without its bodies gives nothing but the ends.
  for (const CMtModReplyTable* pt : {&MtCmLocalContactReplies(), &MtCmCallRecordReplies()}) {
    // Walking the tables themselves covers a row added later. Only rows with flags 7 may reach the
    // observer from a message without bodies; the others must stay silent, with no half-filled
    // record handed on.
    for (u32 i = 0; i < pt->Num(); i++) {
      Reply empty(pt->Rows()[i].pchMsg);
      const std::vector<Event> got = Events(empty);
      const bool bEnd = pt->Rows()[i].wFlags == 7;  // the end shape
      EXPECT_EQ(bEnd ? 1u : 0u, got.size()) << pt->Rows()[i].pchMsg;
    }
  }
}

TEST_F(LocalRecordsTest, CallRecordOperationsAndTheirPages) {
  LogLines lines;
  EXPECT_EQ(0u, VtxMt_RecordSearchReq("ali", 20, 1));
  std::vector<Got> v = Take("Ev_MT_BLL_RecordSearch_Req");
  ASSERT_EQ(1u, v.size());
  EXPECT_EQ("ali", BodyText(v[0], 0));
  EXPECT_EQ(20u, BodyValue(v[0], 1));
  EXPECT_EQ(1u, lines.Count("[VtxMt_RecordSearchReq]: dwNum = 20 "));
  EXPECT_EQ(1u, lines.Count("[CMtCallRecord::RecordSearchReq]: Begin"));
  EXPECT_EQ(0u, VtxMt_RecordClearAllCmd(1));
  v = Take("Ev_MT_BLL_RecordClearAll_Cmd");
  ASSERT_EQ(1u, v.size());
  EXPECT_TRUE(v[0].bodies.empty());
  EXPECT_EQ(0u, VtxMt_RecordGetInfoByIndexReq(0, 32, 1));
  EXPECT_EQ(32u, BodyValue(Take("Ev_MT_BLL_RecordGetInfoByIndex_Req").at(0), 1));
  EXPECT_EQ(0u, MtCmFrame().Call<IMtCallRecord>(1, MT_IID_CALLRECORD, [](IMtCallRecord* p) {
    return p->RecordSetCallRecordPathCmd("/var/calls");
  }));
  EXPECT_EQ("/var/calls", BodyText(Take("Ev_MT_BLL_RecordSetCallRecordPath_Cmd").at(0), 0));

  // A record or a search with a value outside its enumeration is refused.
  TMTCallRecord_Api tRec{};
  tRec.emCallRecordType = 9;
  EXPECT_EQ(1u, VtxMt_RecordInsertReq(&tRec, 1));
  TMTRecordSearch_Api tSearch{};
  tSearch.emType = 7;
  EXPECT_EQ(1u, VtxMt_RecordGetInfoByKeyWordReq(&tSearch, 1, 1));
  tSearch.emType = 2;
  strcpy(tSearch.tRecord.achDescribe, "desk");
  EXPECT_EQ(0u, VtxMt_RecordGetInfoByKeyWordReq(&tSearch, 3, 1));
  v = Take("Ev_MT_BLL_RecordGetInfoByKeyWord_Req");
  // Two searches were asked since the last Take but one message is here: the search with type 7
  // never left the API.
  ASSERT_EQ(1u, v.size());
  EXPECT_EQ("desk", v[0].Body<mt::TMTRecordSearch>()->record().describe());
  EXPECT_EQ(3u, BodyValue(v[0], 1));
  EXPECT_TRUE(Caught("Ev_MT_BLL_RecordInsert_Req").empty());

  mt::TMTCallRecordList tList;
  // The serial number equals the position, so a later look at entry 31 proves the cut takes the
  // tail and not the head.
  for (int i = 0; i < 50; i++) tList.add_record()->set_sn(static_cast<u32>(i));
  Reply page("Ev_MT_BLL_RecordSearch_Rsp");
  page.Add(Text(std::string(200, 't'))).Add(tList);
  std::vector<Event> ev = Events(page);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(6061u, ev[0].id);
  EXPECT_EQ(129u, ev[0].len1);
  EXPECT_EQ(std::string(128, 't'), ev[0].data1.c_str());
  ASSERT_EQ(sizeof(TMTCallRecordList_Api), ev[0].len2);
  EXPECT_EQ(32, static_cast<u8>(ev[0].data2[0]));
  EXPECT_EQ(1u, lines.Count("[CMtCallRecord::OnRecordSearch_Rsp]: TMTCallRecordList_Api Num = 32 "));
  Reply fin("Ev_MT_BLL_RecordSearch_Fin_Rsp");
  fin.Add(Text(std::string(200, 't')));
  ev = Events(fin);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(129u, ev[0].len1);

  mt::TMTRecordErrInfo tOk;
  tOk.set_error(mt::emRecord_Ok);
  mt::TMTRecordSearch tEcho;
  tEcho.set_type(mt::emDescribe);
  tEcho.mutable_record()->set_describe("desk");
  Reply kw("Ev_MT_BLL_RecordGetInfoByKeyWord_Rsp");
  // The order is result, echoed search, list; the last two come to the observer joined as one
  // page.
  kw.Add(tOk).Add(tEcho).Add(tList);
  ev = Events(kw);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(6034u, ev[0].id);
  ASSERT_EQ(10832u, ev[0].len2);
  auto ptPage = std::make_unique<TMTRecordKeyWordPage_Api>();
  memcpy(ptPage.get(), ev[0].data2.data(), sizeof *ptPage);
  EXPECT_STREQ("desk", ptPage->tSearch.tRecord.achDescribe);
  EXPECT_EQ(32, ptPage->tList.byRecordNum);
  EXPECT_EQ(31u, ptPage->tList.atRecord[31].dwSn);
  // No bodies are added: this end is a bare signal and still gives its event.
  Reply kwFin("Ev_MT_BLL_RecordGetInfoByKeyWord_Fin_Rsp");
  ev = Events(kwFin);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(6035u, ev[0].id);

  // The same Reply is sent twice: empty it gives nothing, and with the 17 added it gives one event
  // carrying that number.
  Reply num("Ev_MT_BLL_RecordNumByType_Rsp");
  EXPECT_TRUE(Events(num).empty());
  num.Add(U32(17));
  ev = Events(num);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(17u, ev[0].As1<u32>());
}

}  // namespace
}  // namespace modtest
