// The instance base on a running platform (manual clock): start and stop,
// decoding and dropping, the last-messages list, handler maps and timers,
// the slow-message trace and QuitApp.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "coretest/timer_passes.h"
#include "log/log_capture.h"
#include "message.pb.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtlog/mtlog.h"
#include "mtlog_lines.h"
#include "nex/nex.h"
#include "nex/nextesting.h"
#include "nimbotest/eventually.h"
#include "nimbotest/recorder.h"
#include "structbase.pb.h"

namespace {

using nimbotest::Eventually;

// What the test instances saw, in order; searches match a prefix.
struct Journal : nimbotest::Recorder<std::string> {
  static std::function<bool(const std::string&)> Prefix(const std::string& prefix) {
    return [prefix](const std::string& l) { return l.compare(0, prefix.size(), prefix) == 0; };
  }
  std::vector<std::string> All() { return Snapshot(); }
  size_t Count(const std::string& prefix) { return CountIf(Prefix(prefix)); }
  bool Wait(const std::string& prefix, size_t n = 1) { return WaitCountIf(Prefix(prefix), n); }
};

struct Ctx {
  Journal journal;
  std::atomic<BOOL32> initResult{TRUE};
  std::atomic<bool> holdDaemon{false};  // the daemon does not end its task on stop
  nex::ManualClock* clock = nullptr;
  std::atomic<u32> spendMs{0};          // clock time one terminal message takes
};
Ctx* g_ctx = nullptr;

class CTestIns;

class CTestHandler : public CAbstractMsgHandler {
 public:
  explicit CTestHandler(CAbstractIns* ins) : CAbstractMsgHandler(ins) {
    RegNexEventHandler(kTimer, &CTestHandler::OnTimer);
    RegMsgHandler("Ev_MT_Test_Cmd", &CTestHandler::OnTest);
  }
  static constexpr u32 kTimer = 4321;
  u32 OnTimer(CMessage* m) {
    g_ctx->journal.Add("timer:" + std::to_string(m->event));
    return 1;
  }
  u32 OnTest(CMtMsg* m, u32, u32) { return 7; }
};

class CTestIns : public CAbstractIns {
 public:
  using CAbstractIns::DaemonMessageProc;
  using CAbstractIns::MessageProc;
  CTestHandler handler{this};

  BOOL32 InsInit(u32 p) override {
    Note("init:" + std::to_string(GetInsId()) + ":" + std::to_string(p));
    return g_ctx->initResult;
  }
  void InsExit() override { Note("exit:" + std::to_string(GetInsId())); }
  BOOL32 DaemonInsInit(u32 p, CApp* app) override {
    Note("dinit:" + std::to_string(p));
    return CAbstractIns::DaemonInsInit(p, app);
  }
  void DaemonInsExit() override {
    Note("dexit");
    if (!g_ctx->holdDaemon) CAbstractIns::DaemonInsExit();
  }
  BOOL32 MessageProc(CMtMsg* m, u32 src, u32 node) override {
    std::string bodies;
    for (u32 i = 0; i < m->GetBodyNum(); i++) bodies += "," + m->GetBody(i)->GetDescriptor()->full_name();
    Note("msg:" + std::to_string(GetInsId()) + ":" + m->GetMsgId() + bodies);
    if (g_ctx->spendMs != 0) g_ctx->clock->AdvanceMs(g_ctx->spendMs);
    return TRUE;
  }
  BOOL32 DaemonMessageProc(CMtMsg* m, CApp*, u32, u32) override {
    Note("dmsg:" + m->GetMsgId());
    return TRUE;
  }
  BOOL32 MessageProc(CMessage* m) override {
    if (handler.HandleNexMsg(m) == 0) Note("nex:" + std::to_string(m->event));
    return TRUE;
  }

