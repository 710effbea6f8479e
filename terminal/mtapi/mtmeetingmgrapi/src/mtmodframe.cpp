// The module frame: the module object, the function set and the frame's
// creation, hooks, delivery and factory.
#include "mtmeetingmgrapi/mtmodframe.h"

#include <vector>

#include "mterrcode/mterrcode.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsgnames.h"
#include "nex/nex.h"
#include "structcommon.pb.h"

namespace {

// ---- The module object -------------------------------------------------------------------

class CMtModuleApi : public IMtApi {
 public:
  explicit CMtModuleApi(CMtModuleFrame& cFrame) : m_cFrame(cFrame) {}

  u32 Init(const u32*) override {
    MtModInitObject(*this, m_cFrame.Def());
    return 0;
  }
  u32 Uninit() override {
    ClearMsgMap();
    return 0;
  }
  // The function set of the session for the IMtFSet id, the object itself
  // for IMtApi and the generic id.
  u32 QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32 dwSessionId) override {
    if (ppOut == nullptr) return 1;
    *ppOut = nullptr;
    if (tIID == MT_IID_MODULE_FSET) {
      IMtFSet* pcFSet = TakeFSet(dwSessionId);
      if (pcFSet == nullptr) return 1;
      *ppOut = pcFSet;
      return 0;
    }
    return QueryOwn(MT_IID_MODULE_API, tIID, ppOut);
  }
  u32 CreateFSet(u32 dwSessionId) override {
    if (IsFSetExist(dwSessionId) || m_dwCount >= MT_MOD_MAX_FSETS) return 1;
    IMtApiIF* pcNew = nullptr;
    if (m_cFrame.CreateObject(m_cFrame.Def().tFSetClsId, &pcNew, 0) != 0 || pcNew == nullptr) return 1;
    IMtFSet* pcFSet = MtApiQuery<IMtFSet>(pcNew, MT_IID_MODULE_FSET);
    if (pcFSet == nullptr) {
      pcNew->Release();
      return 1;
    }
    pcFSet->SetSrcIID(MAKEIID(MT_API_APPID, dwSessionId & 0xFFFF));
    if (!AddFSet(dwSessionId, pcFSet)) {
      pcFSet->Release();
      pcNew->Release();
      return 1;
    }
    m_dwCount++;
    pcFSet->SetNotifyCallback(GetNotifyCallback());
    pcNew->Release();
    return 0;
  }
  u32 DestroyFSet(u32 dwSessionId) override {
    IMtFSet* pcFSet = RemoveFSet(dwSessionId);
    if (pcFSet == nullptr) return 1;
    if (m_dwCount > 0) m_dwCount--;
    pcFSet->Release();
    return 0;
  }
  u32 ReleaseAllFSets() override {
    m_dwCount = 0;
    return IMtApi::ReleaseAllFSets();
  }

 private:
  CMtModuleFrame& m_cFrame;
  // Function sets in the map; changed under the API lock only.
  u32 m_dwCount = 0;
};

// ---- The function set --------------------------------------------------------------------

class CMtModuleFSet : public IMtFSet {
 public:
  CMtModuleFSet(CMtModuleFrame& cFrame, u32 dwParam) : m_cFrame(cFrame) {
    const TMtModuleDef& tDef = cFrame.Def();
    m_vecObjTable.clear();
    for (u32 i = 0; i < tDef.dwMemberNum; i++)
      m_vecObjTable.push_back(TMtObjEntry{tDef.ptMembers[i].tClsId, tDef.ptMembers[i].tIID, nullptr});
    for (TMtObjEntry& tEntry : m_vecObjTable) {
      IMtApiIF* pcObj = nullptr;
      if (cFrame.CreateObject(tEntry.tClsId, &pcObj, dwParam) == 0) tEntry.pcObj = pcObj;
    }
  }
  ~CMtModuleFSet() override { ReleaseAllObjects(); }

