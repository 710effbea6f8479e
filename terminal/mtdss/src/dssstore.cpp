// Key map and node sets of the store.
#include "dssstore.h"

#include <cstring>

#include "mtdss/mtdss.h"

// Keeps each value in a fixed-size node taken from one of six preallocated sets, with a map from
// key to node. A set's nodes move between its free list and its used list, and every key owns
// exactly one used node. Values are copied in and out, and callers must hold the store's lock
// around each call. The table adds up to 1305 nodes, which is also the largest number of keys, and
// 2969600 bytes of value space.
const TDssNodeSetDef g_atDssNodeSetTable[kDssNodeSetNum] = {
    {1000, 1024}, {100, 2048}, {100, 4096}, {50, 8192}, {50, 16384}, {5, 20480},
};

namespace {

void PushFront(TDssNode** pptHead, TDssNode* ptNode) {
  ptNode->ptPrev = nullptr;
  ptNode->ptNext = *pptHead;
  if (*pptHead != nullptr) (*pptHead)->ptPrev = ptNode;
  *pptHead = ptNode;
}

// The node must be in the list that pptHead heads: a node without a predecessor is taken for the
// head, and the head pointer is then overwritten.
void Unlink(TDssNode** pptHead, TDssNode* ptNode) {
  if (ptNode->ptPrev != nullptr) {
    ptNode->ptPrev->ptNext = ptNode->ptNext;
  } else {
    *pptHead = ptNode->ptNext;
  }
  if (ptNode->ptNext != nullptr) ptNode->ptNext->ptPrev = ptNode->ptPrev;
  ptNode->ptPrev = nullptr;
  ptNode->ptNext = nullptr;
}

}  // namespace

CDssStore::CDssStore() {
  for (int s = 0; s < kDssNodeSetNum; s++) {
    TDssNodeSet& t = m_atSets[s];
    t.wNodeNum = g_atDssNodeSetTable[s].wNodeNum;
    t.dwNodeSize = g_atDssNodeSetTable[s].dwNodeSize;
    t.ptUsed = nullptr;
    t.ptFree = nullptr;
    t.pbyData = new u8[static_cast<size_t>(t.wNodeNum) * t.dwNodeSize]();
    t.ptNodes = new TDssNode[t.wNodeNum]();
    // Node 0 ends up at the head of the free list.
    for (int i = t.wNodeNum - 1; i >= 0; i--) {
      TDssNode* n = &t.ptNodes[i];
      // Points into this object's own m_atSets, so a store must stay where it was built.
      n->ptOwner = &t;
      n->pbyData = t.pbyData + static_cast<size_t>(i) * t.dwNodeSize;
      PushFront(&t.ptFree, n);
    }
  }
}

CDssStore::~CDssStore() {
  for (TDssNodeSet& t : m_atSets) {
    delete[] t.ptNodes;
    delete[] t.pbyData;
  }
}

u32 CDssStore::CountList(const TDssNode* ptHead) {
  u32 n = 0;
  for (; ptHead != nullptr; ptHead = ptHead->ptNext) n++;
  return n;
}

const TDssNode* CDssStore::FindNode(const std::string& strKey) const {
  auto it = m_mapKeys.find(strKey);
  return it != m_mapKeys.end() ? it->second : nullptr;
}

// Takes the smallest free node that is strictly larger than dwLen: 1023 bytes go to the 1024 set,
// 1024 bytes to the 2048 set. When the best set has no free node, the next larger one that has is
// used.
TDssNode* CDssStore::AllocNode(u32 dwLen) {
  if (dwLen > MTDSS_VALUE_MAX) return nullptr;
  TDssNodeSet* ptBest = nullptr;
  for (TDssNodeSet& t : m_atSets) {
    if (t.ptFree == nullptr || t.dwNodeSize <= dwLen) continue;
    if (ptBest == nullptr || t.dwNodeSize < ptBest->dwNodeSize) ptBest = &t;
  }
  if (ptBest == nullptr) return nullptr;
  TDssNode* n = ptBest->ptFree;
  Unlink(&ptBest->ptFree, n);
  n->dwInUse = 1;
  PushFront(&ptBest->ptUsed, n);
  return n;
}

void CDssStore::FreeNode(TDssNode* ptNode) {
  TDssNodeSet* t = ptNode->ptOwner;
  Unlink(&t->ptUsed, ptNode);
  PushFront(&t->ptFree, ptNode);
  ptNode->dwInUse = 0;
  ptNode->dwLen = 0;
}

u32 CDssStore::Set(const std::string& strKey, const void* pData, u32 dwLen) {
  // Whatever a get cannot hand back is not taken either.
  if (dwLen > MTDSS_VALUE_MAX) return MTDSS_ERR_TOO_LONG;
  if (dwLen > 0 && pData == nullptr) return MTDSS_ERR_NO_NODE;
  auto it = m_mapKeys.find(strKey);
  TDssNode* ptOld = it != m_mapKeys.end() ? it->second : nullptr;
  // A value that fits stays in its node, even when a smaller one would do.
  if (ptOld != nullptr && ptOld->ptOwner->dwNodeSize >= dwLen) {
    if (dwLen > 0) memcpy(ptOld->pbyData, pData, dwLen);
    ptOld->dwLen = dwLen;
    return MTDSS_OK;
  }
  // The old node is released only after the new one is filled, so a failed allocation leaves the
  // key's value untouched.
  TDssNode* ptNew = AllocNode(dwLen);
  if (ptNew == nullptr) return MTDSS_ERR_NO_NODE;
  if (dwLen > 0) memcpy(ptNew->pbyData, pData, dwLen);
  ptNew->dwLen = dwLen;
  if (ptOld != nullptr) {
    it->second = ptNew;
    FreeNode(ptOld);
  } else {
    m_mapKeys.emplace(strKey, ptNew);
  }
  return MTDSS_OK;
}

u32 CDssStore::Get(const std::string& strKey, void* pBuf, u32* pdwLen) const {
  const TDssNode* n = FindNode(strKey);
  if (n == nullptr) return MTDSS_ERR_NO_KEY;
  // Returns without writing the needed length to *pdwLen.
  if (pdwLen == nullptr || *pdwLen < n->dwLen || (pBuf == nullptr && n->dwLen > 0)) return MTDSS_ERR_BUF_SMALL;
  if (n->dwLen > 0) memcpy(pBuf, n->pbyData, n->dwLen);
  *pdwLen = n->dwLen;
  return MTDSS_OK;
}

u32 CDssStore::Del(const std::string& strKey) {
  auto it = m_mapKeys.find(strKey);
  if (it == m_mapKeys.end()) return MTDSS_ERR_NO_KEY;
  FreeNode(it->second);
  m_mapKeys.erase(it);
  return MTDSS_OK;
}

// Never destroyed, so a task still running at process exit can lock it.
std::mutex& DssStoreLock() {
  static std::mutex* s_pcLock = new std::mutex;
  return *s_pcLock;
}

// Returns a reference so that start and stop can replace the pointer itself; read or write it with
// DssStoreLock() held.
CDssStore*& DssStorePtr() {
  static CDssStore* s_pcStore = nullptr;
  return s_pcStore;
}
