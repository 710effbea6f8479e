/*
 * Chooses what a member's avatar view shows and, for a photo, builds its address. loadAvatorImage
 * takes the action from a small rule table, then leaves the view alone, sets the library's default
 * icon or starts loading the photo. The photo host has to be set beforehand, otherwise the photo
 * case leaves the view as it is.
 */
#include "qmsdk/qmavatorimageutils.h"

#include "foundation/percent_encoding.h"
#include "qmsdk/qmbundlebridge.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmhostsetting.h"
#include "qmsdk/qmimagecache.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/userpersistentdata.h"
#include "uikit/image_view.h"

namespace {

constexpr const char* kAvatorModule = "QMAvatorImageUtils";

using Action = QMAvatorImageUtils::Action;
constexpr int64_t kAnyOther = -1;
// Within one staff value the kAnyOther row must stand last, or it would hide the rows after it.
// Staff with type 3 passes over the first row and gets the default icon; staff with type 2 reaches
// kAnyOther and stays unchanged.
struct AvatarRow {
  bool staff;
  int64_t memberType;  // kAnyOther: every type no row before names
  Action action;
};
// The first row that matches decides.
constexpr AvatarRow kAvatarRows[] = {
    {true, 1, Action::kLoadPhoto},
    {true, 3, Action::kDefaultIcon},
    {true, kAnyOther, Action::kUnchanged},
    {false, 2, Action::kUnchanged},
    {false, kAnyOther, Action::kDefaultIcon},
};

QMHostSetting& photoHost() {
  static auto* h = new QMHostSetting();
  return *h;
}

}  // namespace

QMAvatorImageUtils::Action QMAvatorImageUtils::actionFor(bool staff, int64_t memberType) {
  for (const AvatarRow& row : kAvatarRows)
    if (row.staff == staff && (row.memberType == kAnyOther || row.memberType == memberType))
      return row.action;
  // Not reached while the table has a kAnyOther row for both staff values.
  return Action::kUnchanged;
}

bool QMAvatorImageUtils::setInternalPhotoHost(const std::string& host) {
  if (!photoHost().set(host)) {
    QMLogWarn(kAvatorModule,
              "the photo host is a host name and port only; the setting is left as it was");
    return false;
  }
  return true;
}

std::string QMAvatorImageUtils::internalPhotoHost() { return photoHost().get(); }

std::optional<std::string> QMAvatorImageUtils::photoURL(const std::string& empId,
                                                        const std::string& token) {
  // Read once, so the emptiness test and the address use the same host even if another call
  // changes it in between.
  const std::string host = internalPhotoHost();
  if (host.empty()) return std::nullopt;
  return "https://" + host + "/qenwork_tfs/photo/" + foundation::percentEncode(empId) +
         ".360x360.jpg?accessToken=" + foundation::percentEncode(token);
}

void QMAvatorImageUtils::loadAvatorImage(uikit::ImageView& view, const QMAvatorMember& member) {
  // The staff flag comes from the client configuration, while the type comes from the member.
  switch (actionFor(QMClientConfigManager::sharedInstance().isStaff(), member.memberType)) {
    case Action::kUnchanged:
      return;
    case Action::kDefaultIcon: {
      const std::shared_ptr<QMBundle> bundle =
          QMBundleBridge::getQMBundleWithIdentifier(QMBundleBridge::kLibraryBundleIdentifier);
      // The bundle is not null here, since this identifier is the one the bridge answers with its
      // library bundle.
      view.setImage(bundle->imageForResource("conf_outer_icon"));
      return;
    }
    case Action::kLoadPhoto: {
      // A missing token still gives an address, with an empty accessToken; only a missing host
      // ends the load here.
      const std::optional<std::string> url =
          photoURL(member.empId,
                   UserPersistentData::sharedInstance().readAccessToken().value_or(std::string()));
      if (!url) {
        QMLogDebug(kAvatorModule, "no photo host is set; the avatar is left as it is");
        return;
      }
      loadImageWithURL(view, *url);
      return;
    }
  }
}
