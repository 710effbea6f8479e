/*
 * Drives one media session between its owner, the signalling link and the peer connection kept by
 * the shared provider. After Start, the link's report creates the peer connection; local
 * descriptions then come back through the library callbacks, are rewritten, set and sent, and
 * remote ones arrive through the signalling callbacks. Stream operations that meet a running
 * negotiation wait in four queues, from which RunQueued takes one entry per stable state. mu_
 * guards the streams, queues and negotiation flags and is released before an event goes to the
 * owner. Close shuts the gate first, so that work still posted finds it closed.
 */
#include "rtcmedia/media_connection.h"

#include <glog/logging.h>

#include <utility>

#include "connection/connection_internal.h"
#include "foundation/queue.h"
#include "rtcmedia/media_provider.h"
#include "rtcutils/json_reads.h"
#include "runtime/json_text.h"
#include "redact/log_escape.h"

namespace QMRTCMediaSdk {
namespace {

using nlohmann::json;

// One provider serves all connections, so the peer connection it holds may belong to a later
// connection than the caller.
QMRTCMediaprovider* ConnectionProvider() { return QMRTCMediaprovider::GetInstance(); }

corvid::OfferAnswerOptions DefaultOptions() { return corvid::OfferAnswerOptions(); }

// The second flag is the library's ICE-restart switch.
corvid::OfferAnswerOptions IceRestartOptions() {
  // Used by Renegotiate; ordinary offers and answers go out with the defaults. An ICE restart
  // makes both sides exchange new credentials and gather candidates again.
  corvid::OfferAnswerOptions o;
  o.word1 = 1;
  o.word2 = 1;
  o.flag1 = true;
  o.iceRestart = true;
  o.flag3 = true;
  o.flag4 = false;
  return o;
}

// The result is owned by the connection either way: a given pointer is taken over, and the caller
// must not delete it. Without one, a WebSocket transport is made from the rtcWsRegInfo part of the
// configuration.
std::unique_ptr<QMRTCMediaTransport> OwnTransport(QMRTCMediaTransport* given,
                                                  const json& configuration) {
  if (given != nullptr) {
    given->set_given_from_outside(true);
    return std::unique_ptr<QMRTCMediaTransport>(given);
  }
  auto made = std::make_unique<QMRTCMediaTransportWebSocket>(
      JsonMember(configuration, "rtcWsRegInfo"), nullptr, nullptr);
  made->set_given_from_outside(false);
  return made;
}

// Hubs whose peer connection outlived their connection, until it goes.
struct RetiredHub {
  // Weak, so that the list does not keep the peer connection alive itself; its expiry is the sign
  // that the hub can go.
  std::weak_ptr<corvid::PeerConnectionInterface> pc;
  // Owning, because the peer connection was created with a bare pointer to the hub, which must
  // live at least as long.
  std::shared_ptr<LibraryCallbackHub> hub;
};
std::mutex& RetiredMutex() {
  // Allocated and not freed, as is the list below, so both can still be used while statics are
  // destroyed at exit.
  static auto* mu = new std::mutex();
  return *mu;
}
std::vector<RetiredHub>& Retired() {
  static auto* hubs = new std::vector<RetiredHub>();
  return *hubs;
}

}  // namespace

// Drops the entries whose peer connection has gone, then files the new one. The sweep happens here
// alone, so a hub can stay until the next connection retires.
void RetireHub(std::weak_ptr<corvid::PeerConnectionInterface> pc,
               std::shared_ptr<LibraryCallbackHub> hub) {
  // Declared before the lock and therefore destroyed after it: the dropped hubs are freed with the
  // mutex already released.
  std::vector<RetiredHub> gone;
  std::lock_guard<std::mutex> lock(RetiredMutex());
  std::vector<RetiredHub>& hubs = Retired();
  for (auto it = hubs.begin(); it != hubs.end();) {
    if (it->pc.expired()) {
      gone.push_back(std::move(*it));
      it = hubs.erase(it);
    } else {
      ++it;
    }
  }
  hubs.push_back({std::move(pc), std::move(hub)});
}

// Runs the body later on the global queue. The closure shares ownership of the gate, so the gate
// exists even if the connection is gone by then. what is kept as a bare pointer and must outlive
// the queued work; callers pass literals.
void PostGated(const std::shared_ptr<CallGate>& gate, const char* what,
               std::function<void()> body) {
  foundation::Queue::global().async([gate, what, body = std::move(body)] {
    // The entry is held while the body runs. Bodies capture the connection as a bare this, so
    // without a granted entry they must not run.
    CallGate::Entry entry(*gate);
    if (entry) RunCatching(what, body);
  });
}

QMRTCMediaConnection::QMRTCMediaConnection(const json& configuration, int32_t mode,
                                           bool legacyDataChannel, bool simulcast,
                                           QMRTCMediaTransport* transport)
    : gate_(std::make_shared<CallGate>()),
      hub_(std::make_shared<LibraryCallbackHub>(gate_, this)),
      transport_(OwnTransport(transport, configuration)),
      legacyDataChannel_(legacyDataChannel),
      mode_(mode),
      sendCreate_(mode != kModeNoCreate),
      configuration_(configuration),
      simulcast_(simulcast) {
  // Built in the body because it needs the finished transport_ and sendCreate_. Connecting is left
  // to Start, which first stores the callback.
  signaling_ = std::make_unique<QMRTCMediaSignalingConnection>(
      transport_.get(), sendCreate_ ? 1 : 0, JsonMember(configuration, "bizInfo"),
      JsonMember(configuration, "bizHeader"), this);
}

QMRTCMediaConnection::~QMRTCMediaConnection() {
  // Does nothing if the owner has closed already. The transport is then released explicitly before
  // the signalling object that was given a pointer to it.
  Close();
  transport_.reset();
  signaling_.reset();
}

void QMRTCMediaConnection::Close() {
  // The exchange lets one caller through; a second one returns at once, possibly before the first
  // has finished.
  if (closed_.exchange(true)) return;
  // Nothing runs in the connection from here on.
  gate_->Close();
  signaling_->Disconnect();
  // Held in a local until Close returns, so the streams are destroyed after the peer connection
  // has been taken from the provider.
  std::vector<std::unique_ptr<QMRTCMediaStream>> streams = TakeAllStreams();
  // Renderers leave while the peer connection can still detach them.
  for (const auto& stream : streams) stream->RemoveAllRenderers();
  std::weak_ptr<corvid::PeerConnectionInterface> ours;
  {
    std::lock_guard<std::mutex> lock(mu_);
    ours = peerConnection_;
  }
  // Only this connection's: a later one's may be in the provider already.
  ConnectionProvider()->TakePeerConnection(ours).reset();
  // If the provider held the last reference, the peer connection died in the line above and the
  // hub can go with this object. If someone else still holds one, the library may yet call the
  // hub, so it is parked.
  if (!ours.expired()) RetireHub(ours, hub_);
}

// ---- events ----

void QMRTCMediaConnection::Raise(int32_t code, void* data) {
  if (FindConnectionEvent(code) == nullptr) {
    LOG(ERROR) << "no event " << code;
    return;
  }
  // Copied under the lock and called without it, so the owner may call back into the connection
  // from its handler; mu_ would deadlock otherwise. data is lent for the length of the call.
  QMRTCMediaConnectionEventCallback* callback;
  {
    std::lock_guard<std::mutex> lock(mu_);
    callback = eventCallback_;
  }
  if (callback != nullptr) callback->OnConnectionEvent(code, data);
}

void QMRTCMediaConnection::RaiseText(int32_t code, const std::string& text) {
  // The callback takes a non-const pointer, so it gets a private copy. The text ends with a null
  // and is gone once the handler returns; an owner that needs it longer must copy it.
  std::string copy = text;
  Raise(code, copy.data());
}

void QMRTCMediaConnection::RaiseFixed(QMRTCFixedEventText which) {
  // No stop at the first match: each row filed under this value raises its own event.
  for (const QMRTCFixedEventTextRow& row : kQMRTCFixedEventTexts)
    if (row.which == which) RaiseText(row.code, row.text);
}

// ---- the owner's operations ----

void QMRTCMediaConnection::Start(QMRTCMediaConnectionEventCallback* callback) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    eventCallback_ = callback;
  }
  // After the callback is stored, so that the first report of the link already finds it.
  signaling_->Connect();
}

