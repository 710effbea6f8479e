// The meeting-management replies: every row of the table with well-formed,
// missing and mistyped bodies, the rows with a shape of their own, the
// lines they write, and a few answers over the bus.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/dynamic_message.h>

#include <set>

#include "log/log_capture.h"
#include "mod_test_util.h"
#include "mtmginner.h"

namespace modtest {
namespace {

namespace pb = google::protobuf;
using mtlogtest::LogLines;

class ReplyTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    if (HasFatalFailure()) return;
    Track(MtMgFrame());
    Open();
    ASSERT_EQ(0u, VtxMt_MGCreateInstance());
  }
  // Hands the reply to session 1's object on this thread, under the API
  // lock as the API task does; the handler's result.
  u32 Handle(Reply& r) {
    CMtApiLockGuard cLock;
    u32 dwRet = 99;
    MtMgFrame().Call<IMtMeetingCtrl>(1, MT_IID_MEETINGCTRL, [&](IMtMeetingCtrl* p) {
      dwRet = p->HandleMsg(&r.Msg(), 0, 0);
      return 0u;
    });
    return dwRet;
  }
  // The events the reply raised.
  std::vector<Event> Events(Reply& r) {
    Observer::Clear();
    Handle(r);
    return Observer::All();
  }
  static const TMtModReplyRow& Row(u32 dwEvent) {
    const CMtModReplyTable& t = MtMgReplyTable();
    for (u32 i = 0; i < t.Num(); i++)
      if (t.Rows()[i].dwEvent == dwEvent) return t.Rows()[i];
    ADD_FAILURE() << dwEvent;
    return t.Rows()[0];
  }
};

TEST(ReplyTable, OneHundredAndTwentyEightNamesAndEventsFrom4028To4155) {
  const CMtModReplyTable& t = MtMgReplyTable();
  ASSERT_EQ(128u, t.Num());
  std::set<u32> events;
  std::set<std::string> names;
  for (u32 i = 0; i < t.Num(); i++) {
    events.insert(t.Rows()[i].dwEvent);
    names.insert(t.Rows()[i].pchMsg);
    EXPECT_EQ(0u, std::string(t.Rows()[i].pchMsg).rfind("Ev_MT_BLL_", 0)) << i;
    if (t.Rows()[i].ptRec != nullptr) {
      EXPECT_NE(nullptr, NewOf(t.Rows()[i].ptRec->pchMessage)) << t.Rows()[i].ptRec->pchMessage;
      const TMtRecordDesc* ptDesc = MtFindRecordDesc(t.Rows()[i].ptRec->pchRecord);
      ASSERT_NE(nullptr, ptDesc) << t.Rows()[i].ptRec->pchRecord;
      EXPECT_EQ(ptDesc->dwSize, t.Rows()[i].ptRec->dwSize);
    }
    if ((t.Rows()[i].wFlags & emMtModFlagOpenMode) != 0) {
      TMtModRecBuf p = MtModNewRec(t.Rows()[i].ptRec->dwSize);
      EXPECT_TRUE(MtModPresetOpenMode(t.Rows()[i].ptRec->pchRecord, p.get())) << t.Rows()[i].ptRec->pchRecord;
    }
  }
  EXPECT_EQ(128u, events.size());
  EXPECT_EQ(4028u, *events.begin());
  EXPECT_EQ(4155u, *events.rbegin());
  EXPECT_EQ(128u, names.size());
  // A few rows by hand, in registration order.
  EXPECT_STREQ("Ev_MT_BLL_RestGetMeetingList_Rsp", t.Rows()[0].pchMsg);
  EXPECT_STREQ("Ev_MT_BLL_RestGetPlatformAccountToken_Rsp", t.Rows()[43].pchMsg);
  EXPECT_EQ(4071u, t.Rows()[43].dwEvent);
  EXPECT_EQ(emMtModRpE, t.Rows()[43].byKind);
  EXPECT_EQ(4129u, t.Rows()[82].dwEvent);
  EXPECT_EQ(emMtModRpET, t.Rows()[82].byKind);
  EXPECT_EQ(4140u, t.Rows()[127].dwEvent);
  EXPECT_EQ(emMtModRpEnd, t.Rows()[127].byKind);
  EXPECT_STREQ("TMTRooms_Api", t.Find("Ev_MT_BLL_RestQueryFreeRooms_Rsp")->ptRec->pchRecord);
  EXPECT_EQ(nullptr, t.Find("ev_mt_bll_restgetmeetinglist_rsp"));
}

