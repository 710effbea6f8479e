#include "bridge/mtconfigctrl.h"

#include <cstring>
#include <string>

#include "bridge/mtbreventtables.h"
#include "bridge/mtbridgepost.h"
#include "mtbrzero.h"
#include "mtlog/mtlog.h"

namespace {

constexpr u8 kFamilies[] = {
#define MTCFG_SET_REC(f, n, T) f,
#define MTCFG_SET_VAL(f, n, T) f,
#define MTCFG_SET1_REC(f, n, T) f,
#define MTCFG_SET1_VAL(f, n, T) f,
#define MTCFG_SET1_TEXT(f, n) f,
#define MTCFG_GET_REC(f, n, T) f,
#define MTCFG_GET_VAL(f, n, T) f,
#define MTCFG_GET1_REC(f, n, T) f,
#define MTCFG_GET1_VAL(f, n, T) f,
#define MTCFG_REQ(f, n) f,
#define MTCFG_REQ1(f, n) f,
#include "bridge/rec/mtcfgrequests.def"
#include "bridge/mtcfgundef.inc"
};

}  // namespace

u32 MtBrConfigRequestNum() { return static_cast<u32>(sizeof kFamilies); }
u32 MtBrConfigRequestFamily(u32 i) { return i < sizeof kFamilies ? kFamilies[i] : 0; }

CConfigCtrl::CConfigCtrl() { RegisterEvents(); }
u32 CConfigCtrl::RegisterEvents() { return RegisterRows(MtBrConfigEvents()); }

// ---- Families 1 to 6 ----------------------------------------------------------------------

