// Settings through the API on the whole stack: the API's command reaches the
// service's configuration module, the configuration service stores it, its
// notification comes back relayed as the API's event and the getter reads
// the value, also after a restart; the sign-in module signs in with the
// access points set through the API; the telnet console switched through
// the API.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "coretest/kept_clock.h"
#include "../api_test_util.h"
#include "mtbaseapi/mtdatashare.h"
#include "mtutils/mtsysdir.h"
#include "nex/nexclock.h"
#include "nex/nextelnet.h"
#include "nimbotest/temp_dir.h"
#include "stack_e2e_util.h"

namespace apitest {
namespace {

// 0 when a loopback connect to the port succeeded.
int ConnectLoopback(u32 dwPort) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<u16>(dwPort));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int rc = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  close(fd);
  return rc;
}

class CfgE2ETest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    const std::string strCfg = tmp_.path() + "/cfg";
    const std::string strLog = tmp_.path() + "/state";
    ASSERT_EQ(0, mkdir(strCfg.c_str(), 0700));
    ASSERT_EQ(0, mkdir(strLog.c_str(), 0700));
    MtSysCtrlSetRootDir(strCfg.c_str(), 0);
    MtSysCtrlSetRootDir(strLog.c_str(), 1);
  }
  void TearDown() override {
    if (VtxMt_IsBSInited()) {
      EXPECT_EQ(0u, VtxMt_BSUninitalize());
    }
    e2e::StopStack();
  }
  // The stack, then the API as the application opens it; returns once the
  // configuration module and the API's data share take their names.
  void Start() {
    Observer::Clear();
    Observer::SetHook(nullptr);
    ASSERT_EQ(0, e2e::StartStack(clock_));
    ASSERT_EQ(0u, VtxMt_BSInitalize(0));
    ASSERT_EQ(0u, VtxMt_SetNotifyCallback(&Observer::Callback));
    u32 dwId = 0;
    ASSERT_EQ(0u, VtxMt_CreateSession(&dwId, "", MT_API_LOCAL_PORT, "", "", 1));
    for (const char* pch :
         {"Ev_MT_BLL_SetMTUCfg_Cmd", "Ev_MT_BLL_SetMTUCfg_Ntf", "Ev_MT_BLL_SetUseTelnetCfg_Ntf",
          "Ev_MT_BLL_HD_SetKeyboardRingCfg_Ntf"}) {
      ASSERT_TRUE(Eventually([&] { return !disptest::Subscribers(pch).empty(); })) << pch;
    }
  }
  void Restart() {
    ASSERT_EQ(0u, VtxMt_BSUninitalize());
    e2e::StopStack();
    Start();
  }
  // The value of the n-th event of the id (1-based), as a record.
  template <class T>
  T EventValue(u32 dwEvent, size_t n = 1) {
    EXPECT_TRUE(Observer::Wait(dwEvent, n)) << dwEvent;
    const std::vector<Event> vec = Observer::Of(dwEvent);
    if (vec.size() < n) return T{};
    EXPECT_EQ(sizeof(T), vec[n - 1].len1) << dwEvent;
    EXPECT_EQ(1u, vec[n - 1].session);
    return vec[n - 1].As1<T>();
  }

  nimbotest::TempDir tmp_{"mtcfge2e"};
  nex::ManualClock& clock_ = nextest::KeptClock();
  nex::ScopedClock scope_{&clock_};
};

