/*
 * Reports processor count, load and clock rate from the kernel's text files, read afresh on each
 * call with no state kept. Count and load come from processors(), which parses /proc/stat, and the
 * frequency methods rest on processorHz(). A missing figure shows in the return value itself: 0
 * for a frequency, -1 for the total load and an empty list for the loads per processor.
 */
#include "qmsdk/qmdeviceinfoutils.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include "qmhostfacts.h"
#include "qmsdk/qmsdklogging.h"

namespace {

constexpr const char* kDeviceModule = "QMDeviceInfoUtils";
constexpr const char* kCpufreq = "/sys/devices/system/cpu/cpu0/cpufreq/";

// The hardware figures by their second-level names.
constexpr unsigned int kBusFrequency = 14;  // Linux gives none
constexpr unsigned int kCpuFrequency = 15;

// The processor's frequency in hertz: cpu0's highest cpufreq figure, else,
// where the kernel runs no cpufreq driver (virtual machines), the clock
// /proc/cpuinfo gives for the first processor; nothing when neither does.
std::optional<uint64_t> processorHz() {
  constexpr const char* kFile = "cpuinfo_max_freq";
  if (const std::optional<std::string> text =
          qmhost::readRootedFile(std::string(kCpufreq) + kFile, 256)) {
    const std::optional<uint64_t> kHz = qmhost::parseNumber(*text);
    // cpufreq gives kilohertz: 3400000 becomes 3400000000 hertz. The upper bound is tested before
    // multiplying so that the product fits 64 bits. A file that was read but holds no usable
    // number ends the search; /proc/cpuinfo is tried only when the file could not be read.
    if (kHz && *kHz != 0 && *kHz <= std::numeric_limits<uint64_t>::max() / 1000) return *kHz * 1000;
    QMLogWarn(kDeviceModule, "cpu0's %s holds no frequency", kFile);
    return std::nullopt;
  }
  const std::optional<std::string> cpuinfo = qmhost::readRootedFile("/proc/cpuinfo", 4u << 20);
  if (!cpuinfo) return std::nullopt;
  return qmhost::parseCpuinfoHz(*cpuinfo);
}

std::optional<std::vector<qmhost::CpuTicks>> processors() {
  const std::optional<std::string> stat = qmhost::readRootedFile("/proc/stat", 4u << 20);
  if (!stat) return std::nullopt;
  return qmhost::parseProcStat(*stat);
}

}  // namespace

unsigned int QMDeviceInfoUtils::getCPUCount() {
  const std::optional<std::vector<qmhost::CpuTicks>> cpus = processors();
  if (cpus && !cpus->empty()) return static_cast<unsigned int>(cpus->size());
  QMLogWarn(kDeviceModule, "/proc/stat lists no processor; counting hardware threads");
  // This may itself be 0 when the standard library cannot tell the number.
  return std::thread::hardware_concurrency();
}

std::vector<float> QMDeviceInfoUtils::getPerCPUUsage() {
  std::vector<float> usage;
  const std::optional<std::vector<qmhost::CpuTicks>> cpus = processors();
  if (!cpus) return usage;
  for (const qmhost::CpuTicks& t : *cpus) {
    // The kernel's counters run from boot, so the share is an average since then, not the present
    // load. Ticks of 30 user, 10 system, 0 nice and 60 idle give 0.4. Each counter becomes a
    // double before adding so that the sum cannot wrap.
    const double busy =
        static_cast<double>(t.user) + static_cast<double>(t.system) + static_cast<double>(t.nice);
    const double all = busy + static_cast<double>(t.idle);
    usage.push_back(all > 0 ? static_cast<float>(busy / all) : 0.0f);
  }
  return usage;
}

float QMDeviceInfoUtils::getCPUUsage() {
  const std::vector<float> usage = getPerCPUUsage();
  if (usage.empty()) return -1;
  float sum = 0;
  // The result is a sum, not a mean: four processors at 0.5 give 2.0.
  for (float u : usage) sum += u;
  return sum;
}

int64_t QMDeviceInfoUtils::cpuMaxFrequency() {
  const std::optional<uint64_t> hz = processorHz();
  if (!hz || *hz > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return 0;
  return static_cast<int64_t>(*hz);
}

float QMDeviceInfoUtils::cpuFrequency() { return sysInfo(kCpuFrequency); }

float QMDeviceInfoUtils::busFrequency() { return sysInfo(kBusFrequency); }

float QMDeviceInfoUtils::sysInfo(unsigned int name) {
  // Only the processor's name has a figure, so busFrequency gives 0.
  if (name != kCpuFrequency) return 0;
  const std::optional<uint64_t> hz = processorHz();
  if (!hz) return 0;
  // Held at 4294967295, so a 5 GHz processor reports that ceiling; cpuMaxFrequency gives the full
  // figure.
  const uint64_t held = std::min<uint64_t>(*hz, std::numeric_limits<uint32_t>::max());
  return static_cast<float>(static_cast<uint32_t>(held));
}
