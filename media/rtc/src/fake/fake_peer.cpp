// The fake peer connection: a state machine of signalling, ICE and the data
// channel in automatic mode, plain results in scripted mode, streams and
// tracks as records, and one thread of its own for every callback.
#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "rtc/backend/backend.h"
#include "rtc/backend/core_peer_connection.h"
#include "fake/fake_sdp.h"
#include "fake/fake_world.h"
#include "rtc/backend/remote_description_check.h"
#include "rtc/backend/serial_thread.h"
#include "rtc/backend/video_effects.h"

namespace corvid {
namespace fake {
namespace {

// Plays a peer connection without a network or an encoder: PeerCore does the work and
// CorePeerConnection wraps it for the caller. A call changes state under mu_, is recorded in the
// World and, in automatic mode, posts its follow-up to the connection's thread, where DoCreate,
// DoSetLocal and DoSetRemote move the signalling state and fire callbacks. In scripted mode the
// test supplies those through Post, FinishLocalDescription and SetSignalingState. Callbacks run
// without mu_ held, and frameMu_ is taken before mu_ wherever both are needed. Once released_ is
// set, Fire passes nothing more on.
struct FakeAudioTrack final : AudioTrackInterface {
  // The connection that made the track, used only for comparison, so that each connection can turn
  // away handles made by another.
  const void* owner = nullptr;
  std::string label;
  uint32_t ssrc = 0;
  bool muted = false;
  bool released = false;
  int64_t targetBps = 0;  // the encoder's bitrate, taken when made
  // What went out, counted at each report.
  int64_t packets = 0;
  int64_t bytes = 0;
};

// The renderer is the sink's identity, by which it is found, replaced and removed. It is a plain
// pointer, so it must stay alive until the sink is removed or the track or connection is released.
struct Sink {
  VideoRenderer* renderer = nullptr;
  FrameFunction frames;
};

struct FakeVideoTrack final : VideoTrackInterface {
  const void* owner = nullptr;
  std::string label;
  bool screen = false;
  bool remote = false;
  uint32_t ssrc = 0;
  // Set to ssrc + 1 on a track made by this side, until ReplaceVideoTrack hands it the pair of the
  // track it replaces; 0 on a remote track.
  uint32_t rtxSsrc = 0;
  bool muted = false;
  bool paused = false;  // a camera that captures nothing
  bool released = false;
  std::vector<Sink> sinks;
  // A local camera's effects, as the real backend applies them.
  std::shared_ptr<effects::Processor> effects;
  int64_t targetBps = 0;  // the encoder's bitrate, taken when made
  int64_t packets = 0;
  int64_t bytes = 0;
};

// Releasing a stream only marks it and unpublishes it: its tracks stay listed and can still be
// used in another stream.
struct FakeStream final : MediaStreamInterface {
  const void* owner = nullptr;
  std::string label;
  bool released = false;
  std::vector<std::shared_ptr<FakeAudioTrack>> audio;
  std::vector<std::shared_ptr<FakeVideoTrack>> video;
};

// An m-section of this side, kept across negotiations so mids stay put.
struct LocalSection {
  std::string kind;
  // The section's index as text when this side made it, or the far side's mid when it came from an
  // offer.
  std::string mid;
  bool rejected = false;
  // Made to receive a kind nothing sends: no track ever takes it (the real
  // backend cannot turn a negotiated m-line from receiving to sending).
  bool receiveOnly = false;
  std::string offered;  // the far side's direction, in an answer
  std::shared_ptr<FakeAudioTrack> audio;
  std::shared_ptr<FakeVideoTrack> video;
  // Label of the stream the track was placed from. The same track sent from another stream no
  // longer counts as sent here.
  std::string streamId;
  bool HasTrack() const { return audio != nullptr || video != nullptr; }
};

// Stream id and track id together identify a remote sender; the pair decides in UpdateRemoteTracks
// whether a track is new, kept or gone.
struct RemoteTrack {
  std::string streamId;
  std::string trackId;
  std::shared_ptr<FakeVideoTrack> track;
};

std::string Flag(bool b) { return b ? "1" : "0"; }

class PeerCore final : public Peer, public std::enable_shared_from_this<PeerCore> {
 public:
  // The name must be two characters followed by a number, so pc3 gives number 3. Both number_ and
  // thread_ are made from name_, and members are initialised in the order they are declared, so
  // name_ has to stay declared before them.
  PeerCore(std::string name, Mode mode, bool pattern, int patternWidth, int patternHeight,
           std::vector<IceServer> servers, RTCMediaCallback* cb)
      : name_(std::move(name)),
        number_(std::stoi(name_.substr(2))),
        mode_(mode),
        pattern_(pattern),
        patternWidth_(patternWidth),
        patternHeight_(patternHeight),
        servers_(std::move(servers)),
        cb_(cb),
        thread_("rtcfake-" + name_) {}

  // Peer.
  std::string Name() const override { return name_; }
  Mode GetMode() const override { return mode_; }
  RTCMediaCallback* callback() const override { return cb_; }

  void Post(std::function<void(RTCMediaCallback&)> fire) override {
    // The posted work holds a shared pointer, so the core lives until the work has run; Fire drops
    // the callback if the connection was released by then.
    auto self = shared_from_this();
    thread_.Post([self, fire] { self->Fire(fire); });
  }

  bool WaitIdle(int realMs) override { return thread_.WaitIdle(realMs); }
  bool Released() const override { return released_.load(); }
  std::vector<IceServer> IceServers() const override { return servers_; }
  // Only stores the state. Unlike SetState it fires no callback, so a test that wants the
  // signalling change heard posts it itself.
  void SetSignalingState(int state) override { signaling_.store(state); }

  // Finishes the oldest waiting SetLocalDescription of scripted mode, first in, first out, and
  // returns false when none waits. The function is taken out under mu_ but run on the thread, like
  // the other callbacks. The value of ok is only passed on: local_ was already set, or left alone,
  // by the call itself.
  bool FinishLocalDescription(bool ok) override {
    std::function<void(bool)> done;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (pending_.empty()) return false;
      done = std::move(pending_.front());
      pending_.pop_front();
    }
    auto self = shared_from_this();
    thread_.Post([self, done, ok] {
      if (!self->released_.load() && done) done(ok);
    });
    return true;
  }

  void DeliverFrame(const VideoTrackHandle& track, const VideoFrame& frame) override {
    auto self = shared_from_this();
    std::shared_ptr<FakeVideoTrack> t = Mine(track);
    if (t == nullptr) return;
    // The frame is captured by copy, so the caller's object need not outlive this call.
    thread_.Post([self, t, frame] { self->Deliver(t, frame); });
  }

  std::string LocalDescription() const override {
    std::lock_guard<std::mutex> lock(mu_);
    return local_;
  }
  std::string RemoteDescription() const override {
    std::lock_guard<std::mutex> lock(mu_);
    return remote_;
  }
  std::vector<std::string> PublishedStreams() const override {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<std::string> out;
    for (const auto& s : published_) out.push_back(s->label);
    return out;
  }
  bool DataChannelOpen() const override {
    std::lock_guard<std::mutex> lock(mu_);
    return dataOpen_;
  }
  // This and the queries below look handles up with Mine rather than Usable, so a released track
  // or stream still answers. A null handle or one of another connection gives zero, false or
  // nothing.
  size_t SinkCount(const VideoTrackHandle& track) const override {
    std::lock_guard<std::mutex> lock(mu_);
    auto t = Mine(track);
    return t != nullptr ? t->sinks.size() : 0;
  }
  bool Muted(const AudioTrackHandle& track) const override {
    std::lock_guard<std::mutex> lock(mu_);
    auto t = Mine(track);
    return t != nullptr && t->muted;
  }
  bool Muted(const VideoTrackHandle& track) const override {
    std::lock_guard<std::mutex> lock(mu_);
    auto t = Mine(track);
    return t != nullptr && t->muted;
  }
  bool CapturePaused(const VideoTrackHandle& track) const override {
    std::lock_guard<std::mutex> lock(mu_);
    auto t = Mine(track);
    return t != nullptr && t->paused;
  }
  bool IsReleased(const MediaStreamHandle& stream) const override {
    std::lock_guard<std::mutex> lock(mu_);
    auto s = Mine(stream);
    return s != nullptr && s->released;
  }
  bool IsReleased(const AudioTrackHandle& track) const override {
    std::lock_guard<std::mutex> lock(mu_);
    auto t = Mine(track);
    return t != nullptr && t->released;
  }
  bool IsReleased(const VideoTrackHandle& track) const override {
    std::lock_guard<std::mutex> lock(mu_);
    auto t = Mine(track);
    return t != nullptr && t->released;
  }
  std::string Label(const AudioTrackHandle& track) const override {
    std::lock_guard<std::mutex> lock(mu_);
    auto t = Mine(track);
    return t != nullptr ? t->label : std::string();
  }
  std::string Label(const VideoTrackHandle& track) const override {
    std::lock_guard<std::mutex> lock(mu_);
    auto t = Mine(track);
    return t != nullptr ? t->label : std::string();
  }
  std::vector<std::string> TrackLabels(const MediaStreamHandle& stream) const override {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<std::string> out;
    if (auto s = Mine(stream)) {
      for (const auto& a : s->audio) out.push_back(a->label);
      for (const auto& v : s->video) out.push_back(v->label);
    }
    return out;
  }

