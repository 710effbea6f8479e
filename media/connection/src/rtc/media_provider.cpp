/*
 * Owns the process's one peer connection factory, the current peer connection and the local stream
 * and track handles. Init makes the factory, CreatePeerConnection the connection, and the stream
 * methods then build on it; at the end ReleaseAll gives the tracks back before TakePeerConnection
 * hands the connection out. mu_ guards the kept state, but calls on the connection and the factory
 * are made on a shared copy taken under the lock, so another thread may take the connection away
 * while a call still uses it. Sound choices are kept here too, so that they can be made before a
 * connection exists.
 */
#include "rtcmedia/media_provider.h"

#include <glog/logging.h>

#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "camera_format.h"
#include "capture_arguments.h"

namespace QMRTCMediaSdk {

// The trials form one string of name/group/ pairs. The slash at the end is needed, because Init
// appends further pairs directly.
const char kInitialFieldTrials[] =
    "WebRTC-Audio-SendSideBwe/Enabled/WebRTC-Audio-ABWENoTWCC/Enabled/";

namespace {

const char kAllocatorIgnoresBweTrial[] = "QenMeeting-BWE-AllocatorIgnoreBWE/Enabled/";
const char kHowlingSuppressionTrial[] = "HowlingSuppression/Enabled/";

constexpr int kScreenFrameRate = 15;

// The caller's size and rate go to the first, third and fifth places and the rest is fixed: 640,
// 480, 15 gives 640, 320, 480, 180, 15, 5 and then the same six values.
corvid::MediaConstraints AudioConstraints(int width, int height, int frameRate) {
  corvid::MediaConstraints c;
  c.words = {width, 320, height, 180, frameRate, 5, 1, 1, 0, 1, 0, 1};
  return c;
}

// A string member, or empty when it is missing or of another type.
std::string TextOf(const nlohmann::json& entry, const char* key) {
  auto it = entry.find(key);
  return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Anything but an array gives no servers. A bad entry is skipped and the others are still used; a
// missing username or credential becomes an empty string.
std::vector<corvid::IceServer> ReadIceServers(const nlohmann::json& list) {
  std::vector<corvid::IceServer> servers;
  if (!list.is_array()) return servers;
  for (size_t i = 0; i < list.size(); ++i) {
    const nlohmann::json& entry = list[i];
    auto url = entry.is_object() ? entry.find("url") : entry.end();
    // The object test comes first, so url is not looked at for an entry that is no object.
    if (!entry.is_object() || url == entry.end() || !url->is_string()) {
      LOG(INFO) << "iceServices entry " << i << " has no url, skipped";
      continue;
    }
    servers.push_back({TextOf(entry, "username"), TextOf(entry, "credential"),
                       url->get<std::string>()});
  }
  return servers;
}

}  // namespace

RTCOptions& RTCOptions::GetInstance() {
  static auto* options = new RTCOptions();
  return *options;
}

QMRTCMediaprovider::QMRTCMediaprovider() : fieldTrials_(kInitialFieldTrials) {}

QMRTCMediaprovider* QMRTCMediaprovider::GetInstance() {
  // Never deleted, so it can still be used while other statics are destroyed at exit.
  static auto* provider = new QMRTCMediaprovider();
  return provider;
}

bool QMRTCMediaprovider::Init() {
  const RTCOptions& options = RTCOptions::GetInstance();
  std::string trials;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (options.AllocatorIgnoresBwe()) fieldTrials_ += kAllocatorIgnoresBweTrial;
    if (options.HowlingSuppression()) fieldTrials_ += kHowlingSuppressionTrial;
    trials = fieldTrials_;
  }
  // Must come before Create, so that the new factory starts with these trials.
  corvid::PeerConnectionFactoryInterface::SetFieldTrails(trials);
  std::unique_ptr<corvid::FactoryCreateResult> created =
      corvid::PeerConnectionFactoryInterface::Create();
  std::shared_ptr<corvid::PeerConnectionFactoryInterface> factory = std::move(created->factory);
  // Read before the swap below, after which created holds the result of an earlier Init, or
  // nothing on the first one.
  const bool ok = created->state != corvid::kFactoryCreateFailed;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // The old ones go when this block ends, outside the lock.
    std::swap(creation_, created);
    std::swap(factory_, factory);
  }
  return ok;
}

