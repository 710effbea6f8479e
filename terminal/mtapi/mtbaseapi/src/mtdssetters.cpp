// The commands of the data share: one engine per argument shape over the
// rows of mtdssetters.def, the lines a few of them log, and the commands of
// their own shape. Records that hold passwords are never logged.
#include <string>

#include "mtdsconv.h"
#include "mtapiutil.h"
#include "mtbaseapi/mtdatashare.h"
#include "mtconvert/mtconverttool.h"
#include "mtlog/mtlog.h"
#include "mtlog/mtredact.h"

namespace {

template <class... A>
inline void MtDsNoLog(const A&...) {}

// The four octets of an address whose first octet is the lowest-addressed byte.
struct TOctets {
  explicit TOctets(u32 dwIp) { memcpy(aby, &dwIp, 4); }
  u8 aby[4];
};

void MtDsLogCsuLike(const char* pchOp, const TMtCSUAddr_Api* p) {
  const TOctets o(p->dwIp);
  MtLogInfo(MT_API_LOG_TAG, "[IMtDataShare::%s] GK_Domain=%s, Number=%s, bUsed=%d, gkip=%d.%d.%d.%d ", pchOp,
            p->achDomain, p->achNumber, p->bIsEnable, o.aby[0], o.aby[1], o.aby[2], o.aby[3]);
}
void MtDsLogCsu(const TMtCSUAddr_Api* p, const mt::TMtCSUAddr&) { MtDsLogCsuLike("SetCSUCfgCmd", p); }
void MtDsLogGk(const TMtCSUAddr_Api* p, const mt::TMtCSUAddr&) { MtDsLogCsuLike("SetHDGKCfgCmd", p); }
void MtDsLogRtc(const TMtRtcSvrAddr_Api* p, const mt::TMtRtcSvrAddr&) {
  const TOctets o(p->dwRtcIp);
  MtLogInfo(MT_API_LOG_TAG, "[IMtDataShare::SetRtcSvrCfgCmd]  Number=%s, bUsed=%d, rtcip=%d.%d.%d.%d, rtcport=%d",
            p->achNumber, p->bIsEnable, o.aby[0], o.aby[1], o.aby[2], o.aby[3], p->dwRtcPort);
}
void MtDsLogAudioPrior(const TMTAudioPriorCfg_Api* p, const mt::TMTAudioPriorCfg&) {
  MtLogInfo(MT_API_LOG_TAG, "[IMtDataShare::SetAudioPriorCfgCmd] AF=%d, chan_num=%d, freq=%d", p->emAudioFormat,
            p->emAacChannelNum, p->emAacSampFreq);
}
void MtDsLogVidPrior(const TMTMainVideoPriorCfg_Api* p, const mt::TMTMainVideoPriorCfg&) {
  const u32 dwNum = p->byVideoPriorParamNum < 20 ? p->byVideoPriorParamNum : 20;
  for (u32 i = 0; i < dwNum; i++)
    MtLogInfo(MT_API_LOG_TAG, "[IMtDataShare::SetPriVidPriorCfgCmd]Vid%d, VF=%d, res=%d", i,
              p->atVideoPriorParam[i].emVideoFormat, p->atVideoPriorParam[i].emVideoRes);
}
void MtDsLogAutoCall(const TMTAutoCall_Api* p, const mt::TMTAutoCall&) {
  MtLogInfo(MT_API_LOG_TAG, "[IMtDataShare::SetAutoCallCfgCmd] bEnable=%d, TerName=%s, callRate=%d", p->bEnable,
            p->achCalledTerName, p->dwCallRate);
}
void MtDsLogKeepAlive(u32 dwSec) {
  MtLogInfo(MT_API_LOG_TAG, "[IMtDataShare::SetKeepAliveItrvlCfgCmd] dwSec=%d", dwSec);
}
void MtDsLogTerName(const TMtTerminalName_Api*, const mt::TMtTerminalName& t) {
  MtLogInfo(MT_API_LOG_TAG, "[IMtDataShare::SetTerminalNameCfgCmd] e164=%s, alias=%s", t.e164().c_str(),
            t.alias().c_str());
}
void MtDsLogPort(const TTcpUdpBasePortCfg_Api* p, const mt::TMTPortCfg&) {
  MtLogInfo(MT_API_LOG_TAG, "[IMtDataShare::SetUdpTcpBasePortCfg] bAuto=%d, tcpBasePort=%d, udpBasePort=%d",
            p->bIsUsed, p->wTcpBasePort, p->wUdpBasePort);
}
void MtDsLogH323Pxy(const TMtH323PxyCfg_Api* p, const mt::TMtH323PxyCfg&) {
  const TOctets o(p->dwSrvIp);
  MtLogInfo(MT_API_LOG_TAG, "[IMtDataShare::SetH323PxyCfgCmd] bEnable=%d, pxy_ip=%d.%d.%d.%d, port=%d ",
            p->bIsEnable, o.aby[0], o.aby[1], o.aby[2], o.aby[3], p->dwSrvPort);
}
void MtDsLogCameraList(const TMTHDCameraList_Api* p, const mt::TMTHDCameraList& t) {
  MtLogInfo(MT_API_LOG_TAG, "[IMtDataShare::SetHDCameraListCfgCmd] tApiCnt:\n%d", p->byCameraListNum);
  MtLogInfo(MT_API_LOG_TAG, "[IMtDataShare::SetHDCameraListCfgCmd] tMt:\n%s", MtRedactedDebugString(t).c_str());
}
void MtDsLogSvrLoginPort(const TServerLoginPort_Api*, const mt::TServerLoginPort& t) {
  MtLogInfo(MT_API_LOG_TAG, "[IMtDataShare::SetServerLoginPortCfgCmd] [%s] \n", MtRedactedDebugString(t).c_str());
}
void MtDsLogRtpSamePort(BOOL32 bSame) {
  MtLogInfo(MT_API_LOG_TAG, "[IMtDataShare::SetTRtpSamePortCfgCmd] bSamePort=%d", bSame);
}
void MtDsLogQcMode(u32 dwMode) {
  MtLogInfo(MT_API_LOG_TAG, "[IMtDataShare::SetVidEncQcModeCfgCmd] emQcMode=%d ", dwMode);
}

// Refused whole: a list its converter will not carry (or an enumeration it
// does not know) must not reach the service as an empty one.
void LogRefused(const char* pchMsg) {
  MtLogError(MT_API_LOG_TAG, "[IMtDataShare] %s: the record is refused by its converter, nothing sent\n", pchMsg);
}

}  // namespace

