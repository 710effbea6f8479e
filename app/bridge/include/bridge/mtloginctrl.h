// Signing in: the access-point, agent, platform API and push-server logins.
// Requests run on the caller's thread with session 1 and return the entry
// point's result (0 posted, 1 no session or object). Records with passwords
// are copied or passed on, never printed.
#ifndef BRIDGE_MTLOGINCTRL_H
#define BRIDGE_MTLOGINCTRL_H

#include "bridge/mtapimsghandler.h"
#include "mtbaseapi/mtbaseapiif.h"

class CLoginCtrl : public CMtApiMsgHandler {
 public:
  CLoginCtrl();

  u32 LoginApsSvrCmd(TMtApsLoginParam_Api tParam);
  u32 LogoutApsSvrCmd();
  u32 LoginPlatformAPIReq(const TMTMicroBlogLogin_Api* ptLogin);
  u32 RestPlatformAPILogOutCmd();
  u32 LoginRestUpdatePasswordReq(TMtUpdatePwd_Api tPwd);
  u32 SetNMSCfgCmd(TMtNMAAddr_Api tAddr);
  u32 AgentLogOutCmd();
  u32 PushSrvLoginReq(const TMTPushSrvReq_Api* ptReq);
  u32 PushSrvLogoutReq(const TMTPushSrvReq_Api* ptReq);
};

#endif  // BRIDGE_MTLOGINCTRL_H
