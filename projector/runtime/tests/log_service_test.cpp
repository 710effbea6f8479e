#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "nex/nexclock.h"
#include "runtime/host_details.h"
#include "runtime/projector_log_service.h"
#include "runtime/rtc_log_service.h"

using nlohmann::json;
using qmp::ProjectorLogService;
using QMRTCMediaSdk::QMRTCLogService;
using QMRTCMediaSdk::QMRTCLogServiceSingleton;

namespace {

constexpr int64_t k20240506T070809 = 1714979289;  // UTC

// Collects what the service completes, and takes the sink away at the end.
class Records {
 public:
  Records() {
    ProjectorLogService::instance()->SetSink([this](const json& r) {
      std::lock_guard<std::mutex> lock(mu_);
      all_.push_back(r);
    });
  }
  ~Records() { ProjectorLogService::instance()->SetSink(nullptr); }
  std::vector<json> all() {
    std::lock_guard<std::mutex> lock(mu_);
    return all_;
  }
  json last() { return all().back(); }

 private:
  std::mutex mu_;
  std::vector<json> all_;
};

class LogServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
  nex::ManualClock clock_{0, (k20240506T070809 * 1000 + 5) * 1000000ll};
  nex::ScopedClock scoped_{&clock_};
};

json ExpectedBeforeInit() {
  return {{"value", "trackChainForProjector"},
          {"level", "info"},
          {"topic", "event"},
          {"time", "2024-05-06T07:08:09.005"},
          {"os", ""},
          {"computerModel", ""},
          {"agent", "vornikPc"},
          {"track", ""},
          {"ip", ""},
          {"module", ""},
          {"project", "internal"},
          {"memberUUid", ""},
          {"username", ""},
          {"srflxIpA", ""},
          {"macAddr", ""},
          {"mac", ""},
          {"employeeId", ""},
          {"projectId", ""},
          {"version", ""},
          {"osAgent", ""},
          {"userNo", ""},
          {"screencode", ""}};
}

// Exits 0 when a record comes out as ExpectedBeforeInit.
void LogBeforeInit() {
  Records records;
  const json caller = {{"value", "trackChainForProjector"}, {"time", "old"}, {"module", "mine"},
                       {"agent", "other"}};
  ProjectorLogService::instance()->Log(3, 2, caller);
  const bool same = records.last() == ExpectedBeforeInit() && caller["time"] == "old";
  if (!same) std::fprintf(stderr, "got %s\n", records.last().dump().c_str());
  _exit(same ? 0 : 1);
}

TEST_F(LogServiceTest, ARecordBeforeInitGetsEmptyIdentityOverTheCallersKeys) {
  EXPECT_EQ(ExpectedBeforeInit().size(), 4u + 18u);
  // In a fresh copy of the program, where nothing has called Init.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(LogBeforeInit(), ::testing::ExitedWithCode(0), "");
}

