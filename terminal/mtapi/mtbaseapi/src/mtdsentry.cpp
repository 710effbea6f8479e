// The flat entry points of the data share and of the remote data share's
// requests, their tables, and the remote data share's requests. Each entry
// point is the frame of MtDsCall around one operation.
#include <memory>
#include <string>
#include <vector>

#include "mtapipb.h"
#include "mtapiutil.h"
#include "mtbaseapi/mtdatashare.h"
#include "mtlog/mtlog.h"

namespace {

// Check the session, take its function set from the snapshot, ask it for
// the interface, call, release. 1 when any step fails (nothing called).
template <class I, class F>
u32 MtDsCall(u32 dwSessionId, const TMtApiGuid& tIID, F&& fn) {
  // The reason for a refusal is lost on purpose of the frame's contract: not initialised and
  // unknown session both come out as 1.
  if (MtApiCheckSession(dwSessionId) != 0) return 1;
  // Keep this pointer until the end of the call. The snapshot holds a reference on each of its
  // function sets, so pcFSet stays valid even if another thread destroys the session meanwhile.
  // The session may also have gone since the check above, which is why the lookup is tested again.
  std::shared_ptr<const CMtApiSessionSnap> ptSnap = MtApiSessionSnapshot();
  IMtFSet* pcFSet = ptSnap ? ptSnap->Find(dwSessionId) : nullptr;
  if (pcFSet == nullptr) {
    NexPrintf(1, 0, "[MTAPI_DATASHARE_PROCESS_BGN] pcIMtFSet is NULL,return\n");
    return 1;
  }
  // The interface comes with a reference, given back by the Release below; fn must not keep the
  // pointer without one of its own.
  I* pcIf = MtApiQuery<I>(pcFSet, tIID, 0);
  if (pcIf == nullptr) return 1;
  // This path does not take the API lock, so calls on several threads can be inside fn at the same
  // time. What fn returns is handed on unchanged, so a 1 may come from the operation as well as
  // from the frame.
  const u32 dwRet = fn(pcIf);
  pcIf->Release();
  return dwRet;
}

// Runs fn on the session's local data share. The interface type and the class id have to name the
// same thing, which is why they are paired here and not at each entry point.
template <class F>
u32 Ds(u32 dwSessionId, F&& fn) {
  return MtDsCall<IMtDataShare>(dwSessionId, MtIID(emMtCls_LocDataShare), fn);
}

// The same for the remote data share, whose operations are requests.
template <class F>
u32 Rmt(u32 dwSessionId, F&& fn) {
  return MtDsCall<IMtRmtDataShare>(dwSessionId, MtIID(emMtCls_RmtDataShare), fn);
}

// An out value written by the getter's result.
template <class T, class F>
u32 DsOut(T* ptOut, u32 dwSessionId, F&& fn) {
  // A null pointer is refused before the session is looked at. On any failure the caller's
  // variable keeps its old value, since only the lambda writes it.
  if (ptOut == nullptr) return 1;
  return Ds(dwSessionId, [&](IMtDataShare* p) {
    *ptOut = fn(p);
    // The getter's value went to *ptOut, so the code says only that the getter was reached, not
    // what it found.
    return 0u;
  });
}

}  // namespace

// ---- Getters -------------------------------------------------------------------------------

#define MT_DSG_REC(name, key, msg, rec, preset, br)                           \
  u32 VtxMt_##name(rec* ptOut, u32 dwSessionId) {                             \
    if (ptOut == nullptr) return 1;                                           \
    return Ds(dwSessionId, [&](IMtDataShare* p) {                             \
      p->name(ptOut);                                                         \
      return 0u;                                                              \
    });                                                                       \
  }
// The list in mtdsgetters.def is included twice, here for the functions and further down for the
// table rows. Each macro takes all columns of its kind of line and uses those it needs; key and br
// matter only to the table.
#define MT_DSG_BOOL(name, key, br)                                            \
  u32 VtxMt_##name(BOOL32* pbOut, u32 dwSessionId) {                          \
    return DsOut(pbOut, dwSessionId, [](IMtDataShare* p) { return p->name(); }); \
  }
#define MT_DSG_U32(name, key, fb, br)                                          \
  u32 VtxMt_##name(u32* pdwOut, u32 dwSessionId) {                             \
    return DsOut(pdwOut, dwSessionId, [](IMtDataShare* p) { return p->name(); }); \
  }
