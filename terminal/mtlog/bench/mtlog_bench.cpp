// Module log lines per second from 1 and 8 threads with the file writer on:
// formatting, the log stack's lock and the post to "FileLog" (which writes
// the rolling files on its own task). Lines the writer could not take are
// counted as "lost".
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "logstack/logstack.h"
#include "mtlog/mtlog.h"
#include "nex/nexinit.h"
#include "nimbotest/temp_dir.h"

namespace {

std::string g_strRoot;

void StartOnce() {
  static std::once_flag s_once;
  std::call_once(s_once, [] {
    TNexInitParam p;
    NexInitParamSetDefault(&p);
    NexInitEx(&p);
    static nimbotest::TempDir* s_root = new nimbotest::TempDir("mtlog_bench");
    if (!s_root->ok()) return;
    g_strRoot = s_root->path();
    MtLogSetSrvAddr(g_strRoot + MT_LOG_FILE_SUBPATH, 0, "");
    MtLogRegModule("MDL_BENCH", "bench", 0);
    MtLogSetAllOn(1);
    std::atexit([] {
      NexQuit();
      delete s_root;
    });
  });
}

// Info lines: written to the file, kept off the console by the module filter.
void BM_ModuleLogLine(benchmark::State& state) {
  StartOnce();
  const u32 lostBefore = LogStackFileDropCount();
  int i = 0;
  for (auto _ : state) {
    MtLogInfo("MDL_BENCH", "[BM_ModuleLogLine] line %d of a typical length, value=%u", i++, 42u);
  }
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) {
    state.counters["lost"] = static_cast<double>(LogStackFileDropCount() - lostBefore);
  }
}
BENCHMARK(BM_ModuleLogLine)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
