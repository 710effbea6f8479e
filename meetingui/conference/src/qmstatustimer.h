// The status uploaders' one-second tick on the library's serial work queue,
// on the platform's clock. start replaces a running timer; once stop or the
// destructor returns, the tick is not running and never runs again (a stop
// from within the tick returns at once). Any thread.
#ifndef QMCONFERENCE_QMSTATUSTIMER_H
#define QMCONFERENCE_QMSTATUSTIMER_H

#include <functional>
#include <memory>
#include <mutex>

class QMSDKGCDTimer;

class QMStatusTimer {
 public:
  static constexpr double kInterval = 1.0;

  QMStatusTimer() = default;
  ~QMStatusTimer() { stop(); }
  QMStatusTimer(const QMStatusTimer&) = delete;
  QMStatusTimer& operator=(const QMStatusTimer&) = delete;

  void start(std::function<void()> tick);
  void stop();

 private:
  std::mutex mutex_;
  std::shared_ptr<QMSDKGCDTimer> timer_;
};

#endif  // QMCONFERENCE_QMSTATUSTIMER_H
