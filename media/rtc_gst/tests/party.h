// One side of a connection in the backend tests: its callbacks kept for the
// test to wait on, its candidates handed to the other side once that side
// holds this side's description; and a renderer that counts frames.
#ifndef RTCGST_TESTS_PARTY_H
#define RTCGST_TESTS_PARTY_H

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "nimbotest/eventually.h"
#include "rtc/peer_connection.h"

namespace corvid {
namespace partytest {

constexpr auto kBound = std::chrono::seconds(30);

// One side's callbacks, kept for the test to wait on.
class Party final : public RTCMediaCallback {
 public:
  explicit Party(std::string name) : name_(std::move(name)) {}

  PeerConnectionInterface* pc = nullptr;
  Party* other = nullptr;

  template <typename Pred>
  bool WaitFor(Pred pred) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, kBound, [&] { return pred(); });
  }
  template <typename F>
  auto With(F f) {
    std::lock_guard<std::mutex> lock(mu_);
    return f();
  }

  // Candidates reach the other side once it holds this side's description.
  void ReadyForCandidates() {
    std::vector<Candidate> queued;
    {
      std::lock_guard<std::mutex> lock(mu_);
      ready_ = true;
      queued.swap(queued_);
    }
    for (const Candidate& c : queued) Forward(c);
  }

  void OnGetLocalDescriptionSuccess(const std::string& sdp, const std::string& context) override {
    Note([&] { descriptions.push_back({context, sdp}); });
  }
  void onGetLocalDescriptionFailed() override { Note([&] { ++failures; }); }
  void onSetRemoteSdpResult(bool ok) override { Note([&] { remoteResults.push_back(ok); }); }
  void OnAddRemoteVideoTrack(const VideoTrackHandle& track, const std::string& id) override {
    Note([&] {
      remoteTracks.push_back(track);
      remoteStreamIds.push_back(id);
    });
  }
  void OnSignalingChange(int state) override { Note([&] { signaling.push_back(state); }); }
  void OnIceConnectionChange(int state) override { Note([&] { ice.push_back(state); }); }
  void OnIceGatheringChange(int state) override { Note([&] { gathering.push_back(state); }); }
  void OnIceCandidate(const std::string& candidate, const std::string& mid, int index) override {
    Candidate c{candidate, mid, index};
    bool now = false;
    Note([&] {
      candidates.push_back(candidate);
      now = ready_;
      if (!now) queued_.push_back(c);
    });
    if (now) Forward(c);
  }
  void OnRenegotiationNeeded(int) override { Note([&] { ++renegotiations; }); }
  void onRemoteDataChannelCreated() override { Note([&] { ++channelsCreated; }); }
  void ReceiveMsgFromRemoteDataChannel(const std::string& data) override {
    Note([&] { messages.push_back(data); });
  }
  void OnDataChannelStateChange(int state) override { Note([&] { channel.push_back(state); }); }
  void OnStatsReport(const StatsReportHandle& report) override {
    Note([&] { reports.push_back(report); });
  }
  void OnNotifyUiWebRtcMsg(int) override { Note([&] { ++uiMessages; }); }
  void OnDeviceChange() override { Note([&] { ++deviceChanges; }); }

  std::vector<std::pair<std::string, std::string>> descriptions;
  int failures = 0;
  std::vector<bool> remoteResults;
  std::vector<VideoTrackHandle> remoteTracks;
  std::vector<std::string> remoteStreamIds;
  std::vector<int> signaling, ice, gathering, channel;
  std::vector<std::string> candidates;
  std::vector<bool> added;
  int renegotiations = 0;
  int channelsCreated = 0;
  std::vector<std::string> messages;
  std::vector<StatsReportHandle> reports;
  int uiMessages = 0;
  int deviceChanges = 0;

 private:
  struct Candidate {
    std::string text;
    std::string mid;
    int index;
  };
  template <typename F>
  void Note(F f) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      f();
    }
    cv_.notify_all();
  }
  void Forward(const Candidate& c) {
    const bool ok = other->pc->AddIceCandidate(c.text, c.mid, c.index);
    Note([&] { added.push_back(ok); });
  }

  const std::string name_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool ready_ = false;
  std::vector<Candidate> queued_;
};

class CountingRenderer final : public VideoRenderer {
 public:
  void OnFrame(std::unique_ptr<VideoFrame>& frame) override {
    std::lock_guard<std::mutex> lock(mu);
    ++frames;
    width = frame->width;
    height = frame->height;
    bytes = frame->data.size();
    cv.notify_all();
  }
  std::mutex mu;
  std::condition_variable cv;
  int frames = 0;
  int width = 0;
  int height = 0;
  size_t bytes = 0;
};

// The support library's poll, with the bound as a duration.
template <typename F>
bool Eventually(F done, std::chrono::milliseconds bound) {
  return nimbotest::Eventually(done, static_cast<int>(bound.count()));
}

}  // namespace partytest
}  // namespace corvid

#endif  // RTCGST_TESTS_PARTY_H
