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

#include "mtmsg/mtmsg.h"
#include "nex/nextypes.h"

namespace mt {
class TMtCallParam;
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
};

// Copies the operations; null removes them all.
void MtSrvSetPeerOps(const TMtSrvPeerOps* ptOps);
// A copy of the installed operations (all null when none were installed).
TMtSrvPeerOps MtSrvGetPeerOps();

#endif  // MTSERVICE_SRC_HANDLERS_MTSRVPEEROPS_H
