// Module 2: instant messaging.
#include "mtsrvimhandler.h"

#include <mutex>

#include "enum.pb.h"
#include "mtlog/mtlog.h"
#include "mtservice/mtservice.h"
#include "mtsrvinner.h"
#include "structbase.pb.h"
#include "structrest.pb.h"

namespace {

const char kClass[] = "CMtServiceImHandler";
const char kImTag[] = "MDL_IM";
const char kUnknownSn[] = "0";

CMtSrvSingleton<CMtServiceImHandler>& Module() {
  static CMtSrvSingleton<CMtServiceImHandler> s_cModule;
  return s_cModule;
}

// The module of slot 2 as call control finds it, or null.
CMtServiceImHandler* SlotModule() {
  return dynamic_cast<CMtServiceImHandler*>(
      CMtServiceModulesMgr::GetInstance()->GetModule(emMtSrvModIm));
}

BOOL32 OpIsInRoster(const char* pchId) {
  CMtServiceImHandler* pc = SlotModule();
  return pc != nullptr && pchId != nullptr ? pc->IsInRoster(pchId) : FALSE;
}

u32 OpGetOnlineState() {
  CMtServiceImHandler* pc = SlotModule();
  return pc != nullptr ? pc->GetSelfOnlineState() : static_cast<u32>(mt::em_state_offline);
}

void InstallPeerOps(bool bInstall) {
  TMtSrvPeerOps tOps = MtSrvGetPeerOps();
  if (bInstall) {
    tOps.pfIsInRoster = &OpIsInRoster;
    tOps.pfGetOnlineState = &OpGetOnlineState;
  } else {
    if (tOps.pfIsInRoster == &OpIsInRoster) tOps.pfIsInRoster = nullptr;
    if (tOps.pfGetOnlineState == &OpGetOnlineState) tOps.pfGetOnlineState = nullptr;
  }
  MtSrvSetPeerOps(&tOps);
}

// The result payload of an add, copy, move or batch answer says success.
bool ResultOk(const CMtMsg& tMsg) {
  const mt::TU32* ptRes = MtSrvBodyAs<mt::TU32>(&tMsg, 0);
  return ptRes != nullptr && ptRes->value() == 0;
}

mt::TImFriendInfo EntryOf(const mt::TImMemberInfo& tInfo) {
  mt::TImFriendInfo tEntry;
  tEntry.set_xmppno(tInfo.membersn());
  tEntry.set_e164(tInfo.has_microbloginfo() ? tInfo.microbloginfo().e164() : std::string());
  tEntry.set_jid(tInfo.memberno());
  return tEntry;
}

}  // namespace

CMtServiceImHandler::CMtServiceImHandler(CAbstractIns*)
    : CMtSrvFwdModule(MtSrvFwdTable(emMtSrvModIm)), m_dwSelfState(mt::em_state_offline) {}

CMtServiceImHandler::~CMtServiceImHandler() = default;

CMtServiceImHandler* CMtServiceImHandler::GetInstance() { return Module().Get(nullptr); }

CMtServiceAbstractHandler* MtSrvGetImModule(CAbstractIns*) {
  return CMtServiceImHandler::GetInstance();
}

void CMtServiceImHandler::Destroy() {
  InstallPeerOps(false);
  delete Module().Take();
}

void CMtServiceImHandler::InitState() {
  static std::once_flag s_cOnce;
  std::call_once(s_cOnce, [] { MtLogRegModule(kImTag, "im", 1); });
  m_lstRoster.clear();
  m_dwSelfState = mt::em_state_offline;
  InstallPeerOps(true);
}

BOOL32 CMtServiceImHandler::IsInRoster(const std::string& strId) const {
  for (const mt::TImFriendInfo& tEntry : m_lstRoster) {
    if (tEntry.e164() == strId) return TRUE;
  }
  return FALSE;
}

void CMtServiceImHandler::AddMember(const mt::TImMemberInfo& tInfo) {
  m_lstRoster.push_back(EntryOf(tInfo));
}

void CMtServiceImHandler::PutMember(const mt::TImMemberInfo& tInfo) {
  mt::TImFriendInfo tNew = EntryOf(tInfo);
  for (mt::TImFriendInfo& tEntry : m_lstRoster) {
    const bool bSameSn = !tNew.xmppno().empty() && tNew.xmppno() != kUnknownSn &&
                         tEntry.xmppno() == tNew.xmppno();
    const bool bMarked = tEntry.xmppno() == kUnknownSn && tEntry.jid() == tNew.jid();
    if (!bSameSn && !bMarked) continue;
    // An e164 the account reply filled stays when the page has none.
    if (tNew.e164().empty()) tNew.set_e164(tEntry.e164());
    tEntry = tNew;
    return;
  }
  m_lstRoster.push_back(tNew);
}

void CMtServiceImHandler::OnMemberAdded(const CMtMsg& tMsg) {
  const mt::TImMemberFullInfo* ptInfo = MtSrvBodyAs<mt::TImMemberFullInfo>(&tMsg, 2);
  if (!ResultOk(tMsg) || ptInfo == nullptr) return;
  AddMember(ptInfo->memberinfo());
}

void CMtServiceImHandler::OnMemberMoved(const CMtMsg& tMsg) {
  const mt::TImMoveMember* ptMove = MtSrvBodyAs<mt::TImMoveMember>(&tMsg, 2);
  if (!ResultOk(tMsg) || ptMove == nullptr) return;
  for (mt::TImFriendInfo& tEntry : m_lstRoster) {
    if (tEntry.xmppno() == ptMove->membersn()) {
      tEntry.set_xmppno(kUnknownSn);
      return;
    }
  }
}

