// The peripheral objects of the base function set: the management agent,
// the terminal's own network, the security and common messages, and the
// terminal's user accounts; their records and the flat entry points of the
// agent and common objects.
//
// Commands return PostMsgToDispatch's result (0 posted, 1 without a route)
// and 1 with nothing sent for a null record or text; they take no lock and
// run on any thread. Handlers run on the task of "mtapi5.0" under the API
// lock; a body of another type than the one a handler reads counts as
// missing (no event). Objects that keep last values (network, common, user)
// change them only in handlers, under the object lock, and hand out copies
// under the same lock; the observer is never called with it held.
#ifndef MTBASEAPI_MTBASEOBJS_H
#define MTBASEAPI_MTBASEOBJS_H

#include "mtbaseapi/mtbaseapi.h"

// ---- Records -------------------------------------------------------------------------------

struct TMtPfmInfo_Api {
  u32 dwCpuUseRate;
  u32 dwDiskUseRate;
  u32 dwMemUseRate;
};

#define MT_API_EXCEPTION_TIME_LEN 65
#define MT_API_PACK_PATH_LEN 257
struct TExceptionFileReportData_Api {
  char achExceptionLog[5122];
  char achSoftwareVer[65];
  char achExceptionTime[MT_API_EXCEPTION_TIME_LEN];
};

struct TMtPackLogInfo_Api {
  char achPackName[65];
  char achPackPath[MT_API_PACK_PATH_LEN];
};

#define MT_API_CERT_ID_MAX 64
#define MT_API_CERT_ID_LEN 20
struct TMtCertIDList_Api {
  u8 byCount;
  TMtSecCerId_Api atId[MT_API_CERT_ID_MAX];
};

struct TMTSecDynPwdCerRet_Api {
  s32 nLocal;
  s32 nResult;
};

struct TGmTestResult_Api {
  s32 emEncrypt;
  s32 nErrorCode;
};

#define MT_API_GMTEST_MAX 8
struct TGmAndRandomNumTest_Api {
  u32 dwCount;
  TGmTestResult_Api atResult[MT_API_GMTEST_MAX + 1];
  s32 nRandomNumTestResult;
};

// Sizes of the packed data of the network object's events.
#define MT_API_DHCP_REC1_LEN 4
#define MT_API_DHCP_REC2_LEN 32
#define MT_API_PPPOE_STATIS_LEN 24
#define MT_API_IPMAC_CONFLICT_LEN 516

// ---- The agent -----------------------------------------------------------------------------

class IMtAgent : public IMtApiIF {
 public:
  virtual u32 AgentMTPFMInfoNtf(const TMtPfmInfo_Api* ptInfo) = 0;
  virtual u32 AgentReportExceptionLogCmd(const TExceptionFileReportData_Api* ptData) = 0;
  // Server types outside EmServerType are dropped; a count above 64 is cut.
  virtual u32 AgentReportShouldConSrvsCmd(const u32* pdwTypes, u16 wCount) = 0;
  virtual u32 AgentSetPackLogInfoCmd(const TMtPackLogInfo_Api* ptInfo) = 0;
  virtual u32 AgentStartUploadLogReq() = 0;
  // A state outside 0..2 gives 10,100,012 and sends nothing.
  virtual u32 AgentPackFileErrorReq(const u32* pdwState) = 0;
  virtual void RegisterMsgHandlers() = 0;
};

// ---- The network ---------------------------------------------------------------------------

class IMtNetwork : public IMtApiIF {
 public:
  virtual u32 ConnectPPPoECmd() = 0;
  virtual u32 DisconnectPPPoECmd() = 0;
  virtual u32 PPPoEGetLinkStateReq() = 0;
  virtual u32 PPPoEGetStatisInfoReq(u32 dwValue) = 0;
  virtual u32 EthernetGetDHCPLeaseInfoReq(u32 dwValue) = 0;
  virtual u32 RouteGetAllRouteReq() = 0;
  virtual u32 RouteAddRouteReq(const TRouteItemInfo_Api* ptRoute) = 0;
  virtual u32 RouteDelRouteReq(const TRouteItemInfo_Api* ptRoute) = 0;
  virtual u32 RouteModifyRouteReq(const TRouteItemInfo_Api* ptOld, const TRouteItemInfo_Api* ptNew) = 0;
  virtual u32 WifiStartScanReq() = 0;
  virtual u32 WifiGetWorkModeReq() = 0;
  virtual u32 WifiConnectCmd(const TWifiConnParam_Api* ptParam) = 0;
  virtual u32 WifiDisconnectCmd() = 0;
  virtual u32 WifiGetLinkStateReq() = 0;
  virtual u32 WifiGetModClientPropertyReq() = 0;
  virtual u32 WifiGetWifiCurConnectedInfoReq() = 0;
  virtual u32 WifiGetCurWifiStatisInfoReq() = 0;
  virtual u32 MobileDataGetWorkModeReq() = 0;
  virtual u32 MobileDataGetDetailInfoReq() = 0;
  virtual u32 MobileDataGetCurStatisInfoReq() = 0;
  virtual u32 NetPingTestReq(const TPingTestParam_Api* ptParam) = 0;
  // Copies of the last answers (all zero before the first).
  virtual void GetPPPoELinkState(TPPPoEState_Api* ptOut) = 0;
  virtual void GetWifiScanResult(TWifiScanResultList_Api* ptOut) = 0;
  virtual void GetWifiLinkState(TWifiCurDetailInfo_Api* ptOut) = 0;
  virtual void GetWifiStatisInfo(TWifiStatisInfo_Api* ptOut) = 0;
  virtual u32 EthernetGetPreferredIpParamReq(u32 dwValue) = 0;
  virtual u32 EthernetGetIpByDNSInfoReq(const char* pchName) = 0;
  virtual u32 SetSysDataTimeReq(const TMTTime_Api* ptTime) = 0;
  virtual u32 GetSysDataTimeReq() = 0;
  virtual u32 GetNTPSvrParamReq() = 0;
  virtual u32 SetNTPSvrParamReq(const TMTNTPInfo_Api* ptInfo) = 0;
  virtual void GetSysDataTime(TMTTime_Api* ptOut) = 0;
  virtual void GetNTPSvrParam(TMTNTPInfo_Api* ptOut) = 0;
  virtual void RegisterMsgHandlers() = 0;
};

