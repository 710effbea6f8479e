// The data share: a session's window on its terminal's configuration and
// run-time values (the keys of the data-share store), the commands that
// change them and the notifications of their changes; and the flat entry
// points of all three. The rows live in mtdsgetters.def, mtdssetters.def,
// mtdsntf.def and mtdsrequests.def.
//
// Getters read afresh on every call, on the caller's thread, and never
// report a failed read: a missing key, a store switched off, a value the
// store refuses (over its 16384 bytes) or one that does not parse as the
// key's message all give the row's fallback (a preset record, FALSE, 0 or
// the row's number). Records are written into the caller's storage, never
// returned by value: some are larger than a thread's stack may hold. The
// remote data share (mtrmtdatashare.h) answers the same getters from its
// cache of the remote terminal's values instead.
//
// Commands post one "_Cmd" message to "dispatch" and return at once: 0
// posted, 1 without a route or for a null record or text, 10,100,012 when
// the value is refused (an enumeration value the schema does not define, or
// a record its converter refuses: such a list is never sent empty), and the
// post's codes 10,100,009 and 10,100,010. Commands take no lock; any thread.
//
// Notifications are handled on the task of "mtapi5.0" under the API lock;
// each body is checked by its full type name, one of another type counts as
// missing (no event).
#ifndef MTBASEAPI_MTDATASHARE_H
#define MTBASEAPI_MTDATASHARE_H

#include <cstring>
#include <string>

#include "mtbaseapi/mtbaseapi.h"

namespace google {
namespace protobuf {
class Message;
}  // namespace protobuf
}  // namespace google

// ---- Records of the data share that the converters carry as single values ------------

struct TMtSipCfg_Api {
  BOOL32 bEnableBfcp;
};
struct TMTResizeMode_Api {
  s32 emResizeMode;
};
struct TMobileDataWorkMode_Api {
  BOOL32 bEnable;
};
typedef TMultiU32_Api TMTCallBitRate_Api;

// The data of event 1370 (and of its request's answer): four signed values.
#define MT_DS_VIDIMG_LEN 16
// At most 50 characters of the e-mail address and a NUL (event 1342).
#define MT_DS_EMAIL_LEN 51

// Presets of the getters (what a failed read gives).
template <class R>
inline void MtDsPresetZero(R* ptRec) {
  memset(ptRec, 0, sizeof(R));
}
void MtDsPresetLostPkt(TPrsParam_Api* ptRec);
void MtDsPresetMcResend(TMTMcRSParam_Api* ptRec);
void MtDsPresetLoginIM(TImUserLogin_Api* ptRec);

// ---- The interface ---------------------------------------------------------------------

class IMtDataShare : public IMtApiIF {
 public:
  // Getters (one implementation over ReadValue; the remote data share
  // answers them from its cache).
#define MT_DSG_REC(name, key, msg, rec, preset, br) virtual u32 name(rec* ptOut);
#define MT_DSG_BOOL(name, key, br) virtual BOOL32 name();
#define MT_DSG_U32(name, key, fb, br) virtual u32 name();
#define MT_DSG_OWN(name, key, msg, br)
#include "mtbaseapi/mtdsgetters.def"
#undef MT_DSG_REC
#undef MT_DSG_BOOL
#undef MT_DSG_U32
#undef MT_DSG_OWN
  virtual BOOL32 GetStaticPicCfg();
  // 0 with the address in the caller's buffer; 1 (buffer untouched) when the
  // read fails or the text and its NUL do not fit dwLen bytes.
  virtual u32 GetEmailCfg(char* pchBuf, u8 byLen);
  virtual u16 GetH323CallingPortRt();
  virtual u32 GetDispModeCfg();
  // 0 filled; 1 with the caller's record untouched.
  virtual u32 GetMtcBannerInfoCfg(TMTBannerInfoList_Api* ptOut);
  virtual u32 GetCsvRt(TNetAddr_Api* ptOut);
  // FALSE for a failed read and for an index outside the stored list.
  virtual BOOL32 GetCommEnableListCfg(s32 nIndex);
  virtual u32 GetDCSServerStateRt(TDCSSrvState_Api* ptOut);

