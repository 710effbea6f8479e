// QMRTCMediaSdk::QMRTCMediaConnection, of the media connection layer
// (media/connection), over the RTC library surface (media/rtc). The
// projection drives it directly; the meeting library reaches it only through
// the framework layer's class of the same name, qmrtc::QMRTCMediaConnection
// (media/framework, qmrtc/qmrtcmediaconnection.h), which wraps it.
//
// The media connection of one meeting with the media server: it owns its
// signalling connection and the websocket transport under it, drives the
// media provider's peer connection, keeps the local and remote streams, runs
// the offer/answer and candidate exchange, queues stream operations while a
// negotiation is in flight, rewrites every local description before it is
// set and sent, carries the data-channel messages and the statistics, and
// turns every signalling and library event into a numbered event for its
// owner (rtcmedia/connection_events.h).
//
// Threads: every operation may be called from any thread. Calls arrive from
// the owner, the transport's I/O thread, the signalling's timers, the
// library's threads and the foundation's global queue (queued stream
// operations, data-channel sends, the camera switch). One mutex guards the
// connection's state and is never held while the library, the provider, the
// signalling or the owner is called (except the signalling-state test before
// a stream operation is queued). Events are raised on the thread that caused
// them; the owner must not delete the connection from inside an event.
//
// Destruction closes the connection to every caller first: calls already
// inside finish, later ones (library callbacks, queued tasks, completions)
// do nothing. Then the signalling is disconnected, renderers are detached,
// the provider's peer connection is taken out and released, the transport
// and the signalling are deleted and only then the streams.
//
// Received input of any shape gives a defined result and a log line: every
// boundary (signalling callback, library callback, data-channel message)
// reads members by type and catches, logs and drops what still throws.
#ifndef RTCMEDIA_MEDIA_CONNECTION_H
#define RTCMEDIA_MEDIA_CONNECTION_H

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "rtc/peer_connection.h"
#include "rtcmedia/connection_events.h"
#include "rtcmedia/media_device_list.h"
#include "rtcmedia/media_stream.h"
#include "rtcmedia/media_transport.h"
#include "rtcmedia/signaling_connection.h"
#include "runtime/rtc_log_service.h"

