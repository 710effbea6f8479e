// The blocked-task registry.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "mtutils/mtutils.h"
#include "nex/nexlog.h"
#include "nex/nexvos.h"

namespace {

// Keeps a fixed table of blocked tasks, each with a description, and a second table of task names.
// A CBlockInfoGuard enters the calling thread with Reg and takes the entry out with UnReg or in
// its destructor. The show functions walk the used entries, look up each task's name and pass the
// text to a print function or a buffer. One semaphore covers the node lists and another the names;
// a listing takes the node semaphore first, and new code must keep that order to avoid a deadlock.
void DefaultPrint(const char* szFormat, ...) {
  va_list ap;
  va_start(ap, szFormat);
  NexStdoutVPrintf(szFormat, ap);
  va_end(ap);
}

// Ends both lists. Links are indexes into atNode, where 0 is a valid node and cannot serve as the
// end mark.
constexpr u32 kNone = 0xFFFFFFFFu;

}  // namespace

// A node is in one list at a time, free or used, and dwNext links it in either. dwPrev matters
// only in the used list, where nodes can leave from the middle.
struct CBlockManage::TBlockNode {
  u32 dwTaskId;
  char achDesc[MTUTILS_BLOCK_DESC_MAX + 1];
  u32 dwPrev;
  u32 dwNext;
  bool bUsed;
};

struct CBlockManage::TState {
  TBlockNode atNode[MTUTILS_BLOCK_NODE_NUM];
  u32 dwFreeHead;
  u32 dwUsedHead;
  struct TName {
    u32 dwTaskId;
    char achName[MTUTILS_TASK_NAME_MAX + 1];
  } atName[MTUTILS_TASK_NAME_NUM];
  // Counts the filled entries at the front of atName. Names are replaced but not removed, so the
  // front has no holes.
  u32 dwNameNum;
  TMtPrintFunc pfPrint;
};

namespace {

// Semaphore use that logs a failure and goes on, as the registry's callers expect.
class CSemHold {
 public:
  // The destructor prints pchOp again, so the string must outlive the object; the callers pass
  // literals.
  CSemHold(SEMHANDLE hSem, const char* pchOp) : m_hSem(hSem), m_pchOp(pchOp) {
    if (!NexSemTake(m_hSem)) NexPrintf(1, 0, "[%s]error NexSemTake failed!\n", m_pchOp);
  }
  ~CSemHold() {
    if (!NexSemGive(m_hSem)) NexPrintf(1, 0, "[%s]error NexSemGive failed!\n", m_pchOp);
  }
  // A copy would give the same semaphore a second time.
  CSemHold(const CSemHold&) = delete;
  CSemHold& operator=(const CSemHold&) = delete;

 private:
  SEMHANDLE m_hSem;
  const char* m_pchOp;
};

}  // namespace

CBlockManage::CBlockManage() : m_ptState(new TState()), m_semBlockInfo(nullptr), m_semTskIdName(nullptr) {
  TState& s = *m_ptState;
  for (u32 i = 0; i < MTUTILS_BLOCK_NODE_NUM; i++) {
    s.atNode[i] = TBlockNode{};
    s.atNode[i].dwPrev = kNone;
    // Chains the nodes in index order into the free list, the last one ending it.
    s.atNode[i].dwNext = i + 1 < MTUTILS_BLOCK_NODE_NUM ? i + 1 : kNone;
  }
  s.dwFreeHead = 0;
  s.dwUsedHead = kNone;
  s.dwNameNum = 0;
  s.pfPrint = &DefaultPrint;
  if (!NexSemBCreate(&m_semBlockInfo)) {
    m_semBlockInfo = nullptr;
    NexPrintf(1, 0, "[CBlockManage::CBlockManage]error, m_semBlockInfo create failed!\n");
  }
  if (!NexSemBCreate(&m_semTskIdName)) {
    m_semTskIdName = nullptr;
    NexPrintf(1, 0, "[CBlockManage::CBlockManage]error, m_semTskIdName create failed!\n");
  }
}

