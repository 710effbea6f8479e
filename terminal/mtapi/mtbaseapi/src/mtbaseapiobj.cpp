// The class factory and the base API object: sessions, the module table and
// the observer handed to every session.
#include <map>
#include <mutex>
#include <vector>

#include "mtapiutil.h"
#include "mtbaseapi/mtbaseapi.h"
#include "mtlog/mtlog.h"

namespace {

struct TMtFactoryRow {
  EmMtBaseClass emClass;
  IMtApiIF* (*pfNew)(const u32* pdwMode);  // null: built by a later part of the API
};

// In the order the class id is compared.
const TMtFactoryRow kFactory[] = {
    {emMtCls_BaseApi, &MtNewBaseApi},     {emMtCls_BaseFSet, &MtNewBaseFSet},
    {emMtCls_User, &MtNewUser},              {emMtCls_Entity, &MtNewEntity},
    {emMtCls_LocDataShare, &MtNewLocDataShare}, {emMtCls_RmtDataShare, &MtNewRmtDataShare},
    {emMtCls_ServiceCtrl, &MtNewServiceCtrl}, {emMtCls_ServerLogin, &MtNewServerLogin},
    {emMtCls_Common, &MtNewCommon},       {emMtCls_Network, &MtNewNetwork},
    {emMtCls_Agent, &MtNewAgent},
};
static_assert(sizeof(kFactory) / sizeof(kFactory[0]) == emMtCls_Num, "one factory row per class");

class CMtBaseApi : public IMtBaseApi {
 public:
  ~CMtBaseApi() override = default;

  u32 Init(const u32*) override {
    m_dwMode.store(0);
    {
      std::lock_guard<std::mutex> g(m_cLock);
      m_mapSession.clear();
      m_vecModules.clear();
    }
    SetErrSubModule(1);
    SetModuleTag(MT_API_LOG_TAG);
    return 0;
  }
  u32 Uninit() override {
    ClearMsgMap();
    return 0;
  }
  u32 QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32 dwSessionId) override {
    if (ppOut == nullptr) return 1;
    if (tIID == MtIID(emMtCls_BaseFSet)) {
      std::lock_guard<std::mutex> g(m_cLock);
      auto it = m_mapSession.find(dwSessionId);
      if (it == m_mapSession.end() || it->second == nullptr) return 1;
      it->second->AddRef();
      *ppOut = it->second;
      return 0;
    }
    return QueryOwn(MtIID(emMtCls_BaseApi), tIID, ppOut);
  }

  void SetMode(u32 dwMode) override { m_dwMode.store(dwMode); }
  u32 GetMode() const override { return m_dwMode.load(); }
  u32 GetMaxSessionCount() const override { return m_dwMode.load() != 0 ? 128 : 1; }
  u16 GetSessionCount() const override {
    std::lock_guard<std::mutex> g(m_cLock);
    return static_cast<u16>(m_mapSession.size());
  }

  u32 CreateSession(u32* pdwSessionId, const std::string& strMtIp, u16 wPort,
                    const std::string& strUsrName, const std::string& strPassword,
                    u32 emMtcType) override;
  u32 DestroySession(u32 dwSessionId) override;

  u32 RegisterModule(const TMtApiGuid& tModuleId, MtApiModuleMsgFunc pfFunc) override {
    std::lock_guard<std::mutex> g(m_cLock);
    for (const TModule& t : m_vecModules)
      if (t.tId == tModuleId) return 0;
    m_vecModules.push_back(TModule{tModuleId, pfFunc});
    return 1;
  }
  u32 UnregisterModule(const TMtApiGuid& tModuleId) override {
    std::lock_guard<std::mutex> g(m_cLock);
    for (auto it = m_vecModules.begin(); it != m_vecModules.end(); ++it) {
      if (it->tId == tModuleId) {
        m_vecModules.erase(it);
        return 1;
      }
    }
    return 0;
  }
  u32 DispatchToModules(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode, u32 dwSessionId) override {
    std::vector<TModule> vecModules;
    {
      std::lock_guard<std::mutex> g(m_cLock);
      vecModules = m_vecModules;
    }
    if (vecModules.empty()) return 0;
    u32 dwAnd = 1;
    for (const TModule& t : vecModules) {
      if (t.pfFunc == nullptr) continue;
      dwAnd &= t.pfFunc(pcMsg, dwSrcIID, dwSrcNode, dwSessionId);
    }
    return dwAnd == 0 ? 1 : 0;
  }

  void SetNotifyCallback(MtNotifyCallback pfCallback) override {
    IMtObject::SetNotifyCallback(pfCallback);
    for (IMtFSet* pcFSet : TakeAll()) {
      pcFSet->SetNotifyCallback(pfCallback);
      pcFSet->Release();
    }
  }

 private:
  struct TModule {
    TMtApiGuid tId;
    MtApiModuleMsgFunc pfFunc;
  };

  // The function sets in session-id order, each with a reference.
  std::vector<IMtFSet*> TakeAll() {
    std::vector<IMtFSet*> vec;
    std::lock_guard<std::mutex> g(m_cLock);
    for (auto& kv : m_mapSession) {
      if (kv.second == nullptr) continue;
      kv.second->AddRef();
      vec.push_back(kv.second);
    }
    return vec;
  }
  // The smallest id that holds no function set; m when all are taken.
  u32 AllocSessionId() const {
    const u32 dwMax = GetMaxSessionCount();
    std::lock_guard<std::mutex> g(m_cLock);
    for (u32 n = 1; n <= dwMax; n++) {
      auto it = m_mapSession.find(n);
      if (it == m_mapSession.end() || it->second == nullptr) return n;
    }
    return dwMax;
  }

