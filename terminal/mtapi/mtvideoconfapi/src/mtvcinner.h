// The module object and the per-session function set of the video-conference
// module, and the module's process-wide state.
#ifndef MTVIDEOCONFAPI_SRC_MTVCINNER_H
#define MTVIDEOCONFAPI_SRC_MTVCINNER_H

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

#include "mtvideoconfapi/mtvideoconfapi.h"

// The module object: session id to the session's function set, at most
// MT_VC_MAX_SESSIONS of them. Its callers hold the API lock while they
// change the map.
class CMtVcApi : public IMtApi {
 public:
  CMtVcApi();
  ~CMtVcApi() override;
  u32 Init(const u32* pdwMode) override;
  u32 Uninit() override;
  // The function-set id with a session gives that session's function set
  // (0, a reference added; 1 with *ppOut untouched when there is none); the
  // module's own id and the generic id the object itself.
  u32 QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32 dwSessionId) override;
  // 0 when the session got a new function set; 1 when it has one, the map
  // is full, or the function set cannot be made.
  u32 CreateFSet(u32 dwSessionId) override;
  // Removes and releases the session's function set: 0, or 1 when it has
  // none (the base answered 1 and kept it, so a closed session could never
  // be opened again).
  u32 DestroyFSet(u32 dwSessionId) override;
  u32 ReleaseAllFSets() override;
  u32 FSetNum() const { return m_dwFSetNum.load(); }

 private:
  std::atomic<u32> m_dwFSetNum{0};
};

// The function set of one session: the eight objects of the module in the
// order conference, camera, monitor, audio, remote control, video on
// demand, multipoint control, snapshot (null where the factory builds no
// object yet).
class CMtVcFSet : public IMtFSet {
 public:
  explicit CMtVcFSet(u32 dwArg);
  ~CMtVcFSet() override;
  u32 Init(const u32* pdwMode) override;
  u32 Uninit() override;
  u32 QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32 dwSessionId) override;
  // Fills the subscription list (the fixed names, then the broadcast names
  // the objects register that the fixed list lacks) and posts it.
  void BuildSubsMsgList() override;
  void RegisterMsgHandlers() {}
};

// The fixed subscription names (147, in order).
const char* const* MtVcFixedSubsNames();
u32 MtVcFixedSubsNum();
// The whole list the function set subscribes.
std::vector<std::string> MtVcSubsNames();

#endif  // MTVIDEOCONFAPI_SRC_MTVCINNER_H
