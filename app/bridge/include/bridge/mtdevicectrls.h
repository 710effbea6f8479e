// The small controllers: call records, camera, call information, audio,
// service control, the monitor with the call capability presets, and the
// common controller. Requests run on the caller's thread; each returns its
// entry point's result unless its comment says otherwise. Entry points of
// modules not linked in go through mtbridgeops.h.
#ifndef BRIDGE_MTDEVICECTRLS_H
#define BRIDGE_MTDEVICECTRLS_H

#include "bridge/mtapimsghandler.h"
#include "bridge/mtbridgeops.h"
#include "mtbaseapi/mtbaseapiif.h"

// Service names are cut to this many characters.
#define MT_BRIDGE_SRV_NAME_MAX 63

// Requests only; session 1 for the index, keyword and search requests.
class CCallHistoryCtrl : public CMtApiMsgHandler {
 public:
  u32 RecordGetInfoByIndexReq(u32 dwIndex, u32 dwNum);
  u32 RecordGetInfoByKeyWordReq(const TMTRecordSearch_Api* ptSearch, u32 dwNum);
  u32 RecordSearchReq(const char* pchText, u32 dwNum);
  u32 RecordSetMaxOneCallNumCmd(u32 dwNum, u32 dwSessionId);
};

// Its events are accepted and dropped. Every request takes the caller's session.
class CCameraCtrl : public CMtApiMsgHandler {
 public:
  CCameraCtrl();
  virtual u32 RegisterEvents();

  u32 CameraPresetReq(u32 dwIndex, BOOL32 bSave, u8 byPreset, u32 dwSessionId);
  u32 CameraPantiltCmd(u32 dwIndex, s32 nDirection, s32 nAction, u32 dwSessionId);
  u32 CameraFocusCmd(u32 dwIndex, BOOL32 bNear, s32 nAction, u32 dwSessionId);
  u32 CameraAutoFocusCmd(u32 dwIndex, u32 dwSessionId);
  u32 CameraZoomCmd(u32 dwIndex, BOOL32 bIn, s32 nAction, u32 dwSessionId);
  u32 CameraBrightCmd(u32 dwIndex, BOOL32 bUp, s32 nAction, u32 dwSessionId);
  u32 CameraBackLightCmd(u32 dwIndex, BOOL32 bOn, u32 dwSessionId);
  u32 CameraUpgradeCmd(u32 dwIndex, const TMTCameraUpgrade_Api* ptUpgrade, u32 dwSessionId);
  u32 CameraVersionReq(u32 dwIndex, u32 dwSessionId);
  u32 FeccCameraFocusCmd(u32 dwIndex, BOOL32 bNear, u32 dwAction, const TMtId_Api* ptMt, u32 dwSessionId);
  u32 FeccCameraAutoFocusCmd(u32 dwIndex, const TMtId_Api* ptMt, u32 dwSessionId);
  u32 FeccCameraZoomCmd(u32 dwIndex, BOOL32 bIn, u32 dwAction, const TMtId_Api* ptMt, u32 dwSessionId);
  u32 FeccCameraBrightCmd(u32 dwIndex, BOOL32 bUp, u32 dwAction, const TMtId_Api* ptMt, u32 dwSessionId);
  u32 FeccCameraPresetCmd(BOOL32 bSave, u8 byPreset, const TMtId_Api* ptMt, u32 dwSessionId);
  u32 FeccCameraPantiltCmd(u32 dwIndex, u32 dwDirection, u32 dwAction, const TMtId_Api* ptMt, u32 dwSessionId);
  u32 FeccVideoSourceSelCmd(u32 dwIndex, u8 bySource, const TMtId_Api* ptMt, u32 dwSessionId);
  u32 SetCameraSite(u32 dwSite, u32 dwSessionId);
  // Stores 0 first, so a failed call leaves 0.
  u32 GetCameraSite(u32* pdwSite, u32 dwSessionId);
  u32 QueryCameraPresetPicReq(u32 dwIndex, u32 dwSessionId);
  u32 GetCameraTypeCapsetReq(u32 dwSessionId);
  // Zeroes the record first.
  u32 GetCameraTypeCapset(TMTCameraTypeList_Api* ptCapset, u32 dwSessionId);
};

class CCallInfoCtrl : public CMtApiMsgHandler {
 public:
  CCallInfoCtrl();
  virtual u32 RegisterEvents();

