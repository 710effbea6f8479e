// The module's process-wide state. Created flag and module object change
// under the API lock; the session map under its own reader/writer lock, so
// that entry points on any thread read it while the hooks change it.
#ifndef MTVIDEOCONFAPI_SRC_MTVCSTATE_H
#define MTVIDEOCONFAPI_SRC_MTVCSTATE_H

#include <atomic>
#include <map>
#include <shared_mutex>

#include "mtvcinner.h"

struct TMtVcState {
  std::atomic<BOOL32> bCreated{0};
  std::atomic<CMtVcApi*> pcApi{nullptr};  // one reference while created
  std::shared_mutex cMapLock;
  std::map<u32, IMtFSet*> mapSession;  // one reference per entry
};

TMtVcState& MtVcState();
// The session's function set with a reference added, or null.
IMtFSet* MtVcTakeSessionFSet(u32 dwSessionId);

#endif  // MTVIDEOCONFAPI_SRC_MTVCSTATE_H
