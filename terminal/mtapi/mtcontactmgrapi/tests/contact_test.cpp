// The contact-management module: its ids and member table with the members
// not built yet, both modules' subscriptions, the other-contacts requests
// and replies, and what the account requests never leave behind.
#include <functional>

#include "mod_test_util.h"
#include "mtcminner.h"
#include "mtmeetingmgrapi/mtmeetingmgrapi.h"

namespace modtest {
namespace {

using mtlogtest::LogLines;

// Which members of the table are built, in table order.
constexpr bool kBuilt[4] = {true, true, true, true};

TEST(ContactIds, TextFormBytesAndTheMemberTableInItsOrder) {
  const u8 kOther[16] = {0xe6, 0x35, 0x86, 0x88, 0x49, 0x19, 0xb5, 0x42,
                         0x8e, 0xc3, 0x41, 0xdc, 0xee, 0x8e, 0x96, 0xe5};
  EXPECT_EQ(0, memcmp(kOther, MT_CLSID_OTHERCONTACT.abyData, 16));
  const TMtModuleDef& d = MtCmDef();
  ASSERT_EQ(4u, d.dwMemberNum);
  const char* kClasses[] = {"CMtLocalContact", "CMtCallRecord", "CMtOrganization", "CMtOtherContact"};
  const TMtApiGuid kIids[] = {MT_IID_LOCALCONTACT, MT_IID_CALLRECORD, MT_IID_ORGANAZATION, MT_IID_OTHERCONTACT};
  for (u32 i = 0; i < 4; i++) {
    EXPECT_STREQ(kClasses[i], d.ptMembers[i].pchClass);
    EXPECT_EQ(kIids[i], d.ptMembers[i].tIID);
    EXPECT_EQ(kBuilt[i], d.ptMembers[i].pfNew != nullptr) << i;
  }
  EXPECT_EQ(5, d.byEntrySub);
  EXPECT_EQ(7, d.byObjSub);
  EXPECT_STREQ("MDL_MTAPI_CM", d.pchLogTag);
  EXPECT_EQ(92u, d.dwSubsNum);
  EXPECT_STREQ("Ev_MT_BLL_RestUserTokenExpired_Ntf", d.ppchSubs[0]);
  EXPECT_STREQ("Ev_MT_BLL_RestGetPublicGroupUser_Fin_Rsp", d.ppchSubs[91]);
}

class ContactTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    if (HasFatalFailure()) return;
    Track(MtCmFrame());
    Open();
    ASSERT_EQ(0u, VtxMt_CMCreateInstance());
  }
  static IMtFSet* FSet(u32 dwSession) {
    CMtApiLockGuard cLock;
    IMtApi* pcApi = MtCmFrame().ModuleObject();
    return pcApi != nullptr ? MtApiQuery<IMtFSet>(pcApi, MT_IID_MODULE_FSET, dwSession) : nullptr;
  }
  u32 Handle(Reply& r) {
    CMtApiLockGuard cLock;
    u32 dwRet = 99;
    MtCmFrame().Call<IMtOtherContact>(1, MT_IID_OTHERCONTACT, [&](IMtOtherContact* p) {
      dwRet = p->HandleMsg(&r.Msg(), 0, 0);
      return 0u;
    });
    return dwRet;
  }
  std::vector<Event> Events(Reply& r) {
    Observer::Clear();
    Handle(r);
    return Observer::All();
  }
  Got One(const std::string& strName) {
    std::vector<Got> v = Caught(strName);
    EXPECT_EQ(1u, v.size()) << strName;
    return v.empty() ? Got() : v[0];
  }
};

