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

#endif  // MTCONTACTMGRAPI_SRC_MTCMINNER_H
