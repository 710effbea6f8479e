#include <cerrno>
#include <cstdlib>
#include <utility>

#include "connection_engine.h"
#include "event_table.h"
#include "qmrtc/qmlogging.h"
#include "qmrtc/qmrtccommonwebrtcmsgmanager.h"
#include "rtcmedia/media_device_list.h"
#include "rtcmedia/media_provider.h"

namespace qmrtc {

namespace sdk = QMRTCMediaSdk;
using nlohmann::json;

namespace {

json parsedText(const void* data, int32_t code) {
  const char* text = static_cast<const char*>(data);
  if (text == nullptr) return json::object();
  json parsed = json::parse(text, nullptr, false);
  if (parsed.is_discarded()) {
    QMLogging(kQMLoggingLevelWarning, "event %d: info does not parse", code);
    return json::object();
  }
  return parsed;
}

const json& member(const json& object, const char* key) {
  static const json kNull;
  if (!object.is_object()) return kNull;
  auto it = object.find(key);
  return it != object.end() ? *it : kNull;
}

// The message's body when it has one, else the message itself.
const json& bodyOf(const json& message) {
  const json& body = member(message, "body");
  return body.is_object() ? body : message;
}

std::optional<int64_t> integerOf(const json& value) {
  if (value.is_number_integer()) return value.get<int64_t>();
  if (value.is_number_float()) return static_cast<int64_t>(value.get<double>());
  if (value.is_string()) {
    const std::string& s = value.get_ref<const std::string&>();
    char* end = nullptr;
    errno = 0;
    const long long n = strtoll(s.c_str(), &end, 10);
    if (!s.empty() && end != nullptr && *end == '\0' && errno == 0) return n;
  }
  return std::nullopt;
}

// The inner stream of a stream of this engine, or null.
sdk::QMRTCMediaStream* innerOf(const std::shared_ptr<QMRTCMediaStream>& stream) {
  ConnectionStreamCore* core = stream ? ConnectionStreamCore::of(*stream) : nullptr;
  return core != nullptr ? core->inner() : nullptr;
}

}  // namespace

ConnectionCore::ConnectionCore(const json& param, int mode, bool useSimulcast,
                               QMRTCMediaEngine::ConnectionTell tell)
    : tell_(std::move(tell)) {
  // The library always negotiates its channel; without openDataChannel the
  // owner neither sends on it nor reports what comes over it.
  inner_ = std::make_unique<sdk::QMRTCMediaConnection>(param, mode, false, useSimulcast, nullptr);
  inner_->SetStatsCallback([this](const json& report) { onStats(report); });
}

ConnectionCore::~ConnectionCore() { inner_.reset(); }

ConnectionCore* ConnectionCore::of(const QMRTCMediaConnection& connection) {
  return dynamic_cast<ConnectionCore*>(connection.core());
}

std::shared_ptr<QMRTCMediaStream> ConnectionCore::streamFor(sdk::QMRTCMediaStream* s) {
  if (s == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(mu_);
  auto it = streams_.find(s);
  if (it != streams_.end()) return it->second;
  std::shared_ptr<QMRTCMediaStream> wrapped = ConnectionStreamCore::wrapRemote(s);
  streams_.emplace(s, wrapped);
  return wrapped;
}

std::shared_ptr<QMRTCMediaStream> ConnectionCore::forget(const sdk::QMRTCMediaStream* s) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = streams_.find(s);
  if (it == streams_.end()) return nullptr;
  std::shared_ptr<QMRTCMediaStream> out = std::move(it->second);
  streams_.erase(it);
  for (auto p = published_.begin(); p != published_.end(); ++p) {
    if (*p == out) {
      published_.erase(p);
      break;
    }
  }
  return out;
}

void ConnectionCore::OnConnectionEvent(int32_t code, void* data) {
  const EventRow* row = findEventRow(code);
  if (row == nullptr) return;
  QMRTCMediaEventInfo info;
  sdk::QMRTCMediaStream* gone = nullptr;
  switch (row->info) {
    case EventInfo::kNone:
      break;
    case EventInfo::kStream:
      info.stream = streamFor(static_cast<sdk::QMRTCMediaStream*>(data));
      // A known remote stream with new media (after a renegotiation): its
      // views move to the new track before anyone hears of it.
      if (code == sdk::kConnEventStreamMediaAttached && info.stream) {
        if (ConnectionStreamCore* core = ConnectionStreamCore::of(*info.stream)) core->trackReplaced();
      }
      break;
    case EventInfo::kStreamGone:
      info.stream = streamFor(static_cast<sdk::QMRTCMediaStream*>(data));
      gone = static_cast<sdk::QMRTCMediaStream*>(data);
      break;
    case EventInfo::kDictionary:
      info.dictionary = parsedText(data, code);
      break;
    case EventInfo::kMemberUuid: {
      const json message = parsedText(data, code);
      const json& uuid = member(bodyOf(message), "memberUUID");
      if (!uuid.is_string()) {
        QMLogging(kQMLoggingLevelWarning, "event %d without a member uuid, dropped", code);
        return;
      }
      info.text = uuid.get<std::string>();
      info.hasText = true;
      break;
    }
    case EventInfo::kCauseCode: {
      info.dictionary = json::object();
      const json message = parsedText(data, code);
      const std::optional<int64_t> cause = integerOf(member(bodyOf(message), "causeCode"));
      if (cause) {
        info.dictionary["causeCode"] = *cause;
      } else {
        QMLogging(kQMLoggingLevelWarning, "hang-up without a cause code");
      }
      break;
    }
    case EventInfo::kNetGrade: {
      const auto* grade = static_cast<const sdk::QMRTCNetGrade*>(data);
      if (grade == nullptr) return;
      info.dictionary = {{"stream", grade->stream}, {"grade", grade->grade}};
      break;
    }
    case EventInfo::kNetWeak: {
      const auto* weak = static_cast<const sdk::QMRTCNetWeak*>(data);
      if (weak == nullptr) return;
      info.dictionary = {{"stream", weak->stream}, {"weak", weak->weak}, {"status", weak->status}};
      break;
    }
    case EventInfo::kWebRtcMsg: {
      const json message = parsedText(data, code);
      const std::optional<int64_t> type = integerOf(member(message, "type"));
      if (!type || *type < INT32_MIN || *type > INT32_MAX) {
        QMLogging(kQMLoggingLevelWarning, "library notice without a type, dropped");
        return;
      }
      QMRTCCommonWebRtcMsgManager::sharedInstance().postWebRtcMsg(static_cast<int32_t>(*type));
      return;
    }
  }
  tell_(row->to, info);
  // The inner stream is deleted once this returns.
  if (gone != nullptr && info.stream) {
    forget(gone);
    if (ConnectionStreamCore* core = ConnectionStreamCore::of(*info.stream)) core->detach();
  }
}

void ConnectionCore::onStats(const json& report) {
  std::deque<std::function<void(const json&)>> waiting;
  {
    std::lock_guard<std::mutex> lock(mu_);
    waiting.swap(statsWaiting_);
  }
  for (auto& completion : waiting) completion(report);
}

void ConnectionCore::connect() { inner_->Start(this); }

void ConnectionCore::disconnect() {
  std::vector<std::shared_ptr<QMRTCMediaStream>> published;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (disconnected_) return;
    disconnected_ = true;
    published = published_;
  }
  inner_->Hangup();
  inner_->StopLocalMedia();
  for (auto& s : published) unPublishStream(s);
  inner_->Disconnect();
  // The meeting's media ends here, not when the last holder lets go: the
  // inner connection deletes its streams (the wrappers let go first) and
  // releases its peer connection, so the next meeting starts on a new one.
  std::vector<std::shared_ptr<QMRTCMediaStream>> all;
  {
    std::lock_guard<std::mutex> lock(mu_);
    for (auto& entry : streams_) all.push_back(entry.second);
    streams_.clear();
    published_.clear();
  }
  for (auto& s : all) {
    if (ConnectionStreamCore* core = ConnectionStreamCore::of(*s)) core->detach();
  }
  inner_->Close();
}

