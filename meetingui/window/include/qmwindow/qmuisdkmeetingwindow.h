// The window of one meeting: owns the conference service and the layout
// that fills the window, turns the service's reports into the host's codes,
// closes the window when the meeting ends, keeps the display awake while it
// runs, and hands Escape and the window's events on.
//
// Thread safety: construction, joinMeeting, closeWindow and the window's
// events on the main thread; the reports may come from any thread (the host
// hears them there; closing moves to the main thread).
#ifndef QMWINDOW_QMUISDKMEETINGWINDOW_H
#define QMWINDOW_QMUISDKMEETINGWINDOW_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "QenMeetingUISDK/QenMeetingUISDK.h"
#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmsdk/qmlifetime.h"
#include "uikit/window.h"

class QMConferenceManagerProtocol;
class QMConferenceServices;
class QMDisplayPower;
class QMMeetingLayoutViewController;
namespace uikit {
class KeyDownMonitor;
}

// One row of a code table: what the service reports, what the host hears.
struct QMCodeRow {
  int64_t internal;
  int64_t host;
};

class QMUISDKMeetingWindow : public uikit::WindowController,
                             public QMSDKMeetingEventDelegate,
                             public std::enable_shared_from_this<QMUISDKMeetingWindow> {
 public:
  static constexpr const char* kTag = "QMUISDKMeetingWindow";
  static constexpr int kEscapeKeyCode = 53;
  static constexpr size_t kErrorRowCount = 9;
  static constexpr size_t kFinishRowCount = 6;
  static const QMCodeRow kErrorRows[kErrorRowCount];
  static const QMCodeRow kFinishRows[kFinishRowCount];
  // The host's code, or none when the code is not told.
  static std::optional<int64_t> hostError(int64_t internal);
  static std::optional<int64_t> hostFinish(int64_t internal);

  // Made through create(): the service and the layout hold it weakly.
  static std::shared_ptr<QMUISDKMeetingWindow> create(
      std::shared_ptr<QMUISDKGuiConfigInternal> uiConfig,
      std::shared_ptr<QMSDKMeetingConfigInternal> meetingConfig,
      std::shared_ptr<QMUISDKMeetingEventDelegate> delegate,
      std::shared_ptr<QMConferenceServices> services = nullptr);
  ~QMUISDKMeetingWindow() override;

  void joinMeeting();
  // Releases the display-awake assertion and closes the window.
  void closeWindow();
  bool isClosed() const { return closed_; }

  // QMSDKMeetingEventDelegate.
  void onMeetingJoined() override;
  void onError(int64_t code, const std::optional<std::string>& reason) override;
  void onMeetingFinish(int64_t code, const std::optional<std::string>& reason) override;
  void onMeetingUserStatusChange(const std::shared_ptr<QMSDKMeetingUser>& user,
                                 int64_t event) override;

  // The window's events.
  void windowDidMove();
  void windowDidChangeScreen();
  void windowDidMiniaturize();
  void windowDidDeMiniaturize();
  void windowWillExitFullScreen();
  void windowWillClose();

  const std::shared_ptr<QMConferenceManagerProtocol>& conferenceManager() const {
    return conferenceManager_;
  }
  QMMeetingLayoutViewController* meetingLayoutViewController() const { return layout_.get(); }
  QMDisplayPower* displayPower() const { return power_.get(); }
  std::shared_ptr<QMUISDKMeetingEventDelegate> delegate() const { return delegate_; }

 protected:
  std::unique_ptr<uikit::Window> loadWindow() override;
  void windowDidLoad() override;

 private:
  QMUISDKMeetingWindow(std::shared_ptr<QMUISDKGuiConfigInternal> uiConfig,
                       std::shared_ptr<QMSDKMeetingConfigInternal> meetingConfig,
                       std::shared_ptr<QMUISDKMeetingEventDelegate> delegate);
  void build(std::shared_ptr<QMConferenceServices> services);
  void closeOnMain();
  void tellHostTheUserLeft();

  std::shared_ptr<QMUISDKGuiConfigInternal> guiConfig_;
  std::shared_ptr<QMSDKMeetingConfigInternal> meetingConfig_;
  std::shared_ptr<QMUISDKMeetingEventDelegate> delegate_;
  std::shared_ptr<QMConferenceManagerProtocol> conferenceManager_;
  std::shared_ptr<QMMeetingLayoutViewController> layout_;
  std::unique_ptr<QMDisplayPower> power_;
  std::unique_ptr<uikit::KeyDownMonitor> eventMonitor_;
  bool closed_ = false;
  bool willCloseRan_ = false;
  bool destroying_ = false;  // the close runs from the destructor
  // A finish or an error that ends the meeting reached the window: the host
  // was told (or, by the tables, is not to be told) why the meeting ended.
  std::atomic<bool> ended_{false};
  QMLifetime lifetime_;
};

#endif  // QMWINDOW_QMUISDKMEETINGWINDOW_H
