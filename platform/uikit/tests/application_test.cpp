#include "uikit/application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QIcon>
#include <QImage>
#include <QTimer>
#include <algorithm>
#include <thread>

#include "foundation/log.h"
#include "foundation/queue.h"
#include "nex/nexclock.h"
#include "nimbotest/temp_dir.h"
#include "uikit/main_thread.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"

using namespace uikit;
using namespace std::chrono_literals;

namespace {

class Recording : public ApplicationDelegate {
 public:
  std::vector<std::string> calls;
  TerminateReply reply = TerminateReply::kNow;
  void applicationDidFinishLaunching() override { calls.push_back("launched"); }
  TerminateReply applicationShouldTerminate() override {
    calls.push_back("should terminate");
    return reply;
  }
  void applicationWillTerminate() override { calls.push_back("will terminate"); }
  void applicationDidBecomeActive() override { calls.push_back("active"); }
  void applicationDidResignActive() override { calls.push_back("resigned"); }
};

// Installs a delegate on the test program's application for one test.
struct WithDelegate {
  explicit WithDelegate(ApplicationDelegate* d) : app(Application::shared()) {
    app->setDelegate(d);
  }
  ~WithDelegate() { app->setDelegate(nullptr); }
  Application* app;
};

// Shared GL contexts load a GL driver at the start (a software one without
// a GPU): an application without web views goes without them.
TEST(Application, SharesNoGlContextsOfItsOwn) {
  ASSERT_NE(Application::shared(), nullptr);
  EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
}

TEST(Application, TerminatesWhenTheDelegateSaysNowNotWhenItCancels) {
  Recording d;
  WithDelegate with(&d);
  d.reply = ApplicationDelegate::TerminateReply::kCancel;
  EXPECT_FALSE(with.app->terminate());
  d.reply = ApplicationDelegate::TerminateReply::kNow;
  EXPECT_TRUE(with.app->terminate());
  EXPECT_EQ(d.calls, (std::vector<std::string>{"should terminate", "should terminate",
                                                "will terminate"}));
}

// The end comes after the code that closed the window returned: what the
// delegate's teardown frees is still there for that code.
TEST(Application, ClosingTheLastWindowInTheEventLoopAsksToTerminate) {
  Recording d;
  WithDelegate with(&d);
  Window w;
  w.setQuitsOnClose(true);
  w.makeKeyAndOrderFront();
  std::vector<std::string> atTheClose;
  QTimer::singleShot(0, &w, [&] {
    w.close();
    atTheClose = d.calls;
  });
  // A bound on the real wait, should the loop never end.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  guard.start(10000);
  EXPECT_EQ(QApplication::exec(), 0);
  std::vector<std::string> ending;
  for (const std::string& c : d.calls)
    if (c.find("terminate") != std::string::npos) ending.push_back(c);
  EXPECT_EQ(ending, (std::vector<std::string>{"should terminate", "will terminate"}));
  EXPECT_TRUE(std::none_of(atTheClose.begin(), atTheClose.end(), [](const std::string& c) {
    return c.find("terminate") != std::string::npos;
  })) << "the delegate was asked inside the close";
}

// Only a window that quits on close ends the program: a bar or a dialog
// closed as the last window shown, the main window hidden meanwhile, asks
// nothing and the loop goes on.
TEST(Application, ClosingAWindowThatDoesNotQuitLeavesTheLoopRunning) {
  for (bool mainHidden : {false, true}) {
    SCOPED_TRACE(mainHidden ? "the main window hidden" : "no main window");
    Recording d;
    WithDelegate with(&d);
    Window main;
    main.setQuitsOnClose(true);
    if (mainHidden) {
      main.makeKeyAndOrderFront();
      main.orderOut();
    }
    Window bar;
    EXPECT_FALSE(bar.quitsOnClose());
    bar.makeKeyAndOrderFront();
    QTimer::singleShot(0, &bar, [&] { bar.close(); });
    // Runs after the close, unless the close ended the loop.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(7); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(10000);
    EXPECT_EQ(QApplication::exec(), 7);
    EXPECT_FALSE(bar.isVisible());
    EXPECT_TRUE(std::none_of(d.calls.begin(), d.calls.end(), [](const std::string& c) {
      return c.find("terminate") != std::string::npos;
    })) << d.calls.size() << " calls";
  }
}

// A second stop while the loop ends (the other stop signal, the last window
// closing on the way out) finds it ending: the delegate hears of the end
// once; the next loop asks again.
TEST(Application, AsksOnceWhileTheLoopEnds) {
  Recording d;
  WithDelegate with(&d);
  bool second = false;
  QTimer::singleShot(0, qApp, [&] {
    with.app->terminate();
    second = with.app->terminate();
  });
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  guard.start(10000);
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_TRUE(second);
  EXPECT_EQ(d.calls, (std::vector<std::string>{"should terminate", "will terminate"}));
  d.calls.clear();
  QTimer::singleShot(0, qApp, [&] { with.app->terminate(); });
  guard.start(10000);
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_EQ(d.calls, (std::vector<std::string>{"should terminate", "will terminate"}));
}

TEST(Application, TellsTheDelegateWhenItBecomesActiveAndResigns) {
  Recording d;
  WithDelegate with(&d);
  emit qApp->applicationStateChanged(Qt::ApplicationActive);
  d.calls.clear();
  // As the platform reports it; a repeated state is not told twice.
  emit qApp->applicationStateChanged(Qt::ApplicationInactive);
  emit qApp->applicationStateChanged(Qt::ApplicationInactive);
  emit qApp->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_TRUE(with.app->isActive());
  emit qApp->applicationStateChanged(Qt::ApplicationInactive);
  EXPECT_FALSE(with.app->isActive());
  EXPECT_EQ(d.calls, (std::vector<std::string>{"resigned", "active", "resigned"}));
}

TEST(Application, WorkPostedFromOtherThreadsWakesTheQtEventLoop) {
  // Only Qt's loop runs here, waiting for events: each post must wake it.
  constexpr int kPosts = 20;
  int ranOnMain = 0;
  QEventLoop loop;
  std::thread poster([&] {
    for (int i = 0; i < kPosts; i++) {
      foundation::Queue::main().async([&] {
        if (foundation::isMainThread()) ranOnMain++;
        if (ranOnMain == kPosts) loop.quit();
      });
    }
  });
  // A bound on the real wait, should a wake-up be lost.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &loop, [&] { loop.exit(1); });
  guard.start(10000);
  EXPECT_EQ(loop.exec(), 0);
  poster.join();
  EXPECT_EQ(ranOnMain, kPosts);
}

// Main-queue work arms its timers without waking the loop: the loop sets its
// wake-up timer after each drain and whenever it goes round. Each way a timer
// can be armed on the main thread must still fire it, on the real clock.
TEST(Application, TimersArmedOnTheMainThreadFireInEveryLoopTheyAreArmedIn) {
  // Only Qt's loops run here. Each case arms a timer through its start and
  // calls the loop's quit when the timer fires.
  struct Case {
    const char* name;
    std::function<void(const std::function<void()>& arm, QEventLoop& outer)> start;
  };
  const Case cases[] = {
      {"by a drained block",
       [](const std::function<void()>& arm, QEventLoop&) { foundation::Queue::main().async(arm); }},
      {"by a Qt handler",
       [](const std::function<void()>& arm, QEventLoop&) { QTimer::singleShot(0, arm); }},
      {"by a Qt handler in a loop nested in a drained block",
       [](const std::function<void()>& arm, QEventLoop& outer) {
         foundation::Queue::main().async([arm, &outer] {
           QEventLoop nested;
           QTimer::singleShot(0, arm);
           // Ends with the outer loop's timer, or its guard.
           QTimer poll;
           QObject::connect(&poll, &QTimer::timeout, &nested, [&] {
             if (outer.property("done").toBool()) nested.quit();
           });
           poll.start(5);
           nested.exec();
         });
       }},
      {"by a Qt handler in a loop of a drained block that never waits",
       [](const std::function<void()>& arm, QEventLoop& outer) {
         foundation::Queue::main().async([arm, &outer] {
           QTimer::singleShot(0, arm);
           const auto end = std::chrono::steady_clock::now() + 10s;
           while (!outer.property("done").toBool() && std::chrono::steady_clock::now() < end)
             QCoreApplication::processEvents();
         });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QEventLoop loop;
    const auto armedAt = std::make_shared<std::chrono::steady_clock::time_point>();
    const auto firedAt = std::make_shared<std::chrono::steady_clock::time_point>();
    const std::function<void()> arm = [&loop, armedAt, firedAt] {
      *armedAt = std::chrono::steady_clock::now();
      foundation::Queue::main().after(30ms, [&loop, firedAt] {
        *firedAt = std::chrono::steady_clock::now();
        loop.setProperty("done", true);
        loop.quit();
      });
    };
    // A bound on the real wait, should the timer never wake the loop.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, [&] {
      loop.setProperty("done", true);
      loop.exit(1);
    });
    guard.start(10000);
    c.start(arm, loop);
    EXPECT_EQ(loop.exec(), 0);
    EXPECT_GE(*firedAt - *armedAt, 30ms) << "not before its deadline";
    uikittest::processEvents();
  }
}

TEST(Application, TheQtEventLoopDrivesTheMainQueueOnTheReplaceableClock) {
  // No test run loop here: only Qt's event processing runs main-queue work.
  nex::ManualClock clock;
  nex::ScopedClock scope(&clock);
  std::vector<std::string> ran;
  foundation::Queue::main().async([&] { ran.push_back("async"); });
  foundation::Queue::main().after(1s, [&] { ran.push_back("after"); });
  uikittest::processEvents();
  EXPECT_EQ(ran, std::vector<std::string>{"async"});
  clock.AdvanceMs(999);
  uikittest::processEvents();
  EXPECT_EQ(ran.size(), 1u);
  clock.AdvanceMs(1);  // the clock's move wakes the loop
  uikittest::processEvents();
  EXPECT_EQ(ran, (std::vector<std::string>{"async", "after"}));
}

TEST(Application, KitCallsOffTheMainThreadAreLogged) {
#ifdef NDEBUG
  std::string line;
  auto previous = foundation::setLogSink([&](foundation::LogLevel, std::string_view l) {
    line = std::string(l);
  });
  std::thread([] { requireMainThread("Window::center"); }).join();
  foundation::setLogSink(previous);
  EXPECT_EQ(line, "uikit: Window::center called off the main thread");
#else
  EXPECT_DEATH(std::thread([] { requireMainThread("Window::center"); }).join(),
               "called off the main thread");
#endif
}

// A desktop ties a window to its entry by the desktop file name and shows
// the entry's icon on it: windows made before and after carry both.
TEST(Application, WindowsCarryTheDesktopEntrysIconAndName) {
  nimbotest::TempDir dir("uikit_identity");
  ASSERT_TRUE(dir.ok());
  std::vector<std::string> files;
  for (int size : {48, 128}) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    files.push_back(dir.Path(std::to_string(size) + ".png"));
    ASSERT_TRUE(image.save(QString::fromStdString(files.back()), "PNG"));
  }
  Window before(Size{120, 80});
  EXPECT_TRUE(Application::shared()->setDesktopIdentity("org.example.Room",
                                                        {files[0], dir.Path("none.png"), files[1]}));
  Window after(Size{120, 80});
  EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), "org.example.Room");
  for (const Window* w : {&before, &after}) {
    const QList<QSize> sizes = w->windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(48, 48)) && sizes.contains(QSize(128, 128)));
  }

  // Files that hold no image leave the icon as it was and say so.
  const std::string text = dir.Write("icon.png", "not an image");
  EXPECT_FALSE(Application::shared()->setDesktopIdentity("org.example.Other", {text}));
  EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), "org.example.Other");
  EXPECT_TRUE(after.windowIcon().availableSizes().contains(QSize(128, 128)));

  QApplication::setWindowIcon(QIcon());
  QGuiApplication::setDesktopFileName(QString());
}

}  // namespace
