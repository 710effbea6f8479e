// The module frame with the meeting-management module's values: ids, the
// record layouts its events carry, creation and destruction, the session
// hooks and the subscription, the lookups, the entry-point frame and its
// failures, and entry points racing sessions that open and close.
#include <atomic>
#include <cstddef>
#include <thread>

#include "log/log_capture.h"
#include "mod_test_util.h"
#include "mtmginner.h"

namespace modtest {
namespace {

using apitest::Eventually;

TEST(ModuleIds, TextFormGivesTheCoreBytesAndEveryIdDiffers) {
  // The first three groups little-endian, the rest as written.
  EXPECT_EQ(0, memcmp(MT_IID_GENERIC.abyData, MT_IID_MODULE_GENERIC.abyData, 16));
  const u8 kApi[16] = {0x5a, 0x0d, 0x56, 0x56, 0x39, 0xc2, 0x83, 0x43,
                       0xbe, 0xf0, 0x91, 0xc6, 0x22, 0x00, 0xa1, 0x3d};
  EXPECT_EQ(0, memcmp(kApi, MT_CLSID_MGAPI.abyData, 16));
  const u8 kFSet[16] = {0x61, 0x32, 0xf4, 0x5c, 0xa4, 0x0c, 0xf5, 0x4e,
                        0xb7, 0xa0, 0x82, 0x7a, 0xf3, 0xb1, 0x59, 0x73};
  EXPECT_EQ(0, memcmp(kFSet, MT_IID_MODULE_FSET.abyData, 16));
  const TMtApiGuid ids[] = {MT_CLSID_MGAPI,     MT_CLSID_MGFSET,    MT_CLSID_MEETINGCTRL, MT_IID_MEETINGCTRL,
                            MT_IID_MODULE_API,  MT_IID_MODULE_FSET, MT_IID_MODULE_GENERIC};
  for (size_t i = 0; i < sizeof ids / sizeof ids[0]; i++)
    for (size_t j = i + 1; j < sizeof ids / sizeof ids[0]; j++) {
      EXPECT_NE(ids[i], ids[j]) << i << " " << j;
    }
  const TMtModuleDef& d = MtMgDef();
  EXPECT_EQ(MT_CLSID_MGAPI, d.tApiClsId);
  ASSERT_EQ(1u, d.dwMemberNum);
  EXPECT_EQ(MT_CLSID_MEETINGCTRL, d.ptMembers[0].tClsId);
  EXPECT_EQ(MT_IID_MEETINGCTRL, d.ptMembers[0].tIID);
  EXPECT_EQ(10500001u, MtMgFrame().ErrCode(1));
}

TEST(ModuleRecords, TheAssembledRecordsHaveTheirLayouts) {
  EXPECT_EQ(296u, sizeof(TMgErrKeyPair_Api));
  EXPECT_EQ(292u, offsetof(TMgErrKeyPair_Api, dwKey));
  EXPECT_EQ(456u, sizeof(TGetNotifyById_Api));
  EXPECT_EQ(292u, offsetof(TGetNotifyById_Api, tCommonInfo));
  EXPECT_EQ(4u, offsetof(TQenConfCreateResult_Api, errorcode));
  EXPECT_EQ(8u, offsetof(TQenConfCreateResult_Api, dwValue));
  EXPECT_EQ(12u, offsetof(TQenConfCreateResult_Api, achConfE164));
  EXPECT_EQ(65u, sizeof(TAppClearNotify_Api));
  EXPECT_EQ(12u, sizeof(TMTGetPerTemplateList_Api));
}

class FrameTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    Track(MtMgFrame());
  }
  std::vector<Got> MgSubscriptions() {
    std::vector<Got> out;
    for (const Got& g : Caught("Ev_MT_Subscribe_Cmd"))
      if (IsSubscriptionOf(g, "Ev_MT_BLL_RestGetMeetingList_Rsp")) out.push_back(g);
    return out;
  }
  // The session's function set with a reference, or null.
  static IMtFSet* FSet(u32 dwSession) {
    CMtApiLockGuard cLock;
    IMtApi* pcApi = MtMgFrame().ModuleObject();
    return pcApi != nullptr ? MtApiQuery<IMtFSet>(pcApi, MT_IID_MODULE_FSET, dwSession) : nullptr;
  }
};

