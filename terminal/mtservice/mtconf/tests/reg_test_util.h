// Fixture of the conference module's tests: the service application on a
// real bus with the conference module in slot 1, the agent and sign-in
// modules in theirs, a runner in slot 0 that executes test code on the
// service task (the registration object's entry points are called there
// only), a recording fake of the protocol adapter, the API side as the
// default client, and a manual clock for the retry timers.
#ifndef MTSERVICE_MTCONF_TESTS_REG_TEST_UTIL_H
#define MTSERVICE_MTCONF_TESTS_REG_TEST_UTIL_H

#include <deque>
#include <functional>

#include "coretest/timer_passes.h"
#include "mtconfmodule.h"
#include "mtreg.h"
#include "mtsrv_test_util.h"
#include "mtsrvpeerops.h"
#include "structagent.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "structnet.pb.h"

namespace regtest {

using srvtest::Client;
using srvtest::Got;
using srvtest::LogLines;
using srvtest::Msg;

constexpr u16 kAdapterApp = 252;
constexpr const char* kRunName = "Ev_MT_RegTestRun_Cmd";

// Slot 0: runs queued test code on the service task, and takes the marks
// of SrvBusTest::Drain as the fake of that slot does.
class RunnerModule : public srvtest::FakeModule {
 public:
  explicit RunnerModule(CAbstractIns* ins) : FakeModule(0, ins) { TakePrefix("Ev_MT_SrvTestMark"); }
  u32 HandleMsg(CMtMsg* m, u32 src, u32 node) override {
    if (m->GetMsgId() != kRunName) return FakeModule::HandleMsg(m, src, node);
    std::function<void()> fn;
    {
      std::lock_guard<std::mutex> g(Mu());
      if (Queue().empty()) return 1;
      fn = std::move(Queue().front());
      Queue().pop_front();
    }
    fn();
    Done()++;
    return 1;
  }
  static std::mutex& Mu() {
    static std::mutex mu;
    return mu;
  }
  static std::deque<std::function<void()>>& Queue() {
    static std::deque<std::function<void()>> q;
    return q;
  }
  static std::atomic<int>& Done() {
    static std::atomic<int> n{0};
    return n;
  }
};

inline CMtServiceAbstractHandler* RunnerGetter(CAbstractIns* ins) {
  if (srvtest::FakeSlot(0) == nullptr) srvtest::FakeSlot(0) = new RunnerModule(ins);
  return srvtest::FakeSlot(0);
}

// One request the adapter fake saw, read back.
struct AdapterReq {
  std::string name;
  std::string userData;
  u32 protocol = 0;
  mt::TMtRegistReq req;
  std::string Short() const { return (name == "Ev_Mtpa_RegistReq_Cmd" ? "reg:" : "unreg:") + std::to_string(protocol); }
};

class RegTest : public srvtest::SrvBusTest {
 protected:
  void SetUp() override {
    SrvBusTest::SetUp();
    clock_ = &UseManualClock();
    for (u32 i = 0; i < MT_SRV_MODULE_NUM; i++) CMtServiceModulesMgr::SetGetter(i, nullptr);
    CMtServiceModulesMgr::SetGetter(emMtSrvModCfg, &RunnerGetter);
    CMtServiceModulesMgr::SetGetter(emMtSrvModConf, &MtSrvGetConfModule);
    CMtServiceModulesMgr::SetGetter(emMtSrvModAgent, &MtSrvGetAgentModule);
    CMtServiceModulesMgr::SetGetter(emMtSrvModLogin, &MtSrvGetLoginModule);
    RunnerModule::Done() = 0;
    {
      std::lock_guard<std::mutex> g(RunnerModule::Mu());
      RunnerModule::Queue().clear();
    }
    adapter_.reset(new Client(kAdapterApp));
  }
  void TearDown() override {
    adapter_.reset();
    SrvBusTest::TearDown();
    MtSrvSetPeerOps(nullptr);
  }

  // The service with its modules, the API side and the adapter subscribed.
  void Start() {
    StartService();
    ASSERT_TRUE(nimbotest::Eventually([] { return CMtReg::Instance() != nullptr; }));
    client().Subscribe({"Ev_MT_BLL_Conf_RegResult_Ntf", "Ev_MT_Svr_State_Ntf", "Ev_MT_BLL_Conf_AuthResult_Ntf",
                        "Ev_MtIsv_Login_Cmd", "Ev_MtIsv_Logout_Cmd", "Ev_MT_BLL_Conf_GetGkRegMtList_Ntf",
                        "Ev_MT_Agent_Report_ConSrvs_Cmd"});
    adapter_->Subscribe({"Ev_Mtpa_RegistReq_Cmd", "Ev_Mtpa_UnRegistReq_Cmd", "Ev_Mtpa_GetGkRegMtList_Req"});
    // The module's subscription is queued at dispatch before this.
    Settle();
  }

