// The feed's calls on its stream and render views.
#include "qmconference/qmfeedclient.h"

#if __has_include("qmrtc/qmrtcmediastream.h")
#include "qmrtc/qmrtcmediastream.h"
#include "qmrtc/qmrtcmediavideorenderview.h"
#define QMFEED_HAS_STREAMS 1
#else
// Without the media framework's streams no stream can be attached, so
// every stream call below is behind a null test that never passes.
#define QMFEED_HAS_STREAMS 0
#endif

void QMFeedClient::setMediaStream(std::shared_ptr<qmrtc::QMRTCMediaStream> stream) {
  mediaStream_ = std::move(stream);
}

#if QMFEED_HAS_STREAMS

void QMFeedClient::setAudioMuted(bool muted) {
  audioMuted_ = muted;
  if (mediaStream_ != nullptr) mediaStream_->muteAudio(muted);
}

void QMFeedClient::setVideoMuted(bool muted) {
  videoMuted_ = muted;
  if (mediaStream_ != nullptr) mediaStream_->muteVideo(muted);
}

bool QMFeedClient::hasRTCMedia() const {
  return mediaStream_ != nullptr && mediaStream_->hasRTCMedia();
}
bool QMFeedClient::hasVideoMedia() const {
  return mediaStream_ != nullptr && mediaStream_->videoTrackId().has_value();
}
bool QMFeedClient::hasAudioMedia() const {
  return mediaStream_ != nullptr && mediaStream_->audioTrackId().has_value();
}
bool QMFeedClient::streamEnables(const char* kind) const {
  return mediaStream_ != nullptr && mediaStream_->isEnable(kind);
}

void QMFeedClient::addRenderer(const RenderView& view) {
  if (view != nullptr && hasRTCMedia()) mediaStream_->playWithView(view);
}
void QMFeedClient::addPreview(const RenderView& view) {
  if (view != nullptr && hasRTCMedia()) mediaStream_->preVideoWithView(view);
}
void QMFeedClient::removeRenderer(const RenderView& view) {
  if (view == nullptr) return;
  if (hasRTCMedia()) {
    mediaStream_->stopPlayWithView(view);
  } else if (view->renderStreamId() == uuid) {
    view->setRenderStreamId(std::nullopt);
  }
}
void QMFeedClient::stopAllRender() {
  if (hasRTCMedia()) mediaStream_->stopPlay();
}
void QMFeedClient::closeStream() {
  if (mediaStream_ != nullptr) mediaStream_->close();
}

#else

void QMFeedClient::setAudioMuted(bool muted) { audioMuted_ = muted; }
void QMFeedClient::setVideoMuted(bool muted) { videoMuted_ = muted; }
bool QMFeedClient::hasRTCMedia() const { return false; }
bool QMFeedClient::hasVideoMedia() const { return false; }
bool QMFeedClient::hasAudioMedia() const { return false; }
bool QMFeedClient::streamEnables(const char*) const { return false; }
void QMFeedClient::addRenderer(const RenderView&) {}
void QMFeedClient::addPreview(const RenderView&) {}
void QMFeedClient::removeRenderer(const RenderView&) {}
void QMFeedClient::stopAllRender() {}
void QMFeedClient::closeStream() {}

#endif
