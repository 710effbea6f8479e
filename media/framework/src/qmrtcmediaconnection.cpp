#include "qmrtc/qmrtcmediaconnection.h"

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "connection_internal.h"
#include "event_table.h"
#include "qmrtc/qmlogging.h"
#include "qmrtc/qmrtccommonwebrtcmsgmanager.h"
#include "qmrtc/qmrtcmediasettingstore.h"
#include "rtcmedia/media_connection.h"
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

}  // namespace

struct QMRTCMediaConnection::Core : sdk::QMRTCMediaConnectionEventCallback {
  QMRTCMediaConnection* self = nullptr;
  std::weak_ptr<QMRTCMediaConnectionEventDelegate> delegate;
  json param;
  std::unique_ptr<sdk::QMRTCMediaConnection> inner;

  mutable std::mutex mu;
  bool connected = false;
  bool disconnected = false;
  bool speakerMuted = false;
  bool aecDump = false;
  bool dataChannel = true;
  std::string micId;
  std::string speakerId;
  // Every stream this connection told of or was given, by its inner stream.
  std::map<const sdk::QMRTCMediaStream*, std::shared_ptr<QMRTCMediaStream>> streams;
  std::vector<std::shared_ptr<QMRTCMediaStream>> published;
  std::deque<std::function<void(const json&)>> statsWaiting;