#define MTCFG_SET_REC(f, n, T) \
  u32 CConfigCtrl::n(const T* p, u32 s) { return VtxMt_##n(p, s); }
#define MTCFG_SET_VAL(f, n, T) \
  u32 CConfigCtrl::n(T v, u32 s) { return VtxMt_##n(v, s); }
#define MTCFG_SET1_REC(f, n, T) \
  u32 CConfigCtrl::n(const T* p, u32) { return VtxMt_##n(p, 1); }
#define MTCFG_SET1_VAL(f, n, T) \
  u32 CConfigCtrl::n(T v, u32) { return VtxMt_##n(v, 1); }
#define MTCFG_SET1_TEXT(f, n) \
  u32 CConfigCtrl::n(const char* p, u32) { return VtxMt_##n(p, 1); }
#define MTCFG_GET_REC(f, n, T) \
  u32 CConfigCtrl::n(T* p, u32 s) { return MtBrZeroed(p) != 0 ? 1 : VtxMt_##n(p, s); }
#define MTCFG_GET_VAL(f, n, T) MTCFG_GET_REC(f, n, T)
#define MTCFG_GET1_REC(f, n, T) \
  u32 CConfigCtrl::n(T* p, u32) { return MtBrZeroed(p) != 0 ? 1 : VtxMt_##n(p, 1); }
#define MTCFG_GET1_VAL(f, n, T) MTCFG_GET1_REC(f, n, T)
#define MTCFG_REQ(f, n) \
  u32 CConfigCtrl::n(u32 s) { return VtxMt_##n(s); }
#define MTCFG_REQ1(f, n) \
  u32 CConfigCtrl::n() { return VtxMt_##n(1); }
#include "bridge/rec/mtcfgrequests.def"
#include "bridge/mtcfgundef.inc"

// ---- Family 7 ------------------------------------------------------------------------------

u32 CConfigCtrl::ImportCACertCmd(const char* p) { return VtxMt_ImportCACertCmd(p, 1); }
u32 CConfigCtrl::ExportCACertReq(const char* p) { return VtxMt_ExportCACertReq(p, 1); }
u32 CConfigCtrl::QueryCACertInfoReq(TMtSecCerId_Api tId) { return VtxMt_QueryCACertInfoReq(tId, 1); }
u32 CConfigCtrl::GetCACertIDListReq() { return VtxMt_GetCACertIDListReq(1); }
u32 CConfigCtrl::ExportCACertByIDReq(const char* p, TMtSecCerId_Api tId) { return VtxMt_ExportCACertByIDReq(p, tId, 1); }
u32 CConfigCtrl::DeleteCACertByIDReq(TMtSecCerId_Api tId) { return VtxMt_DeleteCACertByIDReq(tId, 1); }
u32 CConfigCtrl::EnterDynamicPasswordCmd(const char* p) { return VtxMt_EnterDynamicPasswordCmd(p, 1); }
u32 CConfigCtrl::CancelStrongAuthCmd() { return VtxMt_CancelStrongAuthCmd(1); }
u32 CConfigCtrl::ResumeVeltCaCertCmd() { return VtxMt_ResumeVeltCaCertCmd(1); }
u32 CConfigCtrl::GmAndRandomNumSelfTestCmd() { return VtxMt_GmAndRandomNumSelfTestCmd(1); }
u32 CConfigCtrl::GetGmAndRandomNumSelfTestReq() { return VtxMt_GetGmAndRandomNumSelfTestReq(1); }
u32 CConfigCtrl::GetGmAndRandomNumTest(TGmAndRandomNumTest_Api* p) {
  return MtBrZeroed(p) != 0 ? 1 : VtxMt_GetGmAndRandomNumSelfTestResult(p, 1);
}
u32 CConfigCtrl::ReportExceptionLogCmd(const TExceptionFileReportData_Api* p, u32 s) {
  return VtxMt_AgentReportExceptionLogCmd(p, s);
}
u32 CConfigCtrl::AgentSetPackLogInfoCmd(const TMtPackLogInfo_Api* p) { return VtxMt_AgentSetPackLogInfoCmd(p, 1); }
u32 CConfigCtrl::StartUploadLogReq() { return VtxMt_AgentStartUploadLogReq(1); }
// The entry point takes the record's one 32-bit state.
u32 CConfigCtrl::AgentPackFileErrorReq(const TMTAgentPackFileState_Api* p) {
  if (p == nullptr) return VtxMt_AgentPackFileErrorReq(nullptr, 1);
  const u32 dwState = static_cast<u32>(p->emPackState);
  return VtxMt_AgentPackFileErrorReq(&dwState, 1);
}

// ---- Family 8 ------------------------------------------------------------------------------

u32 CConfigCtrl::SetMTUCfgCmd(u32 dwMtu, u32 s) { return VtxMt_SetMTUCfgCmd(dwMtu, s); }
u32 CConfigCtrl::SetMCCfgCmd(BOOL32 bUse, u32 s) { return VtxMt_SetMCCfgCmd(bUse, s); }
u32 CConfigCtrl::SetAnswerModeCfgCmd(u32 dwMode, u32 s) {
  const u32 dwCopy = dwMode;
  return VtxMt_SetAnswerModeCfgCmd(&dwCopy, s);
}
u32 CConfigCtrl::SetSmoothSendCfgCmd(u32 dwValue, u32 s) {
  const u32 dwCopy = dwValue;
  return VtxMt_SetSmoothSendCfgCmd(&dwCopy, s);
}
u32 CConfigCtrl::SetTRtpSamePortCfgCmd(BOOL32 bSame, u32) {
  const BOOL32 bCopy = bSame;
  return VtxMt_SetTRtpSamePortCfgCmd(&bCopy, 1);
}
u32 CConfigCtrl::SetStaticPicCfgCmd(BOOL32 b, const char* p, u32 s) { return VtxMt_SetStaticPicCfgCmd(b, p, s); }
u32 CConfigCtrl::SetCommEnableCmd(u32 v, BOOL32 b, u32) { return VtxMt_SetCommEnableCmd(v, b, 1); }
u32 CConfigCtrl::SetNmsClientHWInfoCfgCmd(const TNMSClientHWInfo_Api* p, u32 s) {
  if (p == nullptr) return 1;
  return VtxMt_SetNmsClientHWInfoCfgCmd(*p, s);
}
u32 CConfigCtrl::ReportShouldConSrvsCmd(const u32* p, u16 w, u32 s) { return VtxMt_AgentReportShouldConSrvsCmd(p, w, s); }
u32 CConfigCtrl::BandwidthTestCmd(u32 v, u32 s) { return mtbrops::VtxMt_BandwidthTestCmd(v, s); }
u32 CConfigCtrl::GetEnableNexTelnetRt(u8* pby, u32 s) {
  BOOL32 bEnable = FALSE;
  const u32 dwRet = VtxMt_GetEnableNexTelnetRt(&bEnable, s);
  if (pby != nullptr) *pby = static_cast<u8>(dwRet == 0 ? bEnable : 0);
  return dwRet;
}
u32 CConfigCtrl::GetUseHTTPCfg(BOOL32* pb, u32 s) {
  BOOL32 bUse = FALSE;
  if (VtxMt_GetUseHTTPCfg(&bUse, s) != 0) bUse = FALSE;
  if (pb != nullptr) *pb = bUse;
  return bUse != 0 ? 1 : 0;
}
u32 CConfigCtrl::GetMCInfoRt(TInnerMCRunInfo_Api* p, u32 s) { return MtBrZeroed(p) != 0 ? 1 : VtxMt_GetMCInfoRt(p, s); }
u32 CConfigCtrl::GetEmailCfg(char* pchBuf, u32 dwLen, u32 s) {
  if (pchBuf == nullptr || dwLen == 0) return 1;
  char achMail[MT_BRIDGE_EMAIL_LEN] = {};
  const u32 dwRet = VtxMt_GetEmailCfg(achMail, static_cast<u8>(sizeof achMail), s);
  achMail[sizeof achMail - 1] = '\0';
  std::memset(pchBuf, 0, dwLen);
  if (dwRet == 0) std::strncpy(pchBuf, achMail, dwLen - 1);
  return dwRet;
}
u32 CConfigCtrl::MtSetRootDir(const char* pchPath, u32 dwFlag) {
  if (pchPath == nullptr || strnlen(pchPath, MT_BRIDGE_ROOT_DIR_MAX + 1) > MT_BRIDGE_ROOT_DIR_MAX) {
    MtBrConsole("[CConfigCtrl::MtSetRootDir] path refused: longer than %d characters\n", MT_BRIDGE_ROOT_DIR_MAX);
    return 1;
  }
  ::MtSetRootDir(pchPath, static_cast<int>(dwFlag));
  return 0;
}
u32 CConfigCtrl::MtGetDir(u32 dwId, char* pchBuf, u32 dwLen, u32 dwFlag) {
  return ::MtGetDir(static_cast<int>(dwId), pchBuf, dwLen, static_cast<int>(dwFlag)) != 0 ? 1 : 0;
}

// ---- Conference signalling ---------------------------------------------------------------

u32 CConfigCtrl::LoginCsvCmd(const TNetAddr_Api* pAddr, const TMtRegistCsvInfo_Api* pInfo, u32) {
  return mtbrops::VtxMt_LoginCsvCmd(pAddr, pInfo, 1);
}
u32 CConfigCtrl::LogoutCsvCmd(const TNetAddr_Api* p, u32) { return mtbrops::VtxMt_LogoutCsvCmd(p, 1); }
u32 CConfigCtrl::NotifyCsvConfState(const char* pch, BOOL32 b, u32) {
  return mtbrops::VtxMt_NotifyCsvConfState(pch, b, 1);
}
