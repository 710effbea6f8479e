// The picture cache's bound, and pictures loaded into image views and
// buttons from cloudsim's HTTPS server with the test CA.
#include "qmsdk/qmimagecache.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPushButton>
#include <memory>

#include "cloudsim/http_server.h"
#include "cloudsim/test_ca.h"
#include "qmsdktest/sdk_log.h"
#include "uikit/image_view.h"
#include "uikittest/kit_test.h"

namespace {

// ARGB32 takes four bytes a pixel, so the cache costs can be worked out by hand: 10 by 10 is 400
// bytes and 40 by 40 is 6400.
QImage picture(int w, int h, QColor color = Qt::red) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(color);
  return image;
}

// The picture is encoded in memory. The string is built with an explicit length because PNG data
// contains zero bytes, which would end a C string early.
std::string png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

cloudsim::Response pngResponse(const QImage& image) {
  cloudsim::Response r = cloudsim::Response::Text(200, png(image), "image/png");
  return r;
}

// The cache is one object for the whole process, so the test empties it first and puts the default
// limit back at the end. Otherwise later tests would run with room for a single small picture.
TEST(ImageCache, OneCacheKeepsTheMostRecentlyUsedPicturesWithinItsBound) {
  QMImageCache& cache = QMImageCache::sharedImageCache();
  EXPECT_EQ(&cache, &QMImageCache::sharedImageCache());
  EXPECT_EQ(cache.limitBytes(), 64u << 20);
  cache.removeAllImages();
  const size_t one = static_cast<size_t>(picture(10, 10).sizeInBytes());  // 400 bytes
  // The limit is 1200 bytes, exactly three pictures. Reaching the bound is allowed; only going
  // over it drops something.
  cache.setLimitBytes(3 * one);
  cache.addImage(picture(10, 10), "a");
  cache.addImage(picture(10, 10), "b");
  cache.addImage(picture(10, 10), "c");
  // Without this read "a" would be the oldest entry and the next one dropped. Reading it moves it
  // to the front, which leaves "b" as the oldest when "d" arrives.
  ASSERT_TRUE(cache.getImageWithURL("a"));  // a is now the most recent
  cache.addImage(picture(10, 10), "d");
  EXPECT_FALSE(cache.imageDoesExist("b")) << "the least recently used goes";
  EXPECT_TRUE(cache.imageDoesExist("a"));
  EXPECT_TRUE(cache.imageDoesExist("c"));
  EXPECT_TRUE(cache.imageDoesExist("d"));
  EXPECT_EQ(cache.costBytes(), 3 * one);
  cache.addImage(picture(10, 10, Qt::blue), "d");  // replaced, not counted twice
  EXPECT_EQ(cache.costBytes(), 3 * one);
  EXPECT_EQ(QColor(cache.getImageWithURL("d")->pixel(0, 0)), QColor(Qt::blue));
  // 6400 bytes can never fit into 1200. The picture is turned away without dropping the three
  // already held, as the count below shows.
  cache.addImage(picture(40, 40), "huge");
  EXPECT_FALSE(cache.imageDoesExist("huge")) << "larger than the bound";
  EXPECT_EQ(cache.count(), 3u);
  cache.addImage(QImage(), "null");
  EXPECT_FALSE(cache.imageDoesExist("null"));
  // Lowering the limit drops pictures at once, without waiting for the next add. "d" was the last
  // one added and read, so it is the one that stays.
  cache.setLimitBytes(one);
  EXPECT_EQ(cache.count(), 1u);
  EXPECT_TRUE(cache.imageDoesExist("d"));
  cache.setLimitBytes(QMImageCache::kDefaultLimitBytes);
  cache.removeAllImages();
  EXPECT_EQ(cache.costBytes(), 0u);
}

// A placeholder is recognised by size alone, 47 by 48 or 59 by 60, with width and height in that
// order. The last case has 94 by 96 pixels at a ratio of 2, which makes 47 by 48 points.
TEST(ImageCache, PlaceholderPicturesAreTheirTwoSizes) {
  EXPECT_TRUE(isDefaultAvatar(picture(47, 48)));
  EXPECT_TRUE(isDefaultAvatar(picture(59, 60)));
  EXPECT_FALSE(isDefaultAvatar(picture(48, 47)));
  EXPECT_FALSE(isDefaultAvatar(picture(60, 60)));
  QImage hiDpi = picture(94, 96);
  hiDpi.setDevicePixelRatio(2);
  EXPECT_TRUE(isDefaultAvatar(hiDpi)) << "points, not pixels";
}

