/*
 * Runs the media framework in a test without a network: local streams go to one peer connection of
 * the RTC fake, while connections, remote streams and devices are scripted by the test. FakeEngine
 * hands out LocalStream and ConnectionCore objects; the local streams share one Media, and a
 * ConnectionCore writes its calls and state into a FakeConnection the test keeps. Events go the
 * other way, from FakeConnection::raise to the framework. Where locks nest, a connection's mu_
 * comes first, then a local stream's, then Media's; callbacks to owners, delegates and followers
 * run with none of these held.
 */
#include "qmrtcfake/fake_engine.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <utility>

#include "qmrtc/qmlogging.h"
#include "qmrtc/qmrtcmediadevicemanager.h"
#include "qmrtc/qmrtcmediavideorenderview.h"

namespace qmrtcfake {

using nlohmann::json;
using qmrtc::QMRTCMediaStream;

namespace {

// The camera's one format, as the connection engine opens it.
constexpr int kCameraWidth = 1280;
constexpr int kCameraHeight = 720;
constexpr int kCameraFrameRate = 20;
constexpr int kScreenFrameRate = 15;
// The label of a camera switched to, as the connection engine names it.
constexpr char kSwitchedCameraLabel[] = "cameraTest";

// The sink function given to AddVideoSink; the renderer pointer passed beside it also names the
// sink when RemoveVideoSink takes it off again.
void toRenderer(corvid::VideoRenderer* renderer, std::unique_ptr<corvid::VideoFrame> frame) {
  renderer->OnFrame(frame);
}

// A key that is absent or holds something other than a boolean counts as false, so {"audio": 1}
// asks for no audio. find on a value that is no object gives end(), so a null dictionary reads as
// false too.
bool flag(const json& media, const char* key) {
  auto it = media.find(key);
  return it != media.end() && it->is_boolean() && it->get<bool>();
}

// Same rule as flag: an absent key or a value that is no string gives an empty string instead of
// an exception from get.
std::string text(const json& media, const char* key) {
  auto it = media.find(key);
  return it != media.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Order counts and so does length, as the four-iterator form of equal compares both: {a, b} and
// {b, a} differ, and so do {a} and {a, b}. Besides the id, a changed name makes a difference.
bool sameDevices(const std::vector<qmrtc::QMRTCEngineDevice>& a,
                 const std::vector<qmrtc::QMRTCEngineDevice>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const qmrtc::QMRTCEngineDevice& x, const qmrtc::QMRTCEngineDevice& y) {
                      return x.id == y.id && x.name == y.name;
                    });
}

}  // namespace

// ---- the call log ----

void CallLog::add(Call call) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    calls_.push_back(std::move(call));
  }
  // Notified after the lock is released, so a woken waiter does not block at once on a mutex still
  // held here.
  changed_.notify_all();
}

// Returns a copy, so a test can walk the calls while other threads go on adding to the log.
std::vector<Call> CallLog::calls() const {
  std::lock_guard<std::mutex> lock(mu_);
  return calls_;
}

std::vector<Call> CallLog::calls(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<Call> out;
  for (const Call& c : calls_)
    if (c.name == name) out.push_back(c);
  return out;
}

size_t CallLog::count(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mu_);
  return static_cast<size_t>(std::count_if(calls_.begin(), calls_.end(),
                                           [&](const Call& c) { return c.name == name; }));
}

// Earlier calls count as well, since the predicate is checked before the first sleep: with two
// calls logged, waitFor(name, 2) returns at once. It asks for at least count calls since the last
// clear, and is false if realMs passes first.
bool CallLog::waitFor(const std::string& name, size_t count, int realMs) const {
  std::unique_lock<std::mutex> lock(mu_);
  return changed_.wait_for(lock, std::chrono::milliseconds(realMs), [&] {
    return static_cast<size_t>(std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) {
             return c.name == name;
           })) >= count;
  });
}

void CallLog::clear() {
  std::lock_guard<std::mutex> lock(mu_);
  calls_.clear();
}

// ---- the local media: one peer connection of the RTC surface ----

struct FakeEngine::Media {
  std::mutex mu;
  std::unique_ptr<corvid::FactoryCreateResult> factory;
  std::shared_ptr<corvid::PeerConnectionInterface> pc;
  std::shared_ptr<corvid::fake::Peer> peer;
  // Drops every callback: nothing here negotiates.
  corvid::RTCMediaCallback callback;
  corvid::VideoTrackHandle camera;
  corvid::AudioTrackHandle microphone;
  corvid::VideoTrackHandle screen;
  uint64_t made = 0;

  // Under mu.
  corvid::PeerConnectionFactoryInterface* factoryLocked() {
    // Created on first need, be it by a local stream or by a file played or stopped without one,
    // and again after reset() dropped it. When creation fails the result is null and the next call
    // tries again.
    if (!factory) factory = corvid::PeerConnectionFactoryInterface::Create();
    return factory ? factory->factory.get() : nullptr;
  }

  // The local streams share the peer connection made here; creation happens under mu, so two
  // streams starting together cannot make two.
  std::shared_ptr<corvid::PeerConnectionInterface> pcOrMake() {
    std::lock_guard<std::mutex> lock(mu);
    if (pc) return pc;
    corvid::PeerConnectionFactoryInterface* f = factoryLocked();
    if (f == nullptr) return nullptr;
    pc = f->CreatePeerConnection({}, &callback, 0);
    // Read straight after the creation, because LastPeer tells of the newest peer connection. When
    // none could be made, pc stays null and the next local stream tries again.
    if (pc) peer = corvid::fake::LastPeer();
    return pc;
  }

  // Unlike pcOrMake this creates nothing: before the first local stream and after reset() it gives
  // null, and the callers then skip the media part of their work. The returned pointer keeps the
  // peer connection alive for the caller's use even if reset() runs meanwhile.
  std::shared_ptr<corvid::PeerConnectionInterface> current() {
    std::lock_guard<std::mutex> lock(mu);
    return pc;
  }

  corvid::VideoTrackHandle currentCamera() {
    std::lock_guard<std::mutex> lock(mu);
    return camera;
  }

  corvid::AudioTrackHandle currentMicrophone() {
    std::lock_guard<std::mutex> lock(mu);
    return microphone;
  }

