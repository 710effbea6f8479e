// The contact-management module of the terminal API: per session a function
// set of four members (local address book, call records, organisation
// directory, other contacts). The other-contacts member serves the
// signed-in account, other vendors' terminals, monitors and the expiry of
// the platform session (events 6086 to 6106 and 6121); the organisation
// directory its departments, users, domains and groups (6067 to 6085, 6107
// to 6120). Members not built yet keep their table entries empty and their
// interfaces are not found.
//
// Entry points take the operation's argument and then the session id. They
// return 1 when the module is not created, the session has no function set
// or the member is missing, and nothing is sent then; otherwise the result
// of the post: 0, 10700009 (the envelope exceeds 65,535 bytes), 10700010
// (the post failed) or 1 (no route). A null record, text or pointer, and a
// text that fills its record's array without a terminator, give 1 and send
// nothing. No account or password record is ever logged; the password
// fields of a request's message are overwritten once it is sent.
#ifndef MTCONTACTMGRAPI_MTCONTACTMGRAPI_H
#define MTCONTACTMGRAPI_MTCONTACTMGRAPI_H

#include "mtmeetingmgrapi/mtmodframe.h"

#define MTCONTACTMGRAPI_VERSION "mtcontactmgrapi-1.1.20140317"
#define MT_CM_LOG_TAG "MDL_MTAPI_CM"

constexpr TMtApiGuid MT_CLSID_CMAPI = mtapiid::FromGuidText("4FA0CB63-E570-4703-9D8A-C68F8F80885F");
constexpr TMtApiGuid MT_CLSID_CMFSET = mtapiid::FromGuidText("3E7A6E42-4681-498E-9099-B1B766718BD9");
constexpr TMtApiGuid MT_CLSID_LOCALCONTACT = mtapiid::FromGuidText("9FF6D778-4EB4-44CC-BCE9-C6668A0C79D6");
constexpr TMtApiGuid MT_CLSID_CALLRECORD = mtapiid::FromGuidText("2978880B-F703-41BB-B7DC-00A92B1C4172");
constexpr TMtApiGuid MT_CLSID_ORGANIZATION = mtapiid::FromGuidText("0F6D92EE-BAC8-4285-B9A8-5B6746399733");
constexpr TMtApiGuid MT_CLSID_OTHERCONTACT = mtapiid::FromGuidText("888635E6-1949-42B5-8EC3-41DCEE8E96E5");
constexpr TMtApiGuid MT_IID_LOCALCONTACT = mtapiid::FromGuidText("13CAAB30-B600-44D9-91C4-B4719CA253EA");
constexpr TMtApiGuid MT_IID_CALLRECORD = mtapiid::FromGuidText("0E1AFB34-C172-4EC3-96E9-E49F4A222500");
constexpr TMtApiGuid MT_IID_ORGANAZATION = mtapiid::FromGuidText("1B4777AD-62FE-46C4-AC34-24978E083953");
constexpr TMtApiGuid MT_IID_OTHERCONTACT = mtapiid::FromGuidText("9D483A2A-3CA5-42AB-A248-0F954BC1E29C");

// The interface the entry points ask a session's function set for.
class IMtOtherContact : public IMtApiIF {
 public:
#define MTCM_REC(op, R, M, name) virtual u32 op(const R* ptReq) = 0;
#define MTCM_TEXT(op, M, name) virtual u32 op(const char* pchText) = 0;
#define MTCM_NONE(op, name) virtual u32 op() = 0;
#define MTCM_PID(op, name) virtual u32 op(u32 dwValue) = 0;
#include "mtcontactmgrapi/mtcmrequests.def"
#undef MTCM_REC
#undef MTCM_TEXT
#undef MTCM_NONE
#undef MTCM_PID
  virtual void RegisterMsgHandlers() = 0;
};

// A search page of the local address book (event 6056).
struct TAddrBookGroupAndRosterList_Api {
  TAddrBookGroupList_Api tGroupList;
  TAddrBookRosterList_Api tRosterList;
};
// A key-word page of the call records (event 6034): the search record
// echoed, then the list, with no gap between them.
struct TMTRecordKeyWordPage_Api {
  TMTRecordSearch_Api tSearch;
  TMTCallRecordList_Api tList;
};
static_assert(sizeof(TMTRecordKeyWordPage_Api) == 10832, "the key-word page is 10832 bytes");

