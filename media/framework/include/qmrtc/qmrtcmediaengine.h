// The engine under the media framework's classes, one per process, as a
// file system's Env is under a database: the program's is the media
// connection layer (qmrtc/qmrtcconnectionengine.h, its own library), a
// test's is the fake (qmrtcfake/fake_engine.h). The framework's classes keep
// what needs no engine (the media dictionary's and the connection
// parameters' checks, the device manager's comparison of lists, the
// setting store's values) and hand the rest to the cores the engine makes.
//
// Install the engine before the first framework object is made; objects
// keep the engine that made them. Without one, connections are refused
// (null, logged), websockets never open (logged), streams have no media and
// no device is listed.
//
// Thread safety: install and current may be called from any thread; a core
// is called as its owner is (see the owners' headers).
#ifndef QMRTC_QMRTCMEDIAENGINE_H
#define QMRTC_QMRTCMEDIAENGINE_H

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qmrtc/qmrtcmediaconnection.h"
#include "qmrtc/qmrtcmediastream.h"
#include "qmrtc/qmrtcwebsocket.h"

namespace qmrtc {

class QMRTCMediaVideoRenderView;

// A local or remote stream's media. Calls come serialised by the owner. An
// engine makes a remote stream's owner with QMRTCMediaStream::withCore and
// reaches its own core again through QMRTCMediaStream::core() (a stream of
// another engine is refused, logged).
class QMRTCMediaStreamCore {
 public:
  virtual ~QMRTCMediaStreamCore() = default;
  // Local streams: makes the media the checked dictionary asks for; the
  // outcome reaches tell (the owner's delegate) before this returns.
  virtual void initStream() = 0;
  // Empty: the owner answers from its dictionary.
  virtual std::optional<std::string> id() const = 0;
  virtual std::optional<std::string> display() const = 0;
  virtual std::optional<bool> isScreen() const = 0;
  virtual bool hasMedia() const = 0;
  virtual std::string audioTrackId() const = 0;
  virtual std::string videoTrackId() const = 0;
  // The camera's effects; empty when applied, else kQMRTCEffectsUnavailable
  // or kQMRTCEffectsBadPicture. Kept for a camera still to come.
  virtual std::optional<std::string> applyEffects(const QMRTCMediaStream::BackgroundBlur& blur,
                                                  bool beauty) = 0;
  virtual bool muteAudio(bool muted) = 0;
  virtual bool muteVideo(bool muted) = 0;
  virtual void setVideoWatched(bool watched) = 0;
  // The view draws the stream's frames; false when no renderer attached.
  virtual bool addView(QMRTCMediaVideoRenderView* view) = 0;
  virtual void removeView(QMRTCMediaVideoRenderView* view) = 0;
  // Whether a view shows the local picture (a camera turned off that
  // nobody sees stops capturing).
  virtual void setPictureSeen(bool seen) = 0;
  // Releases a local stream's media unless a connection holds it.
  virtual void close() = 0;
};

// One meeting's media: the owner's calls past its own checks (a stream
// given is never null; publish and unpublish get local streams only, publish
// none after disconnect; without openDataChannel no sendData comes and the
// owner drops event 15). An engine reaches its own core of a connection
// through QMRTCMediaConnection::core(). Events go to the tell given at
// making, on whatever thread the engine raises them.
class QMRTCMediaConnectionCore {
 public:
  virtual ~QMRTCMediaConnectionCore() = default;
  virtual void connect() = 0;
  virtual void disconnect() = 0;
  virtual void connectIceRestart() = 0;
  virtual void subscribe(const std::shared_ptr<QMRTCMediaStream>& stream) = 0;
  virtual void unsubscribe(const std::shared_ptr<QMRTCMediaStream>& stream) = 0;
  virtual void publishStream(const std::shared_ptr<QMRTCMediaStream>& stream) = 0;
  virtual void unPublishStream(const std::shared_ptr<QMRTCMediaStream>& stream) = 0;
  virtual void muteSpeaker(bool muted) = 0;
  virtual void enableHDVideo(const std::string& feedId) = 0;
  virtual void streamVideo(const std::shared_ptr<QMRTCMediaStream>& stream, bool enabled) = 0;
  virtual void videoStreamAction(bool main, bool small, bool hasScreen, bool screen) = 0;
  virtual void sendData(const nlohmann::json& message) = 0;
  virtual bool changeAudioInputDevice(const std::string& deviceId) = 0;
  virtual bool changeAudioOutputDevice(const std::string& deviceId) = 0;
  virtual bool changeVideoInputDevice(const std::string& deviceId, int width, int height) = 0;
  virtual void setConfigIntVar(int variable, int value) = 0;
  virtual nlohmann::json getSpeakerDeviceStatus() const = 0;
  virtual void getStatusForMedia(const std::shared_ptr<QMRTCMediaStream>& stream,
                                 std::function<void(const nlohmann::json& report)> completion) = 0;
};

// What a websocket core reports, from any thread but its own I/O thread's
// locks; the owner queues each onto its delegate queue.
struct QMRTCWebSocketReports {
  std::function<void()> opened;
  std::function<void(const std::string& text)> received;
  std::function<void(const std::string& error)> failed;
  std::function<void(int code, const std::string& reason)> closed;
  std::function<void()> pong;
};

// One websocket client's connection.
class QMRTCWebSocketCore {
 public:
  virtual ~QMRTCWebSocketCore() = default;
  virtual bool open() = 0;
  virtual bool send(const std::string& text) = 0;
  virtual bool ping() = 0;
  virtual void close(int code, const std::string& reason) = 0;
  virtual QMRTCWebSocket::ReadyState readyState() const = 0;
};

// A device as the engine lists it; monitor: a microphone that hears a
// speaker, as the RTC library's device class says.
struct QMRTCEngineDevice {
  std::string id;
  std::string name;
  // A sink's monitor: an input that hears what a speaker plays.
  bool monitor = false;
};

class QMRTCMediaEngine {
 public:
  using ConnectionTell = std::function<void(int event, const QMRTCMediaEventInfo& info)>;
  using StreamTell = std::function<void(int state, const nlohmann::json& info)>;

