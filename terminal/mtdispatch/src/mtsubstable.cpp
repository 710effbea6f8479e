#include "mtdispatch/mtsubstable.h"

#include <cstring>

#include "mtdispatch/mtdispatch.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtroutestr.h"
#include "nex/nex.h"
#include "structcommon.pb.h"

namespace {

const char kTag[] = "MDL_MTDISPATCH";
std::atomic<BOOL32> g_bRemoteSubsAllowed{FALSE};

}  // namespace

void MtDispatchSetRemoteSubsAllowed(BOOL32 bAllow) { g_bRemoteSubsAllowed = bAllow ? TRUE : FALSE; }
BOOL32 MtDispatchIsRemoteSubsAllowed() { return g_bRemoteSubsAllowed.load(); }

// ---- TAppInsNode and TSubsBitmap ------------------------------------------------

BOOL32 TAppInsNode::FromString(const std::string& strSession) {
  return MtParseSessionStr(strSession, dwNode, dwInsAddr);
}

std::string TAppInsNode::ToString() const {
  std::string strOut;
  MtMakeSessionStr(dwNode, dwInsAddr, strOut);
  return strOut;
}

void TSubsBitmap::Clear() { memset(abyBits, 0, sizeof(abyBits)); }

u32 TSubsBitmap::ByteIndex(u32 dwBit) { return dwBit < MT_SUBS_SLOT_NUM ? dwBit / 8 : 0xFFFFFFFFu; }

BOOL32 TSubsBitmap::SetBit(u32 dwBit) {
  if (dwBit >= MT_SUBS_SLOT_NUM) return FALSE;
  abyBits[dwBit / 8] = static_cast<u8>(abyBits[dwBit / 8] | (1u << (dwBit % 8)));
  return TRUE;
}

BOOL32 TSubsBitmap::ClearBit(u32 dwBit) {
  if (dwBit >= MT_SUBS_SLOT_NUM || abyBits[dwBit / 8] == 0) return FALSE;
  abyBits[dwBit / 8] = static_cast<u8>(abyBits[dwBit / 8] & ~(1u << (dwBit % 8)));
  return TRUE;
}

BOOL32 TSubsBitmap::TestBit(u32 dwBit) const {
  if (dwBit >= MT_SUBS_SLOT_NUM) return FALSE;
  return (abyBits[dwBit / 8] >> (dwBit % 8)) & 1u ? TRUE : FALSE;
}

BOOL32 TSubsBitmap::IsEmpty() const {
  for (u8 b : abyBits)
    if (b != 0) return FALSE;
  return TRUE;
}

// ---- CAppInsNodeSessionTable -------------------------------------------------------

CAppInsNodeSessionTable::CAppInsNodeSessionTable() { Init(); }

void CAppInsNodeSessionTable::Init() {
  for (TAppInsNode& t : m_atSlot) t = TAppInsNode();
}

void CAppInsNodeSessionTable::Take(u32 dwSlot, const TAppInsNode& tKey) {
  bool bNodeKnown = false;
  if (tKey.dwNode != 0) {
    for (const TAppInsNode& t : m_atSlot)
      if (IsInUse(t) && t.dwNode == tKey.dwNode) bNodeKnown = true;
  }
  m_atSlot[dwSlot] = tKey;
  // One notice per node releases all its slots, so one registration is enough
  // (a second one for the same node would be refused).
  if (tKey.dwNode != 0 && !bNodeKnown) {
    u32 dwRet = NexNodeDiscCBRegQ(tKey.dwNode, MT_DISPATCH_APPID, 1);
    if (dwRet != 0)
      MtLogError(kTag, "[CMtDispatchIns::MessageProc]NexNodeDiscCBRegQ(%d,%d,%d),return %d!",
                 tKey.dwNode, MT_DISPATCH_APPID, 1, dwRet);
  }
}

BOOL32 CAppInsNodeSessionTable::AddSession(const TAppInsNode& tKey, u32& dwSlot, BOOL32* pbRecycled) {
  if (pbRecycled != nullptr) *pbRecycled = FALSE;
  if (tKey.dwInsAddr == 0 || tKey.dwNode == MT_INVALID_NODE) return FALSE;
  if (FindSession(tKey, dwSlot)) return TRUE;
  for (u32 i = 0; i < MT_SUBS_SLOT_NUM; i++) {
    const TAppInsNode& t = m_atSlot[i];
    if (IsFree(t) || (t.dwNode == MT_INVALID_NODE && t.dwInsAddr == tKey.dwInsAddr)) {
      Take(i, tKey);
      dwSlot = i;
      return TRUE;
    }
  }
  // Full: a slot whose node was lost serves a new subscriber.
  for (u32 i = 0; i < MT_SUBS_SLOT_NUM; i++) {
    if (m_atSlot[i].dwNode == MT_INVALID_NODE) {
      Take(i, tKey);
      dwSlot = i;
      if (pbRecycled != nullptr) *pbRecycled = TRUE;
      return TRUE;
    }
  }
  return FALSE;
}

