#include "bridge/mtdevicectrls.h"

#include <cstring>
#include <memory>

#include "bridge/mtbreventtables.h"
#include "bridge/mtbridgepost.h"
#include "mtbaseapi/mtbaseapi.h"
#include "mtbaseapi/mtbaseobjs.h"
#include "mtbrzero.h"

using namespace mtbrops;

namespace {

// A caller's service name in a buffer of our own, cut to 63 characters.
struct TSrvName {
  explicit TSrvName(const char* pchName) {
    if (pchName != nullptr) std::strncpy(achName, pchName, MT_BRIDGE_SRV_NAME_MAX);
  }
  char achName[MT_BRIDGE_SRV_NAME_MAX + 1] = {};
};

}  // namespace

// ---- Call records ------------------------------------------------------------------------

u32 CCallHistoryCtrl::RecordGetInfoByIndexReq(u32 dwIndex, u32 dwNum) {
  return VtxMt_RecordGetInfoByIndexReq(dwIndex, dwNum, 1);
}
u32 CCallHistoryCtrl::RecordGetInfoByKeyWordReq(const TMTRecordSearch_Api* ptSearch, u32 dwNum) {
  return VtxMt_RecordGetInfoByKeyWordReq(ptSearch, dwNum, 1);
}
u32 CCallHistoryCtrl::RecordSearchReq(const char* pchText, u32 dwNum) { return VtxMt_RecordSearchReq(pchText, dwNum, 1); }
u32 CCallHistoryCtrl::RecordSetMaxOneCallNumCmd(u32 dwNum, u32 s) { return VtxMt_RecordSetMaxOneCallNumCmd(dwNum, s); }

// ---- Camera ---------------------------------------------------------------------------------

CCameraCtrl::CCameraCtrl() { RegisterEvents(); }
u32 CCameraCtrl::RegisterEvents() { return RegisterRows(MtBrCameraEvents()); }

u32 CCameraCtrl::CameraPresetReq(u32 i, BOOL32 b, u8 by, u32 s) { return VtxMt_CameraPresetReq(i, b, by, s); }
u32 CCameraCtrl::CameraPantiltCmd(u32 i, s32 d, s32 a, u32 s) { return VtxMt_CameraPantiltCmd(i, d, a, s); }
u32 CCameraCtrl::CameraFocusCmd(u32 i, BOOL32 b, s32 a, u32 s) { return VtxMt_CameraFocusCmd(i, b, a, s); }
u32 CCameraCtrl::CameraAutoFocusCmd(u32 i, u32 s) { return VtxMt_CameraAutoFocusCmd(i, s); }
u32 CCameraCtrl::CameraZoomCmd(u32 i, BOOL32 b, s32 a, u32 s) { return VtxMt_CameraZoomCmd(i, b, a, s); }
u32 CCameraCtrl::CameraBrightCmd(u32 i, BOOL32 b, s32 a, u32 s) { return VtxMt_CameraBrightCmd(i, b, a, s); }
u32 CCameraCtrl::CameraBackLightCmd(u32 i, BOOL32 b, u32 s) { return VtxMt_CameraBackLightCmd(i, b, s); }
u32 CCameraCtrl::CameraUpgradeCmd(u32 i, const TMTCameraUpgrade_Api* p, u32 s) { return VtxMt_CameraUpgradeCmd(i, p, s); }
u32 CCameraCtrl::CameraVersionReq(u32 i, u32 s) { return VtxMt_CameraVersionReq(i, s); }
u32 CCameraCtrl::FeccCameraFocusCmd(u32 i, BOOL32 b, u32 a, const TMtId_Api* p, u32 s) {
  return VtxMt_FeccCameraFocusCmd(i, b, a, p, s);
}
u32 CCameraCtrl::FeccCameraAutoFocusCmd(u32 i, const TMtId_Api* p, u32 s) { return VtxMt_FeccCameraAutoFocusCmd(i, p, s); }
u32 CCameraCtrl::FeccCameraZoomCmd(u32 i, BOOL32 b, u32 a, const TMtId_Api* p, u32 s) {
  return VtxMt_FeccCameraZoomCmd(i, b, a, p, s);
}
u32 CCameraCtrl::FeccCameraBrightCmd(u32 i, BOOL32 b, u32 a, const TMtId_Api* p, u32 s) {
  return VtxMt_FeccCameraBrightCmd(i, b, a, p, s);
}
u32 CCameraCtrl::FeccCameraPresetCmd(BOOL32 b, u8 by, const TMtId_Api* p, u32 s) {
  return VtxMt_FeccCameraPresetCmd(b, by, p, s);
}
u32 CCameraCtrl::FeccCameraPantiltCmd(u32 i, u32 d, u32 a, const TMtId_Api* p, u32 s) {
  return VtxMt_FeccCameraPantiltCmd(i, d, a, p, s);
}
u32 CCameraCtrl::FeccVideoSourceSelCmd(u32 i, u8 by, const TMtId_Api* p, u32 s) {
  return VtxMt_FeccVideoSourceSelCmd(i, by, p, s);
}
u32 CCameraCtrl::SetCameraSite(u32 dwSite, u32 s) { return VtxMt_SetCameraSite(dwSite, s); }
u32 CCameraCtrl::GetCameraSite(u32* pdwSite, u32 s) {
  if (pdwSite == nullptr) return 1;
  *pdwSite = 0;
  return VtxMt_GetCameraSite(pdwSite, s);
}
u32 CCameraCtrl::QueryCameraPresetPicReq(u32 i, u32 s) { return VtxMt_QueryCameraPresetPicReq(i, s); }
u32 CCameraCtrl::GetCameraTypeCapsetReq(u32 s) { return VtxMt_GetCameraTypeCapsetReq(s); }
u32 CCameraCtrl::GetCameraTypeCapset(TMTCameraTypeList_Api* p, u32 s) {
  return MtBrZeroed(p) != 0 ? 1 : VtxMt_GetCameraTypeCapset(p, s);
}