  // The listed devices changed: a chosen one no longer listed gives way to
  // the default (and stays given way should it come back), then the
  // connection hears of it, as from the real backend's device monitor.
  void DevicesChanged() {
    const DeviceLists devices = World::Get().Devices();
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (!Listed(devices.microphones, recordingDevice_)) recordingDevice_.clear();
      if (!Listed(devices.speakers, playoutDevice_)) playoutDevice_.clear();
    }
    // In scripted mode the choice is still corrected above, but telling the callback is left to
    // the test.
    if (mode_ != Mode::kAutomatic) return;
    auto self = shared_from_this();
    thread_.Post([self] { self->Fire([](RTCMediaCallback& cb) { cb.OnDeviceChange(); }); });
  }

  // A chosen device that is no longer listed has given way to the default.
  std::string RecordingDevice() const override {
    std::string chosen;
    {
      std::lock_guard<std::mutex> lock(mu_);
      chosen = recordingDevice_;
    }
    // Checked against the present list at each call, so the answer is right even before
    // DevicesChanged has been told. The stored choice is not altered here.
    return chosen.empty() || Listed(World::Get().Devices().microphones, chosen) ? chosen
                                                                               : std::string();
  }
  std::string PlayoutDevice() const override {
    std::string chosen;
    {
      std::lock_guard<std::mutex> lock(mu_);
      chosen = playoutDevice_;
    }
    return chosen.empty() || Listed(World::Get().Devices().speakers, chosen) ? chosen
                                                                            : std::string();
  }
  bool PlayoutMuted() const override {
    std::lock_guard<std::mutex> lock(mu_);
    return playoutMuted_;
  }
  bool EchoCancellation() const override {
    std::lock_guard<std::mutex> lock(mu_);
    return echoCancellation_;
  }
  bool NoiseSuppression() const override {
    std::lock_guard<std::mutex> lock(mu_);
    return noiseSuppression_;
  }

  // The peer connection's operations.

  void Release() {
    // Raised before anything is taken apart, so work still on the thread stops calling out from
    // here on.
    released_.store(true);
    std::deque<std::function<void(bool)>> dropped;
    {
      // Waits for a frame that another thread is delivering. The mutex is recursive, so a release
      // made from inside a sink does not block here.
      std::lock_guard<std::recursive_mutex> frames(frameMu_);
      std::lock_guard<std::mutex> lock(mu_);
      for (auto& s : streams_) s->released = true;
      for (auto& a : audioTracks_) a->released = true;
      for (auto& v : videoTracks_) {
        v->released = true;
        v->sinks.clear();
      }
      published_.clear();
      dataOpen_ = false;
      // The waiting functions are moved out and dropped without being run. They are destroyed when
      // the method ends, after both locks are gone, since destroying a captured object may run
      // code from outside.
      dropped.swap(pending_);
    }
    Rec("Release", {});
    // Called with no lock held: work on the thread takes mu_ and frameMu_, and a stop that waited
    // for it while holding them would hang.
    thread_.Stop();
  }

  int CreateOffer(const OfferAnswerOptions& o) {
    Rec("CreateOffer", OptionArgs(o));
    // The result comes later through the success or failure callback; 0 only says that the call
    // was taken. Scripted mode posts nothing and leaves the callback to the test.
    if (Automatic()) {
      auto self = shared_from_this();
      thread_.Post([self, o] { self->DoCreate(false, o); });
    }
    return 0;
  }

  int CreateAnswer(const OfferAnswerOptions& o) {
    Rec("CreateAnswer", OptionArgs(o));
    if (Automatic()) {
      auto self = shared_from_this();
      thread_.Post([self, o] { self->DoCreate(true, o); });
    }
    return 0;
  }

  int SetLocalDescription(const std::string& text, int type, std::function<void(bool)> done) {
    const bool valid = sdp::LooksLikeSdp(text);
    auto self = shared_from_this();
    if (!Automatic()) {
      {
        std::lock_guard<std::mutex> lock(mu_);
        if (valid) local_ = text;
        // Queued even when the text is refused with -1, so in scripted mode each call has one
        // function for FinishLocalDescription to run.
        pending_.push_back(std::move(done));
      }
      // Recorded once it is pending: a test that saw the call finishes it next.
      Rec("SetLocalDescription", {text, std::to_string(type)});
      return valid ? 0 : -1;
    }
    Rec("SetLocalDescription", {text, std::to_string(type)});
    if (valid) {
      std::lock_guard<std::mutex> lock(mu_);
      // Noted at the call and not when DoSetLocal runs, so a SetRemoteDescription made right
      // afterwards is already checked against this description's sections.
      localAsked_ = text;
    }
    if (!valid) {
      // A refusal is told twice, by the -1 and by done(false), and the latter comes from the
      // thread so that done is not run inside the call.
      thread_.Post([self, done] {
        if (!self->released_.load() && done) done(false);
      });
      return -1;
    }
    thread_.Post([self, text, done] { self->DoSetLocal(text, done); });
    return 0;
  }

  int SetRemoteDescription(const std::string& text, bool isAnswer) {
    if (!Automatic()) {
      {
        std::lock_guard<std::mutex> lock(mu_);
        // Scripted mode stores the text unchecked, and the result comes from the options whatever
        // the text is.
        remote_ = text;
      }
      Rec("SetRemoteDescription", {text, Flag(isAnswer)});
      return World::Get().GetOptions().setRemoteResult;
    }
    Rec("SetRemoteDescription", {text, Flag(isAnswer)});
    // In automatic mode 0 means refused, with no callback to follow. 1 means taken on, with the
    // outcome told later by onSetRemoteSdpResult, which can still be false when the signalling
    // state does not fit.
    if (!sdp::LooksLikeSdp(text)) return 0;
    // Refused as the webrtcbin backend refuses it, before anything happens.
    std::vector<std::string> transceivers;
    {
      std::lock_guard<std::mutex> lock(mu_);
      // As the webrtcbin backend reads them: from the call, not its outcome.
      std::vector<std::string> local = MidsOf(localAsked_.empty() ? local_ : localAsked_);
      std::vector<std::string> remote = MidsOf(remote_);
      // The longer list of mids is the one to check against, the local one on a tie: local 0, 1, 2
      // and remote 0, 1 give 0, 1, 2.
      transceivers = local.size() >= remote.size() ? std::move(local) : std::move(remote);
    }
    if (!RemoteDescriptionFault(text, isAnswer, transceivers).empty()) return 0;
    auto self = shared_from_this();
    thread_.Post([self, text, isAnswer] { self->DoSetRemote(text, isAnswer); });
    return 1;
  }

  // Automatic mode needs remote_ to be set, which happens when DoSetRemote runs and not when
  // SetRemoteDescription returns, so a candidate that comes earlier is refused. Beyond that only
  // the ten characters of the prefix are checked; mid and index are recorded but not used.
  bool AddIceCandidate(const std::string& candidate, const std::string& mid, int index) {
    Rec("AddIceCandidate", {candidate, mid, std::to_string(index)});
    if (!Automatic()) return World::Get().GetOptions().addIceCandidateResult;
    std::lock_guard<std::mutex> lock(mu_);
    return !remote_.empty() && candidate.compare(0, 10, "candidate:") == 0;
  }