  u32 Init(const u32*) override {
    MtModInitObject(*this, m_cFrame.Def());
    // The function set handles no message itself: its map stays empty.
    return 0;
  }
  u32 Uninit() override {
    ClearMsgMap();
    return 0;
  }
  // A member first (its table id, else the first that accepts the id), then
  // the function set itself.
  u32 QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32) override {
    if (ppOut == nullptr) return 1;
    *ppOut = nullptr;
    if (IMtApiIF* pcObj = FindObjectByIID(tIID)) {
      pcObj->AddRef();
      *ppOut = pcObj;
      return 0;
    }
    return QueryOwn(MT_IID_MODULE_FSET, tIID, ppOut);
  }
  void BuildSubsMsgList() override {
    const TMtModuleDef& tDef = m_cFrame.Def();
    m_ptSubsList->Clear();
    for (u32 i = 0; i < tDef.dwSubsNum; i++) m_ptSubsList->add_msgid(tDef.ppchSubs[i]);
    CMtMsg cMsg;
    cMsg.SetMsgId(mtmsgname::kSubscribeCmd);
    cMsg.AddBody(m_ptSubsList.get());
    // Nothing to do when it cannot be posted: the session answers still come.
    PostMsgToDispatch(cMsg);
  }

 private:
  CMtModuleFrame& m_cFrame;
};

// A base session's function set with a reference, or null.
IMtFSet* BaseSession(IMtBaseApi* pcBase, u32 dwSessionId) {
  if (pcBase == nullptr) return nullptr;
  IMtApiIF* pcOut = nullptr;
  if (pcBase->QueryInterface(MtIID(emMtCls_BaseFSet), &pcOut, dwSessionId) != 0 || pcOut == nullptr)
    return nullptr;
  IMtFSet* pcFSet = dynamic_cast<IMtFSet*>(pcOut);
  if (pcFSet == nullptr) pcOut->Release();
  return pcFSet;
}

}  // namespace

void MtModInitObject(IMtObject& tObj, const TMtModuleDef& tDef) {
  tObj.SetErrSubModule(tDef.byObjSub);
  tObj.SetModuleTag(tDef.pchLogTag);
}

// ---- The frame ---------------------------------------------------------------------------

CMtModuleFrame::CMtModuleFrame(const TMtModuleDef& tDef)
    : m_tDef(tDef), m_ptSnap(std::make_shared<const CMtApiSessionSnap>(std::map<u32, IMtFSet*>())) {}

u32 CMtModuleFrame::ErrCode(u16 wId) const { return MtMakeErrCode(1, m_tDef.byEntrySub, wId, 0); }

std::shared_ptr<const CMtApiSessionSnap> CMtModuleFrame::Snapshot() const {
  std::lock_guard<std::mutex> g(m_cSnapLock);
  return m_ptSnap;
}

void CMtModuleFrame::PublishLocked() {
  std::shared_ptr<const CMtApiSessionSnap> ptNew = std::make_shared<const CMtApiSessionSnap>(m_mapSession);
  std::shared_ptr<const CMtApiSessionSnap> ptOld;
  {
    std::lock_guard<std::mutex> g(m_cSnapLock);
    ptOld.swap(m_ptSnap);
    m_ptSnap = ptNew;
  }
  // The old snapshot goes with its last reader.
}

// The base keeps one entry per class id, so a second registration is a no-op;
// it is repeated from the hooks so that a module created before the base API,
// or kept over a restart of it, still receives its sessions' messages.
void CMtModuleFrame::RegisterWithBaseLocked() {
  IMtBaseApi* pcBase = MtApiGetBaseApi();
  IMtApi* pcApi = m_pcApi.load();
  if (pcBase == nullptr || pcApi == nullptr) return;
  pcBase->RegisterModule(m_tDef.tApiClsId, m_tDef.pfMsgCallback);
  if (pcApi->GetNotifyCallback() == nullptr && pcBase->GetNotifyCallback() != nullptr)
    pcApi->SetNotifyCallback(pcBase->GetNotifyCallback());
}

