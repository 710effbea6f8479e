// Second tables of records: a record read from or written to one more
// message than its own, or a part of a record that a nesting record carries.
// Defined in the family sources; listed here for the registry.
#ifndef MTCONVERT_MTCONVVIEWS_H
#define MTCONVERT_MTCONVVIEWS_H

#include "mtconvert/mtrecdesc.h"

#define MTCONV_VIEWS(X) \
  X(TNetAddrIpPort)     \
  X(TMultiVideoInfoOfTerStatus) \
  X(TMtAssRcvVidStatus)         \
  X(TMTRoomids)                 \
  X(TServiceInfoFromUI)         \
  X(TMutiTServiceInfo)          \
  X(TDCSSetUserRole)            \
  X(TDCSOperator)               \
  X(TDCSUserRole)               \
  X(TDCSWbAddSubPageInfo)       \
  X(TDCSWbSwitchPageInfo)       \
  X(TDCSWbZoomInfo)

#define MTCONV_VIEW_EXTERN(v) extern const TMtRecordDesc g_tMtDesc_##v;
MTCONV_VIEWS(MTCONV_VIEW_EXTERN)
#undef MTCONV_VIEW_EXTERN

#endif  // MTCONVERT_MTCONVVIEWS_H
