/*
 * Puts a connection object in front of a core that the installed media engine makes. Creation
 * checks and completes the parameters, has the stored settings applied to the engine, then asks it
 * for the core; later calls are forwarded to that core, some after a check of the stream or the
 * connection's state. Events come back through Owner to a weakly held delegate. Connecting works
 * once and not after a disconnect, and the destructor disconnects before it destroys the core.
 */
#include "qmrtc/qmrtcmediaconnection.h"

#include <mutex>
#include <utility>

#include "qmrtc/qmlogging.h"
#include "qmrtc/qmrtcmediaengine.h"
#include "qmrtc/qmrtcmediasettingstore.h"
#include "qmrtc_internal.h"

namespace qmrtc {

using nlohmann::json;

namespace {

// Neither throws nor inserts: a non-object or an absent key gives a shared static null, so lookups
// can be chained. Otherwise the reference points into the object passed in, which has to outlive
// it.
const json& paramMember(const json& object, const char* key) {
  static const json kNull;
  if (!object.is_object()) return kNull;
  auto it = object.find(key);
  return it != object.end() ? *it : kNull;
}

}  // namespace

// Lives on the heap so that its address stays fixed for the event callback. The mutex guards the
// three flags below it; the fields above it are filled in during creation and read without a lock
// afterwards.
struct QMRTC_INTERNAL QMRTCMediaConnection::Owner {
  QMRTCMediaConnection* self = nullptr;
  std::weak_ptr<QMRTCMediaConnectionEventDelegate> delegate;
  json param;
  bool dataChannel = true;
  // The engine that made the core; the core, set once at making.
  std::shared_ptr<QMRTCMediaEngine> engine;
  std::unique_ptr<QMRTCMediaConnectionCore> core;

  mutable std::mutex mu;
  bool connected = false;
  bool disconnected = false;
  bool aecDump = false;

