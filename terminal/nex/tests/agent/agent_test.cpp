// The test agents driven the way a test tool on another node drives them:
// the process connects a node to the agents' own listener on loopback and
// talks to them through it. Time runs on a ManualClock.
//
// A same-process tool must not hold its synchronous send while an agent runs
// NexSend (modes 2 and 3): both queue on the one global send. Those
// parameters are posted, and the tool waits for the agents to go idle.
#include <sys/socket.h>

#include <ctime>

#include "agent/agent_tool.h"
#include "core/nexcore.h"
#include "coretest/nexcoretest.h"
#include "coretest/timer_passes.h"
#include "nexlog/nexlog_internal.h"
#include "nexlog/nextelnet_internal.h"
#include "nimbotest/loopback.h"

namespace agenttest {
namespace {

u32 StateOf(u16 app, u16 ins) {
  CApp* a = NexAppLookup(app);
  u32 s = 0xFFFF;
  if (a != nullptr) s = a->GetInstance(ins)->CurState();
  NexAppRelease(a);
  return s;
}

// The expiries the timer task posted to the app. The app is not held
// meanwhile: the timer task takes it to post.
u32 TimersFired(u16 app) {
  CApp* a = NexAppLookup(app);
  const u32 n = a != nullptr ? a->GetTimerProcessedNum() : 0;
  NexAppRelease(a);
  return n;
}

std::string AppName(u16 app) {
  CApp* a = NexAppLookup(app);
  std::string name = a != nullptr && a->GetAppName() != nullptr ? a->GetAppName() : "";
  NexAppRelease(a);
  return name;
}

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TNexInitParam p;
    NexInitParamSetDefault(&p);
    p.dwMaxNodes = 64;
    ASSERT_TRUE(NexInitEx(&p));
  }
  void TearDown() override { NexQuit(); }

  // Moves the clock in 10 ms steps (short real pauses between them) until
  // pred holds; false after maxMs of clock time.
  bool Drive(const std::function<bool()>& pred, u32 maxMs = 5000) {
    for (u32 moved = 0; moved <= maxMs; moved += 10) {
      if (pred()) return true;
      clock_.AdvanceMs(10);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return pred();
  }

  nex::ManualClock clock_;
  nex::ScopedClock scope_{&clock_};
};

class AgentTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    port_ = static_cast<u16>(NexAgentStart(0));
    ASSERT_NE(0, port_);
    tool_.node = LoopbackConnect(port_);
    ASSERT_NE(0u, tool_.node);
    // The accepted end is the node the agents see the tool on.
    ASSERT_TRUE(Eventually([] { return NodesInUse() == 2; }));
  }

  // Prepares a receiver and a sender, runs the sender's parameters and
  // waits until both are idle again. One batch needs no clock; sends with a
  // time-out then never race a moving clock.
  void RunComm(u32 rcvIid, u32 sndIid, CommPlan plan) {
    ASSERT_EQ(NEX_AGENT_IDENT_LEN, tool_.Prepare(rcvIid, NEX_AGENT_TEST_COMM).size());
    ASSERT_EQ(NEX_AGENT_IDENT_LEN, tool_.Prepare(sndIid, NEX_AGENT_TEST_COMM).size());
    plan.role = 0;
    ASSERT_EQ(0u, tool_.Send(rcvIid, NEX_AGENT_EV_PARAM, CommParam(plan)));
    plan.role = 1;
    Bytes param = CommParam(plan);
    if (plan.mode == 2 || plan.mode == 3)
      ASSERT_EQ(0u, tool_.Post(sndIid, NEX_AGENT_EV_PARAM, param));
    else
      ASSERT_EQ(0u, tool_.Send(sndIid, NEX_AGENT_EV_PARAM, param));
    auto idle = [&] {
      return StateOf(GETAPP(rcvIid), GETINS(rcvIid)) == 0 &&
             StateOf(GETAPP(sndIid), GETINS(sndIid)) == 0;
    };
    if (plan.batches > 1) {
      // Each later batch waits on the sender's timer. The clock moves in
      // 10 ms steps only while that timer is armed and not yet fired (each
      // step once the timer task has posted what fell due), so a batch runs
      // at the time it fell due, however slow the machine.
      const u16 sender = GETAPP(sndIid);
      for (u32 b = 1; b < plan.batches; b++) {
        ASSERT_TRUE(Eventually([&] { return NexTimerCountApp(sender) > 0; }, 10000)) << "batch " << b;
        const u32 fired = TimersFired(sender);
        for (u32 moved = 0; TimersFired(sender) == fired && moved <= 5000; moved += 10) {
          clock_.AdvanceMs(10);
          ASSERT_TRUE(nextest::WaitTimerPasses());
        }
        ASSERT_NE(fired, TimersFired(sender)) << "batch " << b << " never fell due";
      }
    }
    ASSERT_TRUE(Eventually(idle, 10000));
  }

  u16 port_ = 0;
  Tool tool_;
};

