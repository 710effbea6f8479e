// Module 0 on the whole stack (MtSysStart on a temporary root, manual clock)
// with the real configuration service: the API's messages as the API core
// posts them, stored, relayed back and read again, also after a restart.
#include <gtest/gtest.h>

#include <memory>

#include "mtsrv_test_util.h"
#include "mtsysctrl/mtsysctrl.h"
#include "mtutils/mtsysdir.h"
#include "nex/nexclock.h"
#include "stack_fixture.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace cfgtest {
namespace {

using srvtest::Client;
using srvtest::Got;
using srvtest::Msg;

class CfgStackTest : public stacktest::StackFixture {
 protected:
  void TearDown() override {
    client_.reset();
    stacktest::StackFixture::TearDown();
  }
  void Start() {
    ASSERT_EQ(0, StartStack());
    client_.reset(new Client);
    client_->Subscribe({"Ev_MT_BLL_SetMTUCfg_Ntf", "Ev_MT_BLL_HD_SetKeyboardRingCfg_Ntf",
                        "Ev_MT_BLL_SetIPQoSCfg_Ntf", "Ev_MT_BLL_SetAPSListCfg_Ntf",
                        "Ev_MT_RestoreDefaultCfg_Ntf"});
    client_->Clear();
  }
  void Restart() {
    client_.reset();
    ASSERT_EQ(0, MtSysStop());
    Start();
  }
  Client& client() { return *client_; }
  // A get request as the API sends it, and its answer's payload.
  template <class T>
  T Get(const std::string& req) {
    const std::string rsp = req.substr(0, req.size() - 4) + "_Rsp";
    const size_t before = client().Count(rsp);
    EXPECT_EQ(0u, client().Post(*Msg(req)));
    EXPECT_TRUE(client().Wait(rsp, before + 1)) << rsp;
    const std::vector<Got> got = client().Named(rsp);
    const T* b = got.empty() ? nullptr : got.back().Body<T>();
    return b != nullptr ? *b : T();
  }
  // A set command as the API sends it, and the relayed notification's body.
  template <class T>
  T Set(const std::string& cmd, const std::string& ntf, const T& value) {
    T copy(value);
    const size_t before = client().Count(ntf);
    EXPECT_EQ(0u, client().Post(*Msg(cmd, &copy)));
    EXPECT_TRUE(client().Wait(ntf, before + 1)) << ntf;
    const std::vector<Got> got = client().Named(ntf);
    const T* b = got.empty() ? nullptr : got.back().Body<T>();
    return b != nullptr ? *b : T();
  }

  std::unique_ptr<Client> client_;
};

TEST_F(CfgStackTest, SettingsRoundTripThroughTheConfigurationServiceAndSurviveARestart) {
  Start();
  mt::TU32 mtu;
  mtu.set_value(1500);
  EXPECT_EQ(1500u, Set("Ev_MT_BLL_SetMTUCfg_Cmd", "Ev_MT_BLL_SetMTUCfg_Ntf", mtu).value());
  EXPECT_EQ(1500u, Get<mt::TU32>("Ev_MT_BLL_GetMTUCfg_Req").value());

  mt::TU32 ring;
  ring.set_value(4);
  EXPECT_EQ(4u, Set("Ev_MT_BLL_HD_SetKeyboardRingCfg_Cmd", "Ev_MT_BLL_HD_SetKeyboardRingCfg_Ntf",
                    ring)
                    .value());
  mt::TMTIPQoS qos;
  qos.set_qos_type(mt::emIPPrecedence);
  qos.mutable_param_ip_precedence()->set_audio(5);
  Set("Ev_MT_BLL_SetIPQoSCfg_Cmd", "Ev_MT_BLL_SetIPQoSCfg_Ntf", qos);
  mt::TMtAPSSvrList aps;
  aps.add_srv_addr_list()->set_domain("aps.example.test");
  Set("Ev_MT_BLL_SetAPSListCfg_Cmd", "Ev_MT_BLL_SetAPSListCfg_Ntf", aps);

  Restart();
  EXPECT_EQ(1500u, Get<mt::TU32>("Ev_MT_BLL_GetMTUCfg_Req").value());
  EXPECT_EQ(4u, Get<mt::TU32>("Ev_MT_BLL_HD_GetKeyboardRingCfg_Req").value());
  EXPECT_EQ(qos.SerializeAsString(),
            Get<mt::TMTIPQoS>("Ev_MT_BLL_GetIPQoSCfg_Req").SerializeAsString());
  // What the sign-in module reads when it signs in.
  mt::TMtAPSSvrList stored;
  ASSERT_EQ(0, mtDscGetData("emMt_Cfg_APSList", &stored));
  EXPECT_EQ(aps.SerializeAsString(), stored.SerializeAsString());
}

TEST_F(CfgStackTest, RestoreDefaultsRelaysTheDefaultAndEnds) {
  Start();
  const u32 def = Get<mt::TU32>("Ev_MT_BLL_GetMTUCfg_Req").value();
  mt::TU32 mtu;
  mtu.set_value(def + 100);
  Set("Ev_MT_BLL_SetMTUCfg_Cmd", "Ev_MT_BLL_SetMTUCfg_Ntf", mtu);
  client().Clear();
  mt::TMTRestoreDefaultCfgInfo keys;
  keys.add_key_list("emMt_Cfg_MTU");
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_BLL_RestoreDefaultCfg_Cmd", &keys)));
  ASSERT_TRUE(client().Wait("Ev_MT_RestoreDefaultCfg_Ntf"));
  ASSERT_TRUE(client().Wait("Ev_MT_BLL_SetMTUCfg_Ntf"));
  // The configuration service sends the key's notification first; the relay
  // takes one hop more, so the two may arrive in either order.
  EXPECT_EQ(2u, client().All().size());
  EXPECT_EQ(def, client().Named("Ev_MT_BLL_SetMTUCfg_Ntf")[0].Body<mt::TU32>()->value());
  EXPECT_EQ(def, Get<mt::TU32>("Ev_MT_BLL_GetMTUCfg_Req").value());
}

}  // namespace
}  // namespace cfgtest
