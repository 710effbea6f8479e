// The bridge's own records (rec/bridge.def) beside the terminal API's, and
// the tables of the base module's records it declares itself
// (rec/bridgeapi.def).
#ifndef BRIDGE_MTBRRECORDS_H
#define BRIDGE_MTBRRECORDS_H

#include "mtbaseapi/mtbaseobjs.h"
#include "mtconvert/mtapirecords.h"
#include "mtmeetingmgrapi/mtmgrecords.h"

#define MTREC_PASS MTREC_PASS_STRUCT
#include "mtconvert/mtrecx.h"
#include "bridge/rec/bridge.def"
#undef MTREC_PASS

#define MTREC_PASS MTREC_PASS_EXTERN
#include "mtconvert/mtrecx.h"
#include "bridge/rec/bridge.def"
#include "bridge/rec/bridgeapi.def"
#undef MTREC_PASS

#include "mtconvert/mtrecx.h"

static_assert(sizeof(TInvitedFromCsvParam_Api) == 208, "TInvitedFromCsvParam_Api");
static_assert(sizeof(TMTVodStream_Api) == 8, "TMTVodStream_Api");
static_assert(sizeof(TMTSecDynPwdCerRet_Api) == 8, "TMTSecDynPwdCerRet_Api");
static_assert(sizeof(TMtCertIDList_Api) == 1 + 64 * sizeof(TMtSecCerId_Api), "TMtCertIDList_Api");

// The tables of the bridge's records.
u32 MtBrRecordDescNum();
const TMtRecordDesc* MtBrRecordDescAt(u32 dwIndex);

#endif  // BRIDGE_MTBRRECORDS_H
