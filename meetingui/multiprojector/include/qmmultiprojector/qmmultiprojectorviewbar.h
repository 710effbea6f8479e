// The sender's sharing bar: who shares and for how long, how many receive,
// and the member, call and stop controls with their fold-out panels (member
// panel, call panel, stop dialog), at most one open; the bar's height and
// its window's place follow the open one. Tips after invitations and calls
// show at the member icon and close 3 s later.
//
// The bar works with one conference service at a time; setup with another
// service clears the once-only decisions and restarts the share timer.
// Endings go through QMMultiProjectorEnding, which stops the timer.
//
// REQUIRES: the main thread. The meeting API answers there; the timer is a
// QMTimer (main queue, platform clock).
#ifndef QMMULTIPROJECTOR_QMMULTIPROJECTORVIEWBAR_H
#define QMMULTIPROJECTOR_QMMULTIPROJECTORVIEWBAR_H

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "nex/nexclock.h"
#include "qmmultiprojector/qmmultiprojectordialogs.h"
#include "qmmultiprojector/qmmultiprojectorgeometry.h"
#include "qmmultiprojector/qmmultiprojectormemberlist.h"
#include "qmsdk/qmlifetime.h"
#include "qmsdk/qmnotifications.h"
#include "uikit/geometry.h"

class QMConferenceManagerProtocol;
class QWidget;
class QMTimer;

class QMMultiProjectorViewBar {
 public:
  using Manager = std::shared_ptr<QMConferenceManagerProtocol>;
  // Shows a tip at the member icon; the default asks the popover manager.
  using TipShower = std::function<void(int64_t type, const std::string& message)>;

  static constexpr const char* kLog = "QMMultiProjectorViewBar";
  static constexpr double kTipsSeconds = 3.0;
  static constexpr double kCloseDelaySeconds = 2.0;
  static constexpr int64_t kEndWorkStatus = 31;

  QMMultiProjectorViewBar();
  ~QMMultiProjectorViewBar();
  QMMultiProjectorViewBar(const QMMultiProjectorViewBar&) = delete;
  QMMultiProjectorViewBar& operator=(const QMMultiProjectorViewBar&) = delete;

  // Keeps the service and builds the bar; a new service also clears the
  // four flags and drops the timer.
  void setupViewWithProjectorManager(const Manager& manager);
  const Manager& projectorManager() const { return manager_; }

  // Panels and marks hidden, timer text "00:00:00", centred sizing.
  void updateView();
  void updateViewSize(bool centre);
  // Every showing of the window.
  void resetViewToInit();

  void startTimer();
  void stopTimer();
  bool isTimerRunning() const { return shareTimer_ != nullptr; }
  void showIncrTimerLabel();

  void openMemberViewButtonPressed();
  void hiddenMemberView();
  void openAudioButtonPressed();
  void showCallAllDialog();
  void callAllMember(bool withSelf);
  void showTipsWithType(int64_t type, const std::string& message);
  void hiddenTips();
  void memberCountLabelChange(int64_t count);

  void stopShareButtonPressed();
  void stopShareToLgx(bool stopAll);
  void leaveRoom(bool close);
  void closeAbusolate();

