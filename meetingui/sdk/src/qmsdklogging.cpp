/*
 * Turns log calls into jobs on the dispatcher's I/O queue, which hand each line or analytics point
 * to the installed printer, or to foundation::log when there is none. Masking is done on the
 * caller's thread, before queueing. The tables map a level to an operation, and an operation to
 * its console letter, sink level and printer method. Setting the printer is an I/O job too, so the
 * change takes its turn among the lines and needs no lock.
 */
#include "qmsdk/qmsdklogging.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

#include "foundation/log.h"
#include "qmsdkmasking.h"
#include "qmsdkqueuedjob.h"
#include "redact/log_escape.h"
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
// Without a printer a line goes out at sinkLevel; with one, print is called on it. The protocol
// has two methods named error, one for lines and one for points, so the tables pick theirs by a
// cast to the wanted signature.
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

// "<letter>/<tag>: ", the head of a console line, with room for a message
// of about size bytes.
std::string lineHead(LineOp op, std::string_view tag, size_t size) {
  std::string line;
  // The 5 is the letter, the slash, the colon and the space, plus one byte for the terminator that
  // QMSDKLogf lets vsnprintf write. Tag "Net" and a 10-byte message reserve 18, of which 17 are
  // text.
  line.reserve(tag.size() + size + 5);
  line.append(kLineOps[static_cast<int>(op)].letter).append("/").append(tag).append(": ");
  return line;
}

// One I/O-queue job for a line built by lineHead with its message appended.
// The message is masked here, on the caller's thread: callers are many and
// the I/O queue is one, and no secret waits in the queue.
void queueLine(LineOp op, size_t tagSize, std::string line) {
  const LineOpRow& row = kLineOps[static_cast<int>(op)];
  // Worked out from lengths, not by a search for ": ", which the tag may itself contain. For
  // "I/Net: up" it is 1 + 1 + 3 + 2 = 7, and the job finds the tag at 7 - 3 - 2 = 2.
  const size_t headSize = strlen(row.letter) + 1 + tagSize + 2;
  const std::string_view msg = std::string_view(line).substr(headSize);
  // Masked, then escaped: whatever a server or a page put in the message,
  // it stays one line and cannot drive the terminal.
  std::string shown = line.substr(0, headSize);
  shown += redact::escapeForLog(redact::mayHoldSecret(msg) ? redact::redactLine(msg) : std::string(msg));
  line = std::move(shown);
  QMSDKQueuedJob::onIoQueue([&row, headSize, tagSize, line = std::move(line)] {
    // Looked up when the job runs, so a line queued before a change of printer still goes to the
    // old one.
    if (const std::shared_ptr<QMSDKLoggerProtocol>& printer = printerSlot()) {
      ((*printer).*row.print)(line.substr(headSize - tagSize - 2, tagSize), line.substr(headSize));
      return;
    }
    foundation::log(row.sinkLevel, line);
  });
}

void queueLine(LineOp op, std::string_view tag, std::string_view msg) {
  std::string line = lineHead(op, tag, msg.size());
  line.append(msg);
  queueLine(op, tag.size(), std::move(line));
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

void queuePoint(PointOp op, const std::string& name, const std::string& point,
                const nlohmann::json& params) {
  // Everything is captured by value, since the caller's arguments may be gone when the job runs.
  QMSDKQueuedJob::onIoQueue([op, name, point, params = QMMaskSecretMembers(params)] {
    const PointOpRow& row = kPointOps[static_cast<int>(op)];
    if (const std::shared_ptr<QMSDKLoggerProtocol>& printer = printerSlot()) {
      ((*printer).*row.print)(name, point, params);
      return;
    }
    // Indent -1 keeps the JSON on one line. The replace handler substitutes invalid UTF-8, where
    // the default one would throw inside the queued job.
    const std::string text = std::string(row.prefix) + "/" + name + ": " + point + " " +
                             params.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    foundation::log(foundation::LogLevel::kInfo, redact::redactLine(text));
  });
}

// A string_view must not be built from a null pointer.
std::string_view orNull(const char* text) {
  return text != nullptr ? std::string_view(text) : "(null)";
}

}  // namespace

void QMSDKLogging(unsigned int level, const char* module, const char* text) {
  const LevelRow* row = levelRow(level);
  if (row == nullptr) return;
  queueLine(row->op, orNull(module), orNull(text));
}

// The result points into path, so it lives no longer than path does. "src/a.cpp" gives "a.cpp"; a
// path without a slash comes back whole.
const char* QMSDKLoggingFileName(const char* path) {
  if (path == nullptr) return "";
  const char* slash = strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

void QMSDKLogf(unsigned int level, const char* module, const char* format, ...) {
  const LevelRow* row = levelRow(level);
  if (row == nullptr || format == nullptr) return;
  const std::string_view tag = orNull(module);
  char small[512];
  va_list ap;
  va_start(ap, format);
  // vsnprintf returns the full length without the terminator, even when it cuts: 511 bytes fit in
  // small, while 512 do not and take the second pass.
  const int n = vsnprintf(small, sizeof small, format, ap);
  va_end(ap);
  if (n < 0) return;
  const size_t size = static_cast<size_t>(n);
  std::string line = lineHead(row->op, tag, size);
  if (size < sizeof small) {
    line.append(small, size);
  } else {
    const size_t head = line.size();
    line.resize(head + size + 1);
    // The first vsnprintf used up ap, so the arguments are started anew.
    va_start(ap, format);
    vsnprintf(&line[head], size + 1, format, ap);
    va_end(ap);
    line.resize(head + size);
  }
  queueLine(row->op, tag.size(), std::move(line));
}

// A null printer sends later lines to foundation::log again. The slot lets go of the old printer
// on the I/O queue, after the lines queued ahead.
void QMSDKLogger::setLoggerPrinter(std::shared_ptr<QMSDKLoggerProtocol> printer) {
  QMSDKQueuedJob::onIoQueue([printer = std::move(printer)] { printerSlot() = printer; });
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
