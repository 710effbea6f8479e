/*
 * Runs one screen projection into a meeting: it turns a JSON request into a media connection, adds
 * a local screen stream to it and reports the outcome to a manager as a text and a code.
 * StartProjector builds and starts the connection, whose events come back through
 * OnConnectionEvent and drive the stream, hang-up, media and signalling handlers. Two one-shot
 * deadlines bound the first connect and a later ICE restart, while a periodic timer polls
 * statistics. State shared by callers, events and timer threads is guarded by mu_. Connections and
 * timers are moved out under that lock but destroyed after it is released, because their
 * destruction waits for callbacks that may need it.
 */
#include "engine/projector_meeting.h"

#include <glog/logging.h>

#include <stdexcept>

#include "engine/engine_settings.h"
#include "engine/media_status_service.h"
#include "rtcmedia/media_provider.h"
#include "rtcmedia/sdpmodify.h"
#include "runtime/json_text.h"
#include "json_need.h"
#include "record_levels.h"
#include "runtime/projection_records.h"
#include "runtime/projector_log_service.h"

namespace qmp {

using namespace levels;  // NOLINT

namespace r = records;
using nlohmann::json;
using QMRTCMediaSdk::QMRTCMediaConnection;
using QMRTCMediaSdk::QMRTCMediaStream;

namespace {

constexpr int32_t kConnectionMode = 1;
const char kSuccessText[] = "meeting-projector-success";
// Reported with two codes that tell the causes apart: 31 when the peer hangs up, -30 when a remote
// screen stream arrives while media is connected.
const char kStopText[] = "meeting-stop-success";
const char kIceFailedText[] = "ON_ERROR_ICE_FAILED";

// The flag is optional, but a present one must be an integer: a missing key gives 0, 1 gives 1,
// and "1" or null throws.
int32_t MouseStreamFlag(const json& request) {
  auto it = request.find("cm_mouse_stream_flag");
  if (it == request.end()) return 0;
  if (!it->is_number_integer()) throw std::runtime_error("\"cm_mouse_stream_flag\" is no integer");
  return it->get<int32_t>();
}

}  // namespace

// Builds the registration and business records for one of three kinds of meeting (cm, vorlen, or
// mcu for the rest) and puts copies of both into the connection configuration. It touches no
// member state, so StartProjector can call it before it takes the lock or gives up the current
// connection.
ProjectorMeeting::Join ProjectorMeeting::BuildJoin(const json& request, const std::string& traceId,
                                                   const std::string& participantId) {
  Join join;
  const bool cm = need::Bool(request, "is_cm_meeting");
  const std::string ownerId = need::String(request, "owner_id");
  const std::string projectorId = need::String(request, "projector_id");
  const std::string mediaSid = need::String(request, "unique_session_id");
  const std::string screenCode = need::String(request, "screen_code");
  const int64_t timestampStart = need::Integer(request, "timestamp_start");
  // Read for every kind of meeting although only the cm branch passes it on, so a flag of the
  // wrong type fails an ordinary meeting's request too.
  const int32_t mouseFlag = MouseStreamFlag(request);
  const std::string turnIp = GetEngineSettings().turnIp;

  if (cm) {
    const json& auth = need::Member(request, "authWsChannelConfig");
    const bool innerNet = need::Bool(request, "isInnerNet");
    join.bizInfo = {{"is_cm_meeting", true},
                    {"timestamp_start", timestampStart},
                    {"bizType", "projector"},
                    {"projectorId", projectorId},
                    {"pc", 0},
                    {"target", screenCode},
                    {"remoteSessionId", need::Member(request, "remoteSessionId")},
                    {"mediaSid", mediaSid},
                    {"traceId", traceId},
                    {"turnIp", turnIp}};
    json iceServers;
    // An inner-network request gets no ICE servers, and its conferenceInfo is not looked at in
    // this branch. Otherwise the same list goes into both bizInfo and the configuration.
    if (!innerNet) {
      iceServers = need::Member(need::Member(request, "conferenceInfo"), "iceServers");
      join.bizInfo["iceServers"] = iceServers;
    }
    join.rtcWsRegInfo = {
        {"shouldRegisterBack", true},
        {"is_cm_meeting", cm},
        {"regInfo",
         {{"token", need::Member(auth, "token")}, {"empId", ownerId}, {"clientOS", ""}, {"clientVersion", ""}}},
        {"from", {{"clientType", "sharesender"}, {"sessionId", mediaSid}}},
        {"to", {{"sessionId", "system"}}},
        {"topic", "wsmessage"},
        {"signalingServer", need::Member(auth, "authWsUrl")}};
    join.detailType = "cm";
    // The configuration key is "iceServices", while bizInfo and the request use "iceServers". The
    // two spellings are separate keys and can't be merged by a rename here alone.
    if (!innerNet) join.configuration["iceServices"] = iceServers;
    join.configuration["rtcWsRegInfo"] = join.rtcWsRegInfo;
    // This assignment copies, so bizInfo has to be complete by now: a field added to join.bizInfo
    // afterwards would not reach the connection.
    join.configuration["bizInfo"] = join.bizInfo;
    join.configuration["cm_mouse_stream_flag"] = mouseFlag;
    return join;
  }

  const json& conference = need::Member(request, "conferenceInfo");
  const bool vorlen = need::Bool(request, "is_vorlen_meeting");
  join.bizInfo = {{"is_cm_meeting", false}, {"timestamp_start", timestampStart}};
  // Only the fields that differ between the two kinds are set in these branches; those common to
  // both follow after them.
  if (vorlen) {
    join.bizInfo["bizType"] = "conference";
    join.bizInfo["subBizType"] = "projector";
    join.bizInfo["room"] = need::Member(conference, "roomid");
    join.bizInfo["ptype"] = "mux-pubsub";
    join.bizInfo["mtype"] = "main";
    join.bizInfo["joinReason"] = "normalPublisherStreamJoin";
    join.bizInfo["recvVideoDefault"] = false;
  } else {
    join.bizInfo["bizType"] = "mcu";
    join.bizInfo["version"] = 1;
    join.bizInfo["number"] = participantId;
    // The request holds this id as an integer but the record carries it as text, so 42 is sent as
    // "42".
    join.bizInfo["destinationNumber"] = std::to_string(need::Integer(conference, "mcuAppointmentId"));
    join.bizInfo["password"] = need::Member(conference, "passWord");
  }
  join.bizInfo["display"] = need::Member(request, "displayName");
  join.bizInfo["empId"] = need::Member(request, "empId");
  join.bizInfo["participant"] = participantId;
  join.bizInfo["mediaSid"] = mediaSid;
  join.bizInfo["traceId"] = traceId;
  join.bizInfo["turnIp"] = turnIp;
  join.rtcWsRegInfo = {{"shouldRegisterBack", true},
                       {"is_cm_meeting", cm},
                       {"regInfo",
                        {{"token", need::Member(conference, "token")},
                         {"appointmentId", need::Member(conference, "appointmentId")},
                         {"zone", need::Member(conference, "rtcZone")}}},
                       {"topic", "ws_meeting"},
                       {"signalingServer", need::Member(conference, "rtcserverWsUrl")}};
  join.detailType = vorlen ? "vorlen" : r::kMeetingStartMcuCiscoOffline;
  join.configuration = {{"rtcWsRegInfo", join.rtcWsRegInfo},
                        {"bizInfo", join.bizInfo},
                        {"iceServices", need::Member(conference, "iceServers")}};
  return join;
}

// The trace id is drawn once per object, so repeated starts share it, whereas each start draws a
// fresh participant id.
ProjectorMeeting::ProjectorMeeting(MeetingEventCallback* manager)
    : manager_(manager), traceId_(QMRTCMediaSdk::RandomUuid()) {}

ProjectorMeeting::~ProjectorMeeting() {
  std::unique_ptr<QMRTCMediaConnection> connection;
  std::unique_ptr<PeriodicTimer> stats;
  std::unique_ptr<PeriodicTimer> reconnect;
  std::unique_ptr<PeriodicTimer> connect;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Set under the same lock that empties the members, so an event still running can't arm a new
    // connect, reconnect or statistics timer behind the destructor's back.
    closed_ = true;
    connection = std::move(connection_);
    stats = std::move(statsTimer_);
    reconnect = std::move(reconnectTimer_);
    connect = TakeConnectDeadlineLocked();
  }
  // Each waits for a callback that is running: no timer thread enters later.
  stats.reset();
  reconnect.reset();
  connect.reset();
  // Waits for events still inside; it deletes the streams it owns.
  connection.reset();
  // Covers a stream that was created but not yet handed to the connection. After the hand-over
  // this pointer is empty and the connection is the owner.
  ownedStream_.reset();
}