  void setTipShower(TipShower shower) { tipShower_ = std::move(shower); }
  // Runs after the bar's state changed (sizes, texts, a dialog's fill) so
  // its view can redraw; at most one, the view's.
  void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }
  // Reads the window's frame as the user left it (bottom-left origin)
  // before each sizing; none: the last frame the bar gave it.
  void setWindowFrameReader(std::function<uikit::Rect()> reader) { frameReader_ = std::move(reader); }
  // The view the tips popover points at (the member icon's button); none:
  // the tip's controller is filled but no popover opens.
  void setTipsAnchor(QWidget* anchor) { tipsAnchor_ = anchor; }
  // The screen the window goes on and the system version for the top rule.
  void setScreenFrame(uikit::Rect screen) { screen_ = screen; }
  void setSystemVersion(std::optional<std::pair<int, int>> version) { version_ = version; }

  // ---- What the bar shows.
  uikit::Rect frame() const { return frame_; }
  uikit::Rect windowFrame() const { return windowFrame_; }
  void setWindowFrame(uikit::Rect frame) { windowFrame_ = frame; }
  uikit::Rect toolStripFrame() const { return toolStripFrame_; }
  std::optional<uikit::Rect> panelFrame() const { return panelFrame_; }
  const std::string& timerText() const { return timerText_; }
  const std::string& shareOwnText() const { return shareOwnText_; }
  const std::string& memberCountText() const { return memberCountText_; }
  const std::string& callButtonToolTip() const { return callButtonToolTip_; }
  bool memberViewHidden() const { return memberViewHidden_; }
  bool callAllViewHidden() const { return callAllViewHidden_; }
  bool memberMarkHidden() const { return memberMarkHidden_; }
  bool callMarkHidden() const { return callMarkHidden_; }
  bool callDialogIsShow() const { return callDialogIsShow_; }
  bool stopDialogIsShow() const { return stopDialogIsShow_; }
  QMMultiProjectorDialogView& dialogView() { return dialogView_; }
  QMMultiProjectorDialogView& callAllDialogView() { return callAllDialogView_; }
  QMMultiProjectorCallAllView& callAllWithRoomView() { return callAllWithRoomView_; }
  // The member panel's list, made by setup; null before.
  QMMultiProjectorMemberListViewController* memberViewController() const {
    return memberViewController_.get();
  }
  struct Tip {
    int64_t type = -1;
    std::string message;
  };
  const std::optional<Tip>& lastTip() const { return lastTip_; }
  int tipsShown() const { return tipsShown_; }
  int tipsHidden() const { return tipsHidden_; }
  // Timer ticks shown so far.
  int ticks() const { return ticks_; }
  // The viewer uuids of the last stop press.
  const std::string& viewerUuids() const { return viewerUuids_; }

 private:
  bool stopVisible() const { return !dialogView_.hidden; }
  void changed() {
    if (changed_) changed_();
  }
  void hidePanelsFor(bool member, bool call, bool stop, bool centre);
  void endShare(bool withAudio);
  void pauseShare();
  void finishEnd();
  void sendUsageReport(const char* failureLine);
  void onInviteSuccess(const std::optional<qmnotify::InviteSuccessPayload>& invite);
  void onAudioOpened();

  Manager manager_;
  bool hasShowCallDialogInit_ = false;
  bool firstShowTips_ = false;
  bool callDialogIsShow_ = false;
  bool stopDialogIsShow_ = false;
  std::optional<uint64_t> startNs_;
  std::unique_ptr<QMTimer> shareTimer_;
  std::unique_ptr<QMTimer> retiredTimer_;
  struct TipTimer {
    std::unique_ptr<QMTimer> timer;
    std::shared_ptr<bool> fired;
  };
  std::vector<TipTimer> tipTimers_;
  QWidget* tipsAnchor_ = nullptr;
  std::optional<Tip> lastTip_;
  int tipsShown_ = 0;
  int tipsHidden_ = 0;
  int ticks_ = 0;
  TipShower tipShower_;
  std::function<void()> changed_;
  std::function<uikit::Rect()> frameReader_;

  uikit::Rect screen_;
  std::optional<std::pair<int, int>> version_;
  uikit::Rect frame_{0, 0, kQMBarWidth, kQMBarToolHeight};
  uikit::Rect windowFrame_{0, 0, kQMBarWidth, kQMBarToolHeight};
  uikit::Rect toolStripFrame_{0, 0, kQMBarWidth, kQMBarToolHeight};
  std::optional<uikit::Rect> panelFrame_;
  std::string timerText_ = "00:00:00";
  std::string shareOwnText_;
  std::string memberCountText_ = "0";
  std::string callButtonToolTip_;
  bool memberViewHidden_ = true;
  bool callAllViewHidden_ = true;
  bool memberMarkHidden_ = true;
  bool callMarkHidden_ = true;
  QMMultiProjectorDialogView dialogView_;
  QMMultiProjectorDialogView callAllDialogView_;
  QMMultiProjectorCallAllView callAllWithRoomView_;
  std::string viewerUuids_;
  std::unique_ptr<QMMultiProjectorMemberListViewController> memberViewController_;
  QMLifetime lifetime_;
};

#endif  // QMMULTIPROJECTOR_QMMULTIPROJECTORVIEWBAR_H
