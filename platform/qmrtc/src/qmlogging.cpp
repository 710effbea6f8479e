#include "qmrtc/qmlogging.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include "foundation/log.h"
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

}  // namespace

void QMLoggingSetLoggingHandler(QMLoggingHandler handler) {
  auto next = handler ? std::make_shared<const QMLoggingHandler>(std::move(handler)) : nullptr;
  std::lock_guard<std::mutex> lock(handlerMutex());
  handlerSlot() = std::move(next);
}

void QMLogging(int level, const char* fmt, ...) {
  if (fmt == nullptr) return;
  std::shared_ptr<const QMLoggingHandler> handler;
  {
    std::lock_guard<std::mutex> lock(handlerMutex());
    handler = handlerSlot();
  }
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
