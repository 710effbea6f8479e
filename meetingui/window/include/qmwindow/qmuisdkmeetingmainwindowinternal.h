// What the library's own code sees of the entry beyond the host's view: the
// two configuration objects it read.
#ifndef QMWINDOW_QMUISDKMEETINGMAINWINDOWINTERNAL_H
#define QMWINDOW_QMUISDKMEETINGMAINWINDOWINTERNAL_H

#include <memory>

#include "QenMeetingUISDK/QenMeetingUISDK.h"

class QMUISDKMeetingMainWindowInternal {
 public:
  static std::shared_ptr<QMSDKMeetingConfigInternal> meetingConfig(
      const QMUISDKMeetingMainWindow& entry) {
    return entry.meetingConfig_;
  }
  static std::shared_ptr<QMUISDKGuiConfigInternal> guiConfig(
      const QMUISDKMeetingMainWindow& entry) {
    return entry.guiConfig_;
  }

  QMUISDKMeetingMainWindowInternal() = delete;
};

#endif  // QMWINDOW_QMUISDKMEETINGMAINWINDOWINTERNAL_H
