// The bar shown at the top of the main screen while the local user shares
// the desktop: the sharer's name, "is sharing", the running share time and a
// stop button. Stop posts "STOP_SHARE_INTERNAL" (the tool hubs stop the
// share) and closes the bar. The window manager creates the controller once,
// with the first sharer's name (showShareNotifyWindowWithDisplayName).
//
// The share time counts from each showing; it stops when the bar closes,
// however it is closed.
//
// REQUIRES: the main thread.
#ifndef QMVIEWS_QMSHARENOTIFY_H
#define QMVIEWS_QMSHARENOTIFY_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "qmviews/qmbuttons.h"
#include "qmviews/qmview.h"
#include "uikit/controls.h"
#include "uikit/image_view.h"
#include "uikit/window.h"

class QMTimer;

class QMShareNotifyDialogView : public QMRoundView {
 public:
  static constexpr int kWidth = 308;
  static constexpr int kHeight = 52;
  explicit QMShareNotifyDialogView(QWidget* parent = nullptr);
  ~QMShareNotifyDialogView() override;

  void setupView();
  void startTimer();
  void stopTimer();
  void showIncrTimerLabel();
  // "hh:mm:ss" of whole seconds; hours go past 24.
  static std::string stringWithTimeinterval(double seconds);
  void stopButtonPressed();
  bool isTimerRunning() const { return timer_ != nullptr; }

  QMRoundView* shareBarIconBackView() const { return shareBarIconBackView_; }
  uikit::ImageView* shareImage() const { return shareImage_; }
  uikit::Label* shareTextFielw() const { return shareTextFielw_; }
  uikit::Label* sharingLabel() const { return sharingLabel_; }
  uikit::Label* shareTimerLabel() const { return shareTimerLabel_; }
  QMRoundButton* stopShareButton() const { return stopShareButton_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutSubviews();
  std::unique_ptr<QMTimer> timer_;
  std::optional<uint64_t> start_;
  std::optional<uint64_t> end_;
  QMRoundView* shareBarIconBackView_ = nullptr;
  uikit::ImageView* shareImage_ = nullptr;
  uikit::Label* shareTextFielw_ = nullptr;
  uikit::Label* sharingLabel_ = nullptr;
  uikit::Label* shareTimerLabel_ = nullptr;
  QMRoundButton* stopShareButton_ = nullptr;
};

// Draws the bar's dark rounded backing.
class QMShareNotifyView : public uikit::View {
 public:
  using uikit::View::View;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class QMShareNotifyWindowController : public uikit::WindowController {
 public:
  static constexpr const char* kNibName = "QMShareNotifyWindowController";
  // The bar's bottom edge this far below the top of the main screen.
  static constexpr int kTopOffset = 56;

  QMShareNotifyWindowController(const std::string& nibName,
                                const std::optional<std::string>& displayName);
  // Builds the bar on the first call; later calls restart the share time.
  void setupView();
  const std::optional<std::string>& displayName() const { return displayName_; }
  QMShareNotifyDialogView* dialogView() const { return view_; }

 protected:
  std::unique_ptr<uikit::Window> loadWindow() override;
  void windowDidLoad() override;

 private:
  std::optional<std::string> displayName_;
  QMShareNotifyDialogView* view_ = nullptr;
};

#endif  // QMVIEWS_QMSHARENOTIFY_H