// While a connection exists it is returned as it is, and iceServers and callback are ignored;
// TakePeerConnection has to empty pc_ before new ones count. Returns null without a factory or
// when the library makes none.
QMRTCMediaprovider::PeerConnection QMRTCMediaprovider::CreatePeerConnection(
    const nlohmann::json& iceServers, corvid::RTCMediaCallback* callback) {
  std::shared_ptr<corvid::PeerConnectionFactoryInterface> factory;
  {
    std::unique_lock<std::mutex> lock(mu_);
    // One caller at a time makes it; the others take what it made.
    created_.wait(lock, [this] { return !creatingPc_; });
    // A waiter that wakes after a failed attempt finds pc_ still null, goes on from here and tries
    // with its own arguments.
    if (pc_ != nullptr || factory_ == nullptr) return pc_;
    creatingPc_ = true;
    factory = factory_;
  }
  const std::vector<corvid::IceServer> servers = ReadIceServers(iceServers);
  std::unique_ptr<corvid::PeerConnectionInterface> made =
      factory->CreatePeerConnection(servers, callback, 0);
  PeerConnection pc;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // The flag and pc_ change under one lock, so a woken waiter cannot see the attempt as over
    // without its result.
    creatingPc_ = false;
    pc_ = std::move(made);
    pc = pc_;
    created_.notify_all();
  }
  // A choice made from here on reaches it directly; one made before is
  // read here.
  if (pc != nullptr) ApplySound(pc.get());
  return pc;
}

// The sound choices on a new peer connection, before it makes any track: a
// mute of the meeting made before it, and the process's devices (one that
// went meanwhile is forgotten: the default plays) and processing.
void QMRTCMediaprovider::ApplySound(corvid::PeerConnectionInterface* pc) {
  std::string microphone, speaker;
  bool echo, noise, muted;
  {
    std::lock_guard<std::mutex> lock(mu_);
    microphone = recordingDevice_;
    speaker = playoutDevice_;
    echo = echoCancellation_;
    noise = noiseSuppression_;
    muted = playoutMuted_;
  }
  // Only a mute is passed on; with playoutMuted_ false the new connection is left as the library
  // made it.
  if (muted) pc->SetPlayoutMuted(true);
  if (!microphone.empty() && pc->SetRecordingDevice(microphone) != 0) {
    LOG(WARNING) << "microphone " << microphone << " is gone; the default records";
    std::lock_guard<std::mutex> lock(mu_);
    // Another thread may have chosen a new device since the copy was taken; the comparison keeps
    // that choice and clears just the one that failed.
    if (recordingDevice_ == microphone) recordingDevice_.clear();
  }
  if (!speaker.empty() && pc->SetPlayoutDevice(speaker) != 0) {
    LOG(WARNING) << "speaker " << speaker << " is gone; the default plays";
    std::lock_guard<std::mutex> lock(mu_);
    if (playoutDevice_ == speaker) playoutDevice_.clear();
  }
  // With both switched off the library is not asked at all, so one that has no audio processing
  // logs no error here.
  if ((echo || noise) && pc->SetAudioProcessing(echo, noise) != 0) {
    LOG(ERROR) << "echo cancellation and noise suppression refused: the library has none";
  }
}

// Kept before the peer connection is asked, so that one being made reads it
// (ApplySound); taken back when the library refuses it.
bool QMRTCMediaprovider::Choose(std::string QMRTCMediaprovider::*kept,
                                int (corvid::PeerConnectionInterface::*apply)(const std::string&),
                                const std::string& id) {
  // kept names the member that holds the choice and apply the library call that goes with it,
  // which lets microphone and speaker share these steps.
  PeerConnection pc;
  std::string before;
  {
    std::lock_guard<std::mutex> lock(mu_);
    before = this->*kept;
    this->*kept = id;
    pc = pc_;
  }
  // Without a connection the id is accepted untested; ApplySound tries it on the next one and
  // forgets it if it fails.
  if (pc == nullptr || ((*pc).*apply)(id) == 0) return true;
  std::lock_guard<std::mutex> lock(mu_);
  // With a kept and b refused, a comes back; but if another thread has stored c in the meantime, c
  // stays.
  if (this->*kept == id) this->*kept = before;
  return false;
}

