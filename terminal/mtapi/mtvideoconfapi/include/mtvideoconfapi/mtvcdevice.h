// The device objects of a video-conference session and their flat entry
// points: the camera (local and far end), the codec's monitor, the audio devices, the own
// multipoint-control unit and the remote control (these two without entry
// points).
//
// Commands post one message and return the post's result (0 posted, 1 no
// route yet, 10200009 does not encode, 10200010 the post failed). A null
// record gives 10200003, a record with an enum value outside its schema
// enum 10200005; neither posts. Getters copy from the object's cache under
// its lock.
//
// Entry points take the method's arguments (in the order given beside
// each), then the session id; 1 before the module exists, for a session
// without a function set or without the object, the out cell untouched.
#ifndef MTVIDEOCONFAPI_MTVCDEVICE_H
#define MTVIDEOCONFAPI_MTVCDEVICE_H

#include <vector>

#include "mtbaseapi/mtbaseapi.h"
#include "mtconvert/mtapirecords.h"
#include "mtvideoconfapi/mtvcrecords.h"

// ---- Camera ------------------------------------------------------------------------------

// Far-end commands carry the com index, then the terminal (null: mcu 0,
// terminal 0), then their own values.
class IMtCamera : public IMtApiIF {
 public:
  virtual u32 CameraSelectCmd(u32 dwIndex, u8 byValue) = 0;
  virtual u32 CameraPresetReq(u32 dwIndex, BOOL32 bSave, u8 byPos) = 0;
  virtual u32 CameraPantiltCmd(u32 dwIndex, s32 nPan, s32 nTilt) = 0;
  virtual u32 CameraFocusCmd(u32 dwIndex, BOOL32 bNear, s32 nAction) = 0;
  virtual u32 CameraAutoFocusCmd(u32 dwIndex) = 0;
  virtual u32 CameraZoomCmd(u32 dwIndex, BOOL32 bIn, s32 nAction) = 0;
  virtual u32 CameraBrightCmd(u32 dwIndex, BOOL32 bUp, s32 nAction) = 0;
  virtual u32 CameraBackLightCmd(u32 dwIndex, BOOL32 bOn) = 0;
  virtual u32 CameraUpgradeCmd(u32 dwIndex, const TMTCameraUpgrade_Api* ptUpgrade) = 0;
  virtual u32 CameraVersionReq(u32 dwIndex) = 0;
  virtual u32 FeccCameraSelectCmd(const TMtId_Api* ptMt, u8 byIndex) = 0;
  virtual u32 FeccCameraFocusCmd(s32 emComIndex, const TMtId_Api* ptMt, BOOL32 bNearFocus, u32 emAction) = 0;
  virtual u32 FeccCameraAutoFocusCmd(s32 emComIndex, const TMtId_Api* ptMt) = 0;
  virtual u32 FeccCameraZoomCmd(s32 emComIndex, const TMtId_Api* ptMt, BOOL32 bZoomIn, u32 emAction) = 0;
  virtual u32 FeccCameraBrightCmd(s32 emComIndex, const TMtId_Api* ptMt, BOOL32 bLight, u32 emAction) = 0;
  virtual u32 FeccCameraPresetCmd(const TMtId_Api* ptMt, BOOL32 bSave, u8 byIndex) = 0;
  virtual u32 FeccCameraPantiltCmd(s32 emComIndex, const TMtId_Api* ptMt, u32 dwDirection, u32 emAction) = 0;
  virtual u32 FeccVideoSourceSelCmd(s32 emComIndex, const TMtId_Api* ptMt, u8 byVideoIndex) = 0;
  virtual u32 GetCameraTypeCapsetReq() = 0;
  // Nothing for a null ptOut.
  virtual void GetCameraTypeCapset(TMTCameraTypeList_Api* ptOut) = 0;
  virtual u32 CodecSetCameraParamCmd(const TImageParam_Api* ptParam) = 0;
  virtual u32 CodecGetCameraParamReq(s32 emType) = 0;
  virtual u32 CodecGetDefaultCameraParamReq(s32 emType) = 0;
  virtual u32 QueryCameraPresetPicReq(u32 dwIndex) = 0;
  // The site is kept even when the post fails.
  virtual u32 SetCameraSite(u32 emSite) = 0;
  virtual u32 GetCameraSite() = 0;
};

