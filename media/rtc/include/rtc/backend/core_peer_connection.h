// The peer connection a backend hands out: every call goes to the backend's
// shared core, which its own threads may keep a while longer; destroying the
// connection releases the core. One class for every backend, so a method
// added to the surface is forwarded the same way by each.
#ifndef RTC_BACKEND_CORE_PEER_CONNECTION_H
#define RTC_BACKEND_CORE_PEER_CONNECTION_H

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "rtc/peer_connection.h"

namespace corvid {
namespace backend {

// Adapts the abstract connection interface to a concrete Core type chosen at compile time. Core
// needs no common base class: it must offer a method for each call made below, with arguments and
// results that convert, plus Release, and a mismatch shows up as a build error once the template
// is instantiated. Results come back from the core unchanged, and arguments are neither checked
// nor altered on the way. The wrapper takes no lock and its one member is the core pointer, so
// calls made from several threads reach the core concurrently and any ordering between them is the
// core's job.
template <class Core>
class CorePeerConnection final : public PeerConnectionInterface {
 public:
  // The core must not be null, since neither the methods nor the destructor test the pointer.
  // Moving the argument hands over the caller's reference without raising the count.
  explicit CorePeerConnection(std::shared_ptr<Core> core) : core_(std::move(core)) {}
  // Release is called explicitly because dropping the pointer may not end the core. With one more
  // reference held by a core thread, the count goes from 2 to 1 here and the object lives on,
  // already told to stop. The body runs before core_ is destroyed, so the pointer is still valid
  // for the call. No other call on this object may overlap with its destruction.
  ~CorePeerConnection() override { core_->Release(); }

  int CreateOffer(const OfferAnswerOptions& o) override { return core_->CreateOffer(o); }
  int CreateAnswer(const OfferAnswerOptions& o) override { return core_->CreateAnswer(o); }
  // The callback arrives by value and is moved on, so what it captured is not copied again. The
  // text is only a reference: a core that finishes the work after returning has to keep its own
  // copy.
  int SetLocalDescription(const std::string& sdp, int type,
                          std::function<void(bool)> done) override {
    return core_->SetLocalDescription(sdp, type, std::move(done));
  }
  int SetRemoteDescription(const std::string& sdp, bool isAnswer) override {
    return core_->SetRemoteDescription(sdp, isAnswer);
  }
  bool AddIceCandidate(const std::string& c, const std::string& mid, int index) override {
    return core_->AddIceCandidate(c, mid, index);
  }
  int GetSignalingState() override { return core_->GetSignalingState(); }
  int SendData(const std::string& data) override { return core_->SendData(data); }
  MediaStreamHandle CreateLocalMediaStream(const std::string& label) override {
    return core_->CreateLocalMediaStream(label);
  }
  AudioTrackHandle CreateAudioTrack(const std::string& label,
                                    const MediaConstraints& constraints) override {
    return core_->CreateAudioTrack(label, constraints);
  }
  // The sink is passed as a plain pointer and this class takes no ownership of it.
  VideoTrackHandle CreateVideoTrack(const std::string& label, const std::string& cameraId,
                                    int width, int height, int frameRate,
                                    VideoRenderer* sink) override {
    return core_->CreateVideoTrack(label, cameraId, width, height, frameRate, sink);
  }
  VideoTrackHandle CreateScreenTrack(const std::string& label, int frameRate,
                                     int argument) override {
    return core_->CreateScreenTrack(label, frameRate, argument);
  }
  int AddAudioTrack(const MediaStreamHandle& s, const AudioTrackHandle& t) override {
    return core_->AddAudioTrack(s, t);
  }
  int AddVideoTrack(const MediaStreamHandle& s, const VideoTrackHandle& t) override {
    return core_->AddVideoTrack(s, t);
  }
  int RemoveAudioTrack(const MediaStreamHandle& s, const AudioTrackHandle& t) override {
    return core_->RemoveAudioTrack(s, t);
  }
  int RemoveVideoTrack(const MediaStreamHandle& s, const VideoTrackHandle& t) override {
    return core_->RemoveVideoTrack(s, t);
  }
  int ReleaseAudioTrack(const AudioTrackHandle& t) override { return core_->ReleaseAudioTrack(t); }
  int ReleaseVideoTrack(const VideoTrackHandle& t) override { return core_->ReleaseVideoTrack(t); }
  int AddStream(const MediaStreamHandle& s) override { return core_->AddStream(s); }
  int RemoveStream(const MediaStreamHandle& s) override { return core_->RemoveStream(s); }
  int ReleaseMediaStream(const MediaStreamHandle& s) override {
    return core_->ReleaseMediaStream(s);
  }
  int MuteAudioTrack(const AudioTrackHandle& t, bool muted) override {
    return core_->MuteAudioTrack(t, muted);
  }
  int MuteVideoTrack(const VideoTrackHandle& t, bool muted) override {
    return core_->MuteVideoTrack(t, muted);
  }
  int PauseVideoCapture(const VideoTrackHandle& t, bool paused) override {
    return core_->PauseVideoCapture(t, paused);
  }
  // The frame function is moved into the core's parameter, while the renderer pointer goes through
  // as it is, so the core sees the same address here and in RemoveVideoSink.
  int AddVideoSink(const VideoTrackHandle& t, FrameFunction frames,
                   VideoRenderer* renderer) override {
    return core_->AddVideoSink(t, std::move(frames), renderer);
  }
  int RemoveVideoSink(const VideoTrackHandle& t, VideoRenderer* renderer) override {
    return core_->RemoveVideoSink(t, renderer);
  }
  int RemoveAllVideoSinks(const VideoTrackHandle& t) override {
    return core_->RemoveAllVideoSinks(t);
  }
  int ReplaceVideoTrack(const VideoTrackHandle& t, const MediaStreamHandle& s) override {
    return core_->ReplaceVideoTrack(t, s);
  }
  int SetVideoEffects(const VideoTrackHandle& t, const VideoEffects& e) override {
    return core_->SetVideoEffects(t, e);
  }
  int SetRecordingDevice(const std::string& id) override { return core_->SetRecordingDevice(id); }
  int SetPlayoutDevice(const std::string& id) override { return core_->SetPlayoutDevice(id); }
  int SetPlayoutMuted(bool muted) override { return core_->SetPlayoutMuted(muted); }
  int SetAudioProcessing(bool echo, bool noise) override {
    return core_->SetAudioProcessing(echo, noise);
  }
  int GetStats() override { return core_->GetStats(); }
  void ReleaseStatsReport(const StatsReportHandle& r) override { core_->ReleaseStatsReport(r); }
  std::string GetVideoTrackId(const VideoTrackHandle& t) override {
    return core_->GetVideoTrackId(t);
  }
  std::string GetAudioTrackId(const AudioTrackHandle& t) override {
    return core_->GetAudioTrackId(t);
  }

 private:
  // Set once in the constructor and not reassigned by any method, which lets concurrent calls read
  // the pointer without a lock.
  std::shared_ptr<Core> core_;
};

}  // namespace backend
}  // namespace corvid

#endif  // RTC_BACKEND_CORE_PEER_CONNECTION_H