// Members are built in the order they are declared, and the server's options use the CA, so ca_
// must stay above server_. Destruction runs the other way round, so the server goes before the CA
// and the loop goes last.
class ImageLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    QMImageCache::sharedImageCache().removeAllImages();
    // The CA file is set for the whole process. Without it the downloads refuse this server's
    // certificate, and each loading test would fail.
    QMImageDownloads::setCaFile(ca_.ca_file());
    server_.Route("GET", "/photo.png", pngResponse(picture(100, 80)));
    server_.Route("GET", "/other.png", pngResponse(picture(30, 30, Qt::green)));
    server_.Route("GET", "/placeholder.png", pngResponse(picture(47, 48)));
    server_.Route("GET", "/missing.png", cloudsim::Response::Text(404, "no"));
    // The status is 200 but the body can't be decoded, so this route reaches the failure that
    // comes after a successful download.
    server_.Route("GET", "/text.png", cloudsim::Response::Text(200, "not a picture"));
  }
  void TearDown() override {
    QMImageCache::sharedImageCache().removeAllImages();
    QMImageDownloads::setCaFile(std::nullopt);
  }
  std::string url(const std::string& path) { return server_.Url(path); }

  uikittest::KitRunLoop loop_;
  qmsdktest::SdkLog log_;
  cloudsim::TestCa ca_;
  cloudsim::HttpServer server_{cloudsim::ServerOptions::Https(ca_)};
};

TEST_F(ImageLoading, ADownloadedPictureIsShownAndCachedAndACachedOneSetAtOnce) {
  uikit::ImageView first;
  loadImageWithURL(first, url("/photo.png"));
  EXPECT_TRUE(first.image().isNull()) << "downloads run off the main thread";
  // The finished picture reaches the view only while the loop runs, so the test has to drive it.
  // The 30000 is an upper bound for the wait, not a delay.
  ASSERT_TRUE(loop_.runUntil([&] { return !first.image().isNull(); }, 30000));
  EXPECT_EQ(first.image().size(), QSize(100, 80));
  EXPECT_TRUE(QMImageCache::sharedImageCache().imageDoesExist(url("/photo.png")));
  // The count is taken after the first download. If it is still the same after two more loads,
  // both were answered from the cache.
  const size_t requests = server_.RequestCount();

  uikit::ImageView second, third;
  loadImageWithURL(second, url("/photo.png"));
  loadImageWithURL(third, url("/photo.png"));
  EXPECT_EQ(second.image().size(), QSize(100, 80)) << "set before loadImageWithURL returned";
  EXPECT_EQ(third.image().size(), QSize(100, 80));
  EXPECT_EQ(server_.RequestCount(), requests);

  QPushButton button;
  loadImageWithURL(button, url("/other.png"));
  ASSERT_TRUE(loop_.runUntil([&] { return !button.icon().isNull(); }, 30000));
  EXPECT_TRUE(QMImageCache::sharedImageCache().imageDoesExist(url("/other.png")));
}

// The served picture is 47 by 48, a size that isDefaultAvatar accepts. Both the view and the
// button show it, but the address stays out of the cache, so a later load can't be answered with
// the placeholder.
TEST_F(ImageLoading, APlaceholderIsShownButNeverCached) {
  uikit::ImageView view;
  QPushButton button;
  loadImageWithURL(view, url("/placeholder.png"));
  loadImageWithURL(button, url("/placeholder.png"));
  ASSERT_TRUE(
      loop_.runUntil([&] { return !view.image().isNull() && !button.icon().isNull(); }, 30000));
  EXPECT_EQ(view.image().size(), QSize(47, 48));
  EXPECT_FALSE(QMImageCache::sharedImageCache().imageDoesExist(url("/placeholder.png")));
}

