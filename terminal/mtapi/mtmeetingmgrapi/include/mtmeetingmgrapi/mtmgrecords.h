// The records of the module frame's replies (rec/mgrecords.def) beside the
// terminal API's: the error-and-key pair, the meeting notification and the
// cloud meeting's creation result. Their tables are listed apart from
// mtconvert's, as no schema message carries them.
#ifndef MTMEETINGMGRAPI_MTMGRECORDS_H
#define MTMEETINGMGRAPI_MTMGRECORDS_H

#include "mtconvert/mtapirecords.h"

#define MTREC_PASS MTREC_PASS_STRUCT
#include "mtconvert/mtrecx.h"
#include "mtmeetingmgrapi/rec/mgrecords.def"
#undef MTREC_PASS

#define MTREC_PASS MTREC_PASS_EXTERN
#include "mtconvert/mtrecx.h"
#include "mtmeetingmgrapi/rec/mgrecords.def"
#undef MTREC_PASS

#include "mtconvert/mtrecx.h"

static_assert(sizeof(TMgErrKeyPair_Api) == 296, "TMgErrKeyPair_Api");
static_assert(sizeof(TGetNotifyById_Api) == 456, "TGetNotifyById_Api");
static_assert(sizeof(TQenConfCreateResult_Api) == 80, "TQenConfCreateResult_Api");

// The tables of these records; null past the end.
u32 MtMgRecordDescNum();
const TMtRecordDesc* MtMgRecordDescAt(u32 dwIndex);

#endif  // MTMEETINGMGRAPI_MTMGRECORDS_H