TEST_F(ReplyTest, EveryRowWithWellFormedMissingAndMistypedBodies) {
  const u32 dwRows = CheckEveryRow(MtMgReplyTable(), [this](Reply& r) { return Events(r); });
  EXPECT_EQ(128u - 10u, dwRows);
}

// A record its converter refuses is dropped, not handed on half filled.
BOOL32 RefusingConverter(const google::protobuf::Message&, void* pvRec) {
  memset(pvRec, 0x5a, 4);
  return 0;
}

TEST(ReplyRun, ARefusedConversionRaisesNoEvent) {
  const TMtModRecType kRefused = {"TMTRegions_Api", "mt.TU32", 4, &RefusingConverter};
  const TMtModRecType kTaken = MT_MOD_REC(TMTRegions_Api, TMTRegions);
  Observer::Clear();
  IMtObject cObj;
  cObj.SetNotifyCallback(&Observer::Callback);
  for (u8 byKind : {emMtModRpER, emMtModRpERAll, emMtModRpPR, emMtModRpR}) {
    const TMtModReplyRow tRow = {"Ev_MT_BLL_X_Rsp", 9999, byKind, &kRefused, 0, nullptr};
    Reply r("Ev_MT_BLL_X_Rsp");
    if (byKind != emMtModRpR) r.Add(Err(1000));
    r.Add(U32(3));
    EXPECT_EQ(0u, MtModRunReply(cObj, tRow, r.Msg())) << static_cast<int>(byKind);
  }
  EXPECT_EQ(0u, Observer::Count(9999));
  // The same row with a converter that takes the body delivers.
  const TMtModReplyRow tRow = {"Ev_MT_BLL_X_Rsp", 9999, emMtModRpER, &kTaken, 0, nullptr};
  Reply r("Ev_MT_BLL_X_Rsp");
  r.Add(Err(1000)).Add(mt::TMTRegions());
  MtModRunReply(cObj, tRow, r.Msg());
  EXPECT_EQ(1u, Observer::Count(9999));
}

TEST_F(ReplyTest, MeetingListsTakeZeroAndThousandAsSuccess) {
  mt::TMTMeetingLists lists;
  lists.mutable_meetings()->add_items()->set_id(31);
  for (u32 dwOk : {0u, 1000u}) {
    Reply r("Ev_MT_BLL_RestGetMeetingList_Rsp");
    r.Add(Err(dwOk)).Add(U32(66)).Add(lists);
    std::vector<Event> ev = Events(r);
    ASSERT_EQ(1u, ev.size()) << dwOk;
    EXPECT_EQ(66u, ev[0].As1<TMgErrKeyPair_Api>().dwKey);
    EXPECT_EQ(sizeof(TMTMeetingLists_Api), ev[0].len2);
    Reply alone("Ev_MT_BLL_RestGetMeetingList_Rsp");
    alone.Add(Err(dwOk)).Add(U32(66));
    EXPECT_TRUE(Events(alone).empty()) << dwOk;
  }
  // A failure is delivered alone, with key 0 and zeroed lists.
  Reply failed("Ev_MT_BLL_RestGetMeetingList_Rsp");
  failed.Add(Err(1004)).Add(U32(66)).Add(lists);
  std::vector<Event> ev = Events(failed);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(0u, ev[0].As1<TMgErrKeyPair_Api>().dwKey);
  EXPECT_EQ(std::string(sizeof(TMTMeetingLists_Api), '\0'), ev[0].data2);
  // The booking and personal lists need all three bodies, whatever the error.
  for (const char* name : {"Ev_MT_BLL_RestGetBookingInfo_Rsp", "Ev_MT_BLL_RestGetMeetingListOfPerson_Rsp"}) {
    Reply only(name);
    only.Add(Err(1004));
    EXPECT_TRUE(Events(only).empty()) << name;
    Reply all(name);
    all.Add(Err(1004)).Add(U32(5)).Add(lists);
    ev = Events(all);
    ASSERT_EQ(1u, ev.size()) << name;
    EXPECT_EQ(5u, ev[0].As1<TMgErrKeyPair_Api>().dwKey);
    EXPECT_EQ(1004u, ev[0].As1<TMgErrKeyPair_Api>().tErrorInfo.dwErrorId);
  }
}