bool QMRTCMediaprovider::SetRecordingDevice(const std::string& id) {
  return Choose(&QMRTCMediaprovider::recordingDevice_,
                &corvid::PeerConnectionInterface::SetRecordingDevice, id);
}

bool QMRTCMediaprovider::SetPlayoutDevice(const std::string& id) {
  return Choose(&QMRTCMediaprovider::playoutDevice_,
                &corvid::PeerConnectionInterface::SetPlayoutDevice, id);
}

std::string QMRTCMediaprovider::RecordingDevice() {
  std::lock_guard<std::mutex> lock(mu_);
  return recordingDevice_;
}

std::string QMRTCMediaprovider::PlayoutDevice() {
  std::lock_guard<std::mutex> lock(mu_);
  return playoutDevice_;
}

// The flag is stored before pc_ is read, both under one lock. CreatePeerConnection publishes pc_
// before ApplySound reads the flag, so a mute made at that moment arrives by one way or the other.
// TakeLocked resets it, so it lasts for one connection.
void QMRTCMediaprovider::SetPlayoutMuted(bool muted) {
  PeerConnection pc;
  {
    std::lock_guard<std::mutex> lock(mu_);
    playoutMuted_ = muted;
    pc = pc_;
  }
  if (pc != nullptr) pc->SetPlayoutMuted(muted);
}

bool QMRTCMediaprovider::PlayoutMuted() {
  std::lock_guard<std::mutex> lock(mu_);
  return playoutMuted_;
}

bool QMRTCMediaprovider::SetAudioProcessing(bool echoCancellation, bool noiseSuppression) {
  PeerConnection pc;
  {
    std::lock_guard<std::mutex> lock(mu_);
    echoCancellation_ = echoCancellation;
    noiseSuppression_ = noiseSuppression;
    pc = pc_;
  }
  // With no connection the wish is just kept, and true does not yet mean the library can do it.
  if (pc == nullptr || pc->SetAudioProcessing(echoCancellation, noiseSuppression) == 0) return true;
  LOG(ERROR) << "echo cancellation and noise suppression refused: the library has none";
  std::lock_guard<std::mutex> lock(mu_);
  // A refusal turns both off, whatever they were before, so the next connection is not asked
  // again.
  echoCancellation_ = false;
  noiseSuppression_ = false;
  return false;
}

// Plays through the factory, so it needs Init but no peer connection. The speaker is the one
// chosen at this moment, and playoutMuted_ is not looked at.
bool QMRTCMediaprovider::StartPlayout(const std::string& path) {
  std::shared_ptr<corvid::PeerConnectionFactoryInterface> factory;
  std::string speaker;
  {
    std::lock_guard<std::mutex> lock(mu_);
    factory = factory_;
    speaker = playoutDevice_;
  }
  if (factory == nullptr) {
    LOG(WARNING) << "no factory to play " << path;
    return false;
  }
  return factory->StartPlayout(path, speaker) == 0;
}

void QMRTCMediaprovider::StopPlayout() {
  std::shared_ptr<corvid::PeerConnectionFactoryInterface> factory;
  {
    std::lock_guard<std::mutex> lock(mu_);
    factory = factory_;
  }
  if (factory != nullptr) factory->StopPlayout();
}

// The caller holds mu_. What belongs to one meeting is cleared, while the devices, the audio
// processing and the factory stay for the next. The track handles are dropped without being
// released, which is why ReleaseAll has to run first.
QMRTCMediaprovider::PeerConnection QMRTCMediaprovider::TakeLocked() {
  playoutMuted_ = false;
  localStream_ = nullptr;
  screenStream_ = nullptr;
  audioTrack_ = nullptr;
  videoTrack_ = nullptr;
  screenTrack_ = nullptr;
  // Moving leaves pc_ null, so the next CreatePeerConnection makes a new one. The caller gets this
  // reference, and if it is the last one the connection is destroyed outside the lock.
  return std::move(pc_);
}

QMRTCMediaprovider::PeerConnection QMRTCMediaprovider::TakePeerConnection() {
  std::lock_guard<std::mutex> lock(mu_);
  return TakeLocked();
}