CBlockManage::~CBlockManage() {
  if (m_semBlockInfo != nullptr && !NexSemDelete(m_semBlockInfo)) {
    NexPrintf(1, 0, "[CBlockManage::~CBlockManage]error, m_semBlockInfo delete failed!\n");
  }
  if (m_semTskIdName != nullptr && !NexSemDelete(m_semTskIdName)) {
    NexPrintf(1, 0, "[CBlockManage::~CBlockManage]error, m_semTskIdName delete failed!\n");
  }
  delete m_ptState;
}

CBlockManage* CBlockManage::GetInstance() {
  // Never destroyed: guards of other statics may unregister during exit.
  static CBlockManage* s_mgr = new CBlockManage();
  return s_mgr;
}

void CBlockManage::SetPrintFunc(TMtPrintFunc pfPrint) {
  CSemHold hold(m_semBlockInfo, "CBlockManage::SetPrintFunc");
  m_ptState->pfPrint = pfPrint;
}

TMtPrintFunc CBlockManage::GetPrintFunc() {
  CSemHold hold(m_semBlockInfo, "CBlockManage::GetPrintFunc");
  return m_ptState->pfPrint;
}

// Returns a pointer into the registry's own table, to be handed back to UnRegBlockInfo and not
// freed. Null means no node is free. New entries go to the front, so a listing shows the newest
// first.
CBlockManage::TBlockNode* CBlockManage::RegBlockInfo(u32 dwTaskId, const char* pchDesc) {
  CSemHold hold(m_semBlockInfo, "CBlockManage::RegBlockInfo");
  TState& s = *m_ptState;
  if (s.dwFreeHead == kNone) {
    NexPrintf(1, 0, "[CBlockManage::RegBlockInfo]no free node, reg failed!\n");
    return nullptr;
  }
  const u32 i = s.dwFreeHead;
  TBlockNode& n = s.atNode[i];
  // Must come before dwNext is reused below for the used list, or the rest of the free list would
  // be lost.
  s.dwFreeHead = n.dwNext;
  n.dwPrev = kNone;
  n.dwNext = s.dwUsedHead;
  if (s.dwUsedHead != kNone) s.atNode[s.dwUsedHead].dwPrev = i;
  s.dwUsedHead = i;
  n.bUsed = true;
  n.dwTaskId = dwTaskId;
  memset(n.achDesc, 0, sizeof(n.achDesc));
  // A longer text is cut. The memset has already zeroed the last byte, which strncpy does not
  // reach, so the text stays terminated.
  if (pchDesc != nullptr) strncpy(n.achDesc, pchDesc, MTUTILS_BLOCK_DESC_MAX);
  return &n;
}

BOOL32 CBlockManage::UnRegBlockInfo(TBlockNode* ptNode) {
  TState& s = *m_ptState;
  // Compares addresses only, so a pointer from elsewhere is refused without being read through.
  const bool inTable = ptNode >= s.atNode && ptNode < s.atNode + MTUTILS_BLOCK_NODE_NUM;
  if (ptNode == nullptr || !inTable) {
    NexPrintf(1, 0, "[CBlockManage::UnRegBlockInfo]dataID is invalid, unreg failed!\n");
    return FALSE;
  }
  CSemHold hold(m_semBlockInfo, "CBlockManage::UnRegBlockInfo");
  // Stops a second removal of the same node, which would put it on the free list twice and later
  // hand it to two tasks.
  if (!ptNode->bUsed) {
    NexPrintf(1, 0, "[CBlockManage::UnRegBlockInfo]dataID is invalid, unreg failed!\n");
    return FALSE;
  }
  const u32 i = static_cast<u32>(ptNode - s.atNode);
  // A used node without a predecessor is the head, so the head itself must move on.
  if (ptNode->dwPrev != kNone) {
    s.atNode[ptNode->dwPrev].dwNext = ptNode->dwNext;
  } else {
    s.dwUsedHead = ptNode->dwNext;
  }
  if (ptNode->dwNext != kNone) s.atNode[ptNode->dwNext].dwPrev = ptNode->dwPrev;
  ptNode->bUsed = false;
  ptNode->dwPrev = kNone;
  ptNode->dwNext = s.dwFreeHead;
  // The node becomes the next one RegBlockInfo hands out, so a stale pointer to it may soon refer
  // to another task's entry.
  s.dwFreeHead = i;
  return TRUE;
}

