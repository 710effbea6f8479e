// The module's entry points whose records its header defines: the test
// reaches them through this unit.
#include "mtvideoconfapi/mtvcdevice.h"
#include "mtvideoconfapi/mtvideoconfapi.h"

u32 MediaE2eCall(const char* pchCalled, u16 wRate, u32 emProtocol, u32 dwSessionId) {
  return VtxMt_MakeCallCmd(pchCalled, wRate, emProtocol, dwSessionId);
}
u32 MediaE2eHangup(u32 dwSessionId) { return VtxMt_HangupConfCmd(0, dwSessionId); }
u32 MediaE2eDualStream(BOOL32 bStart, u32 dwSessionId) { return VtxMt_VideoAssStreamCmd(bStart, dwSessionId); }
u32 MediaE2eZoom(u32 dwMcu, u32 dwTer, u32 dwSessionId) {
  TMtId_Api tMt{};
  tMt.dwMcuId = dwMcu;
  tMt.dwTerId = dwTer;
  return VtxMt_FeccCameraZoomCmd(0, 1, 1, &tMt, dwSessionId);
}