u32 VtxMt_CameraPresetReq(u32 dwIndex, BOOL32 bSave, u8 byPos, u32 dwSessionId);
u32 VtxMt_CameraPantiltCmd(u32 dwIndex, s32 nPan, s32 nTilt, u32 dwSessionId);
u32 VtxMt_CameraFocusCmd(u32 dwIndex, BOOL32 bNear, s32 nAction, u32 dwSessionId);
u32 VtxMt_CameraAutoFocusCmd(u32 dwIndex, u32 dwSessionId);
u32 VtxMt_CameraZoomCmd(u32 dwIndex, BOOL32 bIn, s32 nAction, u32 dwSessionId);
u32 VtxMt_CameraBrightCmd(u32 dwIndex, BOOL32 bUp, s32 nAction, u32 dwSessionId);
u32 VtxMt_CameraBackLightCmd(u32 dwIndex, BOOL32 bOn, u32 dwSessionId);
u32 VtxMt_CameraUpgradeCmd(u32 dwIndex, const TMTCameraUpgrade_Api* ptUpgrade, u32 dwSessionId);
u32 VtxMt_CameraVersionReq(u32 dwIndex, u32 dwSessionId);
// The far-end entry points take the terminal last; the method takes it
// second.
u32 VtxMt_FeccCameraFocusCmd(s32 emComIndex, BOOL32 bNearFocus, u32 emAction, const TMtId_Api* ptMt,
                             u32 dwSessionId);
u32 VtxMt_FeccCameraAutoFocusCmd(s32 emComIndex, const TMtId_Api* ptMt, u32 dwSessionId);
u32 VtxMt_FeccCameraZoomCmd(s32 emComIndex, BOOL32 bZoomIn, u32 emAction, const TMtId_Api* ptMt, u32 dwSessionId);
u32 VtxMt_FeccCameraBrightCmd(s32 emComIndex, BOOL32 bLight, u32 emAction, const TMtId_Api* ptMt,
                              u32 dwSessionId);
u32 VtxMt_FeccCameraPresetCmd(BOOL32 bSave, u8 byIndex, const TMtId_Api* ptMt, u32 dwSessionId);
u32 VtxMt_FeccCameraPantiltCmd(s32 emComIndex, u32 dwDirection, u32 emAction, const TMtId_Api* ptMt,
                               u32 dwSessionId);
u32 VtxMt_FeccVideoSourceSelCmd(s32 emComIndex, u8 byVideoIndex, const TMtId_Api* ptMt, u32 dwSessionId);
u32 VtxMt_GetCameraTypeCapsetReq(u32 dwSessionId);
u32 VtxMt_GetCameraTypeCapset(TMTCameraTypeList_Api* ptOut, u32 dwSessionId);
u32 VtxMt_CodecSetCameraParamCmd(const TImageParam_Api* ptParam, u32 dwSessionId);
u32 VtxMt_CodecGetCameraParamReq(s32 emType, u32 dwSessionId);
u32 VtxMt_CodecGetDefaultCameraParamReq(s32 emType, u32 dwSessionId);
u32 VtxMt_QueryCameraPresetPicReq(u32 dwIndex, u32 dwSessionId);
u32 VtxMt_SetCameraSite(u32 emSite, u32 dwSessionId);
u32 VtxMt_GetCameraSite(u32* pdwOut, u32 dwSessionId);

// ---- Monitor -----------------------------------------------------------------------------