TEST_F(ReplyTest, ErrorRecordsKeyFallbackAndTexts) {
  // Modify meeting: the first parameter of a failure is the key.
  Reply modify("Ev_MT_BLL_RestModifyMeeting_Rsp");
  modify.Add(Err(5, {77, 88}));
  std::vector<Event> ev = Events(modify);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(77u, ev[0].As2<u32>());
  EXPECT_EQ(0u, ev[0].As1<TMgErrKeyPair_Api>().dwKey);
  Reply bare("Ev_MT_BLL_RestModifyMeeting_Rsp");
  bare.Add(Err(5));
  EXPECT_EQ(0u, Events(bare)[0].As2<u32>());
  // At most four parameters.
  Reply six("Ev_MT_BLL_RestListNotifysByMax_Rsp");
  six.Add(Err(1000, {1, 2, 3, 4, 5, 6}, std::string(300, 'x')));
  const TRestErrorInfo_Api e = Events(six)[0].As1<TRestErrorInfo_Api>();
  EXPECT_EQ(4u, e.dwParamsNum);
  EXPECT_EQ(4u, e.adwParams[3]);
  EXPECT_EQ(256u, strlen(e.achErrorInfo));
  EXPECT_EQ(static_cast<s32>(mt::emPlatformAPI), e.emApiType);
  // The deadline text: empty on failure, with its terminator counted.
  Reply failed("Ev_MT_BLL_RestGetMeetingDeadLine_Rsp");
  failed.Add(Err(1001));
  ev = Events(failed);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(1u, ev[0].len2);
  EXPECT_EQ(std::string("\0", 1), ev[0].data2);
  Reply ok("Ev_MT_BLL_RestGetMeetingDeadLine_Rsp");
  ok.Add(Err(1000)).Add(Text("2030-01-01"));
  ev = Events(ok);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(11u, ev[0].len2);
  EXPECT_STREQ("2030-01-01", ev[0].data2.c_str());
  // The lock check's flag widens to 0 or 1.
  Reply lock("Ev_MT_BLL_IfExistLockByFormkey_Rsp");
  lock.Add(Err(1000)).Add(Bool(true));
  EXPECT_EQ(1u, Events(lock)[0].As2<u32>());
  // Texts cut to 32 characters and a terminator.
  Reply started("Ev_MT_BLL_RestStartRecord_Ntf");
  started.Add(Text(std::string(40, 'r')));
  ev = Events(started);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(33u, ev[0].len1);
  EXPECT_EQ(std::string(32, 'r'), std::string(ev[0].data1.c_str()));
  Reply recordRsp("Ev_MT_BLL_RestStartRecord_Rsp");
  recordRsp.Add(Err(1002)).Add(Text("rec-1"));
  EXPECT_EQ(std::string(33, '\0'), Events(recordRsp)[0].data2);
}

TEST_F(ReplyTest, OpenModeStartsAtOneAndFailuresKeepIt) {
  Reply failed("Ev_MT_BLL_RestGetPerTemplateByID_Rsp");
  failed.Add(Err(1001));
  std::vector<Event> ev = Events(failed);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(1, ev[0].As2<TMTPeronalTemplate_Api>().emSafeConf);
  mt::TMTPeronalTemplate tpl;
  tpl.set_safeconf(mt::emMt_Hide);
  tpl.set_name("weekly");
  Reply ok("Ev_MT_BLL_RestGetPerTemplateByID_Rsp");
  ok.Add(Err(1000)).Add(tpl);
  ev = Events(ok);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(static_cast<s32>(mt::emMt_Hide), ev[0].As2<TMTPeronalTemplate_Api>().emSafeConf);
}

