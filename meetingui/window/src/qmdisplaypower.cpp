/*
 * Keeps the display awake during a meeting and hears of system sleep, over D-Bus. Both buses are
 * opened on first use and live in the Impl, as do the locks. createAssertion takes logind's idle
 * lock and a screen saver cookie, and releaseAssertion gives both back. registerForSleep
 * subscribes to PrepareForSleep and takes a delay lock; the listener hands the signal to
 * onPrepareForSleep, which posts SystemWillSleep once per sleep and takes a new lock after the
 * wake-up. The destructor ends both before it closes the buses they need.
 */
#include "qmwindow/qmdisplaypower.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>

#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmsdklogging.h"

namespace {

constexpr const char* kTag = "QMUISDKMeetingWindow";
constexpr const char* kLogin1 = "org.freedesktop.login1";
constexpr const char* kLogin1Path = "/org/freedesktop/login1";
constexpr const char* kLogin1Manager = "org.freedesktop.login1.Manager";
constexpr const char* kScreenSaver = "org.freedesktop.ScreenSaver";
constexpr const char* kScreenSaverPath = "/org/freedesktop/ScreenSaver";
constexpr const char* kSystemBusAddress = "unix:path=/run/dbus/system_bus_socket";
constexpr const char* kWho = "Nimbo";
constexpr const char* kWhy = "Describe Activity Type";
// A logind that does not answer must not hold the window up for long.
constexpr int kCallTimeoutMs = 3000;

// QtDBus finds connections by name, so two windows using one name would share a connection and the
// first to close would remove it for both. The counter gives every connection its own name.
std::atomic<int> connectionSerial{0};

// What the system lacks (no system bus, no logind) stays so for the
// process: it is told at the first meeting, not at every one.
bool firstTime(std::atomic<bool>& told) { return !told.exchange(true); }
// One flag for each kind of message, so a missing bus does not silence a later refusal. The
// refusal flag covers the idle and the sleep lock together.
std::atomic<bool> toldNoSystemBus{false};
std::atomic<bool> toldRefusal{false};
std::atomic<bool> toldRegisterFailed{false};

// An inhibitor lock of logind: held while the descriptor is open.
std::optional<QDBusUnixFileDescriptor> inhibit(QDBusConnection& bus, const char* what,
                                               const char* mode) {
  QDBusMessage call = QDBusMessage::createMethodCall(kLogin1, kLogin1Path, kLogin1Manager,
                                                     "Inhibit");
  call << QString::fromLatin1(what) << QString::fromLatin1(kWho) << QString::fromLatin1(kWhy)
       << QString::fromLatin1(mode);
  QDBusMessage answer = bus.call(call, QDBus::Block, kCallTimeoutMs);
  QDBusReply<QDBusUnixFileDescriptor> reply(answer);
  if (!reply.isValid() || !reply.value().isValid()) {
    if (firstTime(toldRefusal))
      QMLogInfo(kTag, "logind %s inhibitor refused: %s", what,
                reply.error().message().toStdString().c_str());
    return std::nullopt;
  }
  // Copies share one descriptor, which closes with the last of them. Once the message and reply
  // here are gone, resetting the caller's optional is what releases the lock.
  return reply.value();
}

}  // namespace

// Receives PrepareForSleep; QtDBus delivers signals only to slots.
class QMDisplayPowerListener : public QObject {
  Q_OBJECT
 public:
  // The Impl owns its listener, so this back pointer stays valid as long as the listener lives.
  explicit QMDisplayPowerListener(QMDisplayPower::Impl* impl) : impl_(impl) {}
 public slots:  // NOLINT
  void prepareForSleep(bool start);

 private:
  QMDisplayPower::Impl* impl_;
};

struct QMDisplayPower::Impl {
  std::optional<QDBusConnection> system;
  std::optional<QDBusConnection> session;
  // Kept because a connection is closed by its name.
  QString systemName;
  QString sessionName;
  std::optional<QDBusUnixFileDescriptor> idle;
  std::optional<uint32_t> screenSaverCookie;
  std::optional<QDBusUnixFileDescriptor> sleepDelay;
  std::unique_ptr<QMDisplayPowerListener> listener;
  bool subscribed = false;
  // Between the announcement and the wake-up, a repeated announcement of
  // the same sleep posts nothing.
  bool sleeping = false;
  int announcements = 0;

  // The addresses are read for each window (the bus library reads them
  // once per process); the session bus is used only where one is announced.
  QDBusConnection& systemBus() {
    // The optional is filled even when connecting fails, so a failure is not tried again by this
    // object and callers must ask isConnected.
    if (!system) {
      systemName = QStringLiteral("nimbo-power-system-%1").arg(++connectionSerial);
      const char* address = getenv("DBUS_SYSTEM_BUS_ADDRESS");
      system = QDBusConnection::connectToBus(
          QString::fromLocal8Bit(address && *address ? address : kSystemBusAddress), systemName);
    }
    return *system;
  }
  QDBusConnection& sessionBus() {
    if (!session) {
      sessionName = QStringLiteral("nimbo-power-session-%1").arg(++connectionSerial);
      const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
      session = QDBusConnection::connectToBus(QString::fromLocal8Bit(address ? address : ""),
                                              sessionName);
    }
    return *session;
  }