 private:
  void Note(const std::string& s) {
    if (g_ctx != nullptr) g_ctx->journal.Add(s);
  }
};

typedef zTemplate<CTestIns, 3, CAppNoData, 0> CTestApp;
constexpr u16 kApp = 240;

// Lines of the module loggers (hook) and of the platform console (sink);
// module lines reach the console too, so each side is looked at on its own.
struct Lines {
  mtlogtest::LogLines log;
  LogCapture console;
};

std::vector<u8> Encoded(const std::string& name, google::protobuf::Message* body = nullptr) {
  CMtMsg msg;
  msg.SetMsgId(name);
  msg.AddBody(body);
  std::vector<u8> buf(65535);
  u16 len = 65535;
  EXPECT_TRUE(msg.Encode(buf.data(), len));
  buf.resize(len);
  return buf;
}

u32 PostMsg(u16 ins, const std::vector<u8>& bytes) {
  return NexPost(MAKEIID(kApp, ins), EV_MT_MSG, bytes.data(), static_cast<u16>(bytes.size()), 0,
                 MAKEIID(0, NEX_INS_ALIAS), 0);
}

class AbstractInsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMtMsgLib();
    ctx_.clock = &clock_;
    g_ctx = &ctx_;
    TNexInitParam p;
    NexInitParamSetDefault(&p);
    ASSERT_TRUE(NexInitEx(&p));
  }
  void TearDown() override {
    if (NexAppExists(kApp)) {
      ctx_.holdDaemon = false;
      NexPost(MAKEIID(kApp, NEX_INS_DAEMON), NEX_QUIT);
      Eventually([&] { return !NexAppExists(kApp) && !app_.m_bTaskRunning; });
    }
    NexQuit();
    g_ctx = nullptr;
    lcprintfoff();
    mttracemsg(100000, 0);
  }
  void Start(u32 param = 42) {
    size_t before = ctx_.journal.Count("init:");
    ASSERT_TRUE(CreateApp(&app_, "abstest", kApp, 100, 200, 0, param));
    ASSERT_TRUE(ctx_.journal.Wait("init:", before + 3));
  }
  // Returns once instance ins has worked off what was posted to it before.
  void Settle(u16 ins) {
    std::string name = "Ev_MT_Settle" + std::to_string(++settles_) + "_Ntf";
    PostMsg(ins, Encoded(name));
    ASSERT_TRUE(ctx_.journal.Wait("msg:" + std::to_string(ins) + ":" + name));
  }
  int settles_ = 0;

  nex::ManualClock clock_;
  nex::ScopedClock scope_{&clock_};
  Ctx ctx_;
  CTestApp app_;
};

TEST_F(AbstractInsTest, CreateStartsDaemonThenEachInstanceOnce) {
  Start(42);
  std::vector<std::string> all = ctx_.journal.All();
  ASSERT_EQ(4u, all.size());
  EXPECT_EQ("dinit:42", all[0]);
  EXPECT_EQ("init:1:42", all[1]);
  EXPECT_EQ("init:2:42", all[2]);
  EXPECT_EQ("init:3:42", all[3]);
  EXPECT_EQ(MT_INS_STATE_RUNNING, static_cast<CTestIns*>(app_.GetInstance(2))->m_emInsState.load());
  // A second start to a running instance, a stop to an idle one: nothing.
  u32 again = 7;
  NexPost(MAKEIID(kApp, 2), EV_MT_INS_START, &again, 4);
  NexPost(MAKEIID(kApp, 3), EV_MT_INS_STOP);
  NexPost(MAKEIID(kApp, 3), EV_MT_INS_STOP);
  ASSERT_TRUE(ctx_.journal.Wait("exit:3"));
  PostMsg(3, Encoded("Ev_MT_AfterStop_Ntf"));
  PostMsg(2, Encoded("Ev_MT_Marker_Ntf"));
  ASSERT_TRUE(ctx_.journal.Wait("msg:2:Ev_MT_Marker_Ntf"));
  EXPECT_EQ(1u, ctx_.journal.Count("init:2"));
  EXPECT_EQ(1u, ctx_.journal.Count("exit:3"));
  EXPECT_EQ(0u, ctx_.journal.Count("msg:3"));
  EXPECT_FALSE(CreateApp(&app_, "abstest", kApp, 100, 200, 0, 0));  // the id is taken
  EXPECT_FALSE(CreateApp(nullptr, "x", kApp + 1, 100, 200, 0, 0));
  EXPECT_FALSE(CreateApp(&app_, nullptr, kApp + 1, 100, 200, 0, 0));
}

