// The video-conference module in the table of operations. Where the bridge's
// form of an entry differs from the module's, a small adapter passes the
// same arguments on.
#include "mtbrvcops.h"

#include "bridge/mtbridgeops.h"
#include "mtvideoconfapi/mtvideoconfapi.h"

namespace {

template <class P, class F>
void Fill(P& pfSlot, F pfOp) {
  if (pfSlot == nullptr) pfSlot = pfOp;
}

u32 VcIsCreated() { return VtxMt_VCIsCreated() ? 1u : 0u; }

// Both capability sets have one layout (see TMtCapSet_Api).
u32 SetCallCap(const TMtCapSet_Api* ptSend, const TMtCapSet_Api* ptRecv, u32 dwValue, u32 dwSessionId) {
  return VtxMt_SetCallCap(ptSend, reinterpret_cast<const TMtRecvCap_Api*>(ptRecv), dwValue, dwSessionId);
}

}  // namespace

void MtBrInstallVcOps() {
  TMtBridgeOps t = MtBrGetOps();
#define MTBR_FILL(name) Fill(t.pf_##name, &name)
  Fill(t.pf_VtxMt_VCIsCreated, &VcIsCreated);
  MTBR_FILL(VtxMt_VCCreateInstance);
  MTBR_FILL(VtxMt_VCDestoryInstance);
  // Calls.
  MTBR_FILL(VtxMt_MakeCallCmd);
  MTBR_FILL(VtxMt_AcceptCmd);
  MTBR_FILL(VtxMt_RejectConfCmd);
  MTBR_FILL(VtxMt_HangupConfCmd);
  MTBR_FILL(VtxMt_CallLinkStateReq);
  Fill(t.pf_VtxMt_SetCallCap, &SetCallCap);
  // The conference signalling service.
  MTBR_FILL(VtxMt_JoinQenConfCmd);
  MTBR_FILL(VtxMt_LoginCsvCmd);
  MTBR_FILL(VtxMt_LogoutCsvCmd);
  MTBR_FILL(VtxMt_NotifyCsvConfState);
#undef MTBR_FILL
  MtBrSetOps(&t);
}