  int GetSignalingState() { return signaling_.load(); }

  int SendData(const std::string& data) {
    Rec("SendData", {data});
    if (!Automatic()) return World::Get().GetOptions().sendDataResult;
    std::lock_guard<std::mutex> lock(mu_);
    // The channel is opened by AfterStable and closed by Release. Accepted data goes no further
    // than the record.
    return dataOpen_ ? 0 : -1;
  }

  MediaStreamHandle CreateLocalMediaStream(const std::string& label) {
    auto s = std::make_shared<FakeStream>();
    s->owner = this;
    s->label = label;
    {
      std::lock_guard<std::mutex> lock(mu_);
      // released_ is read under mu_, which Release also takes to mark what exists. Either the
      // stream is listed before that pass and gets marked, or the flag is seen here and null is
      // returned. The track makers below rely on the same check.
      if (released_.load()) {
        s = nullptr;
      } else {
        streams_.push_back(s);
      }
    }
    Rec("CreateLocalMediaStream", {label});
    return s;
  }

  AudioTrackHandle CreateAudioTrack(const std::string& label, const MediaConstraints& c) {
    std::string words;
    for (size_t i = 0; i < c.words.size(); ++i) {
      // Words 4 and 7 are recorded as "4,7".
      words += (i == 0 ? "" : ",") + std::to_string(c.words[i]);
    }
    std::shared_ptr<FakeAudioTrack> t;
    if (!World::Get().GetOptions().audioTrackFails) {
      t = std::make_shared<FakeAudioTrack>();
      t->owner = this;
      t->label = label;
      t->ssrc = World::Get().NextSsrc();
      t->targetBps = TargetBps(kConfigAudioKbps, kDefaultAudioKbps);
      std::lock_guard<std::mutex> lock(mu_);
      if (released_.load()) {
        t = nullptr;
      } else {
        audioTracks_.push_back(t);
      }
    }
    Rec("CreateAudioTrack", {label, words});
    return t;
  }

  VideoTrackHandle CreateVideoTrack(const std::string& label, const std::string& cameraId,
                                    int width, int height, int frameRate, VideoRenderer* sink) {
    bool fails = false;
    // An entry of * fails every camera, any other entry only the camera with that id. A failed
    // track is returned as null but the call is recorded all the same.
    for (const std::string& id : World::Get().GetOptions().failingCameras) {
      fails = fails || id == "*" || id == cameraId;
    }
    std::shared_ptr<FakeVideoTrack> t = fails ? nullptr : NewVideoTrack(label, false);
    if (t != nullptr && sink != nullptr) {
      std::lock_guard<std::mutex> lock(mu_);
      // A sink given at creation gets a plain forwarder to OnFrame, while one added through
      // AddVideoSink brings its own function.
      t->sinks.push_back({sink, [](VideoRenderer* r, std::unique_ptr<VideoFrame> f) {
                            r->OnFrame(f);
                          }});
    }
    // Camera id, size and frame rate end in the record; the track itself keeps none of them.
    Rec("CreateVideoTrack", {label, cameraId, std::to_string(width), std::to_string(height),
                             std::to_string(frameRate), sink != nullptr ? "sink" : "none"});
    return t;
  }

  VideoTrackHandle CreateScreenTrack(const std::string& label, int frameRate, int argument) {
    std::shared_ptr<FakeVideoTrack> t =
        World::Get().GetOptions().screenTrackFails ? nullptr : NewVideoTrack(label, true);
    Rec("CreateScreenTrack", {label, std::to_string(frameRate), std::to_string(argument)});
    return t;
  }

  int AddAudioTrack(const MediaStreamHandle& stream, const AudioTrackHandle& track) {
    return Change("AddAudioTrack", {Tag(stream), Tag(track)}, stream, [&](FakeStream& s) {
      auto t = Usable(track);
      if (t == nullptr) return false;
      // Adding a track twice succeeds without a second entry, so one RemoveAudioTrack is enough to
      // take it out again.
      for (const auto& a : s.audio) {
        if (a == t) return true;
      }
      s.audio.push_back(t);
      return true;
    });
  }

  int AddVideoTrack(const MediaStreamHandle& stream, const VideoTrackHandle& track) {
    bool screen = false;
    const int r = Change("AddVideoTrack", {Tag(stream), Tag(track)}, stream, [&](FakeStream& s) {
      auto t = Usable(track);
      // A remote track can be watched through sinks but not sent on from this side.
      if (t == nullptr || t->remote) return false;
      for (const auto& v : s.video) {
        if (v == t) return true;
      }
      s.video.push_back(t);
      screen = t->screen;
      return true;
    });
    // screen is set only where the track is really appended, so adding the same screen track again
    // does not announce it a second time. Change has already recorded the call and posted any
    // renegotiation by now.
    if (r == 0 && screen && Automatic()) {
      Post([](RTCMediaCallback& cb) { cb.OnAddProjectionTrackSuccess(); });
    }
    return r;
  }

  int RemoveAudioTrack(const MediaStreamHandle& stream, const AudioTrackHandle& track) {
    return Change("RemoveAudioTrack", {Tag(stream), Tag(track)}, stream, [&](FakeStream& s) {
      // Looked up with Mine, so a track that was released first can still be taken out of its
      // stream. The stream itself must not be released, as Change asks for a usable one.
      auto t = Mine(track);
      return t != nullptr && Erase(&s.audio, t);
    });
  }

  int RemoveVideoTrack(const MediaStreamHandle& stream, const VideoTrackHandle& track) {
    return Change("RemoveVideoTrack", {Tag(stream), Tag(track)}, stream, [&](FakeStream& s) {
      auto t = Mine(track);
      return t != nullptr && Erase(&s.video, t);
    });
  }

  // Only marks the track. It stays listed in its streams, where SentTracks passes it over from
  // then on, and no renegotiation is asked for. A second release returns -1 because Usable no
  // longer finds the track.
  int ReleaseAudioTrack(const AudioTrackHandle& track) {
    return Recorded("ReleaseAudioTrack", {Tag(track)}, [&] {
      std::lock_guard<std::mutex> lock(mu_);
      auto t = Usable(track);
      if (t == nullptr) return -1;
      t->released = true;
      return 0;
    });
  }

  int ReleaseVideoTrack(const VideoTrackHandle& track) {
    return Recorded("ReleaseVideoTrack", {Tag(track)}, [&] {
      // Taken first, so that once the call returns no other thread is still handing this track's
      // sinks a frame. Deliver locks in the same order, frameMu_ and then mu_; the reverse order
      // here could deadlock with it.
      std::lock_guard<std::recursive_mutex> frames(frameMu_);
      std::lock_guard<std::mutex> lock(mu_);
      auto t = Usable(track);
      if (t == nullptr) return -1;
      t->released = true;
      t->sinks.clear();
      return 0;
    });
  }

  int AddStream(const MediaStreamHandle& stream) {
    bool added = false;
    const int r = Recorded("AddStream", {Tag(stream)}, [&] {
      std::lock_guard<std::mutex> lock(mu_);
      auto s = Usable(stream);
      if (s == nullptr) return -1;
      for (const auto& p : published_) {
        // Publishing a stream twice returns 0 but leaves added false, so only the first time asks
        // for a renegotiation.
        if (p == s) return 0;
      }
      published_.push_back(s);
      added = true;
      return 0;
    });
    // Must stay outside the body above, because NegotiationNeeded takes mu_ itself and the mutex
    // is not recursive.
    if (added) NegotiationNeeded();
    return r;
  }

  int RemoveStream(const MediaStreamHandle& stream) {
    const int r = Recorded("RemoveStream", {Tag(stream)}, [&] {
      std::lock_guard<std::mutex> lock(mu_);
      auto s = Mine(stream);
      // A released stream gives -1 here too, as ReleaseMediaStream has already taken it off the
      // published list.
      return s != nullptr && Erase(&published_, s) ? 0 : -1;
    });
    if (r == 0) NegotiationNeeded();
    return r;
  }

  int ReleaseMediaStream(const MediaStreamHandle& stream) {
    bool wasPublished = false;
    const int r = Recorded("ReleaseMediaStream", {Tag(stream)}, [&] {
      std::lock_guard<std::mutex> lock(mu_);
      auto s = Usable(stream);
      if (s == nullptr) return -1;
      s->released = true;
      // Only a stream that was published changes what the far side receives, so releasing any
      // other one asks for no renegotiation.
      wasPublished = Erase(&published_, s);
      return 0;
    });
    if (wasPublished) NegotiationNeeded();
    return r;
  }

