// The base module's process-wide state and its flat functions:
// initialisation, sessions, the observer, hooks, the API lock and the
// session snapshot of the entry-point frame.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "mtapiutil.h"
#include "mtbaseapi/mtapimsgins.h"
#include "mtbaseapi/mtbaseapi.h"
#include "mterrcode/mterrcode.h"
#include "mtlog/mtlog.h"

namespace {

// The API lock: one binary semaphore that remembers its holder, so that a
// second take on the same thread is refused instead of waiting for ever.
class CMtApiLock {
 public:
  bool Take() {
    if (HeldByMe()) return false;
    m_cLock.Lock();
    m_tHolder.store(std::this_thread::get_id());
    return true;
  }
  void Give() {
    m_tHolder.store(std::thread::id());
    m_cLock.UnLock();
  }
  bool HeldByMe() const { return m_tHolder.load() == std::this_thread::get_id(); }

 private:
  CNexLock m_cLock;
  std::atomic<std::thread::id> m_tHolder{};
};

struct TMtBsState {
  CMtApiLock cLock;
  std::atomic<IMtBaseApi*> pcBsApi{nullptr};
  // Guards the base object's last release against readers outside the API
  // lock (the session counts), which take a reference under it.
  std::mutex cBaseLock;
  std::atomic<BOOL32> bInited{0};
  // Changed under the API lock only; each holds one reference per function set.
  std::map<u32, IMtFSet*> mapSession;
  std::map<MtApiSessionHook, std::string> mapCreateHook;
  std::map<MtApiSessionHook, std::string> mapDestroyHook;
  // The copy entry points read; replaced whole after every change.
  std::mutex cSnapLock;
  std::shared_ptr<const CMtApiSessionSnap> ptSnap;
};

// Never destroyed: entry points may run while the process ends.
TMtBsState& S() {
  static TMtBsState* s_ptState = new TMtBsState;
  return *s_ptState;
}

// REQUIRES: the API lock held.
void PublishSnapshot() {
  std::shared_ptr<const CMtApiSessionSnap> ptNew(new CMtApiSessionSnap(S().mapSession));
  std::shared_ptr<const CMtApiSessionSnap> ptOld;
  {
    std::lock_guard<std::mutex> g(S().cSnapLock);
    ptOld.swap(S().ptSnap);
    S().ptSnap = ptNew;
  }
  // The old one goes when its last reader is done, here or on that thread.
}

// Scoped API lock of the module's own functions.
class CLockScope {
 public:
  CLockScope() : m_bOwns(S().cLock.Take()) {}
  ~CLockScope() {
    if (m_bOwns) S().cLock.Give();
  }
  bool Owns() const { return m_bOwns; }
  void Give() {
    if (m_bOwns) S().cLock.Give();
    m_bOwns = false;
  }
  void Take() { m_bOwns = S().cLock.Take(); }

 private:
  bool m_bOwns;
};

u32 LockHeldCode() { return MtApiMakeErrCode(MT_API_ERR_LOCK_HELD); }

bool Inited() { return S().bInited.load() != 0 && S().pcBsApi.load() != nullptr; }

// The base object with a reference of the caller's, or null when not
// initialised; callable on any thread, with or without the API lock.
IMtBaseApi* TakeBaseApi() {
  std::lock_guard<std::mutex> g(S().cBaseLock);
  IMtBaseApi* pcApi = S().pcBsApi.load();
  if (S().bInited.load() == 0 || pcApi == nullptr) return nullptr;
  pcApi->AddRef();
  return pcApi;
}

// REQUIRES: the API lock held. The destroy of VtxMt_DestroySession.
u32 DestroyLocked(u32 dwSessionId) {
  for (auto& kv : S().mapDestroyHook) kv.first(dwSessionId);
  const u32 dwRet = S().pcBsApi.load()->DestroySession(dwSessionId);
  auto it = S().mapSession.find(dwSessionId);
  if (dwRet == 0 && it != S().mapSession.end()) {
    IMtFSet* pcFSet = it->second;
    S().mapSession.erase(it);
    PublishSnapshot();
    if (pcFSet != nullptr) pcFSet->Release();
  }
  return dwRet;
}

// The modules register their hooks from their create functions, which hold
// the API lock already; anyone else takes it here.
class CHookScope {
 public:
  CHookScope() : m_bTook(!S().cLock.HeldByMe() && S().cLock.Take()) {}
  ~CHookScope() {
    if (m_bTook) S().cLock.Give();
  }

