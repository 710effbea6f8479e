// The entity controller, the dispatch of events, the notification format and
// the subscription functions, with events raised into the observer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bridge/mtconfctrl.h"
#include "bridge/mtconfigctrl.h"
#include "bridge/mtcontactctrl.h"
#include "bridge/mtdevicectrls.h"
#include "bridge/mtloginctrl.h"
#include "bridge/mtmeetingctrl.h"
#include "bridge_test_util.h"

namespace bridgetest {
namespace {

// Creation must be idempotent: the second CreateMtEntity has to leave the same object in place,
// since callers may already hold its pointer. The handler list holds the entity controller itself
// at index 0 and then the 13 controllers, hence the 1u + MT_BRIDGE_CONTROLLER_NUM.
TEST_F(BridgeTest, CreatingTwiceKeepsOneSetOfThirteenControllersInCreationOrder) {
  CMtEntityCtrl* pc = MtEntityPtr();
  ASSERT_NE(nullptr, pc);
  CreateMtEntity();
  EXPECT_EQ(pc, MtEntityPtr());
  const auto& vec = pc->MsgHandlers();
  ASSERT_EQ(1u + MT_BRIDGE_CONTROLLER_NUM, vec.size());
  // Each controller is cast to the handler base, so the comparison is between base pointers of the
  // same type as the entries of the list. The order is part of the contract: an id taken by two
  // controllers reaches them in this order, as 2154 does with audio before conference. A new
  // controller needs an entry here at its place of creation.
  const CMtApiMsgHandler* apc[] = {pc,
                                   static_cast<CMtApiMsgHandler*>(pc->GetAudioCtrl()),
                                   static_cast<CMtApiMsgHandler*>(pc->GetCallHistoryCtrl()),
                                   static_cast<CMtApiMsgHandler*>(pc->GetCallInfoCtrl()),
                                   static_cast<CMtApiMsgHandler*>(pc->GetConfCtrl()),
                                   static_cast<CMtApiMsgHandler*>(pc->GetConfigCtrl()),
                                   static_cast<CMtApiMsgHandler*>(pc->GetLoginCtrl()),
                                   static_cast<CMtApiMsgHandler*>(pc->GetMeetingCtrl()),
                                   static_cast<CMtApiMsgHandler*>(pc->GetMonitorCtrl()),
                                   static_cast<CMtApiMsgHandler*>(pc->GetRmtContactCtrl()),
                                   static_cast<CMtApiMsgHandler*>(pc->GetServiceCfgCtrl()),
                                   static_cast<CMtApiMsgHandler*>(pc->GetCommonCtrl()),
                                   static_cast<CMtApiMsgHandler*>(pc->GetCameraCtrl()),
                                   static_cast<CMtApiMsgHandler*>(pc->GetOrganizationCtrl())};
  for (size_t i = 0; i < vec.size(); ++i) EXPECT_EQ(apc[i], vec[i]) << i;
  EXPECT_EQ(0u, pc->EventCount());
}

TEST_F(BridgeTest, ALoginResultBecomesOneNotificationWithTheRecordsBytes) {
  Notes notes{1375};
  TMtApsLoginErrcode_Api tRec{1, 200, 0};
  testing::internal::CaptureStdout();
  // The handler's line is looked for as soon as Raise returns, so dispatch has to run inside the
  // call on the raising thread; only the delivery to observers happens later. The text passed as
  // second datum must leave no key behind, which the check of the keys below confirms.
  EXPECT_EQ(0u, Raise(1375, &tRec, "second datum is not read"));
  const std::string strOut = testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos, strOut.find("HandleMsg:1375\n"));
  std::memset(&tRec, 0xEE, sizeof tRec);  // the terminal's storage is gone
  ASSERT_TRUE(notes.WaitFor(1));
  const foundation::Notification n = notes.At(0);
  EXPECT_EQ("1375", n.name);
  EXPECT_EQ(nullptr, n.object);
  EXPECT_EQ(std::vector<std::string>{"TMtApsLoginErrcode_Api"}, Keys(n));
  const foundation::Value* pv = n.value("TMtApsLoginErrcode_Api");
  EXPECT_EQ("{tagTMtApsLoginErrcode_Api=iII}", pv->encoding());
  // Had the notification kept the address of tRec instead of its bytes, these fields would now
  // read as 0xEE patterns, with dwHttpErrcode at 0xEEEEEEEE instead of 200.
  auto t = Unbox<TMtApsLoginErrcode_Api>(n, "TMtApsLoginErrcode_Api");
  EXPECT_EQ(1, t.bIsSucess);
  EXPECT_EQ(200u, t.dwHttpErrcode);
  EXPECT_EQ(0u, t.dwApsErrcode);
}

TEST_F(BridgeTest, MuteReachesTheAudioControllerSilentlyThenTheConferenceControllerWhichPosts) {
  Notes notes{2154};
  const s32 nMute = 1;
  testing::internal::CaptureStdout();
  Raise(2154, &nMute);
  const std::string strOut = testing::internal::GetCapturedStdout();
  size_t dwLines = 0;
  // The search resumes one character past the last hit; from the same position it would find that
  // line again and never end. Two hits mean that two controllers took the event.
  for (size_t pos = strOut.find("HandleMsg:2154\n"); pos != std::string::npos;
       pos = strOut.find("HandleMsg:2154\n", pos + 1)) {
    ++dwLines;
  }
  EXPECT_EQ(2u, dwLines);
  Drain();
  // The size is read after Drain because WaitFor(1) could return before a surplus notification
  // arrived. Two handlers and one notification show that the audio controller posted nothing.
  ASSERT_EQ(1u, notes.Size());
  EXPECT_EQ(1, notes.At(0).value("int")->int32Value().value());
  EXPECT_EQ(0u, console_.Count("is not processed"));
}

TEST_F(BridgeTest, AnIdNobodyRegisteredIsLoggedAndPostsNothing) {
  Notes notes{6031, 2194, 1401};
  // The texts are mere fillers, as no handler takes these ids. Each id appears in its own log
  // line, so a count of 1 for each shows that one raise gives one line.
  for (u32 id : {6031u, 2194u, 1401u}) Raise(id, "x", "y");
  Drain();
  EXPECT_EQ(0u, notes.Size());
  EXPECT_EQ(1u, console_.Count(" the eventid = 6031 is not processed \n"));
  EXPECT_EQ(1u, console_.Count(" the eventid = 2194 is not processed \n"));
  EXPECT_EQ(1u, console_.Count(" the eventid = 1401 is not processed \n"));
}

TEST_F(BridgeTest, SilentIdsCountAsHandled) {
  Notes notes{1067, 1155, 2034, 2172};
  // Ten ids are raised but only four are observed. For the other six, such as 1119 and 2190, the
  // test rests on the missing "is not processed" line alone.
  for (u32 id : {1067u, 1119u, 1155u, 1158u, 1165u, 1174u, 2034u, 2110u, 2172u, 2190u}) Raise(id, "x");
  Drain();
  EXPECT_EQ(0u, notes.Size());
  EXPECT_EQ(0u, console_.Count("is not processed"));
}

TEST_F(BridgeTest, WithoutTheSingletonEventsAreDropped) {
  Notes notes{1375};
  DestroyMtEntity();
  TMtApsLoginErrcode_Api tRec{};
  // Raise still returns 0 without the singleton, so the caller cannot tell a dropped event from a
  // delivered one by the result.
  EXPECT_EQ(0u, Raise(1375, &tRec));
  Drain();
  EXPECT_EQ(0u, notes.Size());
}

// One serial queue: what the terminal raised one after the other reaches the
// observer in that order, across controllers (a page and its end, a login
// model's registration and unregistration).
TEST_F(BridgeTest, NotificationsArriveInRaiseOrder) {
  Notes notes{6069, 6070, 2109, 6108, 6109, 1466, 1467};
  TRestErrorInfo_Api tErr{};
  auto ptBook = std::make_unique<TMTAddressBooks_Api>();
  auto ptDomains = std::make_unique<TMTUserDomains_Api>();
  s32 nProto = 0;
  s32 nOn = 100, nOff = 90;
  for (int i = 0; i < 50; ++i) {
    // The one error record is reused and changed in each round, so a 6108 notification is right
    // only if it carries the value from the moment of its raise.
    tErr.dwErrorId = static_cast<u32>(i);
    Raise(6069, &tErr, ptBook.get());
    Raise(6070);
    // Two events with the same id follow each other, told apart only by the second datum, 100 and
    // then 90. A swap within one id would go unnoticed if both carried the same value.
    Raise(2109, &nProto, &nOn);
    Raise(2109, &nProto, &nOff);
    Raise(6108, &tErr, ptDomains.get());
    Raise(6109);
  }
  // Six raises in each of 50 rounds make 300 notifications.
  ASSERT_TRUE(notes.WaitFor(300));
  for (size_t i = 0; i < 300; i += 6) {
    EXPECT_EQ("6069", notes.At(i).name);
    EXPECT_EQ("6070", notes.At(i + 1).name);
    EXPECT_EQ(100, notes.At(i + 2).value("EmRegFailedReason_Api")->int32Value().value());
    EXPECT_EQ(90, notes.At(i + 3).value("EmRegFailedReason_Api")->int32Value().value());
    // An organisation page, then its end.
    ASSERT_EQ("6108", notes.At(i + 4).name);
    // The index divided by six gives the round. For i = 12 it is round 2, and the notification at
    // 16 must carry dwErrorId 2.
    EXPECT_EQ(i / 6, Unbox<TRestErrorInfo_Api>(notes.At(i + 4), "TRestErrorInfo_Api").dwErrorId);
    EXPECT_EQ("6109", notes.At(i + 5).name);
  }
}

// Observers run on a worker of the bridge queue, never on the raising
// thread; the session id of an event plays no part in its delivery.
TEST_F(BridgeTest, ObserversRunOffTheRaisingThreadWhateverTheSession) {
  // The observer appends on another thread than the one that reads the list at the end, so both
  // sides take this mutex.
  std::mutex mtx;
  std::vector<std::thread::id> vecThreads;
  // Only the address of this variable matters: it identifies the observer when subscribing and
  // again when unsubscribing.
  const int nObserver = 0;
  MtcSubscribeEvent(1184, &nObserver, [&](const foundation::Notification&) {
    std::lock_guard<std::mutex> lock(mtx);
    vecThreads.push_back(std::this_thread::get_id());
  });
  const BOOL32 bOn = TRUE;
  for (u32 dwSession : {1u, 0u, 77u, 0xFFFFFFFFu}) {
    EXPECT_EQ(0u, MtApiNotifyCallback(1184, &bOn, nullptr, sizeof bOn, 0, dwSession));
  }
  // The fifth event comes from a thread of its own with session 2. The join makes sure it has been
  // raised before Drain is called, otherwise the count of 5 could fall short.
  std::thread([&] { MtApiNotifyCallback(1184, &bOn, nullptr, sizeof bOn, 0, 2); }).join();
  Drain();
  // The handler refers to mtx and vecThreads on this stack, so it must be unsubscribed before the
  // test returns.
  MtcUnsubscribeEvent(1184, &nObserver);
  std::lock_guard<std::mutex> lock(mtx);
  ASSERT_EQ(5u, vecThreads.size());
  // The comparison is with the test's own thread, which raised the first four events.
  for (const std::thread::id& t : vecThreads) EXPECT_NE(std::this_thread::get_id(), t);
  EXPECT_EQ(0u, console_.Count("is not processed"));
}

// The public template list writes its two lines around the post.
TEST_F(BridgeTest, PublicTemplateListWritesItsTwoLines) {
  Notes notes{4093};
  TRestErrorInfo_Api tErr{};
  auto ptList = std::make_unique<TMTPubTemplateList_Api>();
  testing::internal::CaptureStdout();
  Raise(4093, &tErr, ptList.get());
  const std::string strOut = testing::internal::GetCapturedStdout();
  const size_t dwHandle = strOut.find("HandleMsg:4093\n");
  // The line break in the search text matters: without it, this would also match the start of the
  // line that finishes with " end".
  const size_t dwBegin = strOut.find("CMeetingCtrl::OnRestGetPublicTemplateList_Rsp\n");
  const size_t dwEnd = strOut.find("CMeetingCtrl::OnRestGetPublicTemplateList_Rsp end\n");
  ASSERT_NE(std::string::npos, dwHandle);
  ASSERT_NE(std::string::npos, dwBegin);
  ASSERT_NE(std::string::npos, dwEnd);
  EXPECT_LT(dwHandle, dwBegin);
  EXPECT_LT(dwBegin, dwEnd);
  ASSERT_TRUE(notes.WaitFor(1));
  // The order of the keys is not that of the data: the error record is the first datum of the
  // raise, yet its key comes second.
  EXPECT_EQ((std::vector<std::string>{"TMTPubTemplateList_Api", "TRestErrorInfo_Api"}), Keys(notes.At(0)));
}

TEST_F(BridgeTest, SubscribingTwiceLeavesOneDeliveryToTheLastHandler) {
  int nFirst = 0, nSecond = 0;
  const int nObserver = 0;
  MtcSubscribeEvent(1450, &nObserver, [&](const foundation::Notification&) { ++nFirst; });
  // The event id and the observer's address together name a subscription, so this call replaces
  // the first handler instead of adding one.
  MtcSubscribeEvent(1450, &nObserver, [&](const foundation::Notification&) { ++nSecond; });
  Raise(1450);
  // The counters are plain integers changed off this thread, so they are read only after a Drain.
  Drain();
  EXPECT_EQ(0, nFirst);
  EXPECT_EQ(1, nSecond);
  MtcUnsubscribeEvent(1450, &nObserver);
  Raise(1450);
  Drain();
  // A count still at 1 after the second raise shows that the subscription is gone and that the
  // replaced handler did not come back.
  EXPECT_EQ(1, nSecond);
}

TEST_F(BridgeTest, ScalarsAreReadAtTheirFullWidth) {
  Notes notes{1059, 1184, 2064, 2109, 4051, 6067, 6087, 6114};
  // The values are chosen so that a narrower read shows. In 16 bits 70000 would become 4464, in 8
  // bits the reason 300 would become 44, and in 32 bits 5000000000 would become 705032704.
  const u32 dwMtu = 1500, dwU = 70000;
  const BOOL32 bOn = 1;
  const u16 wDelay = 65535;
  const s32 nProto = 1, nReason = 300;
  const u64 qwVersion = 5000000000ull;
  TRestErrorInfo_Api tErr{};
  Raise(1059, &dwMtu);
  Raise(1184, &bOn);
  // This datum is a 16-bit value that is boxed as 32 bits. Reading four bytes from its address
  // would take in whatever lies next to it, and a signed read would give -1 instead of 65535.
  Raise(2064, &wDelay);
  Raise(2109, &nProto, &nReason);
  Raise(4051, &dwU);
  Raise(6067, &tErr, &qwVersion);
  Raise(6087, &tErr, &dwU);
  Raise(6114, &tErr, &dwU);
  ASSERT_TRUE(notes.WaitFor(8));
  EXPECT_EQ(1500u, notes.At(0).value("u32")->uint32Value().value());
  EXPECT_EQ(std::vector<std::string>{"BOOL32"}, Keys(notes.At(1)));
  EXPECT_EQ(1, notes.At(1).value("BOOL32")->int32Value().value());
  // BOOL32 travels as a signed 32-bit integer and not as a one-byte boolean, so observers must
  // read it with int32Value.
  EXPECT_EQ("i", notes.At(1).value("BOOL32")->encoding());
  EXPECT_EQ(65535u, notes.At(2).value("u32")->uint32Value().value());
  EXPECT_EQ(300, notes.At(3).value("EmRegFailedReason_Api")->int32Value().value());
  // The key depends on the event and not just on the type: 4051 and 6087 use "uint32_t", while
  // 1059 and 6114 use "u32" for the same width. An observer that looks under the other name finds
  // nothing.
  EXPECT_EQ(70000u, notes.At(4).value("uint32_t")->uint32Value().value());
  EXPECT_EQ("I", notes.At(4).value("uint32_t")->encoding());
  EXPECT_EQ(5000000000ull, notes.At(5).value("uint64_t")->uint64Value().value());
  EXPECT_EQ("Q", notes.At(5).value("uint64_t")->encoding());
  EXPECT_EQ(70000u, notes.At(6).value("uint32_t")->uint32Value().value());
  EXPECT_EQ(70000u, notes.At(7).value("u32")->uint32Value().value());
}

}  // namespace
}  // namespace bridgetest
