// The contact-management module's inner functions, for its own sources and
// its tests.
#ifndef MTCONTACTMGRAPI_SRC_MTCMINNER_H
#define MTCONTACTMGRAPI_SRC_MTCMINNER_H

#include "mtcontactmgrapi/mtcontactmgrapi.h"

CMtModuleFrame& MtCmFrame();
const TMtModuleDef& MtCmDef();

u32 VtxMt_CMSessionCreateHook(u32 dwSessionId);
u32 VtxMt_CMSessionDestroyHook(u32 dwSessionId);
u32 VtxMt_CMMsgCallback(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode, u32 dwSessionId);
u32 VtxMt_CMCheckSession(u32 dwSessionId);
u32 VtxMt_CMSetNotifyCallback(MtNotifyCallback pfCallback);
u32 VtxMt_CMSetRouteInfo(u32 dwRouteValue, u32 dwSrcIID, u32 dwDstNode, u32 dwDstIID, u32 dwSessionId);
u32 VtxMt_CMCreateObject(const TMtApiGuid& tClsId, IMtApiIF** ppOut, u32 dwParam);

IMtApiIF* MtCmNewOtherContact();
const CMtModReplyTable& MtCmOtherContactReplies();

#endif  // MTCONTACTMGRAPI_SRC_MTCMINNER_H
