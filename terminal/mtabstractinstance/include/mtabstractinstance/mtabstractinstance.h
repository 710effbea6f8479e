// The instance and handler base of every terminal application.
//
// CAbstractIns turns platform events into four calls: start (EV_MT_INS_START),
// stop (EV_MT_INS_STOP), a terminal message (EV_MT_MSG, decoded into a CMtMsg)
// and any other platform event (timers, disconnect notices), handed on raw.
// Both entries run on the application's task, one event at a time, so an
// instance and its handlers need no lock of their own.
//
// A terminal message that does not decode completely (damaged envelope,
// payload of unknown type or damaged payload) is dropped with a warning under
// "MDL_MTABSTRACTINS" and counted (MtAbstractInsBadMsgGet); it never reaches
// MessageProc.
#ifndef MTABSTRACTINSTANCE_MTABSTRACTINSTANCE_H
#define MTABSTRACTINSTANCE_MTABSTRACTINSTANCE_H

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "mtmsg/mtmsg.h"
#include "nex/nex.h"

#define MTABSTRACTINSTANCE_VERSION "mtabstraceinstance-1.1.20140317"

// Platform events of the terminal stack.
#define EV_MT_MSG 29302        // content: an encoded TMessage
#define EV_MT_INS_START 29303  // content: the u32 start parameter
#define EV_MT_INS_STOP 29304

// Instance states.
#define MT_INS_STATE_IDLE 0u
#define MT_INS_STATE_RUNNING 1u

// Names kept in an instance's last-messages list.
#define MT_LAST_MSG_NUM 20u

// Trace of slow handling ("mttracemsg"): a terminal message whose handling
// took at least g_dwThreshold milliseconds, in an application g_wAppId (0 =
// every one), prints a line. Written by the console, read by every task.
extern std::atomic<u32> g_dwThreshold;
extern std::atomic<u16> g_wAppId;

class CAbstractIns : public CInstance {
 public:
  CAbstractIns();
  ~CAbstractIns() override;

  void DaemonInstanceEntry(CMessage* pcMsg, CApp* pcApp) override;
  void InstanceEntry(CMessage* pcMsg) override;
  // Back to idle when the application's task ends, so the same object can be
  // created and started again. A subclass that overrides it calls this one.
  void InstanceExit() override;

