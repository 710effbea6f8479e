// Pictures by URL: the process's one memory cache and the loading of image
// views and buttons.
//
// The cache keeps the pictures used last within a bound in bytes (decoded
// size; setLimitBytes, 64 MiB by default): adding past it drops the least
// recently used ones; a picture larger than the bound is not kept. Nothing
// is written to disk.
//
// Loading: a cached picture is set at once; otherwise a job on the shared
// concurrent queue downloads it (libcurl, TLS verified against the system's
// store and the CA file setting), caches it unless it is one of the
// service's placeholder pictures (47 x 48 and 59 x 60), and sets it on the
// main thread when the view still exists and has not been given another
// address meanwhile. A failed download leaves the view as it was, caches
// nothing and logs the address without its query.
//
// Thread safety: the cache may be used from any thread; loadImageWithURL
// and isDefaultAvatar of views belong to the main thread.
#ifndef QMSDK_QMIMAGECACHE_H
#define QMSDK_QMIMAGECACHE_H

#include <QImage>
#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

class QAbstractButton;
namespace uikit {
class ImageView;
}

class QMImageCache {
 public:
  static constexpr size_t kDefaultLimitBytes = 64u << 20;

  // The one cache of the process, made on first use.
  static QMImageCache& sharedImageCache();

  // Keeps the picture for url; a null picture is ignored.
  void addImage(const QImage& image, const std::string& url);
  // The picture for url, now the most recently used; nothing when none.
  std::optional<QImage> getImageWithURL(const std::string& url);
  bool imageDoesExist(const std::string& url);
  void removeAllImages();

  // The bound, applied at once.
  void setLimitBytes(size_t limit);
  size_t limitBytes();
  // What the kept pictures take, and how many there are.
  size_t costBytes();
  size_t count();

  QMImageCache(const QMImageCache&) = delete;
  QMImageCache& operator=(const QMImageCache&) = delete;

 private:
  QMImageCache() = default;
  // REQUIRES: mutex_ held.
  void trimLocked();

  struct Entry {
    std::string url;
    QImage image;
    size_t cost;
  };
  std::mutex mutex_;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> byUrl_;
  size_t cost_ = 0;
  size_t limit_ = kDefaultLimitBytes;
};

// Where downloads find the certificates they trust besides the system's: the
// program's CA file, from NIMBO_CA_FILE (an absolute path of a readable
// regular file; another value is left out with a log line) until set.
class QMImageDownloads {
 public:
  static void setCaFile(const std::optional<std::string>& path);
  static std::optional<std::string> caFile();
  // The picture at url (http or https; redirects to https only), within 60 s
  // of the platform's clock and 16 MiB; nothing when it cannot be had.
  // Blocks; never on the main thread.
  static std::optional<QImage> download(const std::string& url);
  // url without its query and fragment, as logs show it.
  static std::string loggable(const std::string& url);

  QMImageDownloads() = delete;
};

// YES for the service's placeholder pictures: 47 x 48 or 59 x 60 points.
bool isDefaultAvatar(const QImage& image);
void loadImageWithURL(uikit::ImageView& view, const std::string& url);
void loadImageWithURL(QAbstractButton& button, const std::string& url);

#endif  // QMSDK_QMIMAGECACHE_H