u32 CMtModuleFrame::Create() {
  MtNotifyCallback pfNotify = nullptr;
  {
    CMtApiLockGuard cLock;
    if (!cLock.Owns()) return ErrCode(MT_MOD_ERR_LOCK_HELD);
    MtLogRegModule(m_tDef.pchLogTag, m_tDef.pchLogName, 1);
    NexRegCommand(m_tDef.pchVerCmd, m_tDef.pfPrintVersion, "");
    // A second create keeps the module as it is: resetting it would drop
    // function sets that others still hold.
    if (m_dwCreated.load() != 0 && m_pcApi.load() != nullptr) return 0;
    IMtApiIF* pcNew = nullptr;
    u32 dwRet = CreateObject(m_tDef.tApiClsId, &pcNew, 0);
    IMtApi* pcApi = nullptr;
    if (dwRet == 0 && pcNew != nullptr) {
      pcApi = MtApiQuery<IMtApi>(pcNew, MT_IID_MODULE_API);
      pcNew->Release();
      if (pcApi == nullptr) dwRet = 1;
    }
    if (pcApi == nullptr) return dwRet != 0 ? dwRet : 1;
    m_pcApi.store(pcApi);
    m_dwCreated.store(1);
    if (IMtBaseApi* pcBase = MtApiGetBaseApi()) {
      pcBase->RegisterModule(m_tDef.tApiClsId, m_tDef.pfMsgCallback);
      pfNotify = pcBase->GetNotifyCallback();
    }
  }
  SetNotifyCallback(pfNotify);
  CMtApiLockGuard cLock;
  if (!cLock.Owns()) return 0;
  MtApiRegSessionCreateHook(m_tDef.pfCreateHook, m_tDef.pchCreateLabel);
  MtApiRegSessionDestroyHook(m_tDef.pfDestroyHook, m_tDef.pchDestroyLabel);
  IMtBaseApi* pcBase = MtApiGetBaseApi();
  for (u32 dwId = 1; pcBase != nullptr && dwId <= MT_MOD_MAX_FSETS; dwId++) {
    IMtFSet* pcSession = BaseSession(pcBase, dwId);
    if (pcSession == nullptr) continue;
    pcSession->Release();
    SessionCreateHook(dwId);
  }
  return 0;
}

u32 CMtModuleFrame::Destroy() {
  CMtApiLockGuard cLock;
  if (!cLock.Owns()) return ErrCode(MT_MOD_ERR_LOCK_HELD);
  if (m_dwCreated.load() == 0) return ErrCode(MT_MOD_ERR_NOT_CREATED);
  if (IMtBaseApi* pcBase = MtApiGetBaseApi()) pcBase->UnregisterModule(m_tDef.tApiClsId);
  MtApiUnregSessionCreateHook(m_tDef.pfCreateHook);
  MtApiUnregSessionDestroyHook(m_tDef.pfDestroyHook);
  std::vector<u32> vecIds;
  for (auto& kv : m_mapSession) vecIds.push_back(kv.first);
  for (u32 dwId : vecIds) SessionDestroyHook(dwId);
  // Entry points see the module gone before its object is.
  m_dwCreated.store(0);
  IMtApi* pcApi = m_pcApi.exchange(nullptr);
  for (auto& kv : m_mapSession)
    if (kv.second != nullptr) kv.second->Release();
  m_mapSession.clear();
  PublishLocked();
  if (pcApi != nullptr) pcApi->Release();
  return 0;
}

u32 CMtModuleFrame::SessionCreateHook(u32 dwSessionId) {
  IMtApi* pcApi = m_pcApi.load();
  if (m_dwCreated.load() == 0 || pcApi == nullptr) return ErrCode(MT_MOD_ERR_NOT_CREATED);
  RegisterWithBaseLocked();
  const u32 dwRet = pcApi->CreateFSet(dwSessionId);
  if (dwRet != 0) return dwRet;
  // Session 0 is no terminal session: no route, no entry, no subscription.
  if (dwSessionId == 0) return 0;
  if (IMtFSet* pcSession = BaseSession(MtApiGetBaseApi(), dwSessionId)) {
    SetRouteInfo(pcSession->GetRouteValue(), pcSession->GetSrcIID(), pcSession->GetDstNode(),
                 pcSession->GetDstIID(), dwSessionId);
    pcSession->Release();
  }
  IMtApiIF* pcOut = nullptr;
  const u32 dwQuery = pcApi->QueryInterface(MT_IID_MODULE_FSET, &pcOut, dwSessionId);
  if (dwQuery != 0) return dwQuery;
  IMtFSet* pcFSet = dynamic_cast<IMtFSet*>(pcOut);
  if (pcFSet == nullptr) {
    if (pcOut != nullptr) pcOut->Release();
    return 0;
  }
  auto it = m_mapSession.find(dwSessionId);
  if (it != m_mapSession.end() && it->second != nullptr) it->second->Release();
  m_mapSession[dwSessionId] = pcFSet;
  PublishLocked();
  pcFSet->BuildSubsMsgList();
  return 0;
}