// Empty, but it must exist: the list also names the getters of their own shape, which are written
// out by hand below.
#define MT_DSG_OWN(name, key, msg, br)
#include "mtbaseapi/mtdsgetters.def"
#undef MT_DSG_REC
#undef MT_DSG_BOOL
#undef MT_DSG_U32
#undef MT_DSG_OWN

// A second name for the same getter, with a table row of its own.
u32 VtxMt_GetPlayAniSoundInIdleCfg_2(BOOL32* pbOut, u32 dwSessionId) {
  return VtxMt_GetPlayAniSoundInIdleCfg(pbOut, dwSessionId);
}
u32 VtxMt_GetStaticPicCfg(BOOL32* pbOut, u32 dwSessionId) {
  return DsOut(pbOut, dwSessionId, [](IMtDataShare* p) { return p->GetStaticPicCfg(); });
}
// Returns the getter's own code, unlike the entry points built on DsOut, so a result other than 0
// need not mean that the session was missing. The length is a u8, so at most 255 bytes can be
// announced.
u32 VtxMt_GetEmailCfg(char* pchBuf, u8 byLen, u32 dwSessionId) {
  if (pchBuf == nullptr) return 1;
  return Ds(dwSessionId, [&](IMtDataShare* p) { return p->GetEmailCfg(pchBuf, byLen); });
}
u32 VtxMt_GetH323CallingPortRt(u16* pwOut, u32 dwSessionId) {
  return DsOut(pwOut, dwSessionId, [](IMtDataShare* p) { return p->GetH323CallingPortRt(); });
}
u32 VtxMt_GetDispModeCfg(u32* pdwOut, u32 dwSessionId) {
  return DsOut(pdwOut, dwSessionId, [](IMtDataShare* p) { return p->GetDispModeCfg(); });
}
// Here too the getter's own code comes back, not a fixed 0.
u32 VtxMt_GetMtcBannerInfoCfg(TMTBannerInfoList_Api* ptOut, u32 dwSessionId) {
  if (ptOut == nullptr) return 1;
  return Ds(dwSessionId, [&](IMtDataShare* p) { return p->GetMtcBannerInfoCfg(ptOut); });
}
u32 VtxMt_GetCsvRt(TNetAddr_Api* ptOut, u32 dwSessionId) {
  if (ptOut == nullptr) return 1;
  return Ds(dwSessionId, [&](IMtDataShare* p) {
    p->GetCsvRt(ptOut);
    return 0u;
  });
}
u32 VtxMt_GetCommEnableListCfg(s32 nIndex, BOOL32* pbOut, u32 dwSessionId) {
  return DsOut(pbOut, dwSessionId, [nIndex](IMtDataShare* p) { return p->GetCommEnableListCfg(nIndex); });
}
u32 VtxMt_GetDCSServerStateRt(TDCSSrvState_Api* ptOut, u32 dwSessionId) {
  if (ptOut == nullptr) return 1;
  return Ds(dwSessionId, [&](IMtDataShare* p) {
    p->GetDCSServerStateRt(ptOut);
    return 0u;
  });
}

// ---- Commands ------------------------------------------------------------------------------

#define MT_DSS_REC(op, msg, rec, body, log, br)                                   \
  u32 VtxMt_##op(const rec* ptRec, u32 dwSessionId) {                             \
    return Ds(dwSessionId, [&](IMtDataShare* p) { return p->op(ptRec); });        \
  }
// The record comes by value, so there is no null case, and the table row has no null call for it.
// The method gets the address of this copy, which ends with the call.
#define MT_DSS_RECV(op, msg, rec, body, log, br)                                  \
  u32 VtxMt_##op(rec tRec, u32 dwSessionId) {                                     \
    return Ds(dwSessionId, [&](IMtDataShare* p) { return p->op(&tRec); });        \
  }
#define MT_DSS_U32(op, msg, log, br)                                              \
  u32 VtxMt_##op(u32 dwValue, u32 dwSessionId) {                                  \
    return Ds(dwSessionId, [&](IMtDataShare* p) { return p->op(dwValue); });      \
  }
#define MT_DSS_BOOL(op, msg, log, br)                                             \
  u32 VtxMt_##op(BOOL32 bValue, u32 dwSessionId) {                                \
    return Ds(dwSessionId, [&](IMtDataShare* p) { return p->op(bValue); });       \
  }