// The caller must hold m_semBlockInfo, as the walk follows live links. The result is the length of
// the text offered to the sink, not of what the sink kept.
template <typename Sink>
u32 CBlockManage::ShowBlockLocked(Sink&& sink) {
  TState& s = *m_ptState;
  u32 total = 0;
  for (u32 i = s.dwUsedHead; i != kNone; i = s.atNode[i].dwNext) {
    const TBlockNode& n = s.atNode[i];
    char name[MTUTILS_TASK_NAME_MAX + 1];
    GetTskNameById(n.dwTaskId, name, sizeof(name));
    char text[1024];
    const int len = snprintf(text, sizeof(text), "TaskID:%08X\nTaskName:%s\nDescription->%s\n\n", n.dwTaskId,
                             name, n.achDesc);
    if (len <= 0) continue;
    // snprintf reports the uncut length, so a long entry is counted as the 1023 characters that
    // text can hold.
    total += static_cast<u32>(len) < sizeof(text) ? static_cast<u32>(len) : sizeof(text) - 1;
    sink(text);
  }
  return total;
}

void CBlockManage::ShowBlockInfo() {
  CSemHold hold(m_semBlockInfo, "CBlockManage::ShowBlockInfo");
  // The function is called with m_semBlockInfo held, so it must not register or remove entries
  // itself.
  const TMtPrintFunc print = m_ptState->pfPrint;
  ShowBlockLocked([print](const char* text) {
    if (print != nullptr) print("%s", text);
  });
}

u32 CBlockManage::ShowBlockInfo(char* pchBuf, u32 dwSize) {
  if (pchBuf == nullptr || dwSize == 0) return 0;
  CSemHold hold(m_semBlockInfo, "CBlockManage::ShowBlockInfo");
  // Text already in pchBuf is kept and added to, so a caller who wants the listing alone must
  // empty the buffer first. Without a NUL in dwSize bytes the strlen below would run past the end,
  // so such a buffer is started afresh.
  if (strnlen(pchBuf, dwSize) == dwSize) pchBuf[0] = '\0';
  const u32 total = ShowBlockLocked([pchBuf, dwSize](const char* text) {
    const size_t used = strlen(pchBuf);
    // Keeps one byte for the NUL: with dwSize 100 and 90 characters used, 9 more fit. Once room is
    // 0, later entries add nothing.
    const size_t room = dwSize - 1 - used;
    const size_t n = strnlen(text, room);
    memcpy(pchBuf + used, text, n);
    pchBuf[used + n] = '\0';
  });
  // Counts the new text before it was cut: a listing of 250 characters for an empty 100-byte
  // buffer returns 100, while the buffer holds 99.
  return total < dwSize ? total : dwSize;
}

// A known id gets its new name in the same slot, even when the table is full; only a new id can
// fail for lack of room.
BOOL32 CBlockManage::RegTskIdName(u32 dwTaskId, const char* pchName) {
  if (pchName == nullptr) return FALSE;
  CSemHold hold(m_semTskIdName, "CBlockManage::RegTskIdName");
  TState& s = *m_ptState;
  TState::TName* slot = nullptr;
  for (u32 i = 0; i < s.dwNameNum; i++) {
    if (s.atName[i].dwTaskId == dwTaskId) {
      slot = &s.atName[i];
      break;
    }
  }
  if (slot == nullptr) {
    if (s.dwNameNum >= MTUTILS_TASK_NAME_NUM) return FALSE;
    slot = &s.atName[s.dwNameNum++];
    slot->dwTaskId = dwTaskId;
  }
  memset(slot->achName, 0, sizeof(slot->achName));
  strncpy(slot->achName, pchName, MTUTILS_TASK_NAME_MAX);
  return TRUE;
}

