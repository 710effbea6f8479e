// The one process-wide object through which the RTC media code reaches the
// outside RTC library: field trials and the factory, the single peer
// connection, the local camera-and-microphone and screen media, and the
// pass-throughs to the peer connection.
//
// Thread safety: every operation may be called from any thread. The
// provider's own state is guarded by one mutex that is never held while the
// library is called, so a library callback raised inside a call may enter the
// provider again. A call in progress keeps its peer connection (and factory)
// alive: a connection taken out by TakePeerConnection is destroyed when the
// last such call has returned.
//
// Failures: without a peer connection the stream-creating operations return
// null, the forwarders with a result return -1 and the others do nothing.
#ifndef RTCMEDIA_MEDIA_PROVIDER_H
#define RTCMEDIA_MEDIA_PROVIDER_H

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "rtc/peer_connection.h"

namespace QMRTCMediaSdk {

// Two process-wide switches of the field trials, both off until set.
class RTCOptions {
 public:
  static RTCOptions& GetInstance();
  bool AllocatorIgnoresBwe() const { return allocatorIgnoresBwe_.load(); }
  bool HowlingSuppression() const { return howlingSuppression_.load(); }
  void SetAllocatorIgnoresBwe(bool on) { allocatorIgnoresBwe_.store(on); }
  void SetHowlingSuppression(bool on) { howlingSuppression_.store(on); }

 private:
  std::atomic<bool> allocatorIgnoresBwe_{false};
  std::atomic<bool> howlingSuppression_{false};
};

// The field trials every Init starts from.
extern const char kInitialFieldTrials[];

class QMRTCMediaprovider {
 public:
  using PeerConnection = std::shared_ptr<corvid::PeerConnectionInterface>;

  // Created on first use; never destroyed.
  static QMRTCMediaprovider* GetInstance();

  // Adds the trials RTCOptions asks for to the provider's text (which keeps
  // growing with each call), hands the whole text to the library and
  // replaces the factory; an existing peer connection stays. False when the
  // library could not create a factory.
  bool Init();

  // iceServers: an array of {"url", "username", "credential"}; anything else
  // counts as no servers. An entry without a string "url" is skipped (logged);
  // a missing or non-string username or credential reads as empty. Makes the
  // peer connection only when none exists and returns the one held (null
  // when there is no factory or the library made none). callback is not
  // owned and must outlive the connection.
  PeerConnection CreatePeerConnection(const nlohmann::json& iceServers,
                                      corvid::RTCMediaCallback* callback);
  // Hands the peer connection out and forgets it with the local media it
  // made (streams and tracks); the next CreatePeerConnection makes a new one.
  PeerConnection TakePeerConnection();
  // The same, only when the provider holds that connection: another one (a
  // later meeting's) stays. Null otherwise.
  PeerConnection TakePeerConnection(const std::weak_ptr<corvid::PeerConnectionInterface>& only);

  // The camera-and-microphone stream: *audio and *video ask for the tracks
  // and come back cleared for a track that could not be made. The camera
  // always opens at 1280x720 and 20 frames a second; width, height and
  // frameRate only reach the audio track's constraints. A track that is not
  // enabled is created muted. enableBeautifier has no effect.
  corvid::MediaStreamHandle CreateLocalStream(const std::string& label, const std::string& cameraId,
                                              bool* audio, bool* video, int width, int height,
                                              int frameRate, bool enableVideo, bool enableAudio,
                                              bool enableBeautifier);
  // The two values that choose the screen track's capture argument.
  void SetScreenCaptureFlags(int mouseStreamFlag, bool cmMeeting);
  // A stream with the screen track ("screen_" + label, 15 frames a second).
  corvid::MediaStreamHandle CreateScreenStream(const std::string& label);
  // Removes and releases the screen track; the screen stream stays.
  void ReleaseScreen();
  // Removes and releases the screen, camera and audio tracks and the local
  // stream, each once; the peer connection stays.
  void ReleaseAll();