// Replaces any connection already held. The new one is fully built and configured first, so an
// exception from BuildJoin leaves the old one in place.
void ProjectorMeeting::StartProjector(const json& request) {
  const bool cm = need::Bool(request, "is_cm_meeting");
  {
    // Events of an earlier connection may read these fields from another thread, hence the lock
    // even during set-up.
    std::lock_guard<std::mutex> lock(mu_);
    isCmMeeting_ = cm;
    ownerId_ = need::String(request, "owner_id");
    projectorId_ = need::String(request, "projector_id");
    mediaSid_ = need::String(request, "unique_session_id");
    screenCode_ = need::String(request, "screen_code");
    timestampStart_ = need::Integer(request, "timestamp_start");
    mouseStreamFlag_ = MouseStreamFlag(request);
  }
  QMRTCMediaSdk::QMRTCMediaprovider* provider = QMRTCMediaSdk::QMRTCMediaprovider::GetInstance();
  // A failed Init is only logged; the start goes on.
  if (!provider->Init()) LOG(ERROR) << "media provider has no factory";
  Join join = BuildJoin(request, traceId_, QMRTCMediaSdk::RandomUuid());
  Log(kInfo, kAction,
      {{r::kValue, r::kProjectDetailType}, {"type", join.detailType}, {r::kProjectMode, r::kModeMeeting}});
  auto connection = std::make_unique<QMRTCMediaConnection>(join.configuration, kConnectionMode,
                                                           false, false, nullptr);
  if (cm) {
    connection->SetCmMeetingFlag(true);
    connection->SetLogService(ProjectorLogService::instance());
  }
  std::unique_ptr<QMRTCMediaConnection> previous;
  std::unique_ptr<PeriodicTimer> previousDeadline;
  QMRTCMediaConnection* started;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // A cm request need not carry this key, so it is read with a default and only for other
    // meetings, where BuildJoin has already demanded it.
    isVorlenMeeting_ = !cm && request.value("is_vorlen_meeting", false);
    bizInfo_ = std::move(join.bizInfo);
    rtcWsRegInfo_ = std::move(join.rtcWsRegInfo);
    previous = std::move(connection_);
    connection_ = std::move(connection);
    started = connection_.get();
    previousDeadline = TakeConnectDeadlineLocked();
    // Only a projector that has not yet had media gets this deadline. Once firstConnect_ is false,
    // later losses are covered by the reconnect deadline and the signalling state.
    if (firstConnect_ && !closed_) {
      auto deadline = std::make_unique<PeriodicTimer>();
      const PeriodicTimer* id = deadline.get();
      // The timer's address serves as its identity, letting the callback recognise that it has
      // been replaced. Starting it before it is stored is fine because OnConnectTimeout needs mu_,
      // which is held until connectTimer_ and connectPending_ are set.
      deadline->StartOnce(kReconnectDeadlineMs, [this, id] { OnConnectTimeout(id); });
      connectTimer_ = std::move(deadline);
      connectPending_ = true;
    }
  }
  // Both are destroyed outside the lock, since each may wait for a callback that wants mu_, and
  // before Start, so the old connection is gone when the new one begins.
  previousDeadline.reset();
  previous.reset();
  // The manager serialises start and stop: the connection stays while this runs.
  started->Start(this);
}

