// Module 11: service-control commands and service results, renamed.
#include "mtsrvsysctrlhandler.h"

#include <mutex>

#include "mtlog/mtlog.h"
#include "mtmsg/mtmsgnames.h"
#include "mtservice/mtservice.h"
#include "structcommon.pb.h"

namespace {

// Fixed names, not built by a rule: rows 5 to 8 have no "_" before "Cmd".
const TMtSrvRenameRow kRows[MT_SRV_SYSCTRL_ROW_NUM] = {
    {"Ev_MT_BLL_SrvBind_Cmd", "OnSrvBindCmd", mtmsgname::kSrvBindCmd, EmMtSrvRoute::Cleared},
    {"Ev_MT_BLL_SrvUnBind_Cmd", "OnSrvUnBindCmd", mtmsgname::kSrvUnBindCmd, EmMtSrvRoute::Cleared},
    {"Ev_MT_BLL_SrvStart_Cmd", "OnSrvStartCmd", mtmsgname::kSrvStartCmd, EmMtSrvRoute::Cleared},
    {"Ev_MT_BLL_SrvEnd_Cmd", "OnSrvEndCmd", mtmsgname::kSrvEndCmd, EmMtSrvRoute::Cleared},
    {"Ev_MT_BLL_GetDataShareSrvCmd", "OnGetDataShareSrvCmd", mtmsgname::kGetDataShareSrvCmd,
     EmMtSrvRoute::Cleared},
    {"Ev_MT_BLL_SrvAddSrvDefListCmd", "OnSrvAddSrvDefListCmd", mtmsgname::kSrvAddSrvDefListCmd,
     EmMtSrvRoute::Cleared},
    {"Ev_MT_BLL_SrvModifySrvDefListCmd", "OnSrvModifySrvDefListCmd",
     mtmsgname::kSrvModifySrvDefListCmd, EmMtSrvRoute::Cleared},
    {"Ev_MT_BLL_SrvDelSrvDefListCmd", "OnSrvDelSrvDefListCmd", mtmsgname::kSrvDelSrvDefListCmd,
     EmMtSrvRoute::Cleared},
    {mtmsgname::kSrvStartResultNtf, "OnSrvStartResultNtf", "Ev_MT_BLL_SrvStartResult_Ntf",
     EmMtSrvRoute::Cleared},
    {mtmsgname::kSrvEndResultNtf, "OnSrvEndtResultNtf", "Ev_MT_BLL_SrvEndtResult_Ntf",
     EmMtSrvRoute::Cleared},
    {"Ev_MT_ReInitDss_Ntf", "OnReInitDssNtf", mtmsgname::kReInitDssNtf, EmMtSrvRoute::Cleared},
};

std::mutex g_cLock;
CMtServiceSysCtrlHandler* g_pcModule = nullptr;

}  // namespace

CMtServiceSysCtrlHandler::CMtServiceSysCtrlHandler() : CMtServiceAbstractHandler(nullptr) {}

CMtServiceSysCtrlHandler::~CMtServiceSysCtrlHandler() = default;

CMtServiceSysCtrlHandler* CMtServiceSysCtrlHandler::GetInstance() {
  std::lock_guard<std::mutex> g(g_cLock);
  if (g_pcModule == nullptr) g_pcModule = new CMtServiceSysCtrlHandler();
  return g_pcModule;
}

CMtServiceAbstractHandler* MtSrvGetSysCtrlModule(CAbstractIns*) {
  return CMtServiceSysCtrlHandler::GetInstance();
}

const TMtSrvRenameRow* CMtServiceSysCtrlHandler::Rows() { return kRows; }

void CMtServiceSysCtrlHandler::Init() {
  MtSrvHandlerRegLogTags();
  mt::TSubsMsgID tList;
  for (const TMtSrvRenameRow& tRow : kRows) {
    RegMsgHandler(tRow.pchIn, &CMtServiceSysCtrlHandler::OnRenameRow);
    tList.add_msgid(tRow.pchIn);
  }
  SubscribeMsg(tList);
}

void CMtServiceSysCtrlHandler::Destroy() {
  {
    std::lock_guard<std::mutex> g(g_cLock);
    if (g_pcModule != this) return;
    g_pcModule = nullptr;
  }
  delete this;
}

u32 CMtServiceSysCtrlHandler::OnRenameRow(CMtMsg* pcMsg, u32, u32) {
  const TMtSrvRenameRow* ptRow =
      MtSrvFindRenameRow(kRows, MT_SRV_SYSCTRL_ROW_NUM, pcMsg->GetMsgId());
  if (ptRow == nullptr) return 0;
  MtLogDebug(MT_SRV_LOG_TAG, "[CMtServiceSysCtrlHandler::%s]...\n", ptRow->pchMember);
  MtSrvPostRenamed(pcMsg, *ptRow);
  return 1;
}
