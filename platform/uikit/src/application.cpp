#include "uikit/application.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QPixmap>
#include <QKeySequence>
#include <QMenuBar>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <cstdint>

#include "foundation/log.h"
#include "foundation/main_queue.h"
#include "foundation/queue.h"
#include "kit_internal.h"
#include "nex/nexclock.h"
#include "qt_convert.h"
#include "uikit/main_thread.h"
#include "uikit/shared.h"

namespace uikit {
namespace {

Application* gShared = nullptr;

const QEvent::Type kDrainEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

// Drains the main queue from the Qt event loop. Wake-ups from other threads
// arrive through an event counter the loop watches; the next timer deadline,
// for a clock that runs by itself, as a precise Qt timer used only to wake
// the loop (the deadline itself is decided by the replaceable clock). The
// timer is set again after each drain and whenever the loop goes round,
// nested loops included, so a timer armed by a drained block costs no
// wake-up of its own.
// A wake-up never hands memory of the waking thread to the main thread: an
// event made there would reach every application-wide event filter through
// Qt's queue, whose locks the race checker cannot see. The counter's write
// and read order the two threads where it can.
class UIKIT_INTERNAL Application::Driver : public QObject {
 public:
  Driver() : wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    wakeTimer_.setSingleShot(true);
    wakeTimer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&wakeTimer_, &QTimer::timeout, this, [this] { drain(); });
    if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance(thread())) {
      QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, this,
                       [this] { armWakeTimer(); });
      // A loop that never waits (processEvents in a loop of its own) says so.
      QObject::connect(loop, &QAbstractEventDispatcher::awake, this, [this] { armWakeTimer(); });
    } else {
      foundation::log(foundation::LogLevel::kError,
                      "uikit: no event loop to watch; timers armed outside a drain wait for one");
    }
    if (wakeFd_ >= 0) {
      wakeNotifier_ = std::make_unique<QSocketNotifier>(wakeFd_, QSocketNotifier::Read);
      QObject::connect(wakeNotifier_.get(), &QSocketNotifier::activated, this, [this] {
        uint64_t wakes = 0;
        (void)!::read(wakeFd_, &wakes, sizeof wakes);
        drain();
      });
    } else {
      foundation::log(foundation::LogLevel::kError,
                      "uikit: no event counter for wake-ups; they go as posted events");
    }
    foundation::mainqueue::setWakeHandler([this] {
      if (wakeFd_ < 0) {
        QCoreApplication::postEvent(this, new QEvent(kDrainEvent));
        return;
      }
      const uint64_t one = 1;
      (void)!::write(wakeFd_, &one, sizeof one);
    });
  }
  ~Driver() override {
    // No wake-up writes once the handler is replaced.
    foundation::mainqueue::setWakeHandler({});
    wakeNotifier_.reset();
    if (wakeFd_ >= 0) ::close(wakeFd_);
  }

  bool event(QEvent* e) override {
    if (e->type() != kDrainEvent) return QObject::event(e);
    drain();
    return true;
  }

 private:
  void drain() {
    foundation::mainqueue::drain();
    armWakeTimer();
  }

  void armWakeTimer() {
    const std::optional<uint64_t> next = foundation::mainqueue::nextDeadlineNs();
    if (!next || !nex::CurrentClock().RunsByItself()) {
      wakeTimer_.stop();
      return;
    }
    // Most waits find the deadline the timer is set for already.
    if (wakeTimer_.isActive() && *next == wakeForNs_) return;
    const uint64_t now = nex::CurrentClock().MonotonicNs();
    const uint64_t leftMs = *next > now ? (*next - now + 999999) / 1000000 : 0;
    wakeForNs_ = *next;
    wakeTimer_.start(static_cast<int>(std::min<uint64_t>(leftMs, 3600000)));
  }

  const int wakeFd_;
  std::unique_ptr<QSocketNotifier> wakeNotifier_;
  QTimer wakeTimer_;
  uint64_t wakeForNs_ = 0;  // the deadline wakeTimer_ was last set for
};

