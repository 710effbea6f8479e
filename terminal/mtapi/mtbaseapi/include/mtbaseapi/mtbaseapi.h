// The flat terminal API of the base module: initialisation, sessions, the
// observer, the session hooks of the other API modules, the API lock and the
// frame every entry point follows.
//
// Entry points take their arguments and then the session id; they return 1
// when the session check fails or the session's function set offers no
// object of the interface, else the operation's result. They run on the
// caller's thread, take no lock and never wait for an answer: answers reach
// the observer later, on the task of "mtapi5.0", while that task holds the
// API lock.
//
// The API lock is not recursive. VtxMt_CreateSession, VtxMt_DestroySession,
// VtxMt_SetNotifyCallback, VtxMt_BSUninitalize and every module function
// that takes it return 10,100,015 (MT_API_ERR_LOCK_HELD) when called on the
// thread that holds it (from the observer), instead of waiting for ever.
//
// Sessions may be opened and closed while entry points run on other
// threads: entry points read an immutable snapshot of the session map that
// keeps its function sets alive until the last reader is done.
#ifndef MTBASEAPI_MTBASEAPI_H
#define MTBASEAPI_MTBASEAPI_H

#include <memory>

#include "mtbaseapi/mtbaseapiif.h"

#define MTBASEAPI_VERSION "mtbaseapi-1.1.20140317"
#define MTAPI_VERSION "mtapi-1.0.1.20140630"
#define MT_API_LOG_TAG "MDL_MTAPI_BS"
#define MT_API_LOCAL_PORT 60001

// ---- Settings ----------------------------------------------------------------------------

// Remote mode sends the login's password as its unsalted MD5 over an
// unencrypted node: it is refused unless this variable is "1".
#define MT_API_REMOTE_ENV "NIMBO_API_REMOTE"
// Remote terminals must be on loopback unless this variable is "1" (each
// such connection is logged as unencrypted).
#define MT_API_REMOTE_ANY_ADDR_ENV "NIMBO_API_REMOTE_ANY_ADDR"

// ---- Module ------------------------------------------------------------------------------

// Mode 0 local (one session, id 1); mode 1 remote (up to 128 sessions, each
// a node to a terminal with a login), refused with 1 unless
// MT_API_REMOTE_ENV is "1". 0 when initialised (at once, keeping everything,
// when it already is).
u32 VtxMt_BSInitalize(u32 dwMode);
// 0; 10,100,001 when not initialised.
u32 VtxMt_BSUninitalize();
BOOL32 VtxMt_IsBSInited();
// Null texts give 1. Local mode: empty texts, port 60001, type 1 (emMtcT);
// writes session id 1. 10,100,003 for a second session. Remote mode: the
// smallest free id; 10,100,011 for an empty address or user name, 1 with
// session id 0 when the terminal cannot be reached or the login not sent
// (its node is closed again), 10,100,003 beyond 128. The login's answer
// reaches the observer as 1025 (1 in, 0 refused), the end of its node as
// 1026. The password is never logged.
u32 VtxMt_CreateSession(u32* pdwSessionId, const char* pchMtIp, u16 wPort, const char* pchUsrName,
                        const char* pchPassword, u32 emMtcType);
// The base object's result (1 for an unknown session), or 10,100,001.
u32 VtxMt_DestroySession(u32 dwSessionId);
// 0; 1 for a null callback (the old one stays); 10,100,001 when not initialised.
u32 VtxMt_SetNotifyCallback(MtNotifyCallback pfCallback);
u32 VtxMt_GetMaxSessionCount();
u32 VtxMt_GetSessionCount();

u32 MtApiMakeErrCode(u16 wId);

typedef u32 (*MtApiSessionHook)(u32 dwSessionId);
// 1 when added, 0 when the function is there already (the name is kept, not read).
u32 MtApiRegSessionCreateHook(MtApiSessionHook pfHook, const char* pchName);
u32 MtApiUnregSessionCreateHook(MtApiSessionHook pfHook);
u32 MtApiRegSessionDestroyHook(MtApiSessionHook pfHook, const char* pchName);
u32 MtApiUnregSessionDestroyHook(MtApiSessionHook pfHook);

// 10,100,001 when not initialised; 0 when the session has a function set; 1
// when it has none. Takes no lock.
u32 MtApiCheckSession(u32 dwSessionId);

// ---- The API lock, for the create and destroy functions of the other modules ----------

