/*
 * Drives the kit's buttons, labels, views and page view with synthetic clicks and keys, then
 * checks their state, the actions they call and the pixels they draw. Drawing is checked by
 * rendering into an image over a known ground, and for labels by comparing with one made afresh.
 * The repaint tests instead install event filters that record paint events, and do so after the
 * window is exposed, so that its first paint does not count. Where waiting matters, a KitRunLoop
 * supplies the clock and the test moves it forward by hand.
 */
#include "uikit/controls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>
#include <functional>

#include "foundation/main_queue.h"
#include "uikit/page_view.h"
#include "uikit/text_field.h"
#include "uikit/view.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"

using namespace uikit;

namespace {

TEST(CheckBox, ClicksGoOnFromOffOrMixedAndOffFromOnThenCallTheAction) {
  struct Case {
    ControlState before;
    ControlState after;
  };
  const Case cases[] = {{ControlState::kOff, ControlState::kOn},
                        {ControlState::kOn, ControlState::kOff},
                        {ControlState::kMixed, ControlState::kOn}};
  for (const Case& c : cases) {
    CheckBox box("记住密码");
    box.resize(120, 24);
    box.setState(c.before);
    std::vector<ControlState> seen;
    // The action reads the state back from the box, so the recorded list shows both how often it
    // ran and that the new state was already in place when it did.
    box.setAction([&] { seen.push_back(box.state()); });
    uikittest::click(&box);
    EXPECT_EQ(box.state(), c.after);
    EXPECT_EQ(seen, std::vector<ControlState>{c.after});  // once, after the change
  }
}

TEST(CheckBox, SettingTheStateInCodeCallsNothing) {
  CheckBox box;
  int calls = 0;
  box.setAction([&] { calls++; });
  box.setState(ControlState::kMixed);
  // Qt's own check state has to follow, since that is what the widget is drawn from.
  EXPECT_EQ(box.checkState(), Qt::PartiallyChecked);
  box.setState(ControlState::kOn);
  EXPECT_EQ(box.checkState(), Qt::Checked);
  EXPECT_EQ(calls, 0);
}

TEST(RadioButton, AGroupKeepsOneOnAndShowsMixedAsOff) {
  // The two buttons form a group by having the same parent; nothing else ties them together.
  View group;
  auto* automatic = new RadioButton("自动", &group);
  auto* manual = new RadioButton("手动", &group);
  automatic->setGeometry(0, 0, 100, 24);
  manual->setGeometry(0, 30, 100, 24);
  automatic->setState(ControlState::kOn);
  manual->setState(ControlState::kMixed);
  // Mixed has no counterpart in a Qt radio button, so it shows as unchecked while state() still
  // reports what was set.
  EXPECT_FALSE(manual->isChecked());
  EXPECT_EQ(manual->state(), ControlState::kMixed);
  uikittest::click(manual);
  EXPECT_EQ(manual->state(), ControlState::kOn);
  EXPECT_EQ(automatic->state(), ControlState::kOff);
  // Code may turn both off, as the settings window does before it chooses.
  manual->setState(ControlState::kOff);
  // Qt by itself refuses to uncheck the checked button of an exclusive group, so turning the last
  // one off in code needs more than a plain setChecked(false).
  EXPECT_FALSE(manual->isChecked());
  EXPECT_FALSE(automatic->isChecked());
}

TEST(PushButton, StaysOffUnlessItToggles) {
  PushButton plain("登录");
  int clicks = 0;
  plain.setAction([&] { clicks++; });
  plain.resize(80, 30);
  uikittest::click(&plain);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(plain.state(), ControlState::kOff);
  // Without toggling there is no on state to hold, so the request is dropped rather than kept for
  // later.
  plain.setState(ControlState::kOn);
  EXPECT_EQ(plain.state(), ControlState::kOff);
  PushButton toggle("telnet");
  toggle.resize(80, 30);
  toggle.setToggles(true);
  uikittest::click(&toggle);
  EXPECT_EQ(toggle.state(), ControlState::kOn);
  plain.setEnabled(false);
  uikittest::click(&plain);
  // Still 1 from the first click: the disabled button did not call its action.
  EXPECT_EQ(clicks, 1);
}

TEST(PushButton, AStyleDrawsItsBackingAndDimsWhenDisabled) {
  // Inside a window, as buttons are: a top-level button paints its styled
  // backing twice (once as the window's), which doubles a translucent one.
  QWidget host;
  host.resize(120, 40);
  PushButton button("登录", &host);
  button.resize(120, 40);
  ButtonStyle style;
  style.background = Color::rgb255(0, 140, 205);
  style.title = Color::white();
  style.cornerRadius = 4;
  button.setButtonStyle(style);
  auto centreLeft = [&] {
    QImage img(host.size(), QImage::Format_ARGB32);
    img.fill(Qt::white);
    // DrawChildren alone leaves out the host's own background, so the white fill stays as the
    // ground under the button.
    host.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    // The sampled point is at mid-height near the left edge: clear of the 4-pixel corners and of a
    // centred title.
    return QColor(img.pixel(8, 20));
  };
  const QColor on = centreLeft();
  EXPECT_NEAR(on.red(), 0, 3);
  EXPECT_NEAR(on.green(), 140, 3);
  EXPECT_NEAR(on.blue(), 205, 3);
  button.setEnabled(false);
  const QColor off = centreLeft();
  // Red is 0 in the style's background; at half strength over white it comes to about 128, well
  // above the bound of 100.
  EXPECT_GT(off.red(), 100) << "half the blue over white";
  // Being styled, disabled and enabled again must not cost the button its click handling.
  int clicks = 0;
  button.setAction([&] { clicks++; });
  button.setEnabled(true);
  uikittest::click(&button);
  EXPECT_EQ(clicks, 1);
}

TEST(Label, UnderlinesAndSpacesItsLines) {
  Label label("第一行\n第二行 & <b>");
  label.setFixedWidth(200);
  // Measured before any spacing is set, as the base for the height check below.
  const int plain = label.sizeHint().height();
  label.setUnderline(true);
  EXPECT_TRUE(label.font().underline());
  label.setLineSpacing(12);
  // Line spacing is drawn through rich text, so the characters & and < in the text must be escaped
  // on the way in, or <b> would vanish as a tag.
  EXPECT_EQ(label.textFormat(), Qt::RichText);
  // Two lines have one gap between them, so 12 of spacing should add about 12; the bound of 10
  // leaves room for font rounding.
  EXPECT_GE(label.sizeHint().height(), plain + 10);
  EXPECT_EQ(label.stringValue(), "第一行\n第二行 & <b>");  // the text, not its markup
  label.setLineSpacing(0);
  EXPECT_EQ(label.textFormat(), Qt::PlainText);
  // Back in plain text, Qt's text() must hold the raw string again and not the escaped markup.
  EXPECT_EQ(label.text().toStdString(), "第一行\n第二行 & <b>");
}

// A label keeps the picture of its text between repaints; every change of
// what the text looks like must show, as it does on a label made afresh.
// The label as its window draws it, over a grey ground.
QImage LabelShot(Label& label) {
  // The host takes the label's size, so the picture covers exactly the label, which sits at the
  // host's origin.
  QWidget host;
  host.resize(label.size());
  label.setParent(&host);
  QImage img(host.size(), QImage::Format_ARGB32);
  img.fill(Qt::darkGray);
  host.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
  // The label must leave the host before the host is destroyed: a QWidget deletes its children,
  // and the labels passed in live on the caller's stack.
  label.setParent(nullptr);
  return img;
}

TEST(Label, ShowsEveryChangeOfItsLookAsAFreshLabelDoes) {
  struct Case {
    const char* name;
    std::function<void(Label&)> change;
  };
  const Case cases[] = {
      {"text", [](Label& l) { l.setStringValue("李四 主持人"); }},
      {"colour", [](Label& l) { l.setTextColor(Color::rgb255(255, 0, 0)); }},
      {"font size", [](Label& l) { setFontSize(&l, 16); }},
      {"bold", [](Label& l) { setFontSize(&l, 0, true); }},
      {"underline", [](Label& l) { l.setUnderline(true); }},
      {"alignment", [](Label& l) { l.setTextAlignment(TextAlignment::kRight); }},
      {"narrower, elided", [](Label& l) { l.resize(40, l.height()); }},
      {"background", [](Label& l) { l.setBackgroundColor(Color::rgb255(0, 0, 255)); }},
      {"Qt text", [](Label& l) { l.setText("00:12:34"); }},
      {"picture in place of the text", [](Label& l) {
         QPixmap picture(12, 12);
         picture.fill(Qt::green);
         l.setPixmap(picture);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Label kept("张三 (我)");
    kept.resize(160, 24);
    kept.setTextColor(Color::white());
    const QImage before = LabelShot(kept);
    // The second shot may come from the kept picture, and must not differ from the first in a
    // single pixel.
    EXPECT_EQ(LabelShot(kept), before) << "unchanged, drawn the same";
    // The same change goes to a label that has already been drawn and to one that has not. If a
    // setter failed to drop the kept picture, the first would still show the old look and the two
    // shots would differ.
    c.change(kept);
    Label fresh("张三 (我)");
    fresh.resize(160, 24);
    fresh.setTextColor(Color::white());
    c.change(fresh);
    const QImage after = LabelShot(kept);
    // Guards the comparison that follows: a change that altered nothing would make both labels
    // equal without proving anything.
    EXPECT_NE(after, before) << "the change shows";
    EXPECT_EQ(after, LabelShot(fresh));
    EXPECT_EQ(kept.toolTip(), fresh.toolTip());
  }
  // And a text that fits looks as Qt's own label draws it.
  Label ours("张三 (我) 00:12:34");
  QLabel qt("张三 (我) 00:12:34");
  for (QLabel* l : {static_cast<QLabel*>(&ours), &qt}) {
    l->resize(200, 30);
    setFontSize(l, 13, true);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  }
  ours.setTextColor(Color::white());
  // QLabel has no text colour setter of the kit's kind, so it borrows the palette in which our
  // label keeps its white.
  qt.setPalette(ours.palette());
  auto direct = [](QLabel& label) {
    QImage img(label.size(), QImage::Format_ARGB32);
    img.fill(Qt::darkGray);
    // These labels have no parent and are rendered as top-level widgets; empty flags keep the
    // window background from covering the grey ground.
    label.render(&img, QPoint(), QRegion(), QWidget::RenderFlags());
    return img;
  };
  EXPECT_EQ(direct(ours), direct(qt));
}

// A label that goes back and forth between two texts draws each from its
// kept picture, and each time as a label made afresh with that text does.
TEST(Label, GoesBackToTheLookBeforeWithoutLayingItOutAgain) {
  auto freshShot = [](const char* text, Color color) {
    Label fresh(text);
    fresh.resize(160, 24);
    fresh.setTextColor(color);
    return LabelShot(fresh);
  };
  const char* muted = "张三 已被静音";
  const char* unmuted = "张三 已解除静音";
  Label label(muted);
  label.resize(160, 24);
  label.setTextColor(Color::white());
  // Three turns draw six times, yet there are two distinct looks, so the layout count afterwards
  // must be 2 and not 6.
  for (int turn = 0; turn < 3; ++turn) {
    SCOPED_TRACE(turn);
    label.setStringValue(muted);
    EXPECT_EQ(LabelShot(label), freshShot(muted, Color::white()));
    label.setStringValue(unmuted);
    EXPECT_EQ(LabelShot(label), freshShot(unmuted, Color::white()));
  }
  EXPECT_EQ(label.textLayouts(), 2);
  // A third look pushes the oldest out; the two latest stay kept.
  label.setTextColor(Color::rgb255(255, 0, 0));
  EXPECT_EQ(LabelShot(label), freshShot(unmuted, Color::rgb255(255, 0, 0)));
  // Colour is part of the look: the same text in red needs a layout of its own, the third. It
  // displaces the white muted text, which was drawn longest ago.
  EXPECT_EQ(label.textLayouts(), 3);
  label.setTextColor(Color::white());
  EXPECT_EQ(LabelShot(label), freshShot(unmuted, Color::white()));
  // White unmuted was one of the two latest looks, so it comes back without a layout.
  EXPECT_EQ(label.textLayouts(), 3);
  label.setStringValue(muted);
  EXPECT_EQ(LabelShot(label), freshShot(muted, Color::white()));
  // White muted was pushed out by the red look, so it has to be laid out again, which makes 4.
  EXPECT_EQ(label.textLayouts(), 4);
}

// Going back and forth between two texts, a shown label asks for the
// repaint of where either text lies, not of its whole width (what lies
// beneath repaints with it), also when it goes away and back before a
// repaint; a new text repaints it whole.
TEST(Label, GoingBackRepaintsOnlyWhereEitherTextLies) {
  struct Paints : QObject {
    QRegion region;
    bool eventFilter(QObject*, QEvent* e) override {
      // Regions add up over all paint events until settle() clears them, so a repaint split into
      // several events is still seen whole.
      if (e->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(e)->region();
      // Returning false passes the event on; the label must still paint, or its kept pictures
      // would not be the ones under test.
      return false;
    }
  } paints;
  QWidget host;
  host.resize(420, 40);
  Label label("张三 已被静音", &host);
  label.setGeometry(10, 8, 400, 24);
  label.setTextColor(Color::white());
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  // Installed after the window is exposed, and settle() clears the region first, so the opening
  // paint is not taken for one caused by a text.
  label.installEventFilter(&paints);
  const auto settle = [&] {
    paints.region = QRegion();
    // Delivers the pending repaint request at once, so one call stands for one frame. Without a
    // pending request nothing is painted and the rectangle comes back empty.
    QCoreApplication::sendPostedEvents(&host, QEvent::UpdateRequest);
    return paints.region.boundingRect();
  };
  // Where a text lies, from a label made afresh with it.
  const auto inked = [](const char* text) {
    Label fresh(text);
    fresh.resize(400, 24);
    fresh.setTextColor(Color::white());
    QImage img(fresh.size(), QImage::Format_ARGB32);
    // Over a transparent ground, a pixel with any alpha belongs to the text, and the union of
    // those pixels is where the text lies.
    img.fill(Qt::transparent);
    static_cast<QWidget&>(fresh).render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    QRect r;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (qAlpha(img.pixel(x, y)) != 0) r |= QRect(x, y, 1, 1);
    return r;
  };
  const char* texts[] = {"张三 已被静音", "张三 已解除静音"};
  // The label has so far shown texts[0], so texts[1] is new to it and its extent is not yet known.
  label.setStringValue(texts[1]);
  EXPECT_EQ(settle(), label.rect()) << "a new text";
  const QRect both = inked(texts[0]) | inked(texts[1]);
  ASSERT_FALSE(both.isEmpty());
  // The texts together must be narrower than half the 400-wide label; otherwise the width checks
  // below could not tell a partial repaint from a whole one.
  ASSERT_LT(both.width(), 200);
  for (int turn = 0; turn < 4; ++turn) {
    SCOPED_TRACE(turn);
    // The label shows texts[1] when the loop starts, so turn 0 already changes the text, and so
    // does each turn after it.
    label.setStringValue(texts[turn % 2]);
    const QRect painted = settle();
    // The old text must be erased as well as the new one drawn, so the repaint has to cover both
    // extents.
    EXPECT_TRUE(painted.contains(both)) << "both texts repaint whole";
    EXPECT_LT(painted.width(), label.width() / 2);
  }
  // Away and back before a repaint (two notices within one frame).
  label.setStringValue(texts[0]);
  // The label ends on the text already on screen, but the repaint asked for by the first change is
  // still pending and must stay narrow too.
  label.setStringValue(texts[1]);
  const QRect painted = settle();
  EXPECT_TRUE(painted.contains(inked(texts[1])));
  EXPECT_LT(painted.width(), label.width() / 2) << "away and back";
  label.setStringValue(texts[1]);
  EXPECT_TRUE(settle().isEmpty()) << "the same text again repaints nothing";
  label.setStringValue("李四 已被静音");
  EXPECT_EQ(settle(), label.rect()) << "a third text";
}

// A label that repaints with its window waits for the window's next repaint
// (a video's frame beside it) and shares its pass; with no frame coming it
// repaints alone once kWindowRepaintWait has passed.
TEST(Label, ANewTextRepaintsWithTheWindowsNextRepaint) {
  using namespace std::chrono_literals;
  // Supplies the clock that the label's waiting time runs on, so the waits below are exact and
  // take no real time.
  uikittest::KitRunLoop loop;
  struct Counts : QObject {
    int passes = 0;
    int labelPaints = 0;
    int videoPaints = 0;
    QRect labelPainted;
    QObject* label = nullptr;
    QObject* video = nullptr;
    bool eventFilter(QObject* o, QEvent* e) override {
      // Qt sends UpdateRequest to the top-level widget, so on the host each one stands for one
      // repaint pass of the whole window.
      if (e->type() == QEvent::UpdateRequest) passes++;
      if (e->type() == QEvent::Paint && o == label) {
        labelPaints++;
        labelPainted = static_cast<QPaintEvent*>(e)->region().boundingRect();
      }
      if (e->type() == QEvent::Paint && o == video) videoPaints++;
      return false;
    }
  } counts;
  QWidget host;
  host.resize(420, 120);
  QWidget video(&host);
  video.setGeometry(0, 0, 420, 80);
  Label label("张三 已被静音", &host);
  label.setGeometry(10, 88, 400, 24);
  label.setTextColor(Color::white());
  label.setRepaintsWithWindow(true);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  // Lets the repaints caused by showing the window finish before the filters go in, so the
  // counters start from a settled window.
  loop.runUntilIdle();
  counts.label = &label;
  counts.video = &video;
  host.installEventFilter(&counts);
  label.installEventFilter(&counts);
  video.installEventFilter(&counts);

  label.setStringValue("张三 已解除静音");
  loop.runUntilIdle();
  EXPECT_EQ(counts.passes, 0) << "the text alone starts no pass";
  // Stands for a video frame arriving; the pass it starts should take the waiting label along.
  video.update();
  loop.runUntilIdle();
  EXPECT_EQ(counts.passes, 1);
  EXPECT_EQ(counts.videoPaints, 1);
  EXPECT_EQ(counts.labelPaints, 1) << "the label paints in the frame's pass";
  // A label timer left over from the text change would be due within kWindowRepaintWait from now.
  // Either there is no deadline at all, or the next one lies further off and is not the label's.
  const std::optional<uint64_t> next = foundation::mainqueue::nextDeadlineNs();
  EXPECT_FALSE(next && *next <= loop.clock().MonotonicNs() +
                                           std::chrono::nanoseconds(kWindowRepaintWait).count())
      << "the pass leaves no timer to wake the loop for nothing";
  loop.advance(30ms);
  EXPECT_EQ(counts.passes, 1) << "nothing is left to repaint later";

  // The next text waits its own whole time, not what is left of the last.
  label.setStringValue("张三 已被静音");
  // Stops one millisecond short of the wait. Were the time still counted from the earlier text,
  // the label would have repainted by now.
  loop.advance(kWindowRepaintWait - 1ms);
  EXPECT_EQ(counts.labelPaints, 1) << "no frame yet: the label waits";
  EXPECT_EQ(counts.passes, 1);
  loop.advance(1ms);
  EXPECT_EQ(counts.labelPaints, 2) << "no frame came: it repaints alone";
  EXPECT_EQ(counts.passes, 2);
  // The video keeps its count of 1: the label's own pass does not repaint its neighbour.
  EXPECT_EQ(counts.videoPaints, 1);
  // Back to a text it showed: only where either text lies, not what lies
  // beneath the label's whole width (a toast strip reaches past the video).
  EXPECT_LT(counts.labelPainted.width(), label.width() / 2);
}

TEST(View, PaintsItsBackgroundCornerRadiusAndBorder) {
  View v;
  v.resize(40, 40);
  v.setBackgroundColor(Color::black(0.7));
  v.setCornerRadius(10);
  v.setBorder(2, Color::rgb(1, 0, 0));
  QImage img(v.size(), QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  // The view is drawn over full transparency, so the alpha read below is the view's own and not
  // mixed with a ground.
  v.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);  // outside the rounded corner
  const QColor mid = img.pixelColor(20, 20);
  // Alpha is stored in 8 bits, so 0.7 cannot be held exactly; the tolerance covers the rounding.
  EXPECT_NEAR(mid.alphaF(), 0.7, 0.02);
  // The middle of the top edge lies within the 2-pixel border and away from the rounded corners.
  EXPECT_GT(img.pixelColor(20, 0).red(), 200);  // the border
}

TEST(View, ReturnOrKeypadEnterInAFieldClicksTheDefaultButtonWhileItCanBeClicked) {
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool autoRepeat;
    bool enabled;
    bool shown;
    int clicks;
  };
  const Case cases[] = {
      {"return", Qt::Key_Return, Qt::NoModifier, false, true, true, 1},
      {"keypad enter", Qt::Key_Enter, Qt::KeypadModifier, false, true, true, 1},
      {"held return", Qt::Key_Return, Qt::NoModifier, true, true, true, 0},
      {"backspace", Qt::Key_Backspace, Qt::NoModifier, false, true, true, 0},
      {"other key", Qt::Key_A, Qt::NoModifier, false, true, true, 0},
      {"disabled button", Qt::Key_Return, Qt::NoModifier, false, false, true, 0},
      {"hidden button", Qt::Key_Return, Qt::NoModifier, false, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window window;
    auto* root = new View();
    auto* group = new View(root);  // the field one view further down
    // The default button is set on root, but the key goes to a field two levels down, so the press
    // has to climb through the group before root can act on it.
    auto* field = new TextField(group);
    auto* button = new PushButton("登录", root);
    int clicks = 0;
    button->setAction([&] { clicks++; });
    root->setDefaultButton(button);
    EXPECT_TRUE(button->isDefault());
    button->setEnabled(c.enabled);
    button->setHidden(!c.shown);
    window.setContentSize(Size{200, 100});
    root->setParent(&window);
    window.makeKeyAndOrderFront();
    uikittest::typeText(field, "zs");
    // Built by hand because the held-key case needs the auto-repeat flag set on the event.
    QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, QString(), c.autoRepeat);
    QApplication::sendEvent(field, &press);
    uikittest::processEvents();
    EXPECT_EQ(clicks, c.clicks);
    // Null takes the role away, and the button itself must then stop reporting that it is the
    // default.
    root->setDefaultButton(nullptr);
    EXPECT_FALSE(button->isDefault());
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field, &again);
    // The count stays at the case's own number, 0 or 1, as the second Return adds nothing.
    EXPECT_EQ(clicks, c.clicks) << "no default button, no click";
  }
}

TEST(PageView, ShowsThePageAsItReadsNotItsMarkupAndScrollsALongOne) {
  Window window;
  auto* page = new PageView(&window);
  page->setFrame(Rect{0, 0, 300, 120});
  window.setContentSize(Size{300, 120});
  window.makeKeyAndOrderFront();
  page->setPage("<html><body><h3>隐私政策</h3><p>第一段 &amp; <b>粗体</b></p><p>&lt;p&gt; 是文字</p></body></html>");
  // Each block becomes a line of its own and entities are decoded once: &lt;p&gt; reads as the
  // text <p> and is not taken for a tag.
  EXPECT_EQ(page->plainText(), "隐私政策\n第一段 & 粗体\n<p> 是文字");
  uikittest::typeText(page, "x");
  EXPECT_EQ(page->plainText(), "隐私政策\n第一段 & 粗体\n<p> 是文字") << "read-only";
  const std::string shot = uikittest::saveScreenshot(&window, uikittest::screenshotName("page-view"));
  EXPECT_TRUE(uikittest::drewSomething(shot));
  std::string longPage = "<p>";
  // Sixty copies of a six-character sentence make one paragraph of 360 characters, which wraps to
  // more lines than a 300 by 120 view can hold.
  for (int i = 0; i < 60; i++) longPage += "很长的一页。";
  page->setPage(longPage + "</p>");
  uikittest::processEvents();
  // A maximum above 0 means that the laid-out page is taller than the visible part.
  EXPECT_GT(page->verticalScrollBar()->maximum(), 0);
}

}  // namespace
