/*
 * Gives tests their input and their ways to look at the result. Keys go as Qt events straight to a
 * widget, while a click goes either to the widget or through the window system, where stacking
 * decides who takes it. Helpers that send input run Qt's events before they return, so a test can
 * check the effects at once; closeFromWindowManager only sends its message, and its caller must
 * run the loop afterwards. Waits on the X server go through eventsUntil, which is bounded in real
 * time and not by the test clock. Pictures go from saveScreenshot by path to drewSomething.
 */
#include "uikittest/kit_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <algorithm>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include "foundation/folders.h"
#include "uikit/controls.h"

namespace uikittest {

// Neither call waits for new events, so something still on its way from the X server needs a loop
// around this, as in eventsUntil.
void processEvents() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

KitRunLoop::KitRunLoop() : foundationtest::TestRunLoop([] { processEvents(); }) {}

bool KitRunLoop::runUntilMovingTheClock(const std::function<bool()>& done, std::chrono::milliseconds bound,
                                        std::chrono::milliseconds step) {
  constexpr int kWaitMs = 100;
  // The bound counts waits, not measured time: 250 ms gives three of them (at 0, 100 and 200), and
  // a bound of zero returns false without asking done.
  for (int64_t waited = 0; waited < bound.count(); waited += kWaitMs) {
    const bool held = runUntil(
        [&] {
          processEvents();
          return done();
        },
        kWaitMs);
    if (held) return true;
    // Work that the step makes due gets its chance in the next wait. After the last wait the clock
    // still moves, but done is not asked again.
    advance(step);
  }
  return false;
}

void typeText(QWidget* widget, const std::string& utf8) {
  if (QWidget* w = widget->window()) {
    w->activateWindow();
  }
  widget->setFocus(Qt::OtherFocusReason);
  // Runs what activation and the focus change queued before the first key arrives.
  processEvents();
  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  for (qsizetype i = 0; i < text.size(); i++) {
    // A character outside the BMP is one key carrying its two UTF-16 units.
    const qsizetype n = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
    const QString ch = text.mid(i, n);
    // The loop's own i++ does the rest: a pair at 0 and 1 leaves i at 1 here and at 2 for the next
    // character.
    i += n - 1;
    // Qt's key codes for ASCII letters are those of the capitals, so "a" goes as 0x41 with the
    // text "a". Anything from 0x80 up has key 0 and is carried by its text alone. A newline gives
    // 10, not Qt::Key_Return; pressKey sends that one.
    const int key = ch.size() == 1 && ch.at(0).unicode() < 0x80 ? ch.at(0).toUpper().unicode() : 0;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, ch);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, ch);
    QApplication::sendEvent(widget, &release);
  }
  processEvents();
}

// Sends no release; a test that needs one calls releaseKey. The press follows whether or not the
// override was accepted. A key that widget ignores climbs through its parents up to the window,
// which is how a window can answer a key sent to its field.
void pressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) {
  // As the application does: the focus widget may claim the key from
  // shortcuts first.
  QKeyEvent shortcut(QEvent::ShortcutOverride, key, modifiers, text);
  QApplication::sendEvent(widget, &shortcut);
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(widget, &press);
  processEvents();
}

void releaseKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(widget, &release);
  processEvents();
}

// Check boxes and radio buttons take clicks on their mark and text only: aim
// at the mark.
QPoint aim(QWidget* widget) {
  // A box 80 wide and 24 high is hit at (8, 12); one only 10 wide at x = 5, so the point stays
  // inside a narrow widget.
  if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget))
    return QPoint(std::min(8, widget->width() / 2), widget->height() / 2);
  return widget->rect().center();
}

void click(QWidget* widget) {
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, aim(widget));
  processEvents();
}

void rightClick(QWidget* widget) {
  // With no position given, QTest takes the widget's centre, so aim has no part here, even for a
  // check box.
  QTest::mouseClick(widget, Qt::RightButton);
  processEvents();
}

namespace {

// Notes a mouse button release that reached any window of the program.
class ReleaseWatch : public QObject {
 public:
  // A filter on the application object sees an event before its target does, so one watch covers
  // all the program's windows.
  ReleaseWatch() { QCoreApplication::instance()->installEventFilter(this); }
  ~ReleaseWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
  bool seen() const { return seen_; }

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    // Only a QWindow as target counts. The copy that Qt then sends to a QWidget does not, so a
    // release sent straight to a widget is not noted.
    if (event->type() == QEvent::MouseButtonRelease && target->isWindowType()) seen_ = true;
    // False lets the event go on to its target; true would swallow the click being watched.
    return false;
  }

 private:
  bool seen_ = false;
};

// Runs Qt's events until done, for at most bound of real time.
bool eventsUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
  const auto end = std::chrono::steady_clock::now() + bound;
  // The X server's answer comes through Qt's reader thread as an event; the
  // timer wakes the wait for one to look at the bound.
  QTimer wake;
  wake.start(10);
  // done is asked before the time is checked, so a condition that already holds gives true even
  // with a bound of zero.
  for (;;) {
    processEvents();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return done();
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

// The pointer to root position (x, y), then the left button down and up,
// all through XTEST; true once the server has taken all three.
bool fakeLeftClick(xcb_connection_t* c, int x, int y) {
  // This reply belongs to the connection's cache and must not be freed, unlike the error below.
  const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(c, &xcb_test_id);
  if (xtest == nullptr || !xtest->present) return false;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (screen == nullptr) return false;
  // The protocol carries positions as signed 16-bit numbers, so x and y must lie within -32768 to
  // 32767.
  const auto rx = static_cast<int16_t>(x);
  const auto ry = static_cast<int16_t>(y);
  xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen->root, rx, ry, 0);
  xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  // The server handles one connection's requests in order, so its answer to the release means it
  // has dealt with the motion and the press too. Only an error of the release itself is reported
  // here.
  const xcb_void_cookie_t up =
      xcb_test_fake_input_checked(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_generic_error_t* error = xcb_request_check(c, up);
  if (error == nullptr) return true;
  free(error);
  return false;
}

}  // namespace

