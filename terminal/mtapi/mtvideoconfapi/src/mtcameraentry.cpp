// The flat entry points of the camera object: check the session, ask its
// function set for the camera interface, call one method, release.
#include <utility>

#include "mtvcentry.h"

namespace {

// Used by the entries whose method returns a u32 status. The class constant and the interface type
// must match, since CMtCamera::QueryInterface answers for the IID of emMtVcCls_Camera. The lambdas
// capture the entry's parameters by reference, so they are good only while the entry is running
// and must not be kept for later.
template <class F>
u32 WithCamera(u32 dwSessionId, F&& fn) {
  return MtVcCall<IMtCamera>(emMtVcCls_Camera, dwSessionId, std::forward<F>(fn));
}
// For getters that return their value: the lambda's result is meant for pOut, and the u32 returned
// here is left free for the status of the call.
template <class T, class F>
u32 WithCameraValue(u32 dwSessionId, T* pOut, F&& fn) {
  return MtVcGetValue<IMtCamera>(emMtVcCls_Camera, dwSessionId, pOut, std::forward<F>(fn));
}
// For getters that fill a caller's record and return nothing. The helper gets ptOut as well as the
// lambda, so it knows the record without the method's help.
template <class T, class F>
u32 WithCameraRecord(u32 dwSessionId, T* ptOut, F&& fn) {
  return MtVcGetRecord<IMtCamera>(emMtVcCls_Camera, dwSessionId, ptOut, std::forward<F>(fn));
}

}  // namespace

