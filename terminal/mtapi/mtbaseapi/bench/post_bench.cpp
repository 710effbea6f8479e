// The API's road to the bus and back:
//   BM_PostToDispatch   a command without payload and with a 20 KiB record
//                       through a session's PostMsgToDispatch, from 1 and 8
//                       threads, to a counting subscriber. call_us is the
//                       time inside the call, x_raw that time as a multiple
//                       of one raw platform round trip of the same payload
//                       (no envelope, no dispatch).
//   BM_NotifyBurst      2,000 notifications posted at once by a service
//                       application through dispatch to the observer (event
//                       1037): latency of each from its post to the observer
//                       (p50_us, p99_us) and what did not arrive (dropped),
//                       with dispatch's refused posts at the API's
//                       1024-message queue (refused_at_api).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtbaseapi/mtapimsgins.h"
#include "mtbaseapi/mtbaseapi.h"
#include "mtdispatch/mtdispatch.h"
#include "mtmsg/mtmsg.h"
#include "nex/nex.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"

namespace {

constexpr u16 kAskApp = 241;
constexpr u16 kSinkApp = 242;
constexpr u16 kEvRaw = 3100;      // answered with kEvRawBack to the sender
constexpr u16 kEvRawBack = 3101;  // counted
constexpr const char* kCmd = "Ev_MT_BLL_BenchPost_Cmd";
constexpr size_t kWindow = 256;  // posts in flight at most
constexpr u32 kBurst = 2000;

// These totals grow for the life of the process and are not reset between runs, so users compare
// them with each other or with an earlier reading instead of expecting a start from zero.
std::atomic<u64> g_qwSunk{0};
std::atomic<u64> g_qwPosted{0};
std::atomic<u64> g_qwRawBack{0};

using Clock = std::chrono::steady_clock;

double NowNs() {
  return std::chrono::duration<double, std::nano>(Clock::now().time_since_epoch()).count();
}

// Both bench applications run this class. The CMtMsg overload counts what comes through dispatch,
// the CMessage overload serves the raw round trips, so the two kinds of traffic never share a
// counter.
class CBenchIns : public CAbstractIns {
 public:
  using CAbstractIns::MessageProc;
  BOOL32 MessageProc(CMtMsg*, u32, u32) override {
    g_qwSunk.fetch_add(1, std::memory_order_release);
    return TRUE;
  }
  BOOL32 MessageProc(CMessage* m) override {
    // The echo goes to whoever sent the message and carries the same bytes, so the payload crosses
    // the platform twice per round. It uses another event number, otherwise the answer would be
    // echoed again.
    if (m->event == kEvRaw) post(m->srcid, kEvRawBack, m->content, m->length);
    if (m->event == kEvRawBack) g_qwRawBack.fetch_add(1, std::memory_order_release);
    return TRUE;
  }
};
typedef zTemplate<CBenchIns, 1, CAppNoData, 0> CBenchApp;

// There is no deadline here, so the target has to be a count that messages already posted will
// bring about. The acquire load pairs with the release increments in the handlers.
void WaitFor(const std::atomic<u64>& counter, u64 target) {
  while (counter.load(std::memory_order_acquire) < target) std::this_thread::yield();
}

// srcIid lets the calling thread post in the name of a bench application. The length travels as a
// u16, so the encoded message must stay below 65,536 bytes.
u32 PostAs(const CMtMsg& msg, u32 srcIid) {
  std::string buf;
  msg.EncodeToString(buf);
  return NexPost(MT_DISPATCH_IID, EV_MT_MSG, buf.data(), static_cast<u16>(buf.size()), 0, srcIid, 0);
}

// ---- The observer ----------------------------------------------------------------------

std::mutex g_cBurstLock;
std::vector<double> g_vecGotNs;   // by sequence number, 0 until it arrives
std::atomic<u32> g_dwGot{0};

u32 OnEvent(u32 dwEventId, const void* pData1, const void*, u32 dwLen1, u32, u32) {
  if (dwEventId != 1037 || pData1 == nullptr || dwLen1 < 4) return 0;
  const double now = NowNs();
  u32 seq = 0;
  memcpy(&seq, pData1, 4);
  {
    std::lock_guard<std::mutex> g(g_cBurstLock);
    // A sequence number seen twice keeps its first arrival time, though the count below still
    // rises for the second.
    if (seq < g_vecGotNs.size() && g_vecGotNs[seq] == 0) g_vecGotNs[seq] = now;
  }
  // Raised only after the time is stored, so a thread that has seen the count also finds the entry
  // in g_vecGotNs.
  g_dwGot.fetch_add(1, std::memory_order_release);
  return 0;
}

// ---- Set-up ------------------------------------------------------------------------------

IMtFSet* g_pcFSet = nullptr;  // session 1's function set, held for the process

// Benchmark threads arriving together block in call_once until the first has finished, so none of
// them sees a half-started system or a null g_pcFSet that is about to be set.
void StartOnce() {
  static std::once_flag s_cOnce;
  std::call_once(s_cOnce, [] {
    InitMtMsgLib();
    TNexInitParam p;
    NexInitParamSetDefault(&p);
    NexInitEx(&p);
    MtDispatchStart(nullptr);
    CreateApp(new CBenchApp, "benchask", kAskApp, 100, 4096, 0, 0);
    CreateApp(new CBenchApp, "benchsink", kSinkApp, 100, 4096, 0, 0);
    VtxMt_BSInitalize(0);
    VtxMt_SetNotifyCallback(&OnEvent);
    while (static_cast<CMtApiMsgIns*>(MtApiApp().GetInstance(1))->m_emInsState.load() != MT_INS_STATE_RUNNING)
      std::this_thread::yield();
    u32 id = 0;
    VtxMt_CreateSession(&id, "", MT_API_LOCAL_PORT, "", "", 1);
    std::shared_ptr<const CMtApiSessionSnap> snap = MtApiSessionSnapshot();
    g_pcFSet = snap ? snap->Find(1) : nullptr;
    // The snapshot is a local shared_ptr and goes away when this lambda ends. The extra reference
    // keeps the function set usable after that.
    if (g_pcFSet != nullptr) g_pcFSet->AddRef();
    mt::TSubsMsgID list;
    list.add_msgid(kCmd);
    CMtMsg sub;
    sub.SetMsgId("Ev_MT_Subscribe_Cmd");
    sub.AddBody(&list);
    PostAs(sub, MAKEIID(kSinkApp, 1));
    // The subscription holds once a post reaches the sink.
    CMtMsg probe;
    probe.SetMsgId(kCmd);
    // Subscribing is asynchronous, so an early probe may find no subscriber. Each probe gets 50 ms
    // to raise the sink's count before another is posted.
    for (;;) {
      const u64 before = g_qwSunk.load();
      PostAs(probe, MAKEIID(kAskApp, 1));
      const auto deadline = Clock::now() + std::chrono::milliseconds(50);
      while (g_qwSunk.load() == before && Clock::now() < deadline) std::this_thread::yield();
      if (g_qwSunk.load() != before) break;
    }
    // The probes raised the sink's count but not this one. Starting level, say both at 1, makes
    // the difference between the two the number of posts in flight.
    g_qwPosted = g_qwSunk.load();
  });
}

// Nanoseconds per raw round trip of size bytes (the platform alone).
double RawRoundTripNs(size_t size, int rounds) {
  std::vector<u8> payload(size, 'r');
  const auto t0 = Clock::now();
  for (int i = 0; i < rounds; i++) {
    // The target is read before the post, because the answer may be counted before NexPost
    // returns. One message is under way at a time, which holds only while callers are serialised,
    // as RawFor does with its lock.
    const u64 target = g_qwRawBack.load() + 1;
    NexPost(MAKEIID(kSinkApp, 1), kEvRaw, payload.data(), static_cast<u16>(size), 0, MAKEIID(kAskApp, 1), 0);
    WaitFor(g_qwRawBack, target);
  }
  return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / rounds;
}

// The lock is held during the measurement: with 8 threads the first one measures, the others wait
// and then take the stored figure for that size.
double RawFor(size_t size) {
  static std::mutex s_cLock;
  static std::vector<std::pair<size_t, double>> s_vecDone;
  std::lock_guard<std::mutex> g(s_cLock);
  for (const auto& d : s_vecDone)
    if (d.first == size) return d.second;
  // A warm-up whose result is discarded.
  RawRoundTripNs(size, 100);
  const double ns = RawRoundTripNs(size, 1000);
  s_vecDone.push_back({size, ns});
  return ns;
}

// ---- Benchmarks --------------------------------------------------------------------------

void BM_PostToDispatch(benchmark::State& state) {
  StartOnce();
  if (g_pcFSet == nullptr) {
    state.SkipWithError("no session");
    return;
  }
  const size_t size = static_cast<size_t>(state.range(0));
  const double rawNs = RawFor(size);
  mt::TBytes blob;
  blob.set_value(std::string(size, 'p'));
  CMtMsg msg;
  msg.SetMsgId(kCmd);
  if (size > 0) msg.AddBody(&blob);
  double callNs = 0;
  u64 failed = 0;
  // The wait for the window comes before the clock is read, so it stays out of call_us but still
  // counts in the wall time behind the items per second.
  for (auto _ : state) {
    while (g_qwPosted.load() > g_qwSunk.load() + kWindow) std::this_thread::yield();
    const auto t0 = Clock::now();
    const u32 ret = g_pcFSet->PostMsgToDispatch(msg);
    callNs += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    if (ret == 0) {
      // Counted after the call, so the sink may already be ahead. The window test therefore adds
      // to the sunk count and does not subtract: with 10 posted and 11 sunk, a u64 difference
      // would wrap to a huge number. Failed posts are left out, since the final wait would never
      // see them arrive.
      g_qwPosted.fetch_add(1);
    } else {
      failed++;
    }
  }
  // Everything posted has reached the subscriber.
  WaitFor(g_qwSunk, g_qwPosted.load());
  const double perCall = callNs / static_cast<double>(state.iterations());
  state.counters["call_us"] = benchmark::Counter(perCall / 1000.0, benchmark::Counter::kAvgThreads);
  state.counters["raw_us"] = benchmark::Counter(rawNs / 1000.0, benchmark::Counter::kAvgThreads);
  state.counters["x_raw"] = benchmark::Counter(perCall / rawNs, benchmark::Counter::kAvgThreads);
  // A plain counter, so the library adds it up over the threads, while the three above are
  // averaged.
  state.counters["failed"] = static_cast<double>(failed);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_PostToDispatch)->Arg(0)->Arg(20480)->Threads(1)->Threads(8)->UseRealTime();

// Takes the lower neighbouring rank without interpolation: for 10,000 values and q 0.99 the index
// is 9,999 * 0.99, cut to 9,899. The vector is passed by value, so sorting leaves the caller's
// order alone.
double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(static_cast<double>(v.size() - 1) * q)];
}

