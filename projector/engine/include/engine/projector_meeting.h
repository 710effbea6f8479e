// The meeting-mode projector: joins a cloud meeting (cm projection or
// meeting projection, vorlen or MCU) over a media connection, publishes the
// screen once the signalling is connected, restarts ICE after a loss of
// media and gives it 15 seconds to come back, runs the statistics upload
// while media flows, and reports outcomes to the manager as (text, code).
// The first connection gets the same 15 seconds: a join whose media never
// comes (an answer that does not read, a peer that never answers) ends
// with the ICE failure's report. Once connected, a signalling link to the
// media server that stays down past the signalling's give-up (the server
// killed, frozen, or out of reach) ends it with that report at once: the
// media went with the server, and ICE alone may take a minute to notice.
//
// Threads: StartProjector on the worker, StopProjector on the application's
// thread, events on the connection's threads, the reconnect deadline and the
// statistics on timer threads. One lock guards the flags, the timers and the
// connection pointer; it is never held while the manager, the connection or
// a timer's Stop is called. Destruction stops both timers (waiting for their
// callbacks) before the connection goes.
//
// Input: join information lacking keys or with other types makes
// StartProjector throw the JSON library's error before any connection is
// made; event texts that do not read are logged and dropped.
#ifndef ENGINE_PROJECTOR_MEETING_H
#define ENGINE_PROJECTOR_MEETING_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/projector_manager.h"
#include "rtcmedia/media_connection.h"
#include "rtcmedia/media_stream.h"
#include "runtime/periodic_timer.h"

namespace qmp {

class ProjectorMeeting final : public Projector,
                               public QMRTCMediaSdk::QMRTCMediaConnectionEventCallback,
                               public QMRTCMediaSdk::QMRTCMediaStreamEventCallback {
 public:
  static constexpr int kReconnectDeadlineMs = 15000;
  static constexpr int kStatsIntervalMs = 1000;

  // The three documents of a join, built without connecting. Throws the JSON
  // library's error for join information that does not read.
  struct Join {
    nlohmann::json bizInfo;
    nlohmann::json rtcWsRegInfo;
    nlohmann::json configuration;
    std::string detailType;  // "cm", "vorlen" or "meeting_start_mcu_cisco_offline"
  };
  // participantId: the meeting join's fresh id (ignored by a cm join).
  static Join BuildJoin(const nlohmann::json& request, const std::string& traceId,
                        const std::string& participantId);

  // manager (not owned) gets the reports.
  explicit ProjectorMeeting(MeetingEventCallback* manager);
  ~ProjectorMeeting() override;
  ProjectorMeeting(const ProjectorMeeting&) = delete;
  ProjectorMeeting& operator=(const ProjectorMeeting&) = delete;

  void StartProjector(const nlohmann::json& request) override;
  void StopProjector() override;
  void OnConnectionEvent(int32_t code, void* data) override;
  void OnStreamEvent(QMRTCMediaSdk::QMRTCMediaStream* stream, int code,
                     const char* message) override;

  // For tests.
  const std::string& traceId() const { return traceId_; }
  nlohmann::json bizInfo() const;
  nlohmann::json rtcWsRegInfo() const;
  bool HasConnection() const;
  bool HasStatsTimer() const;
  // Calls of the statistics timer that have returned (0 without one): the
  // next comes an interval after the last one returned.
  uint64_t StatsTimerCalls() const;
  bool HasReconnectDeadline() const;
  bool HasConnectDeadline() const;
  bool SignalOpen() const;
  bool RestartDeferred() const;
  QMRTCMediaSdk::QMRTCMediaConnection* ConnectionForTest();

 private:
  void AddLocalScreenStream();
  void HangUp(const char* text);
  void MediaConnected();
  void MediaFailed(const char* text);
  void RestartIce();
  void OnReconnectTimeout(const PeriodicTimer* timer);
  void OnConnectTimeout(const PeriodicTimer* timer);
  // Takes the first connection's deadline out, for its owner to drop
  // outside the lock.
  std::unique_ptr<PeriodicTimer> TakeConnectDeadlineLocked();
  void HandleSignalingChannelState(const char* text);
  void StartUploadMediaStats();
  void StopUploadMediaStats(QMRTCMediaSdk::QMRTCMediaConnection* connection);
  void Report(const std::string& text, int32_t code);
  // The records' projection mark over fields.
  nlohmann::json Marked(nlohmann::json fields) const;
  static void Log(int level, int topic, const nlohmann::json& record);

  MeetingEventCallback* const manager_;
  const std::string traceId_;

  mutable std::mutex mu_;
  std::unique_ptr<QMRTCMediaSdk::QMRTCMediaConnection> connection_;
  std::unique_ptr<QMRTCMediaSdk::QMRTCMediaStream> ownedStream_;  // not yet handed over
  QMRTCMediaSdk::QMRTCMediaStream* localStream_ = nullptr;       // the connection's
  bool isVorlenMeeting_ = false;
  bool isCmMeeting_ = false;
  std::string ownerId_;
  std::string projectorId_;
  std::string screenCode_;
  int64_t timestampStart_ = 0;
  int32_t mouseStreamFlag_ = 0;
  nlohmann::json bizInfo_;
  nlohmann::json rtcWsRegInfo_;
  std::string mediaSid_;
  bool mediaConnected_ = false;
  bool signalOpen_ = true;
  bool restartDeferred_ = false;
  bool firstConnect_ = true;
  std::unique_ptr<PeriodicTimer> statsTimer_;
  std::unique_ptr<PeriodicTimer> reconnectTimer_;
  bool reconnectPending_ = false;  // the deadline has not fired
  std::unique_ptr<PeriodicTimer> connectTimer_;
  bool connectPending_ = false;  // the first connection's deadline has not fired
  bool hungUp_ = false;          // the hang-up sequence ran
  bool linkLost_ = false;        // the link's loss was reported; cleared when it reopens
  bool closed_ = false;            // destruction began: no new timers

};

}  // namespace qmp

#endif  // ENGINE_PROJECTOR_MEETING_H
