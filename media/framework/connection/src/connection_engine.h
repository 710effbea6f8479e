// The connection engine's cores over the connection layer's objects, and
// what the framework's own tests reach of them: the receiver of the inner
// connection's events, so every row of the event table can be raised, and
// the inner objects.
#ifndef QMRTC_CONNECTION_SRC_CONNECTION_ENGINE_H
#define QMRTC_CONNECTION_SRC_CONNECTION_ENGINE_H

#include <nlohmann/json.hpp>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "qmrtc/qmrtcmediaengine.h"
#include "rtcmedia/media_connection.h"
#include "rtcmedia/media_stream.h"
#include "rtcmedia/websocket_private.h"

// The engine's own names stay inside the library.
#pragma GCC visibility push(hidden)
namespace qmrtc {

// A stream's media: a local stream's own inner stream until the connection
// takes it over (published), or a remote one of the connection's.
class ConnectionStreamCore final : public QMRTCMediaStreamCore,
                                   private QMRTCMediaSdk::QMRTCMediaStreamEventCallback {
 public:
  // Local: the owner's checked media dictionary; its outcome goes to tell.
  ConnectionStreamCore(QMRTCMediaStream& owner, nlohmann::json media,
                       QMRTCMediaEngine::StreamTell tell);
  // Remote: the connection's inner stream, handed over from the start.
  explicit ConnectionStreamCore(QMRTCMediaSdk::QMRTCMediaStream* inner);

  // A remote stream of the connection around its inner stream.
  static std::shared_ptr<QMRTCMediaStream> wrapRemote(QMRTCMediaSdk::QMRTCMediaStream* inner);
  // The core of a stream made by this engine; null (logged) for any other.
  static ConnectionStreamCore* of(const QMRTCMediaStream& stream);
  // The inner stream of a stream while it knows it; null after it was let
  // go, or for a stream of another engine.
  static QMRTCMediaSdk::QMRTCMediaStream* innerOf(const QMRTCMediaStream& stream);

  void initStream() override;
  std::optional<std::string> id() const override;
  std::optional<std::string> display() const override;
  std::optional<bool> isScreen() const override;
  bool hasMedia() const override;
  std::string audioTrackId() const override;
  std::string videoTrackId() const override;
  std::optional<std::string> applyEffects(const QMRTCMediaStream::BackgroundBlur& blur,
                                          bool beauty) override;
  bool muteAudio(bool muted) override;
  bool muteVideo(bool muted) override;
  void setVideoWatched(bool watched) override;
  bool addView(QMRTCMediaVideoRenderView* view) override;
  void removeView(QMRTCMediaVideoRenderView* view) override;
  void setPictureSeen(bool seen) override;
  void close() override;
  // The connection gave the remote stream a new track: its views draw that.
  void trackReplaced();

  QMRTCMediaSdk::QMRTCMediaStream* inner() const;
  // The connection owns the inner stream from now on (published).
  void handOver();
  bool handedOver() const;
  // The connection deletes the inner stream (unpublished, gone, or the
  // connection ended): the owner's views stop, the core forgets it.
  void detach();

 private:
  void OnStreamEvent(QMRTCMediaSdk::QMRTCMediaStream*, int code, const char* message) override;

  QMRTCMediaStream* owner_ = nullptr;  // set once, before the core is used
  const nlohmann::json media_;
  const QMRTCMediaEngine::StreamTell tell_;
  const bool local_;

  mutable std::mutex mu_;
  bool handedOver_ = false;                          // guarded by mu_
  bool detaching_ = false;                           // guarded by mu_: views being stopped
  std::unique_ptr<QMRTCMediaSdk::QMRTCMediaStream> owned_;  // guarded by mu_
  QMRTCMediaSdk::QMRTCMediaStream* stream_ = nullptr;       // guarded by mu_
};

// One meeting's media over the inner connection; it turns the inner
// connection's events into the framework's (event_table.h).
class ConnectionCore final : public QMRTCMediaConnectionCore,
                             public QMRTCMediaSdk::QMRTCMediaConnectionEventCallback {
 public:
  // Throws what the inner connection throws for parameters it refuses.
  ConnectionCore(const nlohmann::json& param, int mode, bool useSimulcast,
                 QMRTCMediaEngine::ConnectionTell tell);
  ~ConnectionCore() override;

  // The core of a connection made by this engine; null for any other.
  static ConnectionCore* of(const QMRTCMediaConnection& connection);

  void connect() override;
  void disconnect() override;
  void connectIceRestart() override;
  void subscribe(const std::shared_ptr<QMRTCMediaStream>& stream) override;
  void unsubscribe(const std::shared_ptr<QMRTCMediaStream>& stream) override;
  void publishStream(const std::shared_ptr<QMRTCMediaStream>& stream) override;
  void unPublishStream(const std::shared_ptr<QMRTCMediaStream>& stream) override;
  void muteSpeaker(bool muted) override;
  void enableHDVideo(const std::string& feedId) override;
  void streamVideo(const std::shared_ptr<QMRTCMediaStream>& stream, bool enabled) override;
  void videoStreamAction(bool main, bool small, bool hasScreen, bool screen) override;
  void sendData(const nlohmann::json& message) override;
  bool changeAudioInputDevice(const std::string& deviceId) override;
  bool changeAudioOutputDevice(const std::string& deviceId) override;
  bool changeVideoInputDevice(const std::string& deviceId, int width, int height) override;
  void setConfigIntVar(int variable, int value) override;
  nlohmann::json getSpeakerDeviceStatus() const override;
  void getStatusForMedia(const std::shared_ptr<QMRTCMediaStream>& stream,
                         std::function<void(const nlohmann::json& report)> completion) override;

  void OnConnectionEvent(int32_t code, void* data) override;

  QMRTCMediaSdk::QMRTCMediaConnection* inner() const { return inner_.get(); }

 private:
  std::shared_ptr<QMRTCMediaStream> streamFor(QMRTCMediaSdk::QMRTCMediaStream* s);
  std::shared_ptr<QMRTCMediaStream> forget(const QMRTCMediaSdk::QMRTCMediaStream* s);
  void onStats(const nlohmann::json& report);
  struct AudioDeviceRow;
  bool changeAudioDevice(const AudioDeviceRow& row, const std::string& deviceId);

  const QMRTCMediaEngine::ConnectionTell tell_;
  std::unique_ptr<QMRTCMediaSdk::QMRTCMediaConnection> inner_;

  mutable std::mutex mu_;
  bool disconnected_ = false;  // guarded by mu_
  bool speakerMuted_ = false;  // guarded by mu_
  std::string micId_;          // guarded by mu_
  std::string speakerId_;      // guarded by mu_
  // Every stream this connection told of or was given, by its inner stream.
  std::map<const QMRTCMediaSdk::QMRTCMediaStream*, std::shared_ptr<QMRTCMediaStream>> streams_;
  std::vector<std::shared_ptr<QMRTCMediaStream>> published_;
  std::deque<std::function<void(const nlohmann::json&)>> statsWaiting_;
};

// One websocket client's connection on the layer's TLS websocket.
class ConnectionWebSocketCore final : public QMRTCWebSocketCore,
                                      private QMRTCMediaSdk::TransportCallback {
 public:
  ConnectionWebSocketCore(std::string url, QMRTCWebSocketReports reports);
  // Waits for a report under way only, not for the peer; no report after
  // this.
  ~ConnectionWebSocketCore() override;

  bool open() override;
  bool send(const std::string& text) override;
  bool ping() override;
  void close(int code, const std::string& reason) override;
  QMRTCWebSocket::ReadyState readyState() const override { return state_.load(); }

 private:
  void OnStateChanged(int state) override;
  void OnMessage(const std::string& text) override;
  void OnPong() override;

  const std::string url_;
  const QMRTCWebSocketReports reports_;
  std::atomic<QMRTCWebSocket::ReadyState> state_{QMRTCWebSocket::ReadyState::kConnecting};
  std::unique_ptr<QMRTCMediaSdk::WebSocketPrivate> ws_;
};

}  // namespace qmrtc
#pragma GCC visibility pop

#endif  // QMRTC_CONNECTION_SRC_CONNECTION_ENGINE_H
