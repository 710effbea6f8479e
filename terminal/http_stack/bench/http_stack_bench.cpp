// The HTTP client against the loopback fake, each case beside the same
// requests through libcurl (used here only, as a yardstick; the OpenSSL build,
// given the same CA file as the client). Each iteration runs a round of both
// clients in turns; five repetitions; the "x_curl" counter of a case's median
// row is the median of libcurl's time over ours (above 1: ours is faster),
// and the table at the end repeats it. Goals: KeepAlive200 >= 0.95 (libcurl
// easy), EightServers >= 1.2 (libcurl multi).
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

#include "bench_ratio.h"
#include "cloudsim/cloudsim.h"
#include "http_stack/httpstack.h"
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

// Waits for a number of completions; woken once, by the last one. It lives
// as long as its case and is set up again for each round (Expect), so the
// last callback can wake the caller after letting go of the mutex: a waiter
// woken under the mutex would sleep once more on it.
struct Waiter {
  std::mutex mu;
  std::condition_variable cv;
  int target = 0;
  int done = 0;
  uint64_t bytes = 0;
  int bad = 0;
  void Expect(int n) {
    std::lock_guard<std::mutex> g(mu);
    target = n;
    done = 0;
    bytes = 0;
    bad = 0;
  }
  static int Callback(int result, int64_t status, const char*, uint64_t len, const char*,
                      uint64_t, void* ctx) {
    auto* w = static_cast<Waiter*>(ctx);
    bool last;
    {
      std::lock_guard<std::mutex> g(w->mu);
      ++w->done;
      w->bytes += len;
      if (result != 0 || status != 200) ++w->bad;
      last = w->done == w->target;
    }
    if (last) w->cv.notify_one();
    return 0;
  }
  void Wait() {
    std::unique_lock<std::mutex> g(mu);
    cv.wait(g, [&] { return done >= target; });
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

double Seconds(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// ---- one round of each case, for each client -------------------------------------------

// 200 sequential GETs over the kept-alive connection.
double OursKeepAlive(bool* ok) {
  const std::string url = E().plain->Url("/small");
  static Waiter w;
  const auto t0 = Clock::now();
  for (int i = 0; i < 200; ++i) {
    w.Expect(1);
    OursGet(url, &w);
    w.Wait();
    if (w.bad) *ok = false;
  }
  return Seconds(t0);
}

double CurlKeepAlive(CURL* c, bool* ok) {
  const std::string url = E().plain->Url("/small");
  const auto t0 = Clock::now();
  for (int i = 0; i < 200; ++i)
    if (!CurlGet(c, url)) *ok = false;
  return Seconds(t0);
}

// One GET to each of the eight servers at once, over kept-alive connections.
double OursEight(const std::vector<std::string>& urls, bool* ok) {
  static Waiter w;
  const auto t0 = Clock::now();
  w.Expect(8);
  for (const std::string& url : urls) OursGet(url, &w);
  w.Wait();
  if (w.bad) *ok = false;
  return Seconds(t0);
}

double CurlEight(CURLM* m, const std::vector<CURL*>& handles, bool* ok) {
  const auto t0 = Clock::now();
  for (CURL* h : handles) curl_multi_add_handle(m, h);
  int running = 1;
  while (running) {
    if (curl_multi_perform(m, &running) != CURLM_OK) *ok = false;
    if (running) curl_multi_poll(m, nullptr, 0, 100, nullptr);
  }
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(m, &left))
    if (msg->msg == CURLMSG_DONE && msg->data.result != CURLE_OK) *ok = false;
  for (CURL* h : handles) curl_multi_remove_handle(m, h);
  return Seconds(t0);
}

// A GET over a new TLS connection (handshake included).
double OursColdTls(bool* ok) {
  const std::string url = E().secure->Url("/small", "localhost");
  loHttpCloseAll();  // no connection to reuse
  static Waiter w;
  const auto t0 = Clock::now();
  w.Expect(1);
  OursGet(url, &w);
  w.Wait();
  if (w.bad) *ok = false;
  return Seconds(t0);
}

double CurlColdTls(bool* ok) {
  const std::string url = E().secure->Url("/small", "localhost");
  uint64_t bytes = 0;
  CURL* c = CurlHandle(&bytes);  // a new handle: a new connection and handshake
  curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
  const auto t0 = Clock::now();
  if (!CurlGet(c, url)) *ok = false;
  const double s = Seconds(t0);
  curl_easy_cleanup(c);
  return s;
}

// A 10 MB body, gzip and chunked.
double OursBig(bool* ok) {
  const std::string url = E().plain->Url("/big");
  static Waiter w;
  const auto t0 = Clock::now();
  w.Expect(1);
  OursGet(url, &w);
  w.Wait();
  if (w.bad || w.bytes != E().bigText.size()) *ok = false;
  return Seconds(t0);
}

double CurlBig(CURL* c, uint64_t* bytes, bool* ok) {
  const std::string url = E().plain->Url("/big");
  *bytes = 0;
  const auto t0 = Clock::now();
  if (!CurlGet(c, url) || *bytes != E().bigText.size()) *ok = false;
  return Seconds(t0);
}

// ---- paired cases -----------------------------------------------------------------------
// Every iteration runs one round of ours and one of libcurl, in turns (which
// goes first alternates), so that both see the same load. The iteration time
// is ours; "curl" is libcurl's time per round in the same unit, "x_curl" the
// sum of libcurl's times over the sum of ours within the repetition.

void Report(benchmark::State& state, double ours, double curl, double scale) {
  const double n = static_cast<double>(state.iterations());
  if (n > 0) state.counters["curl"] = curl / n * scale;
  if (ours > 0) state.counters["x_curl"] = curl / ours;
}

void BM_KeepAlive200(benchmark::State& state) {
  uint64_t bytes = 0;
  CURL* c = CurlHandle(&bytes);
  bool ok = true;
  double ours = 0, curl = 0;
  int turn = 0;
  for (auto _ : state) {
    double o, k;
    if (turn++ % 2 == 0) {
      o = OursKeepAlive(&ok);
      k = CurlKeepAlive(c, &ok);
    } else {
      k = CurlKeepAlive(c, &ok);
      o = OursKeepAlive(&ok);
    }
    state.SetIterationTime(o);
    ours += o;
    curl += k;
  }
  curl_easy_cleanup(c);
  if (!ok) state.SkipWithError("request failed");
  Report(state, ours, curl, 1e3);
}

void BM_EightServers(benchmark::State& state) {
  std::vector<std::string> urls;
  for (auto& s : E().eight) urls.push_back(s->Url("/small"));
  CURLM* m = curl_multi_init();
  uint64_t bytes = 0;
  std::vector<CURL*> handles;
  for (const std::string& url : urls) {
    handles.push_back(CurlHandle(&bytes));
    curl_easy_setopt(handles.back(), CURLOPT_URL, url.c_str());
  }
  bool ok = true;
  double ours = 0, curl = 0;
  int turn = 0;
  for (auto _ : state) {
    double o, k;
    if (turn++ % 2 == 0) {
      o = OursEight(urls, &ok);
      k = CurlEight(m, handles, &ok);
    } else {
      k = CurlEight(m, handles, &ok);
      o = OursEight(urls, &ok);
    }
    state.SetIterationTime(o);
    ours += o;
    curl += k;
  }
  for (CURL* h : handles) curl_easy_cleanup(h);
  curl_multi_cleanup(m);
  if (!ok) state.SkipWithError("request failed");
  Report(state, ours, curl, 1e6);
}

void BM_ColdTls(benchmark::State& state) {
  bool ok = true;
  double ours = 0, curl = 0;
  int turn = 0;
  for (auto _ : state) {
    double o, k;
    if (turn++ % 2 == 0) {
      o = OursColdTls(&ok);
      k = CurlColdTls(&ok);
    } else {
      k = CurlColdTls(&ok);
      o = OursColdTls(&ok);
    }
    state.SetIterationTime(o);
    ours += o;
    curl += k;
  }
  if (!ok) state.SkipWithError("request failed");
  Report(state, ours, curl, 1e3);
}

void BM_ChunkedGzip10MB(benchmark::State& state) {
  uint64_t bytes = 0;
  CURL* c = CurlHandle(&bytes);
  bool ok = true;
  double ours = 0, curl = 0;
  int turn = 0;
  for (auto _ : state) {
    double o, k;
    if (turn++ % 2 == 0) {
      o = OursBig(&ok);
      k = CurlBig(c, &bytes, &ok);
    } else {
      k = CurlBig(c, &bytes, &ok);
      o = OursBig(&ok);
    }
    state.SetIterationTime(o);
    ours += o;
    curl += k;
  }
  curl_easy_cleanup(c);
  if (!ok) state.SkipWithError("wrong body");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (10 << 20));
  Report(state, ours, curl, 1e3);
}

BENCHMARK(BM_KeepAlive200)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4)->Repetitions(5);
BENCHMARK(BM_EightServers)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(400)->Repetitions(5);
BENCHMARK(BM_ColdTls)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60)->Repetitions(5);
BENCHMARK(BM_ChunkedGzip10MB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6)->Repetitions(5);

struct Case {
  const char* name;
  const char* unit;
};
const Case kCases[] = {{"BM_KeepAlive200", "ms"}, {"BM_EightServers", "us"}, {"BM_ColdTls", "ms"}, {"BM_ChunkedGzip10MB", "ms"}};

}  // namespace

int main(int argc, char** argv) {
  const int rc = bench::RunWithRatios(argc, argv, [] {
    E();
    return 0;
  });
  if (rc != 0) return rc;
  // The medians' table: our time per round, libcurl's, and x_curl (the
  // median over the repetitions of libcurl's time over ours; above 1: ours
  // is faster).
  printf("\n%-22s %14s %14s %8s\n", "case (medians)", "ours", "libcurl", "x_curl");
  for (const Case& c : kCases) {
    const double ours = bench::Ratios::Get().Median(c.name, "|", "real_time");
    const double curl = bench::Ratios::Get().Median(c.name, "|", "curl");
    const double x = bench::Ratios::Get().Median(c.name, "|", "x_curl");
    if (ours <= 0 || curl <= 0) continue;
    printf("%-22s %11.3f %-2s %11.3f %-2s %8.2f\n", c.name + 3, ours, c.unit, curl, c.unit, x);
  }
  return 0;
}
