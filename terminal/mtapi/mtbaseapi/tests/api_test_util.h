// Helpers of the API core's tests: the platform with dispatch, an observer
// that keeps copies of every event, and peers on the bus (scripted stand-ins
// of the services, or of dispatch itself) that keep copies of what reaches
// them and answer by message name.
#ifndef MTBASEAPI_TESTS_API_TEST_UTIL_H
#define MTBASEAPI_TESTS_API_TEST_UTIL_H

#include <gtest/gtest.h>
#include <google/protobuf/message.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dispatch_test_util.h"
#include "mtbaseapi/mtapimsgins.h"
#include "mtbaseapi/mtbaseapi.h"
#include "mtlog/mtlog.h"
#include "mtlog_lines.h"
#include "mtmsg/mtroutestr.h"
#include "nex/nex.h"
#include "nimbotest/eventually.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"

namespace apitest {

using nimbotest::Eventually;
using mtlogtest::LogLines;

// ---- The observer -------------------------------------------------------------------------

struct Event {
  u32 id = 0;
  bool null1 = true, null2 = true;
  std::string data1, data2;  // copies of len1 and len2 bytes
  u32 len1 = 0, len2 = 0;
  u32 session = 0;
  std::thread::id thread;

  template <class T>
  T As1() const {
    T t{};
    if (data1.size() >= sizeof(T)) memcpy(&t, data1.data(), sizeof(T));
    return t;
  }
  template <class T>
  T As2() const {
    T t{};
    if (data2.size() >= sizeof(T)) memcpy(&t, data2.data(), sizeof(T));
    return t;
  }
};

class Observer {
 public:
  static u32 Callback(u32 id, const void* p1, const void* p2, u32 l1, u32 l2, u32 session) {
    Event e;
    e.id = id;
    e.null1 = p1 == nullptr;
    e.null2 = p2 == nullptr;
    if (p1 != nullptr) e.data1.assign(static_cast<const char*>(p1), l1);
    if (p2 != nullptr) e.data2.assign(static_cast<const char*>(p2), l2);
    e.len1 = l1;
    e.len2 = l2;
    e.session = session;
    e.thread = std::this_thread::get_id();
    std::function<void(const Event&)> hook;
    {
      std::lock_guard<std::mutex> g(Mu());
      Events().push_back(e);
      hook = Hook();
    }
    if (hook) hook(e);
    return 7;
  }
  static std::vector<Event> All() {
    std::lock_guard<std::mutex> g(Mu());
    return Events();
  }
  static std::vector<Event> Of(u32 id) {
    std::vector<Event> v;
    for (const Event& e : All())
      if (e.id == id) v.push_back(e);
    return v;
  }
  static size_t Count(u32 id) { return Of(id).size(); }
  static bool Wait(u32 id, size_t n = 1, int ms = 5000) {
    return Eventually([&] { return Count(id) >= n; }, ms);
  }
  static Event Last(u32 id) {
    std::vector<Event> v = Of(id);
    return v.empty() ? Event{} : v.back();
  }
  static void Clear() {
    std::lock_guard<std::mutex> g(Mu());
    Events().clear();
  }
  // Runs on the API task inside the callback (under the API lock).
  static void SetHook(std::function<void(const Event&)> f) {
    std::lock_guard<std::mutex> g(Mu());
    Hook() = std::move(f);
  }

 private:
  static std::mutex& Mu() {
    static std::mutex mu;
    return mu;
  }
  static std::vector<Event>& Events() {
    static std::vector<Event> v;
    return v;
  }
  static std::function<void(const Event&)>& Hook() {
    static std::function<void(const Event&)> f;
    return f;
  }
};

// ---- Peers on the bus ---------------------------------------------------------------------

// A terminal message as a peer saw it; payloads are copies.
struct Got {
  std::string name;
  std::string session;
  u32 srcIid = 0;
  std::vector<std::shared_ptr<google::protobuf::Message>> bodies;
  template <class T>
  const T* Body(size_t i = 0) const {
    return i < bodies.size() ? dynamic_cast<const T*>(bodies[i].get()) : nullptr;
  }
};

// A message that owns its payloads.
class Msg {
 public:
  explicit Msg(const std::string& name, const std::string& session = "") {
    msg_.SetMsgId(name);
    msg_.SetSessionId(session);
  }
  template <class T>
  Msg& Add(const T& body) {
    auto* copy = new T(body);
    bodies_.emplace_back(copy);
    msg_.AddBody(copy);
    return *this;
  }
  CMtMsg& operator*() { return msg_; }
  CMtMsg* get() { return &msg_; }