// ---- The rows -----------------------------------------------------------------------------

#define MT_DSS_REC(op, msg, rec, body, log, br)           \
  u32 IMtDataShare::op(const rec* ptRec) {                \
    if (ptRec == nullptr) return 1;                       \
    mt::body tBody;                                       \
    if (!MtDsS2P(ptRec, &tBody)) {     \
      LogRefused(msg);                                    \
      return MakeErrCode(MT_API_ERR_BAD_ARG);             \
    }                                                     \
    log(ptRec, tBody);                                    \
    return PostCmd(msg, {&tBody});                        \
  }
#define MT_DSS_RECV(op, msg, rec, body, log, br) MT_DSS_REC(op, msg, rec, body, log, br)
#define MT_DSS_U32(op, msg, log, br)   \
  u32 IMtDataShare::op(u32 dwValue) {  \
    mt::TU32 tBody;                    \
    tBody.set_value(dwValue);          \
    log(dwValue);                      \
    return PostCmd(msg, {&tBody});     \
  }
#define MT_DSS_BOOL(op, msg, log, br)     \
  u32 IMtDataShare::op(BOOL32 bValue) {   \
    mt::TBOOL32 tBody;                    \
    tBody.set_value(bValue != 0);         \
    log(bValue);                          \
    return PostCmd(msg, {&tBody});        \
  }
#define MT_DSS_PU32(op, msg, form, log, br)      \
  u32 IMtDataShare::op(const u32* pdwValue) {    \
    if (pdwValue == nullptr) return 1;           \
    const u32 dwValue = *pdwValue;               \
    mt::TU32 tBody;                              \
    tBody.set_value(dwValue);                    \
    log(dwValue);                                \
    return PostCmd(msg, {&tBody});               \
  }
#define MT_DSS_PBOOL(op, msg, log, br)           \
  u32 IMtDataShare::op(const BOOL32* pbValue) {  \
    if (pbValue == nullptr) return 1;            \
    const BOOL32 bValue = *pbValue;              \
    mt::TBOOL32 tBody;                           \
    tBody.set_value(bValue != 0);                \
    log(bValue);                                 \
    return PostCmd(msg, {&tBody});               \
  }
#define MT_DSS_TEXT(op, msg, log, br)              \
  u32 IMtDataShare::op(const char* pchText) {      \
    if (pchText == nullptr) return 1;              \
    mt::TString tBody;                             \
    tBody.set_value(pchText);                      \
    log(pchText);                                  \
    return PostCmd(msg, {&tBody});                 \
  }
