#include "qmrtc/qmlogging.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include <glog/logging.h>

#include "foundation/log.h"
#include "foundation/queue.h"
#include "log_internal.h"
#include "qmrtc/qmrtccommonwebrtcmsgmanager.h"
#include "redact/redact.h"

namespace qmrtc {

namespace {

struct LevelRow {
  int level;
  foundation::LogLevel sinkLevel;
};
// Where the platform's log takes each level when no handler is installed.
constexpr LevelRow kLevelRows[] = {
    {kQMLoggingLevelVerbose, foundation::LogLevel::kInfo},
    {kQMLoggingLevelInfo, foundation::LogLevel::kInfo},
    {kQMLoggingLevelWarning, foundation::LogLevel::kWarning},
    {kQMLoggingLevelError, foundation::LogLevel::kError},
    {kQMLoggingLevelDebug, foundation::LogLevel::kDebug},
};

std::mutex& handlerMutex() {
  static auto* mu = new std::mutex();
  return *mu;
}

// Replaced whole, so a caller keeps the one it read while it runs.
std::shared_ptr<const QMLoggingHandler>& handlerSlot() {
  static auto* slot = new std::shared_ptr<const QMLoggingHandler>();
  return *slot;
}

std::string format(const char* fmt, va_list ap) {
  char small[512];
  va_list copy;
  va_copy(copy, ap);
  const int n = vsnprintf(small, sizeof small, fmt, copy);
  va_end(copy);
  if (n < 0) return std::string();
  const size_t size = static_cast<size_t>(n);
  if (size < sizeof small) return std::string(small, size);
  std::string text(size + 1, '\0');
  vsnprintf(&text[0], size + 1, fmt, ap);
  text.resize(size);
  return text;
}

std::shared_ptr<const QMLoggingHandler> currentHandler() {
  std::lock_guard<std::mutex> lock(handlerMutex());
  return handlerSlot();
}

struct GlogLevelRow {
  google::LogSeverity severity;
  int level;
};
// The media stack's glog severities as this log's levels.
constexpr GlogLevelRow kGlogLevels[] = {
    {google::GLOG_INFO, kQMLoggingLevelInfo},
    {google::GLOG_WARNING, kQMLoggingLevelWarning},
    {google::GLOG_ERROR, kQMLoggingLevelError},
    {google::GLOG_FATAL, kQMLoggingLevelError},
};

// Takes the media stack's glog lines while a handler is installed. glog
// holds its locks while it calls a sink, and a handler may well log, so the
// lines go on through a serial queue of their own, in order.
class MediaStackSink : public google::LogSink {
 public:
  MediaStackSink() : queue_(foundation::Queue::makeSerial("qmrtc.log")) {}

  void send(google::LogSeverity severity, const char*, const char* base_filename, int line,
            const google::LogMessageTime&, const char* message, size_t message_len) override {
    int level = kQMLoggingLevelError;
    for (const GlogLevelRow& row : kGlogLevels)
      if (row.severity == severity) level = row.level;
    std::string text = "(";
    text += base_filename != nullptr ? base_filename : "";
    text += ":" + std::to_string(line) + ") ";
    text.append(message != nullptr ? message : "", message != nullptr ? message_len : 0);
    queue_->async([level, text = std::move(text)] { deliverStackLine(level, text); });
  }

  static void deliverStackLine(int level, const std::string& text) {
    QMRTCCommonWebRtcMsgManager::sharedInstance().appendRTCLogLine(redact::redactLine(text));
    std::shared_ptr<const QMLoggingHandler> handler = currentHandler();
    if (handler) (*handler)(level, text);
    stackLinesDelivered().fetch_add(1);
  }

  static std::atomic<uint64_t>& stackLinesDelivered() {
    static std::atomic<uint64_t> n{0};
    return n;
  }

 private:
  std::shared_ptr<foundation::Queue> queue_;
};

MediaStackSink* stackSink() {
  static auto* sink = new MediaStackSink();
  return sink;
}

}  // namespace

void QMLoggingSetLoggingHandler(QMLoggingHandler handler) {
  auto next = handler ? std::make_shared<const QMLoggingHandler>(std::move(handler)) : nullptr;
  const bool installed = next != nullptr;
  {
    std::lock_guard<std::mutex> lock(handlerMutex());
    handlerSlot() = std::move(next);
  }
  if (installed) followMediaStack();
}

void followMediaStack() {
  // Once for the process: the sink stays, and finds no handler when none is set.
  static const bool added = [] {
    google::AddLogSink(stackSink());
    return true;
  }();
  (void)added;
}

uint64_t QMLoggingStackLinesDelivered() { return MediaStackSink::stackLinesDelivered().load(); }

void QMLogging(int level, const char* fmt, ...) {
  if (fmt == nullptr) return;
  std::shared_ptr<const QMLoggingHandler> handler = currentHandler();
  const LevelRow* row = nullptr;
  for (const LevelRow& r : kLevelRows) {
    if (r.level == level) row = &r;
  }
  if (!handler && row == nullptr) return;
  va_list ap;
  va_start(ap, fmt);
  const std::string text = format(fmt, ap);
  va_end(ap);
  if (handler) {
    (*handler)(level, text);
    return;
  }
  foundation::log(row->sinkLevel, redact::redactLine(text));
}

const char* QMLoggingFileName(const char* path) {
  if (path == nullptr) return "";
  const char* slash = strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

}  // namespace qmrtc
