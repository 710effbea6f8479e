// Members' avatars in image views, by whether the user is staff and the
// member's type:
//   staff, a person named by employee id (1): the office photo, loaded;
//   staff, an outside person (3): the library's default icon;
//   not staff, a meeting room (2): the view unchanged;
//   not staff, any other: the default icon; staff, any other: unchanged.
// The photo address carries the access token: it is never logged (nor kept
// anywhere but the memory cache). The photo host is a setting; while it is
// empty (the default) no photo is loaded and the view stays as it is.
//
// REQUIRES: the main thread for loadAvatorImage; the settings from any
// thread.
#ifndef QMSDK_QMAVATORIMAGEUTILS_H
#define QMSDK_QMAVATORIMAGEUTILS_H

#include <cstdint>
#include <optional>
#include <string>

namespace uikit {
class ImageView;
}

// What loadAvatorImage reads of a member's feed: the feed's employee id and
// its participant's member type. The conference service's feed
// (QMFeedClient) passes these two.
struct QMAvatorMember {
  std::string empId;
  int64_t memberType = 0;
};

class QMAvatorImageUtils {
 public:
  enum class Action { kLoadPhoto, kDefaultIcon, kUnchanged };

  static void loadAvatorImage(uikit::ImageView& view, const QMAvatorMember& member);
  // The table's choice for a viewer and a member type.
  static Action actionFor(bool staff, int64_t memberType);
  // "https://<host>/qenwork_tfs/photo/<empId>.360x360.jpg?accessToken=<token>"
  // with both values percent-encoded; nothing without a photo host.
  static std::optional<std::string> photoURL(const std::string& empId, const std::string& token);

  // A host name (and port), no scheme or path; one that holds anything else
  // is refused (false, logged). "" turns photos off.
  static bool setInternalPhotoHost(const std::string& host);
  static std::string internalPhotoHost();

  QMAvatorImageUtils() = delete;
};

#endif  // QMSDK_QMAVATORIMAGEUTILS_H
