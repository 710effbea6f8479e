// The meeting-management module: its constants, its frame and its C
// functions.
#include "mtmginner.h"

namespace {

// Describes the meeting-management module to a CMtModuleFrame and turns C calls into calls on a
// session's IMtMeetingCtrl. The event names and the member row feed kDef, and the frame is built
// from kDef on first use. Each per-session entry point wraps its arguments in a lambda and hands
// it through Mg to the frame with the session id, and the u32 result goes back to the C caller.
// Those entry points and the tests' request table both come from mtmgrequests.def, which is
// included twice under different macro definitions, so one row there yields one function and one
// table row.
const char* const kSubs[] = {
    "Ev_MT_BLL_RestGetMeetingList_Rsp",
    "Ev_MT_BLL_RestGetMeetingInfo_Rsp",
    "Ev_MT_BLL_RestGetParticipants_Ntf",
    "Ev_MT_BLL_RestGetBookingInfo_Rsp",
    "Ev_MT_BLL_RestGetMeetingListOfPerson_Rsp",
    "Ev_MT_BLL_RestAddMeeting_Rsp",
    "Ev_MT_BLL_RestModifyMeeting_Rsp",
    "Ev_MT_BLL_DeleteMeeting_Rsp",
    "Ev_MT_BLL_RestStartMeeting_Rsp",
    "Ev_MT_BLL_RestEndMeeting_Rsp",
    "Ev_MT_BLL_RestMeetingFeed_Rsp",
    "Ev_MT_BLL_RestQueryFreeRooms_Rsp",
    "Ev_MT_BLL_RestQueryFreeRooms_Fin_Ntf",
    "Ev_MT_BLL_RestGetRecommendedVirtualRoom_Rsp",
    "Ev_MT_BLL_RestGetNormalRooms_Rsp",
    "Ev_MT_BLL_RestGetNormalRoomsIndex_Ntf",
    "Ev_MT_BLL_RestGetNormalRooms_Fin_Ntf",
    "Ev_MT_BLL_RestGetRoomInfo_Rsp",
    "Ev_MT_BLL_RestGetRoomListByName_Rsp",
    "Ev_MT_BLL_RestGetRoomListByName_Fin_Ntf",
    "Ev_MT_BLL_RestQueryRooms_Rsp",
    "Ev_MT_BLL_RestGetTemplateList_Rsp",
    "Ev_MT_BLL_RestGetTemplateInfo_Rsp",
    "Ev_MT_BLL_RestGetTemplateInfo_Fin_Ntf",
    "Ev_MT_BLL_RestCreateMeetingNotify_Rsp",
    "Ev_MT_BLL_RestGetMeetingDeadLine_Rsp",
    "Ev_MT_BLL_RestLockRoom_Rsp",
    "Ev_MT_BLL_RestListNotifysByMax_Rsp",
    "Ev_MT_BLL_RestGetNotifyById_Rsp",
    "Ev_MT_BLL_IfExistLockByFormkey_Rsp",
    "Ev_MT_BLL_DeleteBookedRoom_Rsp",
    "Ev_MT_BLL_RestGetRegular_Rsp",
    "Ev_MT_BLL_RestMeetingUnlock_Rsp",
    "Ev_MT_BLL_RestMeetingRegularFeed_Rsp",
    "Ev_MT_BLL_RestQueryMeetingRegions_Rsp",
    "Ev_MT_BLL_RestQueryMeetingRegions_Fin_Ntf",
    "Ev_MT_BLL_RestLockMeetingRooms_Rsp",
    "Ev_MT_BLL_RestLockMeetingRooms_Fin_Ntf",
    "Ev_MT_BLL_RestStartMeetingNow_Rsp",
    "Ev_MT_BLL_RestMeeting_Ntf",
    "Ev_MT_BLL_RestAppClearNotify_Rsp",
    "Ev_MT_BLL_RestAppClearAllMeetingNotify_Rsp",
    "Ev_MT_BLL_RestAppGetAllNotify_Rsp",
    "Ev_MT_BLL_RestGetPlatformAccountToken_Rsp",
    "Ev_MT_BLL_RestGetMeetingShortRoom_Ntf",
    "Ev_MT_BLL_RestGetBookingShortRoom_Ntf",
    "Ev_MT_BLL_RestGetPersonShortRoom_Ntf",
    "Ev_MT_BLL_RestGetMeetingRoomId_Ntf",
    "Ev_MT_BLL_RestGetBookingRoomId_Ntf",
    "Ev_MT_BLL_RestGetPersonRoomId_Ntf",
    "Ev_MT_BLL_RestGetShortMeeting_Ntf",
    "Ev_MT_BLL_RestGetBookingShortMeeting_Ntf",
    "Ev_MT_BLL_RestGetPersonShortMeeting_Ntf",
    "Ev_MT_BLL_RestGetMeetingList_Fin_Ntf",
    "Ev_MT_BLL_RestGetBookingInfo_Fin_Ntf",
    "Ev_MT_BLL_RestGetMeetingListOfPerson_Fin_Ntf",
    "Ev_MT_BLL_RestGetPersonalTemplateList_Rsp",
    "Ev_MT_BLL_RestGetPersonalTemplateList_Fin_Rsp",
    "Ev_MT_BLL_RestGetPersonalTemplateByID_Rsp",
    "Ev_MT_BLL_RestAddPersonalTemplate_Rsp",
    "Ev_MT_BLL_RestAddPersonalTemplate_Ntf",
    "Ev_MT_BLL_RestUpdatePersonalTemplate_Rsp",
    "Ev_MT_BLL_RestUpdatePersonalTemplate_Ntf",
    "Ev_MT_BLL_RestDelPersonalTemplate_Rsp",
    "Ev_MT_BLL_RestDelPersonalTemplate_Ntf",
    "Ev_MT_BLL_RestGetPublicTemplateList_Rsp",
    "Ev_MT_BLL_RestGetPublicTemplateList_Fin_Rsp",
    "Ev_MT_BLL_RestGetPublicTemplateByID_Rsp",
    "Ev_MT_BLL_RestAddPublicTemplate_Rsp",
    "Ev_MT_BLL_RestAddPublicTemplate_Ntf",
    "Ev_MT_BLL_RestUpdatePublicTemplate_Rsp",
    "Ev_MT_BLL_RestUpdatePublicTemplate_Ntf",
    "Ev_MT_BLL_RestDelPublicTemplate_Rsp",
    "Ev_MT_BLL_RestDelPublicTemplate_Ntf",
    "Ev_MT_BLL_RestGetCometdMessage_Ntf",
    "Ev_MT_BLL_RestCreatePersonalTemplate_Ntf",
    "Ev_MT_BLL_RestModifyPersonalTemplate_Ntf",
    "Ev_MT_BLL_RestCreateCommonTemplate_Ntf",
    "Ev_MT_BLL_RestModifyCommonTemplate_Ntf",
    "Ev_MT_BLL_RestCreateConference_Ntf",
    "Ev_MT_BLL_RestDeletePersonalTemplate_Ntf",
    "Ev_MT_BLL_RestDeleteCommonTemplate_Ntf",
    "Ev_MT_BLL_RestStartRecord_Ntf",
    "Ev_MT_BLL_RestStopRecord_Ntf",
    "Ev_MT_BLL_RestGetVConfDetailInfo_Rsp",
    "Ev_MT_BLL_RestGetVConfList_Rsp",
    "Ev_MT_BLL_RestGetVConfList_Fin_Rsp",
    "Ev_MT_BLL_RestGetVConfResource_Rsp",
    "Ev_MT_BLL_PushSrvLogin_Rsp",
    "Ev_MT_BLL_PushSrvLogout_Rsp",
    "Ev_MT_BLL_RestCreateQenConfRst_Ntf",
    "Ev_MT_BLL_RestEndQenConfRst_Ntf",
};
// Adding or removing a name stops the build until this number is changed too. It also catches a
// lost comma: two neighbouring literals would join into one string and the count would drop from
// 92 to 91. Only the count is checked, so a misspelt, repeated or swapped name still compiles.
static_assert(sizeof kSubs / sizeof kSubs[0] == 92, "the meeting-management subscription");

// A row ties the class name and id to the interface name and id, and to the factory that makes the
// object. The interface id here has to stay the one Mg passes to the frame, since that is how the
// entry points ask for this member.
const TMtModMember kMembers[] = {
    {"CMtMeetingCtrl", MT_CLSID_MEETINGCTRL, "IMtMeetingCtrl", MT_IID_MEETINGCTRL, &MtMgNewMeetingCtrl},
};

// The initialisers are matched to the fields of TMtModuleDef by position, so their order must
// follow that struct; two neighbours of the same type, such as the strings, could be swapped
// without a compile error. Both array lengths are computed with sizeof, so a new row in kMembers
// or kSubs reaches the frame without an edit here. The arrays are held by pointer and have static
// storage, so they stay valid as long as kDef does.
const TMtModuleDef kDef = {
    MTMEETINGMGRAPI_VERSION,
    "mtmeetingmgrapiver",
    MT_MG_LOG_TAG,
    "mtapi_mg",
    "VtxMt_MGCreateInstance",
    "VtxMt_MGDestoryInstance",
    5,
    4,
    "CMtMgApi",
    MT_CLSID_MGAPI,
    "CMtMgFSet",
    MT_CLSID_MGFSET,
    kMembers,
    static_cast<u32>(sizeof kMembers / sizeof kMembers[0]),
    kSubs,
    static_cast<u32>(sizeof kSubs / sizeof kSubs[0]),
    &VtxMt_MGSessionCreateHook,
    &VtxMt_MGSessionDestroyHook,
    &VtxMt_MGMsgCallback,
    &VtxMt_MGPrintVersion,
};

// Calls op of the session's meeting-management object.
template <class F>
u32 Mg(u32 dwSessionId, F&& fn) {
  // The lambdas passed as fn capture the entry point's parameters by reference, and the MTMG_ENUM
  // form even passes the address of its own emType. They are valid only until the entry point
  // returns, so fn must run within this call and must not be stored for later.
  return MtMgFrame().Call<IMtMeetingCtrl>(dwSessionId, MT_IID_MEETINGCTRL, fn);
}

}  // namespace

