// The bridge's own records (rec/bridge.def) beside the terminal API's.
#ifndef BRIDGE_MTBRRECORDS_H
#define BRIDGE_MTBRRECORDS_H

#include "mtconvert/mtapirecords.h"
#include "mtmeetingmgrapi/mtmgrecords.h"

#define MTREC_PASS MTREC_PASS_STRUCT
#include "mtconvert/mtrecx.h"
#include "bridge/rec/bridge.def"
#undef MTREC_PASS

#define MTREC_PASS MTREC_PASS_EXTERN
#include "mtconvert/mtrecx.h"
#include "bridge/rec/bridge.def"
#undef MTREC_PASS

#include "mtconvert/mtrecx.h"

static_assert(sizeof(TInvitedFromCsvParam_Api) == 208, "TInvitedFromCsvParam_Api");
static_assert(sizeof(TMTVodStream_Api) == 8, "TMTVodStream_Api");

// The tables of the bridge's records.
u32 MtBrRecordDescNum();
const TMtRecordDesc* MtBrRecordDescAt(u32 dwIndex);

#endif  // BRIDGE_MTBRRECORDS_H
