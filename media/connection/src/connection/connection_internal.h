// What the media connection's files share: the guarded entry, the object the
// library calls, the inputs of the description rewrite.
#ifndef RTCMEDIA_SRC_CONNECTION_CONNECTION_INTERNAL_H
#define RTCMEDIA_SRC_CONNECTION_CONNECTION_INTERNAL_H

#include <glog/logging.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "connection/call_gate.h"
#include "rtcmedia/media_connection.h"

// The connection layer's own names stay inside the library.
#pragma GCC visibility push(hidden)
namespace QMRTCMediaSdk {

// What escapes body is logged and dropped.
template <typename Body>
void RunCatching(const char* what, Body&& body) {
  try {
    body();
  } catch (const std::exception& e) {
    LOG(ERROR) << what << " dropped: " << e.what();
  } catch (...) {
    LOG(ERROR) << what << " dropped";
  }
}

template <typename Body>
void QMRTCMediaConnection::Guarded(const char* what, Body&& body) {
  CallGate::Entry entry(*gate_);
  if (entry) RunCatching(what, body);
}

// Runs body on the foundation's global queue unless the gate has closed by
// then; the queue's blocks must not throw.
void PostGated(const std::shared_ptr<CallGate>& gate, const char* what, std::function<void()> body);

// The callback the library holds. It may have to outlive the connection (a
// peer connection still held elsewhere when the connection goes), so it
// reaches the connection only through the gate.
class LibraryCallbackHub final : public corvid::RTCMediaCallback {
 public:
  LibraryCallbackHub(std::shared_ptr<CallGate> gate, QMRTCMediaConnection* owner)
      : gate_(std::move(gate)), owner_(owner) {}

  void OnGetLocalDescriptionSuccess(const std::string& sdp, const std::string& context) override {
    Forward([&](QMRTCMediaConnection& c) { c.OnGetLocalDescriptionSuccess(sdp, context); });
  }
  void onGetLocalDescriptionFailed() override {
    Forward([](QMRTCMediaConnection& c) { c.onGetLocalDescriptionFailed(); });
  }
  void OnLocalCandidate(const std::string& candidate) override {
    Forward([&](QMRTCMediaConnection& c) { c.OnLocalCandidate(candidate); });
  }
  void OnAddProjectionTrackSuccess() override {
    Forward([](QMRTCMediaConnection& c) { c.OnAddProjectionTrackSuccess(); });
  }
  void onSetRemoteSdpResult(bool ok) override {
    Forward([&](QMRTCMediaConnection& c) { c.onSetRemoteSdpResult(ok); });
  }
  void OnAddRemoteVideoTrack(const corvid::VideoTrackHandle& track,
                             const std::string& id) override {
    Forward([&](QMRTCMediaConnection& c) { c.OnAddRemoteVideoTrack(track, id); });
  }
  void OnRemoveRemoteVideoTrack(const corvid::VideoTrackHandle& track) override {
    Forward([&](QMRTCMediaConnection& c) { c.OnRemoveRemoteVideoTrack(track); });
  }
  void OnSignalingChange(int state) override {
    Forward([&](QMRTCMediaConnection& c) { c.OnSignalingChange(state); });
  }
  void OnIceConnectionChange(int state) override {
    Forward([&](QMRTCMediaConnection& c) { c.OnIceConnectionChange(state); });
  }
  void OnIceGatheringChange(int state) override {
    Forward([&](QMRTCMediaConnection& c) { c.OnIceGatheringChange(state); });
  }
  void OnIceCandidate(const std::string& candidate, const std::string& sdpMid,
                      int sdpMLineIndex) override {
    Forward([&](QMRTCMediaConnection& c) { c.OnIceCandidate(candidate, sdpMid, sdpMLineIndex); });
  }
  void ReservedCallback() override {}
  void OnRenegotiationNeeded(int value) override {
    Forward([&](QMRTCMediaConnection& c) { c.OnRenegotiationNeeded(value); });
  }
  void onRemoteDataChannelCreated() override {
    Forward([](QMRTCMediaConnection& c) { c.onRemoteDataChannelCreated(); });
  }
  void ReceiveMsgFromRemoteDataChannel(const std::string& data) override {
    Forward([&](QMRTCMediaConnection& c) { c.ReceiveMsgFromRemoteDataChannel(data); });
  }
  void OnDataChannelStateChange(int state) override {
    Forward([&](QMRTCMediaConnection& c) { c.OnDataChannelStateChange(state); });
  }
  void OnDeviceChange() override {
    Forward([](QMRTCMediaConnection& c) { c.OnDeviceChange(); });
  }
  void OnStatsReport(const corvid::StatsReportHandle& report) override {
    Forward([&](QMRTCMediaConnection& c) { c.OnStatsReport(report); });
  }
  void OnNotifyUiWebRtcMsg(int type) override {
    Forward([&](QMRTCMediaConnection& c) { c.OnNotifyUiWebRtcMsg(type); });
  }

 private:
  template <typename F>
  void Forward(F&& call) {
    CallGate::Entry entry(*gate_);
    if (entry) call(*owner_);
  }

  const std::shared_ptr<CallGate> gate_;
  QMRTCMediaConnection* const owner_;
};

// Keeps a hub alive while the peer connection that may call it lives on
// after its connection.
void RetireHub(std::weak_ptr<corvid::PeerConnectionInterface> pc,
               std::shared_ptr<LibraryCallbackHub> hub);

struct DescriptionRewriteInputs {
  struct Stream {
    std::string id;
    std::string mtype;
    bool video = false;
  };
  std::vector<Stream> streams;  // in id order
  bool simulcast = false;
  bool legacyDataChannel = false;
  bool cursor = false;  // "cm_mouse_stream_flag" 1 in a cm meeting
};

// The rewrite itself, a pure function of its inputs.
std::string RewriteDescription(const std::string& sdp, const std::string& remote,
                               const DescriptionRewriteInputs& inputs);
std::string StreamLines(const std::string& text, const std::string& streamId,
                        const std::string& mtype, bool legacyDataChannel, bool cursor);

}  // namespace QMRTCMediaSdk
#pragma GCC visibility pop

#endif  // RTCMEDIA_SRC_CONNECTION_CONNECTION_INTERNAL_H
