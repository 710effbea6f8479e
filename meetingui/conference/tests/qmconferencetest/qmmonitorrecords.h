// The monitor records the library sends on an internal user's route, as
// the host's outlet receives them. The sink keeps the recorder: a record
// still on its way when the owner is gone lands there, not in a gone test.
#ifndef QMCONFERENCETEST_QMMONITORRECORDS_H
#define QMCONFERENCETEST_QMMONITORRECORDS_H

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "nimbotest/recorder.h"
#include "qmsdk/qmlgxlogger.h"
#include "qmsdk/qmmessagemode.h"

namespace qmconferencetest {

class MonitorRecords {
 public:
  MonitorRecords() {
    QMMessageMode::setMessageSink([records = records_](const std::string& text) {
      const nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
      if (!message.is_object() || !message.contains("body")) return;
      const nlohmann::json& body = message["body"];
      if (!body.is_object() || !body.contains("log") || !body["log"].is_string()) return;
      records->Add(nlohmann::json::parse(body["log"].get<std::string>(), nullptr, false));
    });
  }
  ~MonitorRecords() { QMMessageMode::setMessageSink({}); }
  MonitorRecords(const MonitorRecords&) = delete;
  MonitorRecords& operator=(const MonitorRecords&) = delete;

  // Records go out in order: once a marker committed last is in, every
  // record committed before it is too.
  bool settle(int ms = 20000) {
    static std::atomic<int> next{0};
    const std::string marker = "records-marker-" + std::to_string(next++);
    QMLGXLogger::sharedInstance().commitMonitorLevel(3, 1, {{"value", marker}});
    return records_->WaitCountIf(
        [&](const nlohmann::json& r) { return r.is_object() && r.value("value", "") == marker; },
        1, ms);
  }
  // The records whose "value" is value, once every earlier one has come.
  std::vector<nlohmann::json> named(const std::string& value) {
    std::vector<nlohmann::json> out;
    EXPECT_TRUE(settle());
    for (const nlohmann::json& r : records_->Snapshot()) {
      if (r.is_object() && r.value("value", "") == value) out.push_back(r);
    }
    return out;
  }
  void clear() { records_->Clear(); }

 private:
  std::shared_ptr<nimbotest::Recorder<nlohmann::json>> records_ =
      std::make_shared<nimbotest::Recorder<nlohmann::json>>();
};

}  // namespace qmconferencetest

#endif  // QMCONFERENCETEST_QMMONITORRECORDS_H
