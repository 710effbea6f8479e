// The video-conference module in the table of operations. Where the bridge's
// form of an entry differs from the module's, a small adapter passes the
// same arguments on.
#include "mtbrvcops.h"

#include <cstring>
#include <memory>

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

// The bridge's create record carries the conference name; the module's call
// record takes it in its conference information. The record has no number,
// and the module calls with H.323 whatever it is given.
u32 SetupCreateConf(const TMtCreateConfParam_Api* ptConf, u32 dwSessionId) {
  if (ptConf == nullptr) return 1;
  std::unique_ptr<TMtCallParam_Api> ptCall(new TMtCallParam_Api());
  char(&achName)[sizeof ptCall->tConfBaseInfo.achConfName] = ptCall->tConfBaseInfo.achConfName;
  const size_t nLen = strnlen(ptConf->achConfName, sizeof ptConf->achConfName);
  const size_t nCopy = nLen < sizeof achName - 1 ? nLen : sizeof achName - 1;
  std::memcpy(achName, ptConf->achConfName, nCopy);
  achName[nCopy] = '\0';
  return VtxMt_SetupCreateConf(ptCall.get(), dwSessionId);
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
  Fill(t.pf_VtxMt_SetupCreateConf, &SetupCreateConf);
  Fill(t.pf_VtxMt_SetCallCap, &SetCallCap);
  // The conference signalling service.
  MTBR_FILL(VtxMt_JoinQenConfCmd);
  MTBR_FILL(VtxMt_LoginCsvCmd);
  MTBR_FILL(VtxMt_LogoutCsvCmd);
  MTBR_FILL(VtxMt_NotifyCsvConfState);
#undef MTBR_FILL
  MtBrSetOps(&t);
}