// ---- Call information -------------------------------------------------------------------

CCallInfoCtrl::CCallInfoCtrl() { RegisterEvents(); }
u32 CCallInfoCtrl::RegisterEvents() { return RegisterRows(MtBrCallInfoEvents()); }

u32 CCallInfoCtrl::GetPortInfoReq(u32 s) { return VtxMt_GetPortInfoReq(s); }
u32 CCallInfoCtrl::GetPortInfo(TMTTotalUsedPort_Api* p, u32 s) {
  return MtBrZeroed(p) != 0 ? 1 : VtxMt_GetPortInfo(p, s);
}
u32 CCallInfoCtrl::GetCodecStatisticInfo() {
  VtxMt_GetCodecStatisticInfo(1);
  return 1;
}
u32 CCallInfoCtrl::GetCallStatisticsInfo(TMtCodecStatistic_Api* p, u32 s) {
  return MtBrZeroed(p) != 0 ? 1 : VtxMt_GetCallStatisticsInfo(p, s);
}

// ---- Audio -------------------------------------------------------------------------------

CAudioCtrl::CAudioCtrl() { RegisterEvents(); }
u32 CAudioCtrl::RegisterEvents() { return RegisterRows(MtBrAudioEvents()); }

u32 CAudioCtrl::Quiet_Cmd(BOOL32 b) { return VtxMt_Quiet_Cmd(b, 1); }
u32 CAudioCtrl::Mute_Cmd(BOOL32 b) { return VtxMt_Mute_Cmd(b, 1); }
u32 CAudioCtrl::GetMuteState() {
  BOOL32 b = FALSE;
  if (VtxMt_GetMuteState(&b, 1) != 0) return 0;
  return static_cast<u32>(b);
}
u32 CAudioCtrl::GetQuietState() {
  BOOL32 b = FALSE;
  if (VtxMt_GetQuietState(&b, 1) != 0) return 0;
  return static_cast<u32>(b);
}

// ---- Service control --------------------------------------------------------------------

CServiceCfgCtrl::CServiceCfgCtrl() { RegisterEvents(); }
u32 CServiceCfgCtrl::RegisterEvents() { return RegisterRows(MtBrServiceEvents()); }

