#include "bridge/mtcontactctrl.h"

#include "bridge/mtbreventtables.h"
#include "bridge/mtbridgeops.h"
#include "bridge/mtbridgepost.h"

using namespace mtbrops;

CRmtContactCtrl::CRmtContactCtrl() { RegisterEvents(); }

u32 CRmtContactCtrl::RegisterEvents() { return RegisterRows(MtBrContactEvents()); }

u32 CRmtContactCtrl::RestGetDepartmentVersionReq(u32 s) { return VtxMt_RestGetDepartmentVersionReq(s); }
u32 CRmtContactCtrl::RestGetSharedDirectoryVerReq(u32 v, u32 s) { return VtxMt_RestGetSharedDirectoryVerReq(v, s); }
u32 CRmtContactCtrl::RestGetSharedDirectoryReq(u32 s) { return VtxMt_RestGetSharedDirectoryReq(s); }
u32 CRmtContactCtrl::RestGetDepartmentAllReq(u32 s) { return VtxMt_RestGetDepartmentAllReq(s); }
u32 CRmtContactCtrl::RestGetDepartmentCompanyReq(u32 s) { return VtxMt_RestGetDepartmentCompanyReq(s); }
u32 CRmtContactCtrl::RestGetDepartmentUserReq(u32 d, u32 s) { return VtxMt_RestGetDepartmentUserReq(d, s); }
u32 CRmtContactCtrl::RestConditionQueryReq(const TMTConditionQuery_Api* p, u32 s) {
  return VtxMt_RestConditionQueryReq(p, s);
}
u32 CRmtContactCtrl::RestQueryUserInfoReq(const TMTQueryUser_Api* p, u32 s) { return VtxMt_RestQueryUserInfoReq(p, s); }
u32 CRmtContactCtrl::RestSetPortraitPathCmd(const char* p, u32 s) { return VtxMt_RestSetPortraitPathCmd(p, s); }
u32 CRmtContactCtrl::RestGetUserPortraitReq(const TMTQueryPortrait_Api* p, u32 s) {
  return VtxMt_RestGetUserPortraitReq(p, s);
}
u32 CRmtContactCtrl::RestMotifyUserPortraitReq(const TMTModifyPortrait_Api* p, u32 s) {
  return VtxMt_RestMotifyUserPortraitReq(p, s);
}
u32 CRmtContactCtrl::RestUpdateBriefReq(const TMTModifyBrief_Api* p, u32 s) { return VtxMt_RestUpdateBriefReq(p, s); }
u32 CRmtContactCtrl::RestUserListByStrReq(const TMTUserListByStr_Api* p, u32 s) {
  return VtxMt_RestUserListByStrReq(p, s);
}
u32 CRmtContactCtrl::RestSetAuthModeReq(const TMTSetAuthMode_Api* p, u32 s) { return VtxMt_RestSetAuthModeReq(p, s); }
u32 CRmtContactCtrl::RestGetCompanyEmployeeCountReq(const char* p) { return VtxMt_RestGetCompanyEmployeeCountReq(p, 1); }
u32 CRmtContactCtrl::RestGetAccountInfoReq(const TMTAccountManagerSystem_Api* p, u32 s) {
  return VtxMt_RestGetAccountInfoReq(p, s);
}
u32 CRmtContactCtrl::RestUpdateAccountInfoReq(const TMTAccountManagerSystem_Api* p, u32 s) {
  return VtxMt_RestUpdateAccountInfoReq(p, s);
}
u32 CRmtContactCtrl::RestUpdatePasswordReq(const TModifyPwd_Api* p, u32 s) { return VtxMt_RestUpdatePasswordReq(p, s); }
u32 CRmtContactCtrl::RestPassWordByMailReq(const char* p, u32 s) { return VtxMt_RestPassWordByMailReq(p, s); }

// The organisation's queue is the bridge queue: every notification of the
// bridge keeps the order its event arrived in.
COrganizationCtrl::COrganizationCtrl() {
  RegisterRows(MtBrOrganizationEvents());
  m_ptQueue = MtBrQueue();
}
COrganizationCtrl::~COrganizationCtrl() = default;

u32 COrganizationCtrl::RestGetUserDomainReq() { return VtxMt_RestGetUserDomainReq(1); }
u32 COrganizationCtrl::RestGetUserDomainDepartmentsReq(const char* p) {
  return VtxMt_RestGetUserDomainDepartmentsReq(p, 1);
}
u32 COrganizationCtrl::RestGetAllUserDomainUserReq(const char* p) { return VtxMt_RestGetAllUserDomainUserReq(p, 1); }
u32 COrganizationCtrl::RestGetGroupAllDepartmentUserCountReq() { return VtxMt_RestGetGroupAllDepartmentUserCountReq(1); }
u32 COrganizationCtrl::RestGetGroupReq() { return VtxMt_RestGetGroupReq(1); }
u32 COrganizationCtrl::RestGetPublicGroupVersionReq() { return VtxMt_RestGetPublicGroupVersionReq(1); }
u32 COrganizationCtrl::RestGetPublicGroupReq() { return VtxMt_RestGetPublicGroupReq(1); }
u32 COrganizationCtrl::RestGetPublicGroupUserReq() { return VtxMt_RestGetPublicGroupUserReq(1); }
