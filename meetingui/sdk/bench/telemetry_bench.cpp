// Route-B telemetry records against plain posts of the same bytes, both in
// every iteration, at the log service fake over loopback TLS:
// - a record: commitMonitorLevel for an internal user who is not staff
//   builds the record, packs it as a log group, compresses it, signs it and
//   posts it from the global queue;
// - a plain post: the bytes and headers of a post the fake received, sent
//   again from the global queue through the same transfer.
// Each is timed until the fake has checked and kept it; "x_plain" is the
// records' time over the posts' (goal: at most 1.5).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "cloudsim/log_service.h"
#include "foundation/queue.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmlgxlogger.h"
#include "qmsdk/qmsdknetworksettings.h"
#include "qmsdk/qmurltransfer.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr char kHost[] = "bench.logs.test";
constexpr char kKeyId[] = "bench-key-id";
constexpr char kSecret[] = "bench-key-secret";

const nlohmann::json& params() {
  static const nlohmann::json p = {{"value", "ConferenceWssClosed"},
                                   {"reason", "the signalling channel closed"},
                                   {"networkType", "wifi"},
                                   {"duration", 1234},
                                   {"retry", 2}};
  return p;
}

double since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_RouteBRecordVsPlainPost(benchmark::State& state) {
  cloudsim::TestCa ca;
  cloudsim::LogServiceOptions options;
  options.access_key_id = kKeyId;
  options.access_key_secret = kSecret;
  options.host_names = {kHost};
  cloudsim::LogServiceFake fake(ca, options);
  const std::string port = std::to_string(fake.port());
  QMSDKNetworkSettings::setCaFile(ca.ca_file());
  QMSDKNetworkSettings::setResolveList({std::string(kHost) + ":" + port + ":127.0.0.1"});
  QMLGXLogger::setLogServiceSettings({"logs.test:" + port, kKeyId, kSecret, "bench"});
  auto config = std::make_shared<QMSDKMeetingConfigInternal>();
  config->setIsQenInternal(true);
  config->setSdkVersion("3.1.0");
  config->setUserId("u-1");
  QMLGXLogger& logger = QMLGXLogger::sharedInstance();
  logger.setMeetingConfig(config);
  logger.initWithConferenceId("conf-1", 1234, "mem-1", "emp-1", "Ann", "vorlenmeeting", "sid-1");
  QMClientConfigManager::sharedInstance().setIsStaff(false);

  // Waits for the one post of this step, then (untimed) checks and forgets it.
  const auto arrived = [&](double* seconds, Clock::time_point t0) {
    if (!fake.WaitForPosts(1, 30s)) return false;
    *seconds = since(t0);
    const bool accepted = fake.Posts().front().accepted;
    fake.ClearRecords();
    return accepted;
  };
  // One record first: its post is what the plain side sends again.
  logger.commitMonitorLevel(3, 2, params());
  if (!fake.WaitForPosts(1, 30s) || !fake.Posts().front().accepted) {
    state.SkipWithError("the first record did not reach the log service");
    return;
  }
  const cloudsim::RecordedRequest sample = fake.Posts().front().request;
  fake.ClearRecords();
  QMURLRequest plain;
  plain.method = "POST";
  plain.url = "https://" + std::string(kHost) + ":" + port + sample.path;
  for (const cloudsim::Header& h : sample.headers) plain.headers.emplace_back(h.name, h.value);
  plain.body = sample.body;

  double recordSeconds = 0;
  double plainSeconds = 0;
  for (auto _ : state) {
    double record = 0;
    const Clock::time_point r0 = Clock::now();
    logger.commitMonitorLevel(3, 2, params());
    if (!arrived(&record, r0)) {
      state.SkipWithError("a record did not reach the log service");
      break;
    }
    double post = 0;
    const Clock::time_point p0 = Clock::now();
    foundation::Queue::global().async([plain] { QMURLTransfer::perform(plain); });
    if (!arrived(&post, p0)) {
      state.SkipWithError("a plain post did not reach the log service");
      break;
    }
    plainSeconds += post;
    recordSeconds += record;
    state.SetIterationTime(record);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["x_plain"] = plainSeconds > 0 ? recordSeconds / plainSeconds : 0;
  state.counters["record_us"] = n > 0 ? recordSeconds / n * 1e6 : 0;
  state.counters["plain_us"] = n > 0 ? plainSeconds / n * 1e6 : 0;
  QMLGXLogger::setLogServiceSettings({});
  logger.setMeetingConfig(nullptr);
  QMSDKNetworkSettings::setResolveList({});
  QMSDKNetworkSettings::setCaFile(std::nullopt);
}
BENCHMARK(BM_RouteBRecordVsPlainPost)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(100)
    ->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
