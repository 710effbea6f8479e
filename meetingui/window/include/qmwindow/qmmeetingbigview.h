// The large video area of the meeting window: one feed's video (or its
// avatar or room plate), the name with the mute mark, the duration, the
// network and beauty icons, the lock button, the cell / picture-in-picture
// switch, the host-absent notice, the four toast strips, the interaction
// overlay, the bottom bar with the full-screen button and the two full-screen
// containers of the tool hub and the member panel.
//
// The layout view controller binds the feed and the video, sets the
// handlers and hands the strips to the toast manager (handToastManager).
// The view asks nothing of the conference service itself.
//
// Observes (any sender, from construction to destruction):
// "viewDidEnterScreenMode" toggles full screen; "hubAndRightViewsShow" /
// "hubAndRightViewsHidden" set whether the hub shows; "liveLayoutPiPMode" /
// "liveLayoutCellMode" queue PipMode / CellMode on the main queue (these two
// may come from any thread). Posts "LockClickMember" and "UnlockMember"
// (sender this view). An application-wide key monitor, which refers to the
// view weakly, counts every key press as activity.
//
// REQUIRES: the main thread, but for the two layout notifications.
#ifndef QMWINDOW_QMMEETINGBIGVIEW_H
#define QMWINDOW_QMMEETINGBIGVIEW_H

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qmsdk/qmlifetime.h"
#include "qmviews/qmbuttons.h"
#include "qmviews/qminteraction.h"
#include "qmviews/qmonepersontoastview.h"
#include "qmviews/qmtoastmanager.h"
#include "qmwindow/qmmeetingview.h"
#include "qmwindow/qmvideolayout.h"

class QMTimer;
namespace uikit {
class KeyDownMonitor;
}

class QMMeetingBigView : public QMMeetingView {
 public:
  static constexpr double kMeetingTimerSeconds = 1.0;
  static constexpr double kIdleSeconds = 5.0;

  // Builds every subview, registers the observers and the key monitor.
  // interactions drives the overlay (null: the shared manager; not owned,
  // it outlives the view).
  explicit QMMeetingBigView(QWidget* parent = nullptr,
                            QMInteractionManager* interactions = nullptr);
  ~QMMeetingBigView() override;

  // One run of a name label's text with its colour.
  struct TextRun {
    std::string text;
    uikit::Color color;
  };

  // Another member's view starts from the default picture, until its own
  // avatar loads.
  void setClient(Feed client) override;
  // The member's avatar in avatarImageView: fetched once per member, not
  // again for every change of its feed.
  void loadAvatarOf(const QMFeedClient& client);
  void setName(const std::optional<std::string>& name) override;
  void changeVideoAndImage(bool showVideo) override;
  void checkNetStatus() override;
  uikit::Rect layoutVideoRenderView(uikit::Size videoSize) override;

  // Places the render view and every overlay.
  void updateLayout();

  // The duration display.
  void startTimer();
  void stopTimer();
  void showIncrTimerLabel();
  static std::string stringWithTimeinterval(double seconds) {
    return QMStringWithTimeinterval(seconds);
  }

  // The layout switch with the cell / picture-in-picture segment selected.
  void CellMode();
  void PipMode();
  // Either segment's press: always asks for the other layout.
  void switchDisplayMode();

  void setLockStatus();
  void lockAndUnLock();
  void unlockButtonPressed();

  // Pointer and key activity.
  void viewHandle();
  void startRightHiddenTimer();
  void stopRightHiddenTimer();

  void mouseEntered() override;
  void mouseExited() override;

  // Gives the four strips to manager (null: the shared one).
  void handToastManager(QMToastManager* manager = nullptr);

  bool isFullScreenMode() const { return isFullScreenMode_; }
  bool isShowHubView() const { return isShowHubView_; }
  bool isVideo16With9() const { return isVideo16With9_; }
  bool cellMode() const { return cellMode_; }
  bool isVorlenMeeting() const { return isVorlenMeeting_; }
  void setIsVorlenMeeting(bool value) { isVorlenMeeting_ = value; }
  bool isTimerRunning() const { return meetingTimer_ != nullptr; }
  bool isIdleTimerRunning() const { return idleTimer_ != nullptr; }
  // Nothing before the first startTimer; in platform-clock nanoseconds.
  std::optional<uint64_t> start() const { return start_; }
  // The name label's runs as last set (one plain run without mute mark).
  const std::vector<TextRun>& nameRuns() const { return nameRuns_; }

  std::function<void()> mouseEnterHandler;
  std::function<void()> mouseExitHandler;
  std::function<void()> mouseSetLayoutCellHandler;
  std::function<void()> mouseSetLayoutPipHandler;

  QMView* topBlackView = nullptr;
  QMView* bottomBlackView = nullptr;
  uikit::View* bottemView = nullptr;
  NXFancyButton* fullScreenButton = nullptr;
  QMInteractionView* interactionView = nullptr;
  QMView* rightView = nullptr;
  QMView* hubView = nullptr;
  QMRoundView* lockAndUnlockInBigView = nullptr;
  uikit::Label* lockAndUnlockLabel = nullptr;
  uikit::ImageView* lockAndUnlockImageView = nullptr;
  NXFancyButton* lockAndUnlockInBigButton = nullptr;
  QMToastView* toastPermanentView = nullptr;
  QMOnePersonToastView* onePersonToastView = nullptr;
  QMToastView* netToastView = nullptr;
  QMToastView* toastView = nullptr;
  uikit::Label* masterNotInMeetingLabel = nullptr;
  uikit::Label* masterNameLabel = nullptr;
  QMRoundView* switchCellAndPipBigView = nullptr;
  QMRoundView* switchPipInBigView = nullptr;
  uikit::Label* switchPipLabel = nullptr;
  uikit::ImageView* switchPipImageView = nullptr;
  NXFancyButton* switchPipInBigButton = nullptr;
  QMRoundView* switchCellInBigView = nullptr;
  uikit::Label* switchCellLabel = nullptr;
  uikit::ImageView* switchCellImageView = nullptr;
  NXFancyButton* switchCellInBigButton = nullptr;

  // Layout passes so far (tests).
  int layoutCount() const { return layouts_; }

 protected:
  void layoutSubviews() override { updateLayout(); }
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::string avatarOf_;  // the member whose avatar is loaded
  void setupView();
  void observe();
  void segment(QMRoundView* view, uikit::ImageView* image, uikit::Label* label,
               const uikit::Rect& frame, const uikit::Color& back, const uikit::Rect& imageFrame,
               const char* imageName, const uikit::Rect& labelFrame, const uikit::Color& text);
  void showNameRuns();

  QMInteractionManager* interactions_;
  bool isFullScreenMode_ = false;
  bool isShowHubView_ = false;
  bool isVideo16With9_ = false;
  bool cellMode_ = false;
  bool isVorlenMeeting_ = true;
  std::optional<uint64_t> start_;
  std::optional<uint64_t> end_;
  std::unique_ptr<QMTimer> meetingTimer_;
  std::unique_ptr<QMTimer> idleTimer_;
  std::unique_ptr<uikit::KeyDownMonitor> keyMonitor_;
  std::vector<TextRun> nameRuns_;
  int layouts_ = 0;
  bool laying_ = false;
  QMLifetime lifetime_;
};

#endif  // QMWINDOW_QMMEETINGBIGVIEW_H