void ConnectionCore::connectIceRestart() { inner_->Renegotiate(); }

void ConnectionCore::subscribe(const std::shared_ptr<QMRTCMediaStream>& stream) {
  if (sdk::QMRTCMediaStream* s = innerOf(stream)) inner_->subscribeStream(s);
}

void ConnectionCore::unsubscribe(const std::shared_ptr<QMRTCMediaStream>& stream) {
  if (sdk::QMRTCMediaStream* s = innerOf(stream)) inner_->unsubscribeStream(s);
}

void ConnectionCore::publishStream(const std::shared_ptr<QMRTCMediaStream>& stream) {
  ConnectionStreamCore* core = ConnectionStreamCore::of(*stream);
  if (core == nullptr || core->handedOver()) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (disconnected_) {
      QMLogging(kQMLoggingLevelWarning, "publishStream after disconnect: not published");
      return;
    }
  }
  sdk::QMRTCMediaStream* s = core->inner();
  if (s == nullptr) {
    QMLogging(kQMLoggingLevelWarning, "publishStream: the stream was not made (initStream)");
    return;
  }
  inner_->EnsurePeerConnection();
  if (sdk::QMRTCMediaprovider::GetInstance()->GetPeerConnection() == nullptr) {
    QMLogging(kQMLoggingLevelError, "publishStream: no peer connection");
    return;
  }
  // A stream filed under that id stays; this one would be nobody's.
  if (inner_->FindStream(s->id()) != nullptr) {
    QMLogging(kQMLoggingLevelError, "publishStream: a stream %s is published already",
              s->id().c_str());
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    streams_[s] = stream;
    published_.push_back(stream);
  }
  core->handOver();
  inner_->AddLocalStream(s);
}

