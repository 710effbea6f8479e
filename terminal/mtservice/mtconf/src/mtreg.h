// CMtReg, the registration object of the conference module: keeps the
// terminal registered with a gatekeeper (GK), a SIP registrar and an RTC
// server through the protocol adapter ("mtpa", or "mtmc" while the built-in
// multipoint control holds a conference), turns the adapter's results into
// run-time keys and API notifications, retries unreachable servers, and
// relays the login to the conference signalling service between the API and
// "mtisv".
//
// Decisions read everything from the data share: a caller writes the new
// configuration into its key first, then calls the decision entry point.
//
// Threads: everything runs on the service task (its messages, its timer
// events 29474 and 29475, and the direct calls of the other modules through
// the peer operations); no lock is taken. GetInstance and DestroyInstance
// are called by the conference module's Init and Destroy.
//
// Passwords never reach a log: requests are printed by the redacting
// printer.
#ifndef MTSERVICE_MTCONF_SRC_MTREG_H
#define MTSERVICE_MTCONF_SRC_MTREG_H

#include <string>

#include "mtservice/mtsrvmodule.h"
#include "mtsrvhandlerutil.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

// Timer events of the unreachable retries.
#define EV_MTREG_GK_UNREACH_TIMER 29474u
#define EV_MTREG_SIP_UNREACH_TIMER 29475u
#define MT_REG_RETRY_MS 3000u
// Without platform sign-in the retry backs off up to this.
#define MT_REG_RETRY_MAX_MS 60000u
// Default ports and lifetimes of the requests.
#define MT_REG_GK_RAS_PORT 1719u
#define MT_REG_SIP_PORT 5060u
#define MT_REG_SIP_EXPIRE 20u
#define MT_REG_GK_TTL 20u
#define MT_REG_RTC_TTL 30u
#define MT_REG_RTC_PORT 7961u
#define MT_REG_RTC_LOCAL_PORT 10008u
// Result code of a registration notification to the API (EmRegFailedReason):
// an unregistration, and an unregistration the adapter reports as failed.
#define MT_REG_REASON_UNREG_SUC 90u
#define MT_REG_REASON_UNREG_FAILED 91u
// Names of the message table, subscribed with one "Ev_MT_Subscribe_Cmd".
#define MT_REG_NAME_NUM 9u

class CMtReg : public CMtServiceAbstractHandler {
 public:
  // Creates the single object bound to the service instance on first use.
  static CMtReg* GetInstance(CAbstractIns* pcIns);
  // The object, or null when there is none.
  static CMtReg* Instance();
  // Deletes it (stops its timers) and clears the pointer.
  static void DestroyInstance();

  // Registers the table, subscribes its names and installs the registration
  // entries of the peer operations. 1.
  u32 RegisterHandlers();
  void Init() override { RegisterHandlers(); }
  // The names of the table in registration order (MT_REG_NAME_NUM).
  static const char* const* Names();

  // ---- Decision entry points: bUIReg goes into m_bUIReg first ------------------
  void OnGkParamChange(u32 bUIReg);
  void OnSipRegParamChanged(u32 bUIReg);
  void OnRtcRegParamChange(u32 bUIReg);
  void RegGK();
  void RegSipReg();
  void RegRtc();
  void UnRegGK();
  void UnRegSipReg();
  void UnRegRtc();
  // Switch the manual server configuration off / on; nothing with platform
  // sign-in.
  void OnUnRegParamWithManu();
  void OnRegParamWithManu();
  // The network handler's re-registration: unregister GK and SIP, then both
  // decisions with flag 0.
  void RestartRegistrations();

