// qmrtc::QMRTCMediaConnection, of the meeting library's media framework
// layer (media/framework); the meeting library sees only this one.
//
// One meeting's media over a core the media engine makes
// (qmrtc/qmrtcmediaengine.h). It checks and completes its parameters and
// hands every call to the core, whose events it passes on as this
// framework's numbered events. The program's engine is the media
// connection layer's connection of the same name (namespace
// QMRTCMediaSdk, which the projection drives directly); its event table
// maps that connection's events onto these.
//
// Events reach rtcConnection:didHandleEvent:eventInfo: of the delegate (held
// weakly) on the thread that raised them inside the media stack (its I/O
// thread, its timers, the RTC library's threads), in the stack's order. A
// stream given with an event stays valid as an object; when the stack drops
// it (event 9) it is detached after the call and does nothing from then on.
// The delegate must not destroy the connection from inside an event.
//
// Thread safety: every member may be called from any thread.
#ifndef QMRTC_QMRTCMEDIACONNECTION_H
#define QMRTC_QMRTCMEDIACONNECTION_H

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "qmrtc/qmrtcmediastream.h"

namespace qmrtc {

class QMRTCMediaConnection;
class QMRTCMediaConnectionCore;
class QMRTCMediaEngine;

// What comes with an event: a stream (5, 6, 7, 9), a text (11 and 12: a
// member uuid), a dictionary (3, 4, 13 to 15, 18, 20, 21, 23), or nothing.
struct QMRTCMediaEventInfo {
  std::shared_ptr<QMRTCMediaStream> stream;
  std::string text;
  nlohmann::json dictionary;  // null when none
  bool hasText = false;
};

class QMRTCMediaConnectionEventDelegate {
 public:
  virtual ~QMRTCMediaConnectionEventDelegate() = default;
  virtual void rtcConnection(QMRTCMediaConnection& connection, int event,
                             const QMRTCMediaEventInfo& info) = 0;
};

// The framework's event numbers.
enum QMRTCMediaConnectionEvent : int {
  kQMRTCEventConnected = 0,
  kQMRTCEventWebrtcUp = 2,
  kQMRTCEventIceFailed = 3,
  kQMRTCEventSignalError = 4,
  kQMRTCEventStreamAdded = 5,
  kQMRTCEventStreamRemoved = 6,
  kQMRTCEventStreamSubscribed = 7,
  kQMRTCEventStreamUnsubscribed = 9,
  kQMRTCEventReceiveMemberStream = 11,
  kQMRTCEventStopMemberStream = 12,
  kQMRTCEventNetGrade = 13,
  kQMRTCEventNetWeak = 14,
  kQMRTCEventDataChannelMessage = 15,
  kQMRTCEventHangup = 18,
  kQMRTCEventClosed = 19,
  kQMRTCEventSignalResponseError = 20,
  kQMRTCEventSignalingChannelState = 21,
  kQMRTCEventIceGatheringStage = 22,
  kQMRTCEventMediaSession = 23,
};

class QMRTCMediaConnection : public std::enable_shared_from_this<QMRTCMediaConnection> {
 public:

  // param: {"iceServices", "rtcWsRegInfo", "bizInfo", ...} handed to the
  // inner connection as given, with "topic" "ws_meeting" and
  // "is_cm_meeting" false added to "rtcWsRegInfo" where absent. mode: the
  // inner connection's. transport: 0, the inner connection's own websocket
  // transport (the only one). Nothing connects until connect. Null (logged)
  // when the parameters cannot be used (no "bizInfo" "traceId", wrong
  // types) or no media engine is installed.
  static std::shared_ptr<QMRTCMediaConnection> initWithConnectionParam(
      const nlohmann::json& param, int mode, int transport, bool openDataChannel,
      bool useSimulcast, std::weak_ptr<QMRTCMediaConnectionEventDelegate> delegate);
  // Disconnects when still connected; every stream it made is detached.
  ~QMRTCMediaConnection();
  QMRTCMediaConnection(const QMRTCMediaConnection&) = delete;
  QMRTCMediaConnection& operator=(const QMRTCMediaConnection&) = delete;

  // Raises 23 with {"mediaSessionId": bizInfo's "mediaSid"} (not without
  // a text "mediaSid"; logged) on the caller's thread, then starts the
  // signalling; event 0 follows once connected. A second call does nothing.
  void connect();
  // Hangup, StopLocalMedia, RemoveLocalStream of every published stream,
  // Disconnect; once. The signalling closes with it, so the hang-up's
  // answer (event 19) usually does not arrive. Then the media ends: every
  // stream is detached, no event follows, and the peer connection is
  // released (its media stops and its threads end soon after, without this
  // waiting for them); the connection does nothing more.
  // REQUIRES: not from inside an event of this connection.
  void disconnect();
  void connectIceRestart();

  void subscribe(const std::shared_ptr<QMRTCMediaStream>& stream);
  void unsubscribe(const std::shared_ptr<QMRTCMediaStream>& stream);
  // A local stream made by initStream; the inner connection owns its media
  // from now on. Nothing for a remote one or one published before.
  void publishStream(const std::shared_ptr<QMRTCMediaStream>& stream);
  // The stream's media is released and the stream detached.
  void unPublishStream(const std::shared_ptr<QMRTCMediaStream>& stream);

  // Muted, the far side is no longer heard (the remote audio plays
  // silent); reported by getSpeakerDeviceStatus.
  void muteSpeaker(bool muted);
  // High-definition video of that feed.
  void enableHDVideo(const std::string& feedId);
  void streamVideo(const std::shared_ptr<QMRTCMediaStream>& stream, bool enabled);
  // What the server says is watched of the local streams: the camera's
  // video goes (unmuted) while its main or small picture is, the share's
  // while it is.
  void videoStreamAction(bool main, bool small, bool hasScreen, bool screen);
  // A dictionary as compact JSON over the data channel.
  void sendData(const nlohmann::json& message);
  // Devices by id; an id the device list does not know, or one the RTC
  // library refuses, is refused (false, logged). The camera is switched on
  // the local camera stream; the microphone and the speaker at once on the
  // media that flows, and they stay chosen for later meetings (a device
  // that goes gives way to the default). getSpeakerDeviceStatus reports
  // them.
  bool changeAudioInputDevice(const std::string& deviceId);
  bool changeAudioOutputDevice(const std::string& deviceId);
  bool changeVideoInputDevice(const std::string& deviceId, int width, int height);
  void setConfigIntVar(int variable, int value);
  // The audio devices in use and the speaker's mute: {"micId", "micName",
  // "speakerId", "speakerName", "speakerMute"}.
  nlohmann::json getSpeakerDeviceStatus() const;
  // The next statistics report (the inner connection's dictionary: "audio",
  // "video", "videoBwe", ...) goes to completion, once, on the RTC library's
  // thread. stream: kept for the call's shape; statistics cover them all.
  void getStatusForMedia(const std::shared_ptr<QMRTCMediaStream>& stream,
                         std::function<void(const nlohmann::json& report)> completion);
  void setAecDumpFlagForTest(bool enabled);
  bool aecDumpFlagForTest() const;

  // The parameters as handed to the inner connection.
  const nlohmann::json& connectionParam() const;

  // For engines: the core of this connection.
  QMRTCMediaConnectionCore* core() const;

 private:
  struct Owner;
  QMRTCMediaConnection();
  std::unique_ptr<Owner> owner_;
};

}  // namespace qmrtc

#endif  // QMRTC_QMRTCMEDIACONNECTION_H
