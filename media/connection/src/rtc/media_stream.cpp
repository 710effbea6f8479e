#include "rtcmedia/media_stream.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "rtcmedia/media_device_list.h"
#include "rtcmedia/media_provider.h"
#include "rtcmedia/sdpmodify.h"

#include "camera_format.h"

namespace QMRTCMediaSdk {
namespace {

const char kCreateFailed[] = "stream create failed";
const char kSwitchedCameraLabel[] = "cameraTest";

QMRTCMediaprovider* Provider() { return QMRTCMediaprovider::GetInstance(); }

// Hands each frame to the renderer; what the renderer leaves in the pointer
// goes when the call ends.
void ToRenderer(corvid::VideoRenderer* renderer, std::unique_ptr<corvid::VideoFrame> frame) {
  renderer->OnFrame(frame);
}

template <typename T>
void Read(const nlohmann::json& object, const char* key, T* out) {
  auto it = object.find(key);
  if (it != object.end()) *out = it->template get<T>();
}

}  // namespace

void QMRTCMediaStream::ParseConfig(const nlohmann::json& description) {
  const bool object = description.is_object();
  if (object) {
    Read(description, "video", &video_);
    Read(description, "audio", &audio_);
    Read(description, "screen", &screen_);
    Read(description, "micId", &micId_);
    Read(description, "cameraId", &cameraId_);
    Read(description, "display", &display_);
    Read(description, "mtype", &mtype_);
  }
  if (object && description.contains("id")) {
    Read(description, "id", &id_);
  } else {
    id_ = RandomUuid();
  }
  local_ = false;
  if (object) {
    Read(description, "local", &local_);
    Read(description, "enableVideo", &enableVideo_);
    Read(description, "enableAudio", &enableAudio_);
    Read(description, "enableBeautifier", &enableBeautifier_);
  }
  // A camera made without enableVideo starts muted (CreateLocalStream).
  videoMuted_ = !enableVideo_;
}

void QMRTCMediaStream::SetSourceParams(int mouseStreamFlag, bool cmMeeting) {
  mouseStreamFlag_ = mouseStreamFlag;
  cmMeeting_ = cmMeeting;
}

void QMRTCMediaStream::Report(int code, const char* message) {
  if (callback_ != nullptr) callback_->OnStreamEvent(this, code, message);
}

void QMRTCMediaStream::CreateLocal(QMRTCMediaStreamEventCallback* callback,
                                   const nlohmann::json& description) {
  callback_ = callback;
  ParseConfig(description);
  if (screen_ && video_) {
    Report(kStreamCreateFailed, kCreateFailed);
    return;
  }
  QMRTCMediaprovider* provider = Provider();
  if (provider->GetPeerConnection() == nullptr) {
    Report(kStreamCreated, nullptr);
    return;
  }
  if (screen_) {
    provider->SetScreenCaptureFlags(mouseStreamFlag_, cmMeeting_);
    localStream_ = provider->CreateScreenStream(id_);
    corvid::VideoTrackHandle track = provider->GetScreenTrack();
    if (track == nullptr) {
      Report(kStreamCreated, nullptr);
      return;
    }
    SetVideoTrackId(provider->GetVideoTrackId(track));
  } else {
    localStream_ = provider->CreateLocalStream(id_, cameraId_, &audio_, &video_, captureWidth_,
                                               captureHeight_, frameRate_, enableVideo_,
                                               enableAudio_, enableBeautifier_);
    auto asked = description.is_object() ? description.find("video") : description.end();
    if (asked != description.end() && asked->is_boolean() && asked->get<bool>() && !video_) {
      Report(kStreamCameraFailed, nullptr);
    }
    if (corvid::VideoTrackHandle track = provider->GetVideoTrack()) {
      SetVideoTrackId(provider->GetVideoTrackId(track));
      capturePaused_ = false;
      UpdateCapture(track);
    }
    audioTrackId_ = provider->GetAudioTrackId(provider->GetAudioTrack());
  }
  Report(kStreamCreated, nullptr);
}

void QMRTCMediaStream::Publish() {
  if (!local_ || localStream_ == nullptr) return;
  if (auto pc = Provider()->GetPeerConnection()) pc->AddStream(localStream_);
}

void QMRTCMediaStream::ReleaseLocal() {
  if (!local_ || localStream_ == nullptr) return;
  if (auto pc = Provider()->GetPeerConnection()) {
    pc->RemoveStream(localStream_);
    pc->ReleaseMediaStream(localStream_);
  }
  localStream_ = nullptr;
}

void QMRTCMediaStream::SetRemoteVideoTrack(const corvid::VideoTrackHandle& track) {
  remoteTrack_ = track;
  video_ = true;
  SetVideoTrackId(Provider()->GetVideoTrackId(track));
}

void QMRTCMediaStream::SwitchCamera(const std::string& cameraId) {
  QMRTCMediaprovider* provider = Provider();
  QMRTCMediaprovider::PeerConnection pc = provider->GetPeerConnection();
  if (pc == nullptr) return;
  // The library takes the id in a fixed record of 256 bytes.
  const std::string id = cameraId.substr(0, kMaxCameraId);
  if (corvid::VideoTrackHandle old = provider->GetVideoTrack()) {
    pc->RemoveAllVideoSinks(old);
    pc->RemoveVideoTrack(localStream_, old);
    pc->ReleaseVideoTrack(old);
  }
  corvid::VideoTrackHandle track = pc->CreateVideoTrack(kSwitchedCameraLabel, id, kCameraWidth,
                                                        kCameraHeight, kCameraFrameRate, nullptr);
  if (track == nullptr) {
    provider->SetVideoTrack(nullptr);
    MediaDeviceList::GetInstance()->Refresh();
    return;
  }
  // The new camera keeps the switch the person left the old one at.
  if (videoMuted_ || !watched_) pc->MuteVideoTrack(track, true);
  capturePaused_ = false;
  UpdateCapture(track);
  pc->ReplaceVideoTrack(track, localStream_);
  pc->AddVideoTrack(localStream_, track);
  for (corvid::VideoRenderer* r : renderers_) pc->AddVideoSink(track, ToRenderer, r);
  provider->SetVideoTrack(track);
  SetVideoTrackId(pc->GetVideoTrackId(track));
  if (effects_.background != corvid::VideoEffects::kNone || effects_.beautifier) {
    pc->SetVideoEffects(track, effects_);
  }
}

void QMRTCMediaStream::AddRenderer(corvid::VideoRenderer* renderer) {
  QMRTCMediaprovider* provider = Provider();
  if (renderer == nullptr || provider->GetPeerConnection() == nullptr) return;
  if (renderers_.count(renderer) != 0) {
    RebindRenderers();
    return;
  }
  int result;
  if (local_) {
    result = provider->AddVideoSink(provider->GetVideoTrack(), ToRenderer, renderer);
  } else {
    RemoveAllRenderers();
    result = provider->AddVideoSink(remoteTrack_, ToRenderer, renderer);
    if (result == 0) sinkTrack_ = remoteTrack_;
  }
  if (result == 0) renderers_.insert(renderer);
}

void QMRTCMediaStream::RemoveRenderer(corvid::VideoRenderer* renderer) {
  QMRTCMediaprovider* provider = Provider();
  if (renderer == nullptr || provider->GetPeerConnection() == nullptr) return;
  const corvid::VideoTrackHandle track = local_ ? provider->GetVideoTrack() : sinkTrack_;
  if (provider->RemoveVideoSink(track, renderer) != 0) return;
  renderers_.erase(renderer);
}

void QMRTCMediaStream::RemoveAllRenderers() {
  QMRTCMediaprovider* provider = Provider();
  if (provider->GetPeerConnection() != nullptr) {
    // A local screen stream keeps its renderers.
    if (local_ && IsScreen()) return;
    provider->RemoveAllVideoSinks(local_ ? provider->GetVideoTrack() : sinkTrack_);
  }
  renderers_.clear();
}

void QMRTCMediaStream::RebindRenderers() {
  if (local_ || renderers_.empty() || sinkTrack_ == remoteTrack_) return;
  QMRTCMediaprovider* provider = Provider();
  if (provider->GetPeerConnection() == nullptr) return;
  // The old track draws nothing any more; the picture comes on the new one.
  provider->RemoveAllVideoSinks(sinkTrack_);
  sinkTrack_ = remoteTrack_;
  for (auto it = renderers_.begin(); it != renderers_.end();) {
    if (provider->AddVideoSink(remoteTrack_, ToRenderer, *it) == 0) {
      ++it;
    } else {
      it = renderers_.erase(it);
    }
  }
}

bool QMRTCMediaStream::MuteAudio(bool muted) {
  Provider()->MuteAudioTrack(Provider()->GetAudioTrack(), muted);
  audio_ = !muted;
  return audio_;
}

int QMRTCMediaStream::SetVideoEffects(const corvid::VideoEffects& effects) {
  if (!local_ || IsScreen()) return -1;
  // Without a camera yet the library has nothing to refuse: kept for the next.
  const int result = Provider()->SetVideoEffects(Provider()->GetVideoTrack(), effects);
  if (result == corvid::kVideoEffectsUnavailable || result == corvid::kVideoEffectsBadPicture)
    return result;
  effects_ = effects;
  return 0;
}

bool QMRTCMediaStream::MuteVideo(bool muted) {
  videoMuted_ = muted;
  Provider()->MuteVideoTrack(Provider()->GetVideoTrack(), muted || !watched_);
  UpdateCapture(Provider()->GetVideoTrack());
  video_ = !muted;
  return video_;
}

void QMRTCMediaStream::SetVideoWatched(bool watched) {
  watched_ = watched;
  Provider()->MuteVideoTrack(Provider()->GetVideoTrack(), videoMuted_ || !watched);
}

void QMRTCMediaStream::SetPictureSeen(bool seen) {
  pictureSeen_ = seen;
  UpdateCapture(Provider()->GetVideoTrack());
}

void QMRTCMediaStream::UpdateCapture(const corvid::VideoTrackHandle& track) {
  if (!local_ || IsScreen() || track == nullptr) return;
  const bool paused = videoMuted_ && !pictureSeen_;
  if (paused == capturePaused_) return;
  capturePaused_ = paused;
  Provider()->PauseVideoCapture(track, paused);
}

}  // namespace QMRTCMediaSdk