void QMRTCMediaConnection::SetCmMeetingFlag(bool cmMeeting) {
  std::lock_guard<std::mutex> lock(mu_);
  // Read at the next rewrite; a description already stored keeps its lines.
  cmMeeting_ = cmMeeting;
}

void QMRTCMediaConnection::SetLogService(QMRTCLogService* service) {
  // The service is set on a singleton, so it applies beyond this connection.
  QMRTCLogServiceSingleton::instance()->SetService(service);
}

bool QMRTCMediaConnection::Negotiating(corvid::PeerConnectionInterface* pc) {
  // Anything but stable counts, the closed state included. pc must not be null.
  return pc->GetSignalingState() != corvid::kSignalingStable;
}

void QMRTCMediaConnection::EnsurePeerConnection() {
  if (Closed()) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Expired covers both cases: none was made yet, or the provider has let go of it. If creation
    // yields nothing, the pointer stays expired and the next call tries again.
    if (!peerConnection_.expired()) return;
  }
  // Called without mu_, since the library receives the hub here and its callbacks take that lock.
  QMRTCMediaprovider::PeerConnection pc = ConnectionProvider()->CreatePeerConnection(
      JsonMember(configuration_, "iceServices"), hub_.get());
  std::lock_guard<std::mutex> lock(mu_);
  peerConnection_ = pc;
}

// Takes ownership once the stream is filed in localStreams_. On an early return, or while the
// stream waits in the queue, it still belongs to the caller. A stream whose id is filed already is
// not taken over, yet is published.
void QMRTCMediaConnection::AddLocalStream(QMRTCMediaStream* stream) {
  if (Closed()) return;
  if (stream == nullptr) return;
  EnsurePeerConnection();
  QMRTCMediaprovider::PeerConnection pc = ConnectionProvider()->GetPeerConnection();
  if (pc == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Tested and queued under one hold of mu_. A stable state reported in between makes RunQueued
    // wait for the lock, and it then finds the entry.
    if (Negotiating(pc.get())) {
      addQueue_.push_back(stream);
      return;
    }
    if (localStreams_.count(stream->id()) == 0)
      localStreams_.emplace(stream->id(), std::unique_ptr<QMRTCMediaStream>(stream));
  }
  // After filing, because OnRenegotiationNeeded makes no offer while localStreams_ is empty, and
  // outside mu_, because that callback takes it.
  stream->Publish();
}

void QMRTCMediaConnection::RemoveLocalStream(QMRTCMediaStream* stream) {
  if (Closed()) return;
  if (stream == nullptr) return;
  QMRTCMediaprovider::PeerConnection pc = ConnectionProvider()->GetPeerConnection();
  if (pc == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (Negotiating(pc.get())) {
      removeQueue_.push_back(stream);
      return;
    }
  }
  // Done before the lookup, so a stream that was not filed is released too; its object then stays
  // with the caller.
  stream->ReleaseLocal();
  // Declared before the lock, so the stream is destroyed after mu_ is released. A caller's pointer
  // to the filed stream is dead after this call.
  std::unique_ptr<QMRTCMediaStream> gone;
  std::lock_guard<std::mutex> lock(mu_);
  auto it = localStreams_.find(stream->id());
  if (it == localStreams_.end()) return;
  gone = std::move(it->second);
  localStreams_.erase(it);
  // The queues hold bare pointers; an entry left behind would later be run on a destroyed stream.
  PurgeQueuesLocked(gone.get());
}