  // pc: the connection to use, the provider's own when null.
  int SetLocalDescription(corvid::PeerConnectionInterface* pc, const std::string& sdp, int type,
                          std::function<void(bool)> completion);
  // Non-zero low byte: accepted.
  int SetRemoteDescription(const std::string& sdp, bool isAnswer);
  int CreateOffer(const corvid::OfferAnswerOptions& options);
  int CreateAnswer(const corvid::OfferAnswerOptions& options);
  int SendData(const std::string& data);
  void MuteAudioTrack(const corvid::AudioTrackHandle& track, bool muted);
  void MuteVideoTrack(const corvid::VideoTrackHandle& track, bool muted);
  void PauseVideoCapture(const corvid::VideoTrackHandle& track, bool paused);
  // -1 for none or without a peer connection.
  int SetVideoEffects(const corvid::VideoTrackHandle& track, const corvid::VideoEffects& effects);
  int AddVideoSink(const corvid::VideoTrackHandle& track, corvid::FrameFunction frames,
                   corvid::VideoRenderer* renderer);
  int RemoveVideoSink(const corvid::VideoTrackHandle& track, corvid::VideoRenderer* renderer);
  int RemoveAllVideoSinks(const corvid::VideoTrackHandle& track);
  // Leaves *out as it is without a factory.
  void GetDevices(corvid::DeviceLists* out);

  // Sound. The microphone and speaker chosen (empty: the default) and the
  // audio processing are the process's: each goes to the peer connection
  // now and to every one made later. A device the library refuses is not
  // kept (false). The speaker's mute is the meeting's: it goes to the peer
  // connection made next too, and is off again once that one is taken.
  bool SetRecordingDevice(const std::string& id);
  bool SetPlayoutDevice(const std::string& id);
  std::string RecordingDevice();
  std::string PlayoutDevice();
  void SetPlayoutMuted(bool muted);
  bool PlayoutMuted();
  // Echo cancellation and noise suppression of the audio tracks made from
  // now on; false (logged, both kept off) when the library has none.
  bool SetAudioProcessing(bool echoCancellation, bool noiseSuppression);
  // A sound file, once, on the speaker chosen; false when the library
  // refuses it (a file that does not decode).
  bool StartPlayout(const std::string& path);
  void StopPlayout();
  void SetConfigIntVar(int variable, int value);
  int GetConfigIntVar(int variable);
  // The track's id; empty for none or without a peer connection.
  std::string GetVideoTrackId(const corvid::VideoTrackHandle& track);
  std::string GetAudioTrackId(const corvid::AudioTrackHandle& track);

  PeerConnection GetPeerConnection();
  corvid::MediaStreamHandle GetLocalStream();
  corvid::MediaStreamHandle GetScreenStream();
  corvid::AudioTrackHandle GetAudioTrack();
  corvid::VideoTrackHandle GetVideoTrack();
  corvid::VideoTrackHandle GetScreenTrack();
  void SetVideoTrack(const corvid::VideoTrackHandle& track);
  // The field-trial text as it stands.
  std::string GetFieldTrials();

 private:
  QMRTCMediaprovider();
  // Under mu_.
  PeerConnection TakeLocked();
  // The sound choices on a peer connection just made.
  void ApplySound(corvid::PeerConnectionInterface* pc);
  // A device choice kept in *kept and applied with apply.
  bool Choose(std::string QMRTCMediaprovider::*kept,
              int (corvid::PeerConnectionInterface::*apply)(const std::string&),
              const std::string& id);

  std::mutex mu_;
  std::condition_variable created_;
  std::shared_ptr<corvid::PeerConnectionFactoryInterface> factory_;
  std::unique_ptr<corvid::FactoryCreateResult> creation_;
  PeerConnection pc_;
  bool creatingPc_ = false;
  corvid::MediaStreamHandle localStream_;
  corvid::MediaStreamHandle screenStream_;
  corvid::AudioTrackHandle audioTrack_;
  corvid::VideoTrackHandle videoTrack_;
  corvid::VideoTrackHandle screenTrack_;
  bool cmMeeting_ = false;
  int32_t mouseStreamFlag_ = 0;
  std::string fieldTrials_;
  std::string recordingDevice_;
  std::string playoutDevice_;
  bool playoutMuted_ = false;
  bool echoCancellation_ = false;
  bool noiseSuppression_ = false;
};

}  // namespace QMRTCMediaSdk

#endif  // RTCMEDIA_MEDIA_PROVIDER_H