  void onPrepareForSleep(bool start) {
    // logind sends true before the sleep and false after the wake-up. A false with no true before
    // it finds the delay lock still held and keeps it.
    if (!start) {
      QMLogInfo(kTag, "kIOMessageSystemHasPoweredOn");
      sleeping = false;
      // Back from sleep: ask for the next sleep's delay.
      if (subscribed && !sleepDelay) sleepDelay = inhibit(systemBus(), "sleep", "delay");
      return;
    }
    if (sleeping) {
      QMLogInfo(kTag, "kIOMessageSystemWillSleep repeated, ignored");
      return;
    }
    sleeping = true;
    QMLogInfo(kTag, "kIOMessageSystemWillSleep");
    // Closing the descriptor lets the sleep go on.
    sleepDelay.reset();
    ++announcements;
    qmnotify::post<qmnotify::SystemWillSleep>();
  }

  void disconnect() {
    // The own handle goes first: the connection closes when its name is removed and no
    // QDBusConnection refers to it.
    if (system) {
      system.reset();
      QDBusConnection::disconnectFromBus(systemName);
    }
    if (session) {
      session.reset();
      QDBusConnection::disconnectFromBus(sessionName);
    }
  }
};

void QMDisplayPowerListener::prepareForSleep(bool start) { impl_->onPrepareForSleep(start); }

QMDisplayPower::QMDisplayPower() : impl_(std::make_unique<Impl>()) {}

QMDisplayPower::~QMDisplayPower() {
  unregisterForSleep();
  releaseAssertion();
  impl_->disconnect();
}

bool QMDisplayPower::createAssertion() {
  // After a refusal idle stays empty, so the next call asks logind again.
  if (impl_->idle) return true;
  QDBusConnection& bus = impl_->systemBus();
  if (!bus.isConnected()) {
    if (firstTime(toldNoSystemBus)) QMLogInfo(kTag, "no system bus: the display may sleep during meetings");
  } else {
    impl_->idle = inhibit(bus, "idle", "block");
  }
  QDBusConnection& session = impl_->sessionBus();
  // Asked whatever logind answered. A second cookie would overwrite the first, which could then no
  // longer be given back.
  if (session.isConnected() && !impl_->screenSaverCookie) {
    QDBusMessage call = QDBusMessage::createMethodCall(kScreenSaver, kScreenSaverPath,
                                                       kScreenSaver, "Inhibit");
    call << QString::fromLatin1(kWho) << QString::fromLatin1(kWhy);
    QDBusReply<uint32_t> reply(session.call(call, QDBus::Block, kCallTimeoutMs));
    if (reply.isValid()) impl_->screenSaverCookie = reply.value();
  }
  // Speaks for the logind lock alone: with that refused and a cookie granted, the result is false
  // while the cookie is held until releaseAssertion.
  return impl_->idle.has_value();
}

void QMDisplayPower::releaseAssertion() {
  impl_->idle.reset();
  // Reads session directly, since sessionBus would open a connection merely to release nothing.
  if (impl_->screenSaverCookie && impl_->session && impl_->session->isConnected()) {
    QDBusMessage call = QDBusMessage::createMethodCall(kScreenSaver, kScreenSaverPath,
                                                       kScreenSaver, "UnInhibit");
    call << *impl_->screenSaverCookie;
    impl_->session->call(call, QDBus::Block, kCallTimeoutMs);
  }
  impl_->screenSaverCookie.reset();
}

bool QMDisplayPower::registerForSleep() {
  if (impl_->subscribed) return true;
  QDBusConnection& bus = impl_->systemBus();
  if (bus.isConnected()) {
    impl_->listener = std::make_unique<QMDisplayPowerListener>(impl_.get());
    impl_->subscribed = bus.connect(kLogin1, kLogin1Path, kLogin1Manager, "PrepareForSleep",
                                    impl_->listener.get(), SLOT(prepareForSleep(bool)));
    if (impl_->subscribed) impl_->sleepDelay = inhibit(bus, "sleep", "delay");
  }
  // Both or neither: a subscription without its delay lock is undone again.
  if (!impl_->subscribed || !impl_->sleepDelay) {
    if (firstTime(toldRegisterFailed)) QMLogInfo(kTag, "%s", kRegisterFailed);
    unregisterForSleep();
    return false;
  }
  return true;
}

void QMDisplayPower::unregisterForSleep() {
  // The listener is reset last because the disconnect names it as the receiver.
  if (impl_->subscribed && impl_->system) {
    impl_->system->disconnect(kLogin1, kLogin1Path, kLogin1Manager, "PrepareForSleep",
                              impl_->listener.get(), SLOT(prepareForSleep(bool)));
  }
  impl_->subscribed = false;
  impl_->sleepDelay.reset();
  impl_->listener.reset();
}

bool QMDisplayPower::holdsAssertion() const { return impl_->idle.has_value(); }
bool QMDisplayPower::registeredForSleep() const { return impl_->subscribed; }
int QMDisplayPower::sleepAnnouncements() const { return impl_->announcements; }

#include "qmdisplaypower.moc"
