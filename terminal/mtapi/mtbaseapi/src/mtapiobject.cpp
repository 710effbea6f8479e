// The object model: locks, posting, the observer, reference counts, the
// function set's object table and the module object's session map.
#include "mtbaseapi/mtapiobject.h"

#include <google/protobuf/message.h>

#include "mterrcode/mterrcode.h"
#include "mtlog/mtlog.h"
#include "structcommon.pb.h"

// ---- IMtObject ---------------------------------------------------------------------------

IMtObject::IMtObject() = default;
IMtObject::~IMtObject() = default;

void IMtObject::SetRouteInfo(u32 dwRouteValue, u32 dwSrcIID, u32 dwDstNode, u32 dwDstIID) {
  m_dwRouteValue.store(dwRouteValue);
  m_dwSrcIID.store(dwSrcIID);
  m_dwDstNode.store(dwDstNode);
  m_dwDstIID.store(dwDstIID);
}

void IMtObject::SetNotifyCallback(MtNotifyCallback pfCallback) { m_pfNotify.store(pfCallback); }

u32 IMtObject::MakeErrCode(u16 wId) const {
  const u8 bySub = m_bySubModule.load();
  if (bySub == 0) return 1;
  return MtMakeErrCode(1, bySub, wId, 0);
}

u32 IMtObject::PostMsgToDispatch(CMtMsg& cMsg) {
  const std::string& strId = cMsg.GetMsgId();
  const u32 dwSrcIID = m_dwSrcIID.load();
  const u32 dwDstIID = m_dwDstIID.load();
  const u32 dwDstNode = m_dwDstNode.load();
  if (dwDstIID == NEX_INS_ALIAS || dwSrcIID == NEX_INS_ALIAS || dwSrcIID == 0) {
    MtLogError(m_strModuleTag, "PostMsgToDispatch() Check Failed  DstNode=%d, DstIID=%d, MsgID=%s \n",
               dwDstNode, dwDstIID, strId.c_str());
    return 1;
  }
  // The buffer is the call's own, so any number of threads may post at once.
  std::string strBuf;
  cMsg.EncodeToString(strBuf);
  if (strBuf.size() > MT_MSG_MAX_LEN) {
    MtLogError(m_strModuleTag, "PostMsgToDispatch() Encode msg Failed , MsgID=%s \n", strId.c_str());
    return MakeErrCode(9);
  }
  const u32 dwRet = NexPost(dwDstIID, EV_MT_MSG, strBuf.data(), static_cast<u16>(strBuf.size()),
                            dwDstNode, dwSrcIID, 0, MT_API_POST_TIMEOUT_MS);
  if (dwRet == 1) {
    MtLogError(m_strModuleTag, "PostMsgToDispatch() Send msg Failed , MsgID=%s \n", strId.c_str());
    return MakeErrCode(10);
  }
  MtLogDebug(m_strModuleTag, "PostMsgToDispatch() Send msg success , MsgID=%s \n", strId.c_str());
  return dwRet;
}

u32 IMtObject::PostCmd(const char* pchMsgId, std::initializer_list<google::protobuf::Message*> lstBodies) {
  CMtMsg cMsg;
  cMsg.SetMsgId(pchMsgId);
  for (google::protobuf::Message* pcBody : lstBodies) cMsg.AddBody(pcBody);
  return PostMsgToDispatch(cMsg);
}

u32 IMtObject::PostMsgToObserver(u32 dwEventId, const void* pData1, const void* pData2, u32 dwLen1,
                                 u32 dwLen2) {
  return PostMsgToObserverFor(GetSessionId(), dwEventId, pData1, pData2, dwLen1, dwLen2);
}

u32 IMtObject::PostMsgToObserverFor(u32 dwSession, u32 dwEventId, const void* pData1,
                                    const void* pData2, u32 dwLen1, u32 dwLen2) {
  MtNotifyCallback pfNotify = m_pfNotify.load();
  if (pfNotify == nullptr) {
    MtLogError(m_strModuleTag,
               "PostMsgToObserver() Post Failed, m_cbNotify Is NULL, SessionID=%d, EventID=%d\n",
               dwSession, dwEventId);
    return 1;
  }
  const u32 dwRet = pfNotify(dwEventId, pData1, pData2, dwLen1, dwLen2, dwSession);
  MtLogDebug(m_strModuleTag, "PostMsgToObserver() Post Result, SessionID=%d, EventID=%d,  dwRet=%d\n",
             dwSession, dwEventId, dwRet);
  return dwRet;
}

