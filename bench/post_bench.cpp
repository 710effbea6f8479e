// Posts per second between apps, beside two floors of the mailbox design (the
// same senders writing 8-byte records into one pipe, one reader counting
// them: the bare records, and records that each point to a block of the
// platform's allocator holding one copy of the content, which the reader
// gives back, as every post must), the same traffic through a ZeroMQ inproc
// PUSH/PULL pair and through asio posts to a strand.
//
// One batch moves kBatch messages, split over the senders, and waits until
// the receiver has seen all of them. Every message carries a copy of its
// content (the platform and ZeroMQ copy into their own blocks; the asio
// handler owns a vector). Every iteration moves one batch each way in turns
// (which goes first rotates), each timed on its own, so that the two sides
// of a ratio ran under the same load: the iteration's time is the
// platform's batch, and ratio_vs_floor, ratio_vs_copy_floor, ratio_vs_zmq
// and ratio_vs_asio are the median over the iterations of the other's time
// over the platform's (above 1: the platform moves more messages per
// second); a batch that a busy machine stalls moves one iteration's ratio,
// not the repetition's.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>
#include <zmq.h>

#include <asio.hpp>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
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

// One way of moving a batch from the senders to one receiver; its threads
// and sockets live as long as the object.
class Lane {
 public:
  Lane(size_t size, int senders)
      : size_(size), senders_(senders), per_(kBatch / static_cast<uint32_t>(senders)) {}
  virtual ~Lane() = default;
  Lane(const Lane&) = delete;
  Lane& operator=(const Lane&) = delete;
  // Seconds for one batch, from the start signal until the receiver has it
  // all; negative when it failed (error() says why).
  double Batch() {
    if (error_ != nullptr) return -1;
    const auto t0 = std::chrono::steady_clock::now();
    arrivals_.Expect(static_cast<uint64_t>(per_) * static_cast<uint64_t>(senders_));
    Start();
    if (!arrivals_.Wait()) {
      error_ = Lost();
      return -1;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  const char* error() const { return error_; }

 protected:
  virtual void Start() = 0;
  virtual const char* Lost() = 0;
  const size_t size_;
  const int senders_;
  const uint32_t per_;
  bench::Arrivals arrivals_;
  const char* error_ = nullptr;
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

class PipeLane final : public Lane {
 public:
  PipeLane(size_t size, int senders, bool copy) : Lane(size, senders), copy_(copy) {
    if (pipe2(fds_, O_CLOEXEC) != 0) {
      error_ = "pipe";
      return;
    }
    // Sized as the receiving app's mailbox is.
    fcntl(fds_[1], F_SETPIPE_SZ, static_cast<int>(NexMaxQueueLenGet() * 8 * 1.1));
    reader_ = std::thread([this] { Read(); });
    crew_ = std::make_unique<Crew>(senders, nullptr, [this](int) { Write(); }, nullptr);
  }
  ~PipeLane() override {
    crew_.reset();
    if (fds_[1] >= 0) close(fds_[1]);
    if (reader_.joinable()) reader_.join();
    if (fds_[0] >= 0) close(fds_[0]);
  }
  // Records per read: the pipe's rate follows how often the reader sleeps.
  double PerRead() const {
    const uint64_t r = reads_.load();
    return r == 0 ? 0 : static_cast<double>(records_.load()) / static_cast<double>(r);
  }

 private:
  void Start() override { crew_->Go(); }
  const char* Lost() override { return noMemory_ ? "no memory for a block" : "records lost"; }
  void Read() {
    void* recs[NEX_APP_RECV_BATCH];
    for (;;) {
      ssize_t n = read(fds_[0], recs, sizeof(recs));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      const size_t got = static_cast<size_t>(n) / sizeof(void*);
      if (copy_)
        for (size_t i = 0; i < got; i++) NexFreeMem(recs[i]);
      reads_.fetch_add(1, std::memory_order_relaxed);
      records_.fetch_add(got, std::memory_order_relaxed);
      arrivals_.Add(got);
    }
  }
  void Write() {
    for (uint32_t n = 0; n < per_;) {
      void* rec = FloorRecord(copy_, size_);
      if (rec == nullptr) {
        noMemory_ = true;
        break;
      }
      ssize_t w;
      do {
        w = write(fds_[1], &rec, sizeof(rec));
      } while (w < 0 && (errno == EINTR || errno == EAGAIN));
      if (w != static_cast<ssize_t>(sizeof(rec))) break;
      n++;
    }
  }
  const bool copy_;
  int fds_[2] = {-1, -1};
  std::atomic<bool> noMemory_{false};
  std::atomic<uint64_t> reads_{0};
  std::atomic<uint64_t> records_{0};
  std::thread reader_;
  std::unique_ptr<Crew> crew_;
};

// ---- ZeroMQ inproc PUSH/PULL ----------------------------------------------------

class ZmqLane final : public Lane {
 public:
  // Inproc names are the context's own.
  static constexpr const char* kEndpoint = "inproc://nimbo-bench";
  ZmqLane(size_t size, int senders)
      : Lane(size, senders), push_(static_cast<size_t>(senders), nullptr) {
    ctx_ = zmq_ctx_new();
    void* pull = zmq_socket(ctx_, ZMQ_PULL);
    if (pull == nullptr || zmq_bind(pull, kEndpoint) != 0) {
      error_ = "zmq pull socket";
      if (pull != nullptr) zmq_close(pull);
      return;
    }
    receiver_ = std::thread([this, pull] {
      for (;;) {
        zmq_msg_t msg;
        zmq_msg_init(&msg);
        int rc = zmq_msg_recv(&msg, pull, 0);
        zmq_msg_close(&msg);
        if (rc < 0) {
          if (errno == EINTR) continue;
          break;  // ETERM at the end
        }
        arrivals_.Add();
      }
      zmq_close(pull);
    });
    std::atomic<int> ready{0};
    crew_ = std::make_unique<Crew>(
        senders,
        [this, &ready](int i) {
          void* s = zmq_socket(ctx_, ZMQ_PUSH);
          int linger = 0;
          zmq_setsockopt(s, ZMQ_LINGER, &linger, sizeof(linger));
          zmq_connect(s, kEndpoint);
          push_[static_cast<size_t>(i)] = s;
          ready++;
        },
        [this](int i) {
          void* s = push_[static_cast<size_t>(i)];
          for (uint32_t n = 0; n < per_;) {
            if (zmq_send(s, Payload(), size_, 0) >= 0)
              n++;
            else if (errno != EINTR)
              break;
          }
        },
        [this](int i) { zmq_close(push_[static_cast<size_t>(i)]); });
    while (ready.load() < senders) std::this_thread::yield();
  }
  ~ZmqLane() override {
    crew_.reset();
    zmq_ctx_shutdown(ctx_);
    if (receiver_.joinable()) receiver_.join();
    zmq_ctx_term(ctx_);
  }

 private:
  void Start() override { crew_->Go(); }
  const char* Lost() override { return "zmq messages lost"; }
  void* ctx_ = nullptr;
  std::vector<void*> push_;
  std::thread receiver_;
  std::unique_ptr<Crew> crew_;
};

// ---- asio post to a strand ------------------------------------------------------

class AsioLane final : public Lane {
 public:
  AsioLane(size_t size, int senders)
      : Lane(size, senders), work_(asio::make_work_guard(io_)), strand_(asio::make_strand(io_)) {
    runner_ = std::thread([this] { io_.run(); });
    crew_ = std::make_unique<Crew>(senders, nullptr,
                                   [this](int) {
                                     for (uint32_t n = 0; n < per_; n++) {
                                       std::vector<uint8_t> copy(Payload(), Payload() + size_);
                                       asio::post(strand_, [this, data = std::move(copy)] {
                                         benchmark::DoNotOptimize(data.data());
                                         arrivals_.Add();
                                       });
                                     }
                                   },
                                   nullptr);
  }
  ~AsioLane() override {
    crew_.reset();
    work_.reset();
    runner_.join();
  }

 private:
  void Start() override { crew_->Go(); }
  const char* Lost() override { return "asio handlers lost"; }
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  asio::strand<asio::io_context::executor_type> strand_;
  std::thread runner_;
  std::unique_ptr<Crew> crew_;
};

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

// What the apps reach: the arrivals of the lane that runs now, and the
// posts the receiver's full queue turned away.
struct NexPostState {
  std::atomic<bench::Arrivals*> arrivals{nullptr};
  std::atomic<uint64_t> refused{0};
};
NexPostState& NexRun() {
  static auto* s = new NexPostState();
  return *s;
}

class RecvIns : public CInstance {
 public:
  void InstanceEntry(CMessage* m) override {
    if (m->event != kEvData) return;
    if (bench::Arrivals* a = NexRun().arrivals.load()) a->Add();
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

class NexLane final : public Lane {
 public:
  NexLane(size_t size, int senders) : Lane(size, senders) {
    if (!NexAppsReady()) {
      error_ = "apps not created";
      return;
    }
    NexRun().arrivals = &arrivals_;
  }
  ~NexLane() override { NexRun().arrivals = nullptr; }

 private:
  void Start() override {
    const GoCmd cmd{per_, static_cast<u32>(size_)};
    for (int i = 0; i < senders_; i++)
      NexPost(MAKEIID(kFirstSendApp + i, 1), kEvGo, &cmd, sizeof(cmd));
  }
  const char* Lost() override { return "posts lost"; }
};

// ---- The rows ---------------------------------------------------------------------

void BM_NexPost(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  const int senders = static_cast<int>(state.range(1));
  NexLane nex(size, senders);
  PipeLane floor(size, senders, false);
  PipeLane copyFloor(size, senders, true);
  ZmqLane zmq(size, senders);
  AsioLane asio(size, senders);
  Lane* const lanes[] = {&nex, &floor, &copyFloor, &zmq, &asio};
  constexpr size_t kLanes = sizeof(lanes) / sizeof(lanes[0]);
  // Per iteration, each other lane's time over the platform's.
  std::vector<double> ratios[kLanes];
  const uint64_t refusedBefore = NexRun().refused.load();
  size_t turn = 0;
  const char* failed = nullptr;
  for (auto _ : state) {
    double seconds[kLanes] = {};
    for (size_t k = 0; k < kLanes && failed == nullptr; k++) {
      const size_t i = (turn + k) % kLanes;
      const double s = lanes[i]->Batch();
      if (s < 0) failed = lanes[i]->error();
      seconds[i] = s;
    }
    if (failed != nullptr) {
      state.SkipWithError(failed);
      break;
    }
    for (size_t i = 1; i < kLanes; i++) ratios[i].push_back(seconds[i] / seconds[0]);
    turn++;
    state.SetIterationTime(seconds[0]);
  }
  if (failed != nullptr) return;
  const int64_t msgs = static_cast<int64_t>(state.iterations()) * kBatch;
  state.SetItemsProcessed(msgs);
  state.SetBytesProcessed(msgs * state.range(0));
  state.counters["ratio_vs_floor"] = bench::Percentile(&ratios[1], 50);
  state.counters["ratio_vs_copy_floor"] = bench::Percentile(&ratios[2], 50);
  state.counters["ratio_vs_zmq"] = bench::Percentile(&ratios[3], 50);
  state.counters["ratio_vs_asio"] = bench::Percentile(&ratios[4], 50);
  state.counters["floor_per_read"] = floor.PerRead();
  state.counters["copy_per_read"] = copyFloor.PerRead();
  state.counters["refused"] = static_cast<double>(NexRun().refused.load() - refusedBefore);
}

BENCHMARK(BM_NexPost)
    ->ArgNames({"bytes", "senders"})
    ->ArgsProduct({{64, 4096}, {1, kMaxSenders}})
    ->UseManualTime()
    ->MinTime(0.5)
    ->Repetitions(5)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

NIMBO_BENCH_MAIN()
