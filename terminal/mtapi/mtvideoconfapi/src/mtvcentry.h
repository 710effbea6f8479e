// The wrapper every entry point of the module follows: the session check,
// the session's function set, a query for the object's interface, one
// call, release. 1 when a step before the call fails.
#ifndef MTVIDEOCONFAPI_SRC_MTVCENTRY_H
#define MTVIDEOCONFAPI_SRC_MTVCENTRY_H

#include <utility>

#include "mtvcstate.h"

template <class I, class F>
u32 MtVcCall(EmMtVcClass emCls, u32 dwSessionId, F&& fn) {
  if (VtxMt_VCCheckSession(dwSessionId) != 0) return 1;
  IMtFSet* pcFSet = MtVcTakeSessionFSet(dwSessionId);
  if (pcFSet == nullptr) return 1;
  I* pcObj = MtApiQuery<I>(pcFSet, MtVcIID(emCls));
  u32 dwRet = 1;
  if (pcObj != nullptr) {
    dwRet = std::forward<F>(fn)(pcObj);
    pcObj->Release();
  }
  pcFSet->Release();
  return dwRet;
}

// A value getter: the value into the caller's cell, 0; the cell stays
// untouched on every failure.
template <class I, class T, class F>
u32 MtVcGetValue(EmMtVcClass emCls, u32 dwSessionId, T* pOut, F&& fn) {
  if (pOut == nullptr) return MtVcMakeErrCode(MT_VC_ERR_NULL_ARG);
  T tValue{};
  bool bReached = false;
  const u32 dwRet = MtVcCall<I>(emCls, dwSessionId, [&](I* p) {
    tValue = fn(p);
    bReached = true;
    return 0u;
  });
  if (!bReached) return dwRet;
  *pOut = tValue;
  return 0;
}

// A record getter fills the caller's record in place (some are large).
template <class I, class T, class F>
u32 MtVcGetRecord(EmMtVcClass emCls, u32 dwSessionId, T* ptOut, F&& fn) {
  if (ptOut == nullptr) return MtVcMakeErrCode(MT_VC_ERR_NULL_ARG);
  bool bReached = false;
  const u32 dwRet = MtVcCall<I>(emCls, dwSessionId, [&](I* p) {
    fn(p);
    bReached = true;
    return 0u;
  });
  return bReached ? 0 : dwRet;
}

#endif  // MTVIDEOCONFAPI_SRC_MTVCENTRY_H
