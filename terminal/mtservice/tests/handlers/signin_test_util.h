// Fixture of the REST bridge and sign-in tests: the real modules in slots 3,
// 7 and 8 on a real bus with the data share, a stand-in for the REST
// application (a second client), and three small modules around them:
//   slot 1  the probe: a timer armed beside the module's own, so a test can
//           tell that the timer task has passed a point on the manual clock;
//   slot 2  a stand-in for the instant-messaging module (records what the
//           REST bridge hands it);
//   slot 4  a runner that calls a test's function on the service task, where
//           the modules' direct operations must run.
#ifndef MTSERVICE_TESTS_HANDLERS_SIGNIN_TEST_UTIL_H
#define MTSERVICE_TESTS_HANDLERS_SIGNIN_TEST_UTIL_H

#include <functional>

#include "handler_test_util.h"
#include "mtlog/mtredact.h"
#include "mtsrvloginhandler.h"
#include "mtsrvresthandler.h"
#include "mtutils/mtaddr.h"
#include "structagent.pb.h"
#include "structcfg.pb.h"
#include "structdcs.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace srvtest {

#define SIGNIN_REST_APPID 251
#define SIGNIN_PROBE_TIMER 29998u
#define SIGNIN_RUN_CMD "Ev_MT_SigninTestRun_Cmd"

// What the instant-messaging stand-in was handed: "<name> <errorid>".
inline std::vector<std::string>& ImUserInfos() {
  static std::vector<std::string> v;
  return v;
}
inline std::mutex& ImMu() {
  static std::mutex mu;
  return mu;
}

class ImStandIn : public CMtServiceAbstractHandler, public IMtSrvImUserInfo {
 public:
  ImStandIn() : CMtServiceAbstractHandler(nullptr) {}
  void SetUserInfo(const CMtMsg& tRsp) override {
    auto* err = dynamic_cast<mt::TRestErrorInfo*>(tRsp.GetBody(0));
    std::lock_guard<std::mutex> g(ImMu());
    ImUserInfos().push_back(tRsp.GetMsgId() + " " +
                            (err != nullptr ? std::to_string(err->errorid()) : "-"));
  }
  void Destroy() override {
    Self() = nullptr;
    delete this;
  }
  static ImStandIn*& Self() {
    static ImStandIn* p = nullptr;
    return p;
  }
  static CMtServiceAbstractHandler* Get(CAbstractIns*) {
    if (Self() == nullptr) Self() = new ImStandIn();
    return Self();
  }
};

// Calls the function given with the run command on the service task.
class TaskRunner : public CMtServiceAbstractHandler {
 public:
  TaskRunner() : CMtServiceAbstractHandler(nullptr) {
    RegMsgHandler(SIGNIN_RUN_CMD, &TaskRunner::OnRun);
  }
  u32 OnRun(CMtMsg*, u32, u32) {
    std::function<void()> f;
    {
      std::lock_guard<std::mutex> g(Mu());
      f.swap(Fn());
    }
    if (f) f();
    Done().fetch_add(1);
    return 1;
  }
  void Destroy() override {
    Self() = nullptr;
    delete this;
  }
  static TaskRunner*& Self() {
    static TaskRunner* p = nullptr;
    return p;
  }
  static CMtServiceAbstractHandler* Get(CAbstractIns*) {
    if (Self() == nullptr) Self() = new TaskRunner();
    return Self();
  }
  static std::mutex& Mu() {
    static std::mutex mu;
    return mu;
  }
  static std::function<void()>& Fn() {
    static std::function<void()> f;
    return f;
  }
  static std::atomic<int>& Done() {
    static std::atomic<int> n{0};
    return n;
  }
};

// The network-order value of dotted text.
inline u32 Ip(const char* text) {
  u32 ip = 0;
  EXPECT_EQ(0u, MtIpStrToNetU32(text, &ip)) << text;
  return ip;
}

class SigninTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    {
      std::lock_guard<std::mutex> g(ImMu());
      ImUserInfos().clear();
    }
    CMtServiceModulesMgr::SetGetter(1, FakeGetterOf(1));
    CMtServiceModulesMgr::SetGetter(2, &ImStandIn::Get);
    CMtServiceModulesMgr::SetGetter(4, &TaskRunner::Get);
    FakeSetup() = [](u32 slot, FakeModule* m) {
      if (slot == 1) m->TakeEvent(SIGNIN_PROBE_TIMER, 1);
    };
    rest_.reset(new Client(SIGNIN_REST_APPID));
  }
  void TearDown() override {
    rest_.reset();
    HandlerTest::TearDown();
    ImStandIn::Self() = nullptr;
    TaskRunner::Self() = nullptr;
  }

  Client& rest() { return *rest_; }
  static std::string SrvSession() {
    std::string s;
    MtMakeSessionStr(0, MT_SRV_IID, s);
    return s;
  }
  static CMtServiceLoginHandler* Login() {
    return dynamic_cast<CMtServiceLoginHandler*>(
        CMtServiceModulesMgr::GetInstance()->GetModule(emMtSrvModLogin));
  }

  // Runs f on the service task and returns once it has run.
  void OnTask(std::function<void()> f) {
    const int before = TaskRunner::Done().load();
    {
      std::lock_guard<std::mutex> g(TaskRunner::Mu());
      TaskRunner::Fn() = std::move(f);
    }
    auto m = Msg(SIGNIN_RUN_CMD);
    ToServiceMsg(m.get());
    ASSERT_TRUE(Eventually([&] { return TaskRunner::Done().load() > before; }));
  }

  size_t Probes() {
    size_t n = 0;
    const std::string want = "1:event" + std::to_string(SIGNIN_PROBE_TIMER);
    for (const std::string& e : Fakes().All())
      if (e == want) n++;
    return n;
  }
  // Moves the clock on by ms (at least 200) and returns once the timer task
  // has fired a probe armed for ms - 150 before the move and the service has
  // handled it: every timer due before the probe has fired, none due after
  // the new time can have. (Timers fire up to about 120 ms of clock time
  // after they are due.) Then everything the service posted is routed.
  void AdvanceWithProbe(u32 ms) {
    ASSERT_GE(ms, 200u);
    const size_t before = Probes();
    FakeSlot(1)->SetTimer(SIGNIN_PROBE_TIMER, ms - 150, 0);
    clock_.AdvanceMs(ms);
    ASSERT_TRUE(Eventually([&] { return Probes() > before; }));
    Settle();
  }

  // Posts as the client (to the subscribers of the name) and waits until it
  // and what it caused are handled and routed.
  void Post(const std::string& name, google::protobuf::Message* b0 = nullptr,
            google::protobuf::Message* b1 = nullptr) {
    auto m = Msg(name, b0);
    if (b1 != nullptr) m->AddBody(b1);
    ASSERT_EQ(0u, client().Post(*m));
    Settle();
  }
  // A state notification as the services post it.
  void State(u32 type, u32 state) {
    mt::TU32 t;
    t.set_value(type);
    mt::TU32 s;
    s.set_value(state);
    Post("Ev_MT_Svr_State_Ntf", &t, &s);
  }

  // A message with routing and a marker payload.
  static std::unique_ptr<CMtMsg> Routed(const std::string& name, google::protobuf::Message* body,
                                        const std::string& session,
                                        const std::vector<std::string>& path) {
    auto m = Msg(name, body, session);
    m->SetReqPath(path);
    return m;
  }

  // The message stored under a key of the data share.
  template <class T>
  static T Read(const char* key) {
    T msg;
    EXPECT_EQ(0, mtDscGetData(key, &msg)) << key;
    return msg;
  }

  std::unique_ptr<Client> rest_;
};

inline std::string Bytes(const google::protobuf::Message& m) { return m.SerializeAsString(); }

}  // namespace srvtest

#endif  // MTSERVICE_TESTS_HANDLERS_SIGNIN_TEST_UTIL_H
