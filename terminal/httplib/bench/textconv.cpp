// 100,000 GBK to UTF-8 conversions of short names per iteration, with the
// thread's reused converter; beside it the cost of opening a converter for
// every name, which the reuse saves.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "httplib/loTextConv.h"

namespace {

constexpr int kNames = 100000;

// Short GBK names: two to four Chinese characters, some with an ASCII part.
std::vector<std::string> Names() {
  static const char* kChars[] = {"\xD5\xC5", "\xC0\xEE", "\xCD\xF5", "\xC1\xF5", "\xB3\xC2",
                                 "\xD1\xEE", "\xBB\xC6", "\xD6\xDC", "\xCE\xE2", "\xD0\xEC"};
  std::vector<std::string> names;
  names.reserve(kNames);
  for (int i = 0; i < kNames; ++i) {
    std::string n;
    for (int c = 0; c < 2 + i % 3; ++c) n += kChars[(i + c * 7) % 10];
    if (i % 5 == 0) n += std::to_string(i % 100);
    names.push_back(n);
  }
  return names;
}

void BM_GbkToUtf8ShortNames(benchmark::State& state) {
  const std::vector<std::string> names = Names();
  std::string out;
  for (auto _ : state) {
    for (const auto& n : names) {
      GbkToUtf8(n.data(), n.size(), &out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_GbkToUtf8ShortNames)->Unit(benchmark::kMillisecond);

void BM_GbkToUtf8OpeningEachTime(benchmark::State& state) {
  const std::vector<std::string> names = Names();
  char out[64];
  for (auto _ : state) {
    for (const auto& n : names) {
      iconv_t cd = iconv_open("UTF-8", "GBK");
      char* in = const_cast<char*>(n.data());
      size_t inLeft = n.size();
      char* o = out;
      size_t outLeft = sizeof(out);
      iconv(cd, &in, &inLeft, &o, &outLeft);
      iconv_close(cd);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_GbkToUtf8OpeningEachTime)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