u32 CServiceCfgCtrl::GetDataShareSrvCmd(u32 s) { return VtxMt_GetDataShareSrvCmd(s); }
u32 CServiceCfgCtrl::SrvAddSrvDefListCmd(const TMtSysServiceList_Api* p, u32 s) { return VtxMt_SrvAddSrvDefListCmd(p, s); }
u32 CServiceCfgCtrl::SrvModifySrvDefListCmd(const TMtSysServiceList_Api* p, u32 s) {
  return VtxMt_SrvModifySrvDefListCmd(p, s);
}
u32 CServiceCfgCtrl::SrvModifySrvDefByNameCmd(const char* pchName, u32 s) {
  const TSrvName tName(pchName);
  return VtxMt_SrvModifySrvDefByNameCmd(tName.achName, s);
}
u32 CServiceCfgCtrl::SrvBindCmd(const TMtSysServiceList_Api* p, u32 s) { return VtxMt_SrvBindCmd(p, s); }
u32 CServiceCfgCtrl::SrvUnBindCmd(const char* pchNames, u16 wCount, u32 s) { return VtxMt_SrvUnBindCmd(pchNames, wCount, s); }
u32 CServiceCfgCtrl::SrvStartCmd(const char* pchName, u32 s) {
  const TSrvName tName(pchName);
  return VtxMt_SrvStartCmd(tName.achName, s);
}
u32 CServiceCfgCtrl::SrvEndCmd(const char* pchName, u32 s) {
  const TSrvName tName(pchName);
  return VtxMt_SrvEndCmd(tName.achName, s);
}
u32 CServiceCfgCtrl::ReInitDssCmd(u32 s) { return VtxMt_ReInitDssCmd(s); }

// ---- Monitor and call capabilities --------------------------------------------------------

u32 CMonitorCtrl::VideoAssStreamCmd(BOOL32 b, u32 s) { return VtxMt_VideoAssStreamCmd(b, s); }
u32 CMonitorCtrl::StreamMediaStartCmd(s32 t, s32 i, const TNetAddr_Api* pRtp, const TNetAddr_Api* pRtcp, u32 s) {
  return VtxMt_StreamMediaStartCmd(t, i, pRtp, pRtcp, s);
}
u32 CMonitorCtrl::StreamMediaStopCmd(s32 t, s32 i, u32 s) { return VtxMt_StreamMediaStopCmd(t, i, s); }
u32 CMonitorCtrl::MonitorStartCmd(s32 t, s32 i, const TMtBrRtpRtcpPair* p, u32 s) { return VtxMt_MonitorStartCmd(t, i, p, s); }
u32 CMonitorCtrl::MonitorStopCmd(s32 t, s32 i, const TMtBrRtpRtcpPair* p, u32 s) { return VtxMt_MonitorStopCmd(t, i, p, s); }
u32 CMonitorCtrl::RecordStartCmd(s32 t, s32 i, const TMtBrRtpRtcpPair* p, u32 s) { return VtxMt_RecordStartCmd(t, i, p, s); }
u32 CMonitorCtrl::RecordStopCmd(s32 t, s32 i, const TMtBrRtpRtcpPair* p, u32 s) { return VtxMt_RecordStopCmd(t, i, p, s); }
u32 CMonitorCtrl::GetMonitorParamCmd(s32 t, s32 i, u32 s) { return VtxMt_GetMonitorParamCmd(t, i, s); }
u32 CMonitorCtrl::SendFastUpdateCmd(s32 t, s32 i, u32 s) { return VtxMt_SendFastUpdateCmd(t, i, s); }
u32 CMonitorCtrl::GetLostPackState(u32 s) {
  BOOL32 b = FALSE;
  if (VtxMt_GetLostPackState(&b, s) != 0) return 0;
  return static_cast<u32>(b);
}
u32 CMonitorCtrl::SetCallCap(u32 dwValue, const TMtCapSet_Api& tSend, const TMtCapSet_Api& tRecv, u32 s) {
  return VtxMt_SetCallCap(&tSend, &tRecv, dwValue, s);
}

