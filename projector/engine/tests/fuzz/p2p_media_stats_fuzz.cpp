// Statistics texts as the desktop-capture library hands them to the manager:
// any text gives at most one record and leaves the manager serving.
#include <glog/logging.h>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/projector_manager.h"

namespace {

qmp::ProjectorManager* Manager() {
  // An engine log started here keeps the manager's from writing files.
  static qmp::ProjectorManager* manager = [] {
    FLAGS_logtostderr = true;
    google::InitGoogleLogging("p2p_media_stats_fuzz");
    return new qmp::ProjectorManager({}, nullptr, nullptr);
  }();
  return manager;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Manager()->OnP2pMediaStats(0, std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