TEST_F(AbstractInsTest, IdleInstanceDropsMessagesWithoutDecoding) {
  ctx_.initResult = FALSE;
  Start();
  u32 bad = MtAbstractInsBadMsgGet();
  std::vector<u8> garbage = {0xFF, 0xFF, 0xFF};
  PostMsg(1, garbage);
  PostMsg(1, Encoded("Ev_MT_Idle_Ntf"));
  // A daemon message is the marker that the instance's queue has been worked off.
  PostMsg(NEX_INS_DAEMON, Encoded("Ev_MT_Marker_Ntf"));
  ASSERT_TRUE(ctx_.journal.Wait("dmsg:Ev_MT_Marker_Ntf"));
  EXPECT_EQ(0u, ctx_.journal.Count("msg:"));
  EXPECT_EQ(bad, MtAbstractInsBadMsgGet());
  EXPECT_EQ(MT_INS_STATE_IDLE, static_cast<CTestIns*>(app_.GetInstance(1))->m_emInsState.load());
}

TEST_F(AbstractInsTest, UndecodableMessagesAreDroppedCountedAndLogged) {
  Start();
  Lines lines;
  u32 bad = MtAbstractInsBadMsgGet();
  // An envelope whose second body names a type nobody knows.
  mt::TMessage env;
  env.mutable_header()->set_msg_id("Ev_MT_Unknown_Ntf");
  mt::TU32 v;
  v.set_value(1);
  env.add_body()->set_name("mt.TU32");
  env.mutable_body(0)->set_content(v.SerializeAsString());
  env.add_body()->set_name("mt.NoSuchType");
  std::string unknown = env.SerializeAsString();
  PostMsg(1, std::vector<u8>(unknown.begin(), unknown.end()));
  PostMsg(1, std::vector<u8>{0x0A, 0x7F, 0x01});   // truncated
  NexPost(MAKEIID(kApp, 1), EV_MT_MSG);              // no content at all
  PostMsg(1, Encoded("Ev_MT_Good_Ntf", &v));
  ASSERT_TRUE(ctx_.journal.Wait("msg:1:Ev_MT_Good_Ntf"));
  EXPECT_EQ(0u, ctx_.journal.Count("msg:1:Ev_MT_Unknown_Ntf"));
  EXPECT_EQ(bad + 3, MtAbstractInsBadMsgGet());
  EXPECT_TRUE(lines.log.Has("drop undecodable msg(name:Ev_MT_Unknown_Ntf"));
  EXPECT_TRUE(lines.log.Has("drop undecodable msg(name:, len:3,"));
  EXPECT_EQ(3u, lines.log.Count("drop undecodable msg"));
  // Dropped messages do not enter the last-messages list.
  EXPECT_EQ((std::vector<std::string>{"Ev_MT_Good_Ntf"}),
            static_cast<CTestIns*>(app_.GetInstance(1))->GetLastMsgList());
  EXPECT_EQ("msg:1:Ev_MT_Good_Ntf,mt.TU32", ctx_.journal.All().back());
}

TEST_F(AbstractInsTest, LastMessagesKeepTheNewestTwenty) {
  Start();
  for (int i = 1; i <= 21; i++) PostMsg(2, Encoded("Ev_MT_N" + std::to_string(i) + "_Ntf"));
  PostMsg(NEX_INS_DAEMON, Encoded("Ev_MT_D_Ntf"));
  ASSERT_TRUE(ctx_.journal.Wait("msg:2:Ev_MT_N21_Ntf"));
  ASSERT_TRUE(ctx_.journal.Wait("dmsg:Ev_MT_D_Ntf"));
  std::vector<std::string> last = static_cast<CTestIns*>(app_.GetInstance(2))->GetLastMsgList();
  ASSERT_EQ(20u, last.size());
  EXPECT_EQ("Ev_MT_N2_Ntf", last.front());
  EXPECT_EQ("Ev_MT_N21_Ntf", last.back());
  // The daemon enters a message in its list after its handler ran.
  CTestIns* daemon = static_cast<CTestIns*>(app_.GetInstance(NEX_INS_DAEMON));
  EXPECT_TRUE(Eventually([&] { return !daemon->GetLastMsgList().empty(); }));
  EXPECT_EQ((std::vector<std::string>{"Ev_MT_D_Ntf"}), daemon->GetLastMsgList());
  Lines lines;
  lcprintfon();
  static_cast<CTestIns*>(app_.GetInstance(2))->ShowLastMsg();
  EXPECT_EQ(20u, lines.log.Count("Ev_MT_N"));
}

