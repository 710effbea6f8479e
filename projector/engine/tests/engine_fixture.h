// What the engine's tests share: the events the application would get, the
// completed projection records, the engine log's lines, a temporary home for
// the log files, and the platform clock as a ManualClock.
#ifndef ENGINE_TESTS_ENGINE_FIXTURE_H
#define ENGINE_TESTS_ENGINE_FIXTURE_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/projector.h"
#include "foundation/folders.h"
#include "glog_lines.h"
#include "nex/nexclock.h"
#include "nimbotest/recorder.h"
#include "nimbotest/temp_dir.h"
#include "runtime/projector_log_service.h"

namespace engine_test {

struct Event {
  int code = 0;
  std::string text;
  bool operator==(const Event& o) const { return code == o.code && text == o.text; }
};
// gtest prints a failed comparison through this operator, so an event shows up as (31,
// "stop_projection") and not as raw bytes.
inline std::ostream& operator<<(std::ostream& os, const Event& e) {
  return os << "(" << e.code << ", \"" << e.text << "\")";
}

// Completed records; the sink goes with this object, so it is declared
// before anything that may still log.
class Records {
 public:
  Records() {
    qmp::ProjectorLogService::instance()->SetSink(
        [this](const nlohmann::json& r) { all.Add(r); });
  }
  ~Records() { qmp::ProjectorLogService::instance()->SetSink(nullptr); }
  // The sink holds this object's address and the destructor clears it, so a copy that went away
  // would cut off the original's records.
  Records(const Records&) = delete;
  Records& operator=(const Records&) = delete;

  // Records holding every field (key, text value) given.
  static bool Has(const nlohmann::json& r,
                  const std::vector<std::pair<std::string, std::string>>& fields) {
    // A field that is missing or not a string counts as a mismatch: a number 25 does not match
    // "25". An empty field list matches every record.
    for (const auto& f : fields) {
      auto it = r.find(f.first);
      if (it == r.end() || !it->is_string() || *it != f.second) return false;
    }
    return true;
  }
  size_t Count(const std::vector<std::pair<std::string, std::string>>& fields) const {
    return all.CountIf([&](const nlohmann::json& r) { return Has(r, fields); });
  }
  bool Wait(const std::vector<std::pair<std::string, std::string>>& fields, size_t n = 1) const {
    return all.WaitCountIf([&](const nlohmann::json& r) { return Has(r, fields); }, n, 10000);
  }
  std::vector<nlohmann::json> Matching(
      const std::vector<std::pair<std::string, std::string>>& fields) const {
    std::vector<nlohmann::json> out;
    for (const nlohmann::json& r : all.Snapshot())
      if (Has(r, fields)) out.push_back(r);
    return out;
  }

  nimbotest::Recorder<nlohmann::json> all;
};

// The level is the index into the table, so 3 gives "info". Numbers outside 0 to 6 give an empty
// text instead of reading past the end.
inline const char* LevelWord(int level) {
  static const char* const kWords[] = {"none", "trace", "debug", "info", "warn", "error", "fatal"};
  return level >= 0 && level <= 6 ? kWords[level] : "";
}
inline const char* TopicWord(int topic) {
  static const char* const kWords[] = {"none", "action", "event", "error"};
  return topic >= 0 && topic <= 3 ? kWords[topic] : "";
}

// The application's usual start request.
inline nlohmann::json UsualRequest() {
  // One address and one code make a single pair. The keys forceMode, accessToken and has_audio are
  // absent, so tests that need them add them to their own copy.
  return {{"projector_id", "proj-7a1c"},
          {"ip_list", {"10.9.8.7"}},
          {"code_list", {"QX4K"}},
          {"emplId", "E1001"},
          {"empName", "Ada"},
          {"version", "4.3.3"},
          {"tmsonic", 0},
          {"isInnerNet", false},
          {"startProjectorTimeMs", 1700000000123LL}};
}

class EngineTest : public ::testing::Test {
 protected:
  // The callback writes into this fixture's events, so whatever holds it must be finished before
  // the fixture goes.
  qmp::ProjectorCallback EventSink() {
    return [this](int code, const std::string& text) { events.Add({code, text}); };
  }
  bool WaitEvent(const Event& e, size_t n = 1) const {
    return events.WaitCountIf([&](const Event& x) { return x == e; }, n, 30000);
  }
  size_t CountEvent(const Event& e) const {
    return events.CountIf([&](const Event& x) { return x == e; });
  }

  Records records;
  // The order of these members matters: homeOverride needs the path of home, and scopedClock needs
  // the address of clock. Destruction runs in reverse, so the overrides end before the objects
  // they point to, and records goes last.
  nimbotest::TempDir home{"engine_test"};
  foundation::ScopedHomeOverride homeOverride{home.path()};
  nex::ManualClock clock;
  nex::ScopedClock scopedClock{&clock};
  GlogLines log;
  nimbotest::Recorder<Event> events;
};

}  // namespace engine_test

#endif  // ENGINE_TESTS_ENGINE_FIXTURE_H