// The codec and its local media. An address type other than IPv4 or IPv6,
// or a picture-in-picture mode outside 1 to 10, gives 10200005; adding
// logos without any gives 1. Caches the packet-loss flag, the dual-stream
// statuses, the capture devices and the monitor parameters per channel key.
class IMtMonitor : public IMtApiIF {
 public:
  virtual u32 VideoAssStreamCmd(BOOL32 bStart) = 0;
  virtual u32 StreamMediaStartCmd(s32 nType, s32 nIndex, const TNetAddr_Api* ptRtp, const TNetAddr_Api* ptRtcp) = 0;
  virtual u32 StreamMediaStopCmd(s32 nType, s32 nIndex) = 0;
  virtual u32 MonitorStartCmd(s32 nType, s32 nIndex, const TRtpRtcpPair_Api* ptAddr) = 0;
  virtual u32 MonitorStopCmd(s32 nType, s32 nIndex, const TRtpRtcpPair_Api* ptAddr) = 0;
  virtual u32 RecordStartCmd(s32 nType, s32 nIndex, const TRtpRtcpPair_Api* ptAddr) = 0;
  virtual u32 RecordStopCmd(s32 nType, s32 nIndex, const TRtpRtcpPair_Api* ptAddr) = 0;
  virtual u32 GetMonitorParamCmd(s32 nType, s32 nIndex) = 0;
  virtual u32 SendFastUpdateCmd(s32 emCodecType, s32 emCodecIdx) = 0;
  virtual u32 SetPlayHwndCmd(s32 emCodecType, s32 emCodecIdx, s32 nWnd) = 0;
  virtual u32 ClearWindowCmd(s32 emCodecType, s32 emCodecIdx) = 0;
  virtual u32 VidCapCtrlCmd(s32 emCodecType, s32 emCodecIdx, BOOL32 bStartCap) = 0;
  virtual u32 GrabPicCmd(s32 emCodecType, s32 emCodecIdx, s32 nWnd) = 0;
  // The picture name goes out as given.
  virtual u32 SavePicCmd(s32 nFirst, s32 nSecond, s32 nThird, const char* pchName) = 0;
  virtual u32 DecOnlyKeyFrameCmd(s32 nType, s32 nIndex, BOOL32 bOnly) = 0;
  virtual u32 GetVidCapDevListCmd() = 0;
  virtual u32 SetPIPReq(s32 emMode) = 0;
  virtual u32 QueryPIPReq() = 0;
  virtual u32 GetLocalVideoViewReq() = 0;
  virtual u32 GetCurVidCapDevCmd() = 0;
  virtual u32 SetVidCapDevCmd(const TDevInfo_Api* ptDev) = 0;
  // A message without name or bodies.
  virtual u32 PostEmptyCmd() = 0;
  virtual u32 SwitchPIPCmd() = 0;
  // The view is read when the message is built.
  virtual u32 SelectLocalVideoViewCmd(const s32* pnView) = 0;
  virtual u32 StartRecCmd(const TRecordParam_Api* ptParam) = 0;
  virtual u32 StopRecCmd(BOOL32 bValue) = 0;
  virtual u32 PauseRecCmd(BOOL32 bValue) = 0;
  virtual u32 ResumeRecCmd(BOOL32 bValue) = 0;
  virtual u32 SetRecAlarmLevelCmd(const TRecordDiskAlarmLevel_Api* ptLevel) = 0;
  virtual u32 SetAddLogoIntoEncStreamCmd(BOOL32 bAdd, const TMtFullLogoParam_Api* ptLogo) = 0;
  // Adding takes byLogoNum records from patLogo; removing sends the flag alone.
  virtual u32 SetMobilAddLogoIntoEncStreamCmd(BOOL32 bAddIntoStream, const TMtFullLogoParam_Api* patLogo,
                                              u8 byLogoNum) = 0;
  virtual u32 MonitorPicCmd(s32 nFirst, s32 nSecond, BOOL32 bOn) = 0;
  virtual u32 MonitorPicStatusReq(s32 nFirst, s32 nSecond) = 0;
  virtual u32 GetLostPackState() = 0;
  // In the order the channel keys first came.
  virtual std::vector<TMtMonitorParam_Api> GetMonitorParamList() = 0;
  // Nothing for a null ptOut.
  virtual void GetVidCapDevList(TDevInfoList_Api* ptOut) = 0;
};

u32 VtxMt_VideoAssStreamCmd(BOOL32 bStart, u32 dwSessionId);
u32 VtxMt_StreamMediaStartCmd(s32 nType, s32 nIndex, const TNetAddr_Api* ptRtp, const TNetAddr_Api* ptRtcp,
                              u32 dwSessionId);
