// Avatars by staff flag and member type, the photo address with the stored
// token, and that the token never reaches a log line.
#include "qmsdk/qmavatorimageutils.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include "cloudsim/http_server.h"
#include "cloudsim/test_ca.h"
#include "foundation/folders.h"
#include "nimbotest/temp_dir.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmimagecache.h"
#include "qmsdk/userpersistentdata.h"
#include "qmsdktest/sdk_log.h"
#include "uikit/image_view.h"
#include "uikittest/kit_test.h"

namespace {

using Action = QMAvatorImageUtils::Action;

// The token kept in memory: no Secret Service in these tests.
class NoSecrets : public secret::Store {
 public:
  // All three calls answer kUnavailable and leave their output strings untouched, so nothing
  // written through UserPersistentData can be read back from here. The photo request further down
  // must therefore take its token from memory.
  secret::Result store(const std::string&, const std::string&, std::string*) override {
    return secret::Result::kUnavailable;
  }
  secret::Result lookup(const std::string&, std::string*, std::string*) override {
    return secret::Result::kUnavailable;
  }
  secret::Result erase(const std::string&, std::string*) override {
    return secret::Result::kUnavailable;
  }
};

// The staff flag changes what a type means: type 1 loads the photo for staff but gives the default
// icon otherwise. Type 2 leaves the view alone in both cases. An unlisted type such as 99 falls to
// the icon for non-staff, while the unlisted 0 leaves a staff view unchanged.
TEST(Avatar, TheTableDecidesByStaffAndMemberType) {
  const struct {
    bool staff;
    int64_t type;
    Action action;
  } kRows[] = {
      {true, 1, Action::kLoadPhoto},    {true, 3, Action::kDefaultIcon},
      {true, 2, Action::kUnchanged},    {true, 0, Action::kUnchanged},
      {false, 2, Action::kUnchanged},   {false, 1, Action::kDefaultIcon},
      {false, 3, Action::kDefaultIcon}, {false, 99, Action::kDefaultIcon},
  };
  for (const auto& r : kRows)
    EXPECT_EQ(QMAvatorImageUtils::actionFor(r.staff, r.type), r.action) << r.staff << r.type;
}

// The photo host is state shared by the whole process. The test needs it empty at the start, and
// empties it again at the end.
TEST(Avatar, ThePhotoAddressNeedsAHostAndEncodesItsValues) {
  EXPECT_EQ(QMAvatorImageUtils::internalPhotoHost(), "");
  EXPECT_FALSE(QMAvatorImageUtils::photoURL("e1", "t"));
  // A host may carry a port but no scheme, path or query; a refused value leaves the host unset.
  EXPECT_FALSE(QMAvatorImageUtils::setInternalPhotoHost("evil.example/x?"));
  EXPECT_FALSE(QMAvatorImageUtils::setInternalPhotoHost("https://photos.example"));
  ASSERT_TRUE(QMAvatorImageUtils::setInternalPhotoHost("photos.example:8443"));
  // The slash in the id becomes %2F, so the id stays one path segment. The +, & and = of the token
  // are encoded too, so it stays one query value.
  EXPECT_EQ(QMAvatorImageUtils::photoURL("e 1/2", "a+b&c=d"),
            "https://photos.example:8443/qenwork_tfs/photo/"
            "e%201%2F2.360x360.jpg?accessToken=a%2Bb%26c%3Dd");
  ASSERT_TRUE(QMAvatorImageUtils::setInternalPhotoHost(""));
}

TEST(Avatar, LoadsTheStaffPhotoWithTheTokenAndShowsTheIconForOutsiders) {
  uikittest::KitRunLoop loop;
  qmsdktest::SdkLog log;
  nimbotest::TempDir home;
  foundation::ScopedHomeOverride override(home.path());
  const std::string token = "SECRET-TOKEN-42";
  // The store has to be in place before the token is written, otherwise the write would go to
  // whichever store was set before.
  UserPersistentData::sharedInstance().setSecretStore(std::make_shared<NoSecrets>());
  UserPersistentData::sharedInstance().writeAccessToken(token);

  cloudsim::TestCa ca;
  cloudsim::HttpServer server(cloudsim::ServerOptions::Https(ca));
  // At 360 by 360 the photo can't be mistaken for the 60 by 60 icon in the size checks below.
  QImage photo(360, 360, QImage::Format_RGB32);
  photo.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  photo.save(&buffer, "PNG");
  server.Route(
      "GET", "/qenwork_tfs/photo/e1.360x360.jpg",
      cloudsim::Response::Text(
          200, std::string(bytes.constData(), static_cast<size_t>(bytes.size())), "image/png"));
  QMImageDownloads::setCaFile(ca.ca_file());
  // Url gives scheme, host, port and a final slash. The scheme is cut off here and the slash when
  // the host is set, since setInternalPhotoHost takes neither.
  const std::string host = server.Url("/").substr(std::string("https://").size());

  QMClientConfigManager::sharedInstance().setIsStaff(true);
  uikit::ImageView view;
  QMAvatorImageUtils::loadAvatorImage(view, {"e1", 1});
  loop.runUntilIdle();
  EXPECT_TRUE(view.image().isNull()) << "no photo host: no load";
  EXPECT_EQ(server.RequestCount(), 0u);

  ASSERT_TRUE(QMAvatorImageUtils::setInternalPhotoHost(host.substr(0, host.size() - 1)));
  QMAvatorImageUtils::loadAvatorImage(view, {"e1", 1});
  ASSERT_TRUE(loop.runUntil([&] { return !view.image().isNull(); }, 30000));
  EXPECT_EQ(view.image().size(), QSize(360, 360));
  ASSERT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(server.Requests()[0].query, "accessToken=" + token);

  uikit::ImageView outsider, room;
  QMAvatorImageUtils::loadAvatorImage(outsider, {"", 3});
  EXPECT_EQ(outsider.image().size(), QSize(60, 60)) << "the library's conf_outer_icon";
  // The same member {"e1", 1} that loaded a photo above now gets the icon, because only the flag
  // changed. Type 2 is tried first, while the view is still empty, so that "unchanged" can be
  // seen.
  QMClientConfigManager::sharedInstance().setIsStaff(false);
  QMAvatorImageUtils::loadAvatorImage(room, {"", 2});
  EXPECT_TRUE(room.image().isNull());
  QMAvatorImageUtils::loadAvatorImage(room, {"e1", 1});
  EXPECT_EQ(room.image().size(), QSize(60, 60));

  EXPECT_EQ(log.settledCount(token), 0u) << "the token is never logged";
  // The host, the CA file and the picture cache outlive this test, so they are reset for the tests
  // that follow.
  ASSERT_TRUE(QMAvatorImageUtils::setInternalPhotoHost(""));
  QMImageDownloads::setCaFile(std::nullopt);
  QMImageCache::sharedImageCache().removeAllImages();
}

}  // namespace
