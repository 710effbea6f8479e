// The snapshot object has no entry point: the test reaches it through the
// session's function set. Kept apart from the bridge's headers, whose
// records the module's header defines as well.
#include "mtvcstate.h"

u32 DevicesTestSnapshotReq(s32 nFirst, s32 nSecond, u32 dwSessionId) {
  IMtFSet* pcFSet = MtVcTakeSessionFSet(dwSessionId);
  if (pcFSet == nullptr) return 1;
  IMtSnapShot* pcSnap = MtApiQuery<IMtSnapShot>(pcFSet, MtVcIID(emMtVcCls_SnapShot));
  u32 dwRet = 1;
  if (pcSnap != nullptr) {
    dwRet = pcSnap->CodecSnapshotReq(nFirst, nSecond);
    pcSnap->Release();
  }
  pcFSet->Release();
  return dwRet;
}
