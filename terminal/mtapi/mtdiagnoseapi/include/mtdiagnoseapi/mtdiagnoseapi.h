// The diagnosis module of the terminal API, on the module frame of
// mtmeetingmgrapi: per session a function set of five members, in table
// order CMtCallInfo (ports, codec statistics: events 7033, 7034),
// CMtDeviceInfo (device checks, loop tests, file checks: 7037 to 7068),
// CMtTerminalInfo (7031, 7032), CMtServerInfo (7035) and CMtDetect (network
// capture, log export, bandwidth test: 1046 to 1050).
//
// Entry points take their arguments and then the session id. They return 1
// when the module is not created, the session has no function set, the
// member is missing or an out argument is null; nothing is sent and no out
// argument is written then. Requests give the post's result: 0, 10800009
// (the envelope exceeds 65,535 bytes), 10800010 (the post failed) or 1 (no
// route). Getters copy the member's kept value under its lock and give 0.
// They run on the caller's thread without the API lock; the members'
// handlers run on the API task under it. Paths handed to the log export and
// the address-book export and import go to the service as given.
#ifndef MTDIAGNOSEAPI_MTDIAGNOSEAPI_H
#define MTDIAGNOSEAPI_MTDIAGNOSEAPI_H

#include "mtmeetingmgrapi/mtmodframe.h"

#define MTDIAGNOSEAPI_VERSION "mtdiagnoseapi-1.1.20140317"
#define MT_DIAG_LOG_TAG "MDL_MTAPI_DIAGNOSE"

constexpr TMtApiGuid MT_CLSID_DIAGNOSEAPI = mtapiid::FromGuidText("1743DD81-8884-4806-9B0C-79D34F935BAA");
constexpr TMtApiGuid MT_CLSID_DIAGNOSEFSET = mtapiid::FromGuidText("F734F71C-77DC-4D18-8111-21EF72EFA369");
constexpr TMtApiGuid MT_CLSID_CALLINFO = mtapiid::FromGuidText("E498554A-653A-405D-B10C-67EE8944B656");
constexpr TMtApiGuid MT_CLSID_DEVICEINFO = mtapiid::FromGuidText("21C2C6C0-2DDF-4323-9FE5-637EEA0CE146");
constexpr TMtApiGuid MT_CLSID_SERVERINFO = mtapiid::FromGuidText("AA4EEFB2-0BF9-4380-B356-8AC12C8EE569");
constexpr TMtApiGuid MT_CLSID_TERMINALINFO = mtapiid::FromGuidText("FC28A6DC-AAC7-4F62-B0A1-8940E6B29267");
// CMtDetect's class id and IMtDetect's interface id are the base API's
// (MT_CLSID_DETECT, MT_IID_DETECT): its function set names them too.
constexpr TMtApiGuid MT_IID_CALLINFO = mtapiid::FromGuidText("4EF14FB1-D791-41DB-A486-FC7BABEF9E4E");
constexpr TMtApiGuid MT_IID_DEVICEINFO = mtapiid::FromGuidText("770DA0A5-0D9C-4093-AC5C-12AC6B37E2A1");
constexpr TMtApiGuid MT_IID_SERVERINFO = mtapiid::FromGuidText("7F33777F-FB06-4839-AC9B-3AFFDB7ECD91");
constexpr TMtApiGuid MT_IID_TERMINALINFO = mtapiid::FromGuidText("3D9E00FD-82A4-4B7B-BBE7-EB466489E6E1");

// The three values of an audio power notification, bodies 0 to 2.
struct TAudPower_Api {
  u32 dwValue0;
  u32 dwValue1;
  u32 dwValue2;
};
static_assert(sizeof(TAudPower_Api) == 12, "TAudPower_Api");

// The file check's answer as event 7064 carries it: packed, the path cut to
// 256 characters and terminated.
#pragma pack(push, 1)
struct TFileExistCheckRsp_Api {
  BOOL32 bExist;
  char achPath[257];
  u32 dwValue;
};
#pragma pack(pop)
static_assert(sizeof(TFileExistCheckRsp_Api) == 265, "TFileExistCheckRsp_Api");

// ---- The members' interfaces ---------------------------------------------------------------
// Getters copy under the member's object lock; a null out argument gives 1.

class IMtCallInfo : public IMtApiIF {
 public:
  virtual u32 GetPortInfoReq() = 0;
  virtual u32 GetPortInfo(TMTTotalUsedPort_Api* ptOut) = 0;
  // Raises 7034 with a copy of the kept statistics on the caller's thread,
  // without the lock; always 1.
  virtual u32 GetCodecStatisticInfo() = 0;
  // The store's "emMt_Rt_CodecStatistic" when it can be read (and kept),
  // else the kept statistics. The store is read outside the object lock.
  virtual u32 GetCallStatisticsInfo(TMtCodecStatistic_Api* ptOut) = 0;
  virtual void RegisterMsgHandlers() = 0;
};

class IMtDetect : public IMtApiIF {
 public:
  virtual u32 StartNetCaptureCmd() = 0;
  virtual u32 StopNetCaptureCmd() = 0;
  virtual u32 ExportNetCaptureReq() = 0;
  virtual u32 ExportLogReq(const char* pchPath) = 0;
  virtual u32 BandwidthTestCmd(u32 dwValue) = 0;
  virtual u32 GetNetCaptureState(u32* pdwOut) = 0;
  virtual u32 GetBandwidthTestResult(TMTNetStatus_Api* ptOut) = 0;
  virtual void RegisterMsgHandlers() = 0;
};

