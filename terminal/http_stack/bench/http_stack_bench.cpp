// The HTTP client against the loopback fake, each case beside the same
// requests through libcurl (used here only, as a yardstick).
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cloudsim/cloudsim.h"
#include "http_stack/lohttp.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Env {
  cloudsim::TestCa ca;
  std::unique_ptr<cloudsim::HttpServer> plain;
  std::unique_ptr<cloudsim::HttpServer> secure;
  std::vector<std::unique_ptr<cloudsim::HttpServer>> eight;
  std::string bigText;
};

Env& E() {
  static Env* env = [] {
    auto* e = new Env;
    cloudsim::ServerOptions o;
    o.safety.lifetime = std::chrono::milliseconds(0);
    e->plain = std::make_unique<cloudsim::HttpServer>(o);
    e->plain->Route("GET", "/small", cloudsim::Response::Text(200, "small reply"));
    e->bigText.reserve(10 << 20);
    for (int i = 0; e->bigText.size() < (10u << 20); ++i)
      e->bigText += "record " + std::to_string(i) + " of the big reply\n";
    e->bigText.resize(10 << 20);
    cloudsim::Response big;
    big.body = cloudsim::GzipCompress(e->bigText);
    big.body_is_encoded = true;
    big.encoding = cloudsim::Encoding::kGzip;
    big.framing = cloudsim::Framing::kChunked;
    big.chunk_sizes = {64 * 1024};
    e->plain->Route("GET", "/big", big);
    cloudsim::ServerOptions s = cloudsim::ServerOptions::Https(e->ca);
    s.safety.lifetime = std::chrono::milliseconds(0);
    e->secure = std::make_unique<cloudsim::HttpServer>(s);
    e->secure->Route("GET", "/small", cloudsim::Response::Text(200, "small reply"));
    for (int i = 0; i < 8; ++i) {
      e->eight.push_back(std::make_unique<cloudsim::HttpServer>(o));
      e->eight.back()->Route("GET", "/small", cloudsim::Response::Text(200, "small reply"));
    }
    loHttpSetCaFile(e->ca.ca_file().c_str());
    loHttpInit();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return e;
  }();
  return *env;
}

// ---- our client ----------------------------------------------------------------------

struct Waiter {
  std::mutex mu;
  std::condition_variable cv;
  int done = 0;
  uint64_t bytes = 0;
  int bad = 0;
  static int Callback(int result, int64_t status, const char*, uint64_t len, const char*,
                      uint64_t, void* ctx) {
    auto* w = static_cast<Waiter*>(ctx);
    std::lock_guard<std::mutex> g(w->mu);
    ++w->done;
    w->bytes += len;
    if (result != 0 || status != 200) ++w->bad;
    w->cv.notify_all();
    return 0;
  }
  void Wait(int n) {
    std::unique_lock<std::mutex> g(mu);
    cv.wait(g, [&] { return done >= n; });
  }
};

void OursGet(const std::string& url, Waiter* w) {
  loHttpRequest(url.c_str(), "", 0, &Waiter::Callback, w, nullptr, 0, nullptr);
}

// ---- libcurl ----------------------------------------------------------------------------

size_t CurlSink(char*, size_t size, size_t n, void* user) {
  *static_cast<uint64_t*>(user) += size * n;
  return size * n;
}

CURL* CurlHandle(uint64_t* bytes) {
  CURL* c = curl_easy_init();
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &CurlSink);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, bytes);
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
  curl_easy_setopt(c, CURLOPT_CAINFO, E().ca.ca_file().c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  return c;
}

bool CurlGet(CURL* c, const std::string& url) {
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  long status = 0;
  bool ok = curl_easy_perform(c) == CURLE_OK;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  return ok && status == 200;
}