TEST_F(FrameTest, BeforeCreationEverythingFailsAndNothingIsSent) {
  Open();
  dispatch().Settle();
  dispatch().Clear();
  EXPECT_EQ(0u, VtxMt_MGIsCreated());
  EXPECT_EQ(10500001u, VtxMt_MGDestoryInstance());
  EXPECT_EQ(10500001u, VtxMt_MGCheckSession(1));
  EXPECT_EQ(1u, VtxMt_RestGetPlatformAccountTokenReq("10.1.2.3", 1));
  EXPECT_EQ(1u, VtxMt_RestGetMeetingDeadLineReq(1));
  EXPECT_EQ(10500001u, VtxMt_MGSetNotifyCallback(&Observer::Callback));
  {
    CMtApiLockGuard cLock;
    EXPECT_EQ(10500001u, VtxMt_MGSessionCreateHook(1));
    EXPECT_EQ(10500001u, VtxMt_MGSessionDestroyHook(1));
  }
  CMtMsg m;
  m.SetMsgId("Ev_MT_BLL_RestGetPlatformAccountToken_Rsp");
  EXPECT_EQ(1u, VtxMt_MGMsgCallback(&m, 0, 0, 1));
  dispatch().Settle();
  EXPECT_TRUE(dispatch().Named("Ev_MT_BLL_RestGetPlatformAccountToken_Req").empty());
  EXPECT_TRUE(dispatch().Named("Ev_MT_BLL_RestGetMeetingDeadLine_Req").empty());
}

TEST_F(FrameTest, CreatingWithSessionOneOpenRoutesAndSubscribesItOnce) {
  Open();
  ASSERT_EQ(0u, VtxMt_MGCreateInstance());
  EXPECT_EQ(1u, VtxMt_MGIsCreated());
  std::vector<Got> subs = MgSubscriptions();
  ASSERT_EQ(1u, subs.size());
  EXPECT_EQ(MAKEIID(110, 1), SourceOf("Ev_MT_Subscribe_Cmd"));
  const auto* list = subs[0].Body<mt::TSubsMsgID>();
  ASSERT_EQ(92, list->msgid_size());
  const TMtModuleDef& d = MtMgDef();
  for (int i = 0; i < 92; i++) {
    EXPECT_EQ(d.ppchSubs[i], list->msgid(i)) << i;
  }
  EXPECT_EQ("Ev_MT_BLL_RestGetPlatformAccountToken_Rsp", list->msgid(43));
  EXPECT_EQ("Ev_MT_BLL_RestEndQenConfRst_Ntf", list->msgid(91));

  // The session's route is in the function set and its member.
  IMtFSet* pcFSet = FSet(1);
  ASSERT_NE(nullptr, pcFSet);
  EXPECT_EQ(MAKEIID(110, 1), pcFSet->GetSrcIID());
  EXPECT_EQ(MT_API_DISPATCH_IID, pcFSet->GetDstIID());
  IMtApiIF* pcCtrl = pcFSet->FindObjectByIID(MT_IID_MEETINGCTRL);
  ASSERT_NE(nullptr, pcCtrl);
  EXPECT_EQ(MAKEIID(110, 1), pcCtrl->GetSrcIID());
  EXPECT_EQ(MT_API_DISPATCH_IID, pcCtrl->GetDstIID());
  EXPECT_EQ(4u, static_cast<u32>(pcCtrl->MakeErrCode(9) / 100000 % 100));
  EXPECT_EQ(MT_MG_LOG_TAG, pcCtrl->GetModuleTag());
  EXPECT_EQ(&Observer::Callback, pcCtrl->GetNotifyCallback());
  pcFSet->Release();
}

