// The outside RTC library as the media code sees it (namespace corvid): the
// factory statics, the factory object, the peer connection with its streams,
// tracks and video sinks, the library's callback interface and its state
// numbers, statistics reports and device lists.
//
// A backend behind this surface is chosen by the setting kBackendSetting (an
// environment variable), else by the process's own choice (programs and
// hosts choose through rtcbackends/), else it is "fake", the deterministic
// fake every test uses. Code
// above includes only this header and rtc/desktop_capture.h, never a
// backend's own.
//
// Threads: every operation may be called from any thread. Callbacks of
// RTCMediaCallback, completions of SetLocalDescription and video frames come
// from threads of the backend's own, one at a time per peer connection and in
// the order the library produced them; never on the caller's thread inside a
// call. Once a peer connection is destroyed no callback of it runs any more
// (the destructor waits for a running one unless it is called from it).
//
// Handles: streams and tracks are shared handles of the library's objects;
// nullptr stands for "none". A handle stays valid memory as long as it is
// held, but after the library released it (ReleaseMediaStream,
// ReleaseAudioTrack, ReleaseVideoTrack) every operation on it fails with -1.
// A handle of another backend or another peer connection's stream is refused
// the same way.
#ifndef RTC_PEER_CONNECTION_H
#define RTC_PEER_CONNECTION_H

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace corvid {

// The setting that chooses the backend.
constexpr const char kBackendSetting[] = "NIMBO_RTC_BACKEND";

// Signalling states (OnSignalingChange, GetSignalingState).
enum SignalingState : int {
  kSignalingStable = 0,
  kSignalingHaveLocalOffer = 1,
  kSignalingHaveLocalPrAnswer = 2,
  kSignalingHaveRemoteOffer = 3,
  kSignalingHaveRemotePrAnswer = 4,
  kSignalingClosed = 5,
};

// ICE connection states (OnIceConnectionChange).
enum IceConnectionState : int {
  kIceConnectionNew = 0,
  kIceConnectionChecking = 1,
  kIceConnectionConnected = 2,
  kIceConnectionCompleted = 3,
  kIceConnectionFailed = 4,
  kIceConnectionDisconnected = 5,
  kIceConnectionClosed = 6,
  kIceConnectionMax = 7,
};

// ICE gathering states (OnIceGatheringChange).
enum IceGatheringState : int {
  kIceGatheringNew = 0,
  kIceGatheringGathering = 1,
  kIceGatheringComplete = 2,
};

// Data channel states (OnDataChannelStateChange).
enum DataChannelState : int {
  kDataChannelConnecting = 0,
  kDataChannelOpen = 1,
  kDataChannelClosing = 2,
  kDataChannelClosed = 3,
};

// FactoryCreateResult::state when Create failed.
constexpr int kFactoryCreateFailed = 10;

// Configuration variables (SetConfigIntVar) that the encoders of a track
// read when the track is made: the target bitrate in kbit/s of a screen, of
// a camera and of a microphone; 0 or unset takes the backend's default
// (kDefault...Kbps). The screen's is the meeting service's bottom rate of a
// shared screen.
constexpr int kConfigScreenShareBottomKbps = 102;
constexpr int kConfigCameraKbps = 112;
constexpr int kConfigAudioKbps = 113;
constexpr int kDefaultScreenKbps = 1000;
constexpr int kDefaultCameraKbps = 1000;
constexpr int kDefaultAudioKbps = 16;

// SetVideoEffects' results besides 0 and -1: the effects' library or its
// model cannot be loaded (the camera goes on as it was), or the background
// picture does not decode, is too large or is no picture (the previous
// background stays).
constexpr int kVideoEffectsUnavailable = -2;
constexpr int kVideoEffectsBadPicture = -3;

// The folder that holds the effects' library (libLorisAI.so) and its model
// in place of where the build or the install put them (an environment
// variable, read at each load); for tests.
constexpr const char kEffectsFolderSetting[] = "NIMBO_RTC_EFFECTS_DIR";

struct IceServer {
  std::string username;
  std::string credential;
  std::string url;
};

// Options of an offer or answer request: two words and four flags whose
// meaning is the library's, except the ICE-restart switch and the two words.
// The words are "offer to receive video" and "offer to receive audio", -1
// undefined. An offer holds an m-line for every track sent and, for a kind
// whose word is not 0 and that has no m-line yet, one that only receives
// (made once, kept for later offers); 0 asks for none. A track of that kind
// sent later gets an m-line of its own: a receiving one never turns to
// sending. Answers follow the offer's m-lines.
struct OfferAnswerOptions {
  int32_t word1 = -1;  // offer to receive video
  int32_t word2 = -1;  // offer to receive audio
  bool flag1 = true;
  bool iceRestart = false;
  bool flag3 = true;
  bool flag4 = false;
};

// The constraints record of audio-track creation: twelve words whose meaning
// is the library's; 0 where the caller sets nothing.
struct MediaConstraints {
  std::array<int32_t, 12> words{};
};

// One camera, microphone or speaker. monitor: a microphone that only hears
// what a speaker plays (a sound server's monitor of a sink), as the device's
// class says; never by its name.
struct DeviceInfo {
  std::string name;
  std::string id;
  bool monitor = false;
};

// What GetDevices fills: the lists in the library's order and the system's
// default microphone and speaker (empty name and id when there is none).
struct DeviceLists {
  std::vector<DeviceInfo> cameras;
  std::vector<DeviceInfo> microphones;
  DeviceInfo defaultMicrophone;
  std::vector<DeviceInfo> speakers;
  DeviceInfo defaultSpeaker;
};

// A statistics report. An entry of type "ssrc" carries the SSRC in its id
// between a five-character prefix and a five-character suffix.
//
// A value is a text (ids, kinds, track ids) or a number the library counted
// or measured; value holds the text, or the number in decimal, so a reader of
// texts reads every value alike.
struct StatsValue {
  enum Type : int { kText = 0, kInteger = 1, kReal = 2, kBoolean = 3 };
  std::string name;
  std::string value;
  Type type = kText;
  int64_t integer = 0;  // kInteger, kBoolean (0 or 1)
  double real = 0;      // kReal

  static StatsValue Text(std::string name, std::string text) {
    StatsValue v;
    v.name = std::move(name);
    v.value = std::move(text);
    return v;
  }
  static StatsValue Integer(std::string name, int64_t number) {
    StatsValue v;
    v.name = std::move(name);
    v.value = std::to_string(number);
    v.type = kInteger;
    v.integer = number;
    return v;
  }
  static StatsValue Real(std::string name, double number);
  static StatsValue Boolean(std::string name, bool flag) {
    StatsValue v;
    v.name = std::move(name);
    v.value = flag ? "true" : "false";
    v.type = kBoolean;
    v.integer = flag ? 1 : 0;
    return v;
  }
};
struct StatsEntry {
  int64_t word = 0;  // the library's; nothing here reads it
  std::string type;
  std::string id;
  std::vector<StatsValue> values;
};
struct StatsReport {
  std::vector<StatsEntry> entries;
};
using StatsReportHandle = std::shared_ptr<StatsReport>;

// Opaque objects of the library; a backend derives its own.
class MediaStreamInterface {
 public:
  virtual ~MediaStreamInterface();
};
class AudioTrackInterface {
 public:
  virtual ~AudioTrackInterface();
};
class VideoTrackInterface {
 public:
  virtual ~VideoTrackInterface();
};
using MediaStreamHandle = std::shared_ptr<MediaStreamInterface>;
using AudioTrackHandle = std::shared_ptr<AudioTrackInterface>;
using VideoTrackHandle = std::shared_ptr<VideoTrackInterface>;

// One decoded or captured picture (I420 planes, one after the other).
struct VideoFrame {
  int width = 0;
  int height = 0;
  int64_t timestampUs = 0;
  std::vector<uint8_t> data;
};

// What the library does to a camera track's pictures before they are sent
// and shown: the background kept, blurred or replaced by a picture, and the
// beautifier.
struct VideoEffects {
  enum Background : int { kNone = 0, kBlur = 1, kPicture = 2 };
  int background = kNone;
  // The picture's file, for kPicture.
  std::string picturePath;
  bool beautifier = false;
};

// Receives frames. A renderer may take the frame out of the pointer; what it
// leaves there is destroyed after the call.
class VideoRenderer {
 public:
  virtual ~VideoRenderer();
  virtual void OnFrame(std::unique_ptr<VideoFrame>& frame) = 0;
};

// Called by the library for every frame of a track a sink is attached to,
// with the renderer the sink was attached with; it owns the frame.
using FrameFunction = std::function<void(VideoRenderer* renderer, std::unique_ptr<VideoFrame> frame)>;

// The library's callbacks. Every operation has an empty default. Called on
// the backend's threads (see the top of this header); the object must
// outlive the peer connection it was given to.
class RTCMediaCallback {
 public:
  virtual ~RTCMediaCallback();
  // context: "offer" or "answer".
  virtual void OnGetLocalDescriptionSuccess(const std::string& /*sdp*/,
                                            const std::string& /*context*/) {}
  virtual void onGetLocalDescriptionFailed() {}
  virtual void OnLocalCandidate(const std::string& /*candidate*/) {}
  virtual void OnAddProjectionTrackSuccess() {}
  virtual void onSetRemoteSdpResult(bool /*ok*/) {}
  // id: the stream id the remote description gives the track.
  virtual void OnAddRemoteVideoTrack(const VideoTrackHandle& /*track*/,
                                     const std::string& /*id*/) {}
  virtual void OnRemoveRemoteVideoTrack(const VideoTrackHandle& /*track*/) {}
  virtual void OnSignalingChange(int /*state*/) {}
  virtual void OnIceConnectionChange(int /*state*/) {}
  virtual void OnIceGatheringChange(int /*state*/) {}
  virtual void OnIceCandidate(const std::string& /*candidate*/, const std::string& /*sdpMid*/,
                              int /*sdpMLineIndex*/) {}
  virtual void ReservedCallback() {}
  virtual void OnRenegotiationNeeded(int /*value*/) {}
  virtual void onRemoteDataChannelCreated() {}
  // data: the message's bytes.
  virtual void ReceiveMsgFromRemoteDataChannel(const std::string& /*data*/) {}
  virtual void OnDataChannelStateChange(int /*state*/) {}
  virtual void OnDeviceChange() {}
  // Hand the report back with ReleaseStatsReport.
  virtual void OnStatsReport(const StatsReportHandle& /*report*/) {}
  virtual void OnNotifyUiWebRtcMsg(int /*type*/) {}
};

// A peer connection. Destroying it releases it: its callbacks stop and its
// streams and tracks are released. Int results are 0 (or the positive value
// named) on success and -1 on a refused call unless said otherwise.
class PeerConnectionInterface {
 public:
  virtual ~PeerConnectionInterface();

  // Answered by OnGetLocalDescriptionSuccess or onGetLocalDescriptionFailed.
  virtual int CreateOffer(const OfferAnswerOptions& options) = 0;
  virtual int CreateAnswer(const OfferAnswerOptions& options) = 0;
  // type 0. The completion runs once on a library thread with the outcome.
  virtual int SetLocalDescription(const std::string& sdp, int type,
                                  std::function<void(bool)> completion) = 0;
  // Non-zero low byte: accepted for applying; the outcome follows through
  // onSetRemoteSdpResult. 0: refused, no callback follows.
  virtual int SetRemoteDescription(const std::string& sdp, bool isAnswer) = 0;
  virtual bool AddIceCandidate(const std::string& candidate, const std::string& sdpMid,
                               int sdpMLineIndex) = 0;
  virtual int GetSignalingState() = 0;
  // Sends over the data channel; -1 while it is not open.
  virtual int SendData(const std::string& data) = 0;

  // Streams and tracks. Creation returns nullptr when the media cannot be
  // had (a camera that does not open, no microphone).
  virtual MediaStreamHandle CreateLocalMediaStream(const std::string& label) = 0;
  virtual AudioTrackHandle CreateAudioTrack(const std::string& label,
                                            const MediaConstraints& constraints) = 0;
  virtual VideoTrackHandle CreateVideoTrack(const std::string& label, const std::string& cameraId,
                                            int width, int height, int frameRate,
                                            VideoRenderer* sink) = 0;
  virtual VideoTrackHandle CreateScreenTrack(const std::string& label, int frameRate,
                                             int captureArgument) = 0;
  virtual int AddAudioTrack(const MediaStreamHandle& stream, const AudioTrackHandle& track) = 0;
  virtual int AddVideoTrack(const MediaStreamHandle& stream, const VideoTrackHandle& track) = 0;
  virtual int RemoveAudioTrack(const MediaStreamHandle& stream, const AudioTrackHandle& track) = 0;
  virtual int RemoveVideoTrack(const MediaStreamHandle& stream, const VideoTrackHandle& track) = 0;
  virtual int ReleaseAudioTrack(const AudioTrackHandle& track) = 0;
  virtual int ReleaseVideoTrack(const VideoTrackHandle& track) = 0;
  // Adding or removing sent media makes the library ask for a renegotiation
  // (OnRenegotiationNeeded) once the signalling state is stable.
  virtual int AddStream(const MediaStreamHandle& stream) = 0;
  virtual int RemoveStream(const MediaStreamHandle& stream) = 0;
  virtual int ReleaseMediaStream(const MediaStreamHandle& stream) = 0;
  virtual int MuteAudioTrack(const AudioTrackHandle& track, bool muted) = 0;
  virtual int MuteVideoTrack(const VideoTrackHandle& track, bool muted) = 0;
  // A paused camera captures nothing (its device is closed): it sends
  // nothing and its own sinks get no frame until it resumes. -1 for a
  // remote, screen or released track.
  virtual int PauseVideoCapture(const VideoTrackHandle& track, bool paused) = 0;
  // Sinks are keyed by renderer: once RemoveVideoSink or RemoveAllVideoSinks
  // has returned, the renderer gets no further frame.
  virtual int AddVideoSink(const VideoTrackHandle& track, FrameFunction frames,
                           VideoRenderer* renderer) = 0;
  virtual int RemoveVideoSink(const VideoTrackHandle& track, VideoRenderer* renderer) = 0;
  virtual int RemoveAllVideoSinks(const VideoTrackHandle& track) = 0;
  // Sends track in place of the stream's video track, with no renegotiation.
  virtual int ReplaceVideoTrack(const VideoTrackHandle& track, const MediaStreamHandle& stream) = 0;

  // Applies to a local camera track from its next picture on, to what it
  // sends and to its own sinks; -1 for a remote, screen or released track,
  // kVideoEffectsUnavailable or kVideoEffectsBadPicture when refused (the
  // effects before the call stay).
  virtual int SetVideoEffects(const VideoTrackHandle& track, const VideoEffects& effects) = 0;

  // Sound. A device id is one GetDevices lists; empty: the system's
  // default. A choice applies at once, to the media already flowing as to
  // what comes later, and is refused (-1, nothing changes) for an id that
  // is not listed. When the chosen device goes away the default takes its
  // place before OnDeviceChange is called.
  // The microphone every audio track of the connection records from.
  virtual int SetRecordingDevice(const std::string& deviceId) = 0;
  // The speaker the remote audio plays on.
  virtual int SetPlayoutDevice(const std::string& deviceId) = 0;
  // Muted, the remote audio plays silent. What it plays is measured: every
  // received audio entry of the statistics carries "audioOutputLevel"
  // (0 to 32767, after the mute).
  virtual int SetPlayoutMuted(bool muted) = 0;
  // Echo cancellation (against what the speaker plays) and noise
  // suppression of the audio tracks made from now on; -1 when the library
  // has no audio processing to switch on (nothing changes).
  virtual int SetAudioProcessing(bool echoCancellation, bool noiseSuppression) = 0;

  // Answered by OnStatsReport.
  virtual int GetStats() = 0;
  virtual void ReleaseStatsReport(const StatsReportHandle& report) = 0;

  // The track's id; empty for nullptr.
  virtual std::string GetVideoTrackId(const VideoTrackHandle& track) = 0;
  virtual std::string GetAudioTrackId(const AudioTrackHandle& track) = 0;
};

struct FactoryCreateResult;

// The factory object, with the library's statics. SetFieldTrails is called
// before Create.
class PeerConnectionFactoryInterface {
 public:
  static void SetFieldTrails(const std::string& trials);
  // Never null; state kFactoryCreateFailed and no factory when it failed.
  static std::unique_ptr<FactoryCreateResult> Create();
  static void UpdateFieldTrials(const std::string& name, const std::string& value);
  static int GetConfigIntVar(int variable);
  static void SetConfigIntVar(int variable, int value);

  virtual ~PeerConnectionFactoryInterface();
  // Null when no peer connection can be made. options: 0. callback may be
  // null (callbacks are then dropped); it is not owned.
  virtual std::unique_ptr<PeerConnectionInterface> CreatePeerConnection(
      const std::vector<IceServer>& servers, RTCMediaCallback* callback, int options) = 0;
  virtual void GetDevices(DeviceLists* out) = 0;
  // Plays a sound file (a WAV file of PCM samples) once on a speaker
  // (empty: the default), in place of one still playing; -1 for a file
  // that does not decode or a speaker that is not listed. Returns at once.
  virtual int StartPlayout(const std::string& path, const std::string& speakerId) = 0;
  // Ends the file playing, if any.
  virtual void StopPlayout() = 0;
};

struct FactoryCreateResult {
  int state = 0;
  std::unique_ptr<PeerConnectionFactoryInterface> factory;
};

}  // namespace corvid

#endif  // RTC_PEER_CONNECTION_H
