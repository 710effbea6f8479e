// CMtOrganization: the platform's organisation directory. Requests are the
// rows of mtcmorgrequests.def, replies the rows below: each page of an
// answer is relayed as it comes, and nothing is kept between pages.
#include "mtcminner.h"
#include "mtlog/mtlog.h"
#include "structbase.pb.h"
#include "structrest.pb.h"

namespace {

const TMtModRecType kAddressBooks = MT_MOD_REC(TMTAddressBooks_Api, TMTAddressBooks);
const TMtModRecType kAddressBookPage = MT_MOD_REC(TMTAddressBookPage_Api, TMTAddressBooks);
const TMtModRecType kDepartments = MT_MOD_REC(TMTWbParse_Velt_Departments_Api, TMTWbParse_Velt_Departments);
const TMtModRecType kDepartmentUsers =
    MT_MOD_REC(TMTWbParse_Velt_departmentUsers_Api, TMTWbParse_Velt_departmentUsers);
const TMtModRecType kQueryUsers = MT_MOD_REC(TMTWBParse_Velt_QueryUsers_Api, TMTWBParse_Velt_QueryUsers);
const TMtModRecType kEntUsers = MT_MOD_REC(TMTWbParse_Velt_EntUsers_Api, TMTWbParse_Velt_EntUsers);
const TMtModRecType kSearchUsers = MT_MOD_REC(TMTWbParse_Velt_SearchUsers_Api, TMTWbParse_Velt_SearchUsers);
const TMtModRecType kPortrait = MT_MOD_REC(TMTQueryPortrait_Api, TMTQueryPortrait);
const TMtModRecType kUserDomains = MT_MOD_REC(TMTUserDomains_Api, TMTUserDomains);
const TMtModRecType kDomainDepartments = MT_MOD_REC(TMTUserDomainDepartments_Api, TMTUserDomainDepartments);
const TMtModRecType kPublicGroups = MT_MOD_REC(TMTPublicGroups_Api, TMTPublicGroups);
const TMtModRecType kPublicGroupUsers = MT_MOD_REC(TMTPublicGroupUsers_Api, TMTPublicGroupUsers);

const TMtModReplyLog kLogConditionQuery = {"[ConditionQueryRsp]",
                                           "[ConditionQueryRsp] Convert start",
                                           "[ConditionQueryRsp] Convert end",
                                           nullptr,
                                           nullptr,
                                           nullptr,
                                           nullptr,
                                           nullptr,
                                           false};
const TMtModReplyLog kLogUserListByStr = {"CMtOrganization::GetUserListByStrRsp",
                                          "CMtOrganization::GetUserListByStrRsp - convert start",
                                          "CMtOrganization::GetUserListByStrRsp - convert end",
                                          nullptr,
                                          nullptr,
                                          nullptr,
                                          nullptr,
                                          nullptr,
                                          false};

// A handler of one name answers the observer's result; a paged one (a page
// and its end) answers 1.
constexpr u16 kOne = emMtModFlagObsResult;

#define ROW(name, event, kind, rec, flags, log) \
  {"Ev_MT_BLL_" name, event, emMtModRp##kind, rec, static_cast<u16>(flags), log}
const TMtModReplyRow kOrgRows[] = {
    ROW("RestGetDepartmentVersion_Rsp", 6067, EV64, nullptr, kOne, nullptr),
    ROW("RestGetSharedDirectoryVer_Rsp", 6068, ET32, nullptr, kOne, nullptr),
    ROW("RestGetSharedDirectory_Rsp", 6069, ER, &kAddressBooks, 0, nullptr),
    ROW("RestGetSharedDirectory_Fin_Ntf", 6070, End, nullptr, 0, nullptr),
    ROW("RestGetDepartmentAll_Rsp", 6073, ER, &kDepartmentUsers, 0, nullptr),
    ROW("RestGetDepartmentAll_Fin_Ntf", 6074, End, nullptr, 0, nullptr),
    ROW("RestGetDepartmentCompany_Rsp", 6071, ER, &kDepartments, 0, nullptr),
    ROW("RestGetDepartmentCompany_Fin_Ntf", 6072, End, nullptr, 0, nullptr),
    ROW("RestGetDepartmentUser_Rsp", 6075, ER, &kDepartmentUsers, 0, nullptr),
    ROW("RestGetDepartmentUser_Fin_Ntf", 6076, End, nullptr, 0, nullptr),
    ROW("RestConditionQuery_Rsp", 6077, ER, &kQueryUsers, kOne, &kLogConditionQuery),
    ROW("RestQueryUserInfo_Rsp", 6078, ER, &kEntUsers, 0, nullptr),
    ROW("RestQueryUserInfo_Fin_Ntf", 6079, End, nullptr, 0, nullptr),
    ROW("RestGetUserPortrait_Rsp", 6080, ER, &kPortrait, kOne, nullptr),
    ROW("RestMotifyUserPortrait_Rsp", 6081, E, nullptr, kOne, nullptr),
    ROW("RestUpdateBrief_Rsp", 6082, E, nullptr, kOne, nullptr),
    ROW("RestUserListByStr_Rsp", 6083, ER, &kSearchUsers, kOne, &kLogUserListByStr),
    ROW("RestSetAuthMode_Rsp", 6084, E, nullptr, kOne, nullptr),
    ROW("RestGetCompanyEmployeeCount_Rsp", 6085, EV, nullptr, kOne, nullptr),
    ROW("RestGetUserDomainAddressBookForPage_Rsp", 6107, ER, &kAddressBookPage, 0, nullptr),
    ROW("RestGetUserDomain_Rsp", 6108, ER, &kUserDomains, 0, nullptr),
    ROW("RestGetUserDomain_Fin_Rsp", 6109, End, nullptr, 0, nullptr),
    ROW("RestGetUserDomainDepartments_Rsp", 6110, ER, &kDomainDepartments, 0, nullptr),
    ROW("RestGetUserDomainDepartments_Fin_Rsp", 6111, End, nullptr, 0, nullptr),
    ROW("RestGetAllUserDomainUser_Rsp", 6112, ER, &kDepartmentUsers, 0, nullptr),
    ROW("RestGetAllUserDomainUser_Fin_Rsp", 6113, End, nullptr, 0, nullptr),
    ROW("RestGetGroupAllDepartmentUserCount_Rsp", 6114, EV, nullptr, kOne, nullptr),
    ROW("RestGetGroup_Rsp", 6115, ET, nullptr, kOne | emMtModFlagText128, nullptr),
    ROW("RestGetPublicGroupVersion_Rsp", 6116, EV, nullptr, kOne, nullptr),
    ROW("RestGetPublicGroup_Rsp", 6117, ER, &kPublicGroups, 0, nullptr),
    ROW("RestGetPublicGroup_Fin_Rsp", 6118, End, nullptr, 0, nullptr),
    ROW("RestGetPublicGroupUser_Rsp", 6119, ER, &kPublicGroupUsers, 0, nullptr),
    ROW("RestGetPublicGroupUser_Fin_Rsp", 6120, End, nullptr, 0, nullptr),
};
#undef ROW
static_assert(sizeof kOrgRows / sizeof kOrgRows[0] == 33, "33 registrations");

class CMtOrganization : public CMtModMemberObject<CMtOrganization, IMtOrganazation> {
 public:
  static const TMtModuleDef& ModuleDef() { return MtCmDef(); }
  static const CMtModReplyTable& Replies() { return MtCmOrganizationReplies(); }
  static TMtApiGuid InterfaceId() { return MT_IID_ORGANAZATION; }

#define MTCM_ORG_REC(op, R, M, name) \
  u32 op(const R* ptReq) override { return MtModSendRecord<mt::M>(*this, name, ptReq); }
#define MTCM_ORG_TEXT(op, name) \
  u32 op(const char* pchText) override { return MtModSendText<mt::TString>(*this, name, pchText); }
#define MTCM_ORG_TEXT0(op, name) \
  u32 op(const char* pchText) override { return MtModSendText<mt::TString>(*this, name, pchText ? pchText : ""); }
#define MTCM_ORG_U32(op, name) \
  u32 op(u32 dwValue) override { return MtModSendU32(*this, name, dwValue); }
#define MTCM_ORG_PAGE(op, name) \
  u32 op(const u32* pdwStartRow, const u32* pdwPageSize) override { return SendPage(name, pdwStartRow, pdwPageSize); }
#define MTCM_ORG_NONE(op, name) \
  u32 op() override { return MtModSendNone(*this, name); }
#include "mtcontactmgrapi/mtcmorgrequests.def"
#undef MTCM_ORG_REC
#undef MTCM_ORG_TEXT
#undef MTCM_ORG_TEXT0
#undef MTCM_ORG_U32
#undef MTCM_ORG_PAGE
#undef MTCM_ORG_NONE

 private:
  u32 SendPage(const char* pchMsgId, const u32* pdwStartRow, const u32* pdwPageSize) {
    if (pdwStartRow == nullptr || pdwPageSize == nullptr) {
      MtModLogRefused(*this, pchMsgId);
      return 1;
    }
    mt::TU32 tStart;
    mt::TU32 tSize;
    tStart.set_value(*pdwStartRow);
    tSize.set_value(*pdwPageSize);
    return MtModPost(*this, pchMsgId, {&tStart, &tSize});
  }
};

}  // namespace

IMtApiIF* MtCmNewOrganization() { return new CMtOrganization(); }

const CMtModReplyTable& MtCmOrganizationReplies() {
  static const CMtModReplyTable* s_ptTable = new CMtModReplyTable(kOrgRows, sizeof kOrgRows / sizeof kOrgRows[0]);
  return *s_ptTable;
}
