// The rewrite of a local description (the Opus agreement, two streams'
// lines, the payload renumbering) on a 12 KB offer in the library's layout,
// beside the least any line-wise pass over it costs: cutting it into lines
// and joining them again (SplitText, JoinText). Both are timed in turns in
// every iteration; x_split_join is the median over the iterations of the
// rewrite's round over the plain pass's. Five repetitions; the summary
// reads the median's.
#include <benchmark/benchmark.h>
#include <glog/logging.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "rtcmedia/media_connection.h"
#include "rtcmedia/media_provider.h"
#include "rtcmedia/sdpmodify.h"

namespace {

using QMRTCMediaSdk::QMRTCMediaConnection;

std::string Read(const std::string& name) {
  std::ifstream in(std::string(RTCMEDIA_BENCH_DATA) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The fixture's offer with its video section repeated up to about 12 KB.
std::string Offer12k() {
  const std::string offer = Read("offer.sdp");
  const size_t video = offer.find("m=video");
  const size_t data = offer.find("m=application");
  std::string out = offer.substr(0, data);
  while (out.size() + (offer.size() - data) < 12 * 1024) out += offer.substr(video, data - video);
  return out + offer.substr(data);
}

double NsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

constexpr int kRound = 8;

void BM_RewriteLocalDescription(benchmark::State& state) {
  FLAGS_minloglevel = google::GLOG_WARNING;
  QMRTCMediaSdk::QMRTCMediaprovider::GetInstance()->Init();
  const nlohmann::json configuration = {{"rtcWsRegInfo",
                                         {{"shouldRegisterBack", true},
                                          {"is_cm_meeting", false},
                                          {"topic", "media"},
                                          {"signalingServer", "wss://127.0.0.1:1/"}}},
                                        {"bizInfo", {{"traceId", "bench"}}}};
  QMRTCMediaConnection connection(configuration, 1, false, false, nullptr);
  for (const char* id :
       {"5b1e0c2a-77d3-4f0e-9a61-3c2d8e4f1a90", "a3c9e2f1-0b4d-4e6a-8f27-9d1c5b7e3a64"}) {
    auto* stream = new QMRTCMediaSdk::QMRTCMediaStream();
    stream->ParseConfig({{"id", id}, {"mtype", "screen"}, {"local", true}});
    connection.AddLocalStream(stream);
  }
  const std::string offer = Offer12k();
  const std::string remote = Read("remote_aafec3.sdp");
  size_t bytes = 0;
  std::vector<double> ratios;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kRound; i++) {
      std::string plain = QMRTCMediaSdk::JoinText(QMRTCMediaSdk::SplitText(offer, "\r\n"), "\r\n");
      benchmark::DoNotOptimize(plain);
    }
    const double plainNs = NsSince(t0);
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kRound; i++) {
      std::string local = QMRTCMediaConnection::RenumberVideoPayloads(
          connection.RewriteLocalDescription(offer, remote));
      bytes = local.size();
      benchmark::DoNotOptimize(local);
    }
    const double ns = NsSince(t0);
    ratios.push_back(plainNs > 0 ? ns / plainNs : 0);
    state.SetIterationTime(ns / 1e9);
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["x_split_join"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
  state.counters["sdp_bytes"] = static_cast<double>(offer.size());
  state.counters["out_bytes"] = static_cast<double>(bytes);
  state.SetItemsProcessed(state.iterations() * kRound);
}
BENCHMARK(BM_RewriteLocalDescription)
    ->UseManualTime()
    ->MinTime(0.5)
    ->Repetitions(5)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
