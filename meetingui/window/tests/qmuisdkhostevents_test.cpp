// What reaches the host: the code tables against the design's rows, the
// member events, the action ids, and the answer of a host that implements
// only the required methods.
#include "qmwindow/qmuisdkhostevents.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "hostdoubles.h"

namespace {

TEST(HostCodes, InternalErrorsBecomePublicOnesOrStayInside) {
  // Pins the table's size, so a row added without a matching case below fails here. The cases
  // cover all nine forwarded codes and six that have no row.
  ASSERT_EQ(9u, std::size(kQMUISDKErrorRows));
  const struct {
    // These are the codes used inside the library. 2 comes out as 0, while 3 lies between
    // forwarded codes and still has no row, so the mapping is a lookup and not an offset.
    int64_t internalCode;
    int64_t publicCode;  // -1: not forwarded
  } cases[] = {{2, 0}, {5, 1},  {4, 2},  {9, 3},  {7, 4},   {10, 5},  {6, 6},  {11, 7},
               {8, 8}, {0, -1}, {1, -1}, {3, -1}, {12, -1}, {-1, -1}, {-2, -1}};
  for (const auto& c : cases) {
    const QMUISDKErrorRow* row = QMUISDKErrorFor(c.internalCode);
    // A missing row is read as -1 so that one comparison covers both outcomes. This works because
    // the public codes in the table run from 0 to 8 and never use -1.
    EXPECT_EQ(c.publicCode, row != nullptr ? row->publicCode : -1) << c.internalCode;
  }
}

TEST(HostCodes, InternalFinishesBecomePublicOnesWithTheirTexts) {
  ASSERT_EQ(6u, std::size(kQMUISDKFinishRows));
  const struct {
    int64_t internalCode;
    int64_t publicCode;  // -1: not forwarded
    // Null means the row carries no text. Code 10 differs: its reason is the three-letter string
    // "nil", which the host receives as text.
    const char* reason;
  } cases[] = {{0, 0, nullptr},  {5, 1, nullptr},
               {8, 2, nullptr},  {4, 3, "Other client join the meeting with same userId"},
               {9, 4, nullptr},  {10, 5, "nil"},
               {1, -1, nullptr}, {2, -1, nullptr},
               {3, -1, nullptr}, {6, -1, nullptr},
               {7, -1, nullptr}, {11, -1, nullptr},
               {-1, -1, nullptr}};
  for (const auto& c : cases) {
    const QMUISDKFinishRow* row = QMUISDKFinishFor(c.internalCode);
    EXPECT_EQ(c.publicCode, row != nullptr ? row->publicCode : -1) << c.internalCode;
    // Codes that are not forwarded have no row to read a reason from, so the text check has to be
    // skipped for them.
    if (row == nullptr) continue;
    if (c.reason == nullptr)
      EXPECT_EQ(nullptr, row->reason) << c.internalCode;
    else
      EXPECT_STREQ(c.reason, row->reason) << c.internalCode;
  }
}

TEST(HostCodes, MemberEventsZeroToEightReachTheHostAndNoOthers) {
  ASSERT_EQ(9u, std::size(kQMUISDKUserStatusRows));
  // The range runs three past the lower end and four past the upper one, so an off-by-one at
  // either limit shows up.
  for (int64_t event = -3; event <= 12; event++)
    EXPECT_EQ(event >= 0 && event <= 8, QMUISDKUserStatusFor(event) != nullptr) << event;
  EXPECT_STREQ("took the floor", QMUISDKUserStatusFor(8)->meaning);
}

TEST(HostActions, FortyFourDistinctIdsInTheEnumerationsOrder) {
  ASSERT_EQ(44u, std::size(kQMUISDKActionRows));
  std::set<std::string> ids;
  for (const QMUISDKActionRow& row : kQMUISDKActionRows) {
    // insert reports false in second when the id is already in the set, which makes a duplicated
    // id fail under its own name.
    EXPECT_TRUE(ids.insert(row.id).second) << row.id;
    // Compares addresses, so the lookup must return this very row. Two rows sharing an action
    // would fail for one of them, and the loop must go by reference because a copy has another
    // address.
    EXPECT_EQ(&row, QMUISDKActionFor(row.action));
  }
  // Ids written out by hand. The loop above only compares the table with itself and would not
  // notice a misspelt id.
  const struct {
    QMUISDKAction action;
    const char* id;
  } hand[] = {{QMUISDKAction::kHubMute, "hub-mute-button"},
              {QMUISDKAction::kHubMeetingNote, "hub-meetingNote-button"},
              {QMUISDKAction::kMainViewFullScreen, "mainview-fullscreen-button"},
              {QMUISDKAction::kEmojiHandsUp, "emoji-handsup-button"},
              {QMUISDKAction::kInfoPwd, "info-pwd-button"},
              {QMUISDKAction::kMemberListCallAll, "memberlist-call-all-button"},
              {QMUISDKAction::kChatSend, "chat-send-button"}};
  for (const auto& h : hand) EXPECT_STREQ(h.id, QMUISDKActionId(h.action));
  // Only the note button is sent at once on the main thread.
  for (const QMUISDKActionRow& row : kQMUISDKActionRows)
    EXPECT_EQ(row.action == QMUISDKAction::kHubMeetingNote, row.onMainThread) << row.id;
  // The action is a scoped enumeration, so any int can be cast to it. A value without a row must
  // give null and not a read past the table.
  EXPECT_EQ(nullptr, QMUISDKActionId(static_cast<QMUISDKAction>(44)));
}

TEST(HostDelegate, AHostOfTheRequiredMethodsAnswersNoOptionalOne) {
  const std::shared_ptr<QMUISDKMeetingEventDelegate> required =
      std::make_shared<windowtest::RequiredOnlyHost>();
  const std::shared_ptr<QMUISDKMeetingEventDelegate> chat =
      std::make_shared<windowtest::ChatHost>();
  // The optional methods. A new optional selector has to be added here to be covered by the three
  // checks below.
  const QMUISDKMeetingEventSelector all[] = {
      QMUISDKMeetingEventSelector::kOnMeetingUserStatusChange,
      QMUISDKMeetingEventSelector::kOnInMeetingButtonClicked,
      QMUISDKMeetingEventSelector::kOnInviteClicked,
      QMUISDKMeetingEventSelector::kOnChatButtonClicked,
      QMUISDKMeetingEventSelector::kOnRightMouseDownOnMemberList,
      QMUISDKMeetingEventSelector::kOnBackgroundBlurSelected,
  };
  for (const QMUISDKMeetingEventSelector s : all) {
    EXPECT_FALSE(QMUISDKRespondsTo(required, s)) << static_cast<int>(s);
    // A null delegate is a valid argument and answers no to each selector, so a caller can ask
    // before it knows whether there is a host.
    EXPECT_FALSE(QMUISDKRespondsTo(nullptr, s)) << static_cast<int>(s);
    // The chat host implements one optional method, so exactly one selector may answer yes. This
    // shows the answer is given per method and not per host.
    EXPECT_EQ(s == QMUISDKMeetingEventSelector::kOnChatButtonClicked, QMUISDKRespondsTo(chat, s))
        << static_cast<int>(s);
  }
}

}  // namespace