TEST_F(CfgE2ETest, SettingsComeBackAsEventsAndAreReadAgainAfterARestart) {
  Start();
  // A configuration key.
  ASSERT_EQ(0u, VtxMt_SetMTUCfgCmd(1500, 1));
  EXPECT_EQ(1500u, EventValue<u32>(1059));
  u32 dwMtu = 0;
  EXPECT_EQ(0u, VtxMt_GetMTUCfg(&dwMtu, 1));
  EXPECT_EQ(1500u, dwMtu);
  // A device key.
  ASSERT_EQ(0u, VtxMt_HD_SetKeyboardRingCfgCmd(4, 1));
  EXPECT_EQ(4u, EventValue<u32>(1356));
  // A record key.
  TMTIPQoS_Api tQos{};
  tQos.emQosType = 1;
  tQos.tParamIpPrecedence.dwAudio = 5;
  tQos.tParamDiffService.dwVideo = 34;
  ASSERT_EQ(0u, VtxMt_SetIPQoSCfgCmd(&tQos, 1));
  const TMTIPQoS_Api tQosNtf = EventValue<TMTIPQoS_Api>(1057);
  EXPECT_EQ(0, std::memcmp(&tQos, &tQosNtf, sizeof tQos));
  // The access-point list.
  TMtXAPSvrList_Api tList{};
  tList.bySrvAddrListNum = 1;
  tList.byCurIndex = 0;
  std::snprintf(tList.atSrvAddrList[0].achDomain, sizeof tList.atSrvAddrList[0].achDomain, "%s",
                "aps.example.test");
  ASSERT_EQ(0u, VtxMt_SetAPSListCfgCmd(&tList, 1));
  const TMtXAPSvrList_Api tListNtf = EventValue<TMtXAPSvrList_Api>(1063);
  EXPECT_STREQ("aps.example.test", tListNtf.atSrvAddrList[0].achDomain);
  EXPECT_EQ(1u, tListNtf.bySrvAddrListNum);

  Restart();
  dwMtu = 0;
  EXPECT_EQ(0u, VtxMt_GetMTUCfg(&dwMtu, 1));
  EXPECT_EQ(1500u, dwMtu);
  u32 dwRing = 0;
  EXPECT_EQ(0u, VtxMt_GetKeyboardRingCfg(&dwRing, 1));
  EXPECT_EQ(4u, dwRing);
  TMTIPQoS_Api tQosGot{};
  EXPECT_EQ(0u, VtxMt_GetIPQoSCfg(&tQosGot, 1));
  EXPECT_EQ(0, std::memcmp(&tQos, &tQosGot, sizeof tQos));
  TMtXAPSvrList_Api tListGot{};
  EXPECT_EQ(0u, VtxMt_GetAPSListCfg(&tListGot, 1));
  EXPECT_EQ(0, std::memcmp(&tListNtf, &tListGot, sizeof tListGot));

  // The sign-in module takes its server from the stored list: the current
  // access point it announces is the list's entry.
  TMtApsLoginParam_Api tParam{};
  std::snprintf(tParam.achUserName, sizeof tParam.achUserName, "%s", "someone");
  ASSERT_EQ(0u, VtxMt_LoginApsSvrCmd(tParam, 1));
  ASSERT_TRUE(Eventually([] {
    TMtAPSSvrAddr_Api tCur{};
    return VtxMt_GetCurAPSRt(&tCur, 1) == 0 && std::string(tCur.achDomain) == "aps.example.test";
  }));
}

TEST_F(CfgE2ETest, TelnetConsoleThroughTheApi) {
  Start();
  ASSERT_EQ(0u, VtxMt_SetUseTelnetCfgCmd(TRUE, 1));
  EXPECT_EQ(TRUE, EventValue<BOOL32>(1184));
  BOOL32 bOn = FALSE;
  EXPECT_EQ(0u, VtxMt_GetEnableNexTelnetRt(&bOn, 1));
  EXPECT_EQ(TRUE, bOn);
  ASSERT_TRUE(Eventually([] { return NexTelnetPortGet() != NEX_TELNET_NO_PORT; }));
  const u32 dwPort = NexTelnetPortGet();
  EXPECT_EQ(0, ConnectLoopback(dwPort));

  ASSERT_EQ(0u, VtxMt_SetUseTelnetCfgCmd(FALSE, 1));
  EXPECT_EQ(FALSE, EventValue<BOOL32>(1184, 2));
  EXPECT_EQ(NEX_TELNET_NO_PORT, NexTelnetPortGet());
  EXPECT_NE(0, ConnectLoopback(dwPort));
  EXPECT_EQ(0u, VtxMt_GetEnableNexTelnetRt(&bOn, 1));
  EXPECT_EQ(FALSE, bOn);

  // A shortened idle time-out (taken while the console is off): the console
  // closes by itself and the API hears of it.
  ASSERT_EQ(0u, NexTelSvrSetTimeout(1));
  ASSERT_EQ(0u, VtxMt_SetUseTelnetCfgCmd(TRUE, 1));
  EXPECT_EQ(TRUE, EventValue<BOOL32>(1184, 3));
  ASSERT_TRUE(Eventually([] { return NexTelnetPortGet() != NEX_TELNET_NO_PORT; }));
  clock_.AdvanceMs(1500);
  EXPECT_EQ(FALSE, EventValue<BOOL32>(1184, 4));
  EXPECT_EQ(NEX_TELNET_NO_PORT, NexTelnetPortGet());
  EXPECT_EQ(0u, VtxMt_GetEnableNexTelnetRt(&bOn, 1));
  EXPECT_EQ(FALSE, bOn);
  // The next start of the module gives the server its own time-out again.
}

}  // namespace
}  // namespace apitest