// Detaches everything under the lock first, so events arriving meanwhile find no connection and do
// nothing with it, then shuts the detached connection down step by step. With no connection held,
// it still drops the timers and logs the end.
void ProjectorMeeting::StopProjector() {
  LOG(INFO) << "StopProjector";
  std::unique_ptr<QMRTCMediaConnection> connection;
  std::unique_ptr<PeriodicTimer> stats;
  std::unique_ptr<PeriodicTimer> reconnect;
  std::unique_ptr<PeriodicTimer> connect;
  QMRTCMediaStream* stream;
  {
    std::lock_guard<std::mutex> lock(mu_);
    connection = std::move(connection_);
    stats = std::move(statsTimer_);
    reconnect = std::move(reconnectTimer_);
    reconnectPending_ = false;
    connect = TakeConnectDeadlineLocked();
    stream = localStream_;
    // The pointer is taken and cleared in one locked step, as HangUp also does, so whichever runs
    // second finds null and does not remove the stream again.
    localStream_ = nullptr;
  }
  if (connection) connection->SetStatsCallback(nullptr);
  // Dropped before the connection is taken down, as its callback calls GetStats on that connection
  // through a bare pointer.
  stats.reset();
  reconnect.reset();
  connect.reset();
  if (connection) {
    connection->Hangup();
    if (stream != nullptr) {
      connection->StopLocalMedia();
      connection->RemoveLocalStream(stream);
    }
  }
  Log(kInfo, kAction, {{r::kValue, r::kProjectEnd}, {r::kReason, "userClick"}});
  if (connection) {
    connection->Disconnect();
    connection.reset();
  }
}