  // Local and remote streams draw from one counter, so their made-up ids do not collide. The first
  // is "fake-stream-1"; reset() does not restart the count.
  std::string nextId() {
    std::lock_guard<std::mutex> lock(mu);
    return "fake-stream-" + std::to_string(++made);
  }
};

// ---- streams ----

// A local camera-and-microphone or screen stream on the engine's peer
// connection. Its calls reach the engine's camera and microphone made last,
// as the connection engine's do.
class LocalStream : public qmrtc::QMRTCMediaStreamCore {
 public:
  // Only reads the dictionary; no track opens before initStream. The dictionary is copied, as
  // initStream reads the audio, video and camera choices from it later.
  LocalStream(QMRTCMediaStream& owner, std::shared_ptr<FakeEngine::Media> media,
              const json& dictionary, qmrtc::QMRTCMediaEngine::StreamTell tell)
      : owner_(&owner), media_(std::move(media)), dictionary_(dictionary), tell_(std::move(tell)) {
    // Just an absent "id" gets a made-up one. An "id" that is no string stays empty, by the rule
    // of text().
    id_ = dictionary_.contains("id") ? text(dictionary_, "id") : media_->nextId();
    display_ = text(dictionary_, "display");
    screen_ = flag(dictionary_, "screen");
  }
  ~LocalStream() override { close(); }

  // Builds the stream and its tracks under mu_, remembers the outcome in state and cameraFailed,
  // and tells it after the lock is gone, so the receiver can ask this stream for its id or tracks
  // from inside the call.
  void initStream() override {
    int state = 0;
    bool cameraFailed = false;
    const json none;
    {
      std::lock_guard<std::mutex> lock(mu_);
      // A repeated call does nothing, not even a tell, while the stream is known; close() or
      // letGo() opens the way for another start.
      if (known_) return;
      known_ = true;
      const bool audio = flag(dictionary_, "audio");
      const bool video = flag(dictionary_, "video");
      if (screen_ && video) {
        // A screen stream that also asks for video, {"screen": true, "video": true}, is refused
        // before a peer connection is touched. stream_ stays null, so hasMedia() is false, yet
        // id() answers because known_ is already set.
        state = 1;
      } else if (auto pc = media_->pcOrMake()) {
        stream_ = pc->CreateLocalMediaStream(id_);
        if (screen_) {
          corvid::VideoTrackHandle track =
              pc->CreateScreenTrack("screen_" + id_, kScreenFrameRate, 0);
          if (track) {
            pc->AddVideoTrack(stream_, track);
            videoTrackId_ = pc->GetVideoTrackId(track);
            // mu_ is already held here and Media's lock is taken inside it, for the store alone.
            // The order must stay this way round, as the other methods that use the camera nest
            // them likewise.
            std::lock_guard<std::mutex> media(media_->mu);
            media_->screen = track;
          }
        } else {
          if (audio) {
            corvid::AudioTrackHandle track =
                pc->CreateAudioTrack("audio_" + id_, corvid::MediaConstraints{});
            if (track) {
              pc->AddAudioTrack(stream_, track);
              std::lock_guard<std::mutex> media(media_->mu);
              media_->microphone = track;
            }
          }
          if (video) {
            corvid::VideoTrackHandle track =
                pc->CreateVideoTrack("video_" + id_, text(dictionary_, "cameraId"), kCameraWidth,
                                     kCameraHeight, kCameraFrameRate, nullptr);
            if (track) {
              pc->AddVideoTrack(stream_, track);
              std::lock_guard<std::mutex> media(media_->mu);
              media_->camera = track;
            } else {
              // The stream goes on without its camera; a microphone opened above stays in it.
              cameraFailed = true;
            }
          }
          // The camera made last need not be this stream's: an audio-only stream started after a
          // camera stream takes that camera's track id here.
          if (corvid::VideoTrackHandle camera = media_->currentCamera()) {
            videoTrackId_ = pc->GetVideoTrackId(camera);
            // A camera just opened is capturing, so the record of what was last sent starts from
            // false; updateCaptureLocked then sends a pause only if one is due.
            capturePaused_ = false;
            updateCaptureLocked(pc, camera);
          }
          audioTrackId_ = pc->GetAudioTrackId(media_->currentMicrophone());
        }
      }
    }
    if (state == 1) {
      // The one outcome that ends the start: no 0 follows it.
      tell_(1, json{{"message", "stream create failed"}});
      return;
    }
    // A camera that did not open is told with 2 and then still followed by 0, so the receiver sees
    // 2, 0 in that order for such a start, and just 0 for a plain one.
    if (cameraFailed) tell_(2, none);
    tell_(0, none);
  }

  // Before initStream and once closed or let go the stream knows nothing of
  // its media, as the connection engine's: the owner answers from its
  // dictionary.
  std::optional<std::string> id() const override {
    std::lock_guard<std::mutex> lock(mu_);
    return known_ ? std::optional<std::string>(id_) : std::nullopt;
  }
  std::optional<std::string> display() const override {
    std::lock_guard<std::mutex> lock(mu_);
    return known_ ? std::optional<std::string>(display_) : std::nullopt;
  }
  std::optional<bool> isScreen() const override {
    std::lock_guard<std::mutex> lock(mu_);
    return known_ ? std::optional<bool>(screen_) : std::nullopt;
  }
  // known_ goes false on close() while stream_ may stay, when a connection holds it; both are
  // needed for the stream itself to count as having media.
  bool hasMedia() const override {
    std::lock_guard<std::mutex> lock(mu_);
    return known_ && stream_ != nullptr;
  }
  std::string audioTrackId() const override {
    std::lock_guard<std::mutex> lock(mu_);
    return known_ ? audioTrackId_ : std::string();
  }
  std::string videoTrackId() const override {
    std::lock_guard<std::mutex> lock(mu_);
    return known_ ? videoTrackId_ : std::string();
  }

