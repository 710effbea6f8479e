// The conference signalling registration client: the application "mtisv"
// (140) that keeps the terminal registered with the platform's conference
// signalling service over one secure websocket and carries the service's
// JSON requests, replies and pushes as terminal messages.
//
// Two threads meet here. The application's task runs CMtIsvHandler (the
// commands, the JSON requests and the registration state machine); the
// websocket wrapper's worker thread runs every connection event and the
// receive dispatcher, which only post platform messages and write the
// connection flag. Each connection attempt gets a generation number, stamped
// as the sequence id of the worker's messages to the instance: notices and
// replies of an older connection are dropped by the handler.
//
// The token and the meeting credentials from the service never reach a log.
#ifndef SIGNALLING_MTISV_H
#define SIGNALLING_MTISV_H

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "nex/nextypes.h"

#define MT_ISV_APPID 140
#define MT_ISV_IID MAKEIID(MT_ISV_APPID, 1)
#define MT_ISV_LOG "MDL_MTISV"

// Timers of the handler.
#define EV_MTISV_REG_TIMER 29504        // registration retry
#define EV_MTISV_SENDREG_TIMER 29505    // registration reply wait, 3000 ms
#define EV_MTISV_KEEPALIVE_TIMER 29506  // 10000 ms, sends nothing

#define MT_ISV_RETRY_MS 3000u
#define MT_ISV_RETRY_MAX_MS 60000u
#define MT_ISV_REPLY_WAIT_MS 3000u
#define MT_ISV_KEEPALIVE_MS 10000u
// Longest text the connection sends (the platform's 16-bit lengths).
#define MT_ISV_MAX_TEXT 65535u

enum EmIsvRegState {
  emIsvRegIdle = 0,
  emIsvRegConnecting = 1,
  emIsvRegWaitToken = 2,
  emIsvRegRegistering = 3,
  emIsvRegFailed = 4,
  emIsvRegRegistered = 5,
  emIsvRegLoggedOut = 6,
  emIsvRegDropLink = 7,
};

// Registers "MDL_MTISV" and creates "mtisv" (140, priority 80, mailbox 1024,
// stack 409600). 1.
s32 MtIsvStart(void* pParam);
// Stops the application (QuitApp). 1.
s32 MtIsvStop();

// The process-wide connection flag: 1 while the websocket is open.
extern std::atomic<BOOL32> bCon;

class CWSSClient;

// The process-wide connection over the websocket wrapper.
class CMtWssCon {
 public:
  // Created on the first call; lives until the process ends. Handler task.
  static CMtWssCon* GetInstance();
  virtual ~CMtWssCon();

  // Handler task. A new attempt with the next generation; its outcome comes
  // as "Ev_MtIsv_WssState_Ntf". A context that cannot be made counts as a
  // failed attempt.
  void ConnectWssServer(const std::string& strUrl);
  // Handler task: one binary frame; texts over MT_ISV_MAX_TEXT bytes are
  // refused with a log line. Dropped while the websocket is down.
  void SendData(const char* pchText, size_t nLen);
  void Disconnect();
  // Generation of the latest attempt (handler task).
  u32 Generation() const { return m_dwGen.load(); }

  // Worker thread (and OnWssClosed also from the handler, generation 0:
  // accepted whatever the current one is).
  void WssConnectRsp(bool bConnected, u32 dwGen);
  void OnWssClosed(u32 dwGen);
  void ReciveData(const char* pchData, int nLen);

  // Tests: the client's worker context (null before the first attempt).
  CWSSClient* Client() { return m_pcClient.get(); }
  // Tests: the websocket library's time-out, in seconds, of the attempts
  // from the next one on (0, as at the start: the library's own, 20 s).
  // Handler task, or while no attempt is under way.
  void SetTimeoutSecForTests(int nSec) { m_nTimeoutSec = nSec; }

 private:
  CMtWssCon();
  std::unique_ptr<CWSSClient> m_pcClient;
  std::string m_strCaFile;  // the trust of the client's context
  std::atomic<int> m_nTimeoutSec{0};  // for the next context
  int m_nContextTimeoutSec = 0;  // of the client's context
  std::atomic<u32> m_dwGen{0};        // last attempt made (handler task writes)
  std::atomic<u32> m_dwLinkGen{0};    // attempt the worker serves now
  std::atomic<u32> m_dwOpenGen{0};    // attempt whose link is open (0: none)
};

#endif  // SIGNALLING_MTISV_H