// ---- Start ---------------------------------------------------------------------

TEST_F(AgentTest, StartCreatesBothAgentsWithTheirAliasesAndQuietLevels) {
  struct Row {
    u16 app;
    const char* name;
    const char* daemon;
    const char* fmt;
  };
  const Row rows[] = {{kSvr, "NexTestServer", "NexServerDaemon", "svrInst%d"},
                      {kClt, "NexTestClient", "NexClientDaemon", "cltInst%d"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.name, AppName(r.app));
    CApp* a = NexAppLookup(r.app);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(10u, a->GetInstanceNumber());
    EXPECT_EQ(20u, a->GetMaxAliasLen());
    EXPECT_EQ(0, a->GetScrnLogLevel() + a->GetFileLogLevel());
    EXPECT_EQ(0, a->GetScrnTrcFlag() + a->GetFileTrcFlag());
    std::string d = Alias(r.daemon);
    EXPECT_EQ(a->GetInstance(NEX_INS_DAEMON),
              a->FindInstByAlias(d.data(), static_cast<u8>(d.size())));
    for (int i = 1; i <= 10; i++) {
      char text[16];
      snprintf(text, sizeof(text), r.fmt, i);
      std::string al = Alias(text);
      EXPECT_EQ(a->GetInstance(static_cast<u16>(i)),
                a->FindInstByAlias(al.data(), static_cast<u8>(al.size())))
          << text;
      // Without the terminating zero it is another alias.
      EXPECT_EQ(nullptr, a->FindInstByAlias(text, static_cast<u8>(strlen(text))));
    }
    NexAppRelease(a);
  }
}

TEST_F(AgentTest, PrepareAnswersTheIdentityAndEntersTheStateOfTheKind) {
  Bytes id = tool_.Prepare(MAKEIID(kSvr, 10), NEX_AGENT_TEST_COMM);
  ASSERT_EQ(28u, id.size());
  EXPECT_EQ(MAKEIID(kSvr, 10), Get32(id, 0));
  EXPECT_EQ(10, id[4]);
  EXPECT_EQ(Alias("svrInst10"), std::string(id.begin() + 5, id.begin() + 15));
  for (size_t i = 15; i < 28; i++) EXPECT_EQ(0, id[i]) << i;

  struct Row {
    Bytes content;
    u32 state;
  };
  const Row rows[] = {
      {Kind(NEX_AGENT_TEST_TIMER), NEX_AGENT_STATE_TIMER},
      {Kind(NEX_AGENT_TEST_COMM), NEX_AGENT_STATE_COMM},
      {Kind(NEX_AGENT_TEST_LOG), NEX_AGENT_STATE_LOG},
      {Kind(5), NEX_AGENT_STATE_IDLE},         // another kind changes nothing
      {Bytes{0, 0, 8}, NEX_AGENT_STATE_IDLE},  // too short for a kind
      {Bytes{}, NEX_AGENT_STATE_IDLE},
  };
  for (const Row& r : rows) {
    Bytes reply;
    ASSERT_EQ(0u, tool_.Send(MAKEIID(kClt, 3), NEX_AGENT_EV_PREPARE, r.content, &reply));
    ASSERT_EQ(28u, reply.size());
    EXPECT_EQ(MAKEIID(kClt, 3), Get32(reply, 0));
    EXPECT_EQ(Alias("cltInst3"), std::string(reply.begin() + 5, reply.begin() + 5 + reply[4]));
    EXPECT_EQ(r.state, StateOf(kClt, 3));
    // The results request ends any test.
    tool_.Results(MAKEIID(kClt, 3), NEX_AGENT_TEST_COMM);
    EXPECT_EQ(0u, StateOf(kClt, 3));
  }
  // A results request without a readable kind has nothing to answer.
  Bytes none;
  tool_.Prepare(MAKEIID(kClt, 3), NEX_AGENT_TEST_TIMER);
  EXPECT_EQ(9u, tool_.Send(MAKEIID(kClt, 3), NEX_AGENT_EV_RESULT, Bytes{0, 0, 7}, &none));
  EXPECT_EQ(9u, tool_.Send(MAKEIID(kClt, 3), NEX_AGENT_EV_RESULT, Kind(42), &none));
  EXPECT_EQ(0u, StateOf(kClt, 3));
}