void CBlockManage::GetTskNameById(u32 dwTaskId, char* pchBuf, u32 dwSize) {
  if (pchBuf == nullptr || dwSize == 0) return;
  // An unknown id thus yields an empty string.
  pchBuf[0] = '\0';
  CSemHold hold(m_semTskIdName, "CBlockManage::GetTskNameById");
  const TState& s = *m_ptState;
  for (u32 i = 0; i < s.dwNameNum; i++) {
    if (s.atName[i].dwTaskId == dwTaskId) {
      snprintf(pchBuf, dwSize, "%s", s.atName[i].achName);
      return;
    }
  }
}

void CBlockManage::ShowAllTskIdName() {
  CSemHold hold(m_semTskIdName, "CBlockManage::ShowAllTskIdName");
  const TState& s = *m_ptState;
  const TMtPrintFunc print = s.pfPrint;
  if (print == nullptr) return;
  print("Num of Items:%d\n", static_cast<int>(s.dwNameNum));
  for (u32 i = 0; i < s.dwNameNum; i++) {
    print("Item%d\n    tskId:%08X\n    tskName:%s\n", static_cast<int>(i), s.atName[i].dwTaskId,
          s.atName[i].achName);
  }
}

// ---- Guard ---------------------------------------------------------------------------------

CBlockInfoGuard::~CBlockInfoGuard() {
  if (m_bHolding) UnReg();
}

u32 CBlockInfoGuard::Reg(const char* szFormat, ...) {
  if (szFormat == nullptr) return 1;
  // Success without a change: the first description stays. Registering again would overwrite
  // m_ptNode, and the earlier node could no longer be given back.
  if (m_bHolding) return 0;
  char desc[MTUTILS_BLOCK_DESC_MAX + 1];
  memset(desc, 0, sizeof(desc));
  va_list ap;
  va_start(ap, szFormat);
  vsnprintf(desc, MTUTILS_BLOCK_DESC_MAX, szFormat, ap);
  va_end(ap);
  CBlockManage* mgr = CBlockManage::GetInstance();
  if (mgr == nullptr) return 1;
  m_ptNode = mgr->RegBlockInfo(MtGetThreadId(), desc);
  if (m_ptNode == nullptr) return 1;
  m_bHolding = true;
  return 0;
}

u32 CBlockInfoGuard::UnReg() {
  CBlockManage* mgr = CBlockManage::GetInstance();
  if (mgr == nullptr || !m_bHolding) return 1;
  // On failure the guard stays in the holding state, so the destructor tries once more.
  if (!mgr->UnRegBlockInfo(m_ptNode)) return 1;
  m_bHolding = false;
  m_ptNode = nullptr;
  return 0;
}

// ---- C entries -------------------------------------------------------------------------------

extern "C" {

void MtSetUtilsPrintFunc(TMtPrintFunc pfPrint) { CBlockManage::GetInstance()->SetPrintFunc(pfPrint); }

void MtShowBlockInfo() { CBlockManage::GetInstance()->ShowBlockInfo(); }

u32 MtGetBlockInfo(char* pchBuf, u32 dwSize, u32* pdwLen) {
  if (pchBuf == nullptr || dwSize == 0) return 1;
  const u32 n = CBlockManage::GetInstance()->ShowBlockInfo(pchBuf, dwSize);
  if (pdwLen != nullptr) *pdwLen = n;
  return 0;
}

u32 MtRegTaskName(u32 dwTaskId, const char* pchName) {
  return CBlockManage::GetInstance()->RegTskIdName(dwTaskId, pchName) ? 0 : 1;
}

const char* MtGetTaskName(u32 dwTaskId) {
  // One buffer per thread: the result lasts until the same thread calls again, so copy it when two
  // names are needed at once.
  thread_local char s_achName[MTUTILS_TASK_NAME_MAX + 1];
  CBlockManage::GetInstance()->GetTskNameById(dwTaskId, s_achName, sizeof(s_achName));
  return s_achName;
}

void MtShowAllTaskName() { CBlockManage::GetInstance()->ShowAllTskIdName(); }

}  // extern "C"
