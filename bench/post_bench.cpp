// Posts per second between apps, beside two floors of the mailbox design (the
// same senders writing 8-byte records into one pipe, one reader counting
// them: the bare records, and records that each point to a block of the
// platform's allocator holding one copy of the content, which the reader
// gives back, as every post must), the same traffic through a ZeroMQ inproc
// PUSH/PULL pair and through asio posts to a strand.
//
// One iteration moves a batch of kBatch messages, split over the senders,
// and waits until the receiver has seen all of them. Every message carries a
// copy of its content (the platform and ZeroMQ copy into their own blocks;
// the asio handler owns a vector). The other rows run first, so the
// platform's median rows print their throughput as ratio_vs_floor,
// ratio_vs_copy_floor, ratio_vs_zmq and ratio_vs_asio (above 1: the platform moves more messages
// per second), each a median over a median.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>
#include <zmq.h>

#include <asio.hpp>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "bench_util.h"

namespace {

constexpr uint32_t kBatch = 1024;
constexpr size_t kMaxPayload = 4096;

uint8_t* Payload() {
  static uint8_t* data = [] {
    auto* p = new uint8_t[kMaxPayload];
    for (size_t i = 0; i < kMaxPayload; i++) p[i] = static_cast<uint8_t>(i * 31 + 7);
    return p;
  }();
  return data;
}

// Runs one round of job on every worker per Go(); the workers live as long
// as the crew. init and done run on the worker itself (sockets that must stay
// on one thread).
class Crew {
 public:
  using Step = std::function<void(int worker)>;
  Crew(int workers, Step init, Step job, Step done) : job_(std::move(job)) {
    for (int i = 0; i < workers; i++) {
      threads_.emplace_back([this, i, init, done] {
        if (init) init(i);
        uint64_t seen = 0;
        for (;;) {
          {
            std::unique_lock<std::mutex> g(mu_);
            cv_.wait(g, [&] { return stop_ || round_ != seen; });
            if (stop_) break;
            seen = round_;
          }
          job_(i);
        }
        if (done) done(i);
      });
    }
  }
  ~Crew() {
    {
      std::lock_guard<std::mutex> g(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  void Go() {
    {
      std::lock_guard<std::mutex> g(mu_);
      round_++;
    }
    cv_.notify_all();
  }

 private:
  Step job_;
  std::mutex mu_;
  std::condition_variable cv_;
  uint64_t round_ = 0;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

// Reports what every row shows: messages and bytes per second.
class RateMeter {
 public:
  RateMeter(benchmark::State& state, const char*) : state_(state) {}
  void Finish() {
    const int64_t msgs = static_cast<int64_t>(state_.iterations()) * kBatch;
    state_.SetItemsProcessed(msgs);
    state_.SetBytesProcessed(msgs * state_.range(0));
  }

 private:
  benchmark::State& state_;
};

// ---- The floors: 8-byte records through one pipe ----------------------------------

// The record a floor's sender writes: the content itself (no copy), or a
// block of the size a post takes, with one copy of the content where a post
// puts it.
void* FloorRecord(bool copy, size_t size) {
  if (!copy) return Payload();
  auto* block = static_cast<uint8_t*>(NexAllocMem(static_cast<u32>(NEX_MSGHEAD_LEN + size)));
  if (block != nullptr) memcpy(block + NEX_MSGHEAD_LEN, Payload(), size);
  return block;
}

void PipeFloor(benchmark::State& state, bool copy) {
  const size_t size = static_cast<size_t>(state.range(0));
  const int senders = static_cast<int>(state.range(1));
  const uint32_t per = kBatch / static_cast<uint32_t>(senders);
  bench::Arrivals arrivals;
  std::atomic<bool> noMemory{false};
  // Records per read: the pipe's rate follows how often the reader sleeps.
  std::atomic<uint64_t> reads{0};
  std::atomic<uint64_t> records{0};
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    state.SkipWithError("pipe");
    return;
  }
  // Sized as the receiving app's mailbox is.
  fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(NexMaxQueueLenGet() * 8 * 1.1));
  std::thread reader([&] {
    void* recs[NEX_APP_RECV_BATCH];
    for (;;) {
      ssize_t n = read(fds[0], recs, sizeof(recs));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      const size_t got = static_cast<size_t>(n) / sizeof(void*);
      if (copy)
        for (size_t i = 0; i < got; i++) NexFreeMem(recs[i]);
      reads.fetch_add(1, std::memory_order_relaxed);
      records.fetch_add(got, std::memory_order_relaxed);
      arrivals.Add(got);
    }
  });
  {
    Crew crew(senders, nullptr,
              [&](int) {
                for (uint32_t n = 0; n < per;) {
                  void* rec = FloorRecord(copy, size);
                  if (rec == nullptr) {
                    noMemory = true;
                    break;
                  }
                  ssize_t w;
                  do {
                    w = write(fds[1], &rec, sizeof(rec));
                  } while (w < 0 && (errno == EINTR || errno == EAGAIN));
                  if (w != static_cast<ssize_t>(sizeof(rec))) break;
                  n++;
                }
              },
              nullptr);
    RateMeter meter(state, copy ? "copy floor" : "floor");
    for (auto _ : state) {
      arrivals.Expect(static_cast<uint64_t>(per) * static_cast<uint64_t>(senders));
      crew.Go();
      if (!arrivals.Wait()) {
        state.SkipWithError(noMemory ? "no memory for a block" : "records lost");
        break;
      }
    }
    meter.Finish();
  }
  close(fds[1]);
  reader.join();
  close(fds[0]);
  if (reads.load() != 0)
    state.counters["per_read"] = static_cast<double>(records.load()) / static_cast<double>(reads.load());
}

void BM_PipeFloor(benchmark::State& state) { PipeFloor(state, false); }
void BM_PipeCopyFloor(benchmark::State& state) { PipeFloor(state, true); }

// ---- ZeroMQ inproc PUSH/PULL ----------------------------------------------------

void BM_ZmqInprocPushPull(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  const int senders = static_cast<int>(state.range(1));
  const uint32_t per = kBatch / static_cast<uint32_t>(senders);
  bench::Arrivals arrivals;
  void* ctx = zmq_ctx_new();
  void* pull = zmq_socket(ctx, ZMQ_PULL);
  if (pull == nullptr || zmq_bind(pull, "inproc://nimbo-bench") != 0) {
    state.SkipWithError("zmq pull socket");
    if (pull != nullptr) zmq_close(pull);
    zmq_ctx_term(ctx);
    return;
  }
  std::thread receiver([&] {
    for (;;) {
      zmq_msg_t msg;
      zmq_msg_init(&msg);
      int rc = zmq_msg_recv(&msg, pull, 0);
      zmq_msg_close(&msg);
      if (rc < 0) {
        if (errno == EINTR) continue;
        break;  // ETERM at the end
      }
      arrivals.Add();
    }
    zmq_close(pull);
  });
  std::vector<void*> push(static_cast<size_t>(senders), nullptr);
  std::atomic<int> ready{0};
  {
    Crew crew(
        senders,
        [&](int i) {
          void* s = zmq_socket(ctx, ZMQ_PUSH);
          int linger = 0;
          zmq_setsockopt(s, ZMQ_LINGER, &linger, sizeof(linger));
          zmq_connect(s, "inproc://nimbo-bench");
          push[static_cast<size_t>(i)] = s;
          ready++;
        },
        [&](int i) {
          void* s = push[static_cast<size_t>(i)];
          for (uint32_t n = 0; n < per;) {
            if (zmq_send(s, Payload(), size, 0) >= 0)
              n++;
            else if (errno != EINTR)
              break;
          }
        },
        [&](int i) { zmq_close(push[static_cast<size_t>(i)]); });
    while (ready.load() < senders) std::this_thread::yield();
    RateMeter meter(state, "zmq");
    for (auto _ : state) {
      arrivals.Expect(static_cast<uint64_t>(per) * static_cast<uint64_t>(senders));
      crew.Go();
      if (!arrivals.Wait()) {
        state.SkipWithError("zmq messages lost");
        break;
      }
    }
    meter.Finish();
  }
  zmq_ctx_shutdown(ctx);
  receiver.join();
  zmq_ctx_term(ctx);
}

// ---- asio post to a strand ------------------------------------------------------

void BM_AsioStrandPost(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  const int senders = static_cast<int>(state.range(1));
  const uint32_t per = kBatch / static_cast<uint32_t>(senders);
  bench::Arrivals arrivals;
  asio::io_context io;
  auto work = asio::make_work_guard(io);
  auto strand = asio::make_strand(io);
  std::thread runner([&] { io.run(); });
  {
    Crew crew(senders, nullptr,
              [&](int) {
                for (uint32_t n = 0; n < per; n++) {
                  std::vector<uint8_t> copy(Payload(), Payload() + size);
                  asio::post(strand, [&arrivals, data = std::move(copy)] {
                    benchmark::DoNotOptimize(data.data());
                    arrivals.Add();
                  });
                }
              },
              nullptr);
    RateMeter meter(state, "asio");
    for (auto _ : state) {
      arrivals.Expect(static_cast<uint64_t>(per) * static_cast<uint64_t>(senders));
      crew.Go();
      if (!arrivals.Wait()) {
        state.SkipWithError("asio handlers lost");
        break;
      }
    }
    meter.Finish();
  }
  work.reset();
  runner.join();
}

// ---- The platform: sender apps posting to a receiver app --------------------------

constexpr u16 kRecvApp = 201;
constexpr u16 kFirstSendApp = 210;
constexpr int kMaxSenders = 8;
constexpr u16 kEvGo = 1000;
constexpr u16 kEvData = 1001;

struct GoCmd {
  u32 count;
  u32 size;
};

struct NexPostState {
  bench::Arrivals arrivals;
  std::atomic<uint64_t> refused{0};
};
NexPostState& NexRun() {
  static auto* s = new NexPostState();
  return *s;
}

class RecvIns : public CInstance {
 public:
  void InstanceEntry(CMessage* m) override {
    if (m->event == kEvData) NexRun().arrivals.Add();
  }
};

class SendIns : public CInstance {
 public:
  void InstanceEntry(CMessage* m) override {
    if (m->event != kEvGo || m->content == nullptr || m->length != sizeof(GoCmd)) return;
    GoCmd cmd;
    memcpy(&cmd, m->content, sizeof(cmd));
    for (u32 n = 0; n < cmd.count;) {
      if (post(MAKEIID(kRecvApp, 1), kEvData, Payload(), static_cast<u16>(cmd.size)) == 0) {
        n++;
      } else {
        // The receiver's queue is full: let it drain.
        NexRun().refused++;
        sched_yield();
      }
    }
  }
};

using RecvApp = zTemplate<RecvIns, 1>;
using SendApp = zTemplate<SendIns, 1>;

// The apps live until the platform quits; the objects stay allocated to the end.
RecvApp* g_recvApp = nullptr;
SendApp* g_sendApps[kMaxSenders] = {};

bool NexAppsReady() {
  static const bool ready = [] {
    g_recvApp = new RecvApp();
    if (g_recvApp->CreateApp("BenchRecv", kRecvApp, 100, NexMaxQueueLenGet(), 0) != 0) return false;
    for (int i = 0; i < kMaxSenders; i++) {
      g_sendApps[i] = new SendApp();
      if (g_sendApps[i]->CreateApp("BenchSend", static_cast<u16>(kFirstSendApp + i), 100, 64, 0) != 0)
        return false;
    }
    return true;
  }();
  return ready;
}

void BM_NexPost(benchmark::State& state) {
  if (!NexAppsReady()) {
    state.SkipWithError("apps not created");
    return;
  }
  const GoCmd cmd{kBatch / static_cast<u32>(state.range(1)), static_cast<u32>(state.range(0))};
  const int senders = static_cast<int>(state.range(1));
  NexPostState& run = NexRun();
  const uint64_t refusedBefore = run.refused.load();
  RateMeter meter(state, "nex");
  for (auto _ : state) {
    run.arrivals.Expect(static_cast<uint64_t>(cmd.count) * static_cast<uint64_t>(senders));
    for (int i = 0; i < senders; i++)
      NexPost(MAKEIID(kFirstSendApp + i, 1), kEvGo, &cmd, sizeof(cmd));
    if (!run.arrivals.Wait()) {
      state.SkipWithError("posts lost");
      break;
    }
  }
  meter.Finish();
  state.counters["refused"] = static_cast<double>(run.refused.load() - refusedBefore);
}

void PostArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"bytes", "senders"});
  for (int64_t bytes : {64, 4096})
    for (int64_t senders : {1, kMaxSenders}) b->Args({bytes, senders});
  b->UseRealTime()->MinTime(0.2)->Repetitions(5)->Unit(benchmark::kMicrosecond);
}

// Registration order is run order: the platform's rows come last.
BENCHMARK(BM_PipeFloor)->Apply(PostArgs);
BENCHMARK(BM_PipeCopyFloor)->Apply(PostArgs);
BENCHMARK(BM_ZmqInprocPushPull)->Apply(PostArgs);
BENCHMARK(BM_AsioStrandPost)->Apply(PostArgs);
BENCHMARK(BM_NexPost)->Apply(PostArgs);

const bool g_ratios = [] {
  bench::AddRatio("BM_NexPost", "BM_PipeFloor", "ratio_vs_floor", "items_per_second");
  bench::AddRatio("BM_NexPost", "BM_PipeCopyFloor", "ratio_vs_copy_floor", "items_per_second");
  bench::AddRatio("BM_NexPost", "BM_ZmqInprocPushPull", "ratio_vs_zmq", "items_per_second");
  bench::AddRatio("BM_NexPost", "BM_AsioStrandPost", "ratio_vs_asio", "items_per_second");
  return true;
}();

}  // namespace

NIMBO_BENCH_MAIN()