TEST_F(ReplyTest, NoticeByIdChoosesItsContentByType) {
  auto Header = [](u32 dwType) {
    mt::TMTCommonConfInfo h;
    h.set_id(8);
    h.set_messagetype(dwType);
    h.set_receiverstid("rcv");
    return h;
  };
  // Unknown types: the header alone.
  for (u32 dwType : {101u, 121u}) {
    Reply r("Ev_MT_BLL_RestGetNotifyById_Rsp");
    r.Add(Err(1000)).Add(Header(dwType)).Add(mt::TMTContentDeadlineChanged());
    std::vector<Event> ev = Events(r);
    ASSERT_EQ(1u, ev.size()) << dwType;
    EXPECT_EQ(456u, ev[0].len1);
    EXPECT_TRUE(ev[0].null2);
    EXPECT_EQ(dwType, ev[0].As1<TGetNotifyById_Api>().tCommonInfo.dwMessageType);
  }
  mt::TMTContentDeadlineChanged dl;
  Reply deadline("Ev_MT_BLL_RestGetNotifyById_Rsp");
  deadline.Add(Err(1000)).Add(Header(111)).Add(dl);
  std::vector<Event> ev = Events(deadline);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(sizeof(TMTContentDeadlineChanged_Api), ev[0].len2);
  EXPECT_STREQ("rcv", ev[0].As1<TGetNotifyById_Api>().tCommonInfo.achReceiverStid);
  Reply start("Ev_MT_BLL_RestGetNotifyById_Rsp");
  start.Add(Err(1000)).Add(Header(117)).Add(mt::TMTContentStartMeeting());
  ev = Events(start);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(sizeof(TMTContentStartMeeting_Api), ev[0].len2);
  // Content of another type than the notice's: missing.
  Reply wrong("Ev_MT_BLL_RestGetNotifyById_Rsp");
  wrong.Add(Err(1000)).Add(Header(117)).Add(dl);
  EXPECT_TRUE(Events(wrong).empty());
  // A failure: the header record with only the error.
  Reply failed("Ev_MT_BLL_RestGetNotifyById_Rsp");
  failed.Add(Err(1007));
  ev = Events(failed);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(1007u, ev[0].As1<TGetNotifyById_Api>().tErrorInfo.dwErrorId);
  EXPECT_EQ(0u, ev[0].As1<TGetNotifyById_Api>().tCommonInfo.dwMessageType);
  Reply noHeader("Ev_MT_BLL_RestGetNotifyById_Rsp");
  noHeader.Add(Err(1000));
  EXPECT_TRUE(Events(noHeader).empty());
}

TEST_F(ReplyTest, VirtualConferencesCloudMeetingsAndTheApiVersion) {
  LogLines lines;
  mt::TMTVConfResult res;
  res.set_success(false);
  res.set_errorcode(12);
  Reply failed("Ev_MT_BLL_RestGetVConfList_Rsp");
  failed.Add(res).Add(mt::TU32());  // body 1 is not read
  std::vector<Event> ev = Events(failed);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(12u, ev[0].As1<TMTVConfResult_Api>().dwErrorCode);
  EXPECT_EQ(std::string(sizeof(TMTVConfList_Api), '\0'), ev[0].data2);
  res.set_success(true);
  mt::TMTVConfList list;
  list.add_confinfo()->add_exuser();
  list.mutable_confinfo(0)->add_exuser();
  Reply ok("Ev_MT_BLL_RestGetVConfList_Rsp");
  ok.Add(res).Add(list);
  ev = Events(ok);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(1u, ev[0].As2<TMTVConfList_Api>().dwConfInfoNum);
  EXPECT_EQ(2u, lines.Count("tTMTVConfList_Api.dwExUsrNum = 2"));
  Reply noBody("Ev_MT_BLL_RestGetVConfResource_Rsp");
  noBody.Add(res);
  EXPECT_TRUE(Events(noBody).empty());

  Reply created("Ev_MT_BLL_RestCreateQenConfRst_Ntf");
  created.Add(Bool(true)).Add(U32(0)).Add(U32(42)).Add(Text(std::string(70, '9')));
  ev = Events(created);
  ASSERT_EQ(1u, ev.size());
  const TQenConfCreateResult_Api q = ev[0].As1<TQenConfCreateResult_Api>();
  EXPECT_EQ(1, q.bSuccess);
  EXPECT_EQ(42u, q.dwValue);
  EXPECT_EQ(std::string(64, '9'), q.achConfE164);
  EXPECT_TRUE(ev[0].null2);
  Reply three("Ev_MT_BLL_RestCreateQenConfRst_Ntf");
  three.Add(Bool(true)).Add(U32(0)).Add(U32(42));
  EXPECT_TRUE(Events(three).empty());
  Reply ended("Ev_MT_BLL_RestEndQenConfRst_Ntf");
  ended.Add(Bool(false)).Add(U32(77));
  ev = Events(ended);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(0u, ev[0].As1<u32>());
  EXPECT_EQ(77u, ev[0].As2<u32>());
  EXPECT_EQ(1u, lines.Count("[CMtMeetingCtrl::OnRestEndQenConfRst_Ntf]bSuccess:0, errorcode:77"));

  mt::TMTAPIVersionInfo ver;
  ver.set_apitype("system");
  ver.set_version("v5.2");
  ver.set_api_level(7);
  Reply api("Ev_MT_BLL_GetAPIVersion_Rsp");
  api.Add(Err(1000)).Add(ver);
  ev = Events(api);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(7u, ev[0].As2<TMTAPIVersionInfo_Api>().dwApiLevel);
  EXPECT_EQ(1u, lines.Count("[CMtMeetingCtrl::OnGetAPIVersion_Rsp]errorid\xA3\xBA 1000"));
  EXPECT_EQ(1u, lines.Count("type\xA3\xBA system, version\xA3\xBA v5.2, level\xA3\xBA 7"));
}

