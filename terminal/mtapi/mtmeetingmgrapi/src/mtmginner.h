// The meeting-management module's inner functions, for its own sources and
// its tests.
#ifndef MTMEETINGMGRAPI_SRC_MTMGINNER_H
#define MTMEETINGMGRAPI_SRC_MTMGINNER_H

#include "mtmeetingmgrapi/mtmeetingmgrapi.h"

CMtModuleFrame& MtMgFrame();
const TMtModuleDef& MtMgDef();

// The frame's functions under the module's names.
u32 VtxMt_MGSessionCreateHook(u32 dwSessionId);
u32 VtxMt_MGSessionDestroyHook(u32 dwSessionId);
u32 VtxMt_MGMsgCallback(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode, u32 dwSessionId);
u32 VtxMt_MGCheckSession(u32 dwSessionId);
u32 VtxMt_MGSetNotifyCallback(MtNotifyCallback pfCallback);
u32 VtxMt_MGSetRouteInfo(u32 dwRouteValue, u32 dwSrcIID, u32 dwDstNode, u32 dwDstIID, u32 dwSessionId);
u32 VtxMt_MGCreateObject(const TMtApiGuid& tClsId, IMtApiIF** ppOut, u32 dwParam);

IMtApiIF* MtMgNewMeetingCtrl();
// The reply rows in registration order.
const CMtModReplyTable& MtMgReplyTable();

// A request row as the tests see it.
struct TMtMgRequestRow {
  const char* pchOp;
  const char* pchForm;     // "REC", "VAL", "ID", "TEXT", "NONE", "ENUM"
  const char* pchMessage;  // schema message of the body, "" for none
  const char* pchMsgId;
};
extern const TMtMgRequestRow g_atMtMgRequests[];
extern const u32 g_dwMtMgRequestNum;

#endif  // MTMEETINGMGRAPI_SRC_MTMGINNER_H
