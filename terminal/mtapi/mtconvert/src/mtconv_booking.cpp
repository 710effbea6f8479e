// Conference booking, template query and recording records.
#include "enum.pb.h"
#include "mtconvengine.h"
#include "mtconvmaps.h"
#include "mtconvert/mtconverttool.h"
#include "mtconvviews.h"
#include "structrest.pb.h"

namespace {

// Creation types 1 to 4 go unchanged; any other is emCreateNormalConf (0).
constexpr TMtValueMap MtMapVConfCreateType = MtMapInRange<1, 4, 0>;

}  // namespace

#define MTCONV_FAMILY "mtconvert/rec/booking.def"
#include "mtconvtables.inc"
#include "mtconvoverloads.inc"

BOOL32 CConvertTool::Struct2Proto(const char* pchMtId, mt::TMTRecordMembers* ptMsg) {
  return MtConvTextS2P(pchMtId, sizeof(TMTRecordMembers_Api::achMtId), ptMsg, "mtID");
}
