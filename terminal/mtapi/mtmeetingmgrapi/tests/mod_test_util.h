// Helpers of the modules' tests: the API core's platform with a stand-in of
// "dispatch" (app 106) that catches every post, delivery of answers straight
// to a session's instance of "mtapi5.0", and hand-built reply bodies.
#ifndef MTMEETINGMGRAPI_TESTS_MOD_TEST_UTIL_H
#define MTMEETINGMGRAPI_TESTS_MOD_TEST_UTIL_H

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <memory>
#include <string>
#include <vector>

#include "api_test_util.h"
#include "mod_rows.h"
#include "mtbaseapi/mtapimsgins.h"
#include "mtmeetingmgrapi/mtmodframe.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace modtest {

using apitest::Event;
using apitest::Got;
using apitest::Msg;
using apitest::Observer;
using apitest::Peer;

// The first name of a subscription list, and its length.
inline bool IsSubscriptionOf(const Got& g, const char* pchFirst, int* pnNames = nullptr) {
  const auto* list = g.Body<mt::TSubsMsgID>();
  if (g.name != "Ev_MT_Subscribe_Cmd" || list == nullptr || list->msgid_size() == 0) return false;
  if (pnNames != nullptr) *pnNames = list->msgid_size();
  return list->msgid(0) == pchFirst;
}

// Drives every row of a common kind with well-formed, missing and mistyped
// bodies and, where it tests for success, a failure without its payload;
// events(r) hands the reply to the object and gives the events it raised.
// The number of rows driven (special rows are left to their own tests).
template <class F>
u32 CheckEveryRow(const CMtModReplyTable& t, F&& Events) {
  u32 dwRows = 0;
  for (u32 i = 0; i < t.Num(); i++) {
    const TMtModReplyRow& row = t.Rows()[i];
    if (row.byKind == emMtModRpSpecial) continue;
    dwRows++;
    SCOPED_TRACE(row.pchMsg);
    // Well formed: one event of the row's id with its lengths.
    Reply good(row.pchMsg);
    WellFormed(row, good);
    std::vector<Event> ev = Events(good);
    EXPECT_EQ(1u, ev.size());
    if (ev.size() != 1) continue;
    EXPECT_EQ(row.dwEvent, ev[0].id);
    EXPECT_EQ(1u, ev[0].session);
    const TWant want = Lengths(row);
    EXPECT_EQ(want.dwLen1, ev[0].len1);
    EXPECT_EQ(want.dwLen2, ev[0].len2);
    EXPECT_EQ(want.dwLen1 == 0, ev[0].null1);
    EXPECT_EQ(want.dwLen2 == 0, ev[0].null2);
    if (row.byKind == emMtModRpEnd) {
      // An end marker delivers nothing, whatever it carries.
      Reply carrying(row.pchMsg);
      carrying.Add(Err(1000)).Add(U32(1));
      ev = Events(carrying);
      EXPECT_EQ(1u, ev.size());
      if (ev.size() == 1) {
        EXPECT_TRUE(ev[0].null1 && ev[0].null2 && ev[0].len1 == 0 && ev[0].len2 == 0);
      }
      continue;
    }
    // Missing: without its last body nothing is delivered.
    Reply missing(row.pchMsg);
    for (u32 b = 0; b + 1 < good.Msg().GetBodyNum(); b++) missing.Add(*good.Msg().GetBody(b));
    EXPECT_TRUE(Events(missing).empty());
    // Mistyped: body 0 of another type counts as missing.
    Reply mistyped(row.pchMsg);
    mistyped.Add(mt::TS32());
    for (u32 b = 1; b < good.Msg().GetBodyNum(); b++) mistyped.Add(*good.Msg().GetBody(b));
    EXPECT_TRUE(Events(mistyped).empty());
    // A reply that reads body 1 on success delivers a failure without it.
    const bool bTested = row.byKind == emMtModRpEV || row.byKind == emMtModRpPK || row.byKind == emMtModRpET ||
                         row.byKind == emMtModRpER || row.byKind == emMtModRpPR || row.byKind == emMtModRpET32 ||
                         row.byKind == emMtModRpEV64;
    if (bTested) {
      Reply failed(row.pchMsg);
      failed.Add(Err(1001, {9}));
      ev = Events(failed);
      EXPECT_EQ(1u, ev.size());
      if (ev.size() != 1) continue;
      EXPECT_EQ(1001u, ev[0].As1<TRestErrorInfo_Api>().dwErrorId);
      EXPECT_EQ(want.dwLen2 == 4 && row.byKind == emMtModRpET ? 1u : want.dwLen2, ev[0].len2);
      if (row.byKind == emMtModRpER || row.byKind == emMtModRpPR) {
        std::string zero(ev[0].len2, '\0');
        if ((row.wFlags & emMtModFlagOpenMode) != 0) {
          MtModPresetOpenMode(row.ptRec->pchRecord, reinterpret_cast<u8*>(&zero[0]));
        }
        EXPECT_EQ(zero, ev[0].data2);
      }
      if (row.byKind == emMtModRpEV || row.byKind == emMtModRpPK) {
        EXPECT_EQ((row.wFlags & emMtModFlagKeyParam) != 0 ? 9u : 0u, ev[0].As2<u32>());
      }
      if (row.byKind == emMtModRpEV64) {
        EXPECT_EQ(0u, ev[0].As2<u64>());
      }
      if (row.byKind == emMtModRpP || row.byKind == emMtModRpPK || row.byKind == emMtModRpPR) {
        EXPECT_EQ(0u, ev[0].As1<TMgErrKeyPair_Api>().dwKey);
      }
    }
  }
  return dwRows;
}

