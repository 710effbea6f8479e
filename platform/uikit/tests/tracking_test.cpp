#include "uikit/tracking.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <string>
#include <vector>

#include "uikit/view.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"

using namespace uikit;

namespace {

struct Recorder {
  std::string log;
  void attach(TrackingArea* area) {
    area->setEnteredHandler([this] { log += "E"; });
    area->setExitedHandler([this] { log += "X"; });
    area->setMovedHandler([this](Point p) { log += "M" + std::to_string(p.x) + "," + std::to_string(p.y); });
  }
};

void sendMove(QWidget* to, QPoint at) {
  QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(to->mapToGlobal(at)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(to, &move);
}

TEST(Tracking, ReportsEntryExitAndMovesWhenAsked) {
  uikittest::KitRunLoop loop;
  Window w(Size{300, 200});
  auto* moves = new View(&w);
  moves->setGeometry(10, 10, 100, 100);
  auto* still = new View(&w);
  still->setGeometry(150, 10, 100, 100);
  w.makeKeyAndOrderFront();
  QCursor::setPos(w.mapToGlobal(QPoint(290, 190)));
  loop.runUntilIdle();
  Recorder a, b;
  a.attach(new TrackingArea(moves, true));
  b.attach(new TrackingArea(still, false));
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(moves->mapToGlobal(QPoint(5, 5))));
  QApplication::sendEvent(moves, &enter);
  sendMove(moves, QPoint(7, 9));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(moves, &leave);
  QApplication::sendEvent(still, &enter);
  sendMove(still, QPoint(7, 9));
  QApplication::sendEvent(still, &leave);
  EXPECT_EQ(a.log, "EM7,9X");
  EXPECT_EQ(b.log, "EX");
}

// A view's handlers reach its subclass; QWidget's destructor still sends
// the leave of a view under the pointer after that part is gone.
class HoverView : public View {
 public:
  HoverView(QWidget* parent, std::string* log) : View(parent), log_(log) {
    auto* area = new TrackingArea(this, false);
    area->setEnteredHandler([this] { *log_ += alive_ ? "E" : "e!"; });
    area->setExitedHandler([this] { *log_ += alive_ ? "X" : "x!"; });
  }
  ~HoverView() override { alive_ = false; }

 private:
  std::string* log_;
  bool alive_ = true;
};

TEST(Tracking, AViewDestroyedUnderThePointerRunsNoHandlerAfterItsSubclassIsGone) {
  uikittest::KitRunLoop loop;
  Window w(Size{300, 200});
  std::string log;
  auto* view = new HoverView(&w, &log);
  view->setGeometry(10, 10, 100, 100);
  w.makeKeyAndOrderFront();
  QCursor::setPos(view->mapToGlobal(QPoint(50, 50)));
  loop.runUntilIdle();
  view->setAttribute(Qt::WA_UnderMouse, true);
  delete view;
  loop.runUntilIdle();
  EXPECT_EQ(log.find('!'), std::string::npos) << log;
}

TEST(Tracking, AViewMovedOrResizedUnderAStillPointerTakesItsStateAtOnce) {
  uikittest::KitRunLoop loop;
  Window w(Size{300, 200});
  auto* view = new View(&w);
  view->setGeometry(10, 10, 50, 50);
  w.makeKeyAndOrderFront();
  loop.runUntilIdle();
  QCursor::setPos(w.mapToGlobal(QPoint(100, 100)));
  auto* area = new TrackingArea(view, false);
  Recorder r;
  r.attach(area);
  // Qt may add its own entry or exit for a widget moved under the pointer;
  // the refresh runs either way and has the last word.
  view->resize(120, 120);  // now under the pointer
  loop.runUntilIdle();
  ASSERT_FALSE(r.log.empty());
  EXPECT_EQ(r.log.find('X'), std::string::npos);
  EXPECT_TRUE(area->pointerInside());
  r.log.clear();
  view->move(150, 10);  // away from it
  loop.runUntilIdle();
  ASSERT_FALSE(r.log.empty());
  EXPECT_EQ(r.log.find('E'), std::string::npos);
  EXPECT_FALSE(area->pointerInside());
  // Without Qt's events the refresh alone decides.
  r.log.clear();
  QCursor::setPos(view->mapToGlobal(QPoint(5, 5)));
  area->refresh();
  EXPECT_EQ(r.log, "E");
  const int before = area->refreshCount();
  view->setGeometry(view->geometry());  // no change, no refresh
  loop.runUntilIdle();
  EXPECT_EQ(area->refreshCount(), before);
}

// A page that shows brings a tracked view per row: each asking the display
// server where the pointer is (on X a round trip to a server that may be
// busy) held a tab's switch for as many answers.
TEST(Tracking, ViewsShownTogetherTakeTheirStatesFromOneReadingOfThePointer) {
  uikittest::KitRunLoop loop;
  constexpr int kRows = 20;
  constexpr int kRowHeight = 20;
  constexpr int kUnderThePointer = 5;
  Window w(Size{300, kRows * kRowHeight});
  auto* page = new View(&w);
  page->setGeometry(0, 0, 300, kRows * kRowHeight);
  page->hide();
  std::vector<TrackingArea*> rows;
  for (int i = 0; i < kRows; ++i) {
    auto* row = new View(page);
    row->setGeometry(0, i * kRowHeight, 300, kRowHeight);
    rows.push_back(new TrackingArea(row, false));
  }
  w.makeKeyAndOrderFront();
  QCursor::setPos(w.mapToGlobal(QPoint(150, kUnderThePointer * kRowHeight + kRowHeight / 2)));
  loop.runUntilIdle();
  const int before = TrackingArea::pointerReads();
  page->show();
  loop.runUntilIdle();
  EXPECT_EQ(TrackingArea::pointerReads() - before, 1);
  for (int i = 0; i < kRows; ++i) EXPECT_EQ(rows[i]->pointerInside(), i == kUnderThePointer) << "row " << i;
}

TEST(Cursor, CursorRectanglesShowTheHandOrTheArrow) {
  View v;
  EXPECT_EQ(cursorOf(&v), Cursor::kArrow);
  setCursor(&v, Cursor::kPointingHand);
  EXPECT_EQ(cursorOf(&v), Cursor::kPointingHand);
  EXPECT_EQ(v.cursor().shape(), Qt::PointingHandCursor);
  setCursor(&v, Cursor::kArrow);
  EXPECT_EQ(v.cursor().shape(), Qt::ArrowCursor);
  setCursor(nullptr, Cursor::kArrow);
  EXPECT_EQ(cursorOf(nullptr), Cursor::kArrow);
}

}  // namespace