  std::optional<std::string> applyEffects(const QMRTCMediaStream::BackgroundBlur& blur,
                                          bool beauty) override {
    // Translates the framework's choice first, without the lock. With blur off the background
    // keeps its default, and a picture path is passed on for the picture mode alone, so a path
    // left over from an earlier choice has no effect in other modes.
    corvid::VideoEffects effects;
    if (blur.enabled) {
      effects.background = blur.mode;
      if (blur.mode == qmrtc::kRTCVideoBlurModePicture && blur.path) effects.picturePath = *blur.path;
    }
    effects.beautifier = beauty;
    std::lock_guard<std::mutex> lock(mu_);
    auto pc = media_->current();
    // Returning nullopt means nothing was refused. A screen, or a stream not started or already
    // closed, takes this way too, and the request is then not kept for a later camera.
    if (!known_ || screen_ || !stream_ || !pc) return std::nullopt;
    // Without a camera yet the library has nothing to refuse: kept for the next.
    const int result = pc->SetVideoEffects(media_->currentCamera(), effects);
    // On either refusal effects_ keeps the last accepted choice, which is what switchCamera puts
    // on the next camera.
    if (result == corvid::kVideoEffectsUnavailable) return std::string(qmrtc::kQMRTCEffectsUnavailable);
    if (result == corvid::kVideoEffectsBadPicture) return std::string(qmrtc::kQMRTCEffectsBadPicture);
    effects_ = effects;
    return std::nullopt;
  }

  // The result is the new enabled state, so muteAudio(true) gives false. It is the same answer
  // when the stream is not known and no track was touched.
  bool muteAudio(bool muted) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (!known_) return !muted;
    if (auto pc = media_->current()) pc->MuteAudioTrack(media_->currentMicrophone(), muted);
    return !muted;
  }

  bool muteVideo(bool muted) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (!known_) return !muted;
    videoMuted_ = muted;
    if (auto pc = media_->current()) {
      const corvid::VideoTrackHandle camera = media_->currentCamera();
      // Unmuting is not enough while nobody watches: with watched_ false, muteVideo(false) still
      // passes true here. The later setVideoWatched(true) then computes false || false and the
      // camera sends.
      pc->MuteVideoTrack(camera, muted || !watched_);
      updateCaptureLocked(pc, camera);
    }
    return !muted;
  }

  void setVideoWatched(bool watched) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (!known_) return;
    watched_ = watched;
    // Watching decides about sending alone. Capture is left as it is, since updateCaptureLocked
    // looks at the mute and the local picture, not at the far side.
    if (auto pc = media_->current()) pc->MuteVideoTrack(media_->currentCamera(), videoMuted_ || !watched);
  }

  bool addView(qmrtc::QMRTCMediaVideoRenderView* view) override {
    std::lock_guard<std::mutex> lock(mu_);
    auto pc = media_->current();
    // detaching_ closes the gap in letGo() during which mu_ is free: a view added then would miss
    // the owner's stop.
    if (view == nullptr || !pc || !known_ || !stream_ || detaching_) return false;
    // A view already playing counts as success without a second sink; otherwise it would be handed
    // each frame twice.
    if (views_.count(view) != 0) return true;
    // Recorded only after the library took the sink, so views_ holds no view that would later be
    // removed without having been added.
    if (pc->AddVideoSink(media_->currentCamera(), toRenderer, view->renderer()) != 0) return false;
    views_.insert(view);
    return true;
  }

  void removeView(qmrtc::QMRTCMediaVideoRenderView* view) override {
    std::lock_guard<std::mutex> lock(mu_);
    // A view not in the set is ignored, so a second removal, or one after the media was released,
    // does not reach the peer connection.
    if (views_.erase(view) == 0) return;
    if (auto pc = media_->current()) pc->RemoveVideoSink(media_->currentCamera(), view->renderer());
  }

  void setPictureSeen(bool seen) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (!known_) return;
    pictureSeen_ = seen;
    if (auto pc = media_->current()) updateCaptureLocked(pc, media_->currentCamera());
  }

  // A published stream's media stays with the connection.
  void close() override {
    std::lock_guard<std::mutex> lock(mu_);
    known_ = false;
    // While a connection holds the media, closing merely makes the stream unknown. The handle
    // stays for letGo(), which releases it when the connection disconnects or ends.
    if (!held_) releaseLocked();
  }

  // For the connection: it holds the media from now on; false when there
  // is none.
  bool hold() {
    // Called by publishStream. A closed stream, one without media and one already held are turned
    // away, so a stream can be in one connection at a time. Adding it to the peer connection
    // happens here, not in initStream.
    std::lock_guard<std::mutex> lock(mu_);
    auto pc = media_->current();
    if (!known_ || !stream_ || held_ || !pc) return false;
    held_ = true;
    pc->AddStream(stream_);
    return true;
  }
  // The connection let the media go: the owner's views stop, the media is
  // released.
  void letGo() {
    // Works in three steps because the owner must be called without mu_: mark the stream as
    // detaching, let the owner stop its views, then lock again and release. removeView takes the
    // same non-recursive mutex, so holding it across stopPlay could block this thread on itself.
    bool views;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (!stream_) return;
      // No view joins while the owner stops them.
      detaching_ = true;
      // A stream closed before is released without calling its owner.
      views = known_;
    }
    if (views) owner_->stopPlay();
    std::lock_guard<std::mutex> lock(mu_);
    held_ = false;
    detaching_ = false;
    known_ = false;
    releaseLocked();
  }
  // Closed (or let go): the connection no longer finds it to unpublish.
  bool known() const {
    std::lock_guard<std::mutex> lock(mu_);
    return known_;
  }
  // The camera of the device id in place of the one the engine has; one
  // that does not open leaves the engine without a camera.
  void switchCamera(const std::string& cameraId) {
    std::lock_guard<std::mutex> lock(mu_);
    auto pc = media_->current();
    if (!pc || !stream_ || screen_) return;
    // The old camera is taken down before the new one opens, as the engine has one at a time.
    // Sinks come off first, then the track leaves the stream, then it is released.
    if (corvid::VideoTrackHandle old = media_->currentCamera()) {
      pc->RemoveAllVideoSinks(old);
      pc->RemoveVideoTrack(stream_, old);
      pc->ReleaseVideoTrack(old);
    }
    corvid::VideoTrackHandle track = pc->CreateVideoTrack(kSwitchedCameraLabel, cameraId,
                                                          kCameraWidth, kCameraHeight,
                                                          kCameraFrameRate, nullptr);
    {
      std::lock_guard<std::mutex> media(media_->mu);
      // Stored even when null, so that camera() reports none after a failed switch. views_ is
      // kept, and a later switch that succeeds attaches those views again.
      media_->camera = track;
    }
    if (!track) return;
    // The new track knows nothing of the mute or of who watches. It is muted before it joins the
    // stream, so a person with the camera off does not appear for a moment after changing devices.
    if (videoMuted_ || !watched_) pc->MuteVideoTrack(track, true);
    // The record belonged to the old track. Left at true, it would make updateCaptureLocked find
    // nothing to change, and the new camera of a muted, unseen stream would go on capturing.
    capturePaused_ = false;
    updateCaptureLocked(pc, track);
    pc->ReplaceVideoTrack(track, stream_);
    pc->AddVideoTrack(stream_, track);
    // The sinks went with the old track, so the views are attached once more; to them the switch
    // is just a change of picture.
    for (qmrtc::QMRTCMediaVideoRenderView* v : views_) pc->AddVideoSink(track, toRenderer, v->renderer());
    videoTrackId_ = pc->GetVideoTrackId(track);
    // Effects belong to a track, hence they are set again on the new one; with none chosen the
    // call is spared.
    if (effects_.background != corvid::VideoEffects::kNone || effects_.beautifier)
      pc->SetVideoEffects(track, effects_);
  }

  // Read without mu_, as screen_ is set in the constructor and not changed afterwards.
  bool screen() const { return screen_; }

 private:
  // Under mu_. The camera captures while it is sent or its picture is seen.
  void updateCaptureLocked(const std::shared_ptr<corvid::PeerConnectionInterface>& pc,
                           const corvid::VideoTrackHandle& camera) {
    if (screen_ || !camera) return;
    // Muted with the picture unseen pauses the camera; muted with a local picture on view keeps it
    // running, and so does an unmuted camera whether seen or not.
    const bool paused = videoMuted_ && !pictureSeen_;
    // Only changes are passed on, so two mutes in a row give one PauseVideoCapture.
    if (paused == capturePaused_) return;
    capturePaused_ = paused;
    pc->PauseVideoCapture(camera, paused);
  }

  // Under mu_.
  void releaseLocked() {
    // Makes a second release do nothing, as when letGo() has released the media and the destructor
    // then closes the stream.
    if (!stream_) return;
    auto pc = media_->current();
    // The owner stopped its views before; what is left comes off.
    for (qmrtc::QMRTCMediaVideoRenderView* v : views_)
      if (pc) pc->RemoveVideoSink(media_->currentCamera(), v->renderer());
    // Cleared even when reset() took the peer connection away, since the views are raw pointers
    // that may not outlast this stream's media. Media's camera is left alone, so camera() still
    // gives the track after its stream closed.
    views_.clear();
    if (pc) {
      pc->RemoveStream(stream_);
      pc->ReleaseMediaStream(stream_);
    }
    stream_ = nullptr;
  }

  // Not owned: the owner holds this object as its core. It is used by letGo() to stop the views.
  QMRTCMediaStream* const owner_;
  const std::shared_ptr<FakeEngine::Media> media_;
  const json dictionary_;
  const qmrtc::QMRTCMediaEngine::StreamTell tell_;
  std::string id_;
  std::string display_;
  bool screen_ = false;
  mutable std::mutex mu_;
  // Null until initStream made the media and again after releaseLocked; the methods take it as the
  // sign that there is media.
  corvid::MediaStreamHandle stream_;
  std::string videoTrackId_;
  std::string audioTrackId_;
  std::set<qmrtc::QMRTCMediaVideoRenderView*> views_;
  // The person's camera switch and the far side's watching; the camera
  // sends only with both.
  bool videoMuted_ = false;
  // True from the start, so a published camera sends until a videoStreamAction says that nobody
  // watches.
  bool watched_ = true;
  bool pictureSeen_ = false;
  // What PauseVideoCapture was last told for the present camera, not a wish; whoever puts a new
  // camera in place sets it back to false.
  bool capturePaused_ = false;
  // Set by hold() and cleared by letGo(): between them the connection decides when the media is
  // released.
  bool held_ = false;
  bool detaching_ = false;
  // Made by initStream and neither closed nor let go.
  bool known_ = false;
  // The last choice not refused, kept for a camera that comes later.
  corvid::VideoEffects effects_;
};

