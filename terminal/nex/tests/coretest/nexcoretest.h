// Test helpers of the platform core: a running platform per test, recording
// apps, and bounded real waits for what the app and timer tasks deliver.
#ifndef NEX_TESTS_NEXCORETEST_H
#define NEX_TESTS_NEXCORETEST_H

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/nexcore.h"
#include "nex/nex.h"
#include "nimbotest/eventually.h"
#include "nimbotest/recorder.h"

namespace nextest {

// A copy of one message that stays valid after the handler returned. contentNull tells a null
// content pointer from content of length 0, since both leave the vector empty.
struct Rec {
  u16 insId;
  u16 event;
  u16 type;
  u32 srcid;
  u32 srcnode;
  u32 dstid;
  bool contentNull;
  std::vector<u8> content;
};

// What every test app instance saw, in order.
class Recorder : public nimbotest::Recorder<Rec> {
 public:
  bool WaitFor(const std::function<bool(const std::vector<Rec>&)>& pred, int ms = 3000) {
    return nimbotest::Recorder<Rec>::WaitFor(pred, ms);
  }
  bool WaitCount(size_t n, int ms = 3000) { return nimbotest::Recorder<Rec>::WaitCount(n, ms); }
  bool WaitEvent(u16 event, int ms = 3000) { return WaitMatch(Is(event), nullptr, ms); }
  std::vector<Rec> All() { return Snapshot(); }
  size_t CountEvent(u16 event) { return CountIf(Is(event)); }

 private:
  // The event is captured by value, so the predicate stays valid after this call returned.
  static std::function<bool(const Rec&)> Is(u16 event) {
    return [event](const Rec& r) { return r.event == event; };
  }
};

// What a test shares with its app's task: rec is filled there, and on, when set, runs there too.
struct AppCtx {
  Recorder rec;
  std::function<void(CInstance*, CMessage*)> on;
};

// Returns a reference to the slot, so the same call registers, reads and clears a context. The id
// is the index and may be NEX_MAX_APP at most.
inline AppCtx*& CtxSlot(u16 app) {
  static AppCtx* slots[NEX_MAX_APP + 1] = {};
  return slots[app];
}

class TestIns : public CInstance {
 public:
  void InstanceEntry(CMessage* m) override { Handle(m); }
  void DaemonInstanceEntry(CMessage* m, CApp*) override { Handle(m); }

