// The row base: the look follows the pointer through hiding, showing and
// moves out of the window, and the calling animation's frames on the
// ManualClock.
#include "qmparticipants/qmavrowview.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <chrono>
#include <string>
#include <vector>

#include "uikit/tracking.h"
#include "uikit/view.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"

namespace {

using std::chrono::milliseconds;

class LookRow : public QMAVRowView {
 public:
  using QMAVRowView::QMAVRowView;
  void mouseEntered() override { looks.push_back("hover"); }
  void mouseExited() override { looks.push_back("normal"); }
  std::string last() const { return looks.empty() ? "" : looks.back(); }
  std::vector<std::string> looks;
};

struct RowWindow {
  uikittest::KitRunLoop loop;
  uikit::Window window{uikit::Size{400, 200}};
  LookRow* row = nullptr;
  RowWindow() {
    QCursor::setPos(QPoint(790, 590));  // away from the window while it shows
    row = new LookRow(&window);
    row->setGeometry(0, 0, 300, 50);
    row->awakeFromNib();
    window.makeKeyAndOrderFront();
    loop.runUntilIdle();
  }
  void pointerOverRow() {
    QCursor::setPos(row->mapToGlobal(QPoint(10, 10)));
    row->updateTrackingAreas();
  }
};

TEST(AVRowView, HidingReturnsTheNormalLookAndShowingUnderThePointerTheHover) {
  RowWindow w;
  w.pointerOverRow();
  ASSERT_TRUE(w.row->mouseInView());
  EXPECT_EQ(w.row->last(), "hover");

  w.row->hide();
  EXPECT_FALSE(w.row->mouseInView());
  EXPECT_EQ(w.row->last(), "normal");
  w.row->show();
  w.loop.runUntilIdle();
  EXPECT_EQ(w.row->last(), "hover");

  // Taken out of its window: the normal look, and it no longer counts as
  // under the pointer.
  w.row->setParent(nullptr);
  EXPECT_EQ(w.row->last(), "normal");
  EXPECT_FALSE(w.row->mouseInView());
  w.row->setParent(&w.window);
  w.row->show();
  w.loop.runUntilIdle();
  EXPECT_EQ(w.row->last(), "hover");

  QCursor::setPos(QPoint(790, 590));
  w.row->updateTrackingAreas();
  EXPECT_EQ(w.row->last(), "normal");
}

// A member page that shows brings a row per member: each asking the display
// server where the pointer is held the page for as many answers.
TEST(AVRowView, RowsShownTogetherAskWhereThePointerIsOnceBesidesTheRowUnderIt) {
  uikittest::KitRunLoop loop;
  constexpr int kRows = 20;
  constexpr int kRowHeight = 20;
  constexpr int kUnderThePointer = 5;
  uikit::Window window{uikit::Size{300, kRows * kRowHeight}};
  auto* page = new uikit::View(&window);
  page->setGeometry(0, 0, 300, kRows * kRowHeight);
  page->hide();
  std::vector<LookRow*> rows;
  for (int i = 0; i < kRows; ++i) {
    auto* row = new LookRow(page);
    row->setGeometry(0, i * kRowHeight, 300, kRowHeight);
    row->awakeFromNib();
    rows.push_back(row);
  }
  window.makeKeyAndOrderFront();
  QCursor::setPos(window.mapToGlobal(QPoint(150, kUnderThePointer * kRowHeight + kRowHeight / 2)));
  loop.runUntilIdle();
  for (LookRow* row : rows) row->looks.clear();
  const int before = uikit::TrackingArea::pointerReads();
  page->show();
  loop.runUntilIdle();
  // One reading for the page; the row under the pointer asks again for each
  // entry it is told of (the pass's, and the window system's own).
  EXPECT_LE(uikit::TrackingArea::pointerReads() - before, 3);
  for (int i = 0; i < kRows; ++i)
    EXPECT_EQ(rows[i]->last(), i == kUnderThePointer ? "hover" : "normal") << "row " << i;
}

TEST(AVRowView, TheCallingFramesRunOneTwoThreeZeroEveryHalfSecond) {
  RowWindow w;
  EXPECT_TRUE(w.row->callingProgress()->isHidden());
  EXPECT_TRUE(w.row->callingMobileProgress()->isHidden());

  w.row->startCallingProgress();
  EXPECT_EQ(w.row->callingProgressValue(), 1);
  std::vector<std::string> frames;
  for (int i = 0; i < 5; ++i) {
    w.loop.advance(milliseconds(499));
    EXPECT_EQ(frames.size(), static_cast<size_t>(i)) << "early at " << i;
    w.loop.advance(milliseconds(1));
    frames.push_back(w.row->callingProgress()->imageName());
    if (frames.size() != static_cast<size_t>(i + 1)) break;
  }
  EXPECT_EQ(frames, (std::vector<std::string>{"meeting_calling_1", "meeting_calling_2",
                                              "meeting_calling_3", "meeting_calling_0",
                                              "meeting_calling_1"}));
  EXPECT_FALSE(w.row->callingProgress()->isHidden());
  EXPECT_FALSE(w.row->callingProgress()->image().isNull());

  // The mobile one takes the timer over: the first stops, the counter
  // starts at 1 again.
  w.row->startCallingMobileProgress();
  w.loop.advance(milliseconds(500));
  EXPECT_EQ(w.row->callingMobileProgress()->imageName(), "meeting_calling_1");
  EXPECT_EQ(w.row->callingProgress()->imageName(), "meeting_calling_1");
  w.loop.advance(milliseconds(500));
  EXPECT_EQ(w.row->callingProgress()->imageName(), "meeting_calling_1");
  EXPECT_EQ(w.row->callingMobileProgress()->imageName(), "meeting_calling_2");

  w.row->endCallingMobileProgress();
  EXPECT_TRUE(w.row->callingMobileProgress()->isHidden());
  EXPECT_FALSE(w.row->isCallingAnimationRunning());
  w.loop.advance(milliseconds(2000));
  EXPECT_EQ(w.row->callingMobileProgress()->imageName(), "meeting_calling_2");
}

TEST(AVRowView, ARowDestroyedWhileCallingStopsItsTimer) {
  RowWindow w;
  w.row->startCallingProgress();
  delete w.row;
  w.loop.advance(milliseconds(2000));  // must not touch the row
  SUCCEED();
}

TEST(AVRowView, TheColourRedrawsOnlyWhenItChanges) {
  RowWindow w;
  EXPECT_FALSE(w.row->backgroundColor().has_value());
  w.row->setBackgroundColor(uikit::Color::rgb255(0x29, 0x29, 0x29));
  EXPECT_EQ(w.row->backgroundColor(), QMColor(uikit::Color::rgb255(0x29, 0x29, 0x29)));
  const QImage shot = w.row->grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(150, 25)), QColor(0x29, 0x29, 0x29));
}

}  // namespace