void ConnectionCore::unPublishStream(const std::shared_ptr<QMRTCMediaStream>& stream) {
  ConnectionStreamCore* core = ConnectionStreamCore::of(*stream);
  if (core == nullptr || !core->handedOver()) return;
  sdk::QMRTCMediaStream* s = core->inner();
  if (s == nullptr) return;
  if (!forget(s)) return;
  // Views go before the inner stream is deleted.
  core->detach();
  inner_->RemoveLocalStream(s);
}

void ConnectionCore::muteSpeaker(bool muted) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    speakerMuted_ = muted;
  }
  sdk::QMRTCMediaprovider::GetInstance()->SetPlayoutMuted(muted);
}

void ConnectionCore::enableHDVideo(const std::string& feedId) { inner_->RequestHdVideo(feedId); }

void ConnectionCore::streamVideo(const std::shared_ptr<QMRTCMediaStream>& stream, bool enabled) {
  if (sdk::QMRTCMediaStream* s = innerOf(stream)) inner_->ModifyStream(s, enabled);
}

void ConnectionCore::videoStreamAction(bool main, bool small, bool, bool) {
  std::vector<std::shared_ptr<QMRTCMediaStream>> published;
  {
    std::lock_guard<std::mutex> lock(mu_);
    published = published_;
  }
  for (auto& s : published) {
    if (!s->hasScreen() && !s->isFakeStream()) s->setVideoWatched(main || small);
  }
}

void ConnectionCore::sendData(const json& message) {
  inner_->SendDataChannelText(message.dump(-1, ' ', false, json::error_handler_t::replace));
}

// The microphone or the speaker, by id, for the media that flows and later
// meetings.
struct ConnectionCore::AudioDeviceRow {
  const char* call;
  const char* noun;
  int32_t kind;
  bool (sdk::QMRTCMediaprovider::*set)(const std::string&);
  std::string ConnectionCore::*chosen;
};