 private:
  std::vector<std::unique_ptr<google::protobuf::Message>> bodies_;
  CMtMsg msg_;
};

class Peer;
// What a peer does with a message of a name (on the peer's task).
typedef std::function<void(Peer& peer, const Got& got)> TScript;

class Peer {
 public:
  explicit Peer(u16 appId) : appId_(appId), svc_(appId) {
    svc_.srv.onMsg = [this](disptest::CSrvIns*, CMtMsg* m) {
      Got g;
      g.name = m->GetMsgId();
      g.session = m->GetSessionId();
      for (u32 i = 0; i < m->GetBodyNum(); i++) {
        google::protobuf::Message* b = m->GetBody(i);
        std::shared_ptr<google::protobuf::Message> copy(b->New());
        copy->CopyFrom(*b);
        g.bodies.push_back(copy);
      }
      TScript script;
      {
        std::lock_guard<std::mutex> l(mu_);
        auto it = scripts_.find(g.name);
        if (it != scripts_.end()) script = it->second;
      }
      // Recorded after the answer, so a test that saw it has the answer posted.
      if (script) script(*this, g);
      std::lock_guard<std::mutex> l(mu_);
      got_.push_back(g);
    };
  }
  ~Peer() { svc_.Stop(); }
  u32 Iid() const { return MAKEIID(appId_, 1); }
  // Posts through dispatch as this peer; 0 when the platform took it.
  u32 Post(CMtMsg& msg) {
    std::string buf;
    msg.EncodeToString(buf);
    return NexPost(MT_API_DISPATCH_IID, EV_MT_MSG, buf.data(), static_cast<u16>(buf.size()), 0, Iid(), 0);
  }
  u32 Post(Msg& msg) { return Post(*msg); }
  void Subscribe(const std::vector<std::string>& names) {
    mt::TSubsMsgID list;
    for (const std::string& n : names) list.add_msgid(n);
    CMtMsg msg;
    msg.SetMsgId("Ev_MT_Subscribe_Cmd");
    msg.AddBody(&list);
    EXPECT_EQ(0u, Post(msg));
    Settle();
  }
  // Returns once everything this peer posted before has been routed.
  void Settle() {
    static std::atomic<int> n{0};
    const std::string name = "Ev_MT_ApiTestSettle" + std::to_string(++n) + "_Ntf";
    std::string session;
    MtMakeSessionStr(0, Iid(), session);
    Msg m(name, session);
    Post(m);
    EXPECT_TRUE(Wait(name));
  }
  void On(const std::string& name, TScript script) {
    std::lock_guard<std::mutex> l(mu_);
    scripts_[name] = std::move(script);
  }
  std::vector<Got> All() {
    std::lock_guard<std::mutex> l(mu_);
    return got_;
  }
  std::vector<Got> Named(const std::string& name) {
    std::vector<Got> out;
    for (const Got& g : All())
      if (g.name == name) out.push_back(g);
    return out;
  }
  size_t Count(const std::string& name) { return Named(name).size(); }
  // The names of what reached the peer, without the markers of Settle.
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (const Got& g : All())
      if (g.name.rfind("Ev_MT_ApiTestSettle", 0) != 0) out.push_back(g.name);
    return out;
  }
  bool Wait(const std::string& name, size_t n = 1, int ms = 5000) {
    return Eventually([&] { return Count(name) >= n; }, ms);
  }
  // Forgets what reached the peer so far. A message is recorded after its
  // answer, so one whose answer the test saw may still be on its way into
  // the record: settling first lets it land before the clear.
  void Clear() {
    Settle();
    std::lock_guard<std::mutex> l(mu_);
    got_.clear();
  }
  // What the platform handed over, with the sender's address.
  std::vector<disptest::Got> Raw() { return svc_.srv.All(); }