  // Commands.
#define MT_DSS_REC(op, msg, rec, body, log, br) u32 op(const rec* ptRec);
#define MT_DSS_RECV(op, msg, rec, body, log, br) u32 op(const rec* ptRec);
#define MT_DSS_U32(op, msg, log, br) u32 op(u32 dwValue);
#define MT_DSS_BOOL(op, msg, log, br) u32 op(BOOL32 bValue);
#define MT_DSS_PU32(op, msg, form, log, br) u32 op(const u32* pdwValue);
#define MT_DSS_PBOOL(op, msg, log, br) u32 op(const BOOL32* pbValue);
#define MT_DSS_TEXT(op, msg, log, br) u32 op(const char* pchText);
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
  u32 SetStaticPicCfgCmd(BOOL32 bSend, const char* pchPicPath);
  u32 SetCallProtocolCfgCmd(u32 emProtocol);
  u32 SetConfEncryptTypeCfgCmd(u32 emEncrypt);
  u32 HD_SetDispModeCfgCmd(u32 emShowMode);
  u32 SetVidImgParamCmd(s32 n1, s32 n2, s32 n3, s32 n4);
  u32 HD_SetFastCallListCfgCmd(TFastCallList_Api tList);
  u32 SetCommEnableCmd(u32 dwEvent, BOOL32 bEnable);

  // Registers the notifications of mtdsntf.def.
  virtual void RegisterMsgHandlers();

 protected:
  // Reads the key into the message: 0 read, anything else a failed read.
  // The local data share asks the store; the remote one its mirror.
  virtual u32 ReadValue(const char* pchKey, google::protobuf::Message* pcMsg) = 0;

 private:
  u32 OnDsNtf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
};

// The remote data share's requests (the mirror and its answers are the
// remote data share's own).
class IMtRmtDataShare : public IMtDataShare {
 public:
#define MT_DSR(op, req, ev, br) u32 op();
#define MT_DSR_OWN(op, req, ev, br)
#include "mtbaseapi/mtdsrequests.def"
#undef MT_DSR
#undef MT_DSR_OWN
  u32 GetVidImgParamReq(s32 n1, s32 n2, s32 n3);

 protected:
  u32 PostRequest(const char* pchReq);
};

// ---- Tables, for tests and tools ---------------------------------------------------------

enum EmMtDsEntryKind { emMtDsGetter = 0, emMtDsCommand = 1 };

struct TMtDsEntryRow {
  const char* pchEntry;   // "VtxMt_GetMTUCfg"
  EmMtDsEntryKind emKind;
  BOOL32 bBridge;         // called by the user interface
  const char* pchMsg;     // a command's message; a getter's key
  const char* pchBodies;  // a command's body types, comma-separated ("mt.TU32")
  // Calls the entry point with every argument zero (zeroed records, empty
  // texts); a getter writes into a scratch record of its own.
  u32 (*pfCallZero)(u32 dwSessionId);
  // Calls it with a null pointer for its record, text or out value; null
  // when the entry point takes no pointer.
  u32 (*pfCallNull)(u32 dwSessionId);
};
// The 340 entry points: the getters in interface order and their twin, then
// the commands in interface order and their two twins.
u32 MtDsEntryCount();
const TMtDsEntryRow* MtDsEntryAt(u32 dwIndex);

struct TMtDsNtfRow {
  const char* pchName;
  u32 dwEvent;
  const char* pchBody;  // full type name of body 0
  u32 dwLen;            // length 1 of the event
};
u32 MtDsNtfCount();
const TMtDsNtfRow* MtDsNtfAt(u32 dwIndex);

struct TMtDsReqRow {
  const char* pchEntry;
  const char* pchReq;
  u32 dwEvent;
  BOOL32 bBridge;
  // Calls the row's own entry point (the video-image one with 3, -1, 7).
  u32 (*pfCall)(u32 dwSessionId);
};
u32 MtDsReqCount();
const TMtDsReqRow* MtDsReqAt(u32 dwIndex);

// ---- Entry points ------------------------------------------------------------------------
// Session id last. 1 when the session check fails or the session holds no
// data share (nothing written, nothing sent). A getter returns 0 once the
// data share was reached, with the value written (the fallback when the read
// failed); VtxMt_GetEmailCfg and VtxMt_GetMtcBannerInfoCfg return the
// getter's own result. A null out pointer returns 1.

