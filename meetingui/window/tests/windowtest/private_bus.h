// A message bus of the test's own (dbus-daemon, started and stopped by the
// test) standing in for the system and session buses, and a fake logind on
// it: it grants inhibitor locks as pipe ends, tells which are still held, and
// announces PrepareForSleep. The fake serves on a thread of its own, so the
// code under test may call it blocking from the main thread.
#ifndef WINDOWTEST_PRIVATE_BUS_H
#define WINDOWTEST_PRIVATE_BUS_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QThread>
#include <atomic>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "process/spawn.h"

namespace windowtest {

// Started without fork (posix_spawn), so it is safe in a program whose
// other threads already run.
class PrivateBus {
 public:
  PrivateBus() {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    const std::string program = process::findProgram("dbus-daemon");
    char a0[] = "dbus-daemon", a1[] = "--session", a2[] = "--nofork", a3[] = "--print-address";
    char* argv[] = {a0, a1, a2, a3, nullptr};
    process::SpawnOptions options;
    options.standardOutput = out[1];
    const bool started =
        !program.empty() && process::spawn(program.c_str(), argv, nullptr, &pid_, options) == 0;
    close(out[1]);
    if (!started) pid_ = -1;
    // The address is the first line; the daemon prints it once it listens.
    char c;
    while (started && read(out[0], &c, 1) == 1 && c != '\n') address_ += c;
    close(out[0]);
    if (!address_.empty()) {
      setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
      setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }
  }
  ~PrivateBus() {
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

class FakeLogind {
 public:
  struct Lock {
    std::string what;
    std::string mode;
    int writeEnd;
  };

  explicit FakeLogind(const std::string& address, bool refuse = false)
      : refuse_(refuse), thread_(this, address) {
    std::future<void> ready = ready_.get_future();
    thread_.start();
    ready.wait();
  }
  ~FakeLogind() {
    thread_.quit();
    thread_.wait();
    std::lock_guard<std::mutex> lock(mu_);
    for (const Lock& l : locks_) close(l.writeEnd);
  }

  bool registered() const { return registered_; }
  size_t inhibitCalls() const { return calls_; }
  // The locks of that kind whose descriptor the client still holds.
  size_t held(const std::string& what) const {
    std::lock_guard<std::mutex> lock(mu_);
    size_t n = 0;
    for (const Lock& l : locks_) {
      if (l.what != what) continue;
      pollfd p{l.writeEnd, POLLOUT, 0};
      if (poll(&p, 1, 0) == 1 && (p.revents & POLLERR) == 0) ++n;
    }
    return n;
  }
  // Sending is safe from any thread.
  void prepareForSleep(bool start) {
    QDBusMessage signal = QDBusMessage::createSignal(
        "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
    signal << start;
    QDBusConnection(QString::fromLatin1(kName)).send(signal);
  }

 private:
  static constexpr const char* kName = "fake-logind";

  class Object : public QDBusVirtualObject {
   public:
    explicit Object(FakeLogind* fake) : fake_(fake) {}
    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
      if (message.member() != "Inhibit") return false;
      ++fake_->calls_;
      if (fake_->refuse_) {
        connection.send(message.createErrorReply("org.freedesktop.DBus.Error.AccessDenied",
                                                 "refused"));
        return true;
      }
      int fds[2];
      if (pipe2(fds, O_CLOEXEC) != 0) return false;
      const QList<QVariant> args = message.arguments();
      {
        std::lock_guard<std::mutex> lock(fake_->mu_);
        fake_->locks_.push_back({args.value(0).toString().toStdString(),
                                 args.value(3).toString().toStdString(), fds[1]});
      }
      QDBusUnixFileDescriptor fd(fds[0]);
      close(fds[0]);
      connection.send(message.createReply(QVariant::fromValue(fd)));
      return true;
    }

   private:
    FakeLogind* fake_;
  };

  // Serves on its own thread: everything of the bus is made and dropped
  // there, so no object crosses threads.
  class Thread : public QThread {
   public:
    Thread(FakeLogind* fake, std::string address) : fake_(fake), address_(std::move(address)) {}
    void run() override {
      {
        QDBusConnection bus =
            QDBusConnection::connectToBus(QString::fromStdString(address_), kName);
        Object object(fake_);
        bus.registerVirtualObject("/org/freedesktop/login1", &object);
        fake_->registered_ = bus.registerService("org.freedesktop.login1");
        fake_->ready_.set_value();
        exec();
        bus.unregisterObject("/org/freedesktop/login1");
      }
      QDBusConnection::disconnectFromBus(kName);
    }

   private:
    FakeLogind* fake_;
    std::string address_;
  };

  bool refuse_;
  std::promise<void> ready_;
  std::atomic<bool> registered_{false};
  std::atomic<size_t> calls_{0};
  mutable std::mutex mu_;
  std::vector<Lock> locks_;
  Thread thread_;
};

}  // namespace windowtest

#endif  // WINDOWTEST_PRIVATE_BUS_H
