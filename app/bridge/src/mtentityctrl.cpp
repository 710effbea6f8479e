/*
 * Owns the bridge's controllers and carries events from the API to them. An event enters at
 * MtApiNotifyCallback, which loads the global entity pointer and calls DispatchEvent; that walks
 * one handler list holding the entity itself and the controllers made through Create. The same
 * list is edited by Delete, so a controller leaves it before it is freed. CreateMtEntity has to
 * run before events can be delivered, because the callback drops them while the pointer is null.
 * InitMtApi and UninitMtApi bring the API and its module instances up and down independently of
 * the entity.
 */
#include "bridge/mtentityctrl.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "bridge/mtbridgeops.h"
#include "bridge/mtbridgepost.h"
#include "bridge/mtconfctrl.h"
#include "bridge/mtconfigctrl.h"
#include "bridge/mtcontactctrl.h"
#include "bridge/mtdevicectrls.h"
#include "bridge/mtloginctrl.h"
#include "bridge/mtmeetingctrl.h"
#include "mtbaseapi/mtbaseapi.h"
#include "mtbrmodops.h"
#include "mtbrsysstart.h"
#include "mtbrvcops.h"

namespace {

// Read by the API task while the service-start thread creates it.
std::atomic<CMtEntityCtrl*> g_pcEntity{nullptr};

constexpr const char* kServices[] = {"agent", "misc", "mtmp", "rest", "im", "mtpa", "vod", "dcs"};

}  // namespace

// The list keeps a plain pointer in creation order, which is also the order in which controllers
// see an event. Freeing goes through the member that receives the result.
template <class T>
T* CMtEntityCtrl::Create() {
  T* pc = new T();
  m_vecHandler.push_back(pc);
  return pc;
}

// Takes the member by reference so that it ends up null, which makes a second call harmless.
// Unlisting comes before the delete, or DispatchEvent could reach a freed controller.
template <class T>
void CMtEntityCtrl::Delete(T*& pc) {
  if (pc == nullptr) return;
  RemoveMsgHandler(pc);
  delete pc;
  pc = nullptr;
}

CMtEntityCtrl::CMtEntityCtrl() {
  // The entity stands in its own list, so the list must never be used to delete its entries.
  m_vecHandler.push_back(this);
  m_pcAudio = Create<CAudioCtrl>();
  m_pcCallHistory = Create<CCallHistoryCtrl>();
  m_pcCallInfo = Create<CCallInfoCtrl>();
  m_pcConf = Create<CConfCtrl>();
  m_pcConfig = Create<CConfigCtrl>();
  m_pcLogin = Create<CLoginCtrl>();
  m_pcMeeting = Create<CMeetingCtrl>();
  m_pcMonitor = Create<CMonitorCtrl>();
  m_pcRmtContact = Create<CRmtContactCtrl>();
  m_pcServiceCfg = Create<CServiceCfgCtrl>();
  m_pcCommon = Create<CCommonCtrl>();
  m_pcCamera = Create<CCameraCtrl>();
  m_pcOrganization = Create<COrganizationCtrl>();
  RegisterEvents();
}

CMtEntityCtrl::~CMtEntityCtrl() {
  Delete(m_pcLogin);
  Delete(m_pcAudio);
  Delete(m_pcCallHistory);
  Delete(m_pcCallInfo);
  Delete(m_pcConf);
  Delete(m_pcConfig);
  Delete(m_pcMeeting);
  Delete(m_pcMonitor);
  Delete(m_pcRmtContact);
  Delete(m_pcServiceCfg);
  Delete(m_pcCommon);
  Delete(m_pcCamera);
  Delete(m_pcOrganization);
  m_vecHandler.clear();
}

u32 CMtEntityCtrl::RegisterEvents() { return 1; }

// Every handler that knows the event gets it, not just the first one. HandleMsg must not add or
// remove handlers, since that would upset the running loop.
void CMtEntityCtrl::DispatchEvent(u32 dwEventId, const void* pData1, const void* pData2, u32 dwSessionId) {
  bool bHandled = false;
  for (CMtApiMsgHandler* pc : m_vecHandler) {
    if (pc->HasEvent(dwEventId) == 0) continue;
    pc->HandleMsg(dwEventId, pData1, pData2, dwSessionId);
    bHandled = true;
  }
  if (!bHandled) MtBrConsole(" the eventid = %d is not processed \n", static_cast<int>(dwEventId));
}

