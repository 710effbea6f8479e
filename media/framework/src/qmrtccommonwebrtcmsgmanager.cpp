/*
 * Gathers log text and passes it, along with message and error numbers, to one delegate held
 * weakly. Lines collect in a buffer and go out in one piece when the buffer reaches its limit or
 * when logging stops. The mutex guards the fields only: each delegate call is made after it is
 * released, so a delegate may call back into the manager.
 */
#include "qmrtc/qmrtccommonwebrtcmsgmanager.h"

#include <utility>

#include "log_internal.h"

namespace qmrtc {

namespace {
constexpr int64_t kDefaultLogBytes = 64 * 1024;
}

QMRTCCommonWebRtcMsgManager& QMRTCCommonWebRtcMsgManager::sharedInstance() {
  // Allocated once and never freed, so calls made during static destruction still find it.
  static auto* manager = new QMRTCCommonWebRtcMsgManager();
  return *manager;
}

void QMRTCCommonWebRtcMsgManager::initWithDelegate(
    std::weak_ptr<QMRTCCommonWebRtcMsgDelegate> delegate) {
  std::lock_guard<std::mutex> lock(mu_);
  delegate_ = std::move(delegate);
}

std::shared_ptr<QMRTCCommonWebRtcMsgDelegate> QMRTCCommonWebRtcMsgManager::delegate() const {
  std::lock_guard<std::mutex> lock(mu_);
  return delegate_.lock();
}

void QMRTCCommonWebRtcMsgManager::startRTCLogWithMaxBytes(int64_t maxBytes) {
  {
  std::lock_guard<std::mutex> lock(mu_);
  logging_ = true;
  // Zero or a negative limit means the default of 65536 bytes.
  maxBytes_ = maxBytes > 0 ? maxBytes : kDefaultLogBytes;
  log_.clear();
  }
  followMediaStack();
}

void QMRTCCommonWebRtcMsgManager::stopRTCLog() {
  std::string rest;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!logging_) return;
    logging_ = false;
    rest.swap(log_);
  }
  if (rest.empty()) return;
  if (auto d = delegate()) d->didGetRTCLog(rest);
}

bool QMRTCCommonWebRtcMsgManager::rtcLogRunning() const {
  std::lock_guard<std::mutex> lock(mu_);
  return logging_;
}

void QMRTCCommonWebRtcMsgManager::postWebRtcMsg(int32_t type) {
  if (auto d = delegate()) d->IncomingCommonWebRtcMsg(type);
}

void QMRTCCommonWebRtcMsgManager::postMediaError(int32_t error, int32_t reason) {
  if (auto d = delegate()) d->didGetMediaError(error, reason);
}

void QMRTCCommonWebRtcMsgManager::appendRTCLogLine(const std::string& line) {
  std::string full;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!logging_) return;
    log_ += line;
    log_ += '\n';
    // Newlines count too: with a limit of 10, the line "abcd" leaves 5 bytes waiting, and a second
    // one makes 10 and sends both.
    if (static_cast<int64_t>(log_.size()) < maxBytes_) return;
    full.swap(log_);
  }
  if (auto d = delegate()) d->didGetRTCLog(full);
}

}  // namespace qmrtc
