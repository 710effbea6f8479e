// The service-control object: service lists, start and end by alias, the
// data-share re-initialisation, and system control's results.
#include <cstring>
#include <memory>

#include "mtapiutil.h"
#include "mtbaseapi/mtbaseapi.h"
#include "mtconvert/mtconverttool.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsgnames.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace {

class CMtserviceCtrl : public IMtserviceCtrl {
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
    return QueryOwn(MtIID(emMtCls_ServiceCtrl), tIID, ppOut);
  }

  u32 GetDataShareSrvCmd() override { return PostCmd("Ev_MT_BLL_GetDataShareSrvCmd"); }
  u32 SrvAddSrvDefListCmd(const TMtSysServiceList_Api* ptList) override {
    return PostList<mt::TMutiTServiceDefInfo>("Ev_MT_BLL_SrvAddSrvDefListCmd", ptList);
  }
  u32 SrvModifySrvDefListCmd(const TMtSysServiceList_Api* ptList) override {
    return PostList<mt::TMutiTServiceDefInfo>("Ev_MT_BLL_SrvModifySrvDefListCmd", ptList);
  }
  u32 SrvModifySrvDefByNameCmd(const char* pchName) override {
    return PostText("Ev_MT_BLL_SrvModifySrvDefListCmd", pchName);
  }
  u32 SrvDelSrvDefListCmd(const char* pchAlias) override {
    return PostText("Ev_MT_BLL_SrvDelSrvDefListCmd", pchAlias);
  }
  u32 SrvBindCmd(const TMtSysServiceList_Api* ptList) override {
    return PostList<mt::TMutiTServiceInfo>("Ev_MT_BLL_SrvBind_Cmd", ptList);
  }
  u32 SrvUnBindCmd(const char* pchAliases, u16 wCount) override {
    if (pchAliases == nullptr) return 1;
    mt::TMultiStr tNames;
    for (u16 i = 0; i < wCount; i++) {
      const char* pchCell = pchAliases + static_cast<size_t>(MT_API_SRV_ALIAS_CELL) * i;
      tNames.add_str(std::string(pchCell, strnlen(pchCell, MT_API_SRV_ALIAS_CELL)));
    }
    return PostCmd("Ev_MT_BLL_SrvUnBind_Cmd", {&tNames});
  }
  u32 SrvStartCmd(const char* pchAlias) override { return PostText("Ev_MT_BLL_SrvStart_Cmd", pchAlias); }
  u32 SrvEndCmd(const char* pchAlias) override { return PostText("Ev_MT_BLL_SrvEnd_Cmd", pchAlias); }
  u32 ReInitDssCmd() override {
    MtLogInfo(MT_API_LOG_TAG, "[CMtserviceCtrl::ReInitDssCmd]... ");
    return PostCmd(mtmsgname::kReInitDssCmd);
  }

  void RegisterMsgHandlers() override {
    RegMsgHandler("Ev_MT_BLL_SrvStartResult_Ntf", &CMtserviceCtrl::OnSrvStartResultNtf);
    RegMsgHandler("Ev_MT_BLL_SrvEndtResult_Ntf", &CMtserviceCtrl::OnSrvEndtResultNtf);
    RegMsgHandler("Ev_MT_BLL_ReInitDss_Ntf", &CMtserviceCtrl::OnReInitDSS_Ntf);
  }

 private:
  u32 PostText(const char* pchMsgId, const char* pchText) {
    if (pchText == nullptr) return 1;
    mt::TString tText;
    tText.set_value(pchText);
    return PostCmd(pchMsgId, {&tText});
  }
  // A list its converter refuses is not sent as an empty one.
  template <class M>
  u32 PostList(const char* pchMsgId, const TMtSysServiceList_Api* ptList) {
    if (ptList == nullptr) return 1;
    M tMsg;
    if (!CConvertTool::Struct2Proto(ptList, &tMsg)) {
      MtLogError(MT_API_LOG_TAG, "[CMtserviceCtrl] %s: the list of %u services is refused, nothing sent\n",
                 pchMsgId, ptList->wServiceDefInfoNum);
      return MakeErrCode(MT_API_ERR_BAD_ARG);
    }
    return PostCmd(pchMsgId, {&tMsg});
  }

  u32 OnSrvStartResultNtf(CMtMsg* pcMsg, u32, u32) {
    const auto* ptOk = MtApiBody<mt::TBOOL32>(pcMsg, 0);
    const auto* ptInfo = MtApiBody<mt::TSrvKeepLiveInfo>(pcMsg, 1);
    if (ptOk == nullptr || ptInfo == nullptr) return 0;
    const BOOL32 bOk = ptOk->value() ? 1 : 0;
    TSrvKeepLiveInfo_Api tRec;
    memset(&tRec, 0, sizeof(tRec));
    CConvertTool::Proto2Struct(ptInfo, &tRec);
    return PostMsgToObserver(1171, &bOk, &tRec, sizeof(bOk), sizeof(tRec));
  }
  u32 OnSrvEndtResultNtf(CMtMsg* pcMsg, u32, u32) {
    const auto* ptOk = MtApiBody<mt::TBOOL32>(pcMsg, 0);
    const auto* ptAid = MtApiBody<mt::TU32>(pcMsg, 1);
    if (ptOk == nullptr || ptAid == nullptr) return 0;
    const BOOL32 bOk = ptOk->value() ? 1 : 0;
    const u32 dwAid = ptAid->value();
    return PostMsgToObserver(1172, &bOk, &dwAid, sizeof(bOk), sizeof(dwAid));
  }
  u32 OnReInitDSS_Ntf(CMtMsg*, u32, u32) {
    MtLogInfo(MT_API_LOG_TAG, "[CMtserviceCtrl::OnReInitDSS_Ntf]...");
    PostMsgToObserver(1450, nullptr, nullptr, 0, 0);
    return 1;
  }
};

}  // namespace

IMtApiIF* MtNewServiceCtrl(const u32*) { return new CMtserviceCtrl(); }