TEST_F(AbstractInsTest, HandlerMapsAndTimers) {
  CTestHandler none(nullptr);
  none.SetTimer(CTestHandler::kTimer, 10, 0);  // nothing to arm it on
  none.KillTimer(CTestHandler::kTimer);
  CMtMsg msg;
  msg.SetMsgId("Ev_MT_Test_Cmd");
  EXPECT_EQ(7u, none.HandleMsg(&msg, 0, 0));
  msg.SetMsgId("Ev_MT_Nobody_Cmd");
  EXPECT_EQ(0u, none.HandleMsg(&msg, 0, 0));
  EXPECT_EQ(0u, none.HandleMsg(nullptr, 0, 0));
  EXPECT_TRUE(none.IsMsgRegistered("Ev_MT_Test_Cmd"));
  EXPECT_EQ(1u, none.UnRegMsgHandler("Ev_MT_Test_Cmd"));
  EXPECT_EQ(1u, none.UnRegMsgHandler("Ev_MT_Test_Cmd"));
  EXPECT_FALSE(none.IsMsgRegistered("Ev_MT_Test_Cmd"));
  EXPECT_TRUE(none.IsNexEventRegistered(CTestHandler::kTimer));
  none.ClearNexEventMap();
  EXPECT_FALSE(none.IsNexEventRegistered(CTestHandler::kTimer));
  CMessage nexMsg{};
  nexMsg.event = CTestHandler::kTimer;
  EXPECT_EQ(0u, none.HandleNexMsg(&nexMsg));

  Start();
  CTestHandler& h = static_cast<CTestIns*>(app_.GetInstance(1))->handler;
  h.SetTimer(CTestHandler::kTimer, 500, 0);
  h.SetTimer(CTestHandler::kTimer + 1, 500, 0);  // not in the event map: handed on raw
  clock_.AdvanceMs(650);
  ASSERT_TRUE(ctx_.journal.Wait("timer:4321"));
  ASSERT_TRUE(ctx_.journal.Wait("nex:4322"));
  h.SetTimer(CTestHandler::kTimer, 500, 0);
  h.KillTimer(CTestHandler::kTimer);
  clock_.AdvanceMs(1000);
  ASSERT_TRUE(nextest::WaitTimerPasses());  // a late expiry would be posted by now,
  PostMsg(1, Encoded("Ev_MT_Marker_Ntf"));  // and handled before the marker
  ASSERT_TRUE(ctx_.journal.Wait("msg:1:Ev_MT_Marker_Ntf"));
  EXPECT_EQ(1u, ctx_.journal.Count("timer:"));
}

// Only the expiry of the latest arming counts, once: one of an earlier
// arming, of a killed timer or of another timer does not.
TEST_F(AbstractInsTest, AStampedTimerTakesOnlyTheExpiryOfItsLatestArming) {
  CTestHandler none(nullptr);
  CMtStampedTimer timer(CTestHandler::kTimer);
  // An expiry of that event whose content is *stamp.
  auto expiry = [](u32 event, u64* stamp, u16 length = sizeof(u64)) {
    CMessage m{};
    m.event = event;
    m.content = reinterpret_cast<u8*>(stamp);
    m.length = length;
    return m;
  };
  EXPECT_FALSE(timer.IsArmed());
  timer.Arm(&none, 100);
  u64 first = timer.Stamp();
  ASSERT_NE(0u, first);
  timer.Arm(&none, 100);
  u64 second = timer.Stamp();
  EXPECT_NE(first, second);
  const struct {
    const char* what;
    CMessage msg;
  } refused[] = {
      {"an earlier arming", expiry(CTestHandler::kTimer, &first)},
      {"another timer", expiry(CTestHandler::kTimer + 1, &second)},
      {"a short content", expiry(CTestHandler::kTimer, &second, 4)},
  };
  for (const auto& r : refused) {
    CMessage m = r.msg;
    EXPECT_FALSE(timer.TakeExpiry(&m)) << r.what;
  }
  EXPECT_FALSE(timer.TakeExpiry(nullptr));
  EXPECT_TRUE(timer.IsArmed());
  CMessage latest = expiry(CTestHandler::kTimer, &second);
  EXPECT_TRUE(timer.TakeExpiry(&latest));
  EXPECT_FALSE(timer.IsArmed());
  EXPECT_FALSE(timer.TakeExpiry(&latest)) << "taken once";
  timer.Arm(&none, 100);
  u64 third = timer.Stamp();
  CMessage killed = expiry(CTestHandler::kTimer, &third);
  timer.Cancel(&none);
  EXPECT_FALSE(timer.TakeExpiry(&killed));
  EXPECT_EQ(0u, timer.Stamp());
}

