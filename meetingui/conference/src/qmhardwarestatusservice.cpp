/*
 * Samples processor and memory use on a repeating timer and commits the samples in batches as one
 * monitor record. Each tick reads two short files in the Linux proc stat and statm formats and
 * appends one whole number to each array; after kCycle ticks both arrays are uploaded and cleared.
 * Processor use is the difference between two ticks, so the first good reading is 0. An unreadable
 * file gives -1, which keeps the two arrays in step.
 */
#include "qmconference/qmhardwarestatusservice.h"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <exception>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

#include "foundation/queue.h"
#include "nex/nexclock.h"
#include "qmsdk/qmhostutils.h"
#include "qmsdk/qmlgxlogger.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmtimer.h"
#include "qmsdk/qmutility.h"

// Named, not anonymous: the library is built in unity batches.
namespace hardwarestatusdetail {

constexpr const char* kHardwareStatusModule = "QMHardwareStatusService";
// Both files are one short line; anything longer is not what we expect.
constexpr size_t kMaxFile = 4096;

std::optional<std::string> readSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // One byte more than the limit is asked for, so that a file of exactly 4096 bytes can be told
  // from a longer one, which is refused. The size comes from what was read, since proc files
  // commonly report a size of 0.
  std::string text(kMaxFile + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  const auto got = static_cast<size_t>(in.gcount());
  if (got == 0 || got > kMaxFile) return std::nullopt;
  text.resize(got);
  return text;
}

// The next blank-separated unsigned decimal field; false at the end or for
// anything else.
bool nextNumber(std::string_view& rest, uint64_t& value) {
  size_t i = 0;
  while (i < rest.size() && rest[i] == ' ') i++;
  size_t j = i;
  while (j < rest.size() && rest[j] != ' ' && rest[j] != '\n') j++;
  if (i == j) return false;
  const auto [end, ec] = std::from_chars(rest.data() + i, rest.data() + j, value);
  // The number must fill the whole field: "12x", "-1" and a value too large for 64 bits all fail.
  // On failure rest is left where it was.
  if (ec != std::errc() || end != rest.data() + j) return false;
  // The blank after the field stays in rest, and the next call skips it.
  rest.remove_prefix(j);
  return true;
}

// Takes a field of any form, because the fields before the processor times include a letter and
// may include negative numbers.
bool skipField(std::string_view& rest) {
  size_t i = 0;
  while (i < rest.size() && rest[i] == ' ') i++;
  size_t j = i;
  while (j < rest.size() && rest[j] != ' ' && rest[j] != '\n') j++;
  if (i == j) return false;
  rest.remove_prefix(j);
  return true;
}

// A measurement as the arrays keep it: whole numbers, -1 kept, anything out
// of range clamped rather than left to an undefined conversion.
int32_t wholeNumber(double v) {
  // NaN compares false with both limits and would reach the cast, so it is caught first and stored
  // like a failed reading.
  if (std::isnan(v)) return -1;
  if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
    return std::numeric_limits<int32_t>::max();
  }
  if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
    return std::numeric_limits<int32_t>::min();
  }
  // The cast drops the fraction: 37.9 is kept as 37.
  return static_cast<int32_t>(v);
}

}  // namespace hardwarestatusdetail

using namespace hardwarestatusdetail;

QMHardwareStatusService::QMHardwareStatusService(std::string statPath, std::string statmPath)
    : statPath_(std::move(statPath)), statmPath_(std::move(statmPath)) {}

QMHardwareStatusService::~QMHardwareStatusService() { stopTimer(); }

void QMHardwareStatusService::startTimer() {
  // Ends an earlier timer first, so that starting twice does not leave two timers ticking.
  stopTimer();
  // The timer does not keep the service alive. The service must be owned by a shared_ptr,
  // otherwise this reference is empty and no tick does its work.
  std::weak_ptr<QMHardwareStatusService> weak = weak_from_this();
  auto timer = QMSDKGCDTimer::scheduledTimerWithTimeInterval(
      kInterval,
      [weak] {
        if (auto self = weak.lock()) self->tick();
      },
      QMUtility::shareInstance().serialQueue(), true);
  std::lock_guard<std::mutex> lock(timerMutex_);
  timer_ = std::move(timer);
}

void QMHardwareStatusService::stopTimer() {
  // The timer is taken out under the lock and invalidated after it is released, so invalidate()
  // never runs with the mutex held. A second call finds null and does nothing.
  std::shared_ptr<QMSDKGCDTimer> timer;
  {
    std::lock_guard<std::mutex> lock(timerMutex_);
    timer.swap(timer_);
  }
  if (timer) timer->invalidate();
}

void QMHardwareStatusService::tick() {
  try {
    // The counter and the arrays have no lock of their own; they rely on ticks running one at a
    // time on the serial queue.
    count_++;
    cpuUsageArray_.push_back(wholeNumber(getCpuUsage()));
    memoryUsageArray_.push_back(wholeNumber(getMemoryUsage()));
    if (count_ >= kCycle) {
      count_ = 0;
      uploadHardwareStatus();
      cpuUsageArray_.clear();
      memoryUsageArray_.clear();
    }
  } catch (const std::exception& e) {
    QMLogError(kHardwareStatusModule, "Get Hardware status error: %s", e.what());
  }
  // Stands after the try block so that a failed tick is counted too. The release order lets a
  // reader that loads the count with acquire see what the tick wrote.
  ticksRun_.fetch_add(1, std::memory_order_acq_rel);
}

