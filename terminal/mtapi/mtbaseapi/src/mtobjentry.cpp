// Flat entry points of the service-control and server-login objects: each
// is the frame of MtApiCallInterface around one operation.
#include <cstring>
#include <string>

#include "mtbaseapi/mtbaseapi.h"

namespace {

template <class F>
u32 SrvCtrl(u32 dwSessionId, F&& fn) {
  return MtApiCallInterface<IMtserviceCtrl>(dwSessionId, MtIID(emMtCls_ServiceCtrl), fn);
}

template <class F>
u32 SvrLogin(u32 dwSessionId, F&& fn) {
  return MtApiCallInterface<IMtServerLogin>(dwSessionId, MtIID(emMtCls_ServerLogin), fn);
}

}  // namespace

u32 VtxMt_SrvBindCmd(const TMtSysServiceList_Api* ptList, u32 dwSessionId) {
  return SrvCtrl(dwSessionId, [&](IMtserviceCtrl* p) { return p->SrvBindCmd(ptList); });
}
u32 VtxMt_SrvUnBindCmd(const char* pchAliases, u16 wCount, u32 dwSessionId) {
  return SrvCtrl(dwSessionId, [&](IMtserviceCtrl* p) { return p->SrvUnBindCmd(pchAliases, wCount); });
}
u32 VtxMt_SrvStartCmd(const char* pchAlias, u32 dwSessionId) {
  return SrvCtrl(dwSessionId, [&](IMtserviceCtrl* p) { return p->SrvStartCmd(pchAlias); });
}
u32 VtxMt_SrvEndCmd(const char* pchAlias, u32 dwSessionId) {
  return SrvCtrl(dwSessionId, [&](IMtserviceCtrl* p) { return p->SrvEndCmd(pchAlias); });
}
u32 VtxMt_GetDataShareSrvCmd(u32 dwSessionId) {
  return SrvCtrl(dwSessionId, [&](IMtserviceCtrl* p) { return p->GetDataShareSrvCmd(); });
}
u32 VtxMt_SrvAddSrvDefListCmd(const TMtSysServiceList_Api* ptList, u32 dwSessionId) {
  return SrvCtrl(dwSessionId, [&](IMtserviceCtrl* p) { return p->SrvAddSrvDefListCmd(ptList); });
}
u32 VtxMt_SrvModifySrvDefListCmd(const TMtSysServiceList_Api* ptList, u32 dwSessionId) {
  return SrvCtrl(dwSessionId, [&](IMtserviceCtrl* p) { return p->SrvModifySrvDefListCmd(ptList); });
}
u32 VtxMt_SrvModifySrvDefByNameCmd(const char* pchName, u32 dwSessionId) {
  return SrvCtrl(dwSessionId, [&](IMtserviceCtrl* p) { return p->SrvModifySrvDefByNameCmd(pchName); });
}
u32 VtxMt_SrvDelSrvDefListCmd(const char* pchAlias, u32 dwSessionId) {
  return SrvCtrl(dwSessionId, [&](IMtserviceCtrl* p) { return p->SrvDelSrvDefListCmd(pchAlias); });
}
u32 VtxMt_ReInitDssCmd(u32 dwSessionId) {
  return SrvCtrl(dwSessionId, [&](IMtserviceCtrl* p) { return p->ReInitDssCmd(); });
}

u32 VtxMt_LoginCmd(TMtSvrListFromSDK_Api tList, u32 dwSessionId) {
  return SvrLogin(dwSessionId, [&](IMtServerLogin* p) { return p->LoginCmd(tList); });
}
u32 VtxMt_LoginApsSvrCmd(TMtApsLoginParam_Api tParam, u32 dwSessionId) {
  return SvrLogin(dwSessionId, [&](IMtServerLogin* p) { return p->LoginApsSvrCmd(tParam); });
}
u32 VtxMt_ServerLoginSetNMSCfgCmd(TMtNMAAddr_Api tAddr, u32 dwSessionId) {
  return SvrLogin(dwSessionId, [&](IMtServerLogin* p) { return p->SetNMSCfgCmd(tAddr); });
}
u32 VtxMt_AgentLogOutCmd(u32 dwSessionId) {
  return SvrLogin(dwSessionId, [&](IMtServerLogin* p) { return p->AgentLogOutCmd(); });
}
u32 VtxMt_LogoutApsSvrCmd(u32 dwSessionId) {
  return SvrLogin(dwSessionId, [&](IMtServerLogin* p) { return p->LogoutApsSvrCmd(); });
}
u32 VtxMt_ServerLoginRestUpdatePasswordReq(TMtUpdatePwd_Api tPwd, u32 dwSessionId) {
  // The caller's cells need not end in a NUL: each is read within its own size.
  const std::string strUser(tPwd.achUserName, strnlen(tPwd.achUserName, sizeof(tPwd.achUserName)));
  const std::string strOld(tPwd.achOldPassword, strnlen(tPwd.achOldPassword, sizeof(tPwd.achOldPassword)));
  const std::string strNew(tPwd.achNewPassword, strnlen(tPwd.achNewPassword, sizeof(tPwd.achNewPassword)));
  return SvrLogin(dwSessionId, [&](IMtServerLogin* p) {
    return p->RestUpdatePasswordReq(strUser.c_str(), strOld.c_str(), strNew.c_str());
  });
}
u32 VtxMt_LoginPlatformAPIReq(const TMTMicroBlogLogin_Api* ptLogin, u32 dwSessionId) {
  return SvrLogin(dwSessionId, [&](IMtServerLogin* p) { return p->LoginPlatformAPIReq(ptLogin); });
}
u32 VtxMt_RestPlatformAPILogOutCmd(u32 dwSessionId) {
  return SvrLogin(dwSessionId, [&](IMtServerLogin* p) { return p->RestPlatformAPILogOutCmd(); });
}