// What data points to depends on the code: a stream for a remote stream added, text for the
// hang-up, ICE failure and signalling events. The cast to text is therefore used only in those
// cases. Standard exceptions are logged here and do not travel back into the caller.
void ProjectorMeeting::OnConnectionEvent(int32_t code, void* data) {
  const char* text = static_cast<const char*>(data);
  try {
    switch (code) {
      case QMRTCMediaSdk::kConnEventConnected:
        AddLocalScreenStream();
        break;
      case QMRTCMediaSdk::kConnEventRemoteStreamAdded: {
        auto* stream = static_cast<QMRTCMediaStream*>(data);
        bool connected;
        {
          std::lock_guard<std::mutex> lock(mu_);
          connected = mediaConnected_;
        }
        // A remote screen stream ends the projection only once media is connected; one that shows
        // up earlier is ignored.
        if (stream != nullptr && connected && stream->IsScreen()) Report(kStopText, -30);
        break;
      }
      case QMRTCMediaSdk::kConnEventHangupByPeer:
        HangUp(text);
        break;
      case QMRTCMediaSdk::kConnEventIceConnected:
        MediaConnected();
        break;
      case QMRTCMediaSdk::kConnEventIceFailed:
        MediaFailed(text);
        break;
      case QMRTCMediaSdk::kConnEventSignalingStatus:
        HandleSignalingChannelState(text);
        break;
      default:
        break;
    }
  } catch (const std::exception& e) {
    LOG(ERROR) << "meeting projector event " << code << " failed: " << e.what();
  }
}

// Creates the screen stream and keeps it in ownedStream_ until OnStreamEvent confirms it. A
// repeated connected event replaces a stream that is still waiting for that confirmation.
void ProjectorMeeting::AddLocalScreenStream() {
  int32_t mouseFlag;
  bool cm;
  std::unique_ptr<QMRTCMediaStream> previous;
  QMRTCMediaStream* stream;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!connection_) return;
    mouseFlag = mouseStreamFlag_;
    cm = isCmMeeting_;
    previous = std::move(ownedStream_);
    ownedStream_ = std::make_unique<QMRTCMediaStream>();
    stream = ownedStream_.get();
  }
  previous.reset();
  stream->SetSourceParams(mouseFlag, cm);
  // Called without mu_ and after ownedStream_ is set, because the resulting OnStreamEvent locks
  // mu_ and compares the stream with ownedStream_.
  stream->CreateLocal(this, {{"screen", true}, {"local", true}, {"mtype", "screen"}});
}

void ProjectorMeeting::OnStreamEvent(QMRTCMediaStream* stream, int code, const char*) {
  if (code != QMRTCMediaSdk::kStreamCreated) return;
  QMRTCMediaConnection* connection;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Drops the late event of a replaced stream and one that arrives after the connection was
    // detached. In the second case the stream stays owned here.
    if (stream == nullptr || ownedStream_.get() != stream || !connection_) return;
    connection = connection_.get();
    // Ownership passes to the connection, which deletes its streams. From here localStream_ is
    // only a borrowed pointer, kept for removing the stream later; holding on to ownership as well
    // would delete it twice.
    ownedStream_.release();
    localStream_ = stream;
  }
  connection->AddLocalStream(stream);
}