#define MT_DSS_OWN(op, msg, br)
#include "mtbaseapi/mtdssetters.def"
#undef MT_DSS_REC
#undef MT_DSS_RECV
#undef MT_DSS_U32
#undef MT_DSS_BOOL
#undef MT_DSS_PU32
#undef MT_DSS_PBOOL
#undef MT_DSS_TEXT
#undef MT_DSS_OWN

// ---- Commands of their own shape ------------------------------------------------------------

u32 IMtDataShare::SetStaticPicCfgCmd(BOOL32 bSend, const char* pchPicPath) {
  if (pchPicPath == nullptr) return 1;
  mt::TStaticPicCfg tBody;
  tBody.set_enable_send(bSend != 0);
  tBody.set_pic_path(pchPicPath);
  return PostCmd("Ev_MT_BLL_SetStaticPicCfg_Cmd", {&tBody});
}

u32 IMtDataShare::SetCallProtocolCfgCmd(u32 emProtocol) {
  if (!mt::EmConfProtocol_IsValid(static_cast<int>(emProtocol))) {
    MtLogError(MT_API_LOG_TAG, "[IMtDataShare::SetCallProtocolCfgCmd] protocol %u is undefined, nothing sent\n",
               emProtocol);
    return MakeErrCode(MT_API_ERR_BAD_ARG);
  }
  mt::TMTCallerProtocol tBody;
  tBody.set_protocol(static_cast<mt::EmConfProtocol>(emProtocol));
  return PostCmd("Ev_MT_BLL_SetCallProtocolCfg_Cmd", {&tBody});
}

u32 IMtDataShare::SetConfEncryptTypeCfgCmd(u32 emEncrypt) {
  MtLogInfo(MT_API_LOG_TAG, "[IMtDataShare::SetConfEncryptTypeCfgCmd] emEnc=%d", emEncrypt);
  if (!mt::EmEncryptArithmetic_IsValid(static_cast<int>(emEncrypt))) {
    MtLogError(MT_API_LOG_TAG, "[IMtDataShare::SetConfEncryptTypeCfgCmd] type %u is undefined, nothing sent\n",
               emEncrypt);
    return MakeErrCode(MT_API_ERR_BAD_ARG);
  }
  mt::TMTEncryptType tBody;
  tBody.set_type(static_cast<mt::EmEncryptArithmetic>(emEncrypt));
  return PostCmd("Ev_MT_BLL_SetEncryptTypeCfg_Cmd", {&tBody});
}

u32 IMtDataShare::HD_SetDispModeCfgCmd(u32 emShowMode) {
  if (!mt::EmDualVideoShowMode_IsValid(static_cast<int>(emShowMode))) {
    MtLogError(MT_API_LOG_TAG, "[IMtDataShare::HD_SetDispModeCfgCmd] mode %u is undefined, nothing sent\n",
               emShowMode);
    return MakeErrCode(MT_API_ERR_BAD_ARG);
  }
  mt::TMTVideoShowMode tBody;
  tBody.set_emshowmode(static_cast<mt::EmDualVideoShowMode>(emShowMode));
  return PostCmd("Ev_MT_BLL_HD_SetDispModeCfg_Cmd", {&tBody});
}

u32 IMtDataShare::SetVidImgParamCmd(s32 n1, s32 n2, s32 n3, s32 n4) {
  mt::TS32 at[4];
  at[0].set_value(n1);
  at[1].set_value(n2);
  at[2].set_value(n3);
  at[3].set_value(n4);
  return PostCmd("Ev_MT_BLL_SetVidImgParam_Cmd", {&at[0], &at[1], &at[2], &at[3]});
}

u32 IMtDataShare::HD_SetFastCallListCfgCmd(TFastCallList_Api tList) {
  mt::TFastCallList tBody;
  if (!CConvertTool::Struct2Proto(&tList, &tBody)) {
    LogRefused("Ev_MT_BLL_HD_SetFastCallListCfg_Cmd");
    return MakeErrCode(MT_API_ERR_BAD_ARG);
  }
  return PostCmd("Ev_MT_BLL_HD_SetFastCallListCfg_Cmd", {&tBody});
}

u32 IMtDataShare::SetCommEnableCmd(u32 dwEvent, BOOL32 bEnable) {
  mt::TU32 tEvent;
  tEvent.set_value(dwEvent);
  mt::TBOOL32 tEnable;
  tEnable.set_value(bEnable != 0);
  return PostCmd("Ev_MT_BLL_SetCommEnable_Cmd", {&tEvent, &tEnable});
}