namespace {

struct TVidDesPreset {
  s32 emRes;
  u32 dwMpi;
  u32 dwMaxBitrate;
};

// Main-video descriptors of each resolution code; the receive set of 720p
// asks for 30 pictures a second where the send set offers 15.
struct TCapPreset {
  u32 dwCode;
  const char* pchName;
  u32 dwNum;
  TVidDesPreset atSend[3];
  TVidDesPreset atRecv[3];
};
constexpr TCapPreset kCapPresets[] = {
    {3, "emMtCIF_Api", 1, {{3, 30, 768}}, {{3, 30, 768}}},
    {5, "emMt4CIF_Api", 2, {{5, 30, 768}, {3, 30, 768}}, {{5, 30, 768}, {3, 30, 768}}},
    {17, "emMtHD720p1280x720_Api", 3, {{17, 15, 2048}, {5, 30, 2048}, {3, 30, 2048}},
     {{17, 30, 2048}, {5, 30, 2048}, {3, 30, 2048}}},
};
constexpr TCapPreset kCapDefault = {0, "default", 1, {{5, 30, 768}}, {{5, 30, 768}}};

constexpr s32 kAudFormats[] = {12, 8, 0, 1};  // Opus, G.722.1, G.711 A-law, u-law
constexpr s32 kH264 = 4;
constexpr s32 kHigh = 8;
constexpr s32 kBaseline = 1;

const TCapPreset& PresetOf(u32 dwCode) {
  for (const TCapPreset& t : kCapPresets) {
    if (t.dwCode == dwCode) return t;
  }
  return kCapDefault;
}

void SetDes(TVidDes_Api* ptDes, const TVidDesPreset& t) {
  ptDes->emRes = t.emRes;
  ptDes->dwMpi = t.dwMpi;
  ptDes->dwMaxBitrate = t.dwMaxBitrate;
}

}  // namespace

void MtBrBuildCapSet(u32 dwCode, bool bSend, TMtCapSet_Api* ptSet) {
  std::memset(ptSet, 0, sizeof *ptSet);
  const TCapPreset& tPreset = PresetOf(dwCode);
  MtBrConsole("SetCallCapPlusCmd: %s %s \n", bSend ? "send" : "Recv", tPreset.pchName);

  TAudCapList_Api& tAud = ptSet->atMainAud[0];
  for (s32 emFormat : kAudFormats) tAud.atAudList[tAud.dwAudListNum++].emFormat = emFormat;

  // Both main entries carry the same descriptors: High first, then Baseline.
  TVidCapList_Api& tVid = ptSet->atMainVid[0];
  const s32 aemProfile[] = {kHigh, kBaseline};
  for (s32 emProfile : aemProfile) {
    TVidFormatCap_Api& tFmt = tVid.atVidList[tVid.dwVidListNum++];
    tFmt.emFormat = kH264;
    tFmt.emProfile = emProfile;
    for (u32 i = 0; i < tPreset.dwNum; ++i) {
      SetDes(&tFmt.atItem[tFmt.dwItemNum++], bSend ? tPreset.atSend[i] : tPreset.atRecv[i]);
    }
  }

  // The second stream: Baseline first, then High, one descriptor each.
  TVidCapList_Api& tAss = ptSet->atAssVid[0];
  tAss.emVidLab = bSend ? 21 : 0;
  const TVidDesPreset tAssDes = bSend ? TVidDesPreset{12, 5, 768} : TVidDesPreset{21, 5, 2048};
  const s32 aemAssProfile[] = {kBaseline, kHigh};
  for (s32 emProfile : aemAssProfile) {
    TVidFormatCap_Api& tFmt = tAss.atVidList[tAss.dwVidListNum++];
    tFmt.emFormat = kH264;
    tFmt.emProfile = emProfile;
    SetDes(&tFmt.atItem[tFmt.dwItemNum++], tAssDes);
  }

  ptSet->dwMainAudNum = 1;
  ptSet->dwMainVidNum = 1;
  ptSet->dwAssAudNum = 0;
  ptSet->dwAssVidNum = 1;
}

u32 CMonitorCtrl::SetCallCapPlusCmd(u32 dwSendCode, u32 dwRecvCode, u32 dwValue, u32 s) {
  MtBrConsole("SetCallCapPlusCmd: (%d:%d:%d)\n", static_cast<int>(dwSendCode), static_cast<int>(dwRecvCode),
              static_cast<int>(dwValue));
  auto ptSend = std::make_unique<TMtCapSet_Api>();
  auto ptRecv = std::make_unique<TMtCapSet_Api>();
  MtBrBuildCapSet(dwSendCode, true, ptSend.get());
  MtBrBuildCapSet(dwRecvCode, false, ptRecv.get());
  MtBrConsole("SetCallCapPlusCmd: VtxMt_SetCallCap(%d) \n",
              static_cast<int>(ptSend->atMainVid[0].atVidList[0].atItem[0].emRes));
  return VtxMt_SetCallCap(ptSend.get(), ptRecv.get(), dwValue, s);
}

// ---- Common ------------------------------------------------------------------------------

u32 CCommonCtrl::NetInfoNtf(const TNetUsedInfo_Api* p, u32 s) { return VtxMt_NetInfoNtf(p, s); }
