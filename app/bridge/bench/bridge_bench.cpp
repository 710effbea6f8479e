// Events through the bridge to one observer, beside the same copies handed
// to an asio strand.
//
// Each iteration raises 10,000 small events (1375, a 12-byte record) and 100
// large ones (4028 with a meeting list of hundreds of KiB) into
// MtApiNotifyCallback and waits until the observer has had them all. The
// rows report the latency from raise to delivery (p50, p99 in microseconds),
// the peak resident memory and the threads of the process. The asio row
// copies the same records into a block on a strand and times them the same
// way; the bridge row runs a strand's round beside each of its own, in
// turns, and reports ratio_vs_asio, the median of the rounds' p50 over the
// strand's (above 1: the bridge is slower).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/mtentityctrl.h"
#include "foundation/notification.h"
#include "bridge/mtbrrecords.h"
#include "nimbobench/turns.h"

namespace {

constexpr int kSmall = 10000;
constexpr int kLarge = 100;
using Clock = std::chrono::steady_clock;

struct Lat {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<double> vecUs;
  size_t dwWant = 0;
  void Add(Clock::time_point t) {
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - t).count();
    std::lock_guard<std::mutex> lock(mu);
    vecUs.push_back(us);
    if (vecUs.size() == dwWant) cv.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mu);
    cv.wait(lock, [&] { return vecUs.size() >= dwWant; });
  }
};

// The raise time travels in the record's first bytes.
struct Stamped {
  Clock::time_point t;
};

double Percentile(std::vector<double> vec, double p) {
  if (vec.empty()) return 0;
  std::sort(vec.begin(), vec.end());
  return vec[std::min(vec.size() - 1, static_cast<size_t>(p * static_cast<double>(vec.size())))];
}

int Threads() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.' ? 1 : 0;
    closedir(d);
  }
  return n;
}

double PeakMiB() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return static_cast<double>(r.ru_maxrss) / 1024.0;
}

std::map<std::string, double>& P50s() {
  static auto* m = new std::map<std::string, double>();
  return *m;
}

void Report(benchmark::State& state, Lat& lat, const char* row, const char* reference) {
  const double p50 = Percentile(lat.vecUs, 0.5);
  P50s()[row] = p50;
  state.counters["p50_us"] = p50;
  state.counters["p99_us"] = Percentile(lat.vecUs, 0.99);
  state.counters["peak_MiB"] = PeakMiB();
  state.counters["threads"] = Threads();
  if (reference != nullptr && P50s().count(reference) && P50s()[reference] > 0) {
    state.counters["ratio_vs_asio"] = p50 / P50s()[reference];
  }
  state.SetItemsProcessed(state.iterations() * (kSmall + kLarge));
}

// One round: 10,000 small and 100 large raises, spread evenly, until the
// last has arrived.
template <class Raise>
void Round(Lat& lat, Raise& raise) {
  lat.vecUs.clear();
  lat.dwWant = kSmall + kLarge;
  for (int i = 0; i < kSmall + kLarge; ++i) {
    const bool bLarge = i % (kSmall / kLarge) == 0 && i / (kSmall / kLarge) < kLarge;
    raise(bLarge, Stamped{Clock::now()});
  }
  lat.Wait();
}

template <class Raise>
void Rounds(benchmark::State& state, Lat& lat, Raise raise) {
  for (auto _ : state) Round(lat, raise);
}

// The strand's copies: the whole record into a block, as the bridge makes.
class StrandRaise {
 public:
  explicit StrandRaise(Lat* lat) : pool_(2), strand_(asio::make_strand(pool_)), lat_(lat),
                                   ptLarge_(std::make_unique<TMTMeetingLists_Api>()) {
    std::memset(ptLarge_.get(), 0, sizeof *ptLarge_);
  }
  void operator()(bool bLarge, const Stamped& s) {
    std::memcpy(ptLarge_.get(), &s, sizeof s);
    auto ptCopy = bLarge ? std::make_shared<std::string>(reinterpret_cast<const char*>(ptLarge_.get()), sizeof *ptLarge_)
                         : std::make_shared<std::string>(reinterpret_cast<const char*>(&s), sizeof s);
    Lat* lat = lat_;
    asio::post(strand_, [ptCopy, lat] {
      Stamped t;
      std::memcpy(&t, ptCopy->data(), sizeof t);
      lat->Add(t.t);
    });
  }

 private:
  asio::thread_pool pool_;
  asio::strand<asio::thread_pool::executor_type> strand_;
  Lat* lat_;
  std::unique_ptr<TMTMeetingLists_Api> ptLarge_;
};

void BM_AsioStrand(benchmark::State& state) {
  Lat lat;
  StrandRaise raise(&lat);
  Rounds(state, lat, std::ref(raise));
  Report(state, lat, "strand", nullptr);
}
BENCHMARK(BM_AsioStrand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Bridge(benchmark::State& state) {
  CreateMtEntity();
  auto ptLarge = std::make_unique<TMTMeetingLists_Api>();
  std::memset(ptLarge.get(), 0, sizeof *ptLarge);
  TMgErrKeyPair_Api tKey{};
  Lat lat;
  const int nObserver = 0;
  auto fnOn = [&lat](const char* pchKey) {
    return [&lat, pchKey](const foundation::Notification& n) {
      const foundation::Value* pv = n.value(pchKey);
      if (pv == nullptr) return;
      Stamped t;
      std::memcpy(&t, pv->bytes(), sizeof t);
      lat.Add(t.t);
    };
  };
  MtcSubscribeEvent(1375, &nObserver, fnOn("TMtApsLoginErrcode_Api"));
  MtcSubscribeEvent(4028, &nObserver, fnOn("TMTMeetingLists_Api"));
  static_assert(sizeof(Stamped) <= sizeof(TMtApsLoginErrcode_Api), "the stamp fits the small record");
  auto bridgeRaise = [&](bool bLarge, const Stamped& s) {
    if (bLarge) {
      std::memcpy(ptLarge.get(), &s, sizeof s);
      MtApiNotifyCallback(4028, &tKey, ptLarge.get(), sizeof tKey, sizeof *ptLarge, 1);
    } else {
      TMtApsLoginErrcode_Api tRec{};
      std::memcpy(&tRec, &s, sizeof s);
      MtApiNotifyCallback(1375, &tRec, nullptr, sizeof tRec, 0, 1);
    }
  };
  // A strand's round beside each of the bridge's, in turns: ratio_vs_asio
  // is the median of the rounds' p50 over the strand's.
  Lat strandLat;
  StrandRaise strandRaise(&strandLat);
  nimbobench::Turns turns;
  std::vector<double> vecAll;
  for (auto _ : state) {
    turns.Round(
        [&] {
          Round(lat, bridgeRaise);
          return Percentile(lat.vecUs, 0.5);
        },
        [&] {
          Round(strandLat, strandRaise);
          return Percentile(strandLat.vecUs, 0.5);
        });
    vecAll.insert(vecAll.end(), lat.vecUs.begin(), lat.vecUs.end());
  }
  lat.vecUs = std::move(vecAll);
  Report(state, lat, "bridge", nullptr);
  state.counters["ratio_vs_asio"] = turns.Ratio();
  MtcUnsubscribeEvent(1375, &nObserver);
  MtcUnsubscribeEvent(4028, &nObserver);
  DestroyMtEntity();
}
BENCHMARK(BM_Bridge)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(25);

}  // namespace

BENCHMARK_MAIN();
