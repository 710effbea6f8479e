#include "qmrtc/qmrtcmediastream.h"

#include <set>
#include <utility>

#include "qmrtc/qmlogging.h"
#include "qmrtc/qmrtcmediavideorenderview.h"
#include "rtcmedia/media_stream.h"

namespace qmrtc {

namespace {

// The media dictionary's keys and the type each must have.
enum class Kind { kBool, kText, kNumber };
struct MediaKeyRow {
  const char* key;
  Kind kind;
};
constexpr MediaKeyRow kMediaKeys[] = {
    {"audio", Kind::kBool},
    {"video", Kind::kBool},
    {"screen", Kind::kBool},
    {"cameraId", Kind::kText},
    {"micId", Kind::kText},
    {"speakerId", Kind::kText},
    {"display", Kind::kText},
    {"id", Kind::kText},
    {"vWidth", Kind::kNumber},
    {"vHeight", Kind::kNumber},
    {"QMRTCMedia-Video-Beauty", Kind::kBool},
    {"QMRTCMedia-Video-BackgroundBlur", Kind::kBool},
};

bool hasKind(const nlohmann::json& value, Kind kind) {
  switch (kind) {
    case Kind::kBool:
      return value.is_boolean();
    case Kind::kText:
      return value.is_string();
    case Kind::kNumber:
      return value.is_number();
  }
  return false;
}

// The keys of the table that have the right type; the others are dropped.
nlohmann::json checkedMedia(const nlohmann::json& media) {
  nlohmann::json out = nlohmann::json::object();
  if (!media.is_object()) {
    if (!media.is_null()) QMLogging(kQMLoggingLevelWarning, "media dictionary is no object");
    return out;
  }
  for (const MediaKeyRow& row : kMediaKeys) {
    auto it = media.find(row.key);
    if (it == media.end()) continue;
    if (hasKind(*it, row.kind)) {
      out[row.key] = *it;
    } else {
      QMLogging(kQMLoggingLevelWarning, "media dictionary: %s of the wrong type, ignored", row.key);
    }
  }
  return out;
}

bool flag(const nlohmann::json& media, const char* key) {
  auto it = media.find(key);
  return it != media.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

struct QMRTCMediaStream::Inner : QMRTCMediaSdk::QMRTCMediaStreamEventCallback {
  mutable std::recursive_mutex mu;
  QMRTCMediaStream* self = nullptr;
  nlohmann::json media = nlohmann::json::object();
  std::weak_ptr<QMRTCMediaStreamDelegate> delegate;
  bool local = false;
  bool initialised = false;
  bool handedOver = false;
  std::unique_ptr<QMRTCMediaSdk::QMRTCMediaStream> owned;
  QMRTCMediaSdk::QMRTCMediaStream* stream = nullptr;
  std::set<QMRTCMediaVideoRenderView*> views;
  bool beauty = false;
  BackgroundBlur blur;

  // Under mu.
  void stopViews() {
    for (QMRTCMediaVideoRenderView* view : views) {
      if (stream != nullptr) stream->RemoveRenderer(view->renderer());
      view->setPlayingStream({});
      view->clearPicture();
    }
    views.clear();
    tellSeen();
  }

  // Under mu, on the main thread (the views'): whether a view shows the
  // local camera's picture, so a camera turned off that nobody sees stops
  // capturing.
  void tellSeen() {
    if (stream == nullptr || !local) return;
    bool seen = false;
    for (QMRTCMediaVideoRenderView* view : views) seen = seen || view->isVisible();
    stream->SetPictureSeen(seen);
  }

  // Under mu. The library keeps what it was told for the camera it has and
  // the inner stream for any camera it switches to. Its refusal, or empty.
  std::optional<std::string> applyEffects() {
    if (stream == nullptr || !local) return std::nullopt;
    corvid::VideoEffects effects;
    if (blur.enabled) {
      effects.background = blur.mode;
      if (blur.mode == kRTCVideoBlurModePicture && blur.path) effects.picturePath = *blur.path;
    }
    effects.beautifier = beauty;
    const int result = stream->SetVideoEffects(effects);
    if (result == corvid::kVideoEffectsUnavailable) return std::string(kQMRTCEffectsUnavailable);
    if (result == corvid::kVideoEffectsBadPicture) return std::string(kQMRTCEffectsBadPicture);
    return std::nullopt;
  }

  // Not under mu: the delegate may call the stream.
  void tellRefused(const std::string& reason) {
    QMLogging(kQMLoggingLevelWarning, "video effects refused: %s", reason.c_str());
    OnStreamEvent(stream, kQMRTCStreamEffectsRefused, reason.c_str());
  }

  void OnStreamEvent(QMRTCMediaSdk::QMRTCMediaStream*, int code, const char* message) override {
    std::shared_ptr<QMRTCMediaStreamDelegate> d = delegate.lock();
    if (!d) return;
    nlohmann::json info;
    if (message != nullptr) info = {{"message", message}};
    d->rtcStream(*self, code, info);
  }
};

QMRTCMediaStream::QMRTCMediaStream() : in_(std::make_unique<Inner>()) { in_->self = this; }

QMRTCMediaStream::~QMRTCMediaStream() { close(); }

std::shared_ptr<QMRTCMediaStream> QMRTCMediaStream::initWithMediaDictionary(
    const nlohmann::json& media, std::weak_ptr<QMRTCMediaStreamDelegate> delegate) {
  std::shared_ptr<QMRTCMediaStream> s(new QMRTCMediaStream());
  s->in_->media = checkedMedia(media);
  s->in_->delegate = std::move(delegate);
  s->in_->local = true;
  s->in_->beauty = flag(s->in_->media, "QMRTCMedia-Video-Beauty");
  return s;
}

std::shared_ptr<QMRTCMediaStream> QMRTCMediaStream::wrapRemote(
    QMRTCMediaSdk::QMRTCMediaStream* inner) {
  std::shared_ptr<QMRTCMediaStream> s(new QMRTCMediaStream());
  s->in_->stream = inner;
  s->in_->initialised = true;
  s->in_->handedOver = true;
  return s;
}

void QMRTCMediaStream::initStream() {
  nlohmann::json description;
  {
    std::lock_guard<std::recursive_mutex> lock(in_->mu);
    if (!in_->local || in_->initialised) return;
    in_->initialised = true;
    const nlohmann::json& m = in_->media;
    const bool screen = flag(m, "screen");
    description = {{"local", true},
                   {"audio", flag(m, "audio")},
                   {"video", flag(m, "video")},
                   {"screen", screen},
                   {"enableAudio", true},
                   {"enableVideo", true},
                   {"enableBeautifier", in_->beauty},
                   {"mtype", screen ? "screen" : "main"}};
    for (const char* key : {"cameraId", "micId", "display", "id"})
      if (m.contains(key)) description[key] = m[key];
    in_->owned = std::make_unique<QMRTCMediaSdk::QMRTCMediaStream>();
    in_->stream = in_->owned.get();
  }
  // The outcome reaches the delegate from inside, before this returns.
  in_->stream->CreateLocal(in_.get(), description);
  std::optional<std::string> refused;
  {
    std::lock_guard<std::recursive_mutex> lock(in_->mu);
    if (in_->blur.enabled || in_->beauty) refused = in_->applyEffects();
    // What the camera could not take is not what it has.
    if (refused) {
      in_->blur = BackgroundBlur{};
      if (*refused == kQMRTCEffectsUnavailable) in_->beauty = false;
    }
  }
  if (refused) in_->tellRefused(*refused);
}

std::string QMRTCMediaStream::getID() const {
  std::lock_guard<std::recursive_mutex> lock(in_->mu);
  if (in_->stream != nullptr) return in_->stream->id();
  auto it = in_->media.find("id");
  return it != in_->media.end() ? it->get<std::string>() : std::string();
}

std::string QMRTCMediaStream::display() const {
  std::lock_guard<std::recursive_mutex> lock(in_->mu);
  if (in_->stream != nullptr) return in_->stream->display();
  auto it = in_->media.find("display");
  return it != in_->media.end() ? it->get<std::string>() : std::string();
}

bool QMRTCMediaStream::hasScreen() const {
  std::lock_guard<std::recursive_mutex> lock(in_->mu);
  if (in_->stream != nullptr) return in_->stream->IsScreen();
  return flag(in_->media, "screen");
}

bool QMRTCMediaStream::isFakeStream() const {
  std::lock_guard<std::recursive_mutex> lock(in_->mu);
  if (!in_->local) return false;
  const nlohmann::json& m = in_->media;
  return !flag(m, "audio") && !flag(m, "video") && !flag(m, "screen");
}

bool QMRTCMediaStream::hasRTCMedia() const {
  std::lock_guard<std::recursive_mutex> lock(in_->mu);
  return in_->stream != nullptr && in_->stream->HasMedia();
}

bool QMRTCMediaStream::isLocal() const { return in_->local; }

std::string QMRTCMediaStream::audioTrackId() const {
  std::lock_guard<std::recursive_mutex> lock(in_->mu);
  return in_->stream != nullptr ? in_->stream->audioTrackId() : std::string();
}

std::string QMRTCMediaStream::videoTrackId() const {
  std::lock_guard<std::recursive_mutex> lock(in_->mu);
  return in_->stream != nullptr ? in_->stream->videoTrackId() : std::string();
}

bool QMRTCMediaStream::setBackgroundBlur(bool enabled, int mode,
                                         const std::optional<std::string>& backgroundPath) {
  if (mode < kRTCVideoBlurModeNone || mode > kRTCVideoBlurModePicture) {
    QMLogging(kQMLoggingLevelWarning, "background blur mode %d refused", mode);
    return false;
  }
  std::optional<std::string> refused;
  {
    std::lock_guard<std::recursive_mutex> lock(in_->mu);
    const BackgroundBlur before = in_->blur;
    in_->blur = BackgroundBlur{enabled, mode, backgroundPath};
    refused = in_->applyEffects();
    if (refused) in_->blur = before;
  }
  if (!refused) return true;
  in_->tellRefused(*refused);
  return false;
}

bool QMRTCMediaStream::setBeautyFlag(bool enabled) {
  std::optional<std::string> refused;
  {
    std::lock_guard<std::recursive_mutex> lock(in_->mu);
    const bool before = in_->beauty;
    in_->beauty = enabled;
    refused = in_->applyEffects();
    if (refused) in_->beauty = before;
  }
  if (!refused) return true;
  in_->tellRefused(*refused);
  return false;
}

bool QMRTCMediaStream::beautyFlag() const {
  std::lock_guard<std::recursive_mutex> lock(in_->mu);
  return in_->beauty;
}

QMRTCMediaStream::BackgroundBlur QMRTCMediaStream::backgroundBlur() const {
  std::lock_guard<std::recursive_mutex> lock(in_->mu);
  return in_->blur;
}

bool QMRTCMediaStream::muteAudio(bool muted) {
  std::lock_guard<std::recursive_mutex> lock(in_->mu);
  if (in_->stream == nullptr || !in_->local) return !muted;
  return in_->stream->MuteAudio(muted);
}

bool QMRTCMediaStream::muteVideo(bool muted) {
  std::lock_guard<std::recursive_mutex> lock(in_->mu);
  if (in_->stream == nullptr || !in_->local) return !muted;
  return in_->stream->MuteVideo(muted);
}

void QMRTCMediaStream::setVideoWatched(bool watched) {
  std::lock_guard<std::recursive_mutex> lock(in_->mu);
  if (in_->stream == nullptr || !in_->local) return;
  in_->stream->SetVideoWatched(watched);
}

void QMRTCMediaStream::isEnable(bool enabled) {
  muteAudio(!enabled);
  muteVideo(!enabled);
}

void QMRTCMediaStream::playWithView(QMRTCMediaVideoRenderView* view) {
  if (view == nullptr) return;
  std::lock_guard<std::recursive_mutex> lock(in_->mu);
  if (in_->stream == nullptr) {
    QMLogging(kQMLoggingLevelWarning, "playWithView: the stream has no media");
    return;
  }
  if (in_->views.count(view) != 0) return;
  // A remote stream feeds one renderer; the view it had stops.
  if (!in_->local) in_->stopViews();
  const size_t before = in_->stream->RendererCount();
  in_->stream->AddRenderer(view->renderer());
  if (in_->stream->RendererCount() == before && in_->local) {
    QMLogging(kQMLoggingLevelWarning, "playWithView: no renderer attached");
    return;
  }
  in_->views.insert(view);
  view->renderStreamId = in_->stream->id();
  view->setPlayingStream(weak_from_this());
  in_->tellSeen();
}

void QMRTCMediaStream::preVideoWithView(QMRTCMediaVideoRenderView* view) { playWithView(view); }

void QMRTCMediaStream::stopPlayWithView(QMRTCMediaVideoRenderView* view) {
  if (view == nullptr) return;
  std::lock_guard<std::recursive_mutex> lock(in_->mu);
  if (in_->views.erase(view) == 0) return;
  if (in_->stream != nullptr) in_->stream->RemoveRenderer(view->renderer());
  view->setPlayingStream({});
  view->clearPicture();
  in_->tellSeen();
}

void QMRTCMediaStream::viewShownOrHidden() {
  std::lock_guard<std::recursive_mutex> lock(in_->mu);
  in_->tellSeen();
}

void QMRTCMediaStream::stopPlay() {
  std::lock_guard<std::recursive_mutex> lock(in_->mu);
  in_->stopViews();
}

void QMRTCMediaStream::close() {
  stopPlay();
  std::unique_ptr<QMRTCMediaSdk::QMRTCMediaStream> owned;
  {
    std::lock_guard<std::recursive_mutex> lock(in_->mu);
    owned = std::move(in_->owned);
    in_->stream = nullptr;
  }
  if (owned) owned->ReleaseLocal();
}

QMRTCMediaSdk::QMRTCMediaStream* QMRTCMediaStream::inner() const {
  std::lock_guard<std::recursive_mutex> lock(in_->mu);
  return in_->stream;
}

void QMRTCMediaStream::handOver() {
  std::lock_guard<std::recursive_mutex> lock(in_->mu);
  in_->handedOver = true;
  (void)in_->owned.release();
}

bool QMRTCMediaStream::handedOver() const {
  std::lock_guard<std::recursive_mutex> lock(in_->mu);
  return in_->handedOver;
}

void QMRTCMediaStream::detach() {
  std::lock_guard<std::recursive_mutex> lock(in_->mu);
  in_->stopViews();
  in_->stream = nullptr;
}

}  // namespace qmrtc
