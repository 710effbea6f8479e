// The meeting-management module's inner functions, for its own sources and
// its tests.
#ifndef MTMEETINGMGRAPI_SRC_MTMGINNER_H
#define MTMEETINGMGRAPI_SRC_MTMGINNER_H

#include "mtmeetingmgrapi/mtmeetingmgrapi.h"

CMtModuleFrame& MtMgFrame();
const TMtModuleDef& MtMgDef();

MT_MOD_DECLARE_FRAME_FUNCS(MG);

IMtApiIF* MtMgNewMeetingCtrl();
// The reply rows in registration order.
const CMtModReplyTable& MtMgReplyTable();

// A request row as the tests see it.
struct TMtMgRequestRow {
  const char* pchOp;
  const char* pchForm;     // "REC", "VAL", "ID", "TEXT", "NONE", "ENUM", "CHECKED", "TEXT2"
  const char* pchMessage;  // schema message of the body, "" for none
  const char* pchMsgId;
};
extern const TMtMgRequestRow g_atMtMgRequests[];
extern const u32 g_dwMtMgRequestNum;

#endif  // MTMEETINGMGRAPI_SRC_MTMGINNER_H