// Never destroyed: entry points may run while the process ends.
CMtModuleFrame& MtMgFrame() {
  // The first call builds the frame, and the language makes concurrent first callers wait for that
  // one construction. Holding a pointer rather than the object itself means no destructor is
  // registered for process exit.
  static CMtModuleFrame* s_pcFrame = new CMtModuleFrame(kDef);
  // Callers share this one frame and must not delete it.
  return *s_pcFrame;
}
// kDef sits in the unnamed namespace, so other sources can reach it only through this reference.
const TMtModuleDef& MtMgDef() { return kDef; }

// MtMgFrame is passed by name, without parentheses, so nothing is called at this point.
MT_MOD_DEFINE_ENTRY_POINTS(MG, MtMgFrame)

// ---- Per-session entry points ---------------------------------------------------------------

#define MTMG_REC(op, R, M, name, log) \
  u32 VtxMt_##op(const R* ptReq, u32 dwSessionId) { return Mg(dwSessionId, [&](IMtMeetingCtrl* p) { return p->op(ptReq); }); }
#define MTMG_VAL(op, R, M, name, log) \
  u32 VtxMt_##op(R tReq, u32 dwSessionId) { return Mg(dwSessionId, [&](IMtMeetingCtrl* p) { return p->op(tReq); }); }