// Takes the connection only if it is still the one the caller means, so a late hang-up cannot end
// the connection that followed.
QMRTCMediaprovider::PeerConnection QMRTCMediaprovider::TakePeerConnection(
    const std::weak_ptr<corvid::PeerConnectionInterface>& only) {
  // Declared before the lock and so destroyed after it: should this be the last reference, the
  // connection does not end under mu_.
  PeerConnection wanted = only.lock();
  std::lock_guard<std::mutex> lock(mu_);
  // The null test matters: an expired handle would otherwise equal an empty pc_, and TakeLocked
  // would clear a mute made ahead of the next connection.
  if (wanted == nullptr || wanted != pc_) return nullptr;
  return TakeLocked();
}

// audio and video carry the wish in and the outcome out: each is set to false when its track could
// not be made. The stream is returned even if it has no track; null means there is no connection.
// A label x gives the tracks audio_x and video_x.
corvid::MediaStreamHandle QMRTCMediaprovider::CreateLocalStream(
    const std::string& label, const std::string& cameraId, bool* audio, bool* video, int width,
    int height, int frameRate, bool enableVideo, bool enableAudio, bool enableBeautifier) {
  PeerConnection pc = GetPeerConnection();
  if (pc == nullptr) return nullptr;
  corvid::MediaStreamHandle stream = pc->CreateLocalMediaStream(label);
  {
    std::lock_guard<std::mutex> lock(mu_);
    localStream_ = stream;
  }
  if (audio != nullptr && *audio) {
    corvid::AudioTrackHandle track =
        pc->CreateAudioTrack("audio_" + label, AudioConstraints(width, height, frameRate));
    if (track == nullptr) {
      *audio = false;
    } else {
      // Muted before it joins the stream, so that a track which should start silent is never in it
      // unmuted.
      if (!enableAudio) pc->MuteAudioTrack(track, true);
      pc->AddAudioTrack(stream, track);
      std::lock_guard<std::mutex> lock(mu_);
      audioTrack_ = track;
    }
  }
  if (video != nullptr && *video) {
    corvid::VideoTrackHandle track = pc->CreateVideoTrack(
        "video_" + label, cameraId, kCameraWidth, kCameraHeight, kCameraFrameRate, nullptr);
    if (track == nullptr) {
      LOG(INFO) << "access camera deny.";
      *video = false;
    } else {
      if (!enableVideo) pc->MuteVideoTrack(track, true);
      pc->AddVideoTrack(stream, track);
      std::lock_guard<std::mutex> lock(mu_);
      videoTrack_ = track;
    }
  }
  return stream;
}

// Just stored; CreateScreenStream reads them when it makes a track, so a change does not reach a
// screen track that already exists.
void QMRTCMediaprovider::SetScreenCaptureFlags(int mouseStreamFlag, bool cmMeeting) {
  std::lock_guard<std::mutex> lock(mu_);
  mouseStreamFlag_ = mouseStreamFlag;
  cmMeeting_ = cmMeeting;
}

corvid::MediaStreamHandle QMRTCMediaprovider::CreateScreenStream(const std::string& label) {
  PeerConnection pc = GetPeerConnection();
  if (pc == nullptr) return nullptr;
  corvid::MediaStreamHandle stream = pc->CreateLocalMediaStream(label);
  int argument;
  {
    std::lock_guard<std::mutex> lock(mu_);
    screenStream_ = stream;
    // Both flags are read under one lock, so they come from the same SetScreenCaptureFlags call. A
    // flag of 5 in a cm meeting gives 0, and a flag of 0 gives 1.
    argument = ScreenCaptureArgument(mouseStreamFlag_, cmMeeting_);
  }
  corvid::VideoTrackHandle track =
      pc->CreateScreenTrack("screen_" + label, kScreenFrameRate, argument);
  {
    std::lock_guard<std::mutex> lock(mu_);
    screenTrack_ = track;
  }
  pc->AddVideoTrack(stream, track);
  return stream;
}

void QMRTCMediaprovider::ReleaseScreen() {
  PeerConnection pc;
  corvid::MediaStreamHandle stream;
  corvid::VideoTrackHandle track;
  {
    // Taken out first, so that two releases cannot both release it.
    std::lock_guard<std::mutex> lock(mu_);
    if (pc_ == nullptr || screenTrack_ == nullptr) return;
    pc = pc_;
    // The stream is copied and not taken: GetScreenStream goes on returning it until a new screen
    // stream or TakeLocked replaces it.
    stream = screenStream_;
    track = std::move(screenTrack_);
  }
  pc->RemoveVideoTrack(stream, track);
  pc->ReleaseVideoTrack(track);
}

