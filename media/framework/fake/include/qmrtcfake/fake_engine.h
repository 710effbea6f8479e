// The media framework's engine for tests (namespace qmrtcfake): the
// framework's classes over it need neither the media connection layer nor a
// socket.
//
// - Local streams are made on the RTC surface (rtc/peer_connection.h) with
//   its fake backend, as the connection engine makes them: one peer
//   connection of the engine's holds the local media, a camera opens at
//   1280 x 720, and, as there, the engine has one camera and one microphone
//   at a time (a stream's calls reach the camera made last). A test hands
//   frames to camera() through peer() (or deliverCameraFrame); views draw
//   them, effects, mutes and pauses reach the track as on the connection
//   engine. A stream knows its id and media from initStream until it is
//   closed, and a published one's media stays with the connection, as
//   there. reset() releases them; the next local stream makes a new peer
//   connection under the RTC fake's options of that moment. A fixture
//   installs the fake with ScopedFakeEngine.
// - Connections are scripted: every call is recorded on the connection's
//   FakeConnection, which the test also uses to raise the framework's
//   events (kQMRTCEvent*) on the thread it calls from, and to answer
//   statistics requests. Nothing connects by itself; no thread is started
//   beyond the RTC surface's own.
// - Remote streams are made by the test (remoteStream) and announced with
//   an event; deliverFrame hands their views a frame on the caller's
//   thread; raising kQMRTCEventStreamUnsubscribed with one drops it.
// - Devices are the lists the test sets; a device change of a connection
//   is refused for an id not listed. A file played goes to the RTC fake's
//   playout (corvid::fake::CurrentPlayout), which refuses what is no sound
//   file, as the real library does.
// - Websockets are refused (null core) unless the test sets a maker.
//
// The conformance table (media/framework/tests/view/engine_conformance_test.cpp)
// runs the operations the meeting library relies on on this engine and on
// the connection engine alike.
//
// Thread safety: every member may be called from any thread.
#ifndef QMRTCFAKE_FAKE_ENGINE_H
#define QMRTCFAKE_FAKE_ENGINE_H

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "qmrtc/qmrtcmediaengine.h"
#include "rtc/peer_connection.h"
#include "rtcfake/fake_rtc.h"

namespace qmrtcfake {

// One call the framework made into a connection or the engine. args: the
// call's values by name (a stream by its "streamId"); stream: the stream
// given, if any (held weakly: the record keeps no stream alive).
struct Call {
  Call(std::string callName, nlohmann::json callArgs = nlohmann::json::object(),
       const std::shared_ptr<qmrtc::QMRTCMediaStream>& callStream = nullptr)
      : name(std::move(callName)), args(std::move(callArgs)), stream(callStream) {}
  std::string name;
  nlohmann::json args;
  std::weak_ptr<qmrtc::QMRTCMediaStream> stream;
};

// A record of calls that a test can wait on.
class CallLog {
 public:
  void add(Call call);
  std::vector<Call> calls() const;
  std::vector<Call> calls(const std::string& name) const;
  size_t count(const std::string& name) const;
  // Waits until count calls of that name were made (realMs as a safety bound).
  bool waitFor(const std::string& name, size_t count, int realMs = 10000) const;
  void clear();

 private:
  mutable std::mutex mu_;
  mutable std::condition_variable changed_;
  std::vector<Call> calls_;
};

// One connection the framework made, as the test drives it. Valid after the
// connection went (ended() then holds and raise does nothing).
class FakeConnection {
 public:
  // What the connection was made with.
  const nlohmann::json& param() const { return param_; }
  int mode() const { return mode_; }
  bool openDataChannel() const { return openDataChannel_; }
  bool useSimulcast() const { return useSimulcast_; }