#define MTMG_ID(op, name, log) \
  u32 VtxMt_##op(u32 dwId, u32 dwSessionId) { return Mg(dwSessionId, [&](IMtMeetingCtrl* p) { return p->op(dwId); }); }
#define MTMG_TEXT(op, M, name, log)                                                      \
  u32 VtxMt_##op(const char* pchText, u32 dwSessionId) {                                  \
    return Mg(dwSessionId, [&](IMtMeetingCtrl* p) { return p->op(pchText); });            \
  }
#define MTMG_NONE(op, name, log) \
  u32 VtxMt_##op(u32 dwSessionId) { return Mg(dwSessionId, [&](IMtMeetingCtrl* p) { return p->op(); }); }
#define MTMG_ENUM(op, name, log) \
  u32 VtxMt_##op(u32 emType, u32 dwSessionId) { return Mg(dwSessionId, [&](IMtMeetingCtrl* p) { return p->op(&emType); }); }
#define MTMG_RECX(op, R, M, name, log, flags) MTMG_REC(op, R, M, name, log)
#define MTMG_VALX(op, R, M, name, log, flags) MTMG_VAL(op, R, M, name, log)
#define MTMG_TEXTX(op, M, name, log, flags) MTMG_TEXT(op, M, name, log)
#define MTMG_CHECKED(op, name, log, event, refusal, errline) MTMG_TEXT(op, TString, name, log)
#define MTMG_TEXT2(op, name, log)                                                          \
  u32 VtxMt_##op(const char* pchFirst, const char* pchSecond, u32 dwSessionId) {            \
    return Mg(dwSessionId, [&](IMtMeetingCtrl* p) { return p->op(pchFirst, pchSecond); });  \
  }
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

// ---- The request table of the tests -----------------------------------------------------------

const TMtMgRequestRow g_atMtMgRequests[] = {
#define MTMG_REC(op, R, M, name, log) {#op, "REC", "mt." #M, name},
#define MTMG_VAL(op, R, M, name, log) {#op, "VAL", "mt." #M, name},
#define MTMG_ID(op, name, log) {#op, "ID", "mt.TU32", name},
#define MTMG_TEXT(op, M, name, log) {#op, "TEXT", "mt." #M, name},
#define MTMG_NONE(op, name, log) {#op, "NONE", "", name},
#define MTMG_ENUM(op, name, log) {#op, "ENUM", "mt.TMTAPIVersionType", name},
#define MTMG_RECX(op, R, M, name, log, flags) {#op, "REC", "mt." #M, name},
#define MTMG_VALX(op, R, M, name, log, flags) {#op, "VAL", "mt." #M, name},
#define MTMG_TEXTX(op, M, name, log, flags) {#op, "TEXT", "mt." #M, name},
#define MTMG_CHECKED(op, name, log, event, refusal, errline) {#op, "CHECKED", "mt.TString", name},
#define MTMG_TEXT2(op, name, log) {#op, "TEXT2", "mt.TString", name},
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
};
// The header declares the array without a bound, so other sources cannot apply sizeof to it and
// need this count. The extern declarations in mtmginner.h also give both constants external
// linkage; without that include they would be private to this source. Rows follow the order of the
// .def file: MTMG_REC(Foo, R, TBar, "x", log) becomes {"Foo", "REC", "mt.TBar", "x"}. The X forms
// yield the same form text as the plain ones, so their flags do not show in the table. A new kind
// of request needs a macro in both lists above, each with its #undef.
const u32 g_dwMtMgRequestNum = static_cast<u32>(sizeof g_atMtMgRequests / sizeof g_atMtMgRequests[0]);
