// The dispatch application ("dispatch", app 106): the message bus of the
// terminal stack.
//
// Every sender posts its encoded terminal message as EV_MT_MSG to
// MT_DISPATCH_IID. Dispatch writes the sender into the session string and
// delivers the message first to the instance the session string named (an
// answer on its way back), then to every subscriber of the message name in
// slot order, each as a post of its own from MT_DISPATCH_IID. It never
// touches the request path: a service that forwards a request pushes the
// session string it received (and empties it), and pops it back when it
// passes the answer on.
//
// Subscribing: post "Ev_MT_Subscribe_Cmd" / "Ev_MT_UnSubscribe_Cmd" with a
// mt::TSubsMsgID (the names) in body 0, from the instance that shall
// receive. Both commands are consumed by dispatch. A lost node releases the
// subscribers on it.
//
// Dispatch reports its life to system control (MT_SYSCTRL_IID): a start
// result, a keep-alive every 5000 ms and an end result.
#ifndef MTDISPATCH_MTDISPATCH_H
#define MTDISPATCH_MTDISPATCH_H

#include "nex/nextypes.h"

#define MTDISPATCH_VERSION "mtdispatch-1.1.20140411"
#define MT_DISPATCH_APPID 106
#define MT_DISPATCH_IID MAKEIID(MT_DISPATCH_APPID, 1)
#define MT_SYSCTRL_APPID 102
#define MT_SYSCTRL_IID MAKEIID(MT_SYSCTRL_APPID, 1)
#define EV_MT_KEEPLIVE_TIMER 29412
#define MT_DISPATCH_KEEPLIVE_MS 5000u

struct TMtDispatchStartParam {
  u32 dwConnectKernel;  // 1: connect the "kernel" node at 127.0.0.1:60001 first
};

// Starts the application once (a null parameter means no connect); starts
// the platform first when it is not running. 1 started or running; 0 when the
// kernel node cannot be connected or the application cannot be created.
// Call from the stack's start, not from an application task.
BOOL32 MtDispatchStart(const TMtDispatchStartParam* ptParam);
// QuitApp on the application: 1 when it is gone (or was never started).
BOOL32 MtDispatchStop();

// Whether subscribers on other nodes are taken; off by default, because a
// remote subscriber would receive every message of its names.
void MtDispatchSetRemoteSubsAllowed(BOOL32 bAllow);
BOOL32 MtDispatchIsRemoteSubsAllowed();

// Counters since process start; any thread.
struct TMtDispatchStats {
  u32 dwDelivered;      // posts to receivers that the platform took
  u32 dwPostFailed;     // posts the platform refused
  u32 dwNoSubscriber;   // messages whose name nobody subscribed to
  u32 dwBadSession;     // session strings that do not parse (session delivery skipped)
  u32 dwNoInstance;     // session strings naming a local instance that does not exist
  u32 dwEncodeFailed;   // encodings beyond 65535 bytes (one per unit that tried)
  u32 dwBadNexEvent;    // disconnect notices without a node or not from this process
  u32 dwSubsTableFull;  // subscribers refused for want of a slot
  u32 dwSubsRemoteRefused;
  u32 dwSubsBadCmd;     // subscription commands without a TSubsMsgID
};
void MtDispatchStatsGet(TMtDispatchStats* ptStats);

// Keep-alive timer expiries dispatch has handled since process start, each
// counted after its post and after the next one was armed. A test that moved
// a ManualClock waits on it instead of sleeping. Any thread.
u32 MtDispatchKeepAlivesRun();

// Registers the console commands below (once per process).
void MtDispatchRegCmd();
s32 mtdispatchhelp();
s32 mtdispatchver();
s32 mtshowsubstab();
s32 mtshowsubs();
// 0 the delivered posts, 1 the failed ones, other values nothing.
s32 mtshowdisp(u32 dwType);
// Both record sets: keep the newest dwCount (0: as many as the cap allows).
s32 mtsetdisprcount(u32 dwCount);

#endif  // MTDISPATCH_MTDISPATCH_H