// Ends the media when the peer hangs up, but leaves connection_ in place. This runs inside one of
// the connection's own events, and destroying the connection waits for such events, so it would
// wait for itself.
void ProjectorMeeting::HangUp(const char* text) {
  Log(kInfo, kEvent,
      Marked({{"content", MaskedJsonText(text != nullptr ? text : "")},
              {r::kChainPoint, r::kRecvSignalHangup},
              {r::kValue, r::kTrackChainForProjector}}));
  QMRTCMediaConnection* connection;
  std::unique_ptr<PeriodicTimer> connect;
  {
    std::lock_guard<std::mutex> lock(mu_);
    connection = connection_.get();
    connect = TakeConnectDeadlineLocked();
    // Keeps the signalling channel's closing after a hang-up from being reported as a lost link.
    hungUp_ = true;
  }
  connect.reset();
  StopUploadMediaStats(connection);
  QMRTCMediaStream* stream;
  {
    std::lock_guard<std::mutex> lock(mu_);
    stream = localStream_;
    localStream_ = nullptr;
  }
  if (connection != nullptr) {
    if (stream != nullptr) {
      connection->StopLocalMedia();
      connection->RemoveLocalStream(stream);
    }
    connection->Hangup();
  }
  Report(kStopText, 31);
  LOG(INFO) << "Meeting HangUp: " << "Exit";
}

// Handles both the first connect and a recovery. Connect, failure, connect gives one success
// report with code 0, then one reconnect record in the log.
void ProjectorMeeting::MediaConnected() {
  bool first;
  bool cancelled = false;
  std::unique_ptr<PeriodicTimer> deadline;
  std::unique_ptr<PeriodicTimer> connect;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Repeated ICE connected events stop here until MediaFailed has cleared the flag.
    if (mediaConnected_) return;
    mediaConnected_ = true;
    first = firstConnect_;
    firstConnect_ = false;
    connect = TakeConnectDeadlineLocked();
    if (reconnectTimer_) {
      // True only if the deadline had not fired yet. If it had, the failure is already reported,
      // so the timer is just cleaned up and no reconnect success is logged.
      cancelled = reconnectPending_;
      reconnectPending_ = false;
      deadline = std::move(reconnectTimer_);
      if (cancelled) restartDeferred_ = false;
    }
  }
  connect.reset();
  if (first) Report(kSuccessText, 0);
  deadline.reset();
  if (cancelled) Log(kInfo, kEvent, Marked({{r::kValue, r::kMediaReconnectSuccess}}));
  StartUploadMediaStats();
}

// Failure of working media starts a restart with a deadline and reports nothing yet. A failure
// before any connect, or another one while media is still down, is reported at once with -4,
// provided the event carries text.
void ProjectorMeeting::MediaFailed(const char* text) {
  bool restart = false;
  std::unique_ptr<PeriodicTimer> previous;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (mediaConnected_ && !closed_) {
      previous = std::move(reconnectTimer_);
      auto deadline = std::make_unique<PeriodicTimer>();
      const PeriodicTimer* id = deadline.get();
      // The deadline starts with the failure and not with the restart, so time spent waiting for
      // signalling to reopen counts against it.
      deadline->StartOnce(kReconnectDeadlineMs, [this, id] { OnReconnectTimeout(id); });
      reconnectTimer_ = std::move(deadline);
      reconnectPending_ = true;
      mediaConnected_ = false;
      restart = true;
    }
  }
  if (restart) {
    // Destroyed only now that mu_ is free, because the old deadline's callback may be waiting for
    // it.
    previous.reset();
    RestartIce();
    return;
  }
  if (text == nullptr) return;
  // Reported now: the first connection's deadline has nothing left to say.
  std::unique_ptr<PeriodicTimer> connect;
  {
    std::lock_guard<std::mutex> lock(mu_);
    connect = TakeConnectDeadlineLocked();
  }
  connect.reset();
  // Parsing without exceptions yields a discarded value for bad text. That value, like an array or
  // a number, fails the object test and is replaced by an empty object, so the failure is still
  // logged and reported.
  json record = json::parse(text, nullptr, false);
  if (!record.is_object()) {
    LOG(ERROR) << "ICE failure text is no JSON object";
    record = json::object();
  }
  record[r::kValue] = r::kIceError;
  Log(kError, kTopicError, record);
  Report(kIceFailedText, -4);
}

// Renegotiation needs an open signalling channel. While it is closed the wish is only noted in
// restartDeferred_, and HandleSignalingChannelState calls this again once the channel reopens.
void ProjectorMeeting::RestartIce() {
  QMRTCMediaConnection* connection;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!signalOpen_) {
      restartDeferred_ = true;
      return;
    }
    restartDeferred_ = false;
    connection = connection_.get();
  }
  Log(kInfo, kAction, Marked({{r::kValue, r::kIceRestart}}));
  if (connection != nullptr) connection->Renegotiate();
}