void BM_NotifyBurst(benchmark::State& state) {
  StartOnce();
  std::vector<double> latUs;
  double dropped = 0, refusedAtApi = 0, refusedAtDispatch = 0;
  for (auto _ : state) {
    {
      std::lock_guard<std::mutex> g(g_cBurstLock);
      g_vecGotNs.assign(kBurst, 0);
    }
    g_dwGot = 0;
    // Dispatch's counters are running totals, so the burst's share is the difference between this
    // reading and the one after it.
    TMtDispatchStats before{};
    MtDispatchStatsGet(&before);
    // Encoded first: the burst is the posts alone.
    std::vector<std::string> bufs(kBurst);
    for (u32 i = 0; i < kBurst; i++) {
      mt::TU32 seq;
      // The body is the sequence number that OnEvent reads back from its first data block, which
      // ties an arrival to its entry in sent.
      seq.set_value(i);
      CMtMsg m;
      m.SetMsgId("Ev_MT_BLL_CheckUpgradeResult_Ntf");
      m.AddBody(&seq);
      m.EncodeToString(bufs[i]);
    }
    const auto t0 = Clock::now();
    u32 refused = 0;
    std::vector<double> sent(kBurst, 0);
    for (u32 i = 0; i < kBurst; i++) {
      // Stamped before the post, as the observer may run before NexPost returns.
      sent[i] = NowNs();
      if (NexPost(MT_DISPATCH_IID, EV_MT_MSG, bufs[i].data(), static_cast<u16>(bufs[i].size()), 0,
                  MAKEIID(kAskApp, 1), 0) != 0) {
        refused++;
        // Zero takes a refused post out of the latencies below.
        sent[i] = 0;
      }
    }
    // Dispatch has handled every post it took once its counters account for them.
    TMtDispatchStats after{};
    for (;;) {
      MtDispatchStatsGet(&after);
      // A post that dispatch took ends as delivered, failed at the subscriber's queue or without a
      // subscriber. If 100 of the 2,000 were refused at the post itself, the loop waits until
      // these three sum to 1,900.
      const u32 handled = (after.dwDelivered - before.dwDelivered) + (after.dwPostFailed - before.dwPostFailed) +
                          (after.dwNoSubscriber - before.dwNoSubscriber);
      if (handled >= kBurst - refused) break;
      std::this_thread::yield();
    }
    // Delivered means placed in the API's queue, not yet seen by the observer, hence the second
    // wait before the clock stops.
    const u32 delivered = after.dwDelivered - before.dwDelivered;
    while (g_dwGot.load() < delivered) std::this_thread::yield();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    std::lock_guard<std::mutex> g(g_cBurstLock);
    for (u32 i = 0; i < kBurst; i++)
      if (sent[i] != 0 && g_vecGotNs[i] != 0) latUs.push_back((g_vecGotNs[i] - sent[i]) / 1000.0);
    // Counts every notification the observer did not get, whatever the cause, so it overlaps with
    // the two refusal counters.
    dropped += kBurst - g_dwGot.load();
    refusedAtApi += after.dwPostFailed - before.dwPostFailed;
    refusedAtDispatch += refused;
  }
  const double n = static_cast<double>(state.iterations());
  // The percentiles pool the latencies of all iterations, while the counters below them are means
  // per iteration.
  state.counters["p50_us"] = Percentile(latUs, 0.50);
  state.counters["p99_us"] = Percentile(latUs, 0.99);
  state.counters["dropped"] = dropped / n;
  state.counters["refused_at_api"] = refusedAtApi / n;
  state.counters["refused_at_dispatch"] = refusedAtDispatch / n;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBurst);
}
// Manual time is what makes SetIterationTime count, which keeps the encoding of the burst out of
// the result.
BENCHMARK(BM_NotifyBurst)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
