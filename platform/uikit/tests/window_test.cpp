#include "uikit/window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <functional>

#include "uikit/application.h"
#include "uikit/controls.h"
#include "uikit/desktop.h"
#include "uikit/text_field.h"
#include "uikit/view_controller.h"
#include "uikittest/kit_test.h"

using namespace uikit;

namespace {

class Counting : public WindowController {
 public:
  int loads = 0, didLoads = 0;

 protected:
  std::unique_ptr<Window> loadWindow() override {
    loads++;
    return std::make_unique<Window>(Size{320, 200});
  }
  void windowDidLoad() override {
    didLoads++;
    window()->setTitle("设置");
  }
};

TEST(WindowController, BuildsItsWindowOnFirstUseAndBringsItToTheFront) {
  uikittest::KitRunLoop loop;
  Counting wc;
  EXPECT_FALSE(wc.isWindowLoaded());
  Window* w = wc.window();
  EXPECT_EQ(wc.window(), w);
  EXPECT_EQ(wc.loads, 1);
  EXPECT_EQ(wc.didLoads, 1);
  EXPECT_EQ(w->title(), "设置");
  wc.showWindow();
  loop.runUntilIdle();
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->isKeyWindow());
  int closes = 0;
  w->setWillCloseHandler([&] { closes++; });
  wc.close();
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(closes, 1);
}

TEST(Window, CentresOnItsScreenAndOrdersOut) {
  uikittest::KitRunLoop loop;
  Window w(Size{200, 100});
  w.makeKeyAndOrderFront();
  w.center();
  loop.runUntilIdle();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE(std::abs(w.geometry().center().x() - area.center().x()), 1);
  EXPECT_LE(std::abs(w.geometry().center().y() - area.center().y()), 1);
  w.orderOut();
  EXPECT_FALSE(w.isVisible());
}

TEST(Window, HidesTitleBarButtonsOneByOne) {
  struct Case {
    std::vector<TitleBarButton> hidden;
    bool close, minimize, zoom;
  };
  const Case cases[] = {
      {{}, true, true, true},
      {{TitleBarButton::kZoom}, true, true, false},
      {{TitleBarButton::kZoom, TitleBarButton::kMinimize}, true, false, false},
      {{TitleBarButton::kZoom, TitleBarButton::kMinimize, TitleBarButton::kClose}, false, false,
       false},
  };
  for (const Case& c : cases) {
    Window w;
    w.makeKeyAndOrderFront();
    for (TitleBarButton b : c.hidden) w.setTitleBarButtonHidden(b, true);
    const Qt::WindowFlags f = w.windowFlags();
    EXPECT_EQ(bool(f & Qt::WindowCloseButtonHint), c.close);
    EXPECT_EQ(bool(f & Qt::WindowMinimizeButtonHint), c.minimize);
    EXPECT_EQ(bool(f & Qt::WindowMaximizeButtonHint), c.zoom);
    EXPECT_EQ(w.isTitleBarButtonHidden(TitleBarButton::kZoom), !c.zoom);
    EXPECT_TRUE(w.isVisible());  // changing the hints keeps it on screen
  }
}