void QMRTCMediaConnection::subscribeStream(QMRTCMediaStream* stream) {
  if (Closed()) return;
  if (stream == nullptr) return;
  // With media present there is nothing to negotiate: the owner gets the attached event at once
  // and no offer goes out.
  if (stream->HasMedia()) {
    Raise(kConnEventStreamMediaAttached, stream);
    return;
  }
  LOG(INFO) << "subscribeStream";
  SetLocalForStream(stream, true);
}

void QMRTCMediaConnection::unsubscribeStream(QMRTCMediaStream* stream) {
  if (Closed()) return;
  LOG(INFO) << "unsubscribeStream";
  if (stream == nullptr || stream->local()) return;
  SetLocalForStream(stream, false);
}

// Makes no new description: the stored one is set again and then sent with the stream's id.
// streamOffer_ goes from kNone to kSetting, to kSent once the library has accepted the text, and
// back to kNone when the exchange ends, which keeps a single such offer on its way.
void QMRTCMediaConnection::SetLocalForStream(QMRTCMediaStream* stream, bool subscribe) {
  QMRTCMediaprovider::PeerConnection pc = ConnectionProvider()->GetPeerConnection();
  if (pc == nullptr) return;
  std::string local;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (Negotiating(pc.get()) || streamOffer_ != StreamOffer::kNone) {
      (subscribe ? subscribeQueue_ : unsubscribeQueue_).push_back(stream);
      return;
    }
    // Claimed under the same hold as the test above, so two callers cannot both start an offer.
    streamOffer_ = StreamOffer::kSetting;
    local = localDescription_;
  }
  // The callback gets the id instead of the pointer, since the stream may be removed before the
  // library answers.
  const std::string id = stream->id();
  std::shared_ptr<CallGate> gate = gate_;
  ConnectionProvider()->SetLocalDescription(
      pc.get(), local, 0, [gate, this, local, id, subscribe](bool ok) {
        CallGate::Entry entry(*gate);
        if (!entry) return;
        const char* what = subscribe ? "subscribStream" : "unSubscribStream";
        LOG(INFO) << what << ", set local sdp " << (ok ? "success" : "failure")
                  << ",stream_id:" << id;
        if (!ok) {
          // Nothing was sent, so no answer will end this offer; it is ended here, or the queued
          // operations would go on waiting.
          StreamOfferSettled(StreamOffer::kSetting);
          return;
        }
        {
          std::lock_guard<std::mutex> lock(mu_);
          // Moved on before sending, so that even an immediate answer finds kSent, the state it
          // ends. If the streams were cleared meanwhile, the state is kNone already and stays so.
          if (streamOffer_ == StreamOffer::kSetting) streamOffer_ = StreamOffer::kSent;
        }
        RunCatching(what, [&] {
          if (subscribe)
            signaling_->Subscribe(local, id);
          else
            signaling_->Unsubscribe(local, id);
        });
      });
}

void QMRTCMediaConnection::Hangup() {
  if (Closed()) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Set before the request goes out: from here on OnRenegotiationNeeded makes no more offers.
    // The reply comes to OnHangup, which then drops the link.
    hungUp_ = true;
  }
  signaling_->Hangup();
}

void QMRTCMediaConnection::Disconnect() { signaling_->Disconnect(); }

void QMRTCMediaConnection::StopLocalMedia() {
  if (Closed()) return;
  if (ConnectionProvider()->GetPeerConnection() != nullptr) ConnectionProvider()->ReleaseScreen();
}

void QMRTCMediaConnection::Renegotiate() {
  if (Closed()) return;
  // The result does not come back here but through OnGetLocalDescriptionSuccess, where it is
  // rewritten, set and sent. Without a peer connection the request is dropped, not kept for later.
  if (ConnectionProvider()->GetPeerConnection() != nullptr)
    ConnectionProvider()->CreateOffer(IceRestartOptions());
}

void QMRTCMediaConnection::CreateOffer() {
  if (Closed()) return;
  if (ConnectionProvider()->GetPeerConnection() != nullptr)
    ConnectionProvider()->CreateOffer(DefaultOptions());
}

void QMRTCMediaConnection::CreateAnswer() {
  if (Closed()) return;
  if (ConnectionProvider()->GetPeerConnection() != nullptr)
    ConnectionProvider()->CreateAnswer(DefaultOptions());
}

void QMRTCMediaConnection::ModifyStream(QMRTCMediaStream* stream, bool video) {
  if (Closed()) return;
  if (stream == nullptr) return;
  // Goes out without a description. Audio is reported on in either case and video alone varies, as
  // in {"audio":true,"video":false,"streamId":"7"}.
  signaling_->SendModify("", {{"audio", true}, {"video", video}, {"streamId", stream->id()}});
}

