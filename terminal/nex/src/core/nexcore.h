// Private state and helpers of the platform core (apps, messages, timers,
// start and stop). Not for use outside src/core and the core's tests.
#ifndef NEX_CORE_NEXCORE_H
#define NEX_CORE_NEXCORE_H

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "nex/nexapp.h"
#include "nex/nexlock.h"
#include "nex/nexmsg.h"
#include "nex/nextypes.h"

// The platform's own: none of it is exported.
#pragma GCC visibility push(hidden)

// ---- Output (one place that talks to the log task) ------------------------
void NexCoreLevelLog(u8 level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void NexCorePrint(u32 scrn, u32 file, const char* format, ...) __attribute__((format(printf, 3, 4)));
void NexCoreTrace(u32 scrn, u32 file, const char* format, ...) __attribute__((format(printf, 3, 4)));
void NexCoreLogWrite(u32 type, u32 scrn, u32 file, const char* text, u32 len);
// Show listings: the show sink when one is set, else NexPrintf to the screen.
void NexShowPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
BOOL32 NexCoreLongMsgTrc();
// Every line of the core also goes to this hook when set (tests).
void NexCoreLogHookSet(void (*fn)(const char* line, void* context), void* context);

// ---- Operating-system layer used by the core ------------------------------
typedef void (*NexCoreTaskEntry)(void* arg);
// Creates a platform task; 0 on failure.
uintptr_t NexCoreTaskCreate(NexCoreTaskEntry entry, void* arg, const char* name, u8 priority,
                            u32 stackSize);
uintptr_t NexCoreTaskSelf();
void NexCoreDelay(u32 ms);
u32 NexCoreTick();
bool NexCoreMailboxCreate(const char* name, u32 count, int* rd, int* wr);
void NexCoreMailboxClose(int rd, int wr);
// One 8-byte record; never blocks (a full pipe fails the write).
bool NexCoreMailboxSend(int wr, const void* record);
// Waits for one 8-byte record; false when the read failed.
bool NexCoreMailboxRecv(int rd, void* record);
// Writes records in one write where the pipe takes them all (up to 512
// records at once), else one by one until the pipe is full; the number
// written, always the first ones. Never blocks.
u32 NexCoreMailboxSendBatch(int wr, void* const* records, u32 count);
// Takes one record when one is there, without waiting.
bool NexCoreMailboxTryRecv(int rd, void* record);
// Takes up to max records with one read, without waiting; the number taken.
// 0 with *empty set when the mailbox is empty, 0 with it clear when the read
// failed. The read end must be non-blocking (NexCoreMailboxNoWait).
u32 NexCoreMailboxTakeBatch(int rd, void** records, u32 max, bool* empty);
// Makes a mailbox's read end non-blocking.
bool NexCoreMailboxNoWait(int rd);
bool NexCoreTaskSetPriority(uintptr_t task, u8 priority);
// Bytes waiting in a mailbox; the query's result (0 success).
int NexCoreMailboxPending(int rd, int* bytes);

// Takes a lock, giving up after about ms of real time. Polls try_lock: the
// timed waits of the standard mutexes are not seen by the thread checker.
template <class M>
bool NexCoreTryLockFor(M& m, u32 ms) {
  for (u32 i = 0;; i++) {
    if (m.try_lock()) return true;
    if (i >= ms) return false;
    NexCoreDelay(1);
  }
}

// ---- Platform state -------------------------------------------------------
struct TNexGlobalReply {
  std::mutex lock;
  std::condition_variable cv;
  bool waiting = false;     // a NexSend waits
  bool arrived = false;
  u16 tag = 0;
  u32 node = 0;
  u16 len = 0;
  u8* buf = nullptr;        // NEX_MAX_MSG_LEN bytes, allocated once
};

// The app lock: posters hold it only for the counting and one 8-byte pipe
// write, so it spins before it sleeps (CNexSpinLock).
//
// It also carries the bell of the app's task. The task sleeps on the bell,
// not in the pipe's read, so that the wake-up of an idle task (costly) runs
// after the poster let go of the lock, not inside the section every other
// poster waits behind.
// Named hidden as well: nex/nexapp.h declares it first, outside the pragma.
struct __attribute__((visibility("hidden"))) TNexAppMutex {
  CNexSpinLock mutex;
  // Set by a post into the app's mailbox while the lock is held; the unlock
  // then rings the bell.
  bool posted = false;
  // Records written into the app's mailbox, counted after each write (the
  // task watches it against what it took before it sleeps). Apart from the
  // lock word: the watching task keeps this line, not the posters' one.
  alignas(64) std::atomic<u32> written{0};
  // 1 while the app's task sleeps (or is about to) on an empty mailbox.
  std::atomic<u32> sleeping{0};

  void lock() { mutex.lock(); }
  bool try_lock() { return mutex.try_lock(); }
  void unlock() {
    const bool ring = posted;
    posted = false;
    mutex.unlock();
    if (ring) RingBell();
  }
  bool held() const { return mutex.held(); }
  // The app's task: waits until a poster rings (or a signal); the caller
  // checks its mailbox again either way.
  void SleepOnBell();

 private:
  void RingBell();
};

// A post waiting for the app lock, on the poster's stack. Whoever holds the
// lock next takes every waiting post, counts each in turn and writes their
// records with one pipe write: several senders then pay one lock hand-over
// and one system call between them. The poster reads the result once done
// is set; the holder touches the record no more after that.
struct TNexPostReq {
  CMessage* msg = nullptr;
  bool queueCheck = false;
  u32 result = 0;  // a TNexPostResult
  TNexPostReq* next = nullptr;
  std::atomic<u32> done{0};
};

// One slot of the app pool. The app pointer changes only under the slot's
// lock; it is also read without it where a stale answer does no harm.
struct alignas(64) TNexAppSlot {
  TNexAppMutex lock;
  std::atomic<CApp*> app{nullptr};
  std::atomic<TNexPostReq*> pending{nullptr};  // newest first
};

struct TNexCoreState {
  TNexAppSlot slots[NEX_MAX_APP + 1];
  std::mutex startLock;
  std::atomic<BOOL32> started{FALSE};
  std::atomic<u16> fileTrcFlag{0};
  std::atomic<u16> scrnTrcFlag{0};
  std::atomic<u32> gloFailPostNode{0};
  std::atomic<u32> gloFailPostApp{0};
  std::atomic<u32> lateReplyDrop{0};
  std::atomic<u32> badMsgDrop{0};
  std::atomic<u32> dumpSeq{0};
  std::atomic<u16> sendTag{0};
  std::atomic<u32> maxMsgWaiting{0};
  std::atomic<u32> maxInstTicks{0};
  TNexGlobalReply reply;
};

TNexCoreState& NexCore();

// A fresh non-zero send tag.
u16 NexCoreNextTag();
// The app whose task is the calling thread, or null.
CApp* NexCoreCurrentApp();
void NexCoreCurrentAppSet(CApp* app);

// Posts with the send tag stamped into the message (replies and sends).
u32 NexPostMsgTagged(u32 dstid, u16 event, const void* content, u16 length, u32 dstnode,
                     u32 srcid, u32 srcnode, BOOL32 queueCheck, u16 type, u16 tag,
                     const void* alias, u8 aliasLen);
// Fills the global reply for a local NexSend (type 3 from node 0).
void NexGlobalReplyLocal(u16 tag, const void* data, u16 len);
// Frees a message block and its reply block.
void NexMsgFree(CMessage* msg);
// The trace of a message: header line then the dump, by the screen/file bits.
void NexMsgTrace(bool scrn, bool file, const char* head, const CMessage* msg);
// The header a trace line shows for a message about to go out; content is
// referenced, not copied.
CMessage NexTraceHeader(u32 dstid, u16 event, const void* content, u16 length, u32 dstnode,
                        u32 srcid, u32 srcnode, u16 type);

// Marks the parameter of the time-out timer of CInstance::send, so a stale
// expiry of an earlier send is recognised and dropped.
constexpr u32 kSendTimerMark = 0x5E000000u;

// Core tasks (apps) joined at shutdown; the shutdown takes the list.
void NexCoreJoinAdd(uintptr_t task);
void NexCoreJoinTake(std::vector<uintptr_t>* ptTasks);

// Settings of the running start, set by the start.
#define NEX_MAX_QUEUE_LEN 30000
void NexMaxQueueLenSet(u16 wLen);
void NexCoreMaxDispatchSet(u32 dwMax);
void NexModuleNameSet(const char* pchName);

// App task and teardown.
void NexAppTeardown(CApp* app);
// Removes the app from the pool (under its slot lock); true when it was there.
bool NexAppPoolRemove(CApp* app);
// Puts the app into its slot unless the slot is taken; true when it went in.
bool NexAppPoolInsert(CApp* app, u16 appId);
// Whether the app occupies its slot (no lock; a snapshot).
bool NexAppInPool(const CApp* app);
// The next record of the app's main mailbox, reading a batch when none is
// left (app task only); false when the read failed.
bool NexAppMainRecv(CApp* app, CMessage** msg);
// The lock (and bell) of an app id's pool slot.
TNexAppMutex& NexAppBellOf(u16 appId);

// The one way records go into an app's main mailbox: writes them and counts
// what was written, so the app's task knows records are coming and is rung
// awake. Returns how many of the first records were written. REQUIRES: the
// app lock held; its unlock rings the bell.
u32 NexAppMailWriteLocked(CApp* app, CMessage* const* records, u32 count);

enum TNexPostResult : u32 {
  kNexPostQueued = 0,
  kNexPostRefused = 1,     // the queue was full
  kNexPostNoApp = 2,
  kNexPostSendFailed = 3,  // the pipe refused the record
};
// Queues a message into an app's main mailbox, the app lock taken as every
// post takes it (joined with the posts waiting for it). Ownership passes:
// a message not queued is freed. Refused and failed posts count as dropped.
TNexPostResult NexAppPostMsg(u16 appId, CMessage* msg, bool queueCheck);
// Frees the records read from the main mailbox and not yet taken.
void NexAppRecvBufFree(CApp* app);

// The dispatch-entry count of the running start (for the app listing).
u32 NexCoreMaxDispatchGet();

// ---- Remote nodes ---------------------------------------------------------
// The node layer stands above the core and installs its sender when its
// pool is made; until then no node exists for the core.
struct TNexNodeSender {
  u32 (*pfMaxGet)();
  BOOL32 (*pfIsUsed)(u32 dwNode);
  u32 (*pfPost)(CMessage* ptMsg);  // 0: queued for the node (it owns the block)
  const char* (*pfAddrText)(u32 dwNode, char* pchBuf, u32 dwSize);
  u16 (*pfRawAppGet)(u32 dwNode);
  u32 (*pfFailDispGet)();
};
// ptSender lives for the whole process.
void NexCoreNodeSenderSet(const TNexNodeSender* ptSender);
// The node count of the pool; 0 without one.
u32 NexCoreNodeMax();
// Messages the node layer could not dispatch to a node.
u32 NexCoreNodeFailDisp();

// ---- Timers ---------------------------------------------------------------
// Starts the timer task; 1/0.
BOOL32 NexTimerSysInit();
// Stops the timer task (it ends on the shutting-down flag) and frees the wheel.
void NexTimerSysQuit();
// Kills every timer of the instance (plain, absolute and data; frees data copies)
// and empties its timer table. Takes the queue lock: the caller holds no core lock.
void NexTimerKillInstance(CInstance* ins);
// Frees every node of the wheel and the absolute list (after the timer task ended).
void NexTimerFreeAll();
uintptr_t NexTimerTaskHandle();
// Armed timers (in the wheel or the absolute list) owned by instances of an app.
u32 NexTimerCountApp(u16 appId);

// ---- Event names ----------------------------------------------------------
void NexEventDescInitTable();   // enters the platform events
void NexEventDescFreeAll();

#pragma GCC visibility pop

#endif  // NEX_CORE_NEXCORE_H
