// The host's event delegate as the lower libraries take it: the views'
// (QMViewsHostDelegate) and the member panes' (QMMeetingHostDelegate)
// adapters answer and forward what the host answers. And the one way the
// window tells the host of a press: on the dispatcher's I/O queue, only when
// the host answers onInMeetingButtonClicked.
//
// Thread safety: any thread.
#ifndef QMWINDOW_QMHOSTADAPTERS_H
#define QMWINDOW_QMHOSTADAPTERS_H

#include <memory>
#include <string>

#include "QenMeetingUISDK/QenMeetingUISDK.h"

class QMViewsHostDelegate;
class QMMeetingHostDelegate;
class QMMemberListEventDelegate;

// Null for a null delegate.
std::shared_ptr<QMViewsHostDelegate> QMViewsHostFor(
    const std::shared_ptr<QMUISDKMeetingEventDelegate>& delegate);
std::shared_ptr<QMMeetingHostDelegate> QMMeetingHostFor(
    const std::shared_ptr<QMUISDKMeetingEventDelegate>& delegate);
std::shared_ptr<QMMemberListEventDelegate> QMMemberListHostFor(
    const std::shared_ptr<QMUISDKMeetingEventDelegate>& delegate);

void QMWindowTellHost(const std::shared_ptr<QMUISDKMeetingEventDelegate>& delegate,
                      const std::string& actionId);

#endif  // QMWINDOW_QMHOSTADAPTERS_H
