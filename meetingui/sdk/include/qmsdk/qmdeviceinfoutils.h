// Processor figures for the hardware report, from /proc/stat, cpufreq and
// /proc/cpuinfo under QMHostUtils::rootPath(). Frequencies are in hertz; a
// figure Linux does not give is 0.
//
// Thread safety: any thread.
#ifndef QMSDK_QMDEVICEINFOUTILS_H
#define QMSDK_QMDEVICEINFOUTILS_H

#include <cstdint>
#include <vector>

class QMDeviceInfoUtils {
 public:
  // The processors /proc/stat lists (the online ones); the library's own
  // count of hardware threads when the file cannot be read.
  static unsigned int getCPUCount();
  // One number per processor: (user + system + nice) ÷ (those + idle) since
  // start-up; empty when /proc/stat cannot be read.
  static std::vector<float> getPerCPUUsage();
  // Their sum; -1 when there are none.
  static float getCPUUsage();
  // The processor's frequency (sysInfo(15) unheld): cpu0's highest cpufreq
  // figure, else the first processor's clock in /proc/cpuinfo.
  static int64_t cpuMaxFrequency();
  // sysInfo(15) and sysInfo(14).
  static float cpuFrequency();
  static float busFrequency();
  // The hardware figure of that name as a 32-bit value: 15 the processor's
  // frequency as cpuMaxFrequency gives it (held at 4294967295 rather than
  // wrapped), 14 the bus frequency, which Linux does not give; 0 for any
  // other name.
  static float sysInfo(unsigned int name);

  QMDeviceInfoUtils() = delete;
};

#endif  // QMSDK_QMDEVICEINFOUTILS_H