namespace QMRTCMediaSdk {

class CallGate;
class LibraryCallbackHub;
struct DescriptionRewriteInputs;

class QMRTCMediaConnectionEventCallback {
 public:
  virtual ~QMRTCMediaConnectionEventCallback() = default;
  // data: as kQMRTCConnectionEvents says for the code; valid during the call.
  virtual void OnConnectionEvent(int32_t code, void* data) = 0;
};

class QMRTCMediaConnection : public QMRTCMediaSignalingConnectionCallback,
                             public corvid::RTCMediaCallback {
 public:
  // The mode in which no "create" is sent: the first registration alone
  // connects.
  static constexpr int32_t kModeNoCreate = 2;
  // The streams one "newStream" may announce: those after these are ignored
  // (logged), so a server cannot make the meeting subscribe without end.
  static constexpr size_t kMaxStreamsAnnounced = 64;

  using StatsCallback = std::function<void(const nlohmann::json& report)>;

  // configuration: {"rtcWsRegInfo": the transport's settings, "bizInfo":
  // the signalling's, "bizHeader", "iceServices": [{"url", "username",
  // "credential"}], "cm_mouse_stream_flag": 1 for the cursor line}. The
  // connection owns transport from now on; without one it makes one from
  // "rtcWsRegInfo". Nothing is sent and no peer connection is made yet.
  // Throws (the JSON library's type error, or the signalling's error for a
  // missing "traceId") when the settings cannot be used; a given transport
  // is deleted then.
  QMRTCMediaConnection(const nlohmann::json& configuration, int32_t mode, bool legacyDataChannel,
                       bool simulcast, QMRTCMediaTransport* transport);
  ~QMRTCMediaConnection();
  QMRTCMediaConnection(const QMRTCMediaConnection&) = delete;
  QMRTCMediaConnection& operator=(const QMRTCMediaConnection&) = delete;

  // Stores callback (not owned; events before it are dropped) and connects
  // the signalling.
  void Start(QMRTCMediaConnectionEventCallback* callback);
  void SetCmMeetingFlag(bool cmMeeting);
  // Process-wide: installs service in QMRTCLogServiceSingleton.
  void SetLogService(QMRTCLogService* service);

  // Publishes a local stream. While a negotiation is in flight the stream
  // waits in the add queue; once filed under its id the connection owns it
  // (a stream whose id is already filed, or one added without a peer
  // connection, stays the caller's).
  void AddLocalStream(QMRTCMediaStream* stream);
  // Releases a local stream's media and deletes the stream filed under its
  // id (the caller's pointer is gone when it was that one). Queued while
  // negotiating; nothing without a peer connection or for null.
  void RemoveLocalStream(QMRTCMediaStream* stream);
  // A stream with media gives event 4 and nothing is sent; otherwise the
  // local description is set again and "subscribe" goes out. Queued while
  // negotiating.
  void subscribeStream(QMRTCMediaStream* stream);
  // Nothing for null or a local stream; otherwise as subscribeStream with
  // "unsubscribe".
  void unsubscribeStream(QMRTCMediaStream* stream);

  // No more offers and statistics; the signalling sends "hangup".
  void Hangup();
  void Disconnect();
  // The end of the connection's media: from here on no event reaches the
  // owner and nothing of the library runs in it; the signalling is
  // disconnected, the streams' renderers detached and the streams deleted,
  // and the provider's peer connection, when it is this connection's, taken
  // out and released (its pipeline comes down without the caller waiting for
  // it). Every later operation does nothing. Once; destruction does it too.
  // REQUIRES: not from inside an event of this connection.
  void Close();
  // Releases the provider's screen track when it has a peer connection.
  void StopLocalMedia();
  // An offer with an ICE restart.
  void Renegotiate();
  void CreateOffer();
  void CreateAnswer();

  // Statistics: the report arrives later through OnStatsReport and goes to
  // the callback (an empty one disables delivery) on the library's thread.
  void GetStats();
  void SetStatsCallback(StatsCallback callback);

  // Sent from the global queue; the caller does not wait.
  void SendDataChannelText(const std::string& text);
  void RequestHdVideo(const std::string& feedId);

  // A "modify" of the stream's media switches; nothing for null.
  void ModifyStream(QMRTCMediaStream* stream, bool video);
  // Switches the camera of the first local camera stream, on the global queue.
  void SwitchCamera(const MediaDevice& device);

  // Streams stay the connection's; the pointers are valid until the stream
  // is removed (a remote one when its track goes, event 6).
  QMRTCMediaStream* FindStream(const std::string& id);
  QMRTCMediaStream* FindRemoteStreamByTrack(const corvid::VideoTrackHandle& track);
  // Detaches renderers from and deletes every stream, then releases the
  // provider's local media.
  void ClearStreams();
  corvid::VideoTrackHandle GetLocalVideoTrack();
  void SetConfigIntVar(int variable, int value);
  int GetConfigIntVar(int variable);
  // Makes the provider's peer connection, with this connection's callbacks,
  // unless the connection holds one.
  void EnsurePeerConnection();

  // The local description rewrite of a library SDP, from the connection's
  // local streams (in id order), flags and configuration: the Opus
  // parameters agreed with remote, a stream line after "a=msid-semantic"
  // per stream, the cursor line, and simulcast when asked for. The payload
  // renumbering is separate (RenumberVideoPayloads). Linear in the text.
  std::string RewriteLocalDescription(const std::string& sdp, const std::string& remote);
  // One stream's lines: "a=vorlen: <mtype> <id>" after the "a=msid-semantic"
  // line, the legacy data-channel profile, and "a=x-cursor" at the end for a
  // cm meeting with "cm_mouse_stream_flag" 1. Text after the last CR LF is
  // dropped.
  std::string AddStreamLines(const std::string& text, const std::string& streamId,
                             const std::string& mtype);
  static std::string ApplySimulcast(const std::string& text);
  // The library's video payload list and its 29-line block in the fixed
  // numbering, both or neither: a description that lacks either comes back
  // unchanged.
  static std::string RenumberVideoPayloads(const std::string& text);

  // Whether the SSRC in a report id (between its first and last five
  // characters) occurs in the local (send) or remote description.
  bool IsSsrcNegotiated(const std::string& reportId, bool send);
  // The video track id of the first local camera stream, or screen stream;
  // empty without one.
  std::string GetLocalVideoTrackId();
  std::string GetLocalScreenTrackId();

  // For tests: the connection's own signalling (its timers' passes on a
  // ManualClock), valid while the connection lives.
  QMRTCMediaSignalingConnection* signaling() { return signaling_.get(); }
  // For tests: the signalling-state changes whose pass over the queues has
  // run on the global queue.
  uint64_t SignalingChangesHandled() const { return signalingChangesHandled_.load(); }

  // What was set and sent last, and the last remote description.
  std::string LocalDescription();
  std::string RemoteDescription();

  // Signalling callbacks.
  void OnSignalingConnected(bool ok) override;
  void GetRemoteSdp(const std::string& sdp, const std::string& sdpType,
                    const nlohmann::json& message) override;
  void GetRemoteCandidate(const nlohmann::json& message) override;
  void GetStreamChange(const nlohmann::json& message, bool added) override;
  void GetRemoteAnswer(const std::string& sdp, bool isAnswer) override;
  void OnErrorResponse(const nlohmann::json& message) override;
  void OnHangup(const nlohmann::json& message, bool fromPeer) override;
  void OnSignalingLost(const nlohmann::json& message) override;
  void OnNetGrade(const nlohmann::json& message) override;
  void OnNetWeak(const nlohmann::json& message) override;
  void OnCloseVideo(const nlohmann::json& message) override;
  void OnOpenVideo(const nlohmann::json& message) override;
  void OnSignalingStatus(const nlohmann::json& status) override;
  void OnSignalingOpenState(bool isOpen) override;

  // Library callbacks.
  void OnGetLocalDescriptionSuccess(const std::string& sdp, const std::string& context) override;
  void onGetLocalDescriptionFailed() override;
  void OnLocalCandidate(const std::string& candidate) override;
  void OnAddProjectionTrackSuccess() override;
  void onSetRemoteSdpResult(bool ok) override;
  void OnAddRemoteVideoTrack(const corvid::VideoTrackHandle& track, const std::string& id) override;
  void OnRemoveRemoteVideoTrack(const corvid::VideoTrackHandle& track) override;
  void OnSignalingChange(int state) override;
  void OnIceConnectionChange(int state) override;
  void OnIceGatheringChange(int state) override;
  void OnRenegotiationNeeded(int value) override;
  void OnIceCandidate(const std::string& candidate, const std::string& sdpMid,
                      int sdpMLineIndex) override;
  void onRemoteDataChannelCreated() override;
  void ReceiveMsgFromRemoteDataChannel(const std::string& data) override;
  void OnDataChannelStateChange(int state) override;
  void OnDeviceChange() override;
  void OnStatsReport(const corvid::StatsReportHandle& report) override;
  void OnNotifyUiWebRtcMsg(int type) override;

 private:
  using StreamMap = std::map<std::string, std::unique_ptr<QMRTCMediaStream>>;
  enum class QueuedOp { kAdd, kRemove, kSubscribe, kUnsubscribe };

  // Runs body inside the gate, catching and logging what it throws.
  template <typename Body>
  void Guarded(const char* what, Body&& body);
  void Raise(int32_t code, void* data);
  void RaiseText(int32_t code, const std::string& text);
  void RaiseFixed(QMRTCFixedEventText which);

  // Under mu_: the provider's peer connection is negotiating; false without
  // one (*none set).
  static bool Negotiating(corvid::PeerConnectionInterface* pc);
  void SetLocalAndSend(const std::string& description);
  void SetLocalForStream(QMRTCMediaStream* stream, bool subscribe);
  void RunQueued(int state);
  void HandleRemoteCandidate(const nlohmann::json& message);
  void HandleIce(int state);
  void HandleDataChannelMessage(const std::string& data);
  void HandleStatsReport(const corvid::StatsReportHandle& report);
  DescriptionRewriteInputs RewriteInputsNow();
  // Under mu_.
  std::string TrackIdLocked(bool screen) const;
  bool IsSsrcNegotiatedLocked(const std::string& reportId, bool send) const;
  void PurgeQueuesLocked(const QMRTCMediaStream* stream);
  // Outside mu_: detaches renderers, then deletes the streams.
  static void FreeStreams(std::vector<std::unique_ptr<QMRTCMediaStream>> streams);
  std::vector<std::unique_ptr<QMRTCMediaStream>> TakeAllStreams();

  // Closed (Close ran): the public operations do nothing.
  bool Closed() const { return closed_.load(); }

  const std::shared_ptr<CallGate> gate_;
  const std::shared_ptr<LibraryCallbackHub> hub_;
  std::atomic<bool> closed_{false};
  std::atomic<bool> connected_{false};  // OnSignalingConnected acted

  std::mutex mu_;
  std::unique_ptr<QMRTCMediaTransport> transport_;
  StreamMap remoteStreams_;
  StreamMap localStreams_;
  std::unique_ptr<QMRTCMediaSignalingConnection> signaling_;
  QMRTCMediaConnectionEventCallback* eventCallback_ = nullptr;
  std::weak_ptr<corvid::PeerConnectionInterface> peerConnection_;
  const bool legacyDataChannel_;
  const int32_t mode_;
  const bool sendCreate_;
  std::string localDescription_;
  std::string remoteDescription_;
  const nlohmann::json configuration_;
  const bool simulcast_;
  bool iceSettled_ = false;
  StatsCallback statsCallback_;
  bool hungUp_ = false;
  bool firstOffer_ = true;
  bool cmMeeting_ = false;
  bool remoteDescriptionApplied_ = false;
  int32_t lastDataChannelSeq_ = 0;
  std::deque<QMRTCMediaStream*> addQueue_;
  std::deque<QMRTCMediaStream*> removeQueue_;
  std::deque<QMRTCMediaStream*> subscribeQueue_;
  std::deque<QMRTCMediaStream*> unsubscribeQueue_;
  // A (un)subscribe offer on its way: being set, or set and sent. The state
  // is still stable while it is being set, so a second stream asked for
  // meanwhile would send a second offer whose answer finds the state stable
  // and is refused: it waits in its queue instead, until the answer is
  // applied or refused, or the state returns to stable after the offer.
  enum class StreamOffer { kNone, kSetting, kSent };
  StreamOffer streamOffer_ = StreamOffer::kNone;
  // The stream offer, when it is in the state given, is over: its local
  // description was refused (kSetting), or its answer applied or refused
  // (kSent); the queues go on. A remote description's result while the offer
  // is still being set is another offer's answer (the join's).
  void StreamOfferSettled(StreamOffer from);
  nlohmann::json pendingRemoteCandidate_;
  std::atomic<uint64_t> signalingChangesHandled_{0};
};

}  // namespace QMRTCMediaSdk

#endif  // RTCMEDIA_MEDIA_CONNECTION_H