// The methods behind these take a pointer, but the entry points have three shapes. VAL takes a
// number and passes the address of its parameter, COPY refuses null and passes a copy, and PASS
// hands the caller's pointer on and leaves null to the method.
#define MT_DSS_PU32_VAL(op)                                                       \
  u32 VtxMt_##op(u32 dwValue, u32 dwSessionId) {                                  \
    return Ds(dwSessionId, [&](IMtDataShare* p) { return p->op(&dwValue); });     \
  }
// The value is read once, before the session is looked up, so a later change to the caller's
// variable does not reach the method.
#define MT_DSS_PU32_COPY(op)                                                      \
  u32 VtxMt_##op(const u32* pdwValue, u32 dwSessionId) {                          \
    if (pdwValue == nullptr) return 1;                                            \
    const u32 dwCopy = *pdwValue;                                                 \
    return Ds(dwSessionId, [&](IMtDataShare* p) { return p->op(&dwCopy); });      \
  }
#define MT_DSS_PU32_PASS(op)                                                      \
  u32 VtxMt_##op(const u32* pdwValue, u32 dwSessionId) {                          \
    return Ds(dwSessionId, [&](IMtDataShare* p) { return p->op(pdwValue); });     \
  }
// Chooses the shape by pasting the list's form column: COPY in a line gives MT_DSS_PU32_COPY(op).
// A new form needs a macro here and two more for the table.
#define MT_DSS_PU32(op, msg, form, log, br) MT_DSS_PU32_##form(op)
#define MT_DSS_PBOOL(op, msg, log, br)                                            \
  u32 VtxMt_##op(const BOOL32* pbValue, u32 dwSessionId) {                        \
    return Ds(dwSessionId, [&](IMtDataShare* p) { return p->op(pbValue); });      \
  }
#define MT_DSS_TEXT(op, msg, log, br)                                             \
  u32 VtxMt_##op(const char* pchText, u32 dwSessionId) {                          \
    return Ds(dwSessionId, [&](IMtDataShare* p) { return p->op(pchText); });      \
  }
// Empty for the same reason as its getter counterpart: these commands follow by hand.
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

// Another name for the same command; both send one message.
u32 VtxMt_SetPlayAniSoundInIdleCfgCmd_2(BOOL32 bValue, u32 dwSessionId) {
  return VtxMt_SetPlayAniSoundInIdleCfgCmd(bValue, dwSessionId);
}
u32 VtxMt_HD_SetMtcBannerInfoCfgCmd_2(const TMTBannerInfoList_Api* ptRec, u32 dwSessionId) {
  return VtxMt_HD_SetMtcBannerInfoCfgCmd(ptRec, dwSessionId);
}
// The path is not checked here, so null reaches the method together with bSend.
u32 VtxMt_SetStaticPicCfgCmd(BOOL32 bSend, const char* pchPicPath, u32 dwSessionId) {
  return Ds(dwSessionId, [&](IMtDataShare* p) { return p->SetStaticPicCfgCmd(bSend, pchPicPath); });
}
u32 VtxMt_SetCallProtocolCfgCmd(u32 emProtocol, u32 dwSessionId) {
  return Ds(dwSessionId, [&](IMtDataShare* p) { return p->SetCallProtocolCfgCmd(emProtocol); });
}
u32 VtxMt_SetConfEncryptTypeCfgCmd(u32 emEncrypt, u32 dwSessionId) {
  return Ds(dwSessionId, [&](IMtDataShare* p) { return p->SetConfEncryptTypeCfgCmd(emEncrypt); });
}
u32 VtxMt_HD_SetDispModeCfgCmd(u32 emShowMode, u32 dwSessionId) {
  return Ds(dwSessionId, [&](IMtDataShare* p) { return p->HD_SetDispModeCfgCmd(emShowMode); });
}
u32 VtxMt_SetVidImgParamCmd(s32 n1, s32 n2, s32 n3, s32 n4, u32 dwSessionId) {
  return Ds(dwSessionId, [&](IMtDataShare* p) { return p->SetVidImgParamCmd(n1, n2, n3, n4); });
}
u32 VtxMt_HD_SetFastCallListCfgCmd(const TFastCallList_Api* ptList, u32 dwSessionId) {
  // The method takes a reference, so null has to be stopped before the pointer is dereferenced.
  if (ptList == nullptr) return 1;
  return Ds(dwSessionId, [&](IMtDataShare* p) { return p->HD_SetFastCallListCfgCmd(*ptList); });
}
u32 VtxMt_SetCommEnableCmd(u32 dwEvent, BOOL32 bEnable, u32 dwSessionId) {
  return Ds(dwSessionId, [&](IMtDataShare* p) { return p->SetCommEnableCmd(dwEvent, bEnable); });
}

