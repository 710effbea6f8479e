#include "qmconference/qmfeednotifications.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "foundation/queue.h"
#include "foundationtest/run_loop.h"
#include "qmconference/qmfeedclient.h"
#include "qmconference/qmfeedsuserinfo.h"

namespace {

using Feed = std::shared_ptr<QMFeedClient>;

Feed feedOf(const char* uuid) {
  auto f = std::make_shared<QMFeedClient>();
  f->uuid = uuid;
  return f;
}

// A typed post of a member carries the feed as a ticket that observers by
// text read as they always did; a typed observer gets the feed itself and
// may keep it after the post.
TEST(FeedNotifications, CarryTheirFeedsToObserversByTextAndByType) {
  auto& center = foundation::NotificationCenter::defaultCenter();
  int owner = 0;
  int sender = 0;
  const Feed ann = feedOf("ann");
  const Feed bob = feedOf("bob");

  Feed byText;
  bool audioFlag = false;
  bool videoFlag = false;
  center.addObserver(&owner, qmnotify::kAudioVideoChangeNotification,
                     [&](const foundation::Notification& n) {
                       byText = QMFeedsUserInfo::client(n);
                       audioFlag = n.value("audioAction") != nullptr;
                       videoFlag = n.value("videoAction") != nullptr;
                       EXPECT_EQ(n.object, &sender);
                     });
  qmnotify::post<qmnotify::AudioVideoChangeNotification>({ann, false, true}, &sender);
  EXPECT_EQ(byText, ann);
  EXPECT_FALSE(audioFlag);
  EXPECT_TRUE(videoFlag);
  center.removeObserver(&owner);

  qmnotify::MemberMediaPayload heard;
  qmnotify::observe<qmnotify::AudioVideoChangeNotification>(
      &owner, [&](const qmnotify::MemberMediaPayload& p) { heard = p; });
  {
    QMFeedsUserInfo info(QMFeedsUserInfo::kClientKey, {bob});
    foundation::UserInfo wire = info.userInfo();
    wire.emplace("audioAction", foundation::Value::int8(1));
    center.post(qmnotify::kAudioVideoChangeNotification, nullptr, std::move(wire));
  }
  EXPECT_EQ(heard.client, bob) << "still held after the poster's ticket ended";
  EXPECT_TRUE(heard.audioAction);
  EXPECT_FALSE(heard.videoAction);

  std::optional<std::vector<Feed>> members = std::vector<Feed>{};
  bool heardMembers = false;
  qmnotify::observe<qmnotify::MeetingMemberUpdate>(&owner, [&](const qmnotify::MembersPayload& p) {
    members = p.clients;
    heardMembers = true;
  });
  qmnotify::post<qmnotify::MeetingMemberUpdate>({std::vector<Feed>{ann, bob}});
  ASSERT_TRUE(members);
  EXPECT_EQ(*members, (std::vector<Feed>{ann, bob}));
  // Without a list the post carries no user information, as a removal's does.
  std::atomic<bool> hadInfo{true};
  int textOwner = 0;
  center.addObserver(&textOwner, qmnotify::kMeetingMemberUpdate,
                     [&](const foundation::Notification& n) { hadInfo = n.userInfo != nullptr; });
  heardMembers = false;
  qmnotify::post<qmnotify::MeetingMemberUpdate>({std::nullopt});
  EXPECT_TRUE(heardMembers);
  EXPECT_FALSE(members);
  EXPECT_FALSE(hadInfo);

  // A text post that names nobody reads as no member.
  qmnotify::MemberPayload ring{ann};
  qmnotify::observe<qmnotify::RingChangeNotification>(
      &owner, [&](const qmnotify::MemberPayload& p) { ring = p; });
  center.post(qmnotify::kRingChangeNotification);
  EXPECT_EQ(ring.client, nullptr);
  center.removeObserver(&owner);
  center.removeObserver(&textOwner);
}

// Queued for the main thread, the post still carries its feed: the ticket
// is made when the post is delivered.
TEST(FeedNotifications, KeepTheirFeedsWhenQueuedForTheMainThread) {
  foundationtest::TestRunLoop loop;
  int owner = 0;
  std::atomic<int> heard{0};
  Feed got;
  std::atomic<bool> onMain{false};
  qmnotify::observe<qmnotify::SpeakingChangeNotification>(
      &owner, [&](const qmnotify::MemberPayload& p) {
        got = p.client;
        onMain = foundation::isMainThread();
        ++heard;
      });
  Feed ann = feedOf("ann");
  std::thread([ann] { qmnotify::post<qmnotify::SpeakingChangeNotification>({ann}); }).join();
  ASSERT_TRUE(loop.runUntil([&] { return heard == 1; }));
  EXPECT_TRUE(onMain);
  EXPECT_EQ(got, ann);
  foundation::NotificationCenter::defaultCenter().removeObserver(&owner);
}

}  // namespace
