// The contact-management module: its constants, its frame and its C
// functions.
#include "mtcminner.h"
#include "mtlog/mtlog.h"

namespace {

const char* const kSubs[] = {
    "Ev_MT_BLL_RestUserTokenExpired_Ntf",
    "Ev_MT_BLL_RestUserSessionExpired_Ntf",
    "Ev_MT_BLL_RestApiHeartBeatErr_Ntf",
    "Ev_MT_BLL_RestUserSSOCookieExpired_Ntf",
    "Ev_MT_BLL_RecordInsert_Rsp",
    "Ev_MT_BLL_RecordGetInfoByKeyWord_Fin_Rsp",
    "Ev_MT_BLL_RecordSearch_Fin_Rsp",
    "Ev_MT_BLL_RecordDelBySn_Rsp",
    "Ev_MT_BLL_RecordDelBySn_Ntf",
    "Ev_MT_BLL_RecordNumByType_Rsp",
    "Ev_MT_BLL_RecordClearAll_Ntf",
    "Ev_MT_BLL_RecordInsert_Ntf",
    "Ev_MT_BLL_RecordGetInfoByIndex_Rsp",
    "Ev_MT_BLL_RecordGetInfoByIndex_Fin_Rsp",
    "Ev_MT_BLL_RecordGetInfoByKeyWord_Rsp",
    "Ev_MT_BLL_RecordSearch_Rsp",
    "Ev_MT_BLL_AddrBookAddGroup_Rsp",
    "Ev_MT_BLL_AddrBookAddGroup_Ntf",
    "Ev_MT_BLL_AddrBookDelGroup_Rsp",
    "Ev_MT_BLL_AddrBookDelGroup_Ntf",
    "Ev_MT_BLL_AddrBookModifyGroup_Rsp",
    "Ev_MT_BLL_AddrBookModifyGroup_Ntf",
    "Ev_MT_BLL_AddrBookAddRoster_Rsp",
    "Ev_MT_BLL_AddrBookAddRoster_Ntf",
    "Ev_MT_BLL_AddrBookDelRoster_Rsp",
    "Ev_MT_BLL_AddrBookDelRoster_Ntf",
    "Ev_MT_BLL_AddrBookModifyRoster_Rsp",
    "Ev_MT_BLL_AddrBookModifyRoster_Ntf",
    "Ev_MT_BLL_AddrBookGetRosterInfoByIndex_Rsp",
    "Ev_MT_BLL_AddrBookGetRosterInfoByIndex_Fin_Rsp",
    "Ev_MT_BLL_AddrBookGetGroupInfoByIndex_Rsp",
    "Ev_MT_BLL_AddrBookGetRosterInfoByGroupSn_Rsp",
    "Ev_MT_BLL_AddrBookGetRosterInfoByGroupSn_Fin_Rsp",
    "Ev_MT_BLL_AddrBookGetGroupInfoByGroupSn_Rsp",
    "Ev_MT_BLL_AddrBookGetGroupInfoByGroupSn_Fin_Rsp",
    "Ev_MT_BLL_AddrBookLoadLocalRosterInfo_Rsp",
    "Ev_MT_BLL_AddrBookSearch_Rsp",
    "Ev_MT_BLL_AddrBookSearch_Fin_Rsp",
    "Ev_MT_BLL_AddrBookGetTotalNum_Rsp",
    "Ev_MT_BLL_AddrBookGetNumByGroupSn_Rsp",
    "Ev_MT_BLL_RecordInit_Fin_Ntf",
    "Ev_MT_BLL_RestGetDepartmentVersion_Rsp",
    "Ev_MT_BLL_RestGetSharedDirectoryVer_Rsp",
    "Ev_MT_BLL_RestGetSharedDirectory_Rsp",
    "Ev_MT_BLL_RestGetSharedDirectory_Fin_Ntf",
    "Ev_MT_BLL_RestGetDepartmentAll_Rsp",
    "Ev_MT_BLL_RestGetDepartmentAll_Fin_Ntf",
    "Ev_MT_BLL_RestGetDepartmentCompany_Rsp",
    "Ev_MT_BLL_RestGetDepartmentCompany_Fin_Ntf",
    "Ev_MT_BLL_RestGetDepartmentUser_Rsp",
    "Ev_MT_BLL_RestGetDepartmentUser_Fin_Ntf",
    "Ev_MT_BLL_RestConditionQuery_Rsp",
    "Ev_MT_BLL_RestQueryUserInfo_Rsp",
    "Ev_MT_BLL_RestQueryUserInfo_Fin_Ntf",
    "Ev_MT_BLL_RestGetUserPortrait_Rsp",
    "Ev_MT_BLL_RestMotifyUserPortrait_Rsp",
    "Ev_MT_BLL_RestUpdateBrief_Rsp",
    "Ev_MT_BLL_RestUserListByStr_Rsp",
    "Ev_MT_BLL_RestSetAuthMode_Rsp",
    "Ev_MT_BLL_RestGetCompanyEmployeeCount_Rsp",
    "Ev_MT_BLL_RestGetUserDomainAddressBookForPage_Rsp",
    "Ev_MT_BLL_RestGetAccountInfo_Rsp",
    "Ev_MT_BLL_RestUpdateAccountInfo_Rsp",
    "Ev_MT_BLL_RestUpdatePassword_Rsp",
    "Ev_MT_BLL_RestPassWordByMail_Rsp",
    "Ev_MT_BLL_RestGetThirdPartyTerminalSysVer_Rsp",
    "Ev_MT_BLL_RestGetAllThirdPartyGroupsInfo_Rsp",
    "Ev_MT_BLL_RestGetAllThirdPartyDeviceInfo_Rsp",
    "Ev_MT_BLL_RestGetAllThirdPartyTerminals_Rsp",
    "Ev_MT_BLL_RestGetThirdPartyGroupsOnly_Rsp",
    "Ev_MT_BLL_RestGetThirdPartyTerminalGroups_Rsp",
    "Ev_MT_BLL_RestGetThirdPartyDeviceOnly_Rsp",
    "Ev_MT_BLL_RestGetThirdPartyTerminalsInGroup_Rsp",
    "Ev_MT_BLL_RestGetMonitorGroupVersion_Rsp",
    "Ev_MT_BLL_RestGetAllMonitors_Rsp",
    "Ev_MT_BLL_RestGetMonitorGroups_Rsp",
    "Ev_MT_BLL_RestGetMonitorGroups_Fin_Ntf",
    "Ev_MT_BLL_RestGetMonitorInGroup_Rsp",
    "Ev_MT_BLL_RestGetMonitorInGroup_Fin_Ntf",
    "Ev_MT_BLL_RestGetUserDomain_Rsp",
    "Ev_MT_BLL_RestGetUserDomain_Fin_Rsp",
    "Ev_MT_BLL_RestGetUserDomainDepartments_Rsp",
    "Ev_MT_BLL_RestGetUserDomainDepartments_Fin_Rsp",
    "Ev_MT_BLL_RestGetAllUserDomainUser_Rsp",
    "Ev_MT_BLL_RestGetAllUserDomainUser_Fin_Rsp",
    "Ev_MT_BLL_RestGetGroupAllDepartmentUserCount_Rsp",
    "Ev_MT_BLL_RestGetGroup_Rsp",
    "Ev_MT_BLL_RestGetPublicGroupVersion_Rsp",
    "Ev_MT_BLL_RestGetPublicGroup_Rsp",
    "Ev_MT_BLL_RestGetPublicGroup_Fin_Rsp",
    "Ev_MT_BLL_RestGetPublicGroupUser_Rsp",
    "Ev_MT_BLL_RestGetPublicGroupUser_Fin_Rsp",
};
static_assert(sizeof kSubs / sizeof kSubs[0] == 92, "the contact-management subscription");

const TMtModMember kMembers[] = {
    {"CMtLocalContact", MT_CLSID_LOCALCONTACT, "IMtLocalContact", MT_IID_LOCALCONTACT, &MtCmNewLocalContact},
    {"CMtCallRecord", MT_CLSID_CALLRECORD, "IMtCallRecord", MT_IID_CALLRECORD, &MtCmNewCallRecord},
    {"CMtOrganization", MT_CLSID_ORGANIZATION, "IMtOrganazation", MT_IID_ORGANAZATION, &MtCmNewOrganization},
    {"CMtOtherContact", MT_CLSID_OTHERCONTACT, "IMtOtherContact", MT_IID_OTHERCONTACT, &MtCmNewOtherContact},
};

const TMtModuleDef kDef = {
    MTCONTACTMGRAPI_VERSION,
    "mtcontactmgrapiver",
    MT_CM_LOG_TAG,
    "mtapi_cm",
    "VtxMt_CMCreateInstance",
    "VtxMt_CMDestoryInstance",
    5,
    7,
    "CMtCmApi",
    MT_CLSID_CMAPI,
    "CMtCmFSet",
    MT_CLSID_CMFSET,
    kMembers,
    static_cast<u32>(sizeof kMembers / sizeof kMembers[0]),
    kSubs,
    static_cast<u32>(sizeof kSubs / sizeof kSubs[0]),
    &VtxMt_CMSessionCreateHook,
    &VtxMt_CMSessionDestroyHook,
    &VtxMt_CMMsgCallback,
    &VtxMt_CMPrintVersion,
};

template <class F>
u32 Other(u32 dwSessionId, F&& fn) {
  return MtCmFrame().Call<IMtOtherContact>(dwSessionId, MT_IID_OTHERCONTACT, fn);
}
template <class F>
u32 Calls(u32 dwSessionId, F&& fn) {
  return MtCmFrame().Call<IMtCallRecord>(dwSessionId, MT_IID_CALLRECORD, fn);
}
template <class F>
u32 Org(u32 dwSessionId, F&& fn) {
  return MtCmFrame().Call<IMtOrganazation>(dwSessionId, MT_IID_ORGANAZATION, fn);
}

}  // namespace