// ---- The common object ---------------------------------------------------------------------

class IMtCommon : public IMtApiIF {
 public:
  virtual u32 NetInfoNtf(const TNetUsedInfo_Api* ptInfo) = 0;
  virtual u32 ImportCACertCmd(const char* pchText) = 0;
  virtual u32 ExportCACertReq(const char* pchText) = 0;
  virtual u32 QueryCACertInfoReq(TMtSecCerId_Api tId) = 0;
  // The dynamic password is never logged.
  virtual u32 EnterDynamicPasswordCmd(const char* pchPassword) = 0;
  virtual u32 GetCACertIDListReq() = 0;
  virtual u32 ExportCACertByIDReq(const char* pchText, TMtSecCerId_Api tId) = 0;
  virtual u32 DeleteCACertByIDReq(TMtSecCerId_Api tId) = 0;
  virtual u32 CancelStrongAuthCmd() = 0;
  virtual u32 ResumeVeltCaCertCmd() = 0;
  virtual u32 GmAndRandomNumSelfTestCmd() = 0;
  virtual u32 GetGmAndRandomNumSelfTestReq() = 0;
  virtual void GetGmAndRandomNumSelfTestResult(TGmAndRandomNumTest_Api* ptOut) = 0;
  virtual void RegisterMsgHandlers() = 0;
};

// ---- The user accounts ---------------------------------------------------------------------

// The list keeps no password: the field is zeroed before an account is kept.
class IMtUser : public IMtApiIF {
 public:
  // The password is sent as given; a client type outside EmMtcType gives
  // 10,100,012 and sends nothing.
  virtual u32 MTCLoginReq(const char* pchUser, const char* pchPassword, u32 emMtcType) = 0;
  virtual u32 MTCLogOutCmd(u32 dwValue) = 0;
  // The first count accounts, at most 32.
  virtual u32 AddUserReq(const TMultiUserFullInfo_Api* ptUsers) = 0;
  virtual u32 ModifyUserReq(const TMultiUserFullInfo_Api* ptUsers) = 0;
  virtual u32 DeleteUserReq(const u32* pdwIds, u32 dwCount) = 0;
  virtual u32 SearchUserReq() = 0;
  virtual u32 GetUserCount() = 0;
  // 0 copied; 1 for an index not below the count (or an unknown id).
  virtual u32 GetUserByIndex(u32 dwIndex, TUserFullInfo_Api* ptOut) = 0;
  virtual u32 GetUserById(u32 dwId, TUserFullInfo_Api* ptOut) = 0;
  virtual void RegisterMsgHandlers() = 0;
};

// ---- Entry points --------------------------------------------------------------------------

u32 VtxMt_AgentMTPFMInfoNtf(const TMtPfmInfo_Api* ptInfo, u32 dwSessionId);
u32 VtxMt_AgentReportExceptionLogCmd(const TExceptionFileReportData_Api* ptData, u32 dwSessionId);
u32 VtxMt_AgentReportShouldConSrvsCmd(const u32* pdwTypes, u16 wCount, u32 dwSessionId);
u32 VtxMt_AgentSetPackLogInfoCmd(const TMtPackLogInfo_Api* ptInfo, u32 dwSessionId);
u32 VtxMt_AgentStartUploadLogReq(u32 dwSessionId);
u32 VtxMt_AgentPackFileErrorReq(const u32* pdwState, u32 dwSessionId);

u32 VtxMt_NetInfoNtf(const TNetUsedInfo_Api* ptInfo, u32 dwSessionId);
u32 VtxMt_ImportCACertCmd(const char* pchText, u32 dwSessionId);
u32 VtxMt_ExportCACertReq(const char* pchText, u32 dwSessionId);
u32 VtxMt_QueryCACertInfoReq(TMtSecCerId_Api tId, u32 dwSessionId);
u32 VtxMt_EnterDynamicPasswordCmd(const char* pchPassword, u32 dwSessionId);
u32 VtxMt_GetCACertIDListReq(u32 dwSessionId);
u32 VtxMt_ExportCACertByIDReq(const char* pchText, TMtSecCerId_Api tId, u32 dwSessionId);
u32 VtxMt_DeleteCACertByIDReq(TMtSecCerId_Api tId, u32 dwSessionId);
u32 VtxMt_CancelStrongAuthCmd(u32 dwSessionId);
u32 VtxMt_ResumeVeltCaCertCmd(u32 dwSessionId);
u32 VtxMt_GmAndRandomNumSelfTestCmd(u32 dwSessionId);
u32 VtxMt_GetGmAndRandomNumSelfTestReq(u32 dwSessionId);
// 0 with the last self-test result copied; 1 for a null record.
u32 VtxMt_GetGmAndRandomNumSelfTestResult(TGmAndRandomNumTest_Api* ptOut, u32 dwSessionId);

#endif  // MTBASEAPI_MTBASEOBJS_H