// Takes the lock for its scope unless the calling thread holds it already
// (then Owns() is false and nothing was taken).
class CMtApiLockGuard {
 public:
  CMtApiLockGuard();
  ~CMtApiLockGuard();
  CMtApiLockGuard(const CMtApiLockGuard&) = delete;
  CMtApiLockGuard& operator=(const CMtApiLockGuard&) = delete;
  bool Owns() const { return m_bOwns; }

 private:
  bool m_bOwns;
};
// Whether the calling thread holds the API lock.
BOOL32 MtApiLockHeldByMe();

// The base API object, borrowed; null when not initialised.
// REQUIRES: the API lock held (so that it is not released meanwhile).
IMtBaseApi* MtApiGetBaseApi();

// ---- The entry-point frame ----------------------------------------------------------------

// The session map as entry points see it. A snapshot holds a reference on
// every function set in it.
class CMtApiSessionSnap {
 public:
  explicit CMtApiSessionSnap(const std::map<u32, IMtFSet*>& mapSessions);
  ~CMtApiSessionSnap();
  CMtApiSessionSnap(const CMtApiSessionSnap&) = delete;
  CMtApiSessionSnap& operator=(const CMtApiSessionSnap&) = delete;
  // Borrowed from the snapshot; null when absent.
  IMtFSet* Find(u32 dwSessionId) const;
  size_t Size() const { return m_mapSessions.size(); }

 private:
  std::map<u32, IMtFSet*> m_mapSessions;
};
std::shared_ptr<const CMtApiSessionSnap> MtApiSessionSnapshot();

// Check, look up, ask the function set for tIID, call fn(interface), release.
template <class I, class F>
u32 MtApiCallInterface(u32 dwSessionId, const TMtApiGuid& tIID, F&& fn) {
  if (MtApiCheckSession(dwSessionId) != 0) return 1;
  std::shared_ptr<const CMtApiSessionSnap> ptSnap = MtApiSessionSnapshot();
  IMtFSet* pcFSet = ptSnap ? ptSnap->Find(dwSessionId) : nullptr;
  I* pcIf = MtApiQuery<I>(pcFSet, tIID, 0);
  if (pcIf == nullptr) return 1;
  const u32 dwRet = fn(pcIf);
  pcIf->Release();
  return dwRet;
}

// ---- Entry points of the service-control object -----------------------------------------

u32 VtxMt_SrvBindCmd(const TMtSysServiceList_Api* ptList, u32 dwSessionId);
u32 VtxMt_SrvUnBindCmd(const char* pchAliases, u16 wCount, u32 dwSessionId);
u32 VtxMt_SrvStartCmd(const char* pchAlias, u32 dwSessionId);
u32 VtxMt_SrvEndCmd(const char* pchAlias, u32 dwSessionId);
u32 VtxMt_GetDataShareSrvCmd(u32 dwSessionId);
u32 VtxMt_SrvAddSrvDefListCmd(const TMtSysServiceList_Api* ptList, u32 dwSessionId);
u32 VtxMt_SrvModifySrvDefListCmd(const TMtSysServiceList_Api* ptList, u32 dwSessionId);
u32 VtxMt_SrvModifySrvDefByNameCmd(const char* pchName, u32 dwSessionId);
u32 VtxMt_SrvDelSrvDefListCmd(const char* pchAlias, u32 dwSessionId);
u32 VtxMt_ReInitDssCmd(u32 dwSessionId);

// ---- Entry points of the server-login object ----------------------------------------------

u32 VtxMt_LoginCmd(TMtSvrListFromSDK_Api tList, u32 dwSessionId);
u32 VtxMt_LoginApsSvrCmd(TMtApsLoginParam_Api tParam, u32 dwSessionId);
u32 VtxMt_ServerLoginSetNMSCfgCmd(TMtNMAAddr_Api tAddr, u32 dwSessionId);
u32 VtxMt_AgentLogOutCmd(u32 dwSessionId);
u32 VtxMt_LogoutApsSvrCmd(u32 dwSessionId);
u32 VtxMt_ServerLoginRestUpdatePasswordReq(TMtUpdatePwd_Api tPwd, u32 dwSessionId);
u32 VtxMt_LoginPlatformAPIReq(const TMTMicroBlogLogin_Api* ptLogin, u32 dwSessionId);
u32 VtxMt_RestPlatformAPILogOutCmd(u32 dwSessionId);

// ---- Console commands ----------------------------------------------------------------------

s32 mtbaseapiver();
s32 mtapiver();
s32 mtapihelp();

#endif  // MTBASEAPI_MTBASEAPI_H