// The local address book (events 6036 to 6060), reached only through the
// session's function set. Paths and texts go to the service as given.
class IMtLocalContact : public IMtApiIF {
 public:
  virtual u32 AddrBookAddGroupReq(const TAddrBookGroupInfo_Api* ptGroup) = 0;
  virtual u32 AddrBookDelGroupReq(u32 dwGroupSn, BOOL32 bFlag) = 0;
  virtual u32 AddrBookModifyGroupReq(const TAddrBookGroupInfo_Api* ptGroup) = 0;
  virtual u32 AddrBookAddRosterReq(const TAddrBookRosterInfo_Api* ptRoster) = 0;
  virtual u32 AddrBookDelRosterReq(u32 dwRosterSn) = 0;
  virtual u32 AddrBookModifyRosterReq(const TAddrBookRosterInfo_Api* ptRoster) = 0;
  virtual u32 AddrBookGetRosterInfoByIndexReq(u32 dwFirst, u32 dwSecond) = 0;
  virtual u32 AddrBookGetGroupInfoByIndexReq(u32 dwFirst, u32 dwSecond) = 0;
  virtual u32 AddrBookGetRosterInfoByGroupSnReq(u32 dwGroupSn, u32 dwSecond) = 0;
  virtual u32 AddrBookGetGroupInfoByGroupSnReq(u32 dwGroupSn, u32 dwSecond) = 0;
  virtual u32 AddrBookSetLocalRosterPathCmd(const char* pchPath) = 0;
  virtual u32 AddrBookLoadLocalRosterInfoReq(const char* pchText) = 0;
  virtual u32 AddrBookSearchReq(const char* pchText, u32 dwValue) = 0;
  virtual u32 AddrBookGetTotalNumReq() = 0;
  virtual u32 AddrBookGetNumByGroupSnReq(u32 dwGroupSn) = 0;
  virtual u32 AddrBookInitCmd(const char* pchText) = 0;
  virtual void RegisterMsgHandlers() = 0;
};

// The call records (events 6030 to 6035 and 6061 to 6066). A record whose
// enumerations are outside their ranges is refused (1, nothing sent).
class IMtCallRecord : public IMtApiIF {
 public:
  virtual u32 RecordInsertReq(const TMTCallRecord_Api* ptRecord) = 0;
  virtual u32 RecordDelBySnReq(u32 dwSn) = 0;
  virtual u32 RecordGetInfoByIndexReq(u32 dwFirst, u32 dwSecond) = 0;
  virtual u32 RecordGetInfoByKeyWordReq(const TMTRecordSearch_Api* ptSearch, u32 dwValue) = 0;
  virtual u32 RecordSearchReq(const char* pchText, u32 dwNum) = 0;
  virtual u32 RecordSetMaxOneCallNumCmd(u32 dwValue) = 0;
  virtual u32 RecordSetCallRecordPathCmd(const char* pchPath) = 0;
  virtual u32 RecordNumByTypeReq(u32 dwValue) = 0;
  virtual u32 RecordClearAllCmd() = 0;
  virtual void RegisterMsgHandlers() = 0;
};

// The organisation directory's interface (the name is the design's).
class IMtOrganazation : public IMtApiIF {
 public:
#define MTCM_ORG_REC(op, R, M, name) virtual u32 op(const R* ptReq) = 0;
#define MTCM_ORG_TEXT(op, name) virtual u32 op(const char* pchText) = 0;
#define MTCM_ORG_TEXT0(op, name) virtual u32 op(const char* pchText) = 0;
#define MTCM_ORG_U32(op, name) virtual u32 op(u32 dwValue) = 0;
#define MTCM_ORG_PAGE(op, name) virtual u32 op(const u32* pdwStartRow, const u32* pdwPageSize) = 0;
#define MTCM_ORG_NONE(op, name) virtual u32 op() = 0;
#include "mtcontactmgrapi/mtcmorgrequests.def"
#undef MTCM_ORG_REC
#undef MTCM_ORG_TEXT
#undef MTCM_ORG_TEXT0
#undef MTCM_ORG_U32
#undef MTCM_ORG_PAGE
#undef MTCM_ORG_NONE
  virtual void RegisterMsgHandlers() = 0;
};

