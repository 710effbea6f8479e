// The framework's shared receiver of messages that belong to no one
// connection: the RTC library's notices (2 howling, 3 ring tone), its log
// text and media errors, for one delegate (held weakly; the last one set).
//
// Thread safety: any thread. Delegate calls run on the thread that raised
// them, never under the manager's lock.
#ifndef QMRTC_QMRTCCOMMONWEBRTCMSGMANAGER_H
#define QMRTC_QMRTCCOMMONWEBRTCMSGMANAGER_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace qmrtc {

class QMRTCCommonWebRtcMsgDelegate {
 public:
  virtual ~QMRTCCommonWebRtcMsgDelegate() = default;
  virtual void IncomingCommonWebRtcMsg(int32_t /*type*/) {}
  virtual void didGetRTCLog(const std::string& /*log*/) {}
  virtual void didGetMediaError(int32_t /*error*/, int32_t /*reason*/) {}
};

enum : int32_t { kQMRTCWebRtcMsgHowling = 2, kQMRTCWebRtcMsgRingTone = 3 };

class QMRTCCommonWebRtcMsgManager {
 public:
  static QMRTCCommonWebRtcMsgManager& sharedInstance();

  void initWithDelegate(std::weak_ptr<QMRTCCommonWebRtcMsgDelegate> delegate);
  // The media stack's log lines are collected from now on, and handed to
  // didGetRTCLog once maxBytes have gathered (and at stopRTCLog). maxBytes
  // of 0 or less takes 64 KiB.
  void startRTCLogWithMaxBytes(int64_t maxBytes);
  void stopRTCLog();
  bool rtcLogRunning() const;

  // Entry points of the framework.
  void postWebRtcMsg(int32_t type);
  void postMediaError(int32_t error, int32_t reason);
  void appendRTCLogLine(const std::string& line);

 private:
  QMRTCCommonWebRtcMsgManager() = default;
  std::shared_ptr<QMRTCCommonWebRtcMsgDelegate> delegate() const;

  mutable std::mutex mu_;
  std::weak_ptr<QMRTCCommonWebRtcMsgDelegate> delegate_;
  bool logging_ = false;
  int64_t maxBytes_ = 0;
  std::string log_;
};

}  // namespace qmrtc

#endif  // QMRTC_QMRTCCOMMONWEBRTCMSGMANAGER_H