u32 IMtObject::PostMsgToObserver(u32 dwEventId, const TMtApiNotifyBuf* ptBuf) {
  if (ptBuf == nullptr || ptBuf->wLen == 0) return PostMsgToObserver(dwEventId, nullptr, nullptr, 0, 0);
  // The length is the caller's; never more than the buffer holds.
  const u32 dwLen = ptBuf->wLen > MT_API_NOTIFY_BUF_LEN ? MT_API_NOTIFY_BUF_LEN : ptBuf->wLen;
  return PostMsgToObserver(dwEventId, ptBuf->abyData, nullptr, dwLen, 0);
}

// ---- IMtApiIF ----------------------------------------------------------------------------

IMtApiIF::IMtApiIF() : CAbstractMsgHandler(nullptr) {}
IMtApiIF::~IMtApiIF() = default;

u32 IMtApiIF::HandleMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  if (pcMsg == nullptr) return 0;
  const std::string& strId = pcMsg->GetMsgId();
  MtLogDebug(GetModuleTag(), "HandleMsg() receive msg=%s from mt, begin checking \n", strId.c_str());
  if (IsMsgRegistered(strId)) {
    MtLogDebug(GetModuleTag(), "HandleMsg() receive msg from mt, SessionID=%d, MsgId=%s \n",
               GetSessionId(), strId.c_str());
    return CAbstractMsgHandler::HandleMsg(pcMsg, dwSrcIID, dwSrcNode);
  }
  MtLogDebug(GetModuleTag(), "HandleMsg() dismiss receive msg=%s from mt, because is not register \n",
             strId.c_str());
  return 0;
}

u32 IMtApiIF::AddRef() { return static_cast<u32>(m_nRefCount.fetch_add(1) + 1); }

u32 IMtApiIF::Release() {
  const s32 nNew = m_nRefCount.fetch_sub(1) - 1;
  if (nNew == 0) delete this;
  return nNew < 0 ? 0 : static_cast<u32>(nNew);
}

u32 IMtApiIF::QueryOwn(const TMtApiGuid& tOwn, const TMtApiGuid& tIID, IMtApiIF** ppOut) {
  if (ppOut == nullptr) return 1;
  if (tIID == tOwn || tIID == MT_IID_GENERIC) {
    *ppOut = this;
    AddRef();
    return 0;
  }
  *ppOut = nullptr;
  return 1;
}

// ---- IMtFSet -----------------------------------------------------------------------------

IMtFSet::IMtFSet() : m_ptSubsList(new mt::TSubsMsgID) {}

IMtFSet::~IMtFSet() {
  ReleaseAllObjects();
  m_vecObjTable.clear();
}

u32 IMtFSet::HandleMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  const u32 dwRet = IMtApiIF::HandleMsg(pcMsg, dwSrcIID, dwSrcNode);
  for (size_t i = 0; i < m_vecObjTable.size(); i++) {
    if (m_vecObjTable[i].pcObj != nullptr) m_vecObjTable[i].pcObj->HandleMsg(pcMsg, dwSrcIID, dwSrcNode);
  }
  return dwRet;
}

void IMtFSet::SetRouteInfo(u32 dwRouteValue, u32 dwSrcIID, u32 dwDstNode, u32 dwDstIID) {
  IMtObject::SetRouteInfo(dwRouteValue, dwSrcIID, dwDstNode, dwDstIID);
  for (const TMtObjEntry& tEntry : m_vecObjTable) {
    if (tEntry.pcObj != nullptr) tEntry.pcObj->SetRouteInfo(dwRouteValue, dwSrcIID, dwDstNode, dwDstIID);
  }
}

void IMtFSet::SetNotifyCallback(MtNotifyCallback pfCallback) {
  IMtObject::SetNotifyCallback(pfCallback);
  for (const TMtObjEntry& tEntry : m_vecObjTable) {
    if (tEntry.pcObj != nullptr) tEntry.pcObj->SetNotifyCallback(pfCallback);
  }
}