TEST_F(AgentTest, ASecondStartLeavesTheRunningAgentsAlone) {
  tool_.Prepare(MAKEIID(kSvr, 1), NEX_AGENT_TEST_COMM);
  NexSetLogLevel(kSvr, 5, 6);
  nextest::LogCapture log;
  EXPECT_EQ(0u, NexAgentStart(port_));  // the port is taken by the first start
  EXPECT_TRUE(log.Has("Nex: app120 create twice, maybe cause to unexpected issue."));
  EXPECT_TRUE(log.Has("Nex: app121 create twice, maybe cause to unexpected issue."));
  EXPECT_EQ(NEX_AGENT_STATE_COMM, StateOf(kSvr, 1));
  CApp* a = NexAppLookup(kSvr);
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(5, a->GetFileLogLevel());
  EXPECT_EQ(6, a->GetScrnLogLevel());
  NexAppRelease(a);
  EXPECT_EQ(28u, tool_.Prepare(MAKEIID(kSvr, 2), NEX_AGENT_TEST_COMM).size());
}

TEST_F(PlatformTest, ConsoleStartWithTheRestAppCreatesOnlyTheServer) {
  nextest::App<1> rest(kClt, 100, "rest");
  NexSetLogLevel(kClt, 7, 7);
  nextest::LogCapture log;
  u16 port = nimbotest::FreePort(SOCK_STREAM);
  std::string line = "NexAgentStart " + std::to_string(port);
  EXPECT_EQ(emNexRunDone, NexCmdRun(line.c_str(), static_cast<u32>(line.size())));
  EXPECT_EQ("NexTestServer", AppName(kSvr));
  EXPECT_EQ("rest", AppName(kClt));
  EXPECT_TRUE(log.Has("Nex: app121 create twice, maybe cause to unexpected issue."));
  CApp* a = NexAppLookup(kClt);
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(7, a->GetScrnLogLevel());
  std::string al = Alias("cltInst1");
  EXPECT_EQ(nullptr, a->FindInstByAlias(al.data(), static_cast<u8>(al.size())));
  NexAppRelease(a);
  // The server listens on the port given.
  Tool tool{LoopbackConnect(port)};
  ASSERT_NE(0u, tool.node);
  Bytes id = tool.Prepare(MAKEIID(kSvr, 1), NEX_AGENT_TEST_COMM);
  ASSERT_EQ(28u, id.size());
  EXPECT_EQ(MAKEIID(kSvr, 1), Get32(id, 0));
  // Stopping the agents does not touch the other app of id 121.
  NexAgentStop();
  EXPECT_FALSE(NexAppExists(kSvr));
  EXPECT_EQ("rest", AppName(kClt));
}

