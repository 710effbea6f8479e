// The task wheel of a websocket context: how other threads hand work to the
// worker thread, and the worker's own timers.
//
// A hierarchical timing wheel with a 1 ms tick: level 0 has 256 slots of 1 ms,
// levels 1 to 4 have 64 slots each (delays by shifts of 8, 14, 20 and 26
// bits). Time is the platform clock's monotonic milliseconds
// (nex::MonotonicMs), so a test's ManualClock drives it. A task posted with a
// delay of 0 or less runs on the next pass even while the clock stands still.
//
// Thread safety: none of its own; CWSSContext calls it under its recursive
// wheel mutex. A running task may post and remove tasks (its own node too).
#ifndef WEBSOCKET_WSSTASKWHEEL_H
#define WEBSOCKET_WSSTASKWHEEL_H

#include <cstdint>
#include <functional>

struct TWSSTaskNode;
// A task gets its own node; true asks to run again after its interval.
typedef std::function<bool(TWSSTaskNode*)> TWSSTask;

struct TWSSTaskNode {
  TWSSTaskNode* m_pPrev = nullptr;
  TWSSTaskNode* m_pNext = nullptr;
  uint64_t m_qwDueMs = 0;
  int32_t m_nIntervalMs = 0;
  TWSSTask m_fnTask;
  bool m_bRemoved = false;  // removed while it ran: freed after the run
};

class CWSSTaskWheel {
 public:
  // The wheel starts at nowMs.
  explicit CWSSTaskWheel(uint64_t nowMs);
  ~CWSSTaskWheel();
  CWSSTaskWheel(const CWSSTaskWheel&) = delete;
  CWSSTaskWheel& operator=(const CWSSTaskWheel&) = delete;

  // A node due at nowMs + intervalMs, owned by the wheel.
  TWSSTaskNode* Post(TWSSTask fnTask, int32_t nIntervalMs, uint64_t nowMs);
  // REQUIRES: node was returned by Post and has not finished (a task that
  // returned false is finished and freed). Removing a running task's own node
  // is allowed; it is freed once the task returns.
  void Remove(TWSSTaskNode* pNode);
  // Runs every task due by nowMs, in due order within each millisecond.
  // Returns the number of tasks run.
  uint32_t Advance(uint64_t nowMs);
  // Due time of the earliest pending task; false when none is pending.
  bool NextDue(uint64_t* pqwDueMs) const;
  uint32_t Pending() const { return m_dwCount; }

 private:
  struct TList {
    TWSSTaskNode m_tHead;  // sentinel of a circular list
    TList() { m_tHead.m_pPrev = m_tHead.m_pNext = &m_tHead; }
    bool Empty() const { return m_tHead.m_pNext == &m_tHead; }
  };
  static constexpr int kRootSlots = 256;
  static constexpr int kLevelSlots = 64;
  static constexpr int kLevels = 4;

  void Insert(TWSSTaskNode* pNode);
  static void Link(TList* pList, TWSSTaskNode* pNode);
  static void Unlink(TWSSTaskNode* pNode);
  // Moves every node of a level slot back into the wheel; the slot index.
  int Cascade(int nLevel, int nIndex);
  // Runs the nodes of a detached list.
  uint32_t RunList(TList* pList, uint64_t nowMs);
  static void MinOf(const TList& list, uint64_t* pqwMin, bool* pbAny);

  uint64_t m_qwNextTick;  // the next millisecond to process
  uint32_t m_dwCount = 0;
  TList m_tReady;  // delay 0 or less: the next pass
  TList m_atRoot[kRootSlots];
  TList m_atLevel[kLevels][kLevelSlots];
  TWSSTaskNode* m_pRunning = nullptr;
};

#endif  // WEBSOCKET_WSSTASKWHEEL_H
