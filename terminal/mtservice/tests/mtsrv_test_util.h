// Helpers of the service application's tests: the platform with dispatch and
// the data-share store running in a temporary root, a test client on the bus
// that posts requests to "dispatch" and records what reaches it, fake modules
// for the slots, and log capture. Built on the dispatch test helpers
// (target mtdispatch_testsupport).
//
// Typical use:
//   class MyTest : public srvtest::SrvBusTest {};
//   TEST_F(MyTest, X) {
//     StartService();                         // MtServiceStart, both apps running
//     client().Subscribe({"Ev_MT_X_Rsp"});
//     client().Post(Msg("Ev_MT_X_Req"));      // through dispatch
//     ASSERT_TRUE(client().Wait("Ev_MT_X_Rsp"));
//   }
#ifndef MTSERVICE_TESTS_MTSRV_TEST_UTIL_H
#define MTSERVICE_TESTS_MTSRV_TEST_UTIL_H

#include <gtest/gtest.h>
#include <google/protobuf/message.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dispatch_test_util.h"
#include "http_stack/httpstack.h"
#include "log/log_capture.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtdispatch/mtdispatch.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtroutestr.h"
#include "mtservice/mtpingtest.h"
#include "mtservice/mtservice.h"
#include "mtservice/mtsrvmodule.h"
#include "nex/nex.h"
#include "nex/nexclock.h"
#include "nex/nextesting.h"
#include "nimbotest/eventually.h"
#include "nimbotest/recorder.h"
#include "nimbotest/temp_dir.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "tagged_log_lines.h"

namespace srvtest {

using nimbotest::Eventually;

// A terminal message as the client saw it; payloads are copies.
struct Got {
  std::string name;
  std::string session;
  std::vector<std::string> path;
  std::string userData;
  u32 seq = 0;
  std::vector<std::shared_ptr<google::protobuf::Message>> bodies;

  template <class T>
  const T* Body(size_t i = 0) const {
    return i < bodies.size() ? dynamic_cast<const T*>(bodies[i].get()) : nullptr;
  }
  // True for an error answer; its code in *code.
  bool IsErr(u32* code = nullptr) const {
    CMtMsg m;
    m.SetUserData(userData);
    if (!bodies.empty()) return false;
    return MtSrvIsErrAnswer(m, code) != 0;
  }
};

// Screen lines of the platform console (NexPrintf to the screen).
using ConsoleLines = ::LogCapture;

// ---- The test client: an application on the bus ---------------------------------------

#define SRVTEST_CLIENT_APPID 250

// A dispatch test service that keeps copies of the messages reaching it.
// The default one plays the API session; others (another application id)
// play the services behind the service application.
class Client : public nimbotest::NamedRecorder<Got> {
 public:
  explicit Client(u16 appId = SRVTEST_CLIENT_APPID) : appId_(appId), svc_(appId) {
    svc_.srv.onMsg = [this](disptest::CSrvIns*, CMtMsg* m) {
      Got g;
      g.name = m->GetMsgId();
      g.session = m->GetSessionId();
      g.path = m->GetReqPath();
      g.userData = m->GetUserData();
      g.seq = m->GetSeqId();
      for (u32 i = 0; i < m->GetBodyNum(); i++) {
        google::protobuf::Message* b = m->GetBody(i);
        std::shared_ptr<google::protobuf::Message> copy(b->New());
        copy->CopyFrom(*b);
        g.bodies.push_back(copy);
      }
      Add(g);
      if (onGot) onGot(g);
    };
  }
  // Called on the client's task after each message was recorded; set it
  // before the client subscribes.
  std::function<void(const Got&)> onGot;
  ~Client() { Stop(); }
  // Ends the client's task: no message is handled after it returns. A
  // subclass whose onGot reads its own members calls it in its destructor,
  // before those members go.
  void Stop() { svc_.Stop(); }
  // The default client's address and session string.
  static u32 Iid() { return MAKEIID(SRVTEST_CLIENT_APPID, 1); }
  static std::string Session() {
    std::string s;
    MtMakeSessionStr(0, Iid(), s);
    return s;
  }
  // This client's.
  u32 MyIid() const { return MAKEIID(appId_, 1); }
  std::string MySession() const {
    std::string s;
    MtMakeSessionStr(0, MyIid(), s);
    return s;
  }
  // Posts through dispatch as the client. 0 when the platform took it.
  u32 Post(const CMtMsg& msg) {
    std::string buf;
    msg.EncodeToString(buf);
    if (buf.size() > MT_MSG_MAX_LEN) return 0xFFFFFFFFu;
    return NexPost(MT_DISPATCH_IID, EV_MT_MSG, buf.data(), static_cast<u16>(buf.size()), 0, MyIid(),
                   0);
  }
  // Subscribes and waits until dispatch has taken the subscription (a
  // message of the client's own comes back to it).
  void Subscribe(const std::vector<std::string>& names) {
    EXPECT_EQ(0u, disptest::Subscribe(names, MyIid()));
    Settle();
  }
  // Returns once everything the client posted before has been routed.
  void Settle() {
    static std::atomic<int> n{0};
    std::string name = "Ev_MT_SrvTestSettle" + std::to_string(++n) + "_Ntf";
    CMtMsg msg;
    msg.SetMsgId(name);
    msg.SetSessionId(MySession());
    Post(msg);
    EXPECT_TRUE(Wait(name));
  }