BOOL32 CAppInsNodeSessionTable::FindSession(const TAppInsNode& tKey, u32& dwSlot) const {
  if (tKey.dwInsAddr == 0) return FALSE;
  for (u32 i = 0; i < MT_SUBS_SLOT_NUM; i++) {
    if (m_atSlot[i] == tKey) {
      dwSlot = i;
      return TRUE;
    }
  }
  return FALSE;
}

BOOL32 CAppInsNodeSessionTable::IsSessionExist(const TAppInsNode& tKey) const {
  u32 dwSlot = 0;
  return FindSession(tKey, dwSlot);
}

BOOL32 CAppInsNodeSessionTable::DelSession(const TAppInsNode& tKey, u32& dwSlot) {
  dwSlot = MT_SUBS_SLOT_NUM;
  if (tKey.dwInsAddr == 0) return TRUE;
  u32 dwFound = 0;
  if (tKey.dwNode != MT_INVALID_NODE && FindSession(tKey, dwFound)) {
    m_atSlot[dwFound].dwNode = MT_INVALID_NODE;
    dwSlot = dwFound;
  }
  return TRUE;
}

u32 CAppInsNodeSessionTable::DelSessionByNode(u32 dwNode) {
  if (dwNode == MT_INVALID_NODE) return 0;
  u32 dwNum = 0;
  for (TAppInsNode& t : m_atSlot) {
    if (IsInUse(t) && t.dwNode == dwNode) {
      t.dwNode = MT_INVALID_NODE;
      dwNum++;
    }
  }
  return dwNum;
}

BOOL32 CAppInsNodeSessionTable::GetSessions(const TSubsBitmap& tBits, std::vector<TAppInsNode>& vecOut) const {
  if (tBits.IsEmpty()) return FALSE;
  for (u32 i = 0; i < MT_SUBS_SLOT_NUM; i++) {
    if (tBits.TestBit(i) && IsInUse(m_atSlot[i])) vecOut.push_back(m_atSlot[i]);
  }
  return TRUE;
}

void CAppInsNodeSessionTable::Show() const {
  MtPrintf("App-inst-Node Session Table total count is %d\n", MT_SUBS_SLOT_NUM);
  u32 dwUsed = 0;
  for (u32 i = 0; i < MT_SUBS_SLOT_NUM && !IsFree(m_atSlot[i]); i++) {
    const TAppInsNode& t = m_atSlot[i];
    // "dwIndex %d,（%d）AppID:..." in GBK.
    MtPrintf("dwIndex %d,\xa3\xa8%d\xa3\xa9" "AppID:%d,InstId:%d,NodeId:%d\n", t.dwInsAddr, i,
             GETAPP(t.dwInsAddr), GETINS(t.dwInsAddr), static_cast<s32>(t.dwNode));
    dwUsed++;
  }
  MtPrintf("App-inst-Node Session Table used count is %d\n", dwUsed);
  MtPrintf("App-inst-Node Session Table idel count is %d\n", MT_SUBS_SLOT_NUM - dwUsed);
}

// ---- CSTLRBTreeSubsStrategy -----------------------------------------------------------

BOOL32 CSTLRBTreeSubsStrategy::AddSubs(const std::string& strName, u32 dwSlot) {
  if (dwSlot >= MT_SUBS_SLOT_NUM) return FALSE;
  m_mapSubs[strName].SetBit(dwSlot);
  return TRUE;
}

BOOL32 CSTLRBTreeSubsStrategy::GetSubs(const std::string& strName, TSubsBitmap& tOut) const {
  auto it = m_mapSubs.find(strName);
  if (it == m_mapSubs.end()) return FALSE;
  tOut = it->second;
  return TRUE;
}

BOOL32 CSTLRBTreeSubsStrategy::DelSubs(const std::string& strName, u32 dwSlot) {
  auto it = m_mapSubs.find(strName);
  if (it == m_mapSubs.end()) return TRUE;
  if (dwSlot >= MT_SUBS_SLOT_NUM) return FALSE;
  it->second.ClearBit(dwSlot);
  return TRUE;
}

void CSTLRBTreeSubsStrategy::DelSlot(u32 dwSlot) {
  for (auto& kv : m_mapSubs) kv.second.ClearBit(dwSlot);
}

void CSTLRBTreeSubsStrategy::GetAll(TSubsList& tOut) const {
  tOut.assign(m_mapSubs.begin(), m_mapSubs.end());
}

void CSTLRBTreeSubsStrategy::Clear() { m_mapSubs.clear(); }

void CSTLRBTreeSubsStrategy::PrintSubs(const TSubsList& tList) {
  bool bFirst = true;
  for (const auto& kv : tList) {
    if (!bFirst) NexDelay(10);
    bFirst = false;
    std::string strLine = "msgid:" + kv.first + ",record:";
    char achByte[8];
    for (u8 b : kv.second.abyBits) {
      snprintf(achByte, sizeof(achByte), "%03d  ", b);
      strLine += achByte;
    }
    MtPrintf("%s\n", strLine.c_str());
  }
  MtPrintf("total count:%d\n", static_cast<s32>(tList.size()));
}

