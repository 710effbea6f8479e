/*
 * Carries a projection from request to stop. StartProjector reads the request, stores its fields
 * and has the worker start a peer-to-peer projector; box messages and meeting reports then run
 * through the tables. Box code 24 replaces that projector with a meeting one made from the box's
 * text and the stored fields, while failure codes end in ReportDeviceOffline. projector_ is
 * replaced only under LifeLock, which holds back its thread's events until lifeMu_ is free.
 * stateMu_ may be taken while lifeMu_ is held, never the other way round.
 */
#include "engine/projector_manager.h"

#include <glog/logging.h>

#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/engine_settings.h"
#include "engine/projector_meeting.h"
#include "engine/projector_p2p.h"
#include "foundation/folders.h"
#include "infoservice/data_ex_service.h"
#include "infoservice/projector_info_service.h"
#include "json_need.h"
#include "manager_tables.h"
#include "runtime/json_text.h"
#include "record_levels.h"
#include "runtime/projection_records.h"

namespace qmp {

using namespace levels;  // NOLINT

namespace r = records;
using nlohmann::json;

namespace {

// A request with this address starts no projector; StartProjector reports the device offline
// instead.
const char kOfflineBox[] = "0.0.0.0";
const char kDeviceOfflineText[] = "ON_ERROR_DEVICE_OFFLINE_ERROR";
constexpr int kDeviceOfflineCode = -31;
// A box text longer than this is cut before it is masked for the log.
constexpr size_t kMaxLoggedText = 16 * 1024;

// Returns a reference into request, so request must outlive it. The check for entries is what
// makes codes[0] valid in ReadRequest.
const json& NeedStrings(const json& request, const char* key) {
  const json& v = need::Member(request, key);
  if (!v.is_array() || v.empty()) {
    throw std::runtime_error(std::string("\"") + key + "\" is no array with entries");
  }
  for (const json& e : v) {
    if (!e.is_string()) throw std::runtime_error(std::string("\"") + key + "\" holds no strings");
  }
  return v;
}

std::string LoggableText(const std::string& text) {
  return MaskedJsonText(text.size() > kMaxLoggedText ? text.substr(0, kMaxLoggedText) : text);
}

// Overwrites a key the record already has, so whatever must win over the table is set after this
// call.
void AddFields(json& record, const RecordField* fields) {
  for (size_t i = 0; i < kMaxRecordFields && fields[i].key != nullptr; ++i) {
    record[fields[i].key] = fields[i].value;
  }
}

// The events of the LifeLock this thread holds, if any.
struct DeferredEvents {
  // Only this manager's events wait; another manager's event on the same thread goes out directly.
  const ProjectorManager* owner;
  std::vector<std::pair<int, std::string>> events;
};
thread_local DeferredEvents* t_deferred = nullptr;

}  // namespace

class ProjectorManager::LifeLock {
 public:
  explicit LifeLock(ProjectorManager* manager)
      : manager_(manager), lock_(manager->lifeMu_), outer_(t_deferred) {
    deferred_.owner = manager;
    t_deferred = &deferred_;
  }
  // The order matters. Unless t_deferred is restored first, Event would append to the list being
  // walked; unless the mutex is released first, a callback that calls StopProjector would lock
  // lifeMu_ twice. The callback must not throw here, since an exception leaving a destructor ends
  // the process.
  ~LifeLock() {
    t_deferred = outer_;
    lock_.unlock();
    for (auto& event : deferred_.events) manager_->Event(event.first, event.second);
  }
  LifeLock(const LifeLock&) = delete;
  LifeLock& operator=(const LifeLock&) = delete;