 private:
  bool m_bTook;
};

u32 RegHook(std::map<MtApiSessionHook, std::string>& mapHooks, MtApiSessionHook pfHook,
            const char* pchName) {
  CHookScope cLock;
  if (pfHook == nullptr) return 0;
  return mapHooks.emplace(pfHook, pchName != nullptr ? pchName : "").second ? 1 : 0;
}

u32 UnregHook(std::map<MtApiSessionHook, std::string>& mapHooks, MtApiSessionHook pfHook) {
  CHookScope cLock;
  return mapHooks.erase(pfHook) != 0 ? 1 : 0;
}

void PrintVersion(bool bModulePrint, const char* pchVersion) {
  if (bModulePrint)
    MtPrintf("version: %s   compile time: %s:%s\n", pchVersion, __DATE__, __TIME__);
  else
    NexPrintf(1, 0, "version: %s   compile time: %s:%s\n", pchVersion, __DATE__, __TIME__);
}

}  // namespace

// ---- Snapshot ----------------------------------------------------------------------------

CMtApiSessionSnap::CMtApiSessionSnap(const std::map<u32, IMtFSet*>& mapSessions)
    : m_mapSessions(mapSessions) {
  for (auto& kv : m_mapSessions)
    if (kv.second != nullptr) kv.second->AddRef();
}

CMtApiSessionSnap::~CMtApiSessionSnap() {
  for (auto& kv : m_mapSessions)
    if (kv.second != nullptr) kv.second->Release();
}

IMtFSet* CMtApiSessionSnap::Find(u32 dwSessionId) const {
  auto it = m_mapSessions.find(dwSessionId);
  return it == m_mapSessions.end() ? nullptr : it->second;
}

std::shared_ptr<const CMtApiSessionSnap> MtApiSessionSnapshot() {
  std::lock_guard<std::mutex> g(S().cSnapLock);
  return S().ptSnap;
}

// ---- Lock --------------------------------------------------------------------------------

CMtApiLockGuard::CMtApiLockGuard() : m_bOwns(S().cLock.Take()) {}

CMtApiLockGuard::~CMtApiLockGuard() {
  if (m_bOwns) S().cLock.Give();
}

BOOL32 MtApiLockHeldByMe() { return S().cLock.HeldByMe() ? TRUE : FALSE; }

IMtBaseApi* MtApiGetBaseApi() { return S().pcBsApi.load(); }

// ---- Module ------------------------------------------------------------------------------

u32 MtApiMakeErrCode(u16 wId) { return MtMakeErrCode(1, 1, wId, 0); }