// ---- Module ------------------------------------------------------------------------------

// 0 when created (also when it already is: nothing changes); 10500015 on the
// thread that holds the API lock; otherwise the failing step's code.
u32 VtxMt_CMCreateInstance();
// 0; 10500001 when not created; 10500015 on the lock-holding thread.
u32 VtxMt_CMDestoryInstance();
// 1 when created, else 0. Takes no lock.
u32 VtxMt_CMIsCreated();

// ---- Per-session entry points of the other-contacts member -----------------------------------

#define MTCM_REC(op, R, M, name) u32 VtxMt_##op(const R* ptReq, u32 dwSessionId);
#define MTCM_TEXT(op, M, name) u32 VtxMt_##op(const char* pchText, u32 dwSessionId);
#define MTCM_NONE(op, name) u32 VtxMt_##op(u32 dwSessionId);
#define MTCM_PID(op, name) u32 VtxMt_##op(const u32* pdwValue, u32 dwSessionId);
#include "mtcontactmgrapi/mtcmrequests.def"
#undef MTCM_REC
#undef MTCM_TEXT
#undef MTCM_NONE
#undef MTCM_PID

// ---- Per-session entry points of the organisation directory ----------------------------------
// Events 6067 to 6085 and 6107 to 6120: every reply gives its error record
// (292 bytes) first and, on error id 1000, its data record second (zeroed
// otherwise); every page of an answer is its own event, its end one without
// data. The portrait's request value ("requestpointer") is an opaque number
// carried both ways; nothing here reads it as an address.

#define MTCM_ORG_REC(op, R, M, name) u32 VtxMt_##op(const R* ptReq, u32 dwSessionId);
#define MTCM_ORG_TEXT(op, name) u32 VtxMt_##op(const char* pchText, u32 dwSessionId);
// A null text is sent as an empty one.
#define MTCM_ORG_TEXT0(op, name) u32 VtxMt_##op(const char* pchText, u32 dwSessionId);
#define MTCM_ORG_U32(op, name) u32 VtxMt_##op(u32 dwValue, u32 dwSessionId);
#define MTCM_ORG_PAGE(op, name) u32 VtxMt_##op(u32 dwStartRow, u32 dwPageSize, u32 dwSessionId);
#define MTCM_ORG_NONE(op, name) u32 VtxMt_##op(u32 dwSessionId);
#include "mtcontactmgrapi/mtcmorgrequests.def"
#undef MTCM_ORG_REC
#undef MTCM_ORG_TEXT
#undef MTCM_ORG_TEXT0
#undef MTCM_ORG_U32
#undef MTCM_ORG_PAGE
#undef MTCM_ORG_NONE

// ---- Per-session entry points of the call records -------------------------------------------

u32 VtxMt_RecordInsertReq(const TMTCallRecord_Api* ptRecord, u32 dwSessionId);
u32 VtxMt_RecordDelBySnReq(u32 dwSn, u32 dwSessionId);
u32 VtxMt_RecordGetInfoByIndexReq(u32 dwFirst, u32 dwSecond, u32 dwSessionId);
u32 VtxMt_RecordGetInfoByKeyWordReq(const TMTRecordSearch_Api* ptSearch, u32 dwValue, u32 dwSessionId);
u32 VtxMt_RecordSearchReq(const char* pchText, u32 dwNum, u32 dwSessionId);
u32 VtxMt_RecordSetMaxOneCallNumCmd(u32 dwValue, u32 dwSessionId);
u32 VtxMt_RecordNumByTypeReq(u32 dwValue, u32 dwSessionId);
u32 VtxMt_RecordClearAllCmd(u32 dwSessionId);

// The debug command "mtcontactmgrapiver": the version line, to the screen only.
s32 VtxMt_CMPrintVersion();

#endif  // MTCONTACTMGRAPI_MTCONTACTMGRAPI_H
