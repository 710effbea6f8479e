// The terminal API's fixed-size records: plain structs in natural alignment,
// copied byte for byte by their users and nested by value. Members are named
// with a type prefix (dw u32, w u16, by u8, n s32, b BOOL32, em enum number,
// ach text, t record, a... array) and the carried message field. Texts are
// NUL-terminated; an array is followed or preceded by the count member that
// gives its number of valid leading entries.
//
// The structs and their field tables come from the same lines of the record
// files (rec/*.def); MtRecordDescOf(&record) gives a record's table.
#ifndef MTCONVERT_MTAPIRECORDS_H
#define MTCONVERT_MTAPIRECORDS_H

#include <cstddef>

#include "mtconvert/mtrecdesc.h"
#include "nex/nextypes.h"

#define MTREC_PASS MTREC_PASS_STRUCT
#include "mtconvert/mtrecx.h"
#include "mtconvert/mtrecfiles.h"
#undef MTREC_PASS

#define MTREC_PASS MTREC_PASS_EXTERN
#include "mtconvert/mtrecx.h"
#include "mtconvert/mtrecfiles.h"
#undef MTREC_PASS

#include "mtconvert/mtrecx.h"

// Sizes that other parts of the terminal (the API core, the network API's
// packed data, the meeting notifications) rely on.
static_assert(sizeof(TRestErrorInfo_Api) == 292, "TRestErrorInfo_Api");
static_assert(sizeof(TMeetingNotify_Api) == 80, "TMeetingNotify_Api");
static_assert(sizeof(TQenJoinConfParam_Api) == 649, "TQenJoinConfParam_Api");
static_assert(sizeof(TMtAssVidStatusList_Api) == 40, "TMtAssVidStatusList_Api");
static_assert(sizeof(TMtId_Api) == 8, "TMtId_Api");
static_assert(sizeof(TDevInfoList_Api) == 20609, "TDevInfoList_Api");
static_assert(sizeof(TVodPrgsBaseInfo_Api) == 9324, "TVodPrgsBaseInfo_Api");
static_assert(sizeof(TVodGetPrgsReq_Api) == 156, "TVodGetPrgsReq_Api");
static_assert(sizeof(TVodPrgsDetailInfo_Api) == 16644, "TVodPrgsDetailInfo_Api");
// A meeting notification carries the error record and then the common
// conference information; the notification type sits at byte 364.
static_assert(sizeof(TRestErrorInfo_Api) + sizeof(TMTCommonConfInfo_Api) == 456,
              "TRestErrorInfo_Api with TMTCommonConfInfo_Api");
static_assert(sizeof(TRestErrorInfo_Api) + offsetof(TMTCommonConfInfo_Api, dwMessageType) == 364,
              "TMTCommonConfInfo_Api messagetype");
static_assert(sizeof(TEthnetInterfaceParam_Api) == 268, "TEthnetInterfaceParam_Api");
static_assert(sizeof(TRouteItemInfo_Api) == 20, "TRouteItemInfo_Api");
static_assert(sizeof(TMTTime_Api) == 10, "TMTTime_Api");
static_assert(sizeof(TMTNTPInfo_Api) == 144, "TMTNTPInfo_Api");

#endif  // MTCONVERT_MTAPIRECORDS_H
