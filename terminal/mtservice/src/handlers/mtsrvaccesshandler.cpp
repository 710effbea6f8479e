// Module 13: MTC user operations, renamed between the API and the bus.
#include "mtsrvaccesshandler.h"

#include <mutex>

#include "mtlog/mtlog.h"
#include "mtservice/mtservice.h"
#include "structcommon.pb.h"

namespace {

const TMtSrvRenameRow kRows[MT_SRV_ACCESS_ROW_NUM] = {
    {"Ev_MT_BLL_MTCLogin_Req", "OnMTCLoginReq", "Ev_MT_MTCLogin_Req", EmMtSrvRoute::Request},
    {"Ev_MT_BLL_MTCAddUser_Req", "OnMTCAddUserReq", "Ev_MT_MTCAddUser_Req", EmMtSrvRoute::Request},
    {"Ev_MT_BLL_MTCMUser_Req", "OnMTCMUserReq", "Ev_MT_MTCMUser_Req", EmMtSrvRoute::Request},
    {"Ev_MT_BLL_MTCDUser_Req", "OnMTCDUserReq", "Ev_MT_MTCDUser_Req", EmMtSrvRoute::Request},
    {"Ev_MT_BLL_MTCSUser_Req", "OnMTCSUserReq", "Ev_MT_MTCSUser_Req", EmMtSrvRoute::Request},
    {"Ev_MT_BLL_MTCLogOut_Cmd", "OnMTCLogOutCmd", "Ev_MT_MTCLogOut_Cmd", EmMtSrvRoute::Cleared},
    {"Ev_MT_MTCLogin_Rsp", "OnMTCLoginRsp", "Ev_MT_BLL_MTCLogin_Rsp", EmMtSrvRoute::Answer},
    {"Ev_MT_MTCAddUser_Rsp", "OnMTCAddUserRsp", "Ev_MT_BLL_MTCAddUser_Rsp", EmMtSrvRoute::Answer},
    {"Ev_MT_MTCAddUser_Ntf", "OnMTCAddUserNtf", "Ev_MT_BLL_MTCAddUser_Ntf", EmMtSrvRoute::Unchanged},
    {"Ev_MT_MTCMUser_Rsp", "OnMTCMUserRsp", "Ev_MT_BLL_MTCMUser_Rsp", EmMtSrvRoute::Answer},
    {"Ev_MT_MTCMUser_Ntf", "OnMTCMUserNtf", "Ev_MT_BLL_MTCMUser_Ntf", EmMtSrvRoute::Unchanged},
    {"Ev_MT_MTCDUser_Rsp", "OnMTCDUserRsp", "Ev_MT_BLL_MTCDUser_Rsp", EmMtSrvRoute::Answer},
    {"Ev_MT_MTCDUser_Ntf", "OnMTCDUserNtf", "Ev_MT_BLL_MTCDUser_Ntf", EmMtSrvRoute::Unchanged},
    {"Ev_MT_MTCSUser_Rsp", "OnMTCSUserRsp", "Ev_MT_BLL_MTCSUser_Rsp", EmMtSrvRoute::Answer},
    {"Ev_MT_MTCLogOut_Ntf", "OnMTCLogOutNtf", "Ev_MT_BLL_MTCLogOut_Ntf", EmMtSrvRoute::Cleared},
};

// The answers and the logout command come back through their session string.
const char* const kSubs[MT_SRV_ACCESS_SUBS_NUM] = {
    "Ev_MT_BLL_MTCLogin_Req", "Ev_MT_BLL_MTCAddUser_Req", "Ev_MT_BLL_MTCMUser_Req",
    "Ev_MT_BLL_MTCDUser_Req", "Ev_MT_BLL_MTCSUser_Req",   "Ev_MT_MTCAddUser_Ntf",
    "Ev_MT_MTCMUser_Ntf",     "Ev_MT_MTCDUser_Ntf",       "Ev_MT_MTCLogOut_Ntf",
};

std::mutex g_cLock;
CMtServiceAccessHandler* g_pcModule = nullptr;

}  // namespace

CMtServiceAccessHandler::CMtServiceAccessHandler() : CMtServiceAbstractHandler(nullptr) {}

CMtServiceAccessHandler::~CMtServiceAccessHandler() = default;

CMtServiceAccessHandler* CMtServiceAccessHandler::GetInstance() {
  std::lock_guard<std::mutex> g(g_cLock);
  if (g_pcModule == nullptr) g_pcModule = new CMtServiceAccessHandler();
  return g_pcModule;
}

CMtServiceAbstractHandler* MtSrvGetAccessModule(CAbstractIns*) {
  return CMtServiceAccessHandler::GetInstance();
}

const TMtSrvRenameRow* CMtServiceAccessHandler::Rows() { return kRows; }

const char* const* CMtServiceAccessHandler::SubsNames() { return kSubs; }

void CMtServiceAccessHandler::Init() {
  MtSrvHandlerRegLogTags();
  RegisterMsgHandlers();
  mt::TSubsMsgID tList;
  for (const char* pchName : kSubs) tList.add_msgid(pchName);
  SubscribeMsg(tList);
}

void CMtServiceAccessHandler::Destroy() {
  {
    std::lock_guard<std::mutex> g(g_cLock);
    if (g_pcModule != this) return;
    g_pcModule = nullptr;
  }
  delete this;
}

void CMtServiceAccessHandler::RegisterMsgHandlers() {
  for (const TMtSrvRenameRow& tRow : kRows) {
    RegMsgHandler(tRow.pchIn, &CMtServiceAccessHandler::OnRenameRow);
  }
}

u32 CMtServiceAccessHandler::OnRenameRow(CMtMsg* pcMsg, u32, u32) {
  const TMtSrvRenameRow* ptRow = MtSrvFindRenameRow(kRows, MT_SRV_ACCESS_ROW_NUM, pcMsg->GetMsgId());
  if (ptRow == nullptr) return 0;
  MtLogInfo(MT_SRV_LOG_TAG, "[CMtServiceAccessHandler::%s]...\n", ptRow->pchMember);
  MtSrvPostRenamed(pcMsg, *ptRow);
  return 1;
}
