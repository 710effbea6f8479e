// Fixture of module 0's bus tests: the service application with its real
// modules on a real bus and data share, a manual clock, recording fakes of
// the call and registration objects, and one test client that plays the API
// session and, subscribed to everything module 0 sends, the configuration
// service and the media side.
#ifndef MTSERVICE_TESTS_CFG_CFG_TEST_UTIL_H
#define MTSERVICE_TESTS_CFG_CFG_TEST_UTIL_H

#include <memory>
#include <string>
#include <vector>

#include "cfg/mtsrvcfghandler.h"
#include "cfg/mtsrvcfgtable.h"
#include "coretest/kept_clock.h"
#include "coretest/timer_passes.h"
#include "mtsrv_test_util.h"
#include "mtsrvpeerops.h"
#include "nex/nexclock.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"

namespace cfgtest {

using srvtest::Client;
using srvtest::Got;
using srvtest::Msg;

// What the fakes of the call and registration objects saw: "gk:1",
// "sip:0 enable=1" (the stored SIP switch at the call), "rtc:1",
// "autocall", "status vol=120" (the stored input volume at the call).
struct CfgPeer {
  std::mutex mu;
  std::vector<std::string> calls;
  void Add(const std::string& s) {
    std::lock_guard<std::mutex> g(mu);
    calls.push_back(s);
  }
  std::vector<std::string> All() {
    std::lock_guard<std::mutex> g(mu);
    return calls;
  }
  void Clear() {
    std::lock_guard<std::mutex> g(mu);
    calls.clear();
  }
};
inline CfgPeer& Peer() {
  static CfgPeer p;
  return p;
}

inline void InstallCfgPeerFakes() {
  TMtSrvPeerOps ops = MtSrvGetPeerOps();
  ops.pfOnGkParamChange = [](u32 r) { Peer().Add("gk:" + std::to_string(r)); };
  ops.pfOnSipRegParamChanged = [](u32 r) {
    mt::TMtSipSvrAddr sip;
    if (mtDscGetData("emMt_Cfg_SipSvr", &sip) != 0) sip.Clear();
    Peer().Add("sip:" + std::to_string(r) + " enable=" + (sip.is_enable() ? "1" : "0"));
  };
  ops.pfOnRtcRegParamChange = [](u32 r) { Peer().Add("rtc:" + std::to_string(r)); };
  ops.pfAutoCallParamChanged = [] { Peer().Add("autocall"); };
  ops.pfSendStatusToPeer = [] {
    mt::TU32 vol;
    if (mtDscGetData("emMt_Cfg_AudVolIn", &vol) != 0) vol.Clear();
    Peer().Add("status vol=" + std::to_string(vol.value()));
  };
  MtSrvSetPeerOps(&ops);
}

// Everything module 0 may send that the test client should see.
inline std::vector<std::string> CfgOutNames() {
  std::vector<std::string> v;
  for (u32 i = 0; i < MT_CFG_SET_ROW_NUM; i++) v.push_back(MtCfgSetCmdName(MtCfgSetRows()[i]));
  for (u32 i = 0; i < MT_CFG_RELAY_NUM; i++) {
    std::string out;
    MtCfgRelayName(MtCfgRelayNames()[i], out);
    v.push_back(out);
  }
  for (const char* n :
       {"Ev_MT_CodecSetAudInVol_Cmd", "Ev_MT_CodecSetAudOutVol_Cmd", "Ev_MT_CodecAgc_Cmd",
        "Ev_MT_CodecSndStaticPic_Cmd", "Ev_MT_CodecANS_Cmd", "Ev_MT_CodecAec_Cmd",
        "Ev_MT_BLL_CodecAECParam_Ntf", "Ev_Mtpa_SetQos_Cmd", "Ev_MT_CodecSetQos_Cmd",
        "Ev_Mtpa_SetStaticNet_Cmd", "Ev_MT_BLL_VrsLogin_Cmd", "Ev_MT_BLL_VrsLogout_Cmd",
        "Ev_MT_Net_HttpService_Cmd", "Ev_MT_Net_FtpService_Cmd", "Ev_MT_BLL_SetUseTelnetCfg_Ntf",
        "Ev_Mtpa_SetUsePaTelnet_Cmd", "Ev_MT_SetCommEnableListCfg_Cmd",
        "Ev_MT_SetNewExceptionTimeCfg_Cmd", "Ev_MT_RestoreDefaultCfg_Cmd",
        "Ev_MT_BLL_SetCommEnable_Ntf"}) {
    v.push_back(n);
  }
  return v;
}

class CfgBusTest : public srvtest::SrvBusTest {
 protected:
  void SetUp() override {
    Peer().Clear();
    SrvBusTest::SetUp();
    if (HasFatalFailure()) return;
    InstallCfgPeerFakes();
    StartService();
    client().Subscribe(CfgOutNames());
    client().Clear();
  }
  void TearDown() override {
    MtDssSetDisabled(0);
    MtLogSetAllOn(1);
    SrvBusTest::TearDown();
    MtSrvSetPeerOps(nullptr);
  }

  static CMtServiceCfgHandler* Cfg() {
    return dynamic_cast<CMtServiceCfgHandler*>(
        CMtServiceModulesMgr::GetInstance()->GetModule(emMtSrvModCfg));
  }
  // Posts as the API session (dispatch writes the client into the session).
  void Post(const std::string& name, google::protobuf::Message* b0 = nullptr,
            google::protobuf::Message* b1 = nullptr) {
    auto m = Msg(name, b0);
    if (b1 != nullptr) m->AddBody(b1);
    ASSERT_EQ(0u, client().Post(*m));
  }
  // Returns once the service has handled everything posted before and the
  // client has every message it sent for it (one mailbox, in order).
  void Drain() {
    const size_t before = client().Count("Ev_MT_BLL_GetEmailCfg_Rsp");
    Post("Ev_MT_BLL_GetEmailCfg_Req");
    ASSERT_TRUE(client().Wait("Ev_MT_BLL_GetEmailCfg_Rsp", before + 1));
  }
  // Names the client received since the last Clear, drain answers left out.
  std::vector<std::string> Names() {
    std::vector<std::string> v;
    for (const Got& g : client().All())
      if (g.name != "Ev_MT_BLL_GetEmailCfg_Rsp") v.push_back(g.name);
    return v;
  }
  template <class T>
  static void Store(const char* key, const T& msg) {
    ASSERT_EQ(0, mtDscSetData(key, &msg)) << key;
  }
  template <class T>
  static T Read(const std::string& key) {
    T t;
    if (mtDscGetData(key, &t) != 0) t.Clear();
    return t;
  }
  static std::string Bytes(const std::string& key) {
    char buf[MTDSS_VALUE_MAX];
    u32 len = sizeof(buf);
    if (GetData(key, buf, &len) != 0) return "<none>";
    return std::string(buf, len);
  }
  // Moves the clock on; once the timer task has passed twice every timer due
  // by then is posted (Drain then sees it handled).
  void Advance(u32 ms) {
    clock_.AdvanceMs(ms);
    EXPECT_TRUE(nextest::WaitTimerPasses());
  }

  srvtest::LogLines log_;
  nex::ManualClock& clock_ = nextest::KeptClock();
  nex::ScopedClock scope_{&clock_};
};

}  // namespace cfgtest

#endif  // MTSERVICE_TESTS_CFG_CFG_TEST_UTIL_H