// A remote stream the test made; its frames come from the test.
class RemoteStream : public qmrtc::QMRTCMediaStreamCore {
 public:
  explicit RemoteStream(RemoteStreamInfo info) : info_(std::move(info)) {}
  // Set once, before the stream is handed out.
  void setOwner(QMRTCMediaStream* owner) { owner_ = owner; }

  void initStream() override {}
  std::optional<std::string> id() const override { return info_.id; }
  std::optional<std::string> display() const override { return info_.display; }
  // info_ is const, so the id, the display and the screen flag are read without the lock; gone_
  // and the views need it.
  std::optional<bool> isScreen() const override { return info_.screen; }
  bool hasMedia() const override {
    std::lock_guard<std::mutex> lock(mu_);
    return !gone_;
  }
  std::string audioTrackId() const override { return info_.audioTrackId; }
  std::string videoTrackId() const override {
    std::lock_guard<std::mutex> lock(mu_);
    return gone_ ? std::string() : info_.videoTrackId;
  }
  std::optional<std::string> applyEffects(const QMRTCMediaStream::BackgroundBlur&, bool) override {
    // Nothing is applied to a remote stream, and nothing is reported as refused.
    return std::nullopt;
  }
  bool muteAudio(bool muted) override { return !muted; }
  bool muteVideo(bool muted) override { return !muted; }
  void setVideoWatched(bool) override {}
  // A remote stream feeds one view.
  bool addView(qmrtc::QMRTCMediaVideoRenderView* view) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (view == nullptr || gone_ || detaching_) return false;
    // The new view takes the place of the former one, which gets no more frames. So deliver()
    // reaches one view or none.
    views_.clear();
    views_.insert(view);
    return true;
  }
  void removeView(qmrtc::QMRTCMediaVideoRenderView* view) override {
    std::lock_guard<std::mutex> lock(mu_);
    views_.erase(view);
  }
  void setPictureSeen(bool) override {}
  void close() override {
    std::lock_guard<std::mutex> lock(mu_);
    views_.clear();
  }

  // Held while the views take the frame, so a view that goes waits.
  size_t deliver(const corvid::VideoFrame& frame) {
    std::lock_guard<std::mutex> lock(mu_);
    for (qmrtc::QMRTCMediaVideoRenderView* v : views_) {
      // OnFrame gets the pointer by reference and may take the frame from it, hence a copy for the
      // view, with the test's own frame unchanged. As mu_ is held and not recursive, a renderer
      // must not call back into this stream from OnFrame.
      auto copy = std::make_unique<corvid::VideoFrame>(frame);
      v->renderer()->OnFrame(copy);
    }
    return views_.size();
  }
  // The owner's views stop; the stream has no media from then on.
  void goAway() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      // Going twice stops the owner's views once.
      if (gone_) return;
      detaching_ = true;
    }
    // Called without mu_ for the same reason as in LocalStream::letGo; detaching_ turns new views
    // away meanwhile. The owner must have been set, which remoteStream does before it returns the
    // stream.
    owner_->stopPlay();
    std::lock_guard<std::mutex> lock(mu_);
    gone_ = true;
    detaching_ = false;
    views_.clear();
  }
  size_t views() const {
    std::lock_guard<std::mutex> lock(mu_);
    return views_.size();
  }

 private:
  const RemoteStreamInfo info_;
  QMRTCMediaStream* owner_ = nullptr;
  mutable std::mutex mu_;
  std::set<qmrtc::QMRTCMediaVideoRenderView*> views_;
  bool gone_ = false;
  bool detaching_ = false;
};

