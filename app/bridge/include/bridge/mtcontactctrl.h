// The address book: the enterprise directory and the signed-in account
// (CRmtContactCtrl), user domains and public groups (COrganizationCtrl).
// Requests return the contact-management module's result (1 while that
// module is not installed, see mtbridgeops.h). Records and texts are passed
// by address and must stay valid until the method returns.
#ifndef BRIDGE_MTCONTACTCTRL_H
#define BRIDGE_MTCONTACTCTRL_H

#include <memory>

#include "bridge/mtapimsghandler.h"
#include "foundation/queue.h"
#include "mtconvert/mtapirecords.h"

class CRmtContactCtrl : public CMtApiMsgHandler {
 public:
  CRmtContactCtrl();
  virtual u32 RegisterEvents();

  u32 RestGetDepartmentVersionReq(u32 dwSessionId);
  u32 RestGetSharedDirectoryVerReq(u32 dwValue, u32 dwSessionId);
  u32 RestGetSharedDirectoryReq(u32 dwSessionId);
  u32 RestGetDepartmentAllReq(u32 dwSessionId);
  u32 RestGetDepartmentCompanyReq(u32 dwSessionId);
  u32 RestGetDepartmentUserReq(u32 dwDepartment, u32 dwSessionId);
  u32 RestConditionQueryReq(const TMTConditionQuery_Api* ptQuery, u32 dwSessionId);
  u32 RestQueryUserInfoReq(const TMTQueryUser_Api* ptQuery, u32 dwSessionId);
  u32 RestSetPortraitPathCmd(const char* pchPath, u32 dwSessionId);
  u32 RestGetUserPortraitReq(const TMTQueryPortrait_Api* ptQuery, u32 dwSessionId);
  u32 RestMotifyUserPortraitReq(const TMTModifyPortrait_Api* ptPortrait, u32 dwSessionId);
  u32 RestUpdateBriefReq(const TMTModifyBrief_Api* ptBrief, u32 dwSessionId);
  u32 RestUserListByStrReq(const TMTUserListByStr_Api* ptSearch, u32 dwSessionId);
  u32 RestSetAuthModeReq(const TMTSetAuthMode_Api* ptMode, u32 dwSessionId);
  // Always session 1.
  u32 RestGetCompanyEmployeeCountReq(const char* pchText);
  u32 RestGetAccountInfoReq(const TMTAccountManagerSystem_Api* ptAccount, u32 dwSessionId);
  u32 RestUpdateAccountInfoReq(const TMTAccountManagerSystem_Api* ptAccount, u32 dwSessionId);
  u32 RestUpdatePasswordReq(const TModifyPwd_Api* ptPwd, u32 dwSessionId);
  u32 RestPassWordByMailReq(const char* pchMail, u32 dwSessionId);
};

// Every request uses session 1. Its notifications go out on the bridge
// queue (serial: pages and their end keep their order).
class COrganizationCtrl : public CMtApiMsgHandler {
 public:
  COrganizationCtrl();
  ~COrganizationCtrl() override;

  u32 RestGetUserDomainReq();
  u32 RestGetUserDomainDepartmentsReq(const char* pchText);
  u32 RestGetAllUserDomainUserReq(const char* pchText);
  u32 RestGetGroupAllDepartmentUserCountReq();
  u32 RestGetGroupReq();
  u32 RestGetPublicGroupVersionReq();
  u32 RestGetPublicGroupReq();
  u32 RestGetPublicGroupUserReq();

 private:
  std::shared_ptr<foundation::Queue> m_ptQueue;
};

#endif  // BRIDGE_MTCONTACTCTRL_H
