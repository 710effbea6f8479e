// The video-conference module of the terminal API: its module functions,
// the conference object's interface and the flat entry points of its
// commands.
//
// The module is created once at service start (after the base API is
// initialised) and destroyed at stop. While it exists every session of the
// base API has a function set of the module, with the conference object
// (the other objects of the module follow with their own issues; the
// factory answers 1 for them, so their entries stay empty).
//
// Entry points take their arguments and then the session id; they return 1
// when the module is not created, the session has no function set or the
// function set has no object of the interface, else the command's result:
// 0 posted, 1 no route yet, 10200009 the message does not encode, 10200010
// the post failed; a null record or text gives 10200003 and posts nothing,
// except where a command below names its own result.
// They run on the caller's thread, take no lock of the module (the session
// map is read under a reader lock) and never wait for an answer.
//
// The module functions take the API lock (not recursive): called on the
// thread that holds it (from the observer) they return 10100015 instead of
// waiting for ever.
#ifndef MTVIDEOCONFAPI_MTVIDEOCONFAPI_H
#define MTVIDEOCONFAPI_MTVIDEOCONFAPI_H

#include "mtbaseapi/mtbaseapi.h"
#include "mtconvert/mtapirecords.h"
#include "mtvideoconfapi/mtvcids.h"
#include "mtvideoconfapi/mtvcrecords.h"

#define MTVIDEOCONFAPI_VERSION "mtvideoconfapi-1.1.20140317"
#define MT_VC_LOG_TAG "MDL_MTAPI_VC"
#define MT_VC_ERR_SUBMODULE 2
// Error ids of the module (10,200,000 + id).
#define MT_VC_ERR_NOT_CREATED 1
#define MT_VC_ERR_NULL_ARG 3
#define MT_VC_ERR_ENCODE 9
#define MT_VC_ERR_POST 10
#define MT_VC_MAX_SESSIONS 128
#define MT_VC_FSET_OBJ_NUM 8

// MtMakeErrCode(1, 2, id, 0).
u32 MtVcMakeErrCode(u16 wId);

// ---- The class factory -------------------------------------------------------------------

// Writes null to *ppOut, then compares tClsId with the rows of the id table
// in order; for a class the module builds it constructs the object, calls
// Init and returns the object's QueryInterface for its own interface id (0
// with the caller's only reference). 1 for an unknown class and for the
// classes not built yet.
u32 MtVcCreateObject(const TMtApiGuid& tClsId, IMtApiIF** ppOut, u32 dwArg);

// ---- The conference object ---------------------------------------------------------------

// Commands post one message and return the post's result (see above). They
// run on any thread at once; the handlers run on the session's API task.
class IMtConf : public IMtApiIF {
 public:
  // Call control. A null text gives 1 (MakeCallCmd, StartSpareCloudRecordCmd).
  virtual u32 MakeCallCmd(const char* pchCalledInfo, u16 wRate, u32 emProtocol) = 0;
  virtual u32 SetupCreateConf(const TMtCallParam_Api* ptParam) = 0;
  virtual u32 AcceptCmd() = 0;
  virtual u32 RejectConfCmd() = 0;
  virtual u32 HangupConfCmd(u32 emReason) = 0;
  virtual u32 CallLinkStateReq() = 0;
  // The analogue telephone line (no module of the system receives these).
  virtual u32 FxoMakeCallCmd(const char* pchNumber) = 0;
  virtual u32 FxoAcceptCmd() = 0;
  virtual u32 FxoRejectCmd() = 0;
  virtual u32 FxoHangupCmd() = 0;
  // The conference signalling service.
  virtual u32 LoginCsvCmd(const TNetAddr_Api* ptAddr, const TMtRegistCsvInfo_Api* ptInfo) = 0;
  virtual u32 LogoutCsvCmd(const TNetAddr_Api* ptAddr) = 0;
  virtual u32 JoinQenConfCmd(const TQenJoinConf_Api* ptJoin) = 0;
  virtual u32 GetQenTerDetailCmd(const TMtUserIdList_Api* ptList) = 0;
  virtual u32 NotifyCsvConfState(const char* pchConfE164, BOOL32 bConnected) = 0;
  virtual u32 NotifyCsvVoiceState(const char* pchConfE164, BOOL32 bMute, BOOL32 bSilence) = 0;
  virtual u32 NotifyCsvShareState(const char* pchConfE164, BOOL32 bShared) = 0;
  virtual u32 NotifyCsvAddUsers(const char* pchConfE164, const TMtUserIdList_Api* ptList) = 0;
  // Spare cloud recording, capabilities, tone dialling.
  virtual u32 StartSpareCloudRecordCmd(const char* pchRecordInfo, u16 wRate, u32 emProtocol) = 0;
  virtual u32 StopSpareCloudRecordCmd(u32 emReason) = 0;
  virtual u32 GetSpareCloudRecordStateReq() = 0;
  virtual u32 SetCallCap(const TMtSendCap_Api* ptSend, const TMtRecvCap_Api* ptRecv, u32 dwValue) = 0;
  // A null text gives 0 and posts nothing.
  virtual u32 PasswordDtmfCmd(const char* pchDigits) = 0;
};