 private:
  ProjectorManager* const manager_;
  std::unique_lock<std::mutex> lock_;
  // Non-null only when this thread already holds another manager's LifeLock; taking the same
  // manager's twice would deadlock.
  DeferredEvents* const outer_;
  DeferredEvents deferred_;
};

// Filled completely before any manager field changes, so a request that does not read leaves the
// manager as it was.
struct ProjectorManager::Request {
  std::string projectId;
  std::string boxAddress;
  std::string boxScreenCode;
  std::string screenCode;
  bool hasAudio = false;
  bool forceMode = true;
  std::string token;
  std::string employeeId;
  std::string employeeName;
  std::string version;
  int64_t tmsonic = 0;
  bool isInnerNet = false;
  int64_t startTimeMs = 0;
};

// ---- LogSetup ----

std::string EngineLogFolder() {
  const std::string root = foundation::stateRoot();
  return root.empty() ? std::string() : root + "/logs";
}

void LogSetup::SetLogPath(const std::string& directory) {
  if (setUp_) return;
  // glog refuses a second start: one started elsewhere stays its owner's.
  if (google::IsGoogleLoggingInitialized()) return;
  // With this flag set glog would write to standard error only and make no files.
  FLAGS_logtostderr = false;
  google::InitGoogleLogging("qenprojector");
  std::string error;
  if (!directory.empty() && foundation::makePrivateFolder(directory, &error)) {
    google::SetLogDestination(google::GLOG_INFO, (directory + "/qenprojector-").c_str());
  } else {
    // An empty destination turns the file off; the lines still reach standard error through the
    // threshold set below.
    google::SetLogDestination(google::GLOG_INFO, "");
    if (!directory.empty()) LOG(ERROR) << "engine log folder not made: " << error;
  }
  // The information file holds every level: no files of their own.
  google::SetLogDestination(google::GLOG_WARNING, "");
  google::SetLogDestination(google::GLOG_ERROR, "");
  google::SetLogDestination(google::GLOG_FATAL, "");
  FLAGS_stderrthreshold = google::GLOG_INFO;
  // No buffering time, so the last lines before a crash are in the file.
  FLAGS_logbufsecs = 0;
  // In megabytes; glog goes on in a new file beyond it.
  FLAGS_max_log_size = 10;
  FLAGS_stop_logging_if_full_disk = true;
  setUp_ = true;
}

void LogSetup::Shutdown() {
  if (!setUp_) return;
  google::ShutdownGoogleLogging();
  setUp_ = false;
}

namespace {
std::mutex g_engineLogMu;  // managers may be made on any thread
}  // namespace

LogSetup& EngineLog() {
  static LogSetup* log = new LogSetup;  // threads may still log at exit
  return *log;
}

// ---- ProjectorManager ----

ProjectorManager::ProjectorManager(const ProjectorUrlTable& urls, ProjectorCallback logCallback,
                                   ProjectorCallback eventCallback)
    : infoService_(std::make_shared<ProjectorProjectorInfoService>(urls)),
      logCallback_(std::move(logCallback)),
      eventCallback_(std::move(eventCallback)) {
  // Comes before the log setup: if another manager's worker makes this throw, the process log has
  // not been touched.
  worker_ = std::make_unique<ProjectionWorker>();
  std::lock_guard<std::mutex> log(g_engineLogMu);
  EngineLog().SetLogPath(EngineLogFolder());
}

ProjectorManager::~ProjectorManager() {
  // The worker goes before the projector, because its tasks use this manager and may replace
  // projector_.
  worker_.reset();
  {
    // A peer-to-peer projector never stopped stops now and still reports.
    LifeLock life(this);
    projector_.reset();
  }
}

bool ProjectorManager::ReadRequest(const std::string& text, Request* out) {
  json request;
  try {
    request = json::parse(text);
    if (!request.is_object()) throw std::runtime_error("no object");
    // The two credentials are erased from a copy, since the reads below still need them in
    // request.
    json loggable = request;
    loggable.erase("projector_id");
    loggable.erase("accessToken");
    LOG(INFO) << "StartProjector " << MaskedJson(loggable);
    Request r;
    r.projectId = need::String(request, "projector_id");
    AddLogSecret(r.projectId);
    const json& ips = NeedStrings(request, "ip_list");
    const json& codes = NeedStrings(request, "code_list");
    // Pairs addresses with codes and keeps the last pair: three addresses and two codes give the
    // second address and the second code. screenCode below is the first code, so it equals
    // boxScreenCode when there is one pair.
    for (size_t i = 0; i < ips.size() && i < codes.size(); ++i) {
      r.boxAddress = ips[i].get<std::string>();
      r.boxScreenCode = codes[i].get<std::string>();
    }
    r.screenCode = codes[0].get<std::string>();
    if (request.contains("has_audio")) r.hasAudio = need::Bool(request, "has_audio");
    // The presence of forceMode, not its value, makes accessToken mandatory. Without it the
    // project id serves as the token and forceMode stays true.
    if (request.contains("forceMode")) {
      r.forceMode = need::Bool(request, "forceMode");
      r.token = need::String(request, "accessToken");
    } else {
      r.token = r.projectId;
    }
    r.employeeId = need::String(request, "emplId");
    r.employeeName = need::String(request, "empName");
    r.version = need::String(request, "version");
    r.tmsonic = need::Integer(request, "tmsonic");
    r.isInnerNet = need::Bool(request, "isInnerNet");
    r.startTimeMs = need::Integer(request, "startProjectorTimeMs");
    *out = std::move(r);
    return true;
  } catch (const json::parse_error& e) {
    // The parser's message quotes the text it read: only where it stopped.
    LOG(ERROR) << "StartProjector: the request is no JSON (" << text.size()
               << " bytes, stopped at byte " << e.byte << ")";
  } catch (const std::exception& e) {
    LOG(ERROR) << "StartProjector: the request does not read: " << e.what();
  }
  return false;
}

// Returns false only for a request that does not read. A peer-to-peer start that fails is logged
// and still gives true.
bool ProjectorManager::StartProjector(const std::string& text) {
  // This r does not get in the way of the records alias: a name before :: is looked up among
  // namespaces and types only, so r::kValue still works.
  Request r;
  if (!ReadRequest(text, &r)) return false;
  {
    std::lock_guard<std::mutex> state(stateMu_);
    boxAddress_ = r.boxAddress;
    boxScreenCode_ = r.boxScreenCode;
    projectId_ = r.projectId;
    screenCode_ = r.screenCode;
    hasAudio_ = r.hasAudio;
    forceMode_ = r.forceMode;
    token_ = r.token;
    employeeId_ = r.employeeId;
    employeeName_ = r.employeeName;
    startTimeMs_ = r.startTimeMs;
  }
  DataExService::instance()->isInnerNet.store(r.isInnerNet);

  ProjectorLogService* logService = ProjectorLogService::instance();
  logService->SetInfoService(infoService_);
  logService->Init("projector", r.employeeId, "vornikPc", r.screenCode, r.employeeName,
                   r.version, std::to_string(r.tmsonic));
  logService->SetLogServiceCallback(this);
  logService->SetTrack(r.projectId);

  const json parameters = {{"link_num", 1},
                           {"ip_0", r.boxAddress},
                           {"screen_code_0", r.boxScreenCode},
                           {"is_cisco_room_projector_0", false},
                           {"start_projector_time_ms", r.startTimeMs},
                           {"project_id", r.projectId},
                           {"is_audio_enabled", r.hasAudio},
                           {"forceMode", r.forceMode}};

  if (r.boxAddress == kOfflineBox) {
    Record(kWarn, kEvent,
           {{r::kProjectMode, r::kModeCm},
            {r::kChainPoint, r::kFindCodeInCache},
            {r::kValue, r::kTrackChainForProjector}});
    // Runs on the caller's thread, so the offline event is delivered before this call returns.
    ReportDeviceOffline();
    return true;
  }
  Record(kInfo, kEvent,
         {{r::kProjectMode, r::kModeP2p},
          {r::kChainPoint, r::kFindCodeInCache},
          {r::kValue, r::kTrackChainForProjector}});
  std::future<void> done =
      ProjectionTaskQueue::Instance().PostTask([this, parameters] { StartP2pProjector(parameters); });
  try {
    // Blocks until the task has run and rethrows what it threw, such as a parameter error from
    // ProjectorP2p.
    done.get();
  } catch (const std::exception& e) {
    LOG(ERROR) << "peer-to-peer start failed: " << e.what();
  }
  return true;
}

void ProjectorManager::StartP2pProjector(const json& parameters) {
  Record(kInfo, kAction,
         {{r::kProjectMode, r::kModeP2p},
          {r::kChainPoint, r::kP2pStart},
          {r::kValue, r::kTrackChainForProjector}});
  LifeLock life(this);
  // The assignment destroys an earlier projector after the new one is built. A ProjectorP2p still
  // running then stops in its destructor, and the events of that stop wait in life.
  projector_ = std::make_unique<ProjectorP2p>(this);
  projector_->StartProjector(parameters);
}

// Leaves projector_ null even when the stop throws. A peer-to-peer stop calls OnP2pMessage with
// code 31 from in here; after box code 24 has set the state to 2 that message is dropped, so
// changing to a meeting raises no stop_projection event.
void ProjectorManager::DropProjectorLocked() {
  if (!projector_) return;
  try {
    projector_->StopProjector();
  } catch (const std::exception& e) {
    LOG(ERROR) << "projector stop failed: " << e.what();
  }
  projector_.reset();
}

// The inner scope ends before the report, so events from the stop reach the application ahead of
// the offline one.
void ProjectorManager::ReportDeviceOffline() {
  {
    LifeLock life(this);
    DropProjectorLocked();
  }
  // The report table's row for -31 supplies the event, code -31 with the text "loss_heart_beat",
  // and clears m_seized.
  OnMeetingEvent(kDeviceOfflineText, kDeviceOfflineCode);
}

// Posted rather than run at once: a box message can arrive from inside a projector's start or
// stop, when this thread already holds lifeMu_. Dropping the projector there would deadlock, or
// destroy an object whose method is still running.
void ProjectorManager::PostFailureTask() {
  ProjectionTaskQueue::Instance().PostTask([this] { ReportDeviceOffline(); });
}

// Runs on the worker. The old projector is stopped and gone before the meeting starts, so a failed
// start leaves none at all.
void ProjectorManager::StartMeetingFromBox(json meetingInfo) {
  bool failed = false;
  {
    LifeLock life(this);
    DropProjectorLocked();
    meetingInfo["is_cm_meeting"] = false;
    meetingInfo["msg_source"] = "mbox";
    try {
      StartMeetingProjector(meetingInfo);
    } catch (const std::exception& e) {
      LOG(INFO) << "meeting projection did not start: " << e.what();
      projector_.reset();
      failed = true;
    }
  }
  // Must wait for the scope above to close, because ReportDeviceOffline takes a LifeLock itself.
  if (failed) ReportDeviceOffline();
}

// REQUIRES: lifeMu_ held. The stored request fields overwrite keys of the same name in the box's
// text. Throws what the meeting's start throws, leaving projector_ set for the caller to clear.
void ProjectorManager::StartMeetingProjector(json& meetingInfo) {
  {
    // Released before the projector starts: a report made from inside that start goes to
    // OnMeetingEvent, which may lock stateMu_ again.
    std::lock_guard<std::mutex> state(stateMu_);
    meetingInfo["meeting_client_type"] = "pc_win";
    meetingInfo["accesstoken"] = token_;
    meetingInfo["client_identifiers"] = GetEngineSettings().clientIdentifiers;
    meetingInfo["owner_id"] = employeeId_;
    meetingInfo["sys_user_id"] = employeeId_;
    meetingInfo["sys_user_token"] = token_;
    meetingInfo["projector_id"] = projectId_;
    meetingInfo["unique_session_id"] = projectId_;
    meetingInfo["screen_code"] = screenCode_;
    meetingInfo["timestamp_start"] = startTimeMs_;
    meetingInfo["empId"] = employeeId_;
    meetingInfo["displayName"] = employeeName_;
  }
  json loggable = meetingInfo;
  loggable.erase("client_identifiers");
  LOG(INFO) << "StartMeetingProjector " << MaskedJson(loggable);
  projector_ = std::make_unique<ProjectorMeeting>(this);
  projector_->StartProjector(meetingInfo);
}

// Stops the projector but keeps it, so HasProjector stays true until a later task or the
// destructor replaces or drops it. Events of the stop are delivered when the scope closes, before
// the record is written. The record is made and 0 returned even without a projector.
int ProjectorManager::StopProjector() {
  {
    LifeLock life(this);
    if (projector_) {
      LOG(INFO) << "StopProjector";
      try {
        projector_->StopProjector();
      } catch (const std::exception& e) {
        LOG(ERROR) << "projector stop failed: " << e.what();
      }
    }
  }
  Record(kInfo, kEvent,
         {{r::kChainPoint, r::kStopProjectorExec}, {r::kValue, r::kTrackChainForProjector}});
  return 0;
}

// Carries out a row in a fixed order: state, record, log line, action. It may run while its thread
// holds lifeMu_, so it takes stateMu_ only and leaves changes of the projector to posted tasks.
void ProjectorManager::OnP2pMessage(int, int code, const std::string&, const std::string& str1,
                                    const std::string&) {
  LOG(INFO) << "p2p msg from box:" << code << "str1:" << LoggableText(str1);
  const BoxCodeRow* row = FindBoxCodeRow(code);
  if (row == nullptr) return;
  std::string boxAddress;
  {
    std::lock_guard<std::mutex> state(stateMu_);
    // Test and change share one lock: of two failure codes arriving together only the first finds
    // state 0, so one failure task is posted.
    if (row->stateZeroOnly && m_projectionState != 0) return;
    if (row->newState >= 0) m_projectionState = row->newState;
    boxAddress = boxAddress_;
  }
  if (row->level != 0) {
    json record = json::object();
    if (row->withContent) record["content"] = LoggableText(str1);
    AddFields(record, row->fields);
    if (row->withTargetIp) record["targetIp"] = boxAddress;
    Record(row->level, row->topic, record);
  }
  if (row->logLine != nullptr) {
    if (row->logError) {
      LOG(ERROR) << row->logLine;
    } else {
      LOG(INFO) << row->logLine;
    }
  }
  switch (row->action) {
    case BoxAction::kMeetingFromBox: {
      // Parsing without exceptions yields a discarded value on bad text, which is_object() rejects
      // along with arrays and plain values.
      json meetingInfo = json::parse(str1, nullptr, false);
      if (!meetingInfo.is_object()) {
        LOG(ERROR) << "box meeting information is no JSON object (" << str1.size() << " bytes)";
        // The state is already 2, so a later failure code from the box would be dropped; this task
        // makes the offline report instead.
        PostFailureTask();
        return;
      }
      meetingInfo["is_vorlen_meeting"] = false;
      ProjectionTaskQueue::Instance().PostTask(
          [this, info = std::move(meetingInfo)]() mutable { StartMeetingFromBox(std::move(info)); });
      // Does not wait for the task, so the event says nothing about whether the meeting started.
      Event(row->eventCode, row->eventText);
      return;
    }
    case BoxAction::kMeetingEvent20:
      OnMeetingEvent("ON_VORLEN_MEETING", 20);
      return;
    case BoxAction::kFailureTask:
      PostFailureTask();
      return;
    case BoxAction::kNone:
      if (row->eventText != nullptr) Event(row->eventCode, row->eventText);
      return;
  }
}

// Only messages whose "value" is the media status mark become records; other objects are ignored
// without a log line.
void ProjectorManager::OnP2pMediaStats(int, const std::string& text) {
  const json message = json::parse(text, nullptr, false);
  if (!message.is_object()) {
    LOG(ERROR) << "p2p statistics are no JSON object (" << text.size() << " bytes)";
    return;
  }
  auto value = message.find("value");
  if (value == message.end() || !value->is_string() || *value != r::kMediaStatus) return;
  json record = json::object();
  for (const char* key : {"module", "projectId", "screencode"}) {
    auto it = message.find(key);
    if (it != message.end()) record[key] = *it;
  }
  const json content = message.contains("content") ? message["content"] : json();
  record[r::kProjectMode] = r::kModeP2p;
  // The double braces make an object with one key; a message without content gives sendVideo null.
  record["mediaStatus"] = CompactJson(json{{"sendVideo", content}});
  record[r::kValue] = r::kMediaStatus;
  Record(kInfo, kEvent, record);
  LOG(INFO) << "P2P MediaStats: " << MaskedJson(content);
}

void ProjectorManager::OnLogMessage(const std::string& text) {
  if (logCallback_) logCallback_(0, text);
}

// Takes no lock but stateMu_, so a projector may report from inside its start or stop. The flag is
// set before the event is raised: on report -30 a callback that asks Seized() already gets true.
void ProjectorManager::OnMeetingEvent(const std::string& text, int32_t code) {
  const MeetingReportRow* row = FindMeetingReportRow(code);
  if (row == nullptr) return;
  if (row->level != 0) {
    json record = json::object();
    if (row->withContent) record["content"] = LoggableText(text);
    AddFields(record, row->fields);
    // Set after AddFields, so it holds whatever the row contains.
    record[r::kProjectMode] = r::kModeMeeting;
    Record(row->level, row->topic, record);
  }
  if (row->seized >= 0) {
    std::lock_guard<std::mutex> state(stateMu_);
    m_seized = row->seized != 0;
  }
  Event(row->eventCode, row->eventText != nullptr ? std::string(row->eventText) : text);
}

// Queues the event when this thread holds this manager's LifeLock. Events of other threads are not
// held back and may overtake the queued ones.
void ProjectorManager::Event(int code, const std::string& text) {
  if (t_deferred != nullptr && t_deferred->owner == this) {
    t_deferred->events.emplace_back(code, text);
    return;
  }
  if (eventCallback_) eventCallback_(code, text);
}

void ProjectorManager::Record(int level, int topic, const json& record) {
  ProjectorLogService::instance()->Log(level, topic, record);
}

int ProjectorManager::ProjectionState() const {
  std::lock_guard<std::mutex> state(stateMu_);
  return m_projectionState;
}

bool ProjectorManager::Seized() const {
  std::lock_guard<std::mutex> state(stateMu_);
  return m_seized;
}

// Waits while a start or stop is running, and would deadlock if called from inside one.
bool ProjectorManager::HasProjector() const {
  std::lock_guard<std::mutex> life(lifeMu_);
  return projector_ != nullptr;
}

Projector* ProjectorManager::CurrentProjectorForTest() {
  std::lock_guard<std::mutex> life(lifeMu_);
  return projector_.get();
}

}  // namespace qmp