void QMRTCMediaConnection::SwitchCamera(const MediaDevice& device) {
  if (Closed()) return;
  std::string id;
  bool found = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Takes the first local stream that is not a screen, in the order of the map. Just its id is
    // kept for the queued part.
    for (const auto& entry : localStreams_) {
      if (!entry.second->IsScreen()) {
        id = entry.first;
        found = true;
        break;
      }
    }
  }
  if (!found) return;
  // Found again on the queue: the stream may have gone meanwhile.
  PostGated(gate_, "SwitchCamera", [this, id, camera = device.id] {
    QMRTCMediaStream* stream = nullptr;
    {
      std::lock_guard<std::mutex> lock(mu_);
      auto it = localStreams_.find(id);
      if (it != localStreams_.end()) stream = it->second.get();
    }
    if (stream != nullptr) stream->SwitchCamera(camera);
  });
}

// A local stream wins over a remote one with the same id. The pointer is borrowed and ends with
// the stream's removal.
QMRTCMediaStream* QMRTCMediaConnection::FindStream(const std::string& id) {
  std::lock_guard<std::mutex> lock(mu_);
  auto local = localStreams_.find(id);
  if (local != localStreams_.end()) return local->second.get();
  auto remote = remoteStreams_.find(id);
  return remote != remoteStreams_.end() ? remote->second.get() : nullptr;
}

