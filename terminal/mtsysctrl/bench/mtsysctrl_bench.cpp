// Time from MtSysStart to the last start result at system control: the
// services that report their start ("dispatch" and the configuration
// service) have both been recorded in the table. MtSysStart runs on a thread
// of its own (it goes on into its one-second wait); the stop is not timed.
// Each repetition is one whole first start on a fresh root; MtSysStop
// withdraws the view, so a start never sees the results of the one before.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "mtsysctrl/mtsysctrl.h"
#include "mtutils/mtsysdir.h"
#include "structcfg.pb.h"

namespace {

bool Reported(const TMtSysCtrlView& v, const char* alias) {
  for (const auto& e : v.vecService)
    if (e.sysalias() == alias) return e.has_version();
  return false;
}

void RemoveTree(const std::string& dir) {
  const std::string cmd = "rm -rf '" + dir + "'";
  (void)!system(cmd.c_str());
}

void BM_StartToLastStartResult(benchmark::State& state) {
  const char* base = getenv("TMPDIR");
  std::string tmpl = std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/mtsysctrl-bench.XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string dir = buf.data();
  const std::string cfg = dir + "/cfg";
  const std::string log = dir + "/state";
  mkdir(cfg.c_str(), 0700);
  mkdir(log.c_str(), 0700);
  MtSysCtrlSetRootDir(cfg.c_str(), 0);
  MtSysCtrlSetRootDir(log.c_str(), 1);
  for (auto _ : state) {
    TTerminalInfo_Api info{};
    info.nModel = 3;
    std::atomic<s32> result{-1};
    const auto t0 = std::chrono::steady_clock::now();
    std::thread starter([&] { result = MtSysStart(info); });
    const auto limit = t0 + std::chrono::seconds(20);
    bool seen = false;
    TMtSysCtrlView view;
    while (std::chrono::steady_clock::now() < limit) {
      if (MtSysCtrlGetView(&view) && Reported(view, "dispatch") && Reported(view, "config")) {
        seen = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const auto t1 = std::chrono::steady_clock::now();
    starter.join();
    MtSysStop();
    if (!seen || result.load() != 0) {
      state.SkipWithError("the stack did not start");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  RemoveTree(dir);
}
BENCHMARK(BM_StartToLastStartResult)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