TEST(Window, PaintsItsBackgroundOrIsTransparent) {
  Window white;
  white.setBackgroundColor(Color::white());
  EXPECT_EQ(white.palette().color(QPalette::Window), QColor(Qt::white));
  EXPECT_TRUE(white.autoFillBackground());
  Window clear;
  clear.setBackgroundColor(Color::clear());
  EXPECT_TRUE(clear.testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_FALSE(clear.autoFillBackground());
}

TEST(Window, MovesByADragOnItsBackgroundButNotOnAControl) {
  uikittest::KitRunLoop loop;
  Window w(Size{300, 200});
  auto* backdrop = new View(&w);
  backdrop->setGeometry(0, 0, 300, 200);
  auto* button = new PushButton("确定", backdrop);
  button->setGeometry(10, 10, 80, 30);
  w.makeKeyAndOrderFront();
  w.move(100, 100);
  loop.runUntilIdle();
  const std::string shot =
      uikittest::saveScreenshot(&w, uikittest::screenshotName("window-button-on-backdrop"));
  EXPECT_TRUE(uikittest::drewSomething(shot));
  auto drag = [&](QWidget* on) {
    const QPoint from(150, 150);
    QTest::mousePress(on, Qt::LeftButton, Qt::NoModifier, on == button ? QPoint(5, 5) : from);
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(40, 25)),
                     QPointF(on->mapToGlobal(from + QPoint(40, 25))), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &move);
    QTest::mouseRelease(on, Qt::LeftButton, Qt::NoModifier, from + QPoint(40, 25));
    loop.runUntilIdle();
  };
  drag(button);
  EXPECT_EQ(w.pos(), QPoint(100, 100));
  w.setMovableByWindowBackground(true);
  drag(button);
  EXPECT_EQ(w.pos(), QPoint(100, 100));
  drag(backdrop);
  EXPECT_EQ(w.pos(), QPoint(140, 125));
}

TEST(Window, ShowsTheApplicationsMainMenu) {
  Application* app = Application::shared();
  ASSERT_NE(app, nullptr);
  int abouts = 0;
  app->setMainMenu({Menu{"Nimbo", {MenuItem{"关于", "", [&] { abouts++; }},
                                   MenuItem::separatorItem(), MenuItem{"退出", "Ctrl+Q", nullptr}}}});
  Window w;
  w.setShowsMainMenu(true);
  auto* bar = w.findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->actions().size(), 1);
  QMenu* menu = bar->actions()[0]->menu();
  ASSERT_EQ(menu->actions().size(), 3);
  EXPECT_EQ(menu->actions()[2]->shortcut(), QKeySequence("Ctrl+Q"));
  menu->actions()[0]->trigger();
  EXPECT_EQ(abouts, 1);
  w.setShowsMainMenu(false);
  EXPECT_EQ(w.findChild<QMenuBar*>(), nullptr);
  app->setMainMenu({});
}

}  // namespace

