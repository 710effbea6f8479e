// The module functions: creation and destruction, the session hooks, the
// message entry, the observer and route hand-over, the session check.
#include <map>
#include <shared_mutex>

#include "mtlog/mtlog.h"
#include "mtvcinner.h"
#include "mtvcstate.h"

namespace {

// Runs the module's life cycle and keeps the map in which entry points look up a session's
// function set. Creation publishes the module object, registers the session hooks and then replays
// the create hook for sessions that exist already. That hook gives a session its function set and,
// except for session 0, its route, map entry and subscriptions. bCreated and pcApi tell whether
// the module is up; the map is guarded by cMapLock and owns one reference per entry.
u32 NotCreated() { return MtVcMakeErrCode(MT_VC_ERR_NOT_CREATED); }

u32 LockHeld() { return MtApiMakeErrCode(MT_API_ERR_LOCK_HELD); }

}  // namespace

// A static local is initialised once even when several threads make the first call together, so
// they all get the same state.
TMtVcState& MtVcState() {
  // Never destroyed: entry points may run while the process ends.
  static TMtVcState* s_ptState = new TMtVcState;
  return *s_ptState;
}

// The reference is added while the shared lock is held: the destroy hook must take the lock
// exclusively to remove the entry, so the map's own reference still keeps the object alive here.
// The caller has to Release the result.
IMtFSet* MtVcTakeSessionFSet(u32 dwSessionId) {
  TMtVcState& s = MtVcState();
  std::shared_lock<std::shared_mutex> g(s.cMapLock);
  auto it = s.mapSession.find(dwSessionId);
  if (it == s.mapSession.end() || it->second == nullptr) return nullptr;
  it->second->AddRef();
  return it->second;
}

s32 mtvideoconfapiver() {
  NexPrintf(1, 0, "version: %s   compile time: %s:%s\n", MTVIDEOCONFAPI_VERSION, __DATE__, __TIME__);
  return 0;
}

u32 VtxMt_VCCreateInstance() {
  CMtApiLockGuard cLock;
  if (!cLock.Owns()) return LockHeld();
  TMtVcState& s = MtVcState();
  MtLogRegModule(MT_VC_LOG_TAG, "mtapi_vc", 1);
  NexRegCommand("mtvideoconfapiver", &mtvideoconfapiver, "");
  // A second creation keeps the module it has (the bridge asks only while
  // the module is not created).
  if (s.bCreated.load()) return 0;
  IMtApiIF* pcNew = nullptr;
  u32 dwRet = MtVcCreateObject(MtVcClsId(emMtVcCls_Api), &pcNew, 0);
  if (dwRet != 0 || pcNew == nullptr) return dwRet != 0 ? dwRet : 1;
  CMtVcApi* pcApi = MtApiQuery<CMtVcApi>(pcNew, MtVcIID(emMtVcCls_Api));
  // Drops the factory's reference; the one from the query stays with pcApi until destruction.
  pcNew->Release();
  if (pcApi == nullptr) return 1;
  // The object is stored before the flag, so whoever sees bCreated set also finds the pointer.
  // Destruction clears them in the opposite order.
  s.pcApi.store(pcApi);
  s.bCreated.store(1);
  IMtBaseApi* pcBase = MtApiGetBaseApi();
  // The callback must be in place before the sessions are replayed below, because CreateFSet
  // copies it into each new function set.
  if (pcBase != nullptr) {
    pcBase->RegisterModule(MtVcClsId(emMtVcCls_Api), &VtxMt_VCHandleMsg);
    // The lock is held already: the hand-over below takes no second one.
    VtxMt_VCSetNotifyCallback(pcBase->GetNotifyCallback());
  }
  MtApiRegSessionCreateHook(&VtxMt_VCSessionCreateHook, "VtxMt_VCCreateInstance");
  MtApiRegSessionDestroyHook(&VtxMt_VCSessionDestroyHook, "VtxMt_VCDestoryInstance");
  std::shared_ptr<const CMtApiSessionSnap> ptSnap = MtApiSessionSnapshot();
  if (ptSnap) {
    // Sessions opened before the hooks were registered got no hook call, so it is made for them
    // here. A session the hook refuses does not fail the creation.
    for (u32 dwId = 0; dwId <= MT_VC_MAX_SESSIONS; dwId++)
      if (ptSnap->Find(dwId) != nullptr) VtxMt_VCSessionCreateHook(dwId);
  }
  MtLogInfo(MT_VC_LOG_TAG, "[VtxMt_VCCreateInstance] created, %u sessions", pcApi->FSetNum());
  return 0;
}

u32 VtxMt_VCDestoryInstance() {
  CMtApiLockGuard cLock;
  if (!cLock.Owns()) return LockHeld();
  TMtVcState& s = MtVcState();
  if (!s.bCreated.load()) return NotCreated();
  if (IMtBaseApi* pcBase = MtApiGetBaseApi()) pcBase->UnregisterModule(MtVcClsId(emMtVcCls_Api));
  // The hooks go before the map is emptied, otherwise a new session could be entered into a module
  // that is being taken down.
  MtApiUnregSessionCreateHook(&VtxMt_VCSessionCreateHook);
  MtApiUnregSessionDestroyHook(&VtxMt_VCSessionDestroyHook);
  std::map<u32, IMtFSet*> mapOld;
  {
    std::unique_lock<std::shared_mutex> g(s.cMapLock);
    // The entries move out under the lock and are released after it, so a function set that dies
    // here is not destroyed with cMapLock held.
    mapOld.swap(s.mapSession);
  }
  for (auto& kv : mapOld)
    if (kv.second != nullptr) kv.second->Release();
  s.bCreated.store(0);
  CMtVcApi* pcApi = s.pcApi.exchange(nullptr);
  if (pcApi != nullptr) pcApi->Release();
  return 0;
}

