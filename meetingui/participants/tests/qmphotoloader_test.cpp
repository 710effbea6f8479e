// Staff photos from the photo service: the access token travels in the
// address's query to the photo host only, never after a redirect, and
// neither the picture cache nor a log line ever holds it.
#include "qmphotoloader.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <string>

#include "cloudsim/http_server.h"
#include "cloudsim/test_ca.h"
#include "qmconferencetest/qmtestsettings.h"
#include "qmsdk/qmavatorimageutils.h"
#include "qmsdk/qmimagecache.h"
#include "qmsdktest/sdk_log.h"
#include "uikit/image_view.h"
#include "uikittest/kit_test.h"

namespace {

// The tests search the log for this exact text, so it must stay distinct from anything an address
// or message would contain by itself.
constexpr char kToken[] = "PHOTO-TOKEN-77";

// The side tells the pictures apart: the photo host serves 360, the redirect's target 10.
std::string pngBytes(int side) {
  QImage photo(side, side, QImage::Format_RGB32);
  photo.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  photo.save(&buffer, "PNG");
  // The length is passed along because PNG data contains zero bytes, at which a string built from
  // the pointer alone would end.
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::string photoPath(const std::string& empId) {
  return "/qenwork_tfs/photo/" + empId + ".360x360.jpg";
}

// The photo host, the CA file and the picture cache are shared by the whole process. The
// constructor sets them and the destructor resets them, so each test starts from the same state.
class StaffPhoto : public ::testing::Test {
 protected:
  StaffPhoto() {
    qmconferencetest::useTestSettings().writeAccessToken(std::string(kToken));
    // A picture left in the cache would be shown without a request, and the request counts would
    // be wrong.
    QMImageCache::sharedImageCache().removeAllImages();
    // Both servers take their certificates from ca_, so the downloads need its file for the HTTPS
    // connections to succeed.
    QMImageDownloads::setCaFile(ca_.ca_file());
    const std::string url = photos_.Url("/");
    // The host is passed without the scheme and the final slash. For an address of 23 characters
    // this is substr(8, 14): 8 for the scheme, 14 kept, 1 dropped.
    EXPECT_TRUE(QMAvatorImageUtils::setInternalPhotoHost(url.substr(
        std::string("https://").size(), url.size() - std::string("https://").size() - 1)));
    photos_.Route("GET", photoPath("e1"),
                  cloudsim::Response::Text(200, pngBytes(360), "image/png"));
    photos_.Route(
        "GET", photoPath("moved"),
        cloudsim::Response::Redirect(302, elsewhere_.Url(photoPath("moved")) + "?accessToken=x"));
    // The type claims a JPEG, so only the bytes can give it away. The body has 6 + 13 + 7 = 26
    // bytes, a number the expected log line repeats.
    photos_.Route("GET", photoPath("junk"),
                  cloudsim::Response::Text(200, "<html>not a picture</html>", "image/jpeg"));
    photos_.Route("GET", photoPath("gone"), cloudsim::Response::Text(404, "no such photo"));
    // The target has a real picture to give, so a redirect that was followed would show up in the
    // view and in the request count.
    elsewhere_.Route("GET", photoPath("moved"),
                     cloudsim::Response::Text(200, pngBytes(10), "image/png"));
  }
  ~StaffPhoto() override {
    QMAvatorImageUtils::setInternalPhotoHost("");
    QMImageDownloads::setCaFile(std::nullopt);
    QMImageCache::sharedImageCache().removeAllImages();
  }

  // The order matters: both servers are built from ca_, so it has to stand before them.
  uikittest::KitRunLoop loop_;
  qmsdktest::SdkLog log_;
  cloudsim::TestCa ca_;
  cloudsim::HttpServer photos_{cloudsim::ServerOptions::Https(ca_)};
  cloudsim::HttpServer elsewhere_{cloudsim::ServerOptions::Https(ca_)};
};

TEST_F(StaffPhoto, TheTokenReachesThePhotoHostOnlyAndNeverTheCacheKeyOrALogLine) {
  const std::optional<std::string> key = qmparticipants::staffPhotoKey("e1");
  ASSERT_TRUE(key);
  // The key equals the bare address, with no query, which is what keeps the token out of the
  // cache.
  EXPECT_EQ(*key, photos_.Url(photoPath("e1")));

  uikit::ImageView first;
  qmparticipants::loadStaffPhoto(first, "e1");
  ASSERT_TRUE(loop_.runUntil([&] { return !first.image().isNull(); }, 30000));
  EXPECT_EQ(first.image().size(), QSize(360, 360));
  ASSERT_EQ(photos_.RequestCount(), 1u);
  EXPECT_EQ(photos_.Requests()[0].query, std::string("accessToken=") + kToken);
  EXPECT_TRUE(QMImageCache::sharedImageCache().imageDoesExist(*key));

  // A second row takes the cached picture at once, without a request.
  uikit::ImageView second;
  qmparticipants::loadStaffPhoto(second, "e1");
  EXPECT_EQ(second.image().size(), QSize(360, 360));
  EXPECT_EQ(photos_.RequestCount(), 1u);

  EXPECT_EQ(log_.settledCount(kToken), 0u);
}

TEST_F(StaffPhoto, ARedirectBytesThatAreNoPictureAndAMissingPhotoLeaveTheViewAsItWas) {
  const struct {
    const char* empId;
    const char* tail;
  } kRows[] = {
      // Not followed: the token would go along to another host.
      {"moved", " not loaded: HTTP status 302"},
      {"junk", ": its 26 bytes are no picture"},
      {"gone", " not loaded: HTTP status 404"},
  };
  for (const auto& r : kRows) {
    SCOPED_TRACE(r.empId);
    // The tail follows the path directly, so a message that also printed the query would not
    // match.
    const std::string line = "photo " + photos_.Url(photoPath(r.empId)) + r.tail;
    uikit::ImageView view;
    qmparticipants::loadStaffPhoto(view, r.empId);
    // A failed load leaves the view untouched, so the log line is the one sign that it has
    // finished.
    ASSERT_TRUE(loop_.runUntil([&] { return log_.count(line) == 1; }, 30000)) << line;
    // Work still queued after the message gets its chance to change the view before the checks.
    loop_.runUntilIdle();
    EXPECT_TRUE(view.image().isNull());
    EXPECT_FALSE(
        QMImageCache::sharedImageCache().imageDoesExist(*qmparticipants::staffPhotoKey(r.empId)));
  }
  EXPECT_EQ(elsewhere_.RequestCount(), 0u);
  EXPECT_FALSE(qmparticipants::photoFromBytes(std::string(), "empty"));
  EXPECT_EQ(log_.settledCount(kToken), 0u);
}

}  // namespace