// ---- Communication test ------------------------------------------------------------

TEST_F(AgentTest, TwoBatchesOfFiveInMode4CycleTheLengthsAndAllArrive) {
  CommPlan s;
  s.dstIid = MAKEIID(kSvr, 1);
  s.alias = Alias("svrInst1");
  s.mode = 4;
  s.batches = 2;
  s.intervalMs = 100;
  s.perBatch = 5;
  s.minLen = 100;
  s.maxLen = 102;
  s.dataLen = 102;
  RunComm(MAKEIID(kSvr, 1), MAKEIID(kClt, 1), s);
  std::vector<u32> snd = tool_.Results(MAKEIID(kClt, 1), NEX_AGENT_TEST_COMM);
  std::vector<u32> rcv = tool_.Results(MAKEIID(kSvr, 1), NEX_AGENT_TEST_COMM);
  ASSERT_EQ(11u, snd.size());
  ASSERT_EQ(11u, rcv.size());
  // 100 101 102 100 101 | 102 100 101 102 100
  const u32 bytes = 3 * (100 + 101 + 102) + 100;
  EXPECT_EQ(2u, snd[kBatches]);
  EXPECT_EQ(10u, snd[kTried]);
  EXPECT_EQ(10u, snd[kAccepted]);
  EXPECT_EQ(0u, snd[kTimeouts]);
  EXPECT_EQ(bytes, snd[kBytesAccepted]);
  // The second batch waits for the interval on the clock.
  EXPECT_GE(snd[kSendMs], 100u);
  EXPECT_LE(snd[kSendMs], 400u);
  EXPECT_EQ(0u, snd[kLenErr] + snd[kContentErr]);  // echoes counted on the sender side
  EXPECT_EQ(10u, rcv[kRecv]);
  EXPECT_EQ(bytes, rcv[kBytesRecv]);
  EXPECT_EQ(0u, rcv[kLenErr]);
  EXPECT_EQ(0u, rcv[kContentErr]);
  EXPECT_GE(rcv[kRecvMs], 100u);
  EXPECT_EQ(0u, rcv[kTried]);
}

TEST_F(AgentTest, EveryModeLocallyAndOverANode) {
  struct Row {
    u8 mode;
    bool overNode;
    u16 dataLen;
  };
  std::vector<Row> rows;
  for (u8 m = 0; m < 8; m++) {
    rows.push_back({m, false, 12});
    rows.push_back({m, true, 12});
  }
  // Data shorter than the messages: the sender still covers every length.
  rows.push_back({4, false, 3});
  rows.push_back({6, true, 0});
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << int(r.mode) << (r.overNode ? " node" : " local")
                                    << " data " << r.dataLen);
    CommPlan s;
    s.dstIid = MAKEIID(kSvr, 2);
    s.alias = Alias("svrInst2");
    s.mode = r.mode;
    s.perBatch = 6;
    s.minLen = 10;
    s.maxLen = 12;
    s.dataLen = r.dataLen;
    if (r.overNode) {
      s.svrIp = INADDR_LOOPBACK;
      s.svrPort = port_;
    }
    RunComm(MAKEIID(kSvr, 2), MAKEIID(kClt, 2), s);
    std::vector<u32> snd = tool_.Results(MAKEIID(kClt, 2), NEX_AGENT_TEST_COMM);
    std::vector<u32> rcv = tool_.Results(MAKEIID(kSvr, 2), NEX_AGENT_TEST_COMM);
    ASSERT_EQ(11u, snd.size());
    ASSERT_EQ(11u, rcv.size());
    EXPECT_EQ(1u, snd[kBatches]);
    EXPECT_EQ(6u, snd[kTried]);
    EXPECT_EQ(6u, snd[kAccepted]);
    EXPECT_EQ(0u, snd[kTimeouts]);
    EXPECT_EQ(66u, snd[kBytesAccepted]);
    EXPECT_EQ(6u, rcv[kRecv]);
    EXPECT_EQ(66u, rcv[kBytesRecv]);
    EXPECT_EQ(0u, rcv[kLenErr]);
    EXPECT_EQ(0u, rcv[kContentErr]);
    // The receiver dropped the sender's node at the end; only the tool's stay.
    EXPECT_TRUE(Eventually([] { return NodesInUse() == 2; }));
  }
}