TEST_F(LogServiceTest, LevelTopicAndTimeWordsByTheirNumbers) {
  Records records;
  struct Case {
    int32_t level, topic;
    uint64_t msIntoSecond;
    const char* levelWord;  // nullptr: no key
    const char* topicWord;
    const char* time;
  };
  const Case cases[] = {
      {0, 0, 0, "none", "none", "2024-05-06T07:08:09.000"},
      {1, 1, 5, "trace", "action", "2024-05-06T07:08:09.005"},
      {2, 3, 999, "debug", "error", "2024-05-06T07:08:09.999"},
      {4, 2, 12, "warn", "event", "2024-05-06T07:08:09.012"},
      {5, 4, 0, "error", nullptr, "2024-05-06T07:08:09.000"},
      {6, -1, 0, "fatal", nullptr, "2024-05-06T07:08:09.000"},
      {7, 3, 0, nullptr, "error", "2024-05-06T07:08:09.000"},
      {-1, 1, 0, nullptr, "action", "2024-05-06T07:08:09.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + "/" + std::to_string(c.topic));
    clock_.SetWallNs((k20240506T070809 * 1000 + static_cast<int64_t>(c.msIntoSecond)) * 1000000ll +
                     999999);
    ProjectorLogService::instance()->Log(c.level, c.topic, json{{"value", "x"}});
    const json r = records.last();
    EXPECT_EQ(r.contains("level"), c.levelWord != nullptr);
    if (c.levelWord) {
      EXPECT_EQ(r["level"], c.levelWord);
    }
    EXPECT_EQ(r.contains("topic"), c.topicWord != nullptr);
    if (c.topicWord) {
      EXPECT_EQ(r["topic"], c.topicWord);
    }
    EXPECT_EQ(r["time"], c.time);
    EXPECT_EQ(r["agent"], "vornikPc");
    EXPECT_EQ(r["project"], "internal");
  }
  // Not an object: completed as an empty record.
  ProjectorLogService::instance()->Log(3, 1, json::array({1}));
  EXPECT_EQ(records.last().size(), 21u);
}

TEST_F(LogServiceTest, InitAndTrackFillTheIdentityWhileRecordsFlow) {
  Records records;
  ProjectorLogService* service = ProjectorLogService::instance();
  service->Init("projector", "E100", "vornikPc", "AB12", "Li Lei", "1.2.3", "42");
  service->SetTrack("P-1");
  service->Log(3, 1, json::object());
  const json r = records.last();
  const std::pair<const char*, std::string> expected[] = {
      {"module", "projector"},  {"employeeId", "E100"},     {"userNo", "E100"},
      {"osAgent", "vornikPc"},  {"screencode", "AB12"},     {"username", "Li Lei"},
      {"version", "1.2.3"},     {"track", "P-1"},           {"memberUUid", "P-1"},
      {"projectId", "P-1"},     {"os", qmp::GetOsDescription()},
      {"macAddr", qmp::GetMacAddress()}, {"mac", qmp::GetMacAddress()},
      {"ip", qmp::GetIPAddress()}, {"computerModel", ""},    {"srflxIpA", ""},
  };
  for (const auto& e : expected) EXPECT_EQ(r[e.first], e.second) << e.first;

  // Every record carries one identity whole, never half of a change.
  std::atomic<bool> done{false};
  std::thread changer([&] {
    for (int i = 0; i < 200; i++) {
      const std::string n = std::to_string(i);
      service->Init("m" + n, "e" + n, "a", "s" + n, "u", "v", "x");
      service->SetTrack("t" + n);
    }
    done = true;
  });
  std::vector<std::thread> loggers;
  for (int t = 0; t < 3; t++)
    loggers.emplace_back([&] {
      while (!done) service->Log(3, 2, json{{"value", "mediaStatus"}});
    });
  changer.join();
  for (std::thread& t : loggers) t.join();
  for (const json& rec : records.all()) {
    const std::string module = rec["module"];
    if (module.size() < 2 || module[0] != 'm') continue;
    EXPECT_EQ(rec["employeeId"], "e" + module.substr(1));
    EXPECT_EQ(rec["screencode"], "s" + module.substr(1));
  }
  service->Trigger(1, 2);
}

class FakeService : public QMRTCLogService {
 public:
  void Log(int32_t level, int32_t topic, const json& record) override {
    std::lock_guard<std::mutex> lock(mu);
    seen.push_back({level, topic, record});
  }
  void Trigger(int32_t, int32_t) override {}
  struct Seen {
    int32_t level, topic;
    json record;
  };
  std::mutex mu;
  std::vector<Seen> seen;
};

TEST(QMRTCLogServiceSingleton, PassesRecordsOnOnlyWhileAServiceIsInstalled) {
  QMRTCLogServiceSingleton* holder = QMRTCLogServiceSingleton::instance();
  EXPECT_EQ(holder, QMRTCLogServiceSingleton::instance());
  holder->Log(3, 2, json{{"dropped", 1}});
  FakeService service;
  holder->SetService(&service);
  holder->SetService(&service);  // a second connection installing the same one
  holder->Log(3, 2, json{{"signal", "invite"}});
  holder->SetService(nullptr);
  holder->Log(5, 3, json{{"dropped", 2}});
  ASSERT_EQ(service.seen.size(), 1u);
  EXPECT_EQ(service.seen[0].level, 3);
  EXPECT_EQ(service.seen[0].topic, 2);
  EXPECT_EQ(service.seen[0].record, (json{{"signal", "invite"}}));

  // Installing on one thread while others log.
  std::atomic<bool> done{false};
  std::vector<std::thread> loggers;
  for (int t = 0; t < 2; t++)
    loggers.emplace_back([&] {
      while (!done) holder->Log(3, 2, json::object());
    });
  for (int i = 0; i < 1000; i++) holder->SetService(i % 2 ? &service : nullptr);
  holder->SetService(nullptr);
  done = true;
  for (std::thread& t : loggers) t.join();
}

}  // namespace
