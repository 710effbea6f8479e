// The processor and memory uploader: while a meeting's media is up it
// measures this process once a second and sends the last ten measurements
// as one "hardwareStatus" monitor record every ten seconds.
//
// Measurements come from the kernel's view of the process:
// - processor: the user and system time of /proc/self/stat between two
//   measurements over the time passed on the platform's clock, in percent
//   of one core (two busy cores give about 200); the first measurement has
//   nothing to compare with and gives 0;
// - memory: the resident pages of /proc/self/statm, in MiB.
// A file that cannot be read or parsed gives -1, with a log line.
//
// Threads: the timer ticks on the library's serial work queue, which alone
// touches the counter and the arrays, so ticks never overlap. startTimer and
// stopTimer may be called from any thread; once stopTimer returns no tick
// runs. Make it with std::make_shared (ticks hold it weakly).
#ifndef QMCONFERENCE_QMHARDWARESTATUSSERVICE_H
#define QMCONFERENCE_QMHARDWARESTATUSSERVICE_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QMSDKGCDTimer;

class QMHardwareStatusService : public std::enable_shared_from_this<QMHardwareStatusService> {
 public:
  static constexpr double kInterval = 1.0;
  static constexpr uint32_t kCycle = 10;

  // The two files are this process's unless a test names others.
  explicit QMHardwareStatusService(std::string statPath = "/proc/self/stat",
                                   std::string statmPath = "/proc/self/statm");
  ~QMHardwareStatusService();
  QMHardwareStatusService(const QMHardwareStatusService&) = delete;
  QMHardwareStatusService& operator=(const QMHardwareStatusService&) = delete;

  // Stops a running timer first. The counter and the arrays stay across a
  // stop, so a restart finishes the cycle begun before it.
  void startTimer();
  void stopTimer();

  // One tick: measure, append, and upload on the tenth. Serial queue (or one
  // thread while the timer is stopped).
  void tick();
  double getCpuUsage();
  double getMemoryUsage();
  void uploadHardwareStatus() const;

  uint32_t count() const { return count_; }
  const std::vector<int32_t>& cpuUsageArray() const { return cpuUsageArray_; }
  const std::vector<int32_t>& memoryUsageArray() const { return memoryUsageArray_; }
  // Ticks run so far, for a test that moves the clock and waits for them.
  uint64_t ticksRun() const { return ticksRun_.load(std::memory_order_acquire); }

  // The readers of the two files: utime plus stime in clock ticks, and
  // the resident pages. Nothing for a text that does not parse.
  static std::optional<uint64_t> parseProcStat(std::string_view text);
  static std::optional<uint64_t> parseProcStatm(std::string_view text);

 private:
  const std::string statPath_;
  const std::string statmPath_;
  uint32_t count_ = 0;
  std::vector<int32_t> cpuUsageArray_;
  std::vector<int32_t> memoryUsageArray_;
  std::optional<uint64_t> lastCpuTicks_;
  uint64_t lastCpuAtNs_ = 0;
  std::atomic<uint64_t> ticksRun_{0};
  std::mutex timerMutex_;
  std::shared_ptr<QMSDKGCDTimer> timer_;
};

#endif  // QMCONFERENCE_QMHARDWARESTATUSSERVICE_H
