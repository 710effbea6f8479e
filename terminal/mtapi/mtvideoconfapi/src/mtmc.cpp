// CMtMC: life cycle, the commands and the polling handler.
#include "mtmc.h"

#include <cstring>

#include "mtconvert/mtconverttool.h"
#include "mtlog/mtlog.h"
#include "mtutils/mtaddr.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

CMtMC::CMtMC() = default;
CMtMC::~CMtMC() = default;

// Ignores the mode argument. The error submodule and log tag are set before the handler is
// registered, so a handler that runs afterwards already finds them in place.
u32 CMtMC::Init(const u32*) {
  SetErrSubModule(MT_VC_ERR_SUBMODULE);
  SetModuleTag(MT_VC_LOG_TAG);
  RegisterMsgHandlers();
  return 0;
}

u32 CMtMC::Uninit() {
  ClearMsgMap();
  return 0;
}

u32 CMtMC::QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32) {
  return QueryOwn(MtVcIID(emMtVcCls_MC), tIID, ppOut);
}

void CMtMC::RegisterMsgHandlers() { RegMsgHandler("Ev_MT_BLL_McPollBroadCast_Ntf", &CMtMC::OnMcPollBroadCast_Ntf); }

// Tries the readings of the text in a fixed order: an IP address, then an E.164 number, then a
// plain name. The last case takes whatever is left, so no text is refused here. The new entry
// belongs to the list, and pchText must not be null.
void CMtMC::AddParty(mt::TMultiMtCallParam* ptList, const char* pchText) {
  mt::TMtCallParam* pt = ptList->add_call_param();
  pt->Clear();
  pt->set_call_type(mt::emCreate);
  if (MtIsValidIpStr(pchText)) {
    u32 dwIp = 0;
    MtIpStrToNetU32(pchText, &dwIp);
    pt->set_call_addr_type(mt::emAddrIP);
    pt->mutable_called_addr()->set_ip(dwIp);
    // The port is fixed; the caller has no way to pass another one.
    pt->mutable_called_addr()->set_port(1720);
    return;
  }
  // One test sets both the call address type and the alias type, which keeps the two fields in
  // agreement.
  const bool bE164 = MtIsE164Str(pchText) != 0;
  pt->set_call_addr_type(bE164 ? mt::emAddrE164 : mt::emAddrAlias);
  mt::TMtAlias* ptAlias = pt->mutable_called_alias()->add_alias();
  ptAlias->set_type(bE164 ? mt::emE164 : mt::emAlias);
  ptAlias->set_alias(pchText);
}

// The bodies keep the order of the list, and receivers read them by position. An empty list, as
// McEndConfCmd passes, sends the name alone.
u32 CMtMC::Post(const char* pchName, std::initializer_list<google::protobuf::Message*> lstBodies, bool bUserData) {
  CMtMsg cMsg;
  cMsg.SetMsgId(pchName);
  for (google::protobuf::Message* p : lstBodies) cMsg.AddBody(p);
  if (bUserData) cMsg.SetUserData(MT_MC_USER_DATA);
  return PostMsgToDispatch(cMsg);
}

// A null text returns 1, not a MakeErrCode value as in McDropConfTerCmd. McAdHocCmd is the one
// command that goes out without the user data.
u32 CMtMC::PostOne(const char* pchMethod, const char* pchName, const char* pchCalledInfo, bool bUserData) {
  if (pchCalledInfo == nullptr) {
    MtLogError(GetModuleTag(), "CMtMC::%s, pszCalledInfo is null ", pchMethod);
    return 1;
  }
  MtLogInfo(GetModuleTag(), "[IMtMc::%s] pszCalledInfo=%s", pchMethod, pchCalledInfo);
  mt::TMultiMtCallParam tList;
  AddParty(&tList, pchCalledInfo);
  return Post(pchName, {&tList}, bUserData);
}

u32 CMtMC::McAdHocCmd(const char* pchCalledInfo) {
  return PostOne("McAdHocCmd", "Ev_MT_BLL_McAdHoc_Cmd", pchCalledInfo, false);
}

u32 CMtMC::McInviteTerCmd(const char* pchCalledInfo) {
  return PostOne("McInviteTerCmd", "Ev_MT_BLL_McInviteTer_Cmd", pchCalledInfo, true);
}

u32 CMtMC::McDropConfTerCmd(const TMtId_Api* ptMt) {
  if (ptMt == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  MtLogInfo(GetModuleTag(), "[CMtMC::McDropConfTerCmd] ter_id=%d, mcu_id=%d", ptMt->dwTerId, ptMt->dwMcuId);
  mt::TMtId tId;
  CConvertTool::Struct2Proto(ptMt, &tId);
  return Post("Ev_MT_BLL_Conf_DropTer_Cmd", {&tId}, true);
}

u32 CMtMC::McEndConfCmd() {
  MtLogInfo(GetModuleTag(), "[CMtMC::McEndConfCmd] ...");
  return Post("Ev_MT_BLL_Conf_EndConf_Cmd", {}, true);
}

// The count is tested before the pointer, so a null array with a count of 0 returns 1 and not the
// null-argument code.
u32 CMtMC::McCreateConfCmd(const char (*pachParties)[MT_MC_PARTY_LEN], u8 byCount) {
  MtLogInfo(GetModuleTag(), "[CMtMC::McCreateConfCmd] pszCalledInfo");
  if (byCount == 0) {
    MtLogError(GetModuleTag(), "CMtMC::McCreateConfCmd, 0 == byCnt ");
    return 1;
  }
  if (pachParties == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  mt::TMultiMtCallParam tList;
  for (u8 i = 0; i < byCount; i++) {
    // Each entry is read up to its NUL or its 65th byte, whichever comes first.
    const std::string strText(pachParties[i], strnlen(pachParties[i], MT_MC_PARTY_LEN));
    // AddParty needs a terminated string, and an entry that fills its whole field has no NUL. The
    // bounded copy supplies one.
    AddParty(&tList, strText.c_str());
  }
  return Post("Ev_MT_BLL_McCreateConf_Cmd", {&tList}, true);
}

u32 CMtMC::McMcPollBroadCastCmd(BOOL32 bPoll, u32 dwMsTime) {
  MtLogInfo(GetModuleTag(), "[CMtMC::McMcPollBroadCastCmd] bPoll:%d, dwMsTime:%d\n", bPoll, dwMsTime);
  mt::TBOOL32 t0 = mtvcdev::Bool(bPoll);
  mt::TU32 t1 = mtvcdev::U32(dwMsTime);
  return Post("Ev_MT_BLL_McPollBroadCast_Cmd", {&t0, &t1}, true);
}

// Returns 0 when the body is missing or of another type, and then nothing is raised. Otherwise the
// flag is reduced to 1 or 0 and passed on as event 2201.
u32 CMtMC::OnMcPollBroadCast_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* pt = mtvcdev::BodyAs<mt::TBOOL32>(pcMsg, 0);
  if (pt == nullptr) return 0;
  const BOOL32 bPoll = pt->value() ? 1 : 0;
  PostMsgToObserver(2201, &bPoll, nullptr, sizeof bPoll, 0);
  return 1;
}
