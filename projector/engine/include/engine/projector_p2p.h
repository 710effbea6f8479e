// The peer-to-peer projector: casts the screen to the box through the
// desktop-capture library, stops the capture exactly once and reports the
// stop to its session callback as a box stop (code 31).
//
// Threads: the manager serialises every start, stop and destruction of one
// projector; no lock of its own is held while the library or the session
// callback is called, so either may call back synchronously.
#ifndef ENGINE_PROJECTOR_P2P_H
#define ENGINE_PROJECTOR_P2P_H

#include <cstdint>
#include <memory>
#include <string>

#include "engine/projector_manager.h"
#include "rtc/desktop_capture.h"

namespace qmp {

class ProjectorP2p final : public Projector {
 public:
  // sessionCallback (not owned) gets the library's reports and the stop.
  explicit ProjectorP2p(corvid::P2PDsClientSessionCb* sessionCallback);
  // Stops first when started and not stopped; never throws.
  ~ProjectorP2p() override;
  ProjectorP2p(const ProjectorP2p&) = delete;
  ProjectorP2p& operator=(const ProjectorP2p&) = delete;

  // parameters: "link_num", "ip_0", "screen_code_0",
  // "is_cisco_room_projector_0", "start_projector_time_ms", "project_id",
  // "is_audio_enabled", "forceMode". A missing or mistyped key throws the
  // JSON library's error before the library is called.
  void StartProjector(const nlohmann::json& parameters) override;
  // Once per start: stopDesktopCapture, the line "StopProjector", then
  // OnP2pMessage(0, 31, "nil", "nil", "nil").
  void StopProjector() override;

  bool stopped() const { return stopped_; }

 private:
  bool stopped_ = true;
  std::shared_ptr<corvid::P2pDesktopCapture> capture_;
  int linkNum_ = 0;
  std::string boxAddress_;
  std::string screenCode_;
  bool ciscoRoom_ = false;
  std::string spareText_;
  bool spareFlag_ = false;
  int64_t startTimeMs_ = 0;
  std::string projectId_;
  void* sparePointer_ = nullptr;
  bool audioEnabled_ = false;
  bool forceMode_ = false;
  corvid::P2PDsClientSessionCb* const sessionCallback_;
};

}  // namespace qmp

#endif  // ENGINE_PROJECTOR_P2P_H