// Never destroyed: entry points may run while the process ends.
CMtModuleFrame& MtCmFrame() {
  static CMtModuleFrame* s_pcFrame = new CMtModuleFrame(kDef);
  return *s_pcFrame;
}
const TMtModuleDef& MtCmDef() { return kDef; }

MT_MOD_DEFINE_ENTRY_POINTS(CM, MtCmFrame)

#define MTCM_REC(op, R, M, name) \
  u32 VtxMt_##op(const R* ptReq, u32 dwSessionId) { return Other(dwSessionId, [&](IMtOtherContact* p) { return p->op(ptReq); }); }
#define MTCM_TEXT(op, M, name)                                                   \
  u32 VtxMt_##op(const char* pchText, u32 dwSessionId) {                          \
    return Other(dwSessionId, [&](IMtOtherContact* p) { return p->op(pchText); }); \
  }
#define MTCM_NONE(op, name) \
  u32 VtxMt_##op(u32 dwSessionId) { return Other(dwSessionId, [&](IMtOtherContact* p) { return p->op(); }); }
// A null pointer is refused before anything is built.
#define MTCM_PID(op, name)                                                         \
  u32 VtxMt_##op(const u32* pdwValue, u32 dwSessionId) {                            \
    if (pdwValue == nullptr) return 1;                                              \
    return Other(dwSessionId, [&](IMtOtherContact* p) { return p->op(*pdwValue); }); \
  }
