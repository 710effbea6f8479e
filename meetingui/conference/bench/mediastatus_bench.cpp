// The media status uploader's sample against reading it: one statistics
// sample of 20 streams (own audio and video, nine people's audio and video)
// taken by uploadMediaStatus, timed in turns with parsing the same sample's
// JSON text alone ("x_parse", goal: at most 3). Every tenth sample uploads
// its cycle, as in a meeting; no log route is set, so records are built but
// not sent. (The program's main is registry_bench.cpp's.)
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "qmconference/qmmediastatusservice.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

double elapsed(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Receive-side figures shared by a member's audio and video entries; i varies just three of them,
// so member 3 gets accRate 3, curDelayMs 83 and nacksSent 3.
json receiveFields(int i) {
  return {{"accRate", i},
          {"expRate", 0},
          {"curDelayMs", 80 + i},
          {"jitBufMs", 40},
          {"preJitBufMs", 45},
          {"flushedBuf", 0},
          {"sndDecRate", 0},
          {"speechExpRate", 0},
          {"recvFR", 25},
          {"decFR", 25},
          {"outFR", 24},
          {"syncDelayMs", 12},
          {"nacksSent", i},
          {"bytesRcvd", 123456789},
          {"codec", "opus 48000/2"}};
}

// Returns the sample as text and also fills view with the matching people. It appends to
// view.remotes, so pass an empty view: a second call on the same one would list everybody twice.
std::string sampleText(QMMediaStatusView& view) {
  json audio = json::array();
  json video = json::array();
  audio.push_back({{"ssrc", "1001"},
                   {"sendAudio", true},
                   {"iLevel", 7},
                   {"pktsSent", 123456},
                   {"bytesSent", 7654321},
                   {"codec", "opus"}});
  video.push_back({{"ssrc", "1002"},
                   {"sendVideo", true},
                   {"sendScreen", false},
                   {"fps", 25},
                   {"width", 1280},
                   {"height", 720},
                   {"bytesSent", 87654321}});
  // One own entry plus nine received ones in each array makes 10 + 10 = 20 streams. The ssrc
  // ranges 2000 to 2008 and 3000 to 3008 keep clear of the own 1001 and 1002.
  for (int i = 0; i < 9; i++) {
    const std::string who = "member-" + std::to_string(i);
    json a = receiveFields(i);
    a["ssrc"] = std::to_string(2000 + i);
    a["sendAudio"] = false;
    a["trackId"] = "a-" + who;
    audio.push_back(a);
    json v = receiveFields(i);
    v["ssrc"] = std::to_string(3000 + i);
    v["sendVideo"] = false;
    v["sendScreen"] = false;
    v["trackId"] = "v-" + who;
    video.push_back(v);
    QMMediaStatusView::Feed feed;
    feed.uuid = who;
    feed.display = "Member " + std::to_string(i);
    // The same text as the stream's trackId above, which ties each received stream to its person;
    // change both together.
    feed.audioTrackId = "a-" + who;
    feed.videoTrackId = "v-" + who;
    feed.videoEnabled = true;
    view.remotes.push_back(feed);
  }
  view.main = view.remotes[4];
  return json({{"videoBwe", {{"availableSendBandwidth", 2500000}, {"targetEncBitrate", 1800000}}},
               {"audio", audio},
               {"video", video}})
      .dump();
}

void BM_UploadMediaStatus(benchmark::State& state) {
  QMMediaStatusView view;
  const std::string text = sampleText(view);
  // Built once outside the loop, because a new uploader for each iteration would never reach a
  // tenth sample. The empty weak pointer locks to null.
  auto uploader =
      std::make_shared<QMMediaStatusService>(std::weak_ptr<QMConferenceManagerProtocol>());
  double ours = 0;
  double parse = 0;
  size_t streams = 0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    json sample = json::parse(text);
    const Clock::time_point t1 = Clock::now();
    // Parsed between t1 and t2, so this copy counts in neither total. Both documents are freed
    // after t3, outside the timed spans.
    json again = json::parse(text);
    const Clock::time_point t2 = Clock::now();
    benchmark::DoNotOptimize(uploader->uploadMediaStatus(again, view));
    const Clock::time_point t3 = Clock::now();
    streams = sample["audio"].size() + sample["video"].size();
    parse += elapsed(t1 - t0);
    ours += elapsed(t3 - t2);
    // UseManualTime below takes this value, in seconds, as the iteration's time; the two parses
    // stay out of it.
    state.SetIterationTime(elapsed(t3 - t2));
  }
  if (streams != 20) state.SkipWithError("the sample does not hold 20 streams");
  const double n = static_cast<double>(state.iterations());
  // A ratio of totals, so the iteration count cancels out: 0.06 s against 0.03 s gives 2.
  state.counters["x_parse"] = parse > 0 ? ours / parse : 0;
  state.counters["ours_us"] = n > 0 ? ours / n * 1e6 : 0;
  state.counters["parse_us"] = n > 0 ? parse / n * 1e6 : 0;
}
BENCHMARK(BM_UploadMediaStatus)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.5)
    ->Repetitions(3);

}  // namespace
