// The diagnosis module on the real stack: the API opened as the application
// opens it, the service application's diagnosis handler answering, the
// data-share store read for the statistics.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "api_test_util.h"
#include "diag_stack.h"
#include "mtdiagnoseapi/mtdiagnoseapi.h"
#include "mtdss/mtdss.h"
#include "nex/nexclock.h"
#include "nimbotest/temp_dir.h"
#include "structmp.pb.h"

namespace apitest {
namespace {

const int kWaitMs = 20000;

class DiagnoseE2ETest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    ASSERT_EQ(0, mkdir((tmp_.path() + "/cfg").c_str(), 0700));
    ASSERT_EQ(0, mkdir((tmp_.path() + "/state").c_str(), 0700));
    Observer::Clear();
    Observer::SetHook(nullptr);
    ASSERT_EQ(0, diagstack::StartStack(tmp_.path(), clock_));
    ASSERT_EQ(0u, VtxMt_BSInitalize(0));
    ASSERT_EQ(0u, VtxMt_SetNotifyCallback(&Observer::Callback));
    u32 dwId = 0;
    ASSERT_EQ(0u, VtxMt_CreateSession(&dwId, "", MT_API_LOCAL_PORT, "", "", 1));
    ASSERT_EQ(1u, dwId);
    ASSERT_EQ(0u, VtxMt_DiagnoseCreateInstance());
    // The service application takes the port request; answers come back addressed.
    ASSERT_TRUE(diagstack::Subscribed("Ev_MT_BLL_DiagnoseGetPortInfo_Req"));
  }
  void TearDown() override {
    if (VtxMt_DiagnoseIsCreated()) VtxMt_DiagnoseDestoryInstance();
    if (VtxMt_IsBSInited()) {
      EXPECT_EQ(0u, VtxMt_BSUninitalize());
    }
    diagstack::StopStack();
  }

  nimbotest::TempDir tmp_{"mtdiage2e"};
  nex::ManualClock clock_;
  nex::ScopedClock scope_{&clock_};
};

TEST_F(DiagnoseE2ETest, PortsComeFromTheServiceAndTheGetterGivesTheSameRecord) {
  ASSERT_EQ(0u, VtxMt_GetPortInfoReq(1));
  ASSERT_TRUE(Observer::Wait(7033, 1, kWaitMs)) << "no port answer";
  const Event e = Observer::Last(7033);
  EXPECT_EQ(1u, e.session);
  ASSERT_EQ(sizeof(TMTTotalUsedPort_Api), e.data1.size());
  auto ptRaised = std::make_unique<TMTTotalUsedPort_Api>();
  memcpy(ptRaised.get(), e.data1.data(), sizeof *ptRaised);
  // The service reports its fixed lists (calling port, TCP and proxy ranges ...).
  EXPECT_GT(ptRaised->byListNum, 0u);
  auto ptGot = std::make_unique<TMTTotalUsedPort_Api>();
  memset(ptGot.get(), 0xCD, sizeof *ptGot);
  ASSERT_EQ(0u, VtxMt_GetPortInfo(ptGot.get(), 1));
  EXPECT_EQ(0, memcmp(ptRaised.get(), ptGot.get(), sizeof *ptGot));
}

TEST_F(DiagnoseE2ETest, CallStatisticsAreReadFromTheStore) {
  mt::TCodecStatistic tStat;
  mt::TAudEncStatistic* pt = tStat.add_main_aud_enc_static();
  pt->set_enc_bitrate(64);
  pt->set_audio_enc_start(true);
  ASSERT_EQ(0, mtDscSetData("emMt_Rt_CodecStatistic", &tStat));
  auto ptOut = std::make_unique<TMtCodecStatistic_Api>();
  ASSERT_EQ(0u, VtxMt_GetCallStatisticsInfo(ptOut.get(), 1));
  EXPECT_EQ(1u, ptOut->byMainAudEncNum);
  EXPECT_EQ(64u, ptOut->atMainAudEnc[0].dwEncBitrate);
  EXPECT_TRUE(ptOut->atMainAudEnc[0].bAudioEncStart);
}

}  // namespace
}  // namespace apitest
