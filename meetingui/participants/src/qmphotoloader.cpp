#include "qmphotoloader.h"

#include <QPointer>
#include <chrono>

#include "qmparticipants_internal.h"
#include "qmsdk/qmavatorimageutils.h"
#include "qmsdk/qmimagecache.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmurltransfer.h"
#include "qmsdk/qmutility.h"
#include "qmsdk/userpersistentdata.h"
#include "uikit/image_view.h"

namespace qmparticipants {

namespace {

constexpr char kKeyProperty[] = "qmparticipants.photoKey";
constexpr size_t kMaxPhotoBytes = 4u << 20;

std::optional<std::string> photoUrl(const std::string& empId) {
  return QMAvatorImageUtils::photoURL(
      empId, UserPersistentData::sharedInstance().readAccessToken().value_or(std::string()));
}

}  // namespace

std::optional<std::string> staffPhotoKey(const std::string& empId) {
  const std::optional<std::string> url = photoUrl(empId);
  if (!url) return std::nullopt;
  return QMURLTransfer::loggable(*url);
}

std::optional<QImage> photoFromBytes(const std::string& bytes, const std::string& key) {
  QImage image =
      QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
  if (image.isNull()) {
    QMLogWarn(kModule, "photo %s: its %zu bytes are no picture", key.c_str(), bytes.size());
    return std::nullopt;
  }
  return image;
}

void loadStaffPhoto(uikit::ImageView& view, const std::string& empId) {
  const std::optional<std::string> url = photoUrl(empId);
  if (!url) return;  // no photo host: the default picture stays
  const std::string key = QMURLTransfer::loggable(*url);
  if (url->rfind("https://", 0) != 0) {
    QMLogWarn(kModule, "photo %s: not an https address; not loaded", key.c_str());
    return;
  }
  view.setProperty(kKeyProperty, QString::fromStdString(key));
  if (std::optional<QImage> cached = QMImageCache::sharedImageCache().getImageWithURL(key)) {
    view.setImage(*cached);
    return;
  }
  QPointer<uikit::ImageView> target(&view);
  QMPerformBlockOnConcurrentQueue([target, address = *url, key] {
    QMURLRequest request;
    request.url = address;
    request.timeout = std::chrono::milliseconds(60000);
    request.maxReplyBytes = kMaxPhotoBytes;
    request.followRedirects = false;
    const QMURLResult result = QMURLTransfer::perform(request);
    if (result.error) {
      QMLogWarn(kModule, "photo %s not loaded: %s", key.c_str(), result.error->description.c_str());
      return;
    }
    const long status = result.response->statusCode;
    if (status != 200) {
      QMLogWarn(kModule, "photo %s not loaded: HTTP status %ld", key.c_str(), status);
      return;
    }
    std::optional<QImage> image = photoFromBytes(result.response->body, key);
    if (!image) return;
    QMImageCache::sharedImageCache().addImage(*image, key);
    QImage picture = std::move(*image);
    QMPerformBlockOnMainThread([target, key, picture] {
      if (target && target->property(kKeyProperty).toString().toStdString() == key)
        target->setImage(picture);
    });
  });
}

}  // namespace qmparticipants