  int MuteAudioTrack(const AudioTrackHandle& track, bool muted) {
    return Recorded("MuteAudioTrack", {Tag(track), Flag(muted)}, [&] {
      std::lock_guard<std::mutex> lock(mu_);
      auto t = Usable(track);
      if (t == nullptr) return -1;
      t->muted = muted;
      return 0;
    });
  }

  int MuteVideoTrack(const VideoTrackHandle& track, bool muted) {
    return Recorded("MuteVideoTrack", {Tag(track), Flag(muted)}, [&] {
      std::lock_guard<std::mutex> lock(mu_);
      auto t = Usable(track);
      if (t == nullptr) return -1;
      // Muting halts the sent counters in BuildStats, but frames still reach the local sinks.
      // Pausing does both: Deliver drops the frames as well.
      t->muted = muted;
      return 0;
    });
  }

  int PauseVideoCapture(const VideoTrackHandle& track, bool paused) {
    return Recorded("PauseVideoCapture", {Tag(track), Flag(paused)}, [&] {
      std::lock_guard<std::mutex> lock(mu_);
      auto t = Usable(track);
      // Only a local camera can be paused; a screen or remote track gives -1.
      if (t == nullptr || t->remote || t->screen) return -1;
      t->paused = paused;
      return 0;
    });
  }

  int AddVideoSink(const VideoTrackHandle& track, FrameFunction frames, VideoRenderer* renderer) {
    const int result = World::Get().GetOptions().addSinkResult;
    std::shared_ptr<FakeVideoTrack> patterned;
    const std::string by = renderer != nullptr ? "renderer" : "null";
    const int r = Recorded("AddVideoSink", {Tag(track), by}, [&] {
      std::lock_guard<std::mutex> lock(mu_);
      auto t = Usable(track);
      if (t == nullptr || renderer == nullptr || !frames) return -1;
      // Looked at after the argument checks, so a bad handle, a null renderer or an empty function
      // gives -1 whatever result the test has set, and a scripted failure attaches nothing.
      if (result != 0) return result;
      bool known = false;
      for (Sink& s : t->sinks) {
        // A renderer that is already attached gets the new function in place of the old one, so it
        // is not listed twice and does not receive each frame twice.
        if (s.renderer == renderer) {
          s.frames = std::move(frames);
          known = true;
          break;
        }
      }
      if (!known) t->sinks.push_back({renderer, std::move(frames)});
      // Only noted here; the pattern frame is posted further down, after the call has been
      // recorded and mu_ let go.
      if (t->remote && pattern_ && Automatic()) patterned = t;
      return 0;
    });
    if (patterned != nullptr) {
      // The far camera's next frame, to this sink alone: the others have
      // theirs already.
      auto self = shared_from_this();
      VideoFrame frame = TestPattern(patternWidth_, patternHeight_, patterned->ssrc);
      thread_.Post(
          [self, patterned, renderer, frame] { self->Deliver(patterned, frame, renderer); });
    }
    return r;
  }

  int RemoveVideoSink(const VideoTrackHandle& track, VideoRenderer* renderer) {
    const std::string by = renderer != nullptr ? "renderer" : "null";
    return Recorded("RemoveVideoSink", {Tag(track), by}, [&] {
      // Waits for a frame on its way to the renderer, unless it is this thread's.
      std::lock_guard<std::recursive_mutex> frames(frameMu_);
      std::lock_guard<std::mutex> lock(mu_);
      auto t = Usable(track);
      if (t == nullptr) return -1;
      // A renderer that is not attached leaves the loop without a match and gives -1.
      for (auto it = t->sinks.begin(); it != t->sinks.end(); ++it) {
        if (it->renderer == renderer) {
          t->sinks.erase(it);
          return 0;
        }
      }
      return -1;
    });
  }

  int RemoveAllVideoSinks(const VideoTrackHandle& track) {
    return Recorded("RemoveAllVideoSinks", {Tag(track)}, [&] {
      std::lock_guard<std::recursive_mutex> frames(frameMu_);
      std::lock_guard<std::mutex> lock(mu_);
      auto t = Usable(track);
      if (t == nullptr) return -1;
      t->sinks.clear();
      return 0;
    });
  }

  int SetVideoEffects(const VideoTrackHandle& track, const VideoEffects& effects) {
    Rec("SetVideoEffects", {Tag(track), std::to_string(effects.background), effects.picturePath,
                            Flag(effects.beautifier)});
    std::shared_ptr<effects::Processor> p;
    {
      std::lock_guard<std::mutex> lock(mu_);
      auto t = Usable(track);
      if (t == nullptr || t->remote || t->screen || t->effects == nullptr) return -1;
      // The shared pointer keeps the processor alive while Configure runs without mu_, so a slow
      // configuration does not hold up other calls.
      p = t->effects;
    }
    return p->Configure(effects);
  }

  int ReplaceVideoTrack(const VideoTrackHandle& track, const MediaStreamHandle& stream) {
    return Recorded("ReplaceVideoTrack", {Tag(track), Tag(stream)}, [&] {
      std::lock_guard<std::mutex> lock(mu_);
      auto t = Usable(track);
      auto s = Usable(stream);
      if (t == nullptr || s == nullptr || t->remote) return -1;
      // The new track is sent in the old one's place and with its SSRCs, so
      // what was negotiated still holds.
      for (LocalSection& sec : sections_) {
        // The stream is matched by its label, and the first video section that sends for it is
        // taken. The stream's own list of tracks is not changed, and AssignTracks goes by that
        // list at the next description.
        if (sec.kind == "video" && sec.video != nullptr && sec.streamId == s->label) {
          if (sec.video != t) {
            // If the old track has SSRCs 11 and 12 and the new one 21 and 22, the new one now
            // carries 11 and 12, the numbers the far side was told.
            t->ssrc = sec.video->ssrc;
            t->rtxSsrc = sec.video->rtxSsrc;
            sec.video = t;
          }
          return 0;
        }
      }
      return -1;
    });
  }

  int GetStats() {
    Rec("GetStats", {});
    if (Automatic()) {
      auto self = shared_from_this();
      // The report is built when the work runs, so it shows the state at that time and not at the
      // call.
      thread_.Post([self] {
        StatsReportHandle report = self->BuildStats();
        self->Fire([&](RTCMediaCallback& cb) { cb.OnStatsReport(report); });
      });
    }
    return 0;
  }

  void ReleaseStatsReport(const StatsReportHandle& report) {
    // The first entry's word is the report's running number from BuildStats, so releasing the
    // third report is recorded as 3 and a test can match releases to reports.
    Rec("ReleaseStatsReport",
        {report != nullptr && !report->entries.empty() ? std::to_string(report->entries[0].word)
                                                        : std::string(report ? "empty" : "null")});
  }

  std::string GetVideoTrackId(const VideoTrackHandle& track) {
    Rec("GetVideoTrackId", {Tag(track)});
    std::lock_guard<std::mutex> lock(mu_);
    auto t = Mine(track);
    return t != nullptr ? t->label : std::string();
  }

  int SetRecordingDevice(const std::string& deviceId) {
    const bool listed = Listed(World::Get().Devices().microphones, deviceId);
    return Recorded("SetRecordingDevice", {deviceId}, [&] {
      // A refused device leaves the earlier choice in place.
      if (!listed) return -1;
      std::lock_guard<std::mutex> lock(mu_);
      recordingDevice_ = deviceId;
      return 0;
    });
  }

  int SetPlayoutDevice(const std::string& deviceId) {
    const bool listed = Listed(World::Get().Devices().speakers, deviceId);
    return Recorded("SetPlayoutDevice", {deviceId}, [&] {
      if (!listed) return -1;
      std::lock_guard<std::mutex> lock(mu_);
      playoutDevice_ = deviceId;
      return 0;
    });
  }

  int SetPlayoutMuted(bool muted) {
    return Recorded("SetPlayoutMuted", {Flag(muted)}, [&] {
      std::lock_guard<std::mutex> lock(mu_);
      // Besides answering PlayoutMuted, the flag sets audioOutputLevel to 0 in later stats
      // reports.
      playoutMuted_ = muted;
      return 0;
    });
  }