u32 VtxMt_BSInitalize(u32 dwMode) {
  CLockScope cLock;
  if (!cLock.Owns()) return LockHeldCode();
  MtLogRegModule(MT_API_LOG_TAG, "mtapi_base", 1);
  MtLogInfo(MT_API_LOG_TAG, "[VtxMt_BSInitalize] start ......\n");
  if (Inited()) {
    // A second start keeps the sessions, hooks and base object it has.
    MtLogInfo(MT_API_LOG_TAG, "[VtxMt_BSInitalize] start Success......\n");
    return 0;
  }
  if (dwMode != 0) {
    const char* pchOn = getenv(MT_API_REMOTE_ENV);
    if (dwMode != 1 || pchOn == nullptr || strcmp(pchOn, "1") != 0) {
      MtLogError(MT_API_LOG_TAG, "[VtxMt_BSInitalize] mode %u refused: remote mode needs %s=1\n", dwMode,
                 MT_API_REMOTE_ENV);
      MtLogError(MT_API_LOG_TAG, "[VtxMt_BSInitalize] start Faied(%d)......\n", 1);
      return 1;
    }
    MtLogWarn(MT_API_LOG_TAG,
              "[VtxMt_BSInitalize] remote mode: logins travel as unsalted MD5 digests over unencrypted nodes\n");
  }
  NexRegCommand("mtbaseapiver", &mtbaseapiver, "");
  InitMtMsgLib();
  NexRegCommand("mtapihelp", &mtapihelp, "");
  NexRegCommand("mtapiver", &mtapiver, "");

  IMtApiIF* pcNew = nullptr;
  u32 dwRet = CreateBaseObject(MtClsId(emMtCls_BaseApi), &pcNew, nullptr);
  IMtBaseApi* pcApi = nullptr;
  if (dwRet != 0 || pcNew == nullptr) {
    if (dwRet == 0) dwRet = 1;
    MtLogError(MT_API_LOG_TAG, "[VtxMt_BSInitalize] CreateBaseObject failed(%d) ......\n", dwRet);
  } else {
    pcApi = MtApiQuery<IMtBaseApi>(pcNew, MtIID(emMtCls_BaseApi));
    pcNew->Release();
    if (pcApi == nullptr) dwRet = 1;
  }
  if (pcApi != nullptr) {
    {
      std::lock_guard<std::mutex> g(S().cBaseLock);
      S().pcBsApi.store(pcApi);
      S().bInited.store(1);
    }
    pcApi->SetMode(dwMode);
    MtApiAppStart(pcApi);
  }
  if (dwRet == 0)
    MtLogInfo(MT_API_LOG_TAG, "[VtxMt_BSInitalize] start Success......\n");
  else
    MtLogError(MT_API_LOG_TAG, "[VtxMt_BSInitalize] start Faied(%d)......\n", dwRet);
  return dwRet;
}

u32 VtxMt_BSUninitalize() {
  CLockScope cLock;
  if (!cLock.Owns()) return LockHeldCode();
  if (S().bInited.load() == 0) return MtApiMakeErrCode(MT_API_ERR_NOT_INITED);
  MtApiAppStop();
  std::vector<u32> vecIds;
  for (auto& kv : S().mapSession) vecIds.push_back(kv.first);
  // Each session goes as VtxMt_DestroySession would close it.
  cLock.Give();
  for (u32 dwId : vecIds) VtxMt_DestroySession(dwId);
  cLock.Take();
  if (!cLock.Owns()) return LockHeldCode();
  S().bInited.store(0);
  IMtBaseApi* pcApi = nullptr;
  {
    std::lock_guard<std::mutex> g(S().cBaseLock);
    pcApi = S().pcBsApi.exchange(nullptr);
  }
  if (pcApi != nullptr) pcApi->Release();
  cLock.Give();
  // Outside the lock: the platform's quit waits for the API task, which may
  // be waiting for the lock with a message in hand.
  MtApiAppQuitPlatform();
  return 0;
}

BOOL32 VtxMt_IsBSInited() { return S().bInited.load(); }

