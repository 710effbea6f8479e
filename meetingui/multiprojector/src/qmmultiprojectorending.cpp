/*
 * Ends a meeting in fixed steps: hooks first, then leaving the conference, then closing the app.
 * Flags let each step run once per bound manager, so several paths may call the combined methods
 * without repeating a step. Binding another manager clears the flags and stops a pending close,
 * but keeps the hooks.
 */
#include "qmmultiprojector/qmmultiprojectorending.h"

#include <utility>
#include <vector>

#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmsdk/qmhostutils.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmtimer.h"

namespace {
constexpr const char* kEndingLog = "QMMultiProjectorEnding";
}  // namespace

QMMultiProjectorEnding& QMMultiProjectorEnding::shared() {
  static QMMultiProjectorEnding* ending = new QMMultiProjectorEnding();
  return *ending;
}

QMMultiProjectorEnding::QMMultiProjectorEnding() = default;
QMMultiProjectorEnding::~QMMultiProjectorEnding() = default;

void QMMultiProjectorEnding::bind(const Manager& manager) {
  // Rebinding the live manager must change nothing, or a second ending call would leave and close
  // again. An expired manager never counts as the same one.
  if (manager_.lock() == manager && !manager_.expired()) return;
  manager_ = manager;
  started_ = left_ = closed_ = false;
  if (pendingClose_) pendingClose_->stopTimer();
  pendingClose_.reset();
  retired_.reset();
}

void QMMultiProjectorEnding::start() {
  if (started_) return;
  // Set before the hooks run, so a hook that calls back into an ending method does not start them
  // again.
  started_ = true;
  // Copied: a hook may remove itself.
  std::vector<std::function<void()>> hooks;
  for (auto& [owner, hook] : hooks_) hooks.push_back(hook);
  for (auto& hook : hooks)
    if (hook) hook();
}

void QMMultiProjectorEnding::leave() {
  if (left_) return;
  left_ = true;
  const auto service = manager_.lock();
  if (!service) {
    QMLogWarn(kEndingLog, "no conference service to leave");
    return;
  }
  service->leave();
}

void QMMultiProjectorEnding::leaveOnce() {
  start();
  leave();
}

void QMMultiProjectorEnding::leaveAndClose() {
  start();
  leave();
  closeNow();
}

void QMMultiProjectorEnding::leaveAndCloseAfter(double delay) {
  start();
  leave();
  // The first delay wins: a later call neither restarts nor shortens the running timer.
  if (closed_ || pendingClose_) return;
  pendingClose_ = std::make_unique<QMTimer>(delay, false, [this] { closeNow(); });
  pendingClose_->startTimer();
}

void QMMultiProjectorEnding::closeNow() {
  start();
  if (pendingClose_) {
    pendingClose_->stopTimer();
    // Kept until the next bind: this may run inside the timer's own block.
    retired_ = std::move(pendingClose_);
  }
  if (closed_) return;
  closed_ = true;
  QMHostUtils::closeApp();
}

void QMMultiProjectorEnding::setEndingHook(const void* owner, std::function<void()> hook) {
  hooks_[owner] = std::move(hook);
}

void QMMultiProjectorEnding::removeEndingHook(const void* owner) { hooks_.erase(owner); }
