// The overlay that reveals a big view's controls on activity: in the big
// view (isBigView) every pointer move inside it and every key press in the
// application runs mouseEnterHandler and restarts a one-shot idle timer of
// 1.0 s (a QMTimer, so on the platform's clock), whose expiry runs
// mouseExitHandler. Outside the big view nothing runs.
//
// The key-press monitor is the view's own: it goes with the view, so the
// overlay of a closed meeting window runs nothing more.
//
// REQUIRES: the main thread for everything.
#ifndef QMVIEWS_QMOPAQUEVIEW_H
#define QMVIEWS_QMOPAQUEVIEW_H

#include <memory>

#include "qmviews/qmview.h"

class QMTimer;

namespace uikit {
class KeyDownMonitor;
}

class QMOpaqueView : public QMBaseView {
 public:
  static constexpr double kIdleSeconds = 1.0;

  explicit QMOpaqueView(QWidget* parent = nullptr);
  ~QMOpaqueView() override;

  bool isBigView() const { return isBigView_; }
  void setIsBigView(bool isBigView) { isBigView_ = isBigView; }
  void setMouseEnterHandler(QMHandler handler) { mouseEnterHandler_ = std::move(handler); }
  void setMouseExitHandler(QMHandler handler) { mouseExitHandler_ = std::move(handler); }

  // Activity: in the big view, the enter closure and a fresh idle timer.
  void viewHandle();
  void startRightHiddenTimer();
  void stopRightHiddenTimer();
  bool isIdleTimerRunning() const { return timer_ != nullptr; }

  bool isOpaque() const { return true; }
  bool acceptsFirstResponder() const { return true; }
  bool canBecomeKeyView() const { return true; }

  // The pointing hand outside the big view; the arrow on exit.
  void mouseEntered() override;
  void mouseExited() override;

 private:
  bool isBigView_ = false;
  QMHandler mouseEnterHandler_;
  QMHandler mouseExitHandler_;
  std::unique_ptr<QMTimer> timer_;
  std::unique_ptr<uikit::KeyDownMonitor> keyMonitor_;
};

#endif  // QMVIEWS_QMOPAQUEVIEW_H
