// Helpers shared by system control's sources.
#ifndef MTSYSCTRL_SRC_MTSYSCTRLINNER_H
#define MTSYSCTRL_SRC_MTSYSCTRLINNER_H

#include <string>

#include "mtmsg/mtmsg.h"
#include "mtsysctrl/mtsysctrl.h"

namespace mtsysctrl {

constexpr char kTag[] = MTSYSCTRL_LOG_TAG;

// Body dwIndex when it is a T, else null.
template <class T>
T* Body(CMtMsg* pcMsg, u32 dwIndex) {
  return pcMsg == nullptr ? nullptr : dynamic_cast<T*>(pcMsg->GetBody(dwIndex));
}

// The ports "mtsysctrlhelp" shows.
void SetDssPort(u16 wPort);
void SetRpcPort(u16 wPort);

// The RPC server: the call side's when linked in, else the port allocator's.
// Start and Restart: 1 listening with the port in *pwPort.
BOOL32 RpcServerStart(u16* pwPort);
BOOL32 RpcServerRestart(u16* pwPort);
void RpcServerStop();
void RpcClientInit(u16 wPort);

// Forgets the published table (a new start is under way).
void ResetView();
// The stop: the published table is withdrawn, so that no reader takes it
// for the next start's; the last copy is kept for RetiredView.
void RetireView();
// The table as the last stop left it (every entry ended); FALSE before any stop.
BOOL32 RetiredView(TMtSysCtrlView* ptView);

// Texts of outside records cut for a log line.
std::string Printable(const std::string& strText, size_t nMax = 64);

}  // namespace mtsysctrl

#endif  // MTSYSCTRL_SRC_MTSYSCTRLINNER_H