// The session id comes last in these entries and is used to find the object; it is not passed on
// to the method.
u32 VtxMt_CameraPresetReq(u32 dwIndex, BOOL32 bSave, u8 byPos, u32 dwSessionId) {
  return WithCamera(dwSessionId, [&](IMtCamera* p) { return p->CameraPresetReq(dwIndex, bSave, byPos); });
}
u32 VtxMt_CameraPantiltCmd(u32 dwIndex, s32 nPan, s32 nTilt, u32 dwSessionId) {
  return WithCamera(dwSessionId, [&](IMtCamera* p) { return p->CameraPantiltCmd(dwIndex, nPan, nTilt); });
}
u32 VtxMt_CameraFocusCmd(u32 dwIndex, BOOL32 bNear, s32 nAction, u32 dwSessionId) {
  return WithCamera(dwSessionId, [&](IMtCamera* p) { return p->CameraFocusCmd(dwIndex, bNear, nAction); });
}
u32 VtxMt_CameraAutoFocusCmd(u32 dwIndex, u32 dwSessionId) {
  return WithCamera(dwSessionId, [&](IMtCamera* p) { return p->CameraAutoFocusCmd(dwIndex); });
}
u32 VtxMt_CameraZoomCmd(u32 dwIndex, BOOL32 bIn, s32 nAction, u32 dwSessionId) {
  return WithCamera(dwSessionId, [&](IMtCamera* p) { return p->CameraZoomCmd(dwIndex, bIn, nAction); });
}
u32 VtxMt_CameraBrightCmd(u32 dwIndex, BOOL32 bUp, s32 nAction, u32 dwSessionId) {
  return WithCamera(dwSessionId, [&](IMtCamera* p) { return p->CameraBrightCmd(dwIndex, bUp, nAction); });
}
u32 VtxMt_CameraBackLightCmd(u32 dwIndex, BOOL32 bOn, u32 dwSessionId) {
  return WithCamera(dwSessionId, [&](IMtCamera* p) { return p->CameraBackLightCmd(dwIndex, bOn); });
}
// A null ptUpgrade is passed through; CMtCamera::CameraUpgradeCmd turns it into an error code and
// posts nothing.
u32 VtxMt_CameraUpgradeCmd(u32 dwIndex, const TMTCameraUpgrade_Api* ptUpgrade, u32 dwSessionId) {
  return WithCamera(dwSessionId, [&](IMtCamera* p) { return p->CameraUpgradeCmd(dwIndex, ptUpgrade); });
}
u32 VtxMt_CameraVersionReq(u32 dwIndex, u32 dwSessionId) {
  return WithCamera(dwSessionId, [&](IMtCamera* p) { return p->CameraVersionReq(dwIndex); });
}
// The terminal stands last before the session here but second in the method. When editing, keep
// the flag and the action in order: both are integers, so a swap would compile unnoticed.
u32 VtxMt_FeccCameraFocusCmd(s32 emComIndex, BOOL32 bNearFocus, u32 emAction, const TMtId_Api* ptMt,
                             u32 dwSessionId) {
  return WithCamera(dwSessionId,
                    [&](IMtCamera* p) { return p->FeccCameraFocusCmd(emComIndex, ptMt, bNearFocus, emAction); });
}
// Here the order of index and terminal is the same in the entry and in the method. A null ptMt is
// accepted and goes out as a zero id, as with the other far-end commands.
u32 VtxMt_FeccCameraAutoFocusCmd(s32 emComIndex, const TMtId_Api* ptMt, u32 dwSessionId) {
  return WithCamera(dwSessionId, [&](IMtCamera* p) { return p->FeccCameraAutoFocusCmd(emComIndex, ptMt); });
}
// Reordered like the focus entry: index, flag, action, terminal becomes index, terminal, flag,
// action.
u32 VtxMt_FeccCameraZoomCmd(s32 emComIndex, BOOL32 bZoomIn, u32 emAction, const TMtId_Api* ptMt, u32 dwSessionId) {
  return WithCamera(dwSessionId,
                    [&](IMtCamera* p) { return p->FeccCameraZoomCmd(emComIndex, ptMt, bZoomIn, emAction); });
}
u32 VtxMt_FeccCameraBrightCmd(s32 emComIndex, BOOL32 bLight, u32 emAction, const TMtId_Api* ptMt,
                              u32 dwSessionId) {
  return WithCamera(dwSessionId,
                    [&](IMtCamera* p) { return p->FeccCameraBrightCmd(emComIndex, ptMt, bLight, emAction); });
}
// The terminal moves from third place to first. There is no index parameter, because the method
// fills that body itself.
u32 VtxMt_FeccCameraPresetCmd(BOOL32 bSave, u8 byIndex, const TMtId_Api* ptMt, u32 dwSessionId) {
  return WithCamera(dwSessionId, [&](IMtCamera* p) { return p->FeccCameraPresetCmd(ptMt, bSave, byIndex); });
}
// Direction and action are both u32, so the compiler cannot catch them being exchanged in this
// reordering.
u32 VtxMt_FeccCameraPantiltCmd(s32 emComIndex, u32 dwDirection, u32 emAction, const TMtId_Api* ptMt,
                               u32 dwSessionId) {
  return WithCamera(dwSessionId,
                    [&](IMtCamera* p) { return p->FeccCameraPantiltCmd(emComIndex, ptMt, dwDirection, emAction); });
}
u32 VtxMt_FeccVideoSourceSelCmd(s32 emComIndex, u8 byVideoIndex, const TMtId_Api* ptMt, u32 dwSessionId) {
  return WithCamera(dwSessionId,
                    [&](IMtCamera* p) { return p->FeccVideoSourceSelCmd(emComIndex, ptMt, byVideoIndex); });
}
// Starts a query and returns. The list arrives later as an event, and from then on
// VtxMt_GetCameraTypeCapset reads it from the cache.
u32 VtxMt_GetCameraTypeCapsetReq(u32 dwSessionId) {
  return WithCamera(dwSessionId, [](IMtCamera* p) { return p->GetCameraTypeCapsetReq(); });
}
// The lambda returns nothing, hence the record helper: the status comes from the helper and the
// list is written to ptOut by the method.
u32 VtxMt_GetCameraTypeCapset(TMTCameraTypeList_Api* ptOut, u32 dwSessionId) {
  return WithCameraRecord(dwSessionId, ptOut, [&](IMtCamera* p) { p->GetCameraTypeCapset(ptOut); });
}
// Errors for a null record or an unknown parameter type come from the method, so they are seen
// only once the camera object has been reached.
u32 VtxMt_CodecSetCameraParamCmd(const TImageParam_Api* ptParam, u32 dwSessionId) {
  return WithCamera(dwSessionId, [&](IMtCamera* p) { return p->CodecSetCameraParamCmd(ptParam); });
}
u32 VtxMt_CodecGetCameraParamReq(s32 emType, u32 dwSessionId) {
  return WithCamera(dwSessionId, [&](IMtCamera* p) { return p->CodecGetCameraParamReq(emType); });
}
u32 VtxMt_CodecGetDefaultCameraParamReq(s32 emType, u32 dwSessionId) {
  return WithCamera(dwSessionId, [&](IMtCamera* p) { return p->CodecGetDefaultCameraParamReq(emType); });
}
u32 VtxMt_QueryCameraPresetPicReq(u32 dwIndex, u32 dwSessionId) {
  return WithCamera(dwSessionId, [&](IMtCamera* p) { return p->QueryCameraPresetPicReq(dwIndex); });
}
// After this call VtxMt_GetCameraSite already gives the new site, even before a notification
// confirms it.
u32 VtxMt_SetCameraSite(u32 emSite, u32 dwSessionId) {
  return WithCamera(dwSessionId, [&](IMtCamera* p) { return p->SetCameraSite(emSite); });
}
// The method returns the site itself and not a status, so it goes through the value helper. Using
// WithCamera here would hand the site number to the caller as if it were an error code.
u32 VtxMt_GetCameraSite(u32* pdwOut, u32 dwSessionId) {
  return WithCameraValue(dwSessionId, pdwOut, [&](IMtCamera* p) { return p->GetCameraSite(); });
}
