// The module table and the two managers of the service application.
#include <atomic>
#include <mutex>

#include "mtlog/mtlog.h"
#include "mtservice/mtservice.h"
#include "mtservice/mtsrvmodule.h"
#include "mtsrvinner.h"

namespace {

const TMtSrvModuleRow kModuleTable[MT_SRV_MODULE_NUM] = {
    {emMtSrvModCfg, "CMtServiceCfgHandler", TRUE, &MtSrvGetCfgModule},
    {emMtSrvModConf, "CMtServiceConfHandler", TRUE, &MtSrvGetConfModule},
    {emMtSrvModIm, "CMtServiceImHandler", FALSE, &MtSrvGetImModule},
    {emMtSrvModRest, "CMtServiceRestHandler", TRUE, &MtSrvGetRestModule},
    {emMtSrvModVod, "CMtServiceVodHandler", FALSE, &MtSrvGetVodModule},
    {emMtSrvModMp, "CMtServiceMpHandler", FALSE, &MtSrvGetMpModule},
    {emMtSrvModDiagnose, "CMtServiceDiagnoseHandler", FALSE, &MtSrvGetDiagnoseModule},
    {emMtSrvModAgent, "CMtServiceAgentHandler", FALSE, &MtSrvGetAgentModule},
    {emMtSrvModLogin, "CMtServiceLoginHandler", TRUE, &MtSrvGetLoginModule},
    {emMtSrvModUpgrade, "CMtServiceUpgradeHandler", FALSE, &MtSrvGetUpgradeModule},
    {emMtSrvModRecord, "CMtServiceRecordHandler", FALSE, &MtSrvGetRecordModule},
    {emMtSrvModSysCtrl, "CMtServiceSysCtrlHandler", FALSE, &MtSrvGetSysCtrlModule},
    {emMtSrvModMisc, "CMtServiceMiscHandler", FALSE, &MtSrvGetMiscModule},
    {emMtSrvModAccess, "CMtServiceAccessHandler", FALSE, &MtSrvGetAccessModule},
    {emMtSrvModDcs, "CMtServiceDcsHandler", FALSE, &MtSrvGetDcsModule},
    {emMtSrvModSec, "CMtServiceSecHandler", TRUE, &MtSrvGetSecModule},
};

const u32 kCreateOrder[MT_SRV_MODULE_NUM] = {1, 4, 0, 5, 7, 8, 10, 2, 3, 9, 6, 11, 12, 13, 14, 15};

std::mutex g_cGetterLock;
TMtSrvModuleGetter g_apfGetter[MT_SRV_MODULE_NUM];
bool g_bGettersSet = false;

void LoadDefaultGettersLocked() {
  for (u32 i = 0; i < MT_SRV_MODULE_NUM; i++) g_apfGetter[i] = kModuleTable[i].pfGet;
  g_bGettersSet = true;
}

// Read by the offering loop on every message: lock-free.
std::atomic<CMtServiceAbstractHandler*> g_apModule[MT_SRV_MODULE_NUM];

std::mutex g_cMgrLock;
CMtServiceModulesMgr* g_pcModulesMgr = nullptr;
CMtServiceMsgHandlerMgr* g_pcMsgHandlerMgr = nullptr;

}  // namespace

const TMtSrvModuleRow* MtSrvModuleTable() { return kModuleTable; }

const u32* MtSrvModuleCreateOrder() { return kCreateOrder; }

// ---- CMtServiceModulesMgr ------------------------------------------------------------------

CMtServiceModulesMgr::CMtServiceModulesMgr() = default;

CMtServiceModulesMgr::~CMtServiceModulesMgr() = default;

CMtServiceModulesMgr* CMtServiceModulesMgr::GetInstance() {
  std::lock_guard<std::mutex> g(g_cMgrLock);
  if (g_pcModulesMgr == nullptr) g_pcModulesMgr = new CMtServiceModulesMgr();
  return g_pcModulesMgr;
}

void CMtServiceModulesMgr::DeleteInstance() {
  CMtServiceModulesMgr* pcMgr = nullptr;
  {
    std::lock_guard<std::mutex> g(g_cMgrLock);
    pcMgr = g_pcModulesMgr;
    g_pcModulesMgr = nullptr;
  }
  delete pcMgr;
}

BOOL32 CMtServiceModulesMgr::SetGetter(u32 dwIndex, TMtSrvModuleGetter pfGet) {
  if (dwIndex >= MT_SRV_MODULE_NUM) return FALSE;
  std::lock_guard<std::mutex> g(g_cGetterLock);
  if (!g_bGettersSet) LoadDefaultGettersLocked();
  g_apfGetter[dwIndex] = pfGet;
  return TRUE;
}

void CMtServiceModulesMgr::ResetGetters() {
  std::lock_guard<std::mutex> g(g_cGetterLock);
  LoadDefaultGettersLocked();
}

