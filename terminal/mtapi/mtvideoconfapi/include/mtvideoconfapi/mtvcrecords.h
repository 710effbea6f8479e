// The video-conference API's own records (rec/vc.def) beside the terminal
// API's: plain structs, no field tables.
#ifndef MTVIDEOCONFAPI_MTVCRECORDS_H
#define MTVIDEOCONFAPI_MTVCRECORDS_H

#include "mtconvert/mtapirecords.h"

#define MTREC_PASS MTREC_PASS_STRUCT
#include "mtconvert/mtrecx.h"
#include "mtvideoconfapi/rec/vc.def"
#undef MTREC_PASS
#include "mtconvert/mtrecx.h"

static_assert(sizeof(TInvitedFromCsvParam_Api) == 208, "TInvitedFromCsvParam_Api");
static_assert(sizeof(TMtUserIdList_Api) == 256 * 65 + 4, "TMtUserIdList_Api");
static_assert(sizeof(TMtVipList_Api) == 256 * 8 + 4, "TMtVipList_Api");
static_assert(sizeof(TMTChanVidSrcList_Api) == 52, "TMTChanVidSrcList_Api");
static_assert(sizeof(TMtMonitorParam_Api) == 88, "TMtMonitorParam_Api");

#endif  // MTVIDEOCONFAPI_MTVCRECORDS_H