  // connect, disconnect, connectIceRestart, subscribe, unsubscribe,
  // publishStream, unPublishStream, muteSpeaker {muted}, enableHDVideo
  // {feedId}, streamVideo {enabled}, videoStreamAction {main, small,
  // hasScreen, screen}, sendData {message}, changeAudioInputDevice and
  // changeAudioOutputDevice {deviceId, accepted}, changeVideoInputDevice
  // {deviceId, width, height, accepted}, setConfigIntVar {variable, value},
  // getStatusForMedia.
  const CallLog& log() const { return log_; }
  std::vector<Call> calls(const std::string& name) const { return log_.calls(name); }
  bool waitForCalls(const std::string& name, size_t count, int realMs = 10000) const {
    return log_.waitFor(name, count, realMs);
  }

  // The event reaches the connection's delegate on this thread; false when
  // the connection went or was disconnected (no event follows then).
  bool raise(int event, const qmrtc::QMRTCMediaEventInfo& info = {});
  bool raise(int event, const nlohmann::json& dictionary);
  bool raise(int event, const std::shared_ptr<qmrtc::QMRTCMediaStream>& stream);
  bool raiseText(int event, const std::string& text);

  // The streams published and not unpublished, in order.
  std::vector<std::shared_ptr<qmrtc::QMRTCMediaStream>> published() const;
  bool speakerMuted() const;
  // Statistics requests not answered yet; answerStats hands the report to
  // each, on this thread, and returns how many it answered.
  size_t statsWaiting() const;
  size_t answerStats(const nlohmann::json& report);
  bool ended() const;
  bool disconnected() const;

 private:
  friend class FakeEngine;
  friend class ConnectionCore;
  FakeConnection(nlohmann::json param, int mode, bool dataChannel, bool simulcast)
      : param_(std::move(param)), mode_(mode), openDataChannel_(dataChannel),
        useSimulcast_(simulcast) {}

