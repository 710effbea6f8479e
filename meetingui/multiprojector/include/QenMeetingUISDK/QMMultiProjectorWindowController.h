// The multi-projector window a host opens to project this computer's
// screen into several rooms ("sender") or to watch a projection (any other
// mode). Creating the controller loads the window and starts the join; the
// host shows the window and keeps the controller. The host may post
// "StopShareFromJS" and "SystemWillSleep"; the library posts
// "QMHostUtilsCloseAppNotify" on the main thread when the projection ends
// (QMUISDKNotificationCenter of QenMeetingUISDK.h posts and hears them).
//
// REQUIRES: the main thread, with the application and its main queue up.
#ifndef QENMEETINGUISDK_QMMULTIPROJECTORWINDOWCONTROLLER_H
#define QENMEETINGUISDK_QMMULTIPROJECTORWINDOWCONTROLLER_H

#include <memory>
#include <optional>
#include <string>

#include "QenMeetingUISDK/QMSDKExport.h"

class QWidget;
class QMMultiProjectorWindowControllerImpl;

class QMSDK_EXPORT QMMultiProjectorWindowController {
 public:
  // nibName names the window's layout; the window is built in code and the
  // name is kept only. A nil uuid is passed on: the join's failure arrives
  // later as a leave reason.
  QMMultiProjectorWindowController(const std::optional<std::string>& nibName,
                                   const std::optional<std::string>& uuid,
                                   const std::optional<std::string>& clientMode, bool withAudio,
                                   const std::optional<std::string>& projectId);
  ~QMMultiProjectorWindowController();
  QMMultiProjectorWindowController(const QMMultiProjectorWindowController&) = delete;
  QMMultiProjectorWindowController& operator=(const QMMultiProjectorWindowController&) = delete;

  // The host's interface language ("zh-Hans" or "en"; "zh..." and "en..."
  // count as these), as a meeting configuration's "language" gives it: the
  // window, its dialogs and popovers speak it. Until set, the system's.
  // False, and nothing changes, for a language without texts.
  static bool setLanguage(const std::string& language);

  QWidget* window() const;
  void showWindow();
  // What closing the window does: leave, then the close notice.
  bool windowShouldClose();

  QMMultiProjectorWindowControllerImpl& impl() const { return *impl_; }

 private:
  std::unique_ptr<QMMultiProjectorWindowControllerImpl> impl_;
};

#endif  // QENMEETINGUISDK_QMMULTIPROJECTORWINDOWCONTROLLER_H
