// Helpers of the service application's tests: the platform with dispatch and
// the data-share store running in a temporary root, a test client on the bus
// that posts requests to "dispatch" and records what reaches it, fake modules
// for the slots, and log capture.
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
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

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
#include "nexlog/nexlog_internal.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"

namespace srvtest {

inline bool Eventually(const std::function<bool()>& cond, int ms = 5000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A terminal message as the client saw it; payloads are copies.
struct Got {
  std::string name;
  std::string session;
  std::vector<std::string> path;
  std::string userData;
  std::vector<std::shared_ptr<google::protobuf::Message>> bodies;
  u32 srcIid = 0;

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

// Every module log line (tag, blank, text) and every console printer line
// (empty tag) while it lives.
class LogLines {
 public:
  LogLines() { MtLogHookSet(&LogLines::Hook, this); }
  ~LogLines() { MtLogHookSet(nullptr, nullptr); }
  size_t Count(const std::string& part) {
    std::lock_guard<std::mutex> g(mu_);
    size_t n = 0;
    for (const std::string& l : lines_)
      if (l.find(part) != std::string::npos) n++;
    return n;
  }
  bool Has(const std::string& part) { return Count(part) != 0; }
  bool Wait(const std::string& part, size_t n = 1, int ms = 5000) {
    return Eventually([&] { return Count(part) >= n; }, ms);
  }
  std::string All() {
    std::lock_guard<std::mutex> g(mu_);
    std::string s;
    for (const std::string& l : lines_) s += l + "\n";
    return s;
  }

 private:
  static void Hook(u32, const char* tag, const char* text, void* ctx) {
    auto* self = static_cast<LogLines*>(ctx);
    std::lock_guard<std::mutex> g(self->mu_);
    self->lines_.push_back(std::string(tag) + " " + text);
  }
  std::mutex mu_;
  std::vector<std::string> lines_;
};

// Screen lines of the platform console (NexPrintf to the screen).
class ConsoleLines {
 public:
  ConsoleLines() { NexLogSinkSet(&ConsoleLines::Sink, this); }
  ~ConsoleLines() { NexLogSinkSet(nullptr, nullptr); }
  std::string Text() {
    NexLogDrain(2000);
    std::lock_guard<std::mutex> g(mu_);
    return text_;
  }
  size_t Count(const std::string& part) {
    std::string t = Text();
    size_t n = 0;
    for (size_t p = t.find(part); p != std::string::npos; p = t.find(part, p + part.size())) n++;
    return n;
  }
  void Clear() {
    NexLogDrain(2000);
    std::lock_guard<std::mutex> g(mu_);
    text_.clear();
  }

 private:
  static void Sink(const char* text, u32 len, u32, void* ctx) {
    auto* self = static_cast<ConsoleLines*>(ctx);
    std::lock_guard<std::mutex> g(self->mu_);
    self->text_.append(text, len);
  }
  std::mutex mu_;
  std::string text_;
};

// ---- The test client: an application on the bus ---------------------------------------

struct ClientState {
  std::mutex mu;
  std::vector<Got> got;
};
inline ClientState*& ClientSlot() {
  static ClientState* s = nullptr;
  return s;
}

class CClientIns : public CAbstractIns {
 public:
  using CAbstractIns::MessageProc;
  BOOL32 MessageProc(CMtMsg* m, u32 src, u32) override {
    ClientState* s = ClientSlot();
    if (s == nullptr) return TRUE;
    Got g;
    g.name = m->GetMsgId();
    g.session = m->GetSessionId();
    g.path = m->GetReqPath();
    g.userData = m->GetUserData();
    g.srcIid = src;
    for (u32 i = 0; i < m->GetBodyNum(); i++) {
      google::protobuf::Message* b = m->GetBody(i);
      std::shared_ptr<google::protobuf::Message> copy(b->New());
      copy->CopyFrom(*b);
      g.bodies.push_back(copy);
    }
    std::lock_guard<std::mutex> l(s->mu);
    s->got.push_back(g);
    return TRUE;
  }
};
typedef zTemplate<CClientIns, 1, CAppNoData, 0> CClientApp;

#define SRVTEST_CLIENT_APPID 250

class Client {
 public:
  Client() {
    ClientSlot() = &state_;
    EXPECT_TRUE(CreateApp(app_.get(), "srvclient", SRVTEST_CLIENT_APPID, 100, 1024, 0, 0));
    EXPECT_TRUE(Eventually([&] {
      return static_cast<CClientIns*>(app_->GetInstance(1))->m_emInsState.load() ==
             MT_INS_STATE_RUNNING;
    }));
  }
  ~Client() {
    if (NexAppExists(SRVTEST_CLIENT_APPID)) NexPost(MAKEIID(SRVTEST_CLIENT_APPID, NEX_INS_DAEMON), NEX_QUIT);
    Eventually([&] { return !NexAppExists(SRVTEST_CLIENT_APPID) && !app_->m_bTaskRunning; });
    ClientSlot() = nullptr;
  }
  static u32 Iid() { return MAKEIID(SRVTEST_CLIENT_APPID, 1); }
  static std::string Session() {
    std::string s;
    MtMakeSessionStr(0, Iid(), s);
    return s;
  }
  // Posts through dispatch as the client. 0 when the platform took it.
  u32 Post(const CMtMsg& msg) {
    std::string buf;
    msg.EncodeToString(buf);
    if (buf.size() > MT_MSG_MAX_LEN) return 0xFFFFFFFFu;
    return NexPost(MT_DISPATCH_IID, EV_MT_MSG, buf.data(), static_cast<u16>(buf.size()), 0, Iid(), 0);
  }
  // Subscribes and waits until dispatch has taken the subscription (a
  // message of the client's own comes back to it).
  void Subscribe(const std::vector<std::string>& names) {
    mt::TSubsMsgID list;
    for (const std::string& n : names) list.add_msgid(n);
    CMtMsg msg;
    msg.SetMsgId("Ev_MT_Subscribe_Cmd");
    msg.AddBody(&list);
    EXPECT_EQ(0u, Post(msg));
    Settle();
  }
  // Returns once everything the client posted before has been routed.
  void Settle() {
    static std::atomic<int> n{0};
    std::string name = "Ev_MT_SrvTestSettle" + std::to_string(++n) + "_Ntf";
    CMtMsg msg;
    msg.SetMsgId(name);
    msg.SetSessionId(Session());
    Post(msg);
    EXPECT_TRUE(Wait(name));
  }
  std::vector<Got> All() {
    std::lock_guard<std::mutex> l(state_.mu);
    return state_.got;
  }
  std::vector<Got> Named(const std::string& name) {
    std::vector<Got> out;
    for (const Got& g : All())
      if (g.name == name) out.push_back(g);
    return out;
  }
  size_t Count(const std::string& name) { return Named(name).size(); }
  bool Wait(const std::string& name, size_t n = 1, int ms = 5000) {
    return Eventually([&] { return Count(name) >= n; }, ms);
  }
  void Clear() {
    std::lock_guard<std::mutex> l(state_.mu);
    state_.got.clear();
  }

 private:
  ClientState state_;
  std::unique_ptr<CClientApp> app_{new CClientApp};
};

// ---- Fake modules ------------------------------------------------------------------------

// What the fakes did, in order, as "<slot>:<what>".
struct FakeLog {
  std::mutex mu;
  std::vector<std::string> events;
  void Add(const std::string& e) {
    std::lock_guard<std::mutex> g(mu);
    events.push_back(e);
  }
  std::vector<std::string> All() {
    std::lock_guard<std::mutex> g(mu);
    return events;
  }
  void Clear() {
    std::lock_guard<std::mutex> g(mu);
    events.clear();
  }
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
    char tmpl[] = "/tmp/mtsrvtest.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    root_ = tmpl;
    MtSetRootDir(root_.c_str(), 0);
    MtSetRootDir(root_.c_str(), 1);
    InitMtMsgLib();
    TNexInitParam p;
    NexInitParamSetDefault(&p);
    p.dwMaxNodes = 16;
    ASSERT_TRUE(NexInitEx(&p));
    u16 port = MTDSS_FIRST_PORT;
    ASSERT_EQ(1, InitDSS(&port));
    InitDSSClient(port);
    ASSERT_TRUE(MtDispatchStart(nullptr));
    ASSERT_TRUE(Eventually([] { return NexAppExists(MT_DISPATCH_APPID); }));
    Fakes().Clear();
    client_.reset(new Client);
  }
  void TearDown() override {
    client_.reset();
    EXPECT_TRUE(MtServiceStop());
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
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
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
    ASSERT_TRUE(Eventually([&] {
      for (const std::string& e : Fakes().All())
        if (e == "0:" + name) return true;
      return false;
    }));
  }

  std::string root_;
  std::unique_ptr<Client> client_;
  std::unique_ptr<nex::ManualClock> manualClock_;
};

}  // namespace srvtest

#endif  // MTSERVICE_TESTS_MTSRV_TEST_UTIL_H
