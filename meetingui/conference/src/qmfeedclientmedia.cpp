// The feed's calls on its stream and render views.
#include <cstring>

#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmconference/qmfeedclient.h"
#include "qmrtc/qmrtcmediastream.h"
#include "qmrtc/qmrtcmediavideorenderview.h"

void QMFeedClient::ownMediaMoved(bool audioBefore, bool videoBefore) {
  if (!isPublisher) return;
  const bool audio = audioEnabled() != audioBefore;
  const bool video = videoEnabled() != videoBefore;
  if (!audio && !video) return;
  if (const auto manager = conferenceManager.lock())
    manager->publisherMediaChanged(*this, audio, video);
}

void QMFeedClient::setMediaStream(std::shared_ptr<qmrtc::QMRTCMediaStream> stream) {
  const bool audio = audioEnabled();
  const bool video = videoEnabled();
  mediaStream_ = std::move(stream);
  // The local user's flags are the stream's: a new local stream sends its
  // microphone and camera, whatever the flags said while there was no media
  // (a member list marks the local user muted then). Flags left muted over
  // live tracks would make the first press of a switch turn on what is on.
  if (isPublisher && mediaStream_ != nullptr && mediaStream_->isLocal()) {
    audioMuted_ = false;
    videoMuted_ = false;
  }
  ownMediaMoved(audio, video);
}

void QMFeedClient::setAudioMuted(bool muted) {
  const bool audio = audioEnabled();
  const bool video = videoEnabled();
  audioMuted_ = muted;
  if (mediaStream_ != nullptr) mediaStream_->muteAudio(muted);
  ownMediaMoved(audio, video);
}

void QMFeedClient::setVideoMuted(bool muted) {
  const bool audio = audioEnabled();
  const bool video = videoEnabled();
  videoMuted_ = muted;
  if (mediaStream_ != nullptr) mediaStream_->muteVideo(muted);
  ownMediaMoved(audio, video);
}

bool QMFeedClient::hasRTCMedia() const {
  return mediaStream_ != nullptr && mediaStream_->hasRTCMedia();
}

bool QMFeedClient::hasVideoMedia() const {
  return mediaStream_ != nullptr && !mediaStream_->videoTrackId().empty();
}

bool QMFeedClient::hasAudioMedia() const {
  return mediaStream_ != nullptr && !mediaStream_->audioTrackId().empty();
}

// The framework answers no question of a track's state; the publisher's
// tracks are muted through this feed only, so its flags are the stream's.
bool QMFeedClient::streamEnables(const char* kind) const {
  if (std::strcmp(kind, "audio") == 0) return hasAudioMedia() && !audioMuted_;
  return hasVideoMedia() && !videoMuted_;
}

void QMFeedClient::addRenderer(const RenderView& view) {
  if (view != nullptr && hasRTCMedia()) mediaStream_->playWithView(view.get());
}

void QMFeedClient::addPreview(const RenderView& view) {
  if (view != nullptr && hasRTCMedia()) mediaStream_->preVideoWithView(view.get());
}

void QMFeedClient::removeRenderer(const RenderView& view) {
  if (view == nullptr) return;
  if (hasRTCMedia()) {
    mediaStream_->stopPlayWithView(view.get());
  } else if (view->renderStreamId == uuid) {
    view->renderStreamId.clear();
  }
}

void QMFeedClient::stopAllRender() {
  if (hasRTCMedia()) mediaStream_->stopPlay();
}

void QMFeedClient::closeStream() {
  if (mediaStream_ != nullptr) mediaStream_->close();
}