TEST_F(FrameTest, OpeningAfterCreationGoesThroughTheHookAndASecondCreateKeepsEverything) {
  ASSERT_EQ(0u, VtxMt_MGCreateInstance());
  EXPECT_TRUE(MgSubscriptions().empty());
  Open();
  ASSERT_EQ(1u, MgSubscriptions().size());
  IMtFSet* pcBefore = FSet(1);
  ASSERT_NE(nullptr, pcBefore);
  const s32 nRefs = pcBefore->GetRefCount();
  EXPECT_EQ(0u, VtxMt_MGCreateInstance());
  IMtFSet* pcAfter = FSet(1);
  EXPECT_EQ(pcBefore, pcAfter);
  EXPECT_EQ(nRefs + 1, pcAfter->GetRefCount());
  EXPECT_EQ(1u, MgSubscriptions().size());
  pcAfter->Release();
  pcBefore->Release();
  // Closing the session removes its function set; the entry points fail.
  ASSERT_EQ(0u, VtxMt_DestroySession(1));
  EXPECT_EQ(nullptr, FSet(1));
  EXPECT_EQ(1u, VtxMt_MGCheckSession(1));
  EXPECT_EQ(1u, VtxMt_RestGetMeetingInfoReq(7, 1));
}

TEST_F(FrameTest, SessionsZeroTwoAndTheHundredAndTwentyNinth) {
  ASSERT_EQ(0u, VtxMt_MGCreateInstance());
  Open();
  CMtApiLockGuard cLock;
  // A second set of a session is refused.
  EXPECT_EQ(1u, VtxMt_MGSessionCreateHook(1));
  // Session 2 is not a base session: a set with its own address, no route.
  ASSERT_EQ(0u, VtxMt_MGSessionCreateHook(2));
  IMtFSet* pcTwo = MtApiQuery<IMtFSet>(MtMgFrame().ModuleObject(), MT_IID_MODULE_FSET, 2);
  ASSERT_NE(nullptr, pcTwo);
  EXPECT_EQ(MAKEIID(110, 2), pcTwo->GetSrcIID());
  EXPECT_EQ(0u, pcTwo->GetDstIID());
  pcTwo->Release();
  EXPECT_EQ(0u, VtxMt_MGCheckSession(2));
  // Without a route nothing is posted: the post's own 1.
  EXPECT_EQ(1u, VtxMt_RestGetMeetingInfoReq(7, 2));
  // Session 0: a set in the module object, no entry for the entry points.
  ASSERT_EQ(0u, VtxMt_MGSessionCreateHook(0));
  IMtFSet* pcZero = MtApiQuery<IMtFSet>(MtMgFrame().ModuleObject(), MT_IID_MODULE_FSET, 0);
  EXPECT_NE(nullptr, pcZero);
  if (pcZero != nullptr) pcZero->Release();
  EXPECT_EQ(1u, VtxMt_MGCheckSession(0));
  EXPECT_EQ(1u, VtxMt_RestGetMeetingInfoReq(7, 0));
  // Up to 128 sets in all (sessions 0, 1, 2 and 125 more).
  for (u32 id = 3; id <= 127; id++) {
    ASSERT_EQ(0u, VtxMt_MGSessionCreateHook(id)) << id;
  }
  EXPECT_EQ(1u, VtxMt_MGSessionCreateHook(128));
  EXPECT_EQ(1u, VtxMt_MGCheckSession(128));
  EXPECT_EQ(1u, VtxMt_RestGetMeetingInfoReq(7, 128));
  // Closing one makes room again.
  EXPECT_EQ(0u, VtxMt_MGSessionDestroyHook(127));
  EXPECT_EQ(1u, VtxMt_MGSessionDestroyHook(127));
  EXPECT_EQ(0u, VtxMt_MGSessionCreateHook(128));
}