  int SetAudioProcessing(bool echoCancellation, bool noiseSuppression) {
    return Recorded("SetAudioProcessing", {Flag(echoCancellation), Flag(noiseSuppression)}, [&] {
      std::lock_guard<std::mutex> lock(mu_);
      echoCancellation_ = echoCancellation;
      noiseSuppression_ = noiseSuppression;
      return 0;
    });
  }

  std::string GetAudioTrackId(const AudioTrackHandle& track) {
    Rec("GetAudioTrackId", {Tag(track)});
    std::lock_guard<std::mutex> lock(mu_);
    auto t = Mine(track);
    return t != nullptr ? t->label : std::string();
  }

 private:
  bool Automatic() const { return mode_ == Mode::kAutomatic; }

  void Rec(const char* op, std::vector<std::string> args) {
    World::Get().Record(name_, op, std::move(args));
  }

  // A call shows in the record once its effect is in place, so a test that
  // waited for the call reads the state it left; what the call sets off on
  // the connection's thread is posted after it is recorded.
  template <typename Body>
  auto Recorded(const char* op, std::vector<std::string> args, Body body) -> decltype(body()) {
    // The body's locks are gone once it returns, so the World is called without mu_ held.
    auto result = body();
    Rec(op, std::move(args));
    return result;
  }

  static std::vector<std::string> OptionArgs(const OfferAnswerOptions& o) {
    return {std::to_string(o.word1), std::to_string(o.word2), Flag(o.flag1), Flag(o.iceRestart),
            Flag(o.flag3), Flag(o.flag4)};
  }

  // Ours, or null (also for null). The owner is set before a handle leaves.
  template <typename Fake, typename Handle>
  std::shared_ptr<Fake> MineAs(const Handle& h) const {
    // A handle of another type fails the cast and one from another connection fails the owner
    // test; both give null. Only the owner is read, which is fixed at creation, so no lock is
    // needed for this.
    auto f = std::dynamic_pointer_cast<Fake>(h);
    return f != nullptr && f->owner == this ? f : nullptr;
  }
  std::shared_ptr<FakeStream> Mine(const MediaStreamHandle& h) const {
    return MineAs<FakeStream>(h);
  }
  std::shared_ptr<FakeAudioTrack> Mine(const AudioTrackHandle& h) const {
    return MineAs<FakeAudioTrack>(h);
  }
  std::shared_ptr<FakeVideoTrack> Mine(const VideoTrackHandle& h) const {
    return MineAs<FakeVideoTrack>(h);
  }
  // Ours and not released.
  template <typename Handle>
  auto Usable(const Handle& h) const -> decltype(Mine(h)) {
    // Reads released, which other calls change, so unlike Mine this has to be called with mu_
    // held.
    auto f = Mine(h);
    return f != nullptr && !f->released ? f : nullptr;
  }

  // Names a handle for the record: its label, "foreign" when another connection made it, or
  // "null". It takes mu_ itself, so callers build their argument list before the body locks;
  // calling it from inside a body would hang.
  template <typename Handle>
  std::string Tag(const Handle& h) const {
    if (h == nullptr) return "null";
    std::lock_guard<std::mutex> lock(mu_);
    auto f = Mine(h);
    return f != nullptr ? f->label : "foreign";
  }

  template <typename T>
  static bool Erase(std::vector<std::shared_ptr<T>>* v, const std::shared_ptr<T>& item) {
    for (auto it = v->begin(); it != v->end(); ++it) {
      if (*it == item) {
        v->erase(it);
        return true;
      }
    }
    return false;
  }

  static int64_t TargetBps(int variable, int fallback) {
    // Turns kilobits into bits, so 32 becomes 32000. It is read once when a track is made, and a
    // later change of the variable leaves existing tracks as they are.
    return 1000 * static_cast<int64_t>(
                      backend::EncoderKbps(World::Get().GetConfigIntVar(variable), fallback));
  }

  std::shared_ptr<FakeVideoTrack> NewVideoTrack(const std::string& label, bool screen) {
    auto t = std::make_shared<FakeVideoTrack>();
    t->owner = this;
    t->label = label;
    t->screen = screen;
    t->ssrc = World::Get().NextSsrc();
    t->rtxSsrc = t->ssrc + 1;
    t->targetBps = screen ? TargetBps(kConfigScreenShareBottomKbps, kDefaultScreenKbps)
                          : TargetBps(kConfigCameraKbps, kDefaultCameraKbps);
    // Screen and remote tracks have no processor, and both SetVideoEffects and Deliver take a null
    // one to mean that no effects apply.
    if (!screen) t->effects = std::make_shared<effects::Processor>();
    std::lock_guard<std::mutex> lock(mu_);
    if (released_.load()) return nullptr;
    videoTracks_.push_back(t);
    return t;
  }

  // Runs edit on a usable stream; a change to a published one asks for a
  // renegotiation.
  template <typename Edit>
  int Change(const char* op, std::vector<std::string> args, const MediaStreamHandle& stream,
             Edit edit) {
    bool published = false;
    const int r = Recorded(op, std::move(args), [&] {
      std::lock_guard<std::mutex> lock(mu_);
      auto s = Usable(stream);
      if (s == nullptr || !edit(*s)) return -1;
      // A failed edit has returned by now and leaves published false. The check shares the edit's
      // lock, so the stream cannot be published or withdrawn in between.
      for (const auto& p : published_) published = published || p == s;
      return 0;
    });
    if (published) NegotiationNeeded();
    return r;
  }

  // The release check is made anew for each callback, so in a chain such as the three ICE states a
  // release after the first one stops the others. With a null callback the state machine still
  // runs, only silently.
  template <typename F>
  void Fire(F&& fire) {
    if (released_.load() || cb_ == nullptr) return;
    fire(*cb_);
  }

  // To every sink of the track, or to the one of only (when it is still
  // attached).
  // A local camera's frame has its effects first.
  void Deliver(const std::shared_ptr<FakeVideoTrack>& track, const VideoFrame& given,
               VideoRenderer* only = nullptr) {
    // Held until the last sink has had the frame, which is what lets a removal wait for it. It is
    // recursive so that a sink may remove itself, or release the track, while it handles the
    // frame.
    std::lock_guard<std::recursive_mutex> frames(frameMu_);
    // The loop below walks a copy, as a sink that removes itself would otherwise invalidate the
    // list being walked. It also lets mu_ go before the sinks are called, so they can use the
    // connection.
    std::vector<Sink> sinks;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (track->released || track->paused) return;
      for (const Sink& s : track->sinks)
        if (only == nullptr || s.renderer == only) sinks.push_back(s);
    }
    VideoFrame processed;
    const VideoFrame* frame = &given;
    // The effects are applied to a copy, which is made only when some are active; the given frame
    // stays as it was.
    if (track->effects != nullptr && track->effects->Active()) {
      processed = given;
      track->effects->Apply(&processed);
      frame = &processed;
    }
    for (Sink& s : sinks) {
      if (released_.load()) return;
      // Each sink takes ownership of a frame object of its own.
      s.frames(s.renderer, std::make_unique<VideoFrame>(*frame));
    }
  }

  void NegotiationNeeded() {
    if (!Automatic()) return;
    {
      std::lock_guard<std::mutex> lock(mu_);
      // The flag goes up at once and the asking is left to the thread. Three changes made before
      // the thread gets to it lead to one callback, since the first MaybeRenegotiate clears the
      // flag and the other two find it down.
      negotiationNeeded_ = true;
    }
    auto self = shared_from_this();
    thread_.Post([self] { self->MaybeRenegotiate(); });
  }

