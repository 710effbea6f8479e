// The store behind the server: a key map onto fixed node sets.
//
// Not locked itself: the server task is its only writer, and readers on
// other tasks (the console) hold DssStoreLock() like the server does.
#ifndef MTDSS_DSSSTORE_H
#define MTDSS_DSSSTORE_H

#include <map>
#include <mutex>
#include <string>

#include "nex/nextypes.h"

struct TDssNodeSet;

struct TDssNode {
  TDssNode* ptPrev;
  TDssNode* ptNext;
  TDssNodeSet* ptOwner;
  u32 dwInUse;  // 1 used, 0 free
  u32 dwLen;    // bytes of the value
  u8* pbyData;
};

struct TDssNodeSet {
  u16 wNodeNum;
  u32 dwNodeSize;
  TDssNode* ptUsed;  // list heads
  TDssNode* ptFree;
  u8* pbyData;       // wNodeNum * dwNodeSize bytes, zeroed
  TDssNode* ptNodes;
};

struct TDssNodeSetDef {
  u16 wNodeNum;
  u32 dwNodeSize;
};
// Node count and node size of each set, in this order.
extern const TDssNodeSetDef g_atDssNodeSetTable[];
constexpr int kDssNodeSetNum = 6;

class CDssStore {
 public:
  CDssStore();
  ~CDssStore();
  CDssStore(const CDssStore&) = delete;
  CDssStore& operator=(const CDssStore&) = delete;

  // 0 stored (an empty value too: it takes a node of the smallest set);
  // 3 no free node of a fitting size (a new node is needed and no set with
  // larger nodes has one free); 4 length above MTDSS_VALUE_MAX. On failure
  // the key keeps its value.
  u32 Set(const std::string& strKey, const void* pData, u32 dwLen);
  // *pdwLen in: buffer size. 0 copied, *pdwLen = value length; 2 buffer
  // too small (nothing changes); 5 no such key.
  u32 Get(const std::string& strKey, void* pBuf, u32* pdwLen) const;
  // 0 freed; 5 no such key.
  u32 Del(const std::string& strKey);

  const TDssNode* FindNode(const std::string& strKey) const;
  const TDssNodeSet& NodeSet(int i) const { return m_atSets[i]; }
  size_t KeyCount() const { return m_mapKeys.size(); }
  static u32 CountList(const TDssNode* ptHead);

 private:
  TDssNode* AllocNode(u32 dwLen);
  static void FreeNode(TDssNode* ptNode);

  std::map<std::string, TDssNode*> m_mapKeys;
  TDssNodeSet m_atSets[kDssNodeSetNum];
};

// The process-wide store (null while none exists) and its lock.
std::mutex& DssStoreLock();
CDssStore*& DssStorePtr();

#endif  // MTDSS_DSSSTORE_H
