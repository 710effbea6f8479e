// TEMPORARY: a stand-in for the signalling connection until its own code
// lands; removed then.
#ifndef RTCMEDIA_SRC_CONNECTION_SIGNALING_STANDIN_H
#define RTCMEDIA_SRC_CONNECTION_SIGNALING_STANDIN_H

#include <atomic>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "rtcmedia/media_transport.h"

namespace QMRTCMediaSdk {

class QMRTCMediaSignalingConnectionCallback {
 public:
  virtual void OnSignalingConnected(bool ok) = 0;
  virtual void GetRemoteSdp(const std::string& sdp, const std::string& sdpType,
                            const nlohmann::json& message) = 0;
  virtual void GetRemoteCandidate(const nlohmann::json& message) = 0;
  virtual void GetStreamChange(const nlohmann::json& message, bool added) = 0;
  virtual void Reserved1() {}
  virtual void GetRemoteAnswer(const std::string& sdp, bool isAnswer) = 0;
  virtual void OnErrorResponse(const nlohmann::json& message) = 0;
  virtual void OnHangup(const nlohmann::json& message, bool fromPeer) = 0;
  virtual void OnSignalingLost(const nlohmann::json& message) = 0;
  virtual void Reserved2() {}
  virtual void OnNetGrade(const nlohmann::json& message) = 0;
  virtual void OnNetWeak(const nlohmann::json& message) = 0;
  virtual void OnCloseVideo(const nlohmann::json& message) = 0;
  virtual void OnOpenVideo(const nlohmann::json& message) = 0;
  virtual void OnSignalingStatus(const nlohmann::json& status) = 0;
  virtual void OnSignalingOpenState(bool isOpen) = 0;

 protected:
  ~QMRTCMediaSignalingConnectionCallback() = default;
};

class QMRTCMediaSignalingConnection : public QMRTCMediaTransportMediaCallback {
 public:
  QMRTCMediaSignalingConnection(QMRTCMediaTransport* transport, int createFlag,
                                const nlohmann::json& bizInfo, const nlohmann::json& bizHeader,
                                QMRTCMediaSignalingConnectionCallback* callback);
  ~QMRTCMediaSignalingConnection() override;

  void Connect();
  void Disconnect();
  void SendOffer(const std::string& sdp);
  void SendAnswer(const std::string& sdp);
  void SendInfo(const std::string& type, const nlohmann::json& body);
  void SendModify(const std::string& sdp, const nlohmann::json& body);
  void Subscribe(const std::string& sdp, const std::string& streamId);
  void Unsubscribe(const std::string& sdp, const std::string& streamId);
  void Hangup();

  void OnTransportStateChanged(QMRTCMediaTransport* transport, int state) override;
  void OnTransportRegisterFailed(QMRTCMediaTransport* transport,
                                 const nlohmann::json& reply) override;
  void OnTransportReconnectTimeout(QMRTCMediaTransport* transport,
                                   const nlohmann::json& info) override;
  void OnTransportMessage(const nlohmann::json& message) override;

 private:
  void SendMessage(const std::string& type, nlohmann::json body);
  void OnFirstRegistered();

  std::mutex mu_;
  QMRTCMediaTransport* transport_;
  const int createFlag_;
  const nlohmann::json bizInfo_;
  std::atomic<bool> startedOnce_{false};
  QMRTCMediaSignalingConnectionCallback* const callback_;
};

}  // namespace QMRTCMediaSdk

#endif  // RTCMEDIA_SRC_CONNECTION_SIGNALING_STANDIN_H
