// The bus's own cost: a round trip asker -> dispatch -> answerer -> dispatch
// -> asker with 100-byte, 4 KB and 60 KB payloads, and one notification to
// 1, 8 and 32 subscribers. Each benchmark first times the same traffic as
// plain platform posts (no envelope, no dispatch) and reports its own time
// per operation as a multiple of that ("x_raw").
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtdispatch/mtdispatch.h"
#include "mtdispatch/mtsubstable.h"
#include "mtlog/mtlog.h"
#include "nex/nex.h"
#include "nimbobench/turns.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"

namespace {

constexpr u16 kAskApp = 251;
constexpr u16 kAnswerApp = 252;
constexpr u16 kFanApp = 253;
constexpr u16 kFanMax = 32;
constexpr u16 kEvRaw = 3000;      // answered with kEvRawBack to the sender
constexpr u16 kEvRawBack = 3001;  // counted
constexpr u16 kEvRawFan = 3002;   // counted
constexpr u16 kEvRawFanOut = 3003;  // content u16 n: posts kEvRawFan to fan instances 1..n

std::atomic<u64> g_qwAnswers{0};
std::atomic<u64> g_qwFanGot{0};

u32 PostToBus(const CMtMsg& msg, u32 srcIid) {
  static thread_local std::vector<u8> buf(MT_MSG_MAX_LEN);
  u16 len = MT_MSG_MAX_LEN;
  if (!msg.Encode(buf.data(), len)) return 1;
  return NexPost(MT_DISPATCH_IID, EV_MT_MSG, buf.data(), len, 0, srcIid, 0);
}

class CBenchIns : public CAbstractIns {
 public:
  using CAbstractIns::MessageProc;
  BOOL32 MessageProc(CMtMsg* m, u32, u32) override {
    if (GetAppID() == kAskApp) {
      g_qwAnswers.fetch_add(1);
    } else if (GetAppID() == kAnswerApp) {
      CMtMsg rsp;
      rsp.SetMsgId("Ev_MT_Bench_Rsp");
      rsp.SetSessionId(m->GetSessionId());
      rsp.AddBody(m->GetBody(0));
      PostToBus(rsp, MAKEIID(GetAppID(), GetInsId()));
    } else {
      g_qwFanGot.fetch_add(1);
    }
    return TRUE;
  }
  BOOL32 MessageProc(CMessage* m) override {
    if (m->event == kEvRaw) post(m->srcid, kEvRawBack, m->content, m->length);
    if (m->event == kEvRawBack) g_qwAnswers.fetch_add(1);
    if (m->event == kEvRawFan) g_qwFanGot.fetch_add(1);
    if (m->event == kEvRawFanOut && m->length >= 2) {
      u16 n = 0;
      memcpy(&n, m->content, 2);
      u8 payload[100] = {};
      for (u16 k = 1; k <= n; k++) post(MAKEIID(kFanApp, k), kEvRawFan, payload, sizeof(payload));
    }
    return TRUE;
  }
};

typedef zTemplate<CBenchIns, 1, CAppNoData, 0> CBenchApp;
typedef zTemplate<CBenchIns, kFanMax, CAppNoData, 0> CFanApp;

void WaitFor(const std::atomic<u64>& counter, u64 target) {
  while (counter.load(std::memory_order_acquire) < target) std::this_thread::yield();
}

void Subscribe(const std::string& name, u32 iid) {
  mt::TSubsMsgID list;
  list.add_msgid(name);
  CMtMsg msg;
  msg.SetMsgId(EV_MT_SUBSCRIBE_CMD);
  msg.AddBody(&list);
  PostToBus(msg, iid);
}

// The platform with dispatch and the bench applications, once per process.
void Setup() {
  static bool s_bDone = [] {
    InitMtMsgLib();
    TNexInitParam p;
    NexInitParamSetDefault(&p);
    NexInitEx(&p);
    MtDispatchStart(nullptr);
    // Records of every post are part of the bus's work; keep the default limit.
    // The applications live until the platform is gone.
    CreateApp(new CBenchApp, "benchask", kAskApp, 100, 4096, 0, 0);
    CreateApp(new CBenchApp, "benchanswer", kAnswerApp, 100, 4096, 0, 0);
    CreateApp(new CFanApp, "benchfan", kFanApp, 100, 4096, 0, 0);
    std::atexit([] { NexQuit(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Subscribe("Ev_MT_Bench_Req", MAKEIID(kAnswerApp, 1));
    for (u16 n : {1, 8, 32})
      for (u16 i = 1; i <= n; i++) Subscribe("Ev_MT_Fan" + std::to_string(n) + "_Ntf", MAKEIID(kFanApp, i));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return true;
  }();
  (void)s_bDone;
}

// Nanoseconds per raw round trip of size bytes (the platform alone).
double RawRoundTripNs(size_t size, int rounds) {
  std::vector<u8> payload(size, 'r');
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; i++) {
    u64 target = g_qwAnswers.load() + 1;
    NexPost(MAKEIID(kAnswerApp, 1), kEvRaw, payload.data(), static_cast<u16>(size), 0,
            MAKEIID(kAskApp, 1), 0);
    WaitFor(g_qwAnswers, target);
  }
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / rounds;
}

// One bus round and one raw pair per iteration, in turns (which goes first
// alternates), each timed on its own: x_raw is the median over the
// iterations of the bus round's time over the raw pair's, so a round that a
// busy machine stalls moves one iteration's ratio, not the repetition's. The
// row's time is the bus round's.
void BM_BusRoundTrip(benchmark::State& state) {
  Setup();
  const size_t size = static_cast<size_t>(state.range(0));
  RawRoundTripNs(size, 100);  // warm-up
  mt::TBytes blob;
  blob.set_value(std::string(size, 'p'));
  CMtMsg req;
  req.SetMsgId("Ev_MT_Bench_Req");
  req.AddBody(&blob);
  auto busRound = [&] {
    u64 target = g_qwAnswers.load() + 1;
    auto t0 = std::chrono::steady_clock::now();
    PostToBus(req, MAKEIID(kAskApp, 1));
    WaitFor(g_qwAnswers, target);
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
  };
  nimbobench::Turns turns(true);
  for (auto _ : state)
    state.SetIterationTime(turns.Round(busRound, [&] { return RawRoundTripNs(size, 1); }) / 1e9);
  state.counters["raw_us"] = turns.ReferenceTotal() / static_cast<double>(state.iterations()) / 1000.0;
  state.counters["x_raw"] = turns.Ratio();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size * 2));
}
BENCHMARK(BM_BusRoundTrip)->Arg(100)->Arg(4096)->Arg(61440)->UseManualTime()->Repetitions(5);

void BM_BusFanOut(benchmark::State& state) {
  Setup();
  const u16 n = static_cast<u16>(state.range(0));
  // The same delivery as plain posts: one trigger to the sender's task, which
  // posts to every receiver itself (the bus's one hop to dispatch, without it).
  const int rawRounds = 1000;
  auto r0 = std::chrono::steady_clock::now();
  for (int i = -100; i < rawRounds; i++) {  // the first 100 warm up
    if (i == 0) r0 = std::chrono::steady_clock::now();
    u64 target = g_qwFanGot.load() + n;
    NexPost(MAKEIID(kAskApp, 1), kEvRawFanOut, &n, sizeof(n), 0, MAKEIID(kAskApp, 1), 0);
    WaitFor(g_qwFanGot, target);
  }
  double rawNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - r0).count() / rawRounds;
  mt::TBytes blob;
  blob.set_value(std::string(100, 'f'));
  CMtMsg ntf;
  ntf.SetMsgId("Ev_MT_Fan" + std::to_string(n) + "_Ntf");
  ntf.AddBody(&blob);
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    u64 target = g_qwFanGot.load() + n;
    PostToBus(ntf, MAKEIID(kAskApp, 1));
    WaitFor(g_qwFanGot, target);
  }
  double busNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() /
                 static_cast<double>(state.iterations());
  state.counters["raw_us"] = rawNs / 1000.0;
  state.counters["x_raw"] = busNs / rawNs;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_BusFanOut)->Arg(1)->Arg(8)->Arg(32)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
