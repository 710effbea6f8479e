// What the handler modules of this folder need from the call objects and the
// configuration module, which other services of the stack build (the call
// state machine, the registration object, the media channel manager, module
// 0). Those services install their operations at start; every entry may stay
// null, and each caller says below what it does then.
//
// Threads: MtSrvSetPeerOps and MtSrvGetPeerOps may be called from any task
// (a copy is taken under a lock); the entries are called on the service task.
#ifndef MTSERVICE_SRC_HANDLERS_MTSRVPEEROPS_H
#define MTSERVICE_SRC_HANDLERS_MTSRVPEEROPS_H

#include <string>

#include "mtmsg/mtmsg.h"
#include "nex/nextypes.h"

namespace mt {
class TMtCallParam;
class TString;
}  // namespace mt

struct TMtSrvPeerOps {
  // The call state of the call object (EmMtCallState). Null: idle.
  u32 (*pfGetCallState)();
  // The call object's pre-judge of a strongly authenticated call (it logs its
  // own reason). Null: refused.
  BOOL32 (*pfPreJudgeStrongAuth)(const mt::TMtCallParam& tParam);
  // Makes the call described by body 0 (a TMtCallParam). Null: logged, no call.
  void (*pfMakeCall)(CMtMsg* pcMsg);
  // The audio format (EmAudFormat) of receive-audio channel 0 of the channel
  // manager; FALSE when there is no manager or no such channel. Null: FALSE.
  BOOL32 (*pfGetRecvAudFormat)(u32* pdwFormat);
  // Drops the gatekeeper and SIP registrations and registers again. Null: nothing.
  void (*pfRestartRegistrations)();
  // Module 0's handling of a new exception time (stores and sends on body 0).
  // Null: module 0 does not exist, nothing happens.
  void (*pfSetNewExceptionTime)(CMtMsg* pcMsg);
  // Hands the id of a conference the platform created to the call object,
  // which keeps it as the conference to join, enters emCallRasConfCreating
  // and arms its own timer. Null: logged, the id is not handed over.
  void (*pfSetCreateJoinParam)(const mt::TString& tConfId);
  // The registration object re-reads its gatekeeper (resp. SIP, RTC)
  // settings from the data share and registers, re-registers or
  // unregisters. The argument is the report flag: 1 reports the next
  // registration result to the API even when the registered state stays
  // (module 0 passes 1 for a new setting, 0 while it cycles the SIP
  // registration), 0 reports only a change. Null: logged, nothing changes.
  void (*pfOnGkParamChange)(u32 dwParam);
  void (*pfOnSipRegParamChanged)(u32 dwParam);
  void (*pfOnRtcRegParamChange)(u32 dwParam);
  // The call object stops its auto-call timer, re-reads "emMt_Cfg_AutoCall"
  // and arms the timer again when the auto call is enabled. Null: logged
  // once by module 0, the setting is stored all the same.
  void (*pfAutoCallParamChanged)();
  // The conference control sends the terminal status (volumes read from the
  // data share) to the peer while a call is connected; nothing otherwise.
  // Null: logged once by module 0.
  void (*pfSendStatusToPeer)();
  // The instant-messaging roster (module 2) and the local address book
  // (module 10) know the id; the terminal's own presence (EmMtOnlineState).
  // Null: unknown, unknown, offline; each logged once.
  BOOL32 (*pfIsInRoster)(const char* pchId);
  BOOL32 (*pfIsInAddrBook)(const char* pchId);
  u32 (*pfGetOnlineState)();
  // The security module refused a strongly authenticated call: the call
  // object reports it idle with the reason. Null: nothing reported.
  void (*pfRefuseMakeCall)(u32 dwReason);
};

// Module 2 (instant messaging) offers this to the REST bridge, which finds
// it in the module table (a module of slot 2 that does not derive from it is
// treated as absent).
class IMtSrvImUserInfo {
 public:
  virtual ~IMtSrvImUserInfo() = default;
  // Body 0 a TRestErrorInfo, body 1 a TMTWbParse_Velt_EntUsers of a user
  // information reply; fills the roster entries that still lack a value when
  // the errorid is 1000. The record is not changed. Service task.
  virtual void SetUserInfo(const CMtMsg& tRsp) = 0;
};

// The three incoming-call checks with their defaults (see the entries).
BOOL32 MtSrvPeerIsInRoster(const TMtSrvPeerOps& tOps, const std::string& strId);
BOOL32 MtSrvPeerIsInAddrBook(const TMtSrvPeerOps& tOps, const std::string& strId);
u32 MtSrvPeerOnlineState(const TMtSrvPeerOps& tOps);

// Copies the operations; null removes them all.
void MtSrvSetPeerOps(const TMtSrvPeerOps* ptOps);
// A copy of the installed operations (all null when none were installed).
TMtSrvPeerOps MtSrvGetPeerOps();

#endif  // MTSERVICE_SRC_HANDLERS_MTSRVPEEROPS_H