BOOL32 VtxMt_VCIsCreated() { return MtVcState().bCreated.load(); }

// Tells only that the session is there and adds no reference. It may close right afterwards, which
// is why MtVcCall tests the taken function set for null again.
u32 VtxMt_VCCheckSession(u32 dwSessionId) {
  TMtVcState& s = MtVcState();
  if (!s.bCreated.load() || s.pcApi.load() == nullptr) return NotCreated();
  std::shared_lock<std::shared_mutex> g(s.cMapLock);
  auto it = s.mapSession.find(dwSessionId);
  return it != s.mapSession.end() && it->second != nullptr ? 0 : 1;
}

u32 VtxMt_VCSessionCreateHook(u32 dwSessionId) {
  TMtVcState& s = MtVcState();
  CMtVcApi* pcApi = s.pcApi.load();
  if (!s.bCreated.load() || pcApi == nullptr) return NotCreated();
  const u32 dwRet = pcApi->CreateFSet(dwSessionId);
  if (dwRet != 0) return dwRet;
  // Session 0 has a function set in the module object but no map entry, so VtxMt_VCCheckSession
  // answers 1 for it.
  if (dwSessionId == 0) return 0;
  std::shared_ptr<const CMtApiSessionSnap> ptSnap = MtApiSessionSnapshot();
  // The route is taken over from the base's function set of the same session, before the
  // subscription is posted at the end.
  if (IMtFSet* pcBase = ptSnap ? ptSnap->Find(dwSessionId) : nullptr) {
    VtxMt_VCSetRouteInfo(pcBase->GetRouteValue(), pcBase->GetSrcIID(), pcBase->GetDstNode(), pcBase->GetDstIID(),
                         dwSessionId);
  }
  IMtApiIF* pcOut = nullptr;
  const u32 dwQuery = pcApi->QueryInterface(MtVcIID(emMtVcCls_FSet), &pcOut, dwSessionId);
  if (dwQuery != 0) return dwQuery;
  IMtFSet* pcFSet = dynamic_cast<IMtFSet*>(pcOut);
  if (pcFSet == nullptr) {
    if (pcOut != nullptr) pcOut->Release();
    return 0;
  }
  {
    std::unique_lock<std::shared_mutex> g(s.cMapLock);
    // A new key starts as null. An entry already there gives its reference back before it is
    // replaced; the new entry takes over the reference the query added.
    IMtFSet*& pcSlot = s.mapSession[dwSessionId];
    if (pcSlot != nullptr) pcSlot->Release();
    pcSlot = pcFSet;
  }
  pcFSet->BuildSubsMsgList();
  return 0;
}

// The module object goes first: when it has no function set for the session, the map stays as it
// is. An entry point that took the function set earlier keeps it alive through its own reference.
u32 VtxMt_VCSessionDestroyHook(u32 dwSessionId) {
  TMtVcState& s = MtVcState();
  CMtVcApi* pcApi = s.pcApi.load();
  if (!s.bCreated.load() || pcApi == nullptr) return NotCreated();
  const u32 dwRet = pcApi->DestroyFSet(dwSessionId);
  if (dwRet != 0) return dwRet;
  IMtFSet* pcFSet = nullptr;
  {
    std::unique_lock<std::shared_mutex> g(s.cMapLock);
    auto it = s.mapSession.find(dwSessionId);
    if (it != s.mapSession.end()) {
      pcFSet = it->second;
      s.mapSession.erase(it);
    }
  }
  if (pcFSet != nullptr) pcFSet->Release();
  return 0;
}

u32 VtxMt_VCHandleMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode, u32 dwSessionId) {
  CMtVcApi* pcApi = MtVcState().pcApi.load();
  if (pcApi == nullptr) return 1;
  return pcApi->HandleSessionMsg(pcMsg, dwSrcIID, dwSrcNode, dwSessionId);
}

u32 VtxMt_VCSetNotifyCallback(MtNotifyCallback pfCallback) {
  TMtVcState& s = MtVcState();
  CMtVcApi* pcApi = s.pcApi.load();
  if (!s.bCreated.load() || pcApi == nullptr) return NotCreated();
  if (pfCallback == nullptr) return 1;
  // Taken unless this thread holds it already (the creation does).
  CMtApiLockGuard cLock;
  pcApi->SetNotifyCallback(pfCallback);
  return 0;
}

u32 VtxMt_VCSetRouteInfo(u32 dwRouteValue, u32 dwSrcIID, u32 dwDstNode, u32 dwDstIID, u32 dwSessionId) {
  TMtVcState& s = MtVcState();
  CMtVcApi* pcApi = s.pcApi.load();
  if (!s.bCreated.load() || pcApi == nullptr) return NotCreated();
  // The base answers true on success, turned here into the module's 0.
  return pcApi->SetSessionRouteInfo(dwSessionId, dwRouteValue, dwSrcIID, dwDstNode, dwDstIID) ? 0 : 1;
}