  u32 GetPortInfoReq(u32 dwSessionId);
  // Zeroes the record first.
  u32 GetPortInfo(TMTTotalUsedPort_Api* ptPorts, u32 dwSessionId);
  // The statistics come back at once as event 7034, on this thread; 1.
  u32 GetCodecStatisticInfo();
  // Zeroes the record first.
  u32 GetCallStatisticsInfo(TMtCodecStatistic_Api* ptStatistics, u32 dwSessionId);
};

// Its events are accepted and dropped (the conference controller posts them).
// Session 1 throughout.
class CAudioCtrl : public CMtApiMsgHandler {
 public:
  CAudioCtrl();
  virtual u32 RegisterEvents();

  u32 Quiet_Cmd(BOOL32 bQuiet);
  u32 Mute_Cmd(BOOL32 bMute);
  // The flag itself; 0 when the call fails.
  u32 GetMuteState();
  u32 GetQuietState();
};

// Service control of the base module; every request takes the caller's session.
class CServiceCfgCtrl : public CMtApiMsgHandler {
 public:
  CServiceCfgCtrl();
  virtual u32 RegisterEvents();

  u32 GetDataShareSrvCmd(u32 dwSessionId);
  u32 SrvAddSrvDefListCmd(const TMtSysServiceList_Api* ptList, u32 dwSessionId);
  u32 SrvModifySrvDefListCmd(const TMtSysServiceList_Api* ptList, u32 dwSessionId);
  // Names are copied and cut to MT_BRIDGE_SRV_NAME_MAX characters.
  u32 SrvModifySrvDefByNameCmd(const char* pchName, u32 dwSessionId);
  u32 SrvBindCmd(const TMtSysServiceList_Api* ptList, u32 dwSessionId);
  u32 SrvUnBindCmd(const char* pchNames, u16 wCount, u32 dwSessionId);
  u32 SrvStartCmd(const char* pchName, u32 dwSessionId);
  u32 SrvEndCmd(const char* pchName, u32 dwSessionId);
  u32 ReInitDssCmd(u32 dwSessionId);
};

// The monitor object and the call capabilities; the caller's session last.
class CMonitorCtrl : public CMtApiMsgHandler {
 public:
  u32 VideoAssStreamCmd(BOOL32 bStart, u32 dwSessionId);
  u32 StreamMediaStartCmd(s32 nType, s32 nIndex, const TNetAddr_Api* ptRtp, const TNetAddr_Api* ptRtcp,
                          u32 dwSessionId);
  u32 StreamMediaStopCmd(s32 nType, s32 nIndex, u32 dwSessionId);
  u32 MonitorStartCmd(s32 nType, s32 nIndex, const TMtBrRtpRtcpPair* ptAddr, u32 dwSessionId);
  u32 MonitorStopCmd(s32 nType, s32 nIndex, const TMtBrRtpRtcpPair* ptAddr, u32 dwSessionId);
  u32 RecordStartCmd(s32 nType, s32 nIndex, const TMtBrRtpRtcpPair* ptAddr, u32 dwSessionId);
  u32 RecordStopCmd(s32 nType, s32 nIndex, const TMtBrRtpRtcpPair* ptAddr, u32 dwSessionId);
  u32 GetMonitorParamCmd(s32 nType, s32 nIndex, u32 dwSessionId);
  u32 SendFastUpdateCmd(s32 nCodecType, s32 nCodecIndex, u32 dwSessionId);
  // The state itself; 0 when the call fails.
  u32 GetLostPackState(u32 dwSessionId);
  // The sets are large: taken by reference, never copied onto the stack.
  u32 SetCallCap(u32 dwValue, const TMtCapSet_Api& tSend, const TMtCapSet_Api& tRecv, u32 dwSessionId);
  // Builds both sets from the presets of the two resolution codes.
  u32 SetCallCapPlusCmd(u32 dwSendCode, u32 dwRecvCode, u32 dwValue, u32 dwSessionId);
};

// Fills a send (bSend) or receive set from the presets of a resolution code.
void MtBrBuildCapSet(u32 dwCode, bool bSend, TMtCapSet_Api* ptSet);

class CCommonCtrl : public CMtApiMsgHandler {
 public:
  u32 NetInfoNtf(const TNetUsedInfo_Api* ptInfo, u32 dwSessionId);
};

#endif  // BRIDGE_MTDEVICECTRLS_H
