/*
 * Registers the login events and forwards each login request to its entry point, passing 1 as the
 * session, so callers cannot choose another. The entry point's result is returned unchanged.
 */
#include "bridge/mtloginctrl.h"

#include "bridge/mtbreventtables.h"
#include "bridge/mtbridgeops.h"
#include "mtbaseapi/mtbaseapi.h"

CLoginCtrl::CLoginCtrl() { RegisterRows(MtBrLoginEvents()); }

u32 CLoginCtrl::LoginApsSvrCmd(TMtApsLoginParam_Api tParam) { return VtxMt_LoginApsSvrCmd(tParam, 1); }
u32 CLoginCtrl::LogoutApsSvrCmd() { return VtxMt_LogoutApsSvrCmd(1); }
u32 CLoginCtrl::LoginPlatformAPIReq(const TMTMicroBlogLogin_Api* ptLogin) {
  return VtxMt_LoginPlatformAPIReq(ptLogin, 1);
}
u32 CLoginCtrl::RestPlatformAPILogOutCmd() { return VtxMt_RestPlatformAPILogOutCmd(1); }
u32 CLoginCtrl::LoginRestUpdatePasswordReq(TMtUpdatePwd_Api tPwd) {
  return VtxMt_ServerLoginRestUpdatePasswordReq(tPwd, 1);
}
u32 CLoginCtrl::SetNMSCfgCmd(TMtNMAAddr_Api tAddr) { return VtxMt_ServerLoginSetNMSCfgCmd(tAddr, 1); }
u32 CLoginCtrl::AgentLogOutCmd() { return VtxMt_AgentLogOutCmd(1); }
// The push-server pair goes through mtbrops, where functions set with MtBrSetOps can stand in for
// the real module.
u32 CLoginCtrl::PushSrvLoginReq(const TMTPushSrvReq_Api* ptReq) { return mtbrops::VtxMt_PushSrvLoginReq(ptReq, 1); }
u32 CLoginCtrl::PushSrvLogoutReq(const TMTPushSrvReq_Api* ptReq) { return mtbrops::VtxMt_PushSrvLogoutReq(ptReq, 1); }