bool ConnectionCore::changeAudioDevice(const AudioDeviceRow& row, const std::string& deviceId) {
  if (!sdk::MediaDeviceList::GetInstance()->Find(row.kind, deviceId)) {
    QMLogging(kQMLoggingLevelWarning, "%s: no %s %s", row.call, row.noun, deviceId.c_str());
    return false;
  }
  if (!(sdk::QMRTCMediaprovider::GetInstance()->*row.set)(deviceId)) {
    QMLogging(kQMLoggingLevelWarning, "%s: %s %s refused", row.call, row.noun, deviceId.c_str());
    return false;
  }
  std::lock_guard<std::mutex> lock(mu_);
  this->*row.chosen = deviceId;
  return true;
}

bool ConnectionCore::changeAudioInputDevice(const std::string& deviceId) {
  static const AudioDeviceRow kMicrophone = {"changeAudioInputDevice", "microphone",
                                             sdk::kMediaDeviceMicrophone,
                                             &sdk::QMRTCMediaprovider::SetRecordingDevice,
                                             &ConnectionCore::micId_};
  return changeAudioDevice(kMicrophone, deviceId);
}

bool ConnectionCore::changeAudioOutputDevice(const std::string& deviceId) {
  static const AudioDeviceRow kSpeaker = {"changeAudioOutputDevice", "speaker",
                                          sdk::kMediaDeviceSpeaker,
                                          &sdk::QMRTCMediaprovider::SetPlayoutDevice,
                                          &ConnectionCore::speakerId_};
  return changeAudioDevice(kSpeaker, deviceId);
}

bool ConnectionCore::changeVideoInputDevice(const std::string& deviceId, int width, int height) {
  std::optional<sdk::MediaDevice> camera =
      sdk::MediaDeviceList::GetInstance()->Find(sdk::kMediaDeviceCamera, deviceId);
  if (!camera) {
    QMLogging(kQMLoggingLevelWarning, "changeVideoInputDevice: no camera %s", deviceId.c_str());
    return false;
  }
  // The camera always opens at the library's one format.
  QMLogging(kQMLoggingLevelInfo, "changeVideoInputDevice %dx%d", width, height);
  inner_->SwitchCamera(*camera);
  return true;
}

void ConnectionCore::setConfigIntVar(int variable, int value) {
  inner_->SetConfigIntVar(variable, value);
}

json ConnectionCore::getSpeakerDeviceStatus() const {
  std::string mic, speaker;
  bool muted;
  {
    std::lock_guard<std::mutex> lock(mu_);
    mic = micId_;
    speaker = speakerId_;
    muted = speakerMuted_;
  }
  sdk::MediaDeviceList* list = sdk::MediaDeviceList::GetInstance();
  // Without a choice, or once the chosen one went, the system's default
  // (first listed) is in use.
  auto pick = [list](int32_t kind, const std::string& id) -> std::optional<sdk::MediaDevice> {
    if (!id.empty()) {
      if (std::optional<sdk::MediaDevice> chosen = list->Find(kind, id)) return chosen;
    }
    std::vector<sdk::MediaDevice> all =
        kind == sdk::kMediaDeviceMicrophone ? list->Microphones() : list->Speakers();
    if (all.empty()) return std::nullopt;
    return all.front();
  };
  const std::optional<sdk::MediaDevice> m = pick(sdk::kMediaDeviceMicrophone, mic);
  const std::optional<sdk::MediaDevice> s = pick(sdk::kMediaDeviceSpeaker, speaker);
  return {{"micId", m ? m->id : ""},
          {"micName", m ? m->name : ""},
          {"speakerId", s ? s->id : ""},
          {"speakerName", s ? s->name : ""},
          {"speakerMute", muted}};
}

void ConnectionCore::getStatusForMedia(const std::shared_ptr<QMRTCMediaStream>&,
                                       std::function<void(const json&)> completion) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    statsWaiting_.push_back(std::move(completion));
  }
  inner_->GetStats();
}

}  // namespace qmrtc