TEST_F(ImageLoading, AFailedDownloadLeavesTheViewAsItWasAndLogsTheAddressWithoutItsQuery) {
  const struct {
    std::string url;
    const char* line;
  } kRows[] = {
      {url("/missing.png?accessToken=SECRET-1"), "not loaded: HTTP status 404"},
      {url("/text.png?accessToken=SECRET-2"), "are no picture"},
      {"https://127.0.0.1:1/none.png?accessToken=SECRET-3", "not loaded:"},
      {"ftp://127.0.0.1/x.png?accessToken=SECRET-4", "not loaded:"},
  };
  for (const auto& r : kRows) {
    SCOPED_TRACE(r.url);
    uikit::ImageView view;
    // A picture is set beforehand so that a view left alone can be told from one that was cleared.
    view.setImage(picture(5, 5));
    // The log is shared by all rows, so it is cleared to let each row count from zero.
    log_.clear();
    loadImageWithURL(view, r.url);
    ASSERT_TRUE(loop_.runUntil([&] { return log_.count("not loaded") == 1; }, 30000));
    EXPECT_EQ(log_.count(r.line), 1u);
    EXPECT_EQ(log_.count("SECRET"), 0u);
    // The log line may come before the last queued work is done. Running the loop dry gives a
    // wrong update the chance to show before the view is checked.
    loop_.runUntilIdle();
    EXPECT_EQ(view.image().size(), QSize(5, 5));
    EXPECT_EQ(QMImageCache::sharedImageCache().count(), 0u);
  }
}

TEST_F(ImageLoading, AServerTheCaDoesNotVouchForIsNotTrusted) {
  cloudsim::HttpServer untrusted(
      cloudsim::ServerOptions::Https(ca_, cloudsim::CertKind::kUntrusted));
  untrusted.Route("GET", "/photo.png", pngResponse(picture(100, 80)));
  uikit::ImageView view;
  loadImageWithURL(view, untrusted.Url("/photo.png"));
  ASSERT_TRUE(loop_.runUntil([&] { return log_.count("not loaded") == 1; }, 30000));
  loop_.runUntilIdle();
  EXPECT_TRUE(view.image().isNull());

  // Now the server is the fixture's own, with a certificate from the test CA, but the CA is no
  // longer given to the downloads. The log was not cleared, so the second failure makes the count
  // 2.
  QMImageDownloads::setCaFile(std::nullopt);  // the system's store alone
  loadImageWithURL(view, url("/photo.png"));
  ASSERT_TRUE(loop_.runUntil([&] { return log_.count("not loaded") == 2; }, 30000));
  loop_.runUntilIdle();
  EXPECT_TRUE(view.image().isNull());
}

TEST_F(ImageLoading, ALateDownloadNeitherOverwritesANewerPictureNorOutlivesItsView) {
  auto gate = std::make_shared<cloudsim::Gate>();
  cloudsim::Response slow = pngResponse(picture(100, 80));
  // The response is held back until the gate opens, which lets the test change the views while
  // both downloads are still under way.
  slow.gate = gate;
  server_.Route("GET", "/slow.png", slow);
  QMImageCache::sharedImageCache().addImage(picture(30, 30, Qt::green), "cached");

  uikit::ImageView view;
  auto gone = std::make_unique<uikit::ImageView>();
  loadImageWithURL(view, url("/slow.png"));
  loadImageWithURL(*gone, url("/slow.png"));
  // Both requests must have reached the server before the views change, otherwise a download might
  // not have started yet. Two requests also show that simultaneous loads of one address are not
  // merged.
  ASSERT_TRUE(server_.WaitForRequests(2, std::chrono::seconds(30)));
  // "cached" is only a cache key, not an address that could be downloaded. The hit is set at once
  // and makes the slow download outdated for this view.
  loadImageWithURL(view, "cached");
  gone.reset();
  gate->Open();
  ASSERT_TRUE(loop_.runUntil(
      [&] { return log_.count("came for a view that is gone or shows another one") == 2; }, 30000));
  // The download itself succeeded, so its picture is cached even though neither view takes it.
  EXPECT_TRUE(QMImageCache::sharedImageCache().imageDoesExist(url("/slow.png")));
  EXPECT_EQ(view.image().size(), QSize(30, 30)) << "the newer, cached picture stays";
}

}  // namespace