namespace {

// Null for a null stream, for a remote one and for one made by another engine, so callers can pass
// whatever stream the framework gave them.
LocalStream* localOf(const std::shared_ptr<QMRTCMediaStream>& stream) {
  return stream ? dynamic_cast<LocalStream*>(stream->core()) : nullptr;
}

RemoteStream* remoteOf(const std::shared_ptr<QMRTCMediaStream>& stream) {
  return stream ? dynamic_cast<RemoteStream*>(stream->core()) : nullptr;
}

// A null stream is logged with an empty "streamId", so the key is present in either case.
json streamArgs(const std::shared_ptr<QMRTCMediaStream>& stream) {
  return {{"streamId", stream ? stream->getID() : std::string()}};
}

}  // namespace

// ---- connections ----

bool FakeConnection::raise(int event, const qmrtc::QMRTCMediaEventInfo& info) {
  {
    // Held for the whole telling, so the destructor of the connection on another thread waits
    // until the delegate returns. It is recursive because a delegate may raise a further event
    // from inside this one. The order is tellMu_ before mu_, as in the destructor.
    std::lock_guard<std::recursive_mutex> tellLock(tellMu_);
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (ended_ || disconnected_ || !tell_) return false;
    }
    // mu_ is free again here: the delegate may well call the connection back, and calls such as
    // muteSpeaker or publishStream lock it.
    tell_(event, info);
  }
  // The connection drops the stream once it was told (as the server's
  // unsubscription does).
  if (event == qmrtc::kQMRTCEventStreamUnsubscribed) FakeEngine::remoteGone(info.stream);
  return true;
}

bool FakeConnection::raise(int event, const json& dictionary) {
  qmrtc::QMRTCMediaEventInfo info;
  info.dictionary = dictionary;
  return raise(event, info);
}

bool FakeConnection::raise(int event, const std::shared_ptr<QMRTCMediaStream>& stream) {
  qmrtc::QMRTCMediaEventInfo info;
  info.stream = stream;
  return raise(event, info);
}

bool FakeConnection::raiseText(int event, const std::string& text) {
  qmrtc::QMRTCMediaEventInfo info;
  info.text = text;
  // Tells an empty text apart from no text at all.
  info.hasText = true;
  return raise(event, info);
}

std::vector<std::shared_ptr<QMRTCMediaStream>> FakeConnection::published() const {
  std::lock_guard<std::mutex> lock(mu_);
  return published_;
}

bool FakeConnection::speakerMuted() const {
  std::lock_guard<std::mutex> lock(mu_);
  return speakerMuted_;
}

size_t FakeConnection::statsWaiting() const {
  std::lock_guard<std::mutex> lock(mu_);
  return statsWaiting_.size();
}

size_t FakeConnection::answerStats(const json& report) {
  std::vector<std::function<void(const json&)>> waiting;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // The waiting requests are taken out first and answered without the lock, so a completion can
    // ask for statistics again. Such a new request waits for the next answerStats and is not in
    // the number returned.
    waiting.swap(statsWaiting_);
  }
  for (auto& completion : waiting) completion(report);
  return waiting.size();
}

bool FakeConnection::ended() const {
  std::lock_guard<std::mutex> lock(mu_);
  return ended_;
}

bool FakeConnection::disconnected() const {
  std::lock_guard<std::mutex> lock(mu_);
  return disconnected_;
}

class ConnectionCore : public qmrtc::QMRTCMediaConnectionCore {
 public:
  ConnectionCore(std::shared_ptr<FakeEngine> engine, std::shared_ptr<FakeConnection> script)
      : engine_(std::move(engine)), s_(std::move(script)) {}
  ~ConnectionCore() override {
    // The streams go while the connection can still tell events; only then is it marked as ended.
    // After disconnect() nothing is left to release here.
    letPublishedGo();
    // Waits for an event being told on another thread. Once past it, ended_ is set and tell_
    // emptied, and the test's FakeConnection, which outlives this object, answers raise with
    // false.
    std::lock_guard<std::recursive_mutex> tellLock(s_->tellMu_);
    std::lock_guard<std::mutex> lock(s_->mu_);
    s_->ended_ = true;
    s_->tell_ = nullptr;
  }