u32 VtxMt_StreamMediaStopCmd(s32 nType, s32 nIndex, u32 dwSessionId);
u32 VtxMt_MonitorStartCmd(s32 nType, s32 nIndex, const TRtpRtcpPair_Api* ptAddr, u32 dwSessionId);
u32 VtxMt_MonitorStopCmd(s32 nType, s32 nIndex, const TRtpRtcpPair_Api* ptAddr, u32 dwSessionId);
u32 VtxMt_RecordStartCmd(s32 nType, s32 nIndex, const TRtpRtcpPair_Api* ptAddr, u32 dwSessionId);
u32 VtxMt_RecordStopCmd(s32 nType, s32 nIndex, const TRtpRtcpPair_Api* ptAddr, u32 dwSessionId);
u32 VtxMt_GetMonitorParamCmd(s32 nType, s32 nIndex, u32 dwSessionId);
u32 VtxMt_SendFastUpdateCmd(s32 emCodecType, s32 emCodecIdx, u32 dwSessionId);
u32 VtxMt_SetPlayHwndCmd(s32 emCodecType, s32 emCodecIdx, s32 nWnd, u32 dwSessionId);
u32 VtxMt_ClearWindowCmd(s32 emCodecType, s32 emCodecIdx, u32 dwSessionId);
u32 VtxMt_VidCapCtrlCmd(s32 emCodecType, s32 emCodecIdx, BOOL32 bStartCap, u32 dwSessionId);
u32 VtxMt_GrabPicCmd(s32 emCodecType, s32 emCodecIdx, s32 nWnd, u32 dwSessionId);
u32 VtxMt_SavePicCmd(s32 nFirst, s32 nSecond, s32 nThird, const char* pchName, u32 dwSessionId);
u32 VtxMt_DecOnlyKeyFrameCmd(s32 nType, s32 nIndex, BOOL32 bOnly, u32 dwSessionId);
u32 VtxMt_GetVidCapDevListCmd(u32 dwSessionId);
u32 VtxMt_GetCurVidCapDevCmd(u32 dwSessionId);
u32 VtxMt_SetVidCapDevCmd(const TDevInfo_Api* ptDev, u32 dwSessionId);
u32 VtxMt_PostEmptyCmd(u32 dwSessionId);
u32 VtxMt_SwitchPIPCmd(u32 dwSessionId);
u32 VtxMt_SetPIPReq(s32 emMode, u32 dwSessionId);
u32 VtxMt_GetLocalVideoViewReq(u32 dwSessionId);
u32 VtxMt_QueryPIPReq(u32 dwSessionId);
// The method gets the address of this call's own copy of the view.
u32 VtxMt_SelectLocalVideoViewCmd(s32 nView, u32 dwSessionId);
u32 VtxMt_StartRecCmd(const TRecordParam_Api* ptParam, u32 dwSessionId);
u32 VtxMt_StopRecCmd(BOOL32 bValue, u32 dwSessionId);
u32 VtxMt_PauseRecCmd(BOOL32 bValue, u32 dwSessionId);
u32 VtxMt_ResumeRecCmd(BOOL32 bValue, u32 dwSessionId);
u32 VtxMt_SetRecAlarmLevelCmd(const TRecordDiskAlarmLevel_Api* ptLevel, u32 dwSessionId);
u32 VtxMt_GetLostPackState(u32* pdwOut, u32 dwSessionId);
u32 VtxMt_GetVidCapDevList(TDevInfoList_Api* ptOut, u32 dwSessionId);
u32 VtxMt_SetAddLogoIntoEncStreamCmd(BOOL32 bAdd, const TMtFullLogoParam_Api* ptLogo, u32 dwSessionId);
u32 VtxMt_SetMobilAddLogoIntoEncStreamCmd(BOOL32 bAddIntoStream, const TMtFullLogoParam_Api* patLogo, u8 byLogoNum,
                                          u32 dwSessionId);
u32 VtxMt_MonitorPicCmd(s32 nFirst, s32 nSecond, BOOL32 bOn, u32 dwSessionId);
u32 VtxMt_MonitorPicStatusReq(s32 nFirst, s32 nSecond, u32 dwSessionId);

// ---- Audio -------------------------------------------------------------------------------

// The cache follows the service's notifications only; a command changes
// nothing locally. A null record or text gives 1 and posts nothing.
class IMtAudio : public IMtApiIF {
 public:
  virtual u32 Quiet_Cmd(BOOL32 bQuiet) = 0;
  virtual u32 AudioEnc_Cmd(BOOL32 bOn) = 0;
  virtual u32 Mute_Cmd(BOOL32 bMute) = 0;
  virtual u32 GetWaveInDevList_Cmd() = 0;
  virtual u32 GetCurWaveInDev_Cmd() = 0;
  virtual u32 GetWaveOutDevList_Cmd() = 0;
  virtual u32 GetCurWaveOutDev_Cmd() = 0;
  virtual u32 SetWaveInDev_Cmd(const TDevInfo_Api* ptDev) = 0;
  virtual u32 SetWaveOutDev_Cmd(const TDevInfo_Api* ptDev) = 0;
  virtual u32 GetAudOutVol_Req(s32 nFirst, s32 nSecond) = 0;
  virtual u32 LocalSoundPlay_Cmd(s32 nFirst, s32 nSecond, BOOL32 bPlay) = 0;
  virtual u32 GetLocalSoundPlayState_Req(s32 nFirst, s32 nSecond) = 0;
  virtual u32 DeviceDMicUpgrade_Cmd(s32 nValue, const char* pchFile) = 0;
  virtual u32 DeviceDMicVersion_Req(s32 nValue) = 0;
  virtual u32 DeviceWMicUpgrade_Cmd(s32 nValue, const char* pchFile) = 0;
  virtual u32 DeviceWMicVersion_Req(s32 nValue) = 0;
  virtual BOOL32 GetMuteState() = 0;
  virtual BOOL32 GetQuietState() = 0;
  // Nothing for a null ptOut.
  virtual void GetWaveInDevList(TDevInfoList_Api* ptOut) = 0;
  virtual void GetWaveOutDevList(TDevInfoList_Api* ptOut) = 0;
};

