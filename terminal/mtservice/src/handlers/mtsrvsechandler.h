// Module 15, CMtServiceSecHandler: the security service's certificate and
// self-test operations between the API and the bus, strong authentication of
// calls with a dynamic password, and security information from the protocol
// adapter. The security service ("mtsecure") and the protocol adapter
// ("mtpa") are reached only by message names; neither is part of this
// system.
//
// Strong authentication, as this module holds it:
// - An authentication has a call id (TMtTerAuthMsg). Every one starts from a
//   cleared record: flags, failure count and both timers of an earlier one
//   are gone.
// - The security service's results for it ("Ev_MT_GetPeerAutXML_Rsp",
//   "Ev_MT_GetDynPwdInfo_Rsp", "Ev_MT_ParseSecInfoResult_Ntf") are taken only
//   while it runs (emSecAuting) and only when they carry, after their fixed
//   payloads, a TMtTerAuthMsg with its call id; others are logged and
//   dropped. The cancel document ("Ev_MT_GetCancelAuthXml_Rsp") always goes
//   on to the adapter but clears the state only when no authentication runs
//   or it carries the running one's call id.
// - A dynamic password typed while no authentication runs is dropped; so is
//   the peer's cancel when none exists or when it names another call id.
// - ResetSecAutInfo cancels both timers (29487 and 29488); an expiry that
//   was already on its way when its timer was cancelled or re-armed is
//   ignored.
// - The dynamic password is never written to a log.
//
// Service task only: the members, the timer expiries and the direct calls of
// the call module (StartStrongAutCall, ResetSecAutInfo, GetSecAutState).
#ifndef MTSERVICE_SRC_HANDLERS_MTSRVSECHANDLER_H
#define MTSERVICE_SRC_HANDLERS_MTSRVSECHANDLER_H

#include "mtservice/mtsrvmodule.h"
#include "mtsrvhandlerutil.h"
#include "structbase.pb.h"
#include "structconf.pb.h"

#define MT_SRV_SEC_AUTH_TIMER 29487u        // an authentication runs
#define MT_SRV_SEC_AUTH_TIMER_MS 120000u
#define MT_SRV_SEC_CALL_WAIT_TIMER 29488u   // called side: waiting for the authenticated call
#define MT_SRV_SEC_CALL_WAIT_TIMER_MS 300000u
#define MT_SRV_CALL_CREATE_TIMER 29404u     // the call module's RAS time-outs
#define MT_SRV_CALL_JOIN_TIMER 29405u
#define MT_SRV_SEC_LOCAL_FAIL_MAX 3u

// Cancel reasons ("Ev_MT_GetCancelAuthXml_Req", "Ev_MT_BLL_CancelAuth_Ntf").
#define MT_SRV_SEC_CANCEL_USER 1u
#define MT_SRV_SEC_CANCEL_PWD_FAILED 2u
#define MT_SRV_SEC_CANCEL_TIMEOUT 3u
#define MT_SRV_SEC_CANCEL_NOT_GMTLS 4u

#define MT_SRV_SEC_BRIDGE_API_NUM 19u
#define MT_SRV_SEC_BRIDGE_SRV_NUM 14u
#define MT_SRV_SEC_SUBS_NUM 31u

class CMtServiceSecHandler : public CMtServiceAbstractHandler {
 public:
  // The single module, created bound to pcIns (its timers need it) on first
  // use; a module created unbound is bound by the first later call that
  // passes an instance. Service task (the modules manager's fill).
  static CMtServiceSecHandler* GetInstance(CAbstractIns* pcIns);
  // Resets the authentication, registers the members and the two timers and
  // subscribes the 31 names.
  void Init() override;
  // Nothing: the module lives until the process ends.
  void Destroy() override;

  // Clears the authentication record, sets emSecAutidle and cancels both timers.
  void ResetSecAutInfo();
  // The call module's strongly authenticated outgoing call: body 0 is its
  // TMtCallParam. Starts the authentication unless the call module's
  // pre-judge refuses, one already runs or the call has no called alias; the
  // call is made once both sides are verified. Returns 1.
  u32 StartStrongAutCall(CMtMsg* pcMsg);
  u32 GetSecAutState() const { return m_emSecAutState; }

  // For tests and the state dump.
  const mt::TMtTerAuthMsg& GetAuthMsg() const { return m_tAuthMsg; }
  const mt::TMtTerAuthCmd& GetAuthCmd() const { return m_tAuthCmd; }
  u32 GetLocalAutFailCount() const { return m_dwLocalAutFailCount; }
  BOOL32 IsStrongAutCall() const { return m_bIsStrongAutCall; }
  static const char* const* BridgeApiNames();  // 19 names
  static const char* const* BridgeSrvNames();  // 14 names
  static const char* const* SubsNames();       // 31 names

 private:
  explicit CMtServiceSecHandler(CAbstractIns* pcIns);
  ~CMtServiceSecHandler() override;
  void RegisterMsgHandlers();

  u32 ForwardToSecService(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 ForwardToApi(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 PeerNeedDynPwd_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnCancelStrongAut_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnEnterDynamicPassword_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnGetPeerAutXML_Rsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnGetDynPwdInfo_Rsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnParseSecInfo_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnGetCancelAuthXml_Rsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnSecInfo_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnPeerCancalAuth_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnSecAuthTimeout(CMessage* pcMsg);

  // True when the message, from payload dwFrom on, carries the running
  // authentication's call id; logs and returns false otherwise.
  bool IsForRunningAuth(const CMtMsg* pcMsg, u32 dwFrom, const char* pchMember) const;
  void CancelWithReason(u32 dwReason);
  void PostCancelNtf(bool bLocal, u32 dwReason);
  void PostGetDynPwdInfoReq(mt::TBytes* ptPwd);
  void PostGetPeerAutXmlReq(const mt::TMtTerAuthCmd& tCmd);
  void ArmTimer(u32 dwTimer, u32 dwMs);
  void CancelTimer(u32 dwTimer);

  BOOL32 m_bIsLocalAutSuc;
  BOOL32 m_bIsPeerAutSuc;
  u32 m_dwLocalAutFailCount;
  mt::TMtCallParam m_tCallParam;
  BOOL32 m_bIsStrongAutCall;
  u32 m_emSecAutState;  // EmSecAutState
  mt::TMtTerAuthMsg m_tAuthMsg;
  mt::TMtTerAuthCmd m_tAuthCmd;
  CMtSrvStampedTimer m_cAuthTimer;
  CMtSrvStampedTimer m_cCallWaitTimer;
};

#endif  // MTSERVICE_SRC_HANDLERS_MTSRVSECHANDLER_H