  // On the thread: asks once the state is stable; a later return to stable
  // asks for what stayed pending.
  void MaybeRenegotiate() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (!negotiationNeeded_ || signaling_.load() != kSignalingStable) return;
      // Cleared before the callback, so a change made from inside it raises the flag again and is
      // not lost.
      negotiationNeeded_ = false;
    }
    Fire([](RTCMediaCallback& cb) { cb.OnRenegotiationNeeded(0); });
  }

  void SetState(int state) {
    // exchange gives back the earlier state, so setting a second local offer while one is already
    // waiting fires no signalling change.
    if (signaling_.exchange(state) == state) return;
    Fire([state](RTCMediaCallback& cb) { cb.OnSignalingChange(state); });
  }

  // What this side sends now: the usable tracks of the published streams.
  struct Sent {
    // Exactly one of audio and video is set; the code that reads a Sent tells its kind by which
    // one is not null.
    std::shared_ptr<FakeAudioTrack> audio;
    std::shared_ptr<FakeVideoTrack> video;
    std::string streamId;
  };
  // Needs mu_ held. The order is that of publishing, and within a stream audio comes before video;
  // AssignTracks appends new sections in this order, so it shows in the mids of an offer.
  std::vector<Sent> SentTracks() const {
    std::vector<Sent> out;
    for (const auto& s : published_) {
      if (s->released) continue;
      for (const auto& a : s->audio) {
        if (!a->released) out.push_back({a, nullptr, s->label});
      }
      for (const auto& v : s->video) {
        if (!v->released) out.push_back({nullptr, v, s->label});
      }
    }
    return out;
  }

  // Keeps the sections' tracks in step with what is sent: a track no longer
  // sent leaves its section, a new one takes a free section of its kind or,
  // when appending is allowed, a new one at the end.
  void AssignTracks(bool mayAppend) {
    std::vector<Sent> sent = SentTracks();
    // The stream must match as well as the track. A track moved from stream a to stream b leaves
    // its section in the first loop and is placed again under b in the second.
    auto isSent = [&](const LocalSection& sec) {
      for (const Sent& s : sent) {
        if ((sec.audio != nullptr && s.audio == sec.audio) ||
            (sec.video != nullptr && s.video == sec.video)) {
          return s.streamId == sec.streamId;
        }
      }
      return false;
    };
    for (LocalSection& sec : sections_) {
      // All sections are cleared before any track is placed, so a place freed here can be taken by
      // a new track in the same pass. The section itself stays, which keeps the mids of the others
      // unchanged.
      if (sec.HasTrack() && !isSent(sec)) {
        sec.audio = nullptr;
        sec.video = nullptr;
        sec.streamId.clear();
      }
    }
    for (const Sent& s : sent) {
      bool placed = false;
      // A track that already has a section keeps it. This also means a track held by two published
      // streams is sent once, under the first of them.
      for (const LocalSection& sec : sections_) {
        placed = placed || (s.audio != nullptr && sec.audio == s.audio) ||
                 (s.video != nullptr && sec.video == s.video);
      }
      const std::string kind = s.audio != nullptr ? "audio" : "video";
      for (LocalSection& sec : sections_) {
        if (placed) break;
        if (sec.kind == kind && !sec.rejected && !sec.receiveOnly && !sec.HasTrack()) {
          sec.audio = s.audio;
          sec.video = s.video;
          sec.streamId = s.streamId;
          placed = true;
        }
      }
      // An answer may not have more sections than the offer, so there a track that finds no free
      // section is left out of the description until an offer from this side can append one.
      if (!placed && mayAppend) {
        LocalSection sec;
        sec.kind = kind;
        sec.mid = std::to_string(sections_.size());
        sec.audio = s.audio;
        sec.video = s.video;
        sec.streamId = s.streamId;
        sections_.push_back(sec);
      }
    }
  }

  sdp::Session SessionFor(bool answer) {
    sdp::Session s;
    s.sessionId = 1000000000ull + static_cast<uint64_t>(number_);
    // Counts up with each description written, so this needs mu_ held; it starts from 1, and the
    // first description therefore has version 2.
    s.version = ++version_;
    // Connection 3 has fk3g0 at first and fk3g1 after one ICE restart. Gather builds the same word
    // for its candidates, so the two places must be changed together.
    s.ufrag = "fk" + std::to_string(number_) + "g" + std::to_string(iceGeneration_);
    s.pwd = "fakeIcePassword" + std::to_string(number_) + "x" + std::to_string(iceGeneration_) +
            "0000000000";
    s.setup = answer ? "active" : "actpass";
    s.cname = "fakecname" + std::to_string(number_);
    return s;
  }

  // The description this side would set now (under mu_). An offer has a
  // section for every track sent, in the order they were sent, and one that
  // only receives for each kind the options ask for (its word not 0) that
  // has none yet; the first offer ends with the data section. Sections stay
  // for later offers, and a track sent later takes a free one of its kind
  // that once sent, or a new one at the end.
  std::string BuildLocal(bool answer, const OfferAnswerOptions& o) {
    if (answer) {
      // An answer mirrors the offer: one section for each offered, in the same order, with mid,
      // kind and rejection taken from it. An own section with the same mid and kind is carried
      // over so that its track stays in place; own sections the offer does not have are dropped.
      std::vector<LocalSection> next;
      for (const sdp::ParsedSection& p : remoteSections_) {
        LocalSection sec;
        for (const LocalSection& old : sections_) {
          if (old.mid == p.mid && old.kind == p.kind) sec = old;
        }
        sec.kind = p.kind;
        sec.mid = p.mid;
        sec.rejected = p.rejected;
        sec.offered = p.direction;
        next.push_back(sec);
      }
      sections_ = next;
      AssignTracks(false);
    } else {
      // Must be read before AssignTracks appends anything, or a first offer that sends tracks
      // would look like a later one and lack the data section.
      const bool first = sections_.empty();
      // The far side's direction only matters to an answer, so what an earlier one left is
      // cleared.
      for (LocalSection& sec : sections_) sec.offered.clear();
      AssignTracks(true);
      // Audio first, as the real backend makes them; the options give the
      // word for video first.
      for (const auto& [kind, word] :
           {std::make_pair("audio", o.word2), std::make_pair("video", o.word1)}) {
        bool have = false;
        for (const LocalSection& sec : sections_) have = have || sec.kind == kind;
        // With both words set and nothing sent, the first offer has audio as mid 0, video as mid 1
        // and data as mid 2. With a camera track sent, video already holds mid 0, and only audio
        // is added, as mid 1.
        if (word == 0 || have) continue;
        LocalSection sec;
        sec.kind = kind;
        sec.mid = std::to_string(sections_.size());
        sec.receiveOnly = true;
        sections_.push_back(sec);
      }
      if (first) {
        LocalSection data;
        data.kind = "application";
        data.mid = std::to_string(sections_.size());
        sections_.push_back(data);
      }
    }
    std::vector<sdp::Section> out;
    for (const LocalSection& sec : sections_) {
      sdp::Section w;
      w.kind = sec.kind;
      w.mid = sec.mid;
      w.rejected = sec.rejected;
      w.direction = answer ? sdp::AnswerDirection(sec.offered, sec.HasTrack())
                           : (sec.HasTrack() ? "sendrecv" : "recvonly");
      // A track can hold a section whose answered direction does not send. No sender is written
      // then, but the track keeps its place for a later negotiation.
      if (sec.HasTrack() && sdp::Sends(w.direction)) {
        w.hasSender = true;
        w.sender.streamId = sec.streamId;
        w.sender.trackId = sec.audio != nullptr ? sec.audio->label : sec.video->label;
        w.sender.ssrc = sec.audio != nullptr ? sec.audio->ssrc : sec.video->ssrc;
        // 0 for audio, which has no second SSRC here.
        w.sender.rtxSsrc = sec.video != nullptr ? sec.video->rtxSsrc : 0;
      }
      out.push_back(w);
    }
    return sdp::Write(SessionFor(answer), out);
  }

  void DoCreate(bool answer, const OfferAnswerOptions& o) {
    std::string text;
    {
      std::lock_guard<std::mutex> lock(mu_);
      const int state = signaling_.load();
      // An answer needs a remote offer waiting; an offer needs the stable state or an earlier
      // local offer that it replaces. This is judged on the thread, so descriptions applied there
      // since the call count.
      const bool can = answer ? state == kSignalingHaveRemoteOffer
                              : (state == kSignalingStable || state == kSignalingHaveLocalOffer);
      if (can) {
        // Raised before BuildLocal, so the new ufrag is already in this description. Gather and
        // AfterStable compare their own numbers with it and run once more for the new generation.
        if (o.iceRestart) ++iceGeneration_;
        text = BuildLocal(answer, o);
      }
    }
    // Empty means that the state did not allow the description, as the text is only built when it
    // does.
    if (text.empty()) {
      Fire([](RTCMediaCallback& cb) { cb.onGetLocalDescriptionFailed(); });
      return;
    }
    Fire([&](RTCMediaCallback& cb) {
      cb.OnGetLocalDescriptionSuccess(text, answer ? "answer" : "offer");
    });
  }

  void DoSetLocal(const std::string& text, const std::function<void(bool)>& done) {
    const int state = signaling_.load();
    // Whether the text is an offer or an answer is told by the state, not by its content or the
    // type passed to SetLocalDescription: with a remote offer waiting it is an answer, in the
    // stable state an offer.
    const bool answer = state == kSignalingHaveRemoteOffer || state == kSignalingHaveRemotePrAnswer;
    const bool offer = state == kSignalingStable || state == kSignalingHaveLocalOffer;
    if (!answer && !offer) {
      if (!released_.load() && done) done(false);
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mu_);
      local_ = text;
    }
    // The order is one that callers see: the state change, then done, then the candidates, and
    // after an answer ICE and the data channel. local_ is stored before all of them, so a callback
    // that reads it finds the new text.
    SetState(answer ? kSignalingStable : kSignalingHaveLocalOffer);
    if (!released_.load() && done) done(true);
    Gather();
    if (answer) AfterStable();
  }

  void DoSetRemote(const std::string& text, bool isAnswer) {
    const int state = signaling_.load();
    // An answer needs a local offer to belong to. A remote offer that arrives while a local one is
    // waiting does not fit: the result is false, and the state and remote_ stay as they were.
    const bool fits = isAnswer ? (state == kSignalingHaveLocalOffer ||
                                  state == kSignalingHaveLocalPrAnswer)
                               : (state == kSignalingStable || state == kSignalingHaveRemoteOffer);
    if (!fits) {
      Fire([](RTCMediaCallback& cb) { cb.onSetRemoteSdpResult(false); });
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mu_);
      remote_ = text;
      // Parsed once here; answers, remote tracks and stats all work from these sections and not
      // from the text.
      remoteSections_ = sdp::Parse(text);
    }
    SetState(isAnswer ? kSignalingStable : kSignalingHaveRemoteOffer);
    // Comes before the result, so by the time onSetRemoteSdpResult(true) arrives, each new remote
    // track has been announced.
    UpdateRemoteTracks();
    Fire([](RTCMediaCallback& cb) { cb.onSetRemoteSdpResult(true); });
    if (isAnswer) AfterStable();
  }

  // The remote description's video senders are the remote tracks: new ones
  // are announced, vanished ones removed.
  void UpdateRemoteTracks() {
    std::vector<std::shared_ptr<FakeVideoTrack>> gone;
    std::vector<RemoteTrack> added;
    {
      std::lock_guard<std::mutex> lock(mu_);
      std::vector<sdp::Sender> senders;
      for (const sdp::ParsedSection& p : remoteSections_) {
        // A video section that is rejected or no longer sends counts as having no senders, so its
        // tracks are removed even if the description still lists them.
        if (p.kind != "video" || p.rejected || !sdp::Sends(p.direction)) continue;
        for (const sdp::Sender& s : p.senders) senders.push_back(s);
      }
      std::vector<RemoteTrack> kept;
      for (RemoteTrack& r : remoteTracks_) {
        bool still = false;
        for (const sdp::Sender& s : senders) {
          still = still || (s.streamId == r.streamId && s.trackId == r.trackId);
        }
        if (still) {
          kept.push_back(r);
        } else {
          // The track only leaves remoteTracks_. It stays in videoTracks_ and is not marked
          // released, so a handle the caller still holds goes on answering.
          gone.push_back(r.track);
        }
      }
      for (const sdp::Sender& s : senders) {
        bool known = false;
        for (const RemoteTrack& r : kept) {
          // kept grows inside this loop, so a sender listed twice in one description is added
          // once.
          known = known || (s.streamId == r.streamId && s.trackId == r.trackId);
        }
        if (known) continue;
        auto t = std::make_shared<FakeVideoTrack>();
        t->owner = this;
        t->label = s.trackId;
        t->remote = true;
        t->ssrc = s.ssrc;
        videoTracks_.push_back(t);
        RemoteTrack r{s.streamId, s.trackId, t};
        kept.push_back(r);
        added.push_back(r);
      }
      remoteTracks_ = kept;
    }
    // Told after mu_ is let go, since a callback may well call back into the connection, for
    // instance to add a sink. Removals come before additions, so a sender whose track id changed
    // is first taken away and then announced anew.
    for (const auto& t : gone) {
      VideoTrackHandle h = t;
      Fire([&](RTCMediaCallback& cb) { cb.OnRemoveRemoteVideoTrack(h); });
    }
    for (const RemoteTrack& r : added) {
      VideoTrackHandle h = r.track;
      Fire([&](RTCMediaCallback& cb) { cb.OnAddRemoteVideoTrack(h, r.streamId); });
    }
  }

  // Candidates of a new ICE generation, once per generation.
  void Gather() {
    std::string ufrag;
    std::string mid;
    {
      std::lock_guard<std::mutex> lock(mu_);
      // gathered_ starts at -1 and the generation at 0, so the first local description gathers.
      // Later ones return here until an ICE restart raises the generation.
      if (gathered_ == iceGeneration_) return;
      gathered_ = iceGeneration_;
      ufrag = "fk" + std::to_string(number_) + "g" + std::to_string(iceGeneration_);
      // Both candidates are tied to the first section. The fallback serves a local description
      // that was set without this side having built one.
      mid = sections_.empty() ? "0" : sections_.front().mid;
    }
    // Connection 3 gets port 50003, so the candidates of different connections can be told apart.
    const std::string port = std::to_string(50000 + number_);
    const std::string tail = " generation 0 ufrag " + ufrag + " network-id 1";
    const std::string udp = "candidate:1 1 udp 2122260223 127.0.0.1 " + port + " typ host" + tail;
    const std::string tcp =
        "candidate:2 1 tcp 1518280447 127.0.0.1 9 typ host tcptype active" + tail;
    Fire([](RTCMediaCallback& cb) { cb.OnIceGatheringChange(kIceGatheringGathering); });
    Fire([&](RTCMediaCallback& cb) { cb.OnIceCandidate(udp, mid, 0); });
    Fire([&](RTCMediaCallback& cb) { cb.OnIceCandidate(tcp, mid, 0); });
    Fire([](RTCMediaCallback& cb) { cb.OnIceGatheringChange(kIceGatheringComplete); });
  }

  // Back to stable: ICE runs for a generation not yet connected, the data
  // channel opens the first time, and a pending renegotiation is asked for.
  void AfterStable() {
    bool runIce = false;
    bool openData = false;
    {
      std::lock_guard<std::mutex> lock(mu_);
      // The first time, -1 differs from 0 and both ICE and the data channel run. A plain
      // renegotiation finds the numbers equal and skips both. After an ICE restart only ICE runs
      // again, because dataCreated_ is already set.
      if (!local_.empty() && !remote_.empty() && iceRan_ != iceGeneration_) {
        iceRan_ = iceGeneration_;
        runIce = true;
        openData = !dataCreated_;
        dataCreated_ = true;
      }
    }
    if (runIce) {
      Fire([](RTCMediaCallback& cb) { cb.OnIceConnectionChange(kIceConnectionChecking); });
      Fire([](RTCMediaCallback& cb) { cb.OnIceConnectionChange(kIceConnectionConnected); });
      Fire([](RTCMediaCallback& cb) { cb.OnIceConnectionChange(kIceConnectionCompleted); });
    }
    if (openData) {
      Fire([](RTCMediaCallback& cb) { cb.onRemoteDataChannelCreated(); });
      {
        std::lock_guard<std::mutex> lock(mu_);
        // The callback above may have released the connection, and Release has then already
        // cleared dataOpen_; storing a plain true would show the channel of a released connection
        // as open.
        dataOpen_ = !released_.load();
      }
      Fire([](RTCMediaCallback& cb) { cb.OnDataChannelStateChange(kDataChannelOpen); });
    }
    // Kept last, so a waiting renegotiation is asked for after the ICE and data channel callbacks.
    MaybeRenegotiate();
  }

  // Each report counts ten packets of 100 bytes for every track that sent
  // since the last one: published, not muted, and for audio a microphone
  // that still delivers. Received streams count ten a report.
  StatsReportHandle BuildStats() {
    auto report = std::make_shared<StatsReport>();
    const Options options = World::Get().GetOptions();
    const bool microphoneStopped = options.microphoneStopped;
    // RecordingDevice takes mu_ itself, so it has to be called before the lock below. The device
    // only matters when some microphone is listed as silent.
    const std::string microphone =
        options.silentMicrophones.empty() ? std::string() : RecordingDevice();
    std::lock_guard<std::mutex> lock(mu_);
    const std::vector<std::string>& silent = options.silentMicrophones;
    // Silence only sets the level to 0, and packets go on counting as from a microphone in a quiet
    // room. A stopped microphone halts the counters as well.
    const bool silence = microphoneStopped ||
                         std::find(silent.begin(), silent.end(), microphone) != silent.end();
    // The report's number, from 1 up. It becomes the word of each entry and also gives the totals
    // of received streams: the third report shows 30 packets and 3000 bytes for each of them.
    const int64_t n = ++statsCount_;
    // The pointer returned is meant for immediate use only: adding the next entry may move those
    // already in the report.
    auto entry = [&](bool send, uint32_t ssrc, const char* media, const std::string& track,
                     int64_t bytes, int64_t packets) {
      StatsEntry e;
      e.word = n;
      e.type = "ssrc";
      e.id = "ssrc_" + std::to_string(ssrc) + (send ? "_send" : "_recv");
      e.values = {StatsValue::Text("ssrc", std::to_string(ssrc)),
                  StatsValue::Text("mediaType", media), StatsValue::Text("trackId", track),
                  StatsValue::Integer(send ? "bytesSent" : "bytesRecv", bytes),
                  StatsValue::Integer(send ? "packetsSent" : "packetsRecv", packets)};
      if (send) e.values.push_back(StatsValue::Integer("pktsSent", packets));
      report->entries.push_back(std::move(e));
      return &report->entries.back();
    };
    bool video = false;
    int64_t videoTarget = 0;
    // Goes by what is published, not by the sections, so a track is counted from the moment its
    // stream is published, negotiated or not.
    for (const Sent& s : SentTracks()) {
      if (s.audio != nullptr) {
        FakeAudioTrack& a = *s.audio;
        // A track that does not send keeps its totals and its entry. Sending for two reports and
        // muted for the third, it shows 10, 20 and 20 packets.
        if (!a.muted && !microphoneStopped) {
          a.packets += 10;
          a.bytes += 1000;
        }
        StatsEntry* e = entry(true, a.ssrc, "audio", a.label, a.bytes, a.packets);
        e->values.push_back(StatsValue::Integer("iLevel", silence ? 0 : kMicrophoneLevel));
        e->values.push_back(StatsValue::Integer("targetEncBitrate", a.targetBps));
      } else {
        FakeVideoTrack& v = *s.video;
        if (!v.muted && !v.paused) {
          v.packets += 10;
          v.bytes += 1000;
        }
        entry(true, v.ssrc, "video", v.label, v.bytes, v.packets)
            ->values.push_back(StatsValue::Integer("targetEncBitrate", v.targetBps));
        videoTarget += v.targetBps;
        video = true;
      }
    }
    for (const sdp::ParsedSection& p : remoteSections_) {
      if (p.kind != "audio" || p.rejected || !sdp::Sends(p.direction)) continue;
      for (const sdp::Sender& s : p.senders) {
        // A sender with SSRC 0 is passed over, as the number is what names an entry.
        if (s.ssrc == 0) continue;
        StatsEntry* e = entry(false, s.ssrc, "audio", s.trackId, 1000 * n, 10 * n);
        e->values.push_back(
            StatsValue::Integer("audioOutputLevel", playoutMuted_ ? 0 : kMicrophoneLevel));
      }
    }
    for (const RemoteTrack& r : remoteTracks_) {
      if (r.track->ssrc != 0) entry(false, r.track->ssrc, "video", r.trackId, 1000 * n, 10 * n);
    }
    if (video) {
      StatsEntry bwe;
      bwe.word = n;
      bwe.type = "VideoBwe";
      bwe.id = "bweforvideo";
      // Targets of 1000000 and 800000 give 1800000 here, while a single one of 1000000 gives the
      // floor of 1500000. The entry is there whenever a video track is published, even a muted
      // one.
      bwe.values = {StatsValue::Integer("availableSendBandwidth", std::max<int64_t>(1500000, videoTarget)),
                    StatsValue::Integer("targetEncBitrate", videoTarget),
                    StatsValue::Integer("actualEncBitrate", videoTarget),
                    StatsValue::Integer("transmitBitrate", videoTarget)};
      report->entries.push_back(bwe);
    }
    return report;
  }

  const std::string name_;
  const int number_;
  const Mode mode_;
  // Remote tracks send a test pattern to every new sink.
  const bool pattern_;
  const int patternWidth_;
  const int patternHeight_;
  const std::vector<IceServer> servers_;
  RTCMediaCallback* const cb_;
  // Goes up once and never down. It is atomic because Fire and the posted work read it without
  // mu_.
  std::atomic<bool> released_{false};
  // Atomic so that GetSignalingState can answer from any thread without waiting for mu_.
  std::atomic<int> signaling_{kSignalingStable};

  // Frames hold it while on their way; removing a sink takes it to wait for them.
  std::recursive_mutex frameMu_;
  // Guards the state fields below and the changing fields of the tracks and streams. It is not
  // recursive and the public queries take it, so code that holds it must not call them; calls to
  // the World are made without it too.
  mutable std::mutex mu_;
  std::string local_;
  std::string localAsked_;  // the last description given to SetLocalDescription
  std::string remote_;
  std::vector<sdp::ParsedSection> remoteSections_;
  std::vector<std::shared_ptr<FakeStream>> streams_;
  std::vector<std::shared_ptr<FakeAudioTrack>> audioTracks_;
  std::vector<std::shared_ptr<FakeVideoTrack>> videoTracks_;
  std::vector<std::shared_ptr<FakeStream>> published_;
  std::vector<LocalSection> sections_;
  std::vector<RemoteTrack> remoteTracks_;
  // Filled in scripted mode only; the oldest is at the front.
  std::deque<std::function<void(bool)>> pending_;
  bool negotiationNeeded_ = false;
  int iceGeneration_ = 0;
  // This and iceRan_ hold the last generation for which each step was done, with -1 for none yet.
  int gathered_ = -1;
  int iceRan_ = -1;
  // Stays set once raised, so the data channel is created once in the life of the connection,
  // whatever ICE restarts follow.
  bool dataCreated_ = false;
  bool dataOpen_ = false;
  uint64_t version_ = 1;
  int64_t statsCount_ = 0;
  std::string recordingDevice_;
  std::string playoutDevice_;
  bool playoutMuted_ = false;
  bool echoCancellation_ = false;
  bool noiseSuppression_ = false;

  // Last: its thread stops before the state above goes.
  backend::SerialThread thread_;
};

}  // namespace

