// CMtAudio, the audio object of a session: mute, quiet, the audio encoder,
// the capture and playback devices, the output volume, local sound and the
// microphones' upgrade and version. Caches the two flags and the two device
// lists.
//
// Handlers run on the session's API task; commands and getters on any
// thread. The cache is touched under the object lock only; the observer
// gets copies taken under it, after the lock is given back.
#ifndef MTVIDEOCONFAPI_SRC_MTAUDIO_H
#define MTVIDEOCONFAPI_SRC_MTAUDIO_H

#include <memory>

#include "mtvcdevobj.h"
#include "mtvideoconfapi/mtvideoconfapi.h"

#define MT_AUDIO_ROW_NUM 14u
#define MT_AUDIO_MIC_VERSION_LEN 33u

class CMtAudio;

struct TMtAudioRow {
  const char* pchName;
  u32 dwEvent;
  u32 (CMtAudio::*pfHandler)(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
};

const TMtAudioRow* MtAudioRows();

class CMtAudio : public IMtAudio {
 public:
  CMtAudio();
  ~CMtAudio() override;

  u32 Init(const u32* pdwMode) override;
  u32 Uninit() override;
  u32 QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32 dwSessionId) override;

  u32 Quiet_Cmd(BOOL32 bQuiet) override;
  u32 AudioEnc_Cmd(BOOL32 bOn) override;
  u32 Mute_Cmd(BOOL32 bMute) override;
  u32 GetWaveInDevList_Cmd() override;
  u32 GetCurWaveInDev_Cmd() override;
  u32 GetWaveOutDevList_Cmd() override;
  u32 GetCurWaveOutDev_Cmd() override;
  u32 SetWaveInDev_Cmd(const TDevInfo_Api* ptDev) override;
  u32 SetWaveOutDev_Cmd(const TDevInfo_Api* ptDev) override;
  u32 GetAudOutVol_Req(s32 nFirst, s32 nSecond) override;
  u32 LocalSoundPlay_Cmd(s32 nFirst, s32 nSecond, BOOL32 bPlay) override;
  u32 GetLocalSoundPlayState_Req(s32 nFirst, s32 nSecond) override;
  u32 DeviceDMicUpgrade_Cmd(s32 nValue, const char* pchFile) override;
  u32 DeviceDMicVersion_Req(s32 nValue) override;
  u32 DeviceWMicUpgrade_Cmd(s32 nValue, const char* pchFile) override;
  u32 DeviceWMicVersion_Req(s32 nValue) override;
  BOOL32 GetMuteState() override;
  BOOL32 GetQuietState() override;
  void GetWaveInDevList(TDevInfoList_Api* ptOut) override;
  void GetWaveOutDevList(TDevInfoList_Api* ptOut) override;

  void RegisterMsgHandlers();

  u32 OnFlag_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnDevList_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnAudCapDevChange_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnCurDev_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnMicUpgrade_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnMicVersion_Rsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnGetAudOutVol_Rsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnLocalSound(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);

 private:
  u32 PostDev(const char* pchName, const TDevInfo_Api* ptDev);
  u32 PostMic(const char* pchName, s32 nValue, const char* pchFile);

  // ---- The cache (object lock) ----
  BOOL32 m_bMute = 0;
  BOOL32 m_bQuiet = 0;
  std::unique_ptr<TDevInfoList_Api> m_ptWaveIn;
  std::unique_ptr<TDevInfoList_Api> m_ptWaveOut;

  // Payload storage of the handlers (API task only).
  mtvcdev::CPackedBuf m_cPacked;
  std::unique_ptr<TDevInfoList_Api> m_ptOut1;
  std::unique_ptr<TDevInfoList_Api> m_ptOut2;
};

#endif  // MTVIDEOCONFAPI_SRC_MTAUDIO_H
