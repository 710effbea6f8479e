/*
 * Runs tasks at their due millisecond from a hierarchical timer wheel: a root ring with one slot
 * per tick, and coarser levels above it for later tasks. Post files a node by its distance from
 * the next tick, Advance steps tick by tick and moves coarse slots down when the root ring wraps,
 * and RunList runs what is due and files repeating tasks again. The wheel owns its nodes and takes
 * no lock, so callers must serialise their calls, as CWSSContext does with its wheel lock.
 */
#include "websocket/wsstaskwheel.h"

#include <limits>

namespace {
constexpr int kRootBits = 8;
constexpr int kLevelBits = 6;
constexpr uint64_t kRootMask = (1u << kRootBits) - 1;
constexpr uint64_t kLevelMask = (1u << kLevelBits) - 1;

// A slot of level 0 spans 256 ms and one of level 1 spans 16384 ms.
int LevelShift(int nLevel) { return kRootBits + nLevel * kLevelBits; }
}  // namespace

CWSSTaskWheel::CWSSTaskWheel(uint64_t nowMs) : m_qwNextTick(nowMs) {}

CWSSTaskWheel::~CWSSTaskWheel() {
  auto freeAll = [](TList* pList) {
    while (!pList->Empty()) {
      TWSSTaskNode* p = pList->m_tHead.m_pNext;
      Unlink(p);
      delete p;
    }
  };
  freeAll(&m_tReady);
  for (TList& l : m_atRoot) freeAll(&l);
  for (auto& level : m_atLevel)
    for (TList& l : level) freeAll(&l);
}

// Appends before the list's head node, so tasks in one slot run in the order they were filed.
void CWSSTaskWheel::Link(TList* pList, TWSSTaskNode* pNode) {
  TWSSTaskNode* pHead = &pList->m_tHead;
  pNode->m_pPrev = pHead->m_pPrev;
  pNode->m_pNext = pHead;
  pHead->m_pPrev->m_pNext = pNode;
  pHead->m_pPrev = pNode;
}

void CWSSTaskWheel::Unlink(TWSSTaskNode* pNode) {
  // Null links mark a node that is in no list, which makes a second call harmless.
  if (pNode->m_pNext == nullptr) return;
  pNode->m_pPrev->m_pNext = pNode->m_pNext;
  pNode->m_pNext->m_pPrev = pNode->m_pPrev;
  pNode->m_pPrev = pNode->m_pNext = nullptr;
}

// With the next tick at 1000, a task due at 1300 is 300 away and goes to level 0, slot 1300 >> 8 =
// 5. At tick 1280 that slot cascades, and the task, now 20 away, lands in root slot 20.
void CWSSTaskWheel::Insert(TWSSTaskNode* pNode) {
  const uint64_t qwDue = pNode->m_qwDueMs;
  if (qwDue < m_qwNextTick) {
    Link(&m_tReady, pNode);
    return;
  }
  const uint64_t qwDelta = qwDue - m_qwNextTick;
  if (qwDelta < kRootSlots) {
    Link(&m_atRoot[qwDue & kRootMask], pNode);
    return;
  }
  for (int nLevel = 0; nLevel < kLevels; ++nLevel) {
    const int nNextShift = LevelShift(nLevel + 1);
    if (nLevel == kLevels - 1 || qwDelta < (uint64_t{1} << nNextShift)) {
      uint64_t qwSlotDue = qwDue;
      // Beyond the top level's reach: park in the farthest slot, re-filed on
      // each cascade until it comes in range.
      if (nLevel == kLevels - 1 && qwDelta >= (uint64_t{1} << nNextShift))
        qwSlotDue = m_qwNextTick + (uint64_t{1} << nNextShift) - 1;
      Link(&m_atLevel[nLevel][(qwSlotDue >> LevelShift(nLevel)) & kLevelMask], pNode);
      return;
    }
  }
}

TWSSTaskNode* CWSSTaskWheel::Post(TWSSTask fnTask, int32_t nIntervalMs, uint64_t nowMs) {
  auto* pNode = new TWSSTaskNode;
  pNode->m_fnTask = std::move(fnTask);
  pNode->m_nIntervalMs = nIntervalMs;
  if (nIntervalMs <= 0) {
    pNode->m_qwDueMs = 0;
    Link(&m_tReady, pNode);
  } else {
    pNode->m_qwDueMs = nowMs + static_cast<uint64_t>(nIntervalMs);
    Insert(pNode);
  }
  ++m_dwCount;
  return pNode;
}