void TellDevicesChanged(const std::shared_ptr<Peer>& peer) {
  // A null peer or one of another class fails the cast and is passed over. A released one is
  // skipped, as its thread has been told to stop.
  if (auto core = std::dynamic_pointer_cast<PeerCore>(peer)) {
    if (!core->Released()) core->DevicesChanged();
  }
}

std::unique_ptr<PeerConnectionInterface> CreateFakePeerConnection(
    const std::vector<IceServer>& servers, RTCMediaCallback* callback) {
  World& world = World::Get();
  // Mode and pattern are fixed here for the life of the connection. The scripted results, such as
  // addSinkResult, are instead read from the World at each call, so a test can change them while
  // the connection is in use.
  const Options options = world.GetOptions();
  const char* setting = getenv(kTestPatternSetting);
  // Either source can turn the pattern on, and neither can turn off the other. The environment has
  // to say exactly 1; a value such as true leaves the choice to the options.
  const bool pattern =
      options.remoteTestPattern || (setting != nullptr && std::string(setting) == "1");
  auto core = std::make_shared<PeerCore>(world.NextName("pc"), options.mode, pattern,
                                         options.remotePatternWidth, options.remotePatternHeight,
                                         servers, callback);
  // The World and the returned wrapper share the core, so a test can still ask it about its state
  // after the caller has let the connection go.
  world.AddPeer(core);
  return std::make_unique<backend::CorePeerConnection<PeerCore>>(core);
}

}  // namespace fake
}  // namespace corvid