// The reason of a registration failure code of the conference signalling
// service (30302..30330 by the table, any other code 6).
u32 MtVcFailReasonFromQenCode(u32 dwErrCode);

// ---- Module functions --------------------------------------------------------------------

// 0 when created, or the failing code; the API lock is taken.
u32 VtxMt_VCCreateInstance();
// 0; 10200001 when not created.
u32 VtxMt_VCDestoryInstance();
BOOL32 VtxMt_VCIsCreated();
// 0 when the session has a function set, 1 when not, 10200001 when the
// module is not created. Takes no lock.
u32 VtxMt_VCCheckSession(u32 dwSessionId);
// The session hooks (called by the API core with its lock held).
u32 VtxMt_VCSessionCreateHook(u32 dwSessionId);
u32 VtxMt_VCSessionDestroyHook(u32 dwSessionId);
// The module's message entry: 0 when the session's function set took the
// message, 1 otherwise (null message, no function set, not created).
u32 VtxMt_VCHandleMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode, u32 dwSessionId);
// 0; 1 for a null callback; 10200001 when not created.
u32 VtxMt_VCSetNotifyCallback(MtNotifyCallback pfCallback);
// 0; 1 without a function set for the session; 10200001 when not created.
u32 VtxMt_VCSetRouteInfo(u32 dwRouteValue, u32 dwSrcIID, u32 dwDstNode, u32 dwDstIID, u32 dwSessionId);
// Console: version and build time.
s32 mtvideoconfapiver();

// ---- Entry points of the conference commands -------------------------------------------

u32 VtxMt_MakeCallCmd(const char* pchCalledInfo, u16 wRate, u32 emProtocol, u32 dwSessionId);
u32 VtxMt_SetupCreateConf(const TMtCallParam_Api* ptParam, u32 dwSessionId);
u32 VtxMt_AcceptCmd(u32 dwSessionId);
u32 VtxMt_RejectConfCmd(u32 dwSessionId);
u32 VtxMt_HangupConfCmd(u32 emReason, u32 dwSessionId);
u32 VtxMt_CallLinkStateReq(u32 dwSessionId);
u32 VtxMt_FxoMakeCallCmd(const char* pchNumber, u32 dwSessionId);
u32 VtxMt_FxoAcceptCmd(u32 dwSessionId);
u32 VtxMt_FxoRejectCmd(u32 dwSessionId);
u32 VtxMt_FxoHangupCmd(u32 dwSessionId);
u32 VtxMt_LoginCsvCmd(const TNetAddr_Api* ptAddr, const TMtRegistCsvInfo_Api* ptInfo, u32 dwSessionId);
u32 VtxMt_LogoutCsvCmd(const TNetAddr_Api* ptAddr, u32 dwSessionId);
u32 VtxMt_JoinQenConfCmd(const TQenJoinConf_Api* ptJoin, u32 dwSessionId);
u32 VtxMt_GetQenTerDetailCmd(const TMtUserIdList_Api* ptList, u32 dwSessionId);
u32 VtxMt_NotifyCsvConfState(const char* pchConfE164, BOOL32 bConnected, u32 dwSessionId);
u32 VtxMt_NotifyCsvVoiceState(const char* pchConfE164, BOOL32 bMute, BOOL32 bSilence, u32 dwSessionId);
u32 VtxMt_NotifyCsvShareState(const char* pchConfE164, BOOL32 bShared, u32 dwSessionId);
u32 VtxMt_NotifyCsvAddUsers(const char* pchConfE164, const TMtUserIdList_Api* ptList, u32 dwSessionId);
u32 VtxMt_StartSpareCloudRecordCmd(const char* pchRecordInfo, u16 wRate, u32 emProtocol, u32 dwSessionId);
// The command gets the reason 1.
u32 VtxMt_StopSpareCloudRecordCmd(u32 dwSessionId);
u32 VtxMt_GetSpareCloudRecordStateReq(u32 dwSessionId);
u32 VtxMt_SetCallCap(const TMtSendCap_Api* ptSend, const TMtRecvCap_Api* ptRecv, u32 dwValue, u32 dwSessionId);
u32 VtxMt_PasswordDtmfCmd(const char* pchDigits, u32 dwSessionId);

#endif  // MTVIDEOCONFAPI_MTVIDEOCONFAPI_H
