// Module 0, CMtServiceCfgHandler: the configuration handlers of "mtservice".
//
// It answers the API's get requests from the data-share store, writes set
// commands into the store and hands them to the configuration service
// ("cfgsrv" stores what the store holds when the command arrives, so the
// store is always written first), applies the side effects that a setting
// has on running services, relays the configuration service's change
// notifications to the API side under "Ev_MT_BLL_" names, and switches the
// telnet console, HTTP, FTP and logging. The names it takes are the rows of
// mtsrvcfgtable.h.
//
// Checks on the way in: a set command whose body 0 is not of the key's type
// is not handled (result 0, nothing stored); a failed store write is logged
// and no configuration command goes out, so no notification can announce a
// value the store does not hold (effects on running services still go). Get
// answers to a session on another node carry their secret fields cleared;
// the telnet console is switched on only for sessions of this process's own
// node, and Init switches it off.
//
// Calls into the call and registration objects go through the peer
// operations (mtsrvpeerops.h); a missing one is logged once and the handler
// stores and posts all the same.
//
// Threads: the handlers run on the service task. TelSvrEvtCallBack runs on
// the telnet daemon's task; it reaches the module under the singleton's lock
// (Destroy waits for it) and touches only the atomic console flag, the
// data-share store and PostMsgToDispatch.
#ifndef MTSERVICE_SRC_CFG_MTSRVCFGHANDLER_H
#define MTSERVICE_SRC_CFG_MTSRVCFGHANDLER_H

#include <atomic>
#include <cstdint>
#include <string>

#include "cfg/mtsrvcfgtable.h"
#include "mtservice/mtsrvmodule.h"
#include "mtsrvhandlerutil.h"
#include "nex/nextelnet.h"

namespace google {
namespace protobuf {
class Message;
}  // namespace protobuf
}  // namespace google

// The console's idle time-out given to the telnet server at Init (seconds).
#define MT_CFG_TELNET_IDLE_S 1800u
// The SIP registration is taken down for this long when its connection type
// changes, on the instance's timer.
#define MT_CFG_SIP_CYCLE_TIMER 29531u
#define MT_CFG_SIP_CYCLE_MS 3000u
// Entries of "emMt_Cfg_CommEnableList" (EmCommEnableEvt below emCommEnableEnd).
#define MT_CFG_COMM_ENABLE_NUM 5u

#define MT_CFG_TELNET_RT_KEY "emMt_Rt_EnableNexTelnet"
#define MT_CFG_TELNET_NTF "Ev_MT_BLL_SetUseTelnetCfg_Ntf"

class CMtServiceCfgHandler : public CMtServiceAbstractHandler {
 public:
  // The module, created with pcIns on the first call (the service instance:
  // the SIP cycle's timer needs it); later calls ignore it. Service task.
  static CMtServiceCfgHandler* GetInstance(CAbstractIns* pcIns);
  // Registers the 439 names, subscribes them in one command, switches the
  // console off, gives the telnet server the idle time-out and the callback,
  // clears both console flags and offers the exception-time operation.
  void Init() override;
  // Withdraws the callback and the operation (the console goes off), then
  // deletes the module; a running callback is waited for.
  void Destroy() override;

  // ---- Member handlers (service task) -----------------------------------------------
  // Every get row: one answer "_Rsp" to the asker. 1, or the post's result
  // for the post-result rows; 0 for a name without a row.
  u32 OnGetCfgReq(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  // Every set row but the console switch.
  u32 OnSetCfgCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  // "Ev_MT_BLL_SetUseTelnetCfg_Cmd" and "Ev_Mtpa_PaTelnetTimeOut_Ntf".
  u32 OnSetUseTelnetCfgCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnSetCommEnableCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnRestoreDefaultCfgCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  // The 145 relayed notifications. 1 when relayed; 0 also when a later
  // module registered the same name (it then gets the record as received).
  u32 OnSetCfg_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  // Timer MT_CFG_SIP_CYCLE_TIMER: the SIP registration comes back.
  u32 OnSipCycleTimeOut(CMessage* pcMsg);

  // The agent module's report of a new exception time (body 0 a TString):
  // stored under "emMt_Cfg_NewExceptionTime" and sent to the configuration
  // service. 1; 0 for a body of another type. Service task.
  u32 OnSetNewExceptionTimeCfgCmd(CMtMsg* pcMsg);

  // The telnet server's callback (daemon task).
  static void TelSvrEvtCallBack(uintptr_t dwUserData, const TNexTelSvrEvent* ptEvent);
  void OnTelSvrEvt(const TNexTelSvrEvent* ptEvent);

  // ---- State, for tests ----------------------------------------------------------------
  BOOL32 UseTelnet() const { return m_bUseTelnet.load(); }
  BOOL32 UsePaTel() const { return m_bUsePaTel.load(); }
  bool SipCyclePending() const { return m_cSipCycleTimer.IsArmed(); }

 private:
  explicit CMtServiceCfgHandler(CAbstractIns* pcIns);
  ~CMtServiceCfgHandler() override;

  struct TSetCtx;
  u32 RunSetRow(TSetCtx& tCtx);
  // The frame's store write; a failure is logged. TRUE stored.
  BOOL32 StoreValue(TSetCtx& tCtx, const google::protobuf::Message& tValue);
  // The configuration command with body 0 when the value was stored; its
  // post result, 0 when nothing went.
  u32 PostCfgCmd(TSetCtx& tCtx, bool bViaDispatch);
  // The row's info line when it goes at this point.
  void LogRow(const TSetCtx& tCtx, EmMtCfgLogAt emAt);
  // Log, store, log, command, log: the plain steps. The command's post
  // result (0 when not stored).
  u32 PlainSteps(TSetCtx& tCtx, bool bViaDispatch);
  void SetTelnetOff();
  void NotifyTelnet(BOOL32 bUse);
  void CancelSipCycle();
  void SipCycleStart();
  // Whether a module after this one registered the name.
  bool LaterModuleTakes(const std::string& strName);
  // A missing peer operation is named once per module: the next one names
  // it again.
  static void ForgetMissingPeerOps();

  std::atomic<u32> m_bUseTelnet;
  std::atomic<u32> m_bUsePaTel;
  CMtSrvStampedTimer m_cSipCycleTimer;
};

// Sets every field whose name holds a secret (the redacting printer's rule)
// back to unset, at any depth; unknown fields go too. For answers that leave
// this process.
void MtCfgClearSecrets(google::protobuf::Message* pcMsg);
// A new empty message of the full type name ("mt.TU32"); null when the
// schema has no such type.
google::protobuf::Message* MtCfgNewMessage(const char* pchType);

#endif  // MTSERVICE_SRC_CFG_MTSRVCFGHANDLER_H