void CMtServiceImHandler::OnMemberJoined(const CMtMsg& tMsg) {
  const mt::TImMemberInfo* ptInfo = MtSrvBodyAs<mt::TImMemberInfo>(&tMsg, 1);
  if (ptInfo == nullptr) return;
  for (mt::TImFriendInfo& tEntry : m_lstRoster) {
    if (tEntry.jid() == ptInfo->memberno() && tEntry.xmppno() == kUnknownSn) {
      tEntry.set_xmppno(ptInfo->membersn());
      return;
    }
  }
}

void CMtServiceImHandler::OnMemberDeleted(const CMtMsg& tMsg) {
  const mt::TImSn* ptSn = MtSrvBodyAs<mt::TImSn>(&tMsg, 1);
  if (ptSn == nullptr) return;
  for (auto it = m_lstRoster.begin(); it != m_lstRoster.end(); ++it) {
    if (it->xmppno() == ptSn->sn()) {
      m_lstRoster.erase(it);
      return;
    }
  }
}

void CMtServiceImHandler::OnBatchAdded(const CMtMsg& tMsg) {
  const mt::TBatchAddContacts* ptBatch = MtSrvBodyAs<mt::TBatchAddContacts>(&tMsg, 2);
  if (!ResultOk(tMsg) || ptBatch == nullptr) return;
  const int nNum = ptBatch->batchcontacts_size();
  const int nTake = nNum < static_cast<int>(MT_SRV_IM_BATCH_MAX) ? nNum : MT_SRV_IM_BATCH_MAX;
  if (nNum > nTake) {
    MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnImBatchAddContactsRsp] %d contacts, the first %d kept\n",
              kClass, nNum, nTake);
  }
  for (int i = 0; i < nTake; i++) {
    const mt::TBatchAddContactsItem& tItem = ptBatch->batchcontacts(i);
    mt::TImFriendInfo tEntry;
    tEntry.set_xmppno(kUnknownSn);
    tEntry.set_e164(tItem.e164());
    tEntry.set_jid(tItem.memberno());
    m_lstRoster.push_back(tEntry);
  }
}

void CMtServiceImHandler::SetUserInfo(const CMtMsg& tRsp) {
  const mt::TRestErrorInfo* ptErr = MtSrvBodyAs<mt::TRestErrorInfo>(&tRsp, 0);
  if (ptErr == nullptr) return;
  if (ptErr->errorid() != MT_SRV_IM_USERINFO_OK) {
    MtLogInfo(MT_SRV_LOG_TAG, "[%s::SetUserInfo] ErrId = %d", kClass,
              static_cast<int>(ptErr->errorid()));
    return;
  }
  const mt::TMTWbParse_Velt_EntUsers* ptUsers = MtSrvBodyAs<mt::TMTWbParse_Velt_EntUsers>(&tRsp, 1);
  if (ptUsers == nullptr) return;
  for (mt::TImFriendInfo& tEntry : m_lstRoster) {
    if (!tEntry.e164().empty()) continue;
    for (const mt::TMTWbParse_Velt_EntUser& tUser : ptUsers->user()) {
      if (tUser.jid() == tEntry.jid()) {
        tEntry.set_e164(tUser.e164());
        break;
      }
    }
  }
}

u32 CMtServiceImHandler::OnStep(const TMtSrvFwdRow& tRow, CMtMsg* pcMsg) {
  const TMtSrvFwdTable& tTable = Table();
  switch (tRow.byStep) {
    case emStepImDisconnected:
      MtLogInfo(kImTag, "[%s::OnImDisconnectedNtf]: Post ev_ImInnerDisconnectedNotify", kClass);
      MtSrvFwdPost(tTable, tRow, pcMsg);
      return 1;
    case emStepImOfflineFileOverflow:
      MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnImNotifyOfflineFileMsgOverflowNtf]...\n", kClass);
      MtSrvFwdPost(tTable, tRow, pcMsg);
      return 1;
    default:
      break;
  }
  // State comes only from this node's messaging service; the copy of a
  // remote node is neither passed on nor read.
  if (DropRemote(tRow, *pcMsg)) return 1;
  MtSrvFwdPost(tTable, tRow, pcMsg);
  switch (tRow.byStep) {
    case emStepImMemberPage: {
      const mt::TImMemberList* ptList = MtSrvBodyAs<mt::TImMemberList>(pcMsg, 1);
      if (ptList != nullptr) {
        for (const mt::TImMemberInfo& tInfo : ptList->array()) PutMember(tInfo);
      }
      return 1;
    }
    case emStepImMemberAdded:
      OnMemberAdded(*pcMsg);
      return 1;
    case emStepImMemberMoved:
      OnMemberMoved(*pcMsg);
      return 1;
    case emStepImMemberJoined:
      OnMemberJoined(*pcMsg);
      return 1;
    case emStepImMemberDeleted:
      OnMemberDeleted(*pcMsg);
      return 1;
    case emStepImBatchAdded:
      OnBatchAdded(*pcMsg);
      return 1;
    case emStepImSelfState: {
      const mt::TImSetUserState* ptState = MtSrvBodyAs<mt::TImSetUserState>(pcMsg, 2);
      if (ptState == nullptr) return 0;
      m_dwSelfState = static_cast<u32>(ptState->state());
      return 1;
    }
    default:
      return 1;
  }
}