void ProjectorMeeting::OnReconnectTimeout(const PeriodicTimer* timer) {
  {
    // The timer stays in place until replaced or destroyed, so that its
    // destruction waits for this call.
    std::lock_guard<std::mutex> lock(mu_);
    // A timer that was replaced, taken or already settled must stay silent. The pending flag is
    // needed beside the address because a timer that has fired still sits in reconnectTimer_.
    if (reconnectTimer_.get() != timer || !reconnectPending_) return;
    reconnectPending_ = false;
  }
  Log(kError, kTopicError,
      Marked({{r::kChainPoint, r::kMediaReconnectError}, {r::kValue, r::kIceError}}));
  Report(kIceFailedText, -4);
}

// The caller must hold mu_ and must let the returned timer die after releasing it. A callback
// blocked on mu_ at that moment then wakes, finds the timer gone and returns without reporting,
// which lets the destruction finish.
std::unique_ptr<PeriodicTimer> ProjectorMeeting::TakeConnectDeadlineLocked() {
  connectPending_ = false;
  return std::move(connectTimer_);
}

// Reports that the first connect took too long. The connection is left as it is, so a late ICE
// connected event is still handled.
void ProjectorMeeting::OnConnectTimeout(const PeriodicTimer* timer) {
  {
    // As the reconnect deadline: in place until taken, so that dropping it
    // waits for this call.
    std::lock_guard<std::mutex> lock(mu_);
    if (connectTimer_.get() != timer || !connectPending_) return;
    connectPending_ = false;
  }
  Log(kError, kTopicError,
      Marked({{r::kChainPoint, r::kMediaReconnectError}, {r::kValue, r::kIceError}}));
  Report(kIceFailedText, -4);
}

// Takes two kinds of message: an errCode, which can mark the channel closed, and an isOpen flag,
// which moves it either way. A message with an errCode is not examined for isOpen.
void ProjectorMeeting::HandleSignalingChannelState(const char* text) {
  const std::string stateText = text != nullptr ? text : "";
  LOG(INFO) << "HandleSignalingChannelState" << MaskedJsonText(stateText);
  const json state = json::parse(stateText, nullptr, false);
  if (!state.is_object()) {
    LOG(ERROR) << "signalling channel state is no JSON object";
    return;
  }
  auto errCode = state.find("errCode");
  if (errCode != state.end()) {
    // The comparison includes the JSON type: the string "307" matches, while the number 307 is
    // ignored like any other code.
    if (*errCode != json("307")) return;
    {
      std::lock_guard<std::mutex> lock(mu_);
      signalOpen_ = false;
    }
    Log(kWarn, kTopicError,
        {{"errCode", *errCode}, {"errMsg", state.value("errMsg", json())}, {r::kValue, r::kSignalError}});
    return;
  }
  auto isOpen = state.find("isOpen");
  if (isOpen == state.end() || !isOpen->is_boolean()) return;
  const bool open = isOpen->get<bool>();
  bool reopened;
  bool deferred;
  bool lost = false;
  std::unique_ptr<PeriodicTimer> deadline;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Compared with the old value before it is overwritten, so repeated open messages do not count
    // as reopening.
    reopened = open && !signalOpen_;
    signalOpen_ = open;
    deferred = restartDeferred_;
    if (open) {
      // Rearms the loss report: closed, closed, open, closed gives two reports, since the second
      // closed finds linkLost_ already set.
      linkLost_ = false;
    } else if (!firstConnect_ && !hungUp_ && !linkLost_ && !closed_) {
      // The link to the media server stayed down past the signalling's
      // give-up: the server is gone or stopped, its media with it. Said
      // now, when a meeting would show its no-network bar; a media
      // deadline still running has nothing left to say.
      linkLost_ = true;
      lost = true;
      reconnectPending_ = false;
      deadline = std::move(reconnectTimer_);
    }
  }
  // Outside the lock for the same reason as the other timers: a running OnReconnectTimeout may
  // still need mu_.
  deadline.reset();
  if (lost) {
    Log(kError, kTopicError,
        Marked({{r::kChainPoint, r::kMediaReconnectError}, {r::kValue, r::kIceError}}));
    Report(kIceFailedText, -4);
    return;
  }
  if (!reopened) return;
  Log(kInfo, kEvent, Marked({{r::kValue, r::kSignalReconnectSuccess}}));
  // RestartIce clears the deferred flag itself, and puts it back if the channel has closed again
  // in the meantime.
  if (deferred) RestartIce();
}