#include "mtcontactmgrapi/mtcmrequests.def"
#undef MTCM_REC
#undef MTCM_TEXT
#undef MTCM_NONE
#undef MTCM_PID

// ---- The organisation directory's entry points ------------------------------------------------

#define MTCM_ORG_REC(op, R, M, name) \
  u32 VtxMt_##op(const R* ptReq, u32 dwSessionId) { return Org(dwSessionId, [&](IMtOrganazation* p) { return p->op(ptReq); }); }
#define MTCM_ORG_TEXT(op, name)                                                   \
  u32 VtxMt_##op(const char* pchText, u32 dwSessionId) {                           \
    return Org(dwSessionId, [&](IMtOrganazation* p) { return p->op(pchText); });   \
  }
#define MTCM_ORG_TEXT0(op, name) MTCM_ORG_TEXT(op, name)
#define MTCM_ORG_U32(op, name) \
  u32 VtxMt_##op(u32 dwValue, u32 dwSessionId) { return Org(dwSessionId, [&](IMtOrganazation* p) { return p->op(dwValue); }); }
#define MTCM_ORG_PAGE(op, name)                                                                  \
  u32 VtxMt_##op(u32 dwStartRow, u32 dwPageSize, u32 dwSessionId) {                               \
    return Org(dwSessionId, [&](IMtOrganazation* p) { return p->op(&dwStartRow, &dwPageSize); }); \
  }