void CSTLRBTreeSubsStrategy::ShowSubs() const {
  TSubsList tList;
  GetAll(tList);
  PrintSubs(tList);
}

// ---- CMsgSubsUnit ------------------------------------------------------------------

CMsgSubsUnit::CMsgSubsUnit(CSubsStrategy* pcStrategy) : m_pcStrategy(pcStrategy) {}

const mt::TSubsMsgID* CMsgSubsUnit::SubsList(CMtMsg* pcMsg, const char* pchName, const char* pchWho) {
  const mt::TSubsMsgID* ptList = dynamic_cast<const mt::TSubsMsgID*>(pcMsg->GetBody(0));
  if (ptList == nullptr) {
    m_dwBadCmd.fetch_add(1);
    MtLogWarn(kTag, "[%s]%s without TSubsMsgID ignored", pchWho, pchName);
  }
  return ptList;
}

BOOL32 CMsgSubsUnit::SubscribeMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  if (pcMsg == nullptr || pcMsg->GetMsgId() != EV_MT_SUBSCRIBE_CMD) return FALSE;
  const mt::TSubsMsgID* ptList = SubsList(pcMsg, EV_MT_SUBSCRIBE_CMD, "CMsgSubsUnit::SubscribeMsg");
  if (ptList == nullptr || m_pcStrategy == nullptr) return FALSE;
  if (dwSrcNode != 0 && !MtDispatchIsRemoteSubsAllowed()) {
    m_dwRemoteRefused.fetch_add(1);
    MtLogWarn(kTag, "[CMsgSubsUnit::SubscribeMsg]subscriber(%d,%d) on another node refused", dwSrcIID,
              dwSrcNode);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(m_cLock);
  u32 dwSlot = 0;
  BOOL32 bRecycled = FALSE;
  if (!m_cTable.AddSession(TAppInsNode(dwSrcIID, dwSrcNode), dwSlot, &bRecycled)) {
    m_dwTableFull.fetch_add(1);
    MtLogWarn(kTag, "[CMsgSubsUnit::SubscribeMsg]App-inst-Node Session Table is full, subscriber(%d,%d) refused",
              dwSrcIID, dwSrcNode);
    return FALSE;
  }
  // A slot taken over from another instance must not bring that one's names along.
  if (bRecycled) m_pcStrategy->DelSlot(dwSlot);
  for (const std::string& strName : ptList->msgid()) m_pcStrategy->AddSubs(strName, dwSlot);
  return TRUE;
}

BOOL32 CMsgSubsUnit::UnSubscribeMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  if (pcMsg == nullptr || pcMsg->GetMsgId() != EV_MT_UNSUBSCRIBE_CMD) return FALSE;
  const mt::TSubsMsgID* ptList = SubsList(pcMsg, EV_MT_UNSUBSCRIBE_CMD, "CMsgSubsUnit::UnSubscribeMsg");
  if (ptList == nullptr || m_pcStrategy == nullptr || dwSrcIID == 0) return FALSE;
  std::lock_guard<std::mutex> g(m_cLock);
  u32 dwSlot = 0;
  if (!m_cTable.FindSession(TAppInsNode(dwSrcIID, dwSrcNode), dwSlot)) return FALSE;
  for (const std::string& strName : ptList->msgid()) m_pcStrategy->DelSubs(strName, dwSlot);
  return TRUE;
}

BOOL32 CMsgSubsUnit::GetSubsList(const std::string& strName, std::vector<TAppInsNode>& vecOut) {
  if (m_pcStrategy == nullptr) return FALSE;
  vecOut.clear();
  std::lock_guard<std::mutex> g(m_cLock);
  TSubsBitmap tBits;
  if (!m_pcStrategy->GetSubs(strName, tBits)) return FALSE;
  return m_cTable.GetSessions(tBits, vecOut);
}

u32 CMsgSubsUnit::OnNodeDisconnect(u32 dwNode) {
  std::lock_guard<std::mutex> g(m_cLock);
  return m_cTable.DelSessionByNode(dwNode);
}

void CMsgSubsUnit::Clear() {
  std::lock_guard<std::mutex> g(m_cLock);
  m_cTable.Init();
  if (m_pcStrategy != nullptr) m_pcStrategy->Clear();
}

void CMsgSubsUnit::ShowSessionTable() {
  CAppInsNodeSessionTable cCopy;
  {
    std::lock_guard<std::mutex> g(m_cLock);
    cCopy = m_cTable;
  }
  cCopy.Show();
}

void CMsgSubsUnit::ShowSubs() {
  TSubsList tList;
  {
    std::lock_guard<std::mutex> g(m_cLock);
    if (m_pcStrategy != nullptr) m_pcStrategy->GetAll(tList);
  }
  CSTLRBTreeSubsStrategy::PrintSubs(tList);
}

void CMsgSubsUnit::GetStats(TMsgSubsStats* ptOut) const {
  if (ptOut == nullptr) return;
  ptOut->dwTableFull = m_dwTableFull.load();
  ptOut->dwRemoteRefused = m_dwRemoteRefused.load();
  ptOut->dwBadCmd = m_dwBadCmd.load();
}
