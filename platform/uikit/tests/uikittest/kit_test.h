// Helpers for offscreen window tests: a run loop that also runs Qt's events,
// typing, clicks (straight to a widget, or where it is on the screen) and
// keys, the front alert, and screenshots.
//
// The test program's main (test_main.cpp, linked from this library) selects
// the offscreen platform when QT_QPA_PLATFORM is not set, makes the kit's
// application and runs the tests on its main thread.
//
// REQUIRES: the main thread for everything.
#ifndef UIKITTEST_KIT_TEST_H
#define UIKITTEST_KIT_TEST_H

#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundationtest/run_loop.h"
#include "uikit/alert.h"

namespace uikittest {

// Runs Qt's pending events and posted events once.
void processEvents();

// The foundation's test run loop with Qt's events run at every step.
class KitRunLoop : public foundationtest::TestRunLoop {
 public:
  KitRunLoop();
  // For real sockets and media beside the manual clock: runs until done,
  // moving the clock on by step whenever a tenth of a second passed without
  // it; false after bound of such waits' worth of time.
  bool runUntilMovingTheClock(const std::function<bool()>& done, std::chrono::milliseconds bound,
                              std::chrono::milliseconds step);
};

// Gives widget the keyboard (its window activated), then types each
// character of utf8 as one key press and release.
void typeText(QWidget* widget, const std::string& utf8);
void pressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              const QString& text = QString());
void releaseKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Sends the left-button press and release straight to widget: a widget
// stacked over it never matters.
void click(QWidget* widget);
void rightClick(QWidget* widget);
// Clicks where widget's centre is on the screen, as a person's mouse does:
// on xcb through the X server's XTEST extension (the window on top at that
// point takes it), on other platforms through widget's top-level QWindow at
// that point, so Qt's own hit-testing picks the widget on top there. Either
// way a widget above widget at its centre takes the click, not widget.
// Waits (a generous real-time bound) until a window of the program had the
// release; false when none did, the window has no native window yet, or the
// X server lacks XTEST.
bool clickOnScreen(QWidget* widget);

// Asks widget's window to close as the window manager's close button does
// (on X, a WM_DELETE_WINDOW message to it); Qt delivers it later, from its
// event queue. False on a platform without one (offscreen).
bool closeFromWindowManager(QWidget* widget);

// The most recent alert on screen, or null.
std::shared_ptr<uikit::Alert> frontAlert();
// Presses a button of the front alert; false when there is none.
bool pressAlertButton(int index);

// The platform plugin in use ("offscreen", "xcb").
std::string platformName();
// <build>/screenshots, or $NIMBO_SCREENSHOT_DIR; made when missing.
std::string screenshotDir();
// Writes widget (with its children) as <dir>/<name>.png; returns the path,
// empty when it could not be written.
std::string saveScreenshot(QWidget* widget, const std::string& name);
// base for the offscreen platform, base-<platform> for another, so a run
// under Xvfb keeps the offscreen pictures.
std::string screenshotName(const std::string& base);
// True when the picture at path holds more than one colour: it drew
// something.
bool drewSomething(const std::string& path);
// The texts of the shown labels in root (root included) that are cut with
// an ellipsis, as "text \"...\"". A label whose tool tip holds more, in a
// view under the pointer, is left out: hover states make room for their
// controls and show the whole text there.
std::vector<std::string> cutTexts(QWidget* root);

}  // namespace uikittest

#endif  // UIKITTEST_KIT_TEST_H