#define MTCM_ORG_NONE(op, name) \
  u32 VtxMt_##op(u32 dwSessionId) { return Org(dwSessionId, [&](IMtOrganazation* p) { return p->op(); }); }
#include "mtcontactmgrapi/mtcmorgrequests.def"
#undef MTCM_ORG_REC
#undef MTCM_ORG_TEXT
#undef MTCM_ORG_TEXT0
#undef MTCM_ORG_U32
#undef MTCM_ORG_PAGE
#undef MTCM_ORG_NONE

const TMtCmOrgRequestRow g_atMtCmOrgRequests[] = {
#define MTCM_ORG_REC(op, R, M, name) {#op, "REC", "mt." #M, name},
#define MTCM_ORG_TEXT(op, name) {#op, "TEXT", "mt.TString", name},
#define MTCM_ORG_TEXT0(op, name) {#op, "TEXT0", "mt.TString", name},
#define MTCM_ORG_U32(op, name) {#op, "U32", "mt.TU32", name},
#define MTCM_ORG_PAGE(op, name) {#op, "PAGE", "mt.TU32", name},
#define MTCM_ORG_NONE(op, name) {#op, "NONE", "", name},
#include "mtcontactmgrapi/mtcmorgrequests.def"
#undef MTCM_ORG_REC
#undef MTCM_ORG_TEXT
#undef MTCM_ORG_TEXT0
#undef MTCM_ORG_U32
#undef MTCM_ORG_PAGE
#undef MTCM_ORG_NONE
};
const u32 g_dwMtCmOrgRequestNum = static_cast<u32>(sizeof g_atMtCmOrgRequests / sizeof g_atMtCmOrgRequests[0]);

// ---- The call records' entry points ----------------------------------------------------------

u32 VtxMt_RecordInsertReq(const TMTCallRecord_Api* ptRecord, u32 dwSessionId) {
  return Calls(dwSessionId, [&](IMtCallRecord* p) { return p->RecordInsertReq(ptRecord); });
}
u32 VtxMt_RecordDelBySnReq(u32 dwSn, u32 dwSessionId) {
  return Calls(dwSessionId, [&](IMtCallRecord* p) { return p->RecordDelBySnReq(dwSn); });
}
u32 VtxMt_RecordGetInfoByIndexReq(u32 dwFirst, u32 dwSecond, u32 dwSessionId) {
  return Calls(dwSessionId, [&](IMtCallRecord* p) { return p->RecordGetInfoByIndexReq(dwFirst, dwSecond); });
}
u32 VtxMt_RecordGetInfoByKeyWordReq(const TMTRecordSearch_Api* ptSearch, u32 dwValue, u32 dwSessionId) {
  return Calls(dwSessionId, [&](IMtCallRecord* p) { return p->RecordGetInfoByKeyWordReq(ptSearch, dwValue); });
}
u32 VtxMt_RecordSearchReq(const char* pchText, u32 dwNum, u32 dwSessionId) {
  return Calls(dwSessionId, [&](IMtCallRecord* p) {
    MtLogInfo(MT_CM_LOG_TAG, "[VtxMt_RecordSearchReq]: dwNum = %d ", static_cast<int>(dwNum));
    return p->RecordSearchReq(pchText, dwNum);
  });
}
u32 VtxMt_RecordSetMaxOneCallNumCmd(u32 dwValue, u32 dwSessionId) {
  return Calls(dwSessionId, [&](IMtCallRecord* p) { return p->RecordSetMaxOneCallNumCmd(dwValue); });
}
u32 VtxMt_RecordNumByTypeReq(u32 dwValue, u32 dwSessionId) {
  return Calls(dwSessionId, [&](IMtCallRecord* p) { return p->RecordNumByTypeReq(dwValue); });
}
u32 VtxMt_RecordClearAllCmd(u32 dwSessionId) {
  return Calls(dwSessionId, [](IMtCallRecord* p) { return p->RecordClearAllCmd(); });
}
