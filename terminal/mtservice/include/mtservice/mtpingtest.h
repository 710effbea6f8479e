// The access-server ping test: the application "pingtest" (app 136) measures
// how long a TCP connection to each candidate address takes, in parallel,
// and reports the fastest one, then on each further request the next one.
//
// Messages (through the bus):
//   in  "Ev_MT_CheckPing_Req"     TMtAPSAddrFromSrv (only aps_login_ip read):
//                                 start a test over these addresses
//   in  "Ev_MT_GetNextFastIp_Req" report the next fastest address
//   in  "Ev_MT_ExitAllThread_Req" end the test
//   out "Ev_MT_ChangeAps_Ntf"     TMTServerAddress with only ip: the report
//   out "Ev_MT_CheckPing_Rsp", "Ev_MT_GetNextFastIp_Rsp": error answers
//       (mtsrvmodule.h) when a request has no payload or nothing is left to
//       report; a report itself is the notification.
//
// Measuring: one task per candidate (at most MT_PING_MAX_CANDIDATES) makes a
// non-blocking connect with a deadline on the replaceable clock and measures
// on its monotonic time. Tasks are stopped by a test number and joined, never
// cancelled: a task of an ended test touches nothing of the next one.
// Reporting: the next report names the fastest success not reported yet, as
// soon as there is one; a failed or unmeasured address (they sort last, in
// claim order) only once every task has finished or the test's wait budget
// (2000 ms on the clock, counted while a report waits) has run out. Reported
// addresses keep their place, so none is reported twice.
#ifndef MTSERVICE_MTPINGTEST_H
#define MTSERVICE_MTPINGTEST_H

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "mtabstractinstance/mtabstractinstance.h"
#include "nex/nex.h"

#define MT_PING_DEFAULT_PORT 60070
#define MT_PING_DEFAULT_CONNECT_MS 5000u
// Time of a candidate that is not measured (yet) or failed, in microseconds.
#define MT_PING_NO_TIME 10000000ll
#define MT_PING_MAX_CANDIDATES 32u
#define MT_PING_WAIT_POLLS 20
#define MT_PING_POLL_MS 100u
#define MT_PING_TASK_STACK 524288u
#define MT_PING_TASK_PRIORITY 60

struct TPingIpAddr {
  u32 dwDestIp;  // network byte order, as in the request
  s64 nTime;     // microseconds; MT_PING_NO_TIME when unmeasured or failed
};

class CMtServicePingIns : public CAbstractIns {
 public:
  ~CMtServicePingIns() override;
  BOOL32 InsInit(u32 dwParam) override;
  void InsExit() override;
  void InstanceExit() override;
  using CAbstractIns::MessageProc;
  // Always 1; a name without handler is logged.
  BOOL32 MessageProc(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) override;

 private:
  BOOL32 m_bUp = FALSE;
};

typedef zTemplate<CMtServicePingIns, 1> CMtServicePingApp;
CMtServicePingApp& MtPingTestApp();

// Process singleton; its message handlers run on the task of "pingtest".
class CMtServicePingHandler : public CAbstractMsgHandler {
 public:
  static CMtServicePingHandler* GetInstance();
  // Stops the tasks (joins them) and deletes the handler.
  static void DestroyInstance();

  void Init();
  u32 onCheckPing(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 onGetNextFastIp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 onExitAllThread(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);

  // Encodes and posts to dispatch from the ping instance; the session string
  // and path stay as they are. 0 posted, the platform's error, or 0xFFFFFFFF
  // when the message does not encode. Any thread.
  static u32 PostMsg(CMtMsg* pcMsg);

  // Settings (any task; a running test keeps what it started with):
  // the TCP port every candidate is connected on, and the connect deadline.
  static void SetPingPort(u16 wPort);
  static u16 GetPingPort();
  static void SetConnectTimeoutMs(u32 dwMs);

  // A copy of the claimed candidates in their current order. Any task.
  std::vector<TPingIpAddr> GetPingedSnapshot();
  // The number of tasks of the current test still to be joined. Any task.
  u32 GetTaskCount();
  // Passes of the loops that decide by the clock: the tasks' connect waits,
  // and the wait of a report for its result. Any task.
  u64 ConnectPasses() const { return m_qwConnectPasses.load(); }
  u64 WaitPasses() const { return m_qwWaitPasses.load(); }

 private:
  CMtServicePingHandler();
  ~CMtServicePingHandler() override;

  struct TTaskArg;
  static void* PingTaskEntry(void* pParam);
  void PingOneIp(u32 dwTestNo);
  // Connects to the address: the time in microseconds (below
  // MT_PING_NO_TIME), MT_PING_NO_TIME on failure, -1 when the test was
  // stopped meanwhile.
  s64 MeasureOne(u32 dwIp, u16 wPort, u32 dwTimeoutMs, u32 dwTestNo);
  void CheckPing(const CMtMsg* pcReq);
  // Reports the next address; false when nothing could be reported.
  bool GetNextFastIp();
  bool ResultReadyLocked() const;
  void SortPingedIpsLocked();
  void StopTasks();
  void ResetLocked();

  std::vector<TPingIpAddr> m_vctIpAdds;
  std::vector<u32> m_vctPingedIpAdds;  // indices into m_vctIpAdds, claim order then by time
  s32 nPingIpCount;
  s32 nPingedCount;
  s32 nWaitCount;
  s32 nCurIpCount;
  s32 m_nTaskCount;  // tasks started for the current test
  u64 m_qwWaitMarkNs;  // clock time up to which the wait budget is counted
  std::vector<TASKHANDLE> m_vctPingTasks;
  std::vector<TASKHANDLE> m_vctLeftTasks;  // not joined in time; joined at the end
  // Guards the lists, the counters and the task lists; never held while
  // connecting or sleeping.
  mutable std::mutex m_cLock;
  std::atomic<u32> m_dwTestNo;
  std::atomic<u64> m_qwConnectPasses{0};
  std::atomic<u64> m_qwWaitPasses{0};
  u16 m_wTestPort;
  u32 m_dwTestTimeoutMs;
};

#endif  // MTSERVICE_MTPINGTEST_H