// ---- Remote requests ---------------------------------------------------------------------

#define MT_DSR(op, req, ev, br) \
  u32 VtxMt_##op(u32 dwSessionId) { return Rmt(dwSessionId, [](IMtRmtDataShare* p) { return p->op(); }); }
// Skips GetVidImgParamReq's kind of line: a request with arguments does not fit the macro and is
// written out below.
#define MT_DSR_OWN(op, req, ev, br)
#include "mtbaseapi/mtdsrequests.def"
#undef MT_DSR
#undef MT_DSR_OWN

u32 VtxMt_GetVidImgParamReq(s32 n1, s32 n2, s32 n3, u32 dwSessionId) {
  return Rmt(dwSessionId, [&](IMtRmtDataShare* p) { return p->GetVidImgParamReq(n1, n2, n3); });
}

// The same list now defines the methods that the entry points above call, so the name and the
// request id of an operation stand in one place.
#define MT_DSR(op, req, ev, br) \
  u32 IMtRmtDataShare::op() { return PostRequest(req); }
#define MT_DSR_OWN(op, req, ev, br)
#include "mtbaseapi/mtdsrequests.def"
#undef MT_DSR
#undef MT_DSR_OWN

// Three bodies of one type, told apart only by position. The array must outlive PostCmd, which is
// given the addresses of its elements.
u32 IMtRmtDataShare::GetVidImgParamReq(s32 n1, s32 n2, s32 n3) {
  mt::TS32 at[3];
  at[0].set_value(n1);
  at[1].set_value(n2);
  at[2].set_value(n3);
  return PostCmd("Ev_MT_BLL_GetVidImgParam_Req", {&at[0], &at[1], &at[2]});
}

// Sends the id alone, without a body; requests with arguments call PostCmd themselves.
u32 IMtRmtDataShare::PostRequest(const char* pchReq) { return PostCmd(pchReq); }

// ---- Tables --------------------------------------------------------------------------------

