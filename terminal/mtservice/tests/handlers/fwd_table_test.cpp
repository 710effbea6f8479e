// The five forwarding modules' tables: their counts, a few rows spelled out
// so the tables cannot test themselves, and every row walked on the real bus
// for its outgoing name, hops, session string and payloads.
#include <algorithm>
#include <bitset>

#include "handler_test_util.h"
#include "mtsrvfwd.h"
#include "mtsrvimhandler.h"
#include "mtsrvmphandler.h"
#include "mtsrvrecordhandler.h"
#include "mtsrvvodhandler.h"

namespace srvtest {
namespace {

const TMtSrvFwdTable& FwT(u32 slot) {
  const TMtSrvFwdTable* t = MtSrvFwdTable(slot);
  EXPECT_NE(nullptr, t);
  return *t;
}

u32 FwSubscribed(const TMtSrvFwdTable& t) { return static_cast<u32>(MtSrvFwdSubscribed(t).size()); }

TEST(FwdTables, HoldTheCountsOfEachModule) {
  struct {
    u32 slot;
    u32 rows;
    u32 subs;
  } const kCases[] = {
      {emMtSrvModIm, 183, 181},  {emMtSrvModVod, 52, 49},   {emMtSrvModMp, 62, 48},
      {emMtSrvModRecord, 62, 62}, {emMtSrvModDcs, 73, 73},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.slot);
    EXPECT_EQ(c.rows, FwT(c.slot).dwNum);
    EXPECT_EQ(c.subs, FwSubscribed(FwT(c.slot)));
    std::set<std::string> names;
    for (u32 i = 0; i < FwT(c.slot).dwNum; i++) names.insert(FwT(c.slot).ptRows[i].pchIn);
    EXPECT_EQ(c.rows, names.size()) << "a name twice";
  }
  std::set<std::string> handlers;
  for (u32 i = 0; i < FwT(emMtSrvModVod).dwNum; i++) handlers.insert(FwT(emMtSrvModVod).ptRows[i].pchHandler);
  EXPECT_EQ(51u, handlers.size());
  EXPECT_EQ(nullptr, MtSrvFwdTable(emMtSrvModRest));
}

TEST(FwdTables, SpellOutTheRowsTheModulesName) {
  struct {
    u32 slot;
    const char* in;
    const char* out;
    u8 form;
    u8 prim;
    u8 mode;
    u8 sub;
  } const kRows[] = {
      {emMtSrvModIm, "Ev_MT_ImModiySelfDefInfo_Rsp", "Ev_MT_BLL_ImModiySelfDefInfo_Rsp", emFwdAsReceived, emFwdPostTo, 2, 1},
      {emMtSrvModIm, "Ev_MT_ImGetServerTime_Rsp", "Ev_MT_BLL_ImGetServerTime_Rsp", emFwdAsReceived, emFwdPostTo, 2, 0},
      {emMtSrvModIm, "Ev_MT_BLL_ImBatchAddContacts_Req", "Ev_MT_ImBatchAddContacts_Req", emFwdAsReceived, emFwdPostTo, 2, 1},
      {emMtSrvModVod, "Ev_MT_BLL_GetVODInfo_Req", "Ev_MT_GetVODInfo_Req", emFwdReqInPlace, emFwdPostTo, 2, 1},
      {emMtSrvModVod, "Ev_MT_GetVODStreamInfo_Rsp", "Ev_MT_BLL_GetVODStreamInfo_Rsp", emFwdAnsInPlace, emFwdPostTo, 2, 0},
      {emMtSrvModVod, "Ev_MT_VrsGetPrgsDetailInfo_Ntf", "Ev_MT_BLL_VrsGetPrgsDetailInfo_Ntf", emFwdInPlace, emFwdPostTo, 2, 1},
      {emMtSrvModDcs, "Ev_MT_BLL_DCS_Add_Operator_Req", "Ev_MT_DCS_Add_Operator_Req", emFwdReqInPlace, emFwdDispatch, 0, 1},
      {emMtSrvModDcs, "Ev_MT_DCS_DelOperator_Rsp", "Ev_MT_BLL_DCS_DelOperator_Rsp", emFwdAnsInPlace, emFwdDispatch, 1, 1},
      {emMtSrvModDcs, "Ev_MT_BLL_DCS_DownloadFile_Req", "Ev_MT_DCS_DownloadFile_Req", emFwdInPlace, emFwdDispatch, 2, 1},
      {emMtSrvModMp, "Ev_MT_BLL_CodecGetAudOutVol_Req", "Ev_MT_CodecGetAudOutVol_Req", emFwdReqInPlace, emFwdPostTo, 2, 1},
      {emMtSrvModMp, "Ev_MT_CodecGetAudOutVol_Rsp", "Ev_MT_BLL_CodecGetAudOutVol_Rsp", emFwdAnsInPlace, emFwdPostTo, 1, 0},
      {emMtSrvModMp, "Ev_MT_CodecRecDiskAlarm_Ntf", "Ev_MT_BLL_CodecRecDiskAlarm_Ntf", emFwdInPlace, emFwdPostTo, 2, 0},
      {emMtSrvModMp, "Ev_MT_BLL_CodecSetMobilAddLogoIntoEncStream_Cmd", "Ev_MT_CodecSetAddMobilLogoIntoEncStream_Cmd", emFwdInPlace, emFwdPostTo, 2, 1},
      {emMtSrvModMp, "Ev_MT_BLL_CodecGetWaveInDevList_Cmd", "Ev_MT_CodecGetWaveInDevList_Cmd", emFwdFresh, emFwdPostTo, 2, 1},
      {emMtSrvModRecord, "Ev_MT_BLL_AddrBookGetTotalNum_Req", "Ev_MT_AddrBookGetTotalNum_Req", emFwdReqInPlace, emFwdPostTo, 2, 1},
      {emMtSrvModRecord, "Ev_MT_BLL_RecordClearAll_Cmd", "Ev_MT_RecordClearAll_Cmd", emFwdInPlace, emFwdPostTo, 2, 1},
      {emMtSrvModRecord, "Ev_MT_RecordInit_Fin_Ntf", "Ev_MT_BLL_RecordInit_Fin_Ntf", emFwdAsReceived, emFwdPostTo, 2, 1},
  };
  for (const auto& r : kRows) {
    SCOPED_TRACE(r.in);
    const TMtSrvFwdRow* row = MtSrvFwdFind(FwT(r.slot), r.in);
    ASSERT_NE(nullptr, row);
    EXPECT_STREQ(r.out, row->pchOut);
    EXPECT_EQ(r.form, row->byForm);
    EXPECT_EQ(r.prim, row->byPrim);
    EXPECT_EQ(r.mode, row->byMode);
    EXPECT_EQ(r.sub, row->bySub);
  }
  // Exact and case-sensitive.
  EXPECT_EQ(nullptr, MtSrvFwdFind(FwT(emMtSrvModDcs), "ev_MT_DCS_DelOperator_Rsp"));
  EXPECT_EQ(nullptr, MtSrvFwdFind(FwT(emMtSrvModDcs), "Ev_MT_DCS_DelOperator_Rsp "));
}

// Rows whose own handler posts something else than the renamed record.
bool FwPostsOtherwise(const TMtSrvFwdRow& row) {
  switch (row.byStep) {
    case emStepMpMute:
    case emStepMpQuiet:
    case emStepMpSetHwnd:
    case emStepMpClearWindow:
    case emStepVodStreamStart:
    case emStepVodStreamSwitch:
    case emStepVodStreamStop:
      return true;
    default:
      return row.pchOut == nullptr;
  }
}

// What a row's form gives at the receiver.
enum class FwArrives { BySession, ToSubscribers };
FwArrives FwHowArrives(const TMtSrvFwdRow& row) {
  switch (row.byForm) {
    case emFwdAsReceived:
    case emFwdAnsInPlace:
    case emFwdFreshAns:
      return FwArrives::BySession;
    default:
      return FwArrives::ToSubscribers;
  }
}

class FwdWalkTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    StartService();
  }

  void Walk(u32 slot) {
    const TMtSrvFwdTable& t = FwT(slot);
    std::vector<std::string> outs;
    for (u32 i = 0; i < t.dwNum; i++) {
      if (!FwPostsOtherwise(t.ptRows[i]) && FwHowArrives(t.ptRows[i]) == FwArrives::ToSubscribers) {
        outs.push_back(t.ptRows[i].pchOut);
      }
    }
    client().Subscribe(outs);
    for (u32 i = 0; i < t.dwNum; i++) {
      if (FwPostsOtherwise(t.ptRows[i])) continue;
      SCOPED_TRACE(t.ptRows[i].pchIn);
      CheckRow(t.ptRows[i], i);
      if (HasFatalFailure()) return;
    }
  }

  void CheckRow(const TMtSrvFwdRow& row, u32 i) {
    const std::string me = Client::Session();
    mt::TString b0, b1, b2;
    b0.set_value("p" + std::to_string(i) + "-0");
    b1.set_value("p" + std::to_string(i) + "-1");
    b2.set_value("p" + std::to_string(i) + "-2");
    auto m = Msg(row.pchIn);
    m->AddBody(&b0);
    m->AddBody(&b1);
    m->AddBody(&b2);
    m->SetSeqId(7);
    m->SetUserData("ud");
    const bool answer = row.byForm == emFwdAnsInPlace || row.byForm == emFwdFreshAns;
    m->SetReqPath(answer ? std::vector<std::string>{"h0", me} : std::vector<std::string>{"h1"});
    // Unsubscribed names reach the service only when addressed to it (a
    // subscribed one addressed so would arrive twice); the bus writes the
    // client in as the sender either way.
    if (row.bySub != 0) {
      ASSERT_EQ(0u, client().Post(*m));
    } else {
      ToServiceMsg(m.get());
    }
    ASSERT_TRUE(client().Wait(row.pchOut)) << row.pchOut;
    Settle();
    std::vector<Got> got = client().Named(row.pchOut);
    ASSERT_EQ(1u, got.size());
    const Got& g = got[0];
    std::string srv;
    MtMakeSessionStr(0, MT_SRV_IID, srv);
    EXPECT_EQ(srv, g.session);
    const bool fresh = row.byForm >= emFwdFresh;
    std::vector<std::string> path;
    switch (row.byForm) {
      case emFwdAsReceived:
      case emFwdInPlace:
        path = {"h1"};
        break;
      case emFwdReqInPlace:
        path = {"h1", me};
        break;
      case emFwdAnsInPlace:
        path = {"h0"};
        break;
      case emFwdFreshReq:
        path = {me};
        break;
      default:
        break;
    }
    EXPECT_EQ(path, g.path);
    const size_t want = fresh ? std::bitset<8>(row.byFresh).count() : 3u;
    ASSERT_EQ(want, g.bodies.size());
    const mt::TString* pb[] = {&b0, &b1, &b2};
    for (size_t k = 0; k < want; k++) {
      ASSERT_NE(nullptr, g.Body<mt::TString>(k));
      EXPECT_EQ(pb[k]->value(), g.Body<mt::TString>(k)->value());
    }
    EXPECT_EQ(fresh ? 0u : 7u, g.seq);
    EXPECT_EQ(fresh ? "" : "ud", g.userData);
    EXPECT_EQ(0u, client().Count(row.pchIn));
  }
};

