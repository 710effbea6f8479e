// QMRTCMediaSdk::QMRTCMediaStream, of the media connection layer
// (media/connection). The projection uses it directly; the meeting library
// reaches it only through the framework layer's class of the same name,
// qmrtc::QMRTCMediaStream (media/framework, qmrtc/qmrtcmediastream.h), which
// wraps it.
//
// One media stream of a media connection: a local camera-and-microphone or
// screen stream made through the media provider, or a remote stream the
// server announced. It carries its track ids, mutes, switches the camera and
// attaches video renderers.
//
// Thread safety: none of its own; the owner serialises the calls on one
// stream. The media it reaches is the provider's, which is safe from any
// thread.
#ifndef RTCMEDIA_MEDIA_STREAM_H
#define RTCMEDIA_MEDIA_STREAM_H

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <unordered_set>

#include "rtc/peer_connection.h"

namespace QMRTCMediaSdk {

class QMRTCMediaStream;

// Codes of OnStreamEvent.
enum StreamEventCode : int {
  kStreamCreated = 0,        // also when nothing could be created
  kStreamCreateFailed = 1,   // message "stream create failed"
  kStreamCameraFailed = 2,   // a camera was asked for and did not open
};

class QMRTCMediaStreamEventCallback {
 public:
  virtual ~QMRTCMediaStreamEventCallback() = default;
  // message: null or a text valid during the call.
  virtual void OnStreamEvent(QMRTCMediaStream* stream, int code, const char* message) = 0;
};

class QMRTCMediaStream {
 public:
  // A camera id longer than this is cut for a camera switch.
  static constexpr size_t kMaxCameraId = 255;

  QMRTCMediaStream() = default;
  QMRTCMediaStream(const QMRTCMediaStream&) = delete;
  QMRTCMediaStream& operator=(const QMRTCMediaStream&) = delete;

  // Copies "video", "audio", "screen", "local", "enableVideo", "enableAudio",
  // "enableBeautifier" (bools) and "micId", "cameraId", "display", "mtype",
  // "id" (strings) from an object. Without "id" the id is a new random one;
  // without "local" the stream is remote. A key of another type throws
  // nlohmann::json::type_error.
  void ParseConfig(const nlohmann::json& description);
  // Used for screen streams.
  void SetSourceParams(int mouseStreamFlag, bool cmMeeting);
  // Configures the stream and makes its local media; the outcome reaches
  // callback (not owned) before this returns: code 1 for a stream marked
  // both screen and video, code 2 and then 0 when the camera did not open,
  // else 0 (also without a peer connection, when nothing was made).
  void CreateLocal(QMRTCMediaStreamEventCallback* callback, const nlohmann::json& description);
  // A local stream's media goes onto the peer connection.
  void Publish();
  // A local stream's media leaves the peer connection and is released.
  void ReleaseLocal();
  void SetRemoteVideoTrack(const corvid::VideoTrackHandle& track);
  // Replaces the provider's camera track by one of this camera; one that
  // does not open leaves the stream without a camera and refreshes the
  // device list.
  void SwitchCamera(const std::string& cameraId);

  // Renderers are not owned; a remote stream has at most one.
  void AddRenderer(corvid::VideoRenderer* renderer);
  void RemoveRenderer(corvid::VideoRenderer* renderer);
  void RemoveAllRenderers();

  // They act on the provider's tracks and return the new audio or video flag.
  bool MuteAudio(bool muted);
  bool MuteVideo(bool muted);
  // Whether anyone on the far side watches the camera: an unwatched camera
  // sends nothing, and watching never sends a camera its person turned off
  // (MuteVideo holds over this).
  void SetVideoWatched(bool watched);
  // Whether the camera's own picture is shown here (a view of it is seen).
  // A camera its person turned off that nobody here sees captures nothing.
  void SetPictureSeen(bool seen);
  // A local camera stream hands the effects to the library and keeps them
  // for every camera it switches to (no camera yet: they apply to the next
  // one): 0. The library's refusal (corvid::kVideoEffectsUnavailable,
  // kVideoEffectsBadPicture) keeps the effects before; -1 for a remote or
  // screen stream.
  int SetVideoEffects(const corvid::VideoEffects& effects);
  const corvid::VideoEffects& videoEffects() const { return effects_; }

  bool IsScreen() const { return screen_ || mtype_ == "screen"; }
  bool HasMedia() const { return localStream_ != nullptr || remoteTrack_ != nullptr; }

  bool video() const { return video_; }
  bool audio() const { return audio_; }
  bool local() const { return local_; }
  const std::string& id() const { return id_; }
  void set_id(const std::string& id) { id_ = id; }
  const std::string& mtype() const { return mtype_; }
  const std::string& display() const { return display_; }
  const corvid::VideoTrackHandle& remoteTrack() const { return remoteTrack_; }
  const corvid::MediaStreamHandle& localStream() const { return localStream_; }
  // A camera switch sets it on the connection's worker while the owner reads.
  std::string videoTrackId() const {
    std::lock_guard<std::mutex> lock(trackIdMu_);
    return videoTrackId_;
  }
  const std::string& audioTrackId() const { return audioTrackId_; }
  size_t RendererCount() const { return renderers_.size(); }
  // A remote stream whose track was replaced (the connection renegotiated):
  // its renderers leave the old track for the new one. Nothing otherwise.
  void RebindRenderers();

 private:
  void Report(int code, const char* message);
  // The camera captures while it is sent or its picture is seen.
  void UpdateCapture(const corvid::VideoTrackHandle& track);

  bool video_ = false;
  bool audio_ = false;
  bool local_ = false;
  bool screen_ = false;
  bool enableVideo_ = false;
  bool enableAudio_ = false;
  bool enableBeautifier_ = false;
  // The person's camera switch, and the far side's watching; the camera
  // track sends only with both.
  bool videoMuted_ = false;
  bool watched_ = true;
  bool pictureSeen_ = false;
  // What the camera track was last told.
  bool capturePaused_ = false;
  bool cmMeeting_ = false;
  int32_t mouseStreamFlag_ = 0;
  std::string micId_;
  std::string cameraId_;
  std::string mtype_;
  std::string display_;
  std::string id_;
  int32_t captureWidth_ = 1280;
  int32_t captureHeight_ = 720;
  int32_t frameRate_ = 30;
  corvid::VideoEffects effects_;
  corvid::MediaStreamHandle localStream_;
  corvid::VideoTrackHandle remoteTrack_;
  corvid::VideoTrackHandle sinkTrack_;  // the remote track the renderers draw
  QMRTCMediaStreamEventCallback* callback_ = nullptr;
  std::unordered_set<corvid::VideoRenderer*> renderers_;
  mutable std::mutex trackIdMu_;
  std::string videoTrackId_;  // under trackIdMu_
  std::string audioTrackId_;
  void SetVideoTrackId(std::string id) {
    std::lock_guard<std::mutex> lock(trackIdMu_);
    videoTrackId_ = std::move(id);
  }
};

}  // namespace QMRTCMediaSdk

#endif  // RTCMEDIA_MEDIA_STREAM_H