namespace {

// Zero arguments for the rows' callers; records on the heap (some are far
// larger than a stack should hold).
template <class R>
std::unique_ptr<R> ZeroRec() {
  // The parentheses matter: new R() clears a plain record, while new R would leave its content
  // undefined.
  return std::unique_ptr<R>(new R());
}

// Lets a table row call a getter of its own shape by name. The text comes from the list's name
// column through the row macro, so it must match letter for letter; an unknown name gives 1, the
// same as a failed call. The values read are thrown away, as only the code counts.
u32 CallOwnGetter(const std::string& strName, u32 s) {
  BOOL32 b = 0;
  u32 d = 0;
  u16 w = 0;
  if (strName == "GetStaticPicCfg") return VtxMt_GetStaticPicCfg(&b, s);
  if (strName == "GetEmailCfg") {
    // The size passes through a u8 parameter, so MT_DS_EMAIL_LEN has to stay at 255 or below; 256
    // would arrive as 0.
    char ach[MT_DS_EMAIL_LEN] = {};
    VtxMt_GetEmailCfg(ach, sizeof(ach), s);
    // Reached or not, as for every getter: a missing address is not a frame failure.
    return MtApiCheckSession(s) == 0 ? 0 : 1;
  }
  if (strName == "GetH323CallingPortRt") return VtxMt_GetH323CallingPortRt(&w, s);
  if (strName == "GetDispModeCfg") return VtxMt_GetDispModeCfg(&d, s);
  if (strName == "GetMtcBannerInfoCfg") {
    auto p = ZeroRec<TMTBannerInfoList_Api>();
    VtxMt_GetMtcBannerInfoCfg(p.get(), s);
    // As for the mail address, the getter's own code is dropped and the session is checked again,
    // so an empty banner list does not look like a call that never arrived.
    return MtApiCheckSession(s) == 0 ? 0 : 1;
  }
  if (strName == "GetCsvRt") {
    TNetAddr_Api t{};
    return VtxMt_GetCsvRt(&t, s);
  }
  if (strName == "GetCommEnableListCfg") return VtxMt_GetCommEnableListCfg(0, &b, s);
  if (strName == "GetDCSServerStateRt") {
    TDCSSrvState_Api t{};
    return VtxMt_GetDCSServerStateRt(&t, s);
  }
  return 1;
}

// The getters of their own shape with a null out pointer (the comm-enable
// one for index 0).
u32 CallOwnGetterNull(const std::string& strName, u32 s) {
  if (strName == "GetStaticPicCfg") return VtxMt_GetStaticPicCfg(nullptr, s);
  if (strName == "GetEmailCfg") return VtxMt_GetEmailCfg(nullptr, MT_DS_EMAIL_LEN, s);
  if (strName == "GetH323CallingPortRt") return VtxMt_GetH323CallingPortRt(nullptr, s);
  if (strName == "GetDispModeCfg") return VtxMt_GetDispModeCfg(nullptr, s);
  if (strName == "GetMtcBannerInfoCfg") return VtxMt_GetMtcBannerInfoCfg(nullptr, s);
  if (strName == "GetCsvRt") return VtxMt_GetCsvRt(nullptr, s);
  if (strName == "GetCommEnableListCfg") return VtxMt_GetCommEnableListCfg(0, nullptr, s);
  if (strName == "GetDCSServerStateRt") return VtxMt_GetDCSServerStateRt(nullptr, s);
  return 1;
}

// The protobuf types of a command's bodies, separated by commas and in the order in which they are
// sent: SetCommEnableCmd has a TU32 and then a TBOOL32. The strings are literals, so the table may
// keep the pointers. An unknown name gives an empty text.
const char* OwnBodies(const std::string& strName) {
  if (strName == "SetStaticPicCfgCmd") return "mt.TStaticPicCfg";
  if (strName == "SetCallProtocolCfgCmd") return "mt.TMTCallerProtocol";
  if (strName == "SetConfEncryptTypeCfgCmd") return "mt.TMTEncryptType";
  if (strName == "HD_SetDispModeCfgCmd") return "mt.TMTVideoShowMode";
  if (strName == "SetVidImgParamCmd") return "mt.TS32,mt.TS32,mt.TS32,mt.TS32";
  if (strName == "HD_SetFastCallListCfgCmd") return "mt.TFastCallList";
  if (strName == "SetCommEnableCmd") return "mt.TU32,mt.TBOOL32";
  return "";
}

// The command counterpart of CallOwnGetter, with zero or empty arguments. A command of its own
// shape that is added to the list needs a line here and in OwnBodies, and one in
// CallOwnCommandNull if it takes a pointer.
u32 CallOwnCommand(const std::string& strName, u32 s) {
  if (strName == "SetStaticPicCfgCmd") return VtxMt_SetStaticPicCfgCmd(0, "", s);
  if (strName == "SetCallProtocolCfgCmd") return VtxMt_SetCallProtocolCfgCmd(0, s);
  if (strName == "SetConfEncryptTypeCfgCmd") return VtxMt_SetConfEncryptTypeCfgCmd(0, s);
  // Zero is no display mode: the first defined one.
  if (strName == "HD_SetDispModeCfgCmd") return VtxMt_HD_SetDispModeCfgCmd(1, s);
  if (strName == "SetVidImgParamCmd") return VtxMt_SetVidImgParamCmd(0, 0, 0, 0, s);
  if (strName == "HD_SetFastCallListCfgCmd") {
    // A zeroed record stands for an empty list; a null pointer would be refused before the command
    // is reached.
    auto p = ZeroRec<TFastCallList_Api>();
    return VtxMt_HD_SetFastCallListCfgCmd(p.get(), s);
  }
  if (strName == "SetCommEnableCmd") return VtxMt_SetCommEnableCmd(0, 0, s);
  return 1;
}

// The commands of their own shape that take a pointer, with null.
u32 CallOwnCommandNull(const std::string& strName, u32 s) {
  // The two differ in where null is met: the picture path goes through to the method, while the
  // fast call list is refused by its entry point.
  if (strName == "SetStaticPicCfgCmd") return VtxMt_SetStaticPicCfgCmd(1, nullptr, s);
  if (strName == "HD_SetFastCallListCfgCmd") return VtxMt_HD_SetFastCallListCfgCmd(nullptr, s);
  return 1;
}
// Compares two texts at compile time, by recursion in a single return. "ab" against "abc" matches
// twice, then compares the end mark with 'c' and gives false. Equal end marks stop the recursion,
// so neither text is read beyond its end.
constexpr bool SameText(const char* a, const char* b) {
  return *a == *b && (*a == '\0' || SameText(a + 1, b + 1));
}
// Decides whether a row gets a null call at all. It must name the same commands as
// CallOwnCommandNull: one missing here has no null call in its row, and one missing there would
// answer 1 without calling anything.
constexpr bool OwnCommandTakesPointer(const char* pchName) {
  return SameText(pchName, "SetStaticPicCfgCmd") || SameText(pchName, "HD_SetFastCallListCfgCmd");
}
// Gives the null pointer in the row macro a type. Both arms of the conditional must agree, so the
// lambda is turned into a function pointer with a leading plus and the other arm is cast to this.
typedef u32 (*TMtDsCall)(u32);

// Constant data: no row is built on a stack.
const TMtDsEntryRow g_atEntryRows[] = {
#define MT_DSG_ROW(name, key, br, call, callnull)                                              \
  {"VtxMt_" #name, emMtDsGetter, br, key, "", [](u32 s) -> u32 { call; }, [](u32 s) -> u32 { callnull; }},
#define MT_DSG_REC(name, key, msg, rec, preset, br)                                     \
  MT_DSG_ROW(name, key, br, auto p = ZeroRec<rec>(); return VtxMt_##name(p.get(), s), \
             return VtxMt_##name(nullptr, s))
#define MT_DSG_BOOL(name, key, br) \
  MT_DSG_ROW(name, key, br, BOOL32 b = 0; return VtxMt_##name(&b, s), return VtxMt_##name(nullptr, s))
#define MT_DSG_U32(name, key, fb, br) \
  MT_DSG_ROW(name, key, br, u32 d = 0; return VtxMt_##name(&d, s), return VtxMt_##name(nullptr, s))
#define MT_DSG_OWN(name, key, msg, br) \
  MT_DSG_ROW(name, key, br, return CallOwnGetter(#name, s), return CallOwnGetterNull(#name, s))
#include "mtbaseapi/mtdsgetters.def"
#undef MT_DSG_ROW
#undef MT_DSG_REC
#undef MT_DSG_BOOL
#undef MT_DSG_U32
#undef MT_DSG_OWN
    {"VtxMt_GetPlayAniSoundInIdleCfg_2", emMtDsGetter, 0, "emMt_Cfg_PlayAniSoundInIdle", "",
                  [](u32 s) -> u32 {
                    // Receives the value for the length of the call and is then dropped.
                    BOOL32 b = 0;
                    return VtxMt_GetPlayAniSoundInIdleCfg_2(&b, s);
                  },
                  [](u32 s) -> u32 { return VtxMt_GetPlayAniSoundInIdleCfg_2(nullptr, s); }},
#define MT_DSS_ROW(op, msg, br, bodies, call, callnull) \
  {"VtxMt_" #op, emMtDsCommand, br, msg, bodies, [](u32 s) -> u32 { call; }, callnull},
#define MT_DSS_NULL(op) [](u32 s) -> u32 { return VtxMt_##op(nullptr, s); }
#define MT_DSS_REC(op, msg, rec, body, log, br)                                                  \
  MT_DSS_ROW(op, msg, br, "mt." #body, auto p = ZeroRec<rec>(); return VtxMt_##op(p.get(), s), \
             MT_DSS_NULL(op))
#define MT_DSS_RECV(op, msg, rec, body, log, br) \
  MT_DSS_ROW(op, msg, br, "mt." #body, auto p = ZeroRec<rec>(); return VtxMt_##op(*p, s), nullptr)
#define MT_DSS_U32(op, msg, log, br) MT_DSS_ROW(op, msg, br, "mt.TU32", return VtxMt_##op(0, s), nullptr)
#define MT_DSS_BOOL(op, msg, log, br) MT_DSS_ROW(op, msg, br, "mt.TBOOL32", return VtxMt_##op(0, s), nullptr)
#define MT_DSS_PU32_VAL(op) return VtxMt_##op(0, s)
#define MT_DSS_PU32_COPY(op) const u32 d = 0; return VtxMt_##op(&d, s)
#define MT_DSS_PU32_PASS(op) const u32 d = 0; return VtxMt_##op(&d, s)
#define MT_DSS_PU32_NULL_VAL(op) nullptr
#define MT_DSS_PU32_NULL_COPY(op) MT_DSS_NULL(op)
#define MT_DSS_PU32_NULL_PASS(op) MT_DSS_NULL(op)
#define MT_DSS_PU32(op, msg, form, log, br) \
  MT_DSS_ROW(op, msg, br, "mt.TU32", MT_DSS_PU32_##form(op), MT_DSS_PU32_NULL_##form(op))
#define MT_DSS_PBOOL(op, msg, log, br) \
  MT_DSS_ROW(op, msg, br, "mt.TBOOL32", const BOOL32 b = 0; return VtxMt_##op(&b, s), MT_DSS_NULL(op))
#define MT_DSS_TEXT(op, msg, log, br) \
  MT_DSS_ROW(op, msg, br, "mt.TString", return VtxMt_##op("", s), MT_DSS_NULL(op))
#define MT_DSS_OWN(op, msg, br)                                                               \
  MT_DSS_ROW(op, msg, br, OwnBodies(#op), return CallOwnCommand(#op, s),                      \
             OwnCommandTakesPointer(#op) ? +[](u32 s) -> u32 { return CallOwnCommandNull(#op, s); } \
                                         : static_cast<TMtDsCall>(nullptr))
#include "mtbaseapi/mtdssetters.def"
#undef MT_DSS_ROW
#undef MT_DSS_NULL
#undef MT_DSS_PU32_NULL_VAL
#undef MT_DSS_PU32_NULL_COPY
#undef MT_DSS_PU32_NULL_PASS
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
    {"VtxMt_SetPlayAniSoundInIdleCfgCmd_2", emMtDsCommand, 0, "Ev_MT_BLL_SetPlayAniSoundInIdleCfg_Cmd",
     "mt.TBOOL32", [](u32 s) -> u32 { return VtxMt_SetPlayAniSoundInIdleCfgCmd_2(0, s); }, nullptr},
    {"VtxMt_HD_SetMtcBannerInfoCfgCmd_2", emMtDsCommand, 0, "Ev_MT_BLL_HD_SetMtcBannerInfoCfg_Cmd",
                  "mt.TMTBannerInfoList", [](u32 s) -> u32 {
                    // On the heap like the other records; the pointer frees it after the call has
                    // returned.
                    auto p = ZeroRec<TMTBannerInfoList_Api>();
                    return VtxMt_HD_SetMtcBannerInfoCfgCmd_2(p.get(), s);
                  },
                  [](u32 s) -> u32 { return VtxMt_HD_SetMtcBannerInfoCfgCmd_2(nullptr, s); }},
};

// Gives the request the one-argument shape that a table row needs. The name is fixed by the row
// macro, which pastes Call in front of the operation. The three values differ and one is negative,
// so the bodies can be told apart by order and by sign.
u32 CallGetVidImgParamReq(u32 s) { return VtxMt_GetVidImgParamReq(3, -1, 7, s); }

// One row for each line of the request list, in its order. Plain requests already take just a
// session, so their entry points are stored directly, without a lambda in between.
const TMtDsReqRow g_atReqRows[] = {
#define MT_DSR(op, req, ev, br) {"VtxMt_" #op, req, ev, br, &VtxMt_##op},
#define MT_DSR_OWN(op, req, ev, br) {"VtxMt_" #op, req, ev, br, &Call##op},
#include "mtbaseapi/mtdsrequests.def"
#undef MT_DSR
#undef MT_DSR_OWN
};

}  // namespace

// Taken from the array itself, so a line added to a list, or a row added by hand, needs no change
// here.
u32 MtDsEntryCount() { return sizeof(g_atEntryRows) / sizeof(g_atEntryRows[0]); }
// An index past the end gives null, so a caller may count up until null. The index is unsigned, so
// a -1 passed in becomes a very large number and gives null too. The row is constant data and is
// not to be freed.
const TMtDsEntryRow* MtDsEntryAt(u32 dwIndex) {
  return dwIndex < MtDsEntryCount() ? &g_atEntryRows[dwIndex] : nullptr;
}
u32 MtDsReqCount() { return sizeof(g_atReqRows) / sizeof(g_atReqRows[0]); }
// The same bounds rule as MtDsEntryAt, for the request table.
const TMtDsReqRow* MtDsReqAt(u32 dwIndex) { return dwIndex < MtDsReqCount() ? &g_atReqRows[dwIndex] : nullptr; }