TEST_F(AbstractInsTest, TraceComparesMilliseconds) {
  Start();
  Lines lines;
  // Handling takes 50 ms (5 ticks): a 40 ms threshold traces it.
  ctx_.spendMs = 50;
  mttracemsg(40, 0);
  PostMsg(1, Encoded("Ev_MT_Slow_Ntf"));
  ASSERT_TRUE(Eventually([&] { return lines.console.Has("msg->Ev_MT_Slow_Ntf, dwIntv->50"); }));
  EXPECT_TRUE(lines.console.Has("rcvapp:" + std::to_string(kApp) + ", rcvins:1, msg->Ev_MT_Slow_Ntf"));
  mttracemsg(60, 0);
  PostMsg(1, Encoded("Ev_MT_Quick_Ntf"));
  Settle(1);
  ctx_.spendMs = 0;
  mttracemsg(0, kApp + 1);  // another application only
  PostMsg(1, Encoded("Ev_MT_Other_Ntf"));
  Settle(1);
  mttracemsg(0, 0);
  PostMsg(2, Encoded("Ev_MT_Any_Ntf"));
  ASSERT_TRUE(Eventually([&] { return lines.console.Has("msg->Ev_MT_Any_Ntf, dwIntv->0"); }));
  EXPECT_FALSE(lines.console.Has("Ev_MT_Quick_Ntf"));
  EXPECT_FALSE(lines.console.Has("Ev_MT_Other_Ntf"));
  EXPECT_TRUE(lines.console.Has("g_dwThreshold->60, g_wAppId->0"));
}

TEST_F(AbstractInsTest, QuitAppReportsWhetherTheAppWentAway) {
  EXPECT_FALSE(QuitApp(nullptr));
  Start();
  Lines lines;
  lcprintfon();
  ASSERT_TRUE(QuitApp(&app_));
  EXPECT_FALSE(NexAppExists(kApp));
  // Gone means the task has ended too: the object may be created again at once.
  EXPECT_FALSE(app_.m_bTaskRunning);
  EXPECT_EQ(3u, ctx_.journal.Count("exit:"));
  EXPECT_EQ(1u, ctx_.journal.Count("dexit"));
  EXPECT_TRUE(lines.log.Has("[QuitApp abstest 240] start QuitApp"));
  EXPECT_TRUE(lines.log.Has("[QuitApp 240] quit success, dwTime="));
  ASSERT_TRUE(Eventually([&] { return !app_.m_bTaskRunning; }));

  // The same object starts again, and now its daemon does not end the task.
  ctx_.holdDaemon = true;
  Start();
  std::atomic<bool> done{false};
  BOOL32 result = TRUE;
  std::thread quitter([&] {
    result = QuitApp(&app_);
    done = true;
  });
  // 101 waits of 100 ms on the manual clock, without waiting for them.
  for (int i = 0; i < 2000 && !Eventually([&] { return done.load(); }, 2); i++) clock_.AdvanceMs(20);
  quitter.join();
  EXPECT_FALSE(result);
  EXPECT_TRUE(NexAppExists(kApp));
  EXPECT_TRUE(lines.log.Has("[QuitApp 240] in while NexGetAppPriority, time=100..."));
  EXPECT_FALSE(lines.log.Has("time=101..."));
  EXPECT_TRUE(lines.log.Has("[QuitApp 240] quit failed, dwTime=101"));
}

}  // namespace
