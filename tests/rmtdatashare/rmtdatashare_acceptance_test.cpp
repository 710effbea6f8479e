// The bridge in remote mode in front of a remote terminal: the local stack
// started by MtStart, the API by InitMtApi(1), one session to the fake
// remote terminal; the configuration controller's requests and getters read
// the terminal's values, and the answers and broadcasts reach the shell as
// notifications.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api_test_util.h"
#include "bridge/mtconfigctrl.h"
#include "bridge_test_util.h"
#include "mtbaseapi/mtrmtdatashare.h"
#include "nex/nexclock.h"
#include "nimbotest/temp_dir.h"
#include "remoteterm/fake_terminal.h"
#include "stack_e2e_util.h"
#include "structcfg.pb.h"

namespace {

using bridgetest::Notes;

const char kUser[] = "dave";
const char kPassword[] = "terminal-Pw-5";

mt::TMTIPQoS Qos() {
  mt::TMTIPQoS q;
  q.set_qos_type(static_cast<mt::EmQoS>(1));
  q.set_tos_type(static_cast<mt::EmTOS>(1));
  return q;
}

void Configure(remoteterm::TTerminalCfg* ptCfg) {
  ptCfg->strUser = kUser;
  ptCfg->strPassword = kPassword;
  remoteterm::TAnswer a;
  a.strReq = "Ev_MT_BLL_GetIPQoSCfg_Req";
  a.strRsp = "Ev_MT_BLL_GetIPQoSCfg_Rsp";
  a.strBody = "mt.TMTIPQoS";
  ptCfg->vecAnswers.push_back(a);
  ptCfg->mapValues["mt.TMTIPQoS"] = Qos().SerializeAsString();
}

NIMBO_FAKE_TERMINAL_TEST(&Configure)

class RmtDataShareAcceptance : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv(MT_API_REMOTE_ENV, "1", 1);
    ASSERT_TRUE(tmp_.ok());
    const std::string strCfg = tmp_.path() + "/cfg";
    const std::string strLog = tmp_.path() + "/state";
    ASSERT_EQ(0, mkdir(strCfg.c_str(), 0700));
    ASSERT_EQ(0, mkdir(strLog.c_str(), 0700));
    ASSERT_TRUE(terminal_.Start());
    CreateMtEntity();
    ASSERT_EQ(0u, E().GetConfigCtrl()->MtSetRootDir(strCfg.c_str(), 0));
    ASSERT_EQ(0u, E().GetConfigCtrl()->MtSetRootDir(strLog.c_str(), 1));
    TTerminalInfo_Api t{};
    t.emModel = 3;
    std::snprintf(t.achModelName, sizeof t.achModelName, "%s", "Nimbo");
    std::snprintf(t.achSoftwareVer, sizeof t.achSoftwareVer, "%s", "V1.0.0.20250101");
    ASSERT_EQ(0, e2e::RunStart(clock_, [this, t] { return static_cast<int>(E().MtStart(t)); }));
    E().InitMtApi(1);
    ASSERT_TRUE(VtxMt_IsBSInited());
    // Remote mode opens no session of its own.
    ASSERT_EQ(0u, VtxMt_GetSessionCount());
    u32 id = 0;
    ASSERT_EQ(0u, VtxMt_CreateSession(&id, "127.0.0.1", terminal_.Port(), kUser, kPassword, 1));
    ASSERT_EQ(1u, id);
    ASSERT_TRUE(terminal_.WaitFor("login good"));
    // The session subscribes once its login was answered.
    ASSERT_EQ("mt.TSubsMsgID|", terminal_.Got("Ev_MT_Subscribe_Cmd", 1));
  }
  void TearDown() override {
    if (VtxMt_IsBSInited()) VtxMt_BSUninitalize();
    E().MtStop();
    bridgetest::Drain();
    DestroyMtEntity();
    terminal_.Stop();
    unsetenv(MT_API_REMOTE_ENV);
  }
  CMtEntityCtrl& E() { return *MtEntityPtr(); }

  nimbotest::TempDir tmp_{"rmtdsacc"};
  nex::ManualClock clock_;
  nex::ScopedClock scope_{&clock_};
  remoteterm::CTerminal terminal_;
};

TEST_F(RmtDataShareAcceptance, TheRemoteTerminalsValuesReachTheShell) {
  Notes notes{1057, 1058, 1059};
  // The request travels to the terminal, its answer comes back as "1058".
  EXPECT_EQ(0u, E().GetConfigCtrl()->GetIPQoSCfgReq(1));
  EXPECT_EQ("|", terminal_.Got("Ev_MT_BLL_GetIPQoSCfg_Req", 1));
  ASSERT_TRUE(notes.WaitFor(1));
  EXPECT_EQ("1058", notes.At(0).name);
  const TMTIPQoS_Api tTold = bridgetest::Unbox<TMTIPQoS_Api>(notes.At(0), "TMTIPQoS_Api");
  TMTIPQoS_Api tRec;
  memset(&tRec, 0x5a, sizeof(tRec));
  EXPECT_EQ(0u, E().GetConfigCtrl()->GetIPQoSCfg(&tRec, 1));
  EXPECT_EQ(0, memcmp(&tTold, &tRec, sizeof(tRec)));
  EXPECT_EQ(1u, static_cast<u32>(tRec.emQosType));

  // A broadcast of the terminal.
  mt::TU32 tMtu;
  tMtu.set_value(1500);
  terminal_.Push("Ev_MT_BLL_SetMTUCfg_Ntf", "mt.TU32", tMtu.SerializeAsString());
  ASSERT_TRUE(notes.WaitFor(2));
  EXPECT_EQ("1059", notes.At(1).name);
  u32 dwMtu = 0;
  EXPECT_EQ(0u, E().GetConfigCtrl()->GetMTUCfg(&dwMtu, 1));
  EXPECT_EQ(1500u, dwMtu);

  // One of the wrong type brings nothing; the broadcast after it shows that
  // it was handled.
  terminal_.PushWrongType("Ev_MT_BLL_SetIPQoSCfg_Ntf");
  tMtu.set_value(1400);
  terminal_.Push("Ev_MT_BLL_SetMTUCfg_Ntf", "mt.TU32", tMtu.SerializeAsString());
  ASSERT_TRUE(notes.WaitFor(3));
  EXPECT_EQ((std::vector<std::string>{"1058", "1059", "1059"}), notes.Names());
  TMTIPQoS_Api tAfter;
  EXPECT_EQ(0u, E().GetConfigCtrl()->GetIPQoSCfg(&tAfter, 1));
  EXPECT_EQ(0, memcmp(&tRec, &tAfter, sizeof(tRec)));
}

}  // namespace