TEST_F(AgentTest, AModeWithoutAnOperationOnlyCountsAndUnreachableServerEndsTheStart) {
  CommPlan s;
  s.dstIid = MAKEIID(kSvr, 3);
  s.alias = Alias("svrInst3");
  s.mode = 8;
  s.perBatch = 4;
  s.minLen = 5;
  s.maxLen = 5;
  s.dataLen = 5;
  RunComm(MAKEIID(kSvr, 3), MAKEIID(kClt, 3), s);
  std::vector<u32> snd = tool_.Results(MAKEIID(kClt, 3), NEX_AGENT_TEST_COMM);
  EXPECT_EQ(4u, snd[kTried]);
  EXPECT_EQ(0u, snd[kAccepted]);
  EXPECT_EQ(0u, tool_.Results(MAKEIID(kSvr, 3), NEX_AGENT_TEST_COMM)[kRecv]);

  // A server that refuses: nothing is sent, not even to a local app.
  s.mode = 4;
  s.svrIp = INADDR_LOOPBACK;
  s.svrPort = nimbotest::FreePort(SOCK_STREAM);
  tool_.Prepare(MAKEIID(kSvr, 3), NEX_AGENT_TEST_COMM);
  tool_.Prepare(MAKEIID(kClt, 3), NEX_AGENT_TEST_COMM);
  s.role = 0;
  tool_.Send(MAKEIID(kSvr, 3), NEX_AGENT_EV_PARAM, CommParam(s));
  s.role = 1;
  NexSetLogLevel(kClt, 1, 1);
  nextest::LogCapture log;
  tool_.Send(MAKEIID(kClt, 3), NEX_AGENT_EV_PARAM, CommParam(s));
  EXPECT_TRUE(log.Has("NexAgent: connect to server failed.\n"));
  EXPECT_EQ(0u, tool_.Results(MAKEIID(kClt, 3), NEX_AGENT_TEST_COMM)[kTried]);
  EXPECT_EQ(0u, tool_.Results(MAKEIID(kSvr, 3), NEX_AGENT_TEST_COMM)[kRecv]);
}

TEST_F(AgentTest, LengthAndContentChecksCountDeviations) {
  // The tool plays the sender: it posts data events to a prepared receiver.
  CommPlan s;
  s.minLen = 4;
  s.maxLen = 5;
  tool_.Prepare(MAKEIID(kSvr, 4), NEX_AGENT_TEST_COMM);
  ASSERT_EQ(0u, tool_.Send(MAKEIID(kSvr, 4), NEX_AGENT_EV_PARAM, CommParam(s)));
  NexSetLogLevel(kSvr, 1, 1);
  nextest::LogCapture log;
  const Bytes ref = {1, 2, 3, 4, 5};
  ASSERT_EQ(0u, tool_.Post(MAKEIID(kSvr, 4), NEX_AGENT_EV_CHECKBUF, ref));
  ASSERT_EQ(0u, tool_.Post(MAKEIID(kSvr, 4), NEX_AGENT_EV_DATA, Bytes{1, 2, 3, 4}));     // ok
  ASSERT_EQ(0u, tool_.Post(MAKEIID(kSvr, 4), NEX_AGENT_EV_DATA, Bytes{1, 2, 3, 9, 5}));  // content
  ASSERT_EQ(0u, tool_.Post(MAKEIID(kSvr, 4), NEX_AGENT_EV_DATA, Bytes{1, 2, 3, 4, 5}));  // length
  ASSERT_EQ(0u, tool_.Post(MAKEIID(kSvr, 4), NEX_AGENT_EV_DATA, Bytes{1, 2, 3, 4}));     // ok again
  std::vector<u32> rcv = tool_.Results(MAKEIID(kSvr, 4), NEX_AGENT_TEST_COMM);
  EXPECT_EQ(4u, rcv[kRecv]);
  EXPECT_EQ(18u, rcv[kBytesRecv]);
  EXPECT_EQ(1u, rcv[kLenErr]);
  EXPECT_EQ(1u, rcv[kContentErr]);
  EXPECT_TRUE(log.Has("Length error in NexRxTest(), exptLen=4, actLen=5\n"));
}