void CWSSTaskWheel::Remove(TWSSTaskNode* pNode) {
  if (pNode == nullptr) return;
  // A running task cannot be freed under its own function. RunList sees the mark and deletes the
  // node after the function returns.
  if (pNode == m_pRunning) {
    pNode->m_bRemoved = true;
    return;
  }
  Unlink(pNode);
  delete pNode;
  --m_dwCount;
}

int CWSSTaskWheel::Cascade(int nLevel, int nIndex) {
  TList tList;
  TList& tSlot = m_atLevel[nLevel][nIndex];
  // The slot is emptied into a local list first, because Insert may put a parked node back into
  // this very slot and the loop would not end.
  while (!tSlot.Empty()) {
    TWSSTaskNode* p = tSlot.m_tHead.m_pNext;
    Unlink(p);
    Link(&tList, p);
  }
  while (!tList.Empty()) {
    TWSSTaskNode* p = tList.m_tHead.m_pNext;
    Unlink(p);
    Insert(p);
  }
  return nIndex;
}

uint32_t CWSSTaskWheel::RunList(TList* pList, uint64_t nowMs) {
  uint32_t dwRun = 0;
  while (!pList->Empty()) {
    TWSSTaskNode* p = pList->m_tHead.m_pNext;
    Unlink(p);
    m_pRunning = p;
    const bool bAgain = p->m_fnTask ? p->m_fnTask(p) : false;
    m_pRunning = nullptr;
    ++dwRun;
    if (bAgain && !p->m_bRemoved) {
      const int32_t n = p->m_nIntervalMs;
      if (n <= 0) {
        // Again on the next pass, not in this one.
        p->m_qwDueMs = 0;
        Link(&m_tReady, p);
      } else {
        // Counted from this pass, so missed periods are not made up. A task with interval 100 that
        // runs late at 1250 is next due at 1350.
        p->m_qwDueMs = nowMs + static_cast<uint64_t>(n);
        Insert(p);
      }
    } else {
      delete p;
      --m_dwCount;
    }
  }
  return dwRun;
}

uint32_t CWSSTaskWheel::Advance(uint64_t nowMs) {
  uint32_t dwRun = 0;
  // Detached first, so that a task posted as ready during this run waits for the next pass.
  if (!m_tReady.Empty()) {
    TList tList;
    while (!m_tReady.Empty()) {
      TWSSTaskNode* p = m_tReady.m_tHead.m_pNext;
      Unlink(p);
      Link(&tList, p);
    }
    dwRun += RunList(&tList, nowMs);
  }
  while (nowMs >= m_qwNextTick) {
    if (m_dwCount == 0) {
      // Nothing to step through: jump (a clock moved by days costs nothing).
      m_qwNextTick = nowMs + 1;
      break;
    }
    const int nIndex = static_cast<int>(m_qwNextTick & kRootMask);
    if (nIndex == 0) {
      for (int nLevel = 0; nLevel < kLevels; ++nLevel) {
        const int nSlot = static_cast<int>((m_qwNextTick >> LevelShift(nLevel)) & kLevelMask);
        // Index 0 means this level has wrapped too, so the level above must also hand down a slot.
        if (Cascade(nLevel, nSlot) != 0) break;
      }
    }
    // Moved on before the tasks run, so that nothing they post is filed in the slot being drained.
    ++m_qwNextTick;
    if (m_atRoot[nIndex].Empty()) continue;
    TList tList;
    TList& tSlot = m_atRoot[nIndex];
    while (!tSlot.Empty()) {
      TWSSTaskNode* p = tSlot.m_tHead.m_pNext;
      Unlink(p);
      Link(&tList, p);
    }
    dwRun += RunList(&tList, nowMs);
  }
  return dwRun;
}

void CWSSTaskWheel::MinOf(const TList& list, uint64_t* pqwMin, bool* pbAny) {
  for (const TWSSTaskNode* p = list.m_tHead.m_pNext; p != &list.m_tHead; p = p->m_pNext) {
    if (!*pbAny || p->m_qwDueMs < *pqwMin) *pqwMin = p->m_qwDueMs;
    *pbAny = true;
  }
}

// A ready task reports 0, meaning at once. On false the output is left untouched.
bool CWSSTaskWheel::NextDue(uint64_t* pqwDueMs) const {
  if (m_dwCount == 0) return false;
  bool bAny = false;
  uint64_t qwMin = std::numeric_limits<uint64_t>::max();
  if (!m_tReady.Empty()) {
    *pqwDueMs = 0;
    return true;
  }
  for (const TList& l : m_atRoot) MinOf(l, &qwMin, &bAny);
  for (const auto& level : m_atLevel)
    for (const TList& l : level) MinOf(l, &qwMin, &bAny);
  if (bAny) *pqwDueMs = qwMin;
  return bAny;
}