  const nlohmann::json param_;
  const int mode_;
  const bool openDataChannel_;
  const bool useSimulcast_;
  CallLog log_;
  // Held while an event is told, so the connection does not go meanwhile.
  std::recursive_mutex tellMu_;
  qmrtc::QMRTCMediaEngine::ConnectionTell tell_;
  mutable std::mutex mu_;
  bool ended_ = false;
  bool disconnected_ = false;
  bool speakerMuted_ = false;
  std::string micId_;
  std::string speakerId_;
  std::vector<std::shared_ptr<qmrtc::QMRTCMediaStream>> published_;
  std::vector<std::function<void(const nlohmann::json&)>> statsWaiting_;
};

// What a remote stream the test makes carries.
struct RemoteStreamInfo {
  std::string id;
  std::string display;
  bool screen = false;
  std::string videoTrackId;
  std::string audioTrackId;
};

class FakeEngine : public qmrtc::QMRTCMediaEngine,
                   public std::enable_shared_from_this<FakeEngine> {
 public:
  // The process's fake, made once and installed as the current engine
  // (again, when another was installed since). Framework objects keep the
  // engine that made them, so one fake serves every test of a program;
  // reset() it between tests.
  static std::shared_ptr<FakeEngine> install();

  // Releases the local media and the peer connection, forgets the
  // connections, the calls, the devices, the settings and the websocket
  // maker. What follows the devices stays (the device manager is the
  // process's).
  void reset();

  // Local media on the RTC surface: the peer connection the local streams
  // are made on (null before the first), and the camera, microphone and
  // screen tracks made last.
  std::shared_ptr<corvid::fake::Peer> peer() const;
  corvid::VideoTrackHandle camera() const;
  corvid::AudioTrackHandle microphone() const;
  corvid::VideoTrackHandle screen() const;
  // Hands a copy of the frame to the camera's sinks on the peer
  // connection's thread; false without a camera.
  bool deliverCameraFrame(const corvid::VideoFrame& frame) const;

  // A remote stream, as a connection would announce it (raise it with
  // kQMRTCEventStreamAdded). Its views take the frames deliverFrame hands
  // them; remoteGone makes it a stream without media, as when the server
  // drops it.
  std::shared_ptr<qmrtc::QMRTCMediaStream> remoteStream(const RemoteStreamInfo& info);
  // The number of views the frame reached; 0 for a stream of no fake.
  static size_t deliverFrame(const std::shared_ptr<qmrtc::QMRTCMediaStream>& remote,
                             const corvid::VideoFrame& frame);
  static void remoteGone(const std::shared_ptr<qmrtc::QMRTCMediaStream>& remote);
  // Views a remote stream plays in.
  static size_t viewCount(const std::shared_ptr<qmrtc::QMRTCMediaStream>& remote);

  // The connections made since the last reset, oldest first, and the last
  // (null when none).
  std::vector<std::shared_ptr<FakeConnection>> connections() const;
  std::shared_ptr<FakeConnection> lastConnection() const;
  // Waits until count connections were made.
  bool waitForConnections(size_t count, int realMs = 10000) const;

  // The engine's own calls: refreshDevices, followDevices,
  // startPlayingFile {path, accepted}, stopPlayingFile, applySettings
  // {values}.
  const CallLog& log() const { return log_; }

  // The devices of a type (qmrtc::kQMRTCMediaDevice*) the next reading
  // sees, in order; announce: read them now (refreshDevices), as when a
  // device comes or goes.
  void setDevices(int32_t type, std::vector<qmrtc::QMRTCEngineDevice> devices,
                  bool announce = false);
  // The settings last applied.
  std::map<std::string, double> settings() const;

  using WebSocketMaker = std::function<std::unique_ptr<qmrtc::QMRTCWebSocketCore>(
      const std::string& url, qmrtc::QMRTCWebSocketReports reports)>;
  void setWebSocketMaker(WebSocketMaker maker);

  // The engine.
  std::unique_ptr<qmrtc::QMRTCMediaConnectionCore> makeConnection(
      qmrtc::QMRTCMediaConnection& owner, const nlohmann::json& param, int mode,
      bool openDataChannel, bool useSimulcast, ConnectionTell tell) override;
  std::unique_ptr<qmrtc::QMRTCMediaStreamCore> makeLocalStream(qmrtc::QMRTCMediaStream& owner,
                                                               const nlohmann::json& media,
                                                               StreamTell tell) override;
  std::unique_ptr<qmrtc::QMRTCWebSocketCore> makeWebSocket(
      const std::string& url, qmrtc::QMRTCWebSocketReports reports) override;
  std::vector<qmrtc::QMRTCEngineDevice> devices(int32_t type) override;
  void refreshDevices() override;
  void followDevices(std::function<void()> changed) override;
  bool startPlayingFile(const std::string& path) override;
  void stopPlayingFile() override;
  void applySettings(const std::map<std::string, double>& values) override;

  struct Media;

 private:
  FakeEngine();
  std::shared_ptr<Media> media_;
  CallLog log_;
  mutable std::mutex mu_;
  mutable std::condition_variable made_;
  std::vector<std::shared_ptr<FakeConnection>> connections_;
  std::map<int32_t, std::vector<qmrtc::QMRTCEngineDevice>> devices_;
  std::map<int32_t, std::vector<qmrtc::QMRTCEngineDevice>> read_;
  std::function<void()> changed_;
  std::map<std::string, double> settings_;
  WebSocketMaker webSocketMaker_;
};

// The process's fake installed and reset while it lives; then reset again
// and the engine installed before is back, so the other tests of a program
// keep theirs.
class ScopedFakeEngine {
 public:
  ScopedFakeEngine();
  ~ScopedFakeEngine();
  ScopedFakeEngine(const ScopedFakeEngine&) = delete;
  ScopedFakeEngine& operator=(const ScopedFakeEngine&) = delete;
  FakeEngine* operator->() const { return engine_.get(); }
  const std::shared_ptr<FakeEngine>& engine() const { return engine_; }

 private:
  std::shared_ptr<qmrtc::QMRTCMediaEngine> before_;
  std::shared_ptr<FakeEngine> engine_;
};

}  // namespace qmrtcfake

#endif  // QMRTCFAKE_FAKE_ENGINE_H