 private:
  void Handle(CMessage* m) {
    AppCtx* c = CtxSlot(GetAppID());
    // Without a registered context the message is neither recorded nor handled.
    if (c == nullptr) return;
    Rec r{GetInsId(), m->event, m->type, m->srcid, m->srcnode, m->dstid, m->content == nullptr, {}};
    if (m->content != nullptr) r.content.assign(m->content, m->content + m->length);
    // Recorded before on runs, so a test can wait for an event whose handler is still blocked in a
    // Gate.
    c->rec.Add(r);
    if (c->on) c->on(this, m);
  }
};

template <int N, u8 L = 20>
using TestApp = zTemplate<TestIns, N, CAppNoData, L>;

// A test app: created on construction, its context registered by id.
template <int N, u8 L = 20>
struct App {
  std::unique_ptr<TestApp<N, L>> obj{new TestApp<N, L>()};
  AppCtx ctx;
  u16 id;
  explicit App(u16 appId, u32 queueLen = 100, const char* name = "TestApp") : id(appId) {
    // Registered before the app is created, so that its first message already finds the context.
    CtxSlot(appId) = &ctx;
    EXPECT_EQ(obj->CreateApp(name, appId, 100, queueLen, 0), 0u);
  }
  ~App() {
    // A test may have ended the app itself; only one that still exists is told to quit.
    if (NexAppExists(id)) {
      NexPostMsg(MAKEIID(id, 0), NEX_QUIT, nullptr, 0, 0, 0, 0, FALSE, NEX_MSGTYPE_POST);
      WaitGone();
    }
    // The task can outlast the app's entry, so up to 400 looks of 5 ms, about 2 s, wait for it.
    // The slot is cleared last because a running task still reads it.
    for (int i = 0; i < 400 && obj->m_bTaskRunning.load(); i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    CtxSlot(id) = nullptr;
  }
  // Gone means both unregistered and with its task ended. Time is counted in looks, 3000 ms being
  // 600 of them; below 5 ms there is none and the result is false.
  bool WaitGone(int ms = 3000) {
    for (int i = 0; i < ms / 5; i++) {
      if (!NexAppExists(id) && !obj->m_bTaskRunning.load()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  CInstance* Ins(u16 i) { return obj->GetInstance(i); }
  Recorder& rec() { return ctx.rec; }
};

// A latch the test thread opens to let a blocked handler go on.
class Gate {
 public:
  void Wait() {
    std::unique_lock<std::mutex> g(mu_);
    // Bounded, so a gate nobody opens delays the handler by 10 s instead of hanging the run. Once
    // open it stays open, and later waits return at once.
    cv_.wait_for(g, std::chrono::seconds(10), [&] { return open_; });
  }
  void Open() {
    std::lock_guard<std::mutex> g(mu_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool open_ = false;
};

inline TNexInitParam DefaultParam() {
  TNexInitParam p{};
  NexInitParamSetDefault(&p);
  return p;
}

using nimbotest::Eventually;

// Collects the core's log lines (the hook sees each line before the log task).
class LogCapture {
 public:
  LogCapture() { NexCoreLogHookSet(&LogCapture::Hook, this); }
  // The hook holds a pointer to this object, so it is taken out before lines_ is destroyed.
  ~LogCapture() { NexCoreLogHookSet(nullptr, nullptr); }
  bool Has(const std::string& text) { return lines_.CountIf(nimbotest::Contains(text)) != 0; }
  bool WaitHas(const std::string& text, int ms = 3000) {
    return lines_.WaitMatch(nimbotest::Contains(text), nullptr, ms);
  }

 private:
  static void Hook(const char* line, void* ctx) { static_cast<LogCapture*>(ctx)->lines_.Add(line); }
  nimbotest::Recorder<std::string> lines_;
};

// Collects show output.
class ShowCapture {
 public:
  ShowCapture() { NexShowSinkSet(&ShowCapture::Sink, this); }
  ~ShowCapture() { NexShowSinkSet(nullptr, nullptr); }
  std::string Text() {
    // The sink may append from another thread, so the text is copied under the lock.
    std::lock_guard<std::mutex> g(mu_);
    return text_;
  }
  void Clear() {
    std::lock_guard<std::mutex> g(mu_);
    text_.clear();
  }

 private:
  static void Sink(const char* text, void* ctx) {
    auto* self = static_cast<ShowCapture*>(ctx);
    std::lock_guard<std::mutex> g(self->mu_);
    self->text_ += text;
  }
  std::mutex mu_;
  std::string text_;
};

// The platform started on a ManualClock for the whole test.
class ManualPlatform : public ::testing::Test {
 protected:
  void SetUp() override {
    TNexInitParam p = DefaultParam();
    ASSERT_EQ(NexInitEx(&p), TRUE);
  }
  void TearDown() override { NexQuit(); }
  nex::ManualClock clock_;
  // Declared after clock_, so it is destroyed first and never points to a dead clock. Both exist
  // before SetUp and until after TearDown, so the platform starts and quits on the manual clock.
  nex::ScopedClock scope_{&clock_};
};

// The platform started on the system clock.
class RealPlatform : public ::testing::Test {
 protected:
  void SetUp() override {
    TNexInitParam p = DefaultParam();
    ASSERT_EQ(NexInitEx(&p), TRUE);
  }
  void TearDown() override { NexQuit(); }
};

// The closing zero is left out: "abc" gives 3 bytes.
inline std::vector<u8> Bytes(const char* s) { return std::vector<u8>(s, s + strlen(s)); }

}  // namespace nextest

#endif  // NEX_TESTS_NEXCORETEST_H
