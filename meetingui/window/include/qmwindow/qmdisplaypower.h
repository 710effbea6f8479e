// Keeps the display awake while a meeting window is open and turns the
// system's sleep announcement into the library's "SystemWillSleep".
//
// On logind over the system bus: an "idle" block inhibitor (and the
// session's screen-saver inhibit where one answers) is the display-awake
// assertion; a "sleep" delay inhibitor with the PrepareForSleep signal is the
// sleep registration. The announcement posts once per sleep and releases the
// delay at once, so the sleep goes on. Each window registers on its own bus
// connection and drops everything when it closes, so a later window never
// hears a sleep twice.
//
// Without a bus or logind, or with logind answering an error, the meeting
// runs without the part that failed; the failure is logged once per
// process, at info level: the system lacks it, nothing went wrong.
//
// Thread safety: main thread only.
#ifndef QMWINDOW_QMDISPLAYPOWER_H
#define QMWINDOW_QMDISPLAYPOWER_H

#include <memory>

class QMDisplayPower {
 public:
  static constexpr const char* kRegisterFailed = "IORegisterForSystemPower failed";

  QMDisplayPower();
  ~QMDisplayPower();
  QMDisplayPower(const QMDisplayPower&) = delete;
  QMDisplayPower& operator=(const QMDisplayPower&) = delete;

  // The display-awake assertion; true when logind granted it.
  bool createAssertion();
  // Drops the assertion (idle inhibitor and screen-saver cookie).
  void releaseAssertion();
  // The sleep delay and the signal subscription; false (and the log line)
  // when either could not be had.
  bool registerForSleep();
  // Drops the sleep registration; no announcement arrives afterwards.
  void unregisterForSleep();

  bool holdsAssertion() const;
  bool registeredForSleep() const;
  // Announcements posted so far.
  int sleepAnnouncements() const;

 private:
  friend class QMDisplayPowerListener;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

#endif  // QMWINDOW_QMDISPLAYPOWER_H
