/*
 * Runs one desktop capture for a peer-to-peer projection. A start reads the request's JSON into
 * members and hands them to the capture; a stop ends the capture and then reports code 31 through
 * the session callback. The stopped_ flag links the two, so the destructor calls for a stop only
 * while a capture is still marked as running.
 */
#include "engine/projector_p2p.h"

#include <glog/logging.h>

namespace qmp {

namespace {
const char kNil[] = "nil";
constexpr int kStopCode = 31;
}  // namespace

ProjectorP2p::ProjectorP2p(corvid::P2PDsClientSessionCb* sessionCallback)
    : capture_(std::make_shared<corvid::P2pDesktopCapture>(sessionCallback)),
      sessionCallback_(sessionCallback) {}

ProjectorP2p::~ProjectorP2p() {
  try {
    if (!stopped_) StopProjector();
  } catch (const std::exception& e) {
    LOG(ERROR) << "p2p projector stop failed: " << e.what();
  }
  capture_.reset();
}

void ProjectorP2p::StartProjector(const nlohmann::json& parameters) {
  linkNum_ = parameters.at("link_num").get<int>();
  boxAddress_ = parameters.at("ip_0").get<std::string>();
  screenCode_ = parameters.at("screen_code_0").get<std::string>();
  ciscoRoom_ = parameters.at("is_cisco_room_projector_0").get<bool>();
  startTimeMs_ = parameters.at("start_projector_time_ms").get<int64_t>();
  projectId_ = parameters.at("project_id").get<std::string>();
  audioEnabled_ = parameters.at("is_audio_enabled").get<bool>();
  forceMode_ = parameters.at("forceMode").get<bool>();
  // The library reads the box address twice, from one string.
  capture_->startDesktopCapture(linkNum_, boxAddress_, screenCode_, ciscoRoom_, boxAddress_,
                                spareText_, spareFlag_, startTimeMs_, projectId_, sparePointer_,
                                audioEnabled_, forceMode_);
  stopped_ = false;
}

void ProjectorP2p::StopProjector() {
  if (stopped_) return;
  // Set before the capture is stopped, so a stop that re-enters from the library or from the
  // callback below returns at once and code 31 goes out once.
  stopped_ = true;
  capture_->stopDesktopCapture();
  LOG(INFO) << "StopProjector";
  if (sessionCallback_ != nullptr) sessionCallback_->OnP2pMessage(0, kStopCode, kNil, kNil, kNil);
}

}  // namespace qmp