bool clickOnScreen(QWidget* widget) {
  QWidget* top = widget->window();
  QWindow* window = top->windowHandle();
  if (window == nullptr) return false;
  const QPoint inWindow = widget->mapTo(top, aim(widget));
  // Watching must start before the click: QTest may deliver the release within its own call.
  ReleaseWatch watch;
  if (QGuiApplication::platformName() == "xcb") {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr) return false;
    // A window the server has not mapped yet takes no pointer.
    if (!eventsUntil([window] { return window->isExposed(); }, std::chrono::seconds(10)))
      return false;
    // Qt's positions are logical while the server counts device pixels: at a ratio of 2, (150, 40)
    // becomes (300, 80).
    const QPointF at = QPointF(top->mapToGlobal(inWindow)) * top->devicePixelRatioF();
    if (!fakeLeftClick(x11->connection(), static_cast<int>(std::lround(at.x())),
                       static_cast<int>(std::lround(at.y()))))
      return false;
  } else {
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, inWindow);
  }
  const bool released = eventsUntil([&watch] { return watch.seen(); }, std::chrono::seconds(10));
  processEvents();
  return released;
}

namespace {

// Waits for the server's answer. The 0 asks it to make the atom when the name is new, so
// XCB_ATOM_NONE means that no reply came.
xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
  if (r == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t atom = r->atom;
  free(r);
  return atom;
}

}  // namespace

bool closeFromWindowManager(QWidget* widget) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  QWidget* window = widget->window();
  if (x11 == nullptr || window->windowHandle() == nullptr) return false;
  xcb_connection_t* c = x11->connection();
  // winId would create a native window for a widget without one; the windowHandle check above
  // returns before that.
  const auto target = static_cast<xcb_window_t>(window->winId());
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = target;
  message.type = internAtom(c, "WM_PROTOCOLS");
  message.data.data32[0] = internAtom(c, "WM_DELETE_WINDOW");
  message.data.data32[1] = XCB_CURRENT_TIME;
  // No event mask: the server hands it to the window's own client, as a
  // window manager's message.
  xcb_send_event(c, 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
  // Without the flush the message could stay in xcb's output buffer. True then means sent, not
  // closed.
  xcb_flush(c);
  return true;
}

std::shared_ptr<uikit::Alert> frontAlert() { return uikit::Alert::frontAlert(); }

bool pressAlertButton(int index) {
  // This reference keeps the alert alive through the press, even if the press takes it off the
  // screen.
  std::shared_ptr<uikit::Alert> alert = frontAlert();
  if (!alert) return false;
  const bool pressed = alert->pressButton(index);
  processEvents();
  return pressed;
}

std::string platformName() { return QGuiApplication::platformName().toStdString(); }

std::string screenshotDir() {
  const char* env = getenv("NIMBO_SCREENSHOT_DIR");
  // Only an absolute path is taken from the environment; an empty or relative one such as "shots"
  // falls back to the build's folder.
  const std::string dir = env != nullptr && env[0] == '/' ? std::string(env) : UIKIT_SCREENSHOT_DIR;
  foundation::makePrivateFolder(dir);
  return dir;
}

std::vector<std::string> cutTexts(QWidget* root) {
  std::vector<std::string> cut;
  if (root == nullptr || !root->isVisible()) return cut;
  QList<QWidget*> all = root->findChildren<QWidget*>();
  // findChildren leaves out the widget it is called on, and root may itself be a label.
  all.prepend(root);
  for (QWidget* w : all) {
    auto* label = dynamic_cast<uikit::Label*>(w);
    if (label == nullptr || !label->isVisible() || label->width() == 0 || !label->isElided()) continue;
    // The label, its column or its row.
    bool hovered = false;
    QWidget* up = label;
    // The climb stops before the window, since a pointer anywhere in the window would otherwise
    // count as hovering over each label near its top level.
    for (int level = 0; level < 3 && up != nullptr && !up->isWindow() && !hovered; ++level, up = up->parentWidget())
      hovered = up->underMouse();
    if (hovered && !label->toolTip().isEmpty()) continue;
    cut.push_back("text \"" + label->stringValue() + "\"");
  }
  return cut;
}

std::string saveScreenshot(QWidget* widget, const std::string& name) {
  processEvents();
  const std::string path = screenshotDir() + "/" + name + ".png";
  const QPixmap shot = widget->grab();
  return shot.save(QString::fromStdString(path), "PNG") ? path : std::string();
}

std::string screenshotName(const std::string& base) {
  const std::string platform = platformName();
  return platform == "offscreen" ? base : base + "-" + platform;
}

bool drewSomething(const std::string& path) {
  QImage img(QString::fromStdString(path));
  // The empty path of a failed saveScreenshot ends here too, so a test need not check the path
  // first.
  if (img.isNull()) return false;
  const QRgb first = img.pixel(0, 0);
  // Looks at each third pixel of each third row against the top left one: a line one pixel wide at
  // x = 4 falls between the samples at 3 and 6.
  for (int y = 0; y < img.height(); y += 3)
    for (int x = 0; x < img.width(); x += 3)
      if (img.pixel(x, y) != first) return true;
  return false;
}

}  // namespace uikittest