TEST_F(FwdWalkTest, InstantMessagingRowsLeaveAsReceived) { Walk(emMtSrvModIm); }
TEST_F(FwdWalkTest, VideoOnDemandRowsLeaveByTheirForms) { Walk(emMtSrvModVod); }
TEST_F(FwdWalkTest, MediaProcessingRowsLeaveByTheirForms) { Walk(emMtSrvModMp); }
TEST_F(FwdWalkTest, AddressBookRowsLeaveByTheirForms) { Walk(emMtSrvModRecord); }
TEST_F(FwdWalkTest, DataConferenceRowsLeaveByTheirModes) { Walk(emMtSrvModDcs); }

TEST(FwdTables, SubscriptionsListTheirNamesInTheModulesOrder) {
  const std::vector<std::string> im = CMtServiceImHandler::GetInstance()->SubscriptionNames();
  ASSERT_EQ(181u, im.size());
  EXPECT_EQ("Ev_MT_BLL_ImQuerySelfDefInfo_Req", im.front());
  EXPECT_EQ("Ev_MT_ImGetOrganizationState_Rsp", im.back());
  EXPECT_EQ(0, std::count(im.begin(), im.end(), "Ev_MT_ImTempSubscribe_Rsp"));
  const std::vector<std::string> vod = CMtServiceVodHandler::GetInstance()->SubscriptionNames();
  ASSERT_EQ(49u, vod.size());
  EXPECT_EQ("Ev_MT_BLL_VODStreamPlay_Cmd", vod[8]);
  EXPECT_EQ("Ev_MT_VODSwitchStream_Cmd", vod[9]);
  auto login = std::find(vod.begin(), vod.end(), "Ev_MT_VrsLogin_Ntf");
  ASSERT_NE(vod.end(), login);
  ASSERT_NE(vod.end(), login + 1);
  EXPECT_EQ("Ev_MT_VrsLogout_Ntf", *(login + 1));
  EXPECT_EQ(0, std::count(vod.begin(), vod.end(), "Ev_MT_GetVODInfo_Rsp"));
  const std::vector<std::string> rec = CMtServiceRecordHandler::GetInstance()->SubscriptionNames();
  ASSERT_EQ(62u, rec.size());
  EXPECT_EQ("Ev_MT_BLL_AddrBookInit_Cmd", rec[0]);
  EXPECT_EQ("Ev_MT_BLL_RecordInsert_Req", rec[1]);
  const std::vector<std::string> mp = CMtServiceMpHandler::GetInstance()->SubscriptionNames();
  EXPECT_EQ(0, std::count(mp.begin(), mp.end(), "Ev_MT_CodecRecDiskAlarm_Ntf"));
  EXPECT_EQ(0, std::count(mp.begin(), mp.end(), "Ev_MT_BLL_CodecStartVidCap_Cmd"));
  EXPECT_EQ(1, std::count(mp.begin(), mp.end(), "Ev_MT_BLL_CodecGrabPic_Cmd"));
  CMtServiceImHandler::GetInstance()->Destroy();
  CMtServiceVodHandler::GetInstance()->Destroy();
  CMtServiceRecordHandler::GetInstance()->Destroy();
  CMtServiceMpHandler::GetInstance()->Destroy();
}

TEST(FwdTables, NoOutgoingNameIsTakenAgain) {
  std::set<std::string> ins;
  for (u32 s : {2u, 4u, 5u, 10u, 14u}) {
    for (u32 i = 0; i < FwT(s).dwNum; i++) ins.insert(FwT(s).ptRows[i].pchIn);
  }
  for (u32 s : {2u, 4u, 5u, 10u, 14u}) {
    for (u32 i = 0; i < FwT(s).dwNum; i++) {
      const char* out = FwT(s).ptRows[i].pchOut;
      if (out != nullptr) {
        EXPECT_EQ(0u, ins.count(out)) << out;
      }
    }
  }
}

}  // namespace
}  // namespace srvtest