u32 VtxMt_CreateSession(u32* pdwSessionId, const char* pchMtIp, u16 wPort, const char* pchUsrName,
                        const char* pchPassword, u32 emMtcType) {
  CLockScope cLock;
  if (!cLock.Owns()) return LockHeldCode();
  MtLogInfo(MT_API_LOG_TAG,
            "[VtxMt_CreateSession] dwSSID：%d, pchMtIp:%s, wPort:%d, pchUsrName:%s, emMtcType:%d\n",
            pdwSessionId != nullptr ? *pdwSessionId : 0, pchMtIp != nullptr ? pchMtIp : "(null)", wPort,
            pchUsrName != nullptr ? pchUsrName : "(null)", emMtcType);
  if (!Inited()) {
    MtLogError(MT_API_LOG_TAG, "[VtxMt_CreateSession] FALSE == g_bIsBsApiInited  || NULL == g_pcMtBsApiIF\n");
    return MtApiMakeErrCode(MT_API_ERR_NOT_INITED);
  }
  if (pdwSessionId == nullptr || pchMtIp == nullptr || pchUsrName == nullptr || pchPassword == nullptr) {
    MtLogError(MT_API_LOG_TAG, "[VtxMt_CreateSession] a null argument, nothing created\n");
    return 1;
  }
  IMtBaseApi* pcApi = S().pcBsApi.load();
  u32 dwRet = pcApi->CreateSession(pdwSessionId, pchMtIp, wPort, pchUsrName, pchPassword, emMtcType);
  if (dwRet != 0 || *pdwSessionId == 0) return dwRet;
  const u32 dwSession = *pdwSessionId;
  IMtApiIF* pcOut = nullptr;
  dwRet = pcApi->QueryInterface(MtIID(emMtCls_BaseFSet), &pcOut, dwSession);
  IMtFSet* pcFSet = dynamic_cast<IMtFSet*>(pcOut);
  if (dwRet == 0 && pcFSet != nullptr) {
    auto it = S().mapSession.find(dwSession);
    if (it != S().mapSession.end() && it->second != nullptr) it->second->Release();
    S().mapSession[dwSession] = pcFSet;
    PublishSnapshot();
  } else if (pcOut != nullptr) {
    pcOut->Release();
  }
  for (auto& kv : S().mapCreateHook) kv.first(dwSession);
  return dwRet;
}

u32 VtxMt_DestroySession(u32 dwSessionId) {
  CLockScope cLock;
  if (!cLock.Owns()) return LockHeldCode();
  if (!Inited()) return MtApiMakeErrCode(MT_API_ERR_NOT_INITED);
  return DestroyLocked(dwSessionId);
}

u32 VtxMt_SetNotifyCallback(MtNotifyCallback pfCallback) {
  CLockScope cLock;
  if (!cLock.Owns()) return LockHeldCode();
  if (!Inited()) return MtApiMakeErrCode(MT_API_ERR_NOT_INITED);
  if (pfCallback == nullptr) return 1;
  S().pcBsApi.load()->SetNotifyCallback(pfCallback);
  return 0;
}

u32 VtxMt_GetMaxSessionCount() {
  IMtBaseApi* pcApi = TakeBaseApi();
  if (pcApi == nullptr) return 0;
  const u32 dwMax = pcApi->GetMaxSessionCount();
  pcApi->Release();
  return dwMax;
}

u32 VtxMt_GetSessionCount() {
  IMtBaseApi* pcApi = TakeBaseApi();
  if (pcApi == nullptr) return 0;
  const u32 dwCount = pcApi->GetSessionCount();
  pcApi->Release();
  return dwCount;
}

u32 MtApiRegSessionCreateHook(MtApiSessionHook pfHook, const char* pchName) {
  return RegHook(S().mapCreateHook, pfHook, pchName);
}
u32 MtApiUnregSessionCreateHook(MtApiSessionHook pfHook) { return UnregHook(S().mapCreateHook, pfHook); }
u32 MtApiRegSessionDestroyHook(MtApiSessionHook pfHook, const char* pchName) {
  return RegHook(S().mapDestroyHook, pfHook, pchName);
}
u32 MtApiUnregSessionDestroyHook(MtApiSessionHook pfHook) {
  return UnregHook(S().mapDestroyHook, pfHook);
}

u32 MtApiCheckSession(u32 dwSessionId) {
  if (!Inited()) return MtApiMakeErrCode(MT_API_ERR_NOT_INITED);
  std::shared_ptr<const CMtApiSessionSnap> ptSnap = MtApiSessionSnapshot();
  return ptSnap && ptSnap->Find(dwSessionId) != nullptr ? 0 : 1;
}

// ---- Console -----------------------------------------------------------------------------

s32 mtbaseapiver() {
  PrintVersion(false, MTBASEAPI_VERSION);
  return 0;
}

s32 mtapiver() {
  PrintVersion(true, MTAPI_VERSION);
  return 0;
}

s32 mtapihelp() {
  MtPrintf("mtapiver(): print mtapi version\n");
  return 0;
}
