// The subscriber side of the message bus: who receives which message name.
//
// A subscriber is one instance on one node and lives in one of 256 slots
// (the "App-inst-Node Session Table"); each message name maps to a set of
// 256 bits, one per slot. A slot is free (never used), in use, or released
// (its node was lost: address kept, node MT_INVALID_NODE, its bits kept so
// the same instance gets its names back when it subscribes again).
//
// The table, the bitmap and the strategy are plain objects without locks;
// CMsgSubsUnit guards them for the dispatch task and the console.
#ifndef MTDISPATCH_MTSUBSTABLE_H
#define MTDISPATCH_MTSUBSTABLE_H

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "mtmsg/mtmsg.h"
#include "nex/nextypes.h"

namespace mt {
class TSubsMsgID;
}  // namespace mt

#define MT_SUBS_SLOT_NUM 256u
#define MT_SUBS_BITMAP_LEN 32u
#define MT_INVALID_NODE 0xFFFFFFFFu

#define EV_MT_SUBSCRIBE_CMD "Ev_MT_Subscribe_Cmd"
#define EV_MT_UNSUBSCRIBE_CMD "Ev_MT_UnSubscribe_Cmd"

struct TAppInsNode {
  u32 dwInsAddr;  // (app id << 16) | instance id
  u32 dwNode;
  TAppInsNode() : dwInsAddr(0), dwNode(MT_INVALID_NODE) {}
  TAppInsNode(u32 dwAddr, u32 dwNodeId) : dwInsAddr(dwAddr), dwNode(dwNodeId) {}
  // From a session string; 0 (key untouched) when it does not parse.
  BOOL32 FromString(const std::string& strSession);
  std::string ToString() const;
  bool operator==(const TAppInsNode& o) const { return dwInsAddr == o.dwInsAddr && dwNode == o.dwNode; }
};

// Bit i is byte i / 8, bit i % 8 from the least significant.
struct TSubsBitmap {
  u8 abyBits[MT_SUBS_BITMAP_LEN];
  TSubsBitmap() { Clear(); }
  void Clear();
  BOOL32 SetBit(u32 dwBit);    // 0 for a bit of 256 or more
  BOOL32 ClearBit(u32 dwBit);  // 0 also when the bit's whole byte is 0
  BOOL32 TestBit(u32 dwBit) const;
  BOOL32 IsEmpty() const;
  static u32 ByteIndex(u32 dwBit);  // 0xFFFFFFFF above 255
};

class CAppInsNodeSessionTable {
 public:
  CAppInsNodeSessionTable();
  void Init();
  // The slot of exactly that key, else the first free slot or the first one
  // released by the same address, else (the table is full) the first slot
  // released by another address; *pbRecycled is then set and the caller must
  // clear that slot's old subscriptions. 0 for address 0, node
  // MT_INVALID_NODE or when every slot is in use. The first slot of a remote
  // node registers the dispatch application for the node's disconnect notice.
  BOOL32 AddSession(const TAppInsNode& tKey, u32& dwSlot, BOOL32* pbRecycled = nullptr);
  BOOL32 FindSession(const TAppInsNode& tKey, u32& dwSlot) const;
  BOOL32 IsSessionExist(const TAppInsNode& tKey) const;
  // Releases the slot of exactly that key (slot 256 when none); 1.
  BOOL32 DelSession(const TAppInsNode& tKey, u32& dwSlot);
  // Releases every slot in use on that node; the number released.
  u32 DelSessionByNode(u32 dwNode);
  // Appends, in slot order, the key of every set bit whose slot is in use.
  // 0 when the set has no bit at all.
  BOOL32 GetSessions(const TSubsBitmap& tBits, std::vector<TAppInsNode>& vecOut) const;
  const TAppInsNode& GetSlot(u32 dwSlot) const { return m_atSlot[dwSlot % MT_SUBS_SLOT_NUM]; }
  static bool IsFree(const TAppInsNode& t) { return t.dwInsAddr == 0 && t.dwNode == MT_INVALID_NODE; }
  static bool IsInUse(const TAppInsNode& t) { return t.dwInsAddr != 0 && t.dwNode != MT_INVALID_NODE; }
  // Prints the table through MtPrintf.
  void Show() const;

 private:
  void Take(u32 dwSlot, const TAppInsNode& tKey);
  TAppInsNode m_atSlot[MT_SUBS_SLOT_NUM];
};

typedef std::vector<std::pair<std::string, TSubsBitmap>> TSubsList;