QMRTCMediaStream* QMRTCMediaConnection::FindRemoteStreamByTrack(
    const corvid::VideoTrackHandle& track) {
  // A remote stream that was announced but has no track yet would otherwise match a null track.
  if (track == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(mu_);
  for (const auto& entry : remoteStreams_)
    if (entry.second->remoteTrack() == track) return entry.second.get();
  return nullptr;
}

// Empties the connection under one lock and hands the streams out, so that they are destroyed
// without it. The queues go at the same time because they point to these streams; a stream merely
// waiting to be added is forgotten, not freed. A running stream offer counts as ended.
std::vector<std::unique_ptr<QMRTCMediaStream>> QMRTCMediaConnection::TakeAllStreams() {
  std::vector<std::unique_ptr<QMRTCMediaStream>> streams;
  std::lock_guard<std::mutex> lock(mu_);
  for (auto& entry : remoteStreams_) streams.push_back(std::move(entry.second));
  for (auto& entry : localStreams_) streams.push_back(std::move(entry.second));
  remoteStreams_.clear();
  localStreams_.clear();
  addQueue_.clear();
  removeQueue_.clear();
  subscribeQueue_.clear();
  unsubscribeQueue_.clear();
  streamOffer_ = StreamOffer::kNone;
  return streams;
}

// Takes the streams by value: once all renderers are off, they are destroyed on return.
void QMRTCMediaConnection::FreeStreams(std::vector<std::unique_ptr<QMRTCMediaStream>> streams) {
  for (const auto& stream : streams) stream->RemoveAllRenderers();
}

void QMRTCMediaConnection::ClearStreams() {
  if (Closed()) return;
  // The connection stays open, unlike after Close. The streams are gone before the provider is
  // told to release its side.
  FreeStreams(TakeAllStreams());
  if (ConnectionProvider()->GetPeerConnection() != nullptr) ConnectionProvider()->ReleaseAll();
}

// The caller holds mu_. One stream can wait in several queues, or more than once in the same one,
// so each queue is searched to its end.
void QMRTCMediaConnection::PurgeQueuesLocked(const QMRTCMediaStream* stream) {
  for (std::deque<QMRTCMediaStream*>* queue :
       {&addQueue_, &removeQueue_, &subscribeQueue_, &unsubscribeQueue_}) {
    for (auto it = queue->begin(); it != queue->end();) {
      it = *it == stream ? queue->erase(it) : it + 1;
    }
  }
}

corvid::VideoTrackHandle QMRTCMediaConnection::GetLocalVideoTrack() {
  if (Closed()) return nullptr;
  return ConnectionProvider()->GetVideoTrack();
}

void QMRTCMediaConnection::SetConfigIntVar(int variable, int value) {
  // Stored in the shared provider, so a change reaches beyond this connection.
  ConnectionProvider()->SetConfigIntVar(variable, value);
}

int QMRTCMediaConnection::GetConfigIntVar(int variable) {
  return ConnectionProvider()->GetConfigIntVar(variable);
}

std::string QMRTCMediaConnection::LocalDescription() {
  // Returns a copy, since a library callback may replace the text at any time.
  std::lock_guard<std::mutex> lock(mu_);
  return localDescription_;
}

std::string QMRTCMediaConnection::RemoteDescription() {
  std::lock_guard<std::mutex> lock(mu_);
  return remoteDescription_;
}

// ---- signalling callbacks ----

void QMRTCMediaConnection::OnSignalingConnected(bool ok) {
  Guarded("OnSignalingConnected", [&] {
    if (!ok) return;
    // One session per link: a second report would build a second one.
    if (connected_.exchange(true)) {
      VLOG(1) << "signalling connected again, ignored";
      return;
    }
    LOG(INFO) << "now to event connect";
    // Before the event, so that an owner who asks for an offer in its handler already finds a peer
    // connection.
    EnsurePeerConnection();
    Raise(kConnEventConnected, nullptr);
  });
}

void QMRTCMediaConnection::GetRemoteSdp(const std::string& sdp, const std::string& sdpType,
                                        const json& message) {
  Guarded("GetRemoteSdp", [&] {
    LOG(INFO) << "GetRemoteSdp"
              << " sdptype:" << qmp::MaskedJsonText(sdpType) << ",sdp:" << qmp::MaskedSdp(sdp);
    bool held;
    {
      std::lock_guard<std::mutex> lock(mu_);
      // Stored even when there is no peer connection, and before the answer is requested: the
      // rewrite of that answer compares its aafec with this text.
      remoteDescription_ = sdp;
      held = !peerConnection_.expired();
    }
    if (!held) return;
    const int result = ConnectionProvider()->SetRemoteDescription(sdp, sdpType == "answer");
    // The low byte alone decides: 0 and 0x100 both count as refused, 1 as taken.
    if ((result & 0xff) == 0) {
      // Refused at once: the same end as one the library rejects later.
      onSetRemoteSdpResult(false);
      return;
    }
    const json& jsep = JsonMember(JsonMember(message, "body"), "jsep");
    // The type is read from the message itself, not from sdpType. An offer needs an answer from
    // this side; an answer ends the exchange.
    if (JsonText(jsep, "type") == "offer") ConnectionProvider()->CreateAnswer(DefaultOptions());
  });
}

void QMRTCMediaConnection::GetRemoteAnswer(const std::string& sdp, bool isAnswer) {
  Guarded("GetRemoteAnswer", [&] {
    QMRTCMediaprovider::PeerConnection pc = ConnectionProvider()->GetPeerConnection();
    if (pc == nullptr) return;
    if (pc->SetRemoteDescription(sdp, isAnswer) != 0 && isAnswer)
      ConnectionProvider()->CreateAnswer(DefaultOptions());
    // Raised whatever the library returned, so it tells that the answer was handled, not that it
    // was accepted.
    Raise(kConnEventRemoteAnswerHandled, nullptr);
  });
}

void QMRTCMediaConnection::GetRemoteCandidate(const json& message) {
  Guarded("GetRemoteCandidate", [&] { HandleRemoteCandidate(message); });
}

void QMRTCMediaConnection::HandleRemoteCandidate(const json& message) {
  QMRTCMediaprovider::PeerConnection pc = ConnectionProvider()->GetPeerConnection();
  if (pc == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // The library needs the remote description before candidates. Until then the message is
    // parked, and onSetRemoteSdpResult passes it through here again.
    if (!remoteDescriptionApplied_) {
      pendingRemoteCandidate_ = message;
      return;
    }
  }
  const json& body = JsonMember(message, "body");
  if (!body.is_object() || !body.contains("candidate")) return;
  const json& candidate = body["candidate"];
  if (!candidate.is_object()) {
    LOG(INFO) << "remote candidate " << qmp::MaskedJson(candidate) << " carries no candidate";
    return;
  }
  const int32_t index = JsonInt32Or0(candidate, "sdpMLineIndex");
  const std::string mid = JsonText(candidate, "sdpMid");
  const std::string text = JsonText(candidate, "candidate");
  const bool ok = pc->AddIceCandidate(text, mid, index);
  LOG(INFO) << "sdpMlineIndex:" << index << ", candidate:" << qmp::MaskedJsonText(text)
            << ", sdpMid:" << qmp::MaskedJsonText(mid) << ", setremotecandidate:" << (ok ? 1 : 0);
}

void QMRTCMediaConnection::GetStreamChange(const json& message, bool added) {
  Guarded("GetStreamChange", [&] {
    const json& body = JsonMember(message, "body");
    if (!added) {
      const std::string id = JsonText(body, "stream");
      LOG(INFO) << "GetStreamChange"
                << ", remove, stream_id:" << qmp::MaskedJsonText(id);
      QMRTCMediaStream* stream = nullptr;
      {
        std::lock_guard<std::mutex> lock(mu_);
        auto it = remoteStreams_.find(id);
        if (it != remoteStreams_.end()) stream = it->second.get();
      }
      // Reports the removal but leaves the stream filed, so the pointer stays usable;
      // OnRemoveRemoteVideoTrack takes it out when its track goes.
      if (stream != nullptr) Raise(kConnEventRemoteStreamRemoved, stream);
      return;
    }
    const json& streams = JsonMember(body, "streams");
    if (!streams.is_array()) {
      LOG(ERROR) << "newStream without a list of streams, dropped";
      return;
    }
    size_t taken = 0;
    for (const json& element : streams) {
      if (!JsonMember(element, "id").is_string()) {
        LOG(ERROR) << "newStream entry without an id, skipped";
        continue;
      }
      // Tested after the id check, so entries without an id use up none of the limit.
      if (taken == kMaxStreamsAnnounced) {
        LOG(ERROR) << "newStream of " << streams.size() << " entries: only the first "
                   << kMaxStreamsAnnounced << " with an id taken, the rest ignored";
        break;
      }
      ++taken;
      const std::string id = JsonText(element, "id");
      LOG(INFO) << "GetStreamChange"
                << ", add, stream_id:" << qmp::MaskedJsonText(id);
      json description = {{"id", id}, {"local", false}};
      // Copied when they are strings and left out otherwise, so ParseConfig does not meet another
      // type under these keys.
      for (const char* key : {"display", "mtype"})
        if (JsonMember(element, key).is_string()) description[key] = element[key];
      QMRTCMediaStream* raised;
      {
        std::lock_guard<std::mutex> lock(mu_);
        auto it = remoteStreams_.find(id);
        if (it != remoteStreams_.end()) {
          // Announced again: the filed stream is the one, no second is made.
          raised = it->second.get();
        } else {
          auto stream = std::make_unique<QMRTCMediaStream>();
          stream->ParseConfig(description);
          // Taken before the move below, which leaves the local pointer empty.
          raised = stream.get();
          remoteStreams_.emplace(id, std::move(stream));
        }
      }
      // Raised for a repeated announcement too. The media may still be missing;
      // OnAddRemoteVideoTrack reports it when the track arrives.
      Raise(kConnEventRemoteStreamAdded, raised);
    }
  });
}

void QMRTCMediaConnection::OnErrorResponse(const json& message) {
  Guarded("OnErrorResponse",
          [&] { RaiseText(kConnEventErrorResponse, qmp::CompactJson(message)); });
}

void QMRTCMediaConnection::OnHangup(const json& message, bool fromPeer) {
  Guarded("OnHangup", [&] {
    if (fromPeer) {
      RaiseText(kConnEventHangupByPeer, qmp::CompactJson(message));
      return;
    }
    // Answer to this side's own Hangup. The link is dropped first, so the owner learns of the end
    // when it is already down.
    signaling_->Disconnect();
    Raise(kConnEventHangupAnswered, nullptr);
  });
}

void QMRTCMediaConnection::OnSignalingLost(const json& message) {
  // Uses the same event code as a hangup by the peer, so the message text is all that sets the two
  // apart.
  Guarded("OnSignalingLost", [&] { RaiseText(kConnEventHangupByPeer, qmp::CompactJson(message)); });
}

void QMRTCMediaConnection::OnNetGrade(const json& message) {
  Guarded("OnNetGrade", [&] {
    const json& body = JsonMember(message, "body");
    // Lives on the stack and is lent to the handler; the owner must copy what it wants to keep.
    QMRTCNetGrade grade{JsonText(body, "sid"), JsonText(body, "stream"),
                        JsonInt32Or0(body, "grade")};
    Raise(kConnEventNetGrade, &grade);
  });
}

void QMRTCMediaConnection::OnNetWeak(const json& message) {
  Guarded("OnNetWeak", [&] {
    const json& body = JsonMember(message, "body");
    QMRTCNetWeak weak{JsonText(body, "sid"), JsonText(body, "stream"), JsonIsTrue(body, "weak"),
                      JsonText(body, "status")};
    Raise(kConnEventNetWeak, &weak);
  });
}

void QMRTCMediaConnection::OnCloseVideo(const json& message) {
  Guarded("OnCloseVideo", [&] { RaiseText(kConnEventCloseVideo, qmp::CompactJson(message)); });
}

void QMRTCMediaConnection::OnOpenVideo(const json& message) {
  Guarded("OnOpenVideo", [&] { RaiseText(kConnEventOpenVideo, qmp::CompactJson(message)); });
}

void QMRTCMediaConnection::OnSignalingStatus(const json& status) {
  Guarded("OnSignalingStatus",
          [&] { RaiseText(kConnEventSignalingStatus, qmp::CompactJson(status)); });
}

void QMRTCMediaConnection::OnSignalingOpenState(bool isOpen) {
  Guarded("OnSignalingOpenState",
          [&] { RaiseFixed(isOpen ? kTextNetworkOpen : kTextNetworkClosed); });
}

// ---- library callbacks ----

void QMRTCMediaConnection::OnGetLocalDescriptionSuccess(const std::string& sdp,
                                                        const std::string&) {
  Guarded("OnGetLocalDescriptionSuccess", [&] {
    LOG(INFO) << "onGetLocalDescriptionSuccess";
    LOG(INFO) << qmp::MaskedSdp(sdp);
    // Serves offers and answers alike. The stream and Opus changes come first, the payload numbers
    // last.
    const std::string local =
        RenumberVideoPayloads(RewriteLocalDescription(sdp, RemoteDescription()));
    {
      std::lock_guard<std::mutex> lock(mu_);
      // Stored before it is set, since SetLocalForStream sends this text again when a stream is
      // subscribed or unsubscribed.
      localDescription_ = local;
    }
    LOG(INFO) << "------after regular st-----" << qmp::MaskedSdp(local);
    LOG(INFO) << "OnGetLocalDescriptionSuccess";
    SetLocalAndSend(local);
  });
}

void QMRTCMediaConnection::SetLocalAndSend(const std::string& local) {
  std::shared_ptr<CallGate> gate = gate_;
  ConnectionProvider()->SetLocalDescription(nullptr, local, 0, [gate, this, local](bool ok) {
    CallGate::Entry entry(*gate);
    if (!entry) return;
    // Nothing is sent and firstOffer_ stays true, so the next description that is accepted still
    // goes out as the first offer.
    if (!ok) {
      LOG(INFO) << "after createoffer, set local sdp failure";
      return;
    }
    LOG(INFO) << "after createoffer, set local sdp success";
    RunCatching("set local sdp", [&] {
      bool first;
      {
        std::lock_guard<std::mutex> lock(mu_);
        // Read and cleared under one hold, so that one description alone can be the first. Later
        // ones go out as a modification with a null JSON value beside the text.
        first = firstOffer_;
        firstOffer_ = false;
      }
      if (first)
        signaling_->SendOffer(local);
      else
        signaling_->SendModify(local, json());
    });
  });
}

void QMRTCMediaConnection::onGetLocalDescriptionFailed() {
  Guarded("onGetLocalDescriptionFailed",
          [] { LOG(INFO) << "-----onGetLocalDescriptionFailed-----"; });
}

void QMRTCMediaConnection::OnLocalCandidate(const std::string& candidate) {
  Guarded("OnLocalCandidate", [&] {
    // This callback delivers nothing but the text, so the media section is fixed to "video" and
    // index 0. OnIceCandidate sends the values it is given.
    signaling_->SendInfo(
        "candidate",
        {{"candidate", {{"candidate", candidate}, {"sdpMid", "video"}, {"sdpMLineIndex", 0}}}});
  });
}

void QMRTCMediaConnection::OnAddProjectionTrackSuccess() {
  Guarded("OnAddProjectionTrackSuccess", [] { LOG(INFO) << "OnAddProjectionTrackSuccess"; });
}

void QMRTCMediaConnection::StreamOfferSettled(StreamOffer from) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Ends the offer only from the state the caller expects. After an ordinary offer the state is
    // kNone, so a remote result changes nothing here and runs no queue.
    if (streamOffer_ != from) return;
    streamOffer_ = StreamOffer::kNone;
  }
  // The stable state may have been handled while the offer was still out.
  PostGated(gate_, "StreamOfferSettled", [this] {
    QMRTCMediaprovider::PeerConnection pc = ConnectionProvider()->GetPeerConnection();
    if (pc != nullptr) RunQueued(pc->GetSignalingState());
  });
}