// ---- Timer test -------------------------------------------------------------------------

TEST_F(AgentTest, TimerTestsCountExpiriesOnTheClock) {
  struct Row {
    const char* name;
    u32 mode;
    u32 number;
    u32 intervalMs;
    int absInS;  // mode 0: the date this far ahead
    u32 expiries;
    u32 minElapsed;
    u32 maxElapsed;
    u32 driveMs;
  };
  const Row rows[] = {
      {"repeated", 1, 3, 200, 0, 3, 600, 1200, 3000},
      {"many timers", 3, 4, 50, 0, 4, 90, 400, 3000},
      {"set and kill", 2, 2, 40, 0, 0, 0, 0, 1000},
      {"absolute", 0, 1, 0, 3, 1, 2000, 9000, 12000},
      {"unknown mode", 9, 1, 10, 0, 0, 0, 0, 500},
  };
  u16 ins = 1;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    u32 iid = MAKEIID(kClt, ins++);
    tool_.Prepare(iid, NEX_AGENT_TEST_TIMER);
    u16 date[6] = {};
    if (r.mode == 0) {
      time_t when = static_cast<time_t>(nex::WallSeconds() + r.absInS);
      tm lt{};
      localtime_r(&when, &lt);
      const u16 d[6] = {u16(lt.tm_year + 1900), u16(lt.tm_mon + 1), u16(lt.tm_mday),
                        u16(lt.tm_hour),        u16(lt.tm_min),     u16(lt.tm_sec)};
      memcpy(date, d, sizeof(date));
    }
    CApp* a = NexAppLookup(kClt);
    ASSERT_NE(nullptr, a);
    u32 before = a->GetTimerProcessedNum();
    NexAppRelease(a);
    ASSERT_EQ(
        0u, tool_.Send(iid, NEX_AGENT_EV_PARAM, TimerParam(r.number, r.mode, r.intervalMs, date)));
    // Timer tracing is on for the app while the test runs.
    a = NexAppLookup(kClt);
    EXPECT_EQ(NEX_TRC_TIMER, a->GetScrnTrcFlag());
    EXPECT_EQ(0u, a->GetFileTrcFlag());
    NexAppRelease(a);
    auto expired = [&] {
      CApp* app = NexAppLookup(kClt);
      u32 n = app != nullptr ? app->GetTimerProcessedNum() - before : 0;
      NexAppRelease(app);
      return n;
    };
    if (r.expiries != 0) {
      ASSERT_TRUE(Drive([&] { return expired() >= r.expiries; }, r.driveMs));
    } else {
      Drive([] { return false; }, r.driveMs);
    }
    // Taking the queue lock once: the last expiry is in the mailbox by then.
    NexTimerCountApp(kClt);
    std::vector<u32> res = tool_.Results(iid, NEX_AGENT_TEST_TIMER);
    ASSERT_EQ(2u, res.size());
    EXPECT_EQ(r.expiries, res[0]);
    EXPECT_EQ(r.expiries, expired());
    EXPECT_GE(res[1], r.minElapsed);
    EXPECT_LE(res[1], r.maxElapsed);
  }
}

TEST_F(AgentTest, TimerExpiryLinesGoThroughTheAppLog) {
  NexSetScrnLogLevel(kClt, 1);
  nextest::LogCapture log;
  tool_.Prepare(MAKEIID(kClt, 9), NEX_AGENT_TEST_TIMER);
  tool_.Send(MAKEIID(kClt, 9), NEX_AGENT_EV_PARAM, TimerParam(2, 1, 100));
  EXPECT_TRUE(Drive([&] { return log.Has("Nex: NEX_TIMER_TEST_TIMER timeout.\n"); }));
  EXPECT_TRUE(log.Has("app 121, ins 9 set timer 2"));
}