double QMHardwareStatusService::getCpuUsage() {
  const std::optional<std::string> text = readSmallFile(statPath_);
  const std::optional<uint64_t> ticks = text ? parseProcStat(*text) : std::nullopt;
  // A failed read leaves the last good sample in place, so the next good one is averaged over the
  // longer gap.
  if (!ticks) {
    QMLogError(kHardwareStatusModule, "cannot read the processor time of %s", statPath_.c_str());
    return -1;
  }
  const uint64_t now = nex::CurrentClock().MonotonicNs();
  double percent = 0;
  // Without an earlier sample, or if the clock has not advanced or the ticks went backwards, the
  // result is 0 and this sample becomes the new base.
  if (lastCpuTicks_ && now > lastCpuAtNs_ && *ticks >= *lastCpuTicks_) {
    const long hz = sysconf(_SC_CLK_TCK);
    const double cpuSeconds =
        static_cast<double>(*ticks - *lastCpuTicks_) / static_cast<double>(hz > 0 ? hz : 100);
    // At 100 ticks a second, 50 more ticks over one second are 0.5 s of processor time, or 50
    // percent. Several busy threads can pass 100: 300 ticks in that second give 300.
    percent = cpuSeconds / (static_cast<double>(now - lastCpuAtNs_) / 1e9) * 100.0;
  }
  lastCpuTicks_ = ticks;
  lastCpuAtNs_ = now;
  QMLogDebug(kHardwareStatusModule, "CPU in use: %f", percent);
  return percent;
}

double QMHardwareStatusService::getMemoryUsage() {
  const std::optional<std::string> text = readSmallFile(statmPath_);
  const std::optional<uint64_t> pages = text ? parseProcStatm(*text) : std::nullopt;
  if (!pages) {
    QMLogError(kHardwareStatusModule, "cannot read the resident memory of %s", statmPath_.c_str());
    return -1;
  }
  const long pageSize = sysconf(_SC_PAGESIZE);
  // With 4096-byte pages, 25600 resident pages are 104857600 bytes, or 100 MiB.
  const double mib =
      static_cast<double>(*pages) * static_cast<double>(pageSize > 0 ? pageSize : 4096) / 1048576.0;
  QMLogDebug(kHardwareStatusModule, "Memory in use (in MiB): %f", mib);
  return mib;
}

void QMHardwareStatusService::uploadHardwareStatus() const {
  // The arrays become JSON text before they enter the object, so a reader of the record must parse
  // twice: cpuUsage holds the string "[12,15]", not an array. A conversion that gives no value
  // leaves an empty text.
  const nlohmann::json status = {
      {"cpuUsage", QMHostUtils::objectToJson(nlohmann::json(cpuUsageArray_)).value_or("")},
      {"memoryUsage", QMHostUtils::objectToJson(nlohmann::json(memoryUsageArray_)).value_or("")}};
  QMLGXLogger::sharedInstance().commitMonitorLevel(
      QMLGXLogger::kLevelInfo, QMLGXLogger::kGroupEvent,
      {{"value", "hardwareStatus"},
       {"mtype", "listener"},
       {"hardwareStatus", QMHostUtils::convertToJsonData(status).value_or("")}});
}

std::optional<uint64_t> QMHardwareStatusService::parseProcStat(std::string_view text) {
  // "pid (comm) state ppid ...": comm may hold blanks and parentheses, so
  // the fields start after the last ')'.
  const size_t close = text.rfind(')');
  // Refuses a line without ')' and one whose first '(' is missing or comes after the last ')'.
  if (close == std::string_view::npos || text.find('(') > close) return std::nullopt;
  std::string_view rest = text.substr(close + 1);
  // Fields 3 (state) to 13, then utime (14) and stime (15).
  for (int field = 3; field <= 13; field++) {
    // Eleven fields are passed over. For "42 (a b) S 1 ..." rest starts at " S 1", so the first
    // one skipped is the state letter.
    if (!skipField(rest)) return std::nullopt;
  }
  uint64_t utime = 0;
  uint64_t stime = 0;
  if (!nextNumber(rest, utime) || !nextNumber(rest, stime)) return std::nullopt;
  // Written as a subtraction because the sum itself would wrap round before it could be tested.
  if (utime > std::numeric_limits<uint64_t>::max() - stime) return std::nullopt;
  return utime + stime;
}

std::optional<uint64_t> QMHardwareStatusService::parseProcStatm(std::string_view text) {
  // "size resident shared text lib data dt", in pages.
  uint64_t size = 0;
  uint64_t resident = 0;
  // The total size is read only to step past it to the resident count, and it must still be a
  // valid number.
  if (!nextNumber(text, size) || !nextNumber(text, resident)) return std::nullopt;
  return resident;
}
