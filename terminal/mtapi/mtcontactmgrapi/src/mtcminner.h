// The contact-management module's inner functions, for its own sources and
// its tests.
#ifndef MTCONTACTMGRAPI_SRC_MTCMINNER_H
#define MTCONTACTMGRAPI_SRC_MTCMINNER_H

#include "mtcontactmgrapi/mtcontactmgrapi.h"

CMtModuleFrame& MtCmFrame();
const TMtModuleDef& MtCmDef();

MT_MOD_DECLARE_FRAME_FUNCS(CM);

IMtApiIF* MtCmNewOtherContact();
const CMtModReplyTable& MtCmOtherContactReplies();
IMtApiIF* MtCmNewLocalContact();
IMtApiIF* MtCmNewCallRecord();
const CMtModReplyTable& MtCmLocalContactReplies();
const CMtModReplyTable& MtCmCallRecordReplies();
// The layout the key-word page's observers rely on, checked at run time too.
bool MtCmKeyWordPageIsPacked();
IMtApiIF* MtCmNewOrganization();
const CMtModReplyTable& MtCmOrganizationReplies();

// A request row of the organisation directory as the tests see it.
struct TMtCmOrgRequestRow {
  const char* pchOp;
  const char* pchForm;     // "REC", "TEXT", "TEXT0", "U32", "PAGE", "NONE"
  const char* pchMessage;  // schema message of body 0, "" for none
  const char* pchMsgId;
};
extern const TMtCmOrgRequestRow g_atMtCmOrgRequests[];
extern const u32 g_dwMtCmOrgRequestNum;

#endif  // MTCONTACTMGRAPI_SRC_MTCMINNER_H