  // Runs fn on the service task and waits until it returned.
  void OnService(std::function<void()> fn) {
    const int before = RunnerModule::Done().load();
    {
      std::lock_guard<std::mutex> g(RunnerModule::Mu());
      RunnerModule::Queue().push_back(std::move(fn));
    }
    ToService(kRunName);
    ASSERT_TRUE(nimbotest::Eventually([&] { return RunnerModule::Done().load() > before; }));
  }
  void Reg(std::function<void(CMtReg*)> fn) {
    OnService([fn] { fn(CMtReg::Instance()); });
  }

  // Everything posted before has been handled and its results routed.
  void Settle() {
    Drain();
    client().Settle();
    adapter_->Settle();
  }
  // Moves the clock, lets the timer task run over it and the service handle
  // what fell due. The platform's timers fire up to about 120 ms late.
  void Advance(u32 ms) {
    clock_->AdvanceMs(ms);
    ASSERT_TRUE(nextest::WaitTimerPasses());
    Settle();
  }

  // A message from the adapter (or another service) to the subscribers.
  void FromAdapter(const std::string& name, std::initializer_list<google::protobuf::Message*> bodies) {
    CMtMsg m;
    m.SetMsgId(name);
    for (google::protobuf::Message* b : bodies) m.AddBody(b);
    ASSERT_EQ(0u, adapter_->Post(m));
    Settle();
  }
  void RegResult(u32 pro, bool reg, int reason = -1) {
    mt::TU32 p;
    p.set_value(pro);
    mt::TBOOL32 r;
    r.set_value(reg);
    mt::TU32 why;
    why.set_value(static_cast<u32>(reason));
    if (reason < 0)
      FromAdapter("Ev_Mtpa_RegResult_Ntf", {&p, &r});
    else
      FromAdapter("Ev_Mtpa_RegResult_Ntf", {&p, &r, &why});
  }

  std::vector<AdapterReq> Requests() {
    std::vector<AdapterReq> out;
    for (const Got& g : adapter_->All()) {
      if (g.name != "Ev_Mtpa_RegistReq_Cmd" && g.name != "Ev_Mtpa_UnRegistReq_Cmd") continue;
      AdapterReq r;
      r.name = g.name;
      r.userData = g.userData;
      if (const auto* p = g.Body<mt::TU32>(0)) r.protocol = p->value();
      if (const auto* q = g.Body<mt::TMtRegistReq>(1)) r.req = *q;
      out.push_back(r);
    }
    return out;
  }
  std::vector<std::string> Shorts() {
    std::vector<std::string> out;
    for (const AdapterReq& r : Requests()) out.push_back(r.Short());
    return out;
  }
  // The API's registration notifications as "protocol,registered,reason"
  // ("-" for an absent reason).
  std::vector<std::string> RegNtfs() {
    std::vector<std::string> out;
    for (const Got& g : client().Named("Ev_MT_BLL_Conf_RegResult_Ntf")) {
      const auto* p = g.Body<mt::TU32>(0);
      const auto* r = g.Body<mt::TBOOL32>(1);
      const auto* why = g.Body<mt::TU32>(2);
      out.push_back(std::to_string(p ? p->value() : 999) + "," + (r && r->value() ? "1" : "0") + "," +
                    (why ? std::to_string(why->value()) : "-"));
    }
    return out;
  }


 public:
  static void Write(const char* key, const google::protobuf::Message& m) {
    ASSERT_EQ(0u, mtDscSetData(key, &m));
  }
  static void WriteBool(const char* key, bool v) {
    mt::TBOOL32 b;
    b.set_value(v);
    Write(key, b);
  }
  static bool ReadBool(const char* key) {
    mt::TBOOL32 b;
    return mtDscGetData(key, &b) == 0 && b.value();
  }
  static u32 Ip(const char* text) {
    u32 ip = 0;
    MtIpStrToNetU32(text, &ip);
    return ip;
  }


 protected:
  nex::ManualClock* clock_ = nullptr;
  std::unique_ptr<Client> adapter_;
};

}  // namespace regtest

#endif  // MTSERVICE_MTCONF_TESTS_REG_TEST_UTIL_H
