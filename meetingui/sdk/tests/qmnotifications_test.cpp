#include "qmsdk/qmnotifications.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "foundation/queue.h"
#include "foundationtest/run_loop.h"

namespace {

using foundation::UserInfo;
using foundation::Value;

Value text(std::string_view t) { return *Value::text(t); }

// Hears name by text, as a host does; keeps the last notification.
struct TextEar {
  explicit TextEar(const char* name) : name_(name) {
    foundation::NotificationCenter::defaultCenter().addObserver(
        this, name_, [this](const foundation::Notification& n) {
          ++heard;
          object = n.object;
          hadInfo = n.userInfo != nullptr;
          info = n.userInfo ? *n.userInfo : UserInfo();
        });
  }
  ~TextEar() { foundation::NotificationCenter::defaultCenter().removeObserver(this); }
  std::string name_;
  int heard = 0;
  const void* object = nullptr;
  bool hadInfo = false;
  UserInfo info;
};

const qmnotify::CatalogueRow* rowNamed(std::string_view name) {
  for (const auto& row : qmnotify::kCatalogue)
    if (name == row.name) return &row;
  return nullptr;
}

TEST(NotificationCatalogue, HoldsEachTextOnceWithItsPayloadAndQueue) {
  std::set<std::string> texts;
  for (const auto& row : qmnotify::kCatalogue) {
    EXPECT_TRUE(texts.insert(row.name).second) << row.name;
    EXPECT_FALSE(std::string_view(row.name).empty());
  }
  EXPECT_EQ(std::size(qmnotify::kCatalogue), 74u);

  // Written out by hand, so the table cannot vouch for itself.
  struct Row {
    const char* name;
    const char* payload;
    qmnotify::Delivery queue;
  };
  const Row kRows[] = {
      {"AudioVideoChangeNotification", "MemberMediaPayload", qmnotify::Delivery::kMain},
      {"DEVICE_CHANGE", "NoPayload", qmnotify::Delivery::kMain},
      {"lockMember", "MemberPayload", qmnotify::Delivery::kMain},
      {"StopMeetingNoteAtion", "NoPayload", qmnotify::Delivery::kMain},
      {"QMConferenceRoleChange", "ConferenceRolePayload", qmnotify::Delivery::kMain},
      {"QMLocalMediaChange", "LocalMediaPayload", qmnotify::Delivery::kMain},
      {"StopShareFromJS", "NoPayload", qmnotify::Delivery::kPoster},
      {"QueryProjectorStatus", "ProjectorStatusPayload", qmnotify::Delivery::kPoster},
  };
  for (const Row& want : kRows) {
    const qmnotify::CatalogueRow* row = rowNamed(want.name);
    ASSERT_NE(row, nullptr) << want.name;
    EXPECT_STREQ(row->payload, want.payload) << want.name;
    EXPECT_EQ(row->queue, want.queue) << want.name;
  }
  // The bare constants and the tags come from the same rows.
  EXPECT_STREQ(qmnotify::kNetWorkAvaliable, qmnotify::NetWorkAvaliable::name);
  EXPECT_STREQ(qmnotify::DeviceChange::name, "DEVICE_CHANGE");
  EXPECT_STREQ(qmnotify::kLockMember, "lockMember");
}

// Each typed post puts on the wire what the library's posts by text always
// did, and a typed observer reads the same payload back.
TEST(TypedNotifications, PostTheWireFormAndReadItBack) {
  struct Case {
    const char* name;
    std::function<void()> post;
    UserInfo wire;
  };
  int sender = 0;
  const Case kCases[] = {
      {qmnotify::MeetingMasterUpdate::name,
       [&] {
         qmnotify::post<qmnotify::MeetingMasterUpdate>({"u-7", true}, &sender);
       },
       {{"masterMemberUuid", text("u-7")}, {"isAdd", Value::int8(1)}}},
      {qmnotify::ToastMessageIncoming::name,
       [&] { qmnotify::post<qmnotify::ToastMessageIncoming>({R"({"a":1})"}, &sender); },
       {{"message", text(R"({"a":1})")}}},
      {qmnotify::MeetingNoteSummaryStop::name,
       [&] { qmnotify::post<qmnotify::MeetingNoteSummaryStop>({false}, &sender); },
       {{"start", Value::int8(0)}}},
      {qmnotify::UnmuteRequest::name,
       [&] { qmnotify::post<qmnotify::UnmuteRequest>({"origin-1"}, &sender); },
       {{"originUuid", text("origin-1")}}},
      {qmnotify::MeetingNoteTranslateOpen::name,
       [&] { qmnotify::post<qmnotify::MeetingNoteTranslateOpen>({"en"}, &sender); },
       {{"language", text("en")}}},
      {qmnotify::QMMultiProjectorInviteSuccess::name,
       [&] { qmnotify::post<qmnotify::QMMultiProjectorInviteSuccess>({true}, &sender); },
       {{"withAudio", Value::int8(1)}}},
      {qmnotify::RecvChatPlainTextMessage::name,
       [&] {
         qmnotify::post<qmnotify::RecvChatPlainTextMessage>(
             {UserInfo{{"text", text("hi")}, {"originMemberName", text("Ann")}}}, &sender);
       },
       {{"text", text("hi")}, {"originMemberName", text("Ann")}}},
      // A text that is no UTF-8 cannot be boxed: its entry stays out.
      {qmnotify::MeetingMasterUpdate::name,
       [&] {
         qmnotify::post<qmnotify::MeetingMasterUpdate>({"\xff\xfe", false}, &sender);
       },
       {{"isAdd", Value::int8(0)}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TextEar ear(c.name);
    c.post();
    ASSERT_EQ(ear.heard, 1);
    EXPECT_EQ(ear.object, &sender);
    EXPECT_TRUE(ear.hadInfo);
    EXPECT_EQ(ear.info, c.wire);
  }

  // Read back: the observer's payload makes the same wire again.
  int owner = 0;
  std::optional<UserInfo> back;
  const void* from = nullptr;
  qmnotify::observe<qmnotify::MeetingMasterUpdate>(
      &owner, [&](const qmnotify::MasterUpdatePayload& p, const void* s) {
        back = qmnotify::wireOf(p).userInfo;
        from = s;
        EXPECT_EQ(p.masterMemberUuid, std::optional<std::string>("u-7"));
        EXPECT_EQ(p.isAdd, false);
      });
  qmnotify::post<qmnotify::MeetingMasterUpdate>({"u-7", false}, &sender);
  EXPECT_EQ(from, &sender);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, (UserInfo{{"masterMemberUuid", text("u-7")}, {"isAdd", Value::int8(0)}}));
  qmnotify::stopObserving<qmnotify::MeetingMasterUpdate>(&owner);
  back.reset();
  qmnotify::post<qmnotify::MeetingMasterUpdate>({"u-8", true}, &sender);
  EXPECT_FALSE(back) << "removed";
}

// Hosts post by text, with the integer kinds they have and often nothing:
// the typed observer reads what is there and leaves the rest empty.
TEST(TypedNotifications, ReadHostPostsByText) {
  auto& center = foundation::NotificationCenter::defaultCenter();
  int owner = 0;
  std::optional<qmnotify::ProjectorStatusPayload> status;
  qmnotify::observe<qmnotify::QueryProjectorStatus>(
      &owner, [&](const qmnotify::ProjectorStatusPayload& p) { status = p; });
  center.post(qmnotify::kQueryProjectorStatus, nullptr,
              UserInfo{{"isProjectorWorking", Value::int32(1)},
                       {"screenCodeList", text(R"(["A1"])")}});
  ASSERT_TRUE(status);
  EXPECT_EQ(status->isProjectorWorking, true);
  EXPECT_EQ(status->screenCodeList, R"(["A1"])");

  center.post(qmnotify::kQueryProjectorStatus, nullptr,
              UserInfo{{"isProjectorWorking", Value::int64(0)}, {"screenCodeList", Value::int8(3)}});
  EXPECT_EQ(status->isProjectorWorking, false);
  EXPECT_EQ(status->screenCodeList, std::nullopt) << "a number is no text";

  center.post(qmnotify::kQueryProjectorStatus);
  EXPECT_EQ(status->isProjectorWorking, std::nullopt);
  EXPECT_EQ(status->screenCodeList, std::nullopt);

  // A reader may tell a bare post from one without the entries it reads.
  std::vector<std::optional<qmnotify::InviteSuccessPayload>> invites;
  qmnotify::observeMaybe<qmnotify::QMMultiProjectorInviteSuccess>(
      &owner,
      [&](const std::optional<qmnotify::InviteSuccessPayload>& p) { invites.push_back(p); });
  center.post(qmnotify::kQMMultiProjectorInviteSuccess);
  center.post(qmnotify::kQMMultiProjectorInviteSuccess, nullptr, UserInfo{});
  center.post(qmnotify::kQMMultiProjectorInviteSuccess, nullptr,
              UserInfo{{"withAudio", Value::uint32(2)}});
  ASSERT_EQ(invites.size(), 3u);
  EXPECT_FALSE(invites[0]);
  ASSERT_TRUE(invites[1]);
  EXPECT_EQ(invites[1]->withAudio, std::nullopt);
  ASSERT_TRUE(invites[2]);
  EXPECT_EQ(invites[2]->withAudio, true);

  int bare = 0;
  qmnotify::observe<qmnotify::StopShareFromJS>(&owner, [&] { ++bare; });
  center.post("StopShareFromJS");
  EXPECT_EQ(bare, 1);

  // A post without payload carries no user information at all.
  TextEar ear(qmnotify::SystemWillSleep::name);
  qmnotify::post<qmnotify::SystemWillSleep>();
  EXPECT_EQ(ear.heard, 1);
  EXPECT_FALSE(ear.hadInfo);
  center.removeObserver(&owner);
}

TEST(TypedNotifications, DeliverOnTheirCataloguedQueue) {
  foundationtest::TestRunLoop loop;
  int owner = 0;
  std::atomic<int> mainHeard{0};
  std::atomic<bool> mainOnMain{false};
  std::atomic<bool> withPayload{false};
  qmnotify::observe<qmnotify::UnmuteRequest>(&owner, [&](const qmnotify::UnmutePayload& p) {
    mainOnMain = foundation::isMainThread();
    withPayload = p.originUuid == "far";
    ++mainHeard;
  });
  std::atomic<int> posterHeard{0};
  std::thread::id posterThread;
  qmnotify::observe<qmnotify::SystemWillSleep>(&owner, [&] {
    posterThread = std::this_thread::get_id();
    ++posterHeard;
  });

  // On the main thread: at once.
  qmnotify::post<qmnotify::UnmuteRequest>({"far"});
  EXPECT_EQ(mainHeard, 1);

  std::thread::id worker;
  std::thread([&] {
    worker = std::this_thread::get_id();
    qmnotify::post<qmnotify::UnmuteRequest>({"far"});
    qmnotify::post<qmnotify::SystemWillSleep>();
  }).join();
  EXPECT_EQ(posterHeard, 1) << "on the poster's thread, at once";
  EXPECT_EQ(posterThread, worker);
  EXPECT_EQ(mainHeard, 1) << "queued for the main thread";
  ASSERT_TRUE(loop.runUntil([&] { return mainHeard == 2; }));
  EXPECT_TRUE(mainOnMain);
  EXPECT_TRUE(withPayload);
  foundation::NotificationCenter::defaultCenter().removeObserver(&owner);
}

}  // namespace
