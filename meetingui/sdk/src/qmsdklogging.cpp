#include "qmsdk/qmsdklogging.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <utility>

#include "foundation/log.h"
#include "qmsdk/qmsdkdispatcher.h"
#include "redact/redact.h"

namespace {

// The logger's four line operations.
enum class LineOp { kInfo, kWarn, kError, kDebug };

struct LevelRow {
  unsigned int level;
  LineOp op;
};
// Levels as call sites give them; any other is dropped.
constexpr LevelRow kLevelRows[] = {
    {kQMSDKLogLevelInfoLow, LineOp::kInfo}, {kQMSDKLogLevelInfo, LineOp::kInfo},
    {kQMSDKLogLevelWarn, LineOp::kWarn},    {kQMSDKLogLevelError, LineOp::kError},
    {kQMSDKLogLevelDebug, LineOp::kDebug},
};

using PrintLine = void (QMSDKLoggerProtocol::*)(const std::string&, const std::string&);
struct LineOpRow {
  const char* letter;  // the console line is "<letter>/<tag>: <msg>"
  foundation::LogLevel sinkLevel;
  PrintLine print;
};
// Indexed by LineOp.
const LineOpRow kLineOps[] = {
    {"I", foundation::LogLevel::kInfo, &QMSDKLoggerProtocol::info},
    {"W", foundation::LogLevel::kWarning, &QMSDKLoggerProtocol::warn},
    {"E", foundation::LogLevel::kError, static_cast<PrintLine>(&QMSDKLoggerProtocol::error)},
    {"D", foundation::LogLevel::kDebug, &QMSDKLoggerProtocol::debug},
};

const LevelRow* levelRow(unsigned int level) {
  for (const LevelRow& r : kLevelRows) {
    if (r.level == level) return &r;
  }
  return nullptr;
}

// Read and written only by jobs of the I/O queue, one at a time.
std::shared_ptr<QMSDKLoggerProtocol>& printerSlot() {
  static auto* slot = new std::shared_ptr<QMSDKLoggerProtocol>();
  return *slot;
}

void queueLine(LineOp op, std::string tag, std::string msg) {
  QMSDKDispatcher::asyncRunOnIoQueue([op, tag = std::move(tag), msg = std::move(msg)] {
    const LineOpRow& row = kLineOps[static_cast<int>(op)];
    const std::string masked = redact::redactLine(msg);
    if (const std::shared_ptr<QMSDKLoggerProtocol>& printer = printerSlot()) {
      ((*printer).*row.print)(tag, masked);
      return;
    }
    std::string line;
    line.reserve(tag.size() + masked.size() + 4);
    line.append(row.letter).append("/").append(tag).append(": ").append(masked);
    foundation::log(row.sinkLevel, line);
  });
}

// The analytics points' three operations.
enum class PointOp { kAction, kEvent, kError };

using PrintPoint = void (QMSDKLoggerProtocol::*)(const std::string&, const std::string&,
                                                 const nlohmann::json&);
struct PointOpRow {
  const char* prefix;
  PrintPoint print;
};
// Indexed by PointOp.
const PointOpRow kPointOps[] = {
    {"Action", &QMSDKLoggerProtocol::action},
    {"Event", &QMSDKLoggerProtocol::event},
    {"Error", static_cast<PrintPoint>(&QMSDKLoggerProtocol::error)},
};

// A copy of value with every secret-named member's value masked; below
// kMaxMaskDepth the rest is masked whole, since it cannot be looked into.
constexpr int kMaxMaskDepth = 64;
nlohmann::json maskedParams(const nlohmann::json& value, int depth = 0) {
  if (!value.is_structured()) return value;
  if (depth >= kMaxMaskDepth) return std::string(redact::kRedacted);
  nlohmann::json out = value.is_object() ? nlohmann::json::object() : nlohmann::json::array();
  if (value.is_array()) {
    for (const nlohmann::json& v : value) out.push_back(maskedParams(v, depth + 1));
    return out;
  }
  for (auto it = value.begin(); it != value.end(); ++it) {
    out[it.key()] = redact::isSecretFieldName(it.key())
                        ? nlohmann::json(std::string(redact::kRedacted))
                        : maskedParams(it.value(), depth + 1);
  }
  return out;
}

void queuePoint(PointOp op, const std::string& name, const std::string& point,
                const nlohmann::json& params) {
  QMSDKDispatcher::asyncRunOnIoQueue([op, name, point, params = maskedParams(params)] {
    const PointOpRow& row = kPointOps[static_cast<int>(op)];
    if (const std::shared_ptr<QMSDKLoggerProtocol>& printer = printerSlot()) {
      ((*printer).*row.print)(name, point, params);
      return;
    }
    const std::string text = std::string(row.prefix) + "/" + name + ": " + point + " " +
                             params.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    foundation::log(foundation::LogLevel::kInfo, redact::redactLine(text));
  });
}

std::string orNull(const char* text) {
  return text != nullptr ? std::string(text) : std::string("(null)");
}

void logText(const LevelRow& row, const char* module, std::string text) {
  queueLine(row.op, orNull(module), std::move(text));
}

}  // namespace

void QMSDKLogging(unsigned int level, const char* module, const char* text) {
  const LevelRow* row = levelRow(level);
  if (row == nullptr) return;
  logText(*row, module, orNull(text));
}

const char* QMSDKLoggingFileName(const char* path) {
  if (path == nullptr) return "";
  const char* slash = strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

void QMSDKLogf(unsigned int level, const char* module, const char* format, ...) {
  const LevelRow* row = levelRow(level);
  if (row == nullptr || format == nullptr) return;
  char small[512];
  va_list ap;
  va_start(ap, format);
  const int n = vsnprintf(small, sizeof small, format, ap);
  va_end(ap);
  if (n < 0) return;
  std::string text;
  if (static_cast<size_t>(n) < sizeof small) {
    text.assign(small, static_cast<size_t>(n));
  } else {
    text.resize(static_cast<size_t>(n) + 1);
    va_start(ap, format);
    vsnprintf(&text[0], text.size(), format, ap);
    va_end(ap);
    text.resize(static_cast<size_t>(n));
  }
  logText(*row, module, std::move(text));
}

void QMSDKLogger::setLoggerPrinter(std::shared_ptr<QMSDKLoggerProtocol> printer) {
  QMSDKDispatcher::asyncRunOnIoQueue([printer = std::move(printer)] { printerSlot() = printer; });
}

void QMSDKLogger::info(const std::string& tag, const std::string& msg) {
  queueLine(LineOp::kInfo, tag, msg);
}
void QMSDKLogger::debug(const std::string& tag, const std::string& msg) {
  queueLine(LineOp::kDebug, tag, msg);
}
void QMSDKLogger::warn(const std::string& tag, const std::string& msg) {
  queueLine(LineOp::kWarn, tag, msg);
}
void QMSDKLogger::error(const std::string& tag, const std::string& msg) {
  queueLine(LineOp::kError, tag, msg);
}

void QMSDKLogger::action(const std::string& action, const std::string& point,
                         const nlohmann::json& params) {
  queuePoint(PointOp::kAction, action, point, params);
}
void QMSDKLogger::event(const std::string& event, const std::string& point,
                        const nlohmann::json& params) {
  queuePoint(PointOp::kEvent, event, point, params);
}
void QMSDKLogger::error(const std::string& error, const std::string& point,
                        const nlohmann::json& params) {
  queuePoint(PointOp::kError, error, point, params);
}