u32 VtxMt_Quiet_Cmd(BOOL32 bQuiet, u32 dwSessionId);
u32 VtxMt_AudioEnc_Cmd(BOOL32 bOn, u32 dwSessionId);
u32 VtxMt_Mute_Cmd(BOOL32 bMute, u32 dwSessionId);
u32 VtxMt_GetWaveInDevList_Cmd(u32 dwSessionId);
u32 VtxMt_GetCurWaveInDev_Cmd(u32 dwSessionId);
u32 VtxMt_GetWaveOutDevList_Cmd(u32 dwSessionId);
u32 VtxMt_GetCurWaveOutDev_Cmd(u32 dwSessionId);
u32 VtxMt_SetWaveInDev_Cmd(const TDevInfo_Api* ptDev, u32 dwSessionId);
u32 VtxMt_SetWaveOutDev_Cmd(const TDevInfo_Api* ptDev, u32 dwSessionId);
u32 VtxMt_GetAudOutVol_Req(s32 nFirst, s32 nSecond, u32 dwSessionId);
u32 VtxMt_LocalSoundPlay_Cmd(s32 nFirst, s32 nSecond, BOOL32 bPlay, u32 dwSessionId);
u32 VtxMt_GetLocalSoundPlayState_Req(s32 nFirst, s32 nSecond, u32 dwSessionId);
u32 VtxMt_GetMuteState(BOOL32* pbOut, u32 dwSessionId);
u32 VtxMt_GetQuietState(BOOL32* pbOut, u32 dwSessionId);
u32 VtxMt_GetWaveInDevList(TDevInfoList_Api* ptOut, u32 dwSessionId);
u32 VtxMt_GetWaveOutDevList(TDevInfoList_Api* ptOut, u32 dwSessionId);
u32 VtxMt_DeviceDMicUpgrade_Cmd(s32 nValue, const char* pchFile, u32 dwSessionId);
u32 VtxMt_DeviceDMicVersion_Req(s32 nValue, u32 dwSessionId);
u32 VtxMt_DeviceWMicUpgrade_Cmd(s32 nValue, const char* pchFile, u32 dwSessionId);
u32 VtxMt_DeviceWMicVersion_Req(s32 nValue, u32 dwSessionId);

// ---- Multipoint control and remote control ---------------------------------------------

#define MT_MC_PARTY_LEN 65

// Commands to the terminal's own multipoint-control unit. A null text, a
// null record and an empty party list give 1 (a null record 10200003) and
// post nothing.
class IMtMc : public IMtApiIF {
 public:
  virtual u32 McAdHocCmd(const char* pchCalledInfo) = 0;
  virtual u32 McInviteTerCmd(const char* pchCalledInfo) = 0;
  virtual u32 McDropConfTerCmd(const TMtId_Api* ptMt) = 0;
  virtual u32 McEndConfCmd() = 0;
  // byCount texts of MT_MC_PARTY_LEN bytes each, one after the other.
  virtual u32 McCreateConfCmd(const char (*pachParties)[MT_MC_PARTY_LEN], u8 byCount) = 0;
  virtual u32 McMcPollBroadCastCmd(BOOL32 bPoll, u32 dwMsTime) = 0;
};

// Reports key presses; no commands.
class IMtRemoteCtrl : public IMtApiIF {};

// ---- Video on demand and the recording server -------------------------------------------