#define MT_DSG_REC(name, key, msg, rec, preset, br) u32 VtxMt_##name(rec* ptOut, u32 dwSessionId);
#define MT_DSG_BOOL(name, key, br) u32 VtxMt_##name(BOOL32* pbOut, u32 dwSessionId);
#define MT_DSG_U32(name, key, fb, br) u32 VtxMt_##name(u32* pdwOut, u32 dwSessionId);
#define MT_DSG_OWN(name, key, msg, br)
#include "mtbaseapi/mtdsgetters.def"
#undef MT_DSG_REC
#undef MT_DSG_BOOL
#undef MT_DSG_U32
#undef MT_DSG_OWN
u32 VtxMt_GetPlayAniSoundInIdleCfg_2(BOOL32* pbOut, u32 dwSessionId);
u32 VtxMt_GetStaticPicCfg(BOOL32* pbOut, u32 dwSessionId);
u32 VtxMt_GetEmailCfg(char* pchBuf, u8 byLen, u32 dwSessionId);
u32 VtxMt_GetH323CallingPortRt(u16* pwOut, u32 dwSessionId);
u32 VtxMt_GetDispModeCfg(u32* pdwOut, u32 dwSessionId);
u32 VtxMt_GetMtcBannerInfoCfg(TMTBannerInfoList_Api* ptOut, u32 dwSessionId);
u32 VtxMt_GetCsvRt(TNetAddr_Api* ptOut, u32 dwSessionId);
u32 VtxMt_GetCommEnableListCfg(s32 nIndex, BOOL32* pbOut, u32 dwSessionId);
u32 VtxMt_GetDCSServerStateRt(TDCSSrvState_Api* ptOut, u32 dwSessionId);

#define MT_DSS_REC(op, msg, rec, body, log, br) u32 VtxMt_##op(const rec* ptRec, u32 dwSessionId);
#define MT_DSS_RECV(op, msg, rec, body, log, br) u32 VtxMt_##op(rec tRec, u32 dwSessionId);
#define MT_DSS_U32(op, msg, log, br) u32 VtxMt_##op(u32 dwValue, u32 dwSessionId);
#define MT_DSS_BOOL(op, msg, log, br) u32 VtxMt_##op(BOOL32 bValue, u32 dwSessionId);
#define MT_DSS_PU32_VAL(op) u32 VtxMt_##op(u32 dwValue, u32 dwSessionId);
#define MT_DSS_PU32_COPY(op) u32 VtxMt_##op(const u32* pdwValue, u32 dwSessionId);
#define MT_DSS_PU32_PASS(op) u32 VtxMt_##op(const u32* pdwValue, u32 dwSessionId);
#define MT_DSS_PU32(op, msg, form, log, br) MT_DSS_PU32_##form(op)
#define MT_DSS_PBOOL(op, msg, log, br) u32 VtxMt_##op(const BOOL32* pbValue, u32 dwSessionId);
#define MT_DSS_TEXT(op, msg, log, br) u32 VtxMt_##op(const char* pchText, u32 dwSessionId);
#define MT_DSS_OWN(op, msg, br)
#include "mtbaseapi/mtdssetters.def"
#undef MT_DSS_REC
#undef MT_DSS_RECV
#undef MT_DSS_U32
#undef MT_DSS_BOOL
#undef MT_DSS_PU32_VAL
#undef MT_DSS_PU32_COPY
#undef MT_DSS_PU32_PASS
#undef MT_DSS_PU32
#undef MT_DSS_PBOOL
#undef MT_DSS_TEXT
#undef MT_DSS_OWN
u32 VtxMt_SetPlayAniSoundInIdleCfgCmd_2(BOOL32 bValue, u32 dwSessionId);
u32 VtxMt_HD_SetMtcBannerInfoCfgCmd_2(const TMTBannerInfoList_Api* ptRec, u32 dwSessionId);
u32 VtxMt_SetStaticPicCfgCmd(BOOL32 bSend, const char* pchPicPath, u32 dwSessionId);
u32 VtxMt_SetCallProtocolCfgCmd(u32 emProtocol, u32 dwSessionId);
u32 VtxMt_SetConfEncryptTypeCfgCmd(u32 emEncrypt, u32 dwSessionId);
u32 VtxMt_HD_SetDispModeCfgCmd(u32 emShowMode, u32 dwSessionId);
u32 VtxMt_SetVidImgParamCmd(s32 n1, s32 n2, s32 n3, s32 n4, u32 dwSessionId);
u32 VtxMt_HD_SetFastCallListCfgCmd(const TFastCallList_Api* ptList, u32 dwSessionId);
u32 VtxMt_SetCommEnableCmd(u32 dwEvent, BOOL32 bEnable, u32 dwSessionId);

// Remote requests: 1 also for a session in local mode (its data share is not
// the remote one); nothing is sent then.
#define MT_DSR(op, req, ev, br) u32 VtxMt_##op(u32 dwSessionId);
#define MT_DSR_OWN(op, req, ev, br)
#include "mtbaseapi/mtdsrequests.def"
#undef MT_DSR
#undef MT_DSR_OWN
u32 VtxMt_GetVidImgParamReq(s32 n1, s32 n2, s32 n3, u32 dwSessionId);

#endif  // MTBASEAPI_MTDATASHARE_H
