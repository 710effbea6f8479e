/*
 * Holds what a media stream was asked to do (a checked media dictionary, blur, beauty, the views
 * playing it) and passes the media work to a core made by the installed engine.
 * initWithMediaDictionary makes a local stream, which initStream must then start; withCore wraps a
 * ready core as a remote one, which takes no effects or mutes. Settings and views share one
 * recursive mutex, while refused effects are told to the delegate after it is released. Views and
 * stream refer to each other without ownership, so each side detaches on its way out.
 */
#include "qmrtc/qmrtcmediastream.h"

#include <set>
#include <utility>

#include "qmrtc/qmlogging.h"
#include "qmrtc/qmrtcmediaengine.h"
#include "qmrtc/qmrtcmediavideorenderview.h"
#include "qmrtc_internal.h"

namespace qmrtc {

namespace {

// The media dictionary's keys and the type each must have.
enum class Kind { kBool, kText, kNumber };
struct MediaKeyRow {
  const char* key;
  Kind kind;
};
// checkedMedia copies only the keys listed here, so a key missing from this table never reaches
// the core.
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
  // Null gives an empty dictionary silently; an array or a string gives one with a warning.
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

// A missing key reads as false. The type is tested first because get<bool>() throws on a value
// that is no boolean.
bool flag(const nlohmann::json& media, const char* key) {
  auto it = media.find(key);
  return it != media.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

struct QMRTC_INTERNAL QMRTCMediaStream::Inner {
  // Recursive because a method holding it may call another that locks it, as playWithView does
  // with getID. It is taken before a view's own mutex; the view releases that one before it calls
  // the stream, which keeps the order one way.
  mutable std::recursive_mutex mu;
  QMRTCMediaStream* self = nullptr;
  nlohmann::json media = nlohmann::json::object();
  std::weak_ptr<QMRTCMediaStreamDelegate> delegate;
  bool local = false;
  bool initialised = false;
  // The engine that made the core; the core, set once at making.
  std::shared_ptr<QMRTCMediaEngine> engine;
  // Declared after engine, so it is destroyed first and the engine reference outlasts it.
  std::unique_ptr<QMRTCMediaStreamCore> core;
  // Not owned. A view leaves through stopPlayWithView in its destructor, so no pointer here may
  // outlive its view.
  std::set<QMRTCMediaVideoRenderView*> views;
  bool beauty = false;
  BackgroundBlur blur;

  // Under mu.
  void stopViews() {
    for (QMRTCMediaVideoRenderView* view : views) {
      // Detach first, clear last: a frame arriving after clearPicture would put a picture back.
      if (core) core->removeView(view);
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
    if (!core || !local) return;
    // One visible view is enough: with one hidden and one shown the core is told true, with no
    // views false.
    bool seen = false;
    for (QMRTCMediaVideoRenderView* view : views) seen = seen || view->isVisible();
    core->setPictureSeen(seen);
  }

  // Under mu. The core keeps what it was told for the camera it has and for
  // any camera it switches to. Its refusal, or empty.
  std::optional<std::string> applyEffects() {
    // Empty also means there was nothing to apply to, so callers then keep the setting as
    // accepted.
    if (!core || !local) return std::nullopt;
    return core->applyEffects(blur, beauty);
  }

  // Not under mu: the delegate may call the stream.
  void tell(int state, const nlohmann::json& info) {
    std::shared_ptr<QMRTCMediaStreamDelegate> d = delegate.lock();
    if (d) d->rtcStream(*self, state, info);
  }

  void tellRefused(const std::string& reason) {
    QMLogging(kQMLoggingLevelWarning, "video effects refused: %s", reason.c_str());
    tell(kQMRTCStreamEffectsRefused, {{"message", reason}});
  }
};

QMRTCMediaStream::QMRTCMediaStream() : in_(std::make_unique<Inner>()) { in_->self = this; }

QMRTCMediaStream::~QMRTCMediaStream() { close(); }

std::shared_ptr<QMRTCMediaStream> QMRTCMediaStream::initWithMediaDictionary(
    const nlohmann::json& media, std::weak_ptr<QMRTCMediaStreamDelegate> delegate) {
  std::shared_ptr<QMRTCMediaStream> s(new QMRTCMediaStream());
  Inner& in = *s->in_;
  in.media = checkedMedia(media);
  in.delegate = std::move(delegate);
  in.local = true;
  // Read from the checked dictionary: a value of 1 instead of true was dropped there, so beauty
  // starts off.
  in.beauty = flag(in.media, "QMRTCMedia-Video-Beauty");
  in.engine = QMRTCMediaEngine::current();
  if (in.engine) {
    // The callback takes a raw pointer because the stream owns the core; a shared one kept by the
    // core would form a cycle and the stream would never be destroyed.
    in.core = in.engine->makeLocalStream(
        *s, in.media, [self = s.get()](int state, const nlohmann::json& info) {
          self->in_->tell(state, info);
        });
  } else {
    QMLogging(kQMLoggingLevelError, "no media engine installed: the stream has no media");
  }
  return s;
}

std::shared_ptr<QMRTCMediaStream> QMRTCMediaStream::withCore(
    std::unique_ptr<QMRTCMediaStreamCore> core) {
  std::shared_ptr<QMRTCMediaStream> s(new QMRTCMediaStream());
  // Marked initialised so that initStream returns at once; local stays false.
  s->in_->initialised = true;
  s->in_->engine = QMRTCMediaEngine::current();
  s->in_->core = std::move(core);
  return s;
}

QMRTCMediaStreamCore* QMRTCMediaStream::core() const { return in_->core.get(); }

void QMRTCMediaStream::initStream() {
  {
    std::lock_guard<std::recursive_mutex> lock(in_->mu);
    // Test and set happen under one lock, so of two concurrent calls only one goes on.
    if (!in_->local || in_->initialised) return;
    in_->initialised = true;
  }
  if (!in_->core) {
    QMLogging(kQMLoggingLevelError, "initStream: no media engine, the stream cannot be made");
    in_->tell(1, {{"message", "no media engine"}});
    return;
  }
  // The outcome reaches the delegate from inside, before this returns.
  in_->core->initStream();
  std::optional<std::string> refused;
  {
    std::lock_guard<std::recursive_mutex> lock(in_->mu);
    // Effects chosen before the start, including beauty from the dictionary, are applied here.
    if (in_->blur.enabled || in_->beauty) refused = in_->applyEffects();
    // What the camera could not take is not what it has.
    if (refused) {
      // Any refusal resets blur, but beauty goes off only for kQMRTCEffectsUnavailable. With both
      // on and another reason given, blur ends off and beauty stays on.
      in_->blur = BackgroundBlur{};
      if (*refused == kQMRTCEffectsUnavailable) in_->beauty = false;
    }
  }
  if (refused) in_->tellRefused(*refused);
}

std::string QMRTCMediaStream::getID() const {
  std::lock_guard<std::recursive_mutex> lock(in_->mu);
  if (in_->core) {
    // The core's id wins once it has one; then the dictionary's, then an empty string.
    if (std::optional<std::string> id = in_->core->id()) return *id;
  }
  auto it = in_->media.find("id");
  // get<std::string>() cannot throw here, since checkedMedia kept "id" only as text.
  return it != in_->media.end() ? it->get<std::string>() : std::string();
}

std::string QMRTCMediaStream::display() const {
  std::lock_guard<std::recursive_mutex> lock(in_->mu);
  if (in_->core) {
    if (std::optional<std::string> display = in_->core->display()) return *display;
  }
  auto it = in_->media.find("display");
  return it != in_->media.end() ? it->get<std::string>() : std::string();
}

bool QMRTCMediaStream::hasScreen() const {
  std::lock_guard<std::recursive_mutex> lock(in_->mu);
  if (in_->core) {
    if (std::optional<bool> screen = in_->core->isScreen()) return *screen;
  }
  return flag(in_->media, "screen");
}

bool QMRTCMediaStream::isFakeStream() const {
  std::lock_guard<std::recursive_mutex> lock(in_->mu);
  if (!in_->local) return false;
  const nlohmann::json& m = in_->media;
  // A local stream given only {"cameraId": "x"} counts as fake: naming a device does not ask for
  // media.
  return !flag(m, "audio") && !flag(m, "video") && !flag(m, "screen");
}

bool QMRTCMediaStream::hasRTCMedia() const {
  std::lock_guard<std::recursive_mutex> lock(in_->mu);
  return in_->core && in_->core->hasMedia();
}

// Needs no lock: local is written only while the stream is being made.
bool QMRTCMediaStream::isLocal() const { return in_->local; }

std::string QMRTCMediaStream::audioTrackId() const {
  std::lock_guard<std::recursive_mutex> lock(in_->mu);
  return in_->core ? in_->core->audioTrackId() : std::string();
}

std::string QMRTCMediaStream::videoTrackId() const {
  std::lock_guard<std::recursive_mutex> lock(in_->mu);
  return in_->core ? in_->core->videoTrackId() : std::string();
}

bool QMRTCMediaStream::setBackgroundBlur(bool enabled, int mode,
                                         const std::optional<std::string>& backgroundPath) {
  // The mode is checked even when enabled is false, and both ends of the range are accepted.
  if (mode < kRTCVideoBlurModeNone || mode > kRTCVideoBlurModePicture) {
    QMLogging(kQMLoggingLevelWarning, "background blur mode %d refused", mode);
    return false;
  }
  std::optional<std::string> refused;
  {
    std::lock_guard<std::recursive_mutex> lock(in_->mu);
    const BackgroundBlur before = in_->blur;
    // Stored before applying because applyEffects reads the fields, then rolled back on refusal,
    // so backgroundBlur() never keeps a refused setting.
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
    // Sends the current blur along with the new flag, so a refusal may concern either.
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
  // With no core or on a remote stream nothing is muted: muteAudio(true) returns false and
  // muteAudio(false) returns true.
  if (!in_->core || !in_->local) return !muted;
  return in_->core->muteAudio(muted);
}

bool QMRTCMediaStream::muteVideo(bool muted) {
  std::lock_guard<std::recursive_mutex> lock(in_->mu);
  if (!in_->core || !in_->local) return !muted;
  return in_->core->muteVideo(muted);
}

void QMRTCMediaStream::setVideoWatched(bool watched) {
  std::lock_guard<std::recursive_mutex> lock(in_->mu);
  if (!in_->core || !in_->local) return;
  in_->core->setVideoWatched(watched);
}

// A setter despite its name. It drops both results and locks twice, so another thread can act
// between the two mutes.
void QMRTCMediaStream::isEnable(bool enabled) {
  muteAudio(!enabled);
  muteVideo(!enabled);
}

void QMRTCMediaStream::playWithView(QMRTCMediaVideoRenderView* view) {
  if (view == nullptr) return;
  std::lock_guard<std::recursive_mutex> lock(in_->mu);
  if (!in_->core) {
    QMLogging(kQMLoggingLevelWarning, "playWithView: the stream has no media");
    return;
  }
  // Must precede stopViews: replaying the same view on a remote stream would otherwise detach it
  // and blank its picture.
  if (in_->views.count(view) != 0) return;
  // A remote stream feeds one renderer; the view it had stops.
  if (!in_->local) in_->stopViews();
  // The view is recorded only once the core took it. On a remote stream a refusal leaves no view
  // at all, as the former one has already stopped.
  if (!in_->core->addView(view)) {
    QMLogging(kQMLoggingLevelWarning, "playWithView: no renderer attached");
    return;
  }
  in_->views.insert(view);
  view->renderStreamId = getID();
  // Weak, so a view does not keep the stream alive; the view uses it to report show, hide and its
  // own destruction.
  view->setPlayingStream(weak_from_this());
  in_->tellSeen();
}

void QMRTCMediaStream::preVideoWithView(QMRTCMediaVideoRenderView* view) { playWithView(view); }

void QMRTCMediaStream::stopPlayWithView(QMRTCMediaVideoRenderView* view) {
  if (view == nullptr) return;
  std::lock_guard<std::recursive_mutex> lock(in_->mu);
  // A view not playing here is left untouched, as it may be showing another stream.
  if (in_->views.erase(view) == 0) return;
  if (in_->core) in_->core->removeView(view);
  view->setPlayingStream({});
  view->clearPicture();
  in_->tellSeen();
}

// Called from the view's show and hide events.
void QMRTCMediaStream::viewShownOrHidden() {
  std::lock_guard<std::recursive_mutex> lock(in_->mu);
  in_->tellSeen();
}

void QMRTCMediaStream::stopPlay() {
  std::lock_guard<std::recursive_mutex> lock(in_->mu);
  in_->stopViews();
}

void QMRTCMediaStream::close() {
  // Views detach while the core is still open. The destructor calls close again after an explicit
  // call, so the core's close can run more than once.
  stopPlay();
  // The core is set once at making, so it is called without the lock.
  if (in_->core) in_->core->close();
}

}  // namespace qmrtc
