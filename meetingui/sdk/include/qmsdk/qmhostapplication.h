// What the host application tells the meeting library about itself: its
// application id (which names its settings file) and its version. A host
// sets them before it opens a meeting; both may be changed at any time, and
// what reads them later sees the new value.
//
// Thread safety: any thread.
#ifndef QMSDK_QMHOSTAPPLICATION_H
#define QMSDK_QMHOSTAPPLICATION_H

#include <optional>
#include <string>

class QMHostApplication {
 public:
  // Used when the host gives no id.
  static constexpr const char* kDefaultApplicationId = "QenMeetingUISDK";

  // An empty id is none.
  static void setApplicationId(const std::string& applicationId);
  static std::string applicationId();

  // Nothing restores "unset".
  static void setVersion(const std::optional<std::string>& version);
  static std::optional<std::string> version();

  // The library's own version.
  static std::string libraryVersion();

  QMHostApplication() = delete;
};

#endif  // QMSDK_QMHOSTAPPLICATION_H