 private:
  u16 appId_;
  // Stopped first (in ~Client): its task calls onMsg, which records.
  disptest::Service svc_;
};

// ---- Fake modules ------------------------------------------------------------------------

// What the fakes did, in order, as "<slot>:<what>".
struct FakeLog : nimbotest::Recorder<std::string> {
  std::vector<std::string> All() { return Snapshot(); }
};
inline FakeLog& Fakes() {
  static FakeLog log;
  return log;
}

// A module that takes the names it is given with the given result and
// records every offer, getter call, Init, Destroy and platform event.
class FakeModule : public CMtServiceAbstractHandler {
 public:
  FakeModule(u32 slot, CAbstractIns* ins) : CMtServiceAbstractHandler(ins), slot_(slot) {}
  void Take(const std::string& name, u32 result) {
    results_[name] = result;
    RegMsgHandler(name, &FakeModule::OnMsg);
  }
  void TakeEvent(u32 event, u32 result) {
    eventResults_[event] = result;
    RegNexEventHandler(event, &FakeModule::OnEvent);
  }
  // Names beginning with the prefix are all taken (result 1).
  void TakePrefix(const std::string& prefix) { prefix_ = prefix; }
  u32 HandleMsg(CMtMsg* m, u32 src, u32 node) override {
    if (!prefix_.empty() && m->GetMsgId().compare(0, prefix_.size(), prefix_) == 0) {
      Fakes().Add(std::to_string(slot_) + ":" + m->GetMsgId());
      return 1;
    }
    return CMtServiceAbstractHandler::HandleMsg(m, src, node);
  }
  void Init() override { Fakes().Add(std::to_string(slot_) + ":init"); }
  void Destroy() override;
  u32 OnMsg(CMtMsg* m, u32, u32) {
    Fakes().Add(std::to_string(slot_) + ":" + m->GetMsgId());
    return results_[m->GetMsgId()];
  }
  u32 OnEvent(CMessage* m) {
    Fakes().Add(std::to_string(slot_) + ":event" + std::to_string(m->event));
    return eventResults_[m->event];
  }
  using CAbstractMsgHandler::KillTimer;
  using CAbstractMsgHandler::SetTimer;
  u32 slot_;
  CAbstractIns* ins() const { return m_pcIns; }
  std::map<std::string, u32> results_;
  std::map<u32, u32> eventResults_;
  std::string prefix_;
};

// One fake per slot, created by the getter of that slot.
inline FakeModule*& FakeSlot(u32 i) {
  static FakeModule* slots[MT_SRV_MODULE_NUM] = {};
  return slots[i];
}
// Set-up run on each fake when its getter creates it (slot, module).
inline std::function<void(u32, FakeModule*)>& FakeSetup() {
  static std::function<void(u32, FakeModule*)> f;
  return f;
}

inline void FakeModule::Destroy() {
  Fakes().Add(std::to_string(slot_) + ":destroy");
  FakeSlot(slot_) = nullptr;
  delete this;
}

template <u32 N>
CMtServiceAbstractHandler* FakeGetter(CAbstractIns* ins) {
  Fakes().Add(std::to_string(N) + ":get" + (ins != nullptr ? "(ins)" : ""));
  if (FakeSlot(N) == nullptr) {
    FakeSlot(N) = new FakeModule(N, ins);
    // Slot 0 takes the marks of SrvBusTest::Drain.
    if (N == 0) FakeSlot(N)->TakePrefix("Ev_MT_SrvTestMark");
    if (FakeSetup()) FakeSetup()(N, FakeSlot(N));
  }
  return FakeSlot(N);
}

inline TMtSrvModuleGetter FakeGetterOf(u32 i) {
  static const TMtSrvModuleGetter getters[MT_SRV_MODULE_NUM] = {
      FakeGetter<0>,  FakeGetter<1>,  FakeGetter<2>,  FakeGetter<3>,
      FakeGetter<4>,  FakeGetter<5>,  FakeGetter<6>,  FakeGetter<7>,
      FakeGetter<8>,  FakeGetter<9>,  FakeGetter<10>, FakeGetter<11>,
      FakeGetter<12>, FakeGetter<13>, FakeGetter<14>, FakeGetter<15>};
  return getters[i];
}

// Every slot a fake (or empty, as listed).
inline void AllFakes(const std::set<u32>& empty = {}) {
  for (u32 i = 0; i < MT_SRV_MODULE_NUM; i++) {
    CMtServiceModulesMgr::SetGetter(i, empty.count(i) ? nullptr : FakeGetterOf(i));
  }
}

// ---- Messages ---------------------------------------------------------------------------

inline std::unique_ptr<CMtMsg> Msg(const std::string& name, google::protobuf::Message* body = nullptr,
                                   const std::string& session = "") {
  std::unique_ptr<CMtMsg> m(new CMtMsg);
  m->SetMsgId(name);
  m->SetSessionId(session);
  if (body != nullptr) m->AddBody(body);
  return m;
}

// ---- The fixture ------------------------------------------------------------------------

class SrvBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_.reset(new nimbotest::TempDir("mtsrvtest"));
    ASSERT_TRUE(root_->ok());
    MtSetRootDir(root_->path().c_str(), 0);
    MtSetRootDir(root_->path().c_str(), 1);
    InitMtMsgLib();
    TNexInitParam p;
    NexInitParamSetDefault(&p);
    p.dwMaxNodes = 16;
    ASSERT_TRUE(NexInitEx(&p));
    u16 port = MTDSS_FIRST_PORT;
    ASSERT_EQ(1, InitDSS(&port));
    InitDSSClient(port);
    ASSERT_TRUE(disptest::StartDispatch());
    Fakes().Clear();
    client_.reset(new Client);
  }
  void TearDown() override {
    client_.reset();
    EXPECT_TRUE(MtServiceStop());
    // The sign-in module started the HTTP stack, whose threads read the clock.
    lohttp::HttpStackEnd();
    EXPECT_TRUE(MtDispatchStop());
    QuitDSS();
    NexQuit();
    // Only now that no platform task reads it may the manual clock go.
    if (manualClock_) nex::SetClock(nullptr);
    CMtServiceModulesMgr::ResetGetters();
    FakeSetup() = nullptr;
    for (u32 i = 0; i < MT_SRV_MODULE_NUM; i++) FakeSlot(i) = nullptr;
    MtSrvSetRecommendVerReport(nullptr);
    MtSrvSetCallDumpOps(nullptr);
    MtSrvSetTestUseHttp(nullptr);
    mtservicemsgtrace(0);
    lcprintfoff();
    root_.reset();
  }

  // MtServiceStart and both instances running (their subscriptions are then
  // queued at dispatch ahead of anything posted afterwards).
  void StartService() {
    ASSERT_TRUE(MtServiceStart(nullptr));
    ASSERT_TRUE(Eventually([] {
      auto* s = static_cast<CMtServiceIns*>(MtServiceApp().GetInstance(1));
      auto* p = static_cast<CMtServicePingIns*>(MtPingTestApp().GetInstance(1));
      return s->m_emInsState.load() == MT_INS_STATE_RUNNING &&
             p->m_emInsState.load() == MT_INS_STATE_RUNNING;
    }));
  }
  static CMtServiceIns* SrvIns() { return static_cast<CMtServiceIns*>(MtServiceApp().GetInstance(1)); }

  Client& client() { return *client_; }

  // Installs a ManualClock for the rest of the test; it stays alive until the
  // platform has stopped (a clock local to the test body would be destroyed
  // while the platform's tasks still read it).
  nex::ManualClock& UseManualClock() {
    if (!manualClock_) {
      manualClock_.reset(new nex::ManualClock);
      nex::SetClock(manualClock_.get());
    }
    return *manualClock_;
  }

  // Posts a message that dispatch hands to the service instance by its
  // session string (as if it answered an earlier request of the service).
  void ToService(const std::string& name, google::protobuf::Message* body = nullptr) {
    std::string session;
    MtMakeSessionStr(0, MT_SRV_IID, session);
    ASSERT_EQ(0u, client().Post(*Msg(name, body, session)));
  }
  // With fakes in the table: returns once the service has handled everything
  // the client posted before (slot 0 takes the mark).
  void Drain() {
    static std::atomic<int> n{0};
    std::string name = "Ev_MT_SrvTestMark" + std::to_string(++n) + "_Ntf";
    ToService(name);
    ASSERT_TRUE(Fakes().WaitMatch([&](const std::string& e) { return e == "0:" + name; }));
    // The instance lists what a module took once the module returned.
    ASSERT_TRUE(Eventually([&] {
      for (const std::string& e : SrvIns()->GetLastEventList())
        if (e == name) return true;
      return false;
    }));
  }

  std::unique_ptr<nimbotest::TempDir> root_;
  std::unique_ptr<Client> client_;
  std::unique_ptr<nex::ManualClock> manualClock_;
};

}  // namespace srvtest

#endif  // MTSERVICE_TESTS_MTSRV_TEST_UTIL_H
