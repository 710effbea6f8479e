// The backgrounds: redraws only on a colour change, the hover and press
// colours, the bordered box, and the look after a move under a still
// pointer; on the kit's offscreen application.
#include "qmviews/qmview.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include "qmsdk/qmviewutils.h"
#include "qmviews/qmroundviews.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"

using uikit::Color;

namespace {

// Counts the redraws a view asks for.
template <class V>
class Counted : public V {
 public:
  using V::V;
  // Redraws asked for by the base constructor aren't counted, because virtual calls made there
  // don't reach this class yet.
  int redraws = 0;

 protected:
  // The call is passed on, so the view still redraws as usual while it is counted.
  void setNeedsDisplay() override {
    redraws++;
    V::setNeedsDisplay();
  }
};

// Puts the pointer where no test window is, before a window shows.
void parkPointer() { QCursor::setPos(QPoint(790, 590)); }

const Color kBlue = QMColorUtils::colorWithHex("#0079F2", 1);
const Color kHover = QMColorUtils::colorWithHex("#1A86F3", 1);
const Color kDown = QMColorUtils::colorWithHex("#B2D6FB", 1);

template <class V, class Set>
void expectRedrawOnlyOnChange(const char* name, Set set) {
  // The same checks run for several classes; the trace puts the class name into a failure message.
  SCOPED_TRACE(name);
  Counted<V> v;
  const int before = v.redraws;
  set(v, QMColor(kBlue));
  EXPECT_EQ(v.redraws, before + 1);
  set(v, QMColor(kBlue));
  EXPECT_EQ(v.redraws, before + 1);
  set(v, QMColor(Color::rgb255(0x00, 0x79, 0xF2, 0.5)));
  // The colour is the same blue, 00 79 F2, with half the alpha. It must count as a change, so
  // alpha is part of the comparison. Setting the blue twice stays at one redraw, and clearing the
  // colour makes the third.
  EXPECT_EQ(v.redraws, before + 2);
  set(v, std::nullopt);
  EXPECT_EQ(v.redraws, before + 3);
}

TEST(Backgrounds, RedrawOnlyWhenTheColourChanges) {
  auto plain = [](auto& v, const QMColor& c) { v.setBackgroundColor(c); };
  expectRedrawOnlyOnChange<QMView>("QMView", plain);
  expectRedrawOnlyOnChange<QMRoundView>("QMRoundView", plain);
  expectRedrawOnlyOnChange<QMRoomBackView>("QMRoomBackView", plain);
  expectRedrawOnlyOnChange<QMRoonBackView>("QMRoonBackView", plain);
  expectRedrawOnlyOnChange<QMNameAvatorView>("QMNameAvatorView", plain);
}

TEST(RoundView, HoverPressAndExitColours) {
  QMRoundView v;
  v.setBackgroundColor(std::nullopt, std::nullopt, 8);
  // A background that isn't given is drawn white, not left transparent.
  EXPECT_EQ(v.backgroundColor(), Color::white());
  v.mouseEntered();  // no hover colour: the background stays
  EXPECT_EQ(v.backgroundColor(), Color::white());
  v.setBackgroundColor(kBlue, kHover, kDown, 8);
  v.mouseEntered();
  EXPECT_EQ(v.backgroundColor(), kHover);
  QTest::mousePress(&v, Qt::LeftButton);
  // The pointer is still over the view, yet the pressed colour wins over the hover colour. Only
  // the exit brings back the normal background.
  EXPECT_EQ(v.backgroundColor(), kDown);  // stays until the pointer leaves
  v.mouseExited();
  EXPECT_EQ(v.backgroundColor(), kBlue);
  // Without a pressed colour a press changes nothing.
  v.setBackgroundColor(kBlue, kHover, 8);
  v.setDownColor(std::nullopt);
  v.mouseClick();
  EXPECT_EQ(v.backgroundColor(), kBlue);
}

TEST(RoundView, PressIsNotPassedOn) {
  struct Parent : QMView {
    int presses = 0;
    void mousePressEvent(QMouseEvent*) override { presses++; }
  } parent;
  parent.resize(200, 100);
  auto* round = new QMRoundView(&parent);
  round->setGeometry(10, 10, 50, 50);
  round->show();
  // A plain QWidget ignores a press, and Qt then offers it to the parent. The round view has to
  // accept it, or the parent's count would go up.
  QTest::mouseClick(round, Qt::LeftButton);
  EXPECT_EQ(parent.presses, 0);
}

TEST(RoundView, TakesItsLookAtOnceWhenResizedUnderAStillPointer) {
  uikittest::KitRunLoop loop;
  parkPointer();
  uikit::Window w(uikit::Size{300, 200});
  w.move(100, 100);
  auto* v = new QMRoundView(&w);
  v->setGeometry(10, 10, 40, 40);
  v->setBackgroundColor(kBlue, kHover, 6);
  w.makeKeyAndOrderFront();
  loop.runUntilIdle();
  // The pointer is at (120, 100) in the window. The view covers 10 to 50 both ways at first, so
  // the pointer is outside; at 200 by 150 it covers 10 to 210 and 10 to 160, so it is inside. The
  // pointer never moves after this, so the colour can only follow from the resize.
  QCursor::setPos(w.mapToGlobal(QPoint(120, 100)));
  loop.runUntilIdle();
  EXPECT_EQ(v->backgroundColor(), kBlue);
  v->resize(200, 150);
  loop.runUntilIdle();
  EXPECT_EQ(v->backgroundColor(), kHover);
  v->resize(40, 40);
  loop.runUntilIdle();
  EXPECT_EQ(v->backgroundColor(), kBlue);
}

TEST(RoundBox, StrokesTwoPointsForAZeroWidthAndReportsEntryAndExit) {
  QMRoundBox box;
  box.setLineColor(Color::black(), 0, Color::white(), 4);
  EXPECT_EQ(box.strokeWidth(), 2.0);
  box.setLineColor(Color::black(), 1.5, Color::white(), 4);
  EXPECT_EQ(box.strokeWidth(), 1.5);
  box.mouseEntered();  // no handlers: nothing
  std::string log;
  box.setMouseEnterHandler([&] { log += "enter "; });
  box.setMouseExitHandler([&] { log += "exit"; });
  box.mouseEntered();
  box.mouseExited();
  EXPECT_EQ(log, "enter exit");

  // Drawn: a zero width strokes a visible border; without a line colour the
  // border takes the fill colour.
  struct Case {
    QMColor line;
    double width;
    QRgb edge;
  };
  const Case cases[] = {
      {Color::black(), 0, qRgb(0, 0, 0)},
      {std::nullopt, 0, qRgb(0x0, 0x79, 0xF2)},
  };
  for (const Case& c : cases) {
    QMRoundBox b;
    b.resize(60, 40);
    b.setLineColor(c.line, c.width, kBlue, 0);
    const QImage img = b.grab().toImage();
    // The pixel at x 0, half way down, lies in the border, and (30, 20) is the middle of the 60 by
    // 40 box, well clear of a stroke 2 wide. The mask drops the alpha byte.
    EXPECT_EQ(img.pixel(0, 20) & 0xFFFFFF, c.edge & 0xFFFFFF);
    EXPECT_EQ(img.pixel(30, 20) & 0xFFFFFF, 0x0079F2u);
  }
}

TEST(Backgrounds, Screenshot) {
  uikittest::KitRunLoop loop;
  // With the pointer parked away, the round view shows its normal blue, which the pixel check at
  // the end expects, and not the hover colour.
  parkPointer();
  uikit::Window w(uikit::Size{420, 140});
  w.move(100, 100);
  auto* view = new QMView(&w);
  view->setGeometry(0, 0, 420, 140);
  view->setBackgroundColor(QMColorUtils::colorWithHex("#1F3858", 0.06));
  auto* round = new QMRoundView(view);
  round->setGeometry(10, 10, 90, 50);
  round->setBackgroundColor(kBlue, kHover, 10);
  auto* box = new QMRoundBox(view);
  box->setGeometry(110, 10, 90, 50);
  box->setLineColor(QMColorUtils::colorWithHex("#F04631", 1), 0, Color::white(), 10);
  auto* room = new QMRoomBackView(view);
  room->setGeometry(210, 10, 90, 50);
  room->setBackgroundColor(QMColorUtils::colorWithHex("#1793E6", 1), 6);
  auto* roon = new QMRoonBackView(view);
  roon->setGeometry(310, 10, 90, 50);
  roon->setBackgroundColor(std::nullopt, 6);
  auto* search = new QMSearchBackView(view);
  search->setGeometry(10, 75, 190, 50);
  auto* dialog = new QMDialogView(view);
  dialog->setGeometry(0, 0, 300, 140);
  // Created last, the dialog would lie on top of its siblings and cover the very pixels checked
  // below; lowered, it is drawn behind them.
  dialog->lower();
  w.makeKeyAndOrderFront();
  loop.runUntilIdle();
  const std::string shot = uikittest::saveScreenshot(&w, uikittest::screenshotName("common backgrounds"));
  EXPECT_TRUE(uikittest::drewSomething(shot));
  const QImage img(QString::fromStdString(shot));
  // Both pixels are centres: 10 + 45 = 55 for the round view and 210 + 45 = 255 for the room view,
  // with 10 + 25 = 35 down. They are read from the saved file, so the saving is checked as well.
  EXPECT_EQ(img.pixel(55, 35) & 0xFFFFFF, 0x0079F2u);
  EXPECT_EQ(img.pixel(255, 35) & 0xFFFFFF, 0x1793E6u);
}

}  // namespace