  void connect() override { s_->log_.add({"connect"}); }
  void disconnect() override {
    s_->log_.add({"disconnect"});
    {
      std::lock_guard<std::mutex> lock(s_->mu_);
      // Set before the streams are released. publishStream checks the flag and adds to the list
      // under the same lock, so a stream published at this moment is either in the list and
      // released below, or refused.
      s_->disconnected_ = true;
    }
    letPublishedGo();
  }
  void connectIceRestart() override { s_->log_.add({"connectIceRestart"}); }
  void subscribe(const std::shared_ptr<QMRTCMediaStream>& stream) override {
    s_->log_.add({"subscribe", streamArgs(stream), stream});
  }
  void unsubscribe(const std::shared_ptr<QMRTCMediaStream>& stream) override {
    s_->log_.add({"unsubscribe", streamArgs(stream), stream});
  }

  void publishStream(const std::shared_ptr<QMRTCMediaStream>& stream) override {
    LocalStream* local = localOf(stream);
    bool accepted = false;
    {
      std::lock_guard<std::mutex> lock(s_->mu_);
      // Compared by id and not by pointer, so another stream object with an id already published
      // is refused too.
      const bool twice = std::any_of(s_->published_.begin(), s_->published_.end(),
                                     [&](const auto& p) { return p->getID() == stream->getID(); });
      // hold() stands last because it changes the stream: it is reached only when nothing else
      // speaks against publishing, and a refused stream is left untouched.
      accepted = local != nullptr && !s_->disconnected_ && !twice && local->hold();
      if (accepted) s_->published_.push_back(stream);
    }
    json args = streamArgs(stream);
    // The interface returns nothing, so the log is where a test learns of a refusal.
    args["accepted"] = accepted;
    s_->log_.add({"publishStream", args, stream});
  }

  void unPublishStream(const std::shared_ptr<QMRTCMediaStream>& stream) override {
    bool held = false;
    LocalStream* local = localOf(stream);
    {
      std::lock_guard<std::mutex> lock(s_->mu_);
      auto it = std::find(s_->published_.begin(), s_->published_.end(), stream);
      // A closed stream is not found: its media stays until the connection ends.
      if (it != s_->published_.end() && local != nullptr && local->known()) {
        s_->published_.erase(it);
        held = true;
      }
    }
    // Outside the connection's lock, since it calls the owner, which may come back to this
    // connection. The caller's shared pointer keeps the stream alive after it left the list.
    if (held) local->letGo();
    s_->log_.add({"unPublishStream", streamArgs(stream), stream});
  }

  void muteSpeaker(bool muted) override {
    {
      std::lock_guard<std::mutex> lock(s_->mu_);
      // Stored before the call is logged, so a test that waited for "muteSpeaker" reads the new
      // value from speakerMuted().
      s_->speakerMuted_ = muted;
    }
    s_->log_.add({"muteSpeaker", {{"muted", muted}}});
  }
  void enableHDVideo(const std::string& feedId) override {
    s_->log_.add({"enableHDVideo", {{"feedId", feedId}}});
  }
  void streamVideo(const std::shared_ptr<QMRTCMediaStream>& stream, bool enabled) override {
    json args = streamArgs(stream);
    args["enabled"] = enabled;
    s_->log_.add({"streamVideo", args, stream});
  }
  // The camera's video goes while its main or small picture is watched.
  void videoStreamAction(bool main, bool small, bool hasScreen, bool screen) override {
    // Walks a copy of the list, so no connection lock is held while the streams are changed.
    // Screens are passed over; hasScreen and screen are only logged. With main false and small
    // true the camera still sends.
    for (const auto& s : s_->published()) {
      if (LocalStream* local = localOf(s); local != nullptr && !local->screen() && !s->isFakeStream())
        local->setVideoWatched(main || small);
    }
    s_->log_.add({"videoStreamAction",
                  {{"main", main}, {"small", small}, {"hasScreen", hasScreen}, {"screen", screen}}});
  }
  // Without a data channel nothing is sent.
  void sendData(const json& message) override {
    // Left before the log, so without a data channel a test finds no "sendData" call at all.
    if (!s_->openDataChannel_) return;
    s_->log_.add({"sendData", {{"message", message}}});
  }

  bool changeAudioInputDevice(const std::string& deviceId) override {
    return chooseSound("changeAudioInputDevice", qmrtc::kQMRTCMediaDeviceAudioInput,
                       &FakeConnection::micId_, deviceId);
  }
  bool changeAudioOutputDevice(const std::string& deviceId) override {
    return chooseSound("changeAudioOutputDevice", qmrtc::kQMRTCMediaDeviceAudioOutput,
                       &FakeConnection::speakerId_, deviceId);
  }
  // The published camera switches to it.
  bool changeVideoInputDevice(const std::string& deviceId, int width, int height) override {
    // Being listed is the whole test: the answer is true even with no camera published, and it
    // does not tell whether the new camera opened. Width and height are recorded, while
    // switchCamera opens at the fake's fixed format.
    const bool accepted = listed(qmrtc::kQMRTCMediaDeviceCamera, deviceId);
    if (accepted) {
      for (const auto& s : s_->published()) {
        LocalStream* local = localOf(s);
        if (local != nullptr && !local->screen()) {
          local->switchCamera(deviceId);
          // One switch is enough, as the engine has a single camera; a second would tear down the
          // one just opened.
          break;
        }
      }
    }
    s_->log_.add({"changeVideoInputDevice",
                  {{"deviceId", deviceId}, {"width", width}, {"height", height},
                   {"accepted", accepted}}});
    return accepted;
  }
  // The variable reaches the RTC surface, as the connection engine's do.
  void setConfigIntVar(int variable, int value) override {
    corvid::PeerConnectionFactoryInterface::SetConfigIntVar(variable, value);
    s_->log_.add({"setConfigIntVar", {{"variable", variable}, {"value", value}}});
  }

  // Without a choice, or once the chosen one went, the first listed is in use.
  json getSpeakerDeviceStatus() const override {
    std::string mic, speaker;
    bool muted;
    {
      // The choices are copied out, so the engine's lock for the device lists is not taken inside
      // this one.
      std::lock_guard<std::mutex> lock(s_->mu_);
      mic = s_->micId_;
      speaker = s_->speakerId_;
      muted = s_->speakerMuted_;
    }
    // With "b" chosen out of {a, b} the answer is b; once b leaves the list it is a, and b again
    // when it returns, because the chosen id is kept. An empty list gives a default device.
    auto pick = [this](int32_t type, const std::string& id) {
      const std::vector<qmrtc::QMRTCEngineDevice> all = engine_->devices(type);
      for (const auto& d : all)
        if (!id.empty() && d.id == id) return d;
      return all.empty() ? qmrtc::QMRTCEngineDevice{} : all.front();
    };
    const qmrtc::QMRTCEngineDevice m = pick(qmrtc::kQMRTCMediaDeviceAudioInput, mic);
    const qmrtc::QMRTCEngineDevice s = pick(qmrtc::kQMRTCMediaDeviceAudioOutput, speaker);
    return {{"micId", m.id},
            {"micName", m.name},
            {"speakerId", s.id},
            {"speakerName", s.name},
            {"speakerMute", muted}};
  }

