// The upgrade module.
#include "mtsrvupgrade.h"

#include <cstring>
#include <mutex>

#include "mterrcode/mterrcode.h"
#include "mtlog/mtlog.h"
#include "mtservice/mtservice.h"
#include "mtsrvinner.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"

namespace {

const TMtSrvUpgradeRow kRows[MT_SRV_UPGRADE_ROW_NUM] = {
    {"Ev_MT_BLL_CheckUpgrade_Cmd", "Ev_MT_CheckUpgrade_Cmd", emMtSrvUpgradeCmd},
    {"Ev_MT_BLL_CancelCheckUpgrade_Cmd", "Ev_MT_CancelCheckUpgrade_Cmd", emMtSrvUpgradeCmd},
    {"Ev_MT_BLL_StartDownloadUpgradeFile_Cmd", "Ev_MT_StartDownloadUpgradeFile_Cmd", emMtSrvUpgradeCmd},
    {"Ev_MT_BLL_CancelDownloadUpgradeFile_Cmd", "Ev_MT_CancelDownloadUpgradeFile_Cmd", emMtSrvUpgradeCmd},
    {"Ev_MT_BLL_StartUpgrade_Cmd", "Ev_MT_StartUpgrade_Cmd", emMtSrvUpgradeCmd},
    {"Ev_MT_BLL_UploadUpgradeFile_Req", "Ev_MT_UploadUpgradeFile_Req", emMtSrvUpgradeReq},
    {"Ev_MT_BLL_UsbUpgradeFileCheck_Req", "Ev_MT_UsbUpgradeFileCheck_Req", emMtSrvUpgradeReq},
    {"Ev_MT_BLL_StartProductTestUpgrade_Cmd", "Ev_MT_StartProductTestUpgrade_Cmd", emMtSrvUpgradeCmd},
    {MT_SRV_CHECK_UPGRADE_RESULT_NTF, "Ev_MT_BLL_CheckUpgradeResult_Ntf", emMtSrvUpgradeCmd},
    {"Ev_MT_UpgradeVersionInfo_Ntf", "Ev_MT_BLL_UpgradeVersionInfo_Ntf", emMtSrvUpgradeCmd},
    {"Ev_MT_UpgradeFileDownloadInfo_Ntf", "Ev_MT_BLL_UpgradeFileDownloadInfo_Ntf", emMtSrvUpgradeCmd},
    {"Ev_MT_UpgradeFileDownloadOk_Ntf", "Ev_MT_BLL_UpgradeFileDownloadOk_Ntf", emMtSrvUpgradeCmd},
    {"Ev_MT_UpgradeSysFileUpdateStatus_Ntf", "Ev_MT_BLL_UpgradeSysFileUpdateStatus_Ntf", emMtSrvUpgradeCmd},
    {"Ev_MT_UploadUpgradeFile_Rsp", "Ev_MT_BLL_UploadUpgradeFile_Rsp", emMtSrvUpgradeRsp},
    {"Ev_MT_UploadUpgradeFileResult_Ntf", "Ev_MT_BLL_UploadUpgradeFileResult_Ntf", emMtSrvUpgradeCmd},
    {"Ev_MT_UsbUpgradeFileCheck_Rsp", "Ev_MT_BLL_UsbUpgradeFileCheck_Rsp", emMtSrvUpgradeRsp},
};

// An id of 4 in a failed version check reports nothing to the agent.
const u16 kNoReportErrId = 4;

std::mutex g_cUpgradeLock;
CMtServiceUpgradeHandler* g_pcUpgrade = nullptr;

const TMtSrvUpgradeRow* FindRow(const std::string& strName) {
  for (const TMtSrvUpgradeRow& tRow : kRows) {
    if (strName == tRow.pchFrom) return &tRow;
  }
  return nullptr;
}

void ReportRecommend(BOOL32 bIsRecommond) {
  // The agent module of slot 7 installs the report when it exists.
  if (CMtServiceModulesMgr::GetInstance()->GetModule(emMtSrvModAgent) == nullptr) return;
  TMtSrvRecommendVerReport pfReport = MtSrvGetRecommendVerReport();
  if (pfReport != nullptr) pfReport(bIsRecommond);
}

}  // namespace

