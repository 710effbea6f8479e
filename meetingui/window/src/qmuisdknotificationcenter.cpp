#include <QenMeetingUISDK/QenMeetingUISDK.h>

#include <utility>

#include "foundation/notification.h"

size_t QMUISDKNotificationCenter::post(const std::string& name) {
  return foundation::NotificationCenter::defaultCenter().post(name);
}

bool QMUISDKNotificationCenter::addObserver(const void* owner, const std::string& name,
                                            std::function<void()> handler) {
  if (!handler) return foundation::NotificationCenter::defaultCenter().addObserver(owner, name, {});
  return foundation::NotificationCenter::defaultCenter().addObserver(
      owner, name, [handler = std::move(handler)](const foundation::Notification&) { handler(); });
}

void QMUISDKNotificationCenter::removeObserver(const void* owner) {
  foundation::NotificationCenter::defaultCenter().removeObserver(owner);
}