class IMtDeviceInfo : public IMtApiIF {
 public:
  // Two messages (the power command, then the play or capture test); when
  // the second is not posted the power command is sent again with the flag
  // reversed and the second post's failure is returned.
  virtual u32 CodecGetAudInPowerCmd(s32 nA, s32 nB, BOOL32 bOn) = 0;
  virtual u32 CodecGetAudOutPowerCmd(s32 nA, s32 nB, BOOL32 bOn) = 0;
  // Bodies TS32 b, TS32 a, TBOOL32 on.
  virtual u32 LocalSingleLoopCmd(BOOL32 bOn, s32 nA, s32 nB) = 0;
  virtual u32 LocalLoopCmd(BOOL32 bOn) = 0;
  // Keeps the argument as the ribbon-test state before sending.
  virtual u32 CodecRibbonTestCmd(u32 dwOn) = 0;
  virtual u32 GetCodecRibbonTestState() = 0;
  virtual u32 ConfRemoteLoopCmd(BOOL32 bOn) = 0;
  virtual TAudPower_Api GetAudInPower() = 0;
  virtual TAudPower_Api GetAudOutPower() = 0;
  virtual u32 MtmpAudioInVolumeReq() = 0;
  virtual u8 GetAudioInVolume() = 0;
  virtual u32 MtmpAudioInputStateReq(const TMultiAudInputState_Api* ptState) = 0;
  virtual u32 GetAudioInputState(TMultiAudInputState_Api* ptOut) = 0;
  virtual u32 MtmpAudioOutputStateReq(const TMultiAudOutputState_Api* ptState) = 0;
  virtual u32 GetAudioOutputState(TMultiAudOutputState_Api* ptOut) = 0;
  virtual u32 MtmpGetSdiInOutReq() = 0;
  virtual u32 MtmpMicVolumeDetectReq(s32 nValue) = 0;
  virtual u32 GetSdiInOut() = 0;
  virtual u32 MtmpVideoInPortCapReq() = 0;
  virtual u32 GetVideoInPortCap(TMTHDVidInPortCapList_Api* ptOut) = 0;
  virtual u32 DeviceDetectCpuAndMemReq() = 0;
  virtual u32 GetCpuAndMemState(TMTCpuAndMemState_Api* ptOut) = 0;
  virtual u32 GetLocalLoopStateReq() = 0;
  virtual u32 MtmpVidSrcStatusReq() = 0;
  virtual u32 CodecRibbonTestStatusReq() = 0;
  virtual u32 HDGetUsbStatusRtReq() = 0;
  virtual u32 InquirePathStructureReq(const char* pchPath) = 0;
  virtual u32 MtmpVidInPortResReq() = 0;
  virtual u32 PldVersionReq() = 0;
  virtual u32 GetPldVersion() = 0;
  virtual u32 FpgaVersionReq() = 0;
  virtual u32 GetFpga1Version() = 0;
  virtual u32 GetFpga2Version() = 0;
  virtual u32 InquireHDMtStartSucessReq() = 0;
  virtual u32 FileExistCheckReq(const char* pchFirst, const char* pchSecond, const BOOL32* pbFlag) = 0;
  virtual u32 AddrBookExportReq(const char* pchPath) = 0;
  virtual u32 AddrBookImportReq(const char* pchPath) = 0;
  virtual void RegisterMsgHandlers() = 0;
};

class IMtServerInfo : public IMtApiIF {
 public:
  virtual u32 DiagnoseGetSrvInfoInfoReq() = 0;
  virtual u32 GetSrvInfo(TMTSrvInfoList_Api* ptOut) = 0;
  virtual void RegisterMsgHandlers() = 0;
};

class IMtTerminalInfo : public IMtApiIF {
 public:
  virtual u32 DiagnoseGetMTRunTimeReq() = 0;
  virtual u32 DiagnoseGetTerInfoReq() = 0;
  virtual u32 GetMTRunTime() = 0;
  virtual u32 GetTerInfo(TTerminalInfo_Api* ptOut) = 0;
  virtual void RegisterMsgHandlers() = 0;
};

// ---- Module ------------------------------------------------------------------------------

// 0 when created (also when it already is); 10800015 on the thread that
// holds the API lock; otherwise the failing step's code.
u32 VtxMt_DiagnoseCreateInstance();
// 0; 10800001 when not created; 10800015 on the lock-holding thread.
u32 VtxMt_DiagnoseDestoryInstance();
// 1 when created, else 0. Takes no lock.
u32 VtxMt_DiagnoseIsCreated();

// ---- Per-session entry points ---------------------------------------------------------------

u32 VtxMt_StartNetCaptureCmd(u32 dwSessionId);
u32 VtxMt_StopNetCaptureCmd(u32 dwSessionId);
u32 VtxMt_ExportNetCaptureReq(u32 dwSessionId);
u32 VtxMt_ExportLogReq(const char* pchPath, u32 dwSessionId);
u32 VtxMt_BandwidthTestCmd(u32 dwValue, u32 dwSessionId);
u32 VtxMt_GetNetCaptureState(u32* pdwState, u32 dwSessionId);
u32 VtxMt_GetBandwidthTestResult(TMTNetStatus_Api* ptResult, u32 dwSessionId);
u32 VtxMt_GetPortInfoReq(u32 dwSessionId);
u32 VtxMt_GetPortInfo(TMTTotalUsedPort_Api* ptPorts, u32 dwSessionId);
// 1 also when it succeeds: the statistics arrive as event 7034 before it returns.
u32 VtxMt_GetCodecStatisticInfo(u32 dwSessionId);
u32 VtxMt_GetCallStatisticsInfo(TMtCodecStatistic_Api* ptStatistic, u32 dwSessionId);

// The debug command "mtdiagnoseapiver": the version line, to the screen only.
s32 VtxMt_DiagnosePrintVersion();

#endif  // MTDIAGNOSEAPI_MTDIAGNOSEAPI_H
