// The server-login object: access-point and platform API sign-in and
// sign-out, the management agent, the password change and their results.
// Sign-in payloads carry passwords: none of them is ever printed.
#include <cstring>
#include <memory>

#include "mtapiutil.h"
#include "mtbaseapi/mtbaseapi.h"
#include "mtconvert/mtconverttool.h"
#include "mtlog/mtlog.h"
#include "mtlog/mtredact.h"
#include "structagent.pb.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace {

#define MT_API_SVRLIST_MAX 18
#define MT_API_REST_SUCCESS 1000

class CMtServerLogin : public IMtServerLogin {
 public:
  u32 Init(const u32*) override {
    SetErrSubModule(1);
    SetModuleTag(MT_API_LOG_TAG);
    RegisterMsgHandlers();
    return 0;
  }
  u32 Uninit() override {
    ClearMsgMap();
    return 0;
  }
  u32 QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32) override {
    return QueryOwn(MtIID(emMtCls_ServerLogin), tIID, ppOut);
  }

  u32 LoginCmd(TMtSvrListFromSDK_Api tList) override {
    mt::TMtSvrListFromSDK tMsg;
    // More than the record holds, or a type the schema does not know: refused
    // whole rather than sent short.
    if (tList.byServerListNum > MT_API_SVRLIST_MAX || !CConvertTool::Struct2Proto(&tList, &tMsg)) {
      MtLogError(MT_API_LOG_TAG, "[CMtServerLogin::LoginCmd] server list of %u types refused, nothing sent\n",
                 tList.byServerListNum);
      return MakeErrCode(MT_API_ERR_BAD_ARG);
    }
    return PostCmd("Ev_MT_BLL_Login_Cmd", {&tMsg});
  }
  u32 LoginApsSvrCmd(TMtApsLoginParam_Api tParam) override {
    mt::TMtApsLoginParam tMsg;
    CConvertTool::Struct2Proto(&tParam, &tMsg);
    return PostCmd("Ev_MT_BLL_LoginApsSvr_Cmd", {&tMsg});
  }
  u32 SetNMSCfgCmd(TMtNMAAddr_Api tAddr) override {
    mt::TMtNMSAddr tMsg;
    CConvertTool::Struct2Proto(&tAddr, &tMsg);
    return PostCmd("Ev_MT_BLL_SetNMSCfg_Cmd", {&tMsg});
  }
  u32 AgentLogOutCmd() override { return PostCmd("Ev_MT_BLL_AgentLogOut_Cmd"); }
  u32 LogoutApsSvrCmd() override { return PostCmd("Ev_MT_BLL_LogoutApsSvr_Cmd"); }
  u32 RestUpdatePasswordReq(const char* pchUserName, const char* pchOldPwd,
                            const char* pchNewPwd) override {
    if (pchUserName == nullptr || pchOldPwd == nullptr || pchNewPwd == nullptr) return 1;
    mt::TModifyPwd tMsg;
    tMsg.set_username(pchUserName);
    tMsg.set_oldpwd(pchOldPwd);
    tMsg.set_newpwd(pchNewPwd);
    return PostCmd("Ev_MT_BLL_RestUpdatePassword_Req", {&tMsg});
  }
  u32 LoginPlatformAPIReq(const TMTMicroBlogLogin_Api* ptLogin) override {
    if (ptLogin == nullptr) return 1;
    mt::TMTMicroBlogLogin tMsg;
    CConvertTool::Struct2Proto(ptLogin, &tMsg);
    NexPrintf(1, 0, "[CMtServerLogin::LoginPlatformAPIReq]: tLogin.username() = %s \n",
              tMsg.username().c_str());
    return PostCmd("Ev_MT_BLL_RestPlatformAPILogin_Req", {&tMsg});
  }
  u32 RestPlatformAPILogOutCmd() override { return PostCmd("Ev_MT_BLL_RestPlatformAPILogOut_Cmd"); }

  void RegisterMsgHandlers() override {
    RegMsgHandler("Ev_MT_BLL_RestUpdatePassword_Rsp", &CMtServerLogin::OnRestUpdatePasswordRsp);
    RegMsgHandler("Ev_MT_BLL_ApsLoginResult_Ntf", &CMtServerLogin::OnApsLoginResultNtf);
    RegMsgHandler("Ev_MT_BLL_AgentLogInResult_Ntf", &CMtServerLogin::OnAgentLogInResultNtf);
    RegMsgHandler("Ev_MT_BLL_AgentLogOutResult_Ntf", &CMtServerLogin::OnAgentLogOutResultNtf);
    RegMsgHandler("Ev_MT_BLL_RestPlatformAPILogin_Rsp", &CMtServerLogin::OnLoginPlatformAPIRsp);
    RegMsgHandler("Ev_MT_BLL_SrvAddrsChanged_Ntf", &CMtServerLogin::OnSrvAddrsChangedNtf);
  }

 private:
  u32 OnRestUpdatePasswordRsp(CMtMsg* pcMsg, u32, u32) {
    const auto* ptErr = MtApiBody<mt::TRestErrorInfo>(pcMsg, 0);
    if (ptErr == nullptr) return 0;
    TRestErrorInfo_Api tRec;
    memset(&tRec, 0, sizeof(tRec));
    CConvertTool::Proto2Struct(ptErr, &tRec);
    PostMsgToObserver(1374, &tRec, nullptr, sizeof(tRec), 0);
    return 1;
  }
  u32 OnApsLoginResultNtf(CMtMsg* pcMsg, u32, u32) {
    const auto* ptErr = MtApiBody<mt::TMtApsLoginErrcode>(pcMsg, 0);
    const auto* ptInfo = MtApiBody<mt::TMtPlatformInfo>(pcMsg, 1);
    if (ptErr == nullptr || ptInfo == nullptr) return 0;
    TMtApsLoginErrcode_Api tErr;
    memset(&tErr, 0, sizeof(tErr));
    CConvertTool::Proto2Struct(ptErr, &tErr);
    TMtPlatformInfo_Api tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    CConvertTool::Proto2Struct(ptInfo, &tInfo);
    MtLogInfo(MT_API_LOG_TAG, "[CMtServerLogin::OnApsLoginResultNtf] recv...dwIP[%d]ver[%s]\n",
              static_cast<s32>(tInfo.dwIp), tInfo.achVersion);
    PostMsgToObserver(1375, &tErr, &tInfo, sizeof(tErr), sizeof(tInfo));
    return 1;
  }
  u32 OnAgentLogInResultNtf(CMtMsg* pcMsg, u32, u32) {
    const auto* ptResult = MtApiBody<mt::TNMSLogInResult>(pcMsg, 0);
    if (ptResult == nullptr) return 0;
    TNMSLogInResult_Api tRec;
    memset(&tRec, 0, sizeof(tRec));
    CConvertTool::Proto2Struct(ptResult, &tRec);
    PostMsgToObserver(1400, &tRec, nullptr, sizeof(tRec), 0);
    return 1;
  }
  u32 OnAgentLogOutResultNtf(CMtMsg* pcMsg, u32, u32) {
    const auto* ptOk = MtApiBody<mt::TBOOL32>(pcMsg, 0);
    if (ptOk == nullptr) return 0;
    const BOOL32 bOk = ptOk->value() ? 1 : 0;
    PostMsgToObserver(1401, &bOk, nullptr, sizeof(bOk), 0);
    return 1;
  }
  u32 OnLoginPlatformAPIRsp(CMtMsg* pcMsg, u32, u32) {
    const auto* ptErr = MtApiBody<mt::TRestErrorInfo>(pcMsg, 0);
    if (ptErr == nullptr) return 0;
    char achUser[MT_API_LOGIN_USERNAME_LEN];
    memset(achUser, 0, sizeof(achUser));
    if (ptErr->errorid() == MT_API_REST_SUCCESS) {
      const auto* ptUser = MtApiBody<mt::TString>(pcMsg, 1);
      if (ptUser == nullptr) return 0;
      MtApiCopyText(achUser, sizeof(achUser), ptUser->value());
    }
    TRestErrorInfo_Api tRec;
    memset(&tRec, 0, sizeof(tRec));
    CConvertTool::Proto2Struct(ptErr, &tRec);
    NexPrintf(1, 0, "[CMtServerLogin::OnLoginPlatformAPIRsp]\n");
    PostMsgToObserver(1402, &tRec, achUser, sizeof(tRec), sizeof(achUser));
    return 1;
  }
  u32 OnSrvAddrsChangedNtf(CMtMsg* pcMsg, u32, u32) {
    const auto* ptAddrs = MtApiBody<mt::TMTServerAddrs>(pcMsg, 0);
    if (ptAddrs == nullptr) return 0;
    // 6.6 KiB: on the heap, not on the API task's stack.
    std::unique_ptr<TMTServerAddrs_Api> ptRec(new TMTServerAddrs_Api());
    CConvertTool::Proto2Struct(ptAddrs, ptRec.get());
    MtLogInfo(MT_API_LOG_TAG, "[CMtServerLogin::OnSrvAddrsChangedNtf] mt::TMTServerAddrs [%s]",
              MtRedactedDebugString(*ptAddrs).c_str());
    PostMsgToObserver(1482, ptRec.get(), nullptr, sizeof(*ptRec), 0);
    return 1;
  }
};

}  // namespace

IMtApiIF* MtNewServerLogin(const u32*) { return new CMtServerLogin(); }
