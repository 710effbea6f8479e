// The decision centre of a projection: it starts peer-to-peer through the
// desktop-capture library, switches to a meeting projection when the box
// sends its join information, and turns box messages, statistics and meeting
// reports into (code, text) events and projection records.
//
// Threads: StartProjector and StopProjector on the application's thread;
// OnP2pMessage and OnP2pMediaStats on the library's threads (and inside a
// peer-to-peer stop); OnMeetingEvent on the meeting projector's threads, the
// worker, or inside StartProjector. One mutex serialises the current
// projector's replacement, start, stop and destruction; another guards the
// state fields. Callbacks into the manager take only the second. Events a
// thread raises while it holds the first (a projector reporting from inside
// its start or stop) wait until that thread lets it go, so eventCallback
// never runs under either and may call the manager again.
//
// Input: a request, box text or statistics text that does not read is
// logged (never its credentials) and dropped; the manager keeps serving.
#ifndef ENGINE_PROJECTOR_MANAGER_H
#define ENGINE_PROJECTOR_MANAGER_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/projector.h"
#include "rtc/desktop_capture.h"
#include "runtime/projector_log_service.h"
#include "runtime/task_queue.h"

namespace qmp {

class ProjectorProjectorInfoService;

// A projector the manager owns: peer-to-peer or meeting mode.
class Projector {
 public:
  virtual ~Projector() = default;
  virtual void StartProjector(const nlohmann::json& parameters) = 0;
  virtual void StopProjector() = 0;
};

// How a meeting projector reports to the manager.
class MeetingEventCallback {
 public:
  virtual ~MeetingEventCallback() = default;
  virtual void OnMeetingEvent(const std::string& text, int32_t code) = 0;
};

// The engine log (glog). Files go to <directory>/qenprojector-<glog's date,
// time and pid>; every line is copied to standard error too. A glog that
// someone else started is left alone. Not thread-safe.
// REQUIRES for Shutdown (and destruction): no thread logs through glog any
// more, or it writes through what the shutdown freed.
class LogSetup {
 public:
  LogSetup() = default;
  ~LogSetup() { Shutdown(); }
  LogSetup(const LogSetup&) = delete;
  LogSetup& operator=(const LogSetup&) = delete;

  // Starts glog unless this object or another owner already did. An empty
  // directory writes no files. The directory is made (0700) when missing.
  void SetLogPath(const std::string& directory);
  // Shuts glog down once when this object started it.
  void Shutdown();
  bool IsSetUp() const { return setUp_; }

 private:
  bool setUp_ = false;
};

// The program's folder for the engine log: <state root>/logs.
std::string EngineLogFolder();

// The process's engine log: the first manager sets it up and no manager
// shuts it down, since the media layer's threads (its I/O threads, the
// websocket reaper) go on logging after a projection ends. Never destroyed.
// Only a caller that knows no thread logs (a test) may shut it down; the
// next manager then sets it up again.
LogSetup& EngineLog();

class ProjectorManager final : public corvid::P2PDsClientSessionCb,
                               public MeetingEventCallback,
                               public LogServiceCallback {
 public:
  // Throws std::logic_error while another manager's worker runs.
  ProjectorManager(const ProjectorUrlTable& urls, ProjectorCallback logCallback,
                   ProjectorCallback eventCallback);
  ~ProjectorManager() override;
  ProjectorManager(const ProjectorManager&) = delete;
  ProjectorManager& operator=(const ProjectorManager&) = delete;

  // Blocks until the peer-to-peer start has run on the worker (or, for box
  // address "0.0.0.0", until the offline report was made).
  bool StartProjector(const std::string& request);
  int StopProjector();

  void OnP2pMessage(int kind, int code, const std::string& text0, const std::string& str1,
                    const std::string& text2) override;
  void OnP2pMediaStats(int kind, const std::string& json) override;
  void OnLogMessage(const std::string& text) override;
  void OnMeetingEvent(const std::string& text, int32_t code) override;

  // For tests.
  int ProjectionState() const;
  bool Seized() const;
  bool HasProjector() const;
  const std::string& BoxAddress() const { return boxAddress_; }
  const std::string& BoxScreenCode() const { return boxScreenCode_; }
  const std::string& ScreenCode() const { return screenCode_; }
  const std::string& Token() const { return token_; }
  bool HasAudio() const { return hasAudio_; }
  bool ForceMode() const { return forceMode_; }
  // The current projector, valid while the caller holds no other promise
  // than that it stops using it before the manager replaces it.
  Projector* CurrentProjectorForTest();

 private:
  struct Request;
  bool ReadRequest(const std::string& text, Request* out);
  void StartP2pProjector(const nlohmann::json& parameters);
  void StartMeetingFromBox(nlohmann::json meetingInfo);
  void StartMeetingProjector(nlohmann::json& meetingInfo);
  void ReportDeviceOffline();
  // Holds lifeMu_; the events this thread raises meanwhile are delivered, in
  // their order, once it is released.
  class LifeLock;
  // REQUIRES: lifeMu_ held. Stops and destroys the current projector.
  void DropProjectorLocked();
  void PostFailureTask();
  void Event(int code, const std::string& text);
  void Record(int level, int topic, const nlohmann::json& record);

  const std::shared_ptr<ProjectorProjectorInfoService> infoService_;
  const ProjectorCallback logCallback_;
  const ProjectorCallback eventCallback_;

  // Written by StartProjector before anything is posted, read by tasks and
  // callbacks it caused.
  std::string boxAddress_;
  std::string boxScreenCode_;
  std::string projectId_;
  std::string screenCode_;
  bool hasAudio_ = false;
  bool forceMode_ = true;
  std::string token_;
  std::string employeeId_;
  std::string employeeName_;
  int64_t startTimeMs_ = 0;

  mutable std::mutex lifeMu_;  // the current projector's life
  std::unique_ptr<Projector> projector_;
  mutable std::mutex stateMu_;  // the fields below
  int m_projectionState = 0;
  bool m_seized = false;

  std::unique_ptr<ProjectionWorker> worker_;
};

}  // namespace qmp

#endif  // ENGINE_PROJECTOR_MANAGER_H
