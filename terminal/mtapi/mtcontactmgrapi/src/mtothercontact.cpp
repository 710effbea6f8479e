// CMtOtherContact: the signed-in account, other vendors' terminals, monitors
// and the expiry of the platform session. Requests are the rows of
// mtcmrequests.def, replies and notifications the rows below.
#include "mtcminner.h"
#include "mtlog/mtlog.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace {

const TMtModRecType kEntUser = MT_MOD_REC(TMTWbParse_Velt_EntUser_Api, TMTWbParse_Velt_EntUser);
const TMtModRecType kGroups = MT_MOD_REC(TMTMonitorGroups_Api, TMTMonitorGroups);
const TMtModRecType kDevices = MT_MOD_REC(TMTMonitorDevices_Api, TMTMonitorDevices);

#define ROW(name, event, kind, rec, flags) \
  {"Ev_MT_BLL_" name, event, emMtModRp##kind, rec, static_cast<u16>(flags), nullptr}
const TMtModReplyRow kRows[] = {
    ROW("RestGetAccountInfo_Rsp", 6086, ER, &kEntUser, emMtModFlagObsResult),
    ROW("RestUpdateAccountInfo_Rsp", 6087, EV, nullptr, 0),
    ROW("RestUpdatePassword_Rsp", 6088, E, nullptr, 0),
    ROW("RestPassWordByMail_Rsp", 6089, E, nullptr, 0),
    ROW("RestGetThirdPartyTerminalSysVer_Rsp", 6090, ET32All, nullptr, 0),
    ROW("RestGetAllThirdPartyGroupsInfo_Rsp", 6091, ERAll, &kGroups, 0),
    ROW("RestGetAllThirdPartyDeviceInfo_Rsp", 6092, ERAll, &kDevices, 0),
    ROW("RestGetAllThirdPartyTerminals_Rsp", 6093, E, nullptr, 0),
    ROW("RestGetThirdPartyGroupsOnly_Rsp", 6094, ERAll, &kGroups, 0),
    ROW("RestGetThirdPartyTerminalGroups_Rsp", 6095, E, nullptr, 0),
    ROW("RestGetThirdPartyDeviceOnly_Rsp", 6096, ERAll, &kDevices, 0),
    ROW("RestGetThirdPartyTerminalsInGroup_Rsp", 6097, E, nullptr, 0),
    ROW("RestGetMonitorGroupVersion_Rsp", 6098, ET32All, nullptr, 0),
    ROW("RestGetAllMonitors_Rsp", 6099, E, nullptr, 0),
    ROW("RestGetMonitorGroups_Rsp", 6100, ERAll, &kGroups, 0),
    ROW("RestGetMonitorGroups_Fin_Ntf", 6101, End, nullptr, 0),
    ROW("RestGetMonitorInGroup_Rsp", 6102, ERAll, &kDevices, 0),
    ROW("RestGetMonitorInGroup_Fin_Ntf", 6103, End, nullptr, 0),
    ROW("RestUserTokenExpired_Ntf", 6104, E, nullptr, 0),
    ROW("RestUserSessionExpired_Ntf", 6105, E, nullptr, 0),
    ROW("RestApiHeartBeatErr_Ntf", 6106, E, nullptr, 0),
    ROW("RestUserSSOCookieExpired_Ntf", 6121, E, nullptr, 0),
};
#undef ROW
static_assert(sizeof kRows / sizeof kRows[0] == 22, "22 replies and notifications");

class CMtOtherContact : public CMtModMemberObject<CMtOtherContact, IMtOtherContact> {
 public:
  static const TMtModuleDef& ModuleDef() { return MtCmDef(); }
  static const CMtModReplyTable& Replies() { return MtCmOtherContactReplies(); }
  static TMtApiGuid InterfaceId() { return MT_IID_OTHERCONTACT; }

#define MTCM_REC(op, R, M, name) \
  u32 op(const R* ptReq) override { return MtModSendRecord<mt::M>(*this, name, ptReq); }
#define MTCM_TEXT(op, M, name) \
  u32 op(const char* pchText) override { return MtModSendText<mt::M>(*this, name, pchText); }
#define MTCM_NONE(op, name) \
  u32 op() override { return MtModSendNone(*this, name); }
#define MTCM_PID(op, name) \
  u32 op(u32 dwValue) override { return MtModSendU32(*this, name, dwValue); }
#include "mtcontactmgrapi/mtcmrequests.def"
#undef MTCM_REC
#undef MTCM_TEXT
#undef MTCM_NONE
#undef MTCM_PID

};

}  // namespace

IMtApiIF* MtCmNewOtherContact() { return new CMtOtherContact(); }

const CMtModReplyTable& MtCmOtherContactReplies() {
  static const CMtModReplyTable* s_ptTable = new CMtModReplyTable(kRows, sizeof kRows / sizeof kRows[0]);
  return *s_ptTable;
}