// Has to run while pc_ is still set, since without a connection it returns with nothing released.
// The connection itself stays in place.
void QMRTCMediaprovider::ReleaseAll() {
  // Stands before the lock because ReleaseScreen takes mu_ itself, and a std::mutex must not be
  // locked twice by one thread.
  ReleaseScreen();
  PeerConnection pc;
  corvid::MediaStreamHandle stream;
  corvid::VideoTrackHandle video;
  corvid::AudioTrackHandle audio;
  {
    std::lock_guard<std::mutex> lock(mu_);
    pc = pc_;
    if (pc == nullptr) return;
    // The handles are moved out under the lock, so a second call finds them empty and releases
    // nothing twice.
    video = std::move(videoTrack_);
    audio = std::move(audioTrack_);
    stream = std::move(localStream_);
  }
  if (video != nullptr) {
    pc->RemoveVideoTrack(stream, video);
    pc->ReleaseVideoTrack(video);
  }
  if (audio != nullptr) {
    pc->RemoveAudioTrack(stream, audio);
    pc->ReleaseAudioTrack(audio);
  }
  if (stream != nullptr) {
    // Comes last, because the tracks above are removed from this stream first.
    pc->RemoveStream(stream);
    pc->ReleaseMediaStream(stream);
  }
}

// A null pc means the current connection; a caller that passes its own must keep it alive during
// the call. When there is none the result is -1 and completion is not run.
int QMRTCMediaprovider::SetLocalDescription(corvid::PeerConnectionInterface* pc,
                                            const std::string& sdp, int type,
                                            std::function<void(bool)> completion) {
  // Holds the reference for the whole call, as pc is only a raw pointer that another thread's
  // TakePeerConnection could leave dangling.
  PeerConnection own;
  if (pc == nullptr) {
    own = GetPeerConnection();
    pc = own.get();
  }
  if (pc == nullptr) return -1;
  LOG(INFO) << "mediaSetLocalSdp";
  return pc->SetLocalDescription(sdp, type, std::move(completion));
}

int QMRTCMediaprovider::SetRemoteDescription(const std::string& sdp, bool isAnswer) {
  PeerConnection pc = GetPeerConnection();
  if (pc == nullptr) return -1;
  LOG(INFO) << "mediaSetRemoteSdp";
  return pc->SetRemoteDescription(sdp, isAnswer);
}

int QMRTCMediaprovider::CreateOffer(const corvid::OfferAnswerOptions& options) {
  PeerConnection pc = GetPeerConnection();
  // Here and in the calls below, -1 stands for no connection; otherwise the library's own result
  // is passed on.
  return pc != nullptr ? pc->CreateOffer(options) : -1;
}

int QMRTCMediaprovider::CreateAnswer(const corvid::OfferAnswerOptions& options) {
  PeerConnection pc = GetPeerConnection();
  return pc != nullptr ? pc->CreateAnswer(options) : -1;
}

int QMRTCMediaprovider::SendData(const std::string& data) {
  PeerConnection pc = GetPeerConnection();
  return pc != nullptr ? pc->SendData(data) : -1;
}

void QMRTCMediaprovider::MuteAudioTrack(const corvid::AudioTrackHandle& track, bool muted) {
  // A null track or a missing connection makes this and the next two calls do nothing, without a
  // sign to the caller.
  if (track == nullptr) return;
  if (PeerConnection pc = GetPeerConnection()) pc->MuteAudioTrack(track, muted);
}

void QMRTCMediaprovider::MuteVideoTrack(const corvid::VideoTrackHandle& track, bool muted) {
  if (track == nullptr) return;
  if (PeerConnection pc = GetPeerConnection()) pc->MuteVideoTrack(track, muted);
}

void QMRTCMediaprovider::PauseVideoCapture(const corvid::VideoTrackHandle& track, bool paused) {
  if (track == nullptr) return;
  if (PeerConnection pc = GetPeerConnection()) pc->PauseVideoCapture(track, paused);
}

int QMRTCMediaprovider::SetVideoEffects(const corvid::VideoTrackHandle& track,
                                        const corvid::VideoEffects& effects) {
  if (track == nullptr) return -1;
  PeerConnection pc = GetPeerConnection();
  return pc != nullptr ? pc->SetVideoEffects(track, effects) : -1;
}