void QMRTCMediaConnection::onSetRemoteSdpResult(bool ok) {
  Guarded("onSetRemoteSdpResult", [&] {
    // Before the result is looked at: a rejected description ends the stream offer as well, or the
    // queues would stay blocked.
    StreamOfferSettled(StreamOffer::kSent);
    if (!ok) {
      LOG(INFO) << "onSetRemoteSdpResult failed";
      return;
    }
    LOG(INFO) << "onSetRemoteSdpResult success";
    json pending;
    {
      std::lock_guard<std::mutex> lock(mu_);
      // Flag and swap share one hold of mu_. A candidate arriving now is either parked before and
      // picked up here, or sees the flag and goes straight in.
      remoteDescriptionApplied_ = true;
      pending.swap(pendingRemoteCandidate_);
    }
    // Without a parked message this is a null value, which fails the first test.
    if (pending.is_object() && pending.contains("body")) HandleRemoteCandidate(pending);
  });
}

void QMRTCMediaConnection::OnAddRemoteVideoTrack(const corvid::VideoTrackHandle& track,
                                                 const std::string& id) {
  Guarded("OnAddRemoteVideoTrack", [&] {
    LOG(INFO) << "OnAddRemoteVideoTrack"
              << ",on add remote video track,track id " << redact::escapeForLog(id);
    // Track and announcement can come in either order, so the stream may exist already. A local
    // stream with this id is preferred.
    QMRTCMediaStream* known = nullptr;
    {
      std::lock_guard<std::mutex> lock(mu_);
      auto local = localStreams_.find(id);
      auto remote = remoteStreams_.find(id);
      if (local != localStreams_.end())
        known = local->second.get();
      else if (remote != remoteStreams_.end())
        known = remote->second.get();
    }
    if (known == nullptr) {
      auto fresh = std::make_unique<QMRTCMediaStream>();
      fresh->set_id(id);
      // Set before the stream is filed, so nobody finds it in the map without its track.
      fresh->SetRemoteVideoTrack(track);
      QMRTCMediaStream* filed = nullptr;
      {
        std::lock_guard<std::mutex> lock(mu_);
        auto it = remoteStreams_.find(id);
        // Announced meanwhile: the track joins the announced stream.
        if (it != remoteStreams_.end()) {
          // The stream made above is not used and is freed on return; the announced one keeps its
          // place and the pointers to it stay valid.
          known = it->second.get();
        } else {
          filed = fresh.get();
          remoteStreams_.emplace(id, std::move(fresh));
        }
      }
      if (known == nullptr) {
        // A single event for a new stream: it arrives with its track, so no separate attached
        // event follows.
        Raise(kConnEventRemoteStreamAdded, filed);
        return;
      }
    }
    known->SetRemoteVideoTrack(track);
    Raise(kConnEventStreamMediaAttached, known);
  });
}

