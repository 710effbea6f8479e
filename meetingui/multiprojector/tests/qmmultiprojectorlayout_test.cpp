// The window's rules without widgets: the renderer's rectangle, the title,
// the leave reasons' titles, the busy-room reply, the hub's groups, the
// centring and the endings' records.
#include "qmmultiprojector/qmmultiprojectorlayout.h"

#include <gtest/gtest.h>

#include <cmath>

#include "projection_fixture.h"

namespace {

using uikit::Rect;

// Checks the window's rules as functions from values to values; only the busy-room test needs a
// service, taken from the shared projection fixture. There the reply is first reduced to
// well-formed entries and then matched to members, and each stage is checked by itself. Where a
// rule is a table its row count is pinned too, so an added row fails the test until its cases are
// looked at.
TEST(ProjectionVideoRect, EachShapeIsFramedInTheView) {
  struct Case {
    // w by h is the video, W by H the view. The video is scaled to fill one axis and centred on
    // the other: 1280 by 1024 becomes 720 * 1280 / 1024 = 900 wide, leaving 190 each side. 1366 by
    // 768 isn't exactly 16:9 and gives 719.6, cut to 719.
    double w, h, W, H;
    Rect frame;
    bool is169;
  } cases[] = {
      {1920, 1080, 1280, 720, {0, 0, 1280, 720}, true},
      {1280, 1024, 1280, 720, {190, 0, 900, 720}, false},
      {2560, 1080, 1280, 720, {0, 90, 1280, 540}, false},
      {1366, 768, 1280, 720, {0, 0, 1280, 719}, false},
      // No size yet: the view's 16:9 band.
      {0, 0, 1280, 800, {0, 40, 1280, 720}, true},
      // A side of 2^31 gives a sliver, never a wrap.
      {2147483648.0, 1, 1280, 720, {0, 360, 1280, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    const QMVideoRendererFrame got = QMVideoRendererFrameFor(c.w, c.h, c.W, c.H);
    ASSERT_TRUE(got.frame);
    EXPECT_EQ(*got.frame, c.frame);
    EXPECT_EQ(got.isVideo16With9, c.is169);
  }
}

TEST(ProjectionVideoRect, AZeroOrNegativeSideShowsNoVideoRatherThanDividing) {
  // NAN is false in every ordered comparison, so a check for w <= 0 alone would let it pass. Two
  // zeros aren't listed: they get the band tested above.
  for (auto [w, h] : {std::pair{0.0, 720.0}, {1280.0, 0.0}, {-1.0, 720.0}, {1280.0, -5.0},
                      {-1.0, -1.0}, {NAN, 720.0}}) {
    EXPECT_FALSE(QMVideoRendererFrameFor(w, h, 1280, 720).frame) << w << " x " << h;
  }
}

TEST(ProjectionTitle, TheSixRowsAndAMissingNameCountingAsEmpty) {
  ASSERT_EQ(kQMTitleRowCount, 6u);
  const std::optional<std::string> name = std::string("Weekly");
  // A share picks the name, otherwise the waiting text; the audio mark needs both the audio
  // meeting and at least one listener.
  struct Case {
    bool audio, shared;
    size_t listeners;
    const char* title;
  } cases[] = {
      {true, true, 2, "Weekly(AUDIO)"}, {true, false, 1, "WAIT(AUDIO)"},
      {true, true, 0, "Weekly"},        {true, false, 0, "WAIT"},
      {false, true, 3, "Weekly"},       {false, false, 0, "WAIT"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QMMultiProjectorTitle(c.audio, c.shared, c.listeners, name, "WAIT", "AUDIO"), c.title);
  EXPECT_EQ(QMMultiProjectorTitle(true, true, 0, std::nullopt, "WAIT", "AUDIO"), "");
  EXPECT_EQ(QMMultiProjectorTitle(true, true, 1, std::nullopt, "WAIT", "AUDIO"), "(AUDIO)");
}

TEST(ProjectionLeaveReasons, TitlesByReasonAndNoneOutsideTheTable) {
  ASSERT_EQ(kQMLeaveReasonCount, 6u);
  EXPECT_EQ(QMLeaveReasonTitleKey(0, true), "MULTIPROJECTOR_BY_KICK_TOAST_DIALOG_MASTER");
  EXPECT_EQ(QMLeaveReasonTitleKey(0, false), "MULTIPROJECTOR_BY_KICK_TOAST_DIALOG");
  EXPECT_EQ(QMLeaveReasonTitleKey(1, false), "LEAVE_MULTIPROJECTOR_BY_OTHER_CLIENT");
  EXPECT_EQ(QMLeaveReasonTitleKey(2, true), "LEAVE_ROOM_BY_SIGNAL_REGISTER_FAILED");
  EXPECT_EQ(QMLeaveReasonTitleKey(10, false), "ENTER_ROOM_FAILED");
  // 5 to 9 fall in the gap before 10, and the extremes would expose a reason used unchecked as an
  // index.
  for (int64_t r : std::initializer_list<int64_t>{5, 6, 7, 8, 9, 11, -1, INT64_MIN, INT64_MAX})
    EXPECT_FALSE(QMLeaveReasonTitleKey(r, false)) << r;
}

TEST(ProjectionBusyRooms, BadEntriesAreSkippedAndOnlyKnownMembersGetTheirStatus) {
  projectiontest::Projection p;
  auto room = p.viewer("room-1", 2);
  auto person = p.viewer("p-1", 1);
  const auto reply = nlohmann::json::parse(R"([
    {"memberUUID":"room-1","status":"-20"},
    {"memberUUID":"ghost","status":"-26"},
    {"status":"-25"},
    {"memberUUID":"p-1"},
    {"memberUUID":"p-1","status":-27},
    {"memberUUID":"room-1","status":"-25"},
    {"memberUUID":"","status":"-20"},
    {"memberUUID":7,"status":"-20"},
    {"memberUUID":"x","status":1.5},
    "room-1", null
  ])");
  const auto entries = QMRoomStatusEntriesFromReply(reply);
  // Kept are room-1, ghost and p-1 with -27, the number turned to text. The second room-1 entry is
  // dropped, so the first status stands; entries without a usable id or status go too, 1.5 among
  // them.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[2].status, "-27");
  const auto feeds = QMApplyRoomStatuses(*p.service, entries);
  // ghost has a status but no member in the service, so it drops out at this step.
  ASSERT_EQ(feeds.size(), 2u);
  EXPECT_EQ(feeds[0], room);
  EXPECT_EQ(room->roomBusyStatusForMultiProjector, "-20");
  EXPECT_EQ(person->roomBusyStatusForMultiProjector, "-27");
  // Only unknown members: nothing to open.
  EXPECT_TRUE(QMApplyRoomStatuses(*p.service, QMRoomStatusEntriesFromReply(
      nlohmann::json::parse(R"([{"memberUUID":"ghost","status":"-20"}])"))).empty());
  EXPECT_TRUE(QMRoomStatusEntriesFromReply(nlohmann::json::object()).empty());
  EXPECT_TRUE(QMRoomStatusEntriesFromReply(std::nullopt).empty());
  // A null feed leaves no empty place between the commas.
  EXPECT_EQ(QMMultiProjectorMemberList({room, nullptr, person}), "room-1,p-1");
  EXPECT_EQ(QMMultiProjectorMemberList({}), "");
}

TEST(ProjectionHub, WithoutTheAudioMeetingTheExitGroupHidesAndTheOthersCentre) {
  const QMHubFrames open = QMHubFramesFor(1056, 82, true, false);
  ASSERT_TRUE(open.exitGroup);
  // Groups are 52 wide with gaps of 40, and the exit group's middle, 502 + 26, is the hub's 528.
  // With two groups the row is 144 wide and starts at (1056 - 144) / 2 = 456.
  EXPECT_EQ(*open.exitGroup, (Rect{502, 0, 52, 82}));
  EXPECT_EQ(open.shareGroup, (Rect{410, 0, 52, 82}));
  EXPECT_EQ(open.fullScreenGroup, (Rect{594, 0, 52, 82}));
  const QMHubFrames closed = QMHubFramesFor(1056, 82, false, false);
  EXPECT_FALSE(closed.exitGroup);
  EXPECT_EQ(closed.shareGroup, (Rect{456, 0, 52, 82}));
  EXPECT_EQ(closed.fullScreenGroup, (Rect{548, 0, 52, 82}));
  // The pair is centred: equal room on both sides.
  EXPECT_EQ(closed.shareGroup.x, 1056 - (closed.fullScreenGroup.x + closed.fullScreenGroup.width));
  const QMHubFrames english = QMHubFramesFor(1056, 82, true, true);
  // The wider group keeps its middle: 575 + 45 = 594 + 26 = 620.
  EXPECT_EQ(english.fullScreenGroup, (Rect{575, 0, 90, 82}));
  EXPECT_EQ(english.fullScreenRound, (Rect{23, 30, 40, 40}));
  EXPECT_EQ(english.fullScreenLabel, (Rect{0, 12, 90, 18}));
  EXPECT_EQ(open.moreButton, (Rect{994, 33, 24, 20}));
  EXPECT_EQ(open.memberButton, (Rect{935, 33, 20, 20}));
  EXPECT_EQ(open.memberCountLabel, (Rect{953, 40, 50, 18}));
}

TEST(ProjectionWindow, CentringUsesTheWholeScreenAndIsNotClamped) {
  EXPECT_EQ(QMMultiProjectorCentredOrigin({0, 0, 1920, 1080}, {1056, 720}), (uikit::Point{432, 180}));
  // A window larger than the screen gets a negative origin: (800 - 1056) / 2 = -128.
  EXPECT_EQ(QMMultiProjectorCentredOrigin({0, 0, 800, 600}, {1056, 720}), (uikit::Point{-128, -60}));
}

TEST(ProjectionEndRecords, EachEndingHasItsGroupAndParams) {
  ASSERT_EQ(kQMProjectionEndRecordCount, 6u);
  for (const QMProjectionEndRecordRow& row : kQMProjectionEndRecords) {
    const auto params = nlohmann::json::parse(row.params);
    EXPECT_TRUE(params.contains("value"));
    // Comparing addresses shows that the look-up returns the table's own row; if two rows shared
    // an ending, one of them would fail here.
    EXPECT_EQ(&QMProjectionEndRecordFor(row.which), &row);
  }
  const auto& close = QMProjectionEndRecordFor(QMProjectionEndRecord::kCloseButton);
  EXPECT_EQ(close.group, 1);
  EXPECT_EQ(nlohmann::json::parse(close.params)["cause"], "User Click Leave");
  EXPECT_EQ(QMProjectionEndRecordFor(QMProjectionEndRecord::kByOtherWatching).group, 2);
}

}  // namespace