void CMtEntityCtrl::AddMsgHandler(CMtApiMsgHandler* pc) { m_vecHandler.push_back(pc); }

void CMtEntityCtrl::RemoveMsgHandler(CMtApiMsgHandler* pc) {
  auto it = std::find(m_vecHandler.begin(), m_vecHandler.end(), pc);
  if (it != m_vecHandler.end()) m_vecHandler.erase(it);
}

void CMtEntityCtrl::ClearMsgHandlers() { m_vecHandler.clear(); }

u32 CMtEntityCtrl::MtStart(TTerminalInfo_Api tInfo) {
  static_assert(sizeof tInfo == MT_BRIDGE_TERMINAL_INFO_LEN, "the start record's layout");
  return MtBrSysStart(&tInfo);
}

u32 CMtEntityCtrl::MtStop() { return MtBrSysStop(); }

void CMtEntityCtrl::StartMtServices() {
  for (const char* pchName : kServices) m_pcServiceCfg->SrvStartCmd(pchName, 1);
}

void CMtEntityCtrl::InitMtApi(u32 dwRemote) {
  MtBrInstallVcOps();
  MtBrInstallModuleOps();
  if (!VtxMt_IsBSInited()) VtxMt_BSInitalize(dwRemote);
  VtxMt_SetNotifyCallback(&MtApiNotifyCallback);
  if (mtbrops::VtxMt_VCIsCreated() == 0) mtbrops::VtxMt_VCCreateInstance();
  if (mtbrops::VtxMt_DiagnoseIsCreated() == 0) mtbrops::VtxMt_DiagnoseCreateInstance();
  if (mtbrops::VtxMt_MGIsCreated() == 0) mtbrops::VtxMt_MGCreateInstance();
  if (mtbrops::VtxMt_CMIsCreated() == 0) mtbrops::VtxMt_CMCreateInstance();
  // Only a non-remote start opens a session here; its id is not kept.
  if (dwRemote == 0) {
    u32 dwSessionId = 0;
    VtxMt_CreateSession(&dwSessionId, "", MT_API_LOCAL_PORT, "", "", 1);
  }
}

u32 CMtEntityCtrl::UninitMtApi() {
  VtxMt_BSUninitalize();
  mtbrops::VtxMt_VCDestoryInstance();
  mtbrops::VtxMt_DiagnoseDestoryInstance();
  mtbrops::VtxMt_MGDestoryInstance();
  return mtbrops::VtxMt_CMDestoryInstance();
}

CMtEntityCtrl* MtEntityPtr() { return g_pcEntity.load(); }

// The check and the store are separate steps, so creation belongs to one thread.
void CreateMtEntity() {
  if (g_pcEntity.load() == nullptr) g_pcEntity.store(new CMtEntityCtrl());
}

// The pointer becomes null before the deletion starts, so a callback arriving meanwhile finds no
// entity and drops its event.
void DestroyMtEntity() { delete g_pcEntity.exchange(nullptr); }

u32 MtApiNotifyCallback(u32 dwEventId, const void* pData1, const void* pData2, u32, u32, u32 dwSessionId) {
  CMtEntityCtrl* pc = g_pcEntity.load();
  if (pc != nullptr) pc->DispatchEvent(dwEventId, pData1, pData2, dwSessionId);
  return 0;
}

// The name is the decimal id, such as "1472". Removing first makes a repeated subscription replace
// the handler instead of adding a second one.
void MtcSubscribeEvent(u32 dwEventId, const void* pObserver, foundation::NotificationCenter::Handler fnHandler) {
  const std::string strName = std::to_string(dwEventId);
  foundation::NotificationCenter& tCenter = foundation::NotificationCenter::defaultCenter();
  tCenter.removeObserver(pObserver, strName);
  tCenter.addObserver(pObserver, strName, std::move(fnHandler));
}

void MtcUnsubscribeEvent(u32 dwEventId, const void* pObserver) {
  foundation::NotificationCenter::defaultCenter().removeObserver(pObserver, std::to_string(dwEventId));
}