void Percentiles(benchmark::State& state, std::vector<double>& us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  double sum = 0;
  for (double v : us) sum += v;
  state.counters["mean_us"] = sum / static_cast<double>(us.size());
  state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

// ---- cases ---------------------------------------------------------------------------------

void BM_KeepAlive200_Ours(benchmark::State& state) {
  const std::string url = E().plain->Url("/small");
  std::vector<double> us;
  for (auto _ : state) {
    for (int i = 0; i < 200; ++i) {
      Waiter w;
      auto t0 = Clock::now();
      OursGet(url, &w);
      w.Wait(1);
      us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
      if (w.bad) state.SkipWithError("request failed");
    }
  }
  Percentiles(state, us);
}

void BM_KeepAlive200_Curl(benchmark::State& state) {
  const std::string url = E().plain->Url("/small");
  uint64_t bytes = 0;
  CURL* c = CurlHandle(&bytes);
  std::vector<double> us;
  for (auto _ : state) {
    for (int i = 0; i < 200; ++i) {
      auto t0 = Clock::now();
      if (!CurlGet(c, url)) state.SkipWithError("request failed");
      us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
  }
  curl_easy_cleanup(c);
  Percentiles(state, us);
}

void BM_EightServers_Ours(benchmark::State& state) {
  for (auto _ : state) {
    Waiter w;
    for (auto& s : E().eight) OursGet(s->Url("/small"), &w);
    w.Wait(8);
    if (w.bad) state.SkipWithError("request failed");
  }
}

void BM_EightServers_Curl(benchmark::State& state) {
  CURLM* m = curl_multi_init();
  uint64_t bytes = 0;
  std::vector<CURL*> handles;
  for (auto& s : E().eight) {
    handles.push_back(CurlHandle(&bytes));
    curl_easy_setopt(handles.back(), CURLOPT_URL, s->Url("/small").c_str());
  }
  for (auto _ : state) {
    for (CURL* h : handles) curl_multi_add_handle(m, h);
    int running = 1;
    while (running) {
      curl_multi_perform(m, &running);
      if (running) curl_multi_poll(m, nullptr, 0, 100, nullptr);
    }
    for (CURL* h : handles) curl_multi_remove_handle(m, h);
  }
  for (CURL* h : handles) curl_easy_cleanup(h);
  curl_multi_cleanup(m);
}

void BM_ColdTls_Ours(benchmark::State& state) {
  const std::string url = E().secure->Url("/small", "localhost");
  for (auto _ : state) {
    loHttpCloseAll();  // no connection to reuse
    Waiter w;
    OursGet(url, &w);
    w.Wait(1);
    if (w.bad) state.SkipWithError("request failed");
  }
}

void BM_ColdTls_Curl(benchmark::State& state) {
  const std::string url = E().secure->Url("/small", "localhost");
  for (auto _ : state) {
    uint64_t bytes = 0;
    CURL* c = CurlHandle(&bytes);  // a new handle: a new connection and handshake
    curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
    if (!CurlGet(c, url)) state.SkipWithError("request failed");
    curl_easy_cleanup(c);
  }
}

void BM_ChunkedGzip10MB_Ours(benchmark::State& state) {
  const std::string url = E().plain->Url("/big");
  for (auto _ : state) {
    Waiter w;
    OursGet(url, &w);
    w.Wait(1);
    if (w.bad || w.bytes != E().bigText.size()) state.SkipWithError("wrong body");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (10 << 20));
}

void BM_ChunkedGzip10MB_Curl(benchmark::State& state) {
  const std::string url = E().plain->Url("/big");
  uint64_t bytes = 0;
  CURL* c = CurlHandle(&bytes);
  for (auto _ : state) {
    bytes = 0;
    if (!CurlGet(c, url) || bytes != E().bigText.size()) state.SkipWithError("wrong body");
  }
  curl_easy_cleanup(c);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (10 << 20));
}

BENCHMARK(BM_KeepAlive200_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_KeepAlive200_Curl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_EightServers_Ours)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_EightServers_Curl)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ColdTls_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColdTls_Curl)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChunkedGzip10MB_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ChunkedGzip10MB_Curl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Prints the usual table, then each case's time beside libcurl's as a ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      std::string name = r.benchmark_name();
      size_t cut = name.find('/');
      if (cut != std::string::npos) name.erase(cut);
      times_[name] = r.GetAdjustedRealTime();
      units_[name] = benchmark::GetTimeUnitString(r.time_unit);
    }
  }
  void PrintRatios() const {
    printf("\n%-22s %14s %14s %8s\n", "case", "ours", "libcurl", "ratio");
    for (const auto& [name, ours] : times_) {
      const std::string suffix = "_Ours";
      if (name.size() < suffix.size() ||
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        continue;
      std::string base = name.substr(3, name.size() - 3 - suffix.size());
      auto curl = times_.find("BM_" + base + "_Curl");
      if (curl == times_.end() || curl->second <= 0) continue;
      const std::string& unit = units_.at(name);
      printf("%-22s %11.3f %-2s %11.3f %-2s %8.2f\n", base.c_str(), ours, unit.c_str(),
             curl->second, units_.at(curl->first).c_str(), ours / curl->second);
    }
  }

 private:
  std::map<std::string, double> times_;
  std::map<std::string, std::string> units_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  E();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
