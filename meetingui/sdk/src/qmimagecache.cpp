#include "qmsdk/qmimagecache.h"

#include <QAbstractButton>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <chrono>

#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmsdknetworksettings.h"
#include "qmsdk/qmurltransfer.h"
#include "qmsdk/qmutility.h"
#include "uikit/image_view.h"

namespace {

constexpr const char* kImageModule = "QMImageCache";
constexpr size_t kMaxDownloadBytes = 16u << 20;
constexpr std::chrono::milliseconds kDownloadDeadline{60000};

}  // namespace

QMImageCache& QMImageCache::sharedImageCache() {
  // Never destroyed: downloads may still add to it while the process ends.
  static QMImageCache* cache = new QMImageCache();
  return *cache;
}

void QMImageCache::addImage(const QImage& image, const std::string& url) {
  if (image.isNull()) return;
  const size_t cost = static_cast<size_t>(image.sizeInBytes());
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = byUrl_.find(url);
  if (it != byUrl_.end()) {
    cost_ -= it->second->cost;
    entries_.erase(it->second);
    byUrl_.erase(it);
  }
  if (cost > limit_) {
    QMLogDebug(kImageModule, "a picture of %zu bytes is larger than the cache's %zu; not kept",
               cost, limit_);
    return;
  }
  entries_.push_front(Entry{url, image, cost});
  byUrl_[url] = entries_.begin();
  cost_ += cost;
  trimLocked();
}

std::optional<QImage> QMImageCache::getImageWithURL(const std::string& url) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = byUrl_.find(url);
  if (it == byUrl_.end()) return std::nullopt;
  entries_.splice(entries_.begin(), entries_, it->second);
  return it->second->image;
}

bool QMImageCache::imageDoesExist(const std::string& url) {
  std::lock_guard<std::mutex> lock(mutex_);
  return byUrl_.count(url) != 0;
}

void QMImageCache::removeAllImages() {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.clear();
  byUrl_.clear();
  cost_ = 0;
}

void QMImageCache::setLimitBytes(size_t limit) {
  std::lock_guard<std::mutex> lock(mutex_);
  limit_ = limit;
  trimLocked();
}

size_t QMImageCache::limitBytes() {
  std::lock_guard<std::mutex> lock(mutex_);
  return limit_;
}

size_t QMImageCache::costBytes() {
  std::lock_guard<std::mutex> lock(mutex_);
  return cost_;
}

size_t QMImageCache::count() {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.size();
}

void QMImageCache::trimLocked() {
  while (cost_ > limit_ && !entries_.empty()) {
    cost_ -= entries_.back().cost;
    byUrl_.erase(entries_.back().url);
    entries_.pop_back();
  }
}

void QMImageDownloads::setCaFile(const std::optional<std::string>& path) {
  QMSDKNetworkSettings::setCaFile(path);
}

std::optional<std::string> QMImageDownloads::caFile() { return QMSDKNetworkSettings::caFile(); }

std::string QMImageDownloads::loggable(const std::string& url) {
  return QMURLTransfer::loggable(url);
}

std::optional<QImage> QMImageDownloads::download(const std::string& url) {
  QMURLRequest request;
  request.url = url;
  request.timeout = kDownloadDeadline;
  request.maxReplyBytes = kMaxDownloadBytes;
  request.followRedirects = true;
  const QMURLResult result = QMURLTransfer::perform(request);
  const std::string shown = loggable(url);
  if (result.error) {
    QMLogWarn(kImageModule, "picture %s not loaded: %s", shown.c_str(),
              result.error->description.c_str());
    return std::nullopt;
  }
  const long status = result.response->statusCode;
  const std::string& body = result.response->body;
  if (status != 200) {
    QMLogWarn(kImageModule, "picture %s not loaded: HTTP status %ld", shown.c_str(), status);
    return std::nullopt;
  }
  QImage image =
      QImage::fromData(reinterpret_cast<const uchar*>(body.data()), static_cast<int>(body.size()));
  if (image.isNull()) {
    QMLogWarn(kImageModule, "picture %s not loaded: its %zu bytes are no picture", shown.c_str(),
              body.size());
    return std::nullopt;
  }
  return image;
}

bool isDefaultAvatar(const QImage& image) {
  const QSizeF points = image.deviceIndependentSize();
  return points == QSizeF(47, 48) || points == QSizeF(59, 60);
}

namespace {

// The address a view was last asked to show: a download that ends after the
// view has been given another one does not overwrite it.
constexpr char kUrlProperty[] = "qmsdk.imageURL";

void remember(QObject& view, const std::string& url) {
  view.setProperty(kUrlProperty, QString::fromStdString(url));
}
template <class View>
bool wanted(const QPointer<View>& view, const std::string& url) {
  if (view && view->property(kUrlProperty).toString().toStdString() == url) return true;
  QMLogDebug(kImageModule, "picture %s came for a view that is gone or shows another one",
             QMImageDownloads::loggable(url).c_str());
  return false;
}

// The picture for url, downloaded on the concurrent queue and cached there
// (placeholders excepted), then handed to set on the main thread.
template <class Set>
void fetch(const std::string& url, Set set) {
  QMPerformBlockOnConcurrentQueue([url, set] {
    std::optional<QImage> image = QMImageDownloads::download(url);
    if (image && !isDefaultAvatar(*image)) QMImageCache::sharedImageCache().addImage(*image, url);
    if (!image) return;
    QImage picture = std::move(*image);
    QMPerformBlockOnMainThread([set, picture] { set(picture); });
  });
}

}  // namespace

void loadImageWithURL(uikit::ImageView& view, const std::string& url) {
  remember(view, url);
  if (std::optional<QImage> cached = QMImageCache::sharedImageCache().getImageWithURL(url)) {
    view.setImage(*cached);
    return;
  }
  QPointer<uikit::ImageView> target(&view);
  fetch(url, [target, url](const QImage& image) {
    if (wanted(target, url)) target->setImage(image);
  });
}

void loadImageWithURL(QAbstractButton& button, const std::string& url) {
  remember(button, url);
  if (std::optional<QImage> cached = QMImageCache::sharedImageCache().getImageWithURL(url)) {
    button.setIcon(QIcon(QPixmap::fromImage(*cached)));
    return;
  }
  QPointer<QAbstractButton> target(&button);
  fetch(url, [target, url](const QImage& image) {
    if (wanted(target, url)) target->setIcon(QIcon(QPixmap::fromImage(image)));
  });
}