u32 CMtModuleFrame::SessionDestroyHook(u32 dwSessionId) {
  IMtApi* pcApi = m_pcApi.load();
  if (m_dwCreated.load() == 0 || pcApi == nullptr) return ErrCode(MT_MOD_ERR_NOT_CREATED);
  const u32 dwRet = pcApi->DestroyFSet(dwSessionId);
  if (dwRet != 0) return dwRet;
  auto it = m_mapSession.find(dwSessionId);
  if (it != m_mapSession.end()) {
    IMtFSet* pcFSet = it->second;
    m_mapSession.erase(it);
    PublishLocked();
    if (pcFSet != nullptr) pcFSet->Release();
  }
  return 0;
}

u32 CMtModuleFrame::MsgCallback(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode, u32 dwSessionId) {
  IMtApi* pcApi = m_pcApi.load();
  if (pcApi == nullptr) return 1;
  return pcApi->HandleSessionMsg(pcMsg, dwSrcIID, dwSrcNode, dwSessionId);
}

u32 CMtModuleFrame::CheckSession(u32 dwSessionId) const {
  if (m_dwCreated.load() == 0 || m_pcApi.load() == nullptr) return ErrCode(MT_MOD_ERR_NOT_CREATED);
  std::shared_ptr<const CMtApiSessionSnap> ptSnap = Snapshot();
  return ptSnap && ptSnap->Find(dwSessionId) != nullptr ? 0 : 1;
}

u32 CMtModuleFrame::SetNotifyCallback(MtNotifyCallback pfCallback) {
  CMtApiLockGuard cLock;
  if (!cLock.Owns()) return ErrCode(MT_MOD_ERR_LOCK_HELD);
  IMtApi* pcApi = m_pcApi.load();
  if (m_dwCreated.load() == 0 || pcApi == nullptr) return ErrCode(MT_MOD_ERR_NOT_CREATED);
  if (pfCallback == nullptr) return 1;
  pcApi->SetNotifyCallback(pfCallback);
  return 0;
}

u32 CMtModuleFrame::SetRouteInfo(u32 dwRouteValue, u32 dwSrcIID, u32 dwDstNode, u32 dwDstIID,
                                 u32 dwSessionId) {
  IMtApi* pcApi = m_pcApi.load();
  if (pcApi == nullptr) return 1;
  return pcApi->SetSessionRouteInfo(dwSessionId, dwRouteValue, dwSrcIID, dwDstNode, dwDstIID) ? 0 : 1;
}

u32 CMtModuleFrame::CreateObject(const TMtApiGuid& tClsId, IMtApiIF** ppOut, u32 dwParam) {
  if (ppOut == nullptr) return 1;
  *ppOut = nullptr;
  IMtApiIF* pcNew = nullptr;
  TMtApiGuid tIID{};
  if (tClsId == m_tDef.tApiClsId) {
    pcNew = new CMtModuleApi(*this);
    tIID = MT_IID_MODULE_API;
  } else if (tClsId == m_tDef.tFSetClsId) {
    pcNew = new CMtModuleFSet(*this, dwParam);
    tIID = MT_IID_MODULE_FSET;
  } else {
    for (u32 i = 0; i < m_tDef.dwMemberNum && pcNew == nullptr; i++) {
      const TMtModMember& tMember = m_tDef.ptMembers[i];
      if (tMember.tClsId != tClsId) continue;
      if (tMember.pfNew == nullptr) return 1;
      pcNew = tMember.pfNew();
      tIID = tMember.tIID;
    }
  }
  if (pcNew == nullptr) return 1;
  pcNew->Init(&dwParam);
  const u32 dwRet = pcNew->QueryInterface(tIID, ppOut, 0);
  // A new object that took no reference is nobody's: it goes here.
  if (dwRet != 0 || *ppOut == nullptr) {
    if (pcNew->GetRefCount() == 0) delete pcNew;
    *ppOut = nullptr;
    return dwRet != 0 ? dwRet : 1;
  }
  return 0;
}

void CMtModuleFrame::PrintVersion() const {
  NexPrintf(1, 0, "version: %s   compile time: %s:%s\n", m_tDef.pchVersion, __DATE__, __TIME__);
}
