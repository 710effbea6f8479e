// The one ending of a multi-room projection: whichever view ends it (the
// sharing bar's end, the window's endings), the service is left at most
// once and the application side closed at most once. A close scheduled for
// later is dropped when another ending closes first, and the hooks (the
// bar's timer) run once, when the ending starts.
//
// bind ties the ending to one conference service; binding another starts a
// fresh ending, so the next projection of the process ends again.
//
// REQUIRES: the main thread for everything; the delayed close runs on the
// main queue through a QMTimer (the platform's clock).
#ifndef QMMULTIPROJECTOR_QMMULTIPROJECTORENDING_H
#define QMMULTIPROJECTOR_QMMULTIPROJECTORENDING_H

#include <functional>
#include <map>
#include <memory>

class QMConferenceManagerProtocol;
class QMTimer;

class QMMultiProjectorEnding {
 public:
  using Manager = std::shared_ptr<QMConferenceManagerProtocol>;

  static QMMultiProjectorEnding& shared();

  QMMultiProjectorEnding();
  ~QMMultiProjectorEnding();
  QMMultiProjectorEnding(const QMMultiProjectorEnding&) = delete;
  QMMultiProjectorEnding& operator=(const QMMultiProjectorEnding&) = delete;

  // A service other than the bound one resets the ending (its hooks stay).
  void bind(const Manager& manager);
  const std::weak_ptr<QMConferenceManagerProtocol>& manager() const { return manager_; }

  // Leaves the service (once), then closes at once (once).
  void leaveAndClose();
  // Leaves the service (once) and closes delay seconds later (once).
  void leaveAndCloseAfter(double delay);
  // Leaves the service (once); closes nothing.
  void leaveOnce();
  // Closes at once (once), dropping a pending close.
  void closeNow();

  bool hasStarted() const { return started_; }
  bool hasLeft() const { return left_; }
  bool hasClosed() const { return closed_; }
  bool isClosePending() const { return pendingClose_ != nullptr; }

  // Called once when the ending starts; replaced per owner.
  void setEndingHook(const void* owner, std::function<void()> hook);
  void removeEndingHook(const void* owner);

 private:
  void start();
  void leave();

  std::weak_ptr<QMConferenceManagerProtocol> manager_;
  bool started_ = false;
  bool left_ = false;
  bool closed_ = false;
  std::unique_ptr<QMTimer> pendingClose_;
  std::unique_ptr<QMTimer> retired_;
  std::map<const void*, std::function<void()>> hooks_;
};

#endif  // QMMULTIPROJECTOR_QMMULTIPROJECTORENDING_H
