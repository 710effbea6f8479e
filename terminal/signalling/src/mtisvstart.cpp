// The application "mtisv" and its instance.
#include "mtisvinner.h"
#include "mtlog/mtlog.h"
#include "signalling/mtisv.h"

// Creates the application object on first use, starts and stops it, and gives its instance a
// handler that lives from InsInit to InsExit. Both MessageProc forms pass their message to that
// handler, and count it even when there is none.
CMtIsvApp& MtIsvApp() {
  static CMtIsvApp* s_pcApp = new CMtIsvApp;
  return *s_pcApp;
}

CMtIsvIns::CMtIsvIns() = default;
CMtIsvIns::~CMtIsvIns() = default;

BOOL32 CMtIsvIns::InsInit(u32) {
  m_pcHandler.reset(new CMtIsvHandler(this));
  return TRUE;
}

void CMtIsvIns::InsExit() {
  if (m_pcHandler) {
    // The link and an attempt under way end with the client.
    if (bCon.load() != 0 || m_pcHandler->m_emRegState != emIsvRegIdle) CMtWssCon::GetInstance()->Disconnect();
    // The timers are killed through the handler, so this has to come before the reset that
    // destroys it.
    m_pcHandler->KillTimers();
    m_pcHandler->KillTimer(EV_MTISV_KEEPALIVE_TIMER);
  }
  m_pcHandler.reset();
}

BOOL32 CMtIsvIns::MessageProc(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  if (m_pcHandler) m_pcHandler->HandleMsg(pcMsg, dwSrcIID, dwSrcNode);
  m_dwHandled.fetch_add(1);
  return TRUE;
}

BOOL32 CMtIsvIns::MessageProc(CMessage* pcMsg) {
  if (m_pcHandler) m_pcHandler->HandleNexMsg(pcMsg);
  m_dwHandled.fetch_add(1);
  return TRUE;
}

s32 MtIsvStart(void*) {
  MtLogRegModule(MT_ISV_LOG, "mtisv", 0);
  if (!CreateApp(&MtIsvApp(), "mtisv", MT_ISV_APPID, 80, 1024, 409600, 0))
    MtLogError(MT_ISV_LOG, "[MtIsvStart] CreateApp failed");
  MtLogInfo(MT_ISV_LOG, "[MtIsvStart]...\n");
  return 1;
}

s32 MtIsvStop() {
  QuitApp(&MtIsvApp());
  MtLogInfo(MT_ISV_LOG, "[MtIsvStop]...\n");
  return 1;
}