TEST_F(ContactTest, TheMembersNotBuiltStayEmptyAndTheBuiltOnesAnswerTheirIds) {
  IMtFSet* pcFSet = FSet(1);
  ASSERT_NE(nullptr, pcFSet);
  const std::vector<IMtFSet::TMtObjEntry>& table = pcFSet->GetObjTable();
  ASSERT_EQ(4u, table.size());
  EXPECT_EQ(MT_CLSID_LOCALCONTACT, table[0].tClsId);
  EXPECT_EQ(MT_CLSID_OTHERCONTACT, table[3].tClsId);
  const TMtApiGuid kIids[] = {MT_IID_LOCALCONTACT, MT_IID_CALLRECORD, MT_IID_ORGANAZATION, MT_IID_OTHERCONTACT};
  const TMtApiGuid kClsIds[] = {MT_CLSID_LOCALCONTACT, MT_CLSID_CALLRECORD, MT_CLSID_ORGANIZATION,
                                MT_CLSID_OTHERCONTACT};
  IMtApiIF* pcOut = nullptr;
  for (u32 i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    if (!kBuilt[i]) {
      EXPECT_EQ(nullptr, table[i].pcObj);
      EXPECT_EQ(1u, pcFSet->QueryInterface(kIids[i], &pcOut, 0));
      EXPECT_EQ(nullptr, pcOut);
      // The factory answers 1 for the members not built.
      EXPECT_EQ(1u, VtxMt_CMCreateObject(kClsIds[i], &pcOut, 0));
      EXPECT_EQ(nullptr, pcOut);
      continue;
    }
    ASSERT_NE(nullptr, table[i].pcObj);
    const s32 nRefs = table[i].pcObj->GetRefCount();
    ASSERT_EQ(0u, pcFSet->QueryInterface(kIids[i], &pcOut, 0));
    EXPECT_EQ(table[i].pcObj, pcOut);
    EXPECT_EQ(nRefs + 1, pcOut->GetRefCount());
    EXPECT_EQ(10700009u, pcOut->MakeErrCode(9));
    EXPECT_EQ(MT_CM_LOG_TAG, pcOut->GetModuleTag());
    pcOut->Release();
  }
  EXPECT_EQ(1u, pcFSet->QueryInterface(MT_CLSID_CMAPI, &pcOut, 0));
  pcFSet->Release();
  // The entry functions use submodule 5.
  EXPECT_EQ(0u, VtxMt_CMDestoryInstance());
  EXPECT_EQ(10500001u, VtxMt_CMDestoryInstance());
  EXPECT_EQ(1u, VtxMt_RestGetAllMonitorsReq(1));
}

TEST_F(ContactTest, EachModuleSubscribesTheSessionOnceWithItsNinetyTwoNames) {
  ASSERT_EQ(0u, VtxMt_MGCreateInstance());
  int nCm = 0, nMg = 0, nNames = 0;
  for (const Got& g : Caught("Ev_MT_Subscribe_Cmd")) {
    if (IsSubscriptionOf(g, "Ev_MT_BLL_RestUserTokenExpired_Ntf", &nNames)) {
      nCm++;
      EXPECT_EQ(92, nNames);
      const auto* list = g.Body<mt::TSubsMsgID>();
      for (int i = 0; i < 92; i++) {
        EXPECT_EQ(MtCmDef().ppchSubs[i], list->msgid(i)) << i;
      }
    }
    if (IsSubscriptionOf(g, "Ev_MT_BLL_RestGetMeetingList_Rsp", &nNames)) {
      nMg++;
      EXPECT_EQ(92, nNames);
    }
  }
  EXPECT_EQ(1, nCm);
  EXPECT_EQ(1, nMg);
  EXPECT_EQ(0u, VtxMt_MGDestoryInstance());
}

struct TCall {
  const char* pchName;
  bool bBody;
  std::function<u32()> fn;
};