class CSubsStrategy {
 public:
  virtual ~CSubsStrategy() = default;
  virtual BOOL32 AddSubs(const std::string& strName, u32 dwSlot) = 0;
  virtual BOOL32 GetSubs(const std::string& strName, TSubsBitmap& tOut) const = 0;
  virtual BOOL32 DelSubs(const std::string& strName, u32 dwSlot) = 0;
  virtual void ShowSubs() const = 0;
  // Clears the slot's bit under every name (a recycled slot starts empty).
  virtual void DelSlot(u32 dwSlot) = 0;
  // Every name with its set, in ascending name order.
  virtual void GetAll(TSubsList& tOut) const = 0;
  // No name left.
  virtual void Clear() = 0;
};

class CSTLRBTreeSubsStrategy : public CSubsStrategy {
 public:
  // 0 for a slot of 256 or more; creates the name's entry when new.
  BOOL32 AddSubs(const std::string& strName, u32 dwSlot) override;
  // 0 when the name has no entry.
  BOOL32 GetSubs(const std::string& strName, TSubsBitmap& tOut) const override;
  // 1 when the name has no entry; 0 for a slot of 256 or more. An entry stays
  // when its last bit goes.
  BOOL32 DelSubs(const std::string& strName, u32 dwSlot) override;
  // Prints the map through MtPrintf, pausing 10 ms between names.
  void ShowSubs() const override;
  void DelSlot(u32 dwSlot) override;
  void GetAll(TSubsList& tOut) const override;
  void Clear() override;
  // Prints a list as ShowSubs does.
  static void PrintSubs(const TSubsList& tList);

 private:
  std::map<std::string, TSubsBitmap> m_mapSubs;
};

class CAbstractMsgSubsUnit {
 public:
  virtual ~CAbstractMsgSubsUnit() = default;
  virtual BOOL32 SubscribeMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) { return TRUE; }
  virtual BOOL32 UnSubscribeMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) { return TRUE; }
};

// Counters of refused subscription commands.
struct TMsgSubsStats {
  u32 dwTableFull;      // a new subscriber found no slot
  u32 dwRemoteRefused;  // a subscriber on another node while that is not allowed
  u32 dwBadCmd;         // a command without a TSubsMsgID in body 0
};

// Thread safety: every member may be called from any thread; the dispatch
// task changes the table while the console shows it.
class CMsgSubsUnit : public CAbstractMsgSubsUnit {
 public:
  // The strategy stays the caller's (the bus owns both).
  explicit CMsgSubsUnit(CSubsStrategy* pcStrategy);

  // "Ev_MT_Subscribe_Cmd" with a TSubsMsgID in body 0: takes a slot for the
  // sender and adds its names. 0 for another name, a missing list, a full
  // table (logged) or a sender on another node while remote subscribers are
  // not allowed (logged, see MtDispatchSetRemoteSubsAllowed). An empty list
  // still takes a slot.
  BOOL32 SubscribeMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) override;
  // "Ev_MT_UnSubscribe_Cmd": clears the names of the sender's slot, which
  // stays in use. 0 when the sender has no slot.
  BOOL32 UnSubscribeMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) override;
  // The subscribers of a name in slot order. 0 when nobody ever subscribed to
  // it or its set is empty.
  BOOL32 GetSubsList(const std::string& strName, std::vector<TAppInsNode>& vecOut);
  // A lost node: releases every slot on it; the number released.
  u32 OnNodeDisconnect(u32 dwNode);
  // Every slot free and no name left, as after creation. For the end of the
  // bus's application: its subscribers went with the stack, and a slot kept
  // would hand their names to whoever takes the address next.
  void Clear();
  // The table itself, unguarded: only while no dispatch runs (tests).
  CAppInsNodeSessionTable* GetSessionTable() { return &m_cTable; }
  // Print a copy taken under the lock, so the bus is not held up.
  void ShowSessionTable();
  void ShowSubs();
  void GetStats(TMsgSubsStats* ptOut) const;

 private:
  const mt::TSubsMsgID* SubsList(CMtMsg* pcMsg, const char* pchName, const char* pchWho);

  CSubsStrategy* m_pcStrategy;
  CAppInsNodeSessionTable m_cTable;
  std::mutex m_cLock;
  std::atomic<u32> m_dwTableFull{0};
  std::atomic<u32> m_dwRemoteRefused{0};
  std::atomic<u32> m_dwBadCmd{0};
};

// Whether subscribers on other nodes are taken (off by default: a remote
// subscriber would receive every message of its names, secrets included).
void MtDispatchSetRemoteSubsAllowed(BOOL32 bAllow);
BOOL32 MtDispatchIsRemoteSubsAllowed();

#endif  // MTDISPATCH_MTSUBSTABLE_H