  void tell(int event, const QMRTCMediaEventInfo& info) {
    // Without openDataChannel this side does not report what comes over it.
    if (event == kQMRTCEventDataChannelMessage && !dataChannel) return;
    // Holding the shared_ptr keeps the delegate alive for the length of the call; once it has
    // expired, events are dropped.
    std::shared_ptr<QMRTCMediaConnectionEventDelegate> d = delegate.lock();
    if (d) d->rtcConnection(*self, event, info);
  }
};

QMRTCMediaConnection::QMRTCMediaConnection() : owner_(std::make_unique<Owner>()) {
  owner_->self = this;
}

std::shared_ptr<QMRTCMediaConnection> QMRTCMediaConnection::initWithConnectionParam(
    const json& param, int mode, int transport, bool openDataChannel, bool useSimulcast,
    std::weak_ptr<QMRTCMediaConnectionEventDelegate> delegate) {
  if (!param.is_object()) {
    QMLogging(kQMLoggingLevelError, "connection parameters are no object");
    return nullptr;
  }
  if (transport != 0) QMLogging(kQMLoggingLevelInfo, "transport %d: the websocket one", transport);
  // Defaults go into a copy, so the caller's object stays as it was.
  json passed = param;
  // operator[] inserts null for an absent key, so the check below covers both a missing
  // rtcWsRegInfo and one given as null.
  json& reg = passed["rtcWsRegInfo"];
  if (reg.is_null()) reg = json::object();
  if (!reg.is_object()) {
    QMLogging(kQMLoggingLevelError, "rtcWsRegInfo is no object");
    return nullptr;
  }
  // Only absent keys are filled in; a topic the caller gave stays, whatever its value.
  if (!reg.contains("topic")) reg["topic"] = "ws_meeting";
  if (!reg.contains("is_cm_meeting")) reg["is_cm_meeting"] = false;

  std::shared_ptr<QMRTCMediaEngine> engine = QMRTCMediaEngine::current();
  if (!engine) {
    QMLogging(kQMLoggingLevelError, "no media engine installed: connection refused");
    return nullptr;
  }
  std::shared_ptr<QMRTCMediaConnection> c(new QMRTCMediaConnection());
  // Everything tell() reads is set before the engine gets the callback, so an event raised while
  // the core is being made already finds its delegate.
  Owner& o = *c->owner_;
  o.delegate = std::move(delegate);
  o.param = passed;
  o.dataChannel = openDataChannel;
  o.engine = engine;
  // Settings the client configuration gave reach the engine before it
  // makes this connection.
  QMRTCMediaSettingStore::sharedInstance().applyToNextConnection();
  // A plain pointer on purpose: a shared_ptr to the connection, stored in the core, would form a
  // cycle and the connection would never be destroyed. It requires that the core raises no event
  // once Owner is gone.
  Owner* owner = c->owner_.get();
  o.core = engine->makeConnection(
      *c, passed, mode, openDataChannel, useSimulcast,
      [owner](int event, const QMRTCMediaEventInfo& info) { owner->tell(event, info); });
  // Dropping the connection here runs its destructor, which has to cope with a missing core.
  if (!o.core) return nullptr;
  return c;
}

QMRTCMediaConnection::~QMRTCMediaConnection() {
  if (!owner_->core) return;
  disconnect();
  // Done by hand while Owner is still whole. Left to member destruction, the mutex and flags would
  // go before the core, as members are destroyed in reverse order.
  owner_->core.reset();
}

// These are the completed parameters, defaults included; the reference is good as long as the
// connection lives.
const json& QMRTCMediaConnection::connectionParam() const { return owner_->param; }

QMRTCMediaConnectionCore* QMRTCMediaConnection::core() const { return owner_->core.get(); }

void QMRTCMediaConnection::connect() {
  {
    std::lock_guard<std::mutex> lock(owner_->mu);
    if (owner_->connected || owner_->disconnected) return;
    // The flag is claimed under the lock and the work done after it, so of two threads calling at
    // once only one goes on, and the delegate is not called with the mutex held.
    owner_->connected = true;
  }
  const json& sid = paramMember(paramMember(owner_->param, "bizInfo"), "mediaSid");
  // The delegate learns the session id before the core starts to connect. A missing id is only
  // logged; the connection goes ahead without it.
  if (sid.is_string()) {
    QMRTCMediaEventInfo info;
    info.dictionary = {{"mediaSessionId", sid}};
    owner_->tell(kQMRTCEventMediaSession, info);
  } else {
    QMLogging(kQMLoggingLevelWarning, "bizInfo has no mediaSid: no media session id");
  }
  owner_->core->connect();
}

void QMRTCMediaConnection::disconnect() {
  {
    std::lock_guard<std::mutex> lock(owner_->mu);
    if (owner_->disconnected) return;
    // Set even when connect() never ran, which makes a later connect() return without effect.
    owner_->disconnected = true;
  }
  owner_->core->disconnect();
}

void QMRTCMediaConnection::connectIceRestart() { owner_->core->connectIceRestart(); }

void QMRTCMediaConnection::subscribe(const std::shared_ptr<QMRTCMediaStream>& stream) {
  if (stream) owner_->core->subscribe(stream);
}

void QMRTCMediaConnection::unsubscribe(const std::shared_ptr<QMRTCMediaStream>& stream) {
  if (stream) owner_->core->unsubscribe(stream);
}

void QMRTCMediaConnection::publishStream(const std::shared_ptr<QMRTCMediaStream>& stream) {
  // Remote streams are ignored, as they are in unPublishStream.
  if (!stream || !stream->isLocal()) return;
  {
    std::lock_guard<std::mutex> lock(owner_->mu);
    if (owner_->disconnected) {
      QMLogging(kQMLoggingLevelWarning, "publishStream after disconnect: not published");
      return;
    }
  }
  owner_->core->publishStream(stream);
}

void QMRTCMediaConnection::unPublishStream(const std::shared_ptr<QMRTCMediaStream>& stream) {
  if (stream && stream->isLocal()) owner_->core->unPublishStream(stream);
}

void QMRTCMediaConnection::muteSpeaker(bool muted) { owner_->core->muteSpeaker(muted); }

void QMRTCMediaConnection::enableHDVideo(const std::string& feedId) {
  owner_->core->enableHDVideo(feedId);
}

void QMRTCMediaConnection::streamVideo(const std::shared_ptr<QMRTCMediaStream>& stream,
                                       bool enabled) {
  if (stream) owner_->core->streamVideo(stream, enabled);
}

void QMRTCMediaConnection::videoStreamAction(bool main, bool small, bool hasScreen, bool screen) {
  QMLogging(kQMLoggingLevelInfo, "sub_video main=%d small=%d screen=%d (sharing %d)", main, small,
            screen, hasScreen);
  owner_->core->videoStreamAction(main, small, hasScreen, screen);
}

void QMRTCMediaConnection::sendData(const json& message) {
  // The same flag that keeps incoming data channel messages from the delegate in tell().
  if (!owner_->dataChannel) {
    QMLogging(kQMLoggingLevelWarning, "sendData: the connection has no data channel");
    return;
  }
  owner_->core->sendData(message);
}

bool QMRTCMediaConnection::changeAudioInputDevice(const std::string& deviceId) {
  return owner_->core->changeAudioInputDevice(deviceId);
}

bool QMRTCMediaConnection::changeAudioOutputDevice(const std::string& deviceId) {
  return owner_->core->changeAudioOutputDevice(deviceId);
}

bool QMRTCMediaConnection::changeVideoInputDevice(const std::string& deviceId, int width,
                                                  int height) {
  return owner_->core->changeVideoInputDevice(deviceId, width, height);
}

void QMRTCMediaConnection::setConfigIntVar(int variable, int value) {
  owner_->core->setConfigIntVar(variable, value);
}

json QMRTCMediaConnection::getSpeakerDeviceStatus() const {
  return owner_->core->getSpeakerDeviceStatus();
}

void QMRTCMediaConnection::getStatusForMedia(const std::shared_ptr<QMRTCMediaStream>& stream,
                                             std::function<void(const json&)> completion) {
  // With no completion there is nobody to take the result, so the core is not asked. Unlike in
  // subscribe, a null stream is passed on.
  if (completion) owner_->core->getStatusForMedia(stream, std::move(completion));
}

void QMRTCMediaConnection::setAecDumpFlagForTest(bool enabled) {
  {
    std::lock_guard<std::mutex> lock(owner_->mu);
    owner_->aecDump = enabled;
  }
  // The flag belongs to this connection but the store is shared by the whole process, so the store
  // holds what the last call on any connection set.
  QMRTCMediaSettingStore::sharedInstance().setWebrtcFileRunning(enabled);
}

bool QMRTCMediaConnection::aecDumpFlagForTest() const {
  std::lock_guard<std::mutex> lock(owner_->mu);
  return owner_->aecDump;
}

}  // namespace qmrtc