 private:
  u16 appId_;
  std::mutex mu_;
  std::vector<Got> got_;
  std::map<std::string, TScript> scripts_;
  // Stopped first (in ~Peer): its task runs onMsg, which writes got_.
  disptest::Service svc_;
};

// The session string of an instance of "mtapi5.0".
inline std::string ApiSession(u16 ins) {
  std::string s;
  MtMakeSessionStr(0, MAKEIID(MT_API_APPID, ins), s);
  return s;
}

// ---- Fixtures -----------------------------------------------------------------------------

#define APITEST_SERVICE_APPID 240
// The platform keeps the node table of its first start for the whole
// process: every fixture asks for room for 128 remote sessions.
#define APITEST_MAX_NODES 300

// The platform; dispatch unless the test stands in for it.
class PlatformTest : public ::testing::Test {
 protected:
  virtual bool WithDispatch() const { return true; }
  void SetUp() override {
    InitMtMsgLib();
    TNexInitParam p;
    NexInitParamSetDefault(&p);
    p.dwMaxNodes = APITEST_MAX_NODES;
    ASSERT_TRUE(NexInitEx(&p));
    if (WithDispatch()) {
      ASSERT_TRUE(MtDispatchStart(nullptr));
      ASSERT_TRUE(Eventually([] { return NexAppExists(MT_DISPATCH_APPID); }));
    }
    Observer::Clear();
    Observer::SetHook(nullptr);
  }
  void TearDown() override {
    if (VtxMt_IsBSInited()) {
      EXPECT_EQ(0u, VtxMt_BSUninitalize());
    }
    Observer::SetHook(nullptr);
    if (WithDispatch()) {
      EXPECT_TRUE(MtDispatchStop());
    }
    NexQuit();
  }
  // Initialised, observer registered, the application running.
  void Init() {
    ASSERT_EQ(0u, VtxMt_BSInitalize(0));
    ASSERT_EQ(0u, VtxMt_SetNotifyCallback(&Observer::Callback));
    ASSERT_TRUE(Eventually([] {
      return static_cast<CMtApiMsgIns*>(MtApiApp().GetInstance(1))->m_emInsState.load() ==
             MT_INS_STATE_RUNNING;
    }));
  }
  // Session 1 as the application opens it.
  void Open() {
    u32 id = 0;
    ASSERT_EQ(0u, VtxMt_CreateSession(&id, "", MT_API_LOCAL_PORT, "", "", 1));
    ASSERT_EQ(1u, id);
  }
};

// Initialised with session 1 open and a scripted service on the bus.
class SessionTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    if (HasFatalFailure()) return;
    Init();
    Open();
    service_.reset(new Peer(APITEST_SERVICE_APPID));
    // The subscription of session 1 is routed before anything the test posts.
    service_->Settle();
  }
  void TearDown() override {
    service_.reset();
    PlatformTest::TearDown();
  }
  Peer& service() { return *service_; }

  // Returns once the API task has handled everything posted before: the
  // marker's event arrives after them.
  // The marker is 1450 ("Ev_MT_BLL_ReInitDss_Ntf") or 1035.
  void Drain(u32 marker = 1450) {
    const size_t before = Observer::Count(marker);
    Msg m(marker == 1450 ? "Ev_MT_BLL_ReInitDss_Ntf" : "Ev_MT_BLL_Conf_UISynchronize_Ntf");
    ASSERT_EQ(0u, service().Post(m));
    ASSERT_TRUE(Observer::Wait(marker, before + 1));
  }
  // Posts as the service and waits until the API has handled it.
  void Notify(Msg& m) {
    ASSERT_EQ(0u, service().Post(m));
    Drain();
  }

  std::unique_ptr<Peer> service_;
};

}  // namespace apitest

#endif  // MTBASEAPI_TESTS_API_TEST_UTIL_H
