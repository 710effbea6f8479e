// Test agents of the platform: the apps "NexTestServer" (120) and
// "NexTestClient" (121), ten CNexAgtIns each, driven by a test tool from
// another node. Nothing starts them except the console command
// "NexAgentStart".
//
// The tool's exchange with an agent instance (multi-byte fields big-endian
// unless said otherwise):
//   16 prepare (u32 kind: 7 timer, 8 communication, 9 log); synchronous reply
//      of 28 bytes: own address, alias length, alias (20 bytes), zero filler.
//   18 parameters of the prepared test (layouts below; a content that does
//      not fit its layout is ignored).
//   19 results (u32 kind); synchronous reply with the results; the instance
//      goes back to idle.
// Agents talk to each other with 20 (data), 21 (data echoed), 22 (end of the
// test) and 23 (the sender's data, for the content check).
#ifndef NEX_NEXAGENT_H
#define NEX_NEXAGENT_H

#include <vector>

#include "nex/nexapp.h"
#include "nex/nextypes.h"

#define NEX_AGENT_SERVER_APPID 120
#define NEX_AGENT_CLIENT_APPID 121
#define NEX_AGENT_INST_NUM 10
#define NEX_AGENT_ALIAS_LEN 20

// Events.
#define NEX_AGENT_EV_PREPARE 16
#define NEX_AGENT_EV_PARAM 18
#define NEX_AGENT_EV_RESULT 19
#define NEX_AGENT_EV_DATA 20
#define NEX_AGENT_EV_ECHO 21
#define NEX_AGENT_EV_END 22
#define NEX_AGENT_EV_CHECKBUF 23
// Timer ids (the expiry's event).
#define NEX_AGENT_TIMER_BATCH 1
#define NEX_AGENT_TIMER_TEST 2
#define NEX_AGENT_TIMER_MANY_BASE 1000  // many-timers test: 1001 .. 1000 + number

// Test kinds.
#define NEX_AGENT_TEST_TIMER 7
#define NEX_AGENT_TEST_COMM 8
#define NEX_AGENT_TEST_LOG 9

// Instance states.
#define NEX_AGENT_STATE_IDLE 0
#define NEX_AGENT_STATE_COMM 1
#define NEX_AGENT_STATE_LOG 2
#define NEX_AGENT_STATE_TIMER 3

// Content lengths.
#define NEX_AGENT_IDENT_LEN 28
// Communication parameters, exactly this long: 0 kind, 4 destination address,
// 8 alias length, 9 alias (20 bytes), 32 role (0 receiver), 36 server IPv4
// address, 40 server port (0: no connection, the destination is local),
// 42 mode (byte 0..7), 44 batches, 48 batch interval (ms), 50 messages per
// batch, 52 minimum length, 54 maximum length, 56 length check (non-zero on),
// 60 content check, 64 data length.
#define NEX_AGENT_COMM_PARAM_LEN 68
#define NEX_AGENT_COMM_RESULT_LEN 44  // eleven u32 (TNexAgtCommStats order)
// Timer parameters, at least this long: 4 number of timers, 8 mode (u32 in
// the agent's own byte order: 0 absolute, 1 repeated, 2 set and kill,
// 3 many timers), 12 interval (ms), 16 six u16: year, month, day, hour,
// minute, second (mode 0).
#define NEX_AGENT_TIMER_PARAM_LEN 28
#define NEX_AGENT_TIMER_RESULT_LEN 8  // expiries, elapsed ms
// Log parameters, at least this long: 4 target (non-zero screen, 0 file),
// 5 maximum file size, 8 maximum number of files, 12 scope (1 this app,
// 0 global, else no test), 16 number of lines, 20 level to set, 21 level of
// the lines. At most NEX_AGENT_LOG_KEEP_MAX bytes after the first 4 are kept.
#define NEX_AGENT_LOG_PARAM_LEN 22
#define NEX_AGENT_LOG_KEEP_MAX 2024
#define NEX_AGENT_LOG_RESULT_LEN 8  // 1 when a line reached file or screen, then 1

// Upper bound of the timers of one set-and-kill or many-timers test: the
// timer ids must stay within the 16-bit event, and the app task sleeps
// between the arms.
#define NEX_AGENT_TIMER_NUM_MAX 1000u
// Upper bound of the lines of one log test (the log queue holds 1024).
#define NEX_AGENT_LOG_LINES_MAX 10000u