  void getStatusForMedia(const std::shared_ptr<QMRTCMediaStream>& stream,
                         std::function<void(const json& report)> completion) override {
    if (completion) {
      std::lock_guard<std::mutex> lock(s_->mu_);
      // Queued before the call is logged, so a test that waited for "getStatusForMedia" can answer
      // at once. A request without a completion is logged but does not count in statsWaiting().
      s_->statsWaiting_.push_back(std::move(completion));
    }
    s_->log_.add({"getStatusForMedia", streamArgs(stream), stream});
  }

 private:
  bool listed(int32_t type, const std::string& id) const {
    for (const auto& d : engine_->devices(type))
      if (d.id == id) return true;
    return false;
  }

  // A microphone or speaker listed is kept in *kept.
  bool chooseSound(const char* call, int32_t type, std::string FakeConnection::*kept,
                   const std::string& deviceId) {
    // A refused id leaves the earlier choice in place. The member pointer says which of the two
    // ids of the FakeConnection is meant, so microphone and speaker share this code.
    const bool accepted = listed(type, deviceId);
    if (accepted) {
      std::lock_guard<std::mutex> lock(s_->mu_);
      (*s_).*kept = deviceId;
    }
    s_->log_.add({call, {{"deviceId", deviceId}, {"accepted", accepted}}});
    return accepted;
  }

  // The meeting's media ends: published streams are released.
  void letPublishedGo() {
    // Swapped out under the lock and let go without it, as letGo() calls the owners. The local
    // list keeps the streams alive until the last one is done, and a second call finds nothing.
    std::vector<std::shared_ptr<QMRTCMediaStream>> published;
    {
      std::lock_guard<std::mutex> lock(s_->mu_);
      published.swap(s_->published_);
    }
    for (const auto& s : published)
      if (LocalStream* local = localOf(s)) local->letGo();
  }

  const std::shared_ptr<FakeEngine> engine_;
  const std::shared_ptr<FakeConnection> s_;
};

// ---- the engine ----

FakeEngine::FakeEngine() : media_(std::make_shared<Media>()) {}

std::shared_ptr<FakeEngine> FakeEngine::install() {
  // Never destroyed: framework objects may outlive static destruction.
  static auto* engine = new std::shared_ptr<FakeEngine>(new FakeEngine());
  // Done on each call, not just the first, because another engine may have been installed since.
  qmrtc::QMRTCMediaEngine::install(*engine);
  return *engine;
}

ScopedFakeEngine::ScopedFakeEngine()
    : before_(qmrtc::QMRTCMediaEngine::current()), engine_(FakeEngine::install()) {
  // before_ is declared ahead of engine_, so the former engine is read before install() replaces
  // it. The reset then clears what an earlier test left in the shared fake.
  engine_->reset();
}

ScopedFakeEngine::~ScopedFakeEngine() {
  engine_->reset();
  qmrtc::QMRTCMediaEngine::install(before_);
}

void FakeEngine::reset() {
  std::shared_ptr<corvid::PeerConnectionInterface> pc;
  {
    std::lock_guard<std::mutex> lock(media_->mu);
    // Moved out under the lock and released after it, so the teardown of the peer connection does
    // not run with Media locked.
    pc = std::move(media_->pc);
    media_->peer.reset();
    media_->camera.reset();
    media_->microphone.reset();
    media_->screen.reset();
    media_->factory.reset();
  }
  // Its streams and tracks go with it.
  pc.reset();
  log_.clear();
  // changed_ and read_ are not cleared. As the lists are emptied but the last reading stays, the
  // next refreshDevices after a test with devices reports a change.
  std::lock_guard<std::mutex> lock(mu_);
  connections_.clear();
  devices_.clear();
  settings_.clear();
  webSocketMaker_ = nullptr;
}

std::shared_ptr<corvid::fake::Peer> FakeEngine::peer() const {
  std::lock_guard<std::mutex> lock(media_->mu);
  return media_->peer;
}

corvid::VideoTrackHandle FakeEngine::camera() const { return media_->currentCamera(); }

corvid::AudioTrackHandle FakeEngine::microphone() const { return media_->currentMicrophone(); }

corvid::VideoTrackHandle FakeEngine::screen() const {
  std::lock_guard<std::mutex> lock(media_->mu);
  return media_->screen;
}

bool FakeEngine::deliverCameraFrame(const corvid::VideoFrame& frame) const {
  std::shared_ptr<corvid::fake::Peer> p = peer();
  corvid::VideoTrackHandle track = camera();
  // True says that the frame was handed to the peer, not that a view drew it.
  if (!p || !track) return false;
  p->DeliverFrame(track, frame);
  return true;
}

std::shared_ptr<QMRTCMediaStream> FakeEngine::remoteStream(const RemoteStreamInfo& info) {
  RemoteStreamInfo s = info;
  // Empty fields are filled in from the id, so the id comes first: with nothing given, the first
  // stream made is "fake-stream-1" with the tracks "video_fake-stream-1" and
  // "audio_fake-stream-1".
  if (s.id.empty()) s.id = media_->nextId();
  if (s.videoTrackId.empty()) s.videoTrackId = "video_" + s.id;
  if (s.audioTrackId.empty()) s.audioTrackId = "audio_" + s.id;
  auto core = std::make_unique<RemoteStream>(std::move(s));
  // The core needs its owner and the owner is made from the core, so the pointer is kept across
  // the move and the owner set before the stream is handed out.
  RemoteStream* raw = core.get();
  std::shared_ptr<QMRTCMediaStream> stream = QMRTCMediaStream::withCore(std::move(core));
  raw->setOwner(stream.get());
  return stream;
}