void fillMenuBar(QMenuBar* bar, const std::vector<Menu>& menus) {
  for (const Menu& m : menus) {
    QMenu* menu = bar->addMenu(toQString(m.title));
    for (const MenuItem& item : m.items) {
      if (item.separator) {
        menu->addSeparator();
        continue;
      }
      QAction* action = menu->addAction(toQString(item.title));
      if (!item.shortcut.empty()) action->setShortcut(QKeySequence(toQString(item.shortcut)));
      std::function<void()> fn = item.action;
      QObject::connect(action, &QAction::triggered, action, [fn] {
        if (fn) fn();
      });
    }
  }
}

Application::Application(int& argc, char** argv) {
  foundation::mainqueue::bindToCurrentThread();
  // No shared GL contexts here: on a display without a GPU they load the
  // software GL driver. The web view's library asks for them as it loads.
  if (QCoreApplication::instance() == nullptr) ownApp_ = std::make_unique<QApplication>(argc, argv);
  gShared = this;
  driver_ = std::make_unique<Driver>();
  QApplication::setQuitOnLastWindowClosed(false);
  // Asked from the loop, not inside the close: the delegate's teardown must
  // not run under the code that closed the window, which still uses what
  // the teardown frees.
  QObject::connect(
      qApp, &QApplication::lastWindowClosed, driver_.get(), [this] { terminate(); },
      Qt::QueuedConnection);
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, driver_.get(), [this] { ending_ = false; });
  QObject::connect(qApp, &QGuiApplication::applicationStateChanged, driver_.get(),
                   [this](Qt::ApplicationState s) { stateChanged(s == Qt::ApplicationActive); });
}

Application::~Application() {
  destroySharedInstances();
  driver_.reset();
  if (gShared == this) gShared = nullptr;
  ownApp_.reset();
}

Application* Application::shared() { return gShared; }

void Application::finishLaunching() {
  UIKIT_REQUIRE_MAIN_THREAD();
  if (launched_) return;
  launched_ = true;
  if (delegate_) delegate_->applicationDidFinishLaunching();
}

int Application::run() {
  UIKIT_REQUIRE_MAIN_THREAD();
  finishLaunching();
  return QApplication::exec();
}

bool Application::terminate() {
  UIKIT_REQUIRE_MAIN_THREAD();
  // A window the delegate closes while it is asked must not ask again.
  if (terminating_) return false;
  // The loop is already told to end: a second stop signal, or the last
  // window closing on the way out, finds it ending and asks nothing more.
  if (ending_) return true;
  terminating_ = true;
  const bool cancel =
      delegate_ &&
      delegate_->applicationShouldTerminate() == ApplicationDelegate::TerminateReply::kCancel;
  if (cancel) {
    foundation::log(foundation::LogLevel::kInfo, "uikit: termination cancelled by the delegate");
  } else {
    if (delegate_) delegate_->applicationWillTerminate();
    // Outside a loop there is nothing to end (and an exit would make the
    // next nested loop return at once); a later loop asks again.
    if (QThread::currentThread()->loopLevel() > 0) {
      ending_ = true;
      QCoreApplication::exit(0);
    }
  }
  terminating_ = false;
  return !cancel;
}

bool Application::setDesktopIdentity(const std::string& desktopFileName,
                                     const std::vector<std::string>& iconFiles) {
  UIKIT_REQUIRE_MAIN_THREAD();
  QGuiApplication::setDesktopFileName(toQString(desktopFileName));
  QIcon icon;
  for (const std::string& file : iconFiles) {
    const QPixmap image(toQString(file));
    if (image.isNull()) {
      foundation::log(foundation::LogLevel::kWarning, "uikit: no icon image in " + file);
      continue;
    }
    icon.addPixmap(image);
  }
  if (icon.isNull()) return false;
  QApplication::setWindowIcon(icon);
  return true;
}

void Application::stateChanged(bool active) {
  if (active == active_) return;
  active_ = active;
  if (!delegate_) return;
  if (active)
    delegate_->applicationDidBecomeActive();
  else
    delegate_->applicationDidResignActive();
}

}  // namespace uikit