TEST_F(FrameTest, LookupsOfTheModuleObjectAndTheFunctionSet) {
  ASSERT_EQ(0u, VtxMt_MGCreateInstance());
  Open();
  CMtApiLockGuard cLock;
  IMtApi* pcApi = MtMgFrame().ModuleObject();
  ASSERT_NE(nullptr, pcApi);
  IMtApiIF* pcOut = nullptr;
  for (const TMtApiGuid& tId : {MT_IID_MODULE_API, MT_IID_MODULE_GENERIC}) {
    for (u32 dwSession : {0u, 1u, 9u}) {
      ASSERT_EQ(0u, pcApi->QueryInterface(tId, &pcOut, dwSession));
      EXPECT_EQ(pcApi, pcOut);
      pcOut->Release();
    }
  }
  EXPECT_EQ(1u, pcApi->QueryInterface(MT_IID_MODULE_FSET, &pcOut, 9));
  EXPECT_EQ(nullptr, pcOut);
  EXPECT_EQ(1u, pcApi->QueryInterface(MT_IID_MEETINGCTRL, &pcOut, 1));

  IMtFSet* pcFSet = MtApiQuery<IMtFSet>(pcApi, MT_IID_MODULE_FSET, 1);
  ASSERT_NE(nullptr, pcFSet);
  IMtApiIF* pcCtrl = pcFSet->FindObjectByIID(MT_IID_MEETINGCTRL);
  const s32 nRefs = pcCtrl->GetRefCount();
  ASSERT_EQ(0u, pcFSet->QueryInterface(MT_IID_MEETINGCTRL, &pcOut, 0));
  EXPECT_EQ(pcCtrl, pcOut);
  EXPECT_EQ(nRefs + 1, pcCtrl->GetRefCount());
  pcOut->Release();
  ASSERT_EQ(0u, pcFSet->QueryInterface(MT_IID_MODULE_FSET, &pcOut, 0));
  EXPECT_EQ(pcFSet, pcOut);
  pcOut->Release();
  EXPECT_EQ(1u, pcFSet->QueryInterface(MT_CLSID_MGAPI, &pcOut, 0));
  EXPECT_EQ(nullptr, pcOut);
  pcFSet->Release();

  // The factory knows the module's three classes only.
  EXPECT_EQ(1u, VtxMt_MGCreateObject(MT_IID_MEETINGCTRL, &pcOut, 0));
  EXPECT_EQ(nullptr, pcOut);
  ASSERT_EQ(0u, VtxMt_MGCreateObject(MT_CLSID_MEETINGCTRL, &pcOut, 0));
  EXPECT_EQ(1, pcOut->GetRefCount());
  EXPECT_NE(nullptr, dynamic_cast<IMtMeetingCtrl*>(pcOut));
  pcOut->Release();
}

TEST_F(FrameTest, DestroyTwiceAndCreateAgainSubscribesAnew) {
  Open();
  ASSERT_EQ(0u, VtxMt_MGCreateInstance());
  std::weak_ptr<const CMtApiSessionSnap> wpOld = MtMgFrame().Snapshot();
  EXPECT_EQ(1u, MgSubscriptions().size());
  EXPECT_EQ(0u, VtxMt_MGDestoryInstance());
  EXPECT_EQ(10500001u, VtxMt_MGDestoryInstance());
  EXPECT_EQ(0u, VtxMt_MGIsCreated());
  EXPECT_TRUE(wpOld.expired());
  EXPECT_EQ(0u, MtMgFrame().Snapshot()->Size());
  EXPECT_EQ(1u, VtxMt_RestGetMeetingInfoReq(7, 1));
  // No hook of the module is left in the base.
  {
    CMtApiLockGuard cLock;
    EXPECT_EQ(0u, MtApiUnregSessionCreateHook(&VtxMt_MGSessionCreateHook));
    EXPECT_EQ(0u, MtApiUnregSessionDestroyHook(&VtxMt_MGSessionDestroyHook));
  }
  ASSERT_EQ(0u, VtxMt_MGCreateInstance());
  EXPECT_EQ(2u, MgSubscriptions().size());
  EXPECT_EQ(0u, VtxMt_MGCheckSession(1));
}