void CMtServiceModulesMgr::CreateModules(CAbstractIns* pcIns) {
  TMtSrvModuleGetter apfGet[MT_SRV_MODULE_NUM];
  {
    std::lock_guard<std::mutex> g(g_cGetterLock);
    if (!g_bGettersSet) LoadDefaultGettersLocked();
    for (u32 i = 0; i < MT_SRV_MODULE_NUM; i++) apfGet[i] = g_apfGetter[i];
  }
  for (u32 dwIndex : kCreateOrder) {
    if (apfGet[dwIndex] == nullptr) continue;
    CAbstractIns* pcBind = kModuleTable[dwIndex].bBound ? pcIns : nullptr;
    g_apModule[dwIndex].store(apfGet[dwIndex](pcBind), std::memory_order_release);
  }
  for (u32 i = 0; i < MT_SRV_MODULE_NUM; i++) {
    CMtServiceAbstractHandler* pcModule = g_apModule[i].load(std::memory_order_acquire);
    if (pcModule != nullptr) pcModule->Init();
  }
}

CMtServiceAbstractHandler* CMtServiceModulesMgr::GetModule(u32 dwIndex) {
  if (dwIndex >= MT_SRV_MODULE_NUM) return nullptr;
  return g_apModule[dwIndex].load(std::memory_order_acquire);
}

void CMtServiceModulesMgr::DestroyModules() {
  CMtServiceAbstractHandler* apDone[MT_SRV_MODULE_NUM] = {};
  u32 dwDone = 0;
  for (u32 i = 0; i < MT_SRV_MODULE_NUM; i++) {
    CMtServiceAbstractHandler* pcModule = g_apModule[i].exchange(nullptr, std::memory_order_acq_rel);
    if (pcModule == nullptr) continue;
    // One object in two slots (a getter set twice) is destroyed once.
    bool bSeen = false;
    for (u32 j = 0; j < dwDone; j++) bSeen = bSeen || apDone[j] == pcModule;
    if (bSeen) continue;
    apDone[dwDone++] = pcModule;
    pcModule->Destroy();
  }
}

// ---- CMtServiceMsgHandlerMgr ---------------------------------------------------------------

CMtServiceMsgHandlerMgr::CMtServiceMsgHandlerMgr() : CAbstractMsgHandler(nullptr) {}

CMtServiceMsgHandlerMgr::~CMtServiceMsgHandlerMgr() = default;

CMtServiceMsgHandlerMgr* CMtServiceMsgHandlerMgr::GetInstance() {
  std::lock_guard<std::mutex> g(g_cMgrLock);
  if (g_pcMsgHandlerMgr == nullptr) g_pcMsgHandlerMgr = new CMtServiceMsgHandlerMgr();
  return g_pcMsgHandlerMgr;
}

void CMtServiceMsgHandlerMgr::Init(CAbstractIns* pcIns) {
  CMtServiceModulesMgr::GetInstance()->CreateModules(pcIns);
}

u32 CMtServiceMsgHandlerMgr::HandleMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  for (u32 i = 0; i < MT_SRV_MODULE_NUM; i++) {
    CMtServiceAbstractHandler* pcModule = g_apModule[i].load(std::memory_order_acquire);
    if (pcModule == nullptr) continue;
    if (pcModule->HandleMsg(pcMsg, dwSrcIID, dwSrcNode) == 1) return 1;
  }
  return 0;
}

u32 CMtServiceMsgHandlerMgr::HandleNexMsg(CMessage* pcMsg) {
  for (u32 i = 0; i < MT_SRV_MODULE_NUM; i++) {
    CMtServiceAbstractHandler* pcModule = g_apModule[i].load(std::memory_order_acquire);
    if (pcModule == nullptr) continue;
    if (pcModule->HandleNexEvent(pcMsg) == 1) return 1;
  }
  return 0;
}

void CMtServiceMsgHandlerMgr::DestroyInstance() {
  CMtServiceModulesMgr* pcModules = nullptr;
  {
    std::lock_guard<std::mutex> g(g_cMgrLock);
    pcModules = g_pcModulesMgr;
  }
  if (pcModules != nullptr) pcModules->DestroyModules();
  CMtServiceModulesMgr::DeleteInstance();
  CMtServiceMsgHandlerMgr* pcSelf = nullptr;
  {
    std::lock_guard<std::mutex> g(g_cMgrLock);
    pcSelf = g_pcMsgHandlerMgr;
    g_pcMsgHandlerMgr = nullptr;
  }
  delete pcSelf;
}

// ---- The agent's version report --------------------------------------------------------------

namespace {
std::atomic<TMtSrvRecommendVerReport> g_pfRecommendVerReport{nullptr};
}  // namespace

void MtSrvSetRecommendVerReport(TMtSrvRecommendVerReport pfReport) {
  g_pfRecommendVerReport.store(pfReport, std::memory_order_release);
}

TMtSrvRecommendVerReport MtSrvGetRecommendVerReport() {
  return g_pfRecommendVerReport.load(std::memory_order_acquire);
}