IMtApiIF* IMtFSet::FindObjectByIID(const TMtApiGuid& tIID) {
  for (size_t i = 0; i < m_vecObjTable.size(); i++) {
    TMtObjEntry& tEntry = m_vecObjTable[i];
    if (tEntry.tIID == tIID) return tEntry.pcObj;
    if (tEntry.pcObj == nullptr) continue;
    IMtApiIF* pcOut = nullptr;
    if (tEntry.pcObj->QueryInterface(tIID, &pcOut, 0) == 0 && pcOut != nullptr) {
      // Borrowed on both paths: the table keeps the object alive.
      pcOut->Release();
      return tEntry.pcObj;
    }
  }
  return nullptr;
}

void IMtFSet::ReleaseAllObjects() {
  for (TMtObjEntry& tEntry : m_vecObjTable) {
    IMtApiIF* pcObj = tEntry.pcObj;
    tEntry.pcObj = nullptr;
    if (pcObj != nullptr) pcObj->Release();
  }
}

// ---- IMtApi ------------------------------------------------------------------------------

IMtApi::IMtApi() = default;

IMtApi::~IMtApi() { ReleaseAllFSets(); }

BOOL32 IMtApi::IsFSetExist(u32 dwSessionId) {
  std::lock_guard<std::mutex> g(m_cMapLock);
  auto it = m_mapFSet.find(dwSessionId);
  return it != m_mapFSet.end() && it->second != nullptr ? TRUE : FALSE;
}

BOOL32 IMtApi::AddFSet(u32 dwSessionId, IMtFSet* pcFSet) {
  std::lock_guard<std::mutex> g(m_cMapLock);
  return m_mapFSet.emplace(dwSessionId, pcFSet).second ? TRUE : FALSE;
}

IMtFSet* IMtApi::TakeFSet(u32 dwSessionId) {
  std::lock_guard<std::mutex> g(m_cMapLock);
  auto it = m_mapFSet.find(dwSessionId);
  if (it == m_mapFSet.end() || it->second == nullptr) return nullptr;
  it->second->AddRef();
  return it->second;
}

IMtFSet* IMtApi::RemoveFSet(u32 dwSessionId) {
  std::lock_guard<std::mutex> g(m_cMapLock);
  auto it = m_mapFSet.find(dwSessionId);
  if (it == m_mapFSet.end()) return nullptr;
  IMtFSet* pcFSet = it->second;
  m_mapFSet.erase(it);
  return pcFSet;
}

BOOL32 IMtApi::SetSessionRouteInfo(u32 dwSessionId, u32 dwRouteValue, u32 dwSrcIID, u32 dwDstNode,
                                   u32 dwDstIID) {
  IMtFSet* pcFSet = TakeFSet(dwSessionId);
  if (pcFSet == nullptr) return FALSE;
  pcFSet->SetRouteInfo(dwRouteValue, dwSrcIID, dwDstNode, dwDstIID);
  pcFSet->Release();
  return TRUE;
}

void IMtApi::SetNotifyCallback(MtNotifyCallback pfCallback) {
  IMtObject::SetNotifyCallback(pfCallback);
  std::vector<IMtFSet*> vecFSets;
  {
    std::lock_guard<std::mutex> g(m_cMapLock);
    for (auto& kv : m_mapFSet) {
      if (kv.second == nullptr) continue;
      kv.second->AddRef();
      vecFSets.push_back(kv.second);
    }
  }
  for (IMtFSet* pcFSet : vecFSets) {
    pcFSet->SetNotifyCallback(pfCallback);
    pcFSet->Release();
  }
}

u32 IMtApi::ReleaseAllFSets() {
  std::map<u32, IMtFSet*> mapOld;
  {
    std::lock_guard<std::mutex> g(m_cMapLock);
    mapOld.swap(m_mapFSet);
  }
  u32 dwRet = 1;
  for (auto& kv : mapOld) {
    if (kv.second == nullptr) continue;
    kv.second->Release();
    dwRet = 0;
  }
  return dwRet;
}

u32 IMtApi::HandleSessionMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode, u32 dwSessionId) {
  if (pcMsg == nullptr) return 1;
  IMtFSet* pcFSet = TakeFSet(dwSessionId);
  if (pcFSet == nullptr) return 1;
  pcFSet->HandleMsg(pcMsg, dwSrcIID, dwSrcNode);
  pcFSet->Release();
  return 0;
}
