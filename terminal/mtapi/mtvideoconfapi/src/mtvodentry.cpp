// The flat entry points of the video-on-demand object: check the session,
// ask its function set for the interface, call one method, release.
#include <utility>

#include "mtvcentry.h"

namespace {

// The class id and the IMtVod type must name the same interface. The lambdas below capture their
// arguments by reference, so fn is valid only while the entry point is still running and must not
// be kept for a later call.
template <class F>
u32 WithVod(u32 dwSessionId, F&& fn) {
  return MtVcCall<IMtVod>(emMtVcCls_Vod, dwSessionId, std::forward<F>(fn));
}
// For getters that fill a caller's record. ptOut is passed beside fn so that the helper knows the
// record itself, while fn captures the same pointer and does the filling.
template <class T, class F>
u32 WithVodRecord(u32 dwSessionId, T* ptOut, F&& fn) {
  return MtVcGetRecord<IMtVod>(emMtVcCls_Vod, dwSessionId, ptOut, std::forward<F>(fn));
}

}  // namespace

// ptLogin is handed on as given; this layer does not look at it, so a null record is left to the
// layers below.
u32 VtxMt_VrsLoginCmd(const TVrsLoginInfo_Api* ptLogin, u32 dwSessionId) {
  return WithVod(dwSessionId, [&](IMtVod* p) { return p->VrsLoginCmd(ptLogin); });
}
u32 VtxMt_VrsGetFolderInfoCmd(s32 nValue, u32 dwSessionId) {
  return WithVod(dwSessionId, [&](IMtVod* p) { return p->VrsGetFolderInfoCmd(nValue); });
}
u32 VtxMt_VrsGetPrgsInfoCmd(const TVodGetPrgsReq_Api* ptReq, u32 dwSessionId) {
  return WithVod(dwSessionId, [&](IMtVod* p) { return p->VrsGetPrgsInfoCmd(ptReq); });
}
u32 VtxMt_VrsGetRoomListInfoCmd(u32 dwSessionId) {
  return WithVod(dwSessionId, [](IMtVod* p) { return p->VrsGetRoomListInfoCmd(); });
}
u32 VtxMt_VrsGetReserveRoomListInfoCmd(u32 dwSessionId) {
  return WithVod(dwSessionId, [](IMtVod* p) { return p->VrsGetReserveRoomListInfoCmd(); });
}
u32 VtxMt_VODPlayCmd(const char* pchUrl, u32 dwSessionId) {
  return WithVod(dwSessionId, [&](IMtVod* p) { return p->VODPlayCmd(pchUrl); });
}
u32 VtxMt_GetRunVODInfoReq(u32 dwSessionId) {
  return WithVod(dwSessionId, [](IMtVod* p) { return p->GetRunVODInfoReq(); });
}
u32 VtxMt_GetVODInfoReq(u32 dwVodId, u32 dwSessionId) {
  return WithVod(dwSessionId, [&](IMtVod* p) { return p->GetVODInfoReq(dwVodId); });
}
u32 VtxMt_VODOverCmd(u32 dwVodId, u32 dwSessionId) {
  return WithVod(dwSessionId, [&](IMtVod* p) { return p->VODOverCmd(dwVodId); });
}
u32 VtxMt_VODPauseCmd(u32 dwVodId, u32 dwSessionId) {
  return WithVod(dwSessionId, [&](IMtVod* p) { return p->VODPauseCmd(dwVodId); });
}
u32 VtxMt_VODResumeCmd(u32 dwVodId, u32 dwSessionId) {
  return WithVod(dwSessionId, [&](IMtVod* p) { return p->VODResumeCmd(dwVodId); });
}
// chSpeed stays a signed s8 all the way, so a negative value reaches the object as negative.
u32 VtxMt_VODChangeSpeedCmd(u32 dwVodId, s8 chSpeed, u32 dwSessionId) {
  return WithVod(dwSessionId, [&](IMtVod* p) { return p->VODChangeSpeedCmd(dwVodId, chSpeed); });
}
u32 VtxMt_VODChangeProcessCmd(u32 dwVodId, u32 dwPos, u32 dwSessionId) {
  return WithVod(dwSessionId, [&](IMtVod* p) { return p->VODChangeProcessCmd(dwVodId, dwPos); });
}
// The flat call takes the stream as u32 but the interface as u8, so only the low 8 bits go on: 2
// stays 2, while 256 would arrive as 0.
u32 VtxMt_VODStreamPlayCmd(u32 dwVodId, u32 dwStream, u32 dwSessionId) {
  return WithVod(dwSessionId, [&](IMtVod* p) { return p->VODStreamPlayCmd(dwVodId, static_cast<u8>(dwStream)); });
}
u32 VtxMt_GetVODStreamInfoReq(u32 dwVodId, u32 dwStream, u32 dwSessionId) {
  return WithVod(dwSessionId,
                 [&](IMtVod* p) { return p->GetVODStreamInfoReq(dwVodId, static_cast<u8>(dwStream)); });
}
u32 VtxMt_VODStreamOverCmd(u32 dwVodId, u32 dwStream, u32 dwSessionId) {
  return WithVod(dwSessionId, [&](IMtVod* p) { return p->VODStreamOverCmd(dwVodId, static_cast<u8>(dwStream)); });
}
// The getter returns nothing, so the u32 returned here is WithVodRecord's own answer.
u32 VtxMt_GetVODStatus(TVodPlayInfo_Api* ptOut, u32 dwSessionId) {
  return WithVodRecord(dwSessionId, ptOut, [&](IMtVod* p) { p->GetVODStatus(ptOut); });
}
u32 VtxMt_GetRunVODInfo(TMultiVodPlayInfo_Api* ptOut, u32 dwSessionId) {
  return WithVodRecord(dwSessionId, ptOut, [&](IMtVod* p) { p->GetRunVODInfo(ptOut); });
}