// A null record or text gives 1 and posts nothing. The login's password
// goes out in its body only, never to a log.
class IMtVod : public IMtApiIF {
 public:
  virtual u32 VrsLoginCmd(const TVrsLoginInfo_Api* ptLogin) = 0;
  virtual u32 VrsGetFolderInfoCmd(s32 nValue) = 0;
  virtual u32 VrsGetPrgsInfoCmd(const TVodGetPrgsReq_Api* ptReq) = 0;
  virtual u32 VrsGetRoomListInfoCmd() = 0;
  virtual u32 VrsGetReserveRoomListInfoCmd() = 0;
  virtual u32 VODPlayCmd(const char* pchUrl) = 0;
  virtual u32 GetRunVODInfoReq() = 0;
  virtual u32 GetVODInfoReq(u32 dwVodId) = 0;
  virtual u32 VODOverCmd(u32 dwVodId) = 0;
  virtual u32 VODPauseCmd(u32 dwVodId) = 0;
  virtual u32 VODResumeCmd(u32 dwVodId) = 0;
  virtual u32 VODChangeSpeedCmd(u32 dwVodId, s8 chSpeed) = 0;
  virtual u32 VODChangeProcessCmd(u32 dwVodId, u32 dwPos) = 0;
  virtual u32 VODStreamPlayCmd(u32 dwVodId, u8 byStream) = 0;
  virtual u32 GetVODStreamInfoReq(u32 dwVodId, u8 byStream) = 0;
  virtual u32 VODStreamOverCmd(u32 dwVodId, u8 byStream) = 0;
  // Nothing for a null ptOut.
  virtual void GetVODStatus(TVodPlayInfo_Api* ptOut) = 0;
  virtual void GetRunVODInfo(TMultiVodPlayInfo_Api* ptOut) = 0;
};

u32 VtxMt_VrsLoginCmd(const TVrsLoginInfo_Api* ptLogin, u32 dwSessionId);
u32 VtxMt_VrsGetFolderInfoCmd(s32 nValue, u32 dwSessionId);
u32 VtxMt_VrsGetPrgsInfoCmd(const TVodGetPrgsReq_Api* ptReq, u32 dwSessionId);
u32 VtxMt_VrsGetRoomListInfoCmd(u32 dwSessionId);
u32 VtxMt_VrsGetReserveRoomListInfoCmd(u32 dwSessionId);
u32 VtxMt_VODPlayCmd(const char* pchUrl, u32 dwSessionId);
u32 VtxMt_GetRunVODInfoReq(u32 dwSessionId);
u32 VtxMt_GetVODInfoReq(u32 dwVodId, u32 dwSessionId);
u32 VtxMt_VODOverCmd(u32 dwVodId, u32 dwSessionId);
u32 VtxMt_VODPauseCmd(u32 dwVodId, u32 dwSessionId);
u32 VtxMt_VODResumeCmd(u32 dwVodId, u32 dwSessionId);
u32 VtxMt_VODChangeSpeedCmd(u32 dwVodId, s8 chSpeed, u32 dwSessionId);
u32 VtxMt_VODChangeProcessCmd(u32 dwVodId, u32 dwPos, u32 dwSessionId);
// The stream is an 8-bit value: wider arguments keep their low 8 bits.
u32 VtxMt_VODStreamPlayCmd(u32 dwVodId, u32 dwStream, u32 dwSessionId);
u32 VtxMt_GetVODStreamInfoReq(u32 dwVodId, u32 dwStream, u32 dwSessionId);
u32 VtxMt_VODStreamOverCmd(u32 dwVodId, u32 dwStream, u32 dwSessionId);
u32 VtxMt_GetVODStatus(TVodPlayInfo_Api* ptOut, u32 dwSessionId);
u32 VtxMt_GetRunVODInfo(TMultiVodPlayInfo_Api* ptOut, u32 dwSessionId);

// ---- Snapshots ---------------------------------------------------------------------------

// Reached through the session's function set only (no entry points). A null
// record or text gives 10200003 and posts nothing; paths go out as given.
class IMtSnapShot : public IMtApiIF {
 public:
  virtual u32 CodecSnapshotReq(s32 nFirst, s32 nSecond) = 0;
  virtual u32 CodecFtpJpegCmd(s32 nFirst, s32 nSecond) = 0;
  virtual u32 CodecSnapshotQueryFileListReq() = 0;
  virtual u32 CodecSnapshotDelOneFileReq(const TSnapshotFileInfo_Api* ptFile) = 0;
  virtual u32 CodecSnapshotDelAllFileReq() = 0;
  virtual u32 CodecSnapshotExportOneFileReq(const TSnapshotFileInfo_Api* ptFile, const char* pchDest) = 0;
  virtual u32 CodecSnapshotExportAllFileReq(const char* pchDest) = 0;
};

#endif  // MTVIDEOCONFAPI_MTVCDEVICE_H
