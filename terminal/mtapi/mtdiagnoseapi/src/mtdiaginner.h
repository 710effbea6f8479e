// The diagnosis module's inner functions, for its own sources and its tests.
#ifndef MTDIAGNOSEAPI_SRC_MTDIAGINNER_H
#define MTDIAGNOSEAPI_SRC_MTDIAGINNER_H

#include "mtdiagnoseapi/mtdiagnoseapi.h"

CMtModuleFrame& MtDiagFrame();
const TMtModuleDef& MtDiagDef();

MT_MOD_DECLARE_FRAME_FUNCS(Diagnose);

IMtApiIF* MtDiagNewCallInfo();
IMtApiIF* MtDiagNewDetect();
IMtApiIF* MtDiagNewDeviceInfo();
IMtApiIF* MtDiagNewServerInfo();
IMtApiIF* MtDiagNewTerminalInfo();
const CMtModReplyTable& MtDiagCallInfoReplies();
const CMtModReplyTable& MtDiagDetectReplies();
const CMtModReplyTable& MtDiagDeviceInfoReplies();
const CMtModReplyTable& MtDiagServerInfoReplies();
const CMtModReplyTable& MtDiagTerminalInfoReplies();

// The audio power command and its play or capture test, for the device
// member: the command; when it is posted the test; when the test is not
// posted the command again with the flag reversed. 0 when both went out,
// else the first failing post's result.
u32 MtDiagPowerTest(IMtObject& tObj, const char* pchPower, const char* pchTest, s32 nA, s32 nB, BOOL32 bOn);

#endif  // MTDIAGNOSEAPI_SRC_MTDIAGINNER_H