TEST_F(ReplyTest, ScreenLinesAndLogLinesOfTheRows) {
  LogCapture console;
  LogLines lines;
  Reply token("Ev_MT_BLL_RestGetPlatformAccountToken_Rsp");
  token.Add(Err(1000)).Add(Text("tok-secret-4711"));
  ASSERT_EQ(1u, Events(token).size());
  Reply rooms("Ev_MT_BLL_RestGetMeetingShortRoom_Ntf");
  rooms.Add(mt::TMTShortRooms());
  ASSERT_EQ(1u, Events(rooms).size());
  mt::TMTCommonTemplatesList common;
  Reply list("Ev_MT_BLL_RestGetCommonTemplateList_Rsp");
  list.Add(Err(1000)).Add(common);
  ASSERT_EQ(1u, Events(list).size());
  const std::string strScreen = console.Text();
  EXPECT_NE(std::string::npos, strScreen.find("[CMtMeetingCtrl::OnRestGetPlatformAccountToken_Rsp]")) << strScreen;
  EXPECT_NE(std::string::npos, strScreen.find("[CMtMeetingCtrl::OnRestGetMeetingShortRoom_Ntf] Begin \n"));
  EXPECT_NE(std::string::npos, strScreen.find("[CMtMeetingCtrl::OnRestGetMeetingShortRoom_Ntf] End \n"));
  // The token is never printed; the account-token line goes to the screen only.
  EXPECT_EQ(std::string::npos, strScreen.find("tok-secret-4711"));
  EXPECT_EQ(0u, lines.Count("tok-secret-4711"));
  EXPECT_EQ(0u, lines.Count("OnRestGetPlatformAccountToken_Rsp"));
  EXPECT_EQ(1u, lines.Count("[CMtMeetingCtrl::OnRestGetCommonTemplateList_Rsp]  start"));
  EXPECT_EQ(1u, lines.Count("[CMtMeetingCtrl::OnRestGetCommonTemplateList_Rsp]  Proto2Struct["));
  EXPECT_EQ(1u, lines.Count("[CMtMeetingCtrl::OnRestGetCommonTemplateList_Rsp] end"));
  for (const mtlogtest::Line& l : lines.All()) {
    if (l.text.find("CMtMeetingCtrl") != std::string::npos) {
      EXPECT_EQ(MT_MG_LOG_TAG, l.tag) << l.text;
    }
  }
}

TEST_F(ReplyTest, WithoutAnObserverHandledRepliesStillGiveOne) {
  {
    CMtApiLockGuard cLock;
    IMtFSet* pcFSet = MtApiQuery<IMtFSet>(MtMgFrame().ModuleObject(), MT_IID_MODULE_FSET, 1);
    ASSERT_NE(nullptr, pcFSet);
    pcFSet->SetNotifyCallback(nullptr);
    pcFSet->Release();
  }
  Reply r("Ev_MT_BLL_RestGetPlatformAccountToken_Rsp");
  r.Add(Err(1000));
  EXPECT_EQ(1u, Handle(r));
  Reply end("Ev_MT_BLL_RestGetConferenceList_Fin_Rsp");
  EXPECT_EQ(1u, Handle(end));
  EXPECT_TRUE(Observer::All().empty());
  Reply unknown("Ev_MT_BLL_RestGetPlatformAccountToken_rsp");
  unknown.Add(Err(1000));
  EXPECT_EQ(0u, Handle(unknown));
}

// Over the bus: the account token's answer reaches the observer on the API
// task, under the lock, for the session whose instance it reached.
TEST_F(ReplyTest, TheAccountTokenAnswerOverTheBus) {
  Msg m("Ev_MT_BLL_RestGetPlatformAccountToken_Rsp", apitest::ApiSession(1));
  m.Add(Err(1000)).Add(Text("tok"));
  Deliver(m);
  ASSERT_EQ(1u, Observer::Count(4071));
  const Event e = Observer::Last(4071);
  EXPECT_EQ(1u, e.session);
  EXPECT_EQ(1000u, e.As1<TRestErrorInfo_Api>().dwErrorId);
  EXPECT_EQ(sizeof(TRestErrorInfo_Api), e.len1);
  EXPECT_TRUE(e.null2);
  EXPECT_NE(std::this_thread::get_id(), e.thread);
}

}  // namespace
}  // namespace modtest
