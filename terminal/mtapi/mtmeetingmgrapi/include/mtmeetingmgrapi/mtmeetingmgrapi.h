// The meeting-management module of the terminal API: meetings, rooms,
// notifications, the push server, the platform account token, the
// virtual-conference queries, templates, booked and instant conferences,
// recordings and the cloud meeting's creation and end. One CMtMeetingCtrl
// per session turns the requests below into "Ev_MT_BLL_..._Req" messages on the bus and the
// answers into observer events 4028 to 4155.
//
// Entry points take the operation's argument and then the session id. They
// return 1 when the module is not created, the session has no function set
// or the member is missing, and nothing is sent then; otherwise the result
// of the post: 0, 10400009 (the envelope exceeds 65,535 bytes), 10400010
// (the post failed) or 1 (no route). A null record or text, and a text that
// fills its record's array without a terminator, give 1 and send nothing;
// the two personal-template records (MTMG_FNULL0) give 0 for a null record.
// They run on the caller's thread and take no lock.
#ifndef MTMEETINGMGRAPI_MTMEETINGMGRAPI_H
#define MTMEETINGMGRAPI_MTMEETINGMGRAPI_H

#include "mtmeetingmgrapi/mtmodframe.h"

#define MTMEETINGMGRAPI_VERSION "mtmeetingmgrapi-1.1.20140317"
#define MT_MG_LOG_TAG "MDL_MTAPI_MG"

constexpr TMtApiGuid MT_CLSID_MGAPI = mtapiid::FromGuidText("56560D5A-C239-4383-BEF0-91C62200A13D");
constexpr TMtApiGuid MT_CLSID_MGFSET = mtapiid::FromGuidText("CE192EFA-4E8F-4452-ABC4-6A07B5A3ECED");
constexpr TMtApiGuid MT_CLSID_MEETINGCTRL = mtapiid::FromGuidText("616DD671-BC5C-48A6-8D94-BD90FBEFF76C");
constexpr TMtApiGuid MT_IID_MEETINGCTRL = mtapiid::FromGuidText("DF651724-31FA-4B1B-9C20-3C0BFFF7551D");

// The interface the entry points ask a session's function set for.
class IMtMeetingCtrl : public IMtApiIF {
 public:
#define MTMG_REC(op, R, M, name, log) virtual u32 op(const R* ptReq) = 0;
#define MTMG_RECX(op, R, M, name, log, flags) virtual u32 op(const R* ptReq) = 0;
// Records reach hundreds of kilobytes: never copied inside.
#define MTMG_VAL(op, R, M, name, log) virtual u32 op(const R& tReq) = 0;
#define MTMG_VALX(op, R, M, name, log, flags) virtual u32 op(const R& tReq) = 0;
#define MTMG_ID(op, name, log) virtual u32 op(u32 dwId) = 0;
#define MTMG_TEXT(op, M, name, log) virtual u32 op(const char* pchText) = 0;
#define MTMG_TEXTX(op, M, name, log, flags) virtual u32 op(const char* pchText) = 0;
#define MTMG_CHECKED(op, name, log, event, refusal, errline) virtual u32 op(const char* pchText) = 0;
#define MTMG_TEXT2(op, name, log) virtual u32 op(const char* pchFirst, const char* pchSecond) = 0;
#define MTMG_NONE(op, name, log) virtual u32 op() = 0;
#define MTMG_ENUM(op, name, log) virtual u32 op(const u32* pemType) = 0;
#include "mtmeetingmgrapi/mtmgrequests.def"
#undef MTMG_RECX
#undef MTMG_VALX
#undef MTMG_TEXTX
#undef MTMG_CHECKED
#undef MTMG_TEXT2
#undef MTMG_REC
#undef MTMG_VAL
#undef MTMG_ID
#undef MTMG_TEXT
#undef MTMG_NONE
#undef MTMG_ENUM
  virtual void RegisterMsgHandlers() = 0;
};

// ---- Module ------------------------------------------------------------------------------

// 0 when created (also when it already is: nothing changes); 10500015 on the
// thread that holds the API lock (the observer); otherwise the failing
// step's code. Every session already open gets its function set.
u32 VtxMt_MGCreateInstance();
// 0; 10500001 when not created; 10500015 on the lock-holding thread.
u32 VtxMt_MGDestoryInstance();
// 1 when created, else 0. Takes no lock.
u32 VtxMt_MGIsCreated();

// ---- Per-session entry points ---------------------------------------------------------------

#define MTMG_REC(op, R, M, name, log) u32 VtxMt_##op(const R* ptReq, u32 dwSessionId);
#define MTMG_RECX(op, R, M, name, log, flags) u32 VtxMt_##op(const R* ptReq, u32 dwSessionId);
#define MTMG_VAL(op, R, M, name, log) u32 VtxMt_##op(R tReq, u32 dwSessionId);
#define MTMG_VALX(op, R, M, name, log, flags) u32 VtxMt_##op(R tReq, u32 dwSessionId);
#define MTMG_ID(op, name, log) u32 VtxMt_##op(u32 dwId, u32 dwSessionId);
#define MTMG_TEXT(op, M, name, log) u32 VtxMt_##op(const char* pchText, u32 dwSessionId);
#define MTMG_TEXTX(op, M, name, log, flags) u32 VtxMt_##op(const char* pchText, u32 dwSessionId);
// A null or empty text: the refusal as event (a TRestErrorInfo_Api with
// error id 1003, 292 bytes) and the observer's result; nothing is sent.
#define MTMG_CHECKED(op, name, log, event, refusal, errline) \
  u32 VtxMt_##op(const char* pchText, u32 dwSessionId);
#define MTMG_TEXT2(op, name, log) u32 VtxMt_##op(const char* pchFirst, const char* pchSecond, u32 dwSessionId);
#define MTMG_NONE(op, name, log) u32 VtxMt_##op(u32 dwSessionId);
// An API type outside EmAPIVersionType (0 to 5) gives 10400012, nothing sent.
#define MTMG_ENUM(op, name, log) u32 VtxMt_##op(u32 emType, u32 dwSessionId);
#include "mtmeetingmgrapi/mtmgrequests.def"
#undef MTMG_REC
#undef MTMG_RECX
#undef MTMG_VAL
#undef MTMG_VALX
#undef MTMG_ID
#undef MTMG_TEXT
#undef MTMG_TEXTX
#undef MTMG_CHECKED
#undef MTMG_TEXT2
#undef MTMG_NONE
#undef MTMG_ENUM

// The debug command "mtmeetingmgrapiver": the version line, to the screen only.
s32 VtxMt_MGPrintVersion();

#endif  // MTMEETINGMGRAPI_MTMEETINGMGRAPI_H