  virtual ~QMRTCMediaEngine() = default;

  // param: checked and completed by the owner. Null when the engine refuses
  // the parameters (logged).
  virtual std::unique_ptr<QMRTCMediaConnectionCore> makeConnection(
      QMRTCMediaConnection& owner, const nlohmann::json& param, int mode, bool openDataChannel,
      bool useSimulcast, ConnectionTell tell) = 0;
  // media: the owner's checked dictionary.
  virtual std::unique_ptr<QMRTCMediaStreamCore> makeLocalStream(QMRTCMediaStream& owner,
                                                                const nlohmann::json& media,
                                                                StreamTell tell) = 0;
  virtual std::unique_ptr<QMRTCWebSocketCore> makeWebSocket(const std::string& url,
                                                            QMRTCWebSocketReports reports) = 0;

  // The devices of a type (kQMRTCMediaDevice*), in the engine's order.
  virtual std::vector<QMRTCEngineDevice> devices(int32_t type) = 0;
  // Reads the devices again; changed runs after each reading that changed
  // them, from then on (the last one given wins).
  virtual void refreshDevices() = 0;
  virtual void followDevices(std::function<void()> changed) = 0;
  virtual bool startPlayingFile(const std::string& path) = 0;
  virtual void stopPlayingFile() = 0;
  // The setting store's values (name: value), for the next connection.
  virtual void applySettings(const std::map<std::string, double>& values) = 0;

  static void install(std::shared_ptr<QMRTCMediaEngine> engine);
  static std::shared_ptr<QMRTCMediaEngine> current();
};

}  // namespace qmrtc

#endif  // QMRTC_QMRTCMEDIAENGINE_H
