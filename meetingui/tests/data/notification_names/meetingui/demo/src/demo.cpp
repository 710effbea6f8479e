// A fixture of check_notification_texts_test.py: each line marked "bad"
// must be named by the check, no other.
#include "demo.h"

#define DEMO_NAME "MacroName"

void Demo::start() {
  auto& center = foundation::NotificationCenter::defaultCenter();
  qmnotify::post<qmnotify::Known>(this);
  center.post(qmnotify::kKnown);
  QMUISDKNotificationCenter::post("BrandNewName");  // bad: unknown
  center.addObserver(this, "NoSuchName", [](const foundation::Notification&) {});  // bad
  foundation::NotificationCenter::defaultCenter().removeObserver(this, "Known");  // bad: spelt
  foundation::NotificationCenter& other = center;
  if (other.observerCount(std::string("Unheard")) == 0) return;  // bad: unknown
  // center.post("InAComment") is not a call.
  http_.post("NotANotification", body());
  center.post(qmnotify::kAlsoKnown, this, {{"entry", "value"}});
  auto* pointer = &foundation::NotificationCenter::defaultCenter();
  pointer->post("ByPointer");  // bad: unknown, through a pointer
  center.post(demo::kUnlisted);  // bad: the header's constant holds an unknown name
  center.post(std::string("Kn") + "own");  // bad: built by concatenation
  pointer->observerCount(DEMO_NAME);  // bad: the macro holds an unknown name
}