namespace {

// Without a window manager no title bar is drawn: the kit's close control
// stands in for its close button, where the window has one.
TEST(Window, WithoutAWindowManagerItsOwnCloseControlClosesIt) {
  if (uikit::hasWindowManager()) GTEST_SKIP() << "a window manager draws the title bars here";
  struct Case {
    const char* name;
    bool hideClose;
    bool borderless;
    bool control;
  };
  const Case cases[] = {
      {"a plain window", false, false, true},
      {"its close button hidden", true, false, false},
      {"borderless", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uikittest::KitRunLoop loop;
    View content;
    content.resize(320, 200);
    // Content filling the window, added before and after: the control stays on top.
    Window w(Size{320, 200});
    auto* backdrop = new View(&w);
    backdrop->setGeometry(0, 0, 320, 200);
    backdrop->setBackgroundColor(Color::white());
    if (c.hideClose) w.setTitleBarButtonHidden(TitleBarButton::kClose, true);
    w.setBorderless(c.borderless);
    w.makeKeyAndOrderFront();
    auto* later = new View(&w);
    later->setGeometry(0, 0, 320, 200);
    later->show();
    loop.runUntilIdle();
    int closes = 0;
    w.setWillCloseHandler([&] { closes++; });
    QWidget* control = w.closeControl();
    ASSERT_EQ(control != nullptr, c.control);
    if (control == nullptr) continue;
    EXPECT_TRUE(control->isVisible());
    // In the top right corner, inside the window, and nothing covers it.
    EXPECT_GT(control->x(), 320 - 40);
    EXPECT_LT(control->y(), 12);
    EXPECT_EQ(w.childAt(control->geometry().center()), control);
    uikittest::saveScreenshot(&w, uikittest::screenshotName("window-kit-close-control"));
    uikittest::click(control);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(closes, 1);
  }
}

TEST(Window, EscapeClosesAWindowThatAsksForIt) {
  for (bool closes : {false, true}) {
    SCOPED_TRACE(closes ? "closes on Escape" : "stays");
    uikittest::KitRunLoop loop;
    Window w(Size{300, 160});
    auto* field = new TextField(&w);
    field->setGeometry(20, 20, 200, 28);
    w.setClosesOnEscape(closes);
    w.makeKeyAndOrderFront();
    loop.runUntilIdle();
    int closed = 0;
    w.setWillCloseHandler([&] { closed++; });
    uikittest::typeText(field, "ab");
    uikittest::pressKey(field, Qt::Key_Escape);
    EXPECT_EQ(w.isVisible(), !closes);
    EXPECT_EQ(closed, closes ? 1 : 0);
    // Another key closes nothing.
    if (!closes) {
      uikittest::pressKey(field, Qt::Key_Return);
      EXPECT_TRUE(w.isVisible());
    }
  }
}

// A window that answers Escape its own way gets the key instead of being
// closed, also when it closes on Escape otherwise.
TEST(Window, AnEscapeHandlerTakesEscapeInsteadOfTheClose) {
  uikittest::KitRunLoop loop;
  Window w(Size{300, 160});
  auto* field = new TextField(&w);
  field->setGeometry(20, 20, 200, 28);
  w.setClosesOnEscape(true);
  int answered = 0;
  w.setEscapeHandler([&] { answered++; });
  w.makeKeyAndOrderFront();
  loop.runUntilIdle();
  uikittest::pressKey(field, Qt::Key_Escape);
  EXPECT_EQ(answered, 1);
  EXPECT_TRUE(w.isVisible());
  w.setEscapeHandler({});
  uikittest::pressKey(field, Qt::Key_Escape);
  EXPECT_EQ(answered, 1);
  EXPECT_FALSE(w.isVisible());
}

// A frame from the bottom left of the screen lands there from the top
// left; one too low or too large keeps its top left on the usable screen.
TEST(Window, PlacedBesideAnotherItCoversNoneOfIt) {
  uikittest::KitRunLoop loop;
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  enum class Side { kRight, kLeft, kCentre };
  struct Case {
    const char* name;
    int panelX;      // from the usable area's left
    int panelWidth;  // 0: the whole usable width
    Side side;
  };
  const Case cases[] = {
      {"room on the right", 20, 200, Side::kRight},
      {"panel at the right edge", -1, 200, Side::kLeft},
      {"panel as wide as the screen", 0, 0, Side::kCentre},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int width = c.panelWidth > 0 ? c.panelWidth : area.width();
    Window panel(Size{width, 300});
    panel.move(area.left() + (c.panelX >= 0 ? c.panelX : area.width() - width), area.top() + 10);
    panel.makeKeyAndOrderFront();
    Window settings(Size{200, 120});
    settings.placeBeside(&panel);
    settings.makeKeyAndOrderFront();
    loop.runUntilIdle();
    const QRect p = panel.frameGeometry(), w = settings.frameGeometry();
    if (c.side == Side::kCentre) {
      EXPECT_LE(std::abs(w.center().x() - area.center().x()), 1);
      continue;
    }
    EXPECT_FALSE(p.intersects(w)) << "panel " << p.x() << "+" << p.width() << ", window " << w.x();
    EXPECT_EQ(c.side == Side::kRight, w.left() > p.right());
    EXPECT_TRUE(area.contains(w)) << w.x() << "," << w.y();
    EXPECT_EQ(w.top(), p.top());
  }
}

TEST(Window, AFrameFromTheBottomLeftStaysOnTheScreen) {
  uikittest::KitRunLoop loop;
  Window w(Size{200, 100});
  const QRect area = w.screen()->geometry();
  const QRect usable = w.screen()->availableGeometry();
  const Rect fits = windowFrameOnScreen(&w, Rect{10, 20, 200, 100});
  EXPECT_EQ(fits, (Rect{area.x() + 10, area.y() + area.height() - 120, 200, 100}));
  for (const Rect frame : {Rect{10, -500, 200, 100}, Rect{-50, 20, area.width() + 400, area.height() + 300}}) {
    const Rect r = windowFrameOnScreen(&w, frame);
    EXPECT_EQ(r.width, frame.width);
    EXPECT_EQ(r.height, frame.height);
    EXPECT_TRUE(usable.contains(QPoint(r.x, r.y))) << r.x << "," << r.y;
  }
}

// Whatever has the keyboard in the window, a list to choose from, a
// button or a field, Escape reaches the window.
TEST(Window, EscapeFromTheWidgetWithTheKeyboardClosesTheWindow) {
  struct Case {
    const char* name;
    std::function<QWidget*(QWidget*)> make;
  };
  const Case cases[] = {
      {"a list to choose from",
       [](QWidget* parent) {
         auto* c = new QComboBox(parent);
         c->addItems({"one", "two"});
         return c;
       }},
      {"a button", [](QWidget* parent) { return new QPushButton("Go", parent); }},
      {"a text field", [](QWidget* parent) { return new TextField(parent); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uikittest::KitRunLoop loop;
    Window w(Size{300, 160});
    auto* page = new QWidget(&w);
    page->setGeometry(0, 0, 300, 160);
    QWidget* focused = c.make(page);
    focused->setGeometry(20, 20, 200, 28);
    focused->setFocusPolicy(Qt::StrongFocus);
    w.setClosesOnEscape(true);
    w.makeKeyAndOrderFront();
    loop.runUntilIdle();
    focused->setFocus();
    uikittest::pressKey(focused, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
  }
}

// Full screen covers the window's screen, with or without a window manager,
// and the window comes back where it was.
TEST(Window, FullScreenCoversTheScreenAndComesBackWhereItWas) {
  uikittest::KitRunLoop loop;
  Window w(Size{300, 200});
  w.makeKeyAndOrderFront();
  w.setGeometry(60, 50, 300, 200);
  // The server's answer to the move read first: a window shown after it is
  // exposed only after that (one connection, in order). Otherwise, on a busy
  // machine, the move's answer could come in after full screen began.
  {
    QWidget settled;
    settled.setGeometry(0, 0, 20, 20);
    settled.show();
    ASSERT_TRUE(loop.runUntil(
        [&] { return settled.windowHandle() != nullptr && settled.windowHandle()->isExposed(); }, 10000));
  }
  ASSERT_TRUE(loop.runUntil([&] { return w.geometry().topLeft() == QPoint(60, 50); }, 10000))
      << w.geometry().x() << "," << w.geometry().y();
  const QRect before = w.geometry();
  const QRect screen = w.screen()->geometry();
  w.showFullScreen();
  EXPECT_TRUE(loop.runUntil([&] { return w.geometry() == screen; }, 10000))
      << w.geometry().width() << "x" << w.geometry().height();
  EXPECT_TRUE(w.windowState() & Qt::WindowFullScreen) << "covering the screen ended the full screen";
  w.showNormal();
  EXPECT_TRUE(loop.runUntil([&] { return w.geometry() == before; }, 10000))
      << w.geometry().x() << "," << w.geometry().y() << " " << w.geometry().width() << "x" << w.geometry().height();
  // Left at once, before the server answered the full frame. A window
  // shown afterwards is exposed only after that answer was read (one
  // connection, in order); then the window must be back all the same.
  w.showFullScreen();
  w.showNormal();
  QWidget later;
  later.setGeometry(0, 0, 20, 20);
  later.show();
  ASSERT_TRUE(loop.runUntil([&] { return later.windowHandle() != nullptr && later.windowHandle()->isExposed(); },
                            10000));
  EXPECT_TRUE(loop.runUntil([&] { return w.geometry() == before; }, 10000))
      << w.geometry().x() << "," << w.geometry().y() << " " << w.geometry().width() << "x" << w.geometry().height();
}

// A window that takes no keyboard (a tip, a strip beside another window)
// shows without taking it from the window that has it; one that does
// takes it.
TEST(Window, OnlyAWindowThatTakesTheKeyboardTakesItWhenShown) {
  if (uikittest::platformName() != "xcb") GTEST_SKIP() << "the offscreen platform gives every shown window the keyboard";
  for (bool takes : {false, true}) {
    SCOPED_TRACE(takes ? "takes the keyboard" : "takes none");
    uikittest::KitRunLoop loop;
    Window main(Size{300, 200});
    main.makeKeyAndOrderFront();
    ASSERT_TRUE(loop.runUntil([&] { return QApplication::activeWindow() == &main; }, 10000));
    Window strip(Size{40, 120});
    strip.setBorderless(true);
    strip.setTakesKeyboard(takes);
    strip.makeKeyAndOrderFront();
    loop.runUntil([&] { return QApplication::activeWindow() == &strip; }, 500);
    EXPECT_TRUE(strip.isVisible());
    EXPECT_EQ(QApplication::activeWindow(), takes ? static_cast<QWidget*>(&strip) : &main);
  }
}

// Escape in a full-screen window ends the full screen, as the desktop
// does: the window's own exit when it has one, else the window shows normal.
TEST(Window, EscapeEndsTheFullScreen) {
  for (bool ownExit : {false, true}) {
    SCOPED_TRACE(ownExit ? "its own exit" : "the kit's");
    uikittest::KitRunLoop loop;
    Window w(Size{300, 200});
    auto* inside = new QWidget(&w);
    w.makeKeyAndOrderFront();
    w.showFullScreen();
    ASSERT_TRUE(loop.runUntil([&] { return (w.windowState() & Qt::WindowFullScreen) != 0; }, 10000));
    int exits = 0;
    if (ownExit) w.setFullScreenExitHandler([&] {
      ++exits;
      w.showNormal();
    });
    uikittest::pressKey(inside, Qt::Key_Escape);
    EXPECT_FALSE(w.windowState() & Qt::WindowFullScreen);
    EXPECT_EQ(exits, ownExit ? 1 : 0);
    EXPECT_TRUE(w.isVisible());
    // A window not in full screen keeps its Escape for the rest.
    uikittest::pressKey(inside, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(exits, ownExit ? 1 : 0);
  }
}

// Without a window manager, a window that stays on top (a floating bar)
// stays above a window going full screen.
TEST(Window, AWindowOnTopStaysAboveAFullScreenOne) {
  if (uikittest::platformName() != "xcb" || hasWindowManager())
    GTEST_SKIP() << "the stacking of a bare X server";
  uikittest::KitRunLoop loop;
  Window main(Size{300, 200});
  main.setBackgroundColor(Color::rgb255(0, 0, 255));
  main.makeKeyAndOrderFront();
  Window bar(Size{80, 40});
  bar.setBorderless(true);
  bar.setBackgroundColor(Color::rgb255(255, 0, 0));
  bar.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  bar.setGeometry(400, 0, 80, 40);
  bar.show();
  main.showFullScreen();
  const QRect screen = main.screen()->geometry();
  ASSERT_TRUE(loop.runUntil([&] { return main.geometry() == screen; }, 10000));
  QColor seen;
  EXPECT_TRUE(loop.runUntil(
      [&] {
        uikittest::processEvents();
        seen = main.screen()->grabWindow(0).toImage().pixelColor(440, 20);
        return seen == QColor(255, 0, 0);
      },
      2000))
      << seen.name().toStdString();
}

}  // namespace
