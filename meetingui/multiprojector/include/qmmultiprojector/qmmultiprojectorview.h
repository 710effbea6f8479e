// The multi-projector window's video area: the projected screen in the
// render view, framed in 16:9 with black bars, the hub strip, the viewer
// column, and the picture and text shown while nobody shares. Pointer moves
// and every key press of the application call the enter handler and
// restart a 2-second timer whose end calls the exit handler.
//
// Full screen is read from the window's own state (setFullScreenReader
// replaces the reader), not counted from notifications.
//
// REQUIRES: the main thread; the timer runs on the platform's clock.
#ifndef QMMULTIPROJECTOR_QMMULTIPROJECTORVIEW_H
#define QMMULTIPROJECTOR_QMMULTIPROJECTORVIEW_H

#include <functional>
#include <memory>

#include "qmmultiprojector/qmmultiprojectorlayout.h"
#include "qmsdk/qmlifetime.h"
#include "qmviews/qmview.h"
#include "uikit/controls.h"
#include "uikit/image_view.h"
#include "uikit/key_monitor.h"

class QMFeedClient;
class QMTimer;
namespace qmrtc {
class QMRTCMediaVideoRenderView;
}

class QMMultiProjectorView : public QMView {
 public:
  explicit QMMultiProjectorView(QWidget* parent = nullptr);
  ~QMMultiProjectorView() override;

  void setMouseEnterHandler(std::function<void()> h) { mouseEnterHandler_ = std::move(h); }
  void setMouseExitHandler(std::function<void()> h) { mouseExitHandler_ = std::move(h); }
  void setFullScreenReader(std::function<bool()> reader) { fullScreen_ = std::move(reader); }
  bool isFullScreenMode() const;
  bool isVideo16With9() const { return isVideo16With9_; }

  // Frames the children for the current video size and full-screen state.
  void updateLayout();
  // The rendering rule's choice; a size that gives no rectangle hides it too.
  void setRendererHidden(bool hidden);
  bool isRendererShown() const;
  // The video's rectangle in the view (bottom-left frame); nullopt: hidden.
  std::optional<uikit::Rect> layoutVideoRenderView(uikit::Size videoSize);

  // Activity: the enter handler, then the hide timer restarted.
  void viewHandle();
  void startRightHiddenTimer();
  void stopRightHiddenTimer();
  bool isHideTimerRunning() const { return timer_ != nullptr; }
  // How many times the hide timer has ended (tests wait on it).
  int hideTimerFires() const { return hideTimerFires_; }

  const std::shared_ptr<qmrtc::QMRTCMediaVideoRenderView>& rendererView() const { return rendererView_; }
  QMView* topBlackView() const { return topBlackView_; }
  QMView* bottomBlackView() const { return bottomBlackView_; }
  QMView* hubView() const { return hubView_; }
  QMView* memberView() const { return memberView_; }
  uikit::ImageView* noPersonShareImageView() const { return noPersonShareImageView_; }
  uikit::Label* noPersonShareLabel() const { return noPersonShareLabel_; }
  QWidget* toastView() const { return toastView_; }

  std::shared_ptr<QMFeedClient> client;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::shared_ptr<qmrtc::QMRTCMediaVideoRenderView> rendererView_;
  QMView* memberView_ = nullptr;
  QMView* topBlackView_ = nullptr;
  QMView* bottomBlackView_ = nullptr;
  QMView* hubView_ = nullptr;
  QWidget* toastView_ = nullptr;
  uikit::ImageView* noPersonShareImageView_ = nullptr;
  uikit::Label* noPersonShareLabel_ = nullptr;
  std::function<void()> mouseEnterHandler_;
  std::function<void()> mouseExitHandler_;
  std::function<bool()> fullScreen_;
  std::unique_ptr<QMTimer> timer_;
  std::unique_ptr<uikit::KeyDownMonitor> keyMonitor_;
  QMLifetime lifetime_;
  bool isVideo16With9_ = true;
  bool rendererHidden_ = false;
  int hideTimerFires_ = 0;
};

#endif  // QMMULTIPROJECTOR_QMMULTIPROJECTORVIEW_H
