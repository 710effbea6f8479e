#include "qmsdk/qmimagecache.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <cstdlib>

#include "foundation/queue.h"
#include "nex/nexclock.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmutility.h"
#include "uikit/image_view.h"

namespace {

constexpr const char* kImageModule = "QMImageCache";
constexpr size_t kMaxDownloadBytes = 16u << 20;
constexpr uint64_t kDownloadDeadlineMs = 60000;
constexpr char kEnvCaFile[] = "NIMBO_CA_FILE";

struct CaSetting {
  std::mutex mutex;
  bool read = false;  // the environment is read on first use
  std::optional<std::string> path;
};

CaSetting& caSetting() {
  static auto* s = new CaSetting();
  return *s;
}

std::optional<std::string> caFileFromEnvironment() {
  const char* value = getenv(kEnvCaFile);
  if (value == nullptr || *value == '\0') return std::nullopt;
  struct stat st {};
  if (value[0] != '/' || stat(value, &st) != 0 || !S_ISREG(st.st_mode) ||
      access(value, R_OK) != 0) {
    QMLogWarn(kImageModule, "%s is not the absolute path of a readable file; not trusted",
              kEnvCaFile);
    return std::nullopt;
  }
  return std::string(value);
}

struct Transfer {
  std::string body;
  bool tooLarge = false;
  uint64_t deadlineMs = 0;
  std::optional<std::string> caFile;
};

size_t onData(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (t->body.size() + n > kMaxDownloadBytes) {
    t->tooLarge = true;
    return 0;
  }
  t->body.append(data, n);
  return n;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* t = static_cast<const Transfer*>(user);
  return nex::MonotonicMs() >= t->deadlineMs ? 1 : 0;
}

// Trusts the CA file besides the system's store that curl has loaded.
CURLcode onSslContext(CURL*, void* sslContext, void* user) {
  const auto* t = static_cast<const Transfer*>(user);
  if (!t->caFile) return CURLE_OK;
  if (SSL_CTX_load_verify_locations(static_cast<SSL_CTX*>(sslContext), t->caFile->c_str(),
                                    nullptr) != 1) {
    QMLogWarn(kImageModule, "the CA file %s cannot be loaded", t->caFile->c_str());
    return CURLE_SSL_CACERT_BADFILE;
  }
  return CURLE_OK;
}

void initCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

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
  CaSetting& s = caSetting();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.read = true;
  s.path = path;
}

std::optional<std::string> QMImageDownloads::caFile() {
  CaSetting& s = caSetting();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.read) {
    s.read = true;
    s.path = caFileFromEnvironment();
  }
  return s.path;
}

std::string QMImageDownloads::loggable(const std::string& url) {
  return url.substr(0, url.find_first_of("?#"));
}

std::optional<QImage> QMImageDownloads::download(const std::string& url) {
  initCurl();
  Transfer t;
  t.deadlineMs = nex::MonotonicMs() + kDownloadDeadlineMs;
  t.caFile = caFile();
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return std::nullopt;
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 3L);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &onSslContext);
  curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &t);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &onData);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &onProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  CURLcode rc;
  {
    foundation::BlockingRegion wait;
    rc = curl_easy_perform(curl);
  }
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  const std::string shown = loggable(url);
  if (rc != CURLE_OK) {
    const char* why = t.tooLarge                        ? "larger than 16 MiB"
                      : rc == CURLE_ABORTED_BY_CALLBACK ? "no answer within 60 s"
                      : error[0] != '\0'                ? error
                                                        : curl_easy_strerror(rc);
    QMLogWarn(kImageModule, "picture %s not loaded: %s", shown.c_str(), why);
    return std::nullopt;
  }
  if (status != 200) {
    QMLogWarn(kImageModule, "picture %s not loaded: HTTP status %ld", shown.c_str(), status);
    return std::nullopt;
  }
  QImage image = QImage::fromData(reinterpret_cast<const uchar*>(t.body.data()),
                                  static_cast<int>(t.body.size()));
  if (image.isNull()) {
    QMLogWarn(kImageModule, "picture %s not loaded: its %zu bytes are no picture", shown.c_str(),
              t.body.size());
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