const TMtSrvUpgradeRow* MtSrvUpgradeRows() { return kRows; }

CMtServiceAbstractHandler* MtSrvGetUpgradeModule(CAbstractIns*) {
  return CMtServiceUpgradeHandler::GetInstance();
}

CMtServiceUpgradeHandler::CMtServiceUpgradeHandler() : CMtServiceAbstractHandler(nullptr) {}

CMtServiceUpgradeHandler::~CMtServiceUpgradeHandler() = default;

CMtServiceUpgradeHandler* CMtServiceUpgradeHandler::GetInstance() {
  std::lock_guard<std::mutex> g(g_cUpgradeLock);
  if (g_pcUpgrade == nullptr) g_pcUpgrade = new CMtServiceUpgradeHandler();
  return g_pcUpgrade;
}

void CMtServiceUpgradeHandler::Destroy() {
  CMtServiceUpgradeHandler* pcSelf = nullptr;
  {
    std::lock_guard<std::mutex> g(g_cUpgradeLock);
    if (g_pcUpgrade != this) return;
    pcSelf = g_pcUpgrade;
    g_pcUpgrade = nullptr;
  }
  delete pcSelf;
}

void CMtServiceUpgradeHandler::Init() {
  mt::TSubsMsgID tList;
  for (const TMtSrvUpgradeRow& tRow : kRows) {
    if (strcmp(tRow.pchFrom, MT_SRV_CHECK_UPGRADE_RESULT_NTF) == 0) {
      RegMsgHandler(tRow.pchFrom, &CMtServiceUpgradeHandler::OnCheckUpgradeResultNtf);
    } else {
      RegMsgHandler(tRow.pchFrom, &CMtServiceUpgradeHandler::OnRenameMsg);
    }
    tList.add_msgid(tRow.pchFrom);
  }
  SubscribeMsg(tList);
}

u32 CMtServiceUpgradeHandler::OnRenameMsg(CMtMsg* pcMsg, u32, u32) {
  if (pcMsg == nullptr) return 0;
  const TMtSrvUpgradeRow* ptRow = FindRow(pcMsg->GetMsgId());
  if (ptRow == nullptr) return 0;
  switch (ptRow->emKind) {
    case emMtSrvUpgradeReq:
      ForwardReq(pcMsg, ptRow->pchTo);
      break;
    case emMtSrvUpgradeRsp:
      ForwardRsp(pcMsg, ptRow->pchTo);
      break;
    default:
      ForwardNtf(pcMsg, ptRow->pchTo);
      break;
  }
  return 1;
}

u32 CMtServiceUpgradeHandler::OnCheckUpgradeResultNtf(CMtMsg* pcMsg, u32, u32) {
  if (pcMsg == nullptr) return 0;
  ForwardNtf(pcMsg, "Ev_MT_BLL_CheckUpgradeResult_Ntf");
  auto* ptResult = dynamic_cast<mt::TU32*>(pcMsg->GetBody(0));
  if (ptResult == nullptr) return 0;
  const u32 dwValue = ptResult->value();
  if (dwValue == 0) {
    ReportRecommend(FALSE);
    return 1;
  }
  u16 wId = 0;
  MtSplitErrCode(dwValue, nullptr, nullptr, &wId, nullptr);
  MtLogInfo(MT_SRV_LOG_TAG, "[CMtServiceUpgradeHandler::OnCheckUpgradeResultNtf] wSubErrCode = %d",
            static_cast<int>(wId));
  if (wId != kNoReportErrId) ReportRecommend(TRUE);
  return 1;
}
