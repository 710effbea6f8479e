// The configuration controller: the data-share keys' change and answer
// events, the security and log-agent events, and its requests. Every
// request calls one entry point and returns its result; records are passed
// by address and must stay valid until the method returns. Getters zero the
// caller's record or value first, so a failed call leaves it cleared.
// Methods marked session 1 ignore the caller's session.
#ifndef BRIDGE_MTCONFIGCTRL_H
#define BRIDGE_MTCONFIGCTRL_H

#include "bridge/mtapimsghandler.h"
#include "bridge/mtbridgeops.h"
#include "mtbaseapi/mtbaseobjs.h"
#include "mtbaseapi/mtdatashare.h"
#include "mtconvert/mtapirecords.h"

// Root folders of 128 characters or more are refused.
#define MT_BRIDGE_ROOT_DIR_MAX 127
// The e-mail address getter's own buffer.
#define MT_BRIDGE_EMAIL_LEN 50

class CConfigCtrl : public CMtApiMsgHandler {
 public:
  CConfigCtrl();
  virtual u32 RegisterEvents();

  // Families 1 to 6 (rec/mtcfgrequests.def).
#define MTCFG_SET_REC(f, n, T) u32 n(const T* p, u32 dwSessionId);
#define MTCFG_SET_VAL(f, n, T) u32 n(T v, u32 dwSessionId);
#define MTCFG_SET1_REC(f, n, T) MTCFG_SET_REC(f, n, T)
#define MTCFG_SET1_VAL(f, n, T) MTCFG_SET_VAL(f, n, T)
#define MTCFG_SET1_TEXT(f, n) u32 n(const char* p, u32 dwSessionId);
#define MTCFG_GET_REC(f, n, T) u32 n(T* p, u32 dwSessionId);
#define MTCFG_GET_VAL(f, n, T) MTCFG_GET_REC(f, n, T)
#define MTCFG_GET1_REC(f, n, T) MTCFG_GET_REC(f, n, T)
#define MTCFG_GET1_VAL(f, n, T) MTCFG_GET_REC(f, n, T)
#define MTCFG_REQ(f, n) u32 n(u32 dwSessionId);
#define MTCFG_REQ1(f, n) u32 n();
#include "bridge/rec/mtcfgrequests.def"
#include "bridge/mtcfgundef.inc"

  // Family 7: certificates, strong authentication and the log agent;
  // session 1 but for ReportExceptionLogCmd.
  u32 ImportCACertCmd(const char* pchText);
  u32 ExportCACertReq(const char* pchText);
  u32 QueryCACertInfoReq(TMtSecCerId_Api tId);
  u32 GetCACertIDListReq();
  u32 ExportCACertByIDReq(const char* pchText, TMtSecCerId_Api tId);
  u32 DeleteCACertByIDReq(TMtSecCerId_Api tId);
  u32 EnterDynamicPasswordCmd(const char* pchPassword);
  u32 CancelStrongAuthCmd();
  u32 ResumeVeltCaCertCmd();
  u32 GmAndRandomNumSelfTestCmd();
  u32 GetGmAndRandomNumSelfTestReq();
  u32 GetGmAndRandomNumTest(TGmAndRandomNumTest_Api* ptResult);
  u32 ReportExceptionLogCmd(const TExceptionFileReportData_Api* ptLog, u32 dwSessionId);
  u32 AgentSetPackLogInfoCmd(const TMtPackLogInfo_Api* ptInfo);
  u32 StartUploadLogReq();
  u32 AgentPackFileErrorReq(const TMTAgentPackFileState_Api* ptState);

  // Family 8: members with handling of their own.
  u32 SetMTUCfgCmd(u32 dwMtu, u32 dwSessionId);
  u32 SetMCCfgCmd(BOOL32 bUse, u32 dwSessionId);
  u32 SetAnswerModeCfgCmd(u32 dwMode, u32 dwSessionId);
  u32 SetSmoothSendCfgCmd(u32 dwValue, u32 dwSessionId);
  // Session 1.
  u32 SetTRtpSamePortCfgCmd(BOOL32 bSame, u32 dwSessionId);
  u32 SetStaticPicCfgCmd(BOOL32 bUse, const char* pchPicture, u32 dwSessionId);
  // Session 1.
  u32 SetCommEnableCmd(u32 dwValue, BOOL32 bEnable, u32 dwSessionId);
  u32 SetNmsClientHWInfoCfgCmd(const TNMSClientHWInfo_Api* ptInfo, u32 dwSessionId);
  // The server types as 32-bit values of the schema's server-type enumeration.
  u32 ReportShouldConSrvsCmd(const u32* pdwTypes, u16 wCount, u32 dwSessionId);
  u32 BandwidthTestCmd(u32 dwValue, u32 dwSessionId);
  // Always writes the caller's byte: the flag's low byte, 0 when the call fails.
  u32 GetEnableNexTelnetRt(u8* pbyEnable, u32 dwSessionId);
  // The flag itself: 1 when the key holds TRUE, else 0 (also on failure).
  u32 GetUseHTTPCfg(BOOL32* pbUse, u32 dwSessionId);
  u32 GetMCInfoRt(TInnerMCRunInfo_Api* ptInfo, u32 dwSessionId);
  // Fills pchBuf (dwLen bytes, always terminated) with at most 49 characters:
  // the entry point reads into a 50-byte buffer of the controller's own.
  u32 GetEmailCfg(char* pchBuf, u32 dwLen, u32 dwSessionId);
  // 0 when set; 1 (nothing set) for a null path or one of 128 characters or
  // more, so the stack never lands in a folder cut from another.
  u32 MtSetRootDir(const char* pchPath, u32 dwFlag);
  // 1 when the directory is known, else 0.
  u32 MtGetDir(u32 dwId, char* pchBuf, u32 dwLen, u32 dwFlag);

  // The conference signalling service; session 1.
  u32 LoginCsvCmd(const TNetAddr_Api* ptAddr, const TMtRegistCsvInfo_Api* ptInfo, u32 dwSessionId);
  u32 LogoutCsvCmd(const TNetAddr_Api* ptAddr, u32 dwSessionId);
  u32 NotifyCsvConfState(const char* pchConfE164, BOOL32 bConnected, u32 dwSessionId);
};

// The family (1 to 6) of each line of rec/mtcfgrequests.def, in its order.
u32 MtBrConfigRequestNum();
u32 MtBrConfigRequestFamily(u32 dwIndex);

#endif  // BRIDGE_MTCONFIGCTRL_H
