// 10,000 request-reply round trips through the signal channel (the request
// made, kept and sent as indented JSON, the reply read, matched and handed
// to the callback) against the same frames sent on the bare websocket
// client of the media framework, which only waits for the reply's text:
// both against the meeting signalling fake over loopback TLS, one request in
// flight at a time, in turns within every iteration. "x_bare" is the channel's time over
// the bare client's (goal: at most 1.5).
#include <benchmark/benchmark.h>

#include <time.h>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cloudsim/meeting_signalling.h"
#include "cloudsim/test_ca.h"
#include "foundation/queue.h"
#include "http_stack/lohttp.h"
#include "qmrtc/qmrtcconnectionengine.h"
#include "qmrtc/qmrtcwebsocket.h"
#include "qmsdk/qmconferencesignalchannel.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRoundTrips = 10000;
constexpr int kTurn = 500;
constexpr char kToken[] = "bench-token";
constexpr auto kWait = std::chrono::seconds(30);

// Counts arrivals and lets one thread wait for the next.
class Arrivals {
 public:
  void add() {
    std::lock_guard<std::mutex> lock(mu_);
    ++count_;
    cv_.notify_all();
  }
  bool waitFor(uint64_t n) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, kWait, [&] { return count_ >= n; });
  }
  uint64_t count() {
    std::lock_guard<std::mutex> lock(mu_);
    return count_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  uint64_t count_ = 0;
};

class ChannelDelegate : public QMConferenceSignalChannelDelegate {
 public:
  void didGetConferenceSignalChannelOpenState(bool) override {}
  void didGetError(int64_t) override {}
  void handleQenmeetingSignalingMessage(const QMSignalingMessage&) override {}
  void handleQenmeetingRequestMessage(const QMSDKApiChannelResponse&) override {}
};

class BareDelegate : public qmrtc::QMRTCWebSocketDelegate {
 public:
  void webSocketDidOpen(qmrtc::QMRTCWebSocket&) override { opened.add(); }
  void webSocketDidReceiveMessage(qmrtc::QMRTCWebSocket&, const std::string&) override {
    replies.add();
  }
  void webSocketDidFailWithError(qmrtc::QMRTCWebSocket&, const std::string&) override {}
  void webSocketDidClose(qmrtc::QMRTCWebSocket&, int, const std::string&) override {}
  Arrivals opened;
  Arrivals replies;
};

QMSDKApiChannelRequest benchRequest() {
  return QMSDKApiChannelRequest::requestWithTopic(QMSDKApiChannelTopicControl, "permissioncheck",
                                                  {{"operationType", "unAudioMute"}});
}

void BM_ChannelRoundTrips(benchmark::State& state) {
  qmrtc::installConnectionEngine();
  cloudsim::TestCa ca;
  loHttpSetCaFile(ca.ca_file().c_str());
  cloudsim::MeetingSignallingOptions options;
  options.tokens = {kToken};
  cloudsim::MeetingSignallingServer fake(&ca, options);

  auto config = std::make_shared<QMSDKMeetingConfigInternal>();
  config->setMemberUUID("BENCH-MEMBER");
  config->setSdkVersion("1.1.0");
  config->setMeetingToken(kToken);
  config->setAppointmentId("1001");
  auto channelDelegate = std::make_shared<ChannelDelegate>();
  auto channel =
      std::make_shared<QMConferenceSignalChannel>(fake.Url(), config, 30, channelDelegate);
  Arrivals registered;
  channel->setRegisterBlock([&] { registered.add(); });
  channel->startSignaling();

  auto bareDelegate = std::make_shared<BareDelegate>();
  auto bare = qmrtc::QMRTCWebSocket::initWithURL(fake.Url());
  bare->setDelegate(bareDelegate);
  bare->setDelegateQueue(foundation::Queue::makeSerial("bench.bare"));
  bare->open();
  if (!registered.waitFor(1) || !bareDelegate->opened.waitFor(1)) {
    state.SkipWithError("no registered channel or open bare client");
    return;
  }

  // The bare client's frames: what the channel sends, made beforehand.
  std::vector<std::string> frames;
  frames.reserve(kRoundTrips);
  for (int i = 0; i < kRoundTrips; i++) {
    QMSDKApiChannelRequest r = benchRequest();
    r.from =
        nlohmann::json{{"sessionId", "BENCH-MEMBER"}, {"sdkType", "mac_pc"}, {"version", "1.1.0"}};
    r.to = nlohmann::json{{"sessionId", "system"}};
    frames.push_back(*r.toJSONString());
  }

  Arrivals replies;
  double channelSeconds = 0;
  double bareSeconds = 0;
  for (auto _ : state) {
    double viaChannel = 0;
    double viaBare = 0;
    double cpuC = 0, cpuB = 0;
    // In turns of kTurn, so that a change of the machine's load falls on both.
    for (int done = 0; done < kRoundTrips; done += kTurn) {
      const uint64_t base = replies.count();
      timespec t0; clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
      const Clock::time_point c0 = Clock::now();
      for (int i = 0; i < kTurn; i++) {
        QMSDKApiChannelRequest r = benchRequest();
        r.callback = [&replies](const QMSDKApiChannelResponse&) { replies.add(); };
        channel->sendRequest(std::move(r));
        if (!replies.waitFor(base + i + 1)) {
          state.SkipWithError("a channel reply did not come");
          return;
        }
      }
      viaChannel += std::chrono::duration<double>(Clock::now() - c0).count();
      timespec t1; clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
      cpuC += (t1.tv_sec - t0.tv_sec) + (t1.tv_nsec - t0.tv_nsec) * 1e-9;

      const uint64_t bareBase = bareDelegate->replies.count();
      timespec u0; clock_gettime(CLOCK_THREAD_CPUTIME_ID, &u0);
      const Clock::time_point b0 = Clock::now();
      for (int i = 0; i < kTurn; i++) {
        bare->send(frames[done + i]);
        if (!bareDelegate->replies.waitFor(bareBase + i + 1)) {
          state.SkipWithError("a bare reply did not come");
          return;
        }
      }
      viaBare += std::chrono::duration<double>(Clock::now() - b0).count();
      timespec u1; clock_gettime(CLOCK_THREAD_CPUTIME_ID, &u1);
      cpuB += (u1.tv_sec - u0.tv_sec) + (u1.tv_nsec - u0.tv_nsec) * 1e-9;
    }
    state.SetIterationTime(viaChannel);
    channelSeconds += viaChannel;
    bareSeconds += viaBare;
    state.counters["cpuC_us"] = cpuC / kRoundTrips * 1e6;
    state.counters["cpuB_us"] = cpuB / kRoundTrips * 1e6;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["x_bare"] = bareSeconds > 0 ? channelSeconds / bareSeconds : 0;
  state.counters["channel_us"] = n > 0 ? channelSeconds / n / kRoundTrips * 1e6 : 0;
  state.counters["bare_us"] = n > 0 ? bareSeconds / n / kRoundTrips * 1e6 : 0;
  state.SetItemsProcessed(state.iterations() * kRoundTrips);
  channel->stopSignaling();
  bare->close(1000, "");
  loHttpSetCaFile(nullptr);
}
BENCHMARK(BM_ChannelRoundTrips)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
