// The id table, the class factory, the module object, the function set, the
// module functions and the session hooks.
#include <cstdio>

#include "vc_test_util.h"

namespace vctest {
namespace {

// Prints the sixteen bytes in memory order, so the expected texts show how an id is stored and not
// how it is written.
std::string Bytes(const TMtApiGuid& g) {
  std::string s;
  // Two hex digits, a space and the terminator fill the four characters exactly.
  char ach[4];
  for (u8 b : g.abyData) {
    snprintf(ach, sizeof ach, "%02x ", b);
    s += ach;
  }
  // Drops the space left after the last byte.
  return s.substr(0, s.size() - 1);
}

// The first three groups are stored with their bytes reversed and the last two as written:
// 7ae84aad-ef26-4b40-9edc-8c4a205706a8 is kept as ad 4a e8 7a 26 ef 40 4b 9e dc and so on.
TEST(VcIds, AreStoredInTheUsualGuidLayout) {
  EXPECT_EQ("ad 4a e8 7a 26 ef 40 4b 9e dc 8c 4a 20 57 06 a8", Bytes(MtVcClsId(emMtVcCls_Conf)));
  EXPECT_EQ("e7 ce 2d 1e 91 3e 91 4f 91 f4 54 b0 90 18 c2 1b", Bytes(MtVcClsId(emMtVcCls_Api)));
  EXPECT_EQ("f9 01 21 69 5d 9d ca 41 b3 42 ae 2f 14 c9 9c 64", Bytes(MtVcIID(emMtVcCls_SnapShot)));
  EXPECT_TRUE(mtvcid::FromText("28175898-4447-4453-8259-1e22ef9e8832") == MT_IID_GENERIC);
}

TEST(VcIds, TenDistinctPairsInTheFactorysOrder) {
  const char* const kOrder[] = {"CMtVcApi",   "CMtVcFSet",     "CMtCamera", "CMtMonitor", "CMtAudio",
                                "CMtConf",    "CMtRemoteCtrl", "CMtVod",    "CMtMC",      "CMtSnapShot"};
  // Class and interface ids share one set, so an id may not repeat within its column or across the
  // two: ten rows give twenty different entries.
  std::set<std::string> seen;
  for (u32 i = 0; i < emMtVcCls_Num; i++) {
    const TMtVcClassIdRow& r = g_atMtVcClassIds[i];
    EXPECT_STREQ(kOrder[i], r.pchClass);
    // FromText takes an array of 37 characters, 36 of text and the terminator, while the row holds
    // a plain pointer; the cast restores the array type.
    EXPECT_TRUE(r.tClsId == mtvcid::FromText(*reinterpret_cast<const char(*)[37]>(r.pchClsId)));
    EXPECT_TRUE(seen.insert(Bytes(r.tClsId)).second) << r.pchClass;
    EXPECT_TRUE(seen.insert(Bytes(r.tIID)).second) << r.pchClass;
    EXPECT_FALSE(r.tIID == MT_IID_GENERIC);
  }
}

// Takes every class through the same steps: creation gives one reference, each successful query
// adds one that must be released, and a refused query adds none.
TEST(VcFactory, BuildsTheModuleTheFunctionSetAndEveryObject) {
  const TMtApiGuid kOther = mtvcid::FromText("00000000-0000-0000-0000-000000000001");
  for (u32 i = 0; i < emMtVcCls_Num; i++) {
    const TMtVcClassIdRow& r = g_atMtVcClassIds[i];
    // A start value that is not null shows that the factory really writes its result.
    IMtApiIF* p = reinterpret_cast<IMtApiIF*>(0x1);
    ASSERT_EQ(0u, MtVcCreateObject(r.tClsId, &p, 0)) << r.pchClass;
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(1, p->GetRefCount());
    IMtApiIF* q = nullptr;
    EXPECT_EQ(0u, p->QueryInterface(r.tIID, &q, 0));
    EXPECT_EQ(p, q);
    q->Release();
    if (i != emMtVcCls_FSet) {  // the function set hands out its conference object for the generic id
      EXPECT_EQ(0u, p->QueryInterface(MT_IID_GENERIC, &q, 0));
      EXPECT_EQ(p, q);
      q->Release();
    }
    q = reinterpret_cast<IMtApiIF*>(0x1);
    EXPECT_EQ(1u, p->QueryInterface(kOther, &q, 0)) << r.pchClass;
    // On refusal the module object leaves the caller's pointer as it was, while the other classes
    // set it to null.
    if (i != emMtVcCls_Api) {
      EXPECT_EQ(nullptr, q);
    }
    EXPECT_EQ(1, p->GetRefCount());
    p->Release();
  }
  TMtApiGuid g = MtVcClsId(emMtVcCls_Conf);
  // Flips one bit of the last byte, so an id that matches in its first fifteen bytes must still be
  // refused.
  g.abyData[15] ^= 1;
  IMtApiIF* p = reinterpret_cast<IMtApiIF*>(0x1);
  EXPECT_EQ(1u, MtVcCreateObject(g, &p, 0));
  EXPECT_EQ(nullptr, p);
  EXPECT_EQ(1u, MtVcCreateObject(MtVcClsId(emMtVcCls_Conf), nullptr, 0));
}

TEST(VcFactory, AFunctionSetHoldsItsEightObjectsInOrder) {
  IMtApiIF* p = nullptr;
  ASSERT_EQ(0u, MtVcCreateObject(MtVcClsId(emMtVcCls_FSet), &p, 0));
  auto* fset = dynamic_cast<CMtVcFSet*>(p);
  ASSERT_NE(nullptr, fset);
  // A reference into the function set, not a copy, so it may be used only until the set is
  // released at the end.
  const std::vector<IMtFSet::TMtObjEntry>& table = fset->GetObjTable();
  const EmMtVcClass kOrder[] = {emMtVcCls_Conf, emMtVcCls_Camera, emMtVcCls_Monitor, emMtVcCls_Audio,
                                emMtVcCls_RemoteCtrl, emMtVcCls_Vod, emMtVcCls_MC, emMtVcCls_SnapShot};
  ASSERT_EQ(8u, table.size());
  for (size_t i = 0; i < 8; i++) {
    EXPECT_TRUE(table[i].tClsId == MtVcClsId(kOrder[i]));
    EXPECT_TRUE(table[i].tIID == MtVcIID(kOrder[i]));
    EXPECT_NE(nullptr, table[i].pcObj) << i;
  }
  IMtApiIF* conf = table[0].pcObj;
  // The table holds the only reference; the successful query below raises it to 2 on the very same
  // object, which shows that the set hands out its own instance and doesn't build another.
  EXPECT_EQ(1, conf->GetRefCount());
  IMtApiIF* q = nullptr;
  ASSERT_EQ(0u, fset->QueryInterface(MtVcIID(emMtVcCls_Conf), &q, 0));
  EXPECT_EQ(conf, q);
  EXPECT_EQ(2, conf->GetRefCount());
  q->Release();
  ASSERT_EQ(0u, fset->QueryInterface(MT_IID_GENERIC, &q, 0));
  EXPECT_EQ(conf, q);
  q->Release();
  ASSERT_EQ(0u, fset->QueryInterface(MtVcIID(emMtVcCls_FSet), &q, 0));
  EXPECT_EQ(p, q);
  q->Release();
  ASSERT_EQ(0u, fset->QueryInterface(MtVcIID(emMtVcCls_Monitor), &q, 0));
  EXPECT_EQ(table[2].pcObj, q);
  EXPECT_EQ(2, table[2].pcObj->GetRefCount());
  q->Release();
  q = reinterpret_cast<IMtApiIF*>(0x1);
  EXPECT_EQ(1u, fset->QueryInterface(mtvcid::FromText("00000000-0000-0000-0000-000000000001"), &q, 0));
  EXPECT_EQ(nullptr, q);
  // The set answers for itself and its eight objects, but not for the module object that sits
  // above it.
  EXPECT_EQ(1u, fset->QueryInterface(MtVcIID(emMtVcCls_Api), &q, 0));
  // Back at 1, so the two refused queries took no reference on the conference object.
  EXPECT_EQ(1, conf->GetRefCount());
  p->Release();
}

// The limit counts function sets that exist at one time; it doesn't bound the session number, as
// session 129 is accepted once a place is free.
TEST(VcModuleObject, CreatesAtMost128FunctionSetsOnePerSession) {
  IMtApiIF* p = nullptr;
  ASSERT_EQ(0u, MtVcCreateObject(MtVcClsId(emMtVcCls_Api), &p, 0));
  auto* api = dynamic_cast<CMtVcApi*>(p);
  ASSERT_NE(nullptr, api);
  EXPECT_EQ(1u, api->GetMode());
  for (u32 s = 1; s <= 128; s++) ASSERT_EQ(0u, api->CreateFSet(s)) << s;
  EXPECT_EQ(1u, api->CreateFSet(129));
  EXPECT_EQ(1u, api->CreateFSet(5));
  IMtApiIF* q = nullptr;
  // The third argument picks the session, so two sessions must yield two different function sets.
  ASSERT_EQ(0u, api->QueryInterface(MtVcIID(emMtVcCls_FSet), &q, 7));
  IMtApiIF* r = nullptr;
  ASSERT_EQ(0u, api->QueryInterface(MtVcIID(emMtVcCls_FSet), &r, 8));
  EXPECT_NE(q, r);
  // The set's source id is built from the application id and its session number, here 7.
  EXPECT_EQ(MAKEIID(MT_API_APPID, 7), dynamic_cast<IMtFSet*>(q)->GetSrcIID());
  q->Release();
  r->Release();
  IMtApiIF* none = reinterpret_cast<IMtApiIF*>(0x1);
  // A query for a session without a function set fails and leaves the output pointer untouched.
  EXPECT_EQ(1u, api->QueryInterface(MtVcIID(emMtVcCls_FSet), &none, 129));
  EXPECT_EQ(reinterpret_cast<IMtApiIF*>(0x1), none);
  // A session closed can be opened again.
  EXPECT_EQ(0u, api->DestroyFSet(5));
  // The first call already removed the set, so closing the same session twice is refused.
  EXPECT_EQ(1u, api->DestroyFSet(5));
  // Session 5's place makes room: 128 - 1 + 1 brings the module back to its limit.
  EXPECT_EQ(0u, api->CreateFSet(129));
  p->Release();
}

// ---- Module functions --------------------------------------------------------------------

class VcModuleTest : public apitest::PlatformTest {
 protected:
  // The module has to go before the platform beneath it is taken down. The check is needed because
  // some tests never create it or destroy it themselves.
  void TearDown() override {
    if (VtxMt_VCIsCreated()) VtxMt_VCDestoryInstance();
    apitest::PlatformTest::TearDown();
  }
};

// Most calls answer 10200001 here, while the message entry and the commands answer a plain 1. The
// session is opened first, so the missing module is the only reason for the refusals.
TEST_F(VcModuleTest, BeforeCreationEveryFunctionAnswersNotCreated) {
  Init();
  Open();
  EXPECT_EQ(0u, VtxMt_VCIsCreated());
  EXPECT_EQ(10200001u, VtxMt_VCCheckSession(1));
  EXPECT_EQ(10200001u, VtxMt_VCDestoryInstance());
  EXPECT_EQ(10200001u, VtxMt_VCSessionCreateHook(1));
  EXPECT_EQ(10200001u, VtxMt_VCSessionDestroyHook(1));
  EXPECT_EQ(10200001u, VtxMt_VCSetNotifyCallback(&Observer::Callback));
  EXPECT_EQ(10200001u, VtxMt_VCSetRouteInfo(0, 0, 0, 0, 1));
  Msg m("Ev_MT_BLL_Conf_RegResult_Ntf");
  EXPECT_EQ(1u, VtxMt_VCHandleMsg(m.get(), 0, 0, 1));
  TNetAddr_Api addr{};
  TMtRegistCsvInfo_Api info{};
  EXPECT_EQ(1u, VtxMt_AcceptCmd(1));
  EXPECT_EQ(1u, VtxMt_LoginCsvCmd(&addr, &info, 1));
}

TEST_F(VcModuleTest, CreationServesTheOpenSessionAndSubscribesIt) {
  Init();
  Open();
  LogLines lines;
  ASSERT_EQ(0u, VtxMt_VCCreateInstance());
  EXPECT_EQ(1u, VtxMt_VCIsCreated());
  EXPECT_EQ(0u, VtxMt_VCCheckSession(1));
  EXPECT_EQ(1u, VtxMt_VCCheckSession(2));
  // Session 0 gets no special meaning: it is refused like session 2, which was never opened.
  EXPECT_EQ(1u, VtxMt_VCCheckSession(0));
  // A second creation keeps the module.
  CMtVcApi* before = MtVcState().pcApi.load();
  // Creating twice is a success that changes nothing; the pointer comparison shows that no second
  // module replaced the first.
  EXPECT_EQ(0u, VtxMt_VCCreateInstance());
  EXPECT_EQ(before, MtVcState().pcApi.load());
  // One subscription of session 1 with every fixed name and the broadcasts
  // of the objects the fixed list lacks (the conference's, the monitor's,
  // then the audio's).
  const std::vector<std::string> names = MtVcSubsNames();
  // 147 fixed names fill the indexes 0 to 146, then one of the conference's, two of the monitor's
  // and one of the audio's follow: 147 + 1 + 2 + 1 = 151.
  EXPECT_EQ(151u, names.size());
  EXPECT_EQ("Ev_MT_BLL_Conf_ChairSpecTerSendAss_Ntf", names[147]);
  EXPECT_EQ("Ev_MT_BLL_CodecRecDiskAlarm_Ntf", names[148]);
  EXPECT_EQ("Ev_MT_BLL_CodecPIPState_Ntf", names[149]);
  EXPECT_EQ("Ev_MT_BLL_DeviceDMicUpgrade_Ntf", names.back());
  for (const std::string& n : {std::string("Ev_MT_BLL_Conf_RegResult_Ntf"), std::string("Ev_MT_BLL_CodecMute_Ntf"),
                               std::string("Ev_MT_BLL_Conf_ChairSpecTerSendAss_Ntf")}) {
    // The subscription may take effect after creation has returned, hence the wait; asserting it
    // also protects the access to the first subscriber.
    ASSERT_TRUE(disptest::WaitSubscribers(n, 1)) << n;
    EXPECT_EQ(MAKEIID(MT_API_APPID, 1), disptest::Subscribers(n)[0].dwInsAddr);
  }
  // This reply name must have no subscriber, although the notification of the same stem has one.
  EXPECT_TRUE(disptest::Subscribers("Ev_MT_BLL_Conf_RegResult_Rsp").empty());
  // The function set and its objects are routed like the base one.
  IMtFSet* fset = MtVcTakeSessionFSet(1);
  ASSERT_NE(nullptr, fset);
  EXPECT_EQ(MAKEIID(MT_API_APPID, 1), fset->GetSrcIID());
  EXPECT_EQ(MT_API_DISPATCH_IID, fset->GetDstIID());
  EXPECT_EQ(MT_API_DISPATCH_IID, fset->GetObjTable()[0].pcObj->GetDstIID());
  EXPECT_EQ(&Observer::Callback, fset->GetObjTable()[0].pcObj->GetNotifyCallback());
  // The test gives its reference back before the module is destroyed, so it doesn't keep the
  // function set alive past that.
  fset->Release();
  ASSERT_EQ(0u, VtxMt_VCDestoryInstance());
  EXPECT_EQ(0u, VtxMt_VCIsCreated());
  EXPECT_EQ(10200001u, VtxMt_VCDestoryInstance());
  EXPECT_EQ(10200001u, VtxMt_VCCheckSession(1));
  // Destruction must also empty the session map, or a later creation would start with entries of
  // the old module.
  EXPECT_TRUE(MtVcState().mapSession.empty());
}

// Covers the reverse order, module first and session second: opening the session must build its
// function set without another creation call.
TEST_F(VcModuleTest, ASessionOpenedLaterGetsItsFunctionSetAndClosingReleasesIt) {
  Init();
  ASSERT_EQ(0u, VtxMt_VCCreateInstance());
  EXPECT_EQ(1u, VtxMt_VCCheckSession(1));
  Open();
  EXPECT_EQ(0u, VtxMt_VCCheckSession(1));
  IMtFSet* fset = MtVcTakeSessionFSet(1);
  ASSERT_NE(nullptr, fset);
  // The module's map, the module object's and this test hold it.
  EXPECT_EQ(3, fset->GetRefCount());
  ASSERT_EQ(0u, VtxMt_DestroySession(1));
  // Closing the session drops the map's and the module object's references, 3 - 2 = 1, so the set
  // survives only through this test's own.
  EXPECT_EQ(1, fset->GetRefCount());
  fset->Release();
  EXPECT_EQ(1u, VtxMt_VCCheckSession(1));
  // The module itself stays, holding no function set.
  EXPECT_EQ(0u, MtVcState().pcApi.load()->FSetNum());
  // ... and the session can be opened again.
  Open();
  EXPECT_EQ(0u, VtxMt_VCCheckSession(1));
}

TEST_F(VcModuleTest, AMessageForASessionWithoutFunctionSetReachesNoObject) {
  Init();
  ASSERT_EQ(0u, VtxMt_VCCreateInstance());
  Msg m("Ev_MT_BLL_Conf_QenUserAnomaly_Ntf");
  mt::TU32 code;
  code.set_value(30311);
  m.Add(code);
  EXPECT_EQ(1u, VtxMt_VCHandleMsg(m.get(), 0, 0, 1));
  // A null message is refused with the same answer.
  EXPECT_EQ(1u, VtxMt_VCHandleMsg(nullptr, 0, 0, 1));
  Open();
  // The very message refused above is now accepted, so only the missing function set stood in its
  // way.
  EXPECT_EQ(0u, VtxMt_VCHandleMsg(m.get(), 0, 0, 1));
  // Exactly one event, so the earlier refused calls notified nobody.
  EXPECT_EQ(1u, Observer::Count(2223));
  EXPECT_EQ(1u, Observer::Last(2223).session);
}

// Both calls are made from inside a notification, while the module is still delivering it. They
// must be refused with 10100015 and leave the module in place.
TEST_F(VcModuleTest, TheObserverCannotCreateOrDestroyTheModule) {
  Init();
  Open();
  ASSERT_EQ(0u, VtxMt_VCCreateInstance());
  // Atomic because the hook may write them on the delivering thread while the test reads them on
  // its own.
  std::atomic<u32> create{0}, destroy{0};
  Observer::SetHook([&](const Event& e) {
    if (e.id != 2223) return;
    create = VtxMt_VCCreateInstance();
    destroy = VtxMt_VCDestoryInstance();
  });
  auto service = std::make_unique<Peer>(APITEST_SERVICE_APPID);
  Msg m("Ev_MT_BLL_Conf_QenUserAnomaly_Ntf");
  mt::TU32 code;
  code.set_value(1);
  m.Add(code);
  ASSERT_EQ(0u, service->Post(m));
  ASSERT_TRUE(Observer::Wait(2223));
  // The hook refers to this test's local variables, so it is removed before they go out of scope.
  Observer::SetHook(nullptr);
  EXPECT_EQ(10100015u, create.load());
  EXPECT_EQ(10100015u, destroy.load());
  EXPECT_EQ(1u, VtxMt_VCIsCreated());
}


}  // namespace
}  // namespace vctest
