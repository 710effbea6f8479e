// The remote data share of a session to the fake remote terminal: every
// request of the table answered and announced, broadcasts stored, and a
// broadcast of the wrong type ignored.
#include <arpa/inet.h>

#include "api_test_util.h"
#include "mtbaseapi/mtdatashare.h"
#include "mtbaseapi/mtrmtdatashare.h"
#include "remote_terminal.h"
#include "remoteterm/fake_terminal.h"
#include "structcfg.pb.h"

namespace apitest {
namespace {

class RmtDsRemoteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv(MT_API_REMOTE_ENV, "1", 1);
    InitMtMsgLib();
    TNexInitParam p;
    NexInitParamSetDefault(&p);
    p.dwMaxNodes = APITEST_MAX_NODES;
    ASSERT_TRUE(NexInitEx(&p));
    Observer::Clear();
    Observer::SetHook(nullptr);
    ASSERT_TRUE(terminal_.Start());
    ASSERT_EQ(0u, VtxMt_BSInitalize(1));
    ASSERT_EQ(0u, VtxMt_SetNotifyCallback(&Observer::Callback));
    u32 id = 0;
    ASSERT_EQ(0u, VtxMt_CreateSession(&id, "127.0.0.1", terminal_.Port(), kTermUser, kTermPassword, 1));
    ASSERT_EQ(1u, id);
    ASSERT_TRUE(terminal_.WaitFor("login good"));
    ASSERT_TRUE(Observer::Wait(1025, 1, 15000));
    ASSERT_EQ(1u, Observer::Last(1025).As1<u32>());
  }
  void TearDown() override {
    if (VtxMt_IsBSInited()) {
      EXPECT_EQ(0u, VtxMt_BSUninitalize());
    }
    terminal_.Stop();
    NexQuit();
    unsetenv(MT_API_REMOTE_ENV);
  }
  remoteterm::CTerminal terminal_;
};

TEST_F(RmtDsRemoteTest, AnswersFillTheCacheAndBroadcastsKeepItCurrent) {
  // A request, its answer, its event, the getter.
  EXPECT_EQ(0u, VtxMt_GetIPQoSCfgReq(1));
  EXPECT_EQ("|", terminal_.Got("Ev_MT_BLL_GetIPQoSCfg_Req", 1));
  ASSERT_TRUE(Observer::Wait(1058, 1, 15000));
  TMTIPQoS_Api rec;
  memset(&rec, 0x5a, sizeof(rec));
  EXPECT_EQ(0u, VtxMt_GetIPQoSCfg(&rec, 1));
  EXPECT_EQ(Observer::Last(1058).data1, std::string(reinterpret_cast<char*>(&rec), sizeof(rec)));
  EXPECT_EQ(sizeof(rec), Observer::Last(1058).len1);
  EXPECT_EQ(1u, static_cast<u32>(rec.emQosType));

  // A broadcast.
  mt::TU32 mtu;
  mtu.set_value(1500);
  terminal_.Push("Ev_MT_BLL_SetMTUCfg_Ntf", "mt.TU32", mtu.SerializeAsString());
  ASSERT_TRUE(Observer::Wait(1059, 1, 15000));
  EXPECT_EQ(1500u, Observer::Last(1059).As1<u32>());
  u32 got = 0;
  EXPECT_EQ(0u, VtxMt_GetMTUCfg(&got, 1));
  EXPECT_EQ(1500u, got);

  // A broadcast of the wrong type changes nothing: the MTU one after it has
  // come through the same road, so the other would have been handled first.
  terminal_.PushWrongType("Ev_MT_BLL_SetIPQoSCfg_Ntf");
  mtu.set_value(1400);
  terminal_.Push("Ev_MT_BLL_SetMTUCfg_Ntf", "mt.TU32", mtu.SerializeAsString());
  ASSERT_TRUE(Observer::Wait(1059, 2, 15000));
  EXPECT_EQ(0u, Observer::Count(1057));
  TMTIPQoS_Api after;
  EXPECT_EQ(0u, VtxMt_GetIPQoSCfg(&after, 1));
  EXPECT_EQ(0, memcmp(&rec, &after, sizeof(rec)));
}

TEST_F(RmtDsRemoteTest, EveryRequestOfTheTableIsAnsweredAndAnnounced) {
  for (u32 i = 0; i < MtDsReqCount(); i++) {
    const TMtDsReqRow* r = MtDsReqAt(i);
    SCOPED_TRACE(r->pchEntry);
    const size_t before = Observer::Count(r->dwEvent);
    EXPECT_EQ(0u, r->pfCall(1));
    ASSERT_TRUE(Observer::Wait(r->dwEvent, before + 1, 15000));
  }
  const Event img = Observer::Last(1371);
  ASSERT_EQ(16u, img.len1);
  const s32 want[4] = {-5, -5, -5, -5};
  EXPECT_EQ(0, memcmp(want, img.data1.data(), sizeof(want)));
}

}  // namespace
}  // namespace apitest
