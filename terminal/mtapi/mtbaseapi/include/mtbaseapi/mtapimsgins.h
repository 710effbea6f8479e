// "mtapi5.0", the API's own application: instance n receives the answers
// and notifications of session n and hands each, under the API lock, to the
// session's base function set and then to every registered module.
#ifndef MTBASEAPI_MTAPIMSGINS_H
#define MTBASEAPI_MTAPIMSGINS_H

#include <atomic>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtbaseapi/mtbaseapiif.h"

#define MT_API_APP_NAME "mtapi5.0"
#define MT_API_APP_PRIORITY 80
#define MT_API_APP_QUEUE 1024
#define MT_API_APP_STACK 204800
#define MT_API_APP_INSTANCES 128

class CMtApiMsgIns : public CAbstractIns {
 public:
  using CAbstractIns::MessageProc;
  BOOL32 InsInit(u32 dwParam) override { return TRUE; }
  void InsExit() override {}
  // 1 for a null message; otherwise the session's function set's result (0
  // when it did not handle the message or could not be reached).
  BOOL32 MessageProc(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) override;
  BOOL32 MessageProc(CMessage* pcMsg) override;
};

// The application data: the base object, borrowed; null once stopped.
class CNexAppBase {
 public:
  std::atomic<IMtBaseApi*> m_pcBaseApi{nullptr};
};

typedef zTemplate<CMtApiMsgIns, MT_API_APP_INSTANCES, CNexAppBase, 0> CMtApiApp;

// The one application object (never destroyed).
CMtApiApp& MtApiApp();

// REQUIRES: the API lock held. 0; 10,100,013 when the platform cannot be
// started; 10,100,014 when the application cannot be created. An application
// still registered from an earlier start is taken again.
u32 MtApiAppStart(IMtBaseApi* pcBaseApi);
// REQUIRES: the API lock held. From now on every message is dropped. 0.
u32 MtApiAppStop();
// When MtApiAppStart started the platform, quits it (once). Called after the
// stop with the API lock given: the quit waits for the API's task, which may
// be waiting for the lock. 1 (nothing done) on the thread holding the lock.
u32 MtApiAppQuitPlatform();
// Messages handed to MessageProc since process start (for tests and benches).
u32 MtApiAppHandledCount();

#endif  // MTBASEAPI_MTAPIMSGINS_H