void QMRTCMediaConnection::OnRemoveRemoteVideoTrack(const corvid::VideoTrackHandle& track) {
  Guarded("OnRemoveRemoteVideoTrack", [&] {
    // Needed because a stream without a track would equal null and be removed by mistake.
    if (track == nullptr) return;
    // Keeps the removed stream alive through the event and destroys it afterwards, outside mu_.
    // The owner has to let go of its pointer in the handler.
    std::unique_ptr<QMRTCMediaStream> gone;
    {
      std::lock_guard<std::mutex> lock(mu_);
      for (auto it = remoteStreams_.begin(); it != remoteStreams_.end(); ++it) {
        if (it->second->remoteTrack() != track) continue;
        gone = std::move(it->second);
        remoteStreams_.erase(it);
        PurgeQueuesLocked(gone.get());
        break;
      }
    }
    if (gone != nullptr) Raise(kConnEventRemoteStreamGone, gone.get());
  });
}

void QMRTCMediaConnection::OnSignalingChange(int state) {
  Guarded("OnSignalingChange", [&] {
    // Posted instead of run in place, so that a queued operation does not call into the peer
    // connection from within its own callback.
    PostGated(gate_, "OnSignalingChange", [this, state] {
      RunQueued(state);
      // Counted after the queue has run, so the number stands for changes completely handled.
      signalingChangesHandled_.fetch_add(1);
    });
  });
}

// Runs at most one waiting operation, since it may start a negotiation of its own; the rest wait
// for a later run. The state may be outdated by now, which is harmless for order: the operation
// tests the live state and queues itself again if needed.
void QMRTCMediaConnection::RunQueued(int state) {
  if (state == corvid::kSignalingClosed) {
    std::lock_guard<std::mutex> lock(mu_);
    // A closed peer connection ends what depended on it: a later ICE connection counts as new, and
    // no stream offer is awaited any more.
    iceSettled_ = false;
    streamOffer_ = StreamOffer::kNone;
    return;
  }
  if (state != corvid::kSignalingStable) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Stable ends an offer that was sent. One in kSetting is left alone, because its callback has
    // yet to run; a subscription taken below then goes back into its queue.
    if (streamOffer_ == StreamOffer::kSent) streamOffer_ = StreamOffer::kNone;
  }
  QMRTCMediaStream* stream = nullptr;
  QueuedOp op = QueuedOp::kAdd;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Fixed priority, not order of arrival: a stream waiting to be added goes before a
    // subscription queued earlier. Within one queue the oldest entry goes first.
    const std::pair<std::deque<QMRTCMediaStream*>*, QueuedOp> order[] = {
        {&addQueue_, QueuedOp::kAdd},
        {&removeQueue_, QueuedOp::kRemove},
        {&subscribeQueue_, QueuedOp::kSubscribe},
        {&unsubscribeQueue_, QueuedOp::kUnsubscribe}};
    for (const auto& queue : order) {
      if (queue.first->empty()) continue;
      stream = queue.first->front();
      queue.first->pop_front();
      op = queue.second;
      break;
    }
  }
  if (stream == nullptr) return;
  // Reached with mu_ released, since each of these operations takes it.
  switch (op) {
    case QueuedOp::kAdd:
      AddLocalStream(stream);
      break;
    case QueuedOp::kRemove:
      RemoveLocalStream(stream);
      break;
    case QueuedOp::kSubscribe:
      subscribeStream(stream);
      break;
    case QueuedOp::kUnsubscribe:
      unsubscribeStream(stream);
      break;
  }
}