TEST_F(ContactTest, EveryRequestPostsItsOneMessage) {
  std::vector<TCall> calls;
#define MTCM_REC(op, R, M, name) \
  calls.push_back({name, true, [] { auto p = std::make_unique<R>(); return VtxMt_##op(p.get(), 1); }});
#define MTCM_TEXT(op, M, name) calls.push_back({name, true, [] { return VtxMt_##op("", 1); }});
#define MTCM_NONE(op, name) calls.push_back({name, false, [] { return VtxMt_##op(1); }});
#define MTCM_PID(op, name) \
  calls.push_back({name, true, [] { const u32 dw = 9; return VtxMt_##op(&dw, 1); }});
#include "mtcontactmgrapi/mtcmrequests.def"
#undef MTCM_REC
#undef MTCM_TEXT
#undef MTCM_NONE
#undef MTCM_PID
  ASSERT_EQ(12u, calls.size());
  dispatch().Settle();
  dispatch().Clear();
  for (const TCall& c : calls) {
    EXPECT_EQ(0u, c.fn()) << c.pchName;
    const Got g = One(c.pchName);
    EXPECT_EQ(c.bBody ? 1u : 0u, g.bodies.size()) << c.pchName;
  }
  EXPECT_EQ(9u, Caught("Ev_MT_BLL_RestGetThirdPartyTerminalsInGroup_Req")[0].Body<mt::TU32>()->value());
  EXPECT_TRUE(Caught("Ev_MT_BLL_RestGetMonitorInGroup_Req")[0].bodies.empty());
  // A null group is refused before anything is built; so are a null record
  // and a session that is not open.
  EXPECT_EQ(1u, VtxMt_RestGetThirdPartyTerminalsInGroupReq(nullptr, 1));
  EXPECT_EQ(1u, VtxMt_RestGetAccountInfoReq(nullptr, 1));
  TMTAccountManagerSystem_Api tAcc{};
  EXPECT_EQ(1u, VtxMt_RestGetAccountInfoReq(&tAcc, 2));
  EXPECT_EQ(1u, Caught("Ev_MT_BLL_RestGetThirdPartyTerminalsInGroup_Req").size());
  EXPECT_EQ(1u, Caught("Ev_MT_BLL_RestGetAccountInfo_Req").size());
  // Over the envelope: the object's own code.
  const std::string strLong(70000, 'm');
  EXPECT_EQ(10700009u, VtxMt_RestPassWordByMailReq(strLong.c_str(), 1));
}

TEST_F(ContactTest, TheAccountRequestsCarryTheRecordAndNeverLogThePasswords) {
  LogLines lines;
  auto ptAcc = std::make_unique<TMTAccountManagerSystem_Api>();
  snprintf(ptAcc->achUserName, sizeof ptAcc->achUserName, "%s", "alice");
  snprintf(ptAcc->achPassword, sizeof ptAcc->achPassword, "%s", "Acc0untPw!");
  ptAcc->bMale = 2;
  ptAcc->dwContextId = 17;
  EXPECT_EQ(0u, VtxMt_RestGetAccountInfoReq(ptAcc.get(), 1));
  const Got g = One("Ev_MT_BLL_RestGetAccountInfo_Req");
  const auto* acc = g.Body<mt::TMTAccountManagerSystem>();
  ASSERT_NE(nullptr, acc);
  EXPECT_EQ("alice", acc->username());
  EXPECT_TRUE(acc->male());
  EXPECT_EQ(17u, acc->contextid());
  // An unterminated text of the record is refused.
  memset(ptAcc->achName, 'n', sizeof ptAcc->achName);
  EXPECT_EQ(1u, VtxMt_RestUpdateAccountInfoReq(ptAcc.get(), 1));
  EXPECT_TRUE(Caught("Ev_MT_BLL_RestUpdateAccountInfo_Req").empty());

  auto ptPwd = std::make_unique<TModifyPwd_Api>();
  snprintf(ptPwd->achUserName, sizeof ptPwd->achUserName, "%s", "alice");
  snprintf(ptPwd->achOldPwd, sizeof ptPwd->achOldPwd, "%s", "0ldPassw0rd");
  snprintf(ptPwd->achNewPwd, sizeof ptPwd->achNewPwd, "%s", "N3wPassw0rd");
  EXPECT_EQ(0u, VtxMt_RestUpdatePasswordReq(ptPwd.get(), 1));
  const auto* pwd = One("Ev_MT_BLL_RestUpdatePassword_Req").Body<mt::TModifyPwd>();
  ASSERT_NE(nullptr, pwd);
  EXPECT_EQ("N3wPassw0rd", pwd->newpwd());
  for (const char* secret : {"Acc0untPw!", "0ldPassw0rd", "N3wPassw0rd"})
    EXPECT_EQ(0u, lines.Count(secret)) << secret << "\n" << lines.Text();
  // Once sent, the message's password fields are overwritten and cleared.
  IMtObject tNoRoute;
  mt::TModifyPwd tMsg;
  tMsg.set_username("alice");
  tMsg.set_oldpwd("0ldPassw0rd");
  tMsg.set_newpwd("N3wPassw0rd");
  MtModPost(tNoRoute, "Ev_MT_BLL_RestUpdatePassword_Req", {&tMsg});
  EXPECT_FALSE(tMsg.has_oldpwd());
  EXPECT_FALSE(tMsg.has_newpwd());
  EXPECT_EQ("alice", tMsg.username());
}

TEST_F(ContactTest, TwentyTwoRepliesWithWellFormedMissingAndMistypedBodies) {
  const CMtModReplyTable& t = MtCmOtherContactReplies();
  ASSERT_EQ(22u, t.Num());
  EXPECT_EQ(6086u, t.Rows()[0].dwEvent);
  EXPECT_EQ(6121u, t.Rows()[21].dwEvent);
  EXPECT_STREQ("Ev_MT_BLL_RestUserSSOCookieExpired_Ntf", t.Rows()[21].pchMsg);
  // Every name the member registers is in the module's subscription.
  for (u32 i = 0; i < t.Num(); i++) {
    bool bFound = false;
    for (u32 n = 0; n < MtCmDef().dwSubsNum; n++) bFound = bFound || std::string(MtCmDef().ppchSubs[n]) == t.Rows()[i].pchMsg;
    EXPECT_TRUE(bFound) << t.Rows()[i].pchMsg;
  }
  EXPECT_EQ(22u, CheckEveryRow(t, [this](Reply& r) { return Events(r); }));
}

TEST_F(ContactTest, AccountInformationReplies) {
  mt::TMTWbParse_Velt_EntUser user;
  user.set_account("alice");
  user.set_e164("0512000001");
  Reply ok("Ev_MT_BLL_RestGetAccountInfo_Rsp");
  ok.Add(Err(1000)).Add(user);
  std::vector<Event> ev = Events(ok);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(6086u, ev[0].id);
  EXPECT_EQ(sizeof(TRestErrorInfo_Api), ev[0].len1);
  EXPECT_EQ(sizeof(TMTWbParse_Velt_EntUser_Api), ev[0].len2);
  auto ptUser = std::make_unique<TMTWbParse_Velt_EntUser_Api>();
  memcpy(ptUser.get(), ev[0].data2.data(), sizeof *ptUser);
  EXPECT_STREQ("0512000001", ptUser->achE164);
  // Refused: the error and a zeroed user; the account record the REST side
  // puts beside a failure is not read.
  mt::TMTAccountManagerSystem acc;
  acc.set_username("mallory");
  Reply refused("Ev_MT_BLL_RestGetAccountInfo_Rsp");
  refused.Add(Err(10105)).Add(acc);
  ev = Events(refused);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(10105u, ev[0].As1<TRestErrorInfo_Api>().dwErrorId);
  EXPECT_EQ(std::string(sizeof(TMTWbParse_Velt_EntUser_Api), '\0'), ev[0].data2);
  // An update that succeeds without its value: nothing.
  Reply update("Ev_MT_BLL_RestUpdateAccountInfo_Rsp");
  update.Add(Err(1000));
  EXPECT_TRUE(Events(update).empty());
  // Versions cut to 32 characters; end markers without data.
  Reply ver("Ev_MT_BLL_RestGetMonitorGroupVersion_Rsp");
  ver.Add(Err(1000)).Add(Text(std::string(50, 'v')));
  ev = Events(ver);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(33u, ev[0].len2);
  EXPECT_EQ(std::string(32, 'v'), std::string(ev[0].data2.c_str()));
  Reply fin("Ev_MT_BLL_RestGetMonitorGroups_Fin_Ntf");
  ev = Events(fin);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(6101u, ev[0].id);
  EXPECT_TRUE(ev[0].null1 && ev[0].null2);
  // Pages over the records' caps: the first 20 groups, the first 10 devices.
  mt::TMTMonitorGroups groups;
  for (int i = 0; i < 25; i++) groups.add_monitorgroup()->set_groupname("g" + std::to_string(i));
  Reply page("Ev_MT_BLL_RestGetMonitorGroups_Rsp");
  page.Add(Err(1000)).Add(groups);
  ev = Events(page);
  ASSERT_EQ(1u, ev.size());
  auto ptGroups = std::make_unique<TMTMonitorGroups_Api>();
  memcpy(ptGroups.get(), ev[0].data2.data(), sizeof *ptGroups);
  EXPECT_EQ(20u, ptGroups->dwMonitorGroupNum);
  mt::TMTMonitorDevices devices;
  for (int i = 0; i < 12; i++) devices.add_m_atmonitordevice()->set_name("d");
  Reply devs("Ev_MT_BLL_RestGetMonitorInGroup_Rsp");
  devs.Add(Err(1000)).Add(devices);
  ev = Events(devs);
  ASSERT_EQ(1u, ev.size());
  auto ptDevices = std::make_unique<TMTMonitorDevices_Api>();
  memcpy(ptDevices.get(), ev[0].data2.data(), sizeof *ptDevices);
  EXPECT_EQ(10u, ptDevices->dwMonitorDeviceNum);
}

// Over the bus, a pushed expiry reaches the member present; the empty
// entries of the table are passed over.
TEST_F(ContactTest, ExpiryNotificationsOverTheBus) {
  const struct {
    const char* name;
    u32 event;
  } kNotes[] = {{"Ev_MT_BLL_RestUserTokenExpired_Ntf", 6104},
                {"Ev_MT_BLL_RestUserSessionExpired_Ntf", 6105},
                {"Ev_MT_BLL_RestApiHeartBeatErr_Ntf", 6106},
                {"Ev_MT_BLL_RestUserSSOCookieExpired_Ntf", 6121}};
  for (const auto& n : kNotes) {
    Msg m(n.name);
    m.Add(Err(10002));
    Deliver(m);
    ASSERT_EQ(1u, Observer::Count(n.event)) << n.name;
    EXPECT_EQ(10002u, Observer::Last(n.event).As1<TRestErrorInfo_Api>().dwErrorId);
    EXPECT_TRUE(Observer::Last(n.event).null2);
  }
  EXPECT_EQ(0u, Observer::Count(6107));
  // Without its error record the notification raises nothing.
  Msg bare("Ev_MT_BLL_RestUserTokenExpired_Ntf");
  Deliver(bare);
  EXPECT_EQ(1u, Observer::Count(6104));
}

}  // namespace
}  // namespace modtest