  // The session map changes under the API lock; this lock lets the API task
  // and the module functions read it meanwhile.
  mutable std::mutex m_cLock;
  std::map<u32, IMtFSet*> m_mapSession;
  std::vector<TModule> m_vecModules;
  std::atomic<u32> m_dwMode{0};
};

u32 CMtBaseApi::CreateSession(u32* pdwSessionId, const std::string& strMtIp, u16 wPort,
                              const std::string& strUsrName, const std::string& strPassword,
                              u32 emMtcType) {
  const u16 wCount = GetSessionCount();
  const u16 wMax = static_cast<u16>(GetMaxSessionCount());
  if (wCount >= wMax) {
    MtLogError(MT_API_LOG_TAG, "nCnt(%d)>nMaxCnt(%d)\n", wCount, wMax);
    return MakeErrCode(MT_API_ERR_SESSION_FULL);
  }
  const u32 dwMode = m_dwMode.load();
  if (dwMode == 1 && (strMtIp.empty() || strUsrName.empty())) {
    MtLogError(MT_API_LOG_TAG, "strMtIp.length() == 0 || strUsrName.length()\n");
    return MakeErrCode(MT_API_ERR_EMPTY_ADDR);
  }
  IMtApiIF* pcNew = nullptr;
  const u32 dwRet = CreateBaseObject(MtClsId(emMtCls_BaseFSet), &pcNew, &dwMode);
  if (dwRet != 0 || pcNew == nullptr) {
    MtLogError(MT_API_LOG_TAG, "CreateBaseObject failed(%d)\n", dwRet);
    return 1;
  }
  IMtBaseFSet* pcFSet = MtApiQuery<IMtBaseFSet>(pcNew, MtIID(emMtCls_BaseFSet));
  if (pcFSet == nullptr) {
    pcNew->Release();
    return 1;
  }
  const u32 dwSession = AllocSessionId();
  pcFSet->SetSrcIID(MAKEIID(MT_API_APPID, dwSession));
  MtLogInfo(MT_API_LOG_TAG, "[CMtBaseApi::CreateSession]dwSessionId = %d,Srciid = %d\n", dwSession,
            pcFSet->GetSrcIID());
  if (dwMode == 1) {
    const u32 dwConn = pcFSet->ConnectMt(strMtIp, wPort, strUsrName, strPassword, 0, emMtcType);
    if (dwConn != 0) {
      pcFSet->Release();
      if (pdwSessionId != nullptr) *pdwSessionId = 0;
      MtLogError(MT_API_LOG_TAG, "ConnectMt failed(%d)\n", dwConn);
      pcNew->Release();
      return 1;
    }
    {
      std::lock_guard<std::mutex> g(m_cLock);
      m_mapSession[dwSession] = pcFSet;
    }
    if (pdwSessionId != nullptr) *pdwSessionId = dwSession;
  } else {
    {
      std::lock_guard<std::mutex> g(m_cLock);
      m_mapSession[dwSession] = pcFSet;
    }
    if (pdwSessionId != nullptr) *pdwSessionId = dwSession;
    pcFSet->SetLocalConnect(TRUE);
  }
  pcFSet->BuildSubsMsgList();
  pcFSet->SetNotifyCallback(GetNotifyCallback());
  pcNew->Release();
  MtLogInfo(MT_API_LOG_TAG, "CreateSession success\n");
  return 0;
}

u32 CMtBaseApi::DestroySession(u32 dwSessionId) {
  IMtFSet* pcEntry = nullptr;
  {
    std::lock_guard<std::mutex> g(m_cLock);
    auto it = m_mapSession.find(dwSessionId);
    if (it == m_mapSession.end() || it->second == nullptr) return 1;
    pcEntry = it->second;
  }
  IMtBaseFSet* pcFSet = dynamic_cast<IMtBaseFSet*>(pcEntry);
  if (pcFSet == nullptr || pcFSet->DisconnectMt(FALSE) == 0) {
    {
      std::lock_guard<std::mutex> g(m_cLock);
      m_mapSession.erase(dwSessionId);
    }
    pcEntry->Release();
  }
  return 0;
}

}  // namespace

IMtApiIF* MtNewBaseApi(const u32*) { return new CMtBaseApi(); }

u32 CreateBaseObject(const TMtApiGuid& tClsId, IMtApiIF** ppOut, const u32* pdwMode) {
  if (ppOut == nullptr) return 1;
  *ppOut = nullptr;
  for (const TMtFactoryRow& tRow : kFactory) {
    if (MtClsId(tRow.emClass) != tClsId) continue;
    if (tRow.pfNew == nullptr) return 1;
    IMtApiIF* pcObj = tRow.pfNew(pdwMode);
    pcObj->Init(pdwMode);
    const u32 dwRet = pcObj->QueryInterface(MtIID(tRow.emClass), ppOut, 0);
    // Nothing took the object: it goes again.
    if (dwRet != 0 || *ppOut == nullptr) delete pcObj;
    return dwRet;
  }
  return 1;
}
