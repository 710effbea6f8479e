// The entity object: the terminal itself (sleep and wake, reboot, reset,
// software upgrade) and the notifications of those.
#include <atomic>
#include <cstring>
#include <memory>

#include "mtapiutil.h"
#include "mtbaseapi/mtbaseapi.h"
#include "mtconvert/mtconverttool.h"
#include "mtlog/mtlog.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace {

class CMtEntity : public IMtEntity {
 public:
  // The version list is 30 KiB: objects live on the heap, never on a stack.
  CMtEntity() { memset(&m_tVerList, 0, sizeof(m_tVerList)); }

  u32 Init(const u32*) override {
    SetErrSubModule(1);
    SetModuleTag(MT_API_LOG_TAG);
    RegisterMsgHandlers();
    m_bSleepState.store(0);
    m_wSleepCountDown.store(10);
    m_dwCheckResult = 0;
    memset(&m_tVerList, 0, sizeof(m_tVerList));
    return 0;
  }
  u32 Uninit() override {
    ClearMsgMap();
    return 0;
  }
  u32 QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32) override {
    return QueryOwn(MtIID(emMtCls_Entity), tIID, ppOut);
  }

  u32 CodecDspSleepReq() override { return PostCmd("Ev_MT_BLL_CodecDspSleep_Req"); }
  u32 CodecDspWakeupCmd() override { return PostCmd("Ev_MT_BLL_CodecDspWakeup_Cmd"); }
  u32 RebootSystemCmd() override { return PostCmd("Ev_MT_BLL_RebootSystem_Cmd"); }
  u32 ResetSystemCmd() override { return PostCmd("Ev_MT_BLL_ResetSystem_Cmd"); }
  u32 CheckUpgradeCmd(const TMTUpgradeClientInfo_Api* ptInfo) override {
    if (ptInfo == nullptr) return 1;
    mt::TMTUpgradeClientInfo tInfo;
    CConvertTool::Struct2Proto(ptInfo, &tInfo);
    return PostCmd("Ev_MT_BLL_CheckUpgrade_Cmd", {&tInfo});
  }
  u32 CancelCheckUpgradeCmd() override { return PostCmd("Ev_MT_BLL_CancelCheckUpgrade_Cmd"); }
  u32 StartDownloadUpgradeFileCmd(const char* pchVersion, u32 dwValue) override {
    if (pchVersion == nullptr) return MakeErrCode(MT_API_ERR_BAD_ARG);
    mt::TString tText;
    tText.set_value(pchVersion);
    mt::TU32 tValue;
    tValue.set_value(dwValue);
    return PostCmd("Ev_MT_BLL_StartDownloadUpgradeFile_Cmd", {&tText, &tValue});
  }
  u32 CancelDownloadUpgradeFileCmd() override {
    return PostCmd("Ev_MT_BLL_CancelDownloadUpgradeFile_Cmd");
  }
  u32 StartUpgradeCmd(s32 nValue) override {
    mt::TS32 tValue;
    tValue.set_value(nValue);
    return PostCmd("Ev_MT_BLL_StartUpgrade_Cmd", {&tValue});
  }
  u32 UsbUpgradeFileCheckReq(const char* pchFile) override {
    if (pchFile == nullptr) return 1;
    mt::TString tText;
    tText.set_value(pchFile);
    return PostCmd("Ev_MT_BLL_UsbUpgradeFileCheck_Req", {&tText});
  }
  // Read by any thread while the API task writes: each is one atomic word.
  BOOL32 GetCodecSleepState() const override { return m_bSleepState.load(); }
  u16 GetSleepCountDown() const override { return m_wSleepCountDown.load(); }

  void RegisterMsgHandlers() override {
    RegMsgHandler("Ev_MT_BLL_Conf_UISynchronize_Ntf", &CMtEntity::OnUISynchronizeNtf);
    RegMsgHandler("Ev_MT_BLL_CodecSleepState_Ntf", &CMtEntity::OnCodecSleepStateNtf);
    RegMsgHandler("Ev_MT_BLL_SleepCountDown_Ntf", &CMtEntity::OnSleepCountDownNtf);
    RegMsgHandler("Ev_MT_BLL_CheckUpgradeResult_Ntf", &CMtEntity::OnCheckUpgradeResultNtf);
    RegMsgHandler("Ev_MT_BLL_UpgradeVersionInfo_Ntf", &CMtEntity::OnUpgradeVersionInfoNtf);
    RegMsgHandler("Ev_MT_BLL_UpgradeFileDownloadInfo_Ntf", &CMtEntity::OnUpgradeFileDownloadInfoNtf);
    RegMsgHandler("Ev_MT_BLL_UpgradeFileDownloadOk_Ntf", &CMtEntity::OnUpgradeFileDownloadOkNtf);
    RegMsgHandler("Ev_MT_BLL_UpgradeSysFileUpdateStatus_Ntf",
                  &CMtEntity::OnUpgradeSysFileUpdateStatusNtf);
    RegMsgHandler("Ev_MT_BLL_UsbUpgradeFileCheck_Rsp", &CMtEntity::OnUsbUpgradeFileCheckRsp);
    RegMsgHandler("Ev_MT_BLL_CodecDspSleep_Rsp", &CMtEntity::OnCodecDspSleepRsp);
  }

 private:
  u32 OnUISynchronizeNtf(CMtMsg*, u32, u32) {
    PostMsgToObserver(1035, nullptr, nullptr, 0, 0);
    return 1;
  }
  u32 OnCodecSleepStateNtf(CMtMsg* pcMsg, u32, u32) {
    const auto* ptState = MtApiBody<mt::TBOOL32>(pcMsg, 0);
    if (ptState == nullptr) return 0;
    const BOOL32 bState = ptState->value() ? 1 : 0;
    m_bSleepState.store(bState);
    PostMsgToObserver(1036, &bState, nullptr, sizeof(bState), 0);
    return 1;
  }
  u32 OnSleepCountDownNtf(CMtMsg* pcMsg, u32, u32) {
    const auto* ptValue = MtApiBody<mt::TU32>(pcMsg, 0);
    if (ptValue == nullptr) return 0;
    const u16 wCount = static_cast<u16>(ptValue->value() & 0xFFFF);
    m_wSleepCountDown.store(wCount);
    PostMsgToObserver(1044, &wCount, nullptr, sizeof(wCount), 0);
    return 1;
  }
  u32 OnCheckUpgradeResultNtf(CMtMsg* pcMsg, u32, u32) {
    const auto* ptValue = MtApiBody<mt::TU32>(pcMsg, 0);
    if (ptValue == nullptr) return 0;
    m_dwCheckResult = ptValue->value();
    PostMsgToObserver(1037, &m_dwCheckResult, nullptr, sizeof(m_dwCheckResult), 0);
    return 1;
  }
  u32 OnUpgradeVersionInfoNtf(CMtMsg* pcMsg, u32, u32) {
    const auto* ptList = MtApiBody<mt::TMTUpgradeVersionInfoList>(pcMsg, 0);
    if (ptList == nullptr) return 0;
    // Entries beyond the new count keep what an earlier list wrote.
    CConvertTool::Proto2Struct(ptList, &m_tVerList);
    PostMsgToObserver(1038, &m_tVerList, nullptr, sizeof(m_tVerList), 0);
    return 1;
  }
  u32 OnUpgradeFileDownloadInfoNtf(CMtMsg* pcMsg, u32, u32) {
    const auto* ptInfo = MtApiBody<mt::TMTUpgradeDownloadInfo>(pcMsg, 0);
    if (ptInfo == nullptr) return 0;
    TMTUpgradeDownloadInfo_Api tRec;
    memset(&tRec, 0, sizeof(tRec));
    CConvertTool::Proto2Struct(ptInfo, &tRec);
    PostMsgToObserver(1039, &tRec, nullptr, sizeof(tRec), 0);
    return 1;
  }
  u32 OnUpgradeFileDownloadOkNtf(CMtMsg*, u32, u32) {
    PostMsgToObserver(1040, nullptr, nullptr, 0, 0);
    return 1;
  }
  u32 OnUpgradeSysFileUpdateStatusNtf(CMtMsg* pcMsg, u32, u32) {
    const auto* ptValue = MtApiBody<mt::TU32>(pcMsg, 0);
    if (ptValue == nullptr) return 0;
    const u32 dwStatus = ptValue->value();
    PostMsgToObserver(1042, &dwStatus, nullptr, sizeof(dwStatus), 0);
    return 1;
  }
  u32 OnUsbUpgradeFileCheckRsp(CMtMsg* pcMsg, u32, u32) {
    const auto* ptPassed = MtApiBody<mt::TBOOL32>(pcMsg, 0);
    const auto* ptFile = MtApiBody<mt::TString>(pcMsg, 1);
    const auto* ptList = MtApiBody<mt::TMTUpgradeVersionInfoList>(pcMsg, 2);
    if (ptPassed == nullptr || ptFile == nullptr || ptList == nullptr) return 0;
    TMTUsbUpgradeFileCheck_Api tCheck;
    memset(&tCheck, 0, sizeof(tCheck));
    tCheck.bCheckPassed = ptPassed->value() ? 1 : 0;
    MtApiCopyText(tCheck.achFile, sizeof(tCheck.achFile), ptFile->value());
    std::unique_ptr<TMTUpgradeVersionInfoList_Api> ptRec(new TMTUpgradeVersionInfoList_Api());
    CConvertTool::Proto2Struct(ptList, ptRec.get());
    PostMsgToObserver(1043, &tCheck, ptRec.get(), sizeof(tCheck), sizeof(*ptRec));
    return 1;
  }
  u32 OnCodecDspSleepRsp(CMtMsg* pcMsg, u32, u32) {
    const auto* ptOk = MtApiBody<mt::TBOOL32>(pcMsg, 0);
    const auto* ptValue = MtApiBody<mt::TU32>(pcMsg, 1);
    if (ptOk == nullptr || ptValue == nullptr) return 0;
    const BOOL32 bOk = ptOk->value() ? 1 : 0;
    const u32 dwValue = ptValue->value();
    PostMsgToObserver(1045, &bOk, &dwValue, sizeof(bOk), sizeof(dwValue));
    return 1;
  }

  std::atomic<BOOL32> m_bSleepState{0};
  std::atomic<u16> m_wSleepCountDown{10};
  // Written and read on the API task only.
  u32 m_dwCheckResult = 0;
  TMTUpgradeVersionInfoList_Api m_tVerList;
};

}  // namespace

IMtApiIF* MtNewEntity(const u32*) { return new CMtEntity(); }