int QMRTCMediaprovider::AddVideoSink(const corvid::VideoTrackHandle& track,
                                     corvid::FrameFunction frames,
                                     corvid::VideoRenderer* renderer) {
  PeerConnection pc = GetPeerConnection();
  if (track == nullptr || pc == nullptr) return -1;
  return pc->AddVideoSink(track, std::move(frames), renderer);
}

int QMRTCMediaprovider::RemoveVideoSink(const corvid::VideoTrackHandle& track,
                                        corvid::VideoRenderer* renderer) {
  PeerConnection pc = GetPeerConnection();
  if (track == nullptr || pc == nullptr) return -1;
  return pc->RemoveVideoSink(track, renderer);
}

int QMRTCMediaprovider::RemoveAllVideoSinks(const corvid::VideoTrackHandle& track) {
  PeerConnection pc = GetPeerConnection();
  if (track == nullptr || pc == nullptr) return -1;
  return pc->RemoveAllVideoSinks(track);
}

// Leaves out untouched when there is no factory, which MediaDeviceList turns into empty lists. It
// needs no peer connection, so devices can be listed before a meeting.
void QMRTCMediaprovider::GetDevices(corvid::DeviceLists* out) {
  std::shared_ptr<corvid::PeerConnectionFactoryInterface> factory;
  {
    std::lock_guard<std::mutex> lock(mu_);
    factory = factory_;
  }
  if (factory != nullptr) factory->GetDevices(out);
}

// A static call of the library: it takes neither mu_ nor a factory, so it also works before Init.
void QMRTCMediaprovider::SetConfigIntVar(int variable, int value) {
  corvid::PeerConnectionFactoryInterface::SetConfigIntVar(variable, value);
}

int QMRTCMediaprovider::GetConfigIntVar(int variable) {
  return corvid::PeerConnectionFactoryInterface::GetConfigIntVar(variable);
}

// An empty string stands for both a null track and a missing connection.
std::string QMRTCMediaprovider::GetVideoTrackId(const corvid::VideoTrackHandle& track) {
  PeerConnection pc = GetPeerConnection();
  if (track == nullptr || pc == nullptr) return std::string();
  return pc->GetVideoTrackId(track);
}

std::string QMRTCMediaprovider::GetAudioTrackId(const corvid::AudioTrackHandle& track) {
  PeerConnection pc = GetPeerConnection();
  if (track == nullptr || pc == nullptr) return std::string();
  return pc->GetAudioTrackId(track);
}

// The copy keeps the connection alive for its holder even after TakePeerConnection has emptied
// pc_; null means there is none at the moment.
QMRTCMediaprovider::PeerConnection QMRTCMediaprovider::GetPeerConnection() {
  std::lock_guard<std::mutex> lock(mu_);
  return pc_;
}

corvid::MediaStreamHandle QMRTCMediaprovider::GetLocalStream() {
  std::lock_guard<std::mutex> lock(mu_);
  return localStream_;
}

corvid::MediaStreamHandle QMRTCMediaprovider::GetScreenStream() {
  std::lock_guard<std::mutex> lock(mu_);
  return screenStream_;
}

corvid::AudioTrackHandle QMRTCMediaprovider::GetAudioTrack() {
  std::lock_guard<std::mutex> lock(mu_);
  return audioTrack_;
}

corvid::VideoTrackHandle QMRTCMediaprovider::GetVideoTrack() {
  std::lock_guard<std::mutex> lock(mu_);
  return videoTrack_;
}

corvid::VideoTrackHandle QMRTCMediaprovider::GetScreenTrack() {
  std::lock_guard<std::mutex> lock(mu_);
  return screenTrack_;
}

// Replaces the kept handle without a call to the library; ReleaseAll will release the one set
// here.
void QMRTCMediaprovider::SetVideoTrack(const corvid::VideoTrackHandle& track) {
  std::lock_guard<std::mutex> lock(mu_);
  videoTrack_ = track;
}

// Before Init this is the initial string alone; Init adds the trials that the options switch on.
std::string QMRTCMediaprovider::GetFieldTrials() {
  std::lock_guard<std::mutex> lock(mu_);
  return fieldTrials_;
}

}  // namespace QMRTCMediaSdk
