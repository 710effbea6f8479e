#include "qmsdk/qmmessagemode.h"

#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

#include "foundation/log.h"
#include "foundation/queue.h"
#include "nex/nexclock.h"
#include "qmsdk/qmdictionary.h"
#include "qmsdk/qmsdklogging.h"
#include "redact/redact.h"

namespace {

constexpr char kMessageModeTag[] = "QMMessageMode";

enum class Message {
  kNativeStart,
  kWorkStatus,
  kErrorStatus,
  kLgxMeeting,
  kLgxProjector,
  kRatePage,
  kAction,
  kReEnter,
};

struct MessageRow {
  Message message;
  const char* path;
  bool isMulti;  // carries "isMulti": true
  bool logged;   // written to the platform's log after kWorkStatusLine
};
// Indexed by Message.
constexpr MessageRow kMessages[] = {
    {Message::kNativeStart, "/qenmeeting/started", false, false},
    {Message::kWorkStatus, "/projector/NotifyWorkStatus", true, true},
    {Message::kErrorStatus, "/projector/NotifyWorkStatus", true, true},
    {Message::kLgxMeeting, "/qenmeeting/UploadLogToLGX", false, false},
    {Message::kLgxProjector, "/projector/UploadLogToLGX", false, false},
    {Message::kRatePage, "/qenmeeting/evaluating", false, false},
    {Message::kAction, "/qenmeeting/action", false, false},
    {Message::kReEnter, "/qenmeeting/ReEnterMeeting", false, false},
};
constexpr bool rowsInOrder() {
  size_t i = 0;
  for (const MessageRow& row : kMessages) {
    if (static_cast<size_t>(row.message) != i++) return false;
  }
  return i == static_cast<size_t>(Message::kReEnter) + 1;
}
static_assert(rowsInOrder(), "one row a message, in the order of Message");
constexpr char kWorkStatusLine[] = "projector send notifyWorkStatus: ";

// The readers and the sink, replaced whole under the lock.
struct Outlets {
  QMMessageMode::Settings settings;
  QMMessageMode::MessageSink sink;
};
std::mutex& outletsMutex() {
  static auto* mu = new std::mutex();
  return *mu;
}
Outlets& outlets() {
  static auto* o = new Outlets();
  return *o;
}

std::optional<std::string> readMessageSetting(
    QMMessageMode::SettingReader QMMessageMode::Settings::*which) {
  QMMessageMode::SettingReader reader;
  {
    std::lock_guard<std::mutex> lock(outletsMutex());
    reader = outlets().settings.*which;
  }
  return reader ? reader() : std::nullopt;
}

void messageModeSystemLog(const std::string& line) {
  foundation::log(foundation::LogLevel::kInfo, redact::redactLine(line));
}

// The JSON text of value, "" (with a log line) when it cannot be written.
std::string messageJsonText(const nlohmann::json& value) {
  return QM_JSONString(value).value_or(std::string());
}

void hostMessage(Message message, std::optional<nlohmann::json> body) {
  const MessageRow& row = kMessages[static_cast<int>(message)];
  nlohmann::json object = {
      {"path", row.path},
      {"track",
       readMessageSetting(&QMMessageMode::Settings::readVornikTrack).value_or(std::string())},
      {"withResponse", false}};
  if (row.isMulti) object["isMulti"] = true;
  if (body) object["body"] = std::move(*body);
  const std::optional<std::string> text = QM_JSONString(object);
  if (!text) {
    QMLogWarn(kMessageModeTag, "message %s cannot be written as JSON: dropped", row.path);
    return;
  }
  if (row.logged) messageModeSystemLog(kWorkStatusLine + *text);
  QMMessageMode::MessageSink sink;
  {
    std::lock_guard<std::mutex> lock(outletsMutex());
    sink = outlets().sink;
  }
  if (sink) sink(*text);
}

}  // namespace

QMMessageMode& QMMessageMode::sharedInstance() {
  static QMMessageMode* instance = new QMMessageMode();
  return *instance;
}

void QMMessageMode::setSettings(Settings settings) {
  std::lock_guard<std::mutex> lock(outletsMutex());
  outlets().settings = std::move(settings);
}

void QMMessageMode::setMessageSink(MessageSink sink) {
  std::lock_guard<std::mutex> lock(outletsMutex());
  outlets().sink = std::move(sink);
}

QMMessageMode::QMMessageMode() : workQueue_(foundation::Queue::makeSerial(kQueueLabel)) {
  messageModeSystemLog("Message Mode Init");
  messageModeInit();
}

void QMMessageMode::messageModeInit() {
  workQueue_->async([this] {
    std::ostringstream thread;
    thread << std::this_thread::get_id();
    messageModeSystemLog("qenmeeting messagemode: current thread " + thread.str());
    const std::optional<std::string> pipeName = readMessageSetting(&Settings::readPipeName);
    messageModeSystemLog("qenmeeting messagemode pipe name: " + pipeName.value_or("(null)"));
    if (pipeName) messageModeSystemLog("qenmeeting messagemode pipeName " + *pipeName);
    notifyNativeStart();
  });
}

void QMMessageMode::notifyNativeStart() { hostMessage(Message::kNativeStart, std::nullopt); }

void QMMessageMode::notifyWorkStatus(int64_t status) {
  hostMessage(Message::kWorkStatus, nlohmann::json{{"status", status}});
}

void QMMessageMode::notifyErrorStatus(int64_t status, const nlohmann::json& error) {
  hostMessage(Message::kErrorStatus,
              nlohmann::json{{"status", status}, {"param", messageJsonText(error)}});
}

void QMMessageMode::commitLgx(const nlohmann::json& record) {
  hostMessage(isMeetingModule() ? Message::kLgxMeeting : Message::kLgxProjector,
              nlohmann::json{{"log", messageJsonText(record)}});
}

void QMMessageMode::enterMeetingRatePage() { hostMessage(Message::kRatePage, std::nullopt); }

void QMMessageMode::actionLog(QMStringRef name) {
  std::string btn(name.text());
  workQueue_->async([btn = std::move(btn)] {
    const double ts = static_cast<double>(nex::CurrentClock().WallNs()) / 1e9;
    hostMessage(Message::kAction, nlohmann::json{{"btn", btn}, {"ts", ts}});
  });
}

void QMMessageMode::reEnterMeeting(const std::string& uuid) {
  hostMessage(Message::kReEnter, nlohmann::json{{"bizType", "conference"}, {"uuid", uuid}});
}

void QMMessageMode::setLogModuleFlag(bool isMeetingModule) {
  isMeetingModule_.store(isMeetingModule, std::memory_order_release);
}

void initCallBack(const char* pipeName) {
  messageModeSystemLog(std::string("qenmeeting messagemode pipeName ") +
                       (pipeName ? pipeName : "(null)"));
}