  // Start of a numbered instance; non-zero makes it running. Base: 1.
  virtual BOOL32 InsInit(u32 dwParam);
  virtual void InsExit();
  // Start of the daemon; the base stores the application and returns 1.
  virtual BOOL32 DaemonInsInit(u32 dwParam, CApp* pcApp);
  // Base: posts NEX_QUIT to the application's daemon, which ends its task.
  virtual void DaemonInsExit();
  // The record and its payloads live only for the call. Base: 1.
  virtual BOOL32 MessageProc(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  virtual BOOL32 DaemonMessageProc(CMtMsg* pcMsg, CApp* pcApp, u32 dwSrcIID, u32 dwSrcNode);
  virtual BOOL32 MessageProc(CMessage* pcMsg);
  virtual BOOL32 DaemonMessageProc(CMessage* pcMsg, CApp* pcApp);

  // Prints the last-messages list, oldest first, through MtPrintf. Any task.
  void ShowLastMsg();
  // A copy of the list, oldest first. Any task.
  std::vector<std::string> GetLastMsgList();

  std::atomic<u32> m_emInsState;  // read by the console and by tests
  CApp* m_pcApp;

 protected:
  // A router that only rewrites headers keeps the bodies of the records it
  // gets encoded (CMtMsg::DecodeKeepBodies); they are decoded only if used.
  void KeepBodiesEncoded(bool bKeep) { m_bKeepBodies = bKeep; }

 private:
  void AddLastMsg(const std::string& strName);
  // Decodes an EV_MT_MSG into pcMsg; false (logged, counted) when it must be dropped.
  bool DecodeOrDrop(CMessage* pcNexMsg, CMtMsg* pcMsg);

  std::mutex m_cLastMsgLock;  // the console reads the list while the task appends
  std::deque<std::string> m_queLastMsg;
  bool m_bKeepBodies = false;
};

class CAbstractMsgHandler {
 public:
  typedef u32 (CAbstractMsgHandler::*TMsgFunc)(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  typedef u32 (CAbstractMsgHandler::*TNexEventFunc)(CMessage* pcMsg);

  // The handler does not own the instance; timers are armed on it.
  explicit CAbstractMsgHandler(CAbstractIns* pcIns);
  virtual ~CAbstractMsgHandler();
  CAbstractMsgHandler(const CAbstractMsgHandler&) = delete;
  CAbstractMsgHandler& operator=(const CAbstractMsgHandler&) = delete;

  // The registered member's result, or 0 when the name is not registered.
  virtual u32 HandleMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  // The registered member's result, or 0 when the event is not registered.
  virtual u32 HandleNexMsg(CMessage* pcMsg);

  // A second registration of a key replaces the first. All return 1.
  u32 RegMsgHandler(const std::string& strName, TMsgFunc pfFunc);
  template <class T>
  u32 RegMsgHandler(const std::string& strName, u32 (T::*pfFunc)(CMtMsg*, u32, u32)) {
    return RegMsgHandler(strName, static_cast<TMsgFunc>(pfFunc));
  }
  u32 UnRegMsgHandler(const std::string& strName);
  BOOL32 IsMsgRegistered(const std::string& strName) const;
  void ClearMsgMap();
  u32 RegNexEventHandler(u32 dwEvent, TNexEventFunc pfFunc);
  template <class T>
  u32 RegNexEventHandler(u32 dwEvent, u32 (T::*pfFunc)(CMessage*)) {
    return RegNexEventHandler(dwEvent, static_cast<TNexEventFunc>(pfFunc));
  }
  u32 UnRegNexEventHandler(u32 dwEvent);
  BOOL32 IsNexEventRegistered(u32 dwEvent) const;
  void ClearNexEventMap();

  // A relative timer on the owning instance; its expiry arrives there as the
  // platform event dwTimerId. A timer that cannot be armed is only logged.
  // Without an owning instance both do nothing.
  void SetTimer(u32 dwTimerId, u32 dwMs, u32 dwParam);
  void KillTimer(u32 dwTimerId);

 protected:
  CAbstractIns* m_pcIns;

 private:
  std::map<std::string, TMsgFunc> m_mapMsgHandler;
  std::map<u32, TNexEventFunc> m_mapNexEventHandler;
};

// A one-shot timer of a handler whose expiries carry a stamp (the timer
// parameter), so that an expiry already queued when the timer was killed or
// armed again is told from the expiry of the latest arming. The handler's
// task.
class CMtStampedTimer {
 public:
  explicit CMtStampedTimer(u32 dwTimerId) : m_dwTimerId(dwTimerId) {}
  // Arms (or re-arms) the timer on the owner's instance with a fresh stamp.
  void Arm(CAbstractMsgHandler* pcOwner, u32 dwMs);
  // Kills it; a queued expiry of it is stale from now on.
  void Cancel(CAbstractMsgHandler* pcOwner);
  // True when pcMsg is the expiry of the latest arming; the timer is then no
  // longer armed. False for a stale or foreign expiry.
  bool TakeExpiry(const CMessage* pcMsg);
  bool IsArmed() const { return m_dwStamp != 0; }
  u32 TimerId() const { return m_dwTimerId; }
  // The stamp the latest arming's expiry carries; 0 when not armed.
  u32 Stamp() const { return m_dwStamp; }

 private:
  u32 m_dwTimerId;
  u32 m_dwStamp = 0;  // 0: not armed
  u32 m_dwNext = 0;
};

// Creates the application and posts EV_MT_INS_START with dwParam to its
// daemon and then to instances 1..N. 0 for a null object or name or when the
// platform refuses the application; the starts run later on its task.
BOOL32 CreateApp(CApp* pcApp, const char* pchName, u16 wAppId, u8 byPriority, u32 dwQueueLen,
                 u32 dwStackSize, u32 dwParam);
// Posts EV_MT_INS_STOP to instances 1..N and the daemon, then waits up to 101
// waits of 100 ms (on the replaceable clock) for the platform to remove the
// application. 1 when it is gone; 0 for a null object or when it is still
// there after the last wait. Blocks the caller; never call it from the
// application's own task.
BOOL32 QuitApp(CApp* pcApp);

// Registers "mtabstractinstancehelp", "mtabstractinstancever" and
// "mttracemsg" (once per process).
void MtAbstractInsRegCmd();

// Terminal messages dropped because they did not decode, process-wide.
u32 MtAbstractInsBadMsgGet();

// Console commands.
s32 mtabstractinstancehelp();
s32 mtabstractinstancever();
s32 mttracemsg(u32 dwThreshold, u16 wAppId);

#endif  // MTABSTRACTINSTANCE_MTABSTRACTINSTANCE_H
