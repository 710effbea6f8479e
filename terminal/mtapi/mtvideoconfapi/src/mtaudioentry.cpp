// The flat entry points of the audio object: check the session, ask its
// function set for the audio interface, call one method, release.
#include <utility>

#include "mtvcentry.h"

namespace {

template <class F>
u32 WithAudio(u32 dwSessionId, F&& fn) {
  return MtVcCall<IMtAudio>(emMtVcCls_Audio, dwSessionId, std::forward<F>(fn));
}
template <class T, class F>
u32 WithAudioValue(u32 dwSessionId, T* pOut, F&& fn) {
  return MtVcGetValue<IMtAudio>(emMtVcCls_Audio, dwSessionId, pOut, std::forward<F>(fn));
}
template <class T, class F>
u32 WithAudioRecord(u32 dwSessionId, T* ptOut, F&& fn) {
  return MtVcGetRecord<IMtAudio>(emMtVcCls_Audio, dwSessionId, ptOut, std::forward<F>(fn));
}

}  // namespace

u32 VtxMt_Quiet_Cmd(BOOL32 bQuiet, u32 dwSessionId) {
  return WithAudio(dwSessionId, [&](IMtAudio* p) { return p->Quiet_Cmd(bQuiet); });
}
u32 VtxMt_AudioEnc_Cmd(BOOL32 bOn, u32 dwSessionId) {
  return WithAudio(dwSessionId, [&](IMtAudio* p) { return p->AudioEnc_Cmd(bOn); });
}
u32 VtxMt_Mute_Cmd(BOOL32 bMute, u32 dwSessionId) {
  return WithAudio(dwSessionId, [&](IMtAudio* p) { return p->Mute_Cmd(bMute); });
}
u32 VtxMt_GetWaveInDevList_Cmd(u32 dwSessionId) {
  return WithAudio(dwSessionId, [](IMtAudio* p) { return p->GetWaveInDevList_Cmd(); });
}
u32 VtxMt_GetCurWaveInDev_Cmd(u32 dwSessionId) {
  return WithAudio(dwSessionId, [](IMtAudio* p) { return p->GetCurWaveInDev_Cmd(); });
}
u32 VtxMt_GetWaveOutDevList_Cmd(u32 dwSessionId) {
  return WithAudio(dwSessionId, [](IMtAudio* p) { return p->GetWaveOutDevList_Cmd(); });
}
u32 VtxMt_GetCurWaveOutDev_Cmd(u32 dwSessionId) {
  return WithAudio(dwSessionId, [](IMtAudio* p) { return p->GetCurWaveOutDev_Cmd(); });
}
u32 VtxMt_SetWaveInDev_Cmd(const TDevInfo_Api* ptDev, u32 dwSessionId) {
  return WithAudio(dwSessionId, [&](IMtAudio* p) { return p->SetWaveInDev_Cmd(ptDev); });
}
u32 VtxMt_SetWaveOutDev_Cmd(const TDevInfo_Api* ptDev, u32 dwSessionId) {
  return WithAudio(dwSessionId, [&](IMtAudio* p) { return p->SetWaveOutDev_Cmd(ptDev); });
}
u32 VtxMt_GetAudOutVol_Req(s32 nFirst, s32 nSecond, u32 dwSessionId) {
  return WithAudio(dwSessionId, [&](IMtAudio* p) { return p->GetAudOutVol_Req(nFirst, nSecond); });
}
u32 VtxMt_LocalSoundPlay_Cmd(s32 nFirst, s32 nSecond, BOOL32 bPlay, u32 dwSessionId) {
  return WithAudio(dwSessionId, [&](IMtAudio* p) { return p->LocalSoundPlay_Cmd(nFirst, nSecond, bPlay); });
}
u32 VtxMt_GetLocalSoundPlayState_Req(s32 nFirst, s32 nSecond, u32 dwSessionId) {
  return WithAudio(dwSessionId, [&](IMtAudio* p) { return p->GetLocalSoundPlayState_Req(nFirst, nSecond); });
}
u32 VtxMt_GetMuteState(BOOL32* pbOut, u32 dwSessionId) {
  return WithAudioValue(dwSessionId, pbOut, [](IMtAudio* p) { return p->GetMuteState(); });
}
u32 VtxMt_GetQuietState(BOOL32* pbOut, u32 dwSessionId) {
  return WithAudioValue(dwSessionId, pbOut, [](IMtAudio* p) { return p->GetQuietState(); });
}
u32 VtxMt_GetWaveInDevList(TDevInfoList_Api* ptOut, u32 dwSessionId) {
  return WithAudioRecord(dwSessionId, ptOut, [&](IMtAudio* p) { p->GetWaveInDevList(ptOut); });
}
u32 VtxMt_GetWaveOutDevList(TDevInfoList_Api* ptOut, u32 dwSessionId) {
  return WithAudioRecord(dwSessionId, ptOut, [&](IMtAudio* p) { p->GetWaveOutDevList(ptOut); });
}
u32 VtxMt_DeviceDMicUpgrade_Cmd(s32 nValue, const char* pchFile, u32 dwSessionId) {
  return WithAudio(dwSessionId, [&](IMtAudio* p) { return p->DeviceDMicUpgrade_Cmd(nValue, pchFile); });
}
u32 VtxMt_DeviceDMicVersion_Req(s32 nValue, u32 dwSessionId) {
  return WithAudio(dwSessionId, [&](IMtAudio* p) { return p->DeviceDMicVersion_Req(nValue); });
}
u32 VtxMt_DeviceWMicUpgrade_Cmd(s32 nValue, const char* pchFile, u32 dwSessionId) {
  return WithAudio(dwSessionId, [&](IMtAudio* p) { return p->DeviceWMicUpgrade_Cmd(nValue, pchFile); });
}
u32 VtxMt_DeviceWMicVersion_Req(s32 nValue, u32 dwSessionId) {
  return WithAudio(dwSessionId, [&](IMtAudio* p) { return p->DeviceWMicVersion_Req(nValue); });
}
