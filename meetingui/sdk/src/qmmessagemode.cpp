// STAND-IN until the host message outlet lands.
#include "qmsdk/qmmessagemode.h"

#include <atomic>
#include <mutex>

#include "qmsdk/qmdictionary.h"

namespace {
std::mutex standInMutex;
std::function<void(const std::string&)> standInSink;
std::atomic<bool> standInMeetingModule{false};
}  // namespace

QMMessageMode& QMMessageMode::sharedInstance() {
  static auto* mode = new QMMessageMode();
  return *mode;
}

void QMMessageMode::setLogModuleFlag(bool isMeetingModule) {
  standInMeetingModule = isMeetingModule;
}

void QMMessageMode::commitLgx(const nlohmann::json& record) {
  const nlohmann::json message = {
      {"path", standInMeetingModule ? "/qenmeeting/UploadLogToLGX" : "/projector/UploadLogToLGX"},
      {"track", ""},
      {"withResponse", false},
      {"body", {{"log", QM_JSONString(record).value_or("")}}}};
  std::lock_guard<std::mutex> lock(standInMutex);
  if (standInSink) standInSink(QM_JSONString(message).value_or(""));
}

void QMMessageMode::setMessageSink(std::function<void(const std::string&)> sink) {
  std::lock_guard<std::mutex> lock(standInMutex);
  standInSink = std::move(sink);
}