TEST_F(FrameTest, CreateAndDestroyFromTheObserverFailInsteadOfWaiting) {
  Open();
  ASSERT_EQ(0u, VtxMt_MGCreateInstance());
  std::atomic<int> done{0};
  u32 results[3] = {0, 0, 0};
  Observer::SetHook([&](const Event& e) {
    if (e.id != 4071) return;
    results[0] = VtxMt_MGCreateInstance();
    results[1] = VtxMt_MGDestoryInstance();
    results[2] = VtxMt_MGSetNotifyCallback(&Observer::Callback);
    done = 1;
  });
  Msg m("Ev_MT_BLL_RestGetPlatformAccountToken_Rsp");
  m.Add(Err(1000));
  Deliver(m);
  ASSERT_TRUE(Eventually([&] { return done.load() == 1; }));
  EXPECT_EQ(10500015u, results[0]);
  EXPECT_EQ(10500015u, results[1]);
  EXPECT_EQ(10500015u, results[2]);
  EXPECT_EQ(1u, VtxMt_MGIsCreated());
}

TEST_F(FrameTest, ObserverOfTheModuleAndANullOne) {
  Open();
  ASSERT_EQ(0u, VtxMt_MGCreateInstance());
  EXPECT_EQ(1u, VtxMt_MGSetNotifyCallback(nullptr));
  // The old one stays: answers still arrive.
  Msg m("Ev_MT_BLL_RestGetPlatformAccountToken_Rsp");
  m.Add(Err(1000));
  Deliver(m);
  EXPECT_EQ(1u, Observer::Count(4071));
  EXPECT_EQ(1u, Observer::Last(4071).session);
}

TEST_F(FrameTest, AnswersOutsideTheSubscriptionArriveAndOtherSessionsDoNotSeeThem) {
  Open();
  ASSERT_EQ(0u, VtxMt_MGCreateInstance());
  // Not in the list: an answer reaches the instance by its session string.
  Msg m("Ev_MT_BLL_GetAPIVersion_Rsp");
  mt::TMTAPIVersionInfo ver;
  ver.set_apitype("system");
  ver.set_version("v1");
  ver.set_api_level(3);
  m.Add(Err(1000)).Add(ver);
  Deliver(m);
  ASSERT_EQ(1u, Observer::Count(4153));
  EXPECT_STREQ("v1", Observer::Last(4153).As2<TMTAPIVersionInfo_Api>().achVersion);
  // An instance whose session has no function set drops it.
  Deliver(m, 5);
  EXPECT_EQ(1u, Observer::Count(4153));
}

TEST_F(FrameTest, VersionCommandPrintsToTheScreen) {
  LogCapture console;
  ASSERT_EQ(0u, VtxMt_MGCreateInstance());
  const std::string strOut = console.Run("mtmeetingmgrapiver");
  EXPECT_NE(std::string::npos, strOut.find("version: mtmeetingmgrapi-1.1.20140317   compile time: ")) << strOut;
}

// Entry points on other threads while the session opens and closes: each
// call either posts or gives 1, and nothing it uses goes away under it.
TEST_F(FrameTest, EntryPointsRaceSessionsOpeningAndClosing) {
  ASSERT_EQ(0u, VtxMt_MGCreateInstance());
  std::atomic<bool> stop{false};
  std::atomic<int> posted{0}, refused{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; t++) {
    callers.emplace_back([&] {
      while (!stop.load()) {
        // The entry-point frame around an operation that reads its object.
        const u32 dw = MtMgFrame().Call<IMtMeetingCtrl>(1, MT_IID_MEETINGCTRL, [](IMtMeetingCtrl* p) {
          return p->GetSrcIID() == MAKEIID(110, 1) && p->GetRefCount() > 0 ? 0u : 2u;
        });
        (dw == 0 ? posted : refused)++;
        if (dw != 0 && dw != 1) ADD_FAILURE() << dw;
      }
    });
  }
  for (int i = 0; i < 30; i++) {
    Open();
    ASSERT_EQ(0u, VtxMt_DestroySession(1));
    // Once without a session for as long as it takes a caller to be
    // refused: on a busy machine the other closed windows may pass unseen.
    if (i == 0) {
      ASSERT_TRUE(Eventually([&] { return refused.load() > 0; }));
    }
  }
  Open();
  ASSERT_TRUE(Eventually([&] { return posted.load() > 0; }));
  stop = true;
  for (std::thread& t : callers) t.join();
  EXPECT_GT(refused.load(), 0);
}

}  // namespace
}  // namespace modtest