  // ---- Handlers (each returns 1) ------------------------------------------------
  u32 OnGetGkRegMtList_Rsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnGetGKRegMtList_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnRegistResult(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnUnRegResult(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnRegResult_Req(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnAuthResult(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnLoginCsv_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnLogoutCsv_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnLoginRst_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnGKUnReachbleInd(CMessage* pcMsg);
  u32 OnSipUnReachbleInd(CMessage* pcMsg);

  // ---- State, for the dump and for tests -------------------------------------------
  BOOL32 IsGkRegistered() const { return m_bGKRegisted; }
  BOOL32 IsSipRegistered() const { return m_bSipRegisted; }
  BOOL32 IsRtcRegistered() const { return m_bRtcRegisted; }
  BOOL32 IsCsvRegistered() const { return m_bCVSRegisted; }
  BOOL32 UIReg() const { return m_bUIReg; }
  u32 UnreachableRegNum() const { return m_dwUnreachableRegNum; }
  // Wait before the next unreachable retry of the kind (1 GK, 2 SIP).
  u32 RetryMs(u32 dwProtocol) const;
  const mt::TMtRegistReq& GkRegParam() const { return m_tGkRegParam; }
  const mt::TMtRegistReq& SipRegParam() const { return m_tSipRegParam; }
  const mt::TMtRegistReq& RtcRegParam() const { return m_tRtcRegParam; }
  // The object's state as text for the console dump (no password).
  std::string ShowRegInfo() const;

 private:
  explicit CMtReg(CAbstractIns* pcIns);
  ~CMtReg() override;

  // What the result handling needs of one kind (GK, SIP or RTC).
  struct TKind {
    u32 dwProtocol;
    const char* pchName;       // "gk", "sip", "rtc" in log lines
    const char* pchKey;        // its run-time registered key
    BOOL32* pbRegisted;
    u32* pemFailReason;
    mt::TMtRegistReq* ptRegParam;
    CMtSrvStampedTimer* pcTimer;  // null: no unreachable retry
    u32* pdwRetryMs;
  };
  // Null for a protocol other than 1, 2 and 5.
  TKind* KindOf(u32 dwProtocol);
  void OnUnKindRegistResult(TKind* ptKind, BOOL32 bSucceeded);
  void StartUnreachableRetry(TKind* ptKind);
  u32 OnUnreachableTimer(TKind* ptKind, CMessage* pcMsg);
  void ReportServerState(u32 dwProtocol);
  void PostRegResult(u32 dwProtocol, BOOL32 bReg, u32 dwReason);
  void SendRegistReq(u32 dwProtocol, const mt::TMtRegistReq& tReq, BOOL32 bHop);
  void SendUnRegistReq(u32 dwProtocol);
  u32 LocalIp(BOOL32* pbNat, u32* pdwNatIp);

  mt::TMtCSUAddr m_tGkAddr;
  mt::TMtSipSvrAddr m_tSipSvrAddr;
  mt::TMtRtcSvrAddr m_tRtcSvrAddr;
  std::string m_strSipUserName;
  std::string m_strSipPassword;
  mt::TMtTerminalName m_tSipTerName;
  mt::TMtAlias m_tGkAlias;
  std::string m_strGkPassword;
  mt::TMtTerminalName m_tGkTerName;
  mt::TMtAlias m_tRtcAlias;
  std::string m_strRtcPassword;
  mt::TMtTerminalName m_tRtcTerName;
  mt::TMtRegistReq m_tGkRegParam;
  mt::TMtRegistReq m_tSipRegParam;
  mt::TMtRegistReq m_tRtcRegParam;
  BOOL32 m_bGKRegisted = 0;
  BOOL32 m_bSipRegisted = 0;
  BOOL32 m_bRtcRegisted = 0;
  BOOL32 m_bCVSRegisted = 0;
  u32 m_emGkFailReason = 0;
  u32 m_emSipFailReason = 0;
  u32 m_emRtcFailReason = 0;
  BOOL32 m_bUIReg = 1;
  u32 m_dwUnreachableRegNum = 0;

  // The GK and SIP retry timers (stamped, so that an expiry queued before a
  // kill or a new arming is told apart) and their back-off without
  // platform sign-in.
  CMtSrvStampedTimer m_cGkTimer{EV_MTREG_GK_UNREACH_TIMER};
  CMtSrvStampedTimer m_cSipTimer{EV_MTREG_SIP_UNREACH_TIMER};
  u32 m_dwGkRetryMs = MT_REG_RETRY_MS;
  u32 m_dwSipRetryMs = MT_REG_RETRY_MS;
  TKind m_atKind[3];
};

#endif  // MTSERVICE_MTCONF_SRC_MTREG_H
