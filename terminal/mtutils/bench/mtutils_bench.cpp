// GBK to UTF-8 conversion of short names.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "mtutils/mtutils.h"

namespace {

// Short names as they arrive from peers: hanzi, some ASCII, a middle dot.
std::vector<std::string> GbkNames() {
  const char* utf8[] = {
      "\xE5\xBC\xA0\xE4\xB8\x89",                          // 张三
      "\xE6\x9D\x8E\xE5\x9B\x9B-Room 3",                   // 李四-Room 3
      "\xE7\xBA\xA6\xE7\xBF\xB0\xC2\xB7\xE5\x8F\xB2",     // 约翰·史
      "\xE4\xBC\x9A\xE8\xAE\xAE\xE5\xAE\xA4" "A12",           // 会议室A12
      "\xE7\x8E\x8B\xE5\xB0\x8F\xE9\x95\x95",              // 王小镕
      "Terminal-0815",
  };
  std::vector<std::string> out;
  for (const char* s : utf8) {
    char buf[256];
    u32 len = 0;
    if (MtUtf8ToGbk(s, buf, sizeof(buf), &len) == 0) out.emplace_back(buf, len);
  }
  return out;
}

void BM_GbkToUtf8_100kShortNames(benchmark::State& state) {
  const std::vector<std::string> names = GbkNames();
  char out[256];
  for (auto _ : state) {
    u32 total = 0;
    for (int i = 0; i < 100000; i++) {
      u32 len = 0;
      MtGbkToUtf8(names[i % names.size()].c_str(), out, sizeof(out), &len);
      total += len;
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_GbkToUtf8_100kShortNames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