  std::shared_ptr<QMRTCMediaStream> streamFor(sdk::QMRTCMediaStream* s) {
    if (s == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(mu);
    auto it = streams.find(s);
    if (it != streams.end()) return it->second;
    std::shared_ptr<QMRTCMediaStream> wrapped = QMRTCMediaStream::wrapRemote(s);
    streams.emplace(s, wrapped);
    return wrapped;
  }

  std::shared_ptr<QMRTCMediaStream> forget(const sdk::QMRTCMediaStream* s) {
    std::lock_guard<std::mutex> lock(mu);
    auto it = streams.find(s);
    if (it == streams.end()) return nullptr;
    std::shared_ptr<QMRTCMediaStream> out = std::move(it->second);
    streams.erase(it);
    for (auto p = published.begin(); p != published.end(); ++p) {
      if (*p == out) {
        published.erase(p);
        break;
      }
    }
    return out;
  }

  void tell(int event, const QMRTCMediaEventInfo& info) {
    std::shared_ptr<QMRTCMediaConnectionEventDelegate> d = delegate.lock();
    if (d) d->rtcConnection(*self, event, info);
  }

  void OnConnectionEvent(int32_t code, void* data) override {
    const EventRow* row = findEventRow(code);
    if (row == nullptr) return;
    if (row->to == kQMRTCEventDataChannelMessage && !dataChannel) return;
    QMRTCMediaEventInfo info;
    std::shared_ptr<QMRTCMediaStream> gone;
    switch (row->info) {
      case EventInfo::kNone:
        break;
      case EventInfo::kStream:
        info.stream = streamFor(static_cast<sdk::QMRTCMediaStream*>(data));
        break;
      case EventInfo::kStreamGone:
        info.stream = streamFor(static_cast<sdk::QMRTCMediaStream*>(data));
        gone = info.stream;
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
    tell(row->to, info);
    // The inner stream is deleted once this returns.
    if (gone) {
      forget(gone->inner());
      gone->detach();
    }
  }

  void onStats(const json& report) {
    std::deque<std::function<void(const json&)>> waiting;
    {
      std::lock_guard<std::mutex> lock(mu);
      waiting.swap(statsWaiting);
    }
    for (auto& completion : waiting) completion(report);
  }
};

QMRTCMediaConnection::QMRTCMediaConnection() : core_(std::make_unique<Core>()) {
  core_->self = this;
}

std::shared_ptr<QMRTCMediaConnection> QMRTCMediaConnection::initWithConnectionParam(
    const json& param, int mode, int transport, bool openDataChannel, bool useSimulcast,
    std::weak_ptr<QMRTCMediaConnectionEventDelegate> delegate) {
  if (!param.is_object()) {
    QMLogging(kQMLoggingLevelError, "connection parameters are no object");
    return nullptr;
  }
  if (transport != 0) QMLogging(kQMLoggingLevelInfo, "transport %d: the websocket one", transport);
  json passed = param;
  json& reg = passed["rtcWsRegInfo"];
  if (reg.is_null()) reg = json::object();
  if (!reg.is_object()) {
    QMLogging(kQMLoggingLevelError, "rtcWsRegInfo is no object");
    return nullptr;
  }
  if (!reg.contains("topic")) reg["topic"] = "ws_meeting";
  if (!reg.contains("is_cm_meeting")) reg["is_cm_meeting"] = false;

  std::shared_ptr<QMRTCMediaConnection> c(new QMRTCMediaConnection());
  c->core_->delegate = std::move(delegate);
  c->core_->param = passed;
  c->core_->dataChannel = openDataChannel;
  // Settings the client configuration gave reach the library before the
  // provider makes its factory for this connection.
  QMRTCMediaSettingStore::sharedInstance().applyToNextConnection();
  sdk::QMRTCMediaprovider::GetInstance()->Init();
  try {
    // The library always negotiates its channel; without openDataChannel
    // this side neither sends on it nor reports what comes over it.
    c->core_->inner =
        std::make_unique<sdk::QMRTCMediaConnection>(passed, mode, false, useSimulcast, nullptr);
  } catch (const std::exception& e) {
    QMLogging(kQMLoggingLevelError, "media connection refused its parameters: %s", e.what());
    return nullptr;
  }
  Core* core = c->core_.get();
  c->core_->inner->SetStatsCallback([core](const json& report) { core->onStats(report); });
  return c;
}

QMRTCMediaConnection::~QMRTCMediaConnection() {
  if (!core_->inner) return;
  disconnect();
  core_->inner.reset();
}

const json& QMRTCMediaConnection::connectionParam() const { return core_->param; }

void QMRTCMediaConnection::connect() {
  {
    std::lock_guard<std::mutex> lock(core_->mu);
    if (core_->connected || core_->disconnected) return;
    core_->connected = true;
  }
  const json& sid = member(member(core_->param, "bizInfo"), "mediaSid");
  if (sid.is_string()) {
    QMRTCMediaEventInfo info;
    info.dictionary = {{"mediaSessionId", sid}};
    core_->tell(kQMRTCEventMediaSession, info);
  } else {
    QMLogging(kQMLoggingLevelWarning, "bizInfo has no mediaSid: no media session id");
  }
  core_->inner->Start(core_.get());
}

void QMRTCMediaConnection::disconnect() {
  std::vector<std::shared_ptr<QMRTCMediaStream>> published;
  {
    std::lock_guard<std::mutex> lock(core_->mu);
    if (core_->disconnected) return;
    core_->disconnected = true;
    published = core_->published;
  }
  core_->inner->Hangup();
  core_->inner->StopLocalMedia();
  for (auto& s : published) unPublishStream(s);
  core_->inner->Disconnect();
  // The meeting's media ends here, not when the last holder lets go: the
  // inner connection deletes its streams (the wrappers let go first) and
  // releases its peer connection, so the next meeting starts on a new one.
  std::vector<std::shared_ptr<QMRTCMediaStream>> all;
  {
    std::lock_guard<std::mutex> lock(core_->mu);
    for (auto& entry : core_->streams) all.push_back(entry.second);
    core_->streams.clear();
    core_->published.clear();
  }
  for (auto& s : all) s->detach();
  core_->inner->Close();
}

void QMRTCMediaConnection::connectIceRestart() { core_->inner->Renegotiate(); }

void QMRTCMediaConnection::subscribe(const std::shared_ptr<QMRTCMediaStream>& stream) {
  if (!stream || stream->inner() == nullptr) return;
  core_->inner->subscribeStream(stream->inner());
}

void QMRTCMediaConnection::unsubscribe(const std::shared_ptr<QMRTCMediaStream>& stream) {
  if (!stream || stream->inner() == nullptr) return;
  core_->inner->unsubscribeStream(stream->inner());
}

void QMRTCMediaConnection::publishStream(const std::shared_ptr<QMRTCMediaStream>& stream) {
  if (!stream || !stream->isLocal() || stream->handedOver()) return;
  {
    std::lock_guard<std::mutex> lock(core_->mu);
    if (core_->disconnected) {
      QMLogging(kQMLoggingLevelWarning, "publishStream after disconnect: not published");
      return;
    }
  }
  sdk::QMRTCMediaStream* s = stream->inner();
  if (s == nullptr) {
    QMLogging(kQMLoggingLevelWarning, "publishStream: the stream was not made (initStream)");
    return;
  }
  core_->inner->EnsurePeerConnection();
  if (sdk::QMRTCMediaprovider::GetInstance()->GetPeerConnection() == nullptr) {
    QMLogging(kQMLoggingLevelError, "publishStream: no peer connection");
    return;
  }
  // A stream filed under that id stays; this one would be nobody's.
  if (core_->inner->FindStream(s->id()) != nullptr) {
    QMLogging(kQMLoggingLevelError, "publishStream: a stream %s is published already",
              s->id().c_str());
    return;
  }
  {
    std::lock_guard<std::mutex> lock(core_->mu);
    core_->streams[s] = stream;
    core_->published.push_back(stream);
  }
  stream->handOver();
  core_->inner->AddLocalStream(s);
}

void QMRTCMediaConnection::unPublishStream(const std::shared_ptr<QMRTCMediaStream>& stream) {
  if (!stream || !stream->handedOver() || !stream->isLocal()) return;
  sdk::QMRTCMediaStream* s = stream->inner();
  if (s == nullptr) return;
  if (!core_->forget(s)) return;
  // Views go before the inner stream is deleted.
  stream->detach();
  core_->inner->RemoveLocalStream(s);
}

void QMRTCMediaConnection::muteSpeaker(bool muted) {
  {
    std::lock_guard<std::mutex> lock(core_->mu);
    core_->speakerMuted = muted;
  }
  sdk::QMRTCMediaprovider::GetInstance()->SetPlayoutMuted(muted);
}

void QMRTCMediaConnection::enableHDVideo(const std::string& feedId) {
  core_->inner->RequestHdVideo(feedId);
}

void QMRTCMediaConnection::streamVideo(const std::shared_ptr<QMRTCMediaStream>& stream,
                                       bool enabled) {
  if (!stream || stream->inner() == nullptr) return;
  core_->inner->ModifyStream(stream->inner(), enabled);
}

void QMRTCMediaConnection::videoStreamAction(bool main, bool small, bool hasScreen, bool screen) {
  std::vector<std::shared_ptr<QMRTCMediaStream>> published;
  {
    std::lock_guard<std::mutex> lock(core_->mu);
    published = core_->published;
  }
  QMLogging(kQMLoggingLevelInfo, "sub_video main=%d small=%d screen=%d (sharing %d)", main, small,
            screen, hasScreen);
  for (auto& s : published) {
    if (!s->hasScreen() && !s->isFakeStream()) s->setVideoWatched(main || small);
  }
}

void QMRTCMediaConnection::sendData(const json& message) {
  if (!core_->dataChannel) {
    QMLogging(kQMLoggingLevelWarning, "sendData: the connection has no data channel");
    return;
  }
  core_->inner->SendDataChannelText(message.dump(-1, ' ', false, json::error_handler_t::replace));
}

bool QMRTCMediaConnection::changeAudioInputDevice(const std::string& deviceId) {
  if (!sdk::MediaDeviceList::GetInstance()->Find(sdk::kMediaDeviceMicrophone, deviceId)) {
    QMLogging(kQMLoggingLevelWarning, "changeAudioInputDevice: no microphone %s", deviceId.c_str());
    return false;
  }
  if (!sdk::QMRTCMediaprovider::GetInstance()->SetRecordingDevice(deviceId)) {
    QMLogging(kQMLoggingLevelWarning, "changeAudioInputDevice: microphone %s refused",
              deviceId.c_str());
    return false;
  }
  std::lock_guard<std::mutex> lock(core_->mu);
  core_->micId = deviceId;
  return true;
}

bool QMRTCMediaConnection::changeAudioOutputDevice(const std::string& deviceId) {
  if (!sdk::MediaDeviceList::GetInstance()->Find(sdk::kMediaDeviceSpeaker, deviceId)) {
    QMLogging(kQMLoggingLevelWarning, "changeAudioOutputDevice: no speaker %s", deviceId.c_str());
    return false;
  }
  if (!sdk::QMRTCMediaprovider::GetInstance()->SetPlayoutDevice(deviceId)) {
    QMLogging(kQMLoggingLevelWarning, "changeAudioOutputDevice: speaker %s refused",
              deviceId.c_str());
    return false;
  }
  std::lock_guard<std::mutex> lock(core_->mu);
  core_->speakerId = deviceId;
  return true;
}

bool QMRTCMediaConnection::changeVideoInputDevice(const std::string& deviceId, int width,
                                                  int height) {
  std::optional<sdk::MediaDevice> camera =
      sdk::MediaDeviceList::GetInstance()->Find(sdk::kMediaDeviceCamera, deviceId);
  if (!camera) {
    QMLogging(kQMLoggingLevelWarning, "changeVideoInputDevice: no camera %s", deviceId.c_str());
    return false;
  }
  // The camera always opens at the library's one format.
  QMLogging(kQMLoggingLevelInfo, "changeVideoInputDevice %dx%d", width, height);
  core_->inner->SwitchCamera(*camera);
  return true;
}

void QMRTCMediaConnection::setConfigIntVar(int variable, int value) {
  core_->inner->SetConfigIntVar(variable, value);
}

json QMRTCMediaConnection::getSpeakerDeviceStatus() const {
  std::string mic, speaker;
  bool muted;
  {
    std::lock_guard<std::mutex> lock(core_->mu);
    mic = core_->micId;
    speaker = core_->speakerId;
    muted = core_->speakerMuted;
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

void QMRTCMediaConnection::getStatusForMedia(const std::shared_ptr<QMRTCMediaStream>&,
                                             std::function<void(const json&)> completion) {
  if (!completion) return;
  {
    std::lock_guard<std::mutex> lock(core_->mu);
    core_->statsWaiting.push_back(std::move(completion));
  }
  core_->inner->GetStats();
}

void QMRTCMediaConnection::setAecDumpFlagForTest(bool enabled) {
  {
    std::lock_guard<std::mutex> lock(core_->mu);
    core_->aecDump = enabled;
  }
  QMRTCMediaSettingStore::sharedInstance().setWebrtcFileRunning(enabled);
}

bool QMRTCMediaConnection::aecDumpFlagForTest() const {
  std::lock_guard<std::mutex> lock(core_->mu);
  return core_->aecDump;
}

sdk::QMRTCMediaConnectionEventCallback* QMRTCMediaConnectionAccess::innerEvents(
    QMRTCMediaConnection& c) {
  return c.core_.get();
}

sdk::QMRTCMediaConnection* QMRTCMediaConnectionAccess::inner(QMRTCMediaConnection& c) {
  return c.core_->inner.get();
}

}  // namespace qmrtc
