#include "mtconfmodule.h"

#include <atomic>
#include <mutex>

#include "mtlog/mtlog.h"
#include "mtmsg/mtroutestr.h"
#include "mtcall.h"
#include "mtconfcmd.h"
#include "mtreg.h"
#include "mtsrvhandlerutil.h"

namespace {
std::mutex g_cConfLock;
std::atomic<CMtServiceConfHandler*> g_pcConf{nullptr};
}  // namespace

CMtServiceConfHandler::CMtServiceConfHandler(CAbstractIns* pcIns) : CMtServiceAbstractHandler(pcIns) {}

CMtServiceConfHandler::~CMtServiceConfHandler() = default;

CMtServiceConfHandler* CMtServiceConfHandler::GetInstance(CAbstractIns* pcIns) {
  std::lock_guard<std::mutex> g(g_cConfLock);
  if (g_pcConf.load() == nullptr) g_pcConf.store(new CMtServiceConfHandler(pcIns));
  return g_pcConf.load();
}

CMtServiceAbstractHandler* MtSrvGetConfModule(CAbstractIns* pcIns) {
  return CMtServiceConfHandler::GetInstance(pcIns);
}

void CMtServiceConfHandler::Init() {
  MtSrvHandlerRegLogTags();
  MtLogRegModule(MT_SRV_CONF_LOG_TAG, MT_CONF_LOG_NAME, 1);
  // The retry log line of the gatekeeper's side keeps its own tag.
  MtLogRegModule("MDL_MTH323", "mth323", 1);
  static std::once_flag s_cCommands;
  std::call_once(s_cCommands, [] { MtConfRegCommands(); });
  m_pcMtCall = CMtCall::GetInstance(GetIns());
  m_pcMtReg = CMtReg::GetInstance(GetIns());
  if (m_pcMtCall->InitCall() != 1)
    MtLogError(MT_SRV_CONF_LOG_TAG, "[CMtServiceConfHandler::Init] mtcall create failed");
  MtConfInstallDumpOps(true);
  if (m_pcMtReg->RegisterHandlers() != 1)
    MtLogError(MT_SRV_CONF_LOG_TAG, "[CMtServiceConfHandler::Init] mtreg create failed");
}

u32 CMtServiceConfHandler::HandleMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  if (m_pcMtReg == nullptr || m_pcMtCall == nullptr || pcMsg == nullptr) return 0;
  const std::string& strUser = pcMsg->GetUserData();
  if (!strUser.empty()) {
    u32 dwFirst = 0;
    u32 dwSecond = 0;
    if (!MtParseDstModuleStr(strUser, MT_CONF_MODULE_NAME, dwFirst, dwSecond)) return 0;
  }
  if (m_pcMtReg->HandleMsg(pcMsg, dwSrcIID, dwSrcNode) != 0) return 1;
  return m_pcMtCall->HandleMsg(pcMsg, dwSrcIID, dwSrcNode) != 0 ? 1 : 0;
}

u32 CMtServiceConfHandler::HandleNexEvent(CMessage* pcMsg) {
  if (m_pcMtReg == nullptr || m_pcMtCall == nullptr || pcMsg == nullptr) return 0;
  if (m_pcMtReg->HandleNexEvent(pcMsg) != 0) return 1;
  return m_pcMtCall->HandleNexEvent(pcMsg) != 0 ? 1 : 0;
}

void CMtServiceConfHandler::Destroy() {
  MtConfInstallDumpOps(false);
  CMtCall::DestroyInstance();
  m_pcMtCall = nullptr;
  CMtReg::DestroyInstance();
  m_pcMtReg = nullptr;
  CMtServiceConfHandler* pcSelf = nullptr;
  {
    std::lock_guard<std::mutex> g(g_cConfLock);
    pcSelf = g_pcConf.exchange(nullptr);
  }
  delete pcSelf;
}