// Called after each connect that MediaConnected accepts. A timer kept running through a media
// failure is reused rather than doubled.
void ProjectorMeeting::StartUploadMediaStats() {
  QMRTCMediaConnection* connection;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (closed_ || !connection_) return;
    connection = connection_.get();
  }
  connection->SetStatsCallback(
      [](const json& report) { QMMediaStatusService::getInstance()->HandleMediaStats(report); });
  std::lock_guard<std::mutex> lock(mu_);
  // The lock was released while the callback was set, so the connection may have been stopped or
  // replaced since. Without this check the timer could poll one that is gone.
  if (closed_ || connection_.get() != connection || statsTimer_) return;
  auto timer = std::make_unique<PeriodicTimer>();
  // The bare pointer is valid only while the timer dies before the connection, the order that
  // StopProjector and the destructor follow.
  timer->Start(kStatsIntervalMs, [connection] { connection->GetStats(); });
  statsTimer_ = std::move(timer);
}

// Clears the callback before ending the polling, and accepts a null connection, in which case only
// the timer is dropped.
void ProjectorMeeting::StopUploadMediaStats(QMRTCMediaConnection* connection) {
  if (connection != nullptr) connection->SetStatsCallback(nullptr);
  std::unique_ptr<PeriodicTimer> timer;
  {
    std::lock_guard<std::mutex> lock(mu_);
    timer = std::move(statsTimer_);
  }
  timer.reset();
}

// Call it without holding mu_: the manager may come back to a method here that locks it. A null
// manager means that nothing is reported.
void ProjectorMeeting::Report(const std::string& text, int32_t code) {
  if (manager_ != nullptr) manager_->OnMeetingEvent(text, code);
}

// Adds the meeting mode to a log record. It locks mu_ itself, and that mutex is not recursive, so
// calling it with the lock held would deadlock.
json ProjectorMeeting::Marked(json fields) const {
  bool cm;
  {
    std::lock_guard<std::mutex> lock(mu_);
    cm = isCmMeeting_;
  }
  if (cm) {
    fields[r::kProjectMode] = r::kModeCm;
  } else {
    fields[r::kProjectMode] = r::kModeMeeting;
    fields["meetingId"] = "";
  }
  return fields;
}

void ProjectorMeeting::Log(int level, int topic, const json& record) {
  ProjectorLogService::instance()->Log(level, topic, record);
}

// Returns a copy made under the lock, so the caller's value does not change when a later start
// replaces the record.
json ProjectorMeeting::bizInfo() const {
  std::lock_guard<std::mutex> lock(mu_);
  return bizInfo_;
}
json ProjectorMeeting::rtcWsRegInfo() const {
  std::lock_guard<std::mutex> lock(mu_);
  return rtcWsRegInfo_;
}
bool ProjectorMeeting::HasConnection() const {
  std::lock_guard<std::mutex> lock(mu_);
  return connection_ != nullptr;
}
bool ProjectorMeeting::HasStatsTimer() const {
  std::lock_guard<std::mutex> lock(mu_);
  return statsTimer_ != nullptr;
}
uint64_t ProjectorMeeting::StatsTimerCalls() const {
  std::lock_guard<std::mutex> lock(mu_);
  // The count belongs to the current timer: it reads 0 when there is none and starts afresh with a
  // new one.
  return statsTimer_ != nullptr ? statsTimer_->Calls() : 0;
}
bool ProjectorMeeting::HasConnectDeadline() const {
  std::lock_guard<std::mutex> lock(mu_);
  // The timer object outlives its firing, so its presence alone does not mean that a deadline is
  // still running.
  return connectTimer_ != nullptr && connectPending_;
}

bool ProjectorMeeting::HasReconnectDeadline() const {
  std::lock_guard<std::mutex> lock(mu_);
  return reconnectTimer_ != nullptr && reconnectPending_;
}
bool ProjectorMeeting::SignalOpen() const {
  std::lock_guard<std::mutex> lock(mu_);
  return signalOpen_;
}
bool ProjectorMeeting::RestartDeferred() const {
  std::lock_guard<std::mutex> lock(mu_);
  return restartDeferred_;
}
// The pointer is borrowed and the lock ends with this call; it dangles once a start, a stop or the
// destructor drops the connection.
QMRTCMediaConnection* ProjectorMeeting::ConnectionForTest() {
  std::lock_guard<std::mutex> lock(mu_);
  return connection_.get();
}

}  // namespace qmp