void QMRTCMediaConnection::OnIceConnectionChange(int state) {
  Guarded("OnIceConnectionChange", [&] { HandleIce(state); });
}

void QMRTCMediaConnection::HandleIce(int state) {
  LOG(INFO) << "ice connection state:" << state;
  switch (state) {
    case corvid::kIceConnectionNew:
      LOG(INFO) << "kIceConnectionNew";
      return;
    case corvid::kIceConnectionChecking:
      LOG(INFO) << "kIceConnectionChecking";
      return;
    case corvid::kIceConnectionConnected:
      LOG(INFO) << "kIceConnectionConnected";
      [[fallthrough]];
    case corvid::kIceConnectionCompleted: {
      {
        std::lock_guard<std::mutex> lock(mu_);
        // Connected and Completed both lead here, and the first of them does the work. Connected,
        // Completed, Failed, Connected raises the connected event twice: the failure clears the
        // flag, a mere disconnect does not.
        if (iceSettled_) return;
        iceSettled_ = true;
      }
      LOG(INFO) << "kIceConnectionCompleted";
      const char* text = FixedEventText(kTextEndOfCandidates);
      // Tells the server that no more candidates follow; the owner gets the same text with its
      // event.
      signaling_->SendInfo("candidate", json::parse(text));
      RaiseText(kConnEventIceConnected, text);
      return;
    }
    case corvid::kIceConnectionFailed: {
      bool settled;
      {
        std::lock_guard<std::mutex> lock(mu_);
        settled = iceSettled_;
        iceSettled_ = false;
      }
      // The text tells a connection that broke from one that was not established; the flag was
      // read before being cleared.
      RaiseFixed(settled ? kTextIceFailedAfterSettled : kTextIceFailedBeforeSettled);
      return;
    }
    case corvid::kIceConnectionDisconnected:
      LOG(INFO) << "kIceConnectionDisconnected";
      return;
    case corvid::kIceConnectionClosed:
      LOG(INFO) << "kIceConnectionClosed";
      return;
    case corvid::kIceConnectionMax:
      LOG(INFO) << "kIceConnectionMax";
      return;
    default:
      return;
  }
}

void QMRTCMediaConnection::OnIceGatheringChange(int state) {
  Guarded("OnIceGatheringChange", [&] {
    if (state == corvid::kIceGatheringNew) LOG(INFO) << "kIceGatheringNew";
    if (state == corvid::kIceGatheringGathering) LOG(INFO) << "kIceGatheringGathering";
    if (state == corvid::kIceGatheringComplete) LOG(INFO) << "kIceGatheringComplete";
  });
}

void QMRTCMediaConnection::OnRenegotiationNeeded(int value) {
  Guarded("OnRenegotiationNeeded", [&] {
    {
      std::lock_guard<std::mutex> lock(mu_);
      // After a hangup, or with no local stream, the library's wish for a new offer is ignored. A
      // side that merely receives makes one when its owner asks.
      if (hungUp_ || value == 5 || localStreams_.empty()) return;
    }
    LOG(INFO) << "OnRenegotiationNeeded";
    ConnectionProvider()->CreateOffer(DefaultOptions());
  });
}

void QMRTCMediaConnection::OnIceCandidate(const std::string& candidate, const std::string& sdpMid,
                                          int sdpMLineIndex) {
  Guarded("OnIceCandidate", [&] {
    LOG(INFO) << "icecandidate," << candidate;
    // Each candidate goes out as it is found, without waiting for gathering to finish; HandleIce
    // later sends the end mark.
    signaling_->SendInfo(
        "candidate",
        {{"candidate",
          {{"candidate", candidate}, {"sdpMid", sdpMid}, {"sdpMLineIndex", sdpMLineIndex}}}});
  });
}

void QMRTCMediaConnection::onRemoteDataChannelCreated() {
  Guarded("onRemoteDataChannelCreated", [] { LOG(INFO) << "onRemoteDataChannelCreated"; });
}

void QMRTCMediaConnection::OnDeviceChange() {
  Guarded("OnDeviceChange", [] {
    LOG(INFO) << "device change, now enum device";
    // Refreshes the shared device list; the owner gets no event from here.
    MediaDeviceList::GetInstance()->Refresh();
  });
}

void QMRTCMediaConnection::OnNotifyUiWebRtcMsg(int type) {
  Guarded("OnNotifyUiWebRtcMsg", [&] {
    LOG(INFO) << "OnNotifyUiWebRtcMsg: msg_type=" << type;
    // A type of 3 reaches the owner as the text {"type":3}.
    RaiseText(kConnEventWebRtcNotice, qmp::CompactJson({{"type", type}}));
  });
}

}  // namespace QMRTCMediaSdk
