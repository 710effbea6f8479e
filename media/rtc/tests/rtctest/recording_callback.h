// A library callback that writes down every call as one line ("OnSignalingChange
// 1") with the thread it came on, keeps the last description, remote track and
// statistics report, and lets the test wait for lines.
#ifndef RTCTEST_RECORDING_CALLBACK_H
#define RTCTEST_RECORDING_CALLBACK_H

#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "nimbotest/recorder.h"
#include "rtc/peer_connection.h"

namespace rtctest {

// Each override turns its arguments into one line and passes it to Add, which notes the thread and
// then hands the line to the recorder. Overrides that carry a description, track or report store
// it under mu_ before they add the line, so a test woken by Wait finds the matching value in
// place. The getters take the same lock and return copies, and may be called while the
// connection's thread is still writing.
class RecordingCallback : public corvid::RTCMediaCallback {
 public:
  nimbotest::Recorder<std::string> lines;

  // The lines that begin with prefix, in order.
  std::vector<std::string> Lines(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& l : lines.Snapshot()) {
      // A line shorter than the prefix does not match, and an empty prefix matches them all. A
      // prefix may catch more than one kind of line: "OnRenegotiationNeeded" takes every value
      // that follows it.
      if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
    }
    return out;
  }
  bool Wait(const std::string& line, size_t count = 1, int ms = 5000) const {
    // Compares whole lines, unlike Lines. The count runs over all that was recorded since the
    // start, so waiting for a repeat means asking for 2, not for 1 again.
    return lines.WaitCountIf([&](const std::string& l) { return l == line; }, count, ms);
  }
  std::set<std::thread::id> Threads() const {
    std::lock_guard<std::mutex> lock(mu_);
    return threads_;
  }
  std::string LastDescription() const {
    std::lock_guard<std::mutex> lock(mu_);
    return description_;
  }
  corvid::VideoTrackHandle LastRemoteTrack() const {
    std::lock_guard<std::mutex> lock(mu_);
    return remoteTrack_;
  }
  // Every remote track announced, in order.
  std::vector<corvid::VideoTrackHandle> RemoteTracks() const {
    std::lock_guard<std::mutex> lock(mu_);
    return remoteTracks_;
  }
  corvid::StatsReportHandle LastReport() const {
    std::lock_guard<std::mutex> lock(mu_);
    return report_;
  }

  void OnGetLocalDescriptionSuccess(const std::string& sdp, const std::string& context) override {
    {
      // The block ends the lock before Add, which takes mu_ itself; the mutex is not recursive, so
      // holding it across the call would hang.
      std::lock_guard<std::mutex> lock(mu_);
      description_ = sdp;
    }
    Add("OnGetLocalDescriptionSuccess " + context);
  }
  void onGetLocalDescriptionFailed() override { Add("onGetLocalDescriptionFailed"); }
  void OnLocalCandidate(const std::string& c) override { Add("OnLocalCandidate " + c); }
  void OnAddProjectionTrackSuccess() override { Add("OnAddProjectionTrackSuccess"); }
  void onSetRemoteSdpResult(bool ok) override { Add(std::string("onSetRemoteSdpResult ") + (ok ? "1" : "0")); }
  void OnAddRemoteVideoTrack(const corvid::VideoTrackHandle& track, const std::string& id) override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      // Holds the newest track only, while the list below keeps them all. A removal clears
      // neither.
      remoteTrack_ = track;
      remoteTracks_.push_back(track);
    }
    Add("OnAddRemoteVideoTrack " + id);
  }
  void OnRemoveRemoteVideoTrack(const corvid::VideoTrackHandle& track) override {
    // The line tells only whether a handle came with the call, not which track it was.
    Add(std::string("OnRemoveRemoteVideoTrack ") + (track != nullptr ? "track" : "null"));
  }
  void OnSignalingChange(int s) override { Add("OnSignalingChange " + std::to_string(s)); }
  void OnIceConnectionChange(int s) override { Add("OnIceConnectionChange " + std::to_string(s)); }
  void OnIceGatheringChange(int s) override { Add("OnIceGatheringChange " + std::to_string(s)); }
  void OnIceCandidate(const std::string& c, const std::string& mid, int index) override {
    // The mid and index go before the candidate, whose text has spaces of its own: "OnIceCandidate
    // 0 0 candidate:1 ...".
    Add("OnIceCandidate " + mid + " " + std::to_string(index) + " " + c);
  }
  void ReservedCallback() override { Add("ReservedCallback"); }
  void OnRenegotiationNeeded(int v) override { Add("OnRenegotiationNeeded " + std::to_string(v)); }
  void onRemoteDataChannelCreated() override { Add("onRemoteDataChannelCreated"); }
  void ReceiveMsgFromRemoteDataChannel(const std::string& data) override {
    Add("ReceiveMsgFromRemoteDataChannel " + data);
  }
  void OnDataChannelStateChange(int s) override { Add("OnDataChannelStateChange " + std::to_string(s)); }
  void OnDeviceChange() override { Add("OnDeviceChange"); }
  void OnStatsReport(const corvid::StatsReportHandle& report) override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      report_ = report;
    }
    Add("OnStatsReport");
  }
  void OnNotifyUiWebRtcMsg(int type) override { Add("OnNotifyUiWebRtcMsg " + std::to_string(type)); }

 private:
  void Add(const std::string& line) {
    {
      // The thread is noted before the line is added, so whoever sees the line also finds its
      // thread in Threads.
      std::lock_guard<std::mutex> lock(mu_);
      threads_.insert(std::this_thread::get_id());
    }
    lines.Add(line);
  }

  // Mutable so that the const getters can lock it.
  mutable std::mutex mu_;
  std::set<std::thread::id> threads_;
  std::string description_;
  corvid::VideoTrackHandle remoteTrack_;
  std::vector<corvid::VideoTrackHandle> remoteTracks_;
  corvid::StatsReportHandle report_;
};

}  // namespace rtctest

#endif  // RTCTEST_RECORDING_CALLBACK_H
