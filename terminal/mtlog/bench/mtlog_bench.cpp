// Module log lines with the file writer on, counted as written to the file
// (not as offered):
// - ModuleLogLine: lines per second from 1 and 8 threads (formatting, the log
//   stack's lock, the post to "FileLog"); "written" and "lost" after the
//   writer drained.
// - Burst100k: one thread logs 100,000 lines as fast as it can into the
//   default queue (4096); "lost" should stay 0.
// - FileWriter: the writer alone, fed ready records as fast as its queue
//   takes them: lines written per second (goal: 300,000 and more), the
//   median of five batches, each in turns with as many lines written
//   through stdio (x_plain: the writer's rate over that one's).
#include <benchmark/benchmark.h>

#include <log4cplus/loglevel.h>
#include <log4cplus/spi/loggingevent.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "logstack/logappender.h"
#include "logstack/logstack.h"
#include "mtlog/mtlog.h"
#include "nex/nexapp.h"
#include "nex/nexinit.h"
#include "nex/nexmsg.h"
#include "nimbobench/turns.h"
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

// Waits (bounded) until every line offered since the marks is written or lost.
void Drain(u32 writtenBefore, u32 lostBefore, u64 offered) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < limit) {
    const u64 done = static_cast<u64>(LogStackFileWrittenCount() - writtenBefore) +
                     static_cast<u64>(LogStackFileDropCount() - lostBefore);
    if (done >= offered) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Info lines: written to the file, kept off the console by the module filter.
void BM_ModuleLogLine(benchmark::State& state) {
  StartOnce();
  static u32 s_writtenBefore = 0;
  static u32 s_lostBefore = 0;
  if (state.thread_index() == 0) {
    s_writtenBefore = LogStackFileWrittenCount();
    s_lostBefore = LogStackFileDropCount();
  }
  int i = 0;
  for (auto _ : state) {
    MtLogInfo("MDL_BENCH", "[BM_ModuleLogLine] line %d of a typical length, value=%u", i++, 42u);
  }
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) {
    // The other threads' counts are not known here: wait for the writer to
    // be idle instead.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Drain(s_writtenBefore, s_lostBefore, 0);
    state.counters["written"] = static_cast<double>(LogStackFileWrittenCount() - s_writtenBefore);
    state.counters["lost"] = static_cast<double>(LogStackFileDropCount() - s_lostBefore);
  }
}
BENCHMARK(BM_ModuleLogLine)->Threads(1)->Threads(8)->UseRealTime();

void BM_Burst100k(benchmark::State& state) {
  StartOnce();
  constexpr u64 kLines = 100000;
  u64 written = 0;
  u64 lost = 0;
  for (auto _ : state) {
    const u32 w0 = LogStackFileWrittenCount();
    const u32 l0 = LogStackFileDropCount();
    for (u64 i = 0; i < kLines; i++)
      MtLogInfo("MDL_BENCH", "[BM_Burst100k] line %llu of a typical length, value=%u",
                static_cast<unsigned long long>(i), 42u);
    Drain(w0, l0, kLines);
    written += LogStackFileWrittenCount() - w0;
    lost += LogStackFileDropCount() - l0;
  }
  state.SetItemsProcessed(static_cast<int64_t>(written));
  state.counters["written"] = static_cast<double>(written);
  state.counters["lost"] = static_cast<double>(lost);
}
BENCHMARK(BM_Burst100k)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_FileWriter(benchmark::State& state) {
  StartOnce();
  constexpr u32 kLines = 100000;
  log4cplus::spi::InternalLoggingEvent event(
      "MDL_BENCH", log4cplus::INFO_LOG_LEVEL, "",
      log4cplus::MappedDiagnosticContextMap(),
      "[BM_FileWriter] a line of a typical length, value=42", "bench", "bench",
      log4cplus::helpers::now(), "", -1);
  std::vector<char> record(LOGSTACK_RECORD_MAX);
  const u32 len = LogStackEncodeRecord(event, "", record.data());
  // The writer application lives as long as the process.
  CApp* app = NexAppLookup(MT_LOG_FILE_APPID);
  NexAppRelease(app);
  if (app == nullptr) {
    state.SkipWithError("no FileLog application");
    return;
  }
  const std::string strPlain = g_strRoot + "/plain.log";
  u64 written = 0;
  auto Writer = [&] {
    return nimbobench::Seconds([&] {
      const u32 w0 = LogStackFileWrittenCount();
      for (u32 i = 0; i < kLines;) {
        // Kept below the queue's length, so no post is refused.
        if (app->m_dwMsgIncome.load() - app->m_dwMsgProcessed.load() + 1 >= app->GetQueueLen()) {
          std::this_thread::yield();
          continue;
        }
        if (NexPost(MAKEIID(MT_LOG_FILE_APPID, 1), LOGSTACK_FILE_EVENT, record.data(), static_cast<u16>(len)) == 0)
          i++;
      }
      Drain(w0, LogStackFileDropCount(), kLines);
      written += LogStackFileWrittenCount() - w0;
    });
  };
  // The floor: the same number of lines of that length formatted and
  // written through stdio on this thread, flushed at the end.
  auto Plain = [&] {
    return nimbobench::Seconds([&] {
      FILE* pf = fopen(strPlain.c_str(), "w");
      if (pf == nullptr) return;
      char line[160];
      for (u32 i = 0; i < kLines; i++) {
        const int n = snprintf(line, sizeof line, "[%010u][INFO][MDL_BENCH][bench] [BM_FileWriter] a line of a typical length, value=%u\n", i, 42u);
        fwrite(line, 1, static_cast<size_t>(n), pf);
      }
      fclose(pf);
    });
  };
  nimbobench::Turns turns;
  for (auto _ : state) state.SetIterationTime(turns.Round(Writer, Plain));
  state.SetItemsProcessed(static_cast<int64_t>(written));
  state.counters["written"] = static_cast<double>(written);
  if (turns.SubjectMedian() > 0 && turns.ReferenceMedian() > 0) {
    state.counters["lines_per_s"] = kLines / turns.SubjectMedian();
    state.counters["plain_lines_per_s"] = kLines / turns.ReferenceMedian();
    state.counters["x_plain"] = turns.InverseRatio();
  }
}
BENCHMARK(BM_FileWriter)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