// The platform, the API core initialised with the test observer, and app 106
// standing in for dispatch.
class ModuleTest : public apitest::PlatformTest {
 protected:
  bool WithDispatch() const override { return false; }
  void SetUp() override {
    apitest::PlatformTest::SetUp();
    if (HasFatalFailure()) return;
    dispatch_.reset(new Peer(106));
    Init();
  }
  void TearDown() override {
    for (CMtModuleFrame* pc : frames_)
      if (pc->IsCreated()) {
        EXPECT_EQ(0u, pc->Destroy());
      }
    if (VtxMt_IsBSInited()) {
      EXPECT_EQ(0u, VtxMt_BSUninitalize());
    }
    dispatch_.reset();
    apitest::PlatformTest::TearDown();
  }
  // The frames this test creates; destroyed before the API core goes.
  void Track(CMtModuleFrame& cFrame) { frames_.push_back(&cFrame); }
  Peer& dispatch() { return *dispatch_; }

  // Posts straight to the session's instance, as dispatch delivers, and
  // returns once the application has handled it.
  void Deliver(CMtMsg& cMsg, u16 wSession = 1) {
    std::string strBuf;
    ASSERT_TRUE(cMsg.EncodeToString(strBuf));
    const u32 dwBefore = MtApiAppHandledCount();
    ASSERT_EQ(0u, NexPost(MAKEIID(MT_API_APPID, wSession), EV_MT_MSG, strBuf.data(), static_cast<u16>(strBuf.size()),
                          0, MAKEIID(106, 1), 0));
    ASSERT_TRUE(apitest::Eventually([&] { return MtApiAppHandledCount() > dwBefore; }));
  }
  void Deliver(Msg& m, u16 wSession = 1) { Deliver(*m, wSession); }

  // What reached the stand-in of dispatch from posts made before.
  std::vector<Got> Caught(const std::string& strName) {
    dispatch().Settle();
    return dispatch().Named(strName);
  }

  // The source address of the last message of the name the stand-in saw.
  u32 SourceOf(const std::string& strName) {
    dispatch().Settle();
    u32 dwSrc = 0;
    for (const disptest::Got& g : dispatch().Raw()) {
      if (g.name == strName) dwSrc = g.srcIid;
    }
    return dwSrc;
  }

  std::unique_ptr<Peer> dispatch_;
  std::vector<CMtModuleFrame*> frames_;
};

}  // namespace modtest

#endif  // MTMEETINGMGRAPI_TESTS_MOD_TEST_UTIL_H
