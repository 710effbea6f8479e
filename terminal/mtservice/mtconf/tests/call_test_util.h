// Fixture of the call object's tests: the conference module in its slot on
// a real bus and the manual clock, the adapter and media doubles on the bus,
// the API side as the default client.
#ifndef MTSERVICE_MTCONF_TESTS_CALL_TEST_UTIL_H
#define MTSERVICE_MTCONF_TESTS_CALL_TEST_UTIL_H

#include "mtutils/mtaddr.h"
#include "mtcall.h"
#include "mtconf_doubles.h"
#include "mtsrvsechandler.h"
#include "reg_test_util.h"
#include "structcontacts.pb.h"

namespace calltest {

using mtdoubles::Caller;
using mtdoubles::FakeMp;
using mtdoubles::FakePa;
using srvtest::Got;

class CallTest : public regtest::RegTest {
 public:
  void TearDown() override {
    pa_.reset();
    mp_.reset();
    RegTest::TearDown();
  }

  // The service with the call up, the doubles on the bus and the API side
  // subscribed. Configuration keys are written before this.
  void StartCall(bool withSec = false) {
    if (withSec) CMtServiceModulesMgr::SetGetter(emMtSrvModSec, &MtSrvGetSecModule);
    StartService();
    ASSERT_TRUE(nimbotest::Eventually([] { return CMtCall::Instance() != nullptr; }));
    client().Subscribe({"Ev_MT_BLL_Conf_CallLinkState_Ntf", "Ev_MT_RecordInsert_Req",
                        "Ev_MT_BLL_Conf_CallMissed_Ntf", "Ev_MT_BLL_Conf_PreJoinConfResult_Ntf",
                        "Ev_MT_BLL_Conf_PreCreateConfResult_Ntf", "Ev_MT_BLL_SysHint_Ntf",
                        "Ev_MtIsv_JoinConf_Cmd", "Ev_MT_BLL_Conf_JoinQenConfParam_Ntf",
                        "Ev_MT_BLL_Conf_QenConfOut_Ntf", "Ev_MT_BLL_Conf_RcvInvitedFromCsv_Ntf",
                        "Ev_MT_BLL_Conf_Callid_Ntf", "Ev_MT_BLL_Conf_CallEncrypt_Ntf",
                        "Ev_MT_GetPeerAutXML_Req", "Ev_MT_BLL_Conf_ConfInfo_Ntf",
                        "Ev_MT_BLL_Conf_NotifyConfType_Ntf", "Ev_MtIsv_NotifyCsvConfState_Ntf"});
    pa_.reset(new FakePa);
    mp_.reset(new FakeMp);
    Settle();
  }

  // Everything posted before has been handled, the doubles' answers too.
  void Settle() {
    for (int i = 0; i < 3; i++) {
      Drain();
      if (pa_) pa_->Settle();
      if (mp_) mp_->Settle();
    }
    client().Settle();
  }
  void Advance(u32 ms) {
    clock_->AdvanceMs(ms);
    ASSERT_TRUE(nextest::WaitTimerPasses());
    Settle();
  }

  // A command of the API, through its subscription.
  void Api(const std::string& name, std::initializer_list<google::protobuf::Message*> bodies = {}) {
    CMtMsg m;
    m.SetMsgId(name);
    m.SetSessionId(srvtest::Client::Session());
    for (google::protobuf::Message* b : bodies) m.AddBody(b);
    ASSERT_EQ(0u, client().Post(m));
    Settle();
  }
  void FromPa(const std::string& name, std::initializer_list<google::protobuf::Message*> bodies = {}) {
    ASSERT_EQ(0u, pa_->PostNew(name, bodies));
    Settle();
  }

  // The reported states in order; each report also wrote the key.
  std::vector<int> States() {
    std::vector<int> out;
    for (const Got& g : client().Named("Ev_MT_BLL_Conf_CallLinkState_Ntf"))
      out.push_back(g.Body<mt::TMtCallLinkSate>(0) ? g.Body<mt::TMtCallLinkSate>(0)->call_state() : -1);
    return out;
  }
  mt::TMtCallLinkSate LastNtf() {
    auto v = client().Named("Ev_MT_BLL_Conf_CallLinkState_Ntf");
    return v.empty() ? mt::TMtCallLinkSate() : *v.back().Body<mt::TMtCallLinkSate>(0);
  }
  static mt::TMtCallLinkSate CallInfoKey() {
    mt::TMtCallLinkSate t;
    mtDscGetData("emMt_Rt_CallInfo", &t);
    return t;
  }
  u32 State() {
    u32 s = 99;
    OnService([&s] { s = CMtCall::Instance()->GetCallState(); });
    return s;
  }
  std::vector<mt::TMTCallRecord> Records() {
    std::vector<mt::TMTCallRecord> out;
    for (const Got& g : client().Named("Ev_MT_RecordInsert_Req")) out.push_back(*g.Body<mt::TMTCallRecord>(0));
    return out;
  }
  static mt::TU32 U32(u32 v) {
    mt::TU32 t;
    t.set_value(v);
    return t;
  }
  static mt::TMtCallParam IpCall(const char* ip, u32 rate, mt::EmConfProtocol pro = mt::em323) {
    mt::TMtCallParam p;
    p.set_call_type(mt::emCreate);
    p.set_call_rate(rate);
    p.set_conf_protocol(pro);
    p.set_call_addr_type(mt::emAddrIP);
    p.mutable_called_addr()->set_ip(Ip(ip));
    p.mutable_called_addr()->set_port(1720);
    return p;
  }
  static mt::TMtCallParam E164Call(const char* e164, mt::EmConfProtocol pro) {
    mt::TMtCallParam p;
    p.set_call_type(mt::emCreate);
    p.set_call_rate(1024);
    p.set_conf_protocol(pro);
    p.set_call_addr_type(mt::emAddrE164);
    mt::TMtAlias* a = p.mutable_called_alias()->add_alias();
    a->set_type(mt::emE164);
    a->set_alias(e164);
    return p;
  }
  static void WriteU32(const char* key, u32 v) { Write(key, U32(v)); }

  std::unique_ptr<FakePa> pa_;
  std::unique_ptr<FakeMp> mp_;
};

}  // namespace calltest

#endif  // MTSERVICE_MTCONF_TESTS_CALL_TEST_UTIL_H