// Creates the listening node on the port (wildcard address, so loopback
// unless NexNodeListenAnySet(1) was called) and the two agent apps; starts
// the platform first when it is not running. Returns the port listened on
// (the one the system chose for port 0), 0 when the listening node could not
// be created. An app that exists already (a second start, or another app
// with id 121) is left alone. Call from one task at a time.
u32 NexAgentStart(u32 port);
// The same on a platform that runs already (the start does the rest).
u32 NexAgentAppsStart(u32 port);
// Posts NEX_QUIT to the agent apps (only where the pool holds the agents
// themselves) and waits at most 2000 ms for them to end.
void NexAgentStop();

struct TNexAgtCommParam {
  u32 dwKind;
  u32 dwDstIid;
  u8 byAliasLen;  // at most NEX_AGENT_ALIAS_LEN
  u8 abyAlias[NEX_AGENT_ALIAS_LEN];
  u32 dwRole;
  u32 dwSvrIp;  // network order
  u16 wSvrPort;
  u8 byMode;
  u32 dwBatchNum;
  u16 wBatchIntvMs;
  u16 wMsgPerBatch;
  u16 wMinLen;
  u16 wMaxLen;
  u32 dwCheckLen;
  u32 dwCheckContent;
  u16 wDataLen;
};

struct TNexAgtCommStats {
  u32 dwBatchDone;
  u32 dwTried;
  u32 dwAccepted;
  u32 dwTimeout;
  u32 dwBytesAccepted;
  u32 dwSendMs;
  u32 dwRecv;
  u32 dwBytesRecv;
  u32 dwLenErr;
  u32 dwContentErr;
  u32 dwRecvMs;
};

struct TNexAgtTimerParam {
  u32 dwNum;
  u32 dwMode;
  u32 dwIntvMs;
  u16 awDate[6];  // year, month, day, hour, minute, second
};

struct TNexAgtLogParam {
  u8 byTarget;
  u8 byMaxSize;
  u32 dwMaxFiles;
  u8 byScope;
  u32 dwLines;
  u8 bySetLevel;
  u8 byLineLevel;
};

// One agent instance. Runs on its app's task only; the work area is reset
// when the app ends.
class CNexAgtIns : public CInstance {
 public:
  void InstanceEntry(CMessage* msg) override;
  void InstanceExit() override;

 private:
  void OnPrepare(const CMessage* msg);
  void OnResult(const CMessage* msg);
  void OnDisconnect(const CMessage* msg);
  void CommEntry(const CMessage* msg);
  void CommStart(const TNexAgtCommParam& param);
  void CommBatch();
  u32 CommSendOne(u16 len);
  void CommCount(const CMessage* msg);
  void LogStart(const CMessage* msg);
  void TimerEntry(const CMessage* msg);
  void TimerStart(const CMessage* msg);
  void TimerExpired();
  void WatchToolNode(u32 node);
  void ResetWork();
  u32 Iid() const { return MAKEIID(GetAppID(), GetInsId()); }

  u32 m_dwToolNode = 0;  // node of the tool that drives the test (0: local)
  u32 m_dwNode = 0;      // node this sender connected for its test
  TNexAgtCommParam m_tComm = {};
  TNexAgtCommStats m_tCommStats = {};
  std::vector<u8> m_vData;  // data sent, or the sender's data for the content check
  u32 m_dwCurLen = 0;       // length of the next message sent
  u32 m_dwExpectLen = 0;    // length expected next
  u64 m_qwSendStartMs = 0;
  u64 m_qwRecvStartMs = 0;

  TNexAgtTimerParam m_tTimer = {};
  u32 m_dwTimerCount = 0;
  u32 m_dwTimerElapsedMs = 0;
  u64 m_qwTimerStartMs = 0;

  TNexAgtLogParam m_tLog = {};
  u8 m_abyLogKeep[NEX_AGENT_LOG_KEEP_MAX] = {};
  u16 m_wLogKeepLen = 0;
  u32 m_dwLogScrnNum = 0;
  u32 m_dwLogFileNum = 0;
};

#endif  // NEX_NEXAGENT_H