size_t FakeEngine::deliverFrame(const std::shared_ptr<QMRTCMediaStream>& remote,
                                const corvid::VideoFrame& frame) {
  RemoteStream* r = remoteOf(remote);
  return r != nullptr ? r->deliver(frame) : 0;
}

void FakeEngine::remoteGone(const std::shared_ptr<QMRTCMediaStream>& remote) {
  if (RemoteStream* r = remoteOf(remote)) r->goAway();
}

size_t FakeEngine::viewCount(const std::shared_ptr<QMRTCMediaStream>& remote) {
  RemoteStream* r = remoteOf(remote);
  return r != nullptr ? r->views() : 0;
}

std::vector<std::shared_ptr<FakeConnection>> FakeEngine::connections() const {
  std::lock_guard<std::mutex> lock(mu_);
  return connections_;
}

std::shared_ptr<FakeConnection> FakeEngine::lastConnection() const {
  std::lock_guard<std::mutex> lock(mu_);
  return connections_.empty() ? nullptr : connections_.back();
}

bool FakeEngine::waitForConnections(size_t count, int realMs) const {
  std::unique_lock<std::mutex> lock(mu_);
  // Counts the connections since the last reset, those made before the wait included; false when
  // realMs passes first.
  return made_.wait_for(lock, std::chrono::milliseconds(realMs),
                        [&] { return connections_.size() >= count; });
}

void FakeEngine::setDevices(int32_t type, std::vector<qmrtc::QMRTCEngineDevice> devices,
                            bool announce) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    devices_[type] = std::move(devices);
  }
  // After the lock is released, since refreshDevices takes it itself. Without announce, devices()
  // shows the new list at once but the follower is not called.
  if (announce) refreshDevices();
}

std::map<std::string, double> FakeEngine::settings() const {
  std::lock_guard<std::mutex> lock(mu_);
  return settings_;
}

void FakeEngine::setWebSocketMaker(WebSocketMaker maker) {
  std::lock_guard<std::mutex> lock(mu_);
  webSocketMaker_ = std::move(maker);
}

std::unique_ptr<qmrtc::QMRTCMediaConnectionCore> FakeEngine::makeConnection(
    qmrtc::QMRTCMediaConnection&, const json& param, int mode, bool openDataChannel,
    bool useSimulcast, ConnectionTell tell) {
  std::shared_ptr<FakeConnection> script(
      new FakeConnection(param, mode, openDataChannel, useSimulcast));
  // Set while no other thread can see the script: as soon as it is in the list, a test waiting for
  // it may raise an event, which would be refused without tell_.
  script->tell_ = std::move(tell);
  {
    std::lock_guard<std::mutex> lock(mu_);
    connections_.push_back(script);
  }
  made_.notify_all();
  // The core holds the engine and the script, so both last as long as the connection.
  // shared_from_this needs the engine to be owned by a shared pointer, as install() makes it.
  return std::make_unique<ConnectionCore>(shared_from_this(), std::move(script));
}

std::unique_ptr<qmrtc::QMRTCMediaStreamCore> FakeEngine::makeLocalStream(QMRTCMediaStream& owner,
                                                                         const json& media,
                                                                         StreamTell tell) {
  // The stream shares Media with the engine, so after reset() it finds no current peer connection
  // and its calls leave the media alone.
  return std::make_unique<LocalStream>(owner, media_, media, std::move(tell));
}

std::unique_ptr<qmrtc::QMRTCWebSocketCore> FakeEngine::makeWebSocket(
    const std::string& url, qmrtc::QMRTCWebSocketReports reports) {
  WebSocketMaker maker;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Copied and called without the lock, so a test's maker may use the engine itself.
    maker = webSocketMaker_;
  }
  if (!maker) {
    qmrtc::QMLogging(qmrtc::kQMLoggingLevelWarning, "fake media engine: no websocket to %s",
                     url.c_str());
    return nullptr;
  }
  return maker(url, std::move(reports));
}

std::vector<qmrtc::QMRTCEngineDevice> FakeEngine::devices(int32_t type) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = devices_.find(type);
  return it != devices_.end() ? it->second : std::vector<qmrtc::QMRTCEngineDevice>{};
}

void FakeEngine::refreshDevices() {
  log_.add({"refreshDevices"});
  std::function<void()> changed;
  {
    std::lock_guard<std::mutex> lock(mu_);
    bool differ = false;
    for (int32_t type : {qmrtc::kQMRTCMediaDeviceCamera, qmrtc::kQMRTCMediaDeviceAudioOutput,
                         qmrtc::kQMRTCMediaDeviceAudioInput})
      differ = differ || !sameDevices(devices_[type], read_[type]);
    read_ = devices_;
    if (differ) changed = changed_;
  }
  // Called without the lock, because a follower will want to read devices(), which takes it.
  if (changed) changed();
}

void FakeEngine::followDevices(std::function<void()> changed) {
  log_.add({"followDevices"});
  std::lock_guard<std::mutex> lock(mu_);
  // There is one follower; a new one replaces the one before.
  changed_ = std::move(changed);
}

bool FakeEngine::startPlayingFile(const std::string& path) {
  bool accepted = false;
  {
    std::lock_guard<std::mutex> lock(media_->mu);
    if (corvid::PeerConnectionFactoryInterface* f = media_->factoryLocked())
      accepted = f->StartPlayout(path, std::string()) == 0;
  }
  log_.add({"startPlayingFile", {{"path", path}, {"accepted", accepted}}});
  return accepted;
}

void FakeEngine::stopPlayingFile() {
  {
    std::lock_guard<std::mutex> lock(media_->mu);
    if (corvid::PeerConnectionFactoryInterface* f = media_->factoryLocked()) f->StopPlayout();
  }
  log_.add({"stopPlayingFile"});
}

void FakeEngine::applySettings(const std::map<std::string, double>& values) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Replaces the former values as a whole: a name absent from values is gone from settings(). It
    // is stored before the call is logged, so a test that waited for "applySettings" reads the new
    // ones.
    settings_ = values;
  }
  json v = json::object();
  for (const auto& [name, value] : values) v[name] = value;
  log_.add({"applySettings", {{"values", v}}});
}

}  // namespace qmrtcfake