// ---- Log test ---------------------------------------------------------------------------

TEST_F(AgentTest, LogTestReportsWhetherLinesReachedTheLog) {
  struct Row {
    const char* name;
    u8 target;  // non-zero screen
    u8 scope;
    u32 lines;
    u8 setLevel;
    u8 lineLevel;
    u32 reached;
  };
  const Row rows[] = {
      {"app screen", 1, 1, 3, 10, 5, 1},      {"app file", 0, 1, 3, 10, 5, 1},
      {"global screen", 1, 0, 3, 10, 5, 1},   {"global file", 0, 0, 2, 10, 10, 1},
      {"app too verbose", 1, 1, 3, 5, 10, 0}, {"global too verbose", 1, 0, 3, 5, 6, 0},
      {"no scope", 1, 2, 3, 10, 0, 0},        {"no lines", 1, 1, 0, 10, 5, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    NexSetLogLevel(kSvr, 30, 30);
    tool_.Prepare(MAKEIID(kSvr, 5), NEX_AGENT_TEST_LOG);
    u32 scrn = CNexLog::ScrnLogNumGet();
    u32 file = CNexLog::FileLogNumGet();
    ASSERT_EQ(0u, tool_.Send(MAKEIID(kSvr, 5), NEX_AGENT_EV_PARAM,
                             LogParam(r.target, r.scope, r.lines, r.setLevel, r.lineLevel)));
    ASSERT_TRUE(NexLogDrain(2000));
    std::vector<u32> res = tool_.Results(MAKEIID(kSvr, 5), NEX_AGENT_TEST_LOG);
    ASSERT_EQ(2u, res.size());
    EXPECT_EQ(r.reached, res[0]);
    EXPECT_EQ(1u, res[1]);
    if (r.reached != 0) {
      if (r.target != 0)
        EXPECT_GE(CNexLog::ScrnLogNumGet() - scrn, r.lines);
      else
        EXPECT_GE(CNexLog::FileLogNumGet() - file, r.lines);
    }
    // Levels: everything reset to 0, then the one level set.
    CApp* a = NexAppLookup(kSvr);
    ASSERT_NE(nullptr, a);
    u8 appScrn = a->GetScrnLogLevel();
    u8 appFile = a->GetFileLogLevel();
    NexAppRelease(a);
    bool set = r.scope <= 1;
    EXPECT_EQ(set && r.scope == 1 && r.target != 0 ? r.setLevel : 0, appScrn);
    EXPECT_EQ(set && r.scope == 1 && r.target == 0 ? r.setLevel : 0, appFile);
    EXPECT_EQ(set && r.scope == 0 && r.target != 0 ? r.setLevel : 0,
              CNexLog::GlobScrnLogLevelGet());
    EXPECT_EQ(set && r.scope == 0 && r.target == 0 ? r.setLevel : 0,
              CNexLog::GlobFileLogLevelGet());
  }
}

// ---- Bad input ---------------------------------------------------------------------------

TEST_F(AgentTest, ParametersOfAWrongLengthAreIgnored) {
  CommPlan s;
  s.dstIid = MAKEIID(kSvr, 6);
  s.mode = 4;
  s.perBatch = 3;
  s.minLen = 4;
  s.maxLen = 4;
  s.dataLen = 4;
  tool_.Prepare(MAKEIID(kSvr, 6), NEX_AGENT_TEST_COMM);
  tool_.Send(MAKEIID(kSvr, 6), NEX_AGENT_EV_PARAM, CommParam(s));
  s.role = 1;
  Bytes good = CommParam(s);
  Bytes shorter(good.begin(), good.end() - 1);
  Bytes longer = good;
  longer.push_back(0);
  for (const Bytes& bad : {shorter, longer, Bytes{}}) {
    tool_.Prepare(MAKEIID(kClt, 6), NEX_AGENT_TEST_COMM);
    tool_.Send(MAKEIID(kClt, 6), NEX_AGENT_EV_PARAM, bad);
    EXPECT_EQ(NEX_AGENT_STATE_COMM, StateOf(kClt, 6));
    EXPECT_EQ(0u, tool_.Results(MAKEIID(kClt, 6), NEX_AGENT_TEST_COMM)[kTried]);
  }
  EXPECT_EQ(NEX_AGENT_STATE_COMM, StateOf(kSvr, 6));
  EXPECT_EQ(0u, tool_.Results(MAKEIID(kSvr, 6), NEX_AGENT_TEST_COMM)[kRecv]);

  // Timer parameters one byte short of the date arm nothing.
  Bytes timer = TimerParam(1, 1, 10);
  timer.pop_back();
  tool_.Prepare(MAKEIID(kClt, 7), NEX_AGENT_TEST_TIMER);
  tool_.Send(MAKEIID(kClt, 7), NEX_AGENT_EV_PARAM, timer);
  EXPECT_EQ(0u, NexTimerCountApp(kClt));
  EXPECT_EQ(0u, tool_.Results(MAKEIID(kClt, 7), NEX_AGENT_TEST_TIMER)[0]);

  // Log parameters short of the line level change no level.
  Bytes logp = LogParam(1, 1, 3, 10, 5);
  logp.resize(21);
  tool_.Prepare(MAKEIID(kClt, 8), NEX_AGENT_TEST_LOG);
  tool_.Send(MAKEIID(kClt, 8), NEX_AGENT_EV_PARAM, logp);
  EXPECT_EQ(NEX_LOG_LEVEL_DEFAULT, CNexLog::GlobScrnLogLevelGet());

  // Parameters to an instance that prepared no test are ignored too.
  tool_.Send(MAKEIID(kClt, 10), NEX_AGENT_EV_PARAM, TimerParam(1, 1, 10));
  EXPECT_EQ(0u, NexTimerCountApp(kClt));
  EXPECT_EQ(0u, StateOf(kClt, 10));
}

TEST_F(AgentTest, OnlyRealExpiriesCountAsTimerEvents) {
  tool_.Prepare(MAKEIID(kClt, 5), NEX_AGENT_TEST_TIMER);
  tool_.Send(MAKEIID(kClt, 5), NEX_AGENT_EV_PARAM, TimerParam(5, 1, 60000));
  tool_.Post(MAKEIID(kClt, 5), NEX_AGENT_TIMER_TEST, Bytes{});
  tool_.Post(MAKEIID(kClt, 5), NEX_AGENT_TIMER_BATCH, Bytes{});
  EXPECT_EQ(0u, tool_.Results(MAKEIID(kClt, 5), NEX_AGENT_TEST_TIMER)[0]);
}

TEST_F(AgentTest, TheToolNodeGoingAwayEndsItsTestsButAStaleNoticeDoesNot) {
  tool_.Prepare(MAKEIID(kSvr, 7), NEX_AGENT_TEST_COMM);
  tool_.Prepare(MAKEIID(kClt, 7), NEX_AGENT_TEST_LOG);
  u32 stale = 63;
  ASSERT_EQ(0u, NexPost(MAKEIID(kSvr, 7), NEX_DISCONNECT, &stale, sizeof(stale)));
  tool_.Prepare(MAKEIID(kSvr, 8), NEX_AGENT_TEST_TIMER);  // after the notice in the queue
  EXPECT_EQ(NEX_AGENT_STATE_COMM, StateOf(kSvr, 7));
  ASSERT_TRUE(NexDisconnectTcpNode(tool_.node));
  EXPECT_TRUE(Eventually(
      [] { return StateOf(kSvr, 7) == 0 && StateOf(kClt, 7) == 0 && StateOf(kSvr, 8) == 0; }));
}

}  // namespace
}  // namespace agenttest
