#include <utility>

#include "connection_engine.h"
#include "qmrtc/qmlogging.h"
#include "qmrtc/qmrtcmediavideorenderview.h"

namespace qmrtc {

namespace sdk = QMRTCMediaSdk;

namespace {

bool mediaFlag(const nlohmann::json& media, const char* key) {
  auto it = media.find(key);
  return it != media.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

ConnectionStreamCore::ConnectionStreamCore(QMRTCMediaStream& owner, nlohmann::json media,
                                           QMRTCMediaEngine::StreamTell tell)
    : owner_(&owner), media_(std::move(media)), tell_(std::move(tell)), local_(true) {}

ConnectionStreamCore::ConnectionStreamCore(sdk::QMRTCMediaStream* inner)
    : local_(false), handedOver_(true), stream_(inner) {}

std::shared_ptr<QMRTCMediaStream> ConnectionStreamCore::wrapRemote(sdk::QMRTCMediaStream* inner) {
  auto core = std::make_unique<ConnectionStreamCore>(inner);
  ConnectionStreamCore* c = core.get();
  std::shared_ptr<QMRTCMediaStream> s = QMRTCMediaStream::withCore(std::move(core));
  c->owner_ = s.get();
  return s;
}

ConnectionStreamCore* ConnectionStreamCore::of(const QMRTCMediaStream& stream) {
  auto* core = dynamic_cast<ConnectionStreamCore*>(stream.core());
  if (core == nullptr) QMLogging(kQMLoggingLevelWarning, "a stream of another media engine, refused");
  return core;
}

sdk::QMRTCMediaStream* ConnectionStreamCore::innerOf(const QMRTCMediaStream& stream) {
  auto* core = dynamic_cast<ConnectionStreamCore*>(stream.core());
  return core != nullptr ? core->inner() : nullptr;
}

void ConnectionStreamCore::initStream() {
  if (!local_) return;
  const bool screen = mediaFlag(media_, "screen");
  nlohmann::json description = {{"local", true},
                                {"audio", mediaFlag(media_, "audio")},
                                {"video", mediaFlag(media_, "video")},
                                {"screen", screen},
                                {"enableAudio", true},
                                {"enableVideo", true},
                                {"enableBeautifier", owner_->beautyFlag()},
                                {"mtype", screen ? "screen" : "main"}};
  for (const char* key : {"cameraId", "micId", "display", "id"})
    if (media_.contains(key)) description[key] = media_[key];
  sdk::QMRTCMediaStream* stream = nullptr;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (stream_ != nullptr) return;
    owned_ = std::make_unique<sdk::QMRTCMediaStream>();
    stream_ = stream = owned_.get();
  }
  // The outcome reaches the owner's delegate from inside, which may call the
  // stream: not under mu_.
  stream->CreateLocal(this, description);
}

void ConnectionStreamCore::OnStreamEvent(sdk::QMRTCMediaStream*, int code, const char* message) {
  nlohmann::json info;
  if (message != nullptr) info = {{"message", message}};
  if (tell_) tell_(code, info);
}

std::optional<std::string> ConnectionStreamCore::id() const {
  std::lock_guard<std::mutex> lock(mu_);
  if (stream_ == nullptr) return std::nullopt;
  return stream_->id();
}

std::optional<std::string> ConnectionStreamCore::display() const {
  std::lock_guard<std::mutex> lock(mu_);
  if (stream_ == nullptr) return std::nullopt;
  return stream_->display();
}

std::optional<bool> ConnectionStreamCore::isScreen() const {
  std::lock_guard<std::mutex> lock(mu_);
  if (stream_ == nullptr) return std::nullopt;
  return stream_->IsScreen();
}

bool ConnectionStreamCore::hasMedia() const {
  std::lock_guard<std::mutex> lock(mu_);
  return stream_ != nullptr && stream_->HasMedia();
}

std::string ConnectionStreamCore::audioTrackId() const {
  std::lock_guard<std::mutex> lock(mu_);
  return stream_ != nullptr ? stream_->audioTrackId() : std::string();
}

std::string ConnectionStreamCore::videoTrackId() const {
  std::lock_guard<std::mutex> lock(mu_);
  return stream_ != nullptr ? stream_->videoTrackId() : std::string();
}

std::optional<std::string> ConnectionStreamCore::applyEffects(
    const QMRTCMediaStream::BackgroundBlur& blur, bool beauty) {
  std::lock_guard<std::mutex> lock(mu_);
  if (stream_ == nullptr || !local_) return std::nullopt;
  corvid::VideoEffects effects;
  if (blur.enabled) {
    effects.background = blur.mode;
    if (blur.mode == kRTCVideoBlurModePicture && blur.path) effects.picturePath = *blur.path;
  }
  effects.beautifier = beauty;
  const int result = stream_->SetVideoEffects(effects);
  if (result == corvid::kVideoEffectsUnavailable) return std::string(kQMRTCEffectsUnavailable);
  if (result == corvid::kVideoEffectsBadPicture) return std::string(kQMRTCEffectsBadPicture);
  return std::nullopt;
}

bool ConnectionStreamCore::muteAudio(bool muted) {
  std::lock_guard<std::mutex> lock(mu_);
  if (stream_ == nullptr || !local_) return !muted;
  return stream_->MuteAudio(muted);
}

bool ConnectionStreamCore::muteVideo(bool muted) {
  std::lock_guard<std::mutex> lock(mu_);
  if (stream_ == nullptr || !local_) return !muted;
  return stream_->MuteVideo(muted);
}

void ConnectionStreamCore::setVideoWatched(bool watched) {
  std::lock_guard<std::mutex> lock(mu_);
  if (stream_ == nullptr || !local_) return;
  stream_->SetVideoWatched(watched);
}

bool ConnectionStreamCore::addView(QMRTCMediaVideoRenderView* view) {
  std::lock_guard<std::mutex> lock(mu_);
  if (stream_ == nullptr || detaching_) return false;
  const size_t before = stream_->RendererCount();
  stream_->AddRenderer(view->renderer());
  // A remote stream's renderer may be one it had.
  return !local_ || stream_->RendererCount() != before;
}

void ConnectionStreamCore::removeView(QMRTCMediaVideoRenderView* view) {
  std::lock_guard<std::mutex> lock(mu_);
  if (stream_ != nullptr) stream_->RemoveRenderer(view->renderer());
}

void ConnectionStreamCore::trackReplaced() {
  std::lock_guard<std::mutex> lock(mu_);
  if (stream_ != nullptr && !local_) stream_->RebindRenderers();
}

void ConnectionStreamCore::setPictureSeen(bool seen) {
  std::lock_guard<std::mutex> lock(mu_);
  if (stream_ == nullptr || !local_) return;
  stream_->SetPictureSeen(seen);
}

void ConnectionStreamCore::close() {
  std::unique_ptr<sdk::QMRTCMediaStream> owned;
  {
    std::lock_guard<std::mutex> lock(mu_);
    owned = std::move(owned_);
    stream_ = nullptr;
  }
  if (owned) owned->ReleaseLocal();
}

sdk::QMRTCMediaStream* ConnectionStreamCore::inner() const {
  std::lock_guard<std::mutex> lock(mu_);
  return stream_;
}

void ConnectionStreamCore::handOver() {
  std::lock_guard<std::mutex> lock(mu_);
  handedOver_ = true;
  (void)owned_.release();
}

bool ConnectionStreamCore::handedOver() const {
  std::lock_guard<std::mutex> lock(mu_);
  return handedOver_;
}

void ConnectionStreamCore::detach() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (stream_ == nullptr) return;
    // No view joins while the owner's stop; their renderers come off first.
    detaching_ = true;
  }
  owner_->stopPlay();
  std::lock_guard<std::mutex> lock(mu_);
  stream_ = nullptr;
  detaching_ = false;
}

}  // namespace qmrtc
