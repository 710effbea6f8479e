// CMtMonitor, the monitor object of a session: the codec's dual stream,
// streaming, monitoring and recording of a channel, capture devices and
// control, pictures, picture in picture, local recording and logos. Caches
// the packet-loss flag, the two dual-stream statuses, the capture devices
// and the latest monitor parameters of each channel key.
//
// Handlers run on the session's API task; commands and getters on any
// thread. The cache is touched under the object lock only; the observer
// gets copies taken under it, after the lock is given back.
#ifndef MTVIDEOCONFAPI_SRC_MTMONITOR_H
#define MTVIDEOCONFAPI_SRC_MTMONITOR_H

#include <memory>
#include <vector>

#include "mtvcdevobj.h"
#include "mtvideoconfapi/mtvideoconfapi.h"

#define MT_MONITOR_ROW_NUM 18u
#define MT_MONITOR_PARAM_BYTES 64u

class CMtMonitor;

struct TMtMonitorRow {
  const char* pchName;
  u32 dwEvent;
  u32 (CMtMonitor::*pfHandler)(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
};

// The rows in registration order.
const TMtMonitorRow* MtMonitorRows();

class CMtMonitor : public IMtMonitor {
 public:
  CMtMonitor();
  ~CMtMonitor() override;

  u32 Init(const u32* pdwMode) override;
  u32 Uninit() override;
  u32 QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32 dwSessionId) override;

  u32 VideoAssStreamCmd(BOOL32 bStart) override;
  u32 StreamMediaStartCmd(s32 nType, s32 nIndex, const TNetAddr_Api* ptRtp, const TNetAddr_Api* ptRtcp) override;
  u32 StreamMediaStopCmd(s32 nType, s32 nIndex) override;
  u32 MonitorStartCmd(s32 nType, s32 nIndex, const TRtpRtcpPair_Api* ptAddr) override;
  u32 MonitorStopCmd(s32 nType, s32 nIndex, const TRtpRtcpPair_Api* ptAddr) override;
  u32 RecordStartCmd(s32 nType, s32 nIndex, const TRtpRtcpPair_Api* ptAddr) override;
  u32 RecordStopCmd(s32 nType, s32 nIndex, const TRtpRtcpPair_Api* ptAddr) override;
  u32 GetMonitorParamCmd(s32 nType, s32 nIndex) override;
  u32 SendFastUpdateCmd(s32 emCodecType, s32 emCodecIdx) override;
  u32 SetPlayHwndCmd(s32 emCodecType, s32 emCodecIdx, s32 nWnd) override;
  u32 ClearWindowCmd(s32 emCodecType, s32 emCodecIdx) override;
  u32 VidCapCtrlCmd(s32 emCodecType, s32 emCodecIdx, BOOL32 bStartCap) override;
  u32 GrabPicCmd(s32 emCodecType, s32 emCodecIdx, s32 nWnd) override;
  u32 SavePicCmd(s32 nFirst, s32 nSecond, s32 nThird, const char* pchName) override;
  u32 DecOnlyKeyFrameCmd(s32 nType, s32 nIndex, BOOL32 bOnly) override;
  u32 GetVidCapDevListCmd() override;
  u32 SetPIPReq(s32 emMode) override;
  u32 QueryPIPReq() override;
  u32 GetLocalVideoViewReq() override;
  u32 GetCurVidCapDevCmd() override;
  u32 SetVidCapDevCmd(const TDevInfo_Api* ptDev) override;
  u32 PostEmptyCmd() override;
  u32 SwitchPIPCmd() override;
  u32 SelectLocalVideoViewCmd(const s32* pnView) override;
  u32 StartRecCmd(const TRecordParam_Api* ptParam) override;
  u32 StopRecCmd(BOOL32 bValue) override;
  u32 PauseRecCmd(BOOL32 bValue) override;
  u32 ResumeRecCmd(BOOL32 bValue) override;
  u32 SetRecAlarmLevelCmd(const TRecordDiskAlarmLevel_Api* ptLevel) override;
  u32 SetAddLogoIntoEncStreamCmd(BOOL32 bAdd, const TMtFullLogoParam_Api* ptLogo) override;
  u32 SetMobilAddLogoIntoEncStreamCmd(BOOL32 bAddIntoStream, const TMtFullLogoParam_Api* patLogo,
                                      u8 byLogoNum) override;
  u32 MonitorPicCmd(s32 nFirst, s32 nSecond, BOOL32 bOn) override;
  u32 MonitorPicStatusReq(s32 nFirst, s32 nSecond) override;
  u32 GetLostPackState() override;
  std::vector<TMtMonitorParam_Api> GetMonitorParamList() override;
  void GetVidCapDevList(TDevInfoList_Api* ptOut) override;

  void RegisterMsgHandlers();

  u32 OnMtAssSndStreamState_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnMtAssRcvStreamState_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnMonitorParam_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnLostPack_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnVidCapDevList_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnCurVidCapDev_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnCodecEvent_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnVidCapDevChange_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnSavePic_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnRecDiskAlarm_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnStartVidCapFailed_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnLocalVideoView_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnPIPState_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnMonitorPic_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnMonitorPicStatus_Rsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);

  // Overwrites the record of the same key in place, else appends (object
  // lock taken here).
  void CacheMonitorParam(const TMtMonitorParam_Api& tParam);

 private:
  u32 PostPair(const char* pchName, s32 nType, s32 nIndex, const TRtpRtcpPair_Api* ptAddr);
  u32 OnValue32(CMtMsg* pcMsg);
  u32 OnMonitorPicture(CMtMsg* pcMsg);

  // ---- The cache (object lock) ----
  u32 m_dwLostPack = 0;
  TMtAssVidStatusList_Api m_tAssSnd{};
  TMtAssVidStatusList_Api m_tAssRcv{};
  std::unique_ptr<TDevInfoList_Api> m_ptDevList;
  std::vector<TMtMonitorParam_Api> m_vecParams;

  // Payload storage of the handlers (API task only); the device list's
  // mirror is also the payload of 2152.
  std::unique_ptr<TDevInfoList_Api> m_ptDevMirror;
  mtvcdev::CPackedBuf m_cPacked;
  std::unique_ptr<TDevInfoList_Api> m_ptOut1;
  std::unique_ptr<TDevInfoList_Api> m_ptOut2;
};

#endif  // MTVIDEOCONFAPI_SRC_MTMONITOR_H
