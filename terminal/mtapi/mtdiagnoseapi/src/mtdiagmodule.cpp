// The diagnosis module: its constants, its frame and its C functions.
#include "mtdiaginner.h"

namespace {

const char* const kSubs[] = {
    "Ev_MT_BLL_CodecAudOutPower_Ntf",
    "Ev_MT_BLL_CodecAudInPower_Ntf",
    "Ev_MT_BLL_CodecRibbonTest_Ntf",
    "Ev_MT_BLL_Conf_RemoteLoop_Ntf",
    "Ev_MT_BLL_LocalLoop_Ntf",
    "Ev_MT_BLL_MtmpVideoInPortCap_Ntf",
    "Ev_MT_BLL_HD_SetUsbStatusRt_Ntf",
    "Ev_MT_BLL_MtmpVidInPortRes_Ntf",
    "Ev_MT_BLL_DiagnoseGetSrvInfoInfo_Rsp",
    "Ev_MT_BLL_NetCaptureState_Ntf",
    "Ev_MT_BLL_ExportNetCapture_Rsp",
    "Ev_MT_BLL_ExportLog_Rsp",
    "Ev_MT_BLL_BandwidthTestResult_Ntf",
    "Ev_MT_BLL_ExportLogProgress_Ntf",
    "Ev_MT_BLL_MtmpVidSrcStatus_Ntf",
    "Ev_MT_BLL_HDMtStartSucess_Ntf",
    "Ev_MT_BLL_AddrBookExportProgress_Ntf",
    "Ev_MT_BLL_AddrBookImportProgress_Ntf",
};
static_assert(sizeof kSubs / sizeof kSubs[0] == 18, "the diagnosis subscription");

// Messages are offered to the members in this order.
const TMtModMember kMembers[] = {
    {"CMtCallInfo", MT_CLSID_CALLINFO, "IMtCallInfo", MT_IID_CALLINFO, &MtDiagNewCallInfo},
    {"CMtDeviceInfo", MT_CLSID_DEVICEINFO, "IMtDeviceInfo", MT_IID_DEVICEINFO, &MtDiagNewDeviceInfo},
    {"CMtTerminalInfo", MT_CLSID_TERMINALINFO, "IMtTerminalInfo", MT_IID_TERMINALINFO, &MtDiagNewTerminalInfo},
    {"CMtServerInfo", MT_CLSID_SERVERINFO, "IMtServerInfo", MT_IID_SERVERINFO, &MtDiagNewServerInfo},
    {"CMtDetect", MT_CLSID_DETECT, "IMtDetect", MT_IID_DETECT, &MtDiagNewDetect},
};

const TMtModuleDef kDef = {
    MTDIAGNOSEAPI_VERSION,
    "mtdiagnoseapiver",
    MT_DIAG_LOG_TAG,
    "mtapi_diagnose",
    "VtxMt_DiagnoseCreateInstance",
    "VtxMt_DiagnoseDestoryInstance",
    8,
    8,
    "CMtDiagnoseApi",
    MT_CLSID_DIAGNOSEAPI,
    "CMtDiagnoseFSet",
    MT_CLSID_DIAGNOSEFSET,
    kMembers,
    static_cast<u32>(sizeof kMembers / sizeof kMembers[0]),
    kSubs,
    static_cast<u32>(sizeof kSubs / sizeof kSubs[0]),
    &VtxMt_DiagnoseSessionCreateHook,
    &VtxMt_DiagnoseSessionDestroyHook,
    &VtxMt_DiagnoseMsgCallback,
    &VtxMt_DiagnosePrintVersion,
};

template <class I, class F>
u32 Member(u32 dwSessionId, const TMtApiGuid& tIID, F&& fn) {
  return MtDiagFrame().Call<I>(dwSessionId, tIID, fn);
}
template <class F>
u32 Detect(u32 dwSessionId, F&& fn) {
  return Member<IMtDetect>(dwSessionId, MT_IID_DETECT, fn);
}
template <class F>
u32 CallInfo(u32 dwSessionId, F&& fn) {
  return Member<IMtCallInfo>(dwSessionId, MT_IID_CALLINFO, fn);
}

}  // namespace

// Never destroyed: entry points may run while the process ends.
CMtModuleFrame& MtDiagFrame() {
  static CMtModuleFrame* s_pcFrame = new CMtModuleFrame(kDef);
  return *s_pcFrame;
}
const TMtModuleDef& MtDiagDef() { return kDef; }

MT_MOD_DEFINE_ENTRY_POINTS(Diagnose, MtDiagFrame)

u32 VtxMt_StartNetCaptureCmd(u32 dwSessionId) {
  return Detect(dwSessionId, [](IMtDetect* p) { return p->StartNetCaptureCmd(); });
}
u32 VtxMt_StopNetCaptureCmd(u32 dwSessionId) {
  return Detect(dwSessionId, [](IMtDetect* p) { return p->StopNetCaptureCmd(); });
}
u32 VtxMt_ExportNetCaptureReq(u32 dwSessionId) {
  return Detect(dwSessionId, [](IMtDetect* p) { return p->ExportNetCaptureReq(); });
}
u32 VtxMt_ExportLogReq(const char* pchPath, u32 dwSessionId) {
  return Detect(dwSessionId, [&](IMtDetect* p) { return p->ExportLogReq(pchPath); });
}
u32 VtxMt_BandwidthTestCmd(u32 dwValue, u32 dwSessionId) {
  return Detect(dwSessionId, [&](IMtDetect* p) { return p->BandwidthTestCmd(dwValue); });
}
u32 VtxMt_GetNetCaptureState(u32* pdwState, u32 dwSessionId) {
  if (pdwState == nullptr) return 1;
  return Detect(dwSessionId, [&](IMtDetect* p) { return p->GetNetCaptureState(pdwState); });
}
u32 VtxMt_GetBandwidthTestResult(TMTNetStatus_Api* ptResult, u32 dwSessionId) {
  if (ptResult == nullptr) return 1;
  return Detect(dwSessionId, [&](IMtDetect* p) { return p->GetBandwidthTestResult(ptResult); });
}
u32 VtxMt_GetPortInfoReq(u32 dwSessionId) {
  return CallInfo(dwSessionId, [](IMtCallInfo* p) { return p->GetPortInfoReq(); });
}
u32 VtxMt_GetPortInfo(TMTTotalUsedPort_Api* ptPorts, u32 dwSessionId) {
  if (ptPorts == nullptr) return 1;
  return CallInfo(dwSessionId, [&](IMtCallInfo* p) { return p->GetPortInfo(ptPorts); });
}
u32 VtxMt_GetCodecStatisticInfo(u32 dwSessionId) {
  return CallInfo(dwSessionId, [](IMtCallInfo* p) { return p->GetCodecStatisticInfo(); });
}
u32 VtxMt_GetCallStatisticsInfo(TMtCodecStatistic_Api* ptStatistic, u32 dwSessionId) {
  if (ptStatistic == nullptr) return 1;
  return CallInfo(dwSessionId, [&](IMtCallInfo* p) { return p->GetCallStatisticsInfo(ptStatistic); });
}
